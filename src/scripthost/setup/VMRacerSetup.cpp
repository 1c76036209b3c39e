// The racer-setup natives of the SetupManager group and the racer tuning
// table native.
#include "scripthost/setup/VMRacerSetup.h"

#include <cstring>

#include "foundation/VornHash.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/setup/VMSetupManager.h"

namespace VM {

namespace {

// The gate for the racer natives: it gives the setup named by the call, or null when there is none
// or it is of another class. Callers must test for null before touching the racer. Their own
// values begin at argument 1.
RacerSetup* ArgRacer(const Args* args)
{
    BaseSetup* setup = ArgSetup(args);
    // static_cast does no check at run time, so the IsA test before it is what keeps another kind
    // of setup from being treated as a RacerSetup.
    return setup != nullptr && setup->IsA(kClass_RacerSetup) ? static_cast<RacerSetup*>(setup) : nullptr;
}

// --- names, models and plain fields -------------------------------------------

void SM_RacerSetup_SetName(ScriptVM*, Args* args)
{
    // Set before the handle is checked, so a bad handle and a successful call both give null. The
    // other setters in this part of the file follow the same pattern.
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->SetName(Arg<const char*>(args, 1));
}

void SM_RacerSetup_SetModelScaling(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_fModelScaling.Set(Arg<float>(args, 1));
}

// Getters give INT 0 on a bad handle.
template <uint32_t (*Read)(const RacerSetup&, const Args*)>
void GetWord(ScriptVM*, Args* args)
{
    // Read is a template argument, so each table entry gets its own plain function with the native
    // signature. A value read is stored as an unsigned int, while the bad handle case stores a
    // signed 0.
    const RacerSetup* racer = ArgRacer(args);
    if (racer != nullptr)
        args->result = static_cast<unsigned int>(Read(*racer, args));
    else
        args->result = 0;
}

// The model slots are fixed: 0 is the vehicle, 1 the character and 2 to 4 the passengers. The
// setters in the table below use the same numbers, so both sides must change together.
uint32_t VehicleForest(const RacerSetup& r, const Args*) { return r.m_aRacerModelParams[0].m_uiForestHash; }
uint32_t VehicleTree(const RacerSetup& r, const Args*) { return r.m_aRacerModelParams[0].m_uiTreeHash; }
uint32_t CharacterTree(const RacerSetup& r, const Args*) { return r.m_aRacerModelParams[1].m_uiTreeHash; }
// The unused second parameter is there because GetWord calls its readers with the argument record,
// which PassengerTree needs.
uint32_t NetworkId(const RacerSetup& r, const Args*) { return r.m_uNetworkId; }
uint32_t UniqueHash(const RacerSetup& r, const Args*) { return r.m_uUniqueObjectNameHash; }
// Passengers 0 to 2; any other number reads 0.
uint32_t PassengerTree(const RacerSetup& r, const Args* args)
{
    const uint32_t n = Arg<uint32_t>(args, 1);
    // Passenger 0 is slot 2, passenger 1 slot 3 and passenger 2 slot 4; the limit of 3 keeps the
    // index from going past slot 4.
    return n < 3 ? r.m_aRacerModelParams[2 + n].m_uiTreeHash : 0;
}

// A good handle gives a string but a bad one gives the integer 0, so a script can tell them apart
// by type.
void SM_RacerSetup_GetDisplayName(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        args->result = static_cast<const char*>(racer->m_sDisplayName);
    else
        args->result = 0;
}

// The model field of one slot, from argument 1.
enum class ModelField { Forest, Tree, Flags };
// Slot and Field are fixed by the table entry, so SetModelWord<1, ModelField::Tree> is the whole
// of the native that sets the character tree. Only the one chosen field of that slot changes.
template <uint32_t Slot, ModelField Field>
void SetModelWord(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
    // A reference, not a copy: the write below must land in the setup's own array. Slot is not
    // checked here, so a new table entry must name a slot that exists.
    RacerModelParams& model = racer->m_aRacerModelParams[Slot];
    const uint32_t value = Arg<uint32_t>(args, 1);
    switch (Field) {
    case ModelField::Forest:
        model.m_uiForestHash = value;
        break;
    case ModelField::Tree:
        model.m_uiTreeHash = value;
        break;
    case ModelField::Flags:
        model.m_uFlags = value;
        break;
    }
}

// Arguments 1 to 3 are the three offset floats, handed on with the slot number that the table
// entry fixes.
template <uint32_t Slot>
void SetModelOffset(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->SetModelOffset(Slot, Arg<float>(args, 1), Arg<float>(args, 2), Arg<float>(args, 3));
}

// With 3 or fewer arguments the linked node is the null name.
template <void (RacerSetup::*Add)(uint32_t, ProceduralAnimationOverride_t, uint32_t)>
void AddOverride(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
    // Arguments count from 0, so argument 3 exists only once there are four of them. The test
    // keeps a missing argument from being read.
    const uint32_t linked = args->noArgs > 3 ? Arg<uint32_t>(args, 3) : kHashNone;
    (racer->*Add)(Arg<uint32_t>(args, 1), static_cast<ProceduralAnimationOverride_t>(Arg<uint32_t>(args, 2)), linked);
}

// Unlike the override natives this one takes no node: the animation type moves up to argument 1
// and the three floats follow at 2 to 4.
void SM_RacerSetup_AddVehicleProceduralAnimationOffset(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->AddVehicleProceduralAnimationOffset(static_cast<ProceduralAnimationOverride_t>(Arg<uint32_t>(args, 1)),
                                                   Arg<float>(args, 2), Arg<float>(args, 3), Arg<float>(args, 4));
}

void SM_RacerSetup_SetEmoteTree(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_uEmoteTreeHash = Arg<uint32_t>(args, 1);
}

// --- animation graph -------------------------------------------------------------

// Forwards the node or mask hash and the further words of arguments 1 to 3.
template <void (RacerSetup::*Op)(uint32_t, uint32_t)>
void Graph2(ScriptVM*, Args* args)
{
    // Op is a pointer to a RacerSetup member chosen in the table, so operations with the same
    // parameter list share this body. The words go through unchanged.
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Op)(Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2));
}

