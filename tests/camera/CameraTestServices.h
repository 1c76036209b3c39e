/*
 * Answers the cameras' questions about the race, the developer modes and the controllers from
 * plain fields that a test changes between steps. Each object installs itself when made and clears
 * the installed service when destroyed, so no two of one class should overlap: the end of either
 * would leave none installed.
 */
#pragma once

#include <map>
#include <vector>

#include "camera/CameraGameServices.h"
#include "racer/Racer.h"
#include "vehicle/services/VehicleInputHooks.h"

// The race and the developer tools as a test sets them: the running order
// is the list of racers, first leading.
class TestGame : public CameraGameServices {
public:
    TestGame() { Set(this); }
    ~TestGame() override { Set(nullptr); }

    Racer* GetRacerInPosition(uint32_t position) const override
    {
        // A place past the end of the list gives null, so an empty order has no leader.
        return position < order.size() ? order[position] : nullptr;
    }
    uint32_t GetRacerPosition(const Racer& racer) const override
    {
        for (uint32_t i = 0; i < order.size(); ++i)
            if (order[i] == &racer)
                return i;
        // A racer missing from the list reads as place 0, the same answer as for the leader.
        return 0;
    }
    uint32_t GetNumRacers() const override { return static_cast<uint32_t>(order.size()); }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(order.size()); }
    bool IsRacing() const override { return racing; }
    bool IsCarViewerActive() const override { return carViewer; }
    bool IsApprovalViewerActive() const override { return approval; }
    bool IsVideoCaptureMode() const override { return capture; }
    bool IsDebugMenuActive() const override { return debugMenu; }
    bool IsDebugFunctionalityAllowed() const override { return debugFunctions; }
    uint32_t GetCarViewerOrthogonalView() const override { return fixedView; }
    const Circuit* GetCircuit() const override { return circuit; }

    std::vector<Racer*> order;
    bool racing = true;
    bool carViewer = false;
    bool approval = false;
    bool capture = false;
    bool debugMenu = false;
    bool debugFunctions = false;
    uint32_t fixedView = 0;
    const Circuit* circuit = nullptr;
};

// The first controller and the master controller as a test holds them.
class TestPad : public VehicleInputHooks {
public:
    TestPad() { Set(this); }
    ~TestPad() override { Set(nullptr); }

    // Just one input can be down at a time, and on controller 0 alone.
    bool IsPressed(int32_t controller, int32_t input) const override { return controller == 0 && input == pressed; }
    float GetValue(int32_t controller, int32_t input) const override { return controller == 0 ? Value(input) : 0.0f; }
    // The master controller reads the same values as controller 0, so a test cannot set them
    // apart.
    float GetMasterValue(int32_t input) const override { return Value(input); }

    int32_t pressed = 0;
    std::map<int32_t, float> values;

private:
    float Value(int32_t input) const
    {
        // Looked up with find, as indexing would add an entry; an input that was never set reads
        // 0.
        const auto found = values.find(input);
        return found != values.end() ? found->second : 0.0f;
    }
};
