#include <bit>
#include <cstring>

#include "app/input/ControllerWii.h"
#include "app/input/WiiInputHost.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/ConsoleArithmetic.h"

uint8_t g_yInteresting_Main = 0;
uint8_t g_yKeepAlive = 0;
uint8_t g_yInteresting_Master = 0;
uint8_t g_yConnectedPads = 0;
uint8_t g_yRumbleBlocker = 0;
uint8_t g_yBlockPadOut = kBlockPadOutAtLoad; // messages held back until the front end lets them through

SPlayerToPad g_lockedPads[kLockedPlayers];

bool s_GameNeedsPointers = false;
bool s_PointersON_HW[kWiiRemoteChannels] = {};
bool s_bHomePointersOveride = false;

namespace {

constexpr uint8_t kAllChannels = 0x0F;
constexpr uint8_t kNoChannel = 255;
constexpr uint8_t kNoPlayer = 255;
constexpr uint8_t kAcceptUnknown = 255;

// The accept-connection state last sent to the console.
uint8_t s_yLastAcceptConnection = kAcceptUnknown;
// A disc error refused connections without the policy's record knowing.
bool s_bRefusedForDiscError = false;

// Bit `n` of a channel mask; numbers past the mask's eight bits give none.
uint8_t ChannelBit(int32_t n) { return static_cast<uint8_t>(ShiftLeft32(1u, static_cast<uint32_t>(n))); }

bool ValidLockedPlayer(int32_t player) { return player >= 0 && player < kLockedPlayers; }

bool SameAddress(const SPlayerToPad& lock, const WiiContInfo& c)
{
    return memcmp(lock.uniqueID, c.uniqueID, sizeof lock.uniqueID) == 0;
}

// A present remote whose address is known.
bool Identified(const WiiContInfo& c) { return WiiChannelPresent(c) && c.uniqueIDValid; }

void SetPointer(int32_t chan, bool on)
{
    if (on)
        KPADEnableDPD(chan);
    else
        KPADDisableDPD(chan);
}

} // namespace

void SetControllerInteresting(int32_t channel, bool on)
{
    g_yInteresting_Main = on ? (g_yInteresting_Main | ChannelBit(channel)) : (g_yInteresting_Main & ~ChannelBit(channel));
}

void SetControllerKeepAlive(int32_t channel, bool on)
{
    g_yKeepAlive = on ? (g_yKeepAlive | ChannelBit(channel)) : (g_yKeepAlive & ~ChannelBit(channel));
}

void ClearInteresting() { g_yInteresting_Main = 0; }

void ClearKeepAlive(bool alsoLocks)
{
    g_yKeepAlive = 0;
    if (alsoLocks) {
        for (SPlayerToPad& lock : g_lockedPads)
            lock = SPlayerToPad{};
    }
}

uint8_t GetMainControllersInteresting() { return g_yInteresting_Main; }

uint8_t GetControllerInteresting() { return g_yInteresting_Main | g_yInteresting_Master; }

bool IsThereMainInteresting()
{
    return g_yInteresting_Master != 0 && ControllerWii::ms_yAllowJoiners == 0 &&
           (g_yInteresting_Main | g_yKeepAlive) != 0;
}

void WiiSetRumbleBlocker(int32_t bit, bool on)
{
    g_yRumbleBlocker = on ? (g_yRumbleBlocker | ChannelBit(bit)) : (g_yRumbleBlocker & ~ChannelBit(bit));
}

void SetBlockPadOutMessage(uint8_t clearMask, uint8_t setMask)
{
    g_yBlockPadOut = static_cast<uint8_t>((g_yBlockPadOut & ~clearMask) | setMask);
}

bool ShouldShowPadMessages()
{
    WiiInputHost* host = GetWiiInputHost();
    return g_yBlockPadOut == 0 && (host == nullptr || host->GetPowerLock() == 0);
}

void GameSetWiimotePointersOn(bool on)
{
    s_GameNeedsPointers = on;
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan)
        SetControllerPointerOnHW(on, chan);
}

void SetControllerPointerOnHW(bool on, int32_t channel)
{
    if (!IsWiiRemoteChannel(channel) || s_PointersON_HW[channel] == on)
        return;
    SetPointer(channel, on);
    s_PointersON_HW[channel] = on;
}

