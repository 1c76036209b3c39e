#include "MissionFixture.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/MissionMessageType.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// A mission on the harbour whose track may hold the start and end flags:
// pots given the flags' model trees, placed down racing line 0.
class MissionEndGate : public MissionItemRace {
protected:
    void StartMission()
    {
        EXPECT_NE(SetupManager::AddSetupLoadRequest(kClass_ItemSetup, SetupManager::NameHash("Pot")), nullptr);
        UseGameSetup({});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    }
    Item& Place(float distance, const char* tree = nullptr)
    {
        Item* item = TheMission().AddItemAtTrackPosition(Hash("Pot"), distance, false, 0, 0, KoVector3(), false);
        EXPECT_NE(item, nullptr);
        if (tree != nullptr)
            item->m_uModelTreeNameHash = Hash(tree);
        return *item;
    }
    // The flags `start` and `end` metres down the line, then the mission's
    // set-up again, as a race with them on its track starts.
    void PlaceFlags(float start, float end)
    {
        m_start = &Place(start, "MISSION_StartFlag");
        m_end = &Place(end, "MISSION_EndFlag");
        m_marker = &Place(start);
        TheMission().ResetMission();
        TheMission().MissionStartupLogic();
    }
    // The human racer `distance` metres down the line, then a mission step.
    void DriveTo(float distance)
    {
        MissionKind::PlaceDownRacingLine(*m_marker, distance, KoVector3());
        Racer& racer = TheRacer(0);
        racer.m_vPosition = m_marker->m_vPosition;
        racer.m_pControl->m_RacingLineTracker.UpdatePosition(racer.m_vPosition);
        UpdateMission();
    }
    static bool IsOpen(const Item& item) { return item.GetFlag(CollidableBody::kActive); }

    Item* m_start = nullptr;
    Item* m_end = nullptr;
    Item* m_marker = nullptr;
};

// A track without the flags runs the rules from the first step and never
// opens the end gate, so the end trigger finishes nobody.
TEST_F(MissionEndGate, WithoutFlagsTheRulesRunAtOnceAndTheGateStaysShut)
{
    ASSERT_NO_FATAL_FAILURE(StartMission());
    Mission& mission = TheMission();
    EXPECT_EQ(mission.m_pStartLine, nullptr);
    EXPECT_EQ(mission.m_pEndLine, nullptr);
    EXPECT_TRUE(mission.bUpdateRules);
    // Only one flag is as good as none.
    Place(30.0f, "MISSION_EndFlag");
    mission.ResetMission();
    mission.MissionStartupLogic();
    EXPECT_NE(mission.m_pEndLine, nullptr);
    EXPECT_TRUE(mission.bUpdateRules);
    for (int i = 0; i < 3; ++i)
        UpdateMission();
    EXPECT_FALSE(mission.m_bChangeEndGateStatus);
    EXPECT_FALSE(RacerProgressServices::Get().IsMissionEndGateOpen());
}

// With both flags the end gate starts shut and the rules wait for the
// intro; the human racer's getting past half the way opens it for good,
// and the end trigger then finishes the racer. Before that the gate is
// shut again whatever opened it.
TEST_F(MissionEndGate, TheEndGateOpensPastHalfTheWayAndLetsTheRacerFinish)
{
    ASSERT_NO_FATAL_FAILURE(StartMission());
    PlaceFlags(20.0f, 220.0f);
    Mission& mission = TheMission();
    ASSERT_EQ(mission.m_pStartLine, m_start);
    ASSERT_EQ(mission.m_pEndLine, m_end);
    EXPECT_NEAR(Viff::NavData::Navigation::GetTrackDistTo(mission.m_fStartDistance, mission.m_fEndDistance), 200.0f,
                2.0f);
    EXPECT_FALSE(mission.bUpdateRules);
    EXPECT_FALSE(IsOpen(*m_end));
    EXPECT_TRUE(IsOpen(*m_start));

    RacerProgressServices& progress = RacerProgressServices::Get();
    for (float d : {20.0f, 60.0f, 110.0f}) {
        SCOPED_TRACE(d);
        m_end->ChangeUpdateState(Item::kState_Activated, false, false, true);
        DriveTo(d);
        EXPECT_FALSE(IsOpen(*m_end));
        EXPECT_FALSE(progress.IsMissionEndGateOpen());
    }
    DriveTo(130.0f);
    EXPECT_TRUE(IsOpen(*m_end));
    EXPECT_TRUE(progress.IsMissionEndGateOpen());
    DriveTo(60.0f);
    EXPECT_TRUE(IsOpen(*m_end)) << "once open it stays open";

    // The intro's start removes the start flag and starts the rules.
    ASSERT_TRUE(Post(MissionIntroStart, &TheRacer(0)));
    UpdateMission();
    EXPECT_FALSE(IsOpen(*m_start));
    EXPECT_TRUE(mission.bUpdateRules);

    // What the end trigger does for a racer entering it while the gate is open.
    ASSERT_FALSE(RaceHandler::GetIsFinished(&TheRacer(0)));
    progress.RacerFinishedMission(TheRacer(0));
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(0)));

    // The race's end shuts the gate and lets the flag go.
    mission.MissionFinishLogic();
    EXPECT_FALSE(IsOpen(*m_end));
    EXPECT_EQ(mission.m_pEndLine, nullptr);
}

