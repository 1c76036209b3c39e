#include <gtest/gtest.h>

#include <string>

#include "../items/ItemProfileWorkbook.h"
#include "SpecialMoveHarbour.h"
#include "TTYCapture.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/GadgetWeighting.h"
#include "platform/DebugChannels.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/services/RacerProgressServices.h"

namespace {

using SpecialMoveGadget = SpecialMoveHarbour;

// Both award tables rebuilt from one sheet that gives the special move and
// the single rocket even odds in every place; the workbook must outlive the
// draws.
ItemProfileWorkbook EvenOddsWithTheMove()
{
    for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
        GadgetWeighting::CleanupGadgetWeightingArray(table);
    ItemProfileWorkbook workbook(ItemProfileWorkbook::Sheets{
        {"Even", "name, P1:int, P2:int, P3:int, P4:int, P5:int, P6:int, P7:int, P8:int\n"
                 "Gadget_Revenge, 1, 1, 1, 1, 1, 1, 1, 1\n"
                 "Gadget_Rocket_Single, 1, 1, 1, 1, 1, 1, 1, 1\n"}});
    for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
        GadgetWeighting::SetupGadgetWeightingArray(table, workbook.Data(), Hash("Even"));
    return workbook;
}

// On the harbour, racer 0 is handed the special-move gadget and fires it:
// through the ordered activation its move goes Prepare, Playing and back to
// Idle within its 4 to 8 s, and the race locks the next move for 15 s.
TEST_F(SpecialMoveGadget, FiringTheSpecialMoveGadgetPlaysTheMoveAndLocksTheRace)
{
    Racer& racer = RacerOf(0);
    manager->ActivateRacers();
    TTYCapture tty(tty::kGame);
    racer.AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
    racer.UseCurrentGadget(0, false, false);
    const int limit = static_cast<int>(10.0f / GameTime::ms_fLogicTime.v);
    bool began = false;
    int steps = 0;
    for (; steps < limit; ++steps) {
        RaceSteps(1);
        began = began || ManagerOf(0).m_eRevengeMode == kRevengePlaying;
        if (began && ManagerOf(0).m_eRevengeMode == kRevengeIdle)
            break;
    }
    const std::string lines = tty.Take();
    ASSERT_TRUE(began) << lines;
    EXPECT_EQ(ManagerOf(0).m_eRevengeMode, kRevengeIdle) << lines;
    const size_t prepare = lines.find("Special move: racer 0: Prepare\n");
    const size_t playing = lines.find("Special move: racer 0: Playing\n");
    const size_t idle = lines.find("Special move: racer 0: Idle\n");
    ASSERT_NE(prepare, std::string::npos) << lines;
    EXPECT_LT(prepare, playing) << lines;
    EXPECT_LT(playing, idle) << lines;
    EXPECT_NE(idle, std::string::npos) << lines;
    EXPECT_GE(static_cast<float>(steps) * GameTime::ms_fLogicTime.v, 4.0f);
    EXPECT_TRUE(manager->IsRevengeLocked());
    EXPECT_NEAR(manager->GetRevengeUnlockTimer(), RaceManager::g_fInterRevengeTimeout, GameTime::ms_fLogicTime.v);
}

// An award that draws the special move while the race's lock holds draws
// again; once the lock lifts the move is drawn, and while one racer holds
// it no other racer draws it.
TEST_F(SpecialMoveGadget, TheLockAndAHeldSpecialMoveRefuseItInAwards)
{
    const ItemProfileWorkbook workbook = EvenOddsWithTheMove();
    const auto revengeDraws = [&](Racer& racer) {
        int n = 0;
        for (int i = 0; i < 40; ++i)
            n += GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_RacePosition) == Racer::kRevengeGadgetHash;
        return n;
    };
    Racer& racer = RacerOf(0);
    manager->LockRevenge(RaceManager::g_fInterRevengeTimeout);
    EXPECT_EQ(revengeDraws(racer), 0) << "locked";
    manager->LockRevenge(GameTime::ms_fLogicTime.v);
    RaceHandler::SetIsRacing(true); // the lock counts down only while racing
    RaceSteps(1);
    ASSERT_FALSE(manager->IsRevengeLocked());
    EXPECT_GT(revengeDraws(racer), 0);
    RacerOf(1).AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
    EXPECT_EQ(revengeDraws(racer), 0) << "held by another racer";
}

// A single race whose profile gives only the basic items (or none) never
// awards the special move; other modes ignore the profile's option.
TEST_F(SpecialMoveGadget, TheProfileItemsOptionRefusesItInASingleRace)
{
    const ItemProfileWorkbook workbook = EvenOddsWithTheMove();
    struct Profile : RacerProgressServices {
        bool ProfileGivesAllItems() const override { return all; }
        bool all = true;
    } profile;
    RacerProgressServices::Set(&profile);
    RaceHandler::SetIsRacing(true);
    manager->LockRevenge(GameTime::ms_fLogicTime.v);
    RaceSteps(1);
    ASSERT_FALSE(manager->IsRevengeLocked());
    const uint32_t savedType = RaceHandler::GetGameType();
    struct Case {
        uint32_t gameType;
        bool allItems;
        bool drawn;
    };
    for (const Case c : {Case{kGameType_Race, true, true}, Case{kGameType_Race, false, false},
                         Case{kGameType_Mission, false, true}}) {
        RaceHandler::SetGameType(c.gameType, 0);
        profile.all = c.allItems;
        int n = 0;
        for (int i = 0; i < 40; ++i)
            n += GadgetWeighting::AwardRandomGadget(RacerOf(0), kGadgetAward_RacePosition) == Racer::kRevengeGadgetHash;
        EXPECT_EQ(n > 0, c.drawn) << c.gameType << " " << c.allItems;
    }
    RaceHandler::SetGameType(savedType, 0);
    RacerProgressServices::Set(nullptr);
}

} // namespace
