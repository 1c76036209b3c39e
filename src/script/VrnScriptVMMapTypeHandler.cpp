/*
 * Gives script values their map type in two forms, told apart by the reference count: read-only
 * tables inside a compiled script, checked, relocated and then searched in place, and counted heap
 * blocks that can change. A heap map finds int and string keys through its hash index and other
 * keys down its tree. New entries the index already covers wait in the pending list, and whatever
 * needs key order must call CompleteTree first. Each entry freed raises g_scriptMapChanges, which
 * tells holders of a found entry to look it up again.
 */
#include "script/VrnScriptVMMapTypeHandler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "script/VrnScriptBlockPool.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapRuntime.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;

constinit VrnScriptVMMapTypeHandler g_mapTypeHandler;

using namespace script_map;

namespace {

// Marks an entry that waits in the pending list. A node in the tree has a depth of 0 or more, so
// the two cannot be confused.
constexpr int32_t kPending = -1;

VrnScriptVMMapData* MapDataOf(VMStackElement e)
{
    return static_cast<VrnScriptVMMapData*>(e.GetPointer());
}

// Also tells the two layouts apart: a constant map's block ends after the header, so this must be
// ruled out before RuntimeOf or TreeOf is used.
bool IsReadOnly(const VrnScriptVMMapData* m)
{
    return m->refCount == VrnScriptVM::kRefCountStuck;
}

// Works because the header is the first member of RuntimeMap, so both share one address.
RuntimeMap& RuntimeOf(VrnScriptVMMapData* m)
{
    return *reinterpret_cast<RuntimeMap*>(m);
}

Tree& TreeOf(VrnScriptVMMapData* m)
{
    return RuntimeOf(m).tree;
}

// The sort class of a type: the two string types are one.
uint32_t KeyClass(VrnScriptVarType t)
{
    return t == SCVT_CONSTSTRING ? SCVT_STRING : t;
}

// Entries come from a pool of their own, so that an insertion costs no heap
// search and a map's entries sit close together.
constinit VrnScriptBlockPool<sizeof(Element), alignof(Element)> s_entries;

// The entry must have left the index and the tree or pending list before, unless the whole map is
// going: its block returns to the pool for reuse.
void FreeEntry(Element* e)
{
    e->~Element(); // data, then key
    s_entries.Free(e);
    ++g_scriptMapChanges;
}

// Children go first, as their links lie in the entry that is freed last. Nothing is unlinked or
// rebalanced, so this serves only a map that is being destroyed.
void DestroyBranch(Element* e)
{
    if (e == nullptr)
        return;
    DestroyBranch(e->m_hook.m_pLeft);
    DestroyBranch(e->m_hook.m_pRight);
    FreeEntry(e);
}

// The entry of a constant map with `key`, or null.
const VrnScriptVMDataMapElement* FindConstant(const VrnScriptVMMapData* m, const VMValue& key)
{
    const VrnScriptVMDataMapElement* entries = m->m_pDataMap;
    auto matches = [&key](const VMValue& k) {
        return !VrnScriptVMMapTypeHandler::KeyLess(k, key) && !VrnScriptVMMapTypeHandler::KeyLess(key, k);
    };
    // An unsorted table may repeat a key; the scan then settles on the first entry that has it.
    if (m->flags & VrnScriptVMMapData::kUnsorted) {
        for (int32_t i = 0; i < m->element_count; ++i)
            if (matches(entries[i].m_key))
                return &entries[i];
        return nullptr;
    }
    int32_t lo = 0;
    // An empty table gives -1, and the loop is not entered.
    int32_t hi = m->element_count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (VrnScriptVMMapTypeHandler::KeyLess(entries[mid].m_key, key))
            lo = mid + 1;
        else if (VrnScriptVMMapTypeHandler::KeyLess(key, entries[mid].m_key))
            hi = mid - 1;
        else
            return &entries[mid];
    }
    return nullptr;
}

uintptr_t ConstantIndexOf(void* it) { return reinterpret_cast<uintptr_t>(it); }

// Compares instead of subtracting, which could overflow: for -2147483648 and 1 it gives 0 - 1 =
// -1.
template <typename T>
int Sign(T a, T b)
{
    return (a > b) - (a < b);
}

