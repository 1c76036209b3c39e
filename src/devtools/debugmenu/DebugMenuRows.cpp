/*
 * Turns tables of menu rows into debug-menu nodes: AddRows walks a table once and calls the
 * DebugMenu builder that fits each row's kind, while AddMenu makes the submenu first and then
 * fills it through AddRows.
 */
#include "devtools/debugmenu/DebugMenuRows.h"

void AddRows(DebugMenu::DebugMenuNode_SubMenu* parent, std::span<const DebugMenuRow> rows)
{
    using Kind = DebugMenuRow::Kind;
    for (const DebugMenuRow& row : rows) {
        // The kind alone says what the void pointer refers to, so kind and target type must agree.
        switch (row.kind) {
        case Kind::Bool: DebugMenu::Bool(parent, row.label, static_cast<bool*>(row.target)); break;
        case Kind::Float:
            DebugMenu::Float(parent, row.label, static_cast<float*>(row.target), row.minimum, row.maximum, row.step);
            break;
        case Kind::Int:
            // The limits travel as floats, which hold whole numbers exactly up to 16,777,216, so
            // 10000 comes back unchanged.
            DebugMenu::Int(parent, row.label, static_cast<int32_t*>(row.target), static_cast<int32_t>(row.minimum),
                           static_cast<int32_t>(row.maximum));
            break;
        case Kind::UnboundedInt: DebugMenu::Int(parent, row.label, static_cast<int32_t*>(row.target)); break;
        case Kind::Function: DebugMenu::Function(parent, row.label, row.action, nullptr); break;
        case Kind::Text: DebugMenu::Text(parent, row.label); break;
        }
    }
}

DebugMenu::DebugMenuNode_SubMenu* AddMenu(DebugMenu::DebugMenuNode_SubMenu* parent, const char* title,
                                          std::span<const DebugMenuRow> rows)
{
    DebugMenu::DebugMenuNode_SubMenu* menu = DebugMenu::Menu(parent, title);
    AddRows(menu, rows);
    return menu;
}
