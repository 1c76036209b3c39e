#include <gtest/gtest.h>

#include <cstdint>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "KartOutput.h"
#include "KartdProcess.h"
#include "RunKartHere.h"
#include "TestPaths.h"
#include "app/errors/WiiHomeMenu.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "camera/cameras/TrackCamera.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "online/match/NetMatch.h"
#include "platform/controllers/InputScript.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

// A restart, whatever asks for it and whenever, ends a start whole: the next
// start comes up on its title without reading anything of the one it ended.
// Runs of the game program in this process; the sanitizer build runs them
// too, where a read of the ended start's racers, cameras or scripts stops
// the run.

namespace {

// How a moment's restart is asked for.
enum class RestartKind {
    Console,    // the console's RESET button
    Home,       // the HOME menu's reset
    Invitation, // an online invitation accepted: the soft reset back to the title
};

// Where a start's standing stands: frames since its title came up, and since
// its race began racing (0 before).
struct Standing {
    uint32_t sinceTitle;
    uint32_t racing;
};

// A moment of a person's standing at which a restart comes, and whether the
// game has reached it.
struct RestartMoment {
    const char* name;
    RestartKind restart;
    bool (*reached)(const Standing& standing);
    bool specialMove;   // racer 0 is given its special move, as the debug menu gives it, 2 s into the race
    bool pause = false; // + is pressed 4 s into the race
};

bool RaceIn(StateID state) { return RaceHandler::GetCurrentState() == state; }

bool SpecialMovePlays()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const Racer* racer = race != nullptr ? race->GetRacer(0) : nullptr;
    if (racer == nullptr)
        return false;
    const eRevengeMode_t mode = racer->GetRevengeMode();
    return mode == kRevengeCutscene || mode == kRevengePlaying;
}

// What the camera manager still holds of a race at a title, where no race
// is: racers shown or followed by a view or one of its cameras.
std::string RaceHeldByTheCameras()
{
    std::string held;
    for (uint32_t view = 0; view < BKTCameraManager::kMaxViews; ++view) {
        const auto say = [&](const char* what, const Racer* racer) {
            if (racer != nullptr)
                held += "view " + std::to_string(view) + ": " + what + "; ";
        };
        say("its racer", BKTCameraManager::ms_pRacers[view]);
        say("its player's racer", BKTCameraManager::ms_pInitialRacer[view]);
        if (const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[view])
            say("the race camera's racer", camera->GetTarget());
        if (const RacerViewerCamera* camera = BKTCameraManager::ms_pViewerCameras[view])
            say("the viewer camera's racer", camera->GetTarget());
        if (const TrackCamera* camera = BKTCameraManager::ms_pTrackCameras[view])
            say("the trackside camera's racer", camera->GetTarget());
        if (const TrackCamera* camera = BKTCameraManager::ms_pResultsTrackCamera[view])
            say("the results camera's racer", camera->GetTarget());
    }
    return held;
}

// From the title to a single race of one lap on the harbour with Blaze, as
// content/input/menu.input plays it (remote 0 with its nunchuk): frames
// after the title came up, and what is pressed there for four frames.
struct MenuPress {
    uint32_t at;
    const char* fields;
};
const MenuPress kToTheRace[] = {
    {74, "buttons=A"},   {114, "buttons=A"},  {154, "buttons=A"},  {194, "buttons=A"},  {234, "stick=0,1"},
    {254, "stick=0,1"},  {274, "stick=0,1"},  {294, "stick=-1,0"}, {314, "stick=-1,0"}, {334, "stick=0,-1"},
    {354, "stick=0,-1"}, {374, "stick=0,-1"}, {414, "buttons=A"},
};
constexpr uint32_t kRaceStartsAt = 414;

bool PauseMenuUp() { return GameTime::ms_bPausedGame && g_scene_manager.IsSceneCreated(::Hash("PAUSE_MENU")); }

