// Movements between a register, the safe and a bank account: the safe-to-bank bleed with its
// rows, every kind taking from one side and giving to the other (the money of the three never
// changes), the stored figures the cash dialogs check moved with them, the dialog's checks and
// the refusals (no destination, a register giving cash it does not hold).
#include "pos/TMovimentacaoContas.h"
#include "BancoDominio.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "platform/db/Query.h"
#include "pos/TCaixaSessao.h"
#include "pos/TPagamentoPDV.h"
#include "pos/TSangriaSuprimento.h"
#include <gtest/gtest.h>

using zorv::Money;

namespace {

class MovimentacaoContasTest : public zorv::test::DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        cofre = conn.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE) VALUES (1, 'ABERTO', CURRENT_DATE) "
                                           "RETURNING CODIGO"))
                    .toInt();
        TLancamentoCofre l;
        l.Empresa = 1;
        l.Cofre = cofre;
        l.Valor = m("1000");
        l.Historico = QStringLiteral("Saldo Inicial Cofre");
        l.Origem = TOrigemLancamento::AberturaCofre;
        l.IdOrigem = cofre;
        TSaldosFinanceiros::LancarCofre(conn, l);
        banco = conn.scalar(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, AGENCIA, CTA_CORRENTE, NOME_CORRENTISTA, "
                                           "SALDOINICIAL) VALUES (1, '0001', '12345', 'MERCADO CENTRAL', 200) RETURNING CODIGO"))
                    .toInt();
        TCaixaSessao s(conn, {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CX01"), {}});
        caixa = s.GravarAbertura({QDate::currentDate(), m("100"), TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}});
    }
    TMovimentacaoContas mov() { return TMovimentacaoContas(conn, 1, 1); }
    Money dinheiroCaixa() { return TCaixaSessao(conn, {1, 1, {}, {}, {}}).CalcularTotais(caixa).SaldoCalculado; }
    Money saldoCofre()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO_FINAL FROM COFRE WHERE CODIGO = :K"), {{QStringLiteral("K"), cofre}})
            .toMoney();
    }
    Money saldoBanco()
    {
        return conn.scalar(QStringLiteral("SELECT SALDO FROM CONTA_CORRENTE WHERE CODIGO = :K"), {{QStringLiteral("K"), banco}})
            .toMoney();
    }
    TDestinoInfo destino(TTipoOrigem tipo)
    {
        for (const TDestinoInfo& d :
             mov().CarregarDestinos(tipo == TTipoOrigem::toCaixa ? TTipoOrigem::toCofre : TTipoOrigem::toCaixa))
            if (d.TipoDestino == tipo) return d;
        return mov().CarregarDestinos(TTipoOrigem::toCaixa).first();
    }
    int id(TTipoOrigem tipo) { return tipo == TTipoOrigem::toCaixa ? caixa : tipo == TTipoOrigem::toCofre ? cofre : banco; }
    // Every stored safe and bank balance equals its rows; once a movement touched the register,
    // its stored cash its rows too.
    void conferem(bool aCaixa = true)
    {
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn, 1);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        if (!aCaixa) return;
        EXPECT_EQ(
            conn.scalar(QStringLiteral("SELECT VLR_CAIXA_DINHEIRO FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}})
                .toMoney(),
            dinheiroCaixa());
    }
    int cofre = 0, banco = 0, caixa = 0;
};

