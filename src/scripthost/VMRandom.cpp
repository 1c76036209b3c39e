#include "scripthost/VMRandom.h"

#include "collision/body/CollidableBody.h"
#include "foundation/random/MTRandom.h"
#include "items/Item.h"
#include "platform/ConsoleArithmetic.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

// One argument: a x f; two: a + (b - a) x f; f in [0, 1].
void RandGame_GetFloat(ScriptVM*, Args* args)
{
    const float f = MTOutputToFloat(RandGame.getRandMT_uint32_t());
    const float a = Arg<float>(args, 0);
    args->result = HasArg(args, 1) ? a + (Arg<float>(args, 1) - a) * f : a * f;
}

// One argument: the draw's signed remainder by a (-(a-1) to a-1); two: a up
// to b - 1, counted unsigned. A divisor of 0 or an empty range gives the
// low bound (0 with one argument); the number is drawn all the same.
void RandGame_GetInt(ScriptVM*, Args* args)
{
    const uint32_t r = RandGame.getRandMT_uint32_t();
    const int32_t a = Arg<int32_t>(args, 0);
    if (!HasArg(args, 1)) {
        args->result = a != 0 ? RemS32(static_cast<int32_t>(r), a) : 0;
        return;
    }
    const uint32_t range = static_cast<uint32_t>(Arg<int32_t>(args, 1)) - static_cast<uint32_t>(a);
    args->result = static_cast<int32_t>(static_cast<uint32_t>(a) + (range != 0 ? r % range : 0));
}

void RandGame_GetUint(ScriptVM*, Args* args)
{
    const uint32_t r = RandGame.getRandMT_uint32_t();
    const uint32_t a = Arg<uint32_t>(args, 0);
    if (!HasArg(args, 1)) {
        args->result = a != 0 ? r % a : 0u;
        return;
    }
    const uint32_t range = Arg<uint32_t>(args, 1) - a;
    args->result = a + (range != 0 ? r % range : 0u);
}

// The generator every console steps alike for an item's network events; null
// for a handle that is not a live item.
SimpleRandom* ItemNetEvents(const Args* args)
{
    CollidableBody* body = ArgBody(args, 0);
    return body != nullptr && body->m_eCollidableBodyType == kTypeItem ? &static_cast<Item*>(body)->m_randNetEvents
                                                                       : nullptr;
}

// The optional bounds choose the draw's form, as the item's own code does.
void RandNetEvent_GetFloat(ScriptVM*, Args* args)
{
    SimpleRandom* random = ItemNetEvents(args);
    if (random == nullptr)
        args->result = 0.0f;
    else if (HasArg(args, 2))
        args->result = random->GetFloat(Arg<float>(args, 1), Arg<float>(args, 2));
    else if (HasArg(args, 1))
        args->result = random->GetFloat(Arg<float>(args, 1));
    else
        args->result = random->GetFloat();
}

void RandNetEvent_GetUInt(ScriptVM*, Args* args)
{
    SimpleRandom* random = ItemNetEvents(args);
    int drawn = 0;
    if (random != nullptr)
        drawn = HasArg(args, 2)   ? random->GetInt(Arg<int32_t>(args, 1), Arg<int32_t>(args, 2))
                : HasArg(args, 1) ? random->GetInt(Arg<int32_t>(args, 1))
                                  : random->GetInt();
    args->result = static_cast<unsigned int>(drawn);
}

constexpr NativeBinding kRandomNatives[] = {
    {"RandGame_GetFloat", RandGame_GetFloat},
    {"RandGame_GetInt", RandGame_GetInt},
    {"RandGame_GetUint", RandGame_GetUint},
    {"RandNetEvent_GetFloat", RandNetEvent_GetFloat},
    {"RandNetEvent_GetUInt", RandNetEvent_GetUInt},
};

} // namespace

} // namespace VM

void InstallRandomNatives() { InstallNativeFunctions(VM::kRandomNatives); }
