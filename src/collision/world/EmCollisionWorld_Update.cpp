// The collision pass of a physics step and the handling of new contacts.
#include <initializer_list>

#include "collision/body/CollidableBody.h"
#include "collision/body/ContactIslands.h"
#include "collision/CollisionGameServices.h"
#include "collision/narrowphase/EmCollisionAlgorithm.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/world/EmSAPObject.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// Reaction bits a body's CollisionDetected returns.
constexpr uint32_t kReactKillOwnResults = 0x1;
constexpr uint32_t kReactKillOtherResults = 0x2;
constexpr uint32_t kReactSelfIgnores = 0x4;
constexpr uint32_t kReactOtherIgnores = 0x8;

// Item set-up hashes that decide how a contact with the item is handled.
constexpr uint32_t kIgnoredItem = 0xE8C0A2EAu;
constexpr uint32_t kLocallyHandledItems[] = {0x382D0BCAu, 0x0BA2AF7Au, 0xDF961C7Fu, 0xDDB0BC49u,
                                             0x183056F9u, 0x6A72C929u, 0x49FBB609u, 0x7EDF0E30u};
// The object type of the items an invulnerable racer passes through.
constexpr uint32_t kHarmlessToInvulnerable = 0x40;
// Bits 8 to 15; one of them set is enough to make the racer invulnerable.
constexpr uint32_t kInvulnerabilityBits = 0xFF00;
// Colours of the contact normals drawn with g_bShowCollision.
constexpr uint32_t kApartColour = 0xFF00FFFFu;
constexpr uint32_t kLivedColour = 0xFFFFFFFFu;
constexpr uint32_t kNewColour = 0xFF00FF00u;

// Type bits that take no part in the network test.
constexpr uint32_t kTypeMarkBits = 0x40000000u | 0x20000000u;

// The network test T(a, b): a's type is exactly one of these and b's type
// shares a bit with the mask beside it.
struct NetworkTypeRow {
    uint32_t typeA;
    uint32_t maskB;
};
constexpr NetworkTypeRow kNetworkTypes[] = {
    {0x2, 0x24C}, {0x4, 0x45A}, {0x8, 0x25E}, {0x10, 0x24C},
    {0x20, 0x440}, {0x40, 0x67E}, {0x200, 0x25E}, {0x400, 0x64},
};

// For types 0x2 and 0x40 the first row applies, and 0x40 & 0x24C is not zero, so the pair passes.
// Two objects of type 0x2 fail, since that row's mask lacks 0x2. A type that combines several bits
// equals no row and fails as well.
bool NetworkTypes(const EmCollisionObject* a, const EmCollisionObject* b)
{
    // Without this, a marked type such as 0x40000002 would not equal the row for 0x2.
    const uint32_t typeA = a->GetPhysObjectType() & ~kTypeMarkBits;
    const uint32_t typeB = b->GetPhysObjectType() & ~kTypeMarkBits;
    for (const NetworkTypeRow& row : kNetworkTypes)
        if (row.typeA == typeA)
            return (typeB & row.maskB) != 0;
    return false;
}

bool IsLocallyHandledItem(uint32_t hash)
{
    for (uint32_t local : kLocallyHandledItems)
        if (local == hash)
            return true;
    return false;
}

bool Responds(const EmCollisionObject* a, const EmCollisionObject* b)
{
    if (a->m_pSetupObj == nullptr || b->m_pSetupObj == nullptr)
        return false;
    const EmCollisionObjSetup& sa = *a->m_pSetupObj;
    const EmCollisionObjSetup& sb = *b->m_pSetupObj;
    // Consent must be mutual: each side's response mask has to include the other's type. If only
    // one side lists the other, the pair does not respond.
    return (sb.m_uPhysResponseTypesFlag & sa.m_uPhysObjectType) != 0 &&
           (sb.m_uPhysObjectType & sa.m_uPhysResponseTypesFlag) != 0;
}

