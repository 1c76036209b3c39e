/*
 * Two stores of debug records, both taking their memory from g_pDebugHeap. The list store moves
 * records between a live list and a free list and allocates only when the free list is empty. The
 * array store keeps the count given to Init until the first InitData turns it into one array
 * indexed by block. Both fill records through FillFromThreadState, so the stack and label are the
 * calling thread's.
 */
#include "foundation/memory/debug/MemDebugDataManager.h"

#include <initializer_list>
#include <limits>
#include <new>

#include "foundation/memory/managers/Heap.h"

MemDebugDataListManager::~MemDebugDataListManager()
{
    for (List* list : {&m_freeDebugData, &m_debugDataList}) {
        while (MemDebugDataListElement* record = list->GetFirst()) {
            // Unlinked before it is freed, because the list hook lies inside the record's own
            // memory.
            list->Remove(record);
            g_pDebugHeap->Free(record);
        }
    }
}

MemDebugDataListElement* MemDebugDataListManager::GetDebugData(void* tag, void* mem, uint32_t allocTime,
                                                               uint32_t requestedSize)
{
    MemDebugDataListElement* record = m_freeDebugData.GetFirst();
    if (record != nullptr) {
        m_freeDebugData.Remove(record);
    } else {
        if (g_pDebugHeap == nullptr)
            return nullptr;
        void* storage = g_pDebugHeap->Alloc(sizeof(MemDebugDataListElement), false);
        if (storage == nullptr)
            return nullptr;
        record = new (storage) MemDebugDataListElement{};
    }
    record->m_pTag = tag;
    record->m_pMem = mem;
    record->m_allocTime = allocTime;
    record->m_flags = 0;
    record->m_allocationSize = requestedSize;
    MemoryLibDebug::FillFromThreadState(record->m_CallStack, record->m_Annotation);
    m_debugDataList.AddTail(record);
    return record;
}

void MemDebugDataListManager::RemoveDebugData(MemDebugDataListElement* record)
{
    if (record == nullptr)
        return;
    m_debugDataList.Remove(record);
    m_freeDebugData.AddTail(record);
}

MemDebugDataManager::~MemDebugDataManager()
{
    if (m_pDataArray != nullptr)
        g_pDebugHeap->Free(m_pDataArray);
}

void MemDebugDataManager::Init(uint32_t count)
{
    if (m_pDataArray != nullptr)
        g_pDebugHeap->Free(m_pDataArray);
    m_pDataArray = nullptr;
    m_size = 0;
    m_wanted = count;
}

void MemDebugDataManager::TakeRecords()
{
    const uint32_t count = m_wanted;
    // Cleared before anything can fail, so a failed attempt is not repeated at each hand-out:
    // m_size stays 0 and GetData returns null until the next Init.
    m_wanted = 0;
    // The byte count is 32-bit. With 176-byte records, as on 64-bit targets, 24403223 of them fit;
    // one more would wrap the product to 128 bytes.
    if (g_pDebugHeap == nullptr || count > std::numeric_limits<uint32_t>::max() / sizeof(MemDebugDataElement))
        return;
    void* storage = g_pDebugHeap->Alloc(count * static_cast<uint32_t>(sizeof(MemDebugDataElement)), false);
    if (storage == nullptr)
        return;
    m_pDataArray = static_cast<MemDebugDataElement*>(storage);
    m_size = count;
}

void MemDebugDataManager::InitData(uint32_t index, uint32_t allocTime, uint32_t requestedSize)
{
    if (m_wanted != 0)
        TakeRecords();
    MemDebugDataElement* record = GetData(index);
    if (record == nullptr)
        return;
    record->m_allocTime = allocTime;
    record->m_flags = kMemDebugInUse;
    record->m_allocationSize = requestedSize;
    MemoryLibDebug::FillFromThreadState(record->m_CallStack, record->m_Annotation);
}

void MemDebugDataManager::ClearData(uint32_t index)
{
    MemDebugDataElement* record = GetData(index);
    if (record == nullptr)
        return;
    record->m_Annotation[0] = '\0';
    record->m_allocTime = 0;
    record->m_flags = 0;
    record->m_CallStack[0] = nullptr;
}

MemDebugDataElement* MemDebugDataManager::GetData(uint32_t index) const
{
    return index < m_size ? &m_pDataArray[index] : nullptr;
}
