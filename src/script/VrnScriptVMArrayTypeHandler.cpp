/*
 * Implements script arrays as reference-counted 16-byte blocks that point to separate element
 * storage. CreateObject builds an array, SetCollectionElement is the one path that grows it, and
 * the DecRef that takes the count to 0 releases elements, storage and block. Constant arrays
 * inside a script image take another path: CheckDataElement validates them as stored, then
 * RelocateDataElement turns their offsets and big-endian fields into live ones in place. A count
 * stuck at 0xFFFF marks an array read-only, and both the counting and the changing methods test it
 * first.
 */
#include "script/VrnScriptVMArrayTypeHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "script/VrnScriptBlockPool.h"
#include "script/VrnScriptHeap.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;

// constinit makes the handler ready before any run-time initialiser runs; CreateArray calls it
// directly, without going through the type table.
constinit VrnScriptVMArrayTypeHandler g_arrayTypeHandler;

namespace {

VrnScriptVMArrayData* DataOf(VMStackElement e)
{
    return static_cast<VrnScriptVMArrayData*>(e.GetPointer());
}

// Gives null for an array without storage (created with no elements), so callers index the result
// only after a check against size.
VMValue* ElementsOf(const VrnScriptVMArrayData* a)
{
    return static_cast<VMValue*>(ScriptArenaPointer(a->pData.Address()));
}

// Storage grows by half its capacity, at least 4 and at most 256 elements at
// a time, so that filling an array element by element copies each element
// a bounded number of times, while the room an array holds beyond its
// length stays below half its length and below 2 KiB.
constexpr int32_t kMinGrowth = 4;
constexpr int32_t kMaxGrowth = 256;

// Capacity 0 needing 1 gives 4, 8 needing 9 gives 12, and 1000 needing 1001 gives 1256. A store
// far past the end takes exactly what it needs: capacity 4 needing 100 gives 100.
int32_t GrownCapacity(int32_t capacity, int32_t needed)
{
    return std::max(needed, capacity + std::clamp(capacity / 2, kMinGrowth, kMaxGrowth));
}

// Covers two cases with one value: constant arrays, whose images carry 0xFFFF, and arrays whose
// count climbed that far at run time. Neither is counted, changed or freed from then on.
bool IsReadOnly(const VrnScriptVMArrayData* a)
{
    return a->refCount == VrnScriptVM::kRefCountStuck;
}

// Array blocks and the storage of arrays of one or two elements (tree nodes,
// pairs) come from a pool of 16-byte blocks.
constexpr int32_t kPooledElements = 2;
// Two 8-byte values fill exactly one 16-byte array block, which is what lets a single pool serve
// both uses.
static_assert(sizeof(VrnScriptVMArrayData) == kPooledElements * sizeof(VMValue));
constinit VrnScriptBlockPool<sizeof(VrnScriptVMArrayData), alignof(VMValue)> s_blocks;

// Element storage for `n` values, each null; null when the heap is full.
VMValue* NewElements(int n)
{
    // Bounding n before the multiplication below keeps the byte size from wrapping in 32 bits.
    if (n < 0 || static_cast<uint32_t>(n) > kScriptHeapSize / sizeof(VMValue))
        return nullptr;
    void* block = n <= kPooledElements ? s_blocks.Allocate()
                                       : VrnScriptAlloc(static_cast<uint32_t>(n) * sizeof(VMValue), nullptr);
    if (block == nullptr)
        return nullptr;
    auto* elements = static_cast<VMValue*>(block);
    for (int i = 0; i < n; ++i)
        new (&elements[i]) VMValue;
    return elements;
}

// Storage of `capacity` elements that hold nothing to release.
void FreeStorage(VMValue* elements, int capacity)
{
    // The capacity alone tells which allocator the storage came from, so it must be the same n
    // that NewElements was given.
    if (capacity <= kPooledElements)
        s_blocks.Free(elements);
    else
        VrnScriptFree(elements);
}

// Here n is the capacity, not the length: slots past the length are constructed nulls, so
// destroying them releases nothing.
void FreeElements(VMValue* elements, int n)
{
    for (int i = 0; i < n; ++i)
        elements[i].~VMValue();
    FreeStorage(elements, n);
}

// A key as an index, as get<int> reads it; false when a native key does not
// convert.
bool KeyToIndex(const VMValue& key, int* index)
{
    if (const VrnScriptVM_TypeHandler* h = VrnScriptVM::GetTypeHandler(key.m_type)) {
        VMValue converted;
        if (!h->Convert(key.m_data, SCVT_INT, &converted))
            return false;
        *index = converted.m_data.vali;
        return true;
    }
    *index = key.get<int>();
    return true;
}

// The iterator pointer carries the index itself, never an address: a null iterator stands for
// element 0.
uintptr_t IndexOf(void* it) { return reinterpret_cast<uintptr_t>(it); }

} // namespace

