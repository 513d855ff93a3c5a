// Settlement and reversal of receivable and payable titles.
#include "domain/TBaixaTitulos.h"

#include "domain/TCancelamentoEmCurso.h"
#include "domain/TConservacaoDinheiro.h"
#include "domain/TContasPagarNFe.h"
#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TSituacaoVenda.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;

namespace {

constexpr int kTamanhoDocumento = 30; // DOCUMENTO VARCHAR(30)

QString tabela(TLadoTitulo l)
{
    return l == TLadoTitulo::Receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR");
}

QString colunaPessoa(TLadoTitulo l)
{
    return l == TLadoTitulo::Receber ? QStringLiteral("CLIENTE") : QStringLiteral("FORNECEDOR");
}

Money naoNegativo(Money m)
{
    return m.isNegative() ? Money() : m;
}

// The title as the settlement and the reversal read it.
struct Titulo {
    int codigo = 0;
    QString documento;
    QString quitado;
    QDate data;
    Money valor;
    Money valorPago;
    int pessoa = 0;
    int vendedor = 0;
    QString notaFiscal;
    QString planoContas;
    int idPlanoConta = 0;
    int formaPagto = 0;
    QString especie;
    QString bancoCaixa;
    int venda = 0; // the sale it is a payment of (IDVENDA), or the entry note it pays (ID_VENDA); 0 none
    int compra = 0; // payables: the purchase it pays (IDCOMPRA); 0 none
};

// The company's title, taken with a lock when asked (a select run again while the lock wait
// ends in the other terminal's commit, which read committed then sees).
Titulo lerTitulo(Connection& c, TLadoTitulo lado, int empresa, int codigo, bool bloquear)
{
    const bool receber = lado == TLadoTitulo::Receber;
    const QString sql =
        QStringLiteral("SELECT CODIGO, TRIM(COALESCE(DOCUMENTO, '')), TRIM(COALESCE(QUITADO, 'NAO')), DATA, COALESCE(VALOR, 0), "
                       "COALESCE(VALOR_PAGO, 0), COALESCE(%2, 0), %3, NOTAFISCAL, PLANO_CONTAS, COALESCE(ID_PLANO_CONTA, 0), "
                       "COALESCE(FORMA_PAGTO, 0), %4, TRIM(COALESCE(BANCO_CAIXA, '')), %5, %6 FROM %1 "
                       "WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO")
            .arg(tabela(lado), colunaPessoa(lado), receber ? QStringLiteral("COALESCE(VENDEDOR, 0)") : QStringLiteral("0"),
                 receber ? QStringLiteral("ESPECIE") : QStringLiteral("CAST(NULL AS VARCHAR(20))"),
                 receber ? QStringLiteral("0") : QStringLiteral("COALESCE(IDCOMPRA, 0)"),
                 receber ? QStringLiteral("COALESCE(IDVENDA, 0)") : QStringLiteral("COALESCE(ID_VENDA, 0)"))
        + (bloquear ? QStringLiteral(" WITH LOCK") : QString());
    return zorv::db::retryOnUpdateConflict([&] {
        Query q(c, sql);
        q.bind(QStringLiteral("EMPRESA"), empresa).bind(QStringLiteral("CODIGO"), codigo).open();
        if (!q.next()) throw TErroNaoEncontrado(QStringLiteral("Primeiro você deve localize um documento"));
        Titulo t;
        t.codigo = q.value(0).toInt();
        t.documento = q.value(1).toString();
        t.quitado = q.value(2).toString();
        t.data = q.value(3).toDate();
        t.valor = q.value(4).toMoney();
        t.valorPago = q.value(5).toMoney();
        t.pessoa = q.value(6).toInt();
        t.vendedor = q.value(7).toInt();
        t.notaFiscal = q.value(8).toString();
        t.planoContas = q.value(9).toString();
        t.idPlanoConta = q.value(10).toInt();
        t.formaPagto = q.value(11).toInt();
        t.especie = q.value(12).toString().trimmed();
        t.bancoCaixa = q.value(13).toString();
        t.compra = q.value(14).toInt();
        t.venda = q.value(15).toInt();
        q.close();
        return t;
    });
}

// The purchase a payable came from, taken with a lock before the payable itself: a settlement
// or a reversal of a purchase's payable and the purchase's deletion (which takes the purchase,
// then its payables) run one after the other, never both at once. Nothing for a title that came
// from no purchase.
void bloquearCompraDoTitulo(Connection& c, TLadoTitulo lado, int empresa, int codigo)
{
    if (lado != TLadoTitulo::Pagar) return;
    const int compra = c.scalar(QStringLiteral("SELECT COALESCE(IDCOMPRA, 0) FROM FIN_CTAPAGAR WHERE EMPRESA = :EMPRESA "
                                               "AND CODIGO = :CODIGO"),
                                {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("CODIGO"), codigo}})
                           .toInt();
    if (compra <= 0) return;
    if (!zorv::db::lockRow(c, QStringLiteral("SELECT CODIGO FROM COMPRAS WHERE CODIGO = :COMPRA WITH LOCK"),
                           {{QStringLiteral("COMPRA"), compra}}))
        throw TErroNaoEncontrado(
            QStringLiteral("A compra Nº %1 deste título foi excluída: o título não existe mais.").arg(compra));
}

