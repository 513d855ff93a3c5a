#pragma once
// The system's log: system events, register operations, security events and accesses, as
// lines in daily files per category under <root>/Logs/<yyyy>/<mm>/ and, for the serious ones,
// rows of LOG_SISTEMA, LOG_OPERACOES and LOG_ACESSOS. Lines wait in a locked queue written out
// at 100 lines, at FlushLogs and at exit. No method throws: a failure of the log itself goes
// to <root>/erro_critico_log.txt.
#include "domain/TRegistroLog.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TConfigLog {
    bool LogarAberturasFormulario = false;
    bool LogarTeclasPressionadas = false;
    bool LogarPermissoesPermitidas = false;
    bool LogarPermissoesNegadas = true;
    bool LogarConfiguracoesTema = false;
    bool ModoDebug = false;
    static TConfigLog Padrao() { return {}; }
};

class TGerenciadorLog {
public:
    static void LogarSistema(int AUsuarioID, const QString& AModulo, const QString& AFormulario, const QString& AAcao,
                             const QString& ADetalhes, TNivelLog ANivel);
    // LogarSistema of a rule's line (domain/TRegistroLog.h), and the registrar that calls it,
    // for the rules' context.
    static void Registrar(const TEventoLog& AEvento);
    static TRegistrarLog Registrador();
    static void LogarOperacao(int AUsuarioID, const QString& ATabela, const QString& AOperacao, int ARegistroID,
                              const QString& AValoresAntigos, const QString& AValoresNovos);
    static void LogarSeguranca(int AUsuarioID, const QString& AAcao, const QString& ADetalhes, bool ANegado);
    static void LogarAcesso(int AUsuarioID, const QString& AIP, const QString& ANomeMaquina, bool ASucesso,
                            const QString& AMotivoFalha);
    static void LogarLogout(int ALogID);
    static void FlushLogs();
    static void ConfigurarLogs(const TConfigLog& AConfig);
    static TConfigLog ObterConfig();
    static void ExecutarManutencao();

    static QString NomeNivel(TNivelLog ANivel);

    // The connection the rows go to. By default the program's dmConexao->DBConexao; tests may
    // point it elsewhere. With no open connection the database steps fail (and are noted in the
    // fallback file) like a database that is down.
    static void DefinirConexao(zorv::db::Connection* AConexao);
    // Who tells the user, once per run and on the screen's thread, that the log files cannot be
    // written (text, title): the program installs the message layer's warning at start-up
    // (TTratamentoErros::InstalarNasRegras); without one nothing is shown.
    static void DefinirAvisoFalhaGravacao(std::function<void(const QString& ATexto, const QString& ATitulo)> AAviso);

private:
    // Categories of the daily files.
    enum { catAcessos = 0, catOperacoes = 1, catSistema = 2 };

    static void ProcessarBufferLogs();
    static void AdicionarAoBuffer(const QString& APath, const QString& ALinha);
    // The file of the category for the day of AMomento; its folder is created when missing.
    static QString ObterCaminhoArquivo(int ACategoria, const QDateTime& AMomento = QDateTime::currentDateTime());
    static bool DeveLogar(TNivelLog ANivel);
    static bool DeveGravarBanco(int ACategoria, TNivelLog ANivel, const QString& ATabela);
    static void LogarErroCritico(const QString& ARotulo, const QString& ATexto);
    static void LogarDebug(const QString& ATexto);
};
