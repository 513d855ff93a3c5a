// The rules of the NF-e entry: the instalments (adding up to the note's total, none settled,
// a due day past the month's end on its last day, all or none written), an item deleted with
// the rest renumbered and the totals following, and the product search with the user's text
// as a parameter.
#include <gtest/gtest.h>
#include "NFeTeste.h"

#include "invoices/TEntradaNFe.h"

using namespace zorv;
using namespace zorv::test;

class EntradaNFeTest : public NFeTest {
protected:
    void SetUp() override
    {
        NFeTest::SetUp();
        cli = cliente();
    }
    TContextoOperacao contexto()
    {
        TContextoOperacao c;
        c.Empresa = CarregarDadosEmpresa(conn, 1);
        c.Terminal = QStringLiteral("CAIXA01");
        c.Usuario = 1;
        return c;
    }
    // A store-credit form with these day rows.
    int forma(std::initializer_list<int> dias, const db::Params& extras = {})
    {
        const int f = inserir(QStringLiteral("CAD_FORMAPAGTO"),
                              com({{QStringLiteral("CODIGO"), 40 + ++formas},
                                   {QStringLiteral("NOME"), QStringLiteral("PRAZO %1").arg(formas)},
                                   {QStringLiteral("TIPO_PAGAMENTO"), QStringLiteral("FPCREDITOLOJA")},
                                   {QStringLiteral("ATIVO"), QStringLiteral("SIM")}},
                                  extras));
        for (int d : dias)
            conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (:C, :D)"),
                         {{QStringLiteral("C"), f}, {QStringLiteral("D"), d}});
        return f;
    }
    int cli = 0, formas = 0;
};

TEST_F(EntradaNFeTest, InstalmentsAddUpToTheNoteAndAreNotSettled)
{
    struct Caso {
        const char* nome;
        std::initializer_list<int> dias;
        db::Params extras;
        const char* total;
        QDate emissao;
        std::vector<const char*> valores;
        std::vector<QDate> vencimentos;
        const char* mensagem; // a refusal: no row
    };
    const Caso casos[] = {
        {"three terms", {0, 30, 60}, {}, "100", QDate(2025, 1, 10), {"33.33", "33.33", "33.34"},
         {QDate(2025, 1, 10), QDate(2025, 2, 9), QDate(2025, 3, 11)}, nullptr},
        // the form's surcharge does not change what the note is worth: vPag = vNF
        {"surcharge", {30, 60}, {{QStringLiteral("ACRESCIMO"), Money(10)}}, "100", QDate(2025, 1, 10), {"50.00", "50.00"},
         {QDate(2025, 2, 9), QDate(2025, 3, 11)}, nullptr},
        {"due day past the month's end", {30}, {{QStringLiteral("VENCIMENTO_DIA"), 31}}, "80", QDate(2025, 1, 5), {"80.00"},
         {QDate(2025, 2, 28)}, nullptr},
        {"minimum instalment", {0, 30, 60}, {{QStringLiteral("PARCELAMINIMA"), Money(50)}}, "100", QDate(2025, 1, 10), {}, {},
         "Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima exigida...: R$ 50,00\r\n"
         "Parcela do cliente.......: R$ 33,33"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int f = forma(c.dias, c.extras);
        const int v = nota(cli, f, 0, {{QStringLiteral("TOTAL_NF"), m(c.total)}, {QStringLiteral("EMISSAO"), c.emissao}});
        TEntradaNFe e(conn, contexto());
        const TResultadoParcelas r = e.GerarParcelas(v);
        if (c.mensagem) {
            EXPECT_FALSE(r.Gerou);
            EXPECT_EQ(r.Mensagem, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(r.Titulo, QStringLiteral("Contas a Receber"));
            EXPECT_EQ(e.SomarParcelas(v), Money());
            continue;
        }
        ASSERT_TRUE(r.Gerou) << r.Mensagem.toStdString();
        db::Query q(conn, QStringLiteral("SELECT VALOR, VENCIMENTO, QUITADO, DOCUMENTO, HISTORICO, ESPECIE, TIPO, VALOR_SALDO "
                                         "FROM FIN_CTARECEBER WHERE IDVENDA = :V ORDER BY PARCELA"));
        q.bind(QStringLiteral("V"), v).open();
        for (size_t i = 0; i < c.valores.size(); ++i) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toMoney(), m(c.valores[i]));
            EXPECT_EQ(q.value(1).toDate(), c.vencimentos[i]);
            EXPECT_EQ(q.value(2).toString(), QStringLiteral("NAO"));
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("%1/%2").arg(v).arg(i + 1, 3, 10, QLatin1Char('0')));
            EXPECT_EQ(q.value(4).toString(), QStringLiteral("ORIGEM: NF-e | CÓDIGO DA VENDA: %1").arg(v));
            EXPECT_EQ(q.value(5).toString(), QStringLiteral("CREDITOLOJA"));
            EXPECT_EQ(q.value(6).toString(), QStringLiteral("RECEBER"));
            EXPECT_EQ(q.value(7).toMoney(), m(c.valores[i]));
        }
        EXPECT_FALSE(q.next());
        EXPECT_EQ(e.SomarParcelas(v), m(c.total));
        EXPECT_EQ(e.GerarParcelas(v).Mensagem, QStringLiteral("Fatura já existe"));
        e.ExcluirParcelas(v);
        EXPECT_EQ(e.SomarParcelas(v), Money());
    }
}

