// Every group of the model filled and written: the official schema (our validator and
// xmllint) must accept the element order of each one, and reading the result back must
// give the same document. This is what keeps the field lists of the model honest for
// groups that sample files rarely carry.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"

#include <QHash>
#include <QSet>

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

// Sets the named fields of a group: texts from a table of valid codes, numbers to 1.
class Filler {
public:
    // The list becomes a set, so its order is lost on purpose: the order that gets tested is the
    // model's own, never the order of the names given here.
    Filler(const QStringList& fields, QHash<QString, QString> texts)
        : m_fields(fields.begin(), fields.end()), m_texts(std::move(texts))
    {}
    // Filler has no base class, so visit() takes it as a template argument, and a member must
    // exist here for each kind of field that visit() names, even where there is nothing to do.
    void attr(const char*, QString&) {}
    void text(const char* tag, QString& v)
    {
        // A listed field without an entry in the table becomes "TESTE". That suits free text, but
        // a coded field then fails the schema, which shows that the table needs a new entry.
        // Fields not listed keep the value they had.
        if (m_fields.contains(QLatin1String(tag))) v = m_texts.value(QLatin1String(tag), QStringLiteral("TESTE"));
    }
    void dec(const char* tag, Decimal& v, const DecFormat&)
    {
        // Any listed number becomes 1, and the format is ignored because it matters when writing,
        // not when filling.
        if (m_fields.contains(QLatin1String(tag))) v = Decimal::parse(u"1");
    }
    void texts(const char*, std::vector<QString>&) {}
    // From here on nested groups, lists and choices are left untouched. A name in the field list
    // that belongs to such a nested part would be passed over without an error.
    template <class T>
    void group(const char*, T&)
    {}
    template <class T>
    void opt(const char*, std::optional<T>&)
    {}
    template <class T>
    void list(const char*, std::vector<T>&)
    {}
    template <class T>
    void choice(const char*, std::optional<T>&)
    {}
    template <class T>
    void variant(T&)
    {}
    void node(const char*, const char*, std::optional<XmlNode>&) {}

private:
    // Tags to fill; looked up for each text and number that visit() reports.
    QSet<QString> m_fields;
    // Values by tag, for fields whose content the schema restricts.
    QHash<QString, QString> m_texts;
};

// One row per ICMS group; the test turns each row into an item of the same document.
struct IcmsCase {
    // Element name of the group. It is given to Icms::group, and its ICMSSN prefix tells the
    // groups that carry CSOSN from those that carry CST.
    const char* group;
    const char* code; // CST or CSOSN
    // Tag names separated by exactly one space. Where a list runs over two literals, the first
    // must end in a space: without it "vICMSST" and "vBCFCPST" would join into one unknown name
    // and both fields would stay empty without any error.
    const char* fields;
};

