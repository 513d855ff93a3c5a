// The label printer languages: the bytes of the product-label fixture (three products, two
// across, a price, an EAN-13 and a Code 128) in each language, compared with the reviewed
// files under data/labels and read back by an independent reader of the language; the
// settings' names; the checks and their messages; the texts in the printer's table; the job
// reaching a printer on TCP and a device file.
//
// After a deliberate change of the output, ZORV_LABELS_REWRITE=1 writes the files anew: review
// their difference before committing them.
#include "platform/devices/LabelPrinter.h"
#include "LabelChecks.h"
#include "LabelFixture.h"
#include "PrintChecks.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <functional>

using namespace zorv;
using namespace zorv::devices;

namespace {

// One row per printer language, so the tests below can loop over them with the same checks. The
// reader takes the bytes and the name of the table to decode the texts with. ZPL II and ESC/Label
// share one reader; EPL2 and PPLB share another, told apart by its flag.
struct Linguagem {
    LabelLanguage linguagem;
    const char* arquivo;
    std::function<test::LabelStream(const QByteArray&, const QString&)> ler;
    const char* tabelaPadrao; // the table the texts are in without one chosen
};

// Built on the first call and kept for the whole run, so the reference stays valid. The order of
// the rows matters: the list of refused tables further down is compared in this order.
const std::vector<Linguagem>& linguagens()
{
    static const std::vector<Linguagem> l = {
        {LabelLanguage::ZplII, "produtos.zpl", [](const QByteArray& b, const QString& t) { return test::parseZpl(b, t); },
         "CP850"},
        {LabelLanguage::EscLabel, "produtos.esclabel", [](const QByteArray& b, const QString& t) { return test::parseZpl(b, t); },
         "CP850"},
        {LabelLanguage::Epl2, "produtos.epl", [](const QByteArray& b, const QString& t) { return test::parseEpl(b, false, t); },
         "CP437"},
        {LabelLanguage::Pplb, "produtos.pplb", [](const QByteArray& b, const QString& t) { return test::parseEpl(b, true, t); },
         "CP437"},
        {LabelLanguage::Tspl, "produtos.tspl", [](const QByteArray& b, const QString& t) { return test::parseTspl(b, t); },
         "CP437"},
        {LabelLanguage::Ppla, "produtos.ppla", [](const QByteArray& b, const QString& t) { return test::parsePpla(b, t); },
         "CP850"},
    };
    return l;
}

QString dataFile(const char* name)
{
    return test::sourceDir() + QStringLiteral("/tests/platform/devices/data/labels/") + QLatin1String(name);
}

// Gives the bytes that the output must equal. In rewrite mode the file is overwritten and the
// actual bytes come back, so the comparison then holds by construction and proves nothing. A file
// that cannot be opened gives an empty array, which fails against real output.
QByteArray expected(const char* name, const QByteArray& actual)
{
    QFile f(dataFile(name));
    // Only the presence of the variable counts, not its value: ZORV_LABELS_REWRITE=0 rewrites the
    // files too.
    if (qEnvironmentVariableIsSet("ZORV_LABELS_REWRITE")) {
        f.open(QIODevice::WriteOnly);
        f.write(actual);
        return actual;
    }
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Runs fn and returns the text of its ArgumentError. When nothing is thrown it returns a marker
// that equals no expected message, so a missing check shows up as a plain text difference. An
// exception of another type is not caught here and fails the test.
QString mensagem(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const ArgumentError& e) {
        return e.message();
    }
    return QStringLiteral("(nenhum erro)");
}

} // namespace

