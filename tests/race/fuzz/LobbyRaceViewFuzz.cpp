// Feeds arbitrary bytes to the lobby's reader of the host's race view, as
// a run of views a few ticks apart, and checks what it holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/DebugTTY.h"
#include "foundation/bits/NetInPacket.h"
#include "race/states/NetworkLobbyRaceState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 4096)
        return 0;
    static NetworkLobbyRaceState* lobby = new NetworkLobbyRaceState();
    lobby->Reset(true);
    NetInPacket packet(data, static_cast<uint32_t>(size), true);
    // Up to 8 views; the ticks between them come from the input too.
    for (int view = 0; view < 8 && packet.GetBitsLeft() > 0; ++view) {
        const uint32_t ticks = packet.Read(2);
        lobby->Read(&packet);
        for (uint32_t t = 0; t < ticks; ++t)
            lobby->Update();
    }
    if (lobby->m_uNumRacers > NetworkLobbyRaceState::kMaxRacers)
        std::abort();
    for (uint32_t i = 0; i < lobby->m_uNumRacers; ++i)
        if (lobby->m_playerRacePct[i] < 0.0f || lobby->m_playerRacePct[i] > 1.0f ||
            std::isnan(lobby->m_playerRacePctPred[i]))
            std::abort();
    return 0;
}
