/*
 * Holds a group of gate items as targets and adds a gate's value to a racer's score on each new
 * touch. ResetState gathers the targets, ProcessTargets scores through mpRule and marks the target
 * inactive, and GetActiveTargetCount reports what is left. mpRule must be set first: without it a
 * hit neither scores nor uses up its target.
 */
#include "progress/missions/skill/AirTimeToScorePlugin.h"

#include <algorithm>

#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/MissionRule.h"

namespace {

constexpr uint32_t kAirTimeGroup = Hash("MISSION1_AT_Gates");
constexpr uint32_t kAirTimeHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947,
                                            0xB321E2A6, 0x141555BD, 0xC0B70A52};

} // namespace

void AirTimeToScorePlugin::InitState()
{
    eType = eAirTimeToScore_Plugin;
    ResetState();
}

void AirTimeToScorePlugin::ResetState()
{
    std::fill(std::begin(mMultipliers), std::end(mMultipliers), 0.0f);
    std::fill(std::begin(mLastTargetHit), std::end(mLastTargetHit), nullptr);
    RacerCamera::ms_bUsePredictiveTilt = false;
    mTargetCount = static_cast<int>(ItemManager::GetGroupItemCount(kAirTimeGroup));
    auto items = std::make_unique<Item*[]>(static_cast<size_t>(mTargetCount));
    // This second count replaces the first, so the array and the loops over it match what was
    // really fetched.
    mTargetCount = static_cast<int>(ItemManager::GetGroupItems(kAirTimeGroup, items.get(), mTargetCount));
    mpTargets = std::make_unique<AirTimeToScoreTarget[]>(static_cast<size_t>(mTargetCount));
    for (int i = 0; i < mTargetCount; ++i)
        mpTargets[i] = {items[i], true};
}

void AirTimeToScorePlugin::DestructState()
{
    mpTargets.reset();
    mTargetCount = 0;
}

void AirTimeToScorePlugin::ProcessTargets(uint32_t racer, Item* hit)
{
    if (racer >= kMaxRacers)
        return;
    // A gate reported on several steps in a row scores on the first only.
    if (hit != nullptr && hit != mLastTargetHit[racer] && mpRule != nullptr) {
        const auto index = static_cast<uint8_t>(racer);
        mpRule->SetScore(index, mpRule->fGetScore(index) + static_cast<float>(GatesPlugin::GetGatesScore(hit)));
        for (int i = 0; i < mTargetCount; ++i)
            if (mpTargets[i].mpTarget == hit) {
                mpTargets[i].mbActive = false;
                break;
            }
    }
    // Null is stored as well: that ends the touch and lets the same gate score again later.
    mLastTargetHit[racer] = hit;
}

int AirTimeToScorePlugin::GetActiveTargetCount() const
{
    int active = 0;
    // An empty group also gives 0, the same answer as when all targets have been hit.
    for (int i = 0; i < mTargetCount; ++i)
        active += mpTargets[i].mbActive ? 1 : 0;
    return active;
}

void AirTimeToScorePlugin::RequestHUD(int racer) { RequestHudElements(racer, kAirTimeHudElements); }
