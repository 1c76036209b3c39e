#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ObjectFixtures.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/debug/KoImmediateDraw.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"

namespace {

const KoMatrix44& Placed(const BKTDynamicObject& o) { return *o.m_pInstance->m_pWorldTransform; }

TEST_F(ObjectTest, ConstructionAndCreation)
{
    BKTDynamicObject bare("crate");
    EXPECT_EQ(bare.m_uFlags, 0xE49u);
    EXPECT_EQ(bare.m_uHashName, Hash("crate"));
    EXPECT_EQ(bare.m_pInstance, nullptr);
    ExpectVector(bare.m_qOrientation.GetAsVector4(), 0, 0, 0, 0, 0);
    EXPECT_EQ(bare.m_vScaling.y, 1.0f);
    {
        // Before its first pose an object stands at the origin, whatever its
        // memory held.
        alignas(BKTDynamicObject) unsigned char storage[sizeof(BKTDynamicObject)];
        std::memset(storage, 0x7F, sizeof storage);
        auto* unposed = new (storage) BKTDynamicObject("crate");
        const KoMatrix44& world = *unposed->GetWorldTransform();
        ExpectVector(world.m_vRowX, 1, 0, 0, 0);
        ExpectVector(world.m_vRowY, 0, 1, 0, 0);
        ExpectVector(world.m_vRowZ, 0, 0, 1, 0);
        ExpectVector(world.m_vTran, 0, 0, 0, 1);
        unposed->~BKTDynamicObject();
    }

    EXPECT_EQ(BKTDynamicObject::CreateObject(static_cast<const KoRenderForest*>(nullptr), Hash("walker"), "a"),
              nullptr);
    EXPECT_EQ(BKTDynamicObject::CreateObject(m_walker->forest, Hash("nothing"), "a"), nullptr);
    EXPECT_EQ(BKTDynamicObject::CreateObject(static_cast<const KoRenderTree*>(nullptr), "a"), nullptr);

    KoMatrix44 placement = Translation(1, 2, 3);
    std::unique_ptr<BKTDynamicObject> o(
        BKTDynamicObject::CreateObject(m_walker->forest, Hash("walker"), "walker_one", &placement));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_pInstance->m_uNameHash, Hash("walker_one"));
    EXPECT_EQ(o->m_pInstance->m_pWorldTransform, &placement);
    EXPECT_EQ(o->m_pInstance->m_bOverrideMatrix, 0u);
    EXPECT_EQ(o->GetWorldTransform(), &placement);
    EXPECT_EQ(o->FindInstance(Hash("walker_one")), o->m_pInstance);
    EXPECT_EQ(o->FindInstance(Hash("walker")), nullptr);
}

// The first pose snaps both snapshots, after construction and after
// Disable; later poses of one logic step keep the step before as the
// previous snapshot.
TEST_F(ObjectTest, SnapshotsOfThePose)
{
    auto o = MakeWalker();
    const KoQuaternion still = Turn(0, 1, 0, 0);
    o->UpdatePosition(KoVector3(1, 0, 0), still, false);
    o->PrepareForRendering(0.3f, 0);
    ExpectVector(Placed(*o).m_vTran, 1, 0, 0, 1);

    NextStep();
    o->UpdatePosition(KoVector3(2, 0, 0), still, false);
    o->UpdatePosition(KoVector3(3, 0, 0), still, false);
    EXPECT_EQ(o->m_vOldPosition.x, 1.0f);
    o->PrepareForRendering(0.5f, 0);
    ExpectVector(Placed(*o).m_vTran, 2, 0, 0, 1);

    NextStep();
    o->UpdatePosition(KoVector3(4, 0, 0), still, false);
    EXPECT_EQ(o->m_vOldPosition.x, 3.0f);

    o->Disable();
    o->PrepareForRendering(0.5f, 0); // disabled: nothing moves
    ExpectVector(Placed(*o).m_vTran, 2, 0, 0, 1);
    NextStep();
    o->UpdatePosition(KoVector3(9, 0, 0), still, false);
    EXPECT_EQ(o->m_vOldPosition.x, 9.0f);
    o->Enable();
    ExpectVector(Placed(*o).m_vTran, 9, 0, 0, 1);
}

