/*
 * Checks how lights enter, fill and leave a light group, how the manager picks the current group,
 * and how light colours and spherical harmonic samples evaluate. Every LightTest starts with a
 * fresh call for a "track" group and with automatic adding off, so lights arrive only through
 * explicit AddLights calls. Tests of the automatic path switch ms_bAddLights on before they make
 * an instance. The groups refer to instances and their matrices by pointer, so much of the
 * checking compares addresses rather than values. The SHSampleTest cases at the end need no
 * fixture.
 */
#include "engine/light/KoLightManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "InstanceFixtures.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoSHSample.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/tree/KoInstanceUpdateManager.h"
#include "foundation/VornHash.h"

namespace {

// Adds one named light group to the instance fixture. SetUp does not select that group, so a test
// that depends on the current group has to set it or ask the manager for it.
class LightTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        // With this on, Make would already add a scene's lights to the current group, and the
        // exact counts below could be off.
        KoRenderInstance::ms_bAddLights = false;
        m_group = KoLightManager::AddLightGroup(Hash("track"));
        ASSERT_NE(m_group, nullptr);
    }

    // The instances owning the group's lights, entry by entry.
    std::vector<KoRenderInstance*> Owners() const
    {
        // Reads only the first m_uNumLights entries, so emptied slots and the separate ambient
        // light do not appear in the result.
        std::vector<KoRenderInstance*> owners;
        for (uint32_t i = 0; i < m_group->m_uNumLights; ++i)
            owners.push_back(m_group->m_Lights[i].m_pInstance);
        return owners;
    }

    // Obtained from the manager and not deleted by the fixture.
    KoLightGroup* m_group = nullptr;
};

TEST_F(LightTest, InitialiseKeepsOneDefaultGroup)
{
    // Makes a group other than the default current first, so that the second Initialise has
    // something to change.
    KoLightManager::SetCurrentLightGroup(m_group);
    KoLightManager::Initialise();
    KoLightGroup* current = KoLightManager::GetCurrentLightGroup();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_uHashedName, Hash("Default"));
    EXPECT_EQ(KoLightManager::kDefaultGroup, Hash("Default"));
    // Walks the whole list, since a lookup by name could not reveal a duplicate default group.
    int defaults = 0;
    for (KoLightGroup* g = KoLightManager::ms_pGroupList; g != nullptr; g = g->m_pNext)
        defaults += g->m_uHashedName == Hash("Default") ? 1 : 0;
    EXPECT_EQ(defaults, 1);
    // Adding a name that exists returns the existing group, which also shows that Initialise left
    // the other groups in place.
    EXPECT_EQ(KoLightManager::AddLightGroup(Hash("track")), m_group);
    // Selecting an unknown name leaves no current group instead of keeping the previous one, so
    // callers must expect null.
    KoLightManager::SetCurrentLightGroup(Hash("nothing"));
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), nullptr);
}

TEST_F(LightTest, ShadowLightsGoFirstInReverseOrderOfAdding)
{
    InstancePtr a = Make("scene");
    InstancePtr b = Make("scene");
    // Each scene adds a directional light, then its shadow-casting lamp.
    m_group->AddLights(a.get());
    m_group->AddLights(b.get());
    ASSERT_EQ(m_group->m_uNumLights, 4u);
    EXPECT_TRUE(m_group->HasShadowLight());
    // After a the entries are a's lamp, a's directional. Then b's lamp goes to the front and its
    // directional to the end: b's lamp, a's lamp, a's directional, b's directional.
    EXPECT_EQ(Owners(), (std::vector<KoRenderInstance*>{b.get(), a.get(), a.get(), b.get()}));
    EXPECT_EQ(m_group->GetShadowLight()->m_pLight->m_uIsShadowLight, 1u);
    EXPECT_EQ(m_group->m_Lights[0].m_pLightMatrix, &b->m_pWorldMatrices[kHand]);
    EXPECT_EQ(m_group->m_Lights[2].m_pLightMatrix, &a->m_pWorldMatrices[kArm]);
    // There is a single ambient slot and the last instance added takes it. It has no matrix,
    // unlike the entries in m_Lights.
    EXPECT_EQ(m_group->m_AmbientLight.m_pInstance, b.get());
    EXPECT_EQ(m_group->m_AmbientLight.m_pLightMatrix, nullptr);

    // Removing the owner of entry 0 clears the flag; the rest move down.
    KoLightManager::RemoveMyLights(b.get());
    EXPECT_FALSE(m_group->HasShadowLight());
    EXPECT_EQ(Owners(), (std::vector<KoRenderInstance*>{a.get(), a.get()}));
    // The ambient light that a brought earlier was replaced by b's and does not return when b
    // leaves.
    EXPECT_EQ(m_group->m_AmbientLight.m_pLight, nullptr);
    // Two lights remain in entries 0 and 1, and the slots they moved out of are cleared.
    EXPECT_EQ(m_group->m_Lights[2].m_pInstance, nullptr);
}

