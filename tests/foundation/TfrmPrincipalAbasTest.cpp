// The tabbed work area of the main window, offscreen, on a main window started against a fresh
// database: one tab per window class, closing by the window's own exit (queued) which frees
// tab and window together, the Dashboard tab that never closes, modal opening, undocking.
#include "DbSupport.h"
#include "TFrmCadFormaPagtoTeste.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/DataRoot.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

// Two windows, each with a lookup edit of the same name (Q_OBJECT: each has its own class name).
class TFrmComBusca : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmComBusca(QWidget* parent = nullptr) : TfrmUniversal(parent), edit(new TIDBEditDialog(this))
    {
        setWindowTitle(QStringLiteral("Com Busca"));
        edit->setObjectName(QStringLiteral("EditCliente"));
    }
    TIDBEditDialog* edit;
};

class TFrmOutraBusca : public TFrmComBusca {
    Q_OBJECT
public:
    using TFrmComBusca::TFrmComBusca;
};

namespace {

// A module window that is not a register.
class TFrmJanelaSimples : public TfrmUniversal {
public:
    explicit TFrmJanelaSimples(QWidget* parent = nullptr) : TfrmUniversal(parent)
    {
        setWindowTitle(QStringLiteral("Janela Simples"));
    }
    static inline int perguntas = 0;
    static inline bool recusar = false;

protected:
    bool FormCloseQuery() override
    {
        ++perguntas;
        return !recusar;
    }
};

class TFrmOutraJanela : public TfrmUniversal {
public:
    explicit TFrmOutraJanela(QWidget* parent = nullptr) : TfrmUniversal(parent) { setWindowTitle(QStringLiteral("Outra")); }
};

class TFrmQuebrada : public TfrmUniversal {
public:
    explicit TFrmQuebrada(QWidget* parent = nullptr) : TfrmUniversal(parent)
    {
        throw zorv::InvalidOperation(QStringLiteral("faltou a tabela"));
    }
};

class AbasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TfrmPrincipal::PausaEtapaMs() = 0;
        TFrmJanelaSimples::perguntas = 0;
        TFrmJanelaSimples::recusar = false;
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        QFile::remove(DataRoot::configFile());
        QDir().mkpath(DataRoot::path(QStringLiteral("DB")));
        QFile::remove(DataRoot::defaultDatabase());
        ASSERT_TRUE(QFile::copy(test::freshDatabase().database, DataRoot::defaultDatabase()));
        {
            db::ConnectionParams p;
            p.database = DataRoot::defaultDatabase();
            db::Connection c;
            c.open(p);
            c.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (RAZAO_SOCIAL) VALUES ('LOJA DO TESTE LTDA')"));
            c.execute(QStringLiteral(
                "INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES (2, 'JOAO', 'JOAO', 'USUARIO', 1)"));
        }
        principal = std::make_unique<TfrmPrincipal>();
        ASSERT_TRUE(principal->Inicializar());
        // Logged in as the login dialog leaves it: user and company.
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        QSignalSpy pronto(principal.get(), &TfrmPrincipal::PrimeiraExibicaoConcluida);
        principal->show();
        ASSERT_TRUE(pronto.wait(20000)) << textosMostrados().join(QStringLiteral(" | ")).toStdString();
        abas = principal->PageControl();
        ASSERT_EQ(abas->count(), 1);
        script.clear();
    }
    void TearDown() override
    {
        principal.reset();
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
    }
    template <class T>
    T* abrir(const QString& titulo = QStringLiteral("Janela"))
    {
        principal->AbrirFormulario<T>(titulo);
        return dynamic_cast<T*>(principal->FormularioDaAba(abas->currentWidget()));
    }
    QStringList textosMostrados()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }

    ui::ModalScript script;
    std::unique_ptr<TfrmPrincipal> principal;
    QTabWidget* abas = nullptr;
};

} // namespace

