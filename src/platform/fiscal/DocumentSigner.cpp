/*
 * Turns a document model into its signed XML text and brings the model into line with what was
 * signed. The access key comes first, because the XML is built from the fields it updates; the
 * signature is then made on the XML tree, and its digest feeds the NFC-e QR code. Validation and
 * serialisation both work on that one finished tree. A contingency copy gets a new key but no
 * signature, so it has to go through signing itself.
 */
#include "platform/fiscal/DocumentSigner.h"

#include "platform/core/Exceptions.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/FiscalFormat.h"
#include "platform/fiscal/FiscalTables.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/XmlBinding.h"

namespace zorv::fiscal {

SignedDocument DocumentSigner::sign(NFe& document, const Signer& signer, const NfceSettings& nfce, bool validate)
{
    SignedDocument out;
    out.accessKey = AccessKey::apply(document);
    // Signing a document again starts clean: the old signature and QR block are dropped here and
    // set again only after validation. When validation throws, the document keeps its new key
    // fields but has neither of the two.
    document.signature.reset();
    document.infNFeSupl.reset();

    XmlDoc doc = NFeXml::toXmlDoc(document);
    xmlNode* root = doc.root();
    xmlNode* infNFe = firstChildElement(root, "infNFe");
    xmlNode* signature = signer.sign(infNFe);
    out.digestValue = digestValueOf(signature);

    if (document.isNFCe()) {
        const Ide& ide = document.infNFe.ide;
        const int cUF = ide.cUF.toInt();
        const int tpAmb = ide.tpAmb.toInt();
        const QString baseUrl = nfce.qrCodeUrl.isEmpty() ? FiscalTables::nfceQrCodeUrl(cUF, tpAmb) : nfce.qrCodeUrl;
        InfNFeSupl supl;
        supl.qrCode = NfceQrCode::text(
            baseUrl, NfceQrCode::dataFor(document, nfce.qrVersion, out.digestValue, nfce.cscId, nfce.csc, &signer.certificate()));
        supl.urlChave = nfce.urlChave.isEmpty() ? FiscalTables::nfceUrlChave(cUF, tpAmb) : nfce.urlChave;
        // After the signature was made, before the Signature element: infNFeSupl is not
        // covered by the signature.
        xmlNode* element = xmlNewDocNode(doc.get(), root->ns, BAD_CAST "infNFeSupl", nullptr);
        binding::writeGroup(element, supl);
        xmlAddPrevSibling(signature, element);
        out.qrCode = supl.qrCode;
        out.urlChave = supl.urlChave;
    }

    if (validate) SchemaValidator::ensureValid(doc.get(), QStringLiteral("nfe_v4.00.xsd"));
    out.xml = serializeNode(root);
    if (document.isNFCe()) document.infNFeSupl = InfNFeSupl{out.qrCode, out.urlChave, {}};
    document.signature = binding::toXmlNode(signature);
    return out;
}

NFe DocumentSigner::contingencyCopy(const NFe& document, const QDateTime& dhCont, const QString& xJust, int tpEmis)
{
    // 1 is normal emission, so it is refused like 0 or 10; 2 to 9 pass.
    if (tpEmis < 2 || tpEmis > 9) throw ArgumentError(QStringLiteral("Tipo de emissão em contingência inválido: %1").arg(tpEmis));
    NFe copy = document;
    Ide& ide = copy.infNFe.ide;
    ide.tpEmis = QString::number(tpEmis);
    ide.dhCont = formatDateTime(dhCont);
    ide.xJust = xJust;
    copy.signature.reset();
    copy.infNFeSupl.reset();
    // Must follow the change of tpEmis, which is one of the key's digits.
    AccessKey::apply(copy);
    return copy;
}

} // namespace zorv::fiscal
