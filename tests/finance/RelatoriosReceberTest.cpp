// The receivables reports and the payment booklet on a fresh database with two companies: the
// rows each report reads for the filters of the dialog, their sums (an empty sum is 0), and
// the PDF read back with pdftotext: rows, sums, page numbers and the company at the foot; the
// booklet of one sale's instalments, never those of another company's or another customer's
// sale that carry the same number.
#include "BancoDominio.h"
#include "PrintChecks.h"
#include <gtest/gtest.h>

#include "domain/TRelatoriosReceber.h"
#include "finance/ui/TFrmRelReceb_Extrato.h"
#include "finance/ui/TFrmRelatorioCarne.h"

#include <functional>

using zorv::Money;
using namespace zorv::test;

namespace {

// Titles are inserted through titulo, read back through TRelatoriosReceber and compared as rows
// and sums; the same result is then handed to a print form, turned into a PDF and checked as text.
// The data checks come before the PDF checks in each test, so they still run where pdftotext is
// not available. Expected figures all follow from the amounts seeded here, so changing a fixture
// row means recomputing the sums in the tests that use it.
class RelatoriosReceberTest : public DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        // Customer 12 has a full address because the booklet prints it as one line on each slip.
        conn.execute(QStringLiteral(
            "INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ, END_ENDERECO, END_NUMERO, END_BAIRRO, END_CIDADE, END_UF, "
            "END_CEP, BLOQUEADO) VALUES (12, 'JOAO DA SILVA', '123.456.789-09', 'RUA DAS FLORES', '45', 'CENTRO', "
            "'CAMPINAS', 'SP', '13010-000', 'NAO')"));
        // Customer 13 is blocked with 'S' rather than 'SIM'. The credit restriction filter takes
        // the value SIM and must still find this customer, so the two spellings have to count as
        // the same.
        conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, CPF_CNPJ, BLOQUEADO) "
                                    "VALUES (13, 'MARIA SOUZA', '987.654.321-00', 'S')"));
    }

    // Tests name only the fields that matter to them, and designated initializers must follow the
    // declaration order. The text fields are plain pointers, so the strings behind them must live
    // until titulo returns.
    struct Titulo {
        int empresa = 1;
        int cliente = 12;
        const char* documento = "";
        int vencimento = 0; // days from today
        const char* valor = "0";
        const char* pago = "0";
        const char* quitado = "NAO";
        // For the seller, the sale and the invoice number, 0 or a null pointer means the column is
        // stored as NULL, not as zero or empty text.
        int vendedor = 0;
        int idvenda = 0;
        const char* notafiscal = nullptr;
        int parcela = 1;
        const char* historico = "";
    };
    // Returns the CODIGO the database generated, which the booklet test needs to choose an
    // instalment.
    int titulo(const Titulo& t)
    {
        const QDate hoje = QDate::currentDate();
        // Wrapping in QByteArray compares the characters; comparing the two pointers would not.
        // Only SIM counts as settled, so a CENCELADO title keeps its full balance and gets no
        // payment date.
        const bool pago = QByteArray(t.quitado) == "SIM";
        using zorv::db::Value;
        // The issue date is 30 days ago for every title and the payment date 3 days ago for
        // settled ones, which the cases by issue and payment date rely on. The balance is either 0
        // or the whole amount: a partial pago would not reduce it.
        return conn
            .scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, IDVENDA, DOCUMENTO, NOTAFISCAL, "
                                   "PARCELA, DATA, VENCIMENTO, DATA_PAGTO, VALOR, VALOR_PAGO, VALOR_SALDO, QUITADO, ESPECIE, "
                                   "HISTORICO) VALUES (:E, :C, :V, :IDV, :D, :NF, :P, :DATA, :VENC, :PAGTO, :VALOR, :PAGO, "
                                   ":SALDO, :Q, 'CREDITOLOJA', :H) RETURNING CODIGO"),
                    {{QStringLiteral("E"), t.empresa},
                     {QStringLiteral("C"), t.cliente},
                     {QStringLiteral("V"), t.vendedor ? Value(t.vendedor) : Value()},
                     {QStringLiteral("IDV"), t.idvenda ? Value(t.idvenda) : Value()},
                     {QStringLiteral("D"), QString::fromUtf8(t.documento)},
                     {QStringLiteral("NF"), t.notafiscal ? Value(QString::fromUtf8(t.notafiscal)) : Value()},
                     {QStringLiteral("P"), t.parcela},
                     {QStringLiteral("DATA"), hoje.addDays(-30)},
                     {QStringLiteral("VENC"), hoje.addDays(t.vencimento)},
                     {QStringLiteral("PAGTO"), pago ? Value(hoje.addDays(-3)) : Value()},
                     {QStringLiteral("VALOR"), m(t.valor)},
                     {QStringLiteral("PAGO"), m(t.pago)},
                     {QStringLiteral("SALDO"), pago ? m("0") : m(t.valor)},
                     {QStringLiteral("Q"), QString::fromUtf8(t.quitado)},
                     {QStringLiteral("H"), QString::fromUtf8(t.historico)}})
            .toInt();
    }
    // Titles of company 1 in the default period, one settled, two open (one of a blocked
    // customer), and what no report of company 1 lists: another company's, a cancelled one,
    // and one due beyond the period.
    void carteira()
    {
        // A-1, B-1 and C-1 add up to 350, of which 100 is paid, leaving 250 open. C-1 is alone in
        // having customer 13 and seller 3, so those filters single it out.
        titulo({.documento = "A-1", .vencimento = -5, .valor = "100", .pago = "100", .quitado = "SIM", .historico = "VENDA 1"});
        titulo({.documento = "B-1", .vencimento = 10, .valor = "200", .historico = "VENDA 2"});
        titulo({.cliente = 13, .documento = "C-1", .vencimento = 20, .valor = "50", .vendedor = 3, .historico = "VENDA 3"});
        titulo({.empresa = 2, .documento = "D-1", .vencimento = 1, .valor = "999"});
        titulo({.documento = "E-1", .vencimento = 2, .valor = "70", .quitado = "CENCELADO"});
        // Due 200 days ahead, it falls outside the 90 days of the default filter, yet its issue
        // date is the same as the others'. The issue date case therefore does list it.
        titulo({.documento = "F-1", .vencimento = 200, .valor = "30"});
    }
    // The window of the dialog's defaults, for company 1. The other fields keep the struct's own
    // defaults, with the "all" boxes checked, so a test narrows the report by unchecking a box and
    // giving a code.
    static TFiltroRelatorioReceber filtro()
    {
        TFiltroRelatorioReceber f;
        f.Empresa = 1;
        f.DataIni = QDate::currentDate().addDays(-90);
        f.DataFim = QDate::currentDate().addDays(90);
        return f;
    }
    // Keeps the order of the report's rows, so comparing the list also checks the sorting.
    static QStringList documentos(const TRelatorioReceber& r)
    {
        QStringList d;
        for (const auto& l : r.Linhas) d << l.Documento;
        return d;
    }
};

