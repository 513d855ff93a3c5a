// The CEP and CNPJ services against the local stand-in of the public services, which answers
// with the services' recorded bodies: found, not found, invalid, a provider down then the next,
// all down, 429, garbage and slow answers.
#include "DbSupport.h"
#include "LookupStandIn.h"
#include "foundation/TdmConexao.h"
#include "registers/TCEPService.h"
#include "registers/TCNPJService.h"

#include <gtest/gtest.h>

using zorv::test::LookupStandIn;
using Service = LookupStandIn::Service;
using Mode = LookupStandIn::Mode;

namespace {

class ServicosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCEPService::GetInstance()->DefinirURL(standIn.url(Service::ViaCep), 3000);
        // The reference matters: the URLs and the time-out must be set on the provider chain the
        // service itself holds, not on a copy of it.
        auto& p = TCNPJService::GetInstance()->Provedores();
        p.setUrl(zorv::net::CnpjProvider::ReceitaWS, standIn.url(Service::ReceitaWS));
        p.setUrl(zorv::net::CnpjProvider::BrasilAPI, standIn.url(Service::BrasilAPI));
        p.setUrl(zorv::net::CnpjProvider::MinhaReceita, standIn.url(Service::MinhaReceita));
        p.setTimeoutMs(3000);
    }
    void TearDown() override
    {
        TCEPService::ReleaseInstance();
        TCNPJService::ReleaseInstance();
    }
    // Sums the requests received by the three CNPJ providers since the test began. The total is
    // cumulative, so a test shows that nobody was asked by finding the same number before and
    // after a call. CEP requests are not in it.
    int pedidosCNPJ() const
    {
        return standIn.count(Service::ReceitaWS) + standIn.count(Service::BrasilAPI) + standIn.count(Service::MinhaReceita);
    }
    LookupStandIn standIn;
    // The look-ups that fail never reach the database: a connection never opened.
    zorv::db::Connection semBanco;
};

TEST_F(ServicosTest, CepFoundInCurrentAndOldLayouts)
{
    TCEPService* s = TCEPService::GetInstance();
    // ConsultarEndereco is the network half alone: it takes no connection, which is why IDCidade
    // is still 0 below although the IBGE code is already known. The CEP is given with a space and
    // comes back with the hyphen.
    const TCEPDados a = s->ConsultarEndereco(QStringLiteral("01001 000"));
    ASSERT_TRUE(a.Sucesso) << a.MensagemErro.toStdString();
    EXPECT_EQ(a.CEP, QStringLiteral("01001-000"));
    EXPECT_EQ(a.Logradouro, QStringLiteral("Praça da Sé"));
    EXPECT_EQ(a.Complemento, QStringLiteral("lado ímpar"));
    EXPECT_EQ(a.Bairro, QStringLiteral("Sé"));
    EXPECT_EQ(a.Cidade, QStringLiteral("São Paulo"));
    EXPECT_EQ(a.UF, QStringLiteral("SP"));
    EXPECT_EQ(a.IBGE, QStringLiteral("3550308"));
    EXPECT_EQ(a.IDCidade, 0); // the database part has not run

    const TCEPDados b = s->ConsultarEndereco(QStringLiteral("05010-000"));
    ASSERT_TRUE(b.Sucesso) << b.MensagemErro.toStdString();
    EXPECT_EQ(b.CEP, QStringLiteral("05010-000"));
    EXPECT_EQ(b.UF, QStringLiteral("SP"));
    EXPECT_FALSE(b.IBGE.isEmpty());
}

