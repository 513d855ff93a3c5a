/*
 * Turns computed tax figures into the groups a fiscal document carries, then adds up and checks
 * the document's totals. The group builders choose the group from the tax code and write money
 * through amount() and percentages through rate(), so fields left untouched stay absent. Items
 * must have their groups before computeTotals() runs, because it sums the written, already rounded
 * values through sumItems() and stores them with writeTotals(). totalsFindings() goes down the
 * same two steps into a copy of the totals and reports the differences as text without changing
 * the document.
 */
#include "platform/fiscal/DocumentGroups.h"

#include "platform/fiscal/FiscalError.h"

#include <QRegularExpression>

namespace zorv::fiscal {

namespace {

// Rounds to the two decimals of a money field. Sums made later from the written fields therefore
// agree with what the document shows.
Decimal amount(Money v)
{
    return Decimal(v.rounded(2), 2);
}
// A rate with two decimals when it has no more, else four.
Decimal rate(Money v)
{
    const Money r = v.rounded(4);
    // The short form is used when it loses nothing: 18.5 is written "18.50", while 0.0365 differs
    // from its rounding 0.04 and stays "0.0365".
    return Decimal(r, r.rounded(2) == r ? 2 : 4);
}
QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// An absent field counts as zero in sums and comparisons. Text that is present but not a number
// still throws ConvertError, so the totals functions below can throw it too.
Money value(const Decimal& d)
{
    return d.isNull() ? Money() : d.toMoney();
}

// Fills the fields of the tax charged on the operation itself. `reduction` decides whether pRedBC
// is written at all, even when its value is zero; the callers pass true for codes 20 and 70.
void ownIcms(Icms& g, const IcmsValues& v, bool reduction)
{
    g.modBC = QStringLiteral("3");
    if (reduction) g.pRedBC = rate(v.pRedBC);
    g.vBC = amount(v.vBC);
    g.pICMS = rate(v.pICMS);
    g.vICMS = amount(v.vICMS);
}

void chargedSt(Icms& g, const IcmsValues& v)
{
    g.modBCST = QStringLiteral("4"); // by the value-added margin
    g.pMVAST = rate(v.pMVAST);
    // Unlike pRedBC above, this reduction is left absent when it is zero.
    if (v.pRedBCST > Money()) g.pRedBCST = rate(v.pRedBCST);
    g.vBCST = amount(v.vBCST);
    g.pICMSST = rate(v.pICMSST);
    g.vICMSST = amount(v.vICMSST);
}

// Without retained figures the group keeps its code and origin alone, and these four fields stay
// absent rather than being written as zeros.
void retainedSt(Icms& g, const IcmsValues& v)
{
    if (!v.retained) return;
    g.vBCSTRet = amount(v.retained->vBCSTRet);
    g.pST = rate(v.retained->pST);
    g.vICMSSubstituto = amount(v.retained->vICMSSubstituto);
    g.vICMSSTRet = amount(v.retained->vICMSSTRet);
}

} // namespace

bool isIcmsCst(int code)
{
    switch (code) {
    case 0:
    case 10:
    case 20:
    case 30:
    case 40:
    case 41:
    case 50:
    case 51:
    case 60:
    case 70:
    case 90: return true;
    default: return false;
    }
}

bool isCsosn(int code)
{
    switch (code) {
    case 101:
    case 102:
    case 103:
    case 201:
    case 202:
    case 203:
    case 300:
    case 400:
    case 500:
    case 900: return true;
    default: return false;
    }
}

// Decides which of the two code tables applies: isCsosn() for 1 and 4, isIcmsCst() for other
// values.
bool crtTakesCsosn(int crt)
{
    return crt == 1 || crt == 4;
}

// These are the codes for which icmsGroup() calls chargedSt(). Change both together, or callers
// will expect figures that the group does not hold.
bool carriesSt(bool simples, int code)
{
    if (simples) return code == 201 || code == 202 || code == 203;
    return code == 10 || code == 30 || code == 70;
}

// Checks the code against the table chosen by `simples`, then picks the group and the helpers that
// fill it. Amounts are taken as given in `v`; nothing is recalculated here. An unknown code throws
// FiscalError before a group is chosen.
Icms icmsGroup(const IcmsValues& v)
{
    Icms g;
    g.orig = QString::number(v.origin);
    if (v.simples) {
        if (!isCsosn(v.code)) throw FiscalError(QStringLiteral("CSOSN do ICMS inválido: %1").arg(v.code));
        g.CSOSN = QString::number(v.code);
        switch (v.code) {
        case 101:
            g.group = QStringLiteral("ICMSSN101");
            g.pCredSN = rate(Money());
            g.vCredICMSSN = amount(Money());
            break;
        case 102:
        case 103:
        case 300:
        // Several codes share one group; CSOSN, set above, still tells them apart.
        case 400: g.group = QStringLiteral("ICMSSN102"); break;
        case 201:
            g.group = QStringLiteral("ICMSSN201");
            chargedSt(g, v);
            g.pCredSN = rate(Money());
            g.vCredICMSSN = amount(Money());
            break;
        case 202:
        case 203:
            g.group = QStringLiteral("ICMSSN202");
            chargedSt(g, v);
            break;
        case 500:
            g.group = QStringLiteral("ICMSSN500");
            retainedSt(g, v);
            break;
        // After the isCsosn() check only 900 can arrive here. A code added to that table without
        // its own case would silently be written in this group.
        default:
            g.group = QStringLiteral("ICMSSN900");
            // The own-tax fields are optional in this case: with both base and value at zero they
            // stay absent.
            if (v.vBC > Money() || v.vICMS > Money()) ownIcms(g, v, false);
            break;
        }
        return g;
    }
    if (!isIcmsCst(v.code)) throw FiscalError(QStringLiteral("CST do ICMS inválido: %1").arg(v.code));
    g.CST = twoDigits(v.code);
    switch (v.code) {
    case 0:
        g.group = QStringLiteral("ICMS00");
        ownIcms(g, v, false);
        break;
    case 10:
        g.group = QStringLiteral("ICMS10");
        ownIcms(g, v, false);
        chargedSt(g, v);
        break;
    case 20:
        g.group = QStringLiteral("ICMS20");
        ownIcms(g, v, true);
        break;
    case 30:
        g.group = QStringLiteral("ICMS30");
        chargedSt(g, v);
        break;
    case 40:
    case 41:
    case 50: g.group = QStringLiteral("ICMS40"); break;
    case 51:
        g.group = QStringLiteral("ICMS51");
        ownIcms(g, v, false);
        break;
    case 60:
        g.group = QStringLiteral("ICMS60");
        retainedSt(g, v);
        break;
    case 70:
        g.group = QStringLiteral("ICMS70");
        ownIcms(g, v, true);
        chargedSt(g, v);
        break;
    // Only 90 gets here, since isIcmsCst() has refused codes without a case.
    default:
        g.group = QStringLiteral("ICMS90");
        ownIcms(g, v, false);
        break;
    }
    return g;
}

// The gap from 10 to 48 is refused; pisCofins() relies on that when it sorts codes with simple
// comparisons.
bool isPisCofinsCst(int cst)
{
    return (cst >= 1 && cst <= 9) || (cst >= 49 && cst <= 99);
}

namespace {

// One body serves both taxes: the group types share their field names except for the rate and the
// value, which come in as member pointers. `prefix` starts the group name and appears in the error
// text.
template <class G>
G pisCofins(const PisCofinsValues& v, const char* prefix, Decimal G::*rateMember, Decimal G::*valueMember)
{
    if (!isPisCofinsCst(v.cst)) throw FiscalError(QStringLiteral("CST do %1 inválido: %2").arg(QLatin1String(prefix)).arg(v.cst));
    G g;
    g.CST = twoDigits(v.cst);
    const QString p = QLatin1String(prefix);
    // Validation leaves 1 and 2 below the first bound, so 1 gives "PISAliq" and 49 gives "PISOutr"
    // with the prefix "PIS".
    if (v.cst <= 2 || v.cst >= 49) {
        g.group = p + (v.cst <= 2 ? QStringLiteral("Aliq") : QStringLiteral("Outr"));
        // When no tax is due, base and rate are written as zero too, so that base times rate still
        // agrees with the value.
        const bool tax = v.value > Money();
        g.vBC = amount(tax ? v.vBC : Money());
        g.*rateMember = rate(tax ? v.rate : Money());
        g.*valueMember = amount(v.value);
    } else if (v.cst == 3) {
        g.group = p + QStringLiteral("Qtde");
        g.qBCProd = Decimal(v.quantity, 4);
        g.vAliqProd = Decimal(Money(), 4);
        g.*valueMember = amount(Money());
    } else {
        g.group = p + QStringLiteral("NT");
    }
    return g;
}

} // namespace

Pis pisGroup(const PisCofinsValues& v)
{
    return pisCofins<Pis>(v, "PIS", &Pis::pPIS, &Pis::vPIS);
}
Cofins cofinsGroup(const PisCofinsValues& v)
{
    return pisCofins<Cofins>(v, "COFINS", &Cofins::pCOFINS, &Cofins::vCOFINS);
}

// Sorts the code into taxed or untaxed; the untaxed group carries the code without base, rate or
// value.
Ipi ipiGroup(const IpiValues& v)
{
    Ipi g;
    g.cEnq = v.cEnq;
    const bool naoTributado = (v.cst >= 1 && v.cst <= 5) || (v.cst >= 51 && v.cst <= 55);
    const bool tributado = v.cst == 0 || v.cst == 49 || v.cst == 50 || v.cst == 99;
    // A code in neither list does not throw as the other builders do: it is written as "00" and
    // goes on to the taxed group.
    g.tax.CST = tributado || naoTributado ? twoDigits(v.cst) : QStringLiteral("00");
    if (naoTributado) {
        g.tax.group = QStringLiteral("IPINT");
    } else {
        g.tax.group = QStringLiteral("IPITrib");
        g.tax.vBC = amount(v.vBC);
        g.tax.pIPI = rate(v.pIPI);
        g.tax.vIPI = amount(v.vIPI);
    }
    return g;
}

// A reduction is a percentage of the rate, not points taken off it: 10 reduced by 60 gives 10 x 40
// / 100 = 4.
Money effectiveRate(Money r, Money reduction)
{
    return Money::mulDiv(r, Money(100) - reduction, Money(100)).rounded(4);
}

// Finds the reduction under which `base` at rate `r` gives exactly `value` in cents. Zero means
// that the full rate already gives it, and nullopt that no reduction was found. Example: base
// 1000.00, rate 10 and value 40.00 show an effective rate of 4, and 100 - 4 x 100 / 10 = 60 is
// returned.
std::optional<Money> reductionGiving(Money base, Money r, Money value, Money hint)
{
    base = base.rounded(2);
    r = r.rounded(4);
    value = value.rounded(2);
    const Money cem(100);
    const Money passo = Money::fromScaled(1); // 0,0001
    // A candidate is tested with the same rounding steps ibsCbsGroup() uses, so an accepted
    // reduction reproduces the value to the cent.
    const auto gives = [&](Money red) { return base.percent(red > Money() ? effectiveRate(r, red) : r, 2) == value; };
    // The hint goes first because several reductions can round to the same cents; the one already
    // known is preferred to one the search would find.
    if (hint > Money() && hint <= cem && gives(hint.rounded(4))) return hint.rounded(4);
    if (gives(Money())) return Money();
    // Both base and rate are divisors below, so zero must leave here. A zero base with a zero
    // value has already returned above.
    if (base <= Money() || r <= Money() || value.isNegative()) return std::nullopt;
    // The effective rate the value shows (value x 100 / base), then its neighbours to the
    // fourth decimal, nearest first; for each, a reduction that leaves exactly it.
    const Money estimada = Money::mulDiv(value, cem, base);
    // Steps of 0.0001 up to 0.0200 on each side. On a small base many rates round to the same
    // cents, and the estimate itself may not be one that a four-decimal reduction can leave.
    for (int k = 0; k <= 200; ++k) {
        for (const int sinal : {1, -1}) {
            if (k == 0 && sinal < 0) continue;
            const Money efetiva = estimada + passo * (sinal * k);
            // A reduction can't raise the rate, so rates above `r` are skipped along with those
            // that miss the value.
            if (efetiva.isNegative() || efetiva > r || base.percent(efetiva, 2) != value) continue;
            const Money reducao = cem - Money::mulDiv(efetiva, cem, r);
            // The computed reduction is itself rounded, so going back through effectiveRate() may
            // land a step away; two neighbours on each side are tried as well.
            for (int j = 0; j <= 2; ++j)
                for (const int s : {1, -1}) {
                    const Money red = reducao + passo * (s * j);
                    if (red > Money() && red <= cem && effectiveRate(r, red) == efetiva) return red;
                }
        }
    }
    return std::nullopt;
}

// Builds the group from base and rates, or around values already stored on the item. Stored values
// are kept to the cent, and the reduction is adjusted to explain them; when none can, it throws
// FiscalError instead of writing figures that contradict each other.
IbsCbs ibsCbsGroup(const IbsCbsValues& v, const std::optional<IbsCbsStored>& stored)
{
    IbsCbs g;
    g.CST = v.cst;
    g.cClassTrib = v.cClassTrib;
    GIbsCbs& b = g.gIBSCBS.emplace();
    const Money base = v.vBC.rounded(2);
    b.vBC = amount(base);
    // The value of one tax: the base at its rate, or at the rate its reduction leaves; a stored
    // value as it is, with the reduction that gives it.
    auto tax = [&](const char* nome, Money r, Money reduction, std::optional<Money> gravado, std::optional<GRed>& red) {
        if (gravado) {
            const std::optional<Money> dada = reductionGiving(base, r, *gravado, reduction);
            if (!dada)
                throw FiscalError(QStringLiteral("%1 de %2 gravado no item não resulta da base de %3 à alíquota de %4% com "
                                                 "nenhuma redução: recalcule os impostos do item.")
                                      .arg(QLatin1String(nome), gravado->format(2), base.format(2), r.format(4)));
            // The reduction found replaces the configured one, so the written rate, reduction and
            // value agree. With a matching hint it is the configured one, rounded to four
            // decimals.
            reduction = *dada;
        }
        Money efetiva = r;
        // The reduction group is created only when there is a rate to reduce; otherwise `red`
        // stays absent and the full rate applies.
        if (reduction > Money() && r > Money()) {
            efetiva = effectiveRate(r, reduction);
            GRed& gr = red.emplace();
            gr.pRedAliq = rate(reduction);
            gr.pAliqEfet = rate(efetiva);
        }
        return gravado ? gravado->rounded(2) : base.percent(efetiva, 2);
    };
    b.gIBSUF.pIBSUF = rate(v.pIBSUF);
    // Picks one stored value by member pointer. Stored values come as a set: if `stored` is
    // present, each of the three taxes uses its own, even one that is zero.
    const auto gravado = [&](Money IbsCbsStored::*valor) {
        return stored ? std::optional<Money>((*stored).*valor) : std::nullopt;
    };
    const Money uf = tax("IBS UF", v.pIBSUF, v.pRedIBS, gravado(&IbsCbsStored::vIBSUF), b.gIBSUF.gRed);
    b.gIBSUF.vIBSUF = amount(uf);
    b.gIBSMun.pIBSMun = rate(v.pIBSMun);
    const Money mun = tax("IBS municipal", v.pIBSMun, v.pRedIBS, gravado(&IbsCbsStored::vIBSMun), b.gIBSMun.gRed);
    b.gIBSMun.vIBSMun = amount(mun);
    // Added from the two rounded parts, not from the base at a joint rate, so vIBS equals their
    // sum exactly, as totalsFindings() requires.
    b.vIBS = amount(uf + mun);
    b.gCBS.pCBS = rate(v.pCBS);
    b.gCBS.vCBS = amount(tax("CBS", v.pCBS, v.pRedCBS, gravado(&IbsCbsStored::vCBS), b.gCBS.gRed));
    return g;
}

// Copies the figures as given: the value is not derived from base and rate, and the codes are not
// checked.
Is isGroup(const IsValues& v)
{
    Is g;
    g.CSTIS = v.cst;
    g.cClassTribIS = v.cClassTrib;
    g.vBCIS = amount(v.vBC);
    g.pIS = rate(v.rate);
    g.uTrib = v.uTrib;
    g.qTrib = v.qTrib;
    g.vIS = amount(v.value);
    return g;
}

// The last three digits decide, whatever the leading one is: 5656 leaves 656, which lies within
// 651 to 667.
bool isFuelCfop(int cfop)
{
    const int resto = cfop % 1000;
    return cfop >= 1000 && cfop <= 9999 && resto >= 651 && resto <= 667;
}

// Requires an ANP code of exactly nine digits after trimming and throws FiscalError otherwise,
// before a group is built.
Comb fuelGroup(const FuelValues& v)
{
    static const QRegularExpression nove(QStringLiteral("^[0-9]{9}$"));
    const QString codigo = v.anpCode.trimmed();
    if (!nove.match(codigo).hasMatch())
        throw FiscalError(QStringLiteral("Código ANP do combustível inválido: \"%1\" (9 dígitos)").arg(codigo));
    Comb c;
    c.cProdANP = codigo;
    QString descricao = v.anpDescription.simplified();
    // A description of fewer than two characters counts as missing, and the item's own description
    // takes its place.
    if (descricao.size() < 2) descricao = v.description.simplified();
    // Trimmed again because the cut at 95 characters may fall just after a space.
    c.descANP = descricao.left(95).trimmed();
    c.UFCons = v.consumptionUf.trimmed().toUpper();
    return c;
}

// Sets the scale indicator on an item that has a CEST and leaves other items untouched. An
// indicator it does not recognise writes nothing, and a value already in `p` is not cleared.
void setScale(Prod& p, const QString& indicator, const QString& makerCnpj)
{
    static const QRegularExpression cnpj(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    if (p.CEST.isEmpty()) return;
    const QString i = indicator.trimmed().toUpper();
    if (i == u"S" || i == u"SIM") {
        // "N" needs the maker's CNPJ beside it, so without a well-formed one neither field is
        // written. The number is matched as given: spaces, punctuation or lowercase letters make
        // it fail.
        p.indEscala = QStringLiteral("S");
    } else if ((i == u"N" || i == u"NAO" || i == u"NÃO") && cnpj.match(makerCnpj).hasMatch()) {
        p.indEscala = QStringLiteral("N");
        p.CNPJFab = makerCnpj;
    }
}

// Positions count from zero: 0 gives "01", 8 gives "09", and anything higher gives "99". A
// negative position means no brand and returns an empty string.
QString cardBrandCode(int position)
{
    if (position < 0) return {};
    return position <= 8 ? twoDigits(position + 1) : QStringLiteral("99");
}

// The one formula for the note's value, shared by the computed totals and the check of written
// ones. vIS is passed in either way and counts only when `selectiveTaxInNF` is set.
Money noteValue(const NoteValueParts& p, bool selectiveTaxInNF)
{
    return p.vProd - p.vDesc - p.vICMSDeson + p.vST + p.vFCPST + p.vFrete + p.vSeg + p.vOutro + p.vII + p.vIPI + p.vIPIDevol
           + p.vServ + (selectiveTaxInNF ? p.vIS : Money());
}

Money noteValue(const Total& total, bool selectiveTaxInNF)
{
    const IcmsTot& t = total.ICMSTot;
    // The parts are filled by position and all have type Money, so a swapped pair would still
    // compile; keep this order equal to the struct's. The same holds for the list in Sums::vNF().
    return noteValue(NoteValueParts{value(t.vProd), value(t.vDesc), value(t.vICMSDeson), value(t.vST), value(t.vFCPST),
                                    value(t.vFrete), value(t.vSeg), value(t.vOutro), value(t.vII), value(t.vIPI),
                                    value(t.vIPIDevol), total.ISSQNtot ? value(total.ISSQNtot->vServ) : Money(),
                                    total.ISTot ? value(total.ISTot->vIS) : Money()},
                     selectiveTaxInNF);
}

// Splits `total` by weight so that the shares add up to it exactly, in cents. 10.00 over three
// equal weights gives 3.33, 3.33 and 3.34. No weights give no shares.
std::vector<Money> apportion(Money total, const std::vector<Money>& weights)
{
    std::vector<Money> shares(weights.size());
    if (weights.empty()) return shares;
    Money sum;
    for (Money w : weights) sum += w;
    const Money t = total.rounded(2);
    Money given;
    for (size_t i = 0; i + 1 < weights.size(); ++i) {
        // With weights that sum to zero there is no proportion to follow: these shares are zero
        // and the last one receives the whole total.
        shares[i] = sum.isZero() ? Money() : Money::mulDiv(t, weights[i], sum).rounded(2);
        given += shares[i];
    }
    // The last share is what remains, not its own proportion, so the rounding differences of the
    // others end up here.
    shares.back() = t - given;
    return shares;
}

namespace {

// Running sums over the items. The flags record that a group or field was present at all, because
// a sum of zero can't tell "absent" from "present with zero", and writeTotals() writes the
// optional groups by them.
struct Sums {
    Money vBC, vICMS, vICMSDeson, vFCP, vBCST, vST, vFCPST, vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS,
        vCOFINS, vOutro, vTotTrib;
    bool totTrib = false;
    Money vIS, vBCIBSCBS, vIBSUF, vIBSMun, vCBS;
    bool is = false, ibsCbs = false;
    bool isInNF = false; // the IS is part of vNF
    Money vNF() const
    {
        return noteValue(
            NoteValueParts{vProd, vDesc, vICMSDeson, vST, vFCPST, vFrete, vSeg, vOutro, vII, vIPI, vIPIDevol, Money(), vIS},
            isInNF);
    }
};

// Adds up the written fields of each item, with absent ones as zero. The flag is stored in the
// sums so that vNF() and vNFTot later treat vIS the same way.
Sums sumItems(const InfNFe& inf, bool selectiveTaxInNF)
{
    Sums s;
    s.isInNF = selectiveTaxInNF;
    for (const Det& d : inf.det) {
        const Prod& p = d.prod;
        // An absent indTot counts as "1"; with another value the product stays out of vProd,
        // though its freight, discount and taxes are still added.
        if (p.indTot.isEmpty() || p.indTot == QLatin1String("1")) s.vProd += value(p.vProd);
        s.vFrete += value(p.vFrete);
        s.vSeg += value(p.vSeg);
        s.vDesc += value(p.vDesc);
        s.vOutro += value(p.vOutro);
        const Imposto& t = d.imposto;
        if (!t.vTotTrib.isNull()) {
            s.totTrib = true;
            s.vTotTrib += value(t.vTotTrib);
        }
        if (t.ICMS) {
            const Icms& i = *t.ICMS;
            s.vBC += value(i.vBC);
            s.vICMS += value(i.vICMS);
            // Relief lowers the note's value through vICMSDeson, so it is summed only for items
            // that mark it as deductible.
            if (i.indDeduzDeson == QLatin1String("1")) s.vICMSDeson += value(i.vICMSDeson);
            s.vFCP += value(i.vFCP);
            s.vBCST += value(i.vBCST);
            s.vST += value(i.vICMSST);
            s.vFCPST += value(i.vFCPST);
            s.vFCPSTRet += value(i.vFCPSTRet);
        }
        if (t.ii) s.vII += value(t.ii->vII);
        if (t.IPI) s.vIPI += value(t.IPI->tax.vIPI);
        if (d.impostoDevol) s.vIPIDevol += value(d.impostoDevol->IPI.vIPIDevol);
        if (t.PIS) s.vPIS += value(t.PIS->vPIS);
        if (t.COFINS) s.vCOFINS += value(t.COFINS->vCOFINS);
        if (t.IS) {
            s.is = true;
            s.vIS += value(t.IS->vIS);
        }
        if (t.IBSCBS && t.IBSCBS->gIBSCBS) {
            const GIbsCbs& g = *t.IBSCBS->gIBSCBS;
            s.ibsCbs = true;
            s.vBCIBSCBS += value(g.vBC);
            s.vIBSUF += value(g.gIBSUF.vIBSUF);
            s.vIBSMun += value(g.gIBSMun.vIBSMun);
            s.vCBS += value(g.gCBS.vCBS);
        }
    }
    return s;
}

} // namespace

namespace {

// The totals group of the sums `s`, written over `total` (which keeps what the sums do not set).
void writeTotals(const Sums& s, Total& total)
{
    IcmsTot& t = total.ICMSTot;
    // Starting from an empty group removes leftovers of an earlier run, such as a vTotTrib that
    // the items no longer have.
    t = IcmsTot{};
    t.vBC = amount(s.vBC);
    t.vICMS = amount(s.vICMS);
    t.vICMSDeson = amount(s.vICMSDeson);
    t.vFCP = amount(s.vFCP);
    t.vBCST = amount(s.vBCST);
    t.vST = amount(s.vST);
    t.vFCPST = amount(s.vFCPST);
    t.vFCPSTRet = amount(s.vFCPSTRet);
    t.vProd = amount(s.vProd);
    t.vFrete = amount(s.vFrete);
    t.vSeg = amount(s.vSeg);
    t.vDesc = amount(s.vDesc);
    t.vII = amount(s.vII);
    t.vIPI = amount(s.vIPI);
    t.vIPIDevol = amount(s.vIPIDevol);
    t.vPIS = amount(s.vPIS);
    t.vCOFINS = amount(s.vCOFINS);
    t.vOutro = amount(s.vOutro);
    t.vNF = amount(s.vNF());
    if (s.totTrib) t.vTotTrib = amount(s.vTotTrib);

    // Cleared first, since they are written below only if an item has the matching group. ISSQNtot
    // is not touched and keeps what it held.
    total.ISTot.reset();
    total.IBSCBSTot.reset();
    total.vNFTot = Decimal();
    const Money zero;
    if (s.is) total.ISTot.emplace().vIS = amount(s.vIS);
    if (s.ibsCbs) {
        IbsCbsTot& r = total.IBSCBSTot.emplace();
        r.vBCIBSCBS = amount(s.vBCIBSCBS);
        GIbsTot& gi = r.gIBS.emplace();
        gi.gIBSUF = GIbsUfTot{amount(zero), amount(zero), amount(s.vIBSUF), {}};
        gi.gIBSMun = GIbsMunTot{amount(zero), amount(zero), amount(s.vIBSMun), {}};
        gi.vIBS = amount(s.vIBSUF + s.vIBSMun);
        gi.vCredPres = amount(zero);
        gi.vCredPresCondSus = amount(zero);
        GCbsTot& gc = r.gCBS.emplace();
        gc.vDif = amount(zero);
        gc.vDevTrib = amount(zero);
        gc.vCBS = amount(s.vCBS);
        gc.vCredPres = amount(zero);
        gc.vCredPresCondSus = amount(zero);
    }
    // vIS is added here only if vNF() has not counted it already. With a vNF of 100.00 before it
    // and a vIS of 5.00, both settings bring 105.00 into this sum before IBS and CBS are added.
    if (s.is || s.ibsCbs) total.vNFTot = amount(s.vNF() + s.vIBSUF + s.vIBSMun + s.vCBS + (s.isInNF ? Money() : s.vIS));
}

} // namespace

// Run it again after a change to the items. The result depends on the items and the flag, not on
// earlier sums, so repeated calls give the same totals.
void computeTotals(InfNFe& inf, bool selectiveTaxInNF)
{
    writeTotals(sumItems(inf, selectiveTaxInNF), inf.total);
}

// Returns one message for each mismatch, and an empty list when none is found. Pass the same
// `selectiveTaxInNF` as was used for computeTotals(), or vNF and vNFTot will be compared under the
// wrong rule.
QStringList totalsFindings(const NFe& document, bool selectiveTaxInNF)
{
    QStringList f;
    const InfNFe& inf = document.infNFe;
    // The totals as the items make them (the items themselves are not copied).
    Total recomputed = inf.total;
    writeTotals(sumItems(inf, selectiveTaxInNF), recomputed);
    const IcmsTot& a = inf.total.ICMSTot;
    const IcmsTot& b = recomputed.ICMSTot;
    // Compares numbers, not text: "10" matches "10.00", and an absent field matches zero.
    auto compare = [&](const char* name, const Decimal& found, const Decimal& expected) {
        if (value(found) != value(expected))
            f << QStringLiteral("%1 é %2, a soma dos itens dá %3").arg(QLatin1String(name), found.text(), expected.text());
    };
    compare("vBC", a.vBC, b.vBC);
    compare("vICMS", a.vICMS, b.vICMS);
    compare("vICMSDeson", a.vICMSDeson, b.vICMSDeson);
    compare("vFCP", a.vFCP, b.vFCP);
    compare("vBCST", a.vBCST, b.vBCST);
    compare("vST", a.vST, b.vST);
    compare("vFCPST", a.vFCPST, b.vFCPST);
    compare("vFCPSTRet", a.vFCPSTRet, b.vFCPSTRet);
    compare("vProd", a.vProd, b.vProd);
    compare("vFrete", a.vFrete, b.vFrete);
    compare("vSeg", a.vSeg, b.vSeg);
    compare("vDesc", a.vDesc, b.vDesc);
    compare("vII", a.vII, b.vII);
    compare("vIPI", a.vIPI, b.vIPI);
    compare("vIPIDevol", a.vIPIDevol, b.vIPIDevol);
    compare("vPIS", a.vPIS, b.vPIS);
    compare("vCOFINS", a.vCOFINS, b.vCOFINS);
    compare("vOutro", a.vOutro, b.vOutro);
    // vNF by the manual's rule, from the totals as written.
    const Money regra = noteValue(inf.total, selectiveTaxInNF);
    if (value(a.vNF) != regra) f << QStringLiteral("vNF é %1, a regra do manual dá %2").arg(a.vNF.text(), amount(regra).text());

    const Total& ta = inf.total;
    const Total& tb = recomputed;
    // Presence is compared first, so the values are read only when both sides have the group.
    if (bool(ta.ISTot) != bool(tb.ISTot) || (ta.ISTot && value(ta.ISTot->vIS) != value(tb.ISTot->vIS)))
        f << QStringLiteral("ISTot não é a soma do IS dos itens");
    if (bool(ta.IBSCBSTot) != bool(tb.IBSCBSTot)) {
        f << QStringLiteral("IBSCBSTot não corresponde aos itens");
    } else if (ta.IBSCBSTot) {
        const IbsCbsTot& x = *ta.IBSCBSTot;
        const IbsCbsTot& y = *tb.IBSCBSTot;
        // The written side may lack gIBS or gCBS, so both are tested before they are read. The
        // recomputed side needs no test, because writeTotals() creates both with the group.
        const bool igual = value(x.vBCIBSCBS) == value(y.vBCIBSCBS) && x.gIBS && x.gCBS
                           && value(x.gIBS->gIBSUF.vIBSUF) == value(y.gIBS->gIBSUF.vIBSUF)
                           && value(x.gIBS->gIBSMun.vIBSMun) == value(y.gIBS->gIBSMun.vIBSMun)
                           && value(x.gIBS->vIBS) == value(y.gIBS->vIBS) && value(x.gCBS->vCBS) == value(y.gCBS->vCBS);
        if (!igual) f << QStringLiteral("IBSCBSTot não é a soma do IBS/CBS dos itens");
    }
    if (value(ta.vNFTot) != value(tb.vNFTot))
        f << QStringLiteral("vNFTot é %1, o esperado é %2").arg(ta.vNFTot.text(), tb.vNFTot.text());

    // Each IBS/CBS value is its base at its (effective) rate.
    for (const Det& d : inf.det) {
        if (!d.imposto.IBSCBS || !d.imposto.IBSCBS->gIBSCBS) continue;
        const GIbsCbs& g = *d.imposto.IBSCBS->gIBSCBS;
        const Money base = value(g.vBC);
        auto check = [&](const char* name, const Decimal& r, const std::optional<GRed>& red, const Decimal& v) {
            // With a reduction group the value must follow its pAliqEfet, not the full rate. That
            // rate is tested separately below, so a wrong pAliqEfet and a wrong value give
            // separate messages.
            const Money efetiva = red ? value(red->pAliqEfet) : value(r);
            if (red && value(red->pAliqEfet) != effectiveRate(value(r), value(red->pRedAliq)))
                f << QStringLiteral("item %1: pAliqEfet de %2 não é a alíquota menos a redução")
                         .arg(d.nItem, QLatin1String(name));
            if (value(v) != base.percent(efetiva, 2))
                f << QStringLiteral("item %1: %2 %3 não é vBC %4 a %5 por cento")
                         .arg(d.nItem, QLatin1String(name), v.text(), g.vBC.text(), rate(efetiva).text());
        };
        check("vIBSUF", g.gIBSUF.pIBSUF, g.gIBSUF.gRed, g.gIBSUF.vIBSUF);
        check("vIBSMun", g.gIBSMun.pIBSMun, g.gIBSMun.gRed, g.gIBSMun.vIBSMun);
        check("vCBS", g.gCBS.pCBS, g.gCBS.gRed, g.gCBS.vCBS);
        if (value(g.vIBS) != value(g.gIBSUF.vIBSUF) + value(g.gIBSMun.vIBSMun))
            f << QStringLiteral("item %1: vIBS não é vIBSUF + vIBSMun").arg(d.nItem);
    }

    // What was paid, less the change, is the note's value (a note without payment: tPag 90).
    bool semPagamento = !inf.pag.detPag.empty();
    Money pago;
    for (const DetPag& p : inf.pag.detPag) {
        pago += value(p.vPag);
        if (p.tPag != QLatin1String("90")) semPagamento = false;
    }
    if (inf.pag.detPag.empty())
        f << QStringLiteral("o documento não tem pagamento (pag)");
    else if (!semPagamento && pago - value(inf.pag.vTroco) != value(a.vNF))
        f << QStringLiteral("pagamentos (%1) menos troco (%2) não são o vNF (%3)")
                 .arg(amount(pago).text(), amount(value(inf.pag.vTroco)).text(), a.vNF.text());
    return f;
}

} // namespace zorv::fiscal
