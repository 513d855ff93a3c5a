/*
 * Builds and runs the dialog that enters or changes one receivable or payable title. The
 * constructor lays out the fields for the side it is given, takes a title's defaults from
 * TTitulosFinanceiros and, for an existing code, copies the stored values over them before filling
 * the screen. FTitulo holds that starting state. On saving, Digitado lays the screen's values over
 * a copy of it, Conferir checks the result and Gravar stores it. The dialog is accepted only after
 * a successful store, and each refusal or error leaves it open with the typing intact.
 */
#include "TFrmIncluirTitulo.h"

#include "LookupFinanceiro.h"
#include "lookup/TIDBEditDialog.h"

#include "domain/TErrosDominio.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// Makes a line edit that accepts only typing matching the whole pattern. With [0-9]* the text 120
// is accepted and a minus sign is refused, while an empty field still passes, so callers must cope
// with no number. The validator is owned by the edit and goes away with it.
QLineEdit* campoNumero(QWidget* parent, const char* nome, const QString& padrao)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(padrao), e));
    return e;
}

// The credit bureau listings: stored value and caption.
const std::pair<const char*, const char*> kProtestos[] = {
    {"NAO", "NÃO"}, {"SERASA", "SERASA"}, {"SPC", "SPC"}, {"CARTORIO", "CARTÓRIO"}, {"OUTROS", "OUTROS"}};

} // namespace

