/*
 * Puts failures, notices and questions in front of the user and leaves a trace of them in the
 * message log. An exception enters through TratarErro, which logs its raw message and shows the
 * text that TextoErro picks for it, so log and screen may differ. A ready text enters through
 * TratarErroPersonalizado and is shown by MostrarMensagem in the box that fits its kind. No state
 * is kept here, but InstalarNasRegras has to run before the log manager and the session code can
 * report through these boxes.
 */
#include "TTratamentoErros.h"

#include "TSistemaMensagens.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Error.h"
#include "platform/ui/Modal.h"

#include <QMessageBox>

// The switch has no default, so a compiler that warns about enumerations can point at a kind added
// later. The return after it covers a value outside the enumeration, which is logged as INFO.
QString TTratamentoErros::NomeTipo(TTipoErro ATipo)
{
    switch (ATipo) {
    case TTipoErro::teInfo: return QStringLiteral("INFO");
    case TTipoErro::teAviso: return QStringLiteral("AVISO");
    case TTipoErro::teErro: return QStringLiteral("ERRO");
    case TTipoErro::teCritico: return QStringLiteral("CRÍTICO");
    }
    return QStringLiteral("INFO");
}

void TTratamentoErros::LogarErro(const QString& AMensagem, TTipoErro ATipo)
{
    TSistemaMensagens::AnexarArquivoMensagens(NomeTipo(ATipo), AMensagem);
}

namespace {

// A refusal written by the program's own rules: its Portuguese text says what is wrong and
// where to mend it, so it reaches the user whole. The database layer's errors carry the
// engine's words, and an internal failure (memory, a bad access) says nothing a user can act
// on: those keep the plain texts below.
bool mensagemDaRegra(const std::exception& AErro)
{
    // The pointer form of dynamic_cast gives null for a foreign exception such as std::bad_alloc,
    // where the reference form would throw. A blank message is refused too, because it would open
    // a box with no text.
    const auto* e = dynamic_cast<const zorv::Exception*>(&AErro);
    if (!e || e->message().trimmed().isEmpty()) return false;
    // The casts also match classes derived from these four, so a new subclass of DatabaseError
    // keeps the plain texts with no change here.
    return !dynamic_cast<const zorv::DatabaseError*>(e) && !dynamic_cast<const zorv::AccessViolation*>(e)
           && !dynamic_cast<const zorv::OutOfMemoryError*>(e) && !dynamic_cast<const zorv::Abort*>(e);
}

} // namespace

// Three sources are tried and the first that fits wins: a database error with an explanation, a
// refusal by the program's rules, then a text by cause. A std::runtime_error fails both casts and
// is settled by the switch.
QString TTratamentoErros::TextoErro(const std::exception& AErro)
{
    // An engine error a shop owner can act on says so itself (a full disk is not a connection).
    if (const auto* banco = dynamic_cast<const zorv::db::Error*>(&AErro); banco && !banco->explanation().isEmpty())
        return banco->message();
    // Must stay ahead of the switch, otherwise a refusal that ClassificarErro puts under a known
    // cause would lose its own wording to a general sentence.
    if (mensagemDaRegra(AErro)) return TSistemaMensagens::MensagemExcecao(AErro);
    switch (TSistemaMensagens::ClassificarErro(AErro)) {
    case TCausaErro::AcessoInvalido: return QStringLiteral("Erro interno do sistema. Contate o suporte técnico.");
    case TCausaErro::BancoDados: return QStringLiteral("Erro de conexão com o banco de dados. Verifique a conexão.");
    case TCausaErro::Conversao: return QStringLiteral("Erro de conversão de dados. Verifique os valores informados.");
    case TCausaErro::EntradaSaida: return QStringLiteral("Erro de entrada/saída. Verifique permissões de arquivo.");
    case TCausaErro::MemoriaInsuficiente:
        return QStringLiteral("Memória insuficiente. Feche outros programas e tente novamente.");
    case TCausaErro::OperacaoInvalida: return QStringLiteral("Operação inválida. Verifique os dados informados.");
    case TCausaErro::Argumento: return QStringLiteral("Parâmetro inválido. Verifique os dados informados.");
    case TCausaErro::Conexao: return QStringLiteral("Erro de conexão com o banco de dados. Verifique a rede.");
    case TCausaErro::TempoLimite: return QStringLiteral("Tempo limite excedido. Tente novamente.");
    case TCausaErro::Permissao: return QStringLiteral("Sem permissão para executar esta operação.");
    case TCausaErro::Outra: break;
    }
    // Reached when the cause is Outra: a message "x" is shown as "Erro: x".
    return QStringLiteral("Erro: ") + TSistemaMensagens::MensagemExcecao(AErro);
}

