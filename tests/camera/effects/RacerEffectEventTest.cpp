#include <gtest/gtest.h>

#include <string>

#include "RacerEffectsFixture.h"
#include "TTYCapture.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/RacerEffectEvent_SpeedBoost.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"

namespace {

using Boost = RacerEffectEvent_SpeedBoost;

// The boost: levels 0 to 3 for everybody, the boost and its flare Ann's own
// (her second cell "none", her fourth another event's). The hit: from Ann
// twice over (her column listed once all the same), a cell of too few
// fields, and one on the driver, whom the kart lacks.
const char* const kRacerEffectsSheet = R"(name, Common:string, ann:string, Fromann:string, Frombob:string
Forest, fxtest, fxtest, fxtest, fxtest
Effect0, EffectEvent_SpeedBoost|full|exhaust_1|Effect_Type_Vehicle, EffectEvent_SpeedBoost|full|exhaust_1|Effect_Type_Vehicle, EffectEvent_Hit|full|exhaust_2|Effect_Type_Vehicle, EffectEvent_Hit|full|exhaust_1|Effect_Type_Character
Effect1, EffectEvent_SpeedBoost|full|exhaust_1|Effect_Type_Vehicle, none, EffectEvent_Hit|full, EffectEvent_Hit|plain|exhaust_2|Effect_Type_Vehicle
Effect2, EffectEvent_SpeedBoost|full|exhaust_1|Effect_Type_Vehicle, EffectEvent_SpeedBoost|full|exhaust_1|Effect_Type_Vehicle
Effect3, EffectEvent_SpeedBoost|full|exhaust_1|Effect_Type_Vehicle, EffectEvent_Other|full|exhaust_1|Effect_Type_Vehicle
)";
// The streaks of speed of every view.
const char* const kRacerEffectsScreen = R"(name, A:string
Name:uint, 0x746207F7
EffectForest, fxtest
EffectGroup, full
EffectType:uint, 0xDAF36329
)";

class RacerEvents : public RacerEffectsTest {
protected:
    void SetUp() override
    {
        RacerEffectsTest::SetUp();
        m_params = std::make_unique<EffectsParams>(std::vector<std::pair<std::string, std::string>>{
            {"RacerEffects", kRacerEffectsSheet}, {"ScreenEffects", kRacerEffectsScreen}});
    }
    void TearDown() override
    {
        m_params.reset();
        RacerEffectsTest::TearDown();
    }

    std::unique_ptr<EffectsParams> m_params;
};

// The hit event's cells: the "From" column of a character in the race twice
// read once; "none", other events and short cells skipped; the driver's
// effect left out for want of a driver; each set-up with its fields.
TEST_F(RacerEvents, AnEventTakesItsCellsFromEachColumnOnce)
{
    TTYCapture tty(tty::kGraphics);
    RacerEffectEvent hit(Hash("EffectEvent_Hit"));
    ASSERT_TRUE(hit.Init(&Ann()));
    EXPECT_NE(tty.Take().find("needs four fields"), std::string::npos);
    ASSERT_EQ(hit.m_pSetup->m_uNumEffects, 3u);
    const BKTEffectSetup& first = hit.m_pSetup->m_aEffectSetups[0];
    EXPECT_EQ(first.m_uEffectForestHash, Hash("fxtest"));
    EXPECT_EQ(first.m_uEffectGroupHash, Hash("full"));
    EXPECT_EQ(first.m_uParentBranchHash, Hash("exhaust_2"));
    EXPECT_EQ(first.m_uEffectType, Hash("Effect_Type_Vehicle"));
    EXPECT_STREQ(first.m_debugName, "full|exhaust_2|Effect_Type_Vehicle");
    EXPECT_NE(hit.m_apEffects[0], nullptr);
    EXPECT_EQ(hit.m_apEffects[1], nullptr) << "no driver to carry it";
    EXPECT_NE(hit.m_apEffects[2], nullptr);
    EXPECT_EQ(hit.m_fFlashTimeOut, 0.25f);

    RacerEffectEvent nothing(Hash("EffectEvent_Revenge"));
    EXPECT_FALSE(nothing.Init(&Ann()));
    EXPECT_EQ(nothing.m_pSetup, nullptr);
}

