// Writes the lighting reader's starting corpus: the SH01 chunk of the
// sample disc's harbour, as kartnav writes it, and small chunks with empty
// sets.  lighting_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "TrackFile.h"
#include "TrackLighting.h"
#include "resources/formats/ChunkHeader.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lighting_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(std::string(argv[2]) + "/tracks/harbour/harbour.track");
    std::stringstream harbour;
    harbour << in.rdbuf();
    std::vector<uint8_t> file, chunk;
    std::string error;
    if (!BuildTrackFile(harbour.str(), &file, &error) ||
        !ForEachChunk(
            file,
            [&chunk](uint32_t id, const uint8_t* payload, uint32_t size, std::string*) {
                // Taking the chunk by assign means that a later SH01 would replace an earlier one.
                // When none is found `chunk` stays empty and no error is raised here; the check
                // before the saves catches that.
                if (id == ChunkId("SH01"))
                    chunk.assign(payload, payload + size);
                return true;
            },
            &error)) {
        std::fprintf(stderr, "lighting_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    LightingSample sample;
    sample.coeffs[0] = {0.5f, 0.25f, -0.125f};
    sample.pos = {1.0f, 2.0f, 3.0f};
    // Three sets of two, no and one sample, so an empty set lies between filled ones.
    const std::vector<uint8_t> small = WriteLightingChunk({{sample, sample}, {}, {sample}});
    // As many sets as the harbour's navigation binds to, 36, so the fuzzer can go on to its
    // estimates with no sample in any of them.
    const std::vector<uint8_t> empty = WriteLightingChunk(std::vector<std::vector<LightingSample>>(36));
    // The conditions run left to right: without the harbour's chunk nothing is written, and a
    // failed write skips the files after it.
    const bool ok = !chunk.empty() && WriteDataFile(dir + "/harbour", chunk) && WriteDataFile(dir + "/small", small) &&
                    WriteDataFile(dir + "/empty_sets", empty);
    return ok ? 0 : 1;
}
