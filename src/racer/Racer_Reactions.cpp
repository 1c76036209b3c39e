// How a racer reacts to being hit: spin-out, flip-out, flatten, shunt, a cut
// of speed, the reading of a step's impact, and credits knocked loose.
#include <cmath>
#include <cstdlib>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/determinism/Determinism.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// Debug channel bits the impact lines go to.
constexpr uint32_t kImpactChannel = 0x4;

// The two large reactions that spin the kart round, and how they differ.
struct LargeReaction {
    Racer::CollisionType_t type;
    // Points at the set-up field that holds this reaction's length, so one routine serves both
    // rows.
    KoFloatInVec VehicleParams::*time;
    float slowDown; // fraction of the speed the cap takes off
    const char* reaction;
    // These bits are or-ed into m_uInvulnerabilityFlags when the reaction begins.
    uint32_t invulnerability;
    RacerRaceServices::RageEvent rage;
    float ghostTime;
};
// The cap of a spin is 70% of the old speed: 50 becomes 35.
constexpr LargeReaction kSpinReaction{Racer::kSpin, &VehicleParams::fCollisionSpinTime, 0.3f, "SpinOut", Racer::kSpunOut,
                              RacerRaceServices::RageEvent::SpinOut, 3.5f};
// A flip takes off slightly more, leaving 65%: 50 becomes 32.5.
constexpr LargeReaction kFlipReaction{Racer::kFlipOut, &VehicleParams::fCollisionFlipTime, 0.35f, "FlipOut",
                              Racer::kFlippedOut, RacerRaceServices::RageEvent::FlipOut, 3.5f};
// Shared by Shunt and by the light shunt of HandleImpactCollision, so both last equally long.
constexpr float kShuntTime = 0.125f;

// 1 or 2 by a signed draw's remainder, 0 for a negative odd draw: the
// console's signed modulo.
uint32_t DrawShuntValue()
{
    // The cast to signed decides the result: 7 gives 1 + 1 = 2, 4 gives 1, and -7 gives -1 + 1 =
    // 0. Taking the remainder of the unsigned draw would turn that last case into 2.
    const auto r = static_cast<int32_t>(RandGame.getRandMT_uint32_t());
    return static_cast<uint32_t>(r % 2 + 1);
}

// Gives an empty string instead of null, because the result goes straight to a %s in the impact
// lines.
const char* SetupName(const Racer* r)
{
    return r != nullptr && r->GetRacerSetup() != nullptr ? r->GetRacerSetup()->m_sName : "";
}

} // namespace

float RacerRaceServices::GetRageAmount(RageEvent event) const
{
    switch (event) {
    case RageEvent::SpinOut: return Racer::kRageSpinOut;
    case RageEvent::FlipOut: return Racer::kRageFlipOut;
    case RageEvent::Flatten: return Racer::kRageFlatten;
    case RageEvent::Respot: return Racer::kRageRespot;
    }
    // An event without a case of its own is worth no rage.
    return 0.0f;
}

// The spin for a hit read by HandleImpactCollision. Unlike BeginLargeReaction it adds no rage,
// sets no invulnerability bits and starts no collision timeout, and it leaves m_bLargeCollision to
// the caller, which sets it beforehand.
void Racer::CollisionSpin(bool left)
{
    RequestReaction(Hash("SpinOut"), nullptr, 0.0f);
    const RacerSetup* setup = GetRacerSetup();
    m_fCollisionTimer = setup != nullptr ? setup->m_VehicleParams.fCollisionSpinTime : KoFloatInVec(0.0f);
    m_eCollisionType = kSpin;
    m_eLargeCollision = left ? kLargeCollSpinLeft : kLargeCollSpinRight;
    m_fSlowDownTimer = m_fCollisionTimer;
    // The cap here takes off a quarter, not the 0.3 of kSpinReaction: an old speed of 40 is capped
    // at 30, for as long as the spin lasts.
    m_fSlowDownSpeed = m_fOldSpeed * (1.0f - 0.25f);
    EndImpactReaction();
}

void Racer::EndImpactReaction()
{
    BKTCarEngine* engine = GetVehicleEngine();
    if (engine != nullptr)
        engine->ResetMiniBoost();
    ClearWheelieProgress();
    if (m_pVehicle != nullptr)
        m_pVehicle->ResetDrift();
    // A boost is cut short just when it comes from the revenge dash; another kind of boost runs on
    // through the hit.
    if (engine != nullptr && GetIsBoosting() && engine->m_bRevengeDashActive)
        engine->ResetBoostMode();
}

