// Delimited text reading and the Windows-1252 decoding of files made on Windows.
#include "platform/core/Csv.h"

#include <gtest/gtest.h>

namespace {

using zorv::CsvReader;

// Reads all records and joins the fields of each with "|", so a test's fields must not contain
// that character. When given, linhas receives one line number per record.
QStringList lerTudo(const QString& texto, QChar sep, std::vector<int>* linhas = nullptr)
{
    CsvReader r(texto, sep);
    QStringList registros;
    QStringList campos;
    while (r.next(campos)) {
        registros << campos.join(u'|');
        if (linhas) linhas->push_back(r.lineNumber());
    }
    return registros;
}

TEST(CsvTest, QuotesSeparatorsAndLineEnds)
{
    // A CRLF inside quotes reaches the field as a plain line feed, and ";;" makes three empty
    // fields, shown as "||".
    struct Caso {
        const char* nome;
        const char* texto;
        QChar sep;
        QStringList esperado;
    } casos[] = {
        {"plain fields, CRLF", "a;b;c\r\n1;2;3\r\n", u';', {"a|b|c", "1|2|3"}},
        {"quoted separator and doubled quote", "\"x;y\";\"diz \"\"oi\"\"\";z\n", u';', {"x;y|diz \"oi\"|z"}},
        {"empty fields", ";;\n", u';', {"||"}},
        {"line break inside quotes", "1,\"linha 1\r\nlinha 2\",3\n4,5,6", u',', {"1|linha 1\nlinha 2|3", "4|5|6"}},
        {"last line without line end", "a,b", u',', {"a|b"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(lerTudo(QString::fromUtf8(c.texto), c.sep), c.esperado);
    }
    // Line numbers count the line breaks inside quoted fields.
    std::vector<int> linhas;
    lerTudo(QStringLiteral("a,\"1\n2\n3\"\nb,c\n"), u',', &linhas);
    EXPECT_EQ(linhas, (std::vector<int>{1, 4}));

    // A quote never closed takes in the rest of the text. next() still delivers the record, and
    // the caller learns of the damage from lastRecordBroken().
    CsvReader r(QStringLiteral("x;\"aberto\nresto"), u';');
    QStringList campos;
    ASSERT_TRUE(r.next(campos));
    EXPECT_TRUE(r.lastRecordBroken());
    EXPECT_EQ(r.rawRecord(), QStringLiteral("x;\"aberto\nresto"));
}

TEST(CsvTest, Windows1252IsNotLatin1)
{
    // In Latin-1 the bytes 0x80 to 0x9F are control characters; Windows-1252 puts signs such as €
    // there. 0x81 has no character assigned and comes out as U+0081.
    const QByteArray bytes("\x85\x93\x94\x96\x80\xE7\xE3\xA0\xB0\x81", 10);
    EXPECT_EQ(zorv::decodeWindows1252(bytes), QString::fromUtf8("…“”–€çã\u00A0°\u0081"));
    EXPECT_EQ(zorv::decodeWindows1252("ABC;1.00"), QStringLiteral("ABC;1.00"));
}

} // namespace
