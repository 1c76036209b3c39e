#include "track/vis/VisData.h"

#include <cmath>

#include "foundation/ByteOrder.h"

namespace {

// Whether `count` records of `bytes` each fit at `offset`, past the header
// and aligned to `align`, without overflowing.
bool Fits(uint32_t offset, uint64_t count, uint32_t bytes, uint32_t align, uint32_t size)
{
    return offset >= sizeof(VisData_t) && offset % align == 0 && offset <= size && count <= (size - offset) / bytes;
}

const char* CheckVolumes(const char* data, uint32_t size, const VisVolumes_t& volumes)
{
    const uint32_t count = volumes.m_volumeQty;
    if (!Fits(volumes.m_pVolumes, count, sizeof(Volume_t), 4, size))
        return "a volume table lies outside the chunk";
    const auto* v = reinterpret_cast<const Volume_t*>(data + volumes.m_pVolumes);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < 3; ++k)
            for (const BEFloat* row : {v[i].m_axesXs, v[i].m_axesYs, v[i].m_axesZs, v[i].m_center, v[i].m_extents})
                if (!std::isfinite(row[k].Get()))
                    return "a volume is not finite";
    return nullptr;
}

// A run list: pairs of counts up to the end mark, all inside the chunk.
bool RunsEnd(const char* data, uint32_t size, uint32_t at)
{
    while (size - at >= 2) {
        if (LoadBE16(data + at) == VisList::kRunsEnd)
            return true;
        if (size - at < 4)
            return false;
        at += 4;
    }
    return false;
}

} // namespace

const char* CheckVisData(const char* data, uint32_t size)
{
    if (size < sizeof(VisData_t))
        return "shorter than its header";
    const auto& header = *reinterpret_cast<const VisData_t*>(data);
    const uint32_t total = header.m_totalTreeQty;
    if (total == 0)
        return nullptr; // no visibility data, nothing else is read
    if (uint64_t{header.m_staticTreeQty} + header.m_skydomeTreeQty + header.m_animatedTreeQty > total)
        return "more static, sky-dome and animated trees than trees";
    if (!Fits(header.m_pTreeHashes, total, 4, 4, size))
        return "the tree-hash table lies outside the chunk";
    for (const VisVolumes_t* volumes : {&header.m_cameraVolumes, &header.m_itemVolumes})
        if (const char* why = CheckVolumes(data, size, *volumes))
            return why;
    const uint64_t entries = (uint64_t{header.m_cameraVolumes.m_volumeQty} + 1) * VisList::kPerBlock;
    if (!Fits(header.m_pVolumeVisDataPtrs, entries, 4, 4, size))
        return "the list table lies outside the chunk";
    for (uint64_t e = 0; e < entries; ++e) {
        const uint32_t list = LoadBE32(data + header.m_pVolumeVisDataPtrs + 4 * e);
        if (list % 2 != 0 || list >= size)
            return "a list lies outside the chunk";
        const auto entry = static_cast<uint32_t>(e % VisList::kPerBlock);
        if ((entry == VisList::kAnimatedRuns || entry == VisList::kItemRuns) && !RunsEnd(data, size, list))
            return "a run list does not end inside the chunk";
    }
    return nullptr;
}
