/*
 * Splits what is left to receive on a sale into card instalments, credit or debit, and shows them
 * grouped by transaction. Parcelar writes the rows, Reabrir reads them back into m_linhas and
 * builds the invoice lines, and MostrarParcelasDoGrupo filters m_linhas for the selected line.
 * FGerouParcelas blocks a second Parcelar and also Sair until Gravar or a deletion clears it. The
 * grid functions at the top also serve the store-credit dialog: CriarGradeRecebiveis makes a grid,
 * EditarVencimentos opens its due dates to editing and PreencherParcelas fills it.
 */
#include "TFrmGerarParcelaCartao.h"

#include "domain/TErrosDominio.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/ui/Widgets.h"
#include "pos/TParcelasPDV.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <tuple>

using zorv::Money;

namespace {

const QString kTitulo = QStringLiteral("Cartão de Credito ou Debito");

// The table takes ownership of the item and deletes the one it replaces. The row must exist
// already, so callers set the row count first.
void celula(QTableWidget* g, int linha, int coluna, const QString& texto, bool direita = false)
{
    auto* i = new QTableWidgetItem(texto);
    if (direita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(linha, coluna, i);
}

// Dates shown and edited as the counter writes them, whatever the machine's locale.
class DelegadoData : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& v, const QLocale& l) const override
    {
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                              : QStyledItemDelegate::displayText(v, l);
    }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(pai, o, i);
        if (auto* d = qobject_cast<QDateEdit*>(w)) {
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            d->setCalendarPopup(true);
        }
        return w;
    }
};

} // namespace

void PreencherParcelas(QTableWidget* g, const std::vector<TLinhaRecebivel>& aLinhas)
{
    // Filling the cells raises itemChanged, which EditarVencimentos would take for an edit by the
    // operator: it would store the date and fill the grid again, over and over.
    const QSignalBlocker calado(g);
    g->setRowCount(int(aLinhas.size()));
    for (int j = 0; j < int(aLinhas.size()); ++j) {
        const TLinhaRecebivel& r = aLinhas[std::size_t(j)];
        celula(g, j, 0, r.Documento);
        auto* data = new QTableWidgetItem;
        // The date is kept as a QDate and not as text, so the delegate can format it and open a
        // date editor. The row's code travels in the same item, where EditarVencimentos looks for
        // it.
        data->setData(Qt::EditRole, r.Vencimento);
        data->setData(Qt::UserRole, r.Codigo);
        g->setItem(j, 1, data);
        celula(g, j, 2, r.Valor.format(2), true);
        // Only the due date in column 1 stays editable, even with the edit triggers switched on.
        for (int c : {0, 2}) g->item(j, c)->setFlags(g->item(j, c)->flags() & ~Qt::ItemIsEditable);
    }
}

// Call it once per grid, after CriarGradeRecebiveis, which turns editing off. A second call would
// add another handler, and aAlterar would run twice for one edit.
void EditarVencimentos(QTableWidget* g, std::function<void(int, const QDate&)> aAlterar)
{
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    g->setItemDelegateForColumn(1, new DelegadoData(g));
    QObject::connect(g, &QTableWidget::itemChanged, g, [g, aAlterar](QTableWidgetItem* i) {
        if (i->column() != 1) return;
        // Both values are copied before the timer starts, because refilling the grid deletes the
        // item i points to.
        const int codigo = i->data(Qt::UserRole).toInt();
        const QDate data = i->data(Qt::EditRole).toDate();
        // The grid is filled again by the change: leave the signal first.
        QTimer::singleShot(0, g, [aAlterar, codigo, data] { aAlterar(codigo, data); });
    });
}

