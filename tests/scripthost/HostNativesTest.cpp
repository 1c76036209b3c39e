// The settings, random, clock, resource-loading, directory and
// script-object natives, as scripts call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "../framework/TTYCapture.h"
#include "FrontEndTest.h"
#include "foundation/random/MTRandom.h"
#include "foundation/random/SimpleRandom.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "platform/os/HostArena.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "resources/setup/SetupManager.h"
#include "ExcelTableWriter.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/RaceSwitches.h"

namespace {

using VMValue = VrnScriptVM::VMValue;
using FE = KoFEScriptManager;

// Put ahead of a script's functions, it parks the script at the wait, so the script is still
// running when the test calls those functions by name.
const char* const kIdle = "while (true) { wait -1; }\n";

class HostNativesTest : public FrontEndTest {
protected:
    // Runs before the base destructor, so the setups go while the script manager and the resource
    // manager still exist.
    ~HostNativesTest() override { SetupManager::Destroy(); }

    // Runs a script whose body prints, and returns what it printed.
    std::string Printed(const char* source)
    {
        // Loading comes before the capture, so its output stays out of the result. Start alone
        // runs the body up to its end or first wait, so no update is needed.
        Load({{"t", source}});
        TTYCapture tty(tty::kScript);
        Start("t");
        return tty.Take();
    }
    // A function of the running script "t", called with the arguments.
    static VMValue Call(const char* function, const std::vector<VMValue>& arguments = {})
    {
        // The native side takes the arguments as one script array, whose elements become the
        // function's parameters in order.
        return FE::CallScriptFunction(Hash("t"), Hash(function), ArrayOf(arguments));
    }
    // The texts of a script array, sorted; a null element gives "null".
    static std::vector<std::string> SortedTexts(const VMValue& list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(list); ++i)
            texts.push_back(VrnScriptVMArrayTypeHandler::Get(list, i)->AsString());
        // The order of a directory listing is not fixed, so the tests compare sorted texts.
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

// Settings keep any value; an array setting is made once, and its elements
// are set only in range; a setting never written reads as null.
TEST_F(HostNativesTest, SettingsHoldValuesAndArrays)
{
    // The array call on "fe_speed" leaves the 5 that is already there. "fe_grid" has elements 0
    // and 1, so the write to index 2 is dropped and the size stays 2. Element 0 was never set and
    // prints as empty text between its brackets.
    EXPECT_EQ(Printed("GameSettings_Set(#\"fe_speed\", 5);\n"
                      "GameSettings_CreateArray(#\"fe_speed\", 3);\n"
                      "GameSettings_CreateArray(#\"fe_grid\", 2);\n"
                      "GameSettings_SetArrayElement(#\"fe_grid\", 1, \"b\");\n"
                      "GameSettings_SetArrayElement(#\"fe_grid\", 2, \"past the end\");\n"
                      "DebugPrint_Print(\"%s %s %s [%s] [%s] %s %s\\n\", string(GameSettings_Get(#\"fe_speed\")),"
                      " string(GameSettings_Exists(#\"fe_grid\")), string(size(GameSettings_Get(#\"fe_grid\"))),"
                      " string(GameSettings_GetArrayElement(#\"fe_grid\", 0)),"
                      " GameSettings_GetArrayElement(#\"fe_grid\", 1),"
                      " string(GameSettings_Get(#\"fe_never\") == null), string(GameSettings_Exists(#\"fe_never\")));\n"),
              "5 1 2 [] [b] 1 0\n");
}

// A game setup's parameter that is the integer 0 reads as "NONE"; an unknown
// parameter or setup reads as null, which is not the same.
TEST_F(HostNativesTest, SetupParametersReadThroughTheSettings)
{
    // Only "cup" is registered, which makes "nocup" the unknown setup. The first value goes to %s
    // without string() because it comes back as the text "NONE"; the other two are compared with
    // null in the script.
    ASSERT_NE(SetupManager::RegisterGameSetup("cup", nullptr), nullptr);
    EXPECT_EQ(Printed("DebugPrint_Print(\"%s %s %s\\n\", GameSettings_GetFromSetupHash(\"cup\", #\"NeedHealth\"),"
                      " string(GameSettings_GetFromSetupHash(\"cup\", #\"Unknown\") == null),"
                      " string(GameSettings_GetFromSetupHash(\"nocup\", #\"NeedHealth\") == null));\n"),
              "NONE 1 1\n");
}

// Draws stay in their ranges; an empty range or a zero divisor gives the
// low bound (0 for a divisor) without dividing, and every call draws once.
TEST_F(HostNativesTest, GameRandomNumbersStayInTheirRanges)
{
    // The upper bound of the unsigned draw is exclusive: 5 to 8 gives 5, 6 or 7. Each value marks
    // seen[u - 5], so a sum of 3 means that all three came up. The script counts what falls
    // outside, and the test reads the four totals.
    Load({{"t", std::string(kIdle) +
                    "function Ranges() {\n"
                    "    var lo = 0; var hi = 0; var outside = 0; var seen = [0, 0, 0];\n"
                    "    for (i in 0 .. 300) {\n"
                    "        var r = RandGame_GetInt(10);\n"
                    "        if (r < lo) { lo = r; }\n"
                    "        if (r > hi) { hi = r; }\n"
                    "        var u = RandGame_GetUint(5u, 8u);\n"
                    "        if (u < 5u || u > 7u) { outside = outside + 1; } else { seen[u - 5u] = 1; }\n"
                    "        var f = RandGame_GetFloat(1.0, 3.0);\n"
                    "        if (f < 1.0 || f > 3.0) { outside = outside + 1; }\n"
                    "    }\n"
                    "    return [lo, hi, outside, seen[0] + seen[1] + seen[2]];\n"
                    "}\n"
                    "function Empty() {\n"
                    "    return [RandGame_GetInt(0), RandGame_GetInt(4, 4), RandGame_GetUint(0u), RandGame_GetUint(6u, 6u),\n"
                    "            RandGame_GetFloat(0.0)];\n"
                    "}\n"}});
    Start("t");
    const VMValue ranges = Call("Ranges");
    const int lo = VrnScriptVMArrayTypeHandler::Get(ranges, 0)->get<int>();
    const int hi = VrnScriptVMArrayTypeHandler::Get(ranges, 1)->get<int>();
    // The remainder keeps the sign of the draw, as -27 % 10 is -7, so a bound of 10 allows -9 to
    // 9.
    EXPECT_GE(lo, -9);
    EXPECT_LT(lo, 0); // a signed remainder: negative draws come
    EXPECT_GT(hi, 0);
    EXPECT_LE(hi, 9);
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(ranges, 2)->get<int>(), 0);
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(ranges, 3)->get<int>(), 3);