TEST_F(EntradaNFeTest, DeletingAnItemRenumbersTheRestAndTheTotalsFollow)
{
    produto(QStringLiteral("P1"));
    produto(QStringLiteral("P2"), {{QStringLiteral("PRC_VENDA"), Money(20)}});
    produto(QStringLiteral("P3"), {{QStringLiteral("PRC_VENDA"), Money(30)}});
    produto(QStringLiteral("P4"), {{QStringLiteral("PRC_VENDA"), Money(40)}});
    const int v = nota(cli, 1, 0);
    itens(v, {TNovoItemNFe(QStringLiteral("P1"), Money(1)), TNovoItemNFe(QStringLiteral("P2"), Money(1)),
              TNovoItemNFe(QStringLiteral("P3"), Money(1)), TNovoItemNFe(QStringLiteral("P4"), Money(1))});
    TEntradaNFe(conn, contexto()).ExcluirItem(v, 2);
    db::Query q(conn, QStringLiteral("SELECT ITEM, REFERENCIA_PRODUTO FROM VENDAS_ITENS WHERE CODIGO = :V ORDER BY ITEM"));
    q.bind(QStringLiteral("V"), v).open();
    QStringList itens;
    while (q.next()) itens << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString().trimmed());
    EXPECT_EQ(itens, (QStringList{QStringLiteral("1:P1"), QStringLiteral("2:P3"), QStringLiteral("3:P4")}));
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "TOTAL_NF").toMoney(),
              conn.scalar(QStringLiteral("SELECT SUM(VLR_TOTAL) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), v}}).toMoney());
    EXPECT_EQ(coluna(QStringLiteral("VENDAS"), v, "VALOR_PRODUTOS").toMoney(), Money(80));
}

TEST_F(EntradaNFeTest, ProductSearchTakesTheTextAsAParameter)
{
    const int cafe = produto(QStringLiteral("78910"), {{QStringLiteral("DESCRICAO"), QStringLiteral("CAFE TORRADO")},
                                                       {QStringLiteral("ESTOQUESALDO"), Money(5)}});
    const int camisa = produto(QStringLiteral("CAM01"), {{QStringLiteral("DESCRICAO"), QStringLiteral("CAMISA POLO")},
                                                         {QStringLiteral("ESTOQUESALDO"), Money(0)}});
    const int agua = produto(QStringLiteral("555"), {{QStringLiteral("DESCRICAO"), QStringLiteral("D'AGUA MINERAL")},
                                                     {QStringLiteral("ESTOQUESALDO"), Money(3)}});
    produto(QStringLiteral("CAM02"), {{QStringLiteral("DESCRICAO"), QStringLiteral("CAMA INATIVA")}, {QStringLiteral("ATIVO"), QStringLiteral("NAO")}});
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891234567895')"),
                 {{QStringLiteral("P"), agua}});
    conn.execute(QStringLiteral("INSERT INTO CAD_PRODUTOS_CODBARRAS (ID_PRODUTO, COD_BARRAS) VALUES (:P, '7891234567000')"),
                 {{QStringLiteral("P"), agua}});
    auto codigos = [&](const QString& texto) {
        std::vector<int> r;
        for (const TProdutoPesquisa& p : TEntradaNFe(conn, contexto()).PesquisarProdutos(texto)) r.push_back(p.Codigo);
        return r;
    };
    EXPECT_EQ(codigos(QStringLiteral("3*7891")), (std::vector<int>{cafe, agua})); // by description, one row per product
    EXPECT_EQ(codigos(QStringLiteral("cam")), (std::vector<int>{camisa}));
    EXPECT_EQ(codigos(QStringLiteral("d'agua")), (std::vector<int>{agua}));
    EXPECT_TRUE(codigos(QStringLiteral("x' OR '1'='1")).empty());
    empresa(QStringLiteral("CONF_ESTOQUENEGATIVO = 'NAO'"));
    EXPECT_TRUE(codigos(QStringLiteral("cam")).empty());
}
