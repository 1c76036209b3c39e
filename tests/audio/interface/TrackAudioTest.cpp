#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/commentary/XoAL2_CrowdManager.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "audio/al2/XoAL2_Spot.h"

// The track's sounds over the facade: the crowd's groups and the spots,
// each with its own instance of its event.
namespace {

// Six of the eight crowd groups, "AUD_LOOP" a plain sounder and no
// "AUD_BOO"; three spots: a looping sounder, a sound info and none.
const char* const kTrackEvents = R"(<?xml version="1.0"?>
<xo_level2>
  <sounder_group><id name="AUD_START"/><sounder_list><sounder name="BEEP"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_END"/><sounder_list><sounder name="BEEP"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_OOH"/><sounder_list><sounder name="BEEP"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_AHH"/><sounder_list><sounder name="BEEP"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_YEAH"/><sounder_list><sounder name="BEEP"/></sounder_list></sounder_group>
  <sounder_group><id name="AUD_CHEER"/><sounder_list><sounder name="BEEP"/></sounder_list></sounder_group>
  <sounder><id name="AUD_LOOP"/><source_data name="hum"/><type value="2D"/></sounder>
  <spot><id name="waves"/><event name="HUM"/><type value="2d"/><volume value="300"/><freqoffset value="0.8"/>
    <minmax min="10" max="40"/></spot>
  <spot><id name="notes"/><event name="INFO"/></spot>
  <spot><id name="quiet"/></spot>
</xo_level2>
)";

class TrackAudioTest : public FacadeFixture {
protected:
    TrackAudioTest()
    {
        m_disc.Write("Audio/track.xml", kTrackEvents);
        m_disc.Mount();
    }
    // Loads the events and opens the heap for the track's set-up, as the
    // race does.
    void LoadTrack()
    {
        Load();
        ASSERT_EQ(XoAudioInterface::LoadAudioXML("track.xml", 1, nullptr, nullptr), 0u);
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    }
};

TEST_F(TrackAudioTest, TheCrowdHoldsAnInstanceOfEachGroupItFindsAndPlaysItsCueAtOnce)
{
    ASSERT_EQ(Start(4, 1), 0u);
    LoadTrack();
    {
        XoAL2_CrowdManager crowd;
        ASSERT_EQ(crowd.GetGroupCount(), 8);
        for (int32_t i = 0; i < 8; ++i) {
            XoAL2_SounderGroup* group = crowd.GetGroup(i);
            if (i == 4 || i == 7) {
                EXPECT_EQ(group, nullptr) << "missing, or not a group: " << i;
                continue;
            }
            ASSERT_NE(group, nullptr) << i;
            EXPECT_EQ(group->GetItemTypeHash(), Hash_XoAL2_SounderGroup);
        }
        // A second crowd gets copies, not the same groups (instancing locks
        // the current heap again).
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
        XoAL2_CrowdManager second;
        EXPECT_NE(second.GetGroup(0), crowd.GetGroup(0));
        ASSERT_NE(second.GetGroup(0), nullptr);
        EXPECT_EQ(second.GetGroup(0)->GetItemTypeHash(), Hash_XoAL2_SounderGroup);

        EXPECT_EQ(crowd.GetCue().GetStatus(), XoAL2_AudioCue_Status_Playing);
        XoAL2_Noise* hum = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("HUM"));
        ASSERT_TRUE(crowd.GetCue().AddEntry(hum, 0xFFFFFFFFu, 0, false, false, 0, 0, nullptr));
        crowd.Update(16);
        Frames(2);
        EXPECT_TRUE(hum->IsPlaying()) << "a started cue plays what it is given";
        second.GetCue().ClearList(false);
        EXPECT_TRUE(hum->IsPlaying());
    }
    Frames(1);
    EXPECT_FALSE(XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("HUM"))->IsPlaying())
        << "the crowd's end stops what its cue played";
}

TEST_F(TrackAudioTest, ACrowdBeforeAnyEventFileHasNoGroupsAndAnEmptyStartedCue)
{
    ASSERT_EQ(Start(4, 1), 0u);
    XoAL2_CrowdManager crowd;
    for (int32_t i = 0; i < crowd.GetGroupCount(); ++i)
        EXPECT_EQ(crowd.GetGroup(i), nullptr);
    EXPECT_EQ(crowd.GetCue().GetStatus(), XoAL2_AudioCue_Status_Playing);
    EXPECT_EQ(crowd.GetCue().GetNumItems(), 0);
}

