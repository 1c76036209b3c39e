#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "GameTimeScope.h"
#include "GhostTestSupport.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"

namespace {

using ghost_test::Distance;
using ghost_test::Path;
using ghost_test::Turn;

// How far a replayed position may lie from the recorded one, in metres: the
// 16-bit length's half step over 10 km (0.076) and the direction's error at
// a few hundred metres.
constexpr float kQuantisation = 0.12f;

constexpr const char* kPlayerState = "STATE_Control_StartingGridHuman";
constexpr const char* kGhostState = "STATE_Control_Ghost";

// A time trial on the harbour with racers made by the race manager: the
// player (Blaze), the ghost of this race's best lap (Marla, so that a clip
// recorded by the player is not hers) and a second Blaze that replays clips.
class GhostDataTest : public CollisionTest {
protected:
    GhostDataTest()
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        MessageManager::Init();
        SetupManager::RegisterRacerSetup("blaze", nullptr);
        SetupManager::RegisterRacerSetup("marla", nullptr);
        SetupManager::RegisterTrackSetup("harbour_easy", nullptr);
        SetupManager::RegisterTrackSetup("canyon_hard", nullptr);
        ghost_test::SetTrackList({"canyon_hard", "harbour_easy"});
        manager = std::make_unique<RaceManager>();
        manager->SetupRace(kGameType_TimeTrial, 0, 3, 0);
        EXPECT_TRUE(manager->AddCircuit("harbour_easy"));
        player = manager->AddRacer(Hash("blaze"), kPlayerState, 0);
        bestLapGhost = manager->AddRacer(Hash("marla"), kGhostState, 0xFFFFFFFFu);
        clipGhost = manager->AddRacer(Hash("blaze"), kGhostState, 0xFFFFFFFFu);
        RaceHandler::SetInitialRaceState(3);
    }
    ~GhostDataTest() override
    {
        manager.reset();
        SetupManager::Destroy();
        MessageManager::Shutdown();
        g_activeTTYOutputTypes = m_savedTTY;
    }

    static GhostData& Ghost(Racer* racer) { return *racer->GetGhostData(); }
    static RacerInfo& Info(uint32_t id) { return *RaceHandler::GetRacerInfo(id); }

    // The player records, its best-lap ghost waits; the player drives
    // `ticks` ticks of its first lap along the path.
    void RecordLap(uint32_t ticks)
    {
        Ghost(player).Init(GHOST_TYPE_SOURCE, player, bestLapGhost, nullptr, 0, false);
        Ghost(bestLapGhost).Init(GHOST_TYPE_BEST_LAP, bestLapGhost, player, nullptr, 0, false);
        Ghost(player).Allocate(false);
        Ghost(bestLapGhost).Allocate(false);
        Info(0).m_uCurrentLap = 1;
        for (uint32_t t = 0; t < ticks; ++t) {
            Info(0).m_uLapTimes[1] = t << 12;
            player->m_vPosition = Path(t);
            player->m_qRotation = Turn(t);
            Ghost(player).Update();
        }
    }
    // The host's lap clock at `tick`, and one ghost update.
    void PlayAt(Racer* ghost, uint32_t tick)
    {
        Info(0).m_uLapTimes[1] = tick << 12;
        Ghost(ghost).Update();
    }
    const sGhostCarData& Recorded() const { return Ghost(player).GetBestLap()->m_pData; }
    KoVector3 PositionSample(uint32_t i) const
    {
        return UnpackGhostPosition(Recorded().position_stream + i * sGhostCarData::kPositionBytes);
    }
    KoQuaternion OrientationSample(uint32_t j) const
    {
        return UnpackGhostOrientation(Recorded().orientation_strean + j * sGhostCarData::kOrientationBytes);
    }
    std::vector<uint8_t> Clip()
    {
        GhostData& source = Ghost(player);
        source.CompressGameClip();
        EXPECT_NE(source.GetGameClip(), nullptr);
        return std::vector<uint8_t>(source.GetGameClip(), source.GetGameClip() + source.GetGameClipSize());
    }

