/*
 * Runs a circuit's sound against the audio library the tests start, checking how track zones, mix
 * groups, spots and the crowd follow the race. A test starts the library, loads the scene, calls
 * FixupAudio_Circuit to bind the sounds, then asks for zones or reactions and lets frames pass
 * before it looks. Zone switches advance inside those audio frames, while UpdateLogicAlways starts
 * and stops sounds by the switches. The camera hooks, RaceSwitches and the library's static
 * managers are shared beyond one test, so changes to them have to be put back.
 */
#include <gtest/gtest.h>

#include "../audio/interface/FacadeFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "audio/al2/XoAL2_Spot.h"
#include "audio/al2/commentary/XoAL2_CrowdManager.h"
#include "engine/camera/KoCameraHooks.h"
#include "foundation/VornHash.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/CircuitAudio.h"
#include "track/circuit/RaceSwitches.h"

namespace {

// The harbour's ambience in three zones (no fourth), the two ambience
// groups under the music master, and one spot.
const char* const kHarbourAudio = R"(<?xml version="1.0"?>
<xo_audioscene>
  <xo_level1>
    <sub_group name="#D6866F6B" parentmg="#8BB87623"/>
    <sub_group name="#CDA5DFCC" parentmg="#8BB87623"/>
  </xo_level1>
  <xo_level2>
    <sounder><id name="HARBOUR_AMB"/><source_data name="hum"/><type value="2D"/><loop value="1"/><group name="#D6866F6B"/></sounder>
    <sounder><id name="HARBOUR_AMB1"/><source_data name="hum"/><type value="2D"/><loop value="1"/><group name="#CDA5DFCC"/></sounder>
    <sounder><id name="HARBOUR_AMB2"/><source_data name="hum"/><type value="2D"/><loop value="1"/><group name="#CDA5DFCC"/></sounder>
    <sounder><id name="GULLS"/><source_data name="hum"/><type value="2D"/><loop value="1"/></sounder>
    <spot><id name="gulls"/><event name="GULLS"/><type value="2d"/></spot>
  </xo_level2>
</xo_audioscene>
)";

class CircuitAudioTest : public FacadeFixture {
protected:
    CircuitAudioTest() : m_setup(Hash("harbour_easy"))
    {
        // The file is written before the mount; tests that add another file mount the disc again
        // afterwards.
        m_disc.Write("Audio/harbour.xml", kHarbourAudio);
        m_disc.Mount();
        m_setup.SetTrackName("harbour_easy");
        m_circuit.Configure(&m_setup);
    }
    // Hooks set by a test would outlast it, so they are put back here even if an ASSERT ended the
    // test early.
    ~CircuitAudioTest() override { SetCameraHooks({}); }

    // The library started, the scene and the harbour's sounds loaded and
    // bound to the circuit.
    void Bind()
    {
        // gtest's ASSERT macros return from the function they stand in, so Bind has to return
        // void, and a failure here leaves Bind but not its caller.
        ASSERT_EQ(Start(8, 1), 0u);
        Load();
        ASSERT_EQ(XoAudioInterface::LoadAudioXML("harbour.xml", 1, nullptr, nullptr), 0u);
        // The fix-up comes after the scene is loaded, so that it finds the zone sounds and groups
        // to bind.
        m_circuit.FixupAudio_Circuit();
        ASSERT_NE(Zone(0), nullptr);
    }
    // Null for a zone without a sound. The index is not checked, so it must lie from 0 to
    // AmbienceInfo::kNumZones - 1.
    XoAL2_Noise* Zone(int zone) const { return m_circuit.m_AmbienceInfo.m_pAmbience[zone]; }
    // Frames until the library's queued work is done.
    static void Drain()
    {
        // The cap of 50 frames makes a queue that does not empty fail at the check below instead
        // of hanging the test.
        for (int frame = 0; frame < 50 && !XoAudioInterface::IsAsyncFinished(); ++frame)
            Frames(1);
        ASSERT_TRUE(XoAudioInterface::IsAsyncFinished());
    }
    // Runs the audio for `ms` milliseconds, a frame at a time.
    static void Run(int ms) { Frames(ms / 16 + 1); }

