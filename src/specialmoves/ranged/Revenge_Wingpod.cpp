/*
 * Runs a special move in which the racer picks one of three weapons during the cutscene and uses
 * it on rails in the active phase. A local player chooses through a scene overlay with a sliding
 * highlight; other racers get a random pick. The choice in m_eCurrentWeapon then decides the
 * prompt, the commentary, whether a jet is launched, and what UpdateFiring does with the button:
 * four shots, one shot or a boost. The scene is created and killed under the same HasOverlay test,
 * and rails mode ends only in OnEndEnding, after the weapon effects have been cleaned up.
 */
#include "specialmoves/ranged/Revenge_Wingpod.h"

#include <algorithm>
#include <cstdio>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "ui/scenes/SceneManager.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr uint32_t kWingpodInvulnerability = 0x1;
constexpr int32_t kWingpodAIChance = 80;
constexpr float kWingpodAcrossMin = 0.05f;
constexpr float kWingpodAcrossMax = 0.95f;
constexpr float kWingpodRailsAccelMul = 0.25f;
constexpr float kWingpodMaxRailsOffset = 0.9f;
// Larger than the delays of both firing weapons, so the reload test passes on the first step with
// the button down.
constexpr float kWingpodFirstShot = 100000.0f; // the first trigger fires at once
// Still within the range of a float, whose largest value is about 3.4e38, so the comparison with
// the reload counter stays ordinary.
constexpr float kNeverDelay = 3.4e37f;         // the centre weapon never fires shots
constexpr float kJetCameraMinDist = -2.0f;
constexpr uint32_t kJetMainObject = Hash("MAIN");
constexpr uint32_t kChooseSound = 0xAD521B63;
constexpr uint32_t kCommentary[3] = {0x131930B8, 0xEFC87EEF, 0xF6A28420};
constexpr float kSpreadWidths[Revenge_Wingpod::kSpreadShots] = {0.2f, 0.4f, 0.6f, 0.8f};
constexpr float kSingleWidth = 0.5f;
constexpr uint32_t kAnimOnStart = Hash("ANIM_ON_START");
constexpr uint32_t kAnimOnEnd = Hash("ANIM_ON_END");
constexpr uint32_t kAnimOffStart = Hash("ANIM_OFF_START");
constexpr uint32_t kAnimOffEnd = Hash("ANIM_OFF_END");
constexpr const char* kLayoutNames[] = {"1P", "2P", "3P", "4P"};
// The selection inputs of a pad: the pad and the left stick, each way.
constexpr int32_t kInputStickLeft = 15;
constexpr int32_t kInputStickRight = 16;
constexpr int32_t kInputPadLeft = 25;
constexpr int32_t kInputPadRight = 26;
// A control configuration above this number leaves the player on the centre weapon that the
// overlay starts with.
constexpr uint32_t kLastSelectConfig = 3; // later configurations select nothing
constexpr uint32_t kPromptSpread = 2;
constexpr uint32_t kPromptOther = 4;
constexpr uint32_t kShopModelHiddenModel = 1;

} // namespace

// Three players share the four-player layout: 1 gives 0, 2 gives 1, and both 3 and 4 give 3. The
// clamp turns 0 into the first layout and anything above 4 into the last.
uint32_t Revenge_Wingpod::LayoutIndex(uint32_t players)
{
    const uint32_t index = std::clamp(players, 1u, 4u) - 1;
    return index == 2 ? 3 : index;
}

void Revenge_Wingpod::LayoutName(char* out, uint32_t layout)
{
    // The buffer must hold kNameLength characters. A longer name would be cut but still
    // terminated, and its hash would then match no intended object.
    std::snprintf(out, kNameLength, "VALTOR_WPOD\\%s", kLayoutNames[layout]);
}

void Revenge_Wingpod::ViewObjectName(char* out, uint32_t layout, const char* part, uint32_t view)
{
    // Views count from 0 but the names from 1: layout 1 with part BOXES and view 0 gives
    // "2P_BOXES_P1" after the prefix.
    std::snprintf(out, kNameLength, "VALTOR_WPOD\\%s_%s_P%u", kLayoutNames[layout], part, view + 1);
}

