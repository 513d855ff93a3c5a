#pragma once
// Detached Ed25519 signatures (OpenSSL): the check that a text was signed with the private half
// of a public key, as `openssl pkeyutl -sign -rawin` signs it (64 bytes, the message whole, no
// digest of ours in between).
#include <QByteArray>

namespace zorv::ed25519 {

// True when `signature` is the signature of `message` by the holder of `publicKeyPem`'s private
// key. `publicKeyPem` is a "PUBLIC KEY" PEM block (SubjectPublicKeyInfo), as
// `openssl pkey -pubout` writes it. A signature of any other length, or made by another key or
// over other bytes, gives false. Throws ArgumentError when the key is not an Ed25519 public key:
// that is a fault of the caller, never of the message checked.
bool verify(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature);

} // namespace zorv::ed25519
