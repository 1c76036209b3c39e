#pragma once

#include <cstdint>

class Circuit;
class Racer;

// What the cameras ask of the race and the developer tools above them: the
// running order, the race's phase and its viewer modes, and the tools'
// switches. The race layer installs one implementation at start-up; until
// then, and for every question an implementation does not override, the
// answers here stand: no race (so no racer is followed by position), no
// viewer and no developer functions, while the debug menu and the car
// viewer's fixed view are the developer tools' (through the racers' seam
// to them).
class CameraGameServices {
public:
    virtual ~CameraGameServices() = default;

    // The services in force: the installed ones, else these defaults.
    static CameraGameServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(CameraGameServices* services);
    static bool IsInstalled();

    // --- the race ---------------------------------------------------------------
    // The racer in race position `position` (0 leads); null when none.
    virtual Racer* GetRacerInPosition(uint32_t position) const;
    // The racer's current race position (0 leads).
    virtual uint32_t GetRacerPosition(const Racer& racer) const;
    // The race handler's racer count, and the race manager's active racers.
    virtual uint32_t GetNumRacers() const;
    virtual uint32_t GetNumActiveRacers() const;
    // The race flow is in its racing phase.
    virtual bool IsRacing() const;
    // The race manager's viewer modes: the car viewer, the approval viewer
    // and the video capture.
    virtual bool IsCarViewerActive() const;
    virtual bool IsApprovalViewerActive() const;
    virtual bool IsVideoCaptureMode() const;
    // The track-editor viewer runs.
    virtual bool IsTrackViewerActive() const;
    // The race's circuit (its forest and set-up); null without one.
    virtual const Circuit* GetCircuit() const;

    // --- the developer tools ------------------------------------------------------
    virtual bool IsDebugMenuActive() const;
    // Developer functions (the camera buttons that jump between racers).
    virtual bool IsDebugFunctionalityAllowed() const;
    // The car viewer's fixed view: 0 the free orbit, 1 to 6 a fixed angle.
    virtual uint32_t GetCarViewerOrthogonalView() const;
};
