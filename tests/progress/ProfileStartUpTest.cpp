/*
 * Runs the application's whole start-up on a sample disc and checks that it leaves four blank
 * profiles filled from that disc's tables. The tables and a script package made in memory are
 * written before the disc is mounted; the load is then stepped until it reports that it is done,
 * and finished. The profiles live in the global g_SaveData, so they are read after the application
 * is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "../resources/SampleSetups.h"
#include "../resources/TestDisc.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "VrnScriptPackageWriter.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "progress/MissionPyramid.h"
#include "progress/SaveData.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"

namespace {

// A set-up package whose one script registers nothing.
std::vector<uint8_t> EmptySetupPackage()
{
    const VrnScriptCompilation compiled = VrnScriptCompile("function Register() { }\n", "Empty.vsc");
    // The fatal ASSERT macros need a void function, so a failed stage is only reported here and
    // the next one still runs.
    EXPECT_TRUE(compiled.ok) << compiled.error;
    const VrnScriptAssembly assembled = VrnScriptAssemble(compiled.assembly);
    EXPECT_TRUE(assembled.ok) << assembled.error;
    VrnScriptPackageWriter writer;
    writer.packageName = "SetupObjects";
    writer.scripts.push_back({"Empty", assembled.image});
    return writer.Write();
}

// Once the start-up load has registered the setups, the four blank
// profiles are built from the sample disc's tables, which they describe.
TEST(ProfileStartUp, BuildsBlankProfilesFromTheSampleTables)
{
    Licence::ResetSharedCounts();
    TestDisc disc;
    WriteSampleTables(disc);
    disc.Write("Scripts/SetupObjects.sbn", EmptySetupPackage());
    disc.Mount();
    // One profile is marked as used, so the blank check at the end shows that start-up really
    // rebuilt it.
    g_SaveData.m_Licence[1].m_LicenceData.m_bBlankLicence = false;
    {
        KoPlatformWii platform;
        KoApplication app(platform);
        TTYCapture capture(tty::kGame);
        app.Initialise();
        // The limit turns a load that never completes into a failed check instead of a hang.
        for (int call = 0; call < 100 && !app.StartupLoad(); ++call)
            app.Update();
        app.StartupFinish();
        const std::string log = capture.Take();
        const size_t pyramid = log.find("MissionPyramid: 48 missions\n");
        const size_t profiles = log.find("SaveData: 4 blank profiles: 2 drivers, 1 tracks, 48 missions, 2 grand prix\n");
        ASSERT_NE(profiles, std::string::npos) << log;
        // The profiles take their missions from the pyramid, so it must be logged first. A missing
        // pyramid line fails too, as npos is greater than any position.
        EXPECT_LT(pyramid, profiles) << log;
        SetupManager::Destroy();
        ResourceManager::Destroy();
    }
    for (const Licence& licence : g_SaveData.m_Licence)
        EXPECT_TRUE(licence.GetLicenceIsBlank());
    EXPECT_EQ(g_SaveData.m_Licence[2].m_LicenceData.m_RacerInfo[2].m_uHash, Hash("sable")) << "the bonus driver";
    EXPECT_EQ(g_SaveData.m_Licence[3].m_LicenceData.m_MissionData[1].hMissionNameHash,
              Hash("mission_harbour_sprint"));
    // Every sample mission has its record, the last of them too.
    EXPECT_EQ(g_SaveData.m_Licence[3].m_LicenceData.m_MissionData[47].hMissionNameHash,
              Hash("mission_match_the_total"));
    // 48 missions fill positions 0 to 47, so this is the first empty one.
    EXPECT_EQ(g_SaveData.m_Licence[3].m_LicenceData.m_MissionData[48].hMissionNameHash, 0u);
    ExcelData none;
    MissionPyramid::Setup(none);
    Licence::ResetSharedCounts();
}

} // namespace
