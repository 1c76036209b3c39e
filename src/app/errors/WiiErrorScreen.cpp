/*
 * Keeps a sorted list of errors and shows one at a time, as an animated pop-up scene or, without
 * the pop-up package, in the console's font. AddError files an error; Update drops those no longer
 * valid, picks the one that should show and steps the display state; Draw paints the current one.
 * The desired and the current error are separate pointers, so a replacement waits until the old
 * one has slid off. NeedsBlockingLoop turns both into the context that freezes the game, except in
 * network mode. PerformAutoSwap, run by Update, adds errors for changed controller extensions.
 */
#include "app/errors/WiiErrorScreen.h"

#include "app/KoPlatform.h"
#include "app/display/WiiDisplay.h"
#include "app/WiiStartUp.h"
#include "app/errors/RomFontError.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/errors/WiiReset.h"
#include "app/input/ControllerWii.h"
#include "app/input/VrnInputManager.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "platform/dvd/DVD.h"
#include "progress/SaveData.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"

namespace {

constexpr uint32_t kAnimOnStart = 0xB2244A6Du; // "ANIM_ON_START"
constexpr uint32_t kAnimOnEnd = 0x02F0B24Cu;   // "ANIM_ON_END"
constexpr uint32_t kButtonStart = 0xE9F4569Du;
constexpr uint32_t kButtonEnd = 0x91F84B75u;

} // namespace

// The slide-off uses the slide-on's two marks in reverse order, so it is the same animation played
// backwards.
const AnimHashInfo g_AnimData_CtrlError = {0x764F3708u, 0x994035A8u, kAnimOnStart, kAnimOnEnd, kAnimOnEnd,
                                           kAnimOnStart, 0xAB11549Au, kButtonStart, kButtonEnd};
const AnimHashInfo g_AnimData_ExtensionError = {0x608BD3DDu, 0xDB45F487u, kAnimOnStart, kAnimOnEnd, kAnimOnEnd,
                                                kAnimOnStart, 0x447BCFFBu, kButtonStart, kButtonEnd};
// The zeros mean there is no button to flash: SetState plays nothing for object 0.
const AnimHashInfo g_AnimData_DiscError = {0x46A8A68Au, 0x1FC4BC85u, kAnimOnStart, kAnimOnEnd, kAnimOnEnd,
                                           kAnimOnStart, 0, 0, 0};

WiiScreenErrorList WiiErrorScreen::ms_ErrorList;
WiiScreenErrors* WiiErrorScreen::ms_pCurrentVisibleError = nullptr;
WiiScreenErrors* WiiErrorScreen::ms_pDesiredError = nullptr;
// Stays at Boot, which means the console's font, until LoadVornToolAsset has the pop-up package.
EErrorDisplayMode WiiErrorScreen::ms_ePreferredErrorMode = eErrorDispMode_Boot;
EErrorDisplayMode WiiErrorScreen::ms_eCurrentErrorMode = eErrorDispMode_None;
WiiErrorScreen::EErrorDisplayState WiiErrorScreen::ms_eErrorState = eErrState_Off;
WiiScreenErrors::ScreenErrorType WiiErrorScreen::ms_eROMFontType = WiiScreenErrors::WII_SCR_ERROR_NONE;
uint32_t WiiErrorScreen::ms_VornToolScene = 0;
uint32_t WiiErrorScreen::ms_VornToolAnimObj = 0;
const AnimHashInfo* WiiErrorScreen::ms_pAnimHashInfo = nullptr;
// 0: none; 1: waiting for the blocking loop to freeze the game; 2: the scene exists and is drawn.
uint8_t WiiErrorScreen::ms_yFatalHomeError = 0;

// One bit per controller whose next look in PerformAutoSwap takes a new scheme without raising an
// error; the bit is used up by that look.
uint8_t g_nExtraSilentMask = 0;

bool WiiNonBlockingError::ms_fRunning = false;
bool WiiNonBlockingError::ms_fExternalPause = false;

