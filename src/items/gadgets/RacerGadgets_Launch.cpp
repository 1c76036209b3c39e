// Ammunition: which item a gadget launches and from where, the launch
// record, launching from the pools, lock-on targeting and where a held
// gadget sits.
#include "items/gadgets/RacerGadgets.h"

#include <algorithm>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoTrigLookup.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/ItemMotionMaths.h"
#include "objects/BKTDynamicObject.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

using namespace ItemMotion;

// Turns a used gadget into a flying or dropped item in stages that callers run in order.
// GetAmmoInfoFromGadgetType names the ammunition, attach point and direction, GetAmmoLaunchData
// fills a launch record from the racer's motion, and LaunchWeapon takes an idle item from the pool
// and applies the record. Speeds in the record are distances per logic step, not per second.
// Beside this, UpdateLockOn keeps a target ahead or behind and marks it with the racer's bit, and
// the last two methods work out the height of a held gadget.
constexpr float kPi = 3.14159265f;
// Mines and rainbows dropped slower than this come from the rear.
constexpr float kMineRearBelowMph = 50.0f;
// A kart barely moving launches as if it made this much a step.
constexpr float kMinRacerStep = 0.2f;
// Applied once to the kart's own step, and again to bullets and rockets when their record is
// built.
constexpr float kLaunchSpeedFactor = 1.3f;
// Top speed of ammunition without a set-up, km/h.
constexpr float kDefaultMaxSpeedKph = 550.0f;
// The default of 550 km/h becomes about 152.8 m/s; multiplied by a step of 1/60 s that is about
// 2.55 per step.
constexpr float kKphToMps = 0.277778f;
// Lock-on: how far, and within which cone (cosine) in an arena and along
// the track.
constexpr float kLockOnRange = 200.0f;
// As angles from the line of view these cosines are about 41 degrees in an arena and 26 degrees
// along the track, so a larger number means a narrower cone.
constexpr float kLockOnConeArena = 0.75f;
constexpr float kLockOnConeTrack = 0.9f;
// The warning a human racer hears when a homing weapon takes it as its
// target.
constexpr uint32_t kTargetedWarningEvent = 0xE92FAB3C;
// A held gadget sits this far above the bone's height over the wheels,
// and moves a quarter of the way to a new height each call.
constexpr float kAttachmentLift = 4.0f;
constexpr float kAttachmentEase = 0.25f;
constexpr float kFloatEpsilon = 1.19209e-7f;
// Racer ids 0 to 7 have a bit in m_uTargetedByRacerFlag. A racer with a higher id can still hold a
// target, but leaves no mark on it.
constexpr uint32_t kMaxTargetableId = 8;

// Ties a gadget kind to the item it launches. The rule decides whether the wish to fire backward
// counts: kForwardOrBack follows it, the other three ignore it.
struct AmmoRow {
    uint32_t gadget;
    uint32_t ammo;
    enum Rule { kForwardOrBack, kForwardOnly, kDropped, kStatic } rule;
};
// The single and triple forms of a gadget share one ammunition. Kinds that launch nothing, such as
// the dashes, have no row.
constexpr AmmoRow kAmmoRows[] = {
    {Gadget::kBullitSingle, Ammo::kBullitStandard, AmmoRow::kForwardOrBack},
    {Gadget::kBullit3Shot, Ammo::kBullitStandard, AmmoRow::kForwardOrBack},
    {Gadget::kRocketSingle, Ammo::kRocketStandard, AmmoRow::kForwardOrBack},
    {Gadget::kRocket3Shot, Ammo::kRocketStandard, AmmoRow::kForwardOrBack},
    {Gadget::kRocketManual, Ammo::kRocketManual, AmmoRow::kForwardOrBack},
    {Gadget::kScreenFlipSingle, Ammo::kRocketScreenFlip, AmmoRow::kForwardOrBack},
    {Gadget::kMortarSingle, Ammo::kMortarStandard, AmmoRow::kForwardOnly},
    {Gadget::kMortar3Shot, Ammo::kMortarStandard, AmmoRow::kForwardOnly},
    {Gadget::kMineSingle, Ammo::kMineStandard, AmmoRow::kDropped},
    {Gadget::kMine3Shot, Ammo::kMineStandard, AmmoRow::kDropped},
    {Gadget::kRainbowSingle, Ammo::kRainbow, AmmoRow::kDropped},
    {Gadget::kSuperHornSingle, Ammo::kSuperHorn, AmmoRow::kStatic},
    {Gadget::kShield, Ammo::kShield, AmmoRow::kStatic},
};

