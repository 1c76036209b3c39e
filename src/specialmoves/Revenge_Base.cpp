/*
 * Does the work that special moves share, from binding a move to its racer to undoing its effects
 * on that racer. The begin hooks change the owner's protection, collision objects, racing line,
 * trails, camera and sound. OnEndRevenge then restores look and sound, while protection, pinned
 * line and collision objects last until OnEndEnding. m_bActivated records that a begin hook has
 * run, so ResetRevenge knows whether the end hooks are due; m_bAudioRevengeIsActive does the same
 * for the music. The other methods help derived moves with input, rails, sounds, models and hits.
 */
#include "specialmoves/Revenge_Base.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "audio/al0/XoVector3.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/TempAudio.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/SurfaceFX.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "objects/BKTDynamicObject.h"
#include "race/LevelMusic.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kRevengeMainObject = Hash("MAIN");
constexpr uint32_t kRevengeMainRacerObject = Hash("MAIN_RACER");
// SwitchCollisionObjects sets this one opposite to the two above: when it goes on they go off, and
// the reverse.
constexpr uint32_t kRevengeOwnObject = Hash("MAIN_REVENGE");

// The mix groups the move's music moves, by event id: its own and the
// level music's; and the groups a local player's move ducks.
constexpr uint32_t kRevengeMusicGroup = 0xA980D1BFu;
constexpr uint32_t kLevelMusicGroup = 0x40CE3F41u;
constexpr XoAL1_GroupDuckInfo Valtor_DuckGroups[] = {{0x708B8E52u, 600}, {0xCA2FE70Bu, 600}};
constexpr uint32_t k_Valtor_DuckGroups_Size = std::size(Valtor_DuckGroups);
constexpr uint16_t kRevengeDuckSteps = 10;
// Levels in hundredths of a decibel: full, silent, and "from where it is".
constexpr uint16_t kRevengeFullLevel = 0;
constexpr uint16_t kRevengeSilentLevel = 10000;
// One past the silent level, so it cannot be confused with a real level from 0 to 10000.
constexpr uint16_t kRevengeFromCurrentLevel = 10001;
constexpr float kRevengeTrailFadeSeconds = 0.2f;
// Mission rules under which the move plays no music of its own.
static_assert(kScoreType_RevengeBattle == 17 && kScoreType_RevengeControl == 19);

RacerCamera* RevengeCameraOf(const Racer* racer) { return BKTCameraManager::GetCameraFromRacer(racer); }

// Reads the type field itself. IsControlType_Human is no substitute, since IsPlayerDriven allows
// for a racer that is both human and remote.
bool IsLocalHumanRacer(const Racer& racer)
{
    return racer.m_pControl != nullptr && racer.m_pControl->m_eControlType == kControlType_Human;
}

// Overwrites the camera's offsets instead of adding to them, so a default-made set clears an
// earlier one; ResetCameraOffsets relies on this.
void ApplyRevengeCameraOffsets(RacerCamera* camera, const RevengeCameraOffsets& offsets)
{
    if (camera == nullptr)
        return;
    camera->m_fDistMinOffset = offsets.fMinDist;
    camera->m_fElevationOffset = offsets.fElevation;
    camera->m_vLocalPosOffset = offsets.vPosition;
    camera->m_vTargetOffset = offsets.vTarget;
}

// Starts from the group's current level in both directions, so a fade that reverses one still
// running carries on from where the volume stands. Without the group nothing fades and the
// callback is not run from here.
void FadeRevengeMixGroup(uint32_t groupEvent, bool up, XoAL1_Group::FadeCallback callback, void* context, uint32_t steps)
{
    XoAL1_Group* group = TempAudio_GetMixGroupFromEventID(groupEvent);
    if (group == nullptr)
        return;
    if (up)
        group->SetFadeUp(steps, callback, context, kRevengeFullLevel, kRevengeFromCurrentLevel);
    else
        group->SetFadeDown(steps, callback, context, kRevengeSilentLevel, kRevengeFromCurrentLevel);
}