void Revenge_Wingpod::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiBoxesHash = 0;
    m_uiHiLightHash = 0;
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    m_xBoostAffects[0] = {1.3f, -5.0f, v + 0.5f * (m - 1.0f)};
    m_xBoostAffects[1] = {1.9f, -1.0f, v * m};
    // Slot 2 holds the values UpdateFiring applies to the camera, FOV and speed. It starts equal
    // to slot 0, so the first step has sensible values without a boost.
    m_xBoostAffects[2] = m_xBoostAffects[0];
    m_RevengeBoostStart = ObtainAudioItem(Hash("COMMON_BOOST_S"), true);
    m_RevengeBoostLoop = ObtainAudioItem(Hash("COMMON_BOOST_L"), true);
    m_RevengeBoostEnd = ObtainAudioItem(Hash("COMMON_BOOST_E"), true);
    m_RevengeChoose = ObtainAudioItem(kChooseSound, false);
}

bool Revenge_Wingpod::HasOverlay() const
{
    // Decides between the overlay and the random pick. Creation, selection and removal of the
    // scene all ask here, so the answer has to stay the same through one use of the move.
    return IsPlayerDriven() && m_pParentRacer->IsLocalControl();
}

void Revenge_Wingpod::GetAIInput(RevengeInput* input) const { GetRandomPressInput(input, kWingpodAIChance); }

void Revenge_Wingpod::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer& owner = *m_pParentRacer;
    m_fLeftRight = 0.0f;
    m_fUpDown = 0.0f;
    // Cleared on each use: UpdateCutscene draws for a racer without an overlay only while no
    // weapon is set.
    m_eCurrentWeapon = kNoWeapon;
    const bool overlay = HasOverlay();
    // The scene must exist before the code below can hide and show its objects.
    if (overlay)
        g_scene_manager.CreateScene(kHASH_WPOD_SCENE, true, 0);
    // Protection starts with the cutscene and lasts until OnEndRevenge clears the same bit.
    owner.m_uInvulnerabilityFlags |= kWingpodInvulnerability;
    m_pWpodShopModel = nullptr;
    m_pJetItem = nullptr;
    m_fFOVMul = 1.0f;
    m_fvHalfBoostSpeed = KoFloatInVec(1.0f);
    m_fvFullBoostSpeed = KoFloatInVec(1.0f);
    m_fBoostTimer = 0.0f;
    if (!overlay)
        return;
    const uint32_t layout = LayoutIndex(KoCameraManager::ms_uNumViews);
    char name[kNameLength];
    // Every layout is hidden first, the unused three-player one included, so that exactly one is
    // left showing.
    for (uint32_t l = 0; l < std::size(kLayoutNames); ++l) {
        LayoutName(name, l);
        g_scene_manager.HideObject(Hash(name), false);
    }
    LayoutName(name, layout);
    g_scene_manager.ShowObject(Hash(name), false);
    // The layout index is also its last view: layout 1 has views 0 and 1, layout 3 has views 0 to
    // 3.
    for (uint32_t view = 0; view <= layout; ++view) {
        ViewObjectName(name, layout, "BOXES", view);
        g_scene_manager.HideObject(Hash(name), true);
    }
    const uint32_t own = BKTCameraManager::GetViewNumberFromRacer(&owner);
    // A view the layout does not have falls back to the first, so the names built below always
    // refer to a view of this layout.
    const uint32_t view = own <= layout ? own : 0;
    ViewObjectName(name, layout, "BOXES", view);
    // The hashes are kept because the later steps address the boxes and highlight by hash alone.
    m_uiBoxesHash = Hash(name);
    ViewObjectName(name, layout, "HLIGHT", view);
    m_uiHiLightHash = Hash(name);
    g_scene_manager.HideObject(m_uiBoxesHash, true);
    g_scene_manager.HideObject(m_uiHiLightHash, true);
}

