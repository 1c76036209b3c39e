#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiSource.h"
#include "engine/KoHWRenderState.h"
#include "engine/WiiRenderMode.h"
#include "foundation/VornHash.h"
#include "platform/GX.h"
#include "platform/GXRenderMode.h"
#include "platform/GXState.h"
#include "resources/ChunkHeader.h"
#include "ui/SceneManager.h"

// A chip just reset by the engine in a 640 × 480 mode with 32 overscan
// lines, the default render list's window the given size (a 640 × 480 scene
// fitted with mode 0 maps tool pixels to the window scaled by window / 640),
// and every primitive recorded.
class UiRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXInit(m_fifo, sizeof m_fifo);
        GXRenderModeObj mode = GXNtsc480IntDf;
        mode.fbWidth = 640;
        mode.efbHeight = 480;
        mode.aa = 0;
        WiiRenderMode::SetWiiRenderMode(mode);
        WiiVerticalOverScan = 32;
        RVL_gMasterScissorActive = false;
        RVL_gDisableBlendChanges = false;
        s_CurrentProjection = PROJTYPE_UNKNOWN;
        DispInitRVLHardwareState();
        SetWindow(640.0f, 480.0f);
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        SetWindow(0.0f, 0.0f);
        RVL_gDisableBlendChanges = false;
    }

    static void SetWindow(float width, float height)
    {
        VrnToolRenderList& list = g_scene_manager.m_RenderList;
        list.m_fWindowWidth = list.m_fVirtualWidth = width;
        list.m_fWindowHeight = list.m_fVirtualHeight = height;
        list.m_fVOverscan = 0.0f;
    }

    static const host_gx::State& Chip() { return host_gx::GetState(); }

    // A set from the text form, with more textures and fonts in its common
    // file.
    static UiSetSource Source(const std::string& text, const std::vector<UiTextureSource>& textures = {},
                              const std::vector<UiFontSource>& fonts = {})
    {
        UiSetSource source;
        std::string error;
        EXPECT_TRUE(ParseUiSource(text, &source, &error)) << error;
        if (!textures.empty())
            source.common.AddChunk(ChunkId("PTEX"), TexturePayload(textures, source.common.NextPayloadOffset()));
        if (!fonts.empty())
            source.common.AddChunk(ChunkId("FONT"), FontPayload(fonts));
        return source;
    }

    // An RGBA8 texture of one colour: `width` × `height` used texels of an
    // image `imageWidth` × `imageHeight`.
    static UiTextureSource Texture(const char* name, uint16_t width, uint16_t height, uint16_t imageWidth,
                                   uint16_t imageHeight);

    std::vector<host_gx::DrawRecord> m_drawn;
    alignas(32) uint8_t m_fifo[64 * 1024];
};

inline UiTextureSource UiRenderTest::Texture(const char* name, uint16_t width, uint16_t height, uint16_t imageWidth,
                                             uint16_t imageHeight)
{
    UiTextureSource t;
    t.hash = Hash(name);
    t.alphaType = 3;
    t.width = width;
    t.height = height;
    t.imageWidth = imageWidth;
    t.imageHeight = imageHeight;
    t.image = EncodeRGBA8(std::vector<uint32_t>(size_t{imageWidth} * imageHeight, 0xFFFFFFFFu), imageWidth, imageHeight);
    return t;
}
