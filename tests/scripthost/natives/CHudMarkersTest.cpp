// The warning markers of racers behind and of incoming special moves,
// bound to a HUD scene with the objects of two views.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TTYCapture.h"
#include "DrawnScope.h"
#include "UiTestSet.h"
#include "camera/BKTCameraManager.h"
#include "control/Control.h"
#include "foundation/VornHash.h"
#include "scripthost/natives/hud/CHudMarkers.h"
#include "ui/objects/CTextureObject.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr int kSlots = CHudMarkerView::kSlots;

// The HUD scene with every marker object of views 0 and 1 ("" and "_2P").
std::string HudScene()
{
    std::string text =
        "texture head_a rgba8 8 8 fill 255 0 0 255\ntexture head_b rgba8 8 8 fill 0 255 0 255\n"
        "texture tri rgba8 8 8 fill 255 255 255 255\n"
        "keyset k\nkey 0xD7B44CF4 frame 0\nkey 0xA9294008 frame 10\nkey 0x4240C67E frame 20\n"
        "key 0x1DE4ECC9 frame 30\nkey 0x69DB810D frame 40\nkey 0xA689F029 frame 50\n";
    std::string scene = "scene HUD objects";
    for (const char* view : {"", "_2P"}) {
        std::string rear = "object HUD\\REAR_WARNINGS" + std::string(view) + " GROP keys k children";
        std::string moves = "object HUD\\REVENGE_WARNINGS" + std::string(view) + " GROP keys k children";
        for (int slot = 1; slot <= kSlots; ++slot) {
            const std::string n = std::to_string(slot) + view;
            const std::string m = std::to_string(slot);
            text += "object HUD\\REAR_WARNING_" + n + " TXTR keys k texture head_a\n";
            text += "object HUD\\REAR_WARNING_STAR_" + n + " GROP keys k\n";
            text += "object HUD\\REAR_WARNING_TRI_" + n + " TXTR keys k texture tri\n";
            text += "object HUD\\GROUP_REAR_WARNING_" + n + " GROP keys k children HUD\\REAR_WARNING_" + n +
                    " HUD\\REAR_WARNING_STAR_" + n + " HUD\\REAR_WARNING_TRI_" + n + "\n";
            text += "object HUD\\REVENGE_WARNING_" + n + " TXTR keys k texture head_a\n";
            text += "object HUD\\REVENGE_WARNING_" + m + "_TRI" + view + " GROP keys k\n";
            text += "object HUD\\GROUP_REVENGE_WARNING_" + n + " GROP keys k children HUD\\REVENGE_WARNING_" + n +
                    " HUD\\REVENGE_WARNING_" + m + "_TRI" + view + "\n";
            rear += " HUD\\GROUP_REAR_WARNING_" + n;
            moves += " HUD\\GROUP_REVENGE_WARNING_" + n;
        }
        text += rear + "\n" + moves + "\n";
        scene += " HUD\\REAR_WARNINGS" + std::string(view) + " HUD\\REVENGE_WARNINGS" + view;
    }
    return text + scene + "\n";
}

HudRacerMarker Marker(float position, float distance, bool star = false, uint32_t texture = 0)
{
    HudRacerMarker marker;
    marker.m_fPos = position;
    marker.m_fDist = distance;
    marker.m_bValtor = star;
    marker.m_uTextureHash = texture;
    return marker;
}

class CHudMarkersTest : public ::testing::Test {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    CHudMarkersTest() : m_set(HudScene()) { EXPECT_TRUE(g_scene_manager.CreateScene(Hash("HUD"), true, 0)); }
    ~CHudMarkersTest() override
    {
        m_markers.reset();
        g_scene_manager.KillScene(Hash("HUD"));
    }

    CHudMarkerView& View(int views, int view)
    {
        m_markers->Init(views, "HUD");
        return *m_markers->GetView(view);
    }
    static CObjectEntry* Object(const std::string& name) { return g_scene_manager.GetObject(Hash(name.c_str())); }
    static bool Visible(const std::string& name) { return Object(name)->m_bIsVisible; }
    static const Viff::KeyFrame::KeyFrameData& Key(const std::string& name)
    {
        return Object(name)->GetKeyFrameState()->KeyframeData;
    }

