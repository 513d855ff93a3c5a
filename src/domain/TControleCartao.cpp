// Card receivables: the lists, the single and batch settlements and their reversals.
#include "domain/TControleCartao.h"

#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TSituacaoVenda.h"

#include "domain/TFormatos.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <algorithm>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;

namespace {

// One centavo, the largest gap between the bank's amount and the net that TemDiferenca lets
// through.
const Money kTolerancia = Money::fromCents(1);

// The rows of a select WITH LOCK, run again while a lock wait ends in another terminal's commit
// (read committed then sees the committed row).
template <typename Ler>
void abrirComBloqueio(Connection& c, const QString& sql, const zorv::db::Params& p, Ler ler)
{
    // ler runs again from the start on each attempt, so it must first reset whatever it fills; the
    // callers below do so with reset() or by setting their count to 0. The locks last as long as
    // the transaction, so the caller opens its posting before calling.
    zorv::db::retryOnUpdateConflict([&] {
        Query q(c, sql);
        q.bind(p).open();
        ler(q);
    });
}

// The positions are those of kColunasBaixa, and the two must change together. The query must
// already stand on a row. Historico is the one text kept untrimmed.
TCartaoBaixa lerBaixa(const Query& q)
{
    TCartaoBaixa r;
    r.Codigo = q.value(0).toInt();
    r.Documento = q.value(1).toString().trimmed();
    r.Quitado = q.value(2).toString().trimmed();
    r.Lote = q.value(3).toString().trimmed();
    r.Data = q.value(4).toDate();
    r.Vencimento = q.value(5).toDate();
    r.Pagamento = q.value(6).toDate();
    r.Valor = q.value(7).toMoney();
    r.Tarifa = q.value(8).toMoney();
    r.ValorPago = q.value(9).toMoney();
    r.ValorLiquido = q.value(10).toMoney();
    r.Conta = q.value(11).toInt();
    r.PlanoConta = q.value(12).toString().trimmed();
    r.Historico = q.value(13).toString();
    r.Movimento = q.value(14).toInt();
    return r;
}

// Ler runs this as it is, while lerBloqueado and BaixarLote add " WITH LOCK" at its end. It must
// therefore stay a plain select of one table, since Firebird refuses WITH LOCK on joins and
// aggregates. The dates have no COALESCE, which is why Conferir asks whether Data is valid.
const QString kColunasBaixa = QStringLiteral(
    "SELECT CODIGO, COALESCE(DOCUMENTO, ''), COALESCE(QUITADO, 'NAO'), COALESCE(LOTE_DOCUMENTO, ''), DATA, VENCIMENTO, "
    "DATA_PAGTO, COALESCE(VALOR, 0), COALESCE(DESPESAS_CARTAO_VALOR, 0), COALESCE(VALOR_PAGO, 0), "
    "COALESCE(VALOR_LIQUIDO, 0), COALESCE(CONTACAIXA, 0), PLANO_CONTAS, HISTORICO, COALESCE(ID_MOVIMENTO_BANCO, 0) "
    "FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO");

// The company is part of the key, so a code of another company is reported as not found instead of
// being locked.
TCartaoBaixa lerBloqueado(Connection& c, int empresa, int codigo)
{
    std::optional<TCartaoBaixa> r;
    abrirComBloqueio(c, kColunasBaixa + QStringLiteral(" WITH LOCK"),
                     {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("CODIGO"), codigo}}, [&r](Query& q) {
                         // On a retry, this drops the row read by the attempt before, which may
                         // since have been changed or deleted.
                         r.reset();
                         if (q.next()) r = lerBaixa(q);
                     });
    if (!r) throw TErroNaoEncontrado(QStringLiteral("Registro não encontrado!"));
    return *r;
}

// A card row is settled only once its sale is concluded: an open sale may still drop its card
// rows, and the card company pays nothing for a cancelled one. A row of no sale passes.
void conferirVenda(Connection& c, int codigo, const QString& documento)
{
    const QString situacao = c.scalar(QStringLiteral("SELECT V.STATUS FROM FIN_CARTAO C JOIN VENDAS V ON V.CODIGO = C.IDVENDA "
                                                     "WHERE C.CODIGO = :C"),
                                      {{QStringLiteral("C"), codigo}})
                                 .toString()
                                 .trimmed();
    // Only these two states refuse; whatever else SituacaoDoTexto gives lets the card through. The
    // row is looked up by CODIGO alone, because both callers have already read it under their
    // company.
    const auto estado = SituacaoDoTexto(situacao);
    if (estado == TSituacaoVenda::Aberto)
        throw TErroValorInvalido(
            QStringLiteral("O cartão %1 é de uma venda ainda em aberto: ele é baixado depois de concluída a venda.")
                .arg(documento));
    if (estado == TSituacaoVenda::Cancelado)
        throw TErroValorInvalido(
            QStringLiteral("O cartão %1 é de uma venda cancelada: a operadora não paga por ele.").arg(documento));
}

