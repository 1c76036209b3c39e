// The car viewer's natives through a stand-in viewer: the menus and their
// toggled labels, the flags and counters the menu sets, the lists it
// offers, and the neutral answers while no viewer runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../NativeCall.h"
#include "ForestFixtures.h"
#include "RaceManagerNativesTest.h"
#include "TTYCapture.h"
#include "collision/body/SurfaceType.h"
#include "objects/BKTObjectFactory.h"
#include "racer/Racer.h"
#include "racer/anim/RacerAnimation.h"
#include "scripthost/natives/CarViewerLink.h"
#include "scripthost/natives/VMCarViewer.h"

namespace {

// A viewer that records what it is asked.
class TestViewer : public CarViewerLink {
public:
    // Hands out the stored flags by reference, so whatever a native writes through it lands in the
    // object the tests read back.
    CarViewerFlags& Flags() override { return flags; }
    void SetSurfaceType(uint32_t hash) override { surface = hash; }
    void ShowAnimation(uint32_t) override {}
    void ShowPreviewAnimation(uint32_t) override {}
    void SetHUDHidden(bool hidden) override { hudHidden = hidden; }
    void SetAnimatingCamera(bool) override {}
    void ShowGhost(uint32_t) override {}
    void ReloadFX() override {}
    // Compares by content, so exactly one path counts as busy; every other path is idle, which
    // lets one test see both answers.
    bool IsReloading(const char* path) const override { return std::string(path) == "busy.fx"; }
    void ShowPiP(uint32_t) override {}
    void SetUseRevengeVehicle(bool) override {}
    void SetViewModels(uint32_t model) override { flags.m_uViewModels = model; }
    void ReceiveItem(const char*) override {}
    void ApprovalViewerShowAnimations(uint32_t) override {}
    const char* GetShowingReactionName() const override { return nullptr; }
    const char* ApprovalViewerGetShowingAnimationName() const override { return nullptr; }
    BKTDynamicObject* GetPreviewDynamicInstance() const override { return preview; }

    CarViewerFlags flags;
    uint32_t surface = 0;
    bool hudHidden = false;
    // Stays null until a test lends an object; the viewer doesn't own it, so the lender keeps it
    // alive while natives may ask for it.
    BKTDynamicObject* preview = nullptr;
};

// Looks a native up by name and calls it through the car viewer's own table at the row's recorded
// position. This checks the name's group and position along with the native's behaviour. The name
// must be a registered row.
NativeCall Viewer(const char* name)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(name);
    EXPECT_TRUE(row != nullptr && row->group == 10) << name;
    return NativeCall(g_native_function_table_CarViewer[row->position]);
}

class CarViewerNativesTest : public RaceManagerNativesTest {
protected:
    CarViewerNativesTest()
    {
        InstallCarViewerNatives();
        SetCarViewerLink(&m_viewer);
    }
    // The link holds a plain pointer to m_viewer. It is cleared here, before the member is
    // destroyed, so nothing keeps the address of a dead viewer.
    ~CarViewerNativesTest() override { SetCarViewerLink(nullptr); }

    // Joins an array's elements with "|" so that a whole menu compares as one string. An empty
    // array gives "" and a value that is no array gives "null", which keeps "nothing to list"
    // apart from "no answer".
    static std::string Labels(const VrnScriptVM::VMValue& array)
    {
        if (array.m_type != SCVT_SARRAY)
            return "null";
        std::string out;
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(array); ++i)
            out += (i > 0 ? "|" : "") + Element(array, i);
        return out;
    }
    // Sets both switches each time, so a test can move from one viewer to the other without
    // leaving the earlier mode on.
    void Run(bool approval)
    {
        manager->SetCarViewerActive(true);
        manager->SetApprovalViewerActive(approval);
    }

    TestViewer m_viewer;
};

