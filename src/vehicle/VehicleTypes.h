#pragma once

#include <cstdint>

// Enumerations the vehicle shares with the racer above it. The driving
// modes and on-wheels layouts live with the tuning records
// (resources/setup/RacerVehicleParams.h).

// Wheels by position: the wheels named left sit on the body's +X side.
enum VehicleWheel_t : uint32_t {
    kWheelFL = 0,
    kWheelRL = 1,
    kWheelFR = 2,
    kWheelRR = 3,
    kMaxNumWheels = 4,
};

// The racer's drift side. The vehicle keeps its drift phase (0 to 3) in a
// field of this type; only 0 is named there.
enum DriftState_t : uint32_t {
    kNoDrift = 0,
    kDriftingLeft = 1,
    kDriftingRight = 2,
};

// The rails autopilot's catch-up bonus.
enum RailsCatchUp : uint32_t {
    kRailsCatchUpIdle = 0,
    kRailsCatchUpOn = 1,
    kRailCatchUpCoolDown = 2,
};

// The racer's special-move phase; past kRevengeIdle the move is on.
enum eRevengeMode_t : uint32_t {
    kRevengeOff = 0,
    kRevengeIdle = 1,
    kRevengePrepare = 2,
    kRevengeCutscene = 3,
    kRevengePlaying = 4,
    kRevengeEnding = 5,
};
