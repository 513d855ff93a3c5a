// Label layouts without a database: the field names and the queue column each prints, the
// field limit, the checks, the built-in layouts and the spreading of fields, the layout files
// (numbers with a point whatever the locale), the label printer a layout names, and the labels
// a layout makes of a queue row and for the test print.
#include "LabelChecks.h"
#include "TestSupport.h"
#include "orders/TModeloEtiqueta.h"
#include "platform/core/Exceptions.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::devices;

namespace {

// Builds a field with its name and position but without CAMPO, which AdicionarCampo fills in from
// the name. Zero `caracteres` means the text is not cut.
TCampoEtiqueta campo(const char* nome, int linha, int coluna, const char* fonte = "2", int caracteres = 0)
{
    TCampoEtiqueta c;
    c.DESCRICAO = QString::fromUtf8(nome);
    c.LINHA = linha;
    c.COLUNA = coluna;
    c.FONTES = QString::fromLatin1(fonte);
    c.CARACTERES = caracteres;
    return c;
}

// Writes each field as "name line/column/font", for example "PREÇO 8/2/4", so that one comparison
// covers the order, the positions and the fonts.
QStringList nomes(const TModeloEtiqueta& m)
{
    QStringList out;
    for (const TCampoEtiqueta& c : m.Campos)
        out << QStringLiteral("%1 %2/%3/%4").arg(c.DESCRICAO).arg(c.LINHA).arg(c.COLUNA).arg(c.FONTES);
    return out;
}

// Opened without the Text flag, so the line ends stay as written and the test can look for "\r\n".
QString lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(ModeloEtiquetaTest, EachFieldNamePrintsItsQueueColumn)
{
    const struct {
        const char* nome;
        const char* campo;
    } casos[] = {{"CÓDIGO", "FK_PRODUTO"},         {"DESCRIÇÃO", "DESCRICAO"}, {"CÓDIGO DE BARRA", "CODIGO_BARRA"},
                 {"REFERÊNCIA", "REFERENCIA"},     {"PREÇO", "PRC_VENDA"},     {"PREÇO ATACADO", "PRECO_ATACADO"},
                 {"LOCALIZAÇÃO", "LOCAL_ESTOQUE"}, {"UNIDADE", "UNIDADE"},     {"GRUPO", "GRUPO"}};
    for (const auto& c : casos)
        EXPECT_EQ(TModeloEtiqueta::CampoDaDescricao(QString::fromUtf8(c.nome)), QString::fromLatin1(c.campo)) << c.nome;
    EXPECT_EQ(TModeloEtiqueta::NomesCampos().size(), 9);
    // A name outside the list gives back the caller's second argument.
    EXPECT_EQ(TModeloEtiqueta::CampoDaDescricao(QStringLiteral("OUTRO"), QStringLiteral("X")), QStringLiteral("X"));
}

TEST(ModeloEtiquetaTest, AtMostSixFieldsAndTheChecksBeforePrinting)
{
    TModeloEtiqueta m;
    EXPECT_EQ(m.Verificar(), QStringLiteral("Configure pelo menos um campo para a etiqueta."));
    for (int i = 0; i < 6; ++i) m.AdicionarCampo(campo("DESCRIÇÃO", i * 4, 2));
    // Caught by hand and not with EXPECT_THROW because the message is checked too: it is the text
    // the window shows to the user.
    try {
        m.AdicionarCampo(campo("PREÇO", 1, 1));
        ADD_FAILURE() << "a seventh field was taken";
    } catch (const InvalidOperation& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Máximo de 6 campos por etiqueta!"));
    }
    // The refused field leaves the six already there untouched.
    EXPECT_EQ(m.Campos.size(), 6u);
    EXPECT_EQ(m.Campos[0].CAMPO, QStringLiteral("DESCRICAO")) << "CAMPO follows the name";
    EXPECT_TRUE(m.Verificar().isEmpty());
    m.Campos[3].COLUNA = -1;
    EXPECT_EQ(m.Verificar(), QStringLiteral("Posições dos campos devem ser positivas."));
    // Field 3 still has its negative column, so this also fixes the order of the checks: the
    // dimensions are reported before the positions.
    m.ALTURA = 0;
    EXPECT_EQ(m.Verificar(), QStringLiteral("Dimensões da etiqueta devem ser maiores que zero."));
    m.ALTURA = 30;
    // With the height valid again, the number of columns is likewise reported ahead of the
    // position that is still wrong.
    m.COLUNAS = 4;
    EXPECT_EQ(m.Verificar(), QStringLiteral("Número de colunas inválido (4): use 1, 2 ou 3."));
}

TEST(ModeloEtiquetaTest, WizardTemplatesAndSpreadingTheFields)
{
    TModeloEtiqueta m = TModeloEtiqueta::Novo();
    EXPECT_EQ(m.ORIGEM, QStringLiteral("ogTop")) << "a new layout's origin is one the printers know";
    EXPECT_EQ(m.Impressora().origin, LabelOrigin::Top);
    // This field must be gone after the wizard, which replaces the fields, unlike a template,
    // which adds to them.
    m.AdicionarCampo(campo("GRUPO", 1, 1));
    // Given in lower case on purpose: the names of wizards and templates are matched whatever
    // their case.
    ASSERT_TRUE(m.AplicarAssistente(QStringLiteral("produto")));
    EXPECT_EQ(nomes(m), (QStringList{"CÓDIGO 2/2/2", "DESCRIÇÃO 5/2/3", "PREÇO 8/2/4", "CÓDIGO DE BARRA 12/2/2"}));
    EXPECT_EQ(m.BARRA_ALTURA, 8);
    ASSERT_TRUE(m.AplicarAssistente(QStringLiteral("PRECO")));
    EXPECT_EQ(nomes(m), (QStringList{"DESCRIÇÃO 2/2/2", "PREÇO 6/2/5"}));
    EXPECT_EQ(m.LARGURA, 40);
    EXPECT_EQ(m.COLUNAS, 2);
    // An unknown name returns false and does not throw.
    EXPECT_FALSE(m.AplicarAssistente(QStringLiteral("ETIQUETA")));

    // A template adds its fields to those there; a seventh is refused.
    ASSERT_TRUE(m.AplicarTemplate(QStringLiteral("compacto")));
    // Two fields from the wizard and two from the template.
    EXPECT_EQ(m.Campos.size(), 4u);
    EXPECT_EQ(m.LARGURA, 30);
    EXPECT_THROW(m.AplicarTemplate(QStringLiteral("PADRAO")), InvalidOperation);
    // The call throws in the middle of adding: with four fields there, two more went in before the
    // seventh was refused, and those two stay.
    EXPECT_EQ(m.Campos.size(), 6u);
    EXPECT_FALSE(m.AplicarTemplate(QStringLiteral("GRANDE")));

    TModeloEtiqueta tres;
    tres.ALTURA = 30;
    for (const char* n : {"CÓDIGO", "DESCRIÇÃO", "PREÇO"}) tres.AdicionarCampo(campo(n, 9, 9));
    tres.AjustarCamposAutomaticamente();
    EXPECT_EQ(nomes(tres), (QStringList{"CÓDIGO 2/2/2", "DESCRIÇÃO 12/2/2", "PREÇO 22/2/2"}));
}

TEST(ModeloEtiquetaTest, LayoutFilesTravelBetweenLocales)
{
    const QLocale antes;
    // Brazilian Portuguese writes 50.5 as "50,5", so a writer that followed the locale would fail
    // the "Largura=50.5" check.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString pasta = test::makeTempDir();
    TModeloEtiqueta m;
    m.LARGURA = 50.5;
    m.BARRA_FINA = 0.5;
    m.AdicionarCampo(campo("CÓDIGO", 2, 2, "2"));
    m.AdicionarCampo(campo("PREÇO", 8, 2, "4"));
    const QString arquivo = pasta + QStringLiteral("/etiqueta.ini");
    m.Exportar(arquivo);
    const QString texto = lerArquivo(arquivo);
    EXPECT_TRUE(texto.contains(QStringLiteral("Largura=50.5"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("BarraFina=0.5")));
    EXPECT_TRUE(texto.contains(QStringLiteral("[Campos]\r\nQuantidade=2")));
    EXPECT_TRUE(texto.contains(QStringLiteral("[Campo1]\r\nDescricao=CÓDIGO\r\nLinha=2\r\nColuna=2\r\nFonte=2")));

    TModeloEtiqueta lido;
    // Importing must replace this field, not add to it.
    lido.AdicionarCampo(campo("GRUPO", 1, 1));
    EXPECT_EQ(lido.Importar(arquivo), QStringLiteral("Configuração importada com sucesso!"));
    EXPECT_EQ(lido.LARGURA, 50.5);
    EXPECT_EQ(lido.BARRA_FINA, 0.5);
    EXPECT_EQ(nomes(lido), (QStringList{"CÓDIGO 2/2/2", "PREÇO 8/2/4"}));
    // CAMPO comes out right after reading, matching the field's name.
    EXPECT_EQ(lido.Campos[1].CAMPO, QStringLiteral("PRC_VENDA"));

    // Without [Etiqueta], the defaults; a file written with a comma still reads; eight fields
    // keep six and end with the limit message.
    QFile f(pasta + QStringLiteral("/oito.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray oito = "[Campos]\r\nQuantidade=8\r\n";
    // The sections leave out column and font, so these must come from the defaults; the font is
    // checked below to be "2".
    for (int i = 1; i <= 8; ++i) oito += QStringLiteral("[Campo%1]\r\nDescricao=GRUPO\r\nLinha=%1\r\n").arg(i).toUtf8();
    f.write(oito);
    // Closed before the import so that the buffered bytes are on disk when Importar opens the file
    // by name.
    f.close();
    TModeloEtiqueta oitoCampos;
    // Set away from the defaults, so the 50 and 1 expected below show that a file without the
    // section resets the values and does not keep the old ones.
    oitoCampos.LARGURA = 99;
    oitoCampos.COLUNAS = 3;
    // Here the limit comes back as the returned message and not as an exception, and the first six
    // fields are kept.
    EXPECT_EQ(oitoCampos.Importar(f.fileName()), QStringLiteral("Máximo de 6 campos por etiqueta!"));
    EXPECT_EQ(oitoCampos.Campos.size(), 6u);
    EXPECT_EQ(oitoCampos.LARGURA, 50);
    EXPECT_EQ(oitoCampos.ALTURA, 30);
    EXPECT_EQ(oitoCampos.COLUNAS, 1);
    EXPECT_EQ(oitoCampos.BARRA_ALTURA, 8);
    EXPECT_EQ(oitoCampos.BARRA_LARGURA, 2);
    EXPECT_EQ(oitoCampos.BARRA_FINA, 1);
    EXPECT_EQ(oitoCampos.Campos[5].FONTES, QStringLiteral("2"));
    QFile virgula(pasta + QStringLiteral("/virgula.ini"));
    ASSERT_TRUE(virgula.open(QIODevice::WriteOnly));
    virgula.write("[Etiqueta]\r\nLargura=62,5\r\n");
    virgula.close();
    TModeloEtiqueta antigo;
    antigo.Importar(virgula.fileName());
    EXPECT_EQ(antigo.LARGURA, 62.5);
    // A file that does not exist throws, unlike one with too many fields.
    EXPECT_THROW(antigo.Importar(pasta + QStringLiteral("/nao-existe.ini")), InOutError);
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    QLocale::setDefault(antes);
}

TEST(ModeloEtiquetaTest, TheLayoutNamesItsPrinterByTheStoredNames)
{
    TModeloEtiqueta m;
    m.MODELO = QStringLiteral("etqTSPL");
    m.DPI = QStringLiteral("dpi300");
    m.BACKFEED = QStringLiteral("bfOff");
    // Not one of the stored origin names; it must not stop the layout from being used.
    m.ORIGEM = QStringLiteral("TOPLEFT");
    m.PAG_CODIGO = QStringLiteral("pce1252");
    // The blanks around the address must be trimmed before it is used as the port.
    m.PORTA = QStringLiteral(" 192.168.0.9:9100 ");
    m.ESQUERDA = 3;
    const LabelPrinterSettings s = m.Impressora();
    EXPECT_EQ(s.language, LabelLanguage::Tspl) << "TSPL is recognised";
    EXPECT_EQ(s.dpi, LabelDpi::Dpi300);
    EXPECT_EQ(s.backFeed, LabelBackFeed::Off);
    EXPECT_EQ(s.origin, LabelOrigin::None) << "a name that is no origin keeps the printer's";
    EXPECT_EQ(s.codePage, LabelCodePage::Win1252);
    EXPECT_EQ(s.port, QStringLiteral("192.168.0.9:9100"));
    // The darkness was not set above, so this is the default of a new layout.
    EXPECT_EQ(s.darkness, 10);
    EXPECT_EQ(s.leftMarginMm, 3);
    EXPECT_EQ(m.Impressora(true).leftMarginMm, 0) << "the test print starts at the roll's edge";
    EXPECT_FALSE(m.PortaPdf());
    // Three ways a port means PDF: the bare word, a printer whose name contains it, and a path to
    // a .pdf file.
    for (const char* pdf : {"PDF", "RAW:Impressora PDF", "/tmp/etiquetas.pdf"}) {
        m.PORTA = QString::fromLatin1(pdf);
        EXPECT_TRUE(m.PortaPdf()) << pdf;
    }
}

TEST(ModeloEtiquetaTest, AQueueRowBecomesItsLabel)
{
    TModeloEtiqueta m;
    // Three different values, so that a mix-up between height, narrow bar and wide bar would show.
    m.BARRA_ALTURA = 9;
    m.BARRA_FINA = 2;
    m.BARRA_LARGURA = 4;
    m.AdicionarCampo(campo("DESCRIÇÃO", 2, 3, "3", 4));
    m.AdicionarCampo(campo("REFERÊNCIA", 5, 3));
    m.AdicionarCampo(campo("PREÇO", 8, 3, "5"));
    m.AdicionarCampo(campo("PREÇO ATACADO", 14, 3));
    m.AdicionarCampo(campo("CÓDIGO DE BARRA", 18, 3));
    TItemFilaEtiqueta item;
    item.FK_PRODUTO = 42;
    item.DESCRICAO = QStringLiteral("CAFÉ TORRADO");
    item.REFERENCIA = QStringLiteral("CAF-500");
    // Given without grouping and with one decimal; the label must show the thousands point and two
    // decimals, "R$ 1.234,50".
    item.PRC_VENDA = Money::parse(QStringLiteral("1234,5"));
    item.PRECO_ATACADO = Money::parse(QStringLiteral("15,9"));
    item.CODIGO_BARRA = QStringLiteral("7891000100011");

    const LabelContent l = m.Conteudo(item);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0].data, QStringLiteral("CAFÉ")) << "cut to its four characters";
    EXPECT_EQ(l[0].font, QStringLiteral("3"));
    // COLUNA becomes the horizontal position and LINHA the vertical one, both in millimetres.
    EXPECT_EQ(l[0].xMm, 3);
    EXPECT_EQ(l[0].yMm, 2);
    EXPECT_EQ(l[1].data, QStringLiteral("CAF-500")) << "no limit";
    EXPECT_EQ(l[2].data, QStringLiteral("R$ 1.234,50"));
    EXPECT_EQ(l[3].data, QStringLiteral("R$ 15,90")) << "the wholesale price";
    EXPECT_EQ(l[4].kind, LabelElement::Kind::Barcode);
    // The code has 13 digits and its last digit, 1, is the right check digit, so it qualifies as
    // EAN-13.
    EXPECT_EQ(l[4].barcode, LabelBarcodeType::Ean13);
    EXPECT_EQ(l[4].heightMm, 9);
    EXPECT_EQ(l[4].narrowDots, 2);
    EXPECT_EQ(l[4].wideDots, 4);

    // A code that is no EAN-13 prints as Code 128; none, or "SEM GTIN", prints no bars.
    item.CODIGO_BARRA = QStringLiteral("INT-0042");
    EXPECT_EQ(m.Conteudo(item).back().barcode, LabelBarcodeType::Code128);
    for (const char* sem : {"", "SEM GTIN"}) {
        item.CODIGO_BARRA = QString::fromLatin1(sem);
        // The barcode element is left out altogether, so four of the five fields remain.
        EXPECT_EQ(m.Conteudo(item).size(), 4u) << sem;
    }
    item.PRECO_ATACADO.reset();
    // Unlike a missing barcode, a missing price keeps its element with empty text, so the elements
    // after it do not shift.
    EXPECT_EQ(m.Conteudo(item)[3].data, QString()) << "no wholesale price, nothing printed";

    // The test print: one sample per column, each field's name, the sample EAN-13.
    m.COLUNAS = 3;
    const auto amostras = m.AmostrasTeste();
    ASSERT_EQ(amostras.size(), 3u);
    // The name is printed whole, although this field cuts product text to four characters.
    EXPECT_EQ(amostras[2][0].data, QStringLiteral("DESCRIÇÃO"));
    EXPECT_EQ(amostras[2][4].data, QStringLiteral("9788543105932"));
    // Runs the samples through the real command writer and reads them back, which checks settings,
    // label format and content together.
    const test::LabelStream lido = test::parseZpl(labelCommands(m.Impressora(true), m.Formato(), amostras));
    EXPECT_TRUE(lido.error.isEmpty()) << lido.error.toStdString();
    EXPECT_EQ(lido.labels, 1) << "the three samples are one row";
    EXPECT_EQ(lido.barcodes().size(), 3);
}
