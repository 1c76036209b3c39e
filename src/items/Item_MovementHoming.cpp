/*
 * Steers homing items for one logic step and chooses what they chase. Both moves bend
 * m_vLinearVelocity, either along a racing line through UpdateHomingMissileFollowRacingLine or
 * straight at the target, rescale it to m_fSpeed and add it to the step's newPosition. The rocket
 * sets its own target on the spot. The other move checks its target, looks for a new one and posts
 * a request through SendChangeTarget, so m_pTargetRacer and m_pTargetedItem are read here but not
 * written. Target searches use signed track distance on a circuit and straight-line distance in an
 * arena.
 */
#include <algorithm>
#include <cmath>

#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/ItemMotionMaths.h"
#include "objects/BKTDynamicObject.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/ItemSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

// The homing kinds: the special move's rocket, which locks on by itself,
// and the network-safe weapon, whose target changes go out as gameplay
// events and take effect only when they come back.

namespace {

using namespace ItemMotion;

constexpr uint32_t kNetItemChannel = 0x4000;
constexpr float kRocketGrowth = 5.0f;       // extra scale it reaches
constexpr float kRocketLockRange = 120.0f;  // metres along the track
constexpr float kApproachRange = 32.0f;     // metres within which a rocket closes straight in
// A cosine of -2/3 is about 132 degrees between the step and the way to the target, so a rocket
// passing beside its target keeps the lock until it is heading well away.
constexpr float kReleaseCos = -2.0f / 3.0f; // a step this far from the target lets it go
constexpr float kHomingRange = 100.0f;      // metres
// Cosine limits handed to the racer searches with the item's forward axis: 0.7 is about 46
// degrees, 0.75 about 41.
constexpr float kArenaConeCos = 0.7f;
constexpr float kTrackConeCos = 0.75f;
constexpr float kItemTargetMin = 40.0f;
constexpr float kItemTargetMax = 125.0f;
constexpr uint32_t kScreenFlipRocket = 0xD86D4D61; // "Rocket_Screen_Flip": never turns on items
constexpr uint32_t kScoreTypeItemTargets = 27;     // the mission's score counts items shot
constexpr float kFollowRacerBeyond = 30.0f;        // metres: further from a racer, follow the line
constexpr float kFollowItemBeyond = 75.0f;
// Multiplied by dt before use, because speeds here are distances a step: with dt at 1/60 it gives
// about 4.63 metres.
constexpr float kCloseInTopSpeed = 277.778f;       // metres a second
// These gains are divisors: a step closes 1/gain of the gap between the current step and the aim,
// so 3 turns in harder than 10.
constexpr float kCloseGainNear = 3.0f;
constexpr float kCloseGainFar = 10.0f;
constexpr float kCloseNearDist = 10.0f;
constexpr float kCloseBlendDist = 30.0f;
constexpr float kWaitSlerp = 0.1f;
constexpr float kTargetItemCos = 0.75f;
constexpr float kParentAcrossMin = 0.05f;
constexpr float kParentAcrossMax = 0.95f;

bool CarViewerActive()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr && race->IsCarViewerActive();
}

} // namespace