namespace {

using Kind = WiiScreenErrors::ScreenErrorType;

constexpr uint32_t kRenderList = 0xD3B3B1D7u;
// The fatal drive error met inside the HOME menu, drawn over it.
constexpr uint32_t kFatalHomeRenderList = 0x06D4ACD2u;
constexpr uint32_t kFatalHomeScene = 0xE82AA498u;
constexpr uint32_t kFatalHomeTexts[2] = {0xE7D286E0u, 0xF0F9DCB1u};
constexpr uint32_t kFatalHomeGroup = 0x2DFBEA13u;
constexpr uint32_t kFatalEuropean = 0xCE4FDEDEu;
constexpr uint32_t kFatalOther = 0x02BA9A5Au;

constexpr int32_t kRumbleBlockError = 0;
constexpr int32_t kRumbleBlockFatalHome = 3;
constexpr float kRomFontFadeSeconds = 0.2f;
constexpr int8_t kFocusNone = VrnInputManager::kFocusAll;
constexpr int8_t kFocusInGame = -2;

// Device type to pad scheme: 0, 251 and 252 a bare remote, 1 with a
// nunchuk, 2 with a classic controller.
int8_t SchemeOfDevice(uint32_t type)
{
    switch (type) {
    case 0:
    case 251:
    case 252:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        // Any other device type has no scheme, and PerformAutoSwap leaves that controller alone.
        return -1;
    }
}

const char* KindText(Kind kind)
{
    switch (kind) {
    case WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC:
        return "wrong disc";
    case WiiScreenErrors::WII_SCR_ERROR_RETRY:
        return "disc unreadable";
    case WiiScreenErrors::WII_SCR_ERROR_FATAL:
        return "fatal disc error";
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED:
        return "controller disconnected";
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_BATTERY_LOW:
        return "battery low";
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_TYPE_CHANGED:
        return "controller type changed";
    default:
        return "none";
    }
}

const AnimHashInfo* AnimationOf(Kind kind)
{
    switch (kind) {
    case WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC:
    case WiiScreenErrors::WII_SCR_ERROR_RETRY:
    case WiiScreenErrors::WII_SCR_ERROR_FATAL:
        return &g_AnimData_DiscError;
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED:
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_BATTERY_LOW:
        return &g_AnimData_CtrlError;
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_TYPE_CHANGED:
        return &g_AnimData_ExtensionError;
    default:
        return nullptr;
    }
}

// MakeCurrent claims the input and ReleaseCurrent gives it back, so the two must stay paired. The
// rumble blocker follows the claim even when there is no input manager.
void SetErrorBoxInput(bool claim, int8_t focus)
{
    if (VrnInputManager* input = KoPlatform::GetPlatformInputManager(); input != nullptr) {
        input->m_nChannelFocus[eIChan_ErrorBox] = focus;
        input->ControlInputFilter(eIChan_ErrorBox, claim);
    }
    WiiSetRumbleBlocker(kRumbleBlockError, claim);
}

bool Listed(const WiiScreenErrors* error)
{
    for (const WiiScreenErrors* e = WiiErrorScreen::ms_ErrorList.GetFirst(); e != nullptr;
         e = WiiScreenErrorList::GetNext(e)) {
        if (e == error)
            return true;
    }
    return false;
}

WiiScreenErrors* DesiredError()
{
    // The first match wins. As AddError keeps the list sorted, the lowest type value, then the
    // lowest controller, takes precedence; hidden errors and those whose mode filters to None are
    // passed over.
    for (WiiScreenErrors* e = WiiErrorScreen::ms_ErrorList.GetFirst(); e != nullptr;
         e = WiiScreenErrorList::GetNext(e)) {
        if (e->m_bVisible && e->FilterErrorMode(WiiErrorScreen::ms_ePreferredErrorMode) != eErrorDispMode_None)
            return e;
    }
    return nullptr;
}

// A render list of 640 by the display's height less the overscan; in
// widescreen its virtual width is the projection's.
void AddScreenRenderList(uint32_t hash, bool widescreen)
{
    const float height = static_cast<float>(480 - WiiVerticalOverScan);
    g_scene_manager.AddRenderList(hash, 640.0f, height, widescreen);
    if (!widescreen)
        return;
    VrnToolRenderList* list = g_scene_manager.FindRenderList(hash);
    list->m_fWindowWidth = 640.0f;
    list->m_fWindowHeight = height;
    list->m_fVirtualWidth = WiiRenderMode::ms_Proj.m_virtualWidth;
    list->m_fVirtualHeight = height;
    list->m_fVOverscan = 0.0f;
}

void DrawRenderList(uint32_t hash)
{
    ViffRenderer::BeginFrame(0, false);
    g_scene_manager.RenderList(hash, true, true);
    ViffRenderer::EndFrame();
}

bool PlatformWideScreen()
{
    const KoPlatform* platform = KoPlatform::GetPlatform();
    return platform != nullptr && platform->IsWideScreen();
}

// The blocking loop's error context: set while a blocking error is up.
void UpdateBlockingContext()
{
    WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_ErrorScreen, WiiErrorScreen::NeedsBlockingLoop());
}

} // namespace

