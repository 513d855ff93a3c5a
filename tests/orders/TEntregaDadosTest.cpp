// The delivery rules: the route found for a CEP and a neighbourhood (active routes only, CEP
// ranges compared as digits, a neighbourhood name never winning over another CEP range), the
// route's fee, the checks before storing, the stored delivery with its order, customer, sale,
// schedule and status, the sale the delivery follows into, and the box labels' view.
#include "EntregasTeste.h"
#include <gtest/gtest.h>

#include "orders/TImportacaoPedido.h"

#include <functional>

using namespace zorv;
using namespace zorv::test;
using Falha = TEntregaDados::TFalha;
using Motivo = EEntregaRecusada::Motivo;

namespace {

// Turns a refusal into a value that can be compared: the reason when f throws EEntregaRecusada,
// nullopt when it returns normally. Another kind of exception is not caught here and fails the
// test by itself.
template <typename F>
std::optional<Motivo> recusa(F&& f)
{
    try {
        f();
    } catch (const EEntregaRecusada& e) {
        return e.motivo();
    }
    return std::nullopt;
}

} // namespace

class EntregaDadosTest : public EntregasTest {
protected:
    // A delivery of the order ready to be stored.
    TEntrega entrega(int pedido, int rota)
    {
        // Customer, delivery person and schedule are left at their defaults, so a test that needs
        // them sets them on the returned copy.
        TEntrega e;
        e.Pedido = pedido;
        e.Rota = rota;
        e.Endereco.Endereco = QStringLiteral("RUA AUGUSTA, 100");
        e.Endereco.Bairro = QStringLiteral("CONSOLACAO");
        e.Endereco.CEP = QStringLiteral("01305-000");
        e.Endereco.Cidade = QStringLiteral("SAO PAULO");
        e.Endereco.UF = QStringLiteral("SP");
        e.Endereco.Contato = QStringLiteral("PORTARIA");
        e.Endereco.Telefone = QStringLiteral("(11) 99999-0000");
        e.Referencia = QStringLiteral("PERTO DO METRO");
        e.Observacoes = QStringLiteral("TOCAR A CAMPAINHA");
        // The same amount as a route with base 5, 3.5 km and 2 per kilometre: 5 + 3.5 x 2 = 12.
        e.ValorEntrega = m("12");
        return e;
    }
};

TEST_F(EntregaDadosTest, RouteSearchKeepsCepRangeAndNeighbourhoodTogether)
{
    // Two routes share the neighbourhood name "CENTRO" in different CEP ranges; an inactive
    // route (first by name) serves both that name and one of the ranges; a route without
    // bounds serves any CEP; bounds stored with punctuation or as a prefix.
    const int antiga = rota(QStringLiteral("ANTIGA"), "0", "0", "0", "NAO");
    // Only the inactive route has this name, so the search for "jardim antigo" must end with no
    // route at all.
    bairro(antiga, QStringLiteral("JARDIM ANTIGO"));
    // This row fits 01310100 both by name and by range, and ANTIGA sorts before CENTRO SP. It
    // would be returned for those cases if inactive routes were not left out.
    bairro(antiga, QStringLiteral("CENTRO"), "01000000", "01999999");
    const int sp = rota(QStringLiteral("CENTRO SP"));
    bairro(sp, QStringLiteral("CENTRO"), "01000-000", "01999-999");
    const int rj = rota(QStringLiteral("CENTRO RJ"));
    bairro(rj, QStringLiteral("Centro"), "20000000", "20099999");
    const int geral = rota(QStringLiteral("GERAL"));
    // The two ways of having no bound, an empty text and a NULL, stand in the same row and must
    // both count as open.
    bairro(geral, QStringLiteral("QUALQUER"), "", nullptr);
    const int sul = rota(QStringLiteral("ZONA SUL"));
    bairro(sul, QStringLiteral("VILA MARIANA"), "04000000", "04199999");
    const int oeste = rota(QStringLiteral("OESTE"));
    // Both bounds come down to the digits 054, so the block runs from 05400000 to 05499999 and
    // 05422000 lies inside it.
    bairro(oeste, QStringLiteral("PINHEIROS"), "054", "05.4");
    const int quebrada = rota(QStringLiteral("AAA FAIXA ILEGIVEL"));
    // Neither bound can be read as a CEP: one has no digits, the other has nine. The row must not
    // be taken for an open one, or this route, first by name, would win the searches for CENTRO.
    bairro(quebrada, QStringLiteral("CENTRO"), "ABC", "999999999");

    struct Caso {
        const char* nome;
        const char* cep;
        const char* bairro;
        int esperada; // 0: none
    } casos[] = {
        {"CEP within a range stored with punctuation", "01310-100", "", sp},
        {"a range beats the open row when no name matches", "01310100", "bela vista", sp},
        {"shared name: the CEP's range decides (not the first by name)", "20040-020", "centro", rj},
        {"shared name, the other range", "01310-100", "CENTRO", sp},
        {"a name never wins over another CEP range", "30130-000", "CENTRO", geral},
        {"the typed neighbourhood first among the rows serving the CEP", "01310-100", " qualquer ", geral},
        {"a row without bounds serves every CEP", "99999-999", "", geral},
        {"a bound of fewer digits covers its block", "05422-000", "", oeste},
        {"without a CEP: by name, letter case ignored", "", "Vila  Mariana", sul},
        {"without a CEP: an inactive route's name finds nothing", "", "jardim antigo", 0},
        {"seven digits are no CEP, and no name was typed", "01310-10", "", 0},
        {"without a CEP, a name no route serves", "", "PARAISO", 0},
    };
    // The CEP is decided before the name. For 30130000 with CENTRO, both CENTRO ranges (01000000
    // to 01999999 and 20000000 to 20099999) miss, so only the open row of GERAL is left. For
    // 01310100 with " qualquer ", both CENTRO SP and GERAL serve the CEP, and the name then picks
    // GERAL, its spaces and letter case ignored.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::optional<TRotaEncontrada> r =
            TEntregaDados::BuscarRota(conn, QString::fromUtf8(c.cep), QString::fromUtf8(c.bairro));
        // No route is compared as 0, and the name of the route found is printed when a case fails.
        EXPECT_EQ(r ? r->Codigo : 0, c.esperada) << (r ? r->Nome.toStdString() : std::string("none"));
    }
}

