// The race manager's answers about a racer's laps, the HUD and the race's
// events, and the control states' questions about standings, tournaments
// and missions.
#include "control/ai/AIRacing_PackManager.h"
#include "race/HUDController.h"
#include "race/LevelMusic.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/manager/RaceManagerServices.h"
#include "race/RaceMission.h"
#include "race/handler/RaceNetServices.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/services/RacerProgressServices.h"
#include "resources/setup/RacerSetup.h"

namespace {

// A race time no racer can have: the racer failed.
constexpr uint32_t kNoValidTime = 0xFFFFFFFFu;
// A cup's leaders are the first two of its leaderboard.
constexpr uint8_t kTournamentLeaders = 2;

// The racer in leaderboard slot `slot` of the tournament under way.
Racer* LeaderboardRacer(uint32_t slot)
{
    // The range test comes before the cast because the entry lookup takes a uint8_t: a slot of 256
    // narrowed first would become 0 and answer with the leader.
    const LeaderBoardSlot* entry = slot < TournamentHandler::kMaxLeaderboard
                                       ? TournamentHandler::lpGetLeadboardEntry(static_cast<uint8_t>(slot))
                                       : nullptr;
    // Null stands for both a slot past the board and an entry with no racer, so callers must test
    // the result.
    return entry != nullptr ? entry->lpRacer : nullptr;
}

} // namespace

// --- the racers -------------------------------------------------------------------------

void RaceManagerServices::OnHumanLeftRace() { m_manager.OnHumanLeftRace(); }

bool RaceManagerServices::IsWaitingForFinishers() const
{
    const StateID state = RaceHandler::GetCurrentState();
    return state == STATE_WaitingForFinishers || state == STATE_NetRace_WaitingForFinishers;
}

bool RaceManagerServices::IsTournament() const { return TournamentHandler::bTournamentInProgress(); }

Racer* RaceManagerServices::GetLeaderboardRacer(uint32_t slot) const
{
    return LeaderboardRacer(slot);
}

// Clears the lap count alone; the last lap's time and its best-lap flag stay as they are, and an
// id without a record is ignored.
void RaceManagerServices::ResetLapsCompleted(uint32_t id)
{
    if (RacerInfo* info = RaceHandler::GetRacerInfo(id))
        info->m_uNumLapsCompleted = 0;
}

void RaceManagerServices::OnBackOnGridSlot(const Racer& racer)
{
    RacerInfo* info = RaceHandler::GetRacerInfo(&racer);
    if (info == nullptr)
        return;
    // The record returns to the grid first, so the progress watch is given the racer's distance
    // after the return. Swapped, it would be given the distance from before it.
    info->ReturnToGrid();
    RaceHandler::GetProgressWatch().NoProgress(racer.m_uRacerID, info->GetCurrentTrackDistance());
}

// On false the caller's record is left untouched, so its fields mean nothing unless the call
// returned true.
bool RaceManagerServices::GetLapRecord(uint32_t id, LapRecord& lap) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    if (info == nullptr)
        return false;
    lap.numLapsCompleted = info->m_uNumLapsCompleted;
    lap.lastLapTime = info->m_uLastLapTime;
    lap.lastLapWasNewBestLap = info->m_bLastLapWasNewBestLap;
    return true;
}

// GetLapRecord reads this flag without clearing it, so until it is cleared the same best lap is
// reported again on the next read.
void RaceManagerServices::ClearNewBestLap(uint32_t id)
{
    if (RacerInfo* info = RaceHandler::GetRacerInfo(id))
        info->m_bLastLapWasNewBestLap = false;
}

// The mark is the largest uint32_t, so it compares as slower than every other time. A finish or
// arbitration event received later writes its own time over it.
void RaceManagerServices::InvalidateRaceTime(uint32_t id)
{
    if (RacerInfo* info = RaceHandler::GetRacerInfo(id))
        info->m_uTotalTimeForCompletedLaps = kNoValidTime;
}

void RaceManagerServices::ExtendRaceTime() { RaceHandler::ExtendRaceTime(0); }

void RaceManagerServices::InitialiseProgressBar()
{
    // A full cleanup drops the HUD controller, so the HUD calls here test for it and do nothing
    // without one.
    if (HUDController* hud = m_manager.GetHudController())
        hud->InitaliseProgressBar();
}

