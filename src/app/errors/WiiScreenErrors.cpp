/*
 * Checks whether each disc or controller error still stands, and fills the texts and pictures of
 * its pop-up. A check reads the drive status or the remote's state, refreshes the scene if the
 * error is on screen and, for controller errors, takes the A press that answers it. The controller
 * scenes share two cache bytes, the player number and the button type last written, so a refresh
 * touches the scene only on a change. Each controller InitVornTool must therefore clear both bytes
 * before it refreshes, or a new scene could keep its unfilled texts.
 */
#include "app/errors/WiiScreenErrors.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/KoPlatform.h"
#include "app/natives/VMController.h"
#include "app/WiiStartUp.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/errors/WiiReset.h"
#include "app/input/ControllerWii.h"
#include "app/input/VrnInputManager.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/dvd/DVD.h"
#include "progress/SaveData.h"
#include "resources/loading/ResourceManager.h"
#include "ui/scenes/CStringGenerator.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"

WiiDiscError s_DiscError;
WiiControllerDisconnectedError s_ControllerDisconnectedError[kWiiErrorControllers];
WiiControllerBatteryLowError s_ControllerBatteryLowError[kWiiErrorControllers];
WiiControllerTypeChanged s_ControllerTypeChanged[kWiiErrorControllers];

// Holds controller + 1 as last written to the scene. 0xFF matches no player number (1 to 4) and no
// button type (0 or 1), so the next refresh after it writes.
uint8_t g_yPlayerNamePad = 0xFF;
uint8_t g_yAButtonPadType = 0xFF;

bool UseEuropeanMessages()
{
    // Without a resource manager the answer is false, which selects the other message set.
    return ResourceManager::s_pResourceManager != nullptr &&
           static_cast<int>(ResourceManager::s_pResourceManager->GetLanguage()) != 0;
}