// The fields of each ICMS group, in the official layout.
const IcmsCase IcmsCases[] = {
    {"ICMS00", "00", "orig CST modBC vBC pICMS vICMS pFCP vFCP"},
    {"ICMS02", "02", "orig CST qBCMono adRemICMS vICMSMono"},
    {"ICMS10", "10",
     "orig CST modBC vBC pICMS vICMS vBCFCP pFCP vFCP modBCST pMVAST pRedBCST vBCST pICMSST vICMSST "
     "vBCFCPST pFCPST vFCPST vICMSSTDeson motDesICMSST"},
    {"ICMS15", "15", "orig CST qBCMono adRemICMS vICMSMono qBCMonoReten adRemICMSReten vICMSMonoReten pRedAdRem motRedAdRem"},
    {"ICMS20", "20", "orig CST modBC pRedBC vBC pICMS vICMS vBCFCP pFCP vFCP vICMSDeson motDesICMS indDeduzDeson"},
    {"ICMS30", "30",
     "orig CST modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST vICMSDeson motDesICMS "
     "indDeduzDeson"},
    {"ICMS40", "40", "orig CST vICMSDeson motDesICMS indDeduzDeson"},
    {"ICMS51", "51",
     "orig CST modBC pRedBC cBenefRBC vBC pICMS vICMSOp pDif vICMSDif vICMS vBCFCP pFCP vFCP pFCPDif "
     "vFCPDif vFCPEfet"},
    {"ICMS53", "53", "orig CST qBCMono adRemICMS vICMSMonoOp pDif vICMSMonoDif vICMSMono qBCMonoDif adRemICMSDif"},
    {"ICMS60", "60",
     "orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet "
     "pICMSEfet vICMSEfet"},
    {"ICMS61", "61", "orig CST qBCMonoRet adRemICMSRet vICMSMonoRet"},
    {"ICMS70", "70",
     "orig CST modBC pRedBC vBC pICMS vICMS vBCFCP pFCP vFCP modBCST pMVAST pRedBCST vBCST pICMSST vICMSST "
     "vBCFCPST pFCPST vFCPST vICMSDeson motDesICMS indDeduzDeson vICMSSTDeson motDesICMSST"},
    {"ICMS90", "90",
     "orig CST modBC vBC pRedBC cBenefRBC pICMS vICMSOp pDif vICMSDif vICMS vBCFCP pFCP vFCP pFCPDif vFCPDif "
     "vFCPEfet modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST vICMSDeson motDesICMS "
     "indDeduzDeson vICMSSTDeson motDesICMSST"},
    {"ICMSPart", "10",
     "orig CST modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST "
     "vFCPST pBCOp UFST vICMSDeson motDesICMS indDeduzDeson"},
    {"ICMSST", "41",
     "orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet vBCSTDest "
     "vICMSSTDest pRedBCEfet vBCEfet pICMSEfet vICMSEfet"},
    {"ICMSSN101", "101", "orig CSOSN pCredSN vCredICMSSN"},
    {"ICMSSN102", "102", "orig CSOSN"},
    {"ICMSSN201", "201", "orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST pCredSN vCredICMSSN"},
    {"ICMSSN202", "202", "orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST"},
    {"ICMSSN500", "500",
     "orig CSOSN vBCSTRet pST vICMSSubstituto vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet "
     "vBCEfet pICMSEfet vICMSEfet"},
    {"ICMSSN900", "900",
     "orig CSOSN modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST "
     "pFCPST vFCPST pCredSN vCredICMSSN"},
};

// Takes the document by value, so whatever signing writes into it stays out of the caller's copy.
// The signature is needed because the official schema requires a Signature element in an NFe.
QByteArray signedXml(NFe nfe)
{
    // Static, so the test certificate is loaded at the first call and the same signer serves the
    // later ones.
    static const Signer signer(testCertificate());
    return DocumentSigner::sign(nfe, signer, {}, false).xml;
}

// Three independent checks on the same bytes: our validator, xmllint against the schema, and
// reading followed by writing. The expectations don't stop the test, so one run can report
// failures from more than one of them; what names the document in the messages.
void expectValidAndStable(const QByteArray& xml, const char* what)
{
    const QList<SchemaAlert> alerts = SchemaValidator::validate(xml);
    // The alerts are joined as text just for the failure message; the check itself is that there
    // are none.
    QStringList texts;
    for (const SchemaAlert& a : alerts) texts << a.format();
    EXPECT_TRUE(alerts.isEmpty()) << what << ":\n" << texts.join(QLatin1Char('\n')).toStdString();
    // The second opinion is skipped where requireTool reports no xmllint; the other checks still
    // run.
    if (requireTool(QStringLiteral("xmllint"))) {
        const ToolResult lint = xmllintSchema(xml);
        EXPECT_TRUE(lint.ok()) << what << ": " << lint.output.toStdString();
    }
    const NFe back = NFeXml::readNFe(xml);
    // Compared byte for byte, so a field that is dropped, moved or formatted differently on the
    // way through the model shows up here.
    EXPECT_EQ(NFeXml::write(back), xml) << what;
    // Equal bytes alone would not tell a named field from an element merely carried along in
    // extras. Empty extras show that the product, the taxes, the item and, below, the document
    // were read into named fields.
    for (const Det& d : back.infNFe.det)
        EXPECT_TRUE(d.prod.extras.empty() && d.imposto.extras.empty() && d.extras.empty()) << what;
    EXPECT_TRUE(back.infNFe.extras.empty()) << what;
}

// The schema checks form and order, not sums, so 1 will do for nearly any amount, and totals need
// not agree with the items.
Decimal one()
{
    return Decimal::parse(u"1");
}

} // namespace

