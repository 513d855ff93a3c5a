/*
 * Gives the database layer its entry points into the Firebird client and turns the client's
 * exceptions into Error. A caught FbException goes to toError, which formats the engine's text,
 * collects the status codes and the system's errno, and hands them to explanationOf. That function
 * picks at most one Portuguese sentence, which toError puts before the engine's text and also
 * stores on the Error. The lock folder helpers let it tell trouble in Firebird's own folder from
 * trouble with the database file.
 */
#include "Fb.h"
#include "TextSearch.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zorv::db::fb {

using namespace Firebird;

IMaster* master()
{
    // Fetched on the first call and kept for the life of the program; C++ runs this initialiser
    // once even when several threads arrive together.
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider()
{
    // The dispatcher is kept in the same way: one reference shared by the callers, who must not
    // release it.
    static IProvider* p = master()->getDispatcher();
    return p;
}

Error toError(const FbException& e, const QString& context)
{
    // The status belongs to the exception, so it is read here but not disposed of.
    IStatus* st = e.getStatus();
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, st);
    const intptr_t* v = st->getErrors();
    long gds = 0;
    long osError = 0;
    std::vector<long> codes;
    // The status vector is a run of type and value pairs closed by isc_arg_end, except that
    // isc_arg_cstring takes three entries: type, length, pointer. With gds, code, cstring, length,
    // pointer, end, the loop stops at 0, 2 and 5. A wrong step would read a value as a type and
    // run past the end.
    for (size_t i = 0; v && v[i] != isc_arg_end;) {
        const intptr_t type = v[i];
        if (type == isc_arg_gds) codes.push_back(long(v[i + 1]));
        // The first errno that is not zero wins; later ones do not replace it.
        if (type == isc_arg_unix && !osError) osError = long(v[i + 1]);
        i += type == isc_arg_cstring ? 3 : 2;
    }
    // A row another transaction deleted, and committed, while this statement waited to change
    // it: the engine says "cannot update erased record" under its generic code. It is an update
    // conflict like the others (read committed may run the statement again and find the row
    // gone), and is classed and explained as one.
    if (std::find(codes.begin(), codes.end(), long(isc_random)) != codes.end() && std::strstr(buf, "cannot update erased record"))
        codes.push_back(isc_update_conflict);
    // The first code is the main one. The update conflict added above goes at the back, so it
    // never becomes gds, yet hasCode finds it.
    if (!codes.empty()) gds = codes.front();
    int sqlcode = 0;
    // Five characters of SQLSTATE and the closing zero.
    char state[6] = {0};
    if (v) {
        sqlcode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(v)));
        fb_sqlstate(state, reinterpret_cast<const ISC_STATUS*>(v));
    }
    QByteArray raw(buf);
    QString text = QString::fromUtf8(raw);
    // Bytes that are not valid UTF-8 decode to the replacement character. The whole text is then
    // read again as Latin-1, where every byte has a character, so nothing is lost.
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(raw);
    text = text.trimmed();
    // Must run before codes is moved into the Error below.
    const QString explanation = explanationOf(codes, text, osError);
    if (!explanation.isEmpty()) text = explanation + QStringLiteral("\nDetalhes: ") + text;
    Error error(context + text, gds, sqlcode, QString::fromLatin1(state), std::move(codes));
    error.setExplanation(explanation);
    return error;
}

namespace {

// The lock folder of the embedded engine: FIREBIRD_LOCK, else the engine's own default.
QString lockFolder()
{
    const QString set = qEnvironmentVariable("FIREBIRD_LOCK").trimmed();
    // The path is made absolute and cleaned so that it can be found inside the engine's text: a
    // setting of "/var/fb/" becomes "/var/fb". A relative setting is taken from the current
    // directory.
    return QDir::cleanPath(set.isEmpty() ? QStringLiteral("/tmp/firebird") : QFileInfo(set).absoluteFilePath());
}

// The engine's text names the lock folder, or a file in it, or the scratch name it gives the
// folder while creating it ("<folder>.tmp.XXXXXX").
bool namesLockFolder(const QString& engineText, const QString& folder)
{
    // One hit is not enough, as the folder may be the start of a longer name. With
    // "/tmp/firebird", the text "/tmp/firebird2/x" is passed over because '2' follows, and the
    // search goes on from the next character.
    for (qsizetype at = engineText.indexOf(folder); at >= 0; at = engineText.indexOf(folder, at + 1)) {
        const QStringView after = QStringView(engineText).mid(at + folder.size());
        if (after.isEmpty() || after.front() == u'/' || after.front() == u'"' || after.front().isSpace()
            || after.startsWith(u".tmp"))
            return true;
    }
    return false;
}

} // namespace

