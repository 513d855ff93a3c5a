// The item tax engine against cases worked out by hand from its formulas. The fiscal tables
// come from a real database at the program's schema version: the PIS/COFINS CST rows of the
// NF-e schema and the official IBS/CBS classification table.
#include "tax/TImpostoItem.h"
#include "BancoAtualizado.h"
#include "platform/fiscal/DocumentGroups.h"
#include "tax/TFonteTributariaBanco.h"

#include <gtest/gtest.h>

using zorv::Money;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromUtf8(text));
}

std::string txt(Money v)
{
    return v.format(4, false).toStdString();
}

class ImpostoItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        params = new zorv::db::ConnectionParams(zorv::test::bancoAtualizado());
        conn = new zorv::db::Connection;
        conn->open(*params);
        // Classifications of our own for the reduction rule, besides the official ones.
        const char* insert = "INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, CCLASSTRIB, PRED_IBS, PRED_CBS, ATIVO) "
                             "VALUES (:ID, :CST, 'TESTE', :CLASSE, :IBS, :CBS, :ATIVO)";
        auto linha = [&](int id, const char* cst, const char* ibs, const char* cbs, const char* ativo) {
            conn->execute(QString::fromLatin1(insert), {{QStringLiteral("ID"), id},
                                                        {QStringLiteral("CST"), QString::fromLatin1(cst)},
                                                        {QStringLiteral("CLASSE"), QStringLiteral("999") + QString::number(id)},
                                                        {QStringLiteral("IBS"), m(ibs)},
                                                        {QStringLiteral("CBS"), m(cbs)},
                                                        {QStringLiteral("ATIVO"), QString::fromLatin1(ativo)}});
        };
        linha(901, "T01", "60", "40", "SIM");
        linha(902, "T02", "0", "30", "SIM");
        linha(903, "T03", "50", "50", "NAO");
        idAlimentos =
            conn->scalar(QStringLiteral("SELECT ID FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB = '200034' AND ATIVO = 'SIM'")).toInt();
    }
    static void TearDownTestSuite()
    {
        delete conn;
        delete params;
    }
    void SetUp() override { fonte = std::make_unique<TFonteTributariaBanco>(*conn); }

    // One unit at 100,00, CST 00 at 18 %, PIS 1,65 and COFINS 7,6 on their basic-rate CST 01.
    static TImpostoItem item()
    {
        TImpostoItem i;
        i.QUANTIDADE = Money(1);
        i.VLR_UNIT = Money(100);
        i.ICMS = Money(18);
        i.CST_ICMS = QStringLiteral("0");
        i.PPIS = m("1,65");
        i.PCOFINS = m("7,6");
        i.IDCSTPIS = 1;
        i.IDCSTCOFINS = 1;
        return i;
    }

    inline static zorv::db::ConnectionParams* params = nullptr;
    inline static zorv::db::Connection* conn = nullptr;
    inline static int idAlimentos = 0;
    std::unique_ptr<TFonteTributariaBanco> fonte;
};

} // namespace

