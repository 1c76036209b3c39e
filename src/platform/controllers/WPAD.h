#pragma once

#include <cstdint>

#include "platform/controllers/InputScript.h"

// The remote library over the input script (InputScript.h). Four channels;
// a remote is connected on a channel while the script has it there, the
// library accepts connections, and the game has not sent it away since its
// last script line.
//
// Callbacks run inside WPADProbe of their channel, on the calling thread:
// first the completions of requests made before this probe (information,
// pointer mode), then connection and extension changes, then the sampling
// callback, once per probe while connected. A callback that probes again
// gets the state without a second round of callbacks.
//
// An extension change is reported over two probes: the first reports the
// extension as initialising (type 255, status busy, extension callback with
// 255), the next the new device.

// Device types (WPADProbe, extension callback, report's device byte).
inline constexpr uint8_t kWPADDevRemote = 0;
inline constexpr uint8_t kWPADDevNunchuk = 1;
inline constexpr uint8_t kWPADDevClassic = 2;
inline constexpr uint8_t kWPADDevUnknown1 = 251; // extensions this game does not know
inline constexpr uint8_t kWPADDevUnknown2 = 252;
inline constexpr uint8_t kWPADDevNone = 253;
inline constexpr uint8_t kWPADDevInitialising = 255;

// Probe status and request results.
inline constexpr int32_t kWPADOk = 0;
inline constexpr int32_t kWPADNoController = -1;
inline constexpr int32_t kWPADBusy = -2;

// Library status (WPADGetStatus).
inline constexpr int32_t kWPADStatusDown = 0;
inline constexpr int32_t kWPADStatusSetUp = 3;

// Remote button word; the nunchuk's Z and C arrive in it too.
inline constexpr uint16_t kWPADButtonLeft = 0x0001;
inline constexpr uint16_t kWPADButtonRight = 0x0002;
inline constexpr uint16_t kWPADButtonDown = 0x0004;
inline constexpr uint16_t kWPADButtonUp = 0x0008;
inline constexpr uint16_t kWPADButtonPlus = 0x0010;
inline constexpr uint16_t kWPADButton2 = 0x0100;
inline constexpr uint16_t kWPADButton1 = 0x0200;
inline constexpr uint16_t kWPADButtonB = 0x0400;
inline constexpr uint16_t kWPADButtonA = 0x0800;
inline constexpr uint16_t kWPADButtonMinus = 0x1000;
inline constexpr uint16_t kWPADButtonZ = 0x2000;
inline constexpr uint16_t kWPADButtonC = 0x4000;
inline constexpr uint16_t kWPADButtonHome = 0x8000;

// Classic controller button word.
inline constexpr uint16_t kWPADClassicUp = 0x0001;
inline constexpr uint16_t kWPADClassicLeft = 0x0002;
inline constexpr uint16_t kWPADClassicZR = 0x0004;
inline constexpr uint16_t kWPADClassicX = 0x0008;
inline constexpr uint16_t kWPADClassicA = 0x0010;
inline constexpr uint16_t kWPADClassicY = 0x0020;
inline constexpr uint16_t kWPADClassicB = 0x0040;
inline constexpr uint16_t kWPADClassicZL = 0x0080;
inline constexpr uint16_t kWPADClassicR = 0x0200;
inline constexpr uint16_t kWPADClassicPlus = 0x0400;
inline constexpr uint16_t kWPADClassicHome = 0x0800;
inline constexpr uint16_t kWPADClassicMinus = 0x1000;
inline constexpr uint16_t kWPADClassicL = 0x2000;
inline constexpr uint16_t kWPADClassicDown = 0x4000;
inline constexpr uint16_t kWPADClassicRight = 0x8000;

// Report formats (WPADSetDataFormat): what a raw report carries.
inline constexpr uint32_t kWPADFormatRemote = 1; // remote buttons and acceleration
inline constexpr uint32_t kWPADFormatRemotePointer = 2; // the same with the pointer sensor
inline constexpr uint32_t kWPADFormatNunchuk = 4; // plus the nunchuk
inline constexpr uint32_t kWPADFormatNunchukPointer = 5;
inline constexpr uint32_t kWPADFormatClassic = 7; // plus the classic controller
inline constexpr uint32_t kWPADFormatClassicPointer = 8;

