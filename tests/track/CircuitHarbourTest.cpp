#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include "../framework/TTYCapture.h"
#include "HarbourCircuitFixture.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/light/KoSHSample.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/nav/NavigationDataManager.h"
#include "track/vis/SHSampleManager.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerManager.h"
#include "TestPaths.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavRacingLine;

namespace {

TEST_F(HarbourCircuitTest, SetsUpWithItsCollisionNavigationAndFourCheckpoints)
{
    KoRenderTree* tree = nullptr;
    EXPECT_NE(g_forestManager.FindForestAndTree(Hash("track.Forest"), Hash("track"), &tree), nullptr)
        << "the engine built the track's forest";

    TTYCapture tty(tty::kGame);
    m_circuit->Setup(false);
    const std::string text = tty.Take();
    std::smatch triangles, objects;
    ASSERT_TRUE(std::regex_search(text, triangles, std::regex("Circuit: (\\d+) collision triangles\\.\n"))) << text;
    ASSERT_TRUE(std::regex_search(text, objects, std::regex("Circuit: added (\\d+) collision objects\\.\n"))) << text;
    EXPECT_GT(std::stoi(triangles[1]), 300);
    EXPECT_EQ(std::stoi(objects[1]), 1) << "the harbour holds fewer than 4000 triangles";
    EXPECT_TRUE(std::regex_search(text, std::regex("Navigation data loaded - 0x[0-9a-f]{8} - 2 racing lines\n")))
        << text;
    EXPECT_TRUE(m_circuit->IsSetupValid());
    EXPECT_EQ(m_circuit->m_uForestHash, Hash("track.Forest"));
    EXPECT_EQ(m_circuit->m_eCircuitType, Circuit::CIRCUIT_LOOPING);
    EXPECT_EQ(m_circuit->m_uNumCheckpoints, 4u);
    EXPECT_EQ(Navigation::ms_fFallOutMapLevel, -1000.0f) << "1000 below the harbour's lowest point";

    // The ground is the pieces': a ray down at the start line finds the road.
    EmCollisionRayCastResult hit;
    ASSERT_TRUE(m_world.RayCast(hit, KoVector3(-60, 5, -60), KoVector3(0, -10, 0), 0x1));
    EXPECT_NEAR(hit.m_vContactPoint.y, 0.0f, 1e-4f);
    EXPECT_NE(hit.m_pObject, m_circuit->GetCollisionObjectFromIndex(0)) << "not the whole mesh";
}

// Three laps along the first racing line from its first segment, before
// the start line: the start line is crossed forwards exactly three times.
TEST_F(HarbourCircuitTest, ThreeLapsAlongTheRacingLineCountThreeLaps)
{
    m_circuit->Setup(false);
    const Navigation& nav = *m_circuit->GetNavigation();
    const NavRacingLine& line = nav.m_aRacingLines.get()[0];
    auto point = [&line](int segment) { return line.m_aSegments.get()[segment % line.m_iSegments].m_vRacingLine.Get(); };
    auto tracker = std::make_unique<NavRacingLineTracker>();
    tracker->m_iSearchLimit = 20;
    uint32_t checkpoint = m_circuit->m_uNumCheckpoints; // not placed yet
    int forwards = 0, backwards = 0;
    for (int segment = 0; segment < 3 * line.m_iSegments; ++segment) {
        const KoVector3 a = point(segment), b = point(segment + 1);
        for (int k = 0; k < 8; ++k) {
            tracker->UpdatePosition(a + (b - a) * KoFloatInVec(static_cast<float>(k) / 8.0f));
            const int32_t crossed = m_circuit->CalcCurrentCheckpoint(tracker->GetTrackDist(), checkpoint);
            forwards += crossed > 0;
            backwards += crossed < 0;
        }
    }
    EXPECT_EQ(forwards, 3);
    EXPECT_EQ(backwards, 0);
}

TEST_F(HarbourCircuitTest, TheLightingSamplesGiveAnEstimateAtAWaypoint)
{
    m_circuit->Setup(false);
    SHSampleManager& samples = *SHSampleManager::sm_pInstance;
    ASSERT_TRUE(samples.IsInitialised());
    const Viff::NavData::NavWaypoint& wp = m_circuit->GetNavigation()->m_aWaypoints.get()[5];
    KoSHSample estimate;
    float particle = 0.0f;
    samples.CreateEstimateFromNearbySamples(&wp, wp.m_vPos.Get() + KoVector3(0, 1, 0), estimate, &particle);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(estimate.m_fCoeffs[c][0], 0.3f) << c; // the ambient light
    EXPECT_GT(particle, 0.5f);
    KoVector3 up;
    estimate.Evaluate(KoVector3(0, 1, 0), up);
    KoVector3 down;
    estimate.Evaluate(KoVector3(0, -1, 0), down);
    EXPECT_GT(up.x, down.x) << "the sun lights the ground from above";
}

// The race's trigger manager as the race hands it to the circuit.
class RaceTriggers : public TrackGameServices {
public:
    RaceTriggers() { TrackGameServices::Set(this); }
    ~RaceTriggers() override { TrackGameServices::Set(nullptr); }
    TriggerManager* GetTriggerManager() override { return &m_triggers; }

