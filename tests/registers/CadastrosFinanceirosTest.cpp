// The finance registers driven offscreen against a fresh database: banks, the chart of accounts,
// payment forms with their terms and bank accounts with their boleto settings; what a new
// database holds of them; master and detail saved and cancelled together; one company's
// accounts hidden from another.
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "registers/ui/CamposCadastro.h"
#include "registers/ui/TFrmCadContaCorrente.h"
#include "registers/ui/TFrmCadFormaPagto.h"
#include "registers/ui/TFrmCadPlanoContas.h"
#include "registers/ui/TfrmCadBancos.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// The tests drive each register window through its fields and buttons, then compare what the
// window shows with what the database holds. The fixture builds the database, connection and
// sessions before a window opens, and takes them down in reverse order after the window is gone.
// Checks read through the fixture's own connection rather than the window's dataset, so a value
// still being edited is not mistaken for a stored one. One script answers and records the message
// boxes: an answer is queued before the action that needs it, and the texts are collected
// afterwards.
const ui::ModalAnswer sim = answer::key(Qt::Key_Return);

// Base of the finance tests: two companies and two banks, with company 1 active. Tests rely on
// these rows by number: bank 341 is ITAU, bank 999 does not exist, and company 2 exists so that
// its accounts can be shown to stay hidden.
class CadastrosFinanceirosTest : public test::DatabaseAtualTest {
protected:
    void SetUp() override
    {
        // The base goes first because it provides both params and the open conn used by the
        // inserts below.
        DatabaseAtualTest::SetUp();
        conn.execute(QStringLiteral(
            "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ) VALUES (1, 'MATRIZ', '11.222.333/0001-81')"));
        conn.execute(QStringLiteral(
            "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ) VALUES (2, 'FILIAL', '11.222.333/0002-62')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_BANCOS (CODIGO, NOME, ATIVO) VALUES (1, 'BANCO DO BRASIL', 'SIM')"));
        conn.execute(QStringLiteral("INSERT INTO CAD_BANCOS (CODIGO, NOME, ATIVO) VALUES (341, 'ITAU', 'SIM')"));
        // The windows reach the database through the global dmConexao, a plain pointer to an
        // object owned by this fixture. It must be set and its connection open before the log and
        // the sessions start.
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        // A fatal failure here skips the test body, but TearDown still runs. The user session
        // comes before the company session, and company 1 must already be in CONFIG_EMPRESAS when
        // it is made active.
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
    // The order matters: the window goes first, while the sessions and connection it may still use
    // exist. Then come the sessions, then the log.
    void TearDown() override
    {
        ui::releaseBeforeDelete(janela.data()); // as the program frees a window
        delete janela.data();
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        // Pending log entries are written while the log still has its connection. The log and
        // dmConexao then drop their pointers before dm is destroyed, or they would point at freed
        // memory.
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        DatabaseAtualTest::TearDown();
    }

    // Creates the window through the program's own factory and keeps it in janela for TearDown to
    // delete. There is a single slot, so a test should open one window only: a second call would
    // replace the first pointer and leave that window undeleted.
    template <class T>
    T* abrir()
    {
        T* w = TfrmUniversal::Criar<T>();
        janela = w;
        w->show();
        return w;
    }
    // Shown and active: focus moves as a user moves it.
    template <class T>
    T* abrirAtiva()
    {
        T* w = abrir<T>();
        // Focus events reach a field only in an active window, and activation is asynchronous, so
        // the wait allows up to two seconds. The check is an EXPECT because ASSERT macros cannot
        // be used in a function that returns a value.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, 2000));
        return w;
    }
    // Replaces the whole content of a field by real key presses, so input masks, upper-casing and
    // change handlers run as they do for a user.
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        // Typing an empty text presses no key and would leave the old content selected but intact.
        // Backspace deletes the selection, so a field holding 341 really becomes empty.
        if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, texto);
    }
    // Selects an entry by its stored data, not by its visible text. When the value is not in the
    // list, the ASSERT leaves this helper only: the combo box keeps its old choice and the test
    // goes on, already marked as failed.
    static void escolher(QComboBox* c, const QVariant& valor)
    {
        const int i = c->findData(valor);
        ASSERT_GE(i, 0) << valor.toString().toStdString();
        c->setCurrentIndex(i);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to run the handlers tied to it.
        Q_EMIT c->activated(i);
    }
    // Returns one string per box and empties the record, so a message from an earlier step cannot
    // satisfy a later check. Anything needed from script.last() has to be read before this call.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }
    // Matches part of a text, since each string joins the title, caption and message of a box.
    static bool contem(const QStringList& textos, const QString& procurado)
    {
        for (const QString& t : textos)
            if (t.contains(procurado)) return true;
        return false;
    }
    // Reads a single value through conn, which is a different connection object from the one in dm
    // that the program uses.
    db::Value ler(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p); }
    int contar(const QString& sql, const db::Params& p = {}) { return conn.scalar(sql, p).toInt(); }
    // The stored terms of a payment form, by days: "0 30 60".
    QString prazos(const db::Value& forma)
    {
        QStringList dias;
        db::Query q(conn, QStringLiteral("SELECT DIAS FROM CAD_FORMAPAGTODIAS WHERE CODIGO = :C ORDER BY DIAS"));
        q.bind(QStringLiteral("C"), forma);
        q.open();
        while (q.next()) dias << q.value(0).toString().section(u'.', 0, 0);
        // Only the part before the decimal point is kept, so a value delivered as 30.00 reads as
        // 30 and compares with the on-screen list.
        return dias.join(u' ');
    }
    // The same format as prazos(), but read from the window's dataset in its own row order.
    // Nothing is sorted here, so comparing with "0 30 60" also proves that the window keeps the
    // terms in order.
    static QString prazosNaTela(TFrmCadFormaPagto* w)
    {
        QStringList dias;
        for (int r = 0; r < w->QryPrazos->recordCount(); ++r)
            dias << QString::number(w->QryPrazos->valueAt(r, w->QryPrazos->fieldIndex(QStringLiteral("DIAS"))).toInt());
        return dias.join(u' ');
    }
    // Goes through the spin box and the button so that the window's own duplicate check runs. The
    // spin box limits a value to its range, so the days passed must lie within it.
    static void incluirPrazo(TFrmCadFormaPagto* w, int dias)
    {
        w->spnDias->setValue(dias);
        w->btnIncluirPrazo->click();
    }
    // Makes the database refuse a row of `tabela` when `condicao` holds (a detail write that fails).
    void recusarNoBanco(const QString& tabela, const QString& condicao)
    {
        conn.execute(QStringLiteral("CREATE EXCEPTION E_TESTE_RECUSA 'recusado pelo banco'"));
        conn.execute(QStringLiteral("CREATE TRIGGER T_TESTE_RECUSA FOR %1 BEFORE INSERT OR UPDATE AS BEGIN "
                                    "IF (%2) THEN EXCEPTION E_TESTE_RECUSA; END")
                         .arg(tabela, condicao));
    }

    // Must exist before any box can open: a modal box blocks the call that shows it, so
    // script.then() comes before that call, never after it.
    ui::ModalScript script;
    std::unique_ptr<TdmConexao> dm;
    // A guarded pointer: it turns null by itself if the window is destroyed before TearDown.
    QPointer<TfrmBaseCadastro> janela;
};

} // namespace

