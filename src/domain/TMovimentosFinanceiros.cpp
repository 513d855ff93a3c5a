// Cash, safe, bank and finance rows of sales and of the back office.
#include "domain/TMovimentosFinanceiros.h"

#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QDateTime>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Value;

namespace {

// An id written only when it is one.
Value sePositivo(int v)
{
    // Zero and negative codes become NULL, so a column never holds 0 as if it were a key. Queries
    // that compare such a column need IS NOT DISTINCT FROM, because NULL = NULL is not true in
    // SQL.
    return v > 0 ? Value(v) : Value();
}

// The bank and safe postings take their due date from here, so a caller that leaves the date unset
// posts for today instead of with an invalid date.
QDate vencimentoOuHoje(const QDate& d)
{
    return d.isValid() ? d : QDate::currentDate();
}

// Where the title a balance instalment carries the rest of belongs: its key, and its sale
// (receivables) or its purchase and kind of payable (payables).
struct TituloDeOrigem {
    // 0 means no title was found. Both inserts pass it through sePositivo, so ID_TITULO_ORIGEM is
    // then NULL.
    int codigo = 0;
    // These start as empty values and stay so when the title is not read, which leaves the link
    // columns of the new row without a sale, purchase or kind.
    Value venda, compra, origem;
};

// The title of origin of the balance `p`: the one the caller names, or, when it names none, the
// one title of the company that answers to the key balances were found by before they carried
// it (the same date and person, and the document the balance's was made of).
TituloDeOrigem tituloDeOrigem(zorv::db::Connection& c, bool receber, const TParcelaComplementar& p)
{
    TituloDeOrigem t;
    t.codigo = p.Origem;
    // A key named by the caller skips the search; the company is then checked only by the second
    // query below.
    if (t.codigo <= 0) {
        const QString sufixo = QStringLiteral("-[P]");
        // A payable balance arrives with its own suffix already in the document, so "NF10-[P]" is
        // searched as "NF10". A receivable arrives with the title's document, because
        // ContasReceberBaixaParcial adds its suffix itself, and is searched unchanged.
        const QString documento = !receber && p.Documento.endsWith(sufixo) ? p.Documento.chopped(sufixo.size()) : p.Documento;
        // Without a document or a valid date the key would be too weak to point at one title, so
        // the balance is written without an origin.
        if (documento.isEmpty() || !p.Data.isValid()) return t;
        // Two rows are enough to tell a single match from an ambiguous one, so FIRST 2 spares
        // reading the rest.
        zorv::db::Query q(c, receber
                                 ? QStringLiteral("SELECT FIRST 2 CODIGO FROM FIN_CTARECEBER WHERE EMPRESA = :E AND DATA = :D "
                                                  "AND DOCUMENTO = :DOC AND CLIENTE IS NOT DISTINCT FROM :P "
                                                  "AND VENDEDOR IS NOT DISTINCT FROM :V")
                                 : QStringLiteral("SELECT FIRST 2 CODIGO FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND DATA = :D "
                                                  "AND DOCUMENTO = :DOC AND FORNECEDOR IS NOT DISTINCT FROM :P"));
        // The person follows the way each table is written: an absent customer is stored as NULL
        // and searched as NULL, while the supplier's code is stored and searched exactly as given.
        Params b{{QStringLiteral("E"), p.Empresa},
                 {QStringLiteral("D"), p.Data},
                 {QStringLiteral("DOC"), documento},
                 {QStringLiteral("P"), receber ? sePositivo(p.Pessoa) : Value(p.Pessoa)}};
        // Only the receivables statement names :V, so the seller is bound only for it.
        if (receber) b.emplace_back(QStringLiteral("V"), sePositivo(p.Vendedor));
        q.bind(b).open();
        int achados = 0;
        while (q.next()) {
            t.codigo = q.value(0).toInt();
            ++achados;
        }
        // With two matches t.codigo already holds the second row's code, so a fresh empty result
        // is returned rather than t. A guess here would tie the balance to another sale or
        // purchase, and a later cancellation would take the wrong rows.
        if (achados != 1) return TituloDeOrigem{};
    }
    // Runs for a named key as well as for a found one. If the company has no such title the links
    // stay empty, but the code itself is still returned and written as the origin.
    zorv::db::Query q(c, receber ? QStringLiteral("SELECT IDVENDA FROM FIN_CTARECEBER WHERE CODIGO = :C AND EMPRESA = :E")
                                 : QStringLiteral("SELECT IDCOMPRA, ORIGEM, ID_VENDA FROM FIN_CTAPAGAR WHERE CODIGO = :C AND "
                                                  "EMPRESA = :E"));
    q.bind({{QStringLiteral("C"), t.codigo}, {QStringLiteral("E"), p.Empresa}}).open();
    if (q.next()) {
        if (receber) {
            t.venda = q.value(0);
        } else {
            t.compra = q.value(0);
            t.origem = q.value(1);
            // A payable can carry a sale too: the shop's entry note it pays. It is copied so that
            // cancelling that note also finds the balance.
            t.venda = q.value(2);
        }
    }
    return t;
}

} // namespace

