/*
 * Turns each step's track distance and frame count into one racer's checkpoint marks, lap counts
 * and lap times. Update writes the running lap's time, lets the circuit move the checkpoint index,
 * marks the interval left and, at the start line, works out when within the step the line was
 * reached. UpdateLaps then settles best lap, lap entries and counters with that time, and hands a
 * time trial's lap on to the ghost code. Progress rests on two counters, m_uNumLapsCompleted and
 * m_uCurrentLap, whose relation differs between time trials and the other game types, so the
 * queries branch on the game type.
 */
#include "race/RacerInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/debug/KoDebugPrint.h"
#include "framework/MessageManager.h"
#include "platform/ConsoleArithmetic.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/RaceSwitches.h"

namespace {

// The circuit's checkpoint count, within the record's table.
uint32_t CheckpointCount(const Circuit* circuit)
{
    // A circuit may have more checkpoints than the record's arrays have entries; the cap at 16
    // keeps loops bounded by this count inside them.
    return circuit != nullptr ? std::min(circuit->m_uNumCheckpoints, RacerInfo::kMaxCheckpoints) : 0;
}

// The part of a step, in race time, that `fraction` of it leaves over.
uint32_t StepRemainder(float fraction) { return FloatToU32(static_cast<float>(kRaceTimeScale) * (1.0f - fraction)); }

// Lap counting of the races, missions and network races.
bool CountsLapsAtTheLine(uint32_t gameType)
{
    // Time trials are left out because UpdateLaps raises their count itself, once a lap has been
    // timed.
    return gameType == kGameType_Race || gameType == kGameType_Mission || gameType == kGameType_NetworkRace;
}

} // namespace

void RacerInfo::Init(Racer* racer, uint32_t position, uint32_t laps)
{
    const uint32_t checkpoints = CheckpointCount(RaceHandlerServices::Get().GetCircuit());
    m_fMissionScore = 0.0f;
    m_uMissionRank = RANK_E;
    // The racer starts in the last interval, the one before the line. With 8 checkpoints the index
    // begins at 7, so the first drive over the line goes from 7 to 0, which Update accepts as one
    // interval forwards.
    m_uCurrentCheckpoint = checkpoints != 0 ? checkpoints - 1 : 0;
    ClearCheckpointsPassed();
    std::fill(std::begin(m_uCheckpointTimes), std::end(m_uCheckpointTimes), kNoRaceTime);
    m_uCheckpointTimes[0] = 0;
    m_uTimeAtLastCheckpoint = 0;
    // A replayed ghost starts with the recording's best lap.
    const GhostData* ghost = racer != nullptr ? RaceHandlerServices::Get().GetGhostData(*racer) : nullptr;
    const uint32_t ghostBest = ghost != nullptr ? ghost->GetBestLapTime() : 0;
    // The ghost marks a missing best lap with kNoRaceTime, this record with 0. Left untranslated,
    // the marker would pass for a real, very slow best lap.
    m_uBestLap = ghostBest != kNoRaceTime ? ghostBest : 0;
    m_bLastLapWasNewBestLap = false;
    m_uTotalTimeForCompletedLaps = 0;
    AllocateBuffers(laps);
    m_uRaceBackwardsCount = 0;
    m_uCurrentLap = 0;
    m_uLastLapTime = 0;
    m_uNumLapsCompleted = 0;
    m_uCurrentPosition = position;
    m_pMyRacer = racer;
}

void RacerInfo::AllocateBuffers(uint32_t laps)
{
    // Entry 0 holds the time before the first crossing, so a 3-lap race gets entries 0 to 3 and
    // m_uNumLaps 4. The new entries are zeroed and the old times lost, while the lap counters stay
    // as they are.
    m_uNumLaps = laps + 1;
    m_uLapTimes = std::make_unique<uint32_t[]>(m_uNumLaps);
}

void RacerInfo::ClearCheckpointsPassed() { std::fill(std::begin(m_bCheckpointsPassed), std::end(m_bCheckpointsPassed), false); }

