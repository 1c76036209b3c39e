#pragma once

#include <SDL2/SDL_gamecontroller.h>

#include "platform/controllers/WPAD.h"
#include "platform/window/GamePadClassic.h"
#include "platform/window/PressLatch.h"

// The game pads plugged into the host, each played as a remote with the
// classic controller on the first free channel from 1 (the keyboard keeps
// channel 0). Unplugging a pad disconnects its remote, as the console reports
// a remote switched off; the remote's motor rumbles the pad.
namespace host_window {

class GamePads {
public:
    static constexpr int32_t kFirstChannel = 1;

    GamePads() = default;
    ~GamePads() { CloseAll(); }
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // SDL's device events: a pad at `deviceIndex` was plugged in; the pad
    // `instance` was pulled out. A pad beyond the free channels is ignored.
    void Added(int deviceIndex);
    void Removed(SDL_JoystickID instance);
    // A button of the pad `instance` went down or up: every press and
    // release counts, however short (PressLatch).
    void Button(SDL_JoystickID instance, uint8_t button, bool down);
    // Hands each channel's state to the controller libraries for the next
    // video frame, and rumbles each pad while its remote's motor runs.
    void Publish();
    void CloseAll();

private:
    struct Slot {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID instance = -1;
        GamePadClassic classic{0};
        PressLatch buttons{1u << SDL_CONTROLLER_BUTTON_GUIDE}; // the guide button is HOME
        bool rumbling = false;
    };
    // Closes the pad of slot `index` and unplugs its remote.
    void Release(int index);

    Slot m_slots[kWPADChannels - kFirstChannel];
};

} // namespace host_window
