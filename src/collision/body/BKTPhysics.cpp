#include "collision/body/BKTPhysics.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "collision/body/CollidableBody.h"
#include "collision/body/ContactIslands.h"
#include "collision/CollisionGameServices.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/maths/KoVector3Lanes.h"
#include "framework/GameTime.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using P = EmCollisionPoint;
// The passes' sums are in vector lanes: they make them many times a step.
using KoVector3Lanes::Lanes;

// m_uPhysObjectType: the object belongs to a racer.
constexpr uint32_t kRacerType = 0x2;
// Spin taken from an impulse when one side is a racer, and at most when
// both are and their normal momenta differ by kSpinMomentumRange or more
// beyond kSpinMomentumStart.
constexpr float kRacerSpinScale = 0.125f;
constexpr float kSpinMomentumStart = 128.0f;
constexpr float kSpinMomentumRange = 256.0f;
// Tangential speeds up to this give the fixed friction directions.
constexpr float kMinTangentialSpeed = 0.001f;
constexpr float kMinAxisLengthSquared = 1e-7f;
// Racer friction: the start coefficient and its reduction on the ground or
// rising.
constexpr float kRacerFriction = 0.5f;
constexpr float kRacerFrictionScale = 0.25f;
// Contacts closing slower than this (m/s) do not bounce: a resting body
// closes at the speed gravity gives it in a step, and a bounce each step
// would rock it off a stack.
constexpr float kRestingSpeed = 0.5f;

// The normal pass walks a result's points backwards on every other
// iteration: a fixed order leaves the same one-sided residue every step,
// which rocks a resting box and walks a stack over.
bool g_bBackwards = false;
// Whether this iteration damps racers' sliding (SolveFriction).
bool g_bDampRacerSlides = true;

KoFloatInVec Dt()
{
    return GameTime::ms_fLogicTime;
}

CollidableBody* Responder(const EmCollisionObject* o)
{
    return o->m_pBodyProxy != nullptr ? o->m_pBodyProxy : o->m_pBody;
}

bool IsRacer(const EmCollisionObject* o)
{
    return (o->GetPhysObjectType() & kRacerType) != 0;
}

// The bodies that answer a result's contacts, looked up once a pass: the
// passes visit each point many times and the proxies do not change. Their
// inverse masses are looked up at a side's first impulse of the pass (the
// set-up's denominators have asked for each reacting side's before, so a
// mass that cannot be used is reported there, as it was).
struct Sides {
    explicit Sides(const EmCollisionResult& result) : a(Responder(result.m_pObjA)), b(Responder(result.m_pObjB)) {}
    KoFloatInVec InverseMassA() { return KnownInverseMass(a, inverseMassA); }
    KoFloatInVec InverseMassB() { return KnownInverseMass(b, inverseMassB); }
    CollidableBody* a;
    CollidableBody* b;

private:
    // An inverse mass is never negative: a negative one is not looked up yet.
    static KoFloatInVec KnownInverseMass(const CollidableBody* body, float& kept)
    {
        if (kept < 0.0f)
            kept = body->GetInverseMass().v;
        return kept;
    }
    float inverseMassA = -1.0f;
    float inverseMassB = -1.0f;
};

Lanes VelocityAt(const CollidableBody* body, const KoVector3& r)
{
    return body != nullptr ? KoVector3Lanes::Load(body->CalcVelocityPerSecondAtRelPos(r)) : KoVector3Lanes::Zero();
}

Lanes PushVelocityAt(const CollidableBody* body, const KoVector3& r)
{
    return body != nullptr ? KoVector3Lanes::Load(body->CalcPushVelocityPerSecondAtRelPos(r)) : KoVector3Lanes::Zero();
}

Lanes LinearVelocity(const CollidableBody* body)
{
    return body != nullptr ? KoVector3Lanes::Load(body->m_vLinearVelocity) : KoVector3Lanes::Zero();
}