// Translates the caller's record into a TLancamentoCaixa and leaves the writing to
// TSaldosFinanceiros::LancarCaixa. Credit and debit both travel as given; no direction is worked
// out here, unlike in the bank and safe versions.
void TMovimentosFinanceiros::SQLInserirControleCaixa(zorv::db::Connection& aConexao, const TMovimentoCaixa& m)
{
    // An origin named by the caller wins over the sale number, so a row can mention a sale and
    // still belong to something else.
    const bool daVenda = m.Origem.isEmpty() && m.Venda > 0;
    TLancamentoCaixa l;
    l.Empresa = m.Empresa;
    l.Caixa = m.Caixa;
    l.ContaCaixa = m.Caixa;
    l.TipoMovimento = m.TipoMovimento;
    l.DC = m.DC;
    l.Credito = m.Credito;
    l.Debito = m.Debito;
    l.Especie = m.Especie;
    l.Historico = m.Historico;
    l.Efetivado = m.Efetivado;
    l.Usuario = m.Operador;
    l.Terminal = m.Terminal;
    // The document is the sale's number as text, so a movement without a sale (Venda 0) gets "0",
    // not an empty document.
    l.Documento = QString::number(m.Venda);
    l.PlanoConta = QString::number(m.PlanoConta);
    l.FormaPagamento = m.FormaPagamento;
    l.Venda = m.Venda;
    l.NotaFiscal = m.NotaFiscal;
    l.Cliente = m.Cliente;
    l.Bandeira = m.Bandeira;
    // With no origin named, sale 50 gives origin Venda and IdOrigem 50, and sale 0 gives
    // Lancamento with the caller's IdOrigem. With an origin named, sale 50 and IdOrigem 7, the row
    // keeps that origin and 7, while l.Venda still holds 50. This line and the next must follow
    // the same choice, or the id would point into the wrong kind of record.
    l.Origem = !m.Origem.isEmpty() ? m.Origem : daVenda ? TOrigemLancamento::Venda : TOrigemLancamento::Lancamento;
    l.IdOrigem = daVenda ? m.Venda : m.IdOrigem;
    TSaldosFinanceiros::LancarCaixa(aConexao, l);
}

void TMovimentosFinanceiros::SQLInserirValorBanco(zorv::db::Connection& aConexao, const TMovimentoBanco& m)
{
    // The row and the account's balance go through the one rule of stored balances.
    TLancamentoBanco l;
    l.Empresa = m.Empresa;
    l.Conta = m.Conta;
    l.Vencimento = vencimentoOuHoje(m.Vencimento);
    // The posting takes one direction and one amount, so the two fields are reduced to a pair:
    // credit 0 and debit 30 become Debito 30. A credit above zero wins if both are filled, and two
    // zeros become a debit of zero. The test must be the same on both lines, or the amount would
    // be posted in the wrong direction.
    l.Sentido = m.Credito > Money() ? TSentido::Credito : TSentido::Debito;
    l.Valor = m.Credito > Money() ? m.Credito : m.Debito;
    // The comparison is exact: an empty text, "NAO" or a lower-case "sim" all post the row as
    // pending.
    l.Efetivado = m.Efetivado == u"SIM";
    l.PlanoConta = QString::number(m.PlanoConta);
    l.Historico = m.Historico;
    l.Documento = m.Documento;
    l.Terminal = m.Terminal;
    l.Usuario = m.Operador;
    // The origin is decided by the sale alone. IdOrigem receives the sale's number in both cases,
    // so it is 0 for an entry whose Venda is 0.
    l.Origem = m.Venda > 0 ? TOrigemLancamento::Venda : TOrigemLancamento::Lancamento;
    l.IdOrigem = m.Venda;
    TSaldosFinanceiros::LancarBanco(aConexao, l);
}