TEST(LabelCommandsTest, EachLanguageMatchesItsReviewedFileAndReadsBack)
{
    const auto etiquetas = test::etiquetasProdutos();
    // Both lists follow the printing order, product by product, because the reader returns the
    // fields in the order of the stream.
    QStringList textos, barras;
    for (const test::ProdutoEtiqueta& p : test::produtosEtiqueta()) {
        textos << QString::fromUtf8(p.descricao) << QString::fromUtf8(p.preco);
        // The code is compared by its first 12 digits, without the thirteenth, the check digit.
        barras << QStringLiteral("EAN-13:") + QString::fromLatin1(p.ean).left(12)
               << QStringLiteral("CODE-128:") + QString::fromLatin1(p.referencia);
    }
    for (const Linguagem& l : linguagens()) {
        SCOPED_TRACE(l.arquivo);
        const LabelPrinterSettings s = test::impressoraEtiqueta(l.linguagem);
        // The same settings, format and labels feed two separate checks: the byte comparison
        // catches any change of output, and the reader then shows that those bytes still mean the
        // right texts and codes.
        const QByteArray bytes = labelCommands(s, test::formatoEtiqueta(), etiquetas);
        EXPECT_EQ(bytes, expected(l.arquivo, bytes)) << "differs from the reviewed file " << l.arquivo;

        const test::LabelStream lido = l.ler(bytes, QStringLiteral("CP850"));
        EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
        EXPECT_EQ(lido.formats, 2) << "three labels two across: two rows";
        EXPECT_EQ(lido.labels, 2);
        EXPECT_EQ(lido.texts(), textos);
        EXPECT_EQ(lido.barcodes(), barras);
        // The second label of a row stands one label width (60 mm) to the right of the first.
        ASSERT_EQ(lido.fields.size(), 12);
        // Positions are in the language's own unit: 60 mm is 480 dots at 8 dots per mm, while PPLA
        // counts tenths of a millimetre, so 600.
        const int umaLargura = l.linguagem == LabelLanguage::Ppla ? 600 : 480;
        // Fields 0 to 3 belong to the first label and 4 to 7 to the second, so field 4 + i is the
        // twin of field i.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lido.fields[4 + i].x - lido.fields[i].x, umaLargura) << i;
        EXPECT_EQ(lido.fields[8].x, lido.fields[0].x) << "the third label starts the second row";

        // Copies print each row again.
        EXPECT_EQ(l.ler(labelCommands(s, test::formatoEtiqueta(), etiquetas, 3), QStringLiteral("CP850")).labels, 6);
    }
}

TEST(LabelCommandsTest, SettingsAreReadByTheirStoredNames)
{
    EXPECT_EQ(labelLanguageFromName(QStringLiteral("etqTSPL")), LabelLanguage::Tspl);
    // Stored names are matched without regard to case or surrounding spaces.
    EXPECT_EQ(labelLanguageFromName(QStringLiteral(" etqzplii ")), LabelLanguage::ZplII);
    // The position in the name list must equal the enum's value, so a language added to one has to
    // be added at the same place in the other. The code page list is indexed the same way in a
    // later test.
    EXPECT_EQ(labelLanguageNames().indexOf(QStringLiteral("etqEscLabel")), int(LabelLanguage::EscLabel));
    EXPECT_EQ(labelOriginFromName(QStringLiteral("ogBottom")), LabelOrigin::Bottom);
    // An unknown name gives no value instead of a default, which leaves the choice to the caller.
    EXPECT_EQ(labelOriginFromName(QStringLiteral("TOPLEFT")), std::nullopt);
    EXPECT_EQ(labelCodePageFromName(QStringLiteral("pce1252")), LabelCodePage::Win1252);
    EXPECT_EQ(labelDpiFromName(QStringLiteral("dpi600")), LabelDpi::Dpi600);
    EXPECT_EQ(labelBackFeedFromName(QStringLiteral("bfOff")), LabelBackFeed::Off);
    EXPECT_EQ(labelBackFeedNames().size(), 3);
    EXPECT_EQ(labelCodePageNames().size(), 7);
}