void Revenge_Wingpod::UpdateCutscene(const KoFloatInVec&)
{
    if (!HasOverlay()) {
        // One draw settles it, as later steps find a weapon already set. The draw comes from the
        // game's random sequence and not the drawing one, since it changes play.
        while (m_eCurrentWeapon == kNoWeapon)
            m_eCurrentWeapon = RandGame.getRandMT_uint32_t() % 3;
        return;
    }
    const RevengeManager* manager = GetManager();
    // The visibility test makes this opening run once: after the delay the boxes appear, and from
    // then on the condition is false. Until that moment the player has no weapon.
    if (manager != nullptr && manager->m_fvRevengeTimer.v > kShowHudDelay &&
        !g_scene_manager.IsObjectVisible(m_uiBoxesHash)) {
        g_scene_manager.ShowObject(m_uiBoxesHash, true);
        g_scene_manager.PlayObjectAnimByHash(m_uiBoxesHash, kAnimOnStart, kAnimOnEnd, LINEAR_PLAYBACK, true);
        m_eCurrentState = kWpodRevengeWeaponSelect;
        g_scene_manager.ShowObject(m_uiHiLightHash, true);
        g_scene_manager.SetToKeyframe(m_uiHiLightHash, kKeyCentre, true);
        m_eCurrentWeapon = kWeaponCentre;
        m_fLeftRight = 0.0f;
    }
    if (m_eCurrentState == kWpodRevengeWeaponSelect)
        UpdateWeaponSelect();
}

void Revenge_Wingpod::UpdateWeaponSelect()
{
    const RacerControlBase* control = m_pParentRacer->m_pControl;
    if (!HasOverlay() || control == nullptr || control->m_ControlData.m_uiConfigID > kLastSelectConfig)
        return;
    const auto pad = static_cast<int32_t>(control->m_ControlData.m_uiPadNum);
    const VehicleInputHooks& input = VehicleInputHooks::Get();
    const bool left = input.IsPressed(pad, kInputPadLeft) || input.IsPressed(pad, kInputStickLeft);
    // Left wins when both directions are pressed, so a single step never asks for two moves.
    const bool right = !left && (input.IsPressed(pad, kInputPadRight) || input.IsPressed(pad, kInputStickRight));
    if (!left && !right)
        return;
    // A move waits for the highlight to reach its place.
    if (g_scene_manager.GetObject(m_uiHiLightHash) != nullptr && !g_scene_manager.IsObjectAnimFinished(m_uiHiLightHash))
        return;
    // The weapon changes as the slide starts, so a cutscene that ends halfway through the
    // animation already has the new choice.
    const auto slide = [this](uint32_t from, uint32_t to, uint32_t weapon) {
        g_scene_manager.PlayObjectAnimByHash(m_uiHiLightHash, from, to, LINEAR_PLAYBACK, true);
        m_eCurrentWeapon = weapon;
    };
    // The chain must stay one if-else: slide changes m_eCurrentWeapon, and separate tests would
    // carry one press from the right weapon through the centre to the left. There is no wrap, so
    // left on the left weapon does nothing.
    if (left && m_eCurrentWeapon == kWeaponRight)
        slide(kKeyRight, kKeyCentre, kWeaponCentre);
    else if (left && m_eCurrentWeapon == kWeaponCentre)
        slide(kKeyCentre, kKeyLeft, kWeaponLeft);
    else if (right && m_eCurrentWeapon == kWeaponLeft)
        slide(kKeyLeft, kKeyCentre, kWeaponCentre);
    else if (right && m_eCurrentWeapon == kWeaponCentre)
        slide(kKeyCentre, kKeyRight, kWeaponRight);
}

