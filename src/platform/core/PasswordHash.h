#pragma once
// Password hashing for passwords that are only ever checked, never read back: Argon2id
// (libargon2), with a random 16-byte salt, in the standard encoded form
// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>" (unpadded Base64). The cost
// travels inside the text, so a text made with other costs still verifies.
#include <QString>

namespace zorv::password {

// The costs of new hashes: 64 MiB, 3 passes, one lane (a few tenths of a second here).
struct Cost {
    unsigned memoryKiB = 65536;
    unsigned passes = 3;
    unsigned lanes = 1;
};

// A new encoded hash of the password's UTF-8 bytes. Throws zorv::Exception when the hash
// cannot be computed (out of memory).
QString hash(const QString& password, const Cost& cost = {});

// The text has the encoded form hash() writes (any costs).
bool isHash(const QString& stored);

// The password matches the encoded hash; false for a text that is no hash.
bool verify(const QString& password, const QString& stored);

} // namespace zorv::password