// Every CST branch of the ICMS, with and without base reduction and ICMS-ST. The ST takes
// its margin (MVA_ST) and its rate (ICMS_ST) as two values; a weighed quantity keeps its four
// decimals. The base is the operation's value as the document states it (the goods less the
// discount: LC 87/96, art. 13), never a unit price rounded after the discount.
TEST_F(ImpostoItemTest, IcmsByCst)
{
    struct Caso {
        const char* nome;
        int regime;
        const char* cst; // CST, or the CSOSN under the Simples Nacional
        const char* qtde;
        const char* unit;
        const char* desconto; // VLR_DESCONTO of the item
        const char* outros;
        const char* aliq; // ICMS
        const char* reducao; // REDBC_ICMS
        const char* st; // ICMS_ST, the ST rate
        const char* mva; // MVA_ST, the margin
        // expected
        const char* base;
        const char* valor;
        const char* aliqDepois;
        const char* baseST;
        const char* valorST;
    };
    const Caso casos[] = {
        {"00", 3, "0", "1", "100", "0", "0", "18", "0", "0", "0", "100", "18", "18", "0", "0"},
        {"00 ignores the reduction", 3, "0", "1", "100", "0", "0", "18", "40", "0", "0", "100", "18", "18", "0", "0"},
        // D = r2(3,00 / 3) = 1,00; G = 29,97; base = 29,97 - 3,00; 18 % = 4,8546
        {"00 with discount", 3, "0", "3", "9,99", "3", "0", "18", "0", "0", "0", "26,97", "4,85", "18", "0", "0"},
        {"00 rate above 100 gives the base", 3, "0", "1", "100", "0", "0", "150", "0", "0", "0", "100", "100", "150", "0", "0"},
        // base 100 + 40 % = 140; ST 18 % of 140 = 25,20 less the own 18
        {"10 with ST", 3, "10", "2", "50", "0", "0", "18", "0", "18", "40", "100", "18", "18", "140", "7,2"},
        // margin 30 %, rate 20 %: 130 x 20 % = 26 less 18 (one field for both gave 130 x 30 % - 18)
        {"10 margin and rate apart", 3, "10", "1", "100", "0", "0", "18", "0", "20", "30", "100", "18", "18", "130", "8"},
        {"10 without rate: no ST", 3, "10", "1", "100", "0", "0", "0", "0", "18", "40", "0", "0", "0", "0", "0"},
        // ST 10 % of 100 = 10 is less than the own 18: nothing owed, never a negative value
        {"10 ST below the own ICMS", 3, "10", "1", "100", "0", "0", "18", "0", "10", "0", "100", "18", "18", "100", "0"},
        {"20 reduced 40 %", 3, "20", "1", "100", "0", "0", "18", "40", "0", "0", "60", "10,8", "18", "0", "0"},
        {"20 without reduction", 3, "20", "1", "100", "0", "0", "18", "0", "0", "0", "100", "18", "18", "0", "0"},
        // 100 x 66,6667 % = 66,66670 -> 66,67; 18 % = 12,0006
        {"20 reduction with four decimals", 3, "20", "1", "100", "0", "0", "18", "33,3333", "0", "0", "66,67", "12", "18", "0",
         "0"},
        // The product's reduction reduces the ST base as it reduces the own one (pRedBCST):
        // 100 x 1,40 x 60 % = 84,00; 18 % = 15,12 less the own 10,80 = 4,32
        {"70 reduced with ST", 3, "70", "1", "100", "0", "0", "18", "40", "18", "40", "60", "10,8", "18", "84", "4,32"},
        {"70 without rate: no ST", 3, "70", "1", "100", "0", "0", "0", "40", "18", "40", "0", "0", "0", "0", "0"},
        {"30 only ST", 3, "30", "1", "100", "0", "0", "18", "0", "18", "40", "0", "0", "0", "140", "25,2"},
        {"40", 3, "40", "1", "100", "0", "0", "18", "0", "18", "40", "0", "0", "0", "0", "0"},
        {"41", 3, "41", "1", "100", "0", "0", "18", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"50", 3, "50", "1", "100", "0", "0", "18", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"60", 3, "60", "1", "100", "0", "0", "18", "0", "18", "40", "0", "0", "0", "0", "0"},
        {"51 never reduced", 3, "51", "1", "100", "0", "0", "18", "40", "0", "0", "100", "18", "18", "0", "0"},
        {"90 with other expenses", 3, "90", "1", "100", "0", "5", "18", "0", "0", "0", "105", "18,9", "18", "0", "0"},
        {"unknown CST", 3, "99", "1", "100", "0", "0", "18", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"no CST", 3, "", "1", "100", "0", "0", "18", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"Simples Nacional", 1, "102", "1", "100", "0", "0", "18", "40", "18", "40", "0", "0", "0", "0", "0"},
        // CSOSN 201: no own ICMS, the ST owed less what the operation would bear at 18 %
        {"Simples Nacional CSOSN 201 charges ST", 1, "201", "1", "100", "0", "0", "18", "0", "18", "40", "0", "0", "0", "140",
         "7,2"},
        {"Simples Nacional CSOSN 202 charges ST", 1, "202", "1", "100", "0", "0", "18", "0", "18", "40", "0", "0", "0", "140",
         "7,2"},
        {"over the sub-limit computes", 2, "20", "1", "100", "0", "0", "18", "40", "0", "0", "60", "10,8", "18", "0", "0"},
        // Quantities keep four decimals; rounding at the half (ABNT NBR 5891: to the even neighbour).
        {"quantity 1,235 kept", 3, "10", "1,235", "10", "0", "0", "10", "0", "0", "0", "12,35", "1,24", "10", "0", "0"},
        {"quantity 1,245 kept", 3, "10", "1,245", "10", "0", "0", "10", "0", "0", "0", "12,45", "1,24", "10", "0", "0"},
        {"weighed 0,125 kg", 3, "0", "0,125", "39,90", "0", "0", "18", "0", "0", "0", "4,99", "0,9", "18", "0", "0"},
        // The operation's value: 20,00 less the 0,25 discount = 19,75 (a unit discount rounded
        // to 0,12 first made it 19,76); 10 % = 1,975 -> 1,98 (half to the even 8)
        {"discount not divisible by the quantity", 3, "10", "2", "10", "0,25", "0", "10", "0", "0", "0", "19,75", "1,98", "10",
         "0", "0"},
        {"value at the half, even", 3, "10", "1", "10,25", "0", "0", "2", "0", "0", "0", "10,25", "0,2", "2", "0", "0"},
        {"value at the half, odd", 3, "10", "1", "10,75", "0", "0", "2", "0", "0", "0", "10,75", "0,22", "2", "0", "0"},
        // 0,65 x 2,30 % = 0,01495: CST 00 rounds it to 4 decimals first (0,0150, then 0,02),
        // the others once (0,01)
        {"00 rounds through four decimals", 3, "0", "1", "0,65", "0", "0", "2,3", "0", "0", "0", "0,65", "0,02", "2,3", "0", "0"},
        {"51 rounds once", 3, "51", "1", "0,65", "0", "0", "2,3", "0", "0", "0", "0,65", "0,01", "2,3", "0", "0"},
        {"zero quantity", 3, "10", "0", "10", "1", "0", "18", "0", "0", "0", "0", "0", "18", "0", "0"},
    };
    for (const Caso& c : casos) {
        TImpostoItem i = item();
        if (c.regime == 1)
            i.CSOSN = QString::fromLatin1(c.cst).toInt();
        else
            i.CST_ICMS = QString::fromLatin1(c.cst);
        i.QUANTIDADE = m(c.qtde);
        i.VLR_UNIT = m(c.unit);
        i.VLR_DESCONTO = m(c.desconto);
        i.VLR_OUTROS = m(c.outros);
        i.ICMS = m(c.aliq);
        i.REDBC_ICMS = m(c.reducao);
        i.ICMS_ST = m(c.st);
        i.MVA_ST = m(c.mva);
        const QString erro = TCalculoImposto::CalcularICMS(i, {c.regime, false}, *fonte);
        EXPECT_TRUE(erro.isEmpty()) << c.nome << ": " << erro.toStdString();
        EXPECT_EQ(i.BASE_ICMS, m(c.base)) << c.nome << ": base " << txt(i.BASE_ICMS);
        EXPECT_EQ(i.VLR_ICMS, m(c.valor)) << c.nome << ": value " << txt(i.VLR_ICMS);
        EXPECT_EQ(i.ICMS, m(c.aliqDepois)) << c.nome << ": rate " << txt(i.ICMS);
        EXPECT_EQ(i.BICMS_ST, m(c.baseST)) << c.nome << ": ST base " << txt(i.BICMS_ST);
        EXPECT_EQ(i.VLR_ICMS_ST, m(c.valorST)) << c.nome << ": ST value " << txt(i.VLR_ICMS_ST);
    }
}

