#include <gtest/gtest.h>

#include <vector>

#include "SpecialMoveHarbour.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "specialmoves/ranged/Revenge_Sprayline.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kSprayRacer = 0;
constexpr uint32_t kSprayKind = 8;
using Spray = Revenge_Sprayline;

// What the HUD scripts were told: the message, the racer and, for a hit,
// the second value.
struct HudPost {
    uint32_t message;
    uint32_t racer;
    int32_t second;
};
std::vector<HudPost> s_hud;

bool RecordHud(uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
{
    if (target != Hash("hud"))
        return false;
    const int size = VrnScriptVMArrayTypeHandler::GetSize(value);
    const VrnScriptVM::VMValue* first = size > 0 ? VrnScriptVMArrayTypeHandler::Get(value, 0) : &value;
    const int32_t second = size > 1 ? VrnScriptVMArrayTypeHandler::Get(value, 1)->get<int>() : 0;
    s_hud.push_back({message, first->get<unsigned int>(), second});
    return true;
}

class SkateAndSpray : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kSprayRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kSprayRacer).fRevengeActiveTimeMax = 30.0f;
        spray = &UseMove<Spray>(kSprayRacer, kSprayKind);
        s_hud.clear();
        FEMessagePort::Connect(RecordHud);
    }
    void TearDown() override
    {
        FEMessagePort::Disconnect();
        SpecialMoveHarbour::TearDown();
    }
    void Hit(Racer& racer)
    {
        Message confirm{};
        confirm.m_eType = MSG_HIT_SUCCESS;
        confirm.m_pFrom = &racer;
        spray->OnMsg(&confirm);
    }
    void Step() { spray->UpdateRevenge(GameTime::ms_fLogicTime); }
    Spray* spray = nullptr;
};

// Spraying holds the rails offset and drops the speed to the top speed
// itself, the view narrowing; skating steers and runs at the move's
// multiple, the view widening.
TEST_F(SkateAndSpray, SprayingFreezesTheSteeringAndDropsTheSpeed)
{
    Player(kSprayRacer, 1.0f);
    Begin(kSprayRacer);
    Vehicle& vehicle = *RacerOf(kSprayRacer).m_pVehicle;
    ASSERT_NE(vehicle.m_eRailsMode, Vehicle::RM_OFF);
    const float v = spray->GetVehicleTopSpeedPerFrame();
    ASSERT_GT(spray->GetRevengeMaxSpeedMultiplier().v, 1.0f);
    vehicle.m_fRailsOffset = 0.0f;
    PressAfresh(kSprayRacer);
    Player(kSprayRacer, 1.0f); // a control update settles the stick
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(vehicle.m_fRailsOffset, 0.0f);
    EXPECT_FLOAT_EQ(vehicle.m_RailsMaxSpeed.v, v);
    EXPECT_FLOAT_EQ(spray->GetRevengeBoostFOVMul(), Spray::kSprayingFOV);
    LetGo(kSprayRacer);
    Player(kSprayRacer, 1.0f);
    Step();
    EXPECT_GT(vehicle.m_fRailsOffset, 0.0f);
    EXPECT_FLOAT_EQ(vehicle.m_RailsMaxSpeed.v, v * spray->GetRevengeMaxSpeedMultiplier().v);
    EXPECT_FLOAT_EQ(spray->GetRevengeBoostFOVMul(), Spray::kSkatingFOV);
    for (int i = 0; i < 600; ++i)
        Step();
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 0.2f);
}

// The aim sweeps round the stick and never leaves [-1, 1].
TEST_F(SkateAndSpray, TheAimStaysWithinOneEitherWay)
{
    for (float lr : {1.0f, -1.0f, 0.0f}) {
        SCOPED_TRACE(lr);
        ManagerOf(kSprayRacer).Reset();
        Begin(kSprayRacer);
        PressAfresh(kSprayRacer);
        Player(kSprayRacer, lr);
        float low = 2.0f;
        float high = -2.0f;
        for (int i = 0; i < 150; ++i) {
            Step();
            low = std::min(low, spray->m_fAimAngle);
            high = std::max(high, spray->m_fAimAngle);
        }
        EXPECT_GE(low, -1.0f);
        EXPECT_LE(high, 1.0f);
        EXPECT_NEAR(high - low, lr == 0.0f ? 1.0f : 0.5f, 0.01f) << "the sweep";
        LetGo(kSprayRacer);
    }
}

