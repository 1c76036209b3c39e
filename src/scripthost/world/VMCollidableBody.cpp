/*
 * Lets scripts query collidable bodies, make them act and send their door events. A handle may
 * name a body, a racer, an item or a circuit; ArgBody turns each into a body pointer, and the
 * natives do their work only when it is not null. Door events also depend on a shared query for
 * whether this machine is a network client. Until one is set, the machine counts as not being a
 * client and the events go out.
 */
#include "scripthost/world/VMCollidableBody.h"

#include "collision/body/CollidableBody.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "items/Item.h"
#include "racer/RacerHandle.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/Circuit.h"

namespace {

NetworkClientQuery g_isNetworkClient = nullptr;

} // namespace

void SetDoorEventNetworkClientQuery(NetworkClientQuery query) { g_isNetworkClient = query; }

namespace VM {

CollidableBody* ArgBody(const Args* args, int i)
{
    void* object = ArgObject(args, i,
                             {&gCollidableBodyPointerType, &gRacerPointerType, &gItemPointerType, &gCircuitPointerType});
    if (object == nullptr)
        return nullptr;
    const VrnScriptVarType type = ArgType(args, i);
    // A racer is not converted by a cast but asked for its body, and this path returns before the
    // live-object check below.
    if (type == gRacerPointerType.type)
        return BodyOfRacer(static_cast<Racer*>(object));
    // The untyped pointer must first be cast back to its exact class; the conversion to the base
    // then adjusts the address if the base does not lie at the start.
    CollidableBody* body = type == gItemPointerType.type      ? static_cast<Item*>(object)
                           : type == gCircuitPointerType.type ? static_cast<Circuit*>(object)
                                                              : static_cast<CollidableBody*>(object);
    // Compares the address with the live bodies, so a handle that outlived its object gives null
    // before anything reads through it.
    return LiveObjects<CollidableBody>::Contains(body) ? body : nullptr;
}

namespace {

// The body of argument 0, with at least the hash after it; null otherwise.
CollidableBody* Body(const Args* args)
{
    return HasArg(args, 1) ? ArgBody(args, 0) : nullptr;
}

// A body that does not answer leaves the result null.
void CollidableBody_GetInfo(ScriptVM*, Args* args)
{
    if (CollidableBody* body = Body(args))
        args->result = body->GetInfo(args);
}

void CollidableBody_PerformAction(ScriptVM*, Args* args)
{
    CollidableBody* body = Body(args);
    // Without a body the result is 0, whereas CollidableBody_GetInfo leaves its result alone.
    args->result = static_cast<unsigned int>(body != nullptr ? body->PerformAction(args) : 0);
}

// Only a plain body handle with exactly the switch after it.
void CollidableBody_SetCallUpdateLogicScriptFunction(ScriptVM*, Args* args)
{
    // Set before the checks, so the script gets 0 whether or not the switch was applied.
    args->result = 0;
    if (args->noArgs != 2)
        return;
    if (auto* body = ArgHandle<CollidableBody>(args, 0, gCollidableBodyPointerType))
        body->SetFlag(CollidableBody::kCallUpdateLogicScriptFunction, Arg<int32_t>(args, 1) != 0);
}

// The host sends door events for every machine of a networked race.
CollidableBody* DoorBody(const Args* args)
{
    // The null test must come first, as the query may never have been set.
    return g_isNetworkClient != nullptr && g_isNetworkClient() ? nullptr : ArgBody(args, 0);
}

void CollidableBody_SendOpenDoorEvent(ScriptVM*, Args* args)
{
    if (CollidableBody* body = DoorBody(args))
        body->SendOpenDoorEvent();
}

void CollidableBody_SendCloseDoorEvent(ScriptVM*, Args* args)
{
    if (CollidableBody* body = DoorBody(args))
        body->SendCloseDoorEvent();
}

constexpr NativeBinding kCollidableBodyNatives[] = {
    {"CollidableBody_GetInfo", CollidableBody_GetInfo},
    {"CollidableBody_PerformAction", CollidableBody_PerformAction},
    {"CollidableBody_SetCallUpdateLogicScriptFunction", CollidableBody_SetCallUpdateLogicScriptFunction},
    {"CollidableBody_SendOpenDoorEvent", CollidableBody_SendOpenDoorEvent},
    {"CollidableBody_SendCloseDoorEvent", CollidableBody_SendCloseDoorEvent},
};

} // namespace

} // namespace VM

void InstallCollidableBodyNatives() { InstallNativeFunctions(VM::kCollidableBodyNatives); }
