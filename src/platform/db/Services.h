#pragma once
// Backup and restore through Firebird's service manager (the engine's own gbak, driven by
// the services interface; no external program runs).
//
// A Services object only holds the parameters of the engine it talks to: the embedded
// engine of this process ("LOCAL") or the Firebird server at host:port ("REDE"). Every call
// attaches its own service handle and detaches it before it returns, so one object may be
// used from any thread, and by several threads at once.
//
// A backup is written either where the engine runs (FileSide::Engine: a path as the engine's
// computer sees it, created by the engine's operating-system user, which for the server is
// `firebird`) or on this computer (FileSide::Client: the data travels through the service
// connection and this process writes the file). A restore always reads a file of this
// computer.
#include "Connection.h"

#include <QFlags>
#include <QString>
#include <functional>

namespace zorv::db {

class Services {
public:
    // Bits of the backup service's option set.
    enum BackupOption : unsigned {
        IgnoreChecksums = 0x01,
        IgnoreLimbo = 0x02,
        MetadataOnly = 0x04,
        NoGarbageCollect = 0x08,
        OldDescriptions = 0x10,
        NonTransportable = 0x20,
        Convert = 0x40,
        Expand = 0x80,
    };
    Q_DECLARE_FLAGS(BackupOptions, BackupOption)

    enum class RestoreMode {
        // A new database; fails when the target file exists.
        Create,
        // Over an existing database (created when missing). The backup is first restored into
        // a scratch database beside the target and only when that succeeds is the target
        // replaced, so a damaged or truncated backup never costs the target. The target must
        // have no attachment at all: the engine refuses to replace a database in use.
        Replace,
    };

    enum class FileSide { Engine, Client };

    // Receives each line the service reports (gbak's verbose output), as it comes.
    using LineHandler = std::function<void(const QString& line)>;

    // `params`: the engine and credentials; `params.database` is the database backed up.
    explicit Services(ConnectionParams params);

    const ConnectionParams& params() const { return m_params; }

    // Backs up params().database into `backupFile`, overwriting it. Throws Error.
    void backup(const QString& backupFile, BackupOptions options = {}, FileSide side = FileSide::Engine,
                const LineHandler& onLine = {}) const;

    // Restores `backupFile`, a file of this computer, into `database` (a path as the engine
    // sees it). The file always travels through the service connection: the engine's own
    // reading of a short file stops at an interactive "next volume" prompt and may end the
    // restore without an error. Throws Error.
    void restore(const QString& backupFile, const QString& database, RestoreMode mode, const LineHandler& onLine = {}) const;

    // Removes a database through the engine (no one may be attached). Throws Error.
    void dropDatabase(const QString& database) const;

    // "<path>_<suffix>.<ext>": the suffix inserted before the extension of the last path part.
    static QString insertBeforeExtension(const QString& path, const QString& suffix);

private:
    // Drops a scratch database of a restore; false when it is still there.
    bool dropScratch(const QString& database) const;

    ConnectionParams m_params;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Services::BackupOptions)

} // namespace zorv::db
