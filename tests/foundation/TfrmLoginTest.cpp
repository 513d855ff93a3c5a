// The login dialog driven offscreen against a fresh database.
#include "foundation/ui/TfrmLogin.h"
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TInfFile.h"
#include "foundation/TSenhaUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace zorv;

namespace {

// The fixture drives a real login dialog against a database seeded with two companies, the active
// user 5 (MARIA) and the inactive user 6 (JOSE). The dialog works through the connection in dm,
// while the tests seed and read back through conn, so one can be closed without the other. An
// attempt goes through entrar, which fills the fields, calls the button's handler and returns the
// message boxes that script recorded; campo then shows what the attempt left in the user's row.
// The sessions, the log's connection and dmConexao are global, so SetUp and TearDown must stay
// paired.
class LoginTest : public test::DatabaseAtualTest {
protected:
    void SetUp() override
    {
        // The base goes first: the inserts below need conn, and the dialog's connection is opened
        // from params.
        DatabaseAtualTest::SetUp();
        // Both companies must exist before the dialog is shown, because the list is filled at that
        // moment.
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_CIDADE) VALUES (1, 'LOJA UM', 'Natal')"));
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, END_CIDADE) VALUES (2, 'LOJA DOIS', 'Recife')"));
        // A user made by the register: the cipher of the upper-case password "SEGREDO".
        conn.execute(
            QStringLiteral(
                "INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, SENHA, ATIVO, BLOQUEADO, TENTATIVAS_LOGIN, FK_EMPRESA) "
                "VALUES (5, 'MARIA', 'MARIA', :S, 'SIM', 'NAO', 0, 1)"),
            {{QStringLiteral("S"), QStringLiteral("6wIwBbR2RQ==")}});
        // BLOQUEADO and TENTATIVAS_LOGIN are left out here, so this row takes whatever the table
        // gives them by default.
        conn.execute(QStringLiteral("INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, SENHA, ATIVO, FK_EMPRESA) "
                                    "VALUES (6, 'JOSE', 'JOSE', '+QM6Hr8=', 'NAO', 1)"));
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        // dmConexao only points at the object that dm owns, so it has to be cleared before dm is
        // reset.
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        // A successful login writes the last company to this file; removing it keeps one test's
        // choice from reaching the next.
        QFile::remove(DataRoot::configFile());
        dlg = std::make_unique<TfrmLogin>();
        dlg->show(); // loads the companies
    }
    // Takes things down in reverse: the dialog goes while the sessions and the connection still
    // exist, and the connection goes last.
    void TearDown() override
    {
        dlg.reset();
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        // Flushed while the log still has its connection; the pointer is withdrawn next, before dm
        // destroys what it points to.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        DatabaseAtualTest::TearDown();
    }
    // Types and presses ENTRAR; returns the texts of the boxes shown.
    QStringList entrar(const QString& user, const QString& password, int empresa = 1)
    {
        // Drops the boxes of an earlier attempt, so the returned list belongs to this one alone.
        script.clear();
        dlg->edtUsuario->setText(user);
        dlg->edtSenha->setText(password);
        // findData gives -1 for a code that is not listed, and index -1 leaves the combo with no
        // selection. Passing empresa 0 is thus how a test logs in without a company.
        dlg->cbxEmpresa->setCurrentIndex(dlg->cbxEmpresa->findData(empresa));
        dlg->btnEntrarClick();
        QStringList shown;
        // One entry per box, its texts joined by spaces, so the size of the list is the number of
        // boxes and the index is their order.
        for (const auto& s : script.shown()) shown << s.texts.join(u' ');
        return shown;
    }
    // A column name cannot be a bound parameter, so col is put into the SQL text and must be a
    // literal from the test; codigo is bound.
    db::Value campo(const QString& col, int codigo)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM CAD_USUARIO WHERE CODIGO = :C").arg(col),
                           {{QStringLiteral("C"), codigo}});
    }
    // The match is by part of the text and is case-sensitive. An empty list gives false, so
    // expecting a message also fails when no box came up.
    static bool contains(const QStringList& shown, const QString& text)
    {
        for (const QString& s : shown)
            if (s.contains(text)) return true;
        return false;
    }

    ui::ModalScript script;
    // Declared before dlg, so that even without TearDown the dialog would be destroyed before the
    // connection it uses.
    std::unique_ptr<TdmConexao> dm;
    std::unique_ptr<TfrmLogin> dlg;
};

} // namespace

