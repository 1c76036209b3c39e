// The front end's 3D objects as the menu scripts drive them: the four
// factories and which of them a pass draws, objects made, found, animated,
// placed and attached, and the 2D callbacks that take a factory over.
#include <gtest/gtest.h>

#include <vector>

#include "../NativeCall.h"
#include "ForestFixtures.h"
#include "UiTestSet.h"
#include "engine/state/KoGlobalRenderState.h"
#include "platform/gx/GXState.h"
#include "ui/viff/ViffRenderer.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "racer/anim/RacerAnimation.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/VMTool3D.h"
#include "ui/scenes/SceneManager.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

NativeCall Tool(const char* name)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(name);
    EXPECT_TRUE(row != nullptr && row->group == 28) << name;
    return NativeCall(g_native_function_table_Tool3D[row->position]);
}

VMValue Handle(const void* object, const VrnScriptVM_TypeHandler& type)
{
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(object);
    VMValue value;
    value.Adopt(payload, type.type);
    return value;
}

// The walker forest (a tree "walker" with 40-frame clips) and a tree "prop"
// without animations.
model::Forest Tool3DForest()
{
    model::Forest forest = WalkerForest();
    model::Tree prop;
    prop.branches.push_back({"prop"});
    forest.trees.push_back(prop);
    return forest;
}

class Tool3DNativesTest : public ::testing::Test {
protected:
    // Dynamic objects animate through the racers' mixer.
    Tool3DNativesTest()
    {
        InstallTool3DNatives();
        InstallRacerAnimation({});
    }
    ~Tool3DNativesTest() override
    {
        RemoveRacerAnimation();
        for (int32_t f = 0; f < kNumTool3DFactories; ++f)
            Tool("Tool3D_UnregisterCallback").Int(f).Run();
        CleanUpVMTool3D();
    }

    VMValue Forest() const { return Handle(m_forest.forest, VM::gKoRenderForestPointerType); }
    // Tool3D_CreateObject with the factory, the tree and an optional insert
    // flag.
    VMValue Create(int32_t factory, const char* tree, int insert = -1) const
    {
        NativeCall call = Tool("Tool3D_CreateObject");
        call.Int(factory).Value(Forest()).Uint(Hash(tree)).Int(0);
        if (insert >= 0)
            call.Int(insert);
        return call.Run();
    }
    // The scene forest's camera, a static instance in factory 2.
    static VMValue SceneEye(const LoadedForest& scene)
    {
        return Tool("Tool3D_CreateStaticObject")
            .Int(2)
            .Value(Handle(scene.forest, VM::gKoRenderForestPointerType))
            .Uint(Hash("scene"))
            .Uint(Hash("eye"))
            .Run();
    }
    static std::vector<int32_t> Visited(int32_t n, bool skipCallbacks)
    {
        std::vector<int32_t> visited;
        ForTool3DFactories(n, skipCallbacks, [&visited](int32_t f) { visited.push_back(f); });
        return visited;
    }

    LoadedForest m_forest{model::BuildForest(Tool3DForest())};
};

// A number above 3 reaches no factory and a negative one all four in
// order; a pass leaves out the factories drawn through their callbacks, and
// a callback id keeps the first factory registered under it.
TEST_F(Tool3DNativesTest, PassesReachTheFactoriesTheirNumbersNameAndSkipCallbacks)
{
    ASSERT_NE(m_forest.forest, nullptr);
    EXPECT_EQ(Visited(7, false), std::vector<int32_t>{});
    EXPECT_EQ(Visited(4, true), std::vector<int32_t>{});
    EXPECT_EQ(Visited(2, false), std::vector<int32_t>{2});
    EXPECT_EQ(Visited(-1, false), (std::vector<int32_t>{0, 1, 2, 3}));

    const VMValue camera = Create(2, "prop");
    ASSERT_EQ(camera.m_type, VM::gRenderInstancePointerType.type);
    Tool("Tool3D_RegisterCallback").Int(2).Uint(Hash("TV")).Value(camera).Run();
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("TV")), &g_Tool3DCallbacks[2]);
    EXPECT_EQ(Visited(-1, true), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(Visited(2, true), std::vector<int32_t>{});
    Tool("Tool3D_RegisterCallback").Int(3).Uint(Hash("TV")).Value(camera).Run();
    EXPECT_FALSE(g_Tool3DCallbacks[3].bActive);
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("TV")), &g_Tool3DCallbacks[2]);
    // Without a render instance for its camera nothing registers.
    Tool("Tool3D_RegisterCallback").Int(1).Uint(Hash("RADIO")).Int(0).Run();
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("RADIO")), nullptr);

    Tool("Tool3D_UnregisterCallback").Int(2).Run();
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("TV")), nullptr);
    EXPECT_EQ(Visited(-1, true), (std::vector<int32_t>{0, 1, 2, 3}));
}

