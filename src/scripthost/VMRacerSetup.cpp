// The racer-setup natives of the SetupManager group and the racer tuning
// table native.
#include "scripthost/VMRacerSetup.h"

#include <cstring>

#include "foundation/VornHash.h"
#include "resources/ExcelData.h"
#include "resources/RacerSetup.h"
#include "resources/SetupManager.h"
#include "scripthost/NativeArgs.h"
#include "scripthost/VMSetupManager.h"

namespace VM {

namespace {

// Argument 0 as a racer setup, or null. A handle may name another kind of setup, so the class is
// checked before the downcast; without that a native would write racer fields into a different
// object. The setters below do nothing on null, and the getters answer 0.
RacerSetup* ArgRacer(const Args* args)
{
    BaseSetup* setup = ArgSetup(args);
    return setup != nullptr && setup->IsA(kClass_RacerSetup) ? static_cast<RacerSetup*>(setup) : nullptr;
}

// --- names, models and plain fields -------------------------------------------

void SM_RacerSetup_SetName(ScriptVM*, Args* args)
{
    // Set before the handle is looked at, so the script gets null whether or not the name was set.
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
    // Read is a template argument, so each getter becomes a function of its own with the native
    // signature and can stand in the table below. It receives the arguments too, because
    // PassengerTree needs the passenger number.
    const RacerSetup* racer = ArgRacer(args);
    if (racer != nullptr)
        args->result = static_cast<unsigned int>(Read(*racer, args));
    else
        args->result = 0;
}

// Slot 0 of the model parameters is the vehicle, slot 1 the character and slots 2 to 4 the
// passengers; the setters further down use the same numbers.
uint32_t VehicleForest(const RacerSetup& r, const Args*) { return r.m_aRacerModelParams[0].m_uiForestHash; }
uint32_t VehicleTree(const RacerSetup& r, const Args*) { return r.m_aRacerModelParams[0].m_uiTreeHash; }
uint32_t CharacterTree(const RacerSetup& r, const Args*) { return r.m_aRacerModelParams[1].m_uiTreeHash; }
uint32_t NetworkId(const RacerSetup& r, const Args*) { return r.m_uNetworkId; }
uint32_t UniqueHash(const RacerSetup& r, const Args*) { return r.m_uUniqueObjectNameHash; }
// Passengers 0 to 2; any other number reads 0.
uint32_t PassengerTree(const RacerSetup& r, const Args* args)
{
    // Read unsigned and tested before use, so the index stays within slots 2 to 4: passenger 2
    // reads slot 4, and 3 gives 0.
    const uint32_t n = Arg<uint32_t>(args, 1);
    return n < 3 ? r.m_aRacerModelParams[2 + n].m_uiTreeHash : 0;
}

void SM_RacerSetup_GetDisplayName(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        args->result = static_cast<const char*>(racer->m_sDisplayName);
    else
        args->result = 0;
}

// The model field of one slot, from argument 1.
enum class ModelField { Forest, Tree, Flags };
// Slot and field are fixed by the table row, so scripts pass only the handle and the value, and
// one body serves each pairing the table names. The slot number is not checked here; a new row has
// to name an existing slot.
template <uint32_t Slot, ModelField Field>
void SetModelWord(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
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
    // The handle counts as an argument, so more than 3 means index 3 is present. A call with just
    // the handle, a hash and the override has 3 and passes kHashNone; a fourth argument replaces
    // it.
    const uint32_t linked = args->noArgs > 3 ? Arg<uint32_t>(args, 3) : kHashNone;
    (racer->*Add)(Arg<uint32_t>(args, 1), static_cast<ProceduralAnimationOverride_t>(Arg<uint32_t>(args, 2)), linked);
}

void SM_RacerSetup_AddVehicleProceduralAnimationOffset(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    // Argument 1 is the override here, not argument 2 as in AddOverride, since no hash precedes
    // it; arguments 2 to 4 are three floats.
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
    // Op is the setup method itself, named in the table row. Its parameter types must match
    // exactly, which is why methods taking three words or a float have the templates Graph3 and
    // GraphFloat.
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Op)(Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2));
}

template <void (RacerSetup::*Op)(uint32_t, uint32_t, uint32_t)>
void Graph3(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Op)(Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2), Arg<uint32_t>(args, 3));
}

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
    racer->AnimNode_SetLeanDelta(Arg<uint32_t>(args, 1), delta);
    // A lean delta of 0.25 gives a return delta of 0.75. Since both are set here, a script that
    // wants a different return delta must call the native at position 73 after this one.
    racer->AnimNode_SetLeanReturnDelta(Arg<uint32_t>(args, 1), 1.0f - delta);
}

