/*
 * Keeps one slot per channel, slot i serving channel kFirstChannel + i, with a null controller
 * marking a free slot. Added opens a pad into the first free slot, Button feeds that slot's latch
 * between frames, and Publish samples each open slot, hands its state over and drives the rumble
 * from the channel's motor. Release empties a slot, for one pulled pad or for all of them at
 * closing.
 */
#include "platform/window/GamePads.h"

#include <iterator>

#include "platform/controllers/InputScript.h"
#include "platform/window/SdlLibrary.h"

namespace host_window {

namespace {

// Each frame renews the rumble for a little longer than a frame, so that a
// motor the game forgets to stop (or a program that stops) does not shake on.
constexpr Uint32 kRumbleMs = 100;
constexpr Uint16 kRumbleStrength = 0xC000;

static_assert(SDL_CONTROLLER_BUTTON_MAX <= 32, "a pad's buttons are one bit each in a 32-bit word");

// The pad's axes now and its buttons as their presses and releases came.
GamePadReading Read(SDL_GameController* controller, PressLatch& buttons, bool read)
{
    GamePadReading reading{};
    // Taken from the latch rather than from SDL's present button state, which would miss a press
    // and release between two frames.
    reading.buttons = buttons.Next(read);
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
        reading.axes[axis] = Sdl().GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
    return reading;
}

} // namespace

void GamePads::Added(int deviceIndex)
{
    // The device index serves only to open the pad; later events name it by its instance, so the
    // slot keeps that.
    const SDL_JoystickID instance = Sdl().JoystickGetDeviceInstanceID(deviceIndex);
    for (const Slot& slot : m_slots) {
        if (slot.controller != nullptr && slot.instance == instance)
            return; // already playing on its channel
    }
    for (int i = 0; i < static_cast<int>(std::size(m_slots)); ++i) {
        Slot& slot = m_slots[i];
        if (slot.controller != nullptr)
            continue;
        slot.controller = Sdl().GameControllerOpen(deviceIndex);
        // A failed open has stored null, so the slot stays free.
        if (slot.controller == nullptr)
            return;
        slot.instance = instance;
        // Ids count from 1 and channels from 0: slot 0 plays channel 1 with id 2, next to the
        // keyboard's id 1.
        slot.classic = GamePadClassic(static_cast<uint8_t>(kFirstChannel + i + 1));
        // Buttons held as it is plugged in are pressed from the start.
        for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
            if (Sdl().GameControllerGetButton(slot.controller, static_cast<SDL_GameControllerButton>(button)) != 0)
                slot.buttons.Change(button, true);
        }
        return;
    }
}

void GamePads::Removed(SDL_JoystickID instance)
{
    for (int i = 0; i < static_cast<int>(std::size(m_slots)); ++i) {
        if (m_slots[i].controller != nullptr && m_slots[i].instance == instance)
            Release(i);
    }
}

void GamePads::Button(SDL_JoystickID instance, uint8_t button, bool down)
{
    for (Slot& slot : m_slots) {
        if (slot.controller != nullptr && slot.instance == instance)
            slot.buttons.Change(button, down);
    }
}

void GamePads::Publish()
{
    for (int i = 0; i < static_cast<int>(std::size(m_slots)); ++i) {
        Slot& slot = m_slots[i];
        if (slot.controller == nullptr)
            continue;
        const int remote = InputScriptRemote(kFirstChannel + i);
        // LiveStateRead asks about the state handed over last time, so it comes before
        // SetLiveState replaces it.
        const InputScriptState state =
            slot.classic.Sample(Read(slot.controller, slot.buttons, host_input::LiveStateRead(remote)));
        host_input::SetLiveState(remote, &state);
        const bool motor = host_wpad::GetChannel(kFirstChannel + i).motorOn;
        // One more call follows after the motor stops, with strength 0, so the pad does not shake
        // on until kRumbleMs runs out.
        if (motor || slot.rumbling) {
            const Uint16 strength = motor ? kRumbleStrength : 0;
            Sdl().GameControllerRumble(slot.controller, strength, strength, motor ? kRumbleMs : 0);
        }
        slot.rumbling = motor;
    }
}

void GamePads::CloseAll()
{
    for (int i = 0; i < static_cast<int>(std::size(m_slots)); ++i) {
        if (m_slots[i].controller != nullptr)
            Release(i);
    }
}

void GamePads::Release(int index)
{
    Sdl().GameControllerClose(m_slots[index].controller);
    // A fresh slot also drops the held buttons and the rumble flag, so the next pad here inherits
    // neither.
    m_slots[index] = Slot{};
    host_input::SetLiveState(InputScriptRemote(kFirstChannel + index), nullptr);
}

} // namespace host_window
