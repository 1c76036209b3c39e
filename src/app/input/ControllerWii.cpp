/*
 * Turns each Wii Remote channel's state into a controller's physical inputs and looks after its
 * connection, battery, rumble and errors. The library's callbacks leave their news in the
 * per-channel arrays, chiefly WiimoteHW, and Update picks it up. Each step Update probes and reads
 * the channel, advances the connection state, switches the motor, converts the report and raises
 * errors, and only then lets the base class run. PerFrameUpdate ages the error counter by rendered
 * frames, not steps. InitWiiContInfo puts the shared arrays into their idle state.
 */
#include "app/input/ControllerWii.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/input/WiiInputHost.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/OSClock.h"

WiiContInfo WiimoteHW[kWiiRemoteChannels];
// WPADGetInfoAsync fills these after the call has returned, so they need static storage. The flag
// below marks a request under way and keeps UpdateConnection from starting another into the same
// buffer.
WPADInfo padInfoHW[kWiiRemoteChannels];
bool g_bGetInfoInProgress[kWiiRemoteChannels];
bool g_fDoKpadReads = false;

uint8_t ControllerWii::ms_yAllowJoiners = 0;
bool ControllerWii::ms_fNoDisconnect = false;
bool ControllerWii::ms_fMiisEnabled = true;
bool ControllerWii::ms_fSyncedFlag = false;

