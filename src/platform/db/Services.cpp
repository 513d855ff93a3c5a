#include "Services.h"

#include "Engine.h"
#include "Fb.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::db {

using namespace Firebird;

namespace {

// Answer buffer of one service query. A data item carries at most 64 KiB.
constexpr unsigned kReplySize = 60000;
// Bytes of backup data sent to the engine per query.
constexpr unsigned kSendChunk = 32000;

QString textOf(const char* p, int len)
{
    const QByteArray raw(p, len);
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(raw);
    return text;
}

using fb::Builder;

// One attachment to the service manager; detached (or dropped) on destruction.
class ServiceHandle {
public:
    ServiceHandle(const ConnectionParams& p, fb::Status& st)
    {
        Builder spb(st, IXpbBuilder::SPB_ATTACH);
        spb->insertString(&st, isc_spb_user_name, p.user.toUtf8().constData());
        if (!p.password.isEmpty()) spb->insertString(&st, isc_spb_password, p.password.toUtf8().constData());
        // Paths travel as UTF-8.
        spb->insertTag(&st, isc_spb_utf8_filename);
        if (!p.isRemote()) spb->insertString(&st, isc_spb_config, "Providers=Engine12");
        QString name = QStringLiteral("service_mgr");
        if (p.isRemote()) {
            const QString host = p.host.isEmpty() ? QStringLiteral("localhost") : p.host;
            name = p.port > 0 ? QStringLiteral("%1/%2:service_mgr").arg(host).arg(p.port)
                              : QStringLiteral("%1:service_mgr").arg(host);
        }
        m_svc = fb::provider()->attachServiceManager(&st, name.toUtf8().constData(), spb.length(), spb.buffer());
    }
    ~ServiceHandle()
    {
        if (!m_svc) return;
        try {
            fb::Status st;
            m_svc->detach(&st);
        } catch (const FbException&) {
            m_svc->release();
        }
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    IService* operator->() const { return m_svc; }

private:
    EngineWork m_work; // first: counted before the attach, released after the detach
    IService* m_svc = nullptr;
};

// What one query answered.
struct Reply {
    QStringList lines;
    QByteArray data; // backup data (isc_info_svc_to_eof)
    unsigned stdinWanted = 0; // bytes of backup data the engine asks for
    bool more = false; // truncated, not ready or timed out: ask again
    bool empty() const { return lines.isEmpty() && data.isEmpty() && stdinWanted == 0 && !more; }
};

// Little-endian unsigned integer of `n` bytes (isc_portable_integer extends the sign).
unsigned unsignedAt(const unsigned char* p, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

Reply parse(const unsigned char* p, const unsigned char* end)
{
    Reply r;
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_info_svc_line:
        case isc_info_svc_to_eof: {
            if (end - p < 2) return r;
            const int len = int(unsignedAt(p, 2));
            p += 2;
            if (end - p < len) return r;
            if (len > 0) {
                if (tag == isc_info_svc_line)
                    r.lines << textOf(reinterpret_cast<const char*>(p), len);
                else
                    r.data.append(reinterpret_cast<const char*>(p), len);
            }
            p += len;
            break;
        }
        case isc_info_svc_stdin:
            if (end - p < 4) return r;
            r.stdinWanted = unsignedAt(p, 4);
            p += 4;
            break;
        case isc_info_truncated:
        case isc_info_data_not_ready:
        case isc_info_svc_timeout: r.more = true; break;
        default:
            // Nothing else was asked for: stop reading rather than misread.
            return r;
        }
    }
    return r;
}

// Runs the started service to its end. `out` receives the backup data (stdout), `in` gives
// it (stdin): each may be null.
void drain(ServiceHandle& svc, fb::Status& st, const Services::LineHandler& onLine, QIODevice* out, QIODevice* in)
{
    std::vector<unsigned char> reply(kReplySize);
    std::vector<unsigned char> send;
    std::vector<unsigned char> items;
    if (out)
        items = {isc_info_svc_to_eof};
    else if (in)
        items = {isc_info_svc_stdin, isc_info_svc_line};
    else
        items = {isc_info_svc_line};
    unsigned wanted = 0;
    bool inputEnded = false;
    for (;;) {
        // The program is ending (a termination signal): the service is let go, which ends
        // the job on the engine's side.
        if (engineStopping()) throw Error(QStringLiteral("Operação interrompida: o sistema está sendo encerrado."));
        send.clear();
        if (in && wanted > 0) {
            // Answer the engine's request for data; an empty item tells it the file ended.
            QByteArray chunk;
            if (!inputEnded) {
                chunk = in->read(qMin<qint64>(wanted, kSendChunk));
                if (chunk.isEmpty()) inputEnded = true;
            }
            send.push_back(isc_info_svc_line);
            send.push_back(static_cast<unsigned char>(chunk.size() & 0xff));
            send.push_back(static_cast<unsigned char>((chunk.size() >> 8) & 0xff));
            send.insert(send.end(), chunk.begin(), chunk.end());
        }
        std::fill(reply.begin(), reply.end(), 0);
        svc->query(&st, unsigned(send.size()), send.empty() ? nullptr : send.data(), unsigned(items.size()), items.data(),
                   unsigned(reply.size()), reply.data());
        const Reply r = parse(reply.data(), reply.data() + reply.size());
        if (onLine)
            for (const QString& line : r.lines) onLine(line);
        if (out && !r.data.isEmpty() && out->write(r.data) != r.data.size())
            throw Error(QStringLiteral("Falha ao gravar o arquivo de backup: %1").arg(out->errorString()));
        wanted = r.stdinWanted;
        if (r.empty()) return;
    }
}

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool fileExists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Writes the folder's entries (a rename, a removal) to the disk; with `wholeFileSystem`, every
// file of its file system first (the new database, which the engine may have left in the
// system's cache, perhaps the server's engine as another user).
void syncFolder(const QString& folder, bool wholeFileSystem)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (wholeFileSystem) ::syncfs(fd);
    ::fsync(fd);
    ::close(fd);
}