// No response for this pair from the solver: neither body is pushed, and
// the penetration is not corrected.
void SilencePoints(EmCollisionResult& result, uint32_t reactionBits)
{
    // The penetration flag belongs to the point and not to a side, so silencing one body's
    // reaction also stops the penetration correction for the pair.
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i) {
        EmCollisionPoint& point = result.m_points[i];
        point.m_uFlags &= ~reactionBits;
        point.SetFlag(EmCollisionPoint::kIgnorePenError, true);
    }
}

constexpr uint32_t kBothReactions = EmCollisionPoint::kReactionForA | EmCollisionPoint::kReactionForB;

uint8_t ObjectIndex(const CollidableBody* body, const EmCollisionObject* o)
{
    const int32_t index = body->GetCollisionObjectIndex(o);
    // The event carries the index in one byte. An object not found in the body and an index too
    // large for the byte both become 0xFF.
    return index < 0 || index > 0xFF ? 0xFF : static_cast<uint8_t>(index);
}

uint32_t SetupName(const EmCollisionObject* o)
{
    return o->m_pSetupObj != nullptr ? o->m_pSetupObj->m_uNameHash : 0;
}

} // namespace

// The tests run from strongest to weakest: the ignored item, then the locally handled items, then
// the network types, with local handling as the fallback. Their order matters, because an ignored
// item stays ignored even against a locally handled one. Pairs other than item with item or racer
// with item are handled locally.
ECollisionHandleMethod EmCollisionWorld::GetCollisionHandleMethod(CollidableBody* bodyA, CollidableBody* bodyB,
                                                                  EmCollisionObject* a, EmCollisionObject* b) const
{
    // Who launched what, who is invulnerable and who is controlled here are
    // the game's facts; without them every contact is this console's.
    if (!CollisionGameServices::IsInstalled())
        return kHandleLocally;
    const CollisionGameServices& game = CollisionGameServices::Get();
    const bool itemA = bodyA->m_eCollidableBodyType == kTypeItem;
    const bool itemB = bodyB->m_eCollidableBodyType == kTypeItem;
    if (itemA && itemB) {
        const uint32_t hashA = game.GetItemSetupNameHash(bodyA);
        const uint32_t hashB = game.GetItemSetupNameHash(bodyB);
        if (hashA == kIgnoredItem || hashB == kIgnoredItem)
            return kHandleIgnore;
        if (IsLocallyHandledItem(hashA) || IsLocallyHandledItem(hashB))
            return kHandleLocally;
        const CollidableBody* racerA = game.GetLaunchRacer(bodyA);
        const CollidableBody* racerB = game.GetLaunchRacer(bodyB);
        // A single known launcher decides alone. With two, the lower racer id decides, so the
        // choice does not depend on which body comes first: ids 5 and 2 give the racer with id 2
        // in either order.
        const CollidableBody* deciding = racerA != nullptr ? racerA : racerB;
        if (racerA != nullptr && racerB != nullptr)
            deciding = game.GetRacerId(racerA) < game.GetRacerId(racerB) ? racerA : racerB;
        // The side that controls the deciding racer raises the event, and the others ignore the
        // contact instead of raising their own.
        if (deciding != nullptr && NetworkTypes(a, b))
            return game.IsLocalControl(deciding) ? kHandleNetworkEvent : kHandleIgnore;
        return kHandleLocally;
    }
    const bool racerItem = (bodyA->m_eCollidableBodyType == kTypeRacer && itemB) ||
                           (itemA && bodyB->m_eCollidableBodyType == kTypeRacer);
    if (!racerItem)
        return kHandleLocally;
    const CollidableBody* racer = itemA ? bodyB : bodyA;
    const CollidableBody* item = itemA ? bodyA : bodyB;
    const uint32_t hash = game.GetItemSetupNameHash(item);
    if (hash == kIgnoredItem)
        return kHandleIgnore;
    if (IsLocallyHandledItem(hash))
        return kHandleLocally;
    const bool invulnerable = game.IsInvulnerableFromRespot(racer) ||
                              (game.GetInvulnerabilityFlags(racer) & kInvulnerabilityBits) != 0;
    // This looks at the item's first collision object, which need not be the one in contact, and
    // compares its whole type value, not just one bit.
    const EmCollisionObject* itemObject = item->m_EmCollisionObjectList.GetFirst();
    if (invulnerable && itemObject != nullptr && itemObject->GetPhysObjectType() == kHarmlessToInvulnerable)
        return kHandleIgnore;
    if (NetworkTypes(a, b))
        return game.IsLocalControl(racer) ? kHandleNetworkEvent : kHandleIgnore;
    return kHandleLocally;
}

