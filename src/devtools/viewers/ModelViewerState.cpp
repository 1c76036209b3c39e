/*
 * Runs the model viewer as a game state: entering builds the menu, the preview array, the light
 * groups and the link, and leaving takes them down. An update gives the pad to the open page, then
 * either waits for a queued file or moves the camera and animates the objects, and last applies
 * the menu's values and polls the link. SViewerData holds pointers to values owned by menu items
 * or script globals, and the menu is there only between OnEnter and OnExit. The later phases
 * therefore ask EnteredViewer before using them.
 */
#include "devtools/viewers/ModelViewerState.h"

#include <algorithm>
#include <iterator>

#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "camera/KoCameraManager.h"
#include "devtools/debugmenu/DebugMenu.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/debugmenu/FileMenu.h"
#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "devtools/viewers/ModelViewerDrawing.h"
#include "devtools/viewers/ModelViewerOutliner.h"
#include "devtools/viewers/ModelViewerPreviews.h"
#include "devtools/viewers/RenderTestState.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoNonPrimCollector.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTObjectFactory.h"
#include "platform/DebugChannels.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"

namespace ModelViewer {

// Made on the first entry and kept after leaving, so a null pMenu, not a null spVD, tells that the
// viewer has been left.
SViewerData* spVD = nullptr;

namespace {

constexpr const char* kDebugLightsFile = "Resource/DebugLights.vif";
constexpr uint32_t kMenuColour = 0xFFFFFF00u;
constexpr KoDebugPrintColour kStatistics{0, 0, 0, 0x40};
// 0x40, 0x80 and 0xC0 out of 256 are the 0.25, 0.5 and 0.75 given to that item in BuildMenu.
constexpr uint32_t kClearColour = 0xFF4080C0u; // the "Background color" item's first colour
// The camera manager's D-pad lock the viewer holds while a page uses the D-pad.
constexpr uint32_t kPageDPadLock = 2;

void SetClearColour(uint32_t argb)
{
    // The application may not have set the hook, in which case the colour stays as it is.
    if (const DevToolsAppHooks& hooks = GetDevToolsAppHooks(); hooks.setClearColour != nullptr)
        hooks.setClearColour(argb);
}

VMValue IntValue(int v)
{
    VMValue value;
    value = v;
    return value;
}

VMValue FloatValue(float v)
{
    VMValue value;
    value = v;
    return value;
}

// A null pointer reads as 0.
float FloatOf(const VMValue* value) { return value != nullptr ? value->get<float>() : 0.0f; }

// Each menu value lives in the script global named by its label.
KoEnumMenuItem* AddMenu(KoDebugMenu* menu, const char* label)
{
    // The label's hash is the key, padding and key hints included, so editing a label's text moves
    // its value to another global.
    auto* item = new KoEnumMenuItem(label, Hash(label), IntValue(0));
    menu->Add(item);
    return item;
}

template <typename... Names>
VMValue* AddMenu(KoDebugMenu* menu, const char* label, Names... names)
{
    // The names are numbered from 0 in the order given: "Hide", "Show", "Only" become 0, 1 and 2,
    // and the drawing code compares with those numbers. A call with a label alone picks the plain
    // overload above, which returns the item and not its value.
    KoEnumMenuItem* item = AddMenu(menu, label);
    int value = 0;
    (item->AddNameValuePair(names, IntValue(value++)), ...);
    return item->GetValuePointer();
}

VMValue* AddValue(KoDebugMenu* menu, const char* label, float minimum, float maximum, float step, float initial)
{
    auto* item = new KoValueMenuItem(label, Hash(label), FloatValue(minimum), FloatValue(maximum), FloatValue(step),
                                     FloatValue(initial));
    menu->Add(item);
    return item->m_pVariable;
}

KoVector3* AddRGB(KoDebugMenu* menu, const char* label, const KoVector3& colour)
{
    auto* item = new KoRGBMenuItem(label, colour);
    menu->Add(item);
    // The colour lives inside the item, not in a script global, so this pointer dies with the
    // menu.
    return &item->m_value;
}

void AddFunction(KoDebugMenu* menu, const char* label, void (*function)(const char*))
{
    menu->Add(new KoFunctionMenuItem(label, function, ""));
}

VMValue* FogGlobal(const char* name) { return VrnScriptVM::CreateGlobalVariable(Hash(name)); }

void BuildMenu(SViewerData& vd)
{
    KoDebugMenu* menu = vd.pMenu;
    AddFunction(menu, "Reload current model [F5]  ", ReloadCurrentModel);
    // The menu owns the file menu from here on: OnExit deletes the menu and only nulls pFileMenu.
    menu->Add(vd.pFileMenu);
    KoEnumMenuItem* grid = AddMenu(menu, "Grid                 [G]   ");
    // The values are bits, XZ = 1, XY = 2 and YZ = 4, so XZ+XY is 3, XY+YZ is 6 and all three
    // planes are 7.
    const struct {
        const char* name;
        int value;
    } grids[] = {{"Off", 0}, {"XZ ", 1}, {"XY", 2}, {"YZ", 4}, {"XZ+XY", 3}, {"XY+YZ", 6}, {"XZ+YZ", 5}, {"XY+XZ+YZ", 7}};
    for (const auto& g : grids)
        grid->AddNameValuePair(g.name, IntValue(g.value));
    vd.pDrawGrid = grid->GetValuePointer();
    vd.pAnimate = AddMenu(menu, "Animate           [<space>]", "Off", "On ");
    vd.pAnimationSpeed = AddValue(menu, "Animation Speed", 0.0f, 2.0f, 0.01f, 1.0f);
    vd.pLinkAnims = AddMenu(menu, "LinkAnims\t\t[K]", "Off", "On");
    // Starts without choices; AddLightGroup adds one per group, with the group's hash as its
    // value. The menu must therefore be built before the first group is added.
    vd.pLightMenu = AddMenu(menu, "Lighting             [L]   ");
    vd.pShadows = AddMenu(menu, "Shadows              [S]   ", "Off", "On ");
    vd.pTransparencies = AddMenu(menu, "Transparencies       [T]   ", "Show", "Hide", "Only");
    vd.pCamera = AddMenu(menu, "Camera               [C]   ", "Camera1", "Camera2");
    AddFunction(menu, "Zero Camera          [0]   ", ZeroCamera);
    vd.pDrawCollisions = AddMenu(menu, "Collision Prims            ", "Hide", "Show", "Only");
    vd.pDrawPrimOOBBS = AddMenu(menu, "Prim OOBBs                 ", "Hide", "Show", "Only");
    AddFunction(menu, "Outliner             [O]", ShowOutliner);
    AddFunction(menu, "Draw Bones\t\t  [B]", SetDrawBones);
    vd.pSelectedOnly = AddMenu(menu, "View Selected Only   [V]", "Off", "On");
    vd.pRefocusCamera = AddMenu(menu, "Refocus camera on selection", "Off", "On");
    AddFunction(menu, "TTY Dump Selected          ", TTYDumpSelected);
    AddFunction(menu, "Restart Animations   [R]", RestartAnimations);
    vd.pFogStartDistance = AddValue(menu, "Fog_StartDistance", 0.0f, 1e14f, 10.0f, 3000.0f);
    vd.pFogEndDistance = AddValue(menu, "Fog_EndDistance", 0.0f, 1e14f, 10.0f, 5000.0f);
    vd.pFogStartDensity = AddValue(menu, "Fog_StartDensity", 0.0f, 1.0f, 0.05f, 0.0f);
    vd.pFogEndDensity = AddValue(menu, "Fog_EndDensity", 0.0f, 1.0f, 0.05f, 1.0f);
    vd.pFogFarClipPlane = AddValue(menu, "Fog_FarClipPlane", 0.0f, 10000.0f, 10.0f, 10000.0f);
    // These three globals get no line of their own. They give the colour item below its first
    // value, and EditLive writes the edited colour back to them.
    vd.pFogRed = FogGlobal("Fog_Red");
    vd.pFogGreen = FogGlobal("Fog_Green");
    vd.pFogBlue = FogGlobal("Fog_Blue");
    vd.pFogColour = AddRGB(menu, "Fog Colour ", KoVector3(FloatOf(vd.pFogRed), FloatOf(vd.pFogGreen), FloatOf(vd.pFogBlue)));
    vd.pFakeBloom = AddMenu(menu, "FakeBloom         ", "Off", "On");
    vd.pBloomThreshold = AddRGB(menu, "Bloom Threshold     ", KoVector3(1.0f, 1.0f, 1.0f));
    vd.pBloomMultiplier = AddRGB(menu, "Bloom Multiplier    ", KoVector3(0.0f, 0.0f, 0.0f));
    vd.pBloomPersistence = AddRGB(menu, "Bloom Persistence   ", KoVector3(0.0f, 0.0f, 0.0f));
    vd.pBloomSaturation = AddValue(menu, "Bloom saturation", 0.0f, 1.0f, 0.01f, 1.0f);
    vd.pShadowColor = AddRGB(menu, "Shadow color", KoVector3(0.0f, 0.0f, 0.0f));
    vd.pClearColor = AddRGB(menu, "Background color", KoVector3(0.25f, 0.5f, 0.75f));
    vd.pTexelDensity = AddMenu(menu, "Texel Density  ", "Off", "On");
    *vd.pAnimate = IntValue(1);
    *vd.pShadows = IntValue(1);
    *vd.pLinkAnims = IntValue(1);
}

// The page the pad drives: the debug menu, else the outliner, else none.
KoDebugMenu* PadPage(const SViewerData& vd)
{
    // The debug menu comes first, so with both pages open the outliner gets no input.
    if (vd.pMenu != nullptr && vd.pMenu->IsVisible())
        return vd.pMenu;
    if (vd.pOutliner != nullptr && vd.pOutliner->IsVisible())
        return vd.pOutliner;
    return nullptr;
}

void HandlePad(SViewerData& vd)
{
    KoDebugMenu* page = PadPage(vd);
    if (page != nullptr) {
        // The page has the D-pad: the game's free camera leaves it alone.
        BKTCameraManager::AddDPadLock(kPageDPadLock);
        const struct {
            DevToolsInput input;
            void (KoDebugMenu::*move)();
        } moves[] = {{DevToolsInput::PadDown, &KoDebugMenu::Down},
                     {DevToolsInput::PadUp, &KoDebugMenu::Up},
                     {DevToolsInput::PadLeft, &KoDebugMenu::Left},
                     {DevToolsInput::PadRight, &KoDebugMenu::Right}};
        // All four directions are passed on each time, held or not, because a call with false is
        // what resets a direction's repeat timer.
        for (const auto& move : moves)
            if (UpdateRepeatingButton(static_cast<int>(move.input), DevToolsHeld(move.input)))
                (page->*move.move)();
        if (DevToolsPressedOnce(DevToolsInput::ButtonBottom))
            page->Select();
        if (DevToolsPressedOnce(DevToolsInput::ButtonRight)) {
            // With a submenu open the button goes back one level; otherwise it closes the page.
            if (page == vd.pMenu && page->SelectedSubMenu())
                page->Deselect();
            else
                page->Hide();
        }
        // Action 0 on a forest's line unloads that forest through ForestAction.
        if (page == vd.pOutliner && DevToolsPressedOnce(DevToolsInput::ButtonLeft))
            page->Action(0);
        // Leaving here keeps the press that worked on a page from also opening the menu below.
        return;
    }
    // Nothing open: the lock goes, and the repeats start afresh when a page
    // opens.
    BKTCameraManager::RemovePadLock(kPageDPadLock);
    for (DevToolsInput input : {DevToolsInput::PadDown, DevToolsInput::PadUp, DevToolsInput::PadLeft, DevToolsInput::PadRight})
        UpdateRepeatingButton(static_cast<int>(input), false);
    if (DevToolsPressedOnce(DevToolsInput::ButtonBottom) && vd.pMenu != nullptr)
        vd.pMenu->Show();
}

KoFreeCam& ActiveCamera(const SViewerData& vd) { return MenuInt(vd.pCamera) != 0 ? sFreeCam2 : g_FreeCam; }

template <typename Visit>
void ForEachPreview(const SViewerData& vd, Visit visit)
{
    // Free entries are visited as well, with their factories empty. Without an array the visitor
    // is not called.
    for (int32_t i = 0; vd.pPreviewForests != nullptr && i < vd.maxPreviewForests; ++i)
        visit(vd.pPreviewForests[i].ObjectFactory);
}

// Fog, bloom and the shadow colour follow the menu while it is open.
void EditLive(SViewerData& vd)
{
    const KoVector3& fog = *vd.pFogColour;
    *vd.pFogRed = FloatValue(fog.x);
    *vd.pFogGreen = FloatValue(fog.y);
    *vd.pFogBlue = FloatValue(fog.z);
    FogParameters fogParameters;
    fogParameters.m_startDistance = FloatOf(vd.pFogStartDistance);
    fogParameters.m_endDistance = FloatOf(vd.pFogEndDistance);
    fogParameters.m_startDensity = FloatOf(vd.pFogStartDensity);
    fogParameters.m_endDensity = FloatOf(vd.pFogEndDensity);
    fogParameters.r = fog.x;
    fogParameters.g = fog.y;
    fogParameters.b = fog.z;
    fogParameters.m_farClipPlane = FloatOf(vd.pFogFarClipPlane);
    // Changes the definition of that name which OnEnter adds.
    FogController::ChangeDefinition("Default", fogParameters);

    const auto lanes = [](const KoVector3* colour) { return KoVector4(*colour, KoFloatInVec(0.0f)); };
    BloomParameters bloom;
    // The dim and bright ends get the same values, so one set of menu lines drives both.
    bloom.m_vDimFakeBloomBrightnessThreshold = bloom.m_vBrightFakeBloomBrightnessThreshold = lanes(vd.pBloomThreshold);
    bloom.m_vDimFakeBloomMultiplier = bloom.m_vBrightFakeBloomMultiplier = lanes(vd.pBloomMultiplier);
    bloom.m_vDimBloomPersistence = bloom.m_vBrightBloomPersistence = lanes(vd.pBloomPersistence);
    bloom.m_fLowerThreshold = bloom.m_fUpperThreshold = 1.0f;
    bloom.m_fDimBloomSaturation = bloom.m_fBrightBloomSaturation = FloatOf(vd.pBloomSaturation);
    bloom.m_bFakeBloom = MenuInt(vd.pFakeBloom) != 0;
    BloomController::ChangeDefinition("Default", bloom);

    if (const KoLightGroup* group = KoLightManager::GetCurrentLightGroup(); group != nullptr && group->HasShadowLight())
        if (KoLightData* light = group->GetShadowLight()->m_pLight; light != nullptr)
            light->SetShadowColour(*vd.pShadowColor);
    // An exact comparison, so the objects are walked only when the menu's speed differs from the
    // one last applied.
    if (const float speed = FloatOf(vd.pAnimationSpeed); speed != vd.fAnimSpeed) {
        vd.fAnimSpeed = speed;
        SetAnimationSpeed();
    }
}

// The models with their collision shapes and boxes: the selection alone,
// the focused instance or forest, or everything.
template <typename Thing>
void RenderWithOverlays(Thing& thing, int collisions, int boxes)
{
    // For both settings 0 is hide, 1 is show and 2 is only. If either is 2 the model itself is
    // left out: collisions 2 with boxes 1 draws both overlays and no model.
    if (collisions != 0)
        RenderCollisionPrims(thing);
    if (boxes != 0)
        RenderPrimOOBBs(thing);
    if (collisions != 2 && boxes != 2)
        thing.Render();
}

void RenderInstanceWithOverlays(KoRenderInstance* instance, int collisions, int boxes)
{
    // The same rules as RenderWithOverlays, for an instance that is handed on as a pointer.
    if (collisions != 0)
        RenderCollisionPrims(instance);
    if (boxes != 0)
        RenderPrimOOBBs(instance);
    if (collisions != 2 && boxes != 2)
        instance->Render();
}

void RenderModels(SViewerData& vd)
{
    const int collisions = MenuInt(vd.pDrawCollisions);
    const int boxes = MenuInt(vd.pDrawPrimOOBBS);
    if (MenuInt(vd.pSelectedOnly) != 0) {
        // The outliner's current line has the first say; a nonzero result means it has dealt with
        // the drawing. After it come the focused instance and the focused forest, and with none of
        // them everything is drawn.
        if (vd.pOutliner->IsVisible() && RenderOutlinerCurrent() != 0)
            return;
        if (vd.pFocusInstance != nullptr) {
            RenderInstanceWithOverlays(vd.pFocusInstance, collisions, boxes);
            return;
        }
        // The index is -1 when no forest is in focus, so both ends of the range are tested before
        // it is used.
        if (vd.iFocusForest >= 0 && vd.iFocusForest < vd.maxPreviewForests) {
            RenderWithOverlays(vd.pPreviewForests[vd.iFocusForest].ObjectFactory, collisions, boxes);
            return;
        }
    }
    ForEachPreview(vd, [collisions, boxes](BKTObjectFactory& factory) { RenderWithOverlays(factory, collisions, boxes); });
}

} // namespace

// A null pointer reads as 0, the first choice of the menus numbered from 0.
int MenuInt(const VMValue* value) { return value != nullptr ? value->get<int>() : 0; }

KoVector3 TransformPoint(const KoVector3& p, const KoMatrix44& m)
{
    // The point is a row vector multiplied from the left: with identity rows and a translation of
    // (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
    return m.m_vRowX.AsKoVector3() * p.x + m.m_vRowY.AsKoVector3() * p.y + m.m_vRowZ.AsKoVector3() * p.z +
           m.m_vTran.AsKoVector3();
}

// The link is built from pTransport, so pTransport must be declared before it: members are
// initialised in the order of their declaration.
SViewerData::SViewerData(VrnScriptVMDebugTransport* transport) : pTransport(transport), link(pTransport, tty::kModelViewer) {}

// The viewer data owns the transport it was given.
SViewerData::~SViewerData() { delete pTransport; }

bool UpdateRepeatingButton(int input, bool held)
{
    // The input is used as an index into the timers, so anything outside them counts as not
    // pressed.
    if (spVD == nullptr || input < 0 || input >= static_cast<int>(SViewerData::kNumInputs))
        return false;
    int32_t& timer = spVD->buttonTimers[input];
    if (!held) {
        timer = 0;
        return false;
    }
    ++timer;
    // The timer counts calls, so each input should be passed once per frame. A held button fires
    // on calls 1, 16, 32, 48 and 64, and then on every second one: 66, 68 and so on.
    return timer == 1 || timer % 16 == 0 || (timer > 63 && timer % 2 == 0);
}

void UpdateFreeCam(KoFreeCam& camera, int controller, bool frozen)
{
    const auto value = [controller](DevToolsInput input) { return DevToolsControllerValue(controller, input); };
    // Steps through 0, 1, 2, 3 and back to 0.
    if (DevToolsPressedOnce(DevToolsInput::ButtonCancel))
        spVD->cameraSpeedToggle = (spVD->cameraSpeedToggle + 1) % 4;
    // In the order of the kSpeeds labels in OnRender. Entry 1 is the normal speed, for which no
    // key is set.
    constexpr unsigned int kSpeedKeys[] = {KoFreeCam::kSpeedSlow, 0, KoFreeCam::kSpeedMedium, KoFreeCam::kSpeedFast};
    if (const unsigned int key = kSpeedKeys[spVD->cameraSpeedToggle]; key != 0)
        camera.SetFrameKey(key);
    camera.SetFrameMoveX(value(DevToolsInput::LeftStickX));
    camera.SetFrameMoveZ(value(DevToolsInput::LeftStickY));
    if (frozen) {
        // The D-pad belongs to the menu.
        camera.SetFrameMoveY(value(DevToolsInput::ButtonTop) - value(DevToolsInput::ButtonLeft));
        return;
    }
    camera.SetFrameMoveY(value(DevToolsInput::ButtonLeftStick) - value(DevToolsInput::ButtonRightStick));
    camera.SetFrameRotationY(value(DevToolsInput::LeftPadY));
    camera.SetFrameRotationX(value(DevToolsInput::LeftPadX));
}

// Works on the camera chosen in the menu, whereas PlaceCamera moves the first one.
void ZeroCamera(const char*) { ActiveCamera(*spVD).m_Position = KoVector3(0.0f, 0.0f, 0.0f); }

void ShowOutliner(const char*)
{
    // The menu has to go first: PadPage prefers it, so the outliner would get no input while it is
    // open.
    spVD->pMenu->Hide();
    spVD->pOutliner->Show();
}

void SetDrawBones(const char*) { spVD->bDrawBones = !spVD->bDrawBones; }

// The viewer data while the viewer is entered; null before the first entry
// and once it is left (its menus and previews go with it), when a phase a
// script still calls does nothing.
namespace {
// Tests pMenu as well, because spVD outlives the visit and OnExit sets pMenu to null.
SViewerData* EnteredViewer() { return spVD != nullptr && spVD->pMenu != nullptr ? spVD : nullptr; }
} // namespace

} // namespace ModelViewer

