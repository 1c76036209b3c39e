// Putting a racer back on the track and clearing what it carried: the
// respot, the plain reposition, the car reset they share, the reset at the
// race end, the podium and results, and the lap notices.
#include <cmath>
#include <cstdio>

#include "foundation/VornHash.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/determinism/Determinism.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/vis/Flagwaver.h"
#include "track/nav/NavData.h"
#include "vehicle/Vehicle.h"

namespace {

// Finish reasons of the race's finisher records.
constexpr uint32_t kFinishComplete = 1;
constexpr uint32_t kFinishTimeUp = 2;
constexpr uint32_t kFinishEliminated = 3;
constexpr uint32_t kFinishSurvived = 5;
constexpr uint32_t kInstructionTime = 120;
// All bits set, which lets SetupCamera tell "no animation given" from a real one and go straight
// to disabling the camera.
constexpr uint32_t kNoAnimation = 0xFFFFFFFFu;
// What a marker's ground ray hits: the track and its walls.
constexpr uint32_t kGroundRayMask = 0x20000BFF;

// The HUD's lap-time text for message `message`.
void PostLapTime(uint32_t message, uint32_t lapTime)
{
    char text[32];
    RacerRaceServices::Get().LapTimeToString(lapTime, text, sizeof text);
    VrnScriptVM::VMValue value;
    value = static_cast<char*>(text); // copied into a counted script string
    FEMessagePort::Post(Hash("RaceHandler"), Hash("hud"), message, value);
}

} // namespace

// The up vector need not be unit or square to the direction, but it must not be parallel to it, or
// the side has no length. Direction (0, 0, 1) and up (0, 1, 0) give side (1, 0, 0) and square up
// (0, 1, 0), the identity rotation. Call it after SetPosition, because the old position is copied
// from the current one.
void Racer::SetPoseFromDirection(const KoVector3& direction, const KoVector3& up)
{
    // Forward along the direction; up made square to it; side = up x forward.
    KoVector3 forward = direction;
    forward.SafeNormalise();
    KoVector3 side = up.CrossProduct(forward);
    side.SafeNormalise();
    // Forward and side are unit and square to each other by now, so their product needs no
    // normalising.
    const KoVector3 square = forward.CrossProduct(side);
    m_qRotation.SetTo(KoMatrix33(side, square, forward));
    m_bWorldTransformDirty = true;
    // The old pose is made equal to the new one, so the jump to the new place does not look like
    // movement between two steps.
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
}

void Racer::DoRespot(const KoVector3& position, const KoVector3& direction, const KoVector3& up, float speed)
{
    // Read before the manager is reset, because the answer is needed at the end of the respot.
    const bool moveWasOn = m_pRevengeManager->GetIsRevengeOn();
    m_revengeAnimationControl.m_uFlags |= kRevengeAnimReset;
    m_pRevengeManager->Reset();
    ReleaseAttachedItems();
    SetPosition(position);
    SetPoseFromDirection(direction, up);
    // Has to come before the velocity is set, because it zeroes the velocity, and after the
    // position is set, because it hands m_vPosition to the camera.
    ResetCar();
    ClearAllStatusEffects();
    // The speed is per logic step and the stored velocity per second, hence the division: speed
    // 0.5 with a step of 0.02 s gives 25. The direction is used at its own length, so the result
    // is exact only for a unit vector.
    SetLinearVelocityOrRest(direction * (speed / GameTime::ms_fLogicTime.v));
    RequestReaction(Hash("Respawn"), nullptr, 0.0f);
    RacerRaceServices& race = RacerRaceServices::Get();
    race.AddHeatGuageValue(m_uRacerID, race.GetRageAmount(RacerRaceServices::RageEvent::Respot));
    // The manager has been reset twice by now, here and in ResetCar, so the saved flag is what
    // still tells that the move was on.
    if (moveWasOn && IsControlType_Human())
        AddGadgets(kRevengeGadgetHash, 0, 0.25f, true);
    race.ProgressBarRespotRacer(*this);
}

