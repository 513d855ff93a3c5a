// The password cipher against known pairs worked out by hand from its algorithm
// (SHA-256 of the key, XOR, Base64 with CR LF after each 76 characters).
#include "domain/TCriptografia.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Break the cipher puts after each full line. It also follows a last line that is exactly full, so
// 57 bytes of text end in CR LF with nothing after it.
const QString kCrLf = QStringLiteral("\r\n");
// Cipher of 57 letters "a" under the default key: 57 bytes are 19 groups of 3, and 19 * 4 gives
// the 76 characters of one full line. The 58-byte case reuses it and adds the single group "8Q==".
const QString kLinha76 = QStringLiteral("2SYWNpBTa2yE9N4qDvqUK1j50hnfk6iIOvENbEHdYAPZJhY2kFNrbIT03ioO+pQrWPnSGd+TqIg6");

struct Par {
    const char* nome;
    QString claro;
    QString cifra;
};

// Default key unless said otherwise.
const std::vector<Par>& pares()
{
    // Built once, on the first call, and handed out by reference. Lengths count UTF-8 bytes, not
    // letters: "ç" is 2 bytes and so gives 4 characters with one "=".
    static const std::vector<Par> p = {
        {"digitos", QStringLiteral("123"), QStringLiteral("iXVE")},
        {"minusculas", QStringLiteral("admin"), QStringLiteral("2SMaPp8=")},
        {"senha do super usuario", QStringLiteral("ADMIN"), QStringLiteral("+QM6Hr8=")},
        {"simbolo", QStringLiteral("senha@123"), QStringLiteral("yyIZP5ByOz/W")},
        {"til ocupa dois bytes", QStringLiteral("São Paulo"), QStringLiteral("64TUONFia3iJ+g==")},
        {"cedilha sozinha", QStringLiteral("ç"), QStringLiteral("e+A=")},
        {"acentos e euro", QStringLiteral("Ação ÉÍÓ ü €"), QStringLiteral("+YTQlFJdKs5sVjKI/Ls29hl6MdQ=")},
        {"57 bytes: linha cheia e quebra", QString(57, u'a'), kLinha76 + kCrLf},
        {"58 bytes: quebra e mais um grupo", QString(58, u'a'), kLinha76 + kCrLf + QStringLiteral("8Q==")},
        {"duas linhas cheias", QString(114, u'x'),
         QStringLiteral("wD8PL4lKcnWd7cczF+ONMkHgywDGirGRI+gUdVjEeRrAPw8viUpydZ3txzMX440yQeDLAMaKsZEj\r\n"
                        "6BR1WMR5GsA/Dy+JSnJ1ne3HMxfjjTJB4MsAxoqxkSPoFHVYxHkawD8PL4lKcnWd7cczF+ONMkHg\r\n")},
        {"acentos atravessando a quebra", QStringLiteral("Senha Longa com acentuação: pão, maçã e café; 1234567890!"),
         QStringLiteral("6yIZP5ASRmKL8t5rDPSYalj71hbKh6gq/FPPYhqccaEbKFt3nFPJqiY2ny5P+JQs+jGIWI/A+t1u\r\npls1GYwg")},
    };
    return p;
}

TEST(Criptografia, CifraEDecifraOsParesConhecidos)
{
    for (const Par& p : pares()) {
        SCOPED_TRACE(p.nome);
        EXPECT_EQ(TCriptografia::Criptografar(p.claro), p.cifra);
        // Passing the default key by hand must give the same cipher as leaving the argument out.
        EXPECT_EQ(TCriptografia::Criptografar(p.claro, TCriptografia::ChavePadrao()), p.cifra);
        EXPECT_EQ(TCriptografia::Descriptografar(p.cifra), p.claro);
        // The same text with the line breaks removed, or blanks put in, reads the same.
        QString semQuebras = p.cifra;
        semQuebras.remove(kCrLf);
        EXPECT_EQ(TCriptografia::Descriptografar(semQuebras), p.claro);
        QString comBrancos = semQuebras;
        // Walks from the end to the front so that an insertion never shifts the positions still to
        // visit. "2SMaPp8=" has 8 characters, so blanks go in at 7, 4 and 1, giving "2 SMa Pp8 =".
        for (qsizetype i = comBrancos.size() - 1; i > 0; i -= 3) comBrancos.insert(i, u' ');
        EXPECT_EQ(TCriptografia::Descriptografar(comBrancos + QStringLiteral("\n")), p.claro);
    }
}

TEST(Criptografia, OutraChaveETextoVazio)
{
    EXPECT_EQ(TCriptografia::Criptografar(QStringLiteral("ADMIN"), QStringLiteral("outra chave")), QStringLiteral("ab5hHgQ="));
    EXPECT_EQ(TCriptografia::Descriptografar(QStringLiteral("ab5hHgQ="), QStringLiteral("outra chave")), QStringLiteral("ADMIN"));
    // Empty text gives empty text both ways and under either key, with no error. QString compares
    // null and empty as equal, so these lines accept either.
    EXPECT_EQ(TCriptografia::Criptografar({}), QString());
    EXPECT_EQ(TCriptografia::Criptografar({}, QStringLiteral("x")), QString());
    EXPECT_EQ(TCriptografia::Descriptografar({}), QString());
    EXPECT_EQ(TCriptografia::Descriptografar({}, QStringLiteral("x")), QString());
}