// Keeps a lock until the release test near the end clears it, and searches again on the next step.
// The steering order matters: follow a line, rescale to m_fSpeed, then mix in the direct pull,
// which is applied after the rescaling and so is not held to m_fSpeed.
bool Item::Move_HomingDrovik(const ItemSetup& setup, ItemMoveStep& s)
{
    const float dt = Dt();
    RampSpeed(setup, m_fMaxSpeed.v, true);
    const float lifespan = setup.m_bHasLifespanTime ? setup.m_fLifespanTime : 0.0f;
    // Goes from 0 at launch to 1 after kGrowSeconds of life and then stays there. Halfway, u is
    // 0.5 and the scale is 1 + 5 * 0.5 = 3.5. Without a lifespan in the setup the difference is
    // not above zero while m_fLifeSpanRemaining is zero or more, so the scale stays 1.
    const float u = std::clamp(lifespan - m_fLifeSpanRemaining, 0.0f, kGrowSeconds) / kGrowSeconds;
    const float scale = 1.0f + kRocketGrowth * u;
    m_vScale = KoVector3(scale, scale, scale);
    s.followGround = false;
    s.faceDirection = true;
    // With no tracker there is no line to follow and no track distance to search from, so the
    // rocket flies straight on at its present velocity.
    if (m_pNavTracker == nullptr) {
        s.newPosition = s.newPosition + m_vLinearVelocity * dt;
        return true;
    }
    const RaceManager* race = RaceManager::s_pInstance;
    if (m_pTargetRacer == nullptr && race != nullptr && !race->IsCarViewerActive()) {
        float trackDist = m_pNavTracker->GetTrackDist();
        // Off any valid racing line, the nearest waypoint's track distance stands in for the
        // tracker's.
        if (m_pNavTracker->GetBestValidRacingLine() == nullptr && m_pNearestWaypoint != nullptr)
            trackDist = m_pNearestWaypoint->m_fTrackDist;
        float best = kRocketLockRange;
        // Racers another item already homes on are not offered.
        Racer* racer = race->GetNearestRacerTrackDist(trackDist, nullptr, m_pLaunchRacer, Get(kFiredBackDownTrack) ? 1 : 2,
                                                      best, true, this, false, nullptr, nullptr);
        if (racer != nullptr)
            SetTargetRacer(racer, false);
    }
    // Null both without a target and for a target that has no tracker; either way the rocket
    // follows its own line.
    NavRacingLineTracker* targetTracker = m_pTargetRacer != nullptr ? m_pTargetRacer->GetRacingLineTracker() : nullptr;
    if (targetTracker == nullptr) {
        const NavRacingLineLocation* own = m_pNavTracker->GetBestValidLocation();
        // As the rocket grows, its place across the track slides from where it is now to
        // m_fTrackWidth. With across 0.2, m_fTrackWidth 0.5 and u 0.5 it steers for 0.35. With no
        // valid location both ends of the mix are m_fTrackWidth.
        const float across = own != nullptr ? own->m_fAcrossSeg : m_fTrackWidth;
        UpdateHomingMissileFollowRacingLine(m_pNavTracker->GetBestValidRacingLine(), &setup,
                                            u * m_fTrackWidth + (1.0f - u) * across, false);
    } else {
        const NavRacingLineLocation* theirs = targetTracker->GetBestValidLocation();
        const float blend = GameTime::ms_fLastFrameTime;
        const float across = theirs != nullptr ? theirs->m_fAcrossSeg : m_fTrackWidth;
        UpdateHomingMissileFollowRacingLine(targetTracker->GetBestValidRacingLine(), &setup,
                                            m_fTrackWidth * (1.0f - blend) + across * blend, false);
    }
    // m_fSpeed is the distance a logic step here.
    m_vLinearVelocity = VelocityOfStep(UnitOrZero(m_vLinearVelocity * dt) * m_fSpeed.v);

    // The final approach and the release test both measure from the rendered vehicle, so a target
    // with no model is neither closed on directly nor let go here.
    const BKTDynamicObject* model = m_pTargetRacer != nullptr && m_pTargetRacer->m_pRenderComponent != nullptr
                                        ? m_pTargetRacer->m_pRenderComponent->GetVehicleModel()
                                        : nullptr;
    if (model != nullptr) {
        const KoVector3 toModel = model->m_vPosition - m_vPosition;
        const float d = toModel.GetLength().v;
        if (d < kApproachRange) {
            // Despite its name this is nearness: 0 at 32 metres and 1 at the model. At 16 metres
            // it is 0.5, squared 0.25, so three quarters of the line-following step remain and
            // toModel is added times a quarter of m_fSpeed. toModel keeps its full length, so the
            // pull also depends on the distance.
            const float far = 1.0f - d / kApproachRange;
            const KoVector3 step = m_vLinearVelocity * dt * (1.0f - far * far) + toModel * (m_fSpeed.v * far * far);
            m_vLinearVelocity = VelocityOfStep(step);
        }
        // Letting go affects the next step's search; the velocity worked out above still moves the
        // rocket this step.
        if (UnitOrZero(m_vLinearVelocity * dt).DotProduct(Direction(toModel)).v < kReleaseCos)
            SetTargetRacer(nullptr, false);
    }
    s.newPosition = s.newPosition + m_vLinearVelocity * dt;
    return true;
}

