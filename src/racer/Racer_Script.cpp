/*
 * Lets scripts query and act on a racer through hashed operations, and adds a few health and
 * handle helpers. A query reads the racer's state in one switch and answers a number. An action is
 * found by binary search in a table whose rows pair a hash with argument kinds and a function; the
 * kinds are checked first, so the function can read those words untested. Several item hits share
 * a pattern: spare the racer that launched the item, upset any other, then tell the launcher.
 * Blasts and shunter pushes share a per-step flag, so one shuts out the next.
 */
#include <algorithm>
#include <cmath>
#include <iterator>

#include "collision/world/EmCollisionObject.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/RacerHandle.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/circuit/RaceSwitches.h"
#include "track/circuit/TrackGameServices.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

// Scripts reach a racer by two operations selected by a hash; the hashes
// are compiled into the scripts, so their values never change. Word 0 of
// the arguments is the racer, word 1 the hash, words 2 on the arguments.
// Every action checks the words it reads, their count and kinds, before it
// acts: a short, mistyped or null argument does nothing and returns 0.

namespace {

using Args = VrnScriptVM_IndexFunctionArgs;

// Bits 16 and up are left out, so a flag up there does not make the racer count as invulnerable.
constexpr uint32_t kInvulnerableLow16 = 0xFFFF;
// Lies inside the 0x00F0 group that GetInfo reports on, and is the one bit that action 0xA9F28C4D
// sets and clears.
constexpr uint32_t kInvulnerableScript = 0x40;

// The body a handle word names: a collidable body, racer or circuit handle.
CollidableBody* ArgBody(const Args* args, int i)
{
    if (!VM::HasArg(args, i))
        return nullptr;
    const VrnScriptVarType type = VM::ArgType(args, i);
    void* object = args->pArgValues[i].GetPointer();
    if (object == nullptr)
        return nullptr;
    // Each handle is cast back to the type its tag names and only then converted to the base. A
    // base part may sit at another address than the whole object, so casting a racer's or
    // circuit's raw pointer straight to CollidableBody could give a wrong address.
    if (type == VM::gCollidableBodyPointerType.type)
        return static_cast<CollidableBody*>(object);
    if (type == VM::gRacerPointerType.type)
        return static_cast<Racer*>(object);
    if (type == VM::gCircuitPointerType.type)
        return static_cast<Circuit*>(object);
    return nullptr;
}

// Takes a racer passed under a racer handle or a plain body handle. The body's own type field
// decides, so a circuit or another kind of body gives null.
Racer* ArgRacer(const Args* args, int i)
{
    CollidableBody* body = ArgBody(args, i);
    return body != nullptr && body->m_eCollidableBodyType == kTypeRacer
               ? static_cast<Racer*>(static_cast<RacerBody*>(body))
               : nullptr;
}

// Whether words 2 on match `kinds`, one letter a word: f float, w a word
// (integer, boolean or hash), o any body, r a racer.
bool ArgsAre(const Args* args, const char* kinds)
{
    // Words beyond the letters are not looked at, so extra ones pass, and an empty string accepts
    // any call. "ffw" checks words 2, 3 and 4.
    for (int i = 2; *kinds != '\0'; ++i, ++kinds) {
        if (!VM::HasArg(args, i))
            return false;
        const VrnScriptVarType type = VM::ArgType(args, i);
        switch (*kinds) {
        case 'f':
            if (type != SCVT_FLOAT)
                return false;
            break;
        case 'w':
            if (type != SCVT_INT && type != SCVT_UINT && type != SCVT_FUNCPTR)
                return false;
            break;
        case 'o':
            if (ArgBody(args, i) == nullptr)
                return false;
            break;
        case 'r':
            if (ArgRacer(args, i) == nullptr)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// These two read the stored word as it stands, without converting it, so its kind must be known
// first: the bits of an integer 1 read as a float would be about 1.4e-45.
float F(const Args* args, int i) { return args->pArgValues[i].valf; }
uint32_t W(const Args* args, int i) { return args->pArgValues[i].valu; }

VrnScriptVM::VMValue IntValue(bool b)
{
    VrnScriptVM::VMValue value;
    value = b ? 1 : 0;
    return value;
}

VrnScriptVM::VMValue UintValue(uint32_t u)
{
    VrnScriptVM::VMValue value;
    value = static_cast<unsigned int>(u);
    return value;
}

} // namespace

bool Racer::IsInvulnerable() const
{
    // The respot protection is not one of these flags and has to be asked for separately.
    return (m_uInvulnerabilityFlags & kInvulnerableLow16) != 0 || IsInvulnerableFromRespot();
}

// Answers integer 0 for missing arguments and for an unknown hash. The mass and the speed come
// back as floats, the other answers as integers, so the script must know which kind to expect for
// its hash.
VrnScriptVM::VMValue Racer::GetInfo(VrnScriptVM_IndexFunctionArgs* args)
{
    VrnScriptVM::VMValue value;
    value = 0;
    if (args == nullptr || !VM::HasArg(args, 1))
        return value;
    const uint32_t flags = m_uInvulnerabilityFlags;
    const bool respot = IsInvulnerableFromRespot();
    const RacerSetup* setup = GetRacerSetup();
    switch (W(args, 1)) {
    case 0xA9AB6C62:
        value = setup != nullptr ? setup->m_fMass.v : 0.0f;
        break;
    case 0x458FDB0F:
        return UintValue(m_uRacerID);
    case 0x08B469AA:
        return IntValue(m_pVehicle != nullptr && m_pVehicle->m_eMode == kInAir);
    case 0x72C922CD:
        return IntValue(m_bIsTraffic);
    case 0x0EE27249:
        return IntValue(m_pControl != nullptr && m_pControl->m_eControlType == kControlType_Ai);
    case 0x18874D6B:
        return IntValue(GetIsJoltBoosting());
    case 0xD9E4EF60:
        return IntValue(GetIsBoosting());
    case 0xABF8CD40:
        return IntValue(m_pRevengeManager->m_eRevengeMode > kRevengeIdle);
    case 0x14F9A326:
        return IntValue(IsInvulnerable());
    case 0xEBBAD3D0:
        // Leaves out bit 0: flags of just 0x0001 answer 1 to 0x14F9A326 but 0 here, unless the
        // respot protection is on.
        return IntValue((flags & 0xFFFE) != 0 || respot);
    case 0x2B89A2EC:
        return IntValue((flags & 0xFFFE) != 0 || respot || GetIsJoltBoosting());
    case 0x53AA1DA4:
        // This and the next four cases test groups of bits. Flags of 0x0240 answer 1 for 0x00F0,
        // 0x0040 and 0x0F00, and 0 for 0x000F and 0xF000.
        return IntValue((flags & 0x000F) != 0);
    case 0xD616A319:
        return IntValue((flags & 0x00F0) != 0);
    case 0x69088220:
        return IntValue((flags & 0x0040) != 0);
    case 0x0947C6C2:
        return IntValue((flags & 0x0F00) != 0);
    case 0xE06130CE:
        return IntValue((flags & 0xF000) != 0);
    case 0xADB35A4A:
        return IntValue(respot);
    case 0x28E51B45:
        return IntValue(respot || (flags & 0xFF00) != 0);
    case 0xCDE87F13:
        // The absolute value, so a racer going backwards still reads as a positive speed.
        value = std::fabs(m_fSpeedMPH.v);
        break;
    case 0x46E9B6D1:
        // A racer without a setup falls through to the integer 0 set at the top.
        if (setup != nullptr)
            return UintValue(setup->m_uUniqueObjectNameHash);
        break;
    case 0xDE17F62B:
        return IntValue(RacerProgressServices::Get().IsGrowingPainsEndGateOpen(m_uRacerID));
    case 0xB3249E63:
        return UintValue(m_uHealth);
    case 0x99AA86B5:
        return IntValue(GetFlag(kUsesHealth));
    case 0xA41CF9C8:
        return IntValue(true);
    default:
        break;
    }
    return value;
}

namespace {

// One script action: the kinds of the words it reads (see ArgsAre) and
// what it does; it returns the action's result.
struct RacerAction {
    uint32_t hash;
    // The contract between a row and its function: a word the function reads without a test of its
    // own needs a letter here, or a short call would make it read past the arguments.
    const char* kinds;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // racer as a parameter.
    uint32_t (*act)(Racer& racer, const Args* args);
};

// The racer that launched `item`; null when none did.
Racer* LaunchRacer(const CollidableBody& item)
{
    // The launcher comes back as a plain body, which need not be a racer, so the type is tested
    // before the cast.
    const CollidableBody* launcher = RacerItemServices::Get().GetLaunchRacer(item);
    return launcher != nullptr && launcher->m_eCollidableBodyType == kTypeRacer
               ? static_cast<Racer*>(static_cast<RacerBody*>(const_cast<CollidableBody*>(launcher)))
               : nullptr;
}

// The hit was taken: the launcher of `item` hears of it.
void ConfirmHit(Racer& racer, const CollidableBody& item)
{
    MessageManager::Send(MSG_HIT_SUCCESS, &racer, LaunchRacer(item), 0, 1);
}

// The score types (as the item scripts pass them) whose missions count what
// a racer touches as collected: collect, revenge control, avoid, grab,
// capture the flag, cat and mouse, treasure shunt, infinite revenge, battle
// arena and boss battle.
constexpr uint32_t kCollectScoreTypes[] = {14, 19, 26, 30, 34, 36, 39, 42, 47, 52};
constexpr uint32_t kScoreTypeMissileShoot = 15;
// The weapon whose hit on a racer its launcher hears of as a revenge hit.
constexpr uint32_t kRevengeHitSetup = 0x733EEBE3;

// An item script's mission hit: `value`, the script's score type and what
// was hit (words 2 to 4; the object only with five words).
uint32_t MissionHit(Racer& r, const Args* a)
{
    using Message = RacerProgressServices::MissionMessage;
    RacerProgressServices& progress = RacerProgressServices::Get();
    // The table vouches only for words 2 and 3, so the count is tested here, and ArgBody gives
    // null for a word of the wrong kind.
    CollidableBody* object = a->noArgs >= 5 ? ArgBody(a, 4) : nullptr;
    const float value = F(a, 2);
    const uint32_t type = W(a, 3);
    // Posting here does not end the work: the revenge-control test below still runs. When that
    // rule holds, the function returns before the launcher can be told of a revenge hit.
    if (std::find(std::begin(kCollectScoreTypes), std::end(kCollectScoreTypes), type) != std::end(kCollectScoreTypes))
        progress.PostMissionMessage(Message::CollectUniversal, &r, object, value);
    if (progress.HasMissionRule(RacerProgressServices::MissionRule::ScoreRevengeControl)) {
        if (type == kScoreTypeMissileShoot)
            progress.PostMissionMessage(Message::HitWeaponToRacer, &r, object, value);
        return 1;
    }
    if (object != nullptr && RacerItemServices::Get().GetItemSetupNameHash(*object) == kRevengeHitSetup)
        if (Racer* launcher = LaunchRacer(*object))
            MessageManager::Send(MSG_HIT_BY_REVENGE, launcher, &r, 0, 1);
    return 1;
}

bool LaunchedBy(const Racer& racer, const CollidableBody& item)
{
    // An item without a launcher gives null, which is no racer's address, so it counts as not
    // launched by this one.
    return RacerItemServices::Get().GetLaunchRacer(item) == &racer;
}

void Shake(Racer& racer, uint32_t shake) { RacerRaceServices::Get().ShakeCamera(racer, shake, true); }

// The driver's cry on an item hit.
void VoiceAttack(Racer& racer)
{
    if (racer.m_pVehicle != nullptr)
        racer.m_pVehicle->VOTriggerAttack();
}

constexpr uint32_t kShakeFlip = 0xDBA943F1;
constexpr uint32_t kShakeSquash = 0x1D929A70;
constexpr uint32_t kShakeBlast = 0x5837A5C8;

// The velocity per logic step: 30 per second with a step of 0.02 s is 0.6. SetScaled turns such a
// value back into units per second.
KoVector3 Scaled(const Racer& racer) { return racer.m_vLinearVelocity * GameTime::ms_fLogicTime.v; }

void SetScaled(Racer& racer, const KoVector3& v)
{
    const KoVector3 perSecond = v * (1.0f / GameTime::ms_fLogicTime.v);
    // One component that is infinite or not a number zeroes the whole velocity, so the bad value
    // cannot spread through later sums.
    racer.m_vLinearVelocity = std::isfinite(perSecond.x) && std::isfinite(perSecond.y) && std::isfinite(perSecond.z)
                                  ? perSecond
                                  : KoVector3(0.0f, 0.0f, 0.0f);
}

// `d` with its part along the unit `normal` taken out (not renormalised).
KoVector3 Flattened(const KoVector3& d, const KoVector3& normal)
{
    // For a unit normal this equals d less the normal times their dot product: d (0.6, 0.8, 0) and
    // normal (0, 1, 0) give (0.6, 0, 0), of length 0.6.
    return normal.CrossProduct(d.CrossProduct(normal));
}

// A falling object landed on the racer (word 3 not 0: it only glanced
// off): from above it flattens the racer, otherwise it spins it.
uint32_t FallingObject(Racer& racer, const Args* a)
{
    // The kinds check lets extra words pass, so the exact count is tested here.
    if (a->noArgs != 4)
        return 0;
    CollidableBody& object = *ArgBody(a, 2);
    bool flatten = false;
    if (W(a, 3) == 0) {
        // The blow is measured from the first collision object's place; the body's own position is
        // the fallback when it has none.
        const EmCollisionObject* first = object.GetCollisionObjectFromIndex(0);
        const KoVector3 impact =
            first != nullptr ? first->m_mWorldTransform.GetRowW().AsKoVector3() : object.m_vPosition;
        const KoVector3 down = object.GetWorldTransform().GetRowY().AsKoVector3() * -1.0f;
        // Down is the object's own, not the world's. Above 0.5 the racer lies within 60 degrees of
        // it: straight below gives 1 and flattens, level beside gives 0 and spins.
        flatten = (racer.m_vPosition - impact).GetNormalised().DotProduct(down).v > 0.5f;
    }
    if (flatten) {
        racer.FlattenRacer(true, object.m_vPosition, 10.0f);
        Shake(racer, kShakeSquash);
    } else {
        racer.SpinOut(true);
    }
    ConfirmHit(racer, object);
    return 1;
}

// A blast at the object (word 2) of radius word 3 and strength word 4
// pushes the racer away along the ground, less the farther it is, half as
// hard while it is protected; once a step, never in a mission's or the
// respot's protection.
uint32_t BlastPush(Racer& racer, const Args* a)
{
    constexpr uint32_t kMissionProtection = 0x0F00;
    // The low 16 bits without the mission group; a racer with a mission bit has already left by
    // the time this mask is used.
    constexpr uint32_t kHalvingProtection = 0xF0FF;
    const CollidableBody& object = *ArgBody(a, 2);
    // The call was well formed, so it answers 1 although nothing is done.
    if (racer.m_bHitShunterItemThisFrame || (racer.m_uInvulnerabilityFlags & kMissionProtection) != 0 ||
        racer.IsInvulnerableFromRespot())
        return 1;
    KoVector3 d = racer.m_vPosition - object.m_vPosition;
    const float distanceSquared = d.GetLengthSquared().v;
    // With the centres less than about 0.0003 apart there is no usable direction, and dividing by
    // the distance could blow up.
    if (distanceSquared <= 1e-07f)
        return 1;
    const float distance = std::sqrt(distanceSquared);
    d = d * (1.0f / distance);
    if (racer.m_pVehicle != nullptr) {
        const KoVector3& ground = racer.m_pVehicle->m_vGroundNormal;
        // Within about 5 degrees of the ground normal the flattening is skipped, since hardly
        // anything of the direction would be left.
        if (d.DotProduct(ground).v < 1.0f - 1.0f / 256.0f)
            d = Flattened(d, ground);
    }
    // The push falls off in a straight line: radius 10, strength 200 and distance 4 give 0.6 * 200
    // = 120. The max keeps a racer beyond the radius from being pulled in instead.
    KoVector3 impulse = d * (std::max(0.0f, 1.0f - distance / F(a, 3)) * F(a, 4));
    if ((racer.m_uInvulnerabilityFlags & kHalvingProtection) != 0)
        impulse = impulse * 0.5f;
    const RacerSetup* setup = racer.GetRacerSetup();
    // The step cancels out in SetScaled, so this adds impulse / mass in units per second: 120 on a
    // mass of 60 adds 2. Without a setup or a positive mass the velocity is left alone, which also
    // avoids dividing by zero.
    if (setup != nullptr && setup->m_fMass.v > 0.0f)
        SetScaled(racer, Scaled(racer) + impulse * (GameTime::ms_fLogicTime.v / setup->m_fMass.v));
    Shake(racer, kShakeBlast);
    ConfirmHit(racer, object);
    racer.m_fShunterPushTimer = 1.0f;
    // Holds off further blasts and shunter pushes until the flag is cleared, as ResetCar does.
    racer.m_bHitShunterItemThisFrame = true;
    return 1;
}

// A roller struck: met head on it takes a hit (two while the racer dash
// boosts) and is smashed at the second, answering 2; the racer spins.
uint32_t Roller(Racer& racer, const Args* a)
{
    constexpr uint32_t kRollerSmashed = 0x24298D60;
    CollidableBody& roller = *ArgBody(a, 2);
    uint32_t result = 0;
    const KoVector3 towards = (roller.m_vPosition - racer.m_vPosition).GetNormalised();
    // Above 0.7 the roller lies within about 45 degrees of the racer's forward axis. A touch from
    // the side still spins the racer but does not wear the roller down.
    if (towards.DotProduct(racer.GetWorldTransform().GetRowZ().AsKoVector3()).v > 0.7f) {
        RacerItemServices& items = RacerItemServices::Get();
        // The hits add up on the roller: 1 + 1, or a single 2 while boosting, reaches the limit.
        // Comparing with 1.999 keeps a rounding error from holding back the second hit.
        if (items.RaiseItemOffsetRadius(roller, racer.GetIsBoosting() ? 2.0f : 1.0f) >= 1.999f) {
            items.ChangeItemUpdateState(roller, kRollerSmashed, true, false, true);
            result = 2;
        }
    }
    racer.SpinOut(true);
    return result;
}

// A special-move ball touched the racer: the two bounce apart across the
// racer's up axis and the racer spins unless the ball is its own; a cool-
// down keeps one contact from counting every step.
uint32_t BallContact(Racer& racer, const Args* a)
{
    constexpr float kCoolDown = 0.2f;
    constexpr uint32_t kBallEffect = 10;
    constexpr float kBounce = 5.0f;
    // Only a timer of exactly 0 lets a contact through, and it is set again at once, before the
    // effect, bounce and spin.
    if (racer.m_fOrbitopAssistCollisionCoolDownTime != 0.0f)
        return 1;
    CollidableBody& ball = *ArgBody(a, 2);
    racer.m_fOrbitopAssistCollisionCoolDownTime = kCoolDown;
    if (RacerEffectEvent* effect = racer.m_effectEvents[kBallEffect])
        RacerRaceServices::Get().BeginEffectEvent(effect, false);
    KoVector3 d = ball.m_vPosition - racer.m_vPosition;
    // Touching centres give no direction: no bounce.
    d = d.GetLengthSquared().v > 1e-07f ? d.GetNormalised() : KoVector3(0.0f, 0.0f, 0.0f);
    const KoVector3 up = racer.GetWorldTransform().GetRowY().AsKoVector3();
    const KoVector3 across(d.x * (1.0f - up.x), d.y * (1.0f - up.y), d.z * (1.0f - up.z));
    const KoVector3 lift(0.0f, 1.0f, 0.0f);
    // The two impulses are equal and opposite. With touching centres both are zero, but the spin
    // below is still decided.
    racer.ApplyBodyWorldImpulse(across * -kBounce, lift, 0);
    ball.ApplyBodyWorldImpulse(across * kBounce, lift, 0);
    if (LaunchRacer(ball) != &racer)
        racer.SpinOut(true);
    return 1;
}

// The shunter's push directions, by mode hash: along the object's own
// axes, from or towards it, towards the road ahead of it, or away from it
// across the track only.
constexpr uint32_t kPushObjectUp = 0xD6170CAD;
constexpr uint32_t kPushObjectForward = 0x74575598;
constexpr uint32_t kPushObjectSide = 0x1BDD3ECC;
constexpr uint32_t kPushAwayFromObject = 0x7212E470;
constexpr uint32_t kPushTowardsObject = 0x60B67C88;
constexpr uint32_t kPushTowardsRoadAhead = 0x0C1804D0;
constexpr uint32_t kPushSideways = 0xECF3B1E2;

// A shunter (word 5) pushes the racer by mode word 2 with strength word 3
// for word 4 seconds, once a step. Met head on, the racer stops dead.
uint32_t ShunterPush(Racer& racer, const Args* a)
{
    // The cosine of about 5 degrees. A push closer than that to an axis counts as running along
    // it, and taking that axis out would leave almost nothing.
    constexpr float kAlong = 1.0f - 1.0f / 256.0f;
    CollidableBody& object = *ArgBody(a, 5);
    if (racer.m_bHitShunterItemThisFrame)
        return 1;
    const uint32_t mode = W(a, 2);
    const KoMatrix44& frame = object.GetWorldTransform();
    KoVector3 d(0.0f, 0.0f, 0.0f);
    // An unlisted mode leaves the direction at zero, so it neither stops the racer nor adds any
    // force.
    bool known = true;
    switch (mode) {
    case kPushObjectUp: d = frame.GetRowY().AsKoVector3(); break;
    case kPushObjectForward: d = frame.GetRowZ().AsKoVector3(); break;
    case kPushObjectSide: d = frame.GetRowX().AsKoVector3(); break;
    case kPushAwayFromObject:
    // The sideways mode starts as a push away from the object and loses its part along the track
    // further down.
    case kPushSideways: d = racer.m_vPosition - object.m_vPosition; break;
    case kPushTowardsObject: d = object.m_vPosition - racer.m_vPosition; break;
    case kPushTowardsRoadAhead:
        if (KoVector3 road; RacerItemServices::Get().GetRoadAheadOfItem(object, road))
            d = road - object.m_vPosition;
        break;
    default: known = false; break;
    }
    // A zero direction, from touching centres or from a road that was not found, has no length to
    // normalise by and stays zero.
    if (d.GetLengthSquared().v > 1e-07f)
        d.Normalise();
    Vehicle* vehicle = racer.m_pVehicle;
    // Below -0.8 the push runs against the travel direction, more than about 143 degrees from it.
    // The velocity is wiped first and the force still added below, so the push starts from rest
    // instead of fighting the old speed.
    if (mode != kPushSideways && vehicle != nullptr &&
        d.DotProduct(vehicle->m_mTravelTransform.GetRowZ().AsKoVector3().GetNormalised()).v < -0.8f) {
        racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        racer.m_vOldLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    }
    // Lays the push along the ground unless it runs nearly along the normal, up or down. An
    // object-up push on flat ground has a dot product of 1 and so keeps its lift.
    if (known && vehicle != nullptr && std::fabs(d.DotProduct(vehicle->m_vGroundNormal).v) < kAlong)
        d = Flattened(d, vehicle->m_vGroundNormal);
    if (mode == kPushSideways) {
        KoVector3 track;
        // The negated less-than also turns away a dot product that is not a number. This return
        // comes before the step flag is set, so another shunter may still push in the same step.
        if (racer.m_pControl == nullptr || !racer.m_pControl->m_RacingLineTracker.GetTrackDir(&track) ||
            !(std::fabs(d.DotProduct(track).v) < kAlong))
            return 1;
        // Not renormalised, so the push weakens as it nears the track's direction: 60 degrees off
        // the track keeps about 0.87 of the strength.
        d = Flattened(d, track);
    }
    if (vehicle != nullptr)
        vehicle->m_vForce += d * F(a, 3);
    racer.m_bHitShunterItemThisFrame = true;
    racer.m_fShunterPushTimer = F(a, 4);
    return 1;
}

// Sorted by hash, for a binary search.
constexpr RacerAction kActions[] = {
    {0x06CD52A4, "w",
     [](Racer& r, const Args* a) -> uint32_t {
         // A racer barred from the gadget still answers 1, so the result does not tell the script
         // that one was given.
         if (r.m_bIsTraffic || r.m_uGadgetTypeHash == 0x94749A0F || r.HasStatusEffect(RacerBody::kStatusTickingBomb))
             return 1;
         // The count is optional: exactly four words of the right kinds supply it, and anything
         // else means 0.
         const uint32_t count = a->noArgs == 4 && ArgsAre(a, "ww") ? W(a, 3) : 0;
         r.AddGadgets(W(a, 2), count, 0.25f, true);
         return 1;
     }},
    {0x0EF42346, "", [](Racer&, const Args*) -> uint32_t { return 1; }},
    // A bumper hit: the bumper is word 3 (word 2 is not read).
    {0x124EA774, "",
     [](Racer& r, const Args* a) -> uint32_t {
         // A letter for word 3 would demand one for word 2 as well, so the kinds are empty and
         // ArgBody makes the test itself, giving null for a missing or mistyped word.
         RacerProgressServices::Get().BumperHit(r, ArgBody(a, 3));
         return 1;
     }},
    {0x16852217, "f",
     [](Racer& r, const Args* a) -> uint32_t {
         r.SetNewStatusEffect(RacerBody::kStatusScreenFlip, F(a, 2), true, 0);
         return 1;
     }},
    {0x19257AB3, "fw", MissionHit},
    {0x19AEDFCD, "",
     [](Racer& r, const Args*) -> uint32_t {
         BKTCarEngine* engine = r.GetVehicleEngine();
         // The launch stands last because it acts on the engine; the earlier conditions keep it
         // from being tried at all. Here 0 also means that no dash began, and no Boost reaction is
         // asked for.
         if (r.m_bIsTraffic || engine == nullptr || engine->m_bRevengeDashActive || !engine->LaunchZipperDash())
             return 0;
         r.RequestReaction(Hash("Boost"), nullptr, 0.0f);
         return 1;
     }},
    {0x1C4E6815, "f",
     [](Racer& r, const Args* a) -> uint32_t {
         // Cuts the velocity to a tenth: 30 per second becomes 3.
         SetScaled(r, Scaled(r) * 0.1f);
         if (r.m_pVehicle != nullptr)
             r.m_pVehicle->m_fBreakdownTimer = F(a, 2);
         return 1;
     }},
    {0x1CCD0D7C, "w", [](Racer& r, const Args* a) -> uint32_t { return r.ResetNetFrameCollidingPairs(W(a, 2)) ? 1 : 0; }},
    {0x1DAACBFB, "", [](Racer&, const Args*) -> uint32_t { return 1; }},
    {0x2B380883, "",
     [](Racer& r, const Args*) -> uint32_t {
         r.SetHasActiveCollisions(false);
         return 1;
     }},
    {0x2F76FE43, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         const CollidableBody& item = *ArgBody(a, 2);
         // A racer is not flipped by an item it launched itself, yet the script still gets 1.
         if (LaunchedBy(r, item))
             return 1;
         r.FlipOut(true);
         ConfirmHit(r, item);
         return 1;
     }},
    {0x3C7FAEA9, "off", BlastPush},
    // The attacker and weapon are read only with both given.
    {0x44B64FA8, "",
     [](Racer& r, const Args* a) -> uint32_t {
         // Comes before the argument test, so a call without attacker and weapon still gives the
         // explosion status.
         r.SetNewStatusEffect(RacerBody::kStatusHitByExplosion, 0.6f, false, 0);
         if (a->noArgs == 4 && ArgsAre(a, "rw")) {
             RacerProgressServices& progress = RacerProgressServices::Get();
             progress.AchievementNotification(RacerProgressServices::Achievement::TakeOut, *ArgRacer(a, 2), &r,
                                              W(a, 3));
             progress.OpponentHit(*ArgRacer(a, 2), W(a, 3));
         }
         return 1;
     }},
    {0x4FCC1D4B, "",
     [](Racer& r, const Args*) -> uint32_t {
         MessageManager::Send(MSG_RESPOT, nullptr, &r, 0, 30);
         return 1;
     }},
    {0x58F356BC, "o", BallContact},
    {0x6481C4E5, "w",
     [](Racer& r, const Args* a) -> uint32_t {
         r.FlipOut(W(a, 2) != 0);
         return 1;
     }},
    {0x66D6DECC, "",
     [](Racer& r, const Args*) -> uint32_t {
         // Health is switched on in missions and in the viewer only; in other game types the
         // action answers 1 and changes nothing.
         const int32_t game = RacerRaceServices::Get().GetGameType();
         if (game == RacerRaceServices::kGameMission || game == RacerRaceServices::kGameViewer)
             r.SetUsesHealth(true);
         return 1;
     }},
    {0x6E8A8956, "", [](Racer&, const Args*) -> uint32_t { return 1; }},
    {0x707F1F7E, "",
     [](Racer& r, const Args*) -> uint32_t {
         r.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
         r.m_vOldLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
         return 1;
     }},
    {0x75B2479E, "ffw",
     [](Racer& r, const Args* a) -> uint32_t {
         r.m_fSlowDownTimer = F(a, 3);
         // Word 2 is the share of speed to lose: an old speed of 40 and a share of 0.25 set a
         // slow-down speed of 30.
         r.m_fSlowDownSpeed = r.m_fOldSpeed * (1.0f - F(a, 2));
         if (W(a, 4) != 0)
             r.Shunt(Racer::kShuntCollSeverity_Heavy, Racer::kShuntCollDir_Back);
         return 1;
     }},
    {0x7A641398, "",
     [](Racer& r, const Args*) -> uint32_t {
         r.SetHasActiveCollisions(true);
         return 1;
     }},
    {0x7BF2F75C, "f",
     [](Racer& r, const Args* a) -> uint32_t {
         r.m_fCollisionTimer = F(a, 2);
         r.m_bUseCollisionHelper = true;
         return 1;
     }},
    {0x7F0315B8, "",
     [](Racer& r, const Args*) -> uint32_t {
         KoVector3 up = r.GetWorldTransform().GetRowY().AsKoVector3();
         // The track's up at the racing line is asked for first; the racer's own up is the
         // fallback without a control or a valid location.
         if (r.m_pControl != nullptr)
             if (const NavRacingLineLocation* at = r.m_pControl->m_RacingLineTracker.GetBestValidLocation())
                 at->GetTrackUp(&up);
         // The point handed over lies above the racer along that up, as though something had come
         // down on it.
         r.FlattenRacer(true, r.m_vPosition + up, 10.0f);
         Shake(r, kShakeSquash);
         return 1;
     }},
    {0x87E58F23, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         RacerProgressServices::Get().PostMissionMessage(RacerProgressServices::MissionMessage::RacerToBallCollision,
                                                         &r, ArgBody(a, 2), 0.0f);
         return 1;
     }},
    {0x89D4DFA0, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         const CollidableBody& item = *ArgBody(a, 2);
         if (LaunchedBy(r, item))
             return 1;
         r.SpinOut(true);
         ConfirmHit(r, item);
         VoiceAttack(r);
         return 1;
     }},
    {0x8B802695, "",
     [](Racer& r, const Args*) -> uint32_t {
         if (r.m_pVehicle != nullptr)
             r.m_pVehicle->EngageHop();
         return 1;
     }},
    {0x9271E938, "f",
     [](Racer& r, const Args* a) -> uint32_t {
         r.SetNewStatusEffect(RacerBody::kStatusRainbow, F(a, 2), true, 0);
         return 1;
     }},
    {0x93152E8D, "", [](Racer&, const Args*) -> uint32_t { return 1; }},
    {0xA1C56991, "ww",
     [](Racer& r, const Args* a) -> uint32_t {
         r.SetEmCollisionObjectActiveFlag(W(a, 2), W(a, 3) != 0);
         return 1;
     }},
    {0xA2EBF706, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         const CollidableBody& item = *ArgBody(a, 2);
         // Tested before anything happens to the racer. The answer 9 lets the script tell a spared
         // racer from a flipped one, which answers 1.
         if (LaunchedBy(r, item) || r.IsInvulnerable())
             return 9;
         r.FlipOut(true);
         r.SetNewStatusEffect(RacerBody::kStatusTornadoFlip, 5.0f, true, 0);
         // The angle is 4 pi radians, two full turns.
         RacerRaceServices::Get().SetRacerCameraRotation(r, 12.566371f, 2.0f);
         ConfirmHit(r, item);
         VoiceAttack(r);
         return 1;
     }},
    // A target object was struck: the circuit's current track event starts
    // for this racer when the race sets events off that way.
    {0xA7A9CB1F, "",
     [](Racer& r, const Args*) -> uint32_t {
         if (!RaceSwitches::g_bTrackEvents_ObjectTriggered)
             return 1;
         if (Circuit* circuit = TrackGameServices::Get().GetCircuit())
             circuit->TriggerTrackEvents(true, r.m_uRacerID, false);
         return 1;
     }},
    {0xA9F28C4D, "w",
     [](Racer& r, const Args* a) -> uint32_t {
         // Touches one bit and leaves the rest: with word 2 at 0, flags of 0x0241 become 0x0201.
         if (W(a, 2) != 0)
             r.m_uInvulnerabilityFlags |= kInvulnerableScript;
         else
             r.m_uInvulnerabilityFlags &= ~kInvulnerableScript;
         return 1;
     }},
    // The manual rocket given has gone: the racer no longer holds it.
    {0xAF304A1C, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         // The body is matched to the held item first, so another rocket's going does not make the
         // racer drop its own.
         if (RacerItemServices::Get().IsBodyOfItem(*ArgBody(a, 2), r.m_pManualRocketItem))
             r.SetManualRocketItem(nullptr);
         return 1;
     }},
    {0xB4072DA4, "f",
     [](Racer& r, const Args* a) -> uint32_t {
         r.SetRacerCollisionsTimeout(F(a, 2));
         return 1;
     }},
    {0xB446DCD0, "wo",
     [](Racer& r, const Args* a) -> uint32_t {
         CollidableBody* from = ArgBody(a, 3);
         if (from == &r)
             return 1;
         static constexpr struct {
             uint32_t side;
             MsgID message;
         } kSides[] = {{0xFBEC1D39, MSG_COLLISION_TRIGGER_LEFT},
                       {0x53A4CF86, MSG_COLLISION_TRIGGER_RIGHT},
                       {0x68C72B2E, MSG_COLLISION_TRIGGER_FORWARD},
                       {0xD4DCD67A, MSG_COLLISION_TRIGGER_BACK}};
         // A side hash that is not listed sends no message, though the voice below is still
         // triggered.
         for (const auto& s : kSides)
             if (s.side == W(a, 2))
                 MessageManager::Send(s.message, from, &r, 0, 1);
         if (r.m_pVehicle != nullptr)
             r.m_pVehicle->VOTriggerNegative(true);
         return 1;
     }},
    {0xBE3E5A89, "w",
     [](Racer& r, const Args* a) -> uint32_t {
         r.m_uCreditCount += W(a, 2);
         return 1;
     }},
    {0xC1B1B1DF, "o", Roller},
    {0xC328321F, "ww",
     [](Racer& r, const Args* a) -> uint32_t {
         RacerRaceServices::Get().ShakeCamera(r, W(a, 2), W(a, 3) != 0);
         return 1;
     }},
    {0xC47F7604, "ow", FallingObject},
    {0xC7751C8A, "f",
     [](Racer& r, const Args* a) -> uint32_t {
         r.SetNewStatusEffect(RacerBody::kStatusSprayScreen, F(a, 2), true, -1);
         return 1;
     }},
    {0xD7294032, "",
     [](Racer& r, const Args*) -> uint32_t {
         // Two hits only count; the third spins the racer and starts the count over.
         if (++r.m_uMGHits >= 3) {
             r.SpinOut(true);
             r.m_uMGHits = 0;
         }
         return 1;
     }},
    {0xDAC5F363, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         RacerProgressServices::Get().ObjectHit(r, *ArgBody(a, 2));
         return 1;
     }},
    {0xDBC08EFB, "wffo", ShunterPush},
    // This racer's weapon (word 4) hit the victim (word 2); word 3 is false
    // when the weapon was fired by the secondary input.
    {0xE16400FE, "rww",
     [](Racer& r, const Args* a) -> uint32_t {
         Racer& victim = *ArgRacer(a, 2);
         const uint32_t weapon = W(a, 4);
         r.RequestReaction(Hash("HitRacer"), &victim, 0.0f);
         VoiceAttack(r);
         // The argument is true when the attacker is neither a human nor a remote racer.
         if (victim.m_pVehicle != nullptr)
             victim.m_pVehicle->VOTriggerNegative(!r.IsControlType_Human() && !r.IsControlType_Remote());
         RacerProgressServices& progress = RacerProgressServices::Get();
         // A hit by the secondary input sends both notifications, this one and the plain take-out
         // below.
         if (W(a, 3) == 0)
             progress.AchievementNotification(RacerProgressServices::Achievement::SecondaryControlTakeOut, r,
                                              &victim, weapon);
         progress.AchievementNotification(RacerProgressServices::Achievement::TakeOut, r, &victim, weapon);
         progress.OpponentHit(r, weapon);
         ++r.m_uRacersHitByItems;
         // The launcher is this racer itself, so the message goes to it directly; ConfirmHit would
         // need the item's body, which is not among the arguments.
         MessageManager::Send(MSG_HIT_SUCCESS, &victim, &r, 0, 1);
         return 1;
     }},
    {0xE3334E71, "o",
     [](Racer& r, const Args* a) -> uint32_t {
         const CollidableBody& item = *ArgBody(a, 2);
         if (LaunchedBy(r, item))
             return 1;
         // Skipped while an earlier flatten is still running, so a second item does not start it
         // over. The shake, the confirmation and the voice follow either way.
         if (!(r.m_fCollisionTimer > 0.0f && r.m_bLargeCollision && r.m_eCollisionType == RacerBody::kFlatten))
             r.FlattenRacer(true, item.m_vPosition, 10.0f);
         Shake(r, kShakeFlip);
         ConfirmHit(r, item);
         VoiceAttack(r);
         return 1;
     }},
    {0xEB242878, "w",
     [](Racer& r, const Args* a) -> uint32_t {
         r.SpinOut(W(a, 2) != 0);
         return 1;
     }},
    {0xEC3516F0, "",
     [](Racer& r, const Args*) -> uint32_t {
         // No item is passed, so unlike 0x2F76FE43 there is no launcher to spare or to tell.
         r.FlipOut(true);
         Shake(r, kShakeFlip);
         return 1;
     }},
    {0xF19C0749, "",
     [](Racer& r, const Args*) -> uint32_t {
         ++r.m_uNumPickupsCollected;
         return 1;
     }},
    {0xF5CFDD03, "w",
     [](Racer& r, const Args* a) -> uint32_t {
         r.CallChangeStateScriptFunction(W(a, 2));
         return 1;
     }},
};

