// The track's instances and animators, and the animators' preparation per
// frame by what the views see.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "track/vis/VisManager.h"
#include "track/vis/VisRunCursor.h"

namespace {

constexpr uint32_t kAutoAnimation = Hash("Auto");
// Sizes the cursor array in PrepareForRendering, which must hold the largest view count accepted
// there.
constexpr uint32_t kMaxViews = 4;

const char* RootName(const KoRenderTree& tree)
{
    return tree.m_uNumBranches != 0 && tree.GetBranch(0)->m_pName.get() != nullptr ? tree.GetBranch(0)->m_pName.get()
                                                                                     : "none";
}

// Returns null for a missing tree, a failed creation or an incomplete instance, which is deleted
// here. Callers store the null, so later instances keep their index.
KoRenderInstance* Instantiate(const KoRenderTree* tree)
{
    if (tree == nullptr)
        return nullptr;
    KoRenderInstance* instance = tree->CreateInstance(0, false);
    if (instance != nullptr && !instance->IsComplete()) {
        delete instance;
        return nullptr;
    }
    return instance;
}

// A static or sky-dome list read inside the chunk.
struct BoundedList {
    const uint8_t* base;
    uint32_t size;
    uint32_t at; // at most size

    bool Next(int16_t* value)
    {
        // Subtracting cannot wrap while `at` stays within size, which the starting offset must
        // also respect. A single byte left over counts as the end of the chunk.
        if (size - at < 2)
            return false;
        *value = static_cast<int16_t>(LoadBE16(base + at));
        at += 2;
        return true;
    }
};

// One record's primitive runs: each mesh branch's, in branch order, every
// index inside its mesh.
bool RecordFits(BoundedList& list, const KoRenderTree* tree)
{
    // A null tree takes no values from the list, so the next one read is again an instance delta.
    // RenderPVSInstance does the same, and the two walks must stay in step.
    for (uint32_t b = 0; tree != nullptr && b < tree->m_uNumBranches; ++b) {
        if (!tree->GetBranch(b)->IsMesh())
            continue;
        const KoRenderMesh* mesh = static_cast<const KoMeshBranch*>(tree->GetBranch(b))->m_pMesh.get();
        // A branch without a mesh counts as having no primitives, so only an empty run, the end
        // mark alone, fits it.
        const int64_t primitives = mesh != nullptr ? mesh->m_uNumPrimitives : 0;
        int64_t primitive = 0;
        for (int16_t step = 0;;) {
            if (!list.Next(&step))
                return false;
            if (step == VisList::kEnd)
                break;
            // Steps are signed and add up from zero in each branch: 2, 3, -1 name primitives 2, 5
            // and 4, which need a mesh of at least six. The sum is tested after every step,
            // because drawing looks each primitive up without a test.
            primitive += step;
            if (primitive < 0 || primitive >= primitives)
                return false;
        }
    }
    return true;
}

// A whole list: instance records from `instance` on, every instance one of
// the `count` (each of the tree given, or null), up to the end mark.
bool ListFits(BoundedList& list, int64_t instance, const KoRenderTree* const* trees, uint32_t count)
{
    for (int16_t delta = 0;;) {
        if (!list.Next(&delta))
            return false;
        if (delta == VisList::kEnd)
            return true;
        // Each delta counts from the instance before, the first from the starting value passed in.
        // A delta of 0 at the start therefore names that first instance itself.
        instance += delta;
        if (instance < 0 || instance >= count)
            return false;
        if (!RecordFits(list, trees[instance]))
            return false;
    }
}

// Every block's static and sky-dome lists of a checked chunk walk within
// the trees of its instances.
bool ListsFit(const uint8_t* base, uint32_t size, const KoRenderTree* const* trees)
{
    const auto* data = reinterpret_cast<const VisData_t*>(base);
    const auto* table = reinterpret_cast<const BEU32*>(base + data->m_pVolumeVisDataPtrs);
    const uint32_t count = data->m_totalTreeQty;
    // The bound is inclusive because block 0 precedes the volumes' own blocks: three camera
    // volumes mean blocks 0 to 3.
    for (uint32_t block = 0; block <= data->m_cameraVolumes.m_volumeQty; ++block) {
        const BEU32* lists = table + block * VisList::kPerBlock;
        BoundedList statics{base, size, lists[VisList::kStatic]};
        BoundedList skydome{base, size, lists[VisList::kSkydome]};
        // Sky-dome deltas start from the first tree after the static ones, the same start
        // RenderSkydome gives RenderList.
        if (!ListFits(statics, 0, trees, count) || !ListFits(skydome, data->m_staticTreeQty, trees, count))
            return false;
    }
    return true;
}

} // namespace

