/*
 * Feeds an audio cue with fake noises and checks when its lines start, wait, run out, duck other
 * groups and go. Time passes for the cue through the milliseconds given to Update, and a test ends
 * a line by clearing the noise's `playing` flag. The next Update then takes the finished entry off
 * the list, and a later one starts the line behind it. The last two tests use real sounders, which
 * a cue makes for itself to play sample data.
 */
#include "audio/al2/XoAL2_AudioCue.h"

#include <gtest/gtest.h>

#include "PlayableFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Sounder.h"

namespace {

class XoAL2_AudioCueTest : public PlayableFixture {
protected:
    XoAL2_AudioCueTest()
    {
        // Ten noises for a cue of eight entries, so one is left over to be refused.
        for (int i = 0; i < 10; ++i)
            noises.push_back(std::make_unique<TestNoise>(i, &m_manager, &log));
        cue.SetCallback(Started);
        // The callback gets just the entry's context, not the fixture, so the list is static and
        // must be emptied for each test.
        s_started.clear();
    }

    // Group 0 and sentence 0 stand for none: entries that share both zeros with the head still run
    // out. The context points at the noise's own number, so `s_started` reads as a list of noises.
    bool Add(int noise, uint32_t relevance = 10000, bool addPause = false, uint16_t group = 0,
             uint16_t sentence = 0, bool inhibitDuck = false)
    {
        return cue.AddEntry(Noise(noise), relevance, 50, addPause, inhibitDuck, group, sentence, &contexts[noise]);
    }
    TestNoise* Noise(int i) { return noises[static_cast<size_t>(i)].get(); }
    // Runs `ms` of cue updates in steps of `step`.
    void Run(uint32_t ms, uint32_t step = 100)
    {
        // A time that is not a multiple of the step is rounded up: Run(250) makes three updates,
        // 300 ms in all.
        for (uint32_t t = 0; t < ms; t += step)
            cue.Update(step);
    }
    static void Started(void* context) { s_started.push_back(*static_cast<int*>(context)); }

