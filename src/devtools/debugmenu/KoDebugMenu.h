#pragma once

#include <cstdint>

#include "engine/debug/KoDebugPrint.h"

// A page menu of debug text: a title at cell (2, 1), a cursor ">" and up to
// thirty rows of items below it, ". . ." when more follow. Separate from
// the game's debug menu tree: the owner drives it from its own pad handling
// (Up, Down, Left, Right, Select, Deselect, Action) and renders it once a
// frame. Menus nest as items of other menus; an entered sub-menu replaces
// its parent's page. Colours are packed red in bits 0-7 up to alpha in
// bits 24-31; 0 as an item's override colour means none.

class KoDebugMenu;

// One line of a menu. The menu that holds it owns it.
class KoDebugMenuItem {
public:
    KoDebugMenuItem() = default;
    virtual ~KoDebugMenuItem() = default;
    KoDebugMenuItem(const KoDebugMenuItem&) = delete;
    KoDebugMenuItem& operator=(const KoDebugMenuItem&) = delete;

    // Draws the item's line at text cell (x, y).
    virtual void Render(int x, int y, unsigned int colour) = 0;
    virtual void Left() {}
    virtual void Right() {}
    virtual void Select() {}
    virtual void Deselect() {}
    virtual void Action(int) {}
    virtual bool IsMenu() { return false; }

    KoDebugMenuItem* m_pPrevious = nullptr;
    KoDebugMenuItem* m_pNext = nullptr;
    uintptr_t m_userData = 0;      // the owner's; the toolkit never reads it
    uint32_t m_overrideColour = 0; // drawn in this instead of the given colour
};

// A packed colour for printing.
KoDebugPrintColour KoDebugMenuColour(uint32_t colour);

// The base of items that are menus themselves (they take the page when
// entered).
class KoDebugMenuInterface : public KoDebugMenuItem {
public:
    using KoDebugMenuItem::Render;
    // The whole page of the menu.
    virtual void Render(int colour) = 0;
    virtual void Up() = 0;
    virtual void Down() = 0;
    // This item as a page menu, or null (the toolkit runs without type
    // information).
    virtual KoDebugMenu* AsPageMenu() { return nullptr; }

    KoDebugMenu* m_pParent = nullptr; // the menu holding this one; null for a top menu
};

class KoDebugMenu : public KoDebugMenuInterface {
public:
    static constexpr int kRows = 30;
    static constexpr int kFirstRow = 3;

    // The title is kept, not copied. The menu starts with its close item
    // ("Close Menu", or "Back" in a sub-menu) under the cursor.
    KoDebugMenu(const char* text, bool visible);
    ~KoDebugMenu() override;

    // Appends the item, which the menu owns from now on; a menu item is
    // made this menu's child and shown.
    void Add(KoDebugMenuItem* pNewItem);
    void Show() { m_bVisible = true; }
    void Hide() { m_bVisible = false; }
    bool IsVisible() const { return m_bVisible; }
    bool SelectedSubMenu() const { return m_pSelectedSubMenu != nullptr; }

    void Up() override;
    void Down() override;
    void Left() override;
    void Right() override;
    void Select() override;
    void Deselect() override;
    void Action(int n) override;
    bool IsMenu() override { return true; }
    KoDebugMenu* AsPageMenu() override { return this; }
    void Render(int colour) override;
    void Render(int x, int y, unsigned int colour) override;

    const char* m_Text;
    KoDebugMenuItem* m_pFirstItem = nullptr;
    KoDebugMenuItem* m_pCurrentItem = nullptr;
    KoDebugMenuInterface* m_pSelectedSubMenu = nullptr;
    bool m_bVisible;
};

// Closes its top menu, or steps back from its sub-menu.
class KoCloseMenuItem final : public KoDebugMenuItem {
public:
    explicit KoCloseMenuItem(KoDebugMenu* menu) : m_pMenu(menu) {}
    void Render(int x, int y, unsigned int colour) override;
    void Select() override;

    KoDebugMenu* m_pMenu;
};
