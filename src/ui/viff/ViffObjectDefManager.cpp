/*
 * Threads the object tables of one file set into a list that runs through the blocks' own headers,
 * and finds a definition by searching each block's sorted table in turn.
 */
#include "ui/viff/ViffObjectDefManager.h"

#include "ui/scenes/SortedHashSearch.h"
#include "ui/viff/ViffLoadSet.h"

using Viff::Object::Header;
using Viff::Object::TableEntry;

namespace {

// The table follows the 12-byte header directly, so one header past the block is its first entry.
TableEntry* Entries(Header* block) { return reinterpret_cast<TableEntry*>(block + 1); }

} // namespace

void ViffObjectDefManager::RegisterObjectDefLibrary(Header* block)
{
    m_objectDefBlockList.Register(block);
    TableEntry* entries = Entries(block);
    for (uint32_t i = 0; i < block->num_objects; ++i)
        entries[i].loadset = g_viff_current_loadset;
}

void ViffObjectDefManager::UnregisterObjectDefLibrary(Header* block) { m_objectDefBlockList.Unregister(block); }

const TableEntry* ViffObjectDefManager::GetObjectDef(uint32_t hash) const
{
    for (Header* block = m_objectDefBlockList.First(); block != nullptr; block = block->next) {
        const uint32_t count = block->num_objects;
        if (const TableEntry* entry = FindSortedByHash(Entries(block), count, hash); entry != nullptr)
            return entry;
    }
    return nullptr;
}