void SM_RacerSetup_AnimNodeAddForState(ScriptVM*, Args* args)
{
    args->result = VrnScriptVM::null;
    RacerSetup* racer = ArgRacer(args);
    if (racer == nullptr)
        return;
    // The count is tested first, so argument 3 is read only when it was passed; a missing one
    // means false.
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
    // From this native on, args->result is not touched, so it keeps whatever it held before the
    // call.
    RacerSetup* racer = ArgRacer(args);
    // Only 0 is accepted as argument 1; with any other value the call does nothing.
    if (racer == nullptr || Arg<uint32_t>(args, 1) != 0)
        return;
    const uint32_t attribute = Arg<uint32_t>(args, 2);
    // The count tells the two forms apart. Up to 5 arguments, argument 3 is a single value, handed
    // on with whichever attribute was named. From 6 on, arguments 3 to 5 form a vector, and only
    // Min_TargetOffset is taken, written straight into the parameters; another attribute is
    // ignored.
    if (args->noArgs < 6) {
        racer->SetCameraAttribute(0, attribute, Arg<float>(args, 3));
    } else if (attribute == Hash("Min_TargetOffset")) {
        racer->m_CameraParams[0][0].vTargetOffset = KoVector3(Arg<float>(args, 3), Arg<float>(args, 4), Arg<float>(args, 5));
    }
}

// The attribute natives hand their own argument record on.
template <void (RacerSetup::*Set)(const setup_args::Args*)>
void Attribute(ScriptVM*, Args* args)
{
    // The record goes on unchanged, so the setter still finds the handle at argument 0 and its own
    // values from argument 1.
    if (RacerSetup* racer = ArgRacer(args))
        (racer->*Set)(args);
}

void SM_RacerSetup_SetOcclusionShadowAttribute(ScriptVM*, Args* args)
{
    RacerSetup* racer = ArgRacer(args);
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
    // Filled in completely before Insert, since the surface hash decides whether a definition is a
    // duplicate. A successful Insert hands the definition to the set; a refused one leaves it with
    // this native, which has to delete it.
    auto* def = new TrackMarkSurfaceDef;
    def->m_surfaceHash = Arg<uint32_t>(args, 1);
    def->m_forestName.Set(Arg<const char*>(args, 2));
    def->m_materialName.Set(Arg<const char*>(args, 3));
    def->m_blurryForestName.Set(Arg<const char*>(args, 4));
    def->m_blurryMaterialName.Set(Arg<const char*>(args, 5));
    if (!racer->m_trackMarkParams.m_surfaceTrackMarkDefs.Insert(def))
        delete def;
}

// Serves five table rows, 120 to 123 and 126. The arguments are not read, not even the handle, and
// the racer stays as it was.
void SM_RacerSetup_DoesNothing(ScriptVM*, Args*) {}

void SM_RacerSetup_SetRevengeUseMangaLines(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_revengeEffectParams.m_bUseMangaLines = true;
}

void SM_RacerSetup_SetRevengeControlRadialBlur(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_revengeEffectParams.m_bControlRadialBlur = true;
}

void SM_RacerSetup_SetTrackMarkWidthFactor(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        racer->m_trackMarkParams.m_fTrackMarkWidthFactor = Arg<float>(args, 1);
}

// --- the racer tuning table ----------------------------------------------------------

void SetupExcelData(ScriptVM*, Args* args)
{
    if (RacerSetup* racer = ArgRacer(args))
        FeedRacerWorksheets(*racer, Arg<uint32_t>(args, 1));
}

struct NativeRow {
    uint32_t position;
    NativeFunction native;
};

