/*
 * Keeps the table of forests on show with their objects and light groups, and points the free
 * camera at parts of them. Forests come by two routes: a queued file, whose registered forests
 * become entries once it has loaded, and buffers polled from the preview link, over which a forest
 * is built. Both routes reuse the entry of the same name or take a free one, make its objects and
 * then rebuild the outliner. The state lives in the viewer data behind spVD, and the entry array
 * moves when it grows, so a pointer to an entry must not be kept across TakeEntry.
 */
#include "devtools/viewers/ModelViewerPreviews.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "devtools/debugmenu/FileMenu.h"
#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "devtools/viewers/ModelViewerOutliner.h"
#include "devtools/viewers/ModelViewerState.h"
#include "devtools/viewers/PreviewLink.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"

namespace ModelViewer {

namespace {

constexpr float kFloatMax = 3.4028235e38f;
constexpr uint32_t kAuto = Hash("Auto");
constexpr uint32_t kPreviewLoopForever = 0x7FFFFFFF;

// Light group ids are 32-bit hashes, so they go in as unsigned; the readers fetch the menu's value
// as an int and cast it back.
VMValue UnsignedValue(uint32_t v)
{
    VMValue value;
    value = static_cast<unsigned int>(v);
    return value;
}

template <typename Visit>
void ForEachEntry(Visit visit)
{
    // Pointers and count are read again at each step, so without viewer data or an array nothing
    // is visited. Free entries are visited too: a visitor that needs the name must test IsFree
    // first.
    for (int32_t i = 0; spVD != nullptr && spVD->pPreviewForests != nullptr && i < spVD->maxPreviewForests; ++i)
        visit(spVD->pPreviewForests[i]);
}

// The index of the entry holding `forest`, or -1.
int32_t IndexOfForest(const void* forest)
{
    // A null forest gives -1 at once; otherwise it would match the first free entry, whose pForest
    // is null as well.
    for (int32_t i = 0; forest != nullptr && i < spVD->maxPreviewForests; ++i)
        if (spVD->pPreviewForests[i].pForest == forest)
            return i;
    return -1;
}

template <typename Visit>
void ForEachDynamicObject(Visit visit)
{
    // The next pointer is read after the visit, so a visitor must not delete the object it is
    // given.
    ForEachEntry([&visit](MayaPreviewForest& entry) {
        for (BKTDynamicObject* object = entry.ObjectFactory.m_pObjectList; object != nullptr; object = object->m_pNext)
            visit(*object);
    });
}

bool IsDebugLights(const ForestHeader& header) { return &header == spVD->pDebugLightForest; }

// The registered forests but the debug lights, each with its name.
template <typename Visit>
void ForEachShownForest(Visit visit)
{
    // The debug lights are registered with the same manager as the models; without the test they
    // would get a preview entry of their own.
    g_forestManager.ForEachForestHeader([&visit](const ForestHeader& header) {
        if (!IsDebugLights(header) && header.m_pName.get() != nullptr && header.m_pForest.get() != nullptr)
            visit(header.m_pName.get(), header.m_pForest.get());
    });
}

bool CurrentGroupHasNoLights()
{
    const KoLightGroup* group = KoLightManager::GetCurrentLightGroup();
    return group != nullptr && group->m_uNumLights == 0;
}

// A box that grows to hold points and cubes.
struct Box {
    // The corners start inverted, so the first Grow replaces both: growing by -1 to 3 gives
    // exactly -1 to 3.
    KoVector3 min{kFloatMax, kFloatMax, kFloatMax};
    KoVector3 max{-kFloatMax, -kFloatMax, -kFloatMax};

