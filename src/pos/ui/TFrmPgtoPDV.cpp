/*
 * Collects the payments of one sale until they cover it. Pagamento holds the amounts and the
 * rules; the window asks it whether a kind of payment is allowed, opens the dialog of that kind
 * and shows the new totals through AtualizarValores. Cash and PIX are added in memory with
 * Receber, while cards, instalments and cheques are written as receivables by their dialogs and
 * read back by LerRecebiveis. ConcluirPagamento closes with Accepted once the sale is covered, and
 * Cancelar closes with Rejected after the payments were cleared.
 */
#include "TFrmPgtoPDV.h"

#include "TFrmGeraParcelasPDV.h"
#include "TFrmGerarParcelaCartao.h"
#include "TFrmPagamentoPIXPDV.h"
#include "TFrmReceberChequePDV.h"
#include "TFrmRecebimento.h"
#include "TSessaoPDV.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::Money;

namespace {

// The caller's connection wins, else the program's shared one. With neither it throws from the
// constructor's initialiser list, so no window exists without a connection.
zorv::db::Connection& conexaoPadrao(zorv::db::Connection* c)
{
    if (c) return *c;
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("Sem conexão com o banco de dados."));
    return dmConexao->DBConexao;
}

// Gives back the label through valor and returns the box around it, so a caller can hide the title
// and the amount together, as is done for the change and the discount.
QWidget* caixaValor(QWidget* pai, const QString& titulo, QLabel*& valor, const char* nome)
{
    auto* box = new QGroupBox(titulo, pai);
    valor = new QLabel(box);
    valor->setObjectName(QLatin1String(nome));
    valor->setAlignment(Qt::AlignCenter);
    QFont f = valor->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    valor->setFont(f);
    (new QVBoxLayout(box))->addWidget(valor);
    return box;
}

// Company, terminal and user of the program's session, for the receivables the dialogs write.
TContextoVenda contextoDaSessao()
{
    const TContextoCaixa c = ContextoCaixaDaSessao();
    // A session without a company counts as company 1: Empresa 0 gives 1, Empresa 3 stays 3.
    return {c.Empresa > 0 ? c.Empresa : 1, c.Terminal, c.UsuarioID, c.NomeUsuario};
}

} // namespace

