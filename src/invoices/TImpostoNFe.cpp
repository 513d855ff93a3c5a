/*
 * Computes the taxes and totals of an invoice's items and keeps the stored invoice in step with
 * them. TCalculoNFe holds the rules over items in memory: product data is copied in, the item is
 * valued, taxes follow, and the document groups built from the items give the totals. TNotaNFe
 * applies those rules to one sale: a change opens a transaction, locks the header, loads a
 * Contexto, computes, saves the items and then updates the header. The order matters, because the
 * totals are summed from saved items and the freight shares depend on values already discounted.
 * Without freight or insurance a change moves the stored totals by the difference; with either,
 * the whole note is computed again.
 */
#include "invoices/TImpostoNFe.h"

#include "platform/core/Digits.h"
#include "platform/core/ExactDecimal.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/devices/ShopBarcode.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/FiscalError.h"
#include "tax/TFonteTributariaBanco.h"
#include "tax/TGrupoICMS.h"

#include <QSet>
#include <cstring>
#include <unordered_map>

// GCC 12 reports the move of a db::Value (a std::variant holding a QByteArray) into a Params
// vector as maybe used uninitialized once the row writers here are inlined together: a known
// false positive of its variant analysis, not a fault of this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using zorv::Money;
using zorv::db::Value;
namespace fiscal = zorv::fiscal;