// The bank credit a single settlement of that document wrote before rows kept its key: the
// company's credit with the document and the settlement's history, the first one.
int movimentoAntigo(Connection& c, int empresa, const QString& documento)
{
    // MIN over no rows is null and is read as 0, which lerMovimento takes as no entry. When
    // several credits carry the same document and history, the oldest code is chosen.
    return c
        .scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CONTA_CORRENTE_MOVIMENTO WHERE EMPRESA = :EMPRESA AND DOCUMENTO = "
                               ":DOCUMENTO AND DC = 'CREDITO' AND HISTORICO = :HISTORICO"),
                {{QStringLiteral("EMPRESA"), empresa},
                 {QStringLiteral("DOCUMENTO"), documento},
                 {QStringLiteral("HISTORICO"), TControleCartao::HistoricoBaixa(documento)}})
        .toInt();
}

// The history of a batch ends in its number of rows, so only its beginning can be compared:
// "RECEBIMENTO LOTE CARTÃO - 5 Registros" starts with the prefix used here, which stops before the
// accented letter. DOCUMENTO holds the batch number.
int movimentoAntigoLote(Connection& c, int empresa, const QString& lote)
{
    return c
        .scalar(QStringLiteral("SELECT MIN(CODIGO) FROM CONTA_CORRENTE_MOVIMENTO WHERE EMPRESA = :EMPRESA AND DOCUMENTO = "
                               ":DOCUMENTO AND DC = 'CREDITO' AND HISTORICO STARTING WITH 'RECEBIMENTO LOTE CART'"),
                {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("DOCUMENTO"), lote}})
        .toInt();
}

// The key of a batch's bank credit, from its rows (or, for a batch written before the key, by
// its number in the company); 0 when the company has no row of that batch.
int movimentoDoLote(Connection& c, int empresa, const QString& lote)
{
    // The count keeps a batch number that no card row of the company carries from reaching the
    // search by history further down, which could find a bank entry with no card rows behind it.
    if (lote.isEmpty()
        || c.scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND LOTE_DOCUMENTO = :LOTE"),
                    {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("LOTE"), lote}})
                   .toInt()
               == 0)
        return 0;
    // BaixarLote gives all rows of a batch the same key, and MAX skips nulls, so one row that
    // holds it is enough. Null or 0 sends the search on to the batch number and the history.
    const int chave = c.scalar(QStringLiteral("SELECT MAX(ID_MOVIMENTO_BANCO) FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND "
                                              "LOTE_DOCUMENTO = :LOTE"),
                               {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("LOTE"), lote}})
                          .toInt();
    return chave > 0 ? chave : movimentoAntigoLote(c, empresa, lote);
}

struct MovimentoLido {
    int conta = 0;
    // Credit less debit, so an entry that took money out reads as negative.
    Money credito;
};