// Posts a request to change target and leaves the target pointers alone. A targetID of kNone asks
// for the target to be cleared. The expire value travels only in the racer event and is ignored
// when item is true.
void Item::SendChangeTarget(bool item, uint16_t targetID, bool expire)
{
    // Counted before the checks below, so the count also rises when there is no event manager or
    // no event could be created.
    ++m_uChangeTargetCount;
    const RaceManager* race = RaceManager::s_pInstance;
    DeterministicEventManager* events = race != nullptr ? race->GetEventManager() : nullptr;
    if (events == nullptr)
        return;
    DeterministicEvent* event = nullptr;
    if (item) {
        auto* change = static_cast<NetworkItemChangeTargetItemEvent*>(
            DeterministicEventFactory().Create(Determinism::EVENT_ITEM_CHANGE_TARGET_ITEM));
        if (change == nullptr)
            return;
        change->m_itemID = m_collidableUniqueID.collidableUID;
        change->m_targetID = targetID;
        event = change;
        DebugTTYPrint(kNetItemChannel, "Sending item change target item (%u) event...\n", targetID);
    } else {
        auto* change = static_cast<NetworkItemChangeTargetRacerEvent*>(
            DeterministicEventFactory().Create(Determinism::EVENT_ITEM_CHANGE_TARGET_RACER));
        if (change == nullptr)
            return;
        change->m_itemID = m_collidableUniqueID.collidableUID;
        change->m_targetID = targetID;
        change->m_bExpire = expire;
        event = change;
        DebugTTYPrint(kNetItemChannel, "Sending item change target racer (%u) event...\n", targetID);
    }
    events->SendEvent(event);
}

// Asks for targets that can no longer be chased to be cleared. The pointers stay set until the
// event takes effect, so the same condition can be logged again on later steps.
void Item::DropLostHomingTargets()
{
    const unsigned id = m_collidableUniqueID.collidableUID;
    // Requests are sent just where the launching racer is under local control and the delay has
    // run out; the debug lines below are printed regardless.
    const bool mayChange = m_pLaunchRacer != nullptr && m_pLaunchRacer->IsLocalControl() && m_fNewTargetDelay <= 0.0f;
    if (m_pTargetRacer != nullptr) {
        const bool boosting = m_pTargetRacer->GetIsJoltBoosting();
        if (boosting)
            DebugTTYPrint(kNetItemChannel, "Item %u changing target racer to NULL because target racer is boosting.\n", id);
        // Tested only when the target is not boosting, so one reason is logged. An item homing on
        // its own launcher ignores the respot protection. Boosting alone sets the event's expire
        // value.
        const bool invulnerable =
            !boosting && m_pTargetRacer != m_pLaunchRacer && m_pTargetRacer->IsInvulnerableFromRespot();
        if (invulnerable)
            DebugTTYPrint(kNetItemChannel,
                          "Item %u changing target racer to NULL because target racer is invulnerable.\n", id);
        if ((boosting || invulnerable) && mayChange)
            SendChangeTarget(false, CollidableUniqueID::kNone, boosting);
    }
    if (m_pTargetedItem != nullptr) {
        const Item& target = *m_pTargetedItem;
        // A target with no claimant yet still counts as held; a claim by another item makes it
        // lost.
        const bool lost = !target.GetFlag(kActive) || target.m_pNavTracker == nullptr ||
                          (target.m_pTargetedByItem != nullptr && target.m_pTargetedByItem != this);
        if (lost) {
            DebugTTYPrint(kNetItemChannel, "Item %u changing target item to NULL because target lost.\n", id);
            if (mayChange)
                SendChangeTarget(true, CollidableUniqueID::kNone, false);
        }
    }
}

// Prefers racers to items. It can run while an item target is held, in which case a racer in range
// is requested instead.
void Item::FindNewHomingTarget(const ItemSetup& setup)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return;
    const unsigned id = m_collidableUniqueID.collidableUID;
    const bool mayChange = m_pLaunchRacer != nullptr && m_pLaunchRacer->IsLocalControl() && m_fNewTargetDelay <= 0.0f;
    const KoVector3 forward = Direction(m_qRotation.GetAsMatrix33().GetRowZ());
    float best = kHomingRange;
    Racer* racer = nullptr;
    if (Circuit::ms_bIsArena) {
        const KoFloatInVec cone(kArenaConeCos);
        racer = race->GetNearestRacer3dDist(m_pLaunchRacer, best, true, this, true, &forward, &cone);
    } else if (m_pNavTracker != nullptr) {
        const KoFloatInVec cone(kTrackConeCos);
        racer = race->GetNearestRacerTrackDist(m_pNavTracker->GetTrackDist(), nullptr, m_pLaunchRacer,
                                               Get(kFiredBackDownTrack) ? 1 : 2, best, true, this, true, &forward, &cone);
    }
    if (racer != nullptr) {
        DebugTTYPrint(kNetItemChannel, "Item %u changing target racer to racer %u.\n", id, racer->m_uRacerID);
        if (mayChange)
            SendChangeTarget(false, racer->m_collidableUniqueID.collidableUID, false);
        // Returns even when no request may be sent, so items are considered only if no racer was
        // found.
        return;
    }
    // An item target already held is kept rather than compared with nearer ones.
    if (m_pTargetedItem != nullptr || setup.m_uUniqueObjectNameHash == kScreenFlipRocket ||
        RaceHandler::GetRaceMission().lpGetScoreType() != kScoreTypeItemTargets)
        return;
    float nearest = 0.0f;
    Item* found = GetNearestTargetItem(kItemTargetMin, kItemTargetMax, Get(kFiredBackDownTrack), &nearest);
    if (found == nullptr)
        return;
    DebugTTYPrint(kNetItemChannel, "Item %u changing target item to item %u. Target Racer is NULL.\n", id,
                  static_cast<unsigned>(found->m_collidableUniqueID.collidableUID));
    if (mayChange && found != m_pTargetedItem)
        SendChangeTarget(true, found->m_collidableUniqueID.collidableUID, false);
}