TEST(Criptografia, TextoQueACifraNaoProduziuEhErroClaro)
{
    // Each case breaks one rule of the reader, and an empty key stands for the default one. In
    // "+QM6Hr9=" the last group carries 18 bits for 2 bytes, so the 2 spare bits must be zero: "8"
    // ends in 00, "9" in 01. The control character is refused only on reading; the cipher itself
    // accepts it, which is how that case is built.
    const struct {
        const char* nome;
        QString texto;
        QString chave;
    } casos[] = {
        {"senha em claro guardada por engano", QStringLiteral("minha senha!"), {}},
        {"caractere fora do Base64", QStringLiteral("+QM6*r8="), {}},
        {"grupo incompleto", QStringLiteral("+QM6Hr8"), {}},
        {"um caractere a mais", QStringLiteral("+QM6Hr8=A"), {}},
        {"= no meio", QStringLiteral("+Q=6Hr8="), {}},
        {"bits finais sujos", QStringLiteral("+QM6Hr9="), {}},
        {"chave errada", QStringLiteral("+QM6Hr8="), QStringLiteral("outra chave")},
        {"bytes que nao sao UTF-8", QStringLiteral("////"), {}},
        {"controle no resultado",
         TCriptografia::Criptografar(QStringLiteral("a\x01"
                                                    "b")),
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            const QString r = TCriptografia::Descriptografar(c.texto, c.chave);
            // Reached only when nothing was thrown; the text returned is shown to tell which check
            // let it through.
            ADD_FAILURE() << "no error; got " << r.toStdString();
        } catch (const zorv::Exception& e) {
            // Only the prefix is compared, so the detail after it may differ from case to case.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao descriptografar: "))) << e.message().toStdString();
        }
    }
}

TEST(Criptografia, SenhaConfereDigitadaOuEmMaiusculas)
{
    // The register stores the cipher of the upper-case password; the seed's ADMIN too.
    EXPECT_TRUE(TCriptografia::ConfereSenha(QStringLiteral("admin"), QStringLiteral("+QM6Hr8=")));
    EXPECT_TRUE(TCriptografia::ConfereSenha(QStringLiteral("Admin"), QStringLiteral("+QM6Hr8=")));
    EXPECT_TRUE(TCriptografia::ConfereSenha(QStringLiteral("ADMIN"), QStringLiteral("+QM6Hr8=")));
    // A password stored as typed (lower case) still matches when typed that way.
    EXPECT_TRUE(TCriptografia::ConfereSenha(QStringLiteral("admin"), QStringLiteral("2SMaPp8=")));
    // The typed text is tried as it is and in upper case, never in lower case, so "ADMIN" does not
    // open a password stored as "admin".
    EXPECT_FALSE(TCriptografia::ConfereSenha(QStringLiteral("ADMIN"), QStringLiteral("2SMaPp8=")));
    EXPECT_FALSE(TCriptografia::ConfereSenha(QStringLiteral("admin1"), QStringLiteral("+QM6Hr8=")));
    // An empty password never matches, even though the cipher of empty text is itself empty and
    // would equal the empty stored value.
    EXPECT_FALSE(TCriptografia::ConfereSenha({}, {}));
    // Accented letters: the upper case of the whole text, and of its ASCII letters only.
    const QStringList cifras = TCriptografia::CifrasSenha(QStringLiteral("pão"));
    // The order is part of the result: as typed, whole text in upper case, then only the ASCII
    // letters in upper case, which leaves the "ã" as it was.
    EXPECT_EQ(cifras,
              (QStringList{TCriptografia::Criptografar(QStringLiteral("pão")), TCriptografia::Criptografar(QStringLiteral("PÃO")),
                           TCriptografia::Criptografar(QStringLiteral("PãO"))}));
    // Digits have no upper case, so the three forms are the same text and the repeats are dropped.
    EXPECT_EQ(TCriptografia::CifrasSenha(QStringLiteral("123")).size(), 1);
}

TEST(Criptografia, HashEChaveAleatoria)
{
    // Published SHA-256 values for the empty text and "abc", expected as 64 lower-case hexadecimal
    // digits.
    EXPECT_EQ(TCriptografia::GerarHash({}), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(TCriptografia::GerarHash(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const QString k = TCriptografia::GerarChaveAleatoria();
    EXPECT_EQ(k.size(), 32);
    for (QChar c : k) EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("!@#$%^&*()").contains(c)) << k.toStdString();
    // Two keys drawn in a row must differ; a generator restarted from the same seed on each call
    // would fail here.
    EXPECT_NE(k, TCriptografia::GerarChaveAleatoria());
}

} // namespace
