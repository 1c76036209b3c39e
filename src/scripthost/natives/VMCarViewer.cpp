// The CarViewer natives (group 10): the car viewer's and the approval
// viewer's menus, the lists they offer (surfaces, animations, blend shapes)
// and the choices they pass to the viewer.
#include "scripthost/natives/VMCarViewer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "camera/effects/OcclusionShadow.h"
#include "collision/body/SurfaceType.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "objects/BKTDynamicObject.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/CarViewerLink.h"

namespace {

// Borrowed, never deleted here, and null until SetCarViewerLink is called. The natives don't use
// it directly but ask CVViewer, which also checks that the viewer is running, so a link may stay
// set between viewer sessions as long as the object behind it lives.
CarViewerLink* g_pCarViewerLink = nullptr;
// Null until SetDebugMenuActiveQuery is called; CV_IsDebugMenuActive then answers 0.
bool (*g_debugMenuActiveQuery)() = nullptr;

} // namespace

void SetCarViewerLink(CarViewerLink* link) { g_pCarViewerLink = link; }
CarViewerLink* GetCarViewerLink() { return g_pCarViewerLink; }
void SetDebugMenuActiveQuery(bool (*query)()) { g_debugMenuActiveQuery = query; }

namespace VM {

namespace {

using VMValue = VrnScriptVM::VMValue;

// One menu entry. A toggle has two texts, and CVOtherLabelShown decides which of them is shown.
struct CarViewerMenuRow {
    const char* label;
    const char* other; // null: none
};

// The position of a row is its identity: CVOtherLabelShown switches on it, so inserting, removing
// or moving a row means renumbering the cases there. A row with a null second label never reaches
// that switch.
constexpr CarViewerMenuRow kCarViewerMenu[] = {
    {"Pick Surface", nullptr},
    {"Show Grey Road", "Hide Grey Road"},
    {"Receive Item", nullptr},
    {"Show Animation", nullptr},
    {"Clear Animation", nullptr},
    {"Hide Character", "Show Character"},
    {"Hide Environment", "Show Environment"},
    {"Show Reactions", "Hide Reactions"},
    {"Attach Preview", "Detach Preview"},
    {"Show Preview Animation", nullptr},
    {"Synchronise Animations", "Detach Animations"},
    {"Animate Camera", "Free Camera"},
    {"Use Revenge Vehicle", "Use Normal Vehicle"},
    {"Show Test Occlusion Shadow", "Hide Test Occlusion Shadow"},
    {"Show Test Suspension", "Hide Test Suspension"},
    {"Test Look At", "Clear Look At"},
    {"Set LOD Level", nullptr},
    {"Restart", nullptr},
    {"Exit", nullptr},
};

// Numbered separately from the menu above: "Hide Environment" is row 3 here and row 6 there. The
// same rule about keeping the positions in step with CVOtherLabelShown holds.
constexpr CarViewerMenuRow kApprovalViewerMenu[] = {
    {"Pick Surface", nullptr},
    {"Receive Item", nullptr},
    {"Show Animations", "Clear Animations"},
    {"Hide Environment", "Show Environment"},
    {"View Models", "Drive Normally"},
    {"Orthogonal View", "N.A."},
    {"Pick Blend Shape", "N.A."},
    {"Exit", nullptr},
};

// The level of detail the viewer last chose: 0, 1, 2, then 0 again.
uint32_t g_uCarViewerLODLevel = 0;

RaceManager* CVRaces() { return RaceManager::s_pInstance; }

// The viewer while it runs; null otherwise.
CarViewerLink* CVViewer()
{
    // The race manager has to exist and report the viewer active before the link counts. The
    // result can still be null while the viewer is active if no link was set, so each caller tests
    // it.
    return CVRaces() != nullptr && CVRaces()->IsCarViewerActive() ? g_pCarViewerLink : nullptr;
}

// Tells which of the two menus applies. It doesn't look at the link, so a caller that goes on to
// use the viewer needs CVViewer as well.
bool CVIsApproval() { return CVRaces() != nullptr && CVRaces()->IsApprovalViewerActive(); }

RacerRenderComponent* CVLocalRenderComponent()
{
    const Racer* racer = RaceManager::GetLocalRacer(0);
    return racer != nullptr ? racer->m_pRenderComponent : nullptr;
}

bool CVUsesRevengeVehicle()
{
    const Racer* racer = RaceManager::GetLocalRacer(0);
    return racer != nullptr && racer->IsUsingRevengeVehicle();
}

// Picks the text for one row of the menu that the approval argument selects; row is the index into
// that menu's table. True means the second label, which for most toggles names the way back from
// the present state.
bool CVOtherLabelShown(const CarViewerFlags& flags, bool approval, uint32_t row)
{
    if (approval) {
        const RacerRenderComponent* render = CVLocalRenderComponent();
        switch (row) {
        // This state is read from the lowest bit of the racer's render component, not from the
        // viewer's flags; without a local racer the first label stays.
        case 2: return render != nullptr && (render->m_uFlags & 1u) != 0;
        case 3: return flags.m_bEnvironmentHidden;
        case 4: return flags.m_uViewModels != 0;
        case 5:
        // Both entries act on a model being viewed, so while m_uViewModels is 0 they read "N.A.".
        case 6: return flags.m_uViewModels == 0;
        default: return false;
        }
    }
    switch (row) {
    case 1: return flags.m_bShowGreyRoad;
    case 5: return flags.m_bRacerHidden;
    case 6: return flags.m_bEnvironmentHidden;
    case 7: return flags.m_bShowingReactions;
    case 8: return flags.m_bPreviewAttached;
    case 10: return flags.m_bSynchronisingAnimation;
    case 11: return flags.m_bAnimatingCamera;
    case 12: return CVUsesRevengeVehicle();
    case 13: return flags.m_bOcclusionShadowShowing;
    case 15: return flags.m_bTestingLookAt;
    default: return false; // row 14 keeps its label whatever the state
    }
}

// Stores a new array of the given size as the native's result. On failure the result is left as it
// was, and the caller must return before calling SetElement, since there is no array to fill.
bool CVResultArray(Args* args, uint32_t size)
{
    VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(size)))
        return false;
    args->result = array;
    return true;
}

