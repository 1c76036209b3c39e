#pragma once

// Helpers of the tests that work the developer toolkit through the
// application's frames: finding windows and controls, and script lines for
// the remote's pointer and buttons and the keyboard.
#include <cstdint>
#include <string>

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UIEditbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"

namespace toolkit_script {

inline UIWindow* Window(int32_t id)
{
    UIWidget* widget = g_pUI->FindWidget(id);
    return widget != nullptr && widget->m_kind == UIWidgetKind::Window ? static_cast<UIWindow*>(widget) : nullptr;
}

inline const char* TextOf(const UIWidget* widget)
{
    switch (widget->m_kind) {
    case UIWidgetKind::StaticText: return static_cast<const UIStaticText*>(widget)->GetText();
    case UIWidgetKind::Button: return static_cast<const UIButton*>(widget)->GetText();
    case UIWidgetKind::Checkbox:
    case UIWidgetKind::WindowVisibilityCheckbox: return static_cast<const UICheckbox*>(widget)->GetText();
    case UIWidgetKind::Editbox: return static_cast<const UIEditbox*>(widget)->GetText();
    default: return nullptr;
    }
}

// The window's child whose label or text reads `text`.
inline UIWidget* Child(UIWindow* window, const char* text)
{
    for (UIWidget* child : window->m_children) {
        const char* label = TextOf(child);
        if (label != nullptr && std::string(label) == text)
            return child;
    }
    return nullptr;
}

inline UIRect Global(UIWidget* widget)
{
    UIRect rect;
    widget->GetGlobalRect(rect);
    return rect;
}

// Remote 0 pointing at screen pixel (x, y) of the 640 x 448 frame: its
// pointer spans each side of it.
inline std::string Pointer(int32_t x, int32_t y)
{
    const auto axis = [](int32_t pixel, float half) {
        return std::to_string((static_cast<float>(pixel) + 0.5f) / half - 1.0f);
    };
    return " remote0 alone acc=0,0,1 pointer=" + axis(x, 320.0f) + "," + axis(y, 224.0f);
}

inline std::string Line(uint32_t frame, const std::string& rest) { return std::to_string(frame) + rest + "\n"; }

// Pointing at (x, y) from eight video frames before `frame`, button 1
// pressed at `frame` and let go eight frames later: long enough for a game
// frame that spans several video frames to see both.
inline std::string Click(uint32_t frame, int32_t x, int32_t y)
{
    return Line(frame - 8, Pointer(x, y)) + Line(frame, Pointer(x, y) + " buttons=1") + Line(frame + 8, Pointer(x, y));
}

// A click 6 pixels into the widget's top-left corner.
inline std::string Click(uint32_t frame, UIWidget* widget)
{
    const UIRect rect = Global(widget);
    return Click(frame, rect.x + 6, rect.y + 6);
}

// Button 1 pressed at (x, y) at `frame`, the pointer carried by (dx, dy)
// over four steps of eight frames with the button held, and let go there.
inline std::string Drag(uint32_t frame, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    std::string text = Line(frame - 8, Pointer(x, y)) + Line(frame, Pointer(x, y) + " buttons=1");
    for (int32_t step = 1; step <= 4; ++step)
        text += Line(frame + 8 * static_cast<uint32_t>(step), Pointer(x + dx * step / 4, y + dy * step / 4) + " buttons=1");
    return text + Line(frame + 40, Pointer(x + dx, y + dy));
}

// A key held for four video frames from `frame`.
inline std::string Key(uint32_t frame, const char* key)
{
    return Line(frame, " kbd0 on keys=" + std::string(key)) + Line(frame + 4, " kbd0 on");
}

// Remote buttons held for four frames from `frame`.
inline std::string Buttons(uint32_t frame, const char* buttons)
{
    return Line(frame, " remote0 alone acc=0,0,1 buttons=" + std::string(buttons)) +
           Line(frame + 4, " remote0 alone acc=0,0,1");
}

// The remote and a keyboard connected at `frame`.
inline std::string Connect(uint32_t frame) { return Line(frame, " remote0 alone acc=0,0,1") + Line(frame, " kbd0 on"); }

} // namespace toolkit_script