namespace {

using Kind = WiiScreenErrors::ScreenErrorType;

constexpr int8_t kClassicScheme = 3;

// Text objects, strings and pictures of the error scenes.
constexpr uint32_t kDiscTextObjects[2] = {0x561C8992u, 0x3E58D891u};
// One row per disc error kind, with a string for each message set. A kind without a row changes no
// text.
struct DiscStrings {
    Kind kind;
    uint32_t european;
    uint32_t other;
};
constexpr DiscStrings kDiscStrings[] = {
    {WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC, 0x32D9B52Au, 0x1AE2AF41u},
    {WiiScreenErrors::WII_SCR_ERROR_RETRY, 0xE2705CA1u, 0xE3E77319u},
    {WiiScreenErrors::WII_SCR_ERROR_FATAL, 0xCE4FDEDEu, 0x02BA9A5Au},
};
constexpr uint32_t kControllerTextObjects[2] = {0xED27454Fu, 0x3EF8EFA8u};
constexpr uint32_t kDisconnectedEuropean = 0x45F988B4u;
constexpr uint32_t kDisconnectedOther = 0x228B4FB3u;
constexpr uint32_t kBatteryLowText = 0x8EE0585Eu;
constexpr uint32_t kPlayerTemplate = 0x1B87341Cu;
constexpr uint32_t kReconnectEuropean = 0xD65ECFE2u;
constexpr uint32_t kReconnectOther = 0x3AA723D4u;
constexpr uint32_t kAButtonClassic = 0x5B7CB396u;
constexpr uint32_t kAButtonRemote = 0x239C70BFu;
constexpr uint32_t kWarningPictures[2] = {0x525A7524u, 0x6ED7DC9Du};
constexpr uint32_t kTypeChangedPictures[2] = {0x1D3A7D4Au, 0xBF2F1170u};
constexpr uint32_t g_uConfigHashes[4] = {0x7AF7DB14u, 0x98C7D344u, 0x1A607FDEu, 0x929C564Au};

VrnInputManager* Input()
{
    KoPlatform* platform = KoPlatform::GetPlatform();
    return platform != nullptr ? platform->GetInputManager() : nullptr;
}

bool Connected(int32_t controller) { return WiimoteHW[controller].cstate >= eConnected; }

// A missing input manager or an empty pad slot counts as not pressed. The slot is not
// range-checked here, so callers pass 0 to 3.
bool PressedA(int32_t controller)
{
    const VrnInputManager* input = Input();
    const VrnController* pad = input != nullptr ? input->pControllers[controller] : nullptr;
    return pad != nullptr && pad->IsPressedOnce(EVI_ButtonBottom, eIChan_ErrorBox);
}

// The error is on screen, fully on, as a scene: an A press flashes its button.
void FlashIfShown(const WiiScreenErrors* error)
{
    if (WiiErrorScreen::ms_pCurrentVisibleError == error &&
        WiiErrorScreen::ms_eErrorState == WiiErrorScreen::eErrState_On && WiiErrorScreen::ms_VornToolScene != 0)
        WiiErrorScreen::SetState(WiiErrorScreen::eErrState_ButtonFlash);
}

void RefreshAButton(int32_t controller, const uint32_t (&pictures)[2])
{
    // The classic picture needs both the scheme and a live connection: a player with desired
    // scheme 3 whose controller is lost gets type 0, the remote's picture.
    const uint8_t type = SaveData::ms_yDesiredPadSchemes[controller] == kClassicScheme && Connected(controller) ? 1 : 0;
    if (type == g_yAButtonPadType)
        return;
    g_yAButtonPadType = type;
    for (const uint32_t picture : pictures)
        g_scene_manager.SetNewTexture(picture, type != 0 ? kAButtonClassic : kAButtonRemote);
}

// Each "{0}" of the template becomes the player number.
void FillPlayerText(uint32_t object, uint32_t templateHash, int number)
{
    // The template is fetched from the scene for every fill, not taken from the text object, so
    // "{0}" is still there to replace when the number changes.
    const char* pattern = g_scene_manager.GetTextString(WiiErrorScreen::ms_VornToolScene, templateHash);
    CTextObject* text = g_object_manager.GetTextObject(object);
    if (pattern == nullptr || text == nullptr)
        return;
    // Twelve bytes fit the longest 32-bit value, "-2147483648", with its terminator.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", number);
    std::string filled;
    // For number 2, "P{0}!" copies "P", turns the three characters "{0}" into "2", then copies
    // "!", giving "P2!". The comparison stops at the terminator, so a lone brace at the end is
    // copied as it is.
    for (const char* p = pattern; *p != '\0';) {
        if (std::strncmp(p, "{0}", 3) == 0) {
            filled += digits;
            p += 3;
        } else {
            filled += *p++;
        }
    }
    CSizedStringGen* generator = text->AllocStringGenerator(static_cast<int>(filled.size()));
    std::memcpy(generator->m_String, filled.c_str(), filled.size() + 1);
}

struct PlayerText {
    uint32_t object;
    uint32_t templateHash;
};

template <size_t N>
void RefreshPlayerNumber(int32_t controller, const PlayerText (&texts)[N])
{
    const auto number = static_cast<uint8_t>(controller + 1);
    if (number == g_yPlayerNamePad)
        return;
    g_yPlayerNamePad = number;
    for (const PlayerText& t : texts)
        FillPlayerText(t.object, t.templateHash, number);
}

uint32_t European(uint32_t european, uint32_t other) { return UseEuropeanMessages() ? european : other; }

const PlayerText kWarningPlayerTexts[] = {{0xDF21ED5Bu, kPlayerTemplate}, {0xBF99B143u, kPlayerTemplate}};

void RefreshWarning(int32_t controller)
{
    RefreshAButton(controller, kWarningPictures);
    RefreshPlayerNumber(controller, kWarningPlayerTexts);
}

void RefreshTypeChanged(int32_t controller)
{
    // Built on each call because the last two templates depend on the language. They are still
    // written only when the player number differs from the cached one.
    const PlayerText texts[] = {{0x9F02B707u, kPlayerTemplate},
                                {0x93243F35u, kPlayerTemplate},
                                {0x9D09DF5Bu, European(kReconnectEuropean, kReconnectOther)},
                                {0xDCE64C36u, European(kReconnectEuropean, kReconnectOther)}};
    RefreshPlayerNumber(controller, texts);
}

// Shows the picture of the desired scheme and hides the other three. A scheme outside 0 to 3, such
// as a negative one, hides all four.
void ShowSchemePicture(int32_t controller)
{
    for (int32_t scheme = 0; scheme < 4; ++scheme) {
        if (scheme == SaveData::ms_yDesiredPadSchemes[controller])
            g_scene_manager.ShowObject(g_uConfigHashes[scheme], true);
        else
            g_scene_manager.HideObject(g_uConfigHashes[scheme], true);
    }
}

void SetFixedTexts(uint32_t string)
{
    for (const uint32_t object : kControllerTextObjects)
        g_scene_manager.ChangeTextObjectString(object, string);
}

// The player whose controller came back (or stood in for it) becomes the
// master when the lost controller was the master.
void MoveMaster(int32_t lost, int32_t found)
{
    // Nothing moves unless a master is selected and it is the lost controller, nor when more than
    // one joiner is allowed.
    VrnInputManager* input = Input();
    if (input == nullptr || !input->m_bMasterControllerSelected || input->m_iMasterController != lost ||
        ControllerWii::ms_yAllowJoiners > 1)
        return;
    // The new index is stored before MasterChanged is called, so that call already finds the new
    // master in place.
    input->m_iMasterController = found >= VrnInputManager::kMaxControllerSlots ? 0 : found;
    input->MasterChanged();
    // With exactly one joiner allowed, the interesting and keep-alive marks move from the lost
    // slot to the found one.
    if (ControllerWii::ms_yAllowJoiners == 1) {
        SetControllerInteresting(lost, false);
        SetControllerInteresting(found, true);
        SetControllerKeepAlive(lost, false);
        SetControllerKeepAlive(found, true);
    }
    VM::WarnScriptsOfPadSchemeChange();
}

} // namespace

