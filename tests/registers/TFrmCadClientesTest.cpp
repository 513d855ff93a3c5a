// The customer register driven offscreen against a fresh database: the default consumer, a
// natural person inserted and edited, the checks at save, a duplicate CPF/CNPJ refused on
// leaving the edit and at save (also after the CNPJ consult filled it), and the history totals.
#include "registers/ui/TFrmCadClientes.h"
#include "CadastroTestSupport.h"
#include "lookup/TIDBEditDialog.h"
#include "registers/ui/TGrupoRadio.h"
#include "registers/ui/TPainelEndereco.h"
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

using namespace zorv;

namespace {

// Drives the customer window as a user would and then checks the messages, the row being edited
// and the stored table. Most tests start through novo, which opens the window, begins an insert
// and types a name; mostradas then returns the messages of the step just done, so it has to be
// read between steps. Documents are tested along both paths, leaving the edit and saving, because
// text set from code never passes through the first. Opening the window also creates the default
// consumer, which is why row counts start at 1.
class CadClientesTest : public test::CadastroTest {
protected:
    db::Value coluna(const QString& coluna, const QString& nome)
    {
        // A column name cannot be a bound parameter, so it is put into the text and must be a
        // fixed name from the test. The customer's name is bound.
        return conn.scalar(QStringLiteral("SELECT %1 FROM CAD_CLIENTES WHERE NOME = :N").arg(coluna),
                           {{QStringLiteral("N"), nome}});
    }
    // A new customer with a name, and its type chosen.
    TFrmCadClientes* novo(const QString& nome, bool juridica = false)
    {
        TFrmCadClientes* w = abrir<TFrmCadClientes>();
        // Drops what opening the window may have shown, so that a test sees only the messages of
        // its own steps.
        mostradas();
        w->btnNovo->click();
        EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
        digitar(w->edtNome, nome);
        if (juridica) w->rgTipo->Botao(QStringLiteral("JURIDICA"))->click();
        return w;
    }
};

TEST_F(CadClientesTest, DefaultConsumerIsCreatedOnceWithTheCompanyCity)
{
    // The second opening finds the consumer made by the first and must not add another.
    zorv::test::apagar(abrir<TFrmCadClientes>());
    zorv::test::apagar(abrir<TFrmCadClientes>());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES")), 1);
    const QString nome = QStringLiteral("CONSUMIDOR FINAL");
    const std::pair<const char*, db::Value> esperados[] = {
        {"NOME_FANTASIA", nome},
        {"TIPO", QStringLiteral("FISICA")},
        {"ATIVO", QStringLiteral("SIM")},
        {"END_IDCIDADE", 2408102},
        {"END_CIDADE", QStringLiteral("NATAL")},
        {"END_IDUF", 24},
        {"END_UF", QStringLiteral("RN")},
        {"BLOQUEADO", QStringLiteral("NAO")},
        {"CONTRIBUINTE_ICMS", QStringLiteral("9")},
        {"PROTESTO", QStringLiteral("NAO")},
        {"DATACADASTRO", QDate::currentDate()},
    };
    // Numbers, dates and texts are compared in their text form, which lets one table cover columns
    // of different types. The credit limit is compared as Money below, so the number of decimals
    // does not matter.
    for (const auto& [col, valor] : esperados)
        EXPECT_EQ(coluna(QString::fromLatin1(col), nome).toString(), valor.toString()) << col;
    EXPECT_EQ(coluna(QStringLiteral("CREDITO_LIMITE"), nome).toMoney(), Money());
    EXPECT_TRUE(mostradas().isEmpty());
}

TEST_F(CadClientesTest, NaturalPersonInsertedAndEdited)
{
    TFrmCadClientes* w = novo(QStringLiteral("Maria da Silva"));
    EXPECT_TRUE(w->rgTipo->isEnabled());
    EXPECT_EQ(w->pgDocumento->currentIndex(), 0);
    digitar(w->edtCPF, QStringLiteral("52998224725"));
    // Leaving the edit is what formats the number: 52998224725 becomes 529.982.247-25, and the
    // save stores it with the punctuation.
    QTest::keyClick(w->edtCPF, Qt::Key_Tab);
    EXPECT_EQ(w->edtCPF->text(), QStringLiteral("529.982.247-25"));
    w->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro incluído com sucesso!")));
    // The name was typed in mixed case and is stored in capitals, so the lookups must use capitals
    // to find the row.
    EXPECT_EQ(coluna(QStringLiteral("CPF_CNPJ"), QStringLiteral("MARIA DA SILVA")).toString(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(coluna(QStringLiteral("TIPO"), QStringLiteral("MARIA DA SILVA")).toString(), QStringLiteral("FISICA"));

    // Editing: the type and the document are fixed.
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("NOME"), QStringLiteral("MARIA DA SILVA")));
    w->btnEditar->click();
    EXPECT_FALSE(w->rgTipo->isEnabled());
    EXPECT_TRUE(w->dsCadastro->binding(w->edtCPF)->isReadOnly());
    digitar(w->edtNome, QStringLiteral("Maria Souza"));
    w->btnSalvar->click();
    EXPECT_TRUE(contem(mostradas(), QStringLiteral("Registro alterado com sucesso!")));
    EXPECT_EQ(coluna(QStringLiteral("CPF_CNPJ"), QStringLiteral("MARIA SOUZA")).toString(), QStringLiteral("529.982.247-25"));
}

TEST_F(CadClientesTest, SaveChecksRefuseAndWriteNothing)
{
    // The postal code comes last and has a default, so rows that do not test it leave it empty.
    struct Caso {
        bool juridica;
        const char* documento;
        const char* ie;
        const char* nome;
        const char* mensagem;
        const char* cep = "";
    };
    // Each row breaks one rule and keeps the rest valid, so the message shows which check refused
    // it. For the CPF 529982247 the check digits work out as 2 and 5, so the ending 25 passes and
    // 26 fails. The Chinese characters fail on the database's character set, not on a rule of the
    // register.
    for (const Caso& c : {Caso{false, "", "", "SEM CPF", "O CPF é obrigatório para Pessoa Física!"},
                          Caso{true, "", "", "SEM CNPJ", "O CNPJ é obrigatório para Pessoa Jurídica!"},
                          Caso{false, "52998224726", "", "CPF ERRADO", "CPF inválido ou não informado!"},
                          Caso{true, "11222333000181", "123", "IE ERRADA", "Inscrição Estadual Inválida!"},
                          Caso{false, "52998224725", "", "NOME 汉字", "que o banco de dados não aceita"},
                          Caso{false, "52998224725", "", "CEP LETRAS", "O CEP deve ter 8 dígitos", "ABCDE-FGH"},
                          Caso{false, "52998224725", "", "CEP CURTO", "O CEP deve ter 8 dígitos", "1234"}}) {
        SCOPED_TRACE(c.nome);
        TFrmCadClientes* w = novo(QStringLiteral("X"), c.juridica);
        w->edtNome->setText(QString::fromUtf8(c.nome)); // typed keys cannot carry every character
        // Setting the text from code does not raise the signal Qt sends for typing, so the binding
        // is told by hand that the edit has changed. The same is done for the other edits below.
        w->dsCadastro->binding(w->edtNome)->setModified();
        // The document has one edit for each type of person, and the chosen type decides which one
        // is filled.
        QLineEdit* doc = c.juridica ? w->edtCNPJ : w->edtCPF;
        doc->setText(QString::fromLatin1(c.documento)); // as if filled without leaving the edit
        w->dsCadastro->binding(doc)->setModified();
        w->edtIE->setText(QString::fromLatin1(c.ie));
        w->dsCadastro->binding(w->edtIE)->setModified();
        w->pnlEndereco->edtCEP->setText(QString::fromLatin1(c.cep));
        w->dsCadastro->binding(w->pnlEndereco->edtCEP)->setModified();
        w->btnSalvar->click();
        const QStringList m = mostradas();
        EXPECT_TRUE(contem(m, QString::fromUtf8(c.mensagem))) << m.join(u'|').toStdString();
        // A refused save keeps the form inserting and the typed data open for correction.
        EXPECT_EQ(w->EstadoAtual(), TEstadoFormulario::efInclusao);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES")), 1); // the default consumer only
        // The next row opens a window of its own, so nothing typed for this one carries over.
        zorv::test::apagar(w);
    }
}

TEST_F(CadClientesTest, DuplicateDocumentIsRefusedOnLeavingAndAtSave)
{
    // One stored document has punctuation and the other has only digits. Both forms must be
    // recognised as duplicates, and the fixed codes 50 and 51 are the ones the messages quote.
    conn.execute(QStringLiteral(
        "INSERT INTO CAD_CLIENTES (CODIGO, NOME, TIPO, CPF_CNPJ) VALUES (50, 'JOSE', 'FISICA', '529.982.247-25')"));
    conn.execute(QStringLiteral(
        "INSERT INTO CAD_CLIENTES (CODIGO, NOME, TIPO, CPF_CNPJ) VALUES (51, 'OKBR', 'JURIDICA', '19131243000197')"));
    TFrmCadClientes* w = novo(QStringLiteral("Outra Maria"));
    digitar(w->edtCPF, QStringLiteral("529.982.247-25"));
    QTest::keyClick(w->edtCPF, Qt::Key_Tab);
    QStringList m = mostradas();
    // Exactly one message: leaving the edit must not report the same duplicate twice.
    ASSERT_EQ(m.size(), 1) << m.join(u'|').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("CPF informado já está cadastrado.\r\rCódigo: 50\rNome: JOSE")))
        << m[0].toStdString();
    // The refused number is removed from the edit, so it cannot be saved by accident afterwards.
    EXPECT_TRUE(w->edtCPF->text().isEmpty());
    zorv::test::apagar(w);

    // Typed and saved without leaving the edit (the other row kept it without punctuation): the
    // save refuses it too.
    w = novo(QStringLiteral("Associacao"), true);
    // The stored value is 19131243000197 and this one has punctuation, so comparing the texts as
    // they are would miss the duplicate.
    w->edtCNPJ->setText(QStringLiteral("19.131.243/0001-97"));
    w->dsCadastro->binding(w->edtCNPJ)->setModified();
    w->btnSalvar->click();
    m = mostradas();
    EXPECT_TRUE(contem(m, QStringLiteral("CNPJ informado já está cadastrado.\r\rCódigo: 51\rNome: OKBR")))
        << m.join(u'|').toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES WHERE NOME = 'ASSOCIACAO'")), 0);
}

