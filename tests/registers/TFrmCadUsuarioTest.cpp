// The user register driven offscreen against a fresh database: passwords as hashes, unique
// login names, the level, the rights tree in the session's company, and rights granted here
// honoured at the next login.
#include "registers/ui/TFrmCadUsuario.h"
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TLoginUsuario.h"
#include "foundation/TSenhaUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TfrmLogin.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "registers/ui/CamposCadastro.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

const ui::ModalAnswer sim = answer::key(Qt::Key_Return);

class CadUsuarioTest : public test::DatabaseAtualTest {
protected:
    void SetUp() override
    {
        DatabaseAtualTest::SetUp();
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (1, 'MATRIZ')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL) VALUES (2, 'FILIAL')"));
        conn.execute(
            QStringLiteral(
                "INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, SENHA, FK_EMPRESA) VALUES (7, 'PEDRO', 'PEDRO', :S, 1)"),
            {{QStringLiteral("S"), TSenhaUsuario::Gerar(QStringLiteral("P1"))}});
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(2));
    }
    void TearDown() override
    {
        delete janela.data();
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        DatabaseAtualTest::TearDown();
    }
    TFrmCadUsuario* abrir()
    {
        auto* w = TfrmUniversal::Criar<TFrmCadUsuario>();
        janela = w;
        w->show();
        return w;
    }
    // Edits the listed user of that code.
    void editar(TFrmCadUsuario* w, int codigo)
    {
        ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), codigo));
        w->ExecutarEditar();
        ASSERT_EQ(w->UsuarioAtual(), codigo);
    }
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, texto);
    }
    void preencher(TFrmCadUsuario* w, const QString& nome, const QString& usuario, const QString& senha, const QString& confirma)
    {
        digitar(w->edtNome, nome);
        digitar(w->edtUsuario, usuario);
        digitar(w->edtSenha, senha);
        digitar(w->edtConfirmaSenha, confirma);
    }
    // The boxes shown since the last call, each holding its message, in order.
    void mostrou(const QStringList& mensagens)
    {
        const auto& shown = script.shown();
        EXPECT_EQ(shown.size(), size_t(mensagens.size()));
        for (size_t i = 0; i < shown.size() && i < size_t(mensagens.size()); ++i) {
            QString esperada = mensagens[int(i)];
            esperada.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_TRUE(shown[i].texts.join(u'|').contains(esperada)) << shown[i].texts.join(u'|').toStdString();
        }
        script.clear();
    }
    void mostradas() { script.clear(); }
    QTreeWidgetItem* no(TFrmCadUsuario* w, const QString& categoria, const QString& titulo = {}, int direito = 0)
    {
        for (int i = 0; i < w->tvPermissoes->topLevelItemCount(); ++i) {
            QTreeWidgetItem* c = w->tvPermissoes->topLevelItem(i);
            if (!c->text(0).endsWith(categoria)) continue;
            if (titulo.isEmpty()) return c;
            for (int j = 0; j < c->childCount(); ++j) {
                QTreeWidgetItem* f = c->child(j);
                if (!f->text(0).endsWith(titulo)) continue;
                return direito ? f->child(direito - 1) : f;
            }
        }
        return nullptr;
    }
    int formulario(const char* nome)
    {
        return conn
            .scalar(QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE NOME_FORMULARIO = :N"),
                    {{QStringLiteral("N"), QString::fromLatin1(nome)}})
            .toInt();
    }
    QString direito(int usuario, int empresa, const char* form, const char* coluna)
    {
        return conn
            .scalar(QStringLiteral(
                        "SELECT LIST(%1) FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U AND IDEMPRESA = :E AND IDFORMULARIO = :F")
                        .arg(QString::fromLatin1(coluna)),
                    {{QStringLiteral("U"), usuario}, {QStringLiteral("E"), empresa}, {QStringLiteral("F"), formulario(form)}})
            .toString();
    }
    int linhas(int usuario)
    {
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U"),
                    {{QStringLiteral("U"), usuario}})
            .toInt();
    }

    ui::ModalScript script;
    std::unique_ptr<TdmConexao> dm;
    QPointer<TFrmCadUsuario> janela;
};

} // namespace

TEST_F(CadUsuarioTest, NewUserIsStoredWithAHashAndNamesAreUniqueIgnoringCase)
{
    TFrmCadUsuario* w = abrir();
    w->ExecutarNovo();
    preencher(w, QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("abc"), QStringLiteral("abd"));
    w->ExecutarSalvar();
    mostrou({QStringLiteral("Senhas são diferentes!\r\nSenhas devem ser iguais!")});
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE USERNAME = 'ANA'")).toInt(), 0);

    digitar(w->edtConfirmaSenha, QStringLiteral("abc"));
    w->ExecutarSalvar();
    mostradas();
    const int ana = conn.scalar(QStringLiteral("SELECT CODIGO FROM CAD_USUARIO WHERE USERNAME = 'ANA'")).toInt();
    ASSERT_GT(ana, 1);
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT NOME FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), ana}}).toString(),
        QStringLiteral("ANA"));
    const QString senha =
        conn.scalar(QStringLiteral("SELECT SENHA FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), ana}}).toString();
    EXPECT_TRUE(senha.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(TSenhaUsuario::Confere(QStringLiteral("abc"), senha));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT FK_EMPRESA FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), ana}}).toInt(),
        2);

    // Editing keeps the password when the boxes stay empty; a new user starts with empty boxes.
    editar(w, ana);
    EXPECT_TRUE(w->edtSenha->text().isEmpty());
    digitar(w->edtNome, QStringLiteral("Ana Maria"));
    w->ExecutarSalvar();
    mostradas();
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT SENHA FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), ana}}).toString(),
        senha);

    w->ExecutarNovo();
    EXPECT_TRUE(w->edtSenha->text().isEmpty());
    EXPECT_TRUE(w->edtConfirmaSenha->text().isEmpty());
    digitar(w->edtNome, QStringLiteral("Outra Ana"));
    digitar(w->edtUsuario, QStringLiteral("Ana"));
    w->ExecutarSalvar();
    mostrou({QStringLiteral("Digite a senha!")});
    digitar(w->edtSenha, QStringLiteral("x"));
    digitar(w->edtConfirmaSenha, QStringLiteral("x"));
    w->ExecutarSalvar();
    mostrou({QStringLiteral("Já existe um usuário com o nome \"ANA\"!")});
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE UPPER(USERNAME) = 'ANA'")).toInt(), 1);
    // The database refuses a second name in another case too.
    EXPECT_THROW(conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (NOME, USERNAME) VALUES ('X', 'pedro ')")),
                 zorv::DatabaseError);
}

TEST_F(CadUsuarioTest, TreeActionsWriteTheSessionCompanyOnly)
{
    TFrmCadUsuario* w = abrir();
    // No user yet: every action asks for one.
    w->ExecutarNovo();
    ASSERT_NE(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2), nullptr);
    EXPECT_EQ(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2)->text(0),
              QStringLiteral("☐ Incluir"));
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2));
    w->btnLiberarTudoClick();
    mostrou(QStringList(2, QStringLiteral("Selecione um usuário primeiro!")));
    w->ExecutarCancelar();
    script.clear();

    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR) "
                                "VALUES (7, 1, :F, 'SIM')"),
                 {{QStringLiteral("F"), formulario("FrmCadGrupos")}});
    w->Localizar();
    editar(w, 7);
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2));
    mostrou({QStringLiteral("Permissão \"Incluir\" CONCEDIDA com sucesso!")});
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_INCLUIR"), QStringLiteral("SIM"));
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_VISUALIZAR"), QStringLiteral("NAO"));
    EXPECT_EQ(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2)->text(0),
              QStringLiteral("☑ Incluir"));
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2));
    mostrou({QStringLiteral("Permissão \"Incluir\" REMOVIDA com sucesso!")});
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_INCLUIR"), QStringLiteral("NAO"));

    // The category: granted to the windows without a row, then removed in this company only.
    script.then(sim);
    w->tvPermissoesClick(no(w, QStringLiteral("FINANCEIRO")));
    EXPECT_EQ(direito(7, 2, "FrmCadPlanoContas", "PERMISSAO_EXCLUIR"), QStringLiteral("SIM"));
    EXPECT_EQ(direito(7, 2, "frmCadBancos", "PERMISSAO_EDITAR"), QStringLiteral("SIM"));
    script.then(sim);
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS")));
    EXPECT_TRUE(direito(7, 2, "FrmCadProdutos", "PERMISSAO_INCLUIR").isEmpty());
    EXPECT_EQ(direito(7, 1, "FrmCadGrupos", "PERMISSAO_VISUALIZAR"), QStringLiteral("SIM"));

    // "Bloquear Tudo" reaches every company; "Cadastrar Permissões" fills the rest.
    w->btnBloquearTudoClick();
    EXPECT_EQ(direito(7, 1, "FrmCadGrupos", "PERMISSAO_VISUALIZAR"), QStringLiteral("NAO"));
    EXPECT_EQ(direito(7, 2, "FrmCadPlanoContas", "PERMISSAO_VISUALIZAR"), QStringLiteral("NAO"));
    w->btnCadastrarPermissoesClick();
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_VISUALIZAR"), QStringLiteral("SIM"));
    EXPECT_EQ(direito(7, 2, "FrmCadPlanoContas", "PERMISSAO_VISUALIZAR"), QStringLiteral("NAO"));
    EXPECT_EQ(linhas(7), 1 + conn.scalar(QStringLiteral("SELECT COUNT(*) FROM FORMULARIO")).toInt());
}

