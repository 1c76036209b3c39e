#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PrimitiveFixture.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoPlatformInstanceData.h"

namespace {

using Pass = void (KoRenderPrimitive::*)();

class PrimitiveDrawTest : public PrimitiveTest {
protected:
    void SetUp() override
    {
        PrimitiveTest::SetUp();
        m_instance = Make();
        ASSERT_NE(m_instance, nullptr);
        m_instance->Render(); // the instance's palette for this frame
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        KoRenderPrimitive::ms_PrimNOnlyStart = KoRenderPrimitive::ms_PrimNOnlyEnd = -1;
        KoRenderPrimitive::ms_bGatherInfo = false;
        KoRenderPrimitive::ms_bRenderPrimWire = false;
        KoRenderPrimitive::ms_NumPrimRendered = KoRenderPrimitive::ms_NumPrims = 0;
        KoRenderPrimitive::ms_NumStrips = KoRenderPrimitive::ms_NumVertices = 0;
        KoRenderPrimitive::ms_pPressedB = nullptr;
        m_instance.reset();
        PrimitiveTest::TearDown();
    }

    void Draw(PrimitiveKind kind, Pass pass = &KoRenderPrimitive::Render)
    {
        PrimitiveTest::Draw(m_instance.get(), kind, pass);
    }

    InstancePtr m_instance;
    std::vector<host_gx::DrawRecord> m_drawn;
};

// Every kind draws its strip of four vertices in every pass it has.
TEST_F(PrimitiveDrawTest, EveryKindDrawsItsStrip)
{
    for (uint32_t k = 0; k < kPrimitiveKinds; ++k) {
        SCOPED_TRACE(k);
        const auto kind = static_cast<PrimitiveKind>(k);
        const KoRenderPrimitive& p = *Kind(kind);
        std::vector<Pass> passes = {&KoRenderPrimitive::Render};
        if (p.m_pBloomStrippedIndexedDisplayList)
            passes.push_back(&KoRenderPrimitive::RenderBloom);
        if (p.m_pShadowStrippedIndexedDisplayList)
            passes.push_back(&KoRenderPrimitive::RenderShadow);
        for (Pass pass : passes) {
            m_drawn.clear();
            const uint32_t errors = host_gx::GetStats().displayListErrors;
            Draw(kind, pass);
            EXPECT_EQ(host_gx::GetStats().displayListErrors, errors);
            ASSERT_EQ(m_drawn.size(), 1u);
            EXPECT_EQ(m_drawn[0].primitive, GX_TRIANGLESTRIP);
            ASSERT_EQ(m_drawn[0].vertices.size(), 4u);
            EXPECT_EQ(m_drawn[0].vertices[3].y, kind == kBlended ? 0.5f : 1.0f);
        }
    }
}

TEST_F(PrimitiveDrawTest, SkinnedVerticesUseThePalette)
{
    Draw(kSkinned);
    ASSERT_EQ(m_drawn.size(), 1u);
    // The list loads palette entries 0 and 2 into position matrices 0 and 1.
    EXPECT_EQ(m_drawn[0].vertices[0].matrix, static_cast<uint32_t>(GX_PNMTX0));
    EXPECT_EQ(m_drawn[0].vertices[1].matrix, static_cast<uint32_t>(GX_PNMTX1));
    const float* palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(m_instance->m_bSkinMatricesCalculated, 1u);
    EXPECT_EQ(host_gx::GetState().arrays[GX_POS_MTX_ARRAY - host_gx::kFirstArray].base, ToArenaAddress(palette));
    // Entry 2 blends bones at z 0 and 5, seen from z 10: translation -7.5.
    EXPECT_FLOAT_EQ(palette[2 * 24 + 11], -7.5f);
    // The hardware camera's matrices are back after the draw.
    EXPECT_EQ(std::memcmp(&host_gx::GetState().matrices[GX_PNMTX1 * 4], g_hwCamera.m_HWWorldMat, 12 * sizeof(float)), 0);
}

TEST_F(PrimitiveDrawTest, AListNeverLoadsMatricesThroughWhatAnEarlierDrawBound)
{
    Draw(kSkinned);
    ASSERT_EQ(m_drawn.size(), 1u);
    // The next draw has no palette to bind: its list stops at the first
    // matrix load instead of reading the palette the first draw bound.
    KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices = nullptr;
    m_drawn.clear();
    const uint32_t errors = host_gx::GetStats().displayListErrors;
    Draw(kSkinned);
    EXPECT_EQ(host_gx::GetStats().displayListErrors, errors + 1);
    EXPECT_TRUE(m_drawn.empty());
    EXPECT_EQ(host_gx::GetState().arrays[GX_POS_MTX_ARRAY - host_gx::kFirstArray].base, 0u);
}

TEST_F(PrimitiveDrawTest, BlendShapesMoveVerticesOnlyWhenAWeightChanges)
{
    InstancePtr fresh = Make();
    float* block = Kind(kBlended)->BlendBlock(fresh->m_platformInstanceData.m_pBlendData);
    // Set up at rest: weights 0, the base positions.
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_EQ(block[2 + 3 * 3], 3.0f);
    PrimitiveTest::Draw(fresh.get(), kBlended, &KoRenderPrimitive::Render);
    // Weight 0 is 0.5 (y + 0.5), weight 1 instance float 1 (0).
    EXPECT_EQ(block[0], 0.5f);
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_EQ(m_drawn[0].vertices[3].x, 3.0f);
    EXPECT_EQ(m_drawn[0].vertices[3].y, 0.5f);

    block[2 + 1] = 99.0f; // unchanged weights recompute nothing
    Kind(kBlended)->BlendVerts(fresh.get());
    EXPECT_EQ(block[2 + 1], 99.0f);
    fresh->SetFloatVal(1, 1.0f);
    Kind(kBlended)->BlendVerts(fresh.get());
    EXPECT_EQ(block[2 + 1], 0.5f);
    EXPECT_EQ(block[2 + 2], 2.0f);
}

TEST_F(PrimitiveDrawTest, AfterARecordedListTheBlendCacheIsUnknown)
{
    RVL_PixelBlendMode = kBlendOpaque;
    Draw(kRigid);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendUnknown);
}