namespace {

// A remote must stay ready this many steps before it counts as connected,
// and is taken anyway after the longer wait even if it never settles.
constexpr uint32_t kSettleSteps = 10;
constexpr uint32_t kMaxConnectingSteps = 100;
// Steps an information request may stay unanswered.
constexpr uint8_t kInfoTimeoutSteps = 51;
// Each remote's battery is asked for every 2048 steps, the four channels
// 512 steps apart.
constexpr uint16_t kBatteryPollMask = 0x7FF;
constexpr uint16_t kBatteryPollStagger = 512;
// Steps without a sample before the sampling callback is registered again.
constexpr uint8_t kSamplingWatchdog = 255;
// Sampled steps HOME must be held.
constexpr uint8_t kHomeSamples = 2;

// Rumble pulse-width modulation, milliseconds: channel A's period runs from
// 50 to 90 with 20 % to 50 % on, channel B's is 100 with 0 % to 100 % on.
constexpr float PERIOD_A_MIN = 50.0f, PERIOD_A_MAX = 90.0f, DUTY_A_MIN = 0.2f, DUTY_A_MAX = 0.5f;
// Both ends of the period are equal, so a level changes only channel B's on time.
constexpr float PERIOD_B_MIN = 100.0f, PERIOD_B_MAX = 100.0f, DUTY_B_MIN = 0.0f, DUTY_B_MAX = 1.0f;
constexpr uint32_t kTicksPerMillisecond = OS_TIMER_CLOCK / 1000;

constexpr uint8_t kNeverInhibitedSlots[] = {0, 23, 24, 25, 26, 27, 11, 12, 13, 14, 0xFF};
constexpr uint32_t kFirstUnusedSlot = 32;

struct Mapping {
    eVirtualInputs vi;
    int32_t slot;
};
// Accept, back, 3 and 4 are left out because MapSwappableButtons fills them in. The positional
// buttons here ignore the swap: EVI_ButtonBottom stays on A in both layouts.
constexpr Mapping kMappings[] = {
    {EVI_LeftShoulderTop, ControllerWii::kSlotL},        {EVI_LeftShoulderBottom, ControllerWii::kSlotZL},
    {EVI_RightShoulderTop, ControllerWii::kSlotR},       {EVI_RightShoulderBottom, ControllerWii::kSlotZR},
    {EVI_LeftPadX, ControllerWii::kSlotPadX},            {EVI_LeftPadY, ControllerWii::kSlotPadY},
    {EVI_LeftStickX, ControllerWii::kSlotStickX},        {EVI_LeftStickY, ControllerWii::kSlotStickY},
    {EVI_RightStickX, ControllerWii::kSlotStick2X},      {EVI_RightStickY, ControllerWii::kSlotStick2Y},
    {EVI_LeftStickUp, ControllerWii::kSlotStickUp},      {EVI_LeftStickDown, ControllerWii::kSlotStickDown},
    {EVI_LeftStickLeft, ControllerWii::kSlotStickLeft},  {EVI_LeftStickRight, ControllerWii::kSlotStickRight},
    {EVI_ButtonLeftStick, ControllerWii::kSlotC},        {EVI_ButtonRightStick, ControllerWii::kSlotZ},
    {EVI_PadUp, ControllerWii::kSlotPadUp},              {EVI_PadDown, ControllerWii::kSlotPadDown},
    {EVI_PadLeft, ControllerWii::kSlotPadLeft},          {EVI_PadRight, ControllerWii::kSlotPadRight},
    {EVI_ButtonStart, ControllerWii::kSlotPlus},         {EVI_TiltAxisX, ControllerWii::kSlotTiltX},
    {EVI_TiltAxisY, ControllerWii::kSlotTiltY},          {EVI_AccX, ControllerWii::kSlotAccX},
    {EVI_AccY, ControllerWii::kSlotAccY},                {EVI_AccZ, ControllerWii::kSlotAccZ},
    {EVI_ButtonTop, ControllerWii::kSlot2},              {EVI_ButtonBottom, ControllerWii::kSlotA},
    {EVI_ButtonLeft, ControllerWii::kSlot1},             {EVI_ButtonRight, ControllerWii::kSlotB},
    {EVI_ButtonCancel, ControllerWii::kSlotMinus},
};

// The four inputs the swapped layout moves: normal slot, swapped slot.
struct SwappableMapping {
    eVirtualInputs vi;
    int32_t normal;
    int32_t swapped;
};
// Each column uses A, B, 1 and 2 once, so no button serves two of these inputs in either layout.
// Keep that when changing a row.
constexpr SwappableMapping kSwappable[] = {
    {EVI_ButtonAccept, ControllerWii::kSlotA, ControllerWii::kSlot2},
    {EVI_ButtonBack, ControllerWii::kSlotB, ControllerWii::kSlot1},
    {EVI_Button3, ControllerWii::kSlot1, ControllerWii::kSlotA},
    {EVI_Button4, ControllerWii::kSlot2, ControllerWii::kSlotB},
};

// The inputs the sideways D-pad remaps.
constexpr eVirtualInputs kRotatable[] = {EVI_PadUp, EVI_PadDown, EVI_PadLeft, EVI_PadRight, EVI_LeftPadX, EVI_LeftPadY};

void LoadMiis(WiiContInfo& c, int32_t chan)
{
    // Without a host the request stays queued, so a later step can try again.
    if (WiiInputHost* host = GetWiiInputHost()) {
        c.queueMiiLoad = false;
        host->LoadControllerMiis(chan);
    }
}

// Does not touch the motor. With a duty of 0 both channels count as off in TickRumble, and Update
// then sends the stop.
void ZeroRumbleTiming(WiiContInfo& c)
{
    for (int i = 0; i < 2; ++i)
        c.rumblePeriod[i] = c.rumbleDuty[i] = c.rumblePhase[i] = 0;
}

// The cap keeps an oversized level from wrapping in 16 bits. There is no lower clamp because
// SetRumble passes on only levels above zero.
uint16_t Milliseconds(float value) { return static_cast<uint16_t>(std::min<int32_t>(FloatToS32(value), 0xFFFF)); }

} // namespace

void InitWiiContInfo()
{
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
        WiimoteHW[chan] = WiiContInfo{};
        WiimoteHW[chan].type = kWPADDevNone;
        WiimoteHW[chan].expectedType = 255;
        WiimoteHW[chan].status = kWPADNoController;
        WiimoteHW[chan].playerTemp = 255;
        g_bGetInfoInProgress[chan] = false;
        padInfoHW[chan] = WPADInfo{};
    }
}

// Blanks entry 0, keeping its device type, and makes it the current one. Entry 1 may keep old
// data, but the next read picks 0 ^ 1 = 1 as its spare and clears it first.
void WiiDiscardReport(WiiContInfo& c)
{
    c.haveValidRead = false;
    c.lastValidRead = 0;
    const uint8_t dev = c.history[0].dev;
    c.history[0] = WPADStatusEx{};
    c.history[0].dev = dev;
    c.homeButton = false;
    c.homeButtonTriggered = false;
}

