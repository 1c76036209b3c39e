#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/maths/KoTrigLookup.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/ItemMotionMaths.h"
#include "racer/Racer.h"
#include "resources/ItemSetup.h"
#include "track/Circuit.h"
#include "track/NavData.h"
#include "track/NavRacingLineLocation.h"
#include "track/NavRacingLineTracker.h"

namespace {

using namespace ItemMotion;

constexpr float kTrackWidthMin = 0.05f;
constexpr float kTrackWidthMax = 0.95f;
constexpr float kTrackWidthDrift = 0.005f; // per step
constexpr float kSteerShare = 0.1f;        // share of the turn toward the racing line taken per step
constexpr float kCreditLaunchGrace = 0.5f; // seconds of life left when a credit stops ignoring its launcher
constexpr uint32_t kCorkscrewRocket = 0x63A9D61E; // "Missile_Drovik"
constexpr uint32_t kTrackGlider = 0xD0D38B75;     // flies along the track's up, not on its road

// The locals one step shares between a kind and the common tail.
struct MoveStep {
    KoVector3 newPosition;
    bool followGround;
    bool reboundAllowed = false;
    bool faceDirection = true;
    bool keepAboveGround = false;
    bool stopOnKeepAboveGround = false;
};

} // namespace

// The kinds as one table from name hash to step: a kind that ends with the
// common tail returns true.
struct ItemMovementKinds {
    using Step = bool (*)(Item& item, const ItemSetup& setup, MoveStep& s);

    static void RampUp(Item& i, const ItemSetup& setup)
    {
        if (i.m_fSpeed.v < i.m_fMaxSpeed.v)
            i.m_fSpeed = KoFloatInVec(std::min(i.m_fSpeed.v + setup.m_fAcceleration * Dt(), i.m_fMaxSpeed.v));
    }

    static bool None(Item&, const ItemSetup&, MoveStep&) { return false; }

    static bool Straight(Item& i, const ItemSetup& setup, MoveStep& s)
    {
        if (i.GetFlag(CollidableBody::kForceToRest))
            return false;
        RampUp(i, setup);
        // m_fSpeed, like every item speed, is a distance a logic step.
        i.m_vLinearVelocity = VelocityOfStep(Direction(i.m_vLinearVelocity) * i.m_fSpeed.v);
        KoVector3 up;
        if (setup.m_uUniqueObjectNameHash == kTrackGlider && i.GetTrackUpAtTracker(&up)) {
            s.followGround = false;
            s.faceDirection = false;
            s.keepAboveGround = true;
            s.stopOnKeepAboveGround = true;
            if (setup.m_fMass.v > 0.0f)
                i.m_vLinearVelocity = i.m_vLinearVelocity - up * (Dt() * setup.m_fMass.v);
            if (i.m_vLinearVelocity.CrossProduct(up).GetLengthSquared().v > kEpsilon) {
                i.m_qRotation = Item::LevelledRotation(i.m_vLinearVelocity, up);
                i.m_bWorldTransformDirty = true;
            }
        }
        s.newPosition = s.newPosition + i.m_vLinearVelocity * Dt();
        i.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        s.reboundAllowed = setup.m_bAllowRebound;
        return true;
    }

    static bool StraightLine(Item& i, const ItemSetup&, MoveStep& s)
    {
        s.newPosition = s.newPosition + i.m_vLinearVelocity * Dt();
        s.faceDirection = true;
        s.keepAboveGround = true;
        i.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        return true;
    }

    static bool TrackFollow(Item& i, const ItemSetup& setup, MoveStep& s)
    {
        RampUp(i, setup);
        if (!Circuit::ms_bIsArena && i.m_pNavTracker != nullptr)
            s.followGround = i.UpdateHomingMissileFollowRacingLine(i.m_pNavTracker->GetBestValidRacingLine(), &setup,
                                                                    i.m_fTrackWidth, s.followGround);
        i.m_vLinearVelocity = VelocityOfStep(Direction(i.m_vLinearVelocity) * i.m_fSpeed.v);
        s.newPosition = s.newPosition + i.m_vLinearVelocity * Dt();
        s.faceDirection = true;
        i.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        return true;
    }

    static bool PhysicsOnly(Item& i, const ItemSetup&, MoveStep&)
    {
        i.m_vScaledLinearVelocity = i.m_vLinearVelocity * Dt();
        return true;
    }

    static bool Credit(Item& i, const ItemSetup&, MoveStep&)
    {
        if (i.m_fLifeSpanRemaining > kCreditLaunchGrace)
            i.SetLaunchRacer(nullptr);
        return false;
    }

    static constexpr std::pair<uint32_t, Step> kKinds[] = {
        {Item::kMove_StraightLine, StraightLine}, // 0xF13603B5 (kept in hash order)
        {Item::kMove_Credit, Credit},             // 0xD7C128B7
        {Item::kMove_Straight, Straight},         // 0xE5D85918
        {Item::kMove_None, None},                 // 0xB6C6A644
        {Item::kMove_Still, None},                // 0xB4F4A25B
        {Item::kMove_PhysicsOnly, PhysicsOnly},   // 0x704973F2
        {Item::kMove_TrackFollow, TrackFollow},   // 0x29EAB075
    };

