#include "devtools/debugmenu/KoDebugMenu.h"


namespace {

constexpr uint32_t kTitleRed = 0xFF0000FFu;
constexpr uint32_t kSubMenuYellow = 0xFF00FFFFu;

} // namespace

KoDebugPrintColour KoDebugMenuColour(uint32_t colour)
{
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16),
            static_cast<uint8_t>(colour >> 24)};
}

KoDebugMenu::KoDebugMenu(const char* text, bool visible) : m_Text(text), m_bVisible(visible)
{
    Add(new KoCloseMenuItem(this));
}

KoDebugMenu::~KoDebugMenu()
{
    for (KoDebugMenuItem* item = m_pFirstItem; item != nullptr;) {
        KoDebugMenuItem* next = item->m_pNext;
        delete item;
        item = next;
    }
}

void KoDebugMenu::Add(KoDebugMenuItem* pNewItem)
{
    if (pNewItem->IsMenu()) {
        auto* menu = static_cast<KoDebugMenuInterface*>(pNewItem);
        menu->m_pParent = this;
        if (KoDebugMenu* page = menu->AsPageMenu(); page != nullptr)
            page->m_bVisible = true;
    }
    KoDebugMenuItem* last = m_pFirstItem;
    while (last != nullptr && last->m_pNext != nullptr)
        last = last->m_pNext;
    pNewItem->m_pPrevious = last;
    pNewItem->m_pNext = nullptr;
    if (last != nullptr)
        last->m_pNext = pNewItem;
    else
        m_pFirstItem = pNewItem;
    if (m_pCurrentItem == nullptr)
        m_pCurrentItem = m_pFirstItem;
}

void KoDebugMenu::Up()
{
    if (!m_bVisible)
        return;
    if (m_pSelectedSubMenu != nullptr) {
        m_pSelectedSubMenu->Up();
        return;
    }
    if (m_pCurrentItem == nullptr)
        return;
    if (m_pCurrentItem->m_pPrevious != nullptr) {
        m_pCurrentItem = m_pCurrentItem->m_pPrevious;
        return;
    }
    while (m_pCurrentItem->m_pNext != nullptr)
        m_pCurrentItem = m_pCurrentItem->m_pNext;
}

void KoDebugMenu::Down()
{
    if (!m_bVisible)
        return;
    if (m_pSelectedSubMenu != nullptr) {
        m_pSelectedSubMenu->Down();
        return;
    }
    if (m_pCurrentItem != nullptr)
        m_pCurrentItem = m_pCurrentItem->m_pNext != nullptr ? m_pCurrentItem->m_pNext : m_pFirstItem;
}

void KoDebugMenu::Left()
{
    if (m_bVisible && m_pCurrentItem != nullptr)
        m_pCurrentItem->Left();
}

void KoDebugMenu::Right()
{
    if (m_bVisible && m_pCurrentItem != nullptr)
        m_pCurrentItem->Right();
}

void KoDebugMenu::Action(int n)
{
    if (m_bVisible && m_pCurrentItem != nullptr)
        m_pCurrentItem->Action(n);
}

void KoDebugMenu::Select()
{
    if (!m_bVisible)
        return;
    if (m_pSelectedSubMenu != nullptr)
        m_pSelectedSubMenu->Select();
    else if (m_pCurrentItem != nullptr && m_pCurrentItem->IsMenu())
        m_pSelectedSubMenu = static_cast<KoDebugMenuInterface*>(m_pCurrentItem);
    else if (m_pCurrentItem != nullptr)
        m_pCurrentItem->Select();
}

void KoDebugMenu::Deselect()
{
    if (!m_bVisible)
        return;
    if (m_pSelectedSubMenu != nullptr)
        m_pSelectedSubMenu->Deselect();
    else if (m_pParent != nullptr)
        m_pParent->m_pSelectedSubMenu = nullptr;
}

void KoDebugMenu::Render(int colour)
{
    if (!m_bVisible)
        return;
    if (m_pSelectedSubMenu != nullptr) {
        m_pSelectedSubMenu->Render(static_cast<int>(kSubMenuYellow));
        return;
    }
    KoDebugPrint(2, 1, KoDebugMenuColour(kTitleRed), "%s", m_Text);
    // The cursor stays on the page: on its bottom row when further down.
    KoDebugMenuItem* item = m_pCurrentItem;
    for (int back = 0; item != nullptr && back < kRows - 1 && item->m_pPrevious != nullptr; ++back)
        item = item->m_pPrevious;
    const auto packed = static_cast<uint32_t>(colour);
    int row = kFirstRow;
    for (; item != nullptr && row < kFirstRow + kRows; item = item->m_pNext, ++row) {
        if (item == m_pCurrentItem)
            KoDebugPrint(4, row, KoDebugMenuColour(packed), ">");
        item->Render(6, row, packed);
    }
    if (item != nullptr)
        KoDebugPrint(6, kFirstRow + kRows, KoDebugMenuColour(packed), ". . .");
}

void KoDebugMenu::Render(int x, int y, unsigned int colour) { KoDebugPrint(x, y, KoDebugMenuColour(colour), "%s", m_Text); }

void KoCloseMenuItem::Render(int x, int y, unsigned int colour)
{
    KoDebugPrint(x, y, KoDebugMenuColour(m_overrideColour != 0 ? m_overrideColour : colour), "%s",
                 m_pMenu->m_pParent != nullptr ? "Back" : "Close Menu");
}

void KoCloseMenuItem::Select()
{
    if (m_pMenu->m_pParent != nullptr)
        m_pMenu->m_pParent->m_pSelectedSubMenu = nullptr;
    else
        m_pMenu->Hide();
}
