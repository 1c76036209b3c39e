/*
 * Gathers an outliner line's direct children as borrowed pointers in list order, and copies such
 * lines' texts into strings.
 */
#pragma once

#include <string>
#include <vector>

#include "devtools/debugmenu/KoDebugMenuItems.h"

// The lines a collapsed outliner line holds, and their texts.
inline std::vector<KoDebugTreeItem*> ChildLines(const KoDebugTreeItem* line)
{
    std::vector<KoDebugTreeItem*> children;
    for (KoDebugMenuItem* child = line->m_pFirstChild; child != nullptr; child = child->m_pNext) {
        children.push_back(static_cast<KoDebugTreeItem*>(child));
        // The last child ends the walk even when its m_pNext leads on to further items.
        if (child == line->m_pLastChild)
            break;
    }
    return children;
}

inline std::vector<std::string> LineTexts(const std::vector<KoDebugTreeItem*>& lines)
{
    std::vector<std::string> texts;
    // Each text must be non-null and null-terminated.
    for (const KoDebugTreeItem* line : lines)
        texts.emplace_back(line->m_pTextBuffer);
    return texts;
}
