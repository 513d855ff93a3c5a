// Rights on every window: each window the program opens checks its form code, the code has its
// FORMULARIO row (so the user register can grant it), and an operator who is not an
// administrator opens the window only with its view right, from the main window's action or
// otherwise. The windows are walked from the program's own registry, so a window added later is
// checked without touching this file; the scan of the sources catches a window class that is
// neither registered nor listed below.
#include "PrincipalSupport.h"
#include "Wiring.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TFrmAtualiza.h"
#include "foundation/ui/TfrmUniversal.h"
#include "invoices/ui/TFrmCadNFe.h"
#include "orders/ui/TFrmCadPedidoVenda.h"
#include "orders/ui/TFrmConfigEtiqueta.h"
#include "orders/ui/TfrmEntregaConfig.h"
#include "platform/ui/Widgets.h"
#include "pos/ui/TFrmFechamentoCaixa.h"
#include "pos/ui/TFrmSangria.h"
#include "pos/ui/TfrmAberturaCaixa.h"
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QPointer>
#include <QRegularExpression>

using namespace zorv;

namespace {

// Windows that check a form code but open from other windows, not from an action of the main
// window: the cash register's opening, closing, bleed and supply, the label layouts, the order
// entry and its delivery dialog, the NF-e entry (from the NF-e list).
std::vector<TClasseFormulario> janelasInternas()
{
    return {TClasseFormulario::De<TfrmAberturaCaixa>(),  TClasseFormulario::De<TFrmFechamentoCaixa>(),
            TClasseFormulario::De<TFrmSangria>(),        TClasseFormulario::De<TFrmSuprimento>(),
            TClasseFormulario::De<TFrmConfigEtiqueta>(), TClasseFormulario::De<TFrmCadPedidoVenda>(),
            TClasseFormulario::De<TfrmEntregaConfig>(),  TClasseFormulario::De<TFrmCadNFe>()};
}

// The bases the windows above are made of; never opened themselves.
const QStringList kBases = {QStringLiteral("TfrmBaseCadastro"), QStringLiteral("TFrmCadPessoa"),
                            QStringLiteral("TFrmCadGrupoProdutos"), QStringLiteral("TFrmOperacaoCaixa"),
                            QStringLiteral("TFrmTitulos")};

const int kOperador = 50; // a user who is not an administrator

class DireitosJanelasTest : public test::PrincipalTest {
protected:
    void RegistrarJanelas(TModulosPrincipal&) override { app::registrarModulos(); }

    void SetUp() override
    {
        test::PrincipalTest::SetUp();
        if (HasFatalFailure()) return;
        atualizacao::DefinirEnderecoManifesto(QStringLiteral("http://127.0.0.1:9/manifesto.txt"));
        conexao().execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA, ATIVO) "
                                         "VALUES (:C, 'CAIXA', 'CAIXA', 'USUARIO', 1, 'SIM')"),
                          {{QStringLiteral("C"), kOperador}});
    }

    void TearDown() override
    {
        atualizacao::DefinirEnderecoManifesto(QString());
        test::PrincipalTest::TearDown();
    }

    static db::Connection& conexao() { return dmConexao->DBConexao; }

    // Every window the program opens: the main window's registry and the inner windows.
    static std::vector<TClasseFormulario> todasAsJanelas()
    {
        std::vector<TClasseFormulario> todas;
        for (const auto& [nome, classe] : TfrmPrincipal::Modulos().Janelas) todas.push_back(classe);
        for (TClasseFormulario& c : janelasInternas()) todas.push_back(std::move(c));
        return todas;
    }

    // The form code a window checks, read from the window once made (as its opener makes it).
    static QString codigoDe(const TClasseFormulario& AClasse)
    {
        std::unique_ptr<QWidget> w(AClasse.Criar(nullptr));
        auto* u = qobject_cast<TfrmUniversal*>(w.get());
        if (!u) return QString();
        u->CriarFormulario();
        return u->CodigoFuncionalidade();
    }

    static int linhasFormulario(const QString& ACodigo)
    {
        return conexao()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = UPPER(:F) "
                                   "AND STATUS_FORMULARIO = 'ATIVO'"),
                    {{QStringLiteral("F"), ACodigo}})
            .toInt();
    }

    // The operator logs in again with the view right on every window, or on none.
    void entrarComoOperador(bool AComDireitos)
    {
        conexao().execute(QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U"),
                          {{QStringLiteral("U"), kOperador}});
        if (AComDireitos)
            conexao().execute(
                QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDFORMULARIO, IDUSUARIO, IDEMPRESA, PERMISSAO_VISUALIZAR) "
                               "SELECT IDFORMULARIO, :U, 1, 'SIM' FROM FORMULARIO"),
                {{QStringLiteral("U"), kOperador}});
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(kOperador, QStringLiteral("CAIXA"), QStringLiteral("CAIXA")));
        ASSERT_FALSE(SessaoUsuario->EhAdministrador());
        script.clear();
    }

    static bool recusou(const QStringList& ATextos)
    {
        return ATextos.join(u'|').contains(QStringLiteral("Você não tem permissão para acessar"));
    }
};

} // namespace

