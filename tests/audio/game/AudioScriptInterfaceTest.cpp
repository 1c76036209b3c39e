/*
 * Drives AudioScriptInterface on top of the started audio facade and reads the effects back from
 * the noises, mix groups and cues it acts on. A test typically starts the facade and loads the
 * events, then calls the interface and runs frames, since some changes show only after an update.
 * Volumes and duck levels here are attenuations: 0 is full level and larger numbers are quieter.
 * The race state and the duck timer hook are installed by the fixture and taken back when it ends.
 */
#include "audio/game/AudioScriptInterface.h"

#include <string>

#include "../../collision/FakeBody.h"
#include "../interface/FacadeFixture.h"
#include "TestRaceState.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/TempAudio.h"
#include "framework/GameTime.h"
#include "platform/dvd/DVD.h"

namespace {

// Holds the last time handed to the hook, in milliseconds. It outlives a test, so the fixture
// zeroes it.
uint32_t s_duckTimer = 0;
void DuckTimer(uint32_t ms) { s_duckTimer = ms; }

class AudioScriptInterfaceTest : public FacadeFixture {
protected:
    AudioScriptInterfaceTest()
    {
        s_duckTimer = 0;
        // Collisions are judged by movement per logic step, so the rate matters: 125 units a
        // second at 50 steps is 2.5 a step.
        GameTime::SetLogicFrameRate(50);
        AudioScriptInterface::SetDuckTimerHook(DuckTimer);
        SetAudioGameState(&m_race);
    }
    // m_race dies with the fixture, so the audio code's pointer to it is dropped here, while it
    // still exists.
    ~AudioScriptInterfaceTest() override
    {
        AudioScriptInterface::SetDuckTimerHook(nullptr);
        SetAudioGameState(nullptr);
    }
    static XoAL2_Noise* Noise(const char* name) { return TempAudio_GetNoiseFromEventID(XoAL0_Hash_String(name)); }

    TestRaceState m_race;
};

TEST_F(AudioScriptInterfaceTest, StartingAPlayingEventRestartsItOnlyWhenAsked)
{
    ASSERT_EQ(Start(4, 1), 0u);
    Load();
    const uint32_t hum = XoAL0_Hash_String("HUM");
    EXPECT_EQ(AudioScriptInterface::Start(hum, 7, false), 0u);
    Frames(3);
    XoAL2_Noise* noise = Noise("HUM");
    ASSERT_TRUE(noise->IsPlaying());
    EXPECT_EQ(AudioScriptInterface::Start(hum, 7, false), 0u) << "plays on";
    EXPECT_TRUE(noise->IsPlaying());
    EXPECT_EQ(AudioScriptInterface::Start(hum, 7, true), 0u) << "stopped and started again";
    EXPECT_EQ(AudioScriptInterface::Start(XoAL0_Hash_String("INFO"), 0, false), 1u) << "no sounder";
    // Stop answers 1 for the event it stopped, while 1 from Start above means that nothing was
    // started.
    EXPECT_EQ(AudioScriptInterface::Stop(hum), 1u);
    Frames(3);
    EXPECT_FALSE(noise->IsPlaying());

    // Routed to a mix group when one is named.
    EXPECT_EQ(TempAudio_StartEvent(hum, XoAL0_Hash_String("LEVEL"), false), 0u);
    EXPECT_EQ(noise->GetGroup(), TempAudio_GetMixGroupFromEventID(XoAL0_Hash_String("LEVEL")));
    EXPECT_EQ(TempAudio_SetVolume(hum, 400), 0u);
    EXPECT_EQ(noise->GetVolume(), 400);
    EXPECT_EQ(TempAudio_SetVolume(XoAL0_Hash_String("NONE"), 400), 1u);
}

TEST_F(AudioScriptInterfaceTest, DuckingFadingAndTheLevelMusic)
{
    ASSERT_EQ(Start(4, 1), 0u);
    Load();
    XoAL1_Group* level = TempAudio_GetMixGroupFromEventID(XoAL0_Hash_String("LEVEL"));
    ASSERT_NE(level, nullptr);
    AudioScriptInterface::DuckMusic(XoAL0_Hash_String("NONE"));
    EXPECT_EQ(s_duckTimer, 0u) << "no group: no timer";
    AudioScriptInterface::DuckMusic(XoAL0_Hash_String("LEVEL"));
    // 3500 is the time passed to the timer hook; the 3000 below is how far the group is turned
    // down, reached within 15 frames.
    EXPECT_EQ(s_duckTimer, 3500u);
    Frames(15);
    EXPECT_EQ(level->GetDuckVolume(), 3000);

    XoAL1_Group* music = XoAudioInterface::GetMixGroupFromEventID(AudioScriptInterface::kMasterMusicGroup);
    ASSERT_NE(music, nullptr);
    AudioScriptInterface::FadeOut(0);
    Frames(1);
    EXPECT_EQ(music->GetVolume(), kXoSilentLevel) << "a fade of no time takes one update";

    AudioScriptInterface::SelectLevelMusic(XoAL0_Hash_String("HUM"));
    EXPECT_EQ(m_race.levelMusic, Noise("HUM"));
    // An unknown event clears the earlier choice instead of keeping it.
    AudioScriptInterface::SelectLevelMusic(XoAL0_Hash_String("NONE"));
    EXPECT_EQ(m_race.levelMusic, nullptr);
}

TEST_F(AudioScriptInterfaceTest, ACollisionSoundsByTheBodysSpeed)
{
    // The displacement per step: nothing at 0.5, attenuation 600 at 2.5, full at 5 and beyond.
    const struct {
        float displacement;
        bool sounds;
        uint16_t attenuation;
    } cases[] = {{0.5f, false, 0}, {0.51f, true, 1077}, {2.5f, true, 600}, {5.0f, true, 0}, {9.0f, true, 0}};
    for (const auto& c : cases) {
        // No row expects 9999, so a call that reports a sound without writing the attenuation
        // fails.
        uint16_t attenuation = 9999;
        EXPECT_EQ(AudioScriptInterface::CollisionAttenuation(c.displacement, attenuation), c.sounds) << c.displacement;
        if (c.sounds) {
            EXPECT_EQ(attenuation, c.attenuation) << c.displacement;
        }
    }

    ASSERT_EQ(Start(4, 1), 0u);
    Load();
    auto* body = new FakeBody;
    body->m_vPosition = KoVector3(1.0f, 2.0f, 3.0f);
    // 2.5 a step at 50 steps a second.
    body->m_vLinearVelocity = KoVector3(125.0f, 0.0f, 0.0f);
    XoAL2_Noise* noise = Noise("COL_GEN_M");
    AudioScriptInterface::StartObjCollision(0, false, body);
    EXPECT_EQ(noise->GetVolume(), 600);
    EXPECT_EQ(noise->GetType(), XoAL1_ChannelType_3D);
    EXPECT_EQ(noise->GetPosition(), (XoVector3{1.0f, 2.0f, 3.0f}));
    // The noise gets the movement per step, not the body's 125 a second.
    EXPECT_NEAR(noise->GetVelocity().x, 2.5f, 1e-5f);

    // In split screen the same collision plays unplaced, at the same level.
    m_race.views = 2;
    // Clears the 600 left by the first call, so that the check below proves the second one sets
    // it.
    noise->SetVolume(0);
    AudioScriptInterface::StartObjCollision(0, false, body);
    EXPECT_EQ(noise->GetType(), XoAL1_ChannelType_2D);
    EXPECT_EQ(noise->GetVolume(), 600);
    delete body;
}

TEST_F(AudioScriptInterfaceTest, ClearingTheGameHeapGivesUpAfterFourSeconds)
{
    ASSERT_EQ(Start(4, 1), 0u);
    XoAudioInterface::LockGlobalHeap();
    XoAudioInterface::Update(16);
    AudioScriptInterface::ClearGameHeap();
    EXPECT_TRUE(XoAudioInterface::IsAsyncFinished()) << "the clear went through";

    // A load that waits for the drive keeps the queue busy.
    host_dvd::SetDriveStatus(kDVDStateCoverOpen);
    ASSERT_EQ(XoAudioInterface::LoadAudioXML("events.xml", 0, nullptr, nullptr), 0u);
    // Drops what was reported so far, so the search below looks only at output from the clear
    // onwards.
    m_hooks.Take();
    const OSTime start = OSGetTime();
    AudioScriptInterface::ClearGameHeap();
    // The wait must last the full 4000 ms and end less than 100 ms later.
    EXPECT_GE(OSGetTime() - start, OSMillisecondsToTicks(4000));
    EXPECT_LT(OSGetTime() - start, OSMillisecondsToTicks(4100));
    EXPECT_NE(m_hooks.Take().find("XoA: AudioScriptInterface::ClearGameHeap - the audio queue is still busy after "
                                  "4000 ms\n"),
              std::string::npos);
    // The drive status belongs to no fixture object, so it is put back for the tests that follow.
    host_dvd::SetDriveStatus(kDVDStateReady);
}

} // namespace

