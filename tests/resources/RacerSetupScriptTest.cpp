/*
 * Puts a small set of tuning tables and one assembled set-up script on a test disc, runs the
 * start-up load and checks the racer that comes out. The script registers the racer and points it
 * at its column of the racer table, so the result joins what the script said with what the table
 * holds. The natives, the logic frame rate and the resource manager are in place before the load,
 * and the setups are destroyed before the resource manager.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../framework/TTYCapture.h"
#include "ExcelTableWriter.h"
#include "SetupTestTables.h"
#include "TestDisc.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptPackageWriter.h"
#include "framework/GameTime.h"
#include "foundation/VornHash.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMSetupManager.h"

namespace {

using SM = SetupManager;

const char* const kTableFiles[] = {
    "TrackParams", "TrackEvents", "RumbleParams",     "MissionParams", "EffectsParams", "AIProfiles", "ItemProfiles",
    "GadgetWeighting", "AchievementsList", "Shopping", "VexaMiles",     "MiscParams",
};


std::vector<uint8_t> TableImage(const std::vector<ExcelWorksheetSource>& sheets)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteExcelTable(sheets, &bytes, &error)) << error;
    return bytes;
}

// The function number packs 18 above the low byte and the position into it: Call(2, 52) gives 18 *
// 256 + 52 = 4660, called with two arguments. The script must have pushed those arguments first.
std::string Call(int args, int position)
{
    return "    CALL_INDEX_FUNCTION " + std::to_string(args) + " " + std::to_string(18 * 256 + position) + "\n";
}

// Registers a racer, names it, builds one graph node and feeds its column
// of the racer table.
const std::string kRacerScript = "    END\n"
                                 ".function Register\n"
                                 "    RESERVE_LOCAL\n"
                                 "    PUSH_STRING \"blaze\"\n" + Call(1, 1) +
                                 "    SET_LOCAL_CO 2\n"
                                 "    PUSH_LOCAL_CO 1\n"
                                 "    PUSH_STRING \"Blaze\"\n" + Call(2, 52) +
                                 "    POP_ONE\n"
                                 "    PUSH_LOCAL_CO 1\n"
                                 "    PUSH_FUNCPTR idle\n"
                                 "    PUSH_INT_C 0\n" + Call(3, 69) +
                                 "    POP_ONE\n"
                                 "    PUSH_LOCAL_CO 1\n"
                                 "    PUSH_FUNCPTR Blaze\n" + Call(2, 22) +
                                 "    POP_N 2\n"
                                 "    PUSH_NULL\n"
                                 "    RETURN_SCRIPT_FUNCTION\n";

TEST(RacerSetupScriptTest, TheSetUpScriptRegistersARacerWithItsTableAttributes)
{
    InstallSetupManagerNatives();
    GameTime::SetLogicFrameRate(50);
    ResourceManager::Create();
    {
        TestDisc disc;
        for (const char* file : kTableFiles)
            disc.Write(std::string("Resource/") + file + ".dat", TableImage({{"Sheet", {{"Column", {Cell("Name", file)}}}}}));
        disc.Write("Resource/RacerParams.dat",
                   TableImage({{"Settings", {{"Blaze", {Cell("DisplayName", "Blaze the Bold"), Cell("VehicleTree", "blaze_kart")}}}},
                          {"Vehicle", {{"Blaze", {Cell("ApproxMaxSpeed", 100.0f), Cell("Mass", 320.0f)}}}},
                          {"Boost", {{"Blaze", {Cell("Boost_BaseTimeLength_Normal", 2.0f)}}}}}));
        VrnScriptPackageWriter writer;
        writer.packageName = "SetupObjects";
        const VrnScriptAssembly assembly = VrnScriptAssemble(kRacerScript);
        ASSERT_TRUE(assembly.ok) << assembly.error;
        writer.scripts.push_back({"racers", assembly.image});
        disc.Write("Scripts/SetupObjects.sbn", writer.Write());
        disc.Mount();

        // The capture starts before the load, so that script messages printed during it reach the
        // check that there were none.
        TTYCapture tty(tty::kScript);
        ASSERT_TRUE(RunSetupStartupLoad());
        EXPECT_EQ(tty.Take(), ""); // every native was found and given what it takes

        // The racer is found by the id the script registered, blaze in lower case, not by its name
        // Blaze.
        const RacerSetup* racer = SM::FindRacerSetup(Hash("blaze"));
        ASSERT_NE(racer, nullptr);
        EXPECT_STREQ(racer->m_sName, "Blaze");
        EXPECT_STREQ(racer->m_sDisplayName, "Blaze the Bold");
        EXPECT_EQ(racer->m_aRacerModelParams[0].m_uiTreeHash, Hash("blaze_kart"));
        // The table's 100 is converted on the way in, while the mass below is stored as it is. The
        // figure fits 100 miles per hour, 44.704 metres per second, spread over 50 logic frames.
        EXPECT_NEAR(racer->m_VehicleParams.fApproxMaxSpeed.v, 0.894f, 0.0005f);
        EXPECT_EQ(racer->m_fMass.v, 320.0f);
        // The Boost sheet has a cell for Normal only, so 5.0 shows what a field without a cell of
        // its own ends up with.
        EXPECT_EQ(racer->m_EngineParams.fBoost_BaseTimeLength_SuperDash.v, 5.0f);
        ASSERT_NE(racer->m_pAnimNodeDictionary, nullptr);
        EXPECT_NE(racer->m_pAnimNodeDictionary->FindByHash(Hash("idle")), nullptr);
        SM::Destroy();
    }
    ResourceManager::Destroy();
}

} // namespace
