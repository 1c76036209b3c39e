/*
 * Checks the sorted render list and the collectors that fill it. A collector is offered a
 * primitive or a callback, may queue it for later, and answers whether the caller should draw it
 * now. A queued node holds its own transform and the drawing state that was current when it was
 * added, since both may have changed by the time a pass runs. A list is filled, sorted by depth,
 * drawn by a pass and then cleared. Callbacks that record a number make the drawing order visible,
 * and a draw sink counts the primitive draws.
 */
#include "engine/tree/KoRenderList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "PrimitiveFixture.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoNonPrimCollector.h"
#include "engine/tree/KoPrimCollector.h"
#include "foundation/VornHash.h"

namespace {

// Callbacks record their object (a number) as they are drawn.
std::vector<int> g_drawn;
void Record(void* object) { g_drawn.push_back(*static_cast<int*>(object)); }

class RenderListTest : public PrimitiveTest {
protected:
    void SetUp() override
    {
        PrimitiveTest::SetUp();
        g_drawn.clear();
    }

    // A callback of `layer` at distance `dist` along x from the origin.
    void AddAt(KoRenderList& list, uint32_t layer, float dist, int* id)
    {
        KoRenderCallback callback{Record, id, layer};
        const KoMatrix44 world = Translation(dist, 0, 0);
        // world is gone when this returns, and DepthSort runs later, so the list has to take a
        // copy. The number behind id is kept by address and must outlive the drawing.
        list.Add(callback, &world);
    }

    static std::vector<std::pair<uint32_t, float>> Order(const KoRenderList& list)
    {
        std::vector<std::pair<uint32_t, float>> order;
        for (const KoSortedRenderNode* n = list.m_PrimList.GetFirst(); n != nullptr; n = KoRenderList::List::GetNext(n))
            order.emplace_back(n->m_layer, n->m_fDist);
        return order;
    }

    static KoMatrix44 Translation(float x, float y, float z)
    {
        KoMatrix44 m;
        m.SetToTranslation(KoVector3(x, y, z));
        return m;
    }

    static const KoVector4 kEye;
};

const KoVector4 RenderListTest::kEye(0.0f, 0.0f, 0.0f, 1.0f);

// Higher layers come first, and nearer nodes first within a layer, with squared distances as keys.
// The alpha pass starts at the tail, so it draws the low layer first and, within it, the far node
// before the near one: ids 0, 1, 2.
TEST_F(RenderListTest, SortsByLayerThenNearFirstAndTheAlphaPassDrawsBackwards)
{
    KoRenderList list(8);
    int ids[3] = {0, 1, 2};
    AddAt(list, 120, 2.0f, &ids[0]); // squared distance 4
    AddAt(list, 120, 1.0f, &ids[1]);
    AddAt(list, 150, 3.0f, &ids[2]);
    list.DepthSort(kEye);
    EXPECT_EQ(Order(list), (std::vector<std::pair<uint32_t, float>>{{150, 9.0f}, {120, 1.0f}, {120, 4.0f}}));
    list.DrawAlphaPass();
    EXPECT_EQ(g_drawn, (std::vector<int>{0, 1, 2}));
}

TEST_F(RenderListTest, EqualKeysKeepTheirOrder)
{
    // Insertion sort below ten nodes, merge sort above.
    for (const uint32_t count : {5u, 20u}) {
        SCOPED_TRACE(count);
        KoRenderList list(count);
        std::vector<int> ids(count);
        // Layers 1 and 2 alternately at the same distance, in id order.
        for (uint32_t i = 0; i < count; ++i) {
            // Odd ids get layer 2, the higher one, and so lead: five nodes give 1, 3, 0, 2, 4.
            ids[i] = static_cast<int>(i);
            AddAt(list, 1 + i % 2, 3.0f, &ids[i]);
        }
        list.DepthSort(kEye);
        std::vector<int> order;
        for (const KoSortedRenderNode* n = list.m_PrimList.GetFirst(); n != nullptr; n = KoRenderList::List::GetNext(n))
            order.push_back(*static_cast<int*>(n->m_pCallbackObject));
        std::vector<int> expected;
        for (uint32_t parity : {1u, 0u})
            for (uint32_t i = 0; i < count; ++i)
                if (i % 2 == parity)
                    expected.push_back(static_cast<int>(i));
        EXPECT_EQ(order, expected);
        EXPECT_EQ(list.m_PrimList.GetCount(), count);
        // Sorting changes the links between nodes, so the count and a properly ended tail are
        // checked along with the order.
        EXPECT_EQ(list.m_PrimList.GetLast()->m_VornSortListHook_DepthListHook.m_pNext, nullptr);
    }
}

TEST_F(RenderListTest, MergeSortMatchesAStableSortOfTheKeys)
{
    constexpr uint32_t kCount = 37;
    KoRenderList list(kCount);
    std::vector<int> ids(kCount);
    std::vector<std::pair<std::pair<uint32_t, float>, int>> keys;
    for (uint32_t i = 0; i < kCount; ++i) {
        ids[i] = static_cast<int>(i);
        // Three layers by five distances make at most 15 different keys for 37 nodes, so keys
        // repeat and stability matters.
        const uint32_t layer = (i * 7) % 3;
        const float dist = static_cast<float>((i * 13) % 5);
        AddAt(list, layer, dist, &ids[i]);
        keys.push_back({{layer, dist * dist}, static_cast<int>(i)});
    }
    list.DepthSort(kEye);
    // The reference order has layers falling and squared distances rising, with ties left in order
    // of insertion.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.first.first > b.first.first || (a.first.first == b.first.first && a.first.second < b.first.second);
    });
    const KoSortedRenderNode* n = list.m_PrimList.GetFirst();
    for (const auto& key : keys) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(*static_cast<int*>(n->m_pCallbackObject), key.second);
        n = KoRenderList::List::GetNext(n);
    }
    EXPECT_EQ(n, nullptr);
}

