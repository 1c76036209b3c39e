/*
 * Lays out a script image in one growing buffer: header space, byte code and its strings, function
 * table, data values, globals, file names and script name. Write reserves the room for a table
 * before it appends what the table refers to, and fills in the header last, when the offsets are
 * known. Places are held as offsets and not as pointers, because the buffer may move whenever it
 * grows.
 */
#include "VrnScriptImageWriter.h"

#include <algorithm>
#include <cstring>

#include "ScriptFuzzSeeds.h"
#include "foundation/ByteOrder.h"

namespace {

class Blob {
public:
    std::vector<uint8_t> bytes;

    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    // Rounds up to a multiple of four with zero bytes: 13 becomes 16, and 16 stays.
    void Align4() { bytes.resize((bytes.size() + 3) & ~size_t{3}, 0); }
    uint32_t Reserve(uint32_t n)
    {
        const uint32_t at = Size();
        bytes.resize(bytes.size() + n, 0);
        return at;
    }
    void Put32(uint32_t at, uint32_t v) { StoreBE32(&bytes[at], v); }
    void Put16(uint32_t at, uint16_t v) { StoreBE16(&bytes[at], v); }
    uint32_t Text(const std::string& t)
    {
        // The extra byte is already zero from Reserve and serves as the NUL.
        const uint32_t at = Reserve(static_cast<uint32_t>(t.size()) + 1);
        std::memcpy(&bytes[at], t.data(), t.size());
        return at;
    }
};

constexpr uint32_t kRelocate = 0x80;

// Key order of the VM's maps: type first (the string types as one), then
// value.
uint32_t TypeOf(VrnScriptData::Kind k)
{
    // Indexed by Kind, so the entries must stay in the order of that enum.
    static constexpr uint32_t kTypes[] = {0, 2, 3, 1, 4, 5, 8, 9};
    return kTypes[k];
}

bool KeyLess(const VrnScriptData& a, const VrnScriptData& b)
{
    // Type numbers decide first, so float keys (1) come before int keys (2) whatever their values.
    if (a.kind != b.kind)
        return TypeOf(a.kind) < TypeOf(b.kind);
    switch (a.kind) {
    case VrnScriptData::kInt: return static_cast<int32_t>(a.bits) < static_cast<int32_t>(b.bits);
    case VrnScriptData::kFloat: {
        float x, y;
        std::memcpy(&x, &a.bits, 4);
        std::memcpy(&y, &b.bits, 4);
        return x < y;
    }
    case VrnScriptData::kString: return a.text < b.text;
    default: return a.bits < b.bits;
    }
}

// Writes the 8-byte value at `at`; what it refers to goes to the blob's end.
void EmitValue(Blob& b, uint32_t at, const VrnScriptData& v)
{
    const uint32_t type = TypeOf(v.kind);
    switch (v.kind) {
    case VrnScriptData::kString: {
        const uint32_t text = b.Text(v.text);
        // Stored as a distance from the value itself: a value at 200 with its text at 260 holds
        // 60.
        b.Put32(at, text - at);
        b.Put32(at + 4, type | kRelocate);
        return;
    }
    case VrnScriptData::kArray:
    case VrnScriptData::kMap: {
        std::vector<VrnScriptData> items = v.items;
        const bool map = v.kind == VrnScriptData::kMap;
        // Map items are key and value in turn, so five items make two entries and the odd last one
        // is dropped.
        const uint32_t count = static_cast<uint32_t>(map ? items.size() / 2 : items.size());
        if (map) {
            std::vector<std::pair<VrnScriptData, VrnScriptData>> entries;
            for (uint32_t i = 0; i < count; ++i)
                entries.emplace_back(items[2 * i], items[2 * i + 1]);
            // Entries with equal keys are all kept, in the order given.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& x, const auto& y) { return KeyLess(x.first, y.first); });
            items.clear();
            for (auto& [k, d] : entries) {
                items.push_back(k);
                items.push_back(d);
            }
        }
        b.Align4();
        const uint32_t block = b.Reserve(16);
        // The elements are reserved as one run before any is written, because writing a string or
        // nested collection appends to the buffer and would otherwise split them.
        const uint32_t elements = b.Reserve(static_cast<uint32_t>(items.size()) * 8);
        b.Put32(block, count);
        b.Put32(block + 4, map ? 0 : count);
        // Both places are multiples of four, which leaves bit 0 free for the flag: a distance of 8
        // is stored as 9.
        b.Put32(block + 8, (elements - (block + 8)) | 1);
        b.Put16(block + 12, 0xFFFF);
        b.Put32(at, block - at);
        b.Put32(at + 4, type | kRelocate);
        for (size_t i = 0; i < items.size(); ++i)
            EmitValue(b, elements + static_cast<uint32_t>(i) * 8, items[i]);
        return;
    }
    default:
        b.Put32(at, v.bits);
        b.Put32(at + 4, type);
        return;
    }
}

} // namespace

