/*
 * Runs a ball game on a table with one slot per racer. Each logic step UpdateState first lets the
 * ball roll, then turns goal messages into scores. Possession links the two halves: TakePossesion
 * sets it from outside the step, and UpdateScore uses it up when a goal comes in. The ball pointer
 * and its origin come from SpawnBall, so until that has placed a ball, rolling and putting back do
 * nothing while scoring still works.
 */
#include "progress/missions/party/CarSoccerPlugin.h"

#include <cmath>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"

namespace {

// Metres a second squared: what friction slows the rolling ball by, times
// its friction.
constexpr float kGravity = 9.81f;

} // namespace

void CarSoccerPlugin::InitState()
{
    eType = eCarSoccer_Plugin;
    if (lpSoccerData != nullptr)
        return;
    if (Mission* mission = Mission::Get())
        MissionKind::FocusRandomRacer(*mission);
    iSoccerDataSize = static_cast<int>(MissionKind::NumActiveRacers());
    lpSoccerData = std::make_unique<SoccerData[]>(static_cast<size_t>(iSoccerDataSize));
    // Slot i takes the racer whose id is i; the loops over the table skip a slot whose racer is
    // null.
    for (int i = 0; i < iSoccerDataSize; ++i)
        lpSoccerData[i].lpRacer = MissionKind::RacerOfId(static_cast<uint32_t>(i));
}

void CarSoccerPlugin::ResetState()
{
    for (int i = 0; i < iSoccerDataSize; ++i)
        lpSoccerData[i].lpRacer = nullptr;
    if (m_lpBall != nullptr)
        SpawnBall();
}

void CarSoccerPlugin::DestructState() { lpSoccerData.reset(); }

void CarSoccerPlugin::SpawnBall()
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    m_lpBall = mission->AddItemAtTrackPosition(Hash("Ball"), 0.0f, true, Hash("item.Forest"), Hash("MISSION_football"),
                                               KoVector3(0.0f, 0.0f, 0.0f), false);
    // The pointer is overwritten even when no item comes back, which is why its other users check
    // it for null.
    if (m_lpBall == nullptr)
        return;
    MissionKind::HoldRespawnUntilActivated(*m_lpBall);
    // Read back from the placed item, because UpdateScore needs the world position and the call
    // above was given a track position.
    vBallOrigin = m_lpBall->m_vPosition;
}

void CarSoccerPlugin::TakePossesion(Racer* racer)
{
    if (m_uGoalStep == GameTime::ms_uiLogicFrameCount)
        return;
    Mission* mission = Mission::Get();
    for (int i = 0; i < iSoccerDataSize; ++i) {
        SoccerData& entry = lpSoccerData[i];
        if (entry.lpRacer == nullptr)
            continue;
        // One assignment both gives and takes the ball, so the loop must run through the whole
        // table. A null racer matches no filled slot and leaves nobody in possession.
        entry.bHasPossesion = entry.lpRacer == racer;
        if (entry.bHasPossesion && mission != nullptr)
            MissionKind::StartSound(mission->GetNoise_FlagStolen());
    }
}

void CarSoccerPlugin::UpdateScore(CollidableBody*, CollidableBody* goal, float value)
{
    for (int i = 0; i < iSoccerDataSize; ++i) {
        SoccerData& entry = lpSoccerData[i];
        if (entry.lpRacer == nullptr || !entry.bHasPossesion)
            continue;
        entry.bHasPossesion = false;
        if (const Mission* mission = Mission::Get())
            if (MissionRule* rule = MissionKind::RuleOfType(*mission, kScoreType_CarSoccer)) {
                rule->SetScore(entry.lpRacer, value);
                RequestMissionInstruction(entry.lpRacer->m_uRacerID, Hash("GOAL"), 120, 0xFFFFFFFFu, true);
            }
        break;
    }
    // Runs even when nobody had the ball: a goal without a scorer still puts it back. The speed is
    // cleared too, or the ball would roll off from its origin.
    if (m_lpBall != nullptr) {
        m_lpBall->SetPosition(vBallOrigin);
        m_lpBall->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    }
    m_uGoalStep = GameTime::ms_uiLogicFrameCount;
    if (goal != nullptr)
        goal->SetEmCollisionObjectActiveFlag(Hash("TRIGGER"), true);
}

void CarSoccerPlugin::RollBall()
{
    if (m_lpBall == nullptr || m_lpBall->GetFlag(CollidableBody::kIsStatic))
        return;
    const ItemSetup* setup = m_lpBall->GetItemSetup();
    KoVector3& v = m_lpBall->m_vLinearVelocity;
    v.y = 0.0f;
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    // Speed lost in this step. With friction 0.5 and a step of 0.02 s it is 0.5 * 9.81 * 0.02 =
    // 0.098, so a ball at speed 2 keeps 1.902 / 2 = 0.951 of its velocity.
    const float slowing = (setup != nullptr ? setup->m_fDynamicFriction.v : 0.0f) * kGravity * GameTime::ms_fLogicTime.v;
    // A ball slower than the loss stops dead; a negative factor would send it backwards. The
    // comparison also keeps a resting ball from dividing by zero.
    const float kept = speed > slowing && std::isfinite(speed) ? (speed - slowing) / speed : 0.0f;
    v = v * KoFloatInVec(kept);
}

void CarSoccerPlugin::UpdateState()
{
    // Rolling comes before the goals, so a ball put back in this step stays exactly on its origin.
    RollBall();
    Mission* mission = Mission::Get();
    for (uint32_t m = 0; mission != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType != GateHit || message.lpdataA == nullptr || message.lpdataB == nullptr)
            continue;
        // The message carries the goal in lpdataA and the other body in lpdataB, the reverse of
        // the parameter order here.
        UpdateScore(static_cast<CollidableBody*>(message.lpdataB), static_cast<CollidableBody*>(message.lpdataA),
                    message.fdata);
        MissionKind::StartSound(mission->GetNoise_FlagDelivered());
    }
}