void DuckRevengeGroups(const Racer& racer, bool restore)
{
    if (IsLocalHumanRacer(racer) && XoAudioInterface::m_AudioManager != nullptr)
        XoAudioInterface::m_AudioManager->DuckGroups(Valtor_DuckGroups, k_Valtor_DuckGroups_Size, kRevengeDuckSteps, restore);
}

} // namespace

// Runs at the end of the fade-down that StartMusic begins, so the level music is paused once it is
// silent. The music is looked up at that moment, which is why the context is not used.
void FadeCallbackPauseLevelMusic(void*, uint32_t)
{
    if (XoAL2_Noise* music = GetLevelMainMusic(); music != nullptr)
        music->Pause();
}

// The context is the noise StopMusic handed to the fade, null when the move found no music of its
// own.
void FadeCallbackStopRevengeMusic(void* context, uint32_t)
{
    if (context != nullptr)
        static_cast<XoAL2_Noise*>(context)->Stop();
}

// Binds the move to its owner after clearing what an earlier use left. The trail object has to be
// cleared before CreateTrail, which leaves it untouched when no trail is chosen or made. With a
// null owner only the clearing happens.
void Revenge_Base::Create(Racer* owner)
{
    ResetRevengeObjects();
    m_pParentRacer = owner;
    m_bActivated = false;
    m_uiPromtFlags = 0;
    m_pTrailObject = nullptr;
    if (owner == nullptr)
        return;
    CreateTrail();
    // Kept across repeated calls, so the noise is looked up again only while there is none.
    if (m_pRevengeMusic == nullptr)
        CreateMusic();
    // Has to start inactive, because OnBeginRevenge is what exchanges it for the usual collision
    // objects.
    owner->SetCollisionObjectActive(kRevengeOwnObject, false);
}

// Picks the object whose trail the move shows. The material name is tested before the choice, so
// without one even the vehicle's own trails are not recoloured.
void Revenge_Base::CreateTrail()
{
    const RacerSetup* setup = m_pParentRacer->GetRacerSetup();
    const RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent;
    if (setup == nullptr || render == nullptr)
        return;
    const RevengeTrailParams& trail = setup->m_revengeEffectParams.m_RevengeTrailParams;
    const char* forest = trail.m_trailParams.m_materialForestName.Get();
    if (forest == nullptr || Hash(forest) == kHashLowerNone)
        return;
    // A choice of 4, for example, gives special-move model 4 - 2 = 2. For the vehicle, `model`
    // stays null, so the function leaves at the test below with m_pTrailObject already set and no
    // new trail made.
    const uint32_t choice = setup->m_revengeEffectParams.m_uTrailObject;
    BKTDynamicObject* model = nullptr;
    if (choice == kTrailOnDriver)
        model = render->GetDriverModel();
    else if (choice >= kTrailOnFirstRevengeModel && choice <= kTrailOnLastRevengeModel)
        model = render->FindObject(RacerRenderComponent::kRevengeModel, choice - kTrailOnFirstRevengeModel);
    else if (choice == kTrailOnVehicle)
        m_pTrailObject = render->GetVehicleModel(); // its own trails, recoloured
    // A model that already carries a trail is left alone, and the move then
    // keeps no trail of its own.
    if (model == nullptr || model->m_pTrail != nullptr)
        return;
    const TrailParams& look = trail.m_trailParams;
    model->CreateTrail(forest, look.m_trailShapeForest.Get(), look.m_materialName.Get(), trail.m_trailNodeName.Get(),
                       look.m_fRed, look.m_fGreen, look.m_fBlue, look.m_fAlpha, look.m_uLength);
    // Kept only if the trail was really made, so the begin and end hooks do not switch trails on
    // an object without one.
    if (model->m_pTrail != nullptr)
        m_pTrailObject = model;
}

void Revenge_Base::CreateMusic()
{
    // Set before the early return, so the fades take 500 steps instead of the default 1000 even
    // without a set-up.
    m_uiFadeOutTime = 500;
    const RacerSetup* setup = m_pParentRacer->GetRacerSetup();
    if (setup == nullptr)
        return;
    // The set-up name is at most 31 characters, so the event name always
    // fits; snprintf bounds it all the same.
    char name[16 + RacerSetup::kNameLength];
    std::snprintf(name, sizeof name, "MUSIC_REV_%s", setup->m_sName);
    // The name is put in upper case before it is hashed, so a set-up called "kivo" asks for the
    // event MUSIC_REV_KIVO.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    m_pRevengeMusic = XoAudioInterface::GetNoiseFromEventID(Hash(name));
}