bool IsBackward(AmmoFireDirection_t direction)
{
    return direction == kAmmoFireBackwardRacer || direction == kAmmoFireBackwardGround;
}

// `v` turned by `angle` about the vertical axis, positive angles turning
// +z toward +x.
KoVector3 TurnAboutVertical(const KoVector3& v, float angle)
{
    // A quarter turn takes (0, 0, 1) to (1, 0, 0). The height y is left as it is, so a climbing
    // shot keeps its climb.
    const float s = KoSinLookup(angle);
    const float c = KoCosLookup(angle);
    return KoVector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

} // namespace

void RacerGadgets::GetAmmoInfoFromGadgetType(const Racer& racer, uint32_t gadget, bool backward, bool,
                                             uint32_t& ammo, AmmoAttachPoint_t& attach,
                                             AmmoFireDirection_t& direction)
{
    // The outputs are set before the lookup, so a kind without a row comes back as ammo 0, front,
    // forward. The two forward rules below also rely on these values and set nothing themselves.
    ammo = 0;
    attach = kAmmoAttachFront;
    direction = kAmmoFireForwardGround;
    const AmmoRow* row = std::find_if(std::begin(kAmmoRows), std::end(kAmmoRows),
                                      [gadget](const AmmoRow& r) { return r.gadget == gadget; });
    if (row == std::end(kAmmoRows))
        return;
    ammo = row->ammo;
    switch (row->rule) {
    case AmmoRow::kForwardOrBack:
        if (backward) {
            attach = kAmmoAttachRear;
            direction = kAmmoFireBackwardGround;
        }
        break;
    case AmmoRow::kForwardOnly:
        break;
    case AmmoRow::kDropped:
        // At 40 mph the item comes from the rear, at exactly 50 from the centre. The direction is
        // backward in both cases, whatever the player asked for.
        attach = racer.m_fSpeedMPH.v < kMineRearBelowMph ? kAmmoAttachRear : kAmmoAttachCentre;
        direction = kAmmoFireBackwardGround;
        break;
    case AmmoRow::kStatic:
        attach = kAmmoAttachCentre;
        direction = kAmmoFireStatic;
        break;
    }
}

// Fills the launch record for a racer: attach point, speed from the kart's motion and the racing
// line tracker of its control object. It also refreshes m_vScaledLinearVelocity on the racer as it
// goes.
void RacerGadgets::GetAmmoLaunchData(Racer& racer, uint32_t ammo, uint32_t target, AmmoAttachPoint_t attach,
                                     AmmoFireDirection_t direction, AmmoLaunchData& data)
{
    KoVector3 position(0.0f, 0.0f, 0.0f);
    KoVector3 forward(0.0f, 0.0f, 0.0f);
    KoVector3 up(0.0f, 0.0f, 0.0f);
    KoQuaternion rotation = KoQuaternionConstants::g_IDENTITY;
    if (racer.m_pVehicle != nullptr)
        racer.m_pVehicle->CalcAmmoAttachPoint(attach, direction, position, up, forward, rotation);
    // The velocity times the step time is the distance moved in one step, the unit used for the
    // record's speeds.
    racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * Dt();
    const float step = racer.m_vScaledLinearVelocity.GetLength().v;
    // A standing kart launches at 1.3 * 0.2 = 0.26 per step, and one moving 0.5 per step at 0.65.
    // The floor keeps a weapon from being launched with no speed at all.
    const float launchSpeed = kLaunchSpeedFactor * (step > kMinRacerStep ? step : kMinRacerStep);
    // A racer cannot be the target of its own weapon.
    if (target == racer.m_uRacerID)
        target = AmmoLaunchData::kNoTarget;
    const NavRacingLineTracker* tracker = racer.m_pControl != nullptr ? &racer.m_pControl->m_RacingLineTracker : nullptr;
    GetAmmoLaunchDataGeneric(ammo, target, position, forward, up, rotation, launchSpeed, tracker,
                             IsBackward(direction), data);
    // Has to come after the generic call, which sets this field to false.
    data.bSuperLaunch = racer.m_bUsingSuperLaunch;
}