TEST_F(MovimentacaoContasTest, SangriaDoCofreParaOBancoGravaOsDoisLadosEOSaldoDoBancoIgualASuasLinhas)
{
    const TOrigemInfo o = mov().CarregarOrigem(TTipoOrigem::toCofre, cofre);
    EXPECT_EQ(o.Titulo, QStringLiteral("MOVIMENTAÇÃO DE COFRE"));
    EXPECT_EQ(o.Legenda, QStringLiteral("Cofre #%1").arg(cofre));
    EXPECT_EQ(o.Saldo, m("900"));
    const QList<TDestinoInfo> destinos = mov().CarregarDestinos(TTipoOrigem::toCofre);
    ASSERT_EQ(destinos.size(), 2);
    EXPECT_EQ(destinos[0].NomeDestino, QStringLiteral("Caixa: CX01"));
    EXPECT_EQ(destinos[1].NomeDestino, QStringLiteral("MERCADO CENTRAL - Ag: 0001 Cc: 12345"));
    TDadosMovimentacao d{TTipoOrigem::toCofre,
                         cofre,
                         true,
                         destinos[1],
                         QStringLiteral("100,00"),
                         QStringLiteral("DINHEIRO"),
                         QDate::currentDate(),
                         QStringLiteral("D1")};
    mov().ExecutarMovimentacao(d);
    EXPECT_EQ(conn.scalar(QStringLiteral(
                              "SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_COFRE = :K AND DC = 'DEBITO' AND VL_DEBITO = 100 "
                              "AND TIPO_MOVIMENTO = 'SANGRIA' AND CONFERIDO = 'SIM' AND DOCUMENTO_ORIGEM = 'D1' AND "
                              "HISTORICO = :H"),
                          {{QStringLiteral("K"), cofre},
                           {QStringLiteral("H"),
                            QStringLiteral("SANGRIA DE COFRE #%1 PARA MERCADO CENTRAL - Ag: 0001 Cc: 12345").arg(cofre)}})
                  .toInt(),
              1);
    EXPECT_EQ(
        conn.scalar(
                QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE CTA_CORRENTE = :K AND DC = 'CREDITO' "
                               "AND VLR_CREDITO = 100 AND DOCUMENTO = 'D1' AND EFETIVADO = 'SIM' AND HISTORICO = :H"),
                {{QStringLiteral("K"), banco}, {QStringLiteral("H"), QStringLiteral("TRANSFERENCIA DE COFRE #%1").arg(cofre)}})
            .toInt(),
        1);
    EXPECT_EQ(saldoBanco(), m("300"));
    EXPECT_EQ(saldoCofre(), m("800"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TOTAL_SANGRIAS || '/' || QTD_SANGRIAS FROM COFRE WHERE CODIGO = :K"),
                          {{QStringLiteral("K"), cofre}})
                  .toString(),
              QStringLiteral("100.0000/1"));
    conferem(false);
}

TEST_F(MovimentacaoContasTest, CadaTipoTiraDeUmLadoEDaAoOutroEOsValoresQueOsDialogosConferemAcompanham)
{
    struct Caso {
        TTipoOrigem origem;
        bool sangria;
        TTipoOrigem destino;
        const char* caixa; // the register's cash after the case (cumulative; it starts at 130)
        const char* cofre; // starts at 900
        const char* banco; // starts at 200
    };
    const Caso casos[] = {
        {TTipoOrigem::toCofre, false, TTipoOrigem::toCaixa, "100", "930", "200"}, // the register gives 30 to the safe
        {TTipoOrigem::toCofre, true, TTipoOrigem::toCaixa, "130", "900", "200"},
        {TTipoOrigem::toCaixa, true, TTipoOrigem::toBanco, "100", "900", "230"},
        {TTipoOrigem::toCaixa, false, TTipoOrigem::toBanco, "130", "900", "200"},
        {TTipoOrigem::toBanco, true, TTipoOrigem::toCofre, "130", "930", "170"},
        {TTipoOrigem::toBanco, false, TTipoOrigem::toCofre, "130", "900", "200"},
    };
    // The register holds 130: its opening of 100 and a cash sale of 30.
    const Money total = dinheiroCaixa() + saldoCofre() + saldoBanco();
    conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, ESPECIE, "
                                "EFETIVADO) VALUES (:C, 1, CURRENT_DATE, 'A VISTA', 'CREDITO', 30, 'DINHEIRO', 'SIM')"),
                 {{QStringLiteral("C"), caixa}});
    TSangriaSuprimento s(conn, {1, 1, {}, QStringLiteral("CX01"), {}});
    int passo = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(++passo);
        const Money antes = dinheiroCaixa() + saldoCofre() + saldoBanco();
        mov().ExecutarMovimentacao({c.origem, id(c.origem), c.sangria, destino(c.destino), QStringLiteral("30,00"),
                                    QStringLiteral("DINHEIRO"), QDate::currentDate(), QStringLiteral("DOC%1").arg(passo)});
        // Only the cash sale of 30 came in from outside: the three hold the same money.
        EXPECT_EQ(dinheiroCaixa() + saldoCofre() + saldoBanco(), antes);
        EXPECT_EQ(dinheiroCaixa(), m(c.caixa));
        EXPECT_EQ(saldoCofre(), m(c.cofre));
        EXPECT_EQ(saldoBanco(), m(c.banco));
        // What the bleed dialog checks is the moved figure.
        EXPECT_EQ(s.SaldoDinheiro(caixa), dinheiroCaixa());
        conferem();
    }
    EXPECT_EQ(dinheiroCaixa() + saldoCofre() + saldoBanco(), total + m("30"));
    EXPECT_EQ(
        conn.scalar(QStringLiteral("SELECT VLR_SUPRIMENTO || '/' || QTD_SUPRIMENTOS || ' ' || VLR_SANGRIA || '/' || QTD_SANGRIAS "
                                   "FROM CAIXA WHERE ID = :C"),
                    {{QStringLiteral("C"), caixa}})
            .toString(),
        QStringLiteral("60.0000/2 60.0000/2"));
}