std::vector<uint8_t> VrnScriptImageWriter::Write() const
{
    Blob b;
    // The header starts as zeros, and words not set at the end stay zero.
    b.Reserve(kCodeOffset);
    std::memcpy(b.bytes.data(), "VRNSCRPT", 8);
    b.bytes.insert(b.bytes.end(), code.begin(), code.end());
    // The strings come straight after the code without padding, so that distances from the code to
    // them hold; the code size in the header leaves them out.
    b.bytes.insert(b.bytes.end(), codeStrings.begin(), codeStrings.end());
    b.Align4();

    // Write is const, so a copy is sorted and the caller's list keeps its order.
    std::vector<Function> sorted = functions;
    std::sort(sorted.begin(), sorted.end(), [](const Function& x, const Function& y) { return x.hash < y.hash; });
    const uint32_t functionTable = b.Reserve(4 + 8 * static_cast<uint32_t>(sorted.size()));
    b.Put32(functionTable, static_cast<uint32_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i) {
        b.Put32(functionTable + 4 + 8 * static_cast<uint32_t>(i), sorted[i].hash);
        b.Put32(functionTable + 8 + 8 * static_cast<uint32_t>(i), static_cast<uint32_t>(sorted[i].offset));
    }

    const uint32_t dataTable = b.Reserve(4 + 8 * static_cast<uint32_t>(data.size()));
    b.Put32(dataTable, static_cast<uint32_t>(data.size()));
    for (size_t i = 0; i < data.size(); ++i)
        EmitValue(b, dataTable + 4 + 8 * static_cast<uint32_t>(i), data[i]);
    // Texts of the data values may end at an odd offset, and the tables that follow hold 32-bit
    // words.
    b.Align4();

    uint32_t globalList = 0;
    if (!globals.empty()) {
        globalList = b.Reserve(4 + 4 * static_cast<uint32_t>(globals.size()));
        b.Put32(globalList, static_cast<uint32_t>(globals.size()));
        for (size_t i = 0; i < globals.size(); ++i)
            b.Put32(globalList + 4 + 4 * static_cast<uint32_t>(i), globals[i]);
    }

    const uint32_t fileList = b.Reserve(4 * static_cast<uint32_t>(files.size()));
    // The name is appended before Put32 looks up its place in the buffer, so growth does no harm.
    for (size_t i = 0; i < files.size(); ++i)
        b.Put32(fileList + 4 * static_cast<uint32_t>(i), b.Text(files[i]));
    const uint32_t name = b.Text(scriptName);
    b.Align4();

    b.Put32(8, b.Size());
    b.Put32(12, kCodeOffset);
    b.Put32(16, static_cast<uint32_t>(code.size()));
    b.Put32(20, functionTable);
    b.Put32(24, dataTable);
    b.Put32(28, globalList);
    b.Put32(32, static_cast<uint32_t>(stackGranularity));
    b.Put32(36, scriptHash);
    b.Put32(40, static_cast<uint32_t>(stackResetOffset));
    b.Put32(44, fileList);
    // A size in bytes and not a count: three files give 12.
    b.Put32(48, 4 * static_cast<uint32_t>(files.size()));
    b.Put32(52, name);
    SaveScriptFuzzSeed("image", b.bytes);
    return b.bytes;
}