TEST_F(LoginTest, SuccessInAnyCaseStartsBothSessionsAndRemembersTheCompany)
{
    ASSERT_EQ(dlg->cbxEmpresa->count(), 2);
    EXPECT_EQ(dlg->cbxEmpresa->itemText(1), QStringLiteral("(2) LOJA DOIS (Recife)"));
    // Starting from 2 makes the 0 read afterwards a proof that the login reset the counter.
    conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = 2 WHERE CODIGO = 5"));
    // The user's own FK_EMPRESA is 1; choosing 2 shows that the session and the remembered company
    // follow the selection in the dialog.
    const QStringList shown = entrar(QStringLiteral("maria"), QStringLiteral("segredo"), 2);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(SessaoUsuario->EstaLogado());
    EXPECT_EQ(SessaoUsuario->UsuarioID(), 5);
    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().EMPRESA, 2);
    EXPECT_EQ(campo(QStringLiteral("TENTATIVAS_LOGIN"), 5).toInt(), 0);
    EXPECT_EQ(campo(QStringLiteral("ONLINE"), 5).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(campo(QStringLiteral("DATA_ULTIMO_ACESSO"), 5).toDate(), QDate::currentDate());
    EXPECT_EQ(TInfFile(DataRoot::configFile()).CarregarUltimaEmpresa().CodigoEmpresa, 2);
}

TEST_F(LoginTest, OldCipherLogsInOnceAndIsReplacedByTheHash)
{
    ASSERT_TRUE(entrar(QStringLiteral("maria"), QStringLiteral("segredo")).isEmpty());
    // Kept to compare at the end: a login against the hash must leave this exact text in place.
    const QString guardada = campo(QStringLiteral("SENHA"), 5).toString();
    EXPECT_TRUE(guardada.startsWith(QStringLiteral("$argon2id$"))) << guardada.toStdString();
    EXPECT_FALSE(TSenhaUsuario::PrecisaAtualizar(guardada));

    // The hash now decides, in any case; a wrong password and the old cipher text do not pass.
    SessaoUsuario->EncerrarSessao();
    // These two failures bring the counter to 2, one short of the block at 3, so the correct
    // password below is still accepted.
    EXPECT_TRUE(contains(entrar(QStringLiteral("MARIA"), QStringLiteral("6wIwBbR2RQ==")), QStringLiteral("Senha incorreta")));
    EXPECT_TRUE(contains(entrar(QStringLiteral("MARIA"), QStringLiteral("segredo!")), QStringLiteral("Senha incorreta")));
    EXPECT_TRUE(entrar(QStringLiteral("MARIA"), QStringLiteral("SeGreDo")).isEmpty());
    EXPECT_EQ(SessaoUsuario->UsuarioID(), 5);
    EXPECT_EQ(campo(QStringLiteral("SENHA"), 5).toString(), guardada); // a hash is not made again
}