    void Grow(const KoVector3& lo, const KoVector3& hi)
    {
        min = KoVector3(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
        max = KoVector3(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
    }
    KoVector3 Centre() const { return (min + max) * 0.5f; }
    float LargestSide() const { return std::max({max.x - min.x, max.y - min.y, max.z - min.z}); }
    // A cube about the box's centre as wide as its largest side.
    void GrowByCubeOf(const Box& other)
    {
        // An empty box changes nothing here: its centre is 0 and its largest side overflows to
        // minus infinity, so Grow gets plus infinity as the low corner and minus infinity as the
        // high one, and both lose every comparison.
        const KoVector3 c = other.Centre();
        const float h = other.LargestSide() * 0.5f;
        Grow(c - KoVector3(h, h, h), c + KoVector3(h, h, h));
    }
};

// Bounds a mesh in its own space by its primitives' cull spheres, with the centre in x, y, z and
// the radius in w. A sphere at x = 1 with radius 2 covers -1 to 3.
class PrimCollector final : public IPrimitiveCallBack {
public:
    bool Apply(KoRenderPrimitive* primitive) override
    {
        const KoVector4Image& sphere = primitive->m_CullSphere;
        const KoVector3 c(sphere.x, sphere.y, sphere.z);
        box.Grow(c - KoVector3(sphere.w, sphere.w, sphere.w), c + KoVector3(sphere.w, sphere.w, sphere.w));
        return true;
    }
    Box box;
};

// Measures each mesh with a fresh PrimCollector and adds a cube of that size at the mesh's place
// in the world. Only the centre goes through the matrix; the half width stays in mesh units.
class MeshCollector final : public IMeshCallBack {
public:
    explicit MeshCollector(const KoRenderInstance* instance) : m_pInst(instance) {}
    bool Apply(KoRenderMesh* mesh) override
    {
        PrimCollector prims;
        mesh->ForAllPrimitives(prims);
        // The branch index is a static of the tree, so Apply depends on being called from within
        // the tree's own walk over its meshes.
        const KoMatrix44& world = m_pInst->m_pWorldMatrices[KoRenderTree::ms_uCurrentBranchIndex];
        const KoVector3 c = TransformPoint(prims.box.Centre(), world);
        const float h = prims.box.LargestSide() * 0.5f;
        box.Grow(c - KoVector3(h, h, h), c + KoVector3(h, h, h));
        return true;
    }
    Box box;
    const KoRenderInstance* m_pInst;
};

// Camera 1 backs off from `centre` along its viewing axis by `distance`.
void PlaceCamera(const KoVector3& centre, float distance)
{
    KoFreeCam& camera = g_FreeCam;
    // Pending changes are applied first, because the viewing axis is read from the view matrix
    // below.
    if (camera.m_Dirty)
        camera.Clean();
    if (camera.m_projectDirty)
        camera.UpdateProjection();
    const KoMatrix44& view = camera.m_ViewMat;
    // The third column of the view rotation is the camera's z axis in world space. With centre (0,
    // 0, 0), axis (0, 0, 1) and distance 5 the camera lands at (0, 0, 5).
    const KoVector3 axis(view.m_vRowX.z, view.m_vRowY.z, view.m_vRowZ.z);
    camera.m_Position = centre + axis * distance;
    camera.m_Target = centre;
}

// The entry's objects made and enabled; a received forest's also restart
// "Auto" with a blend.
void MakeObjects(MayaPreviewForest& entry, bool playWithBlend)
{
    entry.ObjectFactory.AutoCreateObjects(entry.pForest, true, nullptr, 0);
    for (BKTDynamicObject* object = entry.ObjectFactory.m_pObjectList; object != nullptr; object = object->m_pNext) {
        object->Enable();
        if (playWithBlend)
            object->PlayAnimation(kAuto, 1.0f, 1.0f, kPreviewLoopForever, 0.0f);
    }
}

// The file is queued; the update makes its entries once it has loaded.
void QueueFile(const char* path)
{
    SViewerData& vd = *spVD;
    // The focus is dropped before any release, since it may point at an instance that is about to
    // be destroyed.
    vd.pFocusInstance = nullptr;
    vd.iFocusForest = -1;
    ViewerFrameFlush();
    // The names come from the registered forests, so this has to run while the old file is still
    // loaded. A received entry whose name matches no registered forest stays on show.
    ForEachShownForest([](const char* name, KoRenderForest*) {
        if (MayaPreviewForest* entry = FindEntry(name); entry != nullptr)
            entry->Release();
    });
    RepopulateOutliner();
    // The menu takes over the light's shadow colour; EditLive writes the menu's colour to the
    // light while the menu is open and would otherwise overwrite it with an older one.
    if (const KoLightGroup* group = KoLightManager::GetCurrentLightGroup();
        group != nullptr && group->HasShadowLight() && group->GetShadowLight()->m_pLight != nullptr) {
        const KoVector4Image& shadow = group->GetShadowLight()->m_pLight->m_ShadowColour;
        *vd.pShadowColor = KoVector3(shadow.x, shadow.y, shadow.z);
    }
    const std::string chosen = path; // the path may be the buffer being replaced
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr) {
        // The old file is unloaded while loadingPath still names it. On a reload both names are
        // the same, so the file is dropped and read again.
        resources->UnloadResource(vd.loadingPath);
        std::snprintf(vd.loadingPath, sizeof vd.loadingPath, "%s", chosen.c_str());
        resources->LoadResource(vd.loadingPath, Res_ViffFile, false, false);
    } else {
        std::snprintf(vd.loadingPath, sizeof vd.loadingPath, "%s", chosen.c_str());
    }
    vd.pFileMenu->Reset();
    // Mode 0 makes OnUpdate wait for the load and then call InstanceLoadedModels.
    vd.mode = 0;
    vd.pMenu->m_pSelectedSubMenu = nullptr;
    vd.pMenu->Hide();
}

} // namespace

// Also runs on the old array when TakeEntry grows it; MoveFrom has emptied those entries by then,
// so no forest is lost.
MayaPreviewForest::~MayaPreviewForest() { Release(); }

void MayaPreviewForest::Empty()
{
    // The objects go first, as they were made from the forest that is released below.
    ObjectFactory.Clear();
    if (pCpuData == nullptr)
        return; // a disc forest belongs to its file
    if (pName != nullptr)
        DropLightGroup(pName);
    ReleaseReceivedForest(pForest, pCpuData, pGpuData);
}

void MayaPreviewForest::Release()
{
    // Empty needs the name to find the light group, so the name is freed only afterwards.
    Empty();
    delete[] pName;
    pName = nullptr;
    pForest = nullptr;
}

// Overwrites what this entry holds without releasing it, so the target must be free, as the new
// array's elements are. The object lists move by their head pointers and the objects stay where
// they are.
void MayaPreviewForest::MoveFrom(MayaPreviewForest& other)
{
    pName = std::exchange(other.pName, nullptr);
    pForest = std::exchange(other.pForest, nullptr);
    pCpuData = std::exchange(other.pCpuData, nullptr);
    pGpuData = std::exchange(other.pGpuData, nullptr);
    ObjectFactory.m_pObjectList = std::exchange(other.ObjectFactory.m_pObjectList, nullptr);
    ObjectFactory.m_pStaticInstanceList = std::exchange(other.ObjectFactory.m_pStaticInstanceList, nullptr);
}

MayaPreviewForest* FindEntry(const char* name)
{
    MayaPreviewForest* found = nullptr;
    ForEachEntry([&found, name](MayaPreviewForest& entry) {
        // Free entries have a null name, so IsFree must be tested before strcmp. The first match
        // wins.
        if (found == nullptr && !entry.IsFree() && std::strcmp(entry.pName, name) == 0)
            found = &entry;
    });
    return found;
}

// Does not look for an entry that already has the name, so callers ask FindEntry first. Only the
// name is filled in; forest and buffers are the caller's to set.
MayaPreviewForest& TakeEntry(const char* name)
{
    SViewerData& vd = *spVD;
    MayaPreviewForest* free = nullptr;
    ForEachEntry([&free](MayaPreviewForest& entry) {
        if (free == nullptr && entry.IsFree())
            free = &entry;
    });
    // With 64 entries all taken the array grows to 128 and the new entry is number 64. The others
    // keep their index, so iFocusForest stays right, but earlier pointers into the array are dead.
    if (free == nullptr) {
        const int32_t old = vd.maxPreviewForests;
        auto* grown = new MayaPreviewForest[static_cast<size_t>(old) * 2];
        for (int32_t i = 0; i < old; ++i)
            grown[i].MoveFrom(vd.pPreviewForests[i]);
        delete[] vd.pPreviewForests;
        vd.pPreviewForests = grown;
        vd.maxPreviewForests = old * 2;
        free = &grown[old];
    }
    const size_t length = std::strlen(name);
    free->pName = new char[length + 1];
    std::memcpy(free->pName, name, length + 1);
    return *free;
}

void AddLightGroup(const char* name)
{
    SViewerData& vd = *spVD;
    const uint32_t id = Hash(name);
    const uint32_t* begin = vd.lightGroupHashes;
    const uint32_t* end = begin + vd.numLightGroups;
    if (std::find(begin, end, id) != end) {
        KoLightManager::SetCurrentLightGroup(id);
        return;
    }
    // With the table full the current group stays as it was.
    if (vd.numLightGroups >= SViewerData::kMaxLightGroups)
        return;
    // Made current before the caller creates objects, so that CurrentGroupHasNoLights looks at
    // this group afterwards.
    KoLightManager::SetCurrentLightGroup(KoLightManager::AddLightGroup(id));
    if (vd.pLightMenu != nullptr)
        vd.pLightMenu->AddNameValuePair(name, UnsignedValue(id));
    vd.lightGroupHashes[vd.numLightGroups++] = id;
}

void DropLightGroup(const char* name)
{
    SViewerData& vd = *spVD;
    const uint32_t id = Hash(name);
    uint32_t* end = vd.lightGroupHashes + vd.numLightGroups;
    uint32_t* at = std::find(vd.lightGroupHashes, end, id);
    // A name without a group is ignored, so callers may drop without asking first.
    if (at == end)
        return;
    if (vd.pLightMenu != nullptr)
        vd.pLightMenu->RemoveByName(name);
    // Closes the gap: dropping B from A, B, C moves C down one place and the count goes from 3 to
    // 2.
    std::copy(at + 1, end, at);
    --vd.numLightGroups;
    KoLightManager::RemoveLightGroup(id);
    // The removed group may have been the current one, so the current group is taken again from
    // the menu.
    if (vd.pLightMenu != nullptr)
        KoLightManager::SetCurrentLightGroup(static_cast<unsigned int>(MenuInt(vd.pLightMenu->GetValuePointer())));
}

void LoadModel(char* path) { QueueFile(path); }

void ReloadCurrentModel(const char*) { QueueFile(spVD->loadingPath); }

void InstanceLoadedModels()
{
    ForEachShownForest([](const char* name, KoRenderForest* forest) {
        MayaPreviewForest* entry = FindEntry(name);
        if (entry != nullptr)
            entry->Empty();
        else
            entry = &TakeEntry(name);
        // Null buffers mark a disc forest, which Empty then leaves to its file.
        entry->pCpuData = entry->pGpuData = nullptr;
        entry->pForest = forest;
        if (KoLightManager::GetLightGroup(Hash("VehicleLights")) != nullptr)
            KoLightManager::SetCurrentLightGroup(Hash("VehicleLights"));
        MakeObjects(*entry, false);
        if (CurrentGroupHasNoLights())
            DropLightGroup(name);
    });
    RepopulateOutliner();
}

void TryReceiveNetData()
{
    SViewerData& vd = *spVD;
    PreviewFile file{};
    if (!vd.link.TryReceiveNetData(&file))
        return;
    // The link's flush has run; the light choice is kept across the rebuild.
    const char* chosen = vd.pLightMenu != nullptr ? vd.pLightMenu->GetSelectedName() : nullptr;
    // A copy, because the menu entries behind the pointer may change when light groups are dropped
    // and added below.
    const std::string lighting = chosen != nullptr ? chosen : "";
    vd.pFocusInstance = nullptr;
    vd.iFocusForest = -1;
    MayaPreviewForest* entry = FindEntry(file.name);
    const bool replacing = entry != nullptr;
    if (replacing)
        entry->Empty();
    else
        entry = &TakeEntry(file.name);
    // The buffers are stored before the forest is built, so that Release finds them if the
    // building fails.
    entry->pCpuData = file.cpuData;
    entry->pGpuData = file.gpuData;
    AddLightGroup(entry->pName);
    entry->pForest = KoRenderForest::CreateFromFileInMemory(file.cpuData, file.cpuData,
                                                            static_cast<uint32_t>(file.cpuSize), file.gpuData,
                                                            static_cast<uint32_t>(file.gpuSize));
    if (entry->pForest == nullptr) {
        DebugTTYPrint(tty::kModelViewer, "Model viewer: %s from the preview link is not a forest\n", file.name);
        entry->Release(); // not a forest: nothing to show
    } else {
        const uint32_t trees = entry->pForest->m_uNumTrees;
        DebugTTYPrint(tty::kModelViewer, "Model viewer: %s from the preview link, %u %s%s\n", file.name, trees,
                      trees == 1 ? "tree" : "trees", replacing ? ", replacing the one shown" : "");
        MakeObjects(*entry, true);
        // A replaced model leaves the camera alone, so it can be sent again without losing the
        // view.
        if (!replacing)
            FocusForest(entry->pForest, nullptr);
        if (CurrentGroupHasNoLights())
            DropLightGroup(entry->pName);
    }
    RepopulateOutliner();
    if (!lighting.empty() && vd.pLightMenu != nullptr)
        vd.pLightMenu->SetSelectionByName(lighting.c_str());
}

void FocusCamera(KoRenderInstance* instance, bool chain)
{
    if (MenuInt(spVD->pRefocusCamera) == 0 || instance == nullptr)
        return;
    Box total;
    for (KoRenderInstance* at = instance; at != nullptr; at = chain ? at->m_pNext : nullptr) {
        MeshCollector meshes(at);
        at->m_pTree->ForAllMeshes(meshes);
        total.GrowByCubeOf(meshes.box);
    }
    // The camera stands one box width away, but at least 1: a box 6 wide gives 6. If no mesh was
    // found the box is still inverted, which gives the origin and a distance of 1.
    PlaceCamera(total.Centre(), std::max(1.0f, total.LargestSide()));
}

void FocusForest(void* forest, void*)
{
    SViewerData& vd = *spVD;
    vd.pFocusInstance = nullptr;
    vd.iFocusForest = -1;
    const int32_t i = IndexOfForest(forest);
    if (i < 0)
        return;
    const BKTObjectFactory& factory = vd.pPreviewForests[i].ObjectFactory;
    // The first object's instance stands for the forest; without objects the static instances do.
    // With neither, iFocusForest stays -1.
    KoRenderInstance* first =
        factory.m_pObjectList != nullptr ? factory.m_pObjectList->m_pInstance : factory.m_pStaticInstanceList;
    if (first != nullptr) {
        vd.iFocusForest = i;
        FocusCamera(first, true);
    }
}

// Sets the instance and clears the forest index, so at most one of the two focuses is in force.
void FocusInstance(void* instance, void*)
{
    spVD->pFocusInstance = static_cast<KoRenderInstance*>(instance);
    spVD->iFocusForest = -1;
    FocusCamera(spVD->pFocusInstance, false);
}

void FocusPrim(void* primitive, void* meshToWorld)
{
    const KoVector4Image& sphere = static_cast<const KoRenderPrimitive*>(primitive)->m_CullSphere;
    const KoVector3 centre = TransformPoint(KoVector3(sphere.x, sphere.y, sphere.z), *static_cast<const KoMatrix44*>(meshToWorld));
    // The distance is the sphere's diameter, at least 1: radius 3 gives 6, radius 0.2 gives 1.
    // Refocus camera on selection is not asked here, and the focus stays as it was.
    PlaceCamera(centre, std::max(1.0f, 2.0f * sphere.w));
}

void ForestAction(int action, void* forest, void*)
{
    SViewerData& vd = *spVD;
    vd.pFocusInstance = nullptr;
    vd.iFocusForest = -1;
    const int32_t i = IndexOfForest(forest);
    if (i < 0 || action != 0)
        return;
    // The previous frame may still draw from the entry's buffers.
    ViewerFrameFlush();
    vd.pPreviewForests[i].Release();
    vd.iFocusForest = i;
    RepopulateOutliner();
}

void PlayAnim_DynamicObject(void* object, void* animationHash)
{
    auto* played = static_cast<BKTDynamicObject*>(object);
    // The hash travels in the pointer's own value; nothing is pointed at.
    const auto hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(animationHash));
    played->PlayAnimation(hash, 1.0f, 0.5f, kPreviewLoopForever, 0.0f);
    if (MenuInt(spVD->pLinkAnims) != 0) {
        // Linked, the hash goes to every object, and those that cannot play it are stopped so they
        // do not run on with an older animation.
        ForEachDynamicObject([hash](BKTDynamicObject& other) {
            if (!other.PlayAnimation(hash, 1.0f, 0.5f, kPreviewLoopForever, 0.0f))
                other.CeaseAllAnimations();
        });
        return;
    }
    ForEachEntry([played](MayaPreviewForest& entry) {
        // The return ends only this visit: the entry headed by the played object is skipped and
        // the walk goes on.
        if (entry.ObjectFactory.m_pObjectList == played)
            return;
        for (BKTDynamicObject* other = entry.ObjectFactory.m_pObjectList; other != nullptr; other = other->m_pNext)
            other->CeaseAllAnimations();
    });
}

void RestartAnimations(const char*)
{
    ForEachDynamicObject([](BKTDynamicObject& object) { object.SetAnimFrame(0.0f); });
}

void SetAnimationSpeed()
{
    // EditLive stores the new speed before calling this. It reaches the objects that exist at that
    // moment.
    const float speed = spVD->fAnimSpeed;
    ForEachDynamicObject([speed](BKTDynamicObject& object) { object.SetAnimSpeed(speed); });
}

} // namespace ModelViewer