void VrnScriptVMArrayTypeHandler::IncRef(VMStackElement e) const
{
    VrnScriptVMArrayData* a = DataOf(e);
    if (!IsReadOnly(a))
        ++a->refCount; // 0xFFFF reached this way makes it read-only: a leak, never a use after free
}

void VrnScriptVMArrayTypeHandler::DecRef(VMStackElement e) const
{
    VrnScriptVMArrayData* a = DataOf(e);
    if (IsReadOnly(a) || --a->refCount != 0)
        return;
    // Elements go before the block, because the storage pointer and capacity are read from it.
    // Releasing an element may free a nested array in turn.
    if (a->pData)
        FreeElements(ElementsOf(a), a->capacity);
    s_blocks.Free(a);
}

// Prints only the shape, one comma between elements: three elements give "sarray(,,)", while none
// and one both give "sarray()".
void VrnScriptVMArrayTypeHandler::DebugPrint(VrnScriptVM* vm, VMStackElement e) const
{
    vm->DebugPrintHandler("sarray(");
    for (int i = 1; i < DataOf(e)->size; ++i)
        vm->DebugPrintHandler(",");
    vm->DebugPrintHandler(")");
}

bool VrnScriptVMArrayTypeHandler::Convert(VMStackElement e, VrnScriptVarType type, VMValue* out) const
{
    return ConvertCount(DataOf(e)->size, type, out);
}

bool VrnScriptVMArrayTypeHandler::DoMathsBinOpLHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue&,
                                                  const VMValue& rhs, VMValue* result) const
{
    return CompareCollectionWithNull(id, rhs, result);
}

bool VrnScriptVMArrayTypeHandler::DoMathsBinOpRHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                                  const VMValue&, VMValue* result) const
{
    return CompareCollectionWithNull(id, lhs, result);
}

bool VrnScriptVMArrayTypeHandler::GetCollectionSize(VMStackElement e, int* size) const
{
    *size = DataOf(e)->size;
    return true;
}

bool VrnScriptVMArrayTypeHandler::GetCollectionKeys(VMStackElement e, VMValue& keys) const
{
    const int n = DataOf(e)->size;
    // The length is read before this call replaces what keys held. The new array has no other
    // holder yet, so its slots can be filled directly.
    if (!CreateArray(&keys, n))
        return false;
    VMValue* k = ElementsOf(DataOf(keys.m_data));
    for (int i = 0; i < n; ++i)
        k[i] = i;
    return true;
}

void VrnScriptVMArrayTypeHandler::NextCollectionItem(VMStackElement, void** it) const
{
    *it = reinterpret_cast<void*>(IndexOf(*it) + 1);
}

// Tests the length afresh on each call, so a walk sees elements appended meanwhile. Removing the
// current element moves the next one into its index, and stepping on then passes over it.
bool VrnScriptVMArrayTypeHandler::GetCollectionItem(VMStackElement e, void* it, VMValue* key, VMValue* value) const
{
    const VrnScriptVMArrayData* a = DataOf(e);
    const uintptr_t i = IndexOf(it);
    if (i >= static_cast<uintptr_t>(a->size))
        return false;
    *key = static_cast<int>(i);
    *value = ElementsOf(a)[i];
    return true;
}

bool VrnScriptVMArrayTypeHandler::GetCollectionElement(VMStackElement e, const VMValue& key, VMValue* out) const
{
    const VrnScriptVMArrayData* a = DataOf(e);
    int i = 0;
    if (!KeyToIndex(key, &i) || i < 0 || i >= a->size)
        return false;
    *out = ElementsOf(a)[i];
    return true;
}

