#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "foundation/maths/KoVector3.h"

struct KoRenderForest;

// The track's precomputed visibility, chunk "PVD4". It is used in place as
// stored: big-endian, every table named by its offset from the chunk's first
// byte. The loader checks the whole chunk before the manager reads a word of
// it, and nothing in it is ever rewritten, so a chunk linked twice reads
// the same.
//
// Lists per camera volume: block b of the list table (four offsets) belongs
// to camera volume b - 1, block 0 to a camera in no volume.
struct VisVolumes_t {
    BEU32 m_volumeQty;
    BEU32 m_pVolumes; // offset of m_volumeQty Volume_t
};

struct VisData_t {
    BEU32 m_staticTreeQty;   // S: instances [0, S)
    BEU32 m_skydomeTreeQty;  // K: [S, S + K)
    BEU32 m_animatedTreeQty; // A: [S + K, S + K + A)
    BEU32 m_totalTreeQty;    // T; the rest are drawn always. 0: no visibility data
    BEU32 m_pVolumeVisDataPtrs; // offset of 4 x (C + 1) list offsets
    BEU32 m_pTreeHashes;        // offset of T tree name hashes, in instance order
    VisVolumes_t m_cameraVolumes;
    VisVolumes_t m_itemVolumes;
};
static_assert(sizeof(VisData_t) == 0x28);

// An oriented box: axis k is (m_axesXs[k], m_axesYs[k], m_axesZs[k]), the
// half-length along it m_extents[k]. The fourth floats are padding.
struct Volume_t {
    BEFloat m_axesXs[4];
    BEFloat m_axesYs[4];
    BEFloat m_axesZs[4];
    BEFloat m_center[4];
    BEFloat m_extents[4];

    KoVector3 Centre() const { return KoVector3(m_center[0], m_center[1], m_center[2]); }
    // A point on a face is inside.
    bool Contains(const KoVector3& point) const
    {
        const KoVector3 d = point - Centre();
        for (int k = 0; k < 3; ++k) {
            const float along = d.x * m_axesXs[k] + d.y * m_axesYs[k] + d.z * m_axesZs[k];
            if (!(along <= m_extents[k] && -along <= m_extents[k]))
                return false;
        }
        return true;
    }
};
static_assert(sizeof(Volume_t) == 80);

namespace VisList {
// The four lists of a block.
enum Entry : uint32_t { kStatic = 0, kSkydome = 1, kAnimatedRuns = 2, kItemRuns = 3, kPerBlock = 4 };
// Static and sky-dome lists are signed 16-bit deltas: per record an
// instance delta, then per mesh branch of that instance's tree the
// primitive deltas, each branch's ended by kEnd; the list ends with kEnd
// where an instance delta would stand.
inline constexpr int16_t kEnd = -32768;
// Run lists are unsigned 16-bit pairs (hidden count, visible count), ended
// by kRunsEnd where a hidden count would stand.
inline constexpr uint16_t kRunsEnd = 0xFFFF;
} // namespace VisList

// Whether a "PVD4" chunk may be used: null when it may, else why not. With
// trees (T above 0) it checks the header's counts (S + K + A within T), the
// tree-hash table, both volume tables (finite floats, axes a frame of unit
// vectors, extents of some room) and the list table
// inside the chunk and 4-byte aligned, every list offset inside the chunk
// and 2-byte aligned, and every run list ended within it. The primitive
// lists can only be walked against the trees, when the instances are made.
const char* CheckVisData(const char* data, uint32_t size);

// Whether every camera and item volume of a checked chunk reaches into the
// box from `low` to `high` (the track's extent): null when each does, else
// which kind does not. A volume away from the track is never used, and the
// camera it was made for finds itself in no volume.
const char* FindVisVolumeAway(const char* data, const KoVector3& low, const KoVector3& high);

// Whether a checked chunk's instances are the track forest's trees: null
// when every tree hash names a tree of `forest` (a built one) and every
// static and sky-dome list walks within those trees' meshes, else why not.
// A tree the forest lacks is never drawn, wherever the camera stands.
const char* FindVisTreeFault(const char* data, uint32_t size, const KoRenderForest& forest);