// Cells named past the tenth are read; a cell longer than a cell holds is
// cut, with a message, and so falls short of its fields.
TEST_F(RacerEvents, LongSheetsAndLongCellsAreRead)
{
    std::string sheet = "name, Common:string\nForest, fxtest\n";
    for (int k = 0; k < 12; ++k)
        sheet += "Effect" + std::to_string(k) + ", " +
                 (k < 10 ? std::string("none") : "EffectEvent_Hit|full|exhaust_" + std::to_string(k - 9) + "|Effect_Type_Vehicle") +
                 "\n";
    sheet += "Effect12, EffectEvent_Hit|" + std::string(300, 'x') + "|exhaust_1|Effect_Type_Vehicle\n";
    m_params.reset();
    m_params = std::make_unique<EffectsParams>(std::vector<std::pair<std::string, std::string>>{
        {"RacerEffects", sheet}, {"ScreenEffects", kRacerEffectsScreen}});

    TTYCapture tty(tty::kGraphics);
    RacerEffectEvent hit(Hash("EffectEvent_Hit"));
    ASSERT_TRUE(hit.Init(&Ann()));
    const std::string said = tty.Take();
    EXPECT_NE(said.find("cell \"EffectEvent_Hit|xxx"), std::string::npos) << said;
    EXPECT_NE(said.find("cut to 255 characters"), std::string::npos) << said;
    EXPECT_NE(said.find("needs four fields"), std::string::npos) << said;
    ASSERT_EQ(hit.m_pSetup->m_uNumEffects, 2u);
    EXPECT_EQ(hit.m_pSetup->m_aEffectSetups[0].m_uParentBranchHash, Hash("exhaust_1"));
    EXPECT_EQ(hit.m_pSetup->m_aEffectSetups[1].m_uParentBranchHash, Hash("exhaust_2"));
    EXPECT_STREQ(hit.m_pSetup->m_aEffectSetups[1].m_debugName, "full|exhaust_2|Effect_Type_Vehicle");
}

// Begin shows every effect, but not while the event is switched off; End
// lets them end either way.
TEST_F(RacerEvents, BeginWaitsForTheEventEndDoesNot)
{
    RacerEffectEvent hit(Hash("EffectEvent_Hit"));
    ASSERT_TRUE(hit.Init(&Ann()));
    hit.Update();
    hit.m_bEnabled = false;
    hit.Begin(true);
    EXPECT_FALSE(hit.HasActiveEffects());
    hit.m_bEnabled = true;
    hit.Begin(true);
    EXPECT_TRUE(hit.HasActiveEffects());
    EXPECT_EQ(hit.m_apEffects[0]->m_eState, BKTEffect::kEffectState_Begin);
    hit.m_bEnabled = false;
    hit.End();
    EXPECT_EQ(hit.m_apEffects[0]->m_eState, BKTEffect::kEffectState_End);
}

