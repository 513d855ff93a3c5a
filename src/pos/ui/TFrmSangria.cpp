/*
 * Runs one cash register dialog in two directions, chosen by FSangria: money out of the register
 * into a safe or bank account, or back from one. FormCreate fills the operator's fields from the
 * session and loads the accounts, then CarregarOperador fetches the password and register id that
 * later steps rely on. btnOkClick checks the input and calls Registrar, which posts, shows the
 * voucher and reports success. FConcluido carries the outcome back to ExecutarOperacao. The
 * account list and its combo box share the same indexes, so they are refilled together.
 */
#include "TFrmSangria.h"

#include "TFrmVisualizarImpressao.h"

#include "foundation/TSenhaUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TJanelaModal.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "pos/ui/TSessaoPDV.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::Money;

namespace {

// Builds a new object at each call, so the session context is read afresh. The callers run it
// inside their try blocks, where a missing connection is caught and reported.
TSangriaSuprimento operacoes()
{
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("A conexão com o banco de dados não foi criada."));
    return TSangriaSuprimento(dmConexao->DBConexao, ContextoCaixaDaSessao());
}

const QString kMotivoSangria = QStringLiteral("Sangria de caixa - Excesso de numerário");
const QString kMotivoSuprimento = QStringLiteral("Suprimento de caixa - Reforço de numerário");

} // namespace