TEST_F(DireitosJanelasTest, EveryWindowChecksAFormCodeThatHasItsRow)
{
    for (const TClasseFormulario& c : todasAsJanelas()) {
        SCOPED_TRACE(c.Nome.toStdString());
        const QString codigo = codigoDe(c);
        EXPECT_FALSE(codigo.isEmpty()) << "the window checks no form code: give it one in its FormCreate";
        EXPECT_EQ(linhasFormulario(codigo), 1)
            << codigo.toStdString() << " has no FORMULARIO row: add it through a schema version";
    }

    // Every window class of the sources is one of those (or a base of them).
    QSet<QString> conhecidas(kBases.begin(), kBases.end());
    for (const TClasseFormulario& c : todasAsJanelas()) conhecidas.insert(c.Nome);
    const QRegularExpression classe(QStringLiteral("class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(\\w+)"));
    QDirIterator it(test::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QSet<QString> bases(kBases.begin(), kBases.end());
    bases.insert(QStringLiteral("TfrmUniversal"));
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        for (auto m = classe.globalMatch(texto); m.hasNext();) {
            const auto r = m.next();
            if (!bases.contains(r.captured(2))) continue;
            EXPECT_TRUE(conhecidas.contains(r.captured(1)))
                << r.captured(1).toStdString() << " (" << f.fileName().toStdString()
                << ") is a window nobody checks here: register it in src/app/Wiring.cpp or list it in janelasInternas()";
        }
    }
}

TEST_F(DireitosJanelasTest, AWindowOpensOnlyWithTheViewRight)
{
    for (const bool comDireitos : {false, true}) {
        entrarComoOperador(comDireitos);
        for (const TClasseFormulario& c : todasAsJanelas()) {
            SCOPED_TRACE(c.Nome.toStdString() + (comDireitos ? " granted" : " not granted"));
            QPointer<QWidget> w = c.Criar(nullptr);
            auto* u = qobject_cast<TfrmUniversal*>(w.data());
            ASSERT_NE(u, nullptr);
            u->CriarFormulario();
            EXPECT_EQ(u->PodeVisualizar(), comDireitos);
            w->show();
            QCoreApplication::processEvents();
            const QStringList textos = textosMostrados();
            if (comDireitos) {
                EXPECT_FALSE(recusou(textos)) << textos.join(u'|').toStdString();
                if (w) {
                    EXPECT_FALSE(u->AcessoNegado());
                }
            } else {
                EXPECT_TRUE(recusou(textos)) << textos.join(u'|').toStdString();
                // (A window may have closed and been freed already.)
                if (w) {
                    EXPECT_TRUE(u->AcessoNegado());
                }
                // The window closes itself once its showing is over.
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return w.isNull();
                }));
            }
            zorv::ui::releaseBeforeDelete(w.data()); // as the program frees a window
            delete w.data();
            textosMostrados();
        }
    }
}