bool Revenge_Base::RestrictEnding()
{
    // A racer without a vehicle cannot hold the ending back.
    const Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    return vehicle != nullptr && vehicle->m_RailsCatchUpState != kRailsCatchUpIdle;
}

// Clears the input before its checks, so a missing control or a racer no person controls reads as
// a centred stick and no button.
void Revenge_Base::GetUserInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    if (m_pParentRacer == nullptr || m_pParentRacer->m_pControl == nullptr || !m_pParentRacer->IsControlType_Human())
        return;
    const ControlData& data = m_pParentRacer->m_pControl->m_ControlData;
    input->fLR = data.GetLeftRightFloat();
    input->fUD = data.GetUpDownFloat();
    input->bBtnDn = data.IsButtonHeld(ControlData::BUTTON_FIRE);
    input->bBtnPressed = data.IsButtonPressed(ControlData::BUTTON_FIRE);
}

// Neutral by default: a computer racer's move gets no steering and no button unless the move
// overrides this, for example with GetRandomPressInput.
void Revenge_Base::GetAIInput(RevengeInput* input) const
{
    if (input != nullptr)
        *input = RevengeInput{};
}

void Revenge_Base::OnBeginCutscene()
{
    // Set before the owner is tested, so a later ResetRevenge runs the end hooks in either case.
    m_bActivated = true;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    owner->ClearAllStatusEffects();
    owner->ResetRacerCollisionsTimeout();
    // OR-ed in to keep protection from other sources. OnEndEnding clears the same bits, so
    // m_uiInvulnFlag must not change in between.
    owner->m_uInvulnerabilityFlags |= m_uiInvulnFlag;
    if (!GetDisplayVehicleTrails() && owner->m_pRenderComponent != nullptr)
        if (BKTDynamicObject* vehicle = owner->m_pRenderComponent->GetVehicleModel(); vehicle != nullptr)
            vehicle->SetTrailsActive(false, kRevengeTrailFadeSeconds);
    StartMusic();
}

// Crossfades from the level music to the move's own. Under either mission rule it returns before
// the flag is set, so the later StopMusic does nothing. A move without a noise still fades and
// ducks the rest. It needs an owner, which OnBeginCutscene has checked.
void Revenge_Base::StartMusic()
{
    const RaceMission& mission = RaceHandler::GetRaceMission();
    if (mission.bIsRuleInstalled(kScoreType_RevengeBattle) || mission.bIsRuleInstalled(kScoreType_RevengeControl))
        return;
    FadeRevengeMixGroup(kRevengeMusicGroup, true, nullptr, nullptr, m_uiFadeOutTime);
    if (!RaceManager::g_bAudioDisableMusic && m_pRevengeMusic != nullptr)
        m_pRevengeMusic->Start();
    // The pause is left to the callback at the fade's end; pausing here would cut the level music
    // off at once.
    FadeRevengeMixGroup(kLevelMusicGroup, false, FadeCallbackPauseLevelMusic, nullptr, m_uiFadeOutTime);
    DuckRevengeGroups(*m_pParentRacer, false);
    m_bAudioRevengeIsActive = true;
}

void Revenge_Base::StopMusic()
{
    // Makes a second call return at once. The closing reset runs OnEndRevenge again, and without
    // this test the fades would start over.
    if (!m_bAudioRevengeIsActive)
        return;
    FadeRevengeMixGroup(kRevengeMusicGroup, false, FadeCallbackStopRevengeMusic, m_pRevengeMusic, m_uiFadeOutTime);
    FadeRevengeMixGroup(kLevelMusicGroup, true, nullptr, nullptr, m_uiFadeOutTime);
    // Resumed as its fade-up begins, since a paused noise would stay silent through it. The move's
    // own music, by contrast, plays on until its fade has ended.
    if (XoAL2_Noise* music = GetLevelMainMusic(); music != nullptr)
        music->Resume();
    if (m_pParentRacer != nullptr)
        DuckRevengeGroups(*m_pParentRacer, true);
    m_bAudioRevengeIsActive = false;
}