// PIS and COFINS by the rate type of their CST, on the item's value less its ICMS (82,00 for
// the standard item, 100,00 when it bears no ICMS), and the errors that zero both and let the
// other taxes stand.
TEST_F(ImpostoItemTest, PisCofinsByRateType)
{
    struct Caso {
        const char* nome;
        int regime;
        const char* cst;
        int cstPIS;
        const char* aliqPIS;
        int cstCOFINS;
        const char* aliqCOFINS;
        const char* basePIS;
        const char* vPIS;
        const char* baseCOFINS;
        const char* vCOFINS;
        const char* erro; // after "Erro ao calcular PIS/COFINS: "
    };
    const Caso casos[] = {
        // 1,65 % of 82 = 1,353; 7,6 % of 82 = 6,232
        {"basic rate", 3, "0", 1, "1,65", 1, "7,6", "82", "1,35", "82", "6,23", ""},
        {"differentiated rate", 3, "0", 2, "2,1", 2, "9,65", "82", "1,72", "82", "7,91", ""},
        {"not taxed PIS, taxed COFINS", 3, "0", 4, "1,65", 1, "7,6", "0", "0", "82", "6,23", ""},
        {"other operations", 3, "0", 49, "1,65", 99, "7,6", "0", "0", "0", "0", ""},
        {"basic CST without rate", 3, "0", 1, "0", 1, "7,6", "0", "0", "82", "6,23", ""},
        // CST 60 bears no ICMS: the whole 100,00 is the base (the ICMS base gave none)
        {"ICMS exempt item keeps its base", 3, "60", 1, "1,65", 1, "7,6", "100", "1,65", "100", "7,6", ""},
        // CST 20 reduced 40 %: 100,00 less its ICMS of 10,80
        {"reduced ICMS base", 3, "20", 1, "1,65", 1, "7,6", "89,2", "1,47", "89,2", "6,78", ""},
        {"Simples Nacional", 1, "0", 1, "1,65", 1, "7,6", "0", "0", "0", "0", ""},
        {"rate per unit", 3, "0", 3, "1,65", 1, "7,6", "0", "0", "0", "0",
         "CST com alíquota por UNIDADE requer implementação específica. Entre em contato com o suporte técnico."},
        {"no CST", 3, "0", 0, "1,65", 1, "7,6", "0", "0", "0", "0", "ID de CST inválido: 0"},
        {"CST out of range", 3, "0", 1, "1,65", 100, "7,6", "0", "0", "0", "0", "ID de CST inválido: 100"},
        {"CST not in the table", 3, "0", 1, "1,65", 10, "7,6", "0", "0", "0", "0",
         "CST 10 não encontrado na tabela CAD_CST_COFINS"},
    };
    for (const Caso& c : casos) {
        TImpostoItem i = item();
        i.CST_ICMS = QString::fromLatin1(c.cst);
        i.IPI = Money(5);
        i.IDCSTPIS = c.cstPIS;
        i.PPIS = m(c.aliqPIS);
        i.IDCSTCOFINS = c.cstCOFINS;
        i.PCOFINS = m(c.aliqCOFINS);
        // values left by an earlier computation must not survive
        i.VPIS = i.VCOFINS = i.BASE_PIS_ICMS = i.BASE_COFINS_ICMS = Money(9);
        i.REDBC_ICMS = Money(40);
        const QString erro = TCalculoImposto::CalcularICMS(i, {c.regime, false}, *fonte);
        const QString esperado =
            *c.erro ? QStringLiteral("Erro ao calcular PIS/COFINS: ") + QString::fromUtf8(c.erro) : QString();
        EXPECT_EQ(erro, esperado) << c.nome;
        EXPECT_EQ(i.BASE_PIS_ICMS, m(c.basePIS)) << c.nome << ": PIS base " << txt(i.BASE_PIS_ICMS);
        EXPECT_EQ(i.VPIS, m(c.vPIS)) << c.nome << ": PIS " << txt(i.VPIS);
        EXPECT_EQ(i.BASE_COFINS_ICMS, m(c.baseCOFINS)) << c.nome << ": COFINS base " << txt(i.BASE_COFINS_ICMS);
        EXPECT_EQ(i.VCOFINS, m(c.vCOFINS)) << c.nome << ": COFINS " << txt(i.VCOFINS);
        // the ICMS and the IPI are stored whatever happened to PIS/COFINS
        const bool tributado = c.regime != 1 && QString::fromLatin1(c.cst) == QLatin1String("0");
        EXPECT_EQ(i.VLR_ICMS, tributado ? Money(18) : i.VLR_ICMS) << c.nome;
        EXPECT_EQ(i.VLR_IPI, c.regime != 1 ? Money(5) : Money()) << c.nome;
    }
}

