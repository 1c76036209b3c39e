/*
 * Runs a drop-down list from three pieces of state: m_bExpanded, the hovered row m_subSelection
 * and the chosen row m_currentSelection. A press on the button opens or closes the list, mouse
 * moves over the open list record the row, and the next press commits that row and closes it. Hit
 * tests and painting both place the list m_rect.height below the top of the field, so the two must
 * change together.
 */
#include "devtools/widgets/UICombobox.h"

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWidgetStyle.h"

namespace {

constexpr int32_t kComboRowEdge = 2;
constexpr int32_t kComboTextIndent = 5;

} // namespace

int UICombobox::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    switch (msg) {
    case UIMSG_LBUTTON_DOWN: {
        // Tested before the button because the rows lie outside it. The row comes from the last
        // mouse move, not from this press's coordinates. Selection and closed state are stored
        // before the callback, which may delete the box.
        if (m_bExpanded && m_subSelection != -1) {
            m_currentSelection = m_subSelection;
            m_bExpanded = false;
            if (m_pClickedCallback != nullptr)
                m_pClickedCallback(m_pClickedCallbackContext, this); // may delete this box
            return 1;
        }
        const auto* origin = static_cast<const UIRect*>(pParam2);
        if (IsPointInRect(OffsetRect(m_Button, origin->x, origin->y), param0, param1)) {
            gui->CaptureMouse(this);
            gui->SetFocusWidget(this);
            m_bExpanded = !m_bExpanded;
            return 1;
        }
        if (gui->IsFocusWidget(this))
            gui->SetFocusWidget(nullptr);
        return 0;
    }
    case UIMSG_MOUSE_MOVE: {
        if (!m_bExpanded)
            return 0;
        const auto* origin = static_cast<const UIRect*>(pParam2);
        const UIRect first = OffsetRect(m_MainTextBox, origin->x, origin->y + m_rect.height);
        // Reset first, so that moving off the list clears the highlight. With the field's top at
        // 100, m_rect.height 24 and rows 20 high, rows start at 124, 144 and 164; a pointer at y
        // 150 within the field's width selects row 1.
        m_subSelection = -1;
        for (size_t i = 0; i < m_options.size(); ++i) {
            const auto row = static_cast<int32_t>(i) * m_MainTextBox.height;
            if (IsPointInRect(OffsetRect(first, 0, row), param0, param1))
                m_subSelection = static_cast<int32_t>(i);
        }
        return 1;
    }
    case UIMSG_PAINT:
        Paint(param0, param1);
        return 1;
    case UIMSG_GET_RECT:
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    default:
        return 0;
    }
}

void UICombobox::Paint(int32_t originX, int32_t originY)
{
    KoGui* gui = KoGui::GetActiveGui();
    const uint32_t alpha = gui->GetActiveControlAlpha();
    const uint32_t colour = kControlLabelColour | alpha;
    const UIRect button = OffsetRect(m_Button, originX, originY);
    const UIRect field = OffsetRect(m_MainTextBox, originX, originY);
    gui->WidgetQuad(button.x, button.y, button.width, button.height,
                    m_bExpanded ? KoGui::checkboxChecked : KoGui::checkboxUnchecked, colour);
    if (m_bExpanded) {
        const auto count = static_cast<int32_t>(m_options.size());
        // The height grows with the option count: three rows of 20 make a list 60 high.
        const UIRect list{field.x, field.y + m_rect.height, field.width, field.height * count};
        gui->Render9SegmentWidget(list.x, list.y, list.width, list.height, kControlFrameEdge, kControlFrameEdge, kControlFrameEdge,
                                  kControlFrameEdge, KoGui::editboxUVs, colour);
        for (int32_t i = 0; i < count; ++i) {
            // m_options holds bare pointers, so the strings must stay valid as long as they are
            // listed.
            gui->Print(list.x + kComboTextIndent, list.y + m_rect.height * (i + 1), colour, "%s",
                       m_options[static_cast<size_t>(i)]);
            if (i == m_subSelection) {
                // The highlight is drawn over the row's text, hence the lower alpha. Clamping
                // matters because the value is unsigned: 200 becomes 72, but 100 would wrap and
                // spill into the colour bits.
                const uint32_t rowAlpha = alpha >= 128 ? alpha - 128 : 0;
                gui->Render9SegmentWidget(list.x, list.y + i * field.height, list.width, field.height, kComboRowEdge,
                                          kComboRowEdge, kComboRowEdge, kComboRowEdge, KoGui::buttonUVs, kControlLabelColour | rowAlpha);
            }
        }
    }
    gui->Render9SegmentWidget(field.x, field.y, field.width, field.height, kControlFrameEdge, kControlFrameEdge, kControlFrameEdge,
                              kControlFrameEdge, KoGui::editboxUVs, colour);
    // The index is checked at each paint, so -1, an empty list or a list that has shrunk leaves
    // the field blank.
    if (m_currentSelection >= 0 && static_cast<size_t>(m_currentSelection) < m_options.size())
        gui->Print(field.x + kComboTextIndent, field.y + static_cast<int32_t>(0.3f * static_cast<float>(m_rect.height)),
                   colour, "%s", m_options[static_cast<size_t>(m_currentSelection)]);
}
