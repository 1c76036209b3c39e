// tests/race/fuzz/MakeTournamentSeeds FOLDER: the tournament fuzzer's
// starting corpus: a cup as the sample sheet defines one, and lists with
// runs of spaces and "NONE" entries.
#include <cstdio>
#include <cstring>
#include <string>

#include "TournamentParamRecords.h"

namespace {

void AddRecord(std::string& out, const char* key, const char* text)
{
    // The index byte is the key's place in the table, so "GameStyle" gives 4. Keys must match the
    // table exactly: an unknown one adds no byte, and the fuzzer would take the text's first
    // character as the index.
    for (size_t i = 0; i < kTournamentFuzzKeyCount; ++i)
        if (std::strcmp(kTournamentFuzzKeys[i], key) == 0)
            out += static_cast<char>(i);
    out += text;
    out += '\0';
}

bool Save(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Written by length, because the records hold NULs; the cup's very first byte is one, index 0.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closes even after a short write, and a failed close counts, since buffered bytes may only be
    // flushed then.
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    std::string cup;
    AddRecord(cup, "MissionNameArray", "harbour_race_1 harbour_race_2");
    AddRecord(cup, "OverrideTracks", "harbour_easy NONE");
    AddRecord(cup, "OverrideGrid", "blaze marla");
    AddRecord(cup, "TournamentDisplayName", "Harbour Cup");
    AddRecord(cup, "GameStyle", "GS_Hard");
    std::string lists;
    AddRecord(lists, "OverrideRacerLimit", "  blaze   marla ");
    AddRecord(lists, "MissionNameArray", "NONE  ");
    AddRecord(lists, "OverrideTracks", "");
    // Repeats a key, so the fuzzer sets this list twice on one cup.
    AddRecord(lists, "MissionNameArray", "a b c d e f g h i j");
    const bool ok = Save(folder + "/cup", cup) && Save(folder + "/lists", lists);
    return ok ? 0 : 1;
}
