/*
 * Fires a set of rays ahead of the racer, each looping through firing, cooling down and ready, and
 * spins out the racers they lock on to. Every update first lists the racers in range, then steps
 * each ray, which picks its target from that list as it fires and hits it during the cool-down. A
 * count of firing rays per racer, shared by all rays, limits how many may pick the same one.
 * OnBeginRevenge resets this state and starts the rays out of step with each other.
 */
#include "specialmoves/ranged/Revenge_Gizmar.h"

#include <algorithm>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/random/MTRandom.h"
#include "framework/MessageManager.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"

// A full cycle takes about 0.75 s: 0.5 s of firing, then a cool-down of 0.25 s in which the hit
// can land.
const KoFloatInVec KRAX_Ray::ms_fvLifetime{0.5f};
const KoFloatInVec KRAX_Ray::ms_fvCooldown{0.25f};
const KoFloatInVec Revenge_Gizmar::ms_fvTargetRange{80.0f};

namespace {

// A racer that cannot be hit now: protected, just respotted, or in the
// middle of a large collision.
bool GizmarCannotHit(const Racer& racer)
{
    return racer.IsInvulnerable() || racer.m_bLargeCollision;
}

} // namespace

void Revenge_Gizmar::AimAtRandom(KRAX_Ray& ray)
{
    // Draws in a fixed order, so every console aims alike.
    const float d1 = RandGame.getRandMT_float();
    const float d2 = RandGame.getRandMT_float();
    // At most 0.5 to a side for 1 ahead, about 27 degrees. The draws sit in named variables
    // because C++ leaves the order in which arguments are evaluated open.
    ray.m_vLocalDirection = KoVector3(d2 - 0.5f, d1 - 0.5f, 1.0f).GetNormalised();
    const float d3 = RandGame.getRandMT_float();
    const float d4 = RandGame.getRandMT_float();
    // Not normalised, so the point is always 80 m ahead and at most 40 m off on the other axes: d3
    // at 0.5 and d4 at 1 give (40, 0, 80).
    ray.m_vLocalTargetPos = KoVector3(d4 - 0.5f, d3 - 0.5f, 1.0f) * ms_fvTargetRange;
}

void Revenge_Gizmar::ClearTargets()
{
    std::fill(std::begin(m_pInRangeRacers), std::end(m_pInRangeRacers), nullptr);
    m_uiNumInRangeRacers = 0;
    std::fill(std::begin(m_iRaysOnRacer), std::end(m_iRaysOnRacer), 0);
}

void Revenge_Gizmar::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    ClearTargets();
    const float cycle = KRAX_Ray::ms_fvLifetime.v + KRAX_Ray::ms_fvCooldown.v;
    for (KRAX_Ray& ray : m_rays) {
        AimAtRandom(ray);
        // Spreads the rays over the cycle: t at 0.3 starts one firing at age 0.3, and t at 0.6
        // starts one cooling down at age 0.1.
        const float t = RandGame.getRandMT_float() * cycle;
        // Must be dropped along with the counts that ClearTargets zeroed: an old target would take
        // its count to -1 when the firing ends.
        ray.m_pRacerTargetOverride = nullptr;
        if (t >= cycle) {
            ray.m_eState = KRAX_Ray::kReady;
            ray.m_fvAge = 0.0f;
        } else if (t > KRAX_Ray::ms_fvLifetime.v) {
            ray.m_eState = KRAX_Ray::kCoolingDown;
            ray.m_fvAge = t - KRAX_Ray::ms_fvLifetime.v;
        } else {
            ray.m_eState = KRAX_Ray::kFiring;
            ray.m_fvAge = t;
        }
    }
}

// Leaves m_iRaysOnRacer alone, since rays keep their targets from step to step while this list is
// built anew.
void Revenge_Gizmar::FindRacersInRange()
{
    std::fill(std::begin(m_pInRangeRacers), std::end(m_pInRangeRacers), nullptr);
    m_uiNumInRangeRacers = 0;
    const RaceManager* race = RaceManager::s_pInstance;
    Racer* owner = m_pParentRacer;
    if (race == nullptr)
        return;
    const KoVector3 forward = owner->GetWorldTransform().GetRowZ().AsKoVector3().SafeGetNormalised();
    const uint32_t count = std::min(race->GetNumActiveRacers(), kMaxTargets);
    for (uint32_t i = 0; i < count; ++i) {
        Racer* racer = race->GetRacer(i);
        if (racer == nullptr || racer == owner || GizmarCannotHit(*racer))
            continue;
        const KoVector3 to = racer->m_vPosition - owner->m_vPosition;
        const float distance = to.GetLength().v;
        // The dot product is the distance times the cosine of the angle, so scaling the limit by
        // the distance avoids a division. A racer at the very same point has no direction and is
        // left out.
        if (distance < ms_fvTargetRange.v && distance > 0.0f &&
            forward.DotProduct(to).v >= kAheadCosine * distance)
            m_pInRangeRacers[m_uiNumInRangeRacers++] = racer;
    }
}