TEST_F(CadastrosFinanceirosTest, NewDatabaseHoldsThePaymentFormsTheirTermsAndTheDefaultAccounts)
{
    // The point of sale's six forms, each with the kind that gives its fiscal payment code and
    // at least one term (the instalment builders join forms with their terms).
    db::Query q(conn, QStringLiteral("SELECT F.NOME, F.TIPO_PAGAMENTO, F.ATIVO, COUNT(D.DIAS) FROM CAD_FORMAPAGTO F "
                                     "LEFT JOIN CAD_FORMAPAGTODIAS D ON D.CODIGO = F.CODIGO "
                                     "GROUP BY F.CODIGO, F.NOME, F.TIPO_PAGAMENTO, F.ATIVO ORDER BY F.CODIGO"));
    // The left join keeps a form that has no terms. COUNT(D.DIAS) skips nulls and gives 0 for it,
    // so such a form fails the check below instead of dropping out of the result.
    q.open();
    QStringList formas;
    while (q.next()) {
        formas << q.value(0).toString() + u'/' + q.value(1).toString();
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("SIM"));
        EXPECT_GE(q.value(3).toInt(), 1) << q.value(0).toString().toStdString();
    }
    // The rows come ordered by code, so this list fixes the sequence of the seeded forms as well
    // as their kinds. Other tests depend on it when they open form 3 or treat codes above 6 as
    // new.
    EXPECT_EQ(formas, (QStringList{"DINHEIRO/FPDINHEIRO", "CARTAO DE DEBITO/FPCARTAODEBITO", "CARTAO DE CREDITO/FPCARTAOCREDITO",
                                   "CREDITO LOJA/FPCREDITOLOJA", "CHEQUE/FPCHEQUE", "PIX/FPINSTANTANEO"}));

    // Every default account a new company points at is an active posting account.
    for (int conta : {205, 212, 229, 283, 330, 331, 333, 334, 335, 377}) {
        // Joining the two columns checks both at once. In SQL a null in either one makes the whole
        // text null, so an incomplete account does not match.
        EXPECT_EQ(ler(QStringLiteral("SELECT TIPO || '/' || ATIVO FROM PLANO_CONTAS_DETALHES WHERE CODIGO = :C"), {{"C", conta}})
                      .toString(),
                  QStringLiteral("ANALITICA/SIM"))
            << conta;
    }
    // New rows are numbered after the seeded ones.
    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (NOME) VALUES ('BOLETO')"));
    // The insert gives no code, so the database numbers the row. Six seeded forms make the next
    // one 7; a counter left behind the seeded rows would collide with them.
    EXPECT_EQ(ler(QStringLiteral("SELECT MAX(CODIGO) FROM CAD_FORMAPAGTO")).toInt(), 7);
    conn.execute(QStringLiteral("INSERT INTO PLANO_CONTAS_DETALHES (NOME) VALUES ('NOVA')"));
    // The same rule for accounts: the last seeded code is 377, so the new one gets 378.
    EXPECT_EQ(ler(QStringLiteral("SELECT MAX(CODIGO) FROM PLANO_CONTAS_DETALHES")).toInt(), 378);
}

