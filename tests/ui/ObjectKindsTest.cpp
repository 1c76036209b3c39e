// The object kinds beside text and groups: hit areas, scissors as text
// limits, particle systems, markers, message boxes, texture changes and the
// gouraud kinds' key frames.
#include <algorithm>
#include <string>

#include "UiRenderTest.h"
#include "UiTestSet.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "ui/objects/CGouraudObject.h"
#include "ui/objects/CParticleSystemObject.h"
#include "ui/objects/CPointerAreaObject.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/system/WiiTextureManager.h"

namespace {

// The fixture builds four objects that the two tests below share: a turned area, a square one, one
// whose only key is off, and a texture object whose pointer area is the square. Positions and
// sizes in the source are fractions of the 400 × 400 tool screen, so size 0.25 is 100 tool pixels,
// or 200 pixels of the window.
class PointerAreaTest : public UiRenderTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because the window size and the scene below
        // build on its state.
        UiRenderTest::SetUp();
        SetWindow(800.0f, 800.0f); // window pixels are twice the 400 × 400 tool screen's
        // 100 × 100 squares about their centres at (200, 200): one turned by
        // 45 degrees, one square on; one that starts off.
        m_set = std::make_unique<UiTestSet>(
            "keyset turned size 0.25 0.25\nkey a frame 0 pos 0.375 0.375 rot 0.78539816\n"
            "keyset square size 0.25 0.25\nkey a frame 0 pos 0.375 0.375\nkey moved frame 1 pos 0 0\n"
            "keyset off size 0.25 0.25\nkey a frame 0 off\n"
            "object turned PNTR keys turned anchor 0.125 0.125\nobject square PNTR keys square anchor 0.125 0.125\n"
            "object dark PNTR keys off\nobject button TXTR keys square pointer square\n"
            "scene s size 400 400 objects turned square dark button\n");
        // A fatal assertion fits here, since the tests would otherwise ask about areas that do not
        // exist. The scene needs its set loaded, so this comes after the set is made.
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the scene goes while the set that describes
        // its objects still exists, then the set, then the base fixture.
        g_scene_manager.KillScene(Hash("s"));
        m_set.reset();
        UiRenderTest::TearDown();
    }

    std::unique_ptr<UiTestSet> m_set;
};

// The area test works on the upright box around the transformed corners. The turned square's half
// diagonal is 50 × 1.4142 = 70.7, so its box runs from 129.3 to 270.7 in tool pixels, and points
// in the box's corners count as inside although the square itself does not cover them.
TEST_F(PointerAreaTest, ARotatedAreaAnswersForItsBoundingBoxAndItsEdgesAreOutside)
{
    struct Case {
        const char* area;
        int x, y; // window pixels (tool pixels × 2)
        bool inside;
    };
    // Both squares sit at 0.375 × 400 = 150 and turn about an anchor 50 pixels in, which puts
    // their centre at 200. The case (264, 264) is (132, 132) on the tool screen: inside the box
    // from 129.3, yet 68 pixels off centre on both axes and so well outside the turned square.
    const Case cases[] = {
        {"turned", 400, 400, true},  // the centre
        {"turned", 264, 264, true},  // near the box's corner, outside the turned square
        {"turned", 256, 400, false}, // left of the box (its edge is at 129.3)
        {"turned", 540, 540, true}, // (270, 270): inside the box's corner at 270.7
        {"square", 300, 400, false}, // exactly on the left edge (150)
        {"square", 302, 400, true},
        {"square", 400, 500, false}, // exactly on the bottom edge (250)
    };
    // A point that lies on an edge counts as outside, so the comparisons must stay strict: window
    // x 300 is tool x 150, the square's left edge, and fails, while 302 passes.
    for (const Case& c : cases)
        EXPECT_EQ(g_scene_manager.IsPointWithinPointerArea(c.x, c.y, Hash(c.area)), c.inside)
            << c.area << " " << c.x << "," << c.y;
    // Two look-ups are told apart here. The first takes the hash of an area itself and answers
    // false for another kind or an unknown name; the second takes the hash of an object and goes
    // through the area linked to it.
    EXPECT_FALSE(g_scene_manager.IsPointWithinPointerArea(400, 400, Hash("button"))); // not an area
    EXPECT_FALSE(g_scene_manager.IsPointWithinPointerArea(400, 400, Hash("nothing")));
    EXPECT_TRUE(g_scene_manager.IsPointWithinObjectPointerArea(400, 400, Hash("button")));
    EXPECT_FALSE(g_scene_manager.IsPointWithinObjectPointerArea(400, 400, Hash("square"))); // has none itself
}

