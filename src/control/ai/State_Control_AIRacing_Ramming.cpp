#include <algorithm>
#include <cmath>

#include "control/ControlGameServices.h"
#include "control/ai/State_Control_AIRacing.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Seconds the bomb is carried before the first try to pass it: 2 to 6.
constexpr float kPassBombDelayMin = 2.0f;
constexpr float kPassBombDelayMax = 6.0f;
// A racer to pass the bomb to: this close along the track and in a straight line.
constexpr float kPassAlongTrack = 35.0f;
constexpr float kPassStraightLine = 20.0f;
// The ram aims this far down the victim's own racing line.
constexpr float kRamAhead = 25.0f;
constexpr uint32_t kMaxRacers = 8;

} // namespace

void State_Control_AIRacing::UpdateRamming()
{
    if (!m_pRacer->HasStatusEffect(RacerBody::kStatusTickingBomb)) {
        m_bPassBombHaveBomb = false;
        return;
    }
    if (!m_bPassBombHaveBomb) {
        m_bPassBombHaveBomb = true;
        m_fPassBombTimeout = Rand(kPassBombDelayMin, kPassBombDelayMax);
    }
    m_fPassBombTimeout -= GameTime::ms_fLastFrameTime;
    const ControlGameServices& race = ControlGameServices::Get();
    // Racers by race position; only ids of the race's active racers are read.
    const uint32_t racers = std::min(race.GetNumRacers(), kMaxRacers);
    Racer* byPosition[kMaxRacers] = {};
    for (uint32_t id = 0; id < racers; ++id) {
        const uint32_t position = race.GetCurrentPosition(id);
        if (position < racers)
            byPosition[position] = race.GetRacer(id);
    }
    // Near the front (or not yet placed) the bomb must go at once.
    const uint32_t own = race.GetCurrentPosition(m_pRacer->m_uRacerID);
    if (own <= 1 || own >= racers)
        m_fPassBombTimeout = 0.0f;
    if (m_fPassBombTimeout > 0.0f)
        return;
    for (uint32_t position = 0; position < racers; ++position) {
        Racer* other = byPosition[position];
        if (other == nullptr || other == m_pRacer || other->m_pControl == nullptr)
            continue;
        if (std::fabs(m_pRacer->GetTrackDistTo(other)) >= kPassAlongTrack ||
            (other->m_vPosition - m_pRacer->m_vPosition).GetLength().v >= kPassStraightLine)
            continue;
        float offset = m_pRacingLineTracker->GetDistFrom(kOffsetSearchDist, other->m_vPosition);
        NavRacingLineLocation aim;
        other->m_pControl->m_RacingLineTracker.GetPointDownRacingLine(kRamAhead, &aim, &offset, nullptr, false);
        m_vSteerTarget = aim.m_vWorldPos;
    }
}
