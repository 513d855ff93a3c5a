// Fiscal documents: an NFC-e of 10 items and an NF-e of 990 items, each built from the model,
// signed and validated (median of repeated runs, with the schema and the certificate already
// loaded, as in a running program); one RSA-2048 signature with the same key through OpenSSL,
// the floor of any signed document; `xmlsec1 --sign` on the same NFC-e as a separate process.
//
// The same NFC-e signed through an A3 token (a SoftHSM2 token made for the run, reached as the
// program reaches one: TokenStore over p11-kit's proxy), against the bare RSA signature of the
// same key made by SoftHSM through the raw PKCS#11 calls (C_SignInit, C_Sign) in the same run,
// the two timed in turns so both meet the same load of the machine.
//
// Output, one figure per line:
//   nfce_ms <n>
//   nfe990_ms <n>
//   rsa_ms <n>
//   xmlsec_cli_ms <n>
//   ratio <n>                      NFC-e / RSA
//   nfce_a3_ms <n>                 the whole NFC-e (built, signed, validated) through the token
//   sign_a1_ms <n>                 the signature alone over the written NFC-e, A1 key
//   rsa_a3_ms <n>                  one RSA signature through OpenSSL with the token's key
//   sign_a3_ms <n>                 the signature alone over the written NFC-e, token's key
//   pkcs11_rsa_ms <n>              C_SignInit + C_Sign on the token, timed in turns with sign_a3
//   ratio_a3 <n>                   sign_a3 / pkcs11_rsa
//   ratio_a3_rsa <n>               rsa_a3 / pkcs11_rsa: what the layer adds to the token's own work
// Goals: ratio <= 10, nfe990_ms <= 150, ratio_a3 <= 1.5.
//
//   bench_fiscal [runs = 101]
//
// runs: the NFC-e's timed runs; the NF-e takes a fifth of them, the RSA signature twice as many,
// the command line a fifteenth (at least one each).
#include "BenchTiming.h"
#include "SoftHsmToken.h"
#include "platform/core/Version.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalFormat.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/TokenStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <p11-kit/p11-kit.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

using namespace zorv;
using namespace zorv::fiscal;

using zorv::bench::medianMs;

