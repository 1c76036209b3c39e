#include <memory>
#include <string>
#include <vector>

#include "MissionFixture.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/party/DestructionPlugin.h"
#include "progress/missions/race/DontBeLastPlugin.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/MissionMessageType.h"
#include "progress/missions/battle/Rule_Infinite_Revenge.h"
#include "racer/RevengeManagerBase.h"
#include "specialmoves/RevengeManager.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// The HUD script's instructions: text hash and duration.
struct ScoringNotice {
    uint32_t text;
    uint32_t duration;
};
std::vector<ScoringNotice> s_scoringNotices;
bool ScoringRecordPost(uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
{
    if (target == Hash("hud") && message == Hash("HUD_MISSION_INSTRUCTION"))
        s_scoringNotices.push_back({VrnScriptVMArrayTypeHandler::Get(value, 0)->get<uint32_t>(),
                                    VrnScriptVMArrayTypeHandler::Get(value, 1)->get<uint32_t>()});
    return true;
}

// How many hits are still unhandled, each time the rule runs.
std::vector<uint32_t> s_scoringHits;
void ScoringSeeHits(Mission* mission, MissionRule*)
{
    uint32_t hits = 0;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m)
        hits += mission->GetMessage(m).eMessageType == HitUniversal ? 1 : 0;
    s_scoringHits.push_back(hits);
}

// Its racers have their special moves, as start-up makes them (the
// creator is set before the race manager makes its racers).
class ScoringKinds : public MissionFixture {
protected:
    void SetUp() override
    {
        InstallRevengeManagerCreator();
        MissionFixture::SetUp();
    }
    void TearDown() override
    {
        FEMessagePort::Disconnect();
        m_items.clear();
        MissionFixture::TearDown();
        RemoveRevengeManagerCreator();
    }
    // A still item made from the item set-up `setup` (registered when new).
    Item& MakeItem(const char* setup)
    {
        ItemSetup* found = SetupManager::FindItemSetup(Hash(setup));
        if (found == nullptr)
            found = SetupManager::RegisterItemSetup(setup, nullptr);
        m_items.push_back(std::make_unique<Item>());
        m_items.back()->m_pSetupObject = found;
        return *m_items.back();
    }
    // An item whose model tree is `tree`, launched by `launcher` when given.
    Item& MakeModelItem(const char* tree, Racer* launcher = nullptr)
    {
        m_items.push_back(std::make_unique<Item>());
        m_items.back()->m_uModelTreeNameHash = Hash(tree);
        m_items.back()->m_pLaunchRacer = launcher;
        return *m_items.back();
    }
    bool Collect(uint32_t racer, Item& item) { return PostPair(CollectUniversal, &TheRacer(racer), &item); }
    // A step of `frames` updates of the mission alone.
    void Run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
            UpdateMission();
    }
    static float Score(uint32_t racer, uint32_t rule = 0) { return Rule(rule).fScore[racer]; }

    std::vector<std::unique_ptr<Item>> m_items;
    // A rule a test adds: it outlives the race's clean-up.
    MissionRule m_after;
};

// Collect with blind data "Ring 5 Pot 20": rings score 5 and pots 20 from
// the E threshold, to the racer that collects, once per pick-up; anything
// else scores nothing.
TEST_F(ScoringKinds, CollectScoresTheListedItemsOnce)
{
    UseRanks({100, 80, 60, 40, 20, 10, 0});
    UseGameSetup({kScoreType_CollectUniversal}, "Ring 5 Pot 20");
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    ASSERT_NE(TheMission().lpGetPlugin(eGeneric_Plugin), nullptr);
    Item& ring = MakeItem("Ring");
    Item& pot = MakeItem("Pot");
    Item& fruit = MakeItem("Fruit");
    ASSERT_TRUE(Collect(0, ring));
    ASSERT_TRUE(Collect(0, pot));
    ASSERT_TRUE(Collect(2, ring));
    ASSERT_TRUE(Collect(1, fruit));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 25.0f);
    EXPECT_FLOAT_EQ(Score(1), 0.0f) << "not listed";
    EXPECT_FLOAT_EQ(Score(2), 5.0f);
    EXPECT_FLOAT_EQ(Score(3), 0.0f);
}