// -1, 0 or 1 as `a` orders before, with or after `b`: by type, then by value.
int CompareKeys(const VMValue& a, const VMValue& b)
{
    const uint32_t ca = KeyClass(a.m_type);
    const uint32_t cb = KeyClass(b.m_type);
    // Keys of different classes never match, so int 1 and float 1.0 are two entries.
    if (ca != cb)
        return Sign(ca, cb);
    switch (a.m_type) {
    case SCVT_INT:
        return Sign(a.m_data.vali, b.m_data.vali);
    case SCVT_FLOAT: {
        // NaN orders after every number, so that it never matches one.
        const bool xNaN = a.m_data.valf != a.m_data.valf;
        const bool yNaN = b.m_data.valf != b.m_data.valf;
        // Two NaNs are ordered by their bits, so the order stays consistent and a NaN key can be
        // found again by the same bit pattern.
        if (xNaN && yNaN)
            return Sign(a.m_data.valu, b.m_data.valu);
        if (xNaN || yNaN)
            return yNaN ? -1 : 1;
        return Sign(a.m_data.valf, b.m_data.valf);
    }
    case SCVT_STRING:
    case SCVT_CONSTSTRING:
        return Sign(std::strcmp(static_cast<const char*>(a.m_data.GetPointer()),
                                static_cast<const char*>(b.m_data.GetPointer())),
                    0);
    default: // unsigned, function pointers, null and native values: by payload
        return Sign(a.m_data.valu, b.m_data.valu);
    }
}

// The walk of the tree's own search, one comparison a level: `order(node)`
// is CompareKeys(node's key, the key sought).
template <typename Order>
Element* Walk(Tree& tree, Order order, Element** parent, Element*** link)
{
    // `at` is the address of the link being followed, the head or a child pointer, so that a
    // caller can attach a node by writing through it, even in an empty tree.
    Element** at = &tree.m_pHead;
    Element* up = nullptr;
    while (Element* node = *at) {
        const int o = order(node);
        if (o == 0)
            return node;
        up = node;
        // A negative result means the node's key is the smaller one, so the key sought lies to the
        // right.
        at = o < 0 ? &node->m_hook.m_pRight : &node->m_hook.m_pLeft;
    }
    if (parent != nullptr) {
        *parent = up;
        *link = at;
    }
    return nullptr;
}

// The entry of a run-time map with `key`, or null; when the key is absent,
// `*parent` and `*link` tell where the tree's insertion would attach it.
// Int keys, the common case, compare inline.
Element* Search(Tree& tree, const VMValue& key, Element** parent = nullptr, Element*** link = nullptr)
{
    if (key.m_type == SCVT_INT) {
        const int32_t k = key.m_data.vali;
        return Walk(
            tree,
            [&key, k](const Element* node) {
                return node->m_key.m_type == SCVT_INT ? Sign(node->m_key.m_data.vali, k) : CompareKeys(node->m_key, key);
            },
            parent, link);
    }
    return Walk(tree, [&key](const Element* node) { return CompareKeys(node->m_key, key); }, parent, link);
}

// Levels in a branch: 0 for none, 1 for a leaf, whose depth is 0.
int32_t Height(const Element* e)
{
    return e == nullptr ? 0 : e->m_hook.m_depth + 1;
}

void Rebalance(Tree& tree, Element* parent);

// Attaches a new entry where the tree's insertion would, and balances.
void Attach(Tree& tree, Element* entry)
{
    // The key must not be in the tree yet: Search sets `parent` and `link` only when it finds
    // nothing, and the new entry is written through `link`.
    Element* parent = nullptr;
    Element** link = nullptr;
    Search(tree, entry->m_key, &parent, &link);
    // An entry from the pending list still has its list links and kPending in the hook; they must
    // go before it serves as a tree node.
    entry->m_hook.Clear();
    *link = entry;
    entry->m_hook.m_pParent = parent;
    Rebalance(tree, parent);
}

// Puts the entry at the front in constant time. Its left link stays null, which is how
// RemovePending recognises the head.
void AddPending(RuntimeMap& map, Element* entry)
{
    entry->m_hook.Clear();
    entry->m_hook.m_depth = kPending;
    entry->m_hook.m_pRight = map.pending;
    if (map.pending != nullptr)
        map.pending->m_hook.m_pLeft = entry;
    map.pending = entry;
}

