#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

// The OpenSSL functions the online service's messages use. The library is
// loaded at the first of them, so that a run that never goes online never
// maps and relocates it.
#define KART_CRYPTO_FUNCTIONS(F)                                                                                       \
    F(SHA256)                                                                                                          \
    F(HMAC)                                                                                                            \
    F(EVP_sha256)                                                                                                      \
    F(CRYPTO_memcmp)                                                                                                   \
    F(EVP_PKEY_new_raw_private_key)                                                                                    \
    F(EVP_PKEY_new_raw_public_key)                                                                                     \
    F(EVP_PKEY_get_raw_public_key)                                                                                     \
    F(EVP_PKEY_free)                                                                                                   \
    F(EVP_MD_CTX_new)                                                                                                  \
    F(EVP_MD_CTX_free)                                                                                                 \
    F(EVP_DigestSignInit)                                                                                              \
    F(EVP_DigestSign)                                                                                                  \
    F(EVP_DigestVerifyInit)                                                                                            \
    F(EVP_DigestVerify)

namespace kartd {

struct CryptoLibrary {
#define KART_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
    KART_CRYPTO_FUNCTIONS(KART_CRYPTO_POINTER)
#undef KART_CRYPTO_POINTER
};

// The loaded library; the program stops with the reason when it cannot be
// loaded, as it would have at its start had it been linked.
const CryptoLibrary& Crypto();

} // namespace kartd
