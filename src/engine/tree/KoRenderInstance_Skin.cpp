// The skinning palettes of an instance, in per-frame memory for the chip.
#include "engine/camera/KoHWCamera.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "platform/os/OSCache.h"

namespace {

constexpr uint32_t kMatrixFloats = 12; // one 3 x 4 matrix

// Writes M's upper three columns as rows (the chip's column-vector form);
// without `translation` the fourth column is 0 (a normal matrix).
void StoreTransposed(float* out, const KoMatrix44& m, bool translation)
{
    const KoVector4* rows[4] = {&m.m_vRowX, &m.m_vRowY, &m.m_vRowZ, &m.m_vTran};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = c < 3 || translation ? (&rows[c]->x)[r] : 0.0f;
}

// Fills `palette`, `stride` floats an entry: the position matrix, then (with
// normals) the normal matrix. The leading single-weight entries are bones:
// inverse bind × branch world × view. Each later entry blends the position
// matrices of earlier entries.
void FillPalette(const KoRenderTree& tree, const KoMatrix44* world, float* palette, uint32_t stride, bool normals)
{
    const KoMatrix44& view = g_hwCamera.m_matView;
    const KoMatrixWeightInfo* entries = tree.m_pMatrixWeights.get();
    const uint32_t count = tree.m_uNoMatrixWeights;
    uint32_t i = 0;
    for (; i < count && entries[i].m_uNoWeights == 1; ++i) {
        KoMatrix44 m = tree.m_pWeightInversMatrices.get()[i].Get();
        m.Mul(world[entries[i].m_BranchIndexes[0]]);
        m.Mul(view);
        float* out = palette + i * stride;
        StoreTransposed(out, m, true);
        if (normals)
            StoreTransposed(out + kMatrixFloats, m, false);
    }
    for (; i < count; ++i) {
        const KoMatrixWeightInfo& entry = entries[i];
        float* out = palette + i * stride;
        for (int32_t w = 0; w < entry.m_uNoWeights; ++w) {
            const float* source = palette + entry.m_BranchIndexes[w] * stride;
            for (uint32_t k = 0; k < kMatrixFloats; ++k)
                out[k] = w == 0 ? entry.m_Weights[0] * source[k] : out[k] + entry.m_Weights[w] * source[k];
        }
        if (normals)
            for (uint32_t k = 0; k < kMatrixFloats; ++k)
                out[kMatrixFloats + k] = k % 4 == 3 ? 0.0f : out[k];
    }
}

} // namespace

bool KoRenderInstance::GenerateSkinMatrices()
{
    m_bSkinMatricesCalculated = 1;
    float* palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices;
    if (palette == nullptr || m_pTree->m_uNoMatrixWeights == 0)
        return false;
    FillPalette(*m_pTree, m_pWorldMatrices, palette, 2 * kMatrixFloats, true);
    DCStoreRange(palette, m_pTree->m_uNoMatrixWeights * 2 * kMatrixFloats * sizeof(float));
    return true;
}

bool KoRenderInstance::GenerateShadowSkinMatrices()
{
    const uint32_t count = m_pTree->m_uNoMatrixWeights;
    if (count == 0)
        return true;
    // 48 bytes an entry, rounded to the chip's 32-byte lines.
    const uint64_t bytes = (48 * uint64_t{count} + 31) / 32 * 32;
    void* block = bytes <= 0x7FFFFFFF ? KoTempAllocMem1(static_cast<int>(bytes)) : nullptr;
    if (block == nullptr)
        return false;
    DCZeroRange(block, static_cast<uint32_t>(bytes));
    auto* palette = static_cast<float*>(block);
    KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices = palette;
    FillPalette(*m_pTree, m_pWorldMatrices, palette, kMatrixFloats, false);
    DCStoreRange(palette, count * kMatrixFloats * sizeof(float));
    return true;
}
