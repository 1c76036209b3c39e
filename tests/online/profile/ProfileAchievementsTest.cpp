/*
 * Drives the record of awards frame by frame, from loading the save through announcing an award to
 * the front end to writing it into the current profile's progress. The first fixture owns a
 * record, works on profile 1 and captures the messages posted. The second uses the network
 * manager's record and moves between profiles 0 and 1 to see which save an award lands in. In
 * both, an award counts only after an update, SaveGameLoaded and another update, and it reaches
 * the save on the third update after that. All of it works on the global save data, so the
 * fixtures clear the profiles they use before and after each test.
 */
#include "online/profile/ProfileAchievements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TTYCapture.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "online/NetManager.h"
#include "progress/SaveData.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

// What the front end was told: sender, target, message and the values.
struct Posted {
    uint32_t sender, target, message;
    std::vector<int> values;
};
// The message handler captures nothing, so it finds the running test's list through this pointer,
// which is set only while an Achievements fixture exists.
std::vector<Posted>* g_posted = nullptr;

class Achievements : public ::testing::Test {
protected:
    Achievements()
    {
        g_posted = &m_posted;
        FEMessagePort::Connect([](uint32_t sender, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value) {
            Posted p{sender, target, message, {}};
            // The message's value is an array; its elements are copied out as ints so that a test
            // can compare them after the call.
            for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(value); ++i)
                p.values.push_back(VrnScriptVMArrayTypeHandler::Get(value, i)->get<int>());
            g_posted->push_back(p);
            return true;
        });
        // Must agree with the index in Record(), or the tests would look at a profile the record
        // does not write.
        g_SaveData.m_uCurrentLicence = 1;
        Record() = GameProgressDataStuct();
    }
    ~Achievements() override
    {
        // The handler goes first, since it writes through g_posted, which is cleared below.
        FEMessagePort::Disconnect();
        Record() = GameProgressDataStuct();
        g_SaveData.m_uCurrentLicence = 0;
        g_posted = nullptr;
    }

    static GameProgressDataStuct& Record() { return g_SaveData.m_GameProgressSaveData[1].m_GameProgressSaveData; }

    // Frames until the save game's record is taken over.
    void Load()
    {
        m_achievements.Update(); // idle: cleared
        m_achievements.SaveGameLoaded();
        m_achievements.Update(); // reading: the record taken over
        ASSERT_EQ(m_achievements.GetState(), ProfileAchievements::STATE_ACTIVE);
    }

    std::vector<Posted> m_posted;
    ProfileAchievements m_achievements;
};

TEST_F(Achievements, AnAwardAfterTheLoadIsAnnouncedOnceAndWrittenToTheSave)
{
    Load();
    EXPECT_TRUE(m_achievements.AwardAchievement(12, "Well Done"));
    EXPECT_FALSE(m_achievements.AwardAchievement(12, "Well Done")) << "awarded already";
    m_achievements.Update();
    ASSERT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_posted[0].sender, Hash("Achievements"));
    EXPECT_EQ(m_posted[0].target, Hash("dialogs"));
    EXPECT_EQ(m_posted[0].message, Hash("CHALLENGE_COMPLETE"));
    // Only the award's number is sent; the text given to AwardAchievement is not among the values.
    EXPECT_EQ(m_posted[0].values, std::vector<int>{12});
    EXPECT_EQ(Record().bAchievementComplete[12], 0) << "written two frames on";
    m_achievements.Update(); // achieving
    m_achievements.Update(); // writing
    EXPECT_EQ(Record().bAchievementComplete[12], 1);
    for (int frame = 0; frame < 4; ++frame)
        m_achievements.Update();
    EXPECT_EQ(m_posted.size(), 1u) << "announced once";
}

TEST_F(Achievements, TwoAwardsInOneFrameAreBothAnnouncedAndTheLogNamesTheHigher)
{
    Load();
    m_achievements.AwardAchievement(30, "");
    m_achievements.AwardAchievement(4, "");
    // Capturing starts after both awards, so the text compared below comes from the updates alone.
    TTYCapture tty(tty::kGame);
    m_achievements.Update();
    m_achievements.Update();
    ASSERT_EQ(m_posted.size(), 2u);
    // Messages go out in ascending order of number, not in the order of the awards: 30 was awarded
    // first, yet 4 is posted first, each in its own message.
    EXPECT_EQ(m_posted[0].values, std::vector<int>{4});
    EXPECT_EQ(m_posted[1].values, std::vector<int>{30});
    EXPECT_EQ(tty.Take(), "Awarded Achievement <30>\n");
}

TEST_F(Achievements, WhatTheSaveHeldIsNotAnnouncedAndAnEarlierAwardIsLost)
{
    // Set before the load, so it stands for an award from an earlier session.
    Record().bAchievementComplete[7] = 1;
    m_achievements.Update(); // idle
    // Made while the record is still reading: taking over the save's flags replaces it, so 9 is
    // gone after the next update.
    m_achievements.AwardAchievement(9, "before the load");
    m_achievements.SaveGameLoaded();
    m_achievements.Update(); // reading
    EXPECT_TRUE(m_achievements.IsAchieved(7));
    // The load marks 7 as written as well as achieved, so the record has nothing left to announce
    // or save for it.
    EXPECT_TRUE(m_achievements.IsWritten(7));
    EXPECT_FALSE(m_achievements.IsAchieved(9));
    for (int frame = 0; frame < 3; ++frame)
        m_achievements.Update();
    EXPECT_TRUE(m_posted.empty());
}

