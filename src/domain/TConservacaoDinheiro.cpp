// The money check across holders.
#include "domain/TConservacaoDinheiro.h"

#include "domain/TDinheiroNFe.h"
#include "domain/TErrosDominio.h"
#include "domain/TEstornoVenda.h"
#include "domain/TInvariantesFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"

#include "platform/db/CommitChecks.h"

#include "platform/db/ExactSum.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <utility>

using zorv::Money;
using zorv::MoneySum;
using zorv::db::Connection;
using zorv::db::Params;
using zorv::db::Query;
using zorv::db::Value;

namespace {

using Chave = std::pair<QString, int>; // ORIGEM, ID_ORIGEM

// The net of one posting and the number of rows behind it. The net is signed: money that entered
// the holders is positive, money that left them is negative.
struct Soma {
    MoneySum valor;
    // Counts rows that add nothing to valor as well, since pernas() returns a cancelled or
    // unconfirmed row with zeros instead of leaving it out.
    int linhas = 0;
};

// An amount as the report writes it.
QString texto(const MoneySum& v)
{
    return v.format(2);
}

// The rows the holders moved, as ORIGEM, ID_ORIGEM, CREDITO, DEBITO: a register row counts as
// its drawer's cash does, a safe row as the safe's balance, a bank row as the account's balance.
// Each condition chooses its table's rows, over its alias (M register, S safe, B bank).
QString pernas(const QString& ondeCaixa, const QString& ondeCofre, const QString& ondeBanco)
{
    // The tests on status sit in the CASE of each amount and not in the WHERE, so a row that does
    // not count still brings its posting's key, with zeros. UNION ALL is needed: a plain UNION
    // would merge two equal rows, and two credits of 50,00 in one posting would add up to 50,00
    // instead of 100,00. The three SELECTs must keep the same column order, because the callers
    // name the columns by the first one.
    return QStringLiteral(
               "SELECT M.ORIGEM, M.ID_ORIGEM, CASE WHEN M.ESPECIE = 'DINHEIRO' AND M.STATUS_MOVIMENTO = 'ATIVO' "
               "AND M.ESTORNADO = 'NAO' THEN COALESCE(M.VLR_CREDITO, 0) ELSE 0 END AS CREDITO, CASE WHEN M.ESPECIE = "
               "'DINHEIRO' AND M.STATUS_MOVIMENTO = 'ATIVO' AND M.ESTORNADO = 'NAO' THEN COALESCE(M.VLR_DEBITO, 0) "
               "ELSE 0 END AS DEBITO "
               "FROM CAIXA_MOVIMENTO M WHERE %1 "
               "UNION ALL "
               "SELECT S.ORIGEM, S.ID_ORIGEM, CASE WHEN S.ESPECIE = 'DINHEIRO' AND S.CONFERIDO = 'SIM' "
               "THEN COALESCE(S.VL_CREDITO, 0) ELSE 0 END, CASE WHEN S.ESPECIE = 'DINHEIRO' AND S.CONFERIDO = 'SIM' "
               "THEN COALESCE(S.VL_DEBITO, 0) ELSE 0 END "
               "FROM COFRE_MOVIMENTO S WHERE %2 "
               "UNION ALL "
               "SELECT B.ORIGEM, B.ID_ORIGEM, CASE WHEN B.EFETIVADO = 'SIM' THEN COALESCE(B.VLR_CREDITO, 0) ELSE 0 END, "
               "CASE WHEN B.EFETIVADO = 'SIM' THEN COALESCE(B.VLR_DEBITO, 0) ELSE 0 END "
               "FROM CONTA_CORRENTE_MOVIMENTO B WHERE %3")
        .arg(ondeCaixa, ondeCofre, ondeBanco);
}

// What each holder's rows moved, by posting.
QMap<Chave, Soma> movimentos(Connection& c, int empresa)
{
    // Credits and debits summed apart: no row's difference is taken before the exact sum.
    const QString sql = QStringLiteral("SELECT ORIGEM, ID_ORIGEM, %1, %2, COUNT(*) FROM (%3) GROUP BY ORIGEM, ID_ORIGEM")
                            .arg(zorv::db::exactSum(QStringLiteral("CREDITO")), zorv::db::exactSum(QStringLiteral("DEBITO")),
                                 pernas(QStringLiteral("(:E1 = 0 OR M.EMPRESA = :E1) AND M.ORIGEM IS NOT NULL"),
                                        QStringLiteral("(:E2 = 0 OR S.ID_EMPRESA = :E2) AND S.ORIGEM IS NOT NULL"),
                                        QStringLiteral("(:E3 = 0 OR B.EMPRESA = :E3) AND B.ORIGEM IS NOT NULL")));
    // Rows with a null ORIGEM are left out here, and Verificar counts them on their own. Company 0
    // turns the three company filters off and reads the rows of all companies.
    Query q(c, sql);
    q.bind({{QStringLiteral("E1"), empresa}, {QStringLiteral("E2"), empresa}, {QStringLiteral("E3"), empresa}}).open();
    // Each exact sum takes two result columns, so 2 and 3 are the credits, 4 and 5 the debits and
    // 6 the row count. A column added to the SELECT shifts these positions. The map is ordered by
    // ORIGEM and then by ID_ORIGEM.
    QMap<Chave, Soma> r;
    while (q.next())
        r.insert(
            {q.value(0).toString().trimmed(), q.value(1).toInt()},
            {zorv::db::exactSumOf(q.value(2), q.value(3)) - zorv::db::exactSumOf(q.value(4), q.value(5)), q.value(6).toInt()});
    return r;
}

// The rows of sales written before rows named their posting ("ANTERIOR": the schema update
// marked so every row it found, and a cancellation reverses such a row as one), by sale, counted
// as the holders count them: a register's cash rows by the sale they name (ID_VENDA); a bank row
// by the keys the sale's issuers wrote and its cancellation finds it by (TEstornoVenda: the
// counter's DOCUMENTO, the NF-e's HISTORICO, the reversal's HISTORICO). A sale's rows of its own
// posting and its older ones together hold what the sale says. `tipos` gives each sale's
// TIPO_NF; aVenda above 0 reads that sale's rows alone.
QHash<int, MoneySum> anteriores(Connection& c, int empresa, const QHash<int, QString>& tipos, int aVenda = 0)
{
    // Filled in two passes, register rows first and bank rows second, both adding to the same
    // sale. A sale without older rows has no entry, and the callers read it with value(), which
    // then gives zero.
    QHash<int, MoneySum> r;
    {
        // Used inside the sums and not as a filter, the same three tests that pernas() applies to
        // a register row. They must stay equal to those, or a sale's older rows would be counted
        // by another rule than its posted ones.
        const QString dinheiro =
            QStringLiteral("M.ESPECIE = 'DINHEIRO' AND M.STATUS_MOVIMENTO = 'ATIVO' AND M.ESTORNADO = 'NAO'");
        // One sale's rows through its index (ID_VENDA); every sale's by the marked ones. The
        // mark itself is no filter worth an index once most old rows carry it.
        Query q(
            c,
            QStringLiteral("SELECT M.ID_VENDA, %1, %2 FROM CAIXA_MOVIMENTO M WHERE %3 AND (:E = 0 OR M.EMPRESA = :E) "
                           "GROUP BY M.ID_VENDA")
                .arg(zorv::db::exactSum(QStringLiteral("CASE WHEN %1 THEN COALESCE(M.VLR_CREDITO, 0) ELSE 0 END").arg(dinheiro)),
                     zorv::db::exactSum(QStringLiteral("CASE WHEN %1 THEN COALESCE(M.VLR_DEBITO, 0) ELSE 0 END").arg(dinheiro)),
                     aVenda > 0 ? QStringLiteral("M.ID_VENDA = :V AND M.ORIGEM || '' = 'ANTERIOR'")
                                : QStringLiteral("M.ORIGEM = 'ANTERIOR' AND M.ID_VENDA > 0")));
        Params pc{{QStringLiteral("E"), empresa}};
        // The parameter V exists only in the text built for a single sale, so it is bound only in
        // that case.
        if (aVenda > 0) pc.push_back({QStringLiteral("V"), aVenda});
        q.bind(pc).open();
        while (q.next())
            r[q.value(0).toInt()] += zorv::db::exactSumOf(q.value(1), q.value(2)) - zorv::db::exactSumOf(q.value(3), q.value(4));
    }
    // The full texts a sale's bank rows can have as HISTORICO. A row is accepted only when its
    // text equals one of them, so the number found by the pattern below is just a candidate.
    const auto historicos = [](int venda) {
        return QStringList{TEstornoVenda::HistoricoPixNFe(venda), TEstornoVenda::HistoricoPagamentoPixNFe(venda),
                           TEstornoVenda::HistoricoEstornoPix(venda)};
    };
    // The candidates by the keys' shapes, each then matched against the keys of the sale it names.
    Params p{{QStringLiteral("E"), empresa}};
    // The condition that picks the bank rows. For one sale it lists exact documents; for all sales
    // it is a wide filter on the shape of the texts, which lets through rows that the loop below
    // then discards.
    QString chaves;
    if (aVenda > 0) {
        QStringList marcas;
        const QStringList documentos = TEstornoVenda::DocumentosBanco(tipos.value(aVenda), aVenda);
        // One placeholder for each document the sale may have used: with two documents the list
        // becomes :D0,:D1 followed by the subquery on the note's number.
        for (int i = 0; i < documentos.size(); ++i) {
            marcas << QStringLiteral(":D%1").arg(i);
            p.push_back({QStringLiteral("D%1").arg(i), documentos[i]});
        }
        // The NF-e's PIX rows and their reversals carry the note's number as DOCUMENTO: all of
        // this sale's rows are found through the DOCUMENTO index, matched by HISTORICO below.
        marcas << QStringLiteral("(SELECT CAST(NUMERO_NOTAFISCAL AS VARCHAR(20)) FROM VENDAS WHERE CODIGO = :V)");
        p.push_back({QStringLiteral("V"), aVenda});
        // The mark is compared through an expression instead of the bare column, as in the
        // register query, so that an index on ORIGEM is not used and the search goes by DOCUMENTO.
        chaves = QStringLiteral("DOCUMENTO IN (%1) AND ORIGEM || '' = 'ANTERIOR'").arg(marcas.join(u','));
    } else {
        // Without a sale to look for there are no exact keys to list. CONTAINING ignores case, so
        // this takes in more rows than the patterns accept; being too wide costs time only, while
        // being too narrow would lose a sale's money.
        chaves = QStringLiteral("ORIGEM = 'ANTERIOR' AND (DOCUMENTO CONTAINING ': ' OR HISTORICO CONTAINING 'VENDA')");
    }
    Query q(c, QStringLiteral("SELECT TRIM(DOCUMENTO), TRIM(HISTORICO), CASE WHEN EFETIVADO = 'SIM' THEN "
                              "COALESCE(VLR_CREDITO, 0) ELSE 0 END, CASE WHEN EFETIVADO = 'SIM' THEN COALESCE(VLR_DEBITO, 0) "
                              "ELSE 0 END FROM CONTA_CORRENTE_MOVIMENTO WHERE (:E = 0 OR EMPRESA = :E) AND %1")
                   .arg(chaves));
    q.bind(p).open();
    // Anchored at both ends: the whole document must be capitals, a colon, a space and digits.
    // "ABC: 120" gives 120, while "ABC: 120 X" gives no match and leaves the row to its HISTORICO.
    static const QRegularExpression documento(QStringLiteral("^[A-Z]+: (\\d+)$"));
    // Not anchored, so it finds "VENDA: 57" or "VENDA CANCELADA: 57" inside a longer text. The
    // comparison with the sale's full texts is what decides afterwards.
    static const QRegularExpression historico(QStringLiteral("VENDA(?: CANCELADA)?: (\\d+)"));
    while (q.next()) {
        const QString d = q.value(0).toString();
        const QString h = q.value(1).toString();
        // Stays 0 while no sale has claimed the row; a row that ends with 0 belongs to no sale and
        // is not added anywhere.
        int venda = 0;
        if (const QRegularExpressionMatch m = documento.match(d); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            // The number alone proves nothing, because another kind of document may have the same
            // shape. The text must be among the documents of that sale, and these depend on its
            // TIPO_NF, which is why the caller has to supply tipos.
            if (TEstornoVenda::DocumentosBanco(tipos.value(n), n).contains(d)) venda = n;
        }
        // HISTORICO is tried only when DOCUMENTO named no sale. The row is thus added to one sale
        // at most, even when both of its texts would match.
        if (venda == 0) {
            if (const QRegularExpressionMatch m = historico.match(h); m.hasMatch()) {
                const int n = m.captured(1).toInt();
                if (historicos(n).contains(h)) venda = n;
            }
        }
        // When one sale is asked for, the search by the note's number can also bring rows of other
        // sales that share the DOCUMENTO. They are dropped here.
        if (venda > 0 && (aVenda <= 0 || venda == aVenda))
            r[venda] += MoneySum(q.value(2).toMoney()) - MoneySum(q.value(3).toMoney());
    }
    return r;
}

// What an NF-e's payment moved into the holders once it was issued, by what its operation says
// (TDinheiroNFe): its total received, its total paid out (a negative amount), or nothing for an
// operation that carries no payment. Before its issue, and for a payment that reaches no holder
// the check counts (a card, store credit), nothing.
MoneySum esperadoNFe(Connection& c, int venda, const MoneySum& movido, Money total)
{
    // Nothing moved means nothing is expected, and the note's operation is not looked up. For an
    // NF-e that did move money the expected amount is its whole total, never a part of it.
    if (movido.isZero()) return MoneySum();
    // The sign follows the direction of the money. For a total of 150,00, Recebe expects 150,00
    // and Paga expects -150,00, so a payment out recorded as money in is a difference of 300,00.
    // With Nenhum the expected amount is zero and whatever moved shows up as a violation.
    switch (TDinheiroNFe::DaNota(c, venda)) {
    case TSentidoDinheiroNFe::Recebe: return MoneySum(total.rounded(2));
    case TSentidoDinheiroNFe::Paga: return -MoneySum(total.rounded(2));
    case TSentidoDinheiroNFe::Nenhum: break;
    }
    return MoneySum();
}

// A list of the keys of a query's first column.
QSet<int> codigos(Connection& c, const QString& sql, int empresa)
{
    // The SQL passed in must contain the parameter E, which is bound to the company. Repeated keys
    // come out once, since the result is a set.
    Query q(c, sql);
    q.bind(QStringLiteral("E"), empresa).open();
    QSet<int> r;
    while (q.next()) r.insert(q.value(0).toInt());
    return r;
}

} // namespace

