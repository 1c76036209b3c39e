#pragma once

#include <cstdint>

#include "script/VrnScriptImageCheck.h"
#include "script/VrnScriptVM.h"

// Base of every native script value type (arrays, maps, the game's objects).
// Whatever the VM does with such a value beyond copying its 32 bits, it asks
// the value's handler. A result value passed in holds null on entry and means
// something only when the operation answers true; what it holds afterwards
// belongs to the caller.
class VrnScriptVM_TypeHandler {
public:
    using VMStackElement = VrnScriptVM::VMStackElement;
    using VMValue = VrnScriptVM::VMValue;

    // A handler gets its number when registered (VrnScriptVM::RegisterTypeHandler);
    // arrays and maps are built with their fixed numbers.
    constexpr explicit VrnScriptVM_TypeHandler(const char* name, VrnScriptVarType fixedType = SCVT_UNKNOWN)
        : type(fixedType), m_specificTypeIndex(fixedType != SCVT_UNKNOWN), m_typeName(name)
    {
    }
    virtual ~VrnScriptVM_TypeHandler() = default;

    virtual bool IsCollectionType() const { return false; }
    virtual bool DebugIsCollectionType() const { return false; }
    virtual void IncRef(VMStackElement) const {}
    virtual void DecRef(VMStackElement) const {}
    virtual void DebugPrint(VrnScriptVM* vm, VMStackElement) const;
    // Converts to float, int, unsigned int or string into `out`.
    virtual bool Convert(VMStackElement, VrnScriptVarType, VMValue*) const { return false; }
    // A value of this type is the left operand; the base answers only the
    // equality operators between different types.
    virtual bool DoMathsBinOpLHS(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& lhs,
                                 const VMValue& rhs, VMValue* result) const;
    // A value of this type is the right operand (the left one has no handler).
    virtual bool DoMathsBinOpRHS(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& lhs,
                                 const VMValue& rhs, VMValue* result) const;
    virtual bool DoMathsUnaryOp(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& operand,
                                VMValue* result) const;
    // Truth of a value of this type.
    virtual bool CheckNonNull(VMStackElement) const { return true; }
    virtual bool GetCollectionSize(VMStackElement, int*) const { return false; }
    virtual bool GetCollectionKeys(VMStackElement, VMValue&) const { return false; }
    virtual void* GetCollectionIterator(VMStackElement) const { return nullptr; }
    virtual void NextCollectionItem(VMStackElement, void**) const {}
    virtual bool GetCollectionItem(VMStackElement, void*, VMValue*, VMValue*) const { return false; }
    virtual bool DebugGetCollectionSize(VMStackElement, int*) const { return false; }
    virtual void* DebugGetCollectionIterator(VMStackElement) const { return nullptr; }
    virtual void DebugNextCollectionItem(VMStackElement, void**) const {}
    virtual bool DebugGetCollectionItem(VMStackElement, void*, VMValue*, VMValue*) const { return false; }
    virtual bool GetCollectionElement(VMStackElement, const VMValue&, VMValue*) const { return false; }
    virtual bool SetCollectionElement(VMStackElement, const VMValue&, const VMValue&) const { return false; }
    virtual bool RemoveCollectionElement(VMStackElement, const VMValue&) const { return false; }
    // Checks, before anything is changed, a flagged data constant of this
    // type inside a compiled script about to be relocated: `payload` is its
    // stored (big-endian) payload word inside the image. Only types with a
    // stored form (arrays, maps) accept one; the base refuses, so that no
    // image can hand a script a native object of its own making.
    virtual bool CheckDataElement(VrnScriptImageCheck& check, const uint8_t* payload) const;
    // Fixes up, in place, a data constant that CheckDataElement accepted.
    virtual void RelocateDataElement(VMStackElement*) const {}
    virtual bool CreateObject(VrnScriptVM_IndexFunctionArgs*) const { return false; }

    const char* GetTypeName() const { return m_typeName; }

    VrnScriptVarType type;
    bool m_specificTypeIndex;
    const char* m_typeName;

protected:
    // Arrays and maps convert to their element count, as an int or a float.
    static bool ConvertCount(int32_t count, VrnScriptVarType type, VMValue* out);
    // A collection compared with null: never equal; every other operator with
    // null gives null; anything else is not the collection's to answer.
    static bool CompareCollectionWithNull(VrnScriptMathOperatorID id, const VMValue& other, VMValue* result);
};
