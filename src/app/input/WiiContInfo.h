#pragma once

#include <cstdint>

#include "platform/controllers/KPAD.h"
#include "platform/controllers/WPAD.h"

// Per remote channel state of the controller back end. The console callbacks
// write only their channel's flags and counters; the main thread reads them
// at the next logic step.

enum EConnectionState : int32_t {
    eDisconnected = 0,
    eConnecting = 1, // waits 10 to 100 steps for the remote to settle
    eConnected = 2,
    eBusy = 3,       // a read failed or an extension is settling
};

inline constexpr int32_t kWiiRemoteChannels = 4;
inline constexpr bool IsWiiRemoteChannel(int32_t chan) { return chan >= 0 && chan < kWiiRemoteChannels; }
inline constexpr int32_t kKpadSamples = 16;

struct WiiContInfo {
    uint32_t type;            // device type of the last probe; kWPADDevNone while not ready
    int32_t status;           // probe status; -1 while not ready, -2 when a read failed
    bool lowBat;
    bool homeButton;          // HOME down in the last converted report
    bool homeButtonTriggered; // HOME held for two sampled steps (the HOME menu clears it)
    uint8_t expectedType;     // from the pad mode: 2 silences the nunchuk, 1 the classic sticks
    uint32_t connect_count;   // steps since the channel left eDisconnected
    EConnectionState cstate;
    bool extensionIsInitialising;
    bool RumbleIsOn;          // motor state last sent
    bool queueMiiLoad;
    uint16_t rumblePeriod[2]; // channels A and B, milliseconds
    uint16_t rumbleDuty[2];   // on-time per period, milliseconds
    uint16_t rumblePhase[2];  // milliseconds into the period
    uint32_t rumbleTicker;    // time base at the last rumble update; 0: none yet
    uint16_t lowBatCounter;
    uint8_t errorCounter;     // persistence of an error; each rendered frame raises it
    uint8_t infoCounter;      // steps an information request has been pending
    uint8_t uniqueID[6];
    uint8_t playerTemp;       // player locked to this remote; 255 none
    bool uniqueIDValid;
    uint8_t lastValidRead;    // history entry with the newest good report
    uint8_t clearedMask;      // logic buffers (1 << iToggle) filled from a cleared report
    bool haveValidRead;
    bool sampleArrived;
    uint8_t homeCounter1;     // sampled steps with HOME down, saturating
    uint8_t homeCounter2;     // steps without a sample
    bool kpadValid;
    WPADStatusEx history[2];
    KPADStatus Kpads[kKpadSamples]; // newest first
    WPADAccGravityUnit wunit;  // counts per g, remote
    WPADAccGravityUnit funit;  // counts per g, nunchuk
    float calibAccX, calibAccY, calibAccZ;
    float calibChuckAccX, calibChuckAccY, calibChuckAccZ;
    float calibChuckStickX, calibChuckStickY;
};

extern WiiContInfo WiimoteHW[kWiiRemoteChannels];
extern WPADInfo padInfoHW[kWiiRemoteChannels];
extern bool g_bGetInfoInProgress[kWiiRemoteChannels];
extern bool g_fDoKpadReads;

// Connected or busy: a remote is there, settled or not.
inline bool WiiChannelPresent(const WiiContInfo& c) { return c.cstate == eConnected || c.cstate == eBusy; }

// The channel's report and extension have settled.
inline bool WiiChannelSettled(const WiiContInfo& c)
{
    return c.connect_count >= 10 && !c.extensionIsInitialising;
}

// Zeroes every channel: no device, nothing expected, no lock.
void InitWiiContInfo();

// Stops the rumble timing of both channels of every remote; the motors stop
// at the next step.
void GameStopAllWiimoteRumbling();
// Stops the motor of every present remote at once.
void WiimoteStopAllPadMotors();
// Turns reading of the processed samples (pointer) on or off; they are
// also read while the game has its pointers on (GameSetWiimotePointersOn).
void EnableKpadReading(bool on);
