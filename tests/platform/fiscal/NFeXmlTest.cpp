// Reading documents into the model and writing them back: every value exact, elements the
// model has no member for kept in place, the kinds of document the layer reads.
#include "FiscalTestSupport.h"
#include <gtest/gtest.h>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"

using namespace zorv::fiscal;
using namespace zorv::fiscal::test;

namespace {

// Compares the values of both texts in both directions: `missing` lists what the rewriting lost,
// `added` what it put in. Both must be empty, as a value that was changed or moved can show up on
// either side. The lists go into the failure message, so it names the values themselves.
void expectLossless(const QByteArray& original, const QByteArray& rewritten)
{
    const ValueDiff diff = compareValues(original, rewritten);
    EXPECT_TRUE(diff.missing.isEmpty()) << "lost:\n" << diff.missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(diff.added.isEmpty()) << "added:\n" << diff.added.join(QLatin1Char('\n')).toStdString();
}

// A cancellation event with the answer to it. The two halves share element names such as infEvento
// and nProt but carry different protocol numbers, ending in 1 and in 2, so a reader that mixed
// them up would be noticed.
const char* ProcEvento = R"(<?xml version="1.0" encoding="UTF-8"?>
<procEventoNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00">
  <evento versao="1.00">
    <infEvento Id="ID1101113518031239558000019255003000000000000000999901">
      <cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12395580000192</CNPJ>
      <chNFe>35180312395580000192550030000000000000099999</chNFe>
      <dhEvento>2018-03-20T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>
      <nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>
      <detEvento versao="1.00"><descEvento>Cancelamento</descEvento><nProt>135180000000001</nProt>
        <xJust>ERRO NA EMISSAO DO DOCUMENTO FISCAL</xJust></detEvento>
    </infEvento>
  </evento>
  <retEvento versao="1.00">
    <infEvento Id="ID135180000000002">
      <tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>
      <xMotivo>Evento registrado e vinculado a NF-e</xMotivo>
      <chNFe>35180312395580000192550030000000000000099999</chNFe><tpEvento>110111</tpEvento>
      <xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>
      <dhRegEvento>2018-03-20T10:00:05-03:00</dhRegEvento><nProt>135180000000002</nProt>
    </infEvento>
  </retEvento>
</procEventoNFe>)";

// Also validated against the schema in EventsAndSummariesAreRead, so a change here must keep the
// elements, their order and their formats valid. It serves as the wrong kind of document in
// AnotherDocumentIsNotTakenForAnNFe too.
const char* ResNFeText = R"(<resNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.01">
<chNFe>53180526893330000147550010000220571972178839</chNFe><CNPJ>26893330000147</CNPJ>
<xNome>FORNECEDOR EXEMPLO LTDA</xNome><IE>0123456789</IE><dhEmi>2018-05-10T09:00:00-03:00</dhEmi>
<tpNF>1</tpNF><vNF>1234.56</vNF><digVal>m9ZrQTKMxv7A1Blnf/nmNGVX+N8=</digVal>
<dhRecbto>2018-05-10T09:00:10-03:00</dhRecbto><nProt>153180000000001</nProt><cSitNFe>1</cSitNFe></resNFe>)";

const char* ResEventoText = R"(<resEvento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.01">
<cOrgao>53</cOrgao><CNPJ>26893330000147</CNPJ><chNFe>53180526893330000147550010000220571972178839</chNFe>
<dhEvento>2018-05-11T09:00:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento>
<xEvento>Carta de Correcao</xEvento><dhRecbto>2018-05-11T09:00:03-03:00</dhRecbto><nProt>153180000000002</nProt>
</resEvento>)";

} // namespace