// Argument 3 is read without looking at the argument count, so scripts have to supply it, unlike
// the optional ones of AddOverride and AnimNodeAddForState.
template <void (RacerSetup::*Op)(uint32_t, uint32_t, uint32_t)>
void Graph3(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Op)(Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2), Arg<uint32_t>(args, 3));
}

// As Graph2, but argument 2 is read as a float. The separate lean return delta native comes
// through here and can replace the value that AnimNodeSetLeanDelta derives.
template <void (RacerSetup::*Op)(uint32_t, float)>
void GraphFloat(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Op)(Arg<uint32_t>(args, 1), Arg<float>(args, 2));
}

void SM_RacerSetup_AnimNodeSetAnimation(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->AnimNode_SetAnimation(Arg<uint32_t>(args, 1), Arg<const char*>(args, 2));
}

// The return delta is what the lean delta leaves of 1.
void SM_RacerSetup_AnimNodeSetLeanDelta(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
    const float delta = Arg<float>(args, 2);
    // A lean delta of 0.25 gives a return delta of 0.75. Both are written on each call, so a
    // script that wants its own return delta must set it after this one. Nothing here clamps the
    // value: 1.5 would give a return delta of -0.5.
    racer->AnimNode_SetLeanDelta(Arg<uint32_t>(args, 1), delta);
    racer->AnimNode_SetLeanReturnDelta(Arg<uint32_t>(args, 1), 1.0f - delta);
}

void SM_RacerSetup_AnimNodeAddForState(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
    // The flag is optional and counts as false when left out. The count is tested first so that a
    // missing argument is never read.
    const bool flag = args->noArgs > 3 && Arg<uint32_t>(args, 3) != 0;
    racer->AnimNode_AddForState(Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2), flag);
}

void SM_RacerSetup_AnimNodeAddForUse(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        racer->AnimNode_AddForUse(Arg<uint32_t>(args, 1));
}

// --- cameras, attributes, shadows, track marks -----------------------------------

