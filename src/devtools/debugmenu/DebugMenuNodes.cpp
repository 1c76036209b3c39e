// The debug menu's nodes: values edited in place, functions, text and
// submenus, each drawn as one row of debug text.
#include <cstring>

#include "devtools/debugmenu/DebugMenu.h"
#include "devtools/debugmenu/DebugMenuColours.h"
#include "engine/debug/KoDebugPrint.h"

using namespace debug_menu_colours;

// Deleting a node also deletes the siblings after it, but not those before. To free one node
// alone, unlink it and clear its m_pNext first, as DestroyChildTree does.
DebugMenu::DebugMenuNode::~DebugMenuNode()
{
    // The rest of the chain, one sibling at a time: a recursive delete
    // would go as deep as the chain is long.
    DebugMenuNode* next = m_pNext;
    m_pNext = nullptr;
    while (next != nullptr) {
        DebugMenuNode* after = next->m_pNext;
        // Cut before the delete so that the sibling's own destructor finds no chain to walk.
        next->m_pNext = nullptr;
        delete next;
        next = after;
    }
}

void DebugMenu::DebugMenuNode_Text::Render(int x, int y, uint32_t colour, bool)
{
    KoDebugPrint(x, y, Unpack(colour), "%s", m_pName);
}

// Moves by one whatever the modifiers, and reports a change only when the value moved; at the
// maximum nothing is called.
bool DebugMenu::DebugMenuNode_Int::Up(bool, bool)
{
    if (m_pValue != nullptr && *m_pValue < m_iMax) {
        ++*m_pValue;
        ValueChanged(this);
    }
    return false;
}

bool DebugMenu::DebugMenuNode_Int::Down(bool, bool)
{
    if (m_pValue != nullptr && *m_pValue > m_iMin) {
        --*m_pValue;
        ValueChanged(this);
    }
    return false;
}

void DebugMenu::DebugMenuNode_Int::Render(int x, int y, uint32_t colour, bool)
{
    KoDebugPrint(x, y, Unpack(colour), "%s = %d", m_pName, m_pValue != nullptr ? *m_pValue : 0);
}

// Finer wins when both modifiers are held. For a normalised node the increment is a percentage of
// the range: with an increment of 1 over 0 to 50 the step is 0.5, finer 0.125 and coarser 2.
float DebugMenu::DebugMenuNode_Float::Step(bool finer, bool coarser) const
{
    float step = finer ? m_incValue / 4.0f : coarser ? m_incValue * 4.0f : m_incValue;
    return m_bNormalised ? step * (m_maxValue - m_minValue) * 0.01f : step;
}

bool DebugMenu::DebugMenuNode_Float::Up(bool finer, bool coarser)
{
    if (m_pValue == nullptr)
        return false;
    // A step past the limit lands on it: 0.9 plus 0.25 with a maximum of 1 gives 1. Unlike the
    // integer node, this reports a change even when the value was already at the limit.
    const float raised = *m_pValue + Step(finer, coarser);
    *m_pValue = raised > m_maxValue ? m_maxValue : raised;
    ValueChanged(this);
    return false;
}

bool DebugMenu::DebugMenuNode_Float::Down(bool finer, bool coarser)
{
    if (m_pValue == nullptr)
        return false;
    const float lowered = *m_pValue - Step(finer, coarser);
    *m_pValue = lowered < m_minValue ? m_minValue : lowered;
    ValueChanged(this);
    return false;
}

void DebugMenu::DebugMenuNode_Float::Render(int x, int y, uint32_t colour, bool)
{
    float shown = 0.0f;
    // A normalised value is shown as its percentage of the range, so 15 in 10 to 30 prints 25. The
    // range is the divisor, so the maximum must differ from the minimum.
    if (m_pValue != nullptr)
        shown = m_bNormalised ? 100.0f * (*m_pValue - m_minValue) / (m_maxValue - m_minValue) : *m_pValue;
    KoDebugPrint(x, y, Unpack(colour), "%s = %f", m_pName, static_cast<double>(shown));
}

// The same rule as the float node's step: an increment of 2 over 0 to 10, made coarser, is 8
// percent of the range, or 0.8.
KoFloatInVec DebugMenu::DebugMenuNode_KoFloatInVec::Step(bool finer, bool coarser) const
{
    const KoFloatInVec step = finer ? m_incValue / KoFloatInVec(4.0f)
                              : coarser ? m_incValue * KoFloatInVec(4.0f)
                                        : m_incValue;
    return m_bNormalised ? (m_maxValue - m_minValue) * step / KoFloatInVec(100.0f) : step;
}

