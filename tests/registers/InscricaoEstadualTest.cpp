// State registrations: every row of the vectors file (valid and invalid numbers of each state)
// and the written form of each state. ZORV_IE_VECTORS names another file of the same format
// ("uf;ie;valid;source", "*" = any state) to check instead.
#include "TestSupport.h"
#include "registers/DocumentosFiscais.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace zorv::registers;

namespace {

const QStringList kUfs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                          "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

TEST(InscricaoEstadual, AgreesWithEveryVector)
{
    const QByteArray outro = qgetenv("ZORV_IE_VECTORS");
    const QString arquivo = outro.isEmpty() ? zorv::test::sourceDir() + QStringLiteral("/tests/registers/data/ie-vectors.csv")
                                            : QString::fromLocal8Bit(outro);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << arquivo.toStdString();
    QTextStream in(&f);
    int linhas = 0;
    QStringList estados;
    bool cabecalho = true;
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        if (linha.trimmed().isEmpty()) continue;
        const QStringList c = linha.split(u';');
        if (cabecalho && c.value(0) == u"uf") {
            cabecalho = false;
            continue;
        }
        cabecalho = false;
        ASSERT_GE(c.size(), 3) << linha.toStdString();
        const bool esperado = c[2].trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
        const QStringList ufs = c[0] == u"*" ? kUfs : QStringList{c[0]};
        for (const QString& uf : ufs) EXPECT_EQ(ieValida(c[1], uf), esperado) << uf.toStdString() << " " << c[1].toStdString();
        if (esperado && c[0] != u"*") {
            // The written form is itself valid and keeps every digit.
            const QString forma = formatarIE(c[1], c[0]);
            EXPECT_TRUE(ieValida(forma, c[0])) << forma.toStdString();
        }
        if (!estados.contains(c[0])) estados << c[0];
        ++linhas;
    }
    EXPECT_GT(linhas, 0);
    if (outro.isEmpty()) {
        for (const QString& uf : kUfs) EXPECT_TRUE(estados.contains(uf)) << "no vector for " << uf.toStdString();
    }
}

TEST(InscricaoEstadual, WrittenFormsAndRefusals)
{
    struct Caso {
        const char* uf;
        const char* ie;
        const char* forma; // nullptr: invalid, returned as typed
    };
    for (const Caso& c :
         {Caso{"SP", "110042490114", "110.042.490.114"}, Caso{"SP", "P011004243002", "P-01100424.3/002"},
          Caso{"MG", "0623079040081", "062.307.904/0081"}, Caso{"BA", "12345663", "123456-63"}, Caso{"sp", " isento ", "ISENTO"},
          Caso{"RJ", "P011004243002", nullptr}, // the rural "P" is São Paulo's only
          Caso{"SP", "110042490114X", nullptr}, // a stray letter
          Caso{"MT", "00000000000", nullptr}, // only zeros
          Caso{"XX", "110042490114", nullptr}, // no such state
          Caso{"SP", "", nullptr}}) {
        const QString ie = QString::fromLatin1(c.ie);
        EXPECT_EQ(ieValida(ie, QString::fromLatin1(c.uf)), c.forma != nullptr) << c.uf << " " << c.ie;
        EXPECT_EQ(formatarIE(ie, QString::fromLatin1(c.uf)), c.forma ? QString::fromLatin1(c.forma) : ie) << c.ie;
    }
}

TEST(Cep, EightDigitsWithOptionalPunctuation)
{
    EXPECT_TRUE(cepValido(QStringLiteral("01001-000")));
    EXPECT_TRUE(cepValido(QStringLiteral("01001 000")));
    EXPECT_TRUE(cepValido(QStringLiteral("01.001-000")));
    EXPECT_FALSE(cepValido(QStringLiteral("1234567")));
    EXPECT_FALSE(cepValido(QStringLiteral("123456789")));
    EXPECT_FALSE(cepValido(QStringLiteral("0100A000")));
    EXPECT_FALSE(cepValido(QString()));
}

} // namespace
