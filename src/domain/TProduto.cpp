/*
 * Fills a TProduto from one CAD_PRODUTOS row, found by its own code or by a supplier and that
 * supplier's code. Both lookups hand the fetched row to Carregar, which resets the record, copies
 * the columns and then asks for the IBPT rates, so it needs a query already positioned on a row.
 */
#include "domain/TProduto.h"

#include "platform/db/Query.h"

#include <memory>

void TProduto::Carregar(zorv::db::Connection& aConexao, const zorv::db::Query& q)
{
    auto txt = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString(); };
    auto num = [&](const char* c) { return q.value(QString::fromLatin1(c)).toInt(); };
    auto val = [&](const char* c) { return q.value(QString::fromLatin1(c)).toMoney(); };
    // Clearing first returns the fields the row does not supply, such as xPed and cBenef, to their
    // defaults, so nothing of a previously loaded product survives.
    Limpar();
    IDProduto = num("CODIGO");
    CodProprio = txt("REFERENCIA");
    CodPropFornec = txt("CODIGO_FABRICANTE");
    IDFornec = num("FORNECEDOR");
    Descricao = txt("DESCRICAO");
    Unidade = txt("UNIDADE");
    GTIN = txt("CODIGO_BARRA");
    EXTIPI = txt("EXTIPI");
    VlrCusto = val("PRC_CUSTO");
    VlrVenda = val("PRC_VENDA");
    NCM = txt("ID_NCM");
    CEST = txt("ID_CEST");
    Origem = num("ID_CST_ORIGEM");
    CST_ICSM = num("ID_CST_ICMS");
    CSOSN = num("ID_CSOSN_ICMS");
    ANP = txt("ID_ANP");
    IndEscala = txt("INDESCALA");
    CST_IPI = num("ID_CST_IPI");
    CST_PIS = num("ID_CST_PIS");
    CST_COFINS = num("ID_CST_COFINS");
    ALIQ_ICMS = val("ALIQ_ICMS");
    ALIQ_IPI = val("ALIQ_IPI");
    ALIQ_PIS = val("ALIQ_PIS");
    ALIQ_COFINS = val("ALIQ_COFINS");
    CFOPSaiInt = num("CFOP_DENTRO_ESTADO");
    CFOPSaiExt = num("CFOP_FORA_ESTADO");
    CFOPExterior = num("CFOP_EXPORTACAO");
    CFOPSaiExtNaoContr = num("CFOP_FORA_NAO_CONT");
    MG_LUCRO = val("MG_LUCRO");
    PRC_VENDA = VlrVenda;
    QtdFracao = val("QTD_FRACAO");
    // Runs after the copies because it takes the NCM, EXTIPI and Origem set above; the caller's
    // query is still open on the same connection.
    IBPT.GetIBPT(aConexao, NCM, EXTIPI, Origem);
}

void TProduto::GetIDProduto(zorv::db::Connection& aConexao, int aIDProduto)
{
    if (aIDProduto == 0) return;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO = :CODIGO"));
    q->bind(QStringLiteral("CODIGO"), aIDProduto);
    q->open();
    // Leaving before Carregar keeps the earlier record intact, since Carregar starts by wiping it.
    if (!q->next()) return;
    Carregar(aConexao, *q);
    q->close();
}

bool TProduto::GetByCodFornecedor(zorv::db::Connection& aConexao, int aIDFornecedor, const QString& aCodPropFornec)
{
    if (aIDFornecedor == 0) return false;
    auto q = std::make_unique<zorv::db::Query>(aConexao);
    q->setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE FORNECEDOR = :FORNECEDOR AND CODIGO_FABRICANTE = :CODIGO"));
    q->bind(QStringLiteral("FORNECEDOR"), aIDFornecedor).bind(QStringLiteral("CODIGO"), aCodPropFornec);
    q->open();
    if (!q->next()) return false;
    Carregar(aConexao, *q);
    q->close();
    return true;
}