void Racer::ClearWheelieProgress()
{
    m_uWheelieStuntCount = 0;
    m_uWheelieStuntsCompleted = 0;
    m_bWheelieCompleted = false;
}

// Drops what the driver was building up (drift, mini boost, wheelie) before marking the large
// collision. It leaves the boost mode alone, which is where it differs from EndImpactReaction.
void Racer::StartLargeCollision()
{
    if (m_pVehicle != nullptr)
        m_pVehicle->ResetDrift();
    if (BKTCarEngine* engine = GetVehicleEngine(); engine != nullptr)
        engine->ResetMiniBoost();
    ClearWheelieProgress();
    m_bLargeCollision = true;
}

// Common start of SpinOut and FlipOut, driven by the row chosen from the table. It does not test
// for a reaction already running; both callers do that first, since a second call would restart
// the timers and add the rage again.
void Racer::BeginLargeReaction(bool flip, LargeCollState_t state, bool addRage)
{
    const LargeReaction& r = flip ? kFlipReaction : kSpinReaction;
    StartLargeCollision();
    const RacerSetup* setup = GetRacerSetup();
    m_eCollisionType = r.type;
    m_eLargeCollision = state;
    // The member pointer selects the spin or flip time. Without a set-up the time is zero, so the
    // reaction has no length.
    m_fCollisionTimer = setup != nullptr ? setup->m_VehicleParams.*r.time : KoFloatInVec(0.0f);
    // The speed cap runs exactly as long as the reaction.
    m_fSlowDownTimer = m_fCollisionTimer;
    m_fSlowDownSpeed = m_fOldSpeed * (1.0f - r.slowDown);
    RequestReaction(Hash(r.reaction), nullptr, 0.0f);
    m_uInvulnerabilityFlags |= r.invulnerability;
    if (addRage) {
        RacerRaceServices& race = RacerRaceServices::Get();
        race.AddHeatGuageValue(m_uRacerID, race.GetRageAmount(r.rage));
    }
    SetRacerCollisionsTimeout(r.ghostTime);
}

void Racer::SpinOut(bool addRage)
{
    // Drawn before the guard, so every console draws alike.
    const bool left = (RandGame.getRandMT_uint32_t() & 1) != 0;
    // Flag and timer must both hold for a reaction to count as running. A flag left set after the
    // timer has run out does not block a new one.
    if (!(m_bLargeCollision && m_fCollisionTimer > 0.0f))
        BeginLargeReaction(false, left ? kLargeCollSpinLeft : kLargeCollSpinRight, addRage);
    // Called even when the guard above refused the new spin.
    if (m_pVehicle != nullptr)
        m_pVehicle->VOTriggerNegative(true);
}

void Racer::FlipOut(bool addRage)
{
    // Arenas replace the flip by a spin. That path takes a random draw in SpinOut, while the flip
    // below takes none, so consoles in step must agree on ms_bIsArena.
    if (Circuit::ms_bIsArena) {
        SpinOut(addRage);
        return;
    }
    if (!(m_bLargeCollision && m_fCollisionTimer > 0.0f))
        BeginLargeReaction(true, kLargeCollFlipOut, addRage);
    if (m_pVehicle != nullptr)
        m_pVehicle->VOTriggerNegative(true);
}

// Puts the racer at the given distance from the surface point below its place on the racing line,
// keeping the direction in which it already lies from that point. With no racing line the position
// stays as it is.
void Racer::LiftOffRacingLine(float lift)
{
    // One arm is a temporary, so the reference binds to a copy that lives until the end of the
    // method, not to the tracker's own location.
    const NavRacingLineLocation& at = m_pControl != nullptr ? m_pControl->m_RacingLineTracker.m_locationCurrent
                                                            : NavRacingLineLocation();
    if (at.m_pRacingLine == nullptr)
        return;
    KoVector3 surface, normal;
    at.m_pRacingLine->GetPositionOnSurface(static_cast<int>(at.m_uiSeg), at.m_fAcrossSeg, at.m_fAcrossSeg,
                                           at.m_fThroughSeg, &surface, &normal);
    KoVector3 d = m_vPosition - surface;
    // A shorter offset gives no dependable direction and normalising it would divide by almost
    // nothing, so it is used as it stands.
    if (d.GetLengthSquared() > 1e-7f)
        d.Normalise();
    // For a racer 0.4 straight above the surface and a lift of 1.0, d is the unit up vector and
    // the racer ends 1.0 above.
    SetPosition(surface + d * lift);
}