TEST_F(AbasTest, OpeningAWindowTwiceGivesOneTab)
{
    QPointer<TFrmJanelaSimples> j = abrir<TFrmJanelaSimples>();
    ASSERT_TRUE(j);
    EXPECT_EQ(abas->count(), 2);
    EXPECT_EQ(principal->AbaDoFormulario(j), abas->currentWidget());
    EXPECT_EQ(abas->tabText(1), QStringLiteral("Janela Simples"));
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(principal->windowTitle(), QStringLiteral("Zorv 6.0 - Sistema ERP - Janela Simples"));

    abas->setCurrentIndex(0); // the user goes back to the Dashboard
    EXPECT_EQ(principal->windowTitle(), QStringLiteral("Zorv 6.0 - Sistema ERP - Dashboard"));
    EXPECT_EQ(abrir<TFrmJanelaSimples>(), j.data());
    EXPECT_EQ(abas->count(), 2);
    EXPECT_EQ(abas->currentIndex(), 1);
    // Activating an existing tab from an action leaves the caption.
    EXPECT_EQ(principal->windowTitle(), QStringLiteral("Zorv 6.0 - Sistema ERP - Dashboard"));

    abrir<TFrmOutraJanela>();
    EXPECT_EQ(abas->count(), 3);
    EXPECT_TRUE(textosMostrados().isEmpty());
}

TEST_F(AbasTest, TheWindowsOwnExitFreesTabAndWindowTogether)
{
    QPointer<TFrmJanelaSimples> simples = abrir<TFrmJanelaSimples>();
    QPointer<TFrmCadFormaPagtoTeste> cadastro = abrir<TFrmCadFormaPagtoTeste>(QStringLiteral("Formas de Pagamento"));
    ASSERT_TRUE(simples && cadastro);
    QPointer<QWidget> abaCadastro = principal->AbaDoFormulario(cadastro);
    EXPECT_EQ(abas->currentWidget(), abaCadastro.data());

    // Esc in the register: the request is queued, the window is still there when it returns.
    QTest::keyClick(cadastro->JvDBGrid1, Qt::Key_Escape);
    EXPECT_TRUE(cadastro);
    ASSERT_TRUE(QTest::qWaitFor([&] { return abaCadastro.isNull() && cadastro.isNull(); }));
    EXPECT_EQ(abas->count(), 2);
    EXPECT_EQ(principal->FormularioDaAba(abas->currentWidget()), simples.data()); // the tab before it

    // The exit of a plain window; the first tab after the Dashboard gives way to the Dashboard.
    QPointer<QWidget> abaSimples = principal->AbaDoFormulario(simples);
    simples->actSairExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return abaSimples.isNull() && simples.isNull(); }));
    EXPECT_EQ(abas->count(), 1);
    EXPECT_EQ(abas->currentWidget(), principal->TabDashboard());
    EXPECT_EQ(TFrmJanelaSimples::perguntas, 1);

    // A window closed by its own code takes its empty tab with it.
    QPointer<TFrmOutraJanela> outra = abrir<TFrmOutraJanela>();
    outra->Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outra.isNull() && abas->count() == 1; }));
}

