#pragma once

#include <cstdint>

#include "script/VrnScriptVM_TypeHandler.h"

// A script array's data block; a value of type SCVT_SARRAY holds its arena
// address. Constant arrays inside a compiled script have the same layout
// (big-endian until relocated):
//
//   0  s32 size
//   4  s32 capacity
//   8  s32 elements: distance from this field to the first 8-byte element,
//                    bit 0 set in the file; after relocation their address
//  12  u16 refCount, 0xFFFF: read-only, never counted, written or freed
//  14  u16 flags: 0 in the file; kRelocated once fixed up
struct VrnScriptVMArrayData {
    static constexpr uint16_t kRelocated = 0x0001;

    int32_t size;
    int32_t capacity;
    ArenaPtr<VrnScriptVM::VMValue> pData;
    uint16_t refCount;
    uint16_t flags;
};
static_assert(sizeof(VrnScriptVMArrayData) == 16);

// The growable array of script values (type "sarray", number 8). Elements
// 0..size-1 each hold one reference; stores past the end grow the storage
// with room to spare, the length to the stored index.
class VrnScriptVMArrayTypeHandler : public VrnScriptVM_TypeHandler {
public:
    constexpr VrnScriptVMArrayTypeHandler() : VrnScriptVM_TypeHandler("sarray", SCVT_SARRAY) {}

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
    // The iterator is an element index; null is index 0.
    void* GetCollectionIterator(VMStackElement) const override { return nullptr; }
    void NextCollectionItem(VMStackElement e, void** it) const override;
    bool GetCollectionItem(VMStackElement e, void* it, VMValue* key, VMValue* value) const override;
    bool GetCollectionElement(VMStackElement e, const VMValue& key, VMValue* out) const override;
    bool SetCollectionElement(VMStackElement e, const VMValue& key, const VMValue& value) const override;
    bool RemoveCollectionElement(VMStackElement e, const VMValue& key) const override;
    bool CheckDataElement(VrnScriptImageCheck& check, const uint8_t* payload) const override;
    void RelocateDataElement(VMStackElement* e) const override;
    // Elements from the record's arguments (all null without argument
    // values); false, leaving the result null, when the heap is full.
    bool CreateObject(VrnScriptVM_IndexFunctionArgs* args) const override;

    // For native code. `out` receives a new array of `n` nulls.
    static bool CreateArray(VMValue* out, int n);
    static int GetSize(const VMValue& array);
    // Element i, or the shared null value when out of range.
    static const VMValue* Get(const VMValue& array, int i);
    // Stores into element i when in range and the array is not read-only.
    static bool Set(const VMValue& array, int i, const VMValue& v);
};

extern constinit VrnScriptVMArrayTypeHandler g_arrayTypeHandler;
