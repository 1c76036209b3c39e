/*
 * Keeps one record per remote channel and brings it into line with the input script when that
 * channel is probed. Setters and requests store into the shared s_lib; Deliver, reached through
 * WPADProbe, turns them and the script's changes into callbacks and connection state. Reads take
 * their values from the script but depend on the `connected` flag, so a remote has to be found by
 * a probe before WPADRead reports it. Nothing connects until WPADInit or WPADSetAcceptConnection
 * allows it.
 */
#include "platform/controllers/WPAD.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace {

struct Channel {
    WPADConnectCallback connectCallback;
    WPADExtensionCallback extensionCallback;
    WPADSamplingCallback samplingCallback;
    bool connected;
    uint8_t type;             // the attached device, kWPADDevInitialising while one settles
    bool extensionPending;    // reported initialising; the device follows at the next probe
    bool disconnectPending;   // sent away; the callback is owed
    uint32_t followedLine;    // script line of the connection
    uint32_t sentAwayLine;    // the line it was sent away on; 0 none
    bool motorOn;
    uint32_t dpdMode;
    uint32_t dataFormat;
    // Written during a later probe, so the caller's record must stay alive until the request
    // completes or the remote is dropped.
    WPADInfo* infoOut;        // a pending information request
    WPADCallback infoCallback;
    bool infoPending;
    WPADCallback dpdCallback; // a pending pointer-mode completion
};

struct Library {
    bool setUp;
    bool accept;
    bool delivering; // inside a probe's callbacks
    WPADSyncCallback syncCallback;
    WPADSyncCallback clearCallback;
    Channel channels[kWPADChannels];
};

Library s_lib{};

bool ValidChannel(int32_t chan) { return chan >= 0 && chan < kWPADChannels; }

const InputScriptState* ScriptState(int32_t chan) { return host_input::CurrentState(InputScriptRemote(chan)); }

uint8_t FormatDevice(uint32_t format)
{
    switch (format) {
    case kWPADFormatNunchuk:
    case kWPADFormatNunchukPointer:
        return kWPADDevNunchuk;
    case kWPADFormatClassic:
    case kWPADFormatClassicPointer:
        return kWPADDevClassic;
    // Any other format, including the 0 left by WPADInit, counts as the plain remote.
    default:
        return kWPADDevRemote;
    }
}

// Ends a connection but keeps what outlives it: the callbacks set by the game, the data format and
// the pointer mode. Requests still pending are discarded without running their callbacks.
void Drop(Channel& c)
{
    c.connected = false;
    c.type = kWPADDevNone;
    c.extensionPending = false;
    c.motorOn = false;
    c.infoPending = false;
    c.dpdCallback = nullptr;
}

// Brings the channel up to the script's current line and runs what the
// console would have called since the last probe.
void Deliver(int32_t chan)
{
    Channel& c = s_lib.channels[chan];
    if (c.infoPending) {
        // Cleared before the callback runs, so a new request made inside it is kept for the next
        // probe.
        c.infoPending = false;
        const InputScriptState* state = ScriptState(chan);
        c.infoOut->lowBattery = state != nullptr && state->lowBattery ? 1u : 0u;
        if (c.infoCallback != nullptr)
            c.infoCallback(chan, kWPADOk);
    }
    if (c.dpdCallback != nullptr) {
        const WPADCallback callback = c.dpdCallback;
        // Cleared first for the same reason: the callback may itself call WPADControlDpd.
        c.dpdCallback = nullptr;
        callback(chan, kWPADOk);
    }

    const InputScriptState* state = ScriptState(chan);
    const bool wanted = state != nullptr && state->present && state->line != c.sentAwayLine;
    // Two ways in: WPADDisconnect has already dropped the remote and only the callback is owed, or
    // the script no longer has a remote that is still marked connected.
    if (c.disconnectPending || (c.connected && !wanted)) {
        c.disconnectPending = false;
        const bool wasConnected = c.connected;
        Drop(c);
        if (c.connectCallback != nullptr)
            c.connectCallback(chan, kWPADNoController);
        // After WPADDisconnect `wasConnected` is false, so control goes on, and a remote already
        // on a new script line connects in this same probe.
        if (wasConnected)
            return; // a remote that leaves does not come back in the same probe
    }
    // `accept` gates new connections only; a remote already connected is still followed below.
    if (!c.connected && wanted && s_lib.accept) {
        c.connected = true;
        // The device is adopted at once, so an extension present from the start causes no
        // extension callback and no initialising step.
        c.type = state->device;
        c.followedLine = state->line;
        c.sentAwayLine = 0;
        if (c.connectCallback != nullptr)
            c.connectCallback(chan, kWPADOk);
    } else if (c.connected) {
        // Still connected here means `wanted` held, so `state` is not null. The line is kept for
        // WPADDisconnect to record.
        c.followedLine = state->line;
        // When type 0 meets script device 1, the first probe sets the flag and reports 255; the
        // second enters because of the flag, clears it and reports 1. If the script changes in
        // between, the second reports the newest device.
        if (c.extensionPending || state->device != c.type) {
            c.extensionPending = !c.extensionPending;
            c.type = c.extensionPending ? kWPADDevInitialising : state->device;
            if (c.extensionCallback != nullptr)
                c.extensionCallback(chan, c.type);
        }
    }
    // Tested again because a callback above may have called WPADDisconnect.
    if (c.connected && c.samplingCallback != nullptr)
        c.samplingCallback(chan);
}

} // namespace