constexpr bool Sorted()
{
    // Neighbours must strictly rise, so a repeated hash fails as well: the search would reach only
    // the first of the two.
    for (size_t i = 1; i < std::size(kActions); ++i)
        if (kActions[i - 1].hash >= kActions[i].hash)
            return false;
    return true;
}
// A row put in the wrong place stops the build, instead of leaving some hashes impossible to find
// at run time.
static_assert(Sorted(), "the actions are searched by hash");

} // namespace

int32_t Racer::PerformAction(VrnScriptVM_IndexFunctionArgs* args)
{
    if (args == nullptr || !VM::HasArg(args, 1))
        return 0;
    const uint32_t hash = W(args, 1);
    const RacerAction* end = std::end(kActions);
    // The search stops at the first hash not below the one asked for: 0x07000000 lands on the row
    // of 0x0EF42346, so the equality test below is what turns away an unknown hash. The end test
    // has to come before it, because there is no row at the end to read.
    const RacerAction* row =
        std::lower_bound(std::begin(kActions), end, hash, [](const RacerAction& a, uint32_t h) { return a.hash < h; });
    if (row == end || row->hash != hash || !ArgsAre(args, row->kinds))
        return 0;
    return static_cast<int32_t>(row->act(*this, args));
}

// Hands the script function one array, the racer at 0 and the state at 1. When the array cannot be
// made the function is not called and an empty value comes back.
VrnScriptVM::VMValue Racer::CallChangeStateScriptFunction(uint32_t state)
{
    VrnScriptVM::VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, 2))
        return VrnScriptVM::VMValue();
    VrnScriptVMArrayTypeHandler::Set(array, 0, PointerValue(this, VM::gCollidableBodyPointerType.type));
    VrnScriptVMArrayTypeHandler::Set(array, 1, UintValue(state));
    return CallScriptFunction(Hash("ChangeState"), array);
}

// Stores the number as given, without holding it to m_uMaxHealth.
void Racer::SetHealth(uint32_t health) { m_uHealth = health; }

void Racer::ResetHealth() { SetHealth(m_uMaxHealth); }

// The conversion to the base needs the full Racer definition, so code that knows the class only by
// a forward declaration can call this instead. Null stays null.
CollidableBody* BodyOfRacer(Racer* racer) { return racer; }
