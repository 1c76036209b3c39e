#include <memory>
#include <vector>

#include "MissionFixture.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/ItemManager.h"
#include "progress/missions/BossBattlePlugin.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/MissionMessageType.h"
#include "resources/ItemSetup.h"
#include "resources/SetupManager.h"

namespace {

// The battle kinds on the harbour, with still items made by the test.
class BattleKinds : public MissionFixture {
protected:
    void TearDown() override
    {
        m_battleItems.clear();
        MissionFixture::TearDown();
    }
    // A still item made from the item set-up `setup` (registered when new).
    Item& MakeSetupItem(const char* setup)
    {
        ItemSetup* found = SetupManager::FindItemSetup(Hash(setup));
        if (found == nullptr)
            found = SetupManager::RegisterItemSetup(setup, nullptr);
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
    static float BattleScore(uint32_t racer, uint32_t rule = 0) { return Rule(rule).fScore[racer]; }
    static eRank RankOf(uint32_t racer) { return TheMission().eGetCurrentRank(racer); }

    std::vector<std::unique_ptr<Item>> m_battleItems;
};

class BossBattle : public BattleKinds {
protected:
    void StartBoss()
    {
        UseRanks({600, 500, 400, 300, 200, 100, 0});
        UseGameSetup({kScoreType_BossBattle});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 1, 1));
        m_boss = static_cast<BossBattlePlugin*>(TheMission().lpGetPlugin(eBossBattlePlugin_Plugin));
        ASSERT_NE(m_boss, nullptr);
    }
    // A boss of the disc's pot set-up, as the race places it, with `health`.
    Item& PlaceBoss(uint32_t health)
    {
        Item* boss = ItemManager::AddItem(Hash("Pot"), false, true, false, 0, 0);
        EXPECT_NE(boss, nullptr);
        boss->m_uHealth = health;
        boss->m_uModelTreeNameHash = Hash("ProdRobot");
        return *boss;
    }
    void RunEnemyContact()
    {
        ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), &MakeSetupItem("Enemy_Wander")));
        UpdateMission();
    }
    BossBattlePlugin* m_boss = nullptr;
};

TEST_F(BossBattle, StartsAtEWithThreeHealthAndEnemiesCostHealthUntilLost)
{
    ASSERT_NO_FATAL_FAILURE(StartBoss());
    EXPECT_EQ(RankOf(0), RANK_E);
    Racer& racer = TheRacer(0);
    EXPECT_EQ(racer.m_uHealth, 3u);
    ASSERT_NE(racer.m_pHealthSystem, nullptr);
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

TEST_F(BossBattle, ALossGradesByTheBossHealthLeft)
{
    ASSERT_NO_FATAL_FAILURE(StartBoss());
    struct Case {
        float left;
        eRank rank;
    };
    for (const Case& c : {Case{0.0f, RANK_B}, Case{0.24f, RANK_B}, Case{0.25f, RANK_C}, Case{0.5f, RANK_D},
                          Case{0.74f, RANK_D}, Case{0.75f, RANK_E}, Case{1.0f, RANK_E}}) {
        m_boss->lpRobot = nullptr;
        m_boss->fInitialHealth = 100.0f;
        m_boss->fBossHealth = 100.0f * c.left;
        m_boss->DoCompleteLogic(false);
        UpdateMission();
        EXPECT_EQ(RankOf(0), c.rank) << c.left;
    }
    EXPECT_EQ(TheRacer(0).m_uHealth, 0u);
}

TEST_F(BossBattle, ABossAlreadyDownAtResetStillDividesByOne)
{
    ASSERT_NO_FATAL_FAILURE(StartBoss());
    PlaceBoss(0);
    m_boss->ResetState();
    EXPECT_FLOAT_EQ(m_boss->fInitialHealth, 1.0f);
    m_boss->DoCompleteLogic(false);
    UpdateMission();
    EXPECT_EQ(RankOf(0), RANK_B) << "nothing of the boss left";
}

} // namespace