namespace {

TEST_F(AudioScriptInterfaceTest, TheMusicCueAndTheFrontEndsReset)
{
    ASSERT_EQ(Start(4, 1), 0u);
    Load();
    // A load ends with the current heap locked; it is unlocked before the cue is given a sound.
    XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    AudioScriptInterface::AddMusicCue(XoAL0_Hash_String("NONE"));
    EXPECT_EQ(XoAudioInterface::m_MusicCue->GetStatus(), XoAL2_AudioCue_Status_Stopped) << "no noise: nothing";
    AudioScriptInterface::AddMusicCue(XoAL0_Hash_String("HUM"));
    EXPECT_EQ(XoAudioInterface::m_MusicCue->GetStatus(), XoAL2_AudioCue_Status_Playing);
    EXPECT_EQ(XoAudioInterface::m_MusicCue->GetNumItems(), 1);
    Frames(2);
    EXPECT_TRUE(Noise("HUM")->IsPlaying());
    AudioScriptInterface::ClearMusicCue();
    EXPECT_EQ(XoAudioInterface::m_MusicCue->GetStatus(), XoAL2_AudioCue_Status_Stopped);
    // The cue's own status changes at once, while its noise is checked after updates have run.
    Frames(2);
    EXPECT_FALSE(Noise("HUM")->IsPlaying()) << "its sound stopped";

    // The front end: the master music back at full level, no ducks, speech on.
    XoAL1_Group* music = XoAudioInterface::GetMixGroupFromEventID(AudioScriptInterface::kMasterMusicGroup);
    AudioScriptInterface::FadeOut(0);
    AudioScriptInterface::DuckMusic(XoAL0_Hash_String("LEVEL"));
    Frames(15);
    // Makes sure the fade took hold; otherwise the check for 0 after the reset could pass without
    // the reset doing anything.
    ASSERT_EQ(music->GetVolume(), kXoSilentLevel);
    XoAudioInterface::SetSpeechState(XoAudioInterface_Command_Pause, false);
    AudioScriptInterface::ResetAudioForFrontend();
    Frames(1);
    EXPECT_EQ(music->GetVolume(), 0);
    EXPECT_EQ(TempAudio_GetMixGroupFromEventID(XoAL0_Hash_String("LEVEL"))->GetDuckVolume(), 0);
    EXPECT_EQ(XoAudioInterface::m_SpeechCue->GetStatus(), XoAL2_AudioCue_Status_Playing);
}

} // namespace
