#include "TFrmGerarParcelaCartao.h"

#include "domain/TErrosDominio.h"
#include "foundation/TSistemaMensagens.h"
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
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

using zorv::Money;

namespace {

const QString kTitulo = QStringLiteral("Cartão de Credito ou Debito");

void celula(QTableWidget* g, int linha, int coluna, const QString& texto, bool direita = false)
{
    auto* i = new QTableWidgetItem(texto);
    if (direita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(linha, coluna, i);
}

} // namespace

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

TFrmGerarParcelaCartao::TFrmGerarParcelaCartao(int aIDVenda, Money aValorReceber, bool aCredito, zorv::db::Connection& aConexao,
                                               TContextoVenda aContexto, QWidget* parent)
    : QDialog(parent), FIDVenda(aIDVenda), FValorReceber(aValorReceber < Money() ? Money() : aValorReceber.rounded(2)),
      FCredito(aCredito), m_conexao(aConexao), m_contexto(std::move(aContexto))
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
    for (const TOpcaoRecebivel& o : TRecebiveisPDV::Formas(
             m_conexao, {FCredito ? QStringLiteral("FPCARTAOCREDITO") : QStringLiteral("FPCARTAODEBITO")}))
        cbxFormaPagto->addItem(o.Nome, o.Codigo);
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
                      {QStringLiteral("Qtd Par."), QStringLiteral("Tipo"), QStringLiteral("Bandeira"), QStringLiteral("NSU"),
                       QStringLiteral("Valor")});
    grdParcelas = CriarGradeRecebiveis(pgcFatura, "grdParcelas",
                        {QStringLiteral("Parcela"), QStringLiteral("Data do Crédito"), QStringLiteral("Valor Parcela")});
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

void TFrmGerarParcelaCartao::Reabrir()
{
    const std::vector<TLinhaRecebivel> linhas = TRecebiveisPDV::ParcelasCartao(m_conexao, FIDVenda);
    // One invoice per transaction: its NSU, brand and form.
    struct Grupo {
        int qtd = 0;
        QString tipo, bandeira, nsu;
        Money valor;
    };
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
    grdParcelas->setRowCount(int(linhas.size()));
    for (int j = 0; j < int(linhas.size()); ++j) {
        const TLinhaRecebivel& r = linhas[std::size_t(j)];
        celula(grdParcelas, j, 0, r.Documento);
        celula(grdParcelas, j, 1, r.Vencimento.toString(QStringLiteral("dd/MM/yyyy")));
        celula(grdParcelas, j, 2, r.Valor.format(2), true);
    }
}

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
    Reabrir();
}

void TFrmGerarParcelaCartao::Gravar()
{
    if (grdParcelas->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("Não há parcelas geradas."), kTitulo);
        return;
    }
    FGerouParcelas = false;
    done(QDialog::Accepted);
}

void TFrmGerarParcelaCartao::ExcluirParcelas()
{
    if (grdParcelas->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("não há dados para excluir"));
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Tem certeza de que deseja excluir parcelas?"), QStringLiteral("Confirmação")))
        return;
    try {
        TRecebiveisPDV(m_conexao, m_contexto).ExcluirCartao(FIDVenda, FCredito);
        FGerouParcelas = false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir();
}

void TFrmGerarParcelaCartao::Sair()
{
    if (FGerouParcelas) {
        TSistemaMensagens::Informar(QStringLiteral("Clique em Gravar para Sair (F5)."), kTitulo);
        return;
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
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: QDialog::keyPressEvent(e);
    }
}
