/*
 * Holds a fiscal document, its protocol, its events and the distribution summaries as plain
 * structs that nest the way the XML does. Data moves through visit(): a visitor is passed to an
 * outer group such as NFeProc, receives each tag with a reference to its member, and calls visit()
 * on the sub-groups it meets. The structs compute and check nothing: totals, keys and alternatives
 * are whatever the filling code or the reader put there. The order of the calls in visit() is the
 * order of the elements, so it is part of the format.
 */
#pragma once
// The NF-e / NFC-e document model, layout 4.00 (models 55 and 65), with the tax-reform groups
// (IBS, CBS, IS and their totals). Member names are the layout's tag names, so a reader of
// the official layout finds every field under the name it knows.
//
// The one exception is the issuer group "emit", held in `emitente` (emit is a Qt keyword).
// Values:
//  - text, codes, dates: QString, exactly as written in the document ("" = absent);
//  - amounts, quantities, rates: Decimal (exact; a Money converts to it implicitly);
//  - optional groups: std::optional; repeated groups: std::vector.
// Elements a group has no member for (rare groups, future additions) are kept in its
// `extras` and written back in place, so a supplier's file read and written loses nothing.
//
// Every group lists its fields once, in the layout's order, in visit(): the writer, the
// reader and the comparison of documents all walk that list. A visitor offers:
//   attr(name, QString&)               an attribute of the group's element
//   text(tag, QString&)                a text leaf
//   dec(tag, Decimal&, DecFormat)      a number leaf and its format
//   texts(tag, std::vector<QString>&)  a repeated text leaf
//   group(tag, T&)                     a required sub-group
//   opt(tag, std::optional<T>&)        an optional sub-group
//   list(tag, std::vector<T>&)         a repeated sub-group
//   choice(tag, std::optional<T>&)     <tag><T::group>fields</T::group></tag> (ICMS, PIS...)
//   variant(T&)                        <T::group>fields</T::group> inline (the IPI tax)
//   node(tag, ns, std::optional<XmlNode>&)  an element kept whole (the signature)
#include "platform/fiscal/Decimal.h"
#include "platform/fiscal/XmlNode.h"

#include <QString>
#include <optional>
#include <vector>

namespace zorv::fiscal {

// Namespace names are compared as text and not opened as addresses, so a changed character makes a
// different namespace. The second one goes with each Signature node below, because the signature
// does not belong to the document's own namespace.
inline constexpr const char* NFeNamespace = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* DSigNamespace = "http://www.w3.org/2000/09/xmldsig#";

// How a number is written: the digits after the point allowed by its schema type. A value
// built by our code is rounded (ABNT NBR 5891) to maxDecimals and padded to minDecimals; a
// value read from a document is written as it was.
struct DecFormat {
    // With {2, 4} a built 18 is written 18.00, 16.6667 stays as it is and 12.34567 becomes
    // 12.3457. The minimum only adds zeros; the maximum is what can lose digits.
    int minDecimals;
    int maxDecimals;
    // Tells a zero from a present value at writing time: under this flag a zero amount leaves the
    // element out, where plain d2 would write 0.00.
    bool omitZero = false; // optional "Opc" types that do not accept zero
    // The opposite case to omitZero: here leaving the element out is not allowed, so a total
    // nobody filled still appears as 0.00.
    bool zeroWhenAbsent = false; // required totals: an absent value is written as zero
};
namespace decfmt {
inline constexpr DecFormat d2{2, 2}; // TDec_1302: amounts
inline constexpr DecFormat d2nz{2, 2, true}; // TDec_1302Opc: optional amounts, never 0
inline constexpr DecFormat d2z{2, 2, false, true}; // required totals
inline constexpr DecFormat d24{2, 4}; // TDec_0302a04: rates
// Differs from d04 just below in padding alone: a built 2.5 is 2.5000 here and 2.5 there. Both
// round at the fourth decimal, so swapping them changes the text but not the value.
inline constexpr DecFormat d4{4, 4}; // TDec_1104, TDec_1204: quantities
inline constexpr DecFormat d04{0, 4}; // TDec_1104v: commercial quantities
inline constexpr DecFormat d010{0, 10}; // TDec_1110v: unit prices
inline constexpr DecFormat d3{3, 3}; // TDec_1203, TDec_0803v: weights, batches
} // namespace decfmt

// ---------------------------------------------------------------- identification (ide)

struct RefNF { // model 1/1A note
    // Codes and numbers are text so that leading zeros survive: a value read as "01" is written as
    // "01", which an integer member would turn into 1.
    QString cUF, AAMM, CNPJ, mod, serie, nNF;
    // No visit() in this header names extras, so code that walks a group has to take them from the
    // member itself. A copy made field by field through visit() alone would leave them behind.
    Extras extras;
    // A template, so one list serves visitors of unrelated types, and a visitor that lacks a
    // needed call fails to compile. It is not const and gives out mutable references because the
    // reader fills the fields through the same calls; a visitor that only writes or compares must
    // leave them as they are.
    template <class V>
    void visit(V& v)
    {
        // To add a field, add the member and its line here, at the element's place in the layout.
        // A member without a line is neither written, read nor compared, and nothing reports it.
        v.text("cUF", cUF);
        v.text("AAMM", AAMM);
        v.text("CNPJ", CNPJ);
        v.text("mod", mod);
        v.text("serie", serie);
        v.text("nNF", nNF);
    }
};

// Repeats RefNF with CPF and IE placed between CNPJ and mod. The order differs inside the list,
// not at its end, so the two cannot share one visit() by appending fields.
struct RefNFP { // rural producer's note
    QString cUF, AAMM, CNPJ, CPF, IE, mod, serie, nNF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("cUF", cUF);
        v.text("AAMM", AAMM);
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("IE", IE);
        v.text("mod", mod);
        v.text("serie", serie);
        v.text("nNF", nNF);
    }
};

// All three are text leaves, so an unfilled one is an empty string and not a zero.
struct RefECF {
    QString mod, nECF, nCOO;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("mod", mod);
        v.text("nECF", nECF);
        v.text("nCOO", nCOO);
    }
};

// One referenced document: exactly one of the members is filled.
struct NFRef {
    // The type does not enforce the choice: strings left empty and optionals left unset are how
    // the other members say they are not used. Code that switches a reference from one kind to
    // another has to clear the old member, or both would be visited.
    QString refNFe, refNFeSig;
    std::optional<RefNF> refNF;
    std::optional<RefNFP> refNFP;
    QString refCTe;
    std::optional<RefECF> refECF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("refNFe", refNFe);
        v.text("refNFeSig", refNFeSig);
        v.opt("refNF", refNF);
        v.opt("refNFP", refNFP);
        v.text("refCTe", refCTe);
        v.opt("refECF", refECF);
    }
};

// The rate is an exact Decimal between two text codes. Its d24 format gives a built whole number
// two decimals, so 10 is written 10.00.
struct GCompraGov {
    QString tpEnteGov;
    Decimal pRedutor;
    QString tpOperGov;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("tpEnteGov", tpEnteGov);
        v.dec("pRedutor", pRedutor, decfmt::d24);
        v.text("tpOperGov", tpOperGov);
    }
};

struct GPagAntecipado {
    // The tag is the same as in NFRef, but here it may repeat, hence a vector and texts() in place
    // of text(). An empty vector stands for no element at all.
    std::vector<QString> refNFe;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.texts("refNFe", refNFe);
    }
};

struct Ide {
    // Even the numeric-looking fields are text here: nothing in this group is rounded or padded,
    // and code that needs a number or a date has to convert it. NFe::isNFCe() depends on mod, so
    // that one must be filled before the model is asked for.
    QString cUF, cNF, natOp, mod, serie, nNF, dhEmi, dhSaiEnt, dPrevEntrega, tpNF, idDest, cMunFG, cMunFGIBS, tpImp, tpEmis, cDV,
        tpAmb, finNFe, tpNFDebito, tpNFCredito, indFinal, indPres, indIntermed, procEmi, verProc, dhCont, xJust;
    // NFref is the tag's own spelling, while NFRef is the type. The case of the first word matters
    // in the string passed to list(), since XML names are case-sensitive.
    std::vector<NFRef> NFref;
    std::optional<GCompraGov> gCompraGov;
    std::optional<GPagAntecipado> gPagAntecipado;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        // Many of these leaves are optional and are simply visited while empty; the list has no
        // conditions of its own. dhCont and xJust, for example, are passed for every document, and
        // the visitor decides from the empty string that there is nothing to write.
        v.text("cUF", cUF);
        v.text("cNF", cNF);
        v.text("natOp", natOp);
        v.text("mod", mod);
        v.text("serie", serie);
        v.text("nNF", nNF);
        v.text("dhEmi", dhEmi);
        v.text("dhSaiEnt", dhSaiEnt);
        v.text("dPrevEntrega", dPrevEntrega);
        v.text("tpNF", tpNF);
        v.text("idDest", idDest);
        v.text("cMunFG", cMunFG);
        v.text("cMunFGIBS", cMunFGIBS);
        v.text("tpImp", tpImp);
        v.text("tpEmis", tpEmis);
        v.text("cDV", cDV);
        v.text("tpAmb", tpAmb);
        v.text("finNFe", finNFe);
        v.text("tpNFDebito", tpNFDebito);
        v.text("tpNFCredito", tpNFCredito);
        v.text("indFinal", indFinal);
        v.text("indPres", indPres);
        v.text("indIntermed", indIntermed);
        v.text("procEmi", procEmi);
        v.text("verProc", verProc);
        v.text("dhCont", dhCont);
        v.text("xJust", xJust);
        // The nested groups close the list after xJust. Placing them beside the text fields they
        // relate to would change the element order of the written document.
        v.list("NFref", NFref);
        v.opt("gCompraGov", gCompraGov);
        v.opt("gPagAntecipado", gPagAntecipado);
    }
};

// ---------------------------------------------------------------- parties

// enderEmit (TEnderEmi) and enderDest (TEndereco).
struct Endereco {
    // One type serves both addresses: the issuer holds it as a required group and the recipient as
    // an optional one. A field added for one of them is therefore visited for the other as well.
    QString xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("xLgr", xLgr);
        v.text("nro", nro);
        v.text("xCpl", xCpl);
        v.text("xBairro", xBairro);
        v.text("cMun", cMun);
        v.text("xMun", xMun);
        v.text("UF", UF);
        v.text("CEP", CEP);
        v.text("cPais", cPais);
        v.text("xPais", xPais);
        v.text("fone", fone);
    }
};