// Pointer sensor modes (WPADControlDpd).
inline constexpr uint32_t kWPADDpdOff = 0;
inline constexpr uint32_t kWPADDpdStandard = 1;
inline constexpr uint32_t kWPADDpdExtended = 3;

inline constexpr uint32_t kWPADMotorStop = 0;
inline constexpr uint32_t kWPADMotorRumble = 1;

// Units of the counts in a report. A stick's full deflection is its full
// scale; the stick clamp keeps each axis within it.
inline constexpr int16_t kWPADAccCountsPerG = 100;
inline constexpr int16_t kWPADNunchukStickFullScale = 75;
inline constexpr int16_t kWPADClassicStickFullScale = 322;

// One raw report.
struct WPADStatusEx {
    uint16_t button;
    int16_t acc[3];         // remote, counts
    int16_t nunchukAcc[3];  // counts
    int8_t nunchukStick[2]; // counts
    uint16_t classicButton;
    int16_t classicStickL[2];
    int16_t classicStickR[2];
    uint8_t dev; // the device the report's format carries
    int8_t err;  // kWPADOk, or kWPADNoController
};

struct WPADInfo {
    uint32_t lowBattery; // non-zero: the battery is low
};

struct WPADAccGravityUnit {
    int16_t x, y, z; // counts per g
};

inline constexpr uint32_t kWPADAccUnitRemote = 0;
inline constexpr uint32_t kWPADAccUnitNunchuk = 1;

using WPADConnectCallback = void (*)(int32_t chan, int32_t result);
using WPADExtensionCallback = void (*)(int32_t chan, int32_t type);
using WPADCallback = void (*)(int32_t chan, int32_t result);
using WPADSamplingCallback = void (*)(int32_t chan);
using WPADSyncCallback = void (*)(int32_t event);

inline constexpr int32_t kWPADChannels = 4;

// Sets the library up (again): no remote connected, connections accepted,
// motors stopped, no callbacks, formats and pointer modes cleared.
void WPADInit();
int32_t WPADGetStatus();

// Each returns the callback it replaces.
WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback);
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback);
WPADSyncCallback WPADSetSyncDeviceCallback(WPADSyncCallback callback);
WPADSyncCallback WPADSetClearDeviceCallback(WPADSyncCallback callback);

// Pairing and clearing need the console's sync button, which the host does
// not have: these start nothing and return false.
bool WPADStartSyncDevice();
bool WPADStartClearDevice();

// Delivers the channel's callbacks, then reports its status and device type
// (kWPADDevNone when none).
int32_t WPADProbe(int32_t chan, uint32_t* type);

// The newest report; a channel without a remote gives zeroes with err
// kWPADNoController and dev kWPADDevNone.
void WPADRead(int32_t chan, WPADStatusEx* status);

// The remote's 6-byte address; zeroes without a remote.
void WPADGetAddress(int32_t chan, uint8_t address[6]);

// Fills `info` and calls `callback` with kWPADOk at the next probe of the
// channel. Without a remote: kWPADNoController at once, and no callback.
int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback);

void WPADControlMotor(int32_t chan, uint32_t command);

// Sets the pointer sensor mode; `callback` (may be null) gets kWPADOk at the
// next probe.
int32_t WPADControlDpd(int32_t chan, uint32_t mode, WPADCallback callback);

void WPADSetDataFormat(int32_t chan, uint32_t format);

// Sends the remote away; it comes back at its next script line.
void WPADDisconnect(int32_t chan);

void WPADSetAcceptConnection(bool accept);

void WPADGetAccGravityUnit(int32_t chan, uint32_t kind, WPADAccGravityUnit* unit);

// Keeps each stick axis of the report within its full scale; `kind` (the
// console's clamp shape) is accepted and every kind clamps per axis.
void WPADClampStick(int32_t chan, WPADStatusEx* status, uint32_t kind);

namespace host_wpad {

// What the library has told the hardware, for tests and the processed-sample
// library.
struct ChannelView {
    bool connected;
    uint8_t deviceType; // kWPADDevNone when not connected
    bool motorOn;
    uint32_t dpdMode;
    uint32_t dataFormat;
};
ChannelView GetChannel(int32_t chan);
bool IsAcceptingConnections();

// The script line a connected remote follows; null when none is connected.
const InputScriptState* ConnectedState(int32_t chan);

// The processed-sample library's sampling callback; returns the previous one.
WPADSamplingCallback SetSamplingCallback(int32_t chan, WPADSamplingCallback callback);

} // namespace host_wpad
