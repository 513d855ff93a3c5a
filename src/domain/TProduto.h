#pragma once
// A product (a CAD_PRODUTOS row) with its fiscal data and the IBPT rates of its NCM, as the
// purchase import and the fiscal documents read it.
#include "domain/TIBPT.h"

#include "platform/core/Money.h"

#include <QString>

namespace zorv::db {
class Connection;
class Query;
} // namespace zorv::db

struct TProduto {
    int IDProduto = 0; // CODIGO
    QString CodProprio; // REFERENCIA
    QString CodPropFornec; // CODIGO_FABRICANTE: the supplier's code of the product
    int IDFornec = 0; // FORNECEDOR
    QString CNPJFabForn; // not loaded
    QString Descricao;
    QString Unidade;
    QString GTIN; // CODIGO_BARRA
    QString cBenef; // not loaded
    QString EXTIPI;
    zorv::Money VlrCusto; // PRC_CUSTO
    zorv::Money VlrVenda; // PRC_VENDA
    QString NCM; // ID_NCM
    QString CEST; // ID_CEST
    int Origem = 0; // ID_CST_ORIGEM
    int CST_ICSM = 0; // ID_CST_ICMS
    int CSOSN = 0; // ID_CSOSN_ICMS
    QString ANP; // ID_ANP
    QString IndEscala; // INDESCALA
    int CST_IPI = 0;
    int CST_PIS = 0;
    int CST_COFINS = 0;
    zorv::Money ALIQ_ICMS;
    zorv::Money ALIQ_IPI;
    zorv::Money ALIQ_PIS;
    zorv::Money ALIQ_COFINS;
    QString xPed; // not loaded
    int nItemPed = 0; // not loaded
    TIBPT IBPT; // rates of NCM, EXTIPI and origin
    int CFOPEntInt = 0; // not loaded
    int CFOPEntExt = 0; // not loaded
    int CFOPSaiInt = 0; // CFOP_DENTRO_ESTADO
    int CFOPSaiExt = 0; // CFOP_FORA_ESTADO
    int CFOPExterior = 0; // CFOP_EXPORTACAO
    int CFOPSaiIntNaoContr = 0; // not loaded
    int CFOPSaiExtNaoContr = 0; // CFOP_FORA_NAO_CONT
    zorv::Money MG_LUCRO;
    zorv::Money PRC_VENDA; // the same value as VlrVenda
    zorv::Money QtdFracao; // QTD_FRACAO

    // Loads the product by its code; 0 runs nothing. A code without a row leaves the record
    // as it was. Database errors are raised.
    void GetIDProduto(zorv::db::Connection& aConexao, int aIDProduto);
    // Loads the product of the supplier by the supplier's code of it; true when found. A
    // supplier 0 runs nothing and gives false; not found leaves the record as it was.
    bool GetByCodFornecedor(zorv::db::Connection& aConexao, int aIDFornecedor, const QString& aCodPropFornec);
    void Limpar() { *this = TProduto(); }

private:
    void Carregar(zorv::db::Connection& aConexao, const zorv::db::Query& q);
};