QTableWidget* CriarGradeRecebiveis(QWidget* aPai, const char* aNome, const QStringList& aColunas)
{
    auto* g = new QTableWidget(0, int(aColunas.size()), aPai);
    g->setObjectName(QLatin1String(aNome));
    g->setHorizontalHeaderLabels(aColunas);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// A negative remainder becomes zero and other values are rounded to two decimals. aCredito decides
// which payment forms are listed and is passed on to GerarCartao.
TFrmGerarParcelaCartao::TFrmGerarParcelaCartao(int aIDVenda, Money aValorReceber, bool aCredito, zorv::db::Connection& aConexao,
                                               TContextoVenda aContexto, QWidget* parent)
    : QDialog(parent)
    , FIDVenda(aIDVenda)
    , FValorReceber(aValorReceber < Money() ? Money() : aValorReceber.rounded(2))
    , FCredito(aCredito)
    , m_conexao(aConexao)
    , m_contexto(std::move(aContexto))
{
    setObjectName(QStringLiteral("FrmGerarParcelaCartao"));
    setWindowTitle(QStringLiteral("Cartão de Crédito ou Debito | Parcelas"));
    resize(760, 420);

    lblTitulo = new QLabel(QStringLiteral("Gerar Parcelas Cartão de Credito (R$ ") + FValorReceber.format(2) + u')', this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblTitulo->setFont(f);

    cbxFormaPagto = new QComboBox(this);
    cbxFormaPagto->setObjectName(QStringLiteral("cbxFormaPagto"));
    for (const TOpcaoRecebivel& o :
         TRecebiveisPDV::Formas(m_conexao, {FCredito ? QStringLiteral("FPCARTAOCREDITO") : QStringLiteral("FPCARTAODEBITO")}))
        cbxFormaPagto->addItem(o.Nome, o.Codigo);
    // With several forms, or none, nothing is preselected and Parcelar asks for one. The brand
    // below starts at its first entry instead, so a wrong brand goes through unless the operator
    // changes it.
    cbxFormaPagto->setCurrentIndex(cbxFormaPagto->count() == 1 ? 0 : -1);
    cbxBandeira = new QComboBox(this);
    cbxBandeira->setObjectName(QStringLiteral("cbxBandeira"));
    for (const TOpcaoRecebivel& o : TRecebiveisPDV::Bandeiras(m_conexao)) cbxBandeira->addItem(o.Nome, o.Codigo);
    cbxBandeira->setCurrentIndex(cbxBandeira->count() > 0 ? 0 : -1);
    edtNSU = new QLineEdit(this);
    edtNSU->setObjectName(QStringLiteral("edtNSU"));
    edtNSU->setMaxLength(30);

    auto* esquerda = new QFormLayout;
    esquerda->setRowWrapPolicy(QFormLayout::WrapAllRows);
    esquerda->addRow(QStringLiteral("Tipo de Pagamento"), cbxFormaPagto);
    esquerda->addRow(QStringLiteral("Selecione a Bandeira do Cartão"), cbxBandeira);
    esquerda->addRow(QStringLiteral("NSU"), edtNSU);

    pgcFatura = new QTabWidget(this);
    pgcFatura->setObjectName(QStringLiteral("pgcFatura"));
    grdFatura = CriarGradeRecebiveis(pgcFatura, "grdFatura",
                                     {QStringLiteral("Qtd Par."), QStringLiteral("Tipo"), QStringLiteral("Bandeira"),
                                      QStringLiteral("NSU"), QStringLiteral("Valor")});
    grdParcelas =
        CriarGradeRecebiveis(pgcFatura, "grdParcelas",
                             {QStringLiteral("Parcela"), QStringLiteral("Data do Crédito"), QStringLiteral("Valor Parcela")});
    EditarVencimentos(grdParcelas, [this](int codigo, const QDate& data) { AlterarVencimento(codigo, data); });
    connect(grdFatura, &QTableWidget::currentCellChanged, this, [this] { MostrarParcelasDoGrupo(); });
    pgcFatura->addTab(grdFatura, QStringLiteral("Fatura"));
    pgcFatura->addTab(grdParcelas, QStringLiteral("Parcelas"));

    auto botao = [this](const QString& texto, const char* nome) { return zorv::ui::pushButton(this, nome, texto); };
    btnParcelar = botao(QStringLiteral("Parcelar (F3)"), "btnParcelar");
    btnGravar = botao(QStringLiteral("Gravar (F5)"), "btnGravar");
    btnExcluir = botao(QStringLiteral("Excluir Parcelas (F11)"), "btnExcluir");
    btnSair = botao(QStringLiteral("Sair (Esc)"), "btnSair");
    connect(btnParcelar, &QPushButton::clicked, this, [this] { Parcelar(); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { ExcluirParcelas(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { Sair(); });

    auto* centro = new QHBoxLayout;
    centro->addLayout(esquerda);
    centro->addWidget(pgcFatura, 1);
    auto* rodape = new QHBoxLayout;
    for (QPushButton* b : {btnParcelar, btnGravar, btnExcluir}) rodape->addWidget(b);
    rodape->addStretch(1);
    rodape->addWidget(btnSair);
    auto* l = new QVBoxLayout(this);
    l->addWidget(lblTitulo);
    l->addLayout(centro, 1);
    l->addLayout(rodape);

    Reabrir();
}

// Rebuilds both grids from the stored rows. Three rows with the same NSU, brand and form worth
// 40.00, 30.00 and 30.00 become one line with quantity 3 and value 100.00. aMostrarNovo selects
// the invoice holding the highest code in place of the one shown before.
void TFrmGerarParcelaCartao::Reabrir(bool aMostrarNovo)
{
    // The selected invoice is remembered by its key, since its line number can change when
    // invoices come or go. The key stays three empty strings when nothing is selected.
    std::tuple<QString, QString, QString> mostrado;
    if (const int l = grdFatura->currentRow(); l >= 0 && grdFatura->item(l, 3))
        mostrado = {grdFatura->item(l, 3)->text(), grdFatura->item(l, 2)->text(), grdFatura->item(l, 1)->text()};
    const std::vector<TLinhaRecebivel> linhas = TRecebiveisPDV::ParcelasCartao(m_conexao, FIDVenda);
    // One invoice per transaction: its NSU, brand and form.
    struct Grupo {
        int qtd = 0;
        QString tipo, bandeira, nsu;
        Money valor;
    };
    // The map sorts by NSU, then brand, then form, and both loops below walk it in that order, so
    // i means the same grid line in each.
    std::map<std::tuple<QString, QString, QString>, Grupo> grupos;
    for (const TLinhaRecebivel& r : linhas) {
        Grupo& g = grupos[{r.NSU, r.Bandeira, r.Forma}];
        ++g.qtd;
        g.tipo = r.Forma;
        g.bandeira = r.Bandeira;
        g.nsu = r.NSU;
        g.valor += r.Valor;
    }
    grdFatura->setRowCount(int(grupos.size()));
    int i = 0;
    for (const auto& [chave, g] : grupos) {
        celula(grdFatura, i, 0, QString::number(g.qtd), true);
        celula(grdFatura, i, 1, g.tipo);
        celula(grdFatura, i, 2, g.bandeira);
        celula(grdFatura, i, 3, g.nsu);
        celula(grdFatura, i, 4, g.valor.format(2), true);
        ++i;
    }
    // The invoice shown stays; the newest one (just generated) when there was none.
    int atual = -1, maior = -1;
    i = 0;
    for (const auto& [chave, g] : grupos) {
        if (chave == mostrado && !aMostrarNovo) atual = i;
        for (const TLinhaRecebivel& r : linhas)
            if (std::tie(r.NSU, r.Bandeira, r.Forma) == chave && r.Codigo > maior) {
                maior = r.Codigo;
                if (aMostrarNovo || mostrado == std::tuple<QString, QString, QString>()) atual = i;
            }
        ++i;
    }
    // The invoice shown before may be gone, and then the first line is taken. With no groups atual
    // stays -1, which clears the selection.
    if (atual < 0 && !grupos.empty()) atual = 0;
    m_linhas = linhas;
    {
        // The signal is held back and the direct call below fills the instalments. That call also
        // covers a line that stays the same, where no signal would come although its rows may have
        // changed.
        const QSignalBlocker calado(grdFatura);
        grdFatura->setCurrentCell(atual, 0);
    }
    MostrarParcelasDoGrupo();
}

// The instalments of the invoice selected in "Fatura".
void TFrmGerarParcelaCartao::MostrarParcelasDoGrupo()
{
    const int l = grdFatura->currentRow();
    std::vector<TLinhaRecebivel> doGrupo;
    if (l >= 0 && grdFatura->item(l, 3)) {
        // These columns must match the order in which Reabrir writes them: form in 1, brand in 2
        // and NSU in 3. With no line selected doGrupo stays empty and the instalment grid is
        // emptied.
        const QString nsu = grdFatura->item(l, 3)->text(), bandeira = grdFatura->item(l, 2)->text(),
                      forma = grdFatura->item(l, 1)->text();
        for (const TLinhaRecebivel& r : m_linhas)
            if (r.NSU == nsu && r.Bandeira == bandeira && r.Forma == forma) doGrupo.push_back(r);
    }
    PreencherParcelas(grdParcelas, doGrupo);
}

// The rows are read back even after a failure, so a refused date is replaced by the stored one.
// The due date is not part of the invoice's key, so the same invoice stays selected.
void TFrmGerarParcelaCartao::AlterarVencimento(int aCodigo, const QDate& aData)
{
    try {
        TRecebiveisPDV(m_conexao, m_contexto).AlterarVencimento(FIDVenda, TTabelaRecebivel::Cartao, aCodigo, aData);
    } catch (const TErroDominio& e) {
        TSistemaMensagens::Informar(e.message(), e.Titulo());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir();
}

// FValorReceber is not reduced here, so a second run would ask for the full amount again: with
// 100.00 left, two runs would ask for 200.00 in all. The flag prevents that until Gravar or a
// deletion clears it.
void TFrmGerarParcelaCartao::Parcelar()
{
    if (FGerouParcelas) {
        TSistemaMensagens::Informar(QStringLiteral("Já foi gerado a parcela para esse cartão\rClique em Gravar para Sair (F5)."),
                                    kTitulo);
        return;
    }
    if (cbxFormaPagto->currentIndex() < 0) {
        TSistemaMensagens::Informar(QStringLiteral("É necessário informar a forma de pagamento"), kTitulo);
        cbxFormaPagto->setFocus();
        return;
    }
    try {
        // A missing brand is sent as -1. The flag is set only once GerarCartao has returned, so
        // after an error the operator can try again.
        TRecebiveisPDV(m_conexao, m_contexto)
            .GerarCartao(FIDVenda, FValorReceber, FCredito, cbxFormaPagto->currentData().toInt(),
                         cbxBandeira->currentIndex() >= 0 ? cbxBandeira->currentData().toInt() : -1, edtNSU->text());
        FGerouParcelas = true;
        pgcFatura->setCurrentIndex(1);
    } catch (const TErroDominio& e) {
        TSistemaMensagens::Informar(e.message(), e.Titulo());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir(true);
}

// Nothing is written here, since Parcelar has stored the rows. Reabrir selects an invoice when the
// sale has card rows, so an empty instalment grid means there are none.
void TFrmGerarParcelaCartao::Gravar()
{
    if (grdParcelas->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("Não há parcelas geradas."), kTitulo);
        return;
    }
    FGerouParcelas = false;
    done(QDialog::Accepted);
}

// ExcluirCartao gets the sale and not the selected invoice, so the selection does not limit the
// deletion. The window stays open, and a successful deletion clears the flag so that Parcelar can
// run again.
void TFrmGerarParcelaCartao::ExcluirParcelas()
{
    if (grdParcelas->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("não há dados para excluir"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Tem certeza de que deseja excluir parcelas?"),
                                      QStringLiteral("Confirmação")))
        return;
    try {
        TRecebiveisPDV(m_conexao, m_contexto).ExcluirCartao(FIDVenda);
        FGerouParcelas = false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir();
}

// Leaving this way calls LimparCartaoVenda on the sale, which Gravar does not. An error there is
// shown but does not keep the window open.
void TFrmGerarParcelaCartao::Sair()
{
    if (FGerouParcelas) {
        TSistemaMensagens::Informar(QStringLiteral("Clique em Gravar para Sair (F5)."), kTitulo);
        return;
    }
    try {
        TRecebiveisPDV(m_conexao, m_contexto).LimparCartaoVenda(FIDVenda);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    done(QDialog::Rejected);
}

void TFrmGerarParcelaCartao::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F3: Parcelar(); return;
    case Qt::Key_F5: Gravar(); return;
    case Qt::Key_F11: ExcluirParcelas(); return;
    case Qt::Key_Escape: Sair(); return;
    // Enter moves to the next field; left to QDialog it could click a default button.
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: QDialog::keyPressEvent(e);
    }
}
