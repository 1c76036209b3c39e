#include "track/vis/VisData.h"

#include <cmath>
#include <utility>

#include "foundation/ByteOrder.h"

namespace {

// Whether `count` records of `bytes` each fit at `offset`, past the header
// and aligned to `align`, without overflowing.
bool Fits(uint32_t offset, uint64_t count, uint32_t bytes, uint32_t align, uint32_t size)
{
    return offset >= sizeof(VisData_t) && offset % align == 0 && offset <= size && count <= (size - offset) / bytes;
}

// How far an axis's squared length may stray from 1, and two axes' dot
// product from 0.
constexpr float kAxisTolerance = 0.01f;
// A volume narrower than this on an axis holds no camera: every view from
// it would be a view from outside every volume.
constexpr float kLeastExtent = 0.01f;

KoVector3 Axis(const Volume_t& v, int k) { return KoVector3(v.m_axesXs[k], v.m_axesYs[k], v.m_axesZs[k]); }

const char* CheckVolumes(const char* data, uint32_t size, const VisVolumes_t& volumes)
{
    const uint32_t count = volumes.m_volumeQty;
    if (!Fits(volumes.m_pVolumes, count, sizeof(Volume_t), 4, size))
        return "a volume table lies outside the chunk";
    const auto* v = reinterpret_cast<const Volume_t*>(data + volumes.m_pVolumes);
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t k = 0; k < 3; ++k)
            for (const BEFloat* row : {v[i].m_axesXs, v[i].m_axesYs, v[i].m_axesZs, v[i].m_center, v[i].m_extents})
                if (!std::isfinite(row[k].Get()))
                    return "a volume is not finite";
        // Containment measures along the axes: they are a frame, and each
        // extent a half-length along one.
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(Axis(v[i], k).GetLengthSquared().v - 1.0f) > kAxisTolerance ||
                std::fabs(Axis(v[i], k).DotProduct(Axis(v[i], (k + 1) % 3)).v) > kAxisTolerance)
                return "a volume's axes are not a frame of unit vectors";
            if (!(v[i].m_extents[k] >= kLeastExtent))
                return "a volume has no room along an axis";
        }
    }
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

const char* FindVisVolumeAway(const char* data, const KoVector3& low, const KoVector3& high)
{
    const auto& header = *reinterpret_cast<const VisData_t*>(data);
    if (header.m_totalTreeQty == 0)
        return nullptr;
    const std::pair<const VisVolumes_t*, const char*> kinds[] = {
        {&header.m_cameraVolumes, "a camera volume lies away from the track"},
        {&header.m_itemVolumes, "an item volume lies away from the track"}};
    for (const auto& [volumes, why] : kinds) {
        const auto* v = reinterpret_cast<const Volume_t*>(data + volumes->m_pVolumes);
        for (uint32_t i = 0; i < volumes->m_volumeQty; ++i) {
            // The volume's box along the world's axes against the track's.
            const BEFloat* world[3] = {v[i].m_axesXs, v[i].m_axesYs, v[i].m_axesZs};
            const float lows[3] = {low.x, low.y, low.z}, highs[3] = {high.x, high.y, high.z};
            for (int j = 0; j < 3; ++j) {
                float reach = 0.0f;
                for (int k = 0; k < 3; ++k)
                    reach += std::fabs(world[j][k].Get()) * v[i].m_extents[k];
                const float centre = v[i].m_center[j];
                if (!(centre + reach >= lows[j] && centre - reach <= highs[j]))
                    return why;
            }
        }
    }
    return nullptr;
}
