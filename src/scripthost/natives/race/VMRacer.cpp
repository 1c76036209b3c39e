#include "scripthost/natives/race/VMRacer.h"

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"
#include "framework/StateID.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/race/RaceNativeRacers.h"
#include "track/nav/NavData.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace VM {

namespace {

using VMValue = VrnScriptVM::VMValue;

// The held value that is not a gadget the tutorials count.
constexpr uint32_t kNotAGadget = 0x85D1E53Cu;
// Invulnerability bits that keep a racer from being hit (bit 0 does not).
constexpr uint32_t kUnhittableMask = 0xFFFEu;
constexpr int kTutorialInfoSize = 12;
constexpr int kStartingPosElements = 7;

// Racer id argument 0 when it is one of the race's active racers (not
// traffic): the rows that read a player's pad and configuration.
Racer* ActiveRacerArg(const Args* args)
{
    const uint32_t id = Arg<uint32_t>(args, 0);
    RaceManager* manager = Race();
    return manager != nullptr && id < manager->GetNumActiveRacers() ? manager->GetRacer(id) : nullptr;
}

void Racer_GetVehicleObject(ScriptVM*, Args* args)
{
    if (const Racer* racer = ArgRaceRacer(args, 0))
        SetResultHandle(args, racer->m_pVehicle, gVehiclePointerType);
}

// The racer's model of `kind` (argument 0's racer): the kart, the driver,
// or passenger argument 1.
void SetResultModel(Args* args, RacerRenderComponent::Render_t kind)
{
    const Racer* racer = ArgRaceRacer(args, 0);
    const RacerRenderComponent* render = racer != nullptr ? racer->m_pRenderComponent : nullptr;
    if (render == nullptr)
        return;
    const uint32_t index = kind == RacerRenderComponent::kPassengerModel ? Arg<uint32_t>(args, 1) : 0;
    SetResultHandle(args, render->FindObject(kind, index), gDynamicObjectPointerType);
}

void Racer_GetVehicleDynamicObject(ScriptVM*, Args* args) { SetResultModel(args, RacerRenderComponent::kVehicleModel); }
void Racer_GetDriverDynamicObject(ScriptVM*, Args* args) { SetResultModel(args, RacerRenderComponent::kDriverModel); }

// A passenger the racer does not have gives null (so does 0xFFFFFFFF, which
// stands for every passenger).
void Racer_GetPassengerDynamicObject(ScriptVM*, Args* args)
{
    SetResultModel(args, RacerRenderComponent::kPassengerModel);
}

// Elements 0 to 2 the position, 3 to 6 the rotation x, y, z, w; a missing
// element reads as 0 whatever the array's size.
void Racer_SetStartingPos(ScriptVM*, Args* args)
{
    Racer* racer = ArgRaceRacer(args, 0);
    if (racer == nullptr || ArgType(args, 1) != SCVT_SARRAY)
        return;
    const VMValue array = ArgValue(args, 1);
    float e[kStartingPosElements];
    for (int i = 0; i < kStartingPosElements; ++i)
        e[i] = VrnScriptVMArrayTypeHandler::Get(array, i)->get<float>();
    racer->SetStartingPos(KoVector3(e[0], e[1], e[2]), KoQuaternion(KoVector4(e[3], e[4], e[5], e[6])));
}

// Any id that is not an active racer's acts on every active racer.
void ChangeControls(const Args* args, RacerBody::RacerControlsState_t state)
{
    if (RaceManager* manager = Race())
        manager->ChangeControlState(state, Arg<uint32_t>(args, 0));
}

void Racer_DisableControls(ScriptVM*, Args* args) { ChangeControls(args, RacerBody::kControls_Pause); }
void Racer_EnableControls(ScriptVM*, Args* args) { ChangeControls(args, RacerBody::kControls_Unpause); }

// Only a person playing on this console has a pad.
void Racer_GetPadNum(ScriptVM*, Args* args)
{
    args->result = 0;
    if (const Racer* racer = ActiveRacerArg(args); racer != nullptr && IsLocalHuman(*racer))
        args->result = racer->m_pControl->m_ControlData.m_uiPadNum;
}

void Racer_SetControllerConfig(ScriptVM*, Args* args)
{
    args->result = 0;
    Racer* racer = ActiveRacerArg(args);
    if (racer != nullptr && racer->IsControlType_Human() && racer->IsLocalControl())
        racer->m_pControl->m_ControlData.m_uiConfigID = Arg<uint32_t>(args, 1);
}

void Racer_GetCurrentGadget(ScriptVM*, Args* args)
{
    if (const Racer* racer = RacerById(Arg<uint32_t>(args, 0)))
        args->result = racer->m_uGadgetTypeHash;
}

void Racer_GetRevengeButtonBashOn(ScriptVM*, Args* args)
{
    if (const Racer* racer = RacerById(Arg<uint32_t>(args, 0)))
        args->result = racer->m_uRevengeButtonBashHUDFlags != 0 ? 1 : 0;
}

// A value that is no number is reported and changes nothing: read as 0 it
// would put the level above the ground of many tracks, and every racer
// would be reset as fallen out.
void Racer_SetFallOutMapResetLevel(ScriptVM*, Args* args)
{
    const float level = Arg<float>(args, 0);
    const VrnScriptVarType type = ArgType(args, 0);
    if (type == SCVT_FLOAT || type == SCVT_INT || type == SCVT_UINT)
        Viff::NavData::Navigation::ms_fFallOutMapLevel = level;
}

template <typename T>
void SetInfoElement(const VMValue& array, int i, T value)
{
    VMValue v;
    v = value;
    VrnScriptVMArrayTypeHandler::Set(array, i, v);
}

// The HUD picture of the racer's gadget; 0 for an id naming no racer.
void Racer_GetCurrentGadgetTextureHash(ScriptVM*, Args* args)
{
    const Racer* racer = RacerById(Arg<uint32_t>(args, 0));
    args->result = racer != nullptr ? RacerGadgets::GetCurrentGadgetTextureHash(*racer) : 0u;
}

// What the tutorials watch of a racer's driving; element 11 stays null. An
// id naming no racer gives null.
void Racer_GetTutorialInfo(ScriptVM*, Args* args)
{
    Racer* racer = RacerById(Arg<uint32_t>(args, 0));
    VMValue info;
    if (racer == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&info, kTutorialInfoSize))
        return;
    const BKTCarEngine* engine = racer->GetVehicleEngine();
    const RacerInfo* race = RaceHandler::GetRacerInfo(racer);
    const StateID control = racer->m_pControl != nullptr ? racer->m_pControl->GetCurrentStateID() : STATE_Undefined;
    SetInfoElement(info, 0, racer->GetTrackDist());
    SetInfoElement(info, 1, racer->m_eDriftState != kNoDrift ? 1 : 0);
    SetInfoElement(info, 2, engine != nullptr ? engine->GetMiniBoostTimeRemaining().v : 0.0f);
    SetInfoElement(info, 3, race != nullptr ? race->m_uNumLapsCompleted : 0u);
    SetInfoElement(info, 4,
               race != nullptr && engine != nullptr ? static_cast<uint32_t>(engine->m_iCurrentMiniBoostLevel) : 0u);
    SetInfoElement(info, 5, racer->GetIsBoosting() ? 1 : 0);
    SetInfoElement(info, 6, racer->m_uGadgetTypeHash != 0 && racer->m_uGadgetTypeHash != kNotAGadget ? 1 : 0);
    SetInfoElement(info, 7, engine != nullptr && engine->m_bDashActive ? 1 : 0);
    SetInfoElement(info, 8, racer->IsAirborne() ? 0 : 1);
    SetInfoElement(info, 9,
               (racer->m_uInvulnerabilityFlags & kUnhittableMask) != 0 || racer->IsInvulnerableFromRespot() ? 1 : 0);
    SetInfoElement(info, 10, control == STATE_Control_Respot ? 1 : 0);
    args->result = info;
}

