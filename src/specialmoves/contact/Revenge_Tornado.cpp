/*
 * The move launches a tornado item that travels with its owner, lifts the owner above the rails
 * and shakes the views of human players nearby. OnBeginRevenge launches the item and starts the
 * rails, and UpdateRevenge matches its speed to the racer, steers and lowers the racer shortly
 * before time runs out. m_pTornadoItem ties the methods together: it is null before a launch,
 * after a failed one and as soon as the item is gone, so callers test it before using the helpers
 * that read it. The rails outlast the tornado and stop in OnEndEnding.
 */
#include "specialmoves/contact/Revenge_Tornado.h"

#include <algorithm>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kTornadoInvulnerability = 32;
constexpr uint32_t kTornadoMainObject = Hash("MAIN");
constexpr float kTornadoSpeedLead = 0.25f;    // racer speed units ahead of the racer
constexpr float kTornadoMaxSpeedLead = 0.125f;
constexpr float kTornadoAcrossMin = 0.1f;
constexpr float kTornadoAcrossMax = 0.9f;
// By the stick at 1 a second within +-1; back to the centre at 1.
constexpr RevengeRailsSteering kTornadoSteering{RevengeRailsSteering::kByRate, 1.0f, true, true, 1.0f};

// One infinite or NaN component is enough to reject the vector.
bool TornadoIsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void Revenge_Tornado::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_pTornadoItem = nullptr;
    m_uiInvulnFlag = kTornadoInvulnerability;
}

// The strength falls with the square of the nearness: 1 at the tornado, 0.25 at half of
// kWobbleRange, and 0 at the range or beyond. The clamp matters, since past the range the square
// would grow again.
float Revenge_Tornado::WobbleAt(float distance)
{
    const float d = std::clamp(distance, 0.0f, kWobbleRange);
    const float near = 1.0f - d / kWobbleRange;
    return near * near;
}

// Drifting stays off through the cut-scene and is allowed again in OnBeginRevenge.
void Revenge_Tornado::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    if (m_pParentRacer != nullptr && m_pParentRacer->m_pControl != nullptr)
        m_pParentRacer->m_pControl->m_ControlData.m_bDriftingEnabled = false;
}

// Owner and tornado must both exist; neither is checked here.
void Revenge_Tornado::KeepWithRacer() const
{
    Racer& owner = *m_pParentRacer;
    Item& tornado = *m_pTornadoItem;
    tornado.m_fSpeed = owner.m_fSpeed.v + kTornadoSpeedLead;
    tornado.m_fMaxSpeed = owner.m_fSpeed.v + kTornadoMaxSpeedLead;
    const float step = GameTime::ms_fLogicTime.v;
    owner.m_vScaledLinearVelocity = owner.m_vLinearVelocity * step;
    // A logic step of 0 makes this division give no finite result. The tornado then gets a
    // velocity of zero, so no NaN reaches its movement.
    const KoVector3 velocity = owner.m_vScaledLinearVelocity / step;
    tornado.m_vLinearVelocity = TornadoIsFinite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
}

void Revenge_Tornado::LaunchTornado()
{
    Racer& owner = *m_pParentRacer;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kTornadoAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachCentre,
                                    kAmmoFireForwardGround, record);
    m_pTornadoItem = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    // A failed launch is not an error: the move goes on with rails and lift but has no tornado to
    // shake views or hit racers.
    if (m_pTornadoItem == nullptr)
        return;
    Item& tornado = *m_pTornadoItem;
    // Called at once, so the item has the racer's speed from its launch and not only from the
    // first update.
    KeepWithRacer();
    if (tornado.m_pNavTracker != nullptr)
        tornado.m_pNavTracker->PickRandomSafeRacingLine(tornado.m_vPosition, 1, 0.0f, 0.0f, nullptr);
    // The rotation is written straight into the item, so its world transform has to be marked for
    // rebuilding.
    tornado.m_qRotation = owner.m_qRotation;
    tornado.m_bWorldTransformDirty = true;
    // Collision is off while the item is being set up; OnBeginRevenge switches it on after the
    // launch.
    tornado.SetEmCollisionObjectActiveFlag(kTornadoMainObject, false);
    tornado.SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    // Into the scale branch of the first effect model that has one.
    if (const RacerRenderComponent* render = owner.m_pRenderComponent; render != nullptr) {
        // The loop has no count of its own. It ends at the first index without an effect or at the
        // first effect that takes the tornado, and with no match the item stays where it was
        // launched.
        for (uint32_t i = 0;; ++i) {
            BKTDynamicObject* effect = render->FindObject(RacerRenderComponent::kRacerEffect, i);
            if (effect == nullptr || tornado.MoveToBranchTransform(effect, kTornadoBranch))
                break;
        }
    }
}