// Builds the controls first and loads the sale last, because showing the totals writes to the
// labels. An error while loading leaves the constructor, and the caller gets no window.
TFrmPgtoPDV::TFrmPgtoPDV(int aIDVenda, QWidget* parent, zorv::db::Connection* aConexao)
    : QDialog(parent), m_conexao(conexaoPadrao(aConexao))
{
    setObjectName(QStringLiteral("FrmPgtoPDV"));
    setWindowTitle(QStringLiteral("Fecharmento da Venda"));
    resize(800, 500);

    auto* formas = new QGroupBox(QStringLiteral("Formas de Pagamento"), this);
    // The texts carry accents and come as plain literals, hence fromUtf8; the object names are
    // ASCII.
    auto botao = [&](const char* texto, const char* nome) {
        auto* b = new QPushButton(QString::fromUtf8(texto), formas);
        b->setObjectName(QLatin1String(nome));
        // Enter on a focused button must not start a payment by accident; the function keys and
        // the mouse do that.
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
        return b;
    };
    btnDinheiro = botao(" F1 - Dinheiro", "btnDinheiro");
    btnDebito = botao(" F2 - Cartão Débito", "btnDebito");
    btnCredito = botao(" F3 - Cartão Crédito", "btnCredito");
    btnParcelado = botao("F4 - Parcelar (Crediário)", "btnParcelado");
    btnCheque = botao("F6 - Cheque (Crediário)", "btnCheque");
    btnPIX = botao("F7 - PIX", "btnPIX");
    btnConcluir = botao("F5 - Concluir Venda", "btnConcluir");
    auto* lf = new QVBoxLayout(formas);
    for (QPushButton* b : {btnDinheiro, btnDebito, btnCredito, btnParcelado, btnCheque, btnPIX}) lf->addWidget(b);
    lf->addStretch(1);
    lf->addWidget(btnConcluir);

    auto* detalhe = new QGroupBox(QStringLiteral(" [Detalhamento]"), this);
    MemRecebimento = new QPlainTextEdit(detalhe);
    MemRecebimento->setObjectName(QStringLiteral("MemRecebimento"));
    MemRecebimento->setReadOnly(true);
    // Without the focus the text box takes none of the keys meant for the window.
    MemRecebimento->setFocusPolicy(Qt::NoFocus);
    MemRecebimento->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Equal-width characters, with wrapping off, keep each line of Detalhamento on one row and its
    // columns aligned.
    MemRecebimento->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    (new QVBoxLayout(detalhe))->addWidget(MemRecebimento);

    auto* valores = new QVBoxLayout;
    valores->addWidget(caixaValor(this, QStringLiteral("A PAGAR"), lblAPagar, "lblAPagar"));
    valores->addWidget(caixaValor(this, QStringLiteral("RECEBIDO"), lblRecebido, "lblRecebido"));
    pnlDesconto = caixaValor(this, QStringLiteral("DESCONTO"), lblDesconto, "lblDesconto");
    valores->addWidget(pnlDesconto);
    valores->addWidget(caixaValor(this, QStringLiteral("RECEBER/RESTANTE"), lblRestante, "lblRestante"));
    valores->addStretch(1);
    pnlTroco = caixaValor(this, QStringLiteral("TROCO"), lblTroco, "lblTroco");
    valores->addWidget(pnlTroco);

    btnLimpar = new QPushButton(QStringLiteral("F11 - Limpar pagamentos"), this);
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {btnLimpar, btnSair}) b->setAutoDefault(false);

    auto* centro = new QHBoxLayout;
    centro->addWidget(formas);
    centro->addWidget(detalhe, 1);
    centro->addLayout(valores);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(btnLimpar);
    rodape->addStretch(1);
    rodape->addWidget(btnSair);
    auto* l = new QVBoxLayout(this);
    l->addLayout(centro, 1);
    l->addLayout(rodape);

    // Buttons and function keys call the same methods, so the checks belong in the methods and not
    // in these connections.
    connect(btnDinheiro, &QPushButton::clicked, this, [this] { ReceberDinheiro(); });
    connect(btnDebito, &QPushButton::clicked, this, [this] { ReceberCartaoDebito(); });
    connect(btnCredito, &QPushButton::clicked, this, [this] { ReceberCartaoCredito(); });
    connect(btnParcelado, &QPushButton::clicked, this, [this] { ReceberParcelado(); });
    connect(btnCheque, &QPushButton::clicked, this, [this] { ReceberCheque(); });
    connect(btnPIX, &QPushButton::clicked, this, [this] { ReceberPIX(); });
    connect(btnConcluir, &QPushButton::clicked, this, [this] { ConcluirPagamento(); });
    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        if (TSistemaMensagens::Confirmar(QStringLiteral("Limpar os pagamentos ja realizados?"), QStringLiteral("Confirmação")))
            LimparPagamentos();
    });
    connect(btnSair, &QPushButton::clicked, this, [this] { Cancelar(); });

    // The sale must be loaded before the totals are worked out. The amount to pay is written to
    // its label here alone; AtualizarValores refreshes the others.
    Pagamento.CarregarVenda(m_conexao, aIDVenda);
    lblAPagar->setText(TPagamentoPDV::TextoValor(Pagamento.FValorVenda));
    AtualizarValores();
}

// Blocks until the window closes and returns Accepted for a covered sale or Rejected for a
// cancelled payment.
int TFrmPgtoPDV::Executar()
{
    return zorv::ui::execModal(*this);
}

void TFrmPgtoPDV::AtualizarValores()
{
    // Recalculates first, as the labels below read the results. Call this method after every
    // change of Pagamento, or the window shows old amounts.
    Pagamento.AtualizarValores();
    lblRecebido->setText(TPagamentoPDV::TextoValor(Pagamento.FRecebido));
    lblRestante->setText(TPagamentoPDV::TextoValor(Pagamento.mReceber));
    lblTroco->setText(TPagamentoPDV::TextoValor(Pagamento.FTroco));
    lblDesconto->setText(TPagamentoPDV::TextoValor(Pagamento.FValDesconto));
    // The change and the discount have their boxes on screen only while they are above zero.
    pnlTroco->setVisible(Pagamento.FTroco > Money());
    pnlDesconto->setVisible(Pagamento.FValDesconto > Money());
    MemRecebimento->setPlainText(Pagamento.Detalhamento().join(u'\n'));
}