void TMovimentosFinanceiros::SQLInserirValorCofre(zorv::db::Connection& aConexao, const TMovimentoCofre& m)
{
    TLancamentoCofre l;
    l.Empresa = m.Empresa;
    l.Cofre = m.Cofre;
    l.Caixa = m.Caixa;
    l.Usuario = m.Operador;
    l.Vencimento = vencimentoOuHoje(m.Vencimento);
    // The mirror of the bank rule: here a debit above zero wins, and two zeros become a credit of
    // zero. Debit 0 and credit 80 become Credito 80.
    l.Sentido = m.Debito > Money() ? TSentido::Debito : TSentido::Credito;
    l.Valor = m.Debito > Money() ? m.Debito : m.Credito;
    l.Especie = m.Especie;
    // As with the bank's flag, anything but the exact "SIM" posts the row as not confirmed.
    l.Conferido = m.Conferido == u"SIM";
    l.Historico = m.Historico;
    l.Terminal = m.Terminal;
    l.Origem = TOrigemLancamento::Lancamento;
    TSaldosFinanceiros::LancarCofre(aConexao, l);
}

// A row whose CONFERIDO is NULL is kept too, because the comparison with 'NAO' is not true for it.
void TMovimentosFinanceiros::SQLExcluirCaixaCofre(zorv::db::Connection& aConexao, int aCaixa, int aEmpresa)
{
    if (aCaixa <= 0) return;
    // Only what waits in a conference: the register's bleeds, supplies and confirmed rows are
    // money that moved and stay.
    aConexao.execute(QStringLiteral("DELETE FROM COFRE_MOVIMENTO WHERE ID_EMPRESA=:ID_EMPRESA AND ID_CAIXA=:ID_CAIXA "
                                    "AND CONFERIDO='NAO'"),
                     {{QStringLiteral("ID_EMPRESA"), aEmpresa}, {QStringLiteral("ID_CAIXA"), aCaixa}});
}

void TMovimentosFinanceiros::SQLUpdateCofreConferido(zorv::db::Connection& aConexao, int aIDCaixa, const QString& aStatus)
{
    // This test comes before the status check, so a call without a register returns quietly
    // whatever the status is.
    if (aIDCaixa == 0) return;
    if (aStatus != u"SIM")
        throw zorv::ArgumentError(QStringLiteral("Uma conferência confirmada não volta a pendente: lance o acerto no cofre."));
    // Each safe that holds rows of the register waiting confirms them with its balance moved.
    zorv::db::TransactionGuard posting(aConexao);
    // The pairs are collected first and the query goes out of scope before the confirmations
    // start, so the rows are not being read through an open cursor while they change. The company
    // comes from the rows, as the caller gives only the register.
    std::vector<std::pair<int, int>> cofres;
    {
        // DISTINCT matters: a safe with three waiting rows must be confirmed once, not three
        // times, since one ConfirmarCofre call covers the register's rows in that safe.
        zorv::db::Query q(aConexao,
                          QStringLiteral("SELECT DISTINCT ID_EMPRESA, ID_COFRE FROM COFRE_MOVIMENTO WHERE ID_CAIXA = :ID_CAIXA "
                                         "AND CONFERIDO = 'NAO'"));
        q.bind(QStringLiteral("ID_CAIXA"), aIDCaixa).open();
        while (q.next()) cofres.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    }
    // The confirmations share one transaction and the commit comes after the last, so an error in
    // the second safe leaves the first uncommitted as well.
    for (const auto& [empresa, cofre] : cofres) TSaldosFinanceiros::ConfirmarCofre(aConexao, empresa, cofre, aIDCaixa);
    posting.commit();
}

