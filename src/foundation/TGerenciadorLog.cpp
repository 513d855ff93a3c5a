/*
 * Records program events as lines in daily text files and, for chosen kinds of event, also as
 * database rows. Methods such as LogarSistema and LogarOperacao decide whether a row is due, run
 * it through executar, then queue a text line that escreverFila writes out once enough lines have
 * gathered, on FlushLogs, or at program exit. The queue, the settings and the connection pointer
 * live in a single Estado, with separate locks so that a slow database statement does not hold up
 * threads that only queue lines. Failures inside the event methods become notes in a fallback
 * file, not exceptions for the caller. A connection must be open before rows can be stored; text
 * lines do not need one.
 */
#include "TGerenciadorLog.h"

#include "TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRecursiveMutex>

#include <atomic>
#include <initializer_list>
#include <optional>
#include <vector>

using zorv::db::Connection;
using zorv::db::Query;

namespace {

// One queued line and the file it goes to, chosen when it was queued (a line queued just
// before midnight still goes to that day's file).
struct Entrada {
    QString caminho;
    QString linha;
};

// The log's shared state. Built at the first log call; at program exit its destructor writes
// out whatever is still queued.
struct Estado {
    QRecursiveMutex travaFila; // the queue; the thread that holds it may take it again
    std::vector<Entrada> fila;
    QMutex travaConfig;
    TConfigLog config = TConfigLog::Padrao();
    QMutex travaBanco; // one log statement at a time on the connection
    QMutex travaErro; // whole lines in the fallback file
    // Null means that conexaoAberta uses the connection of dmConexao. Atomic, so it can be swapped
    // without taking travaBanco.
    std::atomic<Connection*> conexao{nullptr};