namespace {

bool run(const QString& dir, const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

Endereco address()
{
    Endereco e;
    e.xLgr = QStringLiteral("RUA DAS FLORES");
    e.nro = QStringLiteral("100");
    e.xBairro = QStringLiteral("CENTRO");
    e.cMun = QStringLiteral("3550308");
    e.xMun = QStringLiteral("SAO PAULO");
    e.UF = QStringLiteral("SP");
    e.CEP = QStringLiteral("01001000");
    e.cPais = QStringLiteral("1058");
    e.xPais = QStringLiteral("BRASIL");
    return e;
}

// A document as a builder would fill it: items with ICMS, PIS, COFINS and the IBS/CBS groups.
NFe build(bool nfce, int items)
{
    NFe n;
    InfNFe& inf = n.infNFe;
    Ide& ide = inf.ide;
    ide.cUF = QStringLiteral("35");
    ide.cNF = QStringLiteral("48213575");
    ide.natOp = nfce ? QStringLiteral("VENDA CONSUMIDOR") : QStringLiteral("VENDA DE MERCADORIA");
    ide.mod = nfce ? QStringLiteral("65") : QStringLiteral("55");
    ide.serie = QStringLiteral("1");
    ide.nNF = QStringLiteral("1234");
    ide.dhEmi = formatDateTime(QDateTime(QDate(2026, 12, 5), QTime(10, 15), Qt::OffsetFromUTC, -3 * 3600));
    ide.tpNF = QStringLiteral("1");
    ide.idDest = QStringLiteral("1");
    ide.cMunFG = QStringLiteral("3550308");
    ide.tpImp = nfce ? QStringLiteral("4") : QStringLiteral("1");
    ide.tpEmis = QStringLiteral("1");
    ide.tpAmb = QStringLiteral("2");
    ide.finNFe = QStringLiteral("1");
    ide.indFinal = nfce ? QStringLiteral("1") : QStringLiteral("0");
    ide.indPres = QStringLiteral("1");
    ide.procEmi = QStringLiteral("0");
    ide.verProc = QStringLiteral("Zorv ") + QString::fromLatin1(zorv::VersaoPrograma);
    Emit& e = inf.emitente;
    e.CNPJ = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    e.enderEmit = address();
    e.IE = QStringLiteral("123456789012");
    e.CRT = QStringLiteral("3");
    Dest& d = inf.dest.emplace();
    if (nfce) {
        d.CPF = QStringLiteral("12345678909");
        d.indIEDest = QStringLiteral("9");
    } else {
        d.CNPJ = QStringLiteral("99888777000166");
        d.xNome = QStringLiteral("CLIENTE TESTE LTDA");
        d.enderDest = address();
        d.indIEDest = QStringLiteral("1");
        d.IE = QStringLiteral("987654321098");
    }
    const Money price = Money::parse(QStringLiteral("12.34"), true);
    const Money quantity = Money::parse(QStringLiteral("3"), true);
    const Money total = (price * quantity).rounded(2);
    Money sum;
    for (int i = 1; i <= items; ++i) {
        Det& det = inf.det.emplace_back();
        det.nItem = QString::number(i);
        Prod& p = det.prod;
        p.cProd = QString::number(1000 + i);
        p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
        p.xProd = QStringLiteral("PRODUTO DE TESTE NUMERO %1").arg(i);
        p.NCM = QStringLiteral("09012100");
        p.CFOP = QStringLiteral("5102");
        p.uCom = p.uTrib = QStringLiteral("UN");
        p.qCom = p.qTrib = quantity;
        p.vUnCom = p.vUnTrib = price;
        p.vProd = total;
        p.indTot = QStringLiteral("1");
        Icms& icms = det.imposto.ICMS.emplace();
        icms.group = QStringLiteral("ICMS00");
        icms.orig = QStringLiteral("0");
        icms.CST = QStringLiteral("00");
        icms.modBC = QStringLiteral("3");
        icms.vBC = total;
        icms.pICMS = Money(18);
        icms.vICMS = Decimal(total.percent(Money(18)), 2);
        Pis& pis = det.imposto.PIS.emplace();
        pis.group = QStringLiteral("PISNT");
        pis.CST = QStringLiteral("07");
        Cofins& cofins = det.imposto.COFINS.emplace();
        cofins.group = QStringLiteral("COFINSNT");
        cofins.CST = QStringLiteral("07");
        IbsCbs& r = det.imposto.IBSCBS.emplace();
        r.CST = QStringLiteral("000");
        r.cClassTrib = QStringLiteral("000001");
        GIbsCbs& g = r.gIBSCBS.emplace();
        g.vBC = total;
        g.gIBSUF.pIBSUF = Money::parse(QStringLiteral("0.1"), true);
        g.gIBSUF.vIBSUF = Decimal(total.percent(Money::parse(QStringLiteral("0.1"), true)), 2);
        g.gIBSMun.pIBSMun = Money();
        g.vIBS = g.gIBSUF.vIBSUF;
        g.gCBS.pCBS = Money::parse(QStringLiteral("0.9"), true);
        g.gCBS.vCBS = Decimal(total.percent(Money::parse(QStringLiteral("0.9"), true)), 2);
        sum += total;
    }
    IcmsTot& t = inf.total.ICMSTot;
    t.vBC = sum;
    t.vICMS = Decimal(sum.percent(Money(18)), 2);
    t.vProd = sum;
    t.vNF = sum;
    inf.transp.modFrete = QStringLiteral("9");
    DetPag& pag = inf.pag.detPag.emplace_back();
    pag.tPag = QStringLiteral("01");
    pag.vPag = sum;
    return n;
}

// The bare signature through PKCS#11: the token's private key found by its class, then
// C_SignInit/C_Sign with RSA PKCS#1 v1.5 over SHA-1 (what the document's signature uses), on
// one session logged in once.
class RawPkcs11 {
public:
    RawPkcs11(const QString& module, const QByteArray& pin)
    {
        f = p11_kit_module_load(module.toLocal8Bit().constData(), 0);
        if (!f || p11_kit_module_initialize(f) != CKR_OK) return;
        initialised = true;
        CK_SLOT_ID slotIds[16];
        CK_ULONG count = 16;
        if (f->C_GetSlotList(CK_TRUE, slotIds, &count) != CKR_OK || count == 0
            || f->C_OpenSession(slotIds[0], CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK)
            return;
        const CK_RV login = f->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(pin.constData())),
                                       CK_ULONG(pin.size()));
        CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
        CK_ATTRIBUTE find[] = {{CKA_CLASS, &keyClass, sizeof keyClass}};
        CK_ULONG found = 0;
        if ((login == CKR_OK || login == CKR_USER_ALREADY_LOGGED_IN) && f->C_FindObjectsInit(session, find, 1) == CKR_OK) {
            f->C_FindObjects(session, &key, 1, &found);
            f->C_FindObjectsFinal(session);
        }
        ready = found == 1;
    }
    ~RawPkcs11()
    {
        if (session) f->C_CloseSession(session);
        if (initialised) p11_kit_module_finalize(f);
        if (f) p11_kit_module_release(f);
    }
    bool ok() const { return ready; }
    bool sign(const QByteArray& message)
    {
        unsigned char sig[512];
        CK_ULONG len = sizeof sig;
        CK_MECHANISM mechanism{CKM_SHA1_RSA_PKCS, nullptr, 0};
        return f->C_SignInit(session, &mechanism, key) == CKR_OK
               && f->C_Sign(session, reinterpret_cast<CK_BYTE*>(const_cast<char*>(message.constData())), CK_ULONG(message.size()),
                            sig, &len)
                      == CKR_OK;
    }

private:
    CK_FUNCTION_LIST* f = nullptr;
    bool initialised = false;
    bool ready = false;
    CK_SESSION_HANDLE session = 0;
    CK_OBJECT_HANDLE key = 0;
};

// Medians of two kinds of work timed in turns, so both meet the same load of the machine.
std::pair<double, double> medianPairMs(int runs, const std::function<void()>& a, const std::function<void()>& b)
{
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        a();
        ta.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        b();
        tb.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 101;
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString subject = QStringLiteral("/C=BR/O=Teste/CN=EMPRESA TESTE LTDA:11222333000181");
    if (!run(d, QStringLiteral("openssl"),
             {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "30", "-subj",
              subject})
        || !run(d, QStringLiteral("openssl"),
                {"pkcs12", "-export", "-inkey", "key.pem", "-in", "cert.pem", "-out", "cert.pfx", "-passout", "pass:1234"}))
        return 1;

    const Certificate certificate = Certificate::fromPfxFile(d + QStringLiteral("/cert.pfx"), "1234");
    const Signer signer(certificate);
    NfceSettings nfce;
    nfce.cscId = QStringLiteral("1");
    nfce.csc = QStringLiteral("SEU-CODIGO-CSC-CONTRIBUINTE-36-CARACTERES");
    SchemaValidator::preload(QStringLiteral("nfe_v4.00.xsd"));

    const auto nfceOnce = [&] {
        NFe doc = build(true, 10);
        DocumentSigner::sign(doc, signer, nfce);
    };
    const auto nfeOnce = [&] {
        NFe doc = build(false, 990);
        DocumentSigner::sign(doc, signer);
    };
    nfceOnce(); // warm-up: providers, tables, first allocations
    nfeOnce();
    const double nfceMs = medianMs(runs, nfceOnce);
    const double nfeMs = medianMs(std::max(1, runs / 5), nfeOnce);

    const QByteArray message = NFeXml::write(build(true, 10));
    const double rsaMs = medianMs(2 * runs, [&] {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[512];
        size_t len = sizeof sig;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, certificate.privateKey());
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(ctx);
    });

