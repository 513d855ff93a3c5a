// The base register driven offscreen through a small register over CAD_FORMAPAGTO, against a
// fresh database: the New / Edit / Save / Delete cycle with its messages and operation log,
// failed saves, the permission gate and buttons, the search, and cancelling.
#include "DbSupport.h"
#include "TFrmCadFormaPagtoTeste.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextStream>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Return accepts a box and a click on btn_Cancela declines it. A test queues one of these with
// script.then before the key that opens the box, because the box is answered while that key press
// is still being handled.
const ui::ModalAnswer sim = answer::key(Qt::Key_Return);
const ui::ModalAnswer nao = answer::click(QStringLiteral("btn_Cancela"));

// Gives each test a seeded database, a connection for the forms and an empty user session. Tests
// seed and check through conn, while the forms work through dm->DBConexao, so a check on the
// stored rows does not rely on the form's own connection. The order in a test is entrar, then
// abrir, then keys on the window, then mostradas for the boxes they raised.
class BaseCadastroTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        // The base runs first because conn and params, used below, come from it.
        DatabaseTest::SetUp();
        conn.execute(QStringLiteral("DELETE FROM CAD_FORMAPAGTO")); // the forms a new database holds
        // Insertion order matters: the tests expect the lists in it and take DINHEIRO as the first
        // row. Three rows are SIM and one is NAO. VOUCHER holds S, which matches neither status,
        // so it appears only when the status is not filtered: 3 rows, 1 row and 5 rows for tabs 0,
        // 1 and 2.
        for (const auto& [nome, ativo] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"DINHEIRO", "SIM"}, {"CARTAO DEBITO", "SIM"}, {"CHEQUE", "NAO"}, {"VALE 12345", "SIM"}, {"VOUCHER", "S"}})
            conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME, ATIVO) VALUES (:N, :A)"),
                         {{QStringLiteral("N"), QString::fromLatin1(nome)}, {QStringLiteral("A"), QString::fromLatin1(ativo)}});
        // Code 2 and company 1 are the values entrar writes into the permission row, so they must
        // stay in step with it.
        conn.execute(QStringLiteral(
            "INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, NIVEL, FK_EMPRESA) VALUES (2, 'JOAO', 'JOAO', 'USUARIO', 1)"));
        // The name must equal the form's own name, and 50 is the form id that entrar grants rights
        // on.
        conn.execute(QStringLiteral("INSERT INTO FORMULARIO (IDFORMULARIO, NOME_FORMULARIO, STATUS_FORMULARIO) "
                                    "VALUES (50, 'FrmCadFormaPagtoTeste', 'ATIVO')"));
        // The connection is opened before dmConexao and the log manager are pointed at it. Both
        // only borrow it: dm stays the owner.
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        // Creates the session without logging anyone in, which is why entrar has to come before
        // abrir.
        CriarSessaoUsuario();
    }
    void TearDown() override
    {
        // The window goes first, while the session and connection it uses still exist. If the form
        // has already destroyed itself, the QPointer is null and the delete does nothing.
        delete janela.data();
        LiberarSessaoUsuario();
        // Pending log entries are flushed before the log manager loses its connection.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        // Cleared before dm is destroyed so that the global never points at a dead object. The
        // base, whose database dm was connected to, is torn down last.
        dmConexao = nullptr;
        dm.reset();
        DatabaseTest::TearDown();
    }

    // Logs in the administrator (1) or JOAO (2) with the given rights on the register.
    void entrar(int usuario, const QStringList& direitos = {})
    {
        // Each right adds one PERMISSAO_ column set to SIM. For example, VISUALIZAR and IMPRIMIR
        // give the columns IDFORMULARIO, IDUSUARIO, IDEMPRESA, PERMISSAO_VISUALIZAR,
        // PERMISSAO_IMPRIMIR with the values 50, 2, 1, 'SIM', 'SIM'. The row is for user 2
        // whatever usuario says, and an empty list writes no row at all.
        if (!direitos.isEmpty()) {
            QString colunas = QStringLiteral("IDFORMULARIO, IDUSUARIO, IDEMPRESA");
            QString valores = QStringLiteral("50, 2, 1");
            for (const QString& d : direitos) {
                colunas += QStringLiteral(", PERMISSAO_") + d;
                valores += QStringLiteral(", 'SIM'");
            }
            conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (%1) VALUES (%2)").arg(colunas, valores));
        }
        // The login follows the insert, so the rights are already stored when the session starts.
        // ASSERT_TRUE leaves only this helper; a failed login marks the test as failed but does
        // not stop its body.
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(usuario, usuario == 1 ? QStringLiteral("ADMINISTRADOR") : QStringLiteral("JOAO"),
                                                 usuario == 1 ? QStringLiteral("ADMIN") : QStringLiteral("JOAO")));
    }
    // Keeps the window in janela, which nomesListados reads and TearDown deletes, so callers must
    // not delete it themselves.
    TFrmCadFormaPagtoTeste* abrir()
    {
        auto* w = TfrmUniversal::Criar<TFrmCadFormaPagtoTeste>();
        janela = w;
        w->show();
        return w;
    }
    // The texts of every box shown since the last call.
    QStringList mostradas()
    {
        QStringList out;
        // Joining a box's texts lets one contains() look through its title and its message alike.
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        // Clearing makes the next call start after this one. A call whose result is ignored
        // therefore serves to discard boxes already dealt with.
        script.clear();
        return out;
    }
    // The boxes shown are exactly these, in this order (each text within its box).
    static void esperar(const QStringList& mostradas, const QStringList& esperadas)
    {
        // The sizes must agree before the loop indexes both lists. With two boxes shown and one
        // expected, the helper stops here and prints what was shown.
        ASSERT_EQ(mostradas.size(), esperadas.size()) << mostradas.join(QStringLiteral(" | ")).toStdString();
        for (qsizetype i = 0; i < mostradas.size(); ++i) {
            EXPECT_TRUE(mostradas[i].contains(esperadas[i])) << mostradas[i].toStdString();
        }
    }
    // Looser than esperar: one matching box is enough, whatever else was shown and in whatever
    // order.
    static bool contem(const QStringList& textos, const QString& procurado)
    {
        for (const QString& t : textos)
            if (t.contains(procurado)) return true;
        return false;
    }
    // Selecting everything first makes the typed text replace the old. Real key events also raise
    // the edit's textEdited signal, which setText would not.
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    // Reads by row index and makes no call to move the current row, on which F3 and Del act.
    QStringList nomesListados() const
    {
        QStringList nomes;
        zorv::db::Dataset* q = janela->QryCadastro;
        for (int i = 0; i < q->recordCount(); ++i) nomes << q->valueAt(i, q->fieldIndex(QStringLiteral("NOME"))).toString();
        return nomes;
    }
    // The condition is appended to the SQL as it stands, so 1=1 counts the whole table.
    int contar(const QString& where)
    {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO WHERE ") + where).toInt();
    }
    // The lines of today's operations log that name the table.
    static QStringList linhasOperacoes()
    {
        // Entries may still be waiting in memory, so they are flushed before the file is read.
        TGerenciadorLog::FlushLogs();
        // The time is taken once so that the folder and the file name agree even if midnight
        // passes in between.
        const QDateTime agora = QDateTime::currentDateTime();
        QFile f(DataRoot::logsDir() + agora.toString(QStringLiteral("/yyyy/MM/")) + QStringLiteral("operacoes_")
                + agora.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
        // A file that cannot be opened gives an empty list, the right answer before the first
        // operation of the day.
        QStringList linhas;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n'))
                if (l.contains(QStringLiteral("Tabela:CAD_FORMAPAGTO"))) linhas << l;
        return linhas;
    }

    ui::ModalScript script;
    std::unique_ptr<TdmConexao> dm;
    // Becomes null by itself when the window is destroyed, which TearDown relies on.
    QPointer<TFrmCadFormaPagtoTeste> janela;
};

} // namespace