// Every kind of money between every pair of holders, both ways: either both sides move by the
// amount (the three hold the same money, each balance equals its rows, the money check finds
// nothing) or the kind is refused before anything is written. A register and the safe hold
// cash only; a bank account takes every kind.
TEST_F(MovimentacaoContasTest, CadaEspecieEntreCadaParDeLadosConservaOuERecusada)
{
    const std::pair<TTipoOrigem, TTipoOrigem> pares[] = {
        {TTipoOrigem::toCofre, TTipoOrigem::toBanco}, {TTipoOrigem::toCofre, TTipoOrigem::toCaixa},
        {TTipoOrigem::toCaixa, TTipoOrigem::toBanco}, {TTipoOrigem::toCaixa, TTipoOrigem::toCofre},
        {TTipoOrigem::toBanco, TTipoOrigem::toCaixa}, {TTipoOrigem::toBanco, TTipoOrigem::toCofre},
    };
    const auto linhas = [&] {
        return conn
            .scalar(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM CAIXA_MOVIMENTO) || '/' || (SELECT COUNT(*) FROM COFRE_MOVIMENTO) "
                               "|| '/' || (SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO) FROM RDB$DATABASE"))
            .toString();
    };
    int passo = 0;
    bool caixaTocado = false;
    for (const QString& especie : TMovimentacaoContas::Especies())
        for (const auto& [de, para] : pares)
            for (const bool sangria : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 -> %3 %4")
                                 .arg(especie, TMovimentacaoContas::NomeTipo(de), TMovimentacaoContas::NomeTipo(para),
                                      sangria ? QStringLiteral("sangria") : QStringLiteral("suprimento"))
                                 .toStdString());
                const Money caixaAntes = dinheiroCaixa(), cofreAntes = saldoCofre(), bancoAntes = saldoBanco();
                const QString linhasAntes = linhas();
                const bool aceita =
                    TMovimentacaoContas::LadoAceita(de, especie) && TMovimentacaoContas::LadoAceita(para, especie);
                EXPECT_EQ(aceita, especie == u"DINHEIRO");
                try {
                    mov().ExecutarMovimentacao({de, id(de), sangria, destino(para), QStringLiteral("10,00"), especie,
                                                QDate::currentDate(), QStringLiteral("DOC%1").arg(++passo)});
                    EXPECT_TRUE(aceita) << "posted a kind a side cannot hold";
                } catch (const TErroMovimentacao& e) {
                    EXPECT_FALSE(aceita) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(QStringLiteral("guarda somente DINHEIRO"))) << e.message().toStdString();
                    EXPECT_EQ(linhas(), linhasAntes);
                }
                // Whatever happened, the three hold the same money.
                EXPECT_EQ(dinheiroCaixa() + saldoCofre() + saldoBanco(), caixaAntes + cofreAntes + bancoAntes);
                if (aceita) {
                    const Money sinal = sangria ? Money(-10) : Money(10);
                    const Money mudou = de == TTipoOrigem::toCaixa   ? dinheiroCaixa() - caixaAntes
                                        : de == TTipoOrigem::toCofre ? saldoCofre() - cofreAntes
                                                                     : saldoBanco() - bancoAntes;
                    EXPECT_EQ(mudou, sinal);
                }
                // The register's stored cash follows its rows once a movement touched it.
                caixaTocado = caixaTocado || (aceita && (de == TTipoOrigem::toCaixa || para == TTipoOrigem::toCaixa));
                conferem(caixaTocado);
                const TConservacao c = TConservacaoDinheiro::Verificar(conn, 1);
                EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
                const TInvariantes invariantes = TInvariantesFinanceiros::Verificar(conn, 1);
                EXPECT_TRUE(invariantes.Valem()) << invariantes.Relatorio().toStdString();
            }
}

