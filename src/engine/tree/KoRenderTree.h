#pragma once

#include <cstdint>

#include "engine/forest/KoImageTypes.h"
#include "foundation/BigEndian.h"
#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "platform/ArenaPtr.h"

struct KoBlindData;
struct KoCurve;
struct KoEmitterData;
struct KoLightData;
struct KoRenderMesh;
class KoCameraInstance;
class KoEmitterInstance;
class KoRenderInstance;
class IMaterialCallBack;
class IMeshCallBack;
class IPrimitiveCallBack;
class ITextureCallBack;

class KoAnimation;

inline constexpr uint16_t kNoBranch = 0xFFFF;

// The head of every branch (20 bytes). Children are m_uChild, then its
// m_uSibling chain; a parent's index is below its children's.
struct KoBranch {
    static constexpr uint16_t kFacingMask = 0x03; // camera-facing mode 0-3
    static constexpr uint16_t kMeshBranch = 0x08;
    static constexpr uint16_t kLodBranch = 0x10;

    uint16_t m_uParent;  // kNoBranch for the root
    uint16_t m_uChild;   // first child, or kNoBranch
    uint16_t m_uSibling; // next sibling, or kNoBranch
    uint16_t m_uBranchFlags;
    uint32_t m_uHashValue;
    ArenaPtr<const char> m_pName;
    ArenaPtr<KoBlindData> m_pBlindData; // null: none

    bool IsMesh() const { return (m_uBranchFlags & kMeshBranch) != 0; }
    bool IsLod() const { return (m_uBranchFlags & kLodBranch) != 0; }
};
static_assert(sizeof(KoBranch) == 20);

struct KoMeshBranch : KoBranch {
    ArenaPtr<KoRenderMesh> m_pMesh;
};
static_assert(sizeof(KoMeshBranch) == 24);

// One level of detail (12 bytes).
struct KoLodThreshold {
    float m_fThresholdDistance;     // camera distance up to which the level is used
    ArenaPtr<KoRenderMesh> m_pMesh; // null: nothing drawn at this level
    uint16_t m_uChildBranch;        // subtree drawn with this level, or kNoBranch
    uint16_t m_Padding;
};
static_assert(sizeof(KoLodThreshold) == 12);

// A branch that draws one of several levels (112 bytes). The branches below
// it are reached through the levels' m_uChildBranch, not m_uChild.
struct KoLodBranch : KoBranch {
    uint32_t m_uNumThresholds;
    ArenaPtr<KoLodThreshold> m_pThresholds; // most detailed first
    uint32_t pad;
    KoMatrix44Image m_ObbTransform;
    KoVector4Image m_Extents;

    // The level for the current camera's distance to the branch (corrected
    // for its field of view), or null for nothing drawn.
    KoLodThreshold* GetCurrentLod(const KoMatrix44& branchMatrix) const;

    static bool s_bForceHiLod;                // always the most detailed level
    static uint32_t s_uMinLod;                // no level more detailed than this
    static bool s_bTestLods;                  // a minimum past the levels hides the branch
    static bool ms_bReturnOnlyExistingLODS;   // all levels count, and the last ends at a far limit
};
static_assert(sizeof(KoLodBranch) == 112);

// A collision shape following a branch (120 bytes). The triangles stay as
// stored, big-endian, and m_pTriangles keeps the stored offset.
struct KoCollisionTriangle {
    BEFloat m_A[4], m_B[4], m_C[4];
};
static_assert(sizeof(KoCollisionTriangle) == 48);

struct KoCollisionMesh {
    // The kinds of volume bodies are made of (m_uType); others make none.
    static constexpr uint16_t kSphere = 1;
    static constexpr uint16_t kBox = 2;

    KoMatrix44Image m_OBBTransform;
    KoVector4Image m_Extents;
    KoVector4Image m_Sphere;
    uint32_t m_uHash;
    uint16_t m_uType;
    uint16_t m_uBranchIndex;
    uint32_t m_uNumTriangles;
    ArenaPtr<uint8_t> m_pBlindData; // u32 words as stored
    BEU32 m_pTriangles;    // data-image offset of the KoCollisionTriangle array
    uint32_t m_pad;
};
static_assert(sizeof(KoCollisionMesh) == 120);

// An animated camera of the tree (20 bytes): the pose is branch m_Branch;
// float id 0 is the field of view in degrees.
struct KoCameraData {
    int32_t m_Branch;
    int32_t m_Type;
    float m_FOV; // not read at run time
    KoAnimatedFloatData<2> m_animatedData;
};
static_assert(sizeof(KoCameraData) == 20);

struct KoAnimationEntry {
    ArenaPtr<KoAnimation> m_pAnimData;
    ArenaPtr<const char> m_pAnimName;
    uint32_t m_Hash;
};
static_assert(sizeof(KoAnimationEntry) == 12);

// A named float property of an instance: its index in the instance's floats.
struct StreamOveride {
    uint32_t hash;
    int32_t index;
};
static_assert(sizeof(StreamOveride) == 8);

// One skinning palette entry. The palette opens with entries of one weight
// whose branch index names a bone (each with the next inverse bind matrix);
// later entries blend earlier palette entries.
struct KoMatrixWeightInfo {
    int32_t m_uNoWeights; // 1-4
    uint16_t m_BranchIndexes[4];
    float m_Weights[4];
};
static_assert(sizeof(KoMatrixWeightInfo) == 28);

struct KoTextureTransform {
    float PosU, PosV, Angle, ScaleU, ScaleV;
};
static_assert(sizeof(KoTextureTransform) == 20);

struct KoPlatformInstanceDataInfo {
    uint32_t m_blendShapeBufferSize; // floats of an instance's blend buffer
};

