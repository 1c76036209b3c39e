#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "resources/formats/ChunkHeader.h"

struct ViffLoadSet;

// The "OBJS" chunk: object definitions, big-endian, used in place.
//
//   0   Header: next and previous block links (written at link time), u32
//       num_objects
//   12  num_objects x TableEntry (16 bytes), sorted by hash (unsigned)
//   ... the kinds' payload records the entries point at
//
// Payload fields ending in _ptr or _pointer are zero in the file; the kinds
// write the objects their hashes resolve to into them, as arena addresses.
namespace Viff::Object {

struct Header {
    BEArenaPtr<Header> next; // the block after it in its manager's list
    BEArenaPtr<Header> prev;
    BEU32 num_objects;
};
static_assert(sizeof(Header) == 12);

struct TableEntry {
    BEU32 hash;
    BEU32 type; // kind, four characters
    BEArenaPtr<char> index; // the kind's payload record (relocated)
    BEArenaPtr<ViffLoadSet> loadset; // the owning set (written at link time)
};
static_assert(sizeof(TableEntry) == 16);

struct GroupObject {
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 keyframe_ptr;
    BEU32 pointerarea_ptr;
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
    BEU32 num_childobjects;
    BEArenaPtr<BEU32> child_objecthashes; // relocated
};
static_assert(sizeof(GroupObject) == 36);

// The stored record of each kind: its size, and the array of 32-bit words it
// points at, if any (offsets of the count and of the pointer; 0 for none).
struct RecordFormat {
    uint32_t type;
    uint32_t size;
    uint32_t arrayCountOffset;
    uint32_t arrayPointerOffset;
};

inline constexpr RecordFormat kRecordFormats[] = {
    {ChunkId("GNRC"), 80, 0, 0}, {ChunkId("GORD"), 40, 0, 0}, {ChunkId("GROP"), 36, 28, 32},
    {ChunkId("HELP"), 28, 0, 0}, {ChunkId("MSGB"), 108, 0, 0}, {ChunkId("PART"), 52, 0, 0},
    {ChunkId("PNTR"), 20, 0, 0}, {ChunkId("SCIS"), 16, 0, 0}, {ChunkId("TEXT"), 68, 0, 0},
    {ChunkId("TXTR"), 60, 0, 0},
};

inline const RecordFormat* FindRecordFormat(uint32_t type)
{
    for (const RecordFormat& format : kRecordFormats) {
        if (format.type == type)
            return &format;
    }
    return nullptr;
}

} // namespace Viff::Object