WiiScreenErrors::ScreenErrorType WiiDiscErrorKindOf(int32_t driveStatus)
{
    switch (driveStatus) {
    case kDVDStateFatal:
        return WiiScreenErrors::WII_SCR_ERROR_FATAL;
    case kDVDStateNoDisc:
    case kDVDStateWrongDisc:
        return WiiScreenErrors::WII_SCR_ERROR_WRONG_DISC;
    case kDVDStateRetry:
        return WiiScreenErrors::WII_SCR_ERROR_RETRY;
    default:
        return WiiScreenErrors::WII_SCR_ERROR_NONE;
    }
}

// A fatal kind is final: once it is held, the early return ignores whatever the drive reports
// later.
void WiiDiscError::TakeKind(ScreenErrorType kind)
{
    if (m_Type == WII_SCR_ERROR_FATAL)
        return;
    // The count starts only when an error follows none. At 60 frames per second it becomes 60;
    // going from a wrong disc to an unreadable one keeps what is left of it.
    if (m_Type == WII_SCR_ERROR_NONE && kind != WII_SCR_ERROR_NONE)
        m_nForceDisplay = g_yVideoFPS;
    m_Type = kind;
    if (kind == WII_SCR_ERROR_FATAL)
        Wii_SetPowerLock(ePowerLock_ErrorScreen, true);
}

// The count drops before a new kind is taken, so a fresh count loses nothing in the same call. If
// the disc is back with 20 frames left, the kind becomes none but the error stands until the count
// reaches 0.
bool WiiDiscError::IsErrorStillValid(bool, bool)
{
    if (m_nForceDisplay > 0)
        --m_nForceDisplay;
    const ScreenErrorType kind = WiiDiscErrorKindOf(DVDGetDriveStatus());
    bool valid = true;
    const bool home = WiiIsInHomeMenu();
    // A status without an error clears the kind only once the disc is identified; until then the
    // previous kind stays and the error stands. While the HOME menu is opening or open, neither
    // the kind nor the texts change.
    if (!home && (kind != WII_SCR_ERROR_NONE || DVDIsDiskIdentified())) {
        TakeKind(kind);
        valid = m_Type != WII_SCR_ERROR_NONE;
    }
    if (m_ReportedType != m_Type && !home)
        InitVornTool();
    return valid || m_nForceDisplay > 0;
}

// When the kind falls to none while the count still runs, no row matches, so the last message
// stays readable until the pop-up goes.
void WiiDiscError::InitVornTool()
{
    m_ReportedType = m_Type;
    for (const DiscStrings& row : kDiscStrings) {
        if (row.kind != m_Type)
            continue;
        for (const uint32_t object : kDiscTextObjects)
            g_scene_manager.ChangeTextObjectString(object, European(row.european, row.other));
    }
}

// Only a newly listed error becomes visible again. Raising one that is already listed must not
// undo the player's A press, which cleared m_bVisible. The focus is copied from m_SubType, so that
// has to be set first.
void WiiBaseControllerError::Reset(bool fNew)
{
    if (!fNew)
        return;
    m_bVisible = true;
    m_nPadFocus = static_cast<int8_t>(m_SubType);
}

// The error ends only when the controller is connected and an A press has been taken. If another
// player answered for it, the error stays listed until the controller returns, and then ends
// without a second press.
bool WiiControllerDisconnectedError::IsErrorStillValid(bool fOnScreen, bool fInputActive)
{
    const int32_t controller = m_SubType;
    if (fOnScreen)
        RefreshWarning(controller);
    if (fInputActive && m_bVisible) {
        bool pressed = false;
        // A reconnected controller must answer for itself. While it is away, no press is taken if
        // IsThereMainInteresting holds; otherwise the first connected controller in slot order
        // that presses A answers and may become master.
        if (Connected(controller)) {
            m_nPadFocus = static_cast<int8_t>(controller);
            pressed = PressedA(controller);
        } else if (IsThereMainInteresting()) {
            m_nPadFocus = static_cast<int8_t>(controller);
        } else {
            m_nPadFocus = VrnInputManager::kFocusAll;
            for (int32_t other = 0; other < kWiiErrorControllers && !pressed; ++other) {
                if (Connected(other) && PressedA(other)) {
                    MoveMaster(controller, other);
                    pressed = true;
                }
            }
        }
        if (pressed) {
            m_bVisible = false;
            FlashIfShown(this);
        }
    }
    return !Connected(controller) || m_bVisible;
}