void WiiErrorScreen::LoadVornToolAsset(bool fWidescreen)
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    const char* package = "Resource/VornToolResources/Wii_error_popup";
    resources->LoadCompressedVornToolResource(package);
    resources->WaitLoad(package);
    // Without its package (said as it failed) a disc error still shows, in
    // the console's font, as before the package loads.
    const ResourceManager::ResDataBase* record = resources->FindRecord(Hash(package), 0);
    // Returning here leaves the preferred mode at Boot, so MakeCurrent never asks for a scene
    // whose package is not there.
    if (record == nullptr || record->m_eLoadState != ResourceManager::LoadState_Loaded)
        return;
    // Only the starting value: Update switches between Blocking and Network from now on.
    ms_ePreferredErrorMode = eErrorDispMode_Blocking;
    SetBlockPadOutMessage(1, 0);
    AddScreenRenderList(kRenderList, fWidescreen);
}

void WiiErrorScreen::AddError(WiiScreenErrors::ScreenErrorType kind, int32_t param)
{
    WiiScreenErrors* error = nullptr;
    // For this kind `param` is a drive status, not a controller. It is turned into one of the
    // three disc kinds, or dropped when the status is no error.
    if (kind == WiiScreenErrors::WII_SCR_ERROR_DISC_ERROR) {
        kind = WiiDiscErrorKindOf(param);
        if (kind == WiiScreenErrors::WII_SCR_ERROR_NONE)
            return;
    }
    switch (kind) {
    case WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC:
    case WiiScreenErrors::WII_SCR_ERROR_RETRY:
    case WiiScreenErrors::WII_SCR_ERROR_FATAL:
        error = &s_DiscError;
        // All disc kinds share one object. Inside the HOME menu it keeps the kind it had.
        if (!WiiIsInHomeMenu())
            s_DiscError.TakeKind(kind);
        break;
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED:
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_BATTERY_LOW:
    case WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_TYPE_CHANGED: {
        // The controller indexes the kind's array: anything else is no error.
        if (param < 0 || param >= kWiiErrorControllers)
            return;
        if (kind == WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED)
            error = &s_ControllerDisconnectedError[param];
        else if (kind == WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_BATTERY_LOW)
            error = &s_ControllerBatteryLowError[param];
        else
            error = &s_ControllerTypeChanged[param];
        error->m_Type = kind;
        error->m_SubType = static_cast<uint8_t>(param);
        break;
    }
    default:
        return;
    }
    // Dropped, not queued for later. A disc error comes back by itself, since Update polls the
    // drive again each time.
    if (!error->ShowInHomeMenu() && WiiIsInHomeMenu())
        return;
    // The usual path for a lasting error: Update reports the drive's state on every call, and an
    // entry with the same type and subtype is refreshed instead of added twice.
    for (WiiScreenErrors* e = ms_ErrorList.GetFirst(); e != nullptr; e = WiiScreenErrorList::GetNext(e)) {
        if (e->m_Type == error->m_Type && e->m_SubType == error->m_SubType) {
            e->Reset(false);
            return;
        }
    }
    error->Reset(true);
    if (!Listed(error)) {
        WiiScreenErrors* before = ms_ErrorList.GetFirst();
        // Finds the first entry that sorts at or after the new one, by type and then subtype. With
        // controllers 0 and 2 listed for one type, controller 1 stops at 2 and goes in before it;
        // when nothing sorts later it goes to the tail.
        while (before != nullptr && !(before->m_Type > error->m_Type ||
                                      (before->m_Type == error->m_Type && before->m_SubType >= error->m_SubType)))
            before = WiiScreenErrorList::GetNext(before);
        if (before != nullptr)
            ms_ErrorList.InsertBefore(error, before);
        else
            ms_ErrorList.AddTail(error);
    }
    ms_pDesiredError = DesiredError();
    // Shows the error at once only when the screen is free; otherwise Update makes the change
    // after the old one has gone.
    if (ms_pDesiredError != nullptr && ms_eErrorState == eErrState_Off)
        MakeCurrent(ms_pDesiredError);
}