void ModelViewerState::OnEnter()
{
    KoCameraManager::SetCamera(&g_FreeCam, 0);
    g_FreeCam.Reset();
    if (ModelViewer::spVD == nullptr)
        ModelViewer::spVD = new ModelViewer::SViewerData;
    ModelViewer::SViewerData& vd = *ModelViewer::spVD;
    // The pad was not watched while away: a hold from the last visit must
    // not swallow the first press of this one.
    std::fill(std::begin(vd.buttonTimers), std::end(vd.buttonTimers), 0);
    // Made before BuildMenu, which adds it to the debug menu.
    vd.pFileMenu = new FileMenu("Models", "Resource", ".vif", ModelViewer::LoadModel, true);
    vd.pMenu = new KoDebugMenu("Debug Menu", true);
    ModelViewer::BuildMenu(vd);
    // Must be above 0, as TakeEntry grows the array by doubling this number.
    vd.maxPreviewForests = 64;
    vd.pPreviewForests = new ModelViewer::MayaPreviewForest[static_cast<size_t>(vd.maxPreviewForests)];
    vd.link.Start();
    // The count starts at 0 again before the first group of this visit goes into the table.
    vd.numLightGroups = 0;
    // Gives the Lighting menu a first choice, which OnUpdate reads on each pass.
    ModelViewer::AddLightGroup("None");
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr) {
        resources->LoadResource(ModelViewer::kDebugLightsFile, Res_ViffFile, false, false);
        // Waits for the load to end, because the forest is looked up right after it.
        resources->WaitLoad(ModelViewer::kDebugLightsFile);
    }
    vd.pDebugLightForest = g_forestManager.FindForest(Hash("defaultlights.Forest"), 0u);
    if (vd.pDebugLightForest != nullptr && vd.pDebugLightForest->m_pForest.get() != nullptr) {
        // The group is added, and so made current, before the instances are made, as is done for a
        // received forest.
        ModelViewer::AddLightGroup("defaultlights.Forest");
        vd.pDebugLightInstance = vd.pDebugLightForest->m_pForest->CreateAutoInstances(true);
    }
    KoDebugPrint::SetWidthScale(1.0f);
    KoDebugPrint::SetHeightScale(1.5f);
    // OnExit leaves pOutliner null and OnRender uses it without a test, so the page has to be
    // built here even with nothing to show.
    ModelViewer::RepopulateOutliner();
    // EditLive changes the fog and bloom definitions by this name, so they are added before the
    // first update.
    FogController::AddDefinition("Default", 0.0f, FogParameters{});
    ExposureController::AddDefinition("Default", 0.0f, ExposureParameters{});
    BloomController::AddDefinition("Default", 0.0f, BloomParameters{});
}

