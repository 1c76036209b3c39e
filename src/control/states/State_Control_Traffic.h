#pragma once

#include "control/states/State_Control_Base.h"
#include "foundation/maths/KoVector3.h"
#include "track/nav/NavData.h"

// Drives a traffic car along its traffic route at a fixed cruising speed,
// steering at a point a little way down the route. A car the route loses,
// or that falls far below the track, is marked dying, which takes it out
// of play until the spawner places it again. Traffic takes no part in the
// race's results and is never respotted or restarted.
class State_Control_Traffic : public State_Control_Base {
public:
    static constexpr float kCruisingSpeed = 26.82f; // 60 mph
    // The car steers at the route's point this far ahead.
    static constexpr float kSteerAhead = 20.0f;
    // The speed is reached within this distance.
    static constexpr float kSpeedDistance = 10.0f;
    // Forward speed (m/s) above which it brakes fully to slow down.
    static constexpr float kFullBrakeSpeed = 10.0f;
    // How far below the track's lowest point the car dies.
    static constexpr float kDeathDepth = 100.0f;
    static constexpr float kSteeringGain = 20.0f;

    void OnMsg(Message* msg) override;
    // The racer's route; the car's place on it is found at the first update.
    void OnEnter() override;
    void OnUpdate() override;

    virtual void UpdateRoutePosition();
    virtual void UpdateBehaviour();
    virtual void UpdateSpeed();
    virtual void UpdateSteering();

    Viff::NavData::NavTrafficRoute* m_pRoute = nullptr;
    Viff::NavData::NavTrafficRouteNode* m_pRouteNode = nullptr;
    float m_fThrough = 0.0f;
    float m_fTargetSpeed = kCruisingSpeed;
    KoVector3 m_vSteerTarget{0.0f, 0.0f, 0.0f};
};
