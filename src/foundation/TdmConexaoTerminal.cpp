// Registration of this computer as a terminal of the selected company, and the parameters of
// the shared query of the user's open cash register.
#include "TGerenciadorLog.h"
#include "TSessaoEmpresa.h"
#include "TSessaoUsuario.h"
#include "TdmConexao.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using zorv::db::Query;

namespace {

const QString kModulo = QStringLiteral("TERMINAL");

// Gives 0 when there is no user session object, so log entries can be written without a login.
int usuarioLogado()
{
    return SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
}
// Gives 0 when there is no company session object. InicializarTerminal rules that case out before
// it calls this.
int empresaSelecionada()
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

} // namespace

// Looks for this computer's row in the selected company, refreshes or creates it, then makes it
// the session's current terminal. Calling it again is harmless to the row's settings, because an
// existing row only gets a new IP and time.
void TdmConexao::InicializarTerminal()
{
    // Thrown outside the try block, so this message reaches the caller without the prefix added
    // below and without a log entry.
    if (!SessaoEmpresa || !SessaoEmpresa->EmpresaSelecionada())
        throw zorv::Exception(QStringLiteral("Empresa não selecionada. Selecione uma empresa antes de inicializar o terminal."));
    // Must be set before the calls below: TerminalExiste, AtualizarTerminal and InserirTerminal
    // all read the name from this member. It keeps its value if a later step fails.
    NomeTerminal = Getcomputer();
    const int empresa = empresaSelecionada();
    try {
        if (TerminalExiste())
            AtualizarTerminal();
        else
            InserirTerminal();
        // The list is reloaded in both cases, so the current terminal carries the new IP.
        SessaoEmpresa->RecarregarTerminais();
        // Selected only after the reload, so that a terminal inserted just now is already in the
        // list.
        SessaoEmpresa->SelecionarTerminal(NomeTerminal);
        // All four values go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, a company name containing "%3" would be taken for a marker.
        TGerenciadorLog::LogarSistema(usuarioLogado(), kModulo, QStringLiteral("INICIALIZACAO"),
                                      QStringLiteral("TERMINAL_INICIALIZADO"),
                                      QStringLiteral("Terminal: %1 - Empresa: %2 (%3) - Usuário: %4")
                                          .arg(NomeTerminal, QString::number(empresa), SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL,
                                               QString::number(usuarioLogado())),
                                      TNivelLog::nlInfo);
    } catch (const std::exception& e) {
        // The failure is logged here with terminal and company, because the exception thrown next
        // carries only the message text.
        TGerenciadorLog::LogarSistema(usuarioLogado(), kModulo, QStringLiteral("INICIALIZACAO"),
                                      QStringLiteral("ERRO_INICIALIZAR_TERMINAL"),
                                      QStringLiteral("Erro: %1 - Terminal: %2 - Empresa: %3")
                                          .arg(zorv::messageOf(e), NomeTerminal, QString::number(empresa)),
                                      TNivelLog::nlError);
        // Whatever the original type was, the caller receives a plain zorv::Exception, so a
        // handler for database errors alone may not see it.
        throw zorv::Exception(QStringLiteral("Erro ao inicializar terminal: ") + zorv::messageOf(e));
    }
}

