/*
 * Gives scripts their view of the controllers: button and direction queries for one pad, for the
 * master pad or for any pad, plus master selection, dialogue input focus, rumble and the button
 * pictures shown in prompts. Most queries fetch the platform's input manager afresh and give a
 * neutral answer when there is none. Prompt pictures depend on a layout worked out by
 * CalcToolTipLayout from a pad's saved scheme. WarnScriptsOfPadSchemeChange compares those layouts
 * with the ones it last saw and calls the running scripts that show prompts, so it has to run
 * after a master or scheme has changed.
 */
#include "app/natives/VMController.h"

#include "app/KoPlatform.h"
#include "app/input/ControllerWii.h"
#include "app/input/VrnInputManagerWii.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "progress/SaveData.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "ui/scenes/SceneManager.h"

namespace VM {

namespace {

// The console's platform makes the console's input manager; there is none
// before it is made.
VrnInputManagerWii* CtlInput() { return static_cast<VrnInputManagerWii*>(KoPlatform::GetPlatformInputManager()); }

// Guards the indexing of pControllers and the natives that pass a pad number on. Negative numbers
// fail here, so a native that accepts them as the master must convert them first.
bool CtlIsPad(int32_t pad) { return pad >= 0 && pad < VrnInputManager::kMaxControllerSlots; }

// A pad outside the sixteen controller slots is absent.
VrnController* CtlPad(int32_t pad)
{
    VrnInputManagerWii* input = CtlInput();
    // The range test comes before the indexing. The slot's pointer is returned as it is, and
    // CtlPressed and CtlHeld accept null as not pressed.
    return input != nullptr && CtlIsPad(pad) ? input->pControllers[pad] : nullptr;
}

VrnController* CtlMaster()
{
    const VrnInputManagerWii* input = CtlInput();
    // Goes by the index alone, without asking whether a master is selected. After
    // Controller_ClearMaster the index is 0, so queries built on this then answer for pad 0.
    return input != nullptr ? CtlPad(input->m_iMasterController) : nullptr;
}

// A negative pad stands for the master's index.
int32_t CtlPadOrMaster(int32_t pad)
{
    const VrnInputManagerWii* input = CtlInput();
    // Without an input manager a negative pad stays negative, and CtlPad then treats it as absent.
    return pad < 0 && input != nullptr ? input->m_iMasterController : pad;
}

bool CtlPressed(const VrnController* c, eVirtualInputs vi, int32_t channel = eIChan_Base)
{
    return c != nullptr && c->IsPressedOnce(vi, channel);
}

bool CtlHeld(const VrnController* c, eVirtualInputs vi) { return c != nullptr && c->IsHeld(vi, eIChan_Base); }

// --- prompt layouts -------------------------------------------------------------

constexpr int kSavedSchemes = static_cast<int>(SaveData::kLicences);
constexpr int8_t kCtlClassicScheme = 3;
constexpr uint8_t kClassicLayout = 0;
// CalcToolTipLayout yields only 0, 1 or 2, so this value differs from every real layout. Used as
// the starting "old" layout, it makes the first comparison count as a change for the master and
// for each pad.
constexpr uint8_t kNoLayout = 0xFF;
// The column in the tables below. Column 0 is the accept button, and rows 1 and 2 hold the same
// four remote textures in a different order.
constexpr int kPromptButtons = 4;

// Button textures of each layout: layout 0 is the classic controller's, 1
// and 2 the remote's.
constexpr uint32_t g_uButtonHashes2[3][kPromptButtons] = {
    {0x5b7cb396, 0x9f229c0c, 0xa5e5670f, 0x1b09e737},
    {0x239c70bf, 0x874c830b, 0xd76e4bb2, 0x9697a5a7},
    {0x9697a5a7, 0xd76e4bb2, 0x239c70bf, 0x874c830b},
};
// The pause menu's two pictures of each button.
constexpr uint32_t g_uButtonHashes1[kPromptButtons][2] = {
    {0x8994aef8, 0x73de6040}, {0xdd2ff3ec, 0x0fff1529}, {0x283a1465, 0xaced4c53}, {0xbffef4a5, 0xc988b4a5},
};
constexpr uint32_t kPromptTextureScene = 0x764f3708;

// The scripts that show the master's prompts, and the function each is
// called by when they change.
constexpr uint32_t kMasterPromptScripts[] = {0xcc7b6d70, Hash("results"), Hash("gp_podium"), Hash("fe_shopping"),
                                             Hash("hud")};
constexpr uint32_t kPromptsChangedFunction = 0x1954aecd;

// One value shared by all pads, not one per pad. If pad 0 has the classic scheme, asking for it
// stores 0, and asking next for pad 5, which has no saved scheme, returns 0 as well.
uint8_t yLastValid = 1;
uint8_t g_yOldMasterScheme = kNoLayout;
uint8_t g_yOldPadSchemes[kSavedSchemes] = {kNoLayout, kNoLayout, kNoLayout, kNoLayout};

// The prompt layout of a pad's saved scheme; a negative pad is the selected
// master. Without a pad or a scheme (pads past the four saved schemes have
// none) the layout computed last stands.
uint8_t CalcToolTipLayout(int32_t pad)
{
    const VrnInputManagerWii* input = CtlInput();
    // A negative pad becomes the master only while one is selected; otherwise it stays -1 and the
    // function returns early with the last layout.
    if (pad < 0)
        pad = input != nullptr && input->m_bMasterControllerSelected ? input->m_iMasterController : -1;
    if (pad < 0)
        return yLastValid;
    // The comparison keeps pads from 4 up out of the four-entry scheme array; they take the
    // default case, which leaves yLastValid alone.
    switch (pad < kSavedSchemes ? SaveData::ms_yPadSchemes[pad] : SaveData::kNoPadScheme) {
    case 0:
    case 1:
        // Schemes 0 and 1 are the ones this flag affects: scheme 1 gives layout 2 with the flag
        // set and layout 1 without it, while scheme 2 gives layout 1 either way.
        yLastValid = input != nullptr && input->m_fAllowBonkers ? 2 : 1;
        break;
    case 2:
        yLastValid = 1;
        break;
    case kCtlClassicScheme:
        yLastValid = kClassicLayout;
        break;
    default:
        break;
    }
    return yLastValid;
}

void CtlCallPromptsChanged(uint32_t script)
{
    // A script that is not running is skipped and the call is not kept for later, so a script that
    // starts afterwards has to ask for the layout itself.
    if (KoFEScriptManager::GetRunningScript(script) != nullptr)
        KoFEScriptManager::CallScriptFunction(script, kPromptsChangedFunction, VrnScriptVM::null);
}

bool CtlSetPromptTexture(uint32_t object, uint8_t layout, int32_t button)
{
    // The button number can come straight from a script, so it is checked here. The layout is not:
    // it must be a result of CalcToolTipLayout, which stays within the three rows.
    if (button < 0 || button >= kPromptButtons)
        return false;
    return g_scene_manager.SetNewTexture(object, g_uButtonHashes2[layout][button], kPromptTextureScene);
}

// --- natives --------------------------------------------------------------------

void Controller_GetMaster(ScriptVM*, Args* args)
{
    const VrnInputManagerWii* input = CtlInput();
    // The result is zero both for pad 0 as master and for no master at all.
    // Controller_IsMasterSelected tells the two apart.
    if (input != nullptr && input->m_bMasterControllerSelected)
        args->result = static_cast<int>(input->m_iMasterController);
    else
        args->result = 0u;
}

void Controller_IsMasterSelected(ScriptVM*, Args* args)
{
    const VrnInputManagerWii* input = CtlInput();
    args->result = input != nullptr && input->m_bMasterControllerSelected ? 1u : 0u;
}

void Controller_ClearMaster(ScriptVM*, Args* args)
{
    args->result = 0;
    if (VrnInputManagerWii* input = CtlInput()) {
        // Flag and index are both reset before MasterChanged, so it runs on the cleared state.
        input->m_bMasterControllerSelected = false;
        input->m_iMasterController = 0;
        input->MasterChanged();
    }
}

// A pad outside the sixteen slots, negative ones included, selects pad 0.
void Controller_SetMaster(ScriptVM*, Args* args)
{
    args->result = 0u;
    VrnInputManagerWii* input = CtlInput();
    if (input == nullptr)
        return;
    const int32_t pad = Arg<int32_t>(args, 0);
    input->m_iMasterController = CtlIsPad(pad) ? pad : 0;
    input->MasterChanged();
    // The flag has to be set before the scripts are warned: the master's layout is taken from its
    // scheme only while a master is selected, so an earlier warning on a first selection would
    // compare the layout computed last. MasterChanged runs once with the new index alone and once
    // with the flag set too.
    input->m_bMasterControllerSelected = true;
    input->MasterChanged();
    WarnScriptsOfPadSchemeChange();
}

void Controller_NumControllersAttached(ScriptVM*, Args* args)
{
    const VrnInputManagerWii* input = CtlInput();
    args->result = static_cast<int>(input != nullptr ? input->GetNumPhysicalControllers() : 0);
}

// The input is a template argument so that each instantiation is a plain function with a native's
// signature, which the table can list directly.
template <eVirtualInputs vi>
void CtlPadPressed(ScriptVM*, Args* args)
{
    args->result = CtlPressed(CtlPad(Arg<int32_t>(args, 0)), vi) ? 1 : 0;
}

template <eVirtualInputs vi>
void CtlPadHeld(ScriptVM*, Args* args)
{
    args->result = CtlHeld(CtlPad(Arg<int32_t>(args, 0)), vi) ? 1 : 0;
}

// The button, or the face button the direction names; 1 when pressed, the
// result left null otherwise.
template <eVirtualInputs vi, eVirtualInputs forward, eVirtualInputs backward>
void CtlPadButtonPressed(ScriptVM*, Args* args)
{
    const int32_t direction = OptionalArg<int32_t>(args, 1, 0);
    // The sign of the optional second argument picks the button. For
    // Controller_PrimaryButtonPressed, 1 asks for the bottom button, -1 for the top one, and 0 or
    // no argument for accept.
    const eVirtualInputs button = direction > 0 ? forward : direction < 0 ? backward : vi;
    if (CtlPressed(CtlPad(Arg<int32_t>(args, 0)), button))
        args->result = 1;
}

void Controller_Button3Pressed(ScriptVM*, Args* args)
{
    // Here the sign does not matter: any non-zero second argument asks for the left button
    // instead, and the result is written as 0 when nothing was pressed.
    const eVirtualInputs button = OptionalArg<int32_t>(args, 1, 0) != 0 ? EVI_ButtonLeft : EVI_Button3;
    args->result = CtlPressed(CtlPad(Arg<int32_t>(args, 0)), button) ? 1 : 0;
}

// The pad's direction, or the left stick's.
template <eVirtualInputs pad, eVirtualInputs stick>
void CtlPadMenu(ScriptVM*, Args* args)
{
    const VrnController* c = CtlPad(Arg<int32_t>(args, 0));
    args->result = CtlPressed(c, pad) || CtlPressed(c, stick) ? 1 : 0;
}

// The held counterpart of CtlPadMenu: it is built on IsHeld instead of IsPressedOnce, so it suits
// continuous movement rather than single menu steps.
template <eVirtualInputs pad, eVirtualInputs stick>
void CtlPadDirection(ScriptVM*, Args* args)
{
    const VrnController* c = CtlPad(Arg<int32_t>(args, 0));
    args->result = CtlHeld(c, pad) || CtlHeld(c, stick) ? 1 : 0;
}

// Answers a question whose reply is fixed on this platform; the table uses it with 0 for the
// circle-accept and steering-wheel queries.
template <int value>
void CtlInt(ScriptVM*, Args* args)
{
    args->result = value;
}

// Keeps the mouse and delete-key names callable. The result is not written, so it stays as the
// caller left it.
void CtlNothing(ScriptVM*, Args*) {}

void Controller_GetToolTipIndex(ScriptVM*, Args* args) { args->result = static_cast<int>(CalcToolTipLayout(Arg<int32_t>(args, 0))); }
void Master_GetToolTipIndex(ScriptVM*, Args* args) { args->result = static_cast<int>(CalcToolTipLayout(-1)); }

// The master's queries: asking for its accept button marks it checked.
template <eVirtualInputs vi, int32_t channel = eIChan_Base>
void CtlMasterPressed(ScriptVM*, Args* args)
{
    VrnInputManagerWii* input = CtlInput();
    args->result = input != nullptr && input->IsMasterPressedOnce(vi, channel) ? 1 : 0;
}

template <eVirtualInputs vi>
void CtlMasterHeld(ScriptVM*, Args* args)
{
    VrnInputManagerWii* input = CtlInput();
    args->result = input != nullptr && input->IsMasterHeld(vi, eIChan_Base) ? 1 : 0;
}

template <eVirtualInputs pad, eVirtualInputs stick, int32_t channel = eIChan_Base>
void CtlMasterMenu(ScriptVM*, Args* args)
{
    // Asks the controller itself rather than the manager's master query used by CtlMasterPressed.
    // The channel parameter lets the Dialog_MenuUp and Dialog_MenuDown bindings read the dialogue
    // channel with the same code.
    const VrnController* master = CtlMaster();
    args->result = CtlPressed(master, pad, channel) || CtlPressed(master, stick, channel) ? 1 : 0;
}

template <eVirtualInputs pad, eVirtualInputs stick>
void CtlMasterDirection(ScriptVM*, Args* args)
{
    const VrnController* master = CtlMaster();
    args->result = CtlHeld(master, pad) || CtlHeld(master, stick) ? 1 : 0;
}

void Controller_EnableTimeout(ScriptVM*, Args* args)
{
    if (VrnInputManagerWii* input = CtlInput())
        input->SetControllerTimeoutEnabled(Arg<int32_t>(args, 0) != 0);
}

void Controller_IsTimedOut(ScriptVM*, Args* args)
{
    const VrnInputManagerWii* input = CtlInput();
    args->result = input != nullptr && input->IsControllerTimedOut() ? 1 : 0;
}

void Controller_ResetTimeout(ScriptVM*, Args*)
{
    if (VrnInputManagerWii* input = CtlInput())
        input->ResetControllerTimeout();
}

// Two envelopes, the second softer: a short buzz on the master.
RumbleASDR g_scriptVibrationAnims[2];

void Controller_GiveItAGoodVibeSelectHack(ScriptVM*, Args*)
{
    VrnInputManagerWii* input = CtlInput();
    if (input == nullptr)
        return;
    // Durations are scaled by the logic rate: at a rate of 60 the second field becomes 18 and the
    // third 60. StartVibration receives pointers to the envelopes, which sit at namespace scope
    // and so outlive this call.
    const auto rate = static_cast<float>(GameTime::ms_uiLogicRate);
    g_scriptVibrationAnims[0] = {0, static_cast<uint32_t>(0.3f * rate), GameTime::ms_uiLogicRate, 1.0f, 0};
    g_scriptVibrationAnims[1] = {0, static_cast<uint32_t>(0.3f * rate), GameTime::ms_uiLogicRate, 0.6f, 0};
    // Channels are addressed by the master index, whether or not a master is selected. The stop
    // comes before the start so that the new buzz does not begin on top of an earlier one.
    input->StopVibration(input->m_iMasterController, 0, false);
    input->StartVibration(input->m_iMasterController, 0, &g_scriptVibrationAnims[0], &g_scriptVibrationAnims[1], 1.0f);
}

// The buttons a script may press for the player; any other name presses accept.
eVirtualInputs CtlButtonNamed(uint32_t hash)
{
    // The labels are hashes computed at compile time, so two names with the same hash would be
    // rejected as duplicate cases.
    switch (hash) {
    case Hash("EVI_PadUp"):
        return EVI_PadUp;
    case Hash("EVI_PadDown"):
        return EVI_PadDown;
    case Hash("EVI_PadLeft"):
        return EVI_PadLeft;
    case Hash("EVI_PadRight"):
        return EVI_PadRight;
    case Hash("EVI_ButtonBack"):
        return EVI_ButtonBack;
    case Hash("EVI_ButtonStart"):
        return EVI_ButtonStart;
    default:
        return EVI_ButtonAccept;
    }
}

// Only a name chooses the button: a value of another kind is reported and
// presses nothing (read as 0 it would press accept for the player).
void Master_PressButton(ScriptVM*, Args* args)
{
    const VrnInputManagerWii* input = CtlInput();
    VrnController* master = CtlMaster();
    // Stricter than the master queries: with no master selected the index may simply be 0, and the
    // press would then land on pad 0.
    if (input == nullptr || !input->m_bMasterControllerSelected || master == nullptr)
        return;
    // The value is read before its type is tested, so the read happens for every kind of value;
    // the test only decides whether a press follows. Signed and unsigned integers both count as a
    // name's hash.
    const uint32_t name = Arg<uint32_t>(args, 0);
    const VrnScriptVarType type = ArgType(args, 0);
    if (type == SCVT_UINT || type == SCVT_INT)
        master->SetInput(CtlButtonNamed(name), 1.0f);
}

void AnyController_StartButtonPressed(ScriptVM*, Args* args)
{
    const VrnInputManagerWii* input = CtlInput();
    // The answer is a pad number, or -1 for none, which is also the answer without an input
    // manager. Pad 0 is a hit, so a script must test for 0 or more, not for non-zero.
    args->result = static_cast<int>(input != nullptr ? input->IsPressedOnceAnyController(EVI_ButtonStart, eIChan_Base) : -1);
}

void AnyController_PrimaryButtonPressed(ScriptVM*, Args* args)
{
    // Set on every call, before the input manager is even looked up and whatever the outcome.
    VrnInputManager::ms_fMasterCheckedRecently = true;
    const VrnInputManagerWii* input = CtlInput();
    int32_t pad = -1;
    if (input != nullptr) {
        // With no argument or 0, accept is tried first and the bottom button only if no pad
        // pressed accept. A non-zero argument skips accept and tests the bottom button alone.
        if (OptionalArg<int32_t>(args, 0, 0) == 0)
            pad = input->IsPressedOnceAnyController(EVI_ButtonAccept, eIChan_Base);
        if (pad < 0)
            pad = input->IsPressedOnceAnyController(EVI_ButtonBottom, eIChan_Base);
    }
    args->result = static_cast<int>(pad);
}

void Controller_SetInteresting(ScriptVM*, Args* args)
{
    // A pad out of range is ignored. Negative numbers do not stand for the master here.
    if (const int32_t pad = Arg<int32_t>(args, 0); CtlIsPad(pad))
        SetControllerInteresting(pad, Arg<int32_t>(args, 1) != 0);
}

void Controller_ClearInteresting(ScriptVM*, Args*) { ClearInteresting(); }
void Controller_EnablePadOutMessages(ScriptVM*, Args*) { SetBlockPadOutMessage(2, 0); }
void Controller_ReprogramControllers(ScriptVM*, Args* args) { g_SaveData.ReprogramControllers(Arg<int32_t>(args, 0)); }

// Stays as set from one dialogue to the next until Dialog_SetMultiplePrimaryMode changes it.
bool g_fMultiplePrimaryDialogue = false;

// [pressed, pad]: the accept button in the dialogue channel, on any pad or
// on the master; in multiple-primary mode the master's bottom button too.
void Dialog_PrimaryButtonPressed(ScriptVM*, Args* args)
{
    VrnInputManager::ms_fMasterCheckedRecently = true;
    VrnInputManagerWii* input = CtlInput();
    int32_t pad = -1;
    bool pressed = false;
    if (input != nullptr) {
        if (Arg<int32_t>(args, 0) != 0) {
            pad = input->IsPressedOnceAnyController(EVI_ButtonAccept, eIChan_Dialogue);
            pressed = pad >= 0;
        } else {
            // The master's index is reported even when nothing was pressed, so a script has to
            // look at the first element before it uses the second.
            pad = input->m_iMasterController;
            pressed = input->IsMasterPressedOnce(EVI_ButtonAccept, eIChan_Dialogue);
        }
        if (!pressed && g_fMultiplePrimaryDialogue)
            pressed = input->IsMasterPressedOnce(EVI_ButtonBottom, eIChan_Dialogue);
    }
    // The array is made even without an input manager and then holds 0 and -1. If it cannot be
    // made there is nothing to fill, so the function leaves.
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args->result, 2))
        return;
    SetElement(args->result, 0, pressed ? 1 : 0);
    SetElement(args->result, 1, static_cast<int>(pad));
}

