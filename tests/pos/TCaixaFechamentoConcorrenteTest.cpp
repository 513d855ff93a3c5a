// A register being closed while another terminal writes one of its rows: a receivable received
// in cash, a payable paid in cash, the reversal of either, or a row written by hand. The closing
// holds the register's row from before it counts until it commits, and every row of a register
// takes that row first (the database itself sees to it), so the two meet at one point: the
// writer that comes second waits for the closing and is refused, with nothing of its posting
// booked (the title as it was), or the closing that comes second waits for the posting and
// counts it. Either way the closing stores what its rows hold and the money check is clean.
#include "BancoDominio.h"
#include "domain/TBaixaTitulos.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"
#include "platform/db/Error.h"
#include "pos/TCaixaSessao.h"
#include "pos/TSangriaSuprimento.h"
#include <gtest/gtest.h>

#include <functional>
#include <future>

using zorv::Money;
using zorv::db::Connection;

namespace {

TContextoCaixa contexto()
{
    return {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01"), {}};
}

const TContextoFinanceiro kFinanceiro{1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")};

// What the terminal that loses the race is told, by the rules and by the database alike.
QString caixaFechado(int caixa)
{
    const QString texto =
        QStringLiteral("O caixa %1 foi fechado: nenhum valor entra ou sai de um caixa fechado. Nada foi gravado.").arg(caixa);
    EXPECT_EQ(TSaldosFinanceiros::MensagemCaixaFechado(caixa), texto);
    return texto;
}

// What a posting run on another connection came to: "gravado", the refusal's text, or the
// failure's kind and text when it was anything else.
QString desfecho(const std::function<void()>& f)
{
    try {
        f();
        return QStringLiteral("gravado");
    } catch (const TErroCaixa& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("outro erro: ") + zorv::messageOf(e);
    }
}

bool pronto(const std::future<QString>& f)
{
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A safe with 100,00, from which each register opens with 10,00.
class CaixaFechamentoConcorrenteTest : public zorv::test::DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        cofre = conn.scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE) VALUES (1, 'ABERTO', "
                                           "CURRENT_DATE) RETURNING CODIGO"))
                    .toInt();
        TLancamentoCofre l;
        l.Empresa = 1;
        l.Cofre = cofre;
        l.Valor = m("100");
        l.Historico = QStringLiteral("Saldo Inicial Cofre");
        l.Origem = TOrigemLancamento::AberturaCofre;
        l.IdOrigem = cofre;
        TSaldosFinanceiros::LancarCofre(conn, l);
        outro.open(params);
        monitor.open(params);
    }
    void TearDown() override
    {
        outro.close();
        monitor.close();
        DominioTest::TearDown();
    }
    int abrirCaixa()
    {
        TCaixaSessao s(conn, contexto());
        TDadosAbertura a;
        a.Data = QDate::currentDate();
        a.SaldoInicial = m("10");
        a.Origem = TOrigemSaldo::Cofre;
        a.IDOrigem = cofre;
        a.DescricaoOrigem = QStringLiteral("COFRE");
        return s.GravarAbertura(a);
    }
    // An open title of 5,00.
    int titulo(TLadoTitulo lado, const QString& documento)
    {
        if (lado == TLadoTitulo::Receber)
            return conn
                .scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                                       "VALOR_SALDO, QUITADO, ESPECIE) VALUES (1, 12, :D, CURRENT_DATE, CURRENT_DATE, 5, 5, "
                                       "'NAO', 'CREDITOLOJA') RETURNING CODIGO"),
                        {{QStringLiteral("D"), documento}})
                .toInt();
        return conn
            .scalar(QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DOCUMENTO, DATA, VENCIMENTO, VALOR, "
                                   "VALOR_SALDO, QUITADO) VALUES (1, 7, :D, CURRENT_DATE, CURRENT_DATE, 5, 5, 'NAO') "
                                   "RETURNING CODIGO"),
                    {{QStringLiteral("D"), documento}})
            .toInt();
    }
    static TDadosBaixa baixa(TLadoTitulo lado, int codigo, int caixa)
    {
        TDadosBaixa d;
        d.Lado = lado;
        d.Codigo = codigo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.ValorPago = m("5");
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixa;
        d.NomePessoa = QStringLiteral("JOSE");
        return d;
    }
    // The title's settlement state as one text.
    QString estado(TLadoTitulo lado, int codigo)
    {
        return conn
            .scalar(QStringLiteral("SELECT TRIM(QUITADO) || ' ' || CAST(VALOR_SALDO AS NUMERIC(18,2)) || ' ' || "
                                   "CAST(COALESCE(VALOR_PAGO, 0) AS NUMERIC(18,2)) || ' ' || COALESCE(DATA_PAGTO, '-') || ' ' "
                                   "|| COALESCE(BANCO_CAIXA, '-') FROM %1 WHERE CODIGO = :C")
                        .arg(lado == TLadoTitulo::Receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR")),
                    {{QStringLiteral("C"), codigo}})
            .toString();
    }
    // The register's rows as "TIPO DC value" in order.
    QString linhas(int caixa)
    {
        return conn
            .scalar(QStringLiteral("SELECT LIST(TRIM(TIPO_MOVIMENTO) || ' ' || DC || ' ' || CAST(VLR_CREDITO + VLR_DEBITO AS "
                                   "NUMERIC(18,2)), '; ') FROM (SELECT * FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :C ORDER BY "
                                   "CODIGO)"),
                    {{QStringLiteral("C"), caixa}})
            .toString();
    }
    // The closed register stored the cash its rows hold now; every balance equals its rows and
    // no posting made or lost money.
    void fechamentoConfereComAsLinhas(int caixa, const char* dinheiro)
    {
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT TRIM(STATUS) FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}})
                      .toString(),
                  QStringLiteral("FECHADO"));
        const Money guardado =
            conn.scalar(QStringLiteral("SELECT VLR_CAIXA_DINHEIRO FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}})
                .toMoney();
        EXPECT_EQ(guardado, TSaldosFinanceiros::DinheiroCaixa(conn, caixa)) << linhas(caixa).toStdString();
        EXPECT_EQ(guardado, m(dinheiro));
        const TVerificacaoSaldos v = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(v.Conferem()) << v.Relatorio().toStdString();
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
    }

    // The postings of the settlement windows, each on one title into the register.
    struct Lancamento {
        const char* nome;
        TLadoTitulo lado;
        bool estorno; // the title settled in cash into the register first, then reversed
        const char* dinheiroAntes; // the register's cash before the posting
        const char* dinheiroDepois; // and with the posting counted
    };
    static constexpr Lancamento kLancamentos[] = {
        {"receivable received in cash", TLadoTitulo::Receber, false, "10", "15"},
        {"payable paid in cash", TLadoTitulo::Pagar, false, "10", "5"},
        {"reversal of a receivable received in cash", TLadoTitulo::Receber, true, "15", "10"},
        {"reversal of a payable paid in cash", TLadoTitulo::Pagar, true, "5", "10"},
    };
    // The title the posting works on, settled first when it is a reversal.
    int prepararTitulo(const Lancamento& l, int caixa, int n)
    {
        const int t = titulo(l.lado, QStringLiteral("CORRIDA-%1").arg(n));
        if (l.estorno) TBaixaTitulos::Baixar(conn, kFinanceiro, baixa(l.lado, t, caixa));
        return t;
    }
    static void lancar(Connection& c, const Lancamento& l, int t, int caixa)
    {
        if (l.estorno)
            TBaixaTitulos::Estornar(c, kFinanceiro, {l.lado, t, caixa, QStringLiteral("JOSE")});
        else
            TBaixaTitulos::Baixar(c, kFinanceiro, baixa(l.lado, t, caixa));
    }

    int cofre = 0;
    Connection outro, monitor;
};