// The sale a receivable came from, or the entry NF-e a payable pays, taken with a lock before
// the title itself: a reversal of its settlement and the sale's cancellation (which takes the
// sale, then its titles) run one after the other, never both at once, so the reversal sees the
// sale cancelled once it is; and so do a payment of an entry note's payable and the mark its
// cancellation commits before asking the authority (TCancelamentoEmCurso). Nothing for a title
// that came from no sale.
void bloquearVendaDoTitulo(Connection& c, TLadoTitulo lado, int empresa, int codigo)
{
    const int venda =
        c.scalar(
             lado == TLadoTitulo::Receber
                 ? QStringLiteral("SELECT COALESCE(IDVENDA, 0) FROM FIN_CTARECEBER WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO")
                 : QStringLiteral("SELECT COALESCE(ID_VENDA, 0) FROM FIN_CTAPAGAR WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO"),
             {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("CODIGO"), codigo}})
            .toInt();
    if (venda <= 0) return;
    zorv::db::lockRow(c, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO = :VENDA WITH LOCK"),
                      {{QStringLiteral("VENDA"), venda}});
}

// A receivable of a counter sale not yet concluded is a payment the counter is still taking:
// clearing the payments, F11 or discarding the sale may still delete it, and the sale's money
// is posted only at its conclusion. It is received once the sale is concluded. (Its state only
// moves away from "ABERTO", so a title found concluded here stays so.)
void conferirVendaDoPDV(Connection& c, const Titulo& t)
{
    if (t.venda <= 0 || t.quitado != u"NAO") return;
    Query q(c, QStringLiteral("SELECT TRIM(STATUS) FROM VENDAS WHERE CODIGO = :VENDA AND %1").arg(SqlVendaDoPDV()));
    q.bind(QStringLiteral("VENDA"), t.venda).open();
    if (q.next() && SituacaoDoTexto(q.value(0).toString()) == TSituacaoVenda::Aberto)
        throw TErroValorInvalido(QStringLiteral("O documento %1 é de uma venda ainda em aberto no PDV (venda %2): ele só pode "
                                                "ser recebido depois de concluída a venda.")
                                     .arg(t.documento)
                                     .arg(t.venda));
}

// Whether the sale, or the NF-e, aVenda was cancelled.
bool vendaCancelada(Connection& c, int venda)
{
    Query q(c, QStringLiteral("SELECT 1 FROM VENDAS WHERE CODIGO = :V AND (TRIM(STATUS) IN (%1) OR TRIM(OPERACAO) IN (%1))")
                   .arg(SituacoesSql({TSituacaoVenda::Cancelado})));
    q.bind(QStringLiteral("V"), venda).open();
    return q.next();
}

// Whether the payable is of an entry NF-e the authority cancelled (the note locked by the caller).
bool daNotaCancelada(Connection& c, TLadoTitulo lado, const Titulo& t)
{
    return lado == TLadoTitulo::Pagar && t.venda > 0 && vendaCancelada(c, t.venda);
}

