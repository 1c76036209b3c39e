// The sample disc's harbour props as the harbour's own script runs them in
// a race of eight computer racers: the objects it makes at the race's
// set-up from the props forest, each driven through the dynamic-object
// natives, and gone with the script when the race is cleaned up.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "SampleDiscApplication.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "race/RacerInfo.h"
#include "racer/anim/ActiveAnimation.h"
#include "racer/anim/AnimMixer.h"
#include "scripthost/natives/race/VMDynamicObject.h"

namespace {

// The object the scripts made of the tree `tree`; null for none.
BKTDynamicObject* Prop(const char* tree)
{
    for (BKTDynamicObject* o = DynObj_ScriptObjects().m_pObjectList; o != nullptr; o = o->m_pNext)
        if (o->m_pInstance != nullptr && o->m_pInstance->m_pTree->GetRootHash() == Hash(tree))
            return o;
    return nullptr;
}

uint32_t Props()
{
    uint32_t n = 0;
    for (const BKTDynamicObject* o = DynObj_ScriptObjects().m_pObjectList; o != nullptr; o = o->m_pNext)
        ++n;
    return n;
}

// The clip the object's mixer plays (its newest), or null.
const ActiveAnimation* Playing(const BKTDynamicObject& object)
{
    const KoBaseAnimator* animator = object.GetAnimator();
    if (animator == nullptr || animator->GetTypeHash() != AnimMixerBase::kTypeHash)
        return nullptr;
    return static_cast<const AnimMixer*>(animator)->GetFirstAnim();
}

bool Enabled(const BKTDynamicObject& object) { return (object.m_uFlags & BKTDynamicObject::kEnabled) != 0; }

// Whether the branch is forced off (a visibility override hiding it).
bool Hidden(const BKTDynamicObject& object, const char* branch)
{
    const KoRenderInstance& instance = *object.m_pInstance;
    const uint8_t flags = instance.m_pVisibilityFlags[instance.m_pTree->GetBranchIndex(Hash(branch))];
    return (flags & KoRenderInstance::kVisOverride) != 0 && (flags & KoRenderInstance::kVisOverrideOn) == 0;
}

bool WakeHidden(const BKTDynamicObject& launch)
{
    return Hidden(launch, "wake") && Hidden(launch, "wake_port") && Hidden(launch, "wake_starboard");
}

// The lap the race's leader is on.
uint32_t LeadersLap()
{
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers(); ++id)
        if (const RacerInfo* info = RaceHandler::GetRacerInfo(id); info != nullptr && info->m_uCurrentPosition == 0)
            return info->GetCurrentLap_ForDisplay();
    return 0;
}

// What the launch's voyage looked like, seen each frame: the frame it was
// at when it went out of sight, when it came back, and when it slowed; how
// long it stayed out; whether its frame stood still meanwhile; whether its
// wake showed only under way; when it was moored again.
struct Voyage {
    float outOfSight = -1.0f, back = -1.0f, slowed = -1.0f;
    uint32_t outSteps = 0;
    bool stoodStill = true, wakeUnderWay = true, moored = false, wakeAtBerth = false, setOutAgain = false;
};

// What the flags did: each gust's start (the flutter's frame the sample
// before, the gust's plays), its end back to fluttering, and the lap the
// leader was on when the chequered flag took the harbour's flag's place.
struct Flags {
    std::vector<float> flutterBeforeGust;
    std::vector<uint32_t> gustRepeats;
    uint32_t backToFlutter = 0;
    uint32_t swappedOnLap = 0;
};