// One step can take a ray through two states: when firing ends the hit is tried at once, and when
// the cool-down ends the ray aims and fires again at once. Ages restart at 0, dropping any
// overshoot.
void Revenge_Gizmar::UpdateRay(uint32_t index, const KoFloatInVec& dt)
{
    KRAX_Ray& ray = m_rays[index];
    if (ray.m_eState != KRAX_Ray::kReady) {
        ray.m_fvAge = ray.m_fvAge.v + dt.v;
        if (ray.m_eState == KRAX_Ray::kFiring && ray.m_fvAge.v > KRAX_Ray::ms_fvLifetime.v) {
            ray.m_eState = KRAX_Ray::kCoolingDown;
            ray.m_fvAge = 0.0f;
            // Only firing rays are counted, so the place is given back here, while the pointer
            // stays for the hit during the cool-down.
            if (Racer* target = ray.m_pRacerTargetOverride; target != nullptr && target->m_uRacerID < kMaxTargets)
                --m_iRaysOnRacer[target->m_uRacerID];
        } else if (ray.m_eState == KRAX_Ray::kCoolingDown && ray.m_fvAge.v > KRAX_Ray::ms_fvCooldown.v) {
            ray.m_eState = KRAX_Ray::kReady;
            ray.m_fvAge = 0.0f;
        }
    }
    // Every cool-down step tries the hit: a spin-out protects the racer,
    // so it lands once.
    if (ray.m_eState == KRAX_Ray::kCoolingDown) {
        if (Racer* target = ray.m_pRacerTargetOverride; target != nullptr && !GizmarCannotHit(*target)) {
            target->SpinOut(true);
            MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, target, 0, 1);
        }
    }
    if (ray.m_eState != KRAX_Ray::kReady)
        return;
    AimAtRandom(ray);
    ray.m_fvAge = 0.0f;
    ray.m_eState = KRAX_Ray::kFiring;
    // A ray that finds no target below still fires along its random aim, but hits nobody.
    ray.m_pRacerTargetOverride = nullptr;
    if (m_uiNumInRangeRacers == 0)
        return;
    // Shares the rays out by index: with 3 racers listed, rays 0 and 3 take the first and ray 1
    // the second. If that racer already has its full number of rays, no other is tried.
    Racer* candidate = m_pInRangeRacers[index % static_cast<uint32_t>(m_uiNumInRangeRacers)];
    if (m_iRaysOnRacer[candidate->m_uRacerID] < kMaxRaysOnRacer) {
        ray.m_pRacerTargetOverride = candidate;
        ++m_iRaysOnRacer[candidate->m_uRacerID];
    }
}

void Revenge_Gizmar::UpdateRevenge(const KoFloatInVec& dt)
{
    // FindRacersInRange uses the owner without a check, so this test has to come first.
    if (m_pParentRacer == nullptr)
        return;
    FindRacersInRange();
    for (uint32_t i = 0; i < kNumRays; ++i)
        UpdateRay(i, dt);
}

void Revenge_Gizmar::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    ClearTargets();
}

void Revenge_Gizmar::DebugRender()
{
    constexpr uint32_t kRayColour = 0x00FFFFFFu;
    constexpr int kSamples = 20; // the spline sampled every 0.05
    if (m_pParentRacer == nullptr)
        return;
    const KoMatrix44& frame = m_pParentRacer->GetWorldTransform();
    const KoVector3 start = m_pParentRacer->m_vPosition;
    for (const KRAX_Ray& ray : m_rays) {
        if (ray.m_eState != KRAX_Ray::kFiring)
            continue;
        // A locked ray ends at its target's current position; the others end at a point held in
        // the owner's frame, which turns with the kart.
        const KoVector3 end = ray.m_pRacerTargetOverride != nullptr ? ray.m_pRacerTargetOverride->m_vPosition
                                                                    : ray.m_vLocalTargetPos.MatrixMultiply(frame);
        // Leaves the racer along the ray's direction, then bends onto the
        // aim: a cubic through the start, a point a third of the way out
        // along the direction, and the end twice.
        const KoVector3 out = start + ray.m_vLocalDirection.MatrixMultiply33(frame) * ((end - start).GetLength() / 3.0f);
        KoVector3 from = start;
        for (int i = 1; i <= kSamples; ++i) {
            const float t = static_cast<float>(i) / kSamples;
            const float u = 1.0f - t;
            // The weights add up to 1: at t 0.5 they are 0.125, 0.375 and 0.5, the last joining
            // both end terms.
            const KoVector3 to = start * (u * u * u) + out * (3.0f * u * u * t) + end * (3.0f * u * t * t + t * t * t);
            Debug_DrawLine3D(from, to, kRayColour, kRayColour);
            from = to;
        }
    }
}
