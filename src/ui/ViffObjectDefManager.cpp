/*
 * Keeps registered object tables in a doubly linked list threaded through their own headers, and
 * finds definitions by hash. Blocks are not copied, so each must stay in place until it is
 * unregistered, and its entries must be sorted by hash.
 */
#include "ui/ViffObjectDefManager.h"

#include "ui/SortedHashSearch.h"
#include "ui/ViffLoadSet.h"

using Viff::Object::Header;
using Viff::Object::TableEntry;

namespace {

// The entries start directly behind the header.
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
    // A block with no links that is not the head is not listed; going on would set the head to
    // null and lose the list.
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
    // The newest block comes first, so its definition wins over an older one with the same hash.
    for (Header* block = m_objectDefBlockList; block != nullptr; block = block->next) {
        const uint32_t count = block->num_objects;
        if (const TableEntry* entry = FindSortedByHash(Entries(block), count, hash); entry != nullptr)
            return entry;
    }
    return nullptr;
}