    GameTimeScope m_time;
    std::unique_ptr<RaceManager> manager;
    Racer* player = nullptr;
    Racer* bestLapGhost = nullptr;
    Racer* clipGhost = nullptr;
    uint32_t m_savedTTY = 0;
};

TEST_F(GhostDataTest, TheBestLapGoesToTheWaitingGhostWhichFollowsTheRecording)
{
    RecordLap(2000);
    EXPECT_EQ(Ghost(bestLapGhost).GetMode(), GHOST_STANDBY);
    EXPECT_EQ(Ghost(player).GetMode(), GHOST_IDLE) << "a source records without playing";
    EXPECT_EQ(Ghost(player).GetBestLapTime(), kNoRaceTime) << "no lap yet";

    ASSERT_TRUE(Ghost(player).UpdateLapCompleted(0, 2000u << 12, 0));
    EXPECT_EQ(Ghost(bestLapGhost).GetMode(), GHOST_PLAY);
    EXPECT_EQ(Ghost(bestLapGhost).GetBestLapTime(), 2000u << 12);
    EXPECT_FALSE(Ghost(player).UpdateLapCompleted(1, 2100u << 12, 0)) << "a slower lap is not the best";
    EXPECT_EQ(Ghost(bestLapGhost).GetBestLapTime(), 2000u << 12);

    // Each position sample keeps the last of its three ticks.
    for (uint32_t tick : {0u, 3u, 699u, 1500u, 1995u}) {
        PlayAt(bestLapGhost, tick);
        EXPECT_LT(Distance(bestLapGhost->m_vPosition, Path(tick + 2)), kQuantisation) << tick;
        EXPECT_TRUE(bestLapGhost->m_bWorldTransformDirty);
        EXPECT_FALSE(Ghost(bestLapGhost).IsLapCompleted());
    }
}

// Between samples the pose blends: positions linearly by the tick within
// the 3-tick sample, orientations by slerp within the 4-tick one.
TEST_F(GhostDataTest, PlaybackBlendsBetweenSamples)
{
    RecordLap(2000);
    ASSERT_TRUE(Ghost(player).UpdateLapCompleted(0, 2000u << 12, 0));
    PlayAt(bestLapGhost, 301);
    KoVector3 position;
    KoVector3Lerp(position, PositionSample(100), PositionSample(101), KoFloatInVec(1.0f / 3.0f));
    EXPECT_LT(Distance(bestLapGhost->m_vPosition, position), 1e-4f);
    KoQuaternion rotation;
    OrientationSample(75).Slerp(OrientationSample(76), KoFloatInVec(1.0f / 4.0f), rotation);
    const KoVector4 got = bestLapGhost->m_qRotation.GetAsVector4();
    EXPECT_NEAR(got.x, rotation.GetAsVector4().x, 1e-5f);
    EXPECT_NEAR(got.w, rotation.GetAsVector4().w, 1e-5f);
    EXPECT_GT(Distance(bestLapGhost->m_vPosition, PositionSample(100)), 0.1f) << "not the sample itself";
}

// At E - 1 the last samples show, not blended past the end; from E on the
// lap is complete and holds there.
TEST_F(GhostDataTest, PlaybackHoldsAtTheEndOfTheRecording)
{
    RecordLap(2000);
    ASSERT_TRUE(Ghost(player).UpdateLapCompleted(0, 2000u << 12, 0));
    const KoVector3 last = PositionSample(665);
    for (uint32_t tick : {1999u, 2000u, 2500u}) {
        PlayAt(bestLapGhost, tick);
        EXPECT_LT(Distance(bestLapGhost->m_vPosition, last), 1e-4f) << tick;
        EXPECT_EQ(Ghost(bestLapGhost).IsLapCompleted(), tick >= 2000) << tick;
    }
    PlayAt(bestLapGhost, 10);
    EXPECT_FALSE(Ghost(bestLapGhost).IsLapCompleted()) << "a new lap plays from the start again";
}

