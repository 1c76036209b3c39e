#include "platform/os/OSReset.h"

#include <atomic>

#include "platform/os/OSClock.h"
#include "platform/os/OSReport.h"

namespace {

OSResetCallback s_resetCallback = nullptr;
OSPowerCallback s_powerCallback = nullptr;
// Written by a signal handler, read by the retrace poll.
std::atomic<bool> s_signalledPower{false};
std::atomic<bool> s_powerPressed{false};
std::atomic<int64_t> s_powerPressedAtNs{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);
// Read by host_stop::Requested, which any waiting thread may ask.
std::atomic<host_os::HandOver> s_handOver{host_os::HandOver::None};

// The first press holds. A signal handler may call this: reading the clock
// and the exchange are safe there.
void NotePowerPress()
{
    int64_t none = 0;
    s_powerPressedAtNs.compare_exchange_strong(none, host_clock::MonotonicNs());
    s_powerPressed.store(true);
}

void HandOverTo(host_os::HandOver handOver)
{
    host_os::HandOver expected = host_os::HandOver::None;
    s_handOver.compare_exchange_strong(expected, handOver);
}

} // namespace

OSResetCallback OSSetResetCallback(OSResetCallback callback)
{
    const OSResetCallback previous = s_resetCallback;
    s_resetCallback = callback;
    return previous;
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback)
{
    const OSPowerCallback previous = s_powerCallback;
    s_powerCallback = callback;
    return previous;
}

void OSShutdownSystem() { HandOverTo(host_os::HandOver::PowerOff); }

void OSReturnToMenu() { HandOverTo(host_os::HandOver::ReturnToMenu); }

void OSReturnToDataManager() { HandOverTo(host_os::HandOver::ReturnToDataManager); }

// The reset code chooses how the console boots again; the host has no boot.
void OSRestart(uint32_t /*resetCode*/) { HandOverTo(host_os::HandOver::Restart); }

namespace host_os {

HandOver GetHandOver() { return s_handOver.load(); }

void PressReset()
{
    if (s_resetCallback != nullptr) {
        s_resetCallback();
        return;
    }
    OSReport("OS: RESET pressed with no reset callback: restart\n");
    OSRestart(0);
}

void PressPower()
{
    NotePowerPress();
    if (s_powerCallback != nullptr) {
        s_powerCallback();
        return;
    }
    OSReport("OS: POWER pressed with no power callback: power off\n");
    OSShutdownSystem();
}

void PressPowerFromSignal()
{
    NotePowerPress();
    s_signalledPower.store(true);
}

bool IsPowerPressSignalled() { return s_signalledPower.load(); }

bool PowerPressed() { return s_powerPressed.load(); }

int64_t PowerPressedAtNs() { return s_powerPressedAtNs.load(); }

void PollSignalledPress()
{
    if (s_signalledPower.exchange(false))
        PressPower();
}

void StartAgain()
{
    s_resetCallback = nullptr;
    s_powerCallback = nullptr;
    s_handOver = HandOver::None;
}

void Reset()
{
    s_resetCallback = nullptr;
    s_powerCallback = nullptr;
    s_signalledPower = false;
    s_powerPressed = false;
    s_powerPressedAtNs = 0;
    s_handOver = HandOver::None;
}

} // namespace host_os