// Both bodies hear of the contact and give their reaction bits before either is told to respond,
// so that each response knows whether the other side reacts as well.
void EmCollisionWorld::HandleLocally(EmCollisionPair& pair, EmCollisionResult& result, const KoVector3& vA,
                                     const KoVector3& vB)
{
    EmCollisionObject* a = result.m_pObjA;
    EmCollisionObject* b = result.m_pObjB;
    CollidableBody* bodyA = a->m_pBody;
    CollidableBody* bodyB = b->m_pBody;
    bool reactsA = true;
    bool reactsB = true;
    // Each body in turn says how it takes the contact; the bits of the body
    // speaking are read with itself as "self".
    auto apply = [&](uint32_t bits, EmCollisionObject* self, EmCollisionObject* other, bool& selfReacts,
                     bool& otherReacts, uint32_t selfReaction, uint32_t otherReaction) {
        // This is tested after CollisionDetected, so bodies whose objects do not respond to each
        // other are still told of the contact. Only the result dies, and the reaction bits are
        // then not read.
        if (!Responds(a, b)) {
            m_pCollisionPairs->MarkSingleResultDead(&pair);
            reactsA = reactsB = false;
            return;
        }
        // `selfReacts` and `otherReacts` refer to reactsA and reactsB, swapped when B speaks. If B
        // returns 0x4, B's reaction bit is cleared on the points and reactsB turns false, while A
        // still responds and is told that B does not.
        if ((bits & kReactSelfIgnores) != 0) {
            SilencePoints(result, selfReaction);
            selfReacts = false;
        }
        if ((bits & kReactOtherIgnores) != 0) {
            SilencePoints(result, otherReaction);
            otherReacts = false;
        }
        // The kill bits leave the reacts flags alone, so the response calls below still run for a
        // contact whose result has just been marked dead.
        if ((bits & kReactKillOwnResults) != 0)
            m_pCollisionPairs->MarkAllResultsDead(self);
        if ((bits & kReactKillOtherResults) != 0)
            m_pCollisionPairs->MarkAllResultsDead(other);
    };
    const uint32_t bitsA = bodyA->CollisionDetected(a, b, vA, vB, result);
    apply(bitsA, a, b, reactsA, reactsB, EmCollisionPoint::kReactionForA, EmCollisionPoint::kReactionForB);
    const uint32_t bitsB = bodyB->CollisionDetected(b, a, vB, vA, result);
    apply(bitsB, b, a, reactsB, reactsA, EmCollisionPoint::kReactionForB, EmCollisionPoint::kReactionForA);
    if (reactsA)
        bodyA->CollisionResponseInitiated(a, b, reactsB, vA, vB, result);
    if (reactsB)
        bodyB->CollisionResponseInitiated(b, a, reactsA, vB, vA, result);
    // This keeps HandleResult from handling the same contact again on later steps. The network and
    // ignore handlers leave the flag set, so they run on each step while the bodies touch.
    result.m_bNewResult = false;
}

