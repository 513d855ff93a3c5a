#pragma once
// The taxes of one sale or invoice item: ICMS by CST (with ICMS-ST), PIS and COFINS by the
// rate type of their CST, IPI and, with the tax reform on, IBS, CBS and the selective tax IS.
// One engine for the point of sale and the invoice items: values in, values out, no window
// and no database. The only data it cannot hold in the item (the rate type of a PIS/COFINS
// CST, the base reductions of an IBS/CBS classification) it asks of a TFonteTributaria.
//
// Arithmetic is exact and rounds by ABNT NBR 5891 only where the formulas say: r2 to two
// decimals, r4 to four. Common values, from the item:
//   Q = r4(QUANTIDADE)   P = VLR_UNIT   D = r2(VLR_DESCONTO / Q) (0 when Q is 0)
//   O = VLR_OUTROS       A = r2(ICMS)   R = r4(REDBC_ICMS)
//   V = r2(P x Q) - r2(VLR_DESCONTO) + r2(O), the item's value as its document states it
//   W = V + r2(VLR_FRETE) + r2(VLR_SEGURO), the value of the operation (LC 87/96, art. 13):
//       the goods less the discount, with the freight, insurance and other charges the
//       buyer pays
// A weighed quantity keeps its four decimals (0,125 kg is taxed on 0,125, never on 0,13).
#include "platform/core/Money.h"

#include <QString>
#include <optional>

// The columns of a VENDAS_ITENS row the engine reads and writes, under their own names, and
// the two values of the product it needs besides.
struct TImpostoItem {
    // read
    zorv::Money QUANTIDADE;
    zorv::Money VLR_UNIT;
    zorv::Money VLR_DESCONTO;
    zorv::Money VLR_OUTROS;
    zorv::Money VLR_FRETE; // the item's share of the note's freight (0 at the counter)
    zorv::Money VLR_SEGURO; // the item's share of the note's insurance (0 at the counter)
    zorv::Money ICMS; // ICMS rate (set to 0 by the exempt and unknown CSTs)
    zorv::Money ICMS_ST; // the ICMS-ST rate (pICMSST)
    zorv::Money MVA_ST; // the ICMS-ST value-added margin (pMVAST)
    zorv::Money IPI;
    zorv::Money PPIS;
    zorv::Money PCOFINS;
    int IDCSTPIS = 0;
    int IDCSTCOFINS = 0;
    int ID_CST_IBS_CBS = 0;
    zorv::Money ALIQ_IBS_UF;
    zorv::Money ALIQ_IBS_MUN;
    zorv::Money ALIQ_CBS;
    zorv::Money ALIQ_IS;
    // of the product: its ICMS CST as text without leading zero ("0" for CST 00, empty when
    // none), its CSOSN (0 when none) and its ICMS base reduction in percent
    QString CST_ICMS;
    int CSOSN = 0;
    zorv::Money REDBC_ICMS;
    // written
    zorv::Money BASE_ICMS;
    zorv::Money VLR_ICMS;
    zorv::Money BICMS_ST;
    zorv::Money VLR_ICMS_ST;
    zorv::Money BASE_PIS_ICMS;
    zorv::Money VPIS;
    zorv::Money BASE_COFINS_ICMS;
    zorv::Money VCOFINS;
    zorv::Money BASE_IPI;
    zorv::Money VLR_IPI;
    zorv::Money VLR_BASE_IBS_CBS;
    zorv::Money VLR_IBS_UF;
    zorv::Money VLR_IBS_MUN;
    zorv::Money VLR_CBS;
    zorv::Money VLR_BASE_IS;
    zorv::Money VLR_IS;
};

// What the company's settings and the buyer decide.
struct TRegrasImposto {
    int REGIME_TRIB = 3; // the CRT: 1 Simples Nacional, 2 over the sub-limit, 3 normal, 4 MEI
    bool GeraReformaTributaria = false; // GERA_REFORMA_TRIBUTARIA "SIM"
    // The buyer is a final consumer (not a contributor buying to resell or to industrialise):
    // the IPI is then part of the ICMS base (LC 87/96, art. 13, par. 2).
    bool ConsumidorFinal = false;
};

// The states of an interstate operation and their regions (as the shipped states table has
// them: "Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul").
struct TOperacaoInterestadual {
    QString UFOrigem, RegiaoOrigem;
    QString UFDestino, RegiaoDestino;
};

// The base reductions (percent) of an IBS/CBS classification.
struct TReducaoIBSCBS {
    zorv::Money PRED_IBS;
    zorv::Money PRED_CBS;
};

// Where the engine reads the fiscal tables.
class TFonteTributaria {
public:
    virtual ~TFonteTributaria() = default;
    // ALIQUOTA_TIPO of row aID of aTabela ("CAD_CST_PIS" or "CAD_CST_COFINS"), untrimmed;
    // none when the table has no such row.
    virtual std::optional<QString> AliquotaTipo(const QString& aTabela, int aID) = 0;
    // PRED_IBS and PRED_CBS of the active CAD_CST_IBS_CBS row aID; zeros without one.
    virtual TReducaoIBSCBS ReducaoIBSCBS(int aID) = 0;
};

class TCalculoImposto {
public:
    TCalculoImposto() = delete;

