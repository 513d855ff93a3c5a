#include "platform/fiscal/FiscalInit.h"

#include "platform/fiscal/XmlDoc.h"

#include <QString>
#include <libxml/parser.h>
#include <openssl/provider.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/io.h>
#include <xmlsec/xmlsec.h>

#include <cstdlib>
#include <mutex>

namespace zorv::fiscal {

namespace {

void xmlsecError(const char* /*file*/, int /*line*/, const char* /*func*/, const char* /*errorObject*/, const char* errorSubject,
                 int reason, const char* msg)
{
    XmlErrorCapture* capture = XmlErrorCapture::current();
    if (!capture) return;
    QString text;
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i) != nullptr; ++i) {
        if (xmlSecErrorsGetCode(i) == reason) {
            text = QString::fromUtf8(xmlSecErrorsGetMsg(i));
            break;
        }
    }
    QString detail = msg ? QString::fromUtf8(msg) : QString();
    if (errorSubject && *errorSubject) detail = QString::fromUtf8(errorSubject) + QStringLiteral(": ") + detail;
    capture->add(detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QStringLiteral(")"));
}

} // namespace

void initFiscalLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading a provider explicitly stops OpenSSL from loading "default" by itself, so
        // both are loaded; a missing legacy module only means RC2-40 files will not open.
        static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        // What is loaded here is unloaded at exit: OpenSSL's own clean-up (which runs after
        // this) leaves a provider alone while a load holds it, with the legacy module's library
        // context inside.
        std::atexit([] {
            if (legacy) OSSL_PROVIDER_unload(legacy);
            if (standard) OSSL_PROVIDER_unload(standard);
        });
        xmlInitParser();
        xmlSecInit();
        xmlSecCryptoAppInit(nullptr);
        xmlSecCryptoInit();
        // References are resolved inside the document only; no reader of files or URLs.
        xmlSecIOCleanupCallbacks();
        xmlSecBase64SetDefaultLineSize(1 << 20);
        xmlSecErrorsSetCallback(xmlsecError);
    });
}

} // namespace zorv::fiscal