void Revenge_Wingpod::OnEndCutscene()
{
    // The boxes play their closing animation here, and the scene itself stays alive until
    // OnEndRevenge so that the animation can be seen.
    if (HasOverlay() && BKTCameraManager::GetViewNumberFromRacer(m_pParentRacer) != BKTCameraManager::kNoView) {
        g_scene_manager.HideObject(m_uiHiLightHash, true);
        g_scene_manager.PlayObjectAnimByHash(m_uiBoxesHash, kAnimOffStart, kAnimOffEnd, LINEAR_PLAYBACK, true);
    }
    // Without a weapon the prompt flags are left as they were.
    if (m_eCurrentWeapon == kWeaponLeft)
        m_uiPromtFlags = kPromptSpread;
    else if (m_eCurrentWeapon != kNoWeapon)
        m_uiPromtFlags = kPromptOther;
}

void Revenge_Wingpod::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    m_eCurrentState = kWpodRevengeActive;
    Racer& owner = *m_pParentRacer;
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    m_fvFullBoostSpeed = KoFloatInVec(v * m);
    // Half of the gain, not half of the speed: with a multiplier of 1.5, the full boost is 1.5
    // times top speed and this is 1.25 times.
    m_fvHalfBoostSpeed = KoFloatInVec(v * (1.0f + 0.5f * (m - 1.0f)));
    if (Vehicle* vehicle = owner.m_pVehicle; vehicle != nullptr) {
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        // The left and right weapons keep this limit for the whole phase. For the centre weapon
        // UpdateFiring overwrites it each step.
        vehicle->m_RailsMaxSpeed = m_fvHalfBoostSpeed;
        vehicle->m_fRailsAcrossMin = kWingpodAcrossMin;
        vehicle->m_fRailsAcrossMax = kWingpodAcrossMax;
        vehicle->m_RailsAccelMul = KoFloatInVec(kWingpodRailsAccelMul);
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
        vehicle->m_bRailsInAirMode = true;
    }
    m_fLeftRight = 0.0f;
    m_fUpDown = 0.0f;
    m_vPointOnPlane = KoVector3(0.0f, 0.0f, 0.0f);
    m_uRevengeState = 0;
    m_weaponCounter[kWeaponLeft] = {3.0f, 4.0f, 0};
    m_weaponCounter[kWeaponCentre] = {kNeverDelay, kNeverDelay, 0};
    m_weaponCounter[kWeaponRight] = {4.0f, 5.0f, 0};
    // Must be set again on each use, as the counter otherwise carries on from the last shot of the
    // previous one.
    m_fReloadCounter = kWingpodFirstShot;
    if (m_eCurrentWeapon == kWeaponCentre)
        LaunchJet();
    // The bound keeps a racer without a weapon from reading past the table.
    if (m_eCurrentWeapon < std::size(kCommentary))
        CommentaryManager::TriggerRevengeUsedSecondary(owner.m_uRacerID, kCommentary[m_eCurrentWeapon]);
    if (m_RevengeChoose != nullptr) {
        PlaceSoundAtOwner(m_RevengeChoose);
        m_RevengeChoose->Start();
    }
}

// Needed by the centre weapon alone. The sounds and camera change do not depend on the jet, so
// they happen even when the launch yields no item.
void Revenge_Wingpod::LaunchJet()
{
    Racer& owner = *m_pParentRacer;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kJetAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachCentre, kAmmoFireStatic,
                                    record);
    m_pJetItem = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    if (m_pJetItem != nullptr) {
        m_pJetItem->SetEmCollisionObjectActiveFlag(kJetMainObject, false);
        m_pJetItem->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    }
    for (XoAL2_Noise* sound : {m_RevengeBoostStart, m_RevengeBoostLoop}) {
        if (sound == nullptr)
            continue;
        PlaceSoundAtOwner(sound);
        sound->Start();
    }
    // Stays in force until ResetCameraOffsets in OnEndRevenge.
    m_CameraOffsets.fMinDist = kJetCameraMinDist;
}

void Revenge_Wingpod::UpdateRevenge(const KoFloatInVec&)
{
    if (m_eCurrentState != kWpodRevengeActive)
        return;
    UpdateInput(true);
    UpdateFiring(GameTime::GetFrameTime());
}