TEST_F(AbasTest, TheDashboardTabNeverCloses)
{
    QWidget* dashboard = principal->TabDashboard();
    principal->FecharAba(dashboard);
    principal->WMFecharAba(dashboard);
    principal->SolicitarFecharAba(dashboard);
    principal->mnuFecharClick();
    principal->mnuFecharTodasClick();
    // The request is queued to the main window: a call queued after it runs after it.
    bool pedidoAtendido = false;
    QMetaObject::invokeMethod(
        principal.get(), [&] { pedidoAtendido = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pedidoAtendido; }));
    ASSERT_EQ(abas->count(), 1);
    EXPECT_EQ(abas->widget(0), dashboard);

    QPointer<TFrmJanelaSimples> a = abrir<TFrmJanelaSimples>();
    QPointer<TFrmOutraJanela> b = abrir<TFrmOutraJanela>();
    principal->FecharAba(abas->widget(1), true); // all but the first window's tab and the Dashboard
    EXPECT_EQ(abas->count(), 2);
    EXPECT_TRUE(a);
    principal->mnuFecharTodasClick();
    EXPECT_EQ(abas->count(), 1);
    EXPECT_EQ(abas->widget(0), dashboard);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST_F(AbasTest, AWindowThatRefusesToCloseKeepsItsTab)
{
    QPointer<TFrmCadFormaPagtoTeste> cadastro = abrir<TFrmCadFormaPagtoTeste>();
    QTest::keyClick(cadastro->JvDBGrid1, Qt::Key_F2);
    QTest::keyClicks(cadastro->edtNome, QStringLiteral("NOVA"));
    script.then(answer::click(QStringLiteral("btn_Cancela"))); // "Deseja realmente cancelar?" -> no
    principal->mnuFecharClick();
    EXPECT_TRUE(
        textosMostrados().join(u' ').contains(QStringLiteral("Deseja realmente cancelar? As alterações serão perdidas.")));
    EXPECT_EQ(abas->count(), 2);
    ASSERT_TRUE(cadastro);
    EXPECT_EQ(cadastro->EstadoAtual(), TEstadoFormulario::efInclusao);

    script.then(answer::key(Qt::Key_Return));
    principal->mnuFecharClick();
    EXPECT_EQ(abas->count(), 1);
    EXPECT_TRUE(cadastro.isNull());
}

TEST_F(AbasTest, AUserWithoutTheRightCannotOpenAGatedWindow)
{
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(2, QStringLiteral("JOAO"), QStringLiteral("JOAO")));
    QPointer<TFrmCadFormaPagtoTeste> cadastro = abrir<TFrmCadFormaPagtoTeste>();
    const QStringList mostradas = textosMostrados();
    ASSERT_EQ(mostradas.size(), 1);
    EXPECT_TRUE(mostradas[0].contains(QStringLiteral("Você não tem permissão para acessar este cadastro.")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cadastro.isNull() && abas->count() == 1; }));
    EXPECT_EQ(abas->currentWidget(), principal->TabDashboard());

    // The administrator opens it.
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
    EXPECT_NE(abrir<TFrmCadFormaPagtoTeste>(), nullptr);
    EXPECT_TRUE(textosMostrados().isEmpty());
}

TEST_F(AbasTest, ModalOpeningShowsTheWindowInADialogAndFreesIt)
{
    QPointer<QWidget> janela;
    script.then(answer::inspect(
        [&](QDialog& d) {
            janela = static_cast<ui::ModalHost&>(d).content();
            EXPECT_NE(dynamic_cast<TFrmJanelaSimples*>(janela.data()), nullptr);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Janela Simples"));
            QTest::keyClick(janela, Qt::Key_Escape); // Esc closes the window, and the dialog with it
            EXPECT_FALSE(d.isVisible());
        },
        answer::reject()));
    EXPECT_EQ(principal->AbrirFormularioModal<TFrmJanelaSimples>(QStringLiteral("Simples")), QDialog::Rejected);
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(abas->count(), 1);
    EXPECT_EQ(TFrmJanelaSimples::perguntas, 1);
}

