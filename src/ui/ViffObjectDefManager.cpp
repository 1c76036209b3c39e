#include "ui/ViffObjectDefManager.h"

#include "ui/ViffLoadSet.h"

using Viff::Object::Header;
using Viff::Object::TableEntry;

namespace {

TableEntry* Entries(Header* block) { return reinterpret_cast<TableEntry*>(block + 1); }

} // namespace

void ViffObjectDefManager::RegisterObjectDefLibrary(Header* block)
{
    block->prev = nullptr;
    block->next = m_objectDefBlockList;
    if (m_objectDefBlockList != nullptr)
        m_objectDefBlockList->prev = block;
    m_objectDefBlockList = block;
    TableEntry* entries = Entries(block);
    for (uint32_t i = 0; i < block->num_objects; ++i)
        entries[i].loadset = g_viff_current_loadset;
}

void ViffObjectDefManager::UnregisterObjectDefLibrary(Header* block)
{
    if (block->next.Address() == 0 && block->prev.Address() == 0 && block != m_objectDefBlockList)
        return;
    if (block->prev != nullptr)
        block->prev->next = block->next.get();
    else
        m_objectDefBlockList = block->next;
    if (block->next != nullptr)
        block->next->prev = block->prev.get();
    block->next = nullptr;
    block->prev = nullptr;
}

const TableEntry* ViffObjectDefManager::GetObjectDef(uint32_t hash) const
{
    for (Header* block = m_objectDefBlockList; block != nullptr; block = block->next) {
        const uint32_t count = block->num_objects;
        if (count == 0)
            continue;
        const TableEntry* entries = Entries(block);
        uint32_t lower = 0;
        uint32_t upper = count - 1;
        while (lower <= upper) {
            const uint32_t middle = lower + (upper - lower) / 2;
            const uint32_t key = entries[middle].hash;
            if (key == hash)
                return &entries[middle];
            if (key < hash)
                lower = middle + 1;
            else if (middle == 0)
                break;
            else
                upper = middle - 1;
        }
    }
    return nullptr;
}