// Removes a file; false when there was none. Throws when it is there and cannot be removed.
bool removeFile(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0) return true;
    if (errno == ENOENT) return false;
    throw Error(QStringLiteral("Não foi possível remover o arquivo \"%1\": %2").arg(path, systemError(errno)));
}

// The marker of a replace: a file beside the database, locked (flock) by the process that
// replaces the database or cleans up after one, so two never work on the same database, and a
// lock left by a killed process is gone with it. While a replace runs it holds a line that
// names the backup; a marker that holds text when its lock is taken was left by a replace that
// did not end, and the database may still be shut down.
class ReplaceMarker {
public:
    ReplaceMarker() = default;
    ~ReplaceMarker()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    ReplaceMarker(const ReplaceMarker&) = delete;
    ReplaceMarker& operator=(const ReplaceMarker&) = delete;

    // Takes the marker's lock, creating the file when missing. False when another process
    // holds it.
    bool acquire(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno == EACCES) m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (m_fd < 0)
                throw Error(
                    QStringLiteral("Não foi possível criar o arquivo de controle \"%1\": %2").arg(path, systemError(errno)));
            if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
                const int err = errno;
                ::close(m_fd);
                m_fd = -1;
                if (err == EWOULDBLOCK) return false;
                throw Error(
                    QStringLiteral("Não foi possível travar o arquivo de controle \"%1\": %2").arg(path, systemError(err)));
            }
            // The process that held the lock may have removed the file meanwhile: the lock
            // counts only on the file the name still shows.
            struct stat held, named;
            if (::fstat(m_fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino) {
                m_path = path;
                m_interrupted = held.st_size > 0;
                return true;
            }
            ::close(m_fd);
            m_fd = -1;
        }
        throw Error(QStringLiteral("Não foi possível travar o arquivo de controle \"%1\".").arg(path));
    }

    bool interrupted() const { return m_interrupted; }

    // Says a replace runs (the database is about to be shut down), on the disk before that.
    void mark(const QString& text)
    {
        const QByteArray bytes = text.toUtf8() + '\n';
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size()
            || ::fsync(m_fd) != 0)
            throw Error(
                QStringLiteral("Não foi possível gravar o arquivo de controle \"%1\": %2").arg(m_path, systemError(errno)));
        syncFolder(QFileInfo(m_path).absolutePath(), false);
    }

    // Removes the marker, still locked, then lets the lock go.
    void remove()
    {
        if (m_fd < 0) return;
        removeFile(m_path);
        syncFolder(QFileInfo(m_path).absolutePath(), false);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QString m_path;
    bool m_interrupted = false;
};

} // namespace

