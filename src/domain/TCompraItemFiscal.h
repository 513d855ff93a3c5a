#pragma once
// The fiscal values of one purchase item (a COMPRAS_ITENS row), carried from the purchases to
// the NF-e and NFC-e builders, which read it for items with retained ICMS-ST. Filled by
// TConsultas::GetCompraItemFiscal; the unit values are the row's totals divided by its
// quantity, at four decimals.
#include "platform/core/Money.h"

#include <QString>

struct TCompraItemFiscal {
    int ID = 0;                    // the purchase (COMPRAS_ITENS.CODIGO)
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
};
