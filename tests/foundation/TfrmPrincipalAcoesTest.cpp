// The main window's actions, menu and tool bar: the action table as the user sees it, the three
// ways a window opens (tab, modal, PDV), the failures, which shortcut wins where the focus is,
// and quitting. The windows opened are small test windows registered under the class names
// the actions open.
#include "PrincipalSupport.h"
#include "TFrmCadFormaPagtoTeste.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/db/Query.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// A text box as Qt makes it under X11, whose key scheme gives a text box emacs-like keys
// (Ctrl+A, Ctrl+E: start and end of the line, Ctrl+D, Ctrl+K...): it claims them before any
// shortcut, on every platform the tests run on.
class CaixaTextoX11 : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride && emacs(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!emacs(e)) return QLineEdit::keyPressEvent(e);
        if (e->key() == Qt::Key_E) end(false);
        if (e->key() == Qt::Key_A) home(false);
    }

private:
    static bool emacs(const QKeyEvent* e)
    {
        return e->modifiers() == Qt::ControlModifier
               && (e->key() == Qt::Key_A || e->key() == Qt::Key_B || e->key() == Qt::Key_D || e->key() == Qt::Key_E
                   || e->key() == Qt::Key_F || e->key() == Qt::Key_K);
    }
};

// A module window with a few kinds of focus; each instance type is a window class of its own.
template <int N>
class TFrmJanelaTeste : public TfrmUniversal {
public:
    explicit TFrmJanelaTeste(QWidget* parent = nullptr) : TfrmUniversal(parent)
    {
        setWindowTitle(QStringLiteral("Janela %1").arg(N));
        auto* l = new QVBoxLayout(this);
        botao = new QPushButton(QStringLiteral("Botão"), this);
        texto = new QLineEdit(QStringLiteral("texto copiado"), this);
        somenteLeitura = new QLineEdit(QStringLiteral("só leitura"), this);
        somenteLeitura->setReadOnly(true);
        memo = new QPlainTextEdit(QStringLiteral("memo copiado"), this);
        pesquisa = new CaixaTextoX11(QStringLiteral("pesquisa"), this);
        for (QWidget* w : {static_cast<QWidget*>(botao), static_cast<QWidget*>(texto), static_cast<QWidget*>(somenteLeitura),
                           static_cast<QWidget*>(memo), static_cast<QWidget*>(pesquisa)})
            l->addWidget(w);
    }
    QPushButton* botao;
    QLineEdit* texto;
    QLineEdit* somenteLeitura;
    QPlainTextEdit* memo;
    QLineEdit* pesquisa;
};

class TFrmQuebrada : public TfrmUniversal {
public:
    explicit TFrmQuebrada(QWidget* parent = nullptr) : TfrmUniversal(parent)
    {
        throw zorv::InvalidOperation(QStringLiteral("faltou a tabela"));
    }
};

// A modal window that is a dialog of its own.
class TDialogoTeste : public QDialog {
public:
    explicit TDialogoTeste(QWidget* parent = nullptr) : QDialog(parent) { setWindowTitle(QStringLiteral("Dialogo")); }
};

template <class T>
void registrar(TModulosPrincipal& m, const char* classe)
{
    m.Janelas.insert_or_assign(QString::fromLatin1(classe), TClasseFormulario::De<T>());
}

// A menu as text: items joined by " | ", a sub-menu as "Nome[...]", a disabled item marked "~".
QString comoTexto(const QMenu* menu)
{
    QStringList itens;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            itens << QStringLiteral("-");
        else if (a->menu())
            itens << a->text() + u'[' + comoTexto(a->menu()) + u']';
        else {
            QString t = a->text();
            if (!a->shortcut().isEmpty()) t += u' ' + a->shortcut().toString();
            if (!a->isEnabled()) t += u'~';
            itens << t;
        }
    }
    return itens.join(QStringLiteral(" | "));
}

} // namespace

// ---- the table, without a database -------------------------------------------------------