Services::Services(ConnectionParams params) : m_params(std::move(params)) {}

Services::ReplaceFiles Services::replaceFiles(const QString& database)
{
    return {insertBeforeExtension(database, QStringLiteral("_restaurando")),
            insertBeforeExtension(database, QStringLiteral("_anterior")), database + QStringLiteral(".substituindo")};
}

QString Services::insertBeforeExtension(const QString& path, const QString& suffix)
{
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1) return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

void Services::backup(const QString& backupFile, BackupOptions options, FileSide side, const LineHandler& onLine) const
{
    const QString context = QStringLiteral("Falha no backup de \"%1\" para \"%2\": ").arg(m_params.displayName(), backupFile);
    // On this computer the backup goes to a temporary file that replaces the target only
    // when complete: a failed backup never spoils an older one of the same name.
    std::unique_ptr<QSaveFile> file;
    if (side == FileSide::Client) {
        file = std::make_unique<QSaveFile>(backupFile);
        if (!file->open(QIODevice::WriteOnly))
            throw Error(context + QStringLiteral("não foi possível criar o arquivo: ") + file->errorString());
        // A backup holds every password hash and customer: its owner's alone, whatever the
        // file-creation mask.
        file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    fb::Status st;
    try {
        ServiceHandle svc(m_params, st);
        Builder spb(st, IXpbBuilder::SPB_START);
        spb->insertTag(&st, isc_action_svc_backup);
        spb->insertString(&st, isc_spb_dbname, utf8(m_params.database).constData());
        spb->insertString(&st, isc_spb_bkp_file, side == FileSide::Client ? "stdout" : utf8(backupFile).constData());
        if (options) spb->insertInt(&st, isc_spb_options, int(options.toInt()));
        // With the data on stdout the engine has no channel left for its verbose lines.
        if (side == FileSide::Engine && onLine) spb->insertTag(&st, isc_spb_verbose);
        svc->start(&st, spb.length(), spb.buffer());
        drain(svc, st, onLine, file.get(), nullptr);
    } catch (const FbException& e) {
        throw fb::toError(e, context);
    } catch (const Error& e) {
        throw Error(context + e.message(), e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
    }
    if (file && !file->commit())
        throw Error(context + QStringLiteral("não foi possível gravar o arquivo: ") + file->errorString());
}

Services::ValidationReport Services::validate(const QString& database, const LineHandler& onLine) const
{
    const QString context = QStringLiteral("Falha na verificação do banco de dados \"%1\": ").arg(database);
    ValidationReport report;
    const LineHandler collect = [&](const QString& line) {
        report.lines << line;
        if (onLine) onLine(line);
    };
    fb::Status st;
    try {
        ServiceHandle svc(m_params, st);
        Builder spb(st, IXpbBuilder::SPB_START);
        spb->insertTag(&st, isc_action_svc_validate);
        spb->insertString(&st, isc_spb_dbname, utf8(database).constData());
        svc->start(&st, spb.length(), spb.buffer());
        drain(svc, st, collect, nullptr, nullptr);
    } catch (const FbException& e) {
        throw fb::toError(e, context);
    } catch (const Error& e) {
        throw Error(context + e.message(), e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
    }
    // The engine reports each table: "Relation 199 (T_BKP) is ok", or the errors and warnings
    // it found there counted on the table's last line ("Relation 199 (T_BKP) : 3 ERRORS found");
    // it ends with "Validation finished".
    static const QRegularExpression errors(QStringLiteral("(\\d+)\\s+errors?\\s+found"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression warnings(QStringLiteral("(\\d+)\\s+warnings?\\s+found"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool finished = false;
    for (const QString& line : std::as_const(report.lines)) {
        if (line.contains(QLatin1String("Validation finished"), Qt::CaseInsensitive)) finished = true;
        if (const QRegularExpressionMatch m = errors.match(line); m.hasMatch()) report.errors += m.captured(1).toInt();
        if (const QRegularExpressionMatch m = warnings.match(line); m.hasMatch()) report.warnings += m.captured(1).toInt();
    }
    if (!finished) throw Error(context + QStringLiteral("o motor não terminou a verificação.\n") + report.lines.join(u'\n'));
    return report;
}

void Services::restore(const QString& backupFile, const QString& database, RestoreMode mode, const LineHandler& onLine) const
{
    if (mode == RestoreMode::Replace) {
        replace(backupFile, database, onLine);
        return;
    }
    const QString context = QStringLiteral("Falha no restore de \"%1\" para \"%2\": ").arg(backupFile, database);
    QFile file(backupFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(context + QStringLiteral("não foi possível abrir o arquivo: ") + file.errorString());
    fb::Status st;
    try {
        ServiceHandle svc(m_params, st);
        Builder spb(st, IXpbBuilder::SPB_START);
        spb->insertTag(&st, isc_action_svc_restore);
        spb->insertString(&st, isc_spb_bkp_file, "stdin");
        spb->insertString(&st, isc_spb_dbname, utf8(database).constData());
        spb->insertInt(&st, isc_spb_options, isc_spb_res_create);
        if (onLine) spb->insertTag(&st, isc_spb_verbose);
        svc->start(&st, spb.length(), spb.buffer());
        drain(svc, st, onLine, nullptr, &file);
    } catch (const FbException& e) {
        throw fb::toError(e, context);
    } catch (const Error& e) {
        throw Error(context + e.message(), e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
    }
}

void Services::replace(const QString& backupFile, const QString& database, const LineHandler& onLine) const
{
    const QString context = QStringLiteral("Falha no restore de \"%1\" para \"%2\": ").arg(backupFile, database);
    const auto say = [&](const QString& line) {
        if (onLine) onLine(line);
    };
    const ReplaceFiles files = replaceFiles(database);
    const QString folder = QFileInfo(database).absolutePath();
    // The swap is a rename made by this process: the database must be a file of this computer.
    if (m_params.isRemote() && (QFileInfo(database).isRelative() || !QFileInfo(database).isFile()))
        throw Error(context
                    + QStringLiteral("o arquivo do banco não está neste computador (o servidor Firebird em \"%1\" roda em outro "
                                     "computador, ou o banco é um apelido do servidor), e o banco só pode ser substituído "
                                     "no computador onde está o arquivo. Faça o restore nesse computador, ou restaure sem "
                                     "substituir o banco existente.")
                          .arg(m_params.host));
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw Error(context
                    + QStringLiteral("sem permissão para criar e renomear arquivos na pasta do banco \"%1\" (%2).")
                          .arg(folder, systemError(errno)));

    ReplaceMarker marker;
    if (!marker.acquire(files.marker)) throw Error(context + QStringLiteral("outro restore deste banco já está em andamento."));
    try {
        // What a replace killed before left behind.
        if (marker.interrupted()) bringOnline(database);
        removeFile(files.incoming);
        removeFile(files.previous);
        marker.mark(QStringLiteral("Substituição do banco pelo backup \"%1\" iniciada em %2 (processo %3).")
                        .arg(backupFile, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                        .arg(::getpid()));
    } catch (const Error& e) {
        // A marker left by a killed replace stays: the database may still be shut down, and the
        // next start brings it back.
        if (!marker.interrupted()) marker.remove();
        throw Error(context + e.message(), e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
    }

    const bool existed = fileExists(database);
    if (existed) {
        // Nobody may work on the database while it is replaced, nor attach until it is done:
        // what they wrote would be lost with the old file.
        try {
            shutDown(database);
        } catch (const Error& e) {
            // Refused while others are attached: the database stayed online. After any other
            // failure the engine may have shut it down all the same: it is brought back online,
            // and when that fails the marker stays for the next start to do it.
            if (e.hasCode(isc_shutfail) || e.hasCode(isc_shutinprog)) {
                marker.remove();
            } else {
                try {
                    bringOnline(database);
                    marker.remove();
                } catch (const Error&) {}
            }
            if (e.hasCode(isc_shutfail) || e.hasCode(isc_shutinprog))
                throw Error(
                    context
                        + QStringLiteral("o banco está em uso por outras conexões (outros terminais ou programas) e não foi "
                                         "substituído. Feche-as e tente novamente.\n")
                        + e.message(),
                    e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
            throw Error(context + e.message(), e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
        }
    }
    // From here on the database is shut down: a failure removes the new file and brings the
    // old database back online.
    try {
        say(QStringLiteral("Restaurando em um banco novo: %1").arg(files.incoming));
        restore(backupFile, files.incoming, RestoreMode::Create, onLine);
        if (!QFileInfo(files.incoming).isFile())
            throw Error(context
                        + QStringLiteral("o banco restaurado pelo servidor não aparece neste computador (\"%1\"): o servidor "
                                         "roda em outro computador, e o banco só pode ser substituído no computador onde "
                                         "está o arquivo.")
                              .arg(files.incoming));
        say(QStringLiteral("Conferindo o banco restaurado..."));
        {
            ConnectionParams p = m_params;
            p.database = files.incoming;
            Connection c;
            c.open(p);
            const qint64 tables =
                c.scalar(QStringLiteral("select count(*) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")).toInt64();
            c.close();
            say(QStringLiteral("Banco restaurado conferido: %1 tabelas.").arg(tables));
        }
        say(QStringLiteral("Substituindo o banco atual pelo restaurado..."));
        // A termination signal waits for the swap to end (it is short).
        EngineStep step;
        syncFolder(folder, true);
        // The old file keeps a second name until the new one has taken its place on the disk.
        const bool kept =
            existed && ::link(QFile::encodeName(database).constData(), QFile::encodeName(files.previous).constData()) == 0;
        if (::rename(QFile::encodeName(files.incoming).constData(), QFile::encodeName(database).constData()) != 0) {
            const int err = errno;
            if (kept) removeFile(files.previous);
            throw Error(
                context
                + QStringLiteral("não foi possível dar ao banco restaurado o nome do banco atual: %1").arg(systemError(err)));
        }
        // The restore is done: what is left to tidy is finished at the next start if it fails.
        try {
            syncFolder(folder, false);
            if (kept) removeFile(files.previous);
            marker.remove();
        } catch (const Error& tidy) {
            say(tidy.message());
        }
    } catch (const std::exception& e) {
        QString message = messageOf(e);
        if (!message.startsWith(context)) message = context + message;
        try {
            // Here a file is removed; one the server made where this computer cannot see is
            // dropped through the server.
            if (!removeFile(files.incoming)) dropScratch(files.incoming);
        } catch (const Error& cleanup) {
            say(cleanup.message());
        }
        try {
            if (existed) bringOnline(database);
            marker.remove();
        } catch (const Error& online) {
            message += QStringLiteral("\nO banco atual ficou inteiro, mas bloqueado; o sistema o libera ao iniciar. ")
                       + online.message();
        }
        if (const auto* db = dynamic_cast<const Error*>(&e))
            throw Error(message, db->gdscode(), db->sqlcode(), db->sqlstate(), db->codes());
        throw Error(message);
    }
}

QStringList Services::finishInterruptedReplace(const QString& database) const
{
    // A server's alias names no file here.
    if (m_params.isRemote() && QFileInfo(database).isRelative()) return {};
    const ReplaceFiles files = replaceFiles(database);
    if (!fileExists(files.marker) && !fileExists(files.incoming) && !fileExists(files.previous)) return {};
    ReplaceMarker marker;
    // A replace still running in another process: it cleans up after itself.
    if (!marker.acquire(files.marker)) return {};
    QStringList done;
    if (removeFile(files.incoming))
        done << QStringLiteral("Removido o banco novo de um restore interrompido: %1").arg(files.incoming);
    if (removeFile(files.previous))
        done << QStringLiteral("Removida a cópia anterior do banco deixada por um restore interrompido: %1").arg(files.previous);
    if (marker.interrupted()) {
        bringOnline(database);
        done << QStringLiteral("Banco liberado após um restore interrompido: %1").arg(database);
    }
    marker.remove();
    return done;
}

namespace {

// Changes the database's state through the properties service: `modeTag` with `mode` (a full
// shutdown, or back online); `refuseWhileAttached` makes a shutdown fail at once while anyone
// is attached, instead of waiting for them or throwing them out. A step a termination signal
// does not cut: once asked for, the engine makes the change whether or not we wait for its
// answer, and a caller told it failed would not know the database's state.
void setState(const ConnectionParams& params, const QString& database, unsigned char modeTag, unsigned char mode,
              bool refuseWhileAttached)
{
    EngineStep step;
    fb::Status st;
    ServiceHandle svc(params, st);
    Builder spb(st, IXpbBuilder::SPB_START);
    spb->insertTag(&st, isc_action_svc_properties);
    spb->insertString(&st, isc_spb_dbname, utf8(database).constData());
    spb->insertBytes(&st, modeTag, &mode, 1);
    if (refuseWhileAttached) spb->insertInt(&st, isc_spb_prp_attachments_shutdown, 0);
    svc->start(&st, spb.length(), spb.buffer());
    drain(svc, st, {}, nullptr, nullptr);
}

} // namespace

void Services::shutDown(const QString& database) const
{
    try {
        setState(m_params, database, isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full, true);
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Não foi possível bloquear o banco \"%1\" para substituí-lo: ").arg(database));
    }
}

void Services::bringOnline(const QString& database) const
{
    try {
        setState(m_params, database, isc_spb_prp_online_mode, isc_spb_prp_sm_normal, false);
    } catch (const FbException& e) {
        const Error err = fb::toError(e);
        // Online already (the new database after the swap), or no database left to free.
        if (err.hasCode(isc_bad_shutdown_mode) || (err.hasCode(isc_io_open_err) && !fileExists(database))) return;
        throw fb::toError(e, QStringLiteral("Não foi possível liberar o banco \"%1\": ").arg(database));
    }
}

bool Services::dropScratch(const QString& database) const
{
    // A failed restore may still hold the scratch database for a moment while the engine
    // ends the job; a database that cannot be opened is gone (or never existed).
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            dropDatabase(database);
            return true;
        } catch (const Error& e) {
            if (e.hasCode(isc_io_open_err)) return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void Services::dropDatabase(const QString& database) const
{
    ConnectionParams p = m_params;
    p.database = database;
    fb::Status st;
    try {
        Builder dpb(st, IXpbBuilder::DPB);
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        if (!p.password.isEmpty()) dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        if (!p.isRemote()) dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        IAttachment* att =
            fb::provider()->attachDatabase(&st, p.connectionString().toUtf8().constData(), dpb.length(), dpb.buffer());
        try {
            att->dropDatabase(&st);
        } catch (const FbException&) {
            try {
                fb::Status st2;
                att->detach(&st2);
            } catch (const FbException&) {
                att->release();
            }
            throw;
        }
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Não foi possível remover o banco \"%1\": ").arg(p.displayName()));
    }
}

} // namespace zorv::db