// The IPI on the operation's value, whatever its ICMS: a reduced or exempt ICMS base no longer
// takes the IPI with it; the freight and insurance the buyer pays are in it (RIPI, art. 190);
// the Simples Nacional pays it in its single payment.
TEST_F(ImpostoItemTest, IpiOnTheItemsValue)
{
    struct Caso {
        const char* nome;
        int regime;
        const char* cst;
        const char* qtde;
        const char* unit;
        const char* reducao;
        const char* aliq;
        const char* base;
        const char* valor;
        const char* frete = "0";
        const char* seguro = "0";
    };
    const Caso casos[] = {
        {"reduced ICMS base", 3, "20", "1", "100", "40", "5", "100", "5"},
        // 100,00 + 8,00 freight + 2,00 insurance = 110,00; 10 % = 11,00
        {"freight and insurance", 3, "0", "1", "100", "0", "10", "110", "11", "8", "2"},
        // 7,5 % of 26,97 = 2,02275 -> 2,0228 -> 2,02
        {"rate with decimals", 3, "0", "3", "8,99", "0", "7,5", "26,97", "2,02"},
        {"no rate", 3, "0", "1", "100", "0", "0", "0", "0"},
        {"exempt ICMS", 3, "40", "1", "100", "0", "10", "100", "10"},
        {"fractional quantity", 3, "41", "0,125", "39,90", "0", "10", "4,99", "0,5"},
        {"Simples Nacional", 1, "0", "1", "100", "0", "10", "0", "0"},
    };
    for (const Caso& c : casos) {
        TImpostoItem i = item();
        i.CST_ICMS = QString::fromLatin1(c.cst);
        i.QUANTIDADE = m(c.qtde);
        i.VLR_UNIT = m(c.unit);
        i.REDBC_ICMS = m(c.reducao);
        i.IPI = m(c.aliq);
        i.VLR_FRETE = m(c.frete);
        i.VLR_SEGURO = m(c.seguro);
        TCalculoImposto::CalcularICMS(i, {c.regime, false}, *fonte);
        EXPECT_EQ(i.BASE_IPI, m(c.base)) << c.nome << ": base " << txt(i.BASE_IPI);
        EXPECT_EQ(i.VLR_IPI, m(c.valor)) << c.nome << ": value " << txt(i.VLR_IPI);
    }
}

