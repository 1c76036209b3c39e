// The racer in the collision world: whether it answers a contact, who
// pushes whom between racers, who is flattened, and the collision sounds.
#include <algorithm>
#include <cstdio>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/body/SurfaceType.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/RacerSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/nav/NavData.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// Type bits the racer ignores in the other object's physics type.
constexpr uint32_t kReportedTypeMask = ~(0x40000000u | 0x20000000u);
// An object with this bit is taken to belong to a racer: the code below casts its m_pBody to Racer
// on the strength of the bit alone, so nothing else may carry it.
constexpr uint32_t kTypeRacerHull = 0x2;
// This is also one of the two bits in kTypeSolidTrack (0x800 | 0x1), so a track edge passes tests
// for either constant.
constexpr uint32_t kTypeTrackEdge = 0x800;
constexpr uint32_t kTypeHazard = 0x40;
// What a protected racer still hits: the ground and the walls.
constexpr uint32_t kTypeSolidTrack = 0x801;
// Kinds that count as a collision during the race.
constexpr uint32_t kTypeCountedInRace = 0xAC2;
// Flattening is refused to racers with these bits.
constexpr uint32_t kNoFlattenMask = 0xF0 | 0x222;
// The upper group takes in 0x1000, 0x2000 and 0x4000, which DoPhysicsCompleteUpdate sets for a
// spin, a flip-out and a flattening. A racer still in one of those skips the track and reaction
// part of CollisionResponseInitiated.
constexpr uint32_t kNoResponseMask = 0xF0 | 0xF000;
constexpr uint32_t kNoCollisionMask = 0xF00;
constexpr uint32_t kSplashEvent = 0x308B2B79;
constexpr uint32_t kSplashColour = 0x00FFFFFF;
constexpr float kSplashSize = 10.0f;
constexpr float kTrafficGhostTime = 2.0f;
// Momentum differences along the contact normal (setup mass x metres a
// step) that shunt: above the first a medium shunt, above the second heavy.
constexpr float kShuntMomentum = 128.0f;
constexpr float kHeavyShuntMomentum = 512.0f;
constexpr float kFullVolume = 600.0f;

// Contacts go on counting and sounding while the race waits for its remaining finishers, not just
// while it is being run.
bool InCountedRaceState()
{
    const RacerRaceServices& race = RacerRaceServices::Get();
    return race.IsRacing() || race.IsWaitingForFinishers();
}

// Gives null for a point without a triangle. Callers test the result for null, since contacts
// between racers need not have a surface.
SurfaceType* SurfaceOf(const EmCollisionPoint& point)
{
    return point.m_pTri != nullptr ? LookupSurface(static_cast<uint32_t>(point.m_pTri->GetSurfaceType())) : nullptr;
}

// The sum is not normalised. With no valid points, or with normals that cancel, it is zero or
// close to it, so callers must guard the division when they normalise.
KoVector3 NormalSum(const EmCollisionResult& result)
{
    KoVector3 n(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i)
        n += result.m_points[i].m_vRawNormal.AsKoVector3();
    return n;
}

// A hash of 0 stands for an object without a set-up, which is how the collision script sees it.
uint32_t SetupNameHash(const EmCollisionObject* o) { return o->m_pSetupObj != nullptr ? o->m_pSetupObj->m_uNameHash : 0; }

// Plays a sound event at `position` (positional with one view, plain with
// more) at `volume` (16-bit level); false when the event has no noise.
bool PlayCollisionNoise(uint32_t eventHash, const KoVector3& position, float volume)
{
    XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(eventHash);
    if (noise == nullptr)
        return false;
    // Stopped before its type, position and volume change, so a noise still sounding from an
    // earlier contact starts afresh with the new settings.
    noise->Stop();
    if (RacerRaceServices::Get().GetNumViews() > 1) {
        noise->SetType(XoAL1_ChannelType_2D);
    } else {
        noise->SetType(XoAL1_ChannelType_3D);
        noise->SetPosition(XoVector3{position.x, position.y, position.z}, XoVector3{});
    }
    // Clamped before the cast because converting a float outside the 16-bit range to an integer is
    // undefined in C++.
    noise->SetVolume(static_cast<uint16_t>(std::clamp(volume, 0.0f, 65535.0f)));
    noise->Start();
    return true;
}

// Indexed by severity from 1 to 3. Entry 0 is null and must not reach the hash function, so
// callers rule out level 0 first.
const char* const kGenericCollisionEvents[4] = {nullptr, "COL_GEN_S", "COL_GEN_M", "COL_GEN_H"};

} // namespace