// Holds only the racer's positions: 22, 52 to 106, 119 to 126 and 128. The passenger rows run
// partly by field, not by slot: 92 to 94 set the offsets of slots 2 to 4, and 95 to 97 their
// flags.
constexpr NativeRow kRacerNatives[] = {
    {22, SetupExcelData},
    {52, SM_RacerSetup_SetName},
    {53, SM_RacerSetup_SetModelScaling},
    {54, GetWord<VehicleForest>},
    {55, GetWord<VehicleTree>},
    {56, GetWord<CharacterTree>},
    {57, GetWord<PassengerTree>},
    {58, SM_RacerSetup_GetDisplayName},
    {59, GetWord<NetworkId>},
    {60, GetWord<UniqueHash>},
    {61, SetModelWord<0, ModelField::Forest>},
    {62, SetModelWord<0, ModelField::Tree>},
    {63, SetModelOffset<0>},
    {64, SetModelWord<0, ModelField::Flags>},
    {65, AddOverride<&RacerSetup::AddVehicleProceduralAnimationOverride>},
    {66, AddOverride<&RacerSetup::AddRevengeVehicleProceduralAnimationOverride>},
    {67, SM_RacerSetup_AddVehicleProceduralAnimationOffset},
    {68, SM_RacerSetup_SetEmoteTree},
    {69, Graph2<&RacerSetup::AnimNode_Create>},
    {70, Graph3<&RacerSetup::AnimNode_SetChildNode>},
    {71, SM_RacerSetup_AnimNodeSetAnimation},
    {72, SM_RacerSetup_AnimNodeSetLeanDelta},
    {73, GraphFloat<&RacerSetup::AnimNode_SetLeanReturnDelta>},
    {74, GraphFloat<&RacerSetup::AnimNode_SetDeadZone>},
    {75, Graph2<&RacerSetup::AnimNode_SetFlag>},
    {76, Graph2<&RacerSetup::AnimNode_ClearFlag>},
    {77, SM_RacerSetup_AnimNodeAddForState},
    {78, Graph3<&RacerSetup::AnimNode_AddForStateTransition>},
    {79, SM_RacerSetup_AnimNodeAddForUse},
    {80, Graph2<&RacerSetup::AnimNode_SetBoneMask>},
    {81, GraphFloat<&RacerSetup::AnimNode_SetBlendTime>},
    {82, Graph3<&RacerSetup::AnimNode_RevengeSetChildFlags>},
    {83, Graph2<&RacerSetup::AnimBoneMask_Create>},
    {84, Graph3<&RacerSetup::AnimBoneMask_AddBone>},
    {85, Graph3<&RacerSetup::AnimBoneMask_SetBaseAnim>},
    {86, SetModelWord<1, ModelField::Forest>},
    {87, SetModelWord<1, ModelField::Tree>},
    {88, SetModelOffset<1>},
    {89, SetModelWord<1, ModelField::Flags>},
    {90, SetModelWord<2, ModelField::Forest>},
    {91, SetModelWord<2, ModelField::Tree>},
    {92, SetModelOffset<2>},
    {93, SetModelOffset<3>},
    {94, SetModelOffset<4>},
    {95, SetModelWord<2, ModelField::Flags>},
    {96, SetModelWord<3, ModelField::Flags>},
    {97, SetModelWord<4, ModelField::Flags>},
    {98, SM_RacerSetup_SetCameraAttribute},
    {99, Attribute<&RacerSetup::SetVehicleAttribute>},
    {100, Attribute<&RacerSetup::SetRevengeVehicleAttribute>},
    {101, Attribute<&RacerSetup::SetEngineAttribute>},
    {102, SM_RacerSetup_SetOcclusionShadowAttribute},
    {103, Attribute<&RacerSetup::SetRevengeAttribute>},
    {104, Attribute<&RacerSetup::SetTauntAttribute>},
    {105, Attribute<&RacerSetup::SetLookAtAttribute>},
    {106, Attribute<&RacerSetup::SetCameraLeanAttribute>},
    {119, SM_RacerSetup_AddTrackMarkDefinition},
    {120, SM_RacerSetup_DoesNothing}, // SM_RacerSetup_SetBoostTrailColor
    {121, SM_RacerSetup_DoesNothing}, // SM_RacerSetup_SetBoostTrailShape
    {122, SM_RacerSetup_DoesNothing}, // SM_RacerSetup_SetBoostTrailMaterial
    {123, SM_RacerSetup_DoesNothing}, // SM_RacerSetup_SetRevengeUseTrail
    {124, SM_RacerSetup_SetRevengeUseMangaLines},
    {125, SM_RacerSetup_SetRevengeControlRadialBlur},
    {126, SM_RacerSetup_DoesNothing}, // SM_RacerSetup_SetRevengeTrailColor
    {128, SM_RacerSetup_SetTrackMarkWidthFactor},
};

// Run by the compiler over each pair of rows. Comparing addresses skips a row's match with itself,
// so only two different rows with the same position fail.
constexpr bool PositionsValidAndUnique()
{
    for (const NativeRow& a : kRacerNatives) {
        if (a.position >= g_num_native_functions_SetupManager)
            return false;
        for (const NativeRow& b : kRacerNatives)
            if (&a != &b && a.position == b.position)
                return false;
    }
    return true;
}
// A mistyped position stops the build here; otherwise the install loop could write past the table
// or silently replace another row's native.
static_assert(PositionsValidAndUnique());

} // namespace

// Overwrites only the positions listed above and leaves the rest of the table as it was. The table
// passed in must have room for g_num_native_functions_SetupManager entries, the bound the rows
// were checked against.
void InstallRacerSetupNatives(NativeFunction* setupManagerTable)
{
    for (const NativeRow& row : kRacerNatives)
        setupManagerTable[row.position] = row.native;
}

} // namespace VM