TEST_F(PrimitiveDrawTest, FogIsOnAgainAfterAFoglessPrimitive)
{
    KoGlobalRenderState::ms_fFogStartDistance = 750.0f;
    KoGlobalRenderState::ms_fFogEndDistance = 1500.0f;
    KoMatrix44 projection;
    projection.SetPerspective(1.0f, 1.0f, 1.0f, 1000.0f);
    g_hwCamera.SetProjectionMatrix(projection, true);
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    ASSERT_TRUE(g_hwCamera.m_bFogEnabled);
    Draw(kRigid); // flagged without fog
    EXPECT_TRUE(g_hwCamera.m_bFogEnabled);
    EXPECT_EQ(host_gx::GetState().fog.type, GX_FOG_PERSP_LIN);
    g_hwCamera.DoFogEnable(false, GX_FOG_PERSP_LIN);
    Draw(kBlended); // with fog: on after it too
    EXPECT_TRUE(g_hwCamera.m_bFogEnabled);
}

TEST_F(PrimitiveDrawTest, ShadowCullingFollowsTheSwitchAndTheWinding)
{
    struct Case {
        bool front;
        uint8_t reverse;
        GXCullMode chip;
    };
    constexpr Case kCases[] = {{false, 0, GX_CULL_BACK}, {true, 0, GX_CULL_FRONT}, {true, 1, GX_CULL_BACK},
                               {false, 1, GX_CULL_FRONT}};
    for (const Case& c : kCases) {
        KoRenderPrimitive::SetShadowFrontFaceCullMode(c.front);
        RVL_gReverseCullMode = c.reverse;
        Draw(kSolidShadow, &KoRenderPrimitive::RenderShadow);
        EXPECT_EQ(host_gx::GetState().cullMode, c.chip) << c.front << " " << int{c.reverse};
    }
    EXPECT_FALSE(host_gx::GetState().zBeforeTexture);
    EXPECT_EQ(RVL_gZCompLocMode, 0);
    m_drawn.clear();
    Draw(kRigid, &KoRenderPrimitive::RenderShadow); // casts no shadow
    EXPECT_TRUE(m_drawn.empty());
}