// One method for both directions: with aExcluir it deletes the balance and returns 0, otherwise it
// inserts it and returns the new CODIGO. The delete finds the row by its field values, not by
// code, so the caller must pass the same company, date, document, customer and seller as at the
// insert.
int TMovimentosFinanceiros::ContasReceberBaixaParcial(zorv::db::Connection& aConexao, const TParcelaComplementar& p,
                                                      bool aExcluir)
{
    // Built before the branch so that insert and delete agree on it: title "123" has the balance
    // "123-(P)". Callers pass the title's own document; passing one with the suffix would add it
    // twice.
    const QString documento = p.Documento + QStringLiteral("-(P)");
    if (aExcluir) {
        // The insert leaves an absent customer or seller NULL: NULL matches NULL here.
        aConexao.execute(
            QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND DATA=:DATA AND DOCUMENTO=:DOCUMENTO "
                           "AND COMPLEMENTAR='SIM' AND CLIENTE IS NOT DISTINCT FROM :CLIENTE "
                           "AND VENDEDOR IS NOT DISTINCT FROM :VENDEDOR"),
            {{QStringLiteral("EMPRESA"), p.Empresa},
             {QStringLiteral("DATA"), p.Data},
             {QStringLiteral("DOCUMENTO"), documento},
             {QStringLiteral("CLIENTE"), sePositivo(p.Pessoa)},
             {QStringLiteral("VENDEDOR"), sePositivo(p.Vendedor)}});
        return 0;
    }
    // The sale of the title it carries the rest of: its cancellation finds the balance with
    // the sale's other instalments.
    const TituloDeOrigem origem = tituloDeOrigem(aConexao, true, p);
    // :VALOR fills both VALOR and VALOR_SALDO, so the balance starts wholly unpaid. COMPLEMENTAR
    // 'SIM' is what the delete above looks for and what SqlParcelaPropria excludes. An empty kind
    // becomes "CREDITOLOJA", and the history quotes the title's document without the suffix.
    return aConexao
        .scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, CLIENTE, VENDEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, "
                               "VALOR, VALOR_SALDO, PLANO_CONTAS, ID_PLANO_CONTA, FORMA_PAGTO, HISTORICO, COMPLEMENTAR, QUITADO, "
                               "TIPO, ESPECIE, PROTESTOSTATUS, ID_TITULO_ORIGEM, IDVENDA, DATA_CRIACAO, DATA_ATUALIZACAO) VALUES "
                               "(:EMPRESA, :CLIENTE, :VENDEDOR, :DATA, :VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :VALOR, :VALOR, "
                               ":PLANO_CONTAS, :ID_PLANO_CONTA, :FORMA_PAGTO, :HISTORICO, 'SIM', 'NAO', 'RECEBER', :ESPECIE, "
                               "'NAO', :ORIGEM, :IDVENDA, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) RETURNING CODIGO"),
                {{QStringLiteral("ID_PLANO_CONTA"), sePositivo(p.IdPlanoConta)},
                 {QStringLiteral("ESPECIE"), p.Especie.isEmpty() ? QStringLiteral("CREDITOLOJA") : p.Especie},
                 {QStringLiteral("ORIGEM"), sePositivo(origem.codigo)},
                 {QStringLiteral("IDVENDA"), origem.venda},
                 {QStringLiteral("EMPRESA"), p.Empresa},
                 {QStringLiteral("CLIENTE"), sePositivo(p.Pessoa)},
                 {QStringLiteral("VENDEDOR"), sePositivo(p.Vendedor)},
                 {QStringLiteral("DATA"), p.Data},
                 {QStringLiteral("VENCIMENTO"), p.Vencimento},
                 {QStringLiteral("NOTAFISCAL"), p.NotaFiscal},
                 {QStringLiteral("DOCUMENTO"), documento},
                 {QStringLiteral("VALOR"), p.Valor},
                 {QStringLiteral("PLANO_CONTAS"), p.PlanoConta},
                 {QStringLiteral("FORMA_PAGTO"), p.FormaPagamento},
                 {QStringLiteral("HISTORICO"), QStringLiteral("(PARCELA COMPLEMENTAR) ") + p.Documento}})
        .toInt();
}

