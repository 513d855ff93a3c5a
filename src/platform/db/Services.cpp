#include "Services.h"

#include "Fb.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <vector>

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
    IService* m_svc = nullptr;
};

// What one query answered.
struct Reply {
    QStringList lines;
    QByteArray data;          // backup data (isc_info_svc_to_eof)
    unsigned stdinWanted = 0; // bytes of backup data the engine asks for
    bool more = false;        // truncated, not ready or timed out: ask again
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
        case isc_info_svc_timeout:
            r.more = true;
            break;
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

QByteArray utf8(const QString& s) { return s.toUtf8(); }

} // namespace

Services::Services(ConnectionParams params) : m_params(std::move(params)) {}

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

void Services::restore(const QString& backupFile, const QString& database, RestoreMode mode, const LineHandler& onLine) const
{
    if (mode == RestoreMode::Replace) {
        // Prove the backup on a scratch database first.
        const QString scratch = insertBeforeExtension(
            database, QStringLiteral("_verificacao_%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))));
        try {
            restore(backupFile, scratch, RestoreMode::Create, onLine);
        } catch (...) {
            dropScratch(scratch);
            throw;
        }
        if (!dropScratch(scratch) && onLine)
            onLine(QStringLiteral("Aviso: o banco de verificação \"%1\" não pôde ser removido.").arg(scratch));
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
        spb->insertInt(&st, isc_spb_options, mode == RestoreMode::Replace ? isc_spb_res_replace : isc_spb_res_create);
        if (onLine) spb->insertTag(&st, isc_spb_verbose);
        svc->start(&st, spb.length(), spb.buffer());
        drain(svc, st, onLine, nullptr, &file);
    } catch (const FbException& e) {
        const Error inner = fb::toError(e);
        if (inner.hasCode(isc_gbak_db_in_use))
            throw Error(context + QStringLiteral("o banco está em uso por outras conexões (outros terminais ou programas) e não foi "
                                                 "substituído. Feche-as e tente novamente.\n")
                            + inner.message(),
                        inner.gdscode(), inner.sqlcode(), inner.sqlstate(), inner.codes());
        throw fb::toError(e, context);
    } catch (const Error& e) {
        throw Error(context + e.message(), e.gdscode(), e.sqlcode(), e.sqlstate(), e.codes());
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
