/*
 * Builds and runs the dialog that settles, reverses or just shows one receivable or payable title.
 * The constructor lays out the fields, loads the title into FTitulo and ends in Mostrar(), which
 * fills the fields and enables what FModo permits. Edits to a rate or charge pass through
 * Valores() to the domain calculation and back into the labels and the paid amount. The actions
 * gather the fields into a request for TBaixaTitulos and close with accept() once the posting
 * returns; a refusal or failure leaves the dialog open with the input intact.
 */
#include "TFrmBaixaTitulo.h"

#include "GradeFinanceira.h"
#include "LookupFinanceiro.h"
#include "lookup/TIDBEditDialog.h"

#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "foundation/TConexaoPrograma.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using zorv::Money;

namespace {

using programa::conexao;

// Domain refusals appear as information under their own heading, other exceptions as errors. The
// cast looks at the real type behind the reference, so callers can catch plain std::exception and
// still get the right box.
void mostrarErro(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const TErroDominio*>(&e))
        TSistemaMensagens::Informar(d->message(), d->Titulo());
    else
        TSistemaMensagens::Erro(zorv::messageOf(e));
}

} // namespace

// The handlers are already connected when Mostrar() fills the fields at the end. setText() does
// not emit textEdited, so loading starts no recalculation by itself; Mostrar() asks for one when
// settling.
TFrmBaixaTitulo::TFrmBaixaTitulo(TLadoTitulo aLado, TContextoFinanceiro aContexto, int aCodigo, TModoBaixa aModo, int aCaixa,
                                 const QString& aNomePessoa, QWidget* parent)
    : QDialog(parent)
    , FLado(aLado)
    , FContexto(std::move(aContexto))
    , FCodigo(aCodigo)
    , FModo(aModo)
    , FCaixa(aCaixa)
    , FNomePessoa(aNomePessoa)
{
    const bool receber = FLado == TLadoTitulo::Receber;
    setObjectName(receber ? QStringLiteral("FrmCtaReceberBaixas") : QStringLiteral("FrmCtaPagarBaixas"));
    setWindowTitle(receber ? QStringLiteral("Contas a Receber - Recebimento de Titulos")
                           : QStringLiteral("Contas a Pagar - Pagamento de Titulos"));
    auto* v = new QVBoxLayout(this);
    pnlCampos = new QWidget(this);
    pnlCampos->setObjectName(QStringLiteral("pnlCampos"));
    auto* g = new QGridLayout(pnlCampos);
    g->setContentsMargins(0, 0, 0, 0);
    v->addWidget(pnlCampos);

    lblData = zorv::ui::labelled(g, 0, 0, QStringLiteral("Data:"), new QLabel(pnlCampos));
    lblVencimento = zorv::ui::labelled(g, 0, 1, QStringLiteral("Vencimento:"), new QLabel(pnlCampos));
    edtDocumento = zorv::ui::labelled(g, 0, 2, QStringLiteral("Documento:"), new QLineEdit(pnlCampos));
    edtNossoNumero = zorv::ui::labelled(g, 0, 3, QStringLiteral("Nosso Número:"), new QLineEdit(pnlCampos));
    edtDocumento->setEnabled(false);
    edtNossoNumero->setEnabled(false);
    lblPessoa =
        zorv::ui::labelled(g, 1, 0, receber ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"), new QLabel(pnlCampos), 4);
    edtDesconto = zorv::ui::labelled(g, 2, 0, QStringLiteral("Desconto %"), campoValor(pnlCampos, "edtDesconto"));
    edtJuros = zorv::ui::labelled(g, 2, 1, QStringLiteral("Juros %"), campoValor(pnlCampos, "edtJuros"));
    edtMulta = zorv::ui::labelled(g, 2, 2, QStringLiteral("Valor Multa:"), campoValor(pnlCampos, "edtMulta"));
    edtCartorio = zorv::ui::labelled(g, 2, 3, QStringLiteral("Despesas Cartório:"), campoValor(pnlCampos, "edtCartorio"));
    edtOutras = zorv::ui::labelled(g, 3, 0, QStringLiteral("Outras Despesas"), campoValor(pnlCampos, "edtOutras"));
    lblDescontoValor = zorv::ui::labelled(g, 3, 1, QStringLiteral("Valor Desconto"), new QLabel(pnlCampos));
    lblDespesaTotal = zorv::ui::labelled(g, 3, 2, QStringLiteral("Despesa Total"), new QLabel(pnlCampos));
    lblValorDocumento = zorv::ui::labelled(g, 3, 3, QStringLiteral("Valor Documento"), new QLabel(pnlCampos));
    edtDataPagto = zorv::ui::labelled(g, 4, 0, receber ? QStringLiteral("Data Recebimento") : QStringLiteral("Data Pagamento"),
                                      new QDateEdit(pnlCampos));
    edtDataPagto->setObjectName(QStringLiteral("edtDataPagto"));
    edtDataPagto->setCalendarPopup(true);
    edtDataPagto->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtValorPago = zorv::ui::labelled(g, 4, 1, receber ? QStringLiteral("Valor Recebido") : QStringLiteral("Valor Pago"),
                                      campoValor(pnlCampos, "edtValorPago"));
    cbContaRecebimento = zorv::ui::labelled(g, 4, 2, QStringLiteral("Conta Para Recebimento"), new QComboBox(pnlCampos));
    cbContaRecebimento->setObjectName(QStringLiteral("cbContaRecebimento"));
    // The order must match TDestinoBaixa, because actBaixar() casts the index to that enum.
    // Mostrar() also counts on CAIXA at 0, BANCO at 1 and, for receivables, NAO in last place.
    cbContaRecebimento->addItems({QStringLiteral("CAIXA"), QStringLiteral("BANCO")});
    if (receber) cbContaRecebimento->addItem(QStringLiteral("NAO"));

    grpDestino = new QGroupBox(QStringLiteral("Destino da Conta:"), pnlCampos);
    auto* gd = new QHBoxLayout(grpDestino);
    gd->addWidget(new QLabel(QStringLiteral("Debitar em Conta Corrente"), grpDestino));
    cbContaCorrente = new QComboBox(grpDestino);
    cbContaCorrente->setObjectName(QStringLiteral("cbContaCorrente"));
    gd->addWidget(cbContaCorrente, 1);
    g->addWidget(grpDestino, 10, 0, 1, 4);
    const TLookupFinanceiro plano = LookupPlanoContas(pnlCampos, "edtPlanoConta");
    edtPlanoConta = plano.Codigo;
    zorv::ui::labelled(g, 6, 0, QStringLiteral("Plano de Contas"), plano.Caixa, 4);
    mmHistorico = zorv::ui::labelled(g, 7, 0, QStringLiteral("Histórico"), new QPlainTextEdit(pnlCampos), 2);
    mmObservacoes = zorv::ui::labelled(g, 7, 2, QStringLiteral("Observações"), new QPlainTextEdit(pnlCampos), 2);
    mmHistorico->setObjectName(QStringLiteral("mmHistorico"));
    mmObservacoes->setObjectName(QStringLiteral("mmObservacoes"));

    auto* botoes = new QHBoxLayout();
    btnBaixar = zorv::ui::pushButton(this, "btnBaixar", QStringLiteral("&Baixar (F4)"), botoes);
    btnEstornar = zorv::ui::pushButton(this, "btnEstornar", QStringLiteral("Estornar (F6)"), botoes);
    btnCancelar = zorv::ui::pushButton(this, "btnCancelar", QStringLiteral("&Cancelar (F5)"), botoes);
    botoes->addStretch();
    btnSair = zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sai&r (Esc)"), botoes);
    v->addLayout(botoes);
    // Push buttons inside a QDialog are auto-default, so without this Enter in a field could click
    // one of them, for instance start a settlement.
    for (QPushButton* b : {btnBaixar, btnEstornar, btnCancelar, btnSair}) b->setAutoDefault(false);
    connect(btnBaixar, &QPushButton::clicked, this, [this] { actBaixar(); });
    connect(btnEstornar, &QPushButton::clicked, this, [this] { actEstornar(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { actCancelar(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);

    // The figures follow every change of a rate or a charge, not only leaving the discount.
    for (QLineEdit* e : {edtDesconto, edtJuros, edtMulta, edtCartorio, edtOutras})
        connect(e, &QLineEdit::textEdited, this, [this] { CalcularValorPago(); });
    // While settling, the bank account can be picked just for the BANCO destination. In the other
    // modes the group stays enabled here, but Mostrar() disables the whole panel around it.
    connect(cbContaRecebimento, &QComboBox::currentIndexChanged, this, [this](int i) {
        grpDestino->setEnabled(i == static_cast<int>(TDestinoBaixa::Banco) || FModo != TModoBaixa::Baixar);
    });

    try {
        // The blank entry carries code 0, meaning no account chosen. It must stay first, since
        // Mostrar() falls back to index 0 when the title's account is not in the list.
        cbContaCorrente->addItem(QString(), 0);
        for (const TContaBancaria& c : TMovimentacaoBancaria::Contas(conexao(), FContexto.Empresa))
            cbContaCorrente->addItem(c.Descricao, c.Codigo);
        FTitulo = TTitulosFinanceiros::Carregar(conexao(), FLado, FContexto.Empresa, FCodigo);
    } catch (const std::exception& e) {
        mostrarErro(e);
        // A failure while listing the accounts also ends here, before the title is read. With no
        // valid Codigo in the empty title, actBaixar() and actEstornar() stop at their first check
        // on it.
        FTitulo = TTitulo{};
    }
    Mostrar();
}

QString TFrmBaixaTitulo::Prefixo() const
{
    return FLado == TLadoTitulo::Receber ? QStringLiteral("Contas a Receber") : QStringLiteral("Contas a Pagar");
}

// Other values of Quitado, such as the empty one after a failed load, leave the caption as it was.
void TFrmBaixaTitulo::AtualizarTitulo()
{
    if (FTitulo.Quitado == u"SIM")
        setWindowTitle(Prefixo() + QStringLiteral(" - [Titulo já foi baixado]"));
    else if (FTitulo.Quitado == u"NAO")
        setWindowTitle(Prefixo() + QStringLiteral(" - [Titulo Aberto]"));
}

// Fills the widgets from FTitulo and sets what the mode allows. It depends on both combos being
// filled already, because it selects entries in them by index and by account code.
void TFrmBaixaTitulo::Mostrar()
{
    const TTitulo& t = FTitulo;
    const bool baixar = FModo == TModoBaixa::Baixar;
    lblData->setText(TFormatos::TextoData(t.Data));
    lblVencimento->setText(TFormatos::TextoData(t.Vencimento));
    edtDocumento->setText(t.Documento);
    edtNossoNumero->setText(t.NossoNumero);
    QString pessoa = t.Pessoa > 0 ? QString::number(t.Pessoa) : QString();
    // The name is a courtesy: if its lookup fails, the error is dropped and the person's code
    // alone is shown, so the title can still be worked on. A name given by the caller saves the
    // query.
    try {
        const QString nome = FNomePessoa.isEmpty() ? TTitulosFinanceiros::NomePessoa(conexao(), FLado, t.Pessoa) : FNomePessoa;
        if (!nome.isEmpty()) pessoa += QStringLiteral(" - ") + nome;
    } catch (const std::exception&) {}
    lblPessoa->setText(pessoa);
    // Zero rates and charges are shown as blank fields rather than 0,00, ready for typing.
    edtDesconto->setText(t.Desconto.isZero() ? QString() : t.Desconto.format(2, false));
    edtJuros->setText(t.Juros.isZero() ? QString() : t.Juros.format(2, false));
    edtMulta->setText(t.Multa.isZero() ? QString() : t.Multa.format(2, false));
    edtCartorio->setText(t.Cartorio.isZero() ? QString() : t.Cartorio.format(2, false));
    edtOutras->setText(t.Boleto.isZero() ? QString() : t.Boleto.format(2, false));
    lblValorDocumento->setText(t.Valor.format(2));
    // Settling proposes today even if the title holds an earlier payment date. The other modes
    // show the stored date, with today standing in when there is none.
    edtDataPagto->setDate(baixar || !t.DataPagamento.isValid() ? QDate::currentDate() : t.DataPagamento);
    edtPlanoConta->setText(t.IdPlanoConta > 0 ? QString::number(t.IdPlanoConta) : QString());
    mmHistorico->setPlainText(t.Historico);
    mmObservacoes->setPlainText(t.Observacao);
    // Settling starts on the register; a settled title shows where its money went.
    const int destino = baixar || t.BancoCaixa == u"CAIXA" ? 0 : t.BancoCaixa == u"BANCO" ? 1 : cbContaRecebimento->count() - 1;
    // When not settling, a destination that is neither CAIXA nor BANCO selects the last entry: a
    // receivable has three, so index 2, NAO.
    cbContaRecebimento->setCurrentIndex(destino);
    cbContaCorrente->setCurrentIndex(qMax(0, cbContaCorrente->findData(t.ContaCredito)));
    // Set directly because the combo emits nothing when the index does not change: it already
    // stands at 0 after construction, so choosing CAIXA would not run the handler.
    grpDestino->setEnabled(destino == 1 || !baixar);
    if (baixar)
        CalcularValorPago();
    else {
        // Outside settling the stored figures are shown as they were posted; recalculating would
        // replace the amount really paid with the computed one.
        lblDescontoValor->setText(t.DescontoValor.format(2));
        lblDespesaTotal->setText(t.DespesasTotal.format(2));
        edtValorPago->setText(t.ValorPago.format(2, false));
    }
    btnBaixar->setEnabled(baixar);
    btnEstornar->setEnabled(FModo == TModoBaixa::Estornar);
    btnCancelar->setEnabled(FModo != TModoBaixa::Visualizar);
    // Disabling the panel disables the fields inside it whatever their own state. The buttons
    // belong to the dialog, not the panel, so they keep the states set above.
    pnlCampos->setEnabled(baixar);
    AtualizarTitulo();
}

// Combines the title's face value with the rates and charges typed, lets the domain work out the
// discount and expense totals, then puts the typed paid amount on top.
TValoresBaixa TFrmBaixaTitulo::Valores() const
{
    TValoresBaixa v;
    v.Valor = FTitulo.Valor;
    v.Desconto = valorDe(edtDesconto);
    v.Juros = valorDe(edtJuros);
    v.Multa = centavosDe(edtMulta);
    v.Cartorio = centavosDe(edtCartorio);
    v.Boleto = centavosDe(edtOutras);
    v = TBaixaTitulos::CalcularValorPago(v);
    // This has to follow the calculation, which fills in ValorPago itself. Otherwise a partial
    // payment typed by the user would be lost: with 100,00 computed and 60,00 typed, the result
    // must carry 60,00.
    v.ValorPago = centavosDe(edtValorPago);
    return v;
}

// Valores() returns the typed paid amount, so the calculation runs once more to get the computed
// one, which then overwrites the field. A partial amount therefore has to be typed after the rates
// and charges; edtValorPago has no handler of its own, so typing there changes nothing else.
void TFrmBaixaTitulo::CalcularValorPago()
{
    TValoresBaixa v = Valores();
    v = TBaixaTitulos::CalcularValorPago(v);
    lblDescontoValor->setText(v.DescontoValor.format(2));
    lblDespesaTotal->setText(v.DespesasTotal.format(2));
    edtValorPago->setText(v.ValorPago.format(2, false));
}

// The cursor goes to the field a refusal is about.
void TFrmBaixaTitulo::Focar(TCampoBaixa aCampo)
{
    // The casts give the branches a common type, which the conditional operator needs. A field not
    // listed yields null and the focus stays where it is.
    QWidget* w = aCampo == TCampoBaixa::DataPagamento  ? static_cast<QWidget*>(edtDataPagto)
                 : aCampo == TCampoBaixa::ValorPago    ? static_cast<QWidget*>(edtValorPago)
                 : aCampo == TCampoBaixa::Destino      ? static_cast<QWidget*>(cbContaRecebimento)
                 : aCampo == TCampoBaixa::ContaCredito ? static_cast<QWidget*>(cbContaCorrente)
                                                       : nullptr;
    if (w) w->setFocus();
}

// Runs in a fixed order: confirmations, collecting the fields, a check of the figures, the
// question about the remainder, then the posting. Up to the call to Baixar() the user can still
// back out of a payable at its confirmations.
void TFrmBaixaTitulo::actBaixar()
{
    // The method is public, so the mode is checked here too and not left to the button's enabled
    // state.
    if (FModo != TModoBaixa::Baixar) return;
    const bool receber = FLado == TLadoTitulo::Receber;
    if (FTitulo.Codigo <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Primeiro você deve localize um documento"));
        return;
    }
    if (!receber
        && !TSistemaMensagens::Confirmar(QStringLiteral("Contas a Pagar\r\nDeseja realmente BAIXAR essa parcela?"),
                                         QStringLiteral("Confirmação")))
        return;
    TDadosBaixa d;
    d.Lado = FLado;
    d.Codigo = FTitulo.Codigo;
    d.DataPagamento = edtDataPagto->date();
    d.Valores = Valores();
    d.PlanoConta = edtPlanoConta->text().toInt();
    d.Destino = static_cast<TDestinoBaixa>(cbContaRecebimento->currentIndex());
    d.ContaCredito = cbContaCorrente->currentData().toInt();
    d.Caixa = FCaixa;
    d.Historico = mmHistorico->toPlainText();
    d.Observacao = mmObservacoes->toPlainText();
    d.NomePessoa = FNomePessoa;
    // A payable settled with nothing paid needs a second confirmation. Declining returns to the
    // amount field; accepting sets AceitarValorZero so the request states that the zero is
    // intended. A receivable gets no such question and goes on with the flag untouched.
    if (!receber && d.Valores.ValorPago <= Money()) {
        if (!TSistemaMensagens::Confirmar(
                QStringLiteral("Contas a Pagar\r\nCampo Valor Pago está sem valor, deseja realmente BAIXAR este titulo?"),
                QStringLiteral("Confirmação"))) {
            edtValorPago->setFocus();
            return;
        }
        d.AceitarValorZero = true;
    }
    try {
        // Conferir() comes first because its result tells whether the payment covers the whole
        // title, and the question must be answered before the posting starts.
        const TApuracaoBaixa a = TBaixaTitulos::Conferir(conexao(), FContexto, d);
        // Answering no does not stop the settlement: GerarParcela stays false and the posting goes
        // ahead without the instalment. When the payment is whole, nothing is asked.
        if (!a.Integral())
            d.GerarParcela =
                TSistemaMensagens::Confirmar(TBaixaTitulos::PerguntaParcela(FLado, a), QStringLiteral("Confirmação"));
        const TResultadoBaixa r = TBaixaTitulos::Baixar(conexao(), FContexto, d);
        // Kept in step with the posting so that callers reading Titulo() after the dialog closes
        // see the new state.
        FTitulo.Quitado = r.Quitado ? QStringLiteral("SIM") : QStringLiteral("NAO");
        AtualizarTitulo();
        // The receivable just settled says so in its own words.
        if (receber && r.Quitado) setWindowTitle(QStringLiteral("Contas a Receber - [Titulo baixado]"));
    } catch (const TErroCampoBaixa& e) {
        // This handler must stand before the std::exception one, which would otherwise take the
        // error too and lose the field to focus.
        mostrarErro(e);
        Focar(e.Campo());
        return;
    } catch (const std::exception& e) {
        mostrarErro(e);
        return;
    }
    TSistemaMensagens::Avisar(QStringLiteral("Baixa realizada com sucesso!"));
    accept();
}

// Follows the same path as settling but sends no amounts or dates, just the title's identity, the
// register and the person's name.
void TFrmBaixaTitulo::actEstornar()
{
    if (FModo != TModoBaixa::Estornar) return;
    const bool receber = FLado == TLadoTitulo::Receber;
    if (FTitulo.Codigo <= 0) {
        TSistemaMensagens::Avisar(QStringLiteral("Primeiro você deve localize um documento"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(receber ? QStringLiteral("Confirma estorno do documento?")
                                              : QStringLiteral("Conta a Pagar\rConfirma estorno do documento?"),
                                      QStringLiteral("Confirmação")))
        return;
    TDadosEstorno d;
    d.Lado = FLado;
    d.Codigo = FTitulo.Codigo;
    d.Caixa = FCaixa;
    d.NomePessoa = FNomePessoa;
    QString mensagem;
    try {
        const TResultadoEstorno r = TBaixaTitulos::Estornar(conexao(), FContexto, d);
        // Cancelado is tested first and wins if Aberto is set as well. With neither set, the title
        // still counts as settled, for which SIM is kept.
        FTitulo.Quitado = r.Cancelado ? QStringLiteral("CENCELADO") : r.Aberto ? QStringLiteral("NAO") : QStringLiteral("SIM");
        mensagem = r.Mensagem;
        AtualizarTitulo();
    } catch (const std::exception& e) {
        mostrarErro(e);
        return;
    }
    // The wording comes from the reversal's own result, so it can differ with the outcome.
    TSistemaMensagens::Avisar(mensagem);
    accept();
}

// Leaves without touching the database: the caption goes back to the plain prefix and the dialog
// closes as rejected, so a caller can tell it from a completed action.
void TFrmBaixaTitulo::actCancelar()
{
    if (FModo == TModoBaixa::Visualizar) return;
    edtDocumento->clear();
    setWindowTitle(Prefixo());
    reject();
}

// The shortcuts obey the buttons' enabled state, so they follow the mode set in Mostrar(). F4, F5
// and F6 are swallowed even when their button is disabled; other keys go to QDialog, which closes
// the dialog on Esc.
void TFrmBaixaTitulo::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4:
        if (btnBaixar->isEnabled()) actBaixar();
        return;
    case Qt::Key_F5:
        if (btnCancelar->isEnabled()) actCancelar();
        return;
    case Qt::Key_F6:
        if (btnEstornar->isEnabled()) actEstornar();
        return;
    default: QDialog::keyPressEvent(e);
    }
}
