#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FakeBody.h"
#include "collision/body/BKTPhysics.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"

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

// Where a crate is released.
struct CratePlacement {
    KoVector3 position;
    KoQuaternion rotation;
};

// 1 m crates of 100 kg from their record, released as `placements` say
// above a static track body whose ground is the linked collision mesh
// `meshName` (a track-piece record naming it, as the circuit's are): each
// crate's state after each of `steps` steps, by step then by crate.
// `beforeStep(step, crates)` may push a crate before a step is run.
template <typename BeforeStep>
std::vector<std::vector<CrateState>> DropCrates(const char* meshName, const std::vector<CratePlacement>& placements,
                                                int steps, BeforeStep beforeStep)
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
    EXPECT_EQ(track->m_uEmCollisionObjectNum, 1u);
    EXPECT_EQ(track->GetCollisionObjectFromIndex(0)->m_pShape->GetType(), eMESH_TYPE);
    std::vector<std::unique_ptr<FakeBody>> crates;
    std::vector<CollidableBody*> bodies{track.get()};
    for (const CratePlacement& placement : placements) {
        crates.push_back(std::make_unique<FakeBody>(kTypeItem));
        FakeBody* crate = crates.back().get();
        crate->m_pSetupObject = &crateRecord;
        crate->SetPosition(placement.position);
        crate->m_qRotation = placement.rotation;
        crate->SetupCollidableBody(&crateRecord, true);
        crate->m_qRotation = placement.rotation;
        crate->BuildWorldTransform();
        crate->UpdateAllEmCollisionObjectWorldTransform();
        crate->SetFlag(CollidableBody::kAtRest, false);
        crate->SetIsActive(true);
        bodies.push_back(crate);
    }

    const auto& groundShape = static_cast<const EmCollShapeMesh&>(*track->GetCollisionObjectFromIndex(0)->m_pShape);
    EmCollisionResultPairManager& results = world.GetResults();
    std::vector<std::vector<CrateState>> states;
    for (int step = 0; step < steps; ++step) {
        beforeStep(step, crates);
        PhysicsStep(world, bodies);
        std::vector<CrateState>& now = states.emplace_back();
        for (const auto& crate : crates) {
            uint32_t contacts = 0;
            for (uint32_t i = 0; i < results.GetNumPairs(); ++i) {
                const EmCollisionResult* result = results.GetResult(results.GetPair(i));
                if (result != nullptr && (result->m_pObjA->m_pBody == crate.get() || result->m_pObjB->m_pBody == crate.get()))
                    contacts += result->m_uValidPoints;
            }
            const KoMatrix44& m = crate->GetWorldTransform();
            float lowest = 1e30f;
            for (int corner = 0; corner < 8; ++corner) {
                const KoVector3 local((corner & 1) ? -0.5f : 0.5f, (corner & 2) ? -0.5f : 0.5f,
                                      (corner & 4) ? -0.5f : 0.5f);
                lowest = std::min(lowest, HeightAboveGround(groundShape, local.MatrixMultiply(m)));
            }
            now.push_back({crate->m_vPosition, crate->m_vLinearVelocity, crate->m_vRotationalVelocity,
                           crate->m_qRotation, contacts, crate->GetFlag(CollidableBody::kAtRest), lowest});
        }
    }
    crates.clear();
    track.reset();
    g_pCollisionWorld = nullptr;
    return states;
}

// One crate released at `start` turned by `rotation`: its state after each
// of `steps` steps.
inline std::vector<CrateState> DropCrate(const char* meshName, const KoVector3& start, const KoQuaternion& rotation,
                                         int steps)
{
    std::vector<CrateState> run;
    for (const std::vector<CrateState>& step :
         DropCrates(meshName, {{start, rotation}}, steps, [](int, auto&) {}))
        run.push_back(step[0]);
    return run;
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

// `count` crates stacked over `at` on ground at height 0, released 1 cm
// apart as a person stacking them would, crate i shifted along x by
// `offset` when i is odd.
inline std::vector<CratePlacement> Stack(const KoVector3& at, int count, float offset)
{
    constexpr float kGap = 0.01f;
    std::vector<CratePlacement> placements;
    for (int i = 0; i < count; ++i)
        placements.push_back({KoVector3(at.x + (i % 2) * offset, 0.5f + i * (1.0f + kGap), at.z),
                              KoQuaternionConstants::g_IDENTITY});
    return placements;
}

// Stacks of 1, 2, 3 and 5 crates, in line and staggered by 0.2 m, on the
// ground of mesh `meshName` over `at`: each is asleep by step 300 within a
// centimetre of the height it was stacked at (and 2 cm of its place across)
// and stays so to step 1500, the same on a second run.
inline void ExpectStacksStand(const char* meshName, const KoVector3& at)
{
    constexpr size_t kAsleepBy = 300, kSteps = 1500;
    constexpr float kHeight = 0.01f; // metres from where each crate was stacked
    constexpr float kAside = 0.02f;
    const struct {
        int count;
        float offset;
    } stacks[] = {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {5, 0.0f}, {2, 0.2f}, {3, 0.2f}, {5, 0.2f}};
    for (const auto& stack : stacks) {
        SCOPED_TRACE(testing::Message() << stack.count << " crates, offset " << stack.offset);
        const std::vector<CratePlacement> placements = Stack(at, stack.count, stack.offset);
        const auto run = DropCrates(meshName, placements, kSteps, [](int, auto&) {});
        for (size_t step = kAsleepBy; step < run.size(); ++step) {
            for (int i = 0; i < stack.count; ++i) {
                const CrateState& s = run[step][i];
                const KoVector3& placed = placements[i].position;
                ASSERT_NEAR(s.position.y, 0.5f + i, kHeight) << "crate " << i << " at step " << step;
                ASSERT_LT(std::hypot(s.position.x - placed.x, s.position.z - placed.z), kAside)
                    << "crate " << i << " at step " << step;
                ASSERT_TRUE(s.asleep) << "crate " << i << " at step " << step;
                ASSERT_EQ(s.position, run[kAsleepBy][i].position);
                ASSERT_EQ(s.velocity, KoVector3(0, 0, 0));
            }
        }
        EXPECT_TRUE(DropCrates(meshName, placements, kSteps, [](int, auto&) {}) == run);
    }
}
