/*
 * Shows messages and questions to the operator, turns exceptions into readable texts and appends
 * records to a daily file. The simple boxes go through Mostrar, which records first and then picks
 * the custom dialog or the standard box according to the global ConfigMensagem. Questions run
 * their own path and return false unless a yes is obtained. Display steps run inside protegido, so
 * a failing dialog ends in a simpler box or a log line instead of an exception in the caller.
 * Exceptions are recorded first, then classified by type and by words, and the resulting text is
 * shown like any other error.
 */
#include "TSistemaMensagens.h"

#include "TFrmAvisoSistema.h"
#include "TFrmStatus.h"
#include "foundation/TSessaoUsuario.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Error.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include <new>

// Read afresh at each message, so a change to it applies from the next one.
TConfigMensagem ConfigMensagem = TConfigMensagem::Padrao();

namespace {

std::function<QString()>& provedorNomeUsuario()
{
    // The logged-in user's name, none without a session.
    static std::function<QString()> provedor = [] { return SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString(); };
    return provedor;
}

QString nomeUsuarioDaSessao()
{
    // The name is only decoration: a provider that throws costs the prefix, not the message. The
    // test for an empty provider matters because calling an empty std::function throws.
    try {
        const auto& provedor = provedorNomeUsuario();
        return provedor ? provedor() : QString();
    } catch (...) {
        return {};
    }
}

// The standard box type of a kind, and the caption the standard box shows for it.
QMessageBox::Icon tipoCaixaPadrao(TTipoMensagem ATipo)
{
    // Information and success both fall to the default, as the standard box has no success icon.
    switch (ATipo) {
    case TTipoMensagem::tmAviso:
    case TTipoMensagem::tmAtencao: return QMessageBox::Warning;
    case TTipoMensagem::tmErro:
    case TTipoMensagem::tmCritico: return QMessageBox::Critical;
    case TTipoMensagem::tmPergunta: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}

QString tituloCaixaPadrao(QMessageBox::Icon AIcone)
{
    switch (AIcone) {
    case QMessageBox::Warning: return QStringLiteral("Aviso");
    case QMessageBox::Critical: return QStringLiteral("Erro");
    case QMessageBox::Question: return QStringLiteral("Confirmação");
    default: return QStringLiteral("Informação");
    }
}

// The standard Yes/No box; true on Yes.
bool confirmacaoPadrao(const QString& ATexto)
{
    // Any result other than Yes counts as a no.
    return zorv::ui::messageBox(QMessageBox::Question, tituloCaixaPadrao(QMessageBox::Question), ATexto,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

// Runs a step whose failure must not leave the message layer; hands the failure to `falha`.
template <typename Passo, typename Falha>
void protegido(Passo passo, Falha falha)
{
    // `falha` runs inside the handler, outside this try, so whatever it throws does escape.
    // Handlers must therefore guard their own risky steps, as the callers below do with a nested
    // protegido or with LogarExcecao, which swallows its errors. Something thrown that is not a
    // std::exception reaches `falha` as "Erro desconhecido".
    try {
        passo();
    } catch (const std::exception& e) {
        falha(e);
    } catch (...) {
        falha(zorv::Exception(QStringLiteral("Erro desconhecido")));
    }
}

} // namespace

// ---- kinds ---------------------------------------------------------------------------------

QString TSistemaMensagens::ObterTituloPadrao(TTipoMensagem ATipo)
{
    switch (ATipo) {
    case TTipoMensagem::tmInfo: return QStringLiteral("Informação");
    case TTipoMensagem::tmAviso: return QStringLiteral("Aviso");
    case TTipoMensagem::tmErro: return QStringLiteral("Erro");
    case TTipoMensagem::tmCritico: return QStringLiteral("Erro Crítico");
    case TTipoMensagem::tmSucesso: return QStringLiteral("Sucesso");
    case TTipoMensagem::tmPergunta: return QStringLiteral("Confirmação");
    case TTipoMensagem::tmAtencao: return QStringLiteral("Atenção");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new kind is left out.
    return QStringLiteral("Sistema");
}

QString TSistemaMensagens::ObterIcone(TTipoMensagem ATipo)
{
    // These words select the dialog's style and are not shown as captions by this class; they
    // differ from NomeNoArquivo, which keeps critical, attention and success apart in the file.
    switch (ATipo) {
    case TTipoMensagem::tmAviso:
    case TTipoMensagem::tmAtencao: return QStringLiteral("AVISO");
    case TTipoMensagem::tmErro:
    case TTipoMensagem::tmCritico: return QStringLiteral("ERRO");
    case TTipoMensagem::tmPergunta: return QStringLiteral("PERGUNTA");
    // A success shows in the information's blue style (the dialog's own "SUCESSO" green is
    // for a caller that names it).
    default: return QStringLiteral("INFO");
    }
}

QString TSistemaMensagens::NomeNoArquivo(TTipoMensagem ATipo)
{
    switch (ATipo) {
    case TTipoMensagem::tmInfo: return QStringLiteral("INFO");
    case TTipoMensagem::tmAviso: return QStringLiteral("AVISO");
    case TTipoMensagem::tmErro: return QStringLiteral("ERRO");
    case TTipoMensagem::tmCritico: return QStringLiteral("CRÍTICO");
    case TTipoMensagem::tmSucesso: return QStringLiteral("SUCESSO");
    case TTipoMensagem::tmPergunta: return QStringLiteral("PERGUNTA");
    case TTipoMensagem::tmAtencao: return QStringLiteral("ATENÇÃO");
    }
    return QStringLiteral("INFO");
}

// ---- the user prefix -----------------------------------------------------------------------

void TSistemaMensagens::DefinirProvedorNomeUsuario(std::function<QString()> AProvedor)
{
    provedorNomeUsuario() = std::move(AProvedor);
}

QString TSistemaMensagens::FormatarMensagem(const QString& AMensagem)
{
    if (!ConfigMensagem.ExibirNomeUsuario) return AMensagem;
    // The configured name wins over the session's, and the provider is not even called then. For
    // the name CAIXA1 and the text "Pronto" the result is "CAIXA1, ", a line break and "Pronto".
    const QString nome = !ConfigMensagem.NomeUsuario.isEmpty() ? ConfigMensagem.NomeUsuario : nomeUsuarioDaSessao();
    if (nome.isEmpty()) return AMensagem;
    return nome + QStringLiteral(", \r\n") + AMensagem;
}

// ---- showing -------------------------------------------------------------------------------

void TSistemaMensagens::Mostrar(TTipoMensagem ATipo, const QString& APrefixo, const QString& AMensagem, const QString& ATitulo)
{
    // Recorded before the box opens, so the line is in the file even if the box fails or stays
    // open for long. The text is recorded without the user's name, which is added only for
    // display.
    Logar(APrefixo + AMensagem, ATipo, false);
    // The caller's title replaces only the heading inside the custom dialog; the window title
    // stays that of the kind. The standard box uses neither and takes its caption from the icon.
    const QString cabecalho = ATitulo.isEmpty() ? ObterTituloPadrao(ATipo) : ATitulo;
    if (ConfigMensagem.UsarFormPersonalizado)
        ExibirMensagemPersonalizada(ObterTituloPadrao(ATipo), cabecalho, QStringLiteral("OK"), ATipo, AMensagem);
    else
        ExibirMensagemPadrao(AMensagem, ATipo);
}

void TSistemaMensagens::Informar(const QString& AMensagem, const QString& ATitulo)
{
    Mostrar(TTipoMensagem::tmInfo, QStringLiteral("INFO: "), AMensagem, ATitulo);
}

void TSistemaMensagens::Avisar(const QString& AMensagem, const QString& ATitulo)
{
    Mostrar(TTipoMensagem::tmAviso, QStringLiteral("AVISO: "), AMensagem, ATitulo);
}

void TSistemaMensagens::Erro(const QString& AMensagem, const QString& ATitulo)
{
    Mostrar(TTipoMensagem::tmErro, QStringLiteral("ERRO: "), AMensagem, ATitulo);
}

void TSistemaMensagens::Atencao(const QString& AMensagem, const QString& ATitulo)
{
    Mostrar(TTipoMensagem::tmAtencao, QStringLiteral("ATENÇÃO: "), AMensagem, ATitulo);
}

void TSistemaMensagens::Sucesso(const QString& AMensagem, const QString& ATitulo)
{
    Mostrar(TTipoMensagem::tmSucesso, QStringLiteral("SUCESSO: "), AMensagem, ATitulo);
}

void TSistemaMensagens::ExibirMensagemPersonalizada(const QString& ATituloJanela, const QString& ATituloMensagem,
                                                    const QString& ABotoes, TTipoMensagem ATipo, const QString& AMensagem)
{
    protegido(
        [&] {
            TFrmAvisoSistema frm;
            frm.sTituloJanela = ATituloJanela;
            frm.sTituloMensagem = ATituloMensagem;
            frm.sMSG = FormatarMensagem(AMensagem);
            frm.sCaminhoIcone = ObterIcone(ATipo);
            // Here sTipo carries the choice of buttons, not the kind of message; the kind travels
            // in sCaminhoIcone.
            frm.sTipo = ABotoes;
            zorv::ui::execModal(frm);
        },
        [&](const std::exception& e) {
            // The operator must still see the message, so a standard box is tried with the raw
            // text, without the user prefix. It has its own guard: if this fails too, nothing is
            // shown, but the original failure is still recorded below.
            protegido(
                [&] {
                    const QMessageBox::Icon icone = tipoCaixaPadrao(ATipo);
                    zorv::ui::messageBox(icone, tituloCaixaPadrao(icone), AMensagem);
                },
                [](const std::exception&) {});
            LogarExcecao(e, QStringLiteral("Erro ao exibir mensagem personalizada"));
        });
}

void TSistemaMensagens::ExibirMensagemPadrao(const QString& AMensagem, TTipoMensagem ATipo)
{
    protegido(
        [&] {
            const QMessageBox::Icon icone = tipoCaixaPadrao(ATipo);
            zorv::ui::messageBox(icone, tituloCaixaPadrao(icone), FormatarMensagem(AMensagem));
        },
        [](const std::exception& e) { LogarExcecao(e, QStringLiteral("Erro ao exibir mensagem")); });
}

bool TSistemaMensagens::MensagemComResposta(const QString& ATituloJanela, const QString& ATituloMensagem,
                                            const QString& AMensagem, TTipoMensagem ATipo)
{
    // Starts as no, so a question that could not be asked never counts as consent.
    bool resposta = false;
    protegido(
        [&] {
            TFrmAvisoSistema frm;
            frm.sTituloJanela = ATituloJanela;
            frm.sTituloMensagem = ATituloMensagem;
            frm.sMSG = FormatarMensagem(AMensagem);
            frm.sCaminhoIcone = ObterIcone(ATipo);
            frm.sTipo = QStringLiteral("PERGUNTA");
            zorv::ui::execModal(frm);
            // Read once the modal loop has ended, while the dialog object still exists in this
            // scope.
            resposta = frm.bRespostaMSG;
        },
        [&](const std::exception& e) {
            // Drops an answer the failed dialog may have left before the standard box asks again.
            // If that box fails as well, the result stays false.
            resposta = false;
            protegido([&] { resposta = confirmacaoPadrao(AMensagem); }, [](const std::exception&) {});
            LogarExcecao(e, QStringLiteral("Erro ao exibir confirmação"));
        });
    return resposta;
}

void TSistemaMensagens::MensagemPersonalizada(const QString& ATituloJanela, const QString& ATituloMensagem,
                                              const QString& AMensagem, const QString& AIcone, const QString& ABotoes)
{
    // The icon argument has never reached the dialog: it always shows in the information style.
    Q_UNUSED(AIcone);
    // Goes straight to the display step, so this message is not recorded unless showing it fails.
    ExibirMensagemPersonalizada(ATituloJanela, ATituloMensagem, ABotoes, TTipoMensagem::tmInfo, AMensagem);
}

// ---- questions -----------------------------------------------------------------------------

bool TSistemaMensagens::Confirmar(const QString& AMensagem, const QString& ATitulo)
{
    Logar(QStringLiteral("CONFIRMAÇÃO: ") + AMensagem, TTipoMensagem::tmPergunta);
    bool resposta = false;
    // MensagemComResposta adds the user prefix and guards itself, so only the standard box needs
    // both here. When that box fails there is no second attempt and the answer is no.
    if (ConfigMensagem.UsarFormPersonalizado)
        resposta = MensagemComResposta(QStringLiteral("Confirmação"), ATitulo, AMensagem, TTipoMensagem::tmPergunta);
    else
        protegido([&] { resposta = confirmacaoPadrao(FormatarMensagem(AMensagem)); },
                  [](const std::exception& e) { LogarExcecao(e, QStringLiteral("Erro ao exibir confirmação")); });
    // Repeats the question beside the answer, so the line can be read alone: Resposta da
    // confirmação "Fechar o caixa?": True.
    Logar(QStringLiteral("Resposta da confirmação \"") + AMensagem + QStringLiteral("\": ")
              + (resposta ? QStringLiteral("True") : QStringLiteral("False")),
          TTipoMensagem::tmInfo);
    return resposta;
}

bool TSistemaMensagens::Perguntar(const QString& AMensagem, const QString& ATitulo, TTipoMensagem ATipo)
{
    // Uses the custom dialog even when UsarFormPersonalizado is off; the standard box appears only
    // if that dialog fails.
    return MensagemComResposta(QStringLiteral("Pergunta"), ATitulo, AMensagem, ATipo);
}

bool TSistemaMensagens::ConfirmarExclusao(const QString& ARegistro)
{
    const QString texto = ARegistro.isEmpty()
                              ? QStringLiteral("Deseja realmente excluir este registro?\r\nEsta ação não poderá ser desfeita!")
                              : QStringLiteral("Deseja realmente excluir o registro \"") + ARegistro
                                    + QStringLiteral("\"?\r\nEsta ação não poderá ser desfeita!");
    // The critical kind gives the question the error style, while the buttons remain those of a
    // question. Only a yes is recorded, as a warning; a refusal leaves no line.
    const bool resposta = MensagemComResposta(QStringLiteral("Confirmar Exclusão"), QStringLiteral("Excluir Registro"), texto,
                                              TTipoMensagem::tmCritico);
    if (resposta) Logar(QStringLiteral("EXCLUSÃO CONFIRMADA: ") + ARegistro, TTipoMensagem::tmAviso);
    return resposta;
}

// ---- the wait window -----------------------------------------------------------------------

void TSistemaMensagens::MsgEsperar(const QString& sTitulo, const QString& sMessage, bool lbAbrir)
{
    if (lbAbrir) {
        // Created once and reused: closing only hides the window, since it does not have
        // WA_DeleteOnClose. Calling again while it is open just replaces the texts.
        if (!FrmStatus) FrmStatus = new TFrmStatus();
        FrmStatus->LblBarraTitulo->setText(sTitulo);
        FrmStatus->lblStatus->setText(sMessage);
        // The caller gives no progress, so the bar is hidden and only the text shows.
        FrmStatus->pgbStatus->hide();
        FrmStatus->show();
        FrmStatus->raise();
        FrmStatus->activateWindow();
    } else if (FrmStatus && FrmStatus->isVisible()) {
        // While the window is still shown the other windows are blocked: input that came
        // during the work is dropped here rather than run once the window is gone.
        QCoreApplication::processEvents();
        FrmStatus->close();
    }
    // Runs on both paths, even when there was nothing to close. Opening needs it to paint before
    // the caller blocks the event loop; closing, to let the windows behind repaint. Timers and
    // queued slots may run here too, so callers must be ready for their own code to be entered
    // again.
    QCoreApplication::processEvents();
}

// ---- errors --------------------------------------------------------------------------------

QString TSistemaMensagens::NomeClasseExcecao(const std::exception& AErro)
{
    // zorv exceptions name themselves. A plain std::bad_alloc gets the same name as the memory
    // error, and any other standard exception the general one.
    if (const auto* e = dynamic_cast<const zorv::Exception*>(&AErro)) return e->className();
    if (dynamic_cast<const std::bad_alloc*>(&AErro)) return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

QString TSistemaMensagens::MensagemExcecao(const std::exception& AErro)
{
    return zorv::messageOf(AErro);
}

TCausaErro TSistemaMensagens::ClassificarErro(const std::exception& AErro)
{
    const auto* e = &AErro;
    // Types are tested before words: a DatabaseError whose message says "connection timeout" is
    // BancoDados, not Conexao. Keep this order when adding a cause, since the first match returns.
    if (dynamic_cast<const zorv::AccessViolation*>(e)) return TCausaErro::AcessoInvalido;
    if (dynamic_cast<const zorv::DatabaseError*>(e)) return TCausaErro::BancoDados;
    if (dynamic_cast<const zorv::ConvertError*>(e)) return TCausaErro::Conversao;
    if (dynamic_cast<const zorv::InOutError*>(e)) return TCausaErro::EntradaSaida;
    if (dynamic_cast<const zorv::OutOfMemoryError*>(e) || dynamic_cast<const std::bad_alloc*>(e))
        return TCausaErro::MemoriaInsuficiente;
    if (dynamic_cast<const zorv::InvalidOperation*>(e)) return TCausaErro::OperacaoInvalida;
    if (dynamic_cast<const zorv::ArgumentError*>(e)) return TCausaErro::Argumento;
    const QString mensagem = MensagemExcecao(AErro);
    const auto contem = [&](const char16_t* palavra) {
        return mensagem.contains(QString::fromUtf16(palavra), Qt::CaseInsensitive);
    };
    // The order counts among the words as well: "Connection timeout" in an exception of no listed
    // type gives Conexao, because "timeout" is tested afterwards.
    if (contem(u"connection") || contem(u"conexão")) return TCausaErro::Conexao;
    if (contem(u"timeout")) return TCausaErro::TempoLimite;
    if (contem(u"permission") || contem(u"permissão")) return TCausaErro::Permissao;
    return TCausaErro::Outra;
}

QString TSistemaMensagens::TextoErro(const std::exception& AErro)
{
    // An engine error a shop owner can act on says so itself (the engine's text as detail).
    if (const auto* banco = dynamic_cast<const zorv::db::Error*>(&AErro); banco && !banco->explanation().isEmpty())
        return banco->message();
    // The fixed texts leave out the technical message, which remains in the file through
    // LogarExcecao. Only Outra leaves the switch, and then the exception's own message is shown
    // after "Ocorreu um erro:".
    switch (ClassificarErro(AErro)) {
    case TCausaErro::AcessoInvalido:
        return QStringLiteral("Erro interno do sistema detectado.\r\nPor favor, contate o suporte técnico.");
    case TCausaErro::BancoDados:
        return QStringLiteral("Erro de comunicação com o banco de dados.\r\nVerifique sua conexão e tente novamente.");
    case TCausaErro::Conversao:
        return QStringLiteral("Erro de conversão de dados.\r\nVerifique se os valores informados estão corretos.");
    case TCausaErro::EntradaSaida:
        return QStringLiteral("Erro de leitura/gravação de arquivo.\r\nVerifique as permissões e espaço em disco.");
    case TCausaErro::MemoriaInsuficiente:
        return QStringLiteral("Memória insuficiente para concluir a operação.\r\nFeche outros programas e tente novamente.");
    case TCausaErro::OperacaoInvalida:
        return QStringLiteral("Operação inválida.\r\nVerifique se todos os dados necessários foram preenchidos.");
    case TCausaErro::Argumento:
        return QStringLiteral("Parâmetros inválidos.\r\nVerifique os dados informados e tente novamente.");
    case TCausaErro::Conexao: return QStringLiteral("Falha na conexão com o servidor.\r\nVerifique sua conexão de rede.");
    case TCausaErro::TempoLimite:
        return QStringLiteral("Tempo limite de operação excedido.\r\nO servidor pode estar sobrecarregado. Tente novamente.");
    case TCausaErro::Permissao:
        return QStringLiteral("Você não tem permissão para executar esta operação.\r\nContate o administrador do sistema.");
    case TCausaErro::Outra: break;
    }
    return QStringLiteral("Ocorreu um erro:\r\n") + MensagemExcecao(AErro);
}

void TSistemaMensagens::TratarErro(const std::exception& AErro, const QString& AContexto, bool AExibirMensagem)
{
    // Recorded first and regardless of LogarMensagens, so the technical detail is kept even when
    // no box is wanted.
    LogarExcecao(AErro, AContexto);
    if (!AExibirMensagem) return;
    QString texto;
    // Building the text reads the exception again and may itself fail; the operator then gets a
    // general sentence. Erro also records the text shown, so with recording on one exception gives
    // two lines: the technical one and the friendly one.
    protegido([&] { texto = TextoErro(AErro); }, [&](const std::exception&) { texto = QStringLiteral("Ocorreu um erro."); });
    Erro(texto, QStringLiteral("Erro na Operação"));
}

void TSistemaMensagens::TratarErroPersonalizado(const QString& AMensagem, const QString& AContexto, TTipoMensagem ATipo)
{
    // This line carries the context, which the box never shows. An empty context leaves out the ":
    // " too.
    Logar(AContexto.isEmpty() ? AMensagem : AContexto + QStringLiteral(": ") + AMensagem, ATipo);
    switch (ATipo) {
    case TTipoMensagem::tmInfo: Informar(AMensagem); break;
    case TTipoMensagem::tmAviso: Avisar(AMensagem); break;
    case TTipoMensagem::tmErro:
    case TTipoMensagem::tmCritico: Erro(AMensagem); break;
    case TTipoMensagem::tmSucesso: Sucesso(AMensagem); break;
    case TTipoMensagem::tmAtencao: Atencao(AMensagem); break;
    // A question needs an answer this method cannot return, so it is recorded but no box opens.
    case TTipoMensagem::tmPergunta: break;
    }
}

// ---- the message file ----------------------------------------------------------------------

QString TSistemaMensagens::ArquivoMensagens(const QDate& ADia)
{
    // One file per day; with the year first, the names sort by date.
    return zorv::DataRoot::logsDir() + QLatin1Char('/') + ADia.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral("_sistema.log");
}

void TSistemaMensagens::AnexarArquivoMensagens(const QString& ANomeTipo, const QString& ATexto)
{
    try {
        // The clock is read once for both the file name and the time stamp, so a line written
        // around midnight cannot land in the file of another day.
        const QDateTime agora = QDateTime::currentDateTime();
        // Opening a file does not create its folder, so the path is made first; mkpath succeeds
        // when it already exists.
        QDir().mkpath(zorv::DataRoot::logsDir());
        QFile arquivo(ArquivoMensagens(agora.date()));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        // The text is joined after arg() has run, so a "%1" inside a message is kept as it is.
        // Line breaks in the message are kept too, so one record can span several lines and only
        // the first has the stamp.
        const QString linha = QStringLiteral("[%1] [%2] ").arg(agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), ANomeTipo)
                              + ATexto + QLatin1Char('\n');
        // Written as UTF-8 so accented kinds such as CRÍTICO survive; the file is flushed and
        // closed when `arquivo` leaves scope.
        arquivo.write(linha.toUtf8());
    } catch (...) {}
}

void TSistemaMensagens::Logar(const QString& AMensagem, TTipoMensagem ATipo, bool AForcarLog)
{
    // Forcing wins over the setting: with LogarMensagens off, ordinary messages are skipped but
    // exceptions are still written.
    if (!ConfigMensagem.LogarMensagens && !AForcarLog) return;
    AnexarArquivoMensagens(NomeNoArquivo(ATipo), AMensagem);
}

void TSistemaMensagens::LogarExcecao(const std::exception& AErro, const QString& AContexto)
{
    // Called from failure handlers, where another exception would escape to the caller, so an
    // error while building the text is dropped here along with the record.
    try {
        QString texto = QStringLiteral("[") + NomeClasseExcecao(AErro) + QStringLiteral("] ") + MensagemExcecao(AErro);
        // With a context the line reads "context >> [EDatabaseError] message"; without one it
        // starts at the bracket.
        if (!AContexto.isEmpty()) texto = AContexto + QStringLiteral(" >> ") + texto;
        Logar(texto, TTipoMensagem::tmErro, true);
    } catch (...) {}
}