// A 3 x 4 texture matrix as the chip takes it (48 bytes).
struct KoRenderTextureMatrix {
    KoVector4 RowX, RowY, RowZ;
};
static_assert(sizeof(KoRenderTextureMatrix) == 48);

// A hierarchy of named branches with their meshes, levels, lights, cameras,
// emitters, curves, animations and skinning data (116 bytes); per-branch
// arrays are in branch index order.
struct KoRenderTree {
    ArenaPtr<KoBlindData> m_pBlindData;
    uint32_t m_uHashValue; // stored; look-ups use the root branch's hash
    uint32_t m_uNumBranches;
    ArenaPtr<ArenaPtr<KoBranch>> m_ppBranches; // index 0 is the root
    ArenaPtr<KoVector4Image> m_pTranslations;
    ArenaPtr<KoVector4Image> m_pRotations; // quaternions x, y, z, w
    ArenaPtr<KoVector4Image> m_pScales;
    uint32_t m_NumTextureMatrices;
    uint32_t m_uNumCollisionMeshes;
    ArenaPtr<ArenaPtr<KoCollisionMesh>> m_ppCollisionMeshes;
    uint32_t m_uNumLights;
    ArenaPtr<ArenaPtr<KoLightData>> m_ppLights;
    uint32_t m_uNumCameras;
    ArenaPtr<ArenaPtr<KoCameraData>> m_ppCameras;
    uint32_t m_uNumEmitters;
    ArenaPtr<ArenaPtr<KoEmitterData>> m_ppEmitters;
    uint32_t m_uNumCurves;
    ArenaPtr<ArenaPtr<KoCurve>> m_ppCurves;
    ArenaPtr<KoTextureTransform> m_pDefaultTextureTrans;
    uint32_t m_uNumAnimations;
    ArenaPtr<KoAnimationEntry> m_pAnimationEntrys;
    uint32_t m_uNoFloatStreams; // animated float properties of an instance
    ArenaPtr<float> m_pDefaultAnimFloats;
    uint32_t m_uNoSreamOverideIndexes;
    ArenaPtr<StreamOveride> m_pStreamOverideIndexes;
    uint32_t m_uNoMatrixWeights;
    ArenaPtr<KoMatrixWeightInfo> m_pMatrixWeights;
    ArenaPtr<KoMatrix44Image> m_pWeightInversMatrices;
    ArenaPtr<KoPlatformInstanceDataInfo> m_pPlatformInstanceDataInfo;

    // The branch a walk is visiting, kCurrentBranchNone outside walks.
    static constexpr uint32_t kCurrentBranchNone = 0xFFFF;
    static uint32_t ms_uCurrentBranchIndex;

    KoBranch* GetBranch(uint32_t index) const { return m_ppBranches.get()[index]; }
    // The branch table itself, for walks over many branches.
    const ArenaPtr<KoBranch>* Branches() const { return m_ppBranches.get(); }
    // The root branch's name hash; 0 for a tree without branches.
    uint32_t GetRootHash() const;

    // The first branch named `nameHash`, or 0xFFFFFFFF.
    uint32_t GetBranchIndex(uint32_t nameHash) const;
    // The index of the first property named `nameHash`, or -1.
    int GetFloatPropertyIndex(uint32_t nameHash) const;
    // An animation whose type code names no decoder is no animation: the
    // look-ups give null for it.
    KoAnimation* GetAnimByHash(uint32_t hash) const;
    const char* GetAnimNameByHash(uint32_t hash) const;
    KoAnimation* GetAnimByIndex(uint32_t index) const;
    const char* GetAnimNameByIndex(uint32_t index) const;
    // 0xFFFFFFFF when out of range.
    uint32_t GetAnimHashName(uint32_t index) const;

    // Visitor walks over the meshes of the branches and levels. A visit that
    // returns false ends the tree's walk; the walks return true all the same.
    bool ForAllMeshes(IMeshCallBack& callback) const;
    bool ForAllPrimitives(IPrimitiveCallBack& callback) const;
    bool ForAllMaterials(IMaterialCallBack& callback) const;
    bool ForAllTextures(ITextureCallBack& callback) const;
    // Releases the recorded lists of every mesh's primitives.
    void Cleanup();

    // Draw walks over the instance's world matrices and visibility bytes:
    // each visible branch's mesh and chosen level, children of hidden
    // branches too.
    void Render(const KoMatrix44* pWorldMatrices, const unsigned char* pVisibility) const;
    void RenderShadow(const KoMatrix44* pWorldMatrices, const unsigned char* pVisibility) const;

    // A new instance (16-byte aligned, from the engine's aligned memory), or
    // null when the memory cannot be had.
    KoRenderInstance* CreateInstance(unsigned int uIntanceNameHash, bool bUseUpdateManager) const;
    // The camera of element `CamNum` of the camera table following
    // `pRenderInstance`, or null when the memory cannot be had.
    KoCameraInstance* CreateCameraInstance(int CamNum, KoRenderInstance* pRenderInstance) const;
    // The emitter of element `emitterNum` of the emitter table, or null when
    // the memory cannot be had.
    KoEmitterInstance* CreateEmitterInstance(int emitterNum, KoRenderInstance* pRenderInstance) const;

    // One local matrix per branch from its default scale, rotation and
    // translation.
    void CalculateDefaultLocalTransforms(KoMatrix44* out) const;
    // m_NumTextureMatrices matrices from their transforms (the default
    // variant from the tree's own).
    void CalculateTextureTransforms(KoRenderTextureMatrix* out, const KoTextureTransform* in) const;
    void CalculateDefaultTextureTransforms(KoRenderTextureMatrix* out) const;
};
static_assert(sizeof(KoRenderTree) == 116);