void Revenge_Base::OnBeginRevenge()
{
    m_bActivated = true;
    const RacerSetup* setup = m_pParentRacer != nullptr ? m_pParentRacer->GetRacerSetup() : nullptr;
    // The vehicle's trails exist already and only change colour, while a trail made by CreateTrail
    // is faded in. SetTrailsColour takes alpha first; the model's CreateTrail takes it after blue.
    if (m_pTrailObject != nullptr && setup != nullptr) {
        const TrailParams& look = setup->m_revengeEffectParams.m_RevengeTrailParams.m_trailParams;
        if (setup->m_revengeEffectParams.m_uTrailObject == kTrailOnVehicle)
            m_pTrailObject->SetTrailsColour(look.m_fAlpha, look.m_fRed, look.m_fGreen, look.m_fBlue);
        else
            m_pTrailObject->SetTrailsActive(true, kRevengeTrailFadeSeconds);
    }
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (owner->m_pControl != nullptr) {
        NavRacingLineTracker& tracker = owner->m_pControl->m_RacingLineTracker;
        // The pick has to come before the pin, because the pin takes the line that the tracker's
        // current location names after it. OnEndEnding lifts the pin.
        tracker.PickRandomSafeRacingLine(owner->m_vPosition, 1, 0.0f, 0.0f, nullptr);
        tracker.SetFixedRacingLine(tracker.m_locationCurrent.m_pRacingLine);
    }
    ApplyRevengeCameraOffsets(RevengeCameraOf(owner), m_CameraOffsets);
    // A racer without a collision object for the move keeps its usual ones; switching would leave
    // none of the three active.
    if (owner->FindEmCollisionObjectByNameHash(kRevengeOwnObject) != nullptr)
        SwitchCollisionObjects(true);
}

// Can run twice for one use, so its steps set a fixed state or, as StopMusic does, test a flag
// first. What it leaves in place, such as the invulnerability, covers the ending phase too.
void Revenge_Base::OnEndRevenge()
{
    ResetRevengeObjects();
    StopMusic();
    const RacerSetup* setup = m_pParentRacer != nullptr ? m_pParentRacer->GetRacerSetup() : nullptr;
    if (m_pTrailObject != nullptr && setup != nullptr) {
        // The vehicle's trails stay on and return to the colour in its own trail parameters; a
        // special-move trail fades out instead.
        if (setup->m_revengeEffectParams.m_uTrailObject == kTrailOnVehicle) {
            const TrailParams& look = setup->m_VehicleTrailParams.m_trailParams;
            m_pTrailObject->SetTrailsColour(look.m_fAlpha, look.m_fRed, look.m_fGreen, look.m_fBlue);
        } else {
            m_pTrailObject->SetTrailsActive(false, kRevengeTrailFadeSeconds);
        }
    }
    ResetCameraOffsets();
}

void Revenge_Base::OnEndEnding()
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    owner->m_uInvulnerabilityFlags &= ~m_uiInvulnFlag;
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_RacingLineTracker.SetFixedRacingLine(nullptr);
    SwitchCollisionObjects(false);
}

// Brings the racer back to its normal look from whichever phase the move is in. Models and
// collision objects are put back even if no begin hook has run.
void Revenge_Base::ResetRevenge()
{
    // The flag must be read before it is cleared below. Reset calls the end hooks through their
    // virtual slots, so overrides undo their own changes too.
    if (m_bActivated)
        Reset();
    m_bActivated = false;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (RacerRenderComponent* render = owner->m_pRenderComponent; render != nullptr) {
        render->EnableObject(RacerRenderComponent::kVehicleModel, Revenge_Base::kAllModels);
        render->EnableObject(RacerRenderComponent::kDriverModel, Revenge_Base::kAllModels);
        render->EnableObject(RacerRenderComponent::kPassengerModel, Revenge_Base::kAllModels);
        render->DisableObject(RacerRenderComponent::kRevengeModel, Revenge_Base::kAllModels);
    }
    SwitchCollisionObjects(false);
}

void Revenge_Base::Reset()
{
    OnEndRevenge();
    OnEndEnding();
}