void RaceManagerServices::ProgressBarRespotRacer(Racer& racer)
{
    if (HUDController* hud = m_manager.GetHudController())
        hud->ProgressBarRespotRacer(&racer);
}

void RaceManagerServices::ResetTimeWarning(bool show, int32_t seconds)
{
    if (HUDController* hud = m_manager.GetHudController())
        hud->ResetTimeWarning(show, seconds);
}

void RaceManagerServices::StopHudAudio()
{
    if (HUDController* hud = m_manager.GetHudController())
        hud->StopAudio();
}

const DeterministicEventFactory* RaceManagerServices::GetEventFactory() const { return m_manager.GetEventFactory(); }

DeterministicEventManager* RaceManagerServices::GetEventManager() { return m_manager.GetEventManager(); }

// --- the control states --------------------------------------------------------------------

float RaceManagerControlServices::GetCurrentRelativeTrackDistance(uint32_t racerId) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(racerId);
    // An unknown id answers 0, which can't be told from a racer whose distance is 0.
    return info != nullptr ? info->GetCurrentRelativeTrackDistance() : 0.0f;
}

bool RaceManagerControlServices::GetIsFinished(uint32_t racerId) const
{
    return RaceHandler::GetIsFinished(m_manager.GetRacer(racerId));
}

uint32_t RaceManagerControlServices::GetNumHumanRacers() const { return m_manager.GetNumHumanRacers(); }

Racer* RaceManagerControlServices::GetNearestHumanRacer_AnyLap(const Racer* racer) const
{
    return m_manager.GetNearestHumanRacer_AnyLap(racer);
}

// From the second round on: the first round has no standings yet.
bool RaceManagerControlServices::IsTournamentLeader(uint32_t setupHash) const
{
    if (!TournamentHandler::bTournamentInProgress() || TournamentHandler::iGetCurrentRoundNumber() == 0)
        return false;
    // Looks at slots 0 and 1 alone: a setup in slot 1 is a leader, one in slot 2 is not.
    for (uint8_t slot = 0; slot < kTournamentLeaders; ++slot) {
        const LeaderBoardSlot* entry = TournamentHandler::lpGetLeadboardEntry(slot);
        if (entry != nullptr && entry->uRacerHash == setupHash)
            return true;
    }
    return false;
}

uint32_t RaceManagerControlServices::GetEliminatorRacersLeft() const
{
    // 0 also means that no race is running or that the eliminator rule isn't installed, so by
    // itself it doesn't say that nobody is left.
    if (!m_manager.IsRaceInProgress() || !RaceHandler::GetRaceMission().bIsRuleInstalled(kScoreType_Eliminator))
        return 0;
    const uint32_t racers = RaceHandler::GetNumRacers();
    const uint32_t out = RaceHandler::GetNumEliminated();
    // The counts are unsigned: 8 racers with 3 out leave 5, but 3 minus 4 would wrap to
    // 4294967295, so the answer is held at 0.
    return racers > out ? racers - out : 0;
}

bool RaceManagerControlServices::IsTournamentInProgress() const { return TournamentHandler::bTournamentInProgress(); }

Racer* RaceManagerControlServices::GetTournamentLeaderboardRacer(uint32_t slot) const
{
    return LeaderboardRacer(slot);
}

void RaceManagerControlServices::NotifyRacerOffCourse(uint32_t racerId)
{
    if (Racer* racer = m_manager.GetRacer(racerId))
        RacerProgressServices::Get().AchievementNotification(RacerProgressServices::Achievement::RacerOffCourse, *racer);
}

bool RaceManagerControlServices::GetReceivedControls(uint32_t racerId, ReceivedControls* controls) const
{
    const Racer* racer = m_manager.GetRacer(racerId);
    // The tests run left to right, so both pointers are known to be non-null before they are
    // dereferenced, and otherwise the net layer isn't asked.
    return racer != nullptr && controls != nullptr && RaceNetServices::Get().GetReceivedControls(*racer, *controls);
}

// --- the circuit ---------------------------------------------------------------------------

void RaceManagerTrackServices::ClearRacingPacks() { AIRacing_PackManager::Clear(); }

// The middle call needs its leading colons: without them the name would find this method first and
// call itself without end.
void RaceManagerTrackServices::StopLevelMusic()
{
    StopLevelIntroMusic();
    ::StopLevelMusic();
    StopLevelEndMusic();
}

void RaceManagerTrackServices::StopCrowdNoise() { m_manager.EndCrowdNoise(false, 0.0f); }
