/*
 * Turns the state of a connected remote into at most one processed sample per read. A record per
 * channel holds the pointer's enabled flag and last position; enabling and disabling just set the
 * flag, and the next read acts on it. Connection and device state come from host_wpad.
 */
#include "platform/controllers/KPAD.h"

namespace {

struct Pointer {
    bool dpdEnabled;
    KPADVec2 pos; // the last position seen while enabled
};

Pointer s_pointers[kWPADChannels]{};

bool ValidChannel(int32_t chan) { return chan >= 0 && chan < kWPADChannels; }

} // namespace

void KPADInit()
{
    for (Pointer& pointer : s_pointers)
        pointer = Pointer{};
}

int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length)
{
    const InputScriptState* state = host_wpad::ConnectedState(chan);
    // ConnectedState gives null for a channel out of range, so past this check `chan` is a valid
    // index into s_pointers.
    if (state == nullptr || length == 0)
        return 0;
    Pointer& pointer = s_pointers[chan];
    // While disabled, the stored position is left alone, so reads repeat it with dpd_valid_fg 0.
    if (pointer.dpdEnabled)
        pointer.pos = KPADVec2{state->pointer[0], state->pointer[1]};
    const host_wpad::ChannelView view = host_wpad::GetChannel(chan);
    samples[0] = KPADStatus{pointer.pos, view.deviceType, static_cast<uint8_t>(view.dataFormat),
                            static_cast<int8_t>(pointer.dpdEnabled ? 1 : 0)};
    return 1;
}

WPADSamplingCallback KPADSetSamplingCallback(int32_t chan, WPADSamplingCallback callback)
{
    return host_wpad::SetSamplingCallback(chan, callback);
}

void KPADEnableDPD(int32_t chan)
{
    if (ValidChannel(chan))
        s_pointers[chan].dpdEnabled = true;
}

void KPADDisableDPD(int32_t chan)
{
    if (ValidChannel(chan))
        s_pointers[chan].dpdEnabled = false;
}

void KPADSetPosParam(int32_t, float, float) {}
void KPADSetHoriParam(int32_t, float, float) {}
void KPADSetDistParam(int32_t, float, float) {}
void KPADSetAccParam(int32_t, float, float) {}
void KPADSetBtnRepeat(int32_t, float, float) {}

namespace host_kpad {

bool IsDpdEnabled(int32_t chan) { return ValidChannel(chan) && s_pointers[chan].dpdEnabled; }

} // namespace host_kpad
