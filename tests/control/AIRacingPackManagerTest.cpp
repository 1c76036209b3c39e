#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ControlFixture.h"
#include "control/ai/AIRacing_PackManager.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"

namespace {

using Pack = AIRacing_PackManager;

// Racers with controllers in a pack of the test's game style, whose race
// distances the test sets.
class PackManager : public ControlTest {
protected:
    PackManager()
    {
        Pack::Clear();
        for (int k = 0; k < AIProfile_GameStyle::kPositions; ++k) {
            behaviours[k].m_fChangeProfileTimeMin = 5.0f;
            behaviours[k].m_fChangeProfileTimeMax = 5.0f;
            style.m_aBehaviour[k] = &behaviours[k];
            style.m_aAggression[k] = &aggressions[k];
        }
        style.m_pPerformance = &performance;
        performance.m_fTimeToMax = 1.0f;
        race.totalLength = 22290.0f; // a rate of 1 fills a tracker in m_fTimeToMax seconds
        Pack::SetGameStyle(&style);
        GameTime::ms_fLastFrameTime = 0.02f;
    }
    ~PackManager() override
    {
        Pack::Clear();
        Pack::SetGameStyle(nullptr);
    }

    // A member at `distance`, human or computer.
    Racer& Join(uint32_t id, float distance, bool human = false)
    {
        Racer& racer = Make(id);
        if (human)
            Of(racer).SetStartingState(STATE_Control_Human);
        race.trackDistances[id] = distance;
        racerRace.raceDists[id] = distance;
        Pack::AddRacer(&racer);
        return racer;
    }
    // The entry of the game style whose behaviour `racer` holds; -1 for none.
    int Entry(Racer& racer) const
    {
        for (int k = 0; k < AIProfile_GameStyle::kPositions; ++k)
            if (Of(racer).GetProfileBehaviour() == &behaviours[k])
                return k;
        return -1;
    }
    static float Tracker(int index) { return Pack::ms_aPackMembers[index].m_fPerformanceTracker; }