// Claiming gives the dialogue channel to the master (or to every pad);
// releasing leaves it open to every pad.
void Dialog_ClaimInput(ScriptVM*, Args* args)
{
    VrnInputManagerWii* input = CtlInput();
    if (input == nullptr)
        return;
    if (Arg<int32_t>(args, 0) != 0) {
        // The focus is chosen before the filter is switched on, so the filter does not start with
        // an old focus. Releasing goes the other way round, switching the filter off before
        // widening the focus. Arguments 1, 0 claim for the master; 1, 1 claim for all pads.
        input->m_nChannelFocus[eIChan_Dialogue] =
            Arg<int32_t>(args, 1) != 0 ? VrnInputManager::kFocusAll : VrnInputManager::kFocusMaster;
        input->ControlInputFilter(eIChan_Dialogue, true);
    } else {
        input->ControlInputFilter(eIChan_Dialogue, false);
        input->m_nChannelFocus[eIChan_Dialogue] = VrnInputManager::kFocusAll;
    }
}

void Dialog_SetMultiplePrimaryMode(ScriptVM*, Args* args) { g_fMultiplePrimaryDialogue = Arg<int32_t>(args, 0) != 0; }

void PauseMenu_RemapToolTips(ScriptVM*, Args* args)
{
    // Without an argument the master's layout is used. Both pictures of a button get the same
    // texture, eight objects in all, and the layout is also returned to the script.
    const uint8_t layout = CalcToolTipLayout(OptionalArg<int32_t>(args, 0, -1));
    args->result = static_cast<int>(layout);
    for (int button = 0; button < kPromptButtons; ++button)
        for (const uint32_t object : g_uButtonHashes1[button])
            CtlSetPromptTexture(object, layout, button);
}

