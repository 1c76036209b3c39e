#pragma once

#include <cstdint>

#include "platform/dvd/DVD.h"

struct VornFileDesc;

// One file inside a pack: where it starts, its size and the bytes stored.
struct VornPackFileNode {
    uint32_t hash;     // VornPackPathHash of the file's path
    uint32_t offset;   // of the file in the pack
    uint32_t length;   // the file's size
    uint32_t compSize; // bytes stored in the pack; the loader reads this many
};
static_assert(sizeof(VornPackFileNode) == 16);

// One registered pack: a disc file holding many files, with its directory
// sorted by hash (unsigned, ascending).
struct sPack {
    sPack* pNext;
    const char* pFilename; // the pack's disc file name
    DVDFileInfo* hFile;    // the open pack file
    uint32_t fileQty;
    const VornPackFileNode* files; // fileQty nodes
};

// The path hash of the pack directories: from the last character to the
// first, h = h * 131 + c, with c taken as a signed byte, lower-cased when not
// negative, and '/' counted as '\'. The same for either separator and any
// letter case.
uint32_t VornPackPathHash(const char* path);

// The pack-file directory the queued loader asks first. No operation of the
// game registers a pack, so the list stays empty and every lookup misses;
// the lookup is what a registered pack would have to satisfy.
class VornPackFileManager {
public:
    // True, with the file's length, when a pack holds `path`.
    bool GetFileSize(const char* path, uint32_t* size) const;

    // Found: points the request at the pack entry (node, stored size, offset,
    // the pack's handle and name) and returns true. Otherwise the request
    // opens its own file name; false.
    bool GetFileData(VornFileDesc* request) const;

    sPack* m_pPackList = nullptr; // the first pack; null when there is none

private:
    const VornPackFileNode* Find(const char* path, const sPack** pack) const;
};