void RacerInfo::SendToRacer(MsgID message) const
{
    MessageReceiver* receiver =
        m_pMyRacer != nullptr ? RaceHandlerServices::Get().GetMessageReceiver(*m_pMyRacer) : nullptr;
    if (receiver != nullptr)
        MessageManager::Send(message, nullptr, receiver, 0, 1);
}

// ---- the step ---------------------------------------------------------------------

void RacerInfo::Update(uint32_t raceFrames)
{
    RaceHandlerServices& services = RaceHandlerServices::Get();
    const Circuit* circuit = services.GetCircuit();
    const uint32_t checkpoints = CheckpointCount(circuit);
    const uint32_t gameType = RaceHandler::GetGameType();
    const bool timeTrial = gameType == kGameType_TimeTrial;
    const uint32_t now = raceFrames * kRaceTimeScale;

    // When the race is over m_uCurrentLap equals m_uNumLaps. The test then keeps the write inside
    // the buffer and leaves the last lap's time as it was settled.
    if (m_uCurrentLap < m_uNumLaps)
        m_uLapTimes[m_uCurrentLap] = now - m_uTotalTimeForCompletedLaps;

    const float distance = m_pMyRacer != nullptr ? services.GetTrackDist(*m_pMyRacer) : 0.0f;
    const float lastDistance = m_pMyRacer != nullptr ? services.GetLastTrackDist(*m_pMyRacer) : distance;
    // Without checkpoints there are no intervals to pass and no laps.
    if (checkpoints != 0) {
        // Kept because the next call moves m_uCurrentCheckpoint, and the pair of old and new index
        // tells which interval was left. The call's result is above 0 for a forward crossing of
        // the line and below 0 for a backward one.
        const uint32_t old = m_uCurrentCheckpoint;
        int32_t crossing = circuit->CalcCurrentCheckpoint(distance, m_uCurrentCheckpoint);
        // An arena still follows the checkpoint index, but with no crossing the lap code below
        // does not run there.
        if (Circuit::ms_bIsArena)
            crossing = 0;
        const uint32_t current = m_uCurrentCheckpoint;

        // One interval forwards (a respot's jump marks nothing).
        const bool forwards = old < checkpoints && current < checkpoints && current != old &&
                              (current == old + 1 || old == current + checkpoints - 1);
        // With 8 checkpoints, 2 to 3 counts as forwards, and so does 7 to 0, since 7 == 0 + 8 - 1.
        // A jump from 2 to 5 or a step back from 3 to 2 does not.
        if (forwards) {
            // The interval left is marked, not the one entered, and before the line is dealt with:
            // at the line this sets the last mark, which allPassed needs.
            m_bCheckpointsPassed[old] = true;
            if (timeTrial && current >= 1 && current < kMaxCheckpoints) {
                const float fraction = circuit->CalcSubFrameDeltaForCheckpointCrossing(lastDistance, distance, current);
                const uint32_t lapTime = CurrentLapTime();
                m_uCheckpointTimes[current - 1] = lapTime - m_uTimeAtLastCheckpoint - StepRemainder(fraction);
                m_uTimeAtLastCheckpoint = lapTime;
            }
        }

        if (crossing != 0) {
            // A crossing in either direction starts the splits over, so that one lap's splits are
            // not mixed with the next one's.
            if (timeTrial) {
                std::fill(std::begin(m_uCheckpointTimes), std::end(m_uCheckpointTimes), kNoRaceTime);
                m_uTimeAtLastCheckpoint = 0;
            }
            // On lap 0 the racer comes from the grid with intervals still unmarked, so its first
            // crossing is let through without the test.
            const bool allPassed =
                m_uCurrentLap == 0 || std::all_of(m_bCheckpointsPassed, m_bCheckpointsPassed + checkpoints,
                                                  [](bool passed) { return passed; });
            if (crossing > 0) {
                SendToRacer(MSG_CROSSED_START_FINISH_LINE);
                // Must come before UpdateLaps, which advances m_uCurrentLap only when this count
                // is ahead of it. A racer on lap 2 that backs over the line drops from 2 to 1 and
                // returns to 2 here, level with m_uCurrentLap, so no lap is gained.
                if (CountsLapsAtTheLine(gameType) && m_uNumLapsCompleted < m_uNumLaps)
                    ++m_uNumLapsCompleted;
                if (allPassed) {
                    // The line was reached `fraction` of the way through the
                    // step that ends now.
                    const float fraction =
                        circuit->CalcSubFrameDeltaForCheckpointCrossing(lastDistance, distance, current);
                    // If the step ends at frame 100 and the line lay a quarter of the way through
                    // it, now is 409600 and the remainder 4096 × 0.75 = 3072. The crossing time is
                    // 406528, which is 99.25 frames.
                    UpdateLaps(now - StepRemainder(fraction));
                    SendToRacer(MSG_RACE_LAP_COMPLETED);
                } else {
                    // The lap's clock runs on; only the marks start over, so the next crossing
                    // needs a full set again.
                    ClearCheckpointsPassed();
                }
            } else {
                ClearCheckpointsPassed();
                if (CountsLapsAtTheLine(gameType) && m_uCurrentLap != 0 && m_uNumLapsCompleted != 0)
                    --m_uNumLapsCompleted;
            }
        }
    }
    // Stored last, because the crossing fractions above need the distance of the step before.
    if (m_pMyRacer != nullptr)
        services.SetLastTrackDist(*m_pMyRacer, distance);
}

