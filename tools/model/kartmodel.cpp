// Builds a model file from its text form (MODEL_FORMAT.md):
//   kartmodel SOURCE OUT.vif
// writes OUT.vif (the forests in a FORE chunk) and OUT.vig (their texels and
// vertex arrays), once the game's own check takes them.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ModelImage.h"
#include "ModelText.h"
#include "TrackFileCheck.h"
#include "foundation/DebugTTY.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kartmodel SOURCE OUT.vif\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kartmodel: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    if (!model::ParseModelText(text.str(), forests, error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.substr(4).c_str());
        return 1;
    }
    const model::ModelFile file = model::BuildModelFile(forests);
    // What the text allows but the game refuses (a tree deeper than its walks
    // go, say) is refused here too, rather than written for the game to
    // refuse.
    g_activeTTYOutputTypes = 0; // the game's own lines would repeat the reason said here
    if (std::string reason; !CheckChunkedFile(file.vif, file.vig, &reason)) {
        std::fprintf(stderr, "%s: the game refuses the model: %s\n", argv[1], reason.c_str());
        return 1;
    }
    std::string companion = argv[2];
    if (companion.empty() || companion.back() != 'f') {
        std::fprintf(stderr, "kartmodel: %s does not end in .vif\n", argv[2]);
        return 2;
    }
    companion.back() = 'g';
    if (!Write(argv[2], file.vif) || !Write(companion, file.vig)) {
        std::fprintf(stderr, "kartmodel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
