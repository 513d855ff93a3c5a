// The groups and totals a document builder writes: the reduced IBS/CBS rates with each value
// its base at the effective rate, vNF by the layout's rule, a freight spread over the items,
// and the checks that catch a document breaking its totals rules.
#include "platform/fiscal/DocumentGroups.h"
#include "FiscalTestSupport.h"
#include "platform/fiscal/FiscalError.h"
#include <gtest/gtest.h>

#include <functional>

using namespace zorv;
using namespace zorv::fiscal;

namespace {

Money m(const char* t)
{
    return Money::parse(QString::fromLatin1(t), true);
}

} // namespace

TEST(DocumentGroups, IbsCbsReducedRatesAndValues)
{
    struct Caso {
        const char* base;
        const char* pRedIBS;
        const char* pRedCBS;
        const char* vIBSUF;
        const char* vIBSMun;
        const char* vCBS;
        const char* efetivaUF; // "" without gRed
    };
    // rates: IBS UF 0,10 %, IBS municipal 0,05 %, CBS 0,90 %
    const Caso casos[] = {
        {"100.00", "0", "0", "0.10", "0.05", "0.90", ""},
        {"100.00", "60", "40", "0.04", "0.02", "0.54", "0.04"},
        // 33,33 at 0,04 % = 0,0133 -> 0,01; CBS 0,90 % less 60 % = 0,36 %: 0,1199 -> 0,12
        {"33.33", "60", "60", "0.01", "0.01", "0.12", "0.04"},
        {"100.00", "100", "100", "0.00", "0.00", "0.00", "0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pRedIBS);
        const IbsCbs g = ibsCbsGroup({QStringLiteral("200"), QStringLiteral("200034"), m(c.base), m("0.10"), m("0.05"), m("0.90"),
                                      m(c.pRedIBS), m(c.pRedCBS)});
        const GIbsCbs& b = *g.gIBSCBS;
        EXPECT_EQ(b.vBC.toMoney(), m(c.base));
        EXPECT_EQ(b.gIBSUF.vIBSUF.toMoney(), m(c.vIBSUF));
        EXPECT_EQ(b.gIBSMun.vIBSMun.toMoney(), m(c.vIBSMun));
        EXPECT_EQ(b.vIBS.toMoney(), m(c.vIBSUF) + m(c.vIBSMun));
        EXPECT_EQ(b.gCBS.vCBS.toMoney(), m(c.vCBS));
        EXPECT_EQ(bool(b.gIBSUF.gRed), *c.efetivaUF != 0);
        if (b.gIBSUF.gRed) {
            EXPECT_EQ(b.gIBSUF.gRed->pRedAliq.toMoney(), m(c.pRedIBS));
            EXPECT_EQ(b.gIBSUF.gRed->pAliqEfet.toMoney(), m(c.efetivaUF));
        }
    }
}

// An item's stored IBS/CBS values are carried as they are, each with the reduction of its rate
// that gives it: the classification's when it still does, none when the whole rate does, else
// the one the value itself shows; a value no reduction gives is refused.
TEST(DocumentGroups, StoredIbsCbsValuesKeepTheReductionThatGivesThem)
{
    const struct {
        const char* base;
        const char* taxa;
        const char* valor;
        const char* dada; // the classification's reduction now
        const char* esperada; // "" none gives it
    } casos[] = {
        {"100.00", "0.90", "0.36", "60", "60"},      {"100.00", "0.90", "0.36", "0", "60"},
        {"100.00", "0.90", "0.36", "30", "60"},      {"100.00", "0.90", "0.90", "60", "0"},
        {"33.33", "0.90", "0.12", "0", "60"},        {"123456.78", "0.90", "444.44", "0", "60"},
        {"1000.00", "0.90", "6.00", "0", "33.3333"}, {"100.00", "0.90", "0.00", "0", "100"},
        {"0.00", "0.90", "0.00", "60", "60"},        {"100.00", "0.90", "0.95", "0", ""},
        {"100.00", "0.00", "0.10", "0", ""},         {"100.00", "0.90", "-0.10", "0", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.base) + " at " + c.taxa + " gives " + c.valor);
        const std::optional<Money> r = reductionGiving(m(c.base), m(c.taxa), m(c.valor), m(c.dada));
        if (*c.esperada == 0) {
            EXPECT_FALSE(r) << r.value_or(Money()).format(4).toStdString();
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, m(c.esperada));
            const Money efetiva = *r > Money() ? effectiveRate(m(c.taxa), *r) : m(c.taxa);
            EXPECT_EQ(m(c.base).percent(efetiva, 2), m(c.valor));
        }
    }

    // The group carries the stored values with the reduction found; the rule of the totals
    // checks holds for it.
    const IbsCbs g = ibsCbsGroup(
        {QStringLiteral("200"), QStringLiteral("200034"), m("100.00"), m("0.10"), m("0.05"), m("0.90"), Money(), Money()},
        IbsCbsStored{m("0.04"), m("0.02"), m("0.36")});
    const GIbsCbs& b = *g.gIBSCBS;
    for (const auto* red : {&b.gIBSUF.gRed, &b.gIBSMun.gRed, &b.gCBS.gRed}) {
        ASSERT_TRUE(*red);
        EXPECT_EQ((*red)->pRedAliq.toMoney(), m("60"));
    }
    EXPECT_EQ(b.gIBSUF.vIBSUF.toMoney(), m("0.04"));
    EXPECT_EQ(b.gIBSMun.vIBSMun.toMoney(), m("0.02"));
    EXPECT_EQ(b.vIBS.toMoney(), m("0.06"));
    EXPECT_EQ(b.gCBS.vCBS.toMoney(), m("0.36"));
    EXPECT_THROW(ibsCbsGroup({QStringLiteral("200"), QStringLiteral("200034"), m("100.00"), m("0.10"), m("0.05"), m("0.90"),
                              Money(), Money()},
                             IbsCbsStored{m("0.04"), m("0.02"), m("0.95")}),
                 FiscalError);
}

