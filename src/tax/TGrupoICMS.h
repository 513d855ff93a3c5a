#pragma once
// The item's ICMS as the engine computed it (TCalculoImposto) written into the group of its
// code, as the NF-e and the NFC-e carry it: CST 00..90 outside the Simples Nacional, CSOSN
// 101..900 inside it. One mapping for both documents, so an item is declared the same on
// either:
//  - the item's own ICMS (reduction, base, rate, value) and the ST charged on it (margin,
//    base, rate, value) for the codes whose group takes them (fiscal::icmsGroup);
//  - CST 70: the reduction of the ICMS base reduces the ST base too (pRedBCST), as the engine
//    computed it;
//  - CST 60 outside the Simples Nacional: the ST retained earlier in the chain, the latest
//    purchase's values per unit times the quantity sold, its rate or else the item's ICMS rate.
#include "domain/TCompraItemFiscal.h"
#include "platform/core/Money.h"
#include "platform/fiscal/NFeDocument.h"

#include <optional>

struct TICMSDocumento {
    bool Simples = false; // the company is in the Simples Nacional: Codigo is the CSOSN
    int Codigo = -1; // CST or CSOSN; one the layout does not know is refused (fiscal::FiscalError)
    int Origem = 0; // 0..8
    zorv::Money RedBC, Base, Aliquota, Valor; // the item's own ICMS
    zorv::Money MVAST, BaseST, AliquotaST, ValorST; // the ICMS-ST charged on the item
    zorv::Money Quantidade; // the quantity sold, as the document states it
    std::optional<TCompraItemFiscal::StRetido> Retido; // per unit, from the product's latest purchase
};

class TGrupoICMS {
public:
    static zorv::fiscal::Icms Grupo(const TICMSDocumento& aItem);
};
