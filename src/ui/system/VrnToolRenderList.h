#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "ui/objects/CObjectList.h"

enum QUEUE_ID : uint32_t {
    kQUEUE_FRONT = 0,
    kQUEUE_BACK = 1,
    kQUEUE_MAX = 2,
};

// The objects to draw into one target, in two queues kept in drawing order
// (the first drawn first, furthest back): higher layers (unsigned) first,
// then greater depth, then the lower object hash. Layers above 200
// (unsigned, so negative ones too) go to the back queue.
class VrnToolRenderList {
public:
    VrnToolRenderList() = default;
    ~VrnToolRenderList() = default;
    VrnToolRenderList(const VrnToolRenderList&) = delete;
    VrnToolRenderList& operator=(const VrnToolRenderList&) = delete;

    static QUEUE_ID QueueOf(const CObjectEntry* object);
    // True when `a` is drawn before `b`.
    static bool ComesBefore(CObjectEntry* a, CObjectEntry* b);

    void AddObject(CObjectEntry* object);
    void AddObjectUnsorted(CObjectEntry* object);
    // Unlinks the object from the queue it joined; nothing when it is not
    // there.
    void RemoveObject(CObjectEntry* object);
    void Sort(QUEUE_ID queue);
    // Re-sorts the queue when its flag is set (clearing it), then draws each
    // object in order.
    void Render(QUEUE_ID queue_id);

    // Anything the drawing order reads (an object's layer or depth, a
    // queue's members) may have changed since the last call: a queue sorted
    // since then is known to be in order.
    static void NoteOrderChange() { ++ms_uOrderChanges; }

    // A queue and the order changes it was last sorted after. The count
    // fits the list's tail padding: the render list keeps its heap size.
    struct Queue : CObjectList {
        uint32_t m_uSortedAt = 0;
    };
    static_assert(sizeof(Queue) == sizeof(CObjectList));

    struct VrnToolRenderListHook {
        static VornAVLTree_TreeHook<VrnToolRenderList>& Hook(VrnToolRenderList* list)
        {
            return list->m_VornAVLTreeHook_VrnToolRenderListHook;
        }
        static uint32_t Key(const VrnToolRenderList* list) { return list->m_key; }
    };

    VornAVLTree_TreeHook<VrnToolRenderList> m_VornAVLTreeHook_VrnToolRenderListHook;
    uint32_t m_key = 0;
    Queue m_RenderLists[kQUEUE_MAX];
    float m_fWindowWidth = 0.0f;
    float m_fWindowHeight = 0.0f;
    float m_fVirtualWidth = 0.0f;
    float m_fVirtualHeight = 0.0f;
    float m_fVOverscan = 0.0f;
    bool m_bWideScreen = false;
    // Objects that point at this list; a list is removed only when none do.
    uint32_t m_uObjectCount = 0;

    // Set by key-frame evaluation when depths change; cleared by drawing a
    // queue of that id. Shared by every list.
    static bool ms_bSortFlag[kQUEUE_MAX];

private:
    // Counts NoteOrderChange calls.
    static uint32_t ms_uOrderChanges;
};
