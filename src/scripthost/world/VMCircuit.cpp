#include "scripthost/world/VMCircuit.h"

#include "foundation/memory/debug/LiveObjects.h"
#include "race/manager/RaceManager.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/RaceSwitches.h"

namespace VM {

namespace {

// The circuit of argument 0 while the race has track events; null
// otherwise.
Circuit* EventCircuit(const Args* args)
{
    return RaceSwitches::g_bTrackEvents_Available ? ArgHandle<Circuit>(args, 0, gCircuitPointerType) : nullptr;
}

// The first forest of the circuit's model name, whose trees the track's
// script looks into.
void Circuit_GetModelForestPtr(ScriptVM*, Args* args)
{
    const Circuit* circuit = ArgHandle<Circuit>(args, 0, gCircuitPointerType);
    const ForestHeader* entry = circuit != nullptr ? g_forestManager.FindForest(circuit->m_uForestHash, 0u) : nullptr;
    if (entry != nullptr)
        SetResultHandle(args, entry->m_pForest.get(), gKoRenderForestPointerType);
}

// One event per column of the "TrackEvents" table's worksheet named by
// argument 1.
void Circuit_SetupTrackEvents(ScriptVM*, Args* args)
{
    Circuit* circuit = EventCircuit(args);
    const Worksheet* sheet =
        circuit != nullptr ? SetupManager::GetTrackEvents().GetWorksheet(Arg<uint32_t>(args, 1)) : nullptr;
    if (sheet != nullptr)
        circuit->AddTrackEventsFromTable(*sheet);
}

void Circuit_AddTrackEvents(ScriptVM*, Args* args)
{
    if (Circuit* circuit = EventCircuit(args))
        circuit->AddTrackEvents(Arg<uint32_t>(args, 1));
}

// Frees the events whether or not the race has them.
void Circuit_ClearTrackEvents(ScriptVM*, Args* args)
{
    if (Circuit* circuit = ArgHandle<Circuit>(args, 0, gCircuitPointerType))
        circuit->ClearTrackEvents();
}

void Circuit_GetTrackEvent(ScriptVM*, Args* args)
{
    if (Circuit* circuit = EventCircuit(args))
        SetResultHandle(args, circuit->GetTrackEvent(Arg<uint32_t>(args, 1)), gTrackEventPointerType);
}

// The HUD's track-event animation has ended: the race's current event takes
// its effect.
void Circuit_TriggerCurrentTrackEvent(ScriptVM*, Args*)
{
    if (!RaceSwitches::g_bTrackEvents_Available || RaceManager::s_pInstance == nullptr)
        return;
    if (Circuit* circuit = RaceManager::s_pInstance->GetCircuit())
        circuit->PostTriggerCurrentRandomTrackEvent();
}

// Argument 1 the attribute's name hash, argument 2 its value. An event the
// circuit has since cleared is left alone.
void TrackEvent_SetAttribute(ScriptVM*, Args* args)
{
    TrackEvent* event = ArgHandle<TrackEvent>(args, 0, gTrackEventPointerType);
    if (LiveObjects<TrackEvent>::Contains(event))
        event->SetAttribute(1, args);
}

// Shadows keep the track's own ambient factor.
void Circuit_SetAmbientShadowFactor(ScriptVM*, Args*) {}

constexpr NativeBinding kCircuitNatives[] = {
    {"Circuit_GetModelForestPtr", Circuit_GetModelForestPtr},
    {"Circuit_SetupTrackEvents", Circuit_SetupTrackEvents},
    {"Circuit_AddTrackEvents", Circuit_AddTrackEvents},
    {"Circuit_ClearTrackEvents", Circuit_ClearTrackEvents},
    {"Circuit_GetTrackEvent", Circuit_GetTrackEvent},
    {"Circuit_TriggerCurrentTrackEvent", Circuit_TriggerCurrentTrackEvent},
    {"TrackEvent_SetAttribute", TrackEvent_SetAttribute},
    {"Circuit_SetAmbientShadowFactor", Circuit_SetAmbientShadowFactor},
};

} // namespace

} // namespace VM

void InstallCircuitNatives() { InstallNativeFunctions(VM::kCircuitNatives); }