void CV_GetDrivableSurfaces(ScriptVM*, Args* args)
{
    // Collected first because the array needs its size up front. The script's index is the
    // position among drivable surfaces, not in g_surfaceTypes: if only types 0 and 3 are drivable,
    // entry 1 is type 3.
    std::vector<const SurfaceType*> drivable;
    // Bounded by the table's capacity as well as by the loaded count, so a count that is too large
    // can't read past the table.
    for (uint32_t s = 0; s < g_numSurfaceTypes && s < kMaxSurfaceTypes; ++s)
        if (g_surfaceTypes[s].bDrivable)
            drivable.push_back(&g_surfaceTypes[s]);
    if (!CVResultArray(args, static_cast<uint32_t>(drivable.size())))
        return;
    for (uint32_t i = 0; i < drivable.size(); ++i) {
        // One byte longer than the name field and zeroed, so that a name filling the whole field
        // still ends in a zero after the copy.
        char name[sizeof drivable[i]->mName + 1] = {};
        std::memcpy(name, drivable[i]->mName, sizeof drivable[i]->mName);
        // The buffer is gone after this pass of the loop, so the script gets a string of its own.
        SetElement(args->result, i, VrnScriptVM::CreateRefString(name));
        DebugTTYPrint(tty::kScript, "   .. %s\n", name);
    }
    DebugTTYPrint(tty::kScript, ".. Num Drivable Surfaces: %d\n", static_cast<int>(drivable.size()));
}