// Runs three refusals in one insertion, then a good save, then an edit of the same row.
TEST_F(CadastrosFinanceirosTest, BankNumberIsRequiredAndUnique)
{
    auto* w = abrir<TfrmCadBancos>();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmCadBancos"));
    // Just the two banks from SetUp: the new database brings none of its own.
    EXPECT_EQ(w->QryCadastro->recordCount(), 2);

    w->ExecutarNovo();
    digitar(w->edtNome, QStringLiteral("CAIXA ECONOMICA"));
    const struct {
        const char* numero;
        const char* mensagem;
    } recusas[] = {
        {"", "Erro ao salvar registro: Necessário informar o Nº do Banco."},
        {"0", "Erro ao salvar registro: Necessário informar o Nº do Banco."},
        {"341", "Erro ao salvar registro: O banco Nº 341 já está cadastrado."},
    };
    // Zero counts as missing, so the first two cases share a message; 341 collides with the ITAU
    // row. The window has to stay in insertion after each refusal, or the next round would have
    // nothing to save.
    for (const auto& r : recusas) {
        digitar(w->edtCodigo, QString::fromLatin1(r.numero));
        w->ExecutarSalvar();
        EXPECT_TRUE(contem(mostradas(), QString::fromUtf8(r.mensagem))) << r.numero;
        EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
        // The window's focusWidget() names the child that last took focus even while the window is
        // inactive, so this test can use abrir() instead of abrirAtiva().
        EXPECT_EQ(w->focusWidget(), w->edtCodigo);
        EXPECT_EQ(w->edtNome->text(), QStringLiteral("CAIXA ECONOMICA")); // what was typed stays
    }
    digitar(w->edtCodigo, QStringLiteral("104"));
    w->ExecutarSalvar();
    // The success under its own title and the window's caption, never the window's inner name.
    ASSERT_FALSE(script.shown().empty());
    // The title and caption are read here because mostradas() empties the record two checks
    // further on.
    ASSERT_GE(script.last().texts.size(), 2);
    EXPECT_EQ(script.last().texts.mid(0, 2), QStringList({QStringLiteral("Sucesso"), QStringLiteral("Cadastro Bancos")}));
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    // Only the name and number were typed; ATIVO is filled in without the user.
    EXPECT_EQ(ler(QStringLiteral("SELECT NOME || '/' || ATIVO FROM CAD_BANCOS WHERE CODIGO = 104")).toString(),
              QStringLiteral("CAIXA ECONOMICA/SIM"));
    EXPECT_EQ(ler(QStringLiteral("SELECT DATA FROM CAD_BANCOS WHERE CODIGO = 104")).toDate(), QDate::currentDate());

    // Editing keeps its own number.
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 104));
    // The uniqueness check must leave out the row being edited: 104 is already stored, by this
    // very record, and saving it again has to pass.
    w->ExecutarEditar();
    digitar(w->edtNome, QStringLiteral("CAIXA"));
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(ler(QStringLiteral("SELECT NOME FROM CAD_BANCOS WHERE CODIGO = 104")).toString(), QStringLiteral("CAIXA"));
}

