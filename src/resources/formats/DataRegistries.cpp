/*
 * Links four kinds of chunk payload into name-hash registries and takes them out again. Each
 * RegisterLibrary tests the big-endian payload in place, swaps the words it understands to host
 * order, and registers a pointer into that same payload, so the payload must outlive its
 * registration. Tests come before the swaps because a refused payload returns a reason and is not
 * registered. The matching UnregisterLibrary reads the same fields as host order, so it belongs
 * after a successful link.
 */
#include "resources/formats/DataRegistries.h"

#include <cmath>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkPayload.h"
#include "resources/formats/CollisionMeshImage.h"

// The chunk loaders take these objects as template arguments by reference, so each loader type is
// tied to one registry for the whole program.
CollisionDataManager g_collisionDataManager;
BinaryDataManager g_binaryDataManager;
LogicDataManager g_LogicDataManager;
TrailDataManager g_TrailDataManager;

namespace {

constexpr const char* kDoesNotFit = "its fields do not fit the chunk";

} // namespace

void ReportRefusedChunk(uint32_t id, uint32_t dataSize, const char* why)
{
    // Unpacks the id from its top byte down, so 0x434F4C49 prints as "COLI"; the fifth byte
    // terminates the string for %s.
    const char name[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                          static_cast<char>(id), '\0'};
    DebugTTYPrint(tty::kSystem, "Chunk %s of %u bytes refused: %s\n", name, dataSize, why);
}

// --- COLI ----------------------------------------------------------------------

const char* CollisionDataManager::RegisterLibrary(char* data, uint32_t size)
{
    if (size < sizeof(CollisionHeader))
        return kDoesNotFit;
    const ChunkPayload payload(data, size);
    // The version is read big-endian because nothing has been swapped yet. The mesh check swaps
    // the whole image itself, including these two header words, so swapping them here as well
    // would turn them back.
    if (LoadBE32(data + 4) == Viff::CollisionData::kCollisionMeshVersion) {
        const char* error = nullptr;
        if (!Viff::CollisionData::CheckAndSwapCollisionMesh(payload, &error))
            return error;
    } else {
        // Another layout: only the generic header is known here.
        payload.SwapWord(0);
        payload.SwapWord(4);
    }
    // Both branches leave the first two words in host order, which the hash lookup below relies
    // on.
    auto* header = payload.At<CollisionHeader>(0);
    m_collisionData.Register(header->m_nameHash, header);
    return nullptr;
}

void CollisionDataManager::UnregisterLibrary(char* data, uint32_t size)
{
    if (size < sizeof(CollisionHeader))
        return;
    auto* header = reinterpret_cast<CollisionHeader*>(data);
    m_collisionData.Unregister(header->m_nameHash, header);
}

CollisionHeader* CollisionDataManager::Find(const char* name) const { return m_collisionData.Find(Hash(name)); }

// --- BDAT ----------------------------------------------------------------------

namespace {

// The object count of a BDAT payload, when the objects fit.
bool DataObjectCount(const ChunkPayload& payload, uint32_t count, uint32_t* objects)
{
    // Dividing the space left avoids a product that could wrap: a 52-byte payload holds at most
    // (52 - 4) / 16 = 3 objects. The size test comes first because Size() - 4 would wrap for a
    // shorter payload.
    if (payload.Size() < 4 || count > (payload.Size() - 4) / sizeof(DataObject))
        return false;
    *objects = count;
    return true;
}

} // namespace

const char* BinaryDataManager::RegisterLibrary(char* data, uint32_t size)
{
    const ChunkPayload payload(data, size);
    uint32_t count = 0;
    if (size < 4 || !DataObjectCount(payload, LoadBE32(data), &count))
        return kDoesNotFit;
    // Every object is checked before the first swap, so one bad object refuses the payload with no
    // word changed and no object registered.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + i * static_cast<uint32_t>(sizeof(DataObject));
        uint32_t bytes = 0;
        if (!payload.PointsAtText(at + 4) || !payload.PointerTarget(at + 12, LoadBE32(data + at + 8), 0, false, &bytes))
            return kDoesNotFit;
    }
    payload.SwapWord(0);
    // Only the name hash and the size are swapped; the pointer fields at +4 and +12 are left as
    // they are.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + i * static_cast<uint32_t>(sizeof(DataObject));
        payload.SwapWord(at);
        payload.SwapWord(at + 8);
        auto* object = payload.At<DataObject>(at);
        m_binaryData.Register(object->m_iName, object);
    }
    return nullptr;
}

