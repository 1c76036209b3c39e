/*
 * Keeps dynamic objects and static instances in two intrusive lists per factory, builds them from
 * forest trees and runs the frame's passes over them. Creation ends in the private overloads that
 * take a tree, and the inserting variants push the result at a list head. Destruction happens at
 * once or through the static delayed lists, where DelayedDestroyObject unlinks and queues, and
 * RemoveDelayedDestroyObjects empties the current list and turns to the next. Those lists and
 * their index are shared by all factories without locking, so calls on them must not overlap
 * between threads.
 */
#include "objects/BKTObjectFactory.h"

#include <cstring>

#include "engine/camera/KoCameraInstance.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/AnimMixerBase.h"
#include "objects/BKTDynamicObject.h"

uint32_t BKTObjectFactory::s_uDelayedDynamicIndex = 0;
// Entries in use per list, null ones included: an object the factory did not hold, or one already
// destroyed with its forest, still counts until its list is emptied.
uint32_t BKTObjectFactory::s_auDelayedDynamicCount[kDelayedLists] = {};
BKTDynamicObject* BKTObjectFactory::s_apDelayedDynamicObject[kDelayedLists][kDelayedListSize] = {};

namespace {

// A list that fills up moves to a heap array of twice the room, so that no
// queued object is lost or destroyed early; it returns to its fixed array
// when it is emptied.
BKTDynamicObject** s_apGrownList[BKTObjectFactory::kDelayedLists] = {};
// Meaningful only while the matching s_apGrownList entry is set. Emptying a list leaves the old
// number here, and DelayedCapacity then ignores it.
uint32_t s_auGrownCapacity[BKTObjectFactory::kDelayedLists] = {};

BKTDynamicObject** DelayedEntries(uint32_t list)
{
    return s_apGrownList[list] != nullptr ? s_apGrownList[list] : BKTObjectFactory::s_apDelayedDynamicObject[list];
}

uint32_t DelayedCapacity(uint32_t list)
{
    return s_apGrownList[list] != nullptr ? s_auGrownCapacity[list] : BKTObjectFactory::kDelayedListSize;
}

// Doubles the list's room: 64 entries become 128, and a second growth makes 256.
void GrowDelayedList(uint32_t list)
{
    const uint32_t count = BKTObjectFactory::s_auDelayedDynamicCount[list];
    const uint32_t capacity = DelayedCapacity(list) * 2;
    auto* grown = new BKTDynamicObject*[capacity];
    // The copy comes before the delete, since on a second growth DelayedEntries still returns the
    // heap array about to be freed. On the first growth the delete gets null and the fixed array
    // stays.
    std::memcpy(grown, DelayedEntries(list), count * sizeof(BKTDynamicObject*));
    delete[] s_apGrownList[list];
    s_apGrownList[list] = grown;
    s_auGrownCapacity[list] = capacity;
    DebugTTYPrint(tty::kGame, "Delayed-destroy list %u is full at %u objects: it grows to %u\n", list, count,
                  capacity);
}

// The tree's name: its root branch's, or empty for a tree without one.
const char* TreeName(const KoRenderTree& tree)
{
    if (tree.m_uNumBranches == 0 || tree.GetBranch(0)->m_pName.get() == nullptr)
        return "";
    return tree.GetBranch(0)->m_pName.get();
}

// Cameras animated inside a model follow it.
void PrepareCameras(const KoRenderInstance& instance, const KoFloatInVec& t)
{
    for (uint32_t c = 0; c < instance.m_pTree->m_uNumCameras; ++c)
        if (KoCameraInstance* camera = instance.m_ppCameraInstances[c].get(); camera != nullptr)
            camera->PrepareForRendering(t);
}

// Unlinks `entry` from the list at `head` through the entries' m_pNext.
template <typename T>
T* Unlink(T*& head, T* entry)
{
    if (entry == nullptr)
        return nullptr;
    // Walking the address of each link treats the head like the others: with A, B, C, removing B
    // finds it through A's m_pNext and stores C there. The search is linear.
    for (T** link = &head; *link != nullptr; link = &(*link)->m_pNext) {
        if (*link == entry) {
            *link = entry->m_pNext;
            return entry;
        }
    }
    return nullptr;
}

} // namespace

void BKTObjectFactory::Clear()
{
    // The next pointer is read before the delete because it lives in the object. Objects already
    // queued for delayed destruction have left this list and are not touched.
    while (m_pObjectList != nullptr) {
        BKTDynamicObject* next = m_pObjectList->m_pNext;
        delete m_pObjectList;
        m_pObjectList = next;
    }
    while (m_pStaticInstanceList != nullptr) {
        KoRenderInstance* next = m_pStaticInstanceList->m_pNext;
        delete m_pStaticInstanceList;
        m_pStaticInstanceList = next;
    }
}