// Rows from the pose: scaling per row, the offset in the rotated and
// scaled frame, factor 0 the previous pose and 1 the latest.
TEST_F(ObjectTest, FactorsZeroAndOneGiveTheSnapshots)
{
    auto o = MakeWalker();
    o->m_vScaling = KoVector3(2, 3, 4);
    o->m_vOffset = KoVector3(1, 0, 0);
    o->UpdatePosition(KoVector3(5, 0, 0), Turn(0, 0, 1, 0), false);
    NextStep();
    o->UpdatePosition(KoVector3(5, 1, 0), Turn(0, 0, 1, 90), false);

    o->PrepareForRendering(0.0f, 0);
    EXPECT_TRUE(Near(Placed(*o), KoMatrix44(KoVector4(2, 0, 0, 0), KoVector4(0, 3, 0, 0), KoVector4(0, 0, 4, 0),
                                            KoVector4(7, 0, 0, 1))));
    o->PrepareForRendering(1.0f, 0);
    // A quarter turn about z: x goes to y.
    EXPECT_TRUE(Near(Placed(*o), KoMatrix44(KoVector4(0, 2, 0, 0), KoVector4(-3, 0, 0, 0), KoVector4(0, 0, 4, 0),
                                            KoVector4(5, 3, 0, 1))));
    // The instance's branches follow: the root's world matrix is its local
    // one in the placement.
    KoMatrix44 root;
    root.SetMul(o->m_pInstance->m_pLocalMatrices[0], Placed(*o));
    EXPECT_TRUE(Near(o->m_pInstance->m_pWorldMatrices[0], root));
}

// The placement is made four lanes at a time; it must hold the bits of the
// one-float-at-a-time form, whatever the pose, scaling and offset: signed
// zeros, rotations off unit length, negative, infinite and not-a-number
// scalings (whose zero w lanes become -0 or NaN; a NaN's sign aside).
TEST(DynamicObject, PlacementsHoldTheScalarFormsBits)
{
    const auto scalar = [](const KoVector3& p, const KoVector4& q, const KoVector3& scaling,
                           const KoVector3& offset) {
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        const float rows[3][4] = {
            {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f},
            {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f},
            {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f}};
        const float s[3] = {scaling.x, scaling.y, scaling.z};
        const float o[3] = {offset.x, offset.y, offset.z};
        KoMatrix44 m;
        float* out = &m.m_vRowX.x;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                out[4 * r + c] = rows[r][c] * s[r];
        const float at[4] = {p.x, p.y, p.z, 1.0f};
        for (int c = 0; c < 4; ++c)
            out[12 + c] = at[c] + out[c] * o[0] + out[4 + c] * o[1] + out[8 + c] * o[2];
        out[15] = 1.0f;
        return m;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        KoVector3 position;
        KoVector4 rotation;
        KoVector3 scaling, offset;
    };
    const Case cases[] = {
        {{5, -6, 7}, {0.1f, -0.7f, 0.3f, 0.64f}, {2, 3, 4}, {1, -2, 0.5f}},
        {{-0.0f, 0.0f, 1e-3f}, {0.0f, -0.0f, 0.0f, 1.0f}, {1, 1, 1}, {0, 0, 0}},
        {{1e30f, -1e-30f, 3}, {3.0f, -4.0f, 12.0f, 0.5f}, {-1.0f, -2.5f, 0.0f}, {-0.0f, 2, -3}},
        {{0, 0, 0}, {0.5f, 0.5f, -0.5f, -0.5f}, {-0.0f, inf, -inf}, {1, 1, 1}},
        {{nan, 1, 2}, {0.9f, 0.2f, -0.1f, 0.05f}, {nan, 1.0f, -nan}, {0.25f, nan, 0}},
    };
    for (const Case& c : cases) {
        BKTDynamicObject o("crate");
        o.m_vScaling = c.scaling;
        o.m_vOffset = c.offset;
        // The logic bones' placement takes the latest pose as it stands.
        o.UpdatePosition(c.position, KoQuaternion(c.rotation), true);
        o.CalcLogicBonesWorldTransforms();
        const KoMatrix44 expected = scalar(c.position, c.rotation, c.scaling, c.offset);
        // A NaN's sign is the compiler's to choose (one may swap an
        // addition's operands), so any NaN stands for any other.
        const float* got = &o.m_mWorldTransform.m_vRowX.x;
        const float* want = &expected.m_vRowX.x;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::memcmp(&got[i], &want[i], sizeof(float)) == 0 ||
                        (std::isnan(got[i]) && std::isnan(want[i])))
                << "element " << i << ", rotation " << c.rotation.x << ' ' << c.rotation.y << ' ' << c.rotation.z
                << ' ' << c.rotation.w;
    }
}

