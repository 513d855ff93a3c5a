// The register records the fiscal documents and the purchases read: IBPT rates by origin,
// a product with its rates, suppliers and carriers by masked or bare CNPJ, customers by code
// or document. Texts with quotes reach the statements as parameters.
#include "BancoDominio.h"
#include "domain/TClienteRecord.h"
#include "domain/TFornecedorRecord.h"
#include "domain/TProduto.h"
#include <gtest/gtest.h>

using zorv::Money;
using zorv::test::DominioTest;

namespace {

// Fixture for the register tests: on top of the base database it puts two IBPT rows and a helper
// that inserts suppliers. The IBPT rows serve both the rate test and the product test, so changing
// a rate here changes what both expect.
class RegistrosTest : public DominioTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the queries and inserts below already use conn.
        DominioTest::SetUp();
        // The supplier register's table, for a base schema that does not have it yet.
        if (!contar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CAD_FORNECEDOR'")))
            conn.execute(QStringLiteral("CREATE TABLE CAD_FORNECEDOR (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100), "
                                        "CPF_CNPJ VARCHAR(18), RG_IE VARCHAR(20), END_CEP VARCHAR(9), END_ENDERECO VARCHAR(100), "
                                        "END_NUMERO VARCHAR(20), END_COMPLEMENTO VARCHAR(60), END_BAIRRO VARCHAR(60), "
                                        "END_IDCIDADE INTEGER, END_CIDADE VARCHAR(60), END_IDUF INTEGER, END_UF VARCHAR(2), "
                                        "FONE VARCHAR(20), EMAIL VARCHAR(100))"));
        // The four rates all differ, so a record that reads the wrong column fails a comparison.
        // EXTIPI is NULL here, the case of a code without an exception.
        conn.execute(
            QStringLiteral("INSERT INTO CAD_IBPT (ID, EXTIPI, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL) "
                           "VALUES ('21069010', NULL, 13.45, 20.1, 18, 0.5)"));
        // This row exists only under exception '01', so a lookup of 84713012 without one has to
        // miss it.
        conn.execute(
            QStringLiteral("INSERT INTO CAD_IBPT (ID, EXTIPI, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL) "
                           "VALUES ('84713012', '01', 15, 17, 12, 0)"));
    }
    // Only code, document and name vary; the tests compare the fixed address values. CODIGO is the
    // primary key in the table created above, so two suppliers in one test need different codes.
    // The name is bound as a parameter, so its quote needs no doubling.
    void fornecedor(int codigo, const QString& documento, const QString& nome)
    {
        conn.execute(
            QStringLiteral("INSERT INTO CAD_FORNECEDOR (CODIGO, NOME, CPF_CNPJ, RG_IE, END_CEP, END_ENDERECO, END_NUMERO, "
                           "END_BAIRRO, END_IDCIDADE, END_CIDADE, END_IDUF, END_UF, FONE, EMAIL) VALUES (:C, :N, :D, "
                           "'ISENTO', '01001-000', 'PRACA DA SE', '1', 'SE', 3550308, 'SAO PAULO', 35, 'SP', "
                           "'(11) 3333-4444', 'compras@x.com.br')"),
            {{QStringLiteral("C"), codigo}, {QStringLiteral("N"), nome}, {QStringLiteral("D"), documento}});
    }
};

TEST_F(RegistrosTest, AliquotasIBPTPelaOrigem)
{
    struct Caso {
        const char* ncm;
        const char* extipi;
        int origem;
        const char* federal;
    };
    // Origins 0, 3 and 5 expect the national rate, 1, 2 and 8 the imported one. The masked
    // 2106.90.10 must find the row stored as 21069010. The last two cases match no row, one for
    // lack of the exception and one for an unknown code, and expect zero.
    const Caso casos[] = {
        {"21069010", "", 0, "13,45"},   {"21069010", "", 3, "13,45"}, {"21069010", "", 2, "20,1"}, {"21069010", "", 8, "20,1"},
        {"2106.90.10", "", 5, "13,45"}, {"84713012", "01", 1, "17"},  {"84713012", "", 0, "0"},    {"99999999", "", 0, "0"},
    };
    for (const Caso& c : casos) {
        // A new record per case, so a rate left over from the previous case cannot pass for a
        // result.
        TIBPT r;
        r.GetIBPT(conn, QString::fromLatin1(c.ncm), QString::fromLatin1(c.extipi), c.origem);
        EXPECT_EQ(r.ALiquotaFederal, m(c.federal)) << c.ncm << " origem " << c.origem;
    }
    TIBPT r;
    // A null QString, where the loop passes an empty one: both must match the row whose EXTIPI is
    // NULL.
    r.GetIBPT(conn, QStringLiteral("21069010"), QString(), 0);
    EXPECT_EQ(r.NCM, QStringLiteral("21069010"));
    EXPECT_EQ(r.AliquotaEstadual, m("18"));
    EXPECT_EQ(r.AliquotaMunicipal, m("0,5"));
}

