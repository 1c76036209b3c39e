/*
 * Plays small forests of named shots through the fly-by camera and checks their order, the moment
 * of each change and the messages posted to the front end. Link makes and links the forest, Setup
 * sorts its shots into slots and Activate shows the first. TickLogic then advances the clip and
 * returns false on the step that changes or restarts a shot, which NextShot waits for. The
 * developer window's hooks write to variables at file level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "CameraForest.h"
#include "camera/cameras/FlybyCamera.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"

namespace {

// The developer window as a test holds it: the buttons added, by label.
std::vector<std::string> g_buttons;
// What the first hook answers. It stands outside the fixture because the hooks are lambdas without
// captures.
bool g_window = false;

// A fly-by camera over a "cameras.Forest" whose "g_ScenicCam" group holds
// one shot per name given, each a clip of 10 frames; messages to the front
// end are recorded.
class FlybyShots : public CameraManagerTest {
protected:
    FlybyShots()
    {
        GameTime::SetLogicFrameRate(60);
        g_buttons.clear();
        g_window = false;
        FlybyCameraDebugMenu::SetHooks({[] { return g_window; }, [](uint32_t) { g_buttons.clear(); },
                                        [](uint32_t, const char* label, uintptr_t, uint32_t) {
                                            g_buttons.push_back(label);
                                        }});
    }
    ~FlybyShots() override
    {
        // The forests are declared after the camera and so are destroyed before it; the camera has
        // to drop its shots here, while their trees are still linked.
        flyby.Cleanup();
        FlybyCameraDebugMenu::SetHooks({});
    }

    // The shots enter the group in the order given, which decides who gets a slot when numbers
    // clash. A failed ASSERT in here leaves just this function, not the test that called it.
    void Link(const std::vector<std::string>& shots)
    {
        model::Forest forest;
        model::Group group{"g_ScenicCam", {}};
        for (const std::string& name : shots) {
            forest.trees.push_back(ShotTree(name, {0, 0, 0}, 10));
            group.trees.push_back(name);
        }
        forest.groups = {group};
        m_forests = std::make_unique<LinkedForests>(std::vector<std::pair<std::string, model::Forest>>{
            {"cameras.Forest", forest}});
        ASSERT_TRUE(m_forests->linked);
    }

    // The name of the shot in view 0; "" for another camera.
    std::string Shown() const
    {
        // An empty slot is skipped before the comparison, since its null would match a view that
        // has no camera.
        for (uint32_t slot = 0; slot < flyby.m_nTracksideCameras; ++slot)
            if (flyby.m_pTracksideCameras[slot] != nullptr && KoCameraManager::ms_Cameras[0] == flyby.m_pTracksideCameras[slot])
                return flyby.ShotName(slot);
        return "";
    }

    // Steps until the shot changes (at most 100 steps); the new shot.
    std::string NextShot()
    {
        // The limit keeps a shot that never ends from hanging the test; a 10-frame clip is over
        // well before it.
        for (int step = 0; step < 100; ++step)
            if (!flyby.TickLogic())
                return Shown();
        return "none";
    }

    FrontEndMessages messages;
    FlybyCamera flyby;

private:
    std::unique_ptr<LinkedForests> m_forests;
};

TEST_F(FlybyShots, PlaysOneTwoThreeThenTheDrawnOrderThenWraps)
{
    // Linked out of order, so that the play order can come only from the numbers in the names.
    Link({"Shot3", "Shot5", "Shot1", "Shot4", "Shot2"});
    RandDraw.initRandMT(11);
    flyby.Setup(0, "g_ScenicCam");
    ASSERT_EQ(flyby.m_nTracksideCameras, 5u);
    EXPECT_TRUE(flyby.Activate());
    EXPECT_EQ(Shown(), "Shot1");
    EXPECT_TRUE(messages.Get().empty()) << "the first shot is not announced";

    std::vector<std::string> played;
    for (int i = 0; i < 5; ++i)
        played.push_back(NextShot());
    // Activate already showed Shot1, so the first two changes are to Shot2 and Shot3, and the next
    // two are the drawn pair, in either order.
    EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + 2), (std::vector<std::string>{"Shot2", "Shot3"}));
    const std::vector<std::string> drawn(played.begin() + 2, played.begin() + 4);
    EXPECT_TRUE(drawn == (std::vector<std::string>{"Shot4", "Shot5"}) ||
                drawn == (std::vector<std::string>{"Shot5", "Shot4"}));
    EXPECT_EQ(played[4], "Shot1") << "round again";
    ASSERT_EQ(messages.Get().size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(messages.Get()[i].sender, Hash("FlybyCamera"));
        EXPECT_EQ(messages.Get()[i].target, Hash("hud"));
        EXPECT_EQ(messages.Get()[i].message, Hash("INTRO_CAMERA_SWITCHED"));
        // The value counts the changes, not the slots: the fifth one, back to Shot1, carries 5.
        EXPECT_EQ(messages.Get()[i].value, i + 1);
    }

    // Other seeds give the other order of the last two.
    std::vector<std::vector<std::string>> orders;
    for (uint32_t seed = 1; seed < 20; ++seed) {
        flyby.Cleanup();
        // Seeded before Setup, so that the whole order depends on this seed alone.
        RandDraw.initRandMT(seed);
        flyby.Setup(0, "g_ScenicCam");
        flyby.Activate();
        NextShot();
        NextShot();
        // A braced list is evaluated from left to right, so the earlier shot comes first in the
        // pair.
        orders.push_back({NextShot(), NextShot()});
    }
    // If the draw ignored the seed, all 19 orders would equal the first one and the count would
    // reach the size.
    EXPECT_NE(std::count(orders.begin(), orders.end(), orders[0]), static_cast<long>(orders.size()));
}

TEST_F(FlybyShots, ShotChangesOnceItsClipPassesItsFourthLastFrame)
{
    Link({"Shot1", "Shot2"});
    flyby.Setup(0, "g_ScenicCam");
    flyby.Activate();
    const BKTDynamicObject& first = *flyby.m_pTracksideObjects[0];
    int steps = 0;
    // While the shot lasts its frame may reach 6 (10 less 4) but not pass it; the step that passes
    // it is the one that returns false.
    while (flyby.TickLogic()) {
        ASSERT_LE(first.GetCurrentFrame(0), 10.0f - 4.0f) << "still on its clip";
        ASSERT_LT(++steps, 100);
    }
    EXPECT_GT(first.GetCurrentFrame(0), 10.0f - 4.0f);
    EXPECT_GT(steps, 3);
    EXPECT_EQ(Shown(), "Shot2");
    EXPECT_EQ(flyby.m_pTracksideObjects[1]->GetCurrentFrame(0), 1.0f) << "the next shot starts from its first frame";
}

TEST_F(FlybyShots, NumbersTakeTheirSlotsOrTheFirstFreeAndBadNumbersAreLeftOut)
{
    // Six cameras, six slots. A second 2 takes the first free slot (the
    // first), so the 1 that comes after it takes the next free one; three
    // are left out (no digits, four digits reading 0, beyond the slots).
    Link({"CamA2", "CamB2", "Start1", "NoDigits", "Long00002", "Far9"});
    flyby.Setup(0, "g_ScenicCam");
    // Counts the group's cameras, not the slots filled, so the empty slots are part of the round.
    ASSERT_EQ(flyby.m_nTracksideCameras, 6u);
    // Number n asks for slot n - 1. CamA2 takes slot 1, CamB2 finds it taken and gets slot 0, and
    // Start1 then finds slot 0 taken and gets slot 2.
    EXPECT_EQ(flyby.ShotName(0), std::string("CamB2"));
    EXPECT_EQ(flyby.ShotName(1), std::string("CamA2"));
    EXPECT_EQ(flyby.ShotName(2), std::string("Start1"));
    for (uint32_t slot = 3; slot < 6; ++slot)
        EXPECT_EQ(flyby.m_pTracksideCameras[slot], nullptr) << slot;
    flyby.Activate();
    EXPECT_EQ(Shown(), "CamB2");
    EXPECT_EQ(NextShot(), "CamA2");
    EXPECT_EQ(NextShot(), "Start1");
    EXPECT_EQ(NextShot(), "CamB2") << "empty slots are passed over";
}

TEST_F(FlybyShots, UpToThreeShotsDrawNothing)
{
    Link({"Shot1", "Shot2", "Shot3"});
    RandDraw.initRandMT(5);
    flyby.Setup(0, "g_ScenicCam");
    // If Setup had drawn a number, this would be a later one than the first after the same seed,
    // and the two would differ.
    const uint32_t next = RandDraw.getRandMT_uint32_t();
    RandDraw.initRandMT(5);
    EXPECT_EQ(next, RandDraw.getRandMT_uint32_t());
}

TEST_F(FlybyShots, ALockedShotRestartsAndIsAnnouncedEachTime)
{
    // Set before Setup, which is when the buttons are added to the window.
    g_window = true;
    Link({"Shot1", "Shot2", "Shot3"});
    flyby.Setup(0, "g_ScenicCam");
    EXPECT_EQ(g_buttons, (std::vector<std::string>{"Return Control", "Shot1", "Shot2", "Shot3"}));
    flyby.Activate();
    // The menu passes the slot number itself in the pointer argument; slot 2 holds Shot3.
    FlybyCameraDebugMenu::SelectCamera(reinterpret_cast<void*>(uintptr_t{2}), nullptr);
    EXPECT_TRUE(FlybyCamera::sbLockCamera);
    EXPECT_EQ(Shown(), "Shot3");
    EXPECT_EQ(NextShot(), "Shot3");
    EXPECT_EQ(NextShot(), "Shot3");
    // One message for each of the two restarts; neither Activate nor the pick posts one.
    EXPECT_EQ(messages.Get().size(), 2u);
    FlybyCameraDebugMenu::SelectCamera(reinterpret_cast<void*>(uintptr_t{FlybyCamera::kNoSlot}), nullptr);
    EXPECT_FALSE(FlybyCamera::sbLockCamera);
    // The pick did not move the place in the order, which is still Shot1's. Going on from Shot3
    // would have wrapped to Shot1 instead.
    EXPECT_EQ(NextShot(), "Shot2") << "on from the position held before the pick";
    FlybyCameraDebugMenu::SelectCamera(reinterpret_cast<void*>(uintptr_t{7}), nullptr);
    EXPECT_FALSE(FlybyCamera::sbLockCamera) << "no such slot";
}

TEST_F(FlybyShots, WithoutForestOrGroupThereAreNoShots)
{
    flyby.Setup(0, "g_ScenicCam");
    EXPECT_EQ(flyby.m_nTracksideCameras, 0u);
    EXPECT_FALSE(flyby.Activate()) << "no forest: the camera itself";
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &flyby);
    // With no shots there is nothing to change, so the tick keeps returning true.
    EXPECT_TRUE(flyby.TickLogic());

    // Now the forest is there but the group asked for is not, which leads to the other fallback.
    Link({"Shot1"});
    flyby.Setup(0, "g_Other");
    EXPECT_EQ(flyby.m_nTracksideCameras, 0u);
    EXPECT_FALSE(flyby.Activate()) << "no group: track flight";
    EXPECT_EQ(flyby.m_pNavRacingLine, nullptr) << "and no navigation to fly";
    EXPECT_TRUE(messages.Get().empty());
}

} // namespace