TEST(AcoesPrincipalTabela, ActionsAsTheUserSeesThem)
{
    const TModulosPrincipal antes = TfrmPrincipal::Modulos();
    registrar<TFrmJanelaTeste<0>>(TfrmPrincipal::Modulos(), "TFrmCadClientes");
    TfrmPrincipal principal;
    TfrmPrincipal::Modulos() = antes;

    struct Esperada {
        const char* nome;
        const char* categoria;
        const char* legenda;
        const char* atalho;
        const char* classe;
        const char* modo;
        const char* titulo;
    };
    const Esperada esperadas[] = {
        {"AcPDV", "Vendas", "PDV", "F5", "TFrmPDV", "pdv", ""},
        {"AcNFe", "Vendas", "Emissão de NF-e", "F6", "TFrmNotaFiscal", "aba", "Formulário de Nota Fiscal"},
        {"AcManutNFCe", "Vendas", "Manutenção NFC-e", "F7", "TFrmManutencaoNFCe", "aba", "Formulário de NFCe"},
        {"AcPedVendas", "Vendas", "Pedido de Vendas", "F8", "TFrmPedidoVendas", "aba", "Formulário de Pedidos de Vendas"},
        {"AcTabelaPreco", "Vendas", "Tabela de Preços", "", "TFrmCadTabelaPreco", "aba", "Formulário de Tabela de Preços"},
        {"AcCliente", "Cadastros", "Clientes", "Ctrl+C", "TFrmCadClientes", "aba", "Formulário de Clientes"},
        {"AcFornecedor", "Cadastros", "Fornecedores", "Ctrl+D", "TFrmCadFornecedor", "aba", "Formulário Fornecedor"},
        {"AcProduto", "Cadastros", "Produtos", "Ctrl+E", "TFrmCadProdutos", "aba", "Formulário de Produtos"},
        {"AcColaborador", "Cadastros", "Colaboradores", "", "TFrmCadColaborador", "aba", "Formulário de Colaboradores"},
        {"AcTransportadora", "Cadastros", "Transportadoras", "", "TFrmCadTransportadora", "aba", "Formulário de Transportadoras"},
        {"AcCadBancos", "Cadastros", "Bancos", "", "TfrmCadBancos", "aba", "Formulário de Bancos"},
        {"AcFormaPagamento", "Cadastros", "Formas de Pagamento", "", "TFrmCadFormaPagto", "aba",
         "Formulário de Formas de Pagamento"},
        {"AcContaCorrente", "Cadastros", "Contas Correntes", "", "TFrmCadContaCorrente", "aba", "Formulário de Conta Corrente"},
        {"AcPlanoContas", "Cadastros", "Plano de Contas", "", "TFrmCadPlanoContas", "aba", "Formulário de Plano de Contas"},
        {"AcGrupo", "Estoque", "Grupos", "", "TFrmCadGrupos", "aba", "Formulário de Grupos de Produtos"},
        {"AcSubGrupo", "Estoque", "Sub-Grupos", "", "TFrmCadSubGrupo", "aba", "Formulário de Sub-Grupos de Produtos"},
        {"AcNCM_CST", "Estoque", "NCM | CST", "", "TFrmCadTabelaNCM", "aba", "Formulário de NCM"},
        {"AcAtualizarIBPT", "Estoque", "Atualizar IBPT", "", "TFrmAtualizarIBPT", "aba", "Formulário de IBPT"},
        {"AcImpressaoEtiquetas", "Estoque", "Impressão de Etiquetas", "", "TFrmEtiquetas", "aba",
         "Formulário de Etiquetas de Produtos"},
        {"AcVolmeEtiquetas", "Estoque", "Volume de Etiquetas", "", "TFrmEtiquetaCaixa", "aba",
         "Formulário de Etiquetas de Caixa"},
        {"AcBalancoEstoque", "Estoque", "Balanço de Estoque", "", "TFrmBalancoEstoque", "aba",
         "Formulário de Balanço de Estoque"},
        {"AcIBSeCBS", "Estoque", "IBS e CBS", "", "TFrmcClassTrib", "modal", "Tabela IBS e CBS"},
        {"AcIBSCBSNCM", "Estoque", "IBS e CBS por NCM", "", "TFrmReformaTributariaNCM", "modal", ""},
        {"AcEntradaXML", "Compras", "Entrada de XML", "", "TFrmNfeEntrada", "aba", "Formulário de Entrada por XML"},
        {"AcPedido", "Compras", "Pedido de Compra", "", "", "", ""},
        {"AcBaixarReceber", "Financeiro", "Contas a Receber", "F9", "TFrmContaReceber", "aba", "Formulário de Contas a Receber"},
        {"AcCarneReceber", "Financeiro", "Carnês a Receber", "", "TFrmCarneImprimir", "modal", "Impressão de Carnê"},
        {"AcRelatorioReceber", "Financeiro", "Relatórios Receber", "", "TFrmRelCtaReceber", "modal",
         "Relatório de Contas a Receber"},
        {"AcBaixarPagar", "Financeiro", "Contas a Pagar", "F10", "TFrmContaPagar", "aba", "Formulário de Contas a Pagar"},
        {"AcRelatorioPagar", "Financeiro", "Relatórios Pagar", "", "", "", ""},
        {"AcCaixa", "Financeiro", "Movimento de Caixa", "F11", "TFrmCaixa", "aba", "Formulário de Caixa"},
        {"AcBanco", "Financeiro", "Movimento Bancário", "", "TFrmMovimentacoesBancarias", "aba",
         "Formulário de Controle Bancário"},
        {"AcCofre", "Financeiro", "Cofre", "", "TFrmCofre", "aba", "Formulário de Controle do Cofre"},
        {"AcVendasCartao", "Financeiro", "Vendas com Cartão", "", "TFrmControleCartao", "aba",
         "Formulário de Controle de Cartão"},
        {"AcFaturamento", "Financeiro", "Demonstrativo de Faturamento", "", "TFrmDemonstrativos", "aba",
         "Formulário de Demonstrativos"},
        {"AcEmpresa", "Sistema", "Configurações da Empresa", "", "TFrmConfigEmpresa", "modal", "Configurações da Empresa"},
        {"AcUsuario", "Sistema", "Usuários", "", "TFrmCadUsuario", "aba", "Formulário de Usuários"},
        {"AcBackup", "Sistema", "Backup", "", "TfrmBackup", "modal", "Formulário de Backup"},
        {"AcServidor", "Sistema", "Configurações do Servidor", "", "TFrmServidorSistema", "modal", "Configurações do Servidor"},
        {"AcLogUsuarios", "Sistema", "Log de Usuários", "", "", "", ""},
        {"AcUsuariosOnLine", "Sistema", "Usuários Online", "", "", "", ""},
        {"AcAtualizacoes", "Sistema", "Atualizações", "", "TFrmAtualiza", "modal", "Atualizações do Sistema"},
        {"AcSintegra", "Fiscal", "Sintegra", "", "", "", ""},
    };
    const auto modo = [](TModoAbertura m) {
        switch (m) {
        case TModoAbertura::maAba: return "aba";
        case TModoAbertura::maModal: return "modal";
        case TModoAbertura::maPDV: return "pdv";
        case TModoAbertura::maSemHandler: break;
        }
        return "";
    };
    ASSERT_EQ(AcoesPrincipal().size(), std::size(esperadas));
    ASSERT_EQ(principal.ActionList1().size(), qsizetype(std::size(esperadas)));
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        const Esperada& e = esperadas[i];
        const TAcaoPrincipal& d = AcoesPrincipal()[i];
        SCOPED_TRACE(e.nome);
        EXPECT_STREQ(d.Nome, e.nome);
        EXPECT_STREQ(d.Classe ? d.Classe : "", e.classe);
        EXPECT_STREQ(modo(d.Modo), e.modo);
        EXPECT_EQ(QString::fromUtf8(d.Titulo), QString::fromUtf8(e.titulo));

        const QAction* a = principal.ActionList1()[qsizetype(i)];
        EXPECT_EQ(a->objectName(), QString::fromLatin1(e.nome));
        EXPECT_EQ(a->property("categoria").toString(), QString::fromUtf8(e.categoria));
        EXPECT_EQ(a->text(), QString::fromUtf8(e.legenda));
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(e.atalho));
        // Only the registered window's action runs; the others say why they cannot.
        const bool ativa = QByteArray(e.nome) == "AcCliente";
        EXPECT_EQ(a->isEnabled(), ativa);
        EXPECT_EQ(a->toolTip(), ativa ? QStringLiteral("Clientes") : QStringLiteral("Não disponível nesta versão"));
    }
}

