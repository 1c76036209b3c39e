/*
 * Keeps the countdown and the place that is knocked out when it ends. The race clock decides when
 * time is up, while the plugin's own timer serves the displayed countdown. A knock-out takes three
 * calls: EliminateRacer names the place without changing anything, EliminatedRacer records the
 * racer and moves the place up, and ResetTimer starts the next countdown.
 */
#include "progress/missions/chase/AvoidTheEliminatorPlugin.h"

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"

namespace {

// Where a single player's countdown shows.
constexpr float q_posx = -0.35f;
constexpr float q_posy = 0.06f;
constexpr uint32_t kEliminatorOutComment = 0x9816AB41u;
// The knock-out notice goes to every view.
constexpr uint32_t kEliminatorAllViews = 100;
constexpr uint32_t kEliminatorHud[] = {0x63C3B7CFu, 0x0421D308u, 0x00B8DC5Cu, 0x45A5B947u, 0x45C20177u, 0xC0B70A52u};
constexpr uint32_t kEliminatorSoloHud = 0x45D83C8Fu;
constexpr uint32_t kEliminatorLastHud = 0x933756A7u;

} // namespace

void AvoidTheEliminatorPlugin::InitState()
{
    eType = eAvoidTheEliminator_Plugin;
    ResetState();
}

void AvoidTheEliminatorPlugin::ResetState()
{
    elimination_timer = kFirstCountdown;
    // The race clock gets the same length as the plugin's countdown, so that the time shown and
    // the time that decides start out equal.
    RaceHandler::ResetRaceTime(elimination_timer);
    mTimer = 0.0f;
    mLastEliminated = -1;
    // Places count from 0: with eight racers the first to go is place 7.
    mPosition = static_cast<int>(RaceHandler::GetNumRacers()) - 1;
    for (bool& out : mbEliminated)
        out = false;
    m_uCurrentlyLast = 0xFFFFFFFFu;
}

void AvoidTheEliminatorPlugin::PlaceTimer()
{
    HUDController* hud = MissionKind::Hud();
    if (hud != nullptr && MissionKind::NumHumanRacers() == 1)
        hud->AdjustTimerPosition(q_posx, q_posy);
}

void AvoidTheEliminatorPlugin::UpdateState()
{
    PlaceTimer();
    mTimer += GameTime::ms_fLastFrameTime;
    for (uint32_t i = 0; i < RaceHandler::GetNumRacers(); ++i) {
        const RacerInfo* info = RaceHandler::GetRacerInfo(i);
        // Positions change during the race, so the racer in the threatened place is looked up
        // again each frame. If no racer matches, the last one found stays.
        if (info != nullptr && info->m_pMyRacer != nullptr &&
            static_cast<int>(RaceHandler::GetCurrentPosition(info->m_pMyRacer->m_uRacerID)) == mPosition)
            m_uCurrentlyLast = info->m_pMyRacer->m_uRacerID;
    }
}

void AvoidTheEliminatorPlugin::OnStartHud()
{
    if (Mission* mission = Mission::Get())
        mission->bUpdateRules = true;
    PlaceTimer();
}

void AvoidTheEliminatorPlugin::RequestHUD(int racer)
{
    RequestHudElements(racer, kEliminatorHud);
    if (MissionKind::NumHumanRacers() == 1)
        RequestHudElement(kEliminatorSoloHud, static_cast<uint32_t>(racer), true);
    RequestHudElement(kEliminatorLastHud, static_cast<uint32_t>(racer), true);
}

bool AvoidTheEliminatorPlugin::EliminateRacer(int& position) const
{
    if (!RaceHandler::GetIsRaceTimeUp()) {
        position = -1;
        return false;
    }
    position = mPosition;
    return true;
}

void AvoidTheEliminatorPlugin::EliminatedRacer(int racer)
{
    // After place 7 goes, place 6 is next, because the racer knocked out no longer counts among
    // those running. The place moves even when the index is out of range; only the flag needs a
    // valid one.
    --mPosition;
    if (racer >= 0 && racer < static_cast<int>(kNumRacers))
        mbEliminated[racer] = true;
    mLastEliminated = racer;
    if (Mission* mission = Mission::Get()) {
        MissionKind::StartSound(mission->GetNoise_Elimination());
        MissionKind::HudComment(kEliminatorOutComment);
        if (HUDController* hud = MissionKind::Hud())
            hud->StopAudio();
    }
    RequestMissionInstruction(kEliminatorAllViews, Hash("KNOCKED_OUT"), 120, static_cast<uint32_t>(racer), true);
}

void AvoidTheEliminatorPlugin::ResetTimer()
{
    // The length, the elapsed time and the race clock must change together. GetCountdownTimer
    // subtracts the second from the first, so it reads 15 again right after this.
    elimination_timer = kNextCountdown;
    mTimer = 0.0f;
    RaceHandler::ResetRaceTime(elimination_timer);
    if (HUDController* hud = MissionKind::Hud())
        hud->ResetTimeWarning(true, 0);
}

bool AvoidTheEliminatorPlugin::IsRacerEliminated(int racer) const
{
    return racer >= 0 && racer < static_cast<int>(kNumRacers) && mbEliminated[racer];
}