// Outside the viewer every row answers neutrally and changes nothing, even
// with a viewer state at hand; the surfaces and the debug menu still answer.
TEST_F(CarViewerNativesTest, WithoutTheViewerRunningEveryRowIsNeutral)
{
    EXPECT_EQ(Labels(Viewer("CV_SetupBaseMenu").Run()), "null");
    EXPECT_EQ(Viewer("CV_GetShowPip").Run().m_type, SCVT_NULL);
    // The neutral name is the text "0", not a null value as for the row above.
    EXPECT_EQ(Viewer("CV_GetShowingReactionName").Run().AsString(), std::string("0"));
    EXPECT_EQ(Viewer("CV_ReloadingResource").Text("idle.fx").Run().m_data.vali, 1);
    // The arguments here are nonzero, so a call that did get through would change a field from its
    // default and show below.
    Viewer("CV_HideRacer").Int(5).Run();
    Viewer("CV_HideHUD").Int(1).Run();
    Viewer("CV_SetSurface").Uint(7).Run();
    Viewer("CV_SetLODLevel").Run();
    EXPECT_FALSE(m_viewer.flags.m_bRacerHidden);
    EXPECT_FALSE(m_viewer.hudHidden);
    EXPECT_EQ(m_viewer.surface, 0u);
    EXPECT_FALSE(Racer::m_bUseLODFromViewer);
    EXPECT_EQ(Viewer("CV_GetDrivableSurfaces").Run().m_type, SCVT_SARRAY);
    EXPECT_EQ(Viewer("CV_IsDebugMenuActive").Run().m_data.vali, 0);
    // A running viewer without its state is as good as none.
    Run(false);
    // The viewer is active at this point, so the missing link alone must account for the null
    // menu.
    SetCarViewerLink(nullptr);
    EXPECT_EQ(Labels(Viewer("CV_SetupBaseMenu").Run()), "null");
}

// The car viewer's 19 rows, two of them toggled; the approval viewer's
// eight, whose last rows follow the model viewed.
TEST_F(CarViewerNativesTest, TheMenusShowEachRowsLabelForTheState)
{
    Run(false);
    const std::string base = Labels(Viewer("CV_SetupBaseMenu").Run());
    EXPECT_EQ(base, "Pick Surface|Show Grey Road|Receive Item|Show Animation|Clear Animation|Hide Character|"
                    "Hide Environment|Show Reactions|Attach Preview|Show Preview Animation|Synchronise Animations|"
                    "Animate Camera|Use Revenge Vehicle|Show Test Occlusion Shadow|Show Test Suspension|"
                    "Test Look At|Set LOD Level|Restart|Exit");
    // Both 3 and -1 count as on: any sign of nonzero flips the label from the action to its
    // opposite.
    Viewer("CV_ShowGreyRoad").Int(3).Run();
    Viewer("CV_HideEnvironment").Int(-1).Run();
    // The searches include the neighbouring labels, so they also prove that a toggled row keeps
    // its place.
    const std::string toggled = Labels(Viewer("CV_SetupBaseMenu").Run());
    EXPECT_NE(toggled.find("Pick Surface|Hide Grey Road|"), std::string::npos);
    EXPECT_NE(toggled.find("|Show Environment|Show Reactions|"), std::string::npos);

    Run(true);
    // The environment is still hidden from the calls above; without this reset the approval menu
    // would open with "Show Environment".
    m_viewer.flags = {};
    EXPECT_EQ(Labels(Viewer("CV_SetupBaseMenu").Run()),
              "Pick Surface|Receive Item|Show Animations|Hide Environment|View Models|N.A.|N.A.|Exit");
    // Viewing a model renames its own row to "Drive Normally" and gives the two "N.A." rows their
    // actions, while the menu keeps eight rows.
    Viewer("CV_ViewModels").Uint(1).Run();
    EXPECT_EQ(Labels(Viewer("CV_SetupBaseMenu").Run()),
              "Pick Surface|Receive Item|Show Animations|Hide Environment|Drive Normally|Orthogonal View|"
              "Pick Blend Shape|Exit");
}

// Flags store 0 or 1; the level of detail steps 1, 2, 0; a resource is
// reloading only when the viewer says so.
TEST_F(CarViewerNativesTest, TheMenusChoicesReachTheViewer)
{
    Run(false);
    Viewer("CV_HideRacer").Int(5).Run();
    EXPECT_TRUE(m_viewer.flags.m_bRacerHidden);
    // This choice travels through SetHUDHidden() and not through the flags, hence the separate
    // field.
    Viewer("CV_HideHUD").Int(2).Run();
    EXPECT_TRUE(m_viewer.hudHidden);
    Viewer("CV_SetSurface").Uint(Hash("grass")).Run();
    EXPECT_EQ(m_viewer.surface, Hash("grass"));
    // Only the approval viewer views models.
    Viewer("CV_ViewModels").Uint(2).Run();
    EXPECT_EQ(m_viewer.flags.m_uViewModels, 0u);
    uint32_t levels[3];
    for (uint32_t& level : levels) {
        Viewer("CV_SetLODLevel").Run();
        level = Racer::m_uLODLevel;
    }
    // Packs the three steps into one number: 1, 2, 0 gives 100 + 20 + 0 = 120. The third step
    // shows the wrap back to 0.
    EXPECT_EQ(levels[0] * 100 + levels[1] * 10 + levels[2], 120u);
    EXPECT_TRUE(Racer::m_bUseLODFromViewer);
    // These are statics of Racer and outlive the fixture; other tests expect the viewer's level of
    // detail to be off.
    Racer::m_bUseLODFromViewer = false;
    Racer::m_uLODLevel = 0;
    EXPECT_EQ(Viewer("CV_ReloadingResource").Text("busy.fx").Run().m_data.vali, 1);
    EXPECT_EQ(Viewer("CV_ReloadingResource").Text("idle.fx").Run().m_data.vali, 0);
}

