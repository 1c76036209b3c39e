/*
 * Drives an achievement manager with goals whose answers the tests choose, and checks which slots
 * it awards, in what order, and what it reports of names, texts and progress. Goals log their slot
 * when asked whether they are complete, and a hook installed by the fixture logs the slots
 * awarded, so a test can compare short lists. The hook's list pointer, the held flags and the
 * goals' log outlive a test, so the fixture's constructor sets them afresh. Progress comes from
 * the global save data, which tests write directly and the destructor initialises again.
 */
#include "progress/achievements/AchievementManager.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../resources/CsvTable.h"
#include "foundation/VornHash.h"
#include "framework/StateID.h"
#include "progress/AchievementProgress.h"
#include "progress/SaveData.h"
#include "progress/achievements/Achievement.h"
#include "race/handler/RaceHandler.h"

namespace {

// A sheet of `count` rows; row i is a Limbo row, hidden as "Hidden" i % 3
// says, whose Wii description is given on odd rows only.
std::string AchievementSheet(int count, const char* firstType = "Limbo")
{
    // The sheet is written on its side: an achievement is a column and a property is a line. A
    // count of 2 gives the lines name,R0:string,R1:string then Type,Limbo,Limbo then
    // NameHash,NAME_0,NAME_1 and so on.
    std::string header = "name", rows[] = {"Type", "NameHash", "DescriptionHash", "DescriptionHashWii", "Hidden:int"};
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        header += ",R" + n + ":string";
        rows[0] += std::string(",") + (i == 0 ? firstType : "Limbo");
        rows[1] += ",NAME_" + n;
        rows[2] += ",DESC_" + n;
        rows[3] += i % 2 == 1 ? ",WII_" + n : std::string(",\"<Empty>\"");
        rows[4] += "," + std::to_string(i % 3);
    }
    std::string text = header + "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

// The hook lambda captures nothing, so it finds the running test's list through this pointer,
// which is valid between the fixture's constructor and destructor.
std::vector<uint32_t>* g_awarded = nullptr;
std::bitset<AchievementManager::kMaxAchievements> g_held; // the award flags

// A goal whose answers the test sets, counting what it was asked.
class ScriptedAchievement : public Achievement {
public:
    bool IsAchievementComplete() override
    {
        order.push_back(m_uMappingIndex);
        return complete;
    }
    bool DoesAchievementRequireTickDuringRace() override { return ticks; }
    bool HandleNotification(eAchievementTypes type, void*, void*, void*) override { return type == awardOn; }
    bool EvaluateLast() override { return last; }
    void Reset() override { ++resets; }

    // Shared by all the goals, which is what makes the sequence across objects visible.
    static inline std::vector<uint32_t> order;
    bool complete = false, ticks = false, last = false;
    int resets = 0;
    eAchievementTypes awardOn = eRestartEvent;
};

class AchievementManagerTest : public ::testing::Test {
protected:
    AchievementManagerTest()
    {
        g_awarded = &m_awarded;
        g_held.reset();
        ScriptedAchievement::order.clear();
        // As the profile's record: an award is new until its slot was awarded.
        AchievementManager::SetAwardHook([](uint32_t slot, const char* text) {
            EXPECT_NE(text, nullptr);
            // Read before the flag is set, or the first award would already look old. A repeated
            // award is still listed but answers false.
            const bool fresh = !g_held.test(slot);
            g_held.set(slot);
            g_awarded->push_back(slot);
            return fresh;
        });
    }
    ~AchievementManagerTest() override
    {
        // Unhooked before the list pointer goes null, because the hook writes through that
        // pointer.
        AchievementManager::SetAwardHook(nullptr);
        g_awarded = nullptr;
        g_SaveData.ReInit(-1);
    }

    // Slots are handed out in call order from 0, so the tests know a goal's slot by counting
    // calls. The pointer is returned so that a test can change the goal's answers after the
    // manager has it.
    ScriptedAchievement* Add()
    {
        auto* achievement = new ScriptedAchievement();
        m_manager.AddAchievement(achievement, "goal");
        return achievement;
    }
    static int8_t& ProgressByte(uint32_t slot)
    {
        return g_SaveData.m_GameProgressSaveData[g_SaveData.m_uCurrentLicence]
            .m_GameProgressSaveData.bAchievementComplete[slot];
    }

