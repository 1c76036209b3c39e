/*
 * Checks how drawable objects are ordered in render queues, how scenes are created, fitted, paused
 * and killed, and how nested groups hand their state down. Each test builds a small set from text
 * lines, looks its entries up by name hash, and compares results with values worked out by hand.
 * The set has to be linked before objects or scenes are made from it, and has to outlive them. The
 * scene manager, the object tree and the sort flags are global, so tests undo what they leave
 * there. Plain render lists are tested first, then the scene manager, then groups, whose fixture
 * creates one scene holding a small tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "TTYCapture.h"
#include "UiTestObject.h"
#include "UiTestSet.h"
#include "foundation/VornHash.h"
#include "ui/objects/CGroupObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"

namespace {

// Adds 15 and clears the low four bits, so 1 gives 16, 16 stays 16 and 17 gives 32. Inputs above
// 0xFFFFFFF0 wrap round to 0.
constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

// Drawable test objects made on the "HELP" definitions of a set, each in a
// buffer of its own and in the object tree, destroyed with the fixture.
class TestObjects {
public:
    explicit TestObjects(ViffLoadSet* set) : m_set(set) {}
    // Each object leaves the tree while it is still alive, since the tree would otherwise hold a
    // dead entry. The memory came from a char array, so the destructor is called by hand and the
    // buffer is then freed as that same array type.
    ~TestObjects()
    {
        for (UiTestObject* o : m_objects) {
            g_object_manager.m_objects.Remove(o);
            o->~UiTestObject();
            delete[] reinterpret_cast<char*>(o);
        }
    }
    // A copy would hold the same pointers and destroy each object a second time.
    TestObjects(const TestObjects&) = delete;
    TestObjects& operator=(const TestObjects&) = delete;

    // Returns a reference that stays valid until the fixture goes, because the vector stores
    // pointers and its growth does not move the objects. The object is put in the tree but in no
    // queue; the tests do that themselves.
    UiTestObject& Make(const char* name)
    {
        // An array of char from new is aligned for any ordinary object that fits in it, so the
        // object can be built in place.
        auto* o = new (new char[sizeof(UiTestObject)]) UiTestObject(m_set->m_ObjectDefManager.GetObjectDef(Hash(name)));
        g_object_manager.m_objects.Insert(o);
        m_objects.push_back(o);
        return *o;
    }

private:
    ViffLoadSet* m_set;
    std::vector<UiTestObject*> m_objects;
};

// Walks one queue from its start node to its end. The downcast is unchecked, so use this only for
// queues that hold nothing but UiTestObject; the group tests have their own walk for that reason.
std::vector<UiTestObject*> QueueOrder(const VrnToolRenderList& list, QUEUE_ID queue)
{
    std::vector<UiTestObject*> order;
    for (CObjectListNode* n = list.m_RenderLists[queue].m_pStart; n != nullptr; n = n->m_pNext)
        order.push_back(static_cast<UiTestObject*>(n->m_pObject));
    return order;
}

TEST(RenderListTest, QueuesFollowTheLayerAndTheDrawingOrder)
{
    UiTestSet set("keyset near\nkey k frame 0 z 0.2\nkeyset far\nkey k frame 0 z 0.7\n"
                  "object a HELP keys near layer 5\nobject b HELP keys far layer 5\nobject c HELP keys far layer 3\n"
                  "object d HELP keys near layer 3\nobject top HELP keys near layer 200\n"
                  "object back HELP keys near layer 201\nobject minus HELP keys near layer -1\n");
    // Declared after the set, so the objects are destroyed before the definitions they were built
    // from. The other tests keep this order too.
    TestObjects objects(set.Set());
    VrnToolRenderList list;
    UiTestObject* made[7];
    // Made and added in an order that differs from the expected one, so sorted insertion has work
    // to do.
    const char* names[] = {"d", "a", "c", "b", "top", "back", "minus"};
    for (int i = 0; i < 7; ++i) {
        made[i] = &objects.Make(names[i]);
        list.AddObject(made[i]);
    }
    UiTestObject &d = *made[0], &a = *made[1], &c = *made[2], &b = *made[3];
    // Higher layers first, then greater depth; equal ones by lower hash.
    const bool cFirst = Hash("c") < Hash("d");
    std::vector<UiTestObject*> front = {made[4], &b, &a, cFirst ? &c : &d, cFirst ? &d : &c};
    EXPECT_EQ(QueueOrder(list, kQUEUE_FRONT), front);
    // The split lies between layers 200 and 201: "top" is still in the front queue and "back" is
    // not. Read as unsigned, the layer of "minus" is the highest of all, so it comes ahead of 201.
    EXPECT_EQ(QueueOrder(list, kQUEUE_BACK), (std::vector<UiTestObject*>{made[6], made[5]})); // -1 is 0xFFFFFFFF
    EXPECT_EQ(list.m_RenderLists[kQUEUE_FRONT].m_size, 5u);

    // Unsorted appends, then one sort gives the same order.
    VrnToolRenderList unsorted;
    // Moves the five front objects to the second list and leaves only the two back ones in the
    // first. They are appended as d, a, c, b, top, which is not the sorted order.
    for (UiTestObject* o : {&d, &a, &c, &b, made[4]}) {
        list.RemoveObject(o);
        unsorted.AddObjectUnsorted(o);
    }
    unsorted.Sort(kQUEUE_FRONT);
    EXPECT_EQ(QueueOrder(unsorted, kQUEUE_FRONT), front);
    for (UiTestObject* o : front)
        unsorted.RemoveObject(o);
    // An object that is not queued changes nothing.
    list.AddObject(&a);
    // b left its last queue in the loop above. Removing it must neither unlink a nor disturb the
    // count.
    list.RemoveObject(&b);
    EXPECT_EQ(QueueOrder(list, kQUEUE_FRONT), (std::vector<UiTestObject*>{&a}));
    // The lists are emptied by hand before they and the objects go out of scope.
    list.RemoveObject(&a);
    list.RemoveObject(made[5]);
    list.RemoveObject(made[6]);
}

TEST(RenderListTest, AnObjectLeavesTheQueueItJoinedWhateverItsLayerBecame)
{
    UiTestSet set("keyset k\nkey k frame 0\nobject a HELP keys k layer 5\nobject b HELP keys k layer 6\n");
    TestObjects objects(set.Set());
    VrnToolRenderList list;
    UiTestObject& a = objects.Make("a");
    UiTestObject& b = objects.Make("b");
    list.AddObject(&a);
    list.AddObject(&b);
    // Layer 300 belongs to the back queue, but a still sits in the front one. A removal that
    // picked the queue from the current layer would look in the wrong place and leave a behind.
    a.SetLayer(300);
    list.RemoveObject(&a);
    EXPECT_EQ(QueueOrder(list, kQUEUE_FRONT), (std::vector<UiTestObject*>{&b}));
    // Catches a removal that lowers the count of the back queue, which a never joined.
    EXPECT_EQ(list.m_RenderLists[kQUEUE_BACK].m_size, 0u);
    list.RemoveObject(&b);
}

TEST(RenderListTest, DrawingResortsAFlaggedQueueAndClearsItsFlag)
{
    UiTestSet set("keyset k\nkey k frame 0\nobject a HELP keys k layer 5\n");
    TestObjects objects(set.Set());
    VrnToolRenderList list;
    UiTestObject& a = objects.Make("a");
    list.AddObject(&a);
    // The flags are static, one for each queue and shared by all lists, so a flag left set here
    // would carry over into later tests.
    VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT] = true;
    list.Render(kQUEUE_FRONT);
    EXPECT_FALSE(VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT]);
    EXPECT_EQ(a.m_renders, 1);
    list.RemoveObject(&a);
}

TEST(RenderListTest, ASortedQueueSortsAgainAfterAnyChangeOfWhatItsOrderReads)
{
    UiTestSet set("keyset near\nkey k frame 0 z 0.2\nkeyset far\nkey k frame 0 z 0.7\n"
                  "keyset rising\nkey a frame 0 z 0.1\nkey b frame 10 z 0.9\n"
                  "object a HELP keys near layer 5\nobject b HELP keys far layer 5\n"
                  "object m HELP keys rising layer 5\n");
    TestObjects objects(set.Set());
    UiTestObject& a = objects.Make("a");
    UiTestObject& b = objects.Make("b");
    UiTestObject& m = objects.Make("m");
    VrnToolRenderList list;
    for (UiTestObject* o : {&a, &b, &m})
        list.AddObject(o);
    list.Sort(kQUEUE_FRONT);
    // All three share layer 5, so depth decides: b at 0.7, a at 0.2, and m at 0.1 from its first
    // key.
    ASSERT_EQ(QueueOrder(list, kQUEUE_FRONT), (std::vector<UiTestObject*>{&b, &a, &m}));
    // Each change is followed by a sort of a queue that was in order before it.
    const struct {
        const char* change;
        // The lambdas capture nothing, which lets them convert to plain function pointers; the
        // list and the objects therefore come in as parameters.
        void (*apply)(VrnToolRenderList&, UiTestObject&, UiTestObject&, UiTestObject&);
        std::vector<UiTestObject*> order;
    } steps[] = {
        {"a layer up", [](VrnToolRenderList&, UiTestObject& a, UiTestObject&, UiTestObject&) { a.SetLayer(6); },
         {&a, &b, &m}},
        {"a layer back", [](VrnToolRenderList&, UiTestObject& a, UiTestObject&, UiTestObject&) { a.SetLayer(5); },
         {&b, &a, &m}},
        {"m's keys deepen it",
         [](VrnToolRenderList&, UiTestObject&, UiTestObject&, UiTestObject& m) {
             // Frame 10 is key b of "rising", with depth 0.9, which puts m ahead of b at 0.7.
             // Setting the frame alone is not enough: GetKeyframeProperties reads the keys again
             // at that frame.
             m.m_uiCurrentKeyFrame = 10.0f;
             m.GetKeyframeProperties();
         },
         {&m, &b, &a}},
        {"m's keys raise it again",
         [](VrnToolRenderList&, UiTestObject&, UiTestObject&, UiTestObject& m) {
             // Back at frame 0 the depth is 0.1 again, so m returns to the end.
             m.m_uiCurrentKeyFrame = 0.0f;
             m.GetKeyframeProperties();
         },
         {&b, &a, &m}},
        {"b appended unsorted",
         [](VrnToolRenderList& list, UiTestObject&, UiTestObject& b, UiTestObject&) {
             // b was at the head and is now appended at the tail, giving a, m, b. The sort has to
             // notice an append as well as a changed layer or depth.
             list.RemoveObject(&b);
             list.AddObjectUnsorted(&b);
         },
         {&b, &a, &m}},
    };
    // The steps build on one another: each starts from the state the one before it left, so they
    // cannot be reordered or run alone.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply(list, a, b, m);
        list.Sort(kQUEUE_FRONT);
        EXPECT_EQ(QueueOrder(list, kQUEUE_FRONT), step.order);
    }
    for (UiTestObject* o : {&a, &b, &m})
        list.RemoveObject(o);
}

// Base for tests that use the global scene manager. Its default render list outlives each test, so
// the window width is set back to 0 for the next one.
class SceneTest : public ::testing::Test {
protected:
    ~SceneTest() override
    {
        g_scene_manager.m_RenderList.m_fWindowWidth = 0.0f;
    }
};

TEST_F(SceneTest, CreatingTwiceChangesNothingAndHiddenScenesShowLater)
{
    // "missing" is named by the scene but has no object line, so it has no definition to be made
    // from.
    UiTestSet set("keyset k\nkey k frame 0\nobject g GROP keys k\nscene s objects g missing\n");
    EXPECT_FALSE(g_scene_manager.CreateScene(Hash("none"), true, 0));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), false, 0));
    CSceneEntry* scene = g_scene_manager.GetScene(Hash("s"));
    // The scene counts as active even though it was created hidden; only its objects tell the
    // difference, as the visibility of g shows below.
    EXPECT_TRUE(scene->m_bIsSceneActive);
    EXPECT_EQ(scene->m_prgObjects[1].pObject, nullptr); // no definition: absent, no room taken
    EXPECT_EQ(scene->m_iSceneBufferSize, RoundUp16(sizeof(CGroupObject)));
    CObjectEntry* g = g_scene_manager.GetObject(Hash("g"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_pScene, scene);
    EXPECT_FALSE(g->m_bIsVisible);
    g_scene_manager.SetSceneActive(Hash("s"), true);
    EXPECT_TRUE(g->m_bIsVisible);
    // Hides g alone, so that the second CreateScene can be caught if it shows the scene's objects
    // again.
    g_scene_manager.HideObject(Hash("g"), false);
    EXPECT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0)); // created already: no SetSceneActive
    EXPECT_FALSE(g_scene_manager.IsObjectVisible(Hash("g")));

    // Hiding the scene deactivates its objects; showing brings them back.
    EXPECT_TRUE(g_scene_manager.HideScene(Hash("s")));
    // Hiding by scene is recorded in a flag of its own, apart from the object's own visibility.
    EXPECT_TRUE(g->m_bIsHiddenAtSceneLevel);
    EXPECT_TRUE(g_scene_manager.ShowScene(Hash("s")));
    EXPECT_FALSE(g->m_bIsHiddenAtSceneLevel);
    g_scene_manager.KillScene(Hash("s"));
    EXPECT_FALSE(g_scene_manager.IsSceneCreated(Hash("s")));
    EXPECT_EQ(g_scene_manager.GetObject(Hash("g")), nullptr);
    // The scene entry comes from the linked set and can still be read after the kill, while its
    // buffer is gone. The pointer g must not be used from here on.
    EXPECT_EQ(scene->m_prgSceneBuffer, nullptr);
}

TEST_F(SceneTest, ScenesAreFittedToTheirRenderList)
{
    UiTestSet set(UiTestSet::Malformed(
        "scene f0 fit 0 size 320 200\nscene f1 fit 1 size 320 200\nscene f2 fit 2 size 320 200\n"
        "scene f3 fit 3 size 320 200\nscene f4 fit 4 size 320 200\nscene f5 fit 5 size 320 200\n"
        "scene f6 fit 6 size 320 200\n"));
    g_scene_manager.AddRenderList(7, 800.0f, 600.0f, false);
    VrnToolRenderList* list = g_scene_manager.FindRenderList(7);
    // These values feed the fit, so they are set before any scene is created on this list.
    list->m_fVirtualWidth = 640.0f;
    list->m_fVirtualHeight = 480.0f;
    list->m_fVOverscan = 20.0f;
    struct Expect {
        const char* scene;
        float scaleX, scaleY, offsetX, offsetY, minX, minY, maxX, maxY;
    };
    // For f0 the window allows 800 / 320 = 2.5 across and 600 / 200 = 3 down. The smaller one is
    // used for both, so the picture is 500 high and the offset is (600 - 500) / 2 = 50. For f1 the
    // width becomes 320 * 3.125 = 1000, so x starts at (800 - 1000) / 2 = -100 and the clip stays
    // at the window's edges. In f3 the y offset centres the picture as well: (600 - 200 *
    // 2.6086957) / 2 = 39.130435.
    const Expect expected[] = {
        {"f0", 2.5f, 2.5f, 0.0f, 50.0f, 0.0f, 50.0f, 800.0f, 550.0f},
        {"f1", 3.125f, 3.125f, -100.0f, -10.0f, 0.0f, 0.0f, 800.0f, 600.0f},
        {"f2", 2.5f, 3.125f, 0.0f, -10.0f, 0.0f, 0.0f, 800.0f, 600.0f},
        {"f3", 2.5f, 2.6086957f, 0.0f, 39.130435f, 0.0f, 0.0f, 800.0f, 600.0f},
        {"f4", 2.5f, 3.125f, 0.0f, -10.0f, 0.0f, 0.0f, 800.0f, 600.0f},
        {"f5", 3.125f, 3.125f, -100.0f, -10.0f, 0.0f, 0.0f, 800.0f, 600.0f},
        {"f6", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Expect& e : expected) {
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash(e.scene), true, 7));
        const CSceneEntry& s = *g_scene_manager.GetScene(Hash(e.scene));
        // Same order as the array below it; the field number in a failure message is the index
        // into both.
        const float got[] = {s.m_PostScaleX,    s.m_PostScaleY,    s.m_PostOffsetX,   s.m_PostOffsetY,
                             s.m_PixelClipMinX, s.m_PixelClipMinY, s.m_PixelClipMaxX, s.m_PixelClipMaxY};
        const float want[] = {e.scaleX, e.scaleY, e.offsetX, e.offsetY, e.minX, e.minY, e.maxX, e.maxY};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4f) << e.scene << " field " << i;
        EXPECT_EQ(s.m_ToolScreenWidth, 320.0f);
        // Creating a scene on list 7 must not leave that list current, because new objects take
        // the current list, as the next test relies on.
        EXPECT_EQ(g_scene_manager.m_uCurrentRenderList, 0u);
        g_scene_manager.KillScene(Hash(e.scene));
    }
    g_scene_manager.RemoveRenderList(7);
    EXPECT_EQ(g_scene_manager.FindRenderList(7), nullptr);
}

TEST_F(SceneTest, OnlyTheDefaultListsFrontQueueIsDrawnByRenderScenes)
{
    UiTestSet set("keyset k\nkey k frame 0\nobject a HELP keys k layer 5\nobject b HELP keys k layer 300\n"
                  "object c HELP keys k layer 5\n");
    TestObjects objects(set.Set());
    UiTestObject& a = objects.Make("a");
    UiTestObject& b = objects.Make("b");
    g_scene_manager.AddRenderList(9, 640.0f, 480.0f, false);
    // An object is tied to the list that is current when it is made, so c belongs to list 9 while
    // a and b belong to the default one.
    g_scene_manager.m_uCurrentRenderList = 9;
    UiTestObject& c = objects.Make("c");
    g_scene_manager.m_uCurrentRenderList = 0;
    for (UiTestObject* o : {&a, &b, &c})
        o->AddToRenderQueue(false);
    g_scene_manager.RenderList(0, true, true);
    EXPECT_EQ(a.m_renders + b.m_renders + c.m_renders, 0);
    g_scene_manager.RenderScenes();
    EXPECT_EQ(a.m_renders, 1);
    // Layer 300 put b in the back queue, which RenderScenes does not draw.
    EXPECT_EQ(b.m_renders, 0);
    g_scene_manager.RenderList(9, true, false);
    // A count of exactly 1 also shows that RenderScenes did not draw c earlier.
    EXPECT_EQ(c.m_renders, 1);
    // A list objects still draw into is kept.
    g_activeTTYOutputTypes = 0;
    g_scene_manager.RemoveRenderList(9);
    EXPECT_NE(g_scene_manager.FindRenderList(9), nullptr);
    // Both steps come before the second removal: c leaves the queue, then is tied to list 0, so
    // nothing refers to list 9 any more.
    c.RemoveFromRenderQueue(false);
    c.ResolveRenderList(0);
    g_scene_manager.RemoveRenderList(9);
    EXPECT_EQ(g_scene_manager.FindRenderList(9), nullptr);
    for (UiTestObject* o : {&a, &b, &c})
        o->RemoveFromRenderQueue(false);
}

TEST_F(SceneTest, TheFirstLinkedSceneOfAHashStaysAndUnlinkingAnotherSetSparesIt)
{
    // Held by pointer so that it can be unlinked in the middle of the test, after the second set
    // has already gone.
    auto first = std::make_unique<UiTestSet>("scene s size 100 100\n");
    {
        UiTestSet second("scene s size 200 200\nscene t size 50 50\n");
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
        // Both sets define s. The width of 100 rather than 200 shows that the set linked first
        // supplies it.
        EXPECT_EQ(g_scene_manager.GetScene(Hash("s"))->m_ToolScreenWidth, 100.0f);
        EXPECT_EQ(g_scene_manager.GetScene(Hash("s"))->m_pLoadSet, first->Set());
        // t was never created, yet it is found: linking a set is enough for GetScene, while
        // IsSceneCreated asks about creation.
        EXPECT_NE(g_scene_manager.GetScene(Hash("t")), nullptr);
    }
    EXPECT_EQ(g_scene_manager.GetScene(Hash("t")), nullptr);
    EXPECT_TRUE(g_scene_manager.IsSceneCreated(Hash("s")));
    first.reset(); // unlinking kills the created scene
    EXPECT_EQ(g_scene_manager.GetScene(Hash("s")), nullptr);
}

TEST_F(SceneTest, PausingIsPerSceneAndSurvivesAKill)
{
    UiTestSet set("keyset k\nkey a frame 0\nkey b frame 4\nobject g GROP keys k\nscene s objects g\n"
                  "scene other\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    EXPECT_TRUE(g_scene_manager.PauseScene(Hash("s")));
    EXPECT_FALSE(g_scene_manager.PauseScene(Hash("nothing")));
    // Plays from frame 0 to frame 4, so a single update would move g if the pause did not hold it.
    g_scene_manager.PlayObjectAnimByHash(Hash("g"), Hash("a"), Hash("b"), LINEAR_PLAYBACK, false);
    g_scene_manager.UpdateScenes();
    EXPECT_EQ(g_scene_manager.GetObject(Hash("g"))->m_uiCurrentKeyFrame, 0.0f);
    g_scene_manager.KillScene(Hash("s"));
    g_scene_manager.CreateScene(Hash("s"), true, 0);
    // The pause belongs to the scene entry, which outlives the kill, and not to the objects, which
    // are made anew.
    EXPECT_TRUE(g_scene_manager.GetScene(Hash("s"))->m_bIsPaused);
    g_scene_manager.UnpauseAll();
    // The animation has to be started again because g is a new object. One update then moves it
    // one frame, from 0 to 1.
    g_scene_manager.PlayObjectAnimByHash(Hash("g"), Hash("a"), Hash("b"), LINEAR_PLAYBACK, false);
    g_scene_manager.UpdateScenes();
    EXPECT_EQ(g_scene_manager.GetObject(Hash("g"))->m_uiCurrentKeyFrame, 1.0f);
    g_scene_manager.KillScene(Hash("s"));
}

// Provides a live scene with the chain top, mid, low and a separate group, turn. The set is a
// member, so it is linked before the constructor body creates the scene and still exists when the
// destructor kills it.
class GroupTest : public SceneTest {
protected:
    GroupTest()
        : m_set(UiTestSet::Malformed("keyset top\nkey k frame 0 rgba 255 128 64 255 pos 0.25 0 z 1\n"
                "keyset mid\nkey k frame 0 rgba 128 255 255 51 pos 0 0.5 z 2\n"
                "keyset turn\nkey k frame 0 rot 1.5707964 pos 0.1 0.2\n"
                "object top GROP keys top children mid top\n"
                "object mid GROP keys mid children low\n"
                "object low GROP keys mid children nothing\n"
                "object turn GROP keys turn anchor 0.5 0.5\n"
                "object marker HELP keys mid\n"
                "scene s size 640 480 objects top turn\n"))
    {
        // An ASSERT cannot be used here because it returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    }
    ~GroupTest() override { g_scene_manager.KillScene(Hash("s")); }

    // The result is dereferenced and cast without a check, so the name must be that of a group in
    // the live scene.
    static CGroupObject& Group(const char* name)
    {
        return *static_cast<CGroupObject*>(g_scene_manager.GetObject(Hash(name)));
    }

    UiTestSet m_set;
};

TEST_F(GroupTest, NestedGroupsTakeTheRoomTheirSizeCounted)
{
    const CSceneEntry& scene = *g_scene_manager.GetScene(Hash("s"));
    // top, mid, low and turn: top's naming itself is not counted.
    EXPECT_EQ(scene.m_iSceneBufferSize, 4 * RoundUp16(sizeof(CGroupObject)));
    // A group's size includes its descendants: top, mid and low make three slots, and turn lies
    // outside the tree.
    EXPECT_EQ(Group("top").GetObjectSize(), 3 * RoundUp16(sizeof(CGroupObject)));
    // A group that names itself does not adopt itself.
    EXPECT_EQ(Group("top").m_prgChildObjects[0], &Group("mid"));
    // Naming itself leaves no gap or entry behind: the slot after mid is null. The child "nothing"
    // of low, which has no definition, is skipped the same way.
    EXPECT_EQ(Group("top").m_prgChildObjects[1], nullptr);
    EXPECT_EQ(Group("mid").m_pParentPtr, &Group("top"));
    EXPECT_EQ(Group("low").m_prgChildObjects[0], nullptr);
    EXPECT_TRUE(Group("low").ShouldBeDrawn());
}

TEST_F(GroupTest, ColoursMultiplyAndDepthsAddDownTheTree)
{
    CGroupObject& mid = Group("mid");
    // Each channel is scaled by the parent's share of 255. Red is 128 * 255 / 255 = 128, green is
    // 255 * 128 / 255 = 128, and alpha is 51 * 255 / 255 = 51.
    EXPECT_FLOAT_EQ(mid.m_myColour.x, 255.0f * (128.0f / 255.0f) * (255.0f / 255.0f));
    EXPECT_FLOAT_EQ(mid.m_myColour.y, 255.0f * (255.0f / 255.0f) * (128.0f / 255.0f));
    EXPECT_FLOAT_EQ(mid.m_myColour.w, 51.0f);
    EXPECT_FLOAT_EQ(mid.m_myZPosition, 3.0f);
    // low uses the same keys as mid, so its own depth of 2 is added to mid's total of 2 + 1 = 3.
    EXPECT_FLOAT_EQ(Group("low").m_myZPosition, 5.0f);
    EXPECT_FLOAT_EQ(Group("low").GetZPosition(), 2.0f + 3.0f);
    VrnVector2 position{};
    g_scene_manager.GetObjectPosition(Hash("mid"), position);
    // The x of 0.25 comes from top and the y of 0.5 from mid, in shares of the 640 by 480 scene:
    // 160 and 240.
    EXPECT_FLOAT_EQ(position.x, 160.0f);
    EXPECT_FLOAT_EQ(position.y, 240.0f);
}

TEST_F(GroupTest, AGroupsDepthReordersItsDescendantsInTheQueue)
{
    CGroupObject& low = Group("low");
    CGroupObject& turn = Group("turn");
    VrnToolRenderList list;
    list.AddObject(&turn);
    list.AddObject(&low);
    list.Sort(kQUEUE_FRONT);
    // Like QueueOrder, but keeps the base type because this queue holds groups.
    const auto order = [&list] {
        std::vector<CObjectEntry*> order;
        for (CObjectListNode* n = list.m_RenderLists[kQUEUE_FRONT].m_pStart; n != nullptr; n = n->m_pNext)
            order.push_back(n->m_pObject);
        return order;
    };
    EXPECT_EQ(order(), (std::vector<CObjectEntry*>{&low, &turn})); // depth 5 against 0
    // Only the group between them learns of its parent's new depth.
    Group("top").m_myZPosition = -10.0f;
    // mid becomes 2 - 10 = -8, which makes low 2 - 8 = -6. That is below turn's 0, so the two swap
    // even though nothing was called on low itself.
    Group("mid").UpdateGroupMatrix();
    list.Sort(kQUEUE_FRONT);
    EXPECT_FLOAT_EQ(low.GetZPosition(), 2.0f + 2.0f - 10.0f);
    EXPECT_EQ(order(), (std::vector<CObjectEntry*>{&turn, &low}));
    list.RemoveObject(&low);
    list.RemoveObject(&turn);
}

TEST_F(GroupTest, MatricesAreRebuiltOnlyWhenTheirInputsChange)
{
    CGroupObject& top = Group("top");
    CGroupObject& mid = Group("mid");
    CGroupObject& low = Group("low");
    const uint32_t topAt = top.m_rebuildIteration;
    const uint32_t midAt = mid.m_rebuildIteration;
    top.UpdateRenderProperties();
    top.UpdateRenderProperties();
    // The iteration counts rebuilds, so equal values mean that both updates reused the matrix.
    EXPECT_EQ(top.m_rebuildIteration, topAt);
    EXPECT_EQ(mid.m_rebuildIteration, midAt);
    // The count is odd and goes up by 2 for each rebuild, so it stays odd and can never become 0,
    // even when it wraps.
    EXPECT_EQ(topAt % 2, 1u);

    top.GetKeyFrameState()->KeyframeData.x = 0.5f;
    top.UpdateRenderProperties();
    top.UpdateRenderProperties();
    // Two updates but one step of 2: the first rebuilds for the new x, and the second finds
    // nothing changed.
    EXPECT_EQ(top.m_rebuildIteration, topAt + 2);
    EXPECT_EQ(mid.m_rebuildIteration, midAt + 2);
    // A child remembers which iteration of its parent it was built from; this is how a change at
    // the top travels down through mid.
    EXPECT_EQ(low.m_lastParentIteration, mid.m_rebuildIteration);
    // The x of top, 0.5 * 640 = 320, arrives whole because mid and low add 0.
    EXPECT_FLOAT_EQ(low.m_myMat.GetRowW().x, 320.0f);
}

TEST_F(GroupTest, ARotatedGroupKeepsItsAnchorWhereItsKeysPlaceIt)
{
    const KoMatrix44& m = Group("turn").m_myMat;
    // The anchor point of the box, in tool pixels, maps to (x + ax, y + ay).
    const float px = 0.5f * 640.0f;
    const float py = 0.5f * 480.0f;
    // The point (320, 240) should land on (384, 336). After a quarter turn x comes from -240 and y
    // from 320, so the translation has to be about (624, 16) rather than the keyed position alone.
    EXPECT_NEAR(px * m.GetRowX().x + py * m.GetRowY().x + m.GetRowW().x, 0.6f * 640.0f, 1e-3f);
    EXPECT_NEAR(px * m.GetRowX().y + py * m.GetRowY().y + m.GetRowW().y, 0.7f * 480.0f, 1e-3f);
    EXPECT_NEAR(m.GetRowX().y, 1.0f, 1e-6f); // a quarter turn
}

TEST_F(GroupTest, GroupsPassShowingPlayingAndResettingToTheirChildren)
{
    CGroupObject& top = Group("top");
    CGroupObject& mid = Group("mid");
    g_scene_manager.HideObject(Hash("top"), true);
    EXPECT_FALSE(mid.m_bIsVisible);
    {
        // A drawn child of a hidden group shows only when told to ignore it.
        TestObjects objects(m_set.Set());
        UiTestObject& marker = objects.Make("marker");
        // The parent is set by hand, so marker looks up to top but is not among its children and
        // does not follow top's own hiding or showing.
        marker.m_pParentPtr = &top;
        marker.HideObject();
        marker.ShowObject(true);
        EXPECT_FALSE(marker.m_bIsVisible);
        marker.ShowObject(false);
        EXPECT_TRUE(marker.m_bIsVisible);
        // Taken out of the queue before the block ends and destroys it.
        marker.RemoveFromRenderQueue(false);
    }
    top.ShowObject();
    EXPECT_TRUE(mid.m_bIsVisible);
    top.PlayAnim(0.0f, 0.0f, 3.0f, LINEAR_PLAYBACK, 1, true);
    EXPECT_TRUE(mid.IsActive());
    // The end frame given to top reaches mid unchanged, although mid's keys stop at frame 0.
    EXPECT_EQ(mid.m_uiEndKeyFrame, 3.0f);
    top.StopAnim();
    EXPECT_FALSE(mid.IsActive());
    top.AddToRenderQueue(false);
    // A group has nothing of its own to draw, so asking it to join the queue leaves it out. The
    // depth test above gets round this by adding groups to a list directly.
    EXPECT_FALSE(top.m_bIsInRenderQueue);
}

} // namespace

namespace {

TEST(GroupCycleTest, GroupsNamingEachOtherAreMadeOnceAndNotAdoptedBack)
{
    UiTestSet set(UiTestSet::Malformed("keyset k\nkey k frame 0\n"
                                       "object one GROP keys k children two two\n"
                                       "object two GROP keys k children one two\n"
                                       "scene s objects one\n"));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    const auto& one = *static_cast<CGroupObject*>(g_scene_manager.GetObject(Hash("one")));
    const auto& two = *static_cast<CGroupObject*>(g_scene_manager.GetObject(Hash("two")));
    // two is counted and made twice (the second is a duplicate, destroyed
    // at once) but adopted once; neither adopts a group above it.
    EXPECT_EQ(g_scene_manager.GetScene(Hash("s"))->m_iSceneBufferSize, 3 * RoundUp16(sizeof(CGroupObject)));
    EXPECT_EQ(one.m_prgChildObjects[0], &two);
    EXPECT_EQ(one.m_prgChildObjects[1], nullptr);
    // Adopting two a second time would have linked it into the sibling chain, possibly behind
    // itself.
    EXPECT_EQ(two.m_pSibling, nullptr);
    EXPECT_EQ(two.m_prgChildObjects[0], nullptr);
    EXPECT_EQ(two.m_prgChildObjects[1], nullptr);
    EXPECT_EQ(two.m_pParentPtr, &one);
    // With groups that name each other, this call would not return if the cycle had made it into
    // the tree.
    g_scene_manager.UpdateScenes();
    g_scene_manager.KillScene(Hash("s"));
    // An empty tree shows that the kill took out both groups and that the duplicate left no entry.
    // It also relies on earlier tests having removed their own objects.
    EXPECT_EQ(g_object_manager.m_objects.m_pHead, nullptr);
}

} // namespace