// IBS and CBS as the document states them: the whole base, each tax at its rate less its own
// reduction of the classification (PRED_IBS for both IBS, PRED_CBS for the CBS), to the
// centavo; IS on the whole base. The official classification 200034 (food for human
// consumption) reduces both by 60 %. (One reduction for all three, the smaller, stored other
// figures than the document issued: 0,06 stored for 0,04 issued.)
TEST_F(ImpostoItemTest, IbsCbsWithTheClassificationsReduction)
{
    ASSERT_GT(idAlimentos, 0) << "the official table has no 200034";
    struct Caso {
        const char* nome;
        int regime;
        int classe;
        const char* qtde;
        const char* unit;
        const char* desconto;
        const char* outros;
        const char* aliqIS;
        const char* base;
        const char* ibsUF;
        const char* ibsMun;
        const char* cbs;
        const char* baseIS;
        const char* vIS;
    };
    const Caso casos[] = {
        // IBS UF 0,1 %, IBS municipal 0,05 %, CBS 0,9 %, each less 60 %: 0,04 %, 0,02 %, 0,36 %
        // of 100,00
        {"200034: 60 % for both", 3, idAlimentos, "1", "100", "0", "0", "0", "100", "0,04", "0,02", "0,36", "0", "0"},
        // IBS less 60 % (0,04 % and 0,02 %), CBS less 40 % (0,54 %)
        {"60 % and 40 %: each its own", 3, 901, "1", "100", "0", "0", "0", "100", "0,04", "0,02", "0,54", "0", "0"},
        // IBS whole, CBS less 30 % (0,63 %)
        {"only CBS reduced", 3, 902, "1", "100", "0", "0", "0", "100", "0,1", "0,05", "0,63", "0", "0"},
        {"inactive classification", 3, 903, "1", "100", "0", "0", "0", "100", "0,1", "0,05", "0,9", "0", "0"},
        {"no classification", 3, 0, "1", "100", "0", "0", "0", "100", "0,1", "0,05", "0,9", "0", "0"},
        // IS 2 % on the same 100,00
        {"selective tax", 3, idAlimentos, "1", "100", "0", "0", "2", "100", "0,04", "0,02", "0,36", "100", "2"},
        // F = 5 + 2 x (r2(10,555) - r2(1,00 / 2)) = 5 + 2 x 10,06 = 25,12; 0,04 % of it
        // 0,010048, 0,02 % 0,005024, 0,36 % 0,090432
        {"other expenses, discount, price rounded", 3, idAlimentos, "2", "10,555", "1", "5", "0", "25,12", "0,01", "0,01", "0,09",
         "0", "0"},
        {"Simples Nacional still computes", 1, idAlimentos, "1", "100", "0", "0", "0", "100", "0,04", "0,02", "0,36", "0", "0"},
    };
    for (const Caso& c : casos) {
        TImpostoItem i = item();
        i.QUANTIDADE = m(c.qtde);
        i.VLR_UNIT = m(c.unit);
        i.VLR_DESCONTO = m(c.desconto);
        i.VLR_OUTROS = m(c.outros);
        i.ID_CST_IBS_CBS = c.classe;
        i.ALIQ_IBS_UF = m("0,1");
        i.ALIQ_IBS_MUN = m("0,05");
        i.ALIQ_CBS = m("0,9");
        i.ALIQ_IS = m(c.aliqIS);
        TCalculoImposto::CalcularICMS(i, {c.regime, true}, *fonte);
        EXPECT_EQ(i.VLR_BASE_IBS_CBS, m(c.base)) << c.nome << ": base " << txt(i.VLR_BASE_IBS_CBS);
        EXPECT_EQ(i.VLR_IBS_UF, m(c.ibsUF)) << c.nome << ": IBS UF " << txt(i.VLR_IBS_UF);
        EXPECT_EQ(i.VLR_IBS_MUN, m(c.ibsMun)) << c.nome << ": IBS municipal " << txt(i.VLR_IBS_MUN);
        EXPECT_EQ(i.VLR_CBS, m(c.cbs)) << c.nome << ": CBS " << txt(i.VLR_CBS);
        EXPECT_EQ(i.VLR_BASE_IS, m(c.baseIS)) << c.nome << ": IS base " << txt(i.VLR_BASE_IS);
        EXPECT_EQ(i.VLR_IS, m(c.vIS)) << c.nome << ": IS " << txt(i.VLR_IS);
        // what is stored is what the document's group states
        const TReducaoIBSCBS red = c.classe > 0 ? fonte->ReducaoIBSCBS(c.classe) : TReducaoIBSCBS{};
        const zorv::fiscal::IbsCbs g =
            zorv::fiscal::ibsCbsGroup({QStringLiteral("000"), QStringLiteral("000001"), TCalculoImposto::BaseIBSCBS(i),
                                       i.ALIQ_IBS_UF, i.ALIQ_IBS_MUN, i.ALIQ_CBS, red.PRED_IBS, red.PRED_CBS});
        ASSERT_TRUE(g.gIBSCBS) << c.nome;
        EXPECT_EQ(g.gIBSCBS->vBC.toMoney(), i.VLR_BASE_IBS_CBS) << c.nome;
        EXPECT_EQ(g.gIBSCBS->gIBSUF.vIBSUF.toMoney(), i.VLR_IBS_UF) << c.nome;
        EXPECT_EQ(g.gIBSCBS->gIBSMun.vIBSMun.toMoney(), i.VLR_IBS_MUN) << c.nome;
        EXPECT_EQ(g.gIBSCBS->gCBS.vCBS.toMoney(), i.VLR_CBS) << c.nome;
    }

    // With the reform off nothing of it is touched.
    TImpostoItem i = item();
    i.ALIQ_CBS = m("0,9");
    TCalculoImposto::CalcularICMS(i, {3, false}, *fonte);
    EXPECT_EQ(i.VLR_BASE_IBS_CBS, Money());
    EXPECT_EQ(i.VLR_CBS, Money());
}