    TriggerManager m_triggers;
};

std::vector<const TriggerEvent*> g_passed;
bool g_respot = false;

void Passed(TriggerEvent* event, void*, TriggerBase*)
{
    g_passed.push_back(event);
    if (event->m_Type == TriggerEventRespawn::kType)
        g_respot = static_cast<TriggerEventRespawn*>(event)->m_bRespot;
}

// The harbour's logic data, linked with the track, gives the circuit its
// water plane: a kart dropping off the bridge into the water is handed a
// respawn that respots it; one driving the road laps through the track
// events' start and stop gates and the mission's start and end gates only;
// clean-up removes the planes.
TEST_F(HarbourCircuitTest, AKartFallingOffTheBridgeIsRespawnedAndTheRoadFiresOnlyItsGates)
{
    ASSERT_NE(g_LogicDataManager.Find("track.LogicData"), nullptr);
    RaceTriggers race;
    m_circuit->Setup(false);
    TriggerManager& triggers = race.m_triggers;
    ASSERT_TRUE(triggers.AreLogicTriggersDone());
    ASSERT_NE(triggers.FindTrigger(Hash("water")), nullptr);
    g_passed.clear();

    // Over the side of the bridge's crown, then into the water beside it.
    const KoVector3 crown(0, 4.5f, 60), overTheSide(0, 3.0f, 72), inTheWater(0, -2.0f, 73);
    triggers.CheckTriggers(crown, overTheSide, Passed, nullptr);
    EXPECT_TRUE(g_passed.empty());
    triggers.CheckTriggers(overTheSide, inTheWater, Passed, nullptr);
    ASSERT_EQ(g_passed.size(), 1u);
    EXPECT_EQ(g_passed[0]->m_Type, TriggerEventRespawn::kType);
    EXPECT_TRUE(g_respot);
    EXPECT_FALSE(triggers.FindTrigger(Hash("water"))->m_bForwards) << "it fell through from above";
    g_passed.clear();

    // A lap along the racing line, half a metre over the road.
    const Navigation& nav = *m_circuit->GetNavigation();
    const NavRacingLine& line = nav.m_aRacingLines.get()[0];
    KoVector3 from = line.m_aSegments.get()[0].m_vRacingLine.Get() + KoVector3(0, 0.5f, 0);
    for (int segment = 1; segment <= line.m_iSegments; ++segment) {
        const KoVector3 to =
            line.m_aSegments.get()[segment % line.m_iSegments].m_vRacingLine.Get() + KoVector3(0, 0.5f, 0);
        triggers.CheckTriggers(from, to, Passed, nullptr);
        from = to;
    }
    ASSERT_EQ(g_passed.size(), 4u);
    EXPECT_EQ(g_passed[0]->m_Type, TriggerEventTrackStart::kType);
    EXPECT_EQ(g_passed[1]->m_Type, TriggerEventMissionStart::kType);
    EXPECT_EQ(g_passed[2]->m_Type, TriggerEventTrackStop::kType);
    EXPECT_EQ(g_passed[3]->m_Type, TriggerEventMissionEnd::kType);

    m_circuit->Cleanup(false);
    EXPECT_EQ(triggers.GetFirstTrigger(), nullptr);
    EXPECT_FALSE(triggers.AreLogicTriggersDone());
}

} // namespace