// Each row puts the CEP service in one mode and checks how the failure is worded. A malformed or
// unknown CEP gets a message of its own, while transport and parsing failures carry the prefix
// "Erro ao buscar CEP: " before the cause.
TEST_F(ServicosTest, CepFailuresGiveTheirMessages)
{
    struct Caso {
        const char* cep;
        Mode modo;
        int atrasoMs;
        const char* mensagem; // the start of MensagemErro
    };
    for (const Caso& c : {Caso{"1234567", Mode::Normal, 0, "CEP inválido. Formato esperado: 00000-000 ou 00000000"},
                          Caso{"99999-999", Mode::Normal, 0, "CEP não encontrado"}, // {"erro": "true"}
                          Caso{"00000000", Mode::Normal, 0, "CEP não encontrado"}, // {"erro": true}
                          Caso{"01001000", Mode::Down, 0, "Erro ao buscar CEP: O serviço está indisponível (HTTP 503)"},
                          Caso{"01001000", Mode::RateLimited, 0, "Erro ao buscar CEP: O serviço recusou a consulta por excesso"},
                          Caso{"01001000", Mode::Malformed, 0, "Erro ao buscar CEP: A resposta do serviço não pôde ser lida"},
                          Caso{"01001000", Mode::Slow, 1500, "Erro ao buscar CEP: Tempo esgotado"}}) {
        SCOPED_TRACE(c.cep);
        // The mode stays set between iterations, so every row sets it, Normal included.
        standIn.setMode(Service::ViaCep, c.modo, c.atrasoMs);
        // Shortens the fixture's time-out from 3000 to 500 ms. With 3000 the answer delayed by
        // 1500 ms would arrive in time and the Slow row would not fail as expected.
        TCEPService::GetInstance()->DefinirURL(standIn.url(Service::ViaCep), 500);
        const TCEPDados r = TCEPService::GetInstance()->BuscarCEP(semBanco, QString::fromLatin1(c.cep));
        EXPECT_FALSE(r.Sucesso);
        EXPECT_TRUE(r.MensagemErro.startsWith(QString::fromUtf8(c.mensagem))) << r.MensagemErro.toStdString();
    }
    TCEPService::GetInstance()->DefinirURL(LookupStandIn::closedUrl(), 2000);
    const TCEPDados r = TCEPService::GetInstance()->BuscarCEP(semBanco, QStringLiteral("01001000"));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(r.MensagemErro.startsWith(QStringLiteral("Erro ao buscar CEP: Não foi possível conectar")))
        << r.MensagemErro.toStdString();
}

TEST_F(ServicosTest, CepTextRules)
{
    TCEPService* s = TCEPService::GetInstance();
    EXPECT_EQ(s->LimparCEP(QStringLiteral("01.001-000")), QStringLiteral("01001000"));
    EXPECT_TRUE(s->ValidarCEP(QStringLiteral("01001 000")));
    EXPECT_FALSE(s->ValidarCEP(QStringLiteral("1234567")));
    EXPECT_EQ(s->FormatarCEP(QStringLiteral("01001000")), QStringLiteral("01001-000"));
    // Text that is not a valid CEP comes back as typed. The free function formatarCEP differs: it
    // pads seven digits with a leading zero, as in "1310100" to "01310-100".
    EXPECT_EQ(s->FormatarCEP(QStringLiteral("1234567")), QStringLiteral("1234567"));
}

TEST_F(ServicosTest, CnpjTextRules)
{
    TCNPJService* s = TCNPJService::GetInstance();
    struct Caso {
        const char* cnpj;
        bool valido;
        const char* formatado;
    };
    // Formatting does not depend on validity: fourteen characters are punctuated even when the
    // check digits are wrong, and thirteen are returned as typed. For 191312430001 the weighted
    // sum is 123, remainder 2, so the first digit is 11 - 2 = 9. With that 9 included the second
    // sum is 158, remainder 4, giving 7. Hence 97 is valid and 98 is not.
    for (const Caso& c :
         {Caso{"11.111.111/1111-11", false, "11.111.111/1111-11"}, Caso{"1122233300018", false, "1122233300018"},
          Caso{"19131243000197", true, "19.131.243/0001-97"}, Caso{"19.131.243/0001-97", true, "19.131.243/0001-97"},
          Caso{"19131243000198", false, "19.131.243/0001-98"}, Caso{"12ABC34501DE35", true, "12.ABC.345/01DE-35"},
          Caso{"12.abc.345/01de-35", true, "12.ABC.345/01DE-35"}, Caso{"12ABC34501DE36", false, "12.ABC.345/01DE-36"}}) {
        EXPECT_EQ(s->ValidarCNPJ(QString::fromLatin1(c.cnpj)), c.valido) << c.cnpj;
        EXPECT_EQ(s->FormatarCNPJ(QString::fromLatin1(c.cnpj)), QString::fromLatin1(c.formatado)) << c.cnpj;
    }
}