// Puts `error` on screen: chooses its mode, builds its scene if it has one, claims the input and
// starts the slide-on. Needs the display state to be Off, as nothing here takes down an earlier
// scene.
void WiiErrorScreen::MakeCurrent(WiiScreenErrors* error)
{
    ms_pCurrentVisibleError = error;
    ms_eCurrentErrorMode = eErrorDispMode_None;
    ms_VornToolScene = 0;
    ms_pAnimHashInfo = nullptr;
    ms_eCurrentErrorMode = error->FilterErrorMode(ms_ePreferredErrorMode);
    if (ms_eCurrentErrorMode == eErrorDispMode_None)
        return;
    // In Boot mode there is no animation info, so ms_VornToolScene stays 0, and that is what makes
    // StepState fade and Draw use the console's font.
    if (ms_eCurrentErrorMode != eErrorDispMode_Boot)
        ms_pAnimHashInfo = AnimationOf(error->m_Type);
    if (ms_eCurrentErrorMode == eErrorDispMode_Network)
        WiiNonBlockingError::ms_fRunning = true;
    if (ms_pAnimHashInfo != nullptr) {
        ms_VornToolScene = ms_pAnimHashInfo->uScene;
        g_scene_manager.CreateScene(ms_VornToolScene, true, kRenderList);
        error->InitVornTool();
    }
    SetErrorBoxInput(true, error->GetPadFocus());
    // Kept apart from the error because Draw falls back on it if the error's own type is reset to
    // none while it is still fading out.
    ms_eROMFontType = error->m_Type;
    DebugTTYPrint(tty::kSystem, "Error screen: %s on (%s)\n", KindText(error->m_Type),
                  ms_VornToolScene != 0 ? "scene" : "ROM font");
    SetState(eErrState_SlideOn);
}

// Enters `state` and starts the animation that belongs to it. In the None and Boot modes only the
// state is stored, so the disc check below is never begun for an error in the console's font.
void WiiErrorScreen::SetState(EErrorDisplayState state)
{
    ms_eErrorState = state;
    ms_VornToolAnimObj = 0;
    if (ms_eCurrentErrorMode == eErrorDispMode_None || ms_eCurrentErrorMode == eErrorDispMode_Boot)
        return;
    // Begun as the error starts to leave, so the read overlaps the slide-off. Its own context
    // keeps the game frozen if the read takes longer than the animation.
    if (state == eErrState_SlideOff && WiiBlockingLoopHandler::ms_fStarted)
        WiiBlockingLoopHandler::BeginDiscCheck();
    if (const AnimHashInfo* anim = ms_pAnimHashInfo; anim != nullptr) {
        struct Play {
            uint32_t object, from, to;
        };
        // Indexed by the state, so the rows must keep the enum's order: off, slide on, on, slide
        // off, button flash. Rows with the same mark twice hold a pose instead of moving.
        const Play plays[] = {
            {anim->uOnOffObject, anim->uSlideOff_End, anim->uSlideOff_End},
            {anim->uOnOffObject, anim->uSlideOn_Start, anim->uSlideOn_End},
            {anim->uOnOffObject, anim->uSlideOn_End, anim->uSlideOn_End},
            {anim->uOnOffObject, anim->uSlideOff_Start, anim->uSlideOff_End},
            {anim->uButtonObject, anim->uButton_Start, anim->uButton_End},
        };
        const Play& play = plays[state];
        if (play.object != 0) {
            g_scene_manager.PlayObjectAnimByHash(play.object, play.from, play.to, LINEAR_PLAYBACK, true);
            ms_VornToolAnimObj = play.object;
        }
    }
    if (ms_pCurrentVisibleError != nullptr)
        ms_pCurrentVisibleError->PostAnimFiddle();
}