TEST_F(RelatoriosReceberTest, StatementAndOpenTitlesPrintTheirRowsSumsAndCompany)
{
    carteira();
    // A fixed issue time makes the printed heading predictable. It plays no part in choosing rows,
    // whose dates are relative to today.
    const QDateTime emissao(QDate(2026, 12, 13), QTime(10, 20, 30));
    const TRelatorioReceber extrato = TRelatoriosReceber::Gerar(conn, TTipoRelatorioReceber::Extrato, filtro());
    EXPECT_EQ(documentos(extrato), QStringList({"A-1", "B-1", "C-1"})) << "ordered by due date";
    EXPECT_EQ(extrato.TotalTitulos, m("350"));
    EXPECT_EQ(extrato.TotalPago, m("100"));
    EXPECT_EQ(extrato.Saldo(), m("250"));

    // Without the tool the test ends here, after the rows and sums have been checked.
    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    const QByteArray pdf = zorv::report::toPdf(TFrmRelReceb_Extrato(extrato, emissao));
    EXPECT_EQ(pdfPages(pdf), 1);
    QString t = pdfText(pdf, true);
    SCOPED_TRACE(t.toStdString());
    // The same figure appears several times, so the order carries the meaning. For A-1 the four
    // amounts are instalment 100,00, expenses 0,00, received 100,00 and remaining 0,00; at the end
    // 350,00 less 100,00 gives 250,00.
    expectInOrder(t, {"Emissão: 13/12/2026-10:20:30",
                      "Extrato de Contas a Receber",
                      "Pagina: 1 de 1",
                      "Dt. Emissão",
                      "Duplicata",
                      "Cliente",
                      "Dt. Vencto",
                      "Vlr Parcela",
                      "Vlr. Despsa",
                      "Vlr Recebido",
                      "Vlr Restante",
                      "Situação",
                      "A-1",
                      "JOAO DA SILVA",
                      "100,00",
                      "0,00",
                      "100,00",
                      "0,00",
                      "PAGO",
                      "B-1",
                      "200,00",
                      "RECEBER",
                      "C-1",
                      "MARIA SOUZA",
                      "50,00",
                      "RECEBER",
                      "A Receber",
                      "350,00",
                      "Valor Pago:",
                      "100,00",
                      "Saldo a Receber:",
                      "250,00"});
    // 999,00 is the amount of D-1, so a row of the other company would show even if its document
    // were cut off.
    for (const char* fora : {"D-1", "E-1", "F-1", "999,00"}) EXPECT_FALSE(t.contains(QString::fromUtf8(fora))) << fora;

    // The open-titles report leaves out the settled A-1, so its total is 200 + 50 = 250.
    const TRelatorioReceber abertos = TRelatoriosReceber::Gerar(conn, TTipoRelatorioReceber::Receber, filtro());
    EXPECT_EQ(documentos(abertos), QStringList({"B-1", "C-1"}));
    EXPECT_EQ(abertos.TotalTitulos, m("250"));
    t = pdfText(zorv::report::toPdf(TFrmRelReceb_Receber(abertos, emissao)), true);
    expectInOrder(t, {"Emissão: 13/12/2026-10:20:30",
                      "Contas a Receber",
                      "Pagina: 1 de 1",
                      "DOC",
                      "Cliente",
                      "Histórico",
                      "Vencimento",
                      "Borderô",
                      "Valor",
                      "B-1",
                      "JOAO DA SILVA",
                      "VENDA 2",
                      "NAO",
                      "200,00",
                      "C-1",
                      "MARIA SOUZA",
                      "VENDA 3",
                      "50,00",
                      "Totais =>",
                      "250,00",
                      "MERCADO CENTRAL LTDA"});
    EXPECT_FALSE(t.contains(QStringLiteral("A-1")));
}