// The list names the users and never shows how their passwords are stored; a click on a right
// ticks it at once (the message only confirms what the tree already shows).
TEST_F(CadUsuarioTest, TheListShowsNoPasswordAndAClickTicksTheRight)
{
    TFrmCadUsuario* w = abrir();
    QAbstractItemModel* lista = w->JvDBGrid1->model();
    QStringList cabecalhos;
    for (int c = 0; c < lista->columnCount(); ++c) cabecalhos << lista->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(cabecalhos, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome")}));
    for (int r = 0; r < lista->rowCount(); ++r)
        for (int c = 0; c < lista->columnCount(); ++c)
            EXPECT_FALSE(lista->index(r, c).data().toString().contains(QStringLiteral("$argon2id$")));

    editar(w, 7);
    w->resize(1000, 700);
    const auto clicar = [&](int direito) {
        QTreeWidgetItem* item = no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), direito);
        ASSERT_NE(item, nullptr);
        w->tvPermissoes->scrollToItem(item);
        const QRect r = w->tvPermissoes->visualItemRect(item);
        const QPoint legenda(r.left() + w->tvPermissoes->fontMetrics().horizontalAdvance(item->text(0)) / 2, r.center().y());
        QTest::mouseClick(w->tvPermissoes->viewport(), Qt::LeftButton, {}, legenda);
    };
    QString marcaNaMensagem;
    script.then(answer::inspect(
        [&](QDialog&) {
            marcaNaMensagem = no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 1)->text(0);
        },
        answer::accept()));
    clicar(1);
    EXPECT_EQ(marcaNaMensagem, QStringLiteral("☑ Visualizar"));
    mostrou({QStringLiteral("Permissão \"Visualizar\" CONCEDIDA com sucesso!")});
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_VISUALIZAR"), QStringLiteral("SIM"));
    clicar(1);
    mostrou({QStringLiteral("Permissão \"Visualizar\" REMOVIDA com sucesso!")});
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_VISUALIZAR"), QStringLiteral("NAO"));
    EXPECT_EQ(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 1)->text(0),
              QStringLiteral("☐ Visualizar"));
}

// A click changes rights without moving the tree: with the windows expanded and the tree
// scrolled, the row under the pointer and its neighbours are the same rows after the right's
// tick or a window's four rights, so the next click at that point acts on the row the user sees
// there (a rebuilt, rescrolled tree made it land on another window's right).
TEST_F(CadUsuarioTest, ATickLeavesTheTreeWhereItWas)
{
    TFrmCadUsuario* w = abrir();
    editar(w, 7);
    w->resize(1000, 700);
    QTreeWidget* arvore = w->tvPermissoes;
    arvore->expandAll();
    QCoreApplication::processEvents();
    QScrollBar* rolagem = arvore->verticalScrollBar();
    ASSERT_GT(rolagem->maximum(), 0);
    rolagem->setValue(rolagem->maximum() / 2);
    QCoreApplication::processEvents();

    // "SISTEMA/Cadastro de Usuário/Editar": the row's place in the tree, without the tick.
    const auto caminho = [](QTreeWidgetItem* item) {
        QStringList partes;
        for (; item; item = item->parent())
            partes.prepend(item->data(0, Qt::UserRole + 1).toInt() == 2 ? item->text(0).mid(2) : item->text(0));
        return partes.join(u'/').toStdString();
    };
    const int altura = arvore->visualItemRect(arvore->itemAt(arvore->viewport()->rect().center())).height();
    const auto vizinhos = [&](const QPoint& p) {
        std::string linhas;
        for (int d = -3; d <= 3; ++d) linhas += caminho(arvore->itemAt(p + QPoint(0, d * altura))) + '\n';
        return linhas;
    };
    // The caption's middle of the first row of that level below the viewport's middle.
    const auto pontoDe = [&](int nivel) {
        QTreeWidgetItem* item = arvore->itemAt(arvore->viewport()->rect().center());
        while (item && item->data(0, Qt::UserRole + 1).toInt() != nivel) item = arvore->itemBelow(item);
        EXPECT_NE(item, nullptr);
        if (!item) return QPoint();
        const QRect r = arvore->visualItemRect(item);
        return QPoint(r.left() + arvore->fontMetrics().horizontalAdvance(item->text(0)) / 2, r.center().y());
    };
    const auto clicar = [&](const QPoint& p) {
        QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    };
    const auto direitosConcedidos = [&] {
        return conn
            .scalar(
                QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE IDUSUARIO = 7 AND (PERMISSAO_VISUALIZAR = 'SIM' OR "
                               "PERMISSAO_INCLUIR = 'SIM' OR PERMISSAO_EDITAR = 'SIM' OR PERMISSAO_EXCLUIR = 'SIM')"))
            .toInt();
    };

    const QPoint ponto = pontoDe(2);
    const std::string direito = caminho(arvore->itemAt(ponto));
    const std::string antes = vizinhos(ponto);
    const int posicao = rolagem->value();
    clicar(ponto);
    mostrou({QStringLiteral("CONCEDIDA com sucesso!")});
    EXPECT_EQ(rolagem->value(), posicao);
    EXPECT_EQ(vizinhos(ponto), antes);
    EXPECT_EQ(caminho(arvore->currentItem()), direito);
    EXPECT_TRUE(arvore->itemAt(ponto)->text(0).startsWith(QStringLiteral("☑ "))) << direito;
    EXPECT_EQ(direitosConcedidos(), 1);
    // The next click at the same point takes back the same right, and nothing else was granted.
    clicar(ponto);
    mostrou({QStringLiteral("REMOVIDA com sucesso!")});
    EXPECT_EQ(vizinhos(ponto), antes);
    EXPECT_TRUE(arvore->itemAt(ponto)->text(0).startsWith(QStringLiteral("☐ ")));
    EXPECT_EQ(direitosConcedidos(), 0);

    // A window's four rights at once: the same rows under the pointer too.
    conn.execute(QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = 7"));
    const QPoint janelaPonto = pontoDe(1);
    const std::string antesJanela = vizinhos(janelaPonto);
    script.then(sim);
    clicar(janelaPonto);
    mostradas();
    EXPECT_EQ(rolagem->value(), posicao);
    EXPECT_EQ(vizinhos(janelaPonto), antesJanela);
    EXPECT_EQ(direitosConcedidos(), 1);
}

TEST_F(CadUsuarioTest, ActionsDoNotCommitOtherPendingWork)
{
    TFrmCadUsuario* w = abrir();
    editar(w, 7);
    dm->DBConexao.startTransaction();
    dm->DBConexao.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET RAZAO_SOCIAL = 'PENDENTE' WHERE EMPRESA = 1"));
    script.then(sim);
    w->tvPermissoesClick(no(w, QStringLiteral("FINANCEIRO")));
    dm->DBConexao.rollback();
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM CONFIG_EMPRESAS WHERE EMPRESA = 1")).toString(),
              QStringLiteral("MATRIZ"));
}

TEST_F(CadUsuarioTest, RightsGrantedHereAndTheLevelAreHonouredAtTheNextLogin)
{
    TFrmCadUsuario* w = abrir();
    editar(w, 7);
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 1));
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 3));
    // Pedro may open and edit users, without being an administrator.
    w->tvPermissoesClick(no(w, QStringLiteral("SISTEMA"), QStringLiteral("Cadastro de Usuário"), 1));
    w->tvPermissoesClick(no(w, QStringLiteral("SISTEMA"), QStringLiteral("Cadastro de Usuário"), 3));
    w->ExecutarCancelar();
    delete w;
    mostradas();

    // Pedro's own company is 1; the rights were granted in company 2, where he logs in.
    SessaoUsuario->EncerrarSessao();
    QFile::remove(DataRoot::configFile());
    auto login = std::make_unique<TfrmLogin>();
    login->show();
    auto entrar = [&](int empresa) {
        login->edtUsuario->setText(QStringLiteral("pedro"));
        login->edtSenha->setText(QStringLiteral("p1"));
        login->cbxEmpresa->setCurrentIndex(login->cbxEmpresa->findData(empresa));
        login->btnEntrarClick();
    };
    entrar(2);
    ASSERT_EQ(SessaoUsuario->UsuarioID(), 7);
    EXPECT_TRUE(SessaoUsuario->PodeVisualizarForm(QStringLiteral("FrmCadProdutos")));
    EXPECT_TRUE(SessaoUsuario->PodeAlterarForm(QStringLiteral("FrmCadProdutos")));
    EXPECT_FALSE(SessaoUsuario->PodeIncluirForm(QStringLiteral("FrmCadProdutos")));
    EXPECT_FALSE(SessaoUsuario->PodeVisualizarForm(QStringLiteral("FrmCadGrupos")));
    EXPECT_FALSE(SessaoUsuario->EhAdministrador());

    // A user who is no administrator cannot set the level.
    w = abrir();
    editar(w, 7);
    EXPECT_FALSE(w->rgNivel->isEnabled());
    w->ExecutarCancelar();
    delete w;

    // An administrator makes Pedro one.
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
    w = abrir();
    editar(w, 7);
    ASSERT_TRUE(w->rgNivel->isEnabled());
    w->rgNivel->Botao(1)->click();
    w->ExecutarSalvar();
    mostradas();
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT NIVEL FROM CAD_USUARIO WHERE CODIGO = 7")).toString(), QStringLiteral("ADMIN"));
    SessaoUsuario->EncerrarSessao();
    login = std::make_unique<TfrmLogin>();
    login->show();
    entrar(1);
    ASSERT_EQ(SessaoUsuario->UsuarioID(), 7);
    EXPECT_TRUE(SessaoUsuario->EhAdministrador());
}