int ModelViewerState::OnUpdate()
{
    // Tested before EnteredViewer, so Start returns 1 even when the viewer has not been entered.
    if (DevToolsPressedOnce(DevToolsInput::ButtonStart))
        return 1;
    if (ModelViewer::EnteredViewer() == nullptr)
        return 0;
    ModelViewer::SViewerData& vd = *ModelViewer::spVD;
    KoCameraManager::Update();
    // The pad comes first, so that the test for an open page below already sees one opened or
    // closed in this update.
    ModelViewer::HandlePad(vd);
    if (vd.mode == 0) {
        const ResourceManager* resources = ResourceManager::s_pResourceManager;
        // Without a resource manager nothing can be loading, so the viewer goes straight on to
        // mode 1.
        if (resources == nullptr || !resources->IsLoading(vd.loadingPath)) {
            ModelViewer::InstanceLoadedModels();
            vd.mode = 1;
        }
    } else {
        // An open page of the viewer or the game's own debug menu takes the D-pad away from the
        // camera.
        const bool frozen = ModelViewer::PadPage(vd) != nullptr || DebugMenu::IsActive();
        KoFreeCam& camera = ModelViewer::ActiveCamera(vd);
        // The camera is set only when the menu's choice differs from the one in use.
        if (KoCameraManager::GetCurrentCamera(-1) != &camera)
            KoCameraManager::SetCamera(&camera, 0);
        ModelViewer::UpdateFreeCam(camera, 0, frozen);
        if (ModelViewer::MenuInt(vd.pAnimate) != 0)
            ModelViewer::ForEachPreview(vd, [](BKTObjectFactory& factory) { factory.Update(); });
    }
    if (vd.pMenu->IsVisible())
        ModelViewer::EditLive(vd);
    // Set again on each update, because adding a light group or making a file's objects can leave
    // another group current.
    KoLightManager::SetCurrentLightGroup(static_cast<unsigned int>(ModelViewer::MenuInt(vd.pLightMenu->GetValuePointer())));
    // Polled in both modes, so a model can arrive over the link while a file is still loading.
    ModelViewer::TryReceiveNetData();
    return 0;
}