// The first remote that is connected decides: a settled classic controller.
void Controller_IsLowestPadAClassic(ScriptVM*, Args* args)
{
    args->result = 0;
    for (const WiiContInfo& remote : WiimoteHW) {
        if (remote.cstate < eConnected)
            continue;
        // The loop ends at the first connected remote whatever it carries: if that one has no
        // classic controller, the answer is 0 even when a later remote has one. A connect_count of
        // 9 still gives 0.
        args->result = remote.connect_count >= 10 && !remote.extensionIsInitialising && remote.type == kWPADDevClassic ? 1 : 0;
        return;
    }
}

void Controller_AllowJoiners(ScriptVM*, Args* args) { ControllerWii::AllowJoiners(static_cast<uint8_t>(Arg<int32_t>(args, 0))); }

void Controller_SetKeepAlive(ScriptVM*, Args* args)
{
    // Same rule as Controller_SetInteresting: a pad outside the slots changes nothing.
    if (const int32_t pad = Arg<int32_t>(args, 0); CtlIsPad(pad))
        SetControllerKeepAlive(pad, Arg<int32_t>(args, 1) != 0);
}

void Controller_ClearKeepAlive(ScriptVM*, Args* args) { ClearKeepAlive(Arg<int32_t>(args, 0) != 0); }

