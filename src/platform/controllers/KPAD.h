#pragma once

#include <cstdint>

#include "platform/controllers/WPAD.h"

// The processed-sample library over the remote library. Each read of a
// connected remote gives one sample of its state; the pointer position in it
// follows the script while the channel's pointer is enabled (KPADEnableDPD)
// and otherwise stays where it was. The script gives positions directly, so
// the smoothing parameters have nothing to tune and are accepted as they are.

struct KPADVec2 {
    float x, y;
};

struct KPADStatus {
    KPADVec2 pos;       // pointer, -1 .. 1 on each axis
    uint8_t devType;    // device type (WPAD.h)
    uint8_t dataFormat; // report format (WPAD.h)
    int8_t dpd_valid_fg; // > 0: `pos` is where the remote points now (its pointer is enabled)
};

// Clears every channel's pointer state: disabled, centred.
void KPADInit();

// Writes the newest samples first into `samples` (at most `length`) and
// returns how many: 1 for a connected remote, 0 otherwise.
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length);

// The callback runs once per probe of a connected remote (see WPAD.h);
// returns the one it replaces.
WPADSamplingCallback KPADSetSamplingCallback(int32_t chan, WPADSamplingCallback callback);

void KPADEnableDPD(int32_t chan);
void KPADDisableDPD(int32_t chan);

void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetHoriParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetDistParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetBtnRepeat(int32_t chan, float delaySeconds, float pulseSeconds);

namespace host_kpad {

bool IsDpdEnabled(int32_t chan);

} // namespace host_kpad