void ModelViewerState::OnPrepareForRendering()
{
    if (ModelViewer::EnteredViewer() == nullptr)
        return;
    // The ratio of scaled elapsed time to the last frame's time: speed 1, 16 elapsed and a last
    // frame of 0.016 give 16 / (1000 * 0.016) = 1, and half the speed gives 0.5.
    const float f = GameTime::ms_fLogicSpeed * GameTime::ms_fTimeElapsedBase / (1000.0f * GameTime::ms_fLastFrameTime);
    ModelViewer::ForEachPreview(*ModelViewer::spVD, [f](BKTObjectFactory& factory) { factory.PrepareForRendering(KoFloatInVec(f)); });
}

void ModelViewerState::OnRender()
{
    if (ModelViewer::EnteredViewer() == nullptr)
        return;
    ModelViewer::SViewerData& vd = *ModelViewer::spVD;
    ModelViewer::SetClearColour(ModelViewer::kClearColour);
    KoCameraManager::ActivateView(0);
    vd.pMenu->Render(static_cast<int>(ModelViewer::kMenuColour));
    vd.pOutliner->Render(static_cast<int>(ModelViewer::kMenuColour));
    if (vd.mode == 0) {
        const uint32_t frame = KoGlobalRenderState::ms_CurrentRenderFrame;
        // Fades from white to black over 256 frames and starts again: frame 0 gives 255, frame 100
        // gives 155, frame 256 gives 255. Bit 0x200 blanks the text for 512 frames out of every
        // 1024.
        const auto c = static_cast<uint8_t>(255 - (frame & 0xFF));
        KoDebugPrint(2, 6, KoDebugPrintColour{c, c, c, 255}, "%s", (frame & 0x200) != 0 ? "" : "Loading");
    }
    if (vd.pMenu->IsVisible()) {
        const auto low = [&vd] { return static_cast<uint8_t>(vd.nameColours()); };
        // Each channel takes the low byte of a call of its own, in the order red, green, blue.
        const uint8_t r = low(), g = low(), b = low();
        KoDebugPrint(40, 1, KoDebugPrintColour{r, g, b, 255}, "Viewer Name: %s", vd.link.TargetName());
    } else {
        // These counts were taken when the outliner was last rebuilt; they are not counted per
        // frame.
        KoDebugPrint(2, 0, ModelViewer::kStatistics, "Trees:    %d", static_cast<int>(vd.treeQty));
        KoDebugPrint(2, 1, ModelViewer::kStatistics, "Branch:   %d", static_cast<int>(vd.branchQty));
        KoDebugPrint(2, 2, ModelViewer::kStatistics, "Mesh:     %d", static_cast<int>(vd.meshQty));
        KoDebugPrint(2, 3, ModelViewer::kStatistics, "Prim:     %d - (%d alpha)", static_cast<int>(vd.primQty),
                     static_cast<int>(vd.alphaPrimQty));
        KoDebugPrint(2, 4, ModelViewer::kStatistics, "Textures: %d", static_cast<int>(vd.textureQty));
        // Indexed by cameraSpeedToggle, so it must keep the length and order of kSpeedKeys in
        // UpdateFreeCam.
        constexpr const char* kSpeeds[] = {"Slow [SHIFT]", "Norm [SHIFT]", "Fast [SHIFT]", "Zoom [SHIFT]"};
        KoDebugPrint(42, 1, "Camera:Free [C]");
        KoDebugPrint(60, 1, "%s", kSpeeds[vd.cameraSpeedToggle]);
        const KoVector3 at = g_FreeCam.m_Position;
        const KoVector3 forwards = g_FreeCam.GetForwards();
        KoDebugPrint(42, 2, "POS: %6.1f, %6.1f, %6.1f", static_cast<double>(at.x), static_cast<double>(at.y),
                     static_cast<double>(at.z));
        KoDebugPrint(42, 3, "FWD: %6.3f, %6.3f, %6.3f", static_cast<double>(forwards.x),
                     static_cast<double>(forwards.y), static_cast<double>(forwards.z));
    }
    // Drawn before the transparency choice is applied, so "Only" does not hide the grid.
    ModelViewer::DrawGrid();
    // "Only" hides what the current collector would draw at once: opaque
    // primitives; "Hide" drops what it collected: the transparent ones.
    const int transparencies = ModelViewer::MenuInt(vd.pTransparencies);
    // A local chained behind the current collector while the models are drawn, so it must be
    // unlinked before this function returns.
    KoNonPrimCollector none;
    IPrimCollector* current = KoGlobalRenderState::ms_pCurrentPrimCollector;
    if (transparencies == 2 && current != nullptr)
        current->m_pNext = &none;
    if (vd.bDrawBones)
        ModelViewer::DrawBones(nullptr);
    ModelViewer::RenderModels(vd);
    // Comes after RenderModels, since the transparent primitives must have been collected before
    // they can be dropped.
    if (transparencies == 1 && current != nullptr)
        current->Clear();
    // The link goes back to null, not to an earlier value, so the current collector is taken to be
    // the last in its chain.
    if (transparencies == 2 && current != nullptr)
        current->m_pNext = nullptr;
}