    // Finds the sixth number after seed 7. With the same seed set again, the five calls in Empty
    // must use up exactly five numbers for the next draw to match; a call that returned early
    // without drawing would leave the generator behind.
    RandGame.initRandMT(7);
    for (int i = 0; i < 5; ++i)
        RandGame.getRandMT_uint32_t();
    const uint32_t sixth = RandGame.getRandMT_uint32_t();
    RandGame.initRandMT(7);
    const VMValue empty = Call("Empty");
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), sixth);
    // In the order of the script's array: a zero divisor gives 0, the empty ranges 4 to 4 and 6 to
    // 6 give their low bound, and a float prints with six decimals.
    const char* const expected[] = {"0", "4", "0", "6", "0.000000"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(VrnScriptVMArrayTypeHandler::Get(empty, i)->AsString(), expected[i]) << i;
}

// An item's network-event draws step the item's own generator, in the form
// the bounds choose, and leave the game's generator alone; a handle that is
// not an item draws nothing and reads 0.
TEST_F(HostNativesTest, NetworkEventDrawsStepTheItemsOwnGenerator)
{
    // The six draws happen in the order of the array's elements, and the checks below must draw
    // from the twin generator in that same order.
    Load({{"t", std::string(kIdle) +
                    "function Draws(item) {\n"
                    "    return [RandNetEvent_GetFloat(item), RandNetEvent_GetFloat(item, 2.0),\n"
                    "            RandNetEvent_GetFloat(item, 1.0, 3.0), RandNetEvent_GetUInt(item),\n"
                    "            RandNetEvent_GetUInt(item, 7), RandNetEvent_GetUInt(item, 5, 9)];\n"
                    "}\n"}});
    Start("t");
    auto item = std::make_unique<Item>();
    item->m_randNetEvents.SetSeed(1234);
    // A twin with the item's seed: it predicts each draw and, at the end, shows whether the item's
    // generator took the same number of steps.
    SimpleRandom expected;
    expected.SetSeed(1234);
    RandGame.initRandMT(7);
    // The first number after seed 7, with the seed set again afterwards. If a native drew from the
    // game's generator even once, the final comparison would see a later number.
    const uint32_t gameDraw = [] {
        const uint32_t first = RandGame.getRandMT_uint32_t();
        RandGame.initRandMT(7);
        return first;
    }();
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(item.get());
    VMValue handle;
    // The handle is the pointer together with its script type, and the natives go by that type to
    // tell an item from other values.
    handle.Adopt(payload, VM::gItemPointerType.type);
    const VMValue draws = Call("Draws", {handle});
    const auto at = [&](int i) { return *VrnScriptVMArrayTypeHandler::Get(draws, i); };
    // Each check steps the twin once, so moving or repeating one would shift all those after it.
    EXPECT_FLOAT_EQ(at(0).get<float>(), expected.GetFloat());
    EXPECT_FLOAT_EQ(at(1).get<float>(), expected.GetFloat(2.0f));
    EXPECT_FLOAT_EQ(at(2).get<float>(), expected.GetFloat(1.0f, 3.0f));
    EXPECT_EQ(at(3).m_type, SCVT_UINT);
    EXPECT_EQ(at(3).get<unsigned int>(), static_cast<unsigned int>(expected.GetInt()));
    EXPECT_EQ(at(4).get<unsigned int>(), static_cast<unsigned int>(expected.GetInt(7)));
    EXPECT_EQ(at(5).get<unsigned int>(), static_cast<unsigned int>(expected.GetInt(5, 9)));
    EXPECT_EQ(item->m_randNetEvents.GetInt(), expected.GetInt()); // in step after six draws
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), gameDraw);

    // The null value stands in for a handle of the wrong kind. The result keeps the type of its
    // native, so the three float draws print as 0.000000 and the three unsigned ones as 0.
    const VMValue none = Call("Draws", {VMValue()});
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(VrnScriptVMArrayTypeHandler::Get(none, i)->AsString(), i < 3 ? "0.000000" : "0") << i;
}