// A type outside the three kinds, such as none or initialising, returns early and leaves the
// channel's settings as they are.
void WiiApplyPointerAndFormat(int32_t chan, uint32_t type)
{
    int kind = 0; // 0 remote alone, 1 nunchuk, 2 classic
    switch (type) {
    case kWPADDevRemote:
    case kWPADDevUnknown1:
    case kWPADDevUnknown2:
        kind = 0;
        break;
    case kWPADDevNunchuk:
        kind = 1;
        break;
    case kWPADDevClassic:
        kind = 2;
        break;
    default:
        return;
    }
    // Both tables are indexed by kind, so their order must stay remote, nunchuk, classic.
    constexpr uint32_t kPointerFormats[] = {kWPADFormatRemotePointer, kWPADFormatNunchukPointer,
                                            kWPADFormatClassicPointer};
    constexpr uint32_t kPlainFormats[] = {kWPADFormatRemote, kWPADFormatNunchuk, kWPADFormatClassic};
    if (s_PointersON_HW[chan] || s_bHomePointersOveride) {
        KPADEnableDPD(chan);
        // With an extension the report has less room for the pointer.
        WPADControlDpd(chan, kind == 0 ? kWPADDpdExtended : kWPADDpdStandard, nullptr);
        WPADSetDataFormat(chan, kPointerFormats[kind]);
    } else {
        KPADDisableDPD(chan);
        WPADControlDpd(chan, kWPADDpdOff, nullptr);
        WPADSetDataFormat(chan, kPlainFormats[kind]);
    }
}

// The controller's slot number doubles as the hardware channel that indexes the shared arrays.
ControllerWii::ControllerWii(int32_t slot) : VrnController(slot), m_nHWID(static_cast<uint8_t>(slot))
{
    SetPhysicalInputCount(kSlotCount);
    for (const Mapping& m : kMappings)
        MappedInputs[m.vi] = m.slot;
    MapSwappableButtons();
    InitPhysFlags(kNeverInhibitedSlots, kFirstUnusedSlot);
}

void ControllerWii::MapSwappableButtons()
{
    for (const SwappableMapping& m : kSwappable)
        MappedInputs[m.vi] = m_fBonkers ? m.swapped : m.normal;
}

// Inputs whose source changes are unpressed. Otherwise, with A held during a swap, Button3 would
// suddenly read A and report a press that was never meant for it.
void ControllerWii::SetPadMode(uint8_t expectedType, uint8_t dPadRotation, bool swapped)
{
    if (dPadRotation != m_yDPadRot) {
        m_yDPadRot = dPadRotation;
        for (eVirtualInputs vi : kRotatable)
            UnpressButton(vi, true);
    }
    if (swapped != m_fBonkers) {
        m_fBonkers = swapped;
        MapSwappableButtons();
        for (const SwappableMapping& m : kSwappable)
            UnpressButton(m.vi, true);
    }
    if (IsDevice())
        WiimoteHW[m_nHWID].expectedType = expectedType;
}