// Keeps DoRespot's order of position, pose and car reset, but gives no starting speed, so the
// velocity stays at zero. It does not itself release attached items, clear status effects or ask
// for a reaction.
void Racer::ResetPosition(const KoVector3& position, const KoVector3& direction, const KoVector3& up)
{
    SetPosition(position);
    SetPoseFromDirection(direction, up);
    ResetCar();
}

// Expects the new position to be in place already. The vehicle, control and ghost data are
// optional and tested; the revenge manager is used untested, so it must exist before the first
// reset.
void Racer::ResetCar()
{
    m_bIsInStunt = false;
    m_bStuntLanded = false;
    m_bIsInWheely = false;
    m_bIsInEndo = false;
    m_bWheelieCompleted = false;
    m_bLargeCollision = false;
    m_uNumStuntsForThisJump = 0;
    m_uNumStuntsForLastJump = 0;
    m_uWheelieStuntCount = 0;
    m_uWheelieStuntsCompleted = 0;
    m_fWheelyTime = 0.0f;
    m_fJumpDistance = 0.0f;
    m_fWheelyFraction = 0.0f;
    m_fEnterWheelyEndoTimer = 0.0f;
    m_eLargeCollision = kLargeCollUnknown;
    // Drops the large-collision protection alone; other bits, such as the one a script sets, keep
    // their state.
    m_uInvulnerabilityFlags &= ~kInvulnerableLargeColl;
    m_uDisabledFlags = 0;

    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    m_vLinearVelocity = zero;
    m_vRotationalVelocity = zero;
    m_fSpeed = 0.0f;
    m_fSpeedMPH = 0.0f;
    m_vOldLinearVelocity = zero;
    m_vAcceleration = zero;
    m_vLocalAcceleration = zero;
    m_fDriftAmount = 0.0f;
    m_eDriftState = kNoDrift;
    // BlastPush and ShunterPush do nothing while this is set, so clearing it lets the racer be
    // pushed again at once.
    m_bHitShunterItemThisFrame = false;
    m_fShunterPushTimer = 0.0f;

    if (m_pVehicle != nullptr)
        m_pVehicle->Reset();
    m_pRevengeManager->Reset();
    if (m_pControl != nullptr)
        m_pControl->UpdatePosition();
    RacerRaceServices::Get().ResetRacerCamera(*this, m_vPosition);
    StopAllTargeting();
    EndRacerCollisionsTimeout();
    if (m_pGhostData != nullptr)
        RacerRaceServices::Get().UpdateGhostData(*m_pGhostData);
}

void Racer::ResetForRaceEnd()
{
    m_pRevengeManager->Reset();
    ClearGadgets(true);
    SetHealth(m_uMaxHealth);
    if (m_fRacerCollisionsTimeout > 0.0f)
        EndRacerCollisionsTimeout();
    ReleaseAttachedItems();
    StopAllTargeting();
    // Only the first three stay in sight for the podium; a race being left
    // or retried keeps everyone.
    const RacerRaceServices& race = RacerRaceServices::Get();
    // Places count from 0, so 0, 1 and 2 are the podium. The cast turns a negative place into a
    // huge one: -1 becomes 4294967295, which hides a racer without a place as well.
    const auto place = static_cast<uint32_t>(race.GetFinalPositionForRacerId(m_uRacerID));
    if (place > 2 && !race.IsExitFromPause() && !race.IsRetryFromPause())
        SetFlag(kVisible, false);
    m_bPoltergeist = false;
}

