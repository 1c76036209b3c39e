#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "script/VrnScriptVM_TypeHandler.h"

// A script map's data block; a value of type SCVT_MAP holds its arena
// address. Constant maps inside a compiled script have this 16-byte block
// (big-endian until relocated) and a table of 16-byte entries {key, data}:
//
//   0  s32 element_count
//   4  u32 reserved (the tree of a run-time map)
//   8  s32 entries: distance from this field to the first entry, bit 0 set
//                   in the file; after relocation their address
//  12  u16 refCount, 0xFFFF: read-only, never counted, written or freed
//  14  u16 flags: 0 in the file; kRelocated once fixed up, kUnsorted when the
//                 table is not in key order (then searched linearly)
struct VrnScriptVMDataMapElement {
    VrnScriptVM::VMValue m_key;
    VrnScriptVM::VMValue m_data;
};

struct VrnScriptVMMapData {
    static constexpr uint16_t kRelocated = 0x0001;
    static constexpr uint16_t kUnsorted = 0x0002;

    int32_t element_count;
    uint32_t m_reserved;
    ArenaPtr<VrnScriptVMDataMapElement> m_pDataMap;
    uint16_t refCount;
    uint16_t flags;
};
static_assert(sizeof(VrnScriptVMMapData) == 16);

// The associative container of script values (type "map", number 9). Keys
// order by type first (a counted and a constant string are one type and
// compare as text), then by value; so a key only ever finds an entry of its
// own type.
class VrnScriptVMMapTypeHandler : public VrnScriptVM_TypeHandler {
public:
    struct VrnScriptVMMapElement;

    constexpr VrnScriptVMMapTypeHandler() : VrnScriptVM_TypeHandler("map", SCVT_MAP) {}

    bool IsCollectionType() const override { return true; }
    void IncRef(VMStackElement e) const override;
    void DecRef(VMStackElement e) const override;
    void DebugPrint(VrnScriptVM* vm, VMStackElement e) const override;
    bool Convert(VMStackElement e, VrnScriptVarType type, VMValue* out) const override;
    bool DoMathsBinOpLHS(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& lhs, const VMValue& rhs,
                         VMValue* result) const override;
    bool DoMathsBinOpRHS(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& lhs, const VMValue& rhs,
                         VMValue* result) const override;
    bool DoMathsUnaryOp(VrnScriptVM*, VrnScriptMathOperatorID, const VMValue&, VMValue*) const override { return false; }
    bool GetCollectionSize(VMStackElement e, int* size) const override;
    bool GetCollectionKeys(VMStackElement e, VMValue& keys) const override;
    void* GetCollectionIterator(VMStackElement e) const override;
    void NextCollectionItem(VMStackElement e, void** it) const override;
    bool GetCollectionItem(VMStackElement e, void* it, VMValue* key, VMValue* value) const override;
    bool GetCollectionElement(VMStackElement e, const VMValue& key, VMValue* out) const override;
    bool SetCollectionElement(VMStackElement e, const VMValue& key, const VMValue& value) const override;
    bool RemoveCollectionElement(VMStackElement e, const VMValue& key) const override;
    bool CheckDataElement(VrnScriptImageCheck& check, const uint8_t* payload) const override;
    void RelocateDataElement(VMStackElement* e) const override;
    // A map from key/value argument pairs (a repeated key keeps its last
    // value); false for an odd count or when the heap is full.
    bool CreateObject(VrnScriptVM_IndexFunctionArgs* args) const override;

    // The map key order: true when `a` orders before `b`.
    static bool KeyLess(const VMValue& a, const VMValue& b);

    // The interpreter's direct paths, which change no counts: the data
    // under `key` in map `e`, or null; and the data of the entry with `key`
    // in a map that may be written, null when the map is read-only or has
    // no such entry (a store there replaces the data and keeps the key).
    static const VMValue* Lookup(VMStackElement e, const VMValue& key);
    static VMValue* StoredData(VMStackElement e, const VMValue& key);
    // Adds `key` with `value` to a map that may be written and lacks the
    // key, as SetCollectionElement does then; false when the heap is full.
    static bool AddAbsent(VMStackElement e, const VMValue& key, const VMValue& value);
    // The hash that the text look-ups take.
    static uint32_t TextHash(const char* text);
};

extern constinit VrnScriptVMMapTypeHandler g_mapTypeHandler;
