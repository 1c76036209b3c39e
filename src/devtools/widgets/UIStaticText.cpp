/*
 * Draws two passive widgets, a line of text and a horizontal rule. Both answer the rectangle query
 * and paint at the position GetGlobalRect builds from such queries up the parent chain; they
 * return 0 for other messages.
 */
#include "devtools/widgets/UIStaticText.h"

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWidgetStyle.h"

namespace {

constexpr int32_t kSeparatorCap = 8;
constexpr uint32_t kSeparatorColour = 0xFFFFFF00;

} // namespace

int UIStaticText::MessageHandler(uint32_t msg, int32_t, int32_t, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    // A label without text is measured and drawn as an empty string.
    const char* text = m_text.Get() != nullptr ? m_text.Get() : "";
    switch (msg) {
    case UIMSG_GET_RECT: {
        auto* rect = static_cast<UIRect*>(pParam2);
        rect->x = m_rect.x;
        rect->y = m_rect.y;
        // The width comes from the text, not from m_rect. Passing the text as an argument keeps a
        // percent sign in it from acting as a format.
        rect->width = gui != nullptr ? gui->StringWidth("%s", text) : 0;
        rect->height = kControlTextHeight;
        return 1;
    }
    case UIMSG_PAINT: {
        UIRect global;
        GetGlobalRect(global);
        gui->Print(global.x, global.y, (m_color & 0xFFFFFF00u) | gui->GetActiveControlAlpha(), "%s", text);
        return 0;
    }
    default:
        return 0;
    }
}

int UISeparator::MessageHandler(uint32_t msg, int32_t, int32_t, void* pParam2)
{
    if (msg == UIMSG_GET_RECT) {
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    }
    if (msg != UIMSG_PAINT || !m_bHorizontal)
        return 0;
    KoGui* gui = KoGui::GetActiveGui();
    UIRect global;
    GetGlobalRect(global);
    const uint32_t colour = kSeparatorColour | gui->GetActiveControlAlpha();
    const int32_t x = global.x;
    const int32_t w = global.width;
    // The end caps keep their size and the middle stretches: a width of 100 is drawn as 8, 84 and
    // 8.
    gui->WidgetQuad(x, global.y, kSeparatorCap, 1, KoGui::separatorUVs[0], colour);
    gui->WidgetQuad(x + kSeparatorCap, global.y, w - 2 * kSeparatorCap, 1, KoGui::separatorUVs[1], colour);
    gui->WidgetQuad(x + w - kSeparatorCap, global.y, kSeparatorCap, 1, KoGui::separatorUVs[2], colour);
    return 0;
}