// VIEW_PEDIDOSVENDAS comes with the updates, as every fixture's database has them.
class HistoricoClientesTest : public CadClientesTest {};

TEST_F(HistoricoClientesTest, TotalsOfALegalPerson)
{
    // The orders below add up to 1500 + 2 = 1502 units and 1234,50 + 10 = 1244,50 in sales. The
    // receivable leaves a balance of 300 - 100,25 = 199,75.
    conn.execute(QStringLiteral(
        "INSERT INTO CAD_CLIENTES (CODIGO, NOME, TIPO, CPF_CNPJ) VALUES (60, 'EMPRESA X', 'JURIDICA', '11.222.333/0001-81')"));
    conn.execute(QStringLiteral(
        "INSERT INTO PEDIDOS (EMPRESA, CLIENTE, DATA, QTDE_TOTAL, VLR_TOTAL) VALUES (1, 60, CURRENT_DATE, 1500, 1234.5)"));
    conn.execute(QStringLiteral(
        "INSERT INTO PEDIDOS (EMPRESA, CLIENTE, DATA, QTDE_TOTAL, VLR_TOTAL) VALUES (1, 60, CURRENT_DATE, 2, 10)"));
    // An order of another company for the same customer. If the totals were not limited to the
    // current company, there would be 3 orders, 1509 units and 1343,50 in sales.
    conn.execute(QStringLiteral(
        "INSERT INTO PEDIDOS (EMPRESA, CLIENTE, DATA, QTDE_TOTAL, VLR_TOTAL) VALUES (2, 60, CURRENT_DATE, 7, 99)"));
    conn.execute(QStringLiteral(
        "INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DATA, VALOR, VALOR_PAGO) VALUES (1, 60, CURRENT_DATE, 300, 100.25)"));
    TFrmCadClientes* w = abrir<TFrmCadClientes>();
    ASSERT_TRUE(w->QryCadastro->locate(QStringLiteral("CODIGO"), 60));
    w->btnEditar->click();
    w->pgDados->setCurrentWidget(w->TabHistoricos);
    EXPECT_EQ(w->QryPedido->recordCount(), 2);
    EXPECT_EQ(w->QryCtaReceber->recordCount(), 1);
    EXPECT_EQ(w->lblQtdeVendida->text(), QStringLiteral("Quantidade Vendida: 1.502"));
    EXPECT_EQ(w->lblTotalVendas->text(), QStringLiteral("Total Vendas: R$ 1.244,50"));
    // This label shows the full value of the receivable, before payments; what is still open
    // appears in the balance label.
    EXPECT_EQ(w->lblAReceber->text(), QStringLiteral("A Receber: R$ 300,00"));
    EXPECT_EQ(w->lblRecebidos->text(), QStringLiteral("Recebidos: R$ 100,25"));
    EXPECT_EQ(w->lblSaldoReceber->text(), QStringLiteral("Saldo a Receber: R$ 199,75"));
}

