/*
 * Keeps a cancellation mark on a note's row in VENDAS and answers whether a payment may go ahead
 * beside it. Marcar locks the row, looks for reasons to refuse, and commits the mark in its own
 * transaction. The stamp and terminal it hands back are later given to Desmarcar, which clears the
 * row only while it still holds that pair. Liberar gathers leftover marks and clears them through
 * the same helper, while RecusaPagamento only reads. Both SQL fragments take their age limit from
 * MinutosPedido, so reading, counting and releasing agree on when a mark is interrupted.
 */
#include "domain/TCancelamentoEmCurso.h"

#include "domain/TContasPagarNFe.h"
#include "domain/TErrosDominio.h"

#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <vector>

using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// The columns of a mark, and whether it is interrupted, by the database's clock.
const QString kPedidoSql = QStringLiteral("CANCELAMENTO_PEDIDO, TRIM(COALESCE(CANCELAMENTO_TERMINAL, '')), CASE WHEN "
                                          "DATEDIFF(SECOND FROM CANCELAMENTO_PEDIDO TO CURRENT_TIMESTAMP) > %1 THEN 1 "
                                          "ELSE 0 END")
                               .arg(TCancelamentoEmCurso::MinutosPedido * 60);

// The marks of the company's notes left by aTerminal or interrupted.
const QString kPendentesSql = QStringLiteral("EMPRESA = :E AND CANCELAMENTO_PEDIDO IS NOT NULL AND "
                                             "(TRIM(COALESCE(CANCELAMENTO_TERMINAL, '')) = :T OR "
                                             "DATEDIFF(SECOND FROM CANCELAMENTO_PEDIDO TO CURRENT_TIMESTAMP) > %1)")
                                  .arg(TCancelamentoEmCurso::MinutosPedido * 60);

// Takes the three columns in the order kPedidoSql lists them. The stamp alone decides whether
// there is a mark: with a null stamp the terminal is ignored.
std::optional<TPedidoCancelamento> pedidoDe(const Value& desde, const Value& terminal, const Value& interrompido)
{
    if (desde.isNull()) return std::nullopt;
    return TPedidoCancelamento{desde.toDateTime(), terminal.toString(), interrompido.toInt() == 1};
}

// Either column is enough, whatever its case or surrounding blanks.
bool cancelada(const Value& operacao, const Value& status)
{
    return operacao.toString().trimmed().toUpper() == u"CANCELADO" || status.toString().trimmed().toUpper() == u"CANCELADO";
}

QString quando(const QDateTime& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Clears the mark when it is still aMarca.
void limpar(Connection& c, int venda, const TPedidoCancelamento& marca)
{
    // The WHERE compares stamp and terminal as well as the code. If a note marked at 10:00:00 is
    // marked again at 10:05:00, clearing with the first mark matches no row and the second one
    // stays.
    zorv::db::TransactionGuard posting(c);
    zorv::db::retryOnUpdateConflict([&] {
        c.execute(QStringLiteral("UPDATE VENDAS SET CANCELAMENTO_PEDIDO = NULL, CANCELAMENTO_TERMINAL = NULL WHERE CODIGO = :V "
                                 "AND CANCELAMENTO_PEDIDO = :D AND TRIM(COALESCE(CANCELAMENTO_TERMINAL, '')) = :T"),
                  {{QStringLiteral("V"), venda}, {QStringLiteral("D"), marca.Desde}, {QStringLiteral("T"), marca.Terminal}});
    });
    posting.commit();
}

} // namespace

std::optional<TPedidoCancelamento> TCancelamentoEmCurso::Pedido(Connection& aConexao, int aVenda)
{
    Query q(aConexao, QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(kPedidoSql));
    q.bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) return std::nullopt;
    // An interrupted mark is returned too, with Interrompido set; it is up to the caller to tell
    // it from a live one.
    return pedidoDe(q.value(0), q.value(1), q.value(2));
}