// Animated trees become dynamic objects, the others static instances;
// four arguments insert, a fifth 0 does not. A dynamic object is found
// before a static instance of the same name.
TEST_F(Tool3DNativesTest, ObjectsAreMadeInsertedAndFoundByName)
{
    auto find = [](int32_t factory) {
        return Tool("Tool3D_GetObject").Int(factory).Uint(Hash("walker")).Run();
    };
    EXPECT_EQ(find(0).m_type, SCVT_INT);
    EXPECT_EQ(find(0).m_data.vali, 0);

    const VMValue loose = Create(0, "walker", 0);
    ASSERT_EQ(loose.m_type, VM::gProceduralDynamicObjectPointerType.type);
    EXPECT_EQ(find(0).m_data.vali, 0);
    Tool("Tool3D_CreateStaticObject").Int(0).Value(Forest()).Uint(Hash("prop")).Uint(Hash("walker")).Run();
    EXPECT_EQ(find(0).m_type, VM::gRenderInstancePointerType.type);
    Tool("Tool3D_AddObject").Int(0).Value(loose).Run();
    const VMValue found = find(0);
    EXPECT_EQ(found.m_type, VM::gProceduralDynamicObjectPointerType.type);
    EXPECT_EQ(found.m_data.valu, loose.m_data.valu);
    // Adding it again, or to another factory, changes nothing.
    Tool("Tool3D_AddObject").Int(1).Value(loose).Run();
    EXPECT_EQ(find(1).m_data.vali, 0);

    const VMValue inserted = Create(3, "walker");
    EXPECT_EQ(find(3).m_data.valu, inserted.m_data.valu);
    // A factory number outside 0-3 makes nothing.
    EXPECT_EQ(Create(4, "walker").m_type, SCVT_NULL);
    EXPECT_EQ(Create(-2, "walker").m_type, SCVT_NULL);
}

// Defaults fill the arguments not given; the frame is a fraction of the
// way to the last.
TEST_F(Tool3DNativesTest, AnimationsPlayWithDefaultsAndSeekByFraction)
{
    const VMValue walker = Create(0, "walker");
    auto* object = static_cast<BKTDynamicObject*>(ScriptArenaPointer(walker.m_data.valu));
    Tool("Tool3D_PlayAnim").Value(walker).Uint(Hash("code4")).Run();
    EXPECT_EQ(Tool("Tool3D_IsAnimating").Value(walker).Run().m_data.vali, 1);
    EXPECT_EQ(Tool("Tool3D_GetAnimSpeed").Value(walker).Run().m_data.valf, 1.0f);
    EXPECT_FALSE(object->WillLoopNext());
    ASSERT_EQ(object->GetLastFrame(0), static_cast<float>(kWalkerFrames));
    Tool("Tool3D_SetAnimFrame").Value(walker).Float(0.5f).Run();
    EXPECT_EQ(Tool("Tool3D_GetAnimFrame").Value(walker).Run().m_data.valf, 20.0f);
    Tool("Tool3D_StopAnim").Value(walker).Run();
    EXPECT_EQ(Tool("Tool3D_IsAnimating").Value(walker).Run().m_data.vali, 0);
    EXPECT_EQ(Tool("Tool3D_GetAnimFrame").Value(walker).Run().m_data.valf, 0.0f);
    // A static instance is no dynamic object.
    EXPECT_EQ(Tool("Tool3D_IsAnimating").Value(Create(0, "prop")).Run().m_data.vali, 0);
}

