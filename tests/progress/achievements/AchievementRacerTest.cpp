/*
 * Checks which racer an achievement is handed while the manager ticks, by logging user and racer
 * pairs on a race of one AI racer and two humans. The achievements look their racer up through the
 * game's global manager, so the fixture empties that one before and after a test, and it forces
 * the racing state so that ticks run. The tests then change pad numbers between ticks or in the
 * middle of one and compare the log with what a new search would give.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../../collision/CollisionTestCache.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "framework/StateID.h"
#include "progress/achievements/Achievement.h"
#include "progress/achievements/AchievementManager.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"

namespace {

constexpr const char* kAI = "STATE_Control_StartingGridAI";
constexpr const char* kHuman = "STATE_Control_StartingGridHuman";

// Records the racer it is given on each tick.
class RacerAchievement : public Achievement {
public:
    bool IsAchievementComplete() override
    {
        seen.emplace_back(m_uUserIndex, GetRacerForThisAchievement());
        return complete;
    }
    bool DoesAchievementRequireTickDuringRace() override { return true; }

    static inline std::vector<std::pair<uint32_t, Racer*>> seen;
    bool complete = false;
};

Racer* g_moved = nullptr;

// The ticking achievements' racers, asked on a race with an AI racer and
// humans on pads 1 and 0.
class AchievementRacerTest : public CollisionTest {
protected:
    AchievementRacerTest()
    {
        MessageManager::Init();
        SetupManager::RegisterRacerSetup("blaze", nullptr);
        m_race = std::make_unique<RaceManager>();
        m_ai = m_race->AddRacer(Hash("blaze"), kAI, 0xFFFFFFFFu);
        m_pad1 = m_race->AddRacer(Hash("blaze"), kHuman, 1);
        m_pad0 = m_race->AddRacer(Hash("blaze"), kHuman, 0);
        // The controls a loaded race gives them, as their starting states make them.
        Racer* racers[] = {m_ai, m_pad1, m_pad0};
        for (uint32_t i = 0; i < 3; ++i) {
            m_controls[i].reset(RacerControlBase::Create());
            m_controls[i]->m_eControlType = i == 0 ? kControlType_Ai : kControlType_Human;
            // For i = 1 and 2 this gives pads 1 and 0, matching the order of racers[].
            m_controls[i]->m_ControlData.m_uiPadNum = i == 0 ? ControlData::kNoPad : 2 - i;
            // A constructor cannot use ASSERT, so a racer that failed to be added is skipped here
            // and the tests assert on the pointers.
            if (racers[i] != nullptr)
                racers[i]->m_pControl = m_controls[i].get();
        }
        RacerAchievement::seen.clear();
        // A set-up without a sheet empties the global manager, so goals left by earlier tests are
        // not ticked.
        m_manager.Setup(ExcelData());
        RaceHandler::SaveCurrentState();
        RaceHandler::SetTo(STATE_Racing);
    }
    ~AchievementRacerTest() override
    {
        RaceHandler::RestoreCurrentState();
        m_manager.Setup(ExcelData());
        AchievementManager::SetAwardHook(nullptr);
        g_moved = nullptr;
        // m_controls owns the controls, so the racers let go of them before the race is destroyed.
        for (Racer* racer : {m_ai, m_pad1, m_pad0})
            if (racer != nullptr)
                racer->m_pControl = nullptr;
        m_race.reset();
        SetupManager::Destroy();
        MessageManager::Shutdown();
    }

    RacerAchievement* Add(uint32_t user)
    {
        auto* achievement = new RacerAchievement();
        m_manager.AddAchievement(achievement, "goal");
        achievement->m_uUserIndex = user;
        return achievement;
    }
    static void SetPad(Racer* racer, uint32_t pad) { racer->m_pControl->m_ControlData.m_uiPadNum = pad; }

    std::unique_ptr<RaceManager> m_race;
    Racer* m_ai = nullptr;
    Racer* m_pad1 = nullptr;
    Racer* m_pad0 = nullptr;
    std::unique_ptr<RacerControlBase> m_controls[3];
    // The achievements ask the game's manager for their racers.
    AchievementManager& m_manager = g_achievementManager;
};

TEST_F(AchievementRacerTest, EachTickSeesTheRacerAFreshSearchFinds)
{
    ASSERT_NE(m_ai, nullptr);
    ASSERT_NE(m_pad1, nullptr);
    ASSERT_NE(m_pad0, nullptr);
    // User 0 comes twice in a row and again after 1 and 2, so an answer kept for one user and
    // handed to another would show. No human holds pad 2, so user 2 gets null.
    for (uint32_t user : {0u, 0u, 1u, 2u, 0u})
        Add(user);
    using Seen = std::vector<std::pair<uint32_t, Racer*>>;

    m_manager.UpdateDuringRaceAchievements();
    EXPECT_EQ(RacerAchievement::seen, (Seen{{0, m_pad0}, {0, m_pad0}, {1, m_pad1}, {2, nullptr}, {0, m_pad0}}))
        << "users taking turns each get their own racer";

    // Between ticks the pads change hands: the next tick does not keep the last one's answer.
    SetPad(m_pad0, 2);
    // Now pad 0 belongs to m_pad1, pad 2 to m_pad0 and nobody has pad 1, so all three users'
    // answers differ from the tick before.
    SetPad(m_pad1, 0);
    RacerAchievement::seen.clear();
    m_manager.UpdateDuringRaceAchievements();
    EXPECT_EQ(RacerAchievement::seen, (Seen{{0, m_pad1}, {0, m_pad1}, {1, nullptr}, {2, m_pad0}, {0, m_pad1}}));
    EXPECT_EQ(m_manager.GetRacerForAchievement(0), m_pad1) << "outside a tick the search is made afresh";
}

TEST_F(AchievementRacerTest, AnAwardsHookMayMoveARacerBeforeTheNextAsks)
{
    ASSERT_NE(m_pad0, nullptr);
    RacerAchievement* first = Add(0);
    first->complete = true;
    Add(0);
    g_moved = m_pad0;
    // Runs in the middle of the tick, when the first goal is awarded. The racer leaves pad 0 for
    // pad 3 before the second goal asks, so an answer remembered from the first ask must not
    // outlast the award.
    AchievementManager::SetAwardHook([](uint32_t, const char*) {
        g_moved->m_pControl->m_ControlData.m_uiPadNum = 3;
        return true;
    });

    m_manager.UpdateDuringRaceAchievements();
    using Seen = std::vector<std::pair<uint32_t, Racer*>>;
    EXPECT_EQ(RacerAchievement::seen, (Seen{{0, m_pad0}, {0, nullptr}}));
}

} // namespace
