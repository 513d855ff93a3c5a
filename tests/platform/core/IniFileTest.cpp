/*
 * Checks how IniFile looks up, converts and edits values in an ini file on disk. A typical test
 * lays down exact bytes with put(), works through an object from ini(), and then compares either
 * the values read or the raw bytes(). Comparing bytes is what proves that a write left line
 * endings, comments, encoding and neighbouring lines as they should be. The object and the helpers
 * share nothing but the path in m_path, so a test may replace the file behind an IniFile that
 * already exists.
 */
#include "platform/core/IniFile.h"
#include "platform/core/Exceptions.h"

#include "TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using zorv::IniFile;
using zorv::Money;

namespace {

// GoogleTest builds a new fixture for each test, so m_path is set afresh and no test sees
// another's object.
class IniFileTest : public ::testing::Test {
protected:
    // This forms the path but creates no file; the missing-file test depends on that.
    void SetUp() override { m_path = zorv::test::makeTempDir(QStringLiteral("ini")) + QStringLiteral("/config.ini"); }

    // Replaces the whole content. The file is opened without the Text flag, so "\n" and "\r\n"
    // reach the disk as written on any platform, and it is closed on return, before the test reads
    // it. ASSERT_TRUE needs a void function and leaves put() alone, not the calling test.
    void put(const QByteArray& bytes) const
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Gives the content with no translation of line endings. A file that cannot be opened gives an
    // empty array, the same as an empty file, so tests that care about existence ask QFileInfo
    // instead.
    QByteArray bytes() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    IniFile ini() const { return IniFile(m_path); }

    QString m_path;
};

const QString S = QStringLiteral("S");

} // namespace

