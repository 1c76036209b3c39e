#pragma once

#include <cstdint>
#include <span>

#include "devtools/debugmenu/DebugMenu.h"

// One line of a debug submenu as data: what kind of node, its label, the
// variable it edits or the action it runs, and the range of a value. The
// set-up's tables are lists of these, built in order by AddRows.
struct DebugMenuRow {
    enum class Kind : uint8_t { Bool, Float, Int, UnboundedInt, Function, Text };

    Kind kind;
    const char* label;
    void* target = nullptr; // the bool, float or int32_t edited
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    DebugMenu::Callback action = nullptr;
};

constexpr DebugMenuRow Toggle(const char* label, bool* value) { return {DebugMenuRow::Kind::Bool, label, value}; }
constexpr DebugMenuRow Slider(const char* label, float* value, float minimum, float maximum, float step)
{
    return {DebugMenuRow::Kind::Float, label, value, minimum, maximum, step};
}
constexpr DebugMenuRow Whole(const char* label, int32_t* value, int32_t minimum, int32_t maximum)
{
    return {DebugMenuRow::Kind::Int, label, value, static_cast<float>(minimum), static_cast<float>(maximum)};
}
constexpr DebugMenuRow Whole(const char* label, int32_t* value)
{
    return {DebugMenuRow::Kind::UnboundedInt, label, value};
}
constexpr DebugMenuRow Action(const char* label, DebugMenu::Callback action)
{
    return {DebugMenuRow::Kind::Function, label, nullptr, 0.0f, 0.0f, 0.0f, action};
}
constexpr DebugMenuRow Blank() { return {DebugMenuRow::Kind::Text, ""}; }

// Appends the rows to `parent` in order; actions get a null context.
void AddRows(DebugMenu::DebugMenuNode_SubMenu* parent, std::span<const DebugMenuRow> rows);
// A submenu of `parent` holding the rows.
DebugMenu::DebugMenuNode_SubMenu* AddMenu(DebugMenu::DebugMenuNode_SubMenu* parent, const char* title,
                                          std::span<const DebugMenuRow> rows);