TEST(AcoesPrincipalTabela, MenusAndToolBar)
{
    const TModulosPrincipal antes = TfrmPrincipal::Modulos();
    registrar<TFrmJanelaTeste<0>>(TfrmPrincipal::Modulos(), "TFrmPDV");
    registrar<TFrmJanelaTeste<1>>(TfrmPrincipal::Modulos(), "TfrmBackup");
    TfrmPrincipal principal;
    TfrmPrincipal::Modulos() = antes;

    const char* const esperados[][2] = {
        {"&Sistema",
         "Configurações da Empresa~ | - | Usuários~ | Backup | Configurações do Servidor~ | - | Atualizações~ | - | &Sair Alt+F4"},
        {"&Cadastros", "Clientes Ctrl+C~ | Fornecedores Ctrl+D~ | Colaboradores~ | Transportadoras~ | - | "
                       "Outros[Bancos~ | Formas de Pagamento~ | Contas Correntes~ | Plano de Contas~]"},
        {"&Estoque",
         "Produtos Ctrl+E~ | - | Grupos~ | Sub-Grupos~ | NCM | CST~ | Atualizar IBPT~ | "
         "Tabelas[IBS e CBS~ | IBS e CBS por NCM~] | - | Etiquetas[Impressão de Etiquetas~ | Volume de Etiquetas~] | - | "
         "Balanço de Estoque~"},
        {"&Vendas", "PDV F5 | Emissão de NF-e F6~ | Manutenção NFC-e F7~ | - | Pedido de Vendas F8~ | Tabela de Preços~"},
        {"&Compras", "Entrada de XML~ | Pedido de Compra~"},
        {"&Financeiro", "Contas a Receber[Contas a Receber F9~ | Carnês a Receber~ | Relatórios Receber~] | "
                        "Contas a Pagar[Contas a Pagar F10~ | Relatórios Pagar~] | - | "
                        "Movimentação[Movimento de Caixa F11~ | Movimento Bancário~ | Cofre~ | Vendas com Cartão~] | - | "
                        "Demonstrativos[Demonstrativo de Faturamento~]"},
        {"&Relatórios", "Vendas | Compras | Estoque | Financeiro"},
        {"F&iscal", "Sintegra~"},
        {"Aj&uda", "Sobre o Zorv"},
    };
    const QList<QAction*> menus = principal.menuBar()->actions();
    ASSERT_EQ(menus.size(), qsizetype(std::size(esperados)));
    for (qsizetype i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(esperados[i][0]);
        EXPECT_EQ(menus[i]->text(), QString::fromUtf8(esperados[i][0]));
        EXPECT_EQ(comoTexto(menus[i]->menu()), QString::fromUtf8(esperados[i][1]));
        EXPECT_EQ(menus[i]->isVisible(), i != 7); // "F&iscal" is hidden
    }

    // Every tool-bar button follows its action: caption, state and the reason it cannot run.
    const char* const botoes[][3] = {
        {"BtnPDV", "PDV", "AcPDV"},
        {"BtnNFe", "Emissão\nNF-e", "AcNFe"},
        {"BtnCliente", "Clientes", "AcCliente"},
        {"BtnContaReceber", "Contas a\nReceber", "AcBaixarReceber"},
        {"BtnTabelaPreco", "Tabela de Preços", "AcTabelaPreco"},
        {"BtnCofre", "Cofre", "AcCofre"},
        {"BtnVendasCartao", "Vendas Cartão", "AcVendasCartao"},
    };
    for (const auto& b : botoes) {
        SCOPED_TRACE(b[0]);
        const auto* botao = principal.findChild<QToolButton*>(QString::fromLatin1(b[0]));
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), QString::fromUtf8(b[1]));
        EXPECT_EQ(botao->isEnabled(), principal.Acao(QString::fromLatin1(b[2]))->isEnabled());
        EXPECT_EQ(botao->toolTip(), botao->isEnabled() ? QString() : QStringLiteral("Não disponível nesta versão"));
    }
    // A button whose action cannot run is drawn dimmed, not in the white of the ones that run.
    auto* ativo = principal.findChild<QToolButton*>(QStringLiteral("BtnPDV"));
    auto* inativo = principal.findChild<QToolButton*>(QStringLiteral("BtnNFe"));
    ASSERT_TRUE(ativo->isEnabled());
    ASSERT_FALSE(inativo->isEnabled());
    ativo->ensurePolished();
    inativo->ensurePolished();
    EXPECT_EQ(ativo->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    const QColor apagada = inativo->palette().color(QPalette::Disabled, QPalette::ButtonText);
    EXPECT_LT(qGray(apagada.rgb()), 200) << apagada.name().toStdString();
    int vinculados = 0;
    for (const TBotaoPrincipal& b : BotoesPrincipal()) {
        vinculados += principal.findChild<QToolButton*>(QString::fromLatin1(b.Botao)) != nullptr;
        EXPECT_NE(principal.Acao(QString::fromLatin1(b.Acao)), nullptr) << b.Acao;
    }
    EXPECT_EQ(vinculados, 18);
}