// Uses the owner without a test, so callers check it first.
void Revenge_Base::SwitchCollisionObjects(bool revenge)
{
    m_pParentRacer->SetCollisionObjectActive(kRevengeOwnObject, revenge);
    m_pParentRacer->SetCollisionObjectActive(kRevengeMainRacerObject, !revenge);
    m_pParentRacer->SetCollisionObjectActive(kRevengeMainObject, !revenge);
}

KoFloatInVec Revenge_Base::GetRevengeMaxSpeedMultiplier()
{
    const RacerSetup* setup = m_pParentRacer != nullptr ? m_pParentRacer->GetRacerSetup() : nullptr;
    // Without a set-up the multiplier is 1, which changes nothing when multiplied in.
    return setup != nullptr ? setup->m_RevengeParams.fMaxSpeedMultiplier : KoFloatInVec(1.0f);
}

XoAL2_Noise* Revenge_Base::ObtainAudioItem(uint32_t eventId, bool instance)
{
    XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(eventId);
    if (noise == nullptr || !instance)
        return noise;
    // The instance is derived from the hash of the noise just found, so the null test has to come
    // first. This second lookup is then made with the new event.
    return XoAudioInterface::GetNoiseFromEventID(XoAudioInterface::InstanceEvent(noise->GetHash()));
}

void Revenge_Base::LaunchDefaultRevengeBoost()
{
    BKTCarEngine* engine = m_pParentRacer != nullptr ? m_pParentRacer->GetVehicleEngine() : nullptr;
    const RacerSetup* setup = m_pParentRacer != nullptr ? m_pParentRacer->GetRacerSetup() : nullptr;
    if (engine == nullptr || setup == nullptr)
        return;
    // The duration is read at this moment, so the call belongs after the manager has chosen it;
    // until then it is 0. The owner must have its manager by now.
    engine->LaunchRevengeBoost(GetManager()->m_fvRevengeDuration, setup->m_RevengeParams.fTorqueMultiplier,
                               setup->m_RevengeParams.fMaxSpeedMultiplier);
}

void Revenge_Base::ResetDefaultRevengeBoost()
{
    if (BKTCarEngine* engine = m_pParentRacer != nullptr ? m_pParentRacer->GetVehicleEngine() : nullptr)
        engine->ResetBoostMode();
}

void Revenge_Base::SetAnimState(uint32_t id)
{
    if (m_pParentRacer != nullptr)
        m_pParentRacer->SetRevengeAnimationControl(id);
}

void Revenge_Base::SetAnimRestart()
{
    if (m_pParentRacer != nullptr)
        m_pParentRacer->m_revengeAnimationControl.m_uFlags |= Racer::kRevengeAnimRestart;
}

uint32_t Revenge_Base::GetAnimState() const
{
    const RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    const AnimLogicUpdateParams* params = render != nullptr ? render->GetAnimLogicParams() : nullptr;
    // The all-ones id also covers a racer without a render component or animation parameters.
    return params != nullptr ? params->m_Params.GetAnimationId() : 0xFFFFFFFFu;
}

void Revenge_Base::SetAnimSpeedOverride(float speed)
{
    if (m_pParentRacer == nullptr)
        return;
    m_pParentRacer->m_revengeAnimationControl.m_uFlags |= Racer::kRevengeAnimSpeedOverride;
    m_pParentRacer->m_revengeAnimationControl.m_fAnimSpeed = speed;
}

// Puts the stored speed back to 1 as well as dropping the flag, so no old value stays behind.
void Revenge_Base::ClearAnimSpeedOverride()
{
    if (m_pParentRacer == nullptr)
        return;
    m_pParentRacer->m_revengeAnimationControl.m_uFlags &= ~Racer::kRevengeAnimSpeedOverride;
    m_pParentRacer->m_revengeAnimationControl.m_fAnimSpeed = 1.0f;
}

void Revenge_Base::ResetCameraOffsets() { ApplyRevengeCameraOffsets(RevengeCameraOf(m_pParentRacer), RevengeCameraOffsets{}); }

