#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RenderStateFixture.h"
#include "UiSource.h"
#include "UiTestSet.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"
#include "TestPaths.h"

// The engine's freshly reset chip in a 640 × 480 mode with 32 overscan
// lines, the default render list's window the given size (a 640 × 480 scene
// fitted with mode 0 maps tool pixels to the window scaled by window / 640),
// and every primitive recorded.
class UiRenderTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        WiiVerticalOverScan = 32;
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

    // A set from the text form, with more textures and fonts in its common
    // file.
    static UiSetSource Source(const std::string& text, const std::vector<UiTextureSource>& textures = {},
                              const std::vector<UiFontSource>& fonts = {})
    {
        UiSetSource source;
        std::string error;
        std::vector<uint32_t> fontHashes;
        for (const UiFontSource& font : fonts)
            fontHashes.push_back(font.hash);
        EXPECT_TRUE(ParseUiSource(text, &source, &error, nullptr, fontHashes)) << error;
        if (!textures.empty())
            source.common.AddChunk(ChunkId("PTEX"), TexturePayload(textures, source.common.NextPayloadOffset()));
        if (!fonts.empty())
            source.common.AddChunk(ChunkId("FONT"), FontPayload(fonts));
        return source;
    }

    // The fatal-error scene of the error screens' set (the set from the
    // sample disc's sources, in `set`), its text and opening animation
    // played, then drawn as the error screen draws it. The test kills the
    // scene when it is done with it.
    static constexpr uint32_t kErrorScene = 0xE82AA498;
    static void DrawErrorScene(std::unique_ptr<UiTestSet>& set);

    // An RGBA8 texture of one colour: `width` × `height` used texels of an
    // image `imageWidth` × `imageHeight`.
    static UiTextureSource Texture(const char* name, uint16_t width, uint16_t height, uint16_t imageWidth,
                                   uint16_t imageHeight);

    std::vector<host_gx::DrawRecord> m_drawn;
};

inline void UiRenderTest::DrawErrorScene(std::unique_ptr<UiTestSet>& set)
{
    std::ifstream file(std::string(KART_SOURCE_DIR) + "/content/ui/Wii_error_popup/Wii_error_popup.ui");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    set = std::make_unique<UiTestSet>(text.str());
    constexpr uint32_t kGroup = 0x2DFBEA13;
    ASSERT_TRUE(g_scene_manager.CreateScene(kErrorScene, true, 0));
    ASSERT_TRUE(g_scene_manager.ChangeTextObjectString(0xE7D286E0, 0xCE4FDEDEu, kErrorScene));
    ASSERT_TRUE(g_scene_manager.PlayObjectAnimByHash(kGroup, Hash("ANIM_ON_START"), Hash("ANIM_ON_END"),
                                                     LINEAR_PLAYBACK, true));
    for (int step = 0; step < 25; ++step)
        g_scene_manager.UpdateScenes();
    g_scene_manager.UpdateScenesSort();
    ViffRenderer::BeginFrame(0, false);
    g_scene_manager.RenderScenes();
    ViffRenderer::EndFrame();
}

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