// Same two modes and return values as ContasReceberBaixaParcial, but the document is used exactly
// as the caller gives it, suffix included, and the history is also the caller's.
int TMovimentosFinanceiros::ContasPagarBaixaParcial(zorv::db::Connection& aConexao, const TParcelaComplementar& p, bool aExcluir)
{
    if (aExcluir) {
        // A plain equality on FORNECEDOR is enough here because the insert writes the supplier's
        // code as given instead of turning 0 into NULL.
        aConexao.execute(
            QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE EMPRESA=:EMPRESA AND DATA=:DATA AND FORNECEDOR=:FORNECEDOR "
                           "AND DOCUMENTO=:DOCUMENTO AND COMPLEMENTAR='SIM'"),
            {{QStringLiteral("EMPRESA"), p.Empresa},
             {QStringLiteral("DATA"), p.Data},
             {QStringLiteral("FORNECEDOR"), p.Pessoa},
             {QStringLiteral("DOCUMENTO"), p.Documento}});
        return 0;
    }
    // The purchase of the title it carries the rest of, and its kind (instalment or freight), or
    // the shop's entry note it pays: the purchase's deletion, its note's cancellation and the
    // entry note's cancellation find the balance with the other payables.
    const TituloDeOrigem origem = tituloDeOrigem(aConexao, false, p);
    // The value and the open balance again start equal. ORIGEM is the kind copied from the title,
    // while ID_TITULO_ORIGEM is the title's key; the two parameters are named apart to keep them
    // from being mixed up.
    return aConexao
        .scalar(QStringLiteral(
                    "INSERT INTO FIN_CTAPAGAR (EMPRESA, FORNECEDOR, DATA, VENCIMENTO, NOTAFISCAL, DOCUMENTO, VALOR, "
                    "VALOR_SALDO, PLANO_CONTAS, ID_PLANO_CONTA, FORMA_PAGTO, HISTORICO, COMPLEMENTAR, QUITADO, TIPO, "
                    "PROTESTOSTATUS, ID_TITULO_ORIGEM, IDCOMPRA, ORIGEM, ID_VENDA, DATA_CRIACAO, DATA_ATUALIZACAO) VALUES "
                    "(:EMPRESA, :FORNECEDOR, :DATA, :VENCIMENTO, :NOTAFISCAL, :DOCUMENTO, :VALOR, :VALOR, "
                    ":PLANO_CONTAS, :ID_PLANO_CONTA, :FORMA_PAGTO, :HISTORICO, 'SIM', 'NAO', 'PAGAR', 'NAO', "
                    ":TITULO_ORIGEM, :IDCOMPRA, :ORIGEM, :ID_VENDA, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) RETURNING CODIGO"),
                {{QStringLiteral("ID_PLANO_CONTA"), sePositivo(p.IdPlanoConta)},
                 {QStringLiteral("TITULO_ORIGEM"), sePositivo(origem.codigo)},
                 {QStringLiteral("IDCOMPRA"), origem.compra},
                 {QStringLiteral("ORIGEM"), origem.origem},
                 {QStringLiteral("ID_VENDA"), origem.venda},
                 {QStringLiteral("EMPRESA"), p.Empresa},
                 {QStringLiteral("FORNECEDOR"), p.Pessoa},
                 {QStringLiteral("DATA"), p.Data},
                 {QStringLiteral("VENCIMENTO"), p.Vencimento},
                 {QStringLiteral("NOTAFISCAL"), p.NotaFiscal},
                 {QStringLiteral("DOCUMENTO"), p.Documento},
                 {QStringLiteral("VALOR"), p.Valor},
                 {QStringLiteral("PLANO_CONTAS"), p.PlanoConta},
                 {QStringLiteral("FORMA_PAGTO"), p.FormaPagamento},
                 {QStringLiteral("HISTORICO"), p.Historico}})
        .toInt();
}