bool Racer::IsProtectedFromRacers() const
{
    return IsInvulnerableFromRespot() || (m_uInvulnerabilityFlags & kInvulnerableProtected) != 0;
}

// Decides who gives way between two racers. The flags are tested first, so they make even a
// vehicle in traffic mode strong; without them strength comes from a jolt boost.
bool Racer::IsStrongInRacerCollision() const
{
    // The mask covers bits 1 to 15 and leaves out bit 0. A racer in a spin (0x1000) therefore
    // counts as strong until its collision timer runs out.
    if ((m_uInvulnerabilityFlags & 0xFFFE) != 0 || IsInvulnerableFromRespot())
        return true;
    if (m_pVehicle != nullptr && m_pVehicle->m_eMode == kAsTraffic)
        return false;
    // While a network collision is being performed, the boost state stored for that collision
    // decides, not what the local engine is doing at this moment.
    if (m_bPerformingNetCollision)
        return m_bNetCollJoltBoosting;
    const BKTCarEngine* engine = GetVehicleEngine();
    return engine != nullptr && engine->IsJoltBoosting();
}

// Builds the racer's answer to one contact. The early returns settle protected racers and traffic,
// the script gives a starting value, and the surfaces or the other racer then add kLeaveMeOut
// where this racer must not respond. A contact with another racer is worked out once for both
// sides.
uint32_t Racer::CollisionDetected(EmCollisionObject* mine, EmCollisionObject* other, const KoVector3& vMine,
                                  const KoVector3& vOther, EmCollisionResult& result)
{
    const uint32_t t = other->GetPhysObjectType() & kReportedTypeMask;
    // Runs ahead of the protection tests below, so a contact that a protected racer goes on to
    // ignore has already been counted.
    if (InCountedRaceState()) {
        if ((t & kTypeCountedInRace) != 0)
            m_bHasCollidedDuringRace = true;
        if ((t & kTypeHazard) != 0)
            RacerProgressServices::Get().AchievementNotification(RacerProgressServices::Achievement::HitHazard, *this);
    }
    // Solid track is excepted because a protected racer must still be held up by the ground and
    // stopped by the walls.
    if (((m_uInvulnerabilityFlags & kNoCollisionMask) != 0 || IsInvulnerableFromRespot()) &&
        (t & kTypeSolidTrack) == 0)
        return kLeaveMeOut;
    if (m_bIsTraffic && (t & kTypeTrackEdge) != 0)
        return kLeaveMeOut;

    uint32_t answer = 0;
    VrnScriptVM::VMValue args;
    // The script receives both bodies, the other object's masked type and the two set-up hashes,
    // in that order. If the array cannot be created the script is not asked and the answer starts
    // at 0.
    if (VrnScriptVMArrayTypeHandler::CreateArray(&args, 5)) {
        const VrnScriptVarType body = VM::gCollidableBodyPointerType.type;
        VrnScriptVMArrayTypeHandler::Set(args, 0, PointerValue(static_cast<CollidableBody*>(this), body));
        VrnScriptVMArrayTypeHandler::Set(args, 1, PointerValue(other->m_pBody, body));
        const uint32_t words[3] = {t, SetupNameHash(mine), SetupNameHash(other)};
        for (uint32_t i = 0; i < 3; ++i) {
            VrnScriptVM::VMValue word;
            word = static_cast<unsigned int>(words[i]);
            VrnScriptVMArrayTypeHandler::Set(args, 2 + i, word);
        }
        // The script's bits are a starting value. The code below only adds to them with OR, so a
        // kLeaveMeOut from the script stands whatever follows.
        answer = CallStandardScriptFunction(kHandleCollision, args).get<unsigned int>();
    }

    // Becomes true when at least one touched surface is not drivable; points without a surface
    // have no say. It is used for the one-sided track edge contact at the end.
    bool anyNotDrivable = false;
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i) {
        SurfaceType* surface = SurfaceOf(result.m_points[i]);
        if (surface == nullptr)
            continue;
        anyNotDrivable = anyNotDrivable || !surface->bDrivable;
        RacerRaceServices::Get().RegisterRacerCollision(*this, *surface, result, result.m_points[i]);
        if (surface->bDrivable)
            DebugTTYPrint(tty::kGame, "Hit drivable: %s\n", GetRacerSetup() != nullptr ? GetRacerSetup()->m_sName : "");
    }

    // Each set-up lists the types it responds to, so the test is made both ways: the other's type
    // against my list, and mine against the other's.
    const uint32_t myType = mine->GetPhysObjectType() & kReportedTypeMask;
    const uint32_t myResponse = mine->m_pSetupObj != nullptr ? mine->m_pSetupObj->m_uPhysResponseTypesFlag : 0;
    const uint32_t otherResponse = other->m_pSetupObj != nullptr ? other->m_pSetupObj->m_uPhysResponseTypesFlag : 0;
    const bool iRespond = (myResponse & t) != 0;
    const bool otherResponds = (otherResponse & myType) != 0;
    const eRevengeMode_t move = GetRevengeMode();
    // A racer whose revenge mode is above idle takes this path even when the other object does not
    // respond to it.
    if (iRespond && (otherResponds || move > kRevengeIdle)) {
        bool affected = true;
        // The first of the two racers to be called settles the contact for both and leaves the
        // other's result in m_bCollisionWithRacerAffectsMe. The second finds its handled flag set
        // and only reads that result. Each call clears its own flag, so the next contact is worked
        // out anew.
        if ((t & kTypeRacerHull) != 0 && other->m_pBody != nullptr) {
            affected = m_bCollisionWithRacerAlreadyHandled
                           ? m_bCollisionWithRacerAffectsMe
                           : CollisionDetectedWithRacer(static_cast<Racer*>(other->m_pBody), vMine, vOther, result);
            m_bCollisionWithRacerAlreadyHandled = false;
        } else {
            if ((t & kTypeTrackEdge) != 0)
                PostToSelf(MSG_TRACKEDGE_COLLISION);
            // One respot and one splash a contact, however many of its
            // points touch such a surface.
            bool reset = false, splashed = false;
            for (uint32_t i = 0; i < result.m_uValidPoints; ++i) {
                const SurfaceType* surface = SurfaceOf(result.m_points[i]);
                if (surface == nullptr)
                    continue;
                const KoVector3& at = result.m_points[i].m_vPointA;
                // The two tests are separate because one surface may be both reset and water.
                // Either one leaves the racer out of the response.
                if (surface->bReset && !reset) {
                    reset = true;
                    PostToSelf(MSG_RESPOT);
                    answer |= kLeaveMeOut;
                }
                if (surface->bWater && !splashed) {
                    splashed = true;
                    PlayCollisionNoise(kSplashEvent, at, kFullVolume);
                    AddHistoryEvent("splash!", at, kSplashColour, kSplashSize);
                    answer |= kLeaveMeOut;
                }
            }
        }
        // The heat gauge rises only for a racer that is really affected and is not in the middle
        // of a revenge move.
        if (!affected)
            answer |= kLeaveMeOut;
        else if (move != kRevengeCutscene && move != kRevengePlaying && move != kRevengeEnding)
            RacerRaceServices::Get().AddHeatGuageValue(m_uRacerID, kRageWallCollisionPerFrame);
    } else if (iRespond) {
        // Only this racer responds by type, so nothing is resolved here and the contact is merely
        // reported. A track edge is reported only if a surface that is not drivable was touched.
        if ((t & kTypeRacerHull) != 0 && other->m_pBody != nullptr)
            MessageManager::Send(MSG_RACER_COLLISION_NORESPONSE, other->m_pBody, this, 0, 0);
        else if ((t & kTypeTrackEdge) != 0 && anyNotDrivable)
            PostToSelf(MSG_TRACKEDGE_COLLISION_NORESPONSE);
    }
    return answer;
}