TEST_F(CadastrosFinanceirosTest, ChartAccountTakesItsRevenueStatementFlagFromTheGroup)
{
    auto* w = abrir<TFrmCadPlanoContas>();
    // Groups offered: active grouping accounts; revenue-statement lines that are not totals.
    EXPECT_GE(w->cbxGrupo->findText(QStringLiteral("1.1 | RECEITAS OPERACIONAIS")), 0);
    // findText returns -1 when no entry matches, so a negative result means the account is not
    // offered.
    EXPECT_LT(w->cbxGrupo->findText(QStringLiteral("1.1.01 | VENDAS DE MERCADORIAS")), 0);
    EXPECT_LT(w->cbxGrupoDRE->findText(QStringLiteral("(=) LUCRO BRUTO")), 0);
    EXPECT_GE(w->cbxGrupoDRE->findData(7), 0);

    w->ExecutarNovo();
    // The entry's data is the code of the parent account, which ends up in ID_PAI. The save that
    // follows has a parent but no description and must be refused for that alone.
    escolher(w->cbxGrupo, 3);
    digitar(w->edtClassificacao, QStringLiteral("1.2.04"));
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Erro ao salvar registro: Descrição Obrigatorio!.")));
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
    EXPECT_EQ(w->focusWidget(), w->edtDescricao);

    digitar(w->edtDescricao, QStringLiteral("RENDIMENTOS DE APLICACOES"));
    escolher(w->cbxGrupoDRE, 7);
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    const int codigo = w->CodigoAtual();
    const db::Params chave{{"C", codigo}};
    // In 3/7/SIM/SIM, 3 is the parent chosen before the refused save, so that choice survived it,
    // and 7 is the statement group. The first SIM is DRE, which was never entered and follows from
    // having a group; the second is the default of ATIVO.
    EXPECT_EQ(
        ler(QStringLiteral(
                "SELECT ID_PAI || '/' || ID_DRE || '/' || DRE || '/' || ATIVO FROM PLANO_CONTAS_DETALHES WHERE CODIGO = :C"),
            chave)
            .toString(),
        QStringLiteral("3/7/SIM/SIM"));

    // Clearing the group clears the flag.
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), codigo));
    w->ExecutarEditar();
    // Entry 0 stands for no group. As in escolher(), the signal has to be sent by hand.
    w->cbxGrupoDRE->setCurrentIndex(0);
    Q_EMIT w->cbxGrupoDRE->activated(0);
    w->ExecutarSalvar();
    // COALESCE accepts either null or 0 as no group, and keeps a null from turning the whole
    // joined text into null.
    EXPECT_EQ(ler(QStringLiteral("SELECT COALESCE(ID_DRE, 0) || '/' || DRE FROM PLANO_CONTAS_DETALHES WHERE CODIGO = :C"), chave)
                  .toString(),
              QStringLiteral("0/NAO"));

    // A grouping account saved is offered as a parent at once.
    w->ExecutarNovo();
    // This account has no parent chosen. Its type alone makes it a candidate parent, so the list
    // has to be refilled after the save while the window stays open.
    escolher(w->cbxTipo, QStringLiteral("SINTETICA"));
    digitar(w->edtClassificacao, QStringLiteral("3"));
    digitar(w->edtDescricao, QStringLiteral("INVESTIMENTOS"));
    w->ExecutarSalvar();
    EXPECT_GE(w->cbxGrupo->findText(QStringLiteral("3 | INVESTIMENTOS")), 0);
}