// The relative velocity of the contact, A's point against B's.
Lanes RelativeVelocity(const Sides& sides, const P& point)
{
    return _mm_sub_ps(VelocityAt(sides.a, point.m_vRelOnA), VelocityAt(sides.b, point.m_vRelOnB));
}

// The push velocities' part of the contact's closing speed.
Lanes RelativePushVelocity(const Sides& sides, const P& point)
{
    return _mm_sub_ps(PushVelocityAt(sides.a, point.m_vRelOnA), PushVelocityAt(sides.b, point.m_vRelOnB));
}

// How far the sides that react moved apart along the normal this step:
// those are put back to the pose they had before this step's move and
// travel it again. The move as made, not their velocity times the step: a
// body placed on the road (a special move's rails) did not travel its
// velocity, and taking it for the move would pull the body through.
float ReactingNormalMove(const Sides& sides, const P& point)
{
    KoVector3 d(0.0f, 0.0f, 0.0f);
    if (point.GetFlag(P::kReactionForA))
        d += sides.a->CalcStepMoveAtRelPos(point.m_vRelOnA);
    if (point.GetFlag(P::kReactionForB))
        d -= sides.b->CalcStepMoveAtRelPos(point.m_vRelOnB);
    return point.m_normal.m_vDir.DotProduct(d).v;
}

bool Solvable(const P& point)
{
    return point.GetFlag(P::kAllowProcess) && point.m_fPenetration >= 0.0f && point.GetUserCollisionId() == 0;
}

// The reacting bodies' share of the effective inverse mass along `dir`.
float Denominator(const Sides& sides, const P& point, const KoVector3& dir)
{
    float k = 0.0f;
    if (point.GetFlag(P::kReactionForA))
        k += sides.a->CalcImpulseDenominator(point.m_vRelOnA, dir).v;
    if (point.GetFlag(P::kReactionForB))
        k += sides.b->CalcImpulseDenominator(point.m_vRelOnB, dir).v;
    return k;
}

void ApplyImpulse(Sides& sides, const P& point, Lanes impulse, uint32_t skipLinear, const KoFloatInVec& angularScale)
{
    KoVector3 j;
    if (point.GetFlag(P::kReactionForA)) {
        KoVector3Lanes::Store(j, impulse);
        sides.a->ApplyBodyWorldImpulseForCollision(j, point.m_vRelOnA, skipLinear, angularScale, sides.InverseMassA());
    }
    if (point.GetFlag(P::kReactionForB)) {
        KoVector3Lanes::Store(j, KoVector3Lanes::Negate(impulse));
        sides.b->ApplyBodyWorldImpulseForCollision(j, point.m_vRelOnB, skipLinear, angularScale, sides.InverseMassB());
    }
}

void ApplyPush(Sides& sides, const P& point, Lanes impulse, const KoFloatInVec& angularScale)
{
    KoVector3 j;
    if (point.GetFlag(P::kReactionForA)) {
        KoVector3Lanes::Store(j, impulse);
        sides.a->ApplyBodyWorldPushForCollision(j, point.m_vRelOnA, angularScale, sides.InverseMassA());
    }
    if (point.GetFlag(P::kReactionForB)) {
        KoVector3Lanes::Store(j, KoVector3Lanes::Negate(impulse));
        sides.b->ApplyBodyWorldPushForCollision(j, point.m_vRelOnB, angularScale, sides.InverseMassB());
    }
}

KoVector3 Normalised(const KoVector3& v)
{
    KoVector3 n = v;
    n.Normalise();
    return n;
}

// Two unit directions perpendicular to n and to each other.
void FixedPerpendiculars(const KoVector3& n, KoVector3& tangent, KoVector3& binormal)
{
    if (std::fabs(n.z) > std::sqrt(0.5f)) {
        const float a = n.y * n.y + n.z * n.z;
        const float k = 1.0f / std::sqrt(a);
        tangent = KoVector3(0.0f, -n.z * k, n.y * k);
        binormal = KoVector3(a * k, -n.x * n.y * k, -n.x * n.z * k);
    } else {
        const float a = n.x * n.x + n.y * n.y;
        const float k = 1.0f / std::sqrt(a);
        tangent = KoVector3(-n.y * k, n.x * k, 0.0f);
        binormal = KoVector3(-n.x * n.z * k, -n.y * n.z * k, a * k);
    }
}

