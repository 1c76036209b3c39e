// Feeds arbitrary bytes to a ghost as a saved clip (the game-clip path of
// its set-up, the decoding a ghost file goes through too) and replays what
// it accepted at the recording's start, middle, end and past it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/DebugTTY.h"
#include "race/GhostData.h"
#include "racer/Racer.h"

namespace {

struct World {
    World()
    {
        g_activeTTYOutputTypes = 0;
        racer = new Racer;
        host = new Racer;
        ghost = new GhostData;
    }
    Racer* racer = nullptr;
    Racer* host = nullptr;
    GhostData* ghost = nullptr;
};

bool Finite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    GhostData& ghost = *world.ghost;
    ghost.Reset();
    // Without a circuit or a racer set-up both hashes are 0: the seeds say so.
    ghost.Init(GHOST_TYPE_GAMECLIP, world.racer, world.host, data, static_cast<uint32_t>(size), false);
    const sGhostData* lap = ghost.GetBestLap();
    if ((lap != nullptr) != (ghost.GetMode() == GHOST_PLAY))
        std::abort();
    if (lap == nullptr)
        return 0;
    const uint32_t end = lap->header.GetDuration() >> 12;
    for (uint32_t ticks : {0u, end / 2, end - 1, end, end + 1, sGhostCarData::kMaxTicks, 0xFFFFFFFFu}) {
        ghost.PlaybackData(ticks);
        if (!Finite(world.racer->m_vPosition))
            std::abort();
    }
    ghost.CompressGameClip();
    if (ghost.GetGameClipSize() > GhostClip::kMaxClipBytes)
        std::abort();
    return 0;
}
