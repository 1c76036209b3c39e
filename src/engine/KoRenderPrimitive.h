#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "platform/ArenaPtr.h"

struct KoRenderMaterial;
struct KoRenderVertexStream;

// One TEV stage of a material (40 bytes).
struct HWMaterialPass {
    uint32_t _passflags;
    uint16_t _texID;         // texture map
    uint8_t _uvSet;          // texture coordinate
    uint8_t _reg_Color_CHAN; // colour channel
    uint8_t _matTexID;       // the material texture sampled
    uint8_t _reg_CC[9];      // colour combiner: a, b, c, d, op, bias, scale, clamp, dest
    uint8_t _reg_CA[9];      // alpha combiner, the same
    uint8_t _constAlpha;     // alpha gain id
    uint8_t _constRGB[3];    // colour gain ids
    uint8_t _ind[9];         // indirect: stage, format, bias, matrix, wrap s, wrap t, add, lod, alpha
};
static_assert(sizeof(HWMaterialPass) == 40);

struct HWMaterialIndiectStage {
    uint16_t _tex_map;
    uint8_t _tex_coord;
    uint8_t _scale_S;
    uint8_t _scale_T;
    uint8_t _pad;
};
static_assert(sizeof(HWMaterialIndiectStage) == 6);

// The smallest drawable unit of a mesh (344 bytes in the data image). Fields
// marked run time are written by the engine; the fix-up clears them.
struct KoRenderPrimitive {
    // Primitive flags the fix-up and the walks read.
    static constexpr uint32_t kFlagTextureMatrices = 0x100;
    static constexpr uint32_t kFlagObbValid = 0x10000000;

    uint32_t m_PNMatID;
    uint32_t m_VtxFormat; // GX vertex format 0-7 of the display lists
    uint32_t m_Resrved0;
    uint32_t m_Resrved1;
    uint32_t m_uNumStrips;
    uint32_t m_uNumVertices;
    uint32_t m_RunTimePrimFlags;        // run time
    uint32_t m_nInstanceUseCount;       // run time
    ArenaPtr<uint8_t> m_pMaterialDList; // run time: recorded material list
    uint32_t m_MaterialDListSize;
    ArenaPtr<uint8_t> m_pBloomMaterialDList;
    uint32_t m_BloomMaterialDListSize;
    ArenaPtr<uint8_t> m_pShadowMaterialDList;
    uint32_t m_ShadowMaterialDListSize;
    KoMatrix44Image m_ObbTransform;
    KoVector4Image m_Extents;
    KoVector4Image m_CullSphere;
    uint8_t m_uTextureMatrixIndices[8]; // per material texture; 0xFF none
    ArenaPtr<KoRenderMaterial> m_pMaterial;
    uint32_t m_uNumPasses;
    ArenaPtr<HWMaterialPass> m_pHWMaterialPasses;
    uint32_t m_uNumBloomPasses;
    ArenaPtr<HWMaterialPass> m_pBloomHWMaterialPasses;
    uint32_t m_uNumIndirectStages;
    ArenaPtr<HWMaterialIndiectStage> m_pHWMaterialIndirectStages;
    uint32_t m_uNumIndirectPasses;
    uint8_t m_IndirectPasses[16];
    uint32_t m_uNumDXT1Passes;
    uint8_t m_DXT1Passes[16];
    uint32_t m_uNumBloomDXT1Passes;
    uint8_t m_BloomDXT1Passes[16];
    uint32_t m_StrippedIndexedDisplayListSize;
    ArenaPtr<uint8_t> m_pStrippedIndexedDisplayList;
    uint32_t m_ShadowStrippedIndexedDisplayListSize;
    ArenaPtr<uint8_t> m_pShadowStrippedIndexedDisplayList; // null: casts no shadow
    uint32_t m_BloomStrippedIndexedDisplayListSize;
    ArenaPtr<uint8_t> m_pBloomStrippedIndexedDisplayList; // null: no bloom pass
    ArenaPtr<KoRenderVertexStream> m_pVertexStream;
    uint32_t m_layer;
    uint32_t m_uPrimFlags;
    uint32_t m_pSpecularLightTexture; // not read
    uint32_t m_usedAlphaConsts;       // run time
    uint32_t m_usedColorConsts;       // run time
    uint32_t m_materialColrSource0;   // run time
    uint32_t m_Initialised;           // run time
    uint8_t m_GainIDMap[16];          // 4 registers x RGBA: material float id, 0xFF none
    uint32_t m_HasSkin;
    uint32_t m_uNoBlendWeights;
    uint32_t m_uNumBlendVerts;
    uint32_t m_uBlendDataInstanceOffset;
    ArenaPtr<float> m_pVertexBlendData;     // per blend vertex: base, then one offset per shape
    ArenaPtr<uint32_t> m_blendShapeWeights; // groups of 33 words: a mask, 32 values or indices

    // Frees the recorded material lists, whatever the use count.
    void Cleanup();
};
static_assert(sizeof(KoRenderPrimitive) == 344);
