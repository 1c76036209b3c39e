// The camera natives as scripts call them: repository cameras by number,
// views and what they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../camera/CameraFixture.h"
#include "FrontEndTest.h"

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
                    "function Restore() { RacerCamera_RestoreFreeCam(); }\n"}});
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

} // namespace
} // namespace camera_natives