// Builds the record from plain vectors, so it also serves launches that do not start from a racer.
// The direction has to point the way the item is to travel, even when firing backward:
// fireBackwards turns the item's rotation, not its velocity.
void RacerGadgets::GetAmmoLaunchDataGeneric(uint32_t ammo, uint32_t target, const KoVector3& position,
                                            const KoVector3& direction, const KoVector3& up,
                                            const KoQuaternion& rotation, float launchSpeed,
                                            const NavRacingLineTracker* tracker, bool fireBackwards,
                                            AmmoLaunchData& data)
{
    const ItemSetup* setup = SetupManager::FindItemSetup(ammo);
    // The top speed as a distance per step, taken from the item's set-up or the default. Several
    // speeds below are fractions of it.
    const float frameMax = (setup != nullptr ? setup->m_fMaxSpeedKPH : kDefaultMaxSpeedKph) * kKphToMps * Dt();
    bool face = true;
    bool ground = false;
    float speed = launchSpeed;
    // The starting value for ammunition that does not set its own velocity below, such as the
    // mortar, the bomb, the shield and the horn.
    KoVector3 velocity = direction * speed;
    switch (ammo) {
    case Ammo::kBullitStandard:
    case Ammo::kRocketStandard: {
        // A bullet is a rocket launched at least at the frame maximum.
        const float s = ammo == Ammo::kBullitStandard ? std::max(kLaunchSpeedFactor * launchSpeed, frameMax)
                                                      : launchSpeed;
        // With a launch speed of 0.26 and a frame maximum of 2.5, a rocket gets max(1.3 * 0.26,
        // 0.25) = 0.338. A bullet first rises to 2.5 and then gets 3.25. The tenth of the maximum
        // is a floor for slow karts.
        speed = std::max(kLaunchSpeedFactor * s, 0.1f * frameMax);
        ground = true;
        velocity = direction * speed;
        break;
    }
    case Ammo::kRocketManual:
    case Ammo::kMissileDrovik:
    case Ammo::kRocketScreenFlip:
        ground = true;
        velocity = direction * launchSpeed;
        break;
    case Ammo::kMortarStandard:
        // Only the speed field gets the extra; the velocity stays direction times launchSpeed from
        // above.
        speed = launchSpeed + frameMax;
        ground = true;
        face = false;
        break;
    case Ammo::kLootzoBomb:
        face = false;
        break;
    case Ammo::kMineStandard:
    case Ammo::kRainbow:
        face = false;
        // Tosses the item up as well as along: direction (0, 0, 1) with up (0, 1, 0) gives the
        // unit vector (0, 0.447, 0.894). The kart's speed plays no part, since the length is a
        // tenth of the frame maximum.
        velocity = UnitOrZero(direction + up * 0.5f) * (0.1f * frameMax);
        speed = 0.1f * frameMax;
        break;
    default:
        break;
    }

    data.uAmmoTypeNameHash = ammo;
    // Keeps the low 16 bits of the count, so the number starts again at 0 after 65535.
    data.uItemCounter = static_cast<uint16_t>(ItemManager::GetItemCreateCount());
    data.uTargetRacerIdx = target;
    data.bLaunchedBackwards = fireBackwards;
    KoVector3 trackDir;
    // Judged by the velocity against the track and not by fireBackwards: a kart facing the wrong
    // way that fires forward sets this too. The order of the tests matters, because trackDir holds
    // a direction only after GetTrackDir has succeeded. In an arena it is false.
    data.bFiredBackDownTrack = !Circuit::ms_bIsArena && tracker != nullptr && tracker->GetTrackDir(&trackDir) &&
                               velocity.DotProduct(trackDir).v < 0.0f;
    data.bForceToGround = ground;
    data.bFaceTravelDirection = face;
    data.bSuperLaunch = false;
    data.vLaunchPosition = position;
    data.qLaunchRotation = rotation;
    if (fireBackwards) {
        KoQuaternion turn;
        // Half a turn about the launch up vector makes the item face backward while keeping its
        // tilt to the ground.
        turn.CreateRotation(UnitOrZero(up), kPi);
        turn *= rotation;
        data.qLaunchRotation = turn;
    }
    data.vLaunchUpVector = up;
    data.vLinearVelocity = velocity;
    data.fLaunchSpeed = KoFloatInVec(speed);
    data.fMaxSpeed = KoFloatInVec(frameMax);
}

