/*
 * Builds the big-endian chunks of a UI set in memory. Each payload builder writes a table whose
 * pointer fields are still 0 and remembers where they are, then appends the data and patches the
 * fields, so the table stays in one piece with the data behind it. `AddChunk` then frames the
 * payload in the data file and adds a relocation block for it to the second file, one block a
 * chunk in the same order, even when there is nothing to relocate.
 */
#include "UiSetWriter.h"

#include <algorithm>
#include <bit>

#include "BigEndianOut.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"

namespace {

constexpr uint32_t kEndianIndicator = 0x44332211u;

void PutFloat(std::vector<uint8_t>& out, float v) { PutBE32(out, std::bit_cast<uint32_t>(v)); }

// Where a kind keeps its common fields (kNone: it has none).
constexpr uint32_t kNone = ~0u;
struct RecordLayout {
    uint32_t type;
    uint32_t size;
    uint32_t keyframe;
    uint32_t layer;
    uint32_t anchor;
};
// Offsets are bytes from the record's start, and the anchor takes 8 (two floats). `UiObjectRecord`
// does not check them, so a new row must fit its own size: TEXT ends exactly at 60 + 8 = 68. Being
// listed here is also what makes a kind known to the text parser.
constexpr RecordLayout kLayouts[] = {
    {ChunkId("GNRC"), 80, 0, 28, 32}, {ChunkId("GORD"), 40, 0, 28, 32},  {ChunkId("GROP"), 36, 0, 16, 20},
    {ChunkId("HELP"), 28, 0, 16, 20}, {ChunkId("MSGB"), 108, 0, 104, kNone}, {ChunkId("PART"), 52, 4, 40, 44},
    {ChunkId("PNTR"), 20, 0, 8, 12},  {ChunkId("SCIS"), 16, 0, kNone, 8}, {ChunkId("TEXT"), 68, 8, 56, 60},
    {ChunkId("TXTR"), 60, 8, 48, 52},
};

} // namespace

void UiFileWriter::AddChunk(uint32_t id, const ViffPayload& payload)
{
    AddChunk(id, payload.Data(), payload.Relocations());
}

void UiFileWriter::AddChunk(uint32_t id, const std::vector<uint8_t>& payload, const std::vector<uint32_t>& relocations)
{
    // Rounds up to a multiple of 4: a payload of 5 bytes is padded to 8, giving a chunk size of 24
    // and, in the word after it, the true length 5.
    const auto padded = static_cast<uint32_t>((payload.size() + 3) & ~size_t{3});
    PutBE32(m_dat, id);
    PutBE32(m_dat, 16 + padded);
    PutBE32(m_dat, static_cast<uint32_t>(payload.size()));
    PutBE32(m_dat, kEndianIndicator);
    m_dat.insert(m_dat.end(), payload.begin(), payload.end());
    m_dat.resize(m_dat.size() + (padded - payload.size()), 0);

    PutBE32(m_rel, ChunkId("RELO"));
    // 16 bytes of header, 4 for the chunk's id and 8 an entry, with one more for the terminator:
    // two relocations give 16 + 4 + 24 = 44. The next word is the same without the header, 28.
    PutBE32(m_rel, 16 + 4 + static_cast<uint32_t>(relocations.size() + 1) * 8);
    PutBE32(m_rel, static_cast<uint32_t>(4 + (relocations.size() + 1) * 8));
    PutBE32(m_rel, kEndianIndicator);
    PutBE32(m_rel, id);
    for (const uint32_t offset : relocations) {
        PutBE16(m_rel, 1);
        PutBE16(m_rel, 0);
        PutBE32(m_rel, offset);
    }
    // The all-zero entry counted above as the extra one; it is written even for an empty list.
    PutBE32(m_rel, 0);
    PutBE32(m_rel, 0);
}

std::vector<uint8_t> GouraudKeyExtra(const std::array<uint32_t, 4>& corners)
{
    std::vector<uint8_t> out;
    for (const uint32_t rgba : corners)
        PutBE32(out, rgba);
    return out;
}

std::vector<uint8_t> ParticleKeyExtra(const UiParticleKey& key)
{
    // Four integers and eleven floats make the 60 bytes, and the order of the calls is the stored
    // order.
    std::vector<uint8_t> out;
    PutBE32(out, key.type);
    PutBE32(out, key.perSecond);
    PutBE32(out, static_cast<uint32_t>(key.lifetime));
    PutBE32(out, static_cast<uint32_t>(key.decayTime));
    for (const float f : {key.startSize, key.endSize, key.speed, key.gravity, key.drag, key.minVelX, key.minVelY,
                          key.maxVelX, key.maxVelY, key.startRot, key.endRot})
        PutFloat(out, f);
    return out;
}