TEST(AllGroups, EveryIcmsGroupInItsOfficialOrder)
{
    // One document holds all 21 groups, one per item, so it is signed and validated once and an
    // error can be traced to a group by its item.
    NFe nfe = sampleNFe(1, false);
    // Copied before clear(), which destroys the item it comes from.
    const Det base = nfe.infNFe.det[0];
    nfe.infNFe.det.clear();
    int n = 0;
    for (const IcmsCase& c : IcmsCases) {
        Det det = base;
        // Items are numbered from 1 in table order: ICMS00 is item 1, ICMS02 item 2, ICMS10 item
        // 3.
        det.nItem = QString::number(++n);
        det.prod.rastro.clear();
        // Replaces the ICMS copied from the sample with an empty one, so that no field of the
        // sample's group slips into this one.
        Icms& icms = det.imposto.ICMS.emplace();
        icms.group = QLatin1String(c.group);
        // ICMSST does not match, since its sixth letter is T, so it counts as a CST group like
        // ICMSPart.
        const bool simples = QByteArray(c.group).startsWith("ICMSSN");
        // The code is offered under both CST and CSOSN, but a row lists just one of the two, so
        // only that field is set. The other entries are valid codes for restricted fields; numbers
        // don't need an entry.
        Filler filler(QString::fromLatin1(c.fields).split(QLatin1Char(' ')),
                      {{QStringLiteral("orig"), QStringLiteral("0")},
                       {QStringLiteral("CST"), QLatin1String(c.code)},
                       {QStringLiteral("CSOSN"), QLatin1String(c.code)},
                       {QStringLiteral("modBC"), QStringLiteral("3")},
                       {QStringLiteral("modBCST"), QStringLiteral("4")},
                       {QStringLiteral("motDesICMS"), QStringLiteral("9")},
                       {QStringLiteral("motDesICMSST"), QStringLiteral("9")},
                       {QStringLiteral("indDeduzDeson"), QStringLiteral("1")},
                       {QStringLiteral("motRedAdRem"), QStringLiteral("1")},
                       {QStringLiteral("cBenefRBC"), QStringLiteral("SP123456")},
                       {QStringLiteral("UFST"), QStringLiteral("RJ")}});
        icms.visit(filler);
        // Confirms that the filler really reached the code field: ICMSSN102 must end up with a
        // CSOSN, ICMS00 without one. A misspelt tag in the table or the model would show here.
        EXPECT_EQ(simples, !icms.CSOSN.isEmpty());
        nfe.infNFe.det.push_back(det);
    }
    expectValidAndStable(signedXml(nfe), "ICMS");
}

