/*
 * Checks how TrackCameraManager keeps its list of camera entries and how a TrackCamera picks one
 * to film a racer from. Tests fill the list with MakeEntries, by the editor's path, or with
 * SetupCameras from a linked forest, and then name an entry by its place in the list. The follow
 * tests place the racer, call Update and read the chosen entry from m_pTCI. The list is static and
 * outlives a test, so both fixtures empty it in their destructors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CameraForest.h"
#include "CameraTestServices.h"
#include "ChaseFixture.h"
#include "camera/KoViewport.h"
#include "camera/cameras/TrackCamera.h"
#include "camera/cameras/TrackCameraManager.h"
#include "engine/camera/KoCameraInstance.h"
#include "track/circuit/TrackCameraEdit.h"

namespace {

// What the choice of an entry depends on: a centre on the x axis, a radius and whether it may be
// used. Leaving out the third value gives an enabled sphere.
struct Sphere {
    float x;
    float radius;
    bool disabled = false;
};

// Entries as the editor file adds them: centred on their offset along x.
void MakeEntries(const std::vector<Sphere>& spheres)
{
    for (size_t i = 0; i < spheres.size(); ++i) {
        TrackCameraEdit edit;
        edit.m_EditOffset = KoVector3(spheres[i].x, 0.0f, 0.0f);
        edit.m_radius = spheres[i].radius;
        edit.m_EditFlags = spheres[i].disabled ? TrackCameraInstance::kDisabled : 0;
        // The name carries the index, so the second sphere answers to Hash("cam1"). With an empty
        // list to start from, that index is also the entry's place in the list.
        TrackCameraManager::AddEditedCamera(("cam" + std::to_string(i)).c_str(), edit);
    }
}

// The entry's place in the list; -1 for null.
int IndexOf(const TrackCameraInstance* entry)
{
    int i = 0;
    for (const TrackCameraInstance* e = TrackCameraManager::GetHead(); e != nullptr; e = e->m_pNext, ++i)
        if (e == entry)
            return i;
    // An entry that is not in the list gives -1 too, so -1 alone does not prove that the pointer
    // was null.
    return -1;
}

class TrackCameraEntries : public CameraManagerTest {
protected:
    // Runs even when an ASSERT leaves the test early, so no entries reach the next test.
    ~TrackCameraEntries() override { TrackCameraManager::CleanupCameras(); }
};

TEST_F(TrackCameraEntries, FindNearestChoosesBySphereThenBetweenCentresThenDistance)
{
    // The ratio is distance over radius. In the first case the point is 5 from a centre of radius
    // 20 (0.25) and 3 from one of radius 4 (0.75), so the first entry wins although its centre is
    // farther away. A ratio of exactly 1 still counts as inside.
    const struct {
        const char* what;
        std::vector<Sphere> spheres;
        KoVector3 point;
        // True accepts only a sphere that holds the point and may find none. False also works
        // outside every sphere: first by neighbouring centres the point lies between, then by
        // plain distance.
        bool inRange;
        // Place in the list, -1 for no entry. With centres 140, 100 (disabled) and 300, the point
        // 150 lies between the last two, but the disabled one starts that pair. Distance then
        // decides, and 140 wins at 10 away.
        int expected;
    } cases[] = {
        {"the smaller ratio, not the nearer centre", {{0, 20}, {8, 4}}, {5, 0, 0}, true, 0},
        {"equal ratios: the earlier", {{0, 10}, {10, 10}}, {5, 0, 0}, true, 0},
        {"on the sphere counts", {{0, 5}}, {5, 0, 0}, true, 0},
        {"outside every sphere: none in range", {{0, 5}, {20, 5}}, {10, 0, 30}, true, -1},
        {"disabled spheres are never in range", {{0, 10, true}, {4, 10}}, {0, 0, 0}, true, 1},
        {"between two centres: the successor", {{0, 5}, {100, 5}, {200, 5}}, {150, 0, 0}, false, 2},
        {"the successor even when disabled", {{0, 5}, {100, 5}, {200, 5, true}}, {150, 0, 0}, false, 2},
        {"a disabled first of a pair does not count", {{140, 5}, {100, 5, true}, {300, 5}}, {150, 0, 0}, false, 0},
        {"beside the line: the nearest", {{0, 5}, {100, 5}}, {-10, 0, 500}, false, 0},
        {"the nearest enabled", {{0, 5, true}, {100, 5}}, {-10, 0, 500}, false, 1},
        {"every entry disabled", {{0, 5, true}, {100, 5, true}}, {-10, 0, 500}, false, -1},
        {"no entries", {}, {0, 0, 0}, false, -1},
    };
    for (const auto& c : cases) {
        MakeEntries(c.spheres);
        EXPECT_EQ(IndexOf(TrackCameraManager::FindNearest(c.point, c.inRange)), c.expected) << c.what;
        // The next case counts its places from 0, so nothing may be left in the list.
        TrackCameraManager::CleanupCameras();
        EXPECT_EQ(TrackCameraManager::GetHead(), nullptr);
    }
}

TEST_F(TrackCameraEntries, EditorRecordsFindEntriesByNameOrAppendBoundedNames)
{
    MakeEntries({{0, 5}, {50, 5}});
    TrackCameraEdit edit;
    edit.m_EditOffset = KoVector3(1.0f, 2.0f, 3.0f);
    edit.m_EditFOV = 0.7f;
    edit.m_radius = 9.0f;
    edit.m_EditFlags = TrackCameraInstance::kDisabled;
    EXPECT_TRUE(TrackCameraManager::ApplyEdit(Hash("cam1"), edit));
    const TrackCameraInstance* cam1 = TrackCameraManager::GetTrackCameraByHash(Hash("cam1"));
    // Also guards the reads below: a null entry would give -1 and stop the test here.
    ASSERT_EQ(IndexOf(cam1), 1);
    EXPECT_EQ(cam1->m_radius, 9.0f);
    EXPECT_EQ(cam1->m_EditOffset.y, 2.0f);
    EXPECT_TRUE(cam1->IsDisabled());
    // A hash that no entry has is refused and leaves no new entry behind; appending is the work of
    // AddEditedCamera.
    EXPECT_FALSE(TrackCameraManager::ApplyEdit(Hash("cam7"), edit));
    EXPECT_EQ(TrackCameraManager::GetTrackCameraByHash(Hash("cam7")), nullptr);

    const std::string longName(100, 'n');
    const TrackCameraInstance* added = TrackCameraManager::AddEditedCamera(longName.c_str(), edit);
    EXPECT_EQ(IndexOf(added), 2) << "appended";
    // The name is cut to leave room for its terminator, which strlen itself relies on here.
    EXPECT_EQ(std::strlen(added->m_Name), TrackCameraInstance::kNameSize - 1);
    // An editor entry has no object from a forest, but it does get a camera, already carrying the
    // edit's field of view.
    EXPECT_EQ(added->m_pObject, nullptr);
    EXPECT_EQ(added->m_pCamera->m_fFov, 0.7f);
}

TEST_F(TrackCameraEntries, SetupTakesNumberedPairsOfTheReplayGroupWithGaps)
{
    // Each shot tree needs a radius tree of the same number with a radius above zero. Number 2
    // lacks the tree, 4 has radius 0 and 250 is too high, which leaves 0, 1 and 3: a gap does not
    // end the search.
    model::Forest forest;
    forest.trees = {
        ShotTree("ReplayCam0", {1, 2, 3}), RadiusTree("ReplayCamRadius0", {10, 0, 0}, 6),
        ShotTree("ReplayCam1"),            RadiusTree("ReplayCamRadius1", {20, 0, 0}, 7),
        ShotTree("ReplayCam2"), // no radius tree
        ShotTree("ReplayCam3"),            RadiusTree("ReplayCamRadius3", {30, 0, 0}, 8),
        ShotTree("ReplayCam4"),            RadiusTree("ReplayCamRadius4", {40, 0, 0}, 0), // no radius
        ShotTree("ReplayCam250"),          RadiusTree("ReplayCamRadius250", {50, 0, 0}, 9), // past the numbers
    };
    // Only the shot trees are listed in the group; their radius trees are found without being
    // members.
    forest.groups = {{"g_ReplayCam", {"ReplayCam0", "ReplayCam1", "ReplayCam2", "ReplayCam3", "ReplayCam4",
                                      "ReplayCam250"}}};
    LinkedForests linked({{"cameras.Forest", forest}});
    ASSERT_TRUE(linked.linked);

    TrackCameraManager::SetupCameras();
    std::vector<std::string> names;
    for (const TrackCameraInstance* e = TrackCameraManager::GetHead(); e != nullptr; e = e->m_pNext)
        names.push_back(e->m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"ReplayCam0", "ReplayCam1", "ReplayCam3"}));
    const TrackCameraInstance& first = *TrackCameraManager::GetHead();
    // The sphere's centre comes from the radius tree, not from the shot tree at (1, 2, 3).
    EXPECT_EQ(first.m_position.x, 10.0f);
    EXPECT_EQ(first.m_radius, 6.0f);
    EXPECT_EQ(first.m_EditFOV, 5.0f);
    ASSERT_NE(first.m_pObject, nullptr);
    ASSERT_NE(first.m_pCamera, nullptr);
    first.m_pCamera->PrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_EQ(first.m_pCamera->m_Position.x, 1.0f) << "the camera follows its tree's camera branch";
    EXPECT_EQ(first.m_pCamera->m_Position.z, 3.0f);
    // The entries go while linked still exists; the fixture's destructor runs only after it has
    // been destroyed.
    TrackCameraManager::CleanupCameras();
    EXPECT_EQ(TrackCameraManager::GetHead(), nullptr);
}

TEST_F(TrackCameraEntries, NoGroupNoEntries)
{
    model::Forest forest;
    // A pair that would make an entry if a group named its shot tree.
    forest.trees = {ShotTree("ReplayCam0"), RadiusTree("ReplayCamRadius0", {10, 0, 0}, 6)};
    LinkedForests linked({{"cameras.Forest", forest}});
    ASSERT_TRUE(linked.linked);
    TrackCameraManager::SetupCameras();
    EXPECT_EQ(TrackCameraManager::GetHead(), nullptr);
}

// A track camera following the chase fixture's racer among editor-made
// entries on the x axis.
class TrackCameraFollow : public ChaseCameraTest {
protected:
    TrackCameraFollow() { GameTime::SetLogicFrameRate(50); }
    ~TrackCameraFollow() override
    {
        // The target goes first, then the entries that the track camera may still point to.
        track.SetTarget(nullptr);
        TrackCameraManager::CleanupCameras();
    }

    TestGame game;
    TrackCamera track;
};

TEST_F(TrackCameraFollow, OrbitsWithTheViewsAspectUntilAnEntryIsChosen)
{
    KoCameraManager::SetViewport(&KoViewport::TOP, 0);
    KoCameraManager::SetCamera(&track, 0);
    track.SetTarget(racer.get());
    // With no entries in the list there is nothing to film from, so the orbiting camera takes
    // over.
    track.Update(0);
    EXPECT_TRUE(track.m_bUseRacerViewerCamera);
    EXPECT_EQ(track.m_pRacerViewerCamera->m_fAspect, KoCameraManager::GetAspectRatio(0));
    EXPECT_NE(KoCameraManager::GetAspectRatio(0), KoCameraManager::GetAspectRatio(1)) << "a half-height view";
    track.PrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_EQ(track.m_Position.x, track.m_pRacerViewerCamera->m_Position.x) << "draws the orbit";
    EXPECT_EQ(track.m_Type, Hash("TrackCamera"));
}

TEST_F(TrackCameraFollow, FilmsFromTheEntryOffsetAndCutsToANewSphere)
{
    // On the x axis the spheres cover -10 to 10 and 20 to 40, which leaves a gap between 10 and
    // 20.
    MakeEntries({{0, 10}, {30, 10}});
    track.SetTarget(racer.get());
    Place(KoVector3(2.0f, 0.0f, 0.0f), 0.0f);
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(IndexOf(track.m_pTCI), 0);
    EXPECT_FALSE(track.m_bUseRacerViewerCamera);
    EXPECT_EQ(track.m_Position.x, 0.0f);
    const KoMatrix44& base = *racer->GetBaseTransform();
    EXPECT_EQ(track.m_Target.y, base.GetRowW().y + 2.5f * base.GetRowY().y) << "just above the racer";

    Place(KoVector3(15.0f, 0.0f, 0.0f), 0.0f); // between the spheres: the last entry stays
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(IndexOf(track.m_pTCI), 0);

    Place(KoVector3(25.0f, 0.0f, 0.0f), 0.0f);
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(IndexOf(track.m_pTCI), 1);
    EXPECT_EQ(track.m_Position.x, 30.0f);
    // The old position jumps along with the new one, so a blend between the two stays at 30
    // instead of passing through the points from 0 onwards.
    EXPECT_EQ(track.m_vOldPosition.x, 30.0f) << "no sweep from the previous entry";
}

TEST_F(TrackCameraFollow, StartsOutsideEverySphereOnTheEntryAfterThePairItLiesBetween)
{
    MakeEntries({{0, 5}, {100, 5}, {200, 5}});
    track.SetTarget(racer.get());
    // 50 from both neighbouring centres and outside their radius of 5. There is no earlier entry
    // to stay on, so the fallback chooses.
    Place(KoVector3(150.0f, 0.0f, 0.0f), 0.0f);
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(IndexOf(track.m_pTCI), 2);
    EXPECT_FALSE(track.m_bUseRacerViewerCamera);
}

TEST_F(TrackCameraFollow, HandsOverToTheLeaderWhenTheRacerEntersAnotherSphere)
{
    std::unique_ptr<Racer> leader(MakeRacer(setup.get()));
    leader->m_vPosition = KoVector3(100.0f, 0.0f, 0.0f);
    // The flag is set before GetWorldTransform is called, so the matrix given to the vehicle
    // reflects the new position.
    leader->m_bWorldTransformDirty = true;
    leader->m_pVehicle->m_mBaseTransform = leader->GetWorldTransform();
    game.order = {leader.get(), racer.get()};
    MakeEntries({{0, 10}, {30, 10}, {100, 10}});
    track.SetTarget(racer.get());
    Place(KoVector3(2.0f, 0.0f, 0.0f), 0.0f);
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(track.GetTarget(), racer.get()) << "no switch without the leader flag";

    track.m_bRecalcTarget = true;
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(track.GetTarget(), racer.get()) << "still in the current entry's sphere";
    // 2 from the centre at 30, so the racer itself would get entry 1. The change of sphere
    // triggers the handover, and the entry is then chosen for the leader at 100.
    Place(KoVector3(28.0f, 0.0f, 0.0f), 0.0f);
    track.Update(0xFFFFFFFFu);
    EXPECT_EQ(track.GetTarget(), leader.get());
    EXPECT_EQ(track.m_pRacerViewerCamera->GetTarget(), leader.get());
    EXPECT_EQ(IndexOf(track.m_pTCI), 2) << "the leader's entry";
    // The leader is destroyed when this test body ends, before the fixture's destructor could
    // clear the target.
    track.SetTarget(nullptr);
}

} // namespace
