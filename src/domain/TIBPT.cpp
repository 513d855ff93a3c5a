#include "domain/TIBPT.h"

#include "platform/db/Query.h"

#include <memory>

namespace {

QString digitos(const QString& s)
{
    QString d;
    for (const QChar c : s)
        if (c.isDigit()) d += c;
    return d;
}

// Origins whose goods count as national for the federal rate.
bool origemNacional(int aOrigem)
{
    return aOrigem == 0 || aOrigem == 3 || aOrigem == 4 || aOrigem == 5;
}

} // namespace

void TIBPT::GetIBPT(zorv::db::Connection& aConexao, const QString& aNCM, const QString& aExTipi, int aOrigem)
{
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_IBPT WHERE ID = :NCM AND COALESCE(TRIM(EXTIPI), '') = :EXTIPI"));
    q->bind(QStringLiteral("NCM"), digitos(aNCM)).bind(QStringLiteral("EXTIPI"), aExTipi.trimmed());
    q->open();
    if (!q->next()) return;
    Limpar();
    NCM = q->value(QStringLiteral("ID")).toString().trimmed();
    EXTIPI = q->value(QStringLiteral("EXTIPI")).toString().trimmed();
    AliquotaEstadual = q->value(QStringLiteral("ALIQ_ESTADUAL")).toMoney();
    AliquotaMunicipal = q->value(QStringLiteral("ALIQ_MUNICIPAL")).toMoney();
    ALiquotaFederal =
        q->value(origemNacional(aOrigem) ? QStringLiteral("ALIQ_NACIONAL") : QStringLiteral("ALIQ_IMPORTADO")).toMoney();
    q->close();
}