namespace {

// A protected racer's time-out holds one more step while it overlaps, and
// its network pairs are forgotten so the contact is not sent on.
bool HoldProtection(Racer& r)
{
    if (!r.IsProtectedFromRacers())
        return false;
    // Only a time-out that is already running is extended. Protection that comes from the flags
    // alone must not start one.
    if (r.m_fRacerCollisionsTimeout > 0.0f) {
        r.m_fRacerCollisionsTimeout += GameTime::ms_fLogicTime.v;
        r.m_fRacerCollisionsFlash_Timeout += GameTime::ms_fLogicTime.v;
    }
    r.ResetNetFrameCollidingPairs(Racer::kHullObjectHash);
    return true;
}

void SendRacerCollision(Racer& from, Racer& to)
{
    if (Message* m = MessageManager::Send(MSG_RACER_COLLISION, &from, &to, 0, 0); m != nullptr)
        static_cast<Message_RacerCollision*>(m)->m_pHitByRacer = &from;
}

} // namespace

// Settles a contact for both racers: the return value says whether this one is affected, and the
// other's result is stored in it for its own CollisionDetected call. In turn it deals with
// protection, traffic, strength or a landing, and last the shunt.
bool Racer::CollisionDetectedWithRacer(Racer* other, const KoVector3&, const KoVector3&, EmCollisionResult& result)
{
    Racer& a = *this;
    Racer& b = *other;
    // Both calls are made before either result is tested. Joined in one condition, a protected b
    // would cut the test short and a would miss its extension.
    const bool bProtected = HoldProtection(b);
    const bool aProtected = HoldProtection(a);
    if (aProtected || bProtected)
        return false;

    a.m_pLastRacerHit = &b;
    a.m_pLastRacerHitForAchievement = &b;
    b.m_pLastRacerHit = &a;
    // Set only once protection is ruled out, so these flags mean that a result really is stored
    // for the racer called second.
    a.m_bCollisionWithRacerAlreadyHandled = true;
    b.m_bCollisionWithRacerAlreadyHandled = true;
    SendRacerCollision(a, b);
    SendRacerCollision(b, a);
    bool aAffected = true;
    bool bAffected = true;

    // Stays zero when traffic is involved, which keeps such contacts out of the shunt calculation
    // below.
    KoVector3 n(0.0f, 0.0f, 0.0f);
    if (a.m_bIsTraffic || b.m_bIsTraffic) {
        // The traffic car dies and ghosts; a strong racer ploughs through,
        // any other one takes the large impact.
        Racer& car = a.m_bIsTraffic ? a : b;
        // If both are traffic, this racer plays the car and the other one takes the racer's part.
        Racer& racer = a.m_bIsTraffic ? b : a;
        if (racer.IsStrongInRacerCollision())
            (a.m_bIsTraffic ? bAffected : aAffected) = false;
        else
            racer.m_pLargeImpactRacer = &car;
        car.SetRacerCollisionsTimeout(kTrafficGhostTime);
    } else {
        n = NormalSum(result);
        // A sum this short has no usable direction, and normalising it would divide by almost
        // zero.
        if (n.GetLengthSquared() > 1e-7f)
            n.Normalise();
        if (a.IsOnGround() && b.IsOnGround()) {
            // Only a weak racer is pushed by a strong one; a strong one with a
            // hard bit knocks it into a large impact.
            const bool aStrong = a.IsStrongInRacerCollision();
            const bool bStrong = b.IsStrongInRacerCollision();
            // Equal strength, strong or not, leaves both racers affected and lets the momentum
            // test below decide on a shunt.
            if (aStrong != bStrong) {
                (aStrong ? aAffected : bAffected) = false;
                Racer& strong = aStrong ? a : b;
                if ((strong.m_uInvulnerabilityFlags & kInvulnerableStrong) != 0)
                    (aStrong ? b : a).m_pLargeImpactRacer = &strong;
            }
        } else if (Racer* c = a.IsOnGround() ? &a : b.IsOnGround() ? &b : nullptr; c != nullptr) {
            // Landing on a grounded racer flattens it, unless the blow
            // glances off or it is already flat.
            bool& cAffected = c == &a ? aAffected : bAffected;
            // References to the two results let the same code serve whichever racer is on the
            // ground. With both in the air neither is chosen, and both stay affected.
            bool& landerAffected = c == &a ? bAffected : aAffected;
            if ((c->m_uInvulnerabilityFlags & kNoFlattenMask) != 0 ||
                n.DotProduct(c->m_pVehicle->m_vGroundNormal) <= 0.5f) {
                // The blow was refused or glanced off: for unit normals, a dot product of 0.5
                // means 60 degrees from the ground normal. The grounded racer ignores the contact
                // while the lander still responds to it.
                cAffected = false;
            } else {
                if (!(c->m_fCollisionTimer > 0.0f && c->m_bLargeCollision && c->m_eLargeCollision == kLargeCollFlatten))
                    c->LayFlat();
                cAffected = false;
                landerAffected = false;
            }
        }
    }

    if (aAffected && bAffected && n != KoVector3(0.0f, 0.0f, 0.0f)) {
        const float mass = a.GetRacerSetup() != nullptr ? a.GetRacerSetup()->m_fMass.v : 1.0f;
        const float dt = GameTime::ms_fLogicTime.v;
        const float momentumA = mass * (a.m_vLinearVelocity * dt).DotProduct(n).v;
        const float momentumB = mass * (b.m_vLinearVelocity * dt).DotProduct(n).v;
        // For example, with mass 1000, a step of 0.02 s, a moving at 10 m/s along n and b at rest,
        // momentumA is 200 and d is 200. That is above 128 and below 512, so a gets a medium
        // shunt; at 30 m/s d is 600 and the shunt is heavy.
        const float d = momentumA - momentumB;
        Racer* shunted = d < -kShuntMomentum ? &b : d > kShuntMomentum ? &a : nullptr;
        if (shunted != nullptr) {
            const ShuntCollSeverity_t wanted =
                std::abs(d) > kHeavyShuntMomentum ? kShuntCollSeverity_Heavy : kShuntCollSeverity_Med;
            // Keeps the worse of this request and one already waiting, which relies on the
            // severities being declared in rising order.
            shunted->m_eImpactShuntRequest = std::max(shunted->m_eImpactShuntRequest, wanted);
            shunted->m_bUseCollisionHelper = false;
        }
        if (a.IsControlType_Human() || b.IsControlType_Human()) {
            const KoVector3 row = a.GetWorldTransform().GetRowZ().AsKoVector3();
            DebugTTYPrint(tty::kGame,
                          "%i Bonk = %s %i V %s %i = %6.2f v %6.2f = %6.2f dir = %4.2f,%4.2f,%4.2f, %4.2f,%4.2f,%4.2f\n",
                          static_cast<int>(GameTime::ms_uiLogicFrameCount),
                          a.GetRacerSetup() != nullptr ? a.GetRacerSetup()->m_sName : "", static_cast<int>(a.m_uRacerID),
                          b.GetRacerSetup() != nullptr ? b.GetRacerSetup()->m_sName : "", static_cast<int>(b.m_uRacerID),
                          static_cast<double>(momentumA), static_cast<double>(momentumB), static_cast<double>(d),
                          static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z),
                          static_cast<double>(row.x), static_cast<double>(row.y), static_cast<double>(row.z));
        }
    }
    // Must be stored before b's own CollisionDetected runs, because that call reads it instead of
    // working the contact out again.
    b.m_bCollisionWithRacerAffectsMe = bAffected;
    return aAffected;
}

