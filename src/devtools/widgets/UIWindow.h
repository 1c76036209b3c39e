#pragma once

#include "devtools/widgets/UIWidget.h"

// A framed, draggable container of widgets. A press on the window's free
// area (no child took it) starts a drag; the release moves the window. Only
// presses reach the children: a child sees moves, drags and releases only
// while it holds the pointer capture.
class UIWindow : public UIWidget {
public:
    // The position wraps onto the screen (modulo its width and height, as
    // unsigned values).
    UIWindow(const UIRect& rect, int32_t id, uint32_t colour, UIWidgetKind kind = UIWidgetKind::Window);
    // Empties the child list; the children are their creator's to delete
    // (before or after the window: a child deleted first leaves the list).
    ~UIWindow() override;

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;

    // Appends `widget` (taking it out of any window that held it first).
    void AddChild(UIWidget* widget);
    // The first child with `id`, null when none.
    UIWidget* FindChild(int32_t id) const;
    void SetPrePaintCallback(UIWidgetCallback callback, void* context);

    UIWidgetList m_children; // the first is the topmost
    UIWidgetCallback m_pPrePaintCallback = nullptr;
    void* m_pPrePaintCallbackContext = nullptr;
    int32_t m_iDragStartX = 0;
    int32_t m_iDragStartY = 0;
    int32_t m_iDragPositionX = 0;
    int32_t m_iDragPositionY = 0;
    uint32_t m_colour; // 0xRRGGBBAA; the alpha is replaced by the fade when drawn
    bool m_bBeingDragged = false;
    bool m_bDraggable = true;

private:
    void Paint(int32_t originX, int32_t originY);
};
