#include "ScriptFuzzSeeds.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

void SaveScriptFuzzSeed(const char* kind, const std::vector<uint8_t>& bytes)
{
    const char* folder = std::getenv("KART_SCRIPT_SEEDS");
    if (folder == nullptr || *folder == '\0')
        return;
    // Named by content (FNV-1a), so that the same image written twice is one seed.
    uint64_t hash = 14695981039346656037u;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211u;
    char name[40];
    std::snprintf(name, sizeof(name), "/%s-%016llx", kind, static_cast<unsigned long long>(hash));
    std::ofstream out(std::string(folder) + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