// q and -q are one rotation: the previous orientation is turned to the
// latest one's hemisphere, so half-way is half the short turn.
TEST_F(ObjectTest, OppositeHemispheresInterpolateTheShortWay)
{
    auto o = MakeWalker();
    o->UpdatePosition(KoVector3(0, 0, 0), Turn(0, 0, 1, 0), false);
    NextStep();
    const KoVector4 q = Turn(0, 0, 1, 90).GetAsVector4();
    o->UpdatePosition(KoVector3(0, 0, 0), KoQuaternion(q * KoFloatInVec(-1.0f)), false);
    EXPECT_LT(o->m_qOldOrientation.GetAsVector4().w, 0.0f);
    o->PrepareForRendering(0.5f, 0);
    EXPECT_TRUE(Near(Placed(*o), TurnMatrix(0, 0, 1, 45), 1e-5f));
}

// Enable places the object at its latest pose at once.
TEST_F(ObjectTest, EnableRebuildsAtTheLatestPose)
{
    auto o = MakeWalker();
    o->UpdatePosition(KoVector3(1, 0, 0), Turn(1, 0, 0, 0), false);
    NextStep();
    o->UpdatePosition(KoVector3(3, 0, 0), Turn(1, 0, 0, 0), false);
    o->m_pInstance->m_pWorldMatrices[kFoot] = Translation(99, 99, 99);
    o->Enable();
    ExpectVector(Placed(*o).m_vTran, 3, 0, 0, 1);
    EXPECT_NE(o->m_pInstance->m_pWorldMatrices[kFoot].m_vTran.x, 99.0f);
}

// A hidden object is prepared but not drawn; an animation out of its frames
// keeps it from being drawn unless told to ignore that.
TEST_F(ObjectTest, WhatIsPreparedAndWhatIsDrawn)
{
    auto o = MakeWalker();
    auto* animator = new TestMixer;
    o->m_pAnimator = animator;
    const auto drawn = [] { return KoRenderInstance::m_mainRenderNumInstances; };

    o->m_uFlags |= BKTDynamicObject::kHidden;
    o->UpdatePosition(KoVector3(4, 0, 0), Turn(1, 0, 0, 0), false);
    o->PrepareForRendering(0.25f, 0);
    EXPECT_EQ(animator->prepared, 0.25f);
    ExpectVector(Placed(*o).m_vTran, 4, 0, 0, 1);
    uint64_t before = drawn();
    o->Render();
    o->RenderShadow();
    EXPECT_EQ(drawn(), before);

    o->m_uFlags &= ~BKTDynamicObject::kHidden;
    animator->outOfBounds = true;
    o->Render();
    EXPECT_EQ(drawn(), before);
    o->m_uFlags |= BKTDynamicObject::kIgnoreFrameBounds;
    o->Render();
    EXPECT_EQ(drawn(), before + 1);

    // The caller may have placed the object: no transforms, no animator.
    animator->prepared = -1.0f;
    o->PrepareForRendering(0.75f, BKTDynamicObject::kPrepareNoTransforms);
    EXPECT_EQ(animator->prepared, -1.0f);
    // The animator prepares only with both of its bits.
    o->m_uFlags &= ~BKTDynamicObject::kAnimate;
    o->PrepareForRendering(0.75f, 0);
    EXPECT_EQ(animator->prepared, -1.0f);
    EXPECT_EQ(std::count(animator->calls.begin(), animator->calls.end(), "Audio"), 2);
}

