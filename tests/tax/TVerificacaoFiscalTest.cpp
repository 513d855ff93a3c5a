// The check of an item's IBS/CBS codes against the official classification table: while the
// table cannot be read the check refuses, saying so, at every check; the next check reads it
// again, and once it is there the same item passes and a pair the table lacks is refused.
#include "tax/TVerificacaoFiscal.h"
#include "TestSupport.h"
#include "domain/TTabelaClassificacaoTributaria.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString verificar(const char* cst, const char* classe)
{
    return TVerificacaoFiscal::Reforma(true, QString::fromLatin1(cst), QString::fromLatin1(classe), false, {}, {});
}

const QString kNaoCarregada =
    QStringLiteral("Não foi possível carregar a tabela oficial de classificação tributária do IBS/CBS:\r\n");

} // namespace

TEST(VerificacaoFiscalTest, ATableThatFailsToLoadRefusesEveryCheckUntilItLoads)
{
    // The shipped files, read before the folder changes.
    const QDir origem = QFileInfo(TTabelaClassificacaoTributaria::Oficial().ArquivoClassificacao()).dir();
    const QStringList classificacoes = origem.entryList({QStringLiteral("cclasstrib-*.csv")}, QDir::Files, QDir::Name);
    const QStringList csts = origem.entryList({QStringLiteral("cst-ibs-cbs-*.csv")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(classificacoes.isEmpty());
    ASSERT_FALSE(csts.isEmpty());
    ASSERT_EQ(verificar("000", "000001"), QString());

    struct Restaurar {
        ~Restaurar() { TTabelaClassificacaoTributaria::DefinirPasta({}); }
    } restaurar;
    const QString pasta = zorv::test::makeTempDir(QStringLiteral("reforma"));
    TTabelaClassificacaoTributaria::DefinirPasta(pasta);

    // No file: refused at each check, the reason named; a CST of other than three digits is
    // still told as such, the table not being needed for it.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        const QString r = verificar("000", "000001");
        EXPECT_TRUE(r.startsWith(kNaoCarregada)) << r.toStdString();
        EXPECT_TRUE(r.contains(QStringLiteral("cclasstrib-*.csv"))) << r.toStdString();
    }
    EXPECT_TRUE(verificar("00", "000001").contains(QStringLiteral("o CST deve ter 3 dígitos")));

    // A file that cannot be read as the table: refused too, naming the file.
    {
        QFile ruim(pasta + QStringLiteral("/cclasstrib-2000-01-01.csv"));
        ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
        ruim.write("isto,nao,e,a,tabela\n1,2\n");
    }
    ASSERT_TRUE(QFile::copy(origem.filePath(csts.last()), pasta + u'/' + csts.last()));
    const QString ruim = verificar("000", "000001");
    EXPECT_TRUE(ruim.startsWith(kNaoCarregada)) << ruim.toStdString();
    EXPECT_TRUE(ruim.contains(QStringLiteral("cclasstrib-2000-01-01.csv"))) << ruim.toStdString();

    // The official file arrives (the newest by name): the next check reads it.
    ASSERT_TRUE(QFile::copy(origem.filePath(classificacoes.last()), pasta + u'/' + classificacoes.last()));
    EXPECT_EQ(verificar("000", "000001"), QString());
    EXPECT_EQ(verificar("200", "200034"), QString());
    EXPECT_TRUE(verificar("000", "200034").startsWith(QStringLiteral("Classificação Tributária (cClassTrib) inválida")));
    EXPECT_TRUE(verificar("999", "000001").contains(QStringLiteral("o CST não consta da tabela oficial")));
}