TEST_F(IniFileTest, ReadsWithWindowsSemantics)
{
    // Solta stands before the first header and so belongs to no section. "[ Parametros ]" names
    // the same section as "[PARAMETROS]" once trimmed and compared without case, which makes its
    // Server a duplicate that must lose to the first.
    put("; configuração\r\n"
        "Solta=antes da primeira seção\r\n"
        "[PARAMETROS]\r\n"
        "  Server =  192.168.0.10  \r\n"
        "porta=3050\r\n"
        "Database=C:\\Zorv\\DB\\Zorv.FDB\r\n"
        "Vazio=\r\n"
        "Cotado=\"abc\" ; nada de comentário no valor\r\n"
        "Igual=a=b\r\n"
        ";Comentado=1\r\n"
        "linha sem igual\r\n"
        "\r\n"
        "[ Parametros ]\r\n"
        "Server=segundo\r\n"
        "[EMPRESA]\r\n"
        "NomeEmpresa=Padaria São José\r\n");
    const IniFile f = ini();
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The text "<padrão>" occurs nowhere in the file, so getting it back proves that the key was
    // not found; Vazio must give an empty string instead.
    const Case cases[] = {
        {"parametros", "SERVER", "192.168.0.10"}, // names without case; value trimmed; first block wins
        {"PARAMETROS", "Porta", "3050"},
        {"PARAMETROS", "Database", "C:\\Zorv\\DB\\Zorv.FDB"},
        {"PARAMETROS", "Vazio", ""}, // present and empty: not the default
        {"PARAMETROS", "Cotado", "\"abc\" ; nada de comentário no valor"},
        {"PARAMETROS", "Igual", "a=b"},
        {"PARAMETROS", "Comentado", "<padrão>"},
        {"PARAMETROS", "linha sem igual", "<padrão>"},
        {"PARAMETROS", "Solta", "<padrão>"},
        {"PARAMETROS", "Ausente", "<padrão>"},
        {"AUSENTE", "Server", "<padrão>"},
        {"Empresa", "nomeempresa", "Padaria São José"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<padrão>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }

    // Sections come in file order, spelled as in their first header, and the repeated one is
    // listed once.
    EXPECT_EQ(f.readSections(), (QStringList{QStringLiteral("PARAMETROS"), QStringLiteral("EMPRESA")}));
    // Keys keep the spelling of the file. The commented line and the line without an equals sign
    // are not keys.
    EXPECT_EQ(f.readSection(QStringLiteral("parametros")),
              (QStringList{QStringLiteral("Server"), QStringLiteral("porta"), QStringLiteral("Database"), QStringLiteral("Vazio"),
                           QStringLiteral("Cotado"), QStringLiteral("Igual")}));
    EXPECT_EQ(f.readSectionValues(QStringLiteral("EMPRESA")), QStringList{QStringLiteral("NomeEmpresa=Padaria São José")});
    // An empty value still counts as present, in line with readString giving "" for it above.
    EXPECT_TRUE(f.valueExists(QStringLiteral("Parametros"), QStringLiteral("VAZIO")));
    EXPECT_FALSE(f.valueExists(QStringLiteral("Parametros"), QStringLiteral("Comentado")));
    EXPECT_TRUE(f.sectionExists(QStringLiteral("empresa")));
    EXPECT_FALSE(f.sectionExists(QStringLiteral("AUSENTE")));
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault)
{
    // Besides plain numbers, these are near misses: trailing letters, hexadecimal, a value past 32
    // bits, a thousands point and a word. None may be read in part, so "12abc" must not give 12.
    put("[S]\n"
        "a=3050\n"
        "b=-1\n"
        "c=+7\n"
        "d=0\n"
        "e=abc\n"
        "f=\n"
        "g=12abc\n"
        "h=0x10\n"
        "i=99999999999\n"
        "j=1.000\n"
        "k=true\n"
        "l=2147483647\n"
        "m=-2147483648\n");
    const IniFile f = ini();
    struct Case {
        const char* key;
        std::optional<int> integer; // nullopt: the default
    };
    // The rows l and m are the two ends of int. The lowest is written as a subtraction because
    // 2147483648 by itself does not fit in an int literal.
    const Case cases[] = {
        {"a", 3050},
        {"b", -1},
        {"c", 7},
        {"d", 0},
        {"e", {}},
        {"f", {}},
        {"g", {}},
        {"h", {}},
        {"i", {}},
        {"j", {}},
        {"k", {}},
        {"l", 2147483647},
        {"m", -2147483647 - 1},
        {"ausente", {}},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        // No line of the file holds 42, so this result can come from the default alone.
        EXPECT_EQ(f.readInteger(S, key, 42), c.integer.value_or(42)) << c.key;
        if (c.integer) {
            // A boolean is read as a number, where anything but zero is true: b=-1 gives true and
            // d=0 gives false. Asking with both defaults shows that the answer comes from the
            // file.
            EXPECT_EQ(f.readBool(S, key, true), *c.integer != 0) << c.key;
            EXPECT_EQ(f.readBool(S, key, false), *c.integer != 0) << c.key;
        } else {
            // Text that is no integer gives back whichever default was passed, even "true" in row
            // k.
            EXPECT_TRUE(f.readBool(S, key, true)) << c.key;
            EXPECT_FALSE(f.readBool(S, key, false)) << c.key;
        }
    }
}

TEST_F(IniFileTest, FloatMoneyAndDateTime)
{
    put("[S]\r\n"
        "ponto=12.5\r\n"
        "virgula=12,5\r\n"
        "expoente=1e3\r\n"
        "milhar=1.234,5\r\n"
        "texto=abc\r\n"
        "infinito=inf\r\n"
        "valor=1.234,56\r\n"
        "data=31/12/2023\r\n"
        "datahora=31/12/2023 08:15\r\n"
        "iso=2023-12-31T08:15:00\r\n"
        "invalida=31/02/2023 10:00:00\r\n");
    IniFile f = ini();
    EXPECT_EQ(f.readFloat(S, QStringLiteral("ponto"), -1), 12.5);
    EXPECT_EQ(f.readFloat(S, QStringLiteral("virgula"), -1), 12.5);
    EXPECT_EQ(f.readFloat(S, QStringLiteral("expoente"), -1), 1000);
    // readFloat takes a point or a comma as the decimal mark but not both, so "1.234,5" falls
    // back, and so does "inf", which is no finite number.
    for (const char* key : {"milhar", "texto", "infinito", "ausente"})
        EXPECT_EQ(f.readFloat(S, QString::fromUtf8(key), -1), -1) << key;

    // Money does take the thousands point that readFloat refuses.
    EXPECT_EQ(f.readMoney(S, QStringLiteral("valor"), Money()), Money::parse(QStringLiteral("1234,56")));
    // With its default arguments Money::parse refuses a lone point that is not followed by three
    // digits, so readMoney must accept the dotted form as well for 12.5 to be read.
    EXPECT_EQ(f.readMoney(S, QStringLiteral("ponto"), Money()), Money::parse(QStringLiteral("12,5")));
    EXPECT_EQ(f.readMoney(S, QStringLiteral("texto"), Money(9)), Money(9));

    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    // A date alone means midnight, and a time may leave out its seconds.
    EXPECT_EQ(f.readDateTime(S, QStringLiteral("data"), fallback), QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
    EXPECT_EQ(f.readDateTime(S, QStringLiteral("datahora"), fallback), QDateTime(QDate(2023, 12, 31), QTime(8, 15)));
    // The ISO form is not recognised, and 31 February gives the default instead of rolling over
    // into March.
    EXPECT_EQ(f.readDateTime(S, QStringLiteral("iso"), fallback), fallback);
    EXPECT_EQ(f.readDateTime(S, QStringLiteral("invalida"), fallback), fallback);

    // Written values read back as they were.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 9));
    f.writeDateTime(S, QStringLiteral("Ultimo"), when);
    f.writeFloat(S, QStringLiteral("Largura"), 0.1);
    f.writeFloat(S, QStringLiteral("Terco"), 1.0 / 3);
    f.writeMoney(S, QStringLiteral("Total"), Money::parse(QStringLiteral("-1.234,5")));
    f.writeBool(S, QStringLiteral("Compactar"), true);
    f.writeInteger(S, QStringLiteral("Porta"), -3050);
    // Dates are written day first and with seconds, so that 13:05:09 comes back whole.
    EXPECT_EQ(f.readString(S, QStringLiteral("Ultimo")), QStringLiteral("29/02/2024 13:05:09"));
    EXPECT_EQ(f.readDateTime(S, QStringLiteral("Ultimo"), fallback), when);
    // The text is short where it can be, 0.1 and not 0.1000000000000000055, yet the third below
    // must carry enough digits to return the identical double, as EXPECT_EQ allows no tolerance.
    EXPECT_EQ(f.readString(S, QStringLiteral("Largura")), QStringLiteral("0.1"));
    EXPECT_EQ(f.readFloat(S, QStringLiteral("Terco"), 0), 1.0 / 3);
    // Amounts are stored with a point, four decimals and no thousands mark, whatever form they
    // were parsed from.
    EXPECT_EQ(f.readString(S, QStringLiteral("Total")), QStringLiteral("-1234.5000"));
    EXPECT_EQ(f.readMoney(S, QStringLiteral("Total"), Money()), Money::parse(QStringLiteral("-1234,5")));
    EXPECT_EQ(f.readString(S, QStringLiteral("Compactar")), QStringLiteral("1"));
    EXPECT_EQ(f.readInteger(S, QStringLiteral("Porta"), 0), -3050);
    // Infinity would be unreadable later, since readFloat turns "inf" into the default, so the
    // write refuses it.
    EXPECT_THROW(f.writeFloat(S, QStringLiteral("x"), std::numeric_limits<double>::infinity()), zorv::ArgumentError);
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsCreatedOnlyByAWrite)
{
    // Constructing the object neither needs the file nor creates it.
    IniFile f = ini();
    EXPECT_FALSE(f.exists());
    EXPECT_EQ(f.readString(QStringLiteral("PARAMETROS"), QStringLiteral("Server"), QStringLiteral("localhost")),
              QStringLiteral("localhost"));
    EXPECT_EQ(f.readInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Porta"), 3050), 3050);
    EXPECT_TRUE(f.readSections().isEmpty());
    EXPECT_FALSE(f.sectionExists(QStringLiteral("PARAMETROS")));
    // Removing from a missing file does nothing and does not throw; the check below would fail if
    // either call wrote out an empty file.
    f.deleteKey(QStringLiteral("PARAMETROS"), QStringLiteral("Server"));
    f.eraseSection(QStringLiteral("PARAMETROS"));
    EXPECT_FALSE(QFileInfo::exists(m_path));

    // A new file: CRLF, a blank line between sections, keys in the order written.
    f.writeString(QStringLiteral("PARAMETROS"), QStringLiteral("Server"), QStringLiteral("localhost"));
    f.writeString(QStringLiteral("PARAMETROS"), QStringLiteral("Database"), QStringLiteral("/dados/DB/Zorv.FDB"));
    f.writeInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Porta"), 3050);
    f.writeString(QStringLiteral("PARAMETROS"), QStringLiteral("TipoConexao"), QStringLiteral("LOCAL"));
    f.writeInteger(QStringLiteral("EMPRESA"), QStringLiteral("CodigoEmpresa"), 1);
    EXPECT_TRUE(f.exists());
    // The blank line is put between sections, so there is none before the first header or after
    // the last key.
    EXPECT_EQ(bytes(), QByteArray("[PARAMETROS]\r\n"
                                  "Server=localhost\r\n"
                                  "Database=/dados/DB/Zorv.FDB\r\n"
                                  "Porta=3050\r\n"
                                  "TipoConexao=LOCAL\r\n"
                                  "\r\n"
                                  "[EMPRESA]\r\n"
                                  "CodigoEmpresa=1\r\n"));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine)
{
    // This file ends its lines with "\n" alone, and the lines added later must follow it instead
    // of the "\r\n" of a new file.
    put("; gerado à mão\n"
        "[PARAMETROS]\n"
        "Server = antigo  \n"
        "Desconhecida=fica\n"
        "\n"
        "; a seção da empresa\n"
        "[EMPRESA]\n"
        "CodigoEmpresa=2\n"
        "NomeEmpresa=Mercado\n");
    IniFile f = ini();
    f.writeString(QStringLiteral("parametros"), QStringLiteral("SERVER"), QStringLiteral("192.168.0.10"));
    f.writeInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Porta"), 3051);
    f.writeInteger(QStringLiteral("EMPRESA"), QStringLiteral("CodigoEmpresa"), 5);
    // The section is not there yet, so it is added at the end, after a blank line.
    f.writeBool(QStringLiteral("Backup"), QStringLiteral("Metadata"), true);
    EXPECT_EQ(bytes(), QByteArray("; gerado à mão\n"
                                  "[PARAMETROS]\n"
                                  "Server=192.168.0.10\n" // the file's spelling of the key
                                  "Desconhecida=fica\n"
                                  "Porta=3051\n" // after the last key, before the blank line
                                  "\n"
                                  "; a seção da empresa\n"
                                  "[EMPRESA]\n"
                                  "CodigoEmpresa=5\n"
                                  "NomeEmpresa=Mercado\n"
                                  "\n"
                                  "[Backup]\n"
                                  "Metadata=1\n"));

    f.deleteKey(QStringLiteral("Parametros"), QStringLiteral("desconhecida"));
    // The section runs from its header up to the next one. The blank line before [Backup]
    // therefore goes with it, while the comment above [EMPRESA] belongs to the section before and
    // stays.
    f.eraseSection(QStringLiteral("empresa"));
    EXPECT_EQ(bytes(), QByteArray("; gerado à mão\n"
                                  "[PARAMETROS]\n"
                                  "Server=192.168.0.10\n"
                                  "Porta=3051\n"
                                  "\n"
                                  "; a seção da empresa\n"
                                  "[Backup]\n"
                                  "Metadata=1\n"));

    // Removing what is not there leaves the file alone.
    const QByteArray before = bytes();
    // Three ways to find nothing: a missing key in a present section, a key in a missing section,
    // and a missing section.
    f.deleteKey(QStringLiteral("PARAMETROS"), QStringLiteral("Ausente"));
    f.deleteKey(QStringLiteral("AUSENTE"), QStringLiteral("Server"));
    f.eraseSection(QStringLiteral("AUSENTE"));
    EXPECT_EQ(bytes(), before);
}

TEST_F(IniFileTest, DuplicatesAndEmptySections)
{
    // The key x is repeated inside the first block, and the section itself comes back further down
    // as [a].
    put("[A]\r\nx=1\r\nx=2\r\n[VAZIA]\r\n[a]\r\nx=3\r\ny=4\r\n[B]\r\nz=5\r\n");
    IniFile f = ini();
    EXPECT_EQ(f.readString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
    // The key y is in the second block alone, and its absence here shows that reads stop at the
    // first block of a name.
    EXPECT_EQ(f.readSection(QStringLiteral("A")), QStringList{QStringLiteral("x")});
    // A section without keys does not exist for the old ini class either.
    EXPECT_FALSE(f.sectionExists(QStringLiteral("VAZIA")));
    // The empty section is still listed here, although sectionExists has just denied it; [a] is
    // folded into A.
    EXPECT_EQ(f.readSections(), (QStringList{QStringLiteral("A"), QStringLiteral("VAZIA"), QStringLiteral("B")}));

    // The write changes the line that a read would find, the first x, and leaves x=2 below it.
    f.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("9"));
    EXPECT_EQ(bytes(), QByteArray("[A]\r\nx=9\r\nx=2\r\n[VAZIA]\r\n[a]\r\nx=3\r\ny=4\r\n[B]\r\nz=5\r\n"));
    // Both x lines of the first block have to go: if x=2 were left, it would surface as the value
    // of the key just deleted.
    f.deleteKey(QStringLiteral("A"), QStringLiteral("X"));
    EXPECT_FALSE(f.valueExists(QStringLiteral("A"), QStringLiteral("x")));
    // Erasing takes out both blocks of the name, unlike reading; otherwise [a] with its y=4 would
    // become the section.
    f.eraseSection(QStringLiteral("A"));
    EXPECT_EQ(bytes(), QByteArray("[VAZIA]\r\n[B]\r\nz=5\r\n"));
    // The key goes under the existing header, without a second [VAZIA] at the end.
    f.writeString(QStringLiteral("VAZIA"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(bytes(), QByteArray("[VAZIA]\r\nk=v\r\n[B]\r\nz=5\r\n"));
}

TEST_F(IniFileTest, OldWindows1252FilesAreReadAndRewrittenAsUtf8)
{
    // These bytes are not valid UTF-8, which is what tells the old encoding apart. Byte 80 is the
    // euro sign in Windows-1252 but a control character in Latin-1, so it shows which of the two
    // is used.
    put("[EMPRESA]\r\nNomeEmpresa=Padaria S\xE3o Jos\xE9 \x80\r\n");
    IniFile f = ini();
    EXPECT_EQ(f.readString(QStringLiteral("EMPRESA"), QStringLiteral("NomeEmpresa")), QStringLiteral("Padaria São José €"));
    // A write converts the whole file, including the line it does not touch: E3 becomes C3 A3 and
    // 80 becomes E2 82 AC. Leaving that line as it was would mix two encodings in one file.
    f.writeInteger(QStringLiteral("EMPRESA"), QStringLiteral("CodigoEmpresa"), 3);
    EXPECT_EQ(bytes(), QByteArray("[EMPRESA]\r\nNomeEmpresa=Padaria S\xC3\xA3o Jos\xC3\xA9 \xE2\x82\xAC\r\nCodigoEmpresa=3\r\n"));
}

TEST_F(IniFileTest, Utf8ByteOrderMarkIsKept)
{
    // The mark sits right before the bracket, so it must be skipped for [S] to be seen as a
    // header, and put back once at the front by the write.
    put("\xEF\xBB\xBF[S]\nnome=Ação\n");
    IniFile f = ini();
    EXPECT_EQ(f.readString(S, QStringLiteral("nome")), QStringLiteral("Ação"));
    f.writeString(S, QStringLiteral("outra"), QStringLiteral("é"));
    EXPECT_EQ(bytes(), QByteArray("\xEF\xBB\xBF[S]\nnome=Ação\noutra=é\n"));
}

TEST_F(IniFileTest, EachCallSeesTheFileAsItIsNow)
{
    // The object is made before the file exists, so a copy loaded by the constructor would fail
    // the first read.
    IniFile f = ini();
    put("[S]\nk=1\n");
    EXPECT_EQ(f.readInteger(S, QStringLiteral("k"), 0), 1);
    put("[S]\nk=2\n");
    EXPECT_EQ(f.readInteger(S, QStringLiteral("k"), 0), 2);
    // The write starts from the content now on disk: k stays at 2 and does not go back to the 1
    // read first.
    f.writeString(S, QStringLiteral("j"), QStringLiteral("x"));
    EXPECT_EQ(bytes(), QByteArray("[S]\nk=2\nj=x\n"));
}

TEST_F(IniFileTest, BadNamesAndValuesAreRefusedWithoutTouchingTheFile)
{
    put("[S]\nk=1\n");
    IniFile f = ini();
    // A line break inside the value would start a new line in the file and could pass for another
    // key or a header.
    EXPECT_THROW(f.writeString(S, QStringLiteral("k"), QStringLiteral("a\nb")), zorv::ArgumentError);
    EXPECT_THROW(f.writeString(S, QStringLiteral("k"), QStringLiteral("a\rb")), zorv::ArgumentError);
    // Written out, this would read back as key a with the value "b=1", since a line is split at
    // its first equals sign.
    EXPECT_THROW(f.writeString(S, QStringLiteral("a=b"), QStringLiteral("1")), zorv::ArgumentError);
    // A name of blanks is empty once trimmed, and a leading semicolon in the next call would turn
    // the line into a comment.
    EXPECT_THROW(f.writeString(S, QStringLiteral(" "), QStringLiteral("1")), zorv::ArgumentError);
    EXPECT_THROW(f.writeString(S, QStringLiteral(";k"), QStringLiteral("1")), zorv::ArgumentError);
    // A closing bracket would end the header early, and an empty section name leaves nothing to
    // look up.
    EXPECT_THROW(f.writeString(QStringLiteral("S]"), QStringLiteral("k"), QStringLiteral("1")), zorv::ArgumentError);
    EXPECT_THROW(f.writeString(QString(), QStringLiteral("k"), QStringLiteral("1")), zorv::ArgumentError);
    EXPECT_EQ(bytes(), QByteArray("[S]\nk=1\n"));
}

TEST_F(IniFileTest, WriteFailureNamesTheFile)
{
    // Neither folder on this path exists, and a write is expected to fail instead of creating
    // them.
    const QString nowhere = m_path + QStringLiteral(".d/sem/pasta.ini");
    IniFile f(nowhere);
    try {
        f.writeString(S, QStringLiteral("k"), QStringLiteral("v"));
        // Reached if the write does not throw; without it the test would pass silently.
        ADD_FAILURE() << "no error";
    } catch (const zorv::InOutError& e) {
        // The start of the message is compared, which leaves open what follows the file name.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo '%1'").arg(nowhere)))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// A file that holds a secret is left to its owner alone by every write: created so, and an
// existing file readable by others tightened; other files keep the mode they had.
TEST_F(IniFileTest, OwnerOnlyFilesAreLeftToTheirOwnerByEveryWrite)
{
    const auto modeOf = [](const QString& path) {
        // Owner, group and others; the "current user" bits repeat one of them.
        return QFileInfo(path).permissions()
               & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                  | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                  | QFileDevice::ExeOther);
    };
    // These two sets are the Unix modes 600 and 644.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions everyone = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // One entry for each kind of change. The two removals name a key and a section that put() has
    // just written, so they have something to remove and really do write the file.
    const struct {
        const char* what;
        std::function<void(IniFile&)> write;
    } writes[] = {
        {"writeString", [](IniFile& f) { f.writeString(S, QStringLiteral("senha"), QStringLiteral("x")); }},
        {"writeInteger", [](IniFile& f) { f.writeInteger(S, QStringLiteral("porta"), 3050); }},
        {"deleteKey", [](IniFile& f) { f.deleteKey(S, QStringLiteral("velha")); }},
        {"eraseSection", [](IniFile& f) { f.eraseSection(S); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        // Readable by everyone before the write.
        put("[S]\nvelha=1\n");
        ASSERT_TRUE(QFile::setPermissions(m_path, everyone));
        IniFile secret(m_path, IniFile::Access::OwnerOnly);
        w.write(secret);
        EXPECT_EQ(modeOf(m_path), ownerOnly);

        // A file that holds no secret keeps its mode.
        put("[S]\nvelha=1\n");
        // The write above left the file to its owner, and put() keeps the mode of a file that
        // exists, so the wider mode has to be set again.
        ASSERT_TRUE(QFile::setPermissions(m_path, everyone));
        IniFile plain(m_path);
        w.write(plain);
        EXPECT_EQ(modeOf(m_path), everyone);
    }

    // Created by the write.
    QFile::remove(m_path);
    // With the old file gone, the mode checked below can come from this write alone and not from
    // an earlier one.
    IniFile secret(m_path, IniFile::Access::OwnerOnly);
    secret.writeString(S, QStringLiteral("senha"), QStringLiteral("x"));
    EXPECT_EQ(modeOf(m_path), ownerOnly);
    EXPECT_EQ(secret.readString(S, QStringLiteral("senha")), QStringLiteral("x"));
}