TEST_F(ObjectTest, GhostAndPlainRenderCommandsDrawAlike)
{
    auto o = MakeWalker();
    o->UpdatePosition(KoVector3(1, 1, 1), Turn(1, 0, 0, 0), false);
    KoFloatInVec half = 0.5f;
    BKTDynamicObject::PrepareForRenderingCommand(o.get(), &half);
    ExpectVector(Placed(*o).m_vTran, 1, 1, 1, 1);
    BKTDynamicObject::CameraPrepareForRendering(0.5f, nullptr); // no object: nothing
    const uint64_t start = KoRenderInstance::m_mainRenderNumInstances;
    BKTDynamicObject::RenderCommand(o.get(), nullptr);
    const uint64_t plain = KoRenderInstance::m_mainRenderNumInstances - start;
    float alpha = 0.3f;
    BKTDynamicObject::RenderGhostCommand(o.get(), &alpha);
    EXPECT_EQ(KoRenderInstance::m_mainRenderNumInstances - start, 2 * plain);
    EXPECT_EQ(plain, 1u);
}

TEST_F(ObjectTest, BranchVisibilityByNameOrIndex)
{
    auto o = MakeWalker();
    uint8_t* vis = o->m_pInstance->m_pVisibilityFlags;
    o->SetBranchVisibility(Hash("nothing"), KoRenderInstance::VOT_ALWAYS_OFF, true);
    for (uint32_t b = 0; b < kWalkerBones; ++b)
        EXPECT_EQ(vis[b], KoRenderInstance::kVisAnimated);
    o->SetBranchVisibility(Hash("hip"), KoRenderInstance::VOT_ALWAYS_OFF, true);
    EXPECT_EQ(vis[kFoot] & KoRenderInstance::kVisOverride, KoRenderInstance::kVisOverride);
    EXPECT_EQ(vis[kTail], KoRenderInstance::kVisAnimated);
    o->SetBranchVisibilityByIndex(kTail, KoRenderInstance::VOT_ALWAYS_ON, false);
    EXPECT_EQ(vis[kTail] & KoRenderInstance::kVisOverrideOn, KoRenderInstance::kVisOverrideOn);
    o->SetBranchVisibilityByIndex(-1, KoRenderInstance::VOT_ALWAYS_OFF, false);
}

// The sample disc's rocket, moved over logic steps: its instance's world
// matrices follow the pose interpolated at each drawn frame, and drawing
// reaches the instance.
TEST_F(ObjectTest, TheRocketFollowsItsInterpolatedPose)
{
    LoadedForest rocket(model::BuildForest(ContentModel("rocket")));
    ASSERT_NE(rocket.forest, nullptr);
    std::unique_ptr<BKTDynamicObject> o(BKTDynamicObject::CreateObject(rocket.forest, Hash("rocket"), "rocket"));
    ASSERT_NE(o, nullptr);
    const KoRenderTree& tree = *o->m_pInstance->m_pTree;
    for (int step = 0; step < 10; ++step) {
        NextStep();
        const float x = static_cast<float>(step) * 2.0f;
        o->UpdatePosition(KoVector3(x, 1, 0), Turn(0, 1, 0, static_cast<float>(step) * 10.0f), false);
        o->Update(true);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            o->PrepareForRendering(t, 0);
            // The pose between the snapshots, by hand.
            const float previous = step == 0 ? 0.0f : x - 2.0f;
            const float angle = step == 0 ? 0.0f : (static_cast<float>(step) - 1.0f + t) * 10.0f;
            KoMatrix44 pose = TurnMatrix(0, 1, 0, angle);
            pose.m_vTran = KoVector4(previous + (x - previous) * t, 1, 0, 1);
            for (uint32_t b = 0; b < tree.m_uNumBranches; ++b) {
                KoMatrix44 expected;
                if (b == 0)
                    expected.SetMul(o->m_pInstance->m_pLocalMatrices[0], pose);
                else
                    expected.SetMul(o->m_pInstance->m_pLocalMatrices[b],
                                    o->m_pInstance->m_pWorldMatrices[tree.GetBranch(b)->m_uParent]);
                EXPECT_TRUE(Near(o->m_pInstance->m_pWorldMatrices[b], expected, 1e-4f))
                    << "step " << step << " t " << t << " branch " << b;
            }
        }
        const uint64_t before = KoRenderInstance::m_mainRenderNumInstances;
        o->Render();
        EXPECT_EQ(KoRenderInstance::m_mainRenderNumInstances, before + 1);
    }
}

} // namespace

