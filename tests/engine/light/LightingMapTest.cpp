#include "engine/state/KoPlatformRenderState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "GLTestSupport.h"
#include "InstanceFixtures.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/light/KoSHSample.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/LightingMapTexel.h"
#include "foundation/VornHash.h"

namespace {

// The scene's lights in a group of their own, current: the shadow-casting
// point light first, then the directional light.
class LightingMapTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        State().Initialise(); // the tables and lists, made once per program
        State().m_mapNo = 0;
        State().m_bUseReducesdMaps = false;
        g_hwCamera.m_matView = KoMatrix44Constants::IDENTITY();
        m_scene = Make("scene");
        m_scene->UpdateWorldTransforms();
        m_group = KoLightManager::AddLightGroup(Hash("maps"));
        ASSERT_NE(m_group, nullptr);
        m_group->AddLights(m_scene.get());
        KoLightManager::SetCurrentLightGroup(m_group);
    }
    void TearDown() override
    {
        State().m_bUseReducesdMaps = false;
        State().m_bDoCPURendering = false;
        KoPlatformRenderState::ms_shSamplesLoaded = nullptr;
        KoLightManager::ms_bPCRT_SH_Enabled = false;
        KoLightManager::ms_pPCRT_SHSample = nullptr;
        m_group->RemoveLights(m_scene.get());
        m_scene.reset();
        InstanceTest::TearDown();
    }

    static KoPlatformRenderState& State() { return KoGlobalRenderState::ms_PlatformStates; }
    static uint32_t Copies() { return host_gx::GetStats().texCopies; }

    InstancePtr m_scene;
    KoLightGroup* m_group = nullptr;
};

TEST_F(LightingMapTest, TablesFollowTheDiscAndTheTiledLayout)
{
    struct Case {
        uint32_t size;
        const SpecEnvUpdateInfo* specular;
        const SpecEnvUpdateInfo* diffuse;
        const WLims* limits;
    };
    const KoPlatformRenderState& s = State();
    for (const Case c : {Case{32, s.m_pSpecInfo, s.m_pDiffInfo, s.m_pSpecWLims},
                         Case{16, s.m_pReducedSpecInfo, s.m_pReducedDiffInfo, s.m_pReducedDiffWLims}}) {
        ASSERT_NE(c.specular, nullptr);
        ASSERT_NE(c.limits, nullptr);
        std::set<uint32_t> offsets;
        for (uint32_t i = 0; i < c.size * c.size; ++i) {
            // Every texel's red byte, once each, inside the RGBA8 image.
            offsets.insert(c.specular[i].swizzleOffset);
            EXPECT_LT(c.specular[i].swizzleOffset, c.size * c.size * 4);
            const SpecEnvUpdateInfo& e = c.specular[i];
            const float length = std::sqrt(e.nx * e.nx + e.ny * e.ny + e.nz * e.nz);
            if (length != 0.0f) { // inside the disc: a unit direction
                EXPECT_NEAR(length, 1.0f, 1e-5f) << c.size << " " << i;
            }
        }
        EXPECT_EQ(offsets.size(), c.size * c.size);
        // Texel (row 1, column 5): tile column 1, position (1, 1) in its tile.
        EXPECT_EQ(c.specular[1 * c.size + 5].swizzleOffset, 1u * 2 + 1 * 8 + 1 * 64 + 1);
        // Row 4 starts the second row of tiles.
        EXPECT_EQ(c.specular[4 * c.size].swizzleOffset, c.size * 16 + 1);
        // The diffuse table holds the normal (x, -y, z) at the centre.
        const SpecEnvUpdateInfo& centre = c.diffuse[(c.size / 2) * c.size + c.size / 2];
        EXPECT_NEAR(centre.nx, 1.0f / static_cast<float>(c.size), 1e-6f);
        EXPECT_NEAR(centre.ny, -1.0f / static_cast<float>(c.size), 1e-6f);
        // The middle row spans the map; the rows at the edge only its middle.
        EXPECT_EQ(c.limits[c.size / 2].wStart, 0);
        EXPECT_EQ(c.limits[c.size / 2].wEnd, c.size - 1);
    }
    EXPECT_EQ(s.m_pSpecWLims[0].wStart, 12);
    EXPECT_EQ(s.m_pSpecWLims[0].wEnd, 19);
    for (const uint8_t* list : {s.m_pSpecularMapDList, s.m_pSpecularMaterialMapDList, s.m_pDiffuseMapDList,
                                s.m_pSpecularReducedMapDList, s.m_pDiffuseReducedMapDList})
        EXPECT_NE(list, nullptr);
}

