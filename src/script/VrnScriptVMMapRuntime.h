#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMMapIndex.h"
#include "script/VrnScriptVMMapTypeHandler.h"

// The block of a run-time map, which the map handler owns; the interpreter
// reads it for map fields by constant text, without a call where the
// map's index answers.
struct VrnScriptVMMapTypeHandler::VrnScriptVMMapElement {
    VornAVLTree_TreeHook<VrnScriptVMMapElement> m_hook;
    VrnScriptVM::VMValue m_key;
    VrnScriptVM::VMValue m_data;
};

namespace script_map {

using Element = VrnScriptVMMapTypeHandler::VrnScriptVMMapElement;

// A key in the tree's terms: the map key order as `<`.
struct MapKey {
    const VrnScriptVM::VMValue* value;
    bool operator<(const MapKey& other) const { return VrnScriptVMMapTypeHandler::KeyLess(*value, *other.value); }
};

struct ElementHook {
    static VornAVLTree_TreeHook<Element>& Hook(Element* e) { return e->m_hook; }
    static MapKey Key(const Element* e) { return {&e->m_key}; }
};

using Tree = VornAVLTree<MapKey, Element, ElementHook>;
using Index = VrnScriptVMMapIndex<Element>;

// A run-time map: the stored block, then its tree and the index beside it.
// Entries whose keys the index holds join the tree only when the tree is
// next needed (listing, iteration, a key the index does not hold): until
// then they wait in `pending`, linked through their tree hooks (left: the
// one before, right: the one after, depth kPending). The tree's shape is
// never seen, only its order, so a late entry orders as an early one would.
struct RuntimeMap {
    VrnScriptVMMapData header;
    Tree tree;
    Index index;
    Element* pending = nullptr;
};

// The block of a map value, whose address is never 0 (no null check, as
// the interpreter's inline paths want).
[[gnu::always_inline]] inline RuntimeMap* Map(VrnScriptVM::VMStackElement e)
{
    return reinterpret_cast<RuntimeMap*>(host_arena::g_pMappedBase + e.valu);
}

// The entry of map `e` under `key` when the map is a run-time map whose
// complete index holds such keys, which `indexed` tells; without such an
// index the caller asks VrnScriptVMMapTypeHandler.
[[gnu::always_inline]] inline Element* FindIndexed(VrnScriptVM::VMStackElement e, const VrnScriptVM::VMValue& key,
                                                   bool* indexed)
{
    auto* map = Map(e);
    *indexed = map->header.refCount != VrnScriptVM::kRefCountStuck && Index::Holds(key) && map->index.IsComplete();
    return *indexed ? map->index.Find(key) : nullptr;
}

// The same for an int key, the commonest.
[[gnu::always_inline]] inline Element* FindIndexedInt(VrnScriptVM::VMStackElement e, int32_t key, bool* indexed)
{
    auto* map = Map(e);
    *indexed = map->header.refCount != VrnScriptVM::kRefCountStuck && map->index.IsComplete();
    return *indexed ? map->index.FindInt(key) : nullptr;
}

// The entry of map `e` under a constant string key, the text at arena
// address `text` whose TextHash is `hash`, when the map is a run-time map
// with a complete index, which `indexed` tells; `sameText` and `at` as for
// VrnScriptVMMapIndex::FindText. Without such an index the caller asks
// VrnScriptVMMapTypeHandler.
[[gnu::always_inline]] inline Element* FindIndexedText(VrnScriptVM::VMStackElement e, uint32_t text, uint32_t hash,
                                                       uint32_t* sameText, uint32_t* at, bool* indexed)
{
    auto* map = Map(e);
    *indexed = map->header.refCount != VrnScriptVM::kRefCountStuck && map->index.IsComplete();
    return *indexed ? map->index.FindText(text, hash, sameText, at) : nullptr;
}

// The entry of map `e` under a constant string key where slot `at` of the
// map's complete index holds it under the stored key at `sameText`, the two
// as FindIndexedText left them (VrnScriptVMMapIndex::AtSlot); else null, and
// the caller looks the key up in full. Maps filled with the same keys in
// the same order hold them in the same slots, so a slot found in one map
// serves the others.
[[gnu::always_inline]] inline Element* AtSlot(uint8_t* arena, VrnScriptVM::VMStackElement e, uint32_t hash,
                                              uint32_t sameText, uint32_t at)
{
    const auto* map = reinterpret_cast<const RuntimeMap*>(arena + e.valu);
    if (map->header.refCount == VrnScriptVM::kRefCountStuck)
        return nullptr;
    return map->index.AtSlot(arena, hash, sameText, at);
}

} // namespace script_map