// A system pause counts as a paused update.
TEST_F(HostNativesTest, PauseFlagsAreReadAndSet)
{
    GameTimeScope clock;
    Load({{"t", std::string(kIdle) +
                    "function Read() { return [GetPausedUpdate(), GetPausedGame(), GetGamePauseEnabled()]; }\n"
                    "function Set(on) { SetPausedUpdate(on); SetGamePauseEnabled(on); }\n"}});
    Start("t");
    // One digit per flag in the order of Read: "001" means that neither the update nor the game is
    // paused and that pausing is enabled.
    auto read = [] {
        const VMValue flags = Call("Read");
        std::string text;
        for (int i = 0; i < 3; ++i)
            text += VrnScriptVMArrayTypeHandler::Get(flags, i)->AsString();
        return text;
    };
    EXPECT_EQ(read(), "001");
    // ms_bPausedUpdate is not touched here, so the first digit can turn to 1 only through the
    // system pause.
    GameTime::ms_bSystemPause = true;
    GameTime::ms_bPausedGame = true;
    EXPECT_EQ(read(), "111");
    // Both are cleared first, so that the readings after Set depend on what the script wrote.
    GameTime::ms_bSystemPause = false;
    GameTime::ms_bPausedGame = false;
    Call("Set", {Int(0)});
    EXPECT_EQ(read(), "000");
    Call("Set", {Int(1)});
    // The middle digit stays 0 because Set does not touch the paused-game flag.
    EXPECT_EQ(read(), "101");
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
}

