/*
 * Turns pointer, rectangle and paint messages into window behaviour. A press is offered to the
 * children first. If none takes it, the window captures the mouse and starts a drag, which drag
 * messages then update. The release commits the result to m_rect. Until then m_rect keeps the old
 * position and the drag fields hold the new one, so painting and rectangle queries read the drag
 * fields while m_bBeingDragged is set.
 */
#include "devtools/widgets/UIWindow.h"

#include <algorithm>

#include "devtools/widgets/KoGui.h"

namespace {

constexpr uint32_t kDragTint = 0xFF808000;
constexpr int32_t kFrameEdge = 16;

} // namespace

UIWindow::UIWindow(const UIRect& rect, int32_t id, uint32_t colour, UIWidgetKind kind)
    : UIWidget(rect, id, kind), m_colour(colour)
{
    uint32_t width = 0;
    uint32_t height = 0;
    KoGui::GetScreenSize(width, height);
    // The unsigned cast makes a negative position wrap from 2^32, not from the right edge: on a
    // 1920 wide screen 2000 becomes 80 and -10 becomes 246. Both screen sizes are divisors, so
    // they must not be zero.
    m_rect.x = static_cast<int32_t>(static_cast<uint32_t>(m_rect.x) % width);
    m_rect.y = static_cast<int32_t>(static_cast<uint32_t>(m_rect.y) % height);
}

UIWindow::~UIWindow()
{
    // The children outlive the window, so each must forget it; a child deleted later would
    // otherwise reach into a list that is gone.
    for (UIWidget* child : m_children)
        child->m_pParent = nullptr;
    m_children.clear();
}

void UIWindow::AddChild(UIWidget* widget)
{
    // Leaving the old list first keeps a widget in one list at a time. Adding it again to the same
    // window moves it to the back, the lowest place.
    if (auto* old = static_cast<UIWindow*>(widget->m_pParent); old != nullptr)
        old->m_children.remove(widget);
    widget->m_pParent = this;
    m_children.push_back(widget);
}

UIWidget* UIWindow::FindChild(int32_t id) const
{
    const auto found =
        std::find_if(m_children.begin(), m_children.end(), [id](const UIWidget* w) { return w->m_controlHandle == id; });
    return found != m_children.end() ? *found : nullptr;
}

void UIWindow::SetPrePaintCallback(UIWidgetCallback callback, void* context)
{
    m_pPrePaintCallback = callback;
    m_pPrePaintCallbackContext = context;
}

int UIWindow::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    switch (msg) {
    case UIMSG_MOUSE_DRAG:
        if (m_bDraggable) {
            // Measured from the press, not from the last move, so steps do not add up: a window at
            // 100 pressed at 130 with the pointer now at 150 goes to 120.
            m_iDragPositionX = m_rect.x + param0 - m_iDragStartX;
            m_iDragPositionY = m_rect.y + param1 - m_iDragStartY;
        }
        return 1;
    case UIMSG_LBUTTON_DOWN: {
        const auto* parent = static_cast<const UIRect*>(pParam2);
        UIRect screen = m_rect;
        screen.x += parent->x;
        screen.y += parent->y;
        if (!IsPointInRect(screen, param0, param1))
            return 0;
        // Only a desktop window is raised, and before the children see the press, because
        // afterwards the window may no longer exist.
        if (m_pParent == nullptr && g_pUI != nullptr && !g_pUI->IsWidgetOnTop(this))
            g_pUI->BringToFront(this);
        // A child that consumed the press may have closed this window.
        if (DispatchMessageToWidgetList(msg, param0, param1, &screen, m_children))
            return 1;
        if (m_bDraggable && g_pUI != nullptr) {
            g_pUI->CaptureMouse(this);
            m_bBeingDragged = true;
            m_iDragStartX = param0;
            m_iDragStartY = param1;
            // Starting from the current position means that a release without a move leaves the
            // window where it was.
            m_iDragPositionX = m_rect.x;
            m_iDragPositionY = m_rect.y;
        }
        return 1;
    }
    case UIMSG_LBUTTON_UP:
        if (g_pUI != nullptr && g_pUI->HasCapturedMouse(this)) {
            g_pUI->ReleaseMouse();
            if (m_bBeingDragged) {
                m_bBeingDragged = false;
                m_rect.x = m_iDragPositionX;
                m_rect.y = m_iDragPositionY;
            }
        }
        return 0;
    case UIMSG_GET_RECT: {
        auto* rect = static_cast<UIRect*>(pParam2);
        *rect = m_rect;
        if (m_bBeingDragged) {
            rect->x = m_iDragPositionX;
            rect->y = m_iDragPositionY;
        }
        return 1;
    }
    case UIMSG_PAINT:
        Paint(param0, param1);
        return 0;
    default:
        return 0;
    }
}

void UIWindow::Paint(int32_t originX, int32_t originY)
{
    if (m_pPrePaintCallback != nullptr)
        m_pPrePaintCallback(m_pPrePaintCallbackContext, this);
    KoGui* gui = KoGui::GetActiveGui();
    if (gui == nullptr)
        return;
    const uint32_t alpha = gui->GetActiveControlAlpha();
    uint32_t colour = (m_colour & 0xFFFFFF00u) | alpha;
    int32_t x = originX + m_rect.x;
    int32_t y = originY + m_rect.y;
    if (m_bBeingDragged) {
        colour = kDragTint | alpha;
        x = originX + m_iDragPositionX;
        y = originY + m_iDragPositionY;
    }
    gui->Render9SegmentWidget(x, y, m_rect.width, m_rect.height, kFrameEdge, kFrameEdge, kFrameEdge, kFrameEdge,
                              KoGui::windowUVs, colour);
    // Back to front, so the first child is drawn last and ends up on top, matching the order in
    // which presses are offered. The children get the drag position as origin and so follow the
    // frame.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        if ((*child)->m_bVisible)
            (*child)->MessageHandler(UIMSG_PAINT, x, y, nullptr);
    }
}
