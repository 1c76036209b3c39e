#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CircuitFixture.h"
#include "TrackFile.h"
#include "TrackLogic.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/DataRegistries.h"
#include "track/triggers/TriggerManager.h"
#include "track/triggers/TriggerPlane.h"

namespace {

std::vector<const TriggerEvent*> g_events;
void Collect(TriggerEvent* event, void*, TriggerBase*) { g_events.push_back(event); }

// The ring of 16 points, radius 100, anticlockwise from +x: point 4 is at
// +z, where the road runs toward -x.
class TrackLogicTest : public CollisionTest {
protected:
    TrackLogicTest() { g_events.clear(); }
    void Build(const std::string& directives)
    {
        m_file = LinkTrack(RingDescription(16, directives));
        m_manager.SetupLogicTriggers(g_LogicDataManager.Find("track.LogicData"));
    }

    std::unique_ptr<LinkedFile> m_file;
    TriggerManager m_manager;
};

// A gate across the road at a point is passed forwards by a kart driving
// the road through it, backwards by one driving the other way, and not at
// all beside the road or over its top; the attributes become its events in
// the order written.
TEST_F(TrackLogicTest, AGateAcrossTheRoadIsPassedByKartsOnTheRoad)
{
    Build("trigger start at=4 height=5 TrackEventStart=1 Checkpoint=-2 AtmosphereEffect=mist");
    TriggerBase* gate = m_manager.FindTrigger(Hash("start"));
    ASSERT_NE(gate, nullptr);
    const KoVector3 before(2, 1, 100), after(-2, 1, 100);
    m_manager.CheckTriggers(before, after, Collect, nullptr);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_TRUE(gate->m_bForwards);
    EXPECT_EQ(g_events[0]->m_Type, TriggerEventTrackStart::kType);
    EXPECT_EQ(static_cast<const TriggerEventCheckpoint*>(g_events[1])->m_Score, -2);
    EXPECT_EQ(static_cast<const TriggerEventAtmosphereEffect*>(g_events[2])->m_Effect, Hash("mist"));

    m_manager.CheckTriggers(after, before, Collect, nullptr);
    EXPECT_EQ(g_events.size(), 6u);
    EXPECT_FALSE(gate->m_bForwards);

    // Across the verge (4 beyond the 10-wide road's edge) it still holds;
    // past it, or over the top, nothing.
    for (float z : {91.5f, 108.5f})
        EXPECT_TRUE(gate->Hit(KoVector3(-2, 1, z), KoVector3(2, 1, z))) << z;
    for (const KoVector3& off : {KoVector3(0, 1, 110), KoVector3(0, 1, 89), KoVector3(0, 6.5f, 100)})
        EXPECT_FALSE(gate->Hit(off + KoVector3(-2, 0, 0), off + KoVector3(2, 0, 0))) << off.z;
    EXPECT_TRUE(gate->Hit(KoVector3(-2, -0.5f, 100), KoVector3(2, -0.5f, 100))) << "it reaches under the road";
}

TEST_F(TrackLogicTest, AFlatTriggerCoversItsRectangleFacingUp)
{
    Build("logicdata track.LogicData\ntrigger pit flat=-3 min=-10,-20 max=10,20 flags=0x40 Respawn=1 StickyTrack=0");
    auto* pit = static_cast<TriggerPlane*>(m_manager.FindTrigger(Hash("pit")));
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(pit->m_Position, KoVector3(0, -3, 0));
    EXPECT_EQ(g_LogicDataManager.Find("track.LogicData")->m_pTriggers->m_uFlags, 0x40u);
    EXPECT_TRUE(pit->Hit(KoVector3(9, -4, 19), KoVector3(9, 0, 19)));
    EXPECT_FALSE(pit->m_bForwards);
    EXPECT_FALSE(pit->Hit(KoVector3(11, -4, 0), KoVector3(11, 0, 0)));
    EXPECT_TRUE(pit->Hit(KoVector3(-9, 0, -19), KoVector3(-9, -4, -19)));
    EXPECT_TRUE(pit->m_bForwards);
    ASSERT_EQ(pit->CountEvents(), 2u);
    EXPECT_FALSE(static_cast<const TriggerEventStickyTrack*>(pit->m_pEvents->m_pNext)->m_bEnable);
}

// Locators follow the triggers in the order written, their names stored as
// hashes ("None" for a name not given), alone making the logic data.
TEST_F(TrackLogicTest, LocatorsAreStoredInOrderWithTheirNamesHashed)
{
    Build("locator a group=g setup=box tree=cube at=1,2,3 rotation=0,1,0,0 flags=0x400 health=7 speed=2\n"
          "locator b at=-4,0.5,6");
    const Viff::LogicData::LogicHeader* logic = g_LogicDataManager.Find("track.LogicData");
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->m_numTriggers, 0u);
    ASSERT_EQ(logic->m_numLocators, 2u);
    const Viff::LogicData::Locator& a = logic->m_pLocators.get()[0];
    const Viff::LogicData::Locator& b = logic->m_pLocators.get()[1];
    EXPECT_EQ(a.m_uLocatorNameHash, Hash("a"));
    EXPECT_EQ(a.m_uGroupNameHash, Hash("g"));
    EXPECT_EQ(a.m_uSetupObjectNameHash, Hash("box"));
    EXPECT_EQ(a.m_uMeshTreeNameHash, Hash("cube"));
    EXPECT_EQ(a.m_uMeshForestNameHash, Hash("None"));
    EXPECT_EQ(a.m_uFlags, 0x400u);
    EXPECT_EQ(a.m_uHealth, 7u);
    EXPECT_EQ(a.m_fAnimatedInstancePlaybackSpeed, 2.0f);
    EXPECT_EQ(a.m_fPositionAsFloats[1], 2.0f);
    EXPECT_EQ(a.m_fRotationAsFloats[1], 1.0f);
    EXPECT_EQ(b.m_uLocatorNameHash, Hash("b"));
    EXPECT_EQ(b.m_uGroupNameHash, Hash("None"));
    EXPECT_EQ(b.m_fPositionAsFloats[2], 6.0f);
    EXPECT_EQ(b.m_fRotationAsFloats[3], 1.0f) << "unturned by default";
}