void RacerInfo::UpdateLaps(uint32_t crossingTime)
{
    // A result its owner's console or the host has sent stands: the line
    // crossing seen here later, through the network, would time it anew.
    const RaceHandlerServices& services = RaceHandlerServices::Get();
    // Returning here skips NotifyLapComplete as well, but the count that Update has already raised
    // stays raised.
    if (m_pMyRacer != nullptr &&
        (services.HasReceivedRaceResults(*m_pMyRacer) || services.HasReceivedArbitratedRaceResults(*m_pMyRacer)))
        return;
    // The first crossing only starts lap 1: it completes no lap to report.
    const bool startsFirstLap = m_uCurrentLap == 0;
    if (m_uCurrentLap < m_uNumLaps) {
        // On the first crossing the total is still 0, so this is the time from the start of the
        // race clock to the line. The startsFirstLap test below keeps it out of the best lap.
        m_uLastLapTime = crossingTime - m_uTotalTimeForCompletedLaps;
        const Circuit* circuit = RaceHandlerServices::Get().GetCircuit();
        const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
        const uint32_t saved =
            RaceProgressServices::Get().GetBestLapTime(track != nullptr ? track->m_uUniqueObjectNameHash : 0);
        // Read before m_uBestLap changes, since the new-best test must compare with the best as it
        // stood before this lap.
        const uint32_t previous = m_uBestLap;
        m_bLastLapWasNewBestLap = false;
        if (!startsFirstLap) {
            // The lap ended within this step: its entry, running until now,
            // becomes its time from crossing to crossing.
            m_uLapTimes[m_uCurrentLap] = m_uLastLapTime;
            // 0 stands for no best lap and needs its own test, as no time is below it.
            if (m_uBestLap == 0 || m_uLastLapTime < m_uBestLap)
                m_uBestLap = m_uLastLapTime;
            // The lap has to beat the lower of this race's earlier best and the saved one. With
            // 900 saved and 800 driven earlier, 790 is a new best and 850 is not; with 950 or
            // nothing driven earlier, the mark is 900. With neither, the lap is a new best.
            if (previous != 0 && previous < saved)
                m_bLastLapWasNewBestLap = m_uLastLapTime < previous;
            else if (saved != kNoRaceTime)
                m_bLastLapWasNewBestLap = m_uLastLapTime < saved;
            else
                m_bLastLapWasNewBestLap = previous == 0 || m_uLastLapTime < previous;
        }
        // Also clears the mark Update has just set for the interval before the line; left set, it
        // would count as passed on the new lap.
        ClearCheckpointsPassed();

        // The shift runs from the top entry down, so each value is copied before it is
        // overwritten. With 90, 80 and 85 in entries 1 to 3, entries 2 and 3 become 90 and 80, and
        // 85 drops out.
        if (RaceHandler::GetGameType() == kGameType_TimeTrial) {
            // Entry 1 is the running lap, entries 2 and up the laps done,
            // the most recent first.
            for (uint32_t lap = m_uNumLaps - 1; lap >= 1; --lap)
                m_uLapTimes[lap] = m_uLapTimes[lap - 1];
            if (m_uCurrentLap == 0) {
                m_uCurrentLap = 1; // the timed laps begin
            } else {
                // m_uCurrentLap stays at 1 for the rest of the trial, so Update goes on writing
                // entry 1 as the running lap.
                m_uTotalTimeForCompletedLaps = crossingTime;
                m_uLapTimes[m_uCurrentLap] = 0;
                const bool ghost = m_pMyRacer != nullptr && RaceHandlerServices::Get().IsGhostCar(*m_pMyRacer);
                if (!ghost) {
                    ++m_uNumLapsCompleted;
                    SendToRacer(MSG_LAP_COMPLETE);
                }
                UpdateGhostLap(crossingTime);
            }
        } else if (m_uNumLapsCompleted > m_uCurrentLap) {
            // A tutorial never leaves its first lap.
            if (RaceHandler::GetRaceMission().lpGetScoreType() != kScoreType_Tutorial)
                ++m_uCurrentLap;
            else if (m_uCurrentLap == 0)
                m_uCurrentLap = 1;
            // A tutorial comes through here too: its lap number stays at 1, but the clock of that
            // lap starts again.
            m_uTotalTimeForCompletedLaps = crossingTime;
            SendToRacer(MSG_LAP_COMPLETE);
        }
    }
    if (!startsFirstLap)
        RaceProgressServices::Get().NotifyLapComplete(m_pMyRacer);
}

