#pragma once
// The tax groups of a document item and the document's totals, built from the values an
// issuer's tax engine computed, the same way for every document that carries them (NF-e and
// NFC-e). Amounts are written to the centavo (ABNT NBR 5891), rates with up to four decimals.
//
//   det.imposto.ICMS = icmsGroup(values);          // the group of the CST or CSOSN
//   det.imposto.PIS = pisGroup(...); det.imposto.COFINS = cofinsGroup(...);
//   det.imposto.IBSCBS = ibsCbsGroup(...);         // rates reduced, values from the base
//   computeTotals(nfe.infNFe);                     // ICMSTot, ISTot, IBSCBSTot, vNFTot
//   totalsFindings(nfe)                            // what breaks the totals rules ("" = none)
#include "platform/core/Money.h"
#include "platform/fiscal/NFeDocument.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zorv::fiscal {

// ---------------------------------------------------------------- ICMS

// The issuer's regime (CRT) by the layout: 1 (Simples Nacional) and 4 (its MEI) write the ICMS
// of their items by CSOSN (groups ICMSSN), pay their ICMS, IPI, PIS and COFINS in the single
// payment and state none of them on the item; 2 (Simples Nacional over the sub-limit) and 3
// (normal regime) write it by the CST (groups ICMS00 to ICMS90). The one rule the tax engine,
// the checks and every document go by.
bool crtTakesCsosn(int crt);

// The ICMS of an item. `simples`: the issuer's regime takes CSOSN codes (crtTakesCsosn),
// otherwise CST codes.
struct IcmsValues {
    bool simples = false;
    int code = 0; // CST 0..90 or CSOSN 101..900
    int origin = 0; // 0..8
    Money pRedBC, vBC, pICMS, vICMS; // the item's own ICMS
    Money pMVAST, vBCST, pICMSST, vICMSST; // ICMS-ST charged on the item (margin, base, rate, value)
    Money pRedBCST; // the reduction of the ST base (percent), written when above 0
    struct Retained {
        Money vBCSTRet, pST, vICMSSubstituto, vICMSSTRet;
    };
    std::optional<Retained> retained; // CST 60 / CSOSN 500: ST charged earlier in the chain
};

bool isIcmsCst(int code); // 00 10 20 30 40 41 50 51 60 70 90
bool isCsosn(int code); // 101 102 103 201 202 203 300 400 500 900
// True when the group of the code carries the ICMS-ST charged on the item (CST 10, 30, 70;
// CSOSN 201, 202, 203), whose value then counts in vST and vNF.
bool carriesSt(bool simples, int code);

// The ICMS group of the code with the members that group takes: the own ICMS for the codes
// that have one, the ST (modBCST 4, by margin) for the codes that charge it, the retained ST
// when given. Throws FiscalError for a code the layout does not know.
Icms icmsGroup(const IcmsValues& values);

// ---------------------------------------------------------------- PIS, COFINS, IPI

// An outgoing document's PIS and COFINS CSTs: 01 to 09 and 49 to 99.
bool isPisCofinsCst(int cst);

struct PisCofinsValues {
    int cst = 0;
    Money vBC, rate, value; // by rate (CST 01, 02, 49..99)
    Money quantity; // CST 03: the quantity taxed (no rate per unit is held: value 0)
};
// PISAliq (01, 02), PISQtde (03), PISNT (04..09) or PISOutr (49..99); without a value the
// base and rate are written as zero. Throws FiscalError for another CST.
Pis pisGroup(const PisCofinsValues& values);
Cofins cofinsGroup(const PisCofinsValues& values);

struct IpiValues {
    int cst = 0; // 00..99 as the product holds it
    Money vBC, pIPI, vIPI;
    QString cEnq = QStringLiteral("999");
};
// IPITrib for CST 00, 49, 50 and 99 (and any code the layout does not list, written "00"),
// IPINT for 01..05 and 51..55.
Ipi ipiGroup(const IpiValues& values);

// ---------------------------------------------------------------- tax reform

struct IbsCbsValues {
    QString cst, cClassTrib;
    Money vBC; // the item's full base
    Money pIBSUF, pIBSMun, pCBS; // the rates
    Money pRedIBS, pRedCBS; // reductions of the rates (percent) of the classification
};
// The values an item was valued with (an invoice's stored item), to be carried as they are.
struct IbsCbsStored {
    Money vIBSUF, vIBSMun, vCBS;
};
// The effective rate of a reduced rate: rate x (100 - reduction) / 100, to four decimals.
Money effectiveRate(Money rate, Money reduction);
// The reduction (percent, four decimals, 0 to 100) under which `base` at `rate` gives `value` to
// the centavo: `hint` when it does, 0 when the whole rate does, else the one the value shows;
// none when no reduction gives it (a value above the whole rate's, a value without a rate).
std::optional<Money> reductionGiving(Money base, Money rate, Money value, Money hint = Money());
// IBSCBS with gIBSCBS: vBC the full base; each tax with a reduction carries gRed (pRedAliq,
// pAliqEfet) and its value is vBC x pAliqEfet, else vBC x its rate, to the centavo; vIBS the
// sum of the state and municipal values. With `stored`, those values as they are, each with the
// reduction of its rate that gives it from vBC (reductionGiving, with pRedIBS / pRedCBS as the
// hint: the classification's reduction may have changed since the item was valued); throws
// FiscalError when no reduction gives one of them.
IbsCbs ibsCbsGroup(const IbsCbsValues& values, const std::optional<IbsCbsStored>& stored = std::nullopt);