// A settled title of a cancelled sale, or of a purchase whose note its supplier cancelled, stays
// settled: its reversal would make it owed again for what nobody bought. (A sale's cancellation
// cancels what is still owed and keeps what was paid; so does a supplier's.) A payable of an
// entry NF-e the shop issued is not such a title: its note is cancelled only while none of its
// payables is paid, so one paid all the same (a payment that met the cancellation in older data,
// a cancellation the authority registered while its answer was lost) is a payment for nothing
// bought, which its reversal gives back (the title stays cancelled).
void conferirDonoCancelado(Connection& c, TLadoTitulo lado, const Titulo& t)
{
    if (t.venda > 0 && lado == TLadoTitulo::Receber && vendaCancelada(c, t.venda))
        throw TErroValorInvalido(QStringLiteral("O documento %1 é da venda %2, que foi cancelada: o seu recebimento não "
                                                "pode ser estornado, pois o documento voltaria a ser devido.")
                                     .arg(t.documento)
                                     .arg(t.venda));
    if (t.compra > 0) {
        Query q(c, QStringLiteral("SELECT 1 FROM COMPRAS WHERE CODIGO = :C AND NFE_CANCELADA = 'SIM'"));
        q.bind(QStringLiteral("C"), t.compra).open();
        if (q.next())
            throw TErroValorInvalido(QStringLiteral("O documento %1 é da compra %2, cuja NF-e foi cancelada pelo emitente: o "
                                                    "seu pagamento não pode ser estornado, pois o documento voltaria a ser "
                                                    "devido.")
                                         .arg(t.documento)
                                         .arg(t.compra));
    }
}

// A payable of an entry NF-e the shop issues is owed once the note is authorised: before that
// the note may never document the purchase (TContasPagarNFe); and while the note is being
// cancelled, or once it is, it is not paid (TCancelamentoEmCurso; the settlement holds the
// note's lock, the dialog's check reads it as it is).
void conferirNotaDeEntrada(Connection& c, TLadoTitulo lado, int empresa, const Titulo& t)
{
    if (lado != TLadoTitulo::Pagar || t.quitado != u"NAO") return;
    if (t.venda > 0)
        if (const QString recusa = TCancelamentoEmCurso::RecusaPagamento(c, t.venda, t.documento); !recusa.isEmpty())
            throw TErroValorInvalido(recusa);
    if (const QString recusa = TContasPagarNFe::RecusaPagamento(c, empresa, t.codigo); !recusa.isEmpty())
        throw TErroValorInvalido(recusa);
}

// The settlement's checks in the dialog's order, on the title as read.
void conferir(const Titulo& t, const TDadosBaixa& d)
{
    const bool receber = d.Lado == TLadoTitulo::Receber;
    if (t.documento.isEmpty()) throw TErroValorInvalido(QStringLiteral("não há documento para baixar"));
    if (t.quitado == u"CENCELADO")
        throw TErroValorInvalido(
            QStringLiteral("Documento %1 foi cancelado com a sua venda e não pode ser baixado.").arg(t.documento));
    if (t.quitado != u"NAO") throw TErroValorInvalido(QStringLiteral("Documento já foi baixado"));
    if (!d.DataPagamento.isValid())
        throw TErroCampoBaixa(QStringLiteral("Informe a data de pagamento do Documento"), TCampoBaixa::DataPagamento);
    // A receivable is not received before it was issued; a payable may have been paid in
    // advance of its document (a deposit, a bill typed in after it was paid).
    if (receber && t.data.isValid() && t.data > d.DataPagamento)
        throw TErroCampoBaixa(QStringLiteral("Data de pagamento não pode ser menor que a data do documento"),
                              TCampoBaixa::DataPagamento);
    const Money pago = d.Valores.ValorPago.rounded(2); // what is stored
    if (pago.isNegative() || (pago.isZero() && (receber || !d.AceitarValorZero)))
        throw TErroCampoBaixa(QStringLiteral("Informe o valor pago"), TCampoBaixa::ValorPago);
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(pago); !acima.isEmpty())
        throw TErroCampoBaixa(acima, TCampoBaixa::ValorPago);
    for (const Money encargo : {d.Valores.Multa, d.Valores.Cartorio, d.Valores.Boleto})
        if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(encargo); !acima.isEmpty()) throw TErroValorInvalido(acima);
    if (d.Destino == TDestinoBaixa::Banco && d.ContaCredito < 1)
        throw TErroCampoBaixa(receber ? QStringLiteral("Informe um conta BANCO") : QStringLiteral("Selecione um conta BANCo"),
                              TCampoBaixa::ContaCredito);
    if (d.Destino == TDestinoBaixa::Nenhum && !receber)
        throw TErroCampoBaixa(QStringLiteral("Escolha CAIXA ou BANCO para o pagamento."), TCampoBaixa::Destino);
    if (d.Destino == TDestinoBaixa::Caixa && d.Caixa < 1 && !pago.isZero())
        throw TErroValorInvalido(QStringLiteral("Usuário não esta com caixa aberto"));
}

