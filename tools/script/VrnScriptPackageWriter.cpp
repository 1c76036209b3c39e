/*
 * Lays out a package in one growing byte buffer and returns it. Write reserves the header and
 * records first, then appends the names and the aligned images, filling in each record's fields as
 * their targets become known. Links are stored as big-endian distances from the field itself, so
 * they hold wherever the package is loaded.
 */
#include "VrnScriptPackageWriter.h"

#include <cstddef>
#include <cstring>

#include "ScriptFuzzSeeds.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

constexpr char kIdent[8] = {'V', 'R', 'N', 'S', 'P', 'A', 'C', 'K'};

// Stores at `field` the offset from the field to `target`.
void PutOffset(std::vector<uint8_t>& bytes, size_t field, size_t target)
{
    // A field at 100 with its target at 160 stores 60. A target before the field gives a negative
    // distance.
    StoreBE32(&bytes[field], static_cast<uint32_t>(static_cast<int32_t>(target) - static_cast<int32_t>(field)));
}

size_t PutText(std::vector<uint8_t>& bytes, const std::string& text)
{
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return at;
}

void Align4(std::vector<uint8_t>& bytes)
{
    // Rounds up to a multiple of four: 13 becomes 16, and 16 stays.
    bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
}

} // namespace

std::vector<uint8_t> VrnScriptPackageWriter::Write() const
{
    constexpr size_t kHeader = sizeof(VrnScriptPackageHeader);
    constexpr size_t kRecord = sizeof(VrnScriptPackageScript);
    const size_t records = kHeader;
    std::vector<uint8_t> bytes(kHeader + scripts.size() * kRecord, 0);

    std::memcpy(bytes.data(), kIdent, sizeof(kIdent));
    PutOffset(bytes, offsetof(VrnScriptPackageHeader, pScripts), records);
    StoreBE32(&bytes[offsetof(VrnScriptPackageHeader, numScripts)], static_cast<uint32_t>(scripts.size()));
    // Taken before any name is appended, so it covers just the header and the records.
    StoreBE32(&bytes[offsetof(VrnScriptPackageHeader, totalHeaderSize)], static_cast<uint32_t>(bytes.size()));
    PutOffset(bytes, offsetof(VrnScriptPackageHeader, pPackageName), PutText(bytes, packageName));

    for (size_t i = 0; i < scripts.size(); ++i) {
        const size_t r = records + i * kRecord;
        StoreBE32(&bytes[r + offsetof(VrnScriptPackageScript, hash)], Hash(scripts[i].name.c_str()));
        PutOffset(bytes, r + offsetof(VrnScriptPackageScript, pName), PutText(bytes, scripts[i].name));
        // The header is at offset 0, so this distance is negative.
        PutOffset(bytes, r + offsetof(VrnScriptPackageScript, pPackageHeader), 0);
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
        Align4(bytes);
        PutOffset(bytes, records + i * kRecord + offsetof(VrnScriptPackageScript, pScript), bytes.size());
        bytes.insert(bytes.end(), scripts[i].image.begin(), scripts[i].image.end());
    }
    Align4(bytes);
    SaveScriptFuzzSeed("package", bytes);
    return bytes;
}