// Takes an idle item from the pool and sets it going from the record; the launcher may be a racer,
// an item or null. Returns null, with nothing changed, when the pool has no idle item of that
// type, so callers have to test the result.
Item* RacerGadgets::LaunchWeaponGeneric(const AmmoLaunchData& data, CollidableBody* launcher, float yaw, bool main)
{
    Item* item = ItemManager::GetNextInactiveItemOfSetupType(data.uAmmoTypeNameHash, nullptr);
    if (item == nullptr)
        return nullptr;
    const RaceManager* race = RaceManager::s_pInstance;
    // An index at or past the number of active racers gives no target, and the item is then
    // launched without one.
    Racer* target = race != nullptr && data.uTargetRacerIdx < race->GetNumActiveRacers()
                        ? race->GetRacer(data.uTargetRacerIdx)
                        : nullptr;
    item->SetPosition(data.vLaunchPosition);
    item->m_qRotation = data.qLaunchRotation;
    item->m_bWorldTransformDirty = true;

    // The type tag has to be checked before the casts below, since the launcher arrives as a plain
    // CollidableBody.
    const bool fromRacer = launcher != nullptr && launcher->m_eCollidableBodyType == kTypeRacer;
    const bool fromItem = launcher != nullptr && launcher->m_eCollidableBodyType == kTypeItem;
    if (fromRacer)
        item->SetLaunchRacer(static_cast<Racer*>(static_cast<RacerBody*>(launcher)));
    if (fromItem)
        item->m_pLaunchItem = static_cast<Item*>(launcher);
    // The item starts in its launcher's visibility volume; without a racer or item as launcher it
    // gets -1. The dirty flag is raised in either case.
    item->m_visVolume = fromRacer || fromItem ? launcher->m_visVolume : -1;
    item->m_bVisVolumeDirty = true;

    item->SetTargetRacer(target, false);
    item->SetTargetRacingLine(target);
    item->Set(Item::kLaunchedBackwards, data.bLaunchedBackwards);
    item->Set(Item::kFiredBackDownTrack, data.bFiredBackDownTrack);
    item->Set(Item::kMainLaunchWeapon, main);
    if (data.bForceToGround) {
        item->ReInitialiseItem(false);
        // Written after ReInitialiseItem and before the item is turned to the ground normal, so
        // that the launcher's up vector is the normal it starts from.
        item->m_vGroundContactNormal = data.vLaunchUpVector;
        item->ForceToGround(false, false, false, true);
        item->RotateToGroundNormal(false);
    }
    item->ChangeUpdateState(Item::kState_Activated, false, false, false);

    KoVector3 velocity = data.vLinearVelocity;
    // A velocity of almost no length has no heading to turn, so yaw is skipped for it.
    if (velocity.GetLengthSquared().v > kEpsilon)
        velocity = TurnAboutVertical(velocity, yaw);
    // The velocity, speed and top speed are written after the change of state, so they replace
    // whatever that change may have left in them. The velocity is converted from a step's
    // distance; the two speeds stay per step.
    item->m_vLinearVelocity = VelocityOfStep(velocity);
    item->m_fSpeed = data.fLaunchSpeed;
    item->m_fMaxSpeed = data.fMaxSpeed;
    // Comes after the velocity is set, so the item faces its path with the yaw included.
    if (data.bFaceTravelDirection)
        item->FaceTravelDirection(false);
    return item;
}

// Launches for a racer and adds what belongs to it: the half-speed flag, the rumble and the
// driver's reaction. If no item is free it returns null before any of these, so a failed launch is
// not felt or seen.
Item* RacerGadgets::LaunchWeapon(Racer& racer, const AmmoLaunchData& data, float yaw, bool badLaunch, bool main)
{
    Item* item = LaunchWeaponGeneric(data, &racer, yaw, main);
    if (item == nullptr)
        return nullptr;
    item->SetFlag(CollidableBody::kHalfSpeed, racer.GetFlag(CollidableBody::kHalfSpeed));
    if (racer.m_pVehicle != nullptr)
        racer.m_pVehicle->Rumble_StartUseGadgetVibration();
    if (racer.m_pReactionsComponent != nullptr)
        racer.m_pReactionsComponent->FiredWeapon(data.uAmmoTypeNameHash, data.bLaunchedBackwards);
    if (badLaunch) {
        // The muzzle was behind a wall: the weapon goes off where it is.
        item->SetHasActiveCollisions(false);
        // The item has gone through a full launch first, so its owner and position are set when it
        // goes off. It is still returned to the caller, already in its collided state.
        item->ChangeUpdateState(Item::kState_Collided, false, false, true);
    }
    return item;
}