QString TConservacao::Relatorio() const
{
    // One line for each kind in the order of Origens, then the line of differences and card fees,
    // then one line for each violation. The lines are joined by line breaks, with none after the
    // last.
    QStringList linhas;
    for (const TTotalOrigem& o : Origens)
        linhas << QStringLiteral("%1: %2 lançamentos, movimentado %3, esperado %4")
                      .arg(o.Origem)
                      .arg(o.Lancamentos)
                      .arg(texto(o.Movimentado), texto(o.Esperado));
    linhas
        << QStringLiteral("diferenças de conferência %1, taxas de cartão em lote %2").arg(texto(Diferencas), texto(TaxasCartao));
    for (const QString& v : Violacoes) linhas << QStringLiteral("VIOLAÇÃO: ") + v;
    return linhas.join(u'\n');
}

// Reads the movements once and then goes through the kinds one by one, each section taking out of
// porOrigem the postings it can explain. The order matters: the unknown kinds are looked for
// before any section runs, and what remains at the end is reported as money without a source.
// Violations are collected and returned, not thrown.
TConservacao TConservacaoDinheiro::Verificar(Connection& aConexao, int aEmpresa)
{
    namespace O = TOrigemLancamento;
    TConservacao r;
    // Shared by the queries of this method that filter by company. Each of them writes the filter
    // as :E = 0 OR the company column, so 0 checks all companies together.
    const Params pe{{QStringLiteral("E"), aEmpresa}};
    const QMap<Chave, Soma> mov = movimentos(aConexao, aEmpresa);

    // Totals by kind; `esperado` is filled below, kind by kind.
    QMap<QString, TTotalOrigem> totais;
    for (auto it = mov.cbegin(); it != mov.cend(); ++it) {
        TTotalOrigem& t = totais[it.key().first];
        t.Origem = it.key().first;
        t.Movimentado += it.value().valor;
        // A positive ID_ORIGEM names one posting, however many rows it has. Zero or less names
        // none, so its rows are counted one by one: a transfer 7 with two rows counts as 1, while
        // three rows under key 0 count as 3.
        t.Lancamentos += it.key().second > 0 ? 1 : it.value().linhas;
    }
    // Creates the kind's entry when no row of that kind was moved. A kind that was expected to
    // move money but did not therefore still appears in the report, with its moved total at zero.
    const auto esperar = [&totais](const QString& origem, const MoneySum& valor) {
        TTotalOrigem& t = totais[origem];
        t.Origem = origem;
        t.Esperado += valor;
    };
    // The rows of one kind by key, taken out as they are checked: what is left had no source.
    QHash<QString, QMap<int, MoneySum>> porOrigem;
    for (auto it = mov.cbegin(); it != mov.cend(); ++it) porOrigem[it.key().first][it.key().second] += it.value().valor;
    // Removes the amount while returning it, and gives zero when the key is absent. Each key can
    // be asked for once only: a second call would return zero and look like money that never
    // arrived.
    const auto tirar = [&porOrigem](const QString& origem, int id) { return porOrigem[origem].take(id); };

    // Rows without a posting, and kinds nobody writes.
    for (const auto& [tabela, empresa] : {std::pair{QStringLiteral("CAIXA_MOVIMENTO"), QStringLiteral("EMPRESA")},
                                          std::pair{QStringLiteral("COFRE_MOVIMENTO"), QStringLiteral("ID_EMPRESA")},
                                          std::pair{QStringLiteral("CONTA_CORRENTE_MOVIMENTO"), QStringLiteral("EMPRESA")}}) {
        // These rows never reached movimentos(), so this count is the only trace of them. The
        // company column is passed along with the table because the safe's table calls it
        // ID_EMPRESA.
        const int n =
            aConexao
                .scalar(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (:E = 0 OR %2 = :E) AND ORIGEM IS NULL").arg(tabela, empresa),
                    pe)
                .toInt();
        if (n > 0) r.Violacoes << QStringLiteral("%1 linhas de %2 sem o lançamento a que pertencem").arg(n).arg(tabela);
    }
    // A new kind of posting must be added here, given a section below, and given a branch in
    // VerificarLancamento. Otherwise it is reported as unknown, and any amount it moved is
    // reported again at the end as having no source.
    const QSet<QString> conhecidas{O::Venda,         O::TituloReceber,   O::TituloPagar, O::Cartao,        O::Lancamento,
                                   O::AberturaCofre, O::TransporteCofre, O::Conferencia, O::AberturaCaixa, O::Sangria,
                                   O::Suprimento,    O::Transferencia,   O::Anterior};
    for (auto it = porOrigem.cbegin(); it != porOrigem.cend(); ++it)
        if (!conhecidas.contains(it.key()))
            r.Violacoes << QStringLiteral("lançamentos de origem desconhecida \"%1\"").arg(it.key());

    // Movements between holders: each adds up to nothing.
    for (const QString& origem : {O::Sangria, O::Suprimento, O::Transferencia, O::AberturaCaixa}) {
        // Transfer 7 that takes 100,00 from one account and puts 100,00 in another adds up to
        // 0,00. If only 90,00 arrives the sum is -10,00 and is reported as lost; a positive sum is
        // reported as created.
        const QMap<int, MoneySum> lados = porOrigem.value(origem);
        for (auto it = lados.cbegin(); it != lados.cend(); ++it)
            if (!it.value().isZero())
                r.Violacoes << QStringLiteral("%1 %2: os lados somam %3 em vez de 0,00 (dinheiro %4)")
                                   .arg(origem)
                                   .arg(it.key())
                                   .arg(texto(it.value()),
                                        it.value() > MoneySum() ? QStringLiteral("criado") : QStringLiteral("perdido"));
        // The expected total is zero even when a side is missing, so the difference also shows in
        // the kind's totals and not just in the violation.
        esperar(origem, MoneySum());
        porOrigem.remove(origem);
    }

    // Sales: the cash kept and the PIX received, once posted; nothing once cancelled. A sale's
    // rows older than the postings count with its own: the posting is owed what they lack.
    {
        // What is needed of each sale to know its expected money: recebido is its cash plus its
        // PIX, total is the note's total, used for an NF-e only, and registrado says whether
        // PGTO_REGISTRADO is filled.
        struct Venda {
            int codigo;
            QString situacao, tipo;
            bool registrado;
            Money recebido, total;
        };
        // The sales are read to the end before any is checked, because anteriores() needs the type
        // of every sale to recognise the older bank rows.
        std::vector<Venda> vendas;
        QHash<int, QString> tipos;
        {
            Query q(aConexao, QStringLiteral("SELECT CODIGO, TRIM(COALESCE(STATUS, '')), TRIM(COALESCE(TIPO_NF, '')), "
                                             "PGTO_REGISTRADO, COALESCE(VALORDINHEIRO, 0) + COALESCE(VLR_PIX, 0), "
                                             "COALESCE(TOTAL_NF, 0) FROM VENDAS WHERE (:E = 0 OR EMPRESA = :E)"));
            q.bind(pe).open();
            while (q.next()) {
                vendas.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), !q.value(3).isNull(),
                                  q.value(4).toMoney(), q.value(5).toMoney()});
                tipos.insert(vendas.back().codigo, vendas.back().tipo);
            }
        }
        // One search serves all the sales, so the loop below does not query the older rows again
        // for each of them.
        const QHash<int, MoneySum> antigas = anteriores(aConexao, aEmpresa, tipos);
        for (const Venda& v : vendas) {
            const MoneySum anterior = antigas.value(v.codigo);
            const MoneySum movido = tirar(O::Venda, v.codigo) + anterior;
            MoneySum esperado;
            // Tested before the type, so a cancelled NF-e must come to zero as well. Credits and
            // their reversals may both be there, as long as they cancel out.
            if (v.situacao == u"CANCELADO") {
                esperado = Money();
            } else if (v.tipo == u"NFE") {
                // An NF-e posts its one payment when it is issued, as its operation says.
                esperado = esperadoNFe(aConexao, v.codigo, movido, v.total);
            } else if (v.registrado) {
                // A sale whose payment was not registered keeps the expected zero, so any money
                // found for it is a violation.
                esperado = v.recebido;
            }
            // The older rows are already totalled under their own kind, so only the remainder is
            // expected from the sale's posting. For a sale of 120,00 with an older row of 100,00,
            // the posting is expected to have brought 20,00; without the subtraction the 100,00
            // would be expected twice in the totals.
            esperar(O::Venda, esperado - anterior);
            if (movido != esperado)
                r.Violacoes << QStringLiteral("venda %1 (%2): o caixa e o banco receberam %3, a venda diz %4")
                                   .arg(v.codigo)
                                   .arg(v.situacao, texto(movido), texto(esperado));
        }
    }

    // Titles: a settled one brought (or took) what was paid, an open one nothing.
    for (const bool receber : {true, false}) {
        const QString origem = receber ? O::TituloReceber : O::TituloPagar;
        // Only titles settled through the register or the bank are read. Money moved by a title
        // that is open, or was settled some other way, is not taken out of porOrigem and is
        // reported by the last loop as having no source.
        Query q(aConexao, QStringLiteral("SELECT CODIGO, COALESCE(VALOR_PAGO, 0) FROM %1 WHERE (:E = 0 OR EMPRESA = :E) "
                                         "AND QUITADO = 'SIM' AND BANCO_CAIXA IN ('CAIXA', 'BANCO')")
                              .arg(receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR")));
        q.bind(pe).open();
        while (q.next()) {
            const int titulo = q.value(0).toInt();
            // A receivable paid with 80,00 expects 80,00 and a payable paid with 80,00 expects
            // -80,00, the same sign that credits minus debits give.
            const MoneySum esperado = receber ? MoneySum(q.value(1).toMoney()) : -MoneySum(q.value(1).toMoney());
            const MoneySum movido = tirar(origem, titulo);
            esperar(origem, esperado);
            if (movido != esperado)
                r.Violacoes << QStringLiteral("título %1 %2: o caixa e o banco movimentaram %3, o título diz %4")
                                   .arg(receber ? QStringLiteral("a receber") : QStringLiteral("a pagar"))
                                   .arg(titulo)
                                   .arg(texto(movido), texto(esperado));
        }
    }

    // Card companies' credits and the card rows that carry their keys.
    {
        // The card rows paid by one bank credit. baixadas is how many of them are settled, and
        // lote is true as soon as one of them has its LOTE_DOCUMENTO filled.
        struct Grupo {
            int linhas = 0, baixadas = 0;
            bool lote = false;
            MoneySum liquido;
        };
        QHash<int, Grupo> grupos;
        {
            Query q(aConexao, QStringLiteral("SELECT ID_MOVIMENTO_BANCO, COUNT(*), SUM(CASE WHEN QUITADO = 'SIM' THEN 1 ELSE 0 "
                                             "END), MAX(CASE WHEN COALESCE(LOTE_DOCUMENTO, '') = '' THEN 0 ELSE 1 END), %1 "
                                             "FROM FIN_CARTAO WHERE (:E = 0 OR EMPRESA = :E) AND ID_MOVIMENTO_BANCO IS NOT NULL "
                                             "GROUP BY ID_MOVIMENTO_BANCO")
                                  .arg(zorv::db::exactSum(QStringLiteral("COALESCE(VALOR_LIQUIDO, 0)"))));
            q.bind(pe).open();
            while (q.next())
                grupos.insert(q.value(0).toInt(), {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt() > 0,
                                                   zorv::db::exactSumOf(q.value(4), q.value(5))});
        }
        // Counts a settled card whose key is null as well, since a comparison with NULL never
        // finds a bank row. The bank row is looked for in all companies.
        const int semCredito =
            aConexao
                .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO C WHERE (:E = 0 OR C.EMPRESA = :E) AND C.QUITADO = 'SIM' "
                                       "AND NOT EXISTS(SELECT 1 FROM CONTA_CORRENTE_MOVIMENTO B WHERE B.CODIGO = "
                                       "C.ID_MOVIMENTO_BANCO)"),
                        pe)
                .toInt();
        if (semCredito > 0)
            r.Violacoes << QStringLiteral("%1 cartões baixados sem o crédito do banco que os pagou").arg(semCredito);
        Query q(aConexao, QStringLiteral("SELECT CODIGO, EFETIVADO, COALESCE(VLR_CREDITO, 0), COALESCE(VLR_DEBITO, 0) FROM "
                                         "CONTA_CORRENTE_MOVIMENTO WHERE (:E = 0 OR EMPRESA = :E) AND ORIGEM = 'CARTAO'"));
        q.bind(pe).open();
        while (q.next()) {
            const int movimento = q.value(0).toInt();
            // A credit not yet EFETIVADO is worth zero here, as it is in pernas(), so both
            // readings of the same row agree.
            const MoneySum credito = q.value(1).toString().trimmed() == u"SIM"
                                         ? MoneySum(q.value(2).toMoney()) - MoneySum(q.value(3).toMoney())
                                         : MoneySum();
            const Grupo g = grupos.value(movimento);
            // Starts equal to the credit, so a case that leaves it alone raises no second
            // violation below. That is what happens with open cards, where the number of open
            // cards is reported and not a difference of amounts.
            MoneySum esperado = credito;
            if (g.linhas == 0) {
                // No card carries this credit's key, so no money was due and the whole credit
                // counts as a difference in the totals.
                esperado = MoneySum();
                r.Violacoes << QStringLiteral("crédito de cartão %1 (%2) sem os cartões que o originaram")
                                   .arg(movimento)
                                   .arg(texto(credito));
            } else if (g.baixadas < g.linhas) {
                r.Violacoes
                    << QStringLiteral("crédito de cartão %1 com %2 cartões em aberto").arg(movimento).arg(g.linhas - g.baixadas);
            } else if (!g.lote) {
                // Outside a batch the credit must equal the cards' net amounts to the centavo.
                esperado = g.liquido;
            } else {
                // In a batch the credit may differ from the net of its cards, and the difference
                // is added to the fees instead of being reported. Cards with a net of 970,00
                // credited by 950,00 add 20,00. Only a credit of zero or less is a violation.
                r.TaxasCartao += g.liquido - credito;
                if (credito <= MoneySum())
                    r.Violacoes << QStringLiteral("lote de cartões %1 creditado por %2").arg(movimento).arg(texto(credito));
            }
            if (!g.lote && g.linhas > 0 && credito != esperado)
                r.Violacoes << QStringLiteral("crédito de cartão %1 de %2 para cartões de líquido %3")
                                   .arg(movimento)
                                   .arg(texto(credito), texto(esperado));
            esperar(O::Cartao, esperado);
        }
        // This section reads the bank rows directly and does not call tirar, so the kind is
        // removed as a whole. Left in place, its credits would be reported again as having no
        // source.
        porOrigem.remove(O::Cartao);
    }

    // The carry-over of each closed safe; no conference left waiting in one.
    {
        Query q(aConexao, QStringLiteral("SELECT C.CODIGO, TRIM(COALESCE(C.STATUS, '')), COALESCE(C.SALDO_FINAL, 0), "
                                         "(SELECT COUNT(*) FROM COFRE_MOVIMENTO M WHERE M.ID_COFRE = C.CODIGO AND "
                                         "M.CONFERIDO = 'NAO') FROM COFRE C WHERE (:E = 0 OR C.ID_EMPRESA = :E)"));
        q.bind(pe).open();
        while (q.next()) {
            const int cofre = q.value(0).toInt();
            const bool fechado = q.value(1).toString() == u"FECHADO";
            const Money saldo = q.value(2).toMoney();
            // Only a closed safe with a balance above zero passes something on. One closed with
            // 300,00 must have moved 300,00 under its own code; an open one, or one closed with
            // zero or less, must have moved nothing.
            const MoneySum esperado = fechado && saldo > Money() ? MoneySum(saldo) : MoneySum();
            const MoneySum movido = tirar(O::TransporteCofre, cofre);
            esperar(O::TransporteCofre, esperado);
            if (movido != esperado)
                r.Violacoes << QStringLiteral("cofre %1 (saldo %2): passou %3 ao cofre seguinte em vez de %4")
                                   .arg(cofre)
                                   .arg(texto(saldo), texto(movido), texto(esperado));
            if (fechado && q.value(3).toInt() > 0)
                r.Violacoes << QStringLiteral("cofre %1 fechado com %2 linhas de conferência à espera")
                                   .arg(cofre)
                                   .arg(q.value(3).toInt());
        }
    }

    // The cash of each closed register counted into the safe at its conference.
    {
        QHash<int, std::pair<MoneySum, MoneySum>> contados; // register -> VALOR_CAIXA, DIFERENCA of its confirmed cash
        {
            Query q(aConexao, QStringLiteral("SELECT ID_ORIGEM, %1, %2 FROM COFRE_MOVIMENTO WHERE (:E = 0 OR ID_EMPRESA = :E) "
                                             "AND ORIGEM = 'CONFERENCIA' AND ESPECIE = 'DINHEIRO' AND CONFERIDO = 'SIM' "
                                             "GROUP BY ID_ORIGEM")
                                  .arg(zorv::db::exactSum(QStringLiteral("COALESCE(VALOR_CAIXA, 0)")),
                                       zorv::db::exactSum(QStringLiteral("COALESCE(DIFERENCA, 0)"))));
            q.bind(pe).open();
            while (q.next())
                contados.insert(q.value(0).toInt(),
                                {zorv::db::exactSumOf(q.value(1), q.value(2)), zorv::db::exactSumOf(q.value(3), q.value(4))});
        }
        // All the registers are read, including those not yet conferred: for these the expected
        // amount is zero, so cash that reached the safe too early is found.
        Query q(aConexao, QStringLiteral("SELECT ID, COALESCE(CONFERIDO_COFRE, 'NAO'), COALESCE(VLR_CAIXA_DINHEIRO, 0) "
                                         "FROM CAIXA WHERE (:E = 0 OR EMPRESA = :E)"));
        q.bind(pe).open();
        while (q.next()) {
            const int caixa = q.value(0).toInt();
            const bool conferido = q.value(1).toString().trimmed() == u"SIM";
            const Money dinheiroCaixa = q.value(2).toMoney();
            const MoneySum movido = tirar(O::Conferencia, caixa);
            // A register without confirmed cash in the safe has no entry in contados and gives
            // zero for both amounts.
            const auto [valorCaixa, diferenca] = contados.value(caixa);
            MoneySum esperado;
            if (conferido) {
                // What goes into the safe is the register's amount corrected by the difference
                // found. With VALOR_CAIXA of 500,00 and DIFERENCA of -5,00 the safe must have
                // received 495,00, and -5,00 is added to the report's differences.
                esperado = valorCaixa + diferenca;
                r.Diferencas += diferenca;
                // A separate test from the one below, comparing the amount before the correction
                // with the cash the register closed with. The difference is thus never accepted in
                // place of missing cash, and one register can give both violations.
                if (dinheiroCaixa > Money() && valorCaixa != MoneySum(dinheiroCaixa))
                    r.Violacoes << QStringLiteral("caixa %1 conferido: entraram no cofre %2 dos %3 em dinheiro que fechou")
                                       .arg(caixa)
                                       .arg(texto(valorCaixa), texto(dinheiroCaixa));
            }
            esperar(O::Conferencia, esperado);
            if (movido != esperado)
                r.Violacoes << QStringLiteral("caixa %1: a conferência pôs %2 no cofre em vez de %3")
                                   .arg(caixa)
                                   .arg(texto(movido), texto(esperado));
        }
    }

    // No closed register moved after its closing.
    for (const TViolacaoInvariante& v : TInvariantesFinanceiros::CaixasFechados(aConexao, aEmpresa)) r.Violacoes << v.Texto;

    // Money brought in or taken out by hand: nothing to compare.
    for (const QString& origem : {O::Lancamento, O::AberturaCofre, O::Anterior}) {
        // Each amount is expected exactly as it was moved, which makes the two totals of these
        // kinds equal. Removing the kind afterwards keeps it out of the last loop.
        for (const MoneySum& v : porOrigem.value(origem)) esperar(origem, v);
        porOrigem.remove(origem);
    }
    // Whatever is left was moved by a posting whose source is gone.
    for (auto it = porOrigem.cbegin(); it != porOrigem.cend(); ++it)
        for (auto l = it.value().cbegin(); l != it.value().cend(); ++l)
            if (!l.value().isZero())
                r.Violacoes << QStringLiteral("%1 %2: %3 movimentados sem a origem no banco de dados")
                                   .arg(it.key())
                                   .arg(l.key())
                                   .arg(texto(l.value()));

    // No amount holds a fraction of a centavo: each against itself in centavos (a comparison
    // that holds any amount the columns store; scaling them up to whole numbers would not).
    const auto fracao = [](const QStringList& colunas) {
        // Builds one condition that is true when at least one of the columns has more than two
        // decimals, with null read as zero. 10,50 equals itself after the cast and passes; 10,505
        // does not. A row with several such columns is counted once.
        QStringList c;
        for (const QString& x : colunas) c << QStringLiteral("COALESCE(%1, 0) <> CAST(COALESCE(%1, 0) AS NUMERIC(18, 2))").arg(x);
        return c.join(QStringLiteral(" OR "));
    };
    const QStringList titulo{QStringLiteral("VALOR"),
                             QStringLiteral("VALOR_PAGO"),
                             QStringLiteral("VALOR_SALDO"),
                             QStringLiteral("DESCONTOVALOR"),
                             QStringLiteral("DESPESAS_JUROSVALOR"),
                             QStringLiteral("DESPESAS_MULTA"),
                             QStringLiteral("DESPESAS_CARTORIO"),
                             QStringLiteral("DESPESAS_BOLETO"),
                             QStringLiteral("DESPESAS_TOTAL")};
    // Each entry starts with the table's name and already has its WHERE with the company filter,
    // so the next step can add its own condition with AND. An entry without a WHERE would make
    // invalid SQL.
    const std::pair<QString, QStringList> colunas[] = {
        {QStringLiteral("CAIXA_MOVIMENTO WHERE (:E = 0 OR EMPRESA = :E)"),
         {QStringLiteral("VLR_CREDITO"), QStringLiteral("VLR_DEBITO")}},
        {QStringLiteral("COFRE_MOVIMENTO WHERE (:E = 0 OR ID_EMPRESA = :E)"),
         {QStringLiteral("VL_CREDITO"), QStringLiteral("VL_DEBITO"), QStringLiteral("VALOR_CAIXA"), QStringLiteral("DIFERENCA")}},
        {QStringLiteral("CONTA_CORRENTE_MOVIMENTO WHERE (:E = 0 OR EMPRESA = :E)"),
         {QStringLiteral("VLR_CREDITO"), QStringLiteral("VLR_DEBITO")}},
        {QStringLiteral("CONTA_CORRENTE WHERE (:E = 0 OR EMPRESA = :E)"),
         {QStringLiteral("SALDO"), QStringLiteral("SALDOINICIAL")}},
        {QStringLiteral("COFRE WHERE (:E = 0 OR ID_EMPRESA = :E)"),
         {QStringLiteral("SALDO_INICIAL"), QStringLiteral("SALDO_FINAL"), QStringLiteral("VALOR_DINHEIRO"),
          QStringLiteral("TOTAL_ENTRADAS"), QStringLiteral("TOTAL_SAIDAS")}},
        {QStringLiteral("CAIXA WHERE (:E = 0 OR EMPRESA = :E)"),
         {QStringLiteral("VLR_ABRE_CAIXA"), QStringLiteral("VLR_CAIXA_DINHEIRO")}},
        {QStringLiteral("FIN_CTARECEBER WHERE (:E = 0 OR EMPRESA = :E)"), titulo},
        {QStringLiteral("FIN_CTAPAGAR WHERE (:E = 0 OR EMPRESA = :E)"), titulo},
        {QStringLiteral("FIN_CARTAO WHERE (:E = 0 OR EMPRESA = :E)"),
         {QStringLiteral("VALOR"), QStringLiteral("VALOR_PAGO"), QStringLiteral("VALOR_LIQUIDO"),
          QStringLiteral("DESPESAS_CARTAO_VALOR")}},
    };
    for (const auto& [tabela, lista] : colunas) {
        // The parentheses around the column tests are required: without them the OR between the
        // columns would let rows of other companies into the count.
        const int n = aConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 AND (%2)").arg(tabela, fracao(lista)), pe).toInt();
        // The text up to the first space is the table's name, so the message does not show the
        // filter.
        if (n > 0) r.Violacoes << QStringLiteral("%1 linhas de %2 com fração de centavo").arg(n).arg(tabela.section(u' ', 0, 0));
    }

    // Store credit is always owed by someone.
    const QSet<int> semDevedor = codigos(aConexao,
                                         QStringLiteral("SELECT CODIGO FROM FIN_CTARECEBER WHERE (:E = 0 OR EMPRESA = :E) AND "
                                                        "COALESCE(QUITADO, 'NAO') = 'NAO' AND ESPECIE = 'CREDITOLOJA' AND "
                                                        "COALESCE(CLIENTE, 0) <= 0"),
                                         aEmpresa);
    // One message with the number of titles, not one for each. A null client counts like zero, and
    // titles already settled are not looked at.
    if (!semDevedor.isEmpty())
        r.Violacoes << QStringLiteral("%1 títulos de crediário em aberto sem cliente").arg(semDevedor.size());

    // The map is ordered by key, so the kinds come out sorted by name and two reports can be
    // compared line by line.
    for (const TTotalOrigem& t : totais) r.Origens << t;
    return r;
}