// A loader with wait 1 holds the script until the file has loaded, and
// returns on its first execution for a file loaded already; wait 2 does not
// wait. GetResource gives the data's arena address, 0 for an unknown name.
TEST_F(HostNativesTest, LoadersWaitOnlyWhenAskedAndWhileLoading)
{
    m_disc.Write("Data/a.bin", std::string("first file"));
    m_disc.Write("Data/b.bin", std::string("second file"));
    // The script stays in phase 1 while the first file loads. The second load of that file must
    // pass in the same run, so phase 2 is never seen from outside between two updates.
    Load({{"t", "global phase;\n"
                "phase = 1;\n"
                "ResourceManager_LoadBinaryResource(\"Data/a.bin\", 1);\n"
                "phase = 2;\n"
                "ResourceManager_LoadBinaryResource(\"Data/a.bin\", 1);\n"
                "phase = 3;\n"
                "ResourceManager_LoadBinaryResource(\"Data/b.bin\", 2);\n"
                "global loadingB, unknown, address;\n"
                "loadingB = ResourceManager_IsLoading(\"Data/b.bin\");\n"
                "unknown = ResourceManager_GetResource(\"Data/unknown.bin\");\n"
                "address = ResourceManager_GetResource(\"Data/a.bin\");\n"
                "wait -1;\n"}});
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    Start("t");
    // Collects the phase after the start and after each tick, giving a text such as "1113". The
    // tick limit ends the loop if the file never loads.
    std::string phases = Global("phase");
    for (int tick = 0; tick < 20 && Global("phase") != "3"; ++tick) {
        // The loader goes first, so a file that finishes in this tick can release the script in
        // the same tick.
        rm->Update();
        Update();
        phases += Global("phase");
    }
    EXPECT_EQ(phases.back(), '3');
    EXPECT_EQ(phases.find('2'), std::string::npos) << phases; // never held at the second load
    // The script asks in the same run that requested the file, before the resource manager is
    // updated again, so the file is still loading.
    EXPECT_EQ(Global("loadingB"), "1");
    EXPECT_EQ(Global("unknown"), "0");
    EXPECT_EQ(Global("address"), std::to_string(ToArenaAddress(rm->GetResource("Data/a.bin", 0))));
    // Without this check the comparison above would also pass if both sides were 0.
    EXPECT_NE(Global("address"), "0");
}