TEST(SenhaUsuario, HashIsSaltedAndOnlyTheOldCipherAsksForTheUpgrade)
{
    const QString a = TSenhaUsuario::Gerar(QStringLiteral("abc"));
    const QString b = TSenhaUsuario::Gerar(QStringLiteral("ABC"));
    EXPECT_NE(a, b); // same password, another salt
    using C = TSenhaUsuario::TConferencia;
    // Each row is the typed text, the stored value and the expected verdict. An empty stored value
    // matches nothing, and the last row, which has the hash prefix but was not made by Gerar, must
    // be a mismatch and not be tried as the old format.
    const struct {
        const char* digitada;
        QString armazenada;
        C esperado;
    } casos[] = {
        {"abc", a, C::Confere},
        {"ABC", b, C::Confere},
        {"abd", a, C::NaoConfere},
        {"", a, C::NaoConfere},
        {"abc", QString(), C::NaoConfere},
        {"segredo", QStringLiteral("6wIwBbR2RQ=="), C::ConfereFormatoAntigo},
        {"segredo", QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$AAAA$BBBB"), C::NaoConfere},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TSenhaUsuario::Conferir(QString::fromUtf8(c.digitada), c.armazenada), c.esperado) << c.digitada;
    // The need for an upgrade is read from the stored text alone; no password is involved.
    EXPECT_FALSE(TSenhaUsuario::PrecisaAtualizar(a));
    EXPECT_TRUE(TSenhaUsuario::PrecisaAtualizar(QStringLiteral("6wIwBbR2RQ==")));
}

TEST_F(LoginTest, ThirdWrongPasswordBlocksTheUser)
{
    EXPECT_TRUE(contains(entrar(QStringLiteral("MARIA"), QStringLiteral("x1x")), QStringLiteral("Senha incorreta")));
    EXPECT_TRUE(contains(entrar(QStringLiteral("MARIA"), QStringLiteral("x2x")), QStringLiteral("Senha incorreta")));
    EXPECT_EQ(campo(QStringLiteral("BLOQUEADO"), 5).toString(), QStringLiteral("NAO"));
    // The counter goes 1, 2, 3, and the attempt that reaches 3 shows two boxes: first the block,
    // then the usual wrong password.
    const QStringList third = entrar(QStringLiteral("MARIA"), QStringLiteral("x3x"));
    ASSERT_EQ(third.size(), 2);
    EXPECT_TRUE(third[0].contains(QStringLiteral("Usuário bloqueado após 3 tentativas.")));
    EXPECT_TRUE(third[1].contains(QStringLiteral("Senha incorreta")));
    EXPECT_EQ(campo(QStringLiteral("BLOQUEADO"), 5).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(campo(QStringLiteral("DATA_BLOQUEIO"), 5).toDate(), QDate::currentDate());
    // Even the right password is refused now, and the refusal does not count.
    EXPECT_TRUE(contains(entrar(QStringLiteral("MARIA"), QStringLiteral("SEGREDO")),
                         QStringLiteral("Usuário bloqueado por excesso de tentativas.")));
    EXPECT_EQ(campo(QStringLiteral("TENTATIVAS_LOGIN"), 5).toInt(), 3);
    EXPECT_FALSE(SessaoUsuario->EstaLogado());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dlg->edtSenha->text().isEmpty());
}

TEST_F(LoginTest, TheLastAdministratorsWaitKeepsTheWindowAliveAndTakesNoInput)
{
    // User 1 is the only active administrator: his wrong passwords do not block him, and from the
    // third on each password waits. The window goes on painting during the wait (a timer of the
    // screen's thread fires in it and sees the countdown) and the right password then logs in.
    conn.execute(QStringLiteral("UPDATE CAD_USUARIO SET TENTATIVAS_LOGIN = 3 WHERE CODIGO = 1"));
    QString visto;
    // Fires 100 ms into a wait of at least 1000 ms and notes the button's text, with "+" for
    // enabled or "-" for disabled. It can only run if the wait processes events; with a blocked
    // thread visto would still be empty when compared.
    QTimer::singleShot(100, dlg.get(), [&] { visto = dlg->btnEntrar->text() + (dlg->btnEntrar->isEnabled() ? "+" : "-"); });
    QElapsedTimer relogio;
    relogio.start();
    const QStringList shown = entrar(QStringLiteral("ADMIN"), QStringLiteral("ADMIN"));
    // Only a lower bound, since a slow machine may take longer.
    EXPECT_GE(relogio.elapsed(), 1000);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(visto, QStringLiteral("AGUARDE 1 s...-"));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(campo(QStringLiteral("BLOQUEADO"), 1).toString(), QStringLiteral("NAO"));
}

TEST_F(LoginTest, RefusalsInTheirOrder)
{
    // Each row must give exactly one box. "MA" is one character under the minimum of 3, a password
    // of blanks counts as missing, company 0 means no selection, and " MARIA" is not found because
    // the leading space is not trimmed from the user name.
    const struct {
        const char* user;
        const char* password;
        int empresa;
        const char* message;
    } cases[] = {
        {"", "x", 1, "Por favor, informe seu usuário"},
        {"MARIA", "   ", 1, "Por favor, informe sua senha"},
        {"MARIA", "SEGREDO", 0, "Por favor, selecione uma empresa"},
        {"MA", "SEGREDO", 1, "O usuário deve ter pelo menos 3 caracteres"},
        {"NINGUEM", "SEGREDO", 1, "Usuário não encontrado"},
        {" MARIA", "SEGREDO", 1, "Usuário não encontrado"},
        {"jose", "ADMIN", 1, "Usuário inativo. Contate o administrador"},
    };
    for (const auto& c : cases) {
        const QStringList shown = entrar(QString::fromUtf8(c.user), QString::fromUtf8(c.password), c.empresa);
        // An assert, because shown[0] is read next and needs an entry.
        ASSERT_EQ(shown.size(), 1) << c.message;
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.message))) << shown[0].toStdString();
        EXPECT_FALSE(SessaoUsuario->EstaLogado());
    }
    EXPECT_EQ(campo(QStringLiteral("TENTATIVAS_LOGIN"), 5).toInt(), 0);
}