    // Declared before the circuit, which is given a pointer to it: members are destroyed in
    // reverse order, so the set-up is still there when the circuit's destructor runs.
    TrackSetup m_setup;
    Circuit m_circuit;
};

TEST_F(CircuitAudioTest, TheTracksRowBindsItsZonesGroupsAndCrowd)
{
    Bind();
    const AmbienceInfo& info = m_circuit.m_AmbienceInfo;
    EXPECT_NE(Zone(1), nullptr);
    EXPECT_NE(Zone(2), nullptr);
    EXPECT_EQ(Zone(3), nullptr) << "the track has no fourth zone";
    ASSERT_NE(info.m_pPrimaryMixGroup, nullptr);
    // The scene names its groups by "#" and hex digits; those digits are the hash itself, not text
    // to be hashed.
    EXPECT_EQ(info.m_pPrimaryMixGroup->GetHash(), 0xd6866f6bu);
    ASSERT_NE(info.m_pSecondaryMixGroup, nullptr);
    EXPECT_EQ(info.m_pSecondaryMixGroup->GetHash(), 0xcda5dfccu);
    EXPECT_NE(m_circuit.m_CrowdManager, nullptr);
    EXPECT_EQ(info.m_iActive, 0);
}

TEST(TrackToEventName, AMatchIgnoresCaseAndATooLongNameMatchesNothing)
{
    const char* prefixes[4] = {};
    // The result is the number of prefixes found, and the last argument is the array's size. Zero
    // stands alike for an unknown track, an overlong name and null.
    EXPECT_EQ(GetTrackEventPrefixes("HARBOUR_Easy", prefixes, 4), 1u);
    EXPECT_STREQ(prefixes[0], "HARBOUR");
    EXPECT_EQ(GetTrackEventPrefixes("quarry_arena", prefixes, 4), 0u);
    EXPECT_EQ(GetTrackEventPrefixes(std::string(300, 'a').c_str(), prefixes, 4), 0u);
    EXPECT_EQ(GetTrackEventPrefixes(nullptr, prefixes, 4), 0u);
}

TEST_F(CircuitAudioTest, ATrackOutsideTheTableHasNoAmbienceAndStaysInZone0)
{
    ASSERT_EQ(Start(8, 1), 0u);
    Load();
    // The circuit already holds a pointer to this set-up, so the test relies on the fix-up reading
    // the new name without another Configure.
    m_setup.SetTrackName("quarry_arena");
    m_circuit.FixupAudio_Circuit();
    for (int zone = 0; zone < AmbienceInfo::kNumZones; ++zone)
        EXPECT_EQ(Zone(zone), nullptr) << zone;
    // Zone 2 has no sound here, so the request falls back to zone 0, which is already active, and
    // both indices stay 0.
    m_circuit.Audio_UseAmbience(2);
    EXPECT_EQ(m_circuit.m_AmbienceInfo.m_iActive, 0);
    EXPECT_EQ(m_circuit.m_AmbienceInfo.m_iNext, 0);
    EXPECT_EQ(m_circuit.GetActiveAmbience(), nullptr);
}

// The playing zone's group fades down, then the next zone starts and its
// group fades up.
TEST_F(CircuitAudioTest, AZoneSwitchFadesDownThenStartsTheNextZone)
{
    Bind();
    const AmbienceInfo& info = m_circuit.m_AmbienceInfo;
    // Started by hand because this test runs no logic step; the end of the fade, reached in the
    // audio frames, carries the switch through.
    Zone(0)->Start();
    m_circuit.Audio_UseAmbience(1);
    // Until the fade-down ends, m_iActive keeps the old zone and m_iNext holds the one asked for.
    EXPECT_EQ(info.m_iActive, 0);
    EXPECT_EQ(info.m_iNext, 1);
    EXPECT_TRUE(info.m_pPrimaryMixGroup->IsFading());
    Run(600);
    EXPECT_EQ(info.m_iActive, 1);
    EXPECT_EQ(m_circuit.GetActiveAmbience(), Zone(1));
    EXPECT_FALSE(Zone(0)->IsPlaying());
    EXPECT_TRUE(Zone(1)->IsPlaying());
    // The fade volume measures how far a group is faded down: 0 for the zone now heard, 10000 *
    // 65536 for the group left behind.
    EXPECT_EQ(info.m_pPrimaryMixGroup->GetFadeVolume(), 10000 * 65536);
    EXPECT_EQ(info.m_pSecondaryMixGroup->GetFadeVolume(), 0);
}

