/*
 * Verifies detached signatures through OpenSSL. verify parses the PEM key anew at each call,
 * confirms its type, checks the signature's length and then runs a one-shot verification. Trouble
 * with the key throws, whereas a signature that does not match gives false. The deleters let
 * unique_ptr free the OpenSSL objects on the throwing paths too, and the error queue is cleared so
 * that a failure here does not surface in a later OpenSSL call.
 */
#include "Ed25519.h"

#include "Exceptions.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace zorv::ed25519 {

namespace {

constexpr int kSignatureSize = 64;

struct FreeBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeMdContext {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::unique_ptr<EVP_PKEY, FreeKey> readPublicKey(const QByteArray& pem)
{
    // This BIO reads the caller's bytes in place without copying them, so pem must outlive it;
    // both uses end within this function.
    std::unique_ptr<BIO, FreeBio> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio) throw OutOfMemoryError(QStringLiteral("Memória insuficiente para ler a chave pública."));
    std::unique_ptr<EVP_PKEY, FreeKey> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    if (!key) throw ArgumentError(QStringLiteral("A chave pública informada não é uma chave PEM válida."));
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw ArgumentError(QStringLiteral("A chave pública informada não é uma chave Ed25519."));
    return key;
}

} // namespace

bool verify(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature)
{
    // The key is read before the signature is looked at, so a bad key throws even when the
    // signature has the wrong length.
    const auto key = readPublicKey(publicKeyPem);
    if (signature.size() != kSignatureSize) return false;
    std::unique_ptr<EVP_MD_CTX, FreeMdContext> ctx(EVP_MD_CTX_new());
    if (!ctx) throw OutOfMemoryError(QStringLiteral("Memória insuficiente para conferir uma assinatura."));
    // Ed25519 signs the message itself: no digest is named.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        ERR_clear_error();
        throw ArgumentError(QStringLiteral("A chave pública informada não serve para conferir assinaturas."));
    }
    const int ok =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    ERR_clear_error();
    // The call can also return values other than 0 and 1 on errors, so only an exact 1 counts as a
    // match.
    return ok == 1;
}

} // namespace zorv::ed25519
