/*
 * Places box bodies in a real collision world and answers questions about items and racers from
 * tables a test fills in. AddBox makes a body with one collision object, Place moves both
 * together, and the result helpers read the pairs the world holds. The fixture owns the world,
 * setups and bodies, so the raw pointers it hands out stay good for the whole test.
 */
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "CollisionTestCache.h"
#include "FakeBody.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "resources/setup/CollidableBodySetup.h"

// The game's facts about items and racers, as a test sets them.
class FakeGame : public CollisionGameServices {
public:
    uint32_t GetItemSetupNameHash(const CollidableBody* item) const override { return Find(hashes, item, 0u); }
    const CollidableBody* GetLaunchRacer(const CollidableBody* item) const override
    {
        // The cast is needed because Find deduces V from both the map and the fallback, and a bare
        // nullptr would deduce a different type.
        return Find(launchers, item, static_cast<const CollidableBody*>(nullptr));
    }
    uint32_t GetRacerId(const CollidableBody* racer) const override { return Find(racerIds, racer, 0u); }
    bool IsLocalControl(const CollidableBody* racer) const override { return local.count(racer) != 0; }
    bool IsInvulnerableFromRespot(const CollidableBody* racer) const override { return respotted.count(racer) != 0; }
    uint32_t GetInvulnerabilityFlags(const CollidableBody* racer) const override { return Find(invulnerability, racer, 0u); }
    void SendCollisionEvent(CollidableBody* a, uint8_t ia, CollidableBody* b, uint8_t ib) override
    {
        sent.push_back({a, ia, b, ib});
    }

    struct Sent {
        CollidableBody* a;
        uint8_t indexA;
        CollidableBody* b;
        uint8_t indexB;
    };
    std::map<const CollidableBody*, uint32_t> hashes, racerIds, invulnerability;
    std::map<const CollidableBody*, const CollidableBody*> launchers;
    std::set<const CollidableBody*> local, respotted;
    std::vector<Sent> sent;

private:
    // Looks a body up without inserting it, so a body the test never mentioned gets the fallback
    // and the map stays as the test set it.
    template <typename V>
    static V Find(const std::map<const CollidableBody*, V>& m, const CollidableBody* key, V fallback)
    {
        const auto it = m.find(key);
        return it == m.end() ? fallback : it->second;
    }
};

// A world of box bodies placed by hand (they do not move by themselves).
class CollisionWorldTest : public CollisionTest {
protected:
    // Runs before the members are destroyed, so neither global is left pointing at m_game or
    // m_world while they go.
    ~CollisionWorldTest() override
    {
        CollisionGameServices::Set(nullptr);
        g_pCollisionWorld = nullptr;
    }

    // An active, awake body of `kind` with one box object of half size 1 at
    // `position`, of object type `type`.
    FakeBody* AddBox(const KoVector3& position, uint32_t type, ECollidableBodyType kind = kTypeItem,
                     const KoVector3& half = KoVector3(1, 1, 1))
    {
        m_setups.push_back(std::make_unique<EmCollisionObjSetup>(static_cast<uint32_t>(m_setups.size() + 1)));
        EmCollisionObjSetup* setup = m_setups.back().get();
        setup->m_uPhysObjectType = type;
        m_bodies.push_back(std::make_unique<FakeBody>(kind));
        FakeBody* body = m_bodies.back().get();
        body->SetFlag(CollidableBody::kAutoMove, false);
        body->SetFlag(CollidableBody::kAtRest, false);
        body->SetPosition(position);
        body->Attach(new EmCollShapeBox(half), setup, &m_world);
        body->SetIsActive(true);
        return body;
    }
    static EmCollisionObject* ObjectOf(FakeBody* body) { return body->m_EmCollisionObjectList.GetFirst(); }
    static EmCollisionObjSetup& SetupOf(FakeBody* body) { return *ObjectOf(body)->m_pSetupObj; }
    // Moves a body and its object by hand.
    static void Place(FakeBody* body, const KoVector3& position)
    {
        // The body moves first, because the object's world transform below is worked out from the
        // body.
        body->SetPosition(position);
        EmCollisionObject* o = ObjectOf(body);
        o->SetWorldTransform(body->GetEmCollisionObjectWorldTransform(*o), true);
    }
    uint32_t NumResults() { return m_world.GetResults().GetNumPairs(); }
    // Null for no pairs and also for two or more, so a test must check it before reading contacts.
    EmCollisionResult* OnlyResult()
    {
        EmCollisionResultPairManager& store = m_world.GetResults();
        return store.GetNumPairs() == 1 ? store.GetResult(store.GetPair(0)) : nullptr;
    }

    // Declared first so that it is destroyed last, after the bodies attached to it; the setups
    // likewise outlive the bodies whose objects point at them.
    EmCollisionWorld m_world;
    std::vector<std::unique_ptr<EmCollisionObjSetup>> m_setups;
    std::vector<std::unique_ptr<FakeBody>> m_bodies;
    FakeGame m_game;
};