// A hit marks a racer once: a computer racer drives erratically, a player's
// HUD is told; traffic and ids past the racers are ignored; a victim that
// boosts is let go and can be hit again; the end lets everyone go.
TEST_F(SkateAndSpray, EachRacerIsAffectedOnceUntilItBoostsOrTheMoveEnds)
{
    Begin(kSprayRacer);
    Racer& ai = RacerOf(2);
    Player(3);
    Racer& human = RacerOf(3);
    Hit(ai);
    Hit(ai);
    Hit(human);
    EXPECT_EQ(spray->m_uiAffectedRacers, 2u);
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, *ai.m_pControl), 1);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, ai), 1);
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, *human.m_pControl), 0);
    ASSERT_EQ(s_hud.size(), 1u);
    EXPECT_EQ(s_hud[0].message, Spray::kHudHit);
    EXPECT_EQ(s_hud[0].racer, 3u);
    EXPECT_EQ(s_hud[0].second, -1);

    struct Case {
        bool traffic;
        uint32_t id;
    };
    for (const Case& c : {Case{true, 4}, Case{false, 8}, Case{false, 12}}) {
        Racer& other = RacerOf(4);
        const uint32_t id = other.m_uRacerID;
        other.m_bIsTraffic = c.traffic;
        other.m_uRacerID = c.id;
        Hit(other);
        other.m_bIsTraffic = false;
        other.m_uRacerID = id;
    }
    EXPECT_EQ(spray->m_uiAffectedRacers, 2u);
    EXPECT_EQ(spray->m_pAffectedRacers[4], nullptr);

    ai.GetVehicleEngine()->m_bDashActive = true;
    Step();
    ai.GetVehicleEngine()->m_bDashActive = false;
    EXPECT_EQ(spray->m_pAffectedRacers[2], nullptr);
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, *ai.m_pControl), 1);
    Hit(ai);
    EXPECT_EQ(spray->m_pAffectedRacers[2], &ai);

    spray->OnEndRevenge();
    EXPECT_EQ(spray->m_uiAffectedRacers, 0u);
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, *ai.m_pControl), 2);
    ASSERT_EQ(s_hud.size(), 2u);
    EXPECT_EQ(s_hud[1].message, Spray::kHudReleasedAtEnd);
    EXPECT_EQ(s_hud[1].racer, 3u);
}

// A cut-scene cancelled before its clip ends leaves the kart in view; one
// that plays out hides it until the ending clip starts.
TEST_F(SkateAndSpray, ACancelledCutsceneKeepsTheKart)
{
    RacerRenderComponent& render = WithModels(kSprayRacer);
    BKTDynamicObject* kart = render.FindObject(RacerRenderComponent::kVehicleModel, 0);
    ASSERT_NE(kart, nullptr);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        ManagerOf(kSprayRacer).Reset();
        ParamsOf(kSprayRacer).fRevengeCutsceneTime = 1.0f;
        Begin(kSprayRacer);
        ManagerOf(kSprayRacer).RevengeAnimationStateChanged(0, true);
        if (cancel)
            ManagerOf(kSprayRacer).CancelRevenge();
        ManagerOf(kSprayRacer).RevengeAnimationStateChanged(0, false);
        EXPECT_EQ((kart->m_uFlags & BKTDynamicObject::kEnabled) != 0, cancel);
        EXPECT_EQ(RacerOf(kSprayRacer).m_revengeAnimationControl.m_uAnimationId == Spray::kAnimSkate, !cancel);
    }
}

} // namespace