// An empty result means either that there is no key or that no such entry exists in the company.
// The callers differ on it: Estornar reopens the card without touching the bank, while InfoLote
// and EstornarLote refuse.
std::optional<MovimentoLido> lerMovimento(Connection& c, int empresa, int movimento)
{
    if (movimento <= 0) return std::nullopt;
    Query q(c, QStringLiteral("SELECT CTA_CORRENTE, COALESCE(VLR_CREDITO, 0) - COALESCE(VLR_DEBITO, 0) FROM "
                              "CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :CODIGO AND EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("CODIGO"), movimento).bind(QStringLiteral("EMPRESA"), empresa).open();
    if (!q.next()) return std::nullopt;
    return MovimentoLido{q.value(0).toInt(), q.value(1).toMoney()};
}

// The bank credit of a settlement, through the balance rule; returns its key.
int creditar(Connection& c, const TContextoFinanceiro& ctx, int conta, const QDate& data, Money valor, const QString& documento,
             const QString& historico)
{
    // Both callers run this within their own posting, so the bank credit and the card rows it pays
    // for are committed together. The key returned has to be stored in ID_MOVIMENTO_BANCO, as the
    // reversals look there first for the entry to remove.
    TLancamentoBanco b;
    b.Empresa = ctx.Empresa;
    b.Conta = conta;
    b.Data = data;
    b.Sentido = TSentido::Credito;
    b.Valor = valor;
    b.Documento = documento;
    b.Historico = historico;
    b.Usuario = ctx.Usuario;
    b.Terminal = ctx.Terminal;
    b.Origem = TOrigemLancamento::Cartao;
    b.GravarValorMovimento = true;
    return TSaldosFinanceiros::LancarBanco(c, b).Codigo;
}

} // namespace

QList<TCartaoReceber> TControleCartao::Listar(Connection& aConexao, int aEmpresa, bool aQuitados)
{
    // A row whose QUITADO is neither 'SIM' nor 'NAO' appears in neither list. CODIGO settles the
    // order among cards due on the same day, so the list does not shuffle between two readings.
    Query q(aConexao,
            QStringLiteral("SELECT CODIGO, DOCUMENTO, ESPECIE, NOTAFISCAL, HISTORICO, CARTAO_NSU, CARTAO_TIPO, BANDEIRA_NOME, "
                           "LOTE_DOCUMENTO, QUITADO, VALOR_ORIGINAL, DESPESAS_CARTAO_VALOR, VALOR_PAGO, DATA_EMISSAO, "
                           "VENCIMENTO, DATA_PAGAMENTO, CONTACAIXA FROM VIEW_FIN_CARTAO WHERE QUITADO = :QUITADO AND "
                           "ESPECIE IN ('CARTAO DEBITO','CARTAO CREDITO') AND EMPRESA = :EMPRESA "
                           "ORDER BY VENCIMENTO DESC, CODIGO DESC"));
    q.bind(QStringLiteral("QUITADO"), aQuitados ? QStringLiteral("SIM") : QStringLiteral("NAO"))
        .bind(QStringLiteral("EMPRESA"), aEmpresa)
        .open();
    QList<TCartaoReceber> r;
    while (q.next()) {
        TCartaoReceber l;
        l.Codigo = q.value(0).toInt();
        l.Documento = q.value(1).toString().trimmed();
        l.Especie = q.value(2).toString().trimmed();
        l.NotaFiscal = q.value(3).toString().trimmed();
        l.Historico = q.value(4).toString().trimmed();
        l.NSU = q.value(5).toString().trimmed();
        l.Tipo = q.value(6).toString().trimmed();
        l.Bandeira = q.value(7).toString().trimmed();
        l.Lote = q.value(8).toString().trimmed();
        l.Quitado = q.value(9).toString().trimmed();
        l.Valor = q.value(10).toMoney();
        l.Tarifa = q.value(11).toMoney();
        l.ValorPago = q.value(12).toMoney();
        l.Emissao = q.value(13).toDate();
        l.Vencimento = q.value(14).toDate();
        l.Pagamento = q.value(15).toDate();
        l.Conta = q.value(16).toInt();
        r.append(l);
    }
    return r;
}

// The net is added line by line from Liquido() rather than taken from the two other totals. An
// empty list gives the totals as TSomaCartoes starts them.
TSomaCartoes TControleCartao::Somar(const QList<TCartaoReceber>& aLinhas)
{
    TSomaCartoes s;
    for (const TCartaoReceber& l : aLinhas) {
        ++s.Quantidade;
        s.Bruto += l.Valor;
        s.Taxas += l.Tarifa;
        s.Liquido += l.Liquido();
    }
    return s;
}

QList<TContaCartao> TControleCartao::Contas(Connection& aConexao, int aEmpresa)
{
    // An account whose ATIVO is null counts as active and is offered too.
    Query q(aConexao, QStringLiteral("SELECT CODIGO, DADOS_CONTA FROM VIEW_CONTA_CORRENTE_DADOS WHERE EMPRESA = :EMPRESA "
                                     "AND COALESCE(ATIVO, 'SIM') = 'SIM' ORDER BY NOME_CORRENTISTA, CODIGO"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).open();
    QList<TContaCartao> r;
    while (q.next()) r.append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return r;
}

QString TControleCartao::TextoEmpresa(Connection& aConexao, int aEmpresa)
{
    Query q(aConexao, QStringLiteral("SELECT TRIM(COALESCE(EMP_NOME, '')), TRIM(COALESCE(EMP_CIDADE, '')) FROM VIEW_EMPRESA "
                                     "WHERE EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).open();
    const bool achou = q.next();
    // A company that is not found still gives a text: for company 3 it is "(3)  ()". Name and city
    // go into one arg call, so a percent sign in the name cannot take the place meant for the
    // city.
    return QStringLiteral("(%1) %2 (%3)")
        .arg(aEmpresa)
        .arg(achou ? q.value(0).toString() : QString(), achou ? q.value(1).toString() : QString());
}

// Takes no lock, so what it shows may be out of date by the time the user confirms; Baixar reads
// the row again under a lock and judges by that reading.
std::optional<TCartaoBaixa> TControleCartao::Ler(Connection& aConexao, int aEmpresa, int aCodigo)
{
    Query q(aConexao, kColunasBaixa);
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).bind(QStringLiteral("CODIGO"), aCodigo).open();
    if (!q.next()) return std::nullopt;
    return lerBaixa(q);
}

// R$ 100,00 with a fee of R$ 2,50 gives R$ 97,50. A fee above the value gives a negative net,
// which Conferir refuses. Single and batch settlements both take the net from here, so they round
// alike.
Money TControleCartao::CalcularValorLiquido(Money aValor, Money aTarifa)
{
    return (aValor - aTarifa).rounded(2);
}

// The first rule broken gives the answer, so the order of the tests is the order in which the user
// meets the messages. Nothing is read from the database, so it can be asked before a settlement,
// and Baixar asks it again over the locked row.
std::optional<TRecusaCartao> TControleCartao::Conferir(const TCartaoBaixa& l, const TDadosBaixaCartao& d)
{
    if (l.Documento.isEmpty()) return TRecusaCartao{QStringLiteral("Não há documento para baixar")};
    if (l.Quitado == u"SIM") return TRecusaCartao{QStringLiteral("Documento já foi baixado")};
    if (!d.DataPagamento.isValid())
        return TRecusaCartao{QStringLiteral("Informe a data de pagamento do Documento"), TCampoCartao::DataPagamento};
    // A payment on the day of the document itself passes, and a row without a date skips the rule.
    if (l.Data.isValid() && l.Data > d.DataPagamento)
        return TRecusaCartao{QStringLiteral("Data de pagamento não pode ser menor que a data do documento"),
                             TCampoCartao::DataPagamento};
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(d.Tarifa); !acima.isEmpty())
        return TRecusaCartao{acima, TCampoCartao::ValorPago};
    // A fee of 0 passes, but one equal to the value does not, since nothing would be credited. The
    // net is compared after rounding: R$ 50,00 with a fee of 49,996 leaves 0,004, which becomes
    // 0,00 and is refused.
    if (d.Tarifa.isNegative() || CalcularValorLiquido(l.Valor, d.Tarifa) <= Money())
        return TRecusaCartao{QStringLiteral("Informe o valor pago"), TCampoCartao::ValorPago};
    if (d.Conta < 1) return TRecusaCartao{QStringLiteral("Selecione uma conta banco para baixa"), TCampoCartao::Conta};
    return std::nullopt;
}

TResultadoBaixaCartao TControleCartao::Baixar(Connection& aConexao, const TContextoFinanceiro& ctx,
                                              const TDadosBaixaCartao& aDados)
{
    // The fee typed is kept in centavos, and the net with it.
    TDadosBaixaCartao d = aDados;
    d.Tarifa = d.Tarifa.rounded(2);
    TransactionGuard posting(aConexao);
    // A second terminal settling the same card waits here, then reads QUITADO 'SIM' and is turned
    // away by Conferir. Reading without the lock would let both credit the bank.
    const TCartaoBaixa l = lerBloqueado(aConexao, ctx.Empresa, d.Codigo);
    if (const auto recusa = Conferir(l, d)) throw TErroValorInvalido(recusa->Mensagem);
    conferirVenda(aConexao, l.Codigo, l.Documento);
    // Any bank entry of the company with this document stops the settlement, whatever its account
    // and whether it is a credit or a debit. The test has to come before creditar, which writes
    // just such an entry.
    if (aConexao
            .scalar(QStringLiteral("SELECT COUNT(*) AS QTD FROM CONTA_CORRENTE_MOVIMENTO WHERE EMPRESA = :EMPRESA AND "
                                   "DOCUMENTO = :DOCUMENTO"),
                    {{QStringLiteral("EMPRESA"), ctx.Empresa}, {QStringLiteral("DOCUMENTO"), l.Documento}})
            .toInt()
        > 0)
        throw TErroValorInvalido(QStringLiteral("Já existe lançamento bancário para este documento!"));
    TResultadoBaixaCartao r;
    r.Documento = l.Documento;
    r.Liquido = CalcularValorLiquido(l.Valor, d.Tarifa);

    // The bank comes before the card row because the row must hold the key of the entry.
    r.Movimento = creditar(aConexao, ctx, d.Conta, d.DataPagamento, r.Liquido, l.Documento, HistoricoBaixa(l.Documento));

    // LOTE_DOCUMENTO is cleared to mark a card settled on its own, as Estornar refuses a row that
    // carries a batch. A blank plan keeps the stored one. For the history only a null QString does
    // so: an empty text that is not null is written over what was there. CODIGO alone is enough in
    // the WHERE, the row having been locked under its company.
    aConexao.execute(
        QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'SIM', STATUS_TRANSACAO = 'APROVADA', DATA_PAGTO = :DATA_PAGTO, "
                       "DESPESAS_CARTAO_VALOR = :TARIFA, VALOR_LIQUIDO = :LIQUIDO, VALOR_PAGO = :LIQUIDO, "
                       "CONTACAIXA = :CONTA, PLANO_CONTAS = COALESCE(:PLANO, PLANO_CONTAS), "
                       "HISTORICO = COALESCE(:HISTORICO, HISTORICO), ID_MOVIMENTO_BANCO = :MOVIMENTO, LOTE_DOCUMENTO = NULL, "
                       "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :CODIGO"),
        {{QStringLiteral("DATA_PAGTO"), d.DataPagamento},
         {QStringLiteral("TARIFA"), d.Tarifa.rounded(2)},
         {QStringLiteral("LIQUIDO"), r.Liquido},
         {QStringLiteral("CONTA"), d.Conta},
         {QStringLiteral("PLANO"), d.PlanoConta.trimmed().isEmpty() ? Value() : Value(d.PlanoConta.trimmed())},
         {QStringLiteral("HISTORICO"), d.Historico.isNull() ? Value() : Value(d.Historico)},
         {QStringLiteral("MOVIMENTO"), r.Movimento},
         {QStringLiteral("CODIGO"), l.Codigo}});
    posting.commit();
    return r;
}

TResultadoEstornoCartao TControleCartao::Estornar(Connection& aConexao, const TContextoFinanceiro& ctx, int aCodigo)
{
    TransactionGuard posting(aConexao);
    const TCartaoBaixa l = lerBloqueado(aConexao, ctx.Empresa, aCodigo);
    if (l.Quitado != u"SIM") throw TErroValorInvalido(QStringLiteral("Documento %1 não está baixado.").arg(l.Documento));
    // The bank credit of a batch covers all its cards; removing it for one of them would leave the
    // others settled with no money behind them.
    if (!l.Lote.isEmpty())
        throw TErroValorInvalido(QStringLiteral("Documento %1 foi baixado no lote %2: estorne o lote.").arg(l.Documento, l.Lote));
    TResultadoEstornoCartao r;
    r.Documento = l.Documento;
    // The stored key comes first; only a row without one is searched by document and history.
    const int movimento = l.Movimento > 0 ? l.Movimento : movimentoAntigo(aConexao, ctx.Empresa, l.Documento);
    // When no bank entry is found the card is still reopened, and Removido keeps its initial
    // value.
    if (const auto m = lerMovimento(aConexao, ctx.Empresa, movimento)) {
        // The balance as it is now, under the account's lock, must hold what leaves it.
        Money saldo;
        // Only the wording changes here: the exception type stays the same, with a message that
        // names the current account.
        try {
            saldo = TSaldosFinanceiros::SaldoBancoBloqueado(aConexao, ctx.Empresa, m->conta);
        } catch (const TErroNaoEncontrado&) {
            throw TErroNaoEncontrado(QStringLiteral("Conta corrente não encontrada!"));
        }
        // With a balance of R$ 300,00 a credit of R$ 97,50 can be removed and R$ 202,50 stays;
        // with R$ 50,00 it is refused. Being left with exactly 0 is accepted. An entry that is not
        // a credit skips the test, since removing it does not lower the balance.
        if (m->credito > Money() && saldo - m->credito < Money())
            throw TErroValorInvalido(QStringLiteral("Saldo insuficiente na conta corrente!"));
        const TMovimentoExcluido e = TSaldosFinanceiros::ExcluirBanco(aConexao, ctx.Empresa, movimento);
        // Signed from the account's side: the removal of a debit counts as a negative amount.
        r.Removido = e.Sentido == TSentido::Credito ? e.Valor : -e.Valor;
    }
    // DESPESAS_CARTAO_VALOR is not among the columns reset, so the fee typed in the settlement
    // stays on the card, and a later batch calculates its net with it.
    aConexao.execute(QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'NAO', STATUS_TRANSACAO = 'PENDENTE', DATA_PAGTO = NULL, "
                                    "VALOR_PAGO = 0, CONTACAIXA = NULL, ID_MOVIMENTO_BANCO = NULL, "
                                    "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :CODIGO"),
                     {{QStringLiteral("CODIGO"), l.Codigo}});
    posting.commit();
    return r;
}