// The string members are declared in two runs around the address so that the declaration reads in
// the same order as visit(). Only the order in visit() has an effect on the document.
struct Emit {
    QString CNPJ, CPF, xNome, xFant;
    // A plain member, not an optional: an issuer without an address cannot be expressed, and the
    // group is visited even when its fields are all empty.
    Endereco enderEmit;
    QString IE, IEST, IM, CNAE, CRT;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("xNome", xNome);
        v.text("xFant", xFant);
        v.group("enderEmit", enderEmit);
        v.text("IE", IE);
        v.text("IEST", IEST);
        v.text("IM", IM);
        v.text("CNAE", CNAE);
        v.text("CRT", CRT);
    }
};

// CNPJ, CPF and idEstrangeiro are alternative identifications. All three are visited, so the
// filling code should leave the unused ones empty.
struct Dest {
    QString CNPJ, CPF, idEstrangeiro, xNome;
    // Unset and set-but-empty are different states: unset means the document has no address
    // element, while a default Endereco is a group that gets visited.
    std::optional<Endereco> enderDest;
    QString indIEDest, IE, ISUF, IM, email;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("idEstrangeiro", idEstrangeiro);
        v.text("xNome", xNome);
        v.opt("enderDest", enderDest);
        v.text("indIEDest", indIEDest);
        v.text("IE", IE);
        v.text("ISUF", ISUF);
        v.text("IM", IM);
        v.text("email", email);
    }
};

// retirada / entrega (TLocal)
struct Local {
    // The address fields stand directly in this group, between xNome and email, so Endereco cannot
    // be used as a member: that would add an element level. A change to the address fields there
    // has to be repeated here by hand.
    QString CNPJ, CPF, xNome, xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone, email, IE;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("xNome", xNome);
        v.text("xLgr", xLgr);
        v.text("nro", nro);
        v.text("xCpl", xCpl);
        v.text("xBairro", xBairro);
        v.text("cMun", cMun);
        v.text("xMun", xMun);
        v.text("UF", UF);
        v.text("CEP", CEP);
        v.text("cPais", cPais);
        v.text("xPais", xPais);
        v.text("fone", fone);
        v.text("email", email);
        v.text("IE", IE);
    }
};

// One entry holds one identification, CNPJ or CPF. Several parties are several entries in
// InfNFe::autXML.
struct AutXML {
    QString CNPJ, CPF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
    }
};

// ---------------------------------------------------------------- product (det/prod)

struct GCred {
    // The code comes first, then the rate with two to four decimals, then the amount with exactly
    // two.
    QString cCredPresumido;
    Decimal pCredPresumido, vCredPresumido;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("cCredPresumido", cCredPresumido);
        v.dec("pCredPresumido", pCredPresumido, decfmt::d24);
        v.dec("vCredPresumido", vCredPresumido, decfmt::d2);
    }
};

struct Adi {
    QString nAdicao, nSeqAdic, cFabricante;
    // Under d2nz a discount of zero is not written, so zero and absent give the same document
    // here, unlike the plain d2 fields.
    Decimal vDescDI;
    QString nDraw;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nAdicao", nAdicao);
        v.text("nSeqAdic", nSeqAdic);
        v.text("cFabricante", cFabricante);
        v.dec("vDescDI", vDescDI, decfmt::d2nz);
        v.text("nDraw", nDraw);
    }
};

struct DI { // import declaration
    // Dates such as dDI and dDesemb stay in the text form of the document, so comparing or sorting
    // them as dates needs a conversion first.
    QString nDI, dDI, xLocDesemb, UFDesemb, dDesemb, tpViaTransp;
    // Written with d2, which keeps a zero: a built 0 appears as 0.00, while an absent Decimal
    // gives no element. Filling code should leave it absent when the value does not apply.
    Decimal vAFRMM;
    QString tpIntermedio, CNPJ, CPF, UFTerceiro, cExportador;
    std::vector<Adi> adi;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nDI", nDI);
        v.text("dDI", dDI);
        v.text("xLocDesemb", xLocDesemb);
        v.text("UFDesemb", UFDesemb);
        v.text("dDesemb", dDesemb);
        v.text("tpViaTransp", tpViaTransp);
        v.dec("vAFRMM", vAFRMM, decfmt::d2);
        v.text("tpIntermedio", tpIntermedio);
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("UFTerceiro", UFTerceiro);
        v.text("cExportador", cExportador);
        v.list("adi", adi);
    }
};

// The quantity uses d04, so a built 12 is written 12 and 12.5 is written 12.5, without added
// zeros.
struct ExportInd {
    QString nRE, chNFe;
    Decimal qExport;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nRE", nRE);
        v.text("chNFe", chNFe);
        v.dec("qExport", qExport, decfmt::d04);
    }
};

// nDraw may stand without exportInd, which is why the latter is an optional group and not three
// more fields of this one.
struct DetExport {
    QString nDraw;
    std::optional<ExportInd> exportInd;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nDraw", nDraw);
        v.opt("exportInd", exportInd);
    }
};

struct Rastro { // batch tracking
    // A batch number is text because it may hold letters or leading zeros. The quantity beside it
    // is padded to three decimals: a built 5 becomes 5.000.
    QString nLote;
    Decimal qLote;
    QString dFab, dVal, cAgreg;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nLote", nLote);
        v.dec("qLote", qLote, decfmt::d3);
        v.text("dFab", dFab);
        v.text("dVal", dVal);
        v.text("cAgreg", cAgreg);
    }
};

// Two text codes in a group of their own; Prod holds it as an optional, so an item without them
// has no element rather than an empty one.
struct InfProdNFF {
    QString cProdFisco, cOperNFF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("cProdFisco", cProdFisco);
        v.text("cOperNFF", cOperNFF);
    }
};

// The volume is padded to three decimals, so a built 1.5 is written 1.500, and its unit follows it
// as text.
struct InfProdEmb {
    QString xEmb;
    Decimal qVolEmb;
    QString uEmb;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("xEmb", xEmb);
        v.dec("qVolEmb", qVolEmb, decfmt::d3);
        v.text("uEmb", uEmb);
    }
};

struct VeicProd {
    // pesoL and pesoB are text here, although Vol has Decimal members of the same names. Values
    // built for a vehicle must therefore arrive already formatted; no DecFormat is applied to
    // them.
    QString tpOp, chassi, cCor, xCor, pot, cilin, pesoL, pesoB, nSerie, tpComb, nMotor, CMT, dist, anoMod, anoFab, tpPint, tpVeic,
        espVeic, VIN, condVeic, cMod, cCorDENATRAN, lota, tpRest;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("tpOp", tpOp);
        v.text("chassi", chassi);
        v.text("cCor", cCor);
        v.text("xCor", xCor);
        v.text("pot", pot);
        v.text("cilin", cilin);
        v.text("pesoL", pesoL);
        v.text("pesoB", pesoB);
        v.text("nSerie", nSerie);
        v.text("tpComb", tpComb);
        v.text("nMotor", nMotor);
        v.text("CMT", CMT);
        v.text("dist", dist);
        v.text("anoMod", anoMod);
        v.text("anoFab", anoFab);
        v.text("tpPint", tpPint);
        v.text("tpVeic", tpVeic);
        v.text("espVeic", espVeic);
        v.text("VIN", VIN);
        v.text("condVeic", condVeic);
        v.text("cMod", cMod);
        v.text("cCorDENATRAN", cCorDENATRAN);
        v.text("lota", lota);
        v.text("tpRest", tpRest);
    }
};

// Either text field may be empty, but vPMC follows the d2 rule: a built zero is still written as
// 0.00.
struct Med {
    QString cProdANVISA, xMotivoIsencao;
    Decimal vPMC;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("cProdANVISA", cProdANVISA);
        v.text("xMotivoIsencao", xMotivoIsencao);
        v.dec("vPMC", vPMC, decfmt::d2);
    }
};

// Four text leaves; Prod keeps these in a vector, one entry for each piece, so nSerie and nCano
// hold one number each.
struct Arma {
    QString tpArma, nSerie, nCano, descr;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("tpArma", tpArma);
        v.text("nSerie", nSerie);
        v.text("nCano", nCano);
        v.text("descr", descr);
    }
};

struct CIDE {
    // The three numbers have three formats: for 100 units at 0.1 the built values are 100, 0.1000
    // and 10.00. Using one format for all would alter the text of two of them.
    Decimal qBCProd, vAliqProd, vCIDE;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("qBCProd", qBCProd, decfmt::d04);
        v.dec("vAliqProd", vAliqProd, decfmt::d4);
        v.dec("vCIDE", vCIDE, decfmt::d2);
    }
};

// The two readings are padded to three decimals, so a built 1500 is written 1500.000. Their
// difference is not computed or checked here.
struct Encerrante {
    QString nBico, nBomba, nTanque;
    Decimal vEncIni, vEncFin;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nBico", nBico);
        v.text("nBomba", nBomba);
        v.text("nTanque", nTanque);
        v.dec("vEncIni", vEncIni, decfmt::d3);
        v.dec("vEncFin", vEncFin, decfmt::d3);
    }
};

// The share uses d04, not the d24 of most rates: a built 100 is written 100 and not 100.00.
struct OrigComb {
    QString indImport, cUFOrig;
    Decimal pOrig;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("indImport", indImport);
        v.text("cUFOrig", cUFOrig);
        v.dec("pOrig", pOrig, decfmt::d04);
    }
};

struct Comb { // fuel
    // Text, percentages, an amount and sub-groups alternate in the layout, which is why the
    // members are declared in short runs of different types.
    QString cProdANP, descANP;
    Decimal pGLP, pGNn, pGNi, vPart;
    QString CODIF;
    Decimal qTemp;
    QString UFCons;
    // The member is in lower case because the type is already called CIDE; a member of the same
    // name, declared with that type, would change what the name means inside the struct. The tag
    // passed to opt() keeps the capitals.
    std::optional<CIDE> cide;
    std::optional<Encerrante> encerrante;
    Decimal pBio;
    std::vector<OrigComb> origComb;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("cProdANP", cProdANP);
        v.text("descANP", descANP);
        v.dec("pGLP", pGLP, decfmt::d24);
        v.dec("pGNn", pGNn, decfmt::d24);
        v.dec("pGNi", pGNi, decfmt::d24);
        v.dec("vPart", vPart, decfmt::d2);
        v.text("CODIF", CODIF);
        v.dec("qTemp", qTemp, decfmt::d4);
        v.text("UFCons", UFCons);
        v.opt("CIDE", cide);
        v.opt("encerrante", encerrante);
        // pBio is d04 while the other percentages of this group are d24: a built 15 is written 15
        // here, but would be 15.00 in pGLP.
        v.dec("pBio", pBio, decfmt::d04);
        v.list("origComb", origComb);
    }
};