struct IsValues {
    QString cst, cClassTrib;
    Money vBC, rate, value;
    QString uTrib;
    Decimal qTrib;
};
Is isGroup(const IsValues& values);

// ---------------------------------------------------------------- product

// A fuel or lubricant operation, whose item carries the fuel group (comb): the CFOPs x651 to
// x667, of exits and entries alike.
bool isFuelCfop(int cfop);

struct FuelValues {
    QString anpCode; // cProdANP: the ANP product code, 9 digits
    QString anpDescription; // descANP as the ANP table has it; empty: `description`
    QString description; // the item's own description (xProd)
    QString consumptionUf; // UFCons: the state where the fuel is consumed
};
// comb with cProdANP, descANP (2 to 95 characters) and UFCons. Throws FiscalError when the
// ANP code is not 9 digits, which the layout refuses.
Comb fuelGroup(const FuelValues& values);

// indEscala and CNPJFab of an item from its product's scale indicator and maker: "S" or "SIM"
// produced at relevant scale ("S"); "N" or "NAO" not, written with the maker's CNPJ (14
// characters, the alphanumeric CNPJ too), which the authority requires with "N": without it
// nothing is written, as for any other indicator. The layout takes the scale only after the
// item's CEST: an item without one (set `prod.CEST` first) gets neither.
void setScale(Prod& prod, const QString& indicator, const QString& makerCnpj);

// ---------------------------------------------------------------- payments

// tBand of a card brand stored as the position in the brand list (0 Visa, 1 MasterCard, 2
// American Express, 3 Sorocred, 4 Diners, 5 Elo, 6 Hipercard, 7 Aura, 8 Cabal): "01" to "09";
// any other position "99"; "" for a negative one (no brand).
QString cardBrandCode(int position);

// ---------------------------------------------------------------- totals

// `total` split over the weights in proportion (each share to the centavo, the last taking
// what rounding left), for a freight or insurance of the note spread over its items.
std::vector<Money> apportion(Money total, const std::vector<Money>& weights);

// How the note's value takes the selective tax (IS). The IS is charged on top of the price, as
// the IPI is: with kSelectiveTaxInNF the note's value vNF carries the items' vIS and vNFTot
// adds only the IBS and CBS; without it (the counter's NFC-e, until it charges the IS in its
// sale) vNF leaves it out and vNFTot adds it.
inline constexpr bool kSelectiveTaxInNF = true;

// The amounts the note's value vNF is made of: ICMSTot's, ISSQNtot's vServ (services of a
// note that also has goods) and ISTot's vIS.
struct NoteValueParts {
    Money vProd, vDesc, vICMSDeson, vST, vFCPST, vFrete, vSeg, vOutro, vII, vIPI, vIPIDevol, vServ, vIS;
};
// vNF by the manual's rule, one rule for the notes the program issues and the notes it
// receives: vProd - vDesc - vICMSDeson + vST + vFCPST + vFrete + vSeg + vOutro + vII + vIPI +
// vIPIDevol + vServ, + vIS with selectiveTaxInNF (NT 2025.002: the IS is charged on top of the
// price, in vNF).
Money noteValue(const NoteValueParts& parts, bool selectiveTaxInNF);
// The same from a note's totals as written (ICMSTot, ISSQNtot, ISTot).
Money noteValue(const Total& total, bool selectiveTaxInNF);

// The totals of the document from its items:
//  - ICMSTot: every amount the sum of the items' (vProd only over items with indTot 1);
//    vNF = vProd - vDesc - vICMSDeson (of items with indDeduzDeson 1) + vST + vFCPST + vFrete
//    + vSeg + vOutro + vII + vIPI + vIPIDevol (+ vIS with selectiveTaxInNF); vTotTrib when an
//    item carries it;
//  - ISTot and IBSCBSTot when an item carries IS or IBSCBS, and then vNFTot = vNF + vIBS +
//    vCBS (+ vIS when vNF leaves it out): the note with the taxes charged apart.
void computeTotals(InfNFe& inf, bool selectiveTaxInNF = false);

// Every way the document breaks the totals rules, in Portuguese (empty when none): a total
// that is not the sum of its items, vNF off the rule, an IBS/CBS value that is not its base
// times its rate, payments less change that do not make vNF (unless the note has no payment,
// tPag 90). selectiveTaxInNF as computeTotals takes it.
QStringList totalsFindings(const NFe& document, bool selectiveTaxInNF = false);

} // namespace zorv::fiscal