TEST_F(LightTest, AFullGroupDropsLightsButTakesAnAmbient)
{
    std::vector<InstancePtr> scenes;
    // A scene brings two lights, so kMaxLights / 2 scenes fill the group; the <= makes one more,
    // which finds it full.
    for (uint32_t i = 0; i <= KoLightGroup::kMaxLights / 2; ++i) {
        scenes.push_back(Make("scene"));
        m_group->AddLights(scenes.back().get());
    }
    EXPECT_EQ(m_group->m_uNumLights, KoLightGroup::kMaxLights);
    EXPECT_EQ(m_group->m_AmbientLight.m_pInstance, scenes.back().get());
    for (const KoRenderLightInstance& light : m_group->m_Lights)
        EXPECT_NE(light.m_pInstance, scenes.back().get());
}

TEST_F(LightTest, LightsCopiedFromAGroupPointIntoTheirInstances)
{
    InstancePtr scene = Make("scene");
    m_group->AddLights(scene.get());
    KoLightGroup* racer = KoLightManager::AddLightGroup(Hash("racer"));
    racer->AddLightsFromGroup(m_group);
    ASSERT_EQ(racer->m_uNumLights, 2u);
    // The copy points at the scene's own matrix, not into the source group, so it follows the
    // scene when that moves.
    EXPECT_EQ(racer->m_Lights[0].m_pLightMatrix, &scene->m_pWorldMatrices[kHand]);
    EXPECT_EQ(racer->m_AmbientLight.m_pInstance, scene.get());
}

TEST_F(LightTest, InstancesAddTheirLightsToTheCurrentGroupUntilDisabled)
{
    // Must be set before Make, because the lights are added while the instance is being made.
    KoRenderInstance::ms_bAddLights = true;
    KoLightManager::SetCurrentLightGroup(m_group);
    InstancePtr scene = Make("scene");
    EXPECT_EQ(m_group->m_uNumLights, 2u);
    EXPECT_EQ(scene->m_bMyLightsHaveBeenAdded, 1u);
    scene->Disable();
    EXPECT_EQ(m_group->m_uNumLights, 0u);
    EXPECT_EQ(scene->m_bMyLightsHaveBeenAdded, 0u);
    scene->Enable();
    // The second Enable must not add again: the count stays 2, not 4, with
    // m_bMyLightsHaveBeenAdded recording that the lights are in.
    scene->Enable();
    EXPECT_EQ(m_group->m_uNumLights, 2u);
    InstancePtr plain = Make("plain");
    EXPECT_EQ(plain->m_bMyLightsHaveBeenAdded, 0u);
}

TEST_F(LightTest, AmbientColourIsColourTimesIntensity)
{
    KoLightManager::SetCurrentLightGroup(m_group);
    const KoVector4 none = KoLightManager::GetAmbientColour();
    EXPECT_EQ(none.x, 0.0f);
    // w tells the two cases apart: 1 when the group has no ambient light, 0 when the colour comes
    // from one.
    EXPECT_EQ(none.w, 1.0f);
    InstancePtr scene = Make("scene");
    m_group->AddLights(scene.get());
    const KoVector4& ambient = KoLightManager::GetAmbientColour();
    EXPECT_FLOAT_EQ(ambient.x, 1.0f);
    EXPECT_FLOAT_EQ(ambient.y, 1.0f);
    EXPECT_FLOAT_EQ(ambient.z, 1.0f);
    EXPECT_EQ(ambient.w, 0.0f);
}