void RacerInfo::UpdateGhostLap(uint32_t crossingTime)
{
    RaceHandlerServices& services = RaceHandlerServices::Get();
    GhostData* ghost = m_pMyRacer != nullptr ? services.GetGhostData(*m_pMyRacer) : nullptr;
    if (ghost == nullptr)
        return;
    // The saved ghost the player races against, if one is playing.
    GhostData* clipGhost = nullptr;
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers() && clipGhost == nullptr; ++id) {
        Racer* racer = services.GetRacer(id);
        GhostData* other = racer != nullptr && services.IsGhostCar(*racer) ? services.GetGhostData(*racer) : nullptr;
        if (other != nullptr && other->IsPlaying() && other->GetType() == GHOST_TYPE_GAMECLIP)
            clipGhost = other;
    }
    const bool newBest = ghost->UpdateLapCompleted(m_uNumLapsCompleted - 1, m_uLastLapTime, crossingTime);
    // Only the faster of the saved ghost and this race's best lap races on.
    Racer* ownGhostRacer = ghost->GetMyGhost();
    GhostData* ownGhost = ownGhostRacer != nullptr ? services.GetGhostData(*ownGhostRacer) : nullptr;
    if (clipGhost != nullptr && clipGhost->GetMode() != GHOST_IDLE && newBest && ownGhost != nullptr) {
        // A tie keeps the saved ghost: 899 against 900 idles it, while 900 against 900 idles the
        // racer's own ghost.
        if (ownGhost->GetBestLapTime() < clipGhost->GetBestLapTime())
            clipGhost->SetMode(GHOST_IDLE);
        else
            ownGhost->SetMode(GHOST_IDLE);
    }
    // Comes after the lap has been handed over, so the ghost has the final lap before its race is
    // closed.
    if (IsMyRaceComplete())
        ghost->UpdateRaceCompleted(crossingTime);
}

