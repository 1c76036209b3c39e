#pragma once

#include <cstdint>

#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"

// A body that counts what the collision system tells it. Bodies are script
// objects and hand themselves to scripts by arena address: make them with
// new, never on the stack.
class FakeBody : public CollidableBody {
public:
    explicit FakeBody(ECollidableBodyType type = kTypeItem) : CollidableBody(type) {}

    void Setup(bool) override {}
    void UpdateLogicWhenVisible() override {}
    void UpdateLogicAlways() override {}
    uint32_t CollisionDetected(EmCollisionObject*, EmCollisionObject*, const KoVector3&, const KoVector3&,
                               EmCollisionResult&) override
    {
        ++m_detected;
        return m_reaction;
    }
    void CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject*, bool, const KoVector3&, const KoVector3&,
                                    EmCollisionResult&) override
    {
        ++m_responses;
    }
    void DoPhysicsCompleteUpdate(uint32_t, const int32_t*) override { ++m_completed; }
    void CollisionIgnored(CollidableBody*) override { ++m_ignored; }
    void CollisionNetwork(CollidableBody*) override { ++m_network; }
    void SetPosition(const KoVector3& position) override
    {
        ++m_positionsSet;
        CollidableBody::SetPosition(position);
    }

    // Gives the body a collision object with `shape` at local transform
    // `local`, placed at the body and, with a world, registered there.
    EmCollisionObject* Attach(EmCollShape* shape, EmCollisionObjSetup* setup, EmCollisionWorld* world,
                              const KoMatrix44& local = KoMatrix44Constants::g_IDENTITY)
    {
        auto* o = new EmCollisionObject(setup);
        o->SetShape(shape);
        o->m_pBody = this;
        o->m_mLocalTransform = local;
        if (world != nullptr)
            world->Add(o);
        o->SetWorldTransform(GetEmCollisionObjectWorldTransform(*o), true);
        m_EmCollisionObjectList.AddTail(o);
        ++m_uEmCollisionObjectNum;
        return o;
    }

    uint32_t m_reaction = 0;
    int m_detected = 0;
    int m_responses = 0;
    int m_completed = 0;
    int m_positionsSet = 0;
    int m_ignored = 0;
    int m_network = 0;
};