// Walks the fallback order ReceitaWS, BrasilAPI, MinhaReceita by making the earlier providers
// fail, and expects the same normalised fields whichever one answers. MinhaReceita's mode is not
// touched, so it can still answer when the other two fail.
TEST_F(ServicosTest, EachProviderLayoutGivesTheSameCompany)
{
    // The same company answered by each provider in turn: the first ones are made to fail.
    struct Caso {
        Mode receita;
        Mode brasil;
        const char* provedor;
    };
    for (const Caso& c :
         {Caso{Mode::Normal, Mode::Normal, "ReceitaWS"}, Caso{Mode::Down, Mode::Normal, "BrasilAPI"},
          Caso{Mode::RateLimited, Mode::RateLimited, "MinhaReceita"}, Caso{Mode::Malformed, Mode::Down, "MinhaReceita"}}) {
        SCOPED_TRACE(c.provedor);
        // Both modes are set for every row, otherwise a failure from the previous row would carry
        // over and a later provider would answer.
        standIn.setMode(Service::ReceitaWS, c.receita);
        standIn.setMode(Service::BrasilAPI, c.brasil);
        const TCNPJDados r = TCNPJService::GetInstance()->ConsultarProvedores(QStringLiteral("19131243000197"));
        // An ASSERT leaves the whole test, so a failed row also skips the rows after it instead of
        // comparing empty fields.
        ASSERT_TRUE(r.Sucesso) << r.MensagemErro.toStdString();
        EXPECT_EQ(r.ProvedorUtilizado, QString::fromLatin1(c.provedor));
        EXPECT_EQ(r.CNPJ, QStringLiteral("19.131.243/0001-97"));
        EXPECT_EQ(r.RazaoSocial, QStringLiteral("OPEN KNOWLEDGE BRASIL"));
        // The street line ends with the house number, and Numero holds it again on its own. Code
        // that joins the two fields would print 37 twice.
        EXPECT_EQ(r.Logradouro, QStringLiteral("AVENIDA PAULISTA 37"));
        EXPECT_EQ(r.Numero, QStringLiteral("37"));
        EXPECT_EQ(r.Complemento, QStringLiteral("ANDAR 4"));
        EXPECT_EQ(r.Bairro, QStringLiteral("BELA VISTA"));
        EXPECT_EQ(r.Cidade, QStringLiteral("SAO PAULO"));
        EXPECT_EQ(r.UF, QStringLiteral("SP"));
        EXPECT_EQ(r.CEP, QStringLiteral("01311-902"));
        EXPECT_EQ(r.Telefone, QStringLiteral("(11) 2385-1939"));
        EXPECT_EQ(r.DataAbertura.date(), QDate(2013, 10, 3));
        EXPECT_EQ(r.Situacao, QStringLiteral("ATIVA"));
        EXPECT_TRUE(r.AtividadePrincipal.contains(QStringLiteral(" | Secundários: "))) << r.AtividadePrincipal.toStdString();
        EXPECT_TRUE(r.NaturezaJuridica.contains(QStringLiteral("Associação Privada")));
        // Only ReceitaWS leaves the municipality's IBGE code out.
        EXPECT_EQ(r.IBGE_Municipio, c.provedor == std::string("ReceitaWS") ? QString() : QStringLiteral("3550308"));
    }
}