TEST_F(PrimitiveDrawTest, BloomColoursComeFromTheMaterialAndTheTexture)
{
    Draw(kBloom, &KoRenderPrimitive::RenderBloom);
    const host_gx::State& chip = host_gx::GetState();
    // Bloom colour floats 20-22 (1.0); the bloom texture's float 0 (0.5) in
    // register 0 for the pass using alpha register 1.
    EXPECT_EQ(chip.material[0], (GXColor{255, 255, 255, 255}));
    EXPECT_EQ(chip.tevKColors[0], (GXColor{127, 127, 127, 127}));
    EXPECT_EQ(chip.tevStages[0].kAlphaSel, GX_TEV_KASEL_K0_A);
}

TEST_F(PrimitiveDrawTest, TheMaterialColourGoesToTheChannel)
{
    Kind(kDynamic)->m_materialColrSource0 = 0;
    Draw(kDynamic);
    // The diffuse colour 0.25 of material "gains".
    EXPECT_EQ(host_gx::GetState().material[0], (GXColor{63, 63, 63, 63}));
}

TEST_F(PrimitiveDrawTest, IsolationDrawsOnlyTheChosenPrimitive)
{
    KoRenderPrimitive::ms_PrimNOnlyStart = KoRenderPrimitive::ms_PrimNOnlyEnd = 5;
    KoRenderPrimitive::ms_bGatherInfo = true;
    const auto offerAll = [&] {
        m_drawn.clear();
        KoRenderPrimitive::ms_NumPrimRendered = 0;
        for (uint32_t k = 0; k < kPrimitiveKinds; ++k)
            Draw(static_cast<PrimitiveKind>(k));
        return m_drawn.size();
    };
    // The sixth offered, and its cull sphere first (a strip per ring).
    EXPECT_EQ(offerAll(), 1u + 16u);
    EXPECT_STREQ(KoRenderPrimitive::ms_pValidSingleMatName, "additive");
    EXPECT_EQ(KoRenderPrimitive::ms_NumPrims, 1);
    EXPECT_EQ(KoRenderPrimitive::ms_NumStrips, 1);
    EXPECT_TRUE(KoRenderPrimitive::ms_bNumVertsValid);
    EXPECT_EQ(KoRenderPrimitive::ms_NumPrimRendered, static_cast<int>(kPrimitiveKinds));

    // Holding the debug button draws them all.
    KoRenderPrimitive::ms_pPressedB = [] { return true; };
    EXPECT_EQ(offerAll(), static_cast<size_t>(kPrimitiveKinds));
    KoRenderPrimitive::ms_pPressedB = nullptr;

    // A range, each drawn as its wire frame: a strip of four has five edges.
    KoRenderPrimitive::ms_PrimNOnlyStart = 0;
    KoRenderPrimitive::ms_PrimNOnlyEnd = 1;
    KoRenderPrimitive::ms_bRenderPrimWire = true;
    offerAll();
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[0].primitive, GX_LINES);
    EXPECT_EQ(m_drawn[0].vertices.size(), 10u);
    EXPECT_EQ(m_drawn[0].vertices[9].y, 1.0f);
    EXPECT_EQ(m_drawn[1].primitive, GX_TRIANGLESTRIP); // a skinned one is drawn as it is
}