TEST(LabelCommandsTest, WrongSettingsAndDataGiveAClearMessage)
{
    const LabelFormat formato = test::formatoEtiqueta();
    // Wraps a single element as a job of one label, the smallest input that reaches the checks of
    // an element.
    const auto com = [](LabelElement e) { return std::vector<LabelContent>{{e}}; };
    // Text and position stay fixed and valid, so the font name is the only thing that can be
    // refused.
    const auto texto = [&](const char* fonte) {
        return com(LabelElement::text(1, 1, QStringLiteral("X"), QString::fromLatin1(fonte)));
    };
    const auto zpl = test::impressoraEtiqueta(LabelLanguage::ZplII);
    const auto epl = test::impressoraEtiqueta(LabelLanguage::Epl2);
    // Each case holds one fault in otherwise valid input and the whole message the user should
    // read. The lambdas capture the locals above by reference and run in the loop below, within
    // the same scope.
    struct Caso {
        const char* nome;
        std::function<void()> fazer;
        const char* mensagem;
    } casos[] = {
        {"a font that is no size", [&] { labelCommands(epl, formato, texto("ARIAL")); },
         "Fonte \"ARIAL\" inválida para a linguagem EPL2: informe a altura das letras em milímetros (1 a 40)."},
        {"a size beyond the fonts", [&] { labelCommands(zpl, formato, texto("55")); },
         "Fonte \"55\" inválida para a linguagem ZPL II: informe a altura das letras em milímetros (1 a 40), ou uma fonte da "
         "impressora de A a H."},
        {"four columns",
         [&] {
             labelCommands(zpl, LabelFormat{60, 40, 4}, texto("3"));
         },
         "Número de colunas inválido (4): use 1, 2 ou 3."},
        {"no columns",
         [&] {
             labelCommands(zpl, LabelFormat{60, 40, 0}, texto("3"));
         },
         "Número de colunas inválido (0): use 1, 2 ou 3."},
        {"no size",
         [&] {
             labelCommands(zpl, LabelFormat{0, 40, 1}, texto("3"));
         },
         "Dimensões da etiqueta devem ser maiores que zero."},
        {"no language",
         [&] {
             // The change is made on a copy, because the shared settings serve the other cases
             // too.
             LabelPrinterSettings s = zpl;
             s.language = LabelLanguage::None;
             labelCommands(s, formato, texto("3"));
         },
         "Escolha a linguagem (modelo) da impressora de etiquetas."},
        {"a table the language lacks",
         [&] {
             LabelPrinterSettings s = zpl;
             s.codePage = LabelCodePage::Pc852;
             labelCommands(s, formato, texto("3"));
         },
         "A página de código pce852 não existe na linguagem ZPL II."},
        {"a wrong EAN-13 check digit",
         [&] {
             // The first 12 digits, weighted 1 and 3 in turn, add up to 7 + 24 + 9 + 3 + 3 + 3 =
             // 49, so the check digit would be 1. The 2 given here must be refused, not silently
             // corrected.
             labelCommands(zpl, formato,
                           com(LabelElement::barcodeOf(LabelBarcodeType::Ean13, 1, 1, QStringLiteral("7891000100012"), 8, 2, 4)));
         },
         "Código de barras EAN-13 inválido: \"7891000100012\"."},
        {"a Code 128 with an accent",
         [&] {
             labelCommands(zpl, formato,
                           com(LabelElement::barcodeOf(LabelBarcodeType::Code128, 1, 1, QStringLiteral("AÇO"), 8, 2, 4)));
         },
         "Código de barras Code 128 inválido: \"AÇO\" (só letras, algarismos e sinais sem acento)."},
        {"a bar of no width",
         [&] {
             labelCommands(zpl, formato,
                           com(LabelElement::barcodeOf(LabelBarcodeType::Code128, 1, 1, QStringLiteral("A1"), 8, 0, 2)));
         },
         "Largura de barra inválida (0 pontos): use de 1 a 10."},
        {"a negative position",
         [&] { labelCommands(zpl, formato, com(LabelElement::text(-1, 1, QStringLiteral("X"), QStringLiteral("3")))); },
         "Posições dos campos devem ser positivas."},
        {"no copies", [&] { labelCommands(zpl, formato, texto("3"), 0); }, "Número de cópias inválido."},
        {"nothing to print", [&] { labelCommands(zpl, formato, {}); }, "Não há etiquetas para imprimir."},
    };
    for (const Caso& c : casos) EXPECT_EQ(mensagem(c.fazer), QString::fromUtf8(c.mensagem)) << c.nome;

    // ZPL II's own bitmap fonts are taken by letter; the other languages reach a size.
    EXPECT_NO_THROW(labelCommands(zpl, formato, texto("d")));
    // 18 dots at 8 dots per mm are 2.25 mm: a letter font has a height in dots, which is turned
    // into millimetres.
    EXPECT_DOUBLE_EQ(labelTextHeightMm(zpl, QStringLiteral("D")), 18 / 8.0);
    // A height in millimetres may be written with a decimal comma.
    EXPECT_DOUBLE_EQ(labelTextHeightMm(epl, QStringLiteral("2,5")), 2.5);
}

