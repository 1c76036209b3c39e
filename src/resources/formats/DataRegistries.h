#pragma once

#include <cstdint>

#include "platform/ArenaPtr.h"
#include "resources/formats/ChunkRegistry.h"
#include "resources/formats/KViffLoader.h"
#include "resources/formats/LogicDataImage.h"

// The registries of collision data (COLI), raw data blocks (BDAT), logic data
// (LOGC) and trails (TRAL): name hash -> record inside a linked file. Each
// handler checks its payload against the chunk, swaps the fields it knows to
// host order once, and registers; the first registration of a name wins.
// After linking, the fields below are host order; pointers are arena
// addresses inside the payload.

// COLI: the header of a collision library. A collision-mesh image of layout
// version 0x00010002 (CollisionMeshImage.h) is checked whole and swapped to
// host order at link, and refused when it does not hold; after the header of
// any other version the bytes stay as stored.
struct CollisionHeader {
    uint32_t m_nameHash;
    uint32_t m_collisionVersion;
};

// BDAT: u32 count N, then N of these. The bytes stay as stored.
struct DataObject {
    uint32_t m_iName;
    ArenaPtr<const char> m_pName;
    uint32_t m_iSize;
    ArenaPtr<const uint8_t> m_pData;
};
static_assert(sizeof(DataObject) == 16);

// TRAL: a trail's points, four floats each (swapped to host order).
struct TrailPoint {
    float v[4];
};

struct TrailDataHeader {
    uint32_t m_nameHash;
    int32_t m_numPoints;
    ArenaPtr<TrailPoint> m_pPoints;
};
static_assert(sizeof(TrailDataHeader) == 12);

// Each RegisterLibrary: null when the payload was registered (or a record of
// its name was there first, which stays), else why it was refused.
class CollisionDataManager {
public:
    const char* RegisterLibrary(char* data, uint32_t size);
    void UnregisterLibrary(char* data, uint32_t size);
    CollisionHeader* Find(const char* name) const;
    CollisionHeader* Find(uint32_t nameHash) const { return m_collisionData.Find(nameHash); }

private:
    ChunkRegistry<CollisionHeader> m_collisionData;
};

class BinaryDataManager {
public:
    // Refused when the payload does not hold its objects; objects whose name
    // is registered already are skipped.
    const char* RegisterLibrary(char* data, uint32_t size);
    void UnregisterLibrary(char* data, uint32_t size);
    DataObject* Find(uint32_t nameHash) const { return m_binaryData.Find(nameHash); }

private:
    ChunkRegistry<DataObject> m_binaryData;
};

// LOGC: the track's logic data (LogicDataImage.h), checked whole and
// swapped to host order at link; a payload that does not hold is refused.
class LogicDataManager {
public:
    const char* RegisterLibrary(char* data, uint32_t size);
    void UnregisterLibrary(char* data, uint32_t size);
    Viff::LogicData::LogicHeader* Find(const char* name) const;
    Viff::LogicData::LogicHeader* Find(uint32_t nameHash) const { return m_LogicData.Find(nameHash); }

private:
    ChunkRegistry<Viff::LogicData::LogicHeader> m_LogicData;
};

// TRAL: refused when the points do not fit or one is not a finite number.
class TrailDataManager {
public:
    const char* RegisterLibrary(char* data, uint32_t size);
    void UnregisterLibrary(char* data, uint32_t size);
    TrailDataHeader* Find(uint32_t nameHash) const { return m_trailData.Find(nameHash); }

private:
    ChunkRegistry<TrailDataHeader> m_trailData;
};

extern CollisionDataManager g_collisionDataManager;
extern BinaryDataManager g_binaryDataManager;
extern LogicDataManager g_LogicDataManager;
extern TrailDataManager g_TrailDataManager;

// The handlers: each hands its payload to its registry.
template <typename Manager, Manager& registry, uint32_t kId>
class RegistryChunkLoader final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void*, uint32_t) const override;
    void Unlink(char* data, uint32_t dataSize) const override { registry.UnregisterLibrary(data, dataSize); }
};

using CollisionDataLoader = RegistryChunkLoader<CollisionDataManager, g_collisionDataManager, ChunkId("COLI")>;
using BinaryDataLoader = RegistryChunkLoader<BinaryDataManager, g_binaryDataManager, ChunkId("BDAT")>;
using LogicDataLoader = RegistryChunkLoader<LogicDataManager, g_LogicDataManager, ChunkId("LOGC")>;
using TrailDataLoader = RegistryChunkLoader<TrailDataManager, g_TrailDataManager, ChunkId("TRAL")>;

// Says which chunk a handler refused, and why, on the system channel.
void ReportRefusedChunk(uint32_t id, uint32_t dataSize, const char* why);

template <typename Manager, Manager& registry, uint32_t kId>
const char* RegistryChunkLoader<Manager, registry, kId>::Link(char* data, uint32_t dataSize, void*, uint32_t) const
{
    const char* why = registry.RegisterLibrary(data, dataSize);
    if (why != nullptr)
        ReportRefusedChunk(kId, dataSize, why);
    return why;
}