TEST_F(PrimitiveDrawTest, FiltersHidePrimitivesByKind)
{
    KoRenderPrimitive::ms_bHideTransparentPrimitivesEnabled = true;
    Draw(kTwoSided);
    EXPECT_TRUE(m_drawn.empty());
    Draw(kBlended);
    EXPECT_EQ(m_drawn.size(), 1u);
    KoRenderPrimitive::ms_bHideTransparentPrimitivesEnabled = false;
    KoRenderPrimitive::ms_bHideTexMatrixPrimitivesEnabled = true;
    m_drawn.clear();
    Draw(kRigid);
    EXPECT_TRUE(m_drawn.empty());
    KoRenderPrimitive::ms_bHideTexMatrixPrimitivesEnabled = false;
}

TEST_F(PrimitiveDrawTest, IndirectStagesAreDirectAgainAfterTheDraw)
{
    Draw(kIndirect);
    EXPECT_EQ(host_gx::GetState().numIndStages, 0);
    EXPECT_EQ(host_gx::GetState().tevStages[0].indirect, host_gx::TevIndirect{});
}

// Lit primitives bring the lighting maps up to date before they draw: once
// per frame and view however many there are, and not while an environment
// map is being drawn.
TEST_F(PrimitiveDrawTest, LitPrimitivesMakeTheLightingMapsOncePerFrame)
{
    KoGlobalRenderState::ms_PlatformStates.Initialise();
    KoRenderPrimitive& p = *Kind(kRigid);
    p.m_uPrimFlags |= KoRenderPrimitive::kFlagDiffuseMap | KoRenderPrimitive::kFlagSpecularMaps;
    ++KoGlobalRenderState::ms_CurrentRenderFrame;
    const uint32_t copies = host_gx::GetStats().texCopies;
    Draw(kRigid);
    Draw(kRigid);
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 5); // the diffuse map and four specular maps
    ++KoGlobalRenderState::ms_CurrentRenderFrame;
    KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_FOR_ENVIRONMENT_MAP;
    Draw(kRigid);
    KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_NONE;
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 5);
    p.m_uPrimFlags &= ~(KoRenderPrimitive::kFlagDiffuseMap | KoRenderPrimitive::kFlagSpecularMaps);
}

// The material set-up binds the diffuse map after the material's textures and
// the specular map of the material's power in the map after it.
TEST_F(PrimitiveDrawTest, LitMaterialsBindTheLightingMapsAfterTheirTextures)
{
    KoRenderPrimitive& p = *Kind(kRigid);
    KoRenderMaterial& material = *p.m_pMaterial;
    const uint32_t flags = p.m_uPrimFlags, pixelFlags = material.m_uPixelFlags;
    const float power = material.m_Power;
    p.m_uPrimFlags |= KoRenderPrimitive::kFlagDiffuseMap;
    material.m_uPixelFlags |= KoRenderMaterial::kSpecularEnvMap;
    material.m_Power = 5.0f;
    p.InitHWMaterial(true);
    const KoPlatformRenderState& platform = KoGlobalRenderState::ms_PlatformStates;
    const KoRenderTextureResource* diffuse = platform.GetDiffuseEnvMapTexture();
    const KoRenderTextureResource* specular = platform.GetSpecEnvMapTexture(5.0f);
    ASSERT_NE(diffuse, nullptr);
    ASSERT_NE(specular, nullptr);
    int found = -1;
    for (int m = 0; m + 1 < static_cast<int>(GX_MAX_TEXMAP) && found < 0; ++m)
        if (host_gx::GetState().texMaps[m].object == *diffuse->m_texinfo.pHWTexture)
            found = m;
    ASSERT_GT(found, 0); // after the material's own textures
    EXPECT_EQ(host_gx::GetState().texMaps[found + 1].object, *specular->m_texinfo.pHWTexture);
    p.m_uPrimFlags = flags;
    material.m_uPixelFlags = pixelFlags;
    material.m_Power = power;
}

} // namespace
