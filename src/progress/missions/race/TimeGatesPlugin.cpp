/*
 * Keeps a countdown for each racer that gates top up. ResetState collects the gate items of one
 * group, UpdateState advances the timers, and ProcessTargets turns a new gate into a new limit.
 * The countdown is the limit less the timer, while RaceHandler runs a race clock of its own, so
 * whatever changes the limits restarts that clock too.
 */
#include "progress/missions/race/TimeGatesPlugin.h"

#include <algorithm>

#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"

namespace {

constexpr uint32_t kTimeGatesHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xC0B70A52, 0x86CB9C80};
constexpr uint32_t kTimeGatesGroup = Hash("MISSION1_TG_Gates");
// A gate grants its bonus on top of half a second.
constexpr float kTimeGatesSlack = 0.5f;

bool TimeGatesRacer(int racer) { return racer >= 0 && racer < static_cast<int>(TimeGatesPlugin::kMaxRacers); }

} // namespace

void TimeGatesPlugin::InitState()
{
    eType = eTimeGates_Plugin;
    ResetState();
}

void TimeGatesPlugin::ResetState()
{
    std::fill(std::begin(mTimers), std::end(mTimers), 0.0f);
    // The limits come from mInitialTimer, so a reset after SetInitialTimer goes back to the same
    // starting time.
    std::fill(std::begin(mTimeLimits), std::end(mTimeLimits), mInitialTimer);
    std::fill(std::begin(mLastTargetHit), std::end(mLastTargetHit), nullptr);
    RacerCamera::ms_bUsePredictiveTilt = false;
    mTargetCount = static_cast<int>(ItemManager::GetGroupItemCount(kTimeGatesGroup));
    auto items = std::make_unique<Item*[]>(static_cast<size_t>(mTargetCount));
    // The count is taken again from the call that fills the array, and the loops over mpTargets
    // rely on it.
    mTargetCount = static_cast<int>(ItemManager::GetGroupItems(kTimeGatesGroup, items.get(), mTargetCount));
    mpTargets = std::make_unique<TimeGatesTarget[]>(static_cast<size_t>(mTargetCount));
    for (int i = 0; i < mTargetCount; ++i)
        mpTargets[i] = {items[i], true};
}

void TimeGatesPlugin::DestructState()
{
    mpTargets.reset();
    mTargetCount = 0;
}

void TimeGatesPlugin::UpdateState()
{
    for (float& timer : mTimers)
        timer += GameTime::ms_fLastFrameTime;
}

void TimeGatesPlugin::SetInitialTimer(float seconds)
{
    mInitialTimer = seconds;
    RaceHandler::ResetRaceTime(FloatToU32(seconds));
    std::fill(std::begin(mTimeLimits), std::end(mTimeLimits), seconds);
}

float TimeGatesPlugin::GetCountdownTimer(int racer) const
{
    return TimeGatesRacer(racer) ? mTimeLimits[racer] - mTimers[racer] : 0.0f;
}

int TimeGatesPlugin::ProcessTargets(int racer, Item* gate)
{
    if (!TimeGatesRacer(racer))
        return 0;
    // A step without a gate ends the contact, so driving through the same gate later counts as
    // new; staying in it for several steps pays once.
    if (gate == nullptr) {
        mLastTargetHit[racer] = nullptr;
        return 0;
    }
    if (gate == mLastTargetHit[racer])
        return 0;
    const int bonus = GatesPlugin::GetGatesScore(gate);
    // The time left must be read before ResetRaceTime below changes it. With 10 seconds left, a
    // bonus of 5 gives 15.5; a penalty of -20 would give -9.5 and is raised to 1.
    mTimeLimits[racer] = std::max(static_cast<float>(bonus) +
                                      static_cast<float>(RaceHandler::GetRaceTimeRemainingInSeconds()) + kTimeGatesSlack,
                                  kLeastGrant);
    // The new limit already holds only the time left, so the timer has to start from 0 or the time
    // driven would be taken off twice.
    mTimers[racer] = 0.0f;
    RaceHandler::ResetRaceTime(mTimeLimits[racer]);
    if (HUDController* hud = MissionKind::Hud())
        hud->ResetTimeWarning(true, bonus);
    for (int i = 0; i < mTargetCount; ++i)
        if (mpTargets[i].mpTarget == gate) {
            mpTargets[i].mbActive = false;
            break;
        }
    mLastTargetHit[racer] = gate;
    return bonus > 0 ? bonus : -1;
}

void TimeGatesPlugin::RequestHUD(int racer) { RequestHudElements(racer, kTimeGatesHudElements); }
