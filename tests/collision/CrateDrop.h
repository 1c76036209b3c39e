#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FakeBody.h"
#include "collision/BKTPhysics.h"
#include "collision/EmCollShapeMesh.h"
#include "collision/EmCollisionRayCastResult.h"
#include "collision/EmTriangleCallBack.h"
#include "collision/EmCollisionResultPairManager.h"
#include "collision/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "resources/CollidableBodySetup.h"

// The physics step as the race runs it: every body's own step, the
// collision pass, the contact solver, then every body's post-physics step.
inline void PhysicsStep(EmCollisionWorld& world, const std::vector<CollidableBody*>& bodies)
{
    for (CollidableBody* body : bodies) {
        body->StartLogic();
        body->DoPhysicsUpdate();
    }
    world.Update();
    BKTPhysics::SolveConstraints(&world.GetResults());
    for (CollidableBody* body : bodies) {
        body->PostPhysicsUpdate(0, nullptr);
        body->EndLogic();
    }
}

struct CrateState {
    KoVector3 position, velocity, spin;
    KoQuaternion rotation;
    uint32_t contacts;
    bool asleep;
    float lowest; // of the crate's corners, the least height above the ground below it

    bool operator==(const CrateState& o) const
    {
        return std::memcmp(&position, &o.position, sizeof position) == 0 &&
               std::memcmp(&velocity, &o.velocity, sizeof velocity) == 0 &&
               std::memcmp(&spin, &o.spin, sizeof spin) == 0 &&
               std::memcmp(&rotation, &o.rotation, sizeof rotation) == 0 && contacts == o.contacts &&
               asleep == o.asleep;
    }
};

// How far `p` is above the mesh's ground below it (negative: beneath it).
inline float HeightAboveGround(const EmCollShapeMesh& mesh, const KoVector3& p)
{
    const KoVector3 start = p + KoVector3(0, 1, 0), dir(0, -100, 0);
    EmCollisionRayCastResult result;
    EmRayCastTriangleCallBack callback(start, dir, result, nullptr, true);
    callback.m_searchFlags = 0xFFFF;
    EmAABB box;
    box.m_Min = KoVector3::GetMin(start, start + dir);
    box.m_Max = KoVector3::GetMax(start, start + dir);
    mesh.RayCast(box, callback);
    return result.IsHit() ? 100.0f * result.m_fIntersectDistance.v - 1.0f : 1e30f;
}

// A turn of `angle` radians about the unit axis.
inline KoQuaternion Turn(const KoVector3& axis, float angle)
{
    const float s = std::sin(angle / 2);
    return KoQuaternion(KoVector4(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)));
}

