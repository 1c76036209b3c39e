/*
 * Runs repeated heats with two nested state machines, one for the heat and one for each racer.
 * UpdateLanded moves a racer from running to landed, and UpdateState later moves it on to waiting,
 * or to ignored if it respots first. Once no racer is left running or landed, UpdateScore pays the
 * heat out, a pause follows, and RestartHeat sets the racers running again behind a start
 * countdown. The timers all run on logic time, and scores add up from heat to heat.
 */
#include "progress/missions/party/CarTargetPlugin.h"

#include <cmath>
#include <cstdlib>

#include "framework/GameTime.h"
#include "framework/StateID.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"

namespace {

// The distance of a racer no target is near: scores nothing.
constexpr float kCarTargetFar = 3.4e37f;

struct CarTargetRing {
    float distance;
    float share; // of the base points
};
// Must stay sorted by distance, since PointsAt takes the first ring that reaches far enough.
constexpr CarTargetRing kCarTargetRings[] = {{10.0f, 1.0f}, {50.0f, 0.75f}, {100.0f, 0.5f}, {150.0f, 0.25f}};

// Blind word `w` as a number; `missing` without it.
float CarTargetWord(MissionRule& rule, uint32_t w, float missing)
{
    return MissionKind::BlindFloat(rule, w, missing, 0.0f, CarTargetPlugin::kMostBlindValue);
}

} // namespace

float CarTargetPlugin::PointsAt(float distance, float base)
{
    // A distance on the edge belongs to the inner ring. With a base of 200, a landing at 60 passes
    // over the rings of 10 and 50 and gets 0.5 * 200 = 100; one at 151 gets nothing.
    for (const CarTargetRing& ring : kCarTargetRings)
        if (distance <= ring.distance)
            return ring.share * base;
    return 0.0f;
}

void CarTargetPlugin::InitState()
{
    eType = eCarTarget_Plugin;
    if (lpCarTargetData == nullptr) {
        iCarTargetDataSize = static_cast<int>(MissionKind::NumActiveRacers());
        lpCarTargetData = std::make_unique<CarTargetData[]>(static_cast<size_t>(iCarTargetDataSize));
        FillRacers();
    }
    eCurrentState = eCarTargetState_Start;
    m_fStartTimer = kPauseSeconds;
    iRacersLanded = 0;
}

void CarTargetPlugin::ResetState()
{
    // Cleared first because FillRacers writes only the slots it finds a racer for; a racer that is
    // gone would otherwise stay in the table.
    for (int i = 0; i < iCarTargetDataSize; ++i)
        lpCarTargetData[i].lpRacer = nullptr;
    FillRacers();
    eCurrentState = eCarTargetState_Start;
    m_fStartTimer = kPauseSeconds;
    iRacersLanded = 0;
}

void CarTargetPlugin::FillRacers()
{
    for (int i = 0; i < iCarTargetDataSize; ++i)
        if (Racer* racer = MissionKind::RacerOfId(static_cast<uint32_t>(i))) {
            lpCarTargetData[i].lpRacer = racer;
            lpCarTargetData[i].eCurrentState = eRacerTargetState_Running;
        }
}

void CarTargetPlugin::DestructState() { lpCarTargetData.reset(); }

bool CarTargetPlugin::UpdateLanded(const Racer* racer)
{
    // Landings during the countdown or the scoring pause are refused, and the caller learns it
    // from the false result.
    if (eCurrentState != eCarTargetState_Running)
        return false;
    ++iRacersLanded;
    for (int i = 0; i < iCarTargetDataSize; ++i)
        if (lpCarTargetData[i].lpRacer == racer && racer != nullptr)
            lpCarTargetData[i].eCurrentState = eRacerTargetState_Landed;
    return true;
}

