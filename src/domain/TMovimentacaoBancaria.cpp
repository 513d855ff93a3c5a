// The bank ledger's reads and postings.
#include "domain/TMovimentacaoBancaria.h"

#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"

#include "platform/db/Query.h"

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

// Must match the text inside kSqlMovimentacoes letter for letter: Carregar replaces it even when
// no filter is set, and a marker left behind would reach the database as broken SQL.
const QString kMarcador = QStringLiteral("[ADDITIONAL_FILTERS]");

// The ledger's statement; the filters take the marker's place.
const QString kSqlMovimentacoes =
    QStringLiteral("SELECT M.CODIGO AS ID_MOVIMENTACAO, M.DATA AS DATA_MOVIMENTACAO, M.DC AS TIPO_MOVIMENTACAO, "
                   "COALESCE(M.VLR_CREDITO, 0) AS VLR_CREDITO, COALESCE(M.VLR_DEBITO, 0) AS VLR_DEBITO, "
                   "CC.NOME_CORRENTISTA AS CONTA, "
                   "CASE WHEN M.VLR_CREDITO > 0 THEN M.VLR_CREDITO WHEN M.VLR_DEBITO > 0 THEN M.VLR_DEBITO ELSE 0 END AS VALOR, "
                   "M.DOCUMENTO AS NUMERO_DOCUMENTO, M.EFETIVADO AS CONCILIADO, "
                   "CASE WHEN M.OBSERVACOES LIKE '%ESTORNADO%' THEN 'SIM' ELSE 'NAO' END AS ESTORNADO, M.HISTORICO, "
                   "'' AS CONTA_DESTINO, '' AS NOME_PESSOA, '' AS DESCRICAO_MEIO_PAGAMENTO "
                   "FROM CONTA_CORRENTE_MOVIMENTO M JOIN CONTA_CORRENTE CC ON CC.CODIGO = M.CTA_CORRENTE "
                   "WHERE M.EMPRESA = :EMPRESA AND M.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL [ADDITIONAL_FILTERS] "
                   "ORDER BY M.DATA DESC, M.CODIGO DESC");

ERecusaLancamento recusa(const TRecusaLancamento& r)
{
    return ERecusaLancamento(r);
}

// Checks the amount for both kinds of posting; vazio is the caller's own message for an empty
// field, and nullopt means accepted. The comparison with zero sees the value already rounded by
// LerValor, so "0,004" becomes 0.00 and is refused as not above zero.
std::optional<TRecusaLancamento> validarValor(const QString& texto, const QString& vazio)
{
    if (texto.trimmed().isEmpty()) return TRecusaLancamento{vazio, TCampoLancamento::Valor};
    const auto v = TMovimentacaoBancaria::LerValor(texto);
    if (!v) return TRecusaLancamento{QStringLiteral("Valor inválido."), TCampoLancamento::Valor};
    if (*v <= Money()) return TRecusaLancamento{QStringLiteral("O valor deve ser maior que zero."), TCampoLancamento::Valor};
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(*v); !acima.isEmpty())
        return TRecusaLancamento{acima, TCampoLancamento::Valor};
    return std::nullopt;
}

// The company is part of the search, so a code belonging to another company does not yield that
// account's name.
QString nomeConta(Connection& c, int empresa, int conta)
{
    return c
        .scalar(QStringLiteral("SELECT NOME_CORRENTISTA FROM CONTA_CORRENTE WHERE CODIGO = :C AND EMPRESA = :E"),
                {{QStringLiteral("C"), conta}, {QStringLiteral("E"), empresa}})
        .toString();
}

} // namespace

