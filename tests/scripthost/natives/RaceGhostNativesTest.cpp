// The ghost natives as the time-trial scripts call them: a best-lap ghost
// and a file ghost set up, and a ghost's kind read back.
#include <gtest/gtest.h>

#include <string>

#include "RaceManagerNativesTest.h"
#include "race/GhostData.h"
#include "racer/Racer.h"

namespace {

const char* const kGhostScript =
    "global player; global ghost;\n"
    "function Describe() {\n"
    "    RM_SetupRace(2, 0, 3, 0);\n"
    "    RM_AddCircuit(\"harbour_easy\");\n"
    "    player = RM_AddRacer(#\"blaze\", \"STATE_Control_StartingGridHuman\", 0);\n"
    "    ghost = RM_AddRacer(#\"marla\", \"STATE_Control_Ghost\", -1);\n"
    "}\n"
    "function BestLap() { RM_SetupGhost(ghost, player, 2, null, 0); }\n"
    "function File(name, hard) { RM_SetupGhost(ghost, player, 8, name, hard); }\n"
    "function Kind() { return RM_GetGhostType(1); }\n"
    "while (true) { wait -1; }\n";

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

} // namespace