TEST_F(CadClientesTest, CityFromTypedCodeAndFromTheCepSearch)
{
    TFrmCadClientes* w = novo(QStringLiteral("Cliente Natal"));
    TPainelEndereco* e = w->pnlEndereco;
    // A code typed (not picked in the search) sets the city and its state from the city's row.
    digitar(e->edtCidade, QStringLiteral("2408102"));
    // The lookup runs when the edit is left, not while the code is being typed.
    QTest::keyClick(e->edtCidade, Qt::Key_Tab);
    EXPECT_EQ(e->edtNomeCidade->text(), QStringLiteral("Natal"));
    // The values are read from the row being edited, not from the edits, so the test proves that
    // the lookup reached the data that a save would write.
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_IDCIDADE")).toInt(), 2408102);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_IDUF")).toInt(), 24);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_UF")).toString(), QStringLiteral("RN"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_CIDADE")).toString(), QStringLiteral("Natal"));
    EXPECT_EQ(e->edtUF->text(), QStringLiteral("RN"));
    // A code that is no city clears the state.
    digitar(e->edtCidade, QStringLiteral("1234"));
    QTest::keyClick(e->edtCidade, Qt::Key_Tab);
    // Keeping the old state beside an unknown city would save an address that contradicts itself,
    // so both state columns must become null.
    EXPECT_TRUE(w->QryCadastro->value(QStringLiteral("END_IDUF")).isNull());
    EXPECT_TRUE(w->QryCadastro->value(QStringLiteral("END_UF")).isNull());

    // The CEP search fills the address and the city with its state.
    digitar(e->edtCEP, QStringLiteral("01001000"));
    e->btnBuscarCEP->click();
    EXPECT_TRUE(mostradas().isEmpty());
    // The search moves the focus on to the house number, which a postal code does not determine.
    EXPECT_EQ(QApplication::focusWidget(), e->edtNumero);
    // The code typed as 01001000 is kept in the row as 01001-000.
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_CEP")).toString(), QStringLiteral("01001-000"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_ENDERECO")).toString(), QStringLiteral("Praça da Sé"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_BAIRRO")).toString(), QStringLiteral("Sé"));
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_IDCIDADE")).toInt(), 3550308);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_IDUF")).toInt(), 35);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_UF")).toString(), QStringLiteral("SP"));
    EXPECT_EQ(e->edtNomeCidade->text(), QStringLiteral("São Paulo"));

    // The service down: the warning, and the row as it was.
    servicos.setMode(test::LookupStandIn::Service::ViaCep, test::LookupStandIn::Mode::Down);
    digitar(e->edtCEP, QStringLiteral("59000000"));
    e->btnBuscarCEP->click();
    const QStringList m = mostradas();
    EXPECT_TRUE(contem(m, QStringLiteral("Erro ao buscar CEP: O serviço está indisponível (HTTP 503).")))
        << m.join(u'|').toStdString();
    // A failed search must not clear or half-fill the address: city and street are still those of
    // the earlier code, although the edit now holds another one.
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_IDCIDADE")).toInt(), 3550308);
    EXPECT_EQ(w->QryCadastro->value(QStringLiteral("END_ENDERECO")).toString(), QStringLiteral("Praça da Sé"));
}