// Describes one item before taxes. Text, numbers and nested groups are interleaved in the layout,
// so the long list in visit() has to be kept in that order and not sorted by kind.
struct Prod {
    QString cProd, cEAN, cBarra, xProd, NCM;
    // Repeated plain values, so each entry becomes one NVE element. The order of the vector is the
    // order in the document.
    std::vector<QString> NVE;
    QString CEST, indEscala, CNPJFab, cBenef;
    std::vector<GCred> gCred;
    QString tpCredPresIBSZFM, EXTIPI, CFOP, uCom;
    Decimal qCom, vUnCom, vProd;
    QString cEANTrib, cBarraTrib, uTrib;
    Decimal qTrib, vUnTrib, vFrete, vSeg, vDesc, vOutro;
    QString indTot, indBemMovelUsado;
    // Named di because DI is the type; the tag in visit() stays DI. The lower-case names of this
    // struct's other groups match their tags.
    std::vector<DI> di;
    std::vector<DetExport> detExport;
    QString xPed, nItemPed, nFCI;
    std::vector<Rastro> rastro;
    std::optional<InfProdNFF> infProdNFF;
    std::optional<InfProdEmb> infProdEmb;
    // The specialised product groups are independent members here, and nothing stops two from
    // being set. Code that fills an item should set the one that fits the product and leave the
    // rest unset.
    std::optional<VeicProd> veicProd;
    std::optional<Med> med;
    std::vector<Arma> arma;
    std::optional<Comb> comb;
    QString nRECOPI;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("cProd", cProd);
        v.text("cEAN", cEAN);
        v.text("cBarra", cBarra);
        v.text("xProd", xProd);
        v.text("NCM", NCM);
        v.texts("NVE", NVE);
        v.text("CEST", CEST);
        v.text("indEscala", indEscala);
        v.text("CNPJFab", CNPJFab);
        v.text("cBenef", cBenef);
        v.list("gCred", gCred);
        v.text("tpCredPresIBSZFM", tpCredPresIBSZFM);
        v.text("EXTIPI", EXTIPI);
        v.text("CFOP", CFOP);
        v.text("uCom", uCom);
        v.dec("qCom", qCom, decfmt::d04);
        // Ten decimals let price times quantity come back to the total: 10.00 over 3 units gives
        // 3.3333333333, and three times that, 9.9999999999, rounds to 10.00. A price cut to 3.33
        // would give 9.99.
        v.dec("vUnCom", vUnCom, decfmt::d010);
        v.dec("vProd", vProd, decfmt::d2);
        v.text("cEANTrib", cEANTrib);
        v.text("cBarraTrib", cBarraTrib);
        v.text("uTrib", uTrib);
        // The taxable quantity, unit and price repeat the commercial trio with their own members.
        // They are not derived from it, so a change to qCom or vUnCom must be carried over by the
        // code that fills the item.
        v.dec("qTrib", qTrib, decfmt::d04);
        v.dec("vUnTrib", vUnTrib, decfmt::d010);
        // A zero here is left out, but the totals of the same names in IcmsTot are written as
        // 0.00. Code that reads items has to treat an absent value as zero when it adds them up.
        v.dec("vFrete", vFrete, decfmt::d2nz);
        v.dec("vSeg", vSeg, decfmt::d2nz);
        v.dec("vDesc", vDesc, decfmt::d2nz);
        v.dec("vOutro", vOutro, decfmt::d2nz);
        v.text("indTot", indTot);
        v.text("indBemMovelUsado", indBemMovelUsado);
        v.list("DI", di);
        v.list("detExport", detExport);
        v.text("xPed", xPed);
        v.text("nItemPed", nItemPed);
        v.text("nFCI", nFCI);
        v.list("rastro", rastro);
        v.opt("infProdNFF", infProdNFF);
        v.opt("infProdEmb", infProdEmb);
        v.opt("veicProd", veicProd);
        v.opt("med", med);
        v.list("arma", arma);
        v.opt("comb", comb);
        v.text("nRECOPI", nRECOPI);
    }
};

// ---------------------------------------------------------------- item taxes (det/imposto)

// One of the ICMS groups: `group` names it ("ICMS00" ... "ICMS90", "ICMSPart", "ICMSST",
// "ICMSSN101" ... "ICMSSN900"); the writer writes the members that group has, in its order.
struct Icms {
    // Supplies an element name, not a field, so visit() never passes it on. It has to be set
    // before visit() runs, because the order of the fields depends on it; a reader must take it
    // from the element it found before walking the members.
    QString group;
    // CST and CSOSN are both members because the groups differ in which one they carry. Filling
    // code sets the one that belongs to its group.
    QString orig, CST, CSOSN, modBC;
    Decimal pRedBC;
    QString cBenefRBC;
    // One struct covers the fields of all the groups, so most stay absent in any given item. Test
    // a Decimal for absence, not for zero: a rate of zero is a real value and d24 writes it as
    // 0.00.
    Decimal vBC, pICMS, vICMSOp, qBCMono, adRemICMS, vICMSMonoOp, pDif, vICMSDif, vICMSMonoDif, vICMS, vICMSMono, qBCMonoReten,
        adRemICMSReten, vICMSMonoReten, pRedAdRem;
    QString motRedAdRem;
    Decimal qBCMonoDif, adRemICMSDif, qBCMonoRet, adRemICMSRet, vICMSMonoRet, vBCFCP, pFCP, vFCP, pFCPDif, vFCPDif, vFCPEfet;
    // Fields ending in ST are a separate set with their own base, rate and amount. They do not
    // replace the ones without the suffix: both sets may be filled in the same group.
    QString modBCST;
    Decimal pMVAST, pRedBCST, vBCST, pICMSST, vICMSST, vBCFCPST, pFCPST, vFCPST, pBCOp;
    QString UFST;
    Decimal vBCSTRet, pST, vICMSSubstituto, vICMSSTRet, vBCFCPSTRet, pFCPSTRet, vFCPSTRet, vBCSTDest, vICMSSTDest, pRedBCEfet,
        vBCEfet, pICMSEfet, vICMSEfet, vICMSDeson;
    QString motDesICMS, indDeduzDeson;
    Decimal vICMSSTDeson;
    QString motDesICMSST;
    Decimal pCredSN, vCredICMSSN;
    Extras extras;

    template <class V>
    void visit(V& v)
    {
        // ICMS90, ICMSPart and ICMSSN900 write the base reduction after the base.
        const bool reductionAfterBase =
            group == QLatin1String("ICMS90") || group == QLatin1String("ICMSPart") || group == QLatin1String("ICMSSN900");
        // A single order has to suit all the groups, since each one uses a part of this list.
        // Before moving a line, check it against every group that has the field; the pair below is
        // the case where no single place fits.
        v.text("orig", orig);
        v.text("CST", CST);
        v.text("CSOSN", CSOSN);
        v.text("modBC", modBC);
        // Just one of the two blocks runs in a walk, so the pair is visited once. For ICMS20 the
        // order is modBC, pRedBC, vBC; for ICMS90 it is modBC, vBC, pRedBC. An empty or unknown
        // group takes the first order.
        if (!reductionAfterBase) {
            v.dec("pRedBC", pRedBC, decfmt::d24);
            v.text("cBenefRBC", cBenefRBC);
        }
        v.dec("vBC", vBC, decfmt::d2);
        if (reductionAfterBase) {
            v.dec("pRedBC", pRedBC, decfmt::d24);
            v.text("cBenefRBC", cBenefRBC);
        }
        v.dec("pICMS", pICMS, decfmt::d24);
        v.dec("vICMSOp", vICMSOp, decfmt::d2);
        // The same quantity has a different format elsewhere: d04 here, d4 in GMonoPadrao and d2
        // in IcmsTot. A built 7.5 is written 7.5, 7.5000 and 7.50 respectively, so the formats
        // cannot be copied from one group to another.
        v.dec("qBCMono", qBCMono, decfmt::d04);
        v.dec("adRemICMS", adRemICMS, decfmt::d24);
        v.dec("vICMSMonoOp", vICMSMonoOp, decfmt::d2);
        v.dec("pDif", pDif, decfmt::d24);
        v.dec("vICMSDif", vICMSDif, decfmt::d2);
        v.dec("vICMSMonoDif", vICMSMonoDif, decfmt::d2);
        v.dec("vICMS", vICMS, decfmt::d2);
        v.dec("vICMSMono", vICMSMono, decfmt::d2);
        v.dec("qBCMonoReten", qBCMonoReten, decfmt::d04);
        v.dec("adRemICMSReten", adRemICMSReten, decfmt::d24);
        v.dec("vICMSMonoReten", vICMSMonoReten, decfmt::d2);
        // The only percentage of this group limited to two decimals. A built 12.345 becomes 12.34,
        // because the half goes to the even digit.
        v.dec("pRedAdRem", pRedAdRem, decfmt::d2);
        v.text("motRedAdRem", motRedAdRem);
        v.dec("qBCMonoDif", qBCMonoDif, decfmt::d04);
        v.dec("adRemICMSDif", adRemICMSDif, decfmt::d24);
        v.dec("qBCMonoRet", qBCMonoRet, decfmt::d04);
        v.dec("adRemICMSRet", adRemICMSRet, decfmt::d24);
        v.dec("vICMSMonoRet", vICMSMonoRet, decfmt::d2);
        // The fields for this additional rate follow the pattern of base, rate, amount, then the
        // deferred part. Each is independent: vFCP is not recomputed when vBCFCP or pFCP changes.
        v.dec("vBCFCP", vBCFCP, decfmt::d2);
        v.dec("pFCP", pFCP, decfmt::d24);
        v.dec("vFCP", vFCP, decfmt::d2);
        v.dec("pFCPDif", pFCPDif, decfmt::d24);
        v.dec("vFCPDif", vFCPDif, decfmt::d2);
        v.dec("vFCPEfet", vFCPEfet, decfmt::d2);
        v.text("modBCST", modBCST);
        v.dec("pMVAST", pMVAST, decfmt::d24);
        v.dec("pRedBCST", pRedBCST, decfmt::d24);
        v.dec("vBCST", vBCST, decfmt::d2);
        v.dec("pICMSST", pICMSST, decfmt::d24);
        v.dec("vICMSST", vICMSST, decfmt::d2);
        v.dec("vBCFCPST", vBCFCPST, decfmt::d2);
        v.dec("pFCPST", pFCPST, decfmt::d24);
        v.dec("vFCPST", vFCPST, decfmt::d2);
        v.dec("pBCOp", pBCOp, decfmt::d24);
        v.text("UFST", UFST);
        // Fields ending in Ret form one more set of base, rate and amount, apart from the ST set
        // above. They come after UFST in the order even though the names are close to vBCST and
        // its companions.
        v.dec("vBCSTRet", vBCSTRet, decfmt::d2);
        v.dec("pST", pST, decfmt::d24);
        v.dec("vICMSSubstituto", vICMSSubstituto, decfmt::d2);
        v.dec("vICMSSTRet", vICMSSTRet, decfmt::d2);
        v.dec("vBCFCPSTRet", vBCFCPSTRet, decfmt::d2);
        v.dec("pFCPSTRet", pFCPSTRet, decfmt::d24);
        v.dec("vFCPSTRet", vFCPSTRet, decfmt::d2);
        v.dec("vBCSTDest", vBCSTDest, decfmt::d2);
        v.dec("vICMSSTDest", vICMSSTDest, decfmt::d2);
        // The Efet fields are again a full set of their own: reduction, base, rate, amount. The
        // reduction comes before the base here whatever the group, so reductionAfterBase has no
        // say in it.
        v.dec("pRedBCEfet", pRedBCEfet, decfmt::d24);
        v.dec("vBCEfet", vBCEfet, decfmt::d2);
        v.dec("pICMSEfet", pICMSEfet, decfmt::d24);
        v.dec("vICMSEfet", vICMSEfet, decfmt::d2);
        // The exempted amount, its reason code and the flag belong together and follow the other
        // tax fields; the ST pair comes next with its own reason. An amount without its reason is
        // not noticed here.
        v.dec("vICMSDeson", vICMSDeson, decfmt::d2);
        v.text("motDesICMS", motDesICMS);
        v.text("indDeduzDeson", indDeduzDeson);
        v.dec("vICMSSTDeson", vICMSSTDeson, decfmt::d2);
        v.text("motDesICMSST", motDesICMSST);
        v.dec("pCredSN", pCredSN, decfmt::d24);
        v.dec("vCredICMSSN", vCredICMSSN, decfmt::d2);
    }
};