    std::vector<int> log;
    std::vector<std::unique_ptr<TestNoise>> noises;
    int contexts[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    XoAL2_AudioCue cue{"cue", &m_manager, 8};
    static inline std::vector<int> s_started;
};

TEST_F(XoAL2_AudioCueTest, APauseAfterALineHoldsTheNextWhileWaitingEntriesKeepCounting)
{
    Add(0, 10000, true);
    Add(1, 5000);
    Add(2, 800);
    cue.Start();
    cue.Update(16);
    EXPECT_EQ(s_started, std::vector<int>{0});
    Noise(0)->playing = false;
    cue.Update(16);
    EXPECT_EQ(cue.GetPause(), 1000u);
    EXPECT_EQ(cue.GetNumItems(), 2);
    // Nine updates of 100 ms leave 100 of the 1000 ms pause. The 800 ms entry runs out on the way,
    // the 5000 ms one does not, and the next update uses up the pause.
    Run(900);
    EXPECT_EQ(log, std::vector<int>{0}) << "nothing starts during the pause";
    EXPECT_EQ(cue.GetNumItems(), 1) << "the entry of 800 ms ran out while it waited";
    cue.Update(100);
    EXPECT_EQ(log, (std::vector<int>{0, 1})) << "the update that ends the pause starts the next";
    EXPECT_EQ(s_started, (std::vector<int>{0, 1}));
}

TEST_F(XoAL2_AudioCueTest, RelevanceRunsOutBehindALongLineUnlessItNeverDoes)
{
    Add(0);
    Add(1, 0xFFFFFFFFu);
    Add(2, 500);
    cue.Start();
    Run(400);
    EXPECT_EQ(cue.GetNumItems(), 3);
    Run(100);
    ASSERT_EQ(cue.GetNumItems(), 2);
    EXPECT_EQ(cue.GetEntry(1)->m_Noise, Noise(1));
    // The head was added with 10000 and stays as well: a line that is playing does not run out.
    Run(100000, 1000);
    EXPECT_EQ(cue.GetNumItems(), 2) << "0xFFFFFFFF never runs out";
    EXPECT_EQ(cue.GetEntry(1)->m_Relevance, 0xFFFFFFFFu);
}

TEST_F(XoAL2_AudioCueTest, EntriesOfOneGroupOrSentenceWaitWithTheHead)
{
    Add(0, 10000, false, 0, 7);
    Add(1, 300, false, 0, 7);
    Add(2, 300, false, 3);
    cue.Start();
    // Both waiting entries have 300 ms. The one in sentence 7 keeps its full time because the head
    // is of that sentence; group 3 does not help the other, as the head is not in it.
    Run(300);
    ASSERT_EQ(cue.GetNumItems(), 2) << "the head's sentence waits; the rest counts down";
    EXPECT_EQ(cue.GetEntry(1)->m_Relevance, 300u);
}

TEST_F(XoAL2_AudioCueTest, TwoEntriesOfAGroupStartTogetherWithOneCallback)
{
    Add(3, 10000, false, 9);
    Add(4, 10000, false, 9);
    Add(5);
    cue.Start();
    cue.Update(16);
    EXPECT_EQ(log, (std::vector<int>{3, 4}));
    EXPECT_EQ(s_started, std::vector<int>{3});
    Noise(3)->playing = false;
    cue.Update(16);
    cue.Update(16);
    EXPECT_EQ(log, (std::vector<int>{3, 4})) << "the second of the pair plays on, not started again";
    // The pair is over when both noises have ended. One update then clears it away and the next
    // starts noise 5.
    Noise(4)->playing = false;
    cue.Update(16);
    cue.Update(16);
    EXPECT_EQ(log, (std::vector<int>{3, 4, 5}));
}

TEST_F(XoAL2_AudioCueTest, StoppingAndClearing)
{
    XoAL1_Group speech(XoAL0_Hash_String("speech"), &m_manager, XoAL1_GroupType_Sub);
    m_manager.AddSubGroup(&speech);
    cue.SetDuckParameters(speech.GetHash(), 3000, 1);
    Add(0);
    Add(1);
    cue.Start();
    cue.Update(16);
    // The duck is set by hand here so that Stop has one to lift. The group takes up a change in
    // its own Update, which must run before the volume is read.
    speech.SetDuckVolume(3000, 1);
    speech.Update(16);

    // Stop without the sounds: the entries stay and the duck goes.
    cue.Stop(false);
    speech.Update(16);
    EXPECT_EQ(speech.GetDuckVolume(), 0);
    EXPECT_EQ(cue.GetNumItems(), 2);
    EXPECT_TRUE(Noise(0)->playing);
    cue.Start();
    cue.Update(16);
    EXPECT_EQ(log, std::vector<int>{0}) << "the head is waited for, not started again";

    // Stop with the sounds: the interrupted line counts as finished.
    cue.Stop(true);
    EXPECT_FALSE(Noise(0)->playing);
    cue.Start();
    cue.Update(16);
    cue.Update(16);
    EXPECT_EQ(log, (std::vector<int>{0, 1}));

    cue.ClearList(false);
    EXPECT_EQ(cue.GetNumItems(), 0);
    EXPECT_TRUE(Noise(1)->playing) << "the sound plays on";
    EXPECT_EQ(cue.Update(16), 1u) << "playing with nothing queued";
    Add(2);
    cue.Update(16);
    cue.ClearList(true);
    EXPECT_FALSE(Noise(2)->playing);
}

TEST_F(XoAL2_AudioCueTest, AStreamIsReleasedWithTheDuckAndTheDuckHoldsThroughASentence)
{
    XoAL1_Group music(XoAL0_Hash_String("music"), &m_manager, XoAL1_GroupType_Sub);
    m_manager.AddSubGroup(&music);
    cue.SetDuckParameters(music.GetHash(), 2000, 1);
    Add(0, 10000, false, 0, 5);
    Add(1, 10000, false, 0, 5);
    Add(2);
    cue.Start();
    cue.Update(16);
    // The first update started the stream without releasing it. Once it is pre-buffered, the next
    // update resumes it and sets the duck.
    Noise(0)->preBuffered = true;
    cue.Update(16);
    EXPECT_EQ(Noise(0)->resumes, 1);
    music.Update(16);
    EXPECT_EQ(music.GetDuckVolume(), 2000);
    Noise(0)->playing = false;
    cue.Update(16);
    music.Update(16);
    EXPECT_EQ(music.GetDuckVolume(), 2000) << "the next line is of the same sentence";
    cue.Update(16);
    Noise(1)->playing = false;
    // The entry left has sentence 0, not 5, so nothing holds the duck any longer.
    cue.Update(16);
    music.Update(16);
    EXPECT_EQ(music.GetDuckVolume(), 0);
}

TEST_F(XoAL2_AudioCueTest, TheNinthEntryOfEightIsRefused)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Add(i));
    m_hooks.Take();
    EXPECT_FALSE(Add(8));
    EXPECT_EQ(m_hooks.Take(), "XoA: ***Warning*** Can not add entry to audio cue - list is full\n");
    EXPECT_FALSE(cue.AddEntry(static_cast<XoAL2_Noise*>(nullptr), 1, 0, false, false, 0, 0, nullptr));
    EXPECT_EQ(cue.RemoveEntry(1, false), 1);
    EXPECT_EQ(cue.RemoveEntry(9, false), 0);
    // Seven entries are left after the removal, and the head alone survives this call.
    cue.ClearPendingTriggers();
    EXPECT_EQ(cue.GetNumItems(), 1);
}

