#pragma once

#include <cstddef>
#include <cstdint>

// The disc's file table, built from a host directory (see DVD.h for the
// rules). Entry 0 is the root. Entries are in pre-order: a directory's
// descendants follow it up to its `end`. The table and its names live in
// C-library memory, outside the game's heaps.
namespace dvd_table {

struct Entry {
    uint32_t nameOffset;
    int32_t parent; // -1 for the root
    int32_t end;    // directories: one past the last descendant
    uint32_t size;  // files: bytes
    bool isDir;
};

// The name of the root's identity file, left out of the table.
inline constexpr const char kIdentityFile[] = "disc.id";

// Rebuilds the table from `root`, an absolute path without links (as from
// realpath). False, with an empty table, when the directory cannot be read.
bool Build(const char* root);
void Clear();

int32_t Count();
const Entry& Get(int32_t index);
const char* Name(int32_t index);

// The entry that `path` names, or -1.
int32_t Lookup(const char* path);

// The host path of entry `index`; false when it does not fit in `size`.
bool HostPath(int32_t index, char* out, size_t size);

// True when `hostPath` is the root or lies under it (both without links).
bool InsideRoot(const char* hostPath);

} // namespace dvd_table
