/*
 * Keeps the running payment of one sale: the amount taken by each kind, the total received, what
 * remains and the change. Loading, receiving and clearing all end in AtualizarValores, which
 * derives the last three from the amounts, so these are not set on their own for long. PodeReceber
 * and PodeReceberValor only answer with a refusal, and Receber adds without asking them, so the
 * caller asks first. Amounts live in memory until GravarNaVenda writes them to the VENDAS row.
 * LimparPagamentosVenda works the other way round: it clears the database by sale id and leaves
 * the object's amounts as they were.
 */
#include "TPagamentoPDV.h"

#include "domain/TConsultas.h"
#include "domain/TErrosDominio.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "pos/TParcelasPDV.h"

using zorv::Money;

namespace {

const QString kSemSaldo = QStringLiteral("Não há saldo para receber");

// The title of "nothing left to receive" for each kind.
QString tituloSemSaldo(TEspeciePagamento e)
{
    switch (e) {
    case TEspeciePagamento::Dinheiro: return QStringLiteral("Recebimento Dinheiro");
    case TEspeciePagamento::Debito:
    case TEspeciePagamento::Credito: return QStringLiteral("Gerar Parcelas Cartão de Cradito ou Debito");
    case TEspeciePagamento::Parcelado: return QStringLiteral("Gerar Parcelas");
    case TEspeciePagamento::Cheque: return QStringLiteral("Recebiemnto em Cheque");
    case TEspeciePagamento::PIX: return QStringLiteral("Gerar Recebimento PIX");
    }
    // Reached only by a value outside the cases above, which gets an empty title.
    return {};
}

// Pads on the left to 8 characters so the amounts line up in Detalhamento: a text of 5 characters
// gets 3 spaces. A longer text is kept whole and sticks out of the column.
QString valorMemo(Money v)
{
    const QString t = v.format(2);
    return t.size() >= 8 ? t : QString(8 - t.size(), u' ') + t;
}

} // namespace

// For a sale of 100.00 with 60.00 on debit and 50.00 in cash, 110.00 is received, nothing remains
// and the change is 10.00.
void TPagamentoPDV::AtualizarValores()
{
    FRecebido = (FDinheiro + FDebito + FCredito + FParcelas + FCheque + FPIX).rounded(2);
    mReceber = FValorVenda - FRecebido;
    FTroco = Money();
    if (FRecebido > FValorVenda) {
        mReceber = Money();
        // Only cash is handed back: what the other kinds exceed by is not change.
        const Money excesso = FRecebido - FValorVenda;
        // The change is capped by the cash taken: with 120.00 on debit and no cash for a sale of
        // 100.00, the excess is 20.00 but the change is zero.
        FTroco = excesso < FDinheiro ? excesso : FDinheiro;
        // A negative cash amount would otherwise pass through the cap above as negative change.
        if (FTroco < Money()) FTroco = Money();
    }
}

// FValorVenda is kept, so the final recalculation puts the whole sale value back as the amount to
// receive.
void TPagamentoPDV::LimparValores()
{
    FDinheiro = FDebito = FCredito = FParcelas = FCheque = FPIX = Money();
    FRecebido = mReceber = FTroco = FValDesconto = Money();
    FFormaPagtoParcela.clear();
    AtualizarValores();
}

QString TPagamentoPDV::TextoValor(Money aValor)
{
    return QStringLiteral("R$ ") + aValor.format(2);
}

// Each label is 23 characters wide and each amount at least 8, which gives the 31 dashes of the
// closing rule. Amounts of zero get no line, and the rule appears only once something has been
// received.
QStringList TPagamentoPDV::Detalhamento() const
{
    QStringList l{QString(), QString()};
    if (FValorProdutos > Money()) l << QStringLiteral("          Valor Total: ") + valorMemo(FValorProdutos);
    l << QString();
    const std::pair<const char*, Money> linhas[] = {
        {"             Desconto: ", FValDesconto}, {"             Dinheiro: ", FDinheiro}, {"     Cartão de Débito: ", FDebito},
        {"    Cartão de Crédito: ", FCredito},     {"Parcelado (Crediário): ", FParcelas}, {"               Cheque: ", FCheque},
        {"                  PIX: ", FPIX},
    };
    // The labels are narrow literals with accented letters, hence the conversion from UTF-8.
    for (const auto& [rotulo, valor] : linhas)
        if (valor > Money()) l << QString::fromUtf8(rotulo) + valorMemo(valor);
    if (FRecebido > Money()) l << QString(31, u'-');
    return l;
}

// An empty result means the kind may be received. The PIX account is checked before the balance,
// so a missing account is reported even on a sale already paid.
TPagamentoPDV::TRecusa TPagamentoPDV::PodeReceber(TEspeciePagamento aEspecie, int aIdBancoPIX) const
{
    if (aEspecie == TEspeciePagamento::PIX && aIdBancoPIX <= 0)
        return {QStringLiteral("Devera selecionar uma conta corrente padrão\rnas configurações da empresa."),
                QStringLiteral("Pagamento PIX")};
    if (!Quitado()) return {};
    if (aEspecie == TEspeciePagamento::Dinheiro)
        return {QStringLiteral("Não há saldo para receber em dinheiro"), tituloSemSaldo(aEspecie)};
    return {kSemSaldo, tituloSemSaldo(aEspecie)};
}