namespace {

// What the holders' rows of one posting moved, counted as movimentos() counts them.
MoneySum movidoPor(Connection& c, const QString& origem, int id)
{
    // Uses the same pernas() as the full check, so a posting gives the same amount in both. There
    // is no company filter here: the kind and its key are enough to choose the rows.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM (%3)")
                            .arg(zorv::db::exactSum(QStringLiteral("CREDITO")), zorv::db::exactSum(QStringLiteral("DEBITO")),
                                 pernas(QStringLiteral("M.ORIGEM = :O1 AND M.ID_ORIGEM = :I1"),
                                        QStringLiteral("S.ORIGEM = :O2 AND S.ID_ORIGEM = :I2"),
                                        QStringLiteral("B.ORIGEM = :O3 AND B.ID_ORIGEM = :I3")));
    Query q(c, sql);
    q.bind({{QStringLiteral("O1"), origem},
            {QStringLiteral("I1"), id},
            {QStringLiteral("O2"), origem},
            {QStringLiteral("I2"), id},
            {QStringLiteral("O3"), origem},
            {QStringLiteral("I3"), id}})
        .open();
    if (!q.next()) return MoneySum();
    return zorv::db::exactSumOf(q.value(0), q.value(1)) - zorv::db::exactSumOf(q.value(2), q.value(3));
}

// A card company's credit (the bank row `movimento`) against the card rows that carry its key.
QStringList verificarCartao(Connection& c, int movimento)
{
    // Applies to one credit the rules of the card section in Verificar, with the same messages. A
    // change in one must be made in the other, or a posting accepted at its writing could fail the
    // full check. At most one message is returned.
    QStringList r;
    Query b(c, QStringLiteral("SELECT EFETIVADO, COALESCE(VLR_CREDITO, 0), COALESCE(VLR_DEBITO, 0) FROM "
                              "CONTA_CORRENTE_MOVIMENTO WHERE CODIGO = :CODIGO AND ORIGEM = 'CARTAO'"));
    b.bind(QStringLiteral("CODIGO"), movimento).open();
    if (!b.next()) return r; // the credit is gone: its cards are checked when they are settled again
    const MoneySum credito =
        b.value(0).toString().trimmed() == u"SIM" ? MoneySum(b.value(1).toMoney()) - MoneySum(b.value(2).toMoney()) : MoneySum();
    b.close();
    Query q(c, QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN QUITADO = 'SIM' THEN 1 ELSE 0 END), MAX(CASE WHEN "
                              "COALESCE(LOTE_DOCUMENTO, '') = '' THEN 0 ELSE 1 END), %1 FROM FIN_CARTAO WHERE "
                              "ID_MOVIMENTO_BANCO = :CODIGO")
                   .arg(zorv::db::exactSum(QStringLiteral("COALESCE(VALOR_LIQUIDO, 0)"))));
    q.bind(QStringLiteral("CODIGO"), movimento).open();
    // The result needs no test, because an aggregate without GROUP BY returns one row even when no
    // card matches.
    q.next();
    const int linhas = q.value(0).toInt();
    const int baixadas = q.value(1).toInt();
    const bool lote = q.value(2).toInt() > 0;
    // Without cards the sum is null, so zero is set here instead of being read from the columns.
    const MoneySum liquido = linhas > 0 ? zorv::db::exactSumOf(q.value(3), q.value(4)) : MoneySum();
    // The order of the tests matters: the amounts are compared only when there are cards and all
    // of them are settled, since the net of open cards is not yet due.
    if (linhas == 0)
        r << QStringLiteral("crédito de cartão %1 (%2) sem os cartões que o originaram").arg(movimento).arg(texto(credito));
    else if (baixadas < linhas)
        r << QStringLiteral("crédito de cartão %1 com %2 cartões em aberto").arg(movimento).arg(linhas - baixadas);
    else if (!lote && credito != liquido)
        r << QStringLiteral("crédito de cartão %1 de %2 para cartões de líquido %3")
                 .arg(movimento)
                 .arg(texto(credito), texto(liquido));
    else if (lote && credito <= MoneySum())
        r << QStringLiteral("lote de cartões %1 creditado por %2").arg(movimento).arg(texto(credito));
    return r;
}

} // namespace