// Every moment of one run, in order; each start after the first begins at
// the title the restart before it reached.
const RestartMoment kMoments[] = {
    {"the menus", RestartKind::Console, [](const Standing& standing) { return standing.sinceTitle == 224; }, false}, // Blaze chosen
    {"the race's load", RestartKind::Console, [](const Standing&) { return RaceIn(STATE_Loading); }, false},
    {"the track intro", RestartKind::Home, [](const Standing&) { return RaceIn(STATE_TrackIntro); }, false},
    {"the countdown", RestartKind::Console, [](const Standing&) { return RaceIn(STATE_Countdown); }, false},
    {"the pause menu", RestartKind::Console, [](const Standing&) { return PauseMenuUp(); }, false, true},
    {"the middle of the race", RestartKind::Invitation, [](const Standing& standing) { return standing.racing >= 300; }, false},
    {"a special move", RestartKind::Console, [](const Standing&) { return SpecialMovePlays(); }, true},
    {"the results", RestartKind::Home, [](const Standing&) { return RaceIn(STATE_Race_Results); }, false},
};
constexpr size_t kMomentCount = sizeof kMoments / sizeof kMoments[0];

// Remote 0 with its nunchuk, played as a person plays it, from a retrace
// observer.
class PersonsRemote {
public:
    // From now: `fields` held, let go `frames` frames later (never for 0).
    void Hold(uint32_t count, const char* fields, uint32_t frames = 4)
    {
        const std::string line = "0 remote0 nunchuk " + std::string(fields) + "\n";
        InputScript script;
        InputScriptError error{};
        if (!script.Parse(line.data(), line.size(), &error)) {
            ADD_FAILURE() << line << error.message;
            return;
        }
        InputScriptState state = *script.StateAt(InputScriptRemote(0), 0);
        state.line = ++m_line;
        host_input::SetLiveState(InputScriptRemote(0), &state);
        m_releaseAt = frames != 0 ? count + frames : 0;
    }

    // The presses of `presses` due `since` frames after they began, each
    // held `frames` frames (on the real-time clock a frame of the game may
    // span a few retraces, and the count may step past a press's frame).
    template <size_t kCount>
    void PlayPresses(const MenuPress (&presses)[kCount], uint32_t since, uint32_t count, uint32_t frames = 4)
    {
        if (since < m_lastSince)
            m_nextPress = 0; // a new start's presses
        m_lastSince = since;
        if (m_nextPress < kCount && since >= presses[m_nextPress].at)
            Hold(count, presses[m_nextPress++].fields, frames);
    }

    // Each frame: lets go of a press once it is due.
    void Frame(uint32_t count)
    {
        if (m_releaseAt != 0 && count >= m_releaseAt)
            Hold(count, "", 0);
    }

    // The remote put down once the run is over.
    static void PutDown() { host_input::SetLiveState(InputScriptRemote(0), nullptr); }

private:
    uint32_t m_releaseAt = 0;
    uint32_t m_line = 0;
    size_t m_nextPress = 0;
    uint32_t m_lastSince = 0;
};

// Plays a run through kMoments from a retrace observer: the menus into the
// race after each title, A through the intros and held down the road, and
// the restart each moment asks for once the game reaches it; once every
// moment is met, the last title switches the console off.
class MomentPlayer {
public:
    void Frame(uint32_t count)
    {
        m_remote.Frame(count);
        if (m_waitingForTitle) {
            WaitForTitle(count);
            return;
        }
        if (m_home > 0) {
            PlayHomeMenu(count);
            return;
        }
        if (m_moment >= kMomentCount)
            return;
        const uint32_t since = count - m_titleAt;
        m_remote.PlayPresses(kToTheRace, since, count);
        const RestartMoment& moment = kMoments[m_moment];
        if (RaceIn(STATE_Racing) || RaceIn(STATE_WaitingForFinishers)) {
            if (++m_racing == 1)
                m_remote.Hold(count, "buttons=A", 0); // down the road
            if (m_racing == 120 && moment.specialMove)
                Racer::DebugAddRevengeToRacer(0);
            if (m_racing == 200 && moment.pause)
                m_remote.Hold(count, "buttons=A,+");
        } else if (since > kRaceStartsAt && (since - kRaceStartsAt) % 100 == 0) {
            m_remote.Hold(count, "buttons=A"); // through the intros
        }
        if (moment.reached({since, m_racing})) {
            reached.push_back(moment.name);
            AskRestart(count, moment.restart);
        }
    }