TEST_F(CadastrosFinanceirosTest, NewPaymentFormIsSavedWithItsTermsInOneGo)
{
    auto* w = abrir<TFrmCadFormaPagto>();
    w->ExecutarNovo();
    // The defaults, before anything is typed.
    const db::Dataset& q = *w->QryCadastro;
    EXPECT_EQ(q.value(QStringLiteral("ACRESCIMO")).toInt(), 0);
    EXPECT_EQ(q.value(QStringLiteral("TAXA_CARTAO")).toInt(), 0);
    EXPECT_EQ(q.value(QStringLiteral("ARREDONDAR")).toString(), QStringLiteral("P"));
    EXPECT_EQ(q.value(QStringLiteral("ARRED_SN")).toString(), QStringLiteral("NAO"));
    EXPECT_EQ(q.value(QStringLiteral("ATIVO")).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(q.value(QStringLiteral("DATA_CADASTRO")).toDate(), QDate::currentDate());
    EXPECT_EQ(w->cbxCentavos->currentText(), QStringLiteral("Primeira Parcela"));
    EXPECT_EQ(w->QryPrazos->recordCount(), 0);

    // Terms kept in order of days; the same days twice refused.
    for (int dias : {30, 0, 60, 30}) incluirPrazo(w, dias);
    // Of 30, 0, 60 and 30, the fourth is refused and the other three are sorted as they enter.
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("O prazo de 30 dias já está informado.")));
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("0 30 60"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO WHERE CODIGO > 6")), 0); // nothing written yet

    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Erro ao salvar registro: Descrição Obrigatorio!")));
    EXPECT_EQ(w->focusWidget(), w->edtNome);
    // A refused save must not touch the pending terms, which so far exist only in the window.
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("0 30 60"));

    // The name is typed in lower case and expected in upper case in the table.
    digitar(w->edtNome, QStringLiteral("crediario 3x"));
    escolher(w->cbxTipoPagamento, QStringLiteral("FPCREDITOLOJA"));
    digitar(w->edtAcrescimo, QStringLiteral("2,5"));
    digitar(w->edtTaxaCartao, QStringLiteral("3,2"));
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    const int codigo = w->CodigoAtual();
    ASSERT_GT(codigo, 6);
    EXPECT_EQ(ler(QStringLiteral("SELECT NOME || '/' || TIPO_PAGAMENTO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), {{"C", codigo}})
                  .toString(),
              QStringLiteral("CREDIARIO 3X/FPCREDITOLOJA"));
    // Both sides are Money, so 2,5 is compared as a decimal amount and not through floating point.
    // The comma is the decimal separator in the field too.
    EXPECT_EQ(ler(QStringLiteral("SELECT ACRESCIMO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), {{"C", codigo}}).toMoney(),
              Money::parse(QStringLiteral("2,5")));
    EXPECT_EQ(ler(QStringLiteral("SELECT TAXA_CARTAO FROM CAD_FORMAPAGTO WHERE CODIGO = :C"), {{"C", codigo}}).toMoney(),
              Money::parse(QStringLiteral("3,2")));
    EXPECT_EQ(prazos(codigo), QStringLiteral("0 30 60"));
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("0 30 60")); // the list shows the form saved with its terms
}

TEST_F(CadastrosFinanceirosTest, CancellingDropsTheFormAndItsTermsSinceTheLastSave)
{
    auto* w = abrir<TFrmCadFormaPagto>();
    const int formas = contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO"));

    // A new form with terms, cancelled: nothing reaches the database.
    w->ExecutarNovo();
    digitar(w->edtNome, QStringLiteral("A PRAZO"));
    incluirPrazo(w, 30);
    // Queued first because ExecutarCancelar asks for confirmation and does not return until the
    // box is answered.
    script.then(sim);
    w->ExecutarCancelar();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO")), formas);
    // Codes above 6 leave out the seeded forms, some of which have a 30-day term of their own.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTODIAS WHERE DIAS = 30 AND CODIGO > 6")), 0);

    // An existing form edited: a term removed and one added, cancelled: the stored terms stay
    // and show again.
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 3));
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("30"));
    w->ExecutarEditar();
    // Form 3 has a single term, so the current row that the button removes is the 30.
    w->btnExcluirPrazo->click();
    incluirPrazo(w, 45);
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("45"));
    script.then(sim);
    w->ExecutarCancelar();
    // The table shows that the cancelled edit was never written; the next check shows that the
    // window went back to the stored terms instead of keeping the 45.
    EXPECT_EQ(prazos(3), QStringLiteral("30"));
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("30"));

    // The same edit saved replaces the terms.
    w->ExecutarEditar();
    w->btnExcluirPrazo->click();
    incluirPrazo(w, 45);
    w->ExecutarSalvar();
    EXPECT_EQ(prazos(3), QStringLiteral("45"));
}

