#include "script/VrnScriptVMMapTypeHandler.h"

#include <cstring>
#include <new>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;
using Element = VrnScriptVMMapTypeHandler::VrnScriptVMMapElement;

constinit VrnScriptVMMapTypeHandler g_mapTypeHandler;

namespace {

// A key in the tree's terms: the map key order as `<`.
struct MapKey {
    const VMValue* value;
    bool operator<(const MapKey& other) const { return VrnScriptVMMapTypeHandler::KeyLess(*value, *other.value); }
};

struct ElementHook;

} // namespace

struct VrnScriptVMMapTypeHandler::VrnScriptVMMapElement {
    VornAVLTree_TreeHook<VrnScriptVMMapElement> m_hook;
    VMValue m_key;
    VMValue m_data;
};

namespace {

struct ElementHook {
    static VornAVLTree_TreeHook<Element>& Hook(Element* e) { return e->m_hook; }
    static MapKey Key(const Element* e) { return {&e->m_key}; }
};

using Tree = VornAVLTree<MapKey, Element, ElementHook>;

// A run-time map: the stored block, then its tree.
struct RuntimeMap {
    VrnScriptVMMapData header;
    Tree tree;
};

VrnScriptVMMapData* DataOf(VMStackElement e)
{
    return static_cast<VrnScriptVMMapData*>(e.GetPointer());
}

bool IsReadOnly(const VrnScriptVMMapData* m)
{
    return m->refCount == VrnScriptVM::kRefCountStuck;
}

Tree& TreeOf(VrnScriptVMMapData* m)
{
    return reinterpret_cast<RuntimeMap*>(m)->tree;
}

// The sort class of a type: the two string types are one.
uint32_t KeyClass(VrnScriptVarType t)
{
    return t == SCVT_CONSTSTRING ? SCVT_STRING : t;
}

void DestroyBranch(Element* e)
{
    if (e == nullptr)
        return;
    DestroyBranch(e->m_hook.m_pLeft);
    DestroyBranch(e->m_hook.m_pRight);
    e->~Element(); // data, then key
    VrnScriptFree(e);
}

// The entry of a constant map with `key`, or null.
const VrnScriptVMDataMapElement* FindConstant(const VrnScriptVMMapData* m, const VMValue& key)
{
    const VrnScriptVMDataMapElement* entries = m->m_pDataMap;
    auto matches = [&key](const VMValue& k) {
        return !VrnScriptVMMapTypeHandler::KeyLess(k, key) && !VrnScriptVMMapTypeHandler::KeyLess(key, k);
    };
    if (m->flags & VrnScriptVMMapData::kUnsorted) {
        for (int32_t i = 0; i < m->element_count; ++i)
            if (matches(entries[i].m_key))
                return &entries[i];
        return nullptr;
    }
    int32_t lo = 0;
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

uintptr_t IndexOf(void* it) { return reinterpret_cast<uintptr_t>(it); }

} // namespace

bool VrnScriptVMMapTypeHandler::KeyLess(const VMValue& a, const VMValue& b)
{
    const uint32_t ca = KeyClass(a.m_type);
    const uint32_t cb = KeyClass(b.m_type);
    if (ca != cb)
        return ca < cb;
    switch (a.m_type) {
    case SCVT_INT:
        return a.m_data.vali < b.m_data.vali;
    case SCVT_FLOAT: {
        // NaN orders after every number, so that it never matches one.
        const bool xNaN = a.m_data.valf != a.m_data.valf;
        const bool yNaN = b.m_data.valf != b.m_data.valf;
        if (xNaN && yNaN)
            return a.m_data.valu < b.m_data.valu;
        if (xNaN || yNaN)
            return yNaN;
        return a.m_data.valf < b.m_data.valf;
    }
    case SCVT_STRING:
    case SCVT_CONSTSTRING:
        return std::strcmp(a.m_data.vals.get(), b.m_data.vals.get()) < 0;
    default: // unsigned, function pointers, null and native values: by payload
        return a.m_data.valu < b.m_data.valu;
    }
}

void VrnScriptVMMapTypeHandler::IncRef(VMStackElement e) const
{
    VrnScriptVMMapData* m = DataOf(e);
    if (!IsReadOnly(m))
        ++m->refCount;
}

void VrnScriptVMMapTypeHandler::DecRef(VMStackElement e) const
{
    VrnScriptVMMapData* m = DataOf(e);
    if (IsReadOnly(m) || --m->refCount != 0)
        return;
    auto* runtime = reinterpret_cast<RuntimeMap*>(m);
    DestroyBranch(runtime->tree.m_pHead);
    runtime->~RuntimeMap();
    VrnScriptFree(runtime);
}

void VrnScriptVMMapTypeHandler::DebugPrint(VrnScriptVM* vm, VMStackElement e) const
{
    vm->DebugPrintHandler("map(");
    for (int32_t i = 0; i < DataOf(e)->element_count; ++i) {
        if (i != 0)
            vm->DebugPrintHandler(",");
        vm->DebugPrintHandler("->");
    }
    vm->DebugPrintHandler(")");
}

bool VrnScriptVMMapTypeHandler::Convert(VMStackElement e, VrnScriptVarType type, VMValue* out) const
{
    return ConvertCount(DataOf(e)->element_count, type, out);
}

bool VrnScriptVMMapTypeHandler::DoMathsBinOpLHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue&,
                                                const VMValue& rhs, VMValue* result) const
{
    return CompareCollectionWithNull(id, rhs, result);
}