TFrmOperacaoCaixa::TFrmOperacaoCaixa(bool ASangria, QWidget* parent) : TfrmUniversal(parent), FSangria(ASangria)
{
    setObjectName(ASangria ? QStringLiteral("FrmSangria") : QStringLiteral("FrmSuprimento"));
    const QString titulo = ASangria ? QStringLiteral("Retirada do Caixa") : QStringLiteral("Suprimento de Caixa");
    setWindowTitle(titulo);
    auto* v = new QVBoxLayout(this);
    lblTitulo = new QLabel(titulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lblTitulo->setFont(f);
    v->addWidget(lblTitulo);
    lblSubtitulo = new QLabel(QStringLiteral("Sangria - Retirada de Dinheiro"), this);
    lblSubtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
    lblSubtitulo->setVisible(ASangria);
    v->addWidget(lblSubtitulo);

    auto* form = new QFormLayout();
    auto* operador = new QHBoxLayout();
    edtIdOperador = new QLineEdit(this);
    edtIdOperador->setObjectName(QStringLiteral("edtIdOperador"));
    edtIdOperador->setMaximumWidth(80);
    edtNomeOperador = new QLineEdit(this);
    edtNomeOperador->setObjectName(QStringLiteral("edtNomeOperador"));
    // The operator comes from the session, so both fields are closed to typing and skipped by Tab.
    // CarregarOperador and Registrar read the id back from here.
    for (QLineEdit* e : {edtIdOperador, edtNomeOperador}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        operador->addWidget(e);
    }
    form->addRow(QStringLiteral("ID Operador(a)"), operador);
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAlignment(Qt::AlignRight);
    edtValor->installEventFilter(this);
    form->addRow(QStringLiteral("Valor"), edtValor);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    zorv::ui::upperCase(edtSenha);
    form->addRow(QStringLiteral("Senha"), edtSenha);
    v->addLayout(form);

    RadioGroup1 = new zorv::ui::RadioGroup(QStringLiteral("Creditar em"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The order of the items matters: RadioGroup1Click takes index 1 for the safe and anything
    // else for the bank.
    RadioGroup1->addItem(QStringLiteral("Banco"), QStringLiteral("BANCO"));
    RadioGroup1->addItem(QStringLiteral("Cofre"), QStringLiteral("COFRE"));
    v->addWidget(RadioGroup1);
    cbxConta = new QComboBox(this);
    cbxConta->setObjectName(QStringLiteral("cbxConta"));
    cbxConta->setMinimumWidth(380);
    v->addWidget(cbxConta);

    auto* botoes = new QHBoxLayout();
    botoes->addStretch();
    btnOk = zorv::ui::pushButton(this, "btnOk", QStringLiteral("F2 (Concluir)"), botoes);
    btnCancelar = zorv::ui::pushButton(this, "btnCancelar", QStringLiteral("Esc (Sair)"), botoes);
    v->addLayout(botoes);

    connect(RadioGroup1, &zorv::ui::RadioGroup::changed, this, &TFrmOperacaoCaixa::RadioGroup1Click);
    connect(btnOk, &QPushButton::clicked, this, &TFrmOperacaoCaixa::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmOperacaoCaixa::btnCancelarClick);
}

// The three functions create the window, read its result and decide whether it may show.
// CarregarOperador reads the id that FormCreate writes, so FormCreate has to run before it.
bool TFrmOperacaoCaixa::ExecutarOperacao(bool ASangria, QWidget* parent)
{
    return ExecutarJanelaModal(
        parent,
        [ASangria](QWidget* h) {
            return ASangria ? static_cast<TFrmOperacaoCaixa*>(new TFrmSangria(h))
                            : static_cast<TFrmOperacaoCaixa*>(new TFrmSuprimento(h));
        },
        [](const TFrmOperacaoCaixa& j) { return j.Concluido(); },
        // Without an operator's open register the dialog ends before it shows.
        [](TFrmOperacaoCaixa& j) { return j.CarregarOperador(); });
}

void TFrmOperacaoCaixa::FormCreate()
{
    TfrmUniversal::FormCreate();
    try {
        Inicializar(TTipoFormulario::tfProcesso, QStringLiteral("fcFinCaixa"));
        const TContextoCaixa c = ContextoCaixaDaSessao();
        edtIdOperador->setText(QString::number(c.UsuarioID));
        edtNomeOperador->setText(c.NomeUsuario);
        RadioGroup1->setItemIndex(1);
        // The explicit call loads the safes whether or not setting the index emits changed.
        RadioGroup1Click();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_FORM_CREATE"), zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao inicializar formulário"));
    }
}

bool TFrmOperacaoCaixa::CarregarOperador()
{
    // toInt gives 0 for empty text, so a FormCreate that failed before writing the id also stops
    // here, before the query.
    if (edtIdOperador->text().toInt() <= 0) return false;
    try {
        const auto operador = operacoes().Operador();
        if (!operador) {
            TSistemaMensagens::Atencao(QStringLiteral("Operador(a) de caixa não encontrado."));
            return false;
        }
        // Kept for the life of the dialog: btnOkClick compares the typed password with this value
        // without another query, and Registrar posts to the register id read next.
        FSenha = operador->Senha;
        FIDCaixa = operador->IDCaixa;
        if (FIDCaixa <= 0) {
            TSistemaMensagens::Atencao(QStringLiteral("Não há caixa aberto para este operador."));
            return false;
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao consultar operador: ") + zorv::messageOf(e));
        return false;
    }
    return true;
}

void TFrmOperacaoCaixa::FormShow()
{
    edtSenha->setFocus();
}

void TFrmOperacaoCaixa::RadioGroup1Click()
{
    const TOrigemSaldo tipo = RadioGroup1->itemIndex() == 1 ? TOrigemSaldo::Cofre : TOrigemSaldo::Banco;
    // Both are emptied before the query. If it fails, the loop below adds nothing and btnOkClick
    // stops at the account check.
    cbxConta->clear();
    FContas.clear();
    try {
        FContas = operacoes().Contas(tipo);
    } catch (const std::exception& e) {
        RegistrarErro(tipo == TOrigemSaldo::Cofre ? QStringLiteral("ERRO_CARREGAR_COFRES")
                                                  : QStringLiteral("ERRO_CARREGAR_BANCOS"),
                      zorv::messageOf(e));
        TSistemaMensagens::TratarErro(e, tipo == TOrigemSaldo::Cofre ? QStringLiteral("Erro ao carregar cofres")
                                                                     : QStringLiteral("Erro ao carregar bancos"));
    }
    for (const TContaContrapartida& c : FContas) cbxConta->addItem(c.Descricao, c.ID);
    // Nothing preselected: the operator chooses where the money goes.
    cbxConta->setCurrentIndex(-1);
}

// Checks in the order password present, amount above zero, password correct, account chosen. The
// first failure shows its message, moves the focus to its field and returns with nothing posted,
// leaving the dialog open.
void TFrmOperacaoCaixa::btnOkClick()
{
    const QString senha = edtSenha->text().trimmed();
    if (senha.isEmpty()) {
        TSistemaMensagens::Atencao(QStringLiteral("Informe o campo Senha"));
        edtSenha->setFocus();
        return;
    }
    const Money valor = TSangriaSuprimento::LerValor(edtValor->text());
    if (valor <= Money()) {
        TSistemaMensagens::Atencao(QStringLiteral("Informe o campo Valor"));
        edtValor->setFocus();
        return;
    }
    // The stored value may match the upper-case form or the text as typed; the password is wrong
    // when neither matches.
    if (!TSenhaUsuario::Confere(senha.toUpper(), FSenha) && !TSenhaUsuario::Confere(senha, FSenha)) {
        TSistemaMensagens::Atencao(QStringLiteral("Senha incorreta."));
        edtSenha->setFocus();
        return;
    }
    // The index is -1 while nothing is chosen. The upper bound keeps FContas.at in Registrar
    // within range.
    if (cbxConta->currentIndex() < 0 || cbxConta->currentIndex() >= FContas.size()) {
        TSistemaMensagens::Atencao(QStringLiteral("Selecione o BANCO ou COFRE."), QStringLiteral("Atenção"));
        cbxConta->setFocus();
        return;
    }
    if (!Registrar(valor)) return;
    // Set after the posting and before the window ends, because ExecutarOperacao reads it as the
    // dialog's result.
    FConcluido = true;
    if (!zorv::ui::ModalHost::finish(this, QDialog::Accepted)) close();
}

// Posts first and deals with the voucher afterwards. On false the caller returns at once, so the
// dialog stays open with its input for another try; true means the posting went through.
bool TFrmOperacaoCaixa::Registrar(Money AValor)
{
    const TContaContrapartida conta = FContas.at(cbxConta->currentIndex());
    TOperacaoCaixa op;
    try {
        TSangriaSuprimento s = operacoes();
        if (!FSangria) {
            // A supply takes money out of the account, so its balance is compared first. With a
            // balance of 100 and a supply of 150 the operator is asked; with 150 and 150 the
            // posting goes ahead without a question. Declining returns false before anything is
            // posted.
            const Money saldo = s.SaldoConta(conta);
            if (saldo < AValor
                && !TSistemaMensagens::Confirmar(TSangriaSuprimento::MensagemSaldoNegativo(conta.Tipo, saldo, AValor),
                                                 QStringLiteral("Confirmar Saldo Negativo")))
                return false;
        }
        // C++ takes the first handler that matches, so the specific errors come before
        // std::exception with its general message.
        op = FSangria ? s.RegistrarSangria(FIDCaixa, conta, AValor) : s.RegistrarSuprimento(FIDCaixa, conta, AValor);
    } catch (const TSaldoInsuficiente& e) {
        TSistemaMensagens::Avisar(e.message());
        return false;
    } catch (const zorv::InvalidOperation& e) {
        TSistemaMensagens::Atencao(e.message());
        return false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(
            (FSangria ? QStringLiteral("Erro ao realizar sangria: \r") : QStringLiteral("Erro ao realizar suprimento: \r"))
            + zorv::messageOf(e));
        return false;
    }
    // Committed: the voucher, then the success message. Closing the preview undoes nothing.
    // The operation is the register session; its "CAIXA" is named by the operator's id.
    TDadosComprovante d;
    d.NumeroOperacao = FIDCaixa;
    d.DataHora = op.DataHora;
    d.OperadorID = edtIdOperador->text().toInt();
    d.OperadorNome = edtNomeOperador->text();
    d.Valor = AValor;
    const QString caixa = QStringLiteral("CAIXA ") + edtIdOperador->text();
    // For operator 7 a bleed goes from "CAIXA 7" to the account's description, and a supply goes
    // the other way.
    d.Origem = FSangria ? caixa : conta.Descricao;
    d.Destino = FSangria ? conta.Descricao : caixa;
    d.Motivo = FSangria ? kMotivoSangria : kMotivoSuprimento;
    try {
        // A preview failure is reported but does not change the result. Returning false here would
        // keep the dialog open after a finished posting, and a second confirmation would post the
        // amount again.
        ImprimirComprovanteCaixa(FSangria, d);
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Erro ao visualizar o comprovante"));
    }
    TSistemaMensagens::Sucesso(FSangria ? QStringLiteral("Sangria realizada com sucesso!")
                                        : QStringLiteral("Suprimento realizado com sucesso!"));
    return true;
}

void TFrmOperacaoCaixa::btnCancelarClick()
{
    if (!zorv::ui::ModalHost::finish(this, QDialog::Rejected)) close();
}

bool TFrmOperacaoCaixa::FormKeyDown(QKeyEvent* AEvento)
{
    switch (AEvento->key()) {
    case Qt::Key_Escape: btnCancelarClick(); return true;
    case Qt::Key_F2: btnOkClick(); return true;
    default: return TfrmUniversal::FormKeyDown(AEvento);
    }
}

bool TFrmOperacaoCaixa::eventFilter(QObject* watched, QEvent* event)
{
    // The amount takes digits, the decimal comma and Backspace; other printable keys are dropped.
    if (watched == edtValor && event->type() == QEvent::KeyPress) {
        // Backspace yields a control character and arrow keys an empty text, so both pass the
        // test. A 7 or a comma passes as well, while a point, a minus sign or a letter is consumed
        // by returning true.
        const QString t = static_cast<QKeyEvent*>(event)->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit() && t.at(0) != u',') return true;
    }
    return TfrmUniversal::eventFilter(watched, event);
}
