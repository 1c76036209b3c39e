#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"

class BKTDynamicObject;
class KoRenderInstance;
struct KoRenderForest;
struct KoRenderTree;

// The render objects of one owner (the race, a viewer, the environment
// map): dynamic objects and static instances that never move, each in an
// intrusive list, newest first. The factory owns what its lists hold and
// runs the per-frame passes over them in list order.
//
// Objects that something may still use this frame are destroyed late: they
// are queued in one of four rotating lists shared by every factory, and the
// application empties one list a frame, so an object queued between two
// calls of RemoveDelayedDestroyObjects is destroyed by the second.
class BKTObjectFactory {
public:
    static constexpr uint32_t kDelayedLists = 4;
    static constexpr uint32_t kDelayedListSize = 64; // entries before a list grows

    BKTObjectFactory() = default;
    ~BKTObjectFactory() { Clear(); }
    BKTObjectFactory(const BKTObjectFactory&) = delete;
    BKTObjectFactory& operator=(const BKTObjectFactory&) = delete;

    // Destroys every dynamic object, then every static instance.
    void Clear();

    // The factory owns the object or instance from now on.
    void AddDynamicObject(BKTDynamicObject* object);
    void AddStaticObject(KoRenderInstance* instance);
    // Unlinks without destroying; ownership returns to the caller. Null for
    // null or an entry not in the list. The entry's own next pointer is left.
    BKTDynamicObject* RemoveObject(BKTDynamicObject* object);
    KoRenderInstance* RemoveInstance(KoRenderInstance* instance);
    // An instance not in the list is left alone.
    void DestroyInstance(KoRenderInstance* instance);

    // Unlinks the object and queues it for the next RemoveDelayedDestroyObjects.
    // An object that this factory does not hold is not destroyed, but still
    // takes an entry.
    void DelayedDestroyObject(BKTDynamicObject* object);
    // Destroys the current list's objects in the order they were queued and
    // moves on to the next list. Once a frame, before the logic steps.
    static void RemoveDelayedDestroyObjects();
    // Destroys at once the queued objects whose model stands on a tree of
    // the forest, which is about to go: their destructors read its trees.
    static void DestroyDelayedObjectsOfForest(const KoRenderForest& forest);

    // An object of the forest's tree whose root is named `treeHash`, named
    // after `name`, with the racers' mixer as its animator, at the head of
    // the list. Null without forest, tree or instance.
    BKTDynamicObject* CreateObject(const KoRenderForest* forest, uint32_t treeHash, const char* name);
    // The same without inserting: the caller owns the object.
    static BKTDynamicObject* CreateObjectNoInsert(const KoRenderForest* forest, uint32_t treeHash, const char* name);
    // An instance of the tree placed once by `world` (used unchanged as the
    // root's world matrix with `overrideBaseMatrix`, else combined with the
    // root's local matrix), at the head of the static list. Null without
    // forest, tree or instance.
    KoRenderInstance* CreateStaticObject(const KoRenderForest* forest, uint32_t treeHash, uint32_t instanceNameHash,
                                         const KoMatrix44& world, bool overrideBaseMatrix);
    static KoRenderInstance* CreateStaticObjectNoInsert(const KoRenderForest* forest, uint32_t treeHash,
                                                        uint32_t instanceNameHash, const KoMatrix44& world,
                                                        bool overrideBaseMatrix);
    // Every tree of every group not excluded by hash: animated trees as
    // dynamic objects (playing "Auto" when `play`), the others as static
    // instances in the model's own placement. A tree listed by two groups is
    // made twice.
    void AutoCreateObjects(const KoRenderForest* forest, bool play, const uint32_t* excludedGroups,
                           uint32_t excludedCount);

    // Per-frame passes, in list order.
    void UpdateDynamicPosition(const KoVector3& position, const KoQuaternion& orientation);
    void Update();
    void PrepareForRendering(const KoFloatInVec& t);
    // Dynamic objects first, then static instances.
    void Render();
    void RenderShadow();

    BKTDynamicObject* m_pObjectList = nullptr;
    KoRenderInstance* m_pStaticInstanceList = nullptr;

    static uint32_t s_uDelayedDynamicIndex;
    static uint32_t s_auDelayedDynamicCount[kDelayedLists];
    static BKTDynamicObject* s_apDelayedDynamicObject[kDelayedLists][kDelayedListSize];

private:
    static BKTDynamicObject* CreateObjectNoInsert(const KoRenderTree* tree, const char* name);
    static KoRenderInstance* CreateStaticObjectNoInsert(const KoRenderTree* tree, uint32_t instanceNameHash,
                                                        const KoMatrix44& world, bool overrideBaseMatrix);
};