// Pedro is no administrator; he may open and change users, and holds "Visualizar" on the
// products. He changes no administrator in any way, makes nobody one, and grants no right he
// does not hold; each refusal says why and changes nothing. What he holds he may grant.
TEST_F(CadUsuarioTest, AUserWhoIsNoAdministratorTakesNothingOver)
{
    const QString senhaAdmin = conn.scalar(QStringLiteral("SELECT SENHA FROM CAD_USUARIO WHERE CODIGO = 1")).toString();
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES "
                                "(8, 'ANA', 'ANA', ' admin ', 2)"));
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES "
                                "(9, 'JOAO', 'JOAO', 'USUARIO', 2)"));
    const auto conceder = [&](int usuario, const char* form, const char* v, const char* i, const char* e, const char* x) {
        conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                                    "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR) VALUES (:U, 2, :F, :V, :I, :E, :X)"),
                     {{QStringLiteral("U"), usuario},
                      {QStringLiteral("F"), formulario(form)},
                      {QStringLiteral("V"), QString::fromLatin1(v)},
                      {QStringLiteral("I"), QString::fromLatin1(i)},
                      {QStringLiteral("E"), QString::fromLatin1(e)},
                      {QStringLiteral("X"), QString::fromLatin1(x)}});
    };
    conceder(7, "FrmCadUsuario", "SIM", "SIM", "SIM", "SIM");
    conceder(7, "FrmCadProdutos", "SIM", "NAO", "NAO", "NAO");
    conceder(9, "FrmCadGrupos", "NAO", "NAO", "NAO", "NAO");
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO"), 2));
    ASSERT_FALSE(SessaoUsuario->EhAdministrador());
    TFrmCadUsuario* w = abrir();
    const QString doAdmin = QStringLiteral("O usuário \"ADMINISTRADOR\" é administrador: somente um administrador altera");
    const auto permissoes = [&] {
        return conn
            .scalar(QStringLiteral("SELECT LIST(IDUSUARIO || ':' || IDEMPRESA || ':' || IDFORMULARIO || ':' || "
                                   "PERMISSAO_VISUALIZAR || PERMISSAO_INCLUIR || PERMISSAO_EDITAR || PERMISSAO_EXCLUIR, ' ') "
                                   "FROM (SELECT * FROM PERMISSAO_USUARIO ORDER BY IDPERMISSAO_USUARIO)"))
            .toString();
    };
    const auto usuarios = [&] {
        return conn
            .scalar(QStringLiteral("SELECT LIST(CODIGO || ':' || NOME || ':' || COALESCE(NIVEL, '') || ':' || ATIVO || ':' || "
                                   "COALESCE(SENHA, ''), ' ') FROM (SELECT * FROM CAD_USUARIO ORDER BY CODIGO)"))
            .toString();
    };
    const QString permissoesAntes = permissoes();
    const QString usuariosAntes = usuarios();

    struct Caso {
        const char* nome;
        std::function<void()> fazer;
        QString recusa;
    };
    const std::vector<Caso> casos = {
        {"the administrator's password",
         [&] {
             editar(w, 1);
             digitar(w->edtSenha, QStringLiteral("tomada"));
             digitar(w->edtConfirmaSenha, QStringLiteral("tomada"));
             w->ExecutarSalvar();
         },
         doAdmin},
        {"the administrator made inactive",
         [&] {
             editar(w, 1);
             w->rgAtivo->Botao(1)->click();
             w->ExecutarSalvar();
         },
         doAdmin},
        {"a user of level ADMIN renamed",
         [&] {
             editar(w, 8);
             digitar(w->edtNome, QStringLiteral("ANA LUCIA"));
             w->ExecutarSalvar();
         },
         QStringLiteral("O usuário \"ANA\" é administrador")},
        {"a right of the administrator",
         [&] {
             editar(w, 1);
             w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 1));
         },
         doAdmin},
        {"all rights of the administrator blocked",
         [&] {
             editar(w, 1);
             w->btnBloquearTudoClick();
         },
         doAdmin},
        {"the administrator deleted",
         [&] {
             ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 8));
             script.then(sim);
             w->ExecutarExcluir();
         },
         QStringLiteral("O usuário \"ANA\" é administrador: somente um administrador o exclui.")},
        {"a new administrator (the level box is closed to him)",
         [&] {
             w->ExecutarNovo();
             preencher(w, QStringLiteral("Outro"), QStringLiteral("outro"), QStringLiteral("x"), QStringLiteral("x"));
             w->QryCadastro->setValue(QStringLiteral("NIVEL"), QStringLiteral("ADMIN"));
             w->ExecutarSalvar();
         },
         QStringLiteral("Somente um administrador define o nível Administrador de um usuário.")},
        {"Joao made an administrator",
         [&] {
             editar(w, 9);
             w->QryCadastro->setValue(QStringLiteral("NIVEL"), QStringLiteral("ADMIN"));
             w->ExecutarSalvar();
         },
         QStringLiteral("Somente um administrador define o nível Administrador de um usuário.")},
        {"a right Pedro does not hold",
         [&] {
             editar(w, 9);
             w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2));
         },
         QStringLiteral("Você não pode conceder a permissão \"Incluir\" do formulário \"Cadastro de Produtos\"")},
        {"a window's four rights",
         [&] {
             editar(w, 9);
             script.then(sim);
             w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos")));
         },
         QStringLiteral("Você não pode conceder a permissão \"Incluir\" do formulário \"Cadastro de Produtos\"")},
        {"a category",
         [&] {
             editar(w, 9);
             script.then(sim);
             w->tvPermissoesClick(no(w, QStringLiteral("FINANCEIRO")));
         },
         QStringLiteral("Você não pode conceder a permissão")},
        {"\"Liberar Tudo\"",
         [&] {
             editar(w, 9);
             w->btnLiberarTudoClick();
         },
         QStringLiteral("Você não pode conceder a permissão \"Visualizar\" do formulário \"Cadastro de Grupos\"")},
        {"\"Cadastrar Permissões\"",
         [&] {
             editar(w, 9);
             w->btnCadastrarPermissoesClick();
         },
         QStringLiteral("Você não pode conceder a permissão")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.fazer();
        const auto& mostradas = script.shown();
        ASSERT_FALSE(mostradas.empty());
        const QString texto = mostradas.back().texts.join(u'|');
        EXPECT_TRUE(texto.contains(caso.recusa)) << texto.toStdString();
        script.clear();
        if (w->QryCadastro->isEditing()) {
            script.then(sim);
            w->ExecutarCancelar();
            script.clear();
        }
        EXPECT_EQ(usuarios().toStdString(), usuariosAntes.toStdString());
        EXPECT_EQ(permissoes().toStdString(), permissoesAntes.toStdString());
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SENHA FROM CAD_USUARIO WHERE CODIGO = 1")).toString(), senhaAdmin);

    // What he holds he grants, and his own password is his to change.
    editar(w, 9);
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 1));
    mostrou({QStringLiteral("Permissão \"Visualizar\" CONCEDIDA com sucesso!")});
    EXPECT_EQ(direito(9, 2, "FrmCadProdutos", "PERMISSAO_VISUALIZAR"), QStringLiteral("SIM"));
    script.then(sim);
    w->ExecutarCancelar();
    script.clear();
    editar(w, 7);
    digitar(w->edtSenha, QStringLiteral("nova"));
    digitar(w->edtConfirmaSenha, QStringLiteral("nova"));
    w->ExecutarSalvar();
    mostrou({QStringLiteral("Registro alterado com sucesso!")});
    EXPECT_TRUE(TSenhaUsuario::Confere(QStringLiteral("NOVA"),
                                       conn.scalar(QStringLiteral("SELECT SENHA FROM CAD_USUARIO WHERE CODIGO = 7")).toString()));
}

// Pedro is no administrator and holds only the four rights of "Cadastro de Usuário" (his row of
// the products grants nothing). Whether he edits himself or Joao, a tick, a window's four
// rights, a category, "Liberar Tudo" and "Cadastrar Permissões" are judged by what he held
// before the change: granting himself what he lacks is refused with the reason and nothing is
// written, exactly as granting it to Joao is. A right Joao holds on a row no longer in force
// counts as not held. What Pedro holds, he grants.
TEST_F(CadUsuarioTest, NobodyGrantsHimselfARightHeLacks)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES "
                                "(9, 'JOAO', 'JOAO', 'USUARIO', 2)"));
    conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET NIVEL = 'USUARIO' WHERE CODIGO = 7"));
    const auto linha = [&](int usuario, const char* form, const char* direitos, const char* dataFim = nullptr) {
        const QString d = QString::fromLatin1(direitos);
        conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                                    "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR, DATA_FIM) "
                                    "VALUES (:U, 2, :F, :V, :I, :E, :X, %1)")
                         .arg(dataFim ? QString::fromLatin1(dataFim) : QStringLiteral("NULL")),
                     {{QStringLiteral("U"), usuario},
                      {QStringLiteral("F"), formulario(form)},
                      {QStringLiteral("V"), d[0] == u'S' ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                      {QStringLiteral("I"), d[1] == u'S' ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                      {QStringLiteral("E"), d[2] == u'S' ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                      {QStringLiteral("X"), d[3] == u'S' ? QStringLiteral("SIM") : QStringLiteral("NAO")}});
    };
    linha(7, "FrmCadUsuario", "SSSS");
    linha(7, "FrmCadProdutos", "NNNN");
    linha(9, "FrmCadProdutos", "NNNN");
    // Joao once held the groups; the row ended yesterday.
    linha(9, "FrmCadGrupos", "SSSS", "CURRENT_DATE - 1");
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO"), 2));
    ASSERT_FALSE(SessaoUsuario->EhAdministrador());
    TFrmCadUsuario* w = abrir();
    const auto permissoes = [&] {
        return conn
            .scalar(QStringLiteral("SELECT LIST(IDUSUARIO || ':' || IDEMPRESA || ':' || IDFORMULARIO || ':' || "
                                   "PERMISSAO_VISUALIZAR || PERMISSAO_INCLUIR || PERMISSAO_EDITAR || PERMISSAO_EXCLUIR, ' ') "
                                   "FROM (SELECT * FROM PERMISSAO_USUARIO ORDER BY IDPERMISSAO_USUARIO)"))
            .toString()
            .toStdString();
    };
    const std::string antes = permissoes();
    ASSERT_EQ(linhas(7), 2);

    struct Caso {
        const char* nome;
        std::function<void()> fazer;
        QString recusa;
    };
    const std::vector<Caso> casos = {
        {"a tick", [&] { w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2)); },
         QStringLiteral("Você não pode conceder a permissão \"Incluir\" do formulário \"Cadastro de Produtos\"")},
        {"a window's four rights",
         [&] {
             script.then(sim);
             w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Subgrupos")));
         },
         QStringLiteral("do formulário \"Cadastro de Subgrupos\"")},
        {"a category",
         [&] {
             script.then(sim);
             w->tvPermissoesClick(no(w, QStringLiteral("FINANCEIRO")));
         },
         QStringLiteral("Você não pode conceder a permissão")},
        {"\"Liberar Tudo\"", [&] { w->btnLiberarTudoClick(); },
         QStringLiteral("Você não pode conceder a permissão \"Visualizar\" do formulário \"Cadastro de Produtos\"")},
        {"\"Cadastrar Permissões\"", [&] { w->btnCadastrarPermissoesClick(); },
         QStringLiteral("Você não pode conceder a permissão")},
    };
    for (const int usuario : {7, 9}) {
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (usuario == 7 ? " to himself" : " to another user"));
            editar(w, usuario);
            mostradas();
            caso.fazer();
            const auto& shown = script.shown();
            ASSERT_FALSE(shown.empty());
            const QString texto = shown.back().texts.join(u'|');
            EXPECT_TRUE(texto.contains(caso.recusa)) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("Nada foi alterado."))) << texto.toStdString();
            EXPECT_EQ(permissoes(), antes);
            script.then(sim);
            w->ExecutarCancelar();
            mostradas();
        }
    }
    EXPECT_EQ(linhas(7), 2);
    EXPECT_EQ(direito(7, 2, "FrmCadProdutos", "PERMISSAO_VISUALIZAR"), QStringLiteral("NAO"));

    // The groups' row of Joao no longer in force: its ticks are no rights he holds, so a new row
    // of the groups is a grant Pedro cannot make.
    editar(w, 9);
    mostradas();
    script.then(sim);
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Grupos")));
    ASSERT_FALSE(script.shown().empty());
    EXPECT_TRUE(script.shown().back().texts.join(u'|').contains(QStringLiteral("do formulário \"Cadastro de Grupos\"")));
    EXPECT_EQ(permissoes(), antes);
    script.then(sim);
    w->ExecutarCancelar();
    mostradas();

    // What he holds he grants: Joao gets the users' window whole.
    editar(w, 9);
    script.then(sim);
    w->tvPermissoesClick(no(w, QStringLiteral("SISTEMA"), QStringLiteral("Cadastro de Usuário")));
    EXPECT_EQ(direito(9, 2, "FrmCadUsuario", "PERMISSAO_EXCLUIR"), QStringLiteral("SIM"));
    script.then(sim);
    w->ExecutarCancelar();
    mostradas();
}

