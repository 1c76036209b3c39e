/*
 * Checks how a render target splits a texture into frame-buffer fragments, where finished
 * fragments are copied and which state is left behind, then how the preserver saves a picture and
 * draws it back. Results are read from the simulated chip's registers, running counters of texture
 * copies, and draws collected by a sink. Set makes a target current; UnSet, or a move to another
 * fragment, ends the current fragment and copies it out where there is a texture. The current
 * target is held in two static pointers, so they are cleared after each test.
 */
#include "engine/material/KoRenderTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RenderStateFixture.h"
#include "engine/effects/KoWiiEFBPreserver.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"

namespace {

class RenderTargetTest : public RenderStateTest {
protected:
    void TearDown() override
    {
        // The sink points at a vector that dies with the test, and the static pointers may still
        // name a target from its stack, so none of them may reach the next test.
        host_gx::SetDrawSink(nullptr);
        KoGlobalRenderState::ms_pCurrentRenderTarget = nullptr;
        KoRenderTarget::ms_pCurrentRenderTarget = nullptr;
    }

    struct TextureDelete {
        void operator()(KoRenderTextureResource* t) const { KoRenderTextureResource::Destroy(t); }
    };
    using TexturePtr = std::unique_ptr<KoRenderTextureResource, TextureDelete>;
    static TexturePtr Texture(GXTexFmt format, uint32_t size)
    {
        return TexturePtr(new KoRenderTextureResource(format, size, size));
    }