// IPITrib or IPINT.
struct IpiTax {
    // The tax element stands directly among the fields of Ipi, with no wrapper to announce it, so
    // the names it can have are listed here. The value in group should be one of these two.
    static constexpr const char* variants[] = {"IPITrib", "IPINT"};
    QString group;
    QString CST;
    Decimal vBC, pIPI, qUnid, vUnid, vIPI;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CST", CST);
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("pIPI", pIPI, decfmt::d24);
        v.dec("qUnid", qUnid, decfmt::d04);
        v.dec("vUnid", vUnid, decfmt::d4);
        v.dec("vIPI", vIPI, decfmt::d2);
    }
};

// The descriptive fields come before the tax element, and tax is a plain member: an IPI group
// includes its tax part, and a document without IPI leaves Imposto::IPI unset.
struct Ipi {
    QString CNPJProd, cSelo, qSelo, cEnq;
    IpiTax tax;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJProd", CNPJProd);
        v.text("cSelo", cSelo);
        v.text("qSelo", qSelo);
        v.text("cEnq", cEnq);
        v.variant(tax);
    }
};

struct II { // import tax
    // All four amounts use d2, so a built zero is written as 0.00 and an absent one gives no
    // element.
    Decimal vBC, vDespAdu, vII, vIOF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("vDespAdu", vDespAdu, decfmt::d2);
        v.dec("vII", vII, decfmt::d2);
        v.dec("vIOF", vIOF, decfmt::d2);
    }
};

// Base, rate and tax are written even when zero, while the deductions, discounts and withheld tax
// below use d2nz and vanish at zero.
struct Issqn {
    Decimal vBC, vAliq, vISSQN;
    QString cMunFG, cListServ;
    Decimal vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    QString indISS, cServico, cMun, cPais, nProcesso, indIncentivo;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("vAliq", vAliq, decfmt::d24);
        v.dec("vISSQN", vISSQN, decfmt::d2);
        v.text("cMunFG", cMunFG);
        v.text("cListServ", cListServ);
        v.dec("vDeducao", vDeducao, decfmt::d2nz);
        v.dec("vOutro", vOutro, decfmt::d2nz);
        v.dec("vDescIncond", vDescIncond, decfmt::d2nz);
        v.dec("vDescCond", vDescCond, decfmt::d2nz);
        v.dec("vISSRet", vISSRet, decfmt::d2nz);
        v.text("indISS", indISS);
        v.text("cServico", cServico);
        v.text("cMun", cMun);
        v.text("cPais", cPais);
        v.text("nProcesso", nProcesso);
        v.text("indIncentivo", indIncentivo);
    }
};

// PISAliq, PISQtde, PISNT or PISOutr.
struct Pis {
    // Names the element that the choice puts inside PIS; it is not a field and visit() does not
    // pass it on. The base and rate pair and the quantity and rate pair are alternatives: the
    // group decides which is filled.
    QString group;
    QString CST;
    Decimal vBC, pPIS, qBCProd, vAliqProd, vPIS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CST", CST);
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("pPIS", pPIS, decfmt::d24);
        v.dec("qBCProd", qBCProd, decfmt::d04);
        // Up to four decimals without padding, unlike the same field in PisSt: a built 0.5 is
        // written 0.5 here and 0.5000 there.
        v.dec("vAliqProd", vAliqProd, decfmt::d04);
        v.dec("vPIS", vPIS, decfmt::d2);
    }
};

// Has no group and no CST because it stands directly under its own tag, so Imposto visits it with
// opt() where Pis needs choice(). The two also differ in the formats of quantity and unit rate,
// which is a reason not to merge them.
struct PisSt {
    Decimal vBC, pPIS, qBCProd, vAliqProd, vPIS;
    QString indSomaPISST;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("pPIS", pPIS, decfmt::d24);
        v.dec("qBCProd", qBCProd, decfmt::d4);
        v.dec("vAliqProd", vAliqProd, decfmt::d4);
        v.dec("vPIS", vPIS, decfmt::d2);
        v.text("indSomaPISST", indSomaPISST);
    }
};

// COFINSAliq, COFINSQtde, COFINSNT or COFINSOutr.
struct Cofins {
    // Mirrors Pis with its own tags. The tags are literals in visit(), so the two cannot share a
    // struct, and a change of format in one has to be considered for the other.
    QString group;
    QString CST;
    Decimal vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CST", CST);
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("pCOFINS", pCOFINS, decfmt::d24);
        v.dec("qBCProd", qBCProd, decfmt::d04);
        v.dec("vAliqProd", vAliqProd, decfmt::d04);
        v.dec("vCOFINS", vCOFINS, decfmt::d2);
    }
};

// Repeats PisSt with the COFINS tags, padded d4 formats included.
struct CofinsSt {
    Decimal vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    QString indSomaCOFINSST;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBC", vBC, decfmt::d2);
        v.dec("pCOFINS", pCOFINS, decfmt::d24);
        v.dec("qBCProd", qBCProd, decfmt::d4);
        v.dec("vAliqProd", vAliqProd, decfmt::d4);
        v.dec("vCOFINS", vCOFINS, decfmt::d2);
        v.text("indSomaCOFINSST", indSomaCOFINSST);
    }
};

// Both bases come first, then the rates, then the amounts. The members are declared in the same
// sequence as visit(), which makes a missing line easy to spot.
struct IcmsUfDest {
    Decimal vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart, vFCPUFDest, vICMSUFDest, vICMSUFRemet;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBCUFDest", vBCUFDest, decfmt::d2);
        v.dec("vBCFCPUFDest", vBCFCPUFDest, decfmt::d2);
        v.dec("pFCPUFDest", pFCPUFDest, decfmt::d24);
        v.dec("pICMSUFDest", pICMSUFDest, decfmt::d24);
        // Two decimals at most, where the neighbouring rates allow four: a built 12 is written
        // 12.00, and a third decimal would be rounded away.
        v.dec("pICMSInter", pICMSInter, decfmt::d2);
        v.dec("pICMSInterPart", pICMSInterPart, decfmt::d24);
        v.dec("vFCPUFDest", vFCPUFDest, decfmt::d2);
        v.dec("vICMSUFDest", vICMSUFDest, decfmt::d2);
        v.dec("vICMSUFRemet", vICMSUFRemet, decfmt::d2);
    }
};

// Selective tax (IS).
struct Is {
    // The percentage and the specific rate are separate members; uTrib and qTrib give the unit and
    // quantity that go with a rate per unit. The quantity is padded to four decimals, so a built 2
    // is written 2.0000.
    QString CSTIS, cClassTribIS;
    Decimal vBCIS, pIS, pISEspec;
    QString uTrib;
    Decimal qTrib, vIS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CSTIS", CSTIS);
        v.text("cClassTribIS", cClassTribIS);
        v.dec("vBCIS", vBCIS, decfmt::d2);
        v.dec("pIS", pIS, decfmt::d24);
        v.dec("pISEspec", pISEspec, decfmt::d24);
        v.text("uTrib", uTrib);
        v.dec("qTrib", qTrib, decfmt::d4);
        v.dec("vIS", vIS, decfmt::d2);
    }
};

// Shared by the state, municipal and CBS groups, which use the same tags inside it. A change here
// affects all three.
struct GDif {
    Decimal pDif, vDif;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pDif", pDif, decfmt::d24);
        v.dec("vDif", vDif, decfmt::d2);
    }
};

// A group with a single amount. It remains a struct because the layout has an element around the
// value, and its presence is told by the optional that holds it.
struct GDevTrib {
    Decimal vDevTrib;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vDevTrib", vDevTrib, decfmt::d2);
    }
};

// Stores the reduction and the resulting rate side by side without linking them: changing one
// leaves the other as it was.
struct GRed {
    Decimal pRedAliq, pAliqEfet;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pRedAliq", pRedAliq, decfmt::d24);
        v.dec("pAliqEfet", pAliqEfet, decfmt::d24);
    }
};

// The rate comes first, the optional adjustments stand between, and the amount closes the group.
// The amount is the final figure stored by the filling code; nothing here applies the deferral,
// the return or the reduction to it.
struct GIbsUf {
    Decimal pIBSUF;
    std::optional<GDif> gDif;
    std::optional<GDevTrib> gDevTrib;
    std::optional<GRed> gRed;
    Decimal vIBSUF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pIBSUF", pIBSUF, decfmt::d24);
        v.opt("gDif", gDif);
        v.opt("gDevTrib", gDevTrib);
        v.opt("gRed", gRed);
        // d2z writes the amount even when nobody set it, while the rate above has no such rule. A
        // missing calculation therefore shows up as 0.00 in the document and not as a missing
        // element.
        v.dec("vIBSUF", vIBSUF, decfmt::d2z);
    }
};

