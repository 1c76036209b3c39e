// The effects window: debug overrides of the collision effects, and the two
// windows it opens, the SH lighting tweaks of the renderer and a test of
// every named camera wobble on racer 0's camera.
#include <cstdint>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "camera/effects/EffectsDebugSwitches.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "race/manager/RaceManager.h"

namespace {

// Colours here are written as RGBA, with the opacity in the last byte.
constexpr uint32_t kFxWhite = 0xFFFFFFFF;
constexpr uint32_t kFxInactive = 0x808080FF;
// These numbers tie a window to the check box that opens it: SetupEffectsUI passes the same id to
// both, so each must stay unique on the desktop.
constexpr int32_t kFxEffectsWindow = 32789;
constexpr int32_t kFxSHWindow = 32790;
constexpr int32_t kFxShakeWindow = 32791;
// Every start button shares this id and every stop button the next one; the callback tells the
// wobbles apart by its context, not by the id.
constexpr int32_t kFxStart = 32804;
constexpr int32_t kFxStop = 32805;
// With the separator starting at x 8, it ends at 8 + 384 = 392, which leaves an equal margin of 8
// in the 400 wide effects window.
constexpr int kFxSeparatorWidth = 384;

// The window starts hidden and disabled, and its visibility check box is what shows it. The caller
// still has to add it to the desktop.
UIWindow* FxWindow(const UIRect& rect, int32_t id)
{
    auto* window = new UIWindow(rect, id, kFxWhite);
    window->m_bVisible = window->m_bEnabled = false;
    return window;
}

// A label, then its box at x 216 on the same row.
void FxFloatRow(UIWindow* window, int& y, const char* label, float* value, float step, float lower, float upper)
{
    // The helpers move the y they are given below what they add. The label moves a copy, so the
    // box starts on the same row and only the box's height reaches the caller's y.
    int labelY = y;
    AddStaticTextToWindow(16, labelY, window, label, false, -1);
    AddFloatEditboxToWindow(216, y, window, 100, 20, value, step, lower, upper, 6, kFxInactive, kFxWhite, -1);
}

void FxSeparator(UIWindow* window, int& y) { AddSeparatorToWindow(8, y, window, kFxSeparatorWidth); }

// There is no lower bound in the row because FxFillSH passes 0 for all of them.
struct FxSHRow {
    const char* label;
    float* value;
    float step, upper;
};

// The pointers lead straight to the render state's statics, so an edit changes the live value and
// nothing has to be copied back.
const FxSHRow kFxSHBrightness[] = {
    {"Specular Mul", &KoGlobalRenderState::ms_fSHSpecularScale, 0.5f, 1020},
    {"Brightness Mul", &KoGlobalRenderState::ms_fSHBrightnessMul, 0.005f, 20},
    {"Brightness Min", &KoGlobalRenderState::ms_fSHBrightnessMin, 0.005f, 20},
    {"Brightness Max", &KoGlobalRenderState::ms_fSHBrightnessMax, 0.005f, 20},
};
const FxSHRow kFxSHLight[] = {
    {"SH Light Min", &KoGlobalRenderState::ms_fSHLightMin, 1, 255},
    {"SH Light Max", &KoGlobalRenderState::ms_fSHLightMax, 1, 255},
    {"SH Light Contrib Mul", &KoGlobalRenderState::ms_fSHLightContribMul, 0.005f, 10},
    {"Min Item Brightness", &KoGlobalRenderState::ms_fSHMinItemBrightness, 0.005f, 1},
};

// Start buttons read "HASH_" and the wobble's name; the identifier is the
// name's hash.
const char* const kFxWobbles[][2] = {
    {"HASH_WBL_DEFAULT", "WBL_DEFAULT"},
    {"HASH_WBL_BIG_SHAKE", "WBL_BIG_SHAKE"},
    {"HASH_WBL_TORNADO", "WBL_TORNADO"},
    {"HASH_WBL_BOOST", "WBL_BOOST"},
    {"HASH_WBL_MINI_BOOST", "WBL_MINI_BOOST"},
    {"HASH_WBL_ROAD", "WBL_ROAD"},
    {"HASH_WBL_LANDING", "WBL_LANDING"},
    {"HASH_WBL_QUAKE_PULSE", "WBL_QUAKE_PULSE"},
    {"HASH_WBL_LANDING_SOFT", "WBL_LANDING_SOFT"},
    {"HASH_WBL_PETALYN_SMASH", "WBL_PETALYN_SMASH"},
    {"HASH_WBL_IMPACT", "WBL_IMPACT"},
    {"HASH_WBL_IMPACT_REPEAT", "WBL_IMPACT_REPEAT"},
};

// The two tables are laid out in order with a separator before each, so a new tweak needs only a
// table entry.
void FxFillSH(UIWindow* window)
{
    int y = 16;
    AddStaticTextToWindow(16, y, window, "Wii SH Tweaks", false, -1);
    FxSeparator(window, y);
    for (const FxSHRow& row : kFxSHBrightness)
        FxFloatRow(window, y, row.label, row.value, row.step, 0, row.upper);
    FxSeparator(window, y);
    for (const FxSHRow& row : kFxSHLight)
        FxFloatRow(window, y, row.label, row.value, row.step, 0, row.upper);
}

void FxFillShake(UIWindow* window)
{
    int y = 16;
    for (const auto& wobble : kFxWobbles) {
        // The hash travels inside the context pointer itself; it is never an address to read from.
        // The callback narrows it back to 32 bits.
        void* id = reinterpret_cast<void*>(static_cast<uintptr_t>(Hash(wobble[1])));
        // The start button moves the copy and the stop button moves y, so both share a row. The
        // first spans x 16 to 216, exactly where the second begins.
        int row = y;
        AddButtonToWindow(16, row, window, 200, 20, wobble[0], false, kFxStart, RacerCameraGenericCallback, id);
        AddButtonToWindow(216, y, window, 50, 20, "X", false, kFxStop, RacerCameraGenericCallback, id);
    }
}

} // namespace

