// Writes the lens-flare handlers' starting corpus: the harbour's "LF 2"
// chunk as kartnav writes it, and an "LF 1" payload, each behind the byte
// that picks its handler.  lens_flare_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "TrackFile.h"
#include "TrackLensFlare.h"
#include "resources/formats/ChunkHeader.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lens_flare_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(std::string(argv[2]) + "/tracks/harbour/harbour.track");
    std::stringstream harbour;
    harbour << in.rdbuf();
    std::vector<uint8_t> file;
    std::vector<uint8_t> lf2 = {1};
    std::string error;
    if (!BuildTrackFile(harbour.str(), &file, &error) ||
        !ForEachChunk(
            file,
            [&lf2](uint32_t id, const uint8_t* payload, uint32_t size, std::string*) {
                if (id == ChunkId("LF 2"))
                    lf2.insert(lf2.end(), payload, payload + size);
                return true;
            },
            &error)) {
        std::fprintf(stderr, "lens_flare_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> lf1 = WriteLensFlareChunk({});
    lf1.resize(16); // the sun alone
    lf1.insert(lf1.begin(), 0);
    const bool ok = lf2.size() > 1 && WriteDataFile(dir + "/harbour_lf2", lf2) && WriteDataFile(dir + "/lf1", lf1);
    return ok ? 0 : 1;
}