// The sale's number is bound twice, as a number for the key and as text for the note, so sale 50
// appends " - CANCELADO VENDA ID:50 EM " and the time. COALESCE keeps the note when OBSERVACAO was
// NULL, since joining NULL gives NULL. Running it again changes nothing, because the rows no
// longer have QUITADO 'NAO'.
void TMovimentosFinanceiros::CencelaParcela(zorv::db::Connection& aConexao, int AIdVenda)
{
    // An instalment still owed is cancelled with nothing paid (VALOR_PAGO 0, today as the date).
    // One that was settled keeps its settlement: the money it brought stays in the register or
    // the bank (nothing here takes it back), so it stays paid, counted once as received.
    aConexao.execute(
        QStringLiteral("UPDATE FIN_CTARECEBER SET QUITADO = :QUITADO, DATA_PAGTO = :DATA_CANCELAMENTO, VALOR_PAGO = 0, "
                       "VALOR_SALDO = 0, MOTIVO_BAIXA = 999, OBSERVACAO = COALESCE(OBSERVACAO, '') || "
                       "' - CANCELADO VENDA ID:' || :ID_TEXTO || ' EM ' || :DATA_HORA_CANCELAMENTO "
                       "WHERE IDVENDA = :IDVENDA AND COALESCE(QUITADO, 'NAO') = 'NAO' "
                       "AND (MOTIVO_BAIXA IS NULL OR MOTIVO_BAIXA <> 999)"),
        {{QStringLiteral("QUITADO"), QStringLiteral("CENCELADO")},
         {QStringLiteral("DATA_CANCELAMENTO"), QDate::currentDate()},
         {QStringLiteral("IDVENDA"), AIdVenda},
         {QStringLiteral("ID_TEXTO"), QString::number(AIdVenda)},
         {QStringLiteral("DATA_HORA_CANCELAMENTO"),
          QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))}});
}

// Narrower than CencelaParcela: it is limited to one company and leaves out an instalment with
// something already paid. Of two open instalments of 100, one with 40 paid, only the untouched one
// is cancelled. VALOR_PAGO needs no reset, as it is already zero or NULL in the rows taken.
void TMovimentosFinanceiros::CancelarParcelasAbertas(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    if (aIDVenda <= 0) return;
    // The status text must stay spelled as CencelaParcela writes it, so that both leave the same
    // mark on a cancelled row.
    aConexao.execute(
        QStringLiteral("UPDATE FIN_CTARECEBER SET QUITADO = 'CENCELADO', DATA_PAGTO = :DATA_CANCELAMENTO, "
                       "VALOR_SALDO = 0, MOTIVO_BAIXA = 999, OBSERVACAO = COALESCE(OBSERVACAO, '') || "
                       "' - CANCELADO VENDA ID:' || :ID_TEXTO || ' EM ' || :DATA_HORA_CANCELAMENTO "
                       "WHERE EMPRESA = :EMPRESA AND IDVENDA = :IDVENDA AND COALESCE(QUITADO, 'NAO') = 'NAO' "
                       "AND COALESCE(VALOR_PAGO, 0) = 0 AND (MOTIVO_BAIXA IS NULL OR MOTIVO_BAIXA <> 999)"),
        {{QStringLiteral("DATA_CANCELAMENTO"), QDate::currentDate()},
         {QStringLiteral("ID_TEXTO"), QString::number(aIDVenda)},
         {QStringLiteral("DATA_HORA_CANCELAMENTO"), QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))},
         {QStringLiteral("EMPRESA"), aEmpresa},
         {QStringLiteral("IDVENDA"), aIDVenda}});
}

namespace {

// The receivables of a sale a check or a deletion takes: the company's rows of the sale, of the
// kinds given (our own words, never typed text) and the one row when above 0.
QString filtroParcelas(const QStringList& aEspecies, int aCodigo)
{
    // Company and sale are always part of the condition, so neither the check nor the deletion can
    // reach another sale's rows. Balance instalments that carry the sale are included, since
    // COMPLEMENTAR is not tested.
    QString sql = QStringLiteral("EMPRESA = :EMPRESA AND IDVENDA = :IDVENDA");
    if (!aEspecies.isEmpty()) {
        QStringList lista;
        // The kinds go into the statement as quoted literals: the list A, B becomes ESPECIE IN
        // ('A', 'B'). An empty list adds no condition and so means every kind.
        for (const QString& e : aEspecies) lista << QLatin1Char('\'') + e + QLatin1Char('\'');
        sql += QStringLiteral(" AND ESPECIE IN (%1)").arg(lista.join(QStringLiteral(", ")));
    }
    // Adds :CODIGO under the same test parametrosParcelas uses to bind it; change both together,
    // or the statement and its parameters stop matching.
    if (aCodigo > 0) sql += QStringLiteral(" AND CODIGO = :CODIGO");
    return sql;
}

// The values for filtroParcelas' text. The kinds are absent here because they are already written
// into the SQL.
zorv::db::Params parametrosParcelas(int aEmpresa, int aIDVenda, int aCodigo)
{
    zorv::db::Params p{{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("IDVENDA"), aIDVenda}};
    if (aCodigo > 0) p.emplace_back(QStringLiteral("CODIGO"), aCodigo);
    return p;
}

} // namespace