bool VrnScriptVMMapTypeHandler::DoMathsBinOpRHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                                const VMValue&, VMValue* result) const
{
    return CompareCollectionWithNull(id, lhs, result);
}

bool VrnScriptVMMapTypeHandler::GetCollectionSize(VMStackElement e, int* size) const
{
    *size = DataOf(e)->element_count;
    return true;
}

bool VrnScriptVMMapTypeHandler::GetCollectionKeys(VMStackElement e, VMValue& keys) const
{
    const int32_t count = DataOf(e)->element_count;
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
    VrnScriptVMMapData* m = DataOf(e);
    return IsReadOnly(m) ? nullptr : TreeOf(m).First(); // index 0, or the smallest entry
}

void VrnScriptVMMapTypeHandler::NextCollectionItem(VMStackElement e, void** it) const
{
    if (IsReadOnly(DataOf(e)))
        *it = reinterpret_cast<void*>(IndexOf(*it) + 1);
    else if (*it != nullptr)
        *it = Tree::Next(static_cast<Element*>(*it));
}

bool VrnScriptVMMapTypeHandler::GetCollectionItem(VMStackElement e, void* it, VMValue* key, VMValue* value) const
{
    VrnScriptVMMapData* m = DataOf(e);
    if (IsReadOnly(m)) {
        const uintptr_t i = IndexOf(it);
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

bool VrnScriptVMMapTypeHandler::GetCollectionElement(VMStackElement e, const VMValue& key, VMValue* out) const
{
    VrnScriptVMMapData* m = DataOf(e);
    if (IsReadOnly(m)) {
        const VrnScriptVMDataMapElement* entry = FindConstant(m, key);
        if (entry == nullptr)
            return false;
        *out = entry->m_data;
        return true;
    }
    const Element* entry = TreeOf(m).Find({&key});
    if (entry == nullptr)
        return false;
    *out = entry->m_data;
    return true;
}

bool VrnScriptVMMapTypeHandler::SetCollectionElement(VMStackElement e, const VMValue& key, const VMValue& value) const
{
    VrnScriptVMMapData* m = DataOf(e);
    if (IsReadOnly(m))
        return false;
    Tree& tree = TreeOf(m);
    if (Element* entry = tree.Find({&key})) {
        entry->m_data = value; // the stored key stays
        return true;
    }
    void* block = VrnScriptAlloc(sizeof(Element), nullptr);
    if (block == nullptr) {
        DebugTTYPrint(tty::kScript, "script heap full: no room for another map entry\n");
        return false;
    }
    auto* entry = new (block) Element;
    entry->m_key = key;
    entry->m_data = value;
    tree.Insert(entry);
    ++m->element_count;
    return true;
}

bool VrnScriptVMMapTypeHandler::RemoveCollectionElement(VMStackElement e, const VMValue& key) const
{
    VrnScriptVMMapData* m = DataOf(e);
    if (IsReadOnly(m))
        return false;
    Tree& tree = TreeOf(m);
    Element* entry = tree.Find({&key});
    if (entry == nullptr)
        return false;
    tree.Remove(entry);
    entry->~Element();
    VrnScriptFree(entry);
    --m->element_count;
    return true;
}

bool VrnScriptVMMapTypeHandler::CheckDataElement(VrnScriptImageCheck& check, const uint8_t* payload) const
{
    const uint8_t* block = check.At(payload, static_cast<int32_t>(LoadBE32(payload)), sizeof(VrnScriptVMMapData), 4);
    if (block == nullptr)
        return check.Fail("constant map outside the image");
    const int32_t count = static_cast<int32_t>(LoadBE32(block));
    const int32_t entryOffset = static_cast<int32_t>(LoadBE32(block + 8));
    if (LoadBE16(block + 12) != VrnScriptVM::kRefCountStuck || LoadBE16(block + 14) != 0 || (entryOffset & 1) == 0)
        return check.Fail("constant map not marked read-only and unrelocated");
    if (count < 0 || static_cast<uint32_t>(count) > check.size / 16)
        return check.Fail("constant map with a bad size");
    const uint8_t* entries = check.At(block + 8, entryOffset & ~1, static_cast<uint32_t>(count) * 16u, 4);
    if (entries == nullptr)
        return check.Fail("constant map entries outside the image");
    if (!check.ClaimCollection(block, entries, static_cast<uint32_t>(count) * 16u, type))
        return false;
    for (int32_t i = 0; i < 2 * count; ++i)
        if (!VrnScriptVM::CheckDataValue(check, entries + 8 * i))
            return false;
    return true;
}

void VrnScriptVMMapTypeHandler::RelocateDataElement(VMStackElement* e) const
{
    auto* payload = reinterpret_cast<uint8_t*>(e);
    uint8_t* block = payload + e->vali; // checked: inside the image
    e->SetPointer(block);
    auto* m = reinterpret_cast<VrnScriptVMMapData*>(block);
    if (m->flags & VrnScriptVMMapData::kRelocated)
        return; // reached before through another value
    m->flags = VrnScriptVMMapData::kRelocated;
    m->element_count = static_cast<int32_t>(LoadBE32(&m->element_count));
    m->m_reserved = 0;
    uint8_t* field = block + 8;
    uint8_t* entries = field + (static_cast<int32_t>(LoadBE32(field)) & ~1);
    m->m_pDataMap = reinterpret_cast<VrnScriptVMDataMapElement*>(entries);
    for (int32_t i = 0; i < 2 * m->element_count; ++i)
        VrnScriptVM::RelocateDataValue(entries + 8 * i);
    // Search by bisection only when the table is in key order (strictly:
    // a repeated key would make the found entry depend on the search path).
    for (int32_t i = 1; i < m->element_count; ++i)
        if (!KeyLess(m->m_pDataMap[i - 1].m_key, m->m_pDataMap[i].m_key)) {
            m->flags |= VrnScriptVMMapData::kUnsorted;
            break;
        }
}

bool VrnScriptVMMapTypeHandler::CreateObject(VrnScriptVM_IndexFunctionArgs* args) const
{
    if (args->noArgs < 0 || args->noArgs % 2 != 0)
        return false;
    void* block = VrnScriptAlloc(sizeof(RuntimeMap), nullptr);
    if (block == nullptr) {
        DebugTTYPrint(tty::kScript, "script heap full: no room for a map\n");
        return false;
    }
    auto* runtime = new (block) RuntimeMap{{0, 0, nullptr, 0, 0}, Tree()};
    VMStackElement e;
    e.SetPointer(runtime);
    VMValue map;
    map.Adopt(e, SCVT_MAP);
    IncRef(e);
    if (args->pArgTypes != nullptr && args->pArgValues != nullptr) {
        for (int32_t i = 0; i < args->noArgs; i += 2) {
            VMValue key;
            VMValue value;
            key.Adopt(args->pArgValues[i], static_cast<VrnScriptVarType>(args->pArgTypes[i]));
            value.Adopt(args->pArgValues[i + 1], static_cast<VrnScriptVarType>(args->pArgTypes[i + 1]));
            const bool stored = SetCollectionElement(e, key, value);
            key.Forget(); // the argument slots keep their own references
            value.Forget();
            if (!stored)
                return false; // the partly built map is released with `map`
        }
    }
    args->result = map;
    return true;
}
