#pragma once

class Racer;

// What a racing-line tracker asks of the racer it belongs to. The racer and
// control layer sits above the track and installs its implementation at
// start-up; until then ms_pServices is null, and a tracker counts as not
// AI-driven, its racer's speed as 0, and no racing-line change goes out.
class NavGameServices {
public:
    virtual ~NavGameServices() = default;

    // Driven by the AI: its control type, or an AI state (ids 1-14, 24,
    // 32-34, 37-39) on its controller's state machine.
    virtual bool IsAIDriven(const Racer* racer) const = 0;
    // The racer's speed in metres per logic step, and its top speed in
    // metres per second.
    virtual float GetSpeed(const Racer* racer) const = 0;
    virtual float GetTopSpeedMps(const Racer* racer) const = 0;
    virtual bool IsTraffic(const Racer* racer) const = 0;
    virtual bool IsLocallyControlled(const Racer* racer) const = 0;
    // Online races with racer interpolation report racing-line changes.
    virtual bool IsRacerInterpolationEnabled() const = 0;
    virtual void SendChangeNavLineEvent(Racer* racer, int racingLineIndex) = 0;

    static NavGameServices* ms_pServices;
};
