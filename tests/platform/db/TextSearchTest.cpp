// The search rule of the program: text columns compared without regard to case or accents,
// the statements rewritten by it and what the engine then finds.
#include "platform/db/TextSearch.h"
#include "DbSupport.h"
#include "platform/db/Query.h"
#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::db;

TEST(TextSearchRewrite, CollationGoesAfterTheLeftOperandOfEachPatternOfTheParameter)
{
    struct Caso {
        const char* param;
        const char* sql;
        const char* esperado;
    };
    const Caso casos[] = {
        {"P", "SELECT * FROM T WHERE NOME LIKE :P", "SELECT * FROM T WHERE NOME COLLATE WIN_PTBR LIKE :P"},
        {"PROCURAR", "WHERE UPPER(NOME) LIKE UPPER(:Procurar) /*where*/",
         "WHERE UPPER(NOME) COLLATE WIN_PTBR LIKE UPPER(:Procurar) /*where*/"},
        {"Procurar",
         "WHERE UPPER(COALESCE(FONE, '')) LIKE UPPER(CAST(:PROCURAR AS VARCHAR(42))) OR\n PRO.REFERENCIA LIKE :procurar",
         "WHERE UPPER(COALESCE(FONE, '')) COLLATE WIN_PTBR LIKE UPPER(CAST(:PROCURAR AS VARCHAR(42))) OR\n "
         "PRO.REFERENCIA COLLATE WIN_PTBR LIKE :procurar"},
        {"P", "WHERE C.NOME STARTING WITH :P AND D CONTAINING :P AND E NOT LIKE :P",
         "WHERE C.NOME COLLATE WIN_PTBR STARTING WITH :P AND D COLLATE WIN_PTBR CONTAINING :P AND E COLLATE WIN_PTBR NOT "
         "LIKE :P"},
        // Already in a collation, another parameter, an equality, a string, a comment: unchanged.
        {"P", "WHERE NOME COLLATE WIN_PTBR LIKE :P", "WHERE NOME COLLATE WIN_PTBR LIKE :P"},
        {"P", "WHERE NOME LIKE :PX AND CODIGO = :P AND X LIKE 'A' AND :P = 1",
         "WHERE NOME LIKE :PX AND CODIGO = :P AND X LIKE 'A' AND :P = 1"},
        {"P", "WHERE X = 'NOME LIKE :P' -- Y LIKE :P\n", "WHERE X = 'NOME LIKE :P' -- Y LIKE :P\n"},
        {"P", "WHERE A LIKE B AND :P > 0", "WHERE A LIKE B AND :P > 0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(searchableComparisons(QString::fromUtf8(c.sql), QString::fromUtf8(c.param)), QString::fromUtf8(c.esperado))
            << c.sql;
    EXPECT_EQ(searchable(QStringLiteral("PRO.DESCRICAO")), QStringLiteral("PRO.DESCRICAO COLLATE WIN_PTBR"));
}

namespace {

class TextSearchTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn.execute(QStringLiteral("create table T_PROD (ID integer, DESCRICAO varchar(60), FONE varchar(20))"));
        const char* nomes[] = {"BISCOITO MAÇÃ", "Pão de Açúcar", "JOSÉ DA SILVA", "MACARRAO", "AGUA"};
        int id = 0;
        for (const char* n : nomes)
            conn.execute(QStringLiteral("insert into T_PROD (ID, DESCRICAO) values (:I, :D)"),
                         {{QStringLiteral("I"), ++id}, {QStringLiteral("D"), QString::fromUtf8(n)}});
    }
    QList<int> ids(const QString& sql, const QString& valor)
    {
        Query q(conn, sql);
        q.bind(QStringLiteral("P"), valor).open();
        QList<int> out;
        while (q.next()) out << q.value(0).toInt();
        return out;
    }
};

} // namespace

// What a cashier or a clerk types finds the stored text whatever its accents and case, in
// every form of comparison the searches use.
TEST_F(TextSearchTest, TypedTextFindsStoredTextWhateverItsAccentsAndCase)
{
    struct Caso {
        const char* comparacao;
        const char* digitado;
        QList<int> esperado;
    };
    const Caso casos[] = {
        {"DESCRICAO LIKE :P", "%biscoito maca%", {1}},
        {"UPPER(DESCRICAO) LIKE UPPER(CAST(:P AS VARCHAR(80)))", "%ACUCAR%", {2}},
        {"DESCRICAO STARTING WITH :P", "pao", {2}},
        {"DESCRICAO CONTAINING :P", "jose", {3}},
        {"DESCRICAO LIKE :P", "%MAÇ%", {1, 4}}, // the accent typed finds the plain letter too
        {"UPPER(COALESCE(FONE, '')) LIKE :P", "%", {1, 2, 3, 4, 5}},
    };
    for (const Caso& c : casos) {
        const QString sql = QStringLiteral("select ID from T_PROD where %1 order by ID").arg(QString::fromUtf8(c.comparacao));
        EXPECT_EQ(ids(searchableComparisons(sql, QStringLiteral("P")), QString::fromUtf8(c.digitado)), c.esperado)
            << c.comparacao << " " << c.digitado;
    }
    // Without the rule the accents count: the proof that the rule is what finds them.
    EXPECT_EQ(ids(QStringLiteral("select ID from T_PROD where DESCRICAO LIKE :P order by ID"), QStringLiteral("%MACA%")),
              QList<int>{4});
    EXPECT_EQ(ids(QStringLiteral("select ID from T_PROD where ") + searchable(QStringLiteral("DESCRICAO"))
                      + QStringLiteral(" LIKE :P order by ID"),
                  QStringLiteral("%MACA%")),
              (QList<int>{1, 4}));
}

// What the database's texts can hold is what the engine takes: every character of Latin-1 and
// of the signs WIN1252 adds, each alone, is told storable exactly when the engine stores it in
// a WIN1252 column; an emoji, a Greek letter or a control character of 0x80-0x9F is not (the
// searches refuse them in Portuguese before the engine refuses them in its own words).
TEST_F(TextSearchTest, StorableTextIsWhatAWin1252ColumnTakes)
{
    QList<QString> amostras;
    for (char16_t u = 1; u < 0x0180; ++u) amostras << QString(QChar(u));
    for (char16_t u : {0x20AC, 0x201A, 0x0192, 0x2026, 0x2122, 0x0178, 0x02DC, 0x2014, 0x0391, 0x03A9, 0x0416, 0x05D0, 0x2603})
        amostras << QString(QChar(u));
    amostras << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringLiteral("Ávila “€” – ™") << QStringLiteral("ok") << QString();
    Query q(conn, QStringLiteral("select cast(cast(:P as varchar(20) character set utf8) as varchar(20) character set "
                                 "win1252) from RDB$DATABASE"));
    for (const QString& t : amostras) {
        bool aceito = true;
        try {
            q.bind(QStringLiteral("P"), t).open();
            q.next();
            q.close();
        } catch (const std::exception&) {
            aceito = false;
        }
        EXPECT_EQ(storableText(t), aceito) << "U+" << QString::number(t.isEmpty() ? 0 : t.at(0).unicode(), 16).toStdString();
    }
    EXPECT_TRUE(unstorableTextMessage().startsWith(QStringLiteral("O texto contém caracteres que o banco de dados não aceita")));
}
