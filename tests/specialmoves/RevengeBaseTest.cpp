#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "collision/world/EmCollisionObject.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceMission.h"
#include "race/RaceTypes.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kBaseRacer = 0;

// A mission whose only rule is `rule`.
class BaseTestMission : public RaceMission {
public:
    explicit BaseTestMission(uint32_t rule) : m_rule(rule) {}
    bool bIsRuleInstalled(uint32_t scoreType) const override { return scoreType == m_rule; }

private:
    uint32_t m_rule;
};

using SpecialMoveBase = SpecialMoveHarbour;

// The boost values ease from the peak back to rest while the timer runs;
// spent, they decay by 0.01 a call and stay between rest and peak.
TEST(RevengeBoostAffects, TheCurrentValuesEaseFromPeakToRestThenDecayWithinThem)
{
    Revenge_Base move;
    move.m_xBoostAffects[0] = {1.0f, -5.0f, 0.5f};
    move.m_xBoostAffects[1] = {2.0f, -2.0f, 0.9f};
    const KoFloatInVec dt(0.5f);

    float timer = 2.0f;
    EXPECT_TRUE(move.UpdateBoostAffects(2.0f, timer, dt));
    EXPECT_EQ(timer, 1.5f);
    EXPECT_FLOAT_EQ(move.m_xBoostAffects[2].m_fFov, 1.75f);
    EXPECT_FLOAT_EQ(move.m_xBoostAffects[2].m_fDist, -2.75f);
    EXPECT_FLOAT_EQ(move.m_xBoostAffects[2].m_fSpeed, 0.8f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(move.UpdateBoostAffects(2.0f, timer, dt));
    // The timer is held at its floor, which leaves the values a hair above
    // rest.
    EXPECT_EQ(timer, 0.001f);
    EXPECT_NEAR(move.m_xBoostAffects[2].m_fFov, 1.0f, 0.001f);

    struct Case {
        RevengeBoostAffects start;
        RevengeBoostAffects after;
    };
    const Case cases[] = {
        {{1.5f, -3.0f, 0.7f}, {1.49f, -3.01f, 0.69f}},  // between: down by 0.01
        {{1.005f, -4.995f, 0.505f}, {1.0f, -5.0f, 0.5f}}, // never below rest
        {{3.0f, 0.0f, 2.0f}, {2.0f, -2.0f, 0.9f}},      // never above the peak
    };
    for (const Case& c : cases) {
        move.m_xBoostAffects[2] = c.start;
        timer = 0.0005f;
        EXPECT_FALSE(move.UpdateBoostAffects(2.0f, timer, dt));
        EXPECT_EQ(timer, 0.001f);
        EXPECT_FLOAT_EQ(move.m_xBoostAffects[2].m_fFov, c.after.m_fFov);
        EXPECT_FLOAT_EQ(move.m_xBoostAffects[2].m_fDist, c.after.m_fDist);
        EXPECT_FLOAT_EQ(move.m_xBoostAffects[2].m_fSpeed, c.after.m_fSpeed);
    }
}

// No trail forest ("none", or none given) means no trail of the move's
// own; the vehicle's choice only recolours the vehicle's own trails.
TEST_F(SpecialMoveBase, TheMoveKeepsATrailObjectOnlyWhenTheSetUpNamesOne)
{
    BKTObjectFactory factory;
    for (uint32_t id : {0u, 1u})
        RacerOf(id).AutoCreateVehicleDynamicObject(&factory);
    ASSERT_NE(RacerOf(0).m_pRenderComponent, nullptr);
    BKTDynamicObject* vehicle = RacerOf(1).m_pRenderComponent->GetVehicleModel();
    ASSERT_NE(vehicle, nullptr);

    RacerRevengeEffectParams& blaze = RacerOf(0).GetRacerSetup()->m_revengeEffectParams;
    blaze.m_uTrailObject = Revenge_Base::kTrailOnVehicle;
    EXPECT_EQ(Probe(0).m_pTrailObject, nullptr);
    blaze.m_RevengeTrailParams.m_trailParams.m_materialForestName.Set("none");
    EXPECT_EQ(Probe(0).m_pTrailObject, nullptr);

    RacerRevengeEffectParams& marla = RacerOf(1).GetRacerSetup()->m_revengeEffectParams;
    marla.m_uTrailObject = Revenge_Base::kTrailOnVehicle;
    marla.m_RevengeTrailParams.m_trailParams.m_materialForestName.Set("trails");
    BKTTrail* before = vehicle->m_pTrail;
    EXPECT_EQ(Probe(1).m_pTrailObject, vehicle);
    EXPECT_EQ(vehicle->m_pTrail, before);

    // The models are the factory's, the components the racers'.
    for (uint32_t id : {0u, 1u}) {
        ManagerOf(id).DestroyRevenge();
        delete RacerOf(id).m_pRenderComponent;
        RacerOf(id).m_pRenderComponent = nullptr;
    }
}

// The sample racers have no "MAIN_REVENGE" object: their hull
// ("MAIN_RACER") stays on through the move and after it; what the move
// added to the racer is gone once it ends, and again after the reset that
// runs the end hooks a second time.
TEST_F(SpecialMoveBase, AMoveLeavesTheRacerAsItFoundItEvenWhenItsEndRunsTwice)
{
    Racer& racer = RacerOf(kBaseRacer);
    ProbeMove& probe = Probe(kBaseRacer);
    EmCollisionObject* hull = racer.FindEmCollisionObjectByNameHash(Hash("MAIN_RACER"));
    ASSERT_NE(hull, nullptr);
    ASSERT_EQ(racer.FindEmCollisionObjectByNameHash(Hash("MAIN_REVENGE")), nullptr);
    const uint32_t invulnerable = racer.m_uInvulnerabilityFlags;
    ParamsOf(kBaseRacer).fRevengeCutsceneTime = 1.0f;

    RevengeManager& moves = ManagerOf(kBaseRacer);
    Begin(kBaseRacer);
    moves.RevengeAnimationStateChanged(0, true);
    EXPECT_EQ(racer.m_uInvulnerabilityFlags, invulnerable | probe.m_uiInvulnFlag);
    moves.RevengeAnimationStateChanged(0, false);
    ASSERT_EQ(moves.m_eRevengeMode, kRevengePlaying);
    EXPECT_TRUE(hull->m_bIsActive);
    EXPECT_EQ(probe.m_bAudioRevengeIsActive, true);
    moves.ForceEndRevengePlaying();
    moves.Update();
    ASSERT_EQ(moves.m_eRevengeMode, kRevengeIdle);

    const auto expectAsFound = [&] {
        EXPECT_EQ(racer.m_uInvulnerabilityFlags, invulnerable);
        EXPECT_TRUE(hull->m_bIsActive);
        EXPECT_FALSE(probe.m_bAudioRevengeIsActive);
        EXPECT_FALSE(probe.m_bActivated);
    };
    expectAsFound();
    probe.m_bActivated = true; // as if reset in the middle of a move
    moves.Reset();
    expectAsFound();
}

// Special-move battle (17) and control (19) missions keep the race's
// music: the move starts none of its own and ducks nothing.
TEST_F(SpecialMoveBase, SpecialMoveMissionsKeepTheRaceMusic)
{
    struct Case {
        uint32_t rule;
        bool music;
    };
    for (const Case c : {Case{0, true}, Case{kScoreType_RevengeBattle, false}, Case{kScoreType_RevengeControl, false},
                         Case{kScoreType_Race, true}}) {
        SCOPED_TRACE(c.rule);
        BaseTestMission mission(c.rule);
        RaceHandler::SetRaceMission(c.rule != 0 ? &mission : nullptr);
        ProbeMove& probe = Probe(kBaseRacer);
        probe.OnBeginCutscene();
        EXPECT_EQ(probe.m_bAudioRevengeIsActive, c.music);
        probe.ResetRevenge();
        EXPECT_FALSE(probe.m_bAudioRevengeIsActive);
        RaceHandler::SetRaceMission(nullptr);
    }
}

// A player's racer reads the stick and the fire button, a remote player's
// too (from its synchronised control data); a computer racer reads the
// move's computer input, by default none.
TEST_F(SpecialMoveBase, PlayersReadTheirControlsAndTheComputerGetsNoInput)
{
    Racer& racer = RacerOf(kBaseRacer);
    ProbeMove& probe = Probe(kBaseRacer);
    ControlData& data = racer.m_pControl->m_ControlData;
    for (ControlType_t type : {kControlType_Human, kControlType_Remote, kControlType_Ai}) {
        SCOPED_TRACE(type);
        racer.m_pControl->m_eControlType = type;
        data.SetLeftRight(-0.5f);
        data.SetUpDown(0.25f);
        data.PressButton(ControlData::BUTTON_FIRE);
        RevengeInput input;
        probe.GetRevengeInput(&input);
        const bool player = type != kControlType_Ai;
        EXPECT_EQ(input.fLR, player ? -0.5f : 0.0f);
        EXPECT_EQ(input.fUD, player ? 0.25f : 0.0f);
        EXPECT_EQ(input.bBtnDn, player);
        EXPECT_EQ(input.bBtnPressed, player);
        data.ReleaseButton(ControlData::BUTTON_FIRE);
        data.OnUpdate();
    }
}

// A person's racer that the computer drives for good (an automatic run)
// fires its move as a computer racer does: nobody presses its buttons.
// Online every console reads its synchronised record whoever drives it.
TEST_F(SpecialMoveBase, APersonsRacerHandedToTheComputerGetsTheComputersInput)
{
    struct HandedOver : RacerControlBase {
        bool IsHandedToAI() const override { return true; }
    };
    Racer& racer = RacerOf(kBaseRacer);
    RacerControlBase* own = racer.m_pControl;
    HandedOver handed;
    handed.m_eControlType = kControlType_Human;
    handed.m_ControlData.PressButton(ControlData::BUTTON_FIRE);
    racer.m_pControl = &handed;
    ProbeMove& probe = Probe(kBaseRacer);
    RevengeInput input;
    probe.GetRevengeInput(&input);
    EXPECT_FALSE(probe.IsPlayerDriven());
    EXPECT_FALSE(input.bBtnPressed) << "the computer's input, by default none";
    const uint32_t gameType = RaceHandler::GetGameType();
    RaceHandler::SetGameType(kGameType_NetworkRace, 0);
    EXPECT_TRUE(probe.IsPlayerDriven());
    probe.GetRevengeInput(&input);
    EXPECT_TRUE(input.bBtnPressed);
    RaceHandler::SetGameType(gameType, 0);
    racer.m_pControl = own;
}

} // namespace
