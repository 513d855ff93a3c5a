/*
 * Splits what is left to receive on a sale into store-credit instalments and lets the operator
 * change their due dates. Buttons and function keys reach the same four methods, and what they
 * write goes through a TRecebiveisPDV created for the call. Reabrir then reads the rows again, so
 * the grid shows what is stored and not what was asked. FGerouParcelas links the steps: generating
 * sets it, Gravar or a deletion clears it, and Sair refuses to close while it is true.
 */
#include "TFrmGeraParcelasPDV.h"

#include "TFrmGerarParcelaCartao.h"

#include "domain/TErrosDominio.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/Widgets.h"
#include "pos/TParcelasPDV.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {
const QString kTitulo = QStringLiteral("Contas a Receber");
} // namespace

// aPai owns the edit that is returned. aNome must exist beforehand, since it is wired in as the
// focus control and made read-only here.
TIDBEditDialog* CriarLookupClientePDV(QWidget* aPai, zorv::db::Connection* aConexao, QLineEdit* aNome)
{
    auto* e = new TIDBEditDialog(aPai);
    e->setObjectName(QStringLiteral("edtCliente"));
    e->SetConnection(aConexao);
    e->SetConnectionDialog(aConexao);
    e->SetEditType(etNumeric);
    e->SetLabelCaption(QString());
    e->SetEmptyText(QStringLiteral("Tecle F8"));
    e->SQLdbFazBusca = true;
    e->SQLdbFocusControl = aNome;
    // COALESCE makes a customer whose ATIVO is null count as active: null becomes 'SIM', which
    // differs from 'NAO'. Without it the comparison would be unknown and the customer not found.
    // SearchQuery below repeats the condition, so typing a code and searching agree.
    e->SQLdbSQL = {QStringLiteral("SELECT CODIGO, NOME FROM CAD_CLIENTES WHERE CODIGO=:CODIGO AND COALESCE(ATIVO,'SIM')<>'NAO'")};
    e->SQLdbCampoParametro = QStringLiteral("CODIGO");
    e->SQLdbCampoRetorno = QStringLiteral("NOME");
    e->SQLdbRetornoVazio = QStringLiteral("<informar cliente>");
    e->SQLdbMaxLenght = 10;
    e->ButtonKeyClickBtn = Qt::Key_F8;
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->SearchQuery = {QStringLiteral("SELECT * FROM CAD_CLIENTES"), QStringLiteral("WHERE"),
                      QStringLiteral("COALESCE(ATIVO,'SIM')<>'NAO'"), QStringLiteral("AND"), QStringLiteral("%WHERE%")};
    e->SearchDialogFieldList().Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código"), 10, {}, 0,
                                   ftInteger, true, scEqual, scMixed);
    e->SearchDialogFieldList().Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Nome/Razão Social"), 60, {}, 0,
                                   ftString, true, scBeginsWith, scUpper);
    aNome->setReadOnly(true);
    aNome->setFocusPolicy(Qt::NoFocus);
    aNome->setPlaceholderText(QStringLiteral("<informar cliente>"));
    return e;
}