// ---- a started main window ---------------------------------------------------------------

namespace {

class AcoesTest : public test::PrincipalTest {
protected:
    void RegistrarJanelas(TModulosPrincipal& m) override
    {
        registrar<TFrmJanelaTeste<0>>(m, "TFrmNotaFiscal"); // F6
        registrar<TFrmJanelaTeste<1>>(m, "TFrmCadClientes"); // Ctrl+C
        registrar<TFrmJanelaTeste<2>>(m, "TFrmCadProdutos"); // Ctrl+E
        registrar<TFrmJanelaTeste<3>>(m, "TfrmBackup"); // modal
        registrar<TFrmJanelaTeste<4>>(m, "TFrmPDV"); // F5
        registrar<TFrmCadFormaPagtoTeste>(m, "TFrmCadFormaPagto");
        registrar<TDialogoTeste>(m, "TFrmcClassTrib"); // modal, a dialog of its own
        registrar<TFrmQuebrada>(m, "TFrmCadFornecedor"); // Ctrl+D
        registrar<TFrmJanelaTeste<5>>(m, "TFrmReformaTributariaNCM"); // modal, empty title
        registrar<TFrmQuebrada>(m, "TFrmCarneImprimir"); // modal
    }

    // Presses a key on a widget that has the focus, as the user does.
    static void tecla(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), mods);
    }

    // The classes of the windows docked in the tabs, Dashboard excluded, in tab order.
    QStringList janelasDocadas() const
    {
        QStringList out;
        for (int i = 1; i < abas->count(); ++i) out << abas->tabText(i);
        return out;
    }

    QAction* acao(const char* nome) { return principal->Acao(QString::fromLatin1(nome)); }
};

} // namespace

