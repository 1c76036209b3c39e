/*
 * Sorts the bodies in contact into groups with union-find, its links and group values kept in the
 * bodies themselves and its passes run over the step's results. WakeStruckGroups joins sleeping
 * bodies and wakes each group that a moving one touches; MarkStacks joins the pairs that are not
 * resting together, measures how high each group stands and shares out its time at rest. Both
 * start from Reset, since links and group flags hold only for the pass that made them, and the
 * flags are read at the root alone.
 */
#include "collision/body/ContactIslands.h"

#include <utility>

#include "collision/body/CollidableBody.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"

namespace {

// The lowest stack: one or two bodies on the ground need no more than the
// solver's usual iterations.
constexpr uint32_t kStackHeight = 3;
// The height of a body that rests on nothing static through its group.
constexpr uint32_t kUngrounded = ~0u;

// The body that takes the response of an object's contacts, when it can
// move.
CollidableBody* Moving(const EmCollisionObject* o)
{
    CollidableBody* body = o->m_pBodyProxy != nullptr ? o->m_pBodyProxy : o->m_pBody;
    return body != nullptr && !body->GetFlag(CollidableBody::kIsStatic) ? body : nullptr;
}

bool InContact(const EmCollisionResult& result)
{
    // A depth of 0 counts as touching; a negative one is a gap.
    for (uint32_t i = 0; i < result.m_uValidPoints; ++i)
        if (result.m_points[i].m_fPenetration >= 0.0f)
            return true;
    return false;
}

CollidableBody* Root(CollidableBody* body)
{
    while (body->m_pIslandParent != body) {
        // Each step hangs the body on its grandparent, so later searches are shorter: with links 1
        // to 2 to 3 to 4, a search from 1 leaves 1 linked to 3. Reset must have given the body a
        // link first.
        body->m_pIslandParent = body->m_pIslandParent->m_pIslandParent;
        body = body->m_pIslandParent;
    }
    return body;
}

void Join(CollidableBody* a, CollidableBody* b)
{
    a = Root(a);
    b = Root(b);
    if (a == b)
        return;
    b->m_pIslandParent = a;
    // The flags of b's root have to move to a's, as b stops being a root and its own are not read
    // again.
    a->m_bIslandStruck = a->m_bIslandStruck || b->m_bIslandStruck;
    a->m_bIslandHasRacer = a->m_bIslandHasRacer || b->m_bIslandHasRacer;
}

// Every result in contact with its two sides, either of which may be null
// (static or absent).
template <typename Visit>
void ForEachContact(EmCollisionResultPairManager& results, Visit visit)
{
    for (uint32_t slot = 0; slot < results.GetNumPairs(); ++slot) {
        const EmCollisionPair& pair = results.GetPair(slot);
        EmCollisionResult* result = results.GetResult(pair);
        if (pair.m_bDead || result == nullptr || !InContact(*result))
            continue;
        visit(*result, Moving(result->m_pObjA), Moving(result->m_pObjB));
    }
}

void Reset(EmCollisionResultPairManager& results)
{
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        for (CollidableBody* body : {a, b}) {
            if (body == nullptr)
                continue;
            // This pass visits the same contacts as the later ones, so the bodies they meet have
            // been reset. A body in several contacts is reset several times, which does no harm
            // before the joins begin.
            body->m_pIslandParent = body;
            body->m_bIslandStruck = false;
            body->m_bIslandHasRacer = body->m_eCollidableBodyType == kTypeRacer;
            body->m_uIslandHeight = kUngrounded;
            body->m_fGroupAtRestTime = CollidableBody::kNoGroup;
        }
    });
}

