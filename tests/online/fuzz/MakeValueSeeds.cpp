// tests/online/fuzz/MakeValueSeeds FOLDER: the value fuzzer's starting
// corpus, written by the values themselves: match options with a lobby
// name, a chosen character, and lobby names as UTF-8.
#include <cstdio>
#include <string>

#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetStrings.h"
#include "online/match/NetCharacter.h"
#include "online/match/NetMatchOptions.h"

namespace {

// True only if the file opened, took all the bytes and closed without error.
bool WriteSeed(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(bytes, 1, size, file) == size;
    // The file is closed even after a short write, because ok is tested last.
    ok = file != nullptr && std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    bool ok = true;

    NetMatchOptions options;
    options.SetRanked(true);
    options.SetMatchMode(NetMatchOptions::MATCH_MODE_GRAND_PRIX);
    options.SetMatchDifficulty(NetMatchOptions::MATCH_DIFFICULTY_HARD);
    options.SetNationality(35);
    options.SetStage(12);
    options.SetRandomSeed(0x2345);
    options.SetVexaMiles(123456);
    // The euro sign and the accented letter take the name beyond ASCII.
    options.SetLobbyName(u"Lobby \u20AC\u00E9");
    NetSizedOutPacket<NetMatchOptions::kWireBytes> optionsOut;
    options.write(optionsOut);
    // WriteSeed comes before && ok, so a failed file does not keep the later ones from being
    // written.
    ok = WriteSeed(folder + "/options", optionsOut.GetData(), optionsOut.GetByteSize()) && ok;

    NetCharacter character;
    character.SetPlayerHash(0x9E3779B9u);
    // The fuzzer compares a character's first 8 bytes after reading and writing it back, the size
    // reserved here.
    NetSizedOutPacket<8> characterOut;
    character.Write(characterOut);
    ok = WriteSeed(folder + "/character", characterOut.GetData(), characterOut.GetByteSize()) && ok;

    char name[64];
    unicode2utf(u"Caf\u00E9 \u20AC \xD83D\xDE00", name, sizeof name);
    // The length stops before the terminator; the fuzzer appends its own.
    ok = WriteSeed(folder + "/text", name, std::char_traits<char>::length(name)) && ok;
    return ok ? 0 : 1;
}