// Without blind data the five usual items score 10 each; the ring-dropping
// item drops the whole part of the score in rings, 16 at most, and takes
// as many points.
TEST_F(ScoringKinds, CollectDefaultsAndTheRingDropper)
{
    UseRanks({100, 80, 60, 40, 20, 10, 0});
    UseGameSetup({kScoreType_CollectUniversal});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    Item& fruit = MakeItem("Fruit");
    ASSERT_TRUE(Collect(0, fruit));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 10.0f);

    Item& dropper = MakeItem("#7d674c19");
    ASSERT_EQ(MissionKind::ItemSetupHash(&dropper), 0x7D674C19u);
    struct Case {
        float before, after;
    };
    for (const Case& c : {Case{7.5f, 0.5f}, Case{40.0f, 24.0f}, Case{0.0f, 0.0f}}) {
        Rule().SetScore(uint8_t{0}, c.before);
        ASSERT_TRUE(Collect(0, dropper));
        UpdateMission();
        EXPECT_FLOAT_EQ(Score(0), c.after) << c.before;
    }
}

// Avoid: from the AAA threshold each item touched costs 10 once, with a
// half-second notice, never below E; the race's time running out fails
// the mission at E.
TEST_F(ScoringKinds, AvoidLosesTenPerHitDownToE)
{
    UseRanks({30, 25, 20, 15, 10, 8, 5});
    UseGameSetup({kScoreType_AvoidItems});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    ASSERT_NE(TheMission().lpGetPlugin(eAvoid_Plugin), nullptr);
    EXPECT_TRUE(TheMission().bPunishCollision);
    FEMessagePort::Connect(ScoringRecordPost);
    s_scoringNotices.clear();
    Item& box = MakeItem("ItemBox");
    ASSERT_TRUE(Collect(0, box));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 20.0f);
    EXPECT_FLOAT_EQ(Score(1), 30.0f);
    ASSERT_EQ(s_scoringNotices.size(), 1u);
    EXPECT_EQ(s_scoringNotices[0].text, Hash("PLAYER_HIT"));
    EXPECT_EQ(s_scoringNotices[0].duration, 25u);
    for (int hit = 0; hit < 3; ++hit) {
        ASSERT_TRUE(Collect(0, box));
        UpdateMission();
    }
    EXPECT_FLOAT_EQ(Score(0), 5.0f) << "held at E";

    ASSERT_TRUE(Post(RaceTimeUp));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 5.0f);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionFailed);
}

// Above Speed counts the seconds driven faster than the set-up's speed:
// exactly at it counts nothing.
TEST_F(ScoringKinds, AboveSpeedCountsOnlyAboveTheLimit)
{
    UseRanks({0, 0, 0, 0, 0, 0, 0});
    GameSetup& game = UseGameSetup({kScoreType_AboveSpeedSeconds});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    const float speed = 0.5f; // metres per logic step
    game.m_fScoreTypeData = speed * static_cast<float>(GameTime::ms_uiLogicRate) * 3.6f;
    TheRacer(0).m_fSpeed = speed;
    TheRacer(1).m_fSpeed = speed * 1.01f;
    Run(50);
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
    EXPECT_NEAR(Score(1), 1.0f, 1e-4f);
}

// Boost to Score counts the seconds boosting, a small boost too.
TEST_F(ScoringKinds, BoostToScoreCountsBoostingSeconds)
{
    UseRanks({0, 0, 0, 0, 0, 0, 0});
    UseGameSetup({kScoreType_BoostSeconds});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    BKTCarEngine* engine = TheRacer(1).GetVehicleEngine();
    ASSERT_NE(engine, nullptr);
    engine->m_bMiniBoostActive = true;
    Run(25);
    engine->m_bMiniBoostActive = false;
    Run(25);
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
    EXPECT_NEAR(Score(1), 0.5f, 1e-4f);
}

