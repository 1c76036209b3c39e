#include "script/VrnScriptHeap.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "foundation/memory/ConsoleHeaps.h"

cScriptHeap* g_pScriptHeap = nullptr;
cScriptHeap* g_pDebuggerHeap = nullptr;

namespace {

// The heap objects live in static storage, built in place on first use: the
// first script allocation can come before any constructor of this file ran.
alignas(cScriptHeap) unsigned char s_scriptHeapStorage[sizeof(cScriptHeap)];
alignas(cScriptHeap) unsigned char s_debuggerHeapStorage[sizeof(cScriptHeap)];

cScriptHeap* Ensure(cScriptHeap*& heap, unsigned char* storage, const char* name)
{
    if (heap == nullptr) {
        heap = new (storage) cScriptHeap(name);
        heap->Init();
    }
    return heap;
}

cScriptHeap* ScriptHeap() { return Ensure(g_pScriptHeap, s_scriptHeapStorage, "cScriptHeap"); }
cScriptHeap* DebuggerHeap() { return Ensure(g_pDebuggerHeap, s_debuggerHeapStorage, "cDebuggerHeap"); }

} // namespace

void cScriptHeap::Init()
{
    m_initialised = true;
    void* block = MainHeap()->CustomAlign(kScriptHeapSize, kScriptHeapAlignment, false);
    if (block == nullptr) {
        std::fprintf(stderr, "%s: the main heap cannot give its %u bytes\n", m_mainManager.GetHeapName(), kScriptHeapSize);
        std::abort();
    }
    m_mainManager.Bind(block, kScriptHeapSize);
    DebugableMemManagerBase::AddManager(&m_mainManager);
}

void* cScriptHeap::AllocUnrecorded(uint32_t size)
{
    ScopedLock<VornMutex> lock(m_mutex);
    if (!m_initialised)
        Init();
    return m_mainManager.AllocLow(size);
}

void* VrnScriptAlloc(uint32_t size, const char*)
{
    return ScriptHeap()->AllocUnrecorded(size);
}

void VrnScriptFree(void* p)
{
    ScriptHeap()->Free(p);
}

void* VrnScriptDebugAlloc(uint32_t size, const char*)
{
    return DebuggerHeap()->AllocUnrecorded(size);
}

void VrnScriptDebugFree(void* p)
{
    DebuggerHeap()->Free(p);
}