TEST(LabelCommandsTest, TextsReachThePrinterInItsTableAndEscaped)
{
    // The text is full of characters the languages give a meaning to: the quote closes a string in
    // EPL and TSPL, the backslash escapes, ^ and ~ start ZPL commands, and _ is the usual mark of
    // ZPL's hexadecimal escapes. Left unescaped, ^FS would end the field early and the rest would
    // be read as commands.
    const QString dificil = QStringLiteral("AÇÃO \"50%\" 1/2 \\ ^FS ~JA _");
    // The Code 128 data has its own traps: > introduces a subset change in ZPL barcodes, and the
    // quote closes a string elsewhere.
    const std::vector<LabelContent> uma = {
        {LabelElement::text(1, 1, dificil, QStringLiteral("3")),
         LabelElement::barcodeOf(LabelBarcodeType::Code128, 1, 10, QStringLiteral("A>B\"C"), 8, 2, 4)}};
    const struct {
        LabelLanguage linguagem;
        LabelCodePage tabela;
        const char* iconv;
    } casos[] = {
        {LabelLanguage::ZplII, LabelCodePage::Win1252, "CP1252"}, {LabelLanguage::ZplII, LabelCodePage::None, "CP850"},
        {LabelLanguage::Epl2, LabelCodePage::Pc860, "CP860"},     {LabelLanguage::Pplb, LabelCodePage::Win1252, "CP1252"},
        {LabelLanguage::Tspl, LabelCodePage::Pc850, "CP850"},     {LabelLanguage::Ppla, LabelCodePage::Win1252, "CP1252"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(labelLanguageTitle(c.linguagem).toStdString() + " " + c.iconv);
        LabelPrinterSettings s = test::impressoraEtiqueta(c.linguagem);
        s.codePage = c.tabela;
        const QByteArray bytes = labelCommands(s, LabelFormat{60, 40, 1}, uma);
        const QString tabela = QString::fromLatin1(c.iconv);
        // The reader must match the language that wrote the bytes; EPL2 and PPLB fall to the last
        // branch, where the flag is true for PPLB.
        const test::LabelStream lido = c.linguagem == LabelLanguage::ZplII  ? test::parseZpl(bytes, tabela)
                                       : c.linguagem == LabelLanguage::Tspl ? test::parseTspl(bytes, tabela)
                                       : c.linguagem == LabelLanguage::Ppla
                                           ? test::parsePpla(bytes, tabela)
                                           : test::parseEpl(bytes, c.linguagem == LabelLanguage::Pplb, tabela);
        EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
        // Equality with the typed text shows both that the escapes are undone exactly once and
        // that the accents are in the chosen table.
        EXPECT_EQ(lido.texts(), QStringList{dificil});
        EXPECT_EQ(lido.barcodes(), QStringList{QStringLiteral("CODE-128:A>B\"C")});
        EXPECT_EQ(lido.labels, 1);
    }
}

// Each language tells the printer the table its texts are written in, so accented letters print
// as typed: the command read back names the same table the texts decode with. A table the
// language lacks is refused, never sent unannounced.
TEST(LabelCommandsTest, EachLanguageTellsThePrinterTheTableOfItsTexts)
{
    const QString texto = QStringLiteral("CAFÉ AÇÚCAR É ç ü");
    const QString textoSemU = QStringLiteral("CAFÉ É ç ü"); // Ú is missing from PC437 and PC860
    const std::pair<LabelCodePage, const char*> tabelas[] = {
        {LabelCodePage::Pc437, "CP437"}, {LabelCodePage::Pc850, "CP850"},    {LabelCodePage::Pc852, "CP852"},
        {LabelCodePage::Pc860, "CP860"}, {LabelCodePage::Win1250, "CP1250"}, {LabelCodePage::Win1252, "CP1252"}};
    // Refusals are gathered here rather than failing on the spot. Comparing the whole list at the
    // end catches a table wrongly refused as well as one wrongly accepted.
    QStringList recusadas;
    for (const Linguagem& l : linguagens()) {
        for (const auto& [tabela, iconv] : tabelas) {
            SCOPED_TRACE(labelLanguageTitle(l.linguagem).toStdString() + " " + iconv);
            LabelPrinterSettings s = test::impressoraEtiqueta(l.linguagem);
            s.codePage = tabela;
            const bool semU = tabela == LabelCodePage::Pc437 || tabela == LabelCodePage::Pc860 || tabela == LabelCodePage::Pc852;
            const QString escrito = semU ? textoSemU : texto;
            QByteArray bytes;
            try {
                // Only this call may throw a refusal; the reading below runs just for the tables
                // the language accepted.
                bytes = labelCommands(s, LabelFormat{60, 40, 1}, {{LabelElement::text(1, 1, escrito, QStringLiteral("3"))}});
            } catch (const ArgumentError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("A página de código "))) << e.message().toStdString();
                // Works only while the name list keeps the order of the enum.
                recusadas << labelLanguageTitle(l.linguagem) + u' ' + labelCodePageNames().at(int(tabela));
                continue;
            }
            const test::LabelStream lido = l.ler(bytes, QString::fromLatin1(iconv));
            EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
            // This is the table named by the command found in the stream, not the one passed to
            // the reader. Without it a printer left on another table could print wrong accents
            // although the texts decode well here.
            EXPECT_EQ(lido.table, QString::fromLatin1(iconv));
            EXPECT_EQ(lido.texts(), QStringList{escrito});
        }
    }
    // Languages come in the order of linguagens(), and within each the tables in the order of the
    // array above. Of the 36 pairs 8 are refused; EPL2, PPLB and TSPL take all six tables.
    EXPECT_EQ(recusadas, (QStringList{QStringLiteral("ZPL II pce437"), QStringLiteral("ZPL II pce852"),
                                      QStringLiteral("ZPL II pce860"), QStringLiteral("ESC/Label pce437"),
                                      QStringLiteral("ESC/Label pce852"), QStringLiteral("ESC/Label pce860"),
                                      QStringLiteral("ESC/Label pce1250"), QStringLiteral("PPLA pce860")}));
    // PPLA's command, byte for byte: the symbol set before the first label format.
    LabelPrinterSettings ppla = test::impressoraEtiqueta(LabelLanguage::Ppla);
    ppla.codePage = LabelCodePage::Win1252;
    const QByteArray bytes =
        labelCommands(ppla, LabelFormat{60, 40, 1}, {{LabelElement::text(1, 1, texto, QStringLiteral("3"))}});
    EXPECT_TRUE(bytes.startsWith("\x02ySW1\r\n\x02L\r\n")) << bytes.left(16).toHex().toStdString();
    // The literal is split because C and A are hexadecimal digits: in one piece, \xda followed by
    // CAR would be read as a single, longer escape.
    EXPECT_TRUE(bytes.contains("CAF\xc9 A\xc7\xda"
                               "CAR"))
        << "the texts in Windows 1252";
}