bool VrnScriptVMArrayTypeHandler::SetCollectionElement(VMStackElement e, const VMValue& key, const VMValue& value) const
{
    VrnScriptVMArrayData* a = DataOf(e);
    // Must come before any growth: a constant array's storage lies inside its image and may not
    // reach FreeStorage.
    if (IsReadOnly(a))
        return false;
    int i = 0;
    KeyToIndex(key, &i); // a key that does not convert stores at 0
    if (i < 0)
        return false;
    if (i >= a->capacity) {
        // Room to grow into; only the new length when that much does not
        // fit, so that a store succeeds wherever the exact length fits.
        const int32_t needed = i + 1; // past the largest int it wraps and is refused
        // A store at index 2 with capacity 2 needs 3 and asks for max(3, 2 + 4) = 6 elements; if
        // that fails, exactly 3 are tried.
        int32_t capacity = needed > 0 ? GrownCapacity(a->capacity, needed) : needed;
        VMValue* elements = NewElements(capacity);
        if (elements == nullptr && capacity != needed) {
            capacity = needed;
            elements = NewElements(capacity);
        }
        // Nothing in the array has been touched yet, so a failed store leaves it as it was.
        if (elements == nullptr) {
            DebugTTYPrint(tty::kScript, "script heap full: array cannot grow to %d elements\n", needed);
            return false;
        }
        // The live elements move with their references; the old storage
        // then holds nothing that needs releasing.
        if (a->size > 0)
            std::memcpy(static_cast<void*>(elements), static_cast<const void*>(ElementsOf(a)),
                        static_cast<size_t>(a->size) * sizeof(VMValue));
        // Frees by the old capacity, so this has to precede the update of capacity below.
        // Destroying the elements here would release references the new storage now holds.
        if (a->pData)
            FreeStorage(ElementsOf(a), a->capacity);
        a->pData = elements;
        a->capacity = capacity;
    }
    if (i >= a->size)
        a->size = i + 1; // the new elements between are null already
    ElementsOf(a)[i] = value;
    return true;
}

bool VrnScriptVMArrayTypeHandler::RemoveCollectionElement(VMStackElement e, const VMValue& key) const
{
    VrnScriptVMArrayData* a = DataOf(e);
    int i = 0;
    if (IsReadOnly(a) || !KeyToIndex(key, &i) || i < 0 || i > a->size)
        return false;
    // Removing just past the end succeeds and changes nothing; one index further is refused above.
    if (i == a->size)
        return true;
    VMValue* elements = ElementsOf(a);
    for (int j = i; j < a->size - 1; ++j)
        elements[j] = elements[j + 1];
    // Removing index 1 of a, b, c leaves a, c, c after the shift, and clearing the last slot drops
    // the duplicate. It also keeps every slot past the length null, which later stores rely on
    // when they extend the length.
    elements[a->size - 1] = VrnScriptVM::null;
    --a->size;
    return true;
}

bool VrnScriptVMArrayTypeHandler::CheckDataElement(VrnScriptImageCheck& check, const uint8_t* payload) const
{
    // Offsets in an image count from the field that holds them: this one from the payload, the
    // elements' one from byte 8 of the block.
    const uint8_t* block = check.At(payload, static_cast<int32_t>(LoadBE32(payload)), sizeof(VrnScriptVMArrayData), 4);
    if (block == nullptr)
        return check.Fail("constant array outside the image");
    const int32_t size = static_cast<int32_t>(LoadBE32(block));
    const int32_t elementOffset = static_cast<int32_t>(LoadBE32(block + 8));
    // The low bit of the element offset is a mark, not part of the distance: a stored 0x11 means
    // 16 bytes past the field.
    if (LoadBE16(block + 12) != VrnScriptVM::kRefCountStuck || LoadBE16(block + 14) != 0 || (elementOffset & 1) == 0)
        return check.Fail("constant array not marked read-only and unrelocated");
    if (size < 0 || static_cast<int32_t>(LoadBE32(block + 4)) < size)
        return check.Fail("constant array with a bad size");
    const uint8_t* elements = check.At(block + 8, elementOffset & ~1, static_cast<uint32_t>(size) * 8u, 4);
    // The size test catches a wrapped product: 0x20000000 elements times 8 is 0 in 32 bits, which
    // would look like an empty range.
    if (elements == nullptr || static_cast<uint32_t>(size) > check.size / 8)
        return check.Fail("constant array elements outside the image");
    if (!check.ClaimCollection(block, elements, static_cast<uint32_t>(size) * 8u, type))
        return false;
    for (int32_t i = 0; i < size; ++i)
        if (!VrnScriptVM::CheckDataValue(check, elements + 8 * i))
            return false;
    return true;
}

