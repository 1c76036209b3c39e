#include "scripthost/frontend/VMFrontend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "ExcelTableWriter.h"
#include "FrontEndTest.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "foundation/random/MTRandom.h"
#include "resources/loading/StartupFiles.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/frontend/ScriptStringGen.h"
#include "TestPaths.h"

namespace {

using VMValue = VrnScriptVM::VMValue;
using FE = KoFEScriptManager;

// Parks at its first update (the start ends at the first yield, whatever it asks).
const char* const kFrontendIdle = "while (true) { wait -1; }\n";

// A script function that joins a collection's elements, each after a blank
// (string(null) is the empty text).
const char* const kShow = "function show(a) { var t = \"\"; for (v in a) { t = t + \" \" + string(v); } return t; }\n";

const sMachineSlot* SlotOf(const char* name)
{
    for (const sMachineSlot* slot : FE::pScriptMachineList)
        if (slot->id == Hash(name))
            return slot;
    return nullptr;
}

class FrontendNativesTest : public FrontEndTest {};

// One argument: priority 20, the hash at once. Three with a wait: the hash
// once the spawned script has ended.
TEST_F(FrontendNativesTest, SpawnedScriptsStartAndCanBeWaitedFor)
{
    Load({{"parent1", "global h1;\nh1 = Script_SpawnScript(#\"child\");\nwait -1;"},
          {"parent3", "global h3;\nh3 = 0;\nh3 = Script_SpawnScript(#\"slow\", 5, 1);\nwait -1;"},
          {"child", kFrontendIdle},
          {"slow", "yield;\nwait 2;"}});
    Start("parent1");
    EXPECT_EQ(Global("h1"), std::to_string(Hash("child")));
    ASSERT_NE(SlotOf("child"), nullptr);
    EXPECT_EQ(SlotOf("child")->priority, 20);

    Start("parent3");
    ASSERT_NE(SlotOf("slow"), nullptr);
    EXPECT_EQ(SlotOf("slow")->priority, 5);
    for (int updates = 0; Running("slow"); ++updates) {
        ASSERT_LT(updates, 10);
        EXPECT_EQ(Global("h3"), "0");
        Update();
    }
    Update(); // the spawner sees the end on its next tick
    EXPECT_EQ(Global("h3"), std::to_string(Hash("slow")));
}

// Script control through machine values, which name only running scripts.
TEST_F(FrontendNativesTest, ScriptsAreQueriedCalledAndKilledByOtherScripts)
{
    Load({{"callee", std::string(kFrontendIdle) +
                         "function Add(a, b) { return a + b; }\n"
                         "function Ping() { return \"pong\"; }\n"
                         "function Exit() { DebugPrint_Print(\"callee exits\\n\"); }\n"},
          {"caller",
           "DebugPrint_Print(\"%s %s\\n\", string(Script_IsScriptRunning(#\"callee\")),"
           " string(Script_IsScriptRunning(#\"absent\")));\n"
           "DebugPrint_Print(\"%s\\n\", string(Script_CallScriptFunction(Script_GetRunningScript(#\"callee\"),"
           " Script_GetFunctionIndex(Script_GetRunningScript(#\"callee\"), #\"Add\"), [2, 3])));\n"
           "DebugPrint_Print(\"%s %s\\n\", string(Script_GetFunctionIndex(Script_GetRunningScript(#\"absent\"), #\"Add\")),"
           " string(Script_GetFunctionIndex(Script_GetRunningScript(#\"callee\"), #\"Absent\")));\n"
           "DebugPrint_Print(\"%s\\n\", string(Script_CallScriptFunction(Script_GetRunningScript(#\"callee\"), 1, [2, 3])));\n"
           "DebugPrint_Print(\"%s %s %s\\n\", string(Script_Call(#\"callee\", #\"Add\", [4, 5])),"
           " string(Script_Call(#\"callee\", #\"Ping\")), string(Script_Call(#\"callee\", #\"Absent\")));\n"
           "Script_KillScript(#\"callee\");\n"
           "DebugPrint_Print(\"%s\\n\", string(Script_IsScriptRunning(#\"callee\")));\n"}});
    Start("callee");
    TTYCapture tty(tty::kScript);
    Start("caller");
    EXPECT_EQ(tty.Take(), "1 0\n5\n -1\n\n9 pong \ncallee exits\n0\n");
}

// Machine and generator values are taken back only while they name a live
// script or generator: a stored value of one that has gone names nothing.
TEST_F(FrontendNativesTest, StoredMachineAndGeneratorValuesOutliveWhatTheyNamedSafely)
{
    Load({{"callee", std::string(kFrontendIdle) + "function Add(a, b) { return a + b; }\n"},
          {"keeper", "var m = Script_GetRunningScript(#\"callee\");\n"
                     "var g = StringGenerator_Create(8);\n"
                     "DebugPrint_Print(\"%s\\n\", string(Script_GetFunctionIndex(m, #\"Add\") >= 0));\n"
                     "Script_KillScript(#\"callee\");\n"
                     "StringGenerator_Kill(g);\n"
                     "StringGenerator_Kill(g);\n"
                     "StringGenerator_AssignString(g, \"gone\");\n"
                     "DebugPrint_Print(\"%s\\n\", string(Script_GetFunctionIndex(m, #\"Add\")));\n"}});
    Start("callee");
    TTYCapture tty(tty::kScript);
    Start("keeper");
    EXPECT_EQ(tty.Take(), "1\n\n");
}

// "{d}" inserts the text of argument d + 2; anything else is copied; the
// text is cut to the generator's size.
TEST_F(FrontendNativesTest, FormattedGeneratorText)
{
    Load({{"gen", std::string(kFrontendIdle) +
                  "function Make(size, format, a, b) {\n"
                  "    var g = StringGenerator_Create(size);\n"
                  "    StringGenerator_AssignFormattedString(g, format, a, b);\n"
                  "    return g;\n"
                  "}\n"
                  "function Plain(text) {\n"
                  "    var g = StringGenerator_Create(16);\n"
                  "    StringGenerator_AssignString(g, text);\n"
                  "    return g;\n"
                  "}\n"}});
    Start("gen");
    const struct {
        int size;
        const char* format;
        const char* text;
    } cases[] = {
        {64, "Lap {0}/{1}", "Lap 2/3"},
        {64, "{a} and {1", "{a} and {1"},
        {64, "{5}!", "!"}, // argument 7 is not passed
        {4, "Lap {0}", "Lap"},
        {0, "x", ""},
        {100000, "{0}", "2"},
    };
    for (const auto& c : cases) {
        const VMValue g =
            FE::CallScriptFunction(Hash("gen"), Hash("Make"), ArrayOf({Int(c.size), Text(c.format), Text("2"), Text("3")}));
        ASSERT_EQ(g.m_type, SCVT_UNKNOWN) << c.format;
        const ScriptStringGen* generator = ScriptStringGen::Find(g.m_data.GetPointer());
        ASSERT_NE(generator, nullptr) << c.format;
        EXPECT_STREQ(generator->GetString(), c.text) << c.format;
        EXPECT_LE(generator->maxSize, static_cast<int32_t>(CStringGenerator::kMaxString));
        delete generator;
    }
    const VMValue g = FE::CallScriptFunction(Hash("gen"), Hash("Plain"), ArrayOf({Text("a longer text than 16")}));
    const ScriptStringGen* plain = ScriptStringGen::Find(g.m_data.GetPointer());
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetString(), "a longer text t");
    delete plain;
}

