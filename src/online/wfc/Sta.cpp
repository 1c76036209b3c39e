/*
 * Runs the worker's registered update functions from a fixed table, in slot order. staAdd hands
 * out the index that staRemove later takes back, and staUpdate calls whatever is registered at
 * that moment. The two counters change together with the table, so staAny can answer without a
 * search.
 */
#include "online/wfc/Sta.h"

#include <cstdint>

#include "online/NetLog.h"

namespace {

struct staEntry {
    staUpdateFunc Update;
    void* Pointer;
    bool OnlineOnly;
};

staEntry s_entries[kStaSlots];
int32_t s_count = 0;
int32_t s_offlineCount = 0; // of those that act offline too

// A function as the log shows it: its distance from this module's own code,
// so that a run's log does not depend on where the program was loaded.
uint32_t FunctionWord(staUpdateFunc f)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f) - reinterpret_cast<uintptr_t>(&staInit));
}

void LogSlots()
{
    net_printf("*** [%d/%d] ", s_count, kStaSlots);
    for (int32_t i = 1; i < kStaSlots; ++i) {
        if (s_entries[i].Update)
            net_printf("%08x ", FunctionWord(s_entries[i].Update));
    }
    net_printf("\n");
}

} // namespace

void staInit()
{
    for (staEntry& e : s_entries)
        e = staEntry{};
    s_count = 0;
    s_offlineCount = 0;
}

void staExit() {}

int32_t staAdd(staUpdateFunc update, void* pointer, bool onlineOnly)
{
    if (!update)
        return -1;
    // Takes the lowest free slot: with 1, 2 and 3 in use, removing 2 lets the next function run
    // before the one in 3.
    for (int32_t i = 1; i < kStaSlots; ++i) {
        if (s_entries[i].Update)
            continue;
        s_entries[i] = staEntry{update, pointer, onlineOnly};
        ++s_count;
        s_offlineCount += onlineOnly ? 0 : 1;
        net_printf("*** State added: Index:%d, Update:%08x\n", i, FunctionWord(update));
        LogSlots();
        return i;
    }
    net_printf("*** ERROR: No more state slots\n");
    return -1;
}

void staRemove(int32_t index)
{
    // Index 0, staAdd's -1 and a slot already emptied are ignored, so the counters cannot drop
    // twice for one function.
    if (index < 1 || index >= kStaSlots || !s_entries[index].Update)
        return;
    const staUpdateFunc update = s_entries[index].Update;
    s_offlineCount -= s_entries[index].OnlineOnly ? 0 : 1;
    s_entries[index] = staEntry{};
    --s_count;
    net_printf("*** State removed: Index:%d, Update:%08x\n", index, FunctionWord(update));
    LogSlots();
}

bool staAny(bool online) { return (online ? s_count : s_offlineCount) != 0; }

void staUpdate()
{
    if (s_count == 0)
        return;
    for (int32_t i = 1; i < kStaSlots; ++i) {
        // Checked right before each call, so a function may remove itself or a later one during
        // the pass. Results are ignored.
        if (s_entries[i].Update)
            s_entries[i].Update(s_entries[i].Pointer);
    }
}
