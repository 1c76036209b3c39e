#pragma once

class Racer;

// The wrong-way warning on a racer's view, which the HUD above the control
// layer draws. The HUD installs its hooks at start-up; until then the
// warning is neither shown nor hidden.
class ControlHudHooks {
public:
    virtual ~ControlHudHooks() = default;

    // The hooks in force: the installed ones, else these defaults.
    static ControlHudHooks& Get();
    // Installs `hooks` (null restores the defaults); not owned.
    static void Set(ControlHudHooks* hooks);

    virtual void DisplayWrongWayMessage(Racer* racer);
    virtual void HideWrongWayMessage(Racer* racer);
};