// The charges and the discount as stored: computed again from the rates and amounts typed, each
// amount in centavos (ABNT NBR 5891).
TValoresBaixa valoresDoTitulo(const Titulo& t, const TValoresBaixa& digitados)
{
    TValoresBaixa v = digitados;
    v.Valor = t.valor;
    v.Multa = naoNegativo(v.Multa).rounded(2);
    v.Cartorio = naoNegativo(v.Cartorio).rounded(2);
    v.Boleto = naoNegativo(v.Boleto).rounded(2);
    const Money pago = naoNegativo(digitados.ValorPago);
    v = TBaixaTitulos::CalcularValorPago(v);
    v.DescontoValor = v.DescontoValor.rounded(2);
    v.JurosValor = v.JurosValor.rounded(2);
    v.DespesasTotal = v.Boleto + v.JurosValor + v.Cartorio + v.Multa;
    v.ValorPago = pago.rounded(2);
    return v;
}

struct Movimentos {
    int caixa = 0;
    int banco = 0;
};

// The database's procedure of the side, with the values its callers pass.
Movimentos executarProcedimento(Connection& c, TLadoTitulo lado, const TContextoFinanceiro& ctx, const Titulo& t,
                                const QString& acao, int caixa, TDestinoBaixa destino, const QString& historico)
{
    const bool receber = lado == TLadoTitulo::Receber;
    Query q(c, receber ? QStringLiteral("EXECUTE PROCEDURE SPFIN_CTARECEBER_BAIXAR(:NEMPRESA, :NCODIGO, :NPESSOA, :ACAO, "
                                        ":PAR_CAIXAID, :CAIXA_BANCO, :TERMINAL, :USUARIO, :HISTORICO_BANCO)")
                       : QStringLiteral("EXECUTE PROCEDURE SPCTAPAGAR_MOVTO(:NCODIGO, :NPESSOA, :ACAO, :NEMPRESA, :PAR_CAIXAID, "
                                        ":CAIXA_BANCO, :USUARIO, :TERMINAL, :HISTORICO_BANCO)"));
    q.bind({{QStringLiteral("NEMPRESA"), ctx.Empresa},
            {QStringLiteral("NCODIGO"), t.codigo},
            {QStringLiteral("NPESSOA"), t.pessoa},
            {QStringLiteral("ACAO"), acao},
            {QStringLiteral("PAR_CAIXAID"), caixa},
            {QStringLiteral("CAIXA_BANCO"), static_cast<int>(destino)},
            {QStringLiteral("TERMINAL"), ctx.Terminal},
            {QStringLiteral("USUARIO"), ctx.Usuario},
            {QStringLiteral("HISTORICO_BANCO"), historico.left(500)}});
    try {
        q.exec();
    } catch (const zorv::db::Error& e) {
        // The register refused the money row (closed, also while this posting waited for it).
        if (auto recusa = TSaldosFinanceiros::RecusaDoCaixa(e)) throw *recusa;
        throw;
    }
    Movimentos m;
    if (q.hasRow()) {
        m.caixa = q.value(0).toInt();
        m.banco = q.value(1).toInt();
    }
    q.close();
    // The money rows name the title they settle or reverse (the money check adds them up).
    const zorv::db::Params origem{
        {QStringLiteral("ORIGEM"), receber ? TOrigemLancamento::TituloReceber : TOrigemLancamento::TituloPagar},
        {QStringLiteral("TITULO"), t.codigo}};
    if (m.caixa > 0 || m.banco > 0)
        TConservacaoDinheiro::ConferirAoConfirmar(c, receber ? TOrigemLancamento::TituloReceber : TOrigemLancamento::TituloPagar,
                                                  t.codigo);
    if (m.caixa > 0) {
        zorv::db::Params p = origem;
        p.emplace_back(QStringLiteral("CODIGO"), m.caixa);
        c.execute(QStringLiteral("UPDATE CAIXA_MOVIMENTO SET ORIGEM = :ORIGEM, ID_ORIGEM = :TITULO WHERE CODIGO = :CODIGO"), p);
    }
    if (m.banco > 0) {
        zorv::db::Params p = origem;
        p.emplace_back(QStringLiteral("CODIGO"), m.banco);
        c.execute(
            QStringLiteral("UPDATE CONTA_CORRENTE_MOVIMENTO SET ORIGEM = :ORIGEM, ID_ORIGEM = :TITULO WHERE CODIGO = :CODIGO"),
            p);
    }
    // The bank row is written pending: the balance rule makes it effective, moving the
    // account's balance in this same posting.
    if (m.banco > 0) TSaldosFinanceiros::EfetivarBanco(c, ctx.Empresa, m.banco);
    return m;
}