TEST_F(LightingMapTest, SpecularMapsAreChosenByPower)
{
    KoRenderTextureResource* maps = m_group->m_platformData.m_pSpecEnvMaps;
    ASSERT_NE(maps, nullptr);
    struct Case {
        float power;
        int map;
    };
    for (const Case c : {Case{5.0f, 1}, Case{100.0f, 3}, Case{0.0f, 0}, Case{12.0f, 2}})
        EXPECT_EQ(State().GetSpecEnvMapTexture(c.power), &maps[c.map]) << c.power;
    EXPECT_EQ(State().GetDiffuseEnvMapTexture(), m_group->m_platformData.m_pDiffEnvMap);
    State().m_bUseReducesdMaps = true;
    EXPECT_EQ(State().GetDiffuseEnvMapTexture(), m_group->m_platformData.m_pReducedDiffEnvMap);
    EXPECT_EQ(State().GetSpecEnvMapTexture(5.0f), &m_group->m_platformData.m_pReducedSpecEnvMaps[1]);
    KoLightManager::SetCurrentLightGroup(static_cast<KoLightGroup*>(nullptr));
    EXPECT_EQ(State().GetSpecEnvMapTexture(5.0f), nullptr);
}

TEST_F(LightingMapTest, MapsAreMadeOncePerFrameAndView)
{
    const uint32_t before = Copies();
    State().DoUpdateDiffEnvMap();
    State().DoUpdateDiffEnvMap(); // a second lit primitive of the same frame and view
    EXPECT_EQ(Copies(), before + 1);
    const host_gx::TexCopyRecord& copy = host_gx::GetStats().lastTexCopy;
    EXPECT_EQ(copy.source, (host_gx::Rect{0, 448, 32, 32})); // the bottom strip
    EXPECT_EQ(copy.dest, m_group->m_platformData.m_pDiffEnvMap->m_pImageData.get());
    EXPECT_TRUE(copy.clear);
    State().m_mapNo = 1; // another view
    State().DoUpdateDiffEnvMap();
    EXPECT_EQ(Copies(), before + 2);

    State().DoUpdateSpecEnvMaps(0x3);
    EXPECT_EQ(Copies(), before + 4);
    State().DoUpdateSpecEnvMaps(0x3);
    EXPECT_EQ(Copies(), before + 4);
    State().DoUpdateSpecEnvMaps(0xF); // only the two maps not made yet
    EXPECT_EQ(Copies(), before + 6);
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.dest, m_group->m_platformData.m_pSpecEnvMaps[3].m_pImageData.get());
    ++KoGlobalRenderState::ms_CurrentRenderFrame; // the next frame makes them again
    State().DoUpdateSpecEnvMaps(0xFFFFFFFF);
    EXPECT_EQ(Copies(), before + 10);

    State().m_bUseReducesdMaps = true;
    ++KoGlobalRenderState::ms_CurrentRenderFrame;
    State().DoUpdateDiffEnvMap();
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.source, (host_gx::Rect{0, 448, 16, 16}));
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.dest,
              m_group->m_platformData.m_pReducedDiffEnvMap->m_pImageData.get());
}