// vNF = vProd - vDesc + vST + vFrete + vSeg + vOutro + vIPI; the checks find what was changed
// afterwards by hand.
TEST(DocumentGroups, TotalsByTheRuleAndTheirChecks)
{
    NFe n = test::sampleNFe(3, true);
    InfNFe& inf = n.infNFe;
    const std::vector<Money> fretes = apportion(m("10.00"), {m("1"), m("1"), m("1")});
    EXPECT_EQ(fretes, (std::vector<Money>{m("3.33"), m("3.33"), m("3.34")}));
    for (size_t k = 0; k < inf.det.size(); ++k) {
        inf.det[k].prod.vFrete = Decimal(fretes[k], 2);
        inf.det[k].prod.vOutro = Decimal(m("1.00"), 2);
        // the IBS/CBS as the builder writes them: each value the base at its rate, rounded once
        inf.det[k].imposto.IBSCBS = ibsCbsGroup({QStringLiteral("000"),
                                                 QStringLiteral("000001"),
                                                 inf.det[k].prod.vProd.toMoney(),
                                                 m("0.10"),
                                                 Money(),
                                                 m("0.90"),
                                                 {},
                                                 {}});
    }
    IcmsValues st;
    st.code = 10;
    st.vBC = m("10.00");
    st.pICMS = Money(18);
    st.vICMS = m("1.80");
    st.pMVAST = Money(40);
    st.vBCST = m("14.00");
    st.pICMSST = Money(18);
    st.vICMSST = m("0.72");
    inf.det[0].imposto.ICMS = icmsGroup(st);
    computeTotals(inf);
    const IcmsTot& t = inf.total.ICMSTot;
    const Money regra = t.vProd.toMoney() - t.vDesc.toMoney() + m("0.72") + m("10.00") + m("3.00") + t.vIPI.toMoney();
    EXPECT_EQ(t.vST.toMoney(), m("0.72"));
    EXPECT_EQ(t.vFrete.toMoney(), m("10.00"));
    EXPECT_EQ(t.vNF.toMoney(), regra);
    ASSERT_TRUE(inf.total.IBSCBSTot);
    EXPECT_EQ(inf.total.vNFTot.toMoney(),
              regra + inf.total.IBSCBSTot->gIBS->vIBS.toMoney() + inf.total.IBSCBSTot->gCBS->vCBS.toMoney());
    inf.pag.detPag = {DetPag{}};
    inf.pag.detPag[0].tPag = QStringLiteral("01");
    inf.pag.detPag[0].vPag = t.vNF;
    EXPECT_EQ(totalsFindings(n), QStringList());

    struct Estrago {
        const char* nome;
        std::function<void(NFe&)> fazer;
        const char* achado;
    };
    const Estrago estragos[] = {
        {"vNF without the ST",
         [](NFe& d) { d.infNFe.total.ICMSTot.vNF = Decimal(d.infNFe.total.ICMSTot.vNF.toMoney() - m("0.72"), 2); }, "vNF"},
        {"an item's value changed", [](NFe& d) { d.infNFe.det[1].prod.vProd = Decimal(m("1.00"), 2); }, "vProd"},
        {"IBS value off its base", [](NFe& d) { d.infNFe.det[0].imposto.IBSCBS->gIBSCBS->gIBSUF.vIBSUF = Decimal(m("9.99"), 2); },
         "vIBSUF"},
        {"payment short", [](NFe& d) { d.infNFe.pag.detPag[0].vPag = Decimal(m("1.00"), 2); }, "pagamentos"},
        {"no payment", [](NFe& d) { d.infNFe.pag.detPag.clear(); }, "pagamento"},
    };
    for (const Estrago& e : estragos) {
        NFe d = n;
        e.fazer(d);
        const QString achados = totalsFindings(d).join(u'\n');
        EXPECT_TRUE(achados.contains(QString::fromLatin1(e.achado))) << e.nome << ": " << achados.toStdString();
    }
}

