#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "script/VrnScriptVM.h"

// The game's store of named values: command-line options and what scripts
// and game code set. A setting is known by its name hash, holds one script
// value, is added on first write and never removed but all at once (Clear);
// a setting never written reads as the integer 0.

class Setting {
public:
    uint32_t m_Hash = 0;
    VrnScriptVM::VMValue m_Value;
    VornAVLTree_TreeHook<Setting> m_VornAVLTreeHook_hook1;
};

struct SettingHook {
    static VornAVLTree_TreeHook<Setting>& Hook(Setting* s) { return s->m_VornAVLTreeHook_hook1; }
    static uint32_t Key(const Setting* s) { return s->m_Hash; }
};

// Entries come in blocks, so that adding a setting normally allocates nothing.
struct SettingsBlock {
    static constexpr uint32_t kNumEntries = 128;

    uint32_t m_uNumUsed = 0;
    SettingsBlock* m_pNext = nullptr;
    Setting m_block[kNumEntries];
};

class Settings {
public:
    using VMValue = VrnScriptVM::VMValue;

    // Allocates nothing: the first block is made by the first new setting,
    // so the store can exist before the game's heaps.
    Settings() = default;
    // Frees nothing: settings live until the program ends.
    virtual ~Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    void Set(uint32_t name, const VMValue& value);
    void Set(uint32_t name, uint32_t value);
    void Set(uint32_t name, float value);
    void Set(uint32_t name, const char* text); // a counted copy
    void Set(uint32_t name, bool value);       // integer 0 or 1

    // A new setting holding an array of `size` nulls; nothing when the name
    // exists already.
    void CreateArray(uint32_t name, int size);
    // Stores into element `idx` of an array setting; ignored when the setting
    // is absent, not an array, or `idx` is out of range.
    void SetArrayElement(uint32_t name, int idx, const VMValue& value);
    void SetArrayElement(uint32_t name, int idx, uint32_t value);

    bool Exists(uint32_t name) const { return m_Data.Find(name) != nullptr; }
    // The setting's value, or integer 0 when absent.
    const VMValue& Get(uint32_t name) const;
    const VMValue& Get(const char* name) const;
    // Element `index` of an array setting (null out of range), or integer 0
    // when the setting is absent.
    const VMValue& GetArrayElement(uint32_t name, int index) const;
    const VMValue& GetArrayElement(const char* name, int index) const;

    uint32_t GetNumBlocks() const;

    // Forgets every setting, as a console that starts again has none but
    // what its start-up sets; the blocks stay for the next ones.
    void Clear();

private:
    // The next free entry, or null (reported) when no block can be had.
    Setting* NewEntry();
    void MoveToNextBlock();
    bool InBlocks(const Setting* s) const;
    void Add(Setting* s, uint32_t name, const VMValue& value);

    VornAVLTree<uint32_t, Setting, SettingHook> m_Data;
    SettingsBlock* m_pFirstBlock = nullptr;
    SettingsBlock* m_pLastBlock = nullptr;
};

extern Settings g_GameSettings;
