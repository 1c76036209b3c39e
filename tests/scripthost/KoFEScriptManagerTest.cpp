#include "scripthost/frontend/KoFEScriptManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../framework/TTYCapture.h"
#include "FrontEndTest.h"
#include "framework/FEMessagePort.h"
#include "resources/WiiBackgroundRender.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

using VMValue = VrnScriptVM::VMValue;
using FE = KoFEScriptManager;

// string(null) is the empty text.

// Prints each message it reads, as "<name> <message> <value>", once per tick.
std::string Reader(const char* name)
{
    return std::string("while (true) {\n"
                       "    var q = Message_GetMessageQueue();\n"
                       "    if (q != null) {\n"
                       "        for (i in 0 .. size(q) / 5) {\n"
                       "            DebugPrint_Print(\"") +
           name + " %s %s\\n\", string(q[i * 5 + 2]), string(q[i * 5 + 3]));\n"
                  "        }\n"
                  "    }\n"
                  "    yield;\n"
                  "}\n";
}

// Parks at its first update (the start ends at the first yield, whatever it asks).
const char* const kIdleScript = "while (true) { wait -1; }";
const char* const kExitPrints = "function Exit() { DebugPrint_Print(\"exit\\n\"); }\n";

class FEScriptManagerTest : public FrontEndTest {};

// 128 posts fill the box until the next update; the messages it delivers
// fill the dispatch box, where the next ones are lost.
TEST_F(FEScriptManagerTest, PostBoxAndDispatchBoxHold128MessagesEach)
{
    Load({{"idle", kIdleScript}});
    ASSERT_NE(Start("idle"), nullptr);
    for (int i = 1; i <= 128; ++i)
        ASSERT_TRUE(FE::AddMessage(0, Hash("idle"), i, Int(i), 0)) << i;
    EXPECT_FALSE(FE::AddMessage(0, 0, 129, Int(129), 0)); // even a broadcast
    Update();
    EXPECT_TRUE(FE::AddMessage(0, Hash("idle"), 130, Int(130), 0));
    Update(); // the dispatch box is full: 130 is lost

    VMValue queue;
    ASSERT_TRUE(FE::GetMessageQueue(Hash("idle"), queue));
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(queue), 5 * 128);
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(queue, 2)->get<int>(), 1);
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(queue, 5 * 127 + 2)->get<int>(), 128);
}

// Every script ticked in an update sees a broadcast posted before it, and
// only those; a targeted message reaches the first slot running its target
// once; one posted to a script that is not running is refused.
TEST_F(FEScriptManagerTest, BroadcastsLastOneUpdateAndTargetedMessagesAreReadOnce)
{
    Load({{"r1", Reader("r1")}, {"r2", Reader("r2")}, {"r3", Reader("r3")}});
    Start("r1");
    Start("r1");
    Start("r2");
    TTYCapture tty(tty::kScript);
    EXPECT_TRUE(FE::AddMessage(0, 0, 7, Int(70), 0));
    EXPECT_TRUE(FE::AddMessage(0, Hash("r1"), 8, Int(80), 0));
    EXPECT_FALSE(FE::AddMessage(0, Hash("r3"), 9, Int(90), 0));
    Update();
    Start("r3");
    Update();
    EXPECT_EQ(tty.Take(), "r1 7 70\nr1 8 80\nr1 7 70\nr2 7 70\n");
}

// A targeted message whose target ends before reading it goes with it.
TEST_F(FEScriptManagerTest, AMessageLeftUnreadGoesWithItsTarget)
{
    Load({{"brief", "yield;"}});
    Start("brief");
    ASSERT_TRUE(FE::AddMessage(0, Hash("brief"), 1, Int(1), 0));
    Update(); // delivered, then the script ends
    EXPECT_FALSE(Running("brief"));
    Start("brief");
    VMValue untouched = Int(5);
    EXPECT_FALSE(FE::GetMessageQueue(Hash("brief"), untouched));
    EXPECT_EQ(untouched.get<int>(), 5);
}