TEST(AllGroups, ProductDetailsOtherTaxesAndTaxReformGroups)
{
    // Four items, because several groups exclude one another within an item. The code below
    // dereferences parts such as dest, cobr, infAdic, infRespTec and IBSCBS without testing them,
    // so the sample must already contain them.
    NFe nfe = sampleNFe(4, true);
    InfNFe& inf = nfe.infNFe;
    Ide& ide = inf.ide;
    ide.dPrevEntrega = QStringLiteral("2026-12-10");
    ide.indIntermed = QStringLiteral("1");
    // An NFref holds a single kind of reference, hence five entries with one kind in each.
    NFRef r1;
    r1.refNFe = QStringLiteral("35261211222333000181550010000012341000000010");
    NFRef r2;
    // These structs are filled by position. A member added or moved in the model shifts the values
    // that follow, often without a compile error because so many are strings; the schema check is
    // then what notices.
    r2.refNF = RefNF{QStringLiteral("35"),
                     QStringLiteral("2611"),
                     QStringLiteral("11222333000181"),
                     QStringLiteral("01"),
                     QStringLiteral("1"),
                     QStringLiteral("10"),
                     {}};
    NFRef r3;
    // The empty third value is the CNPJ: the schema takes either CNPJ or CPF, and this reference
    // uses the CPF.
    r3.refNFP = RefNFP{QStringLiteral("35"),          QStringLiteral("2611"),   {},
                       QStringLiteral("12345678909"), QStringLiteral("ISENTO"), QStringLiteral("04"),
                       QStringLiteral("0"),           QStringLiteral("11"),     {}};
    NFRef r4;
    r4.refCTe = QStringLiteral("35261211222333000181570010000000121000000010");
    NFRef r5;
    r5.refECF = RefECF{QStringLiteral("2D"), QStringLiteral("001"), QStringLiteral("000123"), {}};
    ide.NFref = {r1, r2, r3, r4, r5};
    ide.gCompraGov = GCompraGov{QStringLiteral("1"), Decimal::parse(u"10"), QStringLiteral("1"), {}};

    inf.emitente.IEST = QStringLiteral("123456789012");
    inf.emitente.IM = QStringLiteral("12345");
    inf.emitente.CNAE = QStringLiteral("4711302");
    inf.dest->ISUF = QStringLiteral("123456789");
    inf.dest->IM = QStringLiteral("777");
    Local local;
    local.CNPJ = QStringLiteral("12345678000195");
    local.xNome = QStringLiteral("DEPOSITO");
    local.xLgr = QStringLiteral("RUA B");
    local.nro = QStringLiteral("5");
    local.xBairro = QStringLiteral("CENTRO");
    local.cMun = QStringLiteral("3550308");
    local.xMun = QStringLiteral("SAO PAULO");
    local.UF = QStringLiteral("SP");
    local.CEP = QStringLiteral("01001000");
    local.IE = QStringLiteral("123456789012");
    // The pickup and delivery places share one type, so a single address filled once serves for
    // both.
    inf.retirada = local;
    inf.entrega = local;
    // Here too the CNPJ is left empty in favour of the CPF.
    inf.autXML.push_back({{}, QStringLiteral("12345678909"), {}});

    // Item 1: product details, fuel, the other taxes and every IBS/CBS subgroup.
    Det& d1 = inf.det[0];
    Prod& p = d1.prod;
    p.NVE = {QStringLiteral("AA0001")};
    p.CEST = QStringLiteral("1234567");
    p.indEscala = QStringLiteral("N");
    p.CNPJFab = QStringLiteral("12345678000195");
    p.cBenef = QStringLiteral("SP123456");
    p.gCred.push_back({QStringLiteral("SP123456"), Decimal::parse(u"2"), one(), {}});
    p.EXTIPI = QStringLiteral("01");
    p.vFrete = one();
    p.vSeg = one();
    p.vDesc = one();
    p.vOutro = one();
    DI di;
    di.nDI = QStringLiteral("2612345678");
    di.dDI = QStringLiteral("2026-11-01");
    di.xLocDesemb = QStringLiteral("SANTOS");
    di.UFDesemb = QStringLiteral("SP");
    di.dDesemb = QStringLiteral("2026-11-05");
    di.tpViaTransp = QStringLiteral("1");
    di.vAFRMM = one();
    di.tpIntermedio = QStringLiteral("2");
    di.CNPJ = QStringLiteral("12345678000195");
    di.UFTerceiro = QStringLiteral("SP");
    di.cExportador = QStringLiteral("EXP01");
    // The schema wants at least one addition in each import declaration, so di would not be valid
    // without this line.
    di.adi.push_back({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("FAB01"), one(), QStringLiteral("123"), {}});
    p.di.push_back(di);
    p.detExport.push_back(
        {QStringLiteral("20260001"),
         ExportInd{QStringLiteral("123456789012"), QStringLiteral("35261211222333000181550010000012341000000010"), one(), {}},
         {}});
    p.xPed = QStringLiteral("PED-1");
    p.nItemPed = QStringLiteral("1");
    p.nFCI = QStringLiteral("B01F70AF-10BF-4B1F-848C-65FF57F616FE");
    p.infProdNFF = InfProdNFF{QStringLiteral("12345678901234"), QStringLiteral("1"), {}};
    p.infProdEmb = InfProdEmb{QStringLiteral("CAIXA"), one(), QStringLiteral("UN"), {}};
    // Fuel, vehicle, medicine and weapons are alternatives in the schema, so each goes into a
    // different item: fuel here, the vehicle in item 2, medicine in item 3, weapons in item 4.
    Comb& comb = p.comb.emplace();
    comb.cProdANP = QStringLiteral("320102001");
    comb.descANP = QStringLiteral("GASOLINA C COMUM");
    comb.pGLP = comb.pGNn = comb.pGNi = one();
    comb.vPart = one();
    comb.CODIF = QStringLiteral("123");
    comb.qTemp = one();
    comb.UFCons = QStringLiteral("SP");
    comb.cide = CIDE{one(), one(), one(), {}};
    comb.encerrante = Encerrante{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), one(), Decimal::parse(u"2"), {}};
    comb.pBio = one();
    comb.origComb.push_back({QStringLiteral("0"), QStringLiteral("35"), one(), {}});

    Imposto& t = d1.imposto;
    Ipi& ipi = t.IPI.emplace();
    ipi.CNPJProd = QStringLiteral("12345678000195");
    ipi.cSelo = QStringLiteral("SELO");
    ipi.qSelo = QStringLiteral("1");
    ipi.cEnq = QStringLiteral("999");
    // IPITrib takes either base and rate or quantity and unit value; this is base and rate. The
    // other form of the group, IPINT, is in item 2.
    ipi.tax.group = QStringLiteral("IPITrib");
    ipi.tax.CST = QStringLiteral("50");
    ipi.tax.vBC = one();
    ipi.tax.pIPI = one();
    ipi.tax.vIPI = one();
    t.ii = II{one(), one(), one(), one(), {}};
    t.PIS->group = QStringLiteral("PISOutr");
    t.PIS->CST = QStringLiteral("99");
    // PISOutr takes either vBC with pPIS or qBCProd with vAliqProd. The sample's PIS is changed in
    // place, so the first pair has to be emptied before the second is set, or both would be
    // written.
    t.PIS->vBC = Decimal();
    t.PIS->pPIS = Decimal();
    t.PIS->qBCProd = one();
    t.PIS->vAliqProd = one();
    // PISST uses base and rate while COFINSST below uses quantity and unit value, so both forms of
    // the choice are written.
    t.PISST = PisSt{one(), one(), {}, {}, one(), QStringLiteral("1"), {}};
    t.COFINSST = CofinsSt{{}, {}, one(), one(), one(), QStringLiteral("0"), {}};
    // The fifth value is the interstate rate, which the schema limits to 4, 7 or 12, so the usual
    // 1 would be refused.
    t.ICMSUFDest = IcmsUfDest{one(), one(), one(), one(), Decimal::parse(u"12"), one(), one(), one(), one(), {}};
    t.IS = Is{QStringLiteral("000"), QStringLiteral("000001"), one(), one(), one(), QStringLiteral("UN"), one(), one(), {}};
    IbsCbs& ibs = *t.IBSCBS;
    ibs.indDoacao = QStringLiteral("1");
    GIbsCbs& g = *ibs.gIBSCBS;
    g.gIBSUF.gDif = GDif{one(), one(), {}};
    g.gIBSUF.gDevTrib = GDevTrib{one(), {}};
    g.gIBSUF.gRed = GRed{one(), one(), {}};
    // The state, municipal and CBS parts share these three types, so the values set on gIBSUF are
    // simply copied to the other two.
    g.gIBSMun.gDif = g.gIBSUF.gDif;
    g.gIBSMun.gDevTrib = g.gIBSUF.gDevTrib;
    g.gIBSMun.gRed = g.gIBSUF.gRed;
    g.gCBS.gDif = g.gIBSUF.gDif;
    g.gCBS.gDevTrib = g.gIBSUF.gDevTrib;
    g.gCBS.gRed = g.gIBSUF.gRed;
    g.gTribRegular = GTribRegular{QStringLiteral("000"), QStringLiteral("000001"), one(), one(), one(), one(), one(), one(), {}};
    g.gTribCompraGov = GTribCompraGov{one(), one(), one(), one(), one(), one(), {}};
    ibs.gEstornoCred = GEstornoCred{one(), one(), {}};
    GCredPresOper& credPres = ibs.gCredPresOper.emplace();
    credPres.vBCCredPres = one();
    credPres.cCredPres = QStringLiteral("01");
    // The second and third values are alternatives: the IBS credit fills the second and the CBS
    // credit the third, so both are covered.
    credPres.gIBSCredPres = GCredPres{one(), one(), {}, {}};
    credPres.gCBSCredPres = GCredPres{one(), {}, one(), {}};
    d1.impostoDevol = ImpostoDevol{Decimal::parse(u"100"), IpiDevol{one(), {}}, {}};
    d1.infAdProd = QStringLiteral("LOTE CONFERIDO");
    d1.obsItem = ObsItem{ObsField{QStringLiteral("CAMPO"), QStringLiteral("TEXTO"), {}},
                         ObsField{QStringLiteral("FISCO"), QStringLiteral("TEXTO"), {}},
                         {}};
    d1.vItem = Decimal::parse(u"10");
    d1.dfeReferenciado = DFeReferenciado{QStringLiteral("35261211222333000181550010000012341000000010"), QStringLiteral("1"), {}};

    // Item 2: a service (ISSQN in place of ICMS), quantity-based PIS/COFINS, single-phase IBS/CBS, vehicle.
    Det& d2 = inf.det[1];
    d2.prod.rastro.clear();
    VeicProd& v = d2.prod.veicProd.emplace();
    v.tpOp = QStringLiteral("1");
    v.chassi = QStringLiteral("9BWZZZ377VT004251");
    v.cCor = QStringLiteral("0001");
    v.xCor = QStringLiteral("PRATA");
    v.pot = QStringLiteral("0100");
    v.cilin = QStringLiteral("1600");
    v.pesoL = QStringLiteral("1000");
    v.pesoB = QStringLiteral("1100");
    v.nSerie = QStringLiteral("123456789");
    v.tpComb = QStringLiteral("16");
    v.nMotor = QStringLiteral("MOTOR123");
    v.CMT = QStringLiteral("1500");
    v.dist = QStringLiteral("2600");
    v.anoMod = QStringLiteral("2026");
    v.anoFab = QStringLiteral("2026");
    v.tpPint = QStringLiteral("M");
    v.tpVeic = QStringLiteral("06");
    v.espVeic = QStringLiteral("1");
    v.VIN = QStringLiteral("N");
    v.condVeic = QStringLiteral("1");
    v.cMod = QStringLiteral("123456");
    v.cCorDENATRAN = QStringLiteral("01");
    v.lota = QStringLiteral("5");
    v.tpRest = QStringLiteral("0");
    Imposto& t2 = d2.imposto;
    // ICMS and ISSQN exclude each other in an item, so the sample's ICMS has to go before the
    // service tax is set.
    t2.ICMS.reset();
    t2.ISSQN = Issqn{one(),
                     one(),
                     one(),
                     QStringLiteral("3550308"),
                     QStringLiteral("01.01"),
                     one(),
                     one(),
                     one(),
                     one(),
                     one(),
                     QStringLiteral("1"),
                     QStringLiteral("0101"),
                     QStringLiteral("3550308"),
                     QStringLiteral("1058"),
                     QStringLiteral("123"),
                     QStringLiteral("2"),
                     {}};
    t2.IPI =
        Ipi{{}, {}, {}, QStringLiteral("999"), IpiTax{QStringLiteral("IPINT"), QStringLiteral("53"), {}, {}, {}, {}, {}, {}}, {}};
    // Assigned whole, unlike the PIS of item 1, so nothing of the sample's remains. The two empty
    // values are the base and the percentage rate, which PISQtde does not have.
    t2.PIS = Pis{QStringLiteral("PISQtde"), QStringLiteral("03"), {}, {}, one(), one(), one(), {}};
    t2.COFINS = Cofins{QStringLiteral("COFINSQtde"), QStringLiteral("03"), {}, {}, one(), one(), one(), {}};
    IbsCbs& mono = *t2.IBSCBS;
    // An item carries one of gIBSCBS, gIBSCBSMono, gTransfCred and gAjusteCompet. Item 1 keeps the
    // first and items 2, 3 and 4 take the others in that order, each resetting gIBSCBS beforehand.
    mono.gIBSCBS.reset();
    mono.gIBSCBSMono = GIbsCbsMono{GMonoPadrao{one(), one(), one(), one(), one(), {}},
                                   GMonoReten{one(), one(), one(), one(), one(), {}},
                                   GMonoRet{one(), one(), one(), one(), one(), {}},
                                   GMonoDif{one(), one(), one(), one(), {}},
                                   one(),
                                   one(),
                                   {}};
    mono.gCredPresIBSZFM = GCredPresIbsZfm{QStringLiteral("2026-12"), QStringLiteral("1"), one(), {}};

    // Items 3 and 4: medicine and weapons; credit transfer and competence adjustment.
    inf.det[2].prod.rastro.clear();
    inf.det[2].prod.med = Med{QStringLiteral("12345678901"), {}, one(), {}};
    inf.det[2].imposto.IBSCBS->gIBSCBS.reset();
    inf.det[2].imposto.IBSCBS->gTransfCred = GTransfCred{one(), one(), {}};
    inf.det[3].prod.rastro.clear();
    // Two entries, so that the repetition of the element is written and read back as well.
    inf.det[3].prod.arma = {Arma{QStringLiteral("0"), QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("ARMA"), {}},
                            Arma{QStringLiteral("1"), QStringLiteral("789"), QStringLiteral("012"), QStringLiteral("ARMA"), {}}};
    inf.det[3].imposto.IBSCBS->gIBSCBS.reset();
    inf.det[3].imposto.IBSCBS->gAjusteCompet = GAjusteCompet{QStringLiteral("2026-11"), one(), one(), {}};

    // Totals, transport, payment and the closing groups.
    IcmsTot& tot = inf.total.ICMSTot;
    // Plain ones again: these totals are not the sums of the items above, which the schema doesn't
    // check.
    tot.vFCPUFDest = tot.vICMSUFDest = tot.vICMSUFRemet = one();
    tot.qBCMono = tot.vICMSMono = tot.qBCMonoReten = tot.vICMSMonoReten = tot.qBCMonoRet = tot.vICMSMonoRet = one();
    inf.total.ISSQNtot = IssqnTot{one(), one(), one(), one(), one(), QStringLiteral("2026-12-05"),
                                  one(), one(), one(), one(), one(), QStringLiteral("3"),
                                  {}};
    inf.total.retTrib = RetTrib{one(), one(), one(), one(), one(), one(), one(), {}};
    inf.total.ISTot = IsTot{one(), {}};
    IbsCbsTot& rt = *inf.total.IBSCBSTot;
    rt.gMono = GMonoTot{one(), one(), one(), one(), one(), one(), {}};
    rt.gEstornoCred = GEstornoCred{one(), one(), {}};

    Transp& tr = inf.transp;
    tr.retTransp = RetTransp{one(), one(), one(), one(), QStringLiteral("5352"), QStringLiteral("3550308"), {}};
    tr.veicTransp = Veiculo{QStringLiteral("ABC1D23"), QStringLiteral("SP"), QStringLiteral("12345678"), {}};
    // The trailer leaves out the third value that the towing vehicle has, so the optional element
    // is tried both present and absent.
    tr.reboque = {Veiculo{QStringLiteral("XYZ9A87"), QStringLiteral("SP"), {}, {}}};
    tr.vol[0].lacres = {Lacre{QStringLiteral("L1"), {}}, Lacre{QStringLiteral("L2"), {}}};
    inf.cobr->dup.push_back({QStringLiteral("002"), QStringLiteral("2027-02-05"), one(), {}});
    DetPag& pag = inf.pag.detPag[0];
    // The sample's first payment is turned into a card payment in place, so its amount stays as it
    // was.
    pag.tPag = QStringLiteral("03");
    pag.xPag = QStringLiteral("CARTAO");
    pag.dPag = QStringLiteral("2026-12-05");
    pag.CNPJPag = QStringLiteral("12345678000195");
    pag.UFPag = QStringLiteral("SP");
    pag.card = Card{QStringLiteral("1"),
                    QStringLiteral("12345678000195"),
                    QStringLiteral("01"),
                    QStringLiteral("AUT123"),
                    QStringLiteral("12345678000195"),
                    QStringLiteral("TERM01"),
                    {}};
    inf.pag.vTroco = one();
    inf.infIntermed = InfIntermed{QStringLiteral("12345678000195"), QStringLiteral("LOJA01"), {}};
    inf.infAdic->infAdFisco = QStringLiteral("INFORMACAO AO FISCO");
    inf.infAdic->obsFisco.push_back({QStringLiteral("FISCO"), QStringLiteral("TEXTO"), {}});
    inf.infAdic->procRef.push_back({QStringLiteral("PROC123"), QStringLiteral("0"), QStringLiteral("08"), {}});
    inf.exporta = Exporta{QStringLiteral("SP"), QStringLiteral("SANTOS"), QStringLiteral("PORTO"), {}};
    inf.compra = Compra{QStringLiteral("EMPENHO1"), QStringLiteral("PEDIDO1"), QStringLiteral("CONTRATO1"), {}};
    // The schema takes idCSRT and hashCSRT as a pair; setting just one of them would make the
    // document invalid.
    inf.infRespTec->idCSRT = QStringLiteral("01");
    inf.infRespTec->hashCSRT = QStringLiteral("aWv6LeEM4X6u4+qBI2OYZ8grigw=");

    // Signing has to come after the last change: what is set on nfe later would not be in these
    // bytes.
    const QByteArray xml = signedXml(nfe);
    // Kept before the checks, so the document is handed over even when validation then fails.
    keepDocument(QStringLiteral("camada-todos-os-grupos.xml"), xml);
    expectValidAndStable(xml, "groups");
}