    // The same NFC-e as a template for the command line: the document with an empty
    // signature of the same algorithms.
    NFe doc = build(true, 10);
    DocumentSigner::sign(doc, signer, nfce, false);
    QByteArray xml = NFeXml::write(doc);
    const qsizetype sigStart = xml.indexOf("<Signature");
    xml = xml.left(sigStart)
          + "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
            "<Reference URI=\"#"
          + doc.infNFe.Id.toUtf8()
          + "\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference>"
            "</SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature></NFe>";
    QFile tmpl(d + QStringLiteral("/template.xml"));
    tmpl.open(QIODevice::WriteOnly);
    tmpl.write(xml);
    tmpl.close();
    bool cliOk = true;
    const double cliMs = medianMs(std::max(1, runs / 15), [&] {
        cliOk = cliOk
                && run(d, QStringLiteral("xmlsec1"),
                       {"--sign", "--id-attr:Id", "infNFe", "--pkcs12", "cert.pfx", "--pwd", "1234", "--output", "signed.xml",
                        "template.xml"});
    });

    std::printf("nfce_ms %.3f\n", nfceMs);
    std::printf("nfe990_ms %.3f\n", nfeMs);
    std::printf("rsa_ms %.3f\n", rsaMs);
    if (cliOk)
        std::printf("xmlsec_cli_ms %.3f\n", cliMs);
    else
        std::printf("xmlsec_cli_ms n/a\n");
    std::printf("ratio %.2f\n", nfceMs / rsaMs);