void Controller_IsAnyPadAClassic(ScriptVM*, Args* args)
{
    args->result = 0;
    // Looks at the saved schemes, not at the hardware, so a pad saved with the classic scheme
    // counts even while it is not connected.
    for (const int8_t scheme : SaveData::ms_yPadSchemes)
        if (scheme == kCtlClassicScheme)
            args->result = 1;
}

// Players are limited to the same four entries as the saved schemes, a narrower range than
// CtlIsPad allows for pads.
bool CtlIsPlayer(int32_t player) { return player >= 0 && player < kSavedSchemes; }

void Controller_MapPlayerToPad(ScriptVM*, Args* args)
{
    const int32_t pad = Arg<int32_t>(args, 0);
    const int32_t player = Arg<int32_t>(args, 1);
    // The script gives the pad first and the player second, while CharSelFudge takes them the
    // other way round. Both must be in range or nothing is mapped.
    if (CtlIsPad(pad) && CtlIsPlayer(player))
        ControllerWii::CharSelFudge(player, pad, Arg<int32_t>(args, 2) != 0);
}

void Controller_GetPadFromPlayer(ScriptVM*, Args* args)
{
    // The script's second argument is passed first and its first argument second; keep this swap
    // when changing either side.
    args->result = static_cast<int>(ControllerWii::GetPadFromPlayer(Arg<int32_t>(args, 1), Arg<int32_t>(args, 0)));
}

