#pragma once

#include <gtest/gtest.h>

#include "RecordingRacer.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/ControlData.h"
#include "vehicle/Vehicle.h"

// A vehicle on a recording racer whose body carries a set-up record with
// the default tuning, outside any collision world, with a controller's
// output record.
class VehicleFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override
    {
        GameTime::SetLogicFrameRate(50);
        setup = new RacerSetup(Hash("kart"));
        racer = new RecordingRacer;
        racer->m_pSetupObject = setup;
    }
    void TearDown() override
    {
        delete vehicle;
        delete racer;
        delete setup;
    }

    Vehicle& Make(const KoVector3& position = KoVector3(0.0f, 0.0f, 0.0f),
                  const KoQuaternion& rotation = KoQuaternionConstants::g_IDENTITY)
    {
        delete vehicle;
        vehicle = new Vehicle(position, rotation, nullptr, racer);
        vehicle->m_pControlData = &control;
        racer->m_pVehicle = vehicle;
        racer->calls.clear();
        return *vehicle;
    }
    // A kart's wheels: axles 0.55 to either side, 0.68 ahead and 0.6 behind
    // the body's origin, wheels of `radius` on 0.2 m of travel.
    void GiveKartWheels(float radius)
    {
        VehicleOnWheelsParams& ow = setup->m_VehicleOnWheelsParams;
        const KoVector3 axles[] = {{0.55f, 0.0f, 0.68f}, {0.55f, 0.0f, -0.6f}, {-0.55f, 0.0f, 0.68f}, {-0.55f, 0.0f, -0.6f}};
        for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
            ow.vAxlePosition[i] = axles[i];
            ow.fMinSuspensionPos[i] = -0.12f;
            ow.fMaxSuspensionPos[i] = 0.08f;
            setup->m_VehicleParams.fWheelRadius[i] = radius;
        }
        setup->m_fMass = 300.0f;
    }
    // Steps of the vehicle, each its own logic frame.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++GameTime::ms_uiLogicFrameCount;
            vehicle->Update();
        }
    }

    RacerSetup* setup = nullptr;
    RecordingRacer* racer = nullptr;
    Vehicle* vehicle = nullptr;
    ControlData control;
};