// A callback that finds the list full is dropped without a trace. A dropped primitive sets the
// mark to the capacity plus one, 65, and Clear does not lower it. Clear does raise a smaller mark
// to the number of nodes held, here from 12 to 40.
TEST_F(RenderListTest, AFullListDropsAndMarksPrimitivesOnly)
{
    KoRenderList list(64);
    int id = 0;
    for (int i = 0; i < 64; ++i)
        AddAt(list, 1, 1.0f, &id);
    AddAt(list, 1, 1.0f, &id);
    EXPECT_EQ(list.Size(), 64u);
    EXPECT_EQ(list.m_uMaxNodesUsed, 0u); // a callback leaves the mark
    const KoMatrix44 origin = Translation(0, 0, 0);
    list.Add(Kind(kSolidShadow), &origin);
    EXPECT_EQ(list.Size(), 64u);
    EXPECT_EQ(list.m_uMaxNodesUsed, 65u);
    list.Clear();
    EXPECT_EQ(list.m_uMaxNodesUsed, 65u);
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.m_PrimList.GetFirst(), nullptr);

    KoRenderList small(64);
    small.m_uMaxNodesUsed = 12;
    for (int i = 0; i < 40; ++i)
        AddAt(small, 1, 1.0f, &id);
    small.Clear();
    EXPECT_EQ(small.m_uMaxNodesUsed, 40u);
}

TEST_F(RenderListTest, PrimitiveNodesKeepTheirDrawingState)
{
    InstancePtr instance = Make();
    KoRenderList list(4);
    KoRenderInstance::ms_pCurrentInstance = instance.get();
    KoRenderTree::ms_uCurrentBranchIndex = 1;
    const KoMatrix44 world = Translation(0, 0, -3);
    list.Add(Kind(kSolidShadow), &world);
    // Both globals are reset before the node is looked at, so the values found there can only be
    // those saved by Add.
    KoRenderInstance::ms_pCurrentInstance = nullptr;
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
    const KoSortedRenderNode& node = *list.m_PrimList.GetFirst();
    EXPECT_EQ(node.m_pInstance, instance.get());
    EXPECT_EQ(node.m_uBranchIndex, 1);
    EXPECT_EQ(node.m_pLightGroup, KoLightManager::ms_pCurrentLightGroup);
    EXPECT_EQ(node.m_WorldTransform.m_vTran.z, -3.0f);
    list.DepthSort(kEye);
    EXPECT_FLOAT_EQ(node.m_fDist, 9.0f);

    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    list.DrawAlphaPass();
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(KoRenderInstance::ms_pCurrentInstance, nullptr);
    EXPECT_EQ(KoRenderTree::ms_uCurrentBranchIndex, KoRenderTree::kCurrentBranchNone);
}

TEST_F(RenderListTest, PassesLeaveTheCachesTrue)
{
    KoRenderList list(4);
    int id = 0;
    AddAt(list, 1, 1.0f, &id);
    // The RVL_ globals record what the chip was last told, and a pass that changed one side alone
    // would leave the two apart. Compared are the depth mode, the depth test's place before
    // texturing, and the alpha reference, which is 128 in alpha mode 1 and otherwise 1.
    const auto chipAgrees = [] {
        const host_gx::State& chip = host_gx::GetState();
        EXPECT_EQ(PackZMode(chip.z.compare, static_cast<GXCompare>(chip.z.function), chip.z.update), RVL_ZMode);
        EXPECT_EQ(chip.zBeforeTexture, RVL_gZCompLocMode != 0);
        EXPECT_EQ(chip.alphaCompare.ref0, RVL_gAlphaCompareMode == 1 ? 128 : 1);
    };
    RVL_SetPunchThroughAlphaTest();
    list.DrawAlphaPass();
    chipAgrees();
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    EXPECT_EQ(RVL_ZMode, 0x33);
    EXPECT_EQ(RVL_gAlphaCompareMode, 1);
    list.DrawRefraction();
    chipAgrees();
    EXPECT_EQ(RVL_ZMode, 0x23);
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);
    list.DrawBloom();
    chipAgrees();
    EXPECT_TRUE(g_drawn.size() == 1u); // callbacks are drawn only by the alpha pass
}