TEST_F(BaseCadastroTest, NewEditSaveAndDeleteReachTheDatabaseAndTheOperationLog)
{
    entrar(1);
    TFrmCadFormaPagtoTeste* w = abrir();
    EXPECT_EQ(nomesListados(), (QStringList{"DINHEIRO", "CARTAO DEBITO", "VALE 12345"})); // "Ativos" at once
    // The day's file can already hold lines from earlier tests, so only those after this count
    // belong to this one.
    const QStringList antes = linhasOperacoes();

    // F2: a new row with the register's defaults, on the edit page.
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F2);
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
    EXPECT_EQ(w->PagePrincipal->currentWidget(), w->TabCadastro);
    EXPECT_TRUE(w->chkAtivo->isChecked());
    EXPECT_EQ(w->dtpCadastro->date(), QDate::currentDate());
    digitar(w->edtNome, QStringLiteral("PIX"));
    // One step down selects the entry that is stored as FPDINHEIRO, checked after the save.
    QTest::keyClick(w->cbxTipo, Qt::Key_Down);
    digitar(w->edtDesconto, QStringLiteral("2,5"));
    w->spnVencimento->setValue(10);
    // F5 with the cursor still in the edit.
    QTest::keyClick(w->edtDesconto, Qt::Key_F5);
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efNavegacao);
    const int codigo = w->CodigoAtual();
    // The five seeded rows took their codes first, so a newly generated one must be above 5. It is
    // an ASSERT because the queries below all look the row up by this code.
    ASSERT_GT(codigo, 5);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("CODIGO")).toInt(), codigo); // the list shows the row saved
    const db::Params chave{{QStringLiteral("C"), codigo}};
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), chave).toString(),
              QStringLiteral("PIX"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TIPO_PAGAMENTO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), chave).toString(),
              QStringLiteral("FPDINHEIRO"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DESCONTO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), chave).toMoney(),
              Money::parse(QStringLiteral("2,5")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT VENCIMENTO_DIA FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), chave).toInt(), 10);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DATA_CADASTRO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), chave).toDate(),
              QDate::currentDate());

    // F3: edit the same row; unchecking "Ativo" hides it from "Ativos" after the save.
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F3);
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efEdicao);
    EXPECT_EQ(w->edtNome->text(), QStringLiteral("PIX"));
    digitar(w->edtNome, QStringLiteral("PIX QR"));
    // The box was checked by default at F2, so one click stores NAO.
    w->chkAtivo->click();
    QTest::keyClick(w->edtNome, Qt::Key_F5);
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT NOME || '/' || ATIVO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), chave).toString(),
              QStringLiteral("PIX QR/NAO"));
    EXPECT_FALSE(nomesListados().contains(QStringLiteral("PIX QR")));

    // Del on the row under "Todos", confirmed.
    w->TabSet1->setCurrentIndex(2);
    // Del acts on the current row, so without this the wrong record could be deleted. The row is
    // now NAO, hence the move to the unfiltered tab first.
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), codigo));
    // Only the confirmation is given a queued answer; the success message that follows is the
    // second box counted below.
    script.then(sim);
    QTest::keyClick(w->JvDBGrid1, Qt::Key_Delete);
    const QStringList exclusao = mostradas();
    ASSERT_EQ(exclusao.size(), 2);
    EXPECT_TRUE(exclusao[0].contains(QStringLiteral("Confirmar Exclusão"))) << exclusao[0].toStdString();
    EXPECT_TRUE(exclusao[0].contains(QStringLiteral("Deseja realmente excluir o registro:\nPIX QR?")))
        << exclusao[0].toStdString();
    EXPECT_TRUE(exclusao[1].contains(QStringLiteral("Registro excluído com sucesso!")));
    EXPECT_EQ(contar(QStringLiteral("CODIGO = %1").arg(codigo)), 0);
    // Six rows with the new one, back to the five seeded.
    EXPECT_EQ(w->QryCadastro->recordCount(), 5);

    // Skips the lines that were there before, leaving one each for the insert, the update and the
    // delete, in that order.
    QStringList novas = linhasOperacoes().mid(antes.size());
    ASSERT_EQ(novas.size(), 3);
    // The blanks on both sides keep a code such as 6 from matching 61.
    const QString id = QStringLiteral(" ID:%1 ").arg(codigo);
    EXPECT_TRUE(novas[0].contains(QStringLiteral("User:1 Tabela:CAD_FORMAPAGTO Op:INSERT") + id)) << novas[0].toStdString();
    EXPECT_TRUE(novas[1].contains(QStringLiteral("Op:UPDATE") + id)) << novas[1].toStdString();
    EXPECT_TRUE(novas[2].contains(QStringLiteral("Op:DELETE") + id)) << novas[2].toStdString();
}