QList<TContaBancaria> TMovimentacaoBancaria::Contas(Connection& aConexao, int aEmpresa)
{
    QList<TContaBancaria> r;
    Query q(aConexao, QStringLiteral("SELECT CODIGO AS ID_CAIXA_BANCO, COALESCE(NOME_CORRENTISTA, ''), COALESCE(BANCO, 0), "
                                     "COALESCE(AGENCIA, ''), COALESCE(CTA_CORRENTE, ''), COALESCE(SALDO, 0) FROM CONTA_CORRENTE "
                                     "WHERE EMPRESA = :EMPRESA AND ATIVO = 'SIM' ORDER BY NOME_CORRENTISTA"));
    q.bind(QStringLiteral("EMPRESA"), aEmpresa).open();
    while (q.next()) {
        TContaBancaria c;
        c.Codigo = q.value(0).toInt();
        c.Nome = q.value(1).toString();
        // Both a NULL bank (made 0 by the COALESCE) and a stored 0 show as an empty text instead
        // of "0".
        c.Banco = q.value(2).toInt() > 0 ? QString::number(q.value(2).toInt()) : QString();
        c.Agencia = q.value(3).toString();
        c.Conta = q.value(4).toString();
        c.Saldo = q.value(5).toMoney();
        c.Descricao = c.Nome + QStringLiteral(" - Ag: ") + c.Agencia + QStringLiteral(" Cc: ") + c.Conta;
        r.append(c);
    }
    return r;
}

// An empty text means the period is accepted; equal dates pass and give a period of one day.
QString TMovimentacaoBancaria::ValidarPeriodo(const TFiltroMovimentacoes& f)
{
    return f.Final < f.Inicial ? QStringLiteral("Data inicial não pode ser maior que a data final.") : QString();
}

