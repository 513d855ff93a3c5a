#pragma once
// Helpers shared by every test executable.
#include "platform/core/Money.h"

#include <QProcessEnvironment>
#include <QString>
#include <ostream>

namespace zorv::test {

// The temporary data root of this test process (ZORV_HOME points at it). Removed at exit.
QString dataRoot();

// A new empty temporary folder under the data root, unique per call.
QString makeTempDir(const QString& prefix = QStringLiteral("t"));

// The source tree (for fixtures, db/ and scripts/).
QString sourceDir();

// The text of every *.log file under `folder` (the program's log folder), in no set order.
QString readLogs(const QString& folder);

// The environment of the program started on its own data root `root`: ZORV_HOME set and no
// FIREBIRD_LOCK, so the program makes its own lock folder there. Over `base` (a test X server's
// environment, with its display)...
QProcessEnvironment programEnvironment(const QString& root, QProcessEnvironment base);
// ...or over this process's environment, shown offscreen.
QProcessEnvironment programEnvironment(const QString& root);

// True when this run is CI (CI=true): tests that need a peer then fail instead of skipping.
bool inCI();

} // namespace zorv::test

namespace zorv {
// Failed comparisons of amounts print "12,5000", not the bytes of the value.
inline void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.format(4, false).toStdString();
}
inline void PrintTo(const MoneySum& m, std::ostream* os)
{
    *os << m.format(4, false).toStdString();
}
} // namespace zorv