TEST_F(Achievements, NothingIsAnnouncedBeforeTheSaveHasLoadedAndAResetClearsTheFlags)
{
    m_achievements.Update();
    m_achievements.AwardAchievement(1, "");
    for (int frame = 0; frame < 3; ++frame)
        m_achievements.Update();
    // However many updates run, the record stays in reading until SaveGameLoaded is called.
    EXPECT_EQ(m_achievements.GetState(), ProfileAchievements::STATE_READING);
    EXPECT_TRUE(m_posted.empty());
    m_achievements.AwardAchievement(ProfileAchievements::kAchievements, ""); // out of range: ignored
    m_achievements.Reset();
    m_achievements.Update();
    EXPECT_FALSE(m_achievements.IsAchieved(1));
}

// The network manager's record over the first two profiles' progress,
// both empty, the first profile current and its save loaded.
class ProfileSwitch : public ::testing::Test {
protected:
    ProfileSwitch()
    {
        g_NetManager.Init();
        // Both are references into the global save data, so this clears the saved progress itself.
        first = second = GameProgressDataStuct();
        g_SaveData.SetCurrentLicence(0);
        Frames(1);
        // The same order as in Load() above: one update, the loaded notice, one more update.
        Record().SaveGameLoaded();
        Frames(1);
    }
    ~ProfileSwitch() override
    {
        first = second = GameProgressDataStuct();
        g_SaveData.SetCurrentLicence(0);
        g_NetManager.Release();
    }
    // The 0 is not the profile: this one record serves whichever profile is current.
    static ProfileAchievements& Record() { return *g_NetManager.GetProfileAchievements(0); }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Record().Update();
    }

    GameProgressDataStuct& first = g_SaveData.m_GameProgressSaveData[0].m_GameProgressSaveData;
    GameProgressDataStuct& second = g_SaveData.m_GameProgressSaveData[1].m_GameProgressSaveData;
};

// The record follows the current profile: a switch of profile restarts it
// from the new profile's awards, so neither the old profile's awards nor an
// award written after the switch cross over.
TEST_F(ProfileSwitch, TheRecordOfAwardsRestartsFromTheNewProfile)
{
    first.bAchievementComplete[5] = 1;
    // Award 5 was put into the save after the constructor's load, so the profile is set again and
    // a frame run before anything is awarded.
    g_SaveData.SetCurrentLicence(0);
    Frames(1);
    Record().AwardAchievement(12, "");
    // One update announces, the next two achieve and write, as in the first fixture.
    Frames(3);
    ASSERT_EQ(first.bAchievementComplete[12], 1);

    g_SaveData.SetCurrentLicence(1);
    // Asked before any update, so the old profile's awards must already be out of sight when
    // SetCurrentLicence returns.
    EXPECT_FALSE(Record().IsAchieved(5)) << "the new profile's record at once";
    Frames(2);
    EXPECT_FALSE(Record().IsAchieved(5));
    EXPECT_FALSE(Record().IsAchieved(12));
    Record().AwardAchievement(20, "");
    Frames(3);
    EXPECT_EQ(second.bAchievementComplete[20], 1);
    EXPECT_EQ(second.bAchievementComplete[5], 0);
    EXPECT_EQ(second.bAchievementComplete[12], 0);
    // The write of 20 went to the second profile alone, and the first still holds its own 12.
    EXPECT_EQ(first.bAchievementComplete[20], 0);
    EXPECT_EQ(first.bAchievementComplete[12], 1);

    g_SaveData.SetCurrentLicence(0);
    Frames(2);
    EXPECT_TRUE(Record().IsAchieved(5));
    // This fixture connects no message handler, so the written flag is checked in place of the
    // messages.
    EXPECT_TRUE(Record().IsWritten(12)) << "the first profile's awards are not announced again";
    EXPECT_FALSE(Record().IsAchieved(20));
}

// Awards made in the frame of a switch, before the record's next update,
// are kept: one made before the switch by the profile that earned it, one
// made after it by the new profile.
TEST_F(ProfileSwitch, AnAwardInTheFrameOfASwitchIsKept)
{
    Record().AwardAchievement(3, "");
    // No update has run since award 3, which normally needs three to be written, so the switch
    // must not lose it or carry it into the second profile.
    g_SaveData.SetCurrentLicence(1);
    // Comes before the record's first update under the new profile; unlike award 9 above, which a
    // load wiped out, it has to outlast the restart.
    Record().AwardAchievement(8, "");
    Frames(3);
    EXPECT_EQ(first.bAchievementComplete[3], 1) << "earned before the switch";
    EXPECT_EQ(first.bAchievementComplete[8], 0);
    EXPECT_EQ(second.bAchievementComplete[8], 1) << "earned after the switch";
    EXPECT_EQ(second.bAchievementComplete[3], 0);
}

} // namespace