void RemovePending(RuntimeMap& map, Element* entry)
{
    Element* before = entry->m_hook.m_pLeft;
    Element* after = entry->m_hook.m_pRight;
    (before != nullptr ? before->m_hook.m_pRight : map.pending) = after;
    if (after != nullptr)
        after->m_hook.m_pLeft = before;
}

// Puts the waiting entries into the tree.
void CompleteTree(RuntimeMap& map)
{
    while (Element* entry = map.pending) {
        // Read before Attach, which clears the hook and with it the link to the next waiting
        // entry.
        map.pending = entry->m_hook.m_pRight;
        Attach(map.tree, entry);
    }
}

// The entry of a run-time map with `key`, or null: through the index when it
// holds such keys, else down the tree.
Element* Find(RuntimeMap& map, const VMValue& key)
{
    // A miss here is final: a complete index has every int and string key of the map, waiting
    // entries included.
    if (Index::Holds(key) && map.index.IsComplete())
        return map.index.Find(key);
    CompleteTree(map);
    return Search(map.tree, key);
}

// Rebalances the tree after a new leaf was attached below `parent`, with the
// tree's own balancing, which walks to the root. Heights only grow on the
// way up until a node needs a rotation or keeps its height: from the first
// such node on the tree balances, and above a node that kept its height
// nothing changes, so the walk stops there.
void Rebalance(Tree& tree, Element* parent)
{
    // For example, a leaf below a childless parent raises the parent's depth from 0 to 1 and the
    // walk goes on; below a parent that had one child already, the depth stays 1 and the walk
    // ends.
    for (Element* e = parent; e != nullptr; e = e->m_hook.m_pParent) {
        const int32_t left = Height(e->m_hook.m_pLeft);
        const int32_t right = Height(e->m_hook.m_pRight);
        if (right - left < -1 || right - left > 1) {
            tree.BalanceNodes(e);
            return;
        }
        const int32_t depth = std::max(left, right);
        if (depth == e->m_hook.m_depth)
            return;
        e->m_hook.m_depth = depth;
    }
}

} // namespace

// The strict order shared by the tree, the bisection and the sort test at relocation. Two keys of
// which neither is less are the same key.
bool VrnScriptVMMapTypeHandler::KeyLess(const VMValue& a, const VMValue& b)
{
    return CompareKeys(a, b) < 0;
}

void VrnScriptVMMapTypeHandler::IncRef(VMStackElement e) const
{
    VrnScriptVMMapData* m = MapDataOf(e);
    if (!IsReadOnly(m))
        ++m->refCount;
}

void VrnScriptVMMapTypeHandler::DecRef(VMStackElement e) const
{
    VrnScriptVMMapData* m = MapDataOf(e);
    // The read-only test comes first, so that a constant map's count is not even decremented.
    if (IsReadOnly(m) || --m->refCount != 0)
        return;
    auto* runtime = reinterpret_cast<RuntimeMap*>(m);
    // Waiting entries are not in the tree, so DestroyBranch would miss them. The next link is read
    // before its entry is freed.
    for (Element* entry = runtime->pending; entry != nullptr;) {
        Element* after = entry->m_hook.m_pRight;
        FreeEntry(entry);
        entry = after;
    }
    DestroyBranch(runtime->tree.m_pHead);
    // The index has no destructor that frees its slots, so they are given back here.
    runtime->index.Free();
    runtime->~RuntimeMap();
    VrnScriptFree(runtime);
}

// Shows only the number of entries, not their contents: a map of two prints as map(->,->).
void VrnScriptVMMapTypeHandler::DebugPrint(VrnScriptVM* vm, VMStackElement e) const
{
    vm->DebugPrintHandler("map(");
    for (int32_t i = 0; i < MapDataOf(e)->element_count; ++i) {
        if (i != 0)
            vm->DebugPrintHandler(",");
        vm->DebugPrintHandler("->");
    }
    vm->DebugPrintHandler(")");
}

