#pragma once

// A main toolkit instance with a scripted pointer, shown, for the toolkit's
// tests; and a widget that records what it is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devtools/debugmenu/DebugMouse.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"
#include "platform/gx/GXState.h"

struct SentMessage {
    uint32_t msg;
    int32_t param0;
    int32_t param1;
    bool operator==(const SentMessage&) const = default;
};

class RecordingWidget : public UIWidget {
public:
    RecordingWidget(const UIRect& rect, int32_t id, bool tabStop = false) : UIWidget(rect, id), m_tabStop(tabStop) {}

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override
    {
        if (msg == UIMSG_GET_RECT) {
            *static_cast<UIRect*>(pParam2) = m_rect;
            return 1;
        }
        if (msg == UIMSG_LBUTTON_DOWN) {
            UIRect screen = m_rect;
            screen.x += static_cast<const UIRect*>(pParam2)->x;
            screen.y += static_cast<const UIRect*>(pParam2)->y;
            if (!IsPointInRect(screen, param0, param1))
                return 0;
            // Record the desktop order at the moment the press arrives.
            m_frontAtPress = g_pUI->Desktop().front();
            m_log.push_back({msg, param0, param1});
            if (m_onPress != nullptr) {
                m_onPress(m_context, this); // may delete this widget
                return 1;
            }
            return 1;
        }
        m_log.push_back({msg, param0, param1});
        return 0;
    }
    bool IsTabStop() const override { return m_tabStop; }

    std::vector<SentMessage> m_log;
    UIWidget* m_frontAtPress = nullptr;
    UIWidgetCallback m_onPress = nullptr;
    void* m_context = nullptr;
    bool m_tabStop;
};

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_pointer = DevToolsPointer{};
        DevToolsAppHooks hooks;
        hooks.readPointer = [](DevToolsPointer& pointer) { pointer = s_pointer; };
        SetDevToolsAppHooks(hooks);
        g_pUI = new KoGui();
        ASSERT_TRUE(g_pUI->Initialize(true));
        g_pUI->ToggleActive();
    }
    void TearDown() override
    {
        g_pUI->Shutdown();
        delete g_pUI;
        g_pUI = nullptr;
        SetDevToolsAppHooks(DevToolsAppHooks{});
    }

    // One step with the pointer at (x, y) and button 1 as given.
    static void Step(int32_t x, int32_t y, bool button1 = false)
    {
        s_pointer.x = x;
        s_pointer.y = y;
        s_pointer.button1 = button1;
        g_pUI->Update();
    }

    static inline DevToolsPointer s_pointer;
};

// A window at (100, 100), 300 x 200, on the shown desktop; children still in
// it at the end are deleted.
class ToolkitWindowTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        g_pUI->AddWidgetToDesktop(&m_window);
    }
    void TearDown() override
    {
        g_pUI->RemoveWidgetFromDesktop(&m_window);
        for (UIWidget* child : UIWidgetList(m_window.m_children))
            delete child;
        ToolkitTest::TearDown();
    }

    UIWindow m_window{{100, 100, 300, 200}, 1, 0xFFFFFFFF};
};

// A drawn quad in screen pixels, with the colour of its first vertex.
struct DrawnQuad {
    int32_t x, y, width, height;
    uint32_t colour;
};

// Renders the active toolkit and gives every quad it drew.
inline std::vector<DrawnQuad> RenderQuads()
{
    std::vector<host_gx::DrawRecord> sink;
    host_gx::SetDrawSink(&sink);
    g_pUI->Render();
    host_gx::SetDrawSink(nullptr);
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    KoGui::GetScreenSize(screenWidth, screenHeight);
    const auto px = [](float ndc, float size) { return static_cast<int32_t>(std::lround((ndc + 1.0f) * size / 2.0f)); };
    const auto w = static_cast<float>(screenWidth);
    const auto h = static_cast<float>(screenHeight);
    std::vector<DrawnQuad> quads;
    for (const host_gx::DrawRecord& record : sink) {
        if (record.primitive != GX_QUADS || record.vertices.size() != 4)
            continue;
        const auto& v = record.vertices;
        const int32_t x0 = px(v[1].x, w);
        const int32_t y0 = px(-v[1].y, h);
        quads.push_back({x0, y0, px(v[3].x, w) - x0, px(-v[3].y, h) - y0, v[0].colour});
    }
    return quads;
}

// The quads drawn in `colour` (alpha ignored).
inline std::vector<DrawnQuad> QuadsOfColour(const std::vector<DrawnQuad>& quads, uint32_t colour)
{
    std::vector<DrawnQuad> found;
    for (const DrawnQuad& quad : quads) {
        if ((quad.colour & 0xFFFFFF00u) == (colour & 0xFFFFFF00u))
            found.push_back(quad);
    }
    return found;
}