namespace {

// The users and rights of the account tests, in company 2 unless said: Pedro (7), who may edit
// users and view the products; Menos (10), who views the products, and whose rows no longer in
// force (ended, inactive) would give him more; Mais (11), who also includes products; Outra (12),
// who views the products in company 1, where Pedro holds nothing; Imprime (13), who views and
// prints the products (printing is one of the rights the tree does not show); Ana (8), of level
// ADMIN. Every user active, with the password "S0".
class ContasTest : public CadUsuarioTest {
protected:
    void SetUp() override
    {
        CadUsuarioTest::SetUp();
        if (HasFatalFailure()) return;
        const char* const usuarios[][3] = {{"8", "ANA", "ADMIN"},
                                           {"10", "MENOS", "USUARIO"},
                                           {"11", "MAIS", "USUARIO"},
                                           {"12", "OUTRA", "USUARIO"},
                                           {"13", "IMPRIME", "USUARIO"}};
        for (const auto& u : usuarios)
            conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) "
                                        "VALUES (%1, '%2', '%2', '%3', 2)")
                             .arg(QLatin1String(u[0]), QLatin1String(u[1]), QLatin1String(u[2])));
        semear();
    }
    // A row of rights: V, I, E, X and P (print) as 'S' or 'N'.
    void linha(int usuario, int empresa, const char* form, const char* direitos, const char* status = "ATIVA",
               const char* dataFim = "NULL")
    {
        const auto sn = [&](int i) { return direitos[i] == 'S' ? QStringLiteral("SIM") : QStringLiteral("NAO"); };
        conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                                    "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR, PERMISSAO_IMPRIMIR, "
                                    "STATUS_PERMISSAO, DATA_FIM) VALUES (:U, :EMP, :F, :V, :I, :E, :X, :P, :S, %1)")
                         .arg(QLatin1String(dataFim)),
                     {{QStringLiteral("U"), usuario},
                      {QStringLiteral("EMP"), empresa},
                      {QStringLiteral("F"), formulario(form)},
                      {QStringLiteral("V"), sn(0)},
                      {QStringLiteral("I"), sn(1)},
                      {QStringLiteral("E"), sn(2)},
                      {QStringLiteral("X"), sn(3)},
                      {QStringLiteral("P"), direitos[4] ? sn(4) : QStringLiteral("NAO")},
                      {QStringLiteral("S"), QString::fromLatin1(status)}});
    }
    // Everyone back as the class comment says.
    void semear()
    {
        conn.execute(QStringLiteral("DELETE FROM PERMISSAO_USUARIO"));
        if (senhaS0.isEmpty()) senhaS0 = TSenhaUsuario::Gerar(QStringLiteral("S0"));
        conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET ATIVO = 'SIM', BLOQUEADO = 'NAO', SENHA = :S"),
                     {{QStringLiteral("S"), senhaS0}});
        conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET NIVEL = 'USUARIO' WHERE CODIGO = 7"));
        linha(7, 2, "FrmCadUsuario", "SSSSN");
        linha(7, 2, "FrmCadProdutos", "SNNNN");
        linha(10, 2, "FrmCadProdutos", "SNNNN");
        linha(10, 2, "FrmCadProdutos", "SSSSS", "ATIVA", "CURRENT_DATE - 1");
        linha(10, 2, "FrmCadPlanoContas", "SSSSS", "INATIVA");
        linha(11, 2, "FrmCadProdutos", "SSNNN");
        linha(12, 1, "FrmCadProdutos", "SNNNN");
        linha(13, 2, "FrmCadProdutos", "SNNNS");
    }
    QString senhaS0; // the hash, made once
    QString usuarios()
    {
        return conn
            .scalar(QStringLiteral("SELECT LIST(CODIGO || ':' || NOME || ':' || COALESCE(NIVEL, '') || ':' || ATIVO || ':' || "
                                   "COALESCE(SENHA, ''), ' ') FROM (SELECT * FROM CAD_USUARIO ORDER BY CODIGO)"))
            .toString();
    }
    QString permissoes()
    {
        return conn
            .scalar(QStringLiteral("SELECT LIST(IDUSUARIO || ':' || IDEMPRESA || ':' || IDFORMULARIO || ':' || "
                                   "PERMISSAO_VISUALIZAR || PERMISSAO_INCLUIR || PERMISSAO_EDITAR || PERMISSAO_EXCLUIR || "
                                   "PERMISSAO_IMPRIMIR || STATUS_PERMISSAO || COALESCE(DATA_FIM, ''), ' ') "
                                   "FROM (SELECT * FROM PERMISSAO_USUARIO ORDER BY IDPERMISSAO_USUARIO)"))
            .toString();
    }
    QString senha(int usuario)
    {
        return conn.scalar(QStringLiteral("SELECT SENHA FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), usuario}})
            .toString();
    }
    // The right as a session of that user in company 2 would hold it now.
    bool sessaoConcede(int usuario, const QString& form, const char* tipo)
    {
        TSessaoUsuario s(&conn);
        const QString nome =
            conn.scalar(QStringLiteral("SELECT NOME FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), usuario}})
                .toString();
        EXPECT_TRUE(s.IniciarSessao(usuario, nome, nome, 2));
        return s.TemPermissao(form, QString::fromLatin1(tipo));
    }
    // Gives up the row being edited, if any.
    void largar(TFrmCadUsuario* w)
    {
        if (!w->QryCadastro->isEditing()) return;
        script.then(sim);
        w->ExecutarCancelar();
        script.clear();
    }
    // The changes an operator makes to a user's account through the register, and how each
    // shows it was made.
    struct Mudanca {
        const char* nome;
        std::function<void(TFrmCadUsuario*)> fazer;
        std::function<bool(int usuario)> feita;
    };
    std::vector<Mudanca> mudancas()
    {
        return {
            {"the password",
             [&](TFrmCadUsuario* w) {
                 digitar(w->edtSenha, QStringLiteral("nova"));
                 digitar(w->edtConfirmaSenha, QStringLiteral("nova"));
                 w->ExecutarSalvar();
             },
             [&](int u) { return TSenhaUsuario::Confere(QStringLiteral("NOVA"), senha(u)); }},
            {"made inactive",
             [&](TFrmCadUsuario* w) {
                 w->rgAtivo->Botao(1)->click();
                 w->ExecutarSalvar();
             },
             [&](int u) {
                 return conn.scalar(QStringLiteral("SELECT ATIVO FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), u}})
                            .toString()
                        == u"NAO";
             }},
            {"a right",
             [&](TFrmCadUsuario* w) {
                 w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 1));
             },
             [&](int u) {
                 // Viewing the products flipped, as a session of the user would see it.
                 const bool antes = u == 7 || u == 10 || u == 11 || u == 13;
                 return sessaoConcede(u, QStringLiteral("FrmCadProdutos"), "PODE_VISUALIZAR") != antes;
             }},
        };
    }
};

} // namespace

// Who changes whose password, "Usuário Ativo" and rights. Pedro is no administrator: he changes
// himself and a user who holds nothing he lacks (rows no longer in force count for nothing),
// and nobody who holds a right he lacks, in any company, the rights the tree does not show
// included, nor an administrator, and deletes none of them; each refusal says why and writes
// nothing. The administrator changes everyone's account; an administrator's rights come from his
// level, so no click changes them.
TEST_F(ContasTest, NobodyTakesOverAnAccountThatHoldsMoreThanHe)
{
    const QString doAdmin = QStringLiteral("O usuário \"ANA\" é administrador: somente um administrador altera");
    const QString nivel = QStringLiteral("é administrador: possui todas as permissões pelo seu nível");
    const QString produtos = QStringLiteral("do formulário \"Cadastro de Produtos\"");
    struct Alvo {
        const char* nome;
        int usuario; // 0: the operator himself
        QString recusa[3]; // per change (password, inactive, right); empty: made
    };
    struct Operador {
        int usuario;
        const char* nome;
        std::vector<Alvo> alvos;
    };
    const std::vector<Operador> operadores = {
        {7,
         "PEDRO",
         {{"himself", 0, {}},
          {"a user with fewer rights", 10, {}},
          {"a user who includes products",
           11,
           {QStringLiteral("O usuário \"MAIS\" possui a permissão \"Incluir\" %1 na empresa 2").arg(produtos),
            QStringLiteral("O usuário \"MAIS\" possui a permissão \"Incluir\""),
            QStringLiteral("O usuário \"MAIS\" possui a permissão \"Incluir\"")}},
          {"a user with rights in another company",
           12,
           {QStringLiteral("O usuário \"OUTRA\" possui a permissão \"Visualizar\" %1 na empresa 1").arg(produtos),
            QStringLiteral("O usuário \"OUTRA\" possui a permissão \"Visualizar\" %1 na empresa 1").arg(produtos),
            QStringLiteral("O usuário \"OUTRA\" possui a permissão \"Visualizar\" %1 na empresa 1").arg(produtos)}},
          {"a user who prints products",
           13,
           {QStringLiteral("O usuário \"IMPRIME\" possui a permissão \"Imprimir\" %1 na empresa 2").arg(produtos),
            QStringLiteral("O usuário \"IMPRIME\" possui a permissão \"Imprimir\""),
            QStringLiteral("O usuário \"IMPRIME\" possui a permissão \"Imprimir\"")}},
          {"an administrator", 8, {doAdmin, doAdmin, doAdmin}}}},
        {1,
         "ADMINISTRADOR",
         {{"himself", 0, {{}, {}, QStringLiteral("O usuário \"ADMINISTRADOR\" ") + nivel}},
          {"a user with fewer rights", 10, {}},
          {"a user who includes products", 11, {}},
          {"a user with rights in another company", 12, {}},
          {"an administrator", 8, {{}, {}, QStringLiteral("O usuário \"ANA\" ") + nivel}}}},
    };
    for (const Operador& op : operadores) {
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(op.usuario, QString::fromLatin1(op.nome), QString::fromLatin1(op.nome), 2));
        delete janela.data();
        TFrmCadUsuario* w = abrir();
        for (const Alvo& alvo : op.alvos) {
            const int usuario = alvo.usuario ? alvo.usuario : op.usuario;
            const std::vector<Mudanca> lista = mudancas();
            for (size_t m = 0; m < lista.size(); ++m) {
                SCOPED_TRACE(std::string(op.nome) + " changes " + alvo.nome + ": " + lista[m].nome);
                semear();
                w->Localizar();
                editar(w, usuario);
                mostradas();
                const QString usuariosAntes = usuarios();
                const QString permissoesAntes = permissoes();
                lista[m].fazer(w);
                const auto& shown = script.shown();
                ASSERT_FALSE(shown.empty());
                const QString texto = shown.back().texts.join(u'|');
                if (alvo.recusa[m].isEmpty()) {
                    EXPECT_TRUE(texto.contains(QStringLiteral("com sucesso!"))) << texto.toStdString();
                    EXPECT_TRUE(lista[m].feita(usuario));
                } else {
                    EXPECT_TRUE(texto.contains(alvo.recusa[m])) << texto.toStdString();
                    EXPECT_TRUE(texto.contains(QStringLiteral("Nada foi alterado."))) << texto.toStdString();
                    EXPECT_EQ(usuarios().toStdString(), usuariosAntes.toStdString());
                    EXPECT_EQ(permissoes().toStdString(), permissoesAntes.toStdString());
                }
                script.clear();
                largar(w);
            }
        }
    }

    // A user deleted loses his rights with him: Pedro deletes nobody who holds more than he.
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO"), 2));
    delete janela.data();
    TFrmCadUsuario* w = abrir();
    semear();
    w->Localizar();
    const QString usuariosAntes = usuarios();
    const QString permissoesAntes = permissoes();
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 11));
    script.then(sim);
    w->ExecutarExcluir();
    ASSERT_FALSE(script.shown().empty());
    const QString texto = script.shown().back().texts.join(u'|');
    EXPECT_TRUE(texto.contains(QStringLiteral("O usuário \"MAIS\" possui a permissão \"Incluir\""))) << texto.toStdString();
    EXPECT_EQ(usuarios().toStdString(), usuariosAntes.toStdString());
    EXPECT_EQ(permissoes().toStdString(), permissoesAntes.toStdString());
    script.clear();
}