void SM_RacerSetup_SetCameraAttribute(ScriptVM*, Args* args)
{
    // From here on the natives leave args->result alone, where the setters above put null in it.
    RacerSetup* racer = ArgRacer(args);
    // Argument 1 must be 0; a call with any other number is dropped without a report.
    if (racer == nullptr || Arg<uint32_t>(args, 1) != 0)
        return;
    const uint32_t attribute = Arg<uint32_t>(args, 2);
    // The argument count picks the form. Up to five arguments mean a single float, so a fifth one
    // is ignored; from six on, arguments 3 to 5 form a vector.
    if (args->noArgs < 6) {
        racer->SetCameraAttribute(0, attribute, Arg<float>(args, 3));
    } else if (attribute == Hash("Min_TargetOffset")) {
        // The target offset is the one attribute taken as a vector, and it is written straight
        // into the first camera entry. Any other attribute given with six or more arguments
        // changes nothing.
        racer->m_CameraParams[0][0].vTargetOffset = KoVector3(Arg<float>(args, 3), Arg<float>(args, 4), Arg<float>(args, 5));
    }
}

// The attribute natives hand their own argument record on.
template <void (RacerSetup::*Set)(const setup_args::Args*)>
void Attribute(ScriptVM*, Args* args)
{
    // The whole record is passed because the RacerSetup function picks out its own arguments. The
    // racer in it has already been resolved here, so the function runs only for a valid handle.
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Set)(args);
}

void SM_RacerSetup_SetOcclusionShadowAttribute(ScriptVM*, Args* args)
{
    RacerSetup* racer = ArgRacer(args);
    // All five arguments are needed, since the last one read is argument 4. A shorter call changes
    // nothing, rather than setting some of the parameters.
    if (racer == nullptr || args->noArgs < 5)
        return;
    racer->SetOcclusionShadowParams(static_cast<OcclusionShadow_t>(Arg<uint32_t>(args, 1)), Arg<float>(args, 2),
                                    Arg<float>(args, 3), static_cast<OcclusionWheelPos_t>(Arg<uint32_t>(args, 4)));
}

// The first definition for a surface stays.
void SM_RacerSetup_AddTrackMarkDefinition(ScriptVM*, Args* args)
{
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
    // The definition is filled in completely before it is offered to the set, because the surface
    // hash decides whether it is accepted.
    auto* def = new TrackMarkSurfaceDef;
    def->m_surfaceHash = Arg<uint32_t>(args, 1);
    def->m_forestName.Set(Arg<const char*>(args, 2));
    def->m_materialName.Set(Arg<const char*>(args, 3));
    def->m_blurryForestName.Set(Arg<const char*>(args, 4));
    def->m_blurryMaterialName.Set(Arg<const char*>(args, 5));
    // Insert gives false when the definition is not taken. It then still belongs to this function
    // and must be freed here; once taken it must not be, since the set holds the pointer.
    if (!racer->m_trackMarkParams.m_surfaceTrackMarkDefs.Insert(def))
        delete def;
}

// Shared by the boost trail names and some of the revenge trail names in the table. Scripts can go
// on calling them, but no argument is read and no result is set.
void SM_RacerSetup_DoesNothing(ScriptVM*, Args*) {}

// Calling this is what turns the flag on. Further arguments are not looked at, so passing 0 does
// not turn it off.
void SM_RacerSetup_SetRevengeUseMangaLines(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_revengeEffectParams.m_bUseMangaLines = true;
}

// A one-way switch like the manga lines one: it reads no value and can only set the flag.
void SM_RacerSetup_SetRevengeControlRadialBlur(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_revengeEffectParams.m_bControlRadialBlur = true;
}

// The factor is stored exactly as given, with no range check.
void SM_RacerSetup_SetTrackMarkWidthFactor(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_trackMarkParams.m_fTrackMarkWidthFactor = Arg<float>(args, 1);
}

// --- the racer tuning table ----------------------------------------------------------

void SetupExcelData(ScriptVM*, Args* args)
{
    // Argument 1 goes on as a plain word to FeedRacerWorksheets, which works on the racer
    // directly. With a bad handle nothing is fed.
    if (RacerSetup* racer = ArgRacer(args))
        FeedRacerWorksheets(*racer, Arg<uint32_t>(args, 1));
}