// Notes the contact's type, plays its sound and marks the impact for DoPhysicsCompleteUpdate. For
// solid track it also limits the bounce by writing into the result's points.
void Racer::CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject* other, bool otherReacts,
                                       const KoVector3& vMine, const KoVector3& vOther, EmCollisionResult& result)
{
    const uint32_t t = other->GetPhysObjectType() & kReportedTypeMask;
    m_uCollisionReactionsThisFrameFlag |= t;
    if ((t & kTypeTrackEdge) != 0) {
        for (uint32_t i = 0; i < result.m_uValidPoints; ++i) {
            const SurfaceType* surface = SurfaceOf(result.m_points[i]);
            const KoVector3& at = result.m_points[i].m_vPointA;
            AddHistoryEvent(surface != nullptr ? surface->mName : "Unknown surface", at, 0xFFFFFFFFu, 1.0f);
            TriggerAudioCollision(at, surface, vMine, vOther);
        }
    } else if ((t & kTypeRacerHull) != 0) {
        TriggerAudioCollision(m_vPosition, vMine, vOther, 3);
    }
    // Done for the first contact only, so a later contact with a racer does not withdraw a flip
    // that an earlier wall contact allowed.
    if (!m_bImpactCollisionThisFrame) {
        m_bImpactCollisionThisFrame = true;
        m_bFlipCollisionAllowed = false;
    }
    // Placed after the sound and the impact mark, which a racer with these bits still gets.
    if ((m_uInvulnerabilityFlags & kNoResponseMask) != 0)
        return;
    if ((t & kTypeSolidTrack) != 0) {
        m_bUseCollisionHelper = true;
        KoVector3 n = NormalSum(result);
        n.SafeNormalise();
        // In the air the restitution is cut to at most 0.1, so landings hardly bounce: 0.4 becomes
        // 0.1 in the air but stays 0.4 on the ground.
        const float cap = IsOnGround() ? 1.0f : 0.1f;
        for (uint32_t i = 0; i < result.m_uValidPoints; ++i)
            result.m_points[i].m_fRestitution = std::min(result.m_points[i].m_fRestitution, cap);
        // A flip needs an almost straight hit: the dot product must exceed 0.9375, which for unit
        // vectors is within about 20 degrees. Each track contact in the step overwrites the last
        // one's verdict.
        m_bFlipCollisionAllowed = n.DotProduct(m_vTravelDirection) > 1.0f - 1.0f / 16.0f;
    }
    // This racer has been marked for a large impact and the other one does not react, so the other
    // is the one that dealt the blow and gets the "HitRacer" reaction.
    if ((t & kTypeRacerHull) != 0 && !otherReacts && m_pLargeImpactRacer != nullptr && other->m_pBody != nullptr) {
        Racer& hit = *static_cast<Racer*>(other->m_pBody);
        hit.RequestReaction(Hash("HitRacer"), this, 0.0f);
        if (hit.m_pVehicle != nullptr)
            hit.m_pVehicle->VOTriggerNegative(true);
    }
}

