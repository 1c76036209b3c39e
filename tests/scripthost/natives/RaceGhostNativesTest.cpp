// The ghost natives as the time-trial scripts call them: a best-lap ghost
// and a file ghost set up, and a ghost's kind read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../progress/ProgressTables.h"
#include "RaceManagerNativesTest.h"
#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "race/GhostData.h"
#include "racer/Racer.h"
#include "scripthost/natives/race/VMRaceManager.h"

namespace {

const char* const kGhostScript = R"(
global player; global ghost;
function Describe() {
    RM_SetupRace(2, 0, 3, 0);
    RM_AddCircuit("harbour_easy");
    player = RM_AddRacer(#"blaze", "STATE_Control_StartingGridHuman", 0);
    ghost = RM_AddRacer(#"marla", "STATE_Control_Ghost", -1);
}
function BestLap() { RM_SetupGhost(ghost, player, 2, null, 0); }
function File(name, hard) { RM_SetupGhost(ghost, player, 8, name, hard); }
function Kind() { return RM_GetGhostType(1); }
function Staff(hard) {
    return [RM_GetGhostRacer(hard), RM_GetGhostExists(0, null, 0, hard), RM_GetGhostExists(0, "harbour_easy", #"marla", hard),
            RM_GetGhostExists(0, "harbour_easy", #"blaze", hard), RM_GetGhostExists(0, "nowhere", 0, hard)];
}
function Saved(track) {
    return [RM_GetGhostGameClipExists(track), RM_GetGhostGameClipRacerName(track), RM_GetGhostGameClipDataSize(track)];
}
function Clip(data) { RM_SetupGhost(ghost, player, 4, data, 0); }
function Board(data) { RM_SetupGhost(ghost, player, 16, data, 0); }
function SavedClip() { Clip(RM_GetGhostGameClipData("harbour_easy")); }
function Sheet() { return RM_GetTimeTrialResults(); }
while (true) { wait -1; }
)";

using RaceGhostNativesTest = RaceManagerNativesTest;

// The ghost file `name`, hard or easy, as the script asks for it.
void SetUpFileGhost(const char* name, int hard)
{
    VrnScriptVM::VMValue flag;
    flag = hard;
    KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("File"), ArrayOf({Text(name), flag}));
}

TEST_F(RaceGhostNativesTest, ScriptsSetUpBestLapAndFileGhosts)
{
    Load({{"t", kGhostScript}});
    Start("t");
    Call("Describe");
    GhostData& source = *manager->GetRacer(0)->GetGhostData();
    GhostData& ghost = *manager->GetRacer(1)->GetGhostData();

    Call("BestLap");
    EXPECT_EQ(source.GetType(), GHOST_TYPE_SOURCE);
    EXPECT_EQ(source.GetMyGhost(), manager->GetRacer(1));
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_BEST_LAP);
    EXPECT_EQ(ghost.GetMode(), GHOST_STANDBY);
    const VMValue kind = Call("Kind");
    EXPECT_EQ(Element(kind, 0), "0") << "not playing yet";
    EXPECT_EQ(Element(kind, 1), "0");

    ghost.Reset();
    SetUpFileGhost("staff.lap.gz", 1);
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_FILE);
    EXPECT_TRUE(ghost.IsHardGhost());
    EXPECT_EQ(std::string(ghost.GetSourceFile()), ".\\Resource\\Ghosts\\staff.lap.gz");

    ghost.Reset();
    SetUpFileGhost("../escape", 0);
    EXPECT_EQ(std::string(ghost.GetSourceFile()), "") << "a name that leaves the folder names no file";
}

// The staff ghost lists: each entry a racer set-up's hash and a track. The
// racer for this track is the first entry naming the track, and none when
// that entry's racer is not registered, whatever comes after; an entry
// matches a track or racer given only when that one is registered too.
TEST_F(RaceGhostNativesTest, StaffGhostListsAnswerByTrackAndRacer)
{
    Load({{"t", kGhostScript}});
    Start("t");
    Call("Describe");
    const auto list = [](const char* name, const std::vector<std::string>& entries) {
        g_GameSettings.CreateArray(Hash(name), static_cast<int>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            g_GameSettings.SetArrayElement(Hash(name), static_cast<int>(i), Text(entries[i].c_str()));
    };
    char marla[64], ghost[64];
    std::snprintf(marla, sizeof marla, "%08x_harbour_easy", Hash("marla"));
    std::snprintf(ghost, sizeof ghost, "%08x_harbour_easy", Hash("nobody"));
    list("ghost_list_laps", {"short", "0000000g_harbour_easy", marla});
    list("ghost_list_hard", {ghost, marla});

    const auto staff = [](int hard) {
        VMValue flag;
        flag = hard;
        const VMValue row = KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Staff"), ArrayOf({flag}));
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i)
            out.push_back(Element(row, i));
        return out;
    };
    // Malformed entries are passed over.
    EXPECT_EQ(staff(0), (std::vector<std::string>{std::to_string(Hash("marla")), "1", "1", "0", "0"}));
    EXPECT_EQ(staff(1), (std::vector<std::string>{"0", "1", "1", "0", "0"}));
    g_GameSettings.Set(Hash("ghost_list_laps"), 0u);
    g_GameSettings.Set(Hash("ghost_list_hard"), 0u);
    EXPECT_EQ(staff(0), (std::vector<std::string>{"0", "0", "0", "0", "0"})) << "not a list";
}

// The harbour's saved ghost slot and a profile over one regular track.
class SavedGhostNativesTest : public RaceGhostNativesTest {
protected:
    SavedGhostNativesTest()
    {
        Licence::ResetSharedCounts();
        g_SaveData.Init();
        g_SaveData.GetCurrentLicence().InitialiseLicence();
    }
    ~SavedGhostNativesTest() override
    {
        g_SaveData.Init();
        Licence::ResetSharedCounts();
    }

    SaveGameManager m_progress;
    TestTable m_shop{SetupManager::GetShoppingList(),
                     {{"Sheet1", "name,h:hash\nItemType,Track\nUnlockID,harbour_easy\nPlatform,All\n"}}};
    TestTable m_tracks{SetupManager::GetTrackParams(), {{"Easy", "name,h:string\nName,harbour_easy\nUnlocked:int,1\n"}}};
};

// A clip saved for the harbour is found by the track's name and replays as
// a game-clip ghost from the value the scripts pass on, which then is the
// time trial's target; a value that is not the handed-out clip sets nothing
// up. The time trial's sheet shows the player's laps and best lap.
TEST_F(SavedGhostNativesTest, ASavedClipIsReadAndReplayedAsTheTarget)
{
    Load({{"t", kGhostScript}});
    Start("t");
    Call("Describe");
    const auto saved = [](const char* track) {
        const VMValue row = KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Saved"), ArrayOf({Text(track)}));
        return Element(row, 0) + " " + Element(row, 1) + " " + Element(row, 2);
    };
    EXPECT_EQ(saved("harbour_easy"), "0 0 0");

    constexpr uint32_t kLap = 1500u << 12;
    GhostData recorder;
    recorder.Init(GHOST_TYPE_SOURCE, manager->GetRacer(1), nullptr, nullptr, 0, false);
    recorder.Allocate(false);
    recorder.UpdateLapCompleted(0, kLap, 0);
    recorder.UpdateRaceCompleted(0);
    recorder.CompressGameClip();
    m_progress.SaveGhostData(recorder, Hash("harbour_easy"));
    ASSERT_NE(recorder.GetGameClipSize(), 0u);
    EXPECT_EQ(saved("harbour_easy"),
              "1 " + std::to_string(Hash("marla")) + " " + std::to_string(recorder.GetGameClipSize()));
    EXPECT_EQ(saved("nowhere"), "0 0 0");

    GhostData& ghost = *manager->GetRacer(1)->GetGhostData();
    KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Clip"), ArrayOf({Text("forged clip")}));
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_NONE);
    Call("SavedClip");
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_GAMECLIP);
    EXPECT_EQ(ghost.GetBestLapTime(), kLap);
    manager->SetupRace(false); // placed on the grid: the replayed ghost marks its car
    EXPECT_EQ(manager->GetTargetGhostRacer(), manager->GetRacer(1));