    // The room reserved exceeds LimiteFila, and clear() keeps a vector's capacity, so normal
    // filling up to the limit does not reallocate.
    Estado() { fila.reserve(128); }
    ~Estado();
};

// The 100th queued line triggers a write. Up to 99 lines can therefore sit in memory until
// FlushLogs or program exit.
constexpr int LimiteFila = 100;

// Declared ahead of its body because the destructor below needs it.
void escreverFila(Estado& e);

Estado::~Estado()
{
    // An exception that left a destructor would end the program through std::terminate, so nothing
    // may get past this point.
    try {
        escreverFila(*this);
    } catch (...) {}
}

Estado& estado()
{
    // A function-local static is built once even if several threads make the first call together,
    // and does not depend on the initialization order of globals in other source files.
    static Estado e;
    return e;
}

// The default argument is evaluated at each call, so a call without arguments gets the current
// time. Callers that also build a file name pass their own moment.
QString agoraTexto(const QDateTime& momento = QDateTime::currentDateTime())
{
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Fills each "%s" or "%d" of the pattern, in order, with the next argument, in one pass (an
// argument that itself holds "%s" is left as it is).
QString formatar(const QString& padrao, std::initializer_list<QString> args)
{
    // For example, "User:%d Acao:%s" with {"7", "abrir"} gives "User:7 Acao:abrir". The letter
    // after the percent sign makes no difference: numbers arrive already turned into text.
    // Placeholders left over when the arguments run out stay in the output as they are, and
    // surplus arguments are ignored.
    QString out;
    out.reserve(padrao.size() + 64);
    auto arg = args.begin();
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        const QChar c = padrao.at(i);
        // The length check comes before the look at the next character, so a pattern ending in "%"
        // is not read past its end.
        if (c == u'%' && i + 1 < padrao.size() && (padrao.at(i + 1) == u's' || padrao.at(i + 1) == u'd') && arg != args.end()) {
            out += *arg++;
            // Skips the "s" or "d"; the loop's own step then passes on from it.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString simNao(bool v)
{
    return v ? QStringLiteral("SIM") : QStringLiteral("NAO");
}

QString mensagemDe(std::exception_ptr p)
{
    // Rethrowing lets the catch clauses sort the exception by type. zorv::Exception is tried
    // before std::exception so that its own message() text is the one used.
    try {
        std::rethrow_exception(p);
    } catch (const zorv::Exception& ex) {
        return ex.message();
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

// Runs fn; the message of what it threw, or nothing when it ran through.
template <typename Fn>
std::optional<QString> tentar(Fn&& fn)
{
    try {
        fn();
        return std::nullopt;
    } catch (...) {
        // A caught exception always gives a filled optional, even if its message is empty, so
        // callers can test the optional itself for failure.
        return mensagemDe(std::current_exception());
    }
}

// Last resort when normal logging fails. It is called from catch handlers, so it lets no exception
// out, and a note that cannot be written is dropped. It skips the queue, which may be the very
// thing that failed. escreverFila calls it while holding travaFila, so it must not take that lock
// in the opposite order: here travaErro is the only lock of Estado taken.
void notaCritica(Estado& e, const QString& rotulo, const QString& texto)
{
    try {
        QMutexLocker trava(&e.travaErro);
        QFile arquivo(zorv::DataRoot::path(QStringLiteral("erro_critico_log.txt")));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        QByteArray linha = formatar(QStringLiteral("[%s] [%s] %s"), {agoraTexto(), rotulo, texto}).toUtf8();
        linha.append('\n');
        arquivo.write(linha);
        arquivo.close();
    } catch (...) {}
}

void notaDebug(const QString& texto)
{
    try {
        qWarning().noquote() << QStringLiteral("[LOG_SISTEMA] ") + texto;
    } catch (...) {}
}

// Holds the installed warning; empty until DefinirAvisoFalhaGravacao sets one.
std::function<void(const QString&, const QString&)>& avisoFalhaGravacao()
{
    static std::function<void(const QString&, const QString&)> aviso;
    return aviso;
}

// Log files that cannot be written are told to the user once per run, through the warning
// the program installed, on the screen's thread (the log may be written from any thread).
void avisarFalhaDeGravacao(const QString& detalhe)
{
    static std::atomic<bool> avisado{false};
    QCoreApplication* app = QCoreApplication::instance();
    const auto aviso = avisoFalhaGravacao();
    // The order of the tests matters: exchange runs only when there is both an application and a
    // warning to call. A failure that happens before either exists does not use up the single
    // warning of the run.
    if (!app || !aviso || avisado.exchange(true)) return;
    const QString texto = QStringLiteral("Não foi possível gravar os arquivos de log do sistema em %1.\r\nO sistema "
                                         "continua funcionando, mas o que acontecer não ficará registrado nesses arquivos. "
                                         "Verifique o espaço livre e a permissão de gravação da pasta.\r\n\r\n"
                                         "Detalhes: %2")
                              .arg(zorv::DataRoot::logsDir(), detalhe);
    // Queued even when already on the application's thread: escreverFila calls this while holding
    // travaFila, and a warning shown directly would keep that lock until the user closed it. The
    // lambda carries its own copies of the function and the text because it runs later, from the
    // event loop.
    QMetaObject::invokeMethod(
        app, [aviso, texto] { aviso(texto, QStringLiteral("Logs do sistema")); }, Qt::QueuedConnection);
}

// Appends the queued lines in order and then empties the queue. The lock is held for the whole
// pass, so a thread that wants to queue a line waits until the writing is done. It lets no
// exception out, which the destructor and FlushLogs rely on.
void escreverFila(Estado& e)
{
    try {
        QMutexLocker trava(&e.travaFila);
        if (e.fila.empty()) return;
        QFile arquivo;
        try {
            for (const Entrada& entrada : e.fila) {
                if (entrada.caminho.isEmpty()) continue;
                // The file stays open while consecutive entries share a path. With paths A, A, B,
                // A it opens A, keeps it for the second line, switches to B, then opens A again:
                // three opens for four lines. Append mode keeps what A already held.
                if (!arquivo.isOpen() || arquivo.fileName() != entrada.caminho) {
                    if (arquivo.isOpen()) arquivo.close();
                    arquivo.setFileName(entrada.caminho);
                    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append))
                        throw zorv::InOutError(QStringLiteral("Não foi possível abrir o arquivo de log '%1': %2")
                                                   .arg(entrada.caminho, arquivo.errorString()));
                }
                QByteArray bytes = entrada.linha.toUtf8();
                bytes.append('\n');
                // Compared in bytes, not characters: an accented letter takes more than one byte
                // in UTF-8, so the length of linha would not match.
                if (arquivo.write(bytes) != bytes.size())
                    throw zorv::InOutError(
                        QStringLiteral("Falha ao gravar o arquivo de log '%1': %2").arg(entrada.caminho, arquivo.errorString()));
            }
            if (arquivo.isOpen()) {
                // write() may leave data in QFile's buffer, so an error such as a full disk can
                // show up only at this point.
                if (!arquivo.flush())
                    throw zorv::InOutError(QStringLiteral("Falha ao gravar o arquivo de log '%1': %2")
                                               .arg(arquivo.fileName(), arquivo.errorString()));
                arquivo.close();
            }
        } catch (...) {
            // One failure ends the pass for the remaining lines as well. It is reported in three
            // places: the fallback file, the debugger output and, once per run, the user.
            const QString msg = mensagemDe(std::current_exception());
            if (arquivo.isOpen()) arquivo.close();
            notaCritica(e, QStringLiteral("ERRO_PROCESSAR_BUFFER"), msg);
            notaDebug(QStringLiteral("ERRO ao processar buffer de logs: ") + msg);
            avisarFalhaDeGravacao(msg);
        }
        // Runs after a failed pass too. Keeping the entries would append the lines already written
        // a second time on the next pass, and would let the queue grow for as long as the folder
        // could not be written. Lines not yet written at the failure are dropped.
        e.fila.clear();
    } catch (...) {
        notaDebug(QStringLiteral("ERRO CRÍTICO no ProcessarBufferLogs: ") + mensagemDe(std::current_exception()));
    }
}

// The connection the log's rows go to: the one set by DefinirConexao, else the program's.
Connection& conexaoAberta(Estado& e)
{
    // Loaded once into a local, so the tests and the returned reference concern the same
    // connection even if DefinirConexao runs meanwhile.
    Connection* c = e.conexao.load();
    if (!c && dmConexao) c = &dmConexao->DBConexao;
    // A connection that was set but is closed also ends here; there is no second try with the
    // program's own. The event methods catch this error and still queue their text line.
    if (!c || !c->isOpen()) throw zorv::db::Error(QStringLiteral("Sem conexão com o banco de dados"));
    return *c;
}

// One statement on the log's connection; it commits by itself unless the connection's
// transaction has been started.
void executar(const QString& sql, const zorv::db::Params& params)
{
    Estado& e = estado();
    // Declared before the query, so the query is destroyed first and the lock covers its whole
    // life. travaBanco is not recursive: code that already holds it must not call executar.
    QMutexLocker trava(&e.travaBanco);
    Query q(conexaoAberta(e), sql);
    // The names in params carry no colon: "ID_USUARIO" fills :ID_USUARIO.
    q.bind(params);
    q.exec();
}

QString sqlLogSistema()
{
    // Shared by LogarSistema and LogarSeguranca, which must supply all seven parameters.
    // DATA_HORA, which ExecutarManutencao compares, is not among the columns, so its value has to
    // come from the database side.
    return QStringLiteral("INSERT INTO LOG_SISTEMA (ID_USUARIO, MODULO, FORMULARIO, ACAO, DETALHES, NIVEL, CRITICO) "
                          "VALUES (:ID_USUARIO, :MODULO, :FORMULARIO, :ACAO, :DETALHES, :NIVEL, :CRITICO)");
}

// Decides which tables get a row in LOG_OPERACOES. The whole name must match, in either case:
// "vendas" is found, "VENDAS_ITENS" is not.
bool tabelaAuditada(const QString& tabela)
{
    static const char* const auditadas[] = {"USUARIOS",   "PERFIS", "PERFIS_PERMISSOES", "USUARIOS_PERFIS",
                                            "FINANCEIRO", "VENDAS", "PRODUTOS"};
    for (const char* nome : auditadas)
        if (tabela.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

QString TGerenciadorLog::NomeNivel(TNivelLog ANivel)
{
    switch (ANivel) {
    case TNivelLog::nlInfo: return QStringLiteral("INFO");
    case TNivelLog::nlWarn: return QStringLiteral("WARN");
    case TNivelLog::nlError: return QStringLiteral("ERROR");
    case TNivelLog::nlDebug: return QStringLiteral("DEBUG");
    case TNivelLog::nlCritico: return QStringLiteral("CRITICO");
    }
    // Reached only by a value outside the enumeration, for instance one cast from an integer.
    return QStringLiteral("INFO");
}

bool TGerenciadorLog::DeveLogar(TNivelLog ANivel)
{
    // Levels other than debug pass without touching the configuration lock; debug lines need
    // ModoDebug.
    if (ANivel != TNivelLog::nlDebug) return true;
    return ObterConfig().ModoDebug;
}

// ANivel counts only for catSistema and ATabela only for catOperacoes; the other argument is
// ignored. An unknown category gets no row. LogarSeguranca and LogarAcesso do not ask here: they
// try to store a row for each call.
bool TGerenciadorLog::DeveGravarBanco(int ACategoria, TNivelLog ANivel, const QString& ATabela)
{
    switch (ACategoria) {
    case catSistema: return ANivel == TNivelLog::nlError || ANivel == TNivelLog::nlCritico;
    case catOperacoes: return tabelaAuditada(ATabela);
    case catAcessos: return true;
    }
    return false;
}

// The caller passes the moment it also stamps on the line, so a line and its file agree on the day
// even when midnight falls between two steps.
QString TGerenciadorLog::ObterCaminhoArquivo(int ACategoria, const QDateTime& AMomento)
{
    const QString pasta = zorv::DataRoot::logsDir() + u'/' + AMomento.toString(QStringLiteral("yyyy/MM"));
    // Creates the year and month folders as needed and accepts ones that exist. If they cannot be
    // made, the failure surfaces later, when escreverFila tries to open the file.
    QDir().mkpath(pasta);
    QString prefixo;
    switch (ACategoria) {
    case catAcessos: prefixo = QStringLiteral("acessos_"); break;
    case catOperacoes: prefixo = QStringLiteral("operacoes_"); break;
    // System events land here, and so do the security ones, since LogarSeguranca passes
    // catSistema.
    default: prefixo = QStringLiteral("sistema_"); break;
    }
    return pasta + u'/' + prefixo + AMomento.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

void TGerenciadorLog::AdicionarAoBuffer(const QString& APath, const QString& ALinha)
{
    Estado& e = estado();
    try {
        QMutexLocker trava(&e.travaFila);
        e.fila.push_back({APath, ALinha});
        // Runs with travaFila still held, and escreverFila takes it again; this is why that mutex
        // is recursive. With a plain QMutex the 100th line would block its own thread forever. The
        // thread that queues that line also does the writing.
        if (e.fila.size() >= LimiteFila) ProcessarBufferLogs();
    } catch (...) {
        notaCritica(e, QStringLiteral("ERRO_BUFFER_LOG"), mensagemDe(std::current_exception()));
    }
}

void TGerenciadorLog::ProcessarBufferLogs()
{
    escreverFila(estado());
}

// For callers that want the queued lines on disk now, before the limit is reached.
void TGerenciadorLog::FlushLogs()
{
    ProcessarBufferLogs();
}

void TGerenciadorLog::LogarErroCritico(const QString& ARotulo, const QString& ATexto)
{
    notaCritica(estado(), ARotulo, ATexto);
}

void TGerenciadorLog::LogarDebug(const QString& ATexto)
{
    notaDebug(ATexto);
}

void TGerenciadorLog::ConfigurarLogs(const TConfigLog& AConfig)
{
    Estado& e = estado();
    QMutexLocker trava(&e.travaConfig);
    e.config = AConfig;
}

TConfigLog TGerenciadorLog::ObterConfig()
{
    Estado& e = estado();
    QMutexLocker trava(&e.travaConfig);
    // The copy is made before the lock is released, so the caller gets a consistent set of values
    // that later changes do not touch.
    return e.config;
}

// Stores only the pointer and takes no ownership: the connection must stay alive while log calls
// may use it. Passing null goes back to the program's own connection.
void TGerenciadorLog::DefinirConexao(zorv::db::Connection* AConexao)
{
    estado().conexao.store(AConexao);
}

void TGerenciadorLog::DefinirAvisoFalhaGravacao(std::function<void(const QString& ATexto, const QString& ATitulo)> AAviso)
{
    // Passing an empty function turns the user warning off; failures then go only to the fallback
    // file and the debugger output.
    avisoFalhaGravacao() = std::move(AAviso);
}

// Each Logar* method writes its row first and then queues its line. A failed row is noted in
// the fallback file and the debugger output, and the line is still queued, so an event is not
// lost while the database is unreachable.

void TGerenciadorLog::LogarSistema(int AUsuarioID, const QString& AModulo, const QString& AFormulario, const QString& AAcao,
                                   const QString& ADetalhes, TNivelLog ANivel)
{
    // Used for both a failed row and any other exception below. It goes straight to the fallback
    // file, not through LogarSistema, so a failure cannot set off another logging call.
    auto notar = [&](const QString& msg) {
        LogarErroCritico(QStringLiteral("ERRO_LOG_SISTEMA"), formatar(QStringLiteral("User:%d Modulo:%s Acao:%s Erro:%s"),
                                                                      {QString::number(AUsuarioID), AModulo, AAcao, msg}));
        LogarDebug(QStringLiteral("ERRO ao logar sistema: ") + msg);
    };
    try {
        if (!DeveLogar(ANivel)) return;
        const QString nivel = NomeNivel(ANivel);
        // Only nlError and nlCritico get through here, which is why CRITICO can be the constant
        // SIM in the row. An nlWarn event gives just the text line.
        if (DeveGravarBanco(catSistema, ANivel, {})) {
            // The inner tentar keeps a database error from jumping to the outer catch, which would
            // skip the queueing below.
            if (auto falha = tentar([&] {
                    executar(sqlLogSistema(), {{QStringLiteral("ID_USUARIO"), AUsuarioID},
                                               {QStringLiteral("MODULO"), AModulo},
                                               {QStringLiteral("FORMULARIO"), AFormulario},
                                               {QStringLiteral("ACAO"), AAcao},
                                               {QStringLiteral("DETALHES"), ADetalhes},
                                               {QStringLiteral("NIVEL"), nivel},
                                               {QStringLiteral("CRITICO"), QStringLiteral("SIM")}});
                }))
                notar(*falha);
        }
        // Taken once and used for both the file name and the time stamp.
        const QDateTime agora = QDateTime::currentDateTime();
        AdicionarAoBuffer(
            ObterCaminhoArquivo(catSistema, agora),
            formatar(QStringLiteral("[%s] [%s] User:%d Modulo:%s Form:%s Acao:%s - %s"),
                     {agoraTexto(agora), nivel, QString::number(AUsuarioID), AModulo, AFormulario, AAcao, ADetalhes}));
    } catch (...) {
        notar(mensagemDe(std::current_exception()));
    }
}

void TGerenciadorLog::LogarSeguranca(int AUsuarioID, const QString& AAcao, const QString& ADetalhes, bool ANegado)
{
    auto notar = [&](const QString& msg) {
        LogarErroCritico(QStringLiteral("ERRO_LOG_SEGURANCA"),
                         formatar(QStringLiteral("User:%d Acao:%s Negado:%s Erro:%s"),
                                  {QString::number(AUsuarioID), AAcao, simNao(ANegado), msg}));
        LogarDebug(QStringLiteral("ERRO CRÍTICO ao logar segurança: ") + msg);
    };
    try {
        // The row has no column for the verdict, so it is put in front of the details. The text
        // line has its own Negado field and uses the plain details instead.
        const QString detalhes =
            (ANegado ? QStringLiteral("[ACESSO NEGADO] ") : QStringLiteral("[ACESSO PERMITIDO] ")) + ADetalhes;
        // No level filter applies: permitted and denied accesses alike are sent to the database,
        // marked as critical.
        if (auto falha = tentar([&] {
                executar(sqlLogSistema(), {{QStringLiteral("ID_USUARIO"), AUsuarioID},
                                           {QStringLiteral("MODULO"), QStringLiteral("SEGURANCA")},
                                           {QStringLiteral("FORMULARIO"), QStringLiteral("SISTEMA")},
                                           {QStringLiteral("ACAO"), AAcao},
                                           {QStringLiteral("DETALHES"), detalhes},
                                           {QStringLiteral("NIVEL"), QStringLiteral("CRITICO")},
                                           {QStringLiteral("CRITICO"), QStringLiteral("SIM")}});
            }))
            notar(*falha);
        const QDateTime agora = QDateTime::currentDateTime();
        AdicionarAoBuffer(ObterCaminhoArquivo(catSistema, agora),
                          formatar(QStringLiteral("[%s] [SEGURANCA] User:%d Acao:%s Negado:%s - %s"),
                                   {agoraTexto(agora), QString::number(AUsuarioID), AAcao, simNao(ANegado), ADetalhes}));
    } catch (...) {
        notar(mensagemDe(std::current_exception()));
    }
}

void TGerenciadorLog::Registrar(const TEventoLog& AEvento)
{
    // Takes the same path as a direct call, level filter included.
    LogarSistema(AEvento.Usuario, AEvento.Modulo, AEvento.Formulario, AEvento.Acao, AEvento.Detalhes, AEvento.Nivel);
}

TRegistrarLog TGerenciadorLog::Registrador()
{
    // Hands out Registrar as a value, so code that holds it can log with a single TEventoLog
    // argument.
    return &TGerenciadorLog::Registrar;
}

void TGerenciadorLog::LogarOperacao(int AUsuarioID, const QString& ATabela, const QString& AOperacao, int ARegistroID,
                                    const QString& AValoresAntigos, const QString& AValoresNovos)
{
    auto notar = [&](const QString& msg) {
        LogarErroCritico(QStringLiteral("ERRO_LOG_OPERACAO"), formatar(QStringLiteral("User:%d Tabela:%s Op:%s Erro:%s"),
                                                                       {QString::number(AUsuarioID), ATabela, AOperacao, msg}));
        LogarDebug(QStringLiteral("ERRO ao logar operação: ") + msg);
    };
    try {
        // The answer decides on the row and is also printed in the line. For "vendas" a row is
        // attempted and the line says Critico:SIM; for "CLIENTES" there is just the line, with
        // Critico:NAO. The level passed has no effect for this category.
        const bool critico = DeveGravarBanco(catOperacoes, TNivelLog::nlInfo, ATabela);
        if (critico) {
            if (auto falha = tentar([&] {
                    executar(QStringLiteral("INSERT INTO LOG_OPERACOES (ID_USUARIO, TABELA, OPERACAO, ID_REGISTRO, "
                                            "VALORES_ANTERIORES, VALORES_NOVOS, CRITICO) VALUES (:ID_USUARIO, :TABELA, "
                                            ":OPERACAO, :ID_REGISTRO, :VALORES_ANTERIORES, :VALORES_NOVOS, :CRITICO)"),
                             {{QStringLiteral("ID_USUARIO"), AUsuarioID},
                              {QStringLiteral("TABELA"), ATabela},
                              {QStringLiteral("OPERACAO"), AOperacao},
                              {QStringLiteral("ID_REGISTRO"), ARegistroID},
                              {QStringLiteral("VALORES_ANTERIORES"), AValoresAntigos},
                              {QStringLiteral("VALORES_NOVOS"), AValoresNovos},
                              {QStringLiteral("CRITICO"), QStringLiteral("SIM")}});
                }))
                notar(*falha);
        }
        const QDateTime agora = QDateTime::currentDateTime();
        // The old and new values are left out of the line; they are kept only in the row, so for a
        // table that is not audited they are not recorded.
        AdicionarAoBuffer(ObterCaminhoArquivo(catOperacoes, agora),
                          formatar(QStringLiteral("[%s] [OPERACAO] User:%d Tabela:%s Op:%s ID:%d Critico:%s"),
                                   {agoraTexto(agora), QString::number(AUsuarioID), ATabela, AOperacao,
                                    QString::number(ARegistroID), simNao(critico)}));
    } catch (...) {
        notar(mensagemDe(std::current_exception()));
    }
}

void TGerenciadorLog::LogarAcesso(int AUsuarioID, const QString& AIP, const QString& ANomeMaquina, bool ASucesso,
                                  const QString& AMotivoFalha)
{
    auto notar = [&](const QString& msg) {
        LogarErroCritico(QStringLiteral("ERRO_LOG_ACESSO"),
                         formatar(QStringLiteral("User:%d IP:%s Erro:%s"), {QString::number(AUsuarioID), AIP, msg}));
        LogarDebug(QStringLiteral("ERRO ao logar acesso: ") + msg);
    };
    try {
        // Successful and failed logins both get a row; SUCESSO holds SIM or NAO.
        if (auto falha = tentar([&] {
                executar(QStringLiteral("INSERT INTO LOG_ACESSOS (ID_USUARIO, IP_MAQUINA, NOME_MAQUINA, SUCESSO, "
                                        "MOTIVO_FALHA) VALUES (:ID_USUARIO, :IP_MAQUINA, :NOME_MAQUINA, :SUCESSO, "
                                        ":MOTIVO_FALHA)"),
                         {{QStringLiteral("ID_USUARIO"), AUsuarioID},
                          {QStringLiteral("IP_MAQUINA"), AIP},
                          {QStringLiteral("NOME_MAQUINA"), ANomeMaquina},
                          {QStringLiteral("SUCESSO"), simNao(ASucesso)},
                          {QStringLiteral("MOTIVO_FALHA"), AMotivoFalha}});
            }))
            notar(*falha);
        const QDateTime agora = QDateTime::currentDateTime();
        AdicionarAoBuffer(
            ObterCaminhoArquivo(catAcessos, agora),
            formatar(QStringLiteral("[%s] [ACESSO] User:%d IP:%s Maquina:%s Sucesso:%s Motivo:%s"),
                     {agoraTexto(agora), QString::number(AUsuarioID), AIP, ANomeMaquina, simNao(ASucesso), AMotivoFalha}));
    } catch (...) {
        notar(mensagemDe(std::current_exception()));
    }
}

// Marks the end of a session on its existing LOG_ACESSOS row and queues no text line. ALogID is
// that row's ID_LOG, which LogarAcesso does not return, so the caller has to obtain it another
// way.
void TGerenciadorLog::LogarLogout(int ALogID)
{
    if (auto falha = tentar([&] {
            executar(QStringLiteral("UPDATE LOG_ACESSOS SET DATA_HORA_LOGOUT = CURRENT_TIMESTAMP WHERE ID_LOG = :ID_LOG"),
                     {{QStringLiteral("ID_LOG"), ALogID}});
        }))
        LogarErroCritico(QStringLiteral("ERRO_LOGOUT"),
                         formatar(QStringLiteral("LogID:%d Erro:%s"), {QString::number(ALogID), *falha}));
}

void TGerenciadorLog::ExecutarManutencao()
{
    if (auto falha = tentar([] {
            Estado& e = estado();
            // Held across all three deletes, so other log statements wait until they end. The
            // statements run on the local query because executar would try to take this same lock.
            QMutexLocker trava(&e.travaBanco);
            Query q(conexaoAberta(e));
            // Read once, so the three limits count back from the same moment. It is this program's
            // clock, not the database's.
            const QDateTime agora = QDateTime::currentDateTime();
            const struct {
                const char* sql;
                int dias;
            } passos[] = {
                {"DELETE FROM LOG_ACESSOS WHERE DATA_HORA_LOGIN < :DATA_LIMITE", 730},
                {"DELETE FROM LOG_OPERACOES WHERE DATA_HORA < :DATA_LIMITE AND CRITICO = 'NAO'", 730},
                {"DELETE FROM LOG_SISTEMA WHERE DATA_HORA < :DATA_LIMITE AND CRITICO = 'NAO'", 365},
            };
            // Runs in order, and the first failure skips the remaining steps. Accesses go after
            // 730 days whatever their outcome; the other two tables lose only rows marked NAO,
            // after 730 and 365 days. The rows inserted by this class into those two tables carry
            // SIM, so these deletes leave them in place.
            for (const auto& passo : passos) {
                q.setSql(QString::fromLatin1(passo.sql));
                // The negative count moves back in time: with 365, rows stamped earlier than the
                // same time of day 365 days ago are deleted.
                q.bind(QStringLiteral("DATA_LIMITE"), agora.addDays(-passo.dias));
                q.exec();
            }
        })) {
        LogarErroCritico(QStringLiteral("ERRO_MANUTENCAO"),
                         formatar(QStringLiteral("Falha na manutenção de logs: %s"), {*falha}));
        LogarDebug(QStringLiteral("ERRO na manutenção de logs: ") + *falha);
    }
}