// Shows the reason of a refusal and returns true, so callers leave with "if (Recusar(...))
// return;". A permitted payment shows nothing and returns false.
bool TFrmPgtoPDV::Recusar(const TPagamentoPDV::TRecusa& r)
{
    if (!r.Recusado()) return false;
    TSistemaMensagens::Informar(r.Mensagem, r.Titulo);
    return true;
}

void TFrmPgtoPDV::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1: ReceberDinheiro(); return;
    case Qt::Key_F2: ReceberCartaoDebito(); return;
    case Qt::Key_F3: ReceberCartaoCredito(); return;
    case Qt::Key_F4: ReceberParcelado(); return;
    case Qt::Key_F5: ConcluirPagamento(); return;
    case Qt::Key_F6: ReceberCheque(); return;
    case Qt::Key_F7: ReceberPIX(); return;
    case Qt::Key_F11: LimparPagamentos(); return;
    // Escape is taken here because QDialog's own handling would close the window without clearing
    // the payments.
    case Qt::Key_Escape: Cancelar(); return;
    default: QDialog::keyPressEvent(e);
    }
}

// Cash goes straight into Pagamento with no receivable row. Unlike cards and PIX, the typed amount
// is not put to PodeReceberValor.
void TFrmPgtoPDV::ReceberDinheiro()
{
    if (Recusar(Pagamento.PodeReceber(TEspeciePagamento::Dinheiro))) return;
    const auto v = TFrmRecebimento::InformarValor(QStringLiteral("Dinheiro"), Pagamento.mReceber, this);
    // An input without a value, or one not above zero, leaves the payments as they were.
    if (!v || *v <= Money()) return;
    Pagamento.Receber(TEspeciePagamento::Dinheiro, *v);
    AtualizarValores();
}

// Serves debit and credit. The kind is checked before the amount is asked and again with the
// amount typed, so the card dialog opens only for a value Pagamento accepts.
void TFrmPgtoPDV::ReceberCartao(TEspeciePagamento aEspecie)
{
    if (Recusar(Pagamento.PodeReceber(aEspecie))) return;
    const bool credito = aEspecie == TEspeciePagamento::Credito;
    const auto v = TFrmRecebimento::InformarValor(
        credito ? QStringLiteral("Cartão de Credito") : QStringLiteral("Cartão de Debito"), Pagamento.mReceber, this);
    if (!v || *v <= Money()) return;
    if (Recusar(Pagamento.PodeReceberValor(aEspecie, *v))) return;
    TFrmGerarParcelaCartao dialogo(Pagamento.FIDVenda, *v, credito, m_conexao, contextoDaSessao(), this);
    // The dialog's result is not looked at: the rows stored for the sale decide what was paid, so
    // they are read again however it was closed.
    zorv::ui::execModal(dialogo);
    LerRecebiveis();
}

void TFrmPgtoPDV::ReceberParcelado()
{
    // The whole remainder is financed: what store credit the sale has is counted back in, as
    // the dialog replaces it.
    if (Recusar(Pagamento.PodeReceber(TEspeciePagamento::Parcelado))) return;
    // With 40,00 still to receive and 60,00 already in instalments, the dialog gets 100,00;
    // passing the 40,00 alone would lose the 60,00 it replaces.
    const Money restante = Pagamento.mReceber + Pagamento.FParcelas;
    TFrmGeraParcelasPDV dialogo(Pagamento.FIDVenda, restante, m_conexao, contextoDaSessao(), this);
    zorv::ui::execModal(dialogo);
    // An empty name means no form came from the dialog, and the one chosen earlier stays.
    if (!dialogo.NomeForma().isEmpty()) Pagamento.FFormaPagtoParcela = dialogo.NomeForma();
    LerRecebiveis();
}

void TFrmPgtoPDV::ReceberCheque()
{
    // The cheques may add up to the remainder with the ones already typed; never change.
    if (Recusar(Pagamento.PodeReceber(TEspeciePagamento::Cheque))) return;
    // With 30,00 left and 20,00 already in cheques the limit given is 50,00, as the cheques typed
    // before count within it.
    TFrmReceberChequePDV dialogo(Pagamento.FIDVenda, Pagamento.mReceber + Pagamento.FCheque, m_conexao, contextoDaSessao(), this);
    zorv::ui::execModal(dialogo);
    LerRecebiveis();
}