bool DebugMenu::DebugMenuNode_KoFloatInVec::Up(bool finer, bool coarser)
{
    if (m_pValue == nullptr)
        return false;
    *m_pValue = KoFloatInVec::GetMin(*m_pValue + Step(finer, coarser), m_maxValue);
    ValueChanged(this);
    return false;
}

bool DebugMenu::DebugMenuNode_KoFloatInVec::Down(bool finer, bool coarser)
{
    if (m_pValue == nullptr)
        return false;
    *m_pValue = KoFloatInVec::GetMax(*m_pValue - Step(finer, coarser), m_minValue);
    ValueChanged(this);
    return false;
}

void DebugMenu::DebugMenuNode_KoFloatInVec::Render(int x, int y, uint32_t colour, bool)
{
    KoFloatInVec shown(0.0f);
    if (m_pValue != nullptr)
        shown = m_bNormalised ? KoFloatInVec(100.0f) * (*m_pValue - m_minValue) / (m_maxValue - m_minValue)
                              : *m_pValue;
    // The inner float is passed because "%f" needs a plain double, not a class object.
    KoDebugPrint(x, y, Unpack(colour), "%s = %f", m_pName, static_cast<double>(shown.v));
}

// With no value attached nothing changes and no change is reported; Render then prints "invalid".
bool DebugMenu::DebugMenuNode_Bool::Toggle()
{
    if (m_pValue == nullptr)
        return false;
    *m_pValue = !*m_pValue;
    ValueChanged(this);
    return false;
}

void DebugMenu::DebugMenuNode_Bool::Render(int x, int y, uint32_t colour, bool)
{
    const char* shown = m_pValue == nullptr ? "invalid" : *m_pValue ? "true" : "false";
    KoDebugPrint(x, y, Unpack(colour), "%s = %s", m_pName, shown);
}

// The flash starts after the callback returns, and also when there is no callback, so the row
// still answers the press.
bool DebugMenu::DebugMenuNode_Function::Select()
{
    if (m_pCallback != nullptr)
        m_pCallback(m_pCallbackContext);
    m_iFlashTimeout = kFlashRenders;
    return false;
}

// Drawing is what advances the flash, so it stands still while the row is not drawn. From a count
// of 16, the values 15 to 8 give white and 7 to 0 the normal colour.
void DebugMenu::DebugMenuNode_Function::Render(int x, int y, uint32_t colour, bool)
{
    // White and the normal colour by turns, every 8 renders, starting white.
    if (m_iFlashTimeout > 0 && (--m_iFlashTimeout / 8) % 2 == 1)
        colour = kWhite;
    KoDebugPrint(x, y, Unpack(colour), "%s", m_pName);
}

// Deleting the first child frees the whole list through the base destructor, and child submenus
// free their own children in turn. Recursion therefore goes only as deep as the menus are nested.
DebugMenu::DebugMenuNode_SubMenu::~DebugMenuNode_SubMenu()
{
    delete m_pChildOptions;
    m_pChildOptions = nullptr;
}

// While a child is entered it receives the input, and true is returned; otherwise the highlight
// moves and the result is false.
bool DebugMenu::DebugMenuNode_SubMenu::Up(bool finer, bool coarser)
{
    if (m_pSelectedOption != nullptr) {
        m_pSelectedOption->Up(finer, coarser);
        return true;
    }
    if (m_pHighlightedOption != nullptr) {
        DebugMenuNode* previous = m_pHighlightedOption->m_pPrevious;
        // The list is not circular, so wrapping from the first child means walking to the last. A
        // lone child wraps to itself.
        if (previous == nullptr)
            for (previous = m_pHighlightedOption; previous->m_pNext != nullptr;)
                previous = previous->m_pNext;
        m_pHighlightedOption = previous;
    }
    return false;
}

bool DebugMenu::DebugMenuNode_SubMenu::Down(bool finer, bool coarser)
{
    if (m_pSelectedOption != nullptr) {
        m_pSelectedOption->Down(finer, coarser);
        return true;
    }
    // Past the last child the highlight returns to the head of the list.
    if (m_pHighlightedOption != nullptr)
        m_pHighlightedOption =
            m_pHighlightedOption->m_pNext != nullptr ? m_pHighlightedOption->m_pNext : m_pChildOptions;
    return false;
}

// A child that can be selected is entered and takes the input from then on; any other is run at
// once and this menu keeps the input. False means only that nothing is highlighted, as in an empty
// menu.
bool DebugMenu::DebugMenuNode_SubMenu::EnterHighlighted()
{
    if (m_pHighlightedOption == nullptr)
        return false;
    if (m_pHighlightedOption->CanSelect())
        m_pSelectedOption = m_pHighlightedOption;
    else
        m_pHighlightedOption->Select();
    return true;
}