// A negative remainder becomes zero, so -5.00 shows as 0.00, and other values are rounded to two
// decimals before they are shown or split. m_conexao is a reference, so the connection must
// outlive the dialog.
TFrmGeraParcelasPDV::TFrmGeraParcelasPDV(int aIDVenda, Money aValorReceber, zorv::db::Connection& aConexao,
                                         TContextoVenda aContexto, QWidget* parent)
    : QDialog(parent)
    , FIDVenda(aIDVenda)
    , FValorReceber(aValorReceber < Money() ? Money() : aValorReceber.rounded(2))
    , m_conexao(aConexao)
    , m_contexto(std::move(aContexto))
{
    setObjectName(QStringLiteral("FrmGeraParcelasPDV"));
    setWindowTitle(QStringLiteral("Gerar Parcelas"));
    resize(680, 420);

    lblTitulo = new QLabel(QStringLiteral("Gerar Parcelas (R$ ") + FValorReceber.format(2) + u')', this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblTitulo->setFont(f);

    edtClienteNome = new QLineEdit(this);
    edtClienteNome->setObjectName(QStringLiteral("edtClienteNome"));
    edtCliente = CriarLookupClientePDV(this, &m_conexao, edtClienteNome);
    cbxFormaPagto = new QComboBox(this);
    cbxFormaPagto->setObjectName(QStringLiteral("cbxFormaPagto"));
    for (const TOpcaoRecebivel& o :
         TRecebiveisPDV::Formas(m_conexao, {QStringLiteral("FPCREDITOLOJA"), QStringLiteral("FBOLETO")}))
        cbxFormaPagto->addItem(o.Nome, o.Codigo);
    const auto [cliente, forma] = TRecebiveisPDV::ClienteForma(m_conexao, FIDVenda);
    if (cliente > 0) edtCliente->setText(QString::number(cliente));
    // findData gives -1 when the sale's form is not among those listed, which leaves the box
    // empty. A single listed form is then chosen by itself; with two or more the box stays empty
    // until the operator picks one.
    cbxFormaPagto->setCurrentIndex(cbxFormaPagto->findData(forma));
    if (cbxFormaPagto->currentIndex() < 0 && cbxFormaPagto->count() == 1) cbxFormaPagto->setCurrentIndex(0);

    auto* cliLinha = new QHBoxLayout;
    cliLinha->addWidget(edtCliente);
    cliLinha->addWidget(edtClienteNome, 1);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Cliente"), cliLinha);
    campos->addRow(QStringLiteral("Forma de Pagamento"), cbxFormaPagto);

    grdParcelas = CriarGradeRecebiveis(this, "grdParcelas",
                                       {QStringLiteral("Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    // A changed due date is stored at once, without waiting for Gravar. Reabrir runs after a
    // failure too, so a refused date gives way to the stored one.
    EditarVencimentos(grdParcelas, [this](int codigo, const QDate& data) {
        try {
            TRecebiveisPDV(m_conexao, m_contexto).AlterarVencimento(FIDVenda, TTabelaRecebivel::Crediario, codigo, data);
        } catch (const TErroDominio& e) {
            TSistemaMensagens::Informar(e.message(), e.Titulo());
        } catch (const std::exception& e) {
            TSistemaMensagens::Erro(zorv::messageOf(e), QStringLiteral("Contas a Receber"));
        }
        Reabrir();
    });

    auto botao = [this](const QString& texto, const char* nome) { return zorv::ui::pushButton(this, nome, texto); };
    btnGerar = botao(QStringLiteral("Gerar Parcelas"), "btnGerar");
    btnGravar = botao(QStringLiteral("Gravar"), "btnGravar");
    btnExcluir = botao(QStringLiteral("Excluir Parcelas"), "btnExcluir");
    btnSair = botao(QStringLiteral("Sair"), "btnSair");
    connect(btnGerar, &QPushButton::clicked, this, [this] { GerarParcelas(); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { ExcluirParcelas(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { Sair(); });

    auto* rodape = new QHBoxLayout;
    for (QPushButton* b : {btnGerar, btnGravar, btnExcluir}) rodape->addWidget(b);
    rodape->addStretch(1);
    rodape->addWidget(btnSair);
    auto* l = new QVBoxLayout(this);
    l->addWidget(lblTitulo);
    l->addLayout(campos);
    l->addWidget(new QLabel(QStringLiteral("Parcelas (seta pra cima oupra baixo, grava sua alteração)"), this));
    l->addWidget(grdParcelas, 1);
    l->addLayout(rodape);

    // Rows from an earlier opening appear here while FGerouParcelas is still false, so the
    // operator can leave without saving again.
    Reabrir();
}

void TFrmGeraParcelasPDV::Reabrir()
{
    const std::vector<TLinhaRecebivel> linhas = TRecebiveisPDV::ParcelasCrediario(m_conexao, FIDVenda);
    PreencherParcelas(grdParcelas, linhas);
    FNomeForma = linhas.empty() ? QString() : linhas.front().Forma;
}

// Empty or non-numeric customer text reaches DefinirClienteForma as 0, and so does an unchosen
// form. A refusal is shown here, so callers just stop on false.
bool TFrmGeraParcelasPDV::GuardarClienteForma()
{
    try {
        TRecebiveisPDV(m_conexao, m_contexto)
            .DefinirClienteForma(FIDVenda, edtCliente->text().trimmed().toInt(),
                                 cbxFormaPagto->currentIndex() >= 0 ? cbxFormaPagto->currentData().toInt() : 0);
        return true;
    } catch (const TErroDominio& e) {
        TSistemaMensagens::Informar(e.message(), e.Titulo().isEmpty() ? kTitulo : e.Titulo());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    return false;
}

// The customer and form are stored first, and a refusal there ends the method before the rows are
// touched. If GerarCrediario throws, FGerouParcelas keeps its earlier value, and the grid is read
// again either way.
void TFrmGeraParcelasPDV::GerarParcelas()
{
    if (!GuardarClienteForma()) return;
    try {
        TRecebiveisPDV(m_conexao, m_contexto).GerarCrediario(FIDVenda, FValorReceber);
        FGerouParcelas = true;
    } catch (const TErroDominio& e) {
        TSistemaMensagens::Informar(e.message(), e.Titulo());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir();
}

// The instalments are already stored by this point; what is written here is the customer and form
// as they now stand, in case they changed after F3. If that is refused the window stays open.
void TFrmGeraParcelasPDV::Gravar()
{
    if (grdParcelas->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("Não há parcelas geradas."), kTitulo);
        return;
    }
    if (!GuardarClienteForma()) return;
    FGerouParcelas = false;
    done(QDialog::Accepted);
}

// A successful deletion closes the window with Rejected. A failed one keeps it open with the rows
// read again and leaves FGerouParcelas as it was, so unsaved instalments still block Sair.
void TFrmGeraParcelasPDV::ExcluirParcelas()
{
    if (grdParcelas->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("não há dados para excluir"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Conta a Receber\rExcluir faturas?"), QStringLiteral("Confirmação"))) return;
    try {
        TRecebiveisPDV(m_conexao, m_contexto).ExcluirCrediario(FIDVenda);
        FGerouParcelas = false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
        Reabrir();
        return;
    }
    Reabrir();
    done(QDialog::Rejected);
}

// reject leads here too, so closing by the window's own button meets the same refusal.
void TFrmGeraParcelasPDV::Sair()
{
    if (FGerouParcelas) {
        TSistemaMensagens::Informar(QStringLiteral("Clique em Gravar e Sair (F5)."), kTitulo);
        return;
    }
    // done is called directly because reject is overridden to call Sair, and would come back here
    // without end.
    done(QDialog::Rejected);
}

void TFrmGeraParcelasPDV::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F3: GerarParcelas(); return;
    case Qt::Key_F5: Gravar(); return;
    case Qt::Key_F11: ExcluirParcelas(); return;
    case Qt::Key_Escape: Sair(); return;
    default: QDialog::keyPressEvent(e);
    }
}