// Each body's height in its stack along this step's contacts: 1 on what
// is static, one more than the lowest body it rests on above that; each
// root keeps its group's greatest.
void MeasureHeights(EmCollisionResultPairManager& results)
{
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        if ((a == nullptr) != (b == nullptr))
            (a != nullptr ? a : b)->m_uIslandHeight = 1;
    });
    // Heights only fall and stay at 1 or more, so the loop ends. For C on B on A on the ground,
    // with the contact of C and B visited first, the first round gives B 2, the second gives C 3
    // and the third changes nothing.
    for (bool lowered = true; lowered;) {
        lowered = false;
        ForEachContact(results, [&lowered](EmCollisionResult& result, CollidableBody* a, CollidableBody* b) {
            if (a == nullptr || b == nullptr || EmCollisionWorld::RestingTogether(result.m_pObjA, result.m_pObjB))
                return;
            for (auto [under, over] : {std::pair{a, b}, std::pair{b, a}}) {
                // kUngrounded is tested first because adding 1 to it wraps to 0, which would pass
                // as the lowest height of all.
                if (under->m_uIslandHeight != kUngrounded && under->m_uIslandHeight + 1 < over->m_uIslandHeight) {
                    over->m_uIslandHeight = under->m_uIslandHeight + 1;
                    lowered = true;
                }
            }
        });
    }
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        for (CollidableBody* body : {a, b}) {
            if (body == nullptr || body->m_uIslandHeight == kUngrounded)
                continue;
            CollidableBody* root = Root(body);
            if (root->m_uIslandHeight == kUngrounded || root->m_uIslandHeight < body->m_uIslandHeight)
                root->m_uIslandHeight = body->m_uIslandHeight;
        }
    });
}

// Each body's m_fGroupAtRestTime: the least time at rest in its group,
// gathered at the root and handed back to every member.
void ShareTimeAtRest(EmCollisionResultPairManager& results)
{
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        for (CollidableBody* body : {a, b}) {
            if (body == nullptr)
                continue;
            CollidableBody* root = Root(body);
            if (body->m_fAtRestTime < root->m_fGroupAtRestTime)
                root->m_fGroupAtRestTime = body->m_fAtRestTime;
        }
    });
    // A second pass is needed because the least time is known only once all members have been
    // seen: rest times 3.0 and 0.2 leave both bodies with 0.2.
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        for (CollidableBody* body : {a, b})
            if (body != nullptr)
                body->m_fGroupAtRestTime = Root(body)->m_fGroupAtRestTime;
    });
}

} // namespace

namespace ContactIslands {

void WakeStruckGroups(EmCollisionResultPairManager& results)
{
    Reset(results);
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        if (a != nullptr && b != nullptr && a->IsSleeping() && b->IsSleeping())
            Join(a, b);
    });
    bool struck = false;
    ForEachContact(results, [&struck](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        if (a == nullptr || b == nullptr)
            return;
        // One side has to sleep while the other is moving; two sleepers, or a sleeper beside a
        // body that is not moving, strike nothing.
        CollidableBody* sleeper = a->IsSleeping() && b->IsMovingAwake() ? a
                                  : b->IsSleeping() && a->IsMovingAwake() ? b
                                                                          : nullptr;
        if (sleeper != nullptr) {
            Root(sleeper)->m_bIslandStruck = true;
            struck = true;
        }
    });
    if (!struck)
        return;
    ForEachContact(results, [](EmCollisionResult&, CollidableBody* a, CollidableBody* b) {
        for (CollidableBody* body : {a, b})
            if (body != nullptr && body->IsSleeping() && Root(body)->m_bIslandStruck)
                body->WakeUp();
    });
}

void MarkStacks(EmCollisionResultPairManager& results)
{
    Reset(results);
    auto awakePair = [](const EmCollisionResult& result) {
        return !EmCollisionWorld::RestingTogether(result.m_pObjA, result.m_pObjB);
    };
    ForEachContact(results, [&](EmCollisionResult& result, CollidableBody* a, CollidableBody* b) {
        if (a != nullptr && b != nullptr && awakePair(result))
            Join(a, b);
    });
    MeasureHeights(results);
    ShareTimeAtRest(results);
    // All results are zeroed, dead and parted ones too, since the loop after this skips those and
    // they would keep the height of an earlier step.
    for (uint32_t slot = 0; slot < results.GetNumPairs(); ++slot)
        if (EmCollisionResult* result = results.GetResult(results.GetPair(slot)))
            result->m_uStackHeight = 0;
    ForEachContact(results, [&](EmCollisionResult& result, CollidableBody* a, CollidableBody* b) {
        CollidableBody* body = a != nullptr ? a : b;
        if (body == nullptr || !awakePair(result))
            return;
        const CollidableBody* root = Root(body);
        // kUngrounded has to be ruled out by name, as it is greater than kStackHeight. A group two
        // high leaves 0 in its results, one three high leaves 3.
        if (root->m_uIslandHeight != kUngrounded && root->m_uIslandHeight >= kStackHeight && !root->m_bIslandHasRacer)
            result.m_uStackHeight = root->m_uIslandHeight;
    });
}

} // namespace ContactIslands