// The spin an impulse gives: full between non-racers, an eighth when one
// side is a racer, and between racers less the more their normal momenta
// differ.
float AngularScale(const EmCollisionResult& result)
{
    const bool racerA = IsRacer(result.m_pObjA);
    const bool racerB = IsRacer(result.m_pObjB);
    if (!racerA && !racerB)
        return 1.0f;
    if (racerA != racerB)
        return kRacerSpinScale;
    KoVector3 mean(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i)
        mean += result.m_points[i].m_normal.m_vDir;
    if (mean.GetLengthSquared().v > kMinAxisLengthSquared)
        mean.Normalise();
    float momentum[2];
    const EmCollisionObject* sides[2] = {result.m_pObjA, result.m_pObjB};
    for (int i = 0; i < 2; ++i) {
        CollidableBody* body = sides[i]->m_pBody;
        body->m_vScaledLinearVelocity = body->m_vLinearVelocity * Dt();
        momentum[i] = mean.DotProduct(body->m_vScaledLinearVelocity).v * body->GetCollidableBodySetupOrDefaults().m_fMass.v;
    }
    float t = (std::fabs(momentum[0] - momentum[1]) - kSpinMomentumStart) / kSpinMomentumRange;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return 1.0f - (1.0f - kRacerSpinScale) * t;
}

// A side's racer frame from the game: the solver moves no racer's frame, so
// a pass asks once for all its points.
struct RacerFrame {
    bool racer = false;
    bool onGround = false;
    KoVector3 up{};
};

void FindRacerFrames(const EmCollisionResult& result, RacerFrame (&frames)[2])
{
    const EmCollisionObject* sides[2] = {result.m_pObjA, result.m_pObjB};
    for (int i = 0; i < 2; ++i) {
        RacerFrame& frame = frames[i];
        frame.racer = IsRacer(sides[i]) &&
                      CollisionGameServices::Get().GetRacerFrame(sides[i]->m_pBody, frame.up, frame.onGround);
    }
}

// Racer contacts rub only along the friction direction nearer the racers'
// up axis, less on the ground or rising, not at all while falling. True
// when it applies, that is when a side is a racer with a frame.
bool AdjustRacerFriction(const EmCollisionResult& result, const RacerFrame (&frames)[2], P& point)
{
    float c = kRacerFriction;
    KoVector3 up(0.0f, 0.0f, 0.0f);
    bool applies = false;
    const EmCollisionObject* sides[2] = {result.m_pObjA, result.m_pObjB};
    for (int i = 0; i < 2; ++i) {
        const RacerFrame& frame = frames[i];
        if (!frame.racer)
            continue;
        applies = true;
        up += frame.up;
        if (frame.onGround) {
            c *= kRacerFrictionScale;
        } else {
            CollidableBody* racer = sides[i]->m_pBody;
            racer->m_vScaledLinearVelocity = racer->m_vLinearVelocity * Dt();
            c = racer->m_vScaledLinearVelocity.y > 0.0f ? c * kRacerFrictionScale : 0.0f;
        }
    }
    if (!applies)
        return false;
    if (up.GetLengthSquared().v > kMinAxisLengthSquared)
        up.Normalise();
    const bool alongTangent =
        std::fabs(point.m_tangent.m_vDir.DotProduct(up).v) > std::fabs(point.m_binormal.m_vDir.DotProduct(up).v);
    point.m_fTangentFriction = alongTangent ? c : 0.0f;
    point.m_fBinormalFriction = alongTangent ? 0.0f : c;
    return true;
}

} // namespace

