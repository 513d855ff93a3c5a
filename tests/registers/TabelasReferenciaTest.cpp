// The fiscal reference tables a new database holds once its first start brought it to the
// program's version (the states and countries come with the update): counts of the shipped
// files, the city view under both name sets, and CST tables whose codes are exactly the NF-e
// schema's.
#include "BancoAtualizado.h"
#include "platform/db/Query.h"
#include "platform/fiscal/FiscalPaths.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <map>
#include <set>

namespace {

using zorv::db::Query;

class TabelasReferenciaTest : public zorv::test::DatabaseAtualTest {
protected:
    qint64 contar(const char* sql) { return conn.scalar(QString::fromUtf8(sql)).toInt64(); }
};

TEST_F(TabelasReferenciaTest, NewDatabaseHoldsTheShippedTables)
{
    const std::pair<const char*, qint64> casos[] = {
        {"SELECT COUNT(*) FROM ESTADOS", 27},
        {"SELECT COUNT(*) FROM ESTADOS WHERE REGIAO IN ('Norte', 'Nordeste', 'Centro-Oeste', 'Sudeste', 'Sul')", 27},
        {"SELECT COUNT(*) FROM MUNICIPIOS", 5571},
        {"SELECT COUNT(*) FROM VIEW_MUNICIPIO_ESTADO", 5571},
        {"SELECT COUNT(*) FROM PAISES", 254},
        {"SELECT COUNT(*) FROM CAD_CFOP", 619},
        {"SELECT COUNT(*) FROM CAD_CFOP WHERE OPERACAO = 'E'", 131 + 125 + 32},
        {"SELECT COUNT(*) FROM CAD_CFOP WHERE OPERACAO = 'S' AND CODIGO >= 5000", 154 + 149 + 28},
        {"SELECT COUNT(*) FROM CAD_CEST", 1040},
        {"SELECT COUNT(*) FROM CAD_ANP", 0},
        {"SELECT COUNT(*) FROM CAD_IBPT", 0},
        // Every eight-digit code of the official NCM table shipped, each once, with its text.
        {"SELECT COUNT(*) FROM CAD_NCM", 10515},
        {"SELECT COUNT(DISTINCT CODIGO) FROM CAD_NCM", 10515},
        {"SELECT COUNT(*) FROM CAD_NCM WHERE CHAR_LENGTH(CODIGO) <> 8 OR CODIGO = '00000000' OR DESCRICAO = ''", 0},
        {"SELECT COUNT(*) FROM CAD_NCM WHERE ATIVO = 'SIM' AND INDESCALA = 'NAO'", 10515},
        // A code whose own text is only "Outros" says what it is.
        {"SELECT COUNT(*) FROM CAD_NCM WHERE DESCRICAO IN ('Outros', 'Outras')", 0},
        // Codes that fail their check digit are valid all the same.
        {"SELECT COUNT(*) FROM MUNICIPIOS WHERE COD_MUNIC IN (2201919, 2201988, 2202251, 2611533, 3117836, "
         "3152131, 4305871, 5203939, 5203962)",
         9},
        {"SELECT COUNT(*) FROM PAISES WHERE CODIGO IN (153, 200, 420, 3599, 4885, 5780, 7600)", 7},
    };
    for (const auto& [sql, n] : casos) EXPECT_EQ(contar(sql), n) << sql;

    Query q(conn, QStringLiteral("SELECT * FROM VIEW_MUNICIPIO_ESTADO WHERE CODIGO_MUNICIPIO = :C"));
    q.bind(QStringLiteral("C"), 3550308).open();
    ASSERT_TRUE(q.next());
    for (const auto& [a, b] : {std::pair{"CODIGO_MUNICIPIO", "COD_MUNIC"},
                               {"NOME_MUNICIPIO", "NOME_MUNIC"},
                               {"CODIGO_UF", "COD_UF"},
                               {"UF_SIGLA", "UF"}})
        EXPECT_EQ(q.value(QString::fromLatin1(a)).toString(), q.value(QString::fromLatin1(b)).toString()) << a;
    EXPECT_EQ(q.value("NOME_MUNICIPIO").toString(), QString::fromUtf8("São Paulo"));
    EXPECT_EQ(q.value("CODIGO_UF").toInt(), 35);
    EXPECT_EQ(q.value("UF_SIGLA").toString(), "SP");
    q.close();

    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT NOME FROM PAISES WHERE CODIGO = 1058")).toString(), "BRASIL");
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT OPERACAO || DESCRICAO FROM CAD_CFOP WHERE CODIGO = 5102")).toString(),
              QString::fromUtf8("SVenda de mercadoria adquirida ou recebida de terceiros"));
    // An NCM's text is its subheadings' and its own; the heading comes first only where these
    // are all "Outros"; a text longer than the column is cut with an ellipsis.
    const std::pair<const char*, const char*> ncm[] = {
        {"85395200", "Fontes de luz de diodos emissores de luz (LED) - Lâmpadas e tubos de diodos emissores de luz (LED)"},
        {"01012100", "Cavalos - Reprodutores de raça pura"},
        {"01022919", "Bovinos domésticos - Outros - Para reprodução - Outros"},
        {"01019000", "Cavalos, asininos e muares, vivos. - Outros"},
        {"22030000", "Cervejas de malte."},
        // "He'ẽ": a letter the database's texts cannot hold loses its accent.
        {"12129910", "Outros - Outros - Estévia (Ka'a He'e) (Stevia rebaudiana)"},
    };
    for (const auto& [codigo, texto] : ncm)
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT DESCRICAO FROM CAD_NCM WHERE CODIGO = '%1'").arg(QLatin1String(codigo)))
                      .toString(),
                  QString::fromUtf8(texto));
    const QString longo = conn.scalar(QStringLiteral("SELECT DESCRICAO FROM CAD_NCM WHERE CODIGO = '38249988'")).toString();
    EXPECT_GT(longo.size(), 490);
    EXPECT_LE(longo.size(), 500);
    EXPECT_TRUE(longo.endsWith(QChar(0x2026)));
    // A CEST description that holds the separator came through whole.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_CEST WHERE CESTDES CONTAINING ';'")).toInt(), 59);
}