// The bases of the operation and the ST by margin as the law sets them, computed by hand:
//  - the operation's value W is the goods less the discount with the other charges, the
//    freight and the insurance the buyer pays (LC 87/96, art. 13, I and par. 1, II);
//  - a final consumer's ICMS base takes the IPI (art. 13, par. 2);
//  - the ST base by margin is W with the IPI, grown by the margin, reduced as the own base is
//    for CST 70 (art. 8, II); the ST owed is its rate on that base less the own ICMS.
TEST_F(ImpostoItemTest, OperationAndStBases)
{
    struct Caso {
        const char* nome;
        int regime;
        const char* cst; // CST, or the CSOSN under the Simples Nacional
        const char* qtde;
        const char* unit;
        const char* desconto;
        const char* outros;
        const char* frete;
        const char* seguro;
        const char* ipi; // IPI rate
        const char* aliq; // the item's ICMS rate
        const char* reducao;
        const char* st; // ST rate
        const char* mva;
        bool consumidorFinal;
        // expected
        const char* vIPI;
        const char* base;
        const char* valor;
        const char* baseST;
        const char* valorST;
    };
    const Caso casos[] = {
        // W = 2 x 50,00 - 10,00 + 5,00 + 8,00 + 2,00 = 105,00; IPI 10 % = 10,50; own 18 % =
        // 18,90; ST base (105,00 + 10,50) x 1,40 = 161,70, 18 % = 29,106 -> 29,11 - 18,90 = 10,21
        {"CST 10: IPI, freight, insurance, other charges and discount",
         3,
         "10",
         "2",
         "50",
         "10",
         "5",
         "8",
         "2",
         "10",
         "18",
         "0",
         "18",
         "40",
         false,
         "10,5",
         "105",
         "18,9",
         "161,7",
         "10,21"},
        // The same reduced 40 %: own base 63,00, ICMS 11,34; ST base 161,70 x 60 % = 97,02,
        // 18 % = 17,4636 -> 17,46 - 11,34 = 6,12
        {"CST 70: the reduction reduces the ST base",
         3,
         "70",
         "2",
         "50",
         "10",
         "5",
         "8",
         "2",
         "10",
         "18",
         "40",
         "18",
         "40",
         false,
         "10,5",
         "63",
         "11,34",
         "97,02",
         "6,12"},
        // Interstate at 7 % with the margin adjusted to 58,7805 %: own 100,00 x 7 % = 7,00;
        // ST base 158,7805 -> 158,78, 18 % = 28,5804 -> 28,58 - 7,00 = 21,58
        {"interstate: own ICMS at the interstate rate",
         3,
         "10",
         "1",
         "100",
         "0",
         "0",
         "0",
         "0",
         "0",
         "7",
         "0",
         "18",
         "58,7805",
         false,
         "0",
         "100",
         "7",
         "158,78",
         "21,58"},
        // CST 30: no own ICMS to deduct; (100,00 + 5,00 IPI) x 1,30 = 136,50, 18 % = 24,57
        {"CST 30 with IPI", 3,      "30", "1", "100", "0", "0", "0", "0", "5", "18", "0", "18", "30", false, "5", "0", "0",
         "136,5",           "24,57"},
        // A final consumer: base 100,00 + 10,00 IPI = 110,00, 18 % = 19,80
        {"final consumer: IPI in the ICMS base",
         3,
         "0",
         "1",
         "100",
         "0",
         "0",
         "0",
         "0",
         "10",
         "18",
         "0",
         "0",
         "0",
         true,
         "10",
         "110",
         "19,8",
         "0",
         "0"},
        // A contributor reselling: 100,00, 18 % = 18,00
        {"contributor: IPI out of the ICMS base",
         3,
         "0",
         "1",
         "100",
         "0",
         "0",
         "0",
         "0",
         "10",
         "18",
         "0",
         "0",
         "0",
         false,
         "10",
         "100",
         "18",
         "0",
         "0"},
        // Reduced 20 % for a final consumer: (100,00 + 10,00) x 80 % = 88,00, 12 % = 10,56
        {"final consumer, reduced base",
         3,
         "20",
         "1",
         "100",
         "0",
         "0",
         "0",
         "0",
         "10",
         "12",
         "20",
         "0",
         "0",
         true,
         "10",
         "88",
         "10,56",
         "0",
         "0"},
        // Freight alone on a CST 00 item: 100,00 + 12,00 = 112,00, 18 % = 20,16
        {"freight in the ICMS base",
         3,
         "0",
         "1",
         "100",
         "0",
         "0",
         "12",
         "0",
         "0",
         "18",
         "0",
         "0",
         "0",
         false,
         "0",
         "112",
         "20,16",
         "0",
         "0"},
        // Simples Nacional CSOSN 201 with freight: ST base (100,00 + 10,00) x 1,40 = 154,00,
        // 18 % = 27,72 less what the operation bears at 18 %, 19,80 = 7,92 (no IPI: the Simples
        // pays it in its single payment)
        {"Simples Nacional CSOSN 201 with freight",
         1,
         "201",
         "1",
         "100",
         "0",
         "0",
         "10",
         "0",
         "10",
         "18",
         "0",
         "18",
         "40",
         false,
         "0",
         "0",
         "0",
         "154",
         "7,92"},
    };
    for (const Caso& c : casos) {
        TImpostoItem i = item();
        if (c.regime == 1)
            i.CSOSN = QString::fromLatin1(c.cst).toInt();
        else
            i.CST_ICMS = QString::fromLatin1(c.cst);
        i.QUANTIDADE = m(c.qtde);
        i.VLR_UNIT = m(c.unit);
        i.VLR_DESCONTO = m(c.desconto);
        i.VLR_OUTROS = m(c.outros);
        i.VLR_FRETE = m(c.frete);
        i.VLR_SEGURO = m(c.seguro);
        i.IPI = m(c.ipi);
        i.ICMS = m(c.aliq);
        i.REDBC_ICMS = m(c.reducao);
        i.ICMS_ST = m(c.st);
        i.MVA_ST = m(c.mva);
        TRegrasImposto regras{c.regime, false};
        regras.ConsumidorFinal = c.consumidorFinal;
        const QString erro = TCalculoImposto::CalcularICMS(i, regras, *fonte);
        EXPECT_TRUE(erro.isEmpty()) << c.nome << ": " << erro.toStdString();
        EXPECT_EQ(i.VLR_IPI, m(c.vIPI)) << c.nome << ": IPI " << txt(i.VLR_IPI);
        EXPECT_EQ(i.BASE_ICMS, m(c.base)) << c.nome << ": base " << txt(i.BASE_ICMS);
        EXPECT_EQ(i.VLR_ICMS, m(c.valor)) << c.nome << ": value " << txt(i.VLR_ICMS);
        EXPECT_EQ(i.BICMS_ST, m(c.baseST)) << c.nome << ": ST base " << txt(i.BICMS_ST);
        EXPECT_EQ(i.VLR_ICMS_ST, m(c.valorST)) << c.nome << ": ST value " << txt(i.VLR_ICMS_ST);
    }
}

