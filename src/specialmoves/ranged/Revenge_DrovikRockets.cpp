/*
 * Lets the owner fire weaving rockets from alternate sides while the kart rides rails with free
 * steering. UpdateRevenge is the centre: it runs the delay between shots, launches on a press,
 * then refreshes the HUD list and steers. Each launch takes the next pattern from the tables and
 * stores the item in m_rocketItems, where a null entry is a free slot. Deactivation callbacks and
 * the HUD pass empty slots, and OnEndRevenge expires what is left. The rails mode and the hidden
 * kart traces last until OnEndEnding.
 */
#include "specialmoves/ranged/Revenge_DrovikRockets.h"

#include <cmath>
#include <numbers>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

// Each rocket's weave (time scale) and corkscrew radius, by pattern entry.
constexpr float kDrovikWeave[Revenge_DrovikRockets::kPatterns] = {-3.0f, -1.72f, 1.0f,  2.647f,
                                                                  -2.98f, 2.1f,  2.71f, -3.765f};
// Paired by index with the weave table, so both need an entry for every pattern. LaunchRocket
// scales the values: entry 0 gives a radius of 2 * 1.5 + 2.5 = 5.5.
constexpr float kDrovikRadius[Revenge_DrovikRockets::kPatterns] = {1.5f,  2.0f,   2.5f,   3.0f,
                                                                   2.26f, 1.756f, 1.134f, 2.78f};
constexpr uint32_t kDrovikPromptFlags = 1;
constexpr uint32_t kDrovikInvulnerability = 32;
constexpr uint32_t kDrovikLoopSound = 0x5321F74Au;
constexpr uint32_t kDrovikHitShake = Hash("WBL_DEFAULT");
constexpr int32_t kDrovikAIPressChance = 40; // one step in this many presses the button
constexpr uint32_t kDrovikTraceColour = 0xFF0000FFu;
constexpr float kDrovikAcrossMin = 0.1f;
constexpr float kDrovikAcrossMax = 0.9f;
constexpr float kDrovikLeftTrackWidth = 0.83f;
constexpr float kDrovikRightTrackWidth = 0.17f;
constexpr float kDrovikMaxSpeedFactor = 1.5f;
// Toward the stick at 0.9 a second, unclamped; back to the centre at 1.
constexpr RevengeRailsSteering kDrovikSteering{RevengeRailsSteering::kTowardInput, 0.9f, true, false, 0.9f, 1.0f};

// One infinite or NaN component is enough to reject the vector.
bool DrovikIsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void Revenge_DrovikRockets::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_rocketItems.Clear();
    m_rocketItems.Reserve(kInitialCapacity);
    m_uiPromtFlags = kDrovikPromptFlags;
    m_uiInvulnFlag = kDrovikInvulnerability;
    // Obtained once and kept, so a repeated Create does not ask for a second loop.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kDrovikLoopSound, false);
    m_CameraOffsets.fMinDist = -1.0f;
    m_CameraOffsets.fElevation = -0.174533f; // -10 degrees
    m_CameraOffsets.vPosition = KoVector3(0.0f, 2.0f, 0.0f);
    m_CameraOffsets.vTarget = KoVector3(0.0f, 1.0f, 0.0f);
}

void Revenge_DrovikRockets::GetAIInput(RevengeInput* input) const
{
    GetRandomPressInput(input, kDrovikAIPressChance);
}

void Revenge_DrovikRockets::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    SetKartTraces(false);
}

void Revenge_DrovikRockets::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // An airborne kart is not put on rails here, but the limits and offset below are set
        // either way.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_fRailsAcrossMin = kDrovikAcrossMin;
        vehicle->m_fRailsAcrossMax = kDrovikAcrossMax;
        vehicle->m_bRailsInAirMode = true;
        // Starts from the kart's place relative to the racing line, so steering continues from
        // there.
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    m_iRocketsLeft = 0;
    m_fTimer = 0.0f;
    // The first shot has to wait out the delay too, as the timer starts from zero.
    m_fWaitTime = kMinFireDelay;
    StartLoopSound(m_pRevengeLoop);
}

void Revenge_DrovikRockets::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    m_fTimer += dt.v;
    // A press before the delay has passed is not remembered. A held animation moves on to recovery
    // here even without a press.
    if (m_fTimer >= m_fWaitTime) {
        if (GetAnimState() == kAnimHold) {
            SetAnimState(kAnimRecover);
            SetAnimRestart();
        }
        if (input.bBtnPressed && GetAnimState() < kAnimNoFireFrom) {
            // Counts down and wraps. It starts at 0, so the first press gives -1 and wraps to the
            // last pattern; with the eight listed that is 7, then 6 and so on down to 0 and round
            // again.
            if (--m_iRocketsLeft < 0)
                m_iRocketsLeft = kPatterns - 1;
            LaunchRocket(kNoTarget);
            // The delay restarts even if the launch yielded no item, so a failed launch is not
            // retried on the next step.
            m_fWaitTime = kMinFireDelay;
            m_fTimer = 0.0f;
        }
    }
    PlaceSoundAtOwner(m_pRevengeLoop);
    // Runs after the launch, so a new rocket is listed in the same step, and before the trace
    // below, so an inactive first entry has already been cleared.
    ListRocketsOnHud();
    SteerRails(kDrovikSteering, input.fLR, dt);
    if (m_rocketItems.Size() != 0 && m_rocketItems[0] != nullptr) {
        const Item& first = *m_rocketItems[0];
        owner->m_History.AddLine(first.m_vPosition, first.m_vPosition + first.m_vScaledLinearVelocity,
                                 kDrovikTraceColour);
    }
}