void Controller_IsConnected(ScriptVM*, Args* args)
{
    // A negative pad asks about the master: with master index 2, -1 tests pad 2. An empty slot
    // counts as not connected.
    const VrnController* c = CtlPad(CtlPadOrMaster(Arg<int32_t>(args, 0)));
    args->result = c != nullptr && c->bConnected ? 1 : 0;
}

// Only in a scene that exists. With a button index, that button's picture
// of the pad's layout; without, the accept button's picture.
void Controller_SetAButtonTexture(ScriptVM*, Args* args)
{
    const uint32_t scene = Arg<uint32_t>(args, 1);
    if (!g_scene_manager.IsSceneCreated(scene))
        return;
    const uint32_t object = Arg<uint32_t>(args, 0);
    const uint8_t layout = CalcToolTipLayout(Arg<int32_t>(args, 2));
    const int32_t button = OptionalArg<int32_t>(args, 3, -1);
    // With a button given, the layout picks its own row. Without one, layouts 1 and 2 share row 1,
    // so for layout 2 leaving the button out can show a different accept picture from passing
    // button 0.
    if (button >= 0)
        CtlSetPromptTexture(object, layout, button);
    else
        g_scene_manager.SetNewTexture(object, g_uButtonHashes2[layout == kClassicLayout ? 0 : 1][0], kPromptTextureScene);
}