TEST_F(LightingMapTest, OnlyDirectionalLightsBecomeHardwareLights)
{
    ASSERT_EQ(m_group->m_uNumLights, 2u); // the point light, then the directional one
    const uint32_t diffuse =
        KoPlatformRenderState::InitHWLightDiffuseObjs4GPU(0, m_group->m_uNumLights, m_group->m_Lights, 0, {}, 0);
    EXPECT_EQ(diffuse, 1u);
    const host_gx::Light& light = Chip().lights[0];
    EXPECT_NEAR(std::sqrt(light.pos[0] * light.pos[0] + light.pos[1] * light.pos[1] + light.pos[2] * light.pos[2]),
                10000.0f, 1.0f);

    // The specular object of the first light programmed is object 0 and
    // goes to hardware light 0, whatever came before it in the group.
    const uint32_t specular =
        KoPlatformRenderState::InitHWLightSpecularObjs4GPU(m_group->m_uNumLights, m_group->m_Lights, 0, {}, 0);
    EXPECT_EQ(specular, 1u);
    EXPECT_EQ(s_lightFlags04GPU, 1u);
    EXPECT_NE(s_HWLightObjs4GPU[0].dir[0] * s_HWLightObjs4GPU[0].dir[0] +
                  s_HWLightObjs4GPU[0].dir[1] * s_HWLightObjs4GPU[0].dir[1] +
                  s_HWLightObjs4GPU[0].dir[2] * s_HWLightObjs4GPU[0].dir[2],
              0.0f);
    State().DoUpdateSpecEnvMaps(0x1);
    EXPECT_EQ(Chip().lights[0].dir[0], s_HWLightObjs4GPU[0].dir[0]);
    EXPECT_EQ(Chip().lights[0].k[0], g_AttenK[0] * g_specEnvMapPowers[0] / 2.0f);
}

TEST_F(LightingMapTest, ABlackLightSampleGivesTheDimmestLights)
{
    KoSHSample black;
    const KoVector3 directions[4] = {KoVector3(0, 0, 1), KoVector3(0, 1, 0), KoVector3(1, 0, 0), KoVector3(0, 0, -1)};
    const uint32_t mask = KoPlatformRenderState::InitHWLightDiffuseObjs4GPUFromSHSample(0, black, directions, 4);
    EXPECT_EQ(mask, 0xFu);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Chip().lights[i].colour, (GXColor{10, 10, 10, 255})) << i;
    EXPECT_FLOAT_EQ(SH_BrightNess, 0.1f);

    // With the track's samples loaded and on, the map takes lights 0-3 from
    // the sample and the group's directional light as light 4.
    KoPlatformRenderState::ms_shSamplesLoaded = [] { return true; };
    KoLightManager::ms_bPCRT_SH_Enabled = true;
    KoLightManager::ms_pPCRT_SHSample = &black;
    State().DoUpdateDiffEnvMap();
    EXPECT_EQ(s_SceneAmbient4GPU, (GXColor{0, 0, 0, 255}));
    EXPECT_EQ(Chip().lights[3].colour, (GXColor{10, 10, 10, 255}));
    EXPECT_NE(Chip().lights[4].pos[0] * Chip().lights[4].pos[0] + Chip().lights[4].pos[1] * Chip().lights[4].pos[1] +
                  Chip().lights[4].pos[2] * Chip().lights[4].pos[2],
              0.0f);
    KoLightManager::ms_pPCRT_SHSample = nullptr;
}

// The five maps of the current group, their texels copied out.
struct Maps {
    std::vector<uint8_t> texels[5]; // diffuse, then specular 0-3
};

