// A payable of an entry NF-e the shop issued (a purchase on terms) and the note's cancellation,
// against the tax authority's stand-in, from two connections as two terminals: the cancellation
// marks the note before it asks the authority, so a payment while the authority has it (its
// answer held by the stand-in) is refused with nothing booked; a payment under way keeps the
// mark waiting (seen in the engine's monitoring tables), which then finds it paid and asks the
// authority nothing; the answer clears the mark, and a mark left by a cancellation that never
// ended keeps no note stuck. Should the authority cancel a note with a paid payable all the same,
// the payment's reversal gives the money back and the payable stays cancelled.
#include "EmissaoNFeTeste.h"
#include <gtest/gtest.h>

#include "domain/TBaixaTitulos.h"
#include "domain/TCancelamentoEmCurso.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TErrosDominio.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "invoices/TEntradaNFe.h"
#include "invoices/TEventosNFe.h"
#include "platform/core/Exceptions.h"

#include <functional>
#include <future>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
using Mode = SefazStandIn::Mode;

namespace {

// What a posting came to: "gravado" or the refusal's text.
QString desfecho(const std::function<void()>& f)
{
    try {
        f();
        return QStringLiteral("gravado");
    } catch (const std::exception& e) {
        return messageOf(e);
    }
}

template <class T>
bool pronto(const std::future<T>& f)
{
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const QString kJustificativa = QStringLiteral("nota emitida por engano");

} // namespace

class CancelamentoPagamentoNFeTest : public EmissaoNFeTest {
protected:
    void SetUp() override
    {
        EmissaoNFeTest::SetUp();
        // The drawer holds 100,00 to pay from; a note on terms owes two instalments.
        conn.execute(QStringLiteral("UPDATE CAIXA SET VLR_ABRE_CAIXA = 100 WHERE ID = :C"), {{QStringLiteral("C"), caixa}});
        conn.execute(QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS) VALUES (4, 60)"));
        outro.open(params);
        monitor.open(params);
    }
    void TearDown() override
    {
        outro.close();
        monitor.close();
        EmissaoNFeTest::TearDown();
    }
    // The authority's client waits long enough for an answer the stand-in holds.
    TConfigEventosNFe eventos(const QString& terminal = QStringLiteral("CAIXA01"))
    {
        TConfigEventosNFe c;
        c.Contexto = configuracao(30000).Contexto;
        c.Contexto.Terminal = terminal;
        c.WebServices = configuracao(30000).WebServices;
        return c;
    }
    TContextoFinanceiro financeiro() { return {1, 1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("CAIXA01")}; }