TEST(LabelCommandsTest, ReversedTextsAndTheOriginReachThePrinter)
{
    const std::vector<LabelContent> uma = {
        {LabelElement::text(2, 3, QStringLiteral("DESTINATÁRIO:"), QStringLiteral("4"), true)}};
    // One settings object serves the whole test with only the language changed, and later the
    // origin, so the order of the steps matters.
    LabelPrinterSettings s = test::impressoraEtiqueta(LabelLanguage::Epl2);
    test::LabelStream lido = test::parseEpl(labelCommands(s, LabelFormat{100, 150, 1}, uma), false, QStringLiteral("CP850"));
    ASSERT_EQ(lido.fields.size(), 1);
    EXPECT_TRUE(lido.fields[0].reverse);
    s.language = LabelLanguage::Tspl;
    lido = test::parseTspl(labelCommands(s, LabelFormat{100, 150, 1}, uma), QStringLiteral("CP850"));
    ASSERT_EQ(lido.fields.size(), 1);
    EXPECT_TRUE(lido.fields[0].reverse);
    s.language = LabelLanguage::ZplII;
    const QByteArray zpl = labelCommands(s, LabelFormat{100, 150, 1}, uma);
    lido = test::parseZpl(zpl, QStringLiteral("CP850"));
    ASSERT_EQ(lido.fields.size(), 1);
    EXPECT_TRUE(lido.fields[0].reverse);
    // In ZPL II reversed text needs a black box behind it, drawn with ^GB; the reverse mark alone
    // would not show it.
    EXPECT_TRUE(lido.commands.contains(QStringLiteral("^GB")));
    // ^PON is the normal print orientation, expected while the origin is still the fixture's.
    EXPECT_TRUE(zpl.contains("^PON"));

    // PPLA counts rows from the label's trailing edge: a 4 mm text 3 mm below the top of a
    // 150 mm label stands at 143 mm; with the origin there it stands at 3 mm.
    s.language = LabelLanguage::Ppla;
    lido = test::parsePpla(labelCommands(s, LabelFormat{100, 150, 1}, uma), QStringLiteral("CP850"));
    ASSERT_EQ(lido.fields.size(), 1);
    // In tenths of a millimetre: 150 - 3 - 4 = 143 mm, so 1430. The margin of 5 (half a
    // millimetre) allows for a font whose real height is not exactly 4 mm.
    EXPECT_NEAR(lido.fields[0].y, 1430, 5);
    s.origin = LabelOrigin::Bottom;
    lido = test::parsePpla(labelCommands(s, LabelFormat{100, 150, 1}, uma), QStringLiteral("CP850"));
    // Measured from the trailing edge the text's height plays no part, so 3 mm is exactly 30.
    EXPECT_EQ(lido.fields[0].y, 30);
}

