/*
 * Makes, shares and frees the avatars' model and icon objects. A create call checks the avatar,
 * hands out a matching live object if it finds one, and otherwise allocates a buffer, queues a
 * render task and lists the new object. The contents are made later, when the task runs, and
 * m_bDataValid tells when they are there. Every successful create call needs one Destroy; the last
 * takes the object off its list, cancels its task and frees it. The lists and the task queue in
 * Miis are the shared state.
 */
#include "app/avatars/MiiManager.h"

#include "app/avatars/Miis.h"
#include "app/avatars/MiisInternal.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

// Walks the list comparing addresses only; Release relies on this, as its pointer may be stale.
template <typename T, VornSortListHook<T> T::*Hook>
bool Listed(const VornSortList<T, Hook>& list, const T* object)
{
    for (const T* at = list.GetFirst(); at != nullptr; at = VornSortList<T, Hook>::GetNext(at))
        if (at == object)
            return true;
    return false;
}

// The live object `same` accepts, now with one more holder; null when none.
template <typename T, VornSortListHook<T> T::*Hook, typename Same>
T* Share(const VornSortList<T, Hook>& list, Same same)
{
    for (T* at = list.GetFirst(); at != nullptr; at = VornSortList<T, Hook>::GetNext(at)) {
        if (same(*at)) {
            // The caller becomes one more holder and owes a Destroy of its own.
            ++at->m_uRefCount;
            return at;
        }
    }
    return nullptr;
}

// The flag's address is also the key by which DropTask finds the task again, so it must belong to
// the object the task fills.
void QueueTask(MiiRenderTaskRequest* task, MiiRenderTaskRequest::RenderTaskType type, bool* done)
{
    task->m_eTask = type;
    task->m_bDeleteable = true;
    task->m_pDone = done;
    Miis::ms_RenderTaskList.AddTail(task);
}

// A creation still queued for an object being freed would write into it.
void DropTask(const bool* done)
{
    for (MiiRenderTaskRequest* task = Miis::ms_RenderTaskList.GetFirst(); task != nullptr;) {
        // Fetched first, because the hook that leads on is deleted with the task.
        MiiRenderTaskRequest* next = Miis::ms_RenderTaskList.GetNext(task);
        if (task->m_pDone == done) {
            Miis::ms_RenderTaskList.Remove(task);
            delete task;
        }
        task = next;
    }
}

// Nothing of `object` is read before it is found live: it may be freed.
template <typename T, VornSortListHook<T> T::*Hook>
bool Release(VornSortList<T, Hook>& list, T* object, void* T::*buffer, bool T::*bufferDeletable)
{
    if (!Listed(list, object))
        return false;
    // With two holders the first call only takes the count from 2 to 1; the second reaches 0 and
    // goes on to free.
    if (--object->m_uRefCount > 0)
        return true;
    list.Remove(object);
    // Done while the object and its buffer still exist, since a queued task points into both.
    DropTask(&object->m_bDataValid);
    // A buffer not marked deletable is left alone and only the object goes.
    if (object->*bufferDeletable)
        mem::Mem2Free(object->*buffer);
    delete object;
    return true;
}

} // namespace

