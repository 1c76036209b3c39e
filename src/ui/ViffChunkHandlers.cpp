/*
 * Checks key-frame, object and scene chunks against their own size and relocations, then hands
 * them to the managers that serve them. Each Check proves that the table fits, that no relocation
 * changes a count or kind word, and that every pointer it follows leads to enough room. Link and
 * Unlink for key frames and objects act on g_viff_current_loadset, so the same set must be current
 * for both; scenes go to the global scene manager.
 */
#include "ui/ViffChunkHandlers.h"

#include <cmath>

#include "foundation/ByteOrder.h"
#include "resources/ChunkHeader.h"
#include "ui/CSceneEntry.h"
#include "ui/SceneManager.h"
#include "ui/ViffKeyFrame.h"
#include "ui/ViffLoadSet.h"
#include "ui/ViffObject.h"

namespace {

// `count` records of `recordSize` bytes fit behind `header` bytes.
bool TableFits(uint32_t size, uint32_t header, uint32_t count, uint32_t recordSize)
{
    // Dividing avoids a product that could overflow, and testing the header first keeps the
    // subtraction from wrapping. With size 100, header 4 and 12-byte records, at most 96 / 12 = 8
    // records fit.
    return size >= header && count <= (size - header) / recordSize;
}

bool Refuse(const char** error, const char* reason)
{
    *error = reason;
    // The constant result lets a failed check store its reason and return in one statement.
    return false;
}

constexpr const char* kCountRelocated = "a count or kind word is relocated";

} // namespace

bool KeyFrameLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated,
                           const char** error) const
{
    using Viff::KeyFrame::TableEntry;
    // A chunk too short to hold the count reads as zero entries, and TableFits then refuses it
    // because its size is below the header's.
    const uint32_t count = size >= 4 ? LoadBE32(data) : 0;
    if (!TableFits(size, 4, count, sizeof(TableEntry)))
        return Refuse(error, "key-frame table outside the chunk");
    // Counts are checked as stored: relocation must not change them after.
    if (relocated.Contains(0))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = 4 + i * sizeof(TableEntry);
        if (relocated.Contains(entry + 8))
            return Refuse(error, kCountRelocated);
        // The pointer at entry + 4 must lead to room for all the keys counted in the 16-bit word
        // at entry + 8.
        const uint64_t keys = uint64_t{LoadBE16(data + entry + 8)} * sizeof(Viff::KeyFrame::KeyFrameData);
        if (!relocated.Target(data, size, entry + 4, keys))
            return Refuse(error, "key array outside the chunk");
    }
    return true;
}

void KeyFrameLoader::Link(char* data, uint32_t size) const
{
    g_viff_current_loadset->m_KeyframeManager.RegisterKeyFrameLibrary(reinterpret_cast<Viff::KeyFrame::Header*>(data),
                                                                      size);
}

void KeyFrameLoader::Unlink(char* data, uint32_t) const
{
    g_viff_current_loadset->m_KeyframeManager.UnregisterKeyFrameLibrary(
        reinterpret_cast<Viff::KeyFrame::Header*>(data));
}

bool ObjectLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const
{
    using Viff::Object::TableEntry;
    // The object count is the header's third word, at offset 8.
    const uint32_t count = size >= sizeof(Viff::Object::Header) ? LoadBE32(data + 8) : 0;
    if (!TableFits(size, sizeof(Viff::Object::Header), count, sizeof(TableEntry)))
        return Refuse(error, "object table outside the chunk");
    if (relocated.Contains(8))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = sizeof(Viff::Object::Header) + i * sizeof(TableEntry);
        if (relocated.Contains(entry + 4))
            return Refuse(error, kCountRelocated);
        const Viff::Object::RecordFormat* format = Viff::Object::FindRecordFormat(LoadBE32(data + entry + 4));
        if (format == nullptr)
            continue; // a kind the runtime does not know is never made
        if (!relocated.Target(data, size, entry + 8, format->size))
            return Refuse(error, "object record outside the chunk");
        // A zero offset marks a record format without a hash array, so the record's own bounds are
        // all there is to check.
        if (format->arrayPointerOffset == 0)
            continue;
        // The word is still an offset from the start of the chunk and is used as one below. Target
        // has to accept it first, or the count would be read from outside the data.
        const uint32_t record = LoadBE32(data + entry + 8);
        if (relocated.Contains(record + format->arrayCountOffset))
            return Refuse(error, kCountRelocated);
        // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
        // bits and pass as an empty array.
        const uint64_t bytes = uint64_t{LoadBE32(data + record + format->arrayCountOffset)} * 4;
        if (!relocated.Target(data, size, record + format->arrayPointerOffset, bytes))
            return Refuse(error, "object hash array outside the chunk");
    }
    return true;
}

void ObjectLoader::Link(char* data, uint32_t) const
{
    g_viff_current_loadset->m_ObjectDefManager.RegisterObjectDefLibrary(reinterpret_cast<Viff::Object::Header*>(data));
}

void ObjectLoader::Unlink(char* data, uint32_t) const
{
    g_viff_current_loadset->m_ObjectDefManager.UnregisterObjectDefLibrary(
        reinterpret_cast<Viff::Object::Header*>(data));
}

bool SceneLoader::Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const
{
    using Viff::Scene::TableEntry;
    const uint32_t count = size >= 4 ? LoadBE32(data) : 0;
    if (!TableFits(size, 4, count, sizeof(TableEntry)))
        return Refuse(error, "scene table outside the chunk");
    if (relocated.Contains(0))
        return Refuse(error, kCountRelocated);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* scene = reinterpret_cast<const TableEntry*>(data + 4 + i * sizeof(TableEntry));
        if (relocated.Contains(4 + i * sizeof(TableEntry) + 4))
            return Refuse(error, kCountRelocated);
        const float width = scene->width;
        const float height = scene->height;
        // The test is negated so that NaN, which fails every comparison, is refused along with
        // zero, negative and infinite sizes.
        if (!(width > 0.0f && std::isfinite(width) && height > 0.0f && std::isfinite(height)))
            return Refuse(error, "scene size not positive");
        // The object array's pointer sits 12 bytes into the entry, so the first scene's is at
        // offset 16; two objects need 8 bytes behind it.
        const uint32_t field = 4 + i * sizeof(TableEntry) + 12;
        if (!relocated.Target(data, size, field, uint64_t{scene->num_objects} * 4))
            return Refuse(error, "scene object array outside the chunk");
    }
    return true;
}

void SceneLoader::Link(char* data, uint32_t size) const { g_scene_manager.RegisterSceneLibrary(data, size); }

void SceneLoader::Unlink(char* data, uint32_t) const { g_scene_manager.UnregisterSceneLibrary(data); }

void RegisterViffChunkHandlers(ViffLoader& loader)
{
    loader.RegisterChunkHandler<KeyFrameLoader>(ChunkId("KFRM"));
    loader.RegisterChunkHandler<SceneLoader>(ChunkId("SCNE"));
    loader.RegisterChunkHandler<ObjectLoader>(ChunkId("OBJS"));
}