QString quitadoAgora(Connection& c, TLadoTitulo lado, int codigo)
{
    return c
        .scalar(QStringLiteral("SELECT TRIM(QUITADO) FROM %1 WHERE CODIGO = :C").arg(tabela(lado)),
                {{QStringLiteral("C"), codigo}})
        .toString();
}

// Cash that leaves a register (a payable paid, a receipt given back) is cash its drawer holds:
// counted under the register's lock, so no posting of another terminal changes it before the
// commit. A drawer never goes below zero, as a bleed or a sale's refund never takes it there.
// `acao` says what the cash would do, "%1" standing for the amount.
void conferirDinheiroNoCaixa(Connection& c, int caixa, const Money& sai, const QString& acao)
{
    const Money noCaixa = TSaldosFinanceiros::DinheiroCaixa(c, caixa);
    if (noCaixa < sai)
        throw TErroValorInvalido(QStringLiteral("O caixa %1 tem R$ %2 em dinheiro: não pode %3.\r\n"
                                                "Faça um suprimento no caixa e tente novamente.")
                                     .arg(caixa)
                                     .arg(noCaixa.format(2), acao.arg(QStringLiteral("R$ ") + sai.format(2))));
}

} // namespace

TValoresBaixa TBaixaTitulos::CalcularValorPago(TValoresBaixa v)
{
    v.Desconto = naoNegativo(v.Desconto);
    v.Juros = naoNegativo(v.Juros);
    v.Multa = naoNegativo(v.Multa);
    v.Cartorio = naoNegativo(v.Cartorio);
    v.Boleto = naoNegativo(v.Boleto);
    v.DescontoValor = TFormatos::GetValorPercentual(v.Valor, v.Desconto);
    v.JurosValor = TFormatos::GetValorPercentual(v.Valor, v.Juros);
    v.DespesasTotal = v.Boleto + v.JurosValor + v.Cartorio + v.Multa;
    v.ValorPago = v.Valor - v.DescontoValor + v.DespesasTotal;
    return v;
}

TApuracaoBaixa TBaixaTitulos::Apurar(Money aValor, Money aDescontoValor, Money aValorPago)
{
    TApuracaoBaixa a;
    a.Valor = aValor.rounded(2);
    a.Coberto = (naoNegativo(aValorPago).rounded(2) + naoNegativo(aDescontoValor).rounded(2)).rounded(2);
    a.Saldo = naoNegativo(a.Valor - a.Coberto);
    return a;
}

TApuracaoBaixa TBaixaTitulos::Conferir(Connection& aConexao, const TContextoFinanceiro& aContexto, const TDadosBaixa& d)
{
    const Titulo t = lerTitulo(aConexao, d.Lado, aContexto.Empresa, d.Codigo, false);
    conferirVendaDoPDV(aConexao, t);
    conferirNotaDeEntrada(aConexao, d.Lado, aContexto.Empresa, t);
    conferir(t, d);
    const TValoresBaixa v = valoresDoTitulo(t, d.Valores);
    return Apurar(v.Valor, v.DescontoValor, v.ValorPago);
}