void Racer::SetOnPodium(uint8_t position)
{
    RacerRaceServices& race = RacerRaceServices::Get();
    // A mission scored otherwise than as a race has one racer up there.
    const bool alone = race.GetGameType() == RacerRaceServices::kGameMission &&
                       !RacerProgressServices::Get().HasMissionRule(RacerProgressServices::MissionRule::ScoreRace) &&
                       race.GetNumHumanRacers() == 1;
    const bool winner = alone || position == 0;
    // Served before the vehicle test, so a racer without a vehicle still takes its podium or
    // applauding pose.
    if (m_pRenderComponent != nullptr) {
        if (winner)
            m_pRenderComponent->SetOnPodium(true);
        else
            m_pRenderComponent->SetApplauding(true);
    }
    if (m_pVehicle == nullptr)
        return;
    // A lone mission racer speaks only with more than two active racers: alone with 2 it stays
    // silent, alone with 3 it triggers the win voice.
    if (!winner)
        m_pVehicle->VOTriggerLose();
    else if (!alone || race.GetNumActiveRacers() > 2)
        m_pVehicle->VOTriggerWin();
}

void Racer::GoToRaceReady()
{
    if (m_pRenderComponent != nullptr)
        m_pRenderComponent->UpdateLogic();
}

// Casts from 5 units above the marker, along the marker's own up, to 5 units below it. On a miss
// neither output is written, so the caller's values stand. The normal may be null when it is not
// wanted.
bool Racer::FindGroundUnderMarker(const Viff::NavData::NavTrackMarker& marker, KoVector3* normal,
                                  KoVector3& position)
{
    if (g_pCollisionWorld == nullptr)
        return false;
    const KoVector3 up = marker.m_vUp.Get();
    EmCollisionRayCastResult hit;
    if (!g_pCollisionWorld->RayCast(hit, marker.m_vPos.Get() + up * 5.0f, up * -10.0f, kGroundRayMask))
        return false;
    // Lifts the point off the surface along world Y, not along the marker's up: a contact at
    // height 3 gives 3.125.
    position = hit.m_vContactPoint + KoVector3(0.0f, 0.125f, 0.0f);
    if (normal != nullptr)
        *normal = hit.m_vContactNormal;
    return true;
}

// True means the animation was started and the camera enabled, updated and prepared for rendering.
// On false, a camera that exists has been disabled.
bool Racer::SetupCamera(uint32_t animation)
{
    if (m_pCamera == nullptr)
        return false;
    if (animation != kNoAnimation && m_pCamera->PlayAnimation(animation, 1.0f, 0.0f, 0x7FFFFFFF, 0.0f)) {
        m_pCamera->Enable();
        m_pCamera->Update(true);
        m_pCamera->PrepareForRendering(1.0f, 0);
        return true;
    }
    m_pCamera->Disable();
    return false;
}

// Two parts in turn: the time trial's rewards, then the race notices. A time trial leaves at the
// raceLike test, so it gets none of the second part.
void Racer::OnLapComplete()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    RacerRaceServices::LapRecord lap;
    if (!race.GetLapRecord(m_uRacerID, lap))
        return; // no race record: nothing to tell
    const int32_t gameType = race.GetGameType();
    RacerProgressServices& progress = RacerProgressServices::Get();
    using Rule = RacerProgressServices::MissionRule;
    if (gameType == RacerRaceServices::kGameTimeTrial) {
        AddGadgets(Hash("Gadget_Dash_Single"), 0, 0.25f, false);
        race.ExtendRaceTime();
        if (lap.lastLapWasNewBestLap) {
            PostLapTime(Hash("HUD_NEW_RECORD"), lap.lastLapTime);
            // Cleared once it has been told, so the same record is not announced again at the next
            // lap.
            race.ClearNewBestLap(m_uRacerID);
            Flagwaver::SetActivationFinishLineWaver(true, false);
            Flagwaver::SendFlagWaveEvent(false, Hash(Flagwaver::kTimeTrialBestLap), m_uRacerID);
        } else {
            PostLapTime(Hash("HUD_TIME_EXTEND"), lap.lastLapTime);
        }
        // The lap timer flashes with the new lap.
        race.ResetTimeWarning(true, 0);
        race.StopHudAudio();
    }
    const bool raceLike = gameType == RacerRaceServices::kGameRace || gameType == RacerRaceServices::kGameOnline ||
                          (gameType == RacerRaceServices::kGameMission && progress.HasMissionRule(Rule::ScoreRace));
    const uint32_t laps = race.GetNumLaps();
    if (!raceLike || progress.HasMissionRule(Rule::ScoreTutorial) || GetViewNumber() < 0 || laps <= 1)
        return;
    // This count serves as the number of the lap being started. In a race of 3 laps, 1 posts no
    // instruction, 2 posts LAP_NUMBER with 2, and 3 posts FINAL_LAP.
    const uint32_t done = lap.numLapsCompleted;
    if (done == laps)
        progress.RequestMissionInstruction(m_uRacerID, Hash("FINAL_LAP"), kInstructionTime, 0, true);
    else if (done > 1 && done < laps)
        progress.RequestMissionInstruction(m_uRacerID, Hash("LAP_NUMBER"), kInstructionTime, done, true);
    if ((gameType == RacerRaceServices::kGameOnline || race.GetNumHumanRacers() == 1) && !IsFinished() && done > 1 && done <= laps)
        PostLapTime(Hash("HUD_RACE_LAP_COMPLETE"), lap.lastLapTime);
}