// The moment fills fourteen digits down to the second, so sequence 12 gives "LOTE-", those digits
// and "-12". The sequence is what tells apart two batches closed within the same second.
QString TControleCartao::NumeroLote(const QDateTime& aMomento, qint64 aSequencia)
{
    return QStringLiteral("LOTE-") + aMomento.toString(QStringLiteral("yyyyMMddhhmmss")) + u'-' + QString::number(aSequencia);
}

// Judges only what the user typed and looks at no card. Whether the amount agrees with the net of
// the selection is a separate question, put by TemDiferenca, which warns where this refuses.
std::optional<TRecusaCartao> TControleCartao::ConferirLote(const TDadosLoteCartao& d)
{
    if (!d.DataPagamento.isValid())
        return TRecusaCartao{QStringLiteral("Informe a data de pagamento"), TCampoCartao::DataPagamento};
    if (d.Conta < 1) return TRecusaCartao{QStringLiteral("Selecione a conta bancária"), TCampoCartao::Conta};
    if (d.ValorBanco <= Money())
        return TRecusaCartao{QStringLiteral("Informe o valor recebido no banco"), TCampoCartao::ValorPago};
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(d.ValorBanco); !acima.isEmpty())
        return TRecusaCartao{acima, TCampoCartao::ValorPago};
    return std::nullopt;
}