// Takes the current error down; there must be one. The order matters: SetState needs the mode, the
// animation info and the error still in place to set the off pose, and the scene must still exist
// for that, so these are cleared afterwards.
void WiiErrorScreen::ReleaseCurrent()
{
    SetErrorBoxInput(false, kFocusNone);
    SetState(eErrState_Off);
    WiiScreenErrors* error = ms_pCurrentVisibleError;
    error->KillVornTool();
    if (ms_VornToolScene != 0) {
        g_scene_manager.KillScene(ms_VornToolScene);
        ms_VornToolScene = 0;
    }
    DebugTTYPrint(tty::kSystem, "Error screen: %s off\n", KindText(ms_eROMFontType));
    ms_eROMFontType = WiiScreenErrors::WII_SCR_ERROR_NONE;
    ReleaseROMFont();
    ms_pAnimHashInfo = nullptr;
    ms_pCurrentVisibleError = nullptr;
    ms_eCurrentErrorMode = eErrorDispMode_None;
    // With another error waiting the flag stays up, and Update settles it when that error is made
    // current.
    if (ms_pDesiredError == nullptr)
        WiiNonBlockingError::ms_fRunning = false;
}

// The fatal drive error inside the HOME menu, which bypasses the list. State 0 takes the power
// lock and asks for the blocking loop, 1 waits for the freeze and builds the scene, 2 animates it.
// Nothing here leads back from 2; Shutdown resets it.
void WiiErrorScreen::StepFatalHomeError()
{
    VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    if (input != nullptr)
        input->ControlInputFilter(eIChan_ErrorBox, true);
    switch (ms_yFatalHomeError) {
    case 0:
        ms_yFatalHomeError = 1;
        Wii_SetPowerLock(ePowerLock_ErrorScreen, true);
        WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_FatalHomeError, true);
        WiiSetRumbleBlocker(kRumbleBlockFatalHome, true);
        break;
    case 1:
        // The context set in state 0 takes effect only when the loop next starts, so this may wait
        // for several updates.
        if (!WiiBlockingLoopHandler::ms_fStarted)
            break;
        ms_yFatalHomeError = 2;
        AddScreenRenderList(kFatalHomeRenderList, PlatformWideScreen());
        g_scene_manager.CreateScene(kFatalHomeScene, true, kFatalHomeRenderList);
        for (const uint32_t text : kFatalHomeTexts)
            g_scene_manager.ChangeTextObjectString(text, UseEuropeanMessages() ? kFatalEuropean : kFatalOther);
        g_scene_manager.PlayObjectAnimByHash(kFatalHomeGroup, kAnimOnStart, kAnimOnEnd, LINEAR_PLAYBACK, true);
        DebugTTYPrint(tty::kSystem, "Error screen: %s on (scene)\n", KindText(WiiScreenErrors::WII_SCR_ERROR_FATAL));
        break;
    default:
        g_scene_manager.UpdateScene_v2(kFatalHomeScene);
        break;
    }
}