TEST_F(GhostDataTest, ALapOfFiveMinutesOrMoreHoldsAtItsLastTick)
{
    RecordLap(15100);
    ASSERT_TRUE(Ghost(player).UpdateLapCompleted(0, 15100u << 12, 0));
    PlayAt(bestLapGhost, 15050);
    EXPECT_FALSE(Ghost(bestLapGhost).IsLapCompleted());
    EXPECT_LT(Distance(bestLapGhost->m_vPosition, PositionSample(4999)), 1e-4f);
    EXPECT_LT(Distance(PositionSample(4999), Path(14999)), kQuantisation);
    const uint8_t* past = Recorded().position_stream + 5000 * sGhostCarData::kPositionBytes;
    EXPECT_TRUE(std::all_of(past, past + 100 * sGhostCarData::kPositionBytes, [](uint8_t b) { return b == 0; }))
        << "nothing past tick 14,999 was recorded";
}

TEST_F(GhostDataTest, ARecordingShorterThanATickShowsNothing)
{
    RecordLap(10);
    ASSERT_TRUE(Ghost(player).UpdateLapCompleted(0, 4095, 0));
    bestLapGhost->m_vPosition = KoVector3(1.0f, 2.0f, 3.0f);
    bestLapGhost->m_bWorldTransformDirty = false;
    PlayAt(bestLapGhost, 5);
    EXPECT_EQ(bestLapGhost->m_vPosition.y, 2.0f);
    EXPECT_FALSE(bestLapGhost->m_bWorldTransformDirty);
}

TEST_F(GhostDataTest, LapAndRaceTimesOfASource)
{
    RecordLap(100);
    GhostData& source = Ghost(player);
    source.UpdateLapCompleted(0, 3000u << 12, 0);
    source.UpdateLapCompleted(1, 2500u << 12, 0);
    source.UpdateLapCompleted(7, 2400u << 12, 0); // past the header's five laps: not kept
    EXPECT_EQ(source.GetCurrentLapTime(0), 3000u << 12);
    EXPECT_EQ(source.GetCurrentLapTime(1), 2500u << 12);
    EXPECT_EQ(source.GetCurrentLapTime(2), kNoRaceTime);
    EXPECT_EQ(source.GetBestLapTime(), 2400u << 12);

    // Laps never driven add nothing to the race time.
    source.UpdateRaceCompleted(0);
    EXPECT_EQ(source.GetCurrentLap()->header.race_time, 5500u << 12);
    EXPECT_EQ(source.GetBestLap()->header.race_time, 5500u << 12);
    EXPECT_EQ(source.GetBestLap()->header.lap_time[1], 2500u << 12);

    for (Racer* racer : {player, bestLapGhost, clipGhost})
        EXPECT_EQ(Ghost(racer).GetCurrentLapTime(5), 0u);
}

// A saved clip plays only for its own circuit and racer; one that does not
// match, or does not decode, leaves the ghost idle with nothing to play.
TEST_F(GhostDataTest, AClipPlaysOnlyOnItsCircuitForItsRacer)
{
    RecordLap(2000);
    Ghost(player).UpdateLapCompleted(0, 2000u << 12, 0);
    const std::vector<uint8_t> clip = Clip();

    GhostData& ghost = Ghost(clipGhost);
    ghost.Init(GHOST_TYPE_GAMECLIP, clipGhost, player, clip.data(), static_cast<uint32_t>(clip.size()), false);
    ASSERT_EQ(ghost.GetMode(), GHOST_PLAY);
    EXPECT_EQ(ghost.GetBestLapTime(), 2000u << 12);
    EXPECT_EQ(manager->GetTargetGhostRacer(), nullptr) << "not yet shown as a ghost car";
    PlayAt(clipGhost, 1233);
    EXPECT_LT(Distance(clipGhost->m_vPosition, Path(1235)), kQuantisation);

    const auto respelt = [&](uint32_t circuit, uint32_t racer) {
        std::vector<uint8_t> other = clip;
        sGhostDataHeader header;
        header.Read(other.data());
        header.circuit = circuit;
        header.racer = racer;
        header.Write(other.data());
        return other;
    };
    const uint32_t harbour = Hash("harbour_easy");
    const uint32_t blaze = Hash("blaze");
    std::vector<uint8_t> truncated = clip;
    truncated.resize(clip.size() - 1);
    for (const std::vector<uint8_t>& wrong :
         {respelt(Hash("canyon_hard"), blaze), respelt(harbour, Hash("marla")), truncated}) {
        ghost.Reset();
        ghost.Init(GHOST_TYPE_LEADERBOARD, clipGhost, player, wrong.data(), static_cast<uint32_t>(wrong.size()),
                   false);
        EXPECT_EQ(ghost.GetMode(), GHOST_IDLE);
        EXPECT_EQ(ghost.GetBestLap(), nullptr);
        EXPECT_EQ(ghost.GetBestLapTime(), 0u);
    }
    ghost.Reset();
    ghost.Init(GHOST_TYPE_GAMECLIP, clipGhost, player, respelt(harbour, blaze).data(), 100, false);
    EXPECT_EQ(ghost.GetBestLap(), nullptr) << "the size given bounds the clip";
}