// A name known only by its hash is written "#" and its eight digits; a '#'
// that starts a word still starts a comment.
TEST_F(TrackLogicTest, NamesGivenByTheirHashAreStoredAsThatHash)
{
    Build("locator flag group=#7c980417 setup=#217B634A tree=#21 at=0,0,0 # waits here\n");
    const Viff::LogicData::LogicHeader* logic = g_LogicDataManager.Find("track.LogicData");
    ASSERT_NE(logic, nullptr);
    ASSERT_EQ(logic->m_numLocators, 1u);
    const Viff::LogicData::Locator& flag = logic->m_pLocators.get()[0];
    EXPECT_EQ(flag.m_uGroupNameHash, 0x7C980417u);
    EXPECT_EQ(flag.m_uSetupObjectNameHash, 0x217B634Au);
    EXPECT_EQ(flag.m_uMeshTreeNameHash, Hash("#21")) << "not eight digits: hashed as a name";
}

TEST(TrackLogicToolTest, DescriptionsThatDoNotHoldAreRefusedWithTheirLine)
{
    struct Case {
        const char* directives;
        const char* message;
    };
    const Case cases[] = {
        {"trigger t Respawn=1", "either across the road (at=) or flat (flat=)"},
        {"trigger t at=1 flat=2 min=0,0 max=1,1", "either across the road"},
        {"trigger t at=16", "at= names no point"},
        {"trigger t at=1 height=0", "height= must be positive"},
        {"trigger t flat=0 min=5,0 max=1,1", "flat= needs min=X,Z below max=X,Z"},
        {"trigger t flat=0 min=0,0", "flat= needs min=X,Z below max=X,Z"},
        {"trigger t at=1 Respwan=1", "unknown key Respwan= for trigger"},
        {"trigger t at=1 Checkpoint=high", "Checkpoint= needs a whole number"},
        {"trigger t at=1 AtmosphereEffectScale=x", "AtmosphereEffectScale= needs a number"},
        {"trigger at=1", "trigger needs argument 1"},
        {"locator box at=1,2", "at="},
        {"locator box at=1,2,3 grup=g", "unknown key grup= for locator"},
        {"logicdata a\nlogicdata b", "logicdata given twice"},
        {"carrier c at=0,0,0", "carrier needs at=X,Y,Z and to=X,Y,Z"},
        {"carrier c at=0,0,0 to=1,0,0 seconds=0", "seconds= from 1/30 to 1092"},
        {"carrier c at=0,0 to=1,0,0", "at="},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(BuildTrackFile(RingDescription(16, c.directives), &file, &error)) << c.directives;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.directives << ": " << error;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

} // namespace