TEST_F(TrackAudioTest, FixedUpSpotsGetTheirOwnInstanceWithTheirSettingsAndOnlyThoseStart)
{
    ASSERT_EQ(Start(4, 1), 0u);
    LoadTrack();
    XoAL2_SpotManager& spots = *XoAudioInterface::m_SpotManager;
    ASSERT_EQ(spots.GetNumSpots(), 3);
    spots.FixUpSpots();

    XoAL2_Noise* hum = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("HUM"));
    const XoAL2_Spot& waves = *spots.GetSpot(0);
    ASSERT_NE(waves.GetNoise(), nullptr);
    EXPECT_EQ(waves.GetNoise(), hum) << "the event's first instance is the event itself";
    EXPECT_EQ(hum->GetVolume(), 300);
    EXPECT_FLOAT_EQ(hum->GetFrequencyOffset(), 0.8f);
    EXPECT_EQ(hum->GetMinDistance(), 10.0f);
    EXPECT_EQ(hum->GetMaxDistance(), 40.0f);
    EXPECT_EQ(hum->GetType(), XoAL1_ChannelType_2D);
    EXPECT_EQ(spots.GetSpot(1)->GetNoise(), nullptr) << "a sound info is no event to instance";
    EXPECT_EQ(spots.GetSpot(2)->GetNoise(), nullptr);
    EXPECT_EQ(spots.GetSpot(1)->Start(), 1u);

    spots.StartAll();
    Frames(2);
    EXPECT_TRUE(waves.IsPlaying());
    spots.StopAll();
    Frames(1);
    EXPECT_FALSE(waves.IsPlaying());

    // A second fix-up (the track set up again) makes new instances.
    XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    spots.FixUpSpots();
    EXPECT_NE(waves.GetNoise(), hum);
    EXPECT_EQ(waves.GetNoise()->GetVolume(), 300);
    spots.Cleanup();
}

// A spot beyond the listener's reach waits for the listener: its sounder
// gives its channel back, but the spot still counts as playing, so the
// race's start of every spot each step does not start it again; stopped
// while it waits, it no longer starts as the listener comes near.
TEST_F(TrackAudioTest, ASpotWaitingForTheListenerIsNeitherStartedAgainNorStartedAfterItsStop)
{
    m_disc.Write("Audio/far.xml", R"(<?xml version="1.0"?>
<xo_level2>
  <sounder><id name="FAR_HUM"/><source_data name="hum"/><type value="3D"/><loop value="1"/></sounder>
  <spot><id name="far"/><event name="FAR_HUM"/><type value="3D"/>
    <position x="500" y="0" z="0"/><minmax min="10" max="40"/></spot>
</xo_level2>
)");
    m_disc.Mount();
    ASSERT_EQ(Start(4, 1), 0u);
    Load();
    ASSERT_EQ(XoAudioInterface::LoadAudioXML("far.xml", 1, nullptr, nullptr), 0u);
    XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    XoAL2_SpotManager& spots = *XoAudioInterface::m_SpotManager;
    ASSERT_EQ(spots.GetNumSpots(), 1);
    spots.FixUpSpots();
    const XoAL2_Spot& far = *spots.GetSpot(0);
    const XoAL2_Noise& sound = *far.GetNoise();
    const XoVector3 still{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
    ASSERT_EQ(XoAudioInterface::SetListener(still, still, up, ahead), 0u);

    spots.StartAll();
    Frames(2);
    EXPECT_FALSE(sound.IsPlaying()) << "out of reach";
    EXPECT_TRUE(far.IsPlaying()) << "waiting for the listener";
    for (int step = 0; step < 3; ++step) {
        spots.StartAll();
        EXPECT_FALSE(sound.IsPlaying()) << "not started again, step " << step;
        Frames(1);
    }
    ASSERT_EQ(XoAudioInterface::SetListener({495.0f, 0.0f, 0.0f}, still, up, ahead), 0u);
    Frames(2);
    EXPECT_TRUE(sound.IsPlaying()) << "the listener came within reach";

    ASSERT_EQ(XoAudioInterface::SetListener(still, still, up, ahead), 0u);
    Frames(2);
    ASSERT_FALSE(sound.IsPlaying());
    spots.StopAll();
    EXPECT_FALSE(far.IsPlaying());
    ASSERT_EQ(XoAudioInterface::SetListener({495.0f, 0.0f, 0.0f}, still, up, ahead), 0u);
    Frames(2);
    EXPECT_FALSE(sound.IsPlaying()) << "stopped while it waited";
    spots.Cleanup();
}

// The crowd's reactions queue on its cue, placed where they are asked to
// sound; a reaction whose group the crowd lacks is refused.
TEST_F(TrackAudioTest, ACrowdReactionQueuesItsGroupWhereItIsAsked)
{
    ASSERT_EQ(Start(4, 1), 0u);
    LoadTrack();
    XoAL2_CrowdManager crowd;
    crowd.GetCue().Stop(false); // held, so that what is queued stays queued
    const XoVector3 stands{10.0f, 2.0f, -30.0f};
    ASSERT_TRUE(crowd.React(2, &stands, 800)) << XoAL2_CrowdManager::s_groupTexts[2];
    EXPECT_EQ(crowd.GetCue().GetNumItems(), 1);
    EXPECT_EQ(crowd.GetGroup(2)->GetPosition(), stands);
    EXPECT_TRUE(crowd.React(0, nullptr, 3000));
    EXPECT_EQ(crowd.GetCue().GetNumItems(), 2);
    EXPECT_FALSE(crowd.React(4, &stands, 800)) << "no AUD_BOO";
    EXPECT_FALSE(crowd.React(8, &stands, 800)) << "no ninth group";
    EXPECT_EQ(crowd.GetCue().GetNumItems(), 2);
}

} // namespace
