#pragma once
// The data root: the one folder that holds the database, config.ini, fiscal files, logs and
// the Firebird lock folder. It is $ZORV_HOME when set, else $XDG_DATA_HOME/zorv, else
// ~/.local/share/zorv. The environment is read at each call; nothing is created unless asked.
#include <QString>
#include <QStringList>

namespace zorv::DataRoot {

// Absolute, cleaned, without a trailing '/'.
QString root();
// root() + '/' + relative ("NFE/GERADAS"); root() itself for an empty text.
QString path(const QString& relative);
// path(relative), created with every missing parent. Throws InOutError when it cannot be.
QString ensure(const QString& relative = {});

// root/config.ini
QString configFile();
// root/DB/Zorv.FDB
QString defaultDatabase();
// root/Logs
QString logsDir();
// root/lock
QString lockDir();

// Makes everything under the data root its owner's alone, at start-up before anything is
// written: the process's file-creation mask becomes 077, so every folder the program (and the
// embedded engine in it) creates is 0700 and every file 0600 whatever the mask it was started
// with; and what exists under the root is tightened (group and others lose every right, the
// owner keeps his). Links are not followed and entries of other owners are left alone. (The
// engine gives its lock files group rights of its own accord; they sit in the lock folder, which
// is 0700, and are tightened at the next start.) Returns
// how many entries were tightened; never throws.
int protect();

// The free space below which the program refuses to attach a database: 64 MB.
inline constexpr qint64 MinimumFreeSpace = 64LL * 1024 * 1024;
// Throws InOutError, with a message that says what to do, when the disk of any of the
// folders (or of its nearest existing parent) has less than `minimum` bytes free.
void ensureFreeSpace(const QStringList& folders, qint64 minimum = MinimumFreeSpace);

// The embedded Firebird engine needs a lock folder the user can write, and reads
// FIREBIRD_LOCK once, at its first use in the process: call this at start-up, before any
// thread starts and before the first database call. When FIREBIRD_LOCK is unset (or empty)
// it creates root/lock and points FIREBIRD_LOCK at it; a value already set is kept.
// Returns the lock folder in effect.
QString prepareFirebirdEnvironment();

} // namespace zorv::DataRoot