TEST_F(CadastrosFinanceirosTest, ARefusedTermRollsTheNewFormBackAndKeepsWhatWasTyped)
{
    // The form itself is valid and just its term is refused, so the failure comes from the detail
    // write.
    recusarNoBanco(QStringLiteral("CAD_FORMAPAGTODIAS"), QStringLiteral("NEW.DIAS = 999"));
    auto* w = abrir<TFrmCadFormaPagto>();
    const int formas = contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO"));
    w->ExecutarNovo();
    digitar(w->edtNome, QStringLiteral("BOLETO 30"));
    incluirPrazo(w, 999);
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("recusado pelo banco")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO")), formas); // the form rolled back too
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
    EXPECT_EQ(w->QryCadastro->state(), db::Dataset::State::Insert);
    // The row is still a new one and must not keep a code from the insert that was rolled back.
    EXPECT_TRUE(w->QryCadastro->value(QStringLiteral("CODIGO")).isNull());
    EXPECT_EQ(w->edtNome->text(), QStringLiteral("BOLETO 30"));
    EXPECT_EQ(prazosNaTela(w), QStringLiteral("999"));

    // Corrected, the same row saves once.
    w->btnExcluirPrazo->click();
    incluirPrazo(w, 30);
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    // Exactly one row: the failed attempt left nothing behind and the retry did not insert twice.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORMAPAGTO WHERE NOME = 'BOLETO 30'")), 1);
    EXPECT_EQ(prazos(w->CodigoAtual()), QStringLiteral("30"));
}