TEST_F(LoginTest, CompanyThatCannotBeSelectedRefusesTheLogin)
{
    // The combo was filled in SetUp, so findData still finds company 2 and the attempt gets as far
    // as selecting it. User and password are right, which leaves the company as the only cause of
    // refusal.
    conn.execute(QStringLiteral("DELETE FROM CONFIG_EMPRESAS WHERE EMPRESA = 2")); // listed, then gone
    entrar(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"), 2);
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(SessaoUsuario->EstaLogado());
    EXPECT_FALSE(SessaoEmpresa->EmpresaSelecionada());
    EXPECT_EQ(campo(QStringLiteral("TENTATIVAS_LOGIN"), 5).toInt(), 0); // not a wrong password
}

TEST_F(LoginTest, DatabaseErrorIsNotReportedAsBlocked)
{
    // Closes the dialog's connection only; conn stays as it is.
    dm->DBConexao.close();
    const QStringList shown = entrar(QStringLiteral("MARIA"), QStringLiteral("SEGREDO"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Erro ao verificar usuário: "))) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QStringLiteral("bloqueado")));
    EXPECT_FALSE(SessaoUsuario->EstaLogado());
}

TEST_F(LoginTest, TextTheDatabaseCannotHoldIsSaidSoNotNotFound)
{
    // Both names have more than 3 characters, so they pass the length check and reach the user
    // lookup.
    for (const char* user : {"MARIA😀", "汉字用户"}) {
        const QStringList shown = entrar(QString::fromUtf8(user), QStringLiteral("SEGREDO"));
        ASSERT_EQ(shown.size(), 1) << user;
        EXPECT_TRUE(shown[0].contains(QStringLiteral("O texto contém caracteres que o banco de dados não aceita")))
            << shown[0].toStdString();
        EXPECT_FALSE(shown[0].contains(QStringLiteral("não encontrado"))) << shown[0].toStdString();
        EXPECT_FALSE(SessaoUsuario->EstaLogado());
    }
}

// Typed as at the keyboard, through the window system: the main keyboard's Return and the
// keypad's Enter both move from the user to the password and log in.
TEST_F(LoginTest, BothEnterKeysLogIn)
{
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
    } casos[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tecla);
        // The session of the previous round is still open and would satisfy the UsuarioID check by
        // itself.
        if (SessaoUsuario->EstaLogado()) SessaoUsuario->EncerrarSessao();
        // A new dialog each round gives empty fields and a result that is not yet Accepted.
        dlg = std::make_unique<TfrmLogin>();
        dlg->show();
        dlg->activateWindow();
        // focusWidget reports a widget only while the application has an active window, so the
        // focus checks depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        dlg->cbxEmpresa->setCurrentIndex(dlg->cbxEmpresa->findData(1));
        // Keys sent to the QWindow go to whichever widget has the focus, so the text lands in the
        // right field only if Enter really moved the focus.
        QWindow* janela = dlg->windowHandle();
        ASSERT_EQ(QApplication::focusWidget(), dlg->edtUsuario);
        // For letters Qt::Key has the value of the upper-case character: 'm' becomes 'M', 0x4D,
        // which is Qt::Key_M. No modifier is sent, as for lower-case typing.
        for (QChar ch : QStringLiteral("maria")) QTest::keyClick(janela, Qt::Key(ch.toUpper().unicode()), Qt::NoModifier);
        QTest::keyClick(janela, c.tecla, c.modificadores);
        ASSERT_EQ(QApplication::focusWidget(), dlg->edtSenha);
        for (QChar ch : QStringLiteral("segredo")) QTest::keyClick(janela, Qt::Key(ch.toUpper().unicode()), Qt::NoModifier);
        EXPECT_EQ(dlg->edtSenha->text().size(), 7);
        QTest::keyClick(janela, c.tecla, c.modificadores);
        // The text after << is evaluated only on failure, that is, when there is a box for last()
        // to return.
        EXPECT_TRUE(script.shown().empty()) << script.last().texts.join(u' ').toStdString();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(SessaoUsuario->UsuarioID(), 5);
        script.clear();
    }
}

TEST_F(LoginTest, EscapeAsksAndNoKeepsTheDialog)
{
    // The answer is queued before the key press, because the question is modal and Escape does not
    // return until it has been answered.
    script.then(ui::answer::click(QStringLiteral("btn_Cancela")));
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.last().texts.join(u' ').contains(QStringLiteral("Deseja realmente sair do sistema?")));
    EXPECT_TRUE(dlg->isVisible());
    // Return accepts the question's default button, which here confirms leaving, so the dialog
    // ends as Rejected.
    script.then(ui::answer::key(Qt::Key_Return));
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
}