void WPADInit()
{
    s_lib = Library{};
    s_lib.setUp = true;
    s_lib.accept = true;
    // A zeroed type would read as kWPADDevRemote, so "none" has to be set explicitly.
    for (Channel& c : s_lib.channels)
        c.type = kWPADDevNone;
}

int32_t WPADGetStatus() { return s_lib.setUp ? kWPADStatusSetUp : kWPADStatusDown; }

WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback)
{
    // Null is returned both for a bad channel and when no callback was set before.
    if (!ValidChannel(chan))
        return nullptr;
    return std::exchange(s_lib.channels[chan].connectCallback, callback);
}

WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback)
{
    if (!ValidChannel(chan))
        return nullptr;
    return std::exchange(s_lib.channels[chan].extensionCallback, callback);
}

WPADSyncCallback WPADSetSyncDeviceCallback(WPADSyncCallback callback)
{
    return std::exchange(s_lib.syncCallback, callback);
}

WPADSyncCallback WPADSetClearDeviceCallback(WPADSyncCallback callback)
{
    return std::exchange(s_lib.clearCallback, callback);
}

bool WPADStartSyncDevice() { return false; }

bool WPADStartClearDevice() { return false; }

int32_t WPADProbe(int32_t chan, uint32_t* type)
{
    if (!ValidChannel(chan)) {
        *type = kWPADDevNone;
        return kWPADNoController;
    }
    // The flag covers the whole library: a callback that probes a different channel also gets just
    // its stored state, and that channel's callbacks wait for a later probe.
    if (!s_lib.delivering) {
        s_lib.delivering = true;
        Deliver(chan);
        s_lib.delivering = false;
    }
    const Channel& c = s_lib.channels[chan];
    *type = c.connected ? c.type : kWPADDevNone;
    if (!c.connected)
        return kWPADNoController;
    return c.type == kWPADDevInitialising ? kWPADBusy : kWPADOk;
}

void WPADRead(int32_t chan, WPADStatusEx* status)
{
    *status = WPADStatusEx{};
    const InputScriptState* state = host_wpad::ConnectedState(chan);
    if (state == nullptr) {
        status->dev = kWPADDevNone;
        status->err = kWPADNoController;
        return;
    }
    const Channel& c = s_lib.channels[chan];
    // The format decides this, not the attached device: with a nunchuk attached and
    // kWPADFormatRemote set, `dev` is kWPADDevRemote and the stick stays zero. An initialising
    // extension (255) matches no format, so it gives no data either.
    status->dev = FormatDevice(c.dataFormat);
    status->err = kWPADOk;
    status->button = state->buttons;
    memcpy(status->acc, state->acc, sizeof status->acc);
    // Extension data only when the format carries the device that is there.
    if (status->dev != c.type)
        return;
    if (c.type == kWPADDevNunchuk) {
        for (int i = 0; i < 2; ++i)
            status->nunchukStick[i] = static_cast<int8_t>(state->stick[i]);
    } else if (c.type == kWPADDevClassic) {
        status->classicButton = state->extButtons;
        memcpy(status->classicStickL, state->stick, sizeof status->classicStickL);
        memcpy(status->classicStickR, state->stick2, sizeof status->classicStickR);
    }
}

void WPADGetAddress(int32_t chan, uint8_t address[6])
{
    memset(address, 0, 6);
    const InputScriptState* state = host_wpad::ConnectedState(chan);
    if (state == nullptr)
        return;
    // A locally administered address that names the script's remote.
    address[0] = 0x02;
    address[5] = state->id;
}

