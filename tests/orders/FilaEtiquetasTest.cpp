// The label tables against a database at the program's schema version: layouts stored and read
// back in one posting; the print queue of a company and terminal (a quantity n queues n labels,
// which print as n labels on the label printer and on pages, never n x n); the marks cleared
// for the company only; the queue emptied for this company and terminal only; searches whose
// text is a parameter; the products of the company.
#include "BancoEtiquetas.h"
#include "LabelChecks.h"
#include "orders/TEtiquetasDados.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/report/LabelSheet.h"
#include <gtest/gtest.h>

using namespace zorv;

namespace {

class FilaEtiquetasTest : public test::EtiquetasTest {
protected:
    // Builds a layout in memory only; GravarModelo is what stores it. Settings not named here,
    // such as origin and bar width, keep what Novo gives.
    TModeloEtiqueta modelo(int colunas)
    {
        TModeloEtiqueta m = TModeloEtiqueta::Novo();
        m.DESCRICAO = QStringLiteral("GÔNDOLA");
        m.COLUNAS = colunas;
        m.AdicionarCampo(campo("DESCRIÇÃO", 2, 2, "3"));
        m.AdicionarCampo(campo("PREÇO", 6, 2, "4"));
        m.AdicionarCampo(campo("CÓDIGO DE BARRA", 12, 2, "2"));
        return m;
    }
    // Static because it needs nothing from the fixture. The font is text here, not a number.
    static TCampoEtiqueta campo(const char* nome, int linha, int coluna, const char* fonte)
    {
        TCampoEtiqueta c;
        c.DESCRICAO = QString::fromUtf8(nome);
        c.LINHA = linha;
        c.COLUNA = coluna;
        c.FONTES = QString::fromLatin1(fonte);
        return c;
    }
    std::vector<TItemFilaEtiqueta> fila(const QString& terminal = QStringLiteral("CAIXA01"), int empresa = 1)
    {
        // Called without search mode and text, so it loads the whole queue of that company and
        // terminal.
        return TEtiquetasDados::CarregarFila(conn, empresa, terminal);
    }
};

} // namespace

TEST_F(FilaEtiquetasTest, LayoutsAreStoredWholeAndReadBack)
{
    TModeloEtiqueta m = modelo(2);
    // A setting the helper leaves alone, changed on one field to show that it survives storing and
    // loading.
    m.Campos[0].CARACTERES = 12;
    TEtiquetasDados::GravarModelo(conn, m, QStringLiteral("ADMINISTRADOR"));
    // GravarModelo writes the new codes into the object it is given, for the layout and for each
    // field. The rest of the test needs m.CODIGO, so a missing one ends it here.
    ASSERT_GT(m.CODIGO, 0);
    for (const TCampoEtiqueta& c : m.Campos) EXPECT_GT(c.CODIGO, 0);

    TModeloEtiqueta lido = TEtiquetasDados::CarregarModelo(conn, m.CODIGO);
    EXPECT_EQ(lido.DESCRICAO, QStringLiteral("GÔNDOLA"));
    // Origin and bar width were not set by modelo, so these are the defaults of a new layout,
    // stored and read back.
    EXPECT_EQ(lido.ORIGEM, QStringLiteral("ogTop"));
    EXPECT_EQ(lido.BARRA_FINA, 1);
    EXPECT_EQ(lido.COLUNAS, 2);
    ASSERT_EQ(lido.Campos.size(), 3u);
    EXPECT_EQ(lido.Campos[0].CARACTERES, 12);
    // The column name is derived from the label's wording: "CÓDIGO DE BARRA" gives CODIGO_BARRA,
    // so accents and the "DE" are dropped.
    EXPECT_EQ(lido.Campos[2].CAMPO, QStringLiteral("CODIGO_BARRA"));
    // No WHERE is needed, as this layout is the only one in the table.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT USUARIO_CRIACAO FROM ETIQUETAS")).toString(), QStringLiteral("ADMINISTRADOR"));

    // A field removed, one renamed, one added and the size changed: stored together.
    lido.Campos.erase(lido.Campos.begin() + 1);
    // With the price field erased, index 0 is still the description and index 1 is now the
    // barcode. Only DESCRICAO is changed; CAMPO is expected to follow it to PRECO_ATACADO.
    lido.Campos[0].DESCRICAO = QStringLiteral("PREÇO ATACADO");
    lido.AdicionarCampo(campo("UNIDADE", 20, 2, "2"));
    lido.LARGURA = 62.5;
    TEtiquetasDados::GravarModelo(conn, lido, QStringLiteral("ADMINISTRADOR"));
    const TModeloEtiqueta depois = TEtiquetasDados::CarregarModelo(conn, m.CODIGO);
    EXPECT_EQ(depois.LARGURA, 62.5);
    // Three fields, less the price, plus the unit, makes three again, with the new one last.
    ASSERT_EQ(depois.Campos.size(), 3u);
    EXPECT_EQ(depois.Campos[0].CAMPO, QStringLiteral("PRECO_ATACADO"));
    EXPECT_EQ(depois.Campos[2].DESCRICAO, QStringLiteral("UNIDADE"));
    // Counted over the whole table, so the row of the removed field must really be gone and the
    // kept ones must not have been inserted twice.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_CAMPOS")), 3);

    // A failure stores nothing: the layout keeps its stored form.
    TModeloEtiqueta ruim = depois;
    // Two hundred characters are more than the column takes, so the database itself refuses the
    // posting.
    ruim.DESCRICAO = QString(200, u'X');
    EXPECT_THROW(TEtiquetasDados::GravarModelo(conn, ruim, QStringLiteral("ADMINISTRADOR")), DatabaseError);
    EXPECT_EQ(TEtiquetasDados::CarregarModelo(conn, m.CODIGO).DESCRICAO, QStringLiteral("GÔNDOLA"));
    // Storing a layout that already has a code updates it: two successful postings and one refused
    // leave a single layout.
    EXPECT_EQ(TEtiquetasDados::ListarModelos(conn).size(), 1u);
    // Having no layout of the type is an ordinary answer that tests as false, not an exception.
    EXPECT_FALSE(TEtiquetasDados::ModeloDoTipo(conn, QStringLiteral("CAIXA")));
}

