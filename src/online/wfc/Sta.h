#pragma once

#include <cstdint>

// Update slots: functions the worker's modules register to run in every
// per-frame update command, in slot order. Slot 0 is never used, so at most
// 15 functions can be registered.

using staUpdateFunc = int32_t (*)(void* pointer);
inline constexpr int32_t kStaSlots = 16;

void staInit();
void staExit();
// The slot index 1..15, or -1 (logged) when every slot is taken. A function
// `onlineOnly` does nothing while the console is offline.
int32_t staAdd(staUpdateFunc update, void* pointer, bool onlineOnly = false);
void staRemove(int32_t index);
// Worker only.
void staUpdate();
// Whether any function is registered that acts at this connectivity.
bool staAny(bool online);