namespace {

QString digitos(const QString& texto)
{
    return zorv::digitsOf(texto);
}

// The rounding comes before the wrapping, so the number handed to the document has exactly the two
// places its scale declares.
fiscal::Decimal dec2(Money v)
{
    return fiscal::Decimal(v.rounded(2), 2);
}

// Reads a code that may be stored as text or as a number. The trimmed text is tried first, so "
// 060 " gives 60; if that fails, the value's own conversion is tried. A null, or a value neither
// way can read, gives nullopt, which callers can tell apart from a stored code 0.
std::optional<int> inteiro(const Value& v)
{
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok) return n;
    try {
        return v.toInt();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool sim(const Value& v)
{
    // The flag is compared after trimming and upper-casing, so " sim " counts as yes and any other
    // text as no.
    return v.toString().trimmed().toUpper() == QLatin1String("SIM");
}

// The item's value before the note's freight and insurance: what they are spread by.
Money valorDoItem(const TItemNFe& i)
{
    // The discount subtracted here is the one CalcularTotalItem leaves on the item, payment form's
    // discount included, so that method has to run before the weights are taken. VLR_OUTROS stays
    // out of the weight: 30.00 of goods with 8.67 of discount weigh 21.33 whatever the other
    // charges are.
    return TCalculoNFe::ValorProdutos(i) - i.imposto.VLR_DESCONTO.rounded(2);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The rules over one item

void TCalculoNFe::AdicionarProduto(TItemNFe& aItem, const TProdutoNFe& p, bool aNovo, bool aPrecoDado, const TRegrasNFe& aRegras)
{
    // Classification, rates and description are taken from the product each time, so a
    // recalculation picks up changes in the register. CFOP, price, unit and cost are taken just
    // for a new item, which is what keeps the values edited on the invoice when it is
    // recalculated.
    TImpostoItem& t = aItem.imposto;
    aItem.ID_PRODUTO = p.CODIGO;
    // A reference already on the item stays, since it is the one the user typed or the row was
    // saved with.
    if (aItem.REFERENCIA_PRODUTO.trimmed().isEmpty()) aItem.REFERENCIA_PRODUTO = p.REFERENCIA;
    aItem.DESCRICAO = p.DESCRICAO;
    aItem.NCM = p.ID_NCM;
    aItem.CEST = p.ID_CEST;
    // Between contributors of two states the goods bear the Senate's interstate rate; the
    // product's rate is the internal one.
    const std::optional<Money> interestadual =
        aRegras.interestadualContribuinte ? std::optional<Money>(
            TCalculoImposto::AliquotaInterestadual(p.ID_CST_ORIGEM.value_or(0), *aRegras.interestadualContribuinte))
                                          : std::nullopt;
    // The interstate rate replaces the product's rate when the context holds an interstate
    // operation between contributors; a missing origin code is treated as origin 0 in that lookup.
    t.ICMS = interestadual ? *interestadual : p.ALIQ_ICMS;
    t.IPI = p.ALIQ_IPI;
    t.PPIS = p.ALIQ_PIS;
    t.PCOFINS = p.ALIQ_COFINS;
    if (aNovo) {
        // Without a customer interestadual is unset and the product's CFOP is not consulted: the 0
        // falls through to cfopPadrao on the next line. The same fallback serves a product that
        // has no CFOP for the side chosen.
        aItem.CFOP = !aRegras.interestadual ? 0 : *aRegras.interestadual ? p.CFOP_FORA_ESTADO : p.CFOP_DENTRO_ESTADO;
        if (aItem.CFOP <= 0) aItem.CFOP = aRegras.cfopPadrao;
        // An entry is priced at the product's cost and a sale at its selling price. A price given
        // by the caller is already in VLR_UNIT and must not be overwritten.
        if (!aPrecoDado) t.VLR_UNIT = aRegras.entrada ? p.PRC_CUSTO : p.PRC_VENDA;
        aItem.UND = p.UNIDADE;
        aItem.VLR_CUSTO_PRODUTO = p.PRC_CUSTO;
    }
    // Zero or negative quantities become 1 here and again in CalcularTotalItem, which also runs
    // for items without a product.
    if (t.QUANTIDADE <= Money()) t.QUANTIDADE = Money(1);
    if (aItem.UND.trimmed().isEmpty()) aItem.UND = p.UNIDADE.trimmed().isEmpty() ? QStringLiteral("PC") : p.UNIDADE.trimmed();

    aItem.IDCSTORIGEM = p.ID_CST_ORIGEM;
    aItem.IDCSTCSOSN = p.ID_CSOSN_ICMS;
    aItem.IDCSTIPI = p.ID_CST_IPI;
    t.IDCSTPIS = p.ID_CST_PIS.value_or(0);
    t.IDCSTCOFINS = p.ID_CST_COFINS.value_or(0);
    // Kept as text so that an absent code (empty) differs from code 0, which becomes "0". Dets and
    // Totais rely on the empty string to recognise an item without a CST.
    t.CST_ICMS = p.ID_CST_ICMS ? QString::number(*p.ID_CST_ICMS) : QString();
    t.CSOSN = p.ID_CSOSN_ICMS.value_or(0);
    t.REDBC_ICMS = p.REDBC_ICMS;

    // The ST of a code that charges it: at the product's ICMS rate, on a base grown by its
    // margin; two values, never one field for both.
    const bool simples = fiscal::crtTakesCsosn(aRegras.imposto.REGIME_TRIB);
    // The company's regime decides which of the product's two codes counts, and carriesSt is asked
    // in the same terms. A product with no code for that regime carries no ST.
    const std::optional<int> codigo = simples ? p.ID_CSOSN_ICMS : p.ID_CST_ICMS;
    const bool st = codigo && fiscal::carriesSt(simples, *codigo);
    // The ST is owed at the internal rate; in an interstate operation on the margin adjusted
    // to the interstate rate.
    t.ICMS_ST = st ? p.ALIQ_ICMS : Money();
    // Without ST both the rate and the margin are zeroed, so a product that has stopped charging
    // it leaves no old figures on the item. With an interstate rate in force, the margin
    // ALIQ_ICMS1 is adjusted using that rate and the internal rate ALIQ_ICMS; otherwise it is used
    // as registered.
    t.MVA_ST = !st             ? Money()
               : interestadual ? TCalculoImposto::MVAAjustada(p.ALIQ_ICMS1, *interestadual, p.ALIQ_ICMS)
                               : p.ALIQ_ICMS1;

    if (aRegras.imposto.GeraReformaTributaria) {
        // A product without a classification of its own leaves the item's classification
        // untouched, while the four rates below are overwritten in either case.
        if (p.CUSTOM_ID_CST_IBS_CBS > 0) {
            t.ID_CST_IBS_CBS = p.CUSTOM_ID_CST_IBS_CBS;
            aItem.CST_IBS_CBS = p.CST_CODIGO;
            aItem.CCLASS_TRIB = p.CCLASSTRIB;
        }
        t.ALIQ_IBS_UF = p.CUSTOM_ALIQ_IBS_UF;
        t.ALIQ_IBS_MUN = p.CUSTOM_ALIQ_IBS_MUN;
        t.ALIQ_CBS = p.CUSTOM_ALIQ_CBS;
        t.ALIQ_IS = p.CUSTOM_ALIQ_IS;
        // The IS codes are set just when a rate applies and are not cleared otherwise. Codes left
        // from an earlier rate do not reach the document, because Dets writes the IS group only
        // for a positive rate and value.
        if (t.ALIQ_IS > Money()) {
            aItem.CST_IS = QStringLiteral("000");
            aItem.CCLASS_TRIB_IS = QStringLiteral("000001");
        }
    }
}

// Values one item: its own percentage discount first, then the payment form's surcharge and
// discount. Take 3 units at 10.00 with 10% off, a form surcharge of 5% and a form discount of 20%.
// Gross is 30.00 and the total 27.00; the surcharge is 1.35 and the form discount 20% of 28.35, or
// 5.67. The item ends with VLR_TOTAL 21.33, VLR_DESCONTO 8.67 and 1.35 added to VLR_OUTROS, and
// 30.00 - 8.67 + 1.35 = 22.68, which is 80% of 28.35.
void TCalculoNFe::CalcularTotalItem(TItemNFe& aItem, const TRegrasNFe& aRegras)
{
    TImpostoItem& t = aItem.imposto;
    // The item's own other charges, without the form's surcharge of the last computation.
    const Money outros = t.VLR_OUTROS - aItem.VLR_ACRESCIMO;
    // The old surcharge is removed before anything else so that repeated computations do not pile
    // it up: stored charges of 6.35 that include 1.35 of surcharge go back to 5.00. It also has to
    // precede the early return below, or an item without a price would keep a surcharge.
    aItem.VLR_ACRESCIMO = Money();
    t.VLR_OUTROS = outros;
    if (t.QUANTIDADE <= Money()) t.QUANTIDADE = Money(1);
    // Four places is also the precision ValorProdutos and Dets use for the quantity, so the gross
    // value here matches the one in the document.
    const Money q = t.QUANTIDADE.rounded(4);
    const Money P = t.VLR_UNIT;
    Money d = aItem.DESCONTO.rounded(2);
    // The item's discount percentage is held between 0 and 100 for the computation; aItem.DESCONTO
    // itself keeps what was entered.
    if (d.isNegative()) d = Money();
    if (d > Money(100)) d = Money(100);
    // An item without a positive price has no total and no discount, but its own other charges
    // remain in VLR_OUTROS.
    if (P <= Money()) {
        t.VLR_DESCONTO = Money();
        aItem.VLR_TOTAL = Money();
        return;
    }
    const Money bruto = (zorv::ExactDecimal(P) * q).rounded(2);
    // The discounted unit price is rounded to four places before it is multiplied by the quantity,
    // so the total may differ by cents from the discount applied to the gross value.
    const Money liquido = (P - P.percent(d)).rounded(4);
    aItem.VLR_TOTAL = (zorv::ExactDecimal(q) * liquido).rounded(2);
    // The discount is taken as a difference, not computed from the percentage, so gross minus
    // discount gives the total to the cent whatever the rounding above did.
    t.VLR_DESCONTO = bruto - aItem.VLR_TOTAL;

    // The payment form's terms: raised by its surcharge, then lowered by its discount.
    const Money w = aItem.VLR_TOTAL;
    if (aRegras.acrescimoForma > Money()) aItem.VLR_ACRESCIMO = w.percent(aRegras.acrescimoForma, 2);
    t.VLR_OUTROS = outros + aItem.VLR_ACRESCIMO;
    if (aRegras.descontoForma > Money()) {
        // The form's discount also falls on the surcharge but is limited to the item's total,
        // which therefore cannot go below zero. With a total of 100.00, a surcharge of 10.00 and a
        // discount of 100%, the 110.00 is cut to 100.00 and the surcharge stays in VLR_OUTROS.
        const Money desconto = std::min((w + aItem.VLR_ACRESCIMO).percent(aRegras.descontoForma, 2), w);
        t.VLR_DESCONTO += desconto;
        aItem.VLR_TOTAL -= desconto;
    }
}

// The gross value: unit price times quantity, before any discount or charge. It must round as the
// gross value in CalcularTotalItem does, because the discount stored there is later subtracted
// from this figure in the freight weights and in the document.
Money TCalculoNFe::ValorProdutos(const TItemNFe& aItem)
{
    return (zorv::ExactDecimal(aItem.imposto.VLR_UNIT) * aItem.imposto.QUANTIDADE.rounded(4)).rounded(2);
}

// Turns the customer's contributor field and state registration into the indicator 1, 2 or 9. A
// blank field counts as 1 and text that is not a number as 9. A 1 whose registration reads ISENTO
// becomes 2, a 2 stays 2, and other numbers, such as 3, give 9. The value 9 is what contexto takes
// as a final consumer.
int TCalculoNFe::IndicadorIEDestinatario(const QString& aContribuinte, const QString& aInscricao)
{
    const QString texto = aContribuinte.trimmed();
    bool ok = false;
    int contribuinte = texto.toInt(&ok);
    if (texto.isEmpty())
        contribuinte = 1;
    else if (!ok)
        contribuinte = 9;
    if (contribuinte == 1) return aInscricao.trimmed().toUpper() == u"ISENTO" ? 2 : 1;
    return contribuinte == 2 ? 2 : 9;
}

// Splits a note-level amount over the items by their discounted value. The result is in the order
// of aItens, and callers match shares to items by index, so neither list may be reordered in
// between. A share depends on the other items passed, so a partial list gives different shares.
std::vector<Money> TCalculoNFe::Rateio(const std::vector<TItemNFe>& aItens, Money aTotal)
{
    std::vector<Money> pesos;
    pesos.reserve(aItens.size());
    for (const TItemNFe& i : aItens) pesos.push_back(valorDoItem(i));
    return fiscal::apportion(aTotal, pesos);
}

// Runs the tax engine on an item already valued by CalcularTotalItem, writing the results into the
// item. The returned text is the engine's message, empty when there is none; calcular gathers it
// as a warning and carries on.
QString TCalculoNFe::CalcularImpostos(TItemNFe& aItem, const TRegrasNFe& aRegras, TFonteTributaria& aFonte)
{
    TImpostoItem& t = aItem.imposto;
    if (fiscal::crtTakesCsosn(aRegras.imposto.REGIME_TRIB)) {
        // The Simples Nacional pays PIS and COFINS in its single payment: its outgoing items
        // take the "other operations" code.
        if (t.IDCSTPIS >= 1 && t.IDCSTPIS <= 5) t.IDCSTPIS = 49;
        if (t.IDCSTCOFINS >= 1 && t.IDCSTCOFINS <= 5) t.IDCSTCOFINS = 49;
    }
    return TCalculoImposto::CalcularICMS(t, aRegras.imposto, aFonte);
}

// Builds the document's item groups from items already valued. The gross value and the freight and
// insurance shares are worked out here; taxes, bases and discounts are taken as the items hold
// them. The output keeps the order of the input.
std::vector<fiscal::Det> TCalculoNFe::Dets(const std::vector<TItemNFe>& aItens, int aRegime, bool aReforma, Money aFrete,
                                           Money aSeguro)
{
    // The shares come from the items passed in, not from the VLR_FRETE and VLR_SEGURO that
    // calcular left on them: LerItens does not load those two. With freight or insurance the list
    // must therefore be the whole note.
    const std::vector<Money> fretes = Rateio(aItens, aFrete);
    const std::vector<Money> seguros = Rateio(aItens, aSeguro);
    const bool simples = fiscal::crtTakesCsosn(aRegime);

    std::vector<fiscal::Det> dets;
    dets.reserve(aItens.size());
    for (size_t k = 0; k < aItens.size(); ++k) {
        const TItemNFe& i = aItens[k];
        const TImpostoItem& t = i.imposto;
        fiscal::Det& d = dets.emplace_back();
        d.nItem = QString::number(i.ITEM);
        fiscal::Prod& p = d.prod;
        p.cProd = QString::number(i.ID_PRODUTO);
        const QString barras = i.CODIGO_BARRA.trimmed();
        // A missing or invalid barcode becomes the literal "SEM GTIN", in both the commercial and
        // the taxable field.
        p.cEAN = p.cEANTrib = !barras.isEmpty() && zorv::devices::gtinValido(barras) ? barras : QStringLiteral("SEM GTIN");
        p.xProd = i.DESCRICAO.trimmed();
        p.NCM = digitos(i.NCM);
        if (!i.CEST.trimmed().isEmpty()) p.CEST = digitos(i.CEST);
        fiscal::setScale(p, i.INDESCALA, i.CNPJ_FABRICANTE);
        p.CFOP = QString::number(i.CFOP);
        p.uCom = p.uTrib = i.UND.trimmed();
        const Money q = t.QUANTIDADE.rounded(4);
        p.qCom = p.qTrib = fiscal::Decimal(q, 4);
        p.vUnCom = p.vUnTrib = fiscal::Decimal(t.VLR_UNIT, 4);
        p.vProd = dec2(ValorProdutos(i));
        // Optional amounts are tested after rounding to cents, so a discount of 0.004 leaves the
        // field unset and does not produce a 0.00 entry.
        if (t.VLR_DESCONTO.rounded(2) > Money()) p.vDesc = dec2(t.VLR_DESCONTO);
        if (t.VLR_OUTROS.rounded(2) > Money()) p.vOutro = dec2(t.VLR_OUTROS);
        if (fretes[k] > Money()) p.vFrete = dec2(fretes[k]);
        if (seguros[k] > Money()) p.vSeg = dec2(seguros[k]);
        p.indTot = QStringLiteral("1");

        fiscal::Imposto& imp = d.imposto;
        TICMSDocumento icms;
        icms.Simples = simples;
        // The regime picks between the CSOSN and the CST, and -1 stands for a missing code because
        // 0 is a real CST. Totais replaces missing or unknown codes before calling here; other
        // callers pass the items as they are.
        icms.Codigo = simples ? i.IDCSTCSOSN.value_or(-1) : (t.CST_ICMS.isEmpty() ? -1 : t.CST_ICMS.toInt());
        icms.Origem = i.IDCSTORIGEM.value_or(0);
        icms.RedBC = t.REDBC_ICMS;
        icms.Base = t.BASE_ICMS;
        icms.Aliquota = t.ICMS;
        icms.Valor = t.VLR_ICMS;
        icms.MVAST = t.MVA_ST;
        icms.BaseST = t.BICMS_ST;
        icms.AliquotaST = t.ICMS_ST;
        icms.ValorST = t.VLR_ICMS_ST;
        icms.Quantidade = q;
        icms.Retido = i.Retido;
        imp.ICMS = TGrupoICMS::Grupo(icms);
        // The IPI group appears when the item has an IPI code or a positive IPI value. A value
        // without a code goes out under code 0.
        if (i.IDCSTIPI || t.VLR_IPI > Money()) imp.IPI = fiscal::ipiGroup({i.IDCSTIPI.value_or(0), t.BASE_IPI, t.IPI, t.VLR_IPI});
        imp.PIS = fiscal::pisGroup({t.IDCSTPIS, t.BASE_PIS_ICMS, t.PPIS, t.VPIS, q});
        imp.COFINS = fiscal::cofinsGroup({t.IDCSTCOFINS, t.BASE_COFINS_ICMS, t.PCOFINS, t.VCOFINS, q});

        if (aReforma) {
            // IS needs both a positive rate and a positive value, while the IBS/CBS group below
            // needs just one of its three rates to be positive.
            if (t.ALIQ_IS > Money() && t.VLR_IS > Money())
                imp.IS = fiscal::isGroup(
                    {i.CST_IS.trimmed(), i.CCLASS_TRIB_IS.trimmed(), t.VLR_BASE_IS, t.ALIQ_IS, t.VLR_IS, p.uTrib, p.qTrib});
            // The base and values the item was valued with, as stored: a classification whose
            // reductions changed since changes no invoice already valued.
            if (t.ALIQ_IBS_UF > Money() || t.ALIQ_IBS_MUN > Money() || t.ALIQ_CBS > Money())
                imp.IBSCBS = fiscal::ibsCbsGroup({i.CST_IBS_CBS.trimmed(), i.CCLASS_TRIB.trimmed(), t.VLR_BASE_IBS_CBS,
                                                  t.ALIQ_IBS_UF, t.ALIQ_IBS_MUN, t.ALIQ_CBS, i.PRED_IBS, i.PRED_CBS},
                                                 fiscal::IbsCbsStored{t.VLR_IBS_UF, t.VLR_IBS_MUN, t.VLR_CBS});
        }
    }
    return dets;
}

// Sums the items through the document's own groups, so the header agrees with what Dets produces.
// The reform amounts, the quantity and the cost are added up directly from the items. It touches
// no database and works on a copy, so the replacement codes set below never reach the caller's
// items.
TTotaisNFe TCalculoNFe::Totais(const std::vector<TItemNFe>& aItens, Money aFrete, Money aSeguro, int aRegime, bool aReforma)
{
    TTotaisNFe r;
    // The totals of the document's groups; an item whose codes the document cannot carry
    // (refused when the note is issued) counts by its values, under the catch-all codes.
    std::vector<TItemNFe> itens = aItens;
    for (TItemNFe& i : itens) {
        TImpostoItem& t = i.imposto;
        if (fiscal::crtTakesCsosn(aRegime)) {
            // Code 900 for companies that use the CSOSN, 90 for the others: an item without a
            // usable code still adds its values to the totals. The PIS and COFINS codes are
            // treated the same way with 99.
            if (!i.IDCSTCSOSN || !fiscal::isCsosn(*i.IDCSTCSOSN)) i.IDCSTCSOSN = 900;
        } else if (t.CST_ICMS.isEmpty() || !fiscal::isIcmsCst(t.CST_ICMS.toInt())) {
            t.CST_ICMS = QStringLiteral("90");
        }
        if (!fiscal::isPisCofinsCst(t.IDCSTPIS)) t.IDCSTPIS = 99;
        if (!fiscal::isPisCofinsCst(t.IDCSTCOFINS)) t.IDCSTCOFINS = 99;
        r.QTDE_PRODUTOS += t.QUANTIDADE;
        // VLR_CUSTO_PRODUTO on the item is a unit cost, so 3 units at 4.00 add 12.00 to the note;
        // the header field of the same name holds that sum.
        r.VLR_CUSTO_PRODUTO += i.VLR_CUSTO_PRODUTO * t.QUANTIDADE;
        r.VLR_BASE_IBS_CBS += t.VLR_BASE_IBS_CBS;
        r.VLR_IBS_UF += t.VLR_IBS_UF;
        r.VLR_IBS_MUN += t.VLR_IBS_MUN;
        r.VLR_CBS += t.VLR_CBS;
        r.VLR_IS += t.VLR_IS;
    }
    zorv::fiscal::InfNFe inf;
    // The groups are built with the reform turned off, since its figures were already summed in
    // the loop above from the values stored on the items.
    inf.det = Dets(itens, aRegime, false, aFrete, aSeguro);
    fiscal::computeTotals(inf);
    const fiscal::IcmsTot& tot = inf.total.ICMSTot;
    r.VALOR_PRODUTOS = tot.vProd.toMoney();
    r.VLR_DESCONTO = tot.vDesc.toMoney();
    r.ICMS_BASECALCULO = tot.vBC.toMoney();
    r.ICMS_VALOR = tot.vICMS.toMoney();
    // This figure receives the ST amount charged (vST), not the base it was computed on.
    r.ICMS_BASECALCULO_SUBSTITUICAO_V = tot.vST.toMoney();
    r.IPI_VALOR = tot.vIPI.toMoney();
    r.VLR_PIS = tot.vPIS.toMoney();
    r.VLR_COFINS = tot.vCOFINS.toMoney();
    r.VLR_DESPESAS_ASSESSORIAS = tot.vOutro.toMoney();
    r.VLR_FRETE = tot.vFrete.toMoney();
    r.VLR_SEGURO = tot.vSeg.toMoney();
    // The items above carry no reform groups; with the reform on, the note's value takes the
    // IS sum as the document's vNF does.
    r.TOTAL_NF = tot.vNF.toMoney() + (aReforma ? r.VLR_IS.rounded(2) : Money());
    return r;
}

// ---------------------------------------------------------------------------------------------
// An invoice in the database

namespace {

// The product columns an item reads, prefixed "P_" where VENDAS_ITENS has a column of the
// same name, and its classification's CST and class.
const char* const ColunasProduto =
    "P.CODIGO AS P_CODIGO, P.REFERENCIA AS P_REFERENCIA, P.DESCRICAO AS P_DESCRICAO, P.ID_NCM, P.ID_CEST, "
    "P.UNIDADE, P.PRC_VENDA, P.PRC_CUSTO, P.ALIQ_ICMS, P.ALIQ_ICMS1, P.REDBC_ICMS, P.ALIQ_IPI, P.ALIQ_PIS, "
    "P.ALIQ_COFINS, P.ID_CST_ORIGEM, P.ID_CST_ICMS, P.ID_CSOSN_ICMS, P.ID_CST_IPI, P.ID_CST_PIS, P.ID_CST_COFINS, "
    "P.CFOP_DENTRO_ESTADO, P.CFOP_FORA_ESTADO, P.CUSTOM_ID_CST_IBS_CBS, P.CUSTOM_ALIQ_IBS_UF, P.CUSTOM_ALIQ_IBS_MUN, "
    "P.CUSTOM_ALIQ_CBS, P.CUSTOM_ALIQ_IS, P.CODIGO_BARRA AS P_CODIGO_BARRA, P.INDESCALA AS P_INDESCALA, "
    "PC.CST_CODIGO AS PC_CST, PC.CCLASSTRIB AS PC_CLASSE, P.ID_ANP AS P_ID_ANP, ANP.DESCRICAO AS ANP_DESCRICAO";

// Expects the product table under the alias P. Being left joins, they keep a product whose
// classification is inactive or absent, with null CST and class. The trailing space is needed
// because the callers append their next clause directly after this text.
const char* const JuncaoProduto = "LEFT JOIN CAD_CST_IBS_CBS PC ON PC.ID = P.CUSTOM_ID_CST_IBS_CBS AND PC.ATIVO = 'SIM' "
                                  "LEFT JOIN CAD_ANP ANP ON ANP.CODIGO = P.ID_ANP ";

// A query's row read by column name, each name looked up once for the query: a document reads
// some ninety columns of each of up to 990 rows. The names are string literals of this file,
// kept by address.
class LinhaPorNome {
public:
    explicit LinhaPorNome(const zorv::db::Query& aQuery) : m_query(aQuery) {}
    // Names are compared by pointer, not by their text. Pass string literals: a reused buffer
    // could return the index of another column. The same literal at two addresses merely costs a
    // second lookup.
    const Value& value(const char* aNome) const
    {
        auto it = m_indices.find(aNome);
        if (it == m_indices.end()) {
            const int i = m_query.fieldIndex(QString::fromLatin1(aNome));
            // A misspelt name, or one left out of the SELECT, raises an error on the first read
            // and is not taken as an empty value.
            if (i < 0) throw zorv::ArgumentError(QStringLiteral("Campo %1 não existe na consulta.").arg(QLatin1String(aNome)));
            it = m_indices.emplace(aNome, i).first;
        }
        return m_query.value(it->second);
    }

private:
    // The query must outlive this object. Values come from the row the query is on at that moment,
    // so one instance serves all rows, and also a query that is reopened with the same SQL.
    const zorv::db::Query& m_query;
    // Column positions found so far. It is mutable because value is const yet fills it on first
    // use.
    mutable std::unordered_map<const char*, int> m_indices;
};

// Reads the product from the query's current row, which must select ColunasProduto with
// JuncaoProduto. A null P_CODIGO means the left join found no product, and the result is nullopt.
// The ICMS, IPI, PIS, COFINS and origin codes stay optional so that a missing code is not confused
// with 0, while a missing CFOP or classification becomes 0, read elsewhere as none.
std::optional<TProdutoNFe> lerProduto(const LinhaPorNome& q)
{
    if (q.value("P_CODIGO").isNull()) return std::nullopt;
    auto s = [&](const char* c) { return q.value(c).toString().trimmed(); };
    auto m = [&](const char* c) { return q.value(c).toMoney(); };
    auto n = [&](const char* c) { return inteiro(q.value(c)); };
    TProdutoNFe p;
    p.CODIGO = q.value("P_CODIGO").toInt();
    p.REFERENCIA = s("P_REFERENCIA");
    p.DESCRICAO = s("P_DESCRICAO");
    p.ID_NCM = s("ID_NCM");
    p.ID_CEST = s("ID_CEST");
    p.UNIDADE = s("UNIDADE");
    p.PRC_VENDA = m("PRC_VENDA");
    p.PRC_CUSTO = m("PRC_CUSTO");
    p.ALIQ_ICMS = m("ALIQ_ICMS");
    p.ALIQ_ICMS1 = m("ALIQ_ICMS1");
    p.REDBC_ICMS = m("REDBC_ICMS");
    p.ALIQ_IPI = m("ALIQ_IPI");
    p.ALIQ_PIS = m("ALIQ_PIS");
    p.ALIQ_COFINS = m("ALIQ_COFINS");
    p.ID_CST_ORIGEM = n("ID_CST_ORIGEM");
    p.ID_CST_ICMS = n("ID_CST_ICMS");
    p.ID_CSOSN_ICMS = n("ID_CSOSN_ICMS");
    p.ID_CST_IPI = n("ID_CST_IPI");
    p.ID_CST_PIS = n("ID_CST_PIS");
    p.ID_CST_COFINS = n("ID_CST_COFINS");
    p.CFOP_DENTRO_ESTADO = n("CFOP_DENTRO_ESTADO").value_or(0);
    p.CFOP_FORA_ESTADO = n("CFOP_FORA_ESTADO").value_or(0);
    p.CUSTOM_ID_CST_IBS_CBS = n("CUSTOM_ID_CST_IBS_CBS").value_or(0);
    p.CUSTOM_ALIQ_IBS_UF = m("CUSTOM_ALIQ_IBS_UF");
    p.CUSTOM_ALIQ_IBS_MUN = m("CUSTOM_ALIQ_IBS_MUN");
    p.CUSTOM_ALIQ_CBS = m("CUSTOM_ALIQ_CBS");
    p.CUSTOM_ALIQ_IS = m("CUSTOM_ALIQ_IS");
    // Both come from the joined classification, so they are blank when it is inactive, even if
    // CUSTOM_ID_CST_IBS_CBS is set.
    p.CST_CODIGO = s("PC_CST");
    p.CCLASSTRIB = s("PC_CLASSE");
    return p;
}

// The columns of an item the computation writes, by name.
struct Coluna {
    // Serves as both the column name and the bound parameter's name in the SQL that gravarItem
    // builds.
    const char* nome;
    Value (*ler)(const TItemNFe&);
};

// Empty text is stored as NULL.
Value texto(const QString& s)
{
    return s.isEmpty() ? Value() : Value(s);
}
// A missing code is stored as NULL while 0 is stored as 0, so the difference survives saving and
// reading back.
Value opcional(const std::optional<int>& v)
{
    return v ? Value(*v) : Value();
}

// Wraps an expression over i, the item, in a lambda without captures, which converts to the plain
// function pointer that Coluna holds. A comma in the expression must sit inside parentheses, or
// the preprocessor takes it as another argument.
#define ZORV_COLUNA(nome, expr)                                                                                                  \
    {                                                                                                                            \
        nome, [](const TItemNFe& i) -> Value { return expr; }                                                                    \
    }
// The one list used by both the insert and the update, so a newly computed field is lost unless it
// is added here, and is not read back unless ColunasItemLidas and LerItens have it too. The
// freight and insurance shares are not stored; they are spread again when needed. CST_ICMS and
// REDBC_ICMS are likewise absent, because LerItens takes them from the product.
const Coluna ColunasItem[] = {
    ZORV_COLUNA("ID_PRODUTO", i.ID_PRODUTO > 0 ? Value(i.ID_PRODUTO) : Value()),
    ZORV_COLUNA("REFERENCIA_PRODUTO", texto(i.REFERENCIA_PRODUTO)),
    ZORV_COLUNA("DESCRICAO", texto(i.DESCRICAO)),
    ZORV_COLUNA("NCM", texto(i.NCM)),
    ZORV_COLUNA("CEST", texto(i.CEST)),
    ZORV_COLUNA("UND", texto(i.UND)),
    ZORV_COLUNA("CFOP", i.CFOP),
    ZORV_COLUNA("QUANTIDADE", i.imposto.QUANTIDADE),
    ZORV_COLUNA("VLR_UNIT", i.imposto.VLR_UNIT),
    ZORV_COLUNA("DESCONTO", i.DESCONTO),
    ZORV_COLUNA("VLR_DESCONTO", i.imposto.VLR_DESCONTO),
    ZORV_COLUNA("VLR_TOTAL", i.VLR_TOTAL),
    ZORV_COLUNA("VLR_OUTROS", i.imposto.VLR_OUTROS),
    ZORV_COLUNA("VLR_ACRESCIMO", i.VLR_ACRESCIMO),
    ZORV_COLUNA("VLR_CUSTO_PRODUTO", i.VLR_CUSTO_PRODUTO),
    ZORV_COLUNA("IDCSTORIGEM", opcional(i.IDCSTORIGEM)),
    ZORV_COLUNA("IDCSTCSOSN", opcional(i.IDCSTCSOSN)),
    ZORV_COLUNA("IDCSTIPI", opcional(i.IDCSTIPI)),
    ZORV_COLUNA("IDCSTPIS", i.imposto.IDCSTPIS),
    ZORV_COLUNA("IDCSTCOFINS", i.imposto.IDCSTCOFINS),
    ZORV_COLUNA("ICMS", i.imposto.ICMS),
    ZORV_COLUNA("BASE_ICMS", i.imposto.BASE_ICMS),
    ZORV_COLUNA("VLR_ICMS", i.imposto.VLR_ICMS),
    ZORV_COLUNA("ICMS_ST", i.imposto.ICMS_ST),
    ZORV_COLUNA("MVA_ST", i.imposto.MVA_ST),
    ZORV_COLUNA("BICMS_ST", i.imposto.BICMS_ST),
    ZORV_COLUNA("VLR_ICMS_ST", i.imposto.VLR_ICMS_ST),
    ZORV_COLUNA("IPI", i.imposto.IPI),
    ZORV_COLUNA("BASE_IPI", i.imposto.BASE_IPI),
    ZORV_COLUNA("VLR_IPI", i.imposto.VLR_IPI),
    ZORV_COLUNA("PPIS", i.imposto.PPIS),
    ZORV_COLUNA("BASE_PIS_ICMS", i.imposto.BASE_PIS_ICMS),
    ZORV_COLUNA("VPIS", i.imposto.VPIS),
    ZORV_COLUNA("PCOFINS", i.imposto.PCOFINS),
    ZORV_COLUNA("BASE_COFINS_ICMS", i.imposto.BASE_COFINS_ICMS),
    ZORV_COLUNA("VCOFINS", i.imposto.VCOFINS),
    ZORV_COLUNA("ID_CST_IBS_CBS", i.imposto.ID_CST_IBS_CBS > 0 ? Value(i.imposto.ID_CST_IBS_CBS) : Value()),
    ZORV_COLUNA("CST_IBS_CBS", texto(i.CST_IBS_CBS)),
    ZORV_COLUNA("CCLASS_TRIB", texto(i.CCLASS_TRIB)),
    ZORV_COLUNA("ALIQ_IBS_UF", i.imposto.ALIQ_IBS_UF),
    ZORV_COLUNA("ALIQ_IBS_MUN", i.imposto.ALIQ_IBS_MUN),
    ZORV_COLUNA("ALIQ_CBS", i.imposto.ALIQ_CBS),
    ZORV_COLUNA("ALIQ_IS", i.imposto.ALIQ_IS),
    ZORV_COLUNA("VLR_BASE_IBS_CBS", i.imposto.VLR_BASE_IBS_CBS),
    ZORV_COLUNA("VLR_IBS_UF", i.imposto.VLR_IBS_UF),
    ZORV_COLUNA("VLR_IBS_MUN", i.imposto.VLR_IBS_MUN),
    ZORV_COLUNA("VLR_CBS", i.imposto.VLR_CBS),
    ZORV_COLUNA("CST_IS", texto(i.CST_IS)),
    ZORV_COLUNA("CCLASS_TRIB_IS", texto(i.CCLASS_TRIB_IS)),
    ZORV_COLUNA("VLR_BASE_IS", i.imposto.VLR_BASE_IS),
    ZORV_COLUNA("VLR_IS", i.imposto.VLR_IS),
};
#undef ZORV_COLUNA

// The header columns every item carries a copy of (item column, VENDAS column).
const std::pair<const char*, const char*> CopiasCabecalho[] = {
    {"EMPRESA", "EMPRESA"},
    {"NUMERO_NOTAFISCAL", "NUMERO_NOTAFISCAL"},
    {"MODELO", "MODELO"},
    {"SERIE", "SERIE"},
    {"TIPONF", "TIPO_NF"},
    {"DATA_EMISSAO", "EMISSAO"},
    {"OPERACAO", "OPERACAO"},
    {"ID_CLIENTE", "ID_CLIENTE"},
    {"ID_VENDEDOR", "ID_VENDEDOR"},
    {"TABELA", "TABELA"},
    {"FORMAPAGTO", "ID_FORMAPAGTO"},
    {"TRANSPORTADORA", "ID_TRANSPORTADORA"},
};

} // namespace

// What one operation needs to know about the note's header, company, customer and payment form,
// read once and passed along so that all items are computed under the same rules.
struct TNotaNFe::Contexto {
    TRegrasNFe regras;
    // Product references are looked up within this company.
    int empresa = 0;
    // Amounts for the whole note, not for one item.
    Money frete, seguro;
    zorv::db::Params cabecalho; // the header's copies, by item column
    // The items' shares of the note's freight and insurance move with every item: a change
    // then computes them all.
    bool rateio() const { return frete.rounded(2) > Money() || seguro.rounded(2) > Money(); }
};

TNotaNFe::TNotaNFe(zorv::db::Connection& aConexao, int aVenda) : m_conexao(aConexao), m_venda(aVenda) {}

// Loads the header and turns it into the rules for the computation. The methods that change items
// call it after locking the header, so the customer, form and freight read here cannot change
// under them.
TNotaNFe::Contexto TNotaNFe::contexto()
{
    QStringList copias;
    for (const auto& [item, venda] : CopiasCabecalho) copias << QStringLiteral("V.%1").arg(QLatin1String(venda));
    // The states' regions are those of the shipped states table (ESTADOS).
    zorv::db::Query q(
        m_conexao,
        QStringLiteral(
            "SELECT %1, V.VLR_FRETE, V.VLR_SEGURO, E.REGIME_TRIB, E.GERA_REFORMA_TRIBUTARIA, E.END_UF AS UF_EMPRESA, "
            "UE.REGIAO AS REGIAO_EMPRESA, C.CODIGO AS CLIENTE, C.END_UF AS UF_CLIENTE, UC.REGIAO AS REGIAO_CLIENTE, "
            "C.CONTRIBUINTE_ICMS, C.INSC_ESTADUAL AS IE_CLIENTE, F.ACRESCIMO AS F_ACRESCIMO, F.DESCONTO AS F_DESCONTO, "
            "V.CFOP AS CFOP_NOTA, E.NFE_CFOP_DENTRO_ET, E.NFE_CFOP_FORA_ET "
            "FROM VENDAS V JOIN CONFIG_EMPRESAS E ON E.EMPRESA = V.EMPRESA "
            "LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.ID_CLIENTE "
            "LEFT JOIN CAD_FORMAPAGTO F ON F.CODIGO = V.ID_FORMAPAGTO "
            "LEFT JOIN ESTADOS UE ON UE.UF = UPPER(TRIM(E.END_UF)) "
            "LEFT JOIN ESTADOS UC ON UC.UF = UPPER(TRIM(C.END_UF)) WHERE V.CODIGO = :V")
            .arg(copias.join(u',')));
    q.bind(QStringLiteral("V"), m_venda).open();
    // The company is an inner join, so a sale whose company has no CONFIG_EMPRESAS row also ends
    // here. Customer, payment form and states are left joins and may be missing.
    if (!q.next()) throw zorv::InvalidOperation(QStringLiteral("Venda não encontrada!"));
    // Within this method the lambda hides the file-level function texto, which does the opposite
    // job of preparing text for saving.
    auto texto = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString().trimmed(); };
    Contexto c;
    c.empresa = q.value(QStringLiteral("EMPRESA")).toInt();
    c.regras.imposto.REGIME_TRIB = q.value(QStringLiteral("REGIME_TRIB")).toInt();
    c.regras.imposto.GeraReformaTributaria = sim(q.value(QStringLiteral("GERA_REFORMA_TRIBUTARIA")));
    // Without a customer the interstate flag stays unset, and new items take cfopPadrao instead of
    // the product's CFOP.
    if (!q.value(QStringLiteral("CLIENTE")).isNull()) {
        const QString ufEmpresa = texto("UF_EMPRESA").toUpper(), ufCliente = texto("UF_CLIENTE").toUpper();
        const bool interestadual = ufCliente != ufEmpresa;
        c.regras.interestadual = interestadual;
        const int indIEDest = TCalculoNFe::IndicadorIEDestinatario(texto("CONTRIBUINTE_ICMS"), texto("IE_CLIENTE"));
        // Indicator 9, a non-contributor, is taken as the final consumer. Such a customer gets no
        // interstate operation below, so the product's own rate applies even when the states
        // differ.
        c.regras.imposto.ConsumidorFinal = indIEDest == 9;
        if (interestadual && indIEDest != 9) {
            // The goods leave the company's state on a sale, the customer's on an entry.
            TOperacaoInterestadual o{ufEmpresa, texto("REGIAO_EMPRESA"), ufCliente, texto("REGIAO_CLIENTE")};
            // For an entry the two sides trade places: a company in SP buying from a customer in
            // BA gives origin BA and destination SP. The braced list is evaluated in full before
            // the assignment, so no side is overwritten before it is read.
            if (texto("OPERACAO").toUpper() == u"ENTRADA") o = {o.UFDestino, o.RegiaoDestino, o.UFOrigem, o.RegiaoOrigem};
            c.regras.interestadualContribuinte = o;
        }
    }
    const Money acrescimo = q.value(QStringLiteral("F_ACRESCIMO")).toMoney(),
                desconto = q.value(QStringLiteral("F_DESCONTO")).toMoney();
    // Negative terms count as none, and the discount is limited to 100%.
    c.regras.acrescimoForma = acrescimo.isNegative() ? Money() : acrescimo;
    c.regras.descontoForma = desconto.isNegative() ? Money() : std::min(desconto, Money(100));
    // The CFOP the note's header carries, else the company's for the customer's state.
    const int cfopNota = q.value(QStringLiteral("CFOP_NOTA")).toInt();
    // With no customer the note falls back to the company's in-state CFOP.
    const bool fora = c.regras.interestadual.value_or(false);
    c.regras.cfopPadrao = cfopNota > 0
                              ? cfopNota
                              : q.value(fora ? QStringLiteral("NFE_CFOP_FORA_ET") : QStringLiteral("NFE_CFOP_DENTRO_ET")).toInt();
    c.regras.entrada = texto("OPERACAO").toUpper() == u"ENTRADA";
    c.frete = q.value(QStringLiteral("VLR_FRETE")).toMoney();
    c.seguro = q.value(QStringLiteral("VLR_SEGURO")).toMoney();
    // Stored under the item's column names, so the header's EMISSAO becomes the item's
    // DATA_EMISSAO and gravarItem can bind the list as it is.
    for (const auto& [item, venda] : CopiasCabecalho)
        c.cabecalho.push_back({QString::fromLatin1(item), q.value(QString::fromLatin1(venda))});
    return c;
}

// Gives the reason a note may not be changed, or an empty string when it may. A status other than
// ABERTO blocks it. An open note is blocked when it has an access key and its situation is blank
// or "1"; with a key and another situation code it can be edited. It works on plain values and
// touches no database.
QString TNotaNFe::SomenteLeitura(const QString& aStatus, const QString& aChave, const QString& aSituacao, int aNumero)
{
    if (aStatus.trimmed().toUpper() != u"ABERTO") return QStringLiteral("A NF-e não está aberta: não pode ser alterada.");
    const QString situacao = aSituacao.trimmed();
    if (!aChave.trimmed().isEmpty() && (situacao.isEmpty() || situacao == u"1"))
        return QStringLiteral("A NF-e nº %1 foi enviada à SEFAZ (chave %2) e a resposta ainda não é conhecida.\r\n"
                              "Itens, valores, cliente e parcelas não podem ser alterados até a SEFAZ ser consultada "
                              "pela chave: use \"F3 | Transmitir\" para consultar e concluir o envio.")
            .arg(aNumero)
            .arg(aChave.trimmed());
    return {};
}

// Locks the sale's header row and refuses a note that was sent and not yet answered. The lock
// lasts until the transaction ends, so call it inside one and before reading what will be changed;
// two terminals editing the same note then take turns. The callers depend on this for item numbers
// and for totals moved by difference.
void TNotaNFe::TravarParaAlterar(zorv::db::Connection& aConexao, int aVenda)
{
    zorv::db::Query q(aConexao, QStringLiteral("SELECT STATUS, NFE_CHAVEACESSO, NFE_SITUACAOCODIGO, "
                                               "COALESCE(NUMERO_NOTAFISCAL, 0) FROM VENDAS WHERE CODIGO = :V WITH LOCK"));
    q.bind(QStringLiteral("V"), aVenda);
    // A lock that waited for another terminal's commit is taken again on the committed row.
    zorv::db::retryOnUpdateConflict([&] { q.exec(); });
    if (!q.hasRow()) throw zorv::InvalidOperation(QStringLiteral("Venda não encontrada!"));
    // An open note sent without a known fate; a note of another status keeps the checks of its
    // own windows.
    if (q.value(0).toString().trimmed().toUpper() != u"ABERTO") return;
    // The status is ABERTO at this point, so the reason that can still come back is the pending
    // answer from SEFAZ.
    const QString motivo =
        SomenteLeitura(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt());
    if (!motivo.isEmpty()) throw zorv::InvalidOperation(motivo);
}

namespace {
// LerItens reads these by name through LinhaPorNome, so a column removed here while still read
// there raises an error on the first row.
const char* const ColunasItemLidas =
    "I.ITEM, I.ID_PRODUTO, I.REFERENCIA_PRODUTO, I.DESCRICAO, I.NCM, I.CEST, I.UND, I.CFOP, "
    "I.DESCONTO, I.VLR_TOTAL, I.VLR_CUSTO_PRODUTO, I.IDCSTORIGEM, I.IDCSTCSOSN, I.IDCSTIPI, "
    "I.CST_IBS_CBS, I.CCLASS_TRIB, I.CST_IS, I.CCLASS_TRIB_IS, I.QUANTIDADE, I.VLR_UNIT, "
    "I.VLR_DESCONTO, I.VLR_OUTROS, I.VLR_ACRESCIMO, I.ICMS, I.ICMS_ST, I.MVA_ST, I.IPI, I.PPIS, I.PCOFINS, I.IDCSTPIS, "
    "I.IDCSTCOFINS, I.ID_CST_IBS_CBS, I.ALIQ_IBS_UF, I.ALIQ_IBS_MUN, I.ALIQ_CBS, I.ALIQ_IS, "
    "I.BASE_ICMS, I.VLR_ICMS, I.BICMS_ST, I.VLR_ICMS_ST, I.BASE_PIS_ICMS, I.VPIS, I.BASE_COFINS_ICMS, "
    "I.VCOFINS, I.BASE_IPI, I.VLR_IPI, I.VLR_BASE_IBS_CBS, I.VLR_IBS_UF, I.VLR_IBS_MUN, I.VLR_CBS, "
    "I.VLR_BASE_IS, I.VLR_IS";
} // namespace

// Reads the note's items in ITEM order, or a single one when aItem is positive. Items with status
// C are left out, and a null status counts as not cancelled. The result is empty when nothing
// matches; callers that need the item check for that.
std::vector<TLinhaNFe> TNotaNFe::LerItens(zorv::db::Connection& aConexao, int aVenda, int aItem)
{
    // The columns read below, not "I.*": the engine's work per row grows with every column.
    zorv::db::Query q(aConexao,
                      QStringLiteral("SELECT %3, %1, T.PRED_IBS, T.PRED_CBS FROM VENDAS_ITENS I "
                                     "LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = I.ID_PRODUTO %2"
                                     "LEFT JOIN CAD_CST_IBS_CBS T ON T.ID = I.ID_CST_IBS_CBS AND T.ATIVO = 'SIM' "
                                     "WHERE I.CODIGO = :V AND COALESCE(I.STATUS, '') <> 'C' %4 ORDER BY I.ITEM")
                          .arg(QLatin1String(ColunasProduto), QLatin1String(JuncaoProduto), QLatin1String(ColunasItemLidas),
                               aItem > 0 ? QStringLiteral("AND I.ITEM = :I") : QString()));
    q.bind(QStringLiteral("V"), aVenda);
    // The parameter exists in the SQL only when the filter was added above, so it is bound under
    // the same condition.
    if (aItem > 0) q.bind(QStringLiteral("I"), aItem);
    q.open();
    std::vector<TLinhaNFe> linhas;
    // Created outside the loop so that the column positions found on the first row serve the rest.
    const LinhaPorNome linha(q);
    while (q.next()) {
        auto s = [&](const char* c) { return linha.value(c).toString().trimmed(); };
        auto m = [&](const char* c) { return linha.value(c).toMoney(); };
        auto n = [&](const char* c) { return inteiro(linha.value(c)); };
        TLinhaNFe& l = linhas.emplace_back();
        TItemNFe& i = l.item;
        TImpostoItem& t = i.imposto;
        i.ITEM = linha.value("ITEM").toInt();
        i.ID_PRODUTO = n("ID_PRODUTO").value_or(0);
        i.REFERENCIA_PRODUTO = s("REFERENCIA_PRODUTO");
        i.DESCRICAO = s("DESCRICAO");
        i.NCM = s("NCM");
        i.CEST = s("CEST");
        i.UND = s("UND");
        i.CFOP = n("CFOP").value_or(0);
        i.DESCONTO = m("DESCONTO");
        i.VLR_TOTAL = m("VLR_TOTAL");
        i.VLR_CUSTO_PRODUTO = m("VLR_CUSTO_PRODUTO");
        i.IDCSTORIGEM = n("IDCSTORIGEM");
        i.IDCSTCSOSN = n("IDCSTCSOSN");
        i.IDCSTIPI = n("IDCSTIPI");
        i.CST_IBS_CBS = s("CST_IBS_CBS");
        i.CCLASS_TRIB = s("CCLASS_TRIB");
        i.CST_IS = s("CST_IS");
        i.CCLASS_TRIB_IS = s("CCLASS_TRIB_IS");
        t.QUANTIDADE = m("QUANTIDADE");
        t.VLR_UNIT = m("VLR_UNIT");
        t.VLR_DESCONTO = m("VLR_DESCONTO");
        t.VLR_OUTROS = m("VLR_OUTROS");
        i.VLR_ACRESCIMO = m("VLR_ACRESCIMO");
        t.ICMS = m("ICMS");
        t.ICMS_ST = m("ICMS_ST");
        t.MVA_ST = m("MVA_ST");
        t.IPI = m("IPI");
        t.PPIS = m("PPIS");
        t.PCOFINS = m("PCOFINS");
        t.IDCSTPIS = n("IDCSTPIS").value_or(0);
        t.IDCSTCOFINS = n("IDCSTCOFINS").value_or(0);
        t.ID_CST_IBS_CBS = n("ID_CST_IBS_CBS").value_or(0);
        t.ALIQ_IBS_UF = m("ALIQ_IBS_UF");
        t.ALIQ_IBS_MUN = m("ALIQ_IBS_MUN");
        t.ALIQ_CBS = m("ALIQ_CBS");
        t.ALIQ_IS = m("ALIQ_IS");
        t.BASE_ICMS = m("BASE_ICMS");
        t.VLR_ICMS = m("VLR_ICMS");
        t.BICMS_ST = m("BICMS_ST");
        t.VLR_ICMS_ST = m("VLR_ICMS_ST");
        t.BASE_PIS_ICMS = m("BASE_PIS_ICMS");
        t.VPIS = m("VPIS");
        t.BASE_COFINS_ICMS = m("BASE_COFINS_ICMS");
        t.VCOFINS = m("VCOFINS");
        t.BASE_IPI = m("BASE_IPI");
        t.VLR_IPI = m("VLR_IPI");
        t.VLR_BASE_IBS_CBS = m("VLR_BASE_IBS_CBS");
        t.VLR_IBS_UF = m("VLR_IBS_UF");
        t.VLR_IBS_MUN = m("VLR_IBS_MUN");
        t.VLR_CBS = m("VLR_CBS");
        t.VLR_BASE_IS = m("VLR_BASE_IS");
        t.VLR_IS = m("VLR_IS");
        // The reductions come from the classification stored on the item (alias T), which can
        // differ from the product's current one (alias PC). They are not columns of the item.
        i.PRED_IBS = m("PRED_IBS");
        i.PRED_CBS = m("PRED_CBS");
        // An item whose product is not found keeps an empty product. Its stored rates and codes
        // remain, but the ICMS CST, the base reduction and the barcode stay unset.
        l.produto = lerProduto(linha);
        if (l.produto) {
            // the product's ICMS data and codes, as the engine and the document take them
            t.CST_ICMS = l.produto->ID_CST_ICMS ? QString::number(*l.produto->ID_CST_ICMS) : QString();
            t.CSOSN = l.produto->ID_CSOSN_ICMS.value_or(0);
            t.REDBC_ICMS = l.produto->REDBC_ICMS;
            i.CODIGO_BARRA = s("P_CODIGO_BARRA");
            i.INDESCALA = s("P_INDESCALA");
            i.ID_ANP = s("P_ID_ANP");
            i.DESCRICAO_ANP = s("ANP_DESCRICAO");
        }
    }
    return linhas;
}

// Computes the given items in place, in three passes: value each item, spread freight and
// insurance, then compute the taxes. Nothing is saved here. With freight or insurance the list
// must hold all the note's items, since the shares are split among those passed.
void TNotaNFe::calcular(const std::vector<Calculo>& aItens, const Contexto& aContexto)
{
    // One tax source serves all the items of the call.
    TFonteTributariaBanco fonte(m_conexao);
    const bool tributaPisCofins = !fiscal::crtTakesCsosn(aContexto.regras.imposto.REGIME_TRIB);
    QStringList semCst, erros;
    // The values first: the freight and insurance are spread over them.
    for (const Calculo& c : aItens) {
        TItemNFe& i = *c.item;
        // Without a product the item keeps the codes and rates it was read with, and just its
        // value and taxes are recomputed.
        if (c.produto) TCalculoNFe::AdicionarProduto(i, *c.produto, c.novo, c.precoDado, aContexto.regras);
        TCalculoNFe::CalcularTotalItem(i, aContexto.regras);
    }
    if (aContexto.rateio()) {
        std::vector<TItemNFe> itens;
        itens.reserve(aItens.size());
        for (const Calculo& c : aItens) itens.push_back(*c.item);
        const std::vector<Money> fretes = TCalculoNFe::Rateio(itens, aContexto.frete);
        const std::vector<Money> seguros = TCalculoNFe::Rateio(itens, aContexto.seguro);
        for (size_t k = 0; k < aItens.size(); ++k) {
            // The shares are placed on the items before the tax pass, so the engine receives each
            // item complete with them.
            aItens[k].item->imposto.VLR_FRETE = fretes[k];
            aItens[k].item->imposto.VLR_SEGURO = seguros[k];
        }
    }
    for (const Calculo& c : aItens) {
        TItemNFe& i = *c.item;
        const QString erro = TCalculoNFe::CalcularImpostos(i, aContexto.regras, fonte);
        // An item without a PIS or COFINS code, held as 0, is named in a single grouped warning,
        // and the engine's own message for it is dropped. Companies under the CSOSN regimes skip
        // this test. Other engine messages are listed once each, however many items give them.
        if (tributaPisCofins && (i.imposto.IDCSTPIS <= 0 || i.imposto.IDCSTCOFINS <= 0))
            semCst << QStringLiteral("item %1 (%2)").arg(i.ITEM).arg(i.DESCRICAO);
        else if (!erro.isEmpty() && !erros.contains(erro))
            erros << erro;
    }
    // One message for the note, however many items it concerns.
    if (!semCst.isEmpty())
        erros.prepend(QStringLiteral("Produto sem CST de PIS/COFINS no cadastro: %1.\r\n"
                                     "Configure o CST do PIS e da COFINS no cadastro do produto; até lá esses itens "
                                     "ficam sem PIS e COFINS e a NF-e não pode ser emitida.")
                          .arg(semCst.join(QStringLiteral(", "))));
    // Replaces the warning of the previous computation, and is empty when there is nothing to
    // report. Warnings do not stop the caller from saving.
    m_aviso = erros.join(QStringLiteral("\r\n"));
}

// Saves one item from a single parameter list: the header's copies, the computed columns and the
// key. Names and values come from the same list, so insert and update cannot drift apart.
void TNotaNFe::gravarItem(const TItemNFe& aItem, bool aInserir, const Contexto& aContexto)
{
    zorv::db::Params p = aContexto.cabecalho;
    for (const Coluna& c : ColunasItem) p.push_back({QString::fromLatin1(c.nome), c.ler(aItem)});
    p.push_back({QStringLiteral("CODIGO"), m_venda});
    p.push_back({QStringLiteral("ITEM"), aItem.ITEM});
    QStringList nomes, marcas, sets;
    for (const auto& [nome, valor] : p) {
        nomes << nome;
        marcas << QLatin1Char(':') + nome;
        // The key columns stay out of SET but remain bound, because the WHERE clause uses them.
        if (nome != u"CODIGO" && nome != u"ITEM") sets << nome + QStringLiteral(" = :") + nome;
    }
    if (aInserir)
        m_conexao.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (%1) VALUES (%2)").arg(nomes.join(u','), marcas.join(u',')),
                          p);
    else
        m_conexao.execute(
            QStringLiteral("UPDATE VENDAS_ITENS SET %1 WHERE CODIGO = :CODIGO AND ITEM = :ITEM").arg(sets.join(u',')), p);
}

namespace {

// The header columns of the totals, each with its figure.
using CampoTotal = Money TTotaisNFe::*;
// Joins each header column to its field in TTotaisNFe, for both reading and writing. ICMS_VALOR
// feeds two columns, its own and VLR_ICMS, so code that accumulates over this table must skip the
// second one.
const std::pair<const char*, CampoTotal> ColunasTotais[] = {
    {"VLR_DESCONTO", &TTotaisNFe::VLR_DESCONTO},
    {"QTDE_PRODUTOS", &TTotaisNFe::QTDE_PRODUTOS},
    {"VALOR_PRODUTOS", &TTotaisNFe::VALOR_PRODUTOS},
    {"ICMS_VALOR", &TTotaisNFe::ICMS_VALOR},
    {"VLR_ICMS", &TTotaisNFe::ICMS_VALOR},
    {"ICMS_BASECALCULO", &TTotaisNFe::ICMS_BASECALCULO},
    {"ICMS_BASECALCULO_SUBSTITUICAO_V", &TTotaisNFe::ICMS_BASECALCULO_SUBSTITUICAO_V},
    {"IPI_VALOR", &TTotaisNFe::IPI_VALOR},
    {"VLR_PIS", &TTotaisNFe::VLR_PIS},
    {"VLR_COFINS", &TTotaisNFe::VLR_COFINS},
    {"VLR_DESPESAS_ASSESSORIAS", &TTotaisNFe::VLR_DESPESAS_ASSESSORIAS},
    {"VLR_CUSTO_PRODUTO", &TTotaisNFe::VLR_CUSTO_PRODUTO},
    {"TOTAL_NF", &TTotaisNFe::TOTAL_NF},
};
// Selected and written just when the company has the tax reform turned on.
const std::pair<const char*, CampoTotal> ColunasReforma[] = {
    {"VLR_BASE_IBS_CBS", &TTotaisNFe::VLR_BASE_IBS_CBS},
    {"VLR_IBS_UF", &TTotaisNFe::VLR_IBS_UF},
    {"VLR_IBS_MUN", &TTotaisNFe::VLR_IBS_MUN},
    {"VLR_CBS", &TTotaisNFe::VLR_CBS},
    {"VLR_IS", &TTotaisNFe::VLR_IS},
};

} // namespace

// Writes the totals to the header. With the reform off its columns are left out of the UPDATE, so
// they keep what is stored.
void TNotaNFe::escreverTotais(const Contexto& aContexto, const TTotaisNFe& t)
{
    zorv::db::Params p;
    for (const auto& [nome, campo] : ColunasTotais) p.push_back({QString::fromLatin1(nome), t.*campo});
    if (aContexto.regras.imposto.GeraReformaTributaria)
        for (const auto& [nome, campo] : ColunasReforma) p.push_back({QString::fromLatin1(nome), t.*campo});
    QStringList sets;
    for (const auto& [nome, valor] : p) sets << nome + QStringLiteral(" = :") + nome;
    // Added after the SET list is built, so the key is bound for the WHERE clause without being
    // assigned.
    p.push_back({QStringLiteral("CODIGO"), m_venda});
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET %1 WHERE CODIGO = :CODIGO").arg(sets.join(u',')), p);
}

// Adds up the whole note from the saved items, so pending changes must go through gravarItem
// first. It does not recompute taxes: it sums what the items state.
TTotaisNFe TNotaNFe::gravarTotais(const Contexto& aContexto)
{
    std::vector<TItemNFe> itens;
    for (TLinhaNFe& l : LerItens(m_conexao, m_venda)) itens.push_back(std::move(l.item));
    const TTotaisNFe t = TCalculoNFe::Totais(itens, aContexto.frete, aContexto.seguro, aContexto.regras.imposto.REGIME_TRIB,
                                             aContexto.regras.imposto.GeraReformaTributaria);
    escreverTotais(aContexto, t);
    return t;
}

// The totals are the sums of what each item states (the freight and insurance of the header
// are spread over the items, so they add up to the header's whatever the items): the stored
// totals move by what the items added and removed state, without reading the other items.
void TNotaNFe::moverTotais(const Contexto& aContexto, const std::vector<TItemNFe>& aMais, const std::vector<TItemNFe>& aMenos)
{
    // For example, changing an item from 30.00 to 45.00 on a note of 100.00 gives 100.00 + 45.00 -
    // 30.00 = 115.00. An insertion has nothing to subtract and a removal nothing to add.
    QStringList colunas;
    for (const auto& [nome, campo] : ColunasTotais) colunas << QString::fromLatin1(nome);
    if (aContexto.regras.imposto.GeraReformaTributaria)
        for (const auto& [nome, campo] : ColunasReforma) colunas << QString::fromLatin1(nome);
    zorv::db::Query q(m_conexao, QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO = :V").arg(colunas.join(u',')));
    q.bind(QStringLiteral("V"), m_venda).open();
    if (!q.next()) throw zorv::InvalidOperation(QStringLiteral("Venda não encontrada!"));
    TTotaisNFe t;
    // Columns are read by position, in the order they were selected above: ColunasTotais first,
    // then ColunasReforma. The counter advances for VLR_ICMS too, although its value is discarded.
    int k = 0;
    for (const auto& [nome, campo] : ColunasTotais) {
        const Money v = q.value(k++).toMoney();
        if (std::strcmp(nome, "VLR_ICMS") != 0) t.*campo = v;
    }
    if (aContexto.regras.imposto.GeraReformaTributaria)
        for (const auto& [nome, campo] : ColunasReforma) t.*campo = q.value(k++).toMoney();
    q.close();
    const int regime = aContexto.regras.imposto.REGIME_TRIB;
    const bool reforma = aContexto.regras.imposto.GeraReformaTributaria;
    // Freight and insurance are passed as zero, because the callers take this path when the note
    // has neither.
    const TTotaisNFe mais = aMais.empty() ? TTotaisNFe() : TCalculoNFe::Totais(aMais, {}, {}, regime, reforma);
    const TTotaisNFe menos = aMenos.empty() ? TTotaisNFe() : TCalculoNFe::Totais(aMenos, {}, {}, regime, reforma);
    auto mover = [&](CampoTotal campo) { t.*campo = t.*campo + mais.*campo - menos.*campo; };
    for (const auto& [nome, campo] : ColunasTotais)
        if (std::strcmp(nome, "VLR_ICMS") != 0) mover(campo); // ICMS_VALOR's copy
    // With the reform off these fields still move in memory, but escreverTotais does not write
    // them.
    for (const auto& [nome, campo] : ColunasReforma) mover(campo);
    escreverTotais(aContexto, t);
}

// Adds items to the note in one transaction and returns the numbers they received, in the order of
// the request. One unknown product stops the whole batch, as the exception leaves before the
// commit.
std::vector<int> TNotaNFe::InserirItens(const std::vector<TNovoItemNFe>& aItens)
{
    zorv::db::TransactionGuard posting(m_conexao);
    TravarParaAlterar(m_conexao, m_venda);
    const Contexto c = contexto();
    // The highest number includes cancelled items, so a new item cannot take the number of one
    // still in the table. The header lock keeps another terminal from being given the same
    // numbers.
    int proximo = m_conexao
                      .scalar(QStringLiteral("SELECT COALESCE(MAX(ITEM), 0) FROM VENDAS_ITENS WHERE CODIGO = :V"),
                              {{QStringLiteral("V"), m_venda}})
                      .toInt();
    // The SQL is prepared for the whole batch; each item closes it, binds its own reference and
    // opens it again.
    zorv::db::Query produto(m_conexao, QStringLiteral("SELECT %1 FROM CAD_PRODUTOS P %2"
                                                      "WHERE P.REFERENCIA = :REFERENCIA AND P.EMPRESA = :EMPRESA")
                                           .arg(QLatin1String(ColunasProduto), QLatin1String(JuncaoProduto)));
    // Both vectors get their final size at once because calculos keeps pointers to their elements,
    // and growing them later would leave those pointers dangling.
    std::vector<TItemNFe> itens(aItens.size());
    std::vector<TProdutoNFe> produtos(aItens.size());
    std::vector<Calculo> calculos;
    std::vector<int> numeros;
    const LinhaPorNome linhaProduto(produto);
    for (size_t k = 0; k < aItens.size(); ++k) {
        const TNovoItemNFe& novo = aItens[k];
        const QString referencia = novo.referencia.trimmed();
        produto.close();
        produto.bind(QStringLiteral("REFERENCIA"), referencia).bind(QStringLiteral("EMPRESA"), c.empresa).open();
        std::optional<TProdutoNFe> p = produto.next() ? lerProduto(linhaProduto) : std::nullopt;
        produto.close();
        // A blank reference and "0" are refused even if a product is registered under them;
        // elsewhere "0" marks an item without a product.
        if (referencia.isEmpty() || referencia == u"0" || !p)
            throw zorv::InvalidOperation(QStringLiteral("Produto informado \"%1\" não existe").arg(referencia));
        produtos[k] = *p;
        TItemNFe& i = itens[k];
        i.ITEM = ++proximo;
        i.REFERENCIA_PRODUTO = referencia;
        i.DESCONTO = novo.descontoPercentual;
        i.imposto.QUANTIDADE = novo.quantidade;
        i.imposto.VLR_OUTROS = novo.outros;
        // A price of zero or less counts as not given, and AdicionarProduto then takes the
        // product's cost or selling price.
        const bool precoDado = novo.preco > Money();
        if (precoDado) i.imposto.VLR_UNIT = novo.preco;
        calculos.push_back({&i, &produtos[k], true, precoDado});
        numeros.push_back(i.ITEM);
    }
    // The last number equals the count just when numbering started from zero: three items on an
    // empty note end at 3, while three after two existing ones end at 5.
    const bool primeiros = proximo == int(aItens.size());
    // With freight or insurance on a note that already has items, the shares found here are
    // provisional, and recalcularTudo below replaces them.
    calcular(calculos, c);
    for (const TItemNFe& i : itens) gravarItem(i, true, c);
    // The note's first items set its totals from scratch; later ones move them. With freight
    // or insurance every item's share moves: all are computed again.
    if (c.rateio() && !primeiros)
        recalcularTudo(c);
    else if (primeiros)
        gravarTotais(c);
    else
        moverTotais(c, itens, {});
    posting.commit();
    return numeros;
}

// Changes an item's CFOP, quantity and discount. A CFOP of zero or less keeps the current one.
// Quantity and discount are stored on the item as given, and the computation then turns a quantity
// of 0 into 1 and applies the discount within 0 to 100.
void TNotaNFe::AlterarItem(int aItem, int aCfop, Money aQuantidade, Money aDesconto)
{
    zorv::db::TransactionGuard posting(m_conexao);
    TravarParaAlterar(m_conexao, m_venda);
    const Contexto c = contexto();
    std::vector<TLinhaNFe> linhas = LerItens(m_conexao, m_venda, aItem);
    if (linhas.empty()) throw zorv::InvalidOperation(QStringLiteral("Item %1 não encontrado").arg(aItem));
    TLinhaNFe& l = linhas.front();
    // The copy must be taken before the edits, because its figures are what moverTotais subtracts.
    const TItemNFe antes = l.item;
    if (aCfop > 0) l.item.CFOP = aCfop;
    l.item.imposto.QUANTIDADE = aQuantidade;
    l.item.DESCONTO = aDesconto;
    alterar(l, antes, c);
    posting.commit();
}

// Sets the unit price of an item on an entry note. The checks follow the lock and the reading of
// the header, so the kind of operation tested is the current one. The price lasts through later
// recalculations because AdicionarProduto sets prices for new items alone.
void TNotaNFe::AlterarPreco(int aItem, Money aPreco)
{
    zorv::db::TransactionGuard posting(m_conexao);
    TravarParaAlterar(m_conexao, m_venda);
    const Contexto c = contexto();
    if (!c.regras.entrada)
        throw zorv::InvalidOperation(
            QStringLiteral("O valor unitário só é digitado numa NF-e de entrada (o que a loja paga pela mercadoria): numa "
                           "nota de saída o item vai pelo preço do cadastro do produto. Nada foi alterado."));
    if (aPreco <= Money())
        throw zorv::InvalidOperation(QStringLiteral("O valor unitário deve ser maior que zero. Nada foi alterado."));
    std::vector<TLinhaNFe> linhas = LerItens(m_conexao, m_venda, aItem);
    if (linhas.empty()) throw zorv::InvalidOperation(QStringLiteral("Item %1 não encontrado").arg(aItem));
    TLinhaNFe& l = linhas.front();
    const TItemNFe antes = l.item;
    l.item.imposto.VLR_UNIT = aPreco;
    alterar(l, antes, c);
    posting.commit();
}

// Common end of AlterarItem and AlterarPreco, which supply the transaction and the lock. The item
// arrives edited but not yet computed, and aAntes is the item as it was stored.
void TNotaNFe::alterar(TLinhaNFe& l, const TItemNFe& aAntes, const Contexto& aContexto)
{
    // An item with no product, or whose reference is blank or "0", is computed from its own stored
    // codes and not refreshed from the register.
    const bool comProduto = l.produto && !l.item.REFERENCIA_PRODUTO.isEmpty() && l.item.REFERENCIA_PRODUTO != u"0";
    if (aContexto.rateio()) {
        // The edit has to be saved first, because recalcularTudo reads the items again from the
        // database and would otherwise compute the old values.
        gravarItem(l.item, false, aContexto);
        recalcularTudo(aContexto);
    } else {
        calcular({{&l.item, comProduto ? &*l.produto : nullptr, false, false}}, aContexto);
        gravarItem(l.item, false, aContexto);
        moverTotais(aContexto, {l.item}, {aAntes});
    }
}

// Removes an item and closes the gap in the numbering: deleting 2 from 1 to 4 turns 3 into 2 and 4
// into 3. Item numbers held by a caller from before the call may therefore point to other items
// afterwards.
void TNotaNFe::ExcluirItem(int aItem)
{
    zorv::db::TransactionGuard posting(m_conexao);
    TravarParaAlterar(m_conexao, m_venda);
    const Contexto c = contexto();
    // Read before the deletion, since the item's figures are needed to take it out of the totals.
    std::vector<TLinhaNFe> linhas = LerItens(m_conexao, m_venda, aItem);
    m_conexao.execute(QStringLiteral("DELETE FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I"),
                      {{QStringLiteral("V"), m_venda}, {QStringLiteral("I"), aItem}});
    // In ascending order, each number is free when its item moves down to it.
    m_conexao.execute(QStringLiteral("UPDATE VENDAS_ITENS SET ITEM = ITEM - 1 WHERE CODIGO = :V AND ITEM > :I ORDER BY ITEM"),
                      {{QStringLiteral("V"), m_venda}, {QStringLiteral("I"), aItem}});
    // Removing an item changes how freight and insurance are split among the rest, so their taxes
    // are computed again too.
    if (c.rateio())
        recalcularTudo(c);
    else if (!linhas.empty())
        moverTotais(c, {}, {linhas.front().item});
    posting.commit();
}

// Refreshes the open note from the product register and the current header, for instance after the
// customer or the payment form has changed.
void TNotaNFe::Recalcular()
{
    zorv::db::TransactionGuard posting(m_conexao);
    TravarParaAlterar(m_conexao, m_venda);
    recalcularTudo(contexto());
    posting.commit();
}

// Recomputes and saves the items and then the totals, from what is in the database. It opens no
// transaction and takes no lock; its callers do both. Items are passed as not new, so their price,
// CFOP, unit and cost are kept.
void TNotaNFe::recalcularTudo(const Contexto& aContexto)
{
    std::vector<TLinhaNFe> linhas = LerItens(m_conexao, m_venda);
    std::vector<Calculo> calculos;
    for (TLinhaNFe& l : linhas) {
        const bool comProduto = l.produto && !l.item.REFERENCIA_PRODUTO.isEmpty() && l.item.REFERENCIA_PRODUTO != u"0";
        calculos.push_back({&l.item, comProduto ? &*l.produto : nullptr, false, false});
    }
    calcular(calculos, aContexto);
    for (const TLinhaNFe& l : linhas) gravarItem(l.item, false, aContexto);
    gravarTotais(aContexto);
}

// Sums the saved items into the header without recomputing them. It does not go through
// TravarParaAlterar, so it also runs on a note whose status would refuse a change to its items.
TTotaisNFe TNotaNFe::AtualizarTotaisNota()
{
    zorv::db::TransactionGuard posting(m_conexao);
    const TTotaisNFe t = gravarTotais(contexto());
    posting.commit();
    return t;
}