// The administrator grants Menos a right Pedro lacks on another terminal (a new row, or a row
// Menos already has) while Pedro changes Menos's password or a right, and commits only once
// Pedro's change waits on Menos: the change sees the right granted meanwhile and is refused;
// nothing of it is written; so too a deletion of Menos. A change that never waited fails the
// test (the race was not met).
TEST_F(ContasTest, ARightGrantedMeanwhileIsSeenBeforeTheChangeCommits)
{
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO"), 2));
    TFrmCadUsuario* w = abrir();
    const struct {
        const char* form;
        int direito;
        const char* tipo;
        const char* recusa;
    } concessoes[] = {
        {"FrmCadGrupos", 1, "PODE_VISUALIZAR", "\"Visualizar\" do formulário \"Cadastro de Grupos\""},
        {"FrmCadProdutos", 2, "PODE_INCLUIR", "\"Incluir\" do formulário \"Cadastro de Produtos\""},
    };
    for (const auto& concessao : concessoes) {
        for (const Mudanca& mudanca : mudancas()) {
            if (std::string(mudanca.nome) == "made inactive") continue; // the same save as the password
            SCOPED_TRACE(std::string(concessao.form) + ", " + mudanca.nome);
            semear();
            w->Localizar();
            editar(w, 10);
            mostradas();
            const QString senhaAntes = senha(10);
            db::Connection outro, monitor;
            outro.open(params);
            monitor.open(params);
            outro.startTransaction();
            EXPECT_TRUE(TPermissoesUsuario(outro, 10, 2, 1).AlternarDireito(formulario(concessao.form), concessao.direito));
            const qint64 anexo = test::anexoDe(dm->DBConexao);
            std::atomic<bool> terminou{false};
            bool esperou = false;
            std::thread administrador([&] {
                esperou = test::esperarBloqueio(monitor, anexo, [&] { return terminou.load(); });
                outro.commit();
            });
            mudanca.fazer(w);
            terminou = true;
            administrador.join();
            EXPECT_TRUE(esperou) << "Pedro's change never waited on the administrator's grant";
            ASSERT_FALSE(script.shown().empty());
            const QString texto = script.shown().back().texts.join(u'|');
            EXPECT_TRUE(texto.contains(QStringLiteral("O usuário \"MENOS\" possui a permissão %1 na empresa 2")
                                           .arg(QString::fromUtf8(concessao.recusa))))
                << texto.toStdString();
            EXPECT_EQ(senha(10), senhaAntes);
            EXPECT_TRUE(sessaoConcede(10, QStringLiteral("FrmCadProdutos"), "PODE_VISUALIZAR"));
            EXPECT_TRUE(sessaoConcede(10, QString::fromLatin1(concessao.form), concessao.tipo));
            script.clear();
            largar(w);
        }
    }

    // The same grant while Pedro deletes Menos: the deletion waits on it, sees it and is refused;
    // Menos stays, with the right granted.
    semear();
    w->Localizar();
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 10));
    const QString usuariosAntes = usuarios();
    db::Connection outro, monitor;
    outro.open(params);
    monitor.open(params);
    outro.startTransaction();
    EXPECT_TRUE(TPermissoesUsuario(outro, 10, 2, 1).AlternarDireito(formulario("FrmCadGrupos"), 1));
    const qint64 anexo = test::anexoDe(dm->DBConexao);
    std::atomic<bool> terminou{false};
    bool esperou = false;
    std::thread administrador([&] {
        esperou = test::esperarBloqueio(monitor, anexo, [&] { return terminou.load(); });
        outro.commit();
    });
    script.then(sim);
    w->ExecutarExcluir();
    terminou = true;
    administrador.join();
    EXPECT_TRUE(esperou) << "Pedro's deletion never waited on the administrator's grant";
    ASSERT_FALSE(script.shown().empty());
    const QString texto = script.shown().back().texts.join(u'|');
    EXPECT_TRUE(texto.contains(QStringLiteral("O usuário \"MENOS\" possui a permissão \"Visualizar\" do formulário "
                                              "\"Cadastro de Grupos\" na empresa 2")))
        << texto.toStdString();
    EXPECT_EQ(usuarios().toStdString(), usuariosAntes.toStdString());
    EXPECT_TRUE(sessaoConcede(10, QStringLiteral("FrmCadGrupos"), "PODE_VISUALIZAR"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("CODIGO")).toInt(), 10) << "the row stays in the list";
    script.clear();
}