// Both button kinds arrive here: the widget's id selects start or stop, and the context carries
// the wobble's hash.
void RacerCameraGenericCallback(void* context, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    const auto wobble = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    // The racer is looked up on every click, since the race manager may not exist or may have
    // changed since the menu was built.
    const Racer* racer = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetRacer(0) : nullptr;
    if (widget->m_controlHandle == kFxStart) {
        BKTCameraManager::ShakeCamera(racer, wobble, true);
    } else if (widget->m_controlHandle == kFxStop) {
        RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(racer);
        // Stopping a wobble that the camera is not running finds no effect and does nothing, as
        // does having no camera.
        if (RacerCameraEffect* effect = camera != nullptr ? camera->GetEffect(wobble) : nullptr)
            effect->EndNow();
    }
}

// Builds all three windows at once. The effects window comes first because the check boxes for the
// other two are placed in it.
void DebugMenuSetup::SetupEffectsUI()
{
    UIWindow* effects = FxWindow({400, 50, 400, 400}, kFxEffectsWindow);
    g_pUI->AddWidgetToDesktop(effects);
    int y = 16;
    AddStaticTextToWindow(16, y, effects, "Collision Effects", false, -1);
    FxSeparator(effects, y);
    AddCheckboxToWindow(16, y, effects, "Use Debug Values", false, &EffectsDebugSwitches::ms_bUseDebugCollisionValues,
                        -1, nullptr, nullptr);
    FxFloatRow(effects, y, "Min Scale Collision Speed", &EffectsDebugSwitches::ms_fDebugCollisionMinSpeed, 1, 0, 250);
    FxFloatRow(effects, y, "Max Scale Collision Speed", &EffectsDebugSwitches::ms_fDebugCollisionMaxSpeed, 1, 0, 250);
    AddCheckboxToWindow(16, y, effects, "Use Debug Effect", false, &EffectsDebugSwitches::ms_bUseCollisionEffectOverride,
                        -1, nullptr, nullptr);
    int labelY = y;
    AddStaticTextToWindow(16, labelY, effects, "Debug Effect Index", false, -1);
    // The index moves in steps of 1 and is limited to 3 to 11.
    AddIntegerEditboxToWindow(216, y, effects, 100, 20, &EffectsDebugSwitches::ms_iCollisionOverrideIndex, 1, 3, 11,
                              6, kFxInactive, kFxWhite, -1);
    FxSeparator(effects, y);
    AddStaticTextToWindow(16, y, effects, "SH Lighting", false, -1);
    FxSeparator(effects, y);

    // The two sub-windows open only from here.
    UIWindow* shake = FxWindow({450, 60, 300, 300}, kFxShakeWindow);
    AddWindowVisibilityCheckboxToWindow(16, y, effects, "Show Cam Shake Options", false, kFxShakeWindow,
                                        kFxShakeWindow, nullptr, nullptr);
    g_pUI->AddWidgetToDesktop(shake);
    UIWindow* sh = FxWindow({450, 60, 350, 230}, kFxSHWindow);
    AddWindowVisibilityCheckboxToWindow(16, y, effects, "Show Wii SH Tweaks", false, kFxSHWindow, kFxSHWindow,
                                        nullptr, nullptr);
    g_pUI->AddWidgetToDesktop(sh);
    FxFillSH(sh);
    FxFillShake(shake);
}