// The stored search of a lookup edit is kept under its own window's class, not under the main
// window that docks it nor under the dialog that shows it modally.
TEST_F(AbasTest, LookupEditsKeepTheirSearchUnderTheirOwnWindow)
{
    QPointer<TFrmComBusca> docked = abrir<TFrmComBusca>();
    ASSERT_TRUE(docked);
    const QString dockedPath = docked->edit->FullRegistryPath();
    EXPECT_TRUE(dockedPath.endsWith(QStringLiteral("\\LastSearch\\TFrmComBusca\\EditCliente"))) << dockedPath.toStdString();

    QString modalPath;
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* janela = dynamic_cast<TFrmOutraBusca*>(static_cast<ui::ModalHost&>(d).content());
            ASSERT_NE(janela, nullptr);
            modalPath = janela->edit->FullRegistryPath();
        },
        answer::reject()));
    principal->AbrirFormularioModal<TFrmOutraBusca>(QStringLiteral("Outra Busca"));
    EXPECT_TRUE(modalPath.endsWith(QStringLiteral("\\LastSearch\\TFrmOutraBusca\\EditCliente"))) << modalPath.toStdString();

    // Undocked, the window keeps the same key.
    principal->mnuDesacoplarFormularioClick();
    ASSERT_TRUE(docked && docked->isWindow());
    EXPECT_EQ(docked->edit->FullRegistryPath(), dockedPath);
}

// A point of sale's 1024x768 screen (less a task bar) holds the whole main window: the tool-bar
// groups wrap instead of running off the right edge, and the connection status stays in sight.
TEST_F(AbasTest, TheMainWindowFitsA1024x768Screen)
{
    principal->findChild<QLabel*>(QStringLiteral("LblEmpresa"))->setText(QStringLiteral("Empresa: ") + QString(120, u'X'));
    principal->resize(1024, 728);
    QCoreApplication::processEvents();
    EXPECT_LE(principal->minimumSizeHint().width(), 1024);
    EXPECT_LE(principal->minimumSizeHint().height(), 728);
    ASSERT_EQ(principal->size(), QSize(1024, 728));
    for (const char* nome : {"BtnPDV", "BtnRelatorioReceber", "BtnDemonstrativo", "BtnVendasCartao", "lblStatus"}) {
        auto* w = principal->findChild<QWidget*>(QString::fromLatin1(nome));
        ASSERT_NE(w, nullptr) << nome;
        const QRect onde(w->mapTo(principal.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(principal->rect().contains(onde))
            << nome << " at " << onde.x() << "," << onde.y() << " " << onde.width() << "x" << onde.height();
        EXPECT_TRUE(w->isVisible()) << nome;
    }
    EXPECT_GT(abas->height(), 300); // room is left for the work area
}

TEST_F(AbasTest, UndockedWindowsAreNumberedAndGoWithTheirTab)
{
    QPointer<TFrmJanelaSimples> primeira = abrir<TFrmJanelaSimples>();
    principal->mnuDesacoplarFormularioClick();
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(primeira->isWindow());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_FALSE(abas->isTabVisible(1));

    QPointer<TFrmJanelaSimples> segunda = abrir<TFrmJanelaSimples>();
    ASSERT_NE(segunda.data(), primeira.data());
    EXPECT_EQ(abas->count(), 3);
    EXPECT_EQ(abas->tabText(1), QStringLiteral("Janela Simples (1)"));
    EXPECT_EQ(abas->tabText(2), QStringLiteral("Janela Simples (2)"));

    // "Fechar Todas" reaches the hidden tab: the undocked window is asked too.
    principal->mnuFecharTodasClick();
    EXPECT_EQ(abas->count(), 1);
    EXPECT_EQ(TFrmJanelaSimples::perguntas, 2);
    EXPECT_TRUE(primeira.isNull());
    EXPECT_TRUE(segunda.isNull());
}

TEST_F(AbasTest, AWindowThatCannotBeBuiltIsReportedAndLeavesNoTab)
{
    principal->AbrirFormulario<TFrmQuebrada>(QStringLiteral("Quebrada"));
    const QStringList mostradas = textosMostrados();
    ASSERT_EQ(mostradas.size(), 1);
    EXPECT_TRUE(mostradas[0].contains(QStringLiteral("Erro ao abrir Quebrada: faltou a tabela")));
    EXPECT_EQ(abas->count(), 1);
}

#include "TfrmPrincipalAbasTest.moc"
