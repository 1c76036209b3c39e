#pragma once

#include <cmath>
#include <memory>

#include "../vehicle/RecordingRacer.h"
#include "CameraFixture.h"
#include "camera/RacerCamera.h"
#include "foundation/maths/KoQuaternion.h"
#include "framework/GameTime.h"
#include "resources/RacerSetup.h"
#include "vehicle/Vehicle.h"

// A racer with a vehicle on a set-up made in code, standing on flat ground,
// and a chase camera following it. The set-up's first camera set frames the
// racer from 5 m at 8.75 degrees with a stiff spring (the camera takes each
// step's pose whole) unless a test says otherwise.
class ChaseCameraTest : public CameraManagerTest {
protected:
    ChaseCameraTest() : setup(new RacerSetup(Hash("kart"))), racer(new RecordingRacer)
    {
        GameTime::SetLogicFrameRate(50);
        Params().fSpringStiffness = 1.0f;
        racer->m_pSetupObject = setup.get();
        vehicle = std::make_unique<Vehicle>(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY,
                                            nullptr, racer.get());
        racer->m_pVehicle = vehicle.get();
        Place(KoVector3(0.0f, 0.0f, 0.0f), 0.0f);
    }
    ~ChaseCameraTest() override { camera.SetTarget(nullptr); }

    CameraParams& Params() { return setup->m_CameraParams[0][0]; }

    // The racer at `position` turned `yaw` radians left from +z, its
    // vehicle's frames with it. Exact trigonometry: the lookup tables'
    // quantised half angles would leave the racer's axes a little short.
    void Place(const KoVector3& position, float yaw)
    {
        racer->m_vPosition = position;
        racer->m_qRotation.Ctor(KoVector3(0.0f, std::sin(0.5f * yaw), 0.0f), std::cos(0.5f * yaw));
        racer->m_bWorldTransformDirty = true;
        vehicle->m_mBaseTransform = racer->GetWorldTransform();
        vehicle->m_mTravelTransform = vehicle->m_mBaseTransform;
    }
    KoVector3 Forward() { return racer->GetWorldTransform().GetRowZ().AsKoVector3(); }
    KoVector3 Up() { return racer->GetWorldTransform().GetRowY().AsKoVector3(); }

    // The racer's followed and framed: the first step jumps to its pose.
    void Follow()
    {
        camera.SetTarget(racer.get());
        camera.Update(0);
    }

    std::unique_ptr<RacerSetup> setup;
    std::unique_ptr<RecordingRacer> racer;
    std::unique_ptr<Vehicle> vehicle;
    RacerCamera camera;
};
