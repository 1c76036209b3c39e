/*
 * Checks how a texture owns or borrows its texels, how it is loaded into the chip's texture maps,
 * and how handlers for blind-data types are called while a forest loads. The texture tests start
 * from a freshly initialised GX and compare the hardware texture object, which stores image
 * addresses in arena form, with the engine's own fields. The blind-data test has to register its
 * handler before it loads the forest, and its registrations stay in a table that outlives the
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ForestFixtures.h"
#include "engine/forest/KoBlindData.h"
#include "engine/material/KoRenderTextureResource.h"
#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"
#include "platform/gx/GXState.h"

namespace {

class TextureResourceTest : public ::testing::Test {
protected:
    void SetUp() override { GXInit(m_fifo, sizeof m_fifo); }

    // Refers to live chip state, so a test that wants the old contents of a map has to copy them
    // before the next load.
    const GXTexObj& Map(uint32_t map) const { return host_gx::GetState().texMaps[map].object; }

    alignas(32) uint8_t m_fifo[64 * 1024];
};

TEST_F(TextureResourceTest, RunTimeTexturesOwnTheirTexels)
{
    auto* target = new KoRenderTextureResource(GX_TF_I8, 16, 8);
    const uint32_t bytes = GXGetTexBufferSize(16, 8, GX_TF_I8, GX_FALSE, 1);
    ASSERT_NE(target->m_pAllocatedImageData.get(), nullptr);
    EXPECT_TRUE(std::all_of(target->m_pAllocatedImageData.get(), target->m_pAllocatedImageData.get() + bytes,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(target->m_texinfo.pHWTexture->image, ToArenaAddress(target->m_pAllocatedImageData.get()));
    EXPECT_EQ(target->m_texinfo.pHWTexture->format, GX_TF_I8);
    EXPECT_EQ(target->m_texinfo.wrap_s, GX_CLAMP);
    EXPECT_EQ(target->m_texinfo.ConstantAlphaValue, 0xFF);
    EXPECT_EQ(target->GetHeight(), 8);
    KoRenderTextureResource::Destroy(target);

    // Levels over texels of its own, or over the caller's.
    KoRenderTextureResource mipped;
    // A null image makes the texture allocate its own texels. Three levels are numbered 0 to 2,
    // hence a largest lod of 2.
    mipped.Create(GX_TF_RGBA8, 8, 8, 3, nullptr, true);
    EXPECT_EQ(mipped.m_texinfo.mipmap, 1);
    EXPECT_EQ(mipped.m_texinfo.max_lod, 2.0f);
    EXPECT_EQ(mipped.m_texinfo.pHWTexture->maxLod, 2.0f);
    EXPECT_NE(mipped.m_pAllocatedImageData.get(), nullptr);
    mipped.Cleanup();
    EXPECT_EQ(mipped.m_pAllocatedImageData.get(), nullptr);
    EXPECT_EQ(mipped.m_texinfo.pHWTexture.get(), nullptr);

    // GX wants texture images on 32-byte boundaries. The 8 x 8 texels of two bytes use 128 bytes
    // of the block.
    struct alignas(32) Texels {
        uint8_t bytes[512];
    };
    auto texels = std::make_unique<Texels>();
    KoRenderTextureResource shared;
    shared.Create(GX_TF_RGB565, 8, 8, 1, texels->bytes, false);
    EXPECT_EQ(shared.m_texinfo.mipmap, 0);
    // Nothing is allocated: the hardware texture points straight at the caller's block, which must
    // therefore outlive its use.
    EXPECT_EQ(shared.m_pAllocatedImageData.get(), nullptr);
    EXPECT_EQ(shared.m_texinfo.pHWTexture->image, ToArenaAddress(texels->bytes));
    shared.m_texinfo.mag_filt = GX_NEAR;
    shared.ReInitForHW();
    EXPECT_EQ(shared.m_texinfo.pHWTexture->magFilter, GX_NEAR);
    shared.Cleanup();
}

TEST_F(TextureResourceTest, SetLoadsTheTextureAndItsAlphaMapIntoMaps)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    ASSERT_NE(loaded.forest, nullptr);
    KoRenderTextureResource* paint = loaded.forest->m_ppTextureResources.get()[0];
    KoRenderTextureResource* dots = loaded.forest->m_ppTextureResources.get()[1];

    // The colour map goes to the given map and the alpha map to the one after it, here 3 and 4.
    paint->Set(3, GX_CLAMP, GX_MIRROR);
    EXPECT_EQ(paint->m_texinfo.wrap_t, GX_MIRROR);
    EXPECT_EQ(Map(3).image, ToArenaAddress(paint->m_pImageData.get()));
    EXPECT_EQ(Map(3).wrapT, GX_MIRROR);
    EXPECT_EQ(Map(4).format, GX_TF_CMPR);
    EXPECT_EQ(Map(4).image, ToArenaAddress(paint->m_texinfo.pAlphaData.get()));

    // Stage 7: the colour map only, for want of a map 8.
    const GXTexObj map6 = Map(6);
    // Map 7 is the last of the eight. The copy of map 6 shows that the alpha map is not put below
    // it instead.
    paint->Set(7, GX_REPEAT, GX_REPEAT);
    EXPECT_EQ(Map(7).format, GX_TF_RGBA8);
    EXPECT_TRUE(Map(6) == map6);

    // Without an alpha map only the given stage is loaded.
    const GXTexObj map1 = Map(1);
    dots->Set(0, GX_REPEAT, GX_CLAMP);
    EXPECT_EQ(Map(0).format, GX_TF_I4);
    EXPECT_TRUE(Map(1) == map1);
}

struct HandlerCall {
    uint8_t* data;
    uint8_t* dataBase;
    uint8_t* graphicsBase;
    int calls;
};
// Static because the handler is a lambda without captures, which is what lets it be passed as a
// plain function pointer.
HandlerCall s_handled{};

// Set-up handlers of blind-data types run once per block; registrations are
// permanent, first come first served, sixteen at most.
TEST(BlindDataTypes, HandlersRunOnTheirBlocksAndTheTableHoldsSixteen)
{
    // Lies outside the range 1 to kMaxTypeHandlers, which the loop at the end tries to register.
    constexpr uint32_t kType = 0xABCD0001;
    const auto handler = [](uint8_t* data, uint8_t* dataBase, uint8_t* graphicsBase) {
        s_handled = {data, dataBase, graphicsBase, s_handled.calls + 1};
    };
    EXPECT_TRUE(KoBlindData::RegisterTypeHandler(kType, handler));
    // A type already taken is refused, and the first handler stays in place.
    EXPECT_FALSE(KoBlindData::RegisterTypeHandler(kType, nullptr));
    KoBlindData::TypeHandler found = nullptr;
    ASSERT_TRUE(KoBlindData::FindTypeHandler(kType, &found));
    EXPECT_EQ(found, +handler);

    model::Forest forest = RichForest();
    forest.blind = {{Hash("script"), kType, {0x11, 0x22, 0x33, 0x44}}};
    LoadedForest loaded(model::BuildForest(forest));
    ASSERT_NE(loaded.forest, nullptr);
    EXPECT_EQ(s_handled.calls, 1);
    EXPECT_EQ(s_handled.data, loaded.forest->m_pBlindData->GetDataByName(Hash("script")));
    EXPECT_EQ(s_handled.data[0], 0x11); // the block as stored
    EXPECT_EQ(s_handled.dataBase, loaded.Data());
    EXPECT_EQ(s_handled.graphicsBase, loaded.Graphics());

    uint32_t registered = 0;
    for (uint32_t type = 1; type <= KoBlindData::kMaxTypeHandlers; ++type)
        registered += KoBlindData::RegisterTypeHandler(type, nullptr) ? 1 : 0;
    // kType already holds an entry, so at most fifteen of these sixteen types can be accepted.
    EXPECT_LT(registered, KoBlindData::kMaxTypeHandlers); // the table filled on the way
    // The last type tried met a full table. With a null result pointer the call only tells whether
    // the type is known.
    EXPECT_FALSE(KoBlindData::FindTypeHandler(KoBlindData::kMaxTypeHandlers, nullptr));
    EXPECT_TRUE(KoBlindData::FindTypeHandler(kType, nullptr));
}

} // namespace
