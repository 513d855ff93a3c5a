// CNPJ, CPF and CEP: check digits and written forms.
#include "registers/DocumentosFiscais.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace zorv::registers;

namespace {

struct CasoDocumento {
    TipoDocumento tipo;
    const char* texto;
    bool valido;
    const char* formatado; // what the box shows after leaving it
};

class DocumentoTest : public ::testing::TestWithParam<CasoDocumento> {};

TEST_P(DocumentoTest, ValidatesAndFormats)
{
    const CasoDocumento& c = GetParam();
    const QString texto = QString::fromUtf8(c.texto);
    EXPECT_EQ(documentoValido(c.tipo, texto), c.valido) << c.texto;
    EXPECT_EQ(formatarDocumento(c.tipo, texto), QString::fromUtf8(c.formatado)) << c.texto;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, DocumentoTest,
    ::testing::Values(
        CasoDocumento{TipoDocumento::CNPJ, "11222333000181", true, "11.222.333/0001-81"},
        CasoDocumento{TipoDocumento::CNPJ, "11.444.777/0001-61", true, "11.444.777/0001-61"},
        CasoDocumento{TipoDocumento::CNPJ, "00.000.000/0001-91", true, "00.000.000/0001-91"}, // first digit from remainder < 2
        CasoDocumento{TipoDocumento::CNPJ, "11222333000180", false, "11.222.333/0001-80"}, // second digit wrong
        CasoDocumento{TipoDocumento::CNPJ, "11222333000191", false, "11.222.333/0001-91"}, // first digit wrong
        CasoDocumento{TipoDocumento::CNPJ, "11111111111111", false, "11.111.111/1111-11"}, // one repeated digit
        CasoDocumento{TipoDocumento::CNPJ, "1122233300018", false, "1122233300018"}, // 13 digits
        CasoDocumento{TipoDocumento::CNPJ, "11A22333000181", false, "11.A22.333/0001-81"}, // a letter, digits wrong
        // Alphanumeric: a letter is worth its code minus 48 ('A' = 17).
        CasoDocumento{TipoDocumento::CNPJ, "12ABC34501DE35", true, "12.ABC.345/01DE-35"},
        CasoDocumento{TipoDocumento::CNPJ, "12.abc.345/01de-35", true, "12.ABC.345/01DE-35"}, // typed in lower case
        CasoDocumento{TipoDocumento::CNPJ, "12ABC34501DE36", false, "12.ABC.345/01DE-36"},
        CasoDocumento{TipoDocumento::CNPJ, "12ABC34501DE3A", false, "12.ABC.345/01DE-3A"}, // check digits are digits
        CasoDocumento{TipoDocumento::CNPJ, "11A22233300022", true, "11.A22.233/3000-22"},
        CasoDocumento{TipoDocumento::CNPJ, "12ABÇ34501DE35", false, "12ABÇ34501DE35"}, // not A-Z
        CasoDocumento{TipoDocumento::CNPJ, "52998224725", false, "52998224725"}, // a CPF is no CNPJ
        CasoDocumento{TipoDocumento::CPF, "52998224725", true, "529.982.247-25"},
        CasoDocumento{TipoDocumento::CPF, "111.444.777-35", true, "111.444.777-35"},
        CasoDocumento{TipoDocumento::CPF, "000.000.001-91", true, "000.000.001-91"},
        CasoDocumento{TipoDocumento::CPF, "52998224726", false, "529.982.247-26"},
        CasoDocumento{TipoDocumento::CPF, "52998224715", false, "529.982.247-15"},
        CasoDocumento{TipoDocumento::CPF, "00000000000", false, "000.000.000-00"},
        CasoDocumento{TipoDocumento::CPF, "11222333000181", false, "11222333000181"},
        CasoDocumento{TipoDocumento::CPF, "5299822472A", false, "5299822472A"})); // a CPF has no letters

TEST(FormatarCEP, WritesFiveDigitsHyphenThreeAndRefusesWhatIsNotACep)
{
    EXPECT_EQ(formatarCEP(QStringLiteral("59000000")), QStringLiteral("59000-000"));
    EXPECT_EQ(formatarCEP(QStringLiteral("59.000-000")), QStringLiteral("59000-000"));
    EXPECT_EQ(formatarCEP(QStringLiteral(" 59000 000 ")), QStringLiteral("59000-000"));
    EXPECT_EQ(formatarCEP(QStringLiteral("1310100")), QStringLiteral("01310-100")); // a leading zero dropped
    // Not a CEP: empty, whatever its size.
    for (const QString& naoCep : {QStringLiteral("123456789"), QStringLiteral("ABC"), QStringLiteral("59000-000x"),
                                  QStringLiteral("5900O000"), QStringLiteral("-"), QStringLiteral("59000/000"),
                                  QStringLiteral("٥٩٠٠٠٠٠٠"), QString(1000000, u'1'), QString(1000000, u'x')}) {
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_TRUE(formatarCEP(naoCep).isEmpty()) << naoCep.left(20).toStdString();
        EXPECT_LT(relogio.elapsed(), 50);
    }
}

} // namespace