int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback)
{
    if (!ValidChannel(chan) || !s_lib.channels[chan].connected)
        return kWPADNoController;
    Channel& c = s_lib.channels[chan];
    // There is one slot per channel: a second request before the next probe replaces the first,
    // whose callback then does not run.
    c.infoOut = info;
    c.infoCallback = callback;
    c.infoPending = true;
    return kWPADOk;
}

void WPADControlMotor(int32_t chan, uint32_t command)
{
    // Any command other than kWPADMotorRumble stops the motor; without a remote the command is
    // ignored.
    if (ValidChannel(chan) && s_lib.channels[chan].connected)
        s_lib.channels[chan].motorOn = command == kWPADMotorRumble;
}

int32_t WPADControlDpd(int32_t chan, uint32_t mode, WPADCallback callback)
{
    if (!ValidChannel(chan))
        return kWPADNoController;
    // Unlike WPADGetInfoAsync this needs no connected remote; the mode takes effect in the record
    // at once and only the callback waits.
    s_lib.channels[chan].dpdMode = mode;
    s_lib.channels[chan].dpdCallback = callback;
    return kWPADOk;
}

void WPADSetDataFormat(int32_t chan, uint32_t format)
{
    if (ValidChannel(chan))
        s_lib.channels[chan].dataFormat = format;
}

void WPADDisconnect(int32_t chan)
{
    if (!ValidChannel(chan) || !s_lib.channels[chan].connected)
        return;
    Channel& c = s_lib.channels[chan];
    // Marks this line as refused, so that Deliver does not reconnect the remote while it applies.
    // The channel reads as disconnected at once, but the connect callback waits for the next
    // probe.
    c.sentAwayLine = c.followedLine;
    Drop(c);
    c.disconnectPending = true;
}

void WPADSetAcceptConnection(bool accept) { s_lib.accept = accept; }

void WPADGetAccGravityUnit(int32_t, uint32_t, WPADAccGravityUnit* unit)
{
    *unit = WPADAccGravityUnit{kWPADAccCountsPerG, kWPADAccCountsPerG, kWPADAccCountsPerG};
}

void WPADClampStick(int32_t, WPADStatusEx* status, uint32_t)
{
    // Generic because nunchuk axes are int8_t and classic ones int16_t; each limit (75 and 322)
    // fits its type, so the cast loses nothing.
    auto clamp = [](auto& axis, int limit) {
        if (axis > limit)
            axis = static_cast<std::remove_reference_t<decltype(axis)>>(limit);
        else if (axis < -limit)
            axis = static_cast<std::remove_reference_t<decltype(axis)>>(-limit);
    };
    // Both devices' sticks are clamped whatever `dev` says; the axes WPADRead left at zero are
    // unaffected.
    for (int i = 0; i < 2; ++i) {
        clamp(status->nunchukStick[i], kWPADNunchukStickFullScale);
        clamp(status->classicStickL[i], kWPADClassicStickFullScale);
        clamp(status->classicStickR[i], kWPADClassicStickFullScale);
    }
}

namespace host_wpad {

ChannelView GetChannel(int32_t chan)
{
    if (!ValidChannel(chan))
        return ChannelView{false, kWPADDevNone, false, kWPADDpdOff, 0};
    const Channel& c = s_lib.channels[chan];
    // Pointer mode and format are given even without a remote, since they outlast a connection.
    return ChannelView{c.connected, c.connected ? c.type : kWPADDevNone, c.motorOn, c.dpdMode, c.dataFormat};
}

bool IsAcceptingConnections() { return s_lib.accept; }

const InputScriptState* ConnectedState(int32_t chan)
{
    // A non-null result therefore also proves the channel number valid, which WPADRead relies on
    // before it indexes the channels.
    if (!ValidChannel(chan) || !s_lib.channels[chan].connected)
        return nullptr;
    const InputScriptState* state = ScriptState(chan);
    // The script may have moved on to "off" since the last probe; the remote
    // reads as idle until the probe notices.
    static const InputScriptState kIdle{};
    return state != nullptr && state->present ? state : &kIdle;
}

WPADSamplingCallback SetSamplingCallback(int32_t chan, WPADSamplingCallback callback)
{
    if (!ValidChannel(chan))
        return nullptr;
    return std::exchange(s_lib.channels[chan].samplingCallback, callback);
}

} // namespace host_wpad
