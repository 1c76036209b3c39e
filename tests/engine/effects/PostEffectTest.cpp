/*
 * Runs the viewport's post effects on a recording chip and checks them by counting draws and
 * texture copies. Glow() puts a primitive into the bloom collector, End() finishes the viewport
 * and returns what it cost, and the tests compare that cost with the passes they expect. Bloom
 * persistence, the viewport settings and the collectors' peak use are static and outlast a
 * viewport, so the fixture resets them around each test. Other tests cover the split of the bloom
 * gain, passes skipped for lack of temporary memory, and the on-screen warning for a full
 * collector.
 */
#include "engine/effects/PostEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrimitiveFixture.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoPrimCollector.h"
#include "platform/gx/GXState.h"

namespace {

// One 64 x 48 viewport with the defaults, both collectors empty.
class PostEffectTest : public PrimitiveTest {
protected:
    void SetUp() override
    {
        PrimitiveTest::SetUp();
        PostEffect::Initalise();
        KoPostEffectsWii::Initialise(64, 48);
        for (KoPostEffectWii& effect : KoPostEffectsWii::ms_PostEffect)
            effect.m_fGuessBloomPersistance = 0.0f; // no bloom persisting from an earlier test
        KoPostEffectWii::ms_bEnabled = true;
        GXSetViewport(0.0f, 0.0f, 64.0f, 48.0f, 0.0f, 1.0f);
        // The test for full collectors reads the debug text buffer from its start, so text left by
        // earlier code has to go.
        KoDebugPrint::Clear();
        m_instance = Make();
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        // The collectors are emptied while m_instance is still alive, because a queued node may
        // point at it.
        PostEffect::ClearCollectors();
        // The peak count is what triggers the on-screen warning, so a value left at capacity would
        // add text to later tests.
        for (IPrimCollector* c : Collectors())
            c->m_RenderList.m_uMaxNodesUsed = 0;
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        KoPostEffectWii::ms_bEnabled = true;
        m_instance.reset();
        PrimitiveTest::TearDown();
    }

    // Bloom comes first and refraction second, the order in which their warnings are expected on
    // screen.
    static std::vector<IPrimCollector*> Collectors()
    {
        return {PostEffectData::sm_pBloomCollector, PostEffectData::sm_pRefractionCollector};
    }
    // A glowing primitive diverted into the bloom collector, as the scene
    // would draw it.
    void Glow()
    {
        const KoMatrix44 world = KoMatrix44Constants::IDENTITY();
        ASSERT_TRUE(PostEffectData::sm_pBloomCollector->AcceptPrimitive(Kind(kBloom), &world));
        // The instance is written to the first node of the list, so Glow() counts on the collector
        // being empty when it is called.
        PostEffectData::sm_pBloomCollector->m_RenderList.m_PrimList.GetFirst()->m_pInstance = m_instance.get();
    }
    // One viewport drawn: what the chip was asked to draw and copy.
    struct Frame {
        bool result;
        size_t draws;
        uint32_t copies;
    };
    Frame End()
    {
        std::vector<host_gx::DrawRecord> draws;
        // The copy counter keeps running across frames, so the cost of one viewport is the
        // difference between two readings.
        const uint32_t copies = host_gx::GetStats().texCopies;
        host_gx::SetDrawSink(&draws);
        KoTempAllocSetCurrentBuffer(0);
        const bool result = PostEffect::RenderViewportEnd(0);
        host_gx::SetDrawSink(nullptr);
        return Frame{result, draws.size(), host_gx::GetStats().texCopies - copies};
    }