void Revenge_Tornado::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    LaunchDefaultRevengeBoost();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    LaunchTornado();
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_ControlData.m_bDriftingEnabled = true;
    if (m_pTornadoItem != nullptr)
        m_pTornadoItem->SetEmCollisionObjectActiveFlag(kTornadoMainObject, true);
    if (m_pRevengeTrigger != nullptr) {
        PlaceSoundAtOwner(m_pRevengeTrigger);
        m_pRevengeTrigger->Start();
    }
    m_fRevengeTime = 0.0f;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // Airborne or not: the tornado carries the racer.
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_RailsAccelMul = GameTime::ms_fLogicTime;
        vehicle->m_fRailsAcrossMin = kTornadoAcrossMin;
        vehicle->m_fRailsAcrossMax = kTornadoAcrossMax;
        vehicle->m_bRailsInAirMode = true;
        // Raises the racer above the rails; UpdateRevenge sets it back to 0 for the landing.
        vehicle->m_fvRailsVerticalOffset = kLiftHeight;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
}

// Needs a live tornado, which the caller checks. Racers not under human control are skipped.
void Revenge_Tornado::ShakeViews() const
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return;
    for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i) {
        Racer* racer = race->GetRacer(i);
        if (racer == nullptr || !racer->IsControlType_Human())
            continue;
        float mul = WobbleAt((racer->m_vPosition - m_pTornadoItem->m_vPosition).GetLength().v);
        // The owner is right by the tornado, so its shake is halved: a strength of 1 becomes 0.5.
        if (racer == m_pParentRacer)
            mul *= 0.5f;
        racer->SetCameraWobbleMul(kTornadoWobble, mul);
    }
}

void Revenge_Tornado::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Emptied in each step, so a tornado that has gone leaves no old position in the list.
    ResetRevengeObjects();
    if (m_pTornadoItem != nullptr) {
        KeepWithRacer();
        ShakeViews();
        AddRevengeObject(m_pTornadoItem->m_vPosition);
    }
    RevengeInput input;
    GetRevengeInput(&input);
    Vehicle* vehicle = owner->m_pVehicle;
    if (vehicle == nullptr)
        return;
    // Off the rails the tornado puts the racer back on them at once.
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF)
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    else
        SteerRails(kTornadoSteering, input.fLR, dt);
    const RevengeManager* manager = GetManager();
    // Compares the time left with kLandingTime. With a duration of 10 and a landing time of 1, the
    // lift would be dropped once the timer passes 9. The test stays true from then on, so the
    // racer is not lifted again.
    if (manager != nullptr && manager->m_fvRevengeDuration.v - manager->m_fvRevengeTimer.v < kLandingTime)
        vehicle->m_fvRailsVerticalOffset = 0.0f;
}

// The member is cleared before the item changes state, so a notice of deactivation arriving
// meanwhile finds nothing to match. A second call does nothing, which lets OnEndRevenge and Reset
// both use it.
void Revenge_Tornado::ExpireTornado()
{
    Item* tornado = m_pTornadoItem;
    m_pTornadoItem = nullptr;
    if (tornado != nullptr)
        tornado->ChangeUpdateState(Item::kState_Expire, false, false, true);
}

void Revenge_Tornado::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (const RaceManager* race = RaceManager::s_pInstance; race != nullptr) {
        // A wobble keeps its last value once ShakeViews stops running, so it is set to 0 for each
        // active racer, human or not.
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i)
            if (Racer* racer = race->GetRacer(i); racer != nullptr)
                racer->SetCameraWobbleMul(kTornadoWobble, 0.0f);
    }
    ExpireTornado();
    ResetRevengeObjects();
}

void Revenge_Tornado::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    // Takes back the boost launched in OnBeginRevenge.
    ResetDefaultRevengeBoost();
    if (m_pParentRacer != nullptr && m_pParentRacer->m_pVehicle != nullptr) {
        Vehicle& vehicle = *m_pParentRacer->m_pVehicle;
        // Cleared even if the landing already did so, because the landing depends on UpdateRevenge
        // running near the end of the phase.
        vehicle.m_fvRailsVerticalOffset = 0.0f;
        if (vehicle.m_eRailsMode != Vehicle::RM_OFF)
            vehicle.StopRailsMode();
    }
}

// Notices about other items are ignored, so a late one for an earlier weapon does not make the
// move lose its present tornado.
void Revenge_Tornado::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the item to someone else: the move forgets it now.
    if (item == m_pTornadoItem)
        m_pTornadoItem = nullptr;
}

// Covers a reset in the middle of the move, when OnEndRevenge may not have run: the tornado must
// not outlive it.
void Revenge_Tornado::Reset()
{
    ExpireTornado();
    Revenge_Base::Reset();
}

// The move's own model shows during the clip of state 0 and is hidden when the active phase
// follows, with the ride clip taking over.
void Revenge_Tornado::AnimationStateChanged(uint32_t state, bool started)
{
    if (state != 0)
        return;
    if (started) {
        ShowModels(RacerRenderComponent::kRevengeModel, true);
    } else if (CutsceneLedToActivePhase()) {
        SetAnimState(kAnimRide);
        ShowModels(RacerRenderComponent::kRevengeModel, false);
    }
}

// The tornado item does the hitting. This only passes a confirmed hit on to the racer concerned,
// naming the owner as the sender, and only while the active phase runs.
void Revenge_Tornado::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_HIT_SUCCESS)
        return;
    // The confirmation comes from the racer hit; traffic and the owner
    // itself are not told.
    auto* hit = static_cast<Racer*>(message->m_pFrom);
    if (hit != nullptr && !hit->m_bIsTraffic && hit != m_pParentRacer)
        MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
}