TEST(NFeXml, PrettyPrintedNfceSampleRoundTripsWithoutLoss)
{
    const QByteArray original = readFile(samplePath(QStringLiteral("nfce_com_qrcode.xml")));
    const NFe nfe = NFeXml::readNFe(original);
    EXPECT_EQ(nfe.accessKey(), QStringLiteral("29181033657677000156650010001654399001654399"));
    // Codes are kept as text, so the leading zeros survive. These are the eight digits before the
    // last one in the access key above.
    EXPECT_EQ(nfe.infNFe.ide.cNF, QStringLiteral("00165439"));
    // The number keeps the four decimals of the file. Writing 1 instead would change the document.
    EXPECT_EQ(nfe.infNFe.det[0].prod.qCom.text(), QStringLiteral("1.0000"));
    EXPECT_EQ(nfe.infNFe.det[0].imposto.ICMS->group, QStringLiteral("ICMS60"));
    EXPECT_EQ(nfe.infNFe.det[0].imposto.ICMS->vBCSTRet.text(), QStringLiteral("0.00"));
    // ASSERT stops the test here, as the next line dereferences the optional.
    ASSERT_TRUE(nfe.infNFeSupl.has_value());
    EXPECT_TRUE(nfe.infNFeSupl->qrCode.endsWith(QStringLiteral("|9C886E1A36ADC68CAFDF114F3424CD30E8371631")));
    ASSERT_TRUE(nfe.signature.has_value());
    EXPECT_EQ(nfe.signature->findText(u"DigestValue"), QStringLiteral("m9ZrQTKMxv7A1Blnf/nmNGVX+N8="));
    // Nothing directly under infNFe landed in the list of elements without a member, so the model
    // covers all that this sample has there.
    EXPECT_TRUE(nfe.infNFe.extras.empty());

    const QByteArray rewritten = NFeXml::write(nfe);
    expectLossless(original, rewritten);
    keepDocument(QStringLiteral("reescrito-nfce_com_qrcode.xml"), rewritten);
}

TEST(NFeXml, NfeProcSampleRoundTripsAndItsProtocolIsRead)
{
    const QByteArray original = readFile(samplePath(QStringLiteral("nfe_layout4_com_prot.xml")));
    const NFeProc proc = NFeXml::readNFeProc(original);
    // The protocol repeats the key of the note it authorises. Comparing the two shows that both
    // halves of the nfeProc were read from their own places.
    EXPECT_EQ(proc.protNFe.infProt.chNFe, proc.nfe.accessKey());
    EXPECT_FALSE(proc.protNFe.infProt.nProt.isEmpty());
    EXPECT_EQ(proc.protNFe.infProt.cStat, QStringLiteral("100"));
    const Prod& prod = proc.nfe.infNFe.det[0].prod;
    EXPECT_EQ(prod.vUnCom.text(), QStringLiteral("50")); // exactly as written by the issuer
    EXPECT_EQ(prod.vUnTrib.text(), QStringLiteral("50.0000"));
    // Equality goes by value, while text() keeps the decimals as written: 50 equals 50.0000
    // although the texts differ. Code that must reproduce a document therefore has to use the
    // text.
    EXPECT_EQ(prod.vUnCom, prod.vUnTrib); // the same number
    EXPECT_EQ(proc.nfe.infNFe.det[0].imposto.ICMS->CSOSN, QStringLiteral("202"));
    EXPECT_EQ(proc.nfe.infNFe.cobr->dup.size(), 1u);

    const QByteArray rewritten = NFeXml::write(proc);
    expectLossless(original, rewritten);
    // Reading the NFe alone from the nfeProc gives the same document.
    expectLossless(NFeXml::write(NFeXml::readNFe(original)), NFeXml::write(proc.nfe));
}

TEST(NFeXml, ElementsWithoutModelMembersAreKeptInPlace)
{
    // avulsa (no member) between emit and dest; an unknown element inside prod; an
    // attribute-carrying kept group (cana) at the end of infNFe; a duplicated leaf.
    QByteArray xml = NFeXml::write(sampleNFe(1, false));
    // replace() changes every match. The sample is made with a single item, so the replacement of
    // NCM further down adds just one unknown element.
    xml.replace("</emit>", "</emit><avulsa><CNPJ>00394460005887</CNPJ><xOrgao>SEFAZ</xOrgao><matr>123</matr>"
                           "<xAgente>FISCAL</xAgente><UF>SP</UF><repEmi>REP</repEmi></avulsa>");
    xml.replace("<NCM>09012100</NCM>", "<NCM>09012100</NCM><xFuturo a=\"1\">novo campo</xFuturo>");
    // The group has an attribute and a nested element, so a kept node must hold more than its
    // text.
    xml.replace("</infRespTec>", "</infRespTec><cana><safra>2026/2027</safra><ref>12/2026</ref>"
                                 "<forDia dia=\"1\"><qtde>10.5</qtde></forDia></cana>");
    // The member can hold one natOp. The first one stays in it, and the second has to be kept
    // elsewhere for the final comparison to succeed.
    xml.replace("<natOp>VENDA DE MERCADORIA</natOp>", "<natOp>VENDA DE MERCADORIA</natOp><natOp>DUPLICADA</natOp>");

    const NFe nfe = NFeXml::readNFe(xml);
    ASSERT_EQ(nfe.infNFe.extras.size(), 2u);
    // `after` names the element that the kept one followed, and the writer needs it to put the
    // node back: avulsa goes after emit, cana after infRespTec.
    EXPECT_EQ(nfe.infNFe.extras[0].after, QStringLiteral("emit"));
    EXPECT_EQ(nfe.infNFe.extras[0].node.findText(u"xOrgao"), QStringLiteral("SEFAZ"));
    EXPECT_EQ(nfe.infNFe.extras[1].after, QStringLiteral("infRespTec"));
    ASSERT_EQ(nfe.infNFe.det[0].prod.extras.size(), 1u);
    EXPECT_EQ(nfe.infNFe.det[0].prod.extras[0].after, QStringLiteral("NCM"));
    EXPECT_EQ(nfe.infNFe.ide.natOp, QStringLiteral("VENDA DE MERCADORIA"));

    const QByteArray rewritten = NFeXml::write(nfe);
    // Bytes can be compared here because the text came from write() itself, so its layout is
    // already the writer's own. The samples from files go through expectLossless(), which compares
    // values.
    EXPECT_EQ(rewritten, xml); // same order, same bytes
}

