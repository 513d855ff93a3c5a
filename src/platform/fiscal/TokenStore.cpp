// libp11 hands the token's RSA keys out as OpenSSL RSA objects with its own method; marking
// them (below) takes the RSA calls OpenSSL 3 lists as deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/fiscal/TokenStore.h"

#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <libp11.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <vector>

#ifndef ZORV_P11_KIT_PROXY
#define ZORV_P11_KIT_PROXY "p11-kit-proxy.so"
#endif

namespace zorv::fiscal {

namespace {

// PKCS#11 return values the messages tell apart (pkcs11t.h).
constexpr unsigned long kCkrPinIncorrect = 0xA0;
constexpr unsigned long kCkrPinInvalid = 0xA1;
constexpr unsigned long kCkrPinLenRange = 0xA2;
constexpr unsigned long kCkrPinExpired = 0xA3;
constexpr unsigned long kCkrPinLocked = 0xA4;
constexpr unsigned long kCkrUserAlreadyLoggedIn = 0x100;
constexpr unsigned long kCkrTokenNotPresent = 0xE0;
constexpr unsigned long kCkrDeviceRemoved = 0x32;

// The PKCS#11 code libp11 left on OpenSSL's error queue for the last failure (0 when none),
// and the queue emptied.
unsigned long lastCkr()
{
    unsigned long code = 0;
    while (const unsigned long e = ERR_get_error())
        if (int(ERR_GET_LIB(e)) == ERR_get_CKR_code()) code = ERR_GET_REASON(e);
    return code;
}

QString text(const char* s)
{
    return s ? QString::fromUtf8(s).trimmed() : QString();
}

QString defaultModule()
{
    const QByteArray env = qgetenv("ZORV_PKCS11_MODULE");
    return env.isEmpty() ? QStringLiteral(ZORV_P11_KIT_PROXY) : QString::fromLocal8Bit(env);
}

CertificateError tokenNotFound(const QString& serial)
{
    return CertificateError(CertificateError::Kind::TokenNotFound,
                            QStringLiteral("Certificado digital A3 (série %1) não encontrado. Verifique se o token ou "
                                           "cartão está conectado ao computador e se o driver (módulo PKCS#11) do "
                                           "fabricante está instalado.")
                                .arg(serial));
}

// xmlsec (OpenSSL 3) decides whether a key can sign by asking it for its private exponent,
// which a token's key never gives. The handle gets a placeholder exponent so it is taken for
// what it is, a private key; no operation uses it, since every private operation of the key
// goes through libp11's method to the token.
void markAsPrivate(EVP_PKEY* pkey)
{
    RSA* rsa = EVP_PKEY_get1_RSA(pkey);
    if (!rsa) return;
    if (!RSA_get0_d(rsa)) RSA_set0_key(rsa, nullptr, nullptr, BN_dup(BN_value_one()));
    RSA_free(rsa);
}

} // namespace

QString normalisedSerial(const QString& serial)
{
    QString out;
    for (QChar c : serial.toUpper())
        if (c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))) out += c;
    while (out.size() > 1 && out.startsWith(QLatin1Char('0'))) out.remove(0, 1);
    return out;
}

// The loaded module with its slots. Shared with every Certificate opened from it, so a key
// stays usable while a copy of its certificate lives, even after the store forgot it.
//
// Each look at the slots is a new list: libp11 ends every session of a slot (and so its
// login) when a list holding it is released, and the keys of opened certificates live in
// those lists. Earlier lists are therefore kept until the module is unloaded.
struct Module {
    PKCS11_CTX* ctx = nullptr;
    struct SlotList {
        PKCS11_SLOT* first = nullptr;
        unsigned int count = 0;
    };
    std::vector<SlotList> lists;
    PKCS11_SLOT* slotList = nullptr; // the latest
    unsigned int count = 0;
    ~Module()
    {
        if (!ctx) return;
        for (auto it = lists.rbegin(); it != lists.rend(); ++it) PKCS11_release_all_slots(ctx, it->first, it->count);
        PKCS11_CTX_unload(ctx);
        PKCS11_CTX_free(ctx);
    }
};

struct TokenStore::Impl {
    QString modulePath;
    PinPrompt prompt;
    QMutex mutex;
    std::shared_ptr<Module> module;
    struct Opened {
        Certificate certificate;
        PKCS11_SLOT* slot = nullptr;
    };
    QMap<QString, Opened> opened; // by normalised serial

