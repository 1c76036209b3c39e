// The camera natives as scripts call them: repository cameras by number,
// views and what they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../camera/CameraFixture.h"
#include "FrontEndTest.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace camera_natives {
namespace {

using VMValue = VrnScriptVM::VMValue;

VMValue Call(const char* function, const std::vector<VMValue>& arguments = {})
{
    return KoFEScriptManager::CallScriptFunction(Hash("t"), Hash(function), ArrayOf(arguments));
}

VMValue U(uint32_t v)
{
    VMValue value;
    value = static_cast<unsigned int>(v);
    return value;
}

class CameraNativesTest : public FrontEndTest {
protected:
    CameraNativesTest()
    {
        Reset();
        KoCameraManager::Add(&m_pier);
        Load({{"t", "while (true) { wait -1; }\n"
                    "function Get(name) { return KoCameraManager_Get(name); }\n"
                    "function Set(camera, view) { KoCameraManager_Set(camera, view); }\n"
                    "function FromView(view) { return KoCameraManager_GetCameraFromView(view); }\n"
                    "function RacerOf(view) { return KoCameraManager_GetRacerIdFromView(view); }\n"
                    "function Viewport(view) { KoCameraManager_SetViewport(view, 0.0, 0.0, 320.0, 240.0); }\n"
                    "function Restore() { RacerCamera_RestoreFreeCam(); }\n"
                    "function Made() {\n"
                    "    var free = KoFreeCam_Create();\n"
                    "    var chase = RacerCamera_Create();\n"
                    "    KoFreeCam_SetPosition(free, 1.0, 2.0, 3.0);\n"
                    "    KoFreeCam_SetPosition(chase, 4.0, 5.0, 6.0);\n"
                    "    KoCameraManager_Add(free);\n"
                    "    KoCameraManager_Add(free);\n"
                    "    KoCameraManager_Set(chase, 0);\n"
                    "    return [free, chase];\n"
                    "}\n"
                    "function Destroy(free, chase) { KoFreeCam_Destroy(chase); KoFreeCam_Destroy(free);\n"
                    "    RacerCamera_Destroy(chase); KoFreeCam_Destroy(0u); RacerCamera_Destroy(0u); }\n"
                    "function Move(free) { KoFreeCam_SetPosition(free, 7.0, 7.0, 7.0); }\n"}});
        Start("t");
    }
    ~CameraNativesTest() override { Reset(); }

    static void Reset()
    {
        for (uint32_t v = 0; v < KoCameraManager::kMaxViews; ++v) {
            KoCameraManager::ms_Cameras[v] = nullptr;
            KoCameraManager::ms_Viewports[v] = nullptr;
        }
        KoCameraManager::ms_uNumViews = 0;
        while (KoCamera* camera = KoCameraManager::ms_CameraRepository.GetFirst())
            KoCameraManager::Remove(camera);
    }

    CountingCamera m_pier{Hash("CountingCamera"), Hash("Pier")};
};

// A repository camera's number goes back and forth between the scripts and
// the views; a number that names no repository camera does nothing, and a
// view past the tables reads as none.
TEST_F(CameraNativesTest, RepositoryCamerasGoOnViewsByNumber)
{
    EXPECT_EQ(Call("Get", {U(Hash("Nowhere"))}).get<unsigned int>(), 0u);
    const VMValue pier = Call("Get", {U(Hash("Pier"))});
    ASSERT_EQ(pier.m_type, SCVT_UINT);
    EXPECT_EQ(pier.get<unsigned int>(), ToArenaAddress(&m_pier));

    Call("Set", {U(pier.get<unsigned int>() + 4), U(0)});
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 0u) << "a made-up number names no camera";
    Call("Set", {pier, U(0)});
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &m_pier);
    EXPECT_EQ(Call("FromView", {U(0)}).get<unsigned int>(), pier.get<unsigned int>());
    EXPECT_EQ(Call("FromView", {U(7)}).get<unsigned int>(), 0u);
    EXPECT_EQ(Call("RacerOf", {U(0)}).get<int>(), -1) << "no racer followed";
    EXPECT_EQ(Call("RacerOf", {U(9)}).get<int>(), -1);

    Call("Set", {U(0), U(1)});
    ASSERT_EQ(KoCameraManager::ms_uNumViews, 2u);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(1), &g_FreeCam) << "camera 0 is the free camera";

    Call("Restore");
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 1u);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(0), &g_FreeCam);
}

