// Writes inputs for the preview-link fuzzer with kartpreview's own writer:
// a small forest sent whole, the same for another platform, and one without
// its CPU half:
//   preview_link_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ModelText.h"
#include "PreviewWriter.h"

namespace {

// One triangle on a lid whose clip turns it from 0 to 90 degrees between keys 0 and 20, so the
// stream carries a texture, a material, two branches and an animation while staying small.
constexpr const char* kModel = R"(
forest seed
texture t I8 8 8 60 60 60 255
material m texture t
tree box
branch lid box at 0 1 0
mesh lid
primitive m
vertex 0 0 0 0 0
vertex 1 0 0 1 0
vertex 0 1 0 0 1
strip 0 1 2
clip Auto 20 6
key lid 0 rotate 0 1 0 0
key lid 20 rotate 0 1 0 90
)";

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The directory has to exist already, since opening a stream creates none; a failed open makes
    // the write do nothing and the result false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: preview_link_fuzz_seeds DIR\n");
        return 2;
    }
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    if (!model::ParseModelText(kModel, forests, error)) {
        std::fprintf(stderr, "preview_link_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    const model::Images images = model::BuildForest(forests.front().second);
    const std::string dir = argv[1];
    bool ok = Save(dir + "/whole", model::PreviewStream("seed.vif", images, "wii", 256));
    // Save stands before `&& ok` so that one failed file doesn't stop the later ones from being
    // written, while the failure still reaches the exit code.
    ok = Save(dir + "/other-platform", model::PreviewStream("seed.vif", images, "ps3", 256)) && ok;
    // Empty first half, graphics half kept.
    ok = Save(dir + "/no-cpu", model::PreviewStream("seed.vif", {{}, images.graphics}, "wii", 256)) && ok;
    return ok ? 0 : 1;
}