// A 1 m crate of 100 kg from its record, released at `start` turned by
// `rotation` above a static track body whose ground is the linked
// collision mesh `meshName` (a track-piece record naming it, as the
// circuit's are): the crate's state after each of `steps` steps.
inline std::vector<CrateState> DropCrate(const char* meshName, const KoVector3& start, const KoQuaternion& rotation,
                                         int steps)
{
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    CollidableBodySetup trackRecord(Hash("track"));
    EmCollisionObjSetup* ground = trackRecord.AddEmCollisionObjSetup(Hash("ground"));
    ground->m_uPhysObjectType = 0x1 | kPhysObjectType_Drivable;
    EmCollisionShapeSetup* mesh = ground->AddEmCollisionShapeSetup(eMESH_TYPE);
    mesh->m_szMeshName = new char[std::strlen(meshName) + 1];
    std::memcpy(mesh->m_szMeshName, meshName, std::strlen(meshName) + 1);
    CollidableBodySetup crateRecord(Hash("crate"));
    crateRecord.m_fMass = 100.0f;
    EmCollisionObjSetup* crateObject = crateRecord.AddEmCollisionObjSetup(Hash("crate"));
    crateObject->m_uPhysObjectType = 0x4;
    crateObject->AddEmCollisionShapeSetup(eBOX_TYPE)->m_vExtents = KoVector3(0.5f, 0.5f, 0.5f);

    auto track = std::make_unique<FakeBody>(kTypeCircuit);
    track->m_pSetupObject = &trackRecord;
    track->SetFlag(CollidableBody::kIsStatic, true);
    track->SetupCollidableBody(&trackRecord, true);
    track->SetIsActive(true);
    auto crate = std::make_unique<FakeBody>(kTypeItem);
    crate->m_pSetupObject = &crateRecord;
    crate->SetPosition(start);
    crate->m_qRotation = rotation;
    crate->SetupCollidableBody(&crateRecord, true);
    crate->m_qRotation = rotation;
    crate->BuildWorldTransform();
    crate->UpdateAllEmCollisionObjectWorldTransform();
    crate->SetFlag(CollidableBody::kAtRest, false);
    crate->SetIsActive(true);
    EXPECT_EQ(track->m_uEmCollisionObjectNum, 1u);
    EXPECT_EQ(track->GetCollisionObjectFromIndex(0)->m_pShape->GetType(), eMESH_TYPE);

    std::vector<CrateState> states;
    for (int step = 0; step < steps; ++step) {
        PhysicsStep(world, {track.get(), crate.get()});
        EmCollisionResultPairManager& results = world.GetResults();
        const uint32_t contacts =
            results.GetNumPairs() == 1 ? results.GetResult(results.GetPair(0))->m_uValidPoints : 0;
        const KoMatrix44& m = crate->GetWorldTransform();
        const auto& ground = static_cast<const EmCollShapeMesh&>(*track->GetCollisionObjectFromIndex(0)->m_pShape);
        float lowest = 1e30f;
        for (int corner = 0; corner < 8; ++corner) {
            const KoVector3 local((corner & 1) ? -0.5f : 0.5f, (corner & 2) ? -0.5f : 0.5f, (corner & 4) ? -0.5f : 0.5f);
            lowest = std::min(lowest, HeightAboveGround(ground, local.MatrixMultiply(m)));
        }
        states.push_back({crate->m_vPosition, crate->m_vLinearVelocity, crate->m_vRotationalVelocity,
                          crate->m_qRotation, contacts, crate->GetFlag(CollidableBody::kAtRest), lowest});
    }
    crate.reset();
    track.reset();
    g_pCollisionWorld = nullptr;
    return states;
}

// The angle between two orientations, radians.
inline float AngleBetween(const KoQuaternion& a, const KoQuaternion& b)
{
    const KoVector4& p = a.m_Quat;
    const KoVector4& q = b.m_Quat;
    const float dot = std::fabs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w);
    return 2.0f * std::acos(std::min(1.0f, dot));
}

// The crate lands without passing through the ground, falls asleep by
// step 300 resting on it (never in the air), and from then on stays where
// it lies, asleep, for the rest of the run.
inline void ExpectComesToRest(const std::vector<CrateState>& run)
{
    constexpr size_t kAsleepBy = 300;
    constexpr float kStill = 0.001f;     // metres
    constexpr float kStillAngle = 0.01f; // radians
    // A contact keeps the point where it was found on the crate: a corner
    // just past it may rest a little way in.
    constexpr float kSunk = 0.025f;
    ASSERT_GT(run.size(), kAsleepBy);
    for (size_t i = 0; i < run.size(); ++i) {
        const CrateState& s = run[i];
        // A corner landing at 9 m/s may dig in for a step or two.
        ASSERT_GT(s.lowest, -0.1f) << "through the ground at step " << i;
        if (s.asleep) {
            ASSERT_LT(s.lowest, kStill) << "asleep in the air at step " << i;
            ASSERT_GT(s.lowest, -kSunk) << "asleep sunk into the ground at step " << i;
        }
    }
    const CrateState& rest = run[kAsleepBy];
    ASSERT_TRUE(rest.asleep);
    for (size_t i = kAsleepBy; i < run.size(); ++i) {
        const CrateState& s = run[i];
        ASSERT_TRUE(s.asleep) << i;
        ASSERT_LT((s.position - rest.position).GetLength().v, kStill) << i;
        ASSERT_LT(AngleBetween(s.rotation, rest.rotation), kStillAngle) << i;
        ASSERT_EQ(s.velocity, KoVector3(0, 0, 0)) << i;
        ASSERT_EQ(s.spin, KoVector3(0, 0, 0)) << i;
    }
}