// Returns the paid instalment with the lowest code, or nothing when none is paid. With aBloquear
// the rows stay locked until the transaction ends, so the caller should already have one open that
// also covers what it does next.
std::optional<TMovimentosFinanceiros::TParcelaPaga> TMovimentosFinanceiros::ParcelaPaga(zorv::db::Connection& aConexao,
                                                                                        int aEmpresa, int aIDVenda,
                                                                                        bool aBloquear,
                                                                                        const QStringList& aEspecies, int aCodigo)
{
    if (aIDVenda <= 0) return std::nullopt;
    // The trims remove padding, so that QUITADO compares equal to "SIM" and an all-blank document
    // reads as empty. A NULL QUITADO counts as not paid.
    const QString sql = QStringLiteral("SELECT CODIGO, TRIM(COALESCE(DOCUMENTO, '')), COALESCE(VALOR_PAGO, 0), "
                                       "TRIM(COALESCE(QUITADO, 'NAO')) FROM FIN_CTARECEBER WHERE %1 ORDER BY CODIGO")
                            .arg(filtroParcelas(aEspecies, aCodigo))
                        + (aBloquear ? QStringLiteral(" WITH LOCK") : QString());
    // A lock that waited for another terminal's commit is taken again on the committed rows.
    return zorv::db::retryOnUpdateConflict([&] {
        zorv::db::Query q(aConexao, sql);
        q.bind(parametrosParcelas(aEmpresa, aIDVenda, aCodigo)).open();
        // Declared inside the retried block so that a repeated attempt starts empty and does not
        // keep a result from the failed one.
        std::optional<TParcelaPaga> paga;
        // Either an amount paid or the status "SIM" makes a row paid, so a partial payment counts.
        // The loop does not stop at the first hit: WITH LOCK locks rows as they are fetched, and
        // leaving early would leave the later ones unlocked. With rows 10 unpaid, 11 with 25.00
        // paid and 12 settled, it returns 11 and has read all three.
        while (q.next())
            if (!paga && (q.value(2).toMoney() > Money() || q.value(3).toString() == u"SIM"))
                paga = TParcelaPaga{q.value(0).toInt(), q.value(1).toString(), q.value(2).toMoney()};
        return paga;
    });
}

// All or nothing: a single paid instalment among those selected refuses the whole deletion with an
// error naming it. Otherwise it returns how many rows were deleted.
int TMovimentosFinanceiros::ExcluirParcelasVenda(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda,
                                                 const QStringList& aEspecies, int aCodigo)
{
    if (aIDVenda <= 0) return 0;
    // Opened before the check so that the locks ParcelaPaga takes last until the delete; otherwise
    // another terminal could receive an instalment between the two.
    zorv::db::TransactionGuard posting(aConexao);
    if (const auto paga = ParcelaPaga(aConexao, aEmpresa, aIDVenda, true, aEspecies, aCodigo))
        throw TErroValorInvalido(
            QStringLiteral("A parcela %1 já foi recebida (R$ %2) e não pode ser excluída.\r\n"
                           "Estorne antes o recebimento em Contas a Receber.")
                .arg(paga->Documento.isEmpty() ? QString::number(paga->Codigo) : paga->Documento, paga->ValorPago.format(2)));
    // The same kinds and code as in the check, so that what is deleted is exactly what was tested
    // for payments.
    const int n =
        int(aConexao.execute(QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE %1").arg(filtroParcelas(aEspecies, aCodigo)),
                             parametrosParcelas(aEmpresa, aIDVenda, aCodigo)));
    posting.commit();
    return n;
}