// The exhausts follow the engine: the boost itself, a mini-boost's level
// (above 2 shows 3), a new boost over a shown one restarts it with a
// flare; a racer out of sight lets everything end and keeps what it shows.
TEST_F(RacerEvents, TheExhaustsFollowTheEngine)
{
    Boost boost(Hash("EffectEvent_SpeedBoost"));
    ASSERT_TRUE(boost.Init(&Ann()));
    ASSERT_EQ(boost.m_pSetup->m_uNumEffects, 6u);
    EXPECT_EQ(boost.m_uNumExhausts, 1u) << "two on the kart, effects for one";
    EXPECT_EQ(boost.m_ExhaustArtistData[0].fParticleSizeScale, 2.0f);
    boost.Update();

    Engine().m_afTotalMiniBoostScore = KoFloatInVec(1.0f);
    Engine().m_iCurrentMiniBoostLevel = 5;
    boost.Update();
    EXPECT_EQ(boost.m_eCurrentBoostState, Boost::kBoostFX_IDX_Boost_Lvl3);
    EXPECT_TRUE(boost.m_apEffects[Boost::kBoostFX_IDX_Boost_Lvl3]->IsRunning());

    Engine().m_bDashActive = true;
    Engine().m_uBoostStartedLogicFrame = 10;
    boost.Update();
    EXPECT_EQ(boost.m_eCurrentBoostState, Boost::kBoostFX_IDX_BoostActive);
    EXPECT_EQ(boost.m_uBoostStartedLogicFrame, 10u);
    BKTEffect& active = *boost.m_apEffects[Boost::kBoostFX_IDX_BoostActive];
    BKTEffect& flare = *boost.m_apEffects[Boost::kBoostFX_IDX_Flare];
    EXPECT_EQ(flare.m_eState, BKTEffect::kEffectState_Begin) << "the level's end flares";
    EXPECT_EQ(boost.m_apEffects[Boost::kBoostFX_IDX_Boost_Lvl3]->m_eState, BKTEffect::kEffectState_End);
    EXPECT_EQ(active.m_fRateControl, 1.5f) << "(1 + speed factor 0) x the exhaust's rate";
    EXPECT_EQ(active.m_fLifeControl, 3.0f);

    for (int i = 0; i < 30; ++i)
        boost.Update();
    ASSERT_EQ(active.m_eState, BKTEffect::kEffectState_Auto);
    boost.Update();
    EXPECT_EQ(active.m_eState, BKTEffect::kEffectState_Auto) << "the same boost goes on";
    Engine().m_uBoostStartedLogicFrame = 40;
    boost.Update();
    EXPECT_EQ(active.m_eState, BKTEffect::kEffectState_Begin) << "a new boost restarts it";
    EXPECT_TRUE(flare.IsRunning());

    Ann().m_visibleThisFrame = 0;
    boost.Update();
    EXPECT_EQ(active.m_eState, BKTEffect::kEffectState_End) << "out of sight: ending";
    EXPECT_EQ(boost.m_eCurrentBoostState, Boost::kBoostFX_IDX_BoostActive) << "and still shown";
    boost.Update();
    EXPECT_NE(active.m_eState, BKTEffect::kEffectState_Begin) << "nothing restarts while hidden";
}

// The streaks of the view following the racer: on while it boosts away
// from the camera fast enough, off when it stands still or has finished.
TEST_F(RacerEvents, TheStreaksShowOnlyWhileBoostingAwayFast)
{
    ScreenSpaceEffectsManager& screen = ScreenSpaceEffectsManager::Instance();
    screen.Init();
    BKTCameraManager::Init();
    BKTCameraManager::AddRacer(&Ann(), 0);
    const uint32_t views = KoCameraManager::ms_uNumViews;
    KoCameraManager::ms_uNumViews = 1;
    RacerCamera& camera = *BKTCameraManager::GetCameraFromRacer(&Ann());
    camera.BringUpToDate();
    const KoMatrix44& view = camera.m_ViewMat;
    const KoVector3 away(-view.GetRowX().z, -view.GetRowY().z, -view.GetRowZ().z);

    Boost boost(Hash("EffectEvent_SpeedBoost"));
    ASSERT_TRUE(boost.Init(&Ann()));
    Engine().m_bDashActive = true;
    Ann().m_pVehicle->m_fSpeedFactor = KoFloatInVec(0.5f);
    const BKTEffect& streaks = *screen.Entry(1, 0).m_pEffect;
    struct Case {
        KoVector3 velocity;
        const Racer* finished;
        bool shown;
    };
    const Case cases[] = {
        {away * KoFloatInVec(10.0f), nullptr, true},
        {KoVector3(0.0f, 0.0f, 0.0f), nullptr, false},
        {away * KoFloatInVec(-10.0f), nullptr, false},
        {away * KoFloatInVec(10.0f), &Ann(), false},
    };
    for (const Case& c : cases) {
        screen.Update();
        Ann().m_vTravelVelocity = c.velocity;
        m_race.finished = c.finished;
        boost.Update();
        EXPECT_EQ(streaks.m_eState == BKTEffect::kEffectState_Begin, c.shown) << c.velocity.x << " " << c.velocity.z;
        EXPECT_TRUE(boost.m_bPrevBoosting);
        for (int i = 0; i < 60; ++i)
            screen.Update();
    }
    KoCameraManager::ms_uNumViews = views;
    BKTCameraManager::Reset();
    screen.Cleanup();
}

} // namespace
