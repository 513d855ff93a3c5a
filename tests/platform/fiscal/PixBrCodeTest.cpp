// The static PIX code: the CRC against its published check value, and whole payloads whose
// fields and CRC were counted and computed by hand (CRC with Python's binascii.crc_hqx).
#include "platform/fiscal/PixBrCode.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::fiscal;

TEST(PixBrCode, CrcOfTheCheckStringAndOfAWholePayload)
{
    EXPECT_EQ(pixCrc16("123456789"), 0x29B1);
    EXPECT_EQ(pixCrc16(""), 0xFFFF);
    // A code's CRC covers everything before its four digits, "6304" included.
    const QString code =
        pixStaticPayload({QStringLiteral("a@b.com"), QStringLiteral("X"), QStringLiteral("Y"), {}, Money(1), {}, {}});
    EXPECT_EQ(QStringLiteral("%1").arg(pixCrc16(code.left(code.size() - 4).toLatin1()), 4, 16, QLatin1Char('0')).toUpper(),
              code.right(4));
}

TEST(PixBrCode, PayloadsCountedByHand)
{
    struct Case {
        const char* name;
        PixStatic pix;
        const char* expected;
    };
    const Case cases[] = {
        {"amount, description, CEP and sale id",
         {QStringLiteral("fulano@example.com"), QStringLiteral("MERCADO CENTRAL LTDA"), QStringLiteral("CURITIBA"),
          QStringLiteral("80010-000"), Money(100), QStringLiteral("MERCADO CENTRAL LTDA - NFCe: 42"), QStringLiteral("1234")},
         "00020126750014br.gov.bcb.pix0118fulano@example.com0231MERCADO CENTRAL LTDA - NFCe: 42"
         "5204000053039865406100.005802BR5920MERCADO CENTRAL LTDA6008CURITIBA6108800100006208050412346304B76C"},
        {"accents removed, name and city cut, description cut to the account's 99, no amount, no id",
         {QStringLiteral("123e4567-e89b-12d3-a456-426614174000"),
          QStringLiteral("Padaria São João e Confeitaria Ltda"),
          QStringLiteral("São José dos Pinhais"),
          {},
          Money(),
          QStringLiteral("PADARIA SÃO JOÃO E CONFEITARIA LTDA - NFCe: 1234567"),
          {}},
         "00020126990014br.gov.bcb.pix0136123e4567-e89b-12d3-a456-4266141740000237PADARIA SAO JOAO E CONFEITARIA LTDA -"
         "5204000053039865802BR5925Padaria Sao Joao e Confei6015Sao Jose dos Pi62070503***63047375"},
        {"cents, an id of letters and digits only, a short CEP left out",
         {QStringLiteral(" +5541999998888 "),
          QStringLiteral("LOJA"),
          QStringLiteral("CURITIBA"),
          QStringLiteral("8001"),
          Money::parse(QStringLiteral("1234,5")),
          {},
          QStringLiteral("VENDA-00042")},
         "00020126360014br.gov.bcb.pix0114+554199999888852040000530398654071234.505802BR5904LOJA6008CURITIBA"
         "62140510VENDA000426304DFDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixStaticPayload(c.pix).toStdString(), std::string(c.expected));
    }
}

TEST(PixBrCode, RefusesWhatCannotMakeACode)
{
    const PixStatic good{QStringLiteral("a@b.com"), QStringLiteral("LOJA"), QStringLiteral("CURITIBA"), {}, Money(1), {}, {}};
    PixStatic noKey = good, noName = good, noCity = good, negative = good, longKey = good;
    noKey.key = QStringLiteral("  ");
    noName.name = QStringLiteral("   ");
    noCity.city = QString();
    negative.amount = Money() - Money(1);
    longKey.key = QString(80, u'k');
    for (const PixStatic* p : {&noKey, &noName, &noCity, &negative, &longKey}) EXPECT_THROW(pixStaticPayload(*p), ArgumentError);
    EXPECT_NO_THROW(pixStaticPayload(good));
}