// Cameras a script makes are known by their numbers until destroyed: a
// free camera is posed, registered once, and leaves the repository and its
// views when destroyed; a destroy of the wrong kind, of 0 or of a gone
// camera does nothing.
TEST_F(CameraNativesTest, MadeCamerasLiveUntilDestroyed)
{
    const VMValue made = Call("Made");
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(made), 2);
    const VMValue free = *VrnScriptVMArrayTypeHandler::Get(made, 0);
    const VMValue chase = *VrnScriptVMArrayTypeHandler::Get(made, 1);
    auto* freeCam = static_cast<KoFreeCam*>(FromArenaAddress(free.get<unsigned int>()));
    ASSERT_NE(freeCam, nullptr);
    EXPECT_EQ(freeCam->m_Position.y, 2.0f);
    EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 2u) << "the pier and the free camera, once";
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], FromArenaAddress(chase.get<unsigned int>()));
    Call("Set", {free, U(1)});
    EXPECT_EQ(KoCameraManager::ms_Cameras[1], freeCam);

    Call("Destroy", {free, chase});
    EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 1u);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], nullptr);
    EXPECT_EQ(KoCameraManager::ms_Cameras[1], nullptr);
    Call("Move", {free}); // gone: nothing to pose
    Call("Set", {free, U(0)});
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], nullptr);
}

// Viewports beyond the scripts' five are refused; a view shaped by a script
// keeps its rectangle.
TEST_F(CameraNativesTest, ViewportsStayInTheirTable)
{
    Call("Set", {U(0), U(0)});
    Call("Viewport", {Int(0)});
    ASSERT_NE(KoCameraManager::ms_Viewports[0], nullptr);
    EXPECT_EQ(KoCameraManager::ms_Viewports[0]->width, 320.0f);
    Call("Viewport", {Int(5)});
    Call("Viewport", {Int(-1)});
    EXPECT_EQ(KoCameraManager::ms_Viewports[1], nullptr);
}

// DynObj_SetCamera called with these unsigned arguments, as any compiled
// call reaches it (the compiler refuses a third argument, older scripts
// may pass one).
VMValue SetObjectCamera(const std::vector<uint32_t>& values)
{
    const std::vector<uint8_t> types(values.size(), SCVT_UINT);
    std::vector<VrnScriptVM::VMStackElement> payloads(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        payloads[i].valu = values[i];
    VrnScriptVM_IndexFunctionArgs args;
    args.index = (16 << 8) | 19;
    args.pArgTypes = types.data();
    args.pArgValues = payloads.data();
    args.noArgs = static_cast<int32_t>(values.size());
    g_native_function_groups[16].p_functions[19](nullptr, &args);
    return args.result;
}

// An object's camera goes on view 0 by name; only a call with exactly the
// name and a branch asks for the branch too.
TEST_F(CameraNativesTest, ObjectCamerasTestTheBranchOnlyWhenGivenOne)
{
    m_pier.branch = "Deck";
    const uint32_t pier = Hash("Pier");
    const struct {
        std::vector<uint32_t> arguments;
        int set;
    } cases[] = {
        {{pier}, 1},
        {{pier, Hash("Deck")}, 1},
        {{pier, Hash("Mast")}, 0},
        {{pier, Hash("Mast"), 1u}, 1},
        {{Hash("Nowhere")}, 0},
    };
    for (const auto& c : cases) {
        Reset();
        KoCameraManager::Add(&m_pier);
        const VMValue result = SetObjectCamera(c.arguments);
        const std::string label = std::to_string(c.arguments.size()) + " arguments, set " + std::to_string(c.set);
        EXPECT_EQ(result.m_type, SCVT_INT) << label;
        EXPECT_EQ(result.get<int>(), c.set) << label;
        EXPECT_EQ(KoCameraManager::ms_Cameras[0], c.set != 0 ? &m_pier : nullptr) << label;
    }
}

} // namespace
} // namespace camera_natives