void EmCollisionWorld::HandleNetworkEvent(EmCollisionResult& result)
{
    EmCollisionObject* a = result.m_pObjA;
    EmCollisionObject* b = result.m_pObjB;
    NetFrameCollidingPair* empty = nullptr;
    bool known = false;
    for (NetFrameCollidingPair& entry : m_netFrameCollidingPairs) {
        const bool isEmpty = entry.pObject1 == nullptr || entry.pObject2 == nullptr;
        // The pair counts as known in either order, since the two objects may be swapped from one
        // step to the next.
        if (!isEmpty && ((entry.pObject1 == a && entry.pObject2 == b) || (entry.pObject1 == b && entry.pObject2 == a))) {
            entry.collidedThisFrame = true;
            known = true;
            break;
        }
        // The search goes on after a free entry is found, because the pair may be stored further
        // along.
        if (isEmpty && empty == nullptr)
            empty = &entry;
    }
    if (!known) {
        // With the table full the pair cannot be remembered: it is sent
        // again next step.
        if (empty != nullptr)
            *empty = NetFrameCollidingPair{a, b, true};
        DebugTTYPrint(CollidableBody::kEventChannel,
                      "Sending collision event between %p (Type: 0x%x) and %p (Type: 0x%x).\n",
                      static_cast<void*>(a), SetupName(a), static_cast<void*>(b), SetupName(b));
        // This is reached only for a pair not in the table, so a lasting contact that has an entry
        // sends one event and not one per step.
        CollisionGameServices::Get().SendCollisionEvent(a->m_pBody, ObjectIndex(a->m_pBody, a), b->m_pBody,
                                                        ObjectIndex(b->m_pBody, b));
    }
    // Done for known pairs too, so the solver does not push the bodies on later steps of the same
    // contact.
    SilencePoints(result, kBothReactions);
    a->m_pBody->CollisionNetwork(b->m_pBody);
    b->m_pBody->CollisionNetwork(a->m_pBody);
}

void EmCollisionWorld::HandleIgnore(EmCollisionResult& result)
{
    CollidableBody* bodyA = result.m_pObjA->m_pBody;
    CollidableBody* bodyB = result.m_pObjB->m_pBody;
    bodyA->CollisionIgnored(bodyB);
    bodyB->CollisionIgnored(bodyA);
    SilencePoints(result, kBothReactions);
}

void EmCollisionWorld::HandleResult(EmCollisionPair& pair, EmCollisionResult& result, const KoFloatInVec& dt)
{
    CollidableBody* bodyA = result.m_pObjA->m_pBody;
    CollidableBody* bodyB = result.m_pObjB->m_pBody;
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    // The distance covered in this step: a velocity of 30 with dt = 0.02 gives 0.6. The handlers
    // receive the copies below, so a body that changes its velocity in one callback does not alter
    // what the next callback sees.
    bodyA->m_vScaledLinearVelocity = bodyA->m_vLinearVelocity * dt;
    bodyB->m_vScaledLinearVelocity = bodyB->m_vLinearVelocity * dt;
    const KoVector3 vA = bodyA->m_vScaledLinearVelocity;
    const KoVector3 vB = bodyB->m_vScaledLinearVelocity;
    bool touching = false;
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i) {
        const EmCollisionPoint& point = result.m_points[i];
        // Zero penetration counts as touching; a negative value is a gap.
        touching = touching || point.m_fPenetration >= 0.0f;
        if (g_bShowCollision) {
            // Apart cyan; touching white once it has lived a step, green new.
            const uint32_t colour = point.m_fPenetration < 0.0f ? kApartColour
                                    : point.m_fLife > 0.0f      ? kLivedColour
                                                                : kNewColour;
            Debug_DrawLine3D(point.m_vPointA, point.m_vPointA - point.m_normal.m_vDir * 2.0f, colour, colour);
        }
    }
    // A result whose points are all still apart stays new, so the bodies are told on the step when
    // they first touch and not when the result appears.
    if (touching && result.m_bNewResult) {
        switch (GetCollisionHandleMethod(bodyA, bodyB, result.m_pObjA, result.m_pObjB)) {
        case kHandleLocally:
            HandleLocally(pair, result, vA, vB);
            break;
        case kHandleNetworkEvent:
            HandleNetworkEvent(result);
            break;
        case kHandleIgnore:
            HandleIgnore(result);
            break;
        }
    }
    // Added last, so the colour test above sees the life the point had before this step. Points
    // that are still apart age too.
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i)
        result.m_points[i].m_fLife += dt.v;
}