// Pedro's change of Menos's password holds Menos until it commits: the administrator's grant on
// another terminal (the products' Incluir, on the row Menos already has) waits for it and then
// goes in, so no right reaches Menos between Pedro's check and his commit.
TEST_F(ContasTest, AChangeHoldsTheUserUntilItCommits)
{
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO"), 2));
    TFrmCadUsuario* w = abrir();
    editar(w, 10);
    mostradas();
    dm->DBConexao.startTransaction();
    mudancas()[0].fazer(w);
    mostrou({QStringLiteral("Registro alterado com sucesso!")});
    db::Connection outro, monitor;
    outro.open(params);
    monitor.open(params);
    const qint64 anexo = test::anexoDe(outro);
    std::atomic<bool> terminou{false};
    QString erro;
    std::thread administrador([&] {
        try {
            TPermissoesUsuario(outro, 10, 2, 1).AlternarDireito(formulario("FrmCadProdutos"), 2);
        } catch (const std::exception& e) {
            erro = messageOf(e);
        }
        terminou = true;
    });
    const bool esperou = test::esperarBloqueio(monitor, anexo, [&] { return terminou.load(); });
    dm->DBConexao.commit();
    administrador.join();
    EXPECT_TRUE(esperou) << "the administrator's grant never waited on Pedro's change";
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(TSenhaUsuario::Confere(QStringLiteral("NOVA"), senha(10)));
    EXPECT_TRUE(sessaoConcede(10, QStringLiteral("FrmCadProdutos"), "PODE_INCLUIR"));
}

// The tree shows what a session of the user would hold in the company: a row that ended or is
// inactive ticks nothing, two rows in force add up, a window not in use is not listed, and an
// administrator holds every right. Each click does what its tick says (a ticked right is removed
// from every row in force, an unticked one granted), the category's question follows the rows in
// force, and after each click the ticks still match the session. An administrator's ticks are
// his level's: a click on them is refused and writes nothing.
TEST_F(ContasTest, TheTreeShowsWhatTheSessionGrantsAndEachClickDoesWhatItsTickSays)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, FK_EMPRESA) VALUES (9, 'JOAO', 'JOAO', 2)"));
    linha(9, 2, "FrmCadProdutos", "SSSSS", "ATIVA", "CURRENT_DATE - 1");
    linha(9, 2, "FrmCadGrupos", "SSSSS", "INATIVA");
    linha(9, 2, "FrmCadSubGrupo", "NNNNN");
    linha(9, 2, "FrmCadSubGrupo", "SNNNN");
    linha(9, 2, "FrmCadTabelaPreco", "SNNNN", "ATIVA", "CURRENT_DATE");
    for (const char* f : {"FrmCadPlanoContas", "FrmCadFormaPagto", "FrmCadContaCorrente"})
        linha(9, 2, f, "SSSSS", "ATIVA", "CURRENT_DATE - 3");
    linha(9, 2, "frmCadBancos", "SSSSS");
    conn.execute(QStringLiteral("UPDATE FORMULARIO SET STATUS_FORMULARIO = 'INATIVO' WHERE NOME_FORMULARIO = 'frmCadBancos'"));

    TFrmCadUsuario* w = abrir();
    const char* const tipos[4] = {"PODE_VISUALIZAR", "PODE_INCLUIR", "PODE_ALTERAR", "PODE_EXCLUIR"};
    // Every right node against the session; the windows listed are the ones in use.
    const auto confere = [&](int usuario) {
        std::vector<int> listadas;
        TSessaoUsuario s(&conn);
        EXPECT_TRUE(s.IniciarSessao(usuario, QStringLiteral("X"), QStringLiteral("X"), 2));
        for (int i = 0; i < w->tvPermissoes->topLevelItemCount(); ++i) {
            QTreeWidgetItem* c = w->tvPermissoes->topLevelItem(i);
            for (int j = 0; j < c->childCount(); ++j) {
                QTreeWidgetItem* f = c->child(j);
                const int id = f->data(0, Qt::UserRole).toInt();
                listadas.push_back(id);
                const QString nome = conn.scalar(QStringLiteral("SELECT NOME_FORMULARIO FROM FORMULARIO WHERE IDFORMULARIO = :F"),
                                                 {{QStringLiteral("F"), id}})
                                         .toString();
                for (int d = 0; d < 4 && d < f->childCount(); ++d) {
                    const bool concede = s.TemPermissao(nome, QString::fromLatin1(tipos[d]));
                    EXPECT_EQ(f->child(d)->text(0).startsWith(QStringLiteral("☑ ")), concede)
                        << f->text(0).toStdString() << " / " << f->child(d)->text(0).toStdString();
                }
            }
        }
        std::sort(listadas.begin(), listadas.end());
        std::vector<int> emUso;
        db::Query q(conn, QStringLiteral("SELECT IDFORMULARIO FROM FORMULARIO WHERE STATUS_FORMULARIO = 'ATIVO' ORDER BY 1"));
        q.open();
        while (q.next()) emUso.push_back(q.value(0).toInt());
        EXPECT_EQ(listadas, emUso);
    };
    const auto clicar = [&](const char* categoria, const char* titulo, int direito, const QString& mensagem) {
        SCOPED_TRACE(std::string(titulo) + " " + std::to_string(direito));
        QTreeWidgetItem* item = no(w, QString::fromUtf8(categoria), QString::fromUtf8(titulo), direito);
        ASSERT_NE(item, nullptr);
        w->tvPermissoesClick(item);
        mostrou({mensagem});
        confere(9);
    };

    editar(w, 9);
    confere(9);
    clicar("CADASTROS", "Cadastro de Produtos", 4, QStringLiteral("Permissão \"Excluir\" CONCEDIDA com sucesso!"));
    EXPECT_TRUE(sessaoConcede(9, QStringLiteral("FrmCadProdutos"), "PODE_EXCLUIR"));
    clicar("CADASTROS", "Cadastro de Subgrupos", 1, QStringLiteral("Permissão \"Visualizar\" REMOVIDA com sucesso!"));
    EXPECT_FALSE(sessaoConcede(9, QStringLiteral("FrmCadSubGrupo"), "PODE_VISUALIZAR"));
    clicar("CADASTROS", "Cadastro de Grupos", 1, QStringLiteral("Permissão \"Visualizar\" CONCEDIDA com sucesso!"));
    clicar("CADASTROS", "Tabelas de Preço", 1, QStringLiteral("Permissão \"Visualizar\" REMOVIDA com sucesso!"));
    clicar("CADASTROS", "Cadastro de Produtos", 4, QStringLiteral("Permissão \"Excluir\" REMOVIDA com sucesso!"));
    EXPECT_FALSE(sessaoConcede(9, QStringLiteral("FrmCadProdutos"), "PODE_EXCLUIR"));

    // The finance windows in use hold only ended rows: the category is granted, not removed.
    script.then(sim);
    w->tvPermissoesClick(no(w, QStringLiteral("FINANCEIRO")));
    mostrou({QStringLiteral("Deseja CONCEDER todas as permissões da categoria \"FINANCEIRO\"?")});
    confere(9);
    EXPECT_TRUE(sessaoConcede(9, QStringLiteral("FrmCadPlanoContas"), "PODE_EXCLUIR"));
    largar(w);

    // Ana is an administrator: every right ticked, and a click changes nothing.
    editar(w, 8);
    confere(8);
    const QString antes = permissoes();
    w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2));
    mostrou({QStringLiteral("O usuário \"ANA\" é administrador: possui todas as permissões pelo seu nível")});
    EXPECT_EQ(permissoes().toStdString(), antes.toStdString());
    confere(8);
    largar(w);
}