void ControllerWii::Update(uint32_t step, uint32_t frame)
{
    SwitchBuffer();
    // Stays -1 unless the channel proves connected below, so a busy step has no type although
    // bConnected keeps its earlier value.
    iType = -1;
    if (IsDevice()) {
        WiiContInfo& c = WiimoteHW[m_nHWID];
        const int32_t chan = m_nHWID;
        c.status = WPADProbe(chan, &c.type);

        if (c.status != kWPADNoController) {
            // The HOME menu and the debug GUI read the pointers, and so does
            // the game while it has them on (the front end's cursors).
            if (g_fDoKpadReads || s_GameNeedsPointers) {
                // A step may bring no new sample; putting the newest one back lets pointer readers
                // carry on from it.
                const KPADStatus newest = c.Kpads[0];
                if (KPADRead(chan, c.Kpads, kKpadSamples) <= 0)
                    c.Kpads[0] = newest;
                else
                    c.kpadValid = true;
            } else if (c.kpadValid) {
                // Clears the sample once after reading is switched off, so no old pointer position
                // lingers.
                c.kpadValid = false;
                c.Kpads[0] = KPADStatus{};
            }
        }

        if (c.status == kWPADOk) {
            // Reads into the entry not in use. Only a report without error whose device matches
            // the probed type becomes current; otherwise the last good one stays and the step
            // counts as busy.
            const uint8_t spare = c.lastValidRead ^ 1;
            c.history[spare] = WPADStatusEx{};
            WPADRead(chan, &c.history[spare]);
            if (c.history[spare].err != kWPADOk || c.history[spare].dev != c.type) {
                c.status = kWPADBusy;
            } else {
                c.lastValidRead = spare;
                c.haveValidRead = true;
            }
        }

        UpdateConnection(c);

        if (c.cstate == eConnected) {
            // Runs even when the motor is blocked below, so the phases keep time and the pattern
            // does not restart when the block ends.
            bool motor = TickRumble(c);
            if (g_yRumbleBlocker != 0 || (g_yInteresting_Main & (1u << chan)) == 0 ||
                (WiiChannelSettled(c) && c.type == kWPADDevClassic))
                motor = false; // the classic controller has no motor of its own
            // Only changes are sent, so RumbleIsOn has to match the last command given;
            // WiimoteStopAllPadMotors clears it for that reason.
            if (motor != c.RumbleIsOn) {
                c.RumbleIsOn = motor;
                WPADControlMotor(chan, motor ? kWPADMotorRumble : kWPADMotorStop);
            }
            iType = static_cast<int32_t>(c.type);
            bConnected = true;
        } else if (c.cstate != eBusy) {
            // Busy skips this branch, so a short stall does not look like a disconnection.
            bConnected = false;
            c.rumblePeriod[0] = c.rumblePeriod[1] = 0;
            c.rumbleTicker = 0;
        }

        bool newSample = false;
        // homeCounter2 counts the steps since the last sample, homeCounter1 the sampled steps with
        // HOME down.
        if (!WiiChannelPresent(c)) {
            c.sampleArrived = false;
            c.homeCounter1 = c.homeCounter2 = 0;
        } else if (c.sampleArrived) {
            c.sampleArrived = false;
            c.homeCounter2 = 0;
            newSample = true;
        } else {
            if (c.homeCounter2 < kSamplingWatchdog)
                ++c.homeCounter2;
            // The counter rests at its limit, so registration is repeated each step until a sample
            // arrives and resets it.
            if (c.homeCounter2 == kSamplingWatchdog)
                KPADSetSamplingCallback(chan, SamplingCallback);
        }

        // Comes before the conversion so that a vanished remote's last buttons are not converted
        // again.
        if (!WiiChannelPresent(c) && c.haveValidRead)
            WiiDiscardReport(c);
        ConvertPadData(c);
        // The trigger fires when the count reaches exactly 2 and the count then runs on, so one
        // long hold fires once. Release resets it; steps without a sample neither count nor reset.
        if (!c.homeButton) {
            c.homeCounter1 = 0;
        } else if (newSample) {
            if (c.homeCounter1 < 255)
                ++c.homeCounter1;
            if (c.homeCounter1 == kHomeSamples)
                c.homeButtonTriggered = true;
        }

        // Must precede the base update, because a disc error zeroes the physical inputs.
        UpdateErrors(c);
    }
    VrnController::Update(step, frame);
}