TFrmIncluirTitulo::TFrmIncluirTitulo(TLadoTitulo aLado, int aEmpresa, int aCodigo, int aPessoa, QWidget* parent)
    : QDialog(parent), FLado(aLado), FEmpresa(aEmpresa)
{
    // The side decides captions, object name, which person field is built and whether the credit
    // bureau group exists. The rest of the layout is shared, so a change to it touches both kinds
    // of title.
    const bool receber = FLado == TLadoTitulo::Receber;
    setObjectName(receber ? QStringLiteral("FrmIncluirCtaReceber") : QStringLiteral("FrmIncluirCtaPagar"));
    setWindowTitle(receber ? QStringLiteral("Lançar Contas a Receber") : QStringLiteral("Contas a Pagar"));
    auto* v = new QVBoxLayout(this);
    lblTitulo = new QLabel(receber ? QStringLiteral("Lançar Contas a Receber") : QStringLiteral("Lançar Contas a Pagar"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setBold(true);
    lblTitulo->setFont(fonteTitulo);
    v->addWidget(lblTitulo);
    auto* g = new QGridLayout();
    v->addLayout(g);
    // A receivable gets a plain numeric field and a payable gets the supplier lookup. The cast
    // gives both branches of the conditional the same pointer type.
    edtPessoa = zorv::ui::labelled(g, 0, 0, receber ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"),
                                   receber ? campoNumero(this, "edtPessoa", QStringLiteral("[0-9]*"))
                                           : static_cast<QLineEdit*>(LookupFornecedor(this, "edtPessoa")));
    lblNomePessoa = zorv::ui::labelled(g, 0, 1, QString(), new QLabel(this), 3);
    const TLookupFinanceiro vendedor = LookupVendedor(this, "edtVendedor");
    edtVendedor = vendedor.Codigo;
    zorv::ui::labelled(g, 1, 0, QStringLiteral("Vendedor"), vendedor.Caixa, 2);
    // The seller box is hidden for a payable, not left out, because Digitado reads edtVendedor on
    // both sides.
    vendedor.Caixa->setVisible(receber);
    lblData = zorv::ui::labelled(g, 1, 2, QStringLiteral("Data"), new QLabel(this));
    edtVencimento = zorv::ui::labelled(g, 1, 3, QStringLiteral("Vencimento"), new QDateEdit(this));
    edtVencimento->setObjectName(QStringLiteral("edtVencimento"));
    edtVencimento->setCalendarPopup(true);
    edtVencimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtNotaFiscal = zorv::ui::labelled(g, 2, 0, QStringLiteral("Nota Fiscal"), new QLineEdit(this));
    edtNotaFiscal->setMaxLength(20);
    edtDocumento = zorv::ui::labelled(g, 2, 1, QStringLiteral("Documento"), new QLineEdit(this));
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtDocumento->setMaxLength(26);
    edtNossoNumero = zorv::ui::labelled(g, 2, 2, QStringLiteral("Nosso Número"), new QLineEdit(this));
    edtNossoNumero->setMaxLength(30);
    edtValor = zorv::ui::labelled(g, 2, 3, QStringLiteral("Valor:"), campoNumero(this, "edtValor", QStringLiteral("[0-9.,]*")));
    edtValor->setAlignment(Qt::AlignRight);
    const TLookupFinanceiro plano = LookupPlanoContas(this, "edtPlanoConta");
    edtPlanoConta = plano.Codigo;
    zorv::ui::labelled(g, 3, 0, QStringLiteral("Plano de Contas"), plano.Caixa, 4);
    edtHistorico = zorv::ui::labelled(g, 5, 0, QStringLiteral("Histórico [aparece nos relatórios]:"), new QLineEdit(this), 4);
    edtHistorico->setObjectName(QStringLiteral("edtHistorico"));
    edtHistorico->setMaxLength(500);
    mmObservacao = zorv::ui::labelled(g, 6, 0, QStringLiteral("Observação:"), new QPlainTextEdit(this), 4);
    // The group is created even for a payable, where it stays without buttons, so that Digitado
    // can ask it for a checked id without testing the side.
    grpProtesto = new QButtonGroup(this);
    if (receber) {
        auto* box = new QGroupBox(QStringLiteral("Inclusão no Serviço de Proteção ao Crédito"), this);
        auto* bl = new QHBoxLayout(box);
        int id = 0;
        for (const auto& [valor, texto] : kProtestos) {
            auto* rb = new QRadioButton(QString::fromUtf8(texto), box);
            rb->setObjectName(QStringLiteral("rb") + QString::fromLatin1(valor));
            // The button id is the position in kProtestos, and both the preselection and Digitado
            // rely on that: SPC is the third entry, so its button has id 2.
            grpProtesto->addButton(rb, id++);
            bl->addWidget(rb);
        }
        v->addWidget(box);
    }
    auto* botoes = new QHBoxLayout();
    botoes->addStretch();
    auto* salvar = zorv::ui::pushButton(this, "btnSalvar", QStringLiteral("Salvar | F5"), botoes);
    auto* cancelar = zorv::ui::pushButton(this, "btnCancelar", QStringLiteral("Cancelar | F4"), botoes);
    // With auto-default off, Enter in a field does not press Salvar or Cancelar.
    salvar->setAutoDefault(false);
    cancelar->setAutoDefault(false);
    connect(salvar, &QPushButton::clicked, this, [this] { Salvar(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    v->addLayout(botoes);

    // Novo's defaults come first, and a stored title then replaces them field by field. A field
    // added to the dialog has to be added here, in the filling below and in Digitado, or its value
    // is lost on the way.
    FTitulo = TTitulosFinanceiros::Novo(FLado, aPessoa);
    if (aCodigo > 0) {
        try {
            const TTitulo t = TTitulosFinanceiros::Carregar(conexao(), FLado, FEmpresa, aCodigo);
            FTitulo.Codigo = t.Codigo;
            FTitulo.Pessoa = t.Pessoa;
            FTitulo.Vendedor = t.Vendedor;
            FTitulo.Data = t.Data;
            FTitulo.Vencimento = t.Vencimento;
            FTitulo.NotaFiscal = t.NotaFiscal;
            FTitulo.Documento = t.Documento;
            FTitulo.NossoNumero = t.NossoNumero;
            FTitulo.Valor = t.Valor;
            FTitulo.IdPlanoConta = t.IdPlanoConta;
            FTitulo.Historico = t.Historico;
            FTitulo.Observacao = t.Observacao;
            FTitulo.ProtestoStatus = t.ProtestoStatus;
        } catch (const std::exception& e) {
            TSistemaMensagens::Erro(zorv::messageOf(e));
        }
    }
    // The customer comes from the browse window; a supplier may be typed when none was chosen.
    edtPessoa->setText(FTitulo.Pessoa > 0 ? QString::number(FTitulo.Pessoa) : QString());
    edtPessoa->setReadOnly(receber || FTitulo.Pessoa > 0);
    // Shows the name for the typed code. It runs at each change of the text, so a failed lookup is
    // swallowed instead of raising a box for every key; the label then keeps its last text.
    const auto nome = [this] {
        try {
            lblNomePessoa->setText(TTitulosFinanceiros::NomePessoa(conexao(), FLado, edtPessoa->text().toInt()));
        } catch (const std::exception&) {}
    };
    connect(edtPessoa, &QLineEdit::textChanged, this, nome);
    // The text was set before the signal was connected, so the first name has to be asked for by
    // hand.
    nome();
    edtVendedor->setText(FTitulo.Vendedor > 0 ? QString::number(FTitulo.Vendedor) : QString());
    lblData->setText(FTitulo.Data.toString(QStringLiteral("dd/MM/yyyy")));
    edtVencimento->setDate(FTitulo.Vencimento);
    edtNotaFiscal->setText(FTitulo.NotaFiscal);
    edtDocumento->setText(FTitulo.Documento);
    edtNossoNumero->setText(FTitulo.NossoNumero);
    // A zero value leaves the field empty, ready for typing.
    edtValor->setText(FTitulo.Valor.isZero() ? QString() : FTitulo.Valor.format(2, false));
    edtPlanoConta->setText(FTitulo.IdPlanoConta > 0 ? QString::number(FTitulo.IdPlanoConta) : QString());
    edtHistorico->setText(FTitulo.Historico);
    mmObservacao->setPlainText(FTitulo.Observacao);
    for (int i = 0; i < int(std::size(kProtestos)); ++i)
        if (FTitulo.ProtestoStatus == QString::fromLatin1(kProtestos[i].first) && grpProtesto->button(i))
            grpProtesto->button(i)->setChecked(true);
}

// Starts from a copy of FTitulo so that what the user cannot edit, such as the code and the date
// shown in a label, goes through unchanged. Empty numeric fields become 0.
TTituloDigitado TFrmIncluirTitulo::Digitado() const
{
    TTituloDigitado t = FTitulo;
    t.Pessoa = edtPessoa->text().toInt();
    t.Vendedor = edtVendedor->text().toInt();
    t.Vencimento = edtVencimento->date();
    t.NotaFiscal = edtNotaFiscal->text();
    t.Documento = edtDocumento->text();
    t.NossoNumero = edtNossoNumero->text();
    // Text that cannot be read as an amount becomes zero and is left for Conferir to judge.
    t.Valor = TMovimentacaoBancaria::LerValor(edtValor->text()).value_or(Money());
    t.IdPlanoConta = edtPlanoConta->text().toInt();
    t.Historico = edtHistorico->text();
    t.Observacao = mmObservacao->toPlainText();
    const int id = grpProtesto->checkedId();
    // No checked button gives id -1, which is what a payable has, and is stored as NAO.
    t.ProtestoStatus = id >= 0 ? QString::fromLatin1(kProtestos[id].first) : QStringLiteral("NAO");
    return t;
}

// Returns true only when the title was stored and the dialog accepted. The checks run before the
// connection is used.
bool TFrmIncluirTitulo::Salvar()
{
    const TTituloDigitado t = Digitado();
    QString mensagem;
    const TCampoTitulo campo = TTitulosFinanceiros::Conferir(t, &mensagem);
    if (campo != TCampoTitulo::Nenhum) {
        TSistemaMensagens::Informar(mensagem);
        // Puts the cursor on the refused field; a field not named in this chain falls to the due
        // date.
        QWidget* foco = campo == TCampoTitulo::Pessoa      ? static_cast<QWidget*>(edtPessoa)
                        : campo == TCampoTitulo::Documento ? static_cast<QWidget*>(edtDocumento)
                        : campo == TCampoTitulo::Valor     ? static_cast<QWidget*>(edtValor)
                                                           : static_cast<QWidget*>(edtVencimento);
        foco->setFocus();
        return false;
    }
    try {
        // Keeps the code that Gravar returns, so the caller can read it through Codigo() after the
        // dialog closes.
        FTitulo.Codigo = TTitulosFinanceiros::Gravar(conexao(), FEmpresa, t);
    } catch (const std::exception& e) {
        // A domain error is shown as information under its own title, and other exceptions as
        // errors.
        if (const auto* d = dynamic_cast<const TErroDominio*>(&e))
            TSistemaMensagens::Informar(d->message(), d->Titulo());
        else
            TSistemaMensagens::Erro(zorv::messageOf(e));
        return false;
    }
    accept();
    return true;
}

// F5 and F4 do the same as the two buttons. Other keys go to QDialog, which among other things
// closes on Esc.
void TFrmIncluirTitulo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        Salvar();
        return;
    }
    if (e->key() == Qt::Key_F4) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
