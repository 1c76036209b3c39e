#pragma once

#include <cmath>
#include <memory>

#include "CameraFixture.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/maths/KoQuaternion.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/Vehicle.h"

// A racer as a race makes it for the cameras: on `setup`, with a vehicle at
// the origin and the plain controller, whose record the vehicle reads; the
// racer owns both. Make it with new (racers live in game memory).
inline Racer* MakeRacer(RacerSetup* setup)
{
    auto* racer = new Racer;
    racer->m_pSetupObject = setup;
    racer->m_pVehicle =
        new Vehicle(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY, nullptr, racer);
    racer->m_pControl = new RacerControlBase;
    racer->m_pControl->SetRacer(racer);
    racer->m_pVehicle->m_pControlData = &racer->m_pControl->m_ControlData;
    return racer;
}

// A racer with a vehicle on a set-up made in code, standing on flat ground,
// and a chase camera following it. The set-up's first camera set frames the
// racer from 5 m at 8.75 degrees with a stiff spring (the camera takes each
// step's pose whole) unless a test says otherwise.
class ChaseCameraTest : public CameraManagerTest {
protected:
    ChaseCameraTest() : setup(new RacerSetup(Hash("kart"))), racer(MakeRacer(setup.get())), vehicle(racer->m_pVehicle)
    {
        GameTime::SetLogicFrameRate(50);
        Params().fSpringStiffness = 1.0f;
        vehicle->m_bOnGround = true;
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
    std::unique_ptr<Racer> racer;
    Vehicle* vehicle; // the racer's
    RacerCamera camera;
};