// ".zif" lists the ".vif" files, by their names without the extension; a
// directory's element is null.
TEST_F(HostNativesTest, TheDirectoryListingNamesFilesWithoutTheirExtension)
{
    // Upper-case "Cove.VIF" must be found too. "Bay.zif" must not add a second "Bay", as a request
    // for ".zif" looks for ".vif", and ".vif" alone has no name before the dot and is left out.
    for (const char* file : {"Bay.vif", "Cove.VIF", "Bay.zif", "notes.txt", ".vif"})
        m_disc.Write(std::string("Tracks/") + file, std::string("x"));
    // A directory whose name matches the extension, which is where the null element in both lists
    // comes from.
    std::filesystem::create_directories(m_disc.Path() + "/Tracks/Sub.vif");
    Load({{"t", std::string(kIdle) + "function List(extension, lower) {"
                                     " return Directory_GetFileList(\"Tracks\", extension, lower); }\n"}});
    Start("t");
    const std::vector<std::string> asTheyStand = {"Bay", "Cove", "null"};
    EXPECT_EQ(SortedTexts(Call("List", {Text(".zif"), Int(0)})), asTheyStand);
    const std::vector<std::string> lowerCased = {"bay", "cove", "null"};
    EXPECT_EQ(SortedTexts(Call("List", {Text(".vif"), Int(1)})), lowerCased);
    EXPECT_EQ(SortedTexts(Call("List", {Text(".zig"), Int(0)})), std::vector<std::string>{});
    // Other extensions are taken as given: ".txt" finds just notes.txt.
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::GetSize(
                  FE::CallScriptFunction(Hash("t"), Hash("List"), ArrayOf({Text(".txt"), Int(0)}))),
              1);
}

// Scripts start and stop the scripts of a game object through a handle that
// wraps one; a bare address starts nothing.
TEST_F(HostNativesTest, ScriptObjectsRunScriptsGivenByHandle)
{
    ItemSetup* rocket = SetupManager::RegisterItemSetup("rocket", nullptr);
    ASSERT_NE(rocket, nullptr);
    // Both scripts are in one package, but the test starts only "t"; "behaviour" runs through the
    // spawn call. Its Exit function prints, so the captured text shows that a kill lets the script
    // exit properly.
    Load({{"behaviour", std::string(kIdle) + "function Exit() { DebugPrint_Print(\"behaviour exits\\n\"); }\n"},
          {"t", std::string(kIdle) +
                    "function Spawn() {\n"
                    "    ScriptObject_SpawnScriptNoUpdateTick(SM_GetItemSetup(#\"rocket\"), \"behaviour\");\n"
                    "    ScriptObject_SpawnScript(5, \"behaviour\");\n"
                    "}\n"
                    "function Kill() { ScriptObject_KillScript(SM_GetItemSetup(#\"rocket\"), \"behaviour\"); }\n"}});
    Start("t");
    TTYCapture tty(tty::kScript);
    Call("Spawn");
    EXPECT_NE(rocket->m_ScriptMachines[0].m_ScriptVM.GetScript(), nullptr);
    // This is the mark of the NoUpdateTick variant: the machine holds the script but is not ticked
    // by the object's update.
    EXPECT_FALSE(rocket->m_ScriptMachines[0].m_bTickOnUpdate);
    // Machine 1 would be next in line, so it shows that the call with the bare 5 put nothing on
    // this setup.
    EXPECT_EQ(rocket->m_ScriptMachines[1].m_ScriptVM.GetScript(), nullptr);
    Call("Kill");
    EXPECT_EQ(rocket->m_ScriptMachines[0].m_ScriptVM.GetScript(), nullptr);
    const std::string text = tty.Take();
    EXPECT_NE(text.find("argument 0 is int, BaseSetupPointer expected"), std::string::npos) << text;
    EXPECT_NE(text.find("behaviour exits\n"), std::string::npos) << text;
}

