// Names made from received data: one plain component each, and paths that stay in their folder.
#include "platform/core/FileNames.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zorv;

TEST(FileNames, APlainNameIsOneComponent)
{
    // The name "..x" passes while "." and ".." fail: the name as a whole counts, not its leading
    // dots.
    const struct {
        const char* nome;
        bool simples;
    } casos[] = {
        {"35201011222333000181550010000012341102030405-nfe.xml", true},
        {"000000000000123-resNFe.xml", true},
        {"..x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../fora.xml", false},
        {"a/b.xml", false},
        {"a\\b.xml", false},
        {"C:fora.xml", false},
        {"a\nb.xml", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(isPlainFileName(QString::fromLatin1(c.nome)), c.simples);
    }
    // These 201 characters are plain ones, so it is the length alone that refuses the name.
    EXPECT_FALSE(isPlainFileName(QString(201, u'a')));
}

TEST(FileNames, APathStaysInsideItsFolder)
{
    const QString pasta = test::makeTempDir(QStringLiteral("nomes"));
    EXPECT_EQ(pathInside(pasta, QStringLiteral("11222333000181/2026/12/a.xml")),
              pasta + QStringLiteral("/11222333000181/2026/12/a.xml"));
    // Paths are refused, not tidied up: "x/./a.xml" and "x//a.xml" would still end inside the
    // folder and throw all the same.
    for (const char* relativo : {"../a.xml", "x/../../a.xml", "/etc/passwd", "x//a.xml", "x/./a.xml"}) {
        SCOPED_TRACE(relativo);
        EXPECT_THROW(pathInside(pasta, QString::fromLatin1(relativo)), InOutError);
    }
    // A folder inside that is a link elsewhere takes nothing out.
    const QString outra = test::makeTempDir(QStringLiteral("outra"));
    // Without the link, atalho would be an ordinary name and the check below would say nothing
    // about links, so a failure stops the test here.
    ASSERT_TRUE(QFile::link(outra, pasta + QStringLiteral("/atalho")));
    EXPECT_THROW(pathInside(pasta, QStringLiteral("atalho/a.xml")), InOutError);
}