TEST_F(RenderListTest, TheAlphaCollectorSortsByLayer)
{
    // The early list gets half the given size, rounded down: 257 / 2 = 128.
    KoAlphaPrimCollector alpha(257);
    EXPECT_EQ(alpha.m_EarlyRenderList.m_uMaxNodeCount, 128u);
    KoRenderPrimitive& p = *Kind(kSolidShadow); // alpha blended
    const KoMatrix44 world = Translation(0, 0, 0);
    struct Case {
        uint32_t layer;
        bool drawNow;
        uint32_t early, late;
    };
    // Layer 100 still goes early, 101 goes late, and 180 is queued nowhere. A true answer leaves
    // the drawing to the caller.
    for (const Case c : {Case{100, false, 1, 0}, Case{101, false, 0, 1}, Case{180, true, 0, 0}}) {
        p.m_layer = c.layer;
        EXPECT_EQ(alpha.AcceptPrimitive(&p, &world), c.drawNow) << c.layer;
        EXPECT_EQ(alpha.m_EarlyRenderList.Size(), c.early) << c.layer;
        EXPECT_EQ(alpha.m_RenderList.Size(), c.late) << c.layer;
        alpha.Clear(); // the late list only
        alpha.m_EarlyRenderList.Clear();
    }
    EXPECT_TRUE(alpha.AcceptPrimitive(Kind(kRigid), &world)); // opaque
    int object = 0;
    KoRenderCallback callback{Record, &object, 5};
    EXPECT_FALSE(alpha.AcceptCallback(callback, nullptr));
    // A callback without an object is dropped, though the answer is false just as for a queued
    // one, so the list ends with one entry. Layer 5 would send a primitive to the early list, but
    // the callback lands in the late one.
    KoRenderCallback empty{Record, nullptr, 5};
    EXPECT_FALSE(alpha.AcceptCallback(empty, nullptr));
    EXPECT_EQ(alpha.m_RenderList.Size(), 1u);
    alpha.Clear();
    EXPECT_EQ(alpha.m_RenderList.Size(), 0u);
}

TEST_F(RenderListTest, BloomAndRefractionCollectors)
{
    const KoMatrix44 world = Translation(0, 0, 0);
    KoBloomPrimCollector bloom(4);
    EXPECT_TRUE(bloom.AcceptPrimitive(Kind(kBloom), &world)); // queued and drawn now
    EXPECT_TRUE(bloom.AcceptPrimitive(Kind(kRigid), &world));
    EXPECT_EQ(bloom.m_RenderList.Size(), 1u);

    KoRefractionPrimCollector refraction(4);
    KoRenderPrimitive& p = *Kind(kRigid);
    // Without the refractive flag the primitive is left to the caller. With it the primitive is
    // queued and held back, unlike a bloom primitive, which is queued and drawn at once.
    EXPECT_TRUE(refraction.AcceptPrimitive(&p, &world));
    p.m_uPrimFlags |= KoRefractionPrimCollector::kRefractive;
    EXPECT_FALSE(refraction.AcceptPrimitive(&p, &world));
    EXPECT_EQ(refraction.m_RenderList.Size(), 1u);
    int object = 0;
    KoRenderCallback callback{Record, &object, 5};
    EXPECT_FALSE(refraction.AcceptCallback(callback, &world));
    EXPECT_FALSE(bloom.AcceptCallback(callback, &world));

    // The bloom list draws its primitives' bloom passes.
    InstancePtr instance = Make();
    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    // This test sets no current instance while adding the primitives, so their nodes are given one
    // by hand before they are drawn.
    bloom.m_RenderList.m_PrimList.GetFirst()->m_pInstance = instance.get();
    bloom.m_RenderList.DrawBloom();
    ASSERT_EQ(drawn.size(), 1u);
    refraction.m_RenderList.m_PrimList.GetFirst()->m_pInstance = instance.get();
    refraction.m_RenderList.DrawRefraction();
    // The sink keeps adding up: one bloom draw, then one refraction draw.
    EXPECT_EQ(drawn.size(), 2u);
}

} // namespace

// A false answer tells the caller not to draw, so the blended and the opaque primitive both
// vanish, neither queued nor drawn.
TEST_F(RenderListTest, TheNullCollectorRefusesEverythingAndKeepsNothing)
{
    KoNonPrimCollector none;
    const KoMatrix44 world = Translation(0, 0, 0);
    EXPECT_FALSE(none.AcceptPrimitive(Kind(kSolidShadow), &world));
    EXPECT_FALSE(none.AcceptPrimitive(Kind(kRigid), &world));
    EXPECT_EQ(none.m_RenderList.Size(), 0u);
}