TEST_F(LightTest, ColoursAnimateFromTheInstanceOrAreWhiteWhenTextured)
{
    InstancePtr scene = Make("scene");
    KoLightData light{};
    // Red from instance float 3, green and blue stored.
    light.m_animatedData.m_words[0] = 1u << KoLightData::kRed;
    // Word 0 is a bit mask over the channels. A set bit makes that channel's word an index into
    // the instance's floats, here 3, which holds 0.5; a clear bit makes it the bits of the value
    // itself.
    light.m_animatedData.m_words[1 + KoLightData::kRed] = 3;
    light.m_animatedData.m_words[1 + KoLightData::kGreen] = std::bit_cast<uint32_t>(0.25f);
    light.m_animatedData.m_words[1 + KoLightData::kBlue] = std::bit_cast<uint32_t>(0.75f);
    scene->SetFloatVal(3, 0.5f);
    const KoVector4 colour = light.GetColour(scene.get());
    EXPECT_EQ(colour.x, 0.5f);
    EXPECT_EQ(colour.y, 0.25f);
    EXPECT_EQ(colour.z, 0.75f);
    EXPECT_EQ(colour.w, 0.0f);

    light.SetShadowColour(KoVector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(light.m_ShadowColour.y, 0.2f);
    EXPECT_EQ(light.m_ShadowColour.w, 0.0f);

    auto* texture = new KoRenderTexture{};
    light.m_pTexture = texture;
    // The texture takes precedence over the channels set above: the result is white with w 1, not
    // (0.5, 0.25, 0.75) with w 0.
    const KoVector4 white = light.GetColour(scene.get());
    EXPECT_EQ(white.x, 1.0f);
    EXPECT_EQ(white.w, 1.0f);
    delete texture;
}

TEST_F(LightTest, RemovingTheCurrentGroupMakesTheNewestCurrent)
{
    // Added after "track", so it is the newest group left once "track" is removed.
    KoLightGroup* newest = KoLightManager::AddLightGroup(Hash("newest"));
    KoLightManager::SetCurrentLightGroup(m_group);
    KoLightManager::RemoveLightGroup(Hash("track"));
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), newest);
    EXPECT_EQ(KoLightManager::GetLightGroup(Hash("track")), nullptr);
    KoLightManager::RemoveLightGroup(Hash("unknown"));
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), newest);
}

TEST_F(LightTest, EachGroupHasItsLightingMaps)
{
    const KoPlatformLightGroupData& maps = m_group->m_platformData;
    ASSERT_NE(maps.m_pSpecEnvMaps, nullptr);
    ASSERT_NE(maps.m_pReducedSpecEnvMaps, nullptr);
    // The frame and view start at values unlike frame 0 and view 0, so a new group's maps do not
    // pass for already made.
    EXPECT_EQ(maps.m_lastSpecRenderFrame, 0xFFFFFFFFu);
    EXPECT_EQ(maps.m_lastDiffRenderView, -1);
    EXPECT_EQ(maps.m_SpecEnvMapTexelsSize, 4u * 32 * 32 * 4);
    EXPECT_EQ(maps.m_ReducedSpecEnvMapTexelsSize, 4u * 16 * 16 * 4);
    for (uint32_t i = 0; i < KoPlatformLightGroupData::kSpecularMaps; ++i) {
        EXPECT_EQ(maps.m_pSpecEnvMaps[i].GetWidth(), 32);
        // A full map takes 32 * 32 * 4 = 4096 bytes, so the four lie end to end in one buffer.
        EXPECT_EQ(maps.m_pSpecEnvMaps[i].m_pImageData.get(), maps.m_pSpecEnvMapTexels + i * 4096);
        EXPECT_EQ(maps.m_pReducedSpecEnvMaps[i].GetWidth(), 16);
        // The reduced maps use the same buffer at steps of 16 * 16 * 4 = 1024 bytes. All four lie
        // within the bytes of full map 0, so writing one set overwrites part of the other.
        EXPECT_EQ(maps.m_pReducedSpecEnvMaps[i].m_pImageData.get(), maps.m_pSpecEnvMapTexels + i * 1024);
        EXPECT_EQ(maps.m_pSpecEnvMaps[i].GetFormat(), GX_TF_RGBA8);
    }
    EXPECT_EQ(maps.m_pDiffEnvMap->m_pImageData.get(), maps.m_pDiffEnvMapTexels);
    EXPECT_EQ(maps.m_pReducedDiffEnvMap->GetHeight(), 16);
    EXPECT_EQ(maps.m_pSpecEnvMapTexels[100], 0);
}

