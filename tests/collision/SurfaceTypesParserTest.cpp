/*
 * Feeds definition texts to ParseSurfaceDefinitionText and checks the records left in the global
 * table, the lines printed and the reason given for a refusal. Parse() runs one text and keeps its
 * output in m_log and its refusal in m_why; the tests then read records by index or through
 * LookupSurface. Two case tables cover single keywords and whole texts, and the other tests cover
 * defaults, repeated names, the table's limit, the used marks and a null text. The table is shared
 * state, so a test that parses several texts resets it before each.
 */
#include "collision/body/SurfaceTypesParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "collision/body/SurfaceType.h"
#include "foundation/VornHash.h"

namespace {

class SurfaceTypesParserTest : public ::testing::Test {
protected:
    // Resetting at both ends keeps records from leaking in from an earlier test or out to a later
    // one.
    SurfaceTypesParserTest() { ResetSurfaceTypes(); }
    ~SurfaceTypesParserTest() override { ResetSurfaceTypes(); }

    // Parses a copy of `text`; the game-channel lines land in m_log.
    bool Parse(const std::string& text)
    {
        // The parser is handed a writable buffer of its own. Copying by iterators brings no
        // terminator along, so one is added by hand.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        TTYCapture capture(tty::kGame);
        // Starts empty, so m_why stays "" unless the parser writes a reason; the whole-text cases
        // rely on that for texts that are accepted.
        char why[160] = "";
        const bool parsed = ParseSurfaceDefinitionText(copy.data(), why, sizeof why);
        m_log = capture.Take();
        m_why = why;
        return parsed;
    }

    // Finds a record by the hash of its name. A missing one fails the test but yields a default
    // record, so the caller's field checks can go on without a null dereference; ASSERT_ macros
    // cannot be used here because the function returns a value.
    static const SurfaceType& Surface(const char* name)
    {
        const SurfaceType* s = LookupSurface(Hash(name));
        EXPECT_NE(s, nullptr) << name;
        static const SurfaceType kNone;
        return s != nullptr ? *s : kNone;
    }

