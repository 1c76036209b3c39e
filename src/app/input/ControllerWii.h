#pragma once

#include <cstdint>

#include "app/input/VrnController.h"
#include "app/input/WiiContInfo.h"

struct Pad;

// A controller on one remote channel: each logic step it probes the channel,
// follows the remote through the connection states, reads the raw report and
// the processed samples, converts whatever is attached (the remote alone held
// sideways, with a nunchuk, the classic controller, or a GameCube pad on the
// same port while no remote is there) into 46 physical inputs, drives the
// rumble motor by pulse-width modulation, and reports disconnection and low
// battery. Program-driven controllers (slots 4 and up) skip the device.
class ControllerWii : public VrnController {
public:
    explicit ControllerWii(int32_t slot);

    void Update(uint32_t step, uint32_t frame) override;
    void PerFrameUpdate() override;
    void SetRumble(float level, eVirtualInputs channel) override;
    bool IsMotionControlled() override { return false; }

    // Sets the device the game expects, the sideways D-pad and the swapped
    // button layout; a change releases the inputs it remaps.
    void SetPadMode(uint8_t expectedType, uint8_t dPadRotation, bool swapped);

    // --- Assignment and connection policy (ControllerWii_Assignment.cpp) ---

    // 0: no joining; 1: join mode; 2 and up: join mode with player locks,
    // keeping that many players.
    static void AllowJoiners(uint8_t joiners) { ms_yAllowJoiners = joiners; }
    // Marks `channel` as in play (or not) for `player`; in lock modes also
    // records it as the player's channel and locks the player to its remote.
    static void CharSelFudge(int32_t player, int32_t channel, bool on);
    // The channel of `player` in lock modes (-2 when it has none), else `fallback`.
    static int32_t GetPadFromPlayer(int32_t player, int32_t fallback);
    // Re-matches locked players with the remotes that carry their addresses.
    static void MissingCoffeeError();
    // Disconnects surplus remotes and tells the console whether to accept
    // more; after every input manager update.
    static void HandleConnections();

    // --- Console callbacks; each writes only its channel's state ---
    static void ConnectCallback(int32_t chan, int32_t result);
    static void ExtensionCallback(int32_t chan, int32_t type);
    static void SamplingCallback(int32_t chan);
    static void PadInfoCallback(int32_t chan, int32_t result);
    static void SyncCallback(int32_t event);
    static void ClearCallback(int32_t event);

    // Turns avatar loading on; remotes that connected meanwhile load theirs now.
    static void EnableMiiDownload(bool on);

    // Conversion rules, exposed for their tests.
    // Integer stick dead zone and scaling: raw counts to -255 .. 255.
    static int32_t StickRule(int32_t raw, int32_t preScale);
    // Remote alone, held sideways: acceleration in g to steering -1 .. 1.
    static float UpdateMotionSteering(float x, float y, float z);
    // Remote with a nunchuk: acceleration in g to steering -1 .. 1.
    static float CalcTiltSteer(float x, float y, float z);

    // Physical inputs.
    enum Slot : int32_t {
        kSlotL = 1, kSlotZL = 2, kSlotR = 3, kSlotZR = 4,
        kSlotPadX = 5, kSlotPadY = 6,
        kSlotPadUp = 7, kSlotPadDown = 8, kSlotPadLeft = 9, kSlotPadRight = 10,
        kSlotStickX = 11, kSlotStickY = 12, kSlotStick2X = 13, kSlotStick2Y = 14,
        kSlotPlus = 15, kSlotMinus = 16, kSlot1 = 17, kSlot2 = 18, kSlotZ = 19,
        kSlotA = 20, kSlotB = 21, kSlotC = 22,
        kSlotTiltX = 23, kSlotTiltY = 24, kSlotAccX = 25, kSlotAccY = 26, kSlotAccZ = 27,
        kSlotStickUp = 28, kSlotStickDown = 29, kSlotStickLeft = 30, kSlotStickRight = 31,
        kSlotCount = 46,
    };

    static uint8_t ms_yAllowJoiners;
    static bool ms_fNoDisconnect; // the HOME menu is up: keep every remote, accept new ones
    static bool ms_fMiisEnabled;
    static bool ms_fSyncedFlag;

    uint8_t m_nHWID;        // remote channel; equals the slot
    uint8_t m_yDPadRot = 0; // 1: the remote is held sideways
    bool m_fBonkers = false; // the swapped button layout

private:
    bool IsDevice() const { return !bAIController && m_nHWID < kWiiRemoteChannels; }
    void UpdateConnection(WiiContInfo& c);
    bool TickRumble(WiiContInfo& c);
    void UpdateErrors(WiiContInfo& c);
    void MapSwappableButtons();
    // The GameCube pad on this port, while it drives the controller: no
    // remote on the channel and the pad answering.
    const Pad* GameCubePad(const WiiContInfo& c) const;

    // Conversion into the current logic buffer (ControllerWii_Convert.cpp).
    void ConvertPadData(WiiContInfo& c);
    void ConvertGameCubePad(const Pad& pad, float* slots);
    void ConvertCore(WiiContInfo& c, const WPADStatusEx& report, float* slots);
    void ConvertNunchuk(WiiContInfo& c, WPADStatusEx& report, float* slots);
    void ConvertClassic(WiiContInfo& c, WPADStatusEx& report, float* slots);
};

// Forgets the channel's good report, as when it is no longer trusted.
void WiiDiscardReport(WiiContInfo& c);
// Pointer mode and report format for a device of `type` on `chan`.
void WiiApplyPointerAndFormat(int32_t chan, uint32_t type);