void RacerInfo::ForceMissionLapUpdate(uint32_t time)
{
    // Unlike in Update, the count rises after UpdateLaps, which therefore sees it as it stood
    // before. With both counters at 0, the first call leaves m_uCurrentLap at 0 and the count at
    // 1; the second finds 1 above 0 and advances the lap.
    UpdateLaps(time);
    SendToRacer(MSG_RACE_LAP_COMPLETED);
    ++m_uNumLapsCompleted;
}

void RacerInfo::ReturnToGrid()
{
    RaceHandlerServices& services = RaceHandlerServices::Get();
    const Circuit* circuit = services.GetCircuit();
    ClearCheckpointsPassed();
    // The grid's interval, taken without a crossing: the jump there passed
    // nothing, forwards or backwards.
    if (CheckpointCount(circuit) != 0 && m_pMyRacer != nullptr) {
        const float distance = services.GetTrackDist(*m_pMyRacer);
        circuit->CalcCurrentCheckpoint(distance, m_uCurrentCheckpoint);
        // Otherwise the next Update would measure its step from the place the racer was taken
        // from.
        services.SetLastTrackDist(*m_pMyRacer, distance);
    }
    // Behind the line again, as if it had driven back over it: the next
    // forward crossing counts the line once more, and only a lap driven past
    // every checkpoint after it completes the lap.
    if (CountsLapsAtTheLine(RaceHandler::GetGameType()) && m_uCurrentLap != 0 && m_uNumLapsCompleted != 0)
        --m_uNumLapsCompleted;
}

// ---- queries ------------------------------------------------------------------------

uint32_t RacerInfo::GetLapTime(uint32_t lap) const { return lap < m_uNumLaps ? m_uLapTimes[lap] : 0; }

uint32_t RacerInfo::GetCurrentLap_ForDisplay() const
{
    switch (RaceHandler::GetGameType()) {
    case kGameType_Race:
    case kGameType_Mission:
    case kGameType_NetworkRace:
        if (m_uCurrentLap == 0)
            return 1;
        // After a 3-lap race m_uCurrentLap is 4 and m_uNumLaps is 4, so the display stays at 3.
        return m_uNumLaps != 0 ? std::min(m_uCurrentLap, m_uNumLaps - 1) : m_uCurrentLap;
    case kGameType_TimeTrial:
        // The lap after the last one done, never past the trial's laps: a
        // finished trial shows its last lap, not one more.
        return std::min({m_uNumLapsCompleted + 1, m_uNumLaps > 1 ? m_uNumLaps - 1 : 1u, 99u});
    default:
        return 1;
    }
}

// In a 3-lap race this holds at a count of 3, which is reached as lap 3 begins, because the first
// crossing already counted as 1.
bool RacerInfo::IsLastLap() const { return m_uNumLapsCompleted + 1 == m_uNumLaps; }

bool RacerInfo::IsMyRaceComplete() const
{
    const RaceHandlerServices& services = RaceHandlerServices::Get();
    switch (RaceHandler::GetGameType()) {
    case kGameType_TimeTrial:
        // A trial counts laps when they are done, so 3 laps are complete at 3. Without any laps
        // set the target is 1.
        return m_uNumLapsCompleted == (m_uNumLaps <= 1 ? 1 : m_uNumLaps - 1);
    case kGameType_NetworkRace:
        // This console's own counters for a remote racer are not consulted, so its race does not
        // complete here before its results arrive.
        if (m_pMyRacer != nullptr && services.IsControlType_Remote(*m_pMyRacer))
            return services.HasReceivedRaceResults(*m_pMyRacer) &&
                   RaceHandler::GetReasonForFinishing(m_pMyRacer) == eFinish_Complete;
        break;
    case kGameType_Mission:
        return (m_pMyRacer != nullptr && services.GetControlStateID(*m_pMyRacer) == STATE_Control_Mission_Eliminated) ||
               RaceHandler::GetIsFinished(m_pMyRacer) || m_uNumLapsCompleted == m_uNumLaps;
    default:
        break;
    }
    // m_uCurrentLap advances only through UpdateLaps, so a crossing with checkpoints missing,
    // which raises the other count alone, does not finish the race.
    return m_uCurrentLap == m_uNumLaps;
}