TEST_F(BaseCadastroTest, FailedSaveLeavesTheRowInEditWithItsMessageAndNothingWritten)
{
    entrar(1);
    TFrmCadFormaPagtoTeste* w = abrir();
    const int antes = contar(QStringLiteral("1=1"));

    // A required field left empty: the base check names it.
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F2);
    QTest::keyClick(w->edtNome, Qt::Key_F5);
    esperar(mostradas(), QStringList{QStringLiteral("O campo \"Nome\" é obrigatório")});
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
    // The form's state and the dataset's state are separate and must agree: both stay in insertion
    // after a refused save.
    EXPECT_EQ(w->QryCadastro->state(), db::Dataset::State::Insert);
    // focusWidget() gives the child that holds the window's focus even when the window is not
    // active, as can happen offscreen; hasFocus() would depend on activation.
    EXPECT_EQ(w->focusWidget(), w->edtNome);

    // The database refuses the row (a name longer than the column): the row stays to be fixed.
    const QString longo(61, u'X');
    digitar(w->edtNome, longo);
    QTest::keyClick(w->edtNome, Qt::Key_F5);
    const QStringList erro = mostradas();
    ASSERT_EQ(erro.size(), 1);
    EXPECT_TRUE(erro[0].contains(QStringLiteral("Erro ao salvar registro: "))) << erro[0].toStdString();
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
    EXPECT_EQ(w->QryCadastro->state(), db::Dataset::State::Insert);
    EXPECT_EQ(w->PagePrincipal->currentWidget(), w->TabCadastro);
    EXPECT_EQ(w->edtNome->text(), longo);
    EXPECT_EQ(contar(QStringLiteral("1=1")), antes);
    // Two saves have failed by now but exactly one row is expected: the empty field is only
    // reported to the user, while the database's refusal is also logged as critical.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_SISTEMA WHERE ACAO = 'ERRO_EXECUTAR_SALVAR' "
                                         "AND FORMULARIO = 'FrmCadFormaPagtoTeste' AND NIVEL = 'CRITICO'"))
                  .toInt(),
              1);

    // Corrected, the same row saves.
    digitar(w->edtNome, QStringLiteral("BOLETO"));
    QTest::keyClick(w->edtNome, Qt::Key_F5);
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(contar(QStringLiteral("NOME = 'BOLETO'")), 1);
}

