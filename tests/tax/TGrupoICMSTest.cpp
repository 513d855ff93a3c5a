// The item's computed ICMS into the group its code takes on the NF-e and the NFC-e alike: which
// group, which members, the CST 70 reduction carried to the ST base and the ST retained
// earlier in the chain for CST 60, per unit times the quantity sold.
#include "tax/TGrupoICMS.h"
#include <gtest/gtest.h>

#include "platform/fiscal/FiscalError.h"

#include <QStringList>

using namespace zorv;

namespace {

// Amounts in this test are written with a decimal point, as in "33.3333", and go through parse
// with its second argument true. TImpostoItemTest writes them with a comma and leaves that
// argument out, so texts can't be copied between the two unchanged.
Money m(const char* t)
{
    return Money::parse(QString::fromLatin1(t), true);
}

// The group as "ICMS00 orig=0 CST=00 modBC=3 vBC=100.00 ...": the members written, in the
// layout's order.
QString escrito(const fiscal::Icms& g)
{
    // The group name comes first and carries no "name=", so choosing the wrong group shows at the
    // very start of a failed comparison.
    QStringList s{g.group};
    auto texto = [&](const char* nome, const QString& v) {
        // An empty text stands for a member left out of the group. A zero amount is a different
        // thing: CST 70 without reduction expects pRedBC=0.00 to be written, yet no pRedBCST at
        // all.
        if (!v.isEmpty()) s << QString::fromLatin1(nome) + u'=' + v;
    };
    auto numero = [&](const char* nome, const fiscal::Decimal& v) { texto(nome, v.text()); };
    // The order of these calls is the order in the expected strings, so a new member must be
    // inserted at its place here. A member not listed here would be invisible to the cases below.
    texto("orig", g.orig);
    texto("CST", g.CST);
    texto("CSOSN", g.CSOSN);
    texto("modBC", g.modBC);
    numero("pRedBC", g.pRedBC);
    numero("vBC", g.vBC);
    numero("pICMS", g.pICMS);
    numero("vICMS", g.vICMS);
    texto("modBCST", g.modBCST);
    numero("pMVAST", g.pMVAST);
    numero("pRedBCST", g.pRedBCST);
    numero("vBCST", g.vBCST);
    numero("pICMSST", g.pICMSST);
    numero("vICMSST", g.vICMSST);
    numero("vBCSTRet", g.vBCSTRet);
    numero("pST", g.pST);
    numero("vICMSSubstituto", g.vICMSSubstituto);
    numero("vICMSSTRet", g.vICMSSTRet);
    numero("pCredSN", g.pCredSN);
    numero("vCredICMSSN", g.vCredICMSSN);
    return s.join(u' ');
}

} // namespace