TEST_F(FrontendNativesTest, TextHelpers)
{
    Load({{"text", std::string(kShow) +
                       "var k = \"abc\";\n"
                       "var r = RemoveLastLetterFromString(k);\n"
                       "DebugPrint_Print(\"%s %s [%s] %s %s\\n\", k, r, RemoveLastLetterFromString(\"\"),"
                       " string(GetStringLength(\"hello\")), ConvertIntToChar(65));\n"
                       "DebugPrint_Print(\"%s|%s\\n\", show(StringUtil_CreateStringArrayOfChars(0, \"abc\", 2)),"
                       " show(StringUtil_CreateStringArrayOfChars(0, \"abc\", 5)));\n"
                       // maximum + 1 elements: the largest maximum has no count and is refused
                       "DebugPrint_Print(\"[%s]\\n\", string(StringUtil_CreateStringArrayOfChars(0, \"abc\", 2147483647) == null));\n"
                       "DebugPrint_Print(\"%s %s\\n\", string(DEMOHACK_HaveIBeenHereBefore()),"
                       " string(DEMOHACK_HaveIBeenHereBefore()));\n"
                       "DebugPrint_Print(\"%s %s [%s]\\n\", string(StringGenerator_DoesTextFit(#\"no object\", \"abc\", 0u)),"
                       " string(StringGenerator_CalcLinesForStringAndScissor(#\"no object\", \"abc\", 0u)),"
                       " string(StringGenerator_DoesTextFit2(#\"no object\", 0, 0u)));\n"}});
    TTYCapture tty(tty::kScript);
    Start("text");
    EXPECT_EQ(tty.Take(), "abc ab [] 5 A\n 2 a b| 3 a b c  \n[1]\n0 1\n"
                          "native Frontend 54: argument 1 is int, an opaque value expected\n0 0 []\n");
}