// Drift to Score: a second's drift at 80 mph with drift amount 1 earns
// 0.5, at 200 mph the speed's share stops at 1; forced drifts and drifts
// in the air earn nothing.
TEST_F(ScoringKinds, DriftToScoreGrowsWithSpeedUpToAShareOfOne)
{
    UseRanks({0, 0, 0, 0, 0, 0, 0});
    UseGameSetup({kScoreType_DriftSeconds});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    struct Case {
        float mph;
        bool forced, onGround;
        float points;
    };
    const Case cases[] = {{80.0f, false, true, 0.5f}, {200.0f, false, true, 1.0f}, {200.0f, true, true, 0.0f},
                          {200.0f, false, false, 0.0f}};
    for (uint32_t id = 0; id < 4; ++id) {
        Racer& racer = TheRacer(id);
        racer.m_eDriftState = kDriftingLeft;
        racer.m_fSpeedMPH = cases[id].mph;
        racer.m_fDriftAmount = 1.0f;
        racer.m_pVehicle->m_bForceDrift = cases[id].forced;
        racer.m_pVehicle->m_bOnGround = cases[id].onGround;
    }
    Run(50);
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_NEAR(Score(id), cases[id].points, 1e-4f) << id;
}

// Jump to Score with blind data "3": 20 points a second in the air, 60
// while stunting; nothing on the ground.
TEST_F(ScoringKinds, JumpToScoreMultipliesStunts)
{
    UseRanks({0, 0, 0, 0, 0, 0, 0});
    UseGameSetup({kScoreType_JumpToScore}, "3");
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 3, 1));
    for (uint32_t id = 0; id < 2; ++id) {
        TheRacer(id).m_pVehicle->m_bOnGround = false;
        TheRacer(id).m_pVehicle->m_fPredictedTimeToLand = 10.0f;
    }
    TheRacer(1).m_bIsInStunt = true;
    TheRacer(2).m_pVehicle->m_bOnGround = true;
    Run(50);
    EXPECT_NEAR(Score(0), 20.0f, 1e-3f);
    EXPECT_NEAR(Score(1), 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Score(2), 0.0f);
}

// Demolition: damage counts at most once a second (and not in the first
// second); an average of 99.9 keeps the racer in, 100 puts it out.
TEST_F(ScoringKinds, DemolitionCountsDamageOnceASecond)
{
    UseGameSetup({kScoreType_Demolition});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    const auto* plugin = static_cast<DestructionPlugin*>(TheMission().lpGetPlugin(eDestructionDerby_Plugin));
    ASSERT_NE(plugin, nullptr);
    const DestructionData* data = plugin->GetData(&TheRacer(0));
    ASSERT_NE(data, nullptr);
    Run(51);
    ASSERT_TRUE(Post(RacerToWorldCollision, &TheRacer(0), 50.0f));
    UpdateMission();
    ASSERT_TRUE(Post(RacerToRacerCollision, &TheRacer(0), 50.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(data->DamageInfo.DamageZones[0], 50.0f) << "the second hit came within the second";
    Run(50);
    ASSERT_TRUE(Post(RacerToWorldCollision, &TheRacer(0), 49.9f));
    Run(2);
    EXPECT_FLOAT_EQ(data->DamageInfo.DamageZones[2], 99.9f);
    EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(0)));
    Run(50);
    ASSERT_TRUE(Post(RacerToWorldCollision, &TheRacer(0), 50.0f));
    Run(2);
    EXPECT_FLOAT_EQ(data->DamageInfo.DamageZones[1], 100.0f);
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(0)));
    EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(1)));
}

// Don't Be Last: from 100 each racer loses its place (0 leads) times the
// rate each second; below 0 it is out, scoring the seconds it lasted.
TEST_F(ScoringKinds, DontBeLastDrainsByPlace)
{
    UseGameSetup({kScoreType_Survival}, "2");
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    auto* plugin = static_cast<DontBeLastPlugin*>(TheMission().lpGetPlugin(eDontBeLast_Plugin));
    ASSERT_NE(plugin, nullptr);
    for (uint32_t id = 0; id < 4; ++id)
        Info(id).m_uCurrentPosition = id;
    Run(50);
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_NEAR(Score(id), 100.0f - 2.0f * static_cast<float>(id), 1e-3f) << id;
    RaceHandler::ResetRaceTime(60u);
    RaceHandler::SetRaceTimerActive(true);
    for (int i = 0; i < 100; ++i)
        RaceHandler::UpdateTimer();
    Rule().SetScore(uint8_t{3}, 0.01f);
    UpdateMission();
    EXPECT_TRUE(plugin->IsRacerEliminated(3));
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(3)));
    EXPECT_NEAR(Score(3), 2.0f, 1e-4f) << "two seconds raced";
    EXPECT_FALSE(plugin->IsRacerEliminated(2));
}