// The closing is held just before its commit until the other terminal's posting is seen waiting
// on the register; the posting is then refused with the register's text and books nothing.
TEST_F(CaixaFechamentoConcorrenteTest, PostingWhileTheRegisterIsBeingClosedWaitsAndIsRefused)
{
    const qint64 anexo = zorv::test::anexoDe(outro);
    int n = 0;
    for (const Lancamento& l : kLancamentos) {
        SCOPED_TRACE(l.nome);
        const int caixa = abrirCaixa();
        const int t = prepararTitulo(l, caixa, ++n);
        const QString tituloAntes = estado(l.lado, t);
        const QString linhasAntes = linhas(caixa);

        TCaixaSessao fechamento(conn, contexto());
        std::future<QString> posting;
        bool esperou = false;
        fechamento.AntesDeConfirmar = [&] {
            posting = std::async(std::launch::async, [&] { return desfecho([&] { lancar(outro, l, t, caixa); }); });
            esperou = zorv::test::esperarBloqueio(monitor, anexo, [&] { return pronto(posting); });
        };
        fechamento.FecharCaixa({caixa, m(l.dinheiroAntes), {}, QStringLiteral("conferido")});
        ASSERT_TRUE(posting.valid());
        EXPECT_TRUE(esperou) << "the posting never waited for the closing";
        EXPECT_EQ(posting.get().toStdString(), caixaFechado(caixa).toStdString());
        EXPECT_FALSE(outro.inTransaction());
        EXPECT_EQ(estado(l.lado, t).toStdString(), tituloAntes.toStdString());
        EXPECT_EQ(linhas(caixa).toStdString(), linhasAntes.toStdString());
        fechamentoConfereComAsLinhas(caixa, l.dinheiroAntes);
    }
}