// The circuit's track events as the track's script makes them: from the
// "TrackEvents" table's worksheet, or one by one with their attributes. While
// the race has no track events the natives make none.
TEST_F(HostNativesTest, TheCircuitsTrackEventsAreMadeFromTheTableOrByAttribute)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // One worksheet column becomes one track event, and each cell sets the attribute it is named
    // after. "Grip" becomes event 0 and "Mark" event 1.
    ASSERT_TRUE(WriteExcelTable({{"harbour_easy",
                                  {{"Grip", {Cell("Name", "Grip"), CellU("Event_Type", 0xfa20e988u),
                                             Cell("Event_Duration", 7.5f)}},
                                   {"Mark", {CellU("Event_Type", 0x074dd9cdu), Cell("Event_HUD_TriggerName", "Star")}}}}},
                                &bytes, &error))
        << error;
    // A reference to the setup manager's own table, so what is filled in here is what the natives
    // read.
    ExcelData& table = SetupManager::GetTrackEvents();
    table = ExcelData();
    table.m_pBuffer = static_cast<char*>(mem::memalign(32, static_cast<uint32_t>(bytes.size())));
    std::memcpy(table.m_pBuffer, bytes.data(), bytes.size());
    table.m_uBufferSize = static_cast<uint32_t>(bytes.size());
    // Works on the buffer in place, so the bytes, the pointer and the size must be set before it.
    // Sheets can be looked up only afterwards.
    ASSERT_TRUE(table.FixupData());
    // A cell of a kind no attribute takes: its bits are not a duration.
    const Worksheet* sheet = table.GetWorksheet(Hash("harbour_easy"));
    ASSERT_NE(sheet, nullptr);
    // Column 1 is "Mark", and its first cell was the event type. Renamed to a duration of type
    // bool, it must be skipped, which leaves event 1 with the default duration.
    ExcelCellData& oddCell = const_cast<ExcelCellData&>(sheet->Columns()[1]->Cells()[0]);
    oddCell.name = Hash("Event_Duration");
    oddCell.type = Hash("bool");

    auto owned = std::make_unique<Circuit>(); // in the game's heap, as handles need
    Circuit& circuit = *owned;
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(&circuit);
    VMValue handle;
    handle.Adopt(payload, VM::gCircuitPointerType.type);
    // ByHand makes two events, so index 1 is the last one and index 2 gives null. It sets a hash,
    // an integer and a float, then an unknown attribute that must change nothing.
    Load({{"t", std::string(kIdle) +
                    "function FromTable(c) { Circuit_SetupTrackEvents(c, #\"harbour_easy\"); }\n"
                    "function ByHand(c) {\n"
                    "    Circuit_AddTrackEvents(c, 2);\n"
                    "    var e = Circuit_GetTrackEvent(c, 1);\n"
                    "    TrackEvent_SetAttribute(e, #\"Event_Data_Name\", #\"l_Crates\");\n"
                    "    TrackEvent_SetAttribute(e, #\"Event_Data_Number\", 3);\n"
                    "    TrackEvent_SetAttribute(e, #\"Event_Duration\", 12.5);\n"
                    "    TrackEvent_SetAttribute(e, #\"Unknown\", 1);\n"
                    "    return Circuit_GetTrackEvent(c, 2) == null;\n"
                    "}\n"
                    "function Clear(c) { Circuit_ClearTrackEvents(c); }\n"}});
    Start("t");

    // The switch is still off. ByHand then gets null for its event, and setting attributes on that
    // null must not stop the script.
    Call("FromTable", {handle});
    Call("ByHand", {handle});
    EXPECT_EQ(circuit.GetTrackEvent(0), nullptr) << "no track events in this race";

    RaceSwitches::g_bTrackEvents_Available = true;
    Call("FromTable", {handle});
    ASSERT_NE(circuit.GetTrackEvent(1), nullptr);
    EXPECT_EQ(circuit.GetTrackEvent(0)->m_uEventType, 0xfa20e988u);
    EXPECT_EQ(circuit.GetTrackEvent(0)->m_fEventDuration, 7.5f);
    EXPECT_EQ(circuit.GetTrackEvent(1)->m_uHUD_TriggerName, Hash("Star"));
    EXPECT_EQ(circuit.GetTrackEvent(1)->m_fEventDuration, TrackEvent::kDefaultDuration) << "the odd cell is skipped";
    // Two columns give the indices 0 and 1 and no more.
    EXPECT_EQ(circuit.GetTrackEvent(2), nullptr);

    // The result 1 means that index 2 is null. The two new events therefore replace the two from
    // the table; added to them they would make four, and index 2 would exist.
    EXPECT_EQ(Call("ByHand", {handle}).get<int>(), 1);
    const TrackEvent* event = circuit.GetTrackEvent(1);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->m_uData_Name, Hash("l_Crates"));
    EXPECT_EQ(event->m_iData_Number, 3);
    EXPECT_EQ(event->m_fEventDuration, 12.5f);
    EXPECT_EQ(event->m_uEventType, 0u);

    // Clearing happens with the switch off. It goes back on before the check, so the null shows
    // that the events are gone rather than that the race has none.
    RaceSwitches::g_bTrackEvents_Available = false;
    Call("Clear", {handle});
    RaceSwitches::g_bTrackEvents_Available = true;
    EXPECT_EQ(circuit.GetTrackEvent(0), nullptr) << "cleared whatever the switch says";
    // The switch is global and would carry over into later tests.
    RaceSwitches::g_bTrackEvents_Available = false;
    mem::free(table.m_pBuffer);
    // The table outlives this test, so it must not keep pointers into the buffer just freed.
    table = ExcelData();
}

