/*
 * Keeps a doubly linked list of render instances, threaded through a hook inside each instance,
 * and steps them in the order they were added. Nothing is allocated, so an instance can be listed
 * only once and must be removed before it is freed.
 */
#include "engine/tree/KoInstanceUpdateManager.h"

#include "engine/particles/KoRenderEmitterInstance.h"
#include "engine/tree/KoRenderInstance.h"

KoInstanceUpdateManager::List KoInstanceUpdateManager::ms_UpdateList;

void KoInstanceUpdateManager::Add(KoRenderInstance* instance)
{
    auto& hook = instance->m_VornListHook_InstanceListHook;
    hook.m_pPrev = ms_UpdateList.tail;
    hook.m_pNext = nullptr;
    if (ms_UpdateList.tail != nullptr)
        ms_UpdateList.tail->m_VornListHook_InstanceListHook.m_pNext = instance;
    else
        ms_UpdateList.head = instance;
    ms_UpdateList.tail = instance;
}

void KoInstanceUpdateManager::Remove(KoRenderInstance* instance)
{
    auto& hook = instance->m_VornListHook_InstanceListHook;
    // Two null links mean either an unlisted instance or the sole entry; the head tells them
    // apart.
    if (hook.m_pNext == nullptr && hook.m_pPrev == nullptr && ms_UpdateList.head != instance)
        return;
    (hook.m_pPrev != nullptr ? hook.m_pPrev->m_VornListHook_InstanceListHook.m_pNext : ms_UpdateList.head) =
        hook.m_pNext;
    (hook.m_pNext != nullptr ? hook.m_pNext->m_VornListHook_InstanceListHook.m_pPrev : ms_UpdateList.tail) =
        hook.m_pPrev;
    hook.m_pNext = hook.m_pPrev = nullptr;
}

void KoInstanceUpdateManager::FrameUpdate(const float fTimeStep)
{
    KoRenderEmitterInstance::BeginUpdateAll();
    // The next link is read after the step, so an instance that removed itself there would end the
    // walk early.
    for (KoRenderInstance* i = ms_UpdateList.head; i != nullptr; i = i->m_VornListHook_InstanceListHook.m_pNext)
        i->StaticUpdate(fTimeStep);
}
