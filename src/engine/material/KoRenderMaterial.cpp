/*
 * Answers queries about a material's textures and animated floats, and programs the GX texture
 * coordinate generators for drawing. A generator either passes on texture coordinates, through an
 * instance matrix if there is one, or turns a normal, binormal or tangent into coordinates through
 * fixed matrix slots. The choice depends on KoRenderInstance::ms_pCurrentInstance, which therefore
 * has to be set before the matrix functions are called.
 */
#include "engine/material/KoRenderMaterial.h"

#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

namespace {

constexpr uint8_t kNoMatrix = 0xFF;

// indices has an entry for each of eight generators, with 0xFF for one that has no matrix. The
// null and range tests must come before the read.
bool HasInstanceMatrix(unsigned int i, const unsigned char* indices)
{
    const KoRenderInstance* instance = KoRenderInstance::ms_pCurrentInstance;
    return indices != nullptr && i < 8 && indices[i] != kNoMatrix && instance != nullptr &&
           instance->m_pTextureMatrices != nullptr;
}

GXTexCoordID Coord(unsigned int generator) { return static_cast<GXTexCoordID>(GX_TEXCOORD0 + generator); }

void SetInViewSpace(unsigned int generator, GXTexGenSrc source)
{
    // Only selects GX_TEXMTX9 and GX_PTTEXMTX19, whose contents must be loaded separately. GX_TRUE
    // normalises the vector between the two matrices, so scale in the first does not shift the
    // coordinates.
    if (generator < GX_MAX_TEXCOORD)
        GXSetTexCoordGen2(Coord(generator), GX_TG_MTX3x4, source, GX_TEXMTX9, GX_TRUE, GX_PTTEXMTX19);
}

} // namespace

KoRenderTexture* KoRenderMaterial::GetTexture(int index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_uNumTextures)
        return nullptr;
    return m_ppTextures.get()[index];
}

bool KoRenderMaterial::ForAllTextures(ITextureCallBack& callback) const
{
    for (uint32_t i = 0; i < m_uNumTextures; ++i)
        if (!callback.Apply(m_ppTextures.get()[i]))
            return false;
    return true;
}

float KoRenderMaterial::GetFloat(uint32_t id, const KoRenderInstance* instance) const
{
    if (instance == nullptr)
        return m_animData.GetValue(id, nullptr, 0);
    return m_animData.GetValue(id, instance->m_pFloatAnimData, instance->m_pTree->m_uNoFloatStreams);
}

void KoRenderMaterial::SetTexturePTMatrix(unsigned int i, unsigned int& counter, const unsigned char* indices)
{
    if (i >= GX_MAX_TEXCOORD)
        return;
    const auto source = static_cast<GXTexGenSrc>(GX_TG_TEX0 + i);
    if (!HasInstanceMatrix(i, indices)) {
        GXSetTexCoordGen2(Coord(i), GX_TG_MTX2x4, source, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        return;
    }
    // A post matrix takes three rows, so a counter of 2 selects GX_PTTEXMTX0 + 6, which is
    // GX_PTTEXMTX2. The counter goes up only when a matrix is used, and the caller has to carry it
    // from generator to generator so that each gets its own slot.
    const uint32_t post = GX_PTTEXMTX0 + 3 * counter++;
    GXSetTexCoordGen2(Coord(i), GX_TG_MTX2x4, source, GX_IDENTITY, GX_FALSE, post);
    // The hardware fetches the matrix by index, so the texture matrix array must already point at
    // the current instance's matrices.
    GXLoadTexMtxIndx(indices[i], post, GX_MTX3x4);
}

void KoRenderMaterial::SetTextureNormalMapMatrix(unsigned int i)
{
    // Null indices force the identity path, which leaves the counter alone, hence the throwaway
    // variable. Three generators in a row are taken: i = 2 uses 2, 3 and 4.
    unsigned int unused = 0;
    SetTexturePTMatrix(i, unused, nullptr);
    SetInViewSpace(i + 1, GX_TG_BINRM);
    SetInViewSpace(i + 2, GX_TG_TANGENT);
}

void KoRenderMaterial::SetDiffuseTextureMatrix(unsigned int g) { SetInViewSpace(g, GX_TG_NRM); }

void KoRenderMaterial::SetTextureSphereMatrix(unsigned int i, unsigned int&, const unsigned char* indices, bool)
{
    if (!HasInstanceMatrix(i, indices))
        SetDiffuseTextureMatrix(i);
}