    // An entry note of a purchase on terms from the customer, issued and authorised: its two
    // instalments owed to him as payables.
    int notaEntrada()
    {
        const int v = notaAberta(4, {{QStringLiteral("OPERACAO"), QStringLiteral("ENTRADA")}, {QStringLiteral("CFOP"), 1102}});
        conn.execute(QStringLiteral("UPDATE VENDAS_ITENS SET CFOP = 1102 WHERE CODIGO = :V"), {{QStringLiteral("V"), v}});
        EXPECT_TRUE(TEntradaNFe(conn, configuracao().Contexto).GerarParcelas(v).Gerou);
        const TResultadoNFe r = emitir(v);
        EXPECT_EQ(r.Desfecho, TDesfechoNFe::Autorizada) << r.Mensagem.toStdString();
        return v;
    }
    int primeira(int v)
    {
        return contar(QStringLiteral("SELECT CODIGO FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND PARCELA = 1"), v);
    }
    Money valor(int titulo)
    {
        return conn.scalar(QStringLiteral("SELECT VALOR FROM FIN_CTAPAGAR WHERE CODIGO = :C"), {{QStringLiteral("C"), titulo}})
            .toMoney();
    }
    QString documento(int titulo)
    {
        return conn
            .scalar(QStringLiteral("SELECT TRIM(DOCUMENTO) FROM FIN_CTAPAGAR WHERE CODIGO = :C"), {{QStringLiteral("C"), titulo}})
            .toString();
    }
    // The payment of the whole title in cash into the open register.
    TDadosBaixa pagamento(int titulo)
    {
        TDadosBaixa d;
        d.Lado = TLadoTitulo::Pagar;
        d.Codigo = titulo;
        d.DataPagamento = QDate::currentDate();
        d.Valores.ValorPago = valor(titulo);
        d.Destino = TDestinoBaixa::Caixa;
        d.Caixa = caixa;
        return d;
    }
    QString pagar(db::Connection& c, int titulo)
    {
        return desfecho([&] { TBaixaTitulos::Baixar(c, financeiro(), pagamento(titulo)); });
    }
    // The note's payables by their state ("NAO" open, "SIM" paid, "CENCELADO").
    int aPagar(int v, const char* quitado)
    {
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V AND QUITADO = :Q"),
                    {{QStringLiteral("V"), v}, {QStringLiteral("Q"), QString::fromLatin1(quitado)}})
            .toInt();
    }
    // The money rows of a title.
    int linhasDoTitulo(int titulo)
    {
        return conn.scalar(
                       QStringLiteral("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE ORIGEM = 'TITULO_PAGAR' AND ID_ORIGEM = :T"),
                       {{QStringLiteral("T"), titulo}})
                   .toInt()
               + conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE_MOVIMENTO WHERE ORIGEM = 'TITULO_PAGAR' AND "
                                            "ID_ORIGEM = :T"),
                             {{QStringLiteral("T"), titulo}})
                     .toInt();
    }
    // The text a payment gets while the note's cancellation is with the authority.
    QString sendoCancelada(int v, int titulo)
    {
        const auto marca = TCancelamentoEmCurso::Pedido(conn, v);
        if (!marca) return QStringLiteral("(a nota não está marcada)");
        return QStringLiteral("A NF-e de entrada nº %1 está sendo cancelada: o pedido foi enviado à SEFAZ em %2, no terminal "
                              "%3.\r\nO documento %4 não pode ser pago enquanto a SEFAZ não responde. Nada foi gravado.")
            .arg(col(v, "NUMERO_NOTAFISCAL"), marca->Desde.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), marca->Terminal,
                 documento(titulo));
    }
    QString paga(int titulo)
    {
        return QStringLiteral("A parcela %1 desta NF-e de entrada já foi paga (R$ %2): a nota não pode ser cancelada.\r\n"
                              "Estorne antes o pagamento em Contas a Pagar.")
            .arg(documento(titulo), valor(titulo).format(2));
    }
    void envelhecer(int v)
    {
        conn.execute(QStringLiteral("UPDATE VENDAS SET CANCELAMENTO_PEDIDO = DATEADD(-%1 MINUTE TO CANCELAMENTO_PEDIDO) "
                                    "WHERE CODIGO = :V")
                         .arg(TCancelamentoEmCurso::MinutosPedido + 1),
                     {{QStringLiteral("V"), v}});
    }
    void conservado()
    {
        const TVerificacaoSaldos s = TSaldosFinanceiros::Verificar(conn);
        EXPECT_TRUE(s.Conferem()) << s.Relatorio().toStdString();
        const TConservacao c = TConservacaoDinheiro::Verificar(conn);
        EXPECT_TRUE(c.Conserva()) << c.Relatorio().toStdString();
        const TInvariantes i = TInvariantesFinanceiros::Verificar(conn);
        EXPECT_TRUE(i.Valem()) << i.Relatorio().toStdString();
    }

    db::Connection outro, monitor;
};