// Leaves the kinds and the single code at their defaults and drops the count. The error for an
// instalment already received passes through to the caller.
void TMovimentosFinanceiros::SQLExcluirCtaReceber(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    ExcluirParcelasVenda(aConexao, aEmpresa, aIDVenda);
}

void TMovimentosFinanceiros::SQLExcluirCtaCartao(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    // A settled card row is the source of the bank credit the card company paid: it stays.
    ExcluirCartoesAbertos(aConexao, aEmpresa, aIDVenda);
}

// A row with a NULL QUITADO counts as open and is deleted. The settled rows left behind are the
// ones MarcarCartoesVendaCancelada marks, so the two methods work on separate rows of the same
// sale.
void TMovimentosFinanceiros::ExcluirCartoesAbertos(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    if (aIDVenda <= 0) return;
    aConexao.execute(QStringLiteral("DELETE FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND IDVENDA = :IDVENDA "
                                    "AND COALESCE(QUITADO, 'NAO') <> 'SIM'"),
                     {{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("IDVENDA"), aIDVenda}});
}

void TMovimentosFinanceiros::MarcarCartoesVendaCancelada(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda)
{
    if (aIDVenda <= 0) return;
    // POSITION = 0 takes only rows without the mark, so cancelling twice does not append it twice.
    // LEFT caps the joined history at 500 characters, and the CASTs give the parameter a text type
    // inside the expressions.
    aConexao.execute(
        QStringLiteral(
            "UPDATE FIN_CARTAO SET HISTORICO = LEFT(COALESCE(HISTORICO, '') || CAST(:MARCA AS VARCHAR(100)), 500), "
            "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE EMPRESA = :EMPRESA AND IDVENDA = :IDVENDA "
            "AND COALESCE(QUITADO, 'NAO') = 'SIM' AND POSITION(CAST(:MARCA AS VARCHAR(100)) IN COALESCE(HISTORICO, '')) = 0"),
        {{QStringLiteral("MARCA"), MarcaCartaoVendaCancelada()},
         {QStringLiteral("EMPRESA"), aEmpresa},
         {QStringLiteral("IDVENDA"), aIDVenda}});
}

QString TMovimentosFinanceiros::MarcaCartaoVendaCancelada()
{
    // The one source of this text, used both to write the mark and to detect it. If it is
    // reworded, rows marked with the old words no longer match and would be marked again.
    return QStringLiteral(" | VENDA CANCELADA: CARTÃO JÁ RECEBIDO NO BANCO");
}

// A condition to place in a WHERE clause that keeps the original instalments and drops the
// balances made by a partial payment; NULL counts as original. Alias "R" gives
// COALESCE(R.COMPLEMENTAR, 'NAO') <> 'SIM', and an empty alias leaves the column bare. The alias
// goes into the SQL as is, so it must be a fixed name.
QString TMovimentosFinanceiros::SqlParcelaPropria(const QString& aAlias)
{
    return QStringLiteral("COALESCE(%1COMPLEMENTAR, 'NAO') <> 'SIM'")
        .arg(aAlias.isEmpty() ? QString() : aAlias + QLatin1Char('.'));
}

// Sums one kind of instalment of the sale at face value, paid or not. Balances are left out
// because they repeat part of a title already counted: a title of 100 with a balance of 60 adds up
// to 100, not 160.
Money TMovimentosFinanceiros::SQLGetValorParcelas(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda,
                                                  const QString& aTipo)
{
    if (aIDVenda <= 0) return Money();
    return aConexao
        .scalar(
            QStringLiteral("SELECT SUM(VALOR) AS VALOR FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND "
                           "IDVENDA=:IDVENDA AND ESPECIE=:ESPECIE AND %1")
                .arg(SqlParcelaPropria()),
            {{QStringLiteral("EMPRESA"), aEmpresa}, {QStringLiteral("IDVENDA"), aIDVenda}, {QStringLiteral("ESPECIE"), aTipo}})
        .toMoney();
}

// Looks the name up by CODIGO alone; the company plays no part in the key.
QString TMovimentosFinanceiros::GetFormaPagamento(zorv::db::Connection& aConexao, int aID)
{
    return aConexao
        .scalar(QStringLiteral("SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO=:CODIGO"), {{QStringLiteral("CODIGO"), aID}})
        .toString();
}
