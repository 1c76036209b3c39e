/*
 * Opens OpenSSL's libcrypto at run time and fills a table of function pointers from it. A library
 * that does not load, or lacks a listed function, ends the program with a message, so callers of
 * Crypto() need no null checks.
 */
#include "platform/dwc/CryptoLibrary.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

#include <cstdio>
#include <cstdlib>

namespace kartd {

namespace {

static_assert(OPENSSL_VERSION_MAJOR == 3, "the library's name below is the one of OpenSSL 3");
constexpr const char* kSoName = "libcrypto.so.3";

[[noreturn]] void Stop(const char* what, const char* detail)
{
    std::fprintf(stderr, "kart: %s %s: %s\n", kSoName, what, detail);
    std::abort();
}

CryptoLibrary Load()
{
    // The handle is never closed, since the table's pointers lead into the library.
    void* handle = dlopen(kSoName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        Stop("cannot be loaded", dlerror());
    CryptoLibrary library;
#define KART_CRYPTO_RESOLVE(name)                                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (library.name == nullptr)                                                                                       \
        Stop("has no", #name);
    // Expands to one lookup for each name in the header's list.
    KART_CRYPTO_FUNCTIONS(KART_CRYPTO_RESOLVE)
#undef KART_CRYPTO_RESOLVE
    return library;
}

} // namespace

const CryptoLibrary& Crypto()
{
    // Loaded once, by whichever thread asks first; kept to the end.
    static const CryptoLibrary library = Load();
    return library;
}

} // namespace kartd
