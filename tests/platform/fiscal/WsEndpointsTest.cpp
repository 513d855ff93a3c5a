// The web-service table the program ships (share/fiscal): the address per state, model,
// environment, service and emission type.
#include "TestSupport.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/ws/WebServiceTable.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zorv::fiscal;
using namespace zorv::fiscal::ws;

// Each row gives the inputs of one lookup and the authorizer and address it must yield. The
// addresses are written out in full, so a change in the shipped table has to be repeated here.
TEST(WsEndpointsTest, ShippedTableResolvesEachKindOfAuthorizer)
{
    const WebServiceTable t = WebServiceTable::load(WebServiceTable::defaultDir());
    struct Case {
        const char* uf;
        int model;
        Environment env;
        Service service;
        int tpEmis;
        const char* authorizer;
        const char* url;
    };
    // Emission type 1 is normal issue and goes to the state's usual authorizer; 6 and 7 go to the
    // contingency ones, SVC-AN and SVC-RS. The SP rows show it: type 1 gives SP, type 6 gives
    // SVC-AN.
    const Case cases[] = {
        // a state with its own authorizer
        {"SP", 55, Environment::Homologation, Service::Autorizacao, 1, "SP",
         "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"},
        // NFC-e of a state served by SVRS
        {"RJ", 65, Environment::Production, Service::Autorizacao, 1, "SVRS",
         "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        // the state served by SVAN
        {"MA", 55, Environment::Production, Service::StatusServico, 1, "SVAN",
         "https://www.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx"},
        // model 55 of BA is its own, model 65 is SVRS
        {"BA", 65, Environment::Homologation, Service::ConsultaProtocolo, 1, "SVRS",
         "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx"},
        // SVC contingency by emission type
        {"BA", 55, Environment::Production, Service::Autorizacao, 7, "SVC-RS",
         "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"SP", 55, Environment::Homologation, Service::Autorizacao, 6, "SVC-AN",
         "https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx"},
        // the national distribution, whatever the state and model
        {"PR", 65, Environment::Homologation, Service::DistribuicaoDFe, 1, "AN",
         "https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"},
    };
    for (const Case& c : cases) {
        // The address differs from row to row, so it identifies the failing one in the output.
        SCOPED_TRACE(c.url);
        const Endpoint e = t.endpoint(QString::fromLatin1(c.uf), c.model, c.env, c.service, c.tpEmis);
        EXPECT_EQ(e.authorizer, QString::fromLatin1(c.authorizer));
        EXPECT_EQ(e.url, QString::fromLatin1(c.url));
    }
    // The state is given in lower case on purpose: the lookup ignores case. Events have their own
    // layout version, 1.00.
    EXPECT_EQ(t.endpoint(QStringLiteral("sp"), 55, Environment::Production, Service::RecepcaoEvento).version,
              QStringLiteral("1.00"));
    // The state codes are the two digits that open a document key, and the table converts both
    // ways: SP to 35, 43 to RS.
    EXPECT_EQ(t.ufCode(QStringLiteral("SP")), 35);
    EXPECT_EQ(t.ufOf(43), QStringLiteral("RS"));
    // The type returned here is what endpoint() takes as tpEmis, so PR would be sent to SVC-RS and
    // SP to SVC-AN.
    EXPECT_EQ(t.svcEmissionType(QStringLiteral("PR")), 7);
    EXPECT_EQ(t.svcEmissionType(QStringLiteral("SP")), 6);
}

TEST(WsEndpointsTest, MissingAddressesAndBadTablesAreClearErrors)
{
    const WebServiceTable t = WebServiceTable::load(WebServiceTable::defaultDir());
    struct Case {
        const char* uf;
        int model;
        int tpEmis;
    };
    // SP with type 6 resolves for model 55 in the test above, so in the second case it is the
    // model that leaves no address.
    for (const Case& c : {Case{"XX", 55, 1}, Case{"SP", 65, 6}}) { // unknown state; NFC-e has no SVC
        try {
            t.endpoint(QString::fromLatin1(c.uf), c.model, Environment::Production, Service::Autorizacao, c.tpEmis);
            // Reached when endpoint() returns without throwing. The failure is recorded and the
            // loop goes on to the next case.
            ADD_FAILURE() << c.uf;
        } catch (const FiscalError& e) {
            // The message must name what was looked for, as in "UF XX, modelo 55", along with the
            // service, so that the gap in the table can be found.
            EXPECT_TRUE(e.message().contains(QStringLiteral("UF %1, modelo %2").arg(QLatin1String(c.uf)).arg(c.model)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("NFeAutorizacao4")));
        }
    }

    const QString dir = zorv::test::makeTempDir(QStringLiteral("table"));
    // The other two tables are copied unchanged, which leaves the address table written below as
    // the cause of the error.
    for (const char* name : {"ufs.csv", "nfe-authorizers.csv"})
        QFile::copy(WebServiceTable::defaultDir() + QLatin1Char('/') + QLatin1String(name),
                    dir + QLatin1Char('/') + QLatin1String(name));
    QFile f(dir + QStringLiteral("/nfe-webservices.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The row is complete and its columns match the header; what makes it unacceptable is the http
    // address in place of https.
    f.write("model,authorizer,environment,service,version,url\n55,SP,1,NFeAutorizacao4,4.00,http://sem-tls\n");
    // Closing flushes the text to disk before load() reads the file.
    f.close();
    try {
        WebServiceTable::load(dir);
        ADD_FAILURE() << "a plain-HTTP address was accepted";
    } catch (const FiscalError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nfe-webservices.csv"))) << e.message().toStdString();
    }
    // A folder without tables is an error at load time, not an empty table that fails at the first
    // lookup.
    EXPECT_THROW(WebServiceTable::load(zorv::test::makeTempDir(QStringLiteral("empty"))), FiscalError);
}