// The gap counts in both directions: against a net of R$ 100,00, R$ 99,99 and R$ 100,01 pass in
// silence, while R$ 99,98 is a difference.
bool TControleCartao::TemDiferenca(Money aValorBanco, Money aLiquido)
{
    return (aValorBanco - aLiquido).abs() > kTolerancia;
}

TResultadoLoteCartao TControleCartao::BaixarLote(Connection& aConexao, const TContextoFinanceiro& ctx, const TDadosLoteCartao& d)
{
    if (d.Codigos.isEmpty()) throw TErroValorInvalido(QStringLiteral("Erro ao obter códigos dos registros selecionados!"));
    if (const auto recusa = ConferirLote(d)) throw TErroValorInvalido(recusa->Mensagem);
    // The bank's amount is refused when it has a fraction of a centavo, unlike the fee in Baixar,
    // which is rounded.
    if (d.ValorBanco.rounded(2) != d.ValorBanco)
        throw TErroValorInvalido(QStringLiteral("Informe o valor recebido no banco em reais e centavos."));
    QList<int> codigos = d.Codigos;
    // Locking in ascending order keeps two terminals with overlapping selections from each holding
    // a card the other waits for. Removing repeated codes keeps a card from entering the totals
    // twice.
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());

    TransactionGuard posting(aConexao);
    TResultadoLoteCartao r;
    QList<TCartaoBaixa> abertos;
    // Net of the cards that are no longer open, which has to be taken off the bank amount typed
    // for the whole selection.
    Money liquidoIgnorado;
    for (int codigo : codigos) {
        std::optional<TCartaoBaixa> l;
        abrirComBloqueio(aConexao, kColunasBaixa + QStringLiteral(" WITH LOCK"),
                         {{QStringLiteral("EMPRESA"), ctx.Empresa}, {QStringLiteral("CODIGO"), codigo}}, [&l](Query& q) {
                             l.reset();
                             if (q.next()) l = lerBaixa(q);
                         });
        // A code not found in the company is passed over and does not count among Ignorados.
        if (!l) continue;
        // Read under the lock, so a card settled by another terminal after the selection was made
        // is noticed here. Its net comes from the value and fee it holds now.
        if (l->Quitado != u"NAO") {
            ++r.Ignorados;
            liquidoIgnorado += CalcularValorLiquido(l->Valor, l->Tarifa);
            continue;
        }
        // One card of an open or cancelled sale throws and so ends the whole batch, unlike a
        // settled card, which is only skipped.
        conferirVenda(aConexao, l->Codigo, l->Documento);
        abertos.append(*l);
    }
    if (abertos.isEmpty())
        throw TErroValorInvalido(QStringLiteral("Nenhum dos registros selecionados está mais em aberto: outro terminal já os "
                                                "baixou."));
    // The difference the user accepted stays with the batch; what the rows skipped would have
    // brought does not reach the bank.
    r.ValorBanco = (d.ValorBanco - liquidoIgnorado).rounded(2);
    // Take cards with nets of R$ 100,00, R$ 50,00 and R$ 30,00 and R$ 179,00 typed for the bank.
    // If the one of R$ 50,00 was settled meanwhile, R$ 129,00 is credited against a net of R$
    // 130,00, and the R$ 1,00 accepted as missing is still there. A result of 0 or less means the
    // amount typed cannot belong to the cards left.
    if (r.ValorBanco <= Money())
        throw TErroValorInvalido(QStringLiteral("Outro terminal já baixou parte dos registros selecionados e o valor "
                                                "informado do banco não cobre os que restam. Confira a seleção."));
    // A Firebird sequence stands outside the transaction: a number drawn by a batch that later
    // fails is not given back, so gaps are normal and no number is drawn twice.
    const qint64 sequencia = aConexao.scalar(QStringLiteral("SELECT NEXT VALUE FOR GEN_LOTE_CARTAO FROM RDB$DATABASE")).toInt64();
    r.Lote = NumeroLote(QDateTime::currentDateTime(), sequencia);
    // Only the cards still open are added up, so the result may show fewer than the user selected.
    // The net is rounded card by card, as it is stored below.
    for (const TCartaoBaixa& l : abertos) {
        ++r.Quantidade;
        r.Bruto += l.Valor;
        r.Taxas += l.Tarifa;
        r.Liquido += CalcularValorLiquido(l.Valor, l.Tarifa);
    }

    // The whole batch makes a single bank credit, of the amount the bank paid and not of the sum
    // of the nets. The batch number serves as its document.
    r.Movimento = creditar(aConexao, ctx, d.Conta, d.DataPagamento, r.ValorBanco, r.Lote, HistoricoLote(r.Quantidade));

    // Each card receives its own net, so the sum of VALOR_PAGO may differ from the bank credit by
    // the difference the user accepted. The fee is not written, as the batch uses the one already
    // on the card. The condition on QUITADO repeats in the statement what was tested under the
    // lock.
    for (const TCartaoBaixa& l : abertos)
        aConexao.execute(
            QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'SIM', STATUS_TRANSACAO = 'APROVADA', DATA_PAGTO = :DATA_PAGTO, "
                           "DATA_ATUALIZACAO = CURRENT_TIMESTAMP, CONTACAIXA = :CONTACAIXA, LOTE_DOCUMENTO = :LOTE_DOCUMENTO, "
                           "VALOR_LIQUIDO = :LIQUIDO, VALOR_PAGO = :LIQUIDO, ID_MOVIMENTO_BANCO = :MOVIMENTO "
                           "WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO AND QUITADO = 'NAO'"),
            {{QStringLiteral("DATA_PAGTO"), d.DataPagamento},
             {QStringLiteral("CONTACAIXA"), d.Conta},
             {QStringLiteral("LOTE_DOCUMENTO"), r.Lote},
             {QStringLiteral("LIQUIDO"), CalcularValorLiquido(l.Valor, l.Tarifa)},
             {QStringLiteral("MOVIMENTO"), r.Movimento},
             {QStringLiteral("EMPRESA"), ctx.Empresa},
             {QStringLiteral("CODIGO"), l.Codigo}});
    posting.commit();
    return r;
}

