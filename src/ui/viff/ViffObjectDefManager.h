#pragma once

#include <cstdint>

#include "ui/viff/ViffBlockList.h"
#include "ui/viff/ViffObject.h"

// The object definitions of one file set: the "OBJS" blocks linked from it,
// the last linked first, threaded through each block's two link words.
class ViffObjectDefManager {
public:
    ViffObjectDefManager() = default;
    ViffObjectDefManager(const ViffObjectDefManager&) = delete;
    ViffObjectDefManager& operator=(const ViffObjectDefManager&) = delete;

    // Puts the block at the head and writes the current load set into each
    // of its entries.
    void RegisterObjectDefLibrary(Viff::Object::Header* block);
    // Unlinks the block; one that is not listed is ignored.
    void UnregisterObjectDefLibrary(Viff::Object::Header* block);

    // The definition of an object hash, from the most recently linked block
    // that has it; null when none does.
    const Viff::Object::TableEntry* GetObjectDef(uint32_t hash) const;

    ViffBlockList<Viff::Object::Header> m_objectDefBlockList;
};