    uint32_t titles = 0;
    std::vector<std::string> reached;
    std::vector<std::string> heldAtTitles;

private:
    // The title, once it has gone with the start (or the menus) it ends.
    void WaitForTitle(uint32_t count)
    {
        const bool title = g_scene_manager.IsSceneCreated(::Hash("FE_TITLE"));
        m_titleGone = m_titleGone || !title;
        if (!title || !m_titleGone)
            return;
        m_waitingForTitle = false;
        m_titleAt = count;
        if (const std::string held = RaceHeldByTheCameras(); !held.empty())
            heldAtTitles.push_back("title " + std::to_string(titles) + ": " + held);
        m_racing = 0;
        ++titles;
        if (m_moment >= kMomentCount)
            host_os::PressPowerFromSignal();
    }

    void AskRestart(uint32_t count, RestartKind restart)
    {
        ++m_moment;
        m_titleGone = false;
        switch (restart) {
        case RestartKind::Console:
            host_os::PressReset();
            m_waitingForTitle = true;
            break;
        case RestartKind::Home:
            m_remote.Hold(count, "buttons=HOME");
            m_home = 1;
            break;
        case RestartKind::Invitation:
            // An invitation arrives and the person takes it (from HOME).
            g_NetManager.GetEvents()->SetResetMatchInvite(0, 7);
            g_NetManager.GetEvents()->AcceptResetEvent();
            m_waitingForTitle = true;
            break;
        }
    }

    // The HOME menu once it is open: down twice to its reset, and A.
    void PlayHomeMenu(uint32_t count)
    {
        static const char* const kSteps[] = {"buttons=down", "buttons=down", "buttons=A"};
        if (!WiiIsInHomeMenuFully() || count < m_homeNext)
            return;
        m_remote.Hold(count, kSteps[m_home - 1]);
        m_homeNext = count + 10;
        if (++m_home > 3) {
            m_home = 0;
            m_waitingForTitle = true;
        }
    }

    size_t m_moment = 0;
    bool m_waitingForTitle = true;
    bool m_titleGone = true;
    uint32_t m_titleAt = 0;
    uint32_t m_racing = 0;
    PersonsRemote m_remote;
    uint32_t m_home = 0;
    uint32_t m_homeNext = 0;
};

MomentPlayer s_momentPlayer;

// The restarts at every moment of one run: each start reaches the next
// start's title, and the last title's run ends as asked.
TEST(KartRestart, ARestartAtAnyMomentOfPlayReachesTheNextStartsTitle)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    s_momentPlayer = {};
    host_vi::SetRetraceObserver([](uint32_t count) { s_momentPlayer.Frame(count); });
    const auto [status, output] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "30000",
                                           "-tty", "system", "-tty", "script"});
    host_vi::SetRetraceObserver(nullptr);
    PersonsRemote::PutDown();
    ASSERT_EQ(status, 0) << output;
    std::vector<std::string> names;
    for (const RestartMoment& moment : kMoments)
        names.push_back(moment.name);
    EXPECT_EQ(s_momentPlayer.reached, names) << output;
    EXPECT_EQ(s_momentPlayer.titles, kMomentCount + 1) << output;
    EXPECT_EQ(s_momentPlayer.heldAtTitles, std::vector<std::string>{});
    EXPECT_NE(output.find("Console: power off\n"), std::string::npos) << output;
}