// Don't Crash: the racer's first crash gives the AA threshold, the third
// B; before any the score is untouched, and other racers' crashes are
// theirs. The insta-fail kind fails the mission at the first crash.
TEST_F(ScoringKinds, DontCrashCostsAGradePerCrash)
{
    UseRanks({70, 60, 50, 40, 30, 20, 10});
    UseGameSetup({kScoreType_AvoidDamage, kScoreType_AvoidDamageInstaFail});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 3, 1));
    Rule(0).SetScore(uint8_t{0}, 70.0f);
    Run(5);
    EXPECT_FLOAT_EQ(Score(0), 70.0f);
    ASSERT_TRUE(Post(RacerToWorldCollision, &TheRacer(0), 5.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 60.0f);
    EXPECT_FLOAT_EQ(Score(0, 1), 10.0f) << "insta-fail: E";
    ASSERT_TRUE(PostPair(RacerToRacerCollision, &TheRacer(1), &TheRacer(0), 5.0f));
    UpdateMission();
    ASSERT_TRUE(Post(RacerToWorldCollision, &TheRacer(0), 5.0f));
    ASSERT_TRUE(Post(RacerToWorldCollision, &TheRacer(2), 5.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 40.0f);
    EXPECT_FLOAT_EQ(Score(1), 60.0f) << "one crash, with racer 0";
    EXPECT_FLOAT_EQ(Score(2), 60.0f);
}

// One scratch: a bump between two other racers fails the mission for all,
// and every racer it ends grades E; none is left clean to win by it.
TEST_F(ScoringKinds, OneScratchFailsEveryRacerAtAnyonesFirstCrash)
{
    UseRanks({0, 1, 2, 3, 4, 5, 6});
    UseGameSetup({kScoreType_AvoidDamageInstaFail});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 3, 1));
    Run(5);
    EXPECT_EQ(Info(0).m_uMissionRank, uint32_t{RANK_AAA});
    ASSERT_TRUE(PostPair(RacerToRacerCollision, &TheRacer(1), &TheRacer(2), 5.0f));
    UpdateMission();
    for (uint32_t id = 0; id < 3; ++id) {
        EXPECT_FLOAT_EQ(Score(id), 6.0f) << id;
        EXPECT_EQ(Info(id).m_uMissionRank, uint32_t{RANK_E}) << id;
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(static_cast<long>(id)), eFinish_Eliminated) << id;
    }
}

// Hit Contest with blind data "A 5 B 20": objects named A score 5 and B
// 20 to the racer whose weapon hit them, and the hit is marked handled;
// other objects and other racers' weapons score nothing.
TEST_F(ScoringKinds, HitContestScoresListedObjectsForTheShooter)
{
    UseRanks({100, 80, 60, 40, 20, 10, 0});
    UseGameSetup({kScoreType_HitItems}, "A 5 B 20");
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    Item& a = MakeModelItem("A");
    Item& b = MakeModelItem("B");
    Item& c = MakeModelItem("C");
    Item& mine = MakeModelItem("rocket", &TheRacer(0));
    Item& theirs = MakeModelItem("rocket", &TheRacer(1));
    ASSERT_TRUE(PostPair(HitUniversal, &a, &mine));
    ASSERT_TRUE(PostPair(HitUniversal, &b, &mine));
    ASSERT_TRUE(PostPair(HitUniversal, &c, &mine));
    ASSERT_TRUE(PostPair(HitUniversal, &b, &theirs));
    // A rule after it sees what is left of the hits.
    m_after.Build(kScoreType_None, nullptr, ScoringSeeHits, 0.0f, false, NO_CATAGORY);
    ASSERT_TRUE(TheMission().AddRule(&m_after));
    s_scoringHits.clear();
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 25.0f);
    EXPECT_FLOAT_EQ(Score(1), 20.0f);
    // After racer 0's call its two scoring hits are handled (C's and racer
    // 1's remain); after racer 1's, its own too (only C's remains).
    EXPECT_EQ(s_scoringHits, (std::vector<uint32_t>{2, 1}));
}

