#pragma once

// A main toolkit instance with a scripted pointer, shown, for the toolkit's
// tests; and a widget that records what it is sent.
#include <gtest/gtest.h>

#include <vector>

#include "devtools/DebugMouse.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/KoGui.h"
#include "devtools/UIWindow.h"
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
