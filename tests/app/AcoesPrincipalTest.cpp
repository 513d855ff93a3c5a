// The main window's actions as the program wires them: which actions run, that no window built
// is left unreachable, each wired window opening from its action, and the lookup edit's search
// key inside a docked window.
#include "PrincipalSupport.h"
#include "Wiring.h"
#include "finance/ui/TFrmDashboard.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TFrmAtualiza.h"
#include "foundation/ui/TFrmServidorSistema.h"
#include "foundation/ui/TfrmBackup.h"
#include "lookup/TIDBEditDialog.h"
#include "orders/ui/TFrmPedidoVendas.h"
#include "platform/core/Money.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// The actions that run in this version. A window built is registered in src/app/Wiring.cpp
// and its action added here.
const QStringList kAcoesHabilitadas = {
    QStringLiteral("AcPDV"),
    QStringLiteral("AcNFe"),
    QStringLiteral("AcManutNFCe"),
    QStringLiteral("AcPedVendas"),
    QStringLiteral("AcTabelaPreco"),
    QStringLiteral("AcCliente"),
    QStringLiteral("AcFornecedor"),
    QStringLiteral("AcProduto"),
    QStringLiteral("AcColaborador"),
    QStringLiteral("AcTransportadora"),
    QStringLiteral("AcCadBancos"),
    QStringLiteral("AcFormaPagamento"),
    QStringLiteral("AcContaCorrente"),
    QStringLiteral("AcPlanoContas"),
    QStringLiteral("AcGrupo"),
    QStringLiteral("AcSubGrupo"),
    QStringLiteral("AcNCM_CST"),
    QStringLiteral("AcAtualizarIBPT"),
    QStringLiteral("AcImpressaoEtiquetas"),
    QStringLiteral("AcVolmeEtiquetas"),
    QStringLiteral("AcBalancoEstoque"),
    QStringLiteral("AcIBSeCBS"),
    QStringLiteral("AcIBSCBSNCM"),
    QStringLiteral("AcEntradaXML"),
    QStringLiteral("AcBaixarReceber"),
    QStringLiteral("AcCarneReceber"),
    QStringLiteral("AcRelatorioReceber"),
    QStringLiteral("AcBaixarPagar"),
    QStringLiteral("AcCaixa"),
    QStringLiteral("AcBanco"),
    QStringLiteral("AcCofre"),
    QStringLiteral("AcVendasCartao"),
    QStringLiteral("AcFaturamento"),
    QStringLiteral("AcEmpresa"),
    QStringLiteral("AcUsuario"),
    QStringLiteral("AcBackup"),
    QStringLiteral("AcServidor"),
    QStringLiteral("AcAtualizacoes"),
};

// Windows that exist only as an empty frame until their subsystem is built: their actions
// stay disabled until then.
const QStringList kJanelasVazias = {};

// The window classes that have a header of their own name under src/ (case ignored).
QSet<QString> classesConstruidas()
{
    QSet<QString> nomes;
    QDirIterator it(test::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) nomes.insert(QFileInfo(it.next()).completeBaseName().toLower());
    return nomes;
}

} // namespace

TEST(AcoesPrincipalProgramaTest, EveryBuiltWindowIsReachable)
{
    const TModulosPrincipal antes = TfrmPrincipal::Modulos();
    app::registrarModulos();
    TfrmPrincipal principal;
    TfrmPrincipal::Modulos() = antes;

    QStringList habilitadas;
    for (const QAction* a : principal.ActionList1()) {
        if (a->isEnabled())
            habilitadas << a->objectName();
        else
            EXPECT_EQ(a->toolTip(), QStringLiteral("Não disponível nesta versão")) << a->objectName().toStdString();
    }
    EXPECT_EQ(habilitadas, kAcoesHabilitadas);

    // A window class that is built has its action enabled.
    const QSet<QString> construidas = classesConstruidas();
    for (const TAcaoPrincipal& d : AcoesPrincipal()) {
        if (!d.Classe) continue;
        const QString classe = QString::fromLatin1(d.Classe);
        if (!construidas.contains(classe.toLower()) || kJanelasVazias.contains(classe)) continue;
        EXPECT_TRUE(principal.Acao(QString::fromLatin1(d.Nome))->isEnabled())
            << classe.toStdString() << " is built but " << d.Nome
            << " does not open it: register it in src/app/Wiring.cpp and list the action in kAcoesHabilitadas";
    }
    for (const QString& vazia : kJanelasVazias) EXPECT_TRUE(construidas.contains(vazia.toLower())) << vazia.toStdString();
}

