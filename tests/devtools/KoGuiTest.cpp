// The toolkit's desktop, routing, windows, drag, focus and fade.
#include "ToolkitFixture.h"

namespace {

// Moves a pointer over the global g_pUI in steps, each with a position and a button state, then
// checks the messages logged by recording widgets, the desktop's order or the vertices caught by a
// draw sink. Widgets are passed by address, so those put on the desktop are taken off again before
// they are destroyed. A draw sink is a local vector, set just around one Render call.
TEST_F(ToolkitTest, AnEmptyDesktopConsumesNothingAndDrawsOnlyThePointer)
{
    Step(100, 100, true);
    Step(100, 100, false);
    std::vector<host_gx::DrawRecord> sink;
    host_gx::SetDrawSink(&sink);
    g_pUI->Render();
    host_gx::SetDrawSink(nullptr);
    ASSERT_EQ(sink.size(), 1u);
    EXPECT_EQ(sink[0].primitive, GX_QUADS);
    EXPECT_EQ(sink[0].vertices[0].colour, 0xFFFFFFFFu);
}

TEST_F(ToolkitTest, FindWidgetGivesTheFrontOneOfEqualIds)
{
    RecordingWidget back({0, 0, 10, 10}, 7);
    RecordingWidget front({0, 0, 10, 10}, 7);
    g_pUI->AddWidgetToDesktop(&back);
    g_pUI->AddWidgetToDesktop(&front);
    EXPECT_EQ(g_pUI->FindWidget(7), &front);
    EXPECT_EQ(g_pUI->FindWidget(8), nullptr);
    g_pUI->BringToFront(&back);
    EXPECT_EQ(g_pUI->FindWidget(7), &back);
    g_pUI->RemoveWidgetFromDesktop(&back);
    g_pUI->RemoveWidgetFromDesktop(&front);
}

TEST_F(ToolkitTest, AddChildMovesAWidgetBetweenWindows)
{
    UIWindow first({0, 0, 100, 100}, 1, 0xFFFFFFFF);
    UIWindow second({0, 0, 100, 100}, 2, 0xFFFFFFFF);
    RecordingWidget child({0, 0, 10, 10}, 5);
    first.AddChild(&child);
    // Nothing removes the child from the first window beforehand: adding it to the second has to
    // unlink it from the old list.
    second.AddChild(&child);
    EXPECT_EQ(first.FindChild(5), nullptr);
    EXPECT_TRUE(first.m_children.empty());
    EXPECT_EQ(second.FindChild(5), &child);
    EXPECT_EQ(child.m_pParent, &second);
    {
        RecordingWidget shortLived({0, 0, 10, 10}, 6);
        second.AddChild(&shortLived);
    }
    // A child deleted before its window leaves its list.
    EXPECT_EQ(second.FindChild(6), nullptr);
    EXPECT_EQ(second.m_children.size(), 1u);
}

TEST_F(ToolkitTest, APressOnABackWindowBringsItFrontBeforeItsChildrenSeeIt)
{
    UIWindow back({100, 100, 200, 200}, 1, 0xFFFFFFFF);
    UIWindow front({400, 100, 100, 100}, 2, 0xFFFFFFFF);
    UIWindow nested({10, 10, 150, 150}, 3, 0xFFFFFFFF);
    RecordingWidget child({10, 10, 50, 50}, 4);
    back.AddChild(&nested);
    nested.AddChild(&child);
    g_pUI->AddWidgetToDesktop(&back);
    g_pUI->AddWidgetToDesktop(&front);

    Step(130, 130, true); // on the child: 100 + 10 + 10 + 10
    EXPECT_TRUE(g_pUI->IsWidgetOnTop(&back));
    ASSERT_EQ(child.m_log.size(), 1u);
    // The log entry alone would not show the order. This is the front widget noted when the press
    // arrived, so the window was raised before its child got the message.
    EXPECT_EQ(child.m_frontAtPress, &back);
    EXPECT_EQ(g_pUI->Desktop().size(), 2u);
    // The nested window is no desktop widget: nothing else is reordered.
    EXPECT_EQ(g_pUI->Desktop().back(), &front);
    g_pUI->RemoveWidgetFromDesktop(&back);
    g_pUI->RemoveWidgetFromDesktop(&front);
}

TEST_F(ToolkitTest, ADraggedWindowIsTintedAndMovesOnRelease)
{
    UIWindow window({100, 100, 200, 100}, 1, 0x10203040);
    RecordingWidget child({20, 20, 10, 10}, 2);
    window.AddChild(&child);
    g_pUI->AddWidgetToDesktop(&window);
    // Relative to the window this is (50, 10). The child covers 20 to 30 on both axes, so the
    // press misses it and reaches the window.
    Step(150, 110, true); // free area: a drag starts
    EXPECT_TRUE(g_pUI->HasCapturedMouse(&window));
    Step(170, 140, true);

    std::vector<host_gx::DrawRecord> sink;
    host_gx::SetDrawSink(&sink);
    g_pUI->Render();
    host_gx::SetDrawSink(nullptr);
    ASSERT_GE(sink.size(), 10u);
    EXPECT_EQ(sink[0].vertices[0].colour, 0xFF8080FFu); // the tint with full alpha
    // The frame's top-left quad at the drag position (120, 130).
    const float x = 120.0f * 2.0f / 640.0f - 1.0f;
    // Pixels of a 640 by 448 screen become -1 to 1 with y pointing up, hence the swapped signs: x
    // is 240 / 640 - 1 = -0.625, y is 1 - 260 / 448, about 0.42.
    const float y = 1.0f - 130.0f * 2.0f / 448.0f;
    EXPECT_FLOAT_EQ(sink[0].vertices[1].x, x);
    EXPECT_FLOAT_EQ(sink[0].vertices[1].y, y);
    EXPECT_EQ(child.m_log.back().msg, UIMSG_PAINT);
    // A child is painted with its window's corner as the parameters, not with its own position,
    // which would be (140, 150).
    EXPECT_EQ(child.m_log.back().param0, 120);
    EXPECT_EQ(child.m_log.back().param1, 130);

    Step(170, 140, false);
    EXPECT_FALSE(g_pUI->HasCapturedMouse(&window));
    EXPECT_FALSE(window.m_bBeingDragged);
    EXPECT_EQ(window.m_rect.x, 120);
    EXPECT_EQ(window.m_rect.y, 130);
    g_pUI->RemoveWidgetFromDesktop(&window);
}

TEST_F(ToolkitTest, APointerAtTheOriginSendsNoMoveAndPressesAtTheLastPosition)
{
    RecordingWidget capturer({0, 0, 100, 100}, 1);
    g_pUI->CaptureMouse(&capturer);
    Step(50, 60);
    Step(0, 0);
    // A press at (0, 0) still counts, but it is reported at (50, 60), the last position that was
    // not the origin.
    Step(0, 0, true);
    const std::vector<SentMessage> expected = {{UIMSG_MOUSE_MOVE, 50, 60}, {UIMSG_LBUTTON_DOWN, 50, 60}};
    EXPECT_EQ(capturer.m_log, expected);
    EXPECT_EQ(g_pUI->MouseX(), 50);
    EXPECT_EQ(g_pUI->MouseY(), 60);
    g_pUI->ReleaseMouse();
}

TEST_F(ToolkitTest, ControlsFadeSixtyStepsAfterThePointerLeavesAndComeBack)
{
    RecordingWidget control({0, 0, 100, 100}, 1);
    g_pUI->AddWidgetToDesktop(&control);
    Step(50, 50);
    EXPECT_EQ(g_pUI->GetActiveControlAlpha(), 255u);
    // Sixty steps off the control use up the delay without fading. The next one takes off 0.05,
    // giving 255 * 0.95 = 242.25, cut to 242, and half of that, 121, for inactive controls.
    for (int i = 0; i < 60; ++i)
        Step(300, 300);
    EXPECT_EQ(g_pUI->GetActiveControlAlpha(), 255u);
    Step(300, 300);
    EXPECT_EQ(g_pUI->GetActiveControlAlpha(), static_cast<uint32_t>(255.0f * 0.95f));
    EXPECT_EQ(g_pUI->GetInactiveControlAlpha(), static_cast<uint32_t>(255.0f * 0.95f) / 2);
    // At 0.05 a step, forty more would go far below zero, so the floor of 0.25 shows: 63.75, cut
    // to 63.
    for (int i = 0; i < 40; ++i)
        Step(300, 300);
    EXPECT_EQ(g_pUI->GetActiveControlAlpha(), 63u); // clamped at 0.25
    Step(50, 50);
    EXPECT_EQ(g_pUI->GetActiveControlAlpha(), static_cast<uint32_t>(255.0f * 0.3f));
    g_pUI->RemoveWidgetFromDesktop(&control);
}

TEST_F(ToolkitTest, AClickThatDeletesItsOwnWindowLeavesNoFocusNoCaptureAndNoDanglingWidget)
{
    struct Closing {
        UIWindow* window;
        RecordingWidget* button;
    };
    auto* window = new UIWindow({100, 100, 200, 200}, 1, 0xFFFFFFFF);
    auto* button = new RecordingWidget({10, 10, 50, 20}, 2);
    window->AddChild(button);
    g_pUI->AddWidgetToDesktop(window);
    g_pUI->SetFocusWidget(button);
    Closing closing{window, button};
    button->m_context = &closing;
    button->m_onPress = [](void* context, UIWidget*) {
        auto* c = static_cast<Closing*>(context);
        g_pUI->CaptureMouse(c->button); // as a button does on its press
        g_pUI->RemoveWidgetFromDesktop(c->window);
        // The button is deleted while its own press is still being handled, so the code that sent
        // the message must not touch it or the window afterwards.
        delete c->button;
        delete c->window;
    };
    Step(120, 120, true);
    EXPECT_EQ(g_pUI->GetFocusWidget(), nullptr);
    EXPECT_TRUE(g_pUI->HasCapturedMouse(nullptr));
    EXPECT_TRUE(g_pUI->Desktop().empty());
    // A release and a draw after the deletion would follow a pointer the toolkit had kept to
    // either widget.
    Step(121, 121, false);
    g_pUI->Render();
}

} // namespace