TEST_F(CircuitAudioTest, ASwitchAskedForDuringAFadeIsTakenWhenTheFadeEnds)
{
    Bind();
    const AmbienceInfo& info = m_circuit.m_AmbienceInfo;
    m_circuit.Audio_UseAmbience(1);
    // 160 ms gives 11 frames, short enough to stop inside the fade-down; the ASSERT below guards
    // that, since the rest of the test means nothing once the fade is over.
    Run(160);
    ASSERT_TRUE(info.m_pPrimaryMixGroup->IsFading());
    // The group on its way down is the same whichever zone comes next, so the request replaces
    // m_iNext, 1 becoming 2, and the fade runs on.
    m_circuit.Audio_UseAmbience(2);
    m_circuit.Audio_UseAmbience(2); // already pending
    EXPECT_EQ(info.m_iActive, 0);
    EXPECT_EQ(info.m_iNext, 2);
    Run(500);
    EXPECT_EQ(info.m_iActive, 2);
    EXPECT_TRUE(Zone(2)->IsPlaying());
    EXPECT_FALSE(Zone(1)->IsPlaying()) << "the zone first asked for never played";
}

// A zone asked for while the last switch's fade-up runs (no switch waits
// on that fade's end) is taken by the step once the fade has ended.
TEST_F(CircuitAudioTest, AZoneAskedForWhileTheLastSwitchFadesUpIsTakenWhenItEnds)
{
    Bind();
    const AmbienceInfo& info = m_circuit.m_AmbienceInfo;
    m_circuit.m_bCircuitAudioOn = true;
    m_circuit.Audio_UseAmbience(1);
    Run(600);
    // Going back to zone 0 makes the primary group, fully down after the first switch, climb all
    // the way up, which leaves a fade-up still running after the next 600 ms.
    m_circuit.Audio_UseAmbience(0);
    Run(600);
    ASSERT_EQ(info.m_iActive, 0);
    ASSERT_TRUE(info.m_pPrimaryMixGroup->IsFading()) << "zone 0 fading back up";
    m_circuit.Audio_UseAmbience(2);
    EXPECT_EQ(info.m_iNext, 2);
    // The logic step has to run here, as it is what notices the waiting zone. 80 steps of one
    // frame, 1280 ms at 16 ms each, cover the rest of the fade-up and the new fade-down.
    for (int step = 0; step < 80 && info.m_iActive != 2; ++step) {
        m_circuit.UpdateLogicAlways();
        Frames(1);
    }
    EXPECT_EQ(info.m_iActive, 2);
    EXPECT_TRUE(Zone(2)->IsPlaying());
    EXPECT_FALSE(Zone(1)->IsPlaying());
}

TEST_F(CircuitAudioTest, AZoneWithoutASoundPlaysZone0)
{
    Bind();
    const AmbienceInfo& info = m_circuit.m_AmbienceInfo;
    // Zone 1 is made active first, so that falling back from zone 3 to zone 0 is a real switch and
    // not a request for the zone already playing.
    m_circuit.Audio_UseAmbience(1);
    Run(600);
    ASSERT_EQ(info.m_iActive, 1);
    m_circuit.Audio_UseAmbience(3);
    EXPECT_EQ(info.m_iNext, 0);
    Run(600);
    EXPECT_EQ(info.m_iActive, 0);
    EXPECT_TRUE(Zone(0)->IsPlaying());
    EXPECT_FALSE(Zone(1)->IsPlaying());
}