// Same shape as GIbsUf, but the tags of the rate and the amount differ and are literals, hence a
// separate struct. Keep the two in step when the shape changes.
struct GIbsMun {
    Decimal pIBSMun;
    std::optional<GDif> gDif;
    std::optional<GDevTrib> gDevTrib;
    std::optional<GRed> gRed;
    Decimal vIBSMun;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pIBSMun", pIBSMun, decfmt::d24);
        v.opt("gDif", gDif);
        v.opt("gDevTrib", gDevTrib);
        v.opt("gRed", gRed);
        v.dec("vIBSMun", vIBSMun, decfmt::d2z);
    }
};

// Third group of this shape, here for CBS, with the same optional adjustments and the same d2z
// amount at the end.
struct GCbs {
    Decimal pCBS;
    std::optional<GDif> gDif;
    std::optional<GDevTrib> gDevTrib;
    std::optional<GRed> gRed;
    Decimal vCBS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pCBS", pCBS, decfmt::d24);
        v.opt("gDif", gDif);
        v.opt("gDevTrib", gDevTrib);
        v.opt("gRed", gRed);
        v.dec("vCBS", vCBS, decfmt::d2z);
    }
};

// Rates and amounts alternate for the state, municipal and CBS parts, in that order. The amounts
// are d2, so one left absent is not replaced by a zero.
struct GTribRegular {
    QString CSTReg, cClassTribReg;
    Decimal pAliqEfetRegIBSUF, vTribRegIBSUF, pAliqEfetRegIBSMun, vTribRegIBSMun, pAliqEfetRegCBS, vTribRegCBS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CSTReg", CSTReg);
        v.text("cClassTribReg", cClassTribReg);
        v.dec("pAliqEfetRegIBSUF", pAliqEfetRegIBSUF, decfmt::d24);
        v.dec("vTribRegIBSUF", vTribRegIBSUF, decfmt::d2);
        v.dec("pAliqEfetRegIBSMun", pAliqEfetRegIBSMun, decfmt::d24);
        v.dec("vTribRegIBSMun", vTribRegIBSMun, decfmt::d2);
        v.dec("pAliqEfetRegCBS", pAliqEfetRegCBS, decfmt::d24);
        v.dec("vTribRegCBS", vTribRegCBS, decfmt::d2);
    }
};

// Uses the same alternation of rate and amount as GTribRegular, but has no classification codes
// before it.
struct GTribCompraGov {
    Decimal pAliqIBSUF, vTribIBSUF, pAliqIBSMun, vTribIBSMun, pAliqCBS, vTribCBS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pAliqIBSUF", pAliqIBSUF, decfmt::d24);
        v.dec("vTribIBSUF", vTribIBSUF, decfmt::d2);
        v.dec("pAliqIBSMun", pAliqIBSMun, decfmt::d24);
        v.dec("vTribIBSMun", vTribIBSMun, decfmt::d2);
        v.dec("pAliqCBS", pAliqCBS, decfmt::d24);
        v.dec("vTribCBS", vTribCBS, decfmt::d2);
    }
};

// The three tax parts are plain members and so are visited for any item that has this group; only
// the last two groups are optional.
struct GIbsCbs {
    Decimal vBC;
    GIbsUf gIBSUF;
    GIbsMun gIBSMun;
    // Stands between the municipal part and CBS in the layout. It is a stored value: code that
    // changes vIBSUF or vIBSMun has to update this one too, for example 1.00 and 0.50 with a total
    // of 1.50.
    Decimal vIBS;
    GCbs gCBS;
    std::optional<GTribRegular> gTribRegular;
    std::optional<GTribCompraGov> gTribCompraGov;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBC", vBC, decfmt::d2z);
        v.group("gIBSUF", gIBSUF);
        v.group("gIBSMun", gIBSMun);
        v.dec("vIBS", vIBS, decfmt::d2z);
        v.group("gCBS", gCBS);
        v.opt("gTribRegular", gTribRegular);
        v.opt("gTribCompraGov", gTribCompraGov);
    }
};

// Lists both rates and then both amounts. The next two groups alternate rate and amount instead,
// so their lists cannot be made from this one by adding a suffix to the names.
struct GMonoPadrao {
    Decimal qBCMono, adRemIBS, adRemCBS, vIBSMono, vCBSMono;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("qBCMono", qBCMono, decfmt::d4);
        v.dec("adRemIBS", adRemIBS, decfmt::d24);
        v.dec("adRemCBS", adRemCBS, decfmt::d24);
        v.dec("vIBSMono", vIBSMono, decfmt::d2);
        v.dec("vCBSMono", vCBSMono, decfmt::d2);
    }
};

// IBS rate and amount come first, then the CBS pair. The quantity is padded to four decimals and
// applies to both rates.
struct GMonoReten {
    Decimal qBCMonoReten, adRemIBSReten, vIBSMonoReten, adRemCBSReten, vCBSMonoReten;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("qBCMonoReten", qBCMonoReten, decfmt::d4);
        v.dec("adRemIBSReten", adRemIBSReten, decfmt::d24);
        v.dec("vIBSMonoReten", vIBSMonoReten, decfmt::d2);
        v.dec("adRemCBSReten", adRemCBSReten, decfmt::d24);
        v.dec("vCBSMonoReten", vCBSMonoReten, decfmt::d2);
    }
};

// Same sequence as GMonoReten with the suffix Ret. The names differ by a few letters, so check the
// tag and the member on each line when editing: a crossed pair would still compile.
struct GMonoRet {
    Decimal qBCMonoRet, adRemIBSRet, vIBSMonoRet, adRemCBSRet, vCBSMonoRet;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("qBCMonoRet", qBCMonoRet, decfmt::d4);
        v.dec("adRemIBSRet", adRemIBSRet, decfmt::d24);
        v.dec("vIBSMonoRet", vIBSMonoRet, decfmt::d2);
        v.dec("adRemCBSRet", adRemCBSRet, decfmt::d24);
        v.dec("vCBSMonoRet", vCBSMonoRet, decfmt::d2);
    }
};

// Works with percentages and has no quantity of its own, unlike the three groups before it.
struct GMonoDif {
    Decimal pDifIBS, vIBSMonoDif, pDifCBS, vCBSMonoDif;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pDifIBS", pDifIBS, decfmt::d24);
        v.dec("vIBSMonoDif", vIBSMonoDif, decfmt::d2);
        v.dec("pDifCBS", pDifCBS, decfmt::d24);
        v.dec("vCBSMonoDif", vCBSMonoDif, decfmt::d2);
    }
};

struct GIbsCbsMono {
    std::optional<GMonoPadrao> gMonoPadrao;
    std::optional<GMonoReten> gMonoReten;
    std::optional<GMonoRet> gMonoRet;
    std::optional<GMonoDif> gMonoDif;
    Decimal vTotIBSMonoItem, vTotCBSMonoItem;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.opt("gMonoPadrao", gMonoPadrao);
        v.opt("gMonoReten", gMonoReten);
        v.opt("gMonoRet", gMonoRet);
        v.opt("gMonoDif", gMonoDif);
        v.dec("vTotIBSMonoItem", vTotIBSMonoItem, decfmt::d2z);
        v.dec("vTotCBSMonoItem", vTotCBSMonoItem, decfmt::d2z);
    }
};

// Both amounts are d2z, so setting the group is enough to get both elements; there is no way to
// write just one.
struct GTransfCred {
    Decimal vIBS, vCBS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vIBS", vIBS, decfmt::d2z);
        v.dec("vCBS", vCBS, decfmt::d2z);
    }
};

// GTransfCred with a period in front. The period is text and has no default, so an unfilled one is
// an empty string while the amounts become 0.00.
struct GAjusteCompet {
    QString competApur;
    Decimal vIBS, vCBS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("competApur", competApur);
        v.dec("vIBS", vIBS, decfmt::d2z);
        v.dec("vCBS", vCBS, decfmt::d2z);
    }
};

// Used at two levels, in the item and in the document totals, with the same tags. A change of
// format applies to both.
struct GEstornoCred {
    Decimal vIBSEstCred, vCBSEstCred;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vIBSEstCred", vIBSEstCred, decfmt::d2z);
        v.dec("vCBSEstCred", vCBSEstCred, decfmt::d2z);
    }
};

// The two amounts are d2 and therefore disappear when absent, so the filling code can set the one
// that applies and leave the other absent. A built zero would be written as 0.00.
struct GCredPres {
    Decimal pCredPres, vCredPres, vCredPresCondSus;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pCredPres", pCredPres, decfmt::d24);
        v.dec("vCredPres", vCredPres, decfmt::d2);
        v.dec("vCredPresCondSus", vCredPresCondSus, decfmt::d2);
    }
};

// One base and one code serve both taxes, and each tax has its own optional GCredPres: a credit
// for CBS alone leaves gIBSCredPres unset.
struct GCredPresOper {
    Decimal vBCCredPres;
    QString cCredPres;
    std::optional<GCredPres> gIBSCredPres;
    std::optional<GCredPres> gCBSCredPres;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBCCredPres", vBCCredPres, decfmt::d2);
        v.text("cCredPres", cCredPres);
        v.opt("gIBSCredPres", gIBSCredPres);
        v.opt("gCBSCredPres", gCBSCredPres);
    }
};

// The period and type are text; the amount is required and falls back to 0.00 when absent.
struct GCredPresIbsZfm {
    QString competApur, tpCredPresIBSZFM;
    Decimal vCredPresIBSZFM;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("competApur", competApur);
        v.text("tpCredPresIBSZFM", tpCredPresIBSZFM);
        v.dec("vCredPresIBSZFM", vCredPresIBSZFM, decfmt::d2z);
    }
};

// IBS and CBS of the item (tax reform).
struct IbsCbs {
    // The codes stand outside the optional groups, so an item can carry its classification without
    // any amounts.
    QString CST, cClassTrib, indDoacao;
    // Which of these groups belongs to a given CST is not checked here. Setting gIBSCBS and
    // gIBSCBSMono together would have both visited, so the filling code has to keep to the one
    // that its codes call for.
    std::optional<GIbsCbs> gIBSCBS;
    std::optional<GIbsCbsMono> gIBSCBSMono;
    std::optional<GTransfCred> gTransfCred;
    std::optional<GAjusteCompet> gAjusteCompet;
    std::optional<GEstornoCred> gEstornoCred;
    std::optional<GCredPresOper> gCredPresOper;
    std::optional<GCredPresIbsZfm> gCredPresIBSZFM;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CST", CST);
        v.text("cClassTrib", cClassTrib);
        v.text("indDoacao", indDoacao);
        v.opt("gIBSCBS", gIBSCBS);
        v.opt("gIBSCBSMono", gIBSCBSMono);
        v.opt("gTransfCred", gTransfCred);
        v.opt("gAjusteCompet", gAjusteCompet);
        v.opt("gEstornoCred", gEstornoCred);
        v.opt("gCredPresOper", gCredPresOper);
        v.opt("gCredPresIBSZFM", gCredPresIBSZFM);
    }
};