// A "TED" bleed of 500,00 from the safe to the bank. Before, the
// bank rose to 700,00 while the safe stayed at its balance and every balance still equalled
// its rows; now nothing is written, and a row forged the old way is caught by the money check.
TEST_F(MovimentacaoContasTest, TedDoCofreParaOBancoNaoCriaDinheiro)
{
    const Money cofreAntes = saldoCofre();
    try {
        mov().ExecutarMovimentacao({TTipoOrigem::toCofre, cofre, true, destino(TTipoOrigem::toBanco), QStringLiteral("500,00"),
                                    QStringLiteral("TED"), QDate::currentDate(), QStringLiteral("T1")});
        ADD_FAILURE() << "posted";
    } catch (const TErroMovimentacao& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O cofre guarda somente DINHEIRO: TED não pode sair do cofre nem entrar no cofre. "
                                              "Escolha DINHEIRO como espécie."));
    }
    EXPECT_EQ(saldoBanco(), m("200"));
    EXPECT_EQ(saldoCofre(), cofreAntes);

    // The old posting: the safe's side written as "TED" (it moves nothing), the bank credited.
    const int postagem = TSaldosFinanceiros::NovaPostagem(conn);
    TLancamentoCofre l;
    l.Empresa = 1;
    l.Cofre = cofre;
    l.Sentido = TSentido::Debito;
    l.Valor = m("500");
    l.Especie = QStringLiteral("TED");
    l.Historico = QStringLiteral("SANGRIA DE COFRE");
    l.Origem = TOrigemLancamento::Transferencia;
    l.IdOrigem = postagem;
    TSaldosFinanceiros::LancarCofre(conn, l);
    TLancamentoBanco b;
    b.Empresa = 1;
    b.Conta = banco;
    b.Valor = m("500");
    b.Historico = QStringLiteral("TRANSFERENCIA DE COFRE");
    b.Origem = TOrigemLancamento::Transferencia;
    b.IdOrigem = postagem;
    // Today the bank's rule refuses that side before it commits; a writer around the rule
    // would still leave it, and the money check finds it.
    EXPECT_THROW(TSaldosFinanceiros::LancarBanco(conn, b), TErroLancamentoDesequilibrado);
    EXPECT_EQ(saldoBanco(), m("200"));
    conn.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE_MOVIMENTO (EMPRESA, CTA_CORRENTE, DATA, DC, VLR_CREDITO, VLR_DEBITO, "
                                "HISTORICO, EFETIVADO, ORIGEM, ID_ORIGEM) VALUES (1, :CONTA, CURRENT_DATE, 'C', 500, 0, "
                                "'TRANSFERENCIA DE COFRE', 'SIM', 'TRANSFERENCIA', :P)"),
                 {{QStringLiteral("CONTA"), banco}, {QStringLiteral("P"), postagem}});
    conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET SALDO = SALDO + 500 WHERE CODIGO = :CONTA"),
                 {{QStringLiteral("CONTA"), banco}});
    EXPECT_EQ(saldoBanco(), m("700"));
    EXPECT_TRUE(TSaldosFinanceiros::Verificar(conn, 1).Conferem()); // every balance still equals its rows
    const TConservacao c = TConservacaoDinheiro::Verificar(conn, 1);
    ASSERT_FALSE(c.Conserva());
    EXPECT_TRUE(c.Relatorio().contains(
        QStringLiteral("TRANSFERENCIA %1: os lados somam 500,00 em vez de 0,00 (dinheiro criado)").arg(postagem)))
        << c.Relatorio().toStdString();
}