// The connection states, the step count and the battery poll.
void ControllerWii::UpdateConnection(WiiContInfo& c)
{
    const int32_t chan = m_nHWID;
    // Shows the channel as empty for the rest of the step, although the probe found a remote,
    // until it has settled.
    auto noDevice = [&c] {
        c.type = kWPADDevNone;
        c.status = kWPADNoController;
    };
    if (c.status == kWPADNoController) {
        c.cstate = eDisconnected;
        c.type = kWPADDevNone;
    } else if (c.cstate == eDisconnected) {
        c.uniqueIDValid = false;
        if ((c.status == kWPADOk || c.status == kWPADBusy) && c.type != kWPADDevNone) {
            c.cstate = eConnecting;
            noDevice();
        }
    } else if (c.cstate == eConnecting) {
        if ((c.status != kWPADOk && c.status != kWPADBusy) || c.type == kWPADDevNone) {
            c.cstate = eDisconnected;
            noDevice();
        } else {
            // Restarting the count means a busy channel cannot pass the test below; the long wait
            // helps only a remote that answers but whose extension or information request does not
            // finish.
            if (c.status == kWPADBusy)
                c.connect_count = 0;
            if (c.queueMiiLoad && ms_fMiisEnabled)
                LoadMiis(c, chan);
            // The step that sights the remote leaves the count at 1. Counts 1 to 9 wait, 10
            // connects if nothing is pending, and 100 connects regardless.
            if (c.connect_count < kMaxConnectingSteps &&
                (c.type == kWPADDevInitialising || c.extensionIsInitialising || g_bGetInfoInProgress[chan] ||
                 c.connect_count < kSettleSteps)) {
                noDevice();
            } else {
                // Zeroed first, so an address that was not delivered stays all zero and is marked
                // invalid.
                memset(c.uniqueID, 0, sizeof c.uniqueID);
                WPADGetAddress(chan, c.uniqueID);
                c.uniqueIDValid = std::any_of(std::begin(c.uniqueID), std::end(c.uniqueID), [](uint8_t b) { return b != 0; });
                c.cstate = c.status == kWPADBusy ? eBusy : eConnected;
            }
        }
    } else {
        // A settled remote moves between connected and busy here without going back through
        // eConnecting; only a missing controller disconnects it.
        c.cstate = c.status == kWPADOk && !c.extensionIsInitialising && c.connect_count >= kSettleSteps ? eConnected
                                                                                                         : eBusy;
        // Until the remote settles its reports are not trusted, nor is HOME.
        if (c.type == kWPADDevInitialising || c.extensionIsInitialising || c.connect_count < kSettleSteps) {
            c.homeCounter1 = c.homeCounter2 = 0;
            if (c.haveValidRead)
                WiiDiscardReport(c);
        }
    }

    if (c.cstate == eDisconnected) {
        c.connect_count = 0;
        c.uniqueIDValid = false;
    } else {
        ++c.connect_count;
    }

    // Gives up on an answer that never comes. Otherwise the flag would block further battery
    // polls.
    if (g_bGetInfoInProgress[chan]) {
        if (++c.infoCounter >= kInfoTimeoutSteps) {
            c.infoCounter = 0;
            g_bGetInfoInProgress[chan] = false;
        }
    } else if (c.cstate == eConnected) {
        ++c.lowBatCounter;
        // True when the counter's low eleven bits equal the channel times 512: at 512 for channel
        // 1, 1536 for channel 3, and 2048 for channel 0.
        if (((c.lowBatCounter ^ (chan * kBatteryPollStagger)) & kBatteryPollMask) == 0) {
            g_bGetInfoInProgress[chan] = true;
            WPADGetInfoAsync(chan, &padInfoHW[chan], PadInfoCallback);
        }
    }
}

bool ControllerWii::TickRumble(WiiContInfo& c)
{
    OSTick now = OSGetTick();
    if (now == 0)
        now = 1; // 0 means "no tick yet"
    uint32_t elapsed = 0;
    if (c.rumbleTicker != 0)
        elapsed = (now - c.rumbleTicker) / kTicksPerMillisecond;
    c.rumbleTicker = now;
    bool on[2];
    for (int i = 0; i < 2; ++i) {
        // Also catches a period of 0 before it could become the divisor below. With period 90,
        // phase 80 and 17 ms elapsed, 97 % 90 gives phase 7.
        if (c.rumblePhase[i] >= c.rumblePeriod[i])
            c.rumblePhase[i] = 0;
        else
            c.rumblePhase[i] = static_cast<uint16_t>((c.rumblePhase[i] + elapsed) % c.rumblePeriod[i]);
        // Strictly greater, so a duty of 0 is never on and a duty equal to the period is on
        // throughout. With channel B at full level the motor therefore runs while A is off.
        on[i] = c.rumbleDuty[i] > c.rumblePhase[i];
    }
    // The two channels beat against each other: the motor runs while exactly
    // one of them is on.
    return on[0] != on[1];
}

void ControllerWii::SetRumble(float level, eVirtualInputs channel)
{
    if (!IsDevice() || (channel != EVI_RumbleA && channel != EVI_RumbleB))
        return;
    WiiContInfo& c = WiimoteHW[m_nHWID];
    const int i = channel == EVI_RumbleA ? 0 : 1;
    // The negated test also sends a NaN level down the stop path.
    if (!(level > 0.0f)) {
        c.rumblePeriod[i] = c.rumbleDuty[i] = c.rumblePhase[i] = 0;
        return;
    }
    const float pMin = i == 0 ? PERIOD_A_MIN : PERIOD_B_MIN;
    const float pMax = i == 0 ? PERIOD_A_MAX : PERIOD_B_MAX;
    const float dMin = i == 0 ? DUTY_A_MIN : DUTY_B_MIN;
    const float dMax = i == 0 ? DUTY_A_MAX : DUTY_B_MAX;
    // Channel A at level 0.5 gets a period of 50 + 0.5 * 40 = 70 ms and an on time of 10 + 0.5 *
    // (45 - 10) = 27.5 ms before conversion. The phase is kept, so a new level does not restart
    // the cycle.
    c.rumblePeriod[i] = Milliseconds(level * (pMax - pMin) + pMin);
    c.rumbleDuty[i] = Milliseconds(dMin * pMin + level * (dMax * pMax - dMin * pMin));
}

