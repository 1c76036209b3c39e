#include "app/screenshot/WiiHiResScreenShots.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../TempDirectory.h"
#include "../TestConsole.h"
#include "app/KoApplication.h"
#include "app/display/WiiDisplay.h"
#include "app/WiiStartUp.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/state/WiiRenderMode.h"
#include "framework/GameTime.h"
#include "platform/gx/GXFrameBuffer.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs each test in a scratch directory of its own: captures write to the
// working directory.
class WiiHiResScreenShotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = kart_test::MakeTempDirectory("kart-shots");
        m_saved = fs::current_path();
        fs::current_path(m_dir);
        m_mode = WiiRenderMode::ms_Info;
        sScreenShotNumber = 1;
        HRSS_OptionsCallback(reinterpret_cast<void*>(1), nullptr);
    }
    void TearDown() override
    {
        fs::current_path(m_saved);
        fs::remove_all(m_dir);
        WiiRenderMode::ms_Info = m_mode;
        GameTime::ms_bPausedUpdate = false;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A capture of the small frame from request to its end.
    void Capture(int updates)
    {
        HRSS_Capture(nullptr, nullptr);
        for (int i = 0; i < updates; ++i)
            WiiHiResScreenShots::ScreenShotUpdate();
    }

    fs::path m_dir;
    fs::path m_saved;
    GXRenderModeObj m_mode{};
};

std::string Name(int capture, int x, int y)
{
    char name[64];
    std::snprintf(name, sizeof name, "WiiScreenShot_%03d_%02d_%02d.tga", capture, x, y);
    return name;
}

// The default 4 x 4: three completions a tile after the start's two and
// before the finish; the game is held and the debug drawing hidden
// meanwhile, and all is put back after. The next capture is number 002.
TEST_F(WiiHiResScreenShotsTest, DefaultCaptureWritesSixteenTilesAndRestoresTheGame)
{
    WiiRenderMode::ms_Info.fbWidth = 4;
    WiiRenderMode::ms_Info.efbHeight = 32 + 2;
    KoApplication::s_bShowDebugPrims = true;
    KoApplication::s_bShowDebugText = true;

    HRSS_Capture(nullptr, nullptr);
    WiiHiResScreenShots::ScreenShotUpdate(); // start
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    EXPECT_FALSE(KoApplication::s_bShowDebugPrims);
    EXPECT_FALSE(KoApplication::s_bShowDebugText);
    WiiHiResScreenShots::ScreenShotUpdate(); // first tile
    WiiHiResScreenShots::ScreenShotUpdate(); // its offset
    EXPECT_FLOAT_EQ(WiiHiResScreenShots::ms_fViewXOffset, -0.375f);
    EXPECT_FLOAT_EQ(g_hwCamera.m_fViewportYOffset, -0.375f);
    for (int i = 0; i < 3 * 16 - 1; ++i)
        WiiHiResScreenShots::ScreenShotUpdate();
    EXPECT_EQ(WiiHiResScreenShots::ms_Phase, 99);
    WiiHiResScreenShots::ScreenShotUpdate();

    std::vector<std::string> expected;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            expected.push_back(Name(1, x, y));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(WiiHiResScreenShots::ms_Phase, 0);
    EXPECT_EQ(WiiHiResScreenShots::ms_fViewXOffset, 0.0f);
    EXPECT_EQ(g_hwCamera.m_fViewportXOffset, 0.0f);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    EXPECT_TRUE(KoApplication::s_bShowDebugPrims);
    EXPECT_TRUE(KoApplication::s_bShowDebugText);

    HRSS_OptionsCallback(reinterpret_cast<void*>(0), nullptr);
    EXPECT_EQ(sScreenShotSize, 0);
    EXPECT_TRUE(sbChecks[0]);
    EXPECT_FALSE(sbChecks[1]);
    Capture(2 + 3 * 4 + 1);
    EXPECT_TRUE(fs::exists(m_dir / Name(2, 1, 1)));
    EXPECT_EQ(Files().size(), 16u + 4u);
}

// A tile whose file cannot be made is skipped; the others are written.
TEST_F(WiiHiResScreenShotsTest, AFileThatCannotBeWrittenIsSkipped)
{
    WiiRenderMode::ms_Info.fbWidth = 2;
    WiiRenderMode::ms_Info.efbHeight = 32 + 1;
    HRSS_OptionsCallback(reinterpret_cast<void*>(0), nullptr);
    fs::create_directory(m_dir / Name(1, 0, 0)); // in the way of the first tile
    Capture(2 + 3 * 4 + 1);
    EXPECT_TRUE(fs::is_directory(m_dir / Name(1, 0, 0)));
    EXPECT_EQ(ReadFile(m_dir / Name(1, 1, 1)).size(), 18u + 2u * 1u * 4u);
    EXPECT_EQ(sScreenShotNumber, 2);
}

// Uncompressed 32-bit TGA of the displayed part, rows bottom first, pixels
// blue, green, red and alpha as stored.
TEST_F(WiiHiResScreenShotsTest, TgaHoldsTheDisplayedFrameBottomRowFirst)
{
    WiiRenderMode::ms_Info.fbWidth = 3;
    WiiRenderMode::ms_Info.efbHeight = 32 + 2;
    host_gx::efb::Clear({0, 0, 3, 1}, 0x11223344u, 0);
    host_gx::efb::Clear({0, 1, 3, 1}, 0xAABBCC80u, 0);
    GXPokeAlphaRead(GX_READ_FF);
    ASSERT_TRUE(DispSaveEFBToTGA("pic_%d.tga", 7));
    const std::vector<uint8_t> file = ReadFile(m_dir / "pic_7.tga");
    const std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0};
    ASSERT_EQ(file.size(), 18u + 3u * 2u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.begin() + 22), (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 0x80}));
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));
    EXPECT_FALSE(DispSaveEFBToTGA("no_such_dir/pic.tga"));
}

// A 2 x 2 capture on the display's own frames: the viewport follows the tile
// offsets and four files of the frame's size come out.
TEST_F(WiiHiResScreenShotsTest, TwoByTwoCaptureOnDisplayFrames)
{
    TestConsole console;
    WiiStartUp();
    WiiVideoStartUp(0);
    DispInitialiseDisplay(640, 480 - WiiVerticalOverScan, 0, 0);
    g_bForce30 = false;
    HRSS_OptionsCallback(reinterpret_cast<void*>(0), nullptr);
    HRSS_Capture(nullptr, nullptr);
    bool offsetSeen = false;
    for (int frame = 0; frame < 20; ++frame) {
        DispBeginFrame();
        offsetSeen = offsetSeen || host_gx::GetState().viewport.left == 0.25f;
        DispEndFrame();
    }
    g_bForce30 = true;
    EXPECT_TRUE(offsetSeen);
    const uint32_t width = WiiRenderMode::ms_Info.fbWidth;
    const uint32_t height = WiiRenderMode::ms_Info.efbHeight - 32u;
    const std::vector<std::string> expected = {Name(1, 0, 0), Name(1, 0, 1), Name(1, 1, 0), Name(1, 1, 1)};
    ASSERT_EQ(Files(), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(ReadFile(m_dir / name).size(), 18u + width * height * 4u) << name;
}

} // namespace
