/*
 * Builds the filter and order tail of a document list's SQL, and reads a document's items and the
 * customers for the filter. AcrescentarFiltroDocumentos extends the caller's statement text and
 * its parameter list side by side, so each placeholder it adds gets its value in the same step.
 * The two query functions run their own statement on the connection given and return plain lists.
 */
#include "domain/TListaDocumentos.h"

#include "platform/db/Query.h"
#include "platform/db/TextSearch.h"

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;

namespace {

// An ORDER BY column cannot be a bound parameter, so the name is chosen from fixed texts and
// nothing typed enters the SQL here.
QString colunaOrdem(TColunaDocumento c)
{
    switch (c) {
    case TColunaDocumento::Numero: return QStringLiteral("V.NUMERO_NOTAFISCAL");
    case TColunaDocumento::Emissao: return QStringLiteral("V.EMISSAO");
    case TColunaDocumento::Saida: return QStringLiteral("V.DATA_ENTRADASAIDA");
    case TColunaDocumento::Cliente: return QStringLiteral("C.NOME");
    case TColunaDocumento::Chave: return QStringLiteral("V.NFE_CHAVEACESSO");
    case TColunaDocumento::Protocolo: return QStringLiteral("V.NFE_PROTOCOLOUSO");
    case TColunaDocumento::Total: return QStringLiteral("V.TOTAL_NF");
    }
    return QStringLiteral("V.NUMERO_NOTAFISCAL");
}

// The prefix nome keeps two periods apart in one statement: an empty one gives :DE and :ATE, "S"
// gives :SDE and :SATE. Both bounds are inclusive, and each is left out on its own when its date
// is invalid.
void periodo(QString& sql, Params& p, const QString& coluna, const QString& nome, const TFiltroDocumento& f)
{
    if (f.De.isValid()) {
        sql += QStringLiteral("AND %1 >= :%2DE ").arg(coluna, nome);
        p.emplace_back(nome + QStringLiteral("DE"), f.De);
    }
    if (f.Ate.isValid()) {
        sql += QStringLiteral("AND %1 <= :%2ATE ").arg(coluna, nome);
        p.emplace_back(nome + QStringLiteral("ATE"), f.Ate);
    }
}

} // namespace