TEST_F(FilaEtiquetasTest, AQuantityQueuesThatManyLabelsWhichPrintOnceEach)
{
    const int cafe = produto(QStringLiteral("CAFÉ 500G"), QStringLiteral("7891000100011"), "18,90");
    const int acucar = produto(QStringLiteral("AÇÚCAR 1KG"), QStringLiteral("7891000100028"), "4,79");
    const int outra = produto(QStringLiteral("ARROZ 5KG"), {}, "25", 2);
    // The result is the number of rows queued: two products times three labels each.
    EXPECT_EQ(TEtiquetasDados::AdicionarFila(conn, 1, QStringLiteral("CAIXA01"), {cafe, acucar}, 3), 6);
    // Each row is one label, and says so: quantity 1, as it prints.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_IMPRESSAO WHERE QTD = 1 AND FK_EMPRESA = 1 AND "
                                    "NOME_TERMINAL = 'CAIXA01'")),
              6);
    // The three products were created marked. Queuing clears coffee and sugar, so the one left is
    // the rice of company 2, which the next check names.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE ETQ = 'SIM'")), 1) << "the marks of company 1 only";
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT ETQ FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), outra}}).toString(),
        QStringLiteral("SIM"));
    // Another company's product is not queued by this company.
    EXPECT_EQ(TEtiquetasDados::AdicionarFila(conn, 1, QStringLiteral("CAIXA01"), {outra}, 2), 0);

    const std::vector<TItemFilaEtiqueta> itens = fila();
    // Still six, so the refused rice added no row; the checks below index up to 5 and need this to
    // hold.
    ASSERT_EQ(itens.size(), 6u);
    EXPECT_EQ(itens[0].DESCRICAO, QStringLiteral("CAFÉ 500G"));
    EXPECT_EQ(itens[0].GRUPO, QStringLiteral("MERCEARIA"));
    // Rows come grouped by product in the order given: 0 to 2 are coffee, 3 to 5 sugar.
    EXPECT_EQ(itens[5].PRC_VENDA, Money::parse(QStringLiteral("4,79")));

    // Two across: six labels are three rows, printed once each, on the printer and on pages.
    const TModeloEtiqueta m = modelo(2);
    std::vector<devices::LabelContent> etiquetas;
    for (const TItemFilaEtiqueta& i : itens) etiquetas.push_back(m.Conteudo(i));
    // With two columns the six contents pair up as coffee and coffee, coffee and sugar, sugar and
    // sugar. Each pair is one printed row, which the reader counts as one label.
    const test::LabelStream zpl = test::parseZpl(devices::labelCommands(m.Impressora(), m.Formato(), etiquetas));
    EXPECT_TRUE(zpl.error.isEmpty()) << zpl.error.toStdString();
    EXPECT_EQ(zpl.labels, 3);
    // Three coffee barcodes, one per queued row. The command carries twelve digits of
    // 7891000100011; the thirteenth is the EAN-13 check digit, which follows from the others.
    EXPECT_EQ(zpl.barcodes().count(QStringLiteral("EAN-13:789100010001")), 3);
    EXPECT_EQ(zpl.texts().count(QStringLiteral("R$ 18,90")), 3);
    // On pages a row of two labels takes one page, so the count is again 6 / 2 = 3.
    EXPECT_EQ(report::LabelSheet(m.Impressora(), m.Formato(), etiquetas).pageCount(), 3);

    // Each case breaks one rule only: quantity 0 with a product chosen, then quantity 2 with none
    // chosen.
    for (const auto& [quantidade, mensagem] :
         {std::pair{0, "Informe a quantidade"}, std::pair{2, "Selecione pelo menos um produto para adicionar"}}) {
        // Caught by hand because the message shown to the user is checked as well as the type.
        // Reaching ADD_FAILURE means nothing was thrown.
        try {
            TEtiquetasDados::AdicionarFila(conn, 1, QStringLiteral("CAIXA01"),
                                           quantidade ? std::vector<int>{} : std::vector<int>{cafe}, quantidade);
            ADD_FAILURE() << mensagem;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(mensagem));
        }
    }
    EXPECT_EQ(fila().size(), 6u) << "a refused addition adds nothing";
}