void BKTPhysics::SolveSetup(EmCollisionResult* result)
{
    const KoFloatInVec dt = Dt();
    Sides sides(*result);
    CollidableBody* bodyA = sides.a;
    CollidableBody* bodyB = sides.b;
    bool preparedA = false, preparedB = false;
    for (uint32_t i = 0; i < result->m_uValidPoints; ++i) {
        P& point = result->m_points[i];
        point.m_fLife += dt.v;
        if (point.m_fPenetration < 0.0f)
            continue;
        if (bodyA == nullptr || bodyA->GetFlag(CollidableBody::kIsStatic))
            point.SetFlag(P::kReactionForA, false);
        if (bodyB == nullptr || bodyB->GetFlag(CollidableBody::kIsStatic))
            point.SetFlag(P::kReactionForB, false);
        if (point.GetFlag(P::kReactionForA) && !preparedA) {
            bodyA->PrepareForCollisionResponse();
            preparedA = true;
        }
        if (point.GetFlag(P::kReactionForB) && !preparedB) {
            bodyB->PrepareForCollisionResponse();
            preparedB = true;
        }
        KoVector3 v;
        KoVector3Lanes::Store(v, RelativeVelocity(sides, point));
        const KoVector3& n = point.m_normal.m_vDir;
        const float vn = n.DotProduct(v).v;
        const float k = Denominator(sides, point, n);
        point.m_normal.m_fInvDenominator = k != 0.0f ? 1.0f / k : 0.0f;
        // Each step's impulse starts from nothing (a stack's from a share of
        // the last step's, applied by WarmStart). A point found again keeps
        // the total of the steps before, which is not applied again this
        // step: clamping against it would let the contact pull the bodies
        // together.
        point.m_fWarmImpulse = point.m_normal.m_fAccumulatedImpulse.v;
        point.m_normal.m_fAccumulatedImpulse = 0.0f;

        // The collision pass measured the overlap where this step's move
        // took the bodies; the reacting ones go back and travel it again,
        // so what counts is the overlap where they start.
        const float start = point.m_fPenetration + ReactingNormalMove(sides, point);
        if (point.GetFlag(P::kReactionForA) && start > bodyA->m_fDeepestOverlap)
            bodyA->m_fDeepestOverlap = start;
        if (point.GetFlag(P::kReactionForB) && start > bodyB->m_fDeepestOverlap)
            bodyB->m_fDeepestOverlap = start;
        const float bounce = -vn > kRestingSpeed ? point.m_fRestitution * -vn : 0.0f;
        point.m_fRestitutionImp = bounce > 0.0f ? bounce : 0.0f;
        point.m_fPushImpulse = 0.0f;
        const float startSpeed = start / dt.v;
        if (point.GetFlag(P::kIgnorePenError))
            point.m_fPenetrationImp = 0.0f;
        else if (start < 0.0f)
            // Apart at the start, touching within the step: the pose closes
            // the gap the velocities no longer cross, and the stretch the
            // bounce would have carried it back from the surface.
            point.m_fPenetrationImp = startSpeed * (point.m_fRestitutionImp > 0.0f ? 1.0f + point.m_fRestitution : 1.0f);
        else
            point.m_fPenetrationImp = point.m_fRestitutionImp > startSpeed ? 0.0f : c_fPenetrationTol * startSpeed;

        const KoVector3 vt = v - n * n.DotProduct(v);
        const float speed = vt.GetLength().v;
        bool fixed = !(speed > kMinTangentialSpeed);
        if (!fixed) {
            point.m_tangent.m_vDir = vt / KoFloatInVec(speed);
            const KoVector3 across = point.m_tangent.m_vDir.CrossProduct(n);
            fixed = !(across.GetLengthSquared().v > 0.0f);
            if (!fixed)
                point.m_binormal.m_vDir = Normalised(across);
        }
        if (fixed)
            FixedPerpendiculars(n, point.m_tangent.m_vDir, point.m_binormal.m_vDir);
        for (EmCollisionImpulse* friction : {&point.m_tangent, &point.m_binormal}) {
            const float d = Denominator(sides, point, friction->m_vDir);
            friction->m_fInvDenominator = d > 0.0f ? 1.0f / d : 0.0f;
            friction->m_fAccumulatedImpulse = 0.0f;
        }
    }
}