// Sounds a contact between racers from the dot product of their velocities. Each severity has its
// own band of s, and within a band the volume falls in a straight line from 600 to 0.
// Perpendicular velocities give s = 4, a medium sound at 600 * (1 - 2 / 2.5) = 120.
void Racer::TriggerAudioCollision(const KoVector3& position, const KoVector3& vA, const KoVector3& vB, uint32_t)
{
    if (!InCountedRaceState() || m_bIsTraffic)
        return;
    // s runs from 0 (moving together) to 8 (head on).
    const float s = 4.0f - std::clamp(vA.DotProduct(vB).v, -4.0f, 4.0f);
    const char* event = nullptr;
    float volume = 0.0f;
    if (s <= 2.0f) {
        event = kGenericCollisionEvents[1];
        volume = kFullVolume * (1.0f - s / 2.0f);
    } else if (s <= 4.5f) {
        event = kGenericCollisionEvents[2];
        volume = kFullVolume * (1.0f - (s - 2.0f) / 2.5f);
    } else {
        event = kGenericCollisionEvents[3];
        volume = s > 8.0f ? 0.0f : kFullVolume * (1.0f - (s - 4.5f) / 3.5f);
    }
    PlayCollisionNoise(XoAL0_Hash_String(event), position, volume);
}

// Sounds a contact with a surface. The racer's own speed picks the severity, the length of vB sets
// the volume, and a wall adds its own noise to the generic one.
void Racer::TriggerAudioCollision(const KoVector3& position, const SurfaceType* surface, const KoVector3&,
                                  const KoVector3& vB)
{
    if (!InCountedRaceState())
        return;
    const RacerSetup* setup = GetRacerSetup();
    const float a = setup != nullptr ? 0.25f * setup->m_VehicleParams.fApproxMaxSpeed.v : 0.5f;
    const float speed = m_fSpeed.v;
    // The steps are quarters of the approximate top speed. With a top speed of 2, a is 0.5 and a
    // speed of 1.2 reaches level 2; below 0.5 the level is 0 and nothing sounds.
    const uint32_t level = speed >= 3.0f * a ? 3 : speed >= 2.0f * a ? 2 : speed >= a ? 1 : 0;
    const float r = vB.GetLength().v / 5.0f;
    // Falls from 1200 for an object at rest to 0 at a length of 5; a length of 1 gives r = 0.2 and
    // a volume of 960. The generic sound also needs r above 0.1, so an object at rest gives the
    // wall noise alone.
    const float volume = r < 1.0f ? (1.0f - r) * 1200.0f : 0.0f;
    if (level != 0 && r > 0.1f)
        PlayCollisionNoise(XoAL0_Hash_String(kGenericCollisionEvents[level]), position, volume);
    if (surface == nullptr || !surface->mbIsWallType) {
        XoOutput("Audio Collision not handled\n");
        return;
    }
    // Entry 0 only fills the place of level 0, so that the level can index the array directly.
    const uint32_t events[4] = {0, surface->mAudioEventColSoft, surface->mAudioEventColMed, surface->mAudioEventColLarge};
    if (level == 0)
        return;
    if (events[level] == 0) {
        XoOutput("Audio Collision missing for %s\n", surface->mName);
        return;
    }
    // With several views the noise is played without a position, and it is raised by 1800 there.
    const float wallVolume = volume + (RacerRaceServices::Get().GetNumViews() > 1 ? 1800.0f : 0.0f);
    if (!PlayCollisionNoise(events[level], position, wallVolume))
        XoOutput("Noise not present for Collision type %s\n", surface->mName);
}

void Racer::AddHistoryEvent(const char* text, const KoVector3& position, uint32_t colour, float size)
{
    m_History.AddEvent(position, colour, size, text);
}