// One step of the display state: animations with a scene, the fade without.
void WiiErrorScreen::StepState()
{
    const bool scene = ms_VornToolScene != 0;
    const bool home = WiiIsInHomeMenu();
    // The share of the fade that one frame covers: at 1/60 s a frame, (1/60) / 0.2 is 1/12, so a
    // full fade takes about twelve frames.
    const float fadeStep = g_ftFramePeriod / kRomFontFadeSeconds;
    auto animationDone = [] {
        // An object that is not active counts as finished, so the state cannot wait forever on an
        // animation that is not playing.
        return !g_scene_manager.IsObjectActive(ms_VornToolAnimObj) ||
               g_scene_manager.IsObjectAnimFinished(ms_VornToolAnimObj);
    };
    switch (ms_eErrorState) {
    case eErrState_SlideOn:
        if (scene) {
            if (animationDone())
                SetState(eErrState_On);
        } else if (!home) {
            // The fade stands still while the HOME menu is up and goes on from the same value
            // afterwards.
            g_ftROMFontFade += fadeStep;
            if (g_ftROMFontFade >= 1.0f) {
                g_ftROMFontFade = 1.0f;
                SetState(eErrState_On);
            }
        }
        break;
    case eErrState_ButtonFlash:
        // Without a scene there is no button to flash, so the error starts to leave at once.
        if (!scene || animationDone())
            SetState(eErrState_SlideOff);
        break;
    case eErrState_SlideOff: {
        bool done = false;
        if (scene) {
            done = animationDone();
        } else if (!home) {
            g_ftROMFontFade -= fadeStep;
            if (g_ftROMFontFade <= 0.0f) {
                g_ftROMFontFade = 0.0f;
                done = true;
            }
        }
        // Leaves the state Off, so Update can put the next error on screen later in the same call.
        if (done)
            ReleaseCurrent();
        break;
    }
    default:
        break;
    }
}

// The order counts: new errors are added first, invalid ones removed next, and only then is the
// desired error chosen and the display moved, so the choice never rests on an entry that has just
// gone.
void WiiErrorScreen::Update()
{
    // Boot mode is left alone here: both other modes need the package that LoadVornToolAsset
    // loads.
    if (ms_ePreferredErrorMode == eErrorDispMode_Blocking || ms_ePreferredErrorMode == eErrorDispMode_Network) {
        // Signed in to the online service, errors show over the running game.
        const NetSignIn* signIn = g_NetManager.GetSignIn();
        ms_ePreferredErrorMode =
            signIn != nullptr && signIn->IsInitialised() ? eErrorDispMode_Network : eErrorDispMode_Blocking;
    }
    // Starts only with the menu fully open, the package loaded and the drive in its fatal state.
    // Once begun it is stepped on every update, whatever the drive says later.
    if (ms_yFatalHomeError != 0 || (WiiIsInHomeMenuFully() && ms_ePreferredErrorMode != eErrorDispMode_Boot &&
                                    DVDGetDriveStatus() == kDVDStateFatal))
        StepFatalHomeError();

    if (const Kind kind = WiiDiscErrorKindOf(DVDGetDriveStatus()); kind != WiiScreenErrors::WII_SCR_ERROR_NONE)
        AddError(kind, 0);
    PerformAutoSwap();

    const bool home = WiiIsInHomeMenu();
    for (WiiScreenErrors* e = ms_ErrorList.GetFirst(); e != nullptr;) {
        // Read before the entry may be removed, as the walk goes on from it.
        WiiScreenErrors* next = WiiScreenErrorList::GetNext(e);
        // Errors that the HOME menu hides are not tested while it is open; they stay listed until
        // it closes.
        if (!(home && !e->ShowInHomeMenu())) {
            const bool onScreen = e == ms_pCurrentVisibleError;
            // The second flag is true only for the error that is fully on, not while it slides.
            // Removing the current error does not take it off the screen: it stays current until
            // its slide-off ends.
            if (!e->IsErrorStillValid(onScreen, onScreen && ms_eErrorState == eErrState_On))
                ms_ErrorList.Remove(e);
        }
        e = next;
    }
    ms_pDesiredError = DesiredError();

    StepState();

    if (ms_pDesiredError != ms_pCurrentVisibleError) {
        if (ms_eErrorState == eErrState_Off) {
            if (ms_pDesiredError != nullptr) {
                MakeCurrent(ms_pDesiredError);
                // MakeCurrent only ever raises the flag, so it is lowered here when the new error
                // is not shown in network mode.
                if (ms_eCurrentErrorMode != eErrorDispMode_Network)
                    WiiNonBlockingError::ms_fRunning = false;
            }
        } else if (ms_eErrorState == eErrState_On) {
            // A change during the slide-on waits until that is over; during the button flash or
            // the slide-off the error is leaving already.
            SetState(eErrState_SlideOff);
        }
    }
    UpdateBlockingContext();
}

