// Writes model files as the fuzzer's starting corpus: the sample disc's item
// models, a kart and the harbour's props with their collision volumes from
// their text form, a forest of every record kind and one of
// instance features (lights, a camera, turning branches, a palette), one of
// every kind of primitive, one of the draw walk's cases and one with a clip
// of every animation type code.
//   engine_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ForestFixtures.h"
#include "ModelImage.h"
#include "ModelText.h"

namespace {

bool Save(const std::string& path, const model::ModelFile& file)
{
    std::ofstream out(path, std::ios::binary);
    const auto size = static_cast<uint32_t>(file.vif.size());
    const char header[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                            static_cast<char>(size)};
    out.write(header, 4);
    out.write(reinterpret_cast<const char*>(file.vif.data()), static_cast<std::streamsize>(file.vif.size()));
    out.write(reinterpret_cast<const char*>(file.vig.data()), static_cast<std::streamsize>(file.vig.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: engine_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string content = argv[2];
    bool ok = Save(dir + "/rich", model::BuildModelFile({{"kart_model", RichForest()}})) &&
              Save(dir + "/scene", model::BuildModelFile({{"kart_model", SceneForest()}})) &&
              Save(dir + "/primitives", model::BuildModelFile({{"kart_model", PrimitiveForest()}})) &&
              Save(dir + "/walk", model::BuildModelFile({{"kart_model", WalkForest()}})) &&
              Save(dir + "/walker", model::BuildModelFile({{"kart_model", WalkerForest()}}));
    // A kart too: its glossy paint gives its primitives vertex normals.
    for (const char* name : {"models/rocket", "models/mine", "models/racers/blaze", "tracks/harbour/harbour_cameras"}) {
        std::ifstream in(content + "/" + name + ".model");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        if (!model::ParseModelText(text.str(), forests, error)) {
            std::fprintf(stderr, "engine_fuzz_seeds: %s: %s\n", name, error.c_str());
            return 1;
        }
        ok = Save(dir + "/" + std::filesystem::path(name).filename().string(), model::BuildModelFile(forests)) && ok;
    }
    return ok ? 0 : 1;
}
