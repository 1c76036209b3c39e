/*
 * Supplies the hashes, random bytes, constant-time comparison and Ed25519 signatures used by the
 * service and its client. Everything but SecureRandom goes through the functions that Crypto()
 * gives access to. The Ed25519 calls build their key and context objects afresh each time and hold
 * them in owning pointers, so every early exit frees them.
 */
#include "platform/dwc/KartdCrypto.h"

#include <errno.h>
#include <sys/random.h>

#include <memory>

#include "platform/dwc/CryptoLibrary.h"

namespace kartd {

Digest Sha256(const void* data, size_t size)
{
    Digest digest{};
    Crypto().SHA256(static_cast<const unsigned char*>(data), size, digest.data());
    return digest;
}

Digest HmacSha256(const void* key, size_t keySize, const void* data, size_t size)
{
    Digest digest{};
    unsigned int length = 0;
    Crypto().HMAC(Crypto().EVP_sha256(), key, static_cast<int>(keySize), static_cast<const unsigned char*>(data), size,
                  digest.data(), &length);
    return digest;
}

bool SecureRandom(void* out, size_t size)
{
    // The kernel's generator, which needs no library: a run that stays
    // offline still makes its console's keys.
    auto* bytes = static_cast<uint8_t*>(out);
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it has: 256 of 300 leaves 44 to fetch. On false, the buffer may be
    // partly filled and must not be used.
    for (size_t done = 0; done < size;) {
        const ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0 && errno != EINTR)
            return false;
        if (got > 0)
            done += static_cast<size_t>(got);
    }
    return true;
}

bool BytesEqual(const void* a, const void* b, size_t size) { return Crypto().CRYPTO_memcmp(a, b, size) == 0; }

bool DigestsEqual(const Digest& a, const Digest& b) { return BytesEqual(a.data(), b.data(), a.size()); }

namespace {

// Frees an EVP key or context when it goes.
struct KeyDeleter {
    // Two overloads let one deleter serve both pointer types; unique_ptr does not call it for
    // null.
    void operator()(EVP_PKEY* key) const { Crypto().EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX* context) const { Crypto().EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, KeyDeleter>;

Key PrivateKey(const uint8_t* seed)
{
    // Reads exactly kSeedBytes from seed. The result is null on failure, which callers test before
    // use.
    return Key(Crypto().EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, kSeedBytes));
}

} // namespace

bool Ed25519PublicKey(const uint8_t* seed, PublicKey& key)
{
    const Key privateKey = PrivateKey(seed);
    // Goes in as the buffer's capacity and comes back as the length written, hence the comparison
    // at the end.
    size_t size = key.size();
    return privateKey && Crypto().EVP_PKEY_get_raw_public_key(privateKey.get(), key.data(), &size) == 1 &&
           size == key.size();
}

bool Ed25519Sign(const uint8_t* seed, const void* message, size_t size, Signature& signature)
{
    const Key privateKey = PrivateKey(seed);
    const DigestContext context(Crypto().EVP_MD_CTX_new());
    size_t length = signature.size();
    // The chain stops at the first failure, so null objects never reach the signing calls. No
    // digest is named because Ed25519 hashes the message itself, which is also why the message is
    // passed whole in one call.
    return privateKey && context &&
           Crypto().EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, privateKey.get()) == 1 &&
           Crypto().EVP_DigestSign(context.get(), signature.data(), &length,
                                   static_cast<const unsigned char*>(message), size) == 1 &&
           length == signature.size();
}

bool Ed25519Verify(const PublicKey& key, const void* message, size_t size, const Signature& signature)
{
    const Key publicKey(Crypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    const DigestContext context(Crypto().EVP_MD_CTX_new());
    // Comparing with 1 matters: OpenSSL can report an error with a negative value, which a plain
    // truth test would take for a valid signature.
    return publicKey && context &&
           Crypto().EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
           Crypto().EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                                     static_cast<const unsigned char*>(message), size) == 1;
}

} // namespace kartd