void BKTPhysics::SolveNormal(EmCollisionResult* result)
{
    const KoFloatInVec scale = AngularScale(*result);
    Sides sides(*result);
    for (uint32_t k = 0; k < result->m_uValidPoints; ++k) {
        const uint32_t i = g_bBackwards ? result->m_uValidPoints - 1 - k : k;
        P& point = result->m_points[i];
        if (!Solvable(point))
            continue;
        const Lanes n = KoVector3Lanes::Load(point.m_normal.m_vDir);
        const float invDenominator = point.m_normal.m_fInvDenominator.v;
        const float vn = KoVector3Lanes::Dot(n, RelativeVelocity(sides, point));
        const float old = point.m_normal.m_fAccumulatedImpulse.v;
        const float total = std::max(0.0f, old + invDenominator * (point.m_fRestitutionImp - vn));
        point.m_normal.m_fAccumulatedImpulse = total;
        if (total != old)
            ApplyImpulse(sides, point, _mm_mul_ps(n, KoVector3Lanes::Splat(total - old)), 0, scale);

        // The penetration correction, on the push velocities alone: it only
        // separates, except that a gap the pose must close only pulls.
        const float push = KoVector3Lanes::Dot(n, RelativePushVelocity(sides, point));
        const float oldPush = point.m_fPushImpulse;
        const float step = oldPush + invDenominator * (point.m_fPenetrationImp - push);
        const float totalPush = point.m_fPenetrationImp < 0.0f ? std::min(0.0f, step) : std::max(0.0f, step);
        point.m_fPushImpulse = totalPush;
        if (totalPush != oldPush)
            ApplyPush(sides, point, _mm_mul_ps(n, KoVector3Lanes::Splat(totalPush - oldPush)), scale);
    }
}

void BKTPhysics::SolveFriction(EmCollisionResult* result)
{
    Sides sides(*result);
    CollidableBody* bodyA = sides.a;
    CollidableBody* bodyB = sides.b;
    RacerFrame frames[2];
    bool framesFound = false;
    for (uint32_t i = 0; i < result->m_uValidPoints; ++i) {
        P& point = result->m_points[i];
        if (!Solvable(point) || (point.m_fTangentFriction.v == 0.0f && point.m_fBinormalFriction.v == 0.0f))
            continue;
        if (!framesFound) {
            FindRacerFrames(*result, frames);
            framesFound = true;
        }
        const bool racer = AdjustRacerFriction(*result, frames, point);
        const struct {
            EmCollisionImpulse& impulse;
            float mu;
        } directions[2] = {{point.m_tangent, point.m_fTangentFriction.v}, {point.m_binormal, point.m_fBinormalFriction.v}};
        for (const auto& [impulse, mu] : directions) {
            const float normalImpulse = point.m_normal.m_fAccumulatedImpulse.v;
            if (!(normalImpulse > 0.0f))
                continue;
            const Lanes d = KoVector3Lanes::Load(impulse.m_vDir);
            const Lanes linearA = LinearVelocity(bodyA);
            const Lanes linearB = LinearVelocity(bodyB);
            const Lanes spinA = _mm_sub_ps(VelocityAt(bodyA, point.m_vRelOnA), linearA);
            const Lanes spinB = _mm_sub_ps(VelocityAt(bodyB, point.m_vRelOnB), linearB);
            const float rw = KoVector3Lanes::Dot(_mm_sub_ps(spinA, spinB), d);
            const float rl = KoVector3Lanes::Dot(_mm_sub_ps(linearA, linearB), d);
            const float limit = mu * normalImpulse;
            if (racer && mu > 0.0f && g_bDampRacerSlides) {
                // The racer's sliding is damped directly; the impulse below
                // then only turns.
                const Lanes slide = _mm_mul_ps(d, KoVector3Lanes::Splat(rl * mu));
                if (point.GetFlag(P::kReactionForA))
                    KoVector3Lanes::Store(bodyA->m_vLinearVelocity,
                                          _mm_sub_ps(KoVector3Lanes::Load(bodyA->m_vLinearVelocity), slide));
                if (point.GetFlag(P::kReactionForB))
                    KoVector3Lanes::Store(bodyB->m_vLinearVelocity,
                                          _mm_add_ps(KoVector3Lanes::Load(bodyB->m_vLinearVelocity), slide));
            }
            // A racer's impulse answers the turning slip only (its sliding
            // was damped above); any other contact's answers the whole slip,
            // so that the spin the normal impulses leave cannot turn into a
            // slide that nothing stops.
            const float slip = racer ? rw : rw + rl;
            const float old = impulse.m_fAccumulatedImpulse.v;
            float total = old - slip * impulse.m_fInvDenominator.v;
            total = total < -limit ? -limit : total > limit ? limit : total;
            impulse.m_fAccumulatedImpulse = total;
            const float applied = total - old;
            if (applied == 0.0f)
                continue;
            ApplyImpulse(sides, point, _mm_mul_ps(d, KoVector3Lanes::Splat(applied)), racer ? 1 : 0, 1.0f);
        }
    }
}