TEST_F(FilaEtiquetasTest, MarkedProductsAndClearingStayInTheirCompanyAndTerminal)
{
    // Of the four products only DETERGENTE and AGUA are both marked and in company 1; SABAO is
    // unmarked and SUCO belongs to company 2.
    const int a = produto(QStringLiteral("DETERGENTE"), {}, "2,5", 1, "LIMPEZA", "SIM");
    produto(QStringLiteral("SABAO"), {}, "3", 1, "LIMPEZA", "NAO");
    const int c = produto(QStringLiteral("AGUA"), {}, "1", 1, "BEBIDAS", "SIM");
    const int d = produto(QStringLiteral("SUCO"), {}, "6", 2, "BEBIDAS", "SIM");
    // Two marked products, two labels each.
    EXPECT_EQ(TEtiquetasDados::AdicionarMarcados(conn, 1, QStringLiteral("CAIXA01"), 2), 4);
    std::vector<int> produtos;
    for (const TItemFilaEtiqueta& i : fila()) produtos.push_back(i.FK_PRODUTO);
    // Both labels of a product stand together, and the order is that of creation: by description
    // AGUA would have come first.
    EXPECT_EQ(produtos, (std::vector<int>{a, a, c, c}));
    try {
        // The first call cleared the marks it used, so the same call now finds nothing and must
        // say so instead of queuing zero rows silently.
        TEtiquetasDados::AdicionarMarcados(conn, 1, QStringLiteral("CAIXA01"), 1);
        ADD_FAILURE() << "the marks were cleared";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum produto marcado para etiqueta."));
    }

    // Each of these two queues differs from the cleared one in a single part of its key, terminal
    // or company, so clearing by only one of the two would empty one of them.
    TEtiquetasDados::AdicionarFila(conn, 1, QStringLiteral("CAIXA02"), {a}, 1);
    TEtiquetasDados::AdicionarFila(conn, 2, QStringLiteral("CAIXA01"), {d}, 1);
    TEtiquetasDados::LimparFila(conn, 1, QStringLiteral("CAIXA01"));
    EXPECT_TRUE(fila().empty());
    EXPECT_EQ(fila(QStringLiteral("CAIXA02")).size(), 1u) << "another terminal's queue stays";
    EXPECT_EQ(fila(QStringLiteral("CAIXA01"), 2).size(), 1u) << "another company's queue stays";
}

