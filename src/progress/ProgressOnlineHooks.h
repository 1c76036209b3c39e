#pragma once

#include <cstdint>

// What the save data tells the online layer above it: where the current
// profile's online block lies, and the player's name and nationality. The
// network manager sets these when the online layer starts and clears them
// when it stops; unset hooks are skipped.
struct ProgressOnlineHooks {
    void (*setOnlineSaveDataLoc)(uint8_t* block) = nullptr;
    void (*setLocalPlayerName)(const char* name) = nullptr;
    void (*setLocalNationality)(int32_t nationality) = nullptr;
    // The network manager has an initialised match: its races' miles add
    // up as online miles too.
    bool (*isMatchInitialised)() = nullptr;
};

void SetProgressOnlineHooks(const ProgressOnlineHooks& hooks);

// The global save data's current profile, passed on whole: its online
// block, then its name and nationality.
void ProgressOnlineCurrentProfileChanged();
// A profile's name or nationality changed; passed on only for the current
// profile of the global save data, the one signed in.
void ProgressOnlineNameChanged(const void* licence, const char* name);
void ProgressOnlineNationalityChanged(const void* licence, uint32_t nationality);
// False while the hook is unset.
bool ProgressOnlineIsMatchInitialised();