void BKTPhysics::SolveConstraints(EmCollisionResultPairManager* results)
{
    const uint32_t count = results->GetNumPairs();
    // Every result with a point, in slot order, whose stack height (0 for
    // a result in no stack) `pick` accepts.
    auto each = [&](auto pick, auto pass) {
        for (uint32_t slot = 0; slot < count; ++slot) {
            EmCollisionResult* result = results->GetResult(results->GetPair(slot));
            if (result != nullptr && result->m_uValidPoints > 0 &&
                !EmCollisionWorld::RestingTogether(result->m_pObjA, result->m_pObjB) && pick(result->m_uStackHeight))
                pass(result);
        }
    };
    const auto all = [](uint32_t) { return true; };
    const auto apart = [](uint32_t stack) { return stack == 0; };
    each(all, SolveSetup);
    ContactIslands::MarkStacks(*results);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        g_bBackwards = iteration % 2 != 0;
        g_bDampRacerSlides = iteration < kRacerSlideIterations;
        each(apart, SolveNormal);
        each(apart, SolveFriction);
    }
    g_bDampRacerSlides = true;
    // Stacks: warm-started, and more iterations the taller they stand.
    uint32_t tallest = 0;
    each([&tallest](uint32_t stack) { tallest = stack > tallest ? stack : tallest; return stack != 0; }, WarmStart);
    for (int iteration = 0; iteration < StackIterations(tallest); ++iteration) {
        g_bBackwards = iteration % 2 != 0;
        const auto solving = [iteration](uint32_t stack) { return stack != 0 && iteration < StackIterations(stack); };
        each(solving, SolveNormal);
        each(solving, SolveFriction);
    }
    g_bBackwards = false;
}

int BKTPhysics::StackIterations(uint32_t height)
{
    return height >= 3 ? kIterations + kStackIterationsPerHeight * static_cast<int>(height - 2) : 0;
}

void BKTPhysics::WarmStart(EmCollisionResult* result)
{
    const KoFloatInVec scale = AngularScale(*result);
    Sides sides(*result);
    for (uint32_t i = 0; i < result->m_uValidPoints; ++i) {
        P& point = result->m_points[i];
        if (!Solvable(point) || !(point.m_fWarmImpulse > 0.0f))
            continue;
        const float warm = point.m_fWarmImpulse * kWarmStart;
        point.m_normal.m_fAccumulatedImpulse = warm;
        ApplyImpulse(sides, point, _mm_mul_ps(KoVector3Lanes::Load(point.m_normal.m_vDir), KoVector3Lanes::Splat(warm)), 0,
                     scale);
    }
}