// Checks the amount itself, in order: above zero, within the limit, then within the remainder.
// With 60.00 received of 100.00, a card may take 40.00 but not 40.01, while cash may take more and
// leave change.
TPagamentoPDV::TRecusa TPagamentoPDV::PodeReceberValor(TEspeciePagamento aEspecie, Money aValor) const
{
    if (aValor <= Money()) return {QStringLiteral("Nenhum valor informado."), QString()};
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(aValor); !acima.isEmpty()) return {acima, QString()};
    if (aEspecie == TEspeciePagamento::Dinheiro) return {};
    // Only cash may exceed the remainder: the surplus of any other kind would become change.
    if (aValor.rounded(2) > (FValorVenda - FRecebido).rounded(2)) return {kSemSaldo, tituloSemSaldo(aEspecie)};
    return {};
}

void TPagamentoPDV::Receber(TEspeciePagamento aEspecie, Money aValor)
{
    // Rounded before it is added, so the amount kept for each kind grows by whole cents.
    const Money v = aValor.rounded(2);
    switch (aEspecie) {
    case TEspeciePagamento::Dinheiro: FDinheiro = FDinheiro + v; break;
    case TEspeciePagamento::Debito: FDebito = FDebito + v; break;
    case TEspeciePagamento::Credito: FCredito = FCredito + v; break;
    case TEspeciePagamento::Parcelado: FParcelas = FParcelas + v; break;
    case TEspeciePagamento::Cheque: FCheque = FCheque + v; break;
    case TEspeciePagamento::PIX: FPIX = FPIX + v; break;
    }
    AtualizarValores();
}

TValoresPagamento TPagamentoPDV::Valores() const
{
    return {FRecebido, FDinheiro, FTroco, FDebito, FCredito, FParcelas, FCheque, FPIX};
}

// Cash and PIX come from the sale's row, but cards, instalments and cheques come from its
// receivables through LerRecebiveis. A sale that is not found throws before any field is changed.
void TPagamentoPDV::CarregarVenda(zorv::db::Connection& aConexao, int aIDVenda)
{
    zorv::db::Query q(aConexao,
                      QStringLiteral("SELECT VALOR_PRODUTOS, TOTAL_NF, VLR_DESCONTO, NUMERO_NOTAFISCAL, VALORDINHEIRO, TROCO, "
                                     "VLR_PIX, TIPO_NF "
                                     "FROM VENDAS WHERE CODIGO = :CODIGO"));
    q.bind(QStringLiteral("CODIGO"), aIDVenda).open();
    if (!q.next()) throw zorv::Exception(QStringLiteral("Venda %1 não encontrada.").arg(aIDVenda));
    auto m = [&](const char* c) { return q.value(QLatin1String(c)).toMoney().rounded(2); };
    FIDVenda = aIDVenda;
    FValorProdutos = m("VALOR_PRODUTOS");
    FValorVenda = m("TOTAL_NF");
    FValDesconto = m("VLR_DESCONTO");
    NumeroNotaFiscal = q.value(QStringLiteral("NUMERO_NOTAFISCAL")).toInt();
    // Any type other than PDV counts as fiscal, an empty one included; case and surrounding spaces
    // are ignored.
    Fiscal = q.value(QStringLiteral("TIPO_NF")).toString().trimmed().toUpper() != QLatin1String("PDV");
    // The row holds cash net of change, while FDinheiro holds what the customer handed over: 80.00
    // stored with 20.00 of change loads as 100.00.
    FDinheiro = m("VALORDINHEIRO") + m("TROCO");
    FPIX = m("VLR_PIX");
    q.close();
    LerRecebiveis(aConexao);
}

// The number is read again from the row, not taken from the member, and a positive one is kept, so
// calling this twice does not draw a second number.
void TPagamentoPDV::ReservarNumeroNFCe(zorv::db::Connection& aConexao, int aEmpresa)
{
    zorv::db::TransactionGuard posting(aConexao);
    zorv::db::Query q(aConexao, QStringLiteral("SELECT COALESCE(NUMERO_NOTAFISCAL, 0), TIPO_NF FROM VENDAS "
                                               "WHERE CODIGO = :CODIGO"));
    q.bind(QStringLiteral("CODIGO"), FIDVenda).open();
    if (!q.next()) throw zorv::Exception(QStringLiteral("Venda %1 não encontrada.").arg(FIDVenda));
    int numero = q.value(0).toInt();
    // The same reading as CarregarVenda's: every sale but a non-fiscal receipt's issues an NFC-e.
    const bool nfce = q.value(1).toString().trimmed().toUpper() != QLatin1String("PDV");
    q.close();
    if (nfce && numero <= 0) {
        numero = TConsultas::GetNumeroNFCe(aConexao, aEmpresa);
        aConexao.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N WHERE CODIGO = :CODIGO"),
                         {{QStringLiteral("N"), numero}, {QStringLiteral("CODIGO"), FIDVenda}});
    }
    posting.commit();
    // Set only after the commit, so a failure before it leaves the member unchanged.
    NumeroNotaFiscal = numero;
}