TEST_F(CadastrosFinanceirosTest, BankAccountRefusalsKeepTheRowForCorrection)
{
    auto* w = abrir<TFrmCadContaCorrente>();
    w->ExecutarNovo();
    // The company comes from the active session, not from the user.
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("EMPRESA")).toInt(), 1);
    EXPECT_EQ(w->edtNomeBanco->text(), QStringLiteral("***"));
    digitar(w->edtAgencia, QStringLiteral("1234"));
    EXPECT_EQ(w->edtAgencia->text(), QStringLiteral("1234"));

    const struct {
        const char* banco;
        const char* correntista;
        const char* mensagem;
    } recusas[] = {
        {"341", "", "Erro ao salvar: O nome do correntista não pode estar vazio."},
        {"", "mercado sao joao", "Erro ao salvar: O código do banco não pode estar vazio."},
        {"999", "mercado sao joao", "Erro ao salvar: O banco Nº 999 não está cadastrado."},
    };
    // Each round breaks one rule and corrects the previous one: 341 without a holder, a holder
    // without a bank, then a bank number that is not registered. The agency typed beforehand shows
    // that the rest of the row survives each refusal.
    for (const auto& r : recusas) {
        digitar(w->edtBanco, QString::fromLatin1(r.banco));
        digitar(w->edtCorrentista, QString::fromLatin1(r.correntista));
        w->ExecutarSalvar();
        EXPECT_TRUE(contem(mostradas(), QString::fromUtf8(r.mensagem))) << r.mensagem;
        EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
        EXPECT_EQ(w->edtAgencia->text(), QStringLiteral("1234"));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE")), 0);

    digitar(w->edtBanco, QStringLiteral("341"));
    // The bank's name is looked up as the number is typed, before any save.
    EXPECT_EQ(w->edtNomeBanco->text(), QStringLiteral("ITAU"));
    digitar(w->edtSaldoInicial, QStringLiteral("1500,75"));
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efNavegacao);
    // The agency and holder were typed before or during the refusals and never again, so this
    // proves that the kept row is the one saved.
    EXPECT_EQ(ler(QStringLiteral("SELECT EMPRESA || '/' || BANCO || '/' || AGENCIA || '/' || NOME_CORRENTISTA || '/' || ATIVO "
                                 "FROM CONTA_CORRENTE"))
                  .toString(),
              QStringLiteral("1/341/1234/MERCADO SAO JOAO/SIM"));
    EXPECT_EQ(ler(QStringLiteral("SELECT SALDOINICIAL FROM CONTA_CORRENTE")).toMoney(), Money::parse(QStringLiteral("1500,75")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_BOLETO")), 0); // the group was never entered
}

// Needs abrirAtiva() because the settings start when focus enters the group. The other boleto test
// calls EditarConfiguracaoBoleto() directly.
TEST_F(CadastrosFinanceirosTest, EnteringTheBoletoGroupStartsSettingsSavedWithTheNewAccount)
{
    auto* w = abrirAtiva<TFrmCadContaCorrente>();
    w->ExecutarNovo();
    EXPECT_TRUE(w->gbBoleto->isEnabled());
    digitar(w->edtBanco, QStringLiteral("341"));
    digitar(w->edtAgencia, QStringLiteral("0501"));
    digitar(w->edtAgenciaDig, QStringLiteral("7"));
    digitar(w->edtConta, QStringLiteral("45678"));
    digitar(w->edtContaDig, QStringLiteral("9"));
    digitar(w->edtCorrentista, QStringLiteral("MERCADO SAO JOAO LTDA"));

    // Entering the group: the settings start from the account and the company, in memory.
    digitar(w->edtConvenio, QStringLiteral("1234567"));
    EXPECT_EQ(w->QryBoleto->state(), db::Dataset::State::Insert);
    EXPECT_EQ(w->edtBoletoBancoNome->text(), QStringLiteral("ITAU"));
    EXPECT_EQ(w->edtCedente->text(), QStringLiteral("45678"));
    EXPECT_TRUE(w->rgInscricao->Botao(0)->isChecked());
    EXPECT_TRUE(w->rgExportar->Botao(0)->isChecked());
    w->rgExportar->Botao(2)->click();
    // The instructions are in a multi-line editor, which digitar() cannot take.
    w->mmoInstrucoes->setFocus();
    QTest::keyClicks(w->mmoInstrucoes, QStringLiteral("NAO RECEBER APOS O VENCIMENTO"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_BOLETO")), 0);
    w->edtCorrentista->setFocus(); // leaving the group writes nothing either
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE")), 0);

    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    const int codigo = ler(QStringLiteral("SELECT CODIGO FROM CONTA_CORRENTE")).toInt();
    ASSERT_GT(codigo, 0);
    db::Query b(conn, QStringLiteral("SELECT * FROM CONTA_CORRENTE_BOLETO WHERE CODIGO = :C"));
    b.bind(QStringLiteral("C"), codigo);
    b.open();
    ASSERT_TRUE(b.next());
    // Each entry is a column and its expected text. The agency, account and holder come from the
    // account fields, the CNPJ from company 1, and EXPORTAR from the third radio button. CARTEIRA
    // was not touched and keeps its default, and 0501 must keep its leading zero.
    const QStringList esperado{"EMPRESA=1",
                               "BANCO=341",
                               "BANCONOME=ITAU",
                               "AGENCIA=0501",
                               "AGENCIADIGITO=7",
                               "CEDENTECODIGO=45678",
                               "DIGITO=9",
                               "NOME_CEDENTE=MERCADO SAO JOAO LTDA",
                               "CNPJ_CEDENTE=11.222.333/0001-81",
                               "TIPOINSCRICAO=CNPJ",
                               "CARTEIRA=0",
                               "CONVENIO=1234567",
                               "EXPORTAR=htm",
                               "ATIVO=SIM",
                               "INSTRUCOES=NAO RECEBER APOS O VENCIMENTO"};
    for (const QString& par : esperado) {
        const QString coluna = par.section(u'=', 0, 0);
        // Everything after the first equals sign is the value, so a value may contain one itself.
        EXPECT_EQ(b.value(coluna).toString(), par.section(u'=', 1)) << coluna.toStdString();
    }
    EXPECT_FALSE(b.value(QStringLiteral("DATA_CRIACAO")).isNull());
}

TEST_F(CadastrosFinanceirosTest, CancelOrARefusedSaveUndoesAccountAndBoletoTogether)
{
    // NOME_AGENCIA is left out and so is null, which lets the checks below tell an undone change
    // from a stored one.
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (CODIGO, EMPRESA, BANCO, AGENCIA, CTA_CORRENTE, NOME_CORRENTISTA) "
                                "VALUES (10, 1, 1, '1111', '2222', 'LOJA')"));
    auto* w = abrir<TFrmCadContaCorrente>();
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 10));
    EXPECT_EQ(w->FID, 10);

    // Cancel after the group created the settings: no settings, the account as it was.
    w->ExecutarEditar();
    digitar(w->edtNomeAgencia, QStringLiteral("CENTRO"));
    // Starts the settings as entering the group would, without depending on an active window.
    w->EditarConfiguracaoBoleto();
    EXPECT_EQ(w->QryBoleto->state(), db::Dataset::State::Insert);
    script.then(sim);
    w->ExecutarCancelar();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_BOLETO")), 0);
    EXPECT_TRUE(ler(QStringLiteral("SELECT NOME_AGENCIA FROM CONTA_CORRENTE WHERE CODIGO = 10")).isNull());
    // The pending settings also leave the screen, so the next edit starts them afresh.
    EXPECT_EQ(w->QryBoleto->recordCount(), 0);

    // The settings refused by the database: the account's change is rolled back with them and
    // everything typed stays on screen.
    recusarNoBanco(QStringLiteral("CONTA_CORRENTE_BOLETO"), QStringLiteral("NEW.CARTEIRA = 'X'"));
    w->ExecutarEditar();
    digitar(w->edtNomeAgencia, QStringLiteral("CENTRO"));
    w->EditarConfiguracaoBoleto();
    digitar(w->edtCarteira, QStringLiteral("X"));
    w->ExecutarSalvar();
    // Only the window's prefix is checked; the rest of the text comes from the database.
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Erro ao salvar: ")));
    EXPECT_TRUE(ler(QStringLiteral("SELECT NOME_AGENCIA FROM CONTA_CORRENTE WHERE CODIGO = 10")).isNull());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_BOLETO")), 0);
    EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efEdicao);
    EXPECT_EQ(w->edtNomeAgencia->text(), QStringLiteral("CENTRO"));
    EXPECT_EQ(w->edtCarteira->text(), QStringLiteral("X"));

    // Corrected: both saved; editing again opens the stored settings.
    digitar(w->edtCarteira, QStringLiteral("17"));
    // The trigger is still in place, but 17 does not meet its condition, so account and settings
    // are stored together.
    w->ExecutarSalvar();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(ler(QStringLiteral("SELECT NOME_AGENCIA FROM CONTA_CORRENTE WHERE CODIGO = 10")).toString(),
              QStringLiteral("CENTRO"));
    EXPECT_EQ(ler(QStringLiteral("SELECT CARTEIRA FROM CONTA_CORRENTE_BOLETO WHERE CODIGO = 10")).toString(),
              QStringLiteral("17"));
    w->ExecutarEditar();
    w->EditarConfiguracaoBoleto();
    // Once a settings row exists, the same call edits it; inserting again would make a second row
    // for account 10.
    EXPECT_EQ(w->QryBoleto->state(), db::Dataset::State::Edit);
    EXPECT_EQ(w->edtCarteira->text(), QStringLiteral("17"));
}