// Each condition added opens with AND, with no space before it, and the text closes with ORDER BY.
// The caller's statement must therefore already have a WHERE condition, end in a space and carry
// no order of its own.
void AcrescentarFiltroDocumentos(QString& sql, Params& p, const TFiltroDocumento& f, TTotalInvalido aTotalInvalido)
{
    if (f.Cliente > 0) {
        sql += QStringLiteral("AND V.ID_CLIENTE = :CLIENTE ");
        p.emplace_back(QStringLiteral("CLIENTE"), f.Cliente);
    }
    periodo(sql, p, QStringLiteral("V.EMISSAO"), QString(), f);
    if (f.Coluna == TColunaDocumento::Saida) periodo(sql, p, QStringLiteral("V.DATA_ENTRADASAIDA"), QStringLiteral("S"), f);
    const QString busca = f.Busca.trimmed();
    if (!busca.isEmpty()) {
        switch (f.Coluna) {
        case TColunaDocumento::Emissao:
        case TColunaDocumento::Saida: break; // the period is the search
        case TColunaDocumento::Numero:
            // Matching the number as text makes "12" find 12, 120 and 1234.
            sql += QStringLiteral("AND CAST(V.NUMERO_NOTAFISCAL AS VARCHAR(20)) STARTING WITH :BUSCA ");
            p.emplace_back(QStringLiteral("BUSCA"), busca);
            break;
        case TColunaDocumento::Cliente:
            sql += QStringLiteral("AND ") + zorv::db::searchable(QStringLiteral("C.NOME"))
                   + QStringLiteral(" STARTING WITH :BUSCA ");
            p.emplace_back(QStringLiteral("BUSCA"), busca.toUpper());
            break;
        case TColunaDocumento::Chave:
            sql += QStringLiteral("AND V.NFE_CHAVEACESSO STARTING WITH :BUSCA ");
            p.emplace_back(QStringLiteral("BUSCA"), busca);
            break;
        case TColunaDocumento::Protocolo:
            sql += QStringLiteral("AND V.NFE_PROTOCOLOUSO STARTING WITH :BUSCA ");
            p.emplace_back(QStringLiteral("BUSCA"), busca);
            break;
        case TColunaDocumento::Total:
            // "1.234,5", "10,5" or "10.5" (without a comma the point is the decimal one).
            if (const auto v = Money::tryParse(busca, !busca.contains(QLatin1Char(',')))) {
                // A lower bound, not an equality: "10,5" lists 10.50, 11.00 and higher totals.
                sql += QStringLiteral("AND V.TOTAL_NF >= :BUSCA ");
                p.emplace_back(QStringLiteral("BUSCA"), *v);
            } else if (aTotalInvalido == TTotalInvalido::NadaListado) {
                // A condition that is false for every row empties the list while the statement
                // stays valid. With Ignorado no condition is added, so :BUSCA does not appear.
                sql += QStringLiteral("AND 1 = 0 ");
            }
            break;
        }
    }
    // Both keys take the same direction: Total descending ends in "V.TOTAL_NF DESC, V.CODIGO
    // DESC".
    sql += QStringLiteral("ORDER BY ") + colunaOrdem(f.Coluna)
           + (f.Descendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + QStringLiteral(", V.CODIGO")
           + (f.Descendente ? QStringLiteral(" DESC") : QString());
}

QList<TItemDocumento> ItensDoDocumento(zorv::db::Connection& aConexao, int aVenda)
{
    QList<TItemDocumento> itens;
    Query q(aConexao, QStringLiteral("SELECT VD.ITEM, VD.CODIGOBARRA, COALESCE(PRO.DESCRICAO, VD.DESCRICAO), VD.QUANTIDADE, "
                                     "VD.UND, VD.VLR_UNIT, VD.VLR_TOTAL FROM VENDAS_ITENS VD LEFT JOIN CAD_PRODUTOS PRO "
                                     "ON PRO.CODIGO = VD.ID_PRODUTO WHERE VD.CODIGO = :CODIGO ORDER BY VD.ITEM"));
    q.bind(QStringLiteral("CODIGO"), aVenda).open();
    while (q.next()) {
        TItemDocumento i;
        i.Item = q.value(0).toInt();
        i.CodigoBarra = q.value(1).toString().trimmed();
        i.Descricao = q.value(2).toString().trimmed();
        i.Quantidade = q.value(3).toMoney();
        i.Und = q.value(4).toString().trimmed();
        i.Preco = q.value(5).toMoney();
        i.Total = q.value(6).toMoney();
        itens.append(i);
    }
    return itens;
}

QList<std::pair<int, QString>> ClientesDoFiltro(zorv::db::Connection& aConexao, const QString& aSemDocumento, bool aPorNome)
{
    QList<std::pair<int, QString>> clientes;
    // NULLIF turns a blank document into NULL so that COALESCE falls to :SEM; the CAST gives that
    // parameter a type, of 20 characters at most. A NULL name makes the whole concatenation NULL,
    // whatever the document.
    Query q(aConexao,
            QStringLiteral(
                "SELECT PE.CODIGO, TRIM(PE.NOME) || ' | ' || COALESCE(NULLIF(TRIM(PE.CPF_CNPJ), ''), CAST(:SEM AS VARCHAR(20))) "
                "FROM CAD_CLIENTES PE WHERE PE.ATIVO = 'SIM' ORDER BY ")
                + (aPorNome ? QStringLiteral("PE.NOME, PE.CODIGO") : QStringLiteral("PE.CODIGO")));
    q.bind(QStringLiteral("SEM"), aSemDocumento).open();
    while (q.next()) clientes.append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return clientes;
}