    UiTestSet m_set;
    std::unique_ptr<CHudMarkers> m_markers = std::make_unique<CHudMarkers>();
};

// Four views at most; a view whose objects the scene lacks (the third and
// fourth here), or whose names do not fit, is in error and names what it
// lacks; without a prefix the markers stay off.
TEST_F(CHudMarkersTest, InitKeepsFourViewsAndAViewMissingAnObjectIsInError)
{
    TTYCapture capture(tty::kScript);
    m_markers->Init(6, "HUD");
    const std::string said = capture.Take();
    ASSERT_EQ(m_markers->GetNumViews(), 4);
    // Each missing object is named once: view 2's 21 and view 3's.
    EXPECT_EQ(CountOf(said, "HUD markers: view 2 has no object"), 3 * kSlots);
    EXPECT_EQ(CountOf(said, "HUD markers: view 3 has no object"), 3 * kSlots);
    EXPECT_EQ(CountOf(said, "\"HUD\\GROUP_REVENGE_WARNING_7_3P\""), 1) << said;
    EXPECT_EQ(CountOf(said, "view 0"), 0);
    EXPECT_TRUE(m_markers->IsValid());
    EXPECT_FALSE(m_markers->GetView(0)->m_fError);
    EXPECT_FALSE(m_markers->GetView(1)->m_fError);
    EXPECT_TRUE(m_markers->GetView(2)->m_fError);
    EXPECT_TRUE(m_markers->GetView(3)->m_fError);
    m_markers->Display(); // views in error draw nothing
    m_markers->Setup();

    // Rear warnings only with a single view; their group shows with them.
    EXPECT_FALSE(View(2, 0).m_fDoNormalWarnings);
    EXPECT_EQ(m_markers->GetView(2), nullptr);
    EXPECT_FALSE(Visible("HUD\\REAR_WARNINGS"));
    EXPECT_TRUE(Visible("HUD\\REVENGE_WARNINGS_2P"));
    EXPECT_TRUE(View(1, 0).m_fDoNormalWarnings);
    EXPECT_TRUE(Visible("HUD\\REAR_WARNINGS"));

    m_markers->Init(1, std::string(200, 'H').c_str());
    EXPECT_TRUE(m_markers->GetView(0)->m_fError) << "a name cut to fit names no object";
    m_markers->Init(1, nullptr);
    EXPECT_FALSE(m_markers->IsValid());
}

// A near marker is opaque, one at the range's end or beyond transparent,
// unless its racer's special move runs (a star, always opaque). Markers
// sit across the view by their position; the slots past them hide.
TEST_F(CHudMarkersTest, RearMarkersFadeWithDistanceAndSitByPosition)
{
    CHudMarkerView& view = View(1, 0);
    const HudRacerMarker markers[] = {
        Marker(-1.0f, 0.0f, false, Hash("head_b")), Marker(1.0f, 1.0f),    Marker(0.0f, 0.5f),
        Marker(0.5f, 3.0f, true),                    Marker(-3.0f, -1.0f),
    };
    struct Expected {
        float x;
        uint8_t alpha;
        bool star;
    } expected[] = {{0.1f, 255, false}, {0.9f, 0, false}, {0.5f, 127, false}, {0.75f, 255, true}, {0.1f, 255, false}};
    view.Show(markers, 5, nullptr, 0, 0, 1);
    for (int slot = 0; slot < 5; ++slot) {
        const std::string n = std::to_string(slot + 1);
        EXPECT_TRUE(Visible("HUD\\GROUP_REAR_WARNING_" + n)) << slot;
        EXPECT_FLOAT_EQ(Key("HUD\\GROUP_REAR_WARNING_" + n).x, expected[slot].x) << slot;
        EXPECT_FLOAT_EQ(Key("HUD\\GROUP_REAR_WARNING_" + n).y, 0.915f) << slot;
        EXPECT_EQ(Key("HUD\\REAR_WARNING_" + n).a, expected[slot].alpha) << slot;
        EXPECT_EQ(Key("HUD\\REAR_WARNING_TRI_" + n).a, expected[slot].alpha) << slot;
        EXPECT_FLOAT_EQ(Key("HUD\\REAR_WARNING_" + n).scale_x, 1.5f) << slot;
        EXPECT_EQ(Visible("HUD\\REAR_WARNING_STAR_" + n), expected[slot].star) << slot;
        EXPECT_EQ(view.m_fPlayingValtor[slot], expected[slot].star) << slot;
    }
    EXPECT_EQ(view.m_ptr_RearObjects[0]->ptextureobjectdata->texture_hash, Hash("head_b"));
    EXPECT_FALSE(Visible("HUD\\GROUP_REAR_WARNING_6"));
    EXPECT_FALSE(Visible("HUD\\GROUP_REAR_WARNING_7"));

    // The star ends with the special move; no markers hide every slot.
    const HudRacerMarker calmer[] = {markers[0], markers[1], markers[2], Marker(0.5f, 3.0f)};
    view.Show(calmer, 4, nullptr, 0, 0, 1);
    EXPECT_FALSE(view.m_fPlayingValtor[3]);
    EXPECT_EQ(Key("HUD\\REAR_WARNING_4").a, 0);
    view.Show(nullptr, 0, nullptr, 0, 0, 1);
    for (int slot = 1; slot <= kSlots; ++slot)
        EXPECT_FALSE(Visible("HUD\\GROUP_REAR_WARNING_" + std::to_string(slot))) << slot;

    // A view that follows no racer shows none.
    BKTCameraManager::ms_pRacers[0] = nullptr;
    view.Show(markers, 5, nullptr, 0, 0, 1);
    view.Display(0, 1);
    EXPECT_FALSE(Visible("HUD\\GROUP_REAR_WARNING_1"));
}