// Infinite Revenge: with a trigger count of 0 the move is unlocked and
// started in the first step; a destroy object collected outside the move
// gives nothing, one collected in the move its points, and the move is
// held at full length.
TEST_F(ScoringKinds, InfiniteRevengeUnlocksAndScoresOnlyInTheMove)
{
    UseRanks({100, 80, 60, 40, 20, 10, 0});
    SetupLoadRequestInfo* load =
        UseGameSetup({kScoreType_InfiniteRevenge}, "Fruit 0 Pot 30").AddSetupLoadRequestInfoToList();
    ASSERT_NE(load, nullptr);
    load->m_uSetupNameHash = Hash("Pot");
    load->m_uClassTypeFlag = kClass_ItemSetup;
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    RevengeManagerBase& move = *TheRacer(0).m_pRevengeManager;
    ASSERT_EQ(move.m_eRevengeMode, kRevengeIdle) << "the racer's set-up has a move";
    EXPECT_FALSE(Infinite_Revenge_IsInitiated(0));
    // A pot of the disc's set-up, as the race places it: the move changes
    // its state.
    Item* pot = ItemManager::AddItem(Hash("Pot"), false, true, false, 0, 0);
    ASSERT_NE(pot, nullptr);
    ASSERT_TRUE(Collect(0, *pot));
    UpdateMission();
    EXPECT_TRUE(Infinite_Revenge_IsInitiated(0));
    EXPECT_TRUE(Infinite_Revenge_IsInitiated(1));
    EXPECT_EQ(move.m_eRevengeMode, kRevengePrepare) << "started";
    EXPECT_FLOAT_EQ(Score(0), 0.0f) << "not in the move";
    move.m_eRevengeMode = kRevengePlaying;
    ASSERT_TRUE(Collect(0, *pot));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 30.0f);
    EXPECT_FLOAT_EQ(static_cast<RevengeManager&>(move).m_fvRevengeDuration.v, 100.0f);
    move.m_eRevengeMode = kRevengeIdle;
}

// Tag: the focus racer is "it"; a bump passes the tag, and the next bump
// within 1.5 s does not pass it on.
TEST_F(ScoringKinds, TagPassesOnceInALockout)
{
    UseGameSetup({kScoreType_Tag});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 3, 1));
    TheMission().lpFocusRacer = &TheRacer(0);
    Run(80);
    ASSERT_TRUE(PostPair(RacerToRacerCollision, &TheRacer(1), &TheRacer(0)));
    UpdateMission();
    EXPECT_EQ(TheMission().lpFocusRacer, &TheRacer(1));
    Run(50);
    ASSERT_TRUE(PostPair(RacerToRacerCollision, &TheRacer(1), &TheRacer(2)));
    UpdateMission();
    EXPECT_EQ(TheMission().lpFocusRacer, &TheRacer(1)) << "one second after the pass";
    Run(30);
    ASSERT_TRUE(PostPair(RacerToRacerCollision, &TheRacer(2), &TheRacer(1)));
    UpdateMission();
    EXPECT_EQ(TheMission().lpFocusRacer, &TheRacer(2));
}

// Revenge Control is dormant beside a second rule, yet starts the person's
// special move and holds it; a weapon hit scores the hitter's score and 10.
TEST_F(ScoringKinds, RevengeControlIsDormantBesideAnotherRule)
{
    UseRanks({100, 80, 60, 40, 20, 10, 0});
    UseGameSetup({kScoreType_RevengeControl, kScoreType_MissileShoot});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    ASSERT_NE(TheMission().lpGetPlugin(eRevengeControl_Plugin), nullptr);
    UpdateMission();
    EXPECT_TRUE(Rule().bDormant);
    RevengeManagerBase& person = *TheRacer(0).m_pRevengeManager;
    EXPECT_EQ(person.m_eRevengeMode, kRevengePrepare);
    EXPECT_EQ(TheRacer(1).m_pRevengeManager->m_eRevengeMode, kRevengeIdle) << "a computer racer";
    person.m_eRevengeMode = kRevengePlaying;
    UpdateMission();
    EXPECT_FLOAT_EQ(static_cast<RevengeManager&>(person).m_fvRevengeDuration.v, 100.0f);
    person.m_eRevengeMode = kRevengeIdle;
    Rule().SetScore(uint8_t{1}, 15.0f);
    ASSERT_TRUE(Post(HitWeaponToRacer, &TheRacer(1)));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 25.0f);
}

} // namespace
