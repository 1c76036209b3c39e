/*
 * Prepares a chip, a view and a forest with one primitive of each kind, draws single primitives
 * through a chosen pass, and compares the chip states that result. SetUp saves the engine's global
 * drawing switches before changing them, and TearDown puts them back. A test can draw, copy the
 * chip state, call ResetChip, draw another way and hand both states to ExpectSameChip.
 */
#include "PrimitiveFixture.h"

#include <cstring>

#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/VornHash.h"

void PrimitiveTest::SetUp()
{
    RenderStateTest::SetUp();
    KoTempAllocInit(64 * 1024, 64 * 1024);
    KoLightManager::Initialise();
    // Saved ahead of the forest assertion, because TearDown runs and restores these even when
    // SetUp fails there.
    m_savedInstancedColorGain = KoRenderPrimitive::ms_bInstancedColorGain;
    m_savedReverseCullMode = RVL_gReverseCullMode;
    m_savedShadowCullMode = KoRenderPrimitive::ms_ShadowCullMode;
    KoRenderPrimitive::ms_bInstancedColorGain = false;
    RVL_gReverseCullMode = 0;
    KoRenderPrimitive::SetShadowFrontFaceCullMode(false);
    KoMatrix44 view;
    view.SetToTranslation(KoVector3(0, 0, -10));
    // Must follow the chip reset, which replaces g_hwCamera. With this view a point at the world
    // origin lies at z = -10 in camera space.
    g_hwCamera.SetViewMatrix(view);
    m_forest = std::make_unique<LoadedForest>(model::BuildForest(PrimitiveForest()));
    ASSERT_NE(m_forest->forest, nullptr);
}

void PrimitiveTest::TearDown()
{
    host_gx::SetDrawSink(nullptr);
    KoRenderInstance::ms_pCurrentInstance = nullptr;
    KoRenderPrimitive::ms_bInstancedColorGain = m_savedInstancedColorGain;
    RVL_gReverseCullMode = m_savedReverseCullMode;
    KoRenderPrimitive::ms_ShadowCullMode = m_savedShadowCullMode;
    m_forest.reset();
}

void PrimitiveTest::ResetChip()
{
    // Calls the base SetUp, not this class's own, so the forest and the saved switches survive;
    // only the view has to be loaded again.
    RenderStateTest::SetUp();
    KoMatrix44 view;
    view.SetToTranslation(KoVector3(0, 0, -10));
    g_hwCamera.SetViewMatrix(view);
}

KoRenderTree* PrimitiveTest::Tree() const { return m_forest->forest->GetTree(Hash("kinds")); }

KoRenderPrimitive* PrimitiveTest::Kind(PrimitiveKind kind) const
{
    const auto* branch = static_cast<const KoMeshBranch*>(Tree()->GetBranch(0));
    // The enum value is the index in the mesh, so kBloom fetches primitive 4; the forest must keep
    // its primitives in enum order.
    return branch->m_pMesh->GetPrimitive(kind);
}

InstancePtr PrimitiveTest::Make() const { return InstancePtr(Tree()->CreateInstance(0, false)); }

void PrimitiveTest::Draw(KoRenderInstance* instance, PrimitiveKind kind, void (KoRenderPrimitive::*pass)())
{
    // Passes find their instance through this global. The first world matrix is loaded as it
    // stands, so a test that moves the instance must update its transforms before drawing.
    KoRenderInstance::ms_pCurrentInstance = instance;
    g_hwCamera.SetWorldMatrix(instance->m_pWorldMatrices[0]);
    (Kind(kind)->*pass)();
    KoRenderInstance::ms_pCurrentInstance = nullptr;
}

void ExpectSameChip(const host_gx::State& a, const host_gx::State& b)
{
    for (uint32_t i = 0; i < GX_MAX_TEVSTAGE; ++i)
        EXPECT_TRUE(a.tevStages[i] == b.tevStages[i]) << "stage " << i;
    for (uint32_t i = 0; i < GX_MAX_TEXCOORD; ++i)
        EXPECT_TRUE(a.texGens[i] == b.texGens[i]) << "generator " << i;
    for (uint32_t i = 0; i < GX_MAX_TEXMAP; ++i)
        EXPECT_TRUE(a.texMaps[i] == b.texMaps[i]) << "map " << i;
    for (uint32_t i = 0; i < host_gx::kArrayCount; ++i)
        EXPECT_TRUE(a.arrays[i] == b.arrays[i]) << "array " << i;
    EXPECT_EQ(std::memcmp(a.vtxDesc, b.vtxDesc, sizeof a.vtxDesc), 0) << "vertex descriptors";
    EXPECT_EQ(a.numTevStages, b.numTevStages);
    EXPECT_EQ(a.numTexGens, b.numTexGens);
    EXPECT_EQ(a.numChans, b.numChans);
    EXPECT_EQ(a.numIndStages, b.numIndStages);
    EXPECT_EQ(a.cullMode, b.cullMode);
    EXPECT_EQ(a.currentPosMatrix, b.currentPosMatrix);
    EXPECT_EQ(a.zBeforeTexture, b.zBeforeTexture);
    EXPECT_TRUE(a.blend == b.blend) << "blend";
    EXPECT_TRUE(a.alphaCompare == b.alphaCompare) << "alpha compare";
    // Catches a difference in state that none of the checks above name.
    EXPECT_TRUE(a == b) << "the whole chip";
}