void BKTObjectFactory::AddDynamicObject(BKTDynamicObject* object)
{
    // The object must not be in another list: its m_pNext is overwritten, and that list would then
    // run on into this one.
    object->m_pNext = m_pObjectList;
    m_pObjectList = object;
}

void BKTObjectFactory::AddStaticObject(KoRenderInstance* instance)
{
    instance->m_pNext = m_pStaticInstanceList;
    m_pStaticInstanceList = instance;
}

BKTDynamicObject* BKTObjectFactory::RemoveObject(BKTDynamicObject* object) { return Unlink(m_pObjectList, object); }

KoRenderInstance* BKTObjectFactory::RemoveInstance(KoRenderInstance* instance)
{
    return Unlink(m_pStaticInstanceList, instance);
}

void BKTObjectFactory::DestroyInstance(KoRenderInstance* instance) { delete RemoveInstance(instance); }

void BKTObjectFactory::DelayedDestroyObject(BKTDynamicObject* object)
{
    const uint32_t list = s_uDelayedDynamicIndex;
    if (s_auDelayedDynamicCount[list] == DelayedCapacity(list))
        GrowDelayedList(list);
    // RemoveObject returns null for an object not held here, so a null entry is queued and nothing
    // is destroyed for it. A queued object keeps its m_pNext, which lets a pass standing on it go
    // on.
    DelayedEntries(list)[s_auDelayedDynamicCount[list]++] = RemoveObject(object);
}

void BKTObjectFactory::RemoveDelayedDestroyObjects()
{
    // The index moves on only after the loop, so an object queued by a destructor joins this same
    // list. With three entries, if the second's destructor queues one, the count becomes 4 and the
    // loop goes on to k = 3.
    const uint32_t list = s_uDelayedDynamicIndex;
    // Read the count and the entries afresh each time: a destructor may queue
    // more into this list, and they go too.
    for (uint32_t k = 0; k < s_auDelayedDynamicCount[list]; ++k) {
        BKTDynamicObject*& entry = DelayedEntries(list)[k];
        BKTDynamicObject* object = entry;
        // Cleared before the delete, because the destructor may queue more and grow the list,
        // which can free the array that entry refers to.
        entry = nullptr;
        delete object;
    }
    s_auDelayedDynamicCount[list] = 0;
    delete[] s_apGrownList[list];
    s_apGrownList[list] = nullptr;
    s_uDelayedDynamicIndex = (list + 1) % kDelayedLists;
}

void BKTObjectFactory::DestroyDelayedObjectsOfForest(const KoRenderForest& forest)
{
    for (uint32_t list = 0; list < kDelayedLists; ++list) {
        // The entries are read afresh each time: a destructor may queue more.
        for (uint32_t k = 0; k < s_auDelayedDynamicCount[list]; ++k) {
            BKTDynamicObject*& entry = DelayedEntries(list)[k];
            BKTDynamicObject* object = entry;
            const KoRenderInstance* model = object != nullptr ? object->m_pInstance : nullptr;
            // Objects without a model, or with one on another forest's tree, keep their place and
            // wait for RemoveDelayedDestroyObjects.
            if (model == nullptr || !forest.HoldsTree(model->m_pTree))
                continue;
            // The entry stays, empty, so the list's order and count hold.
            entry = nullptr;
            delete object;
        }
    }
}

BKTDynamicObject* BKTObjectFactory::CreateObject(const KoRenderForest* forest, uint32_t treeHash, const char* name)
{
    BKTDynamicObject* object = CreateObjectNoInsert(forest, treeHash, name);
    if (object != nullptr)
        AddDynamicObject(object);
    return object;
}

BKTDynamicObject* BKTObjectFactory::CreateObjectNoInsert(const KoRenderForest* forest, uint32_t treeHash,
                                                         const char* name)
{
    return forest != nullptr ? CreateObjectNoInsert(forest->GetTree(treeHash), name) : nullptr;
}

BKTDynamicObject* BKTObjectFactory::CreateObjectNoInsert(const KoRenderTree* tree, const char* name)
{
    BKTDynamicObject* object = BKTDynamicObject::CreateObject(tree, name);
    // The animator is set before any caller sees the object, so AutoCreateObjects can start an
    // animation straight away.
    if (object != nullptr)
        object->SetAnimator(AnimMixerBase::kTypeHash);
    return object;
}

KoRenderInstance* BKTObjectFactory::CreateStaticObject(const KoRenderForest* forest, uint32_t treeHash,
                                                       uint32_t instanceNameHash, const KoMatrix44& world,
                                                       bool overrideBaseMatrix)
{
    KoRenderInstance* instance = CreateStaticObjectNoInsert(forest, treeHash, instanceNameHash, world,
                                                            overrideBaseMatrix);
    if (instance != nullptr)
        AddStaticObject(instance);
    return instance;
}