void Controller_SetToolTipTexture(ScriptVM*, Args* args)
{
    // The arguments are object, button and an optional pad, which defaults to the master. An
    // unknown button number is turned away in CtlSetPromptTexture.
    const uint8_t layout = CalcToolTipLayout(OptionalArg<int32_t>(args, 2, -1));
    CtlSetPromptTexture(Arg<uint32_t>(args, 0), layout, Arg<int32_t>(args, 1));
}

// Live: what the controller reports; otherwise its saved scheme.
void Controller_IsPadAClassic(ScriptVM*, Args* args)
{
    const int32_t pad = CtlPadOrMaster(Arg<int32_t>(args, 0));
    args->result = 0;
    // Applies to the live query too: pads past the four saved schemes give 0 even if a classic
    // controller is attached.
    if (pad < 0 || pad >= kSavedSchemes)
        return;
    if (OptionalArg<int32_t>(args, 1, 0) != 0) {
        const VrnController* c = CtlPad(pad);
        // The controller's type and the saved scheme are numbered separately: a classic controller
        // is type 2 here but scheme 3 below.
        args->result = c != nullptr && c->iType == 2 ? 1 : 0;
    } else {
        args->result = SaveData::ms_yPadSchemes[pad] == kCtlClassicScheme ? 1 : 0;
    }
}