void CarTargetPlugin::UpdateState()
{
    const float step = GameTime::ms_fLogicTime.v;
    // Starts true and empty slots are skipped, so a table without racers counts as all down.
    bool allDown = true;
    for (int i = 0; i < iCarTargetDataSize; ++i) {
        CarTargetData& entry = lpCarTargetData[i];
        if (entry.lpRacer == nullptr)
            continue;
        if (entry.eCurrentState == eRacerTargetState_Landed) {
            if (entry.fLandedTime >= 0.0f)
                entry.fLandedTime -= step;
            // The time has to fall below zero, not just reach it. In steps of 0.5 s the 10 s are
            // at 0 after 20 steps, and the 21st makes the racer wait.
            if (entry.fLandedTime < 0.0f)
                entry.eCurrentState = eRacerTargetState_Waiting;
            // Held where it landed.
            entry.lpRacer->m_fAccelerator = KoFloatInVec(0.0f);
        } else if (entry.eCurrentState == eRacerTargetState_Running &&
                   entry.lpRacer->GetControlStateID() == STATE_Control_Respot) {
            // A respot before landing takes the racer out of this heat: it no longer holds up the
            // others, and UpdateScore passes it over.
            entry.eCurrentState = eRacerTargetState_Ignore;
        }
        allDown = allDown && (entry.eCurrentState == eRacerTargetState_Waiting ||
                              entry.eCurrentState == eRacerTargetState_Ignore);
    }
    switch (eCurrentState) {
    case eCarTargetState_Start:
    case eCarTargetState_Restart:
        // Tested before the subtraction, so the heat starts one step after the timer runs out: in
        // steps of 0.5 s, six bring 3 s to 0 and the seventh starts it.
        if (m_fStartTimer <= 0.0f) {
            eCurrentState = eCarTargetState_Running;
            m_fStartTimer = 0.0f;
        } else {
            m_fStartTimer -= step;
        }
        break;
    case eCarTargetState_Running:
        // Uses the racer states worked out above in this same step. Leaving the running state at
        // once is what makes a heat pay only once.
        if (allDown) {
            UpdateScore();
            eCurrentState = eCarTargetState_Scoring;
            m_fScoreTimer = kPauseSeconds;
        }
        break;
    case eCarTargetState_Scoring:
        if (m_fScoreTimer > 0.0f)
            m_fScoreTimer -= step;
        // Tested after the subtraction, unlike the start timer, so the restart comes in the very
        // step that uses up the pause.
        if (m_fScoreTimer <= 0.0f)
            RestartHeat();
        break;
    }
}

void CarTargetPlugin::RestartHeat()
{
    m_fScoreTimer = 0.0f;
    eCurrentState = eCarTargetState_Restart;
    Mission* mission = Mission::Get();
    for (int i = 0; i < iCarTargetDataSize; ++i) {
        CarTargetData& entry = lpCarTargetData[i];
        if (entry.lpRacer == nullptr)
            continue;
        HudElementDisable(kLandedHudElement, entry.lpRacer->m_uRacerID);
        if (mission != nullptr)
            mission->RestartRacer(entry.lpRacer);
        if (RacerInfo* info = RaceHandler::GetRacerInfo(entry.lpRacer->m_uRacerID))
            info->ForceMissionLapUpdate(RaceHandler::GetRaceTime());
        entry.eCurrentState = eRacerTargetState_Running;
        // The landed time was run down below zero in the last heat; without a refill the next
        // landing would turn to waiting at once.
        entry.fLandedTime = kLandedSeconds;
    }
    iRacersLanded = 0;
    m_fStartTimer = kPauseSeconds;
}

void CarTargetPlugin::UpdateScore()
{
    using Viff::NavData::NavTrackMarker;
    const Mission* mission = Mission::Get();
    // Without a rule of this type the loop below never runs and no score changes.
    MissionRule* rule = mission != nullptr ? MissionKind::RuleOfType(*mission, kScoreType_CarTarget) : nullptr;
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    for (int i = 0; rule != nullptr && i < iCarTargetDataSize; ++i) {
        const CarTargetData& entry = lpCarTargetData[i];
        if (entry.lpRacer == nullptr || entry.eCurrentState == eRacerTargetState_Ignore)
            continue;
        // The nearest target; a tie keeps the lower marker.
        float nearest = kCarTargetFar;
        uint32_t target = 1;
        for (uint32_t j = 1; nav != nullptr && j <= kNumTargets; ++j) {
            const NavTrackMarker* marker = nav->FindTrackMarker(NavTrackMarker::TARGET, static_cast<int>(j));
            if (marker == nullptr)
                continue;
            const float d = std::sqrt((marker->m_vPos.Get() - entry.lpRacer->m_vPosition).GetLengthSquared().v);
            // The first marker is taken whatever its distance. If there is no navigation data, or
            // no marker is found, the distance stays at kCarTargetFar, which lies outside the
            // rings and pays 0.
            if (j == 1 || d < nearest) {
                nearest = d;
                target = j;
            }
        }
        // Word 0 is the base, and the word numbered like the target is its multiplier. With a base
        // of 100, a multiplier of 2 and a distance of 40, this gives 0.75 * 100 * 2 = 150. A
        // missing base pays nothing; a missing multiplier changes nothing.
        const float points = PointsAt(nearest, CarTargetWord(*rule, 0, 0.0f)) * CarTargetWord(*rule, target, 1.0f);
        rule->SetScore(entry.lpRacer, rule->fGetScore(entry.lpRacer) + points);
    }
}