QString TCancelamentoEmCurso::Marcar(Connection& aConexao, int aEmpresa, int aVenda, const QString& aTerminal,
                                     TPedidoCancelamento* aMarca, bool* aJaCancelada)
{
    // Set before anything can return or throw, so true always means the already cancelled case and
    // not one of the other refusals.
    if (aJaCancelada) *aJaCancelada = false;
    zorv::db::TransactionGuard posting(aConexao);
    std::vector<Value> nota;
    // The lock is taken inside the retry, and nota is assigned there, so the checks below use the
    // row read by the attempt that succeeded. They must stay after it: the lock keeps the row from
    // changing until the mark is committed.
    zorv::db::retryOnUpdateConflict([&] {
        Query q(aConexao, QStringLiteral("SELECT OPERACAO, STATUS FROM VENDAS WHERE EMPRESA = :E AND CODIGO = :V WITH LOCK"));
        q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("V"), aVenda).open();
        // A note of another company counts as not found, which is why the later UPDATE can go by
        // CODIGO alone.
        if (!q.next()) throw TErroNaoEncontrado(QStringLiteral("NF-e não encontrada para o cancelamento."));
        nota = q.row();
    });
    // Another terminal recorded its cancellation since it was looked at.
    if (cancelada(nota[0], nota[1])) {
        if (aJaCancelada) *aJaCancelada = true;
        return QStringLiteral("Essa Nota Fiscal já foi cancelada.");
    }
    // A payment committed since, or the one this lock waited for.
    if (const QString paga = TContasPagarNFe::RecusaCancelamento(aConexao, aEmpresa, aVenda); !paga.isEmpty()) return paga;
    // Pendentes and Liberar trim and cut the name the same way; change all three together, or a
    // terminal with a long name would no longer find its own marks.
    const QString terminal = aTerminal.trimmed().left(100);
    // RETURNING brings back the stamp the database stored, which limpar needs for its equality
    // test; a time taken from this machine's clock would not match.
    const QDateTime desde =
        aConexao
            .scalar(QStringLiteral("UPDATE VENDAS SET CANCELAMENTO_PEDIDO = CURRENT_TIMESTAMP, CANCELAMENTO_TERMINAL = :T "
                                   "WHERE CODIGO = :V RETURNING CANCELAMENTO_PEDIDO"),
                    {{QStringLiteral("T"), terminal}, {QStringLiteral("V"), aVenda}})
            .toDateTime();
    posting.commit();
    // Filled only after the commit, so a caller never receives a mark that was not written.
    if (aMarca) *aMarca = TPedidoCancelamento{desde, terminal, false};
    return {};
}

void TCancelamentoEmCurso::Desmarcar(Connection& aConexao, int aVenda, const TPedidoCancelamento& aMarca)
{
    limpar(aConexao, aVenda, aMarca);
}

int TCancelamentoEmCurso::Pendentes(Connection& aConexao, int aEmpresa, const QString& aTerminal)
{
    // With MinutosPedido at 10 the limit is 600 seconds: another terminal's mark is left out at
    // exactly 600 and counted from 601, while aTerminal's own marks count at any age.
    return aConexao
        .scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE %1").arg(kPendentesSql),
                {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("T"), aTerminal.trimmed().left(100)}})
        .toInt();
}

int TCancelamentoEmCurso::Liberar(Connection& aConexao, int aEmpresa, const QString& aTerminal,
                                  const std::function<bool(const QString&)>& aManter)
{
    struct Marcada {
        int venda;
        QString chave;
        TPedidoCancelamento pedido;
    };
    std::vector<Marcada> marcadas;
    {
        // The note's own two columns come first, so the mark's three start at index 2. The block
        // closes the query before limpar opens its transactions.
        Query q(aConexao, QStringLiteral("SELECT CODIGO, TRIM(COALESCE(NFE_CHAVEACESSO, '')), %1 FROM VENDAS WHERE %2")
                              .arg(kPedidoSql, kPendentesSql));
        q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("T"), aTerminal.trimmed().left(100)).open();
        while (q.next())
            if (auto p = pedidoDe(q.value(2), q.value(3), q.value(4)))
                marcadas.push_back({q.value(0).toInt(), q.value(1).toString(), *p});
    }
    int liberadas = 0;
    // Each mark is committed separately, so an error partway leaves the earlier ones cleared.
    for (const Marcada& m : marcadas) {
        // A note without an access key is never offered to aManter and is released like the rest.
        if (aManter && !m.chave.isEmpty() && aManter(m.chave)) continue;
        limpar(aConexao, m.venda, m.pedido);
        ++liberadas;
    }
    return liberadas;
}

QString TCancelamentoEmCurso::RecusaPagamento(Connection& aConexao, int aVenda, const QString& aDocumento)
{
    Query q(aConexao, QStringLiteral("SELECT OPERACAO, STATUS, COALESCE(NUMERO_NOTAFISCAL, 0), %1 FROM VENDAS WHERE CODIGO = :V")
                          .arg(kPedidoSql));
    q.bind(QStringLiteral("V"), aVenda).open();
    // An unknown note gives no reason to refuse.
    if (!q.next()) return {};
    const int numero = q.value(2).toInt();
    // Checked before the mark, so a cancelled note refuses payment however old its mark is, or
    // with none at all.
    if (cancelada(q.value(0), q.value(1)))
        return QStringLiteral("O documento %1 é da NF-e de entrada nº %2, que foi cancelada: ele não é mais devido e não pode "
                              "ser pago.\r\nNada foi gravado.")
            .arg(aDocumento)
            .arg(numero);
    const auto pedido = pedidoDe(q.value(3), q.value(4), q.value(5));
    if (!pedido || pedido->Interrompido) return {};
    // The number fills %1 first; the three texts then go into %2 to %4 in one pass, so a percent
    // sign in a terminal name is not taken for a placeholder.
    return QStringLiteral("A NF-e de entrada nº %1 está sendo cancelada: o pedido foi enviado à SEFAZ em %2, no terminal %3.\r\n"
                          "O documento %4 não pode ser pago enquanto a SEFAZ não responde. Nada foi gravado.")
        .arg(numero)
        .arg(quando(pedido->Desde), pedido->Terminal.isEmpty() ? QStringLiteral("-") : pedido->Terminal, aDocumento);
}