bool VrnScriptVMMapTypeHandler::Convert(VMStackElement e, VrnScriptVarType type, VMValue* out) const
{
    return ConvertCount(MapDataOf(e)->element_count, type, out);
}

bool VrnScriptVMMapTypeHandler::DoMathsBinOpLHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue&,
                                                const VMValue& rhs, VMValue* result) const
{
    // The map itself is not passed on: the operator and the other operand decide.
    return CompareCollectionWithNull(id, rhs, result);
}

bool VrnScriptVMMapTypeHandler::DoMathsBinOpRHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                                const VMValue&, VMValue* result) const
{
    return CompareCollectionWithNull(id, lhs, result);
}

bool VrnScriptVMMapTypeHandler::GetCollectionSize(VMStackElement e, int* size) const
{
    *size = MapDataOf(e)->element_count;
    return true;
}

bool VrnScriptVMMapTypeHandler::GetCollectionKeys(VMStackElement e, VMValue& keys) const
{
    const int32_t count = MapDataOf(e)->element_count;
    // The array starts with `count` nulls, which the walk below replaces in iteration order: key
    // order for a run-time map, table order for a constant one.
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&keys, count))
        return false;
    VMValue key;
    VMValue data;
    int i = 0;
    for (void* it = GetCollectionIterator(e); GetCollectionItem(e, it, &key, &data); NextCollectionItem(e, &it))
        VrnScriptVMArrayTypeHandler::Set(keys, i++, key);
    return true;
}

void* VrnScriptVMMapTypeHandler::GetCollectionIterator(VMStackElement e) const
{
    VrnScriptVMMapData* m = MapDataOf(e);
    if (IsReadOnly(m))
        return nullptr; // index 0
    // Entries still waiting would be left out of the walk, or hide that the map has any.
    CompleteTree(RuntimeOf(m));
    return TreeOf(m).First();
}

void VrnScriptVMMapTypeHandler::NextCollectionItem(VMStackElement e, void** it) const
{
    if (IsReadOnly(MapDataOf(e)))
        *it = reinterpret_cast<void*>(ConstantIndexOf(*it) + 1);
    else if (*it != nullptr) {
        // The entry at `*it` must still be in the map. From key 2, a newly stored 5 is still
        // visited, a newly stored 1 is not.
        CompleteTree(RuntimeOf(MapDataOf(e))); // entries stored since the walk began
        *it = Tree::Next(static_cast<Element*>(*it));
    }
}

bool VrnScriptVMMapTypeHandler::GetCollectionItem(VMStackElement e, void* it, VMValue* key, VMValue* value) const
{
    VrnScriptVMMapData* m = MapDataOf(e);
    if (IsReadOnly(m)) {
        const uintptr_t i = ConstantIndexOf(it);
        // Ends the walk: with 3 entries, indices 0 to 2 are read and 3 gives false.
        if (i >= static_cast<uintptr_t>(m->element_count))
            return false;
        *key = m->m_pDataMap[i].m_key;
        *value = m->m_pDataMap[i].m_data;
        return true;
    }
    if (it == nullptr)
        return false;
    const Element* entry = static_cast<const Element*>(it);
    *key = entry->m_key;
    *value = entry->m_data;
    return true;
}

// The result points into the map's own storage. Other insertions do not move it, as each entry has
// its own block, but it dies with its entry.
const VMValue* VrnScriptVMMapTypeHandler::Lookup(VMStackElement e, const VMValue& key)
{
    VrnScriptVMMapData* m = MapDataOf(e);
    if (IsReadOnly(m)) {
        const VrnScriptVMDataMapElement* entry = FindConstant(m, key);
        return entry != nullptr ? &entry->m_data : nullptr;
    }
    const Element* entry = Find(RuntimeOf(m), key);
    return entry != nullptr ? &entry->m_data : nullptr;
}

uint32_t VrnScriptVMMapTypeHandler::TextHash(const char* text)
{
    return Index::TextHash(text);
}

// Null means either an absent key or a read-only map; a caller that must tell them apart tests for
// read-only itself.
VMValue* VrnScriptVMMapTypeHandler::StoredData(VMStackElement e, const VMValue& key)
{
    VrnScriptVMMapData* m = MapDataOf(e);
    if (IsReadOnly(m))
        return nullptr;
    Element* entry = Find(RuntimeOf(m), key);
    return entry != nullptr ? &entry->m_data : nullptr;
}