TEST_F(MovimentacaoContasTest, ConferenciasDoDialogoERecusas)
{
    const TDestinoInfo banco1 = destino(TTipoOrigem::toBanco);
    struct Caso {
        const char* valor;
        const char* especie;
        bool comDestino;
        const char* documento;
        const char* mensagem;
    };
    const Caso casos[] = {
        {" ", "DINHEIRO", true, "D", "Informe o valor da movimentação!"},
        {"12a", "DINHEIRO", true, "D", "Valor inválido!"},
        {"1,234", "DINHEIRO", true, "D", "Valor inválido!"},
        {"0,00", "DINHEIRO", true, "D", "O valor deve ser maior que zero!"},
        {"10", "", true, "D", "Selecione a espécie da movimentação!"},
        {"10", "DINHEIRO", false, "D", "Selecione o destino da movimentação!"},
        {"10", "DINHEIRO", true, "   ", "Informe o número do documento!"},
        // The register holds 100 in cash.
        {"100,01", "DINHEIRO", true, "D", "O caixa %1 tem R$ 100,00 em dinheiro: não pode entregar R$ 100,01."},
        {"99.999.999.999.999,99", "DINHEIRO", true, "D",
         "O valor R$ 99.999.999.999.999,99 passa do limite de R$ 999.999.999,99 que o sistema aceita."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        try {
            mov().ExecutarMovimentacao({TTipoOrigem::toCaixa, caixa, true, c.comDestino ? banco1 : TDestinoInfo{},
                                        QString::fromUtf8(c.valor), QString::fromUtf8(c.especie), QDate::currentDate(),
                                        QString::fromUtf8(c.documento)});
            ADD_FAILURE() << "posted";
        } catch (const TErroMovimentacao& e) {
            const QString esperada = QString::fromUtf8(c.mensagem);
            EXPECT_EQ(e.message(), esperada.contains(QLatin1String("%1")) ? esperada.arg(caixa) : esperada);
        }
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO")).toInt(), 0);
    // A document of 30 characters and a thousands point are accepted.
    conn.execute(QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, ESPECIE, "
                                "EFETIVADO, ORIGEM, ID_ORIGEM) VALUES (:C, 1, CURRENT_DATE, 'A VISTA', 'CREDITO', 1000, "
                                "'DINHEIRO', 'SIM', 'LANCAMENTO', 0)"),
                 {{QStringLiteral("C"), caixa}});
    mov().ExecutarMovimentacao({TTipoOrigem::toCaixa, caixa, true, banco1, QStringLiteral("1.000,00"), QStringLiteral("DINHEIRO"),
                                QDate::currentDate(), QString(30, u'9')});
    EXPECT_EQ(saldoBanco(), m("1200"));
    EXPECT_EQ(dinheiroCaixa(), m("100"));
    conferem();

    // A safe closed on another terminal after the dialog listed it: refused with the safe's own
    // message, nothing written.
    const TDestinoInfo cofre1 = destino(TTipoOrigem::toCofre);
    conn.execute(QStringLiteral("UPDATE COFRE SET STATUS = 'FECHADO' WHERE CODIGO = :K"), {{QStringLiteral("K"), cofre}});
    EXPECT_THROW(mov().ExecutarMovimentacao({TTipoOrigem::toCaixa, caixa, true, cofre1, QStringLiteral("10,00"),
                                             QStringLiteral("DINHEIRO"), QDate::currentDate(), QStringLiteral("D2")}),
                 TErroValorInvalido);
    EXPECT_EQ(dinheiroCaixa(), m("100"));
    conferem();

    // A closed register is neither an origin nor a destination; a company without open
    // registers and accounts offers no destination.
    conn.execute(QStringLiteral("UPDATE CAIXA SET STATUS = 'FECHADO'"));
    const auto mensagem = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const TErroMovimentacao& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(mensagem([&] { mov().CarregarOrigem(TTipoOrigem::toCaixa, caixa); }),
              QStringLiteral("Caixa não encontrado ou não está aberto!"));
    conn.execute(QStringLiteral("UPDATE CONTA_CORRENTE SET ATIVO = 'NAO'"));
    EXPECT_EQ(mensagem([&] { mov().CarregarDestinos(TTipoOrigem::toCofre); }),
              QStringLiteral("Nenhum destino disponível para movimentação!"));
    EXPECT_EQ(TMovimentacaoContas::GerarHistorico(true, TTipoOrigem::toCofre, 3, QStringLiteral("Caixa: CX01")),
              QStringLiteral("SANGRIA DE COFRE #3 PARA Caixa: CX01"));
}

} // namespace

