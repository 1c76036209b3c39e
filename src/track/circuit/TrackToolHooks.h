#pragma once

#include <cstdint>

struct VisData_t;

// What the track's developer tools ask of the layers above: the visibility
// data's "PVS Options" window, made when data link and removed when they go
// (set by the developer tools); and for the target-speed editor, controller
// 0's input, the camera's D-pad and whether the debug menu is open (set by
// the application). Each party sets its own at start-up, keeping the
// others'; unset, no window is made and the pad commands do nothing.
struct TrackToolHooks {
    void (*createVisOptionsWindow)(const VisData_t& data) = nullptr;
    void (*removeVisOptionsWindow)() = nullptr;
    // Controller 0's state flags of a virtual input in its base channel.
    uint8_t (*controllerStateFlags)(uint32_t virtualInput) = nullptr;
    // Takes the D-pad from the camera (or gives it back).
    void (*lockCameraDPad)(bool locked) = nullptr;
    bool (*isDebugMenuOpen)() = nullptr;
    // The target-speed editor's window shows the editor as it now is (set
    // by the developer tools).
    void (*speedEditorChanged)() = nullptr;
};

void SetTrackToolHooks(const TrackToolHooks& hooks);
const TrackToolHooks& GetTrackToolHooks();