// The rules of Verificar applied to a single posting, found by its kind and key. An empty list
// means that it holds. It compares the state as it is read at the moment of the call, so a posting
// with only one of its sides written is reported.
QStringList TConservacaoDinheiro::VerificarLancamento(Connection& aConexao, const QString& aOrigem, int aIdOrigem)
{
    namespace O = TOrigemLancamento;
    QStringList r;
    const QString origem = aOrigem.trimmed();
    // These kinds have no source to compare with, so they return before any query is made.
    if (origem.isEmpty() || origem == O::Lancamento || origem == O::AberturaCofre || origem == O::Anterior) return r;
    // For this kind the key is the CODIGO of the bank row itself, and the comparison is made from
    // the card rows instead of the holders' sum.
    if (origem == O::Cartao) return verificarCartao(aConexao, aIdOrigem);
    const Params pi{{QStringLiteral("ID"), aIdOrigem}};
    // Read once and used by all the branches below. A posting without rows gives zero, which is a
    // violation when its source says that money was moved.
    const MoneySum movido = movidoPor(aConexao, origem, aIdOrigem);

    if (origem == O::Sangria || origem == O::Suprimento || origem == O::Transferencia || origem == O::AberturaCaixa) {
        if (!movido.isZero())
            r << QStringLiteral("%1 %2: os lados somam %3 em vez de 0,00 (dinheiro %4)")
                     .arg(origem)
                     .arg(aIdOrigem)
                     .arg(texto(movido), movido > MoneySum() ? QStringLiteral("criado") : QStringLiteral("perdido"));
    } else if (origem == O::Venda) {
        Query q(aConexao, QStringLiteral("SELECT TRIM(COALESCE(STATUS, '')), TRIM(COALESCE(TIPO_NF, '')), PGTO_REGISTRADO, "
                                         "COALESCE(VALORDINHEIRO, 0) + COALESCE(VLR_PIX, 0), COALESCE(TOTAL_NF, 0) FROM "
                                         "VENDAS WHERE CODIGO = :ID"));
        q.bind(pi).open();
        // esperado stays zero and todas stays at the posting's own amount when the sale does not
        // exist, so money moved for a missing sale is reported, with an empty status in the
        // message.
        MoneySum esperado, todas = movido;
        QString situacao;
        if (q.next()) {
            // The type is read together with the sale because anteriores() needs it to recognise
            // the bank documents. The map handed over holds this one sale, and company 0 leaves
            // its key as the only filter.
            situacao = q.value(0).toString();
            // Its rows older than the postings count with the posting's (as in Verificar).
            todas += anteriores(aConexao, 0, {{aIdOrigem, q.value(1).toString()}}, aIdOrigem).value(aIdOrigem);
            if (situacao == u"CANCELADO")
                esperado = MoneySum();
            else if (q.value(1).toString() == u"NFE")
                esperado = esperadoNFe(aConexao, aIdOrigem, todas, q.value(4).toMoney());
            else if (!q.value(2).isNull())
                esperado = q.value(3).toMoney();
        }
        if (todas != esperado)
            r << QStringLiteral("venda %1 (%2): o caixa e o banco receberam %3, a venda diz %4")
                     .arg(aIdOrigem)
                     .arg(situacao, texto(todas), texto(esperado));
    } else if (origem == O::TituloReceber || origem == O::TituloPagar) {
        const bool receber = origem == O::TituloReceber;
        // COALESCE makes the amount of a matching title never null, so a null result means that no
        // title matched: it is missing, still open, or was settled outside the register and the
        // bank. In these cases nothing may have been moved.
        const Value pago = aConexao.scalar(QStringLiteral("SELECT COALESCE(VALOR_PAGO, 0) FROM %1 WHERE CODIGO = :ID AND "
                                                          "QUITADO = 'SIM' AND BANCO_CAIXA IN ('CAIXA', 'BANCO')")
                                               .arg(receber ? QStringLiteral("FIN_CTARECEBER") : QStringLiteral("FIN_CTAPAGAR")),
                                           pi);
        MoneySum esperado;
        if (!pago.isNull()) esperado = receber ? MoneySum(pago.toMoney()) : -MoneySum(pago.toMoney());
        if (movido != esperado)
            r << QStringLiteral("título %1 %2: o caixa e o banco movimentaram %3, o título diz %4")
                     .arg(receber ? QStringLiteral("a receber") : QStringLiteral("a pagar"))
                     .arg(aIdOrigem)
                     .arg(texto(movido), texto(esperado));
    } else if (origem == O::TransporteCofre) {
        Query q(aConexao, QStringLiteral("SELECT TRIM(COALESCE(STATUS, '')), COALESCE(SALDO_FINAL, 0) FROM COFRE WHERE "
                                         "CODIGO = :ID"));
        q.bind(pi).open();
        Money saldo;
        // Stays zero for a missing safe, an open one, or one closed without a positive balance, as
        // in the full check.
        MoneySum esperado;
        if (q.next()) {
            saldo = q.value(1).toMoney();
            if (q.value(0).toString() == u"FECHADO" && saldo > Money()) esperado = saldo;
        }
        if (movido != esperado)
            r << QStringLiteral("cofre %1 (saldo %2): passou %3 ao cofre seguinte em vez de %4")
                     .arg(aIdOrigem)
                     .arg(texto(saldo), texto(movido), texto(esperado));
    } else if (origem == O::Conferencia) {
        Query q(aConexao, QStringLiteral("SELECT COALESCE(CONFERIDO_COFRE, 'NAO'), COALESCE(VLR_CAIXA_DINHEIRO, 0) FROM CAIXA "
                                         "WHERE ID = :ID"));
        q.bind(pi).open();
        MoneySum esperado;
        // A register that is missing or not yet conferred skips the whole block, and the posting
        // must then have moved nothing into the safe.
        if (q.next() && q.value(0).toString().trimmed() == u"SIM") {
            const Money dinheiroCaixa = q.value(1).toMoney();
            q.close();
            Query s(aConexao,
                    QStringLiteral("SELECT %1, %2 FROM COFRE_MOVIMENTO WHERE ORIGEM = 'CONFERENCIA' AND ID_ORIGEM = :ID "
                                   "AND ESPECIE = 'DINHEIRO' AND CONFERIDO = 'SIM'")
                        .arg(zorv::db::exactSum(QStringLiteral("COALESCE(VALOR_CAIXA, 0)")),
                             zorv::db::exactSum(QStringLiteral("COALESCE(DIFERENCA, 0)"))));
            s.bind(pi).open();
            s.next();
            const MoneySum valorCaixa = zorv::db::exactSumOf(s.value(0), s.value(1));
            esperado = valorCaixa + zorv::db::exactSumOf(s.value(2), s.value(3));
            // Compared before the difference is applied, as in Verificar, so this message and the
            // next one can both be given for the same posting.
            if (dinheiroCaixa > Money() && valorCaixa != MoneySum(dinheiroCaixa))
                r << QStringLiteral("caixa %1 conferido: entraram no cofre %2 dos %3 em dinheiro que fechou")
                         .arg(aIdOrigem)
                         .arg(texto(valorCaixa), texto(dinheiroCaixa));
        }
        if (movido != esperado)
            r << QStringLiteral("caixa %1: a conferência pôs %2 no cofre em vez de %3")
                     .arg(aIdOrigem)
                     .arg(texto(movido), texto(esperado));
    } else {
        // An unknown kind is reported even when its rows add up to zero, so a posting cannot be
        // written under a name that this method has no rule for.
        r << QStringLiteral("lançamentos de origem desconhecida \"%1\"").arg(origem);
    }
    // A register the posting wrote that is closed still holds the cash its closing counted.
    QList<int> caixas;
    {
        // No condition on status or payment type: a cancelled row also names a register the
        // posting touched. DISTINCT keeps a register from being checked twice when the posting
        // wrote several rows in it.
        Query q(aConexao, QStringLiteral("SELECT DISTINCT ID_CAIXA FROM CAIXA_MOVIMENTO WHERE ORIGEM = :O AND ID_ORIGEM = :ID "
                                         "AND ID_CAIXA IS NOT NULL"));
        q.bind({{QStringLiteral("O"), origem}, {QStringLiteral("ID"), aIdOrigem}}).open();
        while (q.next()) caixas << q.value(0).toInt();
    }
    if (!caixas.isEmpty())
        for (const TViolacaoInvariante& v : TInvariantesFinanceiros::CaixasFechados(aConexao, 0, caixas)) r << v.Texto;
    return r;
}