TEST_F(CadastrosFinanceirosTest, AnotherCompanysAccountsAreNeitherListedNorOffered)
{
    conn.execute(
        QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, BANCO, AGENCIA, CTA_CORRENTE, CTA_CORRENTE_DIG, NOME_CORRENTISTA) "
                       "VALUES (1, 341, '0501', '45678', '9', 'MATRIZ LTDA')"));
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, BANCO, AGENCIA, CTA_CORRENTE, NOME_CORRENTISTA) "
                                "VALUES (2, 1, '9999', '1', 'FILIAL LTDA')"));
    auto* w = abrir<TFrmCadContaCorrente>();
    w->TabSet1->setCurrentIndex(2); // "Todos"
    // Two accounts are stored, so a count of 1 shows that the list filters by company even on the
    // widest tab.
    ASSERT_EQ(w->QryCadastro->recordCount(), 1);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("NOME_CORRENTISTA")).toString(), QStringLiteral("MATRIZ LTDA"));
    // The text matches only the other company's holder. Zero rows means the search narrows the
    // company filter and does not replace it.
    w->EditPesq->setText(QStringLiteral("FILIAL"));
    EXPECT_EQ(w->QryCadastro->recordCount(), 0);

    // The view the look-ups read carries the company and the line they show.
    EXPECT_EQ(ler(QStringLiteral("SELECT DADOS_CONTA FROM VIEW_CONTA_CORRENTE_DADOS WHERE EMPRESA = 1")).toString(),
              QStringLiteral("BANCO: 341 - ITAU / AGENCIA: 0501 / CONTA CORRENTE: 45678-9 / CORRENTISTA: MATRIZ LTDA"));
    // The view covers both companies, so it is the EMPRESA column that lets a look-up leave out
    // the other one's accounts.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VIEW_CONTA_CORRENTE_DADOS WHERE EMPRESA = 1")), 1);
}