// Every tax is optional and separate: unset means that the item has no such element, which differs
// from a set group full of zeros.
struct Imposto {
    Decimal vTotTrib;
    std::optional<Icms> ICMS;
    std::optional<Ipi> IPI;
    // Lower case for the same reason as the di member of Prod: II is already the name of the type.
    std::optional<II> ii;
    std::optional<Issqn> ISSQN;
    std::optional<Pis> PIS;
    std::optional<PisSt> PISST;
    std::optional<Cofins> COFINS;
    std::optional<CofinsSt> COFINSST;
    std::optional<IcmsUfDest> ICMSUFDest;
    std::optional<Is> IS;
    std::optional<IbsCbs> IBSCBS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vTotTrib", vTotTrib, decfmt::d2);
        // ICMS, PIS and COFINS go through choice() because a second element, named by the value in
        // group, lies between the tag and the fields: PIS holds PISAliq, which holds CST and the
        // amounts. The ST variants and the rest have no such level and use opt().
        v.choice("ICMS", ICMS);
        v.opt("IPI", IPI);
        v.opt("II", ii);
        v.opt("ISSQN", ISSQN);
        v.choice("PIS", PIS);
        v.opt("PISST", PISST);
        v.choice("COFINS", COFINS);
        v.opt("COFINSST", COFINSST);
        v.opt("ICMSUFDest", ICMSUFDest);
        v.opt("IS", IS);
        v.opt("IBSCBS", IBSCBS);
    }
};

// Holds one amount under its own IPI element. It shares that tag with Imposto::IPI but has
// different content, so the two types cannot be swapped.
struct IpiDevol {
    Decimal vIPIDevol;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vIPIDevol", vIPIDevol, decfmt::d2);
    }
};

// The percentage allows just two decimals, and the IPI part is a plain member: an item with this
// group has its IPI element too.
struct ImpostoDevol {
    Decimal pDevol;
    IpiDevol IPI;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("pDevol", pDevol, decfmt::d2);
        v.group("IPI", IPI);
    }
};

// obsCont / obsFisco: a free field of the issuer or for the tax authority.
struct ObsField {
    // xCampo is an attribute and xTexto a child element, so they need different calls. Passing
    // xCampo to text() would still compile but give a different document.
    QString xCampo, xTexto;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("xCampo", xCampo);
        v.text("xTexto", xTexto);
    }
};

// An item has at most one field of each kind, hence optionals; InfAdic uses the same ObsField type
// in vectors at document level.
struct ObsItem {
    std::optional<ObsField> obsCont, obsFisco;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.opt("obsCont", obsCont);
        v.opt("obsFisco", obsFisco);
    }
};

// Refers to an item of another document by key and item number. Both are text, and an empty nItem
// leaves a reference to the document alone.
struct DFeReferenciado {
    QString chaveAcesso, nItem;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("chaveAcesso", chaveAcesso);
        v.text("nItem", nItem);
    }
};

struct Det {
    // An attribute of the item's element, not derived from the position in InfNFe::det. Inserting
    // or removing items means renumbering, or two items may carry the same number.
    QString nItem;
    Prod prod;
    Imposto imposto;
    std::optional<ImpostoDevol> impostoDevol;
    QString infAdProd;
    std::optional<ObsItem> obsItem;
    Decimal vItem;
    std::optional<DFeReferenciado> dfeReferenciado;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        // Attributes are visited before children in every group that has them, since they belong
        // to the opening tag and a writer that streams its output cannot go back to it. Keep new
        // attr() lines at the top.
        v.attr("nItem", nItem);
        v.group("prod", prod);
        v.group("imposto", imposto);
        v.opt("impostoDevol", impostoDevol);
        v.text("infAdProd", infAdProd);
        v.opt("obsItem", obsItem);
        v.dec("vItem", vItem, decfmt::d2);
        // Tag and member differ in case because DFeReferenciado is the type's name. The string
        // must keep the layout's capitals.
        v.opt("DFeReferenciado", dfeReferenciado);
    }
};

// ---------------------------------------------------------------- totals

struct IcmsTot {
    // Totals of the document, stored as given. They are not updated when an item of InfNFe::det
    // changes, so whoever edits items has to recompute them before writing.
    Decimal vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST, vFCPSTRet, qBCMono,
        vICMSMono, qBCMonoReten, vICMSMonoReten, qBCMonoRet, vICMSMonoRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS,
        vCOFINS, vOutro, vNF, vTotTrib;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBC", vBC, decfmt::d2z);
        v.dec("vICMS", vICMS, decfmt::d2z);
        v.dec("vICMSDeson", vICMSDeson, decfmt::d2z);
        // These three are plain d2 among d2z fields: in an untouched IcmsTot, vBC gives 0.00 and
        // vFCPUFDest gives no element. Filling code decides whether they appear by setting them,
        // even to zero, or leaving them absent.
        v.dec("vFCPUFDest", vFCPUFDest, decfmt::d2);
        v.dec("vICMSUFDest", vICMSUFDest, decfmt::d2);
        v.dec("vICMSUFRemet", vICMSUFRemet, decfmt::d2);
        v.dec("vFCP", vFCP, decfmt::d2z);
        v.dec("vBCST", vBCST, decfmt::d2z);
        v.dec("vST", vST, decfmt::d2z);
        v.dec("vFCPST", vFCPST, decfmt::d2z);
        v.dec("vFCPSTRet", vFCPSTRet, decfmt::d2z);
        // Quantities, yet written with two decimals, while the item fields of the same names allow
        // four. Add the exact item values first and let the format round once: 0.004 and 0.004
        // make 0.008 and are written 0.01, but rounded singly they give 0.00.
        v.dec("qBCMono", qBCMono, decfmt::d2);
        v.dec("vICMSMono", vICMSMono, decfmt::d2);
        v.dec("qBCMonoReten", qBCMonoReten, decfmt::d2);
        v.dec("vICMSMonoReten", vICMSMonoReten, decfmt::d2);
        v.dec("qBCMonoRet", qBCMonoRet, decfmt::d2);
        v.dec("vICMSMonoRet", vICMSMonoRet, decfmt::d2);
        v.dec("vProd", vProd, decfmt::d2z);
        v.dec("vFrete", vFrete, decfmt::d2z);
        v.dec("vSeg", vSeg, decfmt::d2z);
        v.dec("vDesc", vDesc, decfmt::d2z);
        v.dec("vII", vII, decfmt::d2z);
        v.dec("vIPI", vIPI, decfmt::d2z);
        v.dec("vIPIDevol", vIPIDevol, decfmt::d2z);
        v.dec("vPIS", vPIS, decfmt::d2z);
        v.dec("vCOFINS", vCOFINS, decfmt::d2z);
        v.dec("vOutro", vOutro, decfmt::d2z);
        v.dec("vNF", vNF, decfmt::d2z);
        v.dec("vTotTrib", vTotTrib, decfmt::d2);
    }
};

struct IssqnTot {
    // Each amount here is d2nz, so zeros vanish, which is the opposite of IcmsTot. A reader of
    // this group has to take a missing element as zero.
    Decimal vServ, vBC, vISS, vPIS, vCOFINS;
    QString dCompet;
    Decimal vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    QString cRegTrib;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vServ", vServ, decfmt::d2nz);
        v.dec("vBC", vBC, decfmt::d2nz);
        v.dec("vISS", vISS, decfmt::d2nz);
        v.dec("vPIS", vPIS, decfmt::d2nz);
        v.dec("vCOFINS", vCOFINS, decfmt::d2nz);
        v.text("dCompet", dCompet);
        v.dec("vDeducao", vDeducao, decfmt::d2nz);
        v.dec("vOutro", vOutro, decfmt::d2nz);
        v.dec("vDescIncond", vDescIncond, decfmt::d2nz);
        v.dec("vDescCond", vDescCond, decfmt::d2nz);
        v.dec("vISSRet", vISSRet, decfmt::d2nz);
        v.text("cRegTrib", cRegTrib);
    }
};

// With each amount at zero there is no leaf left to write, so leave Total::retTrib unset when
// nothing is withheld instead of setting a group of zeros.
struct RetTrib {
    Decimal vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vRetPIS", vRetPIS, decfmt::d2nz);
        v.dec("vRetCOFINS", vRetCOFINS, decfmt::d2nz);
        v.dec("vRetCSLL", vRetCSLL, decfmt::d2nz);
        v.dec("vBCIRRF", vBCIRRF, decfmt::d2nz);
        v.dec("vIRRF", vIRRF, decfmt::d2nz);
        v.dec("vBCRetPrev", vBCRetPrev, decfmt::d2nz);
        v.dec("vRetPrev", vRetPrev, decfmt::d2nz);
    }
};

// One required amount; the optional in Total decides whether the element is there.
struct IsTot {
    Decimal vIS;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vIS", vIS, decfmt::d2z);
    }
};

// Carries the same tag, gIBSUF, as the item group GIbsUf, but holds sums and no rates. The
// adjustments are plain amounts here and not nested groups.
struct GIbsUfTot {
    Decimal vDif, vDevTrib, vIBSUF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vDif", vDif, decfmt::d2z);
        v.dec("vDevTrib", vDevTrib, decfmt::d2z);
        v.dec("vIBSUF", vIBSUF, decfmt::d2z);
    }
};

// The municipal counterpart of GIbsUfTot; only the last tag and its member differ.
struct GIbsMunTot {
    Decimal vDif, vDevTrib, vIBSMun;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vDif", vDif, decfmt::d2z);
        v.dec("vDevTrib", vDevTrib, decfmt::d2z);
        v.dec("vIBSMun", vIBSMun, decfmt::d2z);
    }
};

// The state and municipal totals are plain members and come before the sum vIBS, which is stored
// and not added up here. Setting the group yields all its amounts, with 0.00 for those left
// absent.
struct GIbsTot {
    GIbsUfTot gIBSUF;
    GIbsMunTot gIBSMun;
    Decimal vIBS, vCredPres, vCredPresCondSus;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.group("gIBSUF", gIBSUF);
        v.group("gIBSMun", gIBSMun);
        v.dec("vIBS", vIBS, decfmt::d2z);
        v.dec("vCredPres", vCredPres, decfmt::d2z);
        v.dec("vCredPresCondSus", vCredPresCondSus, decfmt::d2z);
    }
};

