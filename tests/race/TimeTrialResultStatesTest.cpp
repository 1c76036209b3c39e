#include <cstdio>
#include <string>

#include "GhostTestSupport.h"
#include "ResultScreens.h"
#include "TTYCapture.h"
#include "race/GhostData.h"
#include "race/RacerInfo.h"
#include "race/states/TimeTrialResultStates.h"
#include "racer/Racer.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "vehicle/services/VehicleInputHooks.h"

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

// The master controller holding one button.
class HeldButton : public VehicleInputHooks {
public:
    int32_t input = -1;
    bool IsMasterPressed(int32_t which) const override { return which == input; }
};

// On the retry menu of a time trial the top button writes the player's
// recording to its ghost file; other buttons and other games do not.
TEST_F(TimeTrialResults, TheRetryMenusTopButtonWritesThePlayersGhost)
{
    ghost_test::SetTrackList({"harbour_easy"});
    HeldButton button;
    VehicleInputHooks::Set(&button);
    char expected[GhostData::kFileNameSize];
    std::snprintf(expected, sizeof expected, "--> writing ghost data to: .\\Resource\\Ghosts\\%08x_harbour_easy.lap.gz",
                  Hash("blaze"));
    struct Case {
        uint32_t gameType;
        int32_t input;
        bool written;
    };
    for (const Case& c : {Case{kGameType_TimeTrial, 30, true}, Case{kGameType_TimeTrial, 31, false},
                          Case{kGameType_Race, 30, false}}) {
        SCOPED_TRACE(std::to_string(c.gameType) + " button " + std::to_string(c.input));
        Ready(c.gameType, 1);
        PlayerLap(2000u << 12);
        manager->GetRacer(0)->GetGhostData()->CompressGameClip();
        RaceHandler::SetTo(STATE_RetryExit);
        Tick();
        button.input = c.input;
        TTYCapture tty(tty::kGame);
        Tick();
        button.input = -1;
        EXPECT_EQ(tty.Take().find(expected) != std::string::npos, c.written);
    }
    VehicleInputHooks::Set(nullptr);
}

} // namespace