// Runs before the narrow phase of the step, so it works from the contacts left by the previous
// one.
void EmCollisionWorld::WakeTouchedSleepers()
{
    for (uint32_t slot = 0; slot < m_pCollisionPairs->GetNumPairs(); ++slot) {
        EmCollisionPair& pair = m_pCollisionPairs->GetPair(slot);
        const EmCollisionResult* result = m_pCollisionPairs->GetResult(pair);
        if (pair.m_bDead || result == nullptr || result->m_uValidPoints == 0)
            continue;
        CollidableBody* bodyA = result->m_pObjA->m_pBody;
        CollidableBody* bodyB = result->m_pObjB->m_pBody;
        if (bodyA == nullptr || bodyB == nullptr)
            continue;
        // A sleeper wakes only when its partner is moving awake. Two sleeping bodies resting on
        // each other both stay asleep.
        if (bodyA->IsSleeping() && bodyB->IsMovingAwake())
            bodyA->WakeUp();
        else if (bodyB->IsSleeping() && bodyA->IsMovingAwake())
            bodyB->WakeUp();
    }
}

void EmCollisionWorld::Update()
{
    // From here the counter gathers the casts made up to the next Update.
    m_uNumRayCasts = 0;
    EmCollisionGJK::ms_uUpdatesThisFrame = 0;
    WakeTouchedSleepers();

    EmCollisionPairManager& broadPairs = m_pSweepAndPrune->GetPairManager();
    for (uint32_t slot = 0; slot < broadPairs.GetNumPairs(); ++slot) {
        const EmCollisionPair& pair = broadPairs.GetPair(slot);
        auto* sapA = static_cast<EmSAPObject*>(pair.m_pObj1);
        auto* sapB = static_cast<EmSAPObject*>(pair.m_pObj2);
        // The downcasts below are valid only for objects with this bit, so the test must come
        // first.
        if (!sapA->HasSAPType(EmSAPObject::kSAPCollisionObject) || !sapB->HasSAPType(EmSAPObject::kSAPCollisionObject))
            continue;
        auto* a = static_cast<EmCollisionObject*>(sapA);
        auto* b = static_cast<EmCollisionObject*>(sapB);
        if (!CanObjectsCollide(a, b))
            continue;
        // A pair of shapes without an algorithm is passed over and produces no contact.
        if (const EmCollisionAlgorithm* algorithm = FindAlgorithm(a->GetEffectiveShape(), b->GetEffectiveShape()))
            algorithm->ProcessCollision(a, b, *this);
    }

    ContactIslands::WakeStruckGroups(*m_pCollisionPairs);
    m_pCollisionPairs->UpdateResults();

    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    for (uint32_t slot = 0; slot < m_pCollisionPairs->GetNumPairs(); ++slot) {
        EmCollisionPair& pair = m_pCollisionPairs->GetPair(slot);
        EmCollisionResult* result = m_pCollisionPairs->GetResult(pair);
        // Handling one contact can mark the results of other pairs dead, so this is checked as
        // each slot is reached and not once before the loop.
        if (pair.m_bDead || result == nullptr || result->m_uValidPoints == 0)
            continue;
        HandleResult(pair, *result, dt);
    }

    for (NetFrameCollidingPair& entry : m_netFrameCollidingPairs) {
        if (entry.pObject1 == nullptr || entry.pObject2 == nullptr)
            continue;
        // An entry lives as long as its flag is set again each step. Contact in step 1 stores
        // true, which is cleared here; contact in step 2 sets it again; with none in step 3 it is
        // still false and the entry is freed. The next touch then sends a new event.
        if (entry.collidedThisFrame)
            entry.collidedThisFrame = false;
        else
            entry = NetFrameCollidingPair{};
    }

    // Dead results are removed only after the loops above, which walk the pairs by slot and hold
    // references into them.
    m_pCollisionPairs->RemovedDeadResults();
}

// The table holds plain pointers, so an object must be taken out before it is destroyed. Otherwise
// a later object at the same address could pass for a known pair, and its event would not be sent.
void EmCollisionWorld::RemoveNetFrameCollidingPairsWith(EmCollisionObject* o)
{
    for (NetFrameCollidingPair& entry : m_netFrameCollidingPairs)
        if (entry.pObject1 == o || entry.pObject2 == o)
            entry = NetFrameCollidingPair{};
}
