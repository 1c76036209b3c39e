/*
 * Copies the script's state for each port into pad records and, in a separate call, limits their
 * stick axes. Nothing is kept between calls: PADRead rebuilds each record, so PADClamp has to run
 * after it on the same array.
 */
#include "platform/controllers/PAD.h"

#include "platform/controllers/InputScript.h"

namespace {

int8_t Clamp(int8_t axis)
{
    if (axis > kPADStickFullScale)
        return kPADStickFullScale;
    // The limits are symmetric: -128 becomes -75, and 100 becomes 75.
    if (axis < -kPADStickFullScale)
        return static_cast<int8_t>(-kPADStickFullScale);
    return axis;
}

} // namespace

void PADInit() {}

void PADRead(PADStatus status[kPADPorts])
{
    for (int32_t port = 0; port < kPADPorts; ++port) {
        PADStatus& pad = status[port];
        // Clearing first gives an empty port its zeroes, and covers analogA and analogB, which are
        // not filled below.
        pad = PADStatus{};
        const InputScriptState* state = host_input::CurrentState(InputScriptPad(port));
        if (state == nullptr || !state->present) {
            pad.err = kPADErrNoController;
            continue;
        }
        pad.button = state->buttons;
        pad.stickX = static_cast<int8_t>(state->stick[0]);
        pad.stickY = static_cast<int8_t>(state->stick[1]);
        pad.cStickX = static_cast<int8_t>(state->stick2[0]);
        pad.cStickY = static_cast<int8_t>(state->stick2[1]);
        pad.triggerL = state->triggers[0];
        pad.triggerR = state->triggers[1];
        pad.err = kPADErrNone;
    }
}

void PADClamp(PADStatus status[kPADPorts])
{
    for (int32_t port = 0; port < kPADPorts; ++port) {
        PADStatus& pad = status[port];
        pad.stickX = Clamp(pad.stickX);
        pad.stickY = Clamp(pad.stickY);
        pad.cStickX = Clamp(pad.cStickX);
        pad.cStickY = Clamp(pad.cStickY);
    }
}

bool PADReset(uint32_t) { return true; }

bool PADRecalibrate(uint32_t) { return true; }