    GhostData& player = *manager->GetRacer(0)->GetGhostData();
    player.Init(GHOST_TYPE_SOURCE, manager->GetRacer(0), nullptr, nullptr, 0, false);
    player.Allocate(false);
    player.UpdateLapCompleted(0, 2 * kLap, 0);
    const VMValue sheet = Call("Sheet");
    EXPECT_EQ(Element(sheet, 0), "null");
    EXPECT_EQ(Element(sheet, 4), "01'00'000") << "the player's best lap";
    EXPECT_EQ(Element(sheet, 5), "00'30'000") << "the target's best lap";
    EXPECT_EQ(Element(sheet, 6), "1") << "no record on the profile: beaten";
}

// The leaderboards' clip (its size from the online layer) replays as a
// leaderboard ghost; any other address sets nothing up.
std::unique_ptr<uint8_t[]> s_boardClip;
uint32_t s_boardClipSize = 0;

TEST_F(SavedGhostNativesTest, TheLeaderboardsClipReplaysAsALeaderboardGhost)
{
    Load({{"t", kGhostScript}});
    Start("t");
    Call("Describe");
    GhostData recorder;
    recorder.Init(GHOST_TYPE_SOURCE, manager->GetRacer(1), nullptr, nullptr, 0, false);
    recorder.Allocate(false);
    recorder.UpdateLapCompleted(0, 1200u << 12, 0);
    recorder.UpdateRaceCompleted(0);
    recorder.CompressGameClip();
    ASSERT_NE(recorder.GetGameClip(), nullptr);
    s_boardClipSize = recorder.GetGameClipSize();
    s_boardClip = std::make_unique<uint8_t[]>(s_boardClipSize + 1);
    std::memcpy(s_boardClip.get(), recorder.GetGameClip(), s_boardClipSize);
    const auto board = [](const uint8_t* bytes) {
        VMValue data;
        data = reinterpret_cast<const char*>(bytes);
        KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Board"), ArrayOf({data}));
    };
    GhostData& ghost = *manager->GetRacer(1)->GetGhostData();
    board(s_boardClip.get());
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_NONE) << "no online layer to vouch for it";

    SetLeaderboardClipSizeQuery(
        [](const void* clip) { return clip == s_boardClip.get() ? s_boardClipSize : 0u; });
    auto other = std::make_unique<uint8_t[]>(s_boardClipSize + 1);
    std::memcpy(other.get(), s_boardClip.get(), s_boardClipSize);
    board(other.get());
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_NONE);
    board(s_boardClip.get());
    EXPECT_EQ(ghost.GetType(), GHOST_TYPE_LEADERBOARD);
    EXPECT_EQ(ghost.GetBestLapTime(), 1200u << 12);
    SetLeaderboardClipSizeQuery(nullptr);
    s_boardClip.reset();
}

} // namespace