// Each step the zone's sound and the spots follow the race's switches; the
// spots play only in a race of one view.
TEST_F(CircuitAudioTest, TheStepStartsAndStopsTheSoundsByTheSwitches)
{
    Bind();
    XoAL2_SpotManager& spots = *XoAudioInterface::m_SpotManager;
    ASSERT_EQ(spots.GetNumSpots(), 1);
    const XoAL2_Spot& gulls = *spots.GetSpot(0);
    // The logic step comes first, then two frames in which the library acts on the starts and
    // stops it asked for.
    auto step = [this] {
        m_circuit.UpdateLogicAlways();
        Frames(2);
    };
    step();
    EXPECT_FALSE(Zone(0)->IsPlaying()) << "not before the track intro";
    EXPECT_FALSE(gulls.IsPlaying());

    m_circuit.m_bCircuitAudioOn = true;
    step();
    EXPECT_TRUE(Zone(0)->IsPlaying());
    EXPECT_TRUE(gulls.IsPlaying());

    KoCameraHooks twoViews;
    twoViews.getNumViews = [] { return 2u; };
    SetCameraHooks(twoViews);
    step();
    EXPECT_FALSE(gulls.IsPlaying()) << "two views";
    EXPECT_TRUE(Zone(0)->IsPlaying());
    // Back to one view, so the next step starts the gulls again while the ambience switch silences
    // the zone: the two are controlled separately.
    SetCameraHooks({});

    RaceSwitches::g_bAudioDisableAmbiance = true;
    step();
    // The switch is global and is put back straight after the step; the checks below read the
    // state that step left.
    RaceSwitches::g_bAudioDisableAmbiance = false;
    EXPECT_FALSE(Zone(0)->IsPlaying());
    EXPECT_TRUE(gulls.IsPlaying());
}

TEST_F(CircuitAudioTest, ReleaseStopsTheAmbienceAndASecondReleaseFreesNothing)
{
    Bind();
    m_circuit.m_bCircuitAudioOn = true;
    m_circuit.Audio_UseAmbience(1);
    Run(160); // a switch under way
    // This pointer and the group's below are taken before the clean-up, after which the circuit no
    // longer hands out its ambience.
    XoAL2_Noise* playing = Zone(0);
    playing->Start();
    Frames(1);
    XoAL1_Group* primary = m_circuit.m_AmbienceInfo.m_pPrimaryMixGroup;
    m_circuit.Cleanup(false);
    Frames(1);
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_EQ(m_circuit.m_CrowdManager, nullptr);
    EXPECT_EQ(m_circuit.GetActiveAmbience(), nullptr);
    EXPECT_EQ(XoAudioInterface::m_SpotManager->GetNumSpots(), 0);
    EXPECT_FALSE(primary->IsFading()) << "no callback left to find the circuit's ambience";
    // The half-finished fade is undone and not left where it stood, so the group is not still
    // turned down for what plays on it next.
    EXPECT_EQ(primary->GetFadeVolume(), 0);
    m_circuit.Cleanup(false); // and the destructor a third time
    EXPECT_EQ(m_circuit.m_CrowdManager, nullptr);
}

