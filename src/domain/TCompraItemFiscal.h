#pragma once
// The fiscal values of one purchase item (a COMPRAS_ITENS row), carried from the purchases to
// the NF-e and NFC-e builders, which read it for items with retained ICMS-ST. The unit values
// are per unit sold: the row's totals divided by its quantity times its fraction factor
// (QTDE_FRACIONADO, the units of sale in one purchased unit, when above 0), at four decimals;
// the rates as the row holds them.
#include "platform/core/Money.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace zorv::db {
class Connection;
class Query;
} // namespace zorv::db

struct TCompraItemFiscal {
    int ID = 0; // the purchase (COMPRAS_ITENS.CODIGO)
    QString CodFabricante;
    QString Descricao;
    zorv::Money QTDE;
    zorv::Money PICMS;
    zorv::Money VICMS;
    zorv::Money PREDBCST;
    zorv::Money VBCST;
    zorv::Money PICMSST;
    zorv::Money VICMSST;
    zorv::Money PST;
    zorv::Money VBCSTRet;
    zorv::Money VICMSSTRet;
    zorv::Money VICMSSubstituto;
    zorv::Money PREDBCEfet;
    zorv::Money VBCEfet;
    zorv::Money PICMSEfet;
    zorv::Money VICMSEfet;

    // The ICMS-ST charged earlier in the chain, per unit sold, as a document that sells the
    // goods declares it retained (vBCSTRet, pST, vICMSSubstituto, vICMSSTRet): the line's own
    // retained values when it carries them (the supplier had received the goods with the ST
    // retained), else the ST the supplier charged as the substitute, with its own ICMS.
    struct StRetido {
        zorv::Money vBCSTRet, pST, vICMSSubstituto, vICMSSTRet;
    };
    StRetido Retido() const;
};

// The latest purchase line of products of one company, read once per product (a document
// of many items asks for each product once, on one prepared statement).
class TLeitorCompraItemFiscal {
public:
    TLeitorCompraItemFiscal(zorv::db::Connection& aConexao, int aEmpresa);
    ~TLeitorCompraItemFiscal();

    // The newest line (by DATAENTRADA, then by ID) of the company's purchases linked to
    // product aProduto (IDPRODUTO), or, for a line not linked to a product, carrying its maker
    // code (PRODUTO = CODIGO_FABRICANTE); none when the product has no such line. A purchase
    // whose note its issuer cancelled (COMPRAS.NFE_CANCELADA) is no purchase: its lines are left
    // out, and the line before it counts. A line of quantity 0 gives zero unit values.
    std::optional<TCompraItemFiscal> Ultima(int aProduto);

private:
    zorv::db::Connection& m_conexao;
    int m_empresa;
    std::unique_ptr<zorv::db::Query> m_consulta;
    QHash<int, std::optional<TCompraItemFiscal>> m_lidas;
};