TLoteCartao TControleCartao::InfoLote(Connection& aConexao, int aEmpresa, const QString& aLote)
{
    TLoteCartao r;
    r.Lote = aLote.trimmed();
    r.Quantidade = aConexao
                       .scalar(QStringLiteral("SELECT COUNT(*) AS QTD FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND "
                                              "LOTE_DOCUMENTO = :LOTE_DOCUMENTO"),
                               {{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("LOTE_DOCUMENTO"), r.Lote}})
                       .toInt();
    // The amount shown is that of the bank entry, which is what a reversal would remove, not a sum
    // over the cards. A blank batch number gives key 0 and ends in the error below.
    const auto m = lerMovimento(aConexao, aEmpresa, movimentoDoLote(aConexao, aEmpresa, r.Lote));
    if (!m) throw TErroNaoEncontrado(QStringLiteral("Movimento bancário não encontrado!"));
    r.Valor = m->credito;
    return r;
}

TResultadoEstornoLote TControleCartao::EstornarLote(Connection& aConexao, const TContextoFinanceiro& ctx, const QString& aLote)
{
    const QString lote = aLote.trimmed();
    TransactionGuard posting(aConexao);
    int quantidade = 0;
    // Locks all cards of the batch before anything is looked up. If another terminal is reversing
    // the same batch, this waits, then finds no card with the number, since the reversal clears
    // it, and the count of 0 leads to the error below.
    abrirComBloqueio(aConexao,
                     QStringLiteral("SELECT CODIGO FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND LOTE_DOCUMENTO = :LOTE "
                                    "ORDER BY CODIGO WITH LOCK"),
                     {{QStringLiteral("EMPRESA"), ctx.Empresa}, {QStringLiteral("LOTE"), lote}}, [&quantidade](Query& q) {
                         quantidade = 0;
                         while (q.next()) ++quantidade;
                     });
    // Must be read before the UPDATE at the end, which clears both the key and the batch number it
    // is found by.
    const int movimento = movimentoDoLote(aConexao, ctx.Empresa, lote);
    // Unlike Estornar, a batch whose bank entry is gone is not reopened: the error leaves the
    // cards as they are.
    if (quantidade == 0 || !lerMovimento(aConexao, ctx.Empresa, movimento))
        throw TErroNaoEncontrado(QStringLiteral("Movimento bancário não encontrado!"));
    TResultadoEstornoLote r;
    r.Quantidade = quantidade;
    const TMovimentoExcluido e = TSaldosFinanceiros::ExcluirBanco(aConexao, ctx.Empresa, movimento);
    r.Removido = e.Sentido == TSentido::Credito ? e.Valor : -e.Valor;
    // Clearing LOTE_DOCUMENTO lets each card be settled again, alone or in another batch. The
    // WHERE still finds the rows by the old number because the columns are set only as each row is
    // updated.
    aConexao.execute(QStringLiteral("UPDATE FIN_CARTAO SET QUITADO = 'NAO', STATUS_TRANSACAO = 'PENDENTE', DATA_PAGTO = NULL, "
                                    "DATA_ATUALIZACAO = CURRENT_TIMESTAMP, CONTACAIXA = NULL, LOTE_DOCUMENTO = NULL, "
                                    "VALOR_PAGO = 0, ID_MOVIMENTO_BANCO = NULL WHERE EMPRESA = :EMPRESA AND "
                                    "LOTE_DOCUMENTO = :LOTE_DOCUMENTO"),
                     {{QStringLiteral("EMPRESA"), ctx.Empresa}, {QStringLiteral("LOTE_DOCUMENTO"), lote}});
    posting.commit();
    return r;
}