// Pedro is no administrator: he holds the four rights of every window in use in company 2 for a
// period (ending today, in ten days, or with no end). Joao holds "Visualizar" of the groups for
// a period of his own, or nothing, or holds it with no end on the banks' window, taken out of
// use (it may come back). Whatever Pedro does to Joao (a tick, a window's four rights, a
// category, "Cadastrar Permissões", "Liberar Tudo", his password, his deletion) goes through
// only when Joao holds nothing for longer than Pedro, the window out of use counted; a refusal
// says why and changes nothing. Every row Pedro writes ends when his own rights do, for Joao and
// for himself: once Pedro's rights end, so do the ones he gave.
TEST_F(ContasTest, NoRightOutlastsTheRightOfWhoGaveIt)
{
    const QDate hoje = QDate::currentDate();
    struct Periodo {
        const char* nome;
        const char* sql; // DATA_FIM
        std::optional<QDate> fim;
        int duracao; // a longer period, a greater number
    };
    const Periodo acabaHoje{"ends today", "CURRENT_DATE", hoje, 0};
    const Periodo dezDias{"ends in ten days", "CURRENT_DATE + 10", hoje.addDays(10), 1};
    const Periodo semFim{"no end", "NULL", std::nullopt, 2};
    const auto vigencia = [](const Periodo& p) {
        return p.fim ? QStringLiteral("até ") + p.fim->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("sem data de fim");
    };
    struct Alvo {
        const char* nome;
        const Periodo* periodo; // nullptr: no right
        bool foraDeUso; // on the banks' window, out of use
    };
    const Alvo alvos[] = {{"nothing", nullptr, false},
                          {"the groups until today", &acabaHoje, false},
                          {"the groups for ten days", &dezDias, false},
                          {"the groups with no end", &semFim, false},
                          {"the banks, out of use, with no end", &semFim, true}};
    struct Acao {
        const char* nome;
        std::function<void(TFrmCadUsuario*)> fazer;
        std::function<bool()> feita;
    };
    int ultimaLinha = 0; // the last row before the action
    const auto linhasNovas = [&](const Periodo& p) {
        // The rows written for Joao by the action, and those that do not end when Pedro's rights do.
        db::Query q(conn, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(IIF(DATA_FIM IS NOT DISTINCT FROM %1, 0, 1)), 0) "
                                         "FROM PERMISSAO_USUARIO WHERE IDUSUARIO = 9 AND IDPERMISSAO_USUARIO > :M")
                              .arg(QLatin1String(p.sql)));
        q.bind(QStringLiteral("M"), ultimaLinha).exec();
        return std::make_pair(q.value(0).toInt(), q.value(1).toInt());
    };
    const Periodo* operador = nullptr;
    const auto concedeu = [&] {
        const auto [linhas, foraDoPrazo] = linhasNovas(*operador);
        EXPECT_EQ(foraDoPrazo, 0) << "a row Pedro wrote does not end when his rights do";
        return linhas > 0;
    };
    const std::vector<Acao> acoes = {
        {"a tick",
         [&](TFrmCadUsuario* w) {
             editar(w, 9);
             w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Produtos"), 2));
         },
         concedeu},
        {"a window's four rights",
         [&](TFrmCadUsuario* w) {
             editar(w, 9);
             script.then(sim);
             w->tvPermissoesClick(no(w, QStringLiteral("CADASTROS"), QStringLiteral("Cadastro de Subgrupos")));
         },
         concedeu},
        {"a category",
         [&](TFrmCadUsuario* w) {
             editar(w, 9);
             script.then(sim);
             w->tvPermissoesClick(no(w, QStringLiteral("FINANCEIRO")));
         },
         concedeu},
        {"\"Cadastrar Permissões\"",
         [&](TFrmCadUsuario* w) {
             editar(w, 9);
             w->btnCadastrarPermissoesClick();
         },
         concedeu},
        {"\"Liberar Tudo\"",
         [&](TFrmCadUsuario* w) {
             editar(w, 9);
             w->btnLiberarTudoClick();
         },
         [&] { return linhas(9) == 0 || direito(9, 2, "FrmCadGrupos", "PERMISSAO_EXCLUIR") == u"SIM"; }},
        {"the password",
         [&](TFrmCadUsuario* w) {
             editar(w, 9);
             digitar(w->edtSenha, QStringLiteral("nova"));
             digitar(w->edtConfirmaSenha, QStringLiteral("nova"));
             w->ExecutarSalvar();
         },
         [&] { return TSenhaUsuario::Confere(QStringLiteral("NOVA"), senha(9)); }},
        {"the deletion",
         [&](TFrmCadUsuario* w) {
             ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 9));
             script.then(sim);
             w->ExecutarExcluir();
         },
         [&] { return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE CODIGO = 9")).toInt() == 0; }},
    };
    conn.execute(QStringLiteral("UPDATE FORMULARIO SET STATUS_FORMULARIO = 'INATIVO' WHERE NOME_FORMULARIO = 'frmCadBancos'"));
    const auto preparar = [&](const Periodo& p, const Alvo& alvo) {
        conn.execute(QStringLiteral("DELETE FROM PERMISSAO_USUARIO"));
        conn.execute(QStringLiteral("DELETE FROM CAD_USUARIO WHERE CODIGO = 9"));
        conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, SENHA, FK_EMPRESA) "
                                    "VALUES (9, 'JOAO', 'JOAO', 'USUARIO', :S, 2)"),
                     {{QStringLiteral("S"), senhaS0}});
        conn.execute(
            QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                           "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR, DATA_FIM) SELECT 7, 2, IDFORMULARIO, "
                           "'SIM', 'SIM', 'SIM', 'SIM', %1 FROM FORMULARIO WHERE STATUS_FORMULARIO = 'ATIVO'")
                .arg(QLatin1String(p.sql)));
        if (alvo.periodo) linha(9, 2, alvo.foraDeUso ? "frmCadBancos" : "FrmCadGrupos", "SNNNN", "ATIVA", alvo.periodo->sql);
    };
    preparar(acabaHoje, alvos[0]);
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("PEDRO"), QStringLiteral("PEDRO"), 2));
    TFrmCadUsuario* w = abrir();

    for (const Periodo* p : {&acabaHoje, &dezDias, &semFim}) {
        operador = p;
        for (const Alvo& alvo : alvos) {
            for (const Acao& acao : acoes) {
                SCOPED_TRACE(std::string("Pedro's rights ") + p->nome + ", Joao holds " + alvo.nome + ": " + acao.nome);
                largar(w);
                preparar(*p, alvo);
                w->Localizar();
                mostradas();
                ultimaLinha =
                    conn.scalar(QStringLiteral("SELECT COALESCE(MAX(IDPERMISSAO_USUARIO), 0) FROM PERMISSAO_USUARIO")).toInt();
                const QString usuariosAntes = usuarios();
                const QString permissoesAntes = permissoes();
                acao.fazer(w);
                QStringList textos;
                for (const auto& m : script.shown()) textos << m.texts.join(u'|');
                script.clear();
                const bool permitida = !alvo.periodo || (!alvo.foraDeUso && alvo.periodo->duracao <= p->duracao);
                if (permitida) {
                    EXPECT_FALSE(textos.join(u'\n').contains(QStringLiteral("Nada foi alterado")))
                        << textos.join(u'\n').toStdString();
                    EXPECT_TRUE(acao.feita()) << textos.join(u'\n').toStdString();
                    // Joao holds nothing for longer than Pedro.
                    EXPECT_EQ(conn.scalar(QStringLiteral(
                                              "SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE IDUSUARIO = 9 AND "
                                              "STATUS_PERMISSAO = 'ATIVA' AND (DATA_FIM IS NULL OR DATA_FIM >= "
                                              "CURRENT_DATE) AND NOT (%1 IS NULL OR (DATA_FIM IS NOT NULL AND DATA_FIM <= %1))")
                                              .arg(QLatin1String(p->sql)))
                                  .toInt(),
                              0);
                } else {
                    const QString recusa =
                        alvo.foraDeUso
                            ? QStringLiteral("O usuário \"JOAO\" possui a permissão \"Visualizar\" do formulário \"Cadastro de "
                                             "Bancos\" na empresa 2, que você não possui")
                            : QStringLiteral("O usuário \"JOAO\" possui a permissão \"Visualizar\" do formulário \"Cadastro de "
                                             "Grupos\" na empresa 2 %1, e a sua termina em %2")
                                  .arg(vigencia(*alvo.periodo),
                                       p->fim ? p->fim->toString(QStringLiteral("dd/MM/yyyy")) : QString());
                    ASSERT_FALSE(textos.isEmpty());
                    EXPECT_TRUE(textos.back().contains(recusa)) << textos.back().toStdString();
                    EXPECT_TRUE(textos.back().contains(QStringLiteral("Nada foi alterado."))) << textos.back().toStdString();
                    EXPECT_EQ(usuarios().toStdString(), usuariosAntes.toStdString());
                    EXPECT_EQ(permissoes().toStdString(), permissoesAntes.toStdString());
                }
            }
        }
        // For himself too: a window's four rights he already holds, in a row of its own, end with his.
        SCOPED_TRACE(std::string("Pedro's rights ") + p->nome + ", to himself");
        largar(w);
        preparar(*p, alvos[0]);
        const int antes = conn.scalar(QStringLiteral("SELECT MAX(IDPERMISSAO_USUARIO) FROM PERMISSAO_USUARIO")).toInt();
        TPermissoesUsuario(conn, 7, 2, 7).ConcederFormulario(formulario("FrmCadProdutos"));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE IDPERMISSAO_USUARIO > :M AND "
                                             "IDUSUARIO = 7 AND DATA_FIM IS NOT DISTINCT FROM %1")
                                  .arg(QLatin1String(p->sql)),
                              {{QStringLiteral("M"), antes}})
                      .toInt(),
                  1);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE IDPERMISSAO_USUARIO > :M"),
                              {{QStringLiteral("M"), antes}})
                      .toInt(),
                  1);
        // A row of his with no end holding only "Visualizar" of the groups: "Liberar Tudo" would
        // make his other three rights of the groups last forever, beyond his own.
        if (!p->fim) continue;
        linha(7, 2, "FrmCadGrupos", "SNNNN");
        const QString permissoesAntes = permissoes();
        try {
            TPermissoesUsuario(conn, 7, 2, 7).DefinirTodas(true);
            ADD_FAILURE() << "\"Liberar Tudo\" made his rights outlast his own";
        } catch (const EUsuarioRecusado& e) {
            EXPECT_TRUE(e.message().contains(
                QStringLiteral("Você não pode conceder a permissão \"Incluir\" do formulário \"Cadastro de Grupos\" sem data de "
                               "fim: a sua termina em %1")
                    .arg(p->fim->toString(QStringLiteral("dd/MM/yyyy")))))
                << e.message().toStdString();
        }
        EXPECT_EQ(permissoes().toStdString(), permissoesAntes.toStdString());
    }
}

namespace {

// The users' rows as the login and the register judge them.
QString situacaoUsuarios(db::Connection& c)
{
    return c
        .scalar(QStringLiteral("SELECT LIST(CODIGO || ':' || COALESCE(NIVEL, '') || ':' || ATIVO || ':' || BLOQUEADO || ':' || "
                               "COALESCE(TENTATIVAS_LOGIN, 0), ' ') FROM (SELECT * FROM CAD_USUARIO ORDER BY CODIGO)"))
        .toString();
}

// The administrators who can log in.
int administradoresAtivos(db::Connection& c)
{
    return c
        .scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE (CODIGO = 1 OR UPPER(TRIM(NIVEL)) = 'ADMIN') AND "
                               "ATIVO = 'SIM' AND BLOQUEADO IS DISTINCT FROM 'SIM'"))
        .toInt();
}

} // namespace