void VrnScriptVMArrayTypeHandler::RelocateDataElement(VMStackElement* e) const
{
    auto* payload = reinterpret_cast<uint8_t*>(e);
    // The payload is already in host byte order here, unlike the block's fields, and its offset
    // must be used before SetPointer overwrites it.
    auto* block = payload + e->vali; // checked: inside the image
    e->SetPointer(block);
    auto* a = reinterpret_cast<VrnScriptVMArrayData*>(block);
    if (a->flags == VrnScriptVMArrayData::kRelocated)
        return; // reached before through another value
    // Set before descending, so a block met again further down is not byte-swapped twice. The
    // count needs no swap, as 0xFFFF reads the same in either order.
    a->flags = VrnScriptVMArrayData::kRelocated;
    a->size = static_cast<int32_t>(LoadBE32(&a->size));
    a->capacity = static_cast<int32_t>(LoadBE32(&a->capacity));
    uint8_t* field = block + 8;
    // The offset and pData share these four bytes, so the offset is read out before the pointer
    // replaces it.
    uint8_t* elements = field + (static_cast<int32_t>(LoadBE32(field)) & ~1);
    a->pData = reinterpret_cast<VMValue*>(elements);
    for (int32_t i = 0; i < a->size; ++i)
        VrnScriptVM::RelocateDataValue(elements + 8 * i);
}

bool VrnScriptVMArrayTypeHandler::CreateObject(VrnScriptVM_IndexFunctionArgs* args) const
{
    const int n = args->noArgs < 0 ? 0 : args->noArgs;
    auto* a = static_cast<VrnScriptVMArrayData*>(s_blocks.Allocate());
    // An empty array gets no storage; its first store at index 0 allocates 4 elements.
    VMValue* elements = a != nullptr && n > 0 ? NewElements(n) : nullptr;
    if (a == nullptr || (n > 0 && elements == nullptr)) {
        if (a != nullptr)
            s_blocks.Free(a);
        DebugTTYPrint(tty::kScript, "script heap full: no array of %d elements\n", n);
        return false;
    }
    a->size = n;
    a->capacity = n;
    a->pData = elements;
    a->refCount = 0;
    a->flags = 0;
    // Without both argument arrays the elements stay null, which is how CreateArray gets its blank
    // array.
    if (args->pArgTypes != nullptr && args->pArgValues != nullptr) {
        for (int i = 0; i < n; ++i) {
            VMValue v;
            v.Adopt(args->pArgValues[i], static_cast<VrnScriptVarType>(args->pArgTypes[i]));
            elements[i] = v;
            v.Forget(); // the argument slot keeps its own reference
        }
    }
    VMStackElement e;
    e.SetPointer(a);
    VMValue result;
    result.Adopt(e, SCVT_SARRAY);
    // Adopt does not count, so this takes the count from 0 to 1. The copy into args makes it 2,
    // and the local result's destructor leaves 1.
    IncRef(e);
    args->result = result;
    return true;
}

bool VrnScriptVMArrayTypeHandler::CreateArray(VMValue* out, int n)
{
    VrnScriptVM_IndexFunctionArgs args;
    args.noArgs = n;
    if (!g_arrayTypeHandler.CreateObject(&args)) {
        *out = VrnScriptVM::null;
        return false;
    }
    *out = args.result;
    return true;
}

int VrnScriptVMArrayTypeHandler::GetSize(const VMValue& array)
{
    return array.m_type == SCVT_SARRAY ? DataOf(array.m_data)->size : 0;
}

// The pointer leads into the array's live storage and holds no reference, so it lasts only until
// the array grows or is freed.
const VMValue* VrnScriptVMArrayTypeHandler::Get(const VMValue& array, int i)
{
    if (array.m_type != SCVT_SARRAY)
        return &VrnScriptVM::null;
    const VrnScriptVMArrayData* a = DataOf(array.m_data);
    return i >= 0 && i < a->size ? &ElementsOf(a)[i] : &VrnScriptVM::null;
}

// Never grows the array, unlike SetCollectionElement: an index at or past the length is refused.
bool VrnScriptVMArrayTypeHandler::Set(const VMValue& array, int i, const VMValue& v)
{
    if (array.m_type != SCVT_SARRAY)
        return false;
    VrnScriptVMArrayData* a = DataOf(array.m_data);
    if (IsReadOnly(a) || i < 0 || i >= a->size)
        return false;
    ElementsOf(a)[i] = v;
    return true;
}