// The cancellation runs on the other connection; the stand-in holds the authority's answer (or
// its first question, for an authority that then does not answer) while this terminal pays the
// note's first payable: refused with the note's mark, nothing booked. Then the answer: a
// registered cancellation leaves the payables cancelled and nothing paid; a refusal and no answer
// clear the mark, and the payable is paid.
TEST_F(CancelamentoPagamentoNFeTest, APaymentWhileTheAuthorityHasTheCancellationIsRefused)
{
    struct Caso {
        const char* nome;
        Mode evento; // how the authority answers the event
        Svc segura; // the answer held
        bool cancela;
    } casos[] = {
        {"registered", Mode::Normal, Svc::Event, true},
        {"refused", Mode::RefusedEvent, Svc::Event, false},
        {"unanswered", Mode::Unavailable, Svc::ProtocolQuery, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = notaEntrada();
        const int t = primeira(v);
        const Money gavetaAntes = gaveta(caixa);
        sefaz.setMode(Svc::Event, c.evento);
        sefaz.hold(c.segura);
        const TConfigEventosNFe config = eventos();
        auto cancelamento =
            std::async(std::launch::async, [&] { return TEventosNFe(outro, config).Cancelar(v, kJustificativa); });
        const bool segurou = sefaz.waitHeld(c.segura);
        QString esperado, pago;
        bool aindaPerguntando = false;
        if (segurou) {
            esperado = sendoCancelada(v, t);
            pago = pagar(conn, t);
            aindaPerguntando = !pronto(cancelamento);
        }
        sefaz.release(c.segura);
        const TResultadoEventoNFe r = cancelamento.get();
        sefaz.setMode(Svc::Event, Mode::Normal);
        ASSERT_TRUE(segurou) << "the cancellation never reached the authority: " << r.Mensagem.toStdString();
        EXPECT_TRUE(aindaPerguntando) << "the authority had answered before the payment ran";
        EXPECT_EQ(pago.toStdString(), esperado.toStdString());
        EXPECT_FALSE(TCancelamentoEmCurso::Pedido(conn, v)) << "the answer leaves no mark";
        EXPECT_EQ(r.Ok, c.cancela) << r.Mensagem.toStdString();
        if (c.cancela) {
            EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
            EXPECT_EQ(aPagar(v, "CENCELADO"), 2);
            EXPECT_EQ(gaveta(caixa), gavetaAntes);
            EXPECT_EQ(linhasDoTitulo(t), 0);
        } else {
            EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
            EXPECT_EQ(pagar(conn, t), QStringLiteral("gravado"));
            EXPECT_EQ(gaveta(caixa), gavetaAntes - valor(t));
        }
        conservado();
    }
}

// The other order: this terminal's payment holds the note uncommitted until the cancellation's
// mark is seen waiting on it; once the payment commits the mark finds it paid, the authority is
// asked nothing and the note stands.
TEST_F(CancelamentoPagamentoNFeTest, ACancellationWhileAPaymentHoldsTheNoteWaitsAndFindsItPaid)
{
    const int v = notaEntrada();
    const int t = primeira(v);
    const Money gavetaAntes = gaveta(caixa);
    const int eventosAntes = sefaz.count(Svc::Event), consultasAntes = sefaz.count(Svc::ProtocolQuery);
    const qint64 anexo = anexoDe(outro);

    const TConfigEventosNFe config = eventos();
    conn.startTransaction();
    EXPECT_EQ(pagar(conn, t), QStringLiteral("gravado"));
    auto cancelamento = std::async(std::launch::async, [&] { return TEventosNFe(outro, config).Cancelar(v, kJustificativa); });
    const bool esperou = esperarBloqueio(monitor, anexo, [&] { return pronto(cancelamento); });
    const int perguntas = sefaz.count(Svc::Event) + sefaz.count(Svc::ProtocolQuery);
    conn.commit();
    const TResultadoEventoNFe r = cancelamento.get();
    EXPECT_TRUE(esperou) << "the cancellation never waited for the payment";
    EXPECT_EQ(perguntas, eventosAntes + consultasAntes) << "the cancellation waited only after asking the authority";
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Pendente);
    EXPECT_EQ(r.Titulo, QStringLiteral("Nota Fiscal | Cancelar"));
    EXPECT_EQ(r.Mensagem.toStdString(), paga(t).toStdString());
    EXPECT_EQ(sefaz.count(Svc::Event), eventosAntes);
    EXPECT_EQ(sefaz.count(Svc::ProtocolQuery), consultasAntes);
    EXPECT_FALSE(TCancelamentoEmCurso::Pedido(conn, v));
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("FECHADO"));
    EXPECT_EQ(aPagar(v, "SIM"), 1);
    EXPECT_EQ(aPagar(v, "NAO"), 1);
    EXPECT_EQ(gaveta(caixa), gavetaAntes - valor(t));
    conservado();
}

// A cancellation killed while the authority had it leaves its mark. The note is not stuck for
// it: the terminal that sent it releases it at its next start (another terminal's start keeps a
// mark that may still be waiting), a mark older than any wait for the authority keeps no payment
// out and is released by any start, and the next cancellation of the note goes on.
TEST_F(CancelamentoPagamentoNFeTest, AMarkLeftByACancellationThatNeverEndedKeepsNoNoteStuck)
{
    const int v = notaEntrada();
    const int t = primeira(v);
    const auto marcar = [&](int venda, const char* terminal) {
        TPedidoCancelamento m;
        EXPECT_EQ(TCancelamentoEmCurso::Marcar(conn, 1, venda, QString::fromLatin1(terminal), &m), QString());
        return m;
    };
    const auto iniciar = [&](const char* terminal) {
        TEventosNFe(conn, eventos(QString::fromLatin1(terminal))).ConcluirPendentes();
    };

    // CAIXA02 was killed waiting for the authority.
    marcar(v, "CAIXA02");
    EXPECT_EQ(pagar(conn, t).toStdString(), sendoCancelada(v, t).toStdString());
    EXPECT_NE(sendoCancelada(v, t).indexOf(QStringLiteral("no terminal CAIXA02")), -1);
    iniciar("CAIXA01");
    EXPECT_TRUE(TCancelamentoEmCurso::Pedido(conn, v)) << "another terminal's start released a mark that may be waiting";
    EXPECT_EQ(pagar(conn, t).toStdString(), sendoCancelada(v, t).toStdString());
    iniciar("CAIXA02");
    EXPECT_FALSE(TCancelamentoEmCurso::Pedido(conn, v));

    // Killed again, and minutes went by.
    marcar(v, "CAIXA02");
    envelhecer(v);
    ASSERT_TRUE(TCancelamentoEmCurso::Pedido(conn, v));
    EXPECT_TRUE(TCancelamentoEmCurso::Pedido(conn, v)->Interrompido);
    EXPECT_EQ(pagar(conn, t), QStringLiteral("gravado"));
    iniciar("CAIXA01");
    EXPECT_FALSE(TCancelamentoEmCurso::Pedido(conn, v));

    // The next cancellation of a note another terminal left marked goes on.
    const int outra = notaEntrada();
    marcar(outra, "CAIXA02");
    const TResultadoEventoNFe r = TEventosNFe(conn, eventos()).Cancelar(outra, kJustificativa);
    EXPECT_TRUE(r.Ok) << r.Mensagem.toStdString();
    EXPECT_EQ(col(outra, "STATUS"), QStringLiteral("CANCELADO"));
    EXPECT_FALSE(TCancelamentoEmCurso::Pedido(conn, outra));
    conservado();
}

