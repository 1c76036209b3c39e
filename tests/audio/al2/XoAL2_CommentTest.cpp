/*
 * Checks when a comment is said, what it puts into the audio cue and how the manager keeps track
 * of it. A comment holds entries that name lines by hash; triggering it through the manager may
 * queue those lines in the cue, make the comment wait, or do nothing. Most tests read the outcome
 * from the cue, and time passes only through the manager's updates. The fixture owns the lines,
 * entries and comments, while comments and manager work with plain pointers to them.
 */
#include "audio/al2/commentary/XoAL2_Comment.h"

#include <gtest/gtest.h>

#include "PlayableFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_SoundInfo.h"

namespace {

class XoAL2_CommentTest : public PlayableFixture {
protected:
    XoAL2_CommentTest()
    {
        // The lines are registered with the audio manager because comments know them only by hash,
        // which has to resolve when a comment is said.
        for (XoAL1_ChannelData* data : {&line1, &line2, &line3})
            m_manager.AddChannelDataItem(data);
    }

    // A comment of the given lines (data or sound-info hashes), registered.
    XoAL2_Comment& Make(const char* name, std::initializer_list<uint32_t> lines)
    {
        // Held through unique_ptr so that a comment's address stays the same when the vector
        // grows; the manager and the tests keep that address.
        comments.push_back(std::make_unique<XoAL2_Comment>(XoAL0_Hash_String(name), 4));
        XoAL2_Comment& comment = *comments.back();
        for (uint32_t hash : lines) {
            // The entry's value starts at 0 and can still be changed through entries.back() after
            // Make, since the comment was given a pointer to this very object.
            entries.push_back(std::make_unique<XoAL2_Comment_Entry>(XoAL2_Comment_Entry{hash, 0.0f}));
            comment.AddEntry(entries.back().get());
        }
        manager.AddComment(&comment);
        return comment;
    }
    const XoAL2_AudioCue& Cue() const { return *manager.GetAudioCue(); }
    // Starts the manager and runs it in steps of `step` ms for `ms`.
    void Run(uint32_t ms, uint32_t step = 100)
    {
        // Only updates happen here, so a test calls manager.Start() itself beforehand. Time runs
        // in whole steps: 250 ms in steps of 100 would make three updates, 300 ms in all.
        for (uint32_t t = 0; t < ms; t += step)
            manager.Update(step);
    }