// The last two angles both turn about Y; setting the position puts the
// rotation back to none.
TEST_F(Tool3DNativesTest, OrientationTurnsAboutXThenTwiceAboutYAndPositionResetsIt)
{
    const KoMatrix33 split = Tool3DOrientation(0.0f, 0.5f, 0.25f);
    const KoMatrix33 whole = Tool3DOrientation(0.0f, 0.75f, 0.0f);
    for (const auto& [a, b] : {std::pair{split.GetRowX(), whole.GetRowX()}, {split.GetRowY(), whole.GetRowY()},
                               {split.GetRowZ(), whole.GetRowZ()}}) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
    EXPECT_NEAR(whole.GetRowX().z, -std::sin(0.75f), 1e-3f);

    const VMValue walker = Create(0, "walker");
    auto* object = static_cast<BKTDynamicObject*>(ScriptArenaPointer(walker.m_data.valu));
    Tool("Tool3D_SetOrientation").Int(0).Value(walker).Float(0.0f).Float(0.5f).Float(0.25f).Run();
    EXPECT_GT(std::fabs(object->m_qOrientation.GetAsVector4().y), 0.3f);
    Tool("Tool3D_SetPosition").Int(0).Value(walker).Float(1.0f).Float(2.0f).Float(3.0f).Run();
    EXPECT_EQ(object->m_vPosition.z, 3.0f);
    EXPECT_EQ(object->m_qOrientation.GetAsVector4().y, 0.0f);
    EXPECT_EQ(object->m_qOrientation.GetAsVector4().w, 1.0f);
}

// A child follows its parent's branch only while the parent is in its
// factory: taking the parent out gives the child back its own transform.
TEST_F(Tool3DNativesTest, AChildFollowsItsParentOnlyWhileTheParentStays)
{
    const VMValue parent = Create(0, "walker");
    const VMValue child = Create(0, "prop");
    auto* parentObject = static_cast<BKTDynamicObject*>(ScriptArenaPointer(parent.m_data.valu));
    auto* childInstance = static_cast<KoRenderInstance*>(ScriptArenaPointer(child.m_data.valu));
    const KoMatrix44* own = childInstance->m_pWorldTransform;
    Tool("Tool3D_Attach").Value(child).Value(parent).Uint(Hash("nobranch")).Run();
    EXPECT_EQ(childInstance->m_pWorldTransform, own);
    Tool("Tool3D_Attach").Value(child).Value(parent).Uint(Hash("foot")).Run();
    const uint32_t foot = parentObject->m_pInstance->GetBranchIndex(Hash("foot"));
    EXPECT_EQ(childInstance->m_pWorldTransform, &parentObject->m_pInstance->m_pWorldMatrices[foot]);
    Tool("Tool3D_RemoveObject").Int(0).Value(parent).Run();
    EXPECT_EQ(childInstance->m_pWorldTransform, own);
    // The natives keep what they took out: it can go back in.
    Tool("Tool3D_AddObject").Int(1).Value(parent).Run();
    EXPECT_EQ(Tool("Tool3D_GetObject").Int(1).Uint(Hash("walker")).Run().m_data.valu, parent.m_data.valu);
}

// A forest going away takes what was made from it, in or out of a factory,
// and the callbacks whose camera it held; other forests' objects stay.
TEST_F(Tool3DNativesTest, AReleasedForestTakesItsObjectsWithIt)
{
    LoadedForest other(model::BuildForest(Tool3DForest()));
    const VMValue stays = Tool("Tool3D_CreateObject").Int(1).Value(Handle(other.forest, VM::gKoRenderForestPointerType))
                              .Uint(Hash("walker")).Int(0).Run();
    Create(0, "walker");
    const VMValue loose = Create(0, "prop", 0);
    const VMValue camera = Create(2, "prop");
    Tool("Tool3D_RegisterCallback").Int(2).Uint(Hash("TV")).Value(camera).Run();

    Tool3D_ForestReleased(m_forest.forest);
    EXPECT_EQ(g_Tool3DObjectFactory[0].m_pObjectList, nullptr);
    EXPECT_EQ(g_Tool3DObjectFactory[2].m_pStaticInstanceList, nullptr);
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("TV")), nullptr);
    EXPECT_FALSE(g_Tool3DCallbacks[2].bActive);
    // What was taken is no object any more: adding it does nothing.
    Tool("Tool3D_AddObject").Int(3).Value(loose).Run();
    EXPECT_EQ(g_Tool3DObjectFactory[3].m_pStaticInstanceList, nullptr);
    Tool("Tool3D_AddObject").Int(1).Value(stays).Run();
    EXPECT_EQ(Tool("Tool3D_GetObject").Int(1).Uint(Hash("walker")).Run().m_data.valu, stays.m_data.valu);
    CleanUpVMTool3D();
}

