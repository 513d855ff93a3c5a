#pragma once
// Helpers shared by every test executable.
#include "platform/core/Money.h"

#include <QString>
#include <ostream>

namespace zorv::test {

// The temporary data root of this test process (ZORV_HOME points at it). Removed at exit.
QString dataRoot();

// A new empty temporary folder under the data root, unique per call.
QString makeTempDir(const QString& prefix = QStringLiteral("t"));

// The source tree (for fixtures, db/ and scripts/).
QString sourceDir();

// True when this run is CI (CI=true): tests that need a peer then fail instead of skipping.
bool inCI();

} // namespace zorv::test

namespace zorv {
// Failed comparisons of amounts print "12,5000", not the bytes of the value.
inline void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.format(4, false).toStdString();
}
} // namespace zorv