void ForcePointersOnForHome()
{
    s_bHomePointersOveride = true;
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan)
        KPADEnableDPD(chan);
}

void ResetPointersAfterHome()
{
    s_bHomePointersOveride = false;
    // Back to what the game asked for: s_PointersON_HW records the request,
    // and a later request for the same state sends nothing.
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan)
        SetPointer(chan, s_PointersON_HW[chan]);
}

void WiiInvalidateAcceptConnection()
{
    s_yLastAcceptConnection = kAcceptUnknown;
    s_bRefusedForDiscError = false;
}

void WiiResetPadAssignment()
{
    g_yInteresting_Main = 0;
    g_yKeepAlive = 0;
    g_yInteresting_Master = 0;
    g_yConnectedPads = 0;
    g_yRumbleBlocker = 0;
    g_yBlockPadOut = kBlockPadOutAtLoad;
    for (SPlayerToPad& lock : g_lockedPads)
        lock = SPlayerToPad{};
    s_GameNeedsPointers = false;
    for (bool& on : s_PointersON_HW)
        on = false;
    s_bHomePointersOveride = false;
    WiiInvalidateAcceptConnection();
}

void WiiRefuseConnectionsForDiscError()
{
    // The policy's record stays as it was, so that it does not undo the
    // refusal while the error shows...
    WPADSetAcceptConnection(false);
    s_bRefusedForDiscError = true;
}

void ControllerWii::CharSelFudge(int32_t player, int32_t channel, bool on)
{
    SetControllerInteresting(channel, on);
    SetControllerKeepAlive(channel, on);
    if (ms_yAllowJoiners < 2 || !ValidLockedPlayer(player))
        return;
    SPlayerToPad& lock = g_lockedPads[player];
    lock.chanHW = static_cast<uint8_t>(channel);
    if (on && IsWiiRemoteChannel(channel) && Identified(WiimoteHW[channel])) {
        memcpy(lock.uniqueID, WiimoteHW[channel].uniqueID, sizeof lock.uniqueID);
        lock.locked = kPadLocked;
    } else if (on) {
        if (lock.locked != kPadLocked) {
            memset(lock.uniqueID, 0, sizeof lock.uniqueID);
            lock.locked = kPadReserved;
        }
    } else {
        memset(lock.uniqueID, 0, sizeof lock.uniqueID);
        lock.locked = kPadFree;
    }
}

int32_t ControllerWii::GetPadFromPlayer(int32_t player, int32_t fallback)
{
    if (ms_yAllowJoiners < 2)
        return fallback;
    if (!ValidLockedPlayer(player) || g_lockedPads[player].chanHW == kNoChannel)
        return -2;
    return g_lockedPads[player].chanHW;
}