TEST(NFeXml, EventsAndSummariesAreRead)
{
    const QByteArray proc(ProcEvento);
    const ProcEventoNFe ev = NFeXml::readProcEventoNFe(proc);
    EXPECT_EQ(ev.evento.infEvento.tpEvento, QStringLiteral("110111"));
    // The protocol of the note being cancelled, not that of the event's registration, which is
    // checked in retEvento below.
    EXPECT_EQ(ev.evento.infEvento.detEvento.nProt, QStringLiteral("135180000000001"));
    EXPECT_EQ(ev.evento.infEvento.detEvento.xJust, QStringLiteral("ERRO NA EMISSAO DO DOCUMENTO FISCAL"));
    EXPECT_EQ(ev.retEvento.infEvento.cStat, QStringLiteral("135"));
    EXPECT_EQ(ev.retEvento.infEvento.nProt, QStringLiteral("135180000000002"));
    expectLossless(proc, NFeXml::write(ev));

    const ResNFe res = NFeXml::readResNFe(QByteArray(ResNFeText));
    EXPECT_EQ(res.chNFe, QStringLiteral("53180526893330000147550010000220571972178839"));
    // Compared as a number, so this line does not depend on how the amount is written.
    // expectLossless() checks the text.
    EXPECT_EQ(res.vNF, Decimal::parse(u"1234.56"));
    EXPECT_EQ(res.cSitNFe, QStringLiteral("1"));
    expectLossless(QByteArray(ResNFeText), NFeXml::write(res));
    // An empty result means that the validator found no errors.
    EXPECT_TRUE(SchemaValidator::validate(QByteArray(ResNFeText)).isEmpty());

    const ResEvento resEv = NFeXml::readResEvento(QByteArray(ResEventoText));
    EXPECT_EQ(resEv.nSeqEvento, QStringLiteral("2"));
    expectLossless(QByteArray(ResEventoText), NFeXml::write(resEv));

    // kindOf() tells the kinds apart from the text alone, so a caller can choose the matching
    // reader before reading the document.
    EXPECT_EQ(NFeXml::kindOf(QByteArray(ResNFeText)), DocumentKind::ResNFe);
    EXPECT_EQ(NFeXml::kindOf(proc), DocumentKind::ProcEventoNFe);
}

// The root element decides. Without that check, a reader given another document would return a
// model with most members empty, and the mistake would show up much later.
TEST(NFeXml, AnotherDocumentIsNotTakenForAnNFe)
{
    try {
        NFeXml::readNFe(QByteArray(ResNFeText));
        FAIL() << "a resNFe was read as an NF-e";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.kind(), XmlError::Kind::UnexpectedRoot);
        EXPECT_EQ(e.message(), QStringLiteral("O XML não é uma NF-e (elemento raiz \"resNFe\")."));
    }
    // Both summaries share namespace and version, so only the name of the root separates them.
    EXPECT_THROW(NFeXml::readResEvento(QByteArray(ResNFeText)), XmlError);
}

// Writes a model, reads it back and writes it again. A member that is written but not read back,
// or read with another value, makes the second text differ. A member that write() leaves out would
// go unnoticed here, since it is absent from both texts.
TEST(NFeXml, ModelsWrittenAndReadAreEqualValueForValue)
{
    NFe original = sampleNFe(2, true);
    // Sets the access key before the first writing, so the document that is read back has it.
    AccessKey::apply(original);
    const QByteArray first = NFeXml::write(original);
    const QByteArray second = NFeXml::write(NFeXml::readNFe(first));
    EXPECT_EQ(first, second);
}