    std::string m_log;
    std::string m_why; // the last refusal's words
};

TEST_F(SurfaceTypesParserTest, RecordStartsWithTheDefaults)
{
    ASSERT_TRUE(Parse("road { }"));
    EXPECT_EQ(m_log, "Parsing surface definitions\n");
    ASSERT_EQ(g_numSurfaceTypes, 1u);
    const SurfaceType& s = Surface("road");
    // The lookup returns the table's own entry, not a copy.
    EXPECT_EQ(&s, &g_surfaceTypes[0]);
    EXPECT_STREQ(s.mName, "road");
    // With no g_audioEventName, the surface's name serves as its audio event. The viewer surface
    // also comes from the name, but its hash is taken over the upper-case form, "ROAD".
    EXPECT_STREQ(s.mAudioEventName, "road");
    EXPECT_EQ(s.mAudioEventHash, Hash("road"));
    EXPECT_STREQ(s.mAiSurfaceType, "");
    EXPECT_EQ(s.mColour, 0xFFFFFFFFu);
    EXPECT_EQ(s.mViewerSurfaceHash, Hash("ROAD"));
    EXPECT_TRUE(s.bDrivable && s.bCollidable && s.mbApplySkidMark);
    EXPECT_FALSE(s.bReset || s.bWater || s.bSlowSpeedDrivable || s.bPermitted || s.mbIsWallType || s.mbUsed);
    EXPECT_EQ(s.fRestitution, 0.25f);
    EXPECT_EQ(s.fSpeed, 1.0f);
    EXPECT_EQ(s.fDriftSpeed, 1.0f);
    EXPECT_EQ(s.fGrip, 1.0f);
    EXPECT_EQ(s.fSecondPhaseGrip, -1.0f);
    EXPECT_EQ(s.fBumpiness, 0.0f);
    // Track mark, rumble and particle groups share this non-zero default, so testing such a field
    // against 0 does not tell whether it was set.
    EXPECT_EQ(s.mTrackMarkHash, 0x987B66C0u);
    EXPECT_EQ(s.mRumbleType, 0x987B66C0u);
    EXPECT_EQ(s.m_ParticleParams.m_iParticleGroupHash_Heavy, 0x987B66C0u);
    EXPECT_EQ(s.m_ParticleParams.m_iParticleGroupHash_Collision, 0x987B66C0u);
    EXPECT_EQ(s.m_ParticleParams.m_fParticleMaxScaleSpeed, 100.0f);
    EXPECT_EQ(s.m_ParticleParams.m_uEffectIndex, 0xFFFFFFFFu);
}

// One record, one keyword (or a few), what it leaves and what it prints.
struct KeywordCase {
    const char* body;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    bool (*holds)(const SurfaceType& s);
    const char* line; // a line the parse must print, or null for none beyond the first
};

// Speeds of 0.5 and 1 are accepted while 0, 1.5 and nan are out of range; a word that is no number
// gets the "Bad value" line instead. A bad number leaves the field as it was, so g_grip keeps the
// 0.5 set just before "oops", whereas a bad e_aitype writes "none" over the empty default. Numbers
// may be hex with 0x or 0X, and trailing characters are ignored: "42px" reads as 42. A colour too
// large for 32 bits ends as 0xFFFFFFFF without a message.
const KeywordCase kKeywordCases[] = {
    {"g_speed 1", [](const SurfaceType& s) { return s.fSpeed == 1.0f; }, nullptr},
    {"g_speed 0.5", [](const SurfaceType& s) { return s.fSpeed == 0.5f; }, nullptr},
    {"g_speed 0", [](const SurfaceType& s) { return s.fSpeed == 1.0f; },
     "Out of range value (0.000) following g_speed declaration - \"0\" - defaulting to 1.0f\n"},
    {"g_speed 1.5", [](const SurfaceType& s) { return s.fSpeed == 1.0f; },
     "Out of range value (1.500) following g_speed declaration - \"1.5\" - defaulting to 1.0f\n"},
    {"g_speed nan", [](const SurfaceType& s) { return s.fSpeed == 1.0f; }, "Out of range value"},
    {"g_speed fast", [](const SurfaceType& s) { return s.fSpeed == 1.0f; },
     "Bad value following g_speed declaration - \"fast\" - defaulting to 1.0f\n"},
    {"g_driftspeed 2", [](const SurfaceType& s) { return s.fDriftSpeed == 1.0f; },
     "Out of range value (2.000) following g_driftspeed declaration - \"2\" - defaulting to 1.0f\n"},
    {"g_grip 0.5 g_grip oops", [](const SurfaceType& s) { return s.fGrip == 0.5f; },
     "Bad value following g_grip declaration - \"oops\" - defaulting to 1.0f\n"},
    {"g_restitution x", [](const SurfaceType& s) { return s.fRestitution == 0.25f; },
     "Bad value following g_restitution declaration - \"x\""},
    {"g_water true", [](const SurfaceType& s) { return !s.bWater; }, nullptr},
    {"g_water maybe", [](const SurfaceType& s) { return !s.bWater; },
     "Bad value following g_water declaration - \"maybe\" - defaulting to false\n"},
    {"g_reset yes", [](const SurfaceType& s) { return s.bReset; }, nullptr},
    {"g_reset True", [](const SurfaceType& s) { return !s.bReset; },
     "Bad value following g_reset declaration - \"True\" - defaulting to false\n"},
    {"g_collidable 0", [](const SurfaceType& s) { return !s.bCollidable; }, nullptr},
    {"g_skidmark 1", [](const SurfaceType& s) { return !s.mbApplySkidMark; }, nullptr},
    {"g_skidmark yes", [](const SurfaceType& s) { return s.mbApplySkidMark; }, nullptr},
    {"e_aitype WALKABLE", [](const SurfaceType& s) { return std::strcmp(s.mAiSurfaceType, "WALKABLE") == 0; },
     nullptr},
    {"e_aitype road", [](const SurfaceType& s) { return std::strcmp(s.mAiSurfaceType, "none") == 0; },
     "Bad value following e_aitype declaration - \"road\" - defaulting to none\n"},
    {"g_drivable 0x0", [](const SurfaceType& s) { return !s.bDrivable; }, nullptr},
    {"g_drivable 7", [](const SurfaceType& s) { return s.bDrivable; }, nullptr},
    {"g_drivable no", [](const SurfaceType& s) { return s.bDrivable; },
     "Bad value following g_drivable declaration - \"no\" - defaulting to true\n"},
    {"e_color 0xff00ff00", [](const SurfaceType& s) { return s.mColour == 0xFF00FF00u; }, nullptr},
    {"e_color 0X1F", [](const SurfaceType& s) { return s.mColour == 0x1Fu; }, nullptr},
    {"e_color 42px", [](const SurfaceType& s) { return s.mColour == 42u; }, nullptr},
    {"e_color 99999999999", [](const SurfaceType& s) { return s.mColour == 0xFFFFFFFFu; }, nullptr},
    {"e_color 0x", [](const SurfaceType& s) { return s.mColour == 0xFFFFFFFFu; },
     "Bad value following e_color declaration - \"0x\" - defaulting to 0xffffffff\n"},
    {"g_audioEventName STONE_WALL",
     [](const SurfaceType& s) {
         // An event name containing WALL marks the surface as a wall and derives three more
         // hashes, from COL_ + name + _L, _M or _S for large, medium and soft collisions.
         return s.mbIsWallType && s.mAudioEventHash == Hash("STONE_WALL") &&
                s.mAudioEventColLarge == Hash("COL_STONE_WALL_L") && s.mAudioEventColMed == Hash("COL_STONE_WALL_M") &&
                s.mAudioEventColSoft == Hash("COL_STONE_WALL_S");
     },
     nullptr},
    {"g_audioEventName STONE_WALL g_audioEventName wall",
     [](const SurfaceType& s) {
         // The later keyword wins completely: lower-case "wall" does not count as a wall name, so
         // the flag and the three collision hashes set by STONE_WALL are cleared again.
         return !s.mbIsWallType && s.mAudioEventColLarge == 0 && s.mAudioEventColMed == 0 &&
                s.mAudioEventColSoft == 0 && std::strcmp(s.mAudioEventName, "wall") == 0;
     },
     nullptr},
    // The stored name is cut to 31 characters, the event hash takes them all.
    {"g_audioEventName ABCDEFGHIJKLMNOPQRSTUVWXYZ_WALL_LONG",
     [](const SurfaceType& s) {
         // The name has 36 characters and its first 31 end exactly at "_WALL". The collision
         // hashes are built from that cut name, which is why the expected string ends in "_WALL_L"
         // with no "_LONG" in it.
         return s.mAudioEventHash == Hash("ABCDEFGHIJKLMNOPQRSTUVWXYZ_WALL_LONG") &&
                s.mAudioEventColLarge == Hash("COL_ABCDEFGHIJKLMNOPQRSTUVWXYZ_WALL_L") && s.mbIsWallType;
     },
     nullptr},
    {"g_particleType_Collision sparks g_particleMaxScaleCollisionSpeed 30",
     [](const SurfaceType& s) {
         return s.m_ParticleParams.m_iParticleGroupHash_Collision == Hash("sparks") &&
                s.m_ParticleParams.m_fMaxScaleCollisionSpeed == 30.0f;
     },
     nullptr},
    {"g_trackmark tyre g_rumble gravel",
     [](const SurfaceType& s) { return s.mTrackMarkHash == Hash("tyre") && s.mRumbleType == Hash("gravel"); },
     nullptr},
    // An unknown keyword is skipped alone: its "value" is read as a keyword.
    {"g_colour g_grip 0.5", [](const SurfaceType& s) { return s.fGrip == 0.5f; }, nullptr},
    {"{ g_grip 0.5", [](const SurfaceType& s) { return s.fGrip == 0.5f; },
     "Unexpected {. Have you missed a closing } from the prev surface? - \"{\"\n"},
};

TEST_F(SurfaceTypesParserTest, KeywordValues)
{
    for (const KeywordCase& c : kKeywordCases) {
        SCOPED_TRACE(c.body);
        // Each case starts from an empty table, so its record is always entry 0.
        ResetSurfaceTypes();
        ASSERT_TRUE(Parse(std::string("surface {\n    ") + c.body + "\n}\n"));
        ASSERT_EQ(g_numSurfaceTypes, 1u);
        EXPECT_TRUE(c.holds(g_surfaceTypes[0]));
        if (c.line != nullptr) {
            EXPECT_NE(m_log.find(c.line), std::string::npos) << m_log;
        } else {
            // Comparing the whole log, rather than searching it, makes any unexpected warning fail
            // the case.
            EXPECT_EQ(m_log, "Parsing surface definitions\n");
        }
    }
}

TEST_F(SurfaceTypesParserTest, WholeTexts)
{
    // These lengths lie beyond the parser's limits: names are cut to 31 characters and viewer
    // surfaces to 255. The cuts themselves are checked after the loop.
    const std::string longName(40, 'n');
    const std::string name31(31, 'n');
    const std::string longViewer(300, 'v');
    struct Case {
        const char* what;
        std::string text;
        bool parses;
        // Surfaces closed before a failure still count, so a refused text can leave records
        // behind.
        uint32_t records;
        const char* line;
        const char* refusal = ""; // why the text is refused, with its line
    };
    const Case cases[] = {
        {"only comments and space", "// one\n\n  // two { road }\r\n\t\n", true, 0, nullptr},
        {"comment on the last line, no line end", "road {\n}\n// the end", true, 1, nullptr},
        {"comment right after a token ends its line only", "road { g_grip 0.5 } // grass { }\nsand { }", true, 2,
         nullptr},
        {"long name: its first 31 characters", longName + " { }", true, 1, nullptr},
        {"viewer surface of 300 characters", "road { g_viewerSurface " + longViewer + " }", true, 1, nullptr},
        {"missing {", "road g_grip 0.5 }", false, 0, "Parse failed - Expected { but found g_grip\n",
         "line 1: the surface \"road\" has no { after its name"},
        {"name at the end of the text", "road { } sand", false, 1, "Parse failed - Expected { but found NULL\n",
         "line 1: the text ends after the name \"sand\""},
        {"body cut off", "road { g_grip 0.5", false, 0, "Parse failed\n",
         "line 1: the text ends inside the surface \"road\" (no closing })"},
        {"keyword without a value at the end", "road { } sand { g_grip", false, 1, "Parse failed\n",
         "line 1: the text ends inside the surface \"sand\" (no closing })"},
        {"two records glued to braces are names", "road{ }", false, 0, "Expected { but found }",
         "line 1: the surface \"road{\" has no { after its name"},
        // The line counts LFs, in comments too; a failure names the line
        // of the last word read.
        {"cut off after lines and comments", "road {\r\n}\n\n// a comment\ngrass {\n  g_grip\n  0.5\n\n", false, 1,
         "Parse failed\n", "line 7: the text ends inside the surface \"grass\" (no closing })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSurfaceTypes();
        EXPECT_EQ(Parse(c.text), c.parses);
        EXPECT_EQ(g_numSurfaceTypes, c.records);
        if (c.line != nullptr) {
            EXPECT_NE(m_log.find(c.line), std::string::npos) << m_log;
        }
        // Each refusal must end with the bare "Parse failed" line. The search includes the line
        // end, so the longer "Parse failed - Expected {" line does not satisfy it, and a text that
        // parses must not print it.
        EXPECT_EQ(m_log.find("Parse failed\n") != std::string::npos, !c.parses) << m_log;
        EXPECT_EQ(m_why, c.refusal);
    }

    ResetSurfaceTypes();
    ASSERT_TRUE(Parse(longName + " { }"));
    EXPECT_EQ(std::string(g_surfaceTypes[0].mName), name31);
    // The record's key is the hash of the cut name, so a lookup has to hash the same 31 characters
    // rather than the 40 in the text.
    EXPECT_EQ(g_surfaceTypes[0].mNameHash, Hash(name31.c_str()));
    EXPECT_NE(LookupSurface(Hash(name31.c_str())), nullptr);

    ResetSurfaceTypes();
    ASSERT_TRUE(Parse("road { g_viewerSurface " + longViewer + " }"));
    // A viewer surface given in the text is hashed in the case it was written in, unlike the
    // default taken from the surface's name.
    EXPECT_EQ(g_surfaceTypes[0].mViewerSurfaceHash, Hash(std::string(255, 'v').c_str()));
}

TEST_F(SurfaceTypesParserTest, RecordsBeforeAFailureStayUsable)
{
    EXPECT_FALSE(Parse("road { g_grip 0.5 } grass { g_grip 0.7"));
    // The unfinished grass is neither counted nor found by lookup, even though its g_grip had
    // already been read.
    EXPECT_EQ(g_numSurfaceTypes, 1u);
    EXPECT_EQ(Surface("road").fGrip, 0.5f);
    EXPECT_EQ(LookupSurface(Hash("grass")), nullptr);
}

TEST_F(SurfaceTypesParserTest, RepeatedNameIsCountedButLookupFindsTheFirst)
{
    // A duplicate is not merged or refused: it takes a table entry of its own with its own values,
    // here entry 2 with grip 0.7, which can be reached by index but not by name.
    ASSERT_TRUE(Parse("road { g_grip 0.5 } sand { } road { g_grip 0.7 }"));
    EXPECT_EQ(g_numSurfaceTypes, 3u);
    EXPECT_EQ(LookupSurface(Hash("road")), &g_surfaceTypes[0]);
    EXPECT_EQ(g_surfaceTypes[2].fGrip, 0.7f);
    EXPECT_EQ(LookupSurface(Hash("gravel")), nullptr);
}

TEST_F(SurfaceTypesParserTest, TableHoldsAtMost256Surfaces)
{
    std::string text;
    for (int i = 0; i < 257; ++i)
        text += "s" + std::to_string(i) + " { }\n";
    EXPECT_FALSE(Parse(text));
    EXPECT_EQ(g_numSurfaceTypes, 256u);
    EXPECT_NE(m_log.find("Exceeded maximum number of surface types\nParse failed\n"), std::string::npos);
    EXPECT_EQ(m_why, "line 257: \"s256\" is past the 256 surface types the table holds");
    // Looks up the first, a middle and the last entry, to show that overflowing the table did not
    // disturb the records already in it.
    for (int i : {0, 128, 255})
        EXPECT_NE(LookupSurface(Hash(("s" + std::to_string(i)).c_str())), nullptr) << i;
    EXPECT_EQ(LookupSurface(Hash("s256")), nullptr);
}

TEST_F(SurfaceTypesParserTest, UsedMarksSelectTheParticleGroupsInUse)
{
    ASSERT_TRUE(Parse("road { g_particleType_Heavy dust } grass { g_particleType_Medium leaves "
                      "g_particleType_Collision clods } wall { g_particleType_Collision sparks }"));
    // Parsing marks no surface as used, so no group is in use yet.
    EXPECT_FALSE(STP_GetSurfaceFXUsed(Hash("dust")));
    g_surfaceTypes[0].mbUsed = true;
    // Road and wall are now marked but grass is not, so its leaves and clods must stay out.
    // STP_GetSurfaceFXUsed is asked about groups set by the Heavy and Medium keywords,
    // STP_GetWorldFXUsed about those set by the Collision keyword.
    g_surfaceTypes[2].mbUsed = true;
    EXPECT_TRUE(STP_GetSurfaceFXUsed(Hash("dust")));
    EXPECT_FALSE(STP_GetSurfaceFXUsed(Hash("leaves")));
    EXPECT_TRUE(STP_GetWorldFXUsed(Hash("sparks")));
    EXPECT_FALSE(STP_GetWorldFXUsed(Hash("clods")));
    STP_ClearUsedSurfaceTypes();
    EXPECT_FALSE(STP_GetSurfaceFXUsed(Hash("dust")));
    EXPECT_FALSE(STP_GetWorldFXUsed(Hash("sparks")));
}

TEST_F(SurfaceTypesParserTest, NoTextGivesALineAndAnEmptyTable)
{
    // Calls the parser directly because Parse() takes a std::string, which cannot stand for a null
    // text. The arguments for the refusal's words are left out, so the printed line is the only
    // report.
    TTYCapture capture(tty::kGame);
    EXPECT_FALSE(ParseSurfaceDefinitionText(nullptr));
    const std::string log = capture.Take();
    EXPECT_NE(log.find("Resource/surfacetypes.def"), std::string::npos) << log;
    EXPECT_EQ(g_numSurfaceTypes, 0u);
    EXPECT_EQ(LookupSurface(Hash("road")), nullptr);
}

} // namespace