MiiModelInfo* MiiManager::CreateModel(RFLDataSource source, RFLMiddleDB* database, uint16_t index,
                                      RFLResolution resolution, uint32_t expressionFlag)
{
    RFLAdditionalInfo info;
    // Both checks come before any allocation, so a failure has nothing to give back; the creation
    // ID read here is what the search below compares.
    if (!Miis::IsMiiValid(source, database, index) ||
        RFLGetAdditionalInfo(&info, source, database, index) != RFLErrcode_Success)
        return nullptr;
    // A request from ms_MiddleDB skips the search and gets a new object each time. The others
    // match by creation ID, not by source or index, so an avatar found in two places shares one
    // model.
    if (database != &Miis::ms_MiddleDB) {
        MiiModelInfo* shared = Share(Miis::ms_ModelInfoList, [&](const MiiModelInfo& m) {
            return m.m_AdditionalInfo.createID == info.createID && m.m_Resolution == resolution &&
                   m.m_ExpressionFlag == expressionFlag;
        });
        if (shared != nullptr)
            return shared;
    }

    auto* model = new MiiModelInfo;
    model->m_Source = source;
    model->m_pMiddleDB = database;
    model->m_Index = index;
    // Only the low 8 bits of the flag affect the buffer's size, while the search and the task use
    // the whole value.
    model->m_pModelBuffer = miis_detail::Alloc(RFLGetModelBufferSize(resolution, expressionFlag & 0xFF));
    model->m_Resolution = resolution;
    model->m_ExpressionFlag = expressionFlag;
    model->m_AdditionalInfo = info;

    auto* task = new MiiRenderTaskRequest;
    // The task keeps the addresses of the model and its buffer, so both must stay in place until
    // it has run or been dropped.
    task->m_Model = {&model->m_Model, model->m_pModelBuffer, source, database, index, expressionFlag, resolution};
    QueueTask(task, MiiRenderTaskRequest::eCreateModel, &model->m_bDataValid);
    DebugTTYPrint(tty::kSystem, "MiiModelInfo::RequestCreate %d \n", index);
    // Listed before its task has run, so a later caller may share a model whose data is not valid
    // yet.
    Miis::ms_ModelInfoList.AddTail(model);
    return model;
}

MiiIconInfo* MiiManager::CreateIcon(RFLDataSource source, RFLMiddleDB* database, uint16_t index, uint16_t width,
                                    uint16_t height, RFLExpression expression, RFLIconBGType bgType, GXColor bgColor,
                                    bool drawXluOnly)
{
    RFLAdditionalInfo info;
    if (!Miis::IsMiiValid(source, database, index) ||
        RFLGetAdditionalInfo(&info, source, database, index) != RFLErrcode_Success)
        return nullptr;
    if (database != &Miis::ms_MiddleDB) {
        MiiIconInfo* shared = Share(Miis::ms_IconInfoList, [&](const MiiIconInfo& i) {
            // The background colour counts only for RFLIconBG_Direct: two icons of another
            // background type that differ only in bgColor share one object.
            return i.m_AdditionalInfo.createID == info.createID && i.m_uWidth == width && i.m_uHeight == height &&
                   i.m_Expression == expression && i.m_BGType == bgType && i.m_bDrawXluOnly == drawXluOnly &&
                   (bgType != RFLIconBG_Direct || i.m_BGColor == bgColor);
        });
        if (shared != nullptr)
            return shared;
    }

    auto* icon = new MiiIconInfo;
    icon->m_Source = source;
    icon->m_pMiddleDB = database;
    icon->m_Index = index;
    // One image without mipmaps at two bytes per pixel: 64 by 64 takes 8192 bytes.
    icon->m_pTextureBuffer = miis_detail::Alloc(GXGetTexBufferSize(width, height, GX_TF_RGB5A3, GX_FALSE, 0));
    icon->m_Expression = expression;
    icon->m_BGType = bgType;
    icon->m_BGColor = bgColor;
    icon->m_bDrawXluOnly = drawXluOnly;
    icon->m_uWidth = width;
    icon->m_uHeight = height;
    icon->m_AdditionalInfo = info;

    auto* task = new MiiRenderTaskRequest;
    task->m_Icon = {icon->m_pTextureBuffer, source, database, index, expression,
                    {width, height, bgType, bgColor, drawXluOnly ? 1u : 0u}};
    QueueTask(task, MiiRenderTaskRequest::eCreateIcon, &icon->m_bDataValid);
    DebugTTYPrint(tty::kSystem, "MiiIconInfo::RequestCreate %d \n", index);
    Miis::ms_IconInfoList.AddTail(icon);
    return icon;
}

// False means the pointer was not on the list and nothing was done; true covers both a holder less
// and a freed model.
bool MiiManager::Destroy(MiiModelInfo* model)
{
    return Release(Miis::ms_ModelInfoList, model, &MiiModelInfo::m_pModelBuffer, &MiiModelInfo::m_bModelBufferDeletable);
}

bool MiiManager::Destroy(MiiIconInfo* icon)
{
    return Release(Miis::ms_IconInfoList, icon, &MiiIconInfo::m_pTextureBuffer, &MiiIconInfo::m_bTextureBufferDeletable);
}
