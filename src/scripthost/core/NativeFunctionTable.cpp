/*
 * Expands the group list into one function table per group and proves at compile time that the
 * list and the native rows agree. Modules fill the tables by name through InstallNativeFunctions,
 * which searches a sorted copy of the row names; script calls later read the same slots by group
 * and position. FindNativeFunctionRow depends on the row order that the assertions establish.
 */
#include "scripthost/core/NativeFunctionTable.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/Assert.h"

namespace {

#define VM_GROUP_NUMBER(group, name, count) group,
constexpr uint32_t kGroupNumbers[] = {VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_NUMBER)};
#undef VM_GROUP_NUMBER

#define VM_GROUP_COUNT(group, name, count) count,
constexpr uint32_t kGroupCounts[] = {VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_COUNT)};
#undef VM_GROUP_COUNT

#define VM_GROUP_NAME(group, name, count) #name,
constexpr const char* kGroupNames[] = {VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_NAME)};
#undef VM_GROUP_NAME

constexpr uint32_t kNumRows = sizeof(kNativeFunctionRows) / sizeof(kNativeFunctionRows[0]);

// Group numbers index the count, name and table arrays directly, so entry i of the list has to be
// group i.
constexpr bool GroupsInOrder()
{
    for (uint32_t i = 0; i < sizeof(kGroupNumbers) / sizeof(kGroupNumbers[0]); ++i)
        if (kGroupNumbers[i] != i)
            return false;
    return true;
}

// The rows name every position of every group once, in index order, and
// each row's argument kinds are well formed.
constexpr bool RowsMatchTheGroups()
{
    // One row counter runs on across the groups: Application has 22 natives, so rows 0 to 21 are
    // its own and row 22 must be ResourceManager position 0. The bound is tested before the row is
    // read.
    uint32_t row = 0;
    for (uint32_t group = 0; group < kNumNativeFunctionGroups; ++group)
        for (uint32_t position = 0; position < kGroupCounts[group]; ++position, ++row)
            if (row >= kNumRows || kNativeFunctionRows[row].group != group ||
                kNativeFunctionRows[row].position != position)
                return false;
    // Rows left over after the last group fail here.
    return row == kNumRows;
}

// Accepts the listed letters, at most one '|', and a '*' only at the very end, directly after a
// letter. So "i|f" and "ii*" pass, while "*", "i|*" and "i*f" fail. An empty string passes.
constexpr bool KindsWellFormed()
{
    for (const NativeFunctionRow& row : kNativeFunctionRows) {
        const std::string_view args = row.args;
        for (size_t i = 0; i < args.size(); ++i) {
            const char c = args[i];
            if (c == '|' && args.find('|') != i)
                return false;
            if (c == '*' && (i == 0 || i + 1 != args.size() || args[i - 1] == '|'))
                return false;
            if (std::string_view("iufsha|*").find(c) == std::string_view::npos)
                return false;
        }
    }
    return true;
}

// Adds up the sizes of the groups before this one: group 2 starts at 22 + 22 = 44. The group must
// be in range, as it is not checked here.
constexpr uint32_t FirstRowOf(uint32_t group)
{
    uint32_t row = 0;
    for (uint32_t g = 0; g < group; ++g)
        row += kGroupCounts[g];
    return row;
}

static_assert(sizeof(kGroupNumbers) / sizeof(kGroupNumbers[0]) == kNumNativeFunctionGroups);
static_assert(GroupsInOrder(), "a group's row must sit at its group number");
static_assert(kNumRows == kNumNativeFunctions);
static_assert(RowsMatchTheGroups(), "the native rows must name every position of every group, in order");
static_assert(KindsWellFormed());

// The rows in the order of their names, for finding a binding's rows: made
// at the first install.
struct NamedRow {
    std::string_view name;
    uint16_t row;
    // Compares names alone, so rows that share a name count as equal and equal_range returns them
    // together.
    friend bool operator<(const NamedRow& a, const NamedRow& b) { return a.name < b.name; }
};

const std::array<NamedRow, kNumRows>& RowsByName()
{
    // Being local to the function, the sorted copy is built on first use, so it is ready even if a
    // module installs its natives during static initialisation.
    static const std::array<NamedRow, kNumRows> s_rows = [] {
        std::array<NamedRow, kNumRows> rows{};
        for (uint32_t i = 0; i < kNumRows; ++i)
            rows[i] = {kNativeFunctionRows[i].name, static_cast<uint16_t>(i)};
        std::sort(rows.begin(), rows.end());
        return rows;
    }();
    return s_rows;
}

} // namespace

// The tables are constant-initialised to null before any dynamic initialiser runs, so start-up
// code in another file cannot have its installed natives wiped.
#define VM_DEFINE_NATIVE_GROUP(group, name, count) \
    VM::NativeFunction g_native_function_table_##name[count] = {};
VM_NATIVE_FUNCTION_GROUPS(VM_DEFINE_NATIVE_GROUP)
#undef VM_DEFINE_NATIVE_GROUP

#define VM_GROUP_ENTRY(group, name, count) {g_native_function_table_##name, g_num_native_functions_##name},
const sNativeFunctionGroup g_native_function_groups[kNumNativeFunctionGroups] = {
    VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_ENTRY)};
#undef VM_GROUP_ENTRY

const char* GetNativeFunctionGroupName(uint32_t group)
{
    return group < kNumNativeFunctionGroups ? kGroupNames[group] : nullptr;
}

const NativeFunctionRow* FindNativeFunctionRow(uint32_t index)
{
    const uint32_t group = index >> 8;
    const uint32_t position = index & 0xFF;
    if (index > 0xFFFF || group >= kNumNativeFunctionGroups || position >= kGroupCounts[group])
        return nullptr;
    // For index 0x0205 the group is 2 and the position 5, which gives row 44 + 5 = 49. This holds
    // only while the rows stay in index order without gaps.
    return &kNativeFunctionRows[FirstRowOf(group) + position];
}

void InstallNativeFunctions(std::span<const NativeBinding> bindings)
{
    const std::array<NamedRow, kNumRows>& rows = RowsByName();
    for (const NativeBinding& binding : bindings) {
        // The 0 in the search key is a filler, since the ordering ignores row numbers. The range
        // holds several rows when a name stands in more than one group.
        const auto [first, last] = std::equal_range(rows.begin(), rows.end(), NamedRow{binding.name, 0});
        for (auto named = first; named != last; ++named) {
            const NativeFunctionRow& row = kNativeFunctionRows[named->row];
            VM::NativeFunction& slot = g_native_function_groups[row.group].p_functions[row.position];
            // A slot may be empty or already hold this same function, which makes repeated
            // installs harmless; a different function trips the assertion.
            KART_ASSERT(slot == nullptr || slot == binding.function);
            slot = binding.function;
        }
    }
}