void Revenge_Wingpod::UpdateInput(bool)
{
    Vehicle* vehicle = m_pParentRacer->m_pVehicle;
    if (vehicle == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    const float frame = GameTime::GetFrameTime();
    // Full stick moves the offset by 1 a second, so centre to the 0.9 limit takes 0.9 s. Without
    // input it shrinks by the frame's share each step: at 60 steps a second about 36% is left
    // after one second, a glide back and not a jump.
    if (input.fLR != 0.0f)
        vehicle->m_fRailsOffset =
            std::clamp(vehicle->m_fRailsOffset + input.fLR * frame, -kWingpodMaxRailsOffset, kWingpodMaxRailsOffset);
    else
        vehicle->m_fRailsOffset *= 1.0f - frame;
}

void Revenge_Wingpod::Fire(uint32_t ammo, float trackWidth, bool main)
{
    Racer& owner = *m_pParentRacer;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, ammo, AmmoLaunchData::kNoTarget, kAmmoAttachFront, kAmmoFireForwardGround,
                                    record);
    Item* shot = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, main);
    if (shot == nullptr)
        return;
    // The width is what tells the four shots of the spread apart; the rest of their launch is the
    // same but for the main flag on the first.
    shot->m_fTrackWidth = trackWidth;
    shot->m_fOffsetRadius = 0.0f;
    shot->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
}

void Revenge_Wingpod::UpdateFiring(float frameTime)
{
    // Time counts whether or not the button is down, so a racer who waits out the delay fires at
    // the next press, and holding the button fires again each time the delay has passed.
    m_fReloadCounter += frameTime;
    // Has to come before the table is indexed, since a racer may have entered the phase without a
    // weapon.
    if (m_eCurrentWeapon >= std::size(m_weaponCounter))
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    const bool due = m_fReloadCounter > m_weaponCounter[m_eCurrentWeapon].m_fMinDelay && input.bBtnDn;
    // Restarted at the shot, not at the release of the button, so the delay runs from shot to
    // shot.
    if (due)
        m_fReloadCounter = 0.0f;
    Racer& owner = *m_pParentRacer;
    switch (m_eCurrentWeapon) {
    case kWeaponLeft:
        if (due)
            for (uint32_t i = 0; i < kSpreadShots; ++i)
                Fire(kSpreadAmmo, kSpreadWidths[i], i == 0);
        break;
    case kWeaponRight:
        if (due)
            Fire(kSingleAmmo, kSingleWidth, true);
        break;
    case kWeaponCentre: {
        const bool running = UpdateBoostAffects(kBoostSeconds, m_fBoostTimer, KoFloatInVec(frameTime));
        for (XoAL2_Noise* sound : {m_RevengeBoostStart, m_RevengeBoostLoop, m_RevengeChoose})
            PlaceSoundAtOwner(sound);
        // A press during a boost is ignored and does not extend it. A button still held when the
        // boost runs out starts the next one.
        if (input.bBtnDn && !running) {
            m_fBoostTimer = kBoostSeconds;
            if (m_RevengeBoostStart != nullptr)
                m_RevengeBoostStart->Start();
        }
        // Read after UpdateBoostAffects, so the camera, FOV and speed limit of this step come from
        // the same updated set.
        const RevengeBoostAffects& current = m_xBoostAffects[2];
        if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&owner); camera != nullptr)
            camera->m_fDistMinOffset = current.m_fDist;
        m_fFOVMul = current.m_fFov;
        if (owner.m_pVehicle != nullptr)
            owner.m_pVehicle->m_RailsMaxSpeed = KoFloatInVec(current.m_fSpeed);
        break;
    }
    default:
        break;
    }
}

