/*
 * Lets scripts query and command a collidable body through two natives that differ only in the
 * method they call. Body turns argument 0 into the body, whichever kind of handle it is, and the
 * native hands its whole argument record on to that body.
 */
#include "scripthost/VMCollidableBody.h"

#include "collision/CollidableBody.h"
#include "racer/RacerHandle.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/Circuit.h"

namespace VM {

namespace {

// The body of argument 0, with at least the hash after it; null otherwise.
CollidableBody* Body(const Args* args)
{
    if (!HasArg(args, 1))
        return nullptr;
    void* object = ArgObject(args, 0, {&gCollidableBodyPointerType, &gRacerPointerType, &gCircuitPointerType});
    if (object == nullptr)
        return nullptr;
    // ArgObject gives an untyped pointer, so it must be cast back to the handle's own class first;
    // only then does a Circuit pointer convert correctly to its CollidableBody base.
    const VrnScriptVarType type = ArgType(args, 0);
    if (type == gRacerPointerType.type)
        return BodyOfRacer(static_cast<Racer*>(object));
    if (type == gCircuitPointerType.type)
        return static_cast<Circuit*>(object);
    return static_cast<CollidableBody*>(object);
}

void CollidableBody_GetInfo(ScriptVM*, Args* args)
{
    args->result = 0;
    if (CollidableBody* body = Body(args))
        args->result = body->GetInfo(args);
}

void CollidableBody_PerformAction(ScriptVM*, Args* args)
{
    CollidableBody* body = Body(args);
    args->result = static_cast<unsigned int>(body != nullptr ? body->PerformAction(args) : 0);
}

constexpr NativeBinding kCollidableBodyNatives[] = {
    {"CollidableBody_GetInfo", CollidableBody_GetInfo},
    {"CollidableBody_PerformAction", CollidableBody_PerformAction},
};

} // namespace

} // namespace VM

void InstallCollidableBodyNatives() { InstallNativeFunctions(VM::kCollidableBodyNatives); }