void TTratamentoErros::TratarErro(const std::exception& AErro, const QString& AContexto)
{
    try {
        const QString mensagem = TSistemaMensagens::MensagemExcecao(AErro);
        // Logged before the box opens, so the record does not wait for the user to close it. The
        // context goes to the log alone: "Login" and "falha" are recorded as "Login: falha".
        LogarErro(AContexto.isEmpty() ? mensagem : AContexto + QStringLiteral(": ") + mensagem, TTipoErro::teErro);
        zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"), TextoErro(AErro));
    } catch (...) {}
}

// The kind decides both the word in the log and the icon of the box. The user sees AMensagem
// without the context.
void TTratamentoErros::TratarErroPersonalizado(const QString& AMensagem, const QString& AContexto, TTipoErro ATipo)
{
    LogarErro(AContexto.isEmpty() ? AMensagem : AContexto + QStringLiteral(": ") + AMensagem, ATipo);
    MostrarMensagem(AMensagem, ATipo);
}

void TTratamentoErros::MostrarMensagem(const QString& AMensagem, TTipoErro ATipo)
{
    try {
        switch (ATipo) {
        case TTipoErro::teAviso: zorv::ui::messageBox(QMessageBox::Warning, QStringLiteral("Aviso"), AMensagem); break;
        case TTipoErro::teErro:
        // A critical error looks the same as an error on screen; only the log tells them apart.
        case TTipoErro::teCritico: zorv::ui::messageBox(QMessageBox::Critical, QStringLiteral("Erro"), AMensagem); break;
        default: zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Informação"), AMensagem);
        }
    } catch (...) {}
}

// A failure while asking counts as No, so the caller does not go ahead with an action nobody
// confirmed.
bool TTratamentoErros::ConfirmarAcao(const QString& AMensagem, const QString& ATitulo)
{
    Q_UNUSED(ATitulo);
    try {
        const bool resposta = zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Confirmação"), AMensagem,
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                              == QMessageBox::Yes;
        // The answer is recorded as well: No to "Excluir?" gives "Confirmação solicitada: Excluir?
        // - Resposta: False" under INFO.
        LogarErro(QStringLiteral("Confirmação solicitada: ") + AMensagem + QStringLiteral(" - Resposta: ")
                      + (resposta ? QStringLiteral("True") : QStringLiteral("False")),
                  TTipoErro::teInfo);
        return resposta;
    } catch (const std::exception& e) {
        LogarErro(QStringLiteral("Erro ao mostrar confirmação: ") + TSistemaMensagens::MensagemExcecao(e), TTipoErro::teErro);
        return false;
    } catch (...) {
        return false;
    }
}

void TTratamentoErros::InstalarNasRegras()
{
    TGerenciadorLog::DefinirAvisoFalhaGravacao(
        [](const QString& ATexto, const QString& ATitulo) { TSistemaMensagens::Avisar(ATexto, ATitulo); });
    // TratarErro is static, so its address needs no living object. Its default context does not
    // travel with the pointer: a call through it has to pass both arguments.
    DefinirRelatoErroSessao(&TTratamentoErros::TratarErro);
}