TEST_F(EntregaDadosTest, CepIsEightDigitsWhateverItsPunctuation)
{
    // Only the count of digits decides: seven and nine digits both give an empty text, so a CEP is
    // neither filled up nor cut to eight.
    const struct {
        const char* texto;
        const char* esperado;
    } casos[] = {{"01310-100", "01310100"}, {"01.310-100", "01310100"}, {" 01310100 ", "01310100"},
                 {"01310-10", ""},          {"013101000", ""},          {"", ""}};
    for (const auto& c : casos) EXPECT_EQ(TEntregaDados::CEPNormalizado(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
}

TEST_F(EntregaDadosTest, FeeIsBasePlusDistanceTimesRatePerKilometre)
{
    // The results show four decimal places, rounded and not cut. 1 + 3.3333 x 1.5 is 5.99995,
    // which becomes 6; 2.5 + 1.2345 x 0.5555 is 3.18576475, which becomes 3.1858.
    const struct {
        const char* base;
        const char* km;
        const char* adicional;
        const char* valor;
    } casos[] = {
        {"5", "3,5", "2", "12"}, {"0", "0", "0", "0"}, {"1", "3,3333", "1,5", "6"}, {"2,5", "1,2345", "0,5555", "3,1858"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        // The expected fee goes into the name, which gives each case a route of its own.
        const int r = rota(QStringLiteral("ROTA %1").arg(QString::fromLatin1(c.valor)), c.base, c.km, c.adicional);
        EXPECT_EQ(TEntregaDados::ValorEntrega(conn, r), Money::parse(QString::fromLatin1(c.valor)));
    }
    // A missing route gives no value at all, which keeps it apart from the route above whose fee
    // really is 0.
    EXPECT_EQ(TEntregaDados::ValorEntrega(conn, 9999), std::nullopt) << "a route that does not exist";
    EXPECT_EQ(TEntregaDados::ValorEntrega(conn, 0), std::nullopt);
}

TEST_F(EntregaDadosTest, CustomerAddressJoinsStreetAndNumberOnlyWhenBothExist)
{
    const struct {
        const char* rua;
        const char* numero;
        const char* esperado;
    } casos[] = {{"RUA AUGUSTA", "100", "RUA AUGUSTA, 100"}, {" RUA AUGUSTA ", "", "RUA AUGUSTA"}, {"", "", ""}};
    // The same customer's address is rewritten on each turn and read again. An empty address still
    // gives a result with an empty street; only an unknown customer gives none.
    for (const auto& c : casos) {
        endereco(clienteSP, c.rua, c.numero, "CONSOLACAO", "01305-000");
        const std::optional<TEnderecoEntrega> e = TEntregaDados::EnderecoCliente(conn, clienteSP);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Endereco, QString::fromUtf8(c.esperado));
        // The CEP comes back with its hyphen: it is reduced to digits for the route search, not
        // here.
        EXPECT_EQ(e->CEP, QStringLiteral("01305-000"));
        EXPECT_EQ(e->Contato, QStringLiteral("PORTARIA"));
        EXPECT_EQ(e->Telefone, QStringLiteral("(11) 99999-0000"));
    }
    EXPECT_FALSE(TEntregaDados::EnderecoCliente(conn, 9999)) << "an unknown customer";
}

TEST_F(EntregaDadosTest, ChecksBeforeStoringInTheirOrder)
{
    // Taken once and passed to Validar, so that the dates built in the cases and the date they are
    // checked against are the same day.
    const QDate hoje = QDate::currentDate();
    const struct {
        const char* nome;
        // Each case starts from a complete delivery and changes only what it is about.
        std::function<void(TEntrega&)> mudar;
        Falha falha;
    } casos[] = {
        {"complete", [](TEntrega&) {}, Falha::Nenhuma},
        {"blank address first",
         [](TEntrega& e) {
             // Two things are wrong here, the address and the route. The expected SemEndereco
             // shows that the address is checked first, and that spaces alone count as blank.
             e.Endereco.Endereco = QStringLiteral("  ");
             e.Rota = 0;
         },
         Falha::SemEndereco},
        {"blank neighbourhood", [](TEntrega& e) { e.Endereco.Bairro.clear(); }, Falha::SemBairro},
        {"no route", [](TEntrega& e) { e.Rota = 0; }, Falha::SemRota},
        {"scheduled for yesterday",
         [&](TEntrega& e) {
             e.Agendada = true;
             e.DataAgendada = hoje.addDays(-1);
         },
         Falha::DataAnterior},
        {"scheduled for today",
         [&](TEntrega& e) {
             e.Agendada = true;
             e.DataAgendada = hoje;
         },
         Falha::Nenhuma},
        {"immediate: its date is not checked", [&](TEntrega& e) { e.DataAgendada = hoje.addDays(-1); }, Falha::Nenhuma},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Codes 1 and 1 need no rows behind them: Validar has no connection, so it can only tell
        // that a route was given, not that it exists.
        TEntrega e = entrega(1, 1);
        c.mudar(e);
        EXPECT_EQ(TEntregaDados::Validar(e, hoje), c.falha);
    }
    EXPECT_EQ(TEntregaDados::Mensagem(Falha::SemEndereco), QStringLiteral("Informe o endereço de entrega!"));
    EXPECT_EQ(TEntregaDados::Mensagem(Falha::SemBairro), QStringLiteral("Informe o bairro!"));
    EXPECT_EQ(TEntregaDados::Mensagem(Falha::SemRota), QStringLiteral("Selecione uma rota de entrega!"));
    EXPECT_EQ(TEntregaDados::Mensagem(Falha::DataAnterior), QStringLiteral("A data agendada não pode ser anterior a hoje!"));
}

TEST_F(EntregaDadosTest, StoredDeliveryCarriesItsOrderCustomerScheduleAndStatus)
{
    const int p = pedido();
    const int r = rota(QStringLiteral("CENTRO"), "5", "3,5", "2");
    const int moto = entregador(QStringLiteral("JOSE MOTOBOY"));

    // Immediate: pending for the moment it was confirmed; the order's customer when none given.
    TEntrega imediata = entrega(p, r);
    imediata.Entregador = moto;
    // One second earlier, so that a stored time with a coarser fraction of a second still compares
    // as not before it.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    const int codigo = TEntregaDados::Gravar(conn, ctx(), imediata);
    auto v = lida(codigo);
    EXPECT_EQ(v["ID_PEDIDO"].toInt(), p);
    // The delivery was given no customer, so this one was taken from the order's header.
    EXPECT_EQ(v["ID_CLIENTE"].toInt(), clienteSP);
    EXPECT_TRUE(v["ID_VENDA"].isNull()) << "the order is in no sale yet";
    EXPECT_EQ(v["ID_ROTA"].toInt(), r);
    EXPECT_EQ(v["ID_ENTREGADOR"].toInt(), moto);
    EXPECT_EQ(v["STATUS"].toString(), QStringLiteral("PENDENTE"));
    EXPECT_EQ(v["DATA_AGENDADA"].toDate(), QDate::currentDate());
    // Leaves up to a minute between storing the delivery and checking it.
    EXPECT_LE(qAbs(v["HORA_AGENDADA"].toTime().secsTo(QTime::currentTime())), 60);
    EXPECT_EQ(v["VALOR_ENTREGA"].toMoney(), m("12"));
    // Priority 2 and first attempt are not set by the test; they are what a new delivery starts
    // with.
    EXPECT_EQ(v["PRIORIDADE"].toInt(), 2);
    EXPECT_EQ(v["TENTATIVA_ENTREGA"].toInt(), 1);
    EXPECT_GE(v["DATA_CADASTRO"].toDateTime(), antes);
    EXPECT_EQ(v["USUARIO_CADASTRO"].toString(), QStringLiteral("ADMINISTRADOR"));
    for (const char* campo : {"ENDERECO_ENTREGA", "BAIRRO_ENTREGA", "CEP_ENTREGA", "CIDADE_ENTREGA", "UF_ENTREGA",
                              "REFERENCIA_ENTREGA", "CONTATO_ENTREGA", "TELEFONE_ENTREGA", "OBSERVACOES"})
        EXPECT_FALSE(v[QString::fromLatin1(campo)].toString().isEmpty()) << campo;
    EXPECT_EQ(v["CEP_ENTREGA"].toString(), QStringLiteral("01305-000"));

    // Scheduled: its date and time; the customer given; no delivery person.
    TEntrega agendada = entrega(p, r);
    // Differs from the order's customer, so the check below shows that a customer given on the
    // delivery wins over the order's.
    agendada.Cliente = clienteRJ;
    agendada.Agendada = true;
    agendada.DataAgendada = QDate::currentDate().addDays(2);
    agendada.HoraAgendada = QTime(14, 30);
    v = lida(TEntregaDados::Gravar(conn, ctx(), agendada));
    EXPECT_EQ(v["STATUS"].toString(), QStringLiteral("AGENDADA"));
    EXPECT_EQ(v["DATA_AGENDADA"].toDate(), QDate::currentDate().addDays(2));
    EXPECT_EQ(v["HORA_AGENDADA"].toTime(), QTime(14, 30));
    EXPECT_EQ(v["ID_CLIENTE"].toInt(), clienteRJ);
    // A delivery person not chosen is stored as NULL, not as code 0.
    EXPECT_TRUE(v["ID_ENTREGADOR"].isNull());
}

TEST_F(EntregaDadosTest, RefusesWhatCannotBeDelivered)
{
    const int p = pedido();
    const int r = rota(QStringLiteral("CENTRO"));
    const int inativa = rota(QStringLiteral("VELHA"), "0", "0", "0", "NAO");
    const int cancelado = pedido();
    // The status is set directly in the table, which leaves the rest of the order as pedido stored
    // it.
    conn.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = 'CANCELADO' WHERE CODIGO = :P"), {{QStringLiteral("P"), cancelado}});
    // The pedido helper works for company 1 only, so the header is built here and stored under
    // company 2. The delivery is later stored for company 1, where this order must count as not
    // existing.
    const int outraEmpresa = TPedidoVendaDados::GravarCabecalho(conn, ctx(2), [&] {
        TPedidoVendaDados::TCabecalho h;
        h.Cliente = clienteSP;
        h.FormaPagto = forma;
        return h;
    }());
    TEntrega semEndereco = entrega(p, r);
    semEndereco.Endereco.Endereco.clear();

    const struct {
        const char* nome;
        TEntrega dados;
        Motivo motivo;
    } casos[] = {
        {"checked again before storing", semEndereco, Motivo::Invalida},
        {"no order", entrega(0, r), Motivo::PedidoInexistente},
        {"an order of another company", entrega(outraEmpresa, r), Motivo::PedidoInexistente},
        {"a cancelled order", entrega(cancelado, r), Motivo::PedidoCancelado},
        {"an inactive route", entrega(p, inativa), Motivo::RotaInativa},
        {"a route that is gone", entrega(p, 9999), Motivo::RotaInativa},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has one obstacle, so the reason returned shows which check stopped it.
        EXPECT_EQ(recusa([&] { TEntregaDados::Gravar(conn, ctx(), c.dados); }), c.motivo);
    }
    // Counted once after the loop: none of the refused calls may leave a row behind, not even a
    // partial one.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ENTREGAS")), 0);
}

// The delivery goes with its order into the sale that imports it; the box labels' view of the
// issued note shows its state; a sale deleted before its conclusion leaves the delivery
// without a sale, and the delivery of an order already in a sale carries it from the start.
TEST_F(EntregaDadosTest, DeliveryFollowsItsOrderIntoTheSaleAndTheBoxLabelsView)
{
    const int p = pedidoFinalizado({{QStringLiteral("A"), Money(10), 1}});
    const int r = rota(QStringLiteral("CENTRO"));
    TEntrega e = entrega(p, r);
    e.Agendada = true;
    e.DataAgendada = QDate::currentDate().addDays(3);
    e.HoraAgendada = QTime(9, 0);
    const int codigo = TEntregaDados::Gravar(conn, ctx(), e);
    // The sale carries note number 321 from the start, as the view is queried by that number
    // further down.
    const int venda =
        conn.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, NOME_TERMINAL, ID_USUARIO, STATUS, EMISSAO, TIPO_NF, "
                                   "NUMERO_NOTAFISCAL, ID_CLIENTE) VALUES (1, 'CAIXA01', 1, 'ABERTO', CURRENT_DATE, "
                                   "'NFE', 321, :C) RETURNING CODIGO"),
                    {{QStringLiteral("C"), clienteSP}})
            .toInt();
    TImportacaoPedido::Importar(conn, 1, p, venda);
    // The delivery was stored before there was a sale; importing its order is what fills in
    // ID_VENDA.
    EXPECT_EQ(lida(codigo)["ID_VENDA"].toInt(), venda);

    // Joins the four delivery columns into one text, such as AGENDADA/MÉDIA/3/0, with NULL spelled
    // out so that it cannot be mistaken for an empty text. It also demands that the note has a
    // row.
    auto romaneio = [&] {
        db::Query q(conn, QStringLiteral("SELECT SITUACAO_ENTREGA, PRIORIDADE_ENTREGA, DIAS_PARA_ENTREGA, DIAS_ATRASO_ENTREGA "
                                         "FROM VIEW_ROMANEIO WHERE NUMERO_NOTAFISCAL = 321"));
        q.open();
        EXPECT_TRUE(q.next());
        QStringList r;
        for (int i = 0; i < 4; ++i) r << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString().trimmed());
        return r.join(u'/');
    };
    EXPECT_EQ(romaneio(), QString::fromUtf8("AGENDADA/MÉDIA/3/0"));
    // Two days past the date, days to go become 0 and days late become 2; neither count turns
    // negative. Priority 1 reads ALTA, where the default 2 read MÉDIA.
    conn.execute(QStringLiteral("UPDATE ENTREGAS SET DATA_AGENDADA = CURRENT_DATE - 2, PRIORIDADE = 1 WHERE CODIGO = :C"),
                 {{QStringLiteral("C"), codigo}});
    EXPECT_EQ(romaneio(), QStringLiteral("AGENDADA/ALTA/0/2"));
    conn.execute(QStringLiteral("UPDATE ENTREGAS SET STATUS = 'ENTREGUE' WHERE CODIGO = :C"), {{QStringLiteral("C"), codigo}});
    // The date is still two days past, but a delivery already made no longer counts as late.
    EXPECT_EQ(romaneio(), QStringLiteral("ENTREGUE/ALTA/0/0"));
    conn.execute(QStringLiteral("UPDATE ENTREGAS SET STATUS = 'CANCELADA' WHERE CODIGO = :C"), {{QStringLiteral("C"), codigo}});
    // The note keeps its row in the view; only the delivery's columns become NULL.
    EXPECT_EQ(romaneio(), QStringLiteral("<null>/<null>/<null>/<null>")) << "a cancelled delivery is none";

    // Stored while the order is in the sale: it carries the sale at once.
    EXPECT_EQ(lida(TEntregaDados::Gravar(conn, ctx(), entrega(p, r)))["ID_VENDA"].toInt(), venda);

    // Deleting the sale must only unlink the delivery: its row stays, keeps its order and has
    // ID_VENDA back at NULL.
    conn.execute(QStringLiteral("DELETE FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), venda}});
    EXPECT_TRUE(lida(codigo)["ID_VENDA"].isNull());
    EXPECT_EQ(lida(codigo)["ID_PEDIDO"].toInt(), p);
}
