// tests/race/fuzz/MakeSeeds FOLDER: the lobby view fuzzer's starting
// corpus, written by the host's writer: runs of views of 0, 1, 2 and 8
// racers, each behind the 2 bits of ticks the fuzzer reads first.
#include <cstdio>
#include <string>

#include "foundation/bits/NetSizedOutPacket.h"
#include "race/states/NetworkLobbyRaceState.h"

namespace {

void WriteView(NetOutPacket& out, uint32_t racers, float progress, uint32_t ticks)
{
    NetworkLobbyRaceState view;
    view.m_uNumRacers = racers;
    view.m_uNumLaps = 3;
    for (uint32_t i = 0; i < racers; ++i) {
        view.m_playerRacePos[i] = racers - 1 - i;
        view.m_playerRaceLap[i] = i % 4;
        view.m_playerRaceHuman[i] = i == 0;
        view.m_playerRacePct[i] = progress * static_cast<float>(i + 1) / static_cast<float>(racers);
    }
    out.Write(ticks, 2);
    view.Write(&out);
}

bool Save(const std::string& path, const NetOutPacket& out)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(out.GetData(), 1, out.GetByteSize(), file) == out.GetByteSize();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    bool ok = true;
    for (uint32_t racers : {0u, 1u, 2u, 8u}) {
        NetSizedOutPacket<256> out;
        for (int view = 0; view < 4; ++view)
            WriteView(out, racers, 0.1f + 0.2f * static_cast<float>(view), static_cast<uint32_t>(view));
        ok = Save(folder + "/views" + std::to_string(racers), out) && ok;
    }
    return ok ? 0 : 1;
}