    static Step Find(uint32_t hash)
    {
        for (const auto& [kind, step] : kKinds)
            if (kind == hash)
                return step;
        return nullptr;
    }
};

void Item::DriftTrackWidth()
{
    if (!Get(kTrackWidthReturnToCentre) && m_pTargetRacer == nullptr && m_pTargetedItem == nullptr)
        return;
    const NavRacingLineTracker* tracker = m_pTargetRacer != nullptr    ? m_pTargetRacer->GetRacingLineTracker()
                                          : m_pTargetedItem != nullptr ? m_pTargetedItem->m_pNavTracker
                                                                       : nullptr;
    float goal = 0.5f;
    if (tracker != nullptr && tracker->GetBestValidRacingLine() != nullptr && tracker->GetBestValidLocation() != nullptr)
        goal = std::clamp(tracker->GetBestValidLocation()->m_fAcrossSeg, kTrackWidthMin, kTrackWidthMax);
    if (m_fTrackWidth < goal)
        m_fTrackWidth = std::min(m_fTrackWidth + kTrackWidthDrift, goal);
    else
        m_fTrackWidth = std::max(m_fTrackWidth - kTrackWidthDrift, goal);
    m_fTrackWidth = std::clamp(m_fTrackWidth, kTrackWidthMin, kTrackWidthMax);
}

void Item::UpdateMovement(uint32_t movementTypeHash)
{
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr)
        return;
    const uint32_t kind = movementTypeHash != 0 ? movementTypeHash : setup->m_uMovementTypeHash;
    const ItemMovementKinds::Step step = ItemMovementKinds::Find(kind);
    if (step == nullptr)
        return;
    DriftTrackWidth();
    MoveStep s{m_vPosition, setup->m_bFollowGround};
    if (!step(*this, *setup, s))
        return;

    if (s.followGround) {
        m_vPosition = s.newPosition;
        ForceToGround(true, true, !s.reboundAllowed, false);
    } else {
        SetPosition(s.newPosition);
        if (s.keepAboveGround && KeepAboveGround(false) && s.stopOnKeepAboveGround) {
            m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
            m_fSpeed = KoFloatInVec(0.0f);
            m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        }
    }
    if (s.faceDirection) {
        m_vScaledLinearVelocity = m_vLinearVelocity * Dt();
        m_qRotation = LevelledRotation(m_vScaledLinearVelocity, m_vGroundContactNormal);
    }
    m_bWorldTransformDirty = true;
}

bool Item::UpdateHomingMissileFollowRacingLine(Viff::NavData::NavRacingLine* racingLine, const ItemSetup* setup,
                                               float targetTrackAcross, bool followGround)
{
    if (m_pNavTracker == nullptr || racingLine == nullptr || setup == nullptr)
        return followGround;
    const float dt = Dt();
    m_pNavTracker->SetFixedRacingLine(racingLine);
    m_pNavTracker->UpdatePosition(m_vPosition);

    const float ahead = Get(kFiredBackDownTrack) ? -m_fHomingDistanceToCheck : m_fHomingDistanceToCheck;
    NavRacingLineLocation lookAhead;
    m_pNavTracker->GetPointDownRacingLine(ahead, &lookAhead, nullptr, nullptr, false);
    KoVector3 normal;
    const KoVector3 point = lookAhead.GetPositionOnRacinglineSurface(targetTrackAcross, &normal);
    m_vGroundContactNormal = normal;

    const KoVector3 step = m_vLinearVelocity * dt;
    const KoVector3 move = UnitOrZero(step);
    if (setup->m_uUniqueObjectNameHash == kCorkscrewRocket) {
        // A descending corkscrew that opens up over the first second.
        const float setupLife = setup->m_bHasLifespanTime ? setup->m_fLifespanTime : 0.0f;
        const float u = std::clamp(setupLife - m_fLifeSpanRemaining, 0.0f, 1.0f);
        const float phase = m_fLifeSpanRemaining * m_fTimeScale;
        const float r = m_fOffsetRadius;
        // Flying along the normal leaves no side axis: the spiral is then
        // only up and down rather than a normalised zero (not a number).
        const KoVector3 sideAxis = normal.CrossProduct(step);
        const KoVector3 side =
            sideAxis.GetLengthSquared().v > kEpsilon ? sideAxis.GetNormalised() : KoVector3(0.0f, 0.0f, 0.0f);
        const KoVector3 spiral = normal * (r * KoSinLookup(phase) * u) + side * (r * KoCosLookup(phase) * u);
        const KoVector3 target = point + normal * (m_fFollowGroundOffset.v * std::max(m_fLifeSpanRemaining, 1.0f)) + spiral;
        const KoVector3 toTarget = Direction(target - m_vPosition);
        m_vLinearVelocity = VelocityOfStep((move * (1.0f - u) + toTarget * u) * m_fSpeed.v);
        return false;
    }
    const KoVector3 target = point + normal * (m_fFollowGroundOffset.v + m_fOffsetRadius);
    const KoVector3 toTarget = Direction(target - m_vPosition);
    m_vLinearVelocity = VelocityOfStep(move + (toTarget - step) * kSteerShare);
    return followGround;
}