    std::array<AIProfile_Behaviour, AIProfile_GameStyle::kPositions> behaviours{};
    std::array<AIProfile_Aggression, AIProfile_GameStyle::kPositions> aggressions{};
    AIProfile_Performance performance{};
    AIProfile_GameStyle style{};
};

// Each computer racer gets the entry of its place, counting the computer
// racers only when one human races and every racer when several do; humans
// always get DezoZer back.
TEST_F(PackManager, ComputerRacersTakeTheirPlacesEntry)
{
    struct Racing {
        float distance;
        bool human;
        int entry; // expected; -1 for a human
    };
    struct Case {
        const char* name;
        uint32_t humans;
        std::vector<Racing> racers;
    } const cases[] = {
        {"one human third", 1, {{300.0f, false, 0}, {200.0f, false, 1}, {100.0f, true, -1}, {50.0f, false, 2}}},
        {"humans first and second", 2, {{300.0f, true, -1}, {200.0f, true, -1}, {100.0f, false, 2}}},
        {"one human leading", 1, {{300.0f, true, -1}, {200.0f, false, 0}}},
    };
    const AIProfile_Behaviour* dezozer = AIProfileManager::Find(AIProfileManager::ms_pBehaviors, Hash("DezoZer"));
    ASSERT_NE(dezozer, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pack::Clear();
        m_racers.clear();
        race.humans = c.humans;
        std::vector<Racer*> racers;
        // Joined last first: the order comes from the distances.
        for (size_t i = c.racers.size(); i-- > 0;)
            racers.insert(racers.begin(), &Join(static_cast<uint32_t>(i), c.racers[i].distance, c.racers[i].human));
        Of(*racers[0]).SetProfileBehaviour(&behaviours[7]);
        Pack::OnUpdate();
        for (size_t i = 0; i < racers.size(); ++i) {
            EXPECT_EQ(Pack::ms_aPackMembers[i].m_pRacer, racers[i]) << i;
            if (c.racers[i].human)
                EXPECT_EQ(Of(*racers[i]).GetProfileBehaviour(), dezozer) << i;
            else
                EXPECT_EQ(Entry(*racers[i]), c.racers[i].entry) << i;
        }
    }
}

// Profiles are chosen again only when a racer's time runs out; a style
// without a behaviour for the place hands on the null and tries again a
// second later.
TEST_F(PackManager, ProfilesAreChosenAgainWhenTheirTimeRunsOut)
{
    Racer& second = Join(1, 100.0f);
    Racer& first = Join(0, 200.0f);
    Pack::OnUpdate();
    EXPECT_EQ(Entry(first), 0);
    EXPECT_EQ(Entry(second), 1);
    EXPECT_FLOAT_EQ(Pack::ms_aPackMembers[0].m_fUpdateProfileTimeout, 5.0f);

    // Overtaken: the places change, the profiles wait for their time.
    race.trackDistances[1] = 300.0f;
    Pack::OnUpdate();
    EXPECT_EQ(Pack::ms_aPackMembers[0].m_pRacer, &second);
    EXPECT_EQ(Entry(second), 1);
    for (int step = 0; step < 250; ++step)
        Pack::OnUpdate();
    EXPECT_EQ(Entry(second), 0);
    EXPECT_EQ(Entry(first), 1);

    style.m_aBehaviour[0] = nullptr;
    Pack::ms_aPackMembers[0].m_fUpdateProfileTimeout = 0.0f;
    Pack::OnUpdate();
    EXPECT_EQ(Of(second).GetProfileBehaviour(), nullptr);
    EXPECT_FLOAT_EQ(Pack::ms_aPackMembers[0].m_fUpdateProfileTimeout, 1.0f);
}

// Racers level on distance keep the order of their ids however they joined.
TEST_F(PackManager, RacersLevelOnDistanceStayInIdOrder)
{
    for (uint32_t id : {4u, 2u, 7u, 0u, 5u})
        Join(id, id == 7u ? 500.0f : 100.0f);
    Pack::OnUpdate();
    std::vector<uint32_t> order;
    for (int i = 0; i < Pack::ms_iRacers; ++i)
        order.push_back(Pack::ms_aPackMembers[i].m_pRacer->m_uRacerID);
    EXPECT_EQ(order, (std::vector<uint32_t>{7, 0, 2, 4, 5}));
}

// Trackers move at their place's rate towards its target, per second of a
// 22290 m race; they stay in [0, 1]; without a game style, a performance
// profile or a race length they stay as they are.
TEST_F(PackManager, TrackersMoveTowardsTheirPlacesTarget)
{
    performance.m_fTargetPerf_Pos1 = 0.5f;
    performance.m_fFallRate_Pos1 = -0.5f;
    performance.m_fTargetPerf_Pos2 = 0.5f;
    performance.m_fGrowthRate_Pos2 = 2.0f;
    Join(0, 200.0f);
    Join(1, 100.0f);
    Pack::ms_aPackMembers[0].m_fPerformanceTracker = 0.9f;
    Pack::ms_aPackMembers[1].m_fPerformanceTracker = 0.1f;
    Pack::OnUpdate();
    EXPECT_NEAR(Tracker(0), 0.9f - 0.5f * 0.02f, 1e-6f);
    EXPECT_NEAR(Tracker(1), 0.1f + 2.0f * 0.02f, 1e-6f);

    performance.m_fFallRate_Pos1 = 0.0f;
    Pack::OnUpdate();
    EXPECT_NEAR(Tracker(0), 0.89f, 1e-6f) << "no fall rate: it stays";

    race.totalLength = 2.0f * 22290.0f;
    Pack::OnUpdate();
    EXPECT_NEAR(Tracker(1), 0.18f + 0.02f, 1e-5f) << "half as fast on a race twice as long";

    for (int step = 0; step < 1000; ++step)
        Pack::OnUpdate();
    EXPECT_GE(Tracker(1), 0.5f);
    performance.m_fGrowthRate_Pos2 = 100.0f;
    performance.m_fFallRate_Pos2 = 100.0f;
    Pack::OnUpdate();
    EXPECT_EQ(Tracker(1), 1.0f);

    const float held[2] = {Tracker(0), Tracker(1)};
    performance.m_fFallRate_Pos1 = -1.0f;
    for (int stop = 0; stop < 4; ++stop) {
        SCOPED_TRACE(stop);
        race.totalLength = stop == 0 ? 0.0f : 22290.0f;
        performance.m_fTimeToMax = stop == 1 ? 0.0f : 1.0f;
        style.m_pPerformance = stop == 2 ? nullptr : &performance;
        Pack::SetGameStyle(stop == 3 ? nullptr : &style);
        Pack::OnUpdate();
        EXPECT_EQ(Tracker(0), held[0]);
        EXPECT_EQ(Tracker(1), held[1]);
    }
}

// Weapon hits raise a member's tracker by the bonus, never past 1 (nor
// below 0 with a negative bonus); a non-member's hit changes nothing.
TEST_F(PackManager, WeaponHitsRaiseTheTrackerWithinItsBounds)
{
    performance.m_fInitialPosition = 0.25f;
    Racer& racer = Join(0, 0.0f);
    EXPECT_EQ(Tracker(0), 0.25f) << "a new member starts at the initial position";
    performance.m_fWeaponHitBonus = 0.3f;
    Pack::NotifySuccessfulWeaponHit(&racer);
    EXPECT_FLOAT_EQ(Tracker(0), 0.55f);
    for (int hit = 0; hit < 10; ++hit)
        Pack::NotifySuccessfulWeaponHit(&racer);
    EXPECT_EQ(Tracker(0), 1.0f);
    performance.m_fWeaponHitBonus = -0.7f;
    for (int hit = 0; hit < 3; ++hit)
        Pack::NotifySuccessfulWeaponHit(&racer);
    EXPECT_EQ(Tracker(0), 0.0f);
    Racer& outsider = Make(5);
    Pack::NotifySuccessfulWeaponHit(&outsider);
    EXPECT_EQ(Pack::ms_iRacers, 1);
}

// The photo finish is drawn once, near the end, when the leading human and
// the leading computer racer are both in the top three and close; the
// flag goes when that racer finishes.
TEST_F(PackManager, APhotoFinishIsDrawnOnceWhenTheLeadersAreClose)
{
    style.m_fPhotoFinishRaceDist = 100.0f;
    style.m_fPhotoFinishRaceRange = 10.0f;
    style.m_fPhotoFinishChance = 1.0f;
    AIProfile_Behaviour photo{};
    style.m_pPhotoFinishBehaviour = &photo;
    race.totalLength = 1000.0f;
    race.humans = 1;
    Racer& ai = Join(0, 950.0f);
    Join(1, 930.0f, true);
    Pack::OnUpdate();
    EXPECT_FALSE(Pack::ms_bCheckedForPhotoFinish) << "20 m apart with a range of 10: no draw yet";
    EXPECT_FALSE(Pack::ms_aPackMembers[0].m_bPhotoFinish);

    racerRace.raceDists[1] = 945.0f;
    Pack::OnUpdate();
    EXPECT_TRUE(Pack::ms_bCheckedForPhotoFinish);
    EXPECT_TRUE(Pack::ms_aPackMembers[0].m_bPhotoFinish);
    Pack::ms_aPackMembers[0].m_fUpdateProfileTimeout = 0.0f;
    Pack::OnUpdate();
    EXPECT_EQ(Of(ai).GetProfileBehaviour(), &photo);

    race.finished.insert(0);
    Pack::OnUpdate();
    EXPECT_FALSE(Pack::ms_aPackMembers[0].m_bPhotoFinish);
    EXPECT_TRUE(Pack::ms_bCheckedForPhotoFinish) << "drawn once per race";
    Pack::Clear();
    EXPECT_FALSE(Pack::ms_bCheckedForPhotoFinish);
}

// The members come and go: once each, at most 16, the later ones moving up
// (the photo-finish flags stay with their slots).
TEST_F(PackManager, MembersJoinOnceAndLeaveInOrder)
{
    std::vector<Racer*> racers;
    for (uint32_t id = 0; id < 17; ++id)
        racers.push_back(&Join(id, 0.0f));
    EXPECT_EQ(Pack::ms_iRacers, 16);
    Pack::AddRacer(racers[3]);
    EXPECT_EQ(Pack::ms_iRacers, 16);
    Pack::ms_aPackMembers[2].m_bPhotoFinish = true;
    Pack::ms_aPackMembers[3].m_fPerformanceTracker = 0.75f;
    Pack::RemoveRacer(racers[2]);
    EXPECT_EQ(Pack::ms_iRacers, 15);
    EXPECT_EQ(Pack::ms_aPackMembers[2].m_pRacer, racers[3]);
    EXPECT_EQ(Pack::ms_aPackMembers[2].m_fPerformanceTracker, 0.75f);
    EXPECT_TRUE(Pack::ms_aPackMembers[2].m_bPhotoFinish);
    EXPECT_EQ(Pack::ms_aPackMembers[15].m_pRacer, nullptr);
    Pack::RemoveRacer(racers[2]);
    EXPECT_EQ(Pack::ms_iRacers, 15);
}

// The humans' performance is their mean tracker; the getters count each
// kind in list order from 1.
TEST_F(PackManager, HumanPerformanceAndPlacesAmongEachKind)
{
    EXPECT_EQ(Pack::GetHumanPerformance(), 0.0f);
    Racer& ai1 = Join(0, 400.0f);
    Racer& human1 = Join(1, 300.0f, true);
    Racer& ai2 = Join(2, 200.0f);
    Racer& human2 = Join(3, 100.0f, true);
    Pack::ms_aPackMembers[1].m_fPerformanceTracker = 0.2f;
    Pack::ms_aPackMembers[3].m_fPerformanceTracker = 0.6f;
    EXPECT_FLOAT_EQ(Pack::GetHumanPerformance(), 0.4f);
    EXPECT_EQ(Pack::GetAIRacerByPosition(2), &ai2);
    EXPECT_EQ(Pack::GetAIRacerByPosition(3), nullptr);
    EXPECT_EQ(Pack::GetHumanRacerByPosition(1), &human1);
    EXPECT_EQ(Pack::GetAIRacersPositionAmoungAI(&ai1), 1);
    EXPECT_EQ(Pack::GetAIRacersPositionAmoungAI(&human2), 0);
    EXPECT_EQ(Pack::GetHumanRacersPositionAmoungHumans(&human2), 2);
    EXPECT_EQ(Pack::GetHumanRacerCount(), 2);
}

} // namespace