TResultadoBaixa TBaixaTitulos::Baixar(Connection& aConexao, const TContextoFinanceiro& ctx, const TDadosBaixa& d)
{
    const bool receber = d.Lado == TLadoTitulo::Receber;
    TransactionGuard posting(aConexao);
    bloquearCompraDoTitulo(aConexao, d.Lado, ctx.Empresa, d.Codigo);
    if (!receber) bloquearVendaDoTitulo(aConexao, d.Lado, ctx.Empresa, d.Codigo);
    const Titulo t = lerTitulo(aConexao, d.Lado, ctx.Empresa, d.Codigo, true);
    conferirVendaDoPDV(aConexao, t);
    conferirNotaDeEntrada(aConexao, d.Lado, ctx.Empresa, t);
    conferir(t, d);
    const TValoresBaixa v = valoresDoTitulo(t, d.Valores);
    // Money paid in cash goes into the user's open register, taken now: its closing waits for
    // this posting, or this posting, having waited for the closing, is refused with nothing
    // written.
    if (d.Destino == TDestinoBaixa::Caixa && v.ValorPago > Money()) {
        TSaldosFinanceiros::BloquearCaixaAberto(aConexao, ctx.Empresa, d.Caixa);
        if (!receber) conferirDinheiroNoCaixa(aConexao, d.Caixa, v.ValorPago, QStringLiteral("pagar %1"));
    }
    TResultadoBaixa r;
    r.Documento = t.documento;
    r.Apuracao = Apurar(v.Valor, v.DescontoValor, v.ValorPago);

    QString sets = QStringLiteral(
        "DATA_PAGTO = :DATA_PAGTO, VALOR_PAGO = :VALOR_PAGO, DESCONTO = :DESCONTO, DESCONTOVALOR = :DESCONTOVALOR, "
        "DESPESAS_JUROS = :DESPESAS_JUROS, DESPESAS_JUROSVALOR = :DESPESAS_JUROSVALOR, DESPESAS_MULTA = :DESPESAS_MULTA, "
        "DESPESAS_CARTORIO = :DESPESAS_CARTORIO, DESPESAS_BOLETO = :DESPESAS_BOLETO, DESPESAS_TOTAL = :DESPESAS_TOTAL, "
        "CONTA_CREDITO = :CONTA_CREDITO, ID_PLANO_CONTA = COALESCE(:ID_PLANO_CONTA, ID_PLANO_CONTA), "
        "HISTORICO = COALESCE(:HISTORICO, HISTORICO), OBSERVACAO = COALESCE(:OBSERVACAO, OBSERVACAO)");
    if (receber) sets += QStringLiteral(", STATUS_RECEBIMENTO = :STATUS_RECEBIMENTO");
    zorv::db::Params p{{QStringLiteral("DATA_PAGTO"), d.DataPagamento},
                       {QStringLiteral("VALOR_PAGO"), v.ValorPago},
                       {QStringLiteral("DESCONTO"), v.Desconto},
                       {QStringLiteral("DESCONTOVALOR"), v.DescontoValor},
                       {QStringLiteral("DESPESAS_JUROS"), v.Juros},
                       {QStringLiteral("DESPESAS_JUROSVALOR"), v.JurosValor},
                       {QStringLiteral("DESPESAS_MULTA"), v.Multa},
                       {QStringLiteral("DESPESAS_CARTORIO"), v.Cartorio},
                       {QStringLiteral("DESPESAS_BOLETO"), v.Boleto},
                       {QStringLiteral("DESPESAS_TOTAL"), v.DespesasTotal},
                       {QStringLiteral("CONTA_CREDITO"), d.Destino == TDestinoBaixa::Banco ? Value(d.ContaCredito) : Value()},
                       {QStringLiteral("ID_PLANO_CONTA"), d.PlanoConta > 0 ? Value(d.PlanoConta) : Value()},
                       {QStringLiteral("HISTORICO"), d.Historico.isNull() ? Value() : Value(d.Historico)},
                       {QStringLiteral("OBSERVACAO"), d.Observacao.isNull() ? Value() : Value(d.Observacao)},
                       {QStringLiteral("CODIGO"), t.codigo}};
    if (receber)
        p.emplace_back(QStringLiteral("STATUS_RECEBIMENTO"), r.Apuracao.Integral() ? Value(QStringLiteral("RECEBIDO")) : Value());
    aConexao.execute(QStringLiteral("UPDATE %1 SET %2 WHERE CODIGO = :CODIGO").arg(tabela(d.Lado), sets), p);

    const Movimentos m =
        executarProcedimento(aConexao, d.Lado, ctx, t, QStringLiteral("BAIXAR"), d.Destino == TDestinoBaixa::Caixa ? d.Caixa : 0,
                             d.Destino, HistoricoBanco(d.Lado, false, t.documento, d.NomePessoa));
    r.MovimentoCaixa = m.caixa;
    r.MovimentoBanco = m.banco;

    if (!r.Apuracao.Integral() && d.GerarParcela) {
        TParcelaComplementar pc;
        pc.Empresa = ctx.Empresa;
        pc.Pessoa = t.pessoa;
        pc.Vendedor = t.vendedor;
        pc.Data = t.data.isValid() ? t.data : d.DataPagamento;
        pc.Vencimento = d.DataPagamento.addDays(30);
        pc.NotaFiscal = t.notaFiscal;
        pc.Valor = r.Apuracao.Saldo;
        pc.PlanoConta = t.planoContas;
        pc.IdPlanoConta = d.PlanoConta > 0 ? d.PlanoConta : t.idPlanoConta;
        pc.FormaPagamento = t.formaPagto;
        pc.Origem = t.codigo;
        pc.Especie = t.especie;
        if (receber) {
            // The routine appends "-(P)"; the base is cut so the whole fits the column.
            pc.Documento = t.documento.left(kTamanhoDocumento - 4);
            r.Parcela = TMovimentosFinanceiros::ContasReceberBaixaParcial(aConexao, pc, false);
        } else {
            pc.Documento = DocumentoParcela(d.Lado, t.documento);
            pc.Historico = QStringLiteral("Proveniente de um pagamento parcial: ") + t.documento;
            r.Parcela = TMovimentosFinanceiros::ContasPagarBaixaParcial(aConexao, pc, false);
        }
    }
    r.Quitado = quitadoAgora(aConexao, d.Lado, t.codigo) == u"SIM";
    posting.commit();
    return r;
}