// The way runs forward from the start flag: an end flag behind it is most
// of a lap away, and a racer only a little way on does not open it.
TEST_F(MissionEndGate, AnEndFlagBehindTheStartIsALapAway)
{
    ASSERT_NO_FATAL_FAILURE(StartMission());
    PlaceFlags(100.0f, 60.0f);
    DriveTo(100.0f);
    DriveTo(160.0f);
    EXPECT_FALSE(TheMission().m_bChangeEndGateStatus);
    EXPECT_FALSE(IsOpen(*m_end));
}

} // namespace

namespace {

// The disc's harbour sprint: its flags stand on the harbour, and its racer
// finishes through the track's mission end trigger once past half the way,
// its result time that of its arrival, not of its start-line crossing.
TEST_F(MissionItemRace, TheSampleSprintFinishesAtItsEndFlag)
{
    UseGameSetup({}, nullptr, "mission_harbour_sprint");
    // What the mission's sheet loads: the set-up whose models the flags use.
    EXPECT_NE(SetupManager::AddSetupLoadRequest(kClass_ItemSetup, SetupManager::NameHash("CTF_Base")), nullptr);
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    Mission& mission = TheMission();
    ASSERT_NE(mission.m_pStartLine, nullptr);
    ASSERT_NE(mission.m_pEndLine, nullptr);
    EXPECT_FALSE(mission.m_pEndLine->GetFlag(CollidableBody::kActive));

    manager->ActivateRacers();
    Racer& racer = TheRacer(0);
    // Across the end trigger at the head of the north quay, heading west.
    auto crossEnd = [&racer] {
        racer.m_vOldPosition = KoVector3(86.0f, 0.5f, 60.0f);
        racer.SetPosition(KoVector3(74.0f, 0.5f, 60.0f));
        const int32_t volumes[1] = {-1};
        racer.PostPhysicsUpdate(1, volumes);
    };
    crossEnd();
    EXPECT_FALSE(RaceHandler::GetIsFinished(&racer)) << "the gate is still shut";

    // Round the east turn, past half the way, to the end.
    for (const KoVector3& at : {KoVector3(0.0f, 0.0f, -60.0f), KoVector3(100.0f, 0.0f, -60.0f),
                                KoVector3(160.0f, 0.0f, 0.0f), KoVector3(100.0f, 0.0f, 60.0f)}) {
        racer.m_vPosition = at;
        racer.m_pControl->m_RacingLineTracker.UpdatePosition(at);
        UpdateMission();
    }
    EXPECT_TRUE(mission.m_bChangeEndGateStatus);
    EXPECT_TRUE(mission.m_pEndLine->GetFlag(CollidableBody::kActive));
    Info(0).m_uTotalTimeForCompletedLaps = 15 * kRaceTimeScale; // the start line, 15 steps in
    for (int step = 0; step < 600; ++step)
        RaceHandler::UpdateTimer();
    crossEnd();
    EXPECT_TRUE(RaceHandler::GetIsFinished(&racer));
    EXPECT_EQ(Info(0).m_uTotalTimeForCompletedLaps, RaceHandler::GetRaceTime() * kRaceTimeScale);
    EXPECT_GE(RaceHandler::GetRaceTime(), 600u);
}

} // namespace
