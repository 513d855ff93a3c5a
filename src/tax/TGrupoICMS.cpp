#include "tax/TGrupoICMS.h"

#include "platform/fiscal/DocumentGroups.h"

using namespace zorv;

fiscal::Icms TGrupoICMS::Grupo(const TICMSDocumento& aItem)
{
    fiscal::IcmsValues icms;
    icms.simples = aItem.Simples;
    icms.code = aItem.Codigo;
    icms.origin = aItem.Origem;
    icms.pRedBC = aItem.RedBC;
    icms.vBC = aItem.Base;
    icms.pICMS = aItem.Aliquota;
    icms.vICMS = aItem.Valor;
    icms.pMVAST = aItem.MVAST;
    // A CST 70 product's reduction reduces its ST base too (TCalculoImposto::CalcularICMSST).
    if (!aItem.Simples && aItem.Codigo == 70 && aItem.RedBC.rounded(4) > Money()) icms.pRedBCST = aItem.RedBC.rounded(4);
    icms.vBCST = aItem.BaseST;
    icms.pICMSST = aItem.AliquotaST;
    icms.vICMSST = aItem.ValorST;
    // The ST retained earlier in the chain, in proportion to the quantity sold.
    if (!aItem.Simples && aItem.Codigo == 60 && aItem.Retido) {
        fiscal::IcmsValues::Retained& r = icms.retained.emplace();
        r.vBCSTRet = aItem.Retido->vBCSTRet * aItem.Quantidade;
        r.pST = aItem.Retido->pST > Money() ? aItem.Retido->pST : aItem.Aliquota;
        r.vICMSSubstituto = aItem.Retido->vICMSSubstituto * aItem.Quantidade;
        r.vICMSSTRet = aItem.Retido->vICMSSTRet * aItem.Quantidade;
    }
    return fiscal::icmsGroup(icms);
}