ViffPayload KeyFramePayload(std::vector<UiKeySetSource> sets)
{
    // Stable, so sets that share a hash keep the order they were given in. The list came by value,
    // so the caller's stays as it was.
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    ViffPayload p;
    p.U32(static_cast<uint32_t>(sets.size()));
    std::vector<uint32_t> keyFields;
    for (const UiKeySetSource& set : sets) {
        p.U32(set.hash);
        keyFields.push_back(p.U32(0));
        // The key count takes the upper 16 bits and the type the lower: 3 keys of type 1 give
        // 0x00030001.
        p.U32(static_cast<uint32_t>(set.keys.size()) << 16 | set.type);
        p.F32(set.width);
        p.F32(set.height);
    }
    // The keys come after the whole table, whose entries are 20 bytes each. `sets` must not be
    // reordered between the two loops, because `keyFields[s]` belongs to `sets[s]`.
    for (size_t s = 0; s < sets.size(); ++s) {
        std::vector<uint8_t> keys;
        for (const UiKeySource& k : sets[s].keys) {
            PutBE32(keys, k.hash);
            PutBE32(keys, k.frame);
            keys.insert(keys.end(), {k.r, k.g, k.b, k.a});
            PutFloat(keys, k.x);
            PutFloat(keys, k.y);
            PutFloat(keys, k.scaleX);
            PutFloat(keys, k.scaleY);
            PutBE16(keys, k.priority);
            PutBE16(keys, k.isOn);
            PutFloat(keys, k.rotation);
            PutFloat(keys, k.z);
            keys.insert(keys.end(), k.extra.begin(), k.extra.end());
        }
        p.PatchPointer(keyFields[s], p.Bytes(keys));
    }
    return p;
}

std::vector<uint8_t> UiObjectRecord(uint32_t type, uint32_t keyframeHash, int32_t layer, float anchorX, float anchorY)
{
    for (const RecordLayout& layout : kLayouts) {
        if (layout.type != type)
            continue;
        // Zeroed first, so the fields a kind has beyond the common ones read as 0 until a caller
        // sets them.
        std::vector<uint8_t> record(layout.size, 0);
        StoreBE32(record.data() + layout.keyframe, keyframeHash);
        if (layout.layer != kNone)
            StoreBE32(record.data() + layout.layer, static_cast<uint32_t>(layer));
        if (layout.anchor != kNone) {
            StoreBEFloat(record.data() + layout.anchor, anchorX);
            StoreBEFloat(record.data() + layout.anchor + 4, anchorY);
        }
        return record;
    }
    return {};
}

ViffPayload ObjectPayload(std::vector<UiObjectSource> objects)
{
    std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    ViffPayload p;
    p.U32(0);
    p.U32(0);
    p.U32(static_cast<uint32_t>(objects.size()));
    std::vector<uint32_t> recordFields;
    for (const UiObjectSource& o : objects) {
        p.U32(o.hash);
        p.U32(o.type);
        recordFields.push_back(p.U32(0));
        p.U32(0);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const UiObjectSource& o = objects[i];
        const uint32_t record = p.Bytes(o.record);
        p.PatchPointer(recordFields[i], record);
        // A group keeps its child count at 28 and the pointer to the child hashes at 32, which is
        // why the record must have 36 bytes before either is patched.
        if (o.type == ChunkId("GROP") && o.record.size() >= 36) {
            std::vector<uint8_t> hashes;
            for (const uint32_t child : o.children)
                PutBE32(hashes, child);
            p.PatchU32(record + 28, static_cast<uint32_t>(o.children.size()));
            p.PatchPointer(record + 32, p.Bytes(hashes));
        }
    }
    return p;
}

ViffPayload ScenePayload(const std::vector<UiSceneSource>& scenes)
{
    // Scenes keep the caller's order; unlike the key-frame and object tables, this one is not
    // sorted.
    ViffPayload p;
    p.U32(static_cast<uint32_t>(scenes.size()));
    std::vector<uint32_t> arrayFields;
    for (const UiSceneSource& s : scenes) {
        p.U32(s.hash);
        p.U32(static_cast<uint32_t>(s.objects.size()));
        p.U32(s.widescreenFlag);
        arrayFields.push_back(p.U32(0));
        p.F32(s.width);
        p.F32(s.height);
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        std::vector<uint8_t> hashes;
        for (const uint32_t object : scenes[i].objects)
            PutBE32(hashes, object);
        p.PatchPointer(arrayFields[i], p.Bytes(hashes));
    }
    return p;
}

UiSetFiles MakeUiSetFiles(const UiFileWriter& common, const UiFileWriter& language)
{
    // Slots 2 and 5, the graphics files, stay empty, which marks them absent.
    UiSetFiles files;
    files[0] = common.Dat();
    files[1] = common.Rel();
    files[3] = language.Dat();
    files[4] = language.Rel();
    return files;
}