void Revenge_DrovikRockets::ListRocketsOnHud()
{
    ResetRevengeObjects();
    // Taken by reference so that an inactive rocket's slot can be emptied for StoreRocket to use
    // again. The loop stops at the HUD's limit, and entries beyond it are left as they are.
    for (Item*& rocket : m_rocketItems) {
        if (m_uiNumRevengeObjects >= kMaxRevengeObjects)
            break;
        if (rocket == nullptr)
            continue;
        if (rocket->GetFlag(CollidableBody::kActive))
            AddRevengeObject(rocket->m_vPosition);
        else
            rocket = nullptr;
    }
}

void Revenge_DrovikRockets::LaunchRocket(uint32_t target)
{
    Racer& owner = *m_pParentRacer;
    const uint32_t i = static_cast<uint32_t>(m_iRocketsLeft) % kPatterns;
    // Odd patterns fire from the left and even ones from the right, so the countdown alternates
    // sides.
    const bool left = (i & 1u) != 0;
    SetAnimState(left ? kAnimFireLeft : kAnimFireRight);
    AmmoLaunchData record;
    // The move's own no-target value is translated into the one the launch data uses; a real
    // target passes through unchanged.
    RacerGadgets::GetAmmoLaunchData(owner, kRocketAmmo, target == kNoTarget ? AmmoLaunchData::kNoTarget : target,
                                    left ? kAmmoAttachUser1 : kAmmoAttachUser2, kAmmoFireForwardGround, record);
    Item* rocket = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    if (rocket == nullptr)
        return;
    const float railsSpeed = owner.m_pVehicle != nullptr ? owner.m_pVehicle->m_RailsMaxSpeed.v : 0.0f;
    // The table value is scaled by 1.5 pi, about 4.71, and its sign is kept: entry 0 gives -3 *
    // 4.71, about -14.1.
    rocket->m_fTimeScale = 1.5f * std::numbers::pi_v<float> * kDrovikWeave[i];
    rocket->m_fOffsetRadius = 2.0f * kDrovikRadius[i] + 2.5f;
    rocket->m_fTrackWidth = left ? kDrovikLeftTrackWidth : kDrovikRightTrackWidth;
    rocket->m_fSpeed = railsSpeed;
    rocket->m_fMaxSpeed = kDrovikMaxSpeedFactor * railsSpeed;
    // Turns movement per logic step into movement per second: 0.5 a step at 1/60 second is 30. A
    // logic time of zero would give infinite or NaN components, and the rocket then gets zero
    // velocity instead.
    const KoVector3 velocity = owner.m_vScaledLinearVelocity / GameTime::ms_fLogicTime.v;
    rocket->m_vLinearVelocity = DrovikIsFinite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
    rocket->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    StoreRocket(rocket);
}

// Fills the first empty slot before growing the array, so its size follows the most rockets held
// at once, not the number fired.
void Revenge_DrovikRockets::StoreRocket(Item* rocket)
{
    for (Item*& entry : m_rocketItems) {
        if (entry == nullptr) {
            entry = rocket;
            return;
        }
    }
    m_rocketItems.PushBack(rocket);
}

// Empties the slot without removing it. Removal would shift the entries while OnEndRevenge is
// looping over them.
void Revenge_DrovikRockets::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the item to someone else: the move forgets it now.
    for (Item*& entry : m_rocketItems)
        if (entry == item)
            entry = nullptr;
}

void Revenge_DrovikRockets::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    m_iRocketsLeft = 0;
    m_fTimer = 0.0f;
    // An expiring rocket may go at once and report back, which only clears
    // its entry.
    for (Item* rocket : m_rocketItems)
        if (rocket != nullptr)
            rocket->ChangeUpdateState(Item::kState_Expire, false, false, true);
    // Emptied only after the loop, when no expiry call can still be walking or changing the
    // entries.
    while (m_rocketItems.Size() != 0)
        m_rocketItems.PopBack();
}

void Revenge_DrovikRockets::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Rails mode may never have been started, as after an airborne beginning, so it is stopped
    // only when it is on.
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
    SetKartTraces(true);
}

// Reacts to clips that end. Shots and recovery return to the ride, while kAnimNoFireFrom leads to
// the hold, which UpdateRevenge ends by starting the recovery.
void Revenge_DrovikRockets::AnimationStateChanged(uint32_t state, bool started)
{
    if (started)
        return;
    switch (state) {
    case 0:
        // A cut-scene that did not lead to the active phase leaves the animation state alone.
        if (CutsceneLedToActivePhase())
            SetAnimState(kAnimRide);
        break;
    case 3:
    case kAnimFireLeft:
    case kAnimFireRight:
    case kAnimRecover:
        SetAnimState(kAnimRide);
        break;
    case kAnimNoFireFrom:
        SetAnimState(kAnimHold);
        break;
    default:
        break;
    }
}

void Revenge_DrovikRockets::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_HIT_SUCCESS)
        return;
    // Comes before the traffic test, so hitting traffic still shakes the owner's camera although
    // it sends no hit message.
    BKTCameraManager::ShakeCamera(m_pParentRacer, kDrovikHitShake, true);
    // The confirmation comes from the racer hit; traffic is not told.
    auto* hit = static_cast<Racer*>(message->m_pFrom);
    if (hit != nullptr && !hit->m_bIsTraffic)
        MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
}