    void load()
    {
        if (module) return;
        initFiscalLibraries();
        auto m = std::make_shared<Module>();
        m->ctx = PKCS11_CTX_new();
        const QByteArray path = modulePath.toLocal8Bit();
        if (!m->ctx || PKCS11_CTX_load(m->ctx, path.constData()) != 0) {
            ERR_clear_error();
            if (m->ctx) PKCS11_CTX_free(m->ctx);
            m->ctx = nullptr;
            throw CertificateError(CertificateError::Kind::TokenNotFound,
                                   QStringLiteral("Não foi possível carregar o módulo PKCS#11 \"%1\" para ler "
                                                  "certificados A3. Instale o pacote p11-kit e o driver do "
                                                  "token ou cartão.")
                                       .arg(modulePath));
        }
        module = std::move(m);
    }

    // The slots as they are now (a token plugged in or removed since the last look).
    void refresh()
    {
        load();
        PKCS11_SLOT* found = nullptr;
        unsigned int count = 0;
        if (PKCS11_enumerate_slots(module->ctx, &found, &count) != 0 || !found) {
            ERR_clear_error();
            module->slotList = nullptr;
            module->count = 0;
            return;
        }
        module->lists.push_back({found, count});
        module->slotList = found;
        module->count = count;
    }

    struct Found {
        PKCS11_SLOT* slot = nullptr;
        PKCS11_CERT* cert = nullptr;
    };

    template <typename F>
    void forEachCertificate(F&& f)
    {
        for (unsigned int i = 0; i < module->count; ++i) {
            PKCS11_SLOT* slot = &module->slotList[i];
            if (!slot->token || !slot->token->initialized) continue;
            PKCS11_CERT* certs = nullptr;
            unsigned int n = 0;
            if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0) {
                ERR_clear_error();
                continue;
            }
            for (unsigned int j = 0; j < n; ++j)
                if (certs[j].x509 && !f(slot, &certs[j])) return;
        }
    }

    Found find(const QString& serial)
    {
        Found found;
        forEachCertificate([&](PKCS11_SLOT* slot, PKCS11_CERT* cert) {
            const Certificate c = Certificate::fromKeyHandle(X509_dup(cert->x509), nullptr, nullptr);
            if (normalisedSerial(c.serialNumber()) != serial) return true;
            found = {slot, cert};
            return false;
        });
        return found;
    }

    // A logged-in certificate whose token is still there and still logged in.
    std::optional<Certificate> stillOpen(const QString& serial)
    {
        auto it = opened.find(serial);
        if (it == opened.end()) return std::nullopt;
        int loggedIn = 0;
        if (PKCS11_is_logged_in(it->slot, 0, &loggedIn) == 0 && loggedIn) return it->certificate;
        ERR_clear_error();
        opened.erase(it); // removed, or logged out by someone else: look again
        return std::nullopt;
    }

    void login(PKCS11_SLOT* slot, const Certificate& c)
    {
        PKCS11_TOKEN* token = slot->token;
        int loggedIn = 0;
        if (!token->loginRequired || (PKCS11_is_logged_in(slot, 0, &loggedIn) == 0 && loggedIn)) return;
        ERR_clear_error();
        const QString label = text(token->label);
        if (token->userPinLocked)
            throw CertificateError(CertificateError::Kind::PinLocked,
                                   QStringLiteral("O PIN do token/cartão \"%1\" está bloqueado. Desbloqueie-o com o "
                                                  "PUK no programa do fabricante antes de emitir documentos.")
                                       .arg(label));
        PinRequest request{label, c.commonName(), token->userPinCountLow != 0, token->userPinFinalTry != 0};
        std::optional<QByteArray> pin = prompt ? prompt(request) : std::nullopt;
        if (!pin)
            throw CertificateError(CertificateError::Kind::PinCancelled,
                                   QStringLiteral("O PIN do certificado digital A3 não foi informado."));
        pin->append('\0');
        const int rc = PKCS11_login(slot, 0, pin->constData());
        OPENSSL_cleanse(pin->data(), size_t(pin->size()));
        if (rc == 0) return;
        const unsigned long ckr = lastCkr();
        switch (ckr) {
        case kCkrUserAlreadyLoggedIn: return;
        case kCkrPinLocked:
            throw CertificateError(CertificateError::Kind::PinLocked,
                                   QStringLiteral("O PIN do token/cartão \"%1\" está bloqueado. Desbloqueie-o com o "
                                                  "PUK no programa do fabricante antes de emitir documentos.")
                                       .arg(label));
        case kCkrPinIncorrect:
        case kCkrPinInvalid:
        case kCkrPinLenRange:
            throw CertificateError(CertificateError::Kind::WrongPin,
                                   QStringLiteral("PIN incorreto para o token/cartão \"%1\". Atenção: após algumas "
                                                  "tentativas erradas o cartão é bloqueado.")
                                       .arg(label));
        case kCkrPinExpired:
            throw CertificateError(CertificateError::Kind::WrongPin,
                                   QStringLiteral("O PIN do token/cartão \"%1\" expirou. Troque-o no programa do "
                                                  "fabricante.")
                                       .arg(label));
        case kCkrTokenNotPresent:
        case kCkrDeviceRemoved: throw tokenNotFound(normalisedSerial(c.serialNumber()));
        default:
            throw CertificateError(
                CertificateError::Kind::TokenNotFound,
                QStringLiteral("O token/cartão \"%1\" recusou o acesso (código PKCS#11 0x%2).").arg(label).arg(ckr, 0, 16));
        }
    }
};