// A racer that does not exist counts as finished.
void Racer_GetIsFinished(ScriptVM*, Args* args)
{
    const Racer* racer = RacerById(Arg<uint32_t>(args, 0));
    args->result = racer == nullptr || RaceHandler::GetIsFinished(racer) ? 1 : 0;
}

void Racer_GetPlayerIdForDisplay(ScriptVM*, Args* args)
{
    args->result = 0;
    if (const Racer* racer = ActiveRacerArg(args))
        args->result = racer->m_PlayerIDForDisplay;
}

constexpr NativeBinding kRacerNatives[] = {
    {"Racer_GetVehicleObject", Racer_GetVehicleObject},
    {"Racer_GetVehicleDynamicObject", Racer_GetVehicleDynamicObject},
    {"Racer_GetDriverDynamicObject", Racer_GetDriverDynamicObject},
    {"Racer_GetPassengerDynamicObject", Racer_GetPassengerDynamicObject},
    {"Racer_GetCurrentGadgetTextureHash", Racer_GetCurrentGadgetTextureHash},
    {"Racer_SetStartingPos", Racer_SetStartingPos},
    {"Racer_DisableControls", Racer_DisableControls},
    {"Racer_EnableControls", Racer_EnableControls},
    {"Racer_GetPadNum", Racer_GetPadNum},
    {"Racer_SetControllerConfig", Racer_SetControllerConfig},
    {"Racer_GetCurrentGadget", Racer_GetCurrentGadget},
    {"Racer_GetRevengeButtonBashOn", Racer_GetRevengeButtonBashOn},
    {"Racer_SetFallOutMapResetLevel", Racer_SetFallOutMapResetLevel},
    {"Racer_GetTutorialInfo", Racer_GetTutorialInfo},
    {"Racer_GetIsFinished", Racer_GetIsFinished},
    {"Racer_GetPlayerIdForDisplay", Racer_GetPlayerIdForDisplay},
};

} // namespace

} // namespace VM

void InstallRacerNatives() { InstallNativeFunctions(VM::kRacerNatives); }