bool VrnScriptVMMapTypeHandler::GetCollectionElement(VMStackElement e, const VMValue& key, VMValue* out) const
{
    const VMValue* data = Lookup(e, key);
    if (data == nullptr)
        return false;
    *out = *data;
    return true;
}

bool VrnScriptVMMapTypeHandler::SetCollectionElement(VMStackElement e, const VMValue& key, const VMValue& value) const
{
    VrnScriptVMMapData* m = MapDataOf(e);
    // Has to come before StoredData, whose null for a constant map would otherwise lead on to
    // AddAbsent, which writes to the block as a run-time map.
    if (IsReadOnly(m))
        return false;
    if (VMValue* data = StoredData(e, key)) {
        *data = value; // the stored key stays
        return true;
    }
    return AddAbsent(e, key, value);
}

// The caller guarantees a run-time map without this key; neither is checked here.
bool VrnScriptVMMapTypeHandler::AddAbsent(VMStackElement e, const VMValue& key, const VMValue& value)
{
    VrnScriptVMMapData* m = MapDataOf(e);
    void* block = s_entries.Allocate();
    if (block == nullptr) {
        DebugTTYPrint(tty::kScript, "script heap full: no room for another map entry\n");
        return false;
    }
    auto* entry = new (block) Element{{}, key, value};
    RuntimeMap& map = RuntimeOf(m);
    // Taken before Add, which may create or drop the index. The first int key of a map finds no
    // index and goes straight into the tree; the second finds one and waits.
    const bool indexed = Index::Holds(key) && map.index.IsComplete();
    map.index.Add(entry);
    if (indexed && map.index.IsComplete()) {
        AddPending(map, entry);
    } else {
        // The index dropped, or never held such keys: the tree has them all.
        CompleteTree(map);
        Attach(map.tree, entry);
    }
    ++m->element_count;
    return true;
}

bool VrnScriptVMMapTypeHandler::RemoveCollectionElement(VMStackElement e, const VMValue& key) const
{
    VrnScriptVMMapData* m = MapDataOf(e);
    if (IsReadOnly(m))
        return false;
    RuntimeMap& map = RuntimeOf(m);
    Element* entry = Find(map, key);
    if (entry == nullptr)
        return false;
    // Must precede FreeEntry, since the index hashes the entry's own key to find its slot.
    map.index.Remove(entry);
    // The depth tells which structure has the entry: Find may return one that never reached the
    // tree.
    if (entry->m_hook.m_depth == kPending)
        RemovePending(map, entry);
    else
        map.tree.Remove(entry);
    FreeEntry(entry);
    --m->element_count;
    return true;
}

bool VrnScriptVMMapTypeHandler::CheckDataElement(VrnScriptImageCheck& check, const uint8_t* payload) const
{
    // The payload is a big-endian distance from itself to the map's block.
    const uint8_t* block = check.At(payload, static_cast<int32_t>(LoadBE32(payload)), sizeof(VrnScriptVMMapData), 4);
    if (block == nullptr)
        return check.Fail("constant map outside the image");
    const int32_t count = static_cast<int32_t>(LoadBE32(block));
    const int32_t entryOffset = static_cast<int32_t>(LoadBE32(block + 8));
    if (LoadBE16(block + 12) != VrnScriptVM::kRefCountStuck || LoadBE16(block + 14) != 0 || (entryOffset & 1) == 0)
        return check.Fail("constant map not marked read-only and unrelocated");
    // An entry takes 16 bytes, a key and a value of 8 each, so a 160-byte image allows 10 at most.
    // The bound also keeps the products below from overflowing.
    if (count < 0 || static_cast<uint32_t>(count) > check.size / 16)
        return check.Fail("constant map with a bad size");
    // Bit 0 is only the mark of an unrelocated map. A stored 9 means a distance of 8 from the
    // field at offset 8, so the entries start at byte 16 of the block.
    const uint8_t* entries = check.At(block + 8, entryOffset & ~1, static_cast<uint32_t>(count) * 16u, 4);
    if (entries == nullptr)
        return check.Fail("constant map entries outside the image");
    if (!check.ClaimCollection(block, entries, static_cast<uint32_t>(count) * 16u, type))
        return false;
    // Keys and values alternate: entry 1 has its key at byte 16 and its value at byte 24.
    for (int32_t i = 0; i < 2 * count; ++i)
        if (!VrnScriptVM::CheckDataValue(check, entries + 8 * i))
            return false;
    return true;
}