void WiiControllerDisconnectedError::InitVornTool()
{
    g_yPlayerNamePad = g_yAButtonPadType = 0xFF;
    SetFixedTexts(European(kDisconnectedEuropean, kDisconnectedOther));
    RefreshWarning(m_SubType);
}

bool WiiControllerBatteryLowError::IsErrorStillValid(bool fOnScreen, bool fInputActive)
{
    const int32_t controller = m_SubType;
    if (fOnScreen)
        RefreshWarning(controller);
    // Once the battery is no longer low, or the controller is gone, the warning stands only if it
    // is on screen and unanswered.
    if (!(Connected(controller) && WiimoteHW[controller].lowBat))
        return m_bVisible && fOnScreen;
    if (fInputActive && m_bVisible) {
        m_nPadFocus = static_cast<int8_t>(controller);
        if (PressedA(controller)) {
            m_bVisible = false;
            FlashIfShown(this);
        }
    }
    // An answered warning stays listed while the battery is low. It is then not new when raised
    // again, so Reset leaves it answered.
    return true;
}

void WiiControllerBatteryLowError::InitVornTool()
{
    g_yPlayerNamePad = g_yAButtonPadType = 0xFF;
    SetFixedTexts(kBatteryLowText);
    RefreshWarning(m_SubType);
}

// Unlike the two warnings, this one ends in the same call as the A press, without using
// m_bVisible. Input comes before the refresh, so an accepted change does not touch the scene
// again.
bool WiiControllerTypeChanged::IsErrorStillValid(bool fOnScreen, bool fInputActive)
{
    const int32_t controller = m_SubType;
    if (fInputActive) {
        m_nPadFocus = static_cast<int8_t>(controller);
        if (Connected(controller) && PressedA(controller)) {
            FlashIfShown(this);
            // A negative desired scheme means there is none to accept, and the current one is
            // kept. The scheme is stored before ReprogramControllers so that it is in place when
            // that runs.
            if (SaveData::ms_yDesiredPadSchemes[controller] >= 0)
                SaveData::ms_yPadSchemes[controller] = SaveData::ms_yDesiredPadSchemes[controller];
            g_SaveData.ReprogramControllers(-1);
            if (const VrnInputManager* input = Input(); input != nullptr && input->pControllers[controller] != nullptr)
                input->pControllers[controller]->UnpressButtons(true);
            return false;
        }
    }
    if (fOnScreen) {
        RefreshAButton(controller, kTypeChangedPictures);
        ShowSchemePicture(controller);
        RefreshTypeChanged(controller);
    }
    return true;
}

void WiiControllerTypeChanged::InitVornTool()
{
    g_yPlayerNamePad = g_yAButtonPadType = 0xFF;
    RefreshAButton(m_SubType, kTypeChangedPictures);
    RefreshTypeChanged(m_SubType);
}

// The choice of picture is applied again after each animation start, in addition to every
// on-screen check.
void WiiControllerTypeChanged::PostAnimFiddle() { ShowSchemePicture(m_SubType); }

// The errors cannot be assigned, since their base deletes copying, so each is destroyed and built
// again in place; its address stays the same for anyone pointing to it. The power lock taken by a
// fatal disc error is not released here: WiiResetsShutdown clears it.
void WiiResetScreenErrors()
{
    s_DiscError.~WiiDiscError();
    new (&s_DiscError) WiiDiscError();
    for (int32_t i = 0; i < kWiiErrorControllers; ++i) {
        s_ControllerDisconnectedError[i].~WiiControllerDisconnectedError();
        new (&s_ControllerDisconnectedError[i]) WiiControllerDisconnectedError();
        s_ControllerBatteryLowError[i].~WiiControllerBatteryLowError();
        new (&s_ControllerBatteryLowError[i]) WiiControllerBatteryLowError();
        s_ControllerTypeChanged[i].~WiiControllerTypeChanged();
        new (&s_ControllerTypeChanged[i]) WiiControllerTypeChanged();
    }
    g_yPlayerNamePad = g_yAButtonPadType = 0xFF;
}