TEST_F(DireitosJanelasTest, EveryActionChecksItsWindowsFormCodeBeforeOpeningIt)
{
    int verificadas = 0;
    for (const bool comDireitos : {false, true}) {
        entrarComoOperador(comDireitos);
        for (const TAcaoPrincipal& d : AcoesPrincipal()) {
            const TClasseFormulario* classe = d.Classe ? TfrmPrincipal::Modulos().Janela(QString::fromLatin1(d.Classe)) : nullptr;
            if (!classe) continue;
            SCOPED_TRACE(std::string(d.Nome) + (comDireitos ? " granted" : " not granted"));
            ++verificadas;
            ASSERT_NE(d.Formulario, nullptr) << "the action names no form code (TAcaoPrincipal.cpp)";
            EXPECT_EQ(QString::fromLatin1(d.Formulario).toUpper(), codigoDe(*classe).toUpper())
                << "the action and its window check different form codes";

            const int abasAntes = abas->count();
            principal->Acao(QString::fromLatin1(d.Nome))->trigger();
            const auto mostrados = script.shown();
            const QStringList textos = textosMostrados();
            if (comDireitos) {
                EXPECT_FALSE(recusou(textos)) << textos.join(u'|').toStdString();
                if (d.Modo == TModoAbertura::maAba) {
                    EXPECT_EQ(abas->count(), abasAntes + 1);
                } else {
                    EXPECT_FALSE(mostrados.empty()) << "the window was not shown";
                }
            } else {
                // Only the refusal, nothing of the window.
                ASSERT_EQ(textos.size(), 1) << textos.join(u'|').toStdString();
                EXPECT_TRUE(textos[0].contains(QStringLiteral("Você não tem permissão para acessar esta tela.")));
                EXPECT_EQ(abas->count(), abasAntes);
            }
            principal->mnuFecharTodasClick();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            textosMostrados();
        }
    }
    EXPECT_GT(verificadas, 0);
}