// Company and period are fixed in the statement; the other filters are optional and add their SQL
// and, where they have one, their parameter together. A choice outside the numbers tested below
// adds nothing, so it lists every kind.
QList<TLinhaMovimentacao> TMovimentacaoBancaria::Carregar(Connection& aConexao, int aEmpresa, const TFiltroMovimentacoes& f)
{
    QString filtros;
    Params p = {{QStringLiteral("EMPRESA"), aEmpresa},
                {QStringLiteral("DATA_INICIAL"), f.Inicial},
                {QStringLiteral("DATA_FINAL"), f.Final}};
    if (f.Conta > 0) {
        filtros += QStringLiteral(" AND M.CTA_CORRENTE = :CONTA");
        p.emplace_back(QStringLiteral("CONTA"), f.Conta);
    }
    if (f.TipoMovimentacao == 1 || f.TipoMovimentacao == 2) {
        filtros += QStringLiteral(" AND M.DC = :DC");
        p.emplace_back(QStringLiteral("DC"), f.TipoMovimentacao == 1 ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO"));
    }
    if (f.TipoOperacao == 1)
        filtros += QStringLiteral(" AND M.VLR_CREDITO > 0");
    else if (f.TipoOperacao == 2)
        filtros += QStringLiteral(" AND M.VLR_DEBITO > 0");
    else if (f.TipoOperacao == 3)
        // What the "Operação" column calls "TRANSFERÊNCIA": a row without either amount.
        filtros += QStringLiteral(" AND COALESCE(M.VLR_CREDITO, 0) = 0 AND COALESCE(M.VLR_DEBITO, 0) = 0");
    if (f.ApenasConciliados) filtros += QStringLiteral(" AND M.EFETIVADO = 'SIM'");
    // The same test as the statement's ESTORNADO column, so the filter keeps exactly the rows
    // shown as "SIM".
    if (f.ApenasEstornados) filtros += QStringLiteral(" AND M.OBSERVACOES LIKE '%ESTORNADO%'");

    QString sql = kSqlMovimentacoes;
    // Works on a copy, as the constant serves every call.
    sql.replace(kMarcador, filtros);
    Query q(aConexao, sql);
    q.bind(p).open();
    QList<TLinhaMovimentacao> r;
    while (q.next()) {
        TLinhaMovimentacao l;
        l.ID = q.value(0).toInt();
        l.Data = q.value(1).toDate();
        l.TipoMovimentacao = q.value(2).toString();
        const Money credito = q.value(3).toMoney();
        const Money debito = q.value(4).toMoney();
        // The credit is tested before the debit, in the same order as the statement's VALOR
        // column, so label and amount agree: credit 0 and debit 50 give "SAÍDA" with 50, and
        // neither above zero gives "TRANSFERÊNCIA" with 0.
        l.TipoOperacao = credito > Money()  ? QStringLiteral("ENTRADA")
                         : debito > Money() ? QStringLiteral("SAÍDA")
                                            : QStringLiteral("TRANSFERÊNCIA");
        l.Conta = q.value(5).toString();
        l.Valor = q.value(6).toMoney();
        l.Documento = q.value(7).toString();
        l.Conciliado = q.value(8).toString();
        l.Estornado = q.value(9).toString();
        l.Historico = q.value(10).toString();
        // This column and the next two are constant empty texts in the statement. They still hold
        // positions 11 to 13, and the reads here go by position, so a change to the SELECT list
        // must be followed here.
        l.ContaDestino = q.value(11).toString();
        l.Pessoa = q.value(12).toString();
        l.FormaPagamento = q.value(13).toString();
        r.append(l);
    }
    return r;
}

// Sums only the rows passed in, so a filtered list gives filtered totals. The side comes from the
// row's DC text, not from TipoOperacao; a row whose DC is neither of the two counts in neither
// total.
TTotaisMovimentacao TMovimentacaoBancaria::Totais(const QList<TLinhaMovimentacao>& aLinhas)
{
    TTotaisMovimentacao t;
    for (const auto& l : aLinhas) {
        if (l.TipoMovimentacao == u"CREDITO")
            t.Entradas += l.Valor;
        else if (l.TipoMovimentacao == u"DEBITO")
            t.Saidas += l.Valor;
    }
    return t;
}

// Derived from the highest movement code of all companies: 41 gives "DOC42". MAX over an empty
// table is NULL, which gives "DOC1".
QString TMovimentacaoBancaria::ProximoDocumento(Connection& aConexao)
{
    const auto ultimo = aConexao.scalar(QStringLiteral("SELECT MAX(CODIGO) AS ULTIMO FROM CONTA_CORRENTE_MOVIMENTO"));
    return ultimo.isNull() ? QStringLiteral("DOC1") : QStringLiteral("DOC%1").arg(ultimo.toInt() + 1);
}

// Points are dropped as thousands separators and the comma is the decimal mark: "1.234,56" reads
// as 1234.56, but "10.50" reads as 1050. Returns nullopt for an empty or unreadable text; the sign
// is left for the caller to judge.
std::optional<Money> TMovimentacaoBancaria::LerValor(const QString& aTexto)
{
    QString t = aTexto.trimmed();
    t.remove(QLatin1Char('.'));
    if (t.isEmpty()) return std::nullopt;
    // Rounded once to centavos (ABNT NBR 5891) on the value as typed: the digits past the fourth
    // decimal only say whether a 5 at the third is exactly half.
    const qsizetype virgula = t.indexOf(QLatin1Char(','));
    bool alemDoQuarto = false;
    // More than four decimals: the surplus is cut before parsing, so its characters are checked
    // here, or "1,2345x" would pass as a number.
    if (virgula >= 0 && t.size() - virgula - 1 > 4) {
        const QString resto = t.mid(virgula + 5);
        for (const QChar c : resto) {
            if (!c.isDigit()) return std::nullopt;
            if (c != u'0') alemDoQuarto = true;
        }
        t.truncate(virgula + 5);
    }
    auto valor = Money::tryParse(t);
    if (!valor) return std::nullopt;
    // scaled() counts ten-thousandths, so the remainder by 100 is the third and fourth decimals,
    // and 50 is an exact half. One unit away from zero breaks a false tie: "0,12501" is cut to
    // 1250, becomes 1251 and rounds to 0.13, where 1250 alone would go to the even 0.12. The
    // remainder takes the value's sign, hence the test for -50.
    const std::int64_t quarto = valor->scaled() % 100;
    if (alemDoQuarto && (quarto == 50 || quarto == -50))
        *valor = Money::fromScaled(valor->scaled() + (valor->isNegative() ? -1 : 1));
    return valor->rounded(2);
}

// Returns the first refusal found, with the field it concerns, so the order of the tests decides
// which message appears. Today's date is accepted.
std::optional<TRecusaLancamento> TMovimentacaoBancaria::ValidarLancamento(const TDadosLancamento& d, const QDate& aHoje)
{
    if (d.Data > aHoje)
        return TRecusaLancamento{QStringLiteral("A data não pode ser superior à data atual."), TCampoLancamento::Data};
    if (d.Conta <= 0) return TRecusaLancamento{QStringLiteral("Selecione uma conta bancária."), TCampoLancamento::Conta};
    if (auto r = validarValor(d.Valor, QStringLiteral("Informe o valor da movimentação."))) return r;
    if (d.Historico.trimmed().isEmpty())
        return TRecusaLancamento{QStringLiteral("Informe o histórico da movimentação."), TCampoLancamento::Historico};
    return std::nullopt;
}

int TMovimentacaoBancaria::Lancar(Connection& aConexao, const TContextoFinanceiro& c, const TDadosLancamento& d)
{
    // Validated again here, so a caller that skipped ValidarLancamento still posts nothing
    // invalid.
    if (auto r = ValidarLancamento(d, QDate::currentDate())) throw recusa(*r);
    TLancamentoBanco l;
    l.Empresa = c.Empresa;
    l.Conta = d.Conta;
    l.Data = d.Data;
    l.Sentido = d.Credito ? TSentido::Credito : TSentido::Debito;
    // Dereferenced without a test because the validation above has already read this same text
    // successfully.
    l.Valor = *LerValor(d.Valor);
    l.Documento = d.Documento;
    l.Historico = d.Historico;
    l.Observacoes = d.Observacoes;
    l.Efetivado = d.Efetivar;
    l.Usuario = c.Usuario;
    l.Terminal = c.Terminal;
    l.Origem = TOrigemLancamento::Lancamento;
    return TSaldosFinanceiros::LancarBanco(aConexao, l).Codigo;
}

std::optional<TRecusaLancamento> TMovimentacaoBancaria::ValidarTransferencia(const TDadosTransferencia& d, const QDate& aHoje)
{
    if (d.Data > aHoje)
        return TRecusaLancamento{QStringLiteral("A data não pode ser superior à data atual."), TCampoLancamento::Data};
    if (d.Origem <= 0) return TRecusaLancamento{QStringLiteral("Selecione a conta de origem."), TCampoLancamento::Conta};
    if (d.Destino <= 0) return TRecusaLancamento{QStringLiteral("Selecione a conta de destino."), TCampoLancamento::Destino};
    // Transferir relies on this: its two locks and its two entries assume distinct accounts.
    if (d.Origem == d.Destino)
        return TRecusaLancamento{QStringLiteral("A conta de origem e destino devem ser diferentes."), TCampoLancamento::Destino};
    if (auto r = validarValor(d.Valor, QStringLiteral("Informe o valor da transferência."))) return r;
    if (d.Historico.trimmed().isEmpty())
        return TRecusaLancamento{QStringLiteral("Informe o histórico da transferência."), TCampoLancamento::Historico};
    return std::nullopt;
}

// "TRANSF" and 14 digits, down to the second with a 24-hour clock: 20 characters in all.
QString TMovimentacaoBancaria::DocumentoTransferencia(const QDateTime& aAgora)
{
    return QStringLiteral("TRANSF") + aAgora.toString(QStringLiteral("yyyyMMddhhmmss"));
}

// Moves an amount as two ledger entries, a debit at the origin and a credit at the destination,
// under one guard committed only after both. Validation comes before the guard opens; the balance
// can only be judged inside it, once the accounts are locked.
void TMovimentacaoBancaria::Transferir(Connection& aConexao, const TContextoFinanceiro& c, const TDadosTransferencia& d)
{
    if (auto r = ValidarTransferencia(d, QDate::currentDate())) throw recusa(*r);
    const Money valor = *LerValor(d.Valor);
    const QString documento = DocumentoTransferencia(QDateTime::currentDateTime());
    TransactionGuard posting(aConexao);
    // Both accounts taken in the order of their codes; the origin's balance as it is now.
    const int primeira = std::min(d.Origem, d.Destino);
    const int segunda = std::max(d.Origem, d.Destino);
    // The fixed order prevents a deadlock: transfers from 3 to 7 and from 7 to 3 both ask for 3
    // first, so neither holds one account while waiting for the other.
    const Money saldoPrimeira = TSaldosFinanceiros::SaldoBancoBloqueado(aConexao, c.Empresa, primeira);
    const Money saldoSegunda = TSaldosFinanceiros::SaldoBancoBloqueado(aConexao, c.Empresa, segunda);
    // From 7 to 3, the first account locked is the destination, so the origin's balance is the
    // second one read.
    const Money saldoOrigem = d.Origem == primeira ? saldoPrimeira : saldoSegunda;
    // The whole balance may be transferred: 100.00 out of 100.00 passes.
    if (valor > saldoOrigem)
        throw recusa(TRecusaLancamento{QStringLiteral("Saldo insuficiente na conta de origem."), TCampoLancamento::Valor});
    const QString nomeOrigem = nomeConta(aConexao, c.Empresa, d.Origem);
    const QString nomeDestino = nomeConta(aConexao, c.Empresa, d.Destino);

    TLancamentoBanco l;
    l.Empresa = c.Empresa;
    l.Data = d.Data;
    l.Valor = valor;
    l.Documento = documento;
    l.Observacoes = d.Observacoes;
    l.Usuario = c.Usuario;
    l.Terminal = c.Terminal;
    l.Origem = TOrigemLancamento::Transferencia;
    // Drawn once and kept for both entries, which ties the debit and the credit to the same
    // posting.
    l.IdOrigem = TSaldosFinanceiros::NovaPostagem(aConexao);
    l.Conta = d.Origem;
    l.Sentido = TSentido::Debito;
    l.Historico = QStringLiteral("TRANSFERÊNCIA PARA: ") + nomeDestino + QStringLiteral(" - ") + d.Historico;
    TSaldosFinanceiros::LancarBanco(aConexao, l);
    // The same record is reused: only account, direction and history change, so date, amount,
    // document and posting number are identical on both sides.
    l.Conta = d.Destino;
    l.Sentido = TSentido::Credito;
    l.Historico = QStringLiteral("TRANSFERÊNCIA DE: ") + nomeOrigem + QStringLiteral(" - ") + d.Historico;
    TSaldosFinanceiros::LancarBanco(aConexao, l);
    posting.commit();
}

void TMovimentacaoBancaria::Efetivar(Connection& aConexao, int aEmpresa, int aMovimento)
{
    TSaldosFinanceiros::EfetivarBanco(aConexao, aEmpresa, aMovimento);
}

// Gives nullopt when the company has no movement of that code. The inner join also requires the
// movement's account to exist.
std::optional<TDetalheMovimentacao> TMovimentacaoBancaria::Detalhe(Connection& aConexao, int aEmpresa, int aMovimento)
{
    Query q(aConexao, QStringLiteral("SELECT M.CODIGO, M.DATA, M.DC, M.VLR_CREDITO, M.VLR_DEBITO, M.DOCUMENTO, M.HISTORICO, "
                                     "M.OBSERVACOES, M.EFETIVADO, M.ID_USUARIO, M.NOME_TERMINAL, M.DATA_CRIACAO, "
                                     "M.DATA_ATUALIZACAO, CC.NOME_CORRENTISTA AS CONTA, CC.BANCO, CC.AGENCIA, CC.CTA_CORRENTE "
                                     "FROM CONTA_CORRENTE_MOVIMENTO M JOIN CONTA_CORRENTE CC ON CC.CODIGO = M.CTA_CORRENTE "
                                     "WHERE M.CODIGO = :CODIGO AND M.EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("CODIGO"), aMovimento).bind(QStringLiteral("EMPRESA"), aEmpresa).open();
    if (!q.next()) return std::nullopt;
    TDetalheMovimentacao d;
    d.Codigo = q.value(0).toInt();
    d.Data = q.value(1).toDate();
    d.DC = q.value(2).toString();
    d.Credito = q.value(3).toMoney();
    d.Debito = q.value(4).toMoney();
    d.Documento = q.value(5).toString();
    d.Historico = q.value(6).toString();
    d.Observacoes = q.value(7).toString();
    d.Efetivado = q.value(8).toString();
    d.Usuario = q.value(9).toInt();
    d.Terminal = q.value(10).toString();
    d.Criacao = q.value(11).toDateTime();
    d.Atualizacao = q.value(12).toDateTime();
    d.Conta = q.value(13).toString();
    // Only a NULL bank is left blank here; a stored 0 shows as "0", unlike in Contas.
    d.Banco = q.value(14).isNull() ? QString() : QString::number(q.value(14).toInt());
    d.Agencia = q.value(15).toString();
    d.ContaCorrente = q.value(16).toString();
    return d;
}