// The harbour's script makes its four props as the race is set up, and
// takes them away with it when the race is cleaned up. In between each
// native it calls does what the script asks of it: the buoy made playing
// its swell for ever with its lamp's light kept out of the light groups;
// the harbour's flag looped, its gusts swapped in only as the flutter comes
// round (and played four times), and hidden for the chequered flag once the
// leader is on the last lap; the launch sent on its voyage with its wake
// shown (and its wake's two pieces), out of sight at sea (disabled past
// frame 800, its frame standing still), back in at frame 1260 ten seconds
// later, slowed to half speed from frame 2100, moored at the clip's end
// with its wake hidden again, and setting out again.
TEST(HarbourPropsApplication, TheHarboursScriptMakesAnimatesHidesAndTakesAwayItsProps)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    ASSERT_NE(game.RaceEightOnTheHarbour(), nullptr);
    EXPECT_EQ(Props(), 4u);
    BKTDynamicObject* buoy = Prop("buoy");
    BKTDynamicObject* flag = Prop("harbour_flag");
    BKTDynamicObject* chequered = Prop("chequered_flag");
    BKTDynamicObject* launch = Prop("launch");
    ASSERT_TRUE(buoy != nullptr && flag != nullptr && chequered != nullptr && launch != nullptr);

    EXPECT_EQ(buoy->m_pInstance->m_pTree->m_uNumLights, 1u);
    EXPECT_EQ(buoy->m_pInstance->m_bMyLightsHaveBeenAdded, 0) << "its lamp lights nothing";
    EXPECT_TRUE(KoRenderInstance::ms_bAddLights) << "switched back on after";
    ASSERT_NE(Playing(*buoy), nullptr);
    EXPECT_EQ(Playing(*buoy)->m_uAnimationHash, Hash("bob"));
    EXPECT_EQ(Playing(*buoy)->m_uLoopCount, 0x7FFFFFFFu);
    ASSERT_NE(Playing(*flag), nullptr);
    EXPECT_EQ(Playing(*flag)->m_uAnimationHash, Hash("flutter"));
    EXPECT_GT(Playing(*flag)->m_uLoopCount, 0xFFFFFF00u) << "from 0xFFFFFFFF down, a flap at a time";
    EXPECT_FALSE(Enabled(*chequered));
    EXPECT_EQ(Playing(*chequered), nullptr);

    Voyage voyage;
    Flags flags;
    float lastFrame = -1.0f, lastFlutter = 0.0f;
    uint32_t outAt = 0;
    bool wasOut = false, gusting = false;
    for (int i = 0; i < 6000 && !voyage.setOutAgain; ++i) {
        game.Frame();
        const uint32_t step = GameTime::GetLogicFrameCount();
        const ActiveAnimation* sailing = Playing(*launch);
        const bool out = !Enabled(*launch);
        if (out && !wasOut) {
            voyage.outOfSight = sailing != nullptr ? sailing->m_fCurrentFrame : -1.0f;
            outAt = step;
        } else if (out) {
            voyage.stoodStill = voyage.stoodStill && sailing != nullptr && sailing->m_fCurrentFrame == lastFrame;
        } else if (wasOut) {
            voyage.back = sailing != nullptr ? sailing->m_fCurrentFrame : -1.0f;
            voyage.outSteps = step - outAt;
        }
        wasOut = out;
        lastFrame = sailing != nullptr ? sailing->m_fCurrentFrame : -1.0f;
        if (sailing != nullptr && sailing->m_fSpeed == 0.5f && voyage.slowed < 0.0f)
            voyage.slowed = sailing->m_fCurrentFrame - 0.6f; // where the script saw it
        const bool underWay = sailing != nullptr && !sailing->IsFinished();
        if (underWay && !out)
            voyage.wakeUnderWay = voyage.wakeUnderWay && !Hidden(*launch, "wake") &&
                                  !Hidden(*launch, "wake_port") && !Hidden(*launch, "wake_starboard");
        if (voyage.back >= 0.0f && sailing != nullptr && sailing->IsFinished() && sailing->m_fCurrentFrame == 2380.0f)
            voyage.moored = true;
        if (voyage.moored && WakeHidden(*launch))
            voyage.wakeAtBerth = true;
        voyage.setOutAgain = voyage.wakeAtBerth && underWay;

        const BKTDynamicObject* flying = Enabled(*flag) ? flag : chequered;
        if (flying == chequered && flags.swappedOnLap == 0)
            flags.swappedOnLap = LeadersLap();
        const ActiveAnimation* flapping = Playing(*flying);
        ASSERT_NE(flapping, nullptr);
        const bool gust = flapping->m_uAnimationHash == Hash("gust");
        if (gust && !gusting) {
            flags.flutterBeforeGust.push_back(lastFlutter);
            flags.gustRepeats.push_back(flapping->m_uLoopCount);
        } else if (!gust && gusting && flapping->m_uAnimationHash == Hash("flutter") && flapping->m_fCurrentFrame < 3.0f) {
            ++flags.backToFlutter;
        }
        gusting = gust;
        lastFlutter = flapping->m_fCurrentFrame;
    }

    EXPECT_GE(voyage.outOfSight, 800.0f);
    EXPECT_LT(voyage.outOfSight, 1000.0f);
    EXPECT_TRUE(voyage.stoodStill) << "neither moved nor drawn at sea";
    EXPECT_GE(voyage.back, 1260.0f);
    EXPECT_LE(voyage.back, 1263.6f) << "the frame it comes home from, a step or so on";
    EXPECT_GE(voyage.outSteps, 500u) << "ten seconds at sea";
    EXPECT_LT(voyage.outSteps, 700u);
    EXPECT_GE(voyage.slowed, 2100.0f);
    EXPECT_LT(voyage.slowed, 2280.0f);
    EXPECT_TRUE(voyage.wakeUnderWay);
    EXPECT_TRUE(voyage.moored);
    EXPECT_TRUE(voyage.wakeAtBerth);
    EXPECT_TRUE(voyage.setOutAgain);

    ASSERT_GE(flags.flutterBeforeGust.size(), 3u);
    for (size_t g = 0; g < flags.flutterBeforeGust.size(); ++g) {
        const float f = flags.flutterBeforeGust[g];
        EXPECT_TRUE(f < 2.5f || f > 57.5f) << "gust " << g << " came in at the flutter's frame " << f;
        EXPECT_EQ(flags.gustRepeats[g], 3u) << "four plays";
    }
    EXPECT_GE(flags.backToFlutter + 1, flags.flutterBeforeGust.size());
    EXPECT_EQ(flags.swappedOnLap, RaceHandler::GetNumLaps()) << "the chequered flag for the last lap";
    EXPECT_FALSE(Enabled(*flag));
    EXPECT_TRUE(Enabled(*chequered));

    RaceManager::s_pInstance->CleanupRace(false);
    EXPECT_EQ(Props(), 0u);
    for (const BKTDynamicObject* o : {buoy, flag, chequered, launch})
        EXPECT_FALSE(LiveObjects<BKTDynamicObject>::Contains(o));
}

} // namespace
