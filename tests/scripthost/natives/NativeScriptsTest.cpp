// Every native of the table run through the script machine: one script a
// group (scripts/<Group>.vsc, the expectations of scripts/Prelude.vsc
// compiled after it) calls each of its natives with arguments it takes and
// with arguments it refuses, in the game's own application on a copy of the
// sample disc that carries the scripts as a package of its own, with the real
// services as far as the group needs them: the front end, or a race on the
// harbour. The script checks what each call gives; the test checks that it
// ran to its end, that every refused argument was reported on the script
// channel, and that every native the start-up installs is named by a test
// script or by a script of the sample disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../ScriptHostTest.h"
#include "SampleDiscApplication.h"
#include "TTYCapture.h"
#include "TempDirectory.h"
#include "TestStorage.h"
#include "VrnScriptCompiler.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/ScriptObject.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "platform/controllers/InputScript.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "track/nav/NavData.h"
#include "race/manager/RaceManager.h"
#include "framework/Settings.h"
#include "ui/scenes/SceneManager.h"

namespace {

namespace fs = std::filesystem;

fs::path ScriptFolder()
{
    return fs::path(KART_SOURCE_DIR) / "tests/scripthost/natives/scripts";
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A group's script is <Group>.vsc; <Group>_<Helper>.vsc are further scripts
// its package carries for it (scripts it starts on game objects).
struct GroupScript {
    std::string group;
    std::string source;
    std::vector<std::pair<std::string, std::string>> helpers; // {helper name, source}
};

std::vector<GroupScript> GroupScripts()
{
    std::map<std::string, GroupScript> groups;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScriptFolder())) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != ".vsc" || stem == "Prelude")
            continue;
        const size_t underscore = stem.find('_');
        GroupScript& group = groups[stem.substr(0, underscore)];
        group.group = stem.substr(0, underscore);
        if (underscore == std::string::npos)
            group.source = ReadText(entry.path());
        else
            group.helpers.push_back({stem, ReadText(entry.path())});
    }
    std::vector<GroupScript> scripts;
    for (auto& [name, group] : groups)
        scripts.push_back(std::move(group));
    return scripts;
}