TokenStore::TokenStore(QString modulePath) : d(std::make_unique<Impl>())
{
    d->modulePath = modulePath.isEmpty() ? defaultModule() : std::move(modulePath);
}

TokenStore::~TokenStore()
{
    close();
}

namespace {
QMutex g_sharedMutex;
// Never destroyed at exit: the drivers' own static objects may be gone by then, and finalising
// a module after them crashes (SoftHSM does). The system ends the sessions with the process.
TokenStore* g_shared = nullptr;
PinPrompt g_sharedPrompt;
} // namespace

TokenStore& TokenStore::shared()
{
    QMutexLocker lock(&g_sharedMutex);
    if (!g_shared) {
        g_shared = new TokenStore();
        g_shared->setPinPrompt(g_sharedPrompt);
    }
    return *g_shared;
}

void TokenStore::resetShared()
{
    QMutexLocker lock(&g_sharedMutex);
    delete g_shared;
    g_shared = nullptr;
}

QString TokenStore::modulePath() const
{
    return d->modulePath;
}

void TokenStore::setPinPrompt(PinPrompt prompt)
{
    if (this == g_shared) g_sharedPrompt = prompt;
    QMutexLocker lock(&d->mutex);
    d->prompt = std::move(prompt);
}

QList<TokenCertificate> TokenStore::certificates()
{
    QMutexLocker lock(&d->mutex);
    d->refresh();
    QList<TokenCertificate> out;
    d->forEachCertificate([&](PKCS11_SLOT* slot, PKCS11_CERT* cert) {
        out.append({Certificate::fromKeyHandle(X509_dup(cert->x509), nullptr, nullptr), text(slot->token->label),
                    text(slot->token->serialnr)});
        return true;
    });
    return out;
}

TokenCertificate TokenStore::find(const QString& serial)
{
    const QString wanted = normalisedSerial(serial);
    QMutexLocker lock(&d->mutex);
    d->refresh();
    const Impl::Found found = d->find(wanted);
    if (!found.slot) throw tokenNotFound(serial.trimmed());
    return {Certificate::fromKeyHandle(X509_dup(found.cert->x509), nullptr, nullptr), text(found.slot->token->label),
            text(found.slot->token->serialnr)};
}

Certificate TokenStore::open(const QString& serial, const QString& companyCnpj)
{
    const QString wanted = normalisedSerial(serial);
    QMutexLocker lock(&d->mutex);
    d->load();
    if (std::optional<Certificate> c = d->stillOpen(wanted)) {
        c->ensureValidAt();
        c->ensureOwnedBy(companyCnpj);
        return *c;
    }
    d->refresh();
    const Impl::Found found = d->find(wanted);
    if (!found.slot) throw tokenNotFound(serial.trimmed());
    // The certificate is public: what it says is checked before the PIN costs a try.
    const Certificate plain = Certificate::fromKeyHandle(X509_dup(found.cert->x509), nullptr, nullptr);
    plain.ensureValidAt();
    plain.ensureOwnedBy(companyCnpj);
    d->login(found.slot, plain);

    PKCS11_KEY* key = PKCS11_find_key(found.cert);
    EVP_PKEY* pkey = key ? PKCS11_get_private_key(key) : nullptr;
    if (!pkey) {
        ERR_clear_error();
        throw CertificateError(CertificateError::Kind::NoPrivateKey,
                               QStringLiteral("O token/cartão \"%1\" não tem a chave privada do certificado \"%2\".")
                                   .arg(text(found.slot->token->label), plain.commonName()));
    }
    markAsPrivate(pkey);
    Certificate c = Certificate::fromKeyHandle(X509_dup(found.cert->x509), pkey, d->module);
    d->opened.insert(wanted, {c, found.slot});
    return c;
}

void TokenStore::close()
{
    QMutexLocker lock(&d->mutex);
    if (d->module) {
        for (const Impl::Opened& o : std::as_const(d->opened)) {
            int loggedIn = 0;
            if (PKCS11_is_logged_in(o.slot, 0, &loggedIn) == 0 && loggedIn) PKCS11_logout(o.slot);
        }
        ERR_clear_error();
    }
    d->opened.clear();
    d->module.reset();
}

} // namespace zorv::fiscal
