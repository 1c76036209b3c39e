// The mission's start and end flags: the end gate opens once the human
// racers are half way from the one to the other.
#include "progress/missions/Mission.h"

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

using Viff::NavData::Navigation;

// Out of play and not about to respawn by itself.
bool IsDeactivated(const Item& item)
{
    return !item.GetFlag(CollidableBody::kActive) && !item.Get(Item::kInRespawnCountdown);
}

void Deactivate(Item& item)
{
    if (!IsDeactivated(item))
        item.ChangeUpdateState(Item::kState_Deactivated, true, false, true);
}

// Where the flag stands along the track: by its racing-line tracker once
// that is placed, else by where it stands on racing line 0 (a flag whose
// profile gives it no tracker, or one that has not run a step yet).
float FlagTrackDist(const Item& flag)
{
    const NavRacingLineTracker* tracker = flag.m_pNavTracker;
    if (tracker != nullptr && tracker->GetBestValidLocation() != nullptr)
        return tracker->GetTrackDist();
    return MissionKind::TrackDistAt(flag.m_vPosition);
}

} // namespace

void Mission::SetupFlags()
{
    if (m_pStartLine == nullptr)
        m_pStartLine = ItemManager::FindItemByTreeNameHash(Hash("MISSION_StartFlag"));
    if (m_pEndLine == nullptr)
        m_pEndLine = ItemManager::FindItemByTreeNameHash(Hash("MISSION_EndFlag"));
    if (m_pStartLine != nullptr)
        m_fStartDistance = FlagTrackDist(*m_pStartLine);
    m_bChangeEndGateStatus = false;
    if (m_pStartLine != nullptr && m_pEndLine != nullptr) {
        m_fEndDistance = FlagTrackDist(*m_pEndLine);
        Deactivate(*m_pEndLine);
    } else {
        // Without both flags nothing starts the rules later: they run from
        // the first step.
        bUpdateRules = true;
    }
}

void Mission::CloseEndGate()
{
    if (m_pEndLine != nullptr && !IsDeactivated(*m_pEndLine)) {
        Deactivate(*m_pEndLine);
        m_pEndLine = nullptr;
    }
}

void Mission::RemoveStartLine()
{
    if (m_pStartLine != nullptr)
        Deactivate(*m_pStartLine);
}

void Mission::MisssionFinishLineActivationUpdate()
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (m_pStartLine == nullptr || m_pEndLine == nullptr || race == nullptr)
        return;
    float way = Navigation::GetTrackDistTo(m_fStartDistance, m_fEndDistance);
    if (way < 0.0f && Navigation::s_pNavigation != nullptr)
        way += Navigation::s_pNavigation->m_fTotalTrackDist;
    const float half = way * 0.5f;
    for (uint32_t i = 0; i < RaceHandler::GetNumRacers(); ++i) {
        const Racer* racer = race->GetRacer(i);
        if (racer == nullptr || !racer->IsControlType_Human())
            continue;
        const float at = racer->GetTrackDist();
        fcurrenttrackdist += Navigation::GetTrackDistTo(lastendflagdist, at);
        if (fcurrenttrackdist > 0.0f) {
            if (Navigation::GetTrackDistTo(m_fStartDistance, fcurrenttrackdist) > half) {
                if (IsDeactivated(*m_pEndLine))
                    m_pEndLine->ChangeUpdateState(Item::kState_Activated, false, false, true);
                if (!m_bChangeEndGateStatus)
                    DebugTTYPrint(tty::kGame, "Mission: end gate open\n");
                m_bChangeEndGateStatus = true;
            } else if (!m_bChangeEndGateStatus) {
                Deactivate(*m_pEndLine);
            }
        }
        lastendflagdist = at;
    }
}