// Does not check anything at the time of the call; it leaves the check with the connection for the
// commit. The two sides of a transfer can then be written one after the other without the state
// between them being refused.
void TConservacaoDinheiro::ConferirAoConfirmar(Connection& aConexao, const QString& aOrigem, int aIdOrigem)
{
    const QString origem = aOrigem.trimmed();
    // The same kinds that VerificarLancamento lets through, so no check is registered that could
    // never fail.
    if (origem.isEmpty() || origem == TOrigemLancamento::Lancamento || origem == TOrigemLancamento::AberturaCofre
        || origem == TOrigemLancamento::Anterior)
        return;
    // The lambda keeps a pointer to the connection, which must still exist when the check runs.
    // The kind is captured as a copy of the trimmed text, because the caller's string may be gone
    // by then.
    Connection* conexao = &aConexao;
    // The key is made of the kind and the ID, so the same posting gives the same key each time:
    // CARTAO with 15 gives conservacao:CARTAO:15.
    zorv::db::addCommitCheck(aConexao, QStringLiteral("conservacao:%1:%2").arg(origem).arg(aIdOrigem),
                             [conexao, origem, aIdOrigem] {
                                 const QStringList violacoes = VerificarLancamento(*conexao, origem, aIdOrigem);
                                 // All the violations go into one message, separated by
                                 // semicolons. The exception is how the posting is refused, so it
                                 // must not be swallowed on its way out of the commit.
                                 if (!violacoes.isEmpty())
                                     throw TErroLancamentoDesequilibrado(
                                         QStringLiteral("O lançamento não foi gravado: ele criaria ou faria sumir dinheiro (%1).")
                                             .arg(violacoes.join(QStringLiteral("; "))),
                                         QStringLiteral("Lançamento recusado"));
                             });
}