TEST_F(ServicosTest, CnpjFailures)
{
    // One message covers every way the whole chain can fail, including a valid number that no
    // provider knows, so a caller cannot tell "not found" from "unavailable" by it.
    const QString todos = QStringLiteral("Não foi possível consultar o CNPJ. Todos os serviços estão indisponíveis no "
                                         "momento. Tente novamente em alguns instantes.");
    // A valid number none of them knows: "rejeitado" from ReceitaWS, 404 from the other two.
    TCNPJDados r = TCNPJService::GetInstance()->ConsultarCNPJ(semBanco, QStringLiteral("11.222.333/0001-81"));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.MensagemErro, todos);
    // One request for each provider: a refusal by one leads to the next, and none is asked twice.
    EXPECT_EQ(pedidosCNPJ(), 3);

    // An invalid number asks nobody.
    r = TCNPJService::GetInstance()->ConsultarCNPJ(semBanco, QStringLiteral("19131243000198"));
    EXPECT_EQ(r.MensagemErro, QStringLiteral("CNPJ inválido. Formato esperado: 00.000.000/0000-00"));
    EXPECT_EQ(pedidosCNPJ(), 3);

    // All down, rate-limited, garbage or slower than the time-out.
    for (const Mode m : {Mode::Down, Mode::RateLimited, Mode::Malformed, Mode::Slow}) {
        // The 1500 ms delay matters for Slow, where it exceeds the 500 ms time-out set on the next
        // line.
        for (const Service s : {Service::ReceitaWS, Service::BrasilAPI, Service::MinhaReceita}) standIn.setMode(s, m, 1500);
        TCNPJService::GetInstance()->Provedores().setTimeoutMs(500);
        r = TCNPJService::GetInstance()->ConsultarCNPJ(semBanco, QStringLiteral("19131243000197"));
        EXPECT_FALSE(r.Sucesso) << int(m);
        EXPECT_EQ(r.MensagemErro, todos) << int(m);
        // A failed look-up names no provider and leaves no partial company data behind.
        EXPECT_TRUE(r.ProvedorUtilizado.isEmpty());
        EXPECT_TRUE(r.RazaoSocial.isEmpty());
    }
    // Nobody listening.
    auto& p = TCNPJService::GetInstance()->Provedores();
    for (const auto prov :
         {zorv::net::CnpjProvider::ReceitaWS, zorv::net::CnpjProvider::BrasilAPI, zorv::net::CnpjProvider::MinhaReceita})
        p.setUrl(prov, LookupStandIn::closedUrl());
    r = TCNPJService::GetInstance()->ConsultarCNPJ(semBanco, QStringLiteral("19131243000197"));
    EXPECT_EQ(r.MensagemErro, todos);
}

// The services' database half: the municipality of the answer, by its IBGE code, else by its
// name and state (accents and case ignored), else none.
class ServicosBancoTest : public zorv::test::DatabaseTest {
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so it has to be called here. TearDown mirrors the
        // order: the services are released first and the base finishes last.
        DatabaseTest::SetUp();
        TCEPService::GetInstance()->DefinirURL(standIn.url(Service::ViaCep), 3000);
        // Only the URLs are changed here. Unlike ServicosTest, the CNPJ chain keeps its own
        // time-out.
        auto& p = TCNPJService::GetInstance()->Provedores();
        p.setUrl(zorv::net::CnpjProvider::ReceitaWS, standIn.url(Service::ReceitaWS));
        p.setUrl(zorv::net::CnpjProvider::BrasilAPI, standIn.url(Service::BrasilAPI));
        p.setUrl(zorv::net::CnpjProvider::MinhaReceita, standIn.url(Service::MinhaReceita));
    }
    void TearDown() override
    {
        TCEPService::ReleaseInstance();
        TCNPJService::ReleaseInstance();
        DatabaseTest::TearDown();
    }
    LookupStandIn standIn;
};