void WiiErrorScreen::Draw(bool fUpper)
{
    // The blocking loop calls this twice a pass, below and above the HOME menu. The upper layer
    // exists only from state 2 on, when its render list has been made.
    if (fUpper) {
        if (ms_yFatalHomeError == 2)
            DrawRenderList(kFatalHomeRenderList);
        return;
    }
    if (ms_pCurrentVisibleError == nullptr)
        return;
    if (ms_VornToolScene != 0) {
        DrawRenderList(kRenderList);
        return;
    }
    Kind kind = ms_pCurrentVisibleError->m_Type;
    if (kind == WiiScreenErrors::WII_SCR_ERROR_NONE)
        kind = ms_eROMFontType;
    else
        ms_eROMFontType = kind;
    // Only the three disc kinds have built-in texts; a controller error without a scene draws
    // nothing.
    if (kind < WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC || kind > WiiScreenErrors::WII_SCR_ERROR_FATAL)
        return;
    // The kinds must follow one another as the text columns do: wrong disc gives 0, retry 1 and
    // fatal 2.
    if (const char* const* texts = RomTextsForLanguage(RomTextLanguage()); texts != nullptr)
        DrawROMFontError(texts[eRomText_Title], texts[kind - WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC]);
}

bool WiiErrorScreen::NeedsBlockingLoop()
{
    // The desired error counts too, so the loop does not let the game go between one error's
    // release and the next one's start.
    return (ms_pCurrentVisibleError != nullptr || ms_pDesiredError != nullptr) &&
           ms_eCurrentErrorMode != eErrorDispMode_Network;
}

void WiiErrorScreen::Render() { WiiBlockingLoopHandler::RunIfNeeded(); }

// For callers that meet a disc error outside the normal frame. AddError can make the error current
// at once, so the loop already sees it, and the call returns when that loop has ended.
void WiiErrorScreen::CheckDiskAndError()
{
    if (const Kind kind = WiiDiscErrorKindOf(DVDGetDriveStatus()); kind != WiiScreenErrors::WII_SCR_ERROR_NONE)
        AddError(kind, 0);
    WiiBlockingLoopHandler::RunIfNeeded();
}