TEST_F(RegistrosTest, ProdutoPeloCodigoDoFornecedor)
{
    // Origin 2 and NCM 21069010 tie this product to the first IBPT row, which is where the 20,1
    // expected below comes from.
    const int p = produto(QStringLiteral("AGUA"), "4",
                          {{QStringLiteral("FORNECEDOR"), 5},
                           {QStringLiteral("CODIGO_FABRICANTE"), QStringLiteral("D'AGUA-01")},
                           {QStringLiteral("ID_NCM"), QStringLiteral("21069010")},
                           {QStringLiteral("ID_CST_ORIGEM"), 2},
                           {QStringLiteral("PRC_VENDA"), m("3,99")},
                           {QStringLiteral("CFOP_FORA_ESTADO"), 6102},
                           {QStringLiteral("QTD_FRACAO"), m("12")}});
    TProduto r;
    // Stops the test on a miss, as the checks that follow read the loaded record.
    ASSERT_TRUE(r.GetByCodFornecedor(conn, 5, QStringLiteral("D'AGUA-01")));
    EXPECT_EQ(r.IDProduto, p);
    EXPECT_EQ(r.CodProprio, QStringLiteral("AGUA"));
    EXPECT_EQ(r.VlrVenda, m("3,99"));
    EXPECT_EQ(r.PRC_VENDA, m("3,99"));
    EXPECT_EQ(r.CFOPSaiExt, 6102);
    EXPECT_EQ(r.QtdFracao, m("12"));
    EXPECT_EQ(r.IBPT.ALiquotaFederal, m("20,1")); // imported origin
    EXPECT_FALSE(r.GetByCodFornecedor(conn, 5, QStringLiteral("OUTRO")));
    EXPECT_EQ(r.IDProduto, p); // not found: the record as it was
    // The code exists, but under supplier 5: the supplier has to match as well.
    EXPECT_FALSE(r.GetByCodFornecedor(conn, 0, QStringLiteral("D'AGUA-01")));

    // The same product by its own id, on a new record, so the supplier's code must come from this
    // load.
    TProduto porCodigo;
    porCodigo.GetIDProduto(conn, p);
    EXPECT_EQ(porCodigo.CodPropFornec, QStringLiteral("D'AGUA-01"));
    porCodigo.GetIDProduto(conn, p + 1000);
    EXPECT_EQ(porCodigo.IDProduto, p);
}

