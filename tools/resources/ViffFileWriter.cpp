/*
 * Builds chunk payloads and packs them into a chunked file. The payload functions append fields to
 * a ViffPayload, writing zero where a pointer's target is not placed yet and patching it later.
 * ViffPayload records the offset of each pointer field, and ViffFileWriter::AddChunk writes that
 * list as the relocation block behind the chunk. Pointers are offsets from the start of the
 * payload, so a payload does not depend on its place in the file.
 */
#include "ViffFileWriter.h"

#include <bit>

#include "BigEndianOut.h"
#include "foundation/VornHash.h"

namespace {

void Pad4(std::vector<uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

constexpr uint32_t kChunkHeader = 16;
constexpr uint32_t kEndianIndicator = 0x44332211u;

} // namespace

uint32_t ViffPayload::U32(uint32_t value)
{
    const uint32_t at = Size();
    PutBE32(m_bytes, value);
    return at;
}

uint32_t ViffPayload::F32(float value) { return U32(std::bit_cast<uint32_t>(value)); }

uint32_t ViffPayload::Pointer(uint32_t target)
{
    const uint32_t at = U32(target);
    m_relocations.push_back(at);
    return at;
}

uint32_t ViffPayload::Text(const std::string& text)
{
    const uint32_t at = Size();
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
    Pad4(m_bytes);
    return at;
}

// Empty input appends nothing; the returned offset is then that of whatever comes next, or the
// payload's end.
uint32_t ViffPayload::Bytes(const std::vector<uint8_t>& bytes)
{
    const uint32_t at = Size();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    Pad4(m_bytes);
    return at;
}

// Only overwrites: at() throws when the word lies outside what has been appended.
void ViffPayload::PatchU32(uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.at(offset + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Every call lists the field, so patching one twice would list it twice.
void ViffPayload::PatchPointer(uint32_t field, uint32_t target)
{
    PatchU32(field, target);
    m_relocations.push_back(field);
}

void ViffFileWriter::AddChunk(uint32_t id, const ViffPayload& payload)
{
    AddChunk(id, payload.Data(), payload.Relocations());
}

// The block size counts the padding, the payload size does not. A 5-byte payload with one pointer
// gives a block of 16 + 8 = 24 bytes with payload size 5, then a relocation block of 16 + 4 + 8 *
// 2 = 36.
void ViffFileWriter::AddChunk(uint32_t id, const std::vector<uint8_t>& payload,
                              const std::vector<uint32_t>& relocations)
{
    const uint32_t padded = static_cast<uint32_t>((payload.size() + 3) / 4 * 4);
    PutBE32(m_file, id);
    PutBE32(m_file, kChunkHeader + padded);
    PutBE32(m_file, static_cast<uint32_t>(payload.size()));
    PutBE32(m_file, kEndianIndicator);
    m_file.insert(m_file.end(), payload.begin(), payload.end());
    Pad4(m_file);

    // Header, the chunk's id, one entry per field and the ending entry.
    PutBE32(m_file, kViffRelocationBlockId);
    PutBE32(m_file, kChunkHeader + 4 + 8 * static_cast<uint32_t>(relocations.size() + 1));
    PutBE32(m_file, 0);
    PutBE32(m_file, kEndianIndicator);
    PutBE32(m_file, id);
    for (uint32_t offset : relocations) {
        // An entry is the word 1 and the field's offset; two zero words end the list.
        PutBE32(m_file, 1);
        PutBE32(m_file, offset);
    }
    PutBE32(m_file, 0);
    PutBE32(m_file, 0);
}

// All 16-byte entries come first so that they form one array, and names and images follow. With
// two forests the entries are at 4 and 20 and the first name is at 36.
ViffPayload ForestLibraryPayload(const std::vector<ForestSource>& forests)
{
    ViffPayload p;
    p.U32(static_cast<uint32_t>(forests.size()));
    std::vector<uint32_t> headers;
    for (const ForestSource& f : forests) {
        headers.push_back(p.U32(Hash(f.name.c_str())));
        p.U32(0); // m_pName
        p.U32(0); // m_pForest
        p.U32(f.gpuOffset);
    }
    for (size_t i = 0; i < forests.size(); ++i) {
        // The text is appended as the argument is evaluated, so its offset is known when the field
        // is patched.
        p.PatchPointer(headers[i] + 4, p.Text(forests[i].name));
        p.PatchPointer(headers[i] + 8, p.Bytes(forests[i].image));
    }
    return p;
}

ViffPayload CollisionPayload(const std::string& name, uint32_t version, const std::vector<uint8_t>& rest)
{
    ViffPayload p;
    p.U32(Hash(name.c_str()));
    p.U32(version);
    p.Bytes(rest);
    return p;
}

// Same two passes as ForestLibraryPayload, with the name pointer at +4, the unpadded size at +8
// and the data pointer at +12.
ViffPayload BinaryDataPayload(const std::vector<DataObjectSource>& objects)
{
    ViffPayload p;
    p.U32(static_cast<uint32_t>(objects.size()));
    std::vector<uint32_t> headers;
    for (const DataObjectSource& o : objects) {
        headers.push_back(p.U32(Hash(o.name.c_str())));
        p.U32(0); // m_pName
        p.U32(static_cast<uint32_t>(o.bytes.size()));
        p.U32(0); // m_pData
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        p.PatchPointer(headers[i] + 4, p.Text(objects[i].name));
        p.PatchPointer(headers[i] + 12, p.Bytes(objects[i].bytes));
    }
    return p;
}

namespace {

// Callers pass w as 1 for points and 0 for normals.
void Vector(ViffPayload& p, const std::array<float, 3>& v, float w)
{
    for (float f : v)
        p.F32(f);
    p.F32(w);
}

} // namespace

// The header takes 28 bytes, a trigger 112, an attribute 8 and a locator 80. Two triggers with 3
// and 2 attributes put the triggers at 28, the attributes at 252 and the locators at 292.
ViffPayload LogicPayload(const LogicDataSource& logic)
{
    ViffPayload p;
    p.U32(Hash(logic.name.c_str()));
    p.U32(LogicDataSource::kVersion);
    p.U32(static_cast<uint32_t>(logic.triggers.size()));
    p.U32(static_cast<uint32_t>(logic.locators.size()));
    const uint32_t pointers = p.U32(0);
    p.U32(0);
    p.U32(0);
    // Size() is the target because the triggers are appended next. Without triggers the field
    // stays zero and is not listed for relocation.
    if (!logic.triggers.empty())
        p.PatchPointer(pointers, p.Size());
    // Index of a trigger's first attribute in the shared table, in entries rather than bytes:
    // counts of 3 and 2 give 0 and 3.
    uint32_t next = 0;
    for (const LogicTriggerSource& t : logic.triggers) {
        p.U32(Hash(t.name.c_str()));
        p.U32(static_cast<uint32_t>(t.attributes.size()));
        p.U32(next);
        p.U32(t.flags);
        Vector(p, t.position, 1.0f);
        Vector(p, t.normal, 0.0f);
        for (const auto& v : t.vertices)
            Vector(p, v, 1.0f);
        next += static_cast<uint32_t>(t.attributes.size());
    }
    if (logic.attributeTable)
        p.PatchPointer(pointers + 4, p.Size());
    // Must go through the triggers in the same order as above, or the stored indices would point
    // at other triggers' attributes.
    for (const LogicTriggerSource& t : logic.triggers)
        for (const auto& [hash, value] : t.attributes) {
            p.U32(hash);
            p.U32(value);
        }
    if (!logic.locators.empty())
        p.PatchPointer(pointers + 8, p.Size());
    for (const LogicLocatorSource& l : logic.locators) {
        // The order of this list is the stored field order, not the order of declaration in the
        // struct.
        for (uint32_t w : {l.group, l.name, l.meshForest, l.meshTree, l.setup, l.animatedInstance, l.subData, l.flags,
                           l.health})
            p.U32(w);
        for (float f : {l.sequenceStart, l.sequenceInterSpawn, l.playbackSpeed})
            p.F32(f);
        Vector(p, l.position, 1.0f);
        for (float f : l.rotation)
            p.F32(f);
    }
    return p;
}

ViffPayload TrailPayload(const std::string& name, const std::vector<std::array<float, 4>>& points)
{
    ViffPayload p;
    p.U32(Hash(name.c_str()));
    p.U32(static_cast<uint32_t>(points.size()));
    const uint32_t field = p.U32(0);
    const uint32_t first = p.Size();
    for (const auto& point : points)
        for (float v : point)
            p.F32(v);
    // Patched even without points; the pointer then equals the payload's end, 12.
    p.PatchPointer(field, first);
    return p;
}