// The register's other writers meet the closing the same way: a supply from the safe at the
// counter (its own refusal) and any row through the balance rule (a sale's payment, a
// cancellation's refund, a movement between accounts all write through it).
TEST_F(CaixaFechamentoConcorrenteTest, OtherCashRowsWhileTheRegisterIsBeingClosedWaitAndAreRefused)
{
    struct Escritor {
        const char* nome;
        std::function<void(Connection&, int caixa)> escrever;
        std::function<QString(int caixa)> recusa;
    };
    const Escritor escritores[] = {
        {"supply from the safe",
         [&](Connection& c, int caixa) {
             TSangriaSuprimento(c, contexto())
                 .RegistrarSuprimento(caixa, {TOrigemSaldo::Cofre, cofre, QStringLiteral("COFRE")}, m("3"));
         },
         [](int) { return QStringLiteral("Não há caixa aberto para este operador."); }},
        {"row through the balance rule",
         [](Connection& c, int caixa) {
             TLancamentoCaixa l;
             l.Empresa = 1;
             l.Caixa = caixa;
             l.TipoMovimento = QStringLiteral("SUPRIMENTO");
             l.DC = QStringLiteral("CREDITO");
             l.Credito = m("3");
             l.Especie = QStringLiteral("DINHEIRO");
             l.Historico = QStringLiteral("REFORÇO");
             l.Usuario = 1;
             l.Origem = TOrigemLancamento::Suprimento;
             l.IdOrigem = TSaldosFinanceiros::NovaPostagem(c);
             TSaldosFinanceiros::LancarCaixa(c, l);
         },
         caixaFechado},
    };
    const qint64 anexo = zorv::test::anexoDe(outro);
    for (const Escritor& e : escritores) {
        SCOPED_TRACE(e.nome);
        const int caixa = abrirCaixa();
        const QString linhasAntes = linhas(caixa);
        TCaixaSessao fechamento(conn, contexto());
        std::future<QString> escrito;
        bool esperou = false;
        fechamento.AntesDeConfirmar = [&] {
            escrito = std::async(std::launch::async, [&] {
                try {
                    e.escrever(outro, caixa);
                    return QStringLiteral("gravado");
                } catch (const std::exception& erro) {
                    return zorv::messageOf(erro);
                }
            });
            esperou = zorv::test::esperarBloqueio(monitor, anexo, [&] { return pronto(escrito); });
        };
        fechamento.FecharCaixa({caixa, m("10"), {}, QStringLiteral("conferido")});
        ASSERT_TRUE(escrito.valid());
        EXPECT_TRUE(esperou) << "the writer never waited for the closing";
        EXPECT_EQ(escrito.get().toStdString(), e.recusa(caixa).toStdString());
        EXPECT_FALSE(outro.inTransaction());
        EXPECT_EQ(linhas(caixa).toStdString(), linhasAntes.toStdString());
        fechamentoConfereComAsLinhas(caixa, "10");
    }
}

// The other order: the posting holds the register uncommitted until the closing is seen
// waiting for it; the closing then counts it.
TEST_F(CaixaFechamentoConcorrenteTest, ClosingWhileAPostingHoldsTheRegisterWaitsAndCountsIt)
{
    const qint64 anexo = zorv::test::anexoDe(outro);
    int n = 0;
    for (const Lancamento& l : kLancamentos) {
        SCOPED_TRACE(l.nome);
        const int caixa = abrirCaixa();
        const int t = prepararTitulo(l, caixa, ++n);

        conn.startTransaction();
        lancar(conn, l, t, caixa);
        TCaixaSessao fechamento(outro, contexto());
        auto fechou = std::async(std::launch::async, [&] {
            return desfecho([&] { fechamento.FecharCaixa({caixa, m(l.dinheiroDepois), {}, QStringLiteral("conferido")}); });
        });
        const bool esperou = zorv::test::esperarBloqueio(monitor, anexo, [&] { return pronto(fechou); });
        conn.commit();
        EXPECT_TRUE(esperou) << "the closing never waited for the posting";
        EXPECT_EQ(fechou.get().toStdString(), "gravado");
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT VLR_DIFERENCA FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), caixa}})
                      .toMoney(),
                  Money());
        fechamentoConfereComAsLinhas(caixa, l.dinheiroDepois);
    }
}

