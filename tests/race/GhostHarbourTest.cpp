#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../app/TestStorage.h"
#include "GhostTestSupport.h"
#include "RaceFlowHarbour.h"
#include "camera/BKTCameraManager.h"
#include "race/GhostData.h"
#include "race/RacerInfo.h"
#include "resources/loading/ResourceManagerWii.h"

namespace {

// A time trial on the harbour: a computer racer drives while its ghost
// records, and a second racer replays what it recorded.
class GhostHarbour : public RaceFlowHarbour {
protected:
    void SetUp() override
    {
        RaceFlowHarbour::SetUp();
        ghost_test::SetTrackList({"harbour_easy"});
    }
    // One logic step of the application, the ghosts' too.
    void RunStep()
    {
        StepRaceFlow();
        manager->UpdateGhosts();
    }
};

// The computer's first lap is recorded, compressed and written as its ghost
// file, which goes to the console's storage (the disc is read-only); in the
// next race a second racer loads that file through the resource manager and
// replays it: each sample where the driver was, within the quantisation.
TEST_F(GhostHarbour, AGhostFileWrittenInOneRaceIsReplayedInTheNext)
{
    TestStorage storage;
    BKTCameraManager::Init();
    const auto startTimeTrial = [this] {
        manager->SetupRace(kGameType_TimeTrial, 0, 3, 0);
        EXPECT_TRUE(manager->AddCircuit("harbour_easy"));
        Racer* driver = manager->AddRacer(Hash("blaze"), "STATE_Control_AIRacing", 0xFFFFFFFFu);
        Racer* ghostRacer = manager->AddRacer(Hash("marla"), "STATE_Control_Ghost", 0xFFFFFFFFu);
        EXPECT_NE(ghostRacer, nullptr);
        driver->GetGhostData()->Init(GHOST_TYPE_SOURCE, driver, ghostRacer, nullptr, 0, false);
        return std::pair{driver, ghostRacer};
    };
    auto [driver, ghostRacer] = startTimeTrial();
    GhostData& source = *driver->GetGhostData();
    ghostRacer->GetGhostData()->Init(GHOST_TYPE_BEST_LAP, ghostRacer, driver, nullptr, 0, false);
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);

    // Where the driver was at each tick of its lap clock (the last step of
    // a tick wins, as in the recording).
    std::map<uint32_t, KoVector3> driven;
    const RacerInfo* info = nullptr;
    for (int step = 0; step < 10 * 60 * 50; ++step) {
        RunStep();
        info = RaceHandler::GetRacerInfo(0u);
        if (info == nullptr || RaceHandler::GetRaceState() != STATE_Racing)
            continue;
        if (info->m_uNumLapsCompleted >= 1)
            break;
        driven[info->GetLapTime(info->m_uCurrentLap) >> 12] = driver->m_vPosition;
    }
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_uNumLapsCompleted, 1u) << "the computer drove a lap";
    const uint32_t lap = source.GetBestLapTime();
    EXPECT_EQ(lap, info->m_uBestLap);
    EXPECT_EQ(ghostRacer->GetGhostData()->GetMode(), GHOST_PLAY) << "the best-lap ghost took the lap";

    source.CompressGameClip();
    ASSERT_NE(source.GetGameClip(), nullptr);
    const std::vector<uint8_t> clip(source.GetGameClip(), source.GetGameClip() + source.GetGameClipSize());
    source.RequestSaveData();
    char written[GhostData::kFileNameSize];
    ASSERT_TRUE(GhostData::ComposeWriteName(written, sizeof written, false, Hash("blaze"), Hash("harbour_easy")));
    char stored[kNANDMaxPath];
    ASSERT_TRUE(ResourceManagerWii::StoragePath(written, stored, sizeof stored));
    EXPECT_EQ(storage.Read(stored), clip);

    // The next race: the ghost racer replays the file by its name.
    manager->CleanupRace(false);
    std::tie(driver, ghostRacer) = startTimeTrial();
    GhostData& replay = *ghostRacer->GetGhostData();
    const std::string name = std::string(written).substr(std::strlen(".\\Resource\\Ghosts\\"));
    replay.Init(GHOST_TYPE_FILE, ghostRacer, driver, name.c_str(), 0, false);
    EXPECT_STREQ(replay.GetSourceFile(), written);
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);
    replay.LoadData();
    for (int step = 0; step < 60 * 50 && RaceHandler::GetRaceState() != STATE_Racing; ++step)
        RunStep();
    ASSERT_EQ(RaceHandler::GetRaceState(), STATE_Racing);
    replay.PostLoadData();
    ASSERT_EQ(replay.GetMode(), GHOST_PLAY);
    EXPECT_EQ(replay.GetBestLapTime(), lap);

    // The host's lap clock at s; each position sample keeps tick s + 2.
    RacerInfo& host = *RaceHandler::GetRacerInfo(0u);
    int compared = 0;
    for (uint32_t s = 0; s + 2 < (lap >> 12); s += 150) {
        const auto at = driven.find(s + 2);
        if (at == driven.end())
            continue;
        host.m_uLapTimes[host.m_uCurrentLap] = s << 12;
        replay.Update();
        const float tolerance = 0.08f + 2e-4f * at->second.GetLength().v;
        EXPECT_LT((ghostRacer->m_vPosition - at->second).GetLength().v, tolerance) << "tick " << s;
        ++compared;
    }
    EXPECT_GT(compared, 5);
    replay.UnloadData();
    manager->CleanupRace(false);
}

} // namespace