// A fiscal sale is identified by its note number, so ReservarNumeroNFCe must have run for the text
// to carry the reserved one.
QString TPagamentoPDV::InformacaoPIX(const QString& aRazaoSocial) const
{
    if (Fiscal) return aRazaoSocial + QStringLiteral(" - NFCe: ") + QString::number(NumeroNotaFiscal);
    return aRazaoSocial + QStringLiteral(" - Venda: ") + QString::number(FIDVenda);
}

// Replaces these four amounts instead of adding to them, so it can be repeated whenever the
// receivables change. It reads by FIDVenda, which must be set first; cash and PIX stay as they
// are.
void TPagamentoPDV::LerRecebiveis(zorv::db::Connection& aConexao)
{
    const TTotaisRecebiveis t = TRecebiveisPDV::Totais(aConexao, FIDVenda);
    FDebito = t.Debito;
    FCredito = t.Credito;
    FParcelas = t.Crediario;
    FCheque = t.Cheque;
    AtualizarValores();
}

// Cash is written net of change, the reverse of CarregarVenda: 100.00 handed over for a sale of
// 80.00 stores 80.00 in VALORDINHEIRO, 20.00 in TROCO and 100.00 in VALORRECEBIDO.
void TPagamentoPDV::GravarNaVenda(zorv::db::Connection& aConexao) const
{
    aConexao.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = :REC, VALORDINHEIRO = :DIN, TROCO = :TROCO, "
                                    "VALORCARTAODEBITO = :DEB, VALORCARTAOCREDITO = :CRED, VALORPRAZO = :PRAZO, "
                                    "VALORCHEQUE = :CHEQUE, VLR_PIX = :PIX WHERE CODIGO = :CODIGO"),
                     {{QStringLiteral("REC"), FRecebido.rounded(2)},
                      {QStringLiteral("DIN"), (FDinheiro - FTroco).rounded(2)},
                      {QStringLiteral("TROCO"), FTroco.rounded(2)},
                      {QStringLiteral("DEB"), FDebito.rounded(2)},
                      {QStringLiteral("CRED"), FCredito.rounded(2)},
                      {QStringLiteral("PRAZO"), FParcelas.rounded(2)},
                      {QStringLiteral("CHEQUE"), FCheque.rounded(2)},
                      {QStringLiteral("PIX"), FPIX.rounded(2)},
                      {QStringLiteral("CODIGO"), FIDVenda}});
}

// The deletes and the reset of the row share one transaction, and a sale that is not open throws
// before either. An id of zero or less, or one with no row, does nothing. A card row with a null
// QUITADO counts as unsettled and is deleted.
void TPagamentoPDV::LimparPagamentosVenda(zorv::db::Connection& aConexao, int aIDVenda)
{
    if (aIDVenda <= 0) return;
    zorv::db::TransactionGuard posting(aConexao);
    const zorv::db::Params p{{QStringLiteral("IDVENDA"), aIDVenda}};
    // The sale's row first, as every posting of its payments takes it: only an open sale's
    // payments are taken back (a concluded sale's rows are the money it brought).
    int empresa = 0;
    {
        // The lock holds the row until the transaction ends, so the status checked here cannot be
        // changed by another connection before the deletes are done.
        zorv::db::Query q(aConexao, QStringLiteral("SELECT EMPRESA, STATUS FROM VENDAS WHERE CODIGO = :IDVENDA WITH LOCK"));
        q.bind(p).open();
        if (!q.next()) {
            posting.commit();
            return;
        }
        // A sale with no company is treated as belonging to company 1.
        empresa = q.value(0).isNull() ? 1 : q.value(0).toInt();
        if (q.value(1).toString().trimmed() != TextoSituacao(TSituacaoVenda::Aberto))
            throw TErroValorInvalido(
                QStringLiteral("A venda %1 não está em aberto: seus pagamentos não podem mais ser alterados.").arg(aIDVenda));
    }
    // A settled card row is the source of a bank credit: it stays.
    aConexao.execute(QStringLiteral("DELETE FROM FIN_CARTAO WHERE IDVENDA = :IDVENDA AND COALESCE(QUITADO, 'NAO') <> 'SIM'"), p);
    // A receivable received in the finance window is never deleted: nothing is, and the reason is said.
    TMovimentosFinanceiros::ExcluirParcelasVenda(aConexao, empresa, aIDVenda);
    // NUMERO_NOTAFISCAL is not reset, so a number already reserved stays with the sale and
    // ReservarNumeroNFCe finds it again.
    aConexao.execute(QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO = 0, VALORDINHEIRO = 0, TROCO = 0, VALORCARTAODEBITO = 0, "
                                    "VALORCARTAOCREDITO = 0, VLR_PIX = 0, VALORPRAZO = 0, VALORCHEQUE = 0, "
                                    "CARTAO_NUMERO_AUTORIZACAO = NULL WHERE CODIGO = :IDVENDA"),
                     {{QStringLiteral("IDVENDA"), aIDVenda}});
    posting.commit();
}
