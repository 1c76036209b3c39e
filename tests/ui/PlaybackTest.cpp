/*
 * Checks how an object's current frame moves when animations are played, moved to, posed and
 * queued. The fixture creates a scene with two objects that share five keys, and the tests drive
 * them through the object's own calls or through the scene manager's. The call that starts an
 * animation sets the frames and the loop count; each scene update then advances a running object
 * by one frame, and the tests read the frame and the blended position back. Scene and objects live
 * in the global scene manager, so the fixture kills the scene after each test to keep them
 * independent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSet.h"
#include "foundation/VornHash.h"
#include "ui/objects/CGroupObject.h"
#include "ui/scenes/SceneManager.h"

namespace {

// A scene of two childless groups: playback is the base object's.
class PlaybackTest : public ::testing::Test {
protected:
    // The keys place x at a tenth of the frame number, 0.2 at frame 2 and 0.5 at frame 5, so the
    // expected position at any frame can be worked out by hand. The set is built before the scene
    // that needs it.
    PlaybackTest()
        : m_set("keyset anim\n"
                "key s frame 0 pos 0 0\n"
                "key l frame 2 pos 0.2 0\n"
                "key e frame 5 pos 0.5 0\n"
                "key far frame 20 pos 2 0\n"
                "object a GROP keys anim\n"
                "object b GROP keys anim\n"
                "scene sc objects a b\n")
    {
        EXPECT_TRUE(g_scene_manager.CreateScene(Hash("sc"), true, 0));
    }
    // The destructor's body runs before m_set is destroyed, so the scene goes while its set still
    // exists.
    ~PlaybackTest() override { g_scene_manager.KillScene(Hash("sc")); }

    // The result is dereferenced without a check, so the name must be one of the scene's objects,
    // a or b.
    static CObjectEntry& Object(const char* name) { return *g_scene_manager.GetObject(Hash(name)); }

    // The frames `o` shows, one per logic step, until it stops (at most 50).
    static std::vector<int> Frames(CObjectEntry& o)
    {
        std::vector<int> frames;
        // The limit of 50 keeps an endless animation from hanging the test. Frames are cut to
        // whole numbers, so a fractional frame would not show in the result.
        for (int i = 0; i < 50 && o.IsActive(); ++i) {
            g_scene_manager.UpdateScenes();
            frames.push_back(static_cast<int>(o.m_uiCurrentKeyFrame));
        }
        return frames;
    }

    UiTestSet m_set;
};

TEST_F(PlaybackTest, RoundsRunFromStartThenFromTheLoopStartAndOnlyTheLastShowsTheEnd)
{
    CObjectEntry& a = Object("a");
    // Three rounds, with start 0, loop start 2 and end 5. The first gives 1 to 4, then frame 5 is
    // replaced by the loop start; the second gives 3 and 4 and wraps again; the last runs on to 5
    // and stops there.
    ASSERT_TRUE(a.PlayAnimByHash(Hash("s"), Hash("l"), Hash("e"), LINEAR_PLAYBACK, 3, false));
    EXPECT_EQ(a.m_uiCurrentKeyFrame, 0.0f);
    EXPECT_EQ(Frames(a), (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(a.m_KeyFrameState.KeyframeData.x, 0.5f);
    g_scene_manager.UpdateScenes();
    EXPECT_FALSE(a.m_bIsInActiveQueue); // left after its last step
}

TEST_F(PlaybackTest, ThereAndBackGoesToTheLoopStartAndReturns)
{
    CObjectEntry& a = Object("a");
    // The middle argument is the loop start. Here it lies beyond the end, so one round climbs from
    // 0 to 3 and comes back to 0, and the count of 2 gives that path twice.
    a.PlayAnim(0.0f, 3.0f, 0.0f, LINEAR_PLAYBACK, 2, false);
    EXPECT_EQ(Frames(a), (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0}));
    a.PlayAnim(2.0f, 2.0f, 2.0f, LINEAR_PLAYBACK, -1, false); // an endless hold
    for (int i = 0; i < 5; ++i)
        g_scene_manager.UpdateScenes();
    EXPECT_TRUE(a.IsActive());
    EXPECT_EQ(a.m_uiCurrentKeyFrame, 2.0f);
}

TEST_F(PlaybackTest, APoseJumpRestsAtOnce)
{
    CObjectEntry& a = Object("a");
    a.m_bDirty = false;
    // Start, loop start and end are equal and the count is 1, so there is nothing to play: the
    // pose is set within the call. Frame 4 lies two thirds of the way from 0.2 to 0.5, hence x =
    // 0.4.
    a.PlayAnim(4.0f, 4.0f, 4.0f, LINEAR_PLAYBACK, 1, false);
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(a.m_bDirty);
    EXPECT_FLOAT_EQ(a.m_KeyFrameState.KeyframeData.x, 0.4f);
    // Moving to the key it rests on does not animate either.
    ASSERT_TRUE(a.MoveToKeyFrame(Hash("e"), LINEAR_PLAYBACK));
    ASSERT_EQ(Frames(a), (std::vector<int>{5}));
    EXPECT_TRUE(a.MoveToKeyFrame(Hash("e"), LINEAR_PLAYBACK));
    EXPECT_FALSE(a.IsActive());
}

TEST_F(PlaybackTest, PosesBetweenKeysRestOnFractionalFrames)
{
    CObjectEntry& a = Object("a");
    // The third argument is the share of the way between the two keys' frames: 5 + 0.5 × (20 - 5)
    // = 12.5.
    ASSERT_TRUE(a.SetObjectKeyframeByHash(Hash("e"), Hash("far"), 0.5f, false));
    EXPECT_FLOAT_EQ(a.m_uiCurrentKeyFrame, 12.5f);
    // The position follows the resulting frame, not the two keys named. Frame 2.5 lies between the
    // keys at 2 and 5, so x = 0.2 + 0.3 × 0.5 / 3 = 0.25.
    ASSERT_TRUE(a.SetObjectKeyframeByHash(Hash("s"), Hash("e"), 0.5f, false));
    EXPECT_FLOAT_EQ(a.m_uiCurrentKeyFrame, 2.5f);
    EXPECT_NEAR(a.m_KeyFrameState.KeyframeData.x, 0.25f, 1e-6f);
    EXPECT_FALSE(a.IsActive());
}

TEST_F(PlaybackTest, AMissingKeyResetsTheObjectToFrameZero)
{
    CObjectEntry& a = Object("a");
    a.PlayAnimByHash(Hash("s"), Hash("s"), Hash("far"), LINEAR_PLAYBACK, 1, false);
    g_scene_manager.UpdateScenes();
    // A running animation and an override are set up first, so that the failed call has something
    // to clear.
    a.SetOverrideType(0x02);
    EXPECT_FALSE(a.PlayAnimByHash(Hash("s"), Hash("l"), Hash("nowhere"), LINEAR_PLAYBACK, 1, false));
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.m_uiCurrentKeyFrame, 0.0f);
    EXPECT_EQ(a.m_uOverride, 0);
    EXPECT_FALSE(a.MoveToKeyFrame(Hash("nowhere"), LINEAR_PLAYBACK));
    EXPECT_FALSE(a.SetObjectKeyframeByHash(Hash("nowhere"), Hash("e"), 0.5f, false));
}

TEST_F(PlaybackTest, LoopCountsPassedByScriptsCountRepeats)
{
    CObjectEntry& a = Object("a");
    struct Case {
        int n;
        int32_t plays;
    };
    // The script count is the number of repeats after the first play, so n is stored as n + 1,
    // while -1, the endless loop, must pass through unchanged.
    for (const Case c : {Case{0, 1}, Case{2, 3}, Case{-1, -1}}) {
        ASSERT_TRUE(g_scene_manager.PlayObjectAnimByHash(Hash("a"), Hash("s"), Hash("l"), Hash("e"), LINEAR_PLAYBACK,
                                                         c.n, false));
        EXPECT_EQ(a.m_iLoopCount, c.plays) << c.n;
    }
    EXPECT_FALSE(g_scene_manager.PlayObjectAnimByHash(Hash("nobody"), Hash("s"), Hash("l"), Hash("e"),
                                                      LINEAR_PLAYBACK, 0, false));
}

TEST_F(PlaybackTest, QueuedAnimationsStartWhenTheRunningOneEnds)
{
    CObjectEntry& a = Object("a");
    CObjectEntry& b = Object("b");
    // n = 0 is stored as 1 and raised once more when it starts: two plays.
    ASSERT_TRUE(g_scene_manager.SetNextAnim(Hash("a"), Hash("b"), Hash("s"), Hash("s"), Hash("e"), LINEAR_PLAYBACK, 0));
    ASSERT_TRUE(a.SetNextAnim(Hash("b"), Hash("s"), Hash("s"), Hash("e"), LINEAR_PLAYBACK, 1));
    ASSERT_TRUE(a.SetNextAnim(Hash("b"), Hash("s"), Hash("s"), Hash("e"), LINEAR_PLAYBACK, 1));
    EXPECT_FALSE(a.SetNextAnim(Hash("b"), Hash("s"), Hash("s"), Hash("e"), LINEAR_PLAYBACK, 1)); // a fourth
    EXPECT_EQ(a.m_iNumStackedAnims, 3);
    // This animation runs from frame 0 to 2 and so lasts two updates. After the first, b must
    // still be waiting; in the second, a ends, its queue is emptied and b starts.
    a.PlayAnimByHash(Hash("s"), Hash("s"), Hash("l"), LINEAR_PLAYBACK, 1, false);
    g_scene_manager.UpdateScenes();
    EXPECT_FALSE(b.IsActive());
    g_scene_manager.UpdateScenes();
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.m_iNumStackedAnims, 0);
    EXPECT_FALSE(a.m_bIsStacked);
    // The last queued start wins on b; each was raised by one.
    EXPECT_TRUE(b.IsActive());
    EXPECT_EQ(b.m_iLoopCount, 2);
    ASSERT_TRUE(g_scene_manager.SetNextAnim(Hash("b"), Hash("a"), Hash("s"), Hash("s"), Hash("e"), LINEAR_PLAYBACK, 0));
    // Read while still queued, a count of 0 is stored as 1. The raise by one comes only when the
    // entry starts.
    EXPECT_EQ(b.m_iNextLoopCount[0], 1);
}

} // namespace