KoRenderInstance* BKTObjectFactory::CreateStaticObjectNoInsert(const KoRenderForest* forest, uint32_t treeHash,
                                                               uint32_t instanceNameHash, const KoMatrix44& world,
                                                               bool overrideBaseMatrix)
{
    return forest != nullptr
               ? CreateStaticObjectNoInsert(forest->GetTree(treeHash), instanceNameHash, world, overrideBaseMatrix)
               : nullptr;
}

KoRenderInstance* BKTObjectFactory::CreateStaticObjectNoInsert(const KoRenderTree* tree, uint32_t instanceNameHash,
                                                               const KoMatrix44& world, bool overrideBaseMatrix)
{
    if (tree == nullptr)
        return nullptr;
    KoRenderInstance* instance = tree->CreateInstance(instanceNameHash, false);
    if (instance == nullptr)
        return nullptr;
    // Placed once: the world matrices stay as computed here and the
    // caller's matrix is not referenced afterwards.
    KoMatrix44 placement = world;
    instance->m_bOverrideMatrix = overrideBaseMatrix ? 1 : 0;
    // The instance borrows the address of a local copy just for UpdateWorldTransforms. The pointer
    // is cleared below because the copy ends with this function.
    instance->m_pWorldTransform = &placement;
    instance->UpdateWorldTransforms();
    instance->m_bOverrideMatrix = 0;
    instance->m_pWorldTransform = nullptr;
    instance->StaticUpdate(0.0f);
    instance->PostAnimationUpdate();
    return instance;
}

void BKTObjectFactory::AutoCreateObjects(const KoRenderForest* forest, bool play, const uint32_t* excludedGroups,
                                         uint32_t excludedCount)
{
    static constexpr uint32_t kAuto = Hash("Auto");
    if (forest == nullptr)
        return;
    for (uint32_t g = 0; g < forest->m_uNumGroups; ++g) {
        const KoTreeGroup* group = forest->GetGroupByIndex(g);
        if (group == nullptr)
            continue;
        bool excluded = false;
        // With excludedCount 0 the array is not read, so excludedGroups may then be null.
        for (uint32_t e = 0; e < excludedCount && !excluded; ++e)
            excluded = group->m_hash == excludedGroups[e];
        if (excluded)
            continue;
        for (uint32_t t = 0; t < group->m_uNumTreeHashes; ++t) {
            const KoRenderTree* tree = forest->GetTree(group->m_pTreeHashes.get()[t]);
            if (tree == nullptr)
                continue;
            // One animation is enough to make a tree dynamic. A tree whose object or instance
            // cannot be created is skipped, and the rest go on.
            if (tree->m_uNumAnimations != 0) {
                BKTDynamicObject* object = CreateObjectNoInsert(tree, TreeName(*tree));
                if (object == nullptr)
                    continue;
                AddDynamicObject(object);
                if (play)
                    object->PlayAnimation(kAuto, 1.0f, 0.0f, 0x7FFFFFFF, 0.0f);
            } else if (KoRenderInstance* instance =
                           CreateStaticObjectNoInsert(tree, 0, KoMatrix44Constants::g_IDENTITY, false);
                       instance != nullptr) {
                AddStaticObject(instance);
            }
        }
    }
}

void BKTObjectFactory::UpdateDynamicPosition(const KoVector3& position, const KoQuaternion& orientation)
{
    for (BKTDynamicObject* o = m_pObjectList; o != nullptr; o = o->m_pNext)
        o->UpdatePosition(position, orientation, false);
}

void BKTObjectFactory::Update()
{
    // The next pointer is read after each object's update. An object that queues itself through
    // DelayedDestroyObject keeps its memory and m_pNext, so the walk goes on; deleting it at once
    // here would break the walk.
    for (BKTDynamicObject* o = m_pObjectList; o != nullptr; o = o->m_pNext)
        o->Update(true);
}

void BKTObjectFactory::PrepareForRendering(const KoFloatInVec& t)
{
    for (BKTDynamicObject* o = m_pObjectList; o != nullptr; o = o->m_pNext) {
        o->PrepareForRendering(t, 0);
        // Whether or not the object is enabled.
        if (o->m_pInstance != nullptr)
            PrepareCameras(*o->m_pInstance, t);
    }
    for (KoRenderInstance* i = m_pStaticInstanceList; i != nullptr; i = i->m_pNext) {
        // A pause stops the static instances' own update, but their cameras are still prepared, as
        // are the dynamic objects above.
        if (!GameTime::IsPaused())
            i->StaticUpdate(GameTime::ms_fActualLastFrameTime);
        PrepareCameras(*i, t);
    }
}

void BKTObjectFactory::Render()
{
    for (BKTDynamicObject* o = m_pObjectList; o != nullptr; o = o->m_pNext)
        o->Render();
    for (KoRenderInstance* i = m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
        i->Render();
}

void BKTObjectFactory::RenderShadow()
{
    for (BKTDynamicObject* o = m_pObjectList; o != nullptr; o = o->m_pNext)
        o->RenderShadow();
    for (KoRenderInstance* i = m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
        i->RenderShadow();
}