TEST_F(RelatoriosReceberTest, FiltersOfTheDialogChooseTheRows)
{
    carteira();
    struct Caso {
        const char* nome;
        // Each case changes a fresh default filter, so nothing carries over from one case to the
        // next.
        std::function<void(TFiltroRelatorioReceber&)> ajuste;
        TTipoRelatorioReceber tipo;
        QStringList docs;
        const char* total;
        const char* pago;
    } casos[] = {
        {"customer 12",
         [](auto& f) {
             // The blanks around the code are trimmed before it is used. Customer 12 owns A-1 and
             // B-1, hence 100 + 200 = 300.
             f.ChkClientes = false;
             f.Cliente = QStringLiteral(" 12 ");
         },
         TTipoRelatorioReceber::Extrato,
         {"A-1", "B-1"},
         "300",
         "100"},
        {"unchecked box, empty code: no filter",
         [](auto& f) {
             // A code of blanks only counts as empty and adds no condition, so the result is the
             // same as with the box checked.
             f.ChkClientes = false;
             f.Cliente = QStringLiteral("  ");
         },
         TTipoRelatorioReceber::Extrato,
         {"A-1", "B-1", "C-1"},
         "350",
         "100"},
        {"a code that is no number filters by 0",
         [](auto& f) {
             // The text becomes 0 and still filters. No title has customer 0, so the report is
             // empty rather than listing everybody's.
             f.ChkClientes = false;
             f.Cliente = QStringLiteral("abc");
         },
         TTipoRelatorioReceber::Receber,
         {},
         "0",
         "0"},
        {"a checked box ignores its code",
         [](auto& f) { f.Cliente = QStringLiteral("13"); },
         TTipoRelatorioReceber::Receber,
         {"B-1", "C-1"},
         "250",
         "0"},
        {"seller 3",
         [](auto& f) {
             // A-1 and B-1 have a NULL seller, which matches no code.
             f.ChkRepres = false;
             f.Vendedor = QStringLiteral("3");
         },
         TTipoRelatorioReceber::Receber,
         {"C-1"},
         "50",
         "0"},
        {"blocked customers",
         [](auto& f) { f.RestricaoCredito = QStringLiteral("SIM"); },
         TTipoRelatorioReceber::Extrato,
         {"C-1"},
         "50",
         "0"},
        {"customers not blocked",
         [](auto& f) { f.RestricaoCredito = QStringLiteral("NAO"); },
         TTipoRelatorioReceber::Receber,
         {"B-1"},
         "200",
         "0"},
        {"payment date: titles never paid are outside any period",
         [](auto& f) { f.AgruparIndex = 2; },
         TTipoRelatorioReceber::Extrato,
         {"A-1"},
         "100",
         "100"},
        {"issue date",
         [](auto& f) {
             // Both ends are the same day, which shows that the period includes its limits. All
             // titles were issued that day, but D-1 belongs to company 2, E-1 is cancelled and A-1
             // is settled, leaving 200 + 30 + 50 = 280.
             f.AgruparIndex = 1;
             f.DataIni = f.DataFim = QDate::currentDate().addDays(-30);
         },
         TTipoRelatorioReceber::Receber,
         {"B-1", "F-1", "C-1"},
         "280",
         "0"},
        {"payment form 7, wallet 2, register 4, account 5: none",
         [](auto& f) {
             // No title in the fixture has any of these four columns filled in, so the filters
             // must leave nothing, and the sums must come back as 0 rather than NULL.
             f.ChkFormaPagto = f.ChkCarteira = f.ChkContaCaixa = f.ChkContaBancaria = false;
             f.FormaPagamento = QStringLiteral("7");
             f.Carteira = QStringLiteral("2");
             f.ContaCaixa = QStringLiteral("4");
             f.ContaCorrente = QStringLiteral("5");
         },
         TTipoRelatorioReceber::Extrato,
         {},
         "0",
         "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFiltroRelatorioReceber f = filtro();
        c.ajuste(f);
        const TRelatorioReceber r = TRelatoriosReceber::Gerar(conn, c.tipo, f);
        QStringList docs = documentos(r), esperados = c.docs;
        // Both lists are sorted because these cases are about which rows are chosen. The order is
        // checked in the other tests.
        docs.sort();
        esperados.sort();
        EXPECT_EQ(docs, esperados);
        EXPECT_EQ(r.TotalTitulos, m(c.total));
        EXPECT_EQ(r.TotalPago, m(c.pago));
    }
    // Each unchecked filter with a code adds its condition as a parameter, never as text.
    TFiltroRelatorioReceber f = filtro();
    f.ChkClientes = false;
    f.Cliente = QStringLiteral("12'; DROP TABLE X");
    // Consulta only builds the statement and its parameters, so they can be examined without
    // running anything.
    const auto [sql, params] = TRelatoriosReceber::Consulta(TTipoRelatorioReceber::Extrato, f);
    EXPECT_TRUE(sql.contains(QStringLiteral(" AND CODIGO_CLIENTE=:CODIGO_CLIENTE ")));
    // The typed text must not reach the SQL; the condition holds just the placeholder
    // :CODIGO_CLIENTE.
    EXPECT_FALSE(sql.contains(QStringLiteral("DROP")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" ORDER BY   VENCIMENTO, NOME_CLIENTE ")));
}

