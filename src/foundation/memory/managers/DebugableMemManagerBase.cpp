/*
 * Holds the global manager list and the allocation clock. Managers are linked through their own
 * m_pNextDebuggableManager, so registering allocates nothing, but each must outlive its use in the
 * list and be added only once: a second add would cut off those behind it.
 */
#include "foundation/memory/managers/DebugableMemManagerBase.h"

// Both are constant-initialised: allocation can start before main.
constinit DebugableMemManagerBase* DebugableMemManagerBase::ms_pFirstManager = nullptr;
constinit std::atomic<uint32_t> DebugableMemManagerBase::m_sAllocTime{0};

void DebugableMemManagerBase::AddManager(DebugableMemManagerBase* manager)
{
    manager->m_pNextDebuggableManager = nullptr;
    DebugableMemManagerBase** link = &ms_pFirstManager;
    while (*link != nullptr)
        link = &(*link)->m_pNextDebuggableManager;
    *link = manager;
}

uint32_t DebugableMemManagerBase::GetManagerCount()
{
    uint32_t count = 0;
    for (const DebugableMemManagerBase* m = ms_pFirstManager; m != nullptr; m = m->m_pNextDebuggableManager)
        ++count;
    return count;
}

DebugableMemManagerBase* DebugableMemManagerBase::GetManager(uint32_t index)
{
    DebugableMemManagerBase* m = ms_pFirstManager;
    // Index 0 follows no link, index 2 follows two.
    while (m != nullptr && index-- > 0)
        m = m->m_pNextDebuggableManager;
    return m;
}
