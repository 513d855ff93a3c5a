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
//
// Replacing a database never writes over its file: the backup is restored into a new file
// beside it ("<name>_restaurando.<ext>"), that file is checked, and only then takes the
// database's name with one rename. Until then the database is shut down (nobody attached,
// nobody may attach) and a marker file ("<name>.<ext>.substituindo", locked while the replace
// runs) says so; the old file keeps a second name ("<name>_anterior.<ext>") until the swap is
// on disk. A process killed at any moment leaves the database's name on a whole database, the
// old one or the new one; finishInterruptedReplace, called before the database is opened,
// removes what is left and brings the database back online. The files are renamed by this
// process, so the database must be a file of this computer: the embedded engine's, or the
// server's when the server runs on this computer (its folder writable by this program's user).
#include "Connection.h"

#include <QFlags>
#include <QString>
#include <QStringList>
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
        // In place of an existing database (created when missing), as described above. A
        // damaged or truncated backup, a database in use by anyone, or a database whose file is
        // not on this computer fails before the database is touched.
        Replace,
    };

    // The files a replace of a database uses beside it.
    struct ReplaceFiles {
        QString incoming; // the new database being restored and checked
        QString previous; // the old database's second name while the swap is made
        QString marker; // says a replace runs or was interrupted (locked while it runs)
    };
    static ReplaceFiles replaceFiles(const QString& database);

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

    // What the engine's online validation of a database found (it runs while others are
    // attached; each table and index is locked for a moment as it is checked).
    struct ValidationReport {
        int errors = 0;
        int warnings = 0;
        QStringList lines; // the engine's report, as it wrote it
        bool ok() const { return errors == 0; }
    };
    // Runs the online validation of `database` (a path as the engine sees it). Throws Error when
    // the validation cannot run.
    ValidationReport validate(const QString& database, const LineHandler& onLine = {}) const;

    // Removes a database through the engine (no one may be attached). Throws Error.
    void dropDatabase(const QString& database) const;

    // Finishes what a replace of `database` (a path of this computer, as the engine sees it)
    // left when its process was killed: the new or old file removed, the database brought
    // back online. Nothing when no replace was interrupted, or when one is still running in
    // another process. Returns one sentence per thing done. Throws Error when the database
    // cannot be brought back online.
    QStringList finishInterruptedReplace(const QString& database) const;

    // "<path>_<suffix>.<ext>": the suffix inserted before the extension of the last path part.
    static QString insertBeforeExtension(const QString& path, const QString& suffix);

private:
    void replace(const QString& backupFile, const QString& database, const LineHandler& onLine) const;
    // Drops a scratch database of a restore; false when it is still there.
    bool dropScratch(const QString& database) const;
    // Full shutdown of `database`, refused while anyone is attached; and back online.
    void shutDown(const QString& database) const;
    void bringOnline(const QString& database) const;

    ConnectionParams m_params;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Services::BackupOptions)

} // namespace zorv::db