TEST_F(ServicosBancoTest, CityByIbgeCodeElseByNameElseNone)
{
    TCEPDados cep = TCEPService::GetInstance()->BuscarCEP(conn, QStringLiteral("01001-000"));
    ASSERT_TRUE(cep.Sucesso) << cep.MensagemErro.toStdString();
    EXPECT_EQ(cep.IDCidade, 3550308);

    // ReceitaWS gives no IBGE code: "SAO PAULO"/"SP" is found by name.
    TCNPJDados cnpj = TCNPJService::GetInstance()->ConsultarCNPJ(conn, QStringLiteral("19131243000197"));
    ASSERT_TRUE(cnpj.Sucesso) << cnpj.MensagemErro.toStdString();
    EXPECT_EQ(cnpj.ProvedorUtilizado, QStringLiteral("ReceitaWS"));
    EXPECT_EQ(cnpj.IDCidade, 3550308);
    // The name search ignores case, accents, outer spaces and the doubled inner space. The state
    // must still match: the same city under RJ gives 0.
    EXPECT_EQ(TCEPService::GetInstance()->BuscarIDCidade(conn, QStringLiteral(" são  paulo "), QStringLiteral("sp")), 3550308);
    EXPECT_EQ(TCEPService::GetInstance()->BuscarIDCidade(conn, QStringLiteral("SAO PAULO"), QStringLiteral("RJ")), 0);

    // A city the table does not have: found neither way, the look-up still succeeds.
    conn.execute(QStringLiteral("UPDATE MUNICIPIOS SET NOME_MUNIC = 'Outra' WHERE COD_MUNIC = 3550308"));
    // Both columns must change, since either one alone would still let the other search find the
    // row. The name goes first because its UPDATE selects the row by the old code, which this
    // statement removes.
    conn.execute(QStringLiteral("UPDATE MUNICIPIOS SET COD_MUNIC = 3550399 WHERE COD_MUNIC = 3550308"));
    cep = TCEPService::GetInstance()->BuscarCEP(conn, QStringLiteral("01001000"));
    EXPECT_TRUE(cep.Sucesso);
    EXPECT_EQ(cep.IDCidade, 0);

    // A database error is the look-up's failure, with its message.
    zorv::db::Connection fechada;
    // The web answer arrives normally and the failure comes from the first query, the one by IBGE
    // code. The message therefore has two prefixes, the look-up's and the city search's. Compare
    // the missing city above, which is a success with IDCidade 0.
    cep = TCEPService::GetInstance()->BuscarCEP(fechada, QStringLiteral("01001000"));
    EXPECT_FALSE(cep.Sucesso);
    EXPECT_TRUE(cep.MensagemErro.startsWith(QStringLiteral("Erro ao buscar CEP: Erro ao buscar ID da cidade por IBGE: ")))
        << cep.MensagemErro.toStdString();
}

// The city is looked up on the connection each call is given, never on the program's: with
// the program's connection on another database whose São Paulo has another code, each database
// gives its own answer.
TEST_F(ServicosBancoTest, CityIsLookedUpOnTheConnectionGiven)
{
    const zorv::db::ConnectionParams outroBanco = zorv::test::freshDatabase();
    TdmConexao outro;
    outro.DBConexao.open(outroBanco);
    // Only the code changes and the name stays. On this database the answer's code 3550308 matches
    // nothing, and the search by name returns 3550399, so the result tells which database was
    // queried.
    outro.DBConexao.execute(QStringLiteral("UPDATE MUNICIPIOS SET COD_MUNIC = 3550399 WHERE COD_MUNIC = 3550308"));
    // The global now points at a local object, so it must be cleared before this function returns.
    // The checks in between are EXPECTs, which do not return early. An ASSERT that failed would
    // skip the reset and leave the pointer dangling.
    dmConexao = &outro;

    TCEPService* cep = TCEPService::GetInstance();
    TCNPJService* cnpj = TCNPJService::GetInstance();
    EXPECT_EQ(cep->BuscarCEP(conn, QStringLiteral("01001000")).IDCidade, 3550308);
    EXPECT_EQ(cnpj->ConsultarCNPJ(conn, QStringLiteral("19131243000197")).IDCidade, 3550308);
    // With an empty IBGE code this overload goes by name and state.
    EXPECT_EQ(cep->BuscarIDCidade(conn, QString(), QStringLiteral("São Paulo"), QStringLiteral("SP")), 3550308);
    EXPECT_EQ(cep->BuscarCEP(outro.DBConexao, QStringLiteral("01001000")).IDCidade, 3550399);
    EXPECT_EQ(cnpj->ConsultarCNPJ(outro.DBConexao, QStringLiteral("19131243000197")).IDCidade, 3550399);

    // Without a connection of its own nothing falls back to the program's.
    zorv::db::Connection fechada;
    // The program's connection is still open on a database that has the city. Falling back to it
    // would give 3550399 instead of a failure with 0.
    const TCEPDados r = cep->BuscarCEP(fechada, QStringLiteral("01001000"));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.IDCidade, 0);
    dmConexao = nullptr;
}

} // namespace