// Three messages give fifteen values in dispatch order: type, target,
// message, value, sender; reading consumes them.
TEST_F(FEScriptManagerTest, AQueueOfThreeMessagesIsFifteenValues)
{
    Load({{"idle", kIdleScript}});
    Start("idle");
    FE::AddMessage(11, Hash("idle"), 1, Int(1), 0);
    FE::AddMessage(22, Hash("idle"), 2, Text("two"), 1);
    FEMessagePort::Post(33, Hash("idle"), 3); // game code's way in
    Update();

    VMValue queue;
    ASSERT_TRUE(FE::GetMessageQueue(Hash("idle"), queue));
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(queue), 15);
    const std::string idle = std::to_string(Hash("idle"));
    const std::string expected[15] = {"0", idle, "1", "1",    "11", "1", idle, "2",
                                      "two", "22", "0", idle, "3", "null", "33"};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(queue, i)->AsString(), expected[i]) << i;
    EXPECT_FALSE(FE::GetMessageQueue(Hash("idle"), queue)); // read once
}

// Reading frees entries anywhere in the dispatch box; what stays after
// them, and what later fills the freed ones, is still read.
TEST_F(FEScriptManagerTest, MessagesLeftPastFreedEntriesAreStillRead)
{
    Load({{"a", kIdleScript}, {"b", kIdleScript}});
    Start("a");
    Start("b");
    const auto values = [](uint32_t target) {
        std::vector<int> read;
        VMValue queue;
        if (FE::GetMessageQueue(target, queue))
            for (int i = 3; i < VrnScriptVMArrayTypeHandler::GetSize(queue); i += 5)
                read.push_back(VrnScriptVMArrayTypeHandler::Get(queue, i)->get<int>());
        return read;
    };
    FE::AddMessage(0, Hash("a"), 1, Int(1), 0);
    FE::AddMessage(0, Hash("a"), 2, Int(2), 0);
    FE::AddMessage(0, Hash("b"), 3, Int(3), 0);
    Update();
    EXPECT_EQ(values(Hash("a")), (std::vector<int>{1, 2})); // the first two entries freed
    Update();
    EXPECT_EQ(values(Hash("b")), std::vector<int>{3});
    FE::AddMessage(0, Hash("a"), 4, Int(4), 0);
    Update();
    EXPECT_EQ(values(Hash("a")), std::vector<int>{4});
    FE::AddMessage(0, Hash("b"), 5, Int(5), 0);
    FE::AddMessage(0, Hash("b"), 6, Int(6), 0);
    FE::AddMessage(0, Hash("b"), 7, Int(7), 0);
    FE::AddMessage(0, Hash("b"), 8, Int(8), 0);
    Update();
    EXPECT_EQ(values(Hash("b")), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_TRUE(values(Hash("a")).empty());
}

TEST_F(FEScriptManagerTest, TwoSlotsOfOneScriptEndTogether)
{
    Load({{"twice", std::string(kIdleScript) + kExitPrints}});
    KoScriptMachine* first = Start("twice");
    KoScriptMachine* second = Start("twice");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(FE::GetRunningScript(Hash("twice")), first);
    TTYCapture tty(tty::kScript);
    FE::KillScript(Hash("twice"));
    EXPECT_EQ(tty.Take(), "exit\nexit\n");
    EXPECT_FALSE(Running("twice"));
}

TEST_F(FEScriptManagerTest, AScriptThatEndsAtOnceRunsExitAndFreesItsSlot)
{
    Load({{"brief", std::string("DebugPrint_Print(\"body\\n\");\n") + kExitPrints}});
    TTYCapture tty(tty::kScript);
    EXPECT_NE(Start("brief"), nullptr);
    EXPECT_EQ(tty.Take(), "body\nexit\n");
    EXPECT_FALSE(Running("brief"));
}

TEST_F(FEScriptManagerTest, AScriptOnlyOnTheDiscIsLoadedWhenStarted)
{
    WritePackage("extra.sbn", {{"extra", "DebugPrint_Print(\"extra runs\\n\");\nwait -1;"}});
    Load({{"idle", kIdleScript}});
    TTYCapture tty(tty::kScript);
    EXPECT_NE(Start("extra"), nullptr);
    EXPECT_EQ(Start("nowhere"), nullptr);
    EXPECT_EQ(tty.Take(), "LoadScriptFile: Scripts\\extra.sbn\nextra runs\n");
}

TEST_F(FEScriptManagerTest, The49thStartFindsNoSlot)
{
    Load({{"idle", kIdleScript}});
    for (uint32_t i = 0; i < FE::kNumSlots; ++i)
        ASSERT_NE(Start("idle"), nullptr) << i;
    EXPECT_EQ(Start("idle"), nullptr);
    FE::KillScript(Hash("idle"));
    EXPECT_NE(Start("idle"), nullptr);
}

// Slots freed below and above those in use, taken again, and taken by a
// script that another starts in the middle of an update, which ticks in that
// same update as every slot after the one ticking does.
TEST_F(FEScriptManagerTest, EveryUsedSlotTicksAsSlotsComeAndGo)
{
    auto printer = [](const char* name) {
        return std::string("while (true) { DebugPrint_Print(\"") + name + "\\n\"); yield; }";
    };
    auto printed = [](auto action) {
        TTYCapture tty(tty::kScript);
        action();
        return tty.Take();
    };
    Load({{"a", printer("a")}, {"b", printer("b")}, {"spawner", "yield;\nScript_SpawnScript(#\"b\");\nwait -1;"}});
    EXPECT_EQ(printed([] {
                  Start("a");
                  Start("spawner");
              }),
              "a\n");
    // b takes slot 2, printing as it starts, then ticks.
    EXPECT_EQ(printed([] { Update(); }), "a\nb\nb\n");
    // Slot 0 freed below the others.
    EXPECT_EQ(printed([] {
                  FE::KillScript(Hash("a"));
                  Update();
              }),
              "b\n");
    // Slot 2, the last in use, freed; b takes slot 0 and a slot 2.
    EXPECT_EQ(printed([] {
                  FE::KillScript(Hash("b"));
                  Start("b");
                  Start("a");
                  Update();
              }),
              "b\na\nb\na\n");
}

// Packages are the ".sbn" files, keyed by their lower-cased names up to the
// first dot; at most 128 are listed.
TEST_F(FEScriptManagerTest, TheDiscListingKeepsScriptPackagesOnly)
{
    for (const char* file : {"Menus.SBN", "hud.sbn", ".sbn", "readme.txt", "two.parts.sbn", "sbn"})
        m_disc.Write(std::string("Scripts/") + file, "x");
    std::filesystem::create_directories(m_disc.Path() + "/Scripts/folder.sbn");
    m_disc.Mount();
    FE::Init();
    ASSERT_EQ(FE::m_uNumEntries, 4u);
    std::map<std::string, std::pair<uint32_t, bool>> listed;
    for (uint32_t i = 0; i < FE::m_uNumEntries; ++i)
        listed[FE::m_DirectoryEntry[i].Name()] = {FE::m_DirectoryEntry[i].hash_name,
                                                  FE::m_DirectoryEntry[i].IsDirectory()};
    const std::map<std::string, std::pair<uint32_t, bool>> expected = {{"menus.sbn", {Hash("menus"), false}},
                                                                      {"hud.sbn", {Hash("hud"), false}},
                                                                      {"two.parts.sbn", {Hash("two"), false}},
                                                                      {"folder.sbn", {Hash("folder"), true}}};
    EXPECT_EQ(listed, expected);

    for (int i = 0; i < 130; ++i)
        m_disc.Write("Scripts/p" + std::to_string(i) + ".sbn", "x");
    m_disc.Mount();
    FE::Init();
    EXPECT_EQ(FE::m_uNumEntries, FE::kNumDirectoryEntries);

    std::filesystem::remove_all(m_disc.Path() + "/Scripts");
    m_disc.Mount();
    FE::Init();
    EXPECT_EQ(FE::m_uNumEntries, 0u);
}

// The render hooks call the scripts' functions of their names, render to
// texture only once enabled; no machine call is in progress there, so a
// message native posts nothing.
TEST_F(FEScriptManagerTest, RenderHooksCallTheScriptsFunctions)
{
    Load({{"screen", std::string(kIdleScript) +
                         "function OnRender() {\n"
                         "    DebugPrint_Print(\"render, post %s\\n\", string(Message_PostMessage(#\"screen\", 1, 2)));\n"
                         "}\n"
                         "function OnPrepareForRendering() { DebugPrint_Print(\"prepare\\n\"); }\n"
                         "function OnRenderToTexture() { DebugPrint_Print(\"texture\\n\"); }\n"},
          {"idle", kIdleScript}});
    Start("screen");
    Start("idle");
    TTYCapture tty(tty::kScript);
    FE::OnPrepareForRendering();
    FE::OnRenderToTexture();
    FE::OnRender();
    FE::EnableRenderToTexture(true);
    FE::OnRenderToTexture();
    FE::EnableRenderToTexture(false);
    EXPECT_EQ(tty.Take(), "prepare\nrender, post 1\ntexture\n");
    EXPECT_EQ(FE::pendingMessages, 0u);
}

// A slot's hooks are those of the script it runs now.
TEST_F(FEScriptManagerTest, RenderHooksFollowTheScriptInTheSlot)
{
    Load({{"plain", kIdleScript},
          {"screen", std::string(kIdleScript) + "function OnRender() { DebugPrint_Print(\"render\\n\"); }\n"}});
    auto rendered = [] {
        TTYCapture tty(tty::kScript);
        FE::OnRender();
        return tty.Take();
    };
    Start("plain");
    EXPECT_EQ(rendered(), "");
    FE::KillScript(Hash("plain"));
    Start("screen"); // the same slot
    EXPECT_EQ(rendered(), "render\n");
    FE::KillScript(Hash("screen"));
    Start("plain");
    EXPECT_EQ(rendered(), "");
}

TEST_F(FEScriptManagerTest, GameCodeCallsAFunctionOfARunningScript)
{
    Load({{"calc", std::string(kIdleScript) + "function Add(a, b) { return a + b; }\n"}});
    Start("calc");
    const VMValue arguments = ArrayOf({Int(2), Int(3)});
    EXPECT_STREQ(FE::CallScriptFunction(Hash("calc"), Hash("Add"), arguments).AsString(), "5");
    EXPECT_STREQ(FE::CallScriptFunction(Hash("calc"), Hash("Sub"), arguments).AsString(), "0");
    EXPECT_STREQ(FE::CallScriptFunction(Hash("absent"), Hash("Add"), arguments).AsString(), "0");
}

// A script that ends itself runs on to its next wait, then ends: its "Exit"
// never runs under its own running code. A call into the script that makes
// it is refused for the same reason.
TEST_F(FEScriptManagerTest, AScriptEndingItselfEndsOnceItsCodeHasReturned)
{
    Load({{"quitter", std::string("Script_KillScript(#\"quitter\");\n"
                                  "DebugPrint_Print(\"after kill\\n\");\n"
                                  "DebugPrint_Print(\"%s\\n\", string(Script_Call(#\"quitter\", #\"Echo\", [4])));\n"
                                  "wait -1;\n"
                                  "function Echo(x) { return x; }\n") +
                          kExitPrints}});
    TTYCapture tty(tty::kScript);
    Start("quitter");
    EXPECT_EQ(tty.Take(), "after kill\ncall into a script whose code is running refused\n\nexit\n");
    EXPECT_FALSE(Running("quitter"));
}

// Packages come and go with the resource manager's loads: one unloaded ends
// its running scripts and leaves the registry; a malformed one fails its
// load.
TEST_F(FEScriptManagerTest, PackagesRegisterAsTheyLoadAndUnregisterAsTheyGo)
{
    WritePackage("extra.sbn", {{"extra", std::string(kIdleScript) + kExitPrints}, {"more", kIdleScript}});
    m_disc.Write("Scripts/broken.sbn", "not a script package at all, but long enough to be read as one");
    Load({{"idle", kIdleScript}});
    EXPECT_EQ(FE::RegisterScriptFile("Scripts/Test.sbn"), 1);
    EXPECT_EQ(FE::RegisterScriptFile("Scripts/unknown.sbn"), 0);

    FE::LoadScriptFile("Scripts/extra.sbn", true);
    EXPECT_EQ(FE::RegisterScriptFile("Scripts/extra.sbn"), 2);
    Start("extra");
    TTYCapture tty(tty::kScript | tty::kSystem);
    FE::UnloadScriptFile("Scripts/extra.sbn");
    EXPECT_FALSE(Running("extra"));
    EXPECT_EQ(FE::GetScript(Hash("extra")), nullptr);
    EXPECT_EQ(FE::GetScript(Hash("more")), nullptr);
    EXPECT_NE(FE::GetScript(Hash("idle")), nullptr);

    FE::LoadScriptFile("Scripts/broken.sbn", true);
    EXPECT_EQ(FE::GetScript(Hash("broken")), nullptr);
    const std::string text = tty.Take();
    EXPECT_EQ(text.find("exit\n"), 0u) << text;
    EXPECT_NE(text.find("script package \"Scripts/broken.sbn\" refused"), std::string::npos) << text;
}

TEST_F(FEScriptManagerTest, TheScriptListNamesTheRegisteredScriptsInHashOrder)
{
    Load({{"idle", kIdleScript}, {"menu", kIdleScript}, {"hud", kIdleScript}});
    const VMValue list = FE::GetScriptList();
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(list), 3);
    std::vector<std::pair<uint32_t, std::string>> names;
    for (const char* name : {"idle", "menu", "hud"})
        names.push_back({Hash(name), name});
    std::sort(names.begin(), names.end());
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(VrnScriptVMArrayTypeHandler::Get(list, i)->AsString(), names[i].second.c_str());
}

