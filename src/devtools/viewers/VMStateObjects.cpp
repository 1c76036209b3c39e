/*
 * Lets scripts create and drive developer-tool modes through native functions. StateObject_Create
 * looks the name hash up in kFactories, records the new object in the list behind Made and returns
 * its address; the phase natives pass that address through StateArg before calling the object. The
 * list owns the modes until DestroyStateObjects deletes them.
 */
#include "devtools/viewers/VMStateObjects.h"

#include <algorithm>
#include <vector>

#include "devtools/viewers/CarViewerState.h"
#include "devtools/viewers/IStateObject.h"
#include "devtools/viewers/ModelViewerState.h"
#include "devtools/viewers/RenderTestState.h"
#include "foundation/VornHash.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

// A function-local static is built on first use, so it does not depend on the start-up order of
// other files.
std::vector<IStateObject*>& Made()
{
    static std::vector<IStateObject*> s_made;
    return s_made;
}

struct Factory {
    uint32_t nameHash;
    IStateObject* (*create)();
};

// The hashes must differ: the loop in StateObject_Create does not stop at a match, and a repeated
// name would create a second object.
const Factory kFactories[] = {
    {Hash("CarViewer"), []() -> IStateObject* { return new CarViewerState; }},
    {Hash("ModelViewer"), []() -> IStateObject* { return new ModelViewerState; }},
    {Hash("RenderTest"), []() -> IStateObject* { return new RenderTestState; }},
    // The avatar test has only the base's empty phases.
    {Hash("AvatarTest"), []() { return new IStateObject; }},
};

// Argument 0 when it names a mode these natives made; null otherwise.
IStateObject* StateArg(const Args* args)
{
    auto* state = static_cast<IStateObject*>(ArgOpaque(args, 0));
    // The address is only compared here, not dereferenced, so a stale or foreign value is harmless
    // to look up.
    const std::vector<IStateObject*>& made = Made();
    return std::find(made.begin(), made.end(), state) != made.end() ? state : nullptr;
}

void StateObject_Create(ScriptVM*, Args* args)
{
    const uint32_t name = Arg<uint32_t>(args, 0);
    IStateObject* state = nullptr;
    for (const Factory& factory : kFactories) {
        if (factory.nameHash == name)
            state = factory.create();
    }
    if (state != nullptr)
        Made().push_back(state);
    SetResultOpaque(args, state);
}

// One template serves the phases without a result; an unknown mode makes the call do nothing.
template <void (IStateObject::*Phase)()>
void CallPhase(ScriptVM*, Args* args)
{
    if (IStateObject* state = StateArg(args); state != nullptr)
        (state->*Phase)();
}

void StateObject_OnUpdate(ScriptVM*, Args* args)
{
    // For an unknown mode args->result keeps the value it had.
    if (IStateObject* state = StateArg(args); state != nullptr)
        args->result = static_cast<int32_t>(state->OnUpdate());
}

constexpr NativeBinding kStateObjectNatives[] = {
    {"StateObject_Create", StateObject_Create},
    {"StateObject_OnEnter", CallPhase<&IStateObject::OnEnter>},
    {"StateObject_OnUpdate", StateObject_OnUpdate},
    {"StateObject_OnExit", CallPhase<&IStateObject::OnExit>},
    {"StateObject_OnRender", CallPhase<&IStateObject::OnRender>},
    {"StateObject_OnRenderShadows", CallPhase<&IStateObject::OnRenderShadows>},
    {"StateObject_OnPrepareForRendering", CallPhase<&IStateObject::OnPrepareForRendering>},
};

} // namespace

} // namespace VM

void InstallStateObjectNatives() { InstallNativeFunctions(VM::kStateObjectNatives); }

void DestroyStateObjects()
{
    std::vector<IStateObject*>& made = VM::Made();
    for (IStateObject* state : made)
        delete state;
    // With the list empty, StateArg no longer matches the deleted addresses.
    made.clear();
    made.shrink_to_fit();
}