TEST_F(DireitosJanelasTest, AWindowThatWritesAsksTheRightOfEachChange)
{
    struct Caso {
        const char* classe;
        const char* botao;
        const char* tipo; // the right the change needs
        const char* acao; // "Você não tem permissão para <acao>."
    } casos[] = {
        {"TfrmBackup", "btnExecutarRestore", "ALTERAR", "restaurar o banco de dados"},
        {"TfrmBackup", "btnExecutarBackup", "INCLUIR", "fazer backup"},
        {"TfrmBackup", "btnExcluirBackup", "EXCLUIR", "excluir backups"},
        {"TFrmServidorSistema", "BtnOk", "ALTERAR", "alterar as configurações do servidor"},
        {"TFrmAtualizarIBPT", "btnAtualizar", "ALTERAR", "atualizar a tabela IBPT"},
        {"TFrmBalancoEstoque", "btnNovo", "INCLUIR", "iniciar um balanço"},
        {"TFrmBalancoEstoque", "btnExcluir", "EXCLUIR", "excluir o balanço"},
        {"TFrmBalancoEstoque", "btnFinalizar", "ALTERAR", "finalizar o balanço"},
        {"TFrmReformaTributariaNCM", "btnNovo", "INCLUIR", "incluir vínculos"},
        {"TFrmConfigEmpresa", "btnGravar", "ALTERAR", "alterar as configurações da empresa"},
        {"TFrmConfigEmpresa", "btnCadastrarEmpresa", "INCLUIR", "cadastrar empresas"},
        {"TFrmNfeEntrada", "btnImportaXML", "INCLUIR", "importar notas de entrada"},
        // The finance windows: settle, reverse, conference, close and entries.
        {"TFrmContaReceber", "btnIncluir", "INCLUIR", "incluir títulos"},
        {"TFrmContaReceber", "btnEditar", "ALTERAR", "alterar títulos"},
        {"TFrmContaReceber", "btnBaixar", "ALTERAR", "baixar títulos"},
        {"TFrmContaReceber", "btnEstornar", "ALTERAR", "estornar títulos"},
        {"TFrmContaPagar", "btnIncluir", "INCLUIR", "incluir títulos"},
        {"TFrmContaPagar", "btnEditar", "ALTERAR", "alterar títulos"},
        {"TFrmContaPagar", "btnBaixar", "ALTERAR", "baixar títulos"},
        {"TFrmContaPagar", "btnEstornar", "ALTERAR", "estornar títulos"},
        {"TFrmControleCartao", "btnBaixar", "ALTERAR", "baixar cartões"},
        {"TFrmControleCartao", "btnEstornar", "ALTERAR", "estornar cartões"},
        {"TFrmCofre", "btnAbreCofre", "INCLUIR", "abrir o cofre"},
        {"TFrmCofre", "btnFechaCofre", "ALTERAR", "fechar o cofre"},
        {"TFrmCofre", "btnConferirCaixa", "INCLUIR", "conferir caixas"},
        {"TFrmCofre", "btnVoltar", "INCLUIR", "conferir caixas"},
        {"TFrmCofre", "btnConfirmar", "ALTERAR", "confirmar conferências"},
        {"TFrmCofre", "btnTransferencia", "INCLUIR", "movimentar valores do cofre"},
        {"TFrmMovimentacoesBancarias", "btnNovo", "INCLUIR", "incluir lançamentos bancários"},
        {"TFrmMovimentacoesBancarias", "btnTransferencia", "INCLUIR", "transferir entre contas"},
        {"TFrmMovimentacoesBancarias", "btnEfetivar", "ALTERAR", "efetivar lançamentos bancários"},
    };
    entrarComoOperador(true); // the view right only
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.classe) + " " + c.botao);
        const TClasseFormulario* classe = TfrmPrincipal::Modulos().Janela(QString::fromLatin1(c.classe));
        ASSERT_NE(classe, nullptr);
        QPointer<QWidget> w = classe->Criar(nullptr);
        auto* u = qobject_cast<TfrmUniversal*>(w.data());
        ASSERT_NE(u, nullptr);
        u->CriarFormulario();
        w->show();
        QCoreApplication::processEvents();
        textosMostrados();
        auto* botao = w->findChild<QAbstractButton*>(QString::fromLatin1(c.botao));
        ASSERT_NE(botao, nullptr);
        botao->setEnabled(true);
        botao->click();
        // The refusal and nothing else: no question, no file chosen, nothing written.
        const QStringList textos = textosMostrados();
        ASSERT_EQ(textos.size(), 1) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos[0].contains(QStringLiteral("Você não tem permissão para %1.").arg(QString::fromUtf8(c.acao))))
            << textos[0].toStdString();
        EXPECT_FALSE(u->TemPermissao(QString::fromLatin1(c.tipo)));
        delete w.data();
    }

    // Granted, each change passes the same check.
    conexao().execute(QStringLiteral("UPDATE PERMISSAO_USUARIO SET PERMISSAO_INCLUIR = 'SIM', PERMISSAO_EDITAR = 'SIM', "
                                     "PERMISSAO_EXCLUIR = 'SIM' WHERE IDUSUARIO = :U"),
                      {{QStringLiteral("U"), kOperador}});
    ASSERT_TRUE(SessaoUsuario->CarregarPermissoes());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.classe);
        std::unique_ptr<QWidget> w(TfrmPrincipal::Modulos().Janela(QString::fromLatin1(c.classe))->Criar(nullptr));
        auto* u = qobject_cast<TfrmUniversal*>(w.get());
        u->CriarFormulario();
        EXPECT_TRUE(u->TemPermissao(QString::fromLatin1(c.tipo)));
    }
    textosMostrados();
}
