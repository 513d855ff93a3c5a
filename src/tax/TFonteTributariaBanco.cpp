/*
 * Answers each look-up from a hash and queries the database only on a miss, then stores the
 * outcome, a missing row included, so a change to the tables shows only after Limpar.
 */
#include "tax/TFonteTributariaBanco.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

std::optional<QString> TFonteTributariaBanco::AliquotaTipo(const QString& aTabela, int aID)
{
    const auto chave = qMakePair(aTabela, aID);
    if (const auto it = m_tipos.constFind(chave); it != m_tipos.cend()) return *it;
    // The name is joined into the SQL text, where a bound parameter cannot stand for a table, so
    // only these two names may get that far.
    if (aTabela != QLatin1String("CAD_CST_PIS") && aTabela != QLatin1String("CAD_CST_COFINS"))
        throw zorv::ArgumentError(QStringLiteral("Tabela de CST inválida: %1").arg(aTabela));
    zorv::db::Query q(m_conexao);
    q.setSql(QStringLiteral("SELECT ALIQUOTA_TIPO FROM ") + aTabela + QStringLiteral(" WHERE ID = :ID"));
    q.bind(QStringLiteral("ID"), aID).open();
    std::optional<QString> tipo;
    if (q.next()) tipo = q.value(0).toString();
    q.close();
    m_tipos.insert(chave, tipo);
    return tipo;
}

TReducaoIBSCBS TFonteTributariaBanco::ReducaoIBSCBS(int aID)
{
    if (const auto it = m_reducoes.constFind(aID); it != m_reducoes.cend()) return *it;
    TReducaoIBSCBS r;
    if (aID > 0) {
        zorv::db::Query q(m_conexao);
        // An inactive row reads like a missing one: both reductions stay zero, and that answer is
        // kept too.
        q.setSql(QStringLiteral("SELECT PRED_IBS, PRED_CBS FROM CAD_CST_IBS_CBS WHERE ID = :ID AND ATIVO = 'SIM'"));
        q.bind(QStringLiteral("ID"), aID).open();
        if (q.next()) {
            r.PRED_IBS = q.value(0).toMoney();
            r.PRED_CBS = q.value(1).toMoney();
        }
        q.close();
    }
    m_reducoes.insert(aID, r);
    return r;
}

void TFonteTributariaBanco::Limpar()
{
    m_tipos.clear();
    m_reducoes.clear();
}