void ControllerWii::UpdateErrors(WiiContInfo& c)
{
    const int32_t chan = m_nHWID;
    if (((g_yInteresting_Main | g_yInteresting_Master) & (1u << chan)) == 0)
        return;
    WiiInputHost* host = GetWiiInputHost();
    const uint8_t powerLock = host != nullptr ? host->GetPowerLock() : 0;
    if ((powerLock & kPowerLockDiscError) != 0) {
        // The disc error owns the screen: forget the remote entirely, so that
        // nothing it did during the error acts afterwards.
        c.homeButton = c.homeButtonTriggered = false;
        memset(m_pPhysicalInputs[iToggle], 0, kSlotCount * sizeof(float));
        WiiDiscardReport(c);
        // Zeroes each sample but keeps its device type and data format.
        for (KPADStatus& sample : c.Kpads)
            sample = KPADStatus{KPADVec2{0.0f, 0.0f}, sample.devType, sample.dataFormat, 0};
        c.wunit = c.funit = WPADAccGravityUnit{};
        c.calibAccX = c.calibAccY = c.calibAccZ = 0.0f;
        c.calibChuckAccX = c.calibChuckAccY = c.calibChuckAccZ = 0.0f;
        c.calibChuckStickX = c.calibChuckStickY = 0.0f;
        ZeroRumbleTiming(c);
        // Refusing comes before disconnecting, so the remote is not taken back in between.
        WiiRefuseConnectionsForDiscError();
        WPADDisconnect(chan);
        c.errorCounter = 0;
        return;
    }
    uint32_t error = 0;
    // A player on the port's GameCube pad still has a controller.
    if (c.cstate < eConnected && GameCubePad(c) == nullptr)
        error = kWiiErrorControllerDisconnected;
    else if (c.lowBat)
        error = kWiiErrorControllerBatteryLow;
    // These conditions also reset the counter below, so a disconnection that outlasts them is
    // timed afresh.
    if (c.cstate == eConnecting || g_yBlockPadOut != 0 || powerLock != 0 || (host != nullptr && host->IsResetPending()))
        error = 0;
    if (error == 0) {
        c.errorCounter = 0;
        return;
    }
    // A low battery shows at once; a disconnection once it has lasted over
    // two rendered frames (PerFrameUpdate raises the counter).
    if (error == kWiiErrorControllerBatteryLow)
        c.errorCounter = 3;
    // A disconnection sets 1 here, two rendered frames raise it to 3, and from then on the error
    // is added at each step while it lasts.
    if (c.errorCounter >= 3) {
        if (host != nullptr)
            host->AddError(error, iController);
    } else if (c.errorCounter == 0) {
        c.errorCounter = 1;
    }
}

void ControllerWii::PerFrameUpdate()
{
    if (IsDevice()) {
        uint8_t& counter = WiimoteHW[m_nHWID].errorCounter;
        // 0 means nothing is pending and must not start counting by itself; stopping at 255 keeps
        // the byte from wrapping back to 0.
        if (counter >= 1 && counter <= 254)
            ++counter;
    }
    VrnController::PerFrameUpdate();
}