TResultadoEstorno TBaixaTitulos::Estornar(Connection& aConexao, const TContextoFinanceiro& ctx, const TDadosEstorno& d)
{
    TransactionGuard posting(aConexao);
    bloquearCompraDoTitulo(aConexao, d.Lado, ctx.Empresa, d.Codigo);
    bloquearVendaDoTitulo(aConexao, d.Lado, ctx.Empresa, d.Codigo);
    const Titulo t = lerTitulo(aConexao, d.Lado, ctx.Empresa, d.Codigo, true);
    if (t.quitado == u"CENCELADO")
        throw TErroValorInvalido(
            QStringLiteral("Documento %1 foi cancelado com a sua venda e não pode ser estornado.").arg(t.documento));
    if (t.quitado != u"SIM") throw TErroValorInvalido(QStringLiteral("Documento %1 não está baixado.").arg(t.documento));
    conferirDonoCancelado(aConexao, d.Lado, t);
    const bool notaCancelada = daNotaCancelada(aConexao, d.Lado, t);

    TResultadoEstorno r;
    r.Documento = t.documento;
    {
        Query q(aConexao, QStringLiteral("SELECT CODIGO, TRIM(COALESCE(QUITADO, 'NAO')), TRIM(DOCUMENTO) FROM %1 "
                                         "WHERE EMPRESA = :EMPRESA AND ID_TITULO_ORIGEM = :CODIGO WITH LOCK")
                              .arg(tabela(d.Lado)));
        q.bind(QStringLiteral("EMPRESA"), ctx.Empresa).bind(QStringLiteral("CODIGO"), t.codigo).open();
        while (q.next()) {
            // One cancelled with its document stays as it is.
            if (q.value(1).toString() == u"CENCELADO") continue;
            if (q.value(1).toString() != u"NAO")
                throw TErroValorInvalido(QStringLiteral("A parcela complementar %1 deste documento já foi baixada: estorne-a "
                                                        "antes de reabrir o documento %2.")
                                             .arg(q.value(2).toString(), t.documento));
            r.ParcelaExcluida = q.value(0).toInt();
        }
    }
    if (t.bancoCaixa == u"CAIXA" && t.valorPago > Money() && d.Caixa < 1)
        throw TErroValorInvalido(QStringLiteral("Usuário não esta com caixa aberto"));
    // The money given back in cash leaves the user's open register, taken as the settlement
    // takes it.
    if (t.bancoCaixa == u"CAIXA" && t.valorPago > Money()) {
        TSaldosFinanceiros::BloquearCaixaAberto(aConexao, ctx.Empresa, d.Caixa);
        if (d.Lado == TLadoTitulo::Receber)
            conferirDinheiroNoCaixa(aConexao, d.Caixa, t.valorPago, QStringLiteral("devolver %1 ao cliente"));
    }

    const TDestinoBaixa destino = t.bancoCaixa == u"BANCO"   ? TDestinoBaixa::Banco
                                  : t.bancoCaixa == u"CAIXA" ? TDestinoBaixa::Caixa
                                                             : TDestinoBaixa::Nenhum;
    const Movimentos m = executarProcedimento(aConexao, d.Lado, ctx, t, QStringLiteral("ESTORNAR"), d.Caixa, destino,
                                              HistoricoBanco(d.Lado, true, t.documento, d.NomePessoa));
    r.MovimentoCaixa = m.caixa;
    r.MovimentoBanco = m.banco;
    if (notaCancelada) {
        // The money is back; the title is owed no more than its note is.
        TContasPagarNFe::CancelarAbertas(aConexao, ctx.Empresa, t.venda);
        r.Cancelado = true;
        const QString destino = m.caixa > 0
                                    ? QStringLiteral(": R$ %1 voltaram ao caixa %2").arg(t.valorPago.format(2)).arg(d.Caixa)
                                : m.banco > 0 ? QStringLiteral(": R$ %1 voltaram à conta bancária").arg(t.valorPago.format(2))
                                              : QString();
        r.Mensagem = QStringLiteral("O pagamento do documento %1 foi estornado%2.\r\nA NF-e de entrada deste documento foi "
                                    "cancelada: ele continua cancelado e não volta a ser devido.")
                         .arg(t.documento, destino);
    } else {
        r.Mensagem = QStringLiteral("Documento ") + t.documento + QStringLiteral(" foi reaberto.");
    }
    r.Aberto = quitadoAgora(aConexao, d.Lado, t.codigo) == u"NAO";
    posting.commit();
    return r;
}