void SendResultsStartMessage(uint32_t view, uint32_t racerId)
{
    RacerRaceServices& race = RacerRaceServices::Get();
    RacerProgressServices& progress = RacerProgressServices::Get();
    using Rule = RacerProgressServices::MissionRule;
    // Stands unless the race can give a reason for this racer's place; a negative place, or one
    // past the active racers, is not looked up.
    uint32_t reason = kFinishComplete;
    const int32_t place = race.GetFinalPositionForRacerId(racerId);
    if (place >= 0 && static_cast<uint32_t>(place) < race.GetNumActiveRacers())
        race.GetFinishReason(static_cast<uint32_t>(place), reason);
    const bool mission = race.GetGameType() == RacerRaceServices::kGameMission;
    const char* result = mission ? "GOAL" : "FINISH";
    uint32_t third = 0;
    if (reason == kFinishTimeUp) {
        result = "TIME_UP";
    } else if (reason == kFinishEliminated) {
        const bool eliminator = progress.HasMissionRule(Rule::ScoreEliminator);
        // In an eliminator mission a lone human reads KNOCKED_OUT and several humans read FINISH;
        // under other rules the word is ELIMINATED.
        result = !eliminator ? "ELIMINATED" : race.GetNumHumanRacers() == 1 ? "KNOCKED_OUT" : "FINISH";
    } else if (reason == kFinishSurvived) {
        result = "BATTLE_PLAYER_DEFEATED";
        if (uint32_t last = 0; progress.GetLastEliminatedRacerId(last))
            third = last;
    }
    uint32_t resultHash = Hash(result);
    bool viewerCamera = true;
    // In a boss battle a mission rank of 2 or lower sends hash 0 in place of a result word and
    // leaves the view's camera alone.
    if (progress.HasMissionRule(Rule::BossBattle) && progress.GetMissionRank(racerId) <= 2) {
        resultHash = 0;
        viewerCamera = false;
    }
    VrnScriptVM::VMValue array;
    if (VrnScriptVMArrayTypeHandler::CreateArray(&array, 3)) {
        // The order is the message's layout: the view, the result hash, then the last eliminated
        // racer's id, which stays 0 unless the finish reason is the survived one.
        const uint32_t words[3] = {view, resultHash, third};
        for (uint32_t i = 0; i < 3; ++i) {
            VrnScriptVM::VMValue word;
            word = static_cast<unsigned int>(words[i]);
            VrnScriptVMArrayTypeHandler::Set(array, i, word);
        }
        FEMessagePort::Post(Hash("RaceHandler"), Hash("results"), Hash("RESULTS_START"), array);
    }
    // Outside the array test, so the camera changes even when no array could be made and no
    // message went out.
    if (viewerCamera)
        race.SetToViewerCamera(view);
}
