#include "ui/system/VrnToolRenderList.h"

#include "ui/objects/CObjectEntry.h"

bool VrnToolRenderList::ms_bSortFlag[kQUEUE_MAX] = {false, false};
uint32_t VrnToolRenderList::ms_uOrderChanges = 0;

namespace {

// Above this layer (unsigned) objects go to the back queue.
constexpr uint32_t kFrontLayerLimit = 200;

// What the drawing order reads of an object, read once where a sort meets
// the object in two comparisons.
struct OrderKey {
    explicit OrderKey(CObjectEntry* object)
        : layer(static_cast<uint32_t>(object->GetLayer())), z(object->GetZPosition()),
          hash(object->m_pobject_header->hash)
    {
    }

    uint32_t layer;
    float z;
    uint32_t hash;
};

bool Before(const OrderKey& a, const OrderKey& b)
{
    if (a.layer != b.layer)
        return a.layer > b.layer;
    if (a.z != b.z)
        return a.z > b.z;
    return a.hash < b.hash;
}

} // namespace

QUEUE_ID VrnToolRenderList::QueueOf(const CObjectEntry* object)
{
    return static_cast<uint32_t>(object->GetLayer()) > kFrontLayerLimit ? kQUEUE_BACK : kQUEUE_FRONT;
}

bool VrnToolRenderList::ComesBefore(CObjectEntry* a, CObjectEntry* b)
{
    return Before(OrderKey(a), OrderKey(b));
}

void VrnToolRenderList::AddObject(CObjectEntry* object)
{
    NoteOrderChange();
    object->m_uRenderQueue = QueueOf(object);
    CObjectList& queue = m_RenderLists[object->m_uRenderQueue];
    CObjectListNode* at = queue.m_pStart;
    while (at != nullptr && ComesBefore(at->m_pObject, object))
        at = at->m_pNext;
    queue.InsertBefore(&object->m_RenderListNode, at);
}

void VrnToolRenderList::AddObjectUnsorted(CObjectEntry* object)
{
    NoteOrderChange();
    object->m_uRenderQueue = QueueOf(object);
    m_RenderLists[object->m_uRenderQueue].AddTail(&object->m_RenderListNode);
}

void VrnToolRenderList::RemoveObject(CObjectEntry* object)
{
    // The queue it joined: its layer may have crossed 200 since.
    m_RenderLists[object->m_uRenderQueue].Remove(&object->m_RenderListNode);
}

void VrnToolRenderList::Sort(QUEUE_ID queue_id)
{
    Queue& queue = m_RenderLists[queue_id];
    // Removals keep a queue in order; so does a sort of a queue whose
    // objects' keys did not change. Most frames change none, and reading
    // every object's keys costs a cache miss or two an object.
    if (queue.m_uSortedAt == ms_uOrderChanges)
        return;
    queue.m_uSortedAt = ms_uOrderChanges;
    if (queue.m_size < 2)
        return;
    // Most frames find the queue in order: each object's key is read once
    // on the walk, and again only where an object moves back past it.
    CObjectListNode* a = queue.m_pStart;
    OrderKey keyA(a->m_pObject);
    while (a->m_pNext != nullptr) {
        CObjectListNode* b = a->m_pNext;
        const OrderKey keyB(b->m_pObject);
        if (!Before(keyB, keyA)) {
            a = b;
            keyA = keyB;
            continue;
        }
        queue.Remove(b);
        CObjectListNode* before = a;
        while (before->m_pPrev != nullptr && Before(keyB, OrderKey(before->m_pPrev->m_pObject)))
            before = before->m_pPrev;
        queue.InsertBefore(b, before);
    }
}

void VrnToolRenderList::Render(QUEUE_ID queue_id)
{
    if (ms_bSortFlag[queue_id]) {
        Sort(queue_id);
        ms_bSortFlag[queue_id] = false;
    }
    for (CObjectListNode* node = m_RenderLists[queue_id].m_pStart; node != nullptr;) {
        CObjectEntry* object = node->m_pObject;
        object->Render();
        node = node->m_pNext;
    }
}
