#pragma once

#include "devtools/debugmenu/DebugMenu.h"

class RacerCamera;
class UIWidget;

// Fills the debug menu: the root and, in the order the root lists them, its
// submenus, each item bound to a variable another subsystem owns or to an
// action. Built once at start-up; the camera-effects subtree comes and goes
// with the first race camera's effects.
class DebugMenuSetup {
public:
    // A submenu whose Right first loads the followed racer's tuning into
    // the tweak variables, so an edit starts from the racer's value.
    class RacerTweaksDebugMenu : public DebugMenu::DebugMenuNode_SubMenu {
    public:
        using DebugMenuNode_SubMenu::DebugMenuNode_SubMenu;
        bool Right() override;
    };
    // Likewise with the followed racer's cheat bits.
    class CheatsDebugMenu : public DebugMenu::DebugMenuNode_SubMenu {
    public:
        using DebugMenuNode_SubMenu::DebugMenuNode_SubMenu;
        bool Right() override;
    };
    // The wheel selector: its value shown as the wheels it picks.
    class RacerEditWheel_Enum : public DebugMenu::DebugMenuNode_Int {
    public:
        using DebugMenuNode_Int::DebugMenuNode_Int;
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;
    };

    // The menu tree, then the debug windows of both desktops (those whose
    // desktop exists).
    static void SetupDebugMenu();
    // The full desktop's windows; only the main one shows at first.
    static void SetupDebugUI();
    static void SetupCheatsUI();
    // The race host's statistics interval and heat-gauge tuning.
    static void SetupBKTHostUI();
    static void SetupShowStuffUI();
    // The exposure, bloom and fog preset editors, the graphics switches and
    // the camera windows.
    static void SetupLightingUI();
    static void SetupGraphicsDebugUI();
    static void SetupCameraUI();
    static void SetupMissionUI();
    // The collision-effect overrides, with the SH lighting tweaks and the
    // camera-shake test windows that it opens.
    static void SetupEffectsUI();
    // The racer-tweak windows: the main one, then the six it opens.
    static void SetupTweaksMainUI();
    static void SetupHandlingTweaksUI();
    static void SetupDrifingTweaksUI();
    static void SetupEngineTweaksUI();
    static void SetupTorqueTweaksUI();
    static void SetupSuspensionTweaksUI();
    static void SetupBoostTweaksUI();
    static void SetupSpecialMoveOptionsUI();
    static void SetupPositionUI();
    // The route and way-point nearest the camera, while the position
    // window shows and a track is loaded. Once per logic step.
    static void UpdatePositionUI();
    // The AI windows: the options hub and every window it opens.
    static void SetupAIUI();
    static void SetupAIViewUI();
    static void SetupAIStatusView();
    static void SetupRacingLineCalculatorUI();
    static void SetupStateMachineView();
    static void SetupAITrackSpeedEditUI();
    static void SetupAIBehaviourView();
    static void SetupAIProfileBehaviourUI();
    static void SetupAIProfileGeneralUI();
    static void SetupAIProfileAggressionUI();
    static void SetupAIProfileHandlingUI();
    // Shows or hides an AI window from its box, and serves the viewer's and
    // the windows' buttons.
    static void AIOptionsGenericCallback(void* context, UIWidget* widget);
    // The viewer's selected state machine, while the viewer shows; once per
    // logic step.
    static void StateMachineView_UpdateUI();
    static void RacerStatusView_UpdateUI();
    // The speed editor's controls, and its caption and modes refreshed.
    static void AINavSpeedEditor_Callback(void* context, UIWidget* widget);
    static void AINavSpeedEditor_UpdateUI();
    // The behaviour monitor's rows, while it shows; once per logic step.
    static void AIBehaviour_UpdateUI();
    // The video-capture desktop's one window, shown.
    static void SetupSimpleUI();

    static void AddMenu_ShowStuff();
    static void AddMenu_AI();
    static void AddMenu_Graphics();
    // The racer-tweak submenus around the engine's: "Tune", "Drifting" and
    // "Wheels" before it, "Boost", "Flight" and "Animation" after.
    static void AddMenu_HandlingTweaks();
    static void AddMenu_Engine();
    static void AddMenu_FlightTweaks();
    // The camera-effects subtree named `name` (not copied), for the first
    // race camera's effects.
    static void AddMenu_Wobble(const char* name);
    static void AddMenu_Revenge();

    // The first direct child of the root with that label, and all below it,
    // removed; nothing for a null name or without a root.
    static void RemoveMenuTree(const char* name);
    static bool Exists(const char* name);

    // The race camera's hook: its "Camera Effects" subtree taken down, and
    // put up again when the camera asks (a one-player race).
    static void CameraEffectsMenu(RacerCamera& camera, bool show);

    static DebugMenu::DebugMenuNode_SubMenu* s_pMenuGraphics;
};

// The shadow colour being edited (red, green, blue), and the actions that
// read it from and write it to the shadow light of the "Default" group.
extern float g_shadowColour[3];
void GetCurrentShadowColour(void* context);
void SetNewShadowColour(void* context);
