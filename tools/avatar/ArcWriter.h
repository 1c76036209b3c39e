#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes archives (the layout is drawn in src/platform/rfl/ARC.h) and the
// avatar library's resource, the one member of its archive.

struct ArcMember {
    std::string name;
    std::vector<uint8_t> data;
};

// The file: header, member table, names, then each member's data 32-byte
// aligned, padded to a multiple of 32 bytes.
std::vector<uint8_t> WriteArc(const std::vector<ArcMember>& members);

// Where the parts of a file WriteArc made lie, for tests that damage them.
inline constexpr uint32_t kArcMemberTable = 12;
inline uint32_t ArcMemberOffset(uint32_t index) { return kArcMemberTable + 12 * index; }

// The library's resource: its header, and nothing the stand-in needs more.
std::vector<uint8_t> MakeAvatarResource();

// The library's archive as the disc holds it: the resource under the member
// name the library asks for.
std::vector<uint8_t> MakeAvatarArchive();