void VisManager::CreateInstances(const KoRenderForest& forest)
{
    DebugTTYPrint(tty::kGraphics, "VisManager::CreateInstances\n");
    DestroyInstances();
    // Animated instances: from S + K on with data, else those with "Auto".
    bool inDataOrder = false;
    uint32_t firstAnimated = 0;
    if (m_pData != nullptr) {
        inDataOrder = true;
        m_instanceQty = Total();
        m_pInstances = new KoRenderInstance*[m_instanceQty]();
        const auto* hashes = reinterpret_cast<const BEU32*>(Base() + m_pData->m_pTreeHashes);
        for (uint32_t t = 0; t < m_instanceQty; ++t) {
            // A hash the forest lacks leaves a null entry rather than closing the gap, since the
            // lists and runs address instances by position.
            const KoRenderTree* tree = forest.GetTree(hashes[t]);
            m_pInstances[t] = Instantiate(tree);
            // Only messages follow. A tree without "Auto" past the static ones, or with it among
            // the always-drawn ones, is reported and kept.
            if (tree == nullptr || t < Static())
                continue;
            if (tree->GetAnimByHash(kAutoAnimation) == nullptr)
                DebugTTYPrint(tty::kGraphics, "No Auto Anim found on non static tree: %s\n", RootName(*tree));
            else if (t >= Static() + Skydome() + Animated())
                DebugTTYPrint(tty::kGraphics, "Non PVS animation on tree \"%s\"\n", RootName(*tree));
        }
        // Taken now because the counts are read through m_pData, which may be forgotten a few
        // lines below.
        firstAnimated = Static() + Skydome();
        // Needs both the finished instances, whose trees it reads, and the data still in place.
        m_bListsFitTrees = ListsFitTrees();
        if (!m_bListsFitTrees) {
            DebugTTYPrint(tty::kSystem, "Visibility data do not fit the track's trees: everything is drawn\n");
            // The instances stay in the order of the data, and inDataOrder stays true so the
            // animators are laid out to match. Only the lists go out of use. m_pLinked survives,
            // so the item lists last until Unlink.
            ForgetData();
        }
    } else {
        uint32_t count = 0;
        // This pass counts and the next one fills; both walk the same groups, so the array is
        // exactly full at the end.
        for (uint32_t g = 0; g < forest.m_uNumGroups; ++g)
            count += forest.GetGroupByIndex(g)->m_uNumTreeHashes;
        m_instanceQty = count;
        m_pInstances = new KoRenderInstance*[count]();
        uint32_t t = 0;
        for (uint32_t g = 0; g < forest.m_uNumGroups; ++g) {
            const KoTreeGroup& group = *forest.GetGroupByIndex(g);
            for (uint32_t i = 0; i < group.m_uNumTreeHashes; ++i)
                m_pInstances[t++] = Instantiate(forest.GetTree(group.m_pTreeHashes.get()[i]));
        }
    }
    const auto animates = [](const KoRenderInstance* instance) {
        return instance != nullptr && instance->m_pTree->GetAnimByHash(kAutoAnimation) != nullptr;
    };
    // In data order every tree from firstAnimated on gets an animator, even one with no instance
    // or no "Auto", so that animator j is tree firstAnimated + j and matches index j of the
    // animated runs. With 100 static, 4 sky-dome, 20 animated and 130 trees in all there are 26
    // animators, the last 6 for always-drawn trees.
    m_animatorQty = inDataOrder
                        ? m_instanceQty - firstAnimated
                        : static_cast<uint32_t>(std::count_if(m_pInstances, m_pInstances + m_instanceQty, animates));
    m_pAnimators = m_animatorQty != 0 ? new KoInstanceAnimator[m_animatorQty] : nullptr;
    uint32_t j = 0;
    for (uint32_t t = firstAnimated; t < m_instanceQty && j < m_animatorQty; ++t) {
        if (!inDataOrder && !animates(m_pInstances[t]))
            continue;
        KoInstanceAnimator& animator = m_pAnimators[j++];
        animator.m_pInstance = m_pInstances[t];
        animator.PlayAnimation(kAutoAnimation, 1.0f, 0.0f, KoInstanceAnimator::kLoopForever, 0.0f);
    }
}

void VisManager::DestroyInstances()
{
    // Animators point at instances, so they are destroyed before them.
    delete[] m_pAnimators; // last to first
    m_pAnimators = nullptr;
    m_animatorQty = 0;
    for (uint32_t t = m_instanceQty; t-- > 0;)
        delete m_pInstances[t];
    delete[] m_pInstances;
    m_pInstances = nullptr;
    m_instanceQty = 0;
    m_bListsFitTrees = false;
}

