// The user register driven offscreen against a fresh database: passwords as hashes, unique
// login names, the level, the rights tree in the session's company, and rights granted here
// honoured at the next login.
#include "registers/ui/TFrmCadUsuario.h"
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSenhaUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TfrmLogin.h"
#include "platform/core/DataRoot.h"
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