// Writers that go past the program's rules - the settlement procedures called by hand, a row
// inserted, changed or deleted by a statement of its own - meet the same lock in the database:
// while the closing is held they wait, and once it commits they are refused with the same text,
// at once, nothing written.
TEST_F(CaixaFechamentoConcorrenteTest, WritersPastTheRulesMeetTheSameLockInTheDatabase)
{
    struct Escritor {
        const char* nome;
        std::function<QString(int caixa)> sql; // the statement, for the register
        // A procedure called on a register already closed refuses it before its row, in its own
        // words (the program's rules ask first and say what the database says).
        const char* recusaComCaixaFechado = nullptr;
    };
    const auto procedimento = [&](TLadoTitulo lado) {
        return [&, lado](int caixa) {
            const int t = titulo(lado, QStringLiteral("MANUAL-%1").arg(caixa));
            conn.execute(
                QStringLiteral("UPDATE %1 SET VALOR_PAGO = 5, DATA_PAGTO = CURRENT_DATE WHERE CODIGO = :T")
                    .arg(lado == TLadoTitulo::Receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR")),
                {{QStringLiteral("T"), t}});
            return lado == TLadoTitulo::Receber
                       ? QStringLiteral("EXECUTE PROCEDURE SPFIN_CTARECEBER_BAIXAR(1, %1, 12, 'BAIXAR', %2, 0, 'CAIXA01', 1, "
                                        "'TITULO A RECEBER BAIXADO')")
                             .arg(t)
                             .arg(caixa)
                       : QStringLiteral("EXECUTE PROCEDURE SPCTAPAGAR_MOVTO(%1, 7, 'BAIXAR', 1, %2, 0, 1, 'CAIXA01', "
                                        "'TITULO A PAGAR BAIXADO')")
                             .arg(t)
                             .arg(caixa);
        };
    };
    const Escritor escritores[] = {
        {"receivable procedure", procedimento(TLadoTitulo::Receber), "Usuário não esta com caixa aberto"},
        {"payable procedure", procedimento(TLadoTitulo::Pagar), "Usuário não esta com caixa aberto"},
        {"row inserted",
         [](int caixa) {
             return QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, "
                                   "VLR_DEBITO, ESPECIE, EFETIVADO, ID_USUARIO) VALUES (%1, 1, CURRENT_DATE, 'SUPRIMENTO', "
                                   "'CREDITO', 3, 0, 'DINHEIRO', 'SIM', 1)")
                 .arg(caixa);
         }},
        {"row's amount changed",
         [](int caixa) {
             return QStringLiteral("UPDATE CAIXA_MOVIMENTO SET VLR_CREDITO = VLR_CREDITO + 1 WHERE ID_CAIXA = %1").arg(caixa);
         }},
        {"row reversed",
         [](int caixa) { return QStringLiteral("UPDATE CAIXA_MOVIMENTO SET ESTORNADO = 'SIM' WHERE ID_CAIXA = %1").arg(caixa); }},
        {"row deleted", [](int caixa) { return QStringLiteral("DELETE FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = %1").arg(caixa); }},
    };
    const qint64 anexo = zorv::test::anexoDe(outro);
    for (const Escritor& e : escritores) {
        SCOPED_TRACE(e.nome);
        const int caixa = abrirCaixa();
        const QString sql = e.sql(caixa);
        const QString linhasAntes = linhas(caixa);
        const auto executar = [&] {
            try {
                outro.execute(sql);
                return QStringLiteral("gravado");
            } catch (const zorv::db::Error& erro) {
                if (const auto recusa = TSaldosFinanceiros::RecusaDoCaixa(erro)) return recusa->message();
                return QStringLiteral("outro erro: ") + erro.message();
            }
        };
        TCaixaSessao fechamento(conn, contexto());
        std::future<QString> escrito;
        bool esperou = false;
        fechamento.AntesDeConfirmar = [&] {
            escrito = std::async(std::launch::async, executar);
            esperou = zorv::test::esperarBloqueio(monitor, anexo, [&] { return pronto(escrito); });
        };
        fechamento.FecharCaixa({caixa, m("10"), {}, QStringLiteral("conferido")});
        ASSERT_TRUE(escrito.valid());
        EXPECT_TRUE(esperou) << "the statement never waited for the closing";
        EXPECT_EQ(escrito.get().toStdString(), caixaFechado(caixa).toStdString());
        // The register closed, the same statement is refused at once.
        const QString depois = executar();
        if (e.recusaComCaixaFechado)
            EXPECT_TRUE(depois.contains(QString::fromUtf8(e.recusaComCaixaFechado))) << depois.toStdString();
        else
            EXPECT_EQ(depois.toStdString(), caixaFechado(caixa).toStdString());
        EXPECT_EQ(linhas(caixa).toStdString(), linhasAntes.toStdString());
        fechamentoConfereComAsLinhas(caixa, "10");
    }
}

} // namespace
