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
    uint32_t relocated;           // 0 in the file; once relocated, a mark of this run for this address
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
