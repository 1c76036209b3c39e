#pragma once

#include <cstdint>
#include <list>

// The widget toolkit's base: rectangles, the messages widgets answer, and
// the widget every control derives from.

// Message ids with their arguments (param0, param1, pParam2).
enum UIMessage : uint32_t {
    UIMSG_MOUSE_MOVE = 0,    // x, y, parent's screen UIRect
    UIMSG_MOUSE_DRAG = 1,    // x, y, parent's screen UIRect
    UIMSG_LBUTTON_DOWN = 2,  // x, y, parent's screen UIRect
    UIMSG_LBUTTON_UP = 3,    // x, y, parent's screen UIRect
    UIMSG_KEY_DOWN = 14,     // keyboard usage id
    UIMSG_CHAR = 16,         // character code below 256
    UIMSG_PAINT = 17,        // parent's screen origin x, y
    UIMSG_GET_RECT = 18,     // UIRect to fill
    UIMSG_KILL_FOCUS = 19,
    UIMSG_SET_FOCUS = 20,
};

struct UIRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// `rect` moved by (dx, dy).
inline UIRect OffsetRect(UIRect rect, int32_t dx, int32_t dy)
{
    rect.x += dx;
    rect.y += dy;
    return rect;
}

// x <= px < x + width and y <= py < y + height.
bool IsPointInRect(const UIRect& rect, int32_t px, int32_t py);

// What a widget is, set by its class's constructor: code that narrows a
// UIWidget* (there is no run-time type information) checks it first.
enum class UIWidgetKind : uint8_t {
    Other,
    Window,
    Button,
    ImageButton,
    StaticText,
    Separator,
    Checkbox,
    WindowVisibilityCheckbox,
    Combobox,
    Slider,
    Listbox,
    RadioButtonGroup,
    ColorPicker,
    Editbox,
    FloatEditbox,
    IntegerEditbox,
    ScrollingTextBox,
    ScrollBar,
    DynamicTextBox,
};

class UIWidget;
// Click, toggle, value-changed and pre-paint callbacks. A callback may delete
// the widget that calls it (and that widget's window): the widget touches
// nothing of itself after the call.
using UIWidgetCallback = void (*)(void* context, UIWidget* widget);

class UIWidget {
public:
    UIWidget(const UIRect& rect, int32_t id, UIWidgetKind kind = UIWidgetKind::Other)
        : m_rect(rect), m_controlHandle(id), m_kind(kind)
    {
    }
    // Leaves its window's child list; clears the main toolkit's focus and
    // capture when they are this widget.
    virtual ~UIWidget();
    UIWidget(const UIWidget&) = delete;
    UIWidget& operator=(const UIWidget&) = delete;

    // Non-zero when the widget consumed the message.
    virtual int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) = 0;
    virtual bool IsTabStop() const { return false; }

    // The widget's rectangle on screen: its own and every ancestor window's
    // offset (a window being dragged counts at its drag position).
    void GetGlobalRect(UIRect& rect);

    UIRect m_rect;                   // relative to the parent's origin
    UIWidget* m_pParent = nullptr;   // the window holding it; null on the desktop
    int32_t m_controlHandle;         // -1 or 0 where nobody looks it up
    const UIWidgetKind m_kind;
    bool m_bVisible = true;          // painted only when set
    bool m_bEnabled = true;          // offered pointer messages only when set
};

// Plain pointers: lists never own their widgets.
using UIWidgetList = std::list<UIWidget*>;

// Offers the message to each enabled widget of `list` in order; true at the
// first that consumes it (and the list is not touched again, as the widget
// may have closed its window), false when none did.
bool DispatchMessageToWidgetList(uint32_t msg, int32_t param0, int32_t param1, void* pParam2, const UIWidgetList& list);