TEST_F(BaseCadastroTest, WithoutTheViewRightTheRegisterSaysSoAndCloses)
{
    // JOAO has a permission row for the form, just not the right to view, so the refusal comes
    // from the missing right and not from a missing row.
    entrar(2, {QStringLiteral("INCLUIR")});
    // A QPointer, because the form destroys itself and a plain pointer could not show that.
    QPointer<TFrmCadFormaPagtoTeste> w = abrir();
    esperar(mostradas(), QStringList{QStringLiteral("Você não tem permissão para acessar este cadastro.")});
    // The form outlives abrir and goes later, so qWaitFor keeps the event loop running until it is
    // gone or the wait times out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
}

TEST_F(BaseCadastroTest, ButtonsAndKeysFollowTheRights)
{
    entrar(2, {QStringLiteral("VISUALIZAR"), QStringLiteral("IMPRIMIR")});
    TFrmCadFormaPagtoTeste* w = abrir();
    EXPECT_TRUE(mostradas().isEmpty());
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false because of a hidden parent.
    EXPECT_TRUE(w->btnNovo->isHidden());
    EXPECT_TRUE(w->btnEditar->isHidden());
    EXPECT_TRUE(w->btnExcluir->isHidden());
    EXPECT_FALSE(w->btnImprimir->isHidden());
    EXPECT_FALSE(w->btnHistorico->isHidden());

    QTest::keyClick(w->JvDBGrid1, Qt::Key_F2); // no right, no button: nothing happens
    QTest::keyClick(w->JvDBGrid1, Qt::Key_Delete);
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efNavegacao);
    EXPECT_TRUE(mostradas().isEmpty());
    // Called directly, the methods check the right themselves and say so, unlike the keys above,
    // which stay silent. The four messages expected below follow the order of these four calls.
    w->ExecutarNovo();
    w->ExecutarEditar();
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F4);
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F7);
    esperar(mostradas(), (QStringList{QStringLiteral("Você não tem permissão para incluir registros."),
                                      QStringLiteral("Você não tem permissão para alterar registros."),
                                      QStringLiteral("Função de impressão não implementada."),
                                      QStringLiteral("Função de histórico não implementada.")}));
    EXPECT_EQ(contar(QStringLiteral("1=1")), 5);

    // Kinds outside the five are refused, even held in the database; the administrator and a
    // window without a form code pass every check.
    conn.execute(QStringLiteral("UPDATE PERMISSAO_USUARIO SET PERMISSAO_EXPORTAR = 'SIM'"));
    // The session works from loaded rights, so it has to read them again after the change in the
    // table.
    SessaoUsuario->CarregarPermissoes();
    // VER passes on the VISUALIZAR right, and " visualizar " shows that blanks and case are
    // ignored. NOVO, EDITAR and DELETAR were not granted; EXPORTAR is refused although its column
    // now says SIM.
    const struct {
        const char* tipo;
        bool joao;
    } casos[] = {{"VER", true},     {" visualizar ", true}, {"IMPRIMIR", true}, {"NOVO", false},
                 {"EDITAR", false}, {"DELETAR", false},     {"EXPORTAR", false}};
    for (const auto& c : casos) EXPECT_EQ(w->TemPermissao(QString::fromLatin1(c.tipo)), c.joao) << c.tipo;
    // The plain base form has no functionality code. janela does not track it, so the test deletes
    // it.
    TfrmUniversal* livre = TfrmUniversal::Criar<TfrmUniversal>();
    EXPECT_TRUE(livre->CodigoFuncionalidade().isEmpty());
    EXPECT_TRUE(livre->TemPermissao(QStringLiteral("EXPORTAR")));
    delete livre;
    SessaoUsuario->EncerrarSessao();
    // The same open window changes its answer as the session ends and the administrator logs in,
    // so rights are looked up at each call and not kept from when it opened.
    EXPECT_FALSE(w->PodeVisualizar());
    entrar(1);
    for (const auto& c : casos) EXPECT_TRUE(w->TemPermissao(QString::fromLatin1(c.tipo))) << c.tipo;
}

