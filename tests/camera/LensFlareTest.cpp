/*
 * Checks the sun's lens flare in three steps: LensFlare::See turns a sun position and a camera's
 * matrices into a screen place and fades, LinkChunk reads the sun from a track chunk and finds the
 * sprites, and Render places the sprites for the current camera. The flare keeps its sprites, sun
 * and flags in static members of LensFlare_Imp, so the fixtures release them after a test. The
 * sprite forest has to be linked before the chunk, and Unlink has to run before that forest goes.
 * Later tests take the sprites from the sample disc and the sun from a loaded harbour track.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "../vehicle/HarbourTrack.h"
#include "CameraFixture.h"
#include "CameraForest.h"
#include "camera/KoCameraManager.h"
#include "camera/effects/LensFlare.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderTree.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"

namespace {

// A camera at the origin looking down -z; the projection's scales are 1, so
// screen positions are x / -z and y / -z.
KoMatrix44 View() { return KoMatrix44Constants::IDENTITY(); }
KoMatrix44 Projection() { return KoMatrix44Constants::IDENTITY(); }

TEST(LensFlareView, TheSunsScreenPlaceFadesTheFlareTowardsTheEdgesAndHidesItBehindOrOutside)
{
    // Straight ahead, `facing` is 1 and the flash is 0.4 + 0.544 = 0.944. In the next case the sun
    // is off the axis, with a cosine of 100 / 137.1 = 0.73, and just the base 0.4 is left.
    const LensFlareView centre = LensFlare::See(KoVector3(0, 0, -100), View(), Projection());
    ASSERT_TRUE(centre.visible);
    EXPECT_EQ(centre.sx, 0.0f);
    EXPECT_FLOAT_EQ(centre.edgeFade, 0.99f);
    EXPECT_NEAR(centre.facing, 1.0f, 1e-6f);
    EXPECT_NEAR(centre.flash, 0.4f + 6.8f * 0.08f, 1e-5f);

    // x / -z is 0.9375, and 320 pixels per unit make 300. The fade falls in a line that reaches 0
    // at 470, so 170 / 370 = 0.46 is left.
    const LensFlareView right = LensFlare::See(KoVector3(93.75f, 0, -100), View(), Projection()); // px = 300
    ASSERT_TRUE(right.visible);
    EXPECT_NEAR(right.edgeFade, (470.0f - 300.0f) / 370.0f, 1e-6f);
    EXPECT_NEAR(right.flash, 0.4f, 1e-6f) << "not facing the sun: no boost";

    const LensFlareView low = LensFlare::See(KoVector3(0, -50, -100), View(), Projection()); // py = -120
    EXPECT_NEAR(low.edgeFade, 0.99f * (520.0f - 120.0f) / 340.0f, 1e-6f);

    struct Hidden {
        KoVector3 sun;
        const char* why;
    };
    // 1.5 units to the right is pixel 480, past the 470 where the fade ends. The sun beside the
    // camera has z = 0, which must be refused before anything is divided by -z.
    for (const Hidden& h : {Hidden{{0, 0, 100}, "behind"}, Hidden{{10, 0, 0}, "beside"},
                            Hidden{{150, 0, -100}, "right of the limit"}, Hidden{{0, -190, -100}, "below it"}})
        EXPECT_FALSE(LensFlare::See(h.sun, View(), Projection()).visible) << h.why;
}

TEST(LensFlareView, DimLightTakesTheFlareAway)
{
    EXPECT_EQ(LensFlare::LightFactor(0.0f), 0.0f);
    EXPECT_EQ(LensFlare::LightFactor(0.25f), 0.0f);
    EXPECT_FLOAT_EQ(LensFlare::LightFactor(0.5f), 0.75f);
    EXPECT_EQ(LensFlare::LightFactor(1.0f), 1.0f);
}

std::vector<char> Payload(std::vector<float> floats, uint32_t flag = 1, float ratio = 1.0f, bool second = true)
{
    std::vector<char> out;
    // Most significant byte first, whatever the host's own order: 1.0f goes out as 3F 80 00 00.
    auto put = [&out](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<char>(v >> s));
    };
    for (const float f : floats)
        put(std::bit_cast<uint32_t>(f));
    // Four floats make the 16 bytes of the short form; the flag and the ratio bring it to 24.
    if (second) {
        put(flag);
        put(std::bit_cast<uint32_t>(ratio));
    }
    return out;
}

// A flare forest of some of the sprites, each with an "alpha" property; the
// flare's shared state released at the end.
class LensFlareForest : public ::testing::Test {
protected:
    ~LensFlareForest() override
    {
        LensFlare_Imp::Unlink();
        LensFlare_Imp::sbWSFlares = true;
        KoCameraManager::ms_pCameraOverride = nullptr;
    }

    static model::Tree Sprite(const char* name)
    {
        model::Tree tree;
        tree.branches.push_back({.name = name});
        // The property's index 0 picks this one float, which is why Alpha reads slot 0.
        tree.floats = {1.0f};
        tree.properties = {{Hash("alpha"), 0}};
        return tree;
    }
    static float Alpha(uint32_t element) { return LensFlare_Imp::sElements[element].pInstance->m_pFloatAnimData[0]; }
};

TEST_F(LensFlareForest, ShortAndNonFiniteChunksAreRefusedAndTheFlagHidesTheGlowsExtraSprites)
{
    // A marker that refused chunks must leave in place. LinkChunk returns null on success.
    LensFlare_Imp::sunPosition = KoVector4(7.0f);
    const std::vector<char> lf1 = Payload({1, 2, 3, 4}, 0, 0, false);
    EXPECT_NE(LensFlare_Imp::LinkChunk(lf1.data(), 15, false), nullptr);
    // The temporary vector lives until the end of the full expression, so its data lasts through
    // the call. 23 is one byte short of the long form, as 15 is of the short one.
    EXPECT_NE(LensFlare_Imp::LinkChunk(Payload({1, 2, 3, 4}).data(), 23, true), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_NE(LensFlare_Imp::LinkChunk(Payload({1, nan, 3, 4}).data(), 24, true), nullptr);
    EXPECT_NE(LensFlare_Imp::LinkChunk(Payload({1, 2, 3, 4}, 0, inf).data(), 24, true), nullptr);
    EXPECT_NE(LensFlare_Imp::LinkChunk(Payload({1, 2, 3, 4}, 0, -1.0f).data(), 24, true), nullptr);
    EXPECT_EQ(LensFlare_Imp::sunPosition.x, 7.0f) << "nothing taken from a refused chunk";

    // The chunk is accepted without a forest: null comes back and the sun is taken, but the flare
    // stays disabled. The ratio of 2 scales kFullSunRatio rather than replacing it.
    EXPECT_EQ(LensFlare_Imp::LinkChunk(Payload({1, 2, 3, 4}, 0, 2.0f).data(), 24, true), nullptr);
    EXPECT_EQ(LensFlare_Imp::sunPosition.z, 3.0f);
    EXPECT_FALSE(LensFlare_Imp::sbWSFlares);
    EXPECT_EQ(LensFlare_Imp::sFullSunRatio, 2.0f * LensFlare_Imp::kFullSunRatio);
    EXPECT_FALSE(LensFlare_Imp::sbEnabled) << "no flare forest";

    EXPECT_EQ(LensFlare_Imp::LinkChunk(lf1.data(), 16, false), nullptr);
    EXPECT_TRUE(LensFlare_Imp::sbWSFlares);
}

TEST_F(LensFlareForest, ACameraFacingTheSunDrawsTheGlowAtTheSunAndTheLineThroughTheCentre)
{
    model::Forest forest;
    for (const char* name : {"LF_14", "LF_00", "LF_05", "LF_06"})
        forest.trees.push_back(Sprite(name));
    // Linked first, because LinkChunk looks the sprites up and enables just the elements whose
    // sprite it finds.
    LinkedForests linked({{"LensFlare.Forest", forest}});
    ASSERT_TRUE(linked.linked);
    const std::vector<char> chunk = Payload({0, 0, -100, 1});
    ASSERT_EQ(LensFlare_Imp::LinkChunk(chunk.data(), 24, true), nullptr);
    ASSERT_TRUE(LensFlare_Imp::sbEnabled);
    EXPECT_TRUE(LensFlare_Imp::sElements[0].bEnabled);
    EXPECT_FALSE(LensFlare_Imp::sElements[3].bEnabled) << "LF_13 is missing";
    EXPECT_TRUE(LensFlare_Imp::sElements[9].bEnabled);

    CountingCamera camera;
    camera.m_ViewMat = View();
    camera.m_ProjMat = Projection();
    // Cleared so that the matrices set by hand are used as they are, not rebuilt.
    camera.m_Dirty = camera.m_projectDirty = false;
    KoCameraManager::ms_pCameraOverride = &camera;
    LensFlare::Render(0);

    const sLensFlareElement& glow = LensFlare_Imp::sElements[0];
    EXPECT_EQ(glow.world.m_vTran.z, -100.0f);
    EXPECT_EQ(glow.world.m_vRowX.x, 77.0f);
    EXPECT_EQ(Alpha(0), 1.0f);
    // Without navigation there is no light: the light-scaled glow and the
    // line vanish.
    EXPECT_EQ(LensFlare_Imp::sElements[1].world.m_vRowX.x, 0.0f);
    EXPECT_EQ(Alpha(9), 0.0f);
    EXPECT_EQ(LensFlare_Imp::sElements[9].world.m_vTran.z, -1.17f) << "at its depth in front of the camera";
    EXPECT_EQ(LensFlare_Imp::sElements[9].world.m_vTran.x, 0.0f) << "the sun at the centre";

    // Behind the camera nothing is placed again.
    LensFlare_Imp::sElements[0].world.m_vTran.z = 5.0f;
    // The 5 just written is a marker: placing the glow again would overwrite it with the sun's z.
    LensFlare_Imp::sunPosition = KoVector4(0, 0, 100, 1);
    LensFlare::Render(0);
    EXPECT_EQ(LensFlare_Imp::sElements[0].world.m_vTran.z, 5.0f);
    LensFlare_Imp::Unlink(); // its instances go before the forest they were made from
}

// The bytes of file `path` of the sample disc the build made.
std::vector<uint8_t> FlareDiscFile(const std::string& path)
{
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The diffuse alpha the first material of an element's sprite draws with.
float FlareMaterialAlpha(const sLensFlareElement& e)
{
    struct First final : IMaterialCallBack {
        bool Apply(KoRenderMaterial* m) override
        {
            // Returning false ends the walk, so `material` keeps the first one met.
            material = m;
            return false;
        }
        KoRenderMaterial* material = nullptr;
    } first;
    e.pInstance->m_pTree->ForAllMaterials(first);
    constexpr uint32_t kDiffuseAlpha = 19;
    return first.material != nullptr ? first.material->GetFloat(kDiffuseAlpha, e.pInstance) : -1.0f;
}

TEST_F(LensFlareForest, TheDiscsFlareHasEverySpriteAndEachMaterialTakesItsSpritesAlpha)
{
    LinkedForests linked(model::ModelFile{FlareDiscFile("Items/lensflare.vif"), FlareDiscFile("Items/lensflare.vig")});
    ASSERT_TRUE(linked.linked);
    ASSERT_EQ(LensFlare_Imp::LinkChunk(Payload({0, 0, -100, 1}).data(), 24, true), nullptr);
    for (uint32_t i = 0; i < LensFlare_Imp::kNumElements; ++i) {
        EXPECT_TRUE(LensFlare_Imp::sElements[i].bEnabled) << i;
        EXPECT_GE(LensFlare_Imp::sElements[i].alphaIndex, 0) << i;
    }

    CountingCamera camera;
    camera.m_ViewMat = View();
    camera.m_ProjMat = Projection();
    camera.m_Dirty = camera.m_projectDirty = false;
    KoCameraManager::ms_pCameraOverride = &camera;
    LensFlare::Render(0);
    // The sun's glow at full strength; the line dark without light.
    EXPECT_EQ(FlareMaterialAlpha(LensFlare_Imp::sElements[0]), 1.0f);
    EXPECT_EQ(FlareMaterialAlpha(LensFlare_Imp::sElements[9]), 0.0f);
    LensFlare_Imp::Unlink();
}

// The harbour's track file, loaded through the resource manager, carries
// the sun its description gives; the disc holds the flare's sprites.
class HarbourSun : public HarbourTest {
protected:
    void SetUp() override
    {
        // The chunk handlers and the sprite files have to be there before the base SetUp loads the
        // track.
        RegisterCameraChunkHandlers(g_kviff_loader);
        for (const char* file : {"Items/lensflare.vif", "Items/lensflare.vig"})
            m_disc.Write(file, FlareDiscFile(file));
        HarbourTest::SetUp();
    }
    void TearDown() override
    {
        KoCameraManager::ms_pCameraOverride = nullptr;
        LensFlare_Imp::Unlink(); // its instances go before the forest they were made from
        HarbourTest::TearDown();
    }
};

// The same with the sprites loaded before the track, built as the engine
// builds the forests it loads.
class HarbourFlare : public HarbourSun {
protected:
    void SetUp() override
    {
        SetForestHooks(KoForestHooks());
        // The track's sun chunk looks for the sprites as it is read, so they must be loaded by
        // then.
        m_loadBeforeTrack.push_back("Items/lensflare.vif");
        HarbourSun::SetUp();
    }
    void TearDown() override
    {
        // The hooks stay until the base has torn down, the reverse of the order in SetUp.
        HarbourSun::TearDown();
        SetForestHooks({});
    }
};

TEST_F(HarbourSun, TheTrackFilesSunReachesTheLensFlare)
{
    EXPECT_EQ(LensFlare_Imp::sunPosition.x, -400.0f);
    EXPECT_EQ(LensFlare_Imp::sunPosition.y, 1000.0f);
    EXPECT_EQ(LensFlare_Imp::sunPosition.z, -300.0f);
    EXPECT_TRUE(LensFlare_Imp::sbWSFlares);
}

} // namespace

namespace {

// With the sprites loaded before the track, the harbour's sun brings the
// whole flare, and a camera looking into the sun places the glow on it at
// full strength.
TEST_F(HarbourFlare, ACameraFacingTheSunDrawsTheFlare)
{
    ASSERT_TRUE(LensFlare_Imp::sbEnabled);
    for (uint32_t i = 0; i < LensFlare_Imp::kNumElements; ++i)
        EXPECT_TRUE(LensFlare_Imp::sElements[i].bEnabled) << i;

    // A camera at the origin whose -z axis points at the sun.
    const KoVector3 f = LensFlare_Imp::sunPosition.AsKoVector3().GetNormalised();
    // The camera looks down -z, so z points away from the sun. The cross products need a sun that
    // is not straight up; at (-400, 1000, -300) it is not.
    const KoVector3 z = -f;
    const KoVector3 x = KoVector3(0.0f, 1.0f, 0.0f).CrossProduct(z).GetNormalised();
    const KoVector3 y = z.CrossProduct(x);
    CountingCamera camera;
    // Each axis is spread over the rows, so a point comes out as its dot products with x, y and z:
    // the sun lands at about (0, 0, -1118), straight ahead.
    camera.m_ViewMat = KoMatrix44(KoVector4(x.x, y.x, z.x, 0.0f), KoVector4(x.y, y.y, z.y, 0.0f),
                                  KoVector4(x.z, y.z, z.z, 0.0f), KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    camera.m_ProjMat = Projection();
    camera.m_Dirty = camera.m_projectDirty = false;
    KoCameraManager::ms_pCameraOverride = &camera;
    ASSERT_TRUE(LensFlare::See(LensFlare_Imp::sunPosition.AsKoVector3(), camera.m_ViewMat, camera.m_ProjMat).visible);
    LensFlare::Render(0);
    const sLensFlareElement& glow = LensFlare_Imp::sElements[0];
    const KoVector3 at = glow.world.m_vTran.AsKoVector3();
    EXPECT_LT((at - LensFlare_Imp::sunPosition.AsKoVector3()).GetLength().v, std::fabs(glow.args.w) + 1e-3f)
        << "the glow sits on the sun";
    EXPECT_EQ(FlareMaterialAlpha(glow), 1.0f);

    // Turned away, nothing is placed.
    LensFlare_Imp::sElements[0].world.m_vTran = KoVector4(0.0f, 0.0f, 0.0f, 1.0f);
    // Negating x and z but not y turns the camera half round and keeps it right-handed, which puts
    // the sun at z = +1118. A placed glow would have an x near -400.
    camera.m_ViewMat = KoMatrix44(KoVector4(-x.x, y.x, -z.x, 0.0f), KoVector4(-x.y, y.y, -z.y, 0.0f),
                                  KoVector4(-x.z, y.z, -z.z, 0.0f), KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    LensFlare::Render(0);
    EXPECT_EQ(LensFlare_Imp::sElements[0].world.m_vTran.x, 0.0f);
}

} // namespace