void Revenge_Wingpod::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    // Ramming flips the other racer with any weapon, but counts as a hit of the move only with the
    // centre one. The other two weapons score through the hit messages of their shots below.
    if (message->m_eType == MSG_RACER_COLLISION) {
        Racer* other = GetCollidingRacer(*message);
        if (other == nullptr)
            return;
        other->FlipOut(true);
        if (m_eCurrentWeapon == kWeaponCentre)
            MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    } else if (message->m_eType == MSG_HIT_SUCCESS) {
        auto* hit = static_cast<Racer*>(message->m_pFrom);
        if (hit != nullptr && !hit->m_bIsTraffic)
            MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
    }
}

void Revenge_Wingpod::AnimationStateChanged(uint32_t state, bool started)
{
    // Stored before the renderer test, so the state is known even for a racer that has no render
    // component.
    m_uRevengeState = state;
    RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent;
    if (render == nullptr)
        return;
    if (state == 0 && started) {
        render->DisableObject(RacerRenderComponent::kRevengeModel, kShopModelHiddenModel);
        if (m_pWpodShopModel == nullptr)
            m_pWpodShopModel = render->FindObject(RacerRenderComponent::kRevengeModel, 0);
        if (m_pWpodShopModel == nullptr)
            return;
        if (HasOverlay()) {
            render->EnableObject(RacerRenderComponent::kRevengeModel, 0);
            const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(m_pParentRacer);
            // The mask has a bit for each view in which the model is hidden, and the own bit is
            // cleared: view 1 gives 0xFFFFFFFD. A racer without a valid view hides the model
            // everywhere, which also avoids a shift by too many bits.
            m_pWpodShopModel->m_uiDisabledInView = view < KoCameraManager::kMaxViews ? ~(1u << view) : 0xFFFFFFFFu;
        } else {
            render->DisableObject(RacerRenderComponent::kRevengeModel, 0);
        }
    } else if (state == 0) {
        if (HasOverlay())
            render->DisableObject(RacerRenderComponent::kRevengeModel, 0);
        // Runs for all racers, with or without the overlay, and the start of state 3 then shows
        // the object hidden since state 0.
        SetAnimState(3);
    } else if (state == 1 && started) {
        render->DisableObject(RacerRenderComponent::kRevengeModel, kShopModelHiddenModel);
    } else if ((state == 2 || state == 3) && started) {
        render->EnableObject(RacerRenderComponent::kRevengeModel, kShopModelHiddenModel);
    }
}

void Revenge_Wingpod::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the jet to someone else: the move forgets it now.
    if (item == m_pJetItem)
        m_pJetItem = nullptr;
}

void Revenge_Wingpod::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    m_vPointOnPlane = KoVector3(0.0f, 0.0f, 0.0f);
    if (HasOverlay()) {
        g_scene_manager.HideObject(m_uiBoxesHash, true);
        g_scene_manager.HideObject(m_uiHiLightHash, true);
        g_scene_manager.KillScene(kHASH_WPOD_SCENE);
    }
    // Only this move's bit is cleared, so protection given by something else remains.
    m_pParentRacer->m_uInvulnerabilityFlags &= ~kWingpodInvulnerability;
    Item* jet = m_pJetItem;
    // The jet is forgotten before its state changes, so a deactivation callback during that call
    // has nothing left to clear.
    m_pJetItem = nullptr;
    if (jet != nullptr)
        jet->ChangeUpdateState(Item::kState_Expire, false, false, true);
    // The loop is started only by LaunchJet, so the closing sound is not played after the left or
    // right weapon.
    if (m_RevengeBoostLoop != nullptr && m_RevengeBoostLoop->IsPlaying()) {
        m_RevengeBoostLoop->Stop();
        if (m_RevengeBoostEnd != nullptr)
            m_RevengeBoostEnd->Start();
    }
    ResetCameraOffsets();
}

void Revenge_Wingpod::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr) {
        vehicle->StopRailsMode();
        // OnBeginRevenge lowered the acceleration to a quarter; it is set back to 1 for later use
        // of rails mode.
        vehicle->m_RailsAccelMul = KoFloatInVec(1.0f);
    }
}
