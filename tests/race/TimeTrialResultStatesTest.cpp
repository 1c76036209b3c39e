#include <string>

#include "ResultScreens.h"
#include "race/GhostData.h"
#include "race/RacerInfo.h"
#include "race/TimeTrialResultStates.h"
#include "racer/Racer.h"
#include "resources/TrackSetup.h"
#include "track/Circuit.h"

namespace {

class TimeTrialResults : public ResultScreens {
protected:
    // The player's ghost records, with a best lap of `lap` when given.
    void PlayerLap(uint32_t lap)
    {
        Racer* player = manager->GetRacer(0);
        GhostData& ghost = *player->GetGhostData();
        ghost.Init(GHOST_TYPE_SOURCE, player, manager->GetRacer(1), nullptr, 0, false);
        ghost.Allocate(false);
        if (lap != 0)
            ghost.UpdateLapCompleted(0, lap, 0);
    }
};

// A faster ghost than the saved one is saved; an equal or slower one is
// not. A lap actually driven is offered to the profile's best laps either
// way; a ghost without one offers nothing.
TEST_F(TimeTrialResults, OnlyAFasterGhostIsSavedAndOnlyADrivenLapOffered)
{
    struct Case {
        uint32_t lap;   // 0: no lap driven
        uint32_t saved; // the saved ghost's best lap
        bool ghostSaved;
        bool lapOffered;
    };
    const Case cases[] = {
        {2000u << 12, 2100u << 12, true, true},
        {2000u << 12, 2000u << 12, false, true},
        {2000u << 12, 1900u << 12, false, true},
        {2000u << 12, 0xFFFFFFFFu, true, true},
        {0, 0xFFFFFFFFu, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lap >> 12) + " against " + std::to_string(c.saved));
        Ready(kGameType_TimeTrial, 1);
        PlayerLap(c.lap);
        progress.savedGhostTime = c.saved;
        progress.ghostsSaved.clear();
        progress.lapsOffered.clear();
        RaceHandler::SetTo(STATE_TimeTrial_Results);
        Tick();
        EXPECT_EQ(progress.ghostsSaved, c.ghostSaved ? std::vector<uint32_t>{c.lap} : std::vector<uint32_t>{});
        EXPECT_EQ(progress.lapsOffered, c.lapOffered ? std::vector<uint32_t>{c.lap} : std::vector<uint32_t>{});
        if (c.lap != 0) {
            EXPECT_TRUE(manager->GetRacer(0)->GetGhostData()->IsCompressed());
            EXPECT_NE(manager->GetRacer(0)->GetGhostData()->GetGameClip(), nullptr);
        }
    }
}

// Signed in with a best lap on the master player's record: the leaderboard,
// which starts the upload and leaves a tick later. Otherwise the miles.
TEST_F(TimeTrialResults, TheResultsChooseTheLeaderboardOrTheMiles)
{
    struct Case {
        bool signedIn;
        uint32_t bestLap;
        StateID next;
    };
    const Case cases[] = {
        {true, 2000u << 12, STATE_TimeTrial_Leaderboards},
        {false, 2000u << 12, STATE_VexaMiles},
        {true, 0, STATE_VexaMiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.signedIn) + " " + std::to_string(c.bestLap));
        Ready(kGameType_TimeTrial, 1);
        net.signedIn = c.signedIn;
        RaceHandler::GetRacerInfo(0u)->m_uBestLap = c.bestLap;
        RaceHandler::GetRacerInfo(0u)->m_uNumLapsCompleted = 1;
        RaceHandler::SetTo(STATE_TimeTrial_Results);
        Tick(); // entered and passed through at once
        EXPECT_EQ(RaceHandler::GetCurrentState(), c.next);
    }
    // The last leaderboard case: the upload starts on the first tick and
    // the state leaves on the next.
    Ready(kGameType_TimeTrial, 1);
    net.signedIn = true;
    net.uploads.clear();
    RaceHandler::GetRacerInfo(0u)->m_uBestLap = 2000u << 12;
    RaceHandler::GetRacerInfo(0u)->m_uNumLapsCompleted = 1;
    RaceHandler::SetTo(STATE_TimeTrial_Leaderboards);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_TimeTrial_Leaderboards);
    EXPECT_EQ(net.uploads, std::vector<uint32_t>{manager->GetCircuit()->GetTrackSetup()->m_uNetworkId});
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles);
    EXPECT_EQ(net.uploads.size(), 1u);

    // Without a lap completed nothing is uploaded.
    RaceHandler::GetRacerInfo(0u)->m_uNumLapsCompleted = 0;
    RaceHandler::SetTo(STATE_TimeTrial_Leaderboards);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles);
    EXPECT_EQ(net.uploads.size(), 1u);
}

} // namespace
