// Feeds arbitrary model files to the game's chunk loader with the engine's
// forest hooks set, so FORE chunks are checked and built in place, then walks
// what was built, makes, moves, animates, draws and destroys instances of
// every tree, and unlinks it. Input: a big-endian u32 giving the size of
// the .vif part, the .vif bytes, then the graphics companion; each part is
// placed in its own 32-aligned game-heap buffer as the loader places files.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoCurve.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoInstanceUpdateManager.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "platform/gx/GXRenderMode.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

struct Count : ITextureCallBack, IPrimitiveCallBack {
    uint32_t seen = 0;
    bool Apply(KoRenderTexture* t) override { return seen += t->m_flags & 1, true; }
    bool Apply(KoRenderPrimitive*) override { return ++seen, true; }
};

// Draws every primitive of an instance's tree in each pass it has.
struct DrawAll : IPrimitiveCallBack {
    bool Apply(KoRenderPrimitive* p) override
    {
        p->Render();
        if (p->m_pBloomStrippedIndexedDisplayList)
            p->RenderBloom();
        p->RenderShadow();
        return true;
    }
};
// Every clip of the instance's tree played, stepped, drawn and asked for
// logic bones, and decoded at frames outside its range.
void Animate(KoRenderInstance& instance)
{
    const KoRenderTree& tree = *instance.m_pTree;
    uint32_t bones[8];
    const uint32_t count = tree.m_uNumBranches < 8 ? tree.m_uNumBranches : 8;
    for (uint32_t b = 0; b < count; ++b)
        bones[b] = b;
    for (uint32_t k = 0; k < tree.m_uNumAnimations && k < 16; ++k) {
        KoInstanceAnimator animator;
        animator.m_pInstance = &instance;
        if (!animator.PlayAnimation(tree.GetAnimHashName(k), 30.0f, 0.0f, k % 2 == 0 ? 1 : 0, static_cast<float>(k)))
            continue;
        for (int step = 0; step < 3; ++step) {
            animator.Update();
            animator.CalcLogicBonesLocalTransforms(count, bones);
            animator.PrepareForRendering(0.5f);
        }
        const KoAnimation& anim = *animator.GetCurrentAnimation();
        for (float frame : {-7.5f, 1.0e9f, 65535.5f}) {
            KoAnimationDest pose;
            anim.GetBone(pose, &tree, static_cast<uint8_t>(k), frame);
            anim.GetBoneTranslation(pose.translation, &tree, 0, frame);
        }
    }
}

// What the game does with instances of a forest's trees in a frame.
void Instances(const KoRenderForest& forest)
{
    KoTempAllocSetCurrentBuffer(0);
    KoMatrix44 placement = KoMatrix44Constants::IDENTITY();
    KoRenderInstance* last = forest.CreateAutoInstances(true);
    for (KoRenderInstance* i = last; i != nullptr; i = i->m_pNext) {
        const KoRenderTree& tree = *i->m_pTree;
        i->m_pWorldTransform = &placement;
        i->SetBranchVisibilityRecursive(0, KoRenderInstance::VOT_ALWAYS_ON);
        i->UpdateWorldTransformsNoParentScale();
        i->UpdateWorldTransforms();
        if (i->m_pNext != nullptr && i->m_pNext->m_pTree->m_uNumBranches > 0)
            i->AttatchToBranch(i->m_pNext, i->m_pNext->m_pTree->m_uNumBranches - 1);
        for (uint32_t c = 0; c < tree.m_uNumCameras; ++c)
            if (KoCameraInstance* camera = i->m_ppCameraInstances[c]; camera != nullptr)
                camera->PrepareForRendering(0.5f);
        for (uint32_t c = 0; c < tree.m_uNumCurves; ++c)
            tree.m_ppCurves.get()[c]->GetPointOnCurve(0.5f, i);
        Animate(*i);
    }
    KoInstanceUpdateManager::FrameUpdate(0.02f);
    for (KoRenderInstance* i = last; i != nullptr; i = i->m_pNext) {
        i->Render();
        i->GenerateSkinMatrices();
        KoRenderInstance::ms_pCurrentInstance = i;
        if (i->m_pTree->m_uNumBranches > 0)
            g_hwCamera.SetWorldMatrix(i->m_pWorldMatrices[0]);
        DrawAll draw;
        i->m_pTree->ForAllPrimitives(draw);
        KoRenderInstance::ms_pCurrentInstance = nullptr;
        i->RenderShadow();
    }
    KoLightManager::GetAmbientColour();
    while (last != nullptr) {
        KoRenderInstance* next = last->m_pNext;
        delete last;
        last = next;
    }
}

// Everything a game reads of a forest at once: its trees and their walks.
void Read(uint32_t nameHash)
{
    for (uint32_t i = 0;; ++i) {
        ForestHeader* header = g_forestManager.FindForest(nameHash, i);
        if (header == nullptr)
            return;
        KoRenderForest* forest = header->m_pForest;
        Count count;
        forest->ForAllTextures(static_cast<ITextureCallBack&>(count));
        forest->ForAllPrimitives(static_cast<IPrimitiveCallBack&>(count));
        for (uint32_t t = 0; t < forest->m_uNumTrees; ++t) {
            const KoRenderTree* tree = forest->m_ppTrees.get()[t];
            count.seen += tree->GetBranchIndex(tree->GetRootHash()) + tree->GetAnimHashName(0);
        }
        volatile uint32_t sink = count.seen;
        (void)sink;
        Instances(*forest);
    }
}

void StartChip()
{
    constexpr uint32_t kFifoBytes = 64 * 1024;
    GXInit(mem::memalign(32, kFifoBytes), kFifoBytes); // the chip reads game memory only
    WiiRenderMode::SetWiiRenderMode(GXNtsc480IntDf); // the map passes draw in the frame's bottom strip
    DispInitRVLHardwareState();
    Wii_SetupDefaultVertexFormats();
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
// Inputs that exhaust the main heap make it dump every heap, 7.5 MB a time:
// the dumps are named into a folder that does not exist, so none is written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    g_interactiveHeapDumper.m_pPrefix = "no-heap-dumps/interactive";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KViffLoader loader;
    static const bool ready = (RegisterGameChunkHandlers(loader), SetForestHooks(KoForestHooks()),
                               KoTempAllocInit(256 * 1024, 64 * 1024), KoLightManager::Initialise(), StartChip(), true);
    (void)ready;
    if (size < 4 || size > kMaxInput)
        return 0;
    const uint32_t vifSize = LoadBE32(data);
    if (vifSize > size - 4)
        return 0;
    const auto gpuSize = static_cast<uint32_t>(size - 4 - vifSize);
    // Each file in a block of exactly its size, so that a read past it meets
    // the heap's poisoned block tail.
    auto* vif = static_cast<char*>(mem::memalign(32, vifSize));
    auto* vig = static_cast<char*>(mem::memalign(32, gpuSize));
    if (vif != nullptr && vig != nullptr) {
        std::memcpy(vif, data + 4, vifSize);
        std::memcpy(vig, data + 4 + vifSize, gpuSize);
        const KViffFileHandle file{reinterpret_cast<ChunkHeader*>(vif), static_cast<int32_t>(vifSize), vig, gpuSize};
        if (loader.LinkFile(file, "fuzz.vif")) {
            // The names the seeds use.
            for (const char* name : {"rocket_model", "mine_model", "kart_model"})
                Read(Hash(name));
            loader.UnlinkFile(file);
        }
    }
    mem::free(vif);
    mem::free(vig);
    return 0;
}
