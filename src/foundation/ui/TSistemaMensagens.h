#pragma once
// Every message the system shows to the operator: information, warning, error, attention and
// success boxes, yes/no questions, the wait window, and the treatment of an exception into a
// plain Portuguese text. Messages show in TFrmAvisoSistema, prefixed with the logged user's
// name, and each one is recorded with its answer in the daily message file
// <root>/Logs/yyyy-mm-dd_sistema.log. No method lets its own failures out.
#include <QDate>
#include <QString>

#include <exception>
#include <functional>

enum class TTipoMensagem { tmInfo, tmAviso, tmErro, tmCritico, tmSucesso, tmPergunta, tmAtencao };

struct TConfigMensagem {
    bool UsarFormPersonalizado = true; // the system's own dialog instead of the standard box
    bool ExibirNomeUsuario = true; // the user's name before the text
    bool LogarMensagens = true; // record messages in the message file
    QString NomeUsuario; // overrides the session's user name when not empty
    static TConfigMensagem Padrao() { return {}; }
};

// Set to TConfigMensagem::Padrao() at start.
extern TConfigMensagem ConfigMensagem;

// Why an exception happened, as both error treatments see it; the first matching rule wins:
// the class (descendants included), then words of the message (case ignored).
enum class TCausaErro {
    AcessoInvalido, // EAccessViolation
    BancoDados, // EDatabaseError (every error of the database layer)
    Conversao, // EConvertError
    EntradaSaida, // EInOutError
    MemoriaInsuficiente, // EOutOfMemory (and std::bad_alloc)
    OperacaoInvalida, // EInvalidOperation
    Argumento, // EArgumentException
    Conexao, // message contains "connection" or "conexão"
    TempoLimite, // message contains "timeout"
    Permissao, // message contains "permission" or "permissão"
    Outra
};

class TSistemaMensagens {
public:
    static void Informar(const QString& AMensagem, const QString& ATitulo = {});
    static void Avisar(const QString& AMensagem, const QString& ATitulo = {});
    static void Erro(const QString& AMensagem, const QString& ATitulo = {});
    static void Atencao(const QString& AMensagem, const QString& ATitulo = {});
    static void Sucesso(const QString& AMensagem, const QString& ATitulo = {});

    // Yes/no question; true on yes. The question and the answer are recorded.
    static bool Confirmar(const QString& AMensagem, const QString& ATitulo = {});
    // A question under the window title "Pergunta"; nothing is recorded.
    static bool Perguntar(const QString& AMensagem, const QString& ATitulo = {}, TTipoMensagem ATipo = TTipoMensagem::tmPergunta);
    static bool ConfirmarExclusao(const QString& ARegistro = {});

    // Opens (lbAbrir) or closes the wait window FrmStatus, then processes pending events so it
    // paints before the caller's long work. While it is open it is application-modal: input to
    // the other windows is dropped, so a second click on the button that opened it cannot run
    // the same action again. Closing first drops the input that came during the work.
    static void MsgEsperar(const QString& sTitulo, const QString& sMessage, bool lbAbrir);

    // Records the exception and, when asked, shows a plain text for it under "Erro na Operação".
    static void TratarErro(const std::exception& AErro, const QString& AContexto = {}, bool AExibirMensagem = true);
    static void TratarErroPersonalizado(const QString& AMensagem, const QString& AContexto, TTipoMensagem ATipo);

    // Appends a line to the message file when messages are recorded or AForcarLog.
    static void Logar(const QString& AMensagem, TTipoMensagem ATipo, bool AForcarLog = false);
    // Records "[Class] message" (after "context >> " when given), always.
    static void LogarExcecao(const std::exception& AErro, const QString& AContexto = {});

    static void MensagemPersonalizada(const QString& ATituloJanela, const QString& ATituloMensagem, const QString& AMensagem,
                                      const QString& AIcone, const QString& ABotoes);
    static bool MensagemComResposta(const QString& ATituloJanela, const QString& ATituloMensagem, const QString& AMensagem,
                                    TTipoMensagem ATipo);

    // The text TratarErro shows for an exception.
    static QString TextoErro(const std::exception& AErro);

    // ---- shared with TTratamentoErros and the user session ----

    // Where the logged user's name comes from: by default the user session's (SessaoUsuario),
    // none while there is no session; an empty provider gives no name and no prefix.
    static void DefinirProvedorNomeUsuario(std::function<QString()> AProvedor);

    // <root>/Logs/yyyy-mm-dd_sistema.log of the given day.
    static QString ArquivoMensagens(const QDate& ADia = QDate::currentDate());
    // Appends "[dd/mm/yyyy hh:nn:ss] [kind] text" to today's message file, creating the folder
    // and the file when missing; every error is swallowed.
    static void AnexarArquivoMensagens(const QString& ANomeTipo, const QString& ATexto);

    // The exception's class name ("EDatabaseError"; "Exception" for a foreign std::exception)
    // and its message.
    static QString NomeClasseExcecao(const std::exception& AErro);
    static QString MensagemExcecao(const std::exception& AErro);
    static TCausaErro ClassificarErro(const std::exception& AErro);

private:
    static QString ObterTituloPadrao(TTipoMensagem ATipo);
    static QString ObterIcone(TTipoMensagem ATipo);
    static QString NomeNoArquivo(TTipoMensagem ATipo);
    static QString FormatarMensagem(const QString& AMensagem);
    static void ExibirMensagemPersonalizada(const QString& ATituloJanela, const QString& ATituloMensagem, const QString& ABotoes,
                                            TTipoMensagem ATipo, const QString& AMensagem);
    static void ExibirMensagemPadrao(const QString& AMensagem, TTipoMensagem ATipo);
    static void Mostrar(TTipoMensagem ATipo, const QString& APrefixo, const QString& AMensagem, const QString& ATitulo);
};