TEST_F(CadClientesTest, CnpjFilledByTheConsultIsStillCheckedAtSave)
{
    conn.execute(QStringLiteral(
        "INSERT INTO CAD_CLIENTES (CODIGO, NOME, TIPO, CPF_CNPJ) VALUES (51, 'OKBR', 'JURIDICA', '19131243000197')"));
    TFrmCadClientes* w = novo(QStringLiteral("Associacao"), true);
    // The edit is filled without being left, so the check for duplicates on leaving has not run
    // before the consult.
    w->edtCNPJ->setText(QStringLiteral("19131243000197"));
    w->dsCadastro->binding(w->edtCNPJ)->setModified();
    w->btnConsultarCNPJ->click();
    QStringList m = mostradas();
    EXPECT_TRUE(contem(m, QStringLiteral("CNPJ consultado com sucesso!"))) << m.join(u'|').toStdString();
    // The consult replaces the typed name as well, and puts punctuation into the CNPJ that was
    // given as digits.
    const std::pair<const char*, db::Value> esperados[] = {
        {"NOME", QStringLiteral("OPEN KNOWLEDGE BRASIL")},
        {"NOME_FANTASIA", QStringLiteral("REDE PELO CONHECIMENTO LIVRE")},
        {"CPF_CNPJ", QStringLiteral("19.131.243/0001-97")},
        {"END_CEP", QStringLiteral("01311-902")},
        {"END_ENDERECO", QStringLiteral("AVENIDA PAULISTA 37")},
        {"END_IDCIDADE", 3550308},
        {"END_IDUF", 35},
        {"END_UF", QStringLiteral("SP")},
        {"FONE", QStringLiteral("(11) 2385-1939")},
        {"EMAIL", QStringLiteral("torres.contab@gmail.com")},
    };
    // Nothing is saved yet, so these values are read from the row being edited.
    for (const auto& [col, valor] : esperados)
        EXPECT_EQ(w->QryCadastro->value(QString::fromLatin1(col)).toString(), valor.toString()) << col;
    w->btnSalvar->click();
    // The number now has punctuation and the stored one has not, and it came from the consult, not
    // from the keyboard. The check at save has to catch it all the same.
    m = mostradas();
    EXPECT_TRUE(contem(m, QStringLiteral("CNPJ informado já está cadastrado.\r\rCódigo: 51\rNome: OKBR")))
        << m.join(u'|').toStdString();
    // Searched under the name the consult brought, since a row written by mistake would carry that
    // one and not the typed name.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES WHERE NOME = 'OPEN KNOWLEDGE BRASIL'")), 0);
}

} // namespace

