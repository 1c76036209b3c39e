/*
 * Follows a navigation blob from linking to use: linking checks the bytes, turns them to host
 * order and registers them by name, then the fix-up turns offsets into addresses, derives values
 * and makes the blob current. Most tests build a model of one small square track, change a field,
 * wrap it in a TestNav and read the records back. Linking has to come before the fix-up, and both
 * work in place on the TestNav's own bytes. The current navigation and the registry are shared by
 * all tests, so each TestNav gives up its entries when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "NavTestTrack.h"
#include "TTYCapture.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "platform/os/HostArena.h"
#include "resources/formats/KViffLoader.h"
#include "track/circuit/TrackChunkHandlers.h"

namespace {

// The output type on which the fix-up and the target-speed reader print their warnings; refusals
// at link time are captured on another one.
constexpr uint32_t kNavTTY = 0x10;

// A closed square with 50 m sides and a road 10 m wide. Tests index the markers in the order
// written here: 0 is the start line, 1 the jump start, 2 the jump end and 3 the grid slot. The
// jump start's link=2 is such an index, not a point.
const std::string kSquareTrack = "track square\n"
                            "line\n"
                            "marker START_LINE at=0\n"
                            "marker JUMP_START at=1 link=2\n"
                            "marker JUMP_END at=2\n"
                            "marker GRIDPOSITION at=0 value=1 ahead=2\n"
                            "traffic across=0.25\n"
                            "spawn at=1\n"
                            "point 0 0 0 width=10\n"
                            "point 50 0 0\n"
                            "point 50 0 50\n"
                            "point 0 0 50\n";

// The range is half-open: the address just past the last byte counts as outside.
bool Inside(TestNav& t, const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= t.Bytes().data() && b < t.Bytes().data() + t.Bytes().size();
}

// Checks the references by comparing addresses between records, which catches a pointer that lands
// inside the blob but on the wrong record.
TEST(NavigationDataTest, LinkRegistersTheBlobAndFixUpTurnsRefsIntoAddresses)
{
    const NavModel model = ModelOf(kSquareTrack);
    TestNav t(model);
    // Registration belongs to linking, so the lookup has to work before the fix-up has run.
    EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), t.Nav());
    EXPECT_EQ(g_navigationDataManager.Find("other.NavData"), nullptr);
    EXPECT_EQ(t.Nav()->m_uiVersion, 8u); // the header reads in host order once linked
    EXPECT_EQ(t.Nav()->m_uiWaypoints, 4u);

    Navigation* nav = t.FixUp();
    ASSERT_EQ(nav, t.Nav());
    EXPECT_EQ(nav->m_bRemapped, 1u);
    NavWaypoint* wp = nav->m_aWaypoints.get();
    ASSERT_TRUE(Inside(t, wp));
    // The track is a ring, so waypoint i's first outgoing link ends at (i + 1) % 4 and link 3
    // leads from waypoint 3 back to 0. The same link must also turn up as the incoming link of its
    // end waypoint and as the link of racing-line segment i.
    for (uint32_t i = 0; i < 4; ++i) {
        const NavWaypointLink& link = wp[i].m_pFromLinks.get()[0];
        EXPECT_EQ(link.m_pFrom.get(), &wp[i]);
        EXPECT_EQ(link.m_pTo.get(), &wp[(i + 1) % 4]);
        EXPECT_EQ(wp[(i + 1) % 4].m_ppToLinks.get()[0].get(), &link);
        EXPECT_EQ(wp[i].m_fTargetSpeed, 1.0f);
        EXPECT_EQ(link.m_aRacingLines.get()[0].m_pRacingLine.get(), &nav->m_aRacingLines.get()[0]);
        EXPECT_EQ(link.m_aRacingLines.get()[0].m_iSegIndex, static_cast<int32_t>(i));
        ExpectNear(link.m_avCrossSection.get()[0].Get(), model.links[i].left);
        EXPECT_EQ(link.m_pSpatialGroup.get(), &nav->m_aSpatialGroups.get()[0]);
        EXPECT_EQ(nav->m_aRacingLines.get()[0].m_aSegments.get()[i].m_pLink.get(), &link);
    }
    // Null refs stay null: the road's open side edges and an unlinked marker.
    EXPECT_FALSE(nav->m_aTris.get()[0].m_apLinks[1]);
    // Triangles 0 and 1 share an edge across the road, while edge 1 of triangle 0 lies on the
    // road's side and has no neighbour.
    EXPECT_EQ(nav->m_aTris.get()[0].m_apLinks[2].get(), &nav->m_aTris.get()[1]);
    EXPECT_EQ(nav->m_aTris.get()[0].m_apVerts[1].get(), &nav->m_avVerts.get()[1]);
    EXPECT_FALSE(nav->m_aTrackMarkers.get()[0].m_pLinkedTrackMarker);
    EXPECT_EQ(nav->m_aTrackMarkers.get()[1].m_pLinkedTrackMarker.get(), &nav->m_aTrackMarkers.get()[2]);
    // The jump start was placed at point 1, so the search from waypoint 1 must yield marker 1
    // itself and not a copy.
    EXPECT_EQ(wp[1].FindTrackMarker(NavTrackMarker::JUMP_START), &nav->m_aTrackMarkers.get()[1]);
    EXPECT_EQ(nav->m_aTrafficSpawn.get()[0].m_pRoute.get(), &nav->m_aTrafficRoutes.get()[0]);
    // The square fits in a single spatial group, which therefore holds all four links.
    EXPECT_EQ(nav->m_aSpatialGroups.get()[0].m_uiWaypointLinks, 4u);
}

// Adding the base address to a reference twice would send it out of the blob, so a blob already
// marked as remapped must be left alone.
TEST(NavigationDataTest, ASecondFixUpChangesNothingAndDoesNotMakeTheBlobCurrent)
{
    TestNav t(ModelOf(kSquareTrack));
    t.FixUp();
    const std::vector<uint8_t> once = t.Bytes();
    // Cleared so that the null returned by the second fix-up shows it did not set the current
    // navigation again.
    Navigation::SetNavigation(nullptr);
    EXPECT_EQ(t.FixUp(), nullptr);
    EXPECT_EQ(t.Bytes(), once);
}

// Tries the versions on either side of 8, the one accepted. Linking still registers such a blob;
// the fix-up is what turns it down.
TEST(NavigationDataTest, ABlobOfAnotherVersionWarnsAndLeavesNoNavigation)
{
    for (uint32_t version : {7u, 9u}) {
        NavModel model = ModelOf(kSquareTrack);
        model.version = version;
        TestNav t(model);
        ASSERT_EQ(g_navigationDataManager.Find("track.NavData"), t.Nav()) << version;
        // Made current by hand first, so the null result below shows that the fix-up clears the
        // current navigation and does not merely leave it unset.
        Navigation::SetNavigation(t.Nav());
        TTYCapture capture(kNavTTY);
        EXPECT_EQ(t.FixUp(), nullptr);
        const std::string log = capture.Take();
        EXPECT_EQ(CountOf(log, std::string(80, '*') + "\n"), 2) << log;
        EXPECT_NE(log.find("*** WARNING *** Navigation data is old. Please rebuild this level\n"), std::string::npos);
        EXPECT_EQ(t.Nav()->m_aWaypoints.Address(), t.Layout().waypoints[0]) << "refs stay offsets";
        // The blob is marked as remapped although its references are still offsets, so this flag
        // alone does not prove that they can be followed.
        EXPECT_EQ(t.Nav()->m_bRemapped, 1u);
    }
}

// The fall-out level lies 1000 below the lowest point: -20 gives -1020 and 5 gives -995. A highest
// point of 0 is replaced by 10000, while 42.5 is kept.
TEST(NavigationDataTest, FixUpDerivesRouteDistancesHeightsAndTheFallOutLevel)
{
    struct Case {
        float lowest, highest, fallOut, highestAfter;
    };
    for (const Case& c : {Case{-20.0f, 0.0f, -1020.0f, 10000.0f}, Case{5.0f, 42.5f, -995.0f, 42.5f}}) {
        NavModel model = ModelOf(kSquareTrack);
        model.lowest = c.lowest;
        model.highest = c.highest;
        // A node's distance is the sum of the lengths before it, so lengths 5, 7 and 3 give 0, 5
        // and 12. The last length enters none of them.
        model.routes[0].nodes.resize(3);
        model.routes[0].nodes[0].length = 5.0f;
        model.routes[0].nodes[1].length = 7.0f;
        model.routes[0].nodes[2].length = 3.0f;
        TestNav t(model);
        Navigation* nav = t.FixUp();
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(Navigation::ms_fFallOutMapLevel, c.fallOut);
        EXPECT_EQ(nav->m_fHighestPoint, c.highestAfter);
        const NavTrafficRouteNode* nodes = nav->m_aTrafficRoutes.get()[0].m_aNodes.get();
        EXPECT_EQ(nodes[0].m_fDistToHere, 0.0f);
        EXPECT_EQ(nodes[1].m_fDistToHere, 5.0f);
        EXPECT_EQ(nodes[2].m_fDistToHere, 12.0f);
    }
}

// A line of racing points along +Z (left is +X, up x forward), with the
// stored turn types deliberately wrong.
NavModel LineModel(const std::vector<Vec3>& racing)
{
    NavModel m = ModelOf(kSquareTrack);
    NavModel::Line& line = m.lines[0];
    line.segments.resize(racing.size());
    for (size_t i = 0; i < racing.size(); ++i) {
        line.segments[i].racing = racing[i];
        // Lies outside the valid types 0 to 2, so a segment that the fix-up passes over shows up
        // in the test.
        line.segments[i].turnType = 7;
        // A line may have more or fewer segments than the square has links; the remainder keeps
        // every index within the links.
        line.segments[i].link = static_cast<int>(i % m.links.size());
    }
    // The turn side is judged from the link's directions, so they are made the same everywhere and
    // only the racing points decide the result.
    for (NavModel::Link& link : m.links) { // every link faces +Z with its left edge at +X
        link.planeNormal = {0.0f, 0.0f, 1.0f};
        link.crossSection = {{5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}};
    }
    return m;
}

TEST(NavigationDataTest, FixUpGivesEverySegmentItsTurnType)
{
    struct Case {
        const char* what;
        std::vector<Vec3> racing;
        uint32_t first; // turn type of segment 0
    };
    // Segment 0 starts at the origin heading along +Z with +X on its left. A point two segments
    // ahead at x = -5 therefore means a right turn, and one at x = 5 a left turn. Lines of one or
    // two segments have no separate point two ahead and count as straight.
    const Case cases[] = {
        {"straight on", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, NavRacingLineSeg::STRAIGHT},
        {"two ahead lies right", {{0, 0, 0}, {0, 0, 10}, {-5, 0, 20}}, NavRacingLineSeg::RIGHT},
        {"two ahead lies left", {{0, 0, 0}, {0, 0, 10}, {5, 0, 20}}, NavRacingLineSeg::LEFT},
        {"one segment", {{0, 0, 0}}, NavRacingLineSeg::STRAIGHT},
        {"two segments", {{0, 0, 0}, {0, 0, 10}}, NavRacingLineSeg::STRAIGHT},
    };
    for (const Case& c : cases) {
        TestNav t(LineModel(c.racing));
        Navigation* nav = t.FixUp();
        ASSERT_NE(nav, nullptr) << c.what;
        const NavRacingLine& line = nav->m_aRacingLines.get()[0];
        EXPECT_EQ(line.m_aSegments.get()[0].m_eTurnType, c.first) << c.what;
        // Near the end of a line the look ahead wraps to its start, so the later segments are only
        // required to have lost the stored 7 for a valid type.
        for (int s = 0; s < line.m_iSegments; ++s)
            EXPECT_LE(line.m_aSegments.get()[s].m_eTurnType, 2u) << c.what << " segment " << s;
    }
}

// The sample position runs from 0 at the first point to 1 at the last, whatever the number of
// points.
TEST(NavigationDataTest, CrossSectionsSampleThroughTheirPoints)
{
    NavModel m = ModelOf(kSquareTrack);
    // The points lie on y = x * x with x from 0 to 4. Five points make four pieces, so 0.5 falls
    // exactly on the third point, (2, 4, 0), and the test can ask for it without tolerance.
    m.links[0].crossSection = {{0, 0, 0}, {1, 1, 0}, {2, 4, 0}, {3, 9, 0}, {4, 16, 0}};
    // Far from every waypoint, so returning this lone point in place of the start waypoint would
    // fail the test.
    m.links[1].crossSection = {{7, 7, 7}};
    m.links[2].crossSection.clear();
    TestNav t(m);
    Navigation* nav = t.FixUp();
    ASSERT_NE(nav, nullptr);
    const NavWaypoint* wp = nav->m_aWaypoints.get();
    const NavWaypointLink& five = wp[0].m_pFromLinks.get()[0];
    ExpectNear(five.SampleCrossSection(1.0f), Vec3{4, 16, 0}, 0.0f);
    ExpectNear(five.SampleCrossSection(0.5f), Vec3{2, 4, 0}, 0.0f);
    ExpectNear(five.SampleCrossSection(0.0f), Vec3{0, 0, 0}, 0.0f);
    // The position is not clamped at 0: going below it moves x past the first point to the
    // negative side.
    const KoVector3 before = five.SampleCrossSection(-0.1f); // extrapolates the first piece
    EXPECT_LT(before.x, 0.0f);
    for (int i : {1, 2}) { // one point, or none: the start waypoint
        const NavWaypointLink& link = wp[i].m_pFromLinks.get()[0];
        ExpectNear(link.SampleCrossSection(0.3f), wp[i].m_vPos.Get(), 0.0f);
    }
}

// Writes each speed with two decimals by cutting the text after four characters, which truncates
// and does not round. It suits values below 10, and lets one string comparison cover all waypoints
// in array order.
std::string Speeds(Navigation* nav)
{
    std::string s;
    for (uint32_t i = 0; i < nav->m_uiWaypoints; ++i)
        s += std::to_string(nav->m_aWaypoints.get()[i].m_fTargetSpeed).substr(0, 4) + " ";
    return s;
}

// The text gives percentages and the waypoints hold fractions, so 55 is stored as 0.55. Each call
// first puts all speeds back to 1.0, even for an empty text; the 0.5 set before each run would
// otherwise show up in the fourth column.
TEST(NavigationDataTest, TargetSpeedTextSetsPercentagesAndReportsWhatItSkips)
{
    struct Case {
        const char* what;
        std::string text;
        const char* speeds;
        const char* warning; // in the log, or null for a quiet run
    };
    const std::string longName(80, 'w');
    // Names match in either letter case, and a later line for the same name overrides an earlier
    // one, so 30 then 40 leaves 0.40. A line that does not scan is dropped without a word and
    // reading goes on with the next; the last line counts even without a line end. Text made only
    // of blanks warns, while text of length zero stays quiet.
    const Case cases[] = {
        {"other letter case", "WAYPOINT_0_1 55\n", "1.00 0.55 1.00 1.00 ", nullptr},
        {"out of range", "waypoint_0_1 150\n", "1.00 1.00 1.00 1.00 ",
         "WARNING - Way-point waypoint_0_1 target speed of 150.000000 is out of the range 0...1\n"},
        {"unknown name", "waypoint_9_9 50\n", "1.00 1.00 1.00 1.00 ",
         "WARNING - Way-point waypoint_9_9 not found in level when loading in track speed data\n"},
        {"blanks only", " \t\r\n\n  \n", "1.00 1.00 1.00 1.00 ", "WARNING - Empty file speeds.txt\n"},
        {"empty", "", "1.00 1.00 1.00 1.00 ", nullptr},
        {"lines that do not scan", "waypoint_0_0\nwaypoint_0_1 fast\n\r\n  waypoint_0_2\t25\r\nwaypoint_0_3 0",
         "1.00 1.00 0.25 0.00 ", nullptr},
        {"a name past 63 characters", longName + " 50\nwaypoint_0_0 10\n", "0.10 1.00 1.00 1.00 ", nullptr},
        {"the first of duplicate names", "waypoint_0_2 30\nwaypoint_0_2 40\n", "1.00 1.00 0.40 1.00 ", nullptr},
    };
    TestNav t(ModelOf(kSquareTrack));
    Navigation* nav = t.FixUp();
    ASSERT_NE(nav, nullptr);
    for (const Case& c : cases) {
        nav->m_aWaypoints.get()[3].m_fTargetSpeed = 0.5f; // each run starts from 1.0 everywhere
        TTYCapture capture(kNavTTY);
        nav->ApplyTargetSpeeds(c.text.c_str(), c.text.size(), "speeds.txt");
        const std::string log = capture.Take();
        EXPECT_EQ(Speeds(nav), c.speeds) << c.what;
        if (c.warning == nullptr)
            EXPECT_EQ(log, "") << c.what;
        else
            EXPECT_NE(log.find(c.warning), std::string::npos) << c.what << ": " << log;
    }

    // Here the waypoints share the name, not the lines: waypoints 2 and 3 are both waypoint_0_2,
    // and one line sets only the first of them.
    NavModel twins = ModelOf(kSquareTrack);
    twins.waypoints[3].name = "waypoint_0_2";
    TestNav d(twins);
    Navigation* dup = d.FixUp();
    const std::string text = "waypoint_0_2 30\n";
    dup->ApplyTargetSpeeds(text.c_str(), text.size(), "speeds.txt");
    EXPECT_EQ(Speeds(dup), "1.00 1.00 0.30 1.00 ") << "the first waypoint of the name in array order";
}

// The names are equal but the blobs are separate memory, so the lookup's address tells which of
// the two is registered.
TEST(NavigationDataTest, TheRegistryKeepsTheFirstBlobOfANameAndDropsOnlyAnUnlinkedBlobsOwnEntry)
{
    // Held by pointer so that it can be unlinked in the middle of the test, after the second blob
    // has come and gone.
    auto first = std::make_unique<TestNav>(ModelOf(kSquareTrack));
    {
        // Linking under a taken name leaves the entry as it is. When this blob goes, its unlink
        // must compare addresses and not just names, or it would remove the first blob's entry.
        TestNav second(ModelOf(kSquareTrack));
        EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), first->Nav());
    }
    EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), first->Nav()) << "unlinking the second kept the first";
    first.reset();
    EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), nullptr);
}

// One corruption of a valid blob: a field's new big-endian value.
struct Corruption {
    const char* what;
    // Gets the blob in file byte order, before any linking, and the layout with the byte offsets
    // of its records. It may also change the blob's size.
    std::function<void(std::vector<uint8_t>&, const NavBlobLayout&)> apply;
};

// Stores big-endian because the blob has not been linked yet; a host-order write would put a
// different value into the field on a little-endian machine.
void Put(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { StoreBE32(&b[at], v); }
void PutF(std::vector<uint8_t>& b, uint32_t at, float v) { StoreBEFloat(&b[at], v); }

// Each case breaks one rule of a blob that otherwise links, so the refusal can be put down to that
// rule. A refused blob must keep its bytes, stay out of the registry and leave a message.
TEST(NavigationDataTest, ABlobThatDoesNotHoldIsRefusedUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Corruption corruptions[] = {
        {"shorter than its header", [](auto& b, auto&) { b.resize(200); }},
        {"marked fixed up", [](auto& b, auto&) { Put(b, 0x08, 1); }},
        {"a lap of 0", [](auto& b, auto&) { PutF(b, 0x64, 0.0f); }},
        {"a negative lap", [](auto& b, auto&) { PutF(b, 0x64, -5.0f); }},
        {"a lap that is not a number", [nan](auto& b, auto&) { PutF(b, 0x64, nan); }},
        {"too many waypoints", [](auto& b, auto&) { Put(b, 0x18, 0x01000000); }},
        {"a waypoint array past the end", [](auto& b, auto&) { Put(b, 0x44, static_cast<uint32_t>(b.size()) - 8); }},
        {"a misaligned array", [](auto& b, auto& l) { Put(b, 0x44, l.waypoints[0] + 2); }},
        {"racing lines at offset 0", [](auto& b, auto&) { Put(b, 0x48, 0); }},
        {"a link starting inside a waypoint", [](auto& b, auto& l) { Put(b, l.links[0] + 0x78, l.waypoints[1] + 16); }},
        {"a link without an end", [](auto& b, auto& l) { Put(b, l.links[0] + 0x7C, 0); }},
        {"a segment on a waypoint", [](auto& b, auto& l) { Put(b, l.segments[0][0] + 0x28, l.waypoints[0]); }},
        {"a segment length that is not a number", [nan](auto& b, auto& l) { PutF(b, l.segments[0][1] + 0x2C, nan); }},
        {"a negative segment length", [](auto& b, auto& l) { PutF(b, l.segments[0][1] + 0x2C, -1.0f); }},
        {"a segment index past the line", [](auto& b, auto& l) { Put(b, l.lineRefs[2] + 4, 4); }},
        {"a line without segments", [](auto& b, auto& l) { Put(b, l.lines[0], 0); }},
        {"a name without its end", [](auto& b, auto& l) { std::memset(&b[l.waypoints[2] + 0x30], 'a', 64); }},
        {"a marker text without its end", [](auto& b, auto& l) { std::memset(&b[l.markers[0] + 0x50], 'a', 16); }},
        {"a cross-section over the waypoints", [](auto& b, auto& l) { Put(b, l.links[1] + 0x8C, l.waypoints[0]); }},
        {"two links' cross-sections shared", [](auto& b, auto& l) { Put(b, l.links[1] + 0x8C, l.crossSections[0]); }},
        {"a negative node count", [](auto& b, auto& l) { Put(b, l.routes[0], 0xFFFFFFFF); }},
        {"a marker linked into a marker", [](auto& b, auto& l) { Put(b, l.markers[1] + 0x44, l.markers[2] + 4); }},
        {"a triangle linked to a vertex", [](auto& b, auto&) { Put(b, LoadBE32(&b[0x40]) + 0x1C, LoadBE32(&b[0x38])); }},
        {"a group link at a group", [](auto& b, auto& l) { Put(b, LoadBE32(&b[l.groups[0] + 4]), l.groups[0]); }},
        {"an incoming link at a segment", [](auto& b, auto& l) { Put(b, l.toLinks[1], l.segments[0][0]); }},
        {"a null incoming link", [](auto& b, auto& l) { Put(b, l.toLinks[1], 0); }},
        {"a null group link", [](auto& b, auto& l) { Put(b, LoadBE32(&b[l.groups[0] + 4]), 0); }},
        // Every float the file gives is a finite number, each record's kind.
        {"a waypoint position that is not a number", [nan](auto& b, auto& l) { PutF(b, l.waypoints[1] + 4, nan); }},
        {"an infinite lowest point", [](auto& b, auto&) { PutF(b, 0x68, -HUGE_VALF); }},
        {"a vertex that is not a number", [nan](auto& b, auto&) { PutF(b, LoadBE32(&b[0x38]) + 8, nan); }},
        {"a link plane that is not a number", [nan](auto& b, auto& l) { PutF(b, l.links[2] + 0x60, nan); }},
        {"a link width that is not a number", [nan](auto& b, auto& l) { PutF(b, l.links[0] + 0x84, nan); }},
        {"a cross-section point that is not a number",
         [nan](auto& b, auto& l) { PutF(b, l.crossSections[0] + 16, nan); }},
        {"a racing-line point that is not a number", [nan](auto& b, auto& l) { PutF(b, l.segments[0][2], nan); }},
        {"a marker radius that is not a number", [nan](auto& b, auto& l) { PutF(b, l.markers[0] + 0x34, nan); }},
        {"a traffic node that is not a number", [nan](auto& b, auto& l) { PutF(b, LoadBE32(&b[l.routes[0] + 4]), nan); }},
        // Walks along a line use its lengths up.
        {"a negative link length", [](auto& b, auto& l) { PutF(b, l.links[0] + 0x80, -1.0f); }},
        {"a line of no length",
         [](auto& b, auto& l) {
             // Zeroes every segment, since the case is about the line's total: no single length is
             // negative, yet the sum is 0.
             for (uint32_t seg : l.segments[0])
                 PutF(b, seg + 0x2C, 0.0f);
         }},
        // What sets a kart down: facing somewhere, upright, on the road.
        {"a grid slot in the square's infield",
         [](auto& b, auto& l) {
             // Moves the grid slot, marker 3, to x = 25 and z = 25, the middle of the square. The
             // road reaches 5 m inwards from each side, so its nearest edge is 20 m away.
             PutF(b, l.markers[3], 25.0f);
             PutF(b, l.markers[3] + 8, 25.0f);
         }},
        {"a grid slot under the road", [](auto& b, auto& l) { PutF(b, l.markers[3] + 4, -6.0f); }},
        {"a grid slot with a zero up vector",
         [](auto& b, auto& l) {
             // The up vector is three floats from 0x20 on; all of them have to be cleared to leave
             // it without a direction.
             for (uint32_t k = 0; k < 3; ++k)
                 PutF(b, l.markers[3] + 0x20 + 4 * k, 0.0f);
         }},
        {"a grid slot facing along its up vector",
         [](auto& b, auto& l) {
             // Makes the facing vector (0, 1, 0), straight up like the slot's up vector on this
             // flat road, so no heading can be derived from the pair.
             for (uint32_t k = 0; k < 3; ++k)
                 PutF(b, l.markers[3] + 0x10 + 4 * k, k == 1 ? 1.0f : 0.0f);
         }},
        {"a traffic spawn point off the road", [](auto& b, auto& l) { PutF(b, l.spawns[0], -40.0f); }},
        {"a waypoint's half-length up vector", [](auto& b, auto& l) { PutF(b, l.waypoints[2] + 0x24, 0.5f); }},
        {"a link direction far from unit length", [](auto& b, auto& l) { PutF(b, l.links[2], -2e35f); }},
        {"a link plane's zero normal",
         [](auto& b, auto& l) {
             // Clears all three parts of the normal; one part alone could leave a usable
             // direction.
             for (uint32_t k = 0; k < 3; ++k)
                 PutF(b, l.links[1] + 0x50 + 4 * k, 0.0f);
         }},
        // The fall-out test's box holds the road; the spatial groups hold
        // the links that name them.
        {"an extent short of the road", [](auto& b, auto&) { PutF(b, 0x74, -200.0f); }},
        {"a highest point far under the road", [](auto& b, auto&) { PutF(b, 0x80, -500.0f); }},
        {"a spatial group that holds none of its links", [](auto& b, auto& l) { Put(b, l.groups[0], 0); }},
        {"a link listed twice by its group",
         [](auto& b, auto& l) {
             // Copies the group's first entry over its second. The count stays at 4 and every
             // entry is still a valid link, so only a check for repeats, or for the link now left
             // out, can notice.
             const uint32_t list = LoadBE32(&b[l.groups[0] + 4]);
             Put(b, list + 4, LoadBE32(&b[list]));
         }},
    };
    const NavModel model = ModelOf(kSquareTrack);
    NavBlobLayout layout;
    // Also fills in the layout that the corruptions take their offsets from, so it has to run
    // before the loop.
    const std::vector<uint8_t> good = WriteNavBlob(model, &layout);
    for (const Corruption& c : corruptions) {
        std::vector<uint8_t> bad = good;
        c.apply(bad, layout);
        // Taken after the corruption, so the comparison shows whether linking touched the bytes,
        // for instance by swapping part of them to host order before it refused.
        const std::vector<uint8_t> before = bad;
        // Has to be in place before the TestNav is built, because its constructor does the linking
        // and the refusal is printed there.
        TTYCapture capture(tty::kSystem);
        TestNav t(bad);
        const std::string log = capture.Take();
        EXPECT_EQ(t.Bytes(), before) << c.what;
        EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), nullptr) << c.what;
        EXPECT_NE(log.find("Navigation data of"), std::string::npos) << c.what << ": " << log;
    }
    // The control for the whole table: the blob all cases started from is valid, and the refusals
    // before it have not blocked its name.
    TestNav t(good);
    EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), t.Nav()) << "the uncorrupted blob links";
}

TEST(NavigationDataTest, TheApplicationsTrackHandlerTakesTrakChunks)
{
    KViffLoader loader;
    RegisterTrackChunkHandlers(loader);
    // The number spells TRAK in ASCII with the T in the highest byte, the tag under which the
    // handler must be found.
    EXPECT_NE(loader.FindHandler(0x5452414Bu), nullptr);
}

} // namespace
