/*
 * Builds and runs the window that opens a cash register. FormCreate shows the session's operator,
 * FormShow loads the balance origins and looks for a register that is already open, and
 * btnAbrirClick runs the checks and questions before handing a TDadosAbertura to TCaixaSessao.
 * FAberto is set once the recording has returned without an exception, and Executar passes it to
 * the caller. FCaixaAberto and the enabled state of btnAbrir together block an opening while the
 * operator already has a register open.
 */
#include "TfrmAberturaCaixa.h"

#include "foundation/TdmConexao.h"
#include "foundation/ui/TJanelaModal.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/RadioGroup.h"
#include "pos/ui/TSessaoPDV.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::Money;

namespace {

// Makes a new TCaixaSessao on each call, from the shared connection and the session context of
// that moment. It throws when dmConexao is null instead of dereferencing it, so callers keep the
// call inside a try block and turn the failure into a message.
TCaixaSessao sessaoCaixa()
{
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("A conexão com o banco de dados não foi criada."));
    return TCaixaSessao(dmConexao->DBConexao, ContextoCaixaDaSessao());
}

} // namespace

TfrmAberturaCaixa::TfrmAberturaCaixa(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("frmAberturaCaixa"));
    setWindowTitle(QStringLiteral("Abertura de Caixa"));
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Abertura de Caixa"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    v->addWidget(titulo);

    auto* gbDados = new QGroupBox(QStringLiteral(" Dados da Abertura "), this);
    auto* form = new QFormLayout(gbDados);
    auto* operador = new QHBoxLayout();
    edtCodOperador = new QLineEdit(gbDados);
    edtCodOperador->setObjectName(QStringLiteral("edtCodOperador"));
    edtCodOperador->setMaximumWidth(80);
    edtNomeOperador = new QLineEdit(gbDados);
    edtNomeOperador->setObjectName(QStringLiteral("edtNomeOperador"));
    // The operator is for display only: without focus, the Tab key goes past both edits, and
    // btnAbrirClick does not read them back.
    for (QLineEdit* e : {edtCodOperador, edtNomeOperador}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        operador->addWidget(e);
    }
    form->addRow(QStringLiteral("Operador"), operador);
    dtpDataAbertura = new QDateTimeEdit(QDateTime::currentDateTime(), gbDados);
    dtpDataAbertura->setObjectName(QStringLiteral("dtpDataAbertura"));
    dtpDataAbertura->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    dtpDataAbertura->setCalendarPopup(true);
    form->addRow(QStringLiteral("Data de Abertura"), dtpDataAbertura);
    memObservacoes = new QPlainTextEdit(gbDados);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    memObservacoes->setMaximumHeight(70);
    form->addRow(QStringLiteral("Observações"), memObservacoes);
    edtSaldoInicial = new QLineEdit(QStringLiteral("0,00"), gbDados);
    edtSaldoInicial->setObjectName(QStringLiteral("edtSaldoInicial"));
    edtSaldoInicial->setAlignment(Qt::AlignRight);
    // Key presses of this edit go through eventFilter below before the edit sees them.
    edtSaldoInicial->installEventFilter(this);
    form->addRow(QStringLiteral("Saldo Inicial (R$)"), edtSaldoInicial);
    v->addWidget(gbDados);

    auto* gbOrigemSaldo = new QGroupBox(QStringLiteral(" Origem do Saldo Inicial "), this);
    auto* h = new QHBoxLayout(gbOrigemSaldo);
    rbOrigem = new zorv::ui::RadioGroup(QStringLiteral(" Tipo "), gbOrigemSaldo);
    rbOrigem->setObjectName(QStringLiteral("rbOrigem"));
    // The order of the items matters: Origem() reads index 1 as the safe and any other index as
    // the bank.
    rbOrigem->addItem(QStringLiteral("Banco"), QStringLiteral("BANCO"));
    rbOrigem->addItem(QStringLiteral("Cofre"), QStringLiteral("COFRE"));
    // cmbOrigem and gbOrigem do not exist yet at this point. The changed signal is connected only
    // at the end of the constructor, so this selection cannot run CarregarOrigens on unset
    // pointers.
    rbOrigem->setItemIndex(0);
    h->addWidget(rbOrigem);
    gbOrigem = new QGroupBox(QStringLiteral(" Banco "), gbOrigemSaldo);
    auto* hl = new QHBoxLayout(gbOrigem);
    cmbOrigem = new QComboBox(gbOrigem);
    cmbOrigem->setObjectName(QStringLiteral("cmbOrigem"));
    cmbOrigem->setMinimumWidth(380);
    hl->addWidget(cmbOrigem);
    h->addWidget(gbOrigem, 1);
    v->addWidget(gbOrigemSaldo);

    auto* botoes = new QHBoxLayout();
    botoes->addStretch();
    btnAbrir = new QPushButton(QStringLiteral("F2 - Abrir Caixa"), this);
    btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
    btnCancelar = new QPushButton(QStringLiteral("ESC - Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (QPushButton* b : {btnAbrir, btnCancelar}) {
        // Auto-default buttons in a Qt dialog answer to Enter, so without this an Enter in one of
        // the fields could start the opening.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addLayout(botoes);

    connect(rbOrigem, &zorv::ui::RadioGroup::changed, this, &TfrmAberturaCaixa::rbOrigemClick);
    connect(btnAbrir, &QPushButton::clicked, this, &TfrmAberturaCaixa::btnAbrirClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmAberturaCaixa::btnCancelarClick);
}

// The result is read from Aberto() and not from the dialog's return code, so closing the window by
// any path other than a completed opening gives false.
bool TfrmAberturaCaixa::Executar(QWidget* parent)
{
    return ExecutarJanelaModal(
        parent, [](QWidget* h) { return new TfrmAberturaCaixa(h); }, [](const TfrmAberturaCaixa& j) { return j.Aberto(); });
}

// The base class runs first and outside the try block. A failure after it is logged and shown, and
// the window stays up with whatever operator data was filled in by then.
void TfrmAberturaCaixa::FormCreate()
{
    TfrmUniversal::FormCreate();
    try {
        Inicializar(TTipoFormulario::tfProcesso, QStringLiteral("fcFinCaixa"));
        const TContextoCaixa c = ContextoCaixaDaSessao();
        edtCodOperador->setText(QString::number(c.UsuarioID));
        edtNomeOperador->setText(c.NomeUsuario);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_FORM_CREATE"), zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao inicializar formulário"));
    }
}