// The IS is charged on top of the price: a note whose value carries it (kSelectiveTaxInNF) has
// vNF = the layout's sum + vIS and vNFTot = vNF + vIBS + vCBS; without it vNF leaves the IS out
// and vNFTot adds it. Each reading's check finds a vNF of the other.
TEST(DocumentGroups, SelectiveTaxInTheNotesValue)
{
    NFe n = test::sampleNFe(2, true);
    InfNFe& inf = n.infNFe;
    for (Det& d : inf.det) {
        d.imposto.IBSCBS = ibsCbsGroup(
            {QStringLiteral("000"), QStringLiteral("000001"), d.prod.vProd.toMoney(), m("0.10"), Money(), m("0.90"), {}, {}});
        // IS 10 % of the item's value
        d.imposto.IS = isGroup({QStringLiteral("000"), QStringLiteral("000001"), d.prod.vProd.toMoney(), Money(10),
                                d.prod.vProd.toMoney().percent(Money(10), 2), d.prod.uTrib, d.prod.qTrib});
    }
    computeTotals(inf);
    const Money semIs = inf.total.ICMSTot.vNF.toMoney();
    const Money is = inf.total.ISTot->vIS.toMoney();
    const Money ibsCbs = inf.total.IBSCBSTot->gIBS->vIBS.toMoney() + inf.total.IBSCBSTot->gCBS->vCBS.toMoney();
    ASSERT_GT(is, Money());
    EXPECT_EQ(inf.total.vNFTot.toMoney(), semIs + ibsCbs + is);

    computeTotals(inf, kSelectiveTaxInNF);
    EXPECT_EQ(inf.total.ICMSTot.vNF.toMoney(), semIs + is);
    EXPECT_EQ(inf.total.vNFTot.toMoney(), semIs + is + ibsCbs);
    inf.pag.detPag = {DetPag{}};
    inf.pag.detPag[0].tPag = QStringLiteral("01");
    inf.pag.detPag[0].vPag = inf.total.ICMSTot.vNF;
    EXPECT_EQ(totalsFindings(n, kSelectiveTaxInNF), QStringList());
    const QString semOIs = totalsFindings(n).join(u'\n');
    EXPECT_TRUE(semOIs.contains(QStringLiteral("vNF"))) << semOIs.toStdString();
}