QString TControleCartao::MensagemBaixa(const TResultadoBaixaCartao& r)
{
    return QStringLiteral("Documento ") + r.Documento + QStringLiteral(" baixado com sucesso!") + QStringLiteral("\r\n")
           + QStringLiteral("Valor Líquido: ") + TFormatos::TextoValor(r.Liquido);
}

QString TControleCartao::MensagemEstorno(const QString& aDocumento)
{
    return QStringLiteral("Documento ") + aDocumento + QStringLiteral(" foi estornado.");
}

// The count is filled in first and the four amounts in one call, in the order of their
// placeholders. ValorBanco is the amount really credited, after skipped cards were taken off, so
// it may be lower than the one typed.
QString TControleCartao::MensagemLote(const TResultadoLoteCartao& r)
{
    return QStringLiteral("Baixa em lote realizada com sucesso!\r\nRegistros baixados: %1\r\nValor Bruto: %2\r\nTotal Taxas: "
                          "%3\r\nValor Líquido: %4\r\nValor Banco: %5")
        .arg(r.Quantidade)
        .arg(TFormatos::TextoValor(r.Bruto), TFormatos::TextoValor(r.Taxas), TFormatos::TextoValor(r.Liquido),
             TFormatos::TextoValor(r.ValorBanco));
}