// The interstate rate between contributors (the states' regions from the shipped states
// table, as the program reads them):
//  - Resolution SF 13/2012: 4 % for goods of origin 1, 2, 3 and 8 (imported, or national with
//    import content above 40 %), whatever the states;
//  - Resolution SF 22/1989: 7 % from the South and South-East (Espírito Santo excepted) to the
//    North, North-East, Centre-West and Espírito Santo; 12 % otherwise.
TEST_F(ImpostoItemTest, InterstateRateOfTheSenate)
{
    auto regiao = [](const char* uf) {
        return conn
            ->scalar(QStringLiteral("SELECT REGIAO FROM ESTADOS WHERE UF = :U"), {{QStringLiteral("U"), QString::fromLatin1(uf)}})
            .toString()
            .trimmed();
    };
    struct Caso {
        int origem;
        const char* de;
        const char* para;
        const char* aliquota;
    };
    const Caso casos[] = {
        {0, "SP", "BA", "7"},  {0, "SP", "AM", "7"},  {0, "RS", "GO", "7"},  {0, "MG", "DF", "7"},  {0, "PR", "ES", "7"},
        {0, "SC", "PA", "7"},  {0, "RJ", "MT", "7"},  {0, "SP", "RJ", "12"}, {0, "SP", "PR", "12"}, {0, "MG", "SP", "12"},
        {0, "BA", "SP", "12"}, {0, "BA", "PE", "12"}, {0, "ES", "BA", "12"}, {0, "ES", "SP", "12"}, {0, "GO", "AM", "12"},
        {0, "AM", "RS", "12"}, {1, "SP", "BA", "4"},  {2, "BA", "SP", "4"},  {3, "SP", "RJ", "4"},  {8, "PE", "RS", "4"},
        {4, "SP", "BA", "7"},  {5, "SP", "BA", "7"},  {6, "SP", "RJ", "12"}, {7, "SP", "BA", "7"},  {5, "BA", "SP", "12"},
    };
    for (const Caso& c : casos) {
        const TOperacaoInterestadual o{QString::fromLatin1(c.de), regiao(c.de), QString::fromLatin1(c.para), regiao(c.para)};
        ASSERT_FALSE(o.RegiaoOrigem.isEmpty() || o.RegiaoDestino.isEmpty()) << c.de << " " << c.para;
        EXPECT_EQ(TCalculoImposto::AliquotaInterestadual(c.origem, o), m(c.aliquota))
            << "origin " << c.origem << " " << c.de << "->" << c.para;
    }
}