    static std::vector<uint16_t> TexRect()
    {
        // The fragment is static and shared between targets, so this shows the one set last, as
        // left, top, width, height.
        const sRTFragment& f = KoRenderTarget::ms_Fragment;
        return {f.m_wTexRect[0], f.m_wTexRect[1], f.m_wTexRect[2], f.m_wTexRect[3]};
    }
};

TEST_F(RenderTargetTest, TexturesAreSplitIntoFragmentsOfTheFrameBuffer)
{
    TexturePtr small = Texture(GX_TF_RGBA8, 256);
    // The drawing area is twice the texture each way: 256 gives 512, which fits in 640 x 528 and
    // so needs one fragment.
    KoRenderTarget one(small.get(), true);
    EXPECT_EQ(one.m_uEFBWidth, 512u);
    EXPECT_EQ(one.m_uEFBHeight, 512u);
    EXPECT_EQ(one.m_wNumFragments, 1);

    TexturePtr large = Texture(GX_TF_RGBA8, 512);
    // 1024 x 1024 exceeds 640 x 528 both ways, so the area is capped there and two columns by two
    // rows are needed.
    KoRenderTarget four(large.get(), true);
    EXPECT_EQ(four.GetWidth(), 1024u);
    EXPECT_EQ(four.m_uEFBWidth, 640u);
    EXPECT_EQ(four.m_uEFBHeight, 528u);
    EXPECT_EQ(four.m_yFragsX, 2);
    EXPECT_EQ(four.m_wNumFragments, 4);
    four.SetFragment(3); // not current: only recorded
    EXPECT_EQ(KoRenderTarget::ms_pCurrentRenderTarget, nullptr);
    four.Set();
    // Fragments count along a row first, so 3 is column 1, row 1. It starts at 640, 528 and covers
    // what is left: 1024 - 640 = 384 by 1024 - 528 = 496.
    EXPECT_EQ(TexRect(), (std::vector<uint16_t>{640, 528, 384, 496}));
    // The whole image shifted so that the area shows fragment 3.
    EXPECT_EQ(Chip().viewport.left, -640.0f);
    EXPECT_EQ(Chip().viewport.top, -528.0f);
    EXPECT_EQ(Chip().viewport.width, 1024.0f);
    four.UnSet();

    // Without a texture: the frame above its bottom 32 lines, nothing copied.
    KoRenderTarget screen(nullptr, false);
    EXPECT_EQ(screen.GetWidth(), 640u);
    EXPECT_EQ(screen.GetHeight(), 448u);
    const uint32_t copies = host_gx::GetStats().texCopies;
    screen.Set();
    unsigned short dims[2];
    KoRenderTarget::GetOrthoDim(dims);
    EXPECT_EQ(dims[0], 640);
    EXPECT_EQ(dims[1], 448);
    screen.UnSet();
    EXPECT_EQ(host_gx::GetStats().texCopies, copies);
}

TEST_F(RenderTargetTest, FragmentCopiesLandOnTheirTilesInsideTheTexture)
{
    struct Case {
        GXTexFmt format;
        GXTexFmt copyFormat;
        uint32_t fragment3; // byte offset of fragment 3: texel (320, 264) of 512 x 512
    };
    // The copy halves the area, so the corner at (640, 528) lands on texel (320, 264). For I4 that
    // is tile column 320 / 8 = 40 and row 264 / 8 = 33, with 512 / 8 = 64 tiles a row of 32 bytes
    // each. RGBA8 tiles are 4 x 4 and take 64 bytes, hence column 80, row 66 and 128 a row.
    for (const Case c : {Case{GX_TF_I4, GX_CTF_R4, (40 + 33 * 64) * 32}, // 8 x 8 tiles
                         Case{GX_TF_I8, GX_TF_I8, (40 + 66 * 64) * 32},   // 8 x 4
                         Case{GX_TF_RGBA8, GX_TF_RGBA8, (80 + 66 * 128) * 64}}) {
        TexturePtr texture = Texture(c.format, 512);
        const uint8_t* base = texture->m_pAllocatedImageData.get();
        const uint32_t size = GXGetTexBufferSize(512, 512, c.format, GX_FALSE, 1);
        KoRenderTarget target(texture.get(), true);
        target.Set();
        for (int fragment = 0; fragment < 4; ++fragment) {
            // The target is current here, so moving to a new fragment first copies out the
            // previous one. UnSet then copies the wanted fragment, which makes it the last copy on
            // record.
            target.SetFragment(fragment);
            target.UnSet();
            const host_gx::TexCopyRecord& copy = host_gx::GetStats().lastTexCopy;
            const auto* dest = static_cast<const uint8_t*>(copy.dest);
            ASSERT_GE(dest, base) << c.format << " " << fragment;
            EXPECT_LE(dest - base + copy.bytes, size) << c.format << " " << fragment;
            EXPECT_EQ(Chip().texCopyFormat, c.copyFormat);
            EXPECT_TRUE(Chip().texCopyMipmap);
            EXPECT_TRUE(copy.clear);
            if (fragment == 3) {
                EXPECT_EQ(static_cast<uint32_t>(dest - base), c.fragment3) << c.format;
            }
            // SetFragment only records its number on a target that is not current, so the target
            // is made current again for the next round.
            target.Set();
        }
        target.UnSet();
    }
}

TEST_F(RenderTargetTest, SettingAndFragmentRules)
{
    TexturePtr texture = Texture(GX_TF_RGBA8, 512);
    KoRenderTarget target(texture.get(), true);
    KoGlobalRenderState::SetRenderTarget(&target);
    EXPECT_EQ(KoRenderTarget::ms_pCurrentRenderTarget, &target);
    const uint32_t copies = host_gx::GetStats().texCopies;
    target.SetFragment(0); // the current one: nothing happens
    EXPECT_EQ(host_gx::GetStats().texCopies, copies);
    target.SetFragment(2); // current: the fragment is finished, the next set
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 1);
    EXPECT_EQ(TexRect(), (std::vector<uint16_t>{0, 528, 640, 496}));

    // A texture of another size makes Set start again from fragment 0.
    TexturePtr other = Texture(GX_TF_RGBA8, 256);
    // Fragment 2 is still the current one, a number the smaller texture does not have: 256 gives
    // 512 x 512 and a single fragment.
    target.m_pTextureResource = other.get();
    target.Set();
    EXPECT_EQ(target.m_wCurrentFragment, 0);
    EXPECT_EQ(target.m_wNumFragments, 1);