void ControllerWii::ConnectCallback(int32_t chan, int32_t result)
{
    if (!IsWiiRemoteChannel(chan))
        return;
    WiiContInfo& c = WiimoteHW[chan];
    c.RumbleIsOn = c.homeButton = c.homeButtonTriggered = false;
    c.lowBatCounter = 0;
    c.errorCounter = 0;
    c.connect_count = 0;
    c.extensionIsInitialising = false;
    const uint8_t bit = static_cast<uint8_t>(1u << chan);
    if (result == kWPADOk) {
        // Set before the request, because PadInfoCallback clears it; set afterwards, an early
        // answer would leave the flag stuck until the timeout.
        g_bGetInfoInProgress[chan] = true;
        g_yConnectedPads |= bit;
        WPADGetInfoAsync(chan, &padInfoHW[chan], PadInfoCallback);
        WPADSetExtensionCallback(chan, ExtensionCallback);
        KPADSetSamplingCallback(chan, SamplingCallback);
        WPADGetAccGravityUnit(chan, kWPADAccUnitRemote, &c.wunit);
        WPADGetAccGravityUnit(chan, kWPADAccUnitNunchuk, &c.funit);
        uint32_t type = kWPADDevNone;
        WPADProbe(chan, &type);
        WiiApplyPointerAndFormat(chan, type);
        // Only queued here; UpdateConnection or EnableMiiDownload starts the load.
        c.queueMiiLoad = true;
    } else if (result == kWPADNoController) {
        g_yConnectedPads &= static_cast<uint8_t>(~bit);
    } else {
        // Any other result still counts as a pad on the port; only an explicit no-controller
        // clears the bit.
        g_yConnectedPads |= bit;
    }
}

void ControllerWii::ExtensionCallback(int32_t chan, int32_t type)
{
    if (!IsWiiRemoteChannel(chan))
        return;
    WiiContInfo& c = WiimoteHW[chan];
    switch (type) {
    case kWPADDevInitialising:
        // Restarts settling: until the flag clears and ten steps pass, UpdateConnection keeps a
        // connected remote busy and discards its reports.
        c.extensionIsInitialising = true;
        c.connect_count = 0;
        break;
    case kWPADDevRemote:
    case kWPADDevNunchuk:
    case kWPADDevClassic:
    case kWPADDevUnknown1:
    case kWPADDevUnknown2:
        if (type == kWPADDevNunchuk)
            WPADGetAccGravityUnit(chan, kWPADAccUnitNunchuk, &c.funit);
        // A new extension needs a matching report format, and a nunchuk its own gravity units,
        // before the flag is lowered.
        WiiApplyPointerAndFormat(chan, static_cast<uint32_t>(type));
        c.extensionIsInitialising = false;
        break;
    default:
        c.extensionIsInitialising = false;
        break;
    }
}

// Leaves only a mark for Update, so several samples between two steps count as one.
void ControllerWii::SamplingCallback(int32_t chan)
{
    if (IsWiiRemoteChannel(chan))
        WiimoteHW[chan].sampleArrived = true;
}

void ControllerWii::PadInfoCallback(int32_t chan, int32_t result)
{
    if (!IsWiiRemoteChannel(chan))
        return;
    g_bGetInfoInProgress[chan] = false;
    // A failed answer keeps the earlier battery state.
    if (result == kWPADOk)
        WiimoteHW[chan].lowBat = padInfoHW[chan].lowBattery != 0;
}

// Event 1 raises the same flag as in ClearCallback, so the flag alone does not tell which of the
// two raised it.
void ControllerWii::SyncCallback(int32_t event)
{
    if (event == 0)
        WPADStartSyncDevice();
    else if (event == 1)
        ms_fSyncedFlag = true;
}

void ControllerWii::ClearCallback(int32_t event)
{
    if (event == 0)
        WPADStartClearDevice();
    else if (event == 1)
        ms_fSyncedFlag = true;
}

void ControllerWii::EnableMiiDownload(bool on)
{
    // Acts only on the change from off to on and catches up on loads queued meanwhile. Channels
    // without a remote keep their request.
    if (!ms_fMiisEnabled && on) {
        for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
            WiiContInfo& c = WiimoteHW[chan];
            if (c.queueMiiLoad && WiiChannelPresent(c))
                LoadMiis(c, chan);
        }
    }
    ms_fMiisEnabled = on;
}

// Sends nothing to the remotes; the motors stop at the next Update of a connected channel.
void GameStopAllWiimoteRumbling()
{
    for (WiiContInfo& c : WiimoteHW)
        ZeroRumbleTiming(c);
}

void WiimoteStopAllPadMotors()
{
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
        WiiContInfo& c = WiimoteHW[chan];
        if (!WiiChannelPresent(c))
            continue;
        // Sent at once, without waiting for Update. Clearing RumbleIsOn with it makes the next
        // start register as a change.
        WPADControlMotor(chan, kWPADMotorStop);
        c.RumbleIsOn = false;
        ZeroRumbleTiming(c);
    }
}

// Update may go on reading after this is switched off, as s_GameNeedsPointers asks for the same
// samples.
void EnableKpadReading(bool on) { g_fDoKpadReads = on; }