// Hit tests use corners stored by the area, and hiding it freezes them. An area that has been off
// since its creation has no corners to test, so it answers false even at a point the others cover.
TEST_F(PointerAreaTest, AHiddenAreaKeepsItsLastCornersAndOneNeverSeenAnswersFalse)
{
    EXPECT_TRUE(g_scene_manager.IsPointWithinPointerArea(400, 400, Hash("square")));
    ASSERT_TRUE(g_scene_manager.HideObject(Hash("square"), false));
    // The key changes while the area is hidden, so the stored corners must stay around (200, 200).
    // The next two checks prove it: the old centre still hits and the new place does not.
    ASSERT_TRUE(g_scene_manager.SetToKeyframe(Hash("square"), Hash("moved"), false)); // now at the origin
    EXPECT_TRUE(g_scene_manager.IsPointWithinPointerArea(400, 400, Hash("square")));
    EXPECT_FALSE(g_scene_manager.IsPointWithinPointerArea(20, 20, Hash("square")));
    // Showing the object brings the corners up to date at once, with no scene update between. The
    // area then covers tool pixels 0 to 100, so window point (20, 20), tool point (10, 10), is
    // inside.
    ASSERT_TRUE(g_scene_manager.ShowObject(Hash("square"), false));
    EXPECT_FALSE(g_scene_manager.IsPointWithinPointerArea(400, 400, Hash("square")));
    EXPECT_TRUE(g_scene_manager.IsPointWithinPointerArea(20, 20, Hash("square")));
    EXPECT_FALSE(g_scene_manager.IsPointWithinPointerArea(400, 400, Hash("dark")));
}

class KindTest : public UiRenderTest {};

