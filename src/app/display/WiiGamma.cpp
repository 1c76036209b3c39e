/*
 * A small state machine drives one displayed value. The setters change the state, the game's value
 * or the ramp's speed, and apart from the shutdown call they send nothing themselves.
 * WiiUpdateGamma picks the value that belongs to the state, stepping a ramp if one runs, and
 * passes it to the video interface when it differs from the last one sent.
 */
#include "app/display/WiiGamma.h"

#include <cmath>

#include "platform/ConsoleArithmetic.h"
#include "platform/vi/VI.h"

EGammaState g_eGammaState = GAMMA_MASTER;
VIGamma g_eMasterGamma = VI_GM_1_0;
float g_ftCurrentGamma = 10.0f;
float g_ftGammaStep = 0.0f;
float g_ftGammaTimeLeft = 0.0f;
VIGamma g_eLastSetGamma = VI_GM_1_0;

namespace {

constexpr float kNeutralGamma = 10.0f;
// Below this speed (or time left) a ramp is not worth running.
constexpr float kGammaEpsilon = 0.001f;

void StartRamp(EGammaState state, float target)
{
    g_eGammaState = state;
    g_ftGammaTimeLeft = kGammaRampSeconds;
    // Going from 10 to 20 in 0.33 seconds gives about 30.3 units per second, or half a unit per
    // frame of 1/60 second.
    g_ftGammaStep = std::fabs((target - g_ftCurrentGamma) / kGammaRampSeconds);
}

// One step of a running ramp; returns the value to show.
VIGamma StepRamp(float dt)
{
    const bool toMaster = g_eGammaState == GAMMA_HOME_TO_MASTER;
    const float target = toMaster ? static_cast<float>(g_eMasterGamma) : kNeutralGamma;
    g_ftGammaTimeLeft -= dt;
    if (g_ftGammaStep < kGammaEpsilon) {
        g_ftCurrentGamma = target;
    } else {
        const float move = dt * g_ftGammaStep;
        if (g_ftCurrentGamma < target)
            g_ftCurrentGamma = std::fmin(g_ftCurrentGamma + move, target);
        else
            g_ftCurrentGamma = std::fmax(g_ftCurrentGamma - move, target);
    }
    // Running out of time also ends the ramp, so it lands exactly on the target even if the steps
    // fell short.
    if (g_ftCurrentGamma == target || g_ftGammaTimeLeft < 0.0f) {
        g_ftCurrentGamma = target;
        g_ftGammaTimeLeft = 0.0f;
        g_ftGammaStep = 0.0f;
        g_eGammaState = toMaster ? GAMMA_MASTER : GAMMA_HOME;
    }
    return static_cast<VIGamma>(FloatToU32(g_ftCurrentGamma + 0.5f));
}

} // namespace

void WiiSetGammaSafely(VIGamma gamma)
{
    g_eMasterGamma = gamma;
    const float value = static_cast<float>(gamma);
    if (g_eGammaState == GAMMA_HOME_TO_MASTER) {
        if (g_ftGammaTimeLeft > kGammaEpsilon) {
            g_ftGammaStep = std::fabs(value - g_ftCurrentGamma) / g_ftGammaTimeLeft;
        } else {
            // Too little time is left to divide by: with a zero speed the next StepRamp jumps to
            // the target and ends the ramp.
            g_ftGammaStep = 0.0f;
            g_ftCurrentGamma = value;
        }
    } else if (g_eGammaState == GAMMA_MASTER) {
        g_ftCurrentGamma = value;
    }
}

// A call in the direction already taken changes nothing, and shutdown matches neither test.
// Reversing in mid-ramp starts from the value being shown and takes the full time again.
void WiiSetGammaHome(bool home)
{
    if (home && (g_eGammaState == GAMMA_MASTER || g_eGammaState == GAMMA_HOME_TO_MASTER))
        StartRamp(GAMMA_MASTER_TO_HOME, kNeutralGamma);
    else if (!home && (g_eGammaState == GAMMA_HOME || g_eGammaState == GAMMA_MASTER_TO_HOME))
        StartRamp(GAMMA_HOME_TO_MASTER, static_cast<float>(g_eMasterGamma));
}

void WiiSetGammaShutDown()
{
    g_eGammaState = GAMMA_SHUTDOWN;
    WiiUpdateGamma(0.0f);
}

void WiiUpdateGamma(float dt)
{
    VIGamma value = g_eLastSetGamma;
    switch (g_eGammaState) {
    case GAMMA_HOME:
    case GAMMA_SHUTDOWN:
        value = VI_GM_1_0;
        break;
    case GAMMA_MASTER:
        value = g_eMasterGamma;
        break;
    case GAMMA_HOME_TO_MASTER:
    case GAMMA_MASTER_TO_HOME:
        value = StepRamp(dt);
        break;
    }
    if (value != g_eLastSetGamma) {
        g_eLastSetGamma = value;
        // The new gamma is only pending until VIFlush hands it to the next retrace.
        VISetGamma(value);
        VIFlush();
    }
}