// Runs in a fixed order: hold after a touch, ramp the speed, drop lost targets, search, then
// steer. Returns false when it has placed the item itself and true when the new place is in
// newPosition. The ramp uses the m_fMaxSpeed left by earlier steps, since closing in sets it
// further down.
bool Item::Move_HomingRacer(const ItemSetup& setup, ItemMoveStep& s)
{
    const float dt = Dt();
    if (Get(kHomingWaitForCollision)) {
        // Held at the offset it touched its target at until the hit's event
        // settles it on every console.
        CollidableBody* target = m_pTargetRacer != nullptr ? static_cast<CollidableBody*>(m_pTargetRacer)
                                                                 : m_pTargetedItem;
        // If the target has gone meanwhile, the item simply stays put, still waiting.
        if (target != nullptr) {
            SetPosition(target->m_vPosition - m_waitCollisionPosOffset);
            m_qRotation.Slerp(target->m_qRotation, KoFloatInVec(kWaitSlerp));
            m_bWorldTransformDirty = true;
        }
        return false;
    }
    RampSpeed(setup, m_fMaxSpeed.v, true);
    // A drop requested here leaves m_pTargetRacer set, so the search below waits until the pointer
    // has really been cleared.
    DropLostHomingTargets();
    if (m_pTargetRacer == nullptr && !CarViewerActive())
        FindNewHomingTarget(setup);

    // Where it aims: above the target racer, or above the targeted item's
    // place on the track.
    CollidableBody* target = nullptr;
    NavRacingLineTracker* targetTracker = nullptr;
    KoVector3 aim;
    if (m_pTargetRacer != nullptr) {
        target = m_pTargetRacer;
        targetTracker = m_pTargetRacer->GetRacingLineTracker();
        aim = m_pTargetRacer->m_vPosition;
    } else if (m_pTargetedItem != nullptr) {
        target = m_pTargetedItem;
        targetTracker = m_pTargetedItem->m_pNavTracker;
        aim = targetTracker != nullptr ? targetTracker->GetWorldPos() : m_pTargetedItem->m_vPosition;
    }
    // Without a target the item keeps to its own racing line; in an arena, or with no tracker, it
    // holds its heading.
    if (target == nullptr) {
        if (!Circuit::ms_bIsArena && m_pNavTracker != nullptr)
            s.followGround = UpdateHomingMissileFollowRacingLine(m_pNavTracker->GetBestValidRacingLine(), &setup,
                                                                 m_fTrackWidth, s.followGround);
    } else {
        // Uses the target's own up axis, so the raised point leans with a tilted target. The
        // distance below is measured to this raised point.
        aim = aim + target->GetWorldTransform().GetRowY().AsKoVector3();
        const float distance = (aim - m_vPosition).GetLength().v;
        const float followBeyond = m_pTargetRacer != nullptr ? kFollowRacerBeyond : kFollowItemBeyond;
        Viff::NavData::NavRacingLine* line = targetTracker != nullptr ? targetTracker->GetBestValidRacingLine() : nullptr;
        // At 50 metres a racer is chased along its racing line, while an item at 50 metres is
        // already approached directly. In an arena, or when the target has no valid line, the
        // approach is direct at any distance.
        if (!Circuit::ms_bIsArena && line != nullptr && distance >= followBeyond) {
            s.followGround = UpdateHomingMissileFollowRacingLine(line, &setup, m_fTrackWidth, s.followGround);
        } else {
            m_fMaxSpeed = KoFloatInVec(kCloseInTopSpeed * dt);
            // Cuts the current step to one metre, so the old heading has a fixed small weight
            // against toAim, whatever the speed was.
            m_vLinearVelocity = VelocityOfStep(UnitOrZero(m_vLinearVelocity * dt));
            const float gain = distance < kCloseNearDist ? kCloseGainNear : kCloseGainFar;
            const KoVector3 toAim = aim - m_vPosition;
            // In steps this is step + (toAim - step) / gain. Heading (1, 0) with the aim at (0,
            // 20) and gain 10 gives (0.9, 2).
            m_vLinearVelocity = m_vLinearVelocity + (toAim - m_vLinearVelocity * dt) * (1.0f / (gain * dt));
            // From 30 metres outwards u is 1 and the eased step is used alone; nearer, the
            // straight line to the aim takes over. Continuing the example, 20 metres gives u = 2/3
            // and a step of (0.6, 8), nearly straight at the aim.
            const float u = std::clamp(distance / kCloseBlendDist, 0.0f, 1.0f);
            m_vLinearVelocity = VelocityOfStep(m_vLinearVelocity * dt * u + toAim * (1.0f - u));
        }
    }
    // Only the direction survives from the steering above; the length is set to m_fSpeed again.
    // Exactly at the aim the step is zero and stays zero.
    m_vLinearVelocity = VelocityOfStep(UnitOrZero(m_vLinearVelocity * dt) * m_fSpeed.v);
    s.newPosition = s.newPosition + m_vLinearVelocity * dt;
    m_vRotationalVelocity = kZero;
    return true;
}