TEST_F(BaseCadastroTest, SearchByStatusTabAndText)
{
    entrar(1);
    TFrmCadFormaPagtoTeste* w = abrir();
    // Tab 0 lists SIM, tab 1 NAO and tab 2 everything. Blanks alone count as no text. The parts of
    // a text need not be adjacent: "vale 345" finds VALE 12345 with the 12 in between. The tab
    // still limits a text search, so "dinheiro" finds nothing under tab 1.
    const struct {
        int aba;
        const char* texto;
        QStringList nomes;
    } casos[] = {
        {0, "", {"DINHEIRO", "CARTAO DEBITO", "VALE 12345"}},
        {0, "   ", {"DINHEIRO", "CARTAO DEBITO", "VALE 12345"}},
        {1, "", {"CHEQUE"}},
        {2, "", {"DINHEIRO", "CARTAO DEBITO", "CHEQUE", "VALE 12345", "VOUCHER"}}, // any status
        {0, "12.345", {"VALE 12345"}}, // digits typed with dots
        {0, "1,2345", {"VALE 12345"}},
        {2, "cartao deb", {"CARTAO DEBITO"}}, // words with a blank between
        {2, "vale 345", {"VALE 12345"}},
        {1, "dinheiro", {}},
        {2, "%", {}}, // typed wildcards match themselves
        {2, "vale_", {}},
        {2, "c%o", {}},
    };
    for (const auto& c : casos) {
        w->TabSet1->setCurrentIndex(c.aba);
        w->EditPesq->setText(QString::fromLatin1(c.texto));
        // Changing the tab refreshes the list by itself, but still with the previous case's text,
        // so the search runs again once the new text is set.
        w->Localizar();
        EXPECT_EQ(nomesListados(), c.nomes) << c.aba << " '" << c.texto << "'";
    }
    // Accents and case ignored, as in every search: "pre dat" finds "Cheque Pré-datado".
    conn.execute(QStringLiteral("UPDATE CAD_FORMAPAGTO SET NOME = 'Cheque Pré-datado' WHERE NOME = 'CHEQUE'"));
    // The renamed row is still NAO, so it is listed under tab 1.
    w->TabSet1->setCurrentIndex(1);
    for (const char* texto : {"cheque pre dat", "PRÉ", "pre-datado"}) {
        // These texts hold accented letters in UTF-8, hence fromUtf8 and not the fromLatin1 used
        // for the plain ASCII cases above.
        w->EditPesq->setText(QString::fromUtf8(texto));
        w->Localizar();
        EXPECT_EQ(nomesListados(), QStringList{QStringLiteral("Cheque Pré-datado")}) << texto;
    }
    EXPECT_TRUE(w->SqlBase().contains(QStringLiteral("/*where*/")));
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(BaseCadastroTest, EscWhileEditingAsksBeforeGivingUpTheChanges)
{
    entrar(1);
    TFrmCadFormaPagtoTeste* w = abrir();
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F3);
    digitar(w->edtNome, QStringLiteral("OUTRO NOME"));

    // Declining must leave everything as it was: still editing, the typed name intact and the
    // window open.
    script.then(nao);
    QTest::keyClick(w->edtNome, Qt::Key_Escape);
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Deseja realmente cancelar? As alterações serão perdidas.")));
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efEdicao);
    EXPECT_EQ(w->edtNome->text(), QStringLiteral("OUTRO NOME"));
    EXPECT_FALSE(w->isHidden());

    script.then(sim);
    QTest::keyClick(w->edtNome, Qt::Key_Escape);
    // Discards the confirmation box so that the esperar below sees only the message from
    // ExecutarSalvar.
    mostradas();
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efNavegacao);
    EXPECT_EQ(w->QryCadastro->state(), db::Dataset::State::Browse);
    // The edit shows the stored name again, so cancelling also refreshes the controls and not just
    // the dataset.
    EXPECT_EQ(w->edtNome->text(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(contar(QStringLiteral("NOME = 'DINHEIRO'")), 1);

    // Save with nothing being edited.
    w->ExecutarSalvar();
    esperar(mostradas(), QStringList{QStringLiteral("Nenhuma alteração para salvar")});
    EXPECT_EQ(w->PagePrincipal->currentWidget(), w->TabPesquisa);
}

TEST_F(BaseCadastroTest, DeletingTheLastRowLeavesAnEmptyListAndNothingToEdit)
{
    entrar(1);
    TFrmCadFormaPagtoTeste* w = abrir();
    w->TabSet1->setCurrentIndex(1); // "Inativos": only CHEQUE
    ASSERT_EQ(nomesListados(), QStringList{QStringLiteral("CHEQUE")});
    // Read before the delete, since afterwards the list has no row to take the code from.
    const int cheque = w->QryCadastro->value(QStringLiteral("CODIGO")).toInt();
    script.then(nao);
    QTest::keyClick(w->JvDBGrid1, Qt::Key_Delete); // "no": nothing changes
    EXPECT_EQ(contar(QStringLiteral("NOME = 'CHEQUE'")), 1);
    script.then(sim);
    QTest::keyClick(w->JvDBGrid1, Qt::Key_Delete);
    EXPECT_EQ(contar(QStringLiteral("NOME = 'CHEQUE'")), 0);
    EXPECT_TRUE(nomesListados().isEmpty());
    // Drops the boxes of both delete attempts, leaving only what F3 raises to be compared.
    mostradas();
    QTest::keyClick(w->JvDBGrid1, Qt::Key_F3);
    esperar(mostradas(), QStringList{QStringLiteral("Nenhum registro selecionado para edição.")});
    // Lines from other tests may come earlier in the file, so only the last one is looked at.
    EXPECT_TRUE(linhasOperacoes().last().contains(QStringLiteral("Op:DELETE ID:%1 ").arg(cheque)));
}

namespace {

// A register that leaves its table unset, to reach the check made during creation. The inherited
// constructors are what let Criar build it.
class TFrmSemTabela : public TfrmBaseCadastro {
public:
    using TfrmBaseCadastro::TfrmBaseCadastro;

protected:
    void ConfigurarCamposTabela() override {}
};

} // namespace

TEST_F(BaseCadastroTest, RegisterWithoutItsTableSaysWhatIsMissing)
{
    entrar(1);
    // Held here because abrir only builds the other form. It is destroyed when the test body ends,
    // before TearDown removes the session and connection. The form is never shown, so the message
    // comes from Criar itself.
    std::unique_ptr<TFrmSemTabela> w(TfrmUniversal::Criar<TFrmSemTabela>());
    esperar(mostradas(),
            QStringList{QStringLiteral(
                "Erro ao inicializar formulário: TabelaPrincipal não foi configurada! Implemente ConfigurarCamposTabela.")});
    // The failed setup leaves the form alive with its query unopened.
    EXPECT_FALSE(w->QryCadastro->isActive());
    // The name is the class name without its leading T, the same form of name that SetUp stores in
    // FORMULARIO.
    EXPECT_EQ(w->objectName(), QStringLiteral("FrmSemTabela"));
    EXPECT_EQ(w->ObterNomeFormulario(), QStringLiteral("FrmSemTabela"));
}
