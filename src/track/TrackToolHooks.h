#pragma once

struct VisData_t;

// What the track asks of the developer tools above it: the visibility
// data's "PVS Options" window, made when data link and removed when they
// go. The tools set these at start-up; unset, no window is made.
struct TrackToolHooks {
    void (*createVisOptionsWindow)(const VisData_t& data) = nullptr;
    void (*removeVisOptionsWindow)() = nullptr;
};

void SetTrackToolHooks(const TrackToolHooks& hooks);
const TrackToolHooks& GetTrackToolHooks();
