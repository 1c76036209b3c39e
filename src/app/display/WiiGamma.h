#pragma once

#include "platform/vi/VITypes.h"

// The video gamma: the game's own value (the brightness option), timed ramps
// into and out of the HOME menu's neutral gamma, and a final gamma 1.0 for
// shutdown. Values are in the units of VIGamma (10 = gamma 1.0).

enum EGammaState {
    GAMMA_MASTER = 0,
    GAMMA_HOME = 1,
    GAMMA_SHUTDOWN = 2,
    GAMMA_HOME_TO_MASTER = 3,
    GAMMA_MASTER_TO_HOME = 4,
};

inline constexpr float kGammaRampSeconds = 0.33f;

extern EGammaState g_eGammaState;
extern VIGamma g_eMasterGamma;  // what the game wants outside the HOME menu
extern float g_ftCurrentGamma;  // being shown, before rounding
extern float g_ftGammaStep;     // ramp speed in gamma units per second, never negative
extern float g_ftGammaTimeLeft; // seconds left in the running ramp
extern VIGamma g_eLastSetGamma; // last value sent to the video interface

// Sets the game's gamma. A return ramp in progress re-aims to end on it at
// the same moment; inside the HOME menu it waits for the return.
void WiiSetGammaSafely(VIGamma gamma);

// Starts the ramp into (true) or out of (false) the HOME menu's gamma.
void WiiSetGammaHome(bool home);

// Gamma 1.0 at once, for good.
void WiiSetGammaShutDown();

// Advances a ramp by `dt` seconds and sends the value when its rounding
// changed. Run once per completed frame.
void WiiUpdateGamma(float dt);