void ModelViewerState::OnRenderShadows()
{
    if (ModelViewer::EnteredViewer() == nullptr || ModelViewer::MenuInt(ModelViewer::spVD->pShadows) == 0)
        return;
    ModelViewer::ForEachPreview(*ModelViewer::spVD, [](BKTObjectFactory& factory) { factory.RenderShadow(); });
}

void ModelViewerState::OnExit()
{
    if (ModelViewer::EnteredViewer() == nullptr)
        return; // never entered, or already left
    ModelViewer::SViewerData& vd = *ModelViewer::spVD;
    // Left with a page open, the lock would keep the game's free camera
    // from turning.
    BKTCameraManager::RemovePadLock(ModelViewer::kPageDPadLock);
    KoDebugPrint::SetWidthScale(1.0f);
    KoDebugPrint::SetHeightScale(1.0f);
    ModelViewer::SetClearColour(0);
    // Moves off the viewer's groups before the entries and their lights are destroyed.
    KoLightManager::SetCurrentLightGroup(KoLightManager::kDefaultGroup);
    vd.pFocusInstance = nullptr;
    vd.iFocusForest = -1;
    // Collected primitives may belong to the forests deleted below, so every collector in the
    // chain is emptied first.
    for (IPrimCollector* collector = KoGlobalRenderState::ms_pCurrentPrimCollector; collector != nullptr;
         collector = collector->m_pNext)
        collector->Clear();
    // The last frame may still draw from the previews' buffers, so it is flushed before they go.
    ViewerFrameFlush();
    delete[] vd.pPreviewForests; // each entry releases its forest

    vd.pPreviewForests = nullptr;
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr) {
        // An empty path means that no file was queued.
        if (vd.loadingPath[0] != '\0')
            resources->UnloadResource(vd.loadingPath);
    }
    // The instances go before the file that holds their forest is unloaded. The next pointer is
    // read before the delete, which would take it along.
    while (vd.pDebugLightInstance != nullptr) {
        KoRenderInstance* next = vd.pDebugLightInstance->m_pNext;
        delete vd.pDebugLightInstance;
        vd.pDebugLightInstance = next;
    }
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr)
        resources->UnloadResource(ModelViewer::kDebugLightsFile);
    // The menus outlive the previews because releasing a received entry removes its line from the
    // Lighting menu and reads the choice that is left.
    delete vd.pMenu;
    delete vd.pOutliner;
    // From here on EnteredViewer returns null and the other phases do nothing.
    vd.pMenu = nullptr;
    vd.pFileMenu = nullptr;
    vd.pOutliner = nullptr;
    vd.pLightMenu = nullptr;
    // Removes from the end: with two groups left, index 1 goes and then index 0. This covers the
    // groups that no entry dropped, such as "None".
    while (vd.numLightGroups > 0)
        KoLightManager::RemoveLightGroup(vd.lightGroupHashes[--vd.numLightGroups]);
    // Needed a second time, because dropping a received entry's group above makes the menu's
    // choice current again, and that group is now gone.
    KoLightManager::SetCurrentLightGroup(KoLightManager::kDefaultGroup);
    vd.link.Stop();
}