// A row whose name differs only in case is the same terminal.
bool TdmConexao::TerminalExiste()
{
    // The company is part of the match, so the same computer has a separate row for each company
    // it is used with.
    Query q(DBConexao,
            QStringLiteral("SELECT NOME FROM CONFIG_TERMINAIS WHERE UPPER(NOME) = UPPER(:NOME) AND EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("NOME"), NomeTerminal).bind(QStringLiteral("EMPRESA"), empresaSelecionada()).open();
    const bool existe = q.next();
    // The cursor is closed before the UPDATE or INSERT that follows on the same connection.
    q.close();
    return existe;
}

// Outside a transaction the statements commit by themselves; inside one that a window
// started they join it, and nothing of that window's work is committed here.
void TdmConexao::AtualizarTerminal()
{
    const QString ip = EnderecoIPLocal();
    // The condition has to stay the same as in TerminalExiste; otherwise a row found there might
    // not be the one updated here. The printer, port and other settings of the row are left alone.
    DBConexao.execute(QStringLiteral("UPDATE CONFIG_TERMINAIS SET IP = :IP, DT_ULTIMA_ATUALIZACAO = :DT_ATUALIZACAO "
                                     "WHERE UPPER(NOME) = UPPER(:NOME) AND EMPRESA = :EMPRESA"),
                      {{QStringLiteral("IP"), ip},
                       {QStringLiteral("DT_ATUALIZACAO"), QDateTime::currentDateTime()},
                       {QStringLiteral("NOME"), NomeTerminal},
                       {QStringLiteral("EMPRESA"), empresaSelecionada()}});
    TGerenciadorLog::LogarSistema(usuarioLogado(), kModulo, QStringLiteral("ATUALIZACAO"), QStringLiteral("IP_ATUALIZADO"),
                                  QStringLiteral("Terminal: %1 - IP: %2").arg(NomeTerminal, EnderecoIPLocal()),
                                  TNivelLog::nlInfo);
}

// Writes the starting settings of a new terminal. They apply once only: on later starts the row
// exists and AtualizarTerminal runs instead, so changed settings are not put back to these values.
void TdmConexao::InserirTerminal()
{
    const QString ip = EnderecoIPLocal();
    const int empresa = empresaSelecionada();
    // The clock is read once, so both date columns belong to the same day even when midnight
    // passes during the call. At 14:35 on 10 May, DT_ULTIMA_ATUALIZACAO gets that time and
    // DATA_SISTEMA gets 10 May at 00:00.
    const QDateTime agora = QDateTime::currentDateTime();
    DBConexao.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (  NOME, IP, EMPRESA, IMPRIME, USAGAVETA, TIPOIMPRESSORA,   "
                                     "SERIE, NVIAS, VERSAO, NUMERACAO_INICIAL, MODELO, PORTA,   VELOCIDADE, EH_CAIXA, "
                                     "DT_ULTIMA_ATUALIZACAO, DATA_SISTEMA) VALUES (  :NOME, :IP, :EMPRESA, :IMPRIME, :USAGAVETA, "
                                     ":TIPOIMPRESSORA,   :SERIE, :NVIAS, :VERSAO, :NUMERACAO_INICIAL, :MODELO, :PORTA,   "
                                     ":VELOCIDADE, :EH_CAIXA, :DT_ATUALIZACAO, :DATA_SISTEMA)"),
                      {{QStringLiteral("NOME"), NomeTerminal},
                       {QStringLiteral("IP"), ip},
                       {QStringLiteral("EMPRESA"), empresa},
                       {QStringLiteral("IMPRIME"), QStringLiteral("NAO")},
                       {QStringLiteral("USAGAVETA"), QStringLiteral("NAO")},
                       {QStringLiteral("TIPOIMPRESSORA"), QStringLiteral("1")},
                       {QStringLiteral("SERIE"), QStringLiteral("1")},
                       {QStringLiteral("NVIAS"), 1},
                       {QStringLiteral("VERSAO"), QStringLiteral("001")},
                       {QStringLiteral("NUMERACAO_INICIAL"), 1},
                       {QStringLiteral("MODELO"), QStringLiteral("BEMATECH")},
                       {QStringLiteral("PORTA"), QStringLiteral("COM2")},
                       {QStringLiteral("VELOCIDADE"), 115200},
                       {QStringLiteral("EH_CAIXA"), QStringLiteral("SIM")},
                       {QStringLiteral("DT_ATUALIZACAO"), agora},
                       {QStringLiteral("DATA_SISTEMA"), QDateTime(agora.date(), QTime(0, 0))}});
    TGerenciadorLog::LogarSistema(
        usuarioLogado(), kModulo, QStringLiteral("CRIACAO"), QStringLiteral("TERMINAL_CRIADO"),
        QStringLiteral("Terminal criado: %1 - Empresa: %2 - IP: %3").arg(NomeTerminal, QString::number(empresa), ip),
        TNivelLog::nlInfo);
}

// Runs through the beforeOpen hook set in the constructor, so code opening QryCaixaUsuario need
// not bind these itself. Without a session the company or user is bound as 0, and the terminal
// name is empty until InicializarTerminal has run.
void TdmConexao::QryCaixaUsuarioBeforeOpen(zorv::db::Dataset& ds)
{
    ds.bind(QStringLiteral("EMPRESA"), empresaSelecionada());
    ds.bind(QStringLiteral("ID_USUARIO"), usuarioLogado());
    ds.bind(QStringLiteral("NOME_TERMINAL"), NomeTerminal);
}
