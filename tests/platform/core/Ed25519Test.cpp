// Detached Ed25519 signatures: what the check accepts and what it refuses, with key pairs made
// here by OpenSSL.
#include "platform/core/Ed25519.h"
#include "platform/core/Exceptions.h"
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

using namespace zorv;

namespace {

// An OpenSSL key and its public half as PEM text, the form in which verify() takes it. Copies
// share the same key, which is freed with the last of them.
struct KeyPair {
    std::shared_ptr<EVP_PKEY> key;
    QByteArray publicPem;

    // The bits are passed on only when given: EVP_PKEY_Q_keygen reads an extra size_t for RSA and
    // none for ED25519. As the function is variadic, the type must be exactly size_t.
    static KeyPair make(const char* algorithm, size_t bits = 0)
    {
        KeyPair k;
        k.key.reset(bits ? EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm, bits) : EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm),
                    EVP_PKEY_free);
        EXPECT_TRUE(k.key);
        BIO* bio = BIO_new(BIO_s_mem());
        EXPECT_EQ(PEM_write_bio_PUBKEY(bio, k.key.get()), 1);
        char* data = nullptr;
        // The pointer refers to memory that belongs to the BIO, so the text is copied before the
        // BIO is freed.
        const long n = BIO_get_mem_data(bio, &data);
        k.publicPem = QByteArray(data, int(n));
        BIO_free(bio);
        return k;
    }

    QByteArray sign(const QByteArray& message) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing; OpenSSL requires it to be null
        // here.
        EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key.get()), 1);
        size_t n = 0;
        const auto* m = reinterpret_cast<const unsigned char*>(message.constData());
        // The first call, without a buffer, only asks for the size; the second one signs.
        EXPECT_EQ(EVP_DigestSign(ctx, nullptr, &n, m, size_t(message.size())), 1);
        QByteArray out(qsizetype(n), '\0');
        EXPECT_EQ(EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, m, size_t(message.size())), 1);
        EVP_MD_CTX_free(ctx);
        return out;
    }
};

} // namespace

TEST(Ed25519, OnlyTheKeysOwnSignatureOfTheSameBytesPasses)
{
    const KeyPair mine = KeyPair::make("ED25519");
    const KeyPair other = KeyPair::make("ED25519");
    const QByteArray message = "6.0.1\nhttps://exemplo.com.br/zorv/pacote.zip\n";
    const QByteArray good = mine.sign(message);
    // The cases below build signatures of 63 and 65 bytes from this one, so its length must be
    // right first.
    ASSERT_EQ(good.size(), 64);

    QByteArray flipped = good;
    flipped[10] = char(flipped[10] ^ 0x01);
    QByteArray otherMessage = message;
    // The message starts with "6", so this changes exactly one byte and keeps the length.
    otherMessage[0] = '9';

    const struct {
        const char* what;
        QByteArray key, message, signature;
        bool valid;
    } cases[] = {
        {"its own signature", mine.publicPem, message, good, true},
        {"an empty message signed", mine.publicPem, QByteArray(), mine.sign(QByteArray()), true},
        {"one bit of the signature changed", mine.publicPem, message, flipped, false},
        {"one byte of the message changed", mine.publicPem, otherMessage, good, false},
        {"a line break added", mine.publicPem, message + "\n", good, false},
        {"signed by another key", mine.publicPem, message, other.sign(message), false},
        {"checked with another key", other.publicPem, message, good, false},
        {"no signature", mine.publicPem, message, QByteArray(), false},
        {"signature cut short", mine.publicPem, message, good.left(63), false},
        {"signature with a byte more", mine.publicPem, message, good + '\0', false},
        {"signature as text", mine.publicPem, message, good.toBase64(), false},
        {"zeros", mine.publicPem, message, QByteArray(64, '\0'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ed25519::verify(c.key, c.message, c.signature), c.valid) << c.what;
}

TEST(Ed25519, AKeyThatIsNoEd25519PublicKeyIsTheCallersFault)
{
    const QByteArray message = "x";
    const QByteArray signature(64, 'a');
    const KeyPair rsa = KeyPair::make("RSA", 2048);
    // An empty key, a PEM frame around unusable content, and a real key of the wrong kind. Each
    // must throw and not return false, so that a wrongly configured key is not mistaken for a bad
    // signature.
    for (const QByteArray& key :
         {QByteArray(), QByteArray("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"), rsa.publicPem})
        EXPECT_THROW(ed25519::verify(key, message, signature), ArgumentError) << key.toStdString();
}
