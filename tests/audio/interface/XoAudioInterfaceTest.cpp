/*
 * Drives the static XoAudioInterface facade through a fixture, first with no audio manager and
 * then after Start has made one. The order of calls matters: Start makes the manager, Load brings
 * in the small scene, and only then do events resolve to sounds and groups. Heap commands only
 * join a queue when called, and Update runs them before it advances the manager and the cues, so a
 * test calls Update to see their effect. The facade's state is static, so pointers planted by a
 * test have to be taken out again.
 */
#include "audio/interface/XoAudioInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FacadeFixture.h"
#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterfaceWii.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/os/OSClock.h"

namespace {

using XoAudioInterfaceTest = FacadeFixture;

// The answers differ by kind of call. Calls that report a status return 1, since 0 means done;
// lookups return null; InstanceEvent and DoesEventExist return 0, which there means no event.
// IsAsyncFinished is true, so a loop waiting on it ends at once even with no manager.
TEST_F(XoAudioInterfaceTest, WithoutAManagerEveryCallAnswersNotDone)
{
    const XoVector3 zero;
    EXPECT_EQ(XoAudioInterface::Update(16), 1u);
    EXPECT_EQ(XoAudioInterface::SetListener(zero, zero, zero, zero), 1u);
    EXPECT_EQ(XoAudioInterface::LoadAudioXML("scene.xml", 1, nullptr, nullptr), 1u);
    EXPECT_EQ(XoAudioInterface::LockGlobalHeap(), 1u);
    EXPECT_EQ(XoAudioInterface::ClearGameHeap(), 1u);
    EXPECT_EQ(XoAudioInterface::PauseAll(), 1u);
    EXPECT_EQ(XoAudioInterface::StopAllEvents(), 1u);
    EXPECT_EQ(XoAudioInterface::GetNoiseFromEventID(1), nullptr);
    EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(1), nullptr);
    EXPECT_EQ(XoAudioInterface::InstanceEvent(1), 0u);
    EXPECT_EQ(XoAudioInterface::DoesEventExist(1), 0u);
    EXPECT_TRUE(XoAudioInterface::IsAsyncFinished());
    EXPECT_EQ(XoAudioInterface::HasAllStreamingFinished(), 1u);
    EXPECT_EQ(XoAudioInterface::Init_TestLib(), 1u) << "no manager";
    EXPECT_EQ(XoAudioInterface::SetMusicState(XoAudioInterface_Command_Start, false), 1u);
    EXPECT_EQ(XoAudioInterface::TriggerComment(1, 1000), 1u);
}

TEST_F(XoAudioInterfaceTest, StartUpMakesAtMostNinetySixChannelsAndFiveStreamersAndSaysSo)
{
    // Asks for 120 channels and 9 streamers. Start succeeds all the same and leaves the lowered
    // counts, 96 and 5, in the capacities the fixture holds.
    ASSERT_EQ(Start(120, 9, false), 0u);
    EXPECT_EQ(m_capacities.m_MaxChannels, 96);
    EXPECT_EQ(m_capacities.m_MaxStreamers, 5);
    EXPECT_TRUE(XoAudioInterface::m_bDataHeapCreated) << "from the top of main memory";
    EXPECT_EQ(g_XoAudio_SRAM_Alignment, 4);
    // Throws away what start-up printed, so the next Take holds the dump alone.
    m_hooks.Take();
    XoAudioInterface::m_AudioManager->DumpLists();
    const std::string lists = m_hooks.Take();
    // The dump shows the count asked for and then the count made, here 120 and 96. The column
    // spacing is part of the match.
    EXPECT_NE(lists.find("XoA: Channels           120    96\n"), std::string::npos) << lists;
    EXPECT_NE(lists.find("XoA: Streamers            9    5\n"), std::string::npos) << lists;
    XoAL1_Channel* channel = nullptr;
    // The first channel handed out is the one named with index 0; channels are told apart by the
    // hash of such a name.
    ASSERT_EQ(XoAudioInterface::m_AudioManager->AllocateChannel(channel, nullptr, nullptr, 0, -1), 0u);
    EXPECT_EQ(channel->GetHash(), XoAL0_Hash_String("channel0"));
    EXPECT_STREQ(XoAL0_File2::GetFileRoot(), "Audio/");
    // The pointers have different types, so each is cast to a plain address to share one list.
    for (const void* singleton :
         {static_cast<const void*>(XoAudioInterface::m_SpeechCue), static_cast<const void*>(XoAudioInterface::m_MusicCue),
          static_cast<const void*>(XoAudioInterface::m_CommentManager),
          static_cast<const void*>(XoAudioInterface::m_SpotManager),
          static_cast<const void*>(XoAudioInterface::m_EngineSimConfig)})
        EXPECT_NE(singleton, nullptr);
}

