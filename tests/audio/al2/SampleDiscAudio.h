#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../resources/TestDisc.h"
#include "DSPEncoder.h"
#include "StreamEncoder.h"
#include "Synth.h"
#include "TestPaths.h"

// The sample disc's audio as the build's content step makes it, by its
// path on the disc (under Resource/Audio): descriptions copied, recipes
// rendered and encoded. Only the given top folders of content/Audio (all when
// none).
using SampleDiscFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline SampleDiscFiles MakeSampleDiscAudio(std::initializer_list<const char*> folders = {})
{
    namespace fs = std::filesystem;
    const auto readText = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    SampleDiscFiles files;
    const fs::path content = fs::path(KART_CONTENT_DIR) / "Audio";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(content)) {
        const fs::path relative = fs::relative(entry.path(), content);
        bool wanted = folders.size() == 0;
        for (const char* folder : folders)
            wanted = wanted || *relative.begin() == folder;
        if (!wanted)
            continue;
        const std::string where = "Resource/Audio/" + relative.generic_string();
        if (entry.path().extension() == ".xml") {
            const std::string text = readText(entry.path());
            files.emplace_back(where, std::vector<uint8_t>(text.begin(), text.end()));
        } else if (entry.path().extension() == ".recipe") {
            SynthRecipe recipe;
            std::string error;
            EXPECT_TRUE(ParseRecipe(readText(entry.path()), &recipe, &error)) << where << ": " << error;
            const std::string stem = where.substr(0, where.size() - 7);
            if (recipe.stream)
                files.emplace_back(stem + ".was", EncodeStream({Synthesize(recipe)}, recipe.rate, recipe.loop));
            else
                files.emplace_back(stem + ".dsp", EncodeDSPADPCM(Synthesize(recipe), recipe.rate, recipe.loop));
        }
    }
    return files;
}

inline void WriteSampleDiscAudio(const TestDisc& disc, const SampleDiscFiles& files)
{
    for (const auto& [where, bytes] : files)
        disc.Write(where, bytes);
}