void TfrmAberturaCaixa::FormShow()
{
    try {
        CarregarOrigens();
        try {
            // When this query fails, FCaixaAberto stays empty and the window remains usable. An
            // open register is then still caught at the end, when GravarAbertura throws
            // TCaixaJaAberto.
            FCaixaAberto = sessaoCaixa().CaixaAberto();
        } catch (const std::exception& e) {
            RegistrarErro(QStringLiteral("ERRO_CARREGAR_CAIXAS_ABERTOS"), zorv::messageOf(e));
            TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao carregar caixas abertos"));
        }
        if (VerificarCaixaAberto()) {
            rbOrigem->setItemIndex(0);
            // Called directly so that the list matches the bank option even when index 0 was
            // already selected and nothing changed.
            rbOrigemClick();
            edtSaldoInicial->setFocus();
            edtSaldoInicial->selectAll();
        }
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_FORM_SHOW"), zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao carregar dados"));
    }
}

TOrigemSaldo TfrmAberturaCaixa::Origem() const
{
    return rbOrigem->itemIndex() == 1 ? TOrigemSaldo::Cofre : TOrigemSaldo::Banco;
}

// Fills the combo for the selected type. Both SQL texts must take ID_EMPRESA and return DADOS and
// ID, since one loop serves both: DADOS becomes the visible text and ID the item data that is
// later sent as IDOrigem. The list is cleared before the query, so the entries of the other type
// cannot stay behind when the query fails to open.
void TfrmAberturaCaixa::CarregarOrigens()
{
    const bool cofre = Origem() == TOrigemSaldo::Cofre;
    gbOrigem->setTitle(cofre ? QStringLiteral(" Cofre ") : QStringLiteral(" Banco "));
    cmbOrigem->clear();
    try {
        if (!dmConexao) return;
        zorv::db::Query q(dmConexao->DBConexao, cofre ? TCaixaSessao::SqlListaCofres() : TCaixaSessao::SqlListaBancos());
        q.bind(QStringLiteral("ID_EMPRESA"), ContextoCaixaDaSessao().Empresa).open();
        while (q.next()) cmbOrigem->addItem(q.value(QStringLiteral("DADOS")).toString(), q.value(QStringLiteral("ID")).toInt());
    } catch (const std::exception& e) {
        RegistrarErro(cofre ? QStringLiteral("ERRO_CARREGAR_COFRES") : QStringLiteral("ERRO_CARREGAR_BANCOS"),
                      zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, cofre ? QStringLiteral("Erro ao carregar cofres")
                                               : QStringLiteral("Erro ao carregar bancos"));
    }
    // Index -1 is how btnAbrirClick recognises that there is no origin to take a balance from.
    cmbOrigem->setCurrentIndex(cmbOrigem->count() > 0 ? 0 : -1);
}

void TfrmAberturaCaixa::rbOrigemClick()
{
    CarregarOrigens();
}

// Returns true when the opening may go on. Otherwise it shows the notice and disables btnAbrir,
// which stops both the click and F2.
bool TfrmAberturaCaixa::VerificarCaixaAberto()
{
    if (!FCaixaAberto) return true;
    TSistemaMensagens::Avisar(TCaixaSessao::MensagemCaixaAberto(*FCaixaAberto));
    btnAbrir->setEnabled(false);
    return false;
}