TEST_F(XoAudioInterfaceTest, EventsResolveOnlyToSoundersAndGroupsAreCachedUntilAnotherIsAsked)
{
    ASSERT_EQ(Start(4, 1), 0u);
    const OSTime before = OSGetTime();
    Load();
    // At least two wait steps must have passed on the clock, so Load cannot have finished within a
    // single frame.
    EXPECT_GE(OSGetTime() - before, OSMillisecondsToTicks(2 * XoAudioInterface::kWaitStepMs))
        << "the blocking wait ran the queue frame by frame on the clock";

    XoAL2_Noise* beep = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("BEEP"));
    ASSERT_NE(beep, nullptr);
    // INFO comes from the scene as well, but it is no sounder, so the lookup gives null instead of
    // a pointer of the wrong type. InstanceEvent refuses it below with 0.
    EXPECT_EQ(XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("INFO")), nullptr) << "a sound info";
    EXPECT_EQ(XoAudioInterface::GetNoiseFromEventID(XoAudioInterface::kNoEvent), nullptr);

    const uint32_t copy = XoAudioInterface::InstanceEvent(XoAL0_Hash_String("BEEP"));
    EXPECT_EQ(copy, beep->GetHash()) << "the first instance is the event itself";
    // The event itself is already given out, so this ask needs another instance. Its hash has to
    // resolve through the same lookup as an ordinary event.
    const uint32_t second = XoAudioInterface::InstanceEvent(XoAL0_Hash_String("BEEP"));
    EXPECT_NE(second, 0u);
    EXPECT_NE(XoAudioInterface::GetNoiseFromEventID(second), nullptr);
    EXPECT_EQ(XoAudioInterface::InstanceEvent(XoAL0_Hash_String("INFO")), 0u);

    // A cached group is returned without a search: a master group of the same
    // name registered later (masters are searched first) is not seen...
    const uint32_t level = XoAL0_Hash_String("LEVEL");
    // This first ask searches and fills the one-entry cache with the scene's group for LEVEL.
    XoAL1_Group* sub = XoAudioInterface::GetMixGroupFromEventID(level);
    ASSERT_NE(sub, nullptr);
    // Shares the hash of the cached group, so only the order of searching and the state of the
    // cache decide which of the two is returned.
    XoAL1_Group master(level, XoAudioInterface::m_AudioManager, XoAL1_GroupType_Master);
    XoAudioInterface::m_AudioManager->AddMasterGroup(&master);
    EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(level), sub);
    // ... until a miss, which keeps nothing, and the next ask searches.
    EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(XoAL0_Hash_String("NONE")), nullptr);
    // kNoEvent marks the cache as empty. Had the miss left LEVEL in place, the next ask would
    // still return the scene's group and not the master.
    EXPECT_EQ(XoAudioInterface::m_LastMixGroupEventID, XoAudioInterface::kNoEvent);
    EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(level), &master);
    EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(XoAudioInterface::kNoEvent), nullptr);
}