void VisManager::UpdateInstances()
{
    for (uint32_t j = 0; j < m_animatorQty; ++j)
        m_pAnimators[j].Update();
}

bool VisManager::ListsFitTrees() const
{
    // The lists are checked against an array with one tree per instance, so its length must equal
    // the data's tree count.
    if (m_instanceQty != Total())
        return false;
    std::vector<const KoRenderTree*> trees(m_instanceQty);
    for (uint32_t t = 0; t < m_instanceQty; ++t)
        trees[t] = m_pInstances[t] != nullptr ? m_pInstances[t]->m_pTree : nullptr;
    return ListsFit(Base(), m_dataSize, trees.data());
}

// Makes the test of CreateInstances against the forest alone, without creating instances. It is
// stricter: a hash without a tree is a fault here, where CreateInstances keeps a null entry. The
// offsets in the chunk are used as they stand, so it must have been checked before.
const char* FindVisTreeFault(const char* data, uint32_t size, const KoRenderForest& forest)
{
    // The returned text lives in this buffer until the next missing tree overwrites it, so a
    // caller that keeps it must copy it.
    static char fault[96];
    const auto* vis = reinterpret_cast<const VisData_t*>(data);
    const auto* hashes = reinterpret_cast<const BEU32*>(data + vis->m_pTreeHashes);
    std::vector<const KoRenderTree*> trees(vis->m_totalTreeQty);
    for (uint32_t t = 0; t < trees.size(); ++t) {
        trees[t] = forest.GetTree(hashes[t]);
        if (trees[t] == nullptr) {
            std::snprintf(fault, sizeof fault, "tree %u names hash 0x%08X, which no tree of the forest has", t,
                          static_cast<uint32_t>(hashes[t]));
            return fault;
        }
    }
    if (!trees.empty() && !ListsFit(reinterpret_cast<const uint8_t*>(data), size, trees.data()))
        return "a list names an instance or a primitive its trees do not have";
    return nullptr;
}

void VisManager::PrepareAnimator(uint32_t index, const KoFloatInVec& interpolation, float frameTime, bool paused)
{
    KoInstanceAnimator& animator = m_pAnimators[index];
    KoRenderInstance* instance = animator.m_pInstance;
    if (instance == nullptr)
        return;
    // The animator goes first, so the world transforms are worked out after its pose and the audio
    // matrices after both.
    animator.PrepareForRendering(interpolation);
    instance->UpdateWorldTransforms();
    animator.UpdateAudioMatrices();
    // While paused the instance is still posed and transformed, but no frame time is passed on to
    // it.
    if (!paused)
        instance->StaticUpdate(frameTime);
    instance->PostAnimationUpdate();
    ++dbgAnimatorsUpdated;
}

void VisManager::PrepareForRendering(const KoFloatInVec& interpolation, float frameTime)
{
    // Ageing comes before the searches below, so a camera in use this frame leaves this method
    // with its full count again.
    AgeCameraCache();
    const bool paused = GameTime::IsPaused();
    dbgAnimatorsUpdated = 0;
    uint32_t culled = 0; // the animated trees, prepared by what the views see
    if (DrawsFromLists() && !dbgPrepareAllAnimators) {
        // The animated trees hold the first animators. The rest, for always-drawn trees, are left
        // to the last loop, which takes every animator when culled stays 0.
        culled = std::min(Animated(), m_animatorQty);
        const uint32_t views = AppFunctions::GetNumViews();
        if (views == 1 || views == 2 || views == 4) {
            VisRunCursor cursors[kMaxViews];
            // The search also refreshes the camera's cache entry, and the volume is remembered as
            // the start for the searches made while drawing.
            for (uint32_t v = 0; v < views; ++v)
                cursors[v] = VisRunCursor(List(FindCameraVolume(AppFunctions::GetViewCamera(v)), VisList::kAnimatedRuns));
            for (uint32_t j = 0; j < culled; ++j) {
                const KoRenderInstance* instance = m_pAnimators[j].m_pInstance;
                // A tree with lights is prepared even when no view's runs show it.
                bool seen = instance != nullptr && instance->m_pTree->m_uNumLights != 0;
                for (uint32_t v = 0; v < views; ++v)
                    seen = cursors[v].Visible(j) || seen; // every cursor moves on
                if (seen)
                    PrepareAnimator(j, interpolation, frameTime, paused);
            }
        }
    }
    for (uint32_t j = culled; j < m_animatorQty; ++j)
        PrepareAnimator(j, interpolation, frameTime, paused);
}