// The search text is taken whole, whatever the size of the columns it is compared with (the
// phone holds 15 characters): a long text finds its customer or nothing, never an error.
TEST_F(CadClientesTest, LongSearchTextFindsOrFindsNothing)
{
    conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, TIPO, ATIVO) "
                                "VALUES ('MERCEARIA E PADARIA BOM JESUS DA LAPA LTDA', 'JURIDICA', 'SIM')"));
    TFrmCadClientes* w = abrir<TFrmCadClientes>();
    mostradas();
    // The second text shares its first 19 characters with the stored name. Cut to the 15
    // characters of the phone column it would be PADARIA BOM JES and find the row, so the expected
    // 0 proves that the whole text is compared. The third has 20 digits, more than the phone can
    // hold.
    const struct {
        const char* texto;
        int linhas;
    } casos[] = {{"PADARIA BOM JESUS DA LAPA", 1}, {"PADARIA BOM JESUS DE PIRAPORA", 0}, {"12345678901234567890", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        digitar(w->EditPesq, QString::fromLatin1(c.texto));
        w->Localizar();
        // A database error about the text's length would appear as a message here, so an empty
        // result alone is not enough to pass.
        EXPECT_TRUE(mostradas().isEmpty());
        EXPECT_EQ(w->QryCadastro->recordCount(), c.linhas);
    }
}