    InstancePtr m_instance;
};

TEST_F(PostEffectTest, DisabledEmptiesTheCollectorsAndIdleDrawsNothing)
{
    // The glow is queued before the effects are switched off. It must be thrown away then, or it
    // would turn up as a draw when they are switched on again below.
    Glow();
    KoPostEffectWii::ms_bEnabled = false;
    Frame f = End();
    EXPECT_FALSE(f.result);
    EXPECT_EQ(f.draws, 0u);
    EXPECT_EQ(PostEffectData::sm_pBloomCollector->m_RenderList.Size(), 0u);

    KoPostEffectWii::ms_bEnabled = true;
    f = End();
    EXPECT_TRUE(f.result);
    EXPECT_EQ(f.draws, 0u);
    EXPECT_EQ(f.copies, 0u);
}

TEST_F(PostEffectTest, GlowsBloomAndPersistForFourteenFrames)
{
    PostEffect::RenderViewportStart(0);
    EXPECT_EQ(KoGlobalRenderState::ms_pCurrentPrimCollector, PostEffectData::sm_pBloomCollector);
    EXPECT_EQ(PostEffectData::sm_pBloomCollector->m_pNext, PostEffectData::sm_pRefractionCollector);
    Glow();
    const Frame glow = End();
    EXPECT_TRUE(glow.result);
    // The bloom target's clear, the glowing primitive, the persistence
    // blend and the three recombinations.
    EXPECT_EQ(glow.draws, 6u);
    EXPECT_GE(glow.copies, 6u);
    EXPECT_EQ(PostEffectData::sm_pBloomCollector->m_RenderList.Size(), 0u);
    // 14.9985 is 15 × 0.9999, where 0.9999 is the sum of the three colour weights used in the gain
    // test below.
    EXPECT_NEAR(KoPostEffectsWii::ms_PostEffect[0].m_fGuessBloomPersistance, 14.9985f, 1e-4f);

    // Without a new glow a persisting frame costs 6 - 1 = 5 draws. The loop runs 20 frames, longer
    // than the 14 expected, so that it also sees the effect stop.
    int persisting = 0;
    for (int frame = 0; frame < 20; ++frame)
        persisting += End().draws == 5u ? 1 : 0; // all but the glow
    EXPECT_EQ(persisting, 14);
    EXPECT_EQ(End().draws, 0u);
}

TEST_F(PostEffectTest, ContrastAndBrightnessAddAStageOnlyWhenTheyChangeThePicture)
{
    sViewportSettings& vp = PostEffect::sm_vp[0];
    // The fourth component counts too: (1, 1, 1, 0) has squared length 3 and triggers the pass,
    // while (1, 1, 1, 1) has 4 and leaves the picture alone.
    vp.vContrastMultiplier = KoVector4(1, 1, 1, 0); // squared length 3
    Frame f = End();
    ASSERT_EQ(f.draws, 1u);              // the frame copy drawn back
    EXPECT_EQ(Chip().numTevStages, 2u); // through the brightness stage

    vp.vContrastMultiplier = KoVector4(1, 1, 1, 1);
    vp.vBrightnessBias = KoVector4(0, 0, 0, 0);
    EXPECT_EQ(End().draws, 0u);
    vp.vBrightnessBias = KoVector4(0, 0, 0.5f, 0);
    EXPECT_EQ(End().draws, 1u);
    EXPECT_EQ(Chip().tevColours[GX_TEVREG2].b, 64);
    PostEffect::RenderViewportStart(0);
    // The bias is reduced to one number with the colour weights: only blue is set, so 0.5 × 0.114
    // = 0.057.
    EXPECT_FLOAT_EQ(KoGlobalRenderState::ms_fViewportBrightnessBias, 0.057f);
    // sm_vp is static, so the changed contrast and brightness are put back for whatever runs next.
    PostEffect::SetDefaults();
}

TEST_F(PostEffectTest, FakeBloomGainIsSplitOverTwoStages)
{
    struct Case {
        float gain;
        GXTevScale s0, s1;
        // When set, the second stage also adds the first stage's result, which allows gains above
        // the 4 × 4 = 16 that two scales can reach.
        bool addPrevious;
        uint8_t kByte;
    };
    const float defaultGain = 16.0f * (0.2989f + 0.587f + 0.114f);
    EXPECT_NEAR(defaultGain, 15.9984f, 1e-4f);
    // The byte is the rest of the gain after both scales, times 255 and cut to a whole number. For
    // 1.5 that is 1.5 / (1 × 2) = 0.75, giving 191. For 24 the added stage supplies 16 of it,
    // leaving 8 / 16 = 0.5, giving 127.
    const Case cases[] = {
        {defaultGain, GX_CS_SCALE_4, GX_CS_SCALE_4, false, 254},
        {1.5f, GX_CS_SCALE_1, GX_CS_SCALE_2, false, 191},
        {24.0f, GX_CS_SCALE_4, GX_CS_SCALE_4, true, 127},
        {3.0f, GX_CS_SCALE_2, GX_CS_SCALE_2, false, 191},
        {0.5f, GX_CS_SCALE_1, GX_CS_SCALE_1, false, 127},
    };
    for (const Case& c : cases) {
        const KoBloomGainSplit split = SplitBloomGain(c.gain);
        EXPECT_EQ(split.s0, c.s0) << c.gain;
        EXPECT_EQ(split.s1, c.s1) << c.gain;
        EXPECT_EQ(split.addPrevious, c.addPrevious) << c.gain;
        EXPECT_EQ(split.kByte, c.kByte) << c.gain;
    }

    // No glow is queued here, so the bloom has to come from the picture itself, and it must still
    // start the persistence.
    PostEffect::sm_vp[0].bFakeBloom = true;
    const Frame f = End();
    // The picture's bright parts replace the bloom target's content (no
    // clear), then persistence and the recombinations.
    EXPECT_EQ(f.draws, 5u);
    EXPECT_GT(KoPostEffectsWii::ms_PostEffect[0].m_fGuessBloomPersistance, 14.0f);
    PostEffect::SetDefaults();
}

TEST_F(PostEffectTest, PassesWithoutTemporaryMemoryAreSkipped)
{
    struct Case {
        int bytes;      // the frame's temporary memory
        size_t draws;   // besides the glow itself
        uint32_t copies;
    };
    // Nothing at all; only the frame copy (drawn back, no bloom).
    const Case cases[] = {{64, 0, 0}, {12288 + 64, 1, 1}};
    // The frame copy takes 64 × 48 × 4 = 12288 bytes, so the second case has room for it but not
    // for the bloom levels. In both cases the call still succeeds and the collector is still
    // emptied.
    for (const Case& c : cases) {
        KoTempAllocInit(c.bytes, c.bytes);
        Glow();
        const uint32_t copies = host_gx::GetStats().texCopies;
        std::vector<host_gx::DrawRecord> draws;
        host_gx::SetDrawSink(&draws);
        EXPECT_TRUE(PostEffect::RenderViewportEnd(0));
        host_gx::SetDrawSink(nullptr);
        EXPECT_EQ(draws.size(), c.draws) << c.bytes;
        EXPECT_EQ(host_gx::GetStats().texCopies - copies, c.copies) << c.bytes;
        EXPECT_EQ(PostEffectData::sm_pBloomCollector->m_RenderList.Size(), 0u);
    }
}

TEST_F(PostEffectTest, FullCollectorsAreReportedOnScreen)
{
    for (IPrimCollector* c : Collectors())
        c->m_RenderList.m_uMaxNodesUsed = PostEffectData::kCollectorNodes;
    End();
    std::vector<std::string> texts;
    std::vector<float> rows;
    // Records vary in length, so the walk advances by the stride worked out from each text's
    // length, and the text is built from that length instead of a terminator.
    for (uint32_t offset = 0; offset < KoDebugPrint::ms_BufferEnd;) {
        const auto& r = *reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + offset);
        texts.emplace_back(r.Text(), static_cast<size_t>(r.strLen));
        // Positions are stored as a fraction of the screen height, and multiplying by 59 turns
        // them back into text rows, 11 and 12 here.
        rows.push_back(r.y * 59.0f);
        offset += KoDebugPrint::RecordStride(static_cast<uint32_t>(r.strLen));
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Bloom prim Collector has maxxed out! needs capacity increasing!");
    EXPECT_EQ(texts[1], "Refraction prim Collector has maxxed out! needs capacity increasing!");
    EXPECT_NEAR(rows[0], 11.0f, 1e-4f);
    EXPECT_NEAR(rows[1], 12.0f, 1e-4f);
}

} // namespace
