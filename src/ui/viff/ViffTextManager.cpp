/*
 * Finds a string by its hash, trying one registered block after another until one has it.
 */
#include "ui/viff/ViffTextManager.h"

#include "ui/scenes/SortedHashSearch.h"

const char* ViffTextManager::GetString(uint32_t hash) const
{
    for (Viff::Text::Header* block = m_textBlockList.First(); block != nullptr; block = block->next) {
        const auto count = static_cast<int32_t>(block->num_strings.Get());
        // Skips empty blocks, and counts above 0x7FFFFFFF, which turn negative here.
        if (count <= 0)
            continue;
        auto* records = reinterpret_cast<Viff::Text::TableEntry*>(block + 1);
        // The records start right behind the header.
        if (const Viff::Text::TableEntry* record = FindSortedByHash(records, static_cast<uint32_t>(count), hash))
            return record->text;
    }
    return nullptr;
}