TEST_F(RelatoriosReceberTest, LongReportsAreNumberedPageByPageWithTheSumOnTheLast)
{
    Money soma;
    for (int i = 1; i <= 120; ++i) {
        // Padding to three digits gives T-001 to T-120. Both byte arrays are named locals because
        // Titulo keeps only pointers into them, and a temporary would be gone before titulo reads
        // it.
        const QByteArray doc = QByteArray("T-") + QByteArray::number(i).rightJustified(3, '0');
        const QByteArray valor = QByteArray::number(i) + ",25";
        // i % 60 gives due dates from today to 59 days ahead, all inside the default window. The
        // amounts run from 1,25 to 120,25 and add up to 7260 + 30 = 7290.
        titulo({.documento = doc.constData(), .vencimento = i % 60, .valor = valor.constData()});
        soma += m(valor.constData());
    }
    const TRelatorioReceber r = TRelatoriosReceber::Gerar(conn, TTipoRelatorioReceber::Receber, filtro());
    ASSERT_EQ(r.Linhas.size(), 120u);
    EXPECT_EQ(r.TotalTitulos, soma);
    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    const TFrmRelReceb_Receber relatorio(r);
    // The page capacity is asked of the report itself, so a layout change does not break the
    // expected page count.
    const int porPagina = relatorio.rowsPerPage();
    // More than two full pages are needed so that there is a middle page besides the first and the
    // last.
    ASSERT_LT(porPagina * 2, 120) << "the fixture spans three pages";
    // Division rounded up: at 50 rows a page, (120 + 49) / 50 gives 3.
    const int paginas = (120 + porPagina - 1) / porPagina;
    const QByteArray pdf = zorv::report::toPdf(relatorio);
    ASSERT_EQ(pdfPages(pdf), paginas);
    const QString t = pdfText(pdf, true);
    for (int p = 1; p <= paginas; ++p) {
        const QString pagina = QStringLiteral("Pagina: %1 de %2").arg(p).arg(paginas);
        // Exactly once each, so a page that is skipped, repeated or numbered with the wrong total
        // fails.
        EXPECT_EQ(t.count(pagina), 1) << pagina.toStdString();
    }
    EXPECT_EQ(t.count(QStringLiteral("MERCADO CENTRAL LTDA")), paginas) << "the company at every page's foot";
    EXPECT_EQ(t.count(QStringLiteral("Totais =>")), 1);
    // The sum must come after the last page heading in the text, which puts it on the last page.
    EXPECT_GT(t.indexOf(QStringLiteral("Totais =>")), t.lastIndexOf(QStringLiteral("Pagina: ")));
    EXPECT_TRUE(t.contains(soma.format(2)));

    // An empty report: one page, sums 0,00.
    TFiltroRelatorioReceber vazio = filtro();
    vazio.Empresa = 2;
    // A single day in 2001 matches no title, as this test only inserts titles due from today on.
    vazio.DataIni = vazio.DataFim = QDate(2001, 1, 1);
    const TRelatorioReceber nada = TRelatoriosReceber::Gerar(conn, TTipoRelatorioReceber::Extrato, vazio);
    EXPECT_TRUE(nada.Linhas.empty());
    const QString tv = pdfText(zorv::report::toPdf(TFrmRelReceb_Extrato(nada)), true);
    // The report still prints its one numbered page, with all three sums at zero.
    expectInOrder(tv, {"Pagina: 1 de 1", "A Receber", "0,00", "Valor Pago:", "0,00", "Saldo a Receber:", "0,00"});
}