// Follows one bad command through three frames. Update(20) runs the first lock, Update(30) meets
// the second and returns its 1 before the manager or the cues move, and Update(40) runs as usual
// because the bad command is gone.
TEST_F(XoAudioInterfaceTest, AFailingCommandEndsTheFrameWithItsCodeBeforeTheCues)
{
    ASSERT_EQ(Start(2, 1), 0u);
    Load();
    XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    XoAL2_Noise* beep = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("BEEP"));
    // The cue is started while it has no items, so a sound added later plays as soon as a frame
    // gets as far as the cues.
    ASSERT_EQ(XoAudioInterface::SetMusicState(XoAudioInterface_Command_Start, false), 0u);
    // Locking the global heap twice: the second finds the game heap active.
    ASSERT_EQ(XoAudioInterface::LockGlobalHeap(), 0u);
    // A 0 here says only that the command was queued. Whether it works shows later, in the result
    // of the Update that runs it.
    ASSERT_EQ(XoAudioInterface::LockGlobalHeap(), 0u);
    EXPECT_EQ(XoAudioInterface::Update(20), 0u);
    ASSERT_EQ(XoAudioInterface::AddMusicCue(beep), 0u);
    EXPECT_EQ(XoAudioInterface::Update(30), 1u);
    // The delta is still that of the frame before. The 30 never reached the manager.
    EXPECT_EQ(XoAudioInterface::m_AudioManager->GetUpdateTimeDelta(), 20u) << "nothing else ran";
    EXPECT_FALSE(beep->IsPlaying()) << "the cue did not start its head";
    EXPECT_TRUE(XoAudioInterface::IsAsyncFinished()) << "the failed command left the queue";
    EXPECT_EQ(XoAudioInterface::Update(40), 0u);
    EXPECT_EQ(XoAudioInterface::m_AudioManager->GetUpdateTimeDelta(), 40u);
    EXPECT_TRUE(beep->IsPlaying());
    // Paused on purpose, so that the status read after the unknown command shows that it changed
    // nothing.
    XoAudioInterface::m_MusicCue->Pause(false);

    // The state setters: unknown commands do nothing.
    EXPECT_EQ(XoAudioInterface::SetMusicState(static_cast<XoAudioInterface_Command>(7), true), 0u);
    EXPECT_EQ(XoAudioInterface::m_MusicCue->GetStatus(), XoAL2_AudioCue_Status_Paused);
    EXPECT_EQ(XoAudioInterface::SetMusicState(XoAudioInterface_Command_UnPause, false), 0u);
    EXPECT_NE(XoAudioInterface::m_MusicCue->GetStatus(), XoAL2_AudioCue_Status_Paused);
    EXPECT_EQ(XoAudioInterface::StopAllEvents(), 0u);
    EXPECT_EQ(XoAudioInterface::m_MusicCue->GetNumItems(), 0) << "emptied";
}

TEST_F(XoAudioInterfaceTest, ClearingTheGameHeapForgetsASelfTestThatLivesInIt)
{
    ASSERT_EQ(Start(2, 1), 0u);
    // Only queues the lock. The Update after it carries it out, and the game heap's base address
    // is asked for after that.
    XoAudioInterface::LockGlobalHeap();
    XoAudioInterface::Update(16);
    const uint32_t game = XoAL0_Hash_String(XoAL1_AudioManager::kDataGameHeapName);
    // An address 100 bytes into the game heap stands for a self-test. No object is built there;
    // the clear has to decide by the address alone.
    uint8_t* inside = XoAL0_HeapManager::GetHeapBaseAddress(game) + 100;
    XoAudioInterface::m_pTestLib = reinterpret_cast<XoTestLib*>(inside);
    EXPECT_EQ(XoAudioInterface::ClearGameHeap(), 0u);
    EXPECT_EQ(XoAudioInterface::m_pTestLib, nullptr);
    // An address outside the game heap has to survive the same clear, as its memory has not been
    // given back.
    XoAudioInterface::m_pTestLib = reinterpret_cast<XoTestLib*>(m_data); // the global heap
    EXPECT_EQ(XoAudioInterface::ClearGameHeap(), 0u);
    EXPECT_NE(XoAudioInterface::m_pTestLib, nullptr);
    // The pointer is static and outlives this test, so the made-up address must not stay behind to
    // be taken for a real self-test.
    XoAudioInterface::m_pTestLib = nullptr;
}

} // namespace