// The first case that matches gives the sentence, so the order is part of the logic: precise
// causes come first, and the broad network and disk cases last. Moving a broad case up would hide
// the ones it overlaps.
QString explanationOf(const std::vector<long>& codes, const QString& engineText, long osError)
{
    const auto has = [&codes](long code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    const auto says = [&engineText](const char* what) { return engineText.contains(QLatin1String(what), Qt::CaseInsensitive); };
    // A file another program of this computer holds: the attach says so in its own words.
    if (says("already opened") || says("incompatible with current")) return {};
    if (has(isc_transliteration_failed) || says("Cannot transliterate")) return unstorableTextMessage();
    if (has(isc_pman_cannot_load_plugin) || has(isc_pman_module_notfound) || has(isc_pman_plugin_notfound)
        || has(isc_pman_module_bad) || has(isc_pman_entrypoint_notfound))
        return QStringLiteral("O motor do banco de dados (Firebird) não foi encontrado neste computador. Verifique a "
                              "instalação do Firebird.");
    if (has(isc_bad_db_format))
        return QStringLiteral("O arquivo aberto não é um banco de dados do sistema: está danificado ou é outro tipo de "
                              "arquivo. Restaure a última cópia de segurança (backup) do banco de dados.");
    // Pages that are not what they should be: a file damaged, or cut and grown back.
    if (has(isc_db_corrupt) || says("database file appears corrupt") || says("wrong page type"))
        return QStringLiteral("O arquivo do banco de dados está danificado (páginas corrompidas ou faltando, como numa "
                              "cópia interrompida). Restaure a última cópia de segurança (backup) do banco de dados.");
    if (says("File size is less than expected"))
        return QStringLiteral("O arquivo do banco de dados está incompleto (vazio ou cortado, como numa cópia "
                              "interrompida). Restaure a última cópia de segurança (backup) do banco de dados.");
    // The embedded engine's lock folder is not the database: saying "no permission on the
    // database file" there sends the technician to the wrong place.
    const QString lock = lockFolder();
    // Must stay ahead of the errno cases below, which blame the database's disk or file for the
    // same errno values.
    if (namesLockFolder(engineText, lock)) {
        const QString folder = QStringLiteral("O Firebird não conseguiu usar a sua pasta de travas, \"%1\" (não é o arquivo "
                                              "do banco de dados: é a pasta onde o Firebird controla quem está usando o banco). ")
                                   .arg(lock);
        // Either sign is enough, the errno or the text, since osError is 0 when the engine
        // reported none.
        if (osError == ENOSPC || says("No space left on device"))
            return folder + QStringLiteral("O disco dessa pasta está cheio. Libere espaço no disco e tente de novo.");
        if (osError == EROFS || says("Read-only file system"))
            return folder
                   + QStringLiteral("O disco dessa pasta só permite leitura. Peça a quem cuida do computador que "
                                    "aponte a variável FIREBIRD_LOCK para uma pasta gravável deste usuário.");
        if (osError == EACCES || osError == EPERM || says("Permission denied"))
            return folder
                   + QStringLiteral("Este usuário do computador não tem permissão para gravar nela ou nos arquivos "
                                    "dentro dela. Peça a quem cuida do computador que dê a este usuário permissão de "
                                    "leitura e gravação na pasta e nos seus arquivos, ou que aponte a variável "
                                    "FIREBIRD_LOCK para uma pasta deste usuário.");
        // No known cause, but the folder was named: the sentence still points there.
        return folder
               + QStringLiteral("Verifique se a pasta existe e se este usuário do computador pode gravar nela, ou "
                                "peça a quem cuida do computador que aponte a variável FIREBIRD_LOCK para uma pasta "
                                "deste usuário.");
    }
    if (osError == EROFS || says("Read-only file system"))
        return QStringLiteral("O disco onde está o banco de dados só permite leitura. Verifique se o disco está "
                              "protegido contra gravação ou com defeito, ou leve o banco para um disco gravável.");
    if (osError == ENOSPC || says("No space left on device"))
        return QStringLiteral("Não há espaço livre no disco do banco de dados. Libere espaço no disco e tente de novo.");
    if (osError == EACCES || osError == EPERM || says("no permission for read-write access") || says("Permission denied"))
        return QStringLiteral("O sistema não tem permissão para ler e gravar o arquivo do banco de dados. Peça a quem "
                              "cuida do computador que dê permissão de leitura e gravação no arquivo e na sua pasta.");
    // ENOENT alone does not say what was missing; only together with isc_io_error is it put down
    // to the database file.
    if (osError == ENOENT && has(isc_io_error))
        return QStringLiteral("O arquivo do banco de dados não foi encontrado. Confira o caminho do banco nas "
                              "configurações de conexão.");
    // The same four codes as Error::isLockConflict: a code added to one list belongs in the other.
    if (has(isc_lock_conflict) || has(isc_deadlock) || has(isc_update_conflict) || has(isc_lock_timeout))
        return QStringLiteral("Outro usuário ou programa está alterando os mesmos dados agora. Aguarde alguns "
                              "instantes e tente de novo.");
    if (has(isc_network_error) || has(isc_net_connect_err) || has(isc_net_read_err) || has(isc_net_write_err)
        || has(isc_lost_db_connection) || has(isc_net_lookup_err))
        return QStringLiteral("Não foi possível falar com o servidor do banco de dados. Verifique se o servidor está "
                              "ligado, se o Firebird está em execução nele e se a rede deste computador funciona.");
    // Last because it is the broadest: a full disk, a missing permission or a missing file has
    // been answered above.
    if (has(isc_io_error) || has(isc_io_read_err) || has(isc_io_write_err))
        return QStringLiteral("Houve um erro de leitura ou gravação no disco do banco de dados. Verifique o disco e o "
                              "espaço livre; se o erro continuar, restaure a última cópia de segurança (backup).");
    // Empty makes toError leave the engine's text as it is, without the "Detalhes" line.
    return {};
}

QString name(const char* text)
{
    // Null gives an empty name, and padding blanks are dropped. The case is not changed here:
    // Query's prepare upper-cases the aliases itself.
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

} // namespace zorv::db::fb
