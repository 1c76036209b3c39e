/*
 * Tests a track circuit from set-up to clean-up against small tracks built in memory. The first
 * fixture fills the checkpoint table by hand and tests the distance arithmetic alone; the
 * CircuitTest cases link a described ring or a hand-made collision mesh and read back what set-up
 * took from it. The usual order is Configure with a track setup, Setup, checks, then Cleanup,
 * whose false form also drops the track setup, so Configure must come again before the next Setup.
 * The current navigation, the gravity scales and the registered game services are global state,
 * which the tests have to put back. Many checks match log text exactly, so rewording a message
 * breaks them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "CircuitFixture.h"
#include "CollisionMeshBuilder.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "ViffFileWriter.h"
#include "collision/shapes/BktCollShapeMeshNode.h"
#include "collision/body/CollidableBody.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "resources/formats/ChunkHeader.h"
#include "track/circuit/TrackGameServices.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

namespace {

// ---- Checkpoints ------------------------------------------------------------

// A looping circuit whose checkpoints lie at 0, 300 and 700 on a lap of
// 1000.
class CheckpointTable : public ::testing::Test {
protected:
    // Sets only what the distance arithmetic reads, with no Setup call. Entry 0 is not written
    // here and counts as the 0 at the start line.
    CheckpointTable()
    {
        m_nav.m_fTotalTrackDist = 1000.0f;
        m_circuit.m_pNavigation = &m_nav;
        m_circuit.m_uNumCheckpoints = 3;
        m_circuit.m_afCheckpoints[1] = 300.0f;
        m_circuit.m_afCheckpoints[2] = 700.0f;
    }
    // Detaches the navigation, which belongs to the fixture and not to the circuit, before either
    // member is destroyed.
    ~CheckpointTable() override { m_circuit.m_pNavigation = nullptr; }

    Navigation m_nav{};
    Circuit m_circuit;
};

TEST_F(CheckpointTable, TheIndexFollowsTheDistanceAndALapCountsAtTheStartLine)
{
    // `from` goes in as the current checkpoint and `to` is what the call must leave there;
    // `result` is the change in the lap count. Each row stands alone and does not carry on from
    // the one above.
    struct Step {
        float distance;
        uint32_t from, to;
        int32_t result;
    };
    // A `from` of 3 equals the number of checkpoints, so it names no interval and stands for a
    // racer not yet placed; arriving in interval 2 from there must not count as going back over
    // the line. Intervals are open below and closed above: 300 belongs to 0 to 300, and 500 to 300
    // to 700.
    const Step steps[] = {
        {950.0f, 3, 2, 0},  // placed: no crossing
        {20.0f, 2, 0, 1},   // over the start line forwards
        {950.0f, 0, 2, -1}, // and back
        {500.0f, 0, 1, 0},  // past a checkpoint
        {300.0f, 1, 0, 0},  // a checkpoint's own distance opens the interval before it
        {300.0f, 0, 0, 0},
        {1000.0f, 2, 2, 0}, // the lap's end is in the last interval
    };
    for (const Step& s : steps) {
        uint32_t current = s.from;
        EXPECT_EQ(m_circuit.CalcCurrentCheckpoint(s.distance, current), s.result) << s.distance << " from " << s.from;
        EXPECT_EQ(current, s.to) << s.distance << " from " << s.from;
    }
}

// The entries 300 and 700 are still in the array but lie past the count, so they must be ignored.
// Distance 0 is the edge case: it equals the one checkpoint's own distance, and with no interval
// before it, it must stay in interval 0 without counting a lap.
TEST_F(CheckpointTable, OneCheckpointHoldsEveryDistance)
{
    m_circuit.m_uNumCheckpoints = 1;
    for (const float d : {0.0f, 300.0f, 999.0f}) {
        uint32_t current = 0;
        EXPECT_EQ(m_circuit.CalcCurrentCheckpoint(d, current), 0);
        EXPECT_EQ(current, 0u);
    }
}

// The inputs are ones that have an effect on a looping circuit: 20 from checkpoint 2 would move to
// 0 and count a lap, and the step from 290 to 310 would give 0.5. Here the index stays as it was
// and the fraction is the whole step, 1.
TEST_F(CheckpointTable, APointToPointCircuitCountsNothing)
{
    m_circuit.m_eCircuitType = Circuit::CIRCUIT_POINT_TO_POINT;
    uint32_t current = 2;
    EXPECT_EQ(m_circuit.CalcCurrentCheckpoint(20.0f, current), 0);
    EXPECT_EQ(current, 2u);
    EXPECT_EQ(m_circuit.CalcSubFrameDeltaForCheckpointCrossing(290.0f, 310.0f, 1), 1.0f);
}

TEST_F(CheckpointTable, TheCrossingFractionOfAStep)
{
    // `fraction` is the part of the step from `prev` to `cur` that was covered when the checkpoint
    // was reached.
    struct Case {
        float prev, cur;
        uint32_t checkpoint;
        float fraction;
    };
    // Moves checkpoint 0 past the start line, so that the wrapped step has to add up both sides of
    // it. From 900 it is 100 to the lap's end and 10 more to the checkpoint, 110 in all, out of a
    // step of 100 + 20 = 120.
    m_circuit.m_afCheckpoints[0] = 10.0f;
    const Case cases[] = {
        {900.0f, 20.0f, 0, 110.0f / 120.0f}, // across the lap's end
        {290.0f, 310.0f, 1, 0.5f},
        {400.0f, 400.0f, 1, 1.0f}, // no movement
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m_circuit.CalcSubFrameDeltaForCheckpointCrossing(c.prev, c.cur, c.checkpoint), c.fraction)
            << c.prev << " to " << c.cur;
}

// The markers of a ring of 40 points; the start line at point 0.
std::string RingWithMarkers(const std::string& markers)
{
    // The start line is written first and so is marker 0; the markers passed in are numbered from
    // 1 in the order of their text.
    return RingDescription(40, "marker START_LINE at=0\n" + markers);
}

// `marker` is a position in the navigation's marker array, which keeps the order of the
// description and not the order round the track. It is not checked against the array's size.
float MarkerDistance(const Navigation& nav, int marker)
{
    return nav.m_aTrackMarkers.get()[marker].m_fTrackDist;
}

// The markers are given out of track order, with one lying before the start line. Point 5 must
// come last, because from point 10 it is reached only after 20, 30 and the lap's end. The table
// keeps each marker's own track distance, so the values drop at that wrap instead of rising
// throughout.
TEST_F(CircuitTest, CheckpointsBeginAtTheStartLineAndRunRoundTheLap)
{
    m_setup.SetTrackName("ring");
    SetUpOn(RingDescription(40, "marker CHECKPOINT at=30\nmarker START_LINE at=10\nmarker CHECKPOINT at=20\n"
                                "marker CHECKPOINT at=5\n"));
    const Navigation& nav = *m_circuit->GetNavigation();
    ASSERT_EQ(m_circuit->m_uNumCheckpoints, 4u);
    EXPECT_EQ(m_circuit->m_eCircuitType, Circuit::CIRCUIT_LOOPING);
    const int order[] = {1, 2, 0, 3}; // the markers at points 10, 20, 30 and 5
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_circuit->m_afCheckpoints[i], MarkerDistance(nav, order[i])) << i;
    const NavTrackMarker* start = nav.FindTrackMarker(NavTrackMarker::START_LINE);
    EXPECT_EQ(m_circuit->m_vStartPos, start->m_vPos.Get());
    EXPECT_EQ(m_circuit->m_vStartDir, start->m_vDir.Get());
}

// A start line with one checkpoint, or two checkpoints without a start line, leaves the table
// empty. In the last case the finish line takes a place of its own: start, two checkpoints and
// finish make 4.
TEST_F(CircuitTest, TooFewMarkersGiveNoCheckpointsAndAFinishLineMakesAPointToPointCircuit)
{
    struct Case {
        const char* what;
        std::string markers;
        uint32_t checkpoints;
        Circuit::eCircuitType type;
    };
    const Case cases[] = {
        {"one checkpoint", "marker START_LINE at=0\nmarker CHECKPOINT at=20\n", 0, Circuit::CIRCUIT_LOOPING},
        {"no start line", "marker CHECKPOINT at=10\nmarker CHECKPOINT at=20\n", 0, Circuit::CIRCUIT_LOOPING},
        {"a finish line",
         "marker START_LINE at=0\nmarker CHECKPOINT at=10\nmarker CHECKPOINT at=20\nmarker FINISH_LINE at=39\n", 4,
         Circuit::CIRCUIT_POINT_TO_POINT},
    };
    m_setup.SetTrackName("ring");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in every round, as the Cleanup(false) that ends the round before has dropped the
        // track setup.
        m_circuit->Configure(&m_setup);
        SetUpOn(RingDescription(40, c.markers));
        EXPECT_EQ(m_circuit->m_uNumCheckpoints, c.checkpoints);
        EXPECT_EQ(m_circuit->m_eCircuitType, c.type);
        m_circuit->Cleanup(false);
    }
}

// The table holds the start line and 15 markers; the rest are left out,
// and said so.
TEST_F(CircuitTest, MoreThanFifteenMarkersAreCutToSixteenDistances)
{
    std::string markers;
    for (int at = 20; at >= 1; --at) // marker order differs from track order
        markers += "marker CHECKPOINT at=" + std::to_string(at) + "\n";
    m_setup.SetTrackName("ring");
    // The capture has to exist before the set-up runs, since the message is written during it.
    TTYCapture tty(tty::kGame);
    SetUpOn(RingWithMarkers(markers));
    EXPECT_NE(tty.Take().find("Circuit: 5 finish and checkpoint markers past the first 15 are not used\n"),
              std::string::npos);
    ASSERT_EQ(m_circuit->m_uNumCheckpoints, Circuit::kMaxCheckpoints);
    // Marker m lies at point 21 - m, so the first 15 checkpoint markers cover points 20 down to 6,
    // and points 5 to 1 are lost. Sorted by distance, entry 1 is marker 15 at point 6 and entry 15
    // is marker 1 at point 20. This shows that the cut is made in marker order, before the sort;
    // sorting first would have kept points 1 to 15.
    const Navigation& nav = *m_circuit->GetNavigation();
    EXPECT_EQ(m_circuit->m_afCheckpoints[0], MarkerDistance(nav, 0));
    for (int i = 1; i < 16; ++i) // the first 15 in marker order, at points 20 down to 6
        EXPECT_EQ(m_circuit->m_afCheckpoints[i], MarkerDistance(nav, 16 - i)) << i;
}

// ---- Navigation and the fall-out level ------------------------------------

TEST_F(CircuitTest, TheFallOutLevelComesFromTheNavigationFoundByTheTracksName)
{
    m_setup.SetTrackName("ring");
    TTYCapture tty(tty::kGame);
    // Found under the track's own name, on a track high above the sea.
    SetUpOn(RingDescription(12, "navdata ring.NavData\n", 2000.0f));
    const std::string text = tty.Take();
    const Navigation* nav = m_circuit->GetNavigation();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(Navigation::s_pNavigation, nav);
    // The fall-out level lies 1000 below the track's lowest point. At a height of 2000 that gives
    // 1000, which cannot be mistaken for the -999 used when there is no navigation.
    EXPECT_EQ(nav->m_fLowestPoint, 2000.0f);
    EXPECT_EQ(Navigation::ms_fFallOutMapLevel, 1000.0f);
    char loaded[80];
    std::snprintf(loaded, sizeof loaded, "Navigation data loaded - 0x%8.8x - 1 racing lines\n", ToArenaAddress(nav));
    EXPECT_NE(text.find(loaded), std::string::npos) << text;
    // Missing collision data is logged, but does not stop the set-up from going on to the
    // navigation.
    EXPECT_NE(text.find("ERROR: Collision not data found!!!\n"), std::string::npos) << text;

    // Set up again on the same load: the fix-up ran once, the navigation is
    // made current all the same.
    m_circuit->Cleanup(false);
    EXPECT_EQ(Navigation::s_pNavigation, nullptr);
    m_circuit->Configure(&m_setup);
    m_circuit->Setup(false);
    EXPECT_EQ(Navigation::s_pNavigation, nav);
    EXPECT_EQ(Navigation::ms_fFallOutMapLevel, 1000.0f);
}

// A track without navigation data fails the set-up: the race would have no
// checkpoints, laps or respots.
TEST_F(CircuitTest, WithoutNavigationTheFallOutLevelIsMinus999AndTheSetUpFails)
{
    m_setup.SetTrackName("ring");
    TTYCapture tty(tty::kGame);
    // The navigation is stored under a name that matches neither the generic "track" nor the
    // track's own "ring". The collision data has its expected name, so the navigation is what the
    // set-up lacks.
    SetUpOn(RingDescription(12, "navdata elsewhere.NavData\ncollision track.CollisionData\n"));
    EXPECT_NE(tty.Take().find("ERROR: Navigation data not found!!!\n"), std::string::npos);
    EXPECT_EQ(m_circuit->GetNavigation(), nullptr);
    EXPECT_EQ(Navigation::ms_fFallOutMapLevel, -999.0f);
    EXPECT_EQ(m_circuit->m_uNumCheckpoints, 0u);
    ASSERT_FALSE(m_circuit->IsSetupValid());
    EXPECT_STREQ(m_circuit->GetSetupFault(), "it has no navigation data (track.NavData or ring.NavData)");
}

// ---- The collision mesh in pieces -----------------------------------------

// A track file of a forest and a hand-made collision mesh: a root box of
// 10 m whose children in slots 1 and 6 are leaves of the given triangle
// counts (runs of one triangle), at layout version `version`.
std::unique_ptr<LinkedFile> LinkSplitMesh(uint32_t left, uint32_t right, uint32_t version = 0x00010002u)
{
    // The forest library's graphics data comes out in a buffer of its own, which the linked file
    // takes beside the chunk bytes. No navigation is put in the file, so a set-up on it does not
    // end valid even when the mesh is accepted; tests of the pieces therefore look at the
    // collision objects and not at IsSetupValid.
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    EXPECT_TRUE(model::ParseModelText("forest track.Forest\ntree track\n", forests, error)) << error;
    std::vector<uint8_t> graphics;
    ViffFileWriter file;
    file.AddChunk(ChunkId("FORE"), model::BuildForestLibrary(forests, &graphics));

    CollisionMeshImageParts parts;
    parts.name = "track.CollisionData";
    parts.version = version;
    parts.lo = {0, 0, 0};
    parts.hi = {10, 10, 10};
    // One triangle reaching into both leaves' octants.
    parts.vertices = {{6, 1, 1, 0}, {1, 6, 6, 0}, {6, 6, 6, 0}};
    parts.triangles = {{{0, 1, 2}, 0x0001, Hash("road")}};
    // The unit normal of the triangle above: its edges from vertex 0 are (-5, 5, 5) and (0, 5, 5),
    // whose cross product (0, 25, -25) scales to this. It has to change with the vertices.
    parts.normals = {{0, 0.70710678f, -0.70710678f, 0}};
    // `children` holds positions in the node list, here 1 and 2, at the octant slots 1 and 6. Each
    // leaf owns a run of the index list: `a` has the first `left` entries and `b` starts where
    // those end.
    CollisionMeshImageParts::Node root, a, b;
    root.children[1] = 1;
    root.children[6] = 2;
    a.numTriangles = left;
    b.numTriangles = right;
    b.base = left;
    parts.nodes = {root, a, b};
    // Every index names triangle 0, so a leaf can reach a count in the thousands while the mesh
    // stores one triangle.
    parts.indices.assign(left + right, 0);
    file.AddChunk(ChunkId("COLI"), WriteCollisionMeshImage(parts));
    return std::make_unique<LinkedFile>(file.Bytes(), graphics);
}

// Exact comparison is sound for the boxes used here: their corners are 0, 5 and 10, and a float
// holds these and the halving of 10 exactly.
void ExpectBox(const Aabb& box, const KoVector3& lo, const KoVector3& hi)
{
    EXPECT_EQ(box.m_vMins.x, lo.x);
    EXPECT_EQ(box.m_vMins.y, lo.y);
    EXPECT_EQ(box.m_vMins.z, lo.z);
    EXPECT_EQ(box.m_vMaxs.x, hi.x);
    EXPECT_EQ(box.m_vMaxs.y, hi.y);
    EXPECT_EQ(box.m_vMaxs.z, hi.z);
}

// Only for index 1 and up. Object 0 has the shape of the whole mesh, an EmCollShapeMesh, and the
// unchecked cast would be wrong for it.
const BktCollShapeMeshNode& NodeShape(const Circuit& circuit, int index)
{
    return *static_cast<const BktCollShapeMeshNode*>(circuit.GetCollisionObjectFromIndex(index)->m_pShape);
}

// 2000 + 2000 is exactly the limit, so the root itself becomes the one piece and keeps the full
// box.
TEST_F(CircuitTest, ASubtreeOfAtMost4000TrianglesIsOneCollisionObject)
{
    m_track = LinkSplitMesh(2000, 2000);
    TTYCapture tty(tty::kGame);
    m_circuit->Setup(false);
    const std::string text = tty.Take();
    EXPECT_NE(text.find("Circuit: 4000 collision triangles.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Circuit: added 1 collision objects.\n"), std::string::npos) << text;
    // One more than the log line says: object 0 is the whole mesh, and the log counts the pieces
    // alone.
    ASSERT_EQ(m_circuit->m_uEmCollisionObjectNum, 2u);
    const auto& whole = *static_cast<const EmCollShapeMesh*>(m_circuit->GetCollisionObjectFromIndex(0)->m_pShape);
    EXPECT_TRUE(whole.m_bDisableMeshCollisions) << "only the pieces collide";
    EXPECT_TRUE(m_circuit->GetCollisionObjectFromIndex(0)->GetDebugRender());
    const BktCollShapeMeshNode& piece = NodeShape(*m_circuit, 1);
    EXPECT_EQ(piece.m_node, whole.GetRootNode());
    ExpectBox(piece.m_nodeAabb, KoVector3(0, 0, 0), KoVector3(10, 10, 10));
    EXPECT_EQ(m_circuit->GetCollisionObjectFromIndex(1)->m_pWorld, &m_world);
}

// One triangle over the limit at the root, while each leaf is within it. The pieces follow slot
// order, slot 1 before slot 6, and each box is the root's box halved at 5 on every axis.
TEST_F(CircuitTest, ALargerSubtreeSplitsIntoItsChildrensOctants)
{
    m_track = LinkSplitMesh(2000, 2001);
    TTYCapture tty(tty::kGame);
    m_circuit->Setup(false);
    const std::string text = tty.Take();
    EXPECT_NE(text.find("Circuit: 4001 collision triangles.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Circuit: added 2 collision objects.\n"), std::string::npos) << text;
    ASSERT_EQ(m_circuit->m_uEmCollisionObjectNum, 3u);
    const auto& whole = *static_cast<const EmCollShapeMesh*>(m_circuit->GetCollisionObjectFromIndex(0)->m_pShape);
    // Slot 1: the upper half in x; slot 6: the upper halves in y and z.
    EXPECT_EQ(NodeShape(*m_circuit, 1).m_node, &whole.GetRootNode()[1]);
    ExpectBox(NodeShape(*m_circuit, 1).m_nodeAabb, KoVector3(5, 0, 0), KoVector3(10, 5, 5));
    EXPECT_EQ(NodeShape(*m_circuit, 2).m_node, &whole.GetRootNode()[2]);
    ExpectBox(NodeShape(*m_circuit, 2).m_nodeAabb, KoVector3(0, 5, 5), KoVector3(5, 10, 10));
}

// The leaves are tiny, so the version is what gets the mesh refused. The refusal ends the set-up
// before the navigation is looked for, which is why the fault speaks of the layout and not of the
// missing navigation.
TEST_F(CircuitTest, ACollisionMeshOfAnotherLayoutFailsTheSetUp)
{
    m_track = LinkSplitMesh(3, 3, 0x00010001u);
    TTYCapture tty(tty::kGame);
    m_circuit->Setup(false);
    EXPECT_NE(tty.Take().find("Incorrect collision data version - you probably need new data\n"), std::string::npos);
    ASSERT_FALSE(m_circuit->IsSetupValid());
    EXPECT_NE(std::string(m_circuit->GetSetupFault()).find("layout version 0x00010001"), std::string::npos)
        << m_circuit->GetSetupFault();
    EXPECT_EQ(m_circuit->m_pCollisionData, nullptr);
    EXPECT_EQ(m_circuit->GetNavigation(), nullptr) << "the set-up went no further";

    // The next set-up starts afresh: its mesh is taken, and what it lacks
    // is the navigation.
    m_circuit->Cleanup(false);
    // Frees the old file before the new one is linked; a plain assignment would build the new file
    // while the old one still existed. It must follow Cleanup, as the circuit's pieces point at
    // nodes inside the linked mesh.
    m_track.reset();
    m_track = LinkSplitMesh(3, 3);
    m_circuit->Configure(&m_setup);
    m_circuit->Setup(false);
    ASSERT_FALSE(m_circuit->IsSetupValid());
    // `rfind` with position 0 can match only at the very start, so this checks that the fault
    // begins with the text.
    EXPECT_EQ(std::string(m_circuit->GetSetupFault()).rfind("it has no navigation data", 0), 0u)
        << m_circuit->GetSetupFault();
    EXPECT_NE(m_circuit->m_pCollisionData, nullptr);
}

// The 3 objects are the whole mesh and its two pieces. Cleanup(true) leaves them in the world, and
// only Cleanup(false) takes them out, clears the active flag and lets go of the track setup.
TEST_F(CircuitTest, CleanUpTakesTheTrackOutOfTheWorld)
{
    m_track = LinkSplitMesh(2000, 2001);
    m_circuit->Setup(false);
    EXPECT_TRUE(m_circuit->GetFlag(CollidableBody::kIsStatic));
    EXPECT_TRUE(m_circuit->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(m_world.GetNumObjects(), 3u);
    m_circuit->Cleanup(true);
    EXPECT_EQ(m_world.GetNumObjects(), 3u) << "a restart keeps the track";
    m_circuit->Cleanup(false);
    EXPECT_EQ(m_world.GetNumObjects(), 0u);
    EXPECT_EQ(m_circuit->m_uEmCollisionObjectNum, 0u);
    EXPECT_FALSE(m_circuit->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(m_circuit->GetTrackSetup(), nullptr);
}

// ---- Post-effect presets and gravity ---------------------------------------

// The controllers' preset tables and a level profile, as the race would
// answer them.
class TestServices : public TrackGameServices {
public:
    // Registers itself as the game's services on construction and clears the registration at its
    // end, so one object of this class should live at a time.
    TestServices() { Set(this); }
    ~TestServices() override { Set(nullptr); }

    // Each list hands out the table, its capacity and a pointer to the count, through which the
    // circuit writes how many entries it filled. The bloom capacity is a variable so that a test
    // can make the table seem smaller than it is.
    PostEffectDefinitionList<BloomParameters> GetBloomDefinitions() override { return {bloom, bloomCapacity, &numBloom}; }
    PostEffectDefinitionList<FogParameters> GetFogDefinitions() override { return {fog, 4, &numFog}; }
    PostEffectDefinitionList<ExposureParameters> GetExposureDefinitions() override
    {
        return {exposure, 5, &numExposure};
    }
    // Writes both outputs even when it answers false, and by default they are 0. A caller that
    // used them without looking at the result would end up with no gravity, which the gravity test
    // would notice.
    bool GetLevelGravity(uint32_t trackNameHash, float& g, float& doubleG) const override
    {
        // Kept so that a test can check which track was asked for; it is mutable because this
        // method is const.
        askedFor = trackNameHash;
        g = gravity;
        doubleG = doubleGravity;
        return hasProfile;
    }

    PostEffectAttributeDefinition<BloomParameters> bloom[4];
    PostEffectAttributeDefinition<FogParameters> fog[4];
    PostEffectAttributeDefinition<ExposureParameters> exposure[5];
    uint32_t bloomCapacity = 4;
    uint32_t numBloom = 3, numFog = 3, numExposure = 3; // left over from a last race
    bool hasProfile = false;
    float gravity = 0.0f, doubleGravity = 0.0f;
    mutable uint32_t askedFor = 0;
};

class CircuitPresets : public CircuitTest {
protected:
    // Built after the CircuitTest base and destroyed before it, so the services are registered for
    // the test body but no longer when the base is torn down.
    TestServices m_services;
};

// Named slots are packed without gaps: bloom slots 1 and 3 become entries 0 and 1. The counts
// start at 3, so a set-up that added to them instead of starting from 0 would fail here.
TEST_F(CircuitPresets, NamedPresetsFillTheTablesInOrder)
{
    const std::string longName = "harbour_afternoon_with_sea_haze_and_a_low_sun"; // 45 characters
    m_setup.SetBloom_Name(1, longName.c_str());
    m_setup.SetBloom_InterpolationTime(1, 2.5f);
    m_setup.SetBloomParam(1, &BloomParameters::m_fLowerThreshold, 0.3f);
    m_setup.SetBloom_Name(3, "dusk");
    m_setup.SetFog_Name(0, "sea_mist");
    m_setup.SetFakeExposure_Name(0, "bright");
    m_setup.SetFakeExposure_Name(2, "bright"); // the same name again
    m_setup.SetFakeExposure_Name(3, "dark");
    m_circuit->Setup(true);

    ASSERT_EQ(m_services.numBloom, 2u);
    // The stored name is cut to 31 characters, "harbour_afternoon_with_sea_haze", while the hash
    // is taken before the cut. Long names that begin alike can still be told apart by their
    // hashes.
    EXPECT_EQ(std::string(m_services.bloom[0].m_name), longName.substr(0, 31));
    EXPECT_EQ(m_services.bloom[0].m_nameHash, Hash(longName.c_str())) << "the hash of the whole name";
    EXPECT_EQ(m_services.bloom[0].m_fInterpolationTime, 2.5f);
    EXPECT_EQ(m_services.bloom[0].m_data.m_fLowerThreshold, 0.3f);
    EXPECT_STREQ(m_services.bloom[1].m_name, "dusk");
    ASSERT_EQ(m_services.numFog, 1u);
    EXPECT_STREQ(m_services.fog[0].m_name, "sea_mist");
    ASSERT_EQ(m_services.numExposure, 2u) << "one exposure definition a name";
    EXPECT_STREQ(m_services.exposure[0].m_name, "bright");
    EXPECT_STREQ(m_services.exposure[1].m_name, "dark");
}

// Four names meet a table that admits two: b0 and b1 stay, and the count stops at the capacity.
// The array behind it really has 4 entries, so a set-up that ignored the capacity would show up as
// a wrong count.
TEST_F(CircuitPresets, AFullTableDropsTheRest)
{
    m_services.bloomCapacity = 2;
    for (uint32_t i = 0; i < 4; ++i)
        m_setup.SetBloom_Name(i, ("b" + std::to_string(i)).c_str());
    m_circuit->Setup(true);
    ASSERT_EQ(m_services.numBloom, 2u);
    EXPECT_STREQ(m_services.bloom[1].m_name, "b1");
}

// No preset is named, so each kind gets a single entry, which replaces the stale count of 3.
TEST_F(CircuitPresets, AKindWithoutNamedPresetsGetsDefault)
{
    m_circuit->Setup(true);
    ASSERT_EQ(m_services.numBloom, 1u);
    ASSERT_EQ(m_services.numFog, 1u);
    ASSERT_EQ(m_services.numExposure, 1u);
    for (const auto* d : {&m_services.bloom[0].m_name[0], &m_services.fog[0].m_name[0], &m_services.exposure[0].m_name[0]})
        EXPECT_STREQ(d, "Default");
    EXPECT_EQ(m_services.fog[0].m_nameHash, 0x72A0994Bu);
    EXPECT_EQ(m_services.fog[0].m_fInterpolationTime, 0.0f);
    // A sample of the defaults of each kind, compared exactly. Whoever changes a default has to
    // change it here too.
    const BloomParameters& bloom = m_services.bloom[0].m_data;
    EXPECT_EQ(bloom.m_vBrightFakeBloomBrightnessThreshold.w, 0.995f);
    EXPECT_EQ(bloom.m_vDimFakeBloomMultiplier.x, 0.067f);
    EXPECT_EQ(bloom.m_vBrightBloomPersistence.y, 0.125f);
    EXPECT_FALSE(bloom.m_bFakeBloom);
    const FogParameters& fog = m_services.fog[0].m_data;
    EXPECT_EQ(fog.m_endDistance, 1e14f);
    EXPECT_EQ(fog.m_endDensity, 1.0f);
    EXPECT_EQ(fog.m_farClipPlane, 10000.0f);
    const ExposureParameters& exposure = m_services.exposure[0].m_data;
    EXPECT_EQ(exposure.m_iLuminanceFifoLength, 16);
    EXPECT_EQ(exposure.m_fBrightToneMappingExposure, 1.575f);
    EXPECT_EQ(exposure.m_fDimLuminanceContributionWeight, 0.01f);
    EXPECT_EQ(exposure.m_fBrightMaxLuminanceContribution, 2.0f);
}

TEST_F(CircuitPresets, TheLevelProfileSetsTheGravityElseTheDefaultsStand)
{
    // Starts from a value that is not the default, so that the test can tell a set-up which
    // restores the defaults from one that leaves gravity alone.
    CollidableBody::SetGravity(9.0f);
    CollidableBody::SetDoubleGravity(9.0f);
    TTYCapture tty(tty::kGame);
    m_circuit->Setup(true);
    EXPECT_EQ(m_services.askedFor, Hash("harbour_easy"));
    EXPECT_EQ(CollidableBody::s_fGravityScale, CollidableBody::s_fDefaultGravity);
    EXPECT_EQ(CollidableBody::s_fDoubleGravityScale, CollidableBody::s_fDefaultDoubleGravity);
    EXPECT_NE(tty.Take().find("Level specific gravity - harbour_easy\nNot changed from default\n"), std::string::npos);

    m_services.hasProfile = true;
    m_services.gravity = 1.5f;
    m_services.doubleGravity = 4.0f;
    TTYCapture second(tty::kGame);
    m_circuit->Setup(true);
    EXPECT_EQ(CollidableBody::s_fGravityScale, 1.5f);
    EXPECT_EQ(CollidableBody::s_fDoubleGravityScale, 4.0f);
    EXPECT_NE(second.Take().find("Setting fGravity\t\t= 1.500\nSetting fDoubleGravity\t= 4.000\n"), std::string::npos);
    // The scales are static and would carry over into later tests. The checks above are EXPECTs,
    // which do not leave the function, so this runs even when one of them fails.
    CollidableBody::SetGravity(CollidableBody::s_fDefaultGravity);
    CollidableBody::SetDoubleGravity(CollidableBody::s_fDefaultDoubleGravity);
}

} // namespace

namespace {

// ---- The script and collision interface -------------------------------------

TEST(CircuitInterface, TheInfoKeyGivesTheSetUpsUniqueNameAndReactionsCollectTheirTypes)
{
    // Declared before the circuit, so it outlives it. The circuit is given its address and is
    // released from it at the end of the test.
    TrackSetup setup(Hash("harbour_easy"));
    setup.m_uUniqueObjectNameHash = 0x1234;
    Circuit circuit;
    circuit.Configure(&setup);
    const uint8_t types[] = {SCVT_UINT, SCVT_UINT};
    VrnScriptVM::VMStackElement values[2];
    values[0].valu = 0;
    VrnScriptVM_IndexFunctionArgs args;
    args.pArgTypes = types;
    args.pArgValues = values;
    args.noArgs = 2;
    // The key is the second argument. `args` points at this array, so changing the value is enough
    // for the next query. An unknown key such as 7 answers with the integer 0.
    values[1].valu = Circuit::kInfoUniqueObjectName;
    EXPECT_EQ(circuit.GetInfo(&args).get<unsigned int>(), 0x1234u);
    values[1].valu = 7;
    EXPECT_EQ(circuit.GetInfo(&args).get<int>(), 0);

    EmCollisionObjSetup mine(Hash("ground")), theirs(Hash("crate"));
    theirs.m_uPhysObjectType = 0x60000004u; // drivable and the 0x40000000 bit: not reported
    EmCollisionObject self(&mine), other(&theirs);
    EmCollisionResult result;
    circuit.EndLogic();
    circuit.CollisionResponseInitiated(&self, &other, true, KoVector3(0, 0, 0), KoVector3(0, 0, 0), result);
    // 0x60000004 without the bits 0x40000000 and 0x20000000 leaves 0x4. The types collected are
    // those of the other object, not of the circuit's own.
    EXPECT_EQ(circuit.m_uCollisionReactionsThisFrameFlag, 0x4u);
    circuit.Configure(nullptr);
}

} // namespace