// Returns the closest item that passes the tests, or null. The value written to nearest is signed
// on a circuit, negative down the track, and is the outer limit when nothing is found.
Item* Item::GetNearestTargetItem(float minDist, float maxDist, bool downTrack, float* nearest)
{
    const bool arena = Circuit::ms_bIsArena;
    const bool negate = !arena && downTrack;
    // Down the track the limits change sign: 40 and 125 become -40 and -125. A candidate at -60
    // passes as it is below -40 and above -125, and best then becomes -60.
    const float lo = negate ? -minDist : minDist;
    float best = negate ? -maxDist : maxDist;
    const KoVector3 forward = Direction(m_qRotation.GetAsMatrix33().GetRowZ());
    Item* found = nullptr;
    for (ItemManager::sItemListNode* node = ItemManager::GetFirstHomingTargetItemListNode(); node != nullptr;
         node = ItemManager::GetNextHomingTargetItemListNode(node)) {
        Item* candidate = node->pItem;
        if (candidate == nullptr || candidate == this || !candidate->GetFlag(kActive) ||
            candidate->m_pNavTracker == nullptr)
            continue;
        float d = 0.0f;
        if (!arena) {
            if (m_pNavTracker == nullptr)
                continue;
            d = m_pNavTracker->GetTrackDistTo(candidate->m_pNavTracker);
            // Compares sizes without sign. Equal distances are rejected too, so the earlier item
            // in the list wins a tie.
            if (std::fabs(d) >= std::fabs(best))
                continue;
            if (downTrack ? !(d < lo && d > best) : !(d > lo && d < best))
                continue;
            // The candidate must be on a racing line that this item's tracker also refers to;
            // being close in track distance is not enough.
            const Viff::NavData::NavRacingLine* line = candidate->m_pNavTracker->GetBestValidRacingLine();
            if (line == nullptr || m_pNavTracker->FindRacingLineRef(line) == nullptr)
                continue;
        } else {
            d = (candidate->m_vPosition - m_vPosition).GetLength().v;
            if (!(d > lo && d < best))
                continue;
        }
        // A candidate at the item's own place has no direction to test.
        const KoVector3 toCandidate = candidate->m_vPosition - m_vPosition;
        if (toCandidate.GetLengthSquared().v <= kNormaliseMinLengthSq ||
            toCandidate.GetNormalised().DotProduct(forward).v <= kTargetItemCos)
            continue;
        if (candidate->m_pTargetedByItem != nullptr && candidate->m_pTargetedByItem != this)
            continue;
        if (candidate->GetCurrentState() != kState_Main)
            continue;
        // A candidate riding a parent locator may be swung to the side, so it counts only between
        // 5 and 95 percent of the way across.
        if (candidate->Get(kFollowingValidParentLocatorInstance)) {
            const NavRacingLineLocation* at = candidate->m_pNavTracker->GetBestValidLocation();
            if (at == nullptr || !(at->m_fAcrossSeg > kParentAcrossMin && at->m_fAcrossSeg < kParentAcrossMax))
                continue;
        }
        // best shrinks only after the last test, so a nearer item that fails one cannot hide a
        // valid item behind it.
        found = candidate;
        best = d;
    }
    if (nearest != nullptr)
        *nearest = best;
    return found;
}