TEST_F(AcoesTest, ATabbedWindowOpensOnceFromShortcutButtonAndMenu)
{
    tecla(principal->TabDashboard(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(janelasDocadas(), QStringList{QStringLiteral("Janela 2")});
    QPointer<QWidget> produtos = janelaAtiva();

    principal->findChild<QToolButton*>(QStringLiteral("BtnCliente"))->click();
    EXPECT_EQ(janelasDocadas(), (QStringList{QStringLiteral("Janela 2"), QStringLiteral("Janela 1")}));

    // A second press, from a docked window, activates the tab it opened.
    tecla(static_cast<TFrmJanelaTeste<1>*>(janelaAtiva())->botao, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(abas->count(), 3);
    EXPECT_EQ(janelaAtiva(), produtos.data());
    acao("AcProduto")->trigger();
    EXPECT_EQ(abas->count(), 3);
    EXPECT_TRUE(textosMostrados().isEmpty());
}

TEST_F(AcoesTest, AModalWindowOpensOncePerPressAndIsFreedWhenItCloses)
{
    for (int vez = 0; vez < 2; ++vez) {
        QPointer<QWidget> janela;
        script.then(answer::inspect(
            [&](QDialog& d) {
                janela = static_cast<ui::ModalHost&>(d).content();
                EXPECT_NE(dynamic_cast<TFrmJanelaTeste<3>*>(janela.data()), nullptr);
                EXPECT_EQ(d.parentWidget(), principal.get());
                QTest::keyClick(janela, Qt::Key_Escape);
            },
            answer::reject()));
        acao("AcBackup")->trigger();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_TRUE(janela.isNull());
        script.clear();
    }
    EXPECT_EQ(abas->count(), 1);

    // A window that is a dialog of its own is shown as it is, owned by the main window.
    QPointer<QDialog> dialogo;
    script.then(answer::inspect([&](QDialog& d) { dialogo = &d; }, answer::reject()));
    acao("AcIBSeCBS")->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.last().title, QStringLiteral("Dialogo"));
    EXPECT_TRUE(dialogo.isNull());
}

TEST_F(AcoesTest, AWindowThatFailsToOpenIsReportedAndLogged)
{
    struct Caso {
        const char* acao;
        bool falhaAoExibir; // the window is built, then fails while shown
        const char* texto; // what the user reads
        const char* modulo; // the critical log row
        const char* formulario;
        const char* detalhes;
    } casos[] = {
        // A docked window whose constructor throws: no empty tab is left.
        {"AcFornecedor", false, "Erro ao abrir Formulário Fornecedor: faltou a tabela", "SISTEMA",
         "Erro ao abrir Formulário Fornecedor:", "faltou a tabela"},
        // A modal window failing while shown; this action's title is empty.
        {"AcIBSCBSNCM", true, "Erro ao abrir : a janela não abriu", "FORMULARIO", "ERRO_ABRE",
         "Erro ao abrir : a janela não abriu"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        dmConexao->DBConexao.execute(QStringLiteral("DELETE FROM LOG_SISTEMA"));
        if (c.falhaAoExibir) script.then(answer::fail(QStringLiteral("a janela não abriu")));
        acao(c.acao)->trigger();
        const QStringList mostradas = textosMostrados();
        ASSERT_EQ(mostradas.size(), c.falhaAoExibir ? 2 : 1) << mostradas.join(u'|').toStdString();
        EXPECT_TRUE(mostradas.last().contains(QString::fromUtf8(c.texto))) << mostradas.last().toStdString();
        EXPECT_EQ(abas->count(), 1);

        TGerenciadorLog::FlushLogs();
        db::Query q(dmConexao->DBConexao, QStringLiteral("SELECT MODULO, FORMULARIO, ACAO, DETALHES, NIVEL FROM LOG_SISTEMA"));
        q.open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("MODULO").toString(), QString::fromLatin1(c.modulo));
        EXPECT_EQ(q.value("FORMULARIO").toString(), QString::fromUtf8(c.formulario));
        EXPECT_EQ(q.value("ACAO").toString(), QStringLiteral("ERRO_CRITICO"));
        EXPECT_EQ(q.value("DETALHES").toString(), QString::fromUtf8(c.detalhes));
        EXPECT_EQ(q.value("NIVEL").toString(), QStringLiteral("CRITICO"));
        EXPECT_FALSE(q.next());
    }
    // The file line of the first case.
    QFile arquivo(DataRoot::logsDir() + QDate::currentDate().toString(QStringLiteral("/yyyy/MM/'sistema_'yyyy-MM-dd'.log'")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(arquivo.readAll())
                    .contains(QStringLiteral("[CRITICO] User:0 Modulo:SISTEMA Form:Erro ao abrir Formulário Fornecedor: "
                                             "Acao:ERRO_CRITICO - faltou a tabela")));

    // A modal window that cannot be built ends in the standard error box.
    acao("AcCarneReceber")->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.last().className, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("faltou a tabela")));
}

TEST_F(AcoesTest, ThePdvWarnsOfContingencyNotesThenOpensFullScreen)
{
    const auto nota = [](int diasAtras) {
        dmConexao->DBConexao.execute(QStringLiteral("DELETE FROM VENDAS"));
        dmConexao->DBConexao.execute(QStringLiteral("INSERT INTO VENDAS (NFE_SITUACAOCODIGO, EMISSAO, NUMERO_NOTAFISCAL) "
                                                    "VALUES ('0', DATEADD(DAY, %1, CURRENT_DATE), 15)")
                                         .arg(-diasAtras));
    };
    struct Caso {
        int diasAtras; // -1: no contingency note
        bool aviso;
    } casos[] = {{2, true}, {0, true}, {31, false}, {-1, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.diasAtras);
        if (c.diasAtras >= 0)
            nota(c.diasAtras);
        else
            dmConexao->DBConexao.execute(QStringLiteral("DELETE FROM VENDAS"));
        QPointer<QWidget> pdv;
        if (c.aviso) script.then(answer::key(Qt::Key_Return));
        script.then(answer::inspect(
            [&](QDialog& d) {
                pdv = static_cast<ui::ModalHost&>(d).content();
                EXPECT_NE(dynamic_cast<TFrmJanelaTeste<4>*>(pdv.data()), nullptr);
                EXPECT_TRUE(d.windowState() & Qt::WindowFullScreen);
                EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
                EXPECT_EQ(d.geometry(), principal->screen()->geometry());
            },
            answer::reject()));
        tecla(principal->TabDashboard(), Qt::Key_F5);
        ASSERT_EQ(script.shown().size(), c.aviso ? 2u : 1u);
        if (c.aviso) {
            const QString aviso = script.shown()[0].texts.join(u' ');
            EXPECT_TRUE(aviso.contains(QStringLiteral("NFC-e OFFline"))) << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(QStringLiteral("Existem NFC-e OFFline emitidos em data anterior!\n"
                                                      "Segundo normativa: É necessário transmiti-los\n"
                                                      "em no máximo 24 horas após emissão.")))
                << aviso.toStdString();
        }
        EXPECT_TRUE(pdv.isNull());
        script.clear();
    }
}