// Each script waits on its own count: side by side, WaitSeconds(0.5) returns
// on the 31st tick after its first execution and WaitSeconds(0.25) on the
// 16th.
TEST_F(FrontendNativesTest, WaitSecondsCountsEachScriptsTicks)
{
    Load({{"half", "WaitSeconds(0.5);"}, {"quarter", "WaitSeconds(0.25);"}});
    Start("half");
    Start("quarter");
    int quarterEnded = 0;
    int halfEnded = 0;
    for (int tick = 1; tick <= 40 && halfEnded == 0; ++tick) {
        Update();
        if (quarterEnded == 0 && !Running("quarter"))
            quarterEnded = tick;
        if (!Running("half"))
            halfEnded = tick;
    }
    EXPECT_EQ(quarterEnded, 16);
    EXPECT_EQ(halfEnded, 31);
}

// Random_Number(3, 7) gives 3 to 6, every one of them, from a generator of
// its own: the game's sequence is not disturbed. An empty range gives low.
TEST_F(FrontendNativesTest, RandomNumbersStayInTheirRangeAndOffTheGamesSequence)
{
    Load({{"dice", std::string(kShow) +
                       "var counts = [0, 0, 0, 0, 0, 0, 0, 0];\n"
                       "for (i in 0 .. 400) { var r = Random_Number(3, 7); counts[r] = counts[r] + 1; }\n"
                       "DebugPrint_Print(\"%s %s|%s\\n\", string(Random_Number(5, 5)), string(Random_Number(7, 3)),"
                       " show(counts));\n"}});
    RandGame.initRandMT(99);
    const uint32_t expected = RandGame.getRandMT_uint32_t();
    RandGame.initRandMT(99);
    TTYCapture tty(tty::kScript);
    Start("dice");
    const std::string text = tty.Take();
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), expected);
    ASSERT_EQ(text.substr(0, 4), "5 7|") << text;
    std::istringstream counts(text.substr(4));
    std::vector<int> n{std::istream_iterator<int>(counts), std::istream_iterator<int>()};
    ASSERT_EQ(n.size(), 8u) << text;
    EXPECT_EQ(n[0] + n[1] + n[2] + n[7], 0) << text;
    for (int i = 3; i <= 6; ++i)
        EXPECT_GT(n[i], 50) << text;
}

// Reading the queue: null at once without messages and without the wait
// argument; with it the script waits for a message.
TEST_F(FrontendNativesTest, TheQueueIsNullOrWaitedFor)
{
    Load({{"peek", std::string("DebugPrint_Print(\"%s\\n\", string(Message_GetMessageQueue() == null));\n") + kFrontendIdle},
          {"waiter", "var q = Message_GetMessageQueue(1);\nDebugPrint_Print(\"got %s %s\\n\", string(q[2]), string(q[3]));"}});
    TTYCapture tty(tty::kScript);
    Start("peek");
    Start("waiter");
    Update(2);
    FE::AddMessage(0, Hash("waiter"), 5, Int(6), 0);
    Update();
    EXPECT_EQ(tty.Take(), "1\ngot 5 6\n");
    EXPECT_FALSE(Running("waiter"));
}