// Runs each case through TGrupoICMS::Grupo and compares the whole group as one line of text, so an
// unexpected member fails the case just as a missing or wrong one does.
TEST(GrupoICMSTest, EachCodeItsGroupWithItsMembers)
{
    // The cases fill this struct by position. A field added in the middle shifts the values after
    // it, and since nearly all of them are texts the compiler may not notice.
    struct Caso {
        const char* nome;
        bool simples;
        // A CST, or a CSOSN when simples is true. It is a plain number, so CST 00 is given as 0
        // and expected back as the two digits "00".
        int codigo;
        int origem;
        // redBC is a percentage, but base is already reduced: CST 20 gives 33.3333 and 66.67, and
        // expects vBC=66.67, not a second reduction.
        const char *redBC, *base, *aliquota, *valor; // own ICMS
        // valorST is already net of the own ICMS. For CST 10, 18 % of 14.00 is 2.52, less the own
        // 1.80 gives 0.72; CST 30 has no own ICMS and keeps the 2.52.
        const char *mva, *baseST, *aliquotaST, *valorST; // ST charged
        // Multiplies only the retained values, which are per unit. The other amounts are for the
        // whole item: the CST 00 case with quantity 2 still expects vBC=10.00.
        const char* quantidade;
        // Empty when there is no purchase to take values from; CST 60 then expects only orig and
        // CST.
        std::optional<TCompraItemFiscal::StRetido> retido; // per unit
        // Several codes share a group, so its name need not contain the code: CST 41 and 50 go
        // into ICMS40, and CSOSN 103, 300 and 400 into ICMSSN102.
        const char* grupo;
    };
    // The values are the ST base, the ST rate, the substitute's own ICMS and the ST retained. Sold
    // 3 times, 1.50, 0.90 and 0.27 become 4.50, 2.70 and 0.81, while the empty rate gives way to
    // the item's 18.
    const TCompraItemFiscal::StRetido semAliquota{m("1.50"), Money(), m("0.90"), m("0.27")};
    // Has a rate of its own, 12, which wins over the item's 18 and is not multiplied by the
    // quantity. At 0.125 the retained 0.33 gives 0.04125, written as 0.04.
    const TCompraItemFiscal::StRetido comAliquota{m("10.00"), m("12"), m("1.80"), m("0.33")};
    // For CST 70 the ST base is 100.00 x 1.40 x 80 % = 112.00, and the ST is 20.16 less the own
    // 14.40, 5.76. CSOSN 900 writes its own ICMS members only in the case that has amounts, while
    // CSOSN 101 and 201 expect their credit members even at 0.00.
    const Caso casos[] = {
        {"CST 00",
         false,
         0,
         0,
         "0",
         "100.00",
         "18",
         "18.00",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMS00 orig=0 CST=00 modBC=3 vBC=100.00 pICMS=18.00 vICMS=18.00"},
        {"CST 00 imported, rate of four decimals",
         false,
         0,
         1,
         "0",
         "10.00",
         "17.5",
         "1.75",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMS00 orig=1 CST=00 modBC=3 vBC=10.00 pICMS=17.50 vICMS=1.75"},
        {"CST 10",
         false,
         10,
         0,
         "0",
         "10.00",
         "18",
         "1.80",
         "40",
         "14.00",
         "18",
         "0.72",
         "1",
         {},
         "ICMS10 orig=0 CST=10 modBC=3 vBC=10.00 pICMS=18.00 vICMS=1.80 modBCST=4 pMVAST=40.00 vBCST=14.00 pICMSST=18.00 "
         "vICMSST=0.72"},
        {"CST 20",
         false,
         20,
         0,
         "33.3333",
         "66.67",
         "18",
         "12.00",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMS20 orig=0 CST=20 modBC=3 pRedBC=33.3333 vBC=66.67 pICMS=18.00 vICMS=12.00"},
        {"CST 30",
         false,
         30,
         0,
         "0",
         "0",
         "0",
         "0",
         "40",
         "14.00",
         "18",
         "2.52",
         "1",
         {},
         "ICMS30 orig=0 CST=30 modBCST=4 pMVAST=40.00 vBCST=14.00 pICMSST=18.00 vICMSST=2.52"},
        {"CST 40", false, 40, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMS40 orig=0 CST=40"},
        {"CST 41", false, 41, 2, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMS40 orig=2 CST=41"},
        {"CST 50", false, 50, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMS40 orig=0 CST=50"},
        {"CST 51",
         false,
         51,
         0,
         "0",
         "50.00",
         "12",
         "6.00",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMS51 orig=0 CST=51 modBC=3 vBC=50.00 pICMS=12.00 vICMS=6.00"},
        // the purchase's values per unit times the quantity (0,225 rounds to 0,22 by NBR 5891);
        // without a rate of its own, the item's
        {"CST 60 retained, rate of the item", false, 60, 0, "0", "0", "18", "0", "0", "0", "0", "0", "3", semAliquota,
         "ICMS60 orig=0 CST=60 vBCSTRet=4.50 pST=18.00 vICMSSubstituto=2.70 vICMSSTRet=0.81"},
        {"CST 60 retained, weighed", false, 60, 0, "0", "0", "18", "0", "0", "0", "0", "0", "0.125", comAliquota,
         "ICMS60 orig=0 CST=60 vBCSTRet=1.25 pST=12.00 vICMSSubstituto=0.22 vICMSSTRet=0.04"},
        {"CST 60 never bought", false, 60, 0, "0", "0", "18", "0", "0", "0", "0", "0", "2", {}, "ICMS60 orig=0 CST=60"},
        {"CST 00 ignores a purchase", false, 0, 0, "0", "10.00", "18", "1.80", "0", "0", "0", "0", "2", comAliquota,
         "ICMS00 orig=0 CST=00 modBC=3 vBC=10.00 pICMS=18.00 vICMS=1.80"},
        // the reduction of the own base reduces the ST base too
        {"CST 70",
         false,
         70,
         0,
         "20",
         "80.00",
         "18",
         "14.40",
         "40",
         "112.00",
         "18",
         "5.76",
         "1",
         {},
         "ICMS70 orig=0 CST=70 modBC=3 pRedBC=20.00 vBC=80.00 pICMS=18.00 vICMS=14.40 modBCST=4 pMVAST=40.00 pRedBCST=20.00 "
         "vBCST=112.00 pICMSST=18.00 vICMSST=5.76"},
        {"CST 70 without reduction",
         false,
         70,
         0,
         "0",
         "100.00",
         "18",
         "18.00",
         "40",
         "140.00",
         "18",
         "7.20",
         "1",
         {},
         "ICMS70 orig=0 CST=70 modBC=3 pRedBC=0.00 vBC=100.00 pICMS=18.00 vICMS=18.00 modBCST=4 pMVAST=40.00 vBCST=140.00 "
         "pICMSST=18.00 vICMSST=7.20"},
        {"CST 90",
         false,
         90,
         0,
         "10",
         "90.00",
         "18",
         "16.20",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMS90 orig=0 CST=90 modBC=3 vBC=90.00 pICMS=18.00 vICMS=16.20"},
        {"CSOSN 101",
         true,
         101,
         0,
         "0",
         "0",
         "0",
         "0",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMSSN101 orig=0 CSOSN=101 pCredSN=0.00 vCredICMSSN=0.00"},
        {"CSOSN 102", true, 102, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMSSN102 orig=0 CSOSN=102"},
        {"CSOSN 103", true, 103, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMSSN102 orig=0 CSOSN=103"},
        {"CSOSN 300", true, 300, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMSSN102 orig=0 CSOSN=300"},
        {"CSOSN 400", true, 400, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMSSN102 orig=0 CSOSN=400"},
        {"CSOSN 201",
         true,
         201,
         0,
         "0",
         "0",
         "0",
         "0",
         "40",
         "14.00",
         "18",
         "2.52",
         "1",
         {},
         "ICMSSN201 orig=0 CSOSN=201 modBCST=4 pMVAST=40.00 vBCST=14.00 pICMSST=18.00 vICMSST=2.52 pCredSN=0.00 "
         "vCredICMSSN=0.00"},
        {"CSOSN 202",
         true,
         202,
         0,
         "0",
         "0",
         "0",
         "0",
         "40",
         "14.00",
         "18",
         "2.52",
         "1",
         {},
         "ICMSSN202 orig=0 CSOSN=202 modBCST=4 pMVAST=40.00 vBCST=14.00 pICMSST=18.00 vICMSST=2.52"},
        {"CSOSN 500", true, 500, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMSSN500 orig=0 CSOSN=500"},
        {"CSOSN 900 with ICMS",
         true,
         900,
         0,
         "0",
         "10.00",
         "18",
         "1.80",
         "0",
         "0",
         "0",
         "0",
         "1",
         {},
         "ICMSSN900 orig=0 CSOSN=900 modBC=3 vBC=10.00 pICMS=18.00 vICMS=1.80"},
        {"CSOSN 900 without ICMS", true, 900, 0, "0", "0", "0", "0", "0", "0", "0", "0", "1", {}, "ICMSSN900 orig=0 CSOSN=900"},
    };
    for (const Caso& c : casos) {
        // Adds the case's name to a failure message, since all cases share the one EXPECT_EQ
        // below.
        SCOPED_TRACE(c.nome);
        // A new document for each case keeps amounts and a retained purchase from reaching the
        // next one.
        TICMSDocumento i;
        i.Simples = c.simples;
        i.Codigo = c.codigo;
        i.Origem = c.origem;
        i.RedBC = m(c.redBC);
        i.Base = m(c.base);
        i.Aliquota = m(c.aliquota);
        i.Valor = m(c.valor);
        i.MVAST = m(c.mva);
        i.BaseST = m(c.baseST);
        i.AliquotaST = m(c.aliquotaST);
        i.ValorST = m(c.valorST);
        i.Quantidade = m(c.quantidade);
        i.Retido = c.retido;
        // Both sides are made std::string so that a mismatch prints as readable text.
        EXPECT_EQ(escrito(TGrupoICMS::Grupo(i)).toStdString(), std::string(c.grupo));
    }
}

// A code the layout does not know (none, a CSOSN outside the Simples Nacional, a CST inside
// it) is refused rather than written into some group.
TEST(GrupoICMSTest, ACodeTheLayoutLacksIsRefused)
{
    // The same number can be valid in one regime and refused in the other: 0 and 60 are accepted
    // as CSTs above but must fail under the Simples Nacional, and 101 the other way round. The -1
    // stands for no code and is tried in both.
    const std::pair<bool, int> casos[] = {{false, -1}, {false, 101}, {false, 15}, {true, -1}, {true, 0}, {true, 60}, {true, 999}};
    for (const auto& [simples, codigo] : casos) {
        SCOPED_TRACE(codigo);
        // Only the regime and the code are set; the amounts keep their defaults, as the refusal
        // must not depend on them.
        TICMSDocumento i;
        i.Simples = simples;
        i.Codigo = codigo;
        // Returning a group fails the case, and so does throwing some other type of exception.
        EXPECT_THROW(TGrupoICMS::Grupo(i), fiscal::FiscalError);
    }
}