// Split views show only special-move warnings: a closer one larger, a
// marker without a picture only its arrow; the upper view sits higher.
TEST_F(CHudMarkersTest, TwoViewsShowOnlySpecialMoveWarnings)
{
    CHudMarkerView& lower = View(2, 1);
    const HudRacerMarker rear[] = {Marker(0.0f, 0.0f)};
    const HudRacerMarker moves[] = {Marker(0.0f, 0.0f, false, Hash("head_b")), Marker(1.0f, 1.0f)};
    lower.Show(rear, 1, moves, 2, 1, 2);
    EXPECT_FALSE(Visible("HUD\\GROUP_REAR_WARNING_1_2P"));
    EXPECT_TRUE(Visible("HUD\\GROUP_REVENGE_WARNING_1_2P"));
    EXPECT_FLOAT_EQ(Key("HUD\\GROUP_REVENGE_WARNING_1_2P").x, 0.5f);
    EXPECT_FLOAT_EQ(Key("HUD\\GROUP_REVENGE_WARNING_1_2P").y, 0.93f);
    EXPECT_FLOAT_EQ(Key("HUD\\REVENGE_WARNING_1_2P").scale_x, 1.2f);
    EXPECT_TRUE(Visible("HUD\\REVENGE_WARNING_1_2P"));
    EXPECT_EQ(lower.m_ptr_RevengeObjects[0]->ptextureobjectdata->texture_hash, Hash("head_b"));
    EXPECT_FALSE(Visible("HUD\\REVENGE_WARNING_2_2P"));
    EXPECT_TRUE(Visible("HUD\\REVENGE_WARNING_2_TRI_2P"));
    EXPECT_FLOAT_EQ(Key("HUD\\REVENGE_WARNING_2_2P").scale_x, 0.15f);
    EXPECT_FALSE(Visible("HUD\\REVENGE_WARNING_3_TRI_2P"));

    m_markers->GetView(0)->Show(nullptr, 0, moves, 1, 0, 2);
    EXPECT_FLOAT_EQ(Key("HUD\\GROUP_REVENGE_WARNING_1").y, 0.44f);

    // Four views: halves of the screen side by side, the first two above.
    struct Case {
        float position;
        int view;
        float x, rearY;
    } cases[] = {{-1.0f, 0, 0.05f, 0.44f}, {1.0f, 1, 0.95f, 0.44f}, {0.0f, 2, 0.25f, 0.915f}, {0.0f, 3, 0.75f, 0.915f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CHudMarkerView::MarkerX(c.position, c.view, 4), c.x) << c.view;
        EXPECT_FLOAT_EQ(CHudMarkerView::MarkerY(true, c.view, 4), c.rearY) << c.view;
    }
    EXPECT_FLOAT_EQ(CHudMarkerView::MarkerY(false, 1, 3), 0.93f) << "three views place as one";
}

} // namespace