TEST_F(AcoesTest, ShortcutScope)
{
    // From the focus in a docked window: a control that edits text keeps its copy, any other
    // focus lets the main window's shortcut run.
    acao("AcNFe")->trigger();
    auto* docada = dynamic_cast<TFrmJanelaTeste<0>*>(janelaAtiva());
    ASSERT_NE(docada, nullptr);
    docada->texto->selectAll();
    docada->somenteLeitura->selectAll();
    docada->memo->selectAll();
    struct Caso {
        QWidget* foco;
        const char* copiado; // what Ctrl+C leaves on the clipboard; null: the customers' tab opens
    } casos[] = {
        {docada->texto, "texto copiado"},
        {docada->somenteLeitura, "só leitura"},
        {docada->memo, "memo copiado"},
        {docada->botao, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.foco->metaObject()->className());
        QGuiApplication::clipboard()->clear();
        tecla(c.foco, Qt::Key_C, Qt::ControlModifier);
        if (c.copiado) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.copiado));
            EXPECT_EQ(abas->count(), 2);
            EXPECT_EQ(janelaAtiva(), docada);
        } else {
            EXPECT_EQ(janelasDocadas().last(), QStringLiteral("Janela 1"));
        }
    }

    // A text box that takes Ctrl+E as a move of its cursor (as a list's search box does under
    // X11) still lets the main window's Ctrl+E open the products; it keeps the clipboard's
    // Ctrl+C.
    acao("AcNFe")->trigger();
    ASSERT_EQ(janelaAtiva(), docada);
    QGuiApplication::clipboard()->clear();
    docada->pesquisa->selectAll();
    tecla(docada->pesquisa, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pesquisa"));
    EXPECT_EQ(janelaAtiva(), docada);
    tecla(docada->pesquisa, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(janelasDocadas().last(), QStringLiteral("Janela 2"));
    EXPECT_NE(janelaAtiva(), docada);

    // Inside a modal window no shortcut of the main window runs, even where the window system
    // leaves the main window active. (Under the script a dialog shows without blocking: here it
    // is made modal as exec() makes it.)
    const int antes = abas->count();
    script.then(answer::inspect(
        [&](QDialog& d) {
            d.hide();
            d.setWindowModality(Qt::ApplicationModal);
            d.show();
            principal->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == principal.get(); }));
            auto* janela = static_cast<TFrmJanelaTeste<3>*>(static_cast<ui::ModalHost&>(d).content());
            tecla(janela->botao, Qt::Key_E, Qt::ControlModifier);
            tecla(janela->botao, Qt::Key_F5);
            tecla(janela->botao, Qt::Key_F4, Qt::AltModifier);
        },
        answer::reject()));
    acao("AcBackup")->trigger();
    ASSERT_EQ(script.shown().size(), 1u) << textosMostrados().join(u'|').toStdString(); // neither the PDV nor the quit question
    EXPECT_EQ(abas->count(), antes);
}