// Posting reports whether the message was taken; a request waits for the
// reply, which the sample disc's scripts exchange: "frontend" asks "echo".
// "frontend" is started directly: the start-up script's movie and start-up
// load natives are the application's, as are the save natives "frontend"
// calls first, none installed here; the disc has no save scripts, so the
// memory-card script does not start and the profile is a fresh one. The
// 3D screen and the menus it starts last are not on this disc.
TEST_F(FrontendNativesTest, TheSampleFrontEndScriptsSendAndReply)
{
    Sources scripts;
    for (const char* name : {"bkt_wriststrap", "frontend", "echo"}) {
        std::ifstream file(std::string(KART_SOURCE_DIR) + "/content/Scripts/FrontEndScripts/" + name + ".vsc");
        ASSERT_TRUE(file) << name;
        scripts.push_back({name, std::string(std::istreambuf_iterator<char>(file), {})});
    }
    scripts.push_back({"poster", "DebugPrint_Print(\"posted %s %s\\n\", string(Message_PostMessage(#\"echo\", #\"HELLO\", 0)),"
                                 " string(Message_PostMessage(#\"nobody\", #\"HELLO\", 0)));"});
    Load(scripts);
    TTYCapture tty(tty::kScript);
    ResetStartupFileFailures(); // as the program's start does
    Start("frontend", true);
    for (int i = 0; i < 100 && Running("frontend"); ++i) {
        ResourceManager::s_pResourceManager->Update();
        Update();
    }
    Start("poster");
    // This disc has no save scripts: the package it asks for is said missing.
    EXPECT_EQ(tty.Take(), "kart: Scripts/KoMemcardScripts.sbn: not on the disc\n"
                          "frontend.vsc:6: native MemoryCards 0 (index 0x1300) not available\n"
                          "frontend.vsc:7: native MemoryCards 51 (index 0x1333) not available\n"
                          "frontend: profile 0 miles 0\n"
                          "frontend: version v0.00.1, 1 script packages\nfrontend: reply 42\n"
                          "frontend: 1 missions\n"
                          "posted 0 1\n");
    EXPECT_FALSE(Running("frontend"));
    EXPECT_TRUE(Running("echo"));
}

// The shop's items are the columns of "Sheet1" for this console or for all.
TEST_F(FrontendNativesTest, TheShopListIsReadByColumn)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteExcelTable({{"Sheet1",
                                  {{"kart",
                                    {CellU("Platform", Hash("Wii")), Cell("Cost", 100), CellU("ItemType", 2),
                                     CellU("CardText", 3), CellU("ItemImage", 4), CellU("ItemIP", 5),
                                     CellU("UnlockID", 6), Cell("PreviewItem", "kart_preview")}},
                                   {"elsewhere", {CellU("Platform", Hash("Other")), Cell("Cost", 1)}},
                                   {"hat", {CellU("Platform", Hash("All")), Cell("Cost", 7)}}}}},
                                &bytes, &error))
        << error;
    ExcelData& shop = SetupManager::GetShoppingList();
    shop.m_pBuffer = reinterpret_cast<char*>(bytes.data());
    shop.m_uBufferSize = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(shop.FixupData());
    Load({{"shopper", std::string(kShow) +
                          "DebugPrint_Print(\"%s|%s|%s|%s|%s %s\\n\", string(Shopping_GetNumberOfItems()),"
                          " show(Shopping_GetNumberOfItems(1)), show(Shopping_GetItemDetails(0)),"
                          " show(Shopping_GetItemDetails(2)), string(Shopping_GetItemDetails(3)),"
                          " string(Shopping_GetItemDetails(-1)));\n"}});
    TTYCapture tty(tty::kScript);
    Start("shopper");
    const std::string text = tty.Take();
    shop = ExcelData();
    EXPECT_EQ(text, "2| 0 2| 100 2 3 4 5 6 kart_preview| 7 0 0 0 0 0 | \n");
}

} // namespace

namespace {

TEST_F(FrontendNativesTest, TheMemoryLabelMarksTheHeapTimelineAtTheMainMenu)
{
    Load({{"menu", "MemoryManager_Label();\n"}});
    const uint32_t before = sHeapDumpMarkerQty;
    Start("menu");
    ASSERT_EQ(sHeapDumpMarkerQty, before + 1);
    EXPECT_STREQ(sHeapDumpMarkers[before % kHeapDumpMarkerSlots].label, "Enter MainMenu.smos");
}

} // namespace