    // Every tax of the item: the IPI, then the ICMS and, through it, ICMS-ST, PIS/COFINS and
    // IBS/CBS. The ICMS base of the computing CSTs is W (plus the IPI for a final consumer),
    // reduced by R for CST 20 and 70.
    // Under the Simples Nacional and its MEI (REGIME_TRIB 1 and 4, fiscal::crtTakesCsosn) the
    // item has no ICMS, IPI, PIS or COFINS of its own, but a CSOSN
    // 201, 202 or 203 charges the ICMS-ST, less the ICMS the operation would bear at the
    // item's rate.
    // Returns the PIS/COFINS error to show ("Erro ao calcular PIS/COFINS: " + message), empty
    // when there was none; with one, the four PIS/COFINS columns are 0 and every other tax
    // is still computed. Other errors (an amount out of range) are raised.
    static QString CalcularICMS(TImpostoItem& aItem, const TRegrasImposto& aRegras, TFonteTributaria& aFonte);
    // S = r2(ICMS_ST), the ST rate, M = r4(MVA_ST), the margin; when S > 0 the base by margin
    // (LC 87/96, art. 8, II) is the operation's value with its IPI, grown by the margin and,
    // for CST 70, reduced as the own base is:
    //   BICMS_ST = r2((W + r2(VLR_IPI)) x (100 + M) / 100 [x (100 - R) / 100])
    //   VLR_ICMS_ST = r2(BICMS_ST x S / 100 - aIcmsProprio), never below 0; else both 0.
    // aIcmsProprio is the item's own ICMS, r2(VLR_ICMS) (at the interstate rate in an
    // interstate operation, the rate the item then carries).
    static void CalcularICMSST(TImpostoItem& aItem);
    static void CalcularICMSST(TImpostoItem& aItem, zorv::Money aIcmsProprio);
    // PIS and COFINS on the operation's value less its ICMS, r2(W - VLR_ICMS), at least 0: an
    // item exempt from ICMS is still taxed on its whole value. As CalcularICMS says; raises
    // nothing for the lookups: their failure is the result.
    static QString CalcularPISCOFINS(TImpostoItem& aItem, const TRegrasImposto& aRegras, TFonteTributaria& aFonte);
    // I = r2(IPI); when I > 0: BASE_IPI = W (the operation's value with its freight and
    // charges, whatever its ICMS) and VLR_IPI = r2(I percent of it). (CalcularICMS gives no IPI
    // under the Simples Nacional.)
    static void CalcularIPI(TImpostoItem& aItem);
    // The IBS/CBS as the document states them: VLR_BASE_IBS_CBS = F, the whole base, and each
    // tax F at its effective rate, its rate less its own reduction of the classification
    // (PRED_IBS for both IBS, PRED_CBS for the CBS; fiscal::effectiveRate), to the centavo.
    // IS on F at its rate.
    static void CalcularIBSCBS(TImpostoItem& aItem, TFonteTributaria& aFonte);
    // F, the item's full IBS/CBS base before any reduction: r2(O + Q x (r2(P) - D)). The
    // documents write it as vBC and reduce the rates instead (see fiscal::ibsCbsGroup).
    static zorv::Money BaseIBSCBS(const TImpostoItem& aItem);
    // V, the item's value: r2(P x Q) - r2(VLR_DESCONTO) + r2(VLR_OUTROS).
    static zorv::Money ValorItem(const TImpostoItem& aItem);
    // W, the value of the operation: V + r2(VLR_FRETE) + r2(VLR_SEGURO), never below 0.
    static zorv::Money ValorOperacao(const TImpostoItem& aItem);

    // The ICMS rate of an interstate operation between contributors, set by the Federal
    // Senate for the goods' origin (the NF-e's orig, 0 to 8) and the two states:
    //  - 4 % for imported goods and for national goods whose import content is above 40 %
    //    (origins 1, 2, 3 and 8; Resolution SF 13/2012);
    //  - 7 % from the South and South-East regions, Espírito Santo excepted, to the North,
    //    North-East and Centre-West regions and to Espírito Santo (Resolution SF 22/1989);
    //  - 12 % in every other interstate operation (Resolution SF 22/1989).
    static zorv::Money AliquotaInterestadual(int aOrigem, const TOperacaoInterestadual& aOperacao);
    // The ST margin adjusted to an interstate operation (Convênio ICMS 142/2018, cl. 11):
    //   MVA ajustada = [(1 + MVA) x (1 - interstate rate) / (1 - internal rate)] - 1,
    // in percent to four decimals; the margin itself when the internal rate is not above the
    // interstate one.
    static zorv::Money MVAAjustada(zorv::Money aMVA, zorv::Money aInterestadual, zorv::Money aInterna);
    // The trimmed rate type of a PIS/COFINS CST. Raises "ID de CST inválido: %d" for an id
    // not between 1 and 99 and "CST %d não encontrado na tabela %s" when it has no row.
    static QString GetTipoAliquotaCST(int aID, const QString& aTabela, TFonteTributaria& aFonte);
    // True for "BASICA" and "DIFERENCIADA"; "UNIDADE" raises; anything else is false.
    static bool AliquotaBasica(const QString& aTipo);
};