// Stops the kart dead and starts the flatten. The velocities are zeroed here, so unlike the spin
// and the flip it sets no slow-down timer or speed cap.
void Racer::LayFlat()
{
    LiftOffRacingLine(1.0f);
    m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    // A large collision still marked is closed first, with its invulnerability bits. This has to
    // come before kFlattened is set below, so that the mask cannot take the new flag away.
    if (m_bLargeCollision) {
        m_bLargeCollision = false;
        m_eLargeCollision = kLargeCollUnknown;
        m_uInvulnerabilityFlags &= ~kInvulnerableLargeColl;
    }
    StartLargeCollision();
    const RacerSetup* setup = GetRacerSetup();
    m_fCollisionTimer = setup != nullptr ? setup->m_VehicleParams.fCollisionFlattenTime : KoFloatInVec(0.0f);
    m_eCollisionType = kFlatten;
    m_eLargeCollision = kLargeCollFlatten;
    RequestReaction(Hash("Flatten"), nullptr, 0.0f);
    m_uInvulnerabilityFlags |= kFlattened;
    SetRacerCollisionsTimeout(kFlattenGhostTime);
}

// A flatten ends in one of three ways: ignored, turned into an impulse, or carried out by LayFlat.
// The rage is added for the last two.
void Racer::FlattenRacer(bool addRage, const KoVector3& from, const KoFloatInVec& strength)
{
    // Any of these four bits, or the respot's protection, rejects the blow outright, without
    // impulse or rage.
    if ((m_uInvulnerabilityFlags & 0x0F00) != 0 || IsInvulnerableFromRespot())
        return;
    // A racer whose kFlattened bit is set goes to the other branch even if further bits protect
    // it, so a second flatten does not throw it.
    if ((m_uInvulnerabilityFlags & 0xFFFF) != 0 && (m_uInvulnerabilityFlags & kFlattened) == 0) {
        // Invulnerable to the flatten: thrown off the road instead, the
        // blow mirrored about the kart's up axis.
        if (!GetFlag(kExtentsSet))
            CalcCollisionExtents();
        LiftOffRacingLine(m_vCollisionExtents.y * 0.5f);
        KoVector3 n = from - m_vPosition;
        n.SafeNormalise();
        const KoVector3 u = GetWorldTransform().GetRowY().AsKoVector3();
        // This is 2(n.u)u - n. With up (0, 1, 0) and a blow from (0.6, 0.8, 0) it gives (-0.6,
        // 0.8, 0): upwards still, but away from the side the blow came from.
        ApplyBodyWorldImpulse((u * (2.0f * n.DotProduct(u).v) - n) * strength, KoVector3(0.0f, 0.0f, 0.0f), 0);
    } else {
        // A flatten still running is neither restarted nor paid for with rage again.
        if (m_fCollisionTimer > 0.0f && m_bLargeCollision && m_eLargeCollision == kLargeCollFlatten)
            return;
        LayFlat();
    }
    if (addRage) {
        RacerRaceServices& race = RacerRaceServices::Get();
        race.AddHeatGuageValue(m_uRacerID, race.GetRageAmount(RacerRaceServices::RageEvent::Flatten));
    }
}

// Starts a brief shunt, drawing at random whatever the caller leaves Unknown. A running large
// reaction takes precedence, and then no draw is made.
void Racer::Shunt(ShuntCollSeverity_t severity, ShuntCollDir_t direction)
{
    if (m_bLargeCollision && m_fCollisionTimer > 0.0f)
        return;
    m_eCollisionType = kShunt;
    // Severity is drawn before direction, each only if Unknown. Swapping the two would hand the
    // same random numbers to different fields.
    m_eShuntCollSeverity =
        severity != kShuntCollSeverity_Unknown ? severity : static_cast<ShuntCollSeverity_t>(DrawShuntValue());
    m_eShuntCollDir = direction != kShuntCollDir_Unknown ? direction : static_cast<ShuntCollDir_t>(DrawShuntValue());
    m_fCollisionTimer = kShuntTime;
}

void Racer::ImpedeVelocity(const KoFloatInVec& factor)
{
    SetLinearVelocityOrRest(m_vLinearVelocity * factor);
}