// The item natives place a locator group's items inactive or active,
// switch the group off, and hand out the ground-delay count one by one.
TEST_F(HostNativesTest, ItemNativesPlaceAndSwitchALocatorGroup)
{
    // No load takes place here, so the finished state is set by hand.
    SetupManager::RegisterItemSetup("box", nullptr)->m_eSetupLoadFlag = kSetupLoad_Finished;
    // Both locators place a "box" but belong to different groups, so a call for "boxes" must make
    // one item, not two.
    auto locators = std::make_unique<Viff::LogicData::Locator[]>(2);
    for (uint32_t i = 0; i < 2; ++i) {
        locators[i].m_uGroupNameHash = Hash(i == 0 ? "boxes" : "other");
        locators[i].m_uSetupObjectNameHash = Hash("box");
        locators[i].m_fRotationAsFloats[3] = 1.0f;
    }
    Viff::LogicData::LogicHeader logic{};
    logic.m_numLocators = 2;
    // The header and the locators belong to this test and the item manager keeps a pointer to
    // them, which is why it is set to null at the end.
    logic.m_pLocators = locators.get();
    ItemManager::Initialise();
    ItemManager::SetLogicDataPtr(&logic);
    Load({{"t", std::string(kIdle) +
                    "function Place(group, active) { ItemManager_InstanceAllTrackLocatorsOfGroup(group, active); }\n"
                    "function Off(group) { ItemManager_DeactivateAllItemsInLocatorGroup(group); }\n"
                    "function Count() { return ItemManager_GetAndIncrement_ForceToGroundDelayItemCount(); }\n"}});
    Start("t");
    VMValue boxes;
    // Scripts know a group by the hash of its name, passed as an unsigned value.
    boxes = static_cast<unsigned int>(Hash("boxes"));
    for (const int active : {0, 1}) {
        // Removes the item of the previous pass; otherwise the second pass would add to it and the
        // group would not count 1.
        ItemManager::Cleanup(false);
        Call("Place", {boxes, Int(active)});
        ASSERT_EQ(ItemManager::GetGroupItemCount(0), 1u);
        EXPECT_EQ(ItemManager::GetItemsFromLocatorGroupByIndex(0, 0)->GetFlag(CollidableBody::kActive), active != 0);
    }
    // The last pass placed the item active, so a cleared flag can only come from this call.
    Call("Off", {boxes});
    EXPECT_FALSE(ItemManager::GetItemsFromLocatorGroupByIndex(0, 0)->GetFlag(CollidableBody::kActive));
    // The starting count is not assumed; what matters is that the second call returns one more
    // than the first.
    const int first = Call("Count").get<int>();
    EXPECT_EQ(Call("Count").get<int>(), first + 1);
    // The items go before the logic data they were placed from is taken away.
    ItemManager::Cleanup(false);
    ItemManager::SetLogicDataPtr(nullptr);
}

} // namespace
