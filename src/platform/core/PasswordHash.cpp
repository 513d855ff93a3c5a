/*
 * Turns a password into one self-describing Argon2id text and checks passwords against such texts.
 * hash() draws a fresh salt on each call, so two hashes of one password differ and must be
 * compared through verify(), not as strings. verify() reads salt and costs from the stored text,
 * which is why it takes no Cost.
 */
#include "PasswordHash.h"

#include "Exceptions.h"

#include <QByteArray>

#include <argon2.h>
#include <openssl/rand.h>

namespace zorv::password {

namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

} // namespace

QString hash(const QString& password, const Cost& cost)
{
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, int(sizeof salt)) != 1) throw Exception(QStringLiteral("Não foi possível gerar o sal da senha."));
    const QByteArray plain = password.toUtf8();
    // The length includes the terminating zero; the conversion at the end stops there.
    const size_t size = argon2_encodedlen(cost.passes, cost.memoryKiB, cost.lanes, kSaltBytes, kHashBytes, Argon2_id);
    QByteArray encoded(qsizetype(size), '\0');
    const int rc = argon2id_hash_encoded(cost.passes, cost.memoryKiB, cost.lanes, plain.constData(), size_t(plain.size()), salt,
                                         kSaltBytes, kHashBytes, encoded.data(), size);
    if (rc != ARGON2_OK)
        throw Exception(
            QStringLiteral("Não foi possível gerar o hash da senha: %1").arg(QString::fromLatin1(argon2_error_message(rc))));
    return QString::fromLatin1(encoded.constData());
}

bool isHash(const QString& stored)
{
    // Looks at the prefix only: a damaged text may pass here and still fail in verify().
    return stored.startsWith(QLatin1String("$argon2id$v="));
}

bool verify(const QString& password, const QString& stored)
{
    if (!isHash(stored)) return false;
    const QByteArray plain = password.toUtf8();
    const QByteArray encoded = stored.toLatin1();
    return argon2id_verify(encoded.constData(), plain.constData(), size_t(plain.size())) == ARGON2_OK;
}

} // namespace zorv::password
