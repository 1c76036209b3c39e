/*
 * Opens SDL at run time and fills a table of function pointers by name. LoadSdl must succeed
 * before Sdl hands that table out.
 */
#include "platform/window/SdlLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace host_window {

namespace {

constexpr const char* kSoName = "libSDL2-2.0.so.0";

constinit SdlLibrary s_library{};
constinit bool s_loaded = false;

} // namespace

bool LoadSdl(char* error, size_t errorSize)
{
    if (s_loaded)
        return true;
    // Kept for the rest of the run: SDL's own threads and atexit work may
    // outlive any one window.
    void* handle = dlopen(kSoName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::snprintf(error, errorSize, "%s cannot be loaded: %s", kSoName, dlerror());
        return false;
    }
    SdlLibrary library;
    const char* missing = nullptr;
// Init, for example, is looked up as "SDL_Init" and stored in library.Init. The first name not
// found is kept for the error.
#define KART_SDL_RESOLVE(name)                                                                                         \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name));                              \
    if (library.name == nullptr && missing == nullptr)                                                                 \
        missing = "SDL_" #name;
    KART_SDL_FUNCTIONS(KART_SDL_RESOLVE)
#undef KART_SDL_RESOLVE
    if (missing != nullptr) {
        std::snprintf(error, errorSize, "%s has no %s", kSoName, missing);
        dlclose(handle);
        return false;
    }
    // Copied only once every pointer is found, so a failed attempt leaves the shared table
    // untouched and a later call can try again.
    s_library = library;
    s_loaded = true;
    return true;
}

const SdlLibrary& Sdl()
{
    // Stopping here gives the reason, where a call through a null pointer would not.
    if (!s_loaded) {
        std::fprintf(stderr, "kart: the window's library is used before it was loaded\n");
        std::abort();
    }
    return s_library;
}

} // namespace host_window
