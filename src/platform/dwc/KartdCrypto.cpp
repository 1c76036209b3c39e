#include "platform/dwc/KartdCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace kartd {

Digest Sha256(const void* data, size_t size)
{
    Digest digest{};
    SHA256(static_cast<const unsigned char*>(data), size, digest.data());
    return digest;
}

Digest HmacSha256(const void* key, size_t keySize, const void* data, size_t size)
{
    Digest digest{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key, static_cast<int>(keySize), static_cast<const unsigned char*>(data), size, digest.data(),
         &length);
    return digest;
}

bool SecureRandom(void* out, size_t size)
{
    return RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) == 1;
}

bool DigestsEqual(const Digest& a, const Digest& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

} // namespace kartd