// The difference keeps its sign: R$ 98,00 received against a net of R$ 100,00 is shown as minus R$
// 2,00, so the user sees whether money is missing or left over.
QString TControleCartao::PerguntaDiferenca(Money aValorBanco, Money aLiquido)
{
    return QStringLiteral("ATENÇÃO: Existe diferença de ") + TFormatos::TextoValor(aValorBanco - aLiquido)
           + QStringLiteral("\r\n") + QStringLiteral("Valor Líquido Selecionado: ") + TFormatos::TextoValor(aLiquido)
           + QStringLiteral("\r\n") + QStringLiteral("Valor Informado do Banco: ") + TFormatos::TextoValor(aValorBanco)
           + QStringLiteral("\r\n\r\n") + QStringLiteral("Deseja continuar mesmo assim?");
}

QString TControleCartao::PerguntaEstornoLote(const TLoteCartao& l)
{
    return QStringLiteral("Este registro faz parte de uma BAIXA EM LOTE com %1 registros.\r\n\r\nPara estornar, TODOS os %2 "
                          "registros serão estornados.\r\nValor total que será removido do banco: %3\r\n\r\nDeseja continuar?")
        .arg(l.Quantidade)
        .arg(l.Quantidade)
        .arg(TFormatos::TextoValor(l.Valor));
}

QString TControleCartao::MensagemEstornoLote(const TResultadoEstornoLote& r)
{
    return QStringLiteral("Estorno em lote realizado com sucesso!\r\nRegistros estornados: %1\r\nValor removido do banco: %2")
        .arg(r.Quantidade)
        .arg(TFormatos::TextoValor(r.Removido));
}

// movimentoAntigo compares the stored history with this exact text, so a change of wording also
// changes which older credits a reversal can find.
QString TControleCartao::HistoricoBaixa(const QString& aDocumento)
{
    return QStringLiteral("RECEBIMENTO CARTÃO - DOC: ") + aDocumento;
}

// The beginning of this text is what movimentoAntigoLote searches for; only the part after "CART"
// can change without affecting that search.
QString TControleCartao::HistoricoLote(int aQuantidade)
{
    return QStringLiteral("RECEBIMENTO LOTE CARTÃO - %1 Registros").arg(aQuantidade);
}