// Flat where GIbsTot is nested: CBS has no state and municipal parts, so the deferral and return
// amounts stand directly in the group, ahead of vCBS.
struct GCbsTot {
    Decimal vDif, vDevTrib, vCBS, vCredPres, vCredPresCondSus;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vDif", vDif, decfmt::d2z);
        v.dec("vDevTrib", vDevTrib, decfmt::d2z);
        v.dec("vCBS", vCBS, decfmt::d2z);
        v.dec("vCredPres", vCredPres, decfmt::d2z);
        v.dec("vCredPresCondSus", vCredPresCondSus, decfmt::d2z);
    }
};

// IBS and CBS alternate through the three stages, each amount being d2z. Members and tags differ
// by short suffixes, so compare each line with the declaration after an edit.
struct GMonoTot {
    Decimal vIBSMono, vCBSMono, vIBSMonoReten, vCBSMonoReten, vIBSMonoRet, vCBSMonoRet;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vIBSMono", vIBSMono, decfmt::d2z);
        v.dec("vCBSMono", vCBSMono, decfmt::d2z);
        v.dec("vIBSMonoReten", vIBSMonoReten, decfmt::d2z);
        v.dec("vCBSMonoReten", vCBSMonoReten, decfmt::d2z);
        v.dec("vIBSMonoRet", vIBSMonoRet, decfmt::d2z);
        v.dec("vCBSMonoRet", vCBSMonoRet, decfmt::d2z);
    }
};

// The base is written whenever the group is set; the parts are optional, so a document with
// ordinary taxation alone can leave gMono unset.
struct IbsCbsTot {
    Decimal vBCIBSCBS;
    std::optional<GIbsTot> gIBS;
    std::optional<GCbsTot> gCBS;
    std::optional<GMonoTot> gMono;
    std::optional<GEstornoCred> gEstornoCred;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vBCIBSCBS", vBCIBSCBS, decfmt::d2z);
        v.opt("gIBS", gIBS);
        v.opt("gCBS", gCBS);
        v.opt("gMono", gMono);
        v.opt("gEstornoCred", gEstornoCred);
    }
};

// ICMSTot is a plain member and is visited for any document, even one with services alone. The
// other groups appear when set.
struct Total {
    IcmsTot ICMSTot;
    std::optional<IssqnTot> ISSQNtot;
    std::optional<RetTrib> retTrib;
    std::optional<IsTot> ISTot;
    std::optional<IbsCbsTot> IBSCBSTot;
    // Left out when zero because of d2nz, unlike vNF in IcmsTot, which falls back to 0.00. Do not
    // read its absence as a document worth nothing.
    Decimal vNFTot;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.group("ICMSTot", ICMSTot);
        v.opt("ISSQNtot", ISSQNtot);
        v.opt("retTrib", retTrib);
        v.opt("ISTot", ISTot);
        v.opt("IBSCBSTot", IBSCBSTot);
        v.dec("vNFTot", vNFTot, decfmt::d2nz);
    }
};

// ---------------------------------------------------------------- transport

struct Transporta {
    // xEnder is one line of address text, not an Endereco group, so a structured address has to be
    // joined before it is stored here.
    QString CNPJ, CPF, xNome, IE, xEnder, xMun, UF;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("xNome", xNome);
        v.text("IE", IE);
        v.text("xEnder", xEnder);
        v.text("xMun", xMun);
        v.text("UF", UF);
    }
};

// Amounts are d2 and the rate is d24. The optional in Transp tells whether there is any
// withholding; a set group with built zeros would be written with 0.00 values.
struct RetTransp {
    Decimal vServ, vBCRet, pICMSRet, vICMSRet;
    QString CFOP, cMunFG;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.dec("vServ", vServ, decfmt::d2);
        v.dec("vBCRet", vBCRet, decfmt::d2);
        v.dec("pICMSRet", pICMSRet, decfmt::d24);
        v.dec("vICMSRet", vICMSRet, decfmt::d2);
        v.text("CFOP", CFOP);
        v.text("cMunFG", cMunFG);
    }
};

// One type for the towing vehicle and the trailers. Transp holds a single optional for the first
// and a vector for the others.
struct Veiculo {
    QString placa, UF, RNTC;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("placa", placa);
        v.text("UF", UF);
        v.text("RNTC", RNTC);
    }
};

// A struct for one string because the layout wraps each number in a lacres element. A vector of
// strings with texts() would lose that level.
struct Lacre {
    QString nLacre;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nLacre", nLacre);
    }
};

struct Vol {
    // The volume count is text and the weights are Decimal: the count is written as stored, while
    // a built weight of 2.5 becomes 2.500.
    QString qVol, esp, marca, nVol;
    Decimal pesoL, pesoB;
    std::vector<Lacre> lacres;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("qVol", qVol);
        v.text("esp", esp);
        v.text("marca", marca);
        v.text("nVol", nVol);
        v.dec("pesoL", pesoL, decfmt::d3);
        v.dec("pesoB", pesoB, decfmt::d3);
        v.list("lacres", lacres);
    }
};

// modFrete is the only part that every transport group is expected to carry in this model; the
// others are optional, repeated or text that may be empty.
struct Transp {
    QString modFrete;
    std::optional<Transporta> transporta;
    std::optional<RetTransp> retTransp;
    std::optional<Veiculo> veicTransp;
    std::vector<Veiculo> reboque;
    QString vagao, balsa;
    std::vector<Vol> vol;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("modFrete", modFrete);
        v.opt("transporta", transporta);
        v.opt("retTransp", retTransp);
        v.opt("veicTransp", veicTransp);
        v.list("reboque", reboque);
        v.text("vagao", vagao);
        v.text("balsa", balsa);
        v.list("vol", vol);
    }
};

// ---------------------------------------------------------------- billing and payment

struct Fat {
    // The three amounts are independent: 100.00 less 5.00 gives a net 95.00 only if the filling
    // code stores it so.
    QString nFat;
    Decimal vOrig, vDesc, vLiq;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nFat", nFat);
        v.dec("vOrig", vOrig, decfmt::d2);
        v.dec("vDesc", vDesc, decfmt::d2);
        v.dec("vLiq", vLiq, decfmt::d2);
    }
};

// dVenc is the document's text for the date, so instalments cannot be assumed to be in date order;
// they are visited in the order of Cobr::dup.
struct Dup {
    QString nDup, dVenc;
    Decimal vDup;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nDup", nDup);
        v.text("dVenc", dVenc);
        v.dec("vDup", vDup, decfmt::d2);
    }
};

// The invoice is optional and the instalments repeat, independently of each other. Their sum is
// not compared with vLiq here.
struct Cobr {
    std::optional<Fat> fat;
    std::vector<Dup> dup;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.opt("fat", fat);
        v.list("dup", dup);
    }
};

// Card data is text throughout, including the codes, so leading zeros in cAut are kept.
struct Card {
    QString tpIntegra, CNPJ, tBand, cAut, CNPJReceb, idTermPag;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("tpIntegra", tpIntegra);
        v.text("CNPJ", CNPJ);
        v.text("tBand", tBand);
        v.text("cAut", cAut);
        v.text("CNPJReceb", CNPJReceb);
        v.text("idTermPag", idTermPag);
    }
};

struct DetPag {
    QString indPag, tPag, xPag;
    // d2z makes sure that each payment entry has an amount, 0.00 if none was set. This lets an
    // entry that stands for no payment still be complete.
    Decimal vPag;
    QString dPag, CNPJPag, UFPag;
    std::optional<Card> card;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("indPag", indPag);
        v.text("tPag", tPag);
        v.text("xPag", xPag);
        v.dec("vPag", vPag, decfmt::d2z);
        v.text("dPag", dPag);
        v.text("CNPJPag", CNPJPag);
        v.text("UFPag", UFPag);
        v.opt("card", card);
    }
};

// Several payment methods are several entries. vTroco belongs to the group and not to an entry, so
// the net received is the sum of vPag less vTroco: 60.00 and 50.00 with 10.00 change pay for
// 100.00.
struct Pag {
    std::vector<DetPag> detPag;
    Decimal vTroco;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.list("detPag", detPag);
        v.dec("vTroco", vTroco, decfmt::d2);
    }
};

// Two text leaves. InfNFe holds the group as an optional, so a sale without an intermediary has no
// element.
struct InfIntermed {
    QString CNPJ, idCadIntTran;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("idCadIntTran", idCadIntTran);
    }
};

// ---------------------------------------------------------------- additional information

struct ProcRef {
    // Each entry is one process; InfAdic keeps them in a vector and visits them last.
    QString nProc, indProc, tpAto;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("nProc", nProc);
        v.text("indProc", indProc);
        v.text("tpAto", tpAto);
    }
};

struct InfAdic {
    QString infAdFisco, infCpl;
    // Repeatable here, while an item's ObsItem allows one of each. The same field name may occur
    // in several entries; nothing here removes duplicates.
    std::vector<ObsField> obsCont, obsFisco;
    std::vector<ProcRef> procRef;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("infAdFisco", infAdFisco);
        v.text("infCpl", infCpl);
        v.list("obsCont", obsCont);
        v.list("obsFisco", obsFisco);
        v.list("procRef", procRef);
    }
};

// Text only. It is set at document level, apart from the item's detExport entries, and neither is
// filled from the other.
struct Exporta {
    QString UFSaidaPais, xLocExporta, xLocDespacho;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("UFSaidaPais", UFSaidaPais);
        v.text("xLocExporta", xLocExporta);
        v.text("xLocDespacho", xLocDespacho);
    }
};

// xPed also exists in Prod for a single item. The two are separate values, and this one speaks for
// the whole document.
struct Compra {
    QString xNEmp, xPed, xCont;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("xNEmp", xNEmp);
        v.text("xPed", xPed);
        v.text("xCont", xCont);
    }
};

struct InfRespTec {
    // hashCSRT is stored as given and not computed here. When the value depends on other fields of
    // the document, it has to be filled after them.
    QString CNPJ, xContato, email, fone, idCSRT, hashCSRT;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("CNPJ", CNPJ);
        v.text("xContato", xContato);
        v.text("email", email);
        v.text("fone", fone);
        v.text("idCSRT", idCSRT);
        v.text("hashCSRT", hashCSRT);
    }
};

// ---------------------------------------------------------------- the document