QString TBaixaTitulos::HistoricoBanco(TLadoTitulo aLado, bool aEstorno, const QString& aDocumento, const QString& aNome)
{
    if (aLado == TLadoTitulo::Pagar)
        return (aEstorno ? QStringLiteral("ESTORNO DE TITULO A PAGAR - DOCUMENTO....: ")
                         : QStringLiteral("TITULO A PAGAR BAIXADO - DOCUMENTO....: "))
               + aDocumento;
    return (aEstorno ? QStringLiteral("ESTORNO DE TITULO A RECEBER - DOCUMENTO....: ")
                     : QStringLiteral("TITULO A RECEBER BAIXADO - DOCUMENTO....: "))
           + aDocumento + QStringLiteral(" - ") + aNome;
}

QString TBaixaTitulos::PerguntaParcela(TLadoTitulo aLado, const TApuracaoBaixa& a)
{
    const QString figuras = QStringLiteral("Valor Real.........: ") + a.Valor.format(2) + QStringLiteral("\r\n")
                            + QStringLiteral("Valor Pago.........: ") + a.Coberto.format(2) + QStringLiteral("\r\n")
                            + QStringLiteral("Saldo Complementar.: ") + a.Saldo.format(2) + QStringLiteral("\r\n");
    if (aLado == TLadoTitulo::Pagar)
        return QStringLiteral("Contas a Pagar\r\no Valor pago é menor que o valor real. Deseja gerar uma parcela "
                              "complementar?\r\n")
               + figuras;
    return QStringLiteral("Contas a Receber\r\no Valor pago é menor que o valor real. \rDeseja gerar uma parcela "
                          "complementar?\r\n\r\n")
           + figuras;
}

QString TBaixaTitulos::DocumentoParcela(TLadoTitulo aLado, const QString& aDocumento)
{
    return aDocumento.left(kTamanhoDocumento - 4)
           + (aLado == TLadoTitulo::Receber ? QStringLiteral("-(P)") : QStringLiteral("-[P]"));
}
