/*
 * Drives the mission kinds in which racers lose health or fight over objects: boss battle, battle
 * arena, battle race, gem grab and capture the flag. Each fixture sets rank thresholds and a score
 * type, starts a race and checks that the kind's plugin is there. The tests then mostly post
 * contacts, run a mission step and read back health, score, rank or game result, though some set
 * the plugin's fields or call its methods directly. Items made by the test belong to the fixture,
 * while the plugins hold plain pointers to them.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

#include "MissionFixture.h"
#include "TTYCapture.h"
#include "UiTestSet.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/battle/BattleArenaPlugin.h"
#include "progress/missions/battle/BossBattlePlugin.h"
#include "progress/missions/chase/CTFPlugin.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/party/ObjectGrabPlugin.h"
#include "race/HUDController.h"
#include "race/MissionMessageType.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "ui/scenes/SceneManager.h"

namespace {

// The battle kinds on the harbour, with still items made by the test.
class BattleKinds : public MissionFixture {
protected:
    // Destroys the test's items before the base fixture tears down. Left to the fixture's
    // destructor, they would outlive that teardown.
    void TearDown() override
    {
        m_battleItems.clear();
        MissionFixture::TearDown();
    }
    // A still item made from the item set-up `setup` (registered when new).
    Item& MakeSetupItem(const char* setup)
    {
        // A set-up is looked up by the hash of its name before it is registered, so three "Fruit"
        // items share one set-up instead of registering the name three times.
        ItemSetup* found = SetupManager::FindItemSetup(Hash(setup));
        if (found == nullptr)
            found = SetupManager::RegisterItemSetup(setup, nullptr);
        // The vector holds pointers, not items, so references handed out earlier stay valid when a
        // later push makes the vector grow.
        m_battleItems.push_back(std::make_unique<Item>());
        m_battleItems.back()->m_pSetupObject = found;
        return *m_battleItems.back();
    }
    // An item whose model tree is `tree`, launched by `launcher` when given.
    Item& MakeModelItem(const char* tree, Racer* launcher = nullptr)
    {
        m_battleItems.push_back(std::make_unique<Item>());
        m_battleItems.back()->m_uModelTreeNameHash = Hash(tree);
        m_battleItems.back()->m_pLaunchRacer = launcher;
        return *m_battleItems.back();
    }
    // Posts a weapon hit, victim first and attacker second; swapping them would damage and pay the
    // wrong racer. Callers run UpdateMission before they read the result, and several hits may be
    // posted ahead of one step.
    bool WeaponHit(uint32_t victim, uint32_t attacker)
    {
        return PostPair(RacerToWeaponCollision, &TheRacer(victim), &TheRacer(attacker));
    }
    static float BattleScore(uint32_t racer, uint32_t rule = 0) { return Rule(rule).fScore[racer]; }
    static eRank RankOf(uint32_t racer) { return TheMission().eGetCurrentRank(racer); }

    std::vector<std::unique_ptr<Item>> m_battleItems;
};

// Boss battle with a single racer. The boss's health is kept in the plugin as a current and an
// initial value, so most tests set those two numbers and need no boss item.
class BossBattle : public BattleKinds {
protected:
    // A fatal assertion leaves just this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE. The same holds for the other start helpers here.
    void StartBoss()
    {
        UseRanks({600, 500, 400, 300, 200, 100, 0});
        UseGameSetup({kScoreType_BossBattle});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 1, 1));
        // The cast is unchecked: the plugin id must match the class named here. The assertion
        // below catches a missing plugin, not one of the wrong type.
        m_boss = static_cast<BossBattlePlugin*>(TheMission().lpGetPlugin(eBossBattlePlugin_Plugin));
        ASSERT_NE(m_boss, nullptr);
    }
    // A boss of the disc's pot set-up, as the race places it, with `health`.
    Item& PlaceBoss(uint32_t health)
    {
        // Unlike the items made by the fixture, this one comes from the ItemManager, so the test
        // that places it has to remove it again.
        Item* boss = ItemManager::AddItem(Hash("Pot"), false, true, false, 0, 0);
        EXPECT_NE(boss, nullptr);
        boss->m_uHealth = health;
        boss->m_uModelTreeNameHash = Hash("ProdRobot");
        return *boss;
    }
    // One contact with a new enemy item followed by one mission step, which costs the racer one
    // health.
    void RunEnemyContact()
    {
        ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), &MakeSetupItem("Enemy_Wander")));
        UpdateMission();
    }
    BossBattlePlugin* m_boss = nullptr;
};

// Three contacts take the health from 3 to 0. After the second, one health is left and the mission
// still runs; the third fails it in the same step.
TEST_F(BossBattle, StartsAtEWithThreeHealthAndEnemiesCostHealthUntilLost)
{
    ASSERT_NO_FATAL_FAILURE(StartBoss());
    EXPECT_EQ(RankOf(0), RANK_E);
    Racer& racer = TheRacer(0);
    EXPECT_EQ(racer.m_uHealth, 3u);
    ASSERT_NE(racer.m_pHealthSystem, nullptr);
    // 10 of 20 leaves a fraction of 0.5, which the loss at the end grades as D. The rank was E at
    // the start, so the change shows that the loss was graded.
    m_boss->fBossHealth = 10.0f;
    m_boss->fInitialHealth = 20.0f;
    ASSERT_NO_FATAL_FAILURE(RunEnemyContact());
    ASSERT_NO_FATAL_FAILURE(RunEnemyContact());
    EXPECT_EQ(racer.m_uHealth, 1u);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    ASSERT_NO_FATAL_FAILURE(RunEnemyContact());
    EXPECT_EQ(racer.m_uHealth, 0u);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionFailed);
    EXPECT_EQ(RankOf(0), RANK_D) << "half the boss's health taken";
}

// The cases sit on both sides of the quarter marks, and a mark itself belongs to the worse rank:
// 0.24 left is still B but 0.25 is C, and 0.74 is D but 0.75 is E.
TEST_F(BossBattle, ALossGradesByTheBossHealthLeft)
{
    ASSERT_NO_FATAL_FAILURE(StartBoss());
    struct Case {
        float left;
        eRank rank;
    };
    for (const Case& c : {Case{0.0f, RANK_B}, Case{0.24f, RANK_B}, Case{0.25f, RANK_C}, Case{0.5f, RANK_D},
                          Case{0.74f, RANK_D}, Case{0.75f, RANK_E}, Case{1.0f, RANK_E}}) {
        // Without a robot, the case rests on the two health values set below. They are set again
        // on each pass, as one race serves all seven cases.
        m_boss->lpRobot = nullptr;
        m_boss->fInitialHealth = 100.0f;
        m_boss->fBossHealth = 100.0f * c.left;
        m_boss->DoCompleteLogic(false);
        UpdateMission();
        EXPECT_EQ(RankOf(0), c.rank) << c.left;
    }
    // No enemy touched the racer in this test: completing the mission as lost is what took its
    // three health.
    EXPECT_EQ(TheRacer(0).m_uHealth, 0u);
}

// A boss with no health at reset gets an initial health of 1, so the fraction left is 0 / 1 = 0
// and grades B, where 0 / 0 would give no number to grade.
TEST_F(BossBattle, ABossAlreadyDownAtResetStillDividesByOne)
{
    ASSERT_NO_FATAL_FAILURE(StartBoss());
    Item& boss = PlaceBoss(0);
    m_boss->ResetState();
    EXPECT_FLOAT_EQ(m_boss->fInitialHealth, 1.0f);
    m_boss->DoCompleteLogic(false);
    UpdateMission();
    EXPECT_EQ(RankOf(0), RANK_B) << "nothing of the boss left";
    // The plugin must let go of the boss before the ItemManager removes it, or it would keep a
    // pointer to a removed item.
    m_boss->lpRobot = nullptr;
    ItemManager::RemoveItem(&boss); // the next race's boss would be this one
}

// Battle arena with a chosen number of racers, each starting on five health. Tests reach into the
// plugin for its pickup ring and its poltergeist timers.
class BattleArena : public BattleKinds {
protected:
    void StartArena(uint32_t racers)
    {
        UseRanks({3000, 2000, 1500, 1000, 500, 100, 0});
        UseGameSetup({kScoreType_BattleArena});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, racers, 1));
        m_arena = static_cast<BattleArenaPlugin*>(TheMission().lpGetPlugin(eBattleArena_Plugin));
        ASSERT_NE(m_arena, nullptr);
    }
    BattleArenaPlugin* m_arena = nullptr;
};

// Racer 1 hits racer 0 five times. The first four hits pay 100 each; the fifth, which destroys,
// lifts the total from 400 to 700, so it is worth 300.
TEST_F(BattleArena, FiveHitsDestroyAndPayTheAttacker)
{
    ASSERT_NO_FATAL_FAILURE(StartArena(3));
    for (uint32_t id = 0; id < 3; ++id) {
        EXPECT_EQ(TheRacer(id).m_uHealth, 5u);
        EXPECT_NE(TheRacer(id).m_pHealthSystem, nullptr);
    }
    EXPECT_TRUE(Rule().m_bUsesShowdown);
    // Scores are compared with this starting value, so the test does not depend on what the racer
    // holds when the race begins.
    const float start = BattleScore(1);
    for (uint32_t hit = 1; hit <= 4; ++hit) {
        ASSERT_TRUE(WeaponHit(0, 1));
        UpdateMission();
        EXPECT_EQ(TheRacer(0).m_uHealth, 5u - hit);
        EXPECT_FLOAT_EQ(BattleScore(1) - start, 100.0f * static_cast<float>(hit));
    }
    ASSERT_TRUE(WeaponHit(0, 1));
    UpdateMission();
    EXPECT_EQ(TheRacer(0).m_uHealth, 0u);
    EXPECT_TRUE(TheRacer(0).m_bPoltergeist);
    // Being destroyed sets this invulnerability bit along with the poltergeist state; other bits
    // may be set too, so the test masks just this one.
    EXPECT_NE(TheRacer(0).m_uInvulnerabilityFlags & 0x800u, 0u);
    EXPECT_FLOAT_EQ(BattleScore(1) - start, 700.0f);
    const std::string status = m_arena->GetStatus();
    EXPECT_NE(status.find(" DESTROYED "), std::string::npos) << status;
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None) << "two racers still have health";

    // Hitting oneself, or hitting as a poltergeist, earns nothing.
    const float before0 = BattleScore(0);
    // Both victims still lose a health, 5 to 4, which shows that the hits were handled and that
    // just the pay was withheld.
    const float before2 = BattleScore(2);
    ASSERT_TRUE(WeaponHit(2, 2));
    ASSERT_TRUE(WeaponHit(1, 0));
    UpdateMission();
    EXPECT_EQ(TheRacer(2).m_uHealth, 4u);
    EXPECT_EQ(TheRacer(1).m_uHealth, 4u);
    EXPECT_FLOAT_EQ(BattleScore(2), before2);
    EXPECT_FLOAT_EQ(BattleScore(0), before0);
}

// With three racers the mission ends when one is left. Racer 2 goes first, then racer 1 is brought
// down to one health to show that nothing ends early; the next hit completes the mission within
// the same update.
TEST_F(BattleArena, TheSecondToLastDestructionCompletesInItsStep)
{
    ASSERT_NO_FATAL_FAILURE(StartArena(3));
    // All five hits are posted before one update, so a single step has to work through the whole
    // batch and not stop at the first message.
    for (uint32_t hit = 0; hit < 5; ++hit)
        ASSERT_TRUE(WeaponHit(2, 0));
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    for (uint32_t hit = 0; hit < 4; ++hit)
        ASSERT_TRUE(WeaponHit(1, 0));
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    ASSERT_TRUE(WeaponHit(1, 0));
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(TheMission().lpGetFocusRacer(), nullptr);
}

TEST_F(BattleArena, ACollectedFruitBringsOutTheNextAbsentPickup)
{
    ASSERT_NO_FATAL_FAILURE(StartArena(2));
    Item* pickups[3] = {&MakeSetupItem("Fruit"), &MakeSetupItem("Fruit"), &MakeSetupItem("Fruit")};
    m_arena->mHealthPickupCount = 3;
    // The plugin owns this array of pointers but not the items in it, which stay with the fixture.
    m_arena->mppHealthPickups = std::make_unique<Item*[]>(3);
    std::copy(std::begin(pickups), std::end(pickups), m_arena->mppHealthPickups.get());
    // The search starts at index 2, the fruit about to be collected. It is passed over, the ring
    // wraps to index 0, that pickup is brought out, and the next index becomes 1.
    m_arena->mNextHealthPickupRespawn = 2;
    // The fruit collected is next in the ring: it does not come back where
    // it was taken, the first absent one comes instead.
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), pickups[2]));
    UpdateMission();
    EXPECT_TRUE(pickups[0]->Get(Item::kNoRespawnUntilActivate));
    EXPECT_FALSE(pickups[2]->Get(Item::kNoRespawnUntilActivate));
    EXPECT_EQ(m_arena->mNextHealthPickupRespawn, 1);
}

TEST_F(BattleArena, TheHudStartArmsEveryRacerWithEndlessShots)
{
    ASSERT_NO_FATAL_FAILURE(StartArena(3));
    for (uint32_t id = 0; id < 3; ++id) {
        // Both fields are cleared first, so the values checked below can come from nothing but the
        // HUD start.
        TheRacer(id).m_fInfiniteGadgetReuseTime = 0.0f;
        TheRacer(id).m_bOnGadgetPickupNewOverridesOld = false;
    }
    TheMission().OnStartHud();
    for (uint32_t id = 0; id < 3; ++id) {
        EXPECT_FLOAT_EQ(TheRacer(id).m_fInfiniteGadgetReuseTime, 0.75f) << id;
        EXPECT_TRUE(TheRacer(id).m_bOnGadgetPickupNewOverridesOld) << id;
    }
}

// The timer counts calls of UpdateRacer, not seconds, and the test reads the wrap through it. The
// call that first notices the poltergeist leaves the timer at 0, the next 300 bring it to 300, and
// the 301st sets it back to 0.
TEST_F(BattleArena, ADestroyedRacerGetsAMineEvery301Steps)
{
    ASSERT_NO_FATAL_FAILURE(StartArena(2));
    Racer& racer = TheRacer(1);
    racer.m_bPoltergeist = true;
    m_arena->UpdateRacer(racer);
    EXPECT_TRUE(m_arena->m_bIsPoltergeist[1]);
    for (uint32_t step = 0; step < 300; ++step)
        m_arena->UpdateRacer(racer);
    EXPECT_FLOAT_EQ(m_arena->m_fPoltergeistWeaponTimer[1], 300.0f);
    m_arena->UpdateRacer(racer);
    EXPECT_FLOAT_EQ(m_arena->m_fPoltergeistWeaponTimer[1], 0.0f);
}

// Battle race between the player, racer 0, and one target, racer 1. The blind data text gives the
// target's health.
class BattleRace : public BattleKinds {
protected:
    void StartBattleRace(const char* blindData)
    {
        UseRanks({600, 500, 400, 300, 200, 100, 0});
        UseGameSetup({kScoreType_BattleRace}, blindData);
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
        ASSERT_NE(TheMission().lpGetPlugin(eBattleRace_Plugin), nullptr);
    }
};

// "NONE" gives the default of 6, while a number is taken as it stands. Health and maximum health
// are both set, so the target starts full.
TEST_F(BattleRace, BlindDataSetsTheTargetsHealth)
{
    for (const auto& [blind, health] : {std::pair{"NONE", 6u}, std::pair{"3", 3u}}) {
        SCOPED_TRACE(blind);
        ASSERT_NO_FATAL_FAILURE(StartBattleRace(blind));
        EXPECT_EQ(TheRacer(1).m_uHealth, health);
        EXPECT_EQ(TheRacer(1).m_uMaxHealth, health);
        EXPECT_NE(TheRacer(1).m_pHealthSystem, nullptr);
        EXPECT_EQ(TheRacer(0).m_pHealthSystem, nullptr) << "the player carries no display";
        // Each pass starts a race of its own, so the last one has to be cleaned up before the next
        // begins.
        manager->CleanupRace(false);
    }
}

// The target has 3 health. The first two hits raise the player one rank each, D to C to B; the
// third destroys the last target, completes the mission and jumps straight to AAA.
TEST_F(BattleRace, EachHitMovesTheAttackerUpAndTheLastTargetGivesTheTop)
{
    ASSERT_NO_FATAL_FAILURE(StartBattleRace("3"));
    // 150 lies between the thresholds 100 and 200, which is rank D. From there two single steps up
    // still end short of the top, so the final jump can be told apart from a third step.
    Rule().SetScore(static_cast<uint8_t>(0), 150.0f);
    UpdateMission();
    ASSERT_EQ(RankOf(0), RANK_D);
    const uint32_t playerHealth = TheRacer(0).m_uHealth;
    ASSERT_TRUE(WeaponHit(0, 1));
    UpdateMission();
    EXPECT_EQ(TheRacer(0).m_uHealth, playerHealth) << "the player is never hit";
    EXPECT_EQ(RankOf(0), RANK_D);
    for (eRank expected : {RANK_C, RANK_B}) {
        ASSERT_TRUE(WeaponHit(1, 0));
        UpdateMission();
        EXPECT_EQ(RankOf(0), expected);
    }
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    ASSERT_TRUE(WeaponHit(1, 0));
    UpdateMission();
    EXPECT_EQ(TheRacer(1).m_uHealth, 0u);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(RankOf(0), RANK_AAA);
}

// Gem grab, where a racer's health is the number of gems it holds: it starts at 0, rises with a
// collected gem and falls when a hit throws the gems out.
class GemGrab : public BattleKinds {
protected:
    void StartGrab()
    {
        UseRanks({600, 500, 400, 300, 200, 100, 0});
        UseGameSetup({kScoreType_Grab});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
        m_grab = static_cast<ObjectGrabPlugin*>(TheMission().lpGetPlugin(eObjectGrab_Plugin));
        ASSERT_NE(m_grab, nullptr);
    }
    // Gem `index` of the plugin: a still item of the gem set-up `setup`.
    Item& PlaceGem(uint32_t index, const char* setup)
    {
        Item& gem = MakeSetupItem(setup);
        m_grab->m_FluxGems[index] = &gem;
        return gem;
    }
    // The heading of a thrown gem from the racer, on the ground plane.
    float DropAngle(const Item& gem) const
    {
        const KoVector3 d = gem.m_vPosition - TheRacer(0).m_vPosition;
        // The angle is 0 along +z and grows towards +x, within -pi to pi. Height is left out, so
        // two gems at different heights can share a heading.
        return std::atan2(d.x, d.z);
    }
    ObjectGrabPlugin* m_grab = nullptr;
};

// Running as many steps as the logic rate makes one second, in which each gem held earns 5 points:
// three gems give 15. The holder's acceleration factor drops from 1.0 with none to 0.46 with
// three.
TEST_F(GemGrab, GemsHeldEarnAndSlowTheHolder)
{
    ASSERT_NO_FATAL_FAILURE(StartGrab());
    EXPECT_EQ(TheRacer(0).m_uHealth, 0u);
    EXPECT_EQ(TheRacer(0).m_uMaxHealth, 8u);
    ASSERT_NE(TheRacer(0).m_pHealthSystem, nullptr);
    EXPECT_EQ(TheRacer(0).m_pHealthSystem->m_uMaxHealth, 7u) << "seven gem models";
    for (const auto& [gems, factor] : {std::pair{0u, 1.0f}, std::pair{3u, 0.46f}}) {
        // Setting the health directly is enough to count as holding gems here; no gem item or
        // owner entry is needed.
        TheRacer(0).SetHealth(gems);
        const float before = BattleScore(0);
        for (uint32_t step = 0; step < GameTime::ms_uiLogicRate; ++step)
            UpdateMission();
        EXPECT_NEAR(BattleScore(0) - before, 5.0f * static_cast<float>(gems), 1e-3f) << gems;
        EXPECT_NEAR(TheRacer(0).m_fRetardAcceleration.v, factor, 1e-6f) << gems;
    }
}

// The gem sits in slot 3 and the fruit in no slot. Both contacts are posted in one step, yet
// health rises by just one, so a collected item counts by its place in the plugin's list.
TEST_F(GemGrab, ACollectedGemIsHeldAndAHitThrowsItOut)
{
    ASSERT_NO_FATAL_FAILURE(StartGrab());
    Item& blue = PlaceGem(3, "#ddb0bc49");
    Item& other = MakeSetupItem("Fruit");
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), &blue));
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), &other));
    UpdateMission();
    EXPECT_EQ(m_grab->m_pFluxGemOwners[3], &TheRacer(0));
    EXPECT_EQ(TheRacer(0).m_uHealth, 1u) << "the fruit is no gem";
    ASSERT_TRUE(WeaponHit(0, 1));
    UpdateMission();
    EXPECT_EQ(m_grab->m_pFluxGemOwners[3], nullptr);
    EXPECT_EQ(TheRacer(0).m_uHealth, 0u);
    EXPECT_TRUE(blue.m_bIgnoreLogicLocatorPosAndRot);
    EXPECT_FLOAT_EQ(blue.m_fLifeSpanRemaining, 25.0f);
}

TEST_F(GemGrab, AnEmptyHandedHitStillRestoresTheShots)
{
    ASSERT_NO_FATAL_FAILURE(StartGrab());
    Racer& racer = TheRacer(0);
    // With no gadgets, no gems and the reuse time at 0, the 0.5 checked below must come from
    // handling the hit itself.
    racer.ClearGadgets(true);
    racer.m_fInfiniteGadgetReuseTime = 0.0f;
    racer.m_bOnGadgetPickupNewOverridesOld = false;
    ASSERT_TRUE(WeaponHit(0, 1));
    UpdateMission();
    EXPECT_FLOAT_EQ(racer.m_fInfiniteGadgetReuseTime, 0.5f);
    EXPECT_TRUE(racer.m_bOnGadgetPickupNewOverridesOld);
}

// Two gems should leave half a turn apart and four a quarter turn apart, each 5 units from the
// racer.
TEST_F(GemGrab, ThrownGemsLeaveEvenlySpread)
{
    ASSERT_NO_FATAL_FAILURE(StartGrab());
    for (uint32_t count : {2u, 4u}) {
        SCOPED_TRACE(count);
        std::vector<Item*> gems;
        for (uint32_t i = 0; i < count; ++i) {
            gems.push_back(&PlaceGem(i, "#ddb0bc49"));
            // Ownership is written straight into the plugin, so the drop can be tested without
            // collecting. The second pass overwrites slots 0 and 1 with new gems.
            m_grab->m_pFluxGemOwners[i] = &TheRacer(0);
        }
        m_grab->DropAllFluxGems(TheRacer(0));
        const float turn = 2.0f * std::numbers::pi_v<float> / static_cast<float>(count);
        for (uint32_t i = 1; i < count; ++i) {
            // Headings jump between -pi and pi, so the difference is folded back into that range.
            // Sizes are compared, not signs: with four gems the last is three quarters round,
            // which folds to a quarter the other way, and half a turn may come out with either
            // sign.
            float between = std::remainder(DropAngle(*gems[i]) - DropAngle(*gems[0]), 2.0f * std::numbers::pi_v<float>);
            EXPECT_NEAR(std::fabs(between), std::fabs(std::remainder(turn * static_cast<float>(i),
                                                                     2.0f * std::numbers::pi_v<float>)),
                        1e-3f)
                << i;
            const KoVector3 d = gems[i]->m_vPosition - TheRacer(0).m_vPosition;
            // This distance includes the height, unlike the heading above.
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 5.0f, 1e-3f);
        }
    }
}

// Capture the flag with a flag and four bases made by the test (the
// plugin's locator groups are the track's).
class CaptureTheFlag : public BattleKinds {
protected:
    void StartCTF()
    {
        UseRanks({600, 500, 400, 300, 200, 100, 0});
        UseGameSetup({kScoreType_CaptureTheFlag});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
        m_ctf = static_cast<CTFPlugin*>(TheMission().lpGetPlugin(eCTF_Plugin));
        ASSERT_NE(m_ctf, nullptr);
        m_flag = &MakeSetupItem("#217b634a");
        m_ctf->m_pTheFlag = m_flag;
        for (Item*& base : m_ctf->m_pTheBases)
            base = &MakeSetupItem("Pot");
        // Two views are forced although the race has one human racer, so that arrows for both
        // racers can be checked. SetupHudControllerObjects later sets the count back to the real
        // one.
        m_ctf->m_uNumViews = 2;
    }
    // Checks that the contact was posted, not that the flag was taken: during the lockout the same
    // call leaves the flag free, so callers look at Carrier().
    void Grab(uint32_t racer)
    {
        ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(racer), m_flag));
        UpdateMission();
    }
    // The message is built by hand because, unlike the other contacts here, it carries a value:
    // the strength of the bump.
    void Bump(float value)
    {
        MissionMessage bump{RacerToRacerCollision, &TheRacer(0), &TheRacer(1), value};
        ASSERT_TRUE(TheMission().bPostMissionMsg(&bump));
        UpdateMission();
    }
    // The flag's carrier is the mission's focus racer, null while nobody holds the flag.
    Racer* Carrier() const { return TheMission().lpGetFocusRacer(); }
    CTFPlugin* m_ctf = nullptr;
    Item* m_flag = nullptr;
};

// Carrying earns 1 point a second and cuts the carrier's acceleration factor to 0.75, leaving the
// other racer at 1.0. Delivery then adds 500 and frees the carrier.
TEST_F(CaptureTheFlag, TheCarrierEarnsSlowedAndDeliveryPays)
{
    ASSERT_NO_FATAL_FAILURE(StartCTF());
    ASSERT_NO_FATAL_FAILURE(Grab(0));
    ASSERT_EQ(Carrier(), &TheRacer(0));
    EXPECT_EQ(m_ctf->m_racerWithObject, 0);
    const float start = BattleScore(0);
    for (uint32_t step = 0; step < GameTime::ms_uiLogicRate; ++step)
        UpdateMission();
    EXPECT_NEAR(BattleScore(0) - start, 1.0f, 0.03f);
    EXPECT_FLOAT_EQ(TheRacer(0).m_fRetardAcceleration.v, 0.75f);
    EXPECT_FLOAT_EQ(TheRacer(1).m_fRetardAcceleration.v, 1.0f);
    const float carried = BattleScore(0);
    ASSERT_TRUE(Post(FlagReturnedToBase, &TheRacer(0)));
    UpdateMission();
    EXPECT_NEAR(BattleScore(0) - carried, 500.0f, 0.03f);
    EXPECT_EQ(Carrier(), nullptr);
    EXPECT_EQ(m_ctf->m_pTheFlag, nullptr) << "no spawn place to come back to";
}

TEST_F(CaptureTheFlag, BumpsKnockTheFlagLooseOnlyHardAndAfterTheLockout)
{
    ASSERT_NO_FATAL_FAILURE(StartCTF());
    ASSERT_NO_FATAL_FAILURE(Grab(0));
    ASSERT_NO_FATAL_FAILURE(Bump(5.0f));
    EXPECT_EQ(Carrier(), &TheRacer(0)) << "within 1.5 s of the grab";
    for (uint32_t step = 0; step < 2 * GameTime::ms_uiLogicRate; ++step)
        UpdateMission();
    ASSERT_NO_FATAL_FAILURE(Bump(1.0f));
    EXPECT_EQ(Carrier(), &TheRacer(0)) << "a bump of exactly 1.0";
    ASSERT_NO_FATAL_FAILURE(Bump(1.5f));
    EXPECT_EQ(Carrier(), nullptr);
    EXPECT_TRUE(m_ctf->m_bFlagWasDropped);
    // No carrier is -1, since 0 is a valid racer.
    EXPECT_EQ(m_ctf->m_racerWithObject, -1);

    // Nobody takes a flag just knocked loose; after the lockout, and a
    // weapon hit at once after the grab still knocks it loose.
    ASSERT_NO_FATAL_FAILURE(Grab(1));
    EXPECT_EQ(Carrier(), nullptr);
    // Two seconds outlast the 1.5 s lockout, so the next grab succeeds.
    for (uint32_t step = 0; step < 2 * GameTime::ms_uiLogicRate; ++step)
        UpdateMission();
    ASSERT_NO_FATAL_FAILURE(Grab(1));
    ASSERT_EQ(Carrier(), &TheRacer(1));
    // No time passes between the grab and this hit, so a weapon hit, unlike a bump, does not wait
    // for the lockout.
    ASSERT_TRUE(WeaponHit(1, 0));
    UpdateMission();
    EXPECT_EQ(Carrier(), nullptr);
}

// The first index of m_hudArrows is the view, the second the arrow. With racer 1 carrying, its own
// view's arrow 1 leads to the active base, while arrow 0 in racer 0's view follows racer 1.
TEST_F(CaptureTheFlag, TheCarrierArrowShowsTheLiveBaseAndTheOthersTheCarrier)
{
    ASSERT_NO_FATAL_FAILURE(StartCTF());
    ASSERT_NO_FATAL_FAILURE(Grab(1));
    EXPECT_EQ(m_ctf->m_hudArrows[1][1].m_pCollidableBody, m_ctf->m_pTheBases[m_ctf->m_uCurrentActiveBase]);
    EXPECT_EQ(m_ctf->m_hudArrows[0][0].m_pCollidableBody, &TheRacer(1));
}

// The single view's arrow of the mission HUD scene points at the flag: it
// shows, turned as the flag's place on screen asks, turns the other way
// when the flag is on the other side, and hides once the flag is gone.
TEST_F(CaptureTheFlag, TheArenaArrowPointsAtItsTarget)
{
    ASSERT_NO_FATAL_FAILURE(StartCTF());
    // A minimal scene: one pointer group with an arrow and its head as children, placed
    // mid-screen. The object names must match those the plugin looks up, or no pointer is found.
    UiTestSet hud("texture head rgba8 8 8 fill 255 255 255 255\n"
                  "keyset pointer size 0.05 0.05\nkey a frame 0 pos 0.5 0.5\n"
                  "object MISION_HUD\\MISSONS_ARROW_HEAD_1P_1P TXTR keys pointer texture head\n"
                  "object MISION_HUD\\MISSIONS_ARROW_1P_1P TXTR keys pointer texture head\n"
                  "object MISION_HUD\\MISSION_POINTER_1P_1P GROP keys pointer children "
                  "MISION_HUD\\MISSONS_ARROW_HEAD_1P_1P MISION_HUD\\MISSIONS_ARROW_1P_1P\n"
                  "scene MISION_HUD size 640 480 objects MISION_HUD\\MISSION_POINTER_1P_1P\n");
    RacerCamera camera;
    // The camera managers keep their state in statics that outlive the test, and this camera is a
    // local. The counts are therefore saved here, and the end of the test restores them and clears
    // the pointer.
    BKTCameraManager::ms_pRacerCameras[0] = &camera;
    const uint32_t players = BKTCameraManager::ms_uNumPlayers, views = KoCameraManager::ms_uNumViews;
    BKTCameraManager::ms_uNumPlayers = KoCameraManager::ms_uNumViews = 1;
    HUDController* controller = manager->GetHudController();
    ASSERT_NE(controller, nullptr);
    controller->InitaliseHUD();

    // Without the scene the view's pointer is missing: named once.
    {
        TTYCapture capture(tty::kScript);
        m_ctf->SetupHudControllerObjects(0);
        // The second call must stay silent: a missing pointer is reported once, not on each
        // set-up.
        m_ctf->SetupHudControllerObjects(0);
        const std::string said = capture.Take();
        EXPECT_EQ(CountOf(said, "Mission HUD: no pointer \"MISION_HUD\\MISSION_POINTER_1P_1P\"\n"), 1) << said;
        EXPECT_EQ(CountOf(said, "no pointer"), 1) << "only the pointers of the views there are";
    }
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("MISION_HUD"), true, 0));
    // Set-up has to run again now that the scene exists, because the earlier calls found no
    // pointer to bind.
    m_ctf->SetupHudControllerObjects(0);
    ASSERT_EQ(m_ctf->m_uNumViews, 1u) << "one human racer";
    const uint32_t group = Hash("MISION_HUD\\MISSION_POINTER_1P_1P");
    EXPECT_EQ(m_ctf->m_hudArrows[0][0].m_groupObjectHash, group);
    EXPECT_EQ(m_ctf->m_hudArrows[0][0].m_pCollidableBody, m_flag);
    EXPECT_FALSE(g_scene_manager.IsObjectVisible(group)) << "hidden until the HUD places it";

    // The expected place comes from the same projection and PlaceArrow the game offers, so this
    // checks that the result reaches the scene object, not that the projection itself is right.
    const auto pointAt = [&](const KoVector3& at) {
        m_flag->m_vPosition = at;
        m_ctf->UpdateHUD(0);
        float x = 0.0f, y = 0.0f;
        uint32_t flags = 0;
        HUDController::GetScreenPosition(&camera, at, x, y, flags);
        const HudArrowPlacement expected = MissionPluginArenaBase::PlaceArrow(x, y, 0, 1);
        const CurrentKeyFrameState* state = g_scene_manager.GetObjectState(group);
        EXPECT_TRUE(g_scene_manager.IsObjectVisible(group));
        EXPECT_NEAR(state->KeyframeData.rotation, expected.rotation, 1e-4f);
        EXPECT_NEAR(state->KeyframeData.y, expected.y, 1e-4f);
        return static_cast<float>(state->KeyframeData.rotation);
    };
    // The two points lie 10 units to either side of the camera on the x axis, so their arrows
    // should differ by half a turn.
    const float right = pointAt(camera.m_Position + KoVector3(10.0f, 0.0f, 0.0f));
    const float left = pointAt(camera.m_Position + KoVector3(-10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::fabs(right - left), std::numbers::pi_v<float>, 0.05f) << "opposite sides, opposite turns (the arc-cosine table is coarse at its ends)";

    // An arrow without a target is hidden at the next HUD update instead of staying at its last
    // place.
    m_ctf->m_hudArrows[0][0].m_pCollidableBody = nullptr;
    m_ctf->UpdateHUD(0);
    EXPECT_FALSE(g_scene_manager.IsObjectVisible(group));

    g_scene_manager.KillScene(Hash("MISION_HUD"));
    BKTCameraManager::ms_pRacerCameras[0] = nullptr;
    BKTCameraManager::ms_uNumPlayers = players;
    KoCameraManager::ms_uNumViews = views;
}

TEST_F(CaptureTheFlag, ALooseFlagMovesSlowlyAndLeavesPlayBelowTheMap)
{
    ASSERT_NO_FATAL_FAILURE(StartCTF());
    // The flag is made movable first, as a loose flag would be.
    m_flag->SetFlag(CollidableBody::kIsStatic, false);
    // This velocity has a length of 500 (a 3-4-5 triangle times 100). FlagMove cuts it until the
    // flag covers 0.4 units in one logic step.
    m_flag->m_vLinearVelocity = KoVector3(300.0f, 0.0f, 400.0f);
    m_ctf->FlagMove();
    const KoVector3& v = m_flag->m_vLinearVelocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * GameTime::ms_fLogicTime.v, 0.4f, 1e-4f);
    // This height is deep enough for FlagMove to take the flag out of play, which also leaves no
    // carrier behind.
    m_flag->m_vPosition.y = -1001.0f;
    m_ctf->FlagMove();
    EXPECT_EQ(Carrier(), nullptr);
    EXPECT_EQ(m_ctf->m_racerWithObject, -1);
    EXPECT_EQ(m_ctf->m_pTheFlag, nullptr) << "without spawn places the flag stays away";
}

} // namespace