// Matches each connected controller's pad scheme to the device plugged into it. A change is either
// taken silently or, for a controller in use, raised as an error.
void WiiErrorScreen::PerformAutoSwap()
{
    if (!ShouldShowPadMessages())
        return;
    const bool joiners = ControllerWii::ms_yAllowJoiners != 0;
    const bool inGame = !joiners && !VrnInputManager::ms_fMasterCheckedRecently && !GameTime::ms_bPausedUpdate &&
                        !GameTime::ms_bPausedGame && GetMainControllersInteresting() != 0;
    // Used up by each call, so it must be set again before the next one to count.
    VrnInputManager::ms_fMasterCheckedRecently = false;
    if (VrnInputManager* input = KoPlatform::GetPlatformInputManager(); input != nullptr)
        input->m_nChannelFocus[eIChan_Base] = inGame ? kFocusInGame : kFocusNone;

    const uint8_t inUse = GetControllerInteresting();
    // After a sync, each controller in use may change its scheme once without an error.
    if (ControllerWii::ms_fSyncedFlag) {
        ControllerWii::ms_fSyncedFlag = false;
        g_nExtraSilentMask |= inUse;
    }
    for (int32_t controller = 0; controller < kWiiErrorControllers; ++controller) {
        if (WiimoteHW[controller].cstate != eConnected)
            continue;
        const int8_t scheme = SchemeOfDevice(WiimoteHW[controller].type);
        if (scheme < 0)
            continue;
        // Noted even when the change is not applied below, so it tells what is plugged in while
        // ms_yPadSchemes tells what is in use.
        SaveData::ms_yDesiredPadSchemes[controller] = scheme;
        const uint8_t bit = static_cast<uint8_t>(1u << controller);
        bool silent = (g_nExtraSilentMask & bit) != 0;
        if (silent) {
            g_nExtraSilentMask = static_cast<uint8_t>(g_nExtraSilentMask & ~bit);
        } else if ((inUse & bit) == 0) {
            // A controller not in use is ignored unless players may join; then its scheme is
            // simply taken.
            if (!joiners)
                continue;
            silent = true;
        }
        int8_t& stored = SaveData::ms_yPadSchemes[controller];
        if (stored == scheme)
            continue;
        // -1 means no scheme is stored yet. If a controller in use has scheme 1 stored and a
        // nunchuk is plugged in (type 1, scheme 2), the else branch raises the error and leaves
        // the stored 1 as it is.
        if (stored == -1 || silent) {
            stored = scheme;
            g_SaveData.ReprogramControllers(-1);
            VrnInputManager* input = KoPlatform::GetPlatformInputManager();
            // Buttons held under the old scheme are let go, so they do not carry over into the new
            // one.
            if (input != nullptr && input->pControllers[controller] != nullptr)
                input->pControllers[controller]->UnpressButtons(true);
        } else {
            AddError(WiiScreenErrors::WII_SCR_ERROR_CONTROLLER_TYPE_CHANGED, controller);
        }
    }
}

// Returns everything to its start values. The scenes are killed before their handles and states
// are cleared, since those tell which scenes exist.
void WiiErrorScreen::Shutdown()
{
    while (WiiScreenErrors* e = ms_ErrorList.GetFirst())
        ms_ErrorList.Remove(e);
    if (ms_VornToolScene != 0)
        g_scene_manager.KillScene(ms_VornToolScene);
    if (ms_yFatalHomeError == 2) {
        g_scene_manager.KillScene(kFatalHomeScene);
        // This list is added on entering state 2, hence removed only from there.
        g_scene_manager.RemoveRenderList(kFatalHomeRenderList);
    }
    ReleaseROMFont();
    WiiResetScreenErrors();
    ms_pCurrentVisibleError = ms_pDesiredError = nullptr;
    ms_ePreferredErrorMode = eErrorDispMode_Boot;
    ms_eCurrentErrorMode = eErrorDispMode_None;
    ms_eErrorState = eErrState_Off;
    ms_eROMFontType = WiiScreenErrors::WII_SCR_ERROR_NONE;
    ms_VornToolScene = ms_VornToolAnimObj = 0;
    ms_pAnimHashInfo = nullptr;
    ms_yFatalHomeError = 0;
    g_ftROMFontFade = 0.0f;
    WiiNonBlockingError::ms_fRunning = WiiNonBlockingError::ms_fExternalPause = false;
    g_nExtraSilentMask = 0;
}

void WiiInstallDisplayHooks()
{
    // A start-up file the game cannot run without: the disc cannot be used,
    // as with a drive that cannot read it, and only POWER leaves.
    SetStartupFailureScreen([] {
        WiiErrorScreen::AddError(WiiScreenErrors::WII_SCR_ERROR_FATAL, 0);
        return true;
    });
    SetDisplayHooks({
        Wii_DrawHomeIcon,
        [] { WiiCheckResets(true); },
        [] {
            // Network errors are drawn over the running game first. Render comes last because it
            // may run the whole blocking loop before it returns.
            if (WiiNonBlockingError::ms_fRunning)
                WiiNonBlockingError::Render(false);
            WiiErrorScreen::Render();
        },
    });
}