namespace {

// A docked window with a lookup edit (search key F8) and a button.
class TFrmJanelaComBusca : public TfrmUniversal {
public:
    explicit TFrmJanelaComBusca(QWidget* parent = nullptr) : TfrmUniversal(parent)
    {
        setWindowTitle(QStringLiteral("Janela com busca"));
        auto* l = new QVBoxLayout(this);
        busca = new TIDBEditDialog(this);
        busca->ButtonKeyClickBtn = QKeyCombination(Qt::Key_F8).toCombined();
        busca->ButtonSearchDialog = false;
        busca->OnClickBtn = [this](QObject*) { ++buscas; };
        botao = new QPushButton(QStringLiteral("Botão"), this);
        l->addWidget(busca);
        l->addWidget(botao);
    }
    TIDBEditDialog* busca;
    QPushButton* botao;
    int buscas = 0;
};

class AcoesProgramaTest : public test::PrincipalTest {
protected:
    void RegistrarJanelas(TModulosPrincipal& m) override
    {
        app::registrarModulos();
        m.RegistrarJanela<TFrmPedidoVendas>();
    }
};

} // namespace

TEST_F(AcoesProgramaTest, EachWiredWindowOpensFromItsActionAndIsFreed)
{
    struct Caso {
        const char* acao;
        std::function<bool(QWidget*)> eDaClasse;
    } casos[] = {
        {"AcBackup", [](QWidget* w) { return dynamic_cast<TfrmBackup*>(w) != nullptr; }},
        {"AcServidor", [](QWidget* w) { return dynamic_cast<TFrmServidorSistema*>(w) != nullptr; }},
        {"AcAtualizacoes", [](QWidget* w) { return dynamic_cast<TFrmAtualiza*>(w) != nullptr; }},
    };
    atualizacao::DefinirEnderecoManifesto(QStringLiteral("http://127.0.0.1:9/manifesto.txt"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        QPointer<QWidget> janela;
        script.then(answer::inspect(
            [&](QDialog& d) {
                janela = static_cast<ui::ModalHost&>(d).content();
                EXPECT_TRUE(c.eDaClasse(janela));
                EXPECT_TRUE(janela->isVisible());
                QTest::keyClick(janela, Qt::Key_Escape);
            },
            answer::reject()));
        principal->Acao(QString::fromLatin1(c.acao))->trigger();
        EXPECT_EQ(script.shown().size(), 1u) << textosMostrados().join(u'|').toStdString();
        EXPECT_TRUE(janela.isNull());
        script.clear();
    }
    atualizacao::DefinirEnderecoManifesto(QString());
}

TEST_F(AcoesProgramaTest, EachWiredTabbedWindowOpensOnceFromItsAction)
{
    int abertas = 0;
    for (const TAcaoPrincipal& d : AcoesPrincipal()) {
        QAction* acao = principal->Acao(QString::fromLatin1(d.Nome));
        if (d.Modo != TModoAbertura::maAba || !kAcoesHabilitadas.contains(acao->objectName())) continue;
        SCOPED_TRACE(d.Nome);
        ++abertas;
        const int antes = abas->count();
        acao->trigger();
        ASSERT_EQ(abas->count(), antes + 1) << textosMostrados().join(u'|').toStdString();
        auto* janela = dynamic_cast<TfrmUniversal*>(janelaAtiva());
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->NomeClasse(), QString::fromLatin1(d.Classe));

        abas->setCurrentIndex(0);
        acao->trigger(); // the second press activates its tab
        EXPECT_EQ(abas->count(), antes + 1);
        EXPECT_EQ(janelaAtiva(), janela);
        EXPECT_TRUE(textosMostrados().isEmpty());
    }
    EXPECT_EQ(abas->count(), 1 + abertas);
}

