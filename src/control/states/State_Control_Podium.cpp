/*
 * Keeps a racer in place after the race or mission and hides it when it has no part in the scene.
 * Entering resets the car where it stands, updates hide it after the base update, and leaving or
 * being covered shows it. For the podium the decision is taken once, on entry, and kept in
 * m_bFinishedInFirstThree; the mission-over state hides its racer without such a test. The local
 * helpers accept a null racer, so callers pass m_pRacer unchecked.
 */
#include "control/states/State_Control_Podium.h"

#include "control/ControlGameServices.h"
#include "foundation/VornHash.h"
#include "framework/Message.h"
#include "racer/presentation/Character.h"
#include "racer/Racer.h"

namespace {

// Mission score types that rank the racers as a race does.
constexpr int32_t kScoreType_Race = 44;
constexpr int32_t kScoreType_BattleRace = 46;
constexpr uint32_t kPodiumPlaces = 3;

// Hides the racer's body and its driver, or shows them again.
void SetShown(Racer* racer, bool shown)
{
    if (racer == nullptr)
        return;
    racer->SetFlag(CollidableBody::kVisible, shown);
    if (racer->m_pDriver != nullptr)
        racer->m_pDriver->m_bEnabled = shown;
}

void ResetInPlace(Racer* racer)
{
    if (racer == nullptr)
        return;
    racer->ResetCar();
    racer->SetRacerCollisionsTimeout(0.0f);
}

void Reappear(Racer* racer)
{
    SetShown(racer, true);
    if (racer != nullptr)
        racer->SetRacerCollisionsTimeout(0.0f);
}

} // namespace

void State_Control_Podium::OnMsg(Message* msg)
{
    // Swallowed before the base sees them, so neither a control hand-over nor a respot starts from
    // here while the podium shows.
    if (IsOneOf(msg->m_eType,
                {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL,
                 MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT, MSG_RACE_PODIUM, MSG_RESPOT}))
        return;
    State_Control_Base::OnMsg(msg);
}

void State_Control_Podium::OnEnter()
{
    State_Control_Base::OnEnter();
    ResetInPlace(m_pRacer);
    m_bFinishedInFirstThree = FinishedOnPodium();
}

bool State_Control_Podium::FinishedOnPodium() const
{
    if (m_pRacer == nullptr)
        return false;
    const ControlGameServices& services = ControlGameServices::Get();
    // A tournament is judged by its leaderboard, not by the finishing order of the race just run.
    if (services.IsTournamentInProgress()) {
        for (uint32_t slot = 0; slot < kPodiumPlaces; ++slot)
            if (services.GetTournamentLeaderboardRacer(slot) == m_pRacer)
                return true;
        return false;
    }
    uint32_t places = kPodiumPlaces;
    // In a mission a human is shown whatever the result. Others need a place in the first three
    // when the score type is 44 or 46, but index 0 for any other type, so with type 45 the
    // finisher at index 1 is hidden.
    if (services.GetGameType() == ControlGameServices::kGameTypeMission) {
        if (m_pRacer->IsControlType_Human())
            return true;
        const int32_t scoreType = services.GetMissionScoreType();
        if (scoreType != kScoreType_Race && scoreType != kScoreType_BattleRace)
            places = 1;
    }
    for (uint32_t index = 0; index < places; ++index)
        if (services.GetFinisherId(index) == static_cast<int32_t>(m_pRacer->m_uRacerID))
            return true;
    return false;
}

void State_Control_Podium::OnUpdate()
{
    State_Control_Base::OnUpdate();
    // Repeated at each update because OnGosub shows the racer: once this state is on top again,
    // the next update hides it.
    if (!m_bFinishedInFirstThree)
        SetShown(m_pRacer, false);
}

void State_Control_Podium::OnExit()
{
    State_Control_Base::OnExit();
    Reappear(m_pRacer);
}

void State_Control_Podium::OnGosub() { Reappear(m_pRacer); }

void State_Control_MissionOver_Invisible::OnMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType,
                {MSG_RACE_ELIMINATED, MSG_RACE_TIMEUP, MSG_RACER_PARKED, MSG_RESPOT, MSG_MISSIONOVER_INVISIBLE}))
        return;
    State_Control_Base::OnMsg(msg);
}

void State_Control_MissionOver_Invisible::OnEnter()
{
    State_Control_Base::OnEnter();
    ResetInPlace(m_pRacer);
}

void State_Control_MissionOver_Invisible::OnUpdate()
{
    State_Control_Base::OnUpdate();
    SetShown(m_pRacer, false);
}

void State_Control_MissionOver_Invisible::OnExit()
{
    State_Control_Base::OnExit();
    Reappear(m_pRacer);
    // Only leaving asks for the reaction; being covered just shows the racer.
    if (m_pRacer != nullptr)
        m_pRacer->RequestReaction(Hash("Win"), nullptr, 0.0f);
}

void State_Control_MissionOver_Invisible::OnGosub() { Reappear(m_pRacer); }