// The crowd reacts from the stands (the spot "<prefix>_STANDS"): to what
// happens within their spot's greater distance, and to the race's start and
// end wherever the listener is; a track without stands reacts only to those.
TEST_F(CircuitAudioTest, TheCrowdReactsFromTheStandsToWhatTheyCanSee)
{
    m_disc.Write("Audio/stands.xml", R"(<?xml version="1.0"?>
<xo_level2>
  <sounder_group><id name="AUD_START"/><type value="3D"/><sounder_list><sounder name="HUM"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_OOH"/><type value="3D"/><sounder_list><sounder name="HUM"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_LOOP"/><type value="3D"/><sounder_list><sounder name="HUM"/></sounder_list></sounder_group>
  <spot><id name="HARBOUR_STANDS"/><event name="AUD_LOOP"/><type value="3D"/>
    <position x="-60" y="3" z="-75"/><minmax min="20" max="90"/></spot>
</xo_level2>
)");
    m_disc.Mount();
    ASSERT_EQ(Start(8, 1), 0u);
    Load();
    ASSERT_EQ(XoAudioInterface::LoadAudioXML("harbour.xml", 1, nullptr, nullptr), 0u);
    ASSERT_EQ(XoAudioInterface::LoadAudioXML("stands.xml", 1, nullptr, nullptr), 0u);
    m_circuit.FixupAudio_Circuit();
    ASSERT_NE(m_circuit.m_pCrowdStands, nullptr);
    XoAL2_AudioCue& cue = m_circuit.m_CrowdManager->GetCue();
    // Empties the cue, so that the item counts below start from 0.
    cue.Stop(false);

    // The stands are at (-60, 3, -75) with a greater distance of 90. The near point is 65 away in
    // z and 3 in y, about 65.1, so within reach; the far one is 105 away in z, so beyond it.
    const KoVector3 near(-60.0f, 0.0f, -10.0f), far(-60.0f, 0.0f, 30.0f);
    m_circuit.Audio_CrowdReaction(CrowdReaction::Ooh, &far);
    EXPECT_EQ(cue.GetNumItems(), 0) << "105 m from the stands";
    m_circuit.Audio_CrowdReaction(CrowdReaction::Ooh, &near);
    ASSERT_EQ(cue.GetNumItems(), 1) << "65 m from the stands";
    const XoVector3 stands{-60.0f, 3.0f, -75.0f};
    EXPECT_EQ(m_circuit.m_CrowdManager->GetGroup(2)->GetPosition(), stands) << "heard from the stands";
    // A start needs no position, so null is passed; its item joins the one from the Ooh, making 2.
    m_circuit.Audio_CrowdReaction(CrowdReaction::Start, nullptr);
    EXPECT_EQ(cue.GetNumItems(), 2);
    m_circuit.Audio_CrowdReaction(CrowdReaction::Boo, nullptr);
    EXPECT_EQ(cue.GetNumItems(), 2) << "the crowd has no jeer";

    m_circuit.Cleanup(false);
    EXPECT_EQ(m_circuit.m_pCrowdStands, nullptr);
    m_setup.SetTrackName("quarry_arena");
    m_circuit.FixupAudio_Circuit();
    EXPECT_EQ(m_circuit.m_pCrowdStands, nullptr) << "a track without stands";
    // The clean-up released the earlier crowd manager, so the cue is fetched anew; the reference
    // taken above belongs to the old one.
    m_circuit.m_CrowdManager->GetCue().Stop(false);
    // The same point drew a reaction before; without stands there is nothing to measure from, and
    // the count stays 0.
    m_circuit.Audio_CrowdReaction(CrowdReaction::Ooh, &near);
    EXPECT_EQ(m_circuit.m_CrowdManager->GetCue().GetNumItems(), 0);
    m_circuit.Audio_CrowdReaction(CrowdReaction::Start, nullptr);
    EXPECT_EQ(m_circuit.m_CrowdManager->GetCue().GetNumItems(), 1);
}

// The races of a cup share the track's set-up, loaded once; each race's end
// clears the level's sound memory that held the track's sounds, so each
// race's set-up finds them gone and loads them again.
TEST_F(CircuitAudioTest, EachRaceLoadsTheTrackSoundsTheLastRaceCleared)
{
    // Nothing in this test loads the file by hand: the fix-up finds it under Audio/tracks by the
    // track's prefix.
    m_disc.Write("Audio/tracks/HARBOUR.xml", kHarbourAudio);
    m_disc.Mount();
    ASSERT_EQ(Start(8, 1), 0u);
    Load();
    // Locked after the common scene is loaded and before the first fix-up, so that the clearing at
    // a race's end takes the track's sounds and leaves the common ones for the next race.
    ASSERT_EQ(XoAudioInterface::LockGlobalHeap(), 0u);
    Drain();
    for (int race = 1; race <= 2; ++race) {
        m_circuit.Configure(&m_setup);
        m_circuit.FixupAudio_Circuit();
        ASSERT_NE(Zone(0), nullptr) << "race " << race;
        EXPECT_NE(Zone(2), nullptr) << "race " << race;
        m_circuit.m_bCircuitAudioOn = true;
        m_circuit.UpdateLogicAlways();
        Frames(2);
        EXPECT_TRUE(Zone(0)->IsPlaying()) << "race " << race;
        // The circuit lets go of its sounds before the memory that holds them is cleared.
        m_circuit.Cleanup(false);
        ASSERT_EQ(XoAudioInterface::ClearGameHeap(), 0u);
        // The clearing is queued work, so frames must run until it is done before the lookup below
        // can show the sound gone. That null also proves that the next race's zones come from a
        // fresh load.
        Drain();
        EXPECT_EQ(XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("HARBOUR_AMB")), nullptr) << "race " << race;
    }
}

} // namespace
