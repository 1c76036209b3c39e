/*
 * Builds the sample disc's audio in memory and writes it to a test disc as a separate step, so a
 * caller can keep one built set or alter its bytes before writing. One walk over the content tree
 * puts encoded sounds and bank images straight into the result, while descriptions are held back
 * as text and the numbers of the banks gather in one shared map. Descriptions are resolved after
 * the walk, because directory order does not promise that a bank is met before the description
 * that uses it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../resources/TestDisc.h"
#include "DSPEncoder.h"
#include "Speech.h"
#include "SpeechBank.h"
#include "StreamEncoder.h"
#include "Synth.h"
#include "TestPaths.h"

// The sample disc's audio as the build's content step makes it, by its
// path on the disc (under Resource/Audio): recipes rendered and encoded,
// speech scripts spoken into banks, descriptions with the banks' numbers
// put in, and what is said of each racer (.names with its .xml.in) made
// into a bank and a description for each racer. Only the given top folders
// of content/Audio (all when none).
using SampleDiscFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline SampleDiscFiles MakeSampleDiscAudio(std::initializer_list<const char*> folders = {})
{
    namespace fs = std::filesystem;
    // Binary mode keeps the bytes as they are on disk; a file that cannot be opened reads as an
    // empty string.
    const auto readText = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    SampleDiscFiles files;
    std::vector<std::pair<std::string, std::string>> descriptions;
    std::map<std::string, uint32_t> bankValues;
    // The index is written out and read straight back to add its values to the shared map. It
    // carries the bank's file name without folders, while the image is stored under the full disc
    // path.
    const auto addBank = [&](const std::string& where, const SpeechScript& script) {
        const SpeechBank bank = MakeSpeechBank(script);
        const std::string bankName = fs::path(where).filename().string();
        std::string error;
        EXPECT_TRUE(ReadBankIndex(WriteBankIndex(bankName, bank), &bankValues, &error)) << where << ": " << error;
        files.emplace_back(where, bank.image);
    };
    const fs::path content = fs::path(KART_CONTENT_DIR) / "Audio";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(content)) {
        const fs::path relative = fs::relative(entry.path(), content);
        // The first part of the relative path decides: "sfx/hud.xml" is wanted when "sfx" is
        // given.
        bool wanted = folders.size() == 0;
        for (const char* folder : folders)
            wanted = wanted || *relative.begin() == folder;
        if (!wanted)
            continue;
        const std::string where = "Resource/Audio/" + relative.generic_string();
        const std::string stem = where.substr(0, where.size() - entry.path().extension().string().size());
        if (entry.path().extension() == ".xml") {
            descriptions.emplace_back(where, readText(entry.path()));
        } else if (entry.path().extension() == ".recipe") {
            SynthRecipe recipe;
            std::string error;
            EXPECT_TRUE(ParseRecipe(readText(entry.path()), &recipe, &error)) << where << ": " << error;
            if (recipe.stream)
                files.emplace_back(stem + ".was", EncodeStream({Synthesize(recipe)}, recipe.rate, recipe.loop));
            else
                files.emplace_back(stem + ".dsp", EncodeDSPADPCM(Synthesize(recipe), recipe.rate, recipe.loop));
        } else if (entry.path().extension() == ".lines") {
            SpeechScript script;
            std::string error;
            EXPECT_TRUE(ParseSpeechScript(readText(entry.path()), &script, &error)) << where << ": " << error;
            addBank(stem + ".bnk", script);
        } else if (entry.path().extension() == ".names") {
            // The template beside this file ends in ".xml.in", so its extension is ".in" and the
            // walk itself passes it over.
            SpeechScript script;
            std::string error;
            EXPECT_TRUE(ParseSpeechScript(readText(entry.path()), &script, &error)) << where << ": " << error;
            const std::string folder = where.substr(0, where.find_last_of('/') + 1);
            const std::string xml = readText(fs::path(entry.path()).replace_extension(".xml.in"));
            std::set<std::string> racers;
            for (const SpeechLine& line : script.lines) {
                // The insert fails for a racer already handled, so several lines of one racer
                // still make a single bank.
                if (line.racer.empty() || !racers.insert(line.racer).second)
                    continue;
                // KeepRacerLines cuts the script in place, so each racer starts from a fresh copy
                // and the script being looped over stays whole.
                SpeechScript own = script;
                EXPECT_TRUE(KeepRacerLines(line.racer, &own)) << line.racer;
                addBank(folder + line.racer + "_vo.bnk", own);
                descriptions.emplace_back(folder + line.racer + "_vo.xml", DescribeRacer(xml, line.racer));
            }
        }
    }
    for (const auto& [where, text] : descriptions) {
        std::string resolved;
        std::string error;
        EXPECT_TRUE(ResolveDescription(text, bankValues, &resolved, &error)) << where << ": " << error;
        files.emplace_back(where, std::vector<uint8_t>(resolved.begin(), resolved.end()));
    }
    return files;
}

// Mounting is left to the caller, once the files are written.
inline void WriteSampleDiscAudio(const TestDisc& disc, const SampleDiscFiles& files)
{
    for (const auto& [where, bytes] : files)
        disc.Write(where, bytes);
}