    XoAL1_ChannelData line1{"line1"};
    XoAL1_ChannelData line2{"line2"};
    XoAL1_ChannelData line3{"line3"};
    XoAL2_CommentManager manager{"comments", &m_manager, 4, nullptr};
    // Declared after the manager, so the comments are destroyed before it, and the entries before
    // the comments.
    std::vector<std::unique_ptr<XoAL2_Comment>> comments;
    std::vector<std::unique_ptr<XoAL2_Comment_Entry>> entries;
};

TEST_F(XoAL2_CommentTest, TheProbabilityIsAChanceOutOf256)
{
    XoAL2_Comment& always = Make("always", {line1.GetHash()});
    XoAL2_Comment& rarely = Make("rarely", {line1.GetHash()});
    // Probability 0 still lets a comment through when the random byte is 0, one chance in 256.
    rarely.SetProbability(0);
    int said[2] = {};
    for (int i = 0; i < 2560; ++i) {
        for (XoAL2_Comment* comment : {&always, &rarely}) {
            // Empties the cue and forgets the last saying, so each trigger starts afresh and the
            // count after it is 0 or 1.
            manager.Clear(false);
            manager.TriggerComment(comment->GetHash(), 1000);
            said[comment == &rarely] += Cue().GetNumItems();
        }
    }
    EXPECT_EQ(said[0], 2560);
    EXPECT_GT(said[1], 0) << "a random byte of 0";
    // About 2560 / 256 = 10 sayings are expected, so the bounds of 1 and 29 leave wide room for
    // chance.
    EXPECT_LT(said[1], 30);
}

TEST_F(XoAL2_CommentTest, ATriggerTooSoonWaitsOnlyWhenItWillStillMatter)
{
    Make("idle", {line2.GetHash()}); // never triggered: the walk must pass it
    XoAL2_Comment& comment = Make("overtake", {line1.GetHash()});
    comment.SetMinTimeBetweenTriggers(5000);
    manager.Start();
    manager.TriggerComment(comment.GetHash(), 1000);
    ASSERT_EQ(Cue().GetNumItems(), 1);
    // Empties only the cue; the comment keeps its time since the saying, which the minimum of 5000
    // is measured against.
    manager.GetAudioCue()->ClearList(false);

    Run(3000);
    manager.TriggerComment(comment.GetHash(), 1000);
    EXPECT_FALSE(comment.IsWaiting()) << "it would be stale by 5000";
    // With 3000 ms gone, a relevance of 1000 ends at 4000, before the comment may speak again,
    // while 2500 lasts until 5500 and is worth the wait.
    manager.TriggerComment(comment.GetHash(), 2500);
    EXPECT_TRUE(comment.IsWaiting());
    // 3000 + 1900 = 4900, still 100 ms short of the minimum.
    Run(1900);
    EXPECT_EQ(Cue().GetNumItems(), 0);
    manager.Update(100);
    EXPECT_EQ(Cue().GetNumItems(), 1) << "said at the first update at 5000";
    EXPECT_FALSE(comment.IsWaiting());
    EXPECT_EQ(manager.GetTimeSinceLastComment(), 0u);
    manager.Clear(false);
    EXPECT_FALSE(comment.IsTriggered()) << "clearing forgets the saying";
}

// A frame updates every triggered comment wherever it lies in the list,
// whichever way it was said, and only those: their time since the saying
// runs, an untriggered comment's stays at zero.
TEST_F(XoAL2_CommentTest, EveryTriggeredCommentIsUpdatedWhereverItLies)
{
    XoAL2_Comment* c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = &Make(("c" + std::to_string(i)).c_str(), {line1.GetHash()});
    manager.Start();
    const auto times = [&] {
        std::vector<uint32_t> t;
        for (const XoAL2_Comment* comment : c)
            t.push_back(comment->GetTimeSinceLastTrigger());
        return t;
    };
    manager.TriggerComment(c[2]->GetHash(), 1000);
    Run(300);
    EXPECT_EQ(times(), (std::vector<uint32_t>{0, 0, 300, 0}));
    manager.TriggerComment(c[0]->GetHash(), 1000);
    // Say goes round the manager's TriggerComment, yet the comment must be found by the next
    // update all the same.
    c[3]->Say(); // said directly
    Run(200);
    EXPECT_EQ(times(), (std::vector<uint32_t>{200, 0, 500, 200}));
    manager.Clear(false);
    manager.TriggerComment(c[1]->GetHash(), 1000);
    Run(100);
    EXPECT_EQ(times(), (std::vector<uint32_t>{0, 100, 0, 0}));
    // Said again from its own update, after waiting out its minimum time,
    // while the others are said around it.
    c[1]->SetMinTimeBetweenTriggers(500);
    // At 100 ms of the 500 this trigger has to wait; its relevance reaches to 1100, so it isn't
    // dropped.
    manager.TriggerComment(c[1]->GetHash(), 1000);
    ASSERT_TRUE(c[1]->IsWaiting());
    Run(400);
    EXPECT_FALSE(c[1]->IsWaiting()) << "said at 500";
    manager.TriggerComment(c[3]->GetHash(), 1000);
    Run(100);
    // The saying at 500 set the time of c[1] back to 0, so it reads 100 and not 600.
    EXPECT_EQ(times(), (std::vector<uint32_t>{0, 100, 0, 100}));
}

// Comments forgotten with their heap leave the others' places changed: a
// triggered one that moved up the list is still updated.
TEST_F(XoAL2_CommentTest, ATriggeredCommentThatMovesUpWhenOthersAreForgottenIsStillUpdated)
{
    alignas(16) static uint8_t memory[1024];
    XoAL0_Heap heap(memory, sizeof memory, "comments");
    void* place = heap.Alloc(sizeof(XoAL2_Comment), alignof(XoAL2_Comment));
    ASSERT_NE(place, nullptr);
    // Built inside the heap's memory, because ForgetHeap picks out the comments to drop by the
    // heap they lie in. Placement new also means the destructor has to be called by hand.
    auto* forgotten = ::new (place) XoAL2_Comment(XoAL0_Hash_String("forgotten"), 4);
    manager.AddComment(forgotten);
    Make("idle", {line1.GetHash()});
    XoAL2_Comment& kept = Make("kept", {line1.GetHash()});
    manager.Start();
    manager.TriggerComment(kept.GetHash(), 1000);
    // The manager drops its pointer first and the comment is destroyed after that. The kept
    // comment thereby moves from the third place to the second while it is triggered.
    manager.ForgetHeap(heap);
    forgotten->~XoAL2_Comment();
    ASSERT_EQ(manager.GetComment(XoAL0_Hash_String("forgotten")), nullptr);
    Run(300);
    EXPECT_EQ(kept.GetTimeSinceLastTrigger(), 300u);
}

TEST_F(XoAL2_CommentTest, TheLinesOfASayingShareAGroupAndTheSentenceStartsOnTheFirst)
{
    XoAL2_Comment& comment = Make("name_then_phrase", {line1.GetHash(), line2.GetHash()});
    comment.SetSentenceId(7);
    manager.TriggerComment(comment.GetHash(), 4000);
    ASSERT_EQ(Cue().GetNumItems(), 2);
    const XoAL2_AudioCueEntry& first = *Cue().GetEntry(0);
    const XoAL2_AudioCueEntry& second = *Cue().GetEntry(1);
    EXPECT_EQ(first.m_SentenceId, 7);
    EXPECT_EQ(second.m_SentenceId, 0);
    EXPECT_EQ(first.m_Relevance, 4000u);
    // The second line stays relevant 30000 ms longer than the first, 4000 + 30000, as it can only
    // be heard after it.
    EXPECT_EQ(second.m_Relevance, 34000u);
    EXPECT_NE(first.m_GroupId, 0);
    EXPECT_EQ(first.m_GroupId, second.m_GroupId);
    EXPECT_EQ(first.m_Priority, 128);
    // The sentence id serves one saying: the first line took the 7 and the comment is back at 0.
    EXPECT_EQ(comment.GetSentenceId(), 0);
    EXPECT_TRUE(comment.IsTriggered());

    // A line that never runs out stays that way after the first.
    manager.Clear(false);
    manager.TriggerComment(comment.GetHash(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 30000 would wrap round to 29984 and make the line stale early, so the sum is
    // held at the largest value.
    EXPECT_EQ(Cue().GetEntry(1)->m_Relevance, 0xFFFFFFFFu);
}

TEST_F(XoAL2_CommentTest, ASayingWithoutRoomForAllItsLinesQueuesNone)
{
    XoAL2_Comment& triple = Make("triple", {line1.GetHash(), line2.GetHash(), line3.GetHash()});
    // Five of the cue's eight entries are taken. Three more would make exactly eight, and the cue
    // is expected to count that as full already.
    for (int i = 0; i < 5; ++i)
        manager.GetAudioCue()->AddEntry(line1.GetHash(), 1000, 0, false, false, 0, 0, nullptr);
    ASSERT_EQ(Cue().GetNumItems(), 5);
    // Taking the messages empties the record, so the next Take returns just what the trigger
    // wrote.
    m_hooks.Take();
    manager.TriggerComment(triple.GetHash(), 1000);
    EXPECT_EQ(m_hooks.Take(), "XoA: *** Error *** Audio Cue is full\r\n");
    EXPECT_EQ(Cue().GetNumItems(), 5);
    EXPECT_FALSE(triple.IsTriggered());
}

TEST_F(XoAL2_CommentTest, SoundInfosLeadToTheDataAndACycleToNothing)
{
    XoAL2_SoundInfo direct("direct");
    direct.SetDataHash(line2.GetHash());
    XoAL2_SoundInfoGroup choice("choice");
    // The group picks among its hashes by an index, which comes from the entry's value when the
    // comment is said.
    choice.SetPerfType(XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index, 0);
    choice.SetDataHash(line1.GetHash());
    choice.SetDataHash(direct.GetHash());
    XoAL2_SoundInfo loopA("loopA");
    XoAL2_SoundInfo loopB("loopB");
    // Each of the two infos names the other, so following them never arrives at channel data; the
    // lookup has to give up by itself.
    loopA.SetDataHash(loopB.GetHash());
    loopB.SetDataHash(loopA.GetHash());
    for (XoAL1_Item* info : std::initializer_list<XoAL1_Item*>{&direct, &choice, &loopA, &loopB})
        m_manager.AddSoundInfo(info);

    XoAL2_Comment& comment = Make("chosen", {choice.GetHash()});
    entries.back()->m_fValue = 1.9f; // index 1: the info that names line2
    manager.TriggerComment(comment.GetHash(), 1000);
    ASSERT_EQ(Cue().GetNumItems(), 1);
    EXPECT_EQ(Cue().GetEntry(0)->m_Noise->GetDataPointer(), &line2);

    manager.Clear(false);
    XoAL2_Comment& looped = Make("looped", {loopA.GetHash()});
    manager.TriggerComment(looped.GetHash(), 1000);
    EXPECT_EQ(Cue().GetNumItems(), 0) << "the cycle queues nothing";
    EXPECT_FALSE(looped.IsTriggered());
}

TEST_F(XoAL2_CommentTest, SentenceIdsAndTheCommentList)
{
    uint16_t previous = XoAL2_Comment::GetNewSentenceId();
    bool wrapped = false;
    // Ids run from 1 to 65535, so 65536 further calls pass the wrap wherever earlier tests left
    // the shared counter.
    for (int i = 0; i < 65536; ++i) {
        const uint16_t id = XoAL2_Comment::GetNewSentenceId();
        ASSERT_NE(id, 0);
        wrapped = wrapped || (previous == 65535 && id == 1);
        previous = id;
    }
    EXPECT_TRUE(wrapped);

    for (int i = 0; i < 4; ++i)
        Make(("c" + std::to_string(i)).c_str(), {line1.GetHash()});
    m_hooks.Take();
    // The manager was made for four comments. The fifth still learns its manager, but it isn't in
    // the list and so can't be found or triggered by hash.
    XoAL2_Comment& extra = Make("extra", {line1.GetHash()});
    EXPECT_EQ(m_hooks.Take(),
              "XoAL0_List::add_bottom - Failed to add item - list is full (num_items:5 max_items:4)\n");
    EXPECT_EQ(extra.GetCommentManager(), &manager);
    EXPECT_EQ(manager.GetComment(extra.GetHash()), nullptr);
    EXPECT_EQ(manager.GetComment(XoAL0_Hash_String("c2")), comments[2].get());
    manager.TriggerComment(extra.GetHash(), 1000);
    EXPECT_EQ(Cue().GetNumItems(), 0) << "only registered comments are triggered";
}

TEST_F(XoAL2_CommentTest, TheManagersStatesAndTheCueItUses)
{
    XoAL2_AudioCue speech("speech", &m_manager, 8);
    // Given a cue, the manager uses it instead of making its own, and its start, pause and stop
    // show in that cue's status.
    XoAL2_CommentManager external("external", &m_manager, 2, &speech);
    EXPECT_EQ(external.GetAudioCue(), &speech);
    external.Start();
    EXPECT_EQ(speech.GetStatus(), XoAL2_AudioCue_Status_Playing);
    external.Pause(false);
    EXPECT_EQ(external.GetStatus(), XoAL2_CommentManager_Status_Paused);
    EXPECT_EQ(speech.GetStatus(), XoAL2_AudioCue_Status_Paused);
    external.UnPause();
    external.Stop(false);
    EXPECT_EQ(speech.GetStatus(), XoAL2_AudioCue_Status_Stopped);
    EXPECT_EQ(manager.GetAudioCue()->GetMaxItems(), 8) << "a cue of its own";
}

} // namespace
