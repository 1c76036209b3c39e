#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "platform/ArenaPtr.h"
#include "platform/gx/GX.h"

class KoRenderInstance;
struct KoRenderLightInstance;
struct KoRenderMaterial;
struct KoRenderVertexStream;

// One TEV stage of a material (40 bytes).
struct HWMaterialPass {
    // _passflags: bits 0-2 the constant-alpha register (1-4, 0 none), bits
    // 20-22 the constant-colour register.
    static constexpr uint32_t kAlphaMap = 0x400;
    static constexpr uint32_t kAlphaMapToo = 0x10000;
    static constexpr uint32_t kAlphaGain = 0x20000;
    static constexpr uint32_t kColourGains = 0x800000;
    static constexpr uint32_t kOneColourGain = 0x1000000;
    static constexpr uint32_t kNoAlphaGain = 0x2000000;
    static constexpr uint32_t kNoColourGains = 0x4000000;
    static constexpr uint32_t kIndirect = 0x8000000;

    uint32_t AlphaRegister() const { return _passflags & 7; }
    uint32_t ColourRegister() const { return _passflags >> 20 & 7; }
    bool SamplesAlphaMap() const { return (_passflags & (kAlphaMap | kAlphaMapToo)) != 0; }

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
    static constexpr uint8_t kNone = 0xFF; // an unused texture, texture matrix or gain slot
    // m_uPrimFlags.
    static constexpr uint32_t kFlagNoFog = 0x4;
    static constexpr uint32_t kFlagTextureMatrices = 0x100;
    static constexpr uint32_t kFlagSpecularMaps = 0x200;
    static constexpr uint32_t kFlagGains = 0x400;
    static constexpr uint32_t kFlagLightChannel = 0x800;
    static constexpr uint32_t kFlagBloomTextureGain = 0x1000;
    static constexpr uint32_t kFlagBloomColour = 0x2000;
    static constexpr uint32_t kFlagDiffuseMap = 0x8000;
    static constexpr uint32_t kFlagOneChannel = 0x10000;
    static constexpr uint32_t kFlagDXT1 = 0x20000;
    static constexpr uint32_t kFlagExtraTexIndex = 0x80000;
    static constexpr uint32_t kFlagTransparent = 0x200000;
    static constexpr uint32_t kFlagStaticRigid = 0x400000;
    static constexpr uint32_t kFlagStaticSkinned = 0x800000;
    static constexpr uint32_t kFlagCutOutShadow = 0x1000000;
    static constexpr uint32_t kFlagBlendedPositions = 0x2000000; // set at run time
    static constexpr uint32_t kFlagBloomExtraIndex = 0x4000000;
    static constexpr uint32_t kFlagInstanceGain = 0x8000000; // set at run time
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

    // The material set-up sent to the chip (or recorded). With `force` every
    // state is sent; without, blend and cull only when they differ. The
    // static form also sends the alpha combiners and swap modes.
    void InitHWMaterial(bool forceRenderStates);
    void InitStaticHWMaterial(bool forceRenderStates);
    void InitBloomHWMaterial(bool forceRenderStates);
    void InitShadowHWMaterial(bool forceRenderStates);
    // One more user; the first records the main, bloom and shadow lists.
    void InitHWMaterialDList();
    // What the recorded main list leaves to each instance: constant colours,
    // the instance gain, ambient and the light channel.
    void InitHWMaterial4DList(KoRenderInstance* instance);
    // The current light group's lighting maps into the texture maps the
    // material set-up gives them. The recorded main list holds the maps of
    // the group that was current when it was recorded, and the primitive is
    // shared by every instance of its tree, each lit by its own group.
    void LoadLightingMaps() const;
    // One user less; the last frees the recorded lists.
    void InstanceDying(KoRenderInstance* instance);
    // Frees the recorded material lists, whatever the use count.
    void Cleanup();

    static unsigned int SetupWiiHWLightObjs();
    // Programs no hardware light: lit primitives take the ambient term only.
    static unsigned int InitHWLightObjs(unsigned int count, KoRenderLightInstance* lights, unsigned int mask,
                                        GXColor ambient, float scale);

    // Draws for KoRenderInstance::ms_pCurrentInstance, with the world matrix
    // already on the hardware camera.
    void Render();
    void RenderBloom();
    void RenderShadow();
    static void SetShadowFrontFaceCullMode(bool front);
    // Recomputes the instance's blended positions when a weight changed.
    void BlendVerts(KoRenderInstance* instance);
    // Zero weights and the base positions into the primitive's block.
    void InitBlendData(float* blendBuffer);
    void RenderWireFrame();
    void RenderBBVolume();

    KoRenderMaterial* GetMaterial() const { return m_pMaterial.get(); }
    const HWMaterialPass* Passes() const { return m_pHWMaterialPasses.get(); }
    const HWMaterialPass* BloomPasses() const { return m_pBloomHWMaterialPasses.get(); }
    // The blend block inside an instance's blend buffer.
    float* BlendBlock(float* blendBuffer) const { return blendBuffer + m_uBlendDataInstanceOffset; }

    // Set by the hardware light set-up.
    static GXColor s_SceneAmbient;
    static uint32_t s_lightFlags0;
    // While set, material set-ups add the instance colour-gain stage.
    static bool ms_bInstancedColorGain;
    static GXCullMode ms_ShadowCullMode;

    // Debug filters and isolation (development menus).
    static bool ms_bHideLitPrimitivesEnabled;
    static bool ms_bHideSelfIllumPrimitivesEnabled;
    static bool ms_bHideDXT1PrimitivesEnabled;
    static bool ms_bHideTransparentPrimitivesEnabled;
    static bool ms_bHideTexMatrixPrimitivesEnabled;
    static int ms_PrimNOnlyStart;
    static int ms_PrimNOnlyEnd;
    static int ms_NumPrimRendered;
    static int ms_NumPrims;
    static int ms_NumStrips;
    static int ms_NumVertices;
    static bool ms_bGatherInfo;
    static bool ms_bNumVertsValid;
    static const char* ms_pValidSingleMatName;
    static bool ms_bRenderPrimSphereVolume;
    static bool ms_bRenderPrimWire;
    static GXColor ms_WireColor;
    static GXColor ms_VolumeColor;
    // The debug pad's B button, which suspends isolation while held; set by
    // the application (unset: never held).
    static bool (*ms_pPressedB)();

private:
    template <bool kStatic>
    void MaterialSetUp(bool force);
    void SendInstanceValues(KoRenderInstance* instance);
    void SendGainColours(KoRenderInstance* instance);
    void SendLightChannel();
    void SendChannelMaterialColour(KoRenderInstance* instance);
    void SendAlphaCombiners(const HWMaterialPass* passes, uint32_t count);
    void SendPositionArray(KoRenderInstance* instance);
    bool FilteredOut() const;
    bool IsolatedOut();
    void EndDraw();
};
static_assert(sizeof(KoRenderPrimitive) == 344);
