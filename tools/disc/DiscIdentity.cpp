/*
 * Writes a disc's identity file after checking both codes, so a malformed code never creates or
 * truncates the file.
 */
#include "DiscIdentity.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsCode(const char* code, size_t length)
{
    if (std::strlen(code) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = code[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

bool WriteDiscIdentity(const char* discDir, const char* gameCode, const char* makerCode)
{
    if (!IsCode(gameCode, 4) || !IsCode(makerCode, 2)) {
        std::fprintf(stderr, "disc identity: game code \"%s\" and maker code \"%s\" must be 4 and 2 letters (A-Z) or digits\n",
                     gameCode, makerCode);
        return false;
    }
    const std::string path = std::string(discDir) + "/disc.id";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "disc identity: cannot write %s\n", path.c_str());
        return false;
    }
    // fprintf returns the bytes written: 4 + 2 code characters and the line end make 7, so an
    // error gives another value.
    const bool written = std::fprintf(file, "%s%s\n", gameCode, makerCode) == 7;
    const bool closed = std::fclose(file) == 0;
    // Output is buffered, so a full disk may show only when fclose flushes; both results must be
    // good.
    if (!written || !closed)
        std::fprintf(stderr, "disc identity: cannot write %s\n", path.c_str());
    return written && closed;
}