// Turns the velocity change of this step into a reaction: first it grades the contact as large,
// shunt or neither, then it reads the direction from the change along the kart's axes, and last it
// starts the matching reaction.
void Racer::HandleImpactCollision()
{
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    m_vScaledLinearVelocity = m_vLinearVelocity * dt;
    m_vScaledLinearVelocityBeforeCollision = m_vLinearVelocityBeforeCollision * dt;
    const KoVector3 dv = m_vScaledLinearVelocity - m_vScaledLinearVelocityBeforeCollision;
    // The squared length of the change in distance covered per logic step. The thresholds below
    // are squares too: 2.25 stands for a change of 1.5, and 1/64 for 0.125.
    const float e = dv.GetLengthSquared().v;
    bool large = false;
    bool racerLarge = false;
    bool shunt = false;
    RacerProgressServices& progress = RacerProgressServices::Get();
    const bool racerContact = (m_uCollisionReactionsThisFrameFlag & 0x2) != 0;
    if (racerContact) {
        progress.PostMissionMessage(RacerProgressServices::MissionMessage::RacerToRacerCollision, this,
                                    m_pLastRacerHit, std::sqrt(e));
        if (m_pLargeImpactRacer != nullptr) {
            // Traffic counts as a large impact however weak the contact; another racer has to pass
            // the threshold, and below it the hit becomes a heavy shunt.
            if (m_pLargeImpactRacer->m_bIsTraffic || e > 1.0f / 64.0f) {
                large = racerLarge = true;
                DebugTTYPrint(kImpactChannel, "Large Collision = %s V %s = %6.2f\n", SetupName(this),
                              SetupName(m_pLargeImpactRacer), static_cast<double>(e));
                if (m_pVehicle != nullptr)
                    m_pVehicle->VOTriggerNegative(true);
                m_eImpactShuntRequest = kShuntCollSeverity_Unknown;
            } else {
                m_eImpactShuntRequest = kShuntCollSeverity_Heavy;
            }
        }
        // With no large-impact racer recorded, a request already standing in m_eImpactShuntRequest
        // decides this.
        shunt = m_eImpactShuntRequest >= kShuntCollSeverity_Med;
        m_fTimeSinceRacerCollision = 0.0f;
        if (IsControlType_Human() || (m_pLastRacerHit != nullptr && m_pLastRacerHit->IsControlType_Human()))
            DebugTTYPrint(kImpactChannel, "%i Handle impact = %s %i = vel: %4.2f => %4.2f\n",
                          static_cast<int>(GameTime::ms_uiLogicFrameCount), SetupName(this),
                          static_cast<int>(m_uRacerID),
                          static_cast<double>(m_vScaledLinearVelocityBeforeCollision.GetLength().v),
                          static_cast<double>(m_vScaledLinearVelocity.GetLength().v));
    } else if ((m_uCollisionReactionsThisFrameFlag & kLeaveMeOut) == 0) {
        float slowDown = 0.0f;
        // A racer protected from large hits falls through to the next test, so at e = 3 it is
        // shunted instead of spun.
        if (e > 2.25f && (m_uInvulnerabilityFlags & (0x00F0 | kInvulnerableLargeColl)) == 0) {
            large = true;
            slowDown = 0.15f;
        } else if (e > 0.5f) {
            shunt = true;
            // The slow-down is passed on in the mission message; this method does not apply it to
            // the speed.
            slowDown = 0.25f;
        }
        progress.PostMissionMessage(RacerProgressServices::MissionMessage::RacerToWorldCollision, this, nullptr,
                                    slowDown);
    }
    // While a reaction runs, it gives way to a large hit alone, and only if it ranks below kSpin.
    if (m_fCollisionTimer > 0.0f && (!large || m_eCollisionType >= kSpin))
        return;

    m_eShuntCollSeverity = kShuntCollSeverity_Unknown;
    m_eShuntCollDir = kShuntCollDir_Unknown;
    m_eGlanceCollision = kGlanceCollNone;
    const KoMatrix44& frame = GetWorldTransform();
    // The change is projected on the kart's own axes. A positive z means the kart was pushed
    // forwards, hence hit from behind; the larger of the two sizes decides between end and side.
    const float x = dv.DotProduct(frame.GetRowX().AsKoVector3()).v;
    const float z = dv.DotProduct(frame.GetRowZ().AsKoVector3()).v;
    const bool fromBehind = z > 0.0f && std::fabs(z) > std::fabs(x);
    const bool fromSide = std::fabs(x) > std::fabs(z);
    const ShuntCollDir_t side = x > 0.0f ? kShuntCollDir_Right : kShuntCollDir_Left;

    if (large) {
        m_bLargeCollision = true;
        if (m_pVehicle != nullptr && m_pVehicle->m_bOnGround)
            m_bUseCollisionHelper = true;
        // A hit between racers flips whatever its direction. Against the world the flip must be
        // allowed and the change must lie mainly along the kart: x = 0.5, z = -1.6 flips, x = 1.6,
        // z = 0.5 spins.
        const bool flip = racerLarge || (m_bFlipCollisionAllowed && std::fabs(z) > std::fabs(x));
        if (IsInOnlineMatch() && IsLocalControl())
            SendActionEvent(flip ? Determinism::EVENT_RACER_ACTION_FLIP_OUT : Determinism::EVENT_RACER_ACTION_SPIN_OUT);
        if (flip) {
            FlipOut(false);
            // Needed after FlipOut for the revenge dash boost, which StartLargeCollision does not
            // end.
            EndImpactReaction();
        } else {
            CollisionSpin(x > 0.0f);
        }
    } else if (shunt) {
        RequestReaction(Hash("HeavyShunt"), nullptr, 0.0f);
        ClearWheelieProgress();
        // A request of at least Med is used as it is. Otherwise the strength decides: e = 0.8
        // gives Med, e = 1.4 gives Heavy.
        m_eShuntCollSeverity = m_eImpactShuntRequest >= kShuntCollSeverity_Med ? m_eImpactShuntRequest
                               : e < 1.0f                                     ? kShuntCollSeverity_Med
                                                                              : kShuntCollSeverity_Heavy;
        m_fCollisionTimer = 0.25f;
        m_eCollisionType = kShunt;
        // A frontal hit is neither fromBehind nor fromSide and is also played as Back; the light
        // shunt below leaves it Unknown.
        m_eShuntCollDir = fromBehind ? kShuntCollDir_Back : fromSide ? side : kShuntCollDir_Back;
        if (m_eShuntCollSeverity == kShuntCollSeverity_Heavy) {
            // A heavy shunt lasts 0.5 in total.
            m_fCollisionTimer += 0.25f;
            // Contact with another racer does not cost the mini boost.
            if (!racerContact)
                if (BKTCarEngine* engine = GetVehicleEngine(); engine != nullptr)
                    engine->ResetMiniBoost();
        }
    } else if (e > 1.0f / 32.0f) {
        m_eCollisionType = kShunt;
        m_eShuntCollSeverity = kShuntCollSeverity_Light;
        m_fCollisionTimer = kShuntTime;
        ClearWheelieProgress();
        m_eShuntCollDir = fromBehind ? kShuntCollDir_Back : fromSide ? side : kShuntCollDir_Unknown;
    } else {
        // Too weak for any reaction, so the collision helper is released.
        m_bUseCollisionHelper = false;
    }
}

