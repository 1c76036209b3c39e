#pragma once

#include <cstdint>

#include "script/VrnScriptVM_TypeHandler.h"

// The handle types through which scripts hold game objects: a value whose
// payload is the object's arena address and whose type is the number of the
// object's handler. A handle neither owns nor keeps its object alive: for
// kinds that can go while a script holds them, natives check that the
// object is still live before they touch it. The numbers are part of the compiled
// scripts, so the handlers register at start-up in this fixed order.
//
// type number, type name (also the handler class), handler global, base
#define VM_SCRIPT_HANDLE_TYPES(X)                                                               \
    X(16, CircuitPointer, gCircuitPointerType, HandleType)                                      \
    X(17, CollidableBodyPointer, gCollidableBodyPointerType, IdentityHandleType)                \
    X(18, BKTDynamicObjectPointer, gDynamicObjectPointerType, HandleType)                       \
    X(19, BKTProceduralDynamicObjectPointer, gProceduralDynamicObjectPointerType, HandleType)   \
    X(20, KoRenderInstancePointer, gRenderInstancePointerType, HandleType)                      \
    X(21, ItemPointer, gItemPointerType, HandleType)                                            \
    X(22, RacerPointer, gRacerPointerType, HandleType)                                          \
    X(23, VornToolFilePtr, gVornToolFilePtrType, HandleType)                                    \
    X(24, AvatarTreeInfoPointer, gAvatarTreeInfoPointerType, HandleType)                        \
    X(25, BaseSetupPointer, gBaseSetupPointerType, HandleType)                                  \
    X(26, EmCollisionObjSetupPointer, gEmCollisionObjSetupPointerType, HandleType)              \
    X(27, EmCollisionShapeSetupPointer, gEmCollisionShapeSetupPointerType, HandleType)          \
    X(28, KoVector3Pointer, gKoVector3PointerType, HandleType)                                  \
    X(29, MissionRulePointer, gMissionRulePointerType, HandleType)                              \
    X(30, KoRenderForestPointer, gKoRenderForestPointerType, HandleType)                        \
    X(31, KoRenderTreePointer, gKoRenderTreePointerType, HandleType)                            \
    X(32, TrackEventPointer, gTrackEventPointerType, HandleType)                                \
    X(33, VehiclePointer, gVehiclePointerType, HandleType)

namespace VM {

// A handle type that keeps every operation of the base handler: no
// reference counts, conversions or printing. Construction registers it and
// checks that it received its fixed number.
class HandleType : public VrnScriptVM_TypeHandler {
public:
    HandleType(const char* name, VrnScriptVarType number);
};

// A handle type that compares by identity: == and != against null or
// against a handle of its own type. Any other comparison is left unhandled.
class IdentityHandleType : public HandleType {
public:
    using HandleType::HandleType;

    bool DoMathsBinOpLHS(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& lhs, const VMValue& rhs,
                         VMValue* result) const override;
    bool DoMathsBinOpRHS(VrnScriptVM* vm, VrnScriptMathOperatorID id, const VMValue& lhs, const VMValue& rhs,
                         VMValue* result) const override;
};

#define VM_DECLARE_HANDLE_TYPE(number, name, global, base)                 \
    class name final : public base {                                       \
    public:                                                                \
        name() : base(#name, static_cast<VrnScriptVarType>(number)) {}     \
    };                                                                     \
    extern name global;
VM_SCRIPT_HANDLE_TYPES(VM_DECLARE_HANDLE_TYPE)
#undef VM_DECLARE_HANDLE_TYPE

} // namespace VM