// The ST margin adjusted to an interstate operation (Convênio ICMS 142/2018, cl. 11):
// [(1 + MVA) x (1 - interstate) / (1 - internal)] - 1, in percent to four decimals.
TEST_F(ImpostoItemTest, AdjustedMargin)
{
    struct Caso {
        const char* mva;
        const char* interestadual;
        const char* interna;
        const char* ajustada;
    };
    const Caso casos[] = {
        // 1,40 x 0,93 / 0,82 = 1,58780487... -> 58,7805 %
        {"40", "7", "18", "58,7805"},
        // 1,40 x 0,88 / 0,82 = 1,50243902... -> 50,2439 %
        {"40", "12", "18", "50,2439"},
        // 1,40 x 0,96 / 0,82 = 1,63902439... -> 63,9024 %
        {"40", "4", "18", "63,9024"},
        // 1,355 x 0,93 / 0,83 = 1,51825301... -> 51,8253 %
        {"35,5", "7", "17", "51,8253"},
        // the internal rate not above the interstate one: the margin itself
        {"40", "12", "12", "40"},
        {"40", "12", "7", "40"},
        {"0", "7", "18", "13,4146"}, // 0,93 / 0,82 = 1,13414634...
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TCalculoImposto::MVAAjustada(m(c.mva), m(c.interestadual), m(c.interna)), m(c.ajustada))
            << c.mva << " " << c.interestadual << " " << c.interna;
}