// Every code each enumeration of leiauteNFe_v4.00.xsd accepts, by the table that keeps it.
std::map<QString, std::set<QString>> codigosDoEsquema()
{
    QFile f(zorv::fiscal::FiscalPaths::schemasDir() + QStringLiteral("/leiauteNFe_v4.00.xsd"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("leiauteNFe_v4.00.xsd not found");
    QXmlStreamReader x(&f);
    std::map<QString, std::set<QString>> codigos;
    QStringList pilha; // names of the enclosing xs:element / xs:simpleType
    QString tabela; // the table the enumerations being read belong to
    int nivelTabela = -1;
    const auto tabelaDe = [&](const QString& nome) -> QString {
        if (nome == QLatin1String("Torig")) return QStringLiteral("CAD_CST_ORIGEM");
        if (nome != QLatin1String("CST") && nome != QLatin1String("CSOSN")) return {};
        for (auto it = pilha.crbegin(); it != pilha.crend(); ++it) {
            if (it->startsWith(QLatin1String("ICMS")))
                return nome == QLatin1String("CSOSN") ? QStringLiteral("CAD_CSOSN_ICMS") : QStringLiteral("CAD_CST_ICMS");
            if (it->startsWith(QLatin1String("IPI"))) return QStringLiteral("CAD_CST_IPI");
            if (it->startsWith(QLatin1String("PIS"))) return QStringLiteral("CAD_CST_PIS");
            if (it->startsWith(QLatin1String("COFINS"))) return QStringLiteral("CAD_CST_COFINS");
        }
        return {};
    };
    while (!x.atEnd()) {
        x.readNext();
        const bool elementoOuTipo = x.name() == QLatin1String("element") || x.name() == QLatin1String("simpleType")
                                    || x.name() == QLatin1String("complexType");
        if (x.isStartElement() && elementoOuTipo) {
            const QString nome = x.attributes().value(QLatin1String("name")).toString();
            pilha << nome;
            if (tabela.isEmpty()) {
                tabela = tabelaDe(nome);
                if (!tabela.isEmpty()) nivelTabela = int(pilha.size());
            }
        } else if (x.isEndElement() && elementoOuTipo) {
            if (int(pilha.size()) == nivelTabela) {
                tabela.clear();
                nivelTabela = -1;
            }
            pilha.removeLast();
        } else if (x.isStartElement() && x.name() == QLatin1String("enumeration") && !tabela.isEmpty()) {
            codigos[tabela].insert(x.attributes().value(QLatin1String("value")).toString());
        }
    }
    if (x.hasError()) throw std::runtime_error(x.errorString().toStdString());
    return codigos;
}

TEST_F(TabelasReferenciaTest, CstTablesHoldExactlyTheCodesOfTheNFeSchema)
{
    const auto esquema = codigosDoEsquema();
    ASSERT_EQ(esquema.size(), 6u);
    for (const auto& [tabela, codigos] : esquema) {
        SCOPED_TRACE(tabela.toStdString());
        std::set<QString> noBanco;
        Query q(conn, QStringLiteral("SELECT ID, CODIGO, NOME FROM %1").arg(tabela));
        q.open();
        while (q.next()) {
            noBanco.insert(q.value(1).toString());
            EXPECT_EQ(q.value(0).toInt(), q.value(1).toString().toInt());
            EXPECT_FALSE(q.value(2).toString().trimmed().isEmpty());
        }
        EXPECT_EQ(noBanco, codigos);
    }
    // The rate kind GetTipoAliquotaCST reads.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT LIST(ALIQUOTA_TIPO, ',') FROM (SELECT ALIQUOTA_TIPO FROM CAD_CST_PIS "
                                         "WHERE ID IN (1, 2, 3, 7, 99) ORDER BY ID)"))
                  .toString(),
              "BASICA,DIFERENCIADA,UNIDADE,NAO_TRIBUTADA,OUTRAS");
}

} // namespace