void BinaryDataManager::UnregisterLibrary(char* data, uint32_t size)
{
    const ChunkPayload payload(data, size);
    uint32_t count = 0;
    // Linking swapped the count, so here it is read in host order, unlike in RegisterLibrary.
    if (size < 4 || !DataObjectCount(payload, payload.HostWord(0), &count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        auto* object = payload.At<DataObject>(4 + i * static_cast<uint32_t>(sizeof(DataObject)));
        m_binaryData.Unregister(object->m_iName, object);
    }
}

// --- LOGC ----------------------------------------------------------------------

const char* LogicDataManager::RegisterLibrary(char* data, uint32_t size)
{
    const char* error = nullptr;
    // The check also does the swap, so the name hash can be read directly once it succeeds.
    if (!Viff::LogicData::CheckAndSwapLogicData(ChunkPayload(data, size), &error))
        return error;
    auto* header = reinterpret_cast<Viff::LogicData::LogicHeader*>(data);
    m_LogicData.Register(header->m_nameHash, header);
    return nullptr;
}

void LogicDataManager::UnregisterLibrary(char* data, uint32_t size)
{
    if (size >= sizeof(Viff::LogicData::LogicHeader)) {
        auto* header = reinterpret_cast<Viff::LogicData::LogicHeader*>(data);
        m_LogicData.Unregister(header->m_nameHash, header);
    }
}

Viff::LogicData::LogicHeader* LogicDataManager::Find(const char* name) const { return m_LogicData.Find(Hash(name)); }

// --- TRAL ----------------------------------------------------------------------

const char* TrailDataManager::RegisterLibrary(char* data, uint32_t size)
{
    if (size < sizeof(TrailDataHeader))
        return kDoesNotFit;
    const ChunkPayload payload(data, size);
    // Read as signed so that a negative count is refused before the casts to unsigned. Bounding it
    // by size / 16 also keeps the byte and float counts computed from it within range.
    const auto numPoints = static_cast<int32_t>(LoadBE32(data + 4));
    uint32_t points = 0;
    // The points lie after the header, so no word is swapped twice.
    if (numPoints < 0 || static_cast<uint32_t>(numPoints) > size / sizeof(TrailPoint) ||
        !payload.PointerTarget(8, static_cast<uint32_t>(numPoints) * sizeof(TrailPoint), sizeof(TrailDataHeader), true,
                               &points))
        return kDoesNotFit;
    // Four floats per point, so 2 points give 8 words to test. They are read big-endian here,
    // ahead of the swap, so a refusal leaves the payload unchanged.
    for (uint32_t i = 0; i < static_cast<uint32_t>(numPoints) * 4; ++i)
        if (!std::isfinite(LoadBEFloat(data + points + i * 4)))
            return "a trail point is not a finite number";
    // The pointer word at offset 8 is not swapped; the points it leads to are, one word at a time.
    payload.SwapWord(0);
    payload.SwapWord(4);
    for (uint32_t i = 0; i < static_cast<uint32_t>(numPoints) * 4; ++i)
        payload.SwapWord(points + i * 4);
    auto* header = payload.At<TrailDataHeader>(0);
    m_trailData.Register(header->m_nameHash, header);
    return nullptr;
}

void TrailDataManager::UnregisterLibrary(char* data, uint32_t size)
{
    if (size >= sizeof(TrailDataHeader)) {
        auto* header = reinterpret_cast<TrailDataHeader*>(data);
        m_trailData.Unregister(header->m_nameHash, header);
    }
}
