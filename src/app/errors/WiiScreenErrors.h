#pragma once

#include <cstdint>

#include "foundation/memory/VornSortList.h"

// How the error screens show an error: with the console's ROM font before the
// pop-up package is loaded (only disc errors, and they block), as a pop-up
// scene with the game frozen, as a scene over the running game while signed in
// online, or not at all.
enum EErrorDisplayMode : uint32_t {
    eErrorDispMode_Boot = 0,
    eErrorDispMode_Blocking = 1,
    eErrorDispMode_Network = 2,
    eErrorDispMode_None = 3,
};

// One error the console's system pop-ups can show. The error screens keep
// the raised errors in one list by priority (kind, then controller); each
// error decides every frame whether it still stands, what its scene says and
// which controller the pop-up listens to.
class WiiScreenErrors {
public:
    enum ScreenErrorType : uint32_t {
        WII_SCR_ERROR_NONE = 0,
        WII_SCR_ERROR_DISC_ERROR = 1, // a raw drive status, mapped to one of the next three
        WII_SCR_ERROR_WRONG_DISC = 2, // no disc, or not the game's
        WII_SCR_ERROR_RETRY = 3,      // the disc cannot be read
        WII_SCR_ERROR_FATAL = 4,
        WII_SCR_ERROR_CONTROLLER_DISCONNECTED = 5,
        WII_SCR_ERROR_CONTROLLER_BATTERY_LOW = 6,
        WII_SCR_ERROR_CONTROLLER_TYPE_CHANGED = 7,
    };

    WiiScreenErrors() = default;
    virtual ~WiiScreenErrors() = default;
    WiiScreenErrors(const WiiScreenErrors&) = delete;
    WiiScreenErrors& operator=(const WiiScreenErrors&) = delete;

    // Whether the error still stands; fOnScreen: it is the one shown,
    // fInputActive: shown and fully on, so it takes its controller's input.
    virtual bool IsErrorStillValid(bool fOnScreen, bool fInputActive) = 0;
    // Whether it is raised and checked while the HOME menu is open.
    virtual bool ShowInHomeMenu() { return false; }
    // Whether the HOME menu may open over it.
    virtual bool allowHome() { return true; }
    // Fills its scene's texts and pictures as it comes on.
    virtual void InitVornTool() = 0;
    // After each of its scene's animations starts.
    virtual void PostAnimFiddle() {}
    virtual void KillVornTool() {}
    // The controller the pop-up listens to (a slot, or -3 for none).
    virtual int8_t GetPadFocus() = 0;
    // The display mode the error takes when `mode` is preferred.
    virtual EErrorDisplayMode FilterErrorMode(EErrorDisplayMode mode)
    {
        return mode == eErrorDispMode_Boot ? eErrorDispMode_None : mode;
    }
    // Called as the error is raised: fNew when it was not listed.
    virtual void Reset(bool /*fNew*/) {}

    VornSortListHook<WiiScreenErrors> m_VornListHook_WiiScreenErrorsListHook;
    ScreenErrorType m_Type = WII_SCR_ERROR_NONE;
    uint8_t m_SubType = 0; // the controller, 0-3, of a controller error
    bool m_bVisible = false;
};

using WiiScreenErrorList = VornSortList<WiiScreenErrors, &WiiScreenErrors::m_VornListHook_WiiScreenErrorsListHook>;

// The error kind a drive status stands for; none while the drive reads.
WiiScreenErrors::ScreenErrorType WiiDiscErrorKindOf(int32_t driveStatus);

// The drive's problem: no disc or the wrong one, an unreadable disc, or a
// fatal drive error, which is never downgraded and keeps the console locked
// until it is switched off. Each kind shows at least a second.
class WiiDiscError final : public WiiScreenErrors {
public:
    WiiDiscError() { m_bVisible = true; }

    bool IsErrorStillValid(bool fOnScreen, bool fInputActive) override;
    bool ShowInHomeMenu() override { return m_Type == WII_SCR_ERROR_FATAL; }
    bool allowHome() override { return m_Type != WII_SCR_ERROR_FATAL; }
    void InitVornTool() override;
    void KillVornTool() override { m_ReportedType = WII_SCR_ERROR_NONE; }
    int8_t GetPadFocus() override { return -3; }
    EErrorDisplayMode FilterErrorMode(EErrorDisplayMode mode) override
    {
        return mode == eErrorDispMode_Network ? eErrorDispMode_Blocking : mode;
    }

    // Takes the drive's kind (none while it reads): a fatal kind stays and
    // takes the error screens' power lock; a kind after none starts the
    // shortest display time again.
    void TakeKind(ScreenErrorType kind);

    ScreenErrorType m_ReportedType = WII_SCR_ERROR_NONE; // the kind the scene's texts show
    int32_t m_nForceDisplay = 0;                         // frames it stays at least
};

// A warning about one controller; the pop-up listens to that controller
// (or, for a disconnected one, to whoever may stand in for it).
class WiiBaseControllerError : public WiiScreenErrors {
public:
    int8_t GetPadFocus() override { return m_nPadFocus; }
    void Reset(bool fNew) override;

    int8_t m_nPadFocus = 0;
};

class WiiControllerDisconnectedError final : public WiiBaseControllerError {
public:
    bool IsErrorStillValid(bool fOnScreen, bool fInputActive) override;
    void InitVornTool() override;
};

class WiiControllerBatteryLowError final : public WiiBaseControllerError {
public:
    bool IsErrorStillValid(bool fOnScreen, bool fInputActive) override;
    void InitVornTool() override;
};

// The device on a controller no longer matches its player's pad scheme;
// A accepts the new one.
class WiiControllerTypeChanged final : public WiiBaseControllerError {
public:
    bool IsErrorStillValid(bool fOnScreen, bool fInputActive) override;
    void InitVornTool() override;
    void PostAnimFiddle() override;
};

inline constexpr int32_t kWiiErrorControllers = 4;

extern WiiDiscError s_DiscError;
extern WiiControllerDisconnectedError s_ControllerDisconnectedError[kWiiErrorControllers];
extern WiiControllerBatteryLowError s_ControllerBatteryLowError[kWiiErrorControllers];
extern WiiControllerTypeChanged s_ControllerTypeChanged[kWiiErrorControllers];

// Every error object as at start-up.
void WiiResetScreenErrors();

// True when the game's language is not English: the error screens (and the
// save scripts, through their natives) choose the European message set by it.
bool UseEuropeanMessages();
