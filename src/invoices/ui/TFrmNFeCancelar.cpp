/*
 * Cancels one sale's note after the user has written a reason, and then mails the cancellation to
 * the accountant. Executar runs the steps in order: TEventosNFe may refuse, the dialog collects
 * the reason, a question confirms it, TNFeEventosTela carries out the cancellation, and the mail
 * follows only when that succeeded. The dialog hands its reason over in strJustificativa, which Ok
 * fills and Executar reads after the dialog was accepted. Leaving at the dialog or at the question
 * ends with a notice and false, before any cancellation is requested.
 */
#include "invoices/ui/TFrmNFeCancelar.h"

#include "domain/TEmailVendaPDV.h"
#include "domain/TServicos.h"
#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "invoices/ui/TNFeEventosTela.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WorkerRun.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TFrmNFeCancelar::TFrmNFeCancelar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNFeCancelar"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QStringLiteral("Nota Fiscal: [Carregando...] | Cancelar "));
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(windowTitle(), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    // The window is frameless and has no title bar, so this label stands in for it. The connection
    // lets SetDadosNFe change the window title alone and have the label follow, replacing
    // "[Carregando...]".
    connect(this, &QWidget::windowTitleChanged, titulo, &QLabel::setText);
    v->addWidget(titulo);
    auto* grupo =
        new QGroupBox(QStringLiteral("Motivo do Cancelamento [exigência da Receita Estadual: no minimo 16 caracteres]"), this);
    auto* g = new QVBoxLayout(grupo);
    dbMemoJustificar = new QPlainTextEdit(grupo);
    dbMemoJustificar->setObjectName(QStringLiteral("dbMemoJustificar"));
    dbMemoJustificar->setTabChangesFocus(true);
    g->addWidget(dbMemoJustificar, 1);
    pnlContador = new QLabel(grupo);
    pnlContador->setObjectName(QStringLiteral("pnlContador"));
    g->addWidget(pnlContador);
    v->addWidget(grupo, 1);
    auto* linha = new QHBoxLayout();
    edtData = new QLineEdit(this);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtUsuario = new QLineEdit(this);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    // Both fields are filled by SetDadosNFe and are not meant for input, so they take neither
    // typing nor focus.
    for (QLineEdit* e : {edtData, edtUsuario}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    linha->addWidget(new QLabel(QStringLiteral("Data:"), this));
    linha->addWidget(edtData);
    linha->addWidget(new QLabel(QStringLiteral("Usuário:"), this));
    linha->addWidget(edtUsuario);
    v->addLayout(linha);
    auto* b = new QHBoxLayout();
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Without auto-default, Enter does not press a button of this dialog.
    for (QPushButton* p : {btnOk, btnCancelar}) p->setAutoDefault(false);
    b->addStretch(1);
    b->addWidget(btnOk);
    b->addWidget(btnCancelar);
    v->addLayout(b);
    resize(450, 400);
    // No limit is enforced while typing; the handler only refreshes the count, and the minimum is
    // tested in Ok.
    connect(dbMemoJustificar, &QPlainTextEdit::textChanged, this, &TFrmNFeCancelar::AtualizarContador);
    connect(btnOk, &QPushButton::clicked, this, &TFrmNFeCancelar::Ok);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    AtualizarContador();
}

void TFrmNFeCancelar::SetDadosNFe(int ANumeroNotaFiscal, const QString& aData, const QString& aUsuario)
{
    FNumeroNotaFiscal = ANumeroNotaFiscal;
    setWindowTitle(QStringLiteral("Nota Fiscal: ") + QString::number(ANumeroNotaFiscal) + QStringLiteral(" | Cancelar "));
    edtData->setText(aData);
    edtUsuario->setText(aUsuario);
}

void TFrmNFeCancelar::AtualizarContador()
{
    // Trimmed as in Ok, so blanks at either end do not seem to bring the user closer to the
    // minimum.
    pnlContador->setText(QStringLiteral(" caracteres: ") + QString::number(dbMemoJustificar->toPlainText().trimmed().size()));
}

void TFrmNFeCancelar::showEvent(QShowEvent* e)
{
    AtualizarContador();
    dbMemoJustificar->setFocus();
    QDialog::showEvent(e);
}

void TFrmNFeCancelar::Ok()
{
    // Stored before the length is tested, so after a refused press the field holds a text that is
    // too short. Read it only once the dialog was accepted, as Executar does.
    strJustificativa = dbMemoJustificar->toPlainText().trimmed().toUpper();
    AtualizarContador();
    // Blanks inside the text count: "erro na emissão" has 15 characters and is refused, while
    // "erro na emissão." has 16 and passes.
    if (strJustificativa.size() >= 16) {
        accept();
        return;
    }
    TSistemaMensagens::Erro(QStringLiteral("Escreva uma justificativa válida para o cancelamento da Nota Fiscal.\r\n\r\n"
                                           "O minimo é 16 caracteres."));
    // The dialog stays open with the text untouched, so the user can add to it and press Ok again.
    dbMemoJustificar->setFocus();
}

bool TFrmNFeCancelar::Executar(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)
{
    TConfigEventosNFe config;
    config.Contexto = aContexto;
    QString titulo;
    bool aviso = false;
    // An empty answer allows the cancellation. Otherwise aviso chooses the kind of message: a
    // warning without the title, or an information box that carries it.
    const QString recusa = TEventosNFe(aConexao, config).RecusaCancelamento(aVenda, &titulo, &aviso);
    if (!recusa.isEmpty()) {
        if (aviso)
            TSistemaMensagens::Avisar(recusa);
        else
            TSistemaMensagens::Informar(recusa, titulo);
        return false;
    }
    const int numero = TEventosNFe(aConexao, config).NumeroNota(aVenda);
    QString justificativa;
    {
        TFrmNFeCancelar dialogo(parent);
        // Only the number is passed, so the date and user fields stay blank on this path.
        dialogo.SetDadosNFe(numero);
        if (zorv::ui::execModal(dialogo) == QDialog::Accepted) justificativa = dialogo.strJustificativa;
    }
    // Empty can stand for "gave up" because Ok accepts no reason shorter than 16 characters.
    if (justificativa.isEmpty()) {
        TSistemaMensagens::Informar(QStringLiteral("Nota Fiscal | Cancelar\rDesistiu de cancelar a NF-e numero: ")
                                    + QString::number(numero) + QStringLiteral("\r")
                                    + QStringLiteral("Após abrir tela que solicita justificativa."));
        return false;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("CANCELAR NOTA FISCAL\rTem certeza que deseja CANCELAR esta NF-e?"),
                                      QStringLiteral("Confirmação"))) {
        TSistemaMensagens::Informar(QStringLiteral("Nota Fiscal | Cancelar\rDesistiu de cancelar a NF-e numero: ")
                                    + QString::number(numero));
        return false;
    }
    TResultadoEventoNFe r;
    try {
        // The full configuration is fetched only now, and inside the try, so an error in it is
        // reported through Mostrar like an error of the cancellation itself.
        config = TNFeEventosTela::Configuracao(aContexto);
        r = TNFeEventosTela::Executar(parent, aConexao, config, QStringLiteral("Cancelar NF-e: ") + TEventosNFe::Numero6(numero),
                                      QStringLiteral("Aguarde... cancelando NF-e."),
                                      [&](TEventosNFe& e) { return e.Cancelar(aVenda, justificativa); });
    } catch (const std::exception& e) {
        r.Mensagem = zorv::messageOf(e);
    }
    if (r.Ok) {
        // The accountant gets the cancelled note with its event. The cancellation stays whatever
        // the mail does; a mail the server did not take is kept and sent again later.
        try {
            // The parameters are copied here so that the work below can open a connection of its
            // own and leave aConexao alone.
            const zorv::db::ConnectionParams params = aConexao.params();
            TEmailVendaPDV::TResultado m;
            // The lambda writes m and the lines after this call read it, so the call must not come
            // back before the lambda has ended.
            EsperarForaDaTela(parent, QStringLiteral("Cancelar NF-e: ") + TEventosNFe::Numero6(numero),
                              QStringLiteral("Aguarde... enviando o cancelamento ao contador."), [&](zorv::ui::WorkStatus&) {
                                  zorv::db::Connection propria;
                                  propria.open(params);
                                  TEmailVendaPDV email(propria, aContexto.Empresa,
                                                       TServicos::ConfiguracaoEmail(aContexto.Empresa));
                                  email.Documento = QStringLiteral("NF-e");
                                  m = email.EnviarCancelamentoAoContador(aVenda);
                              });
            // Mail errors are added to the text of the result while r.Ok stays true, so the caller
            // still learns that the note was cancelled.
            if (!m.Erros.isEmpty())
                r.Mensagem +=
                    QStringLiteral("\r\n\r\nO e-mail ao contador não foi enviado: ") + m.Erros.join(QStringLiteral("\r\n"));
        } catch (const std::exception& e) {
            // This inner catch keeps an exception from the mail step from leaving Executar before
            // Mostrar has told the user about the cancellation.
            r.Mensagem += QStringLiteral("\r\n\r\nO e-mail ao contador não foi enviado: ") + zorv::messageOf(e);
        }
    }
    TNFeEventosTela::Mostrar(r);
    return r.Ok;
}