TEST_F(RegistrosTest, FornecedorETransportadoraPeloCNPJ)
{
    fornecedor(7, QStringLiteral("12.345.678/0001-95"), QStringLiteral("DISTRIBUIDORA D'OESTE"));
    // A CNPJ with letters, stored masked and in upper case.
    fornecedor(8, QStringLiteral("12.ABC.345/01DE-35"), QStringLiteral("ALFA"));
    // Both forms of the document must reach the row, which is stored masked.
    for (const QString& doc : {QStringLiteral("12345678000195"), QStringLiteral("12.345.678/0001-95")}) {
        TFornecedorRecord r;
        r.GetByCNPJ(conn, doc);
        EXPECT_EQ(r.IDFornec, 7) << doc.toStdString();
        EXPECT_EQ(r.CNPJCPF, QStringLiteral("12.345.678/0001-95"));
        EXPECT_EQ(r.xNome, QStringLiteral("DISTRIBUIDORA D'OESTE"));
        // The postal code is held as a number: '01001-000' becomes 01001000, and the leading zero
        // drops out.
        EXPECT_EQ(r.CEP, 1001000);
        EXPECT_EQ(r.cMun, 3550308);
        // The insert gives no country, so the record has to supply this value itself.
        EXPECT_EQ(r.cPais, 1058);
        EXPECT_EQ(r.IE, QStringLiteral("ISENTO"));
    }
    TFornecedorRecord alfa;
    // Bare and in lower case: it matches only if the letters are raised and the mask is put in
    // before comparing.
    alfa.GetByCNPJ(conn, QStringLiteral("12abc34501de35"));
    EXPECT_EQ(alfa.IDFornec, 8);
    EXPECT_EQ(alfa.CNPJCPF, QStringLiteral("12.ABC.345/01DE-35"));
    // The record still holds supplier 8 here, so a zero id shows that a miss empties it.
    alfa.GetByCNPJ(conn, QStringLiteral("00000000000000"));
    EXPECT_EQ(alfa.IDFornec, 0); // cleared first
    TFornecedorRecord porCodigo;
    porCodigo.GetByID(conn, 7);
    EXPECT_EQ(porCodigo.CNPJCPF, QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(porCodigo.Transporta.IDTransp, 0);

    // Stored bare, the reverse of the suppliers above; the masked search below must still find it,
    // and the record gives the document masked.
    conn.execute(QStringLiteral("INSERT INTO CAD_TRANSPORTADORA (CODIGO, NOME, CPF_CNPJ, END_UF) VALUES (3, 'RODO SUL', "
                                "'98765432000110', 'PR')"));
    TTransporta t;
    t.GetByCNPJ(conn, QStringLiteral("98.765.432/0001-10"));
    EXPECT_EQ(t.IDTransp, 3);
    EXPECT_EQ(t.UF, QStringLiteral("PR"));
    EXPECT_EQ(t.CNPJCPF, QStringLiteral("98.765.432/0001-10"));
    t.GetByID(conn, 4);
    EXPECT_EQ(t.IDTransp, 3); // not found: the record as it was
}

TEST_F(RegistrosTest, ClientePorDocumentoEPorCodigo)
{
    // Code 0 is a real customer, with spaces around the name and NULL in most columns.
    conn.execute(
        QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, NOME_FANTASIA, CPF_CNPJ, DDD_FONE, FONE, END_CEP, END_UF, "
                       "END_IDUF, EMAIL) VALUES (0, ' CONSUMIDOR ', NULL, NULL, NULL, NULL, NULL, 'SP', 35, NULL)"));
    // The trailing spaces in name and phone are there to be trimmed.
    conn.execute(
        QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, NOME_FANTASIA, CPF_CNPJ, DDD_FONE, FONE, END_CEP, END_UF, "
                       "END_IDUF, EMAIL) VALUES (10, 'MARIA D''AJUDA ', 'LOJA DA MARIA', '11.222.333/0001-81', '(41)', "
                       "'3333-4444 ', '80010-000', 'PR', 41, 'maria@x.com')"));
    conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ) VALUES (11, 'JOAO', '52998224725')"));

    TClienteRecord r;
    r.GetCliente(conn, QStringLiteral("11222333000181"));
    EXPECT_EQ(r.IDCliente, 10);
    EXPECT_EQ(r.Nome, QStringLiteral("MARIA D'AJUDA"));
    EXPECT_EQ(r.NomeFantasia, QStringLiteral("LOJA DA MARIA"));
    EXPECT_EQ(r.Email, QStringLiteral("maria@x.com"));
    // Area code and number joined, digits only: '(41)' and '3333-4444 ' give 4133334444.
    EXPECT_EQ(r.Fone, QStringLiteral("4133334444"));
    EXPECT_EQ(r.CEP, 80010000);
    // By document, the record holds the text searched for; by code, further down, it holds the
    // stored, masked one.
    EXPECT_EQ(r.Documento, QStringLiteral("11222333000181"));
    r.GetCliente(conn, QStringLiteral("529.982.247-25"));
    EXPECT_EQ(r.IDCliente, 0); // stored bare, not found by the masked text
    r.GetCliente(conn, QStringLiteral("52998224725"));
    EXPECT_EQ(r.IDCliente, 11);

    r.GetByID(conn, 10);
    EXPECT_EQ(r.Documento, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(r.NomeFantasia, QString()); // by code: no trade name nor e-mail
    EXPECT_EQ(r.IDUF, 41);
    r.GetByID(conn, 0);
    EXPECT_EQ(r.Nome, QStringLiteral("CONSUMIDOR"));
    // No such customer: name and state left by customer 0 must go, while the country returns to
    // its default.
    r.GetByID(conn, -1);
    EXPECT_EQ(r.Nome, QString());
    EXPECT_EQ(r.IDUF, 0);
    EXPECT_EQ(r.IDPais, 1058);
    EXPECT_EQ(r.Pais, QStringLiteral("BRASIL"));
}

} // namespace