namespace {

// The register's own dialogs take typed amounts too: the opening balance, the counted cash at
// the closing, a bleed or supply, the cash handed at the counter. Each refuses an amount beyond
// R$ 999.999.999,99, saying so, with nothing written.
TEST_F(MovimentacaoContasTest, OsDialogosDoCaixaRecusamValoresAcimaDoLimite)
{
    const QString acima =
        QStringLiteral("O valor R$ 1.000.000.000,00 passa do limite de R$ 999.999.999,99 que o sistema aceita.");
    const Money valor = m("1.000.000.000,00");
    const TContextoCaixa contexto{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CX02"), {}};
    const TContaContrapartida contaCofre{TOrigemSaldo::Cofre, cofre, QStringLiteral("%1 - COFRE").arg(cofre)};
    struct Caso {
        const char* nome;
        std::function<void()> digitar;
    };
    const Caso casos[] = {
        {"opening",
         [&] {
             TCaixaSessao(conn, contexto)
                 .GravarAbertura({QDate::currentDate(), valor, TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE"), {}});
         }},
        {"closing",
         [&] {
             TCaixaSessao(conn, contexto).FecharCaixa({caixa, valor, {}, QStringLiteral("CONTAGEM")});
         }},
        {"bleed", [&] { TSangriaSuprimento(conn, contexto).RegistrarSangria(caixa, contaCofre, valor); }},
        {"supply", [&] { TSangriaSuprimento(conn, contexto).RegistrarSuprimento(caixa, contaCofre, valor); }},
    };
    const auto retrato = [&] {
        return conn
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CAIXA) || '|' || (SELECT COUNT(*) FROM CAIXA_MOVIMENTO) || '|' "
                                   "|| (SELECT COUNT(*) FROM COFRE_MOVIMENTO) || '|' || (SELECT STATUS FROM CAIXA WHERE ID = "
                                   ":C) FROM RDB$DATABASE"),
                    {{QStringLiteral("C"), caixa}})
            .toString();
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const QString antes = retrato();
        try {
            k.digitar();
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(zorv::messageOf(e).toStdString(), acima.toStdString());
        }
        EXPECT_EQ(retrato().toStdString(), antes.toStdString());
    }
    // The cash handed at the counter: refused before it is taken.
    TPagamentoPDV pagamento;
    pagamento.FValorVenda = m("10");
    EXPECT_EQ(pagamento.PodeReceberValor(TEspeciePagamento::Dinheiro, valor).Mensagem.toStdString(), acima.toStdString());
    EXPECT_TRUE(pagamento.PodeReceberValor(TEspeciePagamento::Dinheiro, m("999.999.999,99")).Mensagem.isEmpty());
    conferem(false); // no movement touched the register
}

} // namespace