TEST_F(AcoesProgramaTest, TheLookupEditKeepsItsSearchKeyInADockedWindow)
{
    // A test window behind the NF-e list's action.
    TfrmPrincipal::Modulos().Janelas.insert_or_assign(QStringLiteral("TFrmNotaFiscal"),
                                                      TClasseFormulario::De<TFrmJanelaComBusca>());
    principal->Acao(QStringLiteral("AcNFe"))->trigger();
    auto* janela = dynamic_cast<TFrmJanelaComBusca*>(janelaAtiva());
    ASSERT_NE(janela, nullptr);

    janela->busca->setFocus();
    QTest::keyClick(janela->busca, Qt::Key_F8);
    EXPECT_EQ(janela->buscas, 1);
    EXPECT_EQ(abas->count(), 2);

    // Elsewhere in the window F8 is the sales orders' shortcut.
    janela->botao->setFocus();
    QTest::keyClick(janela->botao, Qt::Key_F8);
    EXPECT_EQ(janela->buscas, 1);
    ASSERT_EQ(abas->count(), 3);
    EXPECT_EQ(abas->tabText(2), QStringLiteral("Cadastro de Pedido Venda"));
}

// A sale concluded in the point of sale (a full-screen modal window) shows on the dashboard as
// the window closes, when the dashboard is the tab in sight; behind another tab it waits to be
// shown.
TEST_F(AcoesProgramaTest, TheDashboardInSightShowsASaleAsThePointOfSaleCloses)
{
    auto* painel = qobject_cast<TFrmDashboard*>(principal->Dashboard());
    ASSERT_NE(painel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painel->Carregando(); }, 20000));
    const QString antes = painel->lblVendasMesAtual->text();
    const auto vender = [](const char* total) {
        dmConexao->DBConexao.execute(QStringLiteral("INSERT INTO VENDAS (EMPRESA, EMISSAO, TOTAL_NF, STATUS, OPERACAO) "
                                                    "VALUES (1, CURRENT_DATE, :T, 'FATURADO', 'SAIDA')"),
                                     {{QStringLiteral("T"), Money::parse(QString::fromLatin1(total))}});
    };
    bool vendido = false;
    // Whatever the point of sale asks on the way is answered by closing it; the sale is made
    // while it shows.
    const ui::ModalAnswer fechar = [&](QDialog& d) {
        if (!vendido) vender("25,00");
        vendido = true;
        d.reject();
    };
    for (int i = 0; i < 10; ++i) script.then(fechar);
    principal->Acao(QStringLiteral("AcPDV"))->trigger();
    script.clear();
    ASSERT_TRUE(vendido);
    ASSERT_TRUE(QTest::qWaitFor([&] { return painel->lblVendasMesAtual->text() != antes && !painel->Carregando(); }, 20000))
        << painel->lblVendasMesAtual->text().toStdString();
    EXPECT_EQ(painel->lblVendasMesAtual->text(), QStringLiteral("25,00"));

    // Behind another tab: not drawn as the modal window closes, but when its tab is shown.
    principal->Acao(QStringLiteral("AcCliente"))->trigger();
    const int vezes = painel->VezesDesenhado();
    vendido = false;
    for (int i = 0; i < 10; ++i) script.then(fechar);
    principal->Acao(QStringLiteral("AcPDV"))->trigger();
    script.clear();
    EXPECT_EQ(painel->VezesDesenhado(), vezes);
    abas->setCurrentWidget(principal->TabDashboard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return painel->lblVendasMesAtual->text() == QStringLiteral("50,00"); }, 20000))
        << painel->lblVendasMesAtual->text().toStdString();
}