TEST_F(RelatoriosReceberTest, BookletHoldsTheInstalmentsOfOneSaleOfTheCompanyAndCustomer)
{
    // The booklet prints the name of the payment form, not its code, so the form has to exist.
    conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTO (CODIGO, NOME) VALUES (7, 'CREDIARIO LOJA')"));
    std::vector<int> nossos;
    // Instalment 1 is 555/001, due in 30 days for 101,50; instalment 3 is 555/003, due in 90 days
    // for 103,50. Different amounts let the PDF check tell the slips apart.
    for (int p = 1; p <= 3; ++p) {
        const QByteArray doc = "555/00" + QByteArray::number(p);
        const QByteArray valor = QByteArray::number(100 + p) + ",50";
        nossos.push_back(titulo({.documento = doc.constData(),
                                 .vencimento = 30 * p,
                                 .valor = valor.constData(),
                                 .idvenda = 555,
                                 .notafiscal = "555",
                                 .parcela = p}));
    }
    // It has no WHERE, so it must run while the three instalments are the only titles. Those
    // inserted below keep no payment form.
    conn.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET FORMA_PAGTO = 7"));
    // The same number: a sale of company 2 to the same customer, a sale of company 1 to another.
    const int deOutraEmpresa =
        titulo({.empresa = 2, .documento = "555/001", .vencimento = 30, .valor = "777", .idvenda = 555, .notafiscal = "555"});
    // The sale is 556 but the invoice number is still 555, so a booklet gathered by invoice number
    // alone would wrongly take this row in.
    titulo({.cliente = 13, .documento = "555/001", .vencimento = 30, .valor = "888", .idvenda = 556, .notafiscal = "555"});
    // A cancelled instalment of the sale never prints.
    titulo({.documento = "555/009",
            .vencimento = 40,
            .valor = "666",
            .quitado = "CENCELADO",
            .idvenda = 555,
            .notafiscal = "555",
            .parcela = 9});

    // Any instalment of the sale stands for all of them: the second one is given and all three
    // come back.
    const std::vector<TParcelaCarne> parcelas = TRelatoriosReceber::ParcelasCarne(conn, 1, nossos[1]);
    ASSERT_EQ(parcelas.size(), 3u);
    QStringList docs, info;
    for (const TParcelaCarne& p : parcelas) {
        docs << p.Documento;
        info << p.ParcelaInfo;
    }
    EXPECT_EQ(docs, QStringList({"555/003", "555/002", "555/001"})) << "the last due date first";
    // The instalment's own number over the number in the booklet, following the same descending
    // order as the documents.
    EXPECT_EQ(info, QStringList({"3/3", "2/3", "1/3"}));
    // The code exists, but it belongs to company 2, so asking for it as company 1 yields nothing.
    // The next line asks as company 2 and gets its single instalment, which shows that the row
    // itself can be found.
    EXPECT_TRUE(TRelatoriosReceber::ParcelasCarne(conn, 1, deOutraEmpresa).empty()) << "another company's instalment";
    EXPECT_EQ(TRelatoriosReceber::ParcelasCarne(conn, 2, deOutraEmpresa).size(), 1u);

    if (!requirePrintTool(QStringLiteral("pdftotext"))) return;
    const TFrmRelatorioCarne carne(parcelas, TRelatoriosReceber::RazaoSocial(conn, 1));
    const QByteArray pdf = zorv::report::toPdf(carne);
    // Three slips fit on a single page.
    EXPECT_EQ(pdfPages(pdf), 1);
    // Blanks and line breaks as pdftotext lays them out do not matter here.
    const QString t = pdfText(pdf).simplified();
    SCOPED_TRACE(t.toStdString());
    // A count of three means once per slip. The address line also checks how its parts are joined:
    // street and number, district, city/state and postal code.
    EXPECT_EQ(t.count(QStringLiteral("Cedente MERCADO CENTRAL LTDA")), 3);
    EXPECT_EQ(t.count(QStringLiteral("CPF | CNPJ: 123.456.789-09")), 3);
    EXPECT_EQ(t.count(QStringLiteral("RUA DAS FLORES, 45 - CENTRO - CAMPINAS/SP - CEP: 13010-000")), 3);
    EXPECT_EQ(t.count(QStringLiteral("TODAS AS INFORMAÇÕES")), 3);
    for (const char* s : {"3/3",
                          "2/3",
                          "1/3",
                          "103,50",
                          "102,50",
                          "101,50",
                          "555/003",
                          "CREDIARIO LOJA",
                          "Parcela",
                          "(=) Valor do Documento",
                          "(-) Abatimento",
                          "(+) Mora / Multa",
                          "(+) Outros Acrécimos",
                          "(=) Valor Cobrado",
                          "Numero do Documento",
                          "Sacador",
                          "Local de Pagamento",
                          "Data do Documento",
                          "Num. do Documento",
                          "Espécie Doc",
                          "Processamento"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;
    // Amounts and names of the rows that must stay out: company 2's 777, customer 13's 888 and the
    // cancelled 666.
    for (const char* s : {"777,00", "888,00", "666,00", "MARIA", "FILIAL NORTE"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(s))) << s;

    // No instalment chosen: an empty booklet, one blank page.
    const QByteArray vazio = zorv::report::toPdf(TFrmRelatorioCarne({}, QStringLiteral("MERCADO CENTRAL LTDA")));
    EXPECT_EQ(pdfPages(vazio), 1);
    EXPECT_TRUE(pdfText(vazio).trimmed().isEmpty());
}

} // namespace