// Asks for confirmation when the origin does not hold the amount: with 150 in the safe and an
// opening of 200, 150 >= 200 fails and the operator decides. A balance that cannot be read returns
// false, so the opening stops there.
bool TfrmAberturaCaixa::ValidarSaldoOrigem(Money aValor)
{
    if (aValor.isZero()) return true;
    try {
        const Money saldo = sessaoCaixa().SaldoOrigem(Origem(), cmbOrigem->currentData().toInt());
        if (saldo >= aValor) return true;
        return TSistemaMensagens::Confirmar(TCaixaSessao::MensagemSaldoNegativo(Origem(), saldo, aValor),
                                            QStringLiteral("Confirmar Saldo Negativo"));
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_VALIDAR_SALDO_ORIGEM"), zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao validar saldo da origem"));
        return false;
    }
}

// The checks go from the cheapest to the ones that query or ask: button state, open register,
// amount, origin, balance of the origin, final confirmation. The amount is parsed once, so the
// value confirmed is the value recorded.
void TfrmAberturaCaixa::btnAbrirClick()
{
    // The slot is public and can be called without a click, so the disabled button is tested here
    // too.
    if (!btnAbrir->isEnabled()) return;
    if (!VerificarCaixaAberto()) return;
    const Money saldo = TCaixaSessao::ObterSaldoInicial(edtSaldoInicial->text());
    if (saldo < Money()) {
        TSistemaMensagens::Avisar(QStringLiteral("Saldo inicial inválido!"));
        edtSaldoInicial->setFocus();
        return;
    }
    // An opening with zero needs no origin, so an empty list blocks only a positive amount.
    if (saldo > Money() && cmbOrigem->currentIndex() < 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione a origem do saldo (Banco ou Cofre)!"));
        cmbOrigem->setFocus();
        return;
    }
    if (saldo > Money() && !ValidarSaldoOrigem(saldo)) return;
    if (!TSistemaMensagens::Confirmar(
            QStringLiteral("Confirma a abertura do caixa com saldo inicial de R$ %1?").arg(saldo.format(2, false)),
            QStringLiteral("Confirmar Abertura")))
        return;
    try {
        TDadosAbertura d;
        // Only the date goes into the record; the time shown in the edit is left out.
        d.Data = dtpDataAbertura->date();
        d.SaldoInicial = saldo;
        d.Origem = Origem();
        // With a zero balance and an empty list the origin goes as ID 0 with an empty description.
        d.IDOrigem = cmbOrigem->currentIndex() >= 0 ? cmbOrigem->currentData().toInt() : 0;
        d.DescricaoOrigem = cmbOrigem->currentText();
        d.Observacoes = memObservacoes->toPlainText();
        sessaoCaixa().GravarAbertura(d);
    } catch (const TCaixaJaAberto& e) {
        // Another terminal program or press opened it meanwhile.
        TSistemaMensagens::Avisar(e.message());
        // The window stays open with FAberto still false, and cancelling is what remains.
        btnAbrir->setEnabled(false);
        return;
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_ABRIR_CAIXA"), zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao abrir caixa"));
        // Here the button stays enabled and the fields keep their contents, so the operator can
        // try again.
        return;
    }
    // Set before the window finishes, because Executar reads it once the modal run is over.
    FAberto = true;
    TSistemaMensagens::Sucesso(QStringLiteral("Caixa aberto com sucesso!"));
    // When finish reports false, the window closes itself instead.
    if (!zorv::ui::ModalHost::finish(this, QDialog::Accepted)) close();
}

void TfrmAberturaCaixa::btnCancelarClick()
{
    if (!zorv::ui::ModalHost::finish(this, QDialog::Rejected)) close();
}

// F2 counts as handled even while the button is disabled, so it does not go on to the base class.
bool TfrmAberturaCaixa::FormKeyDown(QKeyEvent* AEvento)
{
    switch (AEvento->key()) {
    case Qt::Key_Escape: btnCancelarClick(); return true;
    case Qt::Key_F2:
        if (btnAbrir->isEnabled()) btnAbrirClick();
        return true;
    default: return TfrmUniversal::FormKeyDown(AEvento);
    }
}

bool TfrmAberturaCaixa::eventFilter(QObject* watched, QEvent* event)
{
    // The balance takes digits, the separators and Backspace; other printable keys are dropped.
    if (watched == edtSaldoInicial && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Arrows and Tab-like keys carry empty or non-printable text and pass through, as
        // Backspace does. A "-" is printable and neither digit nor separator, so it is swallowed
        // and a negative amount cannot be typed.
        if (!t.isEmpty() && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            if (!c.isDigit() && c != u',' && c != u'.') return true;
        }
    }
    return TfrmUniversal::eventFilter(watched, event);
}