float RacerInfo::GetCurrentTrackDistance() const
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    if (nav == nullptr)
        return 0.0f;
    const RaceHandlerServices& services = RaceHandlerServices::Get();
    const Circuit* circuit = services.GetCircuit();
    const float lap = nav->m_fTotalTrackDist;
    const float start = CheckpointCount(circuit) != 0 ? circuit->m_afCheckpoints[0] : 0.0f;
    float d = (m_pMyRacer != nullptr ? services.GetTrackDist(*m_pMyRacer) : 0.0f) - start;
    // Onto the lap, however far behind (one remainder, never a long loop).
    if (lap > 0.0f && d < 0.0f) {
        // The remainder keeps its sign, so one lap is added if it is still negative. On a 1000 m
        // lap, -2030 becomes -30 and then 970.
        d = std::fmod(d, lap);
        if (d < 0.0f)
            d += lap;
    }
    // Before its first crossing a racer is behind the line: one lap less.
    int32_t laps = 0;
    // A race's count includes the first crossing, so one is taken off; a trial's does not. On a
    // 1000 m lap, a racer on the grid 30 m behind the line gets 970 - 1000 = -30, and one 100 m
    // into lap 2 gets 1100.
    if (RaceHandler::GetGameType() == kGameType_TimeTrial)
        laps = m_uCurrentLap == 0 ? -1 : static_cast<int32_t>(m_uNumLapsCompleted);
    else
        laps = m_uNumLapsCompleted == 0 ? -1 : static_cast<int32_t>(m_uNumLapsCompleted) - 1;
    return d + static_cast<float>(laps) * lap;
}

float RacerInfo::GetCurrentRelativeTrackDistance() const { return GetCurrentTrackDistance() - m_fInitialTrackDistance; }

// ---- developer display ---------------------------------------------------------------

void RacerInfo::Render() const
{
    constexpr int kColumn = 50;
    if (RaceHandler::GetGameType() == kGameType_Mission) {
        RaceHandler::GetRaceMission().DebugRender(kColumn, 4);
        return;
    }
    const uint32_t displayLap = GetCurrentLap_ForDisplay();
    KoDebugPrint(kColumn, 4, "Lap     : %u (%u)", displayLap, m_uCurrentLap);
    KoDebugPrint(kColumn, 5, "Pos     : %u", m_uCurrentPosition + 1);
    RaceHandler::PrintLapTime("Current ", GetLapTime(displayLap), kColumn, 7);
    RaceHandler::PrintLapTime("Best    ", m_uBestLap, kColumn, 8);
    int row = 10;
    const uint32_t laps = m_uNumLaps != 0 ? std::min(m_uNumLaps - 1, 15u) : 0;
    for (uint32_t lap = 1; lap <= laps; ++lap, ++row) {
        // The literal holds the longest number a uint32_t can print, so a label for any lap fits
        // with its terminator.
        char label[sizeof "Lap 4294967295   "];
        std::snprintf(label, sizeof label, "Lap %u   ", lap);
        RaceHandler::PrintLapTime(label, GetLapTime(lap), kColumn, row);
    }
    ++row; // one empty row
    KoDebugPrint(kColumn, row++, "checkpoint: %u", m_uCurrentCheckpoint);
    const uint32_t checkpoints = CheckpointCount(RaceHandlerServices::Get().GetCircuit());
    for (uint32_t i = 0; i < checkpoints; ++i)
        KoDebugPrint(kColumn, row++, "%u -> %s", i, m_bCheckpointsPassed[i] ? "ok" : "--");
    KoDebugPrint(kColumn, row++, "Pos-Lap : %u", m_uNumLapsCompleted);
    KoDebugPrint(kColumn, row, "Position: %.1f", static_cast<double>(GetCurrentTrackDistance()));
}
