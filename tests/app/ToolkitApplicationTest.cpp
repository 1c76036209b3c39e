// The developer toolkit through the application's own frames, played from
// content/input/toolkit.input: shown by the backquote, its pointer drawn
// where the remote points, and 'p' pausing the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../resources/TestDisc.h"
#include "IdleStartUp.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "devtools/widgets/KoGui.h"
#include "framework/GameTime.h"
#include "platform/controllers/InputScript.h"
#include "platform/gx/GXState.h"
#include "platform/vi/VI.h"

namespace {

// Whether `record` is a quad covering (x, y) to (x + w, y + h) in screen pixels.
bool IsQuadAt(const host_gx::DrawRecord& record, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (record.primitive != GX_QUADS || record.vertices.size() != 4)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    KoGui::GetScreenSize(width, height);
    const auto near = [](float a, float b) { return a - b < 1e-4f && b - a < 1e-4f; };
    const float left = static_cast<float>(x) * 2.0f / static_cast<float>(width) - 1.0f;
    const float right = static_cast<float>(x + w) * 2.0f / static_cast<float>(width) - 1.0f;
    const float top = 1.0f - static_cast<float>(y) * 2.0f / static_cast<float>(height);
    const float bottom = 1.0f - static_cast<float>(y + h) * 2.0f / static_cast<float>(height);
    const auto& v = record.vertices;
    return near(v[1].x, left) && near(v[1].y, top) && near(v[3].x, right) && near(v[3].y, bottom);
}

TEST(ToolkitApplication, TheScriptShowsTheToolkitMovesItsPointerAndPausesTheGame)
{
    TestDisc disc;
    disc.Write("Scripts/FrontEndScripts.sbn", IdleStartUpPackage());
    disc.Mount();
    KoPlatformWii platform;
    KoApplication app(platform);
    app.Initialise();
    ASSERT_NE(g_pUI, nullptr);
    ASSERT_NE(g_pSimpleUI, nullptr);
    EXPECT_EQ(KoApplication::GetDebugGui(), g_pUI);
    ASSERT_LT(host_vi::GetRetraceCount(), 100u) << "the script's first key comes later";

    InputScriptError error{};
    ASSERT_TRUE(host_input::LoadScriptFile((std::string(KART_CONTENT_DIR) + "/input/toolkit.input").c_str(), &error)) << error.message;
    GameTime::ms_bPausedUpdate = false;
    bool activeBeforeKey = false;
    bool pausedBeforeP = false;
    std::vector<host_gx::DrawRecord> sink;
    // A frame may span more than one retrace: the draws of the first frame
    // from retrace 160 on are kept.
    bool capturing = false;
    while (host_vi::GetRetraceCount() < 200) {
        const uint32_t frame = host_vi::GetRetraceCount();
        activeBeforeKey = activeBeforeKey || (frame < 100 && g_pUI->IsActive());
        pausedBeforeP = pausedBeforeP || (frame < 170 && GameTime::ms_bPausedUpdate);
        capturing = frame >= 160 && sink.empty();
        if (capturing)
            host_gx::SetDrawSink(&sink);
        app.Update();
        app.Render();
        if (capturing)
            host_gx::SetDrawSink(nullptr);
    }
    host_input::SetScript(nullptr);

    EXPECT_FALSE(activeBeforeKey);
    EXPECT_TRUE(g_pUI->IsActive());
    EXPECT_FALSE(g_pSimpleUI->IsActive());
    // pointer=-0.25,-0.283482: each axis spans its side of the 640 x 448
    // frame.
    const int32_t x = static_cast<int32_t>((1.0f - 0.25f) * 640.0f / 2.0f);
    const int32_t y = static_cast<int32_t>((1.0f - 0.283482f) * 448.0f / 2.0f);
    EXPECT_EQ(g_pUI->MouseX(), x);
    EXPECT_EQ(g_pUI->MouseY(), y);
    bool pointerDrawn = false;
    for (const host_gx::DrawRecord& record : sink)
        pointerDrawn = pointerDrawn || IsQuadAt(record, x - 2, y - 2, 16, 24);
    EXPECT_TRUE(pointerDrawn);
    EXPECT_FALSE(pausedBeforeP);
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    GameTime::ms_bPausedUpdate = false;
}

} // namespace