TEST_F(LightingMapTest, MapsLitOnTheProcessorMatchTheChipsMaps)
{
    const gl_test::Installed gl; // the chip's maps hold real pixels
    // A turned view, so that the light falls off-axis on the maps and a
    // mirrored or transposed map shows.
    g_hwCamera.m_matView.SetToRotation(KoVector3(0.6f, 0.8f, 0.0f), 0.7f);
    KoSHSample sample; // brighter from above and to the right
    for (int c = 0; c < KoSHSample::kChannels; ++c) {
        sample.m_fCoeffs[c][0] = 0.9f - 0.2f * static_cast<float>(c);
        sample.m_fCoeffs[c][1] = 0.3f;
        sample.m_fCoeffs[c][3] = -0.25f + 0.1f * static_cast<float>(c);
    }
    KoPlatformRenderState::ms_shSamplesLoaded = [] { return true; };
    KoLightManager::ms_pPCRT_SHSample = &sample;
    const KoPlatformLightGroupData& data = m_group->m_platformData;
    const auto take = [&](uint32_t size) {
        Maps m;
        const KoRenderTextureResource* diffuse = size == 32 ? data.m_pDiffEnvMap : data.m_pReducedDiffEnvMap;
        const KoRenderTextureResource* specular = size == 32 ? data.m_pSpecEnvMaps : data.m_pReducedSpecEnvMaps;
        const uint8_t* at[5] = {diffuse->m_pImageData.get(), specular[0].m_pImageData.get(),
                                specular[1].m_pImageData.get(), specular[2].m_pImageData.get(),
                                specular[3].m_pImageData.get()};
        for (int i = 0; i < 5; ++i)
            m.texels[i].assign(at[i], at[i] + size * size * 4);
        return m;
    };
    const auto make = [&](bool cpu) {
        State().m_bDoCPURendering = cpu;
        ++KoGlobalRenderState::ms_CurrentRenderFrame;
        State().DoUpdateDiffEnvMap();
        State().DoUpdateSpecEnvMaps(cpu ? 0x1 : 0xF); // the processor makes all four
    };

    struct Case {
        bool reduced;
        bool samples;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "reduced " << c.reduced << ", samples " << c.samples);
        State().m_bUseReducesdMaps = c.reduced;
        KoLightManager::ms_bPCRT_SH_Enabled = c.samples;
        const uint32_t size = c.reduced ? 16 : 32;

        make(false);
        const Maps chip = take(size);
        // Blank maps, so that only what the processor writes is compared.
        std::memset(data.m_pDiffEnvMapTexels, 0, data.m_DiffEnvMapTexelsSize);
        std::memset(data.m_pSpecEnvMapTexels, 0, data.m_SpecEnvMapTexelsSize);
        const uint32_t copies = Copies();
        make(true);
        EXPECT_EQ(Copies(), copies); // nothing drawn on the chip
        const Maps cpu = take(size);

        const SpecEnvUpdateInfo* tables[2] = {c.reduced ? State().m_pReducedDiffInfo : State().m_pDiffInfo,
                                              c.reduced ? State().m_pReducedSpecInfo : State().m_pSpecInfo};
        for (int map = 0; map < 5; ++map) {
            const SpecEnvUpdateInfo* table = tables[map == 0 ? 0 : 1];
            int worst = 0, lowest = 255, highest = 0;
            uint32_t inside = 0;
            for (uint32_t i = 0; i < size * size; ++i) {
                const LightingMapTexel t = LightingMapTexelAt(size, i / size, i % size);
                const uint32_t red = table[i].swizzleOffset;
                if (!t.inside) { // the processor leaves the corners alone
                    EXPECT_EQ(cpu.texels[map][red], 0) << "map " << map << " texel " << i;
                    continue;
                }
                ++inside;
                for (const uint32_t at : {red - 1, red, red + 31, red + 32})
                    worst = std::max(worst, std::abs(int{chip.texels[map][at]} - int{cpu.texels[map][at]}));
                lowest = std::min<int>(lowest, chip.texels[map][red]);
                highest = std::max<int>(highest, chip.texels[map][red]);
            }
            EXPECT_GT(inside, size * size / 2);
            // Within a level: the back end rounds the lit colour itself.
            EXPECT_LE(worst, 1) << "map " << map;
            // A lit map, not two blank ones: dark and bright texels both.
            EXPECT_GT(highest - lowest, 40) << "map " << map << " from " << lowest << " to " << highest;
        }
    }
}

} // namespace
