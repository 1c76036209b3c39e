/*
 * Validates a big-endian chunk of lighting samples, converts it in place for the host and passes
 * it to the sample manager. Link has Check read the whole chunk first, and Swap then uses the
 * counts and offsets without testing them again. The conversion works one way: a converted chunk
 * must not go through PrepareSHData a second time, because its words are no longer big-endian
 * offsets.
 */
#include "track/vis/SHData_ViffLoader.h"

#include <cmath>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "track/nav/NavWaypointSHSample.h"
#include "track/vis/SHSampleManager.h"

using Viff::NavData::NavWaypointSHSample;
using Viff::NavData::NavWaypointSHSampleSet;
using Viff::NavData::SHSamplerData;

namespace {

constexpr uint32_t kHeaderSize = sizeof(SHSamplerData);
constexpr uint32_t kSetSize = sizeof(NavWaypointSHSampleSet);
constexpr uint32_t kSampleSize = sizeof(NavWaypointSHSample);

uint32_t Word(const char* data, uint32_t at) { return LoadBE32(data + at); }

// Whether `count` records of `bytes` each fit at `offset`, at or after
// `from`, 4-byte aligned, without overflowing.
bool Fits(uint32_t offset, uint32_t count, uint32_t bytes, uint32_t from, uint32_t size)
{
    // The bounds test stands before the subtraction, which would wrap for an offset past the end.
    // Dividing the room left avoids the overflow that count * bytes could have: with size 100,
    // offset 40 and 20-byte records, 3 fit and 4 do not.
    return offset >= from && offset % 4 == 0 && offset <= size && count <= (size - offset) / bytes;
}

const char* Check(const char* data, uint32_t size)
{
    if (size < kHeaderSize)
        return "shorter than its header";
    const uint32_t sets = Word(data, 0);
    const uint32_t table = Word(data, 4);
    if (!Fits(table, sets, kSetSize, kHeaderSize, size))
        return "the set table lies outside the chunk";
    uint32_t next = table + sets * kSetSize; // where the next run may start
    for (uint32_t i = 0; i < sets; ++i) {
        const uint32_t samples = Word(data, table + i * kSetSize);
        const uint32_t count = Word(data, table + i * kSetSize + 4);
        if (count == 0) {
            // Swap does not relocate an empty set, so its offset has to be zero already.
            if (samples != 0)
                return "an empty set names samples";
            continue;
        }
        // Each run starts no earlier than the end of the one before, so no sample belongs to two
        // sets and Swap reverses its bytes exactly once.
        if (!Fits(samples, count, kSampleSize, next, size))
            return "a set's samples lie outside the chunk or over another run";
        for (uint32_t k = 0; k < count; ++k) {
            const char* pos = data + samples + k * kSampleSize + offsetof(NavWaypointSHSample, m_vPos);
            for (uint32_t c = 0; c < 3; ++c)
                if (!std::isfinite(LoadBEFloat(pos + 4 * c)))
                    return "a sample's position is not finite";
        }
        next = samples + count * kSampleSize;
    }
    return nullptr;
}

// An offset from the chunk becomes the arena address of its target.
void Address(char* data, uint32_t at)
{
    // The stored word must still be big-endian here. With the chunk at arena address 0x1000, an
    // offset of 0x40 becomes 0x1040, written back in host order.
    const uint32_t address = ToArenaAddress(data) + LoadBE32(data + at);
    std::memcpy(data + at, &address, sizeof address);
}

void Swap(char* data)
{
    const uint32_t sets = Word(data, 0);
    const uint32_t table = Word(data, 4);
    for (uint32_t i = 0; i < sets; ++i) {
        char* set = data + table + i * kSetSize;
        const uint32_t samples = LoadBE32(set);
        const uint32_t count = LoadBE32(set + 4);
        for (uint32_t k = 0; k < count; ++k) {
            char* sample = data + samples + k * kSampleSize;
            // 27 coefficients and two brightnesses, then the padding.
            for (uint32_t h = 0; h < offsetof(NavWaypointSHSample, m_aucPadding); h += 2)
                SwapBE16InPlace(sample + h);
            for (uint32_t w = offsetof(NavWaypointSHSample, m_vPos); w < kSampleSize; w += 4)
                SwapBE32InPlace(sample + w);
        }
        if (count != 0)
            Address(data, table + i * kSetSize);
        SwapBE32InPlace(set + 4);
    }
    SwapBE32InPlace(data);
    Address(data, 4);
}

} // namespace

bool SHData_ViffLoader::PrepareSHData(char* data, uint32_t size, const char** reason)
{
    *reason = Check(data, size);
    if (*reason != nullptr)
        return false;
    Swap(data);
    return true;
}

const char* SHData_ViffLoader::Link(char* data, uint32_t dataSize, void*, uint32_t) const
{
    const char* reason = nullptr;
    if (!PrepareSHData(data, dataSize, &reason)) {
        DebugTTYPrint(tty::kSystem, "Lighting samples of %u bytes refused: %s\n", dataSize, reason);
        return reason;
    }
    SHSampleManager::sm_pInstance->Link(reinterpret_cast<SHSamplerData*>(data));
    return nullptr;
}

void SHData_ViffLoader::Unlink(char* data, uint32_t) const
{
    // The manager recognises the chunk by its address, so this has to be the pointer that Link was
    // given.
    SHSampleManager::sm_pInstance->Unlink(reinterpret_cast<const SHSamplerData*>(data));
}