// The tree's animation names in byte order; equal names keep their order.
void CVSetAnimationList(Args* args, const KoRenderTree* tree)
{
    // Without a tree the result stays untouched, which differs from a tree with no animations,
    // where an array of size 0 is requested.
    if (tree == nullptr)
        return;
    const uint32_t count = tree->m_uNumAnimations;
    // Indices are sorted rather than names, so the tree stays as it is. Names "walk", "idle",
    // "Run" at 0, 1, 2 give the order 2, 1, 0, because capitals come before small letters in byte
    // order.
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    auto name = [tree](uint32_t i) {
        const char* text = tree->GetAnimNameByIndex(i);
        // A missing name counts as empty text, which sorts first and keeps strcmp from being
        // handed null.
        return text != nullptr ? text : "";
    };
    std::stable_sort(order.begin(), order.end(),
                     [&name](uint32_t a, uint32_t b) { return std::strcmp(name(a), name(b)) < 0; });
    if (!CVResultArray(args, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
        SetElement(args->result, i, name(order[i]));
}

// Tests each step on the way to the tree, so callers can pass a model they failed to find and get
// null back.
const KoRenderTree* CVTreeOf(const BKTDynamicObject* object)
{
    return object != nullptr && object->m_pInstance != nullptr ? object->m_pInstance->m_pTree : nullptr;
}

void CV_GetAnimationList(ScriptVM*, Args* args)
{
    const Racer* racer = RaceManager::GetLocalRacer(0);
    const RacerRenderComponent* render = racer != nullptr ? racer->m_pRenderComponent : nullptr;
    // A render component implies a racer, so racer needs no further test below.
    if (CVViewer() == nullptr || render == nullptr)
        return;
    const BKTDynamicObject* model = render->GetVehicleModel();
    const RacerSetup* setup = racer->GetRacerSetup();
    // While the revenge vehicle is in use its own model supplies the animations, found by the
    // index in the racer's setup. Without a setup the ordinary vehicle's list is given.
    if (racer->IsUsingRevengeVehicle() && setup != nullptr)
        model = render->FindObject(RacerRenderComponent::kRevengeModel,
                                   static_cast<uint32_t>(setup->m_RevengeParams.iRevengeVehicleModel));
    CVSetAnimationList(args, CVTreeOf(model));
}

void CV_GetPreviewAnimationList(ScriptVM*, Args* args)
{
    if (CarViewerLink* viewer = CVViewer())
        CVSetAnimationList(args, CVTreeOf(viewer->GetPreviewDynamicInstance()));
}

// Builds the menu as an array with one label per table row, in table order. The labels are fixed
// at the time of the call, so a script must ask again after changing a state to see the other
// text.
void CV_SetupBaseMenu(ScriptVM*, Args* args)
{
    CarViewerLink* viewer = CVViewer();
    if (viewer == nullptr)
        return;
    const bool approval = CVIsApproval();
    const CarViewerMenuRow* rows = approval ? kApprovalViewerMenu : kCarViewerMenu;
    const uint32_t count = approval ? std::size(kApprovalViewerMenu) : std::size(kCarViewerMenu);
    if (!CVResultArray(args, count))
        return;
    for (uint32_t row = 0; row < count; ++row) {
        const bool other = rows[row].other != nullptr && CVOtherLabelShown(viewer->Flags(), approval, row);
        // Counted copies: the labels live outside the game's memory.
        SetElement(args->result, row, VrnScriptVM::CreateRefString(other ? rows[row].other : rows[row].label));
    }
}

// Flags the menu sets directly: 1 for any value but 0.
template <bool CarViewerFlags::*flag>
void CVSetFlag(ScriptVM*, Args* args)
{
    // The flag is a template argument, so each flag gets a function of its own with the plain
    // signature the binding table needs. Any non-zero argument, -1 included, sets it.
    if (CarViewerLink* viewer = CVViewer())
        viewer->Flags().*flag = Arg<int32_t>(args, 0) != 0;
}

// Stores the argument as it comes, with no range check; whoever reads the field has to cope with
// any value.
template <uint32_t CarViewerFlags::*field>
void CVSetValue(ScriptVM*, Args* args)
{
    if (CarViewerLink* viewer = CVViewer())
        viewer->Flags().*field = Arg<uint32_t>(args, 0);
}

// For choices the viewer must act on rather than just remember: the argument goes to one of its
// methods unchanged. Outside the viewer the call does nothing.
template <void (CarViewerLink::*act)(uint32_t)>
void CVPassValue(ScriptVM*, Args* args)
{
    if (CarViewerLink* viewer = CVViewer())
        (viewer->*act)(Arg<uint32_t>(args, 0));
}

// Like CVPassValue, but the argument is reduced to true or false first.
template <void (CarViewerLink::*act)(bool)>
void CVPassFlag(ScriptVM*, Args* args)
{
    if (CarViewerLink* viewer = CVViewer())
        (viewer->*act)(Arg<int32_t>(args, 0) != 0);
}

// A null text is dropped here, so the viewer's method is never called with one.
template <void (CarViewerLink::*act)(const char*)>
void CVPassText(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 0);
    if (CarViewerLink* viewer = CVViewer(); viewer != nullptr && text != nullptr)
        (viewer->*act)(text);
}

void CV_IsShowingReactions(ScriptVM*, Args* args)
{
    CarViewerLink* viewer = CVViewer();
    // The result is written in every case, 0 outside the viewer, whereas the list natives leave it
    // untouched there.
    args->result = static_cast<int>(viewer != nullptr && viewer->Flags().m_bShowingReactions);
}

// Serves the natives that return a name: 0 stands both for no viewer running and for a viewer that
// has no name to give.
template <const char* (CarViewerLink::*read)() const>
void CVNameOrZero(ScriptVM*, Args* args)
{
    const CarViewerLink* viewer = CVViewer();
    const char* name = viewer != nullptr ? (viewer->*read)() : nullptr;
    if (name != nullptr)
        args->result = VrnScriptVM::CreateRefString(name); // the viewer's text may live anywhere
    else
        args->result = 0;
}

void CV_GetShowPip(ScriptVM*, Args* args)
{
    if (CVViewer() != nullptr)
        args->result = 1;
}

void CV_ReloadFX(ScriptVM*, Args*)
{
    if (CarViewerLink* viewer = CVViewer())
        viewer->ReloadFX();
}

// Outside the viewer nothing is reloading that a script should wait for.
void CV_ReloadingResource(ScriptVM*, Args* args)
{
    const CarViewerLink* viewer = CVViewer();
    const char* path = Arg<const char*>(args, 0);
    args->result = static_cast<int>(viewer == nullptr || (path != nullptr && viewer->IsReloading(path)));
}

// Needs the approval viewer too, not just a running viewer. The number stored through it is read
// back as m_uViewModels: 0 means no model, and from 1 it selects one in CVViewedModel.
void CV_ViewModels(ScriptVM*, Args* args)
{
    if (CarViewerLink* viewer = CVViewer(); viewer != nullptr && CVIsApproval())
        viewer->SetViewModels(Arg<uint32_t>(args, 0));
}

// Counts a model's blend shapes as the most any of its primitives has.
class BlendShapeCounter : public IPrimitiveCallBack {
public:
    bool Apply(KoRenderPrimitive* primitive) override
    {
        // Keeps the largest count, not the sum: primitives with 0, 4 and 2 blend weights give 4.
        m_uMaxNumBlendShapes = std::max(m_uMaxNumBlendShapes, primitive->m_uNoBlendWeights);
        return true;
    }
    uint32_t m_uMaxNumBlendShapes = 0;
};

// Model c of local racer 0 counting from 1: its vehicle, its driver, then
// its passengers.
const BKTDynamicObject* CVViewedModel(uint32_t c)
{
    const Racer* racer = RaceManager::GetLocalRacer(0);
    const RacerRenderComponent* render = racer != nullptr ? racer->m_pRenderComponent : nullptr;
    if (render == nullptr || c == 0)
        return nullptr;
    // The number is only counted down for a model that exists, so an absent vehicle or driver
    // takes up no number. With both present, 3 is the first passenger; without a driver, 2 is.
    if (const BKTDynamicObject* vehicle = render->GetVehicleModel(); vehicle != nullptr && --c == 0)
        return vehicle;
    // The render component is only asked for a driver model when the racer has a driver.
    if (const BKTDynamicObject* driver = racer->m_pDriver != nullptr ? render->GetDriverModel() : nullptr;
        driver != nullptr && --c == 0)
        return driver;
    // Passengers go by seat, so unlike above an empty seat keeps its number and yields null. What
    // is left of the number is at least 1 here, and subtracting 1 gives the seat.
    if (c >= 1 && c - 1 < Racer::kNumPassengers && racer->m_apPassenger[c - 1] != nullptr)
        return render->FindObject(RacerRenderComponent::kPassengerModel, c - 1);
    return nullptr;
}

void CV_GetPickBlendShapeList(ScriptVM*, Args* args)
{
    CarViewerLink* viewer = CVViewer();
    const BKTDynamicObject* model = viewer != nullptr ? CVViewedModel(viewer->Flags().m_uViewModels) : nullptr;
    if (model == nullptr || model->m_pInstance == nullptr)
        return;
    uint32_t shapes = 0;
    // A model can be a chain of instances, each with its own tree; the list is as long as the
    // richest of them needs. Instances with 3 and 5 shapes give 5.
    for (const KoRenderInstance* i = model->m_pInstance; i != nullptr; i = i->m_pNext) {
        BlendShapeCounter counter;
        i->m_pTree->ForAllPrimitives(counter);
        shapes = std::max(shapes, counter.m_uMaxNumBlendShapes);
    }
    // One more than the shapes, for "Cancel" at index 0. That makes the index equal to the shape's
    // number: 5 shapes give 6 entries, and entry 5 is "Shape 5".
    if (!CVResultArray(args, shapes + 1))
        return;
    SetElement(args->result, 0, VrnScriptVM::CreateRefString("Cancel"));
    for (uint32_t s = 1; s <= shapes; ++s) {
        // Enough for any number: 6 characters of text, up to 10 digits and the closing zero make
        // 17.
        char label[24];
        std::snprintf(label, sizeof label, "Shape %u", s);
        SetElement(args->result, s, VrnScriptVM::CreateRefString(label));
    }
}

void CV_ApprovalViewerIsShowingAnimations(ScriptVM*, Args* args)
{
    CarViewerLink* viewer = CVViewer();
    args->result = static_cast<int>(viewer != nullptr && viewer->Flags().m_bShowingAnimations);
}

void CV_TestOcclusionShadow(ScriptVM*, Args* args)
{
    CarViewerLink* viewer = CVViewer();
    if (viewer == nullptr)
        return;
    const uint32_t on = Arg<uint32_t>(args, 0);
    // The shadow test receives the script's number as it is, while the flag keeps only on or off,
    // which is what the menu's row 13 needs to choose its label.
    OcclusionShadow::TestOcclusionShadow(on);
    viewer->Flags().m_bOcclusionShadowShowing = on != 0;
}

void CV_TestSuspension(ScriptVM*, Args*)
{
    if (CVViewer() != nullptr)
        RacerRenderComponent::SetTestSuspension();
}

void CV_SetLODLevel(ScriptVM*, Args*)
{
    if (CVViewer() == nullptr)
        return;
    // Takes no argument from the script; each call moves one step on. The level starts at 0, so
    // the first call chooses 1. Nothing here resets it, so a later viewer session carries on from
    // the last level.
    g_uCarViewerLODLevel = g_uCarViewerLODLevel < 2 ? g_uCarViewerLODLevel + 1 : 0;
    Racer::SetLODLevelFromViewer(g_uCarViewerLODLevel);
}

void CV_IsDebugMenuActive(ScriptVM*, Args* args)
{
    // Answers outside the viewer too, as it depends only on the installed query.
    args->result = static_cast<int>(g_debugMenuActiveQuery != nullptr && g_debugMenuActiveQuery());
}

// Lets scripts call the material natives bound to it; the arguments are ignored and the result
// stays as it was.
void CarViewerDoesNothing(ScriptVM*, Args*) {}

// Pairs each name with its function. For the templates, the member named here is the only thing
// that tells one native from another. CV_ToggleAnimateCamera, despite its name, passes on the
// state given by its argument.
constexpr NativeBinding kCarViewerNatives[] = {
    {"CV_GetDrivableSurfaces", CV_GetDrivableSurfaces},
    {"CV_SetSurface", CVPassValue<&CarViewerLink::SetSurfaceType>},
    {"CV_ShowAnimation", CVPassValue<&CarViewerLink::ShowAnimation>},
    {"CV_ShowPreviewAnimation", CVPassValue<&CarViewerLink::ShowPreviewAnimation>},
    {"CV_GetAnimationList", CV_GetAnimationList},
    {"CV_GetPreviewAnimationList", CV_GetPreviewAnimationList},
    {"CV_SetupBaseMenu", CV_SetupBaseMenu},
    {"CV_HideRacer", CVSetFlag<&CarViewerFlags::m_bRacerHidden>},
    {"CV_HideHUD", CVPassFlag<&CarViewerLink::SetHUDHidden>},
    {"CV_SetShowingReactions", CVSetFlag<&CarViewerFlags::m_bShowingReactions>},
    {"CV_IsShowingReactions", CV_IsShowingReactions},
    {"CV_GetShowingReactionName", CVNameOrZero<&CarViewerLink::GetShowingReactionName>},
    {"CV_ShowGreyRoad", CVSetFlag<&CarViewerFlags::m_bShowGreyRoad>},
    {"CV_AttachPreview", CVSetFlag<&CarViewerFlags::m_bPreviewAttached>},
    {"CV_SynchroniseAnimations", CVSetFlag<&CarViewerFlags::m_bSynchronisingAnimation>},
    {"CV_ToggleAnimateCamera", CVPassFlag<&CarViewerLink::SetAnimatingCamera>},
    {"CV_GetShowPip", CV_GetShowPip},
    {"CV_SetMenuActive", CVSetFlag<&CarViewerFlags::m_bMenuActive>},
    {"CV_ShowGhost", CVPassValue<&CarViewerLink::ShowGhost>},
    {"CV_GetMaterialList", CarViewerDoesNothing},
    {"CV_GetMaterialParamsList", CarViewerDoesNothing},
    {"CV_MaterialHighlighted", CarViewerDoesNothing},
    {"CV_MaterialParamChanged", CarViewerDoesNothing},
    {"CV_ReloadFX", CV_ReloadFX},
    {"CV_ReloadingResource", CV_ReloadingResource},
    {"CV_ShowPiP", CVPassValue<&CarViewerLink::ShowPiP>},
    {"CV_HideEnvironment", CVSetFlag<&CarViewerFlags::m_bEnvironmentHidden>},
    {"CV_UseRevengeVehicle", CVPassFlag<&CarViewerLink::SetUseRevengeVehicle>},
    {"CV_ViewModels", CV_ViewModels},
    {"CV_ReceiveItem", CVPassText<&CarViewerLink::ReceiveItem>},
    {"CV_SetOrthogonalView", CVSetValue<&CarViewerFlags::m_uOrthogonalView>},
    {"CV_GetPickBlendShapeList", CV_GetPickBlendShapeList},
    {"CV_SetBlendShape", CVSetValue<&CarViewerFlags::m_uBlendShape>},
    {"CV_ApprovalViewerShowAnimations", CVPassValue<&CarViewerLink::ApprovalViewerShowAnimations>},
    {"CV_ApprovalViewerIsShowingAnimations", CV_ApprovalViewerIsShowingAnimations},
    {"CV_ApprovalViewerGetShowingAnimationName", CVNameOrZero<&CarViewerLink::ApprovalViewerGetShowingAnimationName>},
    {"CV_TestOcclusionShadow", CV_TestOcclusionShadow},
    {"CV_TestSuspension", CV_TestSuspension},
    {"CV_SetLODLevel", CV_SetLODLevel},
    {"CV_SetTestingLookAt", CVSetFlag<&CarViewerFlags::m_bTestingLookAt>},
    {"CV_IsDebugMenuActive", CV_IsDebugMenuActive},
};

} // namespace

} // namespace VM

// Can run before SetCarViewerLink, because the natives look up the link at each call and not when
// they are installed.
void InstallCarViewerNatives() { InstallNativeFunctions(VM::kCarViewerNatives); }
