#pragma once

#include <cstdint>

#include "scripthost/core/NativeArgs.h"

class Licence;

namespace VM {

// The numbered keys through which the front-end scripts read and change
// saved values: the current profile's options and any profile's values.
enum eSAVE_DATA_QUERY : int32_t {
    SD_OPTIONS_MIN = 0,
    SD_CONTROLS_CONFIG = 7,
    SD_OPTIONS_MAX = 18,
    SD_LICENCE_MIN = 19,
    SD_LICENCE_CURRENT_LICENCE = 20,
    SD_LICENCE_GRAND_PRIX_POSITION = 67,
    SD_LICENCE_RACER_USED = 81,
    SD_LICENCE_TROPHY_NAME_HASH = 88,
    SD_LICENCE_TROPHY_DESCRIPTION_HASH = 90,
    SD_LICENCE_MAX = 92,
    SD_SAVE_DATA_TYPES = 93,
};

// One SaveGame_Get or SaveGame_Set on a key: argument 0 is the key, then
// come the key's own arguments, then (to set) the value.
struct SaveDataKeyCall {
    Args* args;
    Licence& licence; // the profile chosen; the current one for options
    uint32_t keyArgs;

    uint32_t KeyArg(uint32_t i) const { return Arg<uint32_t>(args, static_cast<int>(1 + i)); }
    uint32_t Value() const { return Arg<uint32_t>(args, static_cast<int>(1 + keyArgs)); }
    bool Flag() const { return Value() != 0; }
};

// What a key does. An option heard or seen (a volume, the commentator, the
// brightness) also has a preview, which applies a value without storing
// it, and its stored value, which a restore applies again.
struct SaveDataKey {
    int32_t key;
    void (*get)(const SaveDataKeyCall& call); // null: the result stays as it is
    void (*set)(const SaveDataKeyCall& call); // null: nothing changes
    void (*preview)(int32_t value) = nullptr;
    int32_t (*stored)() = nullptr;
};

// The key's row; null for a key that has none.
const SaveDataKey* FindSaveDataKey(int32_t key);

// Key arguments before the value (to set) or the profile index (to get).
uint32_t SaveDataKeyArgs(int32_t key, bool get);

// Whether reading the key reads a profile: the current profile's index and
// the achievements' names do not, whatever profile the call names.
inline bool SaveDataKeyReadsAProfile(int32_t key)
{
    return key != SD_LICENCE_CURRENT_LICENCE &&
           (key < SD_LICENCE_TROPHY_NAME_HASH || key > SD_LICENCE_TROPHY_DESCRIPTION_HASH);
}

inline bool IsOptionKey(int32_t key) { return key > SD_OPTIONS_MIN && key < SD_OPTIONS_MAX; }
inline bool IsLicenceKey(int32_t key) { return key > SD_LICENCE_MIN && key < SD_LICENCE_MAX; }

} // namespace VM