// The online page's "Race anyone" from the title: down to Online race and
// in (it signs in), then, once signed in, the page's first row; the game
// waits in the match's lobby for more consoles, and RESET comes there.
class LobbyPlayer {
public:
    void Frame(uint32_t count)
    {
        m_remote.Frame(count);
        const bool title = g_scene_manager.IsSceneCreated(::Hash("FE_TITLE"));
        if (m_restarted) {
            m_titleGone = m_titleGone || !title;
            if (title && m_titleGone && !nextTitle) {
                nextTitle = true;
                host_os::PressPowerFromSignal();
            }
            return;
        }
        if (m_titleAt == 0) {
            m_titleAt = title ? count : 0;
            return;
        }
        // On the real-time clock the screens take their time: each step
        // waits for the screen it acts on, and A goes on passing the title
        // until the menus come.
        if (m_menuAt == 0) {
            if (g_scene_manager.IsSceneCreated(::Hash("FE_MENU")) && !title)
                m_menuAt = count;
            else if (count >= m_titleAt + 74 + 60 * m_titlePresses) {
                m_remote.Hold(count, "buttons=A", 10);
                ++m_titlePresses;
            }
            return;
        }
        static const MenuPress kToOnlineRace[] = {
            {60, "stick=0,-1"}, {90, "stick=0,-1"}, {120, "stick=0,-1"}, {150, "stick=0,-1"},
            {180, "stick=0,-1"}, {220, "buttons=A"},
        };
        m_remote.PlayPresses(kToOnlineRace, count - m_menuAt, count, 10);
        const NetSignIn* signIn = g_NetManager.GetSignIn();
        if (m_signedInAt == 0 && count > m_menuAt + 220 && signIn != nullptr && signIn->IsInitialised() &&
            !signIn->IsError())
            m_signedInAt = count;
        // A on the online page's first row, Race anyone, and on the options'
        // Start, until the match is under way.
        const NetMatch* match = g_NetManager.GetMatch();
        if (m_signedInAt != 0 && m_pressesOnline < 2 && count >= m_signedInAt + 120 * (m_pressesOnline + 1)) {
            m_remote.Hold(count, "buttons=A", 10);
            ++m_pressesOnline;
        }
        // The match under way, waiting for more consoles (alone here, the
        // service has none to pair it with): the race not yet begun.
        if (match != nullptr && match->IsInitialised() && RaceIn(STATE_Idle) && ++m_lobbyFrames == 60) {
            inLobby = true;
            m_restarted = true;
            m_titleGone = false;
            host_os::PressReset();
        }
    }

    bool inLobby = false;
    bool nextTitle = false;

private:
    PersonsRemote m_remote;
    uint32_t m_titleAt = 0;
    uint32_t m_menuAt = 0;
    uint32_t m_titlePresses = 0;
    uint32_t m_signedInAt = 0;
    uint32_t m_pressesOnline = 0;
    uint32_t m_lobbyFrames = 0;
    bool m_restarted = false;
    bool m_titleGone = false;
};

LobbyPlayer s_lobbyPlayer;

// RESET while the game waits in an online match's lobby (the online
// service here on loopback, the console keeping real time as online play
// does): the next start comes up on its title.
TEST(KartRestart, ARestartInAnOnlineLobbyReachesTheNextStartsTitle)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    work.Write("keys", "game_key=restart-game-key\nranking_key=restart-ranking-key\n");
    chmod((work / "keys").c_str(), 0600);
    const std::string kartdProgram = std::filesystem::path(KART_PROGRAM).parent_path() / "kartd";
    setenv("KARTD_PROGRAM", kartdProgram.c_str(), 0);
    KartdProcess kartd(work, work / "keys");
    ASSERT_NE(kartd.port, 0) << kartdProgram;
    s_lobbyPlayer = {};
    host_vi::SetRetraceObserver([](uint32_t count) { s_lobbyPlayer.Frame(count); });
    const auto [status, output] =
        RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--clock", "realtime:4", "--online",
                 "127.0.0.1:" + std::to_string(kartd.port), "--online-keys", work / "keys", "--frames", "12000",
                 "-tty", "system", "-tty", "script"});
    host_vi::SetRetraceObserver(nullptr);
    PersonsRemote::PutDown();
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(s_lobbyPlayer.inLobby) << output;
    EXPECT_TRUE(s_lobbyPlayer.nextTitle) << output;
    ExpectInOrder(output, {"menu: online: signed in", "menu: online: Race anyone\n", "netrace: signing in\n",
                           "Console: restart\n",
                           "Console: started again", "menu: title\n", "Console: power off\n"});
}

// A run stopped by its frame limit in the middle of a race leaves nothing
// that the next run in the same process reads: it races too.
TEST(KartRestart, ARunStoppedMidRaceByItsFrameLimitLeavesTheNextRunWhole)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const auto [stopped, first] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "1300",
                                           "-mode", "race", "-autotest", "1", "-tty", "game"});
    ASSERT_EQ(stopped, 0) << first;
    ExpectInOrder(first, {"New state = <STATE_Racing>"});
    EXPECT_EQ(RaceHeldByTheCameras(), "");
    const auto [status, second] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "1300",
                                           "-mode", "race", "-autotest", "1", "-tty", "game"});
    ASSERT_EQ(status, 0) << second;
    ExpectInOrder(second, {"New state = <STATE_Racing>"});
}

} // namespace