TEST(LabelPrinterTest, JobReachesATcpPrinterAndADeviceFile)
{
    const auto etiquetas = test::etiquetasProdutos();
    LabelPrinterSettings s = test::impressoraEtiqueta(LabelLanguage::ZplII);
    // Made before a port is set: the same bytes are expected from the network and from the file,
    // as the port decides only where they go.
    const QByteArray esperado = labelCommands(s, test::formatoEtiqueta(), etiquetas);

    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
    // listen() was given no port number and takes a free one, so the address can be written only
    // after it.
    s.port = QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort());
    // printLabels runs on another thread because this one has to accept the connection and read
    // while the job is being sent. The lambda holds s by reference: s must not change before
    // waitForFinished() below.
    auto trabalho = QtConcurrent::run([&] { printLabels(s, test::formatoEtiqueta(), etiquetas); });
    ASSERT_TRUE(servidor.waitForNewConnection(10000));
    QTcpSocket* c = servidor.nextPendingConnection();
    QByteArray recebido;
    // The job carries no length, so its end is the sender closing the connection. Bytes may still
    // wait in the buffer after that, hence the second condition.
    while (c->state() == QAbstractSocket::ConnectedState || c->bytesAvailable() > 0) {
        c->waitForReadyRead(200);
        recebido += c->readAll();
        if (c->state() != QAbstractSocket::ConnectedState && c->bytesAvailable() == 0) break;
    }
    // Ends the other thread's use of s, which gets a new port next, and rethrows here an exception
    // raised while printing.
    trabalho.waitForFinished();
    EXPECT_EQ(recebido, esperado);

    s.port = test::makeTempDir() + QStringLiteral("/lp0");
    printLabels(s, test::formatoEtiqueta(), etiquetas);
    QFile f(s.port);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), esperado);
}