    std::vector<uint32_t> m_awarded;
    AchievementManager m_manager;
};

TEST_F(AchievementManagerTest, TheSheetBuildsAtMostFiftyWithTheirTexts)
{
    CsvTable table{{{"Achievements", AchievementSheet(51)}}};
    m_manager.Setup(table.Data());
    ASSERT_EQ(m_manager.GetNumAchievements(), 50u) << "the fifty-first row is dropped";
    EXPECT_EQ(m_manager.GetAchievementNameHash(49), Hash("NAME_49"));
    EXPECT_EQ(m_manager.GetAchievementNameHash(50), 0u);
    EXPECT_FALSE(m_manager.GetAchievementHidden(2)) << "Hidden 2 is not hidden";
    EXPECT_TRUE(m_manager.GetAchievementHidden(1));
    EXPECT_FALSE(m_manager.GetAchievementHidden(0));
    EXPECT_EQ(m_manager.GetAchievementDescriptionHash(0), Hash("DESC_0")) << "<Empty> keeps the description";
    EXPECT_EQ(m_manager.GetAchievementDescriptionHash(1), Hash("WII_1"));
    EXPECT_STREQ(m_manager.GetDisplayText(3), "Well Done - You've completed NAME_3");
    EXPECT_STREQ(m_manager.GetDisplayText(49), "") << "the last text is empty, never null";

    // Just the first row has the unknown type, so R1 shows whether building goes on after a bad
    // row and which slot it then gets.
    CsvTable unknown{{{"Achievements", AchievementSheet(2, "Juggling")}}};
    TTYCapture tty(tty::kGame);
    m_manager.Setup(unknown.Data());
    EXPECT_NE(tty.Take().find("Unknown type of Achievement in <Resource\\AchievementsList>"), std::string::npos);
    EXPECT_EQ(m_manager.GetNumAchievements(), 1u);
    EXPECT_EQ(m_manager.GetAchievementNameHash(0), Hash("NAME_1")) << "the next row takes slot 0";
    EXPECT_STREQ(m_manager.GetDisplayText(1), "") << "a rebuild forgets the old texts";

    m_manager.Setup(ExcelData());
    EXPECT_EQ(m_manager.GetNumAchievements(), 0u) << "no sheet, no achievements";
}

TEST_F(AchievementManagerTest, TicksAwardOnlyWhileRacingWhileNotificationsAlwaysDo)
{
    // The three goals take slots 0, 1 and 2: one that ticks and is complete, the same but
    // disabled, and one that answers a notification.
    ScriptedAchievement* ticking = Add();
    ticking->ticks = ticking->complete = true;
    ScriptedAchievement* disabled = Add();
    disabled->ticks = disabled->complete = disabled->m_bDisabled = true;
    ScriptedAchievement* notified = Add();
    notified->awardOn = eEnemyHit;
    notified->m_bDisabled = true; // notifications do not ask

    RaceHandler::SaveCurrentState();
    ASSERT_NE(RaceHandler::GetCurrentState(), STATE_Racing);
    m_manager.UpdateDuringRaceAchievements();
    EXPECT_TRUE(m_awarded.empty());
    m_manager.AchievementNotification(eEnemyHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_awarded, std::vector<uint32_t>{2});

    // Empties the list but leaves g_held as it is, so slot 2 still counts as awarded and its next
    // notification prints nothing.
    m_awarded.clear();
    TTYCapture tty(tty::kGame);
    // One update in each state awards slot 0 twice. The hook answers true the first time and false
    // the second, hence two entries but one printed line.
    for (const StateID state : {STATE_Racing, STATE_WaitingForFinishers}) {
        RaceHandler::SetTo(state);
        m_manager.UpdateDuringRaceAchievements();
    }
    RaceHandler::RestoreCurrentState();
    EXPECT_EQ(m_awarded, (std::vector<uint32_t>{0, 0})) << "every step while complete";
    m_manager.AchievementNotification(eEnemyHit, nullptr, nullptr, nullptr);
    const std::string said = tty.Take();
    EXPECT_EQ(CountOf(said, "Achievement awarded: 0\n"), 1) << "said when its flag is set, not each step: " << said;
    EXPECT_EQ(CountOf(said, "Achievement awarded: 2\n"), 0) << "a slot held is not said again: " << said;
}

TEST_F(AchievementManagerTest, TheRaceEndChecksTheLastOneAfterAllOthers)
{
    ScriptedAchievement* last = Add();
    last->last = last->complete = last->m_bDisabled = true; // evaluated last even when disabled
    ScriptedAchievement* other = Add();
    other->complete = true;
    Add();
    m_manager.UpdateRaceEndAchievements();
    // Slot 0 is held back until 1 and 2 have been asked. Slot 2 is asked but incomplete, so it is
    // missing from the awards.
    EXPECT_EQ(ScriptedAchievement::order, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(m_awarded, (std::vector<uint32_t>{1, 0}));
}

TEST_F(AchievementManagerTest, ProgressCountsTheProfilesBytesLeavingOutTheDisabled)
{
    ScriptedAchievement* me = Add();
    ScriptedAchievement* done = Add();
    Add()->m_bDisabled = true;
    Add();
    ProgressByte(1) = 1;

    AchievementProgress overall;
    m_manager.GetOverallProgress(me, &overall);
    // Of the slots 0 to 3, the asking goal 0 and the disabled 2 are left out, which leaves 1 and
    // 3, with 1 done.
    EXPECT_EQ(overall.m_iTotal, 2);
    EXPECT_EQ(overall.m_iNumComplete, 1);
    EXPECT_FALSE(m_manager.AreAllAchievementsButMeComplete(me));
    // Slot 3 is what was lacking; the byte of slot 0 stays 0, so the goal's own state does not
    // hold it back.
    ProgressByte(2) = ProgressByte(3) = 1;
    EXPECT_TRUE(m_manager.AreAllAchievementsButMeComplete(me));

    AchievementProgress one;
    ASSERT_TRUE(m_manager.GetAchievementProgress(1, &one));
    EXPECT_EQ(one.m_iTotal, 1);
    EXPECT_EQ(one.m_iNumComplete, 1);
    ASSERT_TRUE(m_manager.GetAchievementProgress(2, &one));
    EXPECT_TRUE(one.m_bDisabled);
    EXPECT_FALSE(m_manager.GetAchievementProgress(4, &one));
    EXPECT_FALSE(m_manager.GetAchievementProgress(0, nullptr));

    EXPECT_TRUE(m_manager.IsAchievementComplete(done));
    ScriptedAchievement foreign;
    // Borrows the index of a slot whose byte is 1, so a lookup by index alone would say complete.
    foreign.m_uMappingIndex = 1;
    EXPECT_FALSE(m_manager.IsAchievementComplete(&foreign)) << "not one of the manager's";
    EXPECT_FALSE(m_manager.IsAchievementComplete(nullptr));
}

// A new current profile: the user's achievements forget what they counted
// and the user's record restarts; another user's achievements are left be.
TEST_F(AchievementManagerTest, AProfileChangeResetsTheUsersAchievementsAndRecord)
{
    // Static so that the captureless hook can reach it, and cleared because it would keep entries
    // from an earlier run in the same process.
    static std::vector<uint32_t> restarted;
    restarted.clear();
    AchievementManager::SetProfileResetHook([](uint32_t user) { restarted.push_back(user); });
    ScriptedAchievement* mine = Add();
    ScriptedAchievement* other = Add();
    other->m_uUserIndex = 1;
    g_SaveData.SetCurrentLicence(2);
    // Taken away before the direct ResetAchievements call, so the one entry must come from the
    // licence switch.
    AchievementManager::SetProfileResetHook(nullptr);
    EXPECT_EQ(mine->resets, 0) << "the global manager is the one reset, not this one";
    m_manager.ResetAchievements(0);
    EXPECT_EQ(mine->resets, 1);
    EXPECT_EQ(other->resets, 0);
    EXPECT_EQ(restarted, std::vector<uint32_t>{0}) << "the switch restarted user 0's record; the direct call had no hook";
    g_SaveData.m_uCurrentLicence = 0;
}

TEST_F(AchievementManagerTest, AFullManagerTakesNoMore)
{
    for (uint32_t i = 0; i < AchievementManager::kMaxAchievements; ++i)
        EXPECT_EQ(m_manager.AddAchievement(new Achievement(), "goal"), i);
    // A refused goal gets kMaxAchievements, one past the last valid slot, and the count stays put.
    EXPECT_EQ(m_manager.AddAchievement(new Achievement(), "goal"), AchievementManager::kMaxAchievements);
    EXPECT_EQ(m_manager.GetNumAchievements(), AchievementManager::kMaxAchievements);
}

} // namespace