// The authority registered the cancellation while the database missed it (the posting failed
// after the answer); its mark aged, the payable was paid, and the next start recorded the
// cancellation from the saved answer: the note cancelled with a payable paid. Its reversal
// gives the money back - into the register, the bank account, or, for a payment in part, without
// touching the balance instalment cancelled with the note - and the payable stays cancelled.
TEST_F(CancelamentoPagamentoNFeTest, APaymentForANoteTheAuthorityCancelledAfterAllComesBack)
{
    struct Caso {
        const char* nome;
        TDestinoBaixa destino;
        bool emParte;
    } casos[] = {
        {"cash", TDestinoBaixa::Caixa, false},
        {"bank", TDestinoBaixa::Banco, false},
        {"cash, in part", TDestinoBaixa::Caixa, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int v = notaEntrada();
        const int t = primeira(v);
        const Money gavetaAntes = gaveta(caixa), bancoAntes = saldoPix();
        {
            TEventosNFe ev(conn, eventos());
            ev.AntesDeConfirmar = [] { throw InvalidOperation(QStringLiteral("disco cheio")); };
            ASSERT_TRUE(ev.Cancelar(v, kJustificativa).Pendente);
        }
        EXPECT_EQ(pagar(conn, t).toStdString(), sendoCancelada(v, t).toStdString());
        envelhecer(v);
        TDadosBaixa d = pagamento(t);
        d.Destino = c.destino;
        d.ContaCredito = c.destino == TDestinoBaixa::Banco ? contaPix : 0;
        if (c.emParte) {
            d.Valores.ValorPago = valor(t) - Money(1);
            d.GerarParcela = true;
        }
        const Money pago = d.Valores.ValorPago;
        const TResultadoBaixa baixa = TBaixaTitulos::Baixar(conn, financeiro(), d);
        EXPECT_EQ(baixa.Parcela > 0, c.emParte);
        EXPECT_EQ(TEventosNFe(conn, eventos()).ConcluirPendentes(), 1);
        EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
        EXPECT_EQ(aPagar(v, "SIM"), 1);
        conservado();

        TDadosEstorno e;
        e.Lado = TLadoTitulo::Pagar;
        e.Codigo = t;
        e.Caixa = caixa;
        TResultadoEstorno r;
        const QString estorno = desfecho([&] { r = TBaixaTitulos::Estornar(conn, financeiro(), e); });
        ASSERT_EQ(estorno.toStdString(), "gravado");
        EXPECT_TRUE(r.Cancelado);
        EXPECT_FALSE(r.Aberto);
        EXPECT_EQ(r.ParcelaExcluida, 0);
        const QString destino =
            c.destino == TDestinoBaixa::Caixa ? QStringLiteral("ao caixa %1").arg(caixa) : QStringLiteral("à conta bancária");
        EXPECT_EQ(r.Mensagem.toStdString(),
                  QStringLiteral("O pagamento do documento %1 foi estornado: R$ %2 voltaram %3.\r\nA NF-e de entrada deste "
                                 "documento foi cancelada: ele continua cancelado e não volta a ser devido.")
                      .arg(documento(t), pago.format(2), destino)
                      .toStdString());
        EXPECT_EQ(gaveta(caixa), gavetaAntes);
        EXPECT_EQ(saldoPix(), bancoAntes);
        EXPECT_EQ(aPagar(v, "SIM"), 0);
        EXPECT_EQ(aPagar(v, "NAO"), 0);
        EXPECT_EQ(aPagar(v, "CENCELADO"), c.emParte ? 3 : 2);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(VALOR_SALDO) FROM FIN_CTAPAGAR WHERE ID_VENDA = :V"),
                              {{QStringLiteral("V"), v}})
                      .toMoney(),
                  Money());
        conservado();
    }
}