namespace {

// The sample disc's rocket as an object: its exhaust is an emitter.
struct RocketWithExhaust {
    LoadedForest forest{model::BuildForest(ContentModel("rocket"))};
    std::unique_ptr<BKTDynamicObject> object{
        forest.forest != nullptr ? BKTDynamicObject::CreateObject(forest.forest, Hash("rocket"), "rocket") : nullptr};
};

// The rocket's exhaust: the object switches its emitters on and off, and
// invalidating forgets where each last emitted.
TEST_F(ObjectTest, TheRocketsEmittersAreSwitchedAndInvalidated)
{
    const RocketWithExhaust rocket;
    BKTDynamicObject* o = rocket.object.get();
    ASSERT_NE(o, nullptr);
    const KoRenderInstance& instance = *o->m_pInstance;
    ASSERT_GT(instance.m_pTree->m_uNumEmitters, 0u);
    auto emitters = [&] {
        std::vector<KoEmitterInstance*> out;
        for (uint32_t e = 0; e < instance.m_pTree->m_uNumEmitters; ++e)
            out.push_back(instance.m_ppEmitterInstances[e]);
        return out;
    };
    o->DisableEmitters();
    for (KoEmitterInstance* e : emitters())
        EXPECT_FALSE(e->m_bEnable);
    o->EnableEmitters();
    for (KoEmitterInstance* e : emitters()) {
        EXPECT_TRUE(e->m_bEnable);
        e->m_bLastPositionIsValid = true;
    }
    o->InvalidateEmitters();
    for (KoEmitterInstance* e : emitters())
        EXPECT_FALSE(e->m_bLastPositionIsValid);

    BKTDynamicObject bare("bare"); // no instance: nothing to do
    bare.EnableEmitters();
    bare.DisableEmitters();
    bare.InvalidateEmitters();
}

// The exhaust lit from the track's samples: the estimate's brightness at the
// object's waypoint and place becomes every emitter's grey for good; where
// the samples give none the emitters keep following the light manager.
TEST_F(ObjectTest, TheRocketsEmittersTakeTheBrightnessOfTheLightingSamples)
{
    const RocketWithExhaust rocket;
    BKTDynamicObject* o = rocket.object.get();
    ASSERT_NE(o, nullptr);
    const KoRenderInstance& instance = *o->m_pInstance;
    ASSERT_GT(instance.m_pTree->m_uNumEmitters, 0u);
    // The estimate only passes the waypoint on: any address names one here.
    static const int kWaypoint = 0;
    const auto* waypoint = reinterpret_cast<const Viff::NavData::NavWaypoint*>(&kWaypoint);
    static float s_brightness;
    static const Viff::NavData::NavWaypoint* s_asked;
    BKTDynamicObject::ms_pfnSHBrightnessEstimate = [](const Viff::NavData::NavWaypoint* at, const KoVector3&) {
        s_asked = at;
        return s_brightness;
    };
    s_brightness = -1.0f;
    o->ApplySHLightingToEmitters(waypoint, KoVector3(1.0f, 2.0f, 3.0f));
    for (uint32_t e = 0; e < instance.m_pTree->m_uNumEmitters; ++e)
        EXPECT_NE(instance.m_ppEmitterInstances[e]->m_iLastLightingUpdateFrame, -1) << "no samples: still automatic";
    s_brightness = 0.5f;
    o->ApplySHLightingToEmitters(waypoint, KoVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(s_asked, waypoint);
    for (uint32_t e = 0; e < instance.m_pTree->m_uNumEmitters; ++e) {
        EXPECT_EQ(instance.m_ppEmitterInstances[e]->m_uSHLightColour, 0x7F7F7FFFu);
        EXPECT_EQ(instance.m_ppEmitterInstances[e]->m_iLastLightingUpdateFrame, -1);
    }
    s_asked = nullptr;
    BKTDynamicObject("bare").ApplySHLightingToEmitters(waypoint, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(s_asked, nullptr) << "no instance: nothing asked";
    BKTDynamicObject::ms_pfnSHBrightnessEstimate = nullptr;
}

// The walker's hierarchy as debug lines: a 0.2 m cross centred on the root
// in the first palette colour, then a line from each branch's parent to it
// in the colour of its index; the names listed in the same colours.
TEST_F(ObjectTest, TheHierarchyIsDrawnBranchByBranch)
{
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    std::unique_ptr<BKTDynamicObject> o = MakeWalker();
    o->UpdatePosition(KoVector3(3, 1, -2), Turn(0, 1, 0, 30), true);
    o->PrepareForRendering(1.0f, 0);
    const KoRenderInstance& instance = *o->m_pInstance;
    const KoRenderTree& tree = *instance.m_pTree;
    ASSERT_GT(tree.m_uNumBranches, 1u);
    auto position = [&](uint32_t b) { return instance.m_pWorldMatrices[b].GetRowW().AsKoVector3(); };
    o->DebugDrawHierarchy();

    const sPrimage& lines = s3dLines[0];
    ASSERT_EQ(lines.vertsUsed, 2 * (3 + tree.m_uNumBranches - 1));
    auto vertex = [&](uint32_t i) {
        const uint8_t* p = lines.pBuffer + kRawListHeaderBytes + 16 * i;
        return std::make_pair(KoVector3(LoadBEFloat(p), LoadBEFloat(p + 4), LoadBEFloat(p + 8)), LoadBE32(p + 12));
    };
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const auto [from, fromColour] = vertex(2 * axis);
        const auto [to, toColour] = vertex(2 * axis + 1);
        EXPECT_TRUE(((from + to) * 0.5f - position(0)).GetLength().v < 1e-5f) << axis;
        EXPECT_NEAR((to - from).GetLength().v, 0.2f, 1e-5f);
        const KoVector3 d = to - from;
        const float along[3] = {d.x, d.y, d.z};
        EXPECT_NEAR(std::fabs(along[axis]), 0.2f, 1e-5f); // along a world axis
        EXPECT_EQ(fromColour, 0xFF9696FFu);
    }
    const uint32_t palette[12] = {0xFF9696FFu, 0xFFC896FFu, 0xFFFF96FFu, 0xC8FF96FFu, 0x96FF96FFu, 0x96FFC8FFu,
                                  0x96FFFFFFu, 0x96C8FFFFu, 0x9696FFFFu, 0xC896FFFFu, 0xFF96FFFFu, 0xFF96C8FFu};
    for (uint32_t b = 1; b < tree.m_uNumBranches; ++b) {
        const auto [from, colour] = vertex(2 * (3 + b - 1));
        const auto [to, toColour] = vertex(2 * (3 + b - 1) + 1);
        EXPECT_EQ(from, position(tree.GetBranch(b)->m_uParent)) << b;
        EXPECT_EQ(to, position(b)) << b;
        EXPECT_EQ(colour, palette[b % 12]);
    }

    KoDebugPrint::Clear();
    BKTDynamicObject::DebugDrawInstanceHeirarchy(&instance, true);
    uint32_t printed = 0;
    for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd; ++printed) {
        const auto* line = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%02u : %s", printed, tree.GetBranch(printed)->m_pName.get());
        EXPECT_STREQ(line->Text(), expected);
        EXPECT_EQ(line->fg.r, palette[printed % 12] >> 24);
        at += KoDebugPrint::RecordStride(static_cast<uint32_t>(line->strLen));
    }
    EXPECT_EQ(printed, tree.m_uNumBranches);
    KoDebugPrint::Clear();
    Debug_DeleteDebugPrims();
}

} // namespace