bool Revenge_Base::IsPlayerDriven() const
{
    const Racer* owner = m_pParentRacer;
    if (owner == nullptr || owner->m_pControl == nullptr || !owner->IsControlType_Human())
        return false;
    // The hand-over to the AI matters only for a local racer outside network races; the two tests
    // before it answer for the others.
    return owner->IsControlType_Remote() || RaceHandler::GetGameType() == kGameType_NetworkRace ||
           !owner->m_pControl->IsHandedToAI();
}

void Revenge_Base::GetRevengeInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    if (IsPlayerDriven())
        GetUserInput(input);
    else
        GetAIInput(input);
}

KoVector3 Revenge_Base::GetRevengeObject(uint32_t index) const
{
    // An index past the last marker gives the origin, which looks like a marker placed there;
    // m_uiNumRevengeObjects tells the two apart.
    return index < m_uiNumRevengeObjects ? m_vRevengeObjects[index] : KoVector3(0.0f, 0.0f, 0.0f);
}

void Revenge_Base::ResetRevengeObjects()
{
    std::fill(std::begin(m_vRevengeObjects), std::end(m_vRevengeObjects), KoVector3(0.0f, 0.0f, 0.0f));
    m_uiNumRevengeObjects = 0;
}

void Revenge_Base::AddRevengeObject(const KoVector3& position)
{
    if (m_uiNumRevengeObjects < kMaxRevengeObjects)
        m_vRevengeObjects[m_uiNumRevengeObjects++] = position;
}

bool Revenge_Base::UpdateBoostAffects(float duration, float& timer, const KoFloatInVec& dt)
{
    // A timer at or below this has run out, and it is also where the timer comes to rest. A boost
    // is started by setting the timer above it.
    constexpr float kSpent = 0.001f;
    constexpr float kDecay = 0.01f;
    const RevengeBoostAffects& rest = m_xBoostAffects[0];
    const RevengeBoostAffects& peak = m_xBoostAffects[1];
    RevengeBoostAffects& current = m_xBoostAffects[2];
    if (timer > kSpent) {
        // std::clamp needs its upper bound at or above the lower one, which the inner max ensures
        // even for a duration of 0. A timer beyond the duration is cut to it, so t does not pass
        // 1.
        timer = std::clamp(timer - dt.v, kSpent, std::max(duration, kSpent));
        const float t = duration > 0.0f ? timer / duration : 0.0f;
        // With duration 2, timer 1.1 and a step of 0.1, the timer becomes 1.0 and t 0.5, so rest
        // 1.0 and peak 1.4 give 1.2.
        current.m_fFov = rest.m_fFov + t * (peak.m_fFov - rest.m_fFov);
        current.m_fDist = rest.m_fDist + t * (peak.m_fDist - rest.m_fDist);
        current.m_fSpeed = rest.m_fSpeed + t * (peak.m_fSpeed - rest.m_fSpeed);
        return true;
    }
    // The amount is taken off per call, not per second, and stops at rest: 1.005 with rest 1.0
    // gives 1.0, not 0.995. Where rest lies above peak, the outer max returns rest at once.
    auto decay = [](float value, float a, float b) { return std::max(a, std::min(b, value - kDecay)); };
    current.m_fFov = decay(current.m_fFov, rest.m_fFov, peak.m_fFov);
    current.m_fDist = decay(current.m_fDist, rest.m_fDist, peak.m_fDist);
    current.m_fSpeed = decay(current.m_fSpeed, rest.m_fSpeed, peak.m_fSpeed);
    timer = kSpent;
    return false;
}

bool Revenge_Base::ShouldStartRails() const
{
    const RacerInfo* info = m_pParentRacer != nullptr ? RaceHandler::GetRacerInfo(m_pParentRacer) : nullptr;
    // Without race info the answer is yes, with neither the ground nor the finish tested.
    if (info == nullptr)
        return true;
    return !m_pParentRacer->IsAirborne() && !info->IsMyRaceComplete();
}

void Revenge_Base::GetRandomPressInput(RevengeInput* input, int32_t chance)
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    // A chance of 60 presses in roughly one call of 60. `chance` must not be 0, as it divides;
    // negative draws work, since a multiple leaves remainder 0 whatever its sign. The draw
    // advances RandGame, so an extra call shifts its later numbers.
    if (static_cast<int32_t>(RandGame.getRandMT_uint32_t()) % chance == 0) {
        input->bBtnDn = true;
        input->bBtnPressed = true;
    }
}