// Only drivable surfaces are listed, each on the script channel, then
// their count; none gives an empty list.
TEST_F(CarViewerNativesTest, TheDrivableSurfacesAreListedAndCounted)
{
    // The surface table is global, so the count and the two entries overwritten below are kept and
    // put back at the end.
    const uint32_t saved = g_numSurfaceTypes;
    const SurfaceType first = g_surfaceTypes[0], second = g_surfaceTypes[1];
    g_numSurfaceTypes = 0;
    {
        TTYCapture capture(tty::kScript);
        EXPECT_EQ(Labels(Viewer("CV_GetDrivableSurfaces").Run()), "");
        EXPECT_EQ(capture.Take(), ".. Num Drivable Surfaces: 0\n");
    }
    std::strcpy(g_surfaceTypes[0].mName, "ice");
    g_surfaceTypes[0].bDrivable = false;
    // With every byte of the field filled, a reader has to stop at the field's size; the 32
    // characters expected below are exactly that field.
    std::memset(g_surfaceTypes[1].mName, 'x', sizeof g_surfaceTypes[1].mName); // no terminator
    g_surfaceTypes[1].bDrivable = true;
    g_numSurfaceTypes = 2;
    {
        TTYCapture capture(tty::kScript);
        EXPECT_EQ(Labels(Viewer("CV_GetDrivableSurfaces").Run()), std::string(32, 'x'));
        // "ice" is neither printed nor counted: two surfaces are in the table, but the total is 1.
        EXPECT_EQ(capture.Take(), "   .. " + std::string(32, 'x') + "\n.. Num Drivable Surfaces: 1\n");
    }
    g_surfaceTypes[0] = first;
    g_surfaceTypes[1] = second;
    g_numSurfaceTypes = saved;
}

// Names in byte order, from the preview object's tree.
TEST_F(CarViewerNativesTest, AnimationNamesAreListedInOrder)
{
    InstallRacerAnimation({});
    model::Forest forest = WalkerForest();
    model::Tree& walker = forest.trees[0];
    walker.animations.resize(3);
    const model::ClipShape shape{kWalkerBones, kWalkerUVBones, kWalkerFloats};
    for (const char* name : {"b", "a", "c"}) {
        model::Clip clip = WalkerClip(4);
        clip.name = name;
        std::string error;
        // The name picks the slot: "b" - "a" is 1, so the clips first lie in order whatever the
        // loop's sequence.
        ASSERT_TRUE(model::EncodeClip(clip, shape, walker.animations[static_cast<size_t>(name[0] - 'a')], error))
            << error;
    }
    // Breaks that order, so "a|b|c" can only come from sorting and not from the way the clips are
    // stored.
    std::swap(walker.animations[0], walker.animations[1]); // stored "b", "a", "c"
    LoadedForest loaded(model::BuildForest(forest));
    ASSERT_NE(loaded.forest, nullptr);
    std::unique_ptr<BKTDynamicObject> preview(
        BKTObjectFactory::CreateObjectNoInsert(loaded.forest, Hash("walker"), "walker"));
    ASSERT_NE(preview, nullptr);
    m_viewer.preview = preview.get();
    // A preview object alone isn't enough; the list stays null until the viewer runs.
    EXPECT_EQ(Labels(Viewer("CV_GetPreviewAnimationList").Run()), "null");
    Run(false);
    EXPECT_EQ(Labels(Viewer("CV_GetPreviewAnimationList").Run()), "a|b|c");
    // The object was built from the loaded forest, so it goes first, before the animation set-up
    // is removed and the forest leaves scope.
    preview.reset();
    RemoveRacerAnimation();
}

} // namespace