void RacerGadgets::LaunchedWeaponHasBeenDeactivated(Racer& racer, Item* item)
{
    // The revenge manager hears of ended items only while the special move is on; one that ends
    // later is not reported.
    if (racer.m_pRevengeManager != nullptr && racer.m_pRevengeManager->GetIsRevengeOn())
        racer.m_pRevengeManager->LaunchedWeaponHasBeenDeactivated(item);
}

// Looks for the nearest racer in the direction the player would fire and holds it as target.
// Without a race or a control object it returns at once and leaves existing targets as they are.
void RacerGadgets::UpdateLockOn(Racer& racer)
{
    RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr || racer.m_pControl == nullptr)
        return;
    const ControlData& controls = racer.m_pControl->m_ControlData;
    const bool steerDown = controls.GetConfig()[12] == 0 && (controls.GetUpDownFloat() < -0.9f ||
                                                             controls.IsButtonHeld(ControlData::BUTTON_DOWN));
    const bool backward = steerDown || controls.IsButtonHeld(ControlData::BUTTON_FIRE_BACKWARDS);
    // Drops the target on the side not looked at, so a racer is held in at most one of the two
    // slots after this. StopTargetingRacer accepts null, so an empty slot needs no test.
    StopTargetingRacer(racer, backward ? racer.m_pNearestTargetRacerForwards : racer.m_pNearestTargetRacerBackwards);

    float range = kLockOnRange;
    const KoMatrix44* travel = racer.GetTravelTransform();
    KoVector3 view = travel != nullptr ? travel->GetRowZ().AsKoVector3() : racer.GetWorldTransform().GetRowZ().AsKoVector3();
    if (backward)
        view = -view;
    Racer* found = nullptr;
    if (Circuit::ms_bIsArena) {
        const KoFloatInVec cone(kLockOnConeArena);
        found = race->GetNearestRacer3dDist(&racer, range, true, &racer, true, &view, &cone);
    } else {
        const NavRacingLineTracker& tracker = racer.m_pControl->m_RacingLineTracker;
        KoVector3 trackDir;
        // The search is told which way along the track to look: 2 with it, 1 against it, 0 when
        // the track direction is not known. A kart driving with the track and looking back has a
        // negative product and gets 1.
        const uint32_t along = tracker.GetTrackDir(&trackDir) ? (view.DotProduct(trackDir).v >= 0.0f ? 2u : 1u) : 0u;
        const KoFloatInVec cone(kLockOnConeTrack);
        found = race->GetNearestRacerTrackDist(tracker.GetTrackDist(), tracker.GetBestValidRacingLine(), &racer, along,
                                               range, true, &racer, true, &view, &cone);
    }
    Racer*& slot = backward ? racer.m_pNearestTargetRacerBackwards : racer.m_pNearestTargetRacerForwards;
    // The slot is a reference to the racer's own field, so StopTargetingRacer empties it and the
    // next test sees null. If the same racer is found again, both blocks are skipped and its mark
    // stays.
    if (slot != found)
        StopTargetingRacer(racer, slot);
    if (slot == nullptr && found != nullptr) {
        if (racer.m_uRacerID < kMaxTargetableId)
            found->m_uTargetedByRacerFlag |= 1u << racer.m_uRacerID;
        slot = found;
    }
}

// Releases a target and removes the racer's mark from it: racer 3 clears bit value 8. A racer
// found in neither slot is left alone, mark included.
void RacerGadgets::StopTargetingRacer(Racer& racer, Racer* target)
{
    if (target == nullptr)
        return;
    Racer** slot = target == racer.m_pNearestTargetRacerForwards    ? &racer.m_pNearestTargetRacerForwards
                   : target == racer.m_pNearestTargetRacerBackwards ? &racer.m_pNearestTargetRacerBackwards
                                                                    : nullptr;
    if (slot == nullptr)
        return;
    if (racer.m_uRacerID < kMaxTargetableId)
        target->m_uTargetedByRacerFlag &= ~(1u << racer.m_uRacerID);
    *slot = nullptr;
}