    // A3: the same certificate and key on a SoftHSM2 token.
    try {
        zorv::test::SoftHsmToken token;
        token.initToken();
        QFile pfx(d + QStringLiteral("/cert.pfx"));
        pfx.open(QIODevice::ReadOnly);
        token.importPfx(pfx.readAll(), "1234");
        double a3Ms = -1, nfceA3Ms = -1, a1SignMs = -1, evpA3Ms = -1, rawMs = -1;
        // The NFC-e as written before its signature.
        NFe unsignedDoc = build(true, 10);
        DocumentSigner::sign(unsignedDoc, signer, nfce, false);
        unsignedDoc.signature = {};
        const QByteArray unsigned_ = NFeXml::write(unsignedDoc);
        {
            TokenStore store;
            store.setPinPrompt([&](const PinRequest&) { return std::optional<QByteArray>(token.pin()); });
            const Signer tokenSigner(store.open(certificate.serialNumber()));
            const auto a3Once = [&] {
                NFe doc = build(true, 10);
                DocumentSigner::sign(doc, tokenSigner, nfce);
            };
            a3Once();
            nfceA3Ms = medianMs(runs, a3Once);
            // The signature alone over the NFC-e already written, in turns with the raw PKCS#11
            // signature of the same key on the same token.
            const QString id = unsignedDoc.infNFe.Id;
            RawPkcs11 raw(zorv::test::SoftHsmToken::softHsmModule(), token.pin());
            if (raw.ok()) {
                bool rawOk = true;
                std::tie(a3Ms, rawMs) = medianPairMs(
                    2 * runs, [&] { tokenSigner.signElement(unsigned_, id); }, [&] { rawOk = raw.sign(unsigned_) && rawOk; });
                if (!rawOk) rawMs = -1;
            }
            a1SignMs = medianMs(2 * runs, [&] { signer.signElement(unsigned_, id); });
            evpA3Ms = medianMs(2 * runs, [&] {
                EVP_MD_CTX* ctx = EVP_MD_CTX_new();
                unsigned char sig[512];
                size_t len = sizeof sig;
                EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, tokenSigner.certificate().privateKey());
                EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.constData()),
                               size_t(message.size()));
                EVP_MD_CTX_free(ctx);
            });
        }
        std::printf("nfce_a3_ms %.3f\n", nfceA3Ms);
        std::printf("sign_a1_ms %.3f\n", a1SignMs);
        std::printf("rsa_a3_ms %.3f\n", evpA3Ms);
        std::printf("sign_a3_ms %.3f\n", a3Ms);
        if (rawMs > 0) {
            std::printf("pkcs11_rsa_ms %.3f\n", rawMs);
            std::printf("ratio_a3 %.2f\n", a3Ms / rawMs);
            if (evpA3Ms > 0) std::printf("ratio_a3_rsa %.2f\n", evpA3Ms / rawMs);
        } else {
            std::printf("pkcs11_rsa_ms n/a\nratio_a3 n/a\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "A3: %s\n", e.what());
        std::printf("sign_a3_ms n/a\npkcs11_rsa_ms n/a\nratio_a3 n/a\n");
    }
    return 0;
}
