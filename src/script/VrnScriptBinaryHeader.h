#pragma once

#include <cstdint>

// Header of a compiled-script image, the image's first 80 bytes. Every other
// part of the image is found through its offsets (bytes from the header's
// first byte; code offsets count from the code start). The file is
// big-endian; VrnScriptVM::RelocateScript checks the image and swaps the
// header and the tables it knows to host order, once.
struct VrnScriptVM_ScriptBinaryHeader {
    char ident[8];                // file kind; not checked
    uint32_t totalDataSize;       // not read
    int32_t scriptBinOffset;      // the byte code: the code start
    int32_t scriptBinSize;
    int32_t functionDataOffset;   // u32 count, then {hash, code offset} sorted by hash
    int32_t globalDataOffset;     // s32 count, then 8-byte data values {payload, type}
    int32_t globalVariableOffset; // s32 count, then name hashes; 0 when none
    int32_t stackGranularity;     // slots by which a VM stack grows
    uint32_t scriptHash;
    int32_t stackResetOffset;     // script variables at the stack's bottom
    int32_t filenameListOffset;   // s32 offsets of NUL-terminated file names
    int32_t filenameListSize;     // bytes
    int32_t scriptNameOffset;
    uint32_t relocated;           // 0 in the file, the image's arena address once relocated
    uint8_t scriptDataHash[16];
    uint32_t refCount;            // 0 in the file; VMs holding the image
};
static_assert(sizeof(VrnScriptVM_ScriptBinaryHeader) == 80);

// A data value or collection element as stored: payload and type words. Bit
// kRelocateFlag of the type word marks a payload still to be fixed up.
struct VrnScriptDataValue {
    uint32_t payload;
    uint32_t type;
};
static_assert(sizeof(VrnScriptDataValue) == 8);

inline constexpr uint32_t kDataValueRelocateFlag = 0x80;
inline constexpr uint32_t kDataValueTypeMask = 0x7F;

// Bounds of an image being checked before relocation, and a budget of values
// to visit, so that constant collections that share or nest each other
// cannot make the check run away.
struct VrnScriptImageCheck {
    static constexpr uint32_t kMaxValues = 1u << 20;
    static constexpr int kMaxDepth = 32;

    const uint8_t* image = nullptr;
    uint32_t size = 0;
    uint32_t valuesLeft = kMaxValues;
    int depth = 0;
    const char* error = nullptr; // the first reason for refusal

    bool Fail(const char* reason)
    {
        if (error == nullptr)
            error = reason;
        return false;
    }
    // Whether `bytes` bytes at `p` lie inside the image.
    bool Contains(const uint8_t* p, uint32_t bytes) const
    {
        return p >= image && static_cast<uint32_t>(p - image) <= size && bytes <= size - static_cast<uint32_t>(p - image);
    }
    // `p` + `offset` when that lies inside the image with `bytes` to spare and
    // at a multiple of `alignment` from the image's start; else null.
    const uint8_t* At(const uint8_t* p, int32_t offset, uint32_t bytes, uint32_t alignment = 1) const
    {
        const int64_t pos = (p - image) + static_cast<int64_t>(offset);
        if (pos < 0 || pos > size || bytes > size - static_cast<uint32_t>(pos) || pos % alignment != 0)
            return nullptr;
        return image + pos;
    }
    // Whether a NUL-terminated text starts at `p` and ends inside the image.
    bool IsText(const uint8_t* p) const
    {
        if (!Contains(p, 1))
            return false;
        for (const uint8_t* end = image + size; p < end; ++p)
            if (*p == 0)
                return true;
        return false;
    }
};
