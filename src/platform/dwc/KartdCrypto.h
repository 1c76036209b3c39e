#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dwc/KartdMessages.h"

// The digests and random bytes of the online service's sign-in.
namespace kartd {

Digest Sha256(const void* data, size_t size);
Digest HmacSha256(const void* key, size_t keySize, const void* data, size_t size);
// Bytes from the system's secure generator; false when it fails.
bool SecureRandom(void* out, size_t size);
// Compare in a time that does not depend on where the bytes differ.
bool BytesEqual(const void* a, const void* b, size_t size);
bool DigestsEqual(const Digest& a, const Digest& b);

// Ed25519 over the 32-byte private seed a console keeps in its user data:
// the service stores only the public key, so nothing it holds can sign.
bool Ed25519PublicKey(const uint8_t* seed, PublicKey& key);
bool Ed25519Sign(const uint8_t* seed, const void* message, size_t size, Signature& signature);
bool Ed25519Verify(const PublicKey& key, const void* message, size_t size, const Signature& signature);

} // namespace kartd