// While a script blocks its update loading a package from the disc, the
// background frames tick the scripts started with background ticking, but
// never the blocked one.
TEST_F(FEScriptManagerTest, BackgroundScriptsTickWhileAScriptLoadsOnDemand)
{
    WritePackage("late.sbn", {{"late", "DebugPrint_Print(\"late runs\\n\");"}});
    Load({{"ticker", "global ticks;\nticks = 0;\nwhile (true) { ticks = ticks + 1; yield; }"},
          {"spawner", "yield;\nScript_SpawnScript(#\"late\");\nDebugPrint_Print(\"spawned\\n\");\nwait -1;"}});
    SetBackgroundRenderHooks({[] { KoFEScriptManager::UpdateBackgroundScripts(); }, nullptr});
    WiiBackgroundRenderOp(1); // no frame drawn yet: the first comes at once
    WiiBackgroundRenderOp(0);
    Start("ticker", true);
    Start("spawner", true);
    EXPECT_EQ(Global("ticks"), "1");
    TTYCapture tty(tty::kScript);
    Update();
    const std::string text = tty.Take();
    WiiBackgroundRenderOp(3);
    WiiBackgroundRenderOp(1);
    SetBackgroundRenderHooks({});
    EXPECT_EQ(text, "LoadScriptFile: Scripts\\late.sbn\nlate runs\nspawned\n");
    EXPECT_GT(std::stoi(Global("ticks")), 2); // its own update, and background frames
}

} // namespace