TEST_F(GhostDataTest, ABestLapGhostLetsGoOfAResetSource)
{
    RecordLap(300);
    ASSERT_TRUE(Ghost(player).UpdateLapCompleted(0, 300u << 12, 0));
    ASSERT_NE(Ghost(bestLapGhost).GetBestLap(), nullptr);
    Ghost(player).Reset();
    EXPECT_EQ(Ghost(bestLapGhost).GetBestLap(), nullptr);
    EXPECT_EQ(Ghost(bestLapGhost).GetBestLapTime(), 0u);
    PlayAt(bestLapGhost, 100); // nothing to read
}

// A replayed ghost gives the animation inputs recorded for its host's lap
// clock, from a clip written in either byte order; past the end, the last.
TEST_F(GhostDataTest, ReplayedAnimationInputsComeFromTheRecording)
{
    for (uint8_t endian : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(endian);
        auto lap = std::make_unique<sGhostData>();
        lap->header.SetFresh(Hash("harbour_easy"), Hash("blaze"));
        lap->header.endian = endian;
        lap->header.best_lap = 100u << 12;
        for (uint32_t t = 0; t < 100; ++t) {
            sAnimLogicParams params;
            params.SetAnimationId(t % 16);
            params.SetIdealStateId(t % 32);
            uint8_t* sample = lap->m_pData.anim_params + t * sGhostCarData::kAnimationBytes;
            StoreGhostAnimation(params, sample);
            for (uint32_t b = 0; endian != 1 && b < sGhostCarData::kAnimationBytes; b += 2)
                std::swap(sample[b], sample[b + 1]);
        }
        std::vector<uint8_t> clip(GhostClip::kMaxClipBytes);
        clip.resize(GhostClip::Compress(*lap, clip.data()));
        ASSERT_FALSE(clip.empty());

        GhostData& ghost = Ghost(clipGhost);
        ghost.Reset();
        ghost.Init(GHOST_TYPE_GAMECLIP, clipGhost, player, clip.data(), static_cast<uint32_t>(clip.size()), false);
        Info(0).m_uCurrentLap = 1;
        for (const auto& [tick, shown] : {std::pair{37u, 37u}, std::pair{99u, 99u}, std::pair{150u, 99u}}) {
            PlayAt(clipGhost, tick);
            AnimLogicUpdateParams params;
            ASSERT_TRUE(ghost.PlaybackAnimationData(&params)) << tick;
            EXPECT_EQ(params.m_Params.GetAnimationId(), shown % 16) << tick;
            EXPECT_EQ(params.m_Params.GetIdealStateId(), shown % 32) << tick;
        }
    }
    AnimLogicUpdateParams params;
    EXPECT_FALSE(Ghost(player).PlaybackAnimationData(&params)) << "a source plays nothing";
}