// Brings the amounts in Pagamento in line with the stored receivables. When the reading fails the
// error is shown, and the totals are still redrawn from what Pagamento holds.
void TFrmPgtoPDV::LerRecebiveis()
{
    try {
        Pagamento.LerRecebiveis(m_conexao);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Não foi possível ler os pagamentos da venda.\r%1").arg(zorv::messageOf(e)),
                                QStringLiteral("Fecharmento da Venda"));
    }
    AtualizarValores();
}

void TFrmPgtoPDV::ReceberPIX()
{
    const TDadosEmpresa empresa = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    // PIX is the one kind checked with an extra value, the company's PIX_IDBANCO; without a
    // session it comes from a default record.
    if (Recusar(Pagamento.PodeReceber(TEspeciePagamento::PIX, empresa.PIX_IDBANCO))) return;
    const auto v = TFrmRecebimento::InformarValor(QStringLiteral("Recebimento PIX"), Pagamento.mReceber, this);
    if (!v || *v <= Money()) return;
    if (Recusar(Pagamento.PodeReceberValor(TEspeciePagamento::PIX, *v))) return;
    // The PIX code names the sale's NFC-e: its number is taken before the code is built.
    try {
        Pagamento.ReservarNumeroNFCe(m_conexao, empresa.EMPRESA);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro crítico ao obter numeração NFCe: \r\n") + zorv::messageOf(e)
                                    + QStringLiteral("\r\nA venda não pode ser concluída sem um número fiscal."),
                                QStringLiteral("Erro de Numeração Fiscal"));
        // Leaves before any code is shown or any amount added, so the payments taken so far stay
        // as they are.
        return;
    }
    const QString info = Pagamento.InformacaoPIX(empresa.RAZAO_SOCIAL);
    // A code confirmed adds its amount; a code left unconfirmed changes nothing already paid.
    if (TFrmPagamentoPIXPDV::ExibirPagamentoPIX(Pagamento.FIDVenda, info, *v, this))
        Pagamento.Receber(TEspeciePagamento::PIX, *v);
    AtualizarValores();
    // A PIX that covers what was left closes the window without F5; while something is still owed,
    // a message says so and the window stays for another payment.
    ConcluirPagamento();
}

void TFrmPgtoPDV::ConcluirPagamento()
{
    // Recalculated before the test, so the decision and the totals on screen rest on the same
    // amounts.
    AtualizarValores();
    if (!Pagamento.Quitado()) {
        TSistemaMensagens::Informar(QStringLiteral("Valor pago é insuficiente para concluir venda."),
                                    QStringLiteral("Conclusão da Venda"));
        return;
    }
    done(QDialog::Accepted);
}

// Clears the database first and the memory after it: when the deletion fails, the window keeps
// showing the payments and the false result tells Cancelar not to close.
bool TFrmPgtoPDV::LimparPagamentos()
{
    try {
        TPagamentoPDV::LimparPagamentosVenda(m_conexao, Pagamento.FIDVenda);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Não foi possível limpar os pagamentos da venda.\r%1").arg(zorv::messageOf(e)),
                                QStringLiteral("Limpar pagamentos"));
        return false;
    }
    Pagamento.LimparValores();
    // Loads the sale again after the values were emptied. It relies on FIDVenda surviving
    // LimparValores, since the same number is used to find the sale.
    Pagamento.CarregarVenda(m_conexao, Pagamento.FIDVenda);
    AtualizarValores();
    return true;
}

// Leaving means giving up the payments, so it asks first; a no changes nothing and the window
// stays.
void TFrmPgtoPDV::Cancelar()
{
    if (!TSistemaMensagens::Confirmar(
            QStringLiteral("Deseja Cancelar o pagamento?\rEssa ação irá limpar os pagamentos já realizados"),
            QStringLiteral("Confirmação")))
        return;
    if (!LimparPagamentos()) return; // rows left: the window stays with what they hold
    // Reached only after the clearing succeeded, so a Rejected from here tells the caller that
    // this window's payments are gone.
    done(QDialog::Rejected);
}