    KoGlobalRenderState::SetRenderTarget(nullptr);
    EXPECT_EQ(KoGlobalRenderState::ms_pCurrentRenderTarget, nullptr);
    EXPECT_EQ(KoRenderTarget::ms_pCurrentRenderTarget, nullptr);
    EXPECT_FALSE(RVL_gMasterScissorActive);
    // One copy came from the move to fragment 2 and one from this release; the repeated Set above
    // added none.
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 2);
    KoGlobalRenderState::SetRenderTarget(nullptr); // none current: nothing
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 2);

    // A target that goes away while current is current no longer.
    {
        // Declared in its own block so that its destructor runs while it is still the current
        // target and has to clear both static pointers.
        KoRenderTarget brief(0, 0, 64, 64);
        KoGlobalRenderState::SetRenderTarget(&brief);
    }
    EXPECT_EQ(KoGlobalRenderState::ms_pCurrentRenderTarget, nullptr);
    EXPECT_EQ(KoRenderTarget::ms_pCurrentRenderTarget, nullptr);
}

TEST_F(RenderTargetTest, AlphaTargetsSwitchThePixelFormatAndBack)
{
    const GXPixelFmt before = Chip().pixelFormat;
    // If the chip already started in the alpha format, the switch could not be seen.
    ASSERT_NE(before, GX_PF_RGBA6_Z24);
    for (const bool alpha : {true, false}) {
        KoRenderTarget target(0, 0, 128, 128);
        target.SetNeedsAlpha(alpha);
        target.Set();
        EXPECT_EQ(Chip().pixelFormat, alpha ? GX_PF_RGBA6_Z24 : before) << alpha;
        target.UnSet();
        EXPECT_EQ(Chip().pixelFormat, before) << alpha;
        EXPECT_EQ(RVL_gEFBPixfmt, before) << alpha;
    }
    KoRenderTarget owner(0, 0, 64, 32);
    owner.SetNeedsAlpha(true);
    // The texture takes its size from the target. Its isRenderTarget value is 2 while alpha is
    // needed and 1 otherwise, and SetNeedsAlpha also updates a texture that already exists.
    owner.CreateTextureResource();
    ASSERT_NE(owner.GetTextureResource(), nullptr);
    EXPECT_EQ(owner.GetTextureResource()->m_texinfo.isRenderTarget, 2);
    EXPECT_EQ(owner.GetTextureResource()->GetWidth(), 64);
    owner.SetNeedsAlpha(false);
    EXPECT_EQ(owner.GetTextureResource()->m_texinfo.isRenderTarget, 1);
    owner.DestroyTextureResource();
    EXPECT_EQ(owner.GetTextureResource(), nullptr);
}

TEST_F(RenderTargetTest, ClearsDrawOneQuadWithTheirWrites)
{
    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    KoRenderTarget::ClearDepth(10, 20, 30, 40, 0x123456);
    ASSERT_EQ(drawn.size(), 1u);
    // A reference into the vector: the next draw may move the records, so it must not be used
    // after the target is set below.
    const host_gx::DrawRecord& depth = drawn[0];
    EXPECT_EQ(depth.primitive, GX_QUADS);
    ASSERT_EQ(depth.vertices.size(), 4u);
    EXPECT_EQ(depth.vertices[0].x, 10.0f);
    // Vertex 2 is the corner opposite vertex 0: 10 + 30 = 40 across and 20 + 40 = 60 down.
    EXPECT_EQ(depth.vertices[2].x, 40.0f);
    EXPECT_EQ(depth.vertices[2].y, 60.0f);
    EXPECT_EQ(depth.vertices[0].z, static_cast<float>(0x123456));
    EXPECT_FALSE(depth.colourUpdate); // colour and alpha kept
    EXPECT_FALSE(depth.alphaUpdate);
    EXPECT_TRUE(depth.z.update);
    EXPECT_EQ(depth.z.function, GX_ALWAYS);
    EXPECT_TRUE(Chip().colourUpdate); // colour writes on again

    // A target's clear covers its pre-clear rectangle, and with a border the
    // scissor keeps the border untouched afterwards.
    KoRenderTargetCreationParams params;
    params.m_ClearColour = {1, 2, 3, 4};
    params.m_BorderPixelSize = 2;
    KoRenderTarget target(0, 0, 100, 50, &params);
    target.m_ClearTargetZ = false;
    target.Set();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(drawn[1].colourUpdate);
    EXPECT_FALSE(drawn[1].z.update);
    EXPECT_EQ(drawn[1].vertices[2].x, 100.0f);
    EXPECT_EQ(drawn[1].vertices[2].y, 50.0f);
    // The border comes off both sides: 100 - 2 * 2 = 96 and 50 - 2 * 2 = 46.
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{2, 2, 96, 46}));
    target.UnSet();
}

