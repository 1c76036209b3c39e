/*
 * Builds, poses, draws and tears down one placed copy of a render tree. The constructor takes a
 * single zeroed block for matrices, visibility bytes, float streams and child slots, sets the
 * default pose, then connects emitters, cameras, lights and the update list. A pose travels from
 * the local matrices through a world pass, which relies on parents having lower indices than their
 * children, to Render or RenderShadow. Both set ms_pCurrentInstance for the length of the draw and
 * leave it null.
 */
#include "engine/tree/KoRenderInstance.h"

#include <cstring>
#include <new>

#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/light/KoLightManager.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoInstanceUpdateManager.h"
#include "engine/tree/KoNodeStack.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/memory/AppFunctions.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

KoRenderInstance* KoRenderInstance::ms_pCurrentInstance = nullptr;
// While false, neither new nor re-enabled instances add their lights.
bool KoRenderInstance::ms_bAddLights = true;
uint64_t KoRenderInstance::m_mainRenderNumInstances = 0;
uint64_t KoRenderInstance::m_shadowRenderNumInstances = 0;

namespace {

constexpr uint32_t kAlignment = 16;

// Works for any multiple, not just powers of two: 17 rounded to 16 gives 32 / 16 * 16 = 32, and 16
// stays 16.
constexpr uint64_t RoundUp(uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

} // namespace

// Local matrices, world matrices, visibility bytes (rounded up to 16),
// texture matrices, floats, override masks (a word per 32 floats), emitter
// and camera addresses; every matrix array starts 16-byte aligned. A size
// past 32 bits is left at 0, which no allocation serves.
KoRenderInstance::BlockLayout KoRenderInstance::Layout(const KoRenderTree& tree)
{
    // Summed in 64 bits, so that an oversized tree is noticed at the end instead of wrapping. With
    // 3 branches the world matrices start at 192, the visibility bytes at 384 and the texture
    // matrices at 400.
    const uint64_t n = tree.m_uNumBranches;
    const uint64_t f = tree.m_uNoFloatStreams;
    BlockLayout layout{};
    uint64_t at = 64 * n;
    layout.world = static_cast<uint32_t>(at);
    at += 64 * n;
    layout.visibility = static_cast<uint32_t>(at);
    at += RoundUp(n, 16);
    layout.textureMatrices = static_cast<uint32_t>(at);
    at += 48 * uint64_t{tree.m_NumTextureMatrices};
    layout.floats = static_cast<uint32_t>(at);
    at += 4 * f;
    layout.masks = static_cast<uint32_t>(at);
    // 33 floats need (33 + 31) / 32 = 2 mask words.
    at += 4 * ((f + 31) / 32);
    layout.emitters = static_cast<uint32_t>(at);
    at += 4 * uint64_t{tree.m_uNumEmitters};
    layout.cameras = static_cast<uint32_t>(at);
    at += 4 * uint64_t{tree.m_uNumCameras};
    at = RoundUp(at, kAlignment);
    layout.size = at <= 0xFFFFFFF0u ? static_cast<uint32_t>(at) : 0;
    return layout;
}

// Without its block the instance returns early with null array pointers. The destructor copes with
// that state, and CreateInstance deletes such an instance.
KoRenderInstance::KoRenderInstance(const KoRenderTree* pTree, unsigned int uIntanceNameHash, bool bUseUpdateManager)
    : m_platformInstanceData(pTree), m_pTree(pTree), m_bCamFacingDirty(1), m_bOverrideMatrix(0), m_bMyLightsHaveBeenAdded(0),
      m_bSkinMatricesCalculated(0)
{
    const KoRenderTree& tree = *pTree;
    m_uNameHash = uIntanceNameHash != 0 ? uIntanceNameHash : tree.GetRootHash();

    const BlockLayout layout = Layout(tree);
    auto* block = static_cast<uint8_t*>(layout.size != 0 ? AppFunctions::Aligned_Allocate(kAlignment, layout.size)
                                                         : nullptr);
    if (block == nullptr)
        return;
    // The zeros matter: emitter and camera slots start out null, and clear override masks let
    // animation drive every float.
    std::memset(block, 0, layout.size);
    m_pLocalMatrices = reinterpret_cast<KoMatrix44*>(block);
    m_pWorldMatrices = reinterpret_cast<KoMatrix44*>(block + layout.world);
    m_pVisibilityFlags = block + layout.visibility;
    // Arrays the tree has no use for keep a null pointer, which later code tests instead of the
    // count.
    if (tree.m_NumTextureMatrices > 0)
        m_pTextureMatrices = reinterpret_cast<KoRenderTextureMatrix*>(block + layout.textureMatrices);
    if (tree.m_uNoFloatStreams > 0) {
        m_pFloatAnimData = reinterpret_cast<float*>(block + layout.floats);
        m_pFloatOverideMasks = reinterpret_cast<uint32_t*>(block + layout.masks);
        std::memcpy(m_pFloatAnimData, tree.m_pDefaultAnimFloats.get(), 4 * tree.m_uNoFloatStreams);
    }
    if (tree.m_uNumEmitters > 0)
        m_ppEmitterInstances = reinterpret_cast<ArenaPtr<KoEmitterInstance>*>(block + layout.emitters);
    if (tree.m_uNumCameras > 0)
        m_ppCameraInstances = reinterpret_cast<ArenaPtr<KoCameraInstance>*>(block + layout.cameras);

    // The world pass needs the local matrices, and the emitters and cameras made further down
    // receive an instance that is already posed.
    tree.CalculateDefaultLocalTransforms(m_pLocalMatrices);
    UpdateWorldTransforms();
    if (m_pTextureMatrices != nullptr)
        tree.CalculateDefaultTextureTransforms(m_pTextureMatrices);
    // Set only after the world pass, which clears the byte of any child whose parent's byte is 0;
    // until here all of them were 0.
    std::memset(m_pVisibilityFlags, kVisAnimated, tree.m_uNumBranches);

    // A slot whose emitter could not be made stays empty.
    for (uint32_t i = 0; i < tree.m_uNumEmitters; ++i)
        m_ppEmitterInstances[i] = tree.CreateEmitterInstance(static_cast<int>(i), this);
    for (uint32_t i = 0; i < tree.m_uNumCameras; ++i) {
        KoCameraInstance* camera = tree.CreateCameraInstance(static_cast<int>(i), this);
        m_ppCameraInstances[i] = camera;
        if (camera != nullptr)
            AppFunctions::RegisterCamera(camera);
    }

    // Must come before the next test, because the number of subtrees found helps decide whether
    // the instance needs a step each frame.
    CollectCameraFacingSubTrees();
    if (bUseUpdateManager && (tree.m_uNumEmitters > 0 || m_uNumCameraFacingSubTrees > 0))
        KoInstanceUpdateManager::Add(this);
    // The flag remembers whether a light group really took the lights, so that Disable and the
    // destructor remove only what was added.
    if (ms_bAddLights && tree.m_uNumLights > 0)
        m_bMyLightsHaveBeenAdded = AddLightsToCurrentGroup() ? 1 : 0;
    // Comes last because the primitives prepare their lists from the finished instance.
    m_platformInstanceData.KoPlatformInstanceDataPostInit(this);
}

// The platform data is a member and so is destroyed after this body: the primitives hear of the
// dying instance when its matrix block is already gone and must not read it.
KoRenderInstance::~KoRenderInstance()
{
    KoInstanceUpdateManager::Remove(this);
    if (m_ppEmitterInstances != nullptr) {
        for (uint32_t i = 0; i < m_pTree->m_uNumEmitters; ++i) {
            if (KoEmitterInstance* emitter = m_ppEmitterInstances[i]; emitter != nullptr) {
                // The manager has to forget the emitter before its memory goes.
                KoEmitterManager::Remove(emitter);
                delete emitter;
            }
        }
    }
    if (m_ppCameraInstances != nullptr) {
        // Each camera unregisters itself.
        for (uint32_t i = 0; i < m_pTree->m_uNumCameras; ++i) {
            delete m_ppCameraInstances[i].get();
        }
    }
    if (m_bMyLightsHaveBeenAdded)
        KoLightManager::RemoveMyLights(this);
    delete[] m_pCameraFacingSubTrees;
    // The local matrices sit at offset 0, so their address is that of the whole block and frees
    // every array in it.
    if (m_pLocalMatrices != nullptr)
        AppFunctions::Aligned_Free(m_pLocalMatrices);
}

// Returns null both when the object finds no memory and when the object exists but is not
// complete, so a caller never receives a half-built instance.
KoRenderInstance* KoRenderTree::CreateInstance(unsigned int uIntanceNameHash, bool bUseUpdateManager) const
{
    void* memory = AppFunctions::Aligned_Allocate(kAlignment, sizeof(KoRenderInstance));
    if (memory == nullptr)
        return nullptr;
    auto* instance = new (memory) KoRenderInstance(this, uIntanceNameHash, bUseUpdateManager);
    if (!instance->IsComplete()) {
        delete instance;
        return nullptr;
    }
    return instance;
}

// The index is not checked: it must be below m_uNumEmitters, as it is in the constructor's loop.
KoEmitterInstance* KoRenderTree::CreateEmitterInstance(int emitterNum, KoRenderInstance* pRenderInstance) const
{
    void* memory = AppFunctions::Aligned_Allocate(kAlignment, sizeof(KoEmitterInstance));
    if (memory == nullptr)
        return nullptr;
    return new (memory) KoEmitterInstance(this, m_ppEmitters.get()[emitterNum], pRenderInstance);
}

KoCameraInstance* KoRenderTree::CreateCameraInstance(int CamNum, KoRenderInstance* pRenderInstance) const
{
    void* memory = AppFunctions::Aligned_Allocate(kAlignment, sizeof(KoCameraInstance));
    if (memory == nullptr)
        return nullptr;
    return new (memory) KoCameraInstance(m_ppCameras.get()[CamNum], pRenderInstance);
}

// False leaves the caller's flag at 0, so a later Enable tries again once a group is current.
bool KoRenderInstance::AddLightsToCurrentGroup()
{
    KoLightGroup* group = KoLightManager::GetCurrentLightGroup();
    if (group == nullptr)
        return false;
    group->AddLights(this);
    return true;
}

// The root takes the placement (or is it, with the override), through a full
// product or an affine one. False for a tree without branches.
bool KoRenderInstance::RootWorld(bool fullProduct)
{
    // New world matrices undo the turn of the camera-facing subtrees, so they have to be turned
    // again before the next draw.
    m_bCamFacingDirty = 1;
    if (m_pTree->m_uNumBranches == 0)
        return false;
    if (m_pWorldTransform == nullptr)
        m_pWorldMatrices[0] = m_pLocalMatrices[0];
    else if (m_bOverrideMatrix)
        m_pWorldMatrices[0] = *m_pWorldTransform;
    else if (fullProduct)
        m_pWorldMatrices[0].SetMul(m_pLocalMatrices[0], *m_pWorldTransform);
    else
        m_pWorldMatrices[0].SetMul3x4(m_pLocalMatrices[0], *m_pWorldTransform);
    return true;
}

// Each child is its local matrix in its parent's frame, parents first.
template <bool kNoParentScale>
void KoRenderInstance::WorldPass()
{
    if (!RootWorld(kNoParentScale))
        return;
    // Read once: the products write only world matrices, but the compiler
    // cannot tell, and would fetch these again for every branch.
    const ArenaPtr<KoBranch>* branches = m_pTree->Branches();
    const uint32_t n = m_pTree->m_uNumBranches;
    const KoMatrix44* local = m_pLocalMatrices;
    KoMatrix44* world = m_pWorldMatrices;
    uint8_t* visible = m_pVisibilityFlags;
    // RootWorld has done branch 0. One sweep is enough because a parent's matrix and visibility
    // are final before its children read them.
    for (uint32_t i = 1; i < n; ++i) {
        const uint16_t p = branches[i]->m_uParent;
        if constexpr (kNoParentScale) {
            // A copy is orthonormalised, so the stored parent keeps its scale. A child 3 units
            // from a parent scaled by 2 ends up 3 units away, not 6.
            KoMatrix44 parent = world[p];
            parent.Orthonormalise();
            world[i].SetMul(local[i], parent);
        } else {
            world[i].SetMul3x4(local[i], world[p]);
        }
        // Hiding spreads down the whole subtree in the same sweep. Only a byte of exactly 0
        // spreads: a branch forced off still carries its override bit. The child's byte is cleared
        // entirely, its own override bits included.
        if (visible[p] == 0)
            visible[i] = 0;
    }
}

void KoRenderInstance::UpdateWorldTransforms() { WorldPass<false>(); }

void KoRenderInstance::UpdateWorldTransformsNoParentScale() { WorldPass<true>(); }

// Refreshes just the listed bones. A bone's parent must come earlier in the list or have a current
// world matrix already, otherwise the bone follows an old pose. Entry 0 is not read, since the
// root is always done first. Visibility is left alone.
void KoRenderInstance::UpdateLogicBonesWorldTranforms(uint32_t uNumBones, const uint32_t* auBoneIndices)
{
    if (!RootWorld(true))
        return;
    const uint32_t n = m_pTree->m_uNumBranches;
    for (uint32_t k = 1; k < uNumBones; ++k) {
        const uint32_t b = auBoneIndices[k];
        if (b == 0 || b >= n)
            continue; // the root is done; a bone the tree lacks is skipped
        m_pWorldMatrices[b].SetMul(m_pLocalMatrices[b], m_pWorldMatrices[m_pTree->GetBranch(b)->m_uParent]);
    }
}

unsigned int KoRenderInstance::GetBranchIndex(unsigned int nameHash) const { return m_pTree->GetBranchIndex(nameHash); }

// One bit says that an override is in force, the other which way it goes. The remaining bits, such
// as the animated state, are untouched, so VOT_AUTO falls back to whatever the animation last set.
// An index past the last branch is ignored.
void KoRenderInstance::SetBranchVisibility(unsigned int index, VisibilityOverideTypes type)
{
    if (index >= m_pTree->m_uNumBranches)
        return;
    uint8_t& byte = m_pVisibilityFlags[index];
    switch (type) {
    case VOT_ALWAYS_OFF:
        byte = static_cast<uint8_t>((byte & ~(kVisOverride | kVisOverrideOn)) | kVisOverride);
        break;
    case VOT_ALWAYS_ON:
        byte |= kVisOverride | kVisOverrideOn;
        break;
    case VOT_AUTO:
        byte &= static_cast<uint8_t>(~(kVisOverride | kVisOverrideOn));
        break;
    }
}

// Sets the branch and everything below it, using the shared node stack. Siblings of the starting
// branch are not touched, because only its children are pushed here.
void KoRenderInstance::SetBranchVisibilityRecursive(int iNodeIndex, VisibilityOverideTypes type)
{
    if (iNodeIndex < 0 || static_cast<uint32_t>(iNodeIndex) >= m_pTree->m_uNumBranches)
        return;
    SetBranchVisibility(static_cast<unsigned int>(iNodeIndex), type);
    gNodeStackTop = 0;
    if (!PushChildren(*m_pTree->GetBranch(static_cast<uint32_t>(iNodeIndex))))
        return;
    while (gNodeStackTop != 0) {
        const uint16_t c = gNodeStack[--gNodeStackTop];
        SetBranchVisibility(c, type);
        const KoBranch& b = *m_pTree->GetBranch(c);
        // Below the start, siblings belong to the subtree and are pushed too. On overflow the
        // stack is already empty, and the branches set so far keep their new setting.
        if (!PushChildren(b) || (b.m_uSibling != kNoBranch && !PushNode(b.m_uSibling)))
            return;
    }
}

// The mask bit makes UpdateAnimFloatArray skip this stream from now on, so the value lasts. Stream
// 37 is bit 5 of word 1.
void KoRenderInstance::SetFloatVal(unsigned int k, float value)
{
    if (k >= m_pTree->m_uNoFloatStreams)
        return;
    m_pFloatOverideMasks[k / 32] |= 1u << (k % 32);
    m_pFloatAnimData[k] = value;
}

// Copies animated values into the streams that have no override. It works in groups of 32 to match
// the mask words, so a group without overrides is a single copy. The source must hold as many
// floats as are copied, indexed like the streams.
void KoRenderInstance::UpdateAnimFloatArray(float* pSrc, unsigned int count)
{
    if (count > m_pTree->m_uNoFloatStreams)
        count = m_pTree->m_uNoFloatStreams;
    for (uint32_t g = 0; g * 32 < count; ++g) {
        uint32_t bits = ~m_pFloatOverideMasks[g];
        const uint32_t inGroup = count - g * 32;
        // Trims the last group: with 40 floats the second group has 8 left and keeps the bits of
        // 0xFF. The test also avoids a shift by 32, which is undefined for a 32-bit value.
        if (inGroup < 32)
            bits &= (1u << inGroup) - 1;
        // A trimmed group can never have all bits set, so this copy does not run past the end.
        if (bits == 0xFFFFFFFFu) {
            std::memcpy(m_pFloatAnimData + g * 32, pSrc + g * 32, 32 * sizeof(float));
            continue;
        }
        for (uint32_t j = 0; j < 32; ++j)
            if ((bits >> j & 1) != 0)
                m_pFloatAnimData[g * 32 + j] = pSrc[g * 32 + j];
    }
}

namespace {

// Each emitter of the instance that could be made.
template <typename Do>
void ForEachEmitter(const KoRenderInstance& instance, Do what)
{
    for (uint32_t i = 0; i < instance.m_pTree->m_uNumEmitters; ++i)
        if (KoEmitterInstance* emitter = instance.m_ppEmitterInstances[i]; emitter != nullptr)
            what(*emitter);
}

} // namespace

void KoRenderInstance::EnableEmitters()
{
    ForEachEmitter(*this, [](KoEmitterInstance& e) { e.m_bEnable = true; });
}

void KoRenderInstance::DisableEmitters()
{
    ForEachEmitter(*this, [](KoEmitterInstance& e) { e.Disable(); });
}

// Calling it twice adds the lights once, because the flag is tested first.
void KoRenderInstance::Enable()
{
    EnableEmitters();
    if (ms_bAddLights && m_pTree->m_uNumLights > 0 && !m_bMyLightsHaveBeenAdded)
        m_bMyLightsHaveBeenAdded = AddLightsToCurrentGroup() ? 1 : 0;
}

void KoRenderInstance::Disable()
{
    DisableEmitters();
    if (m_bMyLightsHaveBeenAdded) {
        KoLightManager::RemoveMyLights(this);
        m_bMyLightsHaveBeenAdded = 0;
    }
}

// Makes this instance follow a branch of another by pointing at its world matrix, not copying it.
// The other instance must therefore outlive the attachment, and its world pass has to run before
// this one's for the two to move together.
bool KoRenderInstance::AttatchToBranch(KoRenderInstance* pInstance, unsigned int branch)
{
    if (pInstance == nullptr || branch >= pInstance->m_pTree->m_uNumBranches)
        return false;
    m_pWorldTransform = &pInstance->m_pWorldMatrices[branch];

    // Is the branch in or below a camera-facing branch of the other?
    const KoRenderTree& other = *pInstance->m_pTree;
    // Climbs from the branch towards the root. A parent index outside the tree ends the climb and
    // means that no camera-facing branch was met.
    uint32_t b = branch;
    while (b < other.m_uNumBranches && (other.GetBranch(b)->m_uBranchFlags & KoBranch::kFacingMask) == 0)
        b = other.GetBranch(b)->m_uParent;
    if (b >= other.m_uNumBranches)
        return true;

    // Then this whole instance follows the other's turn: its root heads the
    // list of subtrees recomputed before it draws.
    bool hasRoot = false;
    // Attaching a second time must not list the root twice.
    for (uint32_t i = 0; i < m_uNumCameraFacingSubTrees; ++i)
        hasRoot = hasRoot || m_pCameraFacingSubTrees[i] == 0;
    if (!hasRoot) {
        auto* list = new (std::nothrow) uint32_t[m_uNumCameraFacingSubTrees + 1];
        if (list == nullptr)
            return false;
        // The old entries move up by one: {4, 9} becomes {0, 4, 9}.
        list[0] = 0;
        if (m_uNumCameraFacingSubTrees > 0)
            std::memcpy(list + 1, m_pCameraFacingSubTrees, 4 * m_uNumCameraFacingSubTrees);
        delete[] m_pCameraFacingSubTrees;
        m_pCameraFacingSubTrees = list;
        ++m_uNumCameraFacingSubTrees;
    }
    // Render uses this link to turn the other instance before this one.
    m_pCamFacingDependancy = pInstance;
    return true;
}

// Steps the emitters, then adds the deletions counted so far to the shared space. The count is
// zeroed so that the next instance in the list does not add them again.
void KoRenderInstance::StaticUpdate(const float fTimeStep)
{
    if (m_pTree != nullptr)
        ForEachEmitter(*this, [fTimeStep](KoEmitterInstance& e) { e.Update(fTimeStep); });
    KoEmitterInstance::ms_spaceLeft += KoEmitterInstance::ms_deletedCount;
    KoEmitterInstance::ms_deletedCount = 0;
}

void KoRenderInstance::Render()
{
    ms_pCurrentInstance = this;
    // The other instance goes first because this one's placement points into its world matrices.
    KoRenderInstance* dependency = m_pCamFacingDependancy;
    if (dependency != nullptr && dependency->m_uNumCameraFacingSubTrees > 0 && dependency->m_bCamFacingDirty)
        dependency->DoUpdateCameraFacing();
    if (m_uNumCameraFacingSubTrees > 0 && m_bCamFacingDirty)
        DoUpdateCameraFacing();
    ++m_mainRenderNumInstances;
    // Emitters with particles are drawn only from the collectors' lists.
    ForEachEmitter(*this, [](KoEmitterInstance& e) {
        if (e.m_uNumParticles == 0)
            return;
        // The whole chain is offered the emitter and the answers are ignored, since no direct draw
        // follows here.
        for (IPrimCollector* c = KoGlobalRenderState::ms_pCurrentPrimCollector; c != nullptr; c = c->m_pNext)
            c->AcceptPrimitive(&e, nullptr);
    });

    // A reference into the shared render state, so the writes below reach it. It is cleared first
    // so that a tree without skinning does not see the palette of the instance drawn before.
    float*& palette = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices;
    palette = nullptr;
    if (const uint32_t entries = m_pTree->m_uNoMatrixWeights; entries > 0) {
        // 96 bytes an entry, rounded to the chip's 32-byte lines.
        const uint64_t bytes = RoundUp(96 * uint64_t{entries}, 32);
        // Three entries take 288 bytes. The limit is tested before the cast to int, so an enormous
        // count is treated as lack of memory instead of becoming a negative size.
        void* block = bytes + 32 <= 0x7FFFFFFF ? KoTempAllocMem1(static_cast<int>(bytes + 32)) : nullptr;
        if (block == nullptr) {
            // No memory for the palette: this instance sits the frame out.
            m_bSkinMatricesCalculated = 1;
            ms_pCurrentInstance = nullptr;
            return;
        }
        // This clears whole 32-byte cache lines; a length that was not a multiple of 32 would wipe
        // bytes beyond the palette.
        DCZeroRange(block, static_cast<uint32_t>(bytes));
        palette = static_cast<float*>(block);
    }
    m_bSkinMatricesCalculated = 0;
    if (GXDrawsRead())
        m_pTree->Render(m_pWorldMatrices, m_pVisibilityFlags);

    ms_pCurrentInstance = nullptr;
    // The next draw may use another camera, so the facing subtrees are marked for a new turn.
    m_bCamFacingDirty = 1;
}

// Draws the world matrices as they stand: no camera-facing turn and no emitters. If the skin
// matrices cannot be made, the shadow is left out, and the current instance is cleared either way.
void KoRenderInstance::RenderShadow()
{
    ++m_shadowRenderNumInstances;
    ms_pCurrentInstance = this;
    if (GenerateShadowSkinMatrices())
        m_pTree->RenderShadow(m_pWorldMatrices, m_pVisibilityFlags);
    ms_pCurrentInstance = nullptr;
}