// Takes up to count credits from the racer and launches them in a ring around it. The credits are
// deducted first, so those for which no inactive item is found are lost as well.
void Racer::DropCredits(uint32_t itemType, uint32_t count)
{
    // Capped at what the racer holds, because the unsigned count would otherwise wrap below zero.
    const uint32_t n = std::min(count, m_uCreditCount);
    m_uCreditCount -= n;
    if (n == 0)
        return; // nothing to spread round the ring
    const KoMatrix44& frame = GetWorldTransform();
    const KoVector3 u = frame.GetRowY().AsKoVector3().GetNormalised();
    KoVector3 f = frame.GetRowZ().AsKoVector3().GetNormalised();
    const KoVector3 centre = m_vPosition + u * 3.0f;
    // The angle between neighbours: 8 credits stand 45 degrees apart. The return above keeps n
    // from being zero here.
    const float step = 2.0f * 3.14159265f / static_cast<float>(n);
    const float c = KoCosLookup(step);
    const float s = KoSinLookup(step);
    RacerItemServices& items = RacerItemServices::Get();
    float radius = 1.0f;
    Item* item = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        // The search is handed the item launched last, or null on the first turn.
        Item* next = items.GetNextInactiveItemOfSetupType(itemType, item);
        if (next == nullptr)
            continue; // skipped: the ring does not turn
        item = next;
        if (items.HasSetupObject(*item)) {
            if (!GetFlag(kExtentsSet))
                CalcCollisionExtents();
            // An item without a set-up object keeps the radius in use, which starts at 1.
            radius = m_vCollisionExtents.y;
        }
        // Drawn just for credits that are launched; a draw of 0.5 gives 13.5.
        const float lifeSpan = 10.0f + 7.0f * RandGame.getRandMT_float();
        items.LaunchDroppedCredit(*item, *this, centre + f * (3.0f * radius), f * 0.4f + u * 0.2f, lifeSpan);
        // Turned about the up axis to the next place on the ring.
        f = f * c + u.CrossProduct(f) * s + u * (u.DotProduct(f) * (1.0f - c));
    }
}