// Lower case: the front end finds a script's package by its lower-cased name.
std::string ScriptName(const std::string& group)
{
    std::string name = "test_" + group;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// The sample disc copied into a temporary folder, with each group's script
// compiled into a package of its own, "Scripts/test_<Group>.sbn", which the
// front end loads when the script is started by its name.
class NativeTestDisc {
public:
    NativeTestDisc() : m_top(kart_test::MakeTempDirectory("kart-natives"))
    {
        fs::copy(KART_SAMPLE_DISC, Path(), fs::copy_options::recursive);
        const std::string prelude = ReadText(ScriptFolder() / "Prelude.vsc");
        for (const GroupScript& group : GroupScripts()) {
            // The prelude after the group's own lines keeps their numbers in messages.
            const VrnScriptCompilation c = VrnScriptCompile(group.source + "\n" + prelude, group.group + ".vsc");
            EXPECT_TRUE(c.ok) << c.error;
            const std::string name = ScriptName(group.group);
            std::vector<std::pair<std::string, std::string>> assembled{{name, c.assembly}};
            for (const auto& [helper, source] : group.helpers) {
                const VrnScriptCompilation h = VrnScriptCompile(source, helper + ".vsc");
                EXPECT_TRUE(h.ok) << h.error;
                assembled.push_back({ScriptName(helper), h.assembly});
            }
            const std::vector<uint8_t> package = PackageOf((name + ".sbn").c_str(), assembled);
            std::ofstream(Path() + "/Scripts/" + name + ".sbn", std::ios::binary)
                .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
        }
    }
    ~NativeTestDisc()
    {
        std::error_code ignored;
        fs::remove_all(m_top, ignored);
    }
    NativeTestDisc(const NativeTestDisc&) = delete;
    NativeTestDisc& operator=(const NativeTestDisc&) = delete;

    std::string Path() const { return m_top + "/disc"; }

private:
    std::string m_top;
};

std::string Global(const char* name)
{
    VrnScriptVM::VMValue v;
    VrnScriptVM::GetGlobalVariable(name, &v);
    return v.m_type == SCVT_NULL ? "null" : v.AsString();
}

// The lines of a text, empty ones left out.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The table's group and position of a native, as its reports name it.
std::string ReportedAs(const std::string& native)
{
    for (uint32_t group = 0; group < kNumNativeFunctionGroups; ++group)
        for (uint32_t position = 0; position < g_native_function_groups[group].num_functons; ++position)
            if (native == FindNativeFunctionRow(group * 256 + position)->name)
                return "native " + std::string(GetNativeFunctionGroupName(group)) + " " + std::to_string(position) +
                       ": argument ";
    return "";
}

// The game's application on the test disc, shared by the groups: the front
// end as it starts (the intros, the title), or a race on the harbour that
// the front end's own race script sets up, as the command line's race mode
// asks it to (the person's racer driven by the computer, laps enough to
// stay racing while the groups run).
class NativeScripts : public ::testing::Test {
protected:
    enum class Stage { None, FrontEnd, Race };

    // The prelude's globals, and the objects handed in, held by the test
    // too, so that they outlive each script that names them.
    static constexpr const char* kGlobals[] = {"t_failed", "t_refused", "t_checked", "t_done",
                                               "t_said",   "t_item",    "t_circuit", "t_racer"};

    static void SetUpTestSuite()
    {
        s_disc = new NativeTestDisc;
        // The storage's home folder is named by the game code of the disc mounted.
        host_dvd::SetRoot(s_disc->Path().c_str());
        s_storage = new TestStorage;
        for (const char* name : kGlobals)
            VrnScriptVM::CreateGlobalVariable(Hash(name));
    }
    static void TearDownTestSuite()
    {
        Stop();
        host_input::SetScript(nullptr);
        for (const char* name : kGlobals)
            VrnScriptVM::RemoveGlobalVariable(Hash(name));
        delete s_disc;
        s_disc = nullptr;
        delete s_storage;
        s_storage = nullptr;
    }

    // Runs the group's script to its end through the application's frames.
    // The controllers play `input` from the script's start (input-script
    // lines whose frames count from it), and stay in the state it leaves
    // them in for the rest of the suite, as a person's would: a controller
    // the game has seen that goes away holds it at the error screen until it
    // comes back (the console's controllers outlive a start of the game).
    void Run(const std::string& group, Stage stage, const std::string& input = "")
    {
        Reach(stage);
        ASSERT_EQ(s_stage, stage) << "the application did not reach the stage the group needs";
        const uint32_t start = host_vi::GetRetraceCount();
        if (!input.empty()) {
            std::string lines;
            for (const std::string& line : Lines(input))
                lines += std::to_string(start + std::stoul(line)) + line.substr(line.find(' ')) + "\n";
            InputScriptError error{};
            ASSERT_TRUE(s_input.Parse(lines.data(), lines.size(), &error)) << error.message;
            host_input::SetScript(&s_input);
        }
        const std::string name = ScriptName(group);
        TTYCapture tty(tty::kScript);
        ASSERT_NE(KoFEScriptManager::StartScript(name.c_str(), KoFEScriptManager::kDefaultPriority, false), nullptr)
            << name;
        // A game held in a loop of its own (an error screen) stops at the
        // frame limit rather than holding the test.
        host_stop::SetFrameLimit(start + 2 * kMostFrames);
        for (int frame = 0; frame < kMostFrames && !host_stop::Requested() &&
                            !KoFEScriptManager::IsScriptFinished(Hash(name.c_str()));
             ++frame)
            s_game->Frame();
        host_stop::SetFrameLimit(0);
        const std::string said = tty.Take();
        ASSERT_TRUE(KoFEScriptManager::IsScriptFinished(Hash(name.c_str())))
            << name << " still runs after " << kMostFrames << " frames; its expectations so far:\n"
            << Global("t_failed") << said;
        ASSERT_EQ(Global("t_done"), "1") << name << " stopped before its end:\n" << said;
        EXPECT_EQ(Global("t_failed"), "") << said;
        EXPECT_NE(Global("t_checked"), "0");
        for (const std::string& native : Lines(Global("t_refused"))) {
            const std::string report = ReportedAs(native);
            EXPECT_NE(report, "") << native << " is no native";
            EXPECT_NE(said.find(report), std::string::npos) << native << " did not report its refused argument";
        }
        for (const std::string& line : Lines(Global("t_said")))
            EXPECT_NE(said.find(line), std::string::npos) << "the script channel did not show: " << line;
        // Nor a native missing, nor a run-time error in the script ("FILE:LINE: ...").
        EXPECT_EQ(said.find("not available"), std::string::npos) << said;
        EXPECT_EQ(said.find(group + ".vsc:"), std::string::npos) << said;
    }

    static constexpr int kMostFrames = 3000;
    static inline NativeTestDisc* s_disc = nullptr;
    // The console's internal storage, which keeps the save from one start
    // of the game to the next, as a console's does.
    static inline TestStorage* s_storage = nullptr;
    static inline SampleDiscApplication* s_game = nullptr;
    static inline Stage s_stage = Stage::None;
    static inline InputScript s_input;

    static void Stop()
    {
        host_stop::SetFrameLimit(0);
        // A frame more, as a running game has: the objects the last script
        // let go (destroyed a frame late) go before the application's stop
        // starts it up again.
        if (s_game != nullptr && s_game->started)
            s_game->Frame();
        // The application's stop (its Run) starts it up again before its
        // last frame: a race in progress goes first, as the fixture's own
        // races do.
        if (s_stage == Stage::Race && RaceManager::s_pInstance != nullptr)
            RaceManager::s_pInstance->CleanupRace(false);
        delete s_game;
        s_game = nullptr;
        s_stage = Stage::None;
        for (const char* handed : {"t_item", "t_circuit", "t_racer"})
            HandIn(handed, VrnScriptVM::null);
    }

    static void Reach(Stage stage)
    {
        if (s_stage == stage)
            return;
        Stop();
        const bool race = stage == Stage::Race;
        g_GameSettings.Set(Hash("cmdline_mode"), race ? "race" : "");
        g_GameSettings.Set(Hash("cmdline_track"), "harbour_easy");
        g_GameSettings.Set(Hash("cmdline_car"), "blaze");
        g_GameSettings.Set(Hash("cmdline_num_laps"), 99u);
        g_GameSettings.Set(Hash("cmdline_autotest"), race ? 1u : 0u);
        s_game = new SampleDiscApplication(s_disc->Path().c_str());
        if (!s_game->started)
            return;
        // As in a group's run: a game held in a loop of its own stops.
        host_stop::SetFrameLimit(host_vi::GetRetraceCount() + 2 * kMostFrames);
        if (race ? RunTo([] { return RaceHandler::GetCurrentState() == STATE_Racing; })
                 : RunTo([] { return g_scene_manager.IsSceneCreated(Hash("FE_TITLE")); }))
            s_stage = stage;
        host_stop::SetFrameLimit(0);
        if (s_stage != Stage::Race)
            return;
        Item* box = ItemManager::PickRandomStaticItemOfSetupType(Hash("ItemBox"), true);
        RaceManager* manager = RaceManager::s_pInstance;
        if (box == nullptr || manager->GetCircuit() == nullptr || manager->GetRacer(0) == nullptr) {
            s_stage = Stage::None;
            return;
        }
        HandIn("t_item", ScriptObject::PointerValue(box, VM::gCollidableBodyPointerType.type));
        HandIn("t_circuit", ScriptObject::PointerValue(manager->GetCircuit(), VM::gCircuitPointerType.type));
        HandIn("t_racer", ScriptObject::PointerValue(manager->GetRacer(0), VM::gRacerPointerType.type));
    }
    // Frames until `reached` says so (at most kMostFrames); whether it did.
    template <typename Reached>
    static bool RunTo(Reached reached)
    {
        for (int i = 0; i < kMostFrames && !host_stop::Requested() && !reached(); ++i)
            s_game->Frame();
        return reached();
    }
    static void HandIn(const char* name, const VrnScriptVM::VMValue& value)
    {
        *VrnScriptVM::CreateGlobalVariable(Hash(name)) = value;
        VrnScriptVM::RemoveGlobalVariable(Hash(name)); // the count the suite holds stays
    }
};

TEST_F(NativeScripts, Application) { Run("Application", Stage::FrontEnd); }
TEST_F(NativeScripts, AudioScript) { Run("AudioScript", Stage::FrontEnd); }
TEST_F(NativeScripts, ResourceManager) { Run("ResourceManager", Stage::FrontEnd); }
// Remote 0 comes with its nunchuk and the pointer at the screen's middle,
// and a classic controller on remote 1; then B is held on remote 0 (let go
// long after the script's end).
TEST_F(NativeScripts, Controller)
{
    Run("Controller", Stage::FrontEnd,
        "0 remote0 nunchuk pointer=0,0\n"
        "0 remote1 classic\n"
        "60 remote0 nunchuk buttons=B pointer=0,0\n"
        "600 remote0 nunchuk pointer=0,0\n");
}
TEST_F(NativeScripts, DebugPrint) { Run("DebugPrint", Stage::FrontEnd); }
TEST_F(NativeScripts, Frontend) { Run("Frontend", Stage::FrontEnd); }
TEST_F(NativeScripts, GameTime) { Run("GameTime", Stage::FrontEnd); }
TEST_F(NativeScripts, ScriptStateMachine) { Run("ScriptStateMachine", Stage::FrontEnd); }
TEST_F(NativeScripts, ScriptObject) { Run("ScriptObject", Stage::FrontEnd); }
TEST_F(NativeScripts, StateObjects) { Run("StateObjects", Stage::FrontEnd); }
TEST_F(NativeScripts, KoRenderTree) { Run("KoRenderTree", Stage::FrontEnd); }
TEST_F(NativeScripts, KoRenderForest) { Run("KoRenderForest", Stage::FrontEnd); }
TEST_F(NativeScripts, Version) { Run("Version", Stage::FrontEnd); }
TEST_F(NativeScripts, Settings) { Run("Settings", Stage::FrontEnd); }
TEST_F(NativeScripts, SaveData) { Run("SaveData", Stage::FrontEnd); }
TEST_F(NativeScripts, MemoryCards) { Run("MemoryCards", Stage::FrontEnd); }
TEST_F(NativeScripts, Tool3D) { Run("Tool3D", Stage::FrontEnd); }
TEST_F(NativeScripts, SceneManager) { Run("SceneManager", Stage::FrontEnd); }
TEST_F(NativeScripts, Directory) { Run("Directory", Stage::FrontEnd); }
TEST_F(NativeScripts, Network) { Run("Network", Stage::FrontEnd); }
TEST_F(NativeScripts, Leaderboards) { Run("Leaderboards", Stage::FrontEnd); }
TEST_F(NativeScripts, CarViewerIdle) { Run("CarViewerIdle", Stage::FrontEnd); }
// Last of the front end's groups: the set-ups' resources let go.
TEST_F(NativeScripts, SetupResources) { Run("SetupResources", Stage::FrontEnd); }

// The groups that need a race.
TEST_F(NativeScripts, Random) { Run("Random", Stage::Race); }
TEST_F(NativeScripts, Circuit) { Run("Circuit", Stage::Race); }
TEST_F(NativeScripts, CollidableBody) { Run("CollidableBody", Stage::Race); }
TEST_F(NativeScripts, DynamicObject) { Run("DynamicObject", Stage::Race); }
TEST_F(NativeScripts, ItemManager) { Run("ItemManager", Stage::Race); }
TEST_F(NativeScripts, Hud) { Run("Hud", Stage::Race); }
// The script leaves the level at which racers fall out of the track far
// below it, and then gives a text, which changes nothing.
TEST_F(NativeScripts, Racer)
{
    Run("Racer", Stage::Race);
    EXPECT_EQ(Viff::NavData::Navigation::ms_fFallOutMapLevel, -999.0f);
}

// Last of the race's groups: it leaves view 0 on the results' track camera.
TEST_F(NativeScripts, KoCameraManager) { Run("KoCameraManager", Stage::Race); }

// After every other race group: it changes the race's set-ups and lets
// their resources go.
TEST_F(NativeScripts, SetupManager) { Run("SetupManager", Stage::Race); }

// It forces the race to its end.
TEST_F(NativeScripts, RaceManager) { Run("RaceManager", Stage::Race); }
// The last group of all: it asks the mission handler for other missions.
TEST_F(NativeScripts, MissionRuleScript) { Run("MissionRuleScript", Stage::Race); }

// Every native the start-up installs is called by name by a test script or by
// a script of the sample disc, so that none is reached by C++ alone.
TEST_F(NativeScripts, EveryInstalledNativeIsNamedByAScript)
{
    Reach(Stage::FrontEnd);
    std::set<std::string> named;
    const std::regex call(R"((\w+)\s*\()");
    const std::regex comment(R"(//[^\n]*)");
    const auto collect = [&](const fs::path& folder) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".vsc")
                continue;
            const std::string text = std::regex_replace(ReadText(entry.path()), comment, "");
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
                named.insert((*m)[1]);
        }
    };
    collect(ScriptFolder());
    collect(fs::path(KART_CONTENT_DIR) / "Scripts");
    std::map<std::string, std::vector<std::string>> unnamed;
    int installed = 0;
    for (uint32_t group = 0; group < kNumNativeFunctionGroups; ++group)
        for (uint32_t position = 0; position < g_native_function_groups[group].num_functons; ++position) {
            if (g_native_function_groups[group].p_functions[position] == nullptr)
                continue;
            ++installed;
            const char* native = FindNativeFunctionRow(group * 256 + position)->name;
            if (named.count(native) == 0)
                unnamed[GetNativeFunctionGroupName(group)].push_back(native);
        }
    EXPECT_GT(installed, 0);
    for (const auto& [group, natives] : unnamed) {
        std::string list;
        for (const std::string& n : natives)
            list += " " + n;
        ADD_FAILURE() << group << ": " << natives.size() << " natives named by no script:" << list;
    }
}

} // namespace
