/*
 * Builds the table of native function groups, and the matching names, by expanding one macro list
 * several times. Compile-time checks tie that list to the declared totals, so a mismatch stops the
 * build.
 */
#include "scripthost/NativeFunctionTable.h"

namespace {

#define VM_GROUP_NUMBER(group, name, count) group,
constexpr uint32_t kGroupNumbers[] = {VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_NUMBER)};
#undef VM_GROUP_NUMBER

#define VM_GROUP_COUNT(group, name, count) +count
// Each row adds "+count" after the leading 0, so counts 3 and 5 give 0 +3 +5 = 8.
constexpr uint32_t kTotal = 0 VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_COUNT);
#undef VM_GROUP_COUNT

#define VM_GROUP_NAME(group, name, count) #name,
constexpr const char* kGroupNames[] = {VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_NAME)};
#undef VM_GROUP_NAME

// Groups are found by indexing with their number, so a row out of place would select another
// group's functions.
constexpr bool RowsInGroupOrder()
{
    for (uint32_t i = 0; i < sizeof(kGroupNumbers) / sizeof(kGroupNumbers[0]); ++i)
        if (kGroupNumbers[i] != i)
            return false;
    return true;
}

static_assert(sizeof(kGroupNumbers) / sizeof(kGroupNumbers[0]) == kNumNativeFunctionGroups);
static_assert(RowsInGroupOrder(), "a group's row must sit at its group number");
static_assert(kTotal == kNumNativeFunctions);

} // namespace

#define VM_GROUP_ENTRY(group, name, count) {g_native_function_table_##name, g_num_native_functions_##name},
const sNativeFunctionGroup g_native_function_groups[kNumNativeFunctionGroups] = {
    VM_NATIVE_FUNCTION_GROUPS(VM_GROUP_ENTRY)};
#undef VM_GROUP_ENTRY

const char* GetNativeFunctionGroupName(uint32_t group)
{
    return group < kNumNativeFunctionGroups ? kGroupNames[group] : nullptr;
}