// The input passes down through the entered children, so the innermost open menu acts on it. Right
// and Select do the same thing there.
bool DebugMenu::DebugMenuNode_SubMenu::Right()
{
    if (m_pSelectedOption != nullptr) {
        m_pSelectedOption->Right();
        return true;
    }
    return EnterHighlighted();
}

bool DebugMenu::DebugMenuNode_SubMenu::Select()
{
    if (m_pSelectedOption != nullptr) {
        m_pSelectedOption->Select();
        return true;
    }
    return EnterHighlighted();
}

// Closes one level at a time, from the inside. A child that returns false had nothing of its own
// to close, so this menu leaves it; the highlight stays on it. False from here tells the parent to
// do the same.
bool DebugMenu::DebugMenuNode_SubMenu::Left()
{
    if (m_pSelectedOption == nullptr)
        return false;
    if (!m_pSelectedOption->Left())
        m_pSelectedOption = nullptr;
    return true;
}

void DebugMenu::DebugMenuNode_SubMenu::Render(int x, int y, uint32_t colour, bool renderChildren)
{
    KoDebugPrint(x, y, Unpack(colour), "%s", m_pName);
    if (!renderChildren)
        return;
    // An open submenu draws over its parent's rows, which fade far; a value
    // being edited fades the rows beside it less.
    const bool openSubMenu = m_pSelectedOption != nullptr && m_pSelectedOption->GetChild() != nullptr;
    // The first child shares this node's own row, set in by 5, so an open submenu's children start
    // on its row at x + 10 from the top menu's x.
    int row = y;
    for (DebugMenuNode* child = m_pChildOptions; child != nullptr; child = child->m_pNext, ++row) {
        const bool entered = child == m_pSelectedOption;
        const bool highlighted = child == m_pHighlightedOption;
        // Entered is tested first because an entered child is normally the highlighted one too,
        // and must show yellow.
        uint32_t childColour = entered ? kYellow : highlighted ? kGreen : kGrey;
        if (openSubMenu && (entered || !highlighted))
            childColour = WithAlpha(childColour, kOpenSubMenuAlpha);
        else if (!openSubMenu && m_pSelectedOption != nullptr && childColour == kGrey)
            childColour = WithAlpha(childColour, kEditingAlpha);
        if (highlighted || entered)
            KoDebugPrint(x + 3, row, Unpack(openSubMenu ? WithAlpha(kWhite, kOpenSubMenuAlpha) : kWhite), "->");
        // Only the entered child is told to draw its children, so the drawing follows the single
        // open path.
        child->Render(x + 5, row, childColour, entered);
    }
}

// Takes ownership of the node. The first child is highlighted at once, so a filled menu has
// something for Up, Down and Select to act on.
void DebugMenu::DebugMenuNode_SubMenu::AppendChildNode(DebugMenuNode* node)
{
    if (m_pChildOptions == nullptr) {
        m_pChildOptions = node;
        m_pHighlightedOption = node;
        return;
    }
    DebugMenuNode* last = m_pChildOptions;
    while (last->m_pNext != nullptr)
        last = last->m_pNext;
    last->m_pNext = node;
    node->m_pPrevious = last;
}

// Removes the first direct child with this exact name, together with everything below it; deeper
// levels are not searched and an unknown name does nothing.
void DebugMenu::DebugMenuNode_SubMenu::DestroyChildTree(const char* name)
{
    DebugMenuNode* child = m_pChildOptions;
    while (child != nullptr && std::strcmp(child->m_pName, name) != 0)
        child = child->m_pNext;
    if (child == nullptr)
        return;
    // Both pointers must leave the child before it is freed. The highlight moves to the next
    // sibling, else the previous one, and becomes null when the last child goes.
    if (m_pSelectedOption == child)
        m_pSelectedOption = nullptr;
    if (m_pHighlightedOption == child)
        m_pHighlightedOption = child->m_pNext != nullptr ? child->m_pNext : child->m_pPrevious;
    if (child->m_pNext != nullptr)
        child->m_pNext->m_pPrevious = child->m_pPrevious;
    if (child->m_pPrevious != nullptr)
        child->m_pPrevious->m_pNext = child->m_pNext;
    else
        m_pChildOptions = child->m_pNext;
    // Without this the destructor would also free the later siblings, which are still in the list.
    // Removing B from A, B, C links A to C and frees B alone.
    child->m_pNext = nullptr;
    delete child;
}

// Uses the same comparison as DestroyChildTree, over direct children only, so true means that call
// would find a child to remove.
bool DebugMenu::DebugMenuNode_SubMenu::Exists(const char* name) const
{
    for (const DebugMenuNode* child = m_pChildOptions; child != nullptr; child = child->m_pNext)
        if (std::strcmp(child->m_pName, name) == 0)
            return true;
    return false;
}
