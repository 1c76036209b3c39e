/*
 * Checks how a mission turns scores into grades and grades back into scores, using a four-racer
 * race but no update steps. The tests write scores straight into the racers' info and then call
 * the mission, which reads them together with the thresholds of rule 0. Mission and rule belong to
 * the fixture, so each test starts with no rule installed and adds one if it needs it.
 */
#include <cstdint>

#include "../../race/RaceFixture.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"

namespace {

// A mission of four racers whose rule 0 has the thresholds a test gives.
class MissionRanks : public RaceTest {
protected:
    void SetUp() override { SetUpRace(kGameType_Mission, 4, 3); }
    void UseThresholds(const int32_t (&t)[7])
    {
        for (int i = 0; i < 7; ++i)
            m_rule.m_pRankScoreArray[i] = t[i];
        ASSERT_TRUE(m_mission.AddRule(&m_rule));
    }
    // The score stays in racer 0's info after the call, so later checks in the same test start
    // from it.
    eRank RankOf(float score)
    {
        Info(0).m_fMissionScore = score;
        return m_mission.eGetCurrentRank(0);
    }

    Mission m_mission;
    MissionRule m_rule;
};

constexpr int32_t kHigherBetter[7] = {70, 60, 50, 40, 30, 20, 10};
// Nothing else tells the mission which way is better: the order of the thresholds alone decides
// it.
constexpr int32_t kLowerBetter[7] = {10, 20, 30, 40, 50, 60, 70};

TEST_F(MissionRanks, AScoreIsGradedEitherWayOfTheThresholds)
{
    struct Case {
        const int32_t* thresholds;
        float score;
        eRank rank;
    };
    // A threshold belongs to its own grade. With higher better, 59.99 misses AA's 60 and stays A;
    // with lower better, 15 is still AAA, while 20 is already AA.
    const Case cases[] = {
        {kHigherBetter, 55.0f, RANK_A},   {kHigherBetter, 70.0f, RANK_AAA}, {kHigherBetter, 80.0f, RANK_AAA},
        {kHigherBetter, 10.0f, RANK_E},   {kHigherBetter, 15.0f, RANK_E},   {kHigherBetter, 5.0f, RANK_E},
        {kHigherBetter, 59.99f, RANK_A},  {kLowerBetter, 25.0f, RANK_AA},   {kLowerBetter, 15.0f, RANK_AAA},
        {kLowerBetter, 20.0f, RANK_AA},   {kLowerBetter, 5.0f, RANK_AAA},   {kLowerBetter, 75.0f, RANK_E},
        {kLowerBetter, 70.0f, RANK_E},    {kLowerBetter, 69.0f, RANK_D},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 7; ++i)
            m_rule.m_pRankScoreArray[i] = c.thresholds[i];
        // The rule is added once and its thresholds are rewritten in place. Adding it for each of
        // the fourteen cases would overrun the mission's limit of eight rules.
        if (m_mission.GetNumRules() == 0) {
            ASSERT_TRUE(m_mission.AddRule(&m_rule));
        }
        EXPECT_EQ(RankOf(c.score), c.rank) << c.thresholds[0] << " first, score " << c.score;
        EXPECT_EQ(m_mission.GetLastRank(), c.rank);
    }
}

TEST_F(MissionRanks, ScoresAndGradesTurnIntoEachOther)
{
    UseThresholds(kHigherBetter);
    EXPECT_EQ(m_mission.uiGetRankScore(RANK_B), 40u);
    EXPECT_EQ(m_mission.uiGetRankScore(RANK_MAX), 0u);
    // The progress within the band: A's runs from 50 to 60.
    struct Case {
        float score;
        float progress;
    };
    // 55 is halfway from 50 to 60. Above AAA's threshold the progress is full, and 5 gives 0.5,
    // measured from 0 to E's 10.
    for (const Case& c : {Case{55.0f, 0.5f}, Case{75.0f, 1.0f}, Case{50.0f, 0.0f}, Case{5.0f, 0.5f}}) {
        Info(1).m_fMissionScore = c.score;
        EXPECT_FLOAT_EQ(m_mission.fGetScoreRankDivide(manager.Handle(1)), c.progress) << c.score;
    }

    // Forcing a grade gives every racer its score and every rule the same.
    m_mission.ResetMissionScores(RANK_AA);
    for (uint32_t id = 0; id < 4; ++id) {
        EXPECT_FLOAT_EQ(Info(id).m_fMissionScore, 60.0f) << id;
        EXPECT_EQ(Info(id).m_uMissionRank, uint32_t{RANK_AA}) << id;
        EXPECT_FLOAT_EQ(m_rule.fScore[id], 60.0f) << id;
    }
    // No grade asked: each keeps the threshold of the grade its score earns.
    Info(2).m_fMissionScore = 33.0f;
    // 33 lies between C's 30 and B's 40, so it falls to 30.
    m_mission.ResetMissionScores(RANK_MAX);
    EXPECT_FLOAT_EQ(Info(2).m_fMissionScore, 30.0f);
    EXPECT_EQ(Info(2).m_uMissionRank, uint32_t{RANK_C});
    EXPECT_FLOAT_EQ(m_rule.fScore[2], 60.0f) << "the rules keep theirs";
}

// Negative thresholds stay negative when a grade becomes a score.
TEST_F(MissionRanks, NegativeThresholdsGiveNegativeScores)
{
    UseThresholds({-10, -20, -30, -40, -50, -60, -70});
    m_mission.ResetMissionScores(RANK_B);
    EXPECT_FLOAT_EQ(Info(0).m_fMissionScore, -40.0f);
    // -45 misses B's -40 but reaches C's -50.
    EXPECT_EQ(RankOf(-45.0f), RANK_C);
}

// Without rule 0 every grade is E and every score 0.
TEST_F(MissionRanks, WithoutRulesEveryGradeIsE)
{
    EXPECT_EQ(RankOf(1000.0f), RANK_E);
    EXPECT_EQ(m_mission.uiGetRankScore(RANK_AAA), 0u);
    EXPECT_FLOAT_EQ(m_mission.fGetScoreRankDivide(manager.Handle(0)), 0.0f);
    // RankOf left 1000 in racer 0's info; with no threshold to read, the reset overwrites it with
    // 0.
    m_mission.ResetMissionScores(RANK_AAA);
    EXPECT_FLOAT_EQ(Info(0).m_fMissionScore, 0.0f);
    EXPECT_EQ(m_mission.lpGetScoreType(), uint32_t{kScoreType_None});
}

} // namespace
