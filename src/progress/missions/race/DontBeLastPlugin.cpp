/*
 * Remembers which racers are knocked out, and on a reset clears those marks and restores the
 * starting scores. It does not decide who is out; callers report that through SetRacerEliminated.
 */
#include "progress/missions/race/DontBeLastPlugin.h"

#include "progress/missions/MissionRule.h"

namespace {

constexpr uint32_t kDontBeLastHud[] = {0x63C3B7CFu, 0x0421D308u, 0x00B8DC5Cu, 0x45A5B947u, 0x86CB9C80u, 0xC0B70A52u};

} // namespace

void DontBeLastPlugin::InitState()
{
    eType = eDontBeLast_Plugin;
    ResetState();
}

void DontBeLastPlugin::ResetState()
{
    for (bool& out : mbEliminated)
        out = false;
    // While mpRule is null, a reset, including the one in InitState, clears only the marks.
    if (mpRule != nullptr)
        for (uint8_t k = 0; k < kNumRacers; ++k)
            mpRule->SetScore(k, kStartScore);
}

void DontBeLastPlugin::RequestHUD(int racer) { RequestHudElements(racer, kDontBeLastHud); }

void DontBeLastPlugin::SetRacerEliminated(int racer)
{
    if (racer >= 0 && racer < static_cast<int>(kNumRacers))
        mbEliminated[racer] = true;
}

bool DontBeLastPlugin::IsRacerEliminated(int racer) const
{
    return racer >= 0 && racer < static_cast<int>(kNumRacers) && mbEliminated[racer];
}
