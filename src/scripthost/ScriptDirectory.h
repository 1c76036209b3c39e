#pragma once

#include <cstdint>

// One file of a disc directory as the script host lists it: byte 0 of
// `file` is the entry's is-directory flag and the name follows it.
struct sDirectoryEntry {
    char file[260];
    uint32_t hash_name; // name hash of the name's key part (ListDirectory)

    bool IsDirectory() const { return file[0] != 0; }
    const char* Name() const { return file + 1; }
};

// Lists the entries of the disc directory `path` whose lower-cased name is
// longer than `extension` and ends with it, in directory order, skipping "."
// and "..", into `out` (at most `capacity`); returns how many. Names are
// kept lower-cased when `lowerCase` is set, else as they stand. The key
// hashed into hash_name is the stored name up to its first '.' when
// `keyToFirstDot` is set, else the stored name without the extension. A
// directory that cannot be opened lists nothing.
uint32_t ListDirectory(const char* path, const char* extension, bool lowerCase, bool keyToFirstDot,
                       sDirectoryEntry* out, uint32_t capacity);