void ControllerWii::MissingCoffeeError()
{
    // Which channel carries each locked player's remote now.
    uint8_t foundChannel[kLockedPlayers] = {kNoChannel, kNoChannel, kNoChannel, kNoChannel};
    for (int32_t h = 0; h < kWiiRemoteChannels; ++h) {
        WiiContInfo& c = WiimoteHW[h];
        if (!Identified(c)) {
            c.playerTemp = kNoPlayer;
            continue;
        }
        uint8_t player = kNoPlayer;
        if (ValidLockedPlayer(c.playerTemp) && g_lockedPads[c.playerTemp].locked == kPadLocked &&
            SameAddress(g_lockedPads[c.playerTemp], c)) {
            player = c.playerTemp;
        } else {
            for (int32_t p = 0; p < kLockedPlayers && player == kNoPlayer; ++p) {
                if (g_lockedPads[p].locked == kPadLocked && SameAddress(g_lockedPads[p], c))
                    player = static_cast<uint8_t>(p);
            }
        }
        c.playerTemp = player;
        if (player != kNoPlayer)
            foundChannel[player] = static_cast<uint8_t>(h);
    }

    // A locked player whose remote turned up on another channel takes that
    // channel; whoever had it takes the player's old one.
    uint8_t missing = 0;
    for (int32_t p = 0; p < kLockedPlayers; ++p) {
        SPlayerToPad& lock = g_lockedPads[p];
        if (lock.locked == kPadReserved) {
            missing |= ChannelBit(p);
        } else if (lock.locked == kPadLocked && foundChannel[p] != kNoChannel && foundChannel[p] != lock.chanHW) {
            const uint8_t old = lock.chanHW;
            for (SPlayerToPad& other : g_lockedPads) {
                if (other.chanHW == foundChannel[p])
                    other.chanHW = old;
            }
            lock.chanHW = foundChannel[p];
        }
    }

    // A player's own channel with an unclaimed remote on it is theirs.
    for (int32_t p = 0; p < kLockedPlayers; ++p) {
        SPlayerToPad& lock = g_lockedPads[p];
        if (lock.locked == kPadFree || !IsWiiRemoteChannel(lock.chanHW))
            continue;
        WiiContInfo& c = WiimoteHW[lock.chanHW];
        if (c.playerTemp != kNoPlayer || !WiiChannelPresent(c))
            continue;
        c.playerTemp = static_cast<uint8_t>(p);
        missing &= static_cast<uint8_t>(~ChannelBit(p));
        lock.locked = c.uniqueIDValid ? kPadLocked : kPadReserved;
        memcpy(lock.uniqueID, c.uniqueID, sizeof lock.uniqueID);
    }

    // Unclaimed identified remotes go to the lowest missing players; their
    // channels follow on a later update through the swap above.
    for (int32_t h = 0; h < kWiiRemoteChannels && missing != 0; ++h) {
        WiiContInfo& c = WiimoteHW[h];
        if (c.cstate != eConnected || !c.uniqueIDValid || c.playerTemp != kNoPlayer)
            continue;
        const int32_t p = std::countr_zero(missing);
        c.playerTemp = static_cast<uint8_t>(p);
        g_lockedPads[p].locked = kPadLocked;
        memcpy(g_lockedPads[p].uniqueID, c.uniqueID, sizeof c.uniqueID);
        missing &= static_cast<uint8_t>(~ChannelBit(p));
    }

    uint8_t inPlay = 0;
    for (const SPlayerToPad& lock : g_lockedPads) {
        if (lock.locked != kPadFree)
            inPlay |= ChannelBit(lock.chanHW);
    }
    g_yInteresting_Main = inPlay;
    g_yKeepAlive = inPlay;
}

void ControllerWii::HandleConnections()
{
    if (ms_yAllowJoiners >= 2)
        MissingCoffeeError();

    const uint8_t connected = g_yConnectedPads & kAllChannels;
    uint8_t allowed = g_yInteresting_Main | g_yKeepAlive;
    if (ms_fNoDisconnect) {
        allowed = kAllChannels;
    } else if (ms_yAllowJoiners != 0) {
        allowed &= kAllChannels;
        // Joining: every channel is open until enough players are in (and,
        // in plain join mode, until all of them are connected).
        if (std::popcount(allowed) < ms_yAllowJoiners || (ms_yAllowJoiners == 1 && (allowed & ~connected) != 0))
            allowed = kAllChannels;
    } else if (allowed == 0) {
        allowed = (g_yInteresting_Master & connected) != 0 ? g_yInteresting_Master : kAllChannels;
    }

    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
        if ((connected & ChannelBit(chan)) != 0 && (allowed & ChannelBit(chan)) == 0)
            WPADDisconnect(chan);
    }
    // ... and once it is over the record no longer says what the console
    // does, so the decision goes out again.
    if (s_bRefusedForDiscError) {
        WiiInputHost* host = GetWiiInputHost();
        if (host == nullptr || (host->GetPowerLock() & kPowerLockDiscError) == 0) {
            s_bRefusedForDiscError = false;
            WiiInvalidateAcceptConnection();
        }
    }
    const uint8_t moreMayJoin = (allowed & kAllChannels & ~connected) != 0 || ms_fNoDisconnect ? 1 : 0;
    if (moreMayJoin != s_yLastAcceptConnection) {
        s_yLastAcceptConnection = moreMayJoin;
        WPADSetAcceptConnection(moreMayJoin != 0);
    }
}
