// The supplier, carrier and staff registers driven offscreen against a fresh database: the
// document rules on leaving its edit and at save, duplicates within one table only, the
// state-registration rule of each register, the staff's new row and the search.
#include "CadastroTestSupport.h"
#include "registers/ui/TFrmCadColaborador.h"
#include "registers/ui/TFrmCadFornecedor.h"
#include "registers/ui/TFrmCadTransportadora.h"
#include "registers/ui/TGrupoRadio.h"
#include "registers/ui/TPainelEndereco.h"
#include <gtest/gtest.h>

#include "platform/db/Query.h"
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using namespace zorv;

namespace {

// Adds two steps to the register fixture: novo brings a form to a named new row and documento
// enters its number. A test then saves with btnSalvar, looks for the outcome in the boxes with
// contem, and checks the table through conn or contar. The three forms are all handled as
// TFrmCadPessoa where a step does not depend on the register.
class CadPessoaTest : public test::CadastroTest {
protected:
    // T is one of the register forms; it needs btnNovo, edtNome and rgTipo. Unless fisica is set
    // the type is left as the new row has it, which is "J".
    template <class T>
    T* novo(const QString& nome, bool fisica = false)
    {
        T* w = abrir<T>();
        // Called for its side effect: boxes from the opening are dropped, so a test counts only
        // those that come after.
        mostradas();
        w->btnNovo->click();
        digitar(w->edtNome, nome);
        if (fisica) w->rgTipo->Botao(QStringLiteral("F"))->click();
        return w;
    }
    // Types the document and leaves the edit.
    static void documento(TFrmCadPessoa* w, const QString& numero)
    {
        digitar(w->edtDocumento, numero);
        QTest::keyClick(w->edtDocumento, Qt::Key_Tab);
    }
};

TEST_F(CadPessoaTest, DuplicateDocumentWithinOneRegisterOnly)
{
    auto* f = novo<TFrmCadFornecedor>(QStringLiteral("Distribuidora Um"));
    documento(f, QStringLiteral("11222333000181"));
    EXPECT_EQ(f->edtDocumento->text(), QStringLiteral("11.222.333/0001-81"));
    f->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CPF_CNPJ FROM CAD_FORNECEDOR")).toString(),
              QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TIPO FROM CAD_FORNECEDOR")).toString(), QStringLiteral("J"));
    // The form is freed here because f is about to point to the next one.
    zorv::test::apagar(f);

    f = novo<TFrmCadFornecedor>(QStringLiteral("Distribuidora Dois"));
    // Typed with its punctuation this time, it still matches the row saved from bare digits.
    documento(f, QStringLiteral("11.222.333/0001-81"));
    QStringList m = mostradas();
    ASSERT_EQ(m.size(), 1) << m.join(u'|').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("CNPJ informado já está cadastrado.\r\rCódigo: 1\rNome: DISTRIBUIDORA UM")));
    // On leaving the edit a duplicate is also wiped from the box, so the next step has to enter it
    // again.
    EXPECT_TRUE(f->edtDocumento->text().isEmpty());
    // Typed again and saved without leaving the edit: the save refuses it too.
    f->edtDocumento->setText(QStringLiteral("11222333000181"));
    // QLineEdit's setText does not count as typing by the user, so the binding is told by hand
    // that the edit has changed. No Tab follows, which leaves the check to the save.
    f->dsCadastro->binding(f->edtDocumento)->setModified();
    f->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("CNPJ informado já está cadastrado.")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_FORNECEDOR")), 1);
    zorv::test::apagar(f);

    // The supplier with this number is still in its table, yet the carrier is saved: duplicates
    // are looked for in the register's own table.
    auto* t = novo<TFrmCadTransportadora>(QStringLiteral("Transportes Um"));
    documento(t, QStringLiteral("11222333000181"));
    t->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_TRANSPORTADORA WHERE CPF_CNPJ = '11.222.333/0001-81'")), 1);
}

TEST_F(CadPessoaTest, DocumentRequiredAndValidOnLeavingItsEdit)
{
    // The type, the number typed, and the message due on leaving the edit.
    struct Caso {
        bool fisica;
        const char* numero;
        const char* mensagem;
    };
    // Each wrong number is a valid one with its last digit moved by one: 11222333000181 becomes
    // ...180 and 52998224725 becomes ...726.
    for (const Caso& c : {Caso{false, "", "CNPJ não informado!"}, Caso{true, "", "CPF não informado!"},
                          Caso{false, "11222333000180", "CNPJ inválido!"}, Caso{true, "52998224726", "CPF inválido!"}}) {
        SCOPED_TRACE(c.mensagem);
        auto* w = novo<TFrmCadFornecedor>(QStringLiteral("X"), c.fisica);
        EXPECT_EQ(w->lblDocumento->text(), c.fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
        documento(w, QString::fromLatin1(c.numero));
        const QStringList m = mostradas();
        ASSERT_EQ(m.size(), 1) << m.join(u'|').toStdString();
        EXPECT_TRUE(m[0].contains(QString::fromUtf8(c.mensagem))) << m[0].toStdString();
        // The focus is held on the number, whether it is missing or wrong.
        EXPECT_EQ(QApplication::focusWidget(), w->edtDocumento);
        zorv::test::apagar(w);
    }
}

TEST_F(CadPessoaTest, StateRegistrationRuleOfEachRegister)
{
    // A carrier of type "F" with an invalid registration is refused at save...
    auto* t = novo<TFrmCadTransportadora>(QStringLiteral("Carreteiro"), true);
    documento(t, QStringLiteral("52998224725"));
    // Set without typing or leaving the edit, so that the refusal can only come from the check at
    // save.
    t->edtIE->setText(QStringLiteral("123"));
    t->dsCadastro->binding(t->edtIE)->setModified();
    t->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Isncrição Estadua Invalida!")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_TRANSPORTADORA")), 0);
    zorv::test::apagar(t);

    // ... a supplier of type "F" skips the check at save.
    auto* f = novo<TFrmCadFornecedor>(QStringLiteral("Produtor"), true);
    documento(f, QStringLiteral("52998224725"));
    f->edtIE->setText(QStringLiteral("123"));
    f->dsCadastro->binding(f->edtIE)->setModified();
    f->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT CPF_CNPJ FROM CAD_FORNECEDOR")).toString(), QStringLiteral("529.982.247-25"));
    zorv::test::apagar(f);

    // "ISENTO" passes for any state; a valid registration takes its state's written form.
    auto* c = novo<TFrmCadColaborador>(QStringLiteral("Vendedor Um"));
    documento(c, QStringLiteral("19131243000197"));
    // Written straight into the row to give it a state without going through the address panel.
    c->QryCadastro->setValue(QStringLiteral("END_UF"), QStringLiteral("SP"));
    digitar(c->edtIE, QStringLiteral("110042490114"));
    // With SP known, leaving the edit both checks the number and writes it as 110.042.490.114.
    QTest::keyClick(c->edtIE, Qt::Key_Tab);
    EXPECT_EQ(c->edtIE->text(), QStringLiteral("110.042.490.114"));
    c->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT RG_IE FROM CAD_COLABORADOR")).toString(), QStringLiteral("110.042.490.114"));
}