// Matches script names to functions. Several names share one template with different inputs, so
// changing a template changes every row that uses it.
constexpr NativeBinding kControllerNatives[] = {
    {"Controller_GetMaster", Controller_GetMaster},
    {"Controller_IsMasterSelected", Controller_IsMasterSelected},
    {"Controller_ClearMaster", Controller_ClearMaster},
    {"Controller_SetMaster", Controller_SetMaster},
    {"Controller_NumControllersAttached", Controller_NumControllersAttached},
    {"Controller_StartButtonPressed", CtlPadPressed<EVI_ButtonStart>},
    {"Controller_PrimaryButtonPressed", CtlPadButtonPressed<EVI_ButtonAccept, EVI_ButtonBottom, EVI_ButtonTop>},
    {"Controller_SecondaryButtonPressed", CtlPadButtonPressed<EVI_ButtonBack, EVI_ButtonRight, EVI_ButtonLeft>},
    {"Controller_PrimaryButtonHeld", CtlPadHeld<EVI_ButtonAccept>},
    {"Controller_SecondaryButtonHeld", CtlPadHeld<EVI_ButtonBack>},
    {"Controller_Button3Pressed", Controller_Button3Pressed},
    {"Controller_Button3Held", CtlPadHeld<EVI_Button3>},
    {"Controller_Button4Pressed", CtlPadPressed<EVI_Button4>},
    {"Controller_Button4Held", CtlPadHeld<EVI_Button4>},
    {"Controller_MenuUp", CtlPadMenu<EVI_PadUp, EVI_LeftStickUp>},
    {"Controller_MenuDown", CtlPadMenu<EVI_PadDown, EVI_LeftStickDown>},
    {"Controller_MenuLeft", CtlPadMenu<EVI_PadLeft, EVI_LeftStickLeft>},
    {"Controller_MenuRight", CtlPadMenu<EVI_PadRight, EVI_LeftStickRight>},
    {"Controller_Up", CtlPadDirection<EVI_PadUp, EVI_LeftStickUp>},
    {"Controller_Down", CtlPadDirection<EVI_PadDown, EVI_LeftStickDown>},
    {"Controller_Left", CtlPadDirection<EVI_PadLeft, EVI_LeftStickLeft>},
    {"Controller_Right", CtlPadDirection<EVI_PadRight, EVI_LeftStickRight>},
    {"Controller_IsCircleAccept", CtlInt<0>},
    {"Controller_GetToolTipIndex", Controller_GetToolTipIndex},
    {"Master_StartButtonPressed", CtlMasterPressed<EVI_ButtonStart>},
    {"Master_PrimaryButtonPressed", CtlMasterPressed<EVI_ButtonAccept>},
    {"Master_SecondaryButtonPressed", CtlMasterPressed<EVI_ButtonBack>},
    {"Master_PrimaryButtonHeld", CtlMasterHeld<EVI_ButtonAccept>},
    {"Master_SecondaryButtonHeld", CtlMasterHeld<EVI_ButtonBack>},
    {"Master_Button3Pressed", CtlMasterPressed<EVI_Button3>},
    {"Master_Button3Held", CtlMasterHeld<EVI_Button3>},
    {"Master_Button4Pressed", CtlMasterPressed<EVI_Button4>},
    {"Master_Button4Held", CtlMasterHeld<EVI_Button4>},
    {"Master_MenuUp", CtlMasterMenu<EVI_PadUp, EVI_LeftStickUp>},
    {"Master_MenuDown", CtlMasterMenu<EVI_PadDown, EVI_LeftStickDown>},
    {"Master_MenuLeft", CtlMasterMenu<EVI_PadLeft, EVI_LeftStickLeft>},
    {"Master_MenuRight", CtlMasterMenu<EVI_PadRight, EVI_LeftStickRight>},
    {"Master_Up", CtlMasterDirection<EVI_PadUp, EVI_LeftStickUp>},
    {"Master_Down", CtlMasterDirection<EVI_PadDown, EVI_LeftStickDown>},
    {"Master_Left", CtlMasterDirection<EVI_PadLeft, EVI_LeftStickLeft>},
    {"Master_Right", CtlMasterDirection<EVI_PadRight, EVI_LeftStickRight>},
    {"Master_IsCircleAccept", CtlInt<0>},
    {"Master_GetToolTipIndex", Master_GetToolTipIndex},
    {"Mouse_LeftButtonPressed", CtlNothing},
    {"Mouse_RightButtonPressed", CtlNothing},
    {"Delete_Pressed", CtlNothing},
    {"Mouse_PosX", CtlNothing},
    {"Mouse_PosY", CtlNothing},
    {"Mouse_GetDeltaZ", CtlNothing},
    {"Controller_EnableTimeout", Controller_EnableTimeout},
    {"Controller_IsTimedOut", Controller_IsTimedOut},
    {"Controller_ResetTimeout", Controller_ResetTimeout},
    {"Controller_GiveItAGoodVibeSelectHack", Controller_GiveItAGoodVibeSelectHack},
    {"Master_PressButton", Master_PressButton},
    {"AnyController_StartButtonPressed", AnyController_StartButtonPressed},
    {"AnyController_PrimaryButtonPressed", AnyController_PrimaryButtonPressed},
    {"Controller_SetInteresting", Controller_SetInteresting},
    {"Controller_ClearInteresting", Controller_ClearInteresting},
    {"Controller_EnablePadOutMessages", Controller_EnablePadOutMessages},
    {"Controller_ReprogramControllers", Controller_ReprogramControllers},
    {"Dialog_PrimaryButtonPressed", Dialog_PrimaryButtonPressed},
    {"Dialog_MenuUp", CtlMasterMenu<EVI_PadUp, EVI_LeftStickUp, eIChan_Dialogue>},
    {"Dialog_MenuDown", CtlMasterMenu<EVI_PadDown, EVI_LeftStickDown, eIChan_Dialogue>},
    {"Dialog_ClaimInput", Dialog_ClaimInput},
    {"Dialog_SetMultiplePrimaryMode", Dialog_SetMultiplePrimaryMode},
    {"PauseMenu_RemapToolTips", PauseMenu_RemapToolTips},
    {"Controller_IsLowestPadAClassic", Controller_IsLowestPadAClassic},
    {"Controller_AllowJoiners", Controller_AllowJoiners},
    {"Controller_SetKeepAlive", Controller_SetKeepAlive},
    {"Controller_ClearKeepAlive", Controller_ClearKeepAlive},
    {"Controller_IsAnyPadAClassic", Controller_IsAnyPadAClassic},
    {"Controller_MapPlayerToPad", Controller_MapPlayerToPad},
    {"Controller_GetPadFromPlayer", Controller_GetPadFromPlayer},
    {"Controller_IsConnected", Controller_IsConnected},
    {"Controller_SetAButtonTexture", Controller_SetAButtonTexture},
    {"Controller_SetToolTipTexture", Controller_SetToolTipTexture},
    {"Controller_IsPadAClassic", Controller_IsPadAClassic},
    {"Controller_IsSteeringWheel", CtlInt<0>},
};

} // namespace

void WarnScriptsOfPadSchemeChange()
{
    const uint8_t master = CalcToolTipLayout(-1);
    if (master != g_yOldMasterScheme) {
        // Stored before the scripts are called, so if one of them leads back here with the same
        // layout, the master's calls are not repeated.
        g_yOldMasterScheme = master;
        for (const uint32_t script : kMasterPromptScripts)
            CtlCallPromptsChanged(script);
    }
    bool changed = false;
    for (int pad = 0; pad < kSavedSchemes; ++pad) {
        // The order of the pads matters because they share yLastValid: a pad without a scheme
        // takes the layout computed just before it. If pad 0 turns classic and pad 1 has no
        // scheme, both become 0 and both count as changed.
        const uint8_t layout = CalcToolTipLayout(pad);
        if (layout != g_yOldPadSchemes[pad]) {
            g_yOldPadSchemes[pad] = layout;
            changed = true;
        }
    }
    // Changes are gathered first so that the pause menu is called once, however many pads changed.
    if (changed)
        CtlCallPromptsChanged(Hash("pause_menu"));
}

} // namespace VM

void InstallControllerNatives()
{
    InstallNativeFunctions(VM::kControllerNatives);
}