// The whole life of instances with lights and a camera: made, placed,
// updated, drawn and destroyed, leaving no light and no camera behind.
TEST_F(LightTest, InstancesLeaveNothingBehind)
{
    KoRenderInstance::ms_bAddLights = true;
    KoLightGroup* current = KoLightManager::GetCurrentLightGroup();
    // Declared outside the block because first keeps a pointer to it and must be destroyed before
    // it.
    KoMatrix44 placement = Translation(100, 0, 0);
    {
        InstancePtr first = Make("scene");
        InstancePtr second = Make("scene", Hash("second"));
        // Shadow lights go to the front, so entry 0 is second's lamp and entry 1 is first's, the
        // one checked after the loop.
        EXPECT_EQ(current->m_uNumLights, 4u);
        EXPECT_EQ(s_registered.size(), 2u);
        first->m_pWorldTransform = &placement;
        for (int frame = 0; frame < 3; ++frame) {
            // Changes the matrix first points at, so x goes from 100 to 103 over three frames
            // without setting the pointer again.
            placement.m_vTran.x += 1.0f;
            first->UpdateWorldTransforms();
            second->UpdateWorldTransformsNoParentScale();
            KoInstanceUpdateManager::FrameUpdate(0.02f);
            first->Render();
            second->Render();
        }
        // first's lamp sits on hand, one unit left of the root's x.
        EXPECT_FLOAT_EQ(current->m_Lights[1].m_pLightMatrix->m_vTran.x, 103.0f - 1.0f);
    }
    // Both instances were destroyed at the end of the block, which alone has to take out their
    // lights, ambient light, registrations and update entries.
    EXPECT_EQ(current->m_uNumLights, 0u);
    EXPECT_EQ(current->m_AmbientLight.m_pLight, nullptr);
    EXPECT_FALSE(current->HasShadowLight());
    EXPECT_TRUE(s_registered.empty());
    EXPECT_EQ(KoInstanceUpdateManager::ms_UpdateList.head, nullptr);
}

struct SHCase {
    int channel, coeff;
    float value, x, y, z;
    float expected;
};

// One coefficient at a time, through the irradiance formula.
constexpr SHCase kSHCases[] = {
    {0, 0, 1.0f, 0, 0, 1, 0.886227f},            // L00: the same everywhere
    {1, 1, 0.5f, 0, 1, 0, 0.511665f},            // L1-1 follows y
    {2, 2, 0.5f, 0, 0, -1, 0.0f},                // L10 follows z: negative clamps to 0
    {0, 3, 0.5f, 0.6f, 0.8f, 0, 0.306999f},      // L11 follows x
    {0, 6, 1.0f, 0, 0, 1, 0.743125f - 0.247708f}, // L20: z squared less the constant
    {0, 8, 1.0f, 0.8f, 0.6f, 0, 0.429043f * 0.28f}, // L22: x squared less y squared
    {0, 4, 1.0f, 0.6f, 0.8f, 0, 0.858086f * 0.48f}, // L2-2: x y
    {0, 5, 1.0f, 0, 0.6f, 0.8f, 0.858086f * 0.48f}, // L2-1: y z
    {0, 7, 1.0f, 0.6f, 0, 0.8f, 0.858086f * 0.48f}, // L21: x z
    {0, 0, 2.0f, 1, 0, 0, 1.0f},                 // clamped to 1
};

TEST(SHSampleTest, EvaluatesTheIrradianceFormula)
{
    for (const SHCase& c : kSHCases) {
        // A new sample for each case, relying on its coefficients starting at zero, as leftovers
        // would add to the result.
        KoSHSample sample;
        sample.m_fCoeffs[c.channel][c.coeff] = c.value;
        KoVector3 rgb;
        sample.Evaluate(KoVector3(c.x, c.y, c.z), rgb);
        const float channels[3] = {rgb.x, rgb.y, rgb.z};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(channels[ch], ch == c.channel ? c.expected : 0.0f, 1e-5f) << c.channel << "," << c.coeff;
    }
}

TEST(SHSampleTest, PacksAsAColourWord)
{
    KoSHSample sample;
    // Red is the top byte and alpha the lowest, which is 255 even for an empty sample.
    EXPECT_EQ(sample.Evaluate(KoVector3(0, 1, 0)), 0x000000FFul);
    for (auto& channel : sample.m_fCoeffs)
        channel[0] = 1.0f;
    // 0.886227 * 255 = 225.99 is cut to 225, or 0xE1, not rounded to 226.
    EXPECT_EQ(sample.Evaluate(KoVector3(0, 1, 0)), 0xE1E1E1FFul);
    // Red becomes 2 * 0.886227 = 1.77, which is clamped to 1 and so packs as 0xFF without spilling
    // into other bytes.
    sample.m_fCoeffs[0][0] = 2.0f;
    EXPECT_EQ(sample.Evaluate(KoVector3(1, 0, 0)), 0xFFE1E1FFul);
    sample.Clear();
    EXPECT_EQ(sample.Evaluate(KoVector3(1, 0, 0)), 0x000000FFul);
}

} // namespace