// The preserver copies the frame above its bottom 32 lines into temporary
// memory and draws it back.
class EFBPreserverTest : public RenderTargetTest {
protected:
    void SetUp() override
    {
        RenderTargetTest::SetUp();
        // A picture of 640 x 448 at 4 bytes a pixel takes 1146880 bytes; the extra 1024 leave some
        // room over.
        KoTempAllocInit(1024, 640 * 448 * 4 + 1024);
        // Unlike the full frame, so that a viewport left behind by the preserver would show.
        GXSetViewport(10, 20, 300, 200, 0.25f, 0.75f);
        m_viewport = Chip().viewport;
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        // A test may end with a picture still preserved. Restore draws it, so it runs before the
        // base class takes the sink away.
        m_preserver.Restore();
        RenderTargetTest::TearDown();
    }

    KoWiiEFBPreserver m_preserver;
    host_gx::Viewport m_viewport = {};
    std::vector<host_gx::DrawRecord> m_drawn;
};

TEST_F(EFBPreserverTest, ThePictureIsSavedTintedAndPutBack)
{
    const uint32_t copies = host_gx::GetStats().texCopies;
    m_preserver.Preserve();
    ASSERT_EQ(host_gx::GetStats().texCopies, copies + 1);
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.source, (host_gx::Rect{0, 0, 640, 448}));
    EXPECT_FALSE(host_gx::GetStats().lastTexCopy.clear);
    EXPECT_TRUE(m_preserver.m_fRunning);
    KoRenderTextureResource* texture = m_preserver.m_pTexRes;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.dest, texture->m_pImageData.get());
    EXPECT_EQ(Chip().viewport.width, 640.0f); // the whole frame while the screen shows

    m_preserver.BlitSavedImage(0xFFFFFF80);
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_EQ(m_drawn[0].vertices[2].x, 640.0f);
    EXPECT_EQ(m_drawn[0].vertices[2].y, 448.0f);
    EXPECT_EQ(m_drawn[0].vertices[2].s, 1.0f);
    EXPECT_EQ(Chip().tevColours[GX_TEVREG0], (GXColor{255, 255, 255, 0x80}));

    // Restore draws the picture once more itself, with an opaque white tint, puts the viewport
    // back and drops the texture.
    m_preserver.Restore();
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(Chip().tevColours[GX_TEVREG0], (GXColor{255, 255, 255, 255}));
    EXPECT_EQ(Chip().viewport, m_viewport);
    EXPECT_EQ(m_preserver.m_pTexRes, nullptr);
    EXPECT_FALSE(m_preserver.m_fRunning);
    m_preserver.BlitSavedImage(0xFFFFFFFF); // nothing left to draw
    EXPECT_EQ(m_drawn.size(), 2u);

    m_preserver.Preserve();
    texture = m_preserver.m_pTexRes;
    m_preserver.Preserve(); // again: the same texture, a new picture
    EXPECT_EQ(m_preserver.m_pTexRes, texture);
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 3);
}

TEST_F(EFBPreserverTest, WithoutMemoryForThePictureNothingIsCopiedOrDrawn)
{
    // Replaces the memory from SetUp by far less than the 1146880 bytes needed, so Preserve gets
    // no room for its picture.
    KoTempAllocInit(1024, 1024);
    const uint32_t copies = host_gx::GetStats().texCopies;
    m_preserver.Preserve();
    EXPECT_EQ(host_gx::GetStats().texCopies, copies);
    EXPECT_EQ(m_preserver.m_uTempAllocInstance, 0u);
    m_preserver.BlitSavedImage(0xFFFFFFFF);
    m_preserver.Restore();
    EXPECT_TRUE(m_drawn.empty());
    EXPECT_EQ(Chip().viewport, m_viewport); // the viewport comes back all the same
}

} // namespace