// A registration typed before the address is no error yet: leaving its edit lets the user go
// on to the address (no box, the focus not held); the save checks it once the state is known,
// and refuses it while there is none.
TEST_F(CadPessoaTest, StateRegistrationTypedBeforeTheStateWaitsForTheSave)
{
    // The table is named for the SQL. The function builds the form, returning the common base,
    // because novo is a template and cannot be chosen by a value at run time.
    struct Caso {
        const char* tabela;
        std::function<TFrmCadPessoa*()> novo;
    };
    const Caso casos[] = {
        {"CAD_FORNECEDOR", [this] { return novo<TFrmCadFornecedor>(QStringLiteral("Papelaria Paulista")); }},
        {"CAD_TRANSPORTADORA", [this] { return novo<TFrmCadTransportadora>(QStringLiteral("Transportes Paulista")); }},
        {"CAD_COLABORADOR", [this] { return novo<TFrmCadColaborador>(QStringLiteral("Representante SP")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        TFrmCadPessoa* w = c.novo();
        documento(w, QStringLiteral("19131243000197"));
        // Drops whatever the document brought up, so the empty list expected below speaks for the
        // registration alone.
        mostradas();
        // The test only means something while the row has no state, so it stops here otherwise.
        ASSERT_TRUE(w->pnlEndereco->edtUF->text().isEmpty());
        digitar(w->edtIE, QStringLiteral("110042490114"));
        QTest::keyClick(w->edtIE, Qt::Key_Tab);
        EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
        EXPECT_NE(QApplication::focusWidget(), w->edtIE);
        // The digits stay as typed, since without a state there is no written form to give them.
        EXPECT_EQ(w->edtIE->text(), QStringLiteral("110042490114"));

        w->btnSalvar->click();
        EXPECT_TRUE(contem(mostradas(), QStringLiteral("Isncrição Estadua Invalida!")));
        EXPECT_EQ(QApplication::focusWidget(), w->edtIE);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.tabela))), 0);

        // Only the state is added. The registration is not typed again, so it is this save that
        // checks it and puts it in its written form.
        w->QryCadastro->setValue(QStringLiteral("END_UF"), QStringLiteral("SP"));
        w->btnSalvar->click();
        EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT RG_IE FROM %1").arg(QString::fromLatin1(c.tabela))).toString(),
                  QStringLiteral("110.042.490.114"));
        zorv::test::apagar(w);
    }
}

TEST_F(CadPessoaTest, StaffNewRowAndSearchIgnoringCase)
{
    auto* c = novo<TFrmCadColaborador>(QStringLiteral("Joao Caixa"));
    // The pointer is checked before its first use; ASSERT ends the test here instead of crashing
    // on the next line.
    ASSERT_NE(c->rgClassificacao, nullptr);
    EXPECT_EQ(c->rgClassificacao->Valor(), QStringLiteral("VENDEDOR"));
    EXPECT_EQ(c->rgTipo->Valor(), QStringLiteral("J"));
    EXPECT_EQ(c->rgAtivo->Valor(), QStringLiteral("SIM"));
    // Moves away from the default VENDEDOR, so the value read back proves that the choice was
    // stored.
    c->rgClassificacao->Botao(QStringLiteral("OPERADORCAIXA"))->click();
    documento(c, QStringLiteral("19131243000197"));
    digitar(c->edtComissao, QStringLiteral("2,5"));
    c->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    db::Query q(conn, QStringLiteral("SELECT NOME, CLASSIFICACAO, TIPO, ATIVO, DATA_CADASTRO, COMISSAO FROM CAD_COLABORADOR"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("JOAO CAIXA"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("OPERADORCAIXA"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("J"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("SIM"));
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    // Both sides are Money, so the comma decimal typed in the edit is compared as an amount and
    // not as text.
    EXPECT_EQ(q.value(5).toMoney(), Money::parse(QStringLiteral("2,5")));
    q.close();

    // The name was stored as JOAO CAIXA. A search that minded the case would find no row for
    // "caixa", where one is expected.
    digitar(c->EditPesq, QStringLiteral("caixa"));
    c->Localizar();
    EXPECT_EQ(c->QryCadastro->recordCount(), 1);
}

} // namespace