// The template arguments carry the real meaning of many entries. In the setter names Passenger is
// slot 2, Passenger1 slot 3 and Passenger2 slot 4, so the digit is the slot less 2. Offsets and
// flags can be set for all three passengers, forest and tree for slot 2 alone.
constexpr NativeBinding kRacerNatives[] = {
    {"SetupExcelData", SetupExcelData},
    {"SM_RacerSetup_SetName", SM_RacerSetup_SetName},
    {"SM_RacerSetup_SetModelScaling", SM_RacerSetup_SetModelScaling},
    {"SM_RacerSetup_GetVehicleForest", GetWord<VehicleForest>},
    {"SM_RacerSetup_GetVehicleTree", GetWord<VehicleTree>},
    {"SM_RacerSetup_GetCharacterTree", GetWord<CharacterTree>},
    {"SM_RacerSetup_GetPassengerTree", GetWord<PassengerTree>},
    {"SM_RacerSetup_GetDisplayName", SM_RacerSetup_GetDisplayName},
    {"SM_RacerSetup_GetNetworkId", GetWord<NetworkId>},
    {"SM_RacerSetup_GetHash", GetWord<UniqueHash>},
    {"SM_RacerSetup_SetVehicleForest", SetModelWord<0, ModelField::Forest>},
    {"SM_RacerSetup_SetVehicleTree", SetModelWord<0, ModelField::Tree>},
    {"SM_RacerSetup_SetVehicleModelOffset", SetModelOffset<0>},
    {"SM_RacerSetup_SetVehicleModelFlags", SetModelWord<0, ModelField::Flags>},
    {"SM_RacerSetup_AddVehicleProceduralAnimationOverride", AddOverride<&RacerSetup::AddVehicleProceduralAnimationOverride>},
    {"SM_RacerSetup_AddRevengeVehicleProceduralAnimationOverride", AddOverride<&RacerSetup::AddRevengeVehicleProceduralAnimationOverride>},
    {"SM_RacerSetup_AddVehicleProceduralAnimationOffset", SM_RacerSetup_AddVehicleProceduralAnimationOffset},
    {"SM_RacerSetup_SetEmoteTree", SM_RacerSetup_SetEmoteTree},
    {"SM_RacerSetup_AnimNodeCreate", Graph2<&RacerSetup::AnimNode_Create>},
    {"SM_RacerSetup_AnimNodeSetChildNode", Graph3<&RacerSetup::AnimNode_SetChildNode>},
    {"SM_RacerSetup_AnimNodeSetAnimation", SM_RacerSetup_AnimNodeSetAnimation},
    {"SM_RacerSetup_AnimNodeSetLeanDelta", SM_RacerSetup_AnimNodeSetLeanDelta},
    {"SM_RacerSetup_AnimNodeSetLeanReturnDelta", GraphFloat<&RacerSetup::AnimNode_SetLeanReturnDelta>},
    {"SM_RacerSetup_AnimNodeSetDeadZone", GraphFloat<&RacerSetup::AnimNode_SetDeadZone>},
    {"SM_RacerSetup_AnimNodeSetFlag", Graph2<&RacerSetup::AnimNode_SetFlag>},
    {"SM_RacerSetup_AnimNodeClearFlag", Graph2<&RacerSetup::AnimNode_ClearFlag>},
    {"SM_RacerSetup_AnimNodeAddForState", SM_RacerSetup_AnimNodeAddForState},
    {"SM_RacerSetup_AnimNodeAddForStateTransition", Graph3<&RacerSetup::AnimNode_AddForStateTransition>},
    {"SM_RacerSetup_AnimNodeAddForUse", SM_RacerSetup_AnimNodeAddForUse},
    {"SM_RacerSetup_AnimNodeSetBoneMask", Graph2<&RacerSetup::AnimNode_SetBoneMask>},
    {"SM_RacerSetup_AnimNodeSetBlendTime", GraphFloat<&RacerSetup::AnimNode_SetBlendTime>},
    {"SM_RacerSetup_AnimNodeRevengeSetChildFlags", Graph3<&RacerSetup::AnimNode_RevengeSetChildFlags>},
    {"SM_RacerSetup_AnimBoneMaskCreate", Graph2<&RacerSetup::AnimBoneMask_Create>},
    {"SM_RacerSetup_AnimBoneMaskAddBone", Graph3<&RacerSetup::AnimBoneMask_AddBone>},
    {"SM_RacerSetup_AnimBoneMaskSetBaseAnim", Graph3<&RacerSetup::AnimBoneMask_SetBaseAnim>},
    {"SM_RacerSetup_SetCharacterForest", SetModelWord<1, ModelField::Forest>},
    {"SM_RacerSetup_SetCharacterTree", SetModelWord<1, ModelField::Tree>},
    {"SM_RacerSetup_SetCharacterModelOffset", SetModelOffset<1>},
    {"SM_RacerSetup_SetCharacterModelFlags", SetModelWord<1, ModelField::Flags>},
    {"SM_RacerSetup_SetPassengerForest", SetModelWord<2, ModelField::Forest>},
    {"SM_RacerSetup_SetPassengerTree", SetModelWord<2, ModelField::Tree>},
    {"SM_RacerSetup_SetPassengerModelOffset", SetModelOffset<2>},
    {"SM_RacerSetup_SetPassenger1ModelOffset", SetModelOffset<3>},
    {"SM_RacerSetup_SetPassenger2ModelOffset", SetModelOffset<4>},
    {"SM_RacerSetup_SetPassengerModelFlags", SetModelWord<2, ModelField::Flags>},
    {"SM_RacerSetup_SetPassenger1ModelFlags", SetModelWord<3, ModelField::Flags>},
    {"SM_RacerSetup_SetPassenger2ModelFlags", SetModelWord<4, ModelField::Flags>},
    {"SM_RacerSetup_SetCameraAttribute", SM_RacerSetup_SetCameraAttribute},
    {"SM_RacerSetup_SetVehicleAttribute", Attribute<&RacerSetup::SetVehicleAttribute>},
    {"SM_RacerSetup_SetRevengeVehicleAttribute", Attribute<&RacerSetup::SetRevengeVehicleAttribute>},
    {"SM_RacerSetup_SetEngineAttribute", Attribute<&RacerSetup::SetEngineAttribute>},
    {"SM_RacerSetup_SetOcclusionShadowAttribute", SM_RacerSetup_SetOcclusionShadowAttribute},
    {"SM_RacerSetup_SetRevengeAttribute", Attribute<&RacerSetup::SetRevengeAttribute>},
    {"SM_RacerSetup_SetTauntAttribute", Attribute<&RacerSetup::SetTauntAttribute>},
    {"SM_RacerSetup_SetLookAtAttribute", Attribute<&RacerSetup::SetLookAtAttribute>},
    {"SM_RacerSetup_SetCameraLeanAttribute", Attribute<&RacerSetup::SetCameraLeanAttribute>},
    {"SM_RacerSetup_AddTrackMarkDefinition", SM_RacerSetup_AddTrackMarkDefinition},
    {"SM_RacerSetup_SetBoostTrailColor", SM_RacerSetup_DoesNothing},
    {"SM_RacerSetup_SetBoostTrailShape", SM_RacerSetup_DoesNothing},
    {"SM_RacerSetup_SetBoostTrailMaterial", SM_RacerSetup_DoesNothing},
    {"SM_RacerSetup_SetRevengeUseTrail", SM_RacerSetup_DoesNothing},
    {"SM_RacerSetup_SetRevengeUseMangaLines", SM_RacerSetup_SetRevengeUseMangaLines},
    {"SM_RacerSetup_SetRevengeControlRadialBlur", SM_RacerSetup_SetRevengeControlRadialBlur},
    {"SM_RacerSetup_SetRevengeTrailColor", SM_RacerSetup_DoesNothing},
    {"SM_RacerSetup_SetTrackMarkWidthFactor", SM_RacerSetup_SetTrackMarkWidthFactor},
};

} // namespace

// This function lives in namespace VM, unlike InstallRacerNatives, which is global. The race
// natives have a table of the same name, but each sits in an unnamed namespace, so the name here
// means the table above.
void InstallRacerSetupNatives()
{
    InstallNativeFunctions(kRacerNatives);
}

} // namespace VM