// Each typed getter has to check the kind of the object it finds and give null for another one,
// because the result is used as that class without a further test.
TEST_F(KindTest, TypedLookUpsAnswerOnlyForTheirKind)
{
    UiTestSet set("keyset k\nkey a frame 0\nobject p PNTR keys k\nobject q TXTR keys k\nobject c SCIS keys k\n"
                  "object t TEXT keys k scissor q\nscene s objects p q c t\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    EXPECT_NE(g_object_manager.GetPointerAreaObject(Hash("p")), nullptr);
    EXPECT_EQ(g_object_manager.GetPointerAreaObject(Hash("q")), nullptr);
    EXPECT_NE(g_object_manager.GetTextureObject(Hash("q")), nullptr);
    EXPECT_EQ(g_object_manager.GetTextureObject(Hash("c")), nullptr);
    EXPECT_NE(g_object_manager.GetScissorObject(Hash("c")), nullptr);
    // A scissor hash that names another kind is no scissor.
    EXPECT_EQ(g_object_manager.GetTextObject(Hash("t"))->ptextobjectdata->scissor_ptr.Address(), 0u);
    // Both forms of the link must be empty: the pointer stored in the object's data and the one in
    // the runtime object. Text t names q as its scissor, but q is a texture object.
    EXPECT_EQ(g_object_manager.GetTextObject(Hash("t"))->m_pScissorObject, nullptr);
    g_scene_manager.KillScene(Hash("s"));
}

// A damaged file's scissor pointer is never followed: without a scissor
// hash the object has none, and it draws.
TEST_F(KindTest, ATextureObjectNamingNoScissorHasNone)
{
    UiTestSet set("keyset k\nkey a frame 0\nobject q TXTR keys k\nscene s objects q\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    CTextureObject* q = g_object_manager.GetTextureObject(Hash("q"));
    ASSERT_NE(q, nullptr);
    // The bad address is written in big-endian order, the order in which the data keeps its
    // pointers, so that it reads back as 0xFFFFFFF0.
    StoreBE32(&q->ptextureobjectdata->scissor_ptr, 0xFFFFFFF0u);
    // Building a second object over the same header runs the constructor's link step again on the
    // altered data. Only that side effect matters; the object itself is not used.
    const CTextureObject again(q->m_pobject_header);
    EXPECT_EQ(q->ptextureobjectdata->scissor_ptr.Address(), 0u);
    // Drawing after the repair shows that the render path gets by without a scissor and does not
    // reach for the overwritten address.
    g_scene_manager.RenderScenes();
    g_scene_manager.KillScene(Hash("s"));
}

// The texture can be replaced in three ways: by a hash looked up in the object's own set, by a
// hash plus the scene whose set holds it, or by handing over an entry directly. They differ in
// what they return and in whether the stored hash changes.
TEST_F(KindTest, TextureObjectsChangeTexturesFromTheirSetAnotherOrAnEntry)
{
    // The texture far lives in a second set, which is reached through its scene elsewhere. Nothing
    // in the first set has that name, so the look-ups below can tell the two sets apart.
    UiTestSet other(Source("scene elsewhere\n", {Texture("far", 4, 4, 4, 4)}));
    UiTestSet set(Source("keyset k size 0.25 0.5\nkey a frame 0\nobject q TXTR keys k texture first\n"
                         "object t TEXT keys k\nscene s objects q t\n",
                         {Texture("first", 4, 4, 4, 4), Texture("second", 8, 8, 8, 8)}));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    CTextureObject* q = g_object_manager.GetTextureObject(Hash("q"));
    Viff::Object::TextureObject& data = *q->ptextureobjectdata;
    // Width and height come back as the keyset's size in fractions of the screen, not in pixels
    // and not from the 4 × 4 texture.
    EXPECT_EQ(q->GetObjectWidth(), 0.25f);
    EXPECT_EQ(q->GetObjectHeight(), 0.5f);
    EXPECT_EQ(data.texture_ptr.get(), set.Set()->m_TextureManager.GetTexture(Hash("first")));

    EXPECT_TRUE(g_scene_manager.SetNewTexture(Hash("q"), Hash("second")));
    EXPECT_EQ(data.texture_ptr.get(), set.Set()->m_TextureManager.GetTexture(Hash("second")));
    // True here means that the object was found and is a texture object, not that the texture
    // changed. A hash missing from its set leaves the earlier one in place.
    EXPECT_TRUE(g_scene_manager.SetNewTexture(Hash("q"), Hash("far"))); // not in its own set: kept
    EXPECT_EQ(data.texture_hash, Hash("second"));
    // With a scene named, the scene itself must be found, so an unknown one makes the call fail
    // before any texture is looked up.
    EXPECT_FALSE(g_scene_manager.SetNewTexture(Hash("q"), Hash("far"), Hash("no scene")));
    EXPECT_TRUE(g_scene_manager.SetNewTexture(Hash("q"), Hash("far"), Hash("elsewhere")));
    EXPECT_EQ(data.texture_ptr.get(), other.Set()->m_TextureManager.GetTexture(Hash("far")));
    EXPECT_FALSE(g_scene_manager.SetNewTexture(Hash("t"), Hash("first"))); // a text object
    EXPECT_FALSE(g_scene_manager.SetNewTextureByObjPtr(nullptr, Hash("first"), Hash("s")));

    // The flag is cleared by hand so that the checks below see only what the entry overload does:
    // null is refused without marking the object dirty, a real entry marks it.
    q->m_bDirty = false;
    EXPECT_FALSE(q->SetNewTexture(static_cast<void*>(nullptr)));
    EXPECT_FALSE(q->m_bDirty);
    WiiTextureEntry* own = set.Set()->m_TextureManager.GetTexture(Hash("first"));
    EXPECT_TRUE(q->SetNewTexture(static_cast<void*>(own)));
    EXPECT_TRUE(q->m_bDirty);
    EXPECT_EQ(data.texture_ptr.get(), own);
    EXPECT_EQ(data.texture_hash, Hash("far")); // an entry leaves the hash
    g_scene_manager.KillScene(Hash("s"));
}

// A text that ends exactly on the scissor's bottom still fits. The text starts at 0.25 × 480 =
// 120; the scissor starts at 240 and is 0.25 × 480 = 120 high, so 240 units are left, which is 240
// / 16 = 15 lines.
TEST_F(KindTest, TextFitsAgainstItsScissorsBottom)
{
    // The sample font: lines of 16 units of 1/480 of the screen height.
    UiTestSet set("keyset k\nkey a frame 0 pos 0 0.25\nkeyset clip size 1 1\nkey a frame 0 pos 0 0.5 scale 1 0.25\n"
                  "font f sheet s\nobject c SCIS keys clip\nobject t TEXT keys k font f scissor c\n"
                  "scene s objects t c\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    // The text starts at 120 and the scissor ends at 360: 15 lines fit.
    std::string lines;
    // Fourteen line breaks followed by a last letter make fifteen lines; one more break and letter
    // make sixteen.
    for (int i = 0; i < 14; ++i)
        lines += "x\n";
    const std::string text = lines + "x";
    // This points into the buffer of text, so that string has to stay alive and unchanged until
    // the last call that uses the pointer.
    const auto* fifteen = reinterpret_cast<const unsigned char*>(text.c_str());
    const std::string more = lines + "x\nx";
    EXPECT_TRUE(g_scene_manager.DoesTextObjectFit(Hash("t"), fifteen, Hash("a")));
    EXPECT_FALSE(g_scene_manager.DoesTextObjectFit(Hash("t"), reinterpret_cast<const unsigned char*>(more.c_str()),
                                                   Hash("a")));
    int overlap = 0;
    g_scene_manager.CalcLinesForStringAndScissor(Hash("t"), reinterpret_cast<const unsigned char*>(more.c_str()),
                                                 Hash("a"), overlap);
    // Sixteen lines are 256 units high and end at 120 + 256 = 376, which is 16 past the scissor's
    // bottom at 360.
    EXPECT_EQ(overlap, 16);
    // The fit is measured at a named key, so even a text that fits gives false when the key does
    // not exist.
    EXPECT_FALSE(g_scene_manager.DoesTextObjectFit(Hash("t"), fifteen, Hash("no key")));
    g_scene_manager.KillScene(Hash("s"));
}

// Walks the scene manager's active list from its start and compares addresses only. The object is
// not dereferenced, so a pointer to an object of a scene already killed can be asked about too.
bool InActiveList(const CObjectEntry* object)
{
    for (const CObjectListNode* n = g_scene_manager.m_ActiveObjectList.m_pStart; n != nullptr; n = n->m_pNext) {
        if (n->m_pObject == object)
            return true;
    }
    return false;
}

// These kinds share the rule that Render answers whether the object is showing, not whether it
// drew: a visible marker gives true with no quad recorded, a hidden or fully transparent object
// gives false.
TEST_F(KindTest, ParticleSystemsStayActiveAndMarkersAndMessageBoxesDrawNothing)
{
    UiTestSet set("keyset burst particle\nkey a frame 0 particle 1 25 60 10 1 2 3 4 5 6 7 8 9 0 3.0\n"
                  "keyset k\nkey a frame 0\nkeyset clear\nkey a frame 0 rgba 0 0 0 0\n"
                  "object p PART keys burst layer 4\nobject m HELP keys k\nobject b MSGB keys k\n"
                  "object gone MSGB keys clear\nscene s objects p m b gone\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    auto* p = static_cast<CParticleSystemObject*>(g_scene_manager.GetObject(Hash("p")));
    // The particle values come from the particle part of the key, not from the usual key frame
    // state. The second number, 25, is the rate, and the last one, 3.0, is the end rotation.
    EXPECT_EQ(p->m_ParticleKeyFrameState.particle_per_sec, 25u);
    EXPECT_EQ(p->m_ParticleKeyFrameState.endrot, 3.0f);
    EXPECT_EQ(p->GetLayer(), 4);
    EXPECT_TRUE(InActiveList(p));
    // Stopping the animation and running an update would take an ordinary object off the active
    // list. A particle system has to stay there, since it needs updates while no key animation
    // runs.
    p->StopAnim();
    g_scene_manager.UpdateScenes();
    EXPECT_TRUE(InActiveList(p));
    EXPECT_EQ(p->m_fAngularVelocity, 0.0f); // no emitter: no update
    EXPECT_TRUE(p->Render());
    g_scene_manager.HideObject(Hash("p"), false);
    EXPECT_FALSE(p->Render());

    EXPECT_TRUE(g_scene_manager.GetObject(Hash("m"))->Render());
    EXPECT_TRUE(g_scene_manager.GetObject(Hash("b"))->Render());
    EXPECT_FALSE(g_scene_manager.GetObject(Hash("gone"))->Render());
    EXPECT_TRUE(m_drawn.empty());
    g_scene_manager.KillScene(Hash("s"));
    // Killing the scene is what finally removes the particle system from the list. An entry left
    // behind would be visited by the next scene update.
    EXPECT_FALSE(InActiveList(p));
}

// Gouraud keys carry four corner colours, so this kind finds and blends its own records. The tests
// follow the first corner's red, which goes from 10 at frame 10 to 30 at frame 20.
TEST_F(KindTest, GouraudKeysArePlayedByTheirOwnRecords)
{
    UiTestSet set("keyset k gouraud\nkey start frame 10 corners 10 0 0 255 0 0 0 255 0 0 0 255 0 0 0 255\n"
                  "key end frame 20 corners 30 0 0 255 0 0 0 255 0 0 0 255 0 0 0 255\n"
                  "object q GORD keys k\nscene s objects q\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    auto* q = static_cast<CGouraudObject*>(g_scene_manager.GetObject(Hash("q")));
    // Between keys: no key to start from.
    q->m_uiCurrentKeyFrame = 12.5f;
    EXPECT_FALSE(q->MoveToKeyFrame(Hash("end"), LINEAR_PLAYBACK));
    EXPECT_EQ(q->m_uiCurrentKeyFrame, 0.0f); // reset
    // Now the object rests exactly on the key at frame 10, so the move has a start and runs from
    // frame 10 to 20.
    q->m_uiCurrentKeyFrame = 10.0f;
    ASSERT_TRUE(q->MoveToKeyFrame(Hash("end"), LINEAR_PLAYBACK));
    EXPECT_EQ(q->m_uiStartKeyFrame, 10.0f);
    EXPECT_EQ(q->m_uiEndKeyFrame, 20.0f);
    // Each update advances one frame, so ten of them bring the animation to frame 20, where it
    // stops and holds the end key's red of 30.
    for (int step = 0; step < 10; ++step)
        g_scene_manager.UpdateScenes();
    EXPECT_FALSE(q->IsActive());
    EXPECT_EQ(q->m_GouraudKeyFrameState.rgba_data[0], 30);

    EXPECT_TRUE(q->PlayAnimByHash(Hash("start"), Hash("start"), Hash("end"), LINEAR_PLAYBACK, 1, false));
    g_scene_manager.UpdateScenes();
    // One update reaches frame 11, so the red is 10 + (30 - 10) × 1 / 10 = 12.
    EXPECT_EQ(q->m_GouraudKeyFrameState.rgba_data[0], 12); // a tenth of the way
    EXPECT_FALSE(q->PlayAnimByHash(Hash("start"), Hash("start"), Hash("none"), LINEAR_PLAYBACK, 1, false));
    Viff::KeyFrame::KeyFrameData at{};
    // The query copies the common part of a gouraud key into the caller's record. Frame number 20
    // shows that the longer gouraud records were stepped over correctly.
    EXPECT_TRUE(q->GetKeyframeDataAtKeyframe(at, Hash("end")));
    EXPECT_EQ(at.frame_number, 20u);
    g_scene_manager.KillScene(Hash("s"));
}

} // namespace