TEST_F(AcoesTest, ADockedWindowsOwnKeyComesBeforeTheMainWindowsShortcut)
{
    acao("AcFormaPagamento")->trigger();
    auto* cadastro = dynamic_cast<TFrmCadFormaPagtoTeste*>(janelaAtiva());
    ASSERT_NE(cadastro, nullptr);

    // Browsing: F6 is the register's search box, not the NF-e list.
    tecla(cadastro->JvDBGrid1, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), cadastro->EditPesq);
    EXPECT_EQ(abas->count(), 2);

    // Editing: F5 saves the row, it does not open the PDV.
    tecla(cadastro->JvDBGrid1, Qt::Key_F2);
    QTest::keyClicks(cadastro->edtNome, QStringLiteral("PIX DA LOJA"));
    tecla(cadastro->edtNome, Qt::Key_F5);
    EXPECT_EQ(cadastro->EstadoAtual(), TEstadoFormulario::efNavegacao);
    EXPECT_EQ(
        dmConexao->DBConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO WHERE NOME = 'PIX DA LOJA'")).toInt(), 1);
    const QStringList salvo = textosMostrados();
    ASSERT_EQ(salvo.size(), 1) << salvo.join(u'|').toStdString();
    EXPECT_TRUE(salvo[0].contains(QStringLiteral("Registro incluído com sucesso!")));

    // A key the register does not use in this state runs the main window's action: browsing,
    // F5 opens the PDV.
    script.then(answer::reject());
    tecla(cadastro->JvDBGrid1, Qt::Key_F5);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.last().title, QStringLiteral("Janela 4"));
}