// The id is tested before the shift, so a targeter with id 8 or more reads as not targeting, and
// the shift stays within the eight bits in use.
bool RacerGadgets::GetIsTargetedByRacer(const Racer& racer, const Racer* targeter)
{
    return targeter != nullptr && targeter->m_uRacerID < kMaxTargetableId &&
           (racer.m_uTargetedByRacerFlag & (1u << targeter->m_uRacerID)) != 0;
}

void RacerGadgets::SetTargetedByItem(Racer& racer, Item* item)
{
    // The warning sounds when the item changes, not on each call with the same one. Null clears
    // the item in silence, so the same weapon taking aim again later warns once more. Commentary
    // is triggered for computer racers as well.
    if (item != nullptr && item != racer.m_pTargetedByItem) {
        if (racer.IsControlType_Human())
            if (XoAL2_Noise* warning = XoAudioInterface::GetNoiseFromEventID(kTargetedWarningEvent))
                warning->Start();
        CommentaryManager::TriggerRacerTargeted(racer.m_uRacerID, item->m_vPosition);
    }
    racer.m_pTargetedByItem = item;
}

void RacerGadgets::CalcGadgetAttachmentBoneTransform(Racer& racer)
{
    // Cleared first, so that a missing model or set-up leaves null, which
    // CalculateGadgetAttachmentPoint takes as no bone.
    racer.m_pGadgetAttachmentBranchTransform = nullptr;
    const RacerRenderComponent* render = racer.m_pRenderComponent;
    BKTDynamicObject* model = nullptr;
    if (render != nullptr)
        model = render->GetDriverModel() != nullptr ? render->GetDriverModel() : render->GetVehicleModel();
    const RacerSetup* setup = racer.GetRacerSetup();
    if (model == nullptr || setup == nullptr)
        return;
    // The pointer leads into the model's own matrix and is not owned here. It has to be fetched
    // again when the driver or vehicle model is replaced.
    racer.m_pGadgetAttachmentBranchTransform =
        model->GetWorldMatrixPtrByName(setup->GetLookAtAttributes(kDriverAnim).uBoneHash);
}

// Returns the height of the held gadget above the wheels and gives the average wheel position
// through wheelPos. Without a vehicle wheelPos keeps the caller's value, which is then used for
// the height, so it has to be set beforehand.
float RacerGadgets::CalculateGadgetAttachmentPoint(Racer& racer, bool init, KoVector3& wheelPos)
{
    if (init)
        racer.m_fGadgetAttachmentPoint = racer.m_fOldGadgetAttachmentPoint = racer.m_fCurrentGadgetAttachmentPoint = 0.0f;
    if (racer.m_pVehicle != nullptr)
        racer.m_pVehicle->GetAverageWheelPos(wheelPos);
    const KoMatrix44* bone = racer.m_pGadgetAttachmentBranchTransform;
    // Without a bone the last height is kept; straight after an init call that is 0.
    if (bone == nullptr)
        return racer.m_fCurrentGadgetAttachmentPoint;
    KoVector3 up = racer.GetWorldTransform().GetRowY().AsKoVector3();
    up = up.GetLengthSquared().v > kFloatEpsilon ? up.GetNormalised() : KoVector3(0.0f, 0.0f, 0.0f);
    // The distance is measured along the kart's own up axis, so a banked or looping track does not
    // change it. A bone 6 above the wheels gives 10.
    const float h = std::fabs((bone->GetRowW().AsKoVector3() - wheelPos).DotProduct(up).v) + kAttachmentLift;
    if (init) {
        racer.m_fGadgetAttachmentPoint = racer.m_fOldGadgetAttachmentPoint = racer.m_fCurrentGadgetAttachmentPoint = h;
    } else {
        racer.m_fOldGadgetAttachmentPoint = racer.m_fCurrentGadgetAttachmentPoint;
        // The height stored at init is the lowest target. With 10 stored and held, a new height of
        // 14 gives 11 and then 11.75, while a new height of 6 leaves it at 10.
        const float target = std::max(h, racer.m_fGadgetAttachmentPoint);
        racer.m_fCurrentGadgetAttachmentPoint = racer.m_fOldGadgetAttachmentPoint +
                                                kAttachmentEase * (target - racer.m_fOldGadgetAttachmentPoint);
    }
    return racer.m_fCurrentGadgetAttachmentPoint;
}