bool Revenge_Base::SteerRails(const RevengeRailsSteering& steering, float lr, const KoFloatInVec& dt)
{
    Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr)
        return false;
    // The call that starts the rails does not steer; steering waits for a later call that finds
    // the mode on. While ShouldStartRails refuses, each call asks again.
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF) {
        if (ShouldStartRails())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        return false;
    }
    float& offset = vehicle->m_fRailsOffset;
    if (lr != 0.0f) {
        // Toward the input, steps shrink with the gap: rate 2, dt 0.1 and the stick at 1 take the
        // offset from 0 to 0.2 and 0.36. By rate it goes to 0.2 and 0.4, and only the clamp bounds
        // it.
        if (steering.form == RevengeRailsSteering::kTowardInput)
            offset += (lr - offset) * steering.rate * dt.v;
        else
            offset += steering.rate * lr * dt.v;
        if (steering.clamp)
            offset = std::clamp(offset, -steering.limit, steering.limit);
    } else if (steering.decay) {
        const float rate = steering.decayRate != 0.0f ? steering.decayRate : steering.rate;
        // A long step is stopped at the centre: rate 4 and dt 0.3 give keep = -0.2, which would
        // throw the offset over to the other side.
        const float keep = 1.0f - rate * dt.v;
        offset = keep > 0.0f ? offset * keep : 0.0f;
    }
    return true;
}

Racer* Revenge_Base::GetCollidingRacer(const Message& message)
{
    if (message.m_pFrom == nullptr)
        return nullptr;
    // A contact names the other racer itself; a contact without response
    // names the other racer's body.
    if (message.m_eType == MSG_RACER_COLLISION)
        return static_cast<Racer*>(message.m_pFrom);
    if (message.m_eType == MSG_RACER_COLLISION_NORESPONSE) {
        auto* body = static_cast<CollidableBody*>(message.m_pFrom);
        // static_cast tests nothing at run time, so the body type is checked first. Going through
        // RacerBody lets the compiler adjust the address for each class.
        return body->m_eCollidableBodyType == kTypeRacer ? static_cast<Racer*>(static_cast<RacerBody*>(body)) : nullptr;
    }
    return nullptr;
}

void Revenge_Base::PlaceSoundAtOwner(XoAL2_Noise* noise) const
{
    if (noise == nullptr || m_pParentRacer == nullptr)
        return;
    const KoVector3& at = m_pParentRacer->m_vPosition;
    const KoVector3& velocity = m_pParentRacer->m_vScaledLinearVelocity;
    // Passes on the position and velocity of this moment, so a loop on a moving racer has to be
    // placed again as it moves.
    noise->SetPosition(XoVector3{at.x, at.y, at.z}, XoVector3{velocity.x, velocity.y, velocity.z});
}

void Revenge_Base::StartLoopSound(XoAL2_Noise* noise) const
{
    if (noise == nullptr)
        return;
    // Placed before the start, so the loop is not first heard from an old position. Without an
    // owner it still starts, but unplaced.
    PlaceSoundAtOwner(noise);
    noise->SetType(XoAL1_ChannelType_3D);
    noise->SetLoop(true);
    noise->Start();
}

void Revenge_Base::ShowModels(uint32_t kind, bool show) const
{
    RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    if (render == nullptr)
        return;
    // `kind` arrives as a plain number and is not checked, so it must be a Render_t value.
    const auto which = static_cast<RacerRenderComponent::Render_t>(kind);
    if (show)
        render->EnableObject(which, kAllModels);
    else
        render->DisableObject(which, kAllModels);
}

bool Revenge_Base::CutsceneLedToActivePhase() const
{
    const RevengeManager* manager = GetManager();
    // A move can still be in playing mode with its cancel flag raised; that counts as no here.
    return manager != nullptr && manager->m_eRevengeMode == kRevengePlaying && !manager->m_bCancelRevenge;
}

RevengeManager* Revenge_Base::GetManager() const
{
    // Every move is made by a RevengeManager, the racer's manager.
    return m_pParentRacer != nullptr ? static_cast<RevengeManager*>(m_pParentRacer->m_pRevengeManager) : nullptr;
}

