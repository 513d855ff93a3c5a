// Box labels against a database at the program's schema version: the issued notes the views
// give (the recipient's phone with its DDD, the volumes, each company's own note), the sender
// from the company's row, and the label of a note in every printer language, compared with
// the reviewed files under data/labels and read back, and on pages whose text pdftotext reads.
//
// After a deliberate change of the output, ZORV_LABELS_REWRITE=1 writes the files anew: review
// their difference before committing them.
#include "BancoEtiquetas.h"
#include "LabelChecks.h"
#include "PrintChecks.h"
#include "orders/TEtiquetaCaixaDados.h"
#include "orders/ui/TFrmImpressaoEtiquetaCaixa.h"
#include "platform/db/Dataset.h"
#include "platform/report/PagedDocument.h"
#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::devices;

namespace {

// Four notes over two companies. Number 777 exists in both, so a lookup that forgot the company
// would find two rows; 778 and 779 belong to company 1 only.
class EtiquetaCaixaTest : public test::EtiquetasTest {
protected:
    void SetUp() override
    {
        // The base must run first, because it opens conn and inserts the companies the notes refer
        // to.
        EtiquetasTest::SetUp();
        const int transportadora = conn.scalar(QStringLiteral("INSERT INTO CAD_TRANSPORTADORA (NOME, END_CIDADE, END_UF) "
                                                              "VALUES ('RAPIDO NORDESTE', 'RECIFE', 'PE') RETURNING CODIGO"))
                                       .toInt();
        // The three customers cover the phone forms: DDD and number, number alone, and neither.
        // The first test expects "(11) 5555-1234", "3333-4444" and "NÃO INFORMADO" for them.
        const int jose = cliente("JOSÉ DA SILVA", "11", "5555-1234");
        const int maria = cliente("MARIA SOUZA", "", "3333-4444");
        const int joao = cliente("JOÃO SEM FONE", "", "");
        nota(1, 777, jose, transportadora, "3");
        nota(2, 777, maria, transportadora, "1");
        nota(1, 778, maria, transportadora, "2");
        // Zero volumes are stored as 0 here, and the view is expected to give NULL for them.
        nota(1, 779, joao, transportadora, "0");
    }
    int cliente(const char* nome, const char* ddd, const char* fone)
    {
        // The address is the same for each customer, so name and phone are what tell them apart.
        // The name is read as UTF-8 because it carries accents.
        return conn
            .scalar(QStringLiteral(
                        "INSERT INTO CAD_CLIENTES (NOME, DDD_FONE, FONE, END_ENDERECO, END_NUMERO, END_BAIRRO, END_CIDADE, "
                        "END_UF, END_CEP) VALUES (:N, :D, :F, 'AV. PAULISTA', '1000', 'BELA VISTA', 'SÃO PAULO', 'SP', "
                        "'01310-100') RETURNING CODIGO"),
                    {{QStringLiteral("N"), QString::fromUtf8(nome)},
                     {QStringLiteral("D"), QString::fromLatin1(ddd)},
                     {QStringLiteral("F"), QString::fromLatin1(fone)}})
            .toInt();
    }
    void nota(int empresa, int numero, int cliente, int transportadora, const char* volumes)
    {
        // The number is passed in, not generated, which is what lets two companies hold the same
        // one. Date, total and status are fixed, so a note differs from another only in its
        // parameters.
        conn.execute(
            QStringLiteral("INSERT INTO VENDAS (EMPRESA, TIPO_NF, NUMERO_NOTAFISCAL, EMISSAO, ID_CLIENTE, ID_TRANSPORTADORA, "
                           "FRETE, FRETE_QUANTIDADE, TOTAL_NF, STATUS) VALUES (:E, 'NFE', :N, DATE '2026-12-05', :C, :T, 0, "
                           ":V, 1500.5, 'FECHADO')"),
            {{QStringLiteral("E"), empresa},
             {QStringLiteral("N"), numero},
             {QStringLiteral("C"), cliente},
             {QStringLiteral("T"), transportadora},
             {QStringLiteral("V"), Money::parse(QString::fromLatin1(volumes))}});
    }
};

// Returns the bytes the label should have. With the rewrite variable set it stores the current
// bytes and returns them, so the caller's comparison holds by construction and only the checks
// made by reading the label back still say something.
QByteArray esperado(const QString& nome, const QByteArray& atual)
{
    QFile f(test::sourceDir() + QStringLiteral("/tests/orders/data/labels/") + nome);
    if (qEnvironmentVariableIsSet("ZORV_LABELS_REWRITE")) {
        f.open(QIODevice::WriteOnly);
        f.write(atual);
        return atual;
    }
    // A missing file yields no bytes, so the comparison with a real label fails instead of being
    // passed over.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace

TEST_F(EtiquetaCaixaTest, NotesShowTheRecipientsPhoneAndVolumesOfTheirCompany)
{
    db::Dataset ds(&conn);
    // One case for each phone form, all in company 1; the volumes are those SetUp gave the notes.
    const struct {
        int nota;
        const char* fone;
        int volume; // 0: none
    } casos[] = {{777, "(11) 5555-1234", 3}, {778, "3333-4444", 2}, {779, "NÃO INFORMADO", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nota);
        TEtiquetaCaixaDados::AbrirNota(ds, 1, c.nota);
        // Fatal on purpose: the values below are read from the current row, so there must be
        // exactly one.
        ASSERT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(ds.value(QStringLiteral("CLIENTE_FONE_FORMATADO")).toString(), QString::fromUtf8(c.fone));
        // Checks both directions at once: note 779 must be NULL, and 777 and 778 must not be. The
        // number is compared only where one is expected.
        EXPECT_EQ(ds.value(QStringLiteral("TRANSPORTADORA_VOLUME")).isNull(), c.volume == 0);
        if (c.volume) {
            EXPECT_EQ(ds.value(QStringLiteral("TRANSPORTADORA_VOLUME")).toInt(), c.volume);
        }
        EXPECT_EQ(ds.value(QStringLiteral("TRANSPORTADORA_NOME")).toString(), QStringLiteral("RAPIDO NORDESTE"));
        // Stored as 1500.5; the view's text has two decimals, a point and no thousands separator.
        EXPECT_EQ(ds.value(QStringLiteral("VLR_TOTAL_FORMATADO")).toString(), QStringLiteral("R$ 1500.50"));
    }
    // The same number as the first case, but company 2 sold it to MARIA SOUZA and not to JOSÉ DA
    // SILVA.
    TEtiquetaCaixaDados::AbrirNota(ds, 2, 777);
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.value(QStringLiteral("CLIENTE_NOME")).toString(), QStringLiteral("MARIA SOUZA"))
        << "the other company's note 777";
    // No note has the number -1, so this opens the dataset with its columns and no rows.
    TEtiquetaCaixaDados::AbrirNota(ds, 1, -1);
    EXPECT_EQ(ds.recordCount(), 0);

    // A cancelled note is no longer offered; the search view lists every NF-e with its company.
    conn.execute(QStringLiteral("UPDATE VENDAS SET STATUS = 'CANCELADO' WHERE NUMERO_NOTAFISCAL = 778"));
    EXPECT_TRUE(TEtiquetaCaixaDados::Destinatarios(conn, 1, 778).empty());
    // The three are 777, 778 and 779: the cancelled 778 still counts here, and company 2's 777 is
    // left out by the filter.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VIEW_NOTAFISCAL WHERE TIPONF = 'NFE' AND EMPRESA = 1")), 3);
}

TEST_F(EtiquetaCaixaTest, TheSenderIsTheCompanysOwnRow)
{
    const TRemetenteCaixa r = TEtiquetaCaixaDados::Remetente(conn, 1);
    EXPECT_EQ(r.EMP_NOME, QStringLiteral("LOJA MODELO LTDA"));
    // Street and number are two columns of the row, joined with a comma: 'RUA DAS FLORES' and
    // '100'.
    EXPECT_EQ(r.EMP_ENDERECO, QStringLiteral("RUA DAS FLORES, 100"));
    EXPECT_EQ(r.EMP_BAIRRO, QStringLiteral("CENTRO"));
    EXPECT_EQ(r.EMP_CIDADE, QStringLiteral("NATAL"));
    EXPECT_EQ(r.EMP_UF, QStringLiteral("RN"));
    EXPECT_EQ(r.EMP_CEP, QStringLiteral("59010-000"));
    EXPECT_EQ(r.EMP_FONE, QStringLiteral("(84) 3222-1000"));
    // There is no company 9; an exception is expected, not a sender with blank fields.
    EXPECT_THROW(TEtiquetaCaixaDados::Remetente(conn, 9), InvalidOperation);
}

TEST_F(EtiquetaCaixaTest, TheBoxLabelInEveryLanguageAndOnPages)
{
    const std::vector<TDestinatarioCaixa> destinatarios = TEtiquetaCaixaDados::Destinatarios(conn, 1, 777);
    ASSERT_EQ(destinatarios.size(), 1u);
    const TRemetenteCaixa remetente = TEtiquetaCaixaDados::Remetente(conn, 1);
    const LabelFormat formato = TEtiquetaCaixaDados::FormatoPadrao();
    // One recipient makes one label content. Copies are asked for later, when the commands or the
    // pages are made.
    const std::vector<LabelContent> etiquetas = {TEtiquetaCaixaDados::Conteudo(destinatarios[0], remetente, formato)};
    // The sixteen texts in the order they are expected on the label, recipient first and sender
    // after. The blanks around the title are part of its text, and the list is compared whole.
    const QStringList textos = {QStringLiteral("  DESTINATÁRIO:  "),
                                QStringLiteral("Nota Fiscal: 777"),
                                QStringLiteral("JOSÉ DA SILVA"),
                                QStringLiteral("5555-1234"),
                                QStringLiteral("AV. PAULISTA, 1000"),
                                QStringLiteral("BELA VISTA"),
                                QStringLiteral("SÃO PAULO/SP"),
                                QStringLiteral("01310-100"),
                                QStringLiteral("QTDE VOLUMES: 3"),
                                QStringLiteral("REMETENTE:"),
                                QStringLiteral("LOJA MODELO LTDA"),
                                QStringLiteral("RUA DAS FLORES, 100"),
                                QStringLiteral("CENTRO"),
                                QStringLiteral("NATAL/RN"),
                                QStringLiteral("59010-000"),
                                QStringLiteral("(84) 3222-1000")};
    // Each language has its own reviewed file, since the same content becomes different commands.
    const struct {
        LabelLanguage linguagem;
        const char* arquivo;
    } linguagens[] = {{LabelLanguage::ZplII, "caixa.zpl"}, {LabelLanguage::EscLabel, "caixa.esclabel"},
                      {LabelLanguage::Epl2, "caixa.epl"},  {LabelLanguage::Pplb, "caixa.pplb"},
                      {LabelLanguage::Tspl, "caixa.tspl"}, {LabelLanguage::Ppla, "caixa.ppla"}};
    for (const auto& l : linguagens) {
        SCOPED_TRACE(l.arquivo);
        // Set here in full view, so that the reviewed bytes rest on these values for language,
        // code page, origin and darkness.
        LabelPrinterSettings s;
        s.language = l.linguagem;
        s.codePage = LabelCodePage::Win1252;
        s.origin = LabelOrigin::Top;
        s.darkness = 10;
        const QByteArray bytes = labelCommands(s, formato, etiquetas, 3);
        // The bytes catch any change of output, even a harmless one; reading them back below shows
        // that they still describe the right label.
        EXPECT_EQ(bytes, esperado(QString::fromLatin1(l.arquivo), bytes)) << "differs from the reviewed file";
        const QString cp = QStringLiteral("CP1252");
        // Four readers serve six languages: EPL2 and PPLB share one, told apart by the flag, and
        // ZPL II and EscLabel both go to the ZPL reader. The code page must match the one in the
        // settings, or the accented texts would not compare equal.
        const test::LabelStream lido = l.linguagem == LabelLanguage::Tspl   ? test::parseTspl(bytes, cp)
                                       : l.linguagem == LabelLanguage::Ppla ? test::parsePpla(bytes, cp)
                                       : (l.linguagem == LabelLanguage::Epl2 || l.linguagem == LabelLanguage::Pplb)
                                           ? test::parseEpl(bytes, l.linguagem == LabelLanguage::Pplb, cp)
                                           : test::parseZpl(bytes, cp);
        EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
        // The three comes from the copies argument of labelCommands, not from the note's three
        // volumes, which happen to be the same number.
        EXPECT_EQ(lido.labels, 3) << "three copies of the one recipient";
        // Sixteen texts for three labels: the reader counts the copies and lists the fields once.
        EXPECT_EQ(lido.texts(), textos);
        // The white on black title is checked in the other five languages only.
        if (l.linguagem != LabelLanguage::Ppla) {
            // Stops the test before fields[0] would be read from an empty list.
            ASSERT_FALSE(lido.fields.isEmpty());
            EXPECT_TRUE(lido.fields[0].reverse) << "the recipient's title white on black";
        }
    }

    // The page path: one page a copy, the same texts.
    if (!test::requirePrintTool(QStringLiteral("pdftotext"))) return;
    const TFrmImpressaoEtiquetaCaixa relatorio(destinatarios, remetente, 2);
    // The report was built with 2 as its last argument, hence two pages for the single recipient.
    const QByteArray pdf = report::toPdf(relatorio.Documento());
    EXPECT_EQ(test::pdfPages(pdf), 2);
    QStringList semEspacos;
    // The blanks around the title are layout that extracted text need not keep, so the pages are
    // searched for the trimmed texts, in the same order.
    for (const QString& t : textos) semEspacos << t.trimmed();
    test::expectInOrder(test::pdfText(pdf), semEspacos);

    // A small box label (a 60 x 40 mm printer) keeps every line, cut to its width.
    const LabelContent pequena = TEtiquetaCaixaDados::Conteudo(destinatarios[0], remetente, LabelFormat{60, 40, 1});
    // Sixteen elements as on the default format, so nothing is dropped to make it fit.
    EXPECT_EQ(pequena.size(), size_t(textos.size()));
    // Each element's vertical position must lie within the 40 mm height of the label.
    for (const LabelElement& e : pequena) EXPECT_LE(e.yMm, 40) << e.data.toStdString();
}