TEST_F(XoAL2_AudioCueTest, DataIsPlayedThroughTheCuesOwnSounders)
{
    XoAL2_AudioCue second("second", &m_manager, 2);
    EXPECT_EQ(m_manager.GetNumUpdateItems(), 8 + 2) << "every cue's sounders have names of their own";
    EXPECT_FALSE(second.AddEntry(0u, 100, 0, false, false, 0, 0, nullptr));
    EXPECT_FALSE(second.AddEntry(XoAL0_Hash_String("missing"), 100, 0, false, false, 0, 0, nullptr));
    m_manager.AddChannelDataItem(&sample);
    ASSERT_TRUE(second.AddEntry(sample.GetHash(), 100, 0, false, false, 0, 0, nullptr));
    ASSERT_TRUE(second.AddEntry(sample.GetHash(), 100, 0, false, false, 0, 0, nullptr));
    EXPECT_NE(second.GetEntry(0)->m_Noise, second.GetEntry(1)->m_Noise);
    EXPECT_EQ(second.GetEntry(0)->m_Noise->GetDataPointer(), &sample);
    EXPECT_EQ(second.GetEntry(0)->m_Noise->GetType(), XoAL1_ChannelType_2D);
    second.RemoveEntry(1, false);
    EXPECT_TRUE(second.AddEntry(sample.GetHash(), 100, 0, false, false, 0, 0, nullptr)) << "a sounder came free";

    // The line plays on a channel and goes when its sample ends.
    second.Start();
    second.Update(16);
    XoAL1_Channel* channel = static_cast<XoAL2_Sounder*>(second.GetEntry(0)->m_Noise)->GetChannel();
    ASSERT_NE(channel, nullptr);
    // Both flags go up for one Frame and down for the next, so the sounder sees its sample play
    // and then end.
    channels[0]->playing = channels[1]->playing = true;
    Frame();
    channels[0]->playing = channels[1]->playing = false;
    Frame();
    second.Update(16);
    EXPECT_EQ(second.GetNumItems(), 1);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free) << "the sounder gave its channel back";
}

TEST_F(XoAL2_AudioCueTest, ACueShortOfMemoryUsesOnlyWhatItGot)
{
    // A heap with room for the slots and two sounders only.
    XoAL0_Heap* heap = XoAL0_HeapManager::GetPoolAHeap();
    // The cue should run out of memory partway through its eight sounders. How many fit is not
    // fixed, so the checks below compare with GetNumNoises.
    const uint32_t keep = static_cast<uint32_t>(sizeof(XoAL2_Sounder)) * 2 + 1024;
    ASSERT_GT(heap->GetFreeSize(), keep);
    ASSERT_NE(heap->Alloc(heap->GetFreeSize() - keep, 4), nullptr);
    m_hooks.Take();
    XoAL2_AudioCue small("small", &m_manager, 8);
    EXPECT_NE(m_hooks.Take().find("XoA: *** Error - Out of data memory"), std::string::npos);
    EXPECT_LT(small.GetNumNoises(), 8);
    m_manager.AddChannelDataItem(&sample);
    int added = 0;
    while (small.AddEntry(sample.GetHash(), 100, 0, false, false, 0, 0, nullptr))
        ++added;
    // Entries are limited by the sounders that were made, not by the eight asked for.
    EXPECT_EQ(added, small.GetNumNoises());
    small.Start();
    small.Update(16);
}

} // namespace