float Revenge_Base::GetVehicleTopSpeedPerFrame() const
{
    const Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    // Follows the last frame's length: 30 metres a second over 0.02 seconds is 0.6 metres.
    return vehicle != nullptr ? vehicle->GetMaxSpeedMps() * GameTime::ms_fLastFrameTime : 0.0f;
}

float Revenge_Base::GetRailsOffsetFromRacingLine() const
{
    const RacerControlBase* control = m_pParentRacer != nullptr ? m_pParentRacer->m_pControl : nullptr;
    // Maps a position across the road from 0..1 to -1..1: 0.25 gives -0.5 and the middle, 0.5,
    // gives 0. A racer without a control also gives 0.
    return control != nullptr ? 2.0f * control->m_RacingLineTracker.m_locationCurrent.m_fAcrossSeg - 1.0f : 0.0f;
}

void Revenge_Base::SetKartTraces(bool on)
{
    constexpr uint32_t kKartShadowOffBit = 0x1;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (owner->m_pVehicle != nullptr)
        owner->m_pVehicle->m_bEnableTyreMarks = on;
    SetBoostAndSurfaceEffects(on);
    // The bit means shadow off, so it is cleared for on; the field's other bits stay as they are.
    if (on)
        owner->m_uiShadowDisabledFlags &= ~kKartShadowOffBit;
    else
        owner->m_uiShadowDisabledFlags |= kKartShadowOffBit;
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_ControlData.m_bDriftingEnabled = on;
}

void Revenge_Base::SetBoostAndSurfaceEffects(bool on)
{
    if (m_pParentRacer == nullptr)
        return;
    if (RacerEffectEvent* boost = m_pParentRacer->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr) {
        // Switching off ends an effect already running. Switching on only allows it again and
        // starts nothing here.
        if (!on)
            boost->End();
        boost->m_bEnabled = on;
    }
    if (m_pParentRacer->m_pSurfaceFX != nullptr)
        m_pParentRacer->m_pSurfaceFX->SetEnabled(on);
}

void Revenge_Base::SetDriverBranchVisibility(uint32_t branch, KoRenderInstance::VisibilityOverideTypes visibility) const
{
    const RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    if (BKTDynamicObject* driver = render != nullptr ? render->GetDriverModel() : nullptr; driver != nullptr)
        driver->SetBranchVisibility(branch, visibility, true);
}

// Needs an owner. The cool-down is only tested and set here, so the caller has to count it down;
// with a null one each call is a hit.
bool Revenge_Base::FlipTouchedRacer(Racer& other, float* coolDown, float coolDownTime, uint32_t shake) const
{
    constexpr uint32_t kCollisionDebugChannel = 0x20;
    constexpr uint32_t kTouchWorldEffect = 1;
    Racer& owner = *m_pParentRacer;
    const RacerSetup* mine = owner.GetRacerSetup();
    const RacerSetup* theirs = other.GetRacerSetup();
    DebugTTYPrint(kCollisionDebugChannel, "Revenge COLLISION: %s VS %s \n", mine != nullptr ? mine->m_sName : "",
                  theirs != nullptr ? theirs->m_sName : "");
    // Tested before either racer is affected, so a touch lasting several steps hits once per
    // cool-down. The debug line above is printed for refused touches too.
    if (coolDown != nullptr && *coolDown > 0.0f)
        return false;
    WorldEffectParamData_Positioned hit;
    // Midway between the racers: at x 2 and x 6 the effect appears at x 4.
    hit.m_rvPos = (owner.m_vPosition + other.m_vPosition) * 0.5f;
    hit.m_pNearestWaypoint = owner.GetCurrentToWaypoint();
    WorldEffectManager::Instance().SpawnEffect(kTouchWorldEffect, &hit);
    other.FlipOut(true);
    if (coolDown != nullptr)
        *coolDown = coolDownTime;
    BKTCameraManager::ShakeCamera(&owner, shake, true);
    BKTCameraManager::ShakeCamera(&other, shake, true);
    MessageManager::Send(MSG_HIT_BY_REVENGE, &owner, &other, 0, 1);
    return true;
}