void VrnScriptVMMapTypeHandler::RelocateDataElement(VMStackElement* e) const
{
    auto* payload = reinterpret_cast<uint8_t*>(e);
    // Read without conversion, so the payload must be in native byte order by now, unlike the
    // block's fields.
    uint8_t* block = payload + e->vali; // checked: inside the image
    // Done before the flag is tested, because every value that refers to a shared map needs its
    // own pointer.
    e->SetPointer(block);
    auto* m = reinterpret_cast<VrnScriptVMMapData*>(block);
    if (m->flags & VrnScriptVMMapData::kRelocated)
        return; // reached before through another value
    // Set before the entries are relocated, so that a map reached again through its own contents
    // stops at the test above instead of being converted twice.
    m->flags = VrnScriptVMMapData::kRelocated;
    m->element_count = static_cast<int32_t>(LoadBE32(&m->element_count));
    m->m_reserved = 0;
    uint8_t* field = block + 8;
    // The distance has to be read before m_pDataMap is stored, which overwrites the same field.
    uint8_t* entries = field + (static_cast<int32_t>(LoadBE32(field)) & ~1);
    m->m_pDataMap = reinterpret_cast<VrnScriptVMDataMapElement*>(entries);
    // Must come before the order test below, which compares keys by their final values and string
    // addresses.
    for (int32_t i = 0; i < 2 * m->element_count; ++i)
        VrnScriptVM::RelocateDataValue(entries + 8 * i);
    // Search by bisection only when the table is in key order (strictly:
    // a repeated key would make the found entry depend on the search path).
    for (int32_t i = 1; i < m->element_count; ++i)
        if (!KeyLess(m->m_pDataMap[i - 1].m_key, m->m_pDataMap[i].m_key)) {
            // Keys 1, 3, 3 end up here, since 3 is not less than 3; FindConstant then scans the
            // table.
            m->flags |= VrnScriptVMMapData::kUnsorted;
            break;
        }
}

bool VrnScriptVMMapTypeHandler::CreateObject(VrnScriptVM_IndexFunctionArgs* args) const
{
    // Arguments come in pairs, key then value.
    if (args->noArgs < 0 || args->noArgs % 2 != 0)
        return false;
    void* block = VrnScriptAlloc(sizeof(RuntimeMap), nullptr);
    if (block == nullptr) {
        DebugTTYPrint(tty::kScript, "script heap full: no room for a map\n");
        return false;
    }
    auto* runtime = new (block) RuntimeMap{{0, 0, nullptr, 0, 0}, Tree(), Index(), nullptr};
    VMStackElement e;
    e.SetPointer(runtime);
    VMValue map;
    map.Adopt(e, SCVT_MAP);
    // The block starts with a count of 0 and Adopt adds none, so this is the reference that `map`
    // gives back when it goes out of scope.
    IncRef(e);
    // Without argument values the map stays empty, whatever noArgs says.
    if (args->pArgTypes != nullptr && args->pArgValues != nullptr) {
        for (int32_t i = 0; i < args->noArgs; i += 2) {
            VMValue key;
            VMValue value;
            key.Adopt(args->pArgValues[i], static_cast<VrnScriptVarType>(args->pArgTypes[i]));
            value.Adopt(args->pArgValues[i + 1], static_cast<VrnScriptVarType>(args->pArgTypes[i + 1]));
            // A repeated key overwrites: 1, "a", 1, "b" leaves one entry with "b".
            const bool stored = SetCollectionElement(e, key, value);
            // Both are forgotten before the result is tested, so that neither path releases
            // references that belong to the argument slots.
            key.Forget(); // the argument slots keep their own references
            value.Forget();
            if (!stored)
                return false; // the partly built map is released with `map`
        }
    }
    args->result = map;
    return true;
}
