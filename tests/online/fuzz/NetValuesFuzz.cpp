// Feeds arbitrary bytes to the readers of the match's values: the options
// (with and without their lobby name), a character, and the same bytes as
// UTF-8 text. What is read must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/DebugTTY.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetStrings.h"
#include "online/match/NetCharacter.h"
#include "online/match/NetMatchOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 4096)
        return 0;
    for (bool content : {true, false}) {
        NetMatchOptions options;
        NetInPacket in(data, static_cast<uint32_t>(size), true);
        if (options.read(in, content)) {
            NetSizedOutPacket<NetMatchOptions::kWireBytes> out;
            options.write(out);
            // The word and the miles come back as they were.
            if (std::memcmp(out.GetData(), data, 12) != 0)
                std::abort();
            if (std::strlen(options.GetLobbyName()) >= NetMatchOptions::kNameChars)
                std::abort();
            options.GetNationalityString();
            options.GetMatchModeString();
            options.GetMatchDifficultyString();
        } else if (size >= NetMatchOptions::kWireBytes) {
            std::abort();
        }
    }

    NetCharacter character;
    NetInPacket in(data, static_cast<uint32_t>(size), true);
    character.Read(in);
    NetSizedOutPacket<8> out;
    character.Write(out);
    if (size >= 8 && std::memcmp(out.GetData(), data, 8) != 0)
        std::abort();

    std::vector<char> text(data, data + size);
    text.push_back(0);
    std::vector<char16_t> units(size + 1);
    utf2unicode(text.data(), units.data(), units.size());
    std::vector<char> back(3 * units.size() + 1);
    unicode2utf(units.data(), back.data(), back.size());
    return 0;
}
