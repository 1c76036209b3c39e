/*
 * Feeds samples into a skid mark's ring of 16 and checks the strips it reports, the vertices it
 * makes and what it draws. Update with arguments adds a sample, and without them it breaks the
 * mark. ForEachStrip then gives runs of samples as a first index, counted from the oldest held,
 * and a count, while MakeVertices gives the two edge vertices of one sample. The last test draws
 * with textured materials into a sink and compares the output with MakeVertices after successive
 * changes to the mark.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "RenderStateFixture.h"
#include "TexturedMaterialFixture.h"
#include "camera/effects/SkidMarkExtruder.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/state/KoTempAlloc.h"

namespace {

using StripList = std::vector<std::pair<uint32_t, uint32_t>>;

// Makes pointers that differ from one another but lead to no material, so they serve only to tell
// samples apart and must not reach Render.
KoRenderMaterial* Material(uintptr_t n) { return reinterpret_cast<KoRenderMaterial*>(n * 16); }

// A 16-sample mark driven along +z on flat ground, a metre per sample.
class SkidMark : public ::testing::Test {
protected:
    SkidMark() { m_mark.Initialize(true); }
    void Add(int z, uintptr_t material = 1, bool reversed = false)
    {
        m_mark.Update(KoVector3(0, 0, static_cast<float>(z)), KoVector3(0, 1, 0), 1.0f, 1.0f, Material(material),
                      reversed, 0x00102030u);
    }
    StripList Strips() const
    {
        StripList strips;
        m_mark.ForEachStrip([&strips](KoRenderMaterial*, uint32_t first, uint32_t count) {
            strips.emplace_back(first, count);
        });
        return strips;
    }
    SkidMarkExtruder m_mark;
};

TEST_F(SkidMark, OneSampleDrawsNothingAndTwoDrawOneQuadFadedAtBothEnds)
{
    Add(0);
    EXPECT_TRUE(Strips().empty());
    Add(1);
    EXPECT_EQ(Strips(), (StripList{{0, 2}}));
    m_mark.Update(); // a break: the next sample starts a new strip
    Add(5);
    Add(6);
    EXPECT_EQ(Strips(), (StripList{{0, 2}, {2, 2}}));
    EXPECT_EQ(m_mark.Flags(1) & SkidMarkExtruder::kLast, SkidMarkExtruder::kLast);
    EXPECT_EQ(m_mark.Flags(2), SkidMarkExtruder::kFirst);
}

TEST_F(SkidMark, AMaterialChangeOverlapsTwoStripsOnOneQuad)
{
    for (int z = 0; z < 4; ++z)
        Add(z, 1);
    for (int z = 4; z < 8; ++z)
        Add(z, 2);
    // The first strip runs on over samples 4 and 5, the first two of the new material, and the
    // second starts at 4, so the quad between them belongs to both.
    EXPECT_EQ(Strips(), (StripList{{0, 6}, {4, 4}}));
}

TEST_F(SkidMark, StripsFollowTheRingOldestFirstAcrossItsWrap)
{
    for (int z = 0; z < 12; ++z)
        Add(z, 1);
    m_mark.Update();
    for (int z = 12; z < 17; ++z)
        Add(z, 1);
    for (int z = 17; z < 22; ++z)
        Add(z, 2);
    // Samples 6 to 21 are held, the oldest in the ring's seventh slot.
    ASSERT_EQ(m_mark.NumSamples(), 16u);
    // Index 0 is sample 6. The first strip is samples 6 to 11, up to the break; the second is 12
    // to 16 plus 17 and 18 as overlap; the third is 17 to 21, starting at index 17 - 6 = 11.
    EXPECT_EQ(Strips(), (StripList{{0, 6}, {6, 7}, {11, 5}}));
}

TEST_F(SkidMark, TheSeventeenthSampleOverwritesTheOldestAndTheOldestSixCarryTheRamp)
{
    for (int z = 0; z < 17; ++z)
        Add(z);
    ASSERT_EQ(m_mark.NumSamples(), 16u);
    SkidMarkExtruder::Vertex v[2];
    m_mark.MakeVertices(0, false, v);
    EXPECT_EQ(v[0].position.z, 1.0f) << "sample 0 is gone";
    const uint32_t ramp[] = {0, 50, 101, 152, 203, 255};
    for (uint32_t k = 0; k < 6; ++k) {
        m_mark.MakeVertices(k, k == 0, v);
        // The ramp rises by about 255 / 5 a sample and comes out at a quarter strength in whole
        // numbers: 101 / 4 gives 25.
        EXPECT_EQ(v[0].colour >> 24, ramp[k] / 4) << k;
        EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x102030u);
    }
    m_mark.MakeVertices(8, false, v);
    EXPECT_EQ(v[1].colour >> 24, 255u / 4);
    m_mark.MakeVertices(15, true, v);
    EXPECT_EQ(v[1].colour >> 24, 0u) << "a strip's end";
    // This is sample 16, 15 m past the oldest held one at z = 1, so v is 15 * 0.5 = 7.5.
    EXPECT_FLOAT_EQ(v[0].v, 7.5f) << "half a unit of texture per metre from the strip's start";
}

TEST_F(SkidMark, ANegativeWidthOrReversingPutsTheStripOnTheOtherSide)
{
    m_mark.SetShape(0.2f, 0.1f);
    Add(0);
    Add(1);
    Add(2, 1, true);
    SkidMarkExtruder::Vertex v[2];
    m_mark.MakeVertices(1, false, v);
    // Up cross back (-z) is -x.
    EXPECT_FLOAT_EQ(v[1].position.x, -0.1f);
    // The second vertex lies at the offset, 0.1, and the first at offset plus width, 0.1 + 0.2 =
    // 0.3.
    EXPECT_FLOAT_EQ(v[0].position.x, -0.3f);
    m_mark.MakeVertices(2, false, v);
    EXPECT_FLOAT_EQ(v[0].position.x, 0.3f);
    // The shape is applied when vertices are made, so it moves samples already added: 0.1 - 0.2 =
    // -0.1 takes the first vertex across to +0.1.
    m_mark.SetShape(-0.2f, 0.1f);
    m_mark.MakeVertices(1, false, v);
    EXPECT_FLOAT_EQ(v[0].position.x, 0.1f);
}

// Two textured materials, a reset chip and a sink for what is drawn.
class SkidMarkDraw : public SkidMark {
protected:
    void SetUp() override
    {
        ResetRenderChip(m_fifo, sizeof m_fifo);
        KoTempAllocInit(64 * 1024, 64 * 1024);
        KoPlatformImmediatePrimitive::Initialise();
        host_gx::SetDrawSink(&m_sink);
    }
    void TearDown() override
    {
        // The sink is a member of this fixture, so the drawing code must let go of it before the
        // fixture is destroyed.
        host_gx::SetDrawSink(nullptr);
        KoPlatformImmediatePrimitive::Cleanup();
    }
    void AddOn(float x, float z, const TexturedMaterial& t, bool reversed = false)
    {
        m_mark.Update(KoVector3(x, 0.5f * x, z), KoVector3(0, 1, 0), 1.0f, 0.75f, t.material, reversed, 0x00A0B0C0u);
    }

    TexturedMaterial m_road;
    TexturedMaterial m_grass;
    std::vector<host_gx::DrawRecord> m_sink;
    alignas(32) uint8_t m_fifo[64 * 1024];
};

// What Render draws, strip by strip, against MakeVertices.
void ExpectDrawnAsMade(SkidMarkExtruder& mark, std::vector<host_gx::DrawRecord>& sink, const char* when)
{
    std::vector<std::vector<host_gx::DrawnVertex>> expected;
    mark.ForEachStrip([&](KoRenderMaterial*, uint32_t first, uint32_t count) {
        // The reference is good only inside this call, as the next emplace_back may move the
        // strips.
        std::vector<host_gx::DrawnVertex>& strip = expected.emplace_back();
        for (uint32_t k = first; k < first + count; ++k) {
            SkidMarkExtruder::Vertex v[2];
            mark.MakeVertices(k, k == first || k + 1 == first + count, v);
            // The colour goes from alpha in the top byte to alpha in the bottom one: 0x3F102030
            // becomes 0x1020303F.
            for (const SkidMarkExtruder::Vertex& vertex : v)
                strip.push_back({vertex.position.x, vertex.position.y, vertex.position.z, 0,
                                 vertex.colour << 8 | vertex.colour >> 24, vertex.u, vertex.v});
        }
    });
    sink.clear();
    mark.Render();
    std::vector<const host_gx::DrawRecord*> drawn;
    for (const host_gx::DrawRecord& record : sink)
        if (record.count != 0)
            drawn.push_back(&record);
    // A mismatch ends only this helper, but it does so before the loop could index expected past
    // its end.
    ASSERT_EQ(drawn.size(), expected.size()) << when;
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i]->primitive, GX_TRIANGLESTRIP) << when;
        EXPECT_EQ(drawn[i]->vertices, expected[i]) << when << ", strip " << i;
    }
}

// The renderer keeps each sample's vertices from frame to frame: every
// frame's draws must carry exactly what MakeVertices gives, wrapped round the
// ring, over a material change, a break and a reversed sample, after the
// shape changes, after new samples move the others along the ring, and after
// the mark is cleared.
TEST_F(SkidMarkDraw, EachFrameDrawsTheVerticesTheMarkMakes)
{
    m_mark.SetShape(0.3f, 0.05f);
    for (int i = 0; i < 9; ++i)
        AddOn(0.1f * static_cast<float>(i), 0.7f * static_cast<float>(i), m_road, i == 4);
    m_mark.Update();
    for (int i = 0; i < 6; ++i)
        AddOn(1.0f - 0.2f * static_cast<float>(i), 8.0f + 0.9f * static_cast<float>(i), m_road);
    for (int i = 0; i < 5; ++i)
        AddOn(-0.3f * static_cast<float>(i), 14.0f + static_cast<float>(i), m_grass);
    // Of the 20 samples added, 4 to 19 are held, so the reversed one is now the oldest.
    ASSERT_EQ(m_mark.NumSamples(), 16u) << "the ring has wrapped";
    uint32_t strips = 0;
    m_mark.ForEachStrip([&strips](KoRenderMaterial*, uint32_t, uint32_t) { ++strips; });
    ASSERT_EQ(strips, 3u);

    ExpectDrawnAsMade(m_mark, m_sink, "first frame");
    ExpectDrawnAsMade(m_mark, m_sink, "same samples");
    m_mark.SetShape(-0.3f, 0.0f);
    ExpectDrawnAsMade(m_mark, m_sink, "new shape");
    // Pushes out the reversed sample and moves the remaining ones down by one index.
    AddOn(-1.5f, 19.0f, m_grass);
    ExpectDrawnAsMade(m_mark, m_sink, "one more sample");
    for (int i = 0; i < 7; ++i)
        AddOn(-1.5f + 0.1f * static_cast<float>(i), 20.0f + static_cast<float>(i), m_road);
    ExpectDrawnAsMade(m_mark, m_sink, "seven more samples");
    m_mark.Update();
    ExpectDrawnAsMade(m_mark, m_sink, "after a break");
    for (int i = 0; i < 2; ++i)
        AddOn(0.2f * static_cast<float>(i), 30.0f + static_cast<float>(i), m_road, i == 1);
    m_mark.SetShape(0.25f, 0.1f);
    ExpectDrawnAsMade(m_mark, m_sink, "new samples and a new shape");
    m_mark.Clear();
    for (int i = 0; i < 3; ++i)
        AddOn(0.0f, static_cast<float>(i), m_grass);
    ExpectDrawnAsMade(m_mark, m_sink, "after a clear");
}

} // namespace