// Groups without members here (avulsa, cana, agropecuario, infPAA, infSolicNFF) are kept in
// `extras` when a document carries them.
struct InfNFe {
    // The default gives a newly built document its layout version without a separate step; Id has
    // no default and must be set by the code that builds the key.
    QString versao = QStringLiteral("4.00");
    // 47 characters when complete: the three letters and 44 digits. The key is stored here and not
    // derived from ide, so a change of number or series there does not reach it.
    QString Id; // "NFe" + access key
    Ide ide;
    Emit emitente; // tag "emit" (a reserved word in Qt code)
    // Recipient, delivery place and the like are optional, while ide, emitente, total, transp and
    // pag are plain members and so are visited in every document.
    std::optional<Dest> dest;
    std::optional<Local> retirada, entrega;
    std::vector<AutXML> autXML;
    std::vector<Det> det;
    Total total;
    Transp transp;
    std::optional<Cobr> cobr;
    Pag pag;
    std::optional<InfIntermed> infIntermed;
    std::optional<InfAdic> infAdic;
    std::optional<Exporta> exporta;
    std::optional<Compra> compra;
    std::optional<InfRespTec> infRespTec;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.attr("Id", Id);
        v.group("ide", ide);
        // Qt defines emit as an empty macro, so a member of that name would disappear before
        // compilation. The tag is a string literal, which the preprocessor leaves alone.
        v.group("emit", emitente);
        v.opt("dest", dest);
        v.opt("retirada", retirada);
        v.opt("entrega", entrega);
        v.list("autXML", autXML);
        // The items come after the parties and before the totals. Their order is that of the
        // vector; nItem is not used for sorting.
        v.list("det", det);
        v.group("total", total);
        v.group("transp", transp);
        v.opt("cobr", cobr);
        v.group("pag", pag);
        v.opt("infIntermed", infIntermed);
        v.opt("infAdic", infAdic);
        v.opt("exporta", exporta);
        v.opt("compra", compra);
        v.opt("infRespTec", infRespTec);
    }
};

// NFC-e supplement: QR code text and the address for a consultation by key.
struct InfNFeSupl {
    // Both texts are stored complete. They are not rebuilt when the key or the totals change, so
    // they have to be filled after those are final.
    QString qrCode, urlChave;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.text("qrCode", qrCode);
        v.text("urlChave", urlChave);
    }
};

struct NFe {
    InfNFe infNFe;
    std::optional<InfNFeSupl> infNFeSupl;
    // Kept as a whole node and not split into fields because a signature is checked against exact
    // content: reordering or reformatting it would make it fail. A change to infNFe likewise
    // leaves this old signature without value.
    std::optional<XmlNode> signature; // kept as read; the signer makes a new one
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        // The supplement lies between the document body and the signature, as a sibling of infNFe
        // and not a part of it.
        v.group("infNFe", infNFe);
        v.opt("infNFeSupl", infNFeSupl);
        v.node("Signature", DSigNamespace, signature);
    }

    // The 44-digit key of Id ("" when Id is not "NFe" + 44 digits).
    QString accessKey() const;
    // Compares the text of mod alone, so "55" and an empty model both give false. A false result
    // does not prove that the document is an NF-e.
    bool isNFCe() const { return infNFe.ide.mod == QLatin1String("65"); }
};

// ---------------------------------------------------------------- the authority's protocol

struct InfProt {
    // Id is an attribute and may be empty; the rest are text leaves. cStat must be compared as
    // text, and chNFe ties the protocol to its document, which nothing here verifies.
    QString Id, tpAmb, verAplic, chNFe, dhRecbto, nProt, digVal, cStat, xMotivo, cMsg, xMsg;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("Id", Id);
        v.text("tpAmb", tpAmb);
        v.text("verAplic", verAplic);
        v.text("chNFe", chNFe);
        v.text("dhRecbto", dhRecbto);
        v.text("nProt", nProt);
        v.text("digVal", digVal);
        v.text("cStat", cStat);
        v.text("xMotivo", xMotivo);
        v.text("cMsg", cMsg);
        v.text("xMsg", xMsg);
    }
};

struct ProtNFe {
    // The protocol's own version, separate from InfNFe::versao although both start with the same
    // default.
    QString versao = QStringLiteral("4.00");
    InfProt infProt;
    std::optional<XmlNode> signature;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.group("infProt", infProt);
        v.node("Signature", DSigNamespace, signature);
    }
};

// A document with its authorisation protocol.
struct NFeProc {
    // Three versions travel in one such file: this one, that of the document inside and that of
    // the protocol. They are independent members, so a change of layout has to set each.
    QString versao = QStringLiteral("4.00");
    QString dhConexao, ipTransmissor, nPortaCon; // optional attributes some authorities add
    NFe nfe;
    ProtNFe protNFe;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.attr("dhConexao", dhConexao);
        v.attr("ipTransmissor", ipTransmissor);
        v.attr("nPortaCon", nPortaCon);
        v.group("NFe", nfe);
        // The protocol follows the document and is a plain member, so an NFeProc has a protocol
        // element even if nobody filled it. A document not yet authorised should be kept as an
        // NFe.
        v.group("protNFe", protNFe);
    }
};

// ---------------------------------------------------------------- events

// detEvento: the members of the cancellation (110111) and correction letter (110110); the
// fields of other event types are kept in extras.
struct DetEvento {
    // Has no default, unlike the versao members of the enclosing groups, so code that builds an
    // event must set it.
    QString versao;
    // One struct for several event types: a cancellation uses nProt and xJust, a correction letter
    // xCorrecao and xCondUso. The other strings stay empty; the type code itself lies outside, in
    // InfEvento::tpEvento, and is not checked against what is filled here.
    QString descEvento, cOrgaoAutor, tpAutor, verAplic, nProt, xJust, chNFeRef, xCorrecao, xCondUso;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.text("descEvento", descEvento);
        v.text("cOrgaoAutor", cOrgaoAutor);
        v.text("tpAutor", tpAutor);
        v.text("verAplic", verAplic);
        v.text("nProt", nProt);
        v.text("xJust", xJust);
        v.text("chNFeRef", chNFeRef);
        v.text("xCorrecao", xCorrecao);
        v.text("xCondUso", xCondUso);
    }
};

// CNPJ and CPF are alternatives for the author. nSeqEvento is text, so a numeric comparison needs
// a conversion: as strings, "10" sorts before "9".
struct InfEvento {
    QString Id, cOrgao, tpAmb, CNPJ, CPF, chNFe, dhEvento, tpEvento, nSeqEvento, verEvento;
    DetEvento detEvento;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("Id", Id);
        v.text("cOrgao", cOrgao);
        v.text("tpAmb", tpAmb);
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("chNFe", chNFe);
        v.text("dhEvento", dhEvento);
        v.text("tpEvento", tpEvento);
        v.text("nSeqEvento", nSeqEvento);
        v.text("verEvento", verEvento);
        v.group("detEvento", detEvento);
    }
};

// The signature follows infEvento as a sibling, in the same arrangement as in NFe, and each event
// carries its own.
struct Evento {
    QString versao = QStringLiteral("1.00");
    InfEvento infEvento;
    std::optional<XmlNode> signature;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.group("infEvento", infEvento);
        v.node("Signature", DSigNamespace, signature);
    }
};

// The authority's answer has its own type because its fields differ from those sent: it adds the
// status and registration data and has no detEvento.
struct InfRetEvento {
    QString Id, tpAmb, verAplic, cOrgao, cStat, xMotivo, chNFe, tpEvento, xEvento, nSeqEvento, cOrgaoAutor, CNPJDest, CPFDest,
        emailDest, dhRegEvento, nProt;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("Id", Id);
        v.text("tpAmb", tpAmb);
        v.text("verAplic", verAplic);
        v.text("cOrgao", cOrgao);
        v.text("cStat", cStat);
        v.text("xMotivo", xMotivo);
        v.text("chNFe", chNFe);
        v.text("tpEvento", tpEvento);
        v.text("xEvento", xEvento);
        v.text("nSeqEvento", nSeqEvento);
        v.text("cOrgaoAutor", cOrgaoAutor);
        v.text("CNPJDest", CNPJDest);
        v.text("CPFDest", CPFDest);
        v.text("emailDest", emailDest);
        v.text("dhRegEvento", dhRegEvento);
        v.text("nProt", nProt);
    }
};

struct RetEvento {
    QString versao = QStringLiteral("1.00");
    // Member and tag are called infEvento as in Evento, but the type is InfRetEvento. The same tag
    // therefore has a different content depending on its parent.
    InfRetEvento infEvento;
    std::optional<XmlNode> signature;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.group("infEvento", infEvento);
        v.node("Signature", DSigNamespace, signature);
    }
};

// Pairs the event sent with the answer received, in that order. Both are plain members, and
// whether their keys and sequence numbers agree is left to the caller.
struct ProcEventoNFe {
    QString versao = QStringLiteral("1.00");
    Evento evento;
    RetEvento retEvento;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.group("evento", evento);
        v.group("retEvento", retEvento);
    }
};

// ---------------------------------------------------------------- distribution summaries

struct ResNFe {
    // The summaries start from their own version, different from both the document's and the
    // events' defaults.
    QString versao = QStringLiteral("1.01");
    QString chNFe, CNPJ, CPF, xNome, IE, dhEmi, tpNF;
    // The single number of the summary; with d2 an absent amount gives no element and is not
    // turned into 0.00.
    Decimal vNF;
    QString digVal, dhRecbto, nProt, cSitNFe;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.text("chNFe", chNFe);
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("xNome", xNome);
        v.text("IE", IE);
        v.text("dhEmi", dhEmi);
        v.text("tpNF", tpNF);
        v.dec("vNF", vNF, decfmt::d2);
        v.text("digVal", digVal);
        v.text("dhRecbto", dhRecbto);
        v.text("nProt", nProt);
        v.text("cSitNFe", cSitNFe);
    }
};

// Text throughout, with no detEvento: a summary tells which event happened to which key, and the
// details have to come from the full event.
struct ResEvento {
    QString versao = QStringLiteral("1.01");
    QString cOrgao, CNPJ, CPF, chNFe, dhEvento, tpEvento, nSeqEvento, xEvento, dhRecbto, nProt;
    Extras extras;
    template <class V>
    void visit(V& v)
    {
        v.attr("versao", versao);
        v.text("cOrgao", cOrgao);
        v.text("CNPJ", CNPJ);
        v.text("CPF", CPF);
        v.text("chNFe", chNFe);
        v.text("dhEvento", dhEvento);
        v.text("tpEvento", tpEvento);
        v.text("nSeqEvento", nSeqEvento);
        v.text("xEvento", xEvento);
        v.text("dhRecbto", dhRecbto);
        v.text("nProt", nProt);
    }
};

} // namespace zorv::fiscal
