#pragma once

#include <cstdint>

// Archives: several named members in one file, loaded whole into memory and
// read in place. A member is found by its whole name (case matters) and
// handed out as an address and a length inside the loaded file.
//
// The stored file is big-endian, offsets counted from its first byte:
//
//   header (12 bytes)    u32 magic 0x4B415243 ("KARC")
//                        u32 member count, 0 .. 1024
//                        u32 offset of the member table, a multiple of 4
//   member (12 bytes)    u32 offset of the member's name: 1 .. 255 bytes of
//                            text and a zero byte
//                        u32 offset of its data, a multiple of 32
//                        u32 length of its data in bytes
//
// ARCInitHandle checks the whole file first: the table and every name and
// data range inside it, every name terminated in it. The file is never
// written. Two members of the same name: the first is found.

inline constexpr uint32_t kARCMagic = 0x4B415243u;
inline constexpr uint32_t kARCMaxMembers = 1024;
inline constexpr uint32_t kARCHeaderBytes = 12;
inline constexpr uint32_t kARCMemberBytes = 12;
inline constexpr uint32_t kARCMaxNameLength = 255;
inline constexpr uint32_t kARCDataAlignment = 32;

struct ARCHandle {
    const uint8_t* archive; // null: not open
    uint32_t size;
    uint32_t count;
    uint32_t table;
};

struct ARCFileInfo {
    const uint8_t* start; // null: not open
    uint32_t length;
};

// Opens the `size` bytes at `arcStart` as an archive. False, with `reason`
// set when given and the handle emptied, for a file that fails a check.
bool ARCInitHandle(const void* arcStart, uint32_t size, ARCHandle* handle, const char** reason = nullptr);

// Finds the member named `name`; false, with `info` emptied, when there is
// none or the handle is not open.
bool ARCOpen(const ARCHandle* handle, const char* name, ARCFileInfo* info);
void* ARCGetStartAddrInMem(const ARCFileInfo* info);
uint32_t ARCGetLength(const ARCFileInfo* info);
// Forgets the member; false when it was not open.
bool ARCClose(ARCFileInfo* info);