TEST_F(AcoesTest, QuittingAsksTheSameQuestionEveryWay)
{
    const QString pergunta =
        QStringLiteral("Deseja sair do sistema?\nO sistema será fechado, certifique de salvar suas alterações.");
    const std::function<void()> formas[] = {
        [&] { tecla(principal->TabDashboard(), Qt::Key_F4, Qt::AltModifier); }, // Alt+F4 without a window manager
        [&] { acao("Sair1")->trigger(); }, // "&Sair"
        [&] { principal->close(); }, // the window's close button
    };
    for (const auto& sair : formas) {
        script.then(answer::click(QStringLiteral("btn_Cancela")));
        sair();
        const QStringList mostradas = textosMostrados();
        ASSERT_EQ(mostradas.size(), 1);
        EXPECT_TRUE(mostradas[0].contains(pergunta)) << mostradas[0].toStdString();
        EXPECT_TRUE(principal->isVisible());
    }
    script.then(answer::key(Qt::Key_Return));
    QMenu* sistema = principal->menuBar()->actions().first()->menu();
    sistema->actions().last()->trigger(); // "&Sair", answered yes
    EXPECT_FALSE(principal->isVisible());
    EXPECT_TRUE(principal->Encerrado());
    EXPECT_FALSE(SessaoUsuario->EstaLogado());
    EXPECT_FALSE(dmConexao->EstaConectado());
}

// The program's message dialog gets the main window's hover colours on its buttons, as the
// tool bar's have them: navy under the mouse, white again when it leaves.
TEST_F(AcoesTest, TheMessageDialogsButtonsTakeTheMainWindowsHoverColours)
{
    QColor sobre, fora;
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* b = d.findChild<QPushButton*>(QStringLiteral("btn_Confirma"));
            ASSERT_NE(b, nullptr);
            QEvent entrar(QEvent::Enter);
            QCoreApplication::sendEvent(b, &entrar);
            sobre = b->palette().color(QPalette::ButtonText);
            QEvent sair(QEvent::Leave);
            QCoreApplication::sendEvent(b, &sair);
            fora = b->palette().color(QPalette::ButtonText);
        },
        answer::key(Qt::Key_Return)));
    TSistemaMensagens::Informar(QStringLiteral("Cores do botão"));
    ASSERT_EQ(textosMostrados().size(), 1);
    EXPECT_EQ(sobre, QColor(0, 0, 0x80));
    EXPECT_EQ(fora, QColor(Qt::white));
    const auto* pdv = principal->findChild<QToolButton*>(QStringLiteral("BtnPDV"));
    ASSERT_NE(pdv, nullptr);
    EXPECT_TRUE(pdv->styleSheet().contains(QStringLiteral(":hover:enabled { color: #000080; }")));
}

// A window of one subsystem opens another's window or dialog by its registered class name (the
// sale window the receivables, the cash window the register's dialogs): the window comes set
// up, the dialog gets its parent and gives its result, and one not registered is refused.
TEST_F(AcoesTest, AnotherSubsystemsWindowOrDialogOpensByItsRegisteredName)
{
    TModulosPrincipal& m = TfrmPrincipal::Modulos();
    QWidget dono;
    std::unique_ptr<QWidget> janela(m.CriarJanela(QStringLiteral("TFrmCadClientes"), &dono));
    auto* clientes = dynamic_cast<TFrmJanelaTeste<1>*>(janela.get());
    ASSERT_NE(clientes, nullptr);
    EXPECT_EQ(clientes->parentWidget(), &dono);
    EXPECT_TRUE(clientes->FormularioCriado());
    EXPECT_EQ(m.CriarJanela(QStringLiteral("TFrmNaoRegistrada"), &dono), nullptr);

    QWidget* recebido = nullptr;
    m.Dialogos[QStringLiteral("TFrmSangria")] = [&recebido](QWidget* parent) {
        recebido = parent;
        return true;
    };
    EXPECT_TRUE(m.ExecutarDialogo(QStringLiteral("TFrmSangria"), &dono));
    EXPECT_EQ(recebido, &dono);
    m.Dialogos.erase(QStringLiteral("TFrmSangria"));
    try {
        m.ExecutarDialogo(QStringLiteral("TFrmSangria"), &dono);
        ADD_FAILURE() << "an unregistered dialog ran";
    } catch (const std::exception& e) {
        EXPECT_EQ(zorv::messageOf(e), QStringLiteral("Não disponível nesta versão"));
    }
}