TEST_F(FilaEtiquetasTest, SearchTextsAreParametersNeverSql)
{
    // The apostrophe would end the literal early if a search text were pasted into the SQL.
    const int a = produto(QStringLiteral("D'AGUA MINERAL"), QStringLiteral("7891000100011"), "2", 1, "BEBIDAS");
    const int b = produto(QStringLiteral("FEIJÃO"), QStringLiteral("7891000100028"), "8", 1, "MERCEARIA");
    TEtiquetasDados::AdicionarFila(conn, 1, QStringLiteral("CAIXA01"), {a, b}, 1);
    // Queue codes are generated, so the first one is read back for the search by code.
    const int primeiro = fila()[0].CODIGO;
    // For a code, an empty text means no filter and gives both rows, while a text that is not a
    // number gives none and no error. The barcode "78910001000" is the shared start of both
    // products' codes, 7891000100011 and 7891000100028, hence two rows.
    struct Caso {
        TBuscaFila modo;
        QString texto;
        int linhas;
    } casos[] = {
        {TBuscaFila::bfCodigo, QString::number(primeiro), 1},
        {TBuscaFila::bfCodigo, QStringLiteral("1 OR 1=1"), 0},
        {TBuscaFila::bfCodigo, QStringLiteral("ABC"), 0},
        {TBuscaFila::bfCodigo, QString(), 2},
        {TBuscaFila::bfDescricao, QStringLiteral("D'AG"), 1},
        {TBuscaFila::bfDescricao, QStringLiteral("' OR ''='"), 0},
        {TBuscaFila::bfCodigoBarra, QStringLiteral("78910001000"), 2},
        {TBuscaFila::bfGrupo, QStringLiteral("beb"), 1},
        // What is typed matches itself: "%" and "_" are no wildcards.
        {TBuscaFila::bfDescricao, QStringLiteral("%"), 0},
        {TBuscaFila::bfDescricao, QStringLiteral("_'AG"), 0},
        {TBuscaFila::bfCodigoBarra, QStringLiteral("7891%"), 0},
        {TBuscaFila::bfGrupo, QString(100, u'_'), 0},
        {TBuscaFila::bfDescricao, QStringLiteral("feijao"), 1}, // accents and case ignored
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // The same search runs three ways, as a list, as a dataset and as a list made from that
        // dataset, and the three must agree on the number of rows.
        EXPECT_EQ(int(TEtiquetasDados::CarregarFila(conn, 1, QStringLiteral("CAIXA01"), c.modo, c.texto).size()), c.linhas);
        db::Dataset ds(&conn);
        TEtiquetasDados::AbrirFila(ds, 1, QStringLiteral("CAIXA01"), c.modo, c.texto);
        EXPECT_EQ(ds.recordCount(), c.linhas);
        EXPECT_EQ(TEtiquetasDados::ItensDaFila(ds).size(), size_t(c.linhas));
    }

    // A product of company 2 with no filter of its own to exclude it: the searches that expect 2
    // rows would give 3 if the company were ignored.
    produto(QStringLiteral("OUTRA EMPRESA"), {}, "1", 2);
    db::Dataset produtos(&conn);
    // With bpNenhuma the text is ignored, so "XYZ" still lists both products. "REF_D" would match
    // "REF-D'A", and "_89" both barcodes, if the underscore stood for any character; as plain text
    // they match nothing.
    const struct {
        TBuscaProduto modo;
        const char* texto;
        int linhas;
    } buscas[] = {{TBuscaProduto::bpNenhuma, "XYZ", 2},        {TBuscaProduto::bpCodigo, "", 2},
                  {TBuscaProduto::bpReferencia, "REF-D'A", 1}, {TBuscaProduto::bpDescricao, "feijao", 1},
                  {TBuscaProduto::bpGrupo, "MERC", 1},         {TBuscaProduto::bpCodigoBarra, "789", 2},
                  {TBuscaProduto::bpDescricao, "%", 0},        {TBuscaProduto::bpReferencia, "REF_D", 0},
                  {TBuscaProduto::bpCodigoBarra, "_89", 0}};
    for (const auto& s : buscas) {
        SCOPED_TRACE(s.texto);
        // One dataset serves every case, so AbrirProdutos must replace the previous search
        // completely.
        TEtiquetasDados::AbrirProdutos(produtos, 1, s.modo, QString::fromUtf8(s.texto));
        EXPECT_EQ(produtos.recordCount(), s.linhas);
    }
    TEtiquetasDados::AbrirProdutos(produtos, 1, TBuscaProduto::bpCodigo, QString::number(b));
    ASSERT_EQ(produtos.recordCount(), 1);
    // The product holds only the group's code; the dataset is expected to bring its description
    // along.
    EXPECT_EQ(produtos.value(QStringLiteral("GRUPO_SL")).toString(), QStringLiteral("MERCEARIA"));
}
