/*
 * Gives each test two live debug desktops wired to memory that the fixture owns. The constructor
 * connects the port and the display hooks before it creates the desktops and lets the menu set-up
 * fill them. The destructor deletes the desktops first, then drops the hooks and the port, and
 * sets the global switches it lists to fixed values. Tests call window callbacks directly through
 * the helpers, so no mouse input takes part.
 */
#pragma once

// The full and simple debug desktops built as at start-up, with the
// application's display switches and the front-end port recorded; every
// window and control is deleted afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "../framework/GameTimeScope.h"
#include "camera/BKTCameraManager.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"

namespace {

// The port handler captures nothing, so it finds the running fixture's m_posts through this
// pointer; it is null outside a fixture's life.
std::vector<uint32_t>* g_dwPosts = nullptr;

// Walks copies of the widget lists, because removing a widget changes the desktop's own list
// during the loop. Children are deleted one level deep, before their window.
void DeleteDesktop(KoGui*& gui)
{
    for (UIWidget* widget : UIWidgetList(gui->Desktop())) {
        gui->RemoveWidgetFromDesktop(widget);
        if (widget->m_kind == UIWidgetKind::Window) {
            auto* window = static_cast<UIWindow*>(widget);
            for (UIWidget* child : UIWidgetList(window->m_children))
                delete child;
        }
        delete widget;
    }
    gui->Shutdown();
    delete gui;
    gui = nullptr;
}

class DebugWindowsTest : public ::testing::Test {
protected:
    DebugWindowsTest()
    {
        g_dwPosts = &m_posts;
        // Answers true for every message but records only those sent to "hud", so other traffic
        // does not disturb tests that compare the whole list.
        FEMessagePort::Connect([](uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue&) {
            if (target == Hash("hud"))
                g_dwPosts->push_back(message);
            return true;
        });
        DevToolsAppHooks hooks;
        hooks.showDebugPrims = &m_display[0];
        hooks.showDebugText = &m_display[1];
        hooks.showFps = &m_display[2];
        SetDevToolsAppHooks(hooks);
        g_pUI = new KoGui();
        g_pUI->Initialize(true);
        g_pSimpleUI = new KoGui();
        g_pSimpleUI->Initialize(false);
        DebugMenuSetup::SetupDebugUI();
        DebugMenuSetup::SetupSimpleUI();
    }
    ~DebugWindowsTest() override
    {
        DeleteDesktop(g_pUI);
        DeleteDesktop(g_pSimpleUI);
        // Empty hooks drop the pointers into m_display, which dies with the fixture.
        SetDevToolsAppHooks({});
        FEMessagePort::Disconnect();
        g_dwPosts = nullptr;
        // A test may have put the address of a local camera here.
        BKTCameraManager::ms_pRacerCameras[0] = nullptr;
        Racer::g_bHopCheat = false;
        g_bShowWatermark = true;
        g_bShowPosition = false;
        RaceManager::g_bShowHud = true;
        RaceManager::g_bShowCollision = false;
        RaceManager::g_bShowRespot = false;
        RaceManager::g_bHideCircuit = false;
        Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags = 0;
    }

    // Returns null both for an unknown id and for a widget that is not a window.
    static UIWindow* Window(KoGui* gui, int32_t id)
    {
        UIWidget* widget = gui->FindWidget(id);
        return widget != nullptr && widget->m_kind == UIWidgetKind::Window ? static_cast<UIWindow*>(widget)
                                                                            : nullptr;
    }

    // The window's child with that label (a check box, button or text).
    static UIWidget* Labelled(UIWindow* window, int32_t id)
    {
        UIWidget* widget = window->FindChild(id);
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }

    // Runs only the callback on the full desktop; the control does not flip its own flag, so tests
    // set that first.
    static void Click(int32_t windowId, int32_t id, UIWidgetCallback callback)
    {
        callback(nullptr, Labelled(Window(g_pUI, windowId), id));
    }

    GameTimeScope m_time;
    std::vector<uint32_t> m_posts;
    bool m_display[3] = {true, true, true};
};

} // namespace
