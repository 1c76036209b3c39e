#pragma once

#include <cstdint>

#include "engine/tree/KoPlatformInstanceData.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/memory/AppFunctions.h"
#include "platform/ArenaPtr.h"

class KoCamera;
class KoCameraInstance;
class KoEmitterInstance;
struct KoBranch;
struct KoRenderTextureMatrix;
struct KoRenderTree;

// One placed copy of a render tree: the branches' local and world matrices
// and visibility, the animated floats, texture matrices, cameras and
// emitters, and where the whole copy stands (m_pWorldTransform, owned
// elsewhere). Made by KoRenderTree::CreateInstance; the per-branch arrays
// share one allocation.
class KoRenderInstance {
public:
    // A fixed type: callers (scripts) may pass any number, which changes nothing.
    enum VisibilityOverideTypes : uint32_t { VOT_ALWAYS_OFF = 0, VOT_ALWAYS_ON = 1, VOT_AUTO = 2 };

    // Visibility byte of a branch: drawn when the override is active and on,
    // or when it is inactive and the animation shows the branch.
    static constexpr uint8_t kVisAnimated = 0x01;
    static constexpr uint8_t kVisOverride = 0x02;
    static constexpr uint8_t kVisOverrideOn = 0x04;

    struct InstanceListHook {
        KoRenderInstance* m_pNext = nullptr;
        KoRenderInstance* m_pPrev = nullptr;
    };

    // `uIntanceNameHash` 0 takes the root branch's name. Listed for updates
    // (with the flag) when the tree has emitters or camera-facing branches.
    KoRenderInstance(const KoRenderTree* pTree, unsigned int uIntanceNameHash, bool bUseUpdateManager);
    ~KoRenderInstance();
    // Made in the engine's aligned memory by the tree; `delete` returns it.
    static void operator delete(void* p) { AppFunctions::Aligned_Free(p); }
    KoRenderInstance(const KoRenderInstance&) = delete;
    KoRenderInstance& operator=(const KoRenderInstance&) = delete;

    // False when the branch arrays could not be allocated; such an instance
    // must be destroyed at once.
    bool IsComplete() const { return m_pLocalMatrices != nullptr; }

    // World matrices from the local ones, parents first; a parent's hidden
    // byte (0) hides its children.
    void UpdateWorldTransforms();
    // The same with full products and each parent's rotation made
    // orthonormal, so a parent's scale does not reach its children.
    void UpdateWorldTransformsNoParentScale();
    // Only the listed bones (element 0 stands for the root; parents first).
    void UpdateLogicBonesWorldTranforms(uint32_t uNumBones, const uint32_t* auBoneIndices);
    void UpdateLogicBonesWorldTranformsNoParentScale(uint32_t, const uint32_t*) {}

    unsigned int GetBranchIndex(unsigned int nameHash) const;
    // Indices at or past the branch count are ignored.
    void SetBranchVisibility(unsigned int index, VisibilityOverideTypes type);
    // The branch and everything below it (not its siblings).
    void SetBranchVisibilityRecursive(int iNodeIndex, VisibilityOverideTypes type);

    // Float k owned by the game: animation no longer writes it. Past the
    // tree's floats nothing happens.
    void SetFloatVal(unsigned int k, float value);
    // Copies the values the game does not own, at most the tree's floats.
    void UpdateAnimFloatArray(float* pSrc, unsigned int count);

    // Emitters spawn again and the tree's lights join the current group.
    void Enable();
    // Emitters stop spawning (live particles go on) and the lights leave.
    void Disable();
    void EnableEmitters();
    void DisableEmitters();

    // Hangs this instance under branch `branch` of `pInstance`; under a
    // camera-facing branch this instance is recomputed after the other's
    // turn before each draw.
    bool AttatchToBranch(KoRenderInstance* pInstance, unsigned int branch);

    // The per-frame update of a listed instance: its emitters, then the
    // particle records of destroyed emitters go back to the ring.
    void StaticUpdate(const float fTimeStep);

    void Render();
    void RenderShadow();
    void PostAnimationUpdate() {}

    // Fill the current palette in temporary memory for the chip: 3 x 4
    // position and normal matrices (shadow: position only). False when there
    // is no palette to fill.
    bool GenerateSkinMatrices();
    bool GenerateShadowSkinMatrices();

    // Camera-facing subtrees turned toward the current camera.
    void DoUpdateCameraFacing();
    void DoCamFacing(KoCamera* const pCamera, const KoBranch* const pBranch, const KoMatrix44* const pLocal,
                     KoMatrix44* const pWorldMatrix);

    InstanceListHook m_VornListHook_InstanceListHook;
    KoPlatformInstanceData m_platformInstanceData;
    const KoRenderTree* m_pTree;
    KoRenderInstance* m_pNext = nullptr;
    KoMatrix44* m_pLocalMatrices = nullptr;
    KoMatrix44* m_pWorldMatrices = nullptr;
    KoMatrix44* m_pWorldTransform = nullptr;
    uint8_t* m_pVisibilityFlags = nullptr;
    KoRenderTextureMatrix* m_pTextureMatrices = nullptr;
    // Arena addresses, four bytes each as the block's layout has them.
    ArenaPtr<KoEmitterInstance>* m_ppEmitterInstances = nullptr;
    ArenaPtr<KoCameraInstance>* m_ppCameraInstances = nullptr;
    float* m_pFloatAnimData = nullptr;
    uint32_t* m_pFloatOverideMasks = nullptr;
    uint32_t* m_pCameraFacingSubTrees = nullptr;
    KoMatrix44* m_pCamFacingOverrideMatrix = nullptr;
    uint32_t m_uNameHash = 0;
    uint32_t m_uNumCameraFacingSubTrees = 0;
    KoRenderInstance* m_pCamFacingDependancy = nullptr;
    uint32_t m_bCamFacingDirty : 1;
    uint32_t m_bOverrideMatrix : 1;
    uint32_t m_bMyLightsHaveBeenAdded : 1;
    uint32_t m_bSkinMatricesCalculated : 1;

    static KoRenderInstance* ms_pCurrentInstance;
    static bool ms_bAddLights;
    static uint64_t m_mainRenderNumInstances;
    static uint64_t m_shadowRenderNumInstances;

    // The single allocation's size for a tree's counts, and where each array
    // starts in it.
    struct BlockLayout {
        uint32_t world, visibility, textureMatrices, floats, masks, emitters, cameras, size;
    };
    static BlockLayout Layout(const KoRenderTree& tree);

private:
    void CollectCameraFacingSubTrees();
    bool AddLightsToCurrentGroup();
    bool RootWorld(bool fullProduct);
    template <bool kNoParentScale>
    void WorldPass();
};