// The system always keeps an active administrator. User 1 and Ana (level ADMIN) each take
// themselves away (deleted, made inactive, blocked, without the level: user 1 is one by his
// code) while the other one is active, inactive, blocked or deleted: the change goes through
// only with the other one active; else it is refused with the reason and nothing changes.
// Three wrong passwords at the login block an administrator only while another active one is
// left; the last one is not blocked, and his count goes on.
TEST_F(ContasTest, TheSystemAlwaysKeepsAnActiveAdministrator)
{
    struct Alvo {
        int usuario;
        const char* nome;
        const char* login;
        int outro;
    };
    const Alvo alvos[] = {{1, "ADMINISTRADOR", "ADMIN", 8}, {8, "ANA", "ANA", 1}};
    struct Outro {
        const char* nome;
        const char* sql; // what becomes of the other administrator; nullptr: stays active
    };
    const Outro outros[] = {{"active", nullptr},
                            {"inactive", "UPDATE CAD_USUARIO SET ATIVO = 'NAO' WHERE CODIGO = :C"},
                            {"blocked", "UPDATE CAD_USUARIO SET BLOQUEADO = 'SIM' WHERE CODIGO = :C"},
                            {"deleted", "DELETE FROM CAD_USUARIO WHERE CODIGO = :C"}};
    struct Mudanca {
        const char* nome;
        std::function<void(TFrmCadUsuario*, const Alvo&)> fazer;
        std::function<bool(const Alvo&)> feita;
        const char* recusa; // nullptr: no refusal shown (the login)
    };
    const auto valor = [&](const char* coluna, int usuario) {
        return conn
            .scalar(QStringLiteral("SELECT %1 FROM CAD_USUARIO WHERE CODIGO = :C").arg(QLatin1String(coluna)),
                    {{QStringLiteral("C"), usuario}})
            .toString();
    };
    const std::vector<Mudanca> mudancas = {
        {"deleted",
         [&](TFrmCadUsuario* w, const Alvo& a) {
             ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), a.usuario));
             script.then(sim);
             w->ExecutarExcluir();
         },
         [&](const Alvo& a) { return valor("CODIGO", a.usuario).isEmpty(); }, "não pode ser excluído"},
        {"made inactive",
         [&](TFrmCadUsuario* w, const Alvo& a) {
             editar(w, a.usuario);
             w->rgAtivo->Botao(1)->click();
             w->ExecutarSalvar();
         },
         [&](const Alvo& a) { return valor("ATIVO", a.usuario) == u"NAO"; }, "não pode ficar inativo"},
        {"demoted",
         [&](TFrmCadUsuario* w, const Alvo& a) {
             editar(w, a.usuario);
             w->rgNivel->Botao(0)->click();
             w->ExecutarSalvar();
         },
         [&](const Alvo& a) { return valor("NIVEL", a.usuario) == u"USUARIO"; }, "não pode perder o nível Administrador"},
        {"blocked (the register shows no such box: through its rule)",
         [&](TFrmCadUsuario*, const Alvo& a) {
             try {
                 TPermissoesUsuario::GravarUsuario(conn, a.usuario, a.usuario, QStringLiteral("ADMIN"), [&] {
                     conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET BLOQUEADO = 'SIM' WHERE CODIGO = :C"),
                                  {{QStringLiteral("C"), a.usuario}});
                 });
             } catch (const EUsuarioRecusado& e) {
                 TSistemaMensagens::Avisar(e.message());
             }
         },
         [&](const Alvo& a) { return valor("BLOQUEADO", a.usuario) == u"SIM"; }, "não pode ser bloqueado"},
        {"three wrong passwords at the login",
         [&](TFrmCadUsuario*, const Alvo& a) {
             TLoginUsuario login(conn);
             login.DefinirEspera([](int) {});
             for (int i = 0; i < TLoginUsuario::kTentativasBloqueio; ++i)
                 EXPECT_EQ(login.Verificar(QString::fromLatin1(a.login), QStringLiteral("ERRADA")).Situacao,
                           TLoginUsuario::TSituacao::SenhaIncorreta);
         },
         [&](const Alvo& a) {
             EXPECT_EQ(valor("TENTATIVAS_LOGIN", a.usuario), QStringLiteral("3"));
             return valor("BLOQUEADO", a.usuario) == u"SIM";
         },
         nullptr},
    };

    // Both administrators back, active.
    const auto restaurar = [&] {
        conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) "
                                    "VALUES (1, 'ADMINISTRADOR', 'ADMIN', 'ADMIN', 1) MATCHING (CODIGO)"));
        conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) "
                                    "VALUES (8, 'ANA', 'ANA', 'ADMIN', 2) MATCHING (CODIGO)"));
        semear();
        conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = 0"));
    };
    for (const Alvo& alvo : alvos) {
        restaurar();
        ASSERT_TRUE(
            SessaoUsuario->IniciarSessao(alvo.usuario, QString::fromLatin1(alvo.nome), QString::fromLatin1(alvo.login), 2));
        delete janela.data();
        TFrmCadUsuario* w = abrir();
        for (const Outro& outro : outros) {
            for (const Mudanca& mudanca : mudancas) {
                if (alvo.usuario == 1 && std::string(mudanca.nome) == "demoted") continue; // user 1 is one by his code
                SCOPED_TRACE(std::string(alvo.nome) + " " + mudanca.nome + ", the other administrator " + outro.nome);
                largar(w);
                restaurar();
                if (outro.sql) conn.execute(QString::fromLatin1(outro.sql), {{QStringLiteral("C"), alvo.outro}});
                w->Localizar();
                mostradas();
                const QString antes = situacaoUsuarios(conn);
                mudanca.fazer(w, alvo);
                QStringList textos;
                for (const auto& m : script.shown()) textos << m.texts.join(u'|');
                script.clear();
                if (!outro.sql) {
                    EXPECT_FALSE(textos.join(u'\n').contains(QStringLiteral("último administrador")))
                        << textos.join(u'\n').toStdString();
                    EXPECT_TRUE(mudanca.feita(alvo)) << textos.join(u'\n').toStdString();
                } else if (mudanca.recusa) {
                    ASSERT_FALSE(textos.isEmpty());
                    EXPECT_TRUE(
                        textos.back().contains(QStringLiteral("O usuário \"%1\" é o último administrador ativo e %2")
                                                   .arg(QString::fromLatin1(alvo.nome), QString::fromUtf8(mudanca.recusa))))
                        << textos.back().toStdString();
                    EXPECT_TRUE(textos.back().contains(QStringLiteral("Nada foi alterado."))) << textos.back().toStdString();
                    EXPECT_EQ(situacaoUsuarios(conn).toStdString(), antes.toStdString());
                } else {
                    EXPECT_FALSE(mudanca.feita(alvo));
                }
                EXPECT_GE(administradoresAtivos(conn), 1);
            }
        }
    }
}

// The last two active administrators, Ana and Beto, take themselves away at the same moment on
// two terminals (each his level; one his "Usuário Ativo" while the other's third wrong password
// is counted at the login; one's third wrong password while the other deletes himself). The
// second change waits for the first, which holds the rows of the active administrators it
// counts, then sees it: refused, or at the login counted without the block. One active
// administrator stays. A second change that never waited fails the test: no race was met.
TEST_F(ContasTest, TwoAdministratorsTakingThemselvesAwayAtOnceLeaveOne)
{
    using Mudanca = std::function<void(db::Connection&, int usuario, const char* login)>;
    const auto gravar = [](const char* sql) -> Mudanca {
        return [sql](db::Connection& c, int u, const char*) {
            TPermissoesUsuario::GravarUsuario(c, u, u, QStringLiteral("ADMIN"), [&] {
                c.execute(QString::fromLatin1(sql), {{QStringLiteral("C"), u}});
            });
        };
    };
    const Mudanca rebaixar = gravar("UPDATE CAD_USUARIO SET NIVEL = 'USUARIO' WHERE CODIGO = :C");
    const Mudanca inativar = gravar("UPDATE CAD_USUARIO SET ATIVO = 'NAO' WHERE CODIGO = :C");
    const Mudanca excluir = [](db::Connection& c, int u, const char*) {
        TPermissoesUsuario::ExcluirUsuario(c, u, u, [&] {
            c.execute(QStringLiteral("DELETE FROM CAD_USUARIO WHERE CODIGO = :C"), {{QStringLiteral("C"), u}});
        });
    };
    // The third wrong password (two were typed before).
    const Mudanca errar = [](db::Connection& c, int, const char* login) {
        TLoginUsuario(c).RegistrarTentativaFalha(QString::fromLatin1(login));
    };
    const struct {
        const char* nome;
        Mudanca ana, beto;
        bool betoNoLogin; // the login refuses nothing: it leaves Beto unblocked
    } casos[] = {
        {"both demote themselves", rebaixar, rebaixar, false},
        {"Ana made inactive, Beto's third wrong password", inativar, errar, true},
        {"Ana's third wrong password, Beto deleted", errar, excluir, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        semear();
        for (const char* usuario : {"8, 'ANA', 'ANA'", "14, 'BETO', 'BETO'"})
            conn.execute(QStringLiteral("UPDATE OR INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) "
                                        "VALUES (%1, 'ADMIN', 2) MATCHING (CODIGO)")
                             .arg(QLatin1String(usuario)));
        conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET ATIVO = 'NAO' WHERE CODIGO = 1"));
        conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = 2 WHERE CODIGO IN (8, 14)"));
        ASSERT_EQ(administradoresAtivos(conn), 2);
        db::Connection ana, beto, monitor;
        ana.open(params);
        beto.open(params);
        monitor.open(params);
        ana.startTransaction();
        caso.ana(ana, 8, "ANA"); // done, not committed yet
        const qint64 anexo = test::anexoDe(beto);
        std::atomic<bool> terminou{false};
        QString recusa, erro;
        std::thread terminal([&] {
            try {
                caso.beto(beto, 14, "BETO");
            } catch (const EUsuarioRecusado& e) {
                recusa = e.message();
            } catch (const std::exception& e) {
                erro = messageOf(e);
            }
            terminou = true;
        });
        const bool esperou = test::esperarBloqueio(monitor, anexo, [&] { return terminou.load(); });
        ana.commit();
        terminal.join();
        EXPECT_TRUE(esperou) << "Beto's change never waited on Ana's";
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_EQ(administradoresAtivos(conn), 1);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_USUARIO WHERE CODIGO = 14 AND UPPER(NIVEL) = 'ADMIN' AND "
                                             "ATIVO = 'SIM' AND BLOQUEADO IS DISTINCT FROM 'SIM'"))
                      .toInt(),
                  1)
            << "Beto stays the active administrator";
        if (caso.betoNoLogin)
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
        else
            EXPECT_TRUE(recusa.contains(QStringLiteral("O usuário \"BETO\" é o último administrador ativo")))
                << recusa.toStdString();
    }
}