// A 2D callback object carrying a registered id draws its factory through
// the camera of the scene tree, clearing the depth first, and puts the
// render settings back; an object whose id has no callback draws nothing.
TEST_F(Tool3DNativesTest, ACallbackObjectDrawsItsFactoryThroughItsCamera)
{
    UiTestSet screen("keyset g size 0.5 0.5 gouraud\nkey A frame 0 pos 0.25 0.25\n"
                     "object VIEW GNRC keys g id TV\nobject OTHER GNRC keys g id RADIO\n"
                     "scene VIEWS objects VIEW\nscene OTHERS objects OTHER\n");
    LoadedForest scene(model::BuildForest(SceneForest()));
    ASSERT_NE(scene.forest, nullptr);
    const VMValue camera = SceneEye(scene);
    ASSERT_EQ(camera.m_type, VM::gRenderInstancePointerType.type);
    Tool("Tool3D_RegisterCallback").Int(2).Uint(Hash("TV")).Value(camera).Run();
    auto drawn = [](const char* name) {
        EXPECT_TRUE(g_scene_manager.CreateScene(Hash(name), true, 0));
        g_scene_manager.UpdateScenes();
        g_scene_manager.UpdateScenesSort();
        const uint32_t before = host_gx::GetStats().primitives;
        ViffRenderer::BeginFrame(0, false);
        g_scene_manager.RenderScenes();
        ViffRenderer::EndFrame();
        g_scene_manager.KillScene(Hash(name));
        return host_gx::GetStats().primitives - before;
    };
    EXPECT_EQ(drawn("OTHERS"), 0u);
    EXPECT_GT(drawn("VIEWS"), 0u);
    EXPECT_EQ(KoGlobalRenderState::ms_SpecialRenderMode, SPECIALRENDER_NONE);
    CleanUpVMTool3D(); // before the scene forest goes
}

// A camera hung on another object's branch films from where that branch
// is as each frame draws; once the camera goes (its factory cleared), the
// window's callback leaves the scene manager and draws nothing, and a
// window still on screen draws nothing through it.
TEST_F(Tool3DNativesTest, ACallbacksCameraFollowsWhatItHangsOnAndIsForgottenWhenItGoes)
{
    UiTestSet screen("keyset g size 0.5 0.5 gouraud\nkey A frame 0\nobject VIEW GNRC keys g id TV\n"
                     "scene VIEWS objects VIEW\n");
    LoadedForest scene(model::BuildForest(SceneForest()));
    const VMValue walker = Create(0, "walker");
    const VMValue camera = SceneEye(scene);
    auto* eye = static_cast<KoRenderInstance*>(ScriptArenaPointer(camera.m_data.valu));
    Tool("Tool3D_Attach").Value(camera).Value(walker).Uint(Hash("foot")).Run();
    Tool("Tool3D_RegisterCallback").Int(2).Uint(Hash("TV")).Value(camera).Run();
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("VIEWS"), true, 0));
    g_scene_manager.UpdateScenes();
    g_scene_manager.UpdateScenesSort();
    const auto drawAt = [&](float x) {
        Tool("Tool3D_SetPosition").Int(0).Value(walker).Float(x).Float(0.0f).Float(0.0f).Run();
        Tool3D_PrepareForRendering(KoFloatInVec(1.0f), -1);
        ViffRenderer::BeginFrame(0, false);
        g_scene_manager.RenderScenes();
        ViffRenderer::EndFrame();
    };
    drawAt(0.0f);
    const float first = eye->m_pWorldMatrices[0].m_vTran.x;
    drawAt(5.0f);
    EXPECT_FLOAT_EQ(eye->m_pWorldMatrices[0].m_vTran.x - first, 5.0f);

    Tool("Tool3D_Clear").Int(2).Run();
    EXPECT_FALSE(g_Tool3DCallbacks[2].bActive);
    EXPECT_EQ(g_Tool3DCallbacks[2].pCamera, nullptr);
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("TV")), nullptr);
    const uint32_t before = host_gx::GetStats().primitives;
    drawAt(1.0f);
    EXPECT_EQ(host_gx::GetStats().primitives, before) << "the window draws nothing";
    g_scene_manager.KillScene(Hash("VIEWS"));
    CleanUpVMTool3D(); // before the scene forest goes
}

} // namespace
