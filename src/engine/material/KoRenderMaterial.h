#pragma once

#include <cstdint>

#include "engine/forest/KoImageTypes.h"
#include "platform/ArenaPtr.h"
#include "platform/gx/GX.h"

struct KoRenderTexture;
class ITextureCallBack;
class KoRenderInstance;

// A surface material (160 bytes in the data image). Float ids 16-19 are the
// diffuse colour, 20-22 the bloom colour; a primitive's gain map names the
// ids that drive its constant colours.
struct KoRenderMaterial {
    // m_uPixelFlags: the material samples a specular lighting map.
    static constexpr uint32_t kSpecularEnvMap = 0x1;

    static constexpr uint32_t kFloatIds = 24;

    KoAnimatedFloatData<25> m_animData;
    GXColor m_Ambient;
    GXColor m_Emissive;       // added to the scene ambient of lit primitives
    int32_t m_BloomTextureID; // -1: no bloom texture
    float m_Power;            // specular power
    uint8_t m_uTextureIDRemap[8];
    uint32_t m_uPixelFlags; // 0x1 specular environment map, 0x10 self-illuminated
    uint32_t m_uVertexFlags;
    uint32_t m_uUnused;
    uint32_t m_uFillType; // 3 multiply, 4 additive, else normal
    uint32_t m_AlphaFlags;
    uint32_t m_uNumTextures;
    ArenaPtr<ArenaPtr<KoRenderTexture>> m_ppTextures;
    ArenaPtr<const char> m_pName;
    uint32_t m_uBackFaceCull; // 2: both faces drawn

    uint32_t GetNumTextures() const { return m_uNumTextures; }
    // The texture at `index`; null when the index is out of range.
    KoRenderTexture* GetTexture(int index) const;
    // Stops at, and returns false for, the first texture the callback refuses.
    bool ForAllTextures(ITextureCallBack& callback) const;

    // Float `id` for `instance` (null: none): the instance's animated value
    // when the id is animated, else the stored one.
    float GetFloat(uint32_t id, const KoRenderInstance* instance) const;

    // Texture-coordinate generators of the material set-up; they only send
    // chip commands, so they can be recorded. `indices` is the primitive's
    // texture-matrix index per texture (null: none); the instance drawn is
    // KoRenderInstance::ms_pCurrentInstance. Generators past the chip's eight
    // are not sent.
    // Generator i: texture coordinates i, through the instance's texture
    // matrix (loaded by index into post-transform matrix `counter`, which
    // advances) when the texture has one.
    static void SetTexturePTMatrix(unsigned int i, unsigned int& counter, const unsigned char* indices);
    // Generator i plain, i + 1 and i + 2 the binormal and tangent in view
    // space for a normal map.
    static void SetTextureNormalMapMatrix(unsigned int i);
    // Generator g: the normal in view space, for the environment maps.
    static void SetDiffuseTextureMatrix(unsigned int g);
    static void SetSpecularTextureMatrix(unsigned int g) { SetDiffuseTextureMatrix(g); }
    // A sphere map on generator i, unless the texture is animated by the
    // instance's texture matrices.
    static void SetTextureSphereMatrix(unsigned int i, unsigned int& counter, const unsigned char* indices, bool unused);
};
static_assert(sizeof(KoRenderMaterial) == 160);
