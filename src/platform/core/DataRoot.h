#pragma once
// The data root: the one folder that holds the database, config.ini, fiscal files, logs and
// the Firebird lock folder. It is $ZORV_HOME when set, else $XDG_DATA_HOME/zorv, else
// ~/.local/share/zorv. The environment is read at each call; nothing is created unless asked.
#include <QString>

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

// The embedded Firebird engine needs a lock folder the user can write, and reads
// FIREBIRD_LOCK once, at its first use in the process: call this at start-up, before any
// thread starts and before the first database call. When FIREBIRD_LOCK is unset (or empty)
// it creates root/lock and points FIREBIRD_LOCK at it; a value already set is kept.
// Returns the lock folder in effect.
QString prepareFirebirdEnvironment();

} // namespace zorv::DataRoot