// In a time trial the lap record tells the player's ghost of each lap, and
// a replayed ghost's record starts with the recording's best lap.
TEST_F(GhostDataTest, TheLapRecordTellsTheGhostsOfTimeTrialLaps)
{
    RecordLap(2000);
    RacerInfo& info = Info(0);
    info.m_uCurrentLap = 0;
    info.UpdateLaps(0); // the first crossing starts lap 1, timed from the race start
    EXPECT_EQ(Ghost(bestLapGhost).GetMode(), GHOST_STANDBY);
    info.UpdateLaps(2000u << 12);
    EXPECT_EQ(Ghost(player).GetCurrentLapTime(0), 2000u << 12);
    EXPECT_EQ(Ghost(bestLapGhost).GetMode(), GHOST_PLAY);
    EXPECT_EQ(Ghost(bestLapGhost).GetBestLapTime(), 2000u << 12);
    info.UpdateLaps(4500u << 12);
    EXPECT_EQ(Ghost(player).GetCurrentLapTime(1), 2500u << 12);
    EXPECT_EQ(Ghost(bestLapGhost).GetBestLapTime(), 2000u << 12);

    Info(1).Init(bestLapGhost, 1, 3);
    EXPECT_EQ(Info(1).m_uBestLap, 2000u << 12);
    Info(0).Init(player, 0, 3);
    EXPECT_EQ(Info(0).m_uBestLap, 2000u << 12) << "the player's own best lap so far";
    Ghost(player).Reset();
    Ghost(player).Init(GHOST_TYPE_SOURCE, player, bestLapGhost, nullptr, 0, false);
    Ghost(player).Allocate(false);
    Info(0).Init(player, 0, 3);
    EXPECT_EQ(Info(0).m_uBestLap, 0u) << "a source without a lap has none";
}

TEST_F(GhostDataTest, GhostFileNames)
{
    char name[GhostData::kFileNameSize];
    const uint32_t harbour = Hash("harbour_easy");
    ASSERT_TRUE(GhostData::ComposeReadName(name, sizeof name, true, 0x0A0B0C0D, harbour));
    EXPECT_STREQ(name, ".\\Resource\\Ghosts\\Hard\\0a0b0c0d_harbour_easy.lap.gz");
    ASSERT_TRUE(GhostData::ComposeReadName(name, sizeof name, false, 0xFFu, Hash("canyon_hard")));
    EXPECT_STREQ(name, ".\\Resource\\Ghosts\\Easy\\000000ff_canyon_hard.lap.gz");
    ASSERT_TRUE(GhostData::ComposeWriteName(name, sizeof name, false, 0x12u, harbour));
    EXPECT_STREQ(name, ".\\Resource\\Ghosts\\00000012_harbour_easy.lap.gz");
    ASSERT_TRUE(GhostData::ComposeWriteName(name, sizeof name, true, 0x12u, harbour));
    EXPECT_STREQ(name, ".\\Resource\\Ghosts\\\\00000012_harbour_easy.race.gz");
    ASSERT_TRUE(GhostData::ComposeNamedFile(name, sizeof name, "staff.lap.gz"));
    EXPECT_STREQ(name, ".\\Resource\\Ghosts\\staff.lap.gz");

    // Refused: a circuit missing from "track_list", names that leave the
    // folder, and a name too long for the buffer.
    EXPECT_FALSE(GhostData::ComposeReadName(name, sizeof name, true, 1, Hash("nowhere")));
    EXPECT_STREQ(name, "");
    for (const char* bad : {"../save.dat", "Hard/x.gz", "a\\b", "", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(GhostData::ComposeNamedFile(name, sizeof name, bad));
        EXPECT_STREQ(name, "");
    }
    const std::string longName(200, 'a');
    EXPECT_FALSE(GhostData::ComposeNamedFile(name, sizeof name, longName.c_str()));
    EXPECT_STREQ(name, "");

    // A file ghost takes its name at Init: without one, its racer's on this circuit.
    Ghost(clipGhost).Init(GHOST_TYPE_FILE, clipGhost, player, nullptr, 0, true);
    char expected[GhostData::kFileNameSize];
    std::snprintf(expected, sizeof expected, ".\\Resource\\Ghosts\\Hard\\%08x_harbour_easy.lap.gz", Hash("blaze"));
    EXPECT_STREQ(Ghost(clipGhost).GetSourceFile(), expected);
    Ghost(clipGhost).Reset();
    Ghost(clipGhost).Init(GHOST_TYPE_FILE, clipGhost, player, "../../save", 0, false);
    EXPECT_STREQ(Ghost(clipGhost).GetSourceFile(), "");
}

} // namespace
