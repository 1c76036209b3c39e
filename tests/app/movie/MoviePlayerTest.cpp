#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../resources/TestDisc.h"
#include "MovieWriter.h"
#include "TestConsole.h"
#include "app/KoPlatformWii.h"
#include "app/WiiStartUp.h"
#include "app/movie/BKTMoviePlayer.h"
#include "app/movie/CriMovieControl.h"
#include "app/movie/CriSmpMvFileReaderWii.h"
#include "app/movie/CriSmpMvSoundWii.h"
#include "app/movie/CriSmpMvSystemTimer.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/VornHash.h"
#include "platform/audio/AX.h"
#include "platform/gx/GXState.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "resources/loading/VornLoader.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr int kFramesPerSecond = 15;

// The player on a started console, its movies written to the disc by the
// movie tool's writer.
class MoviePlayerTest : public ::testing::Test {
protected:
    MoviePlayerTest()
    {
        m_savedInfo = WiiRenderMode::ms_Info;
        m_savedWidth = WiiRenderMode::ms_Proj.m_virtualWidth;
        AXInit();
    }
    ~MoviePlayerTest() override
    {
        BKTMoviePlayer::Shutdown();
        WiiRenderMode::ms_Info = m_savedInfo;
        WiiRenderMode::ms_Proj.m_virtualWidth = m_savedWidth;
        AXInit();
    }
    // A screen of the projection width and 480 lines below the 32 kept.
    static void Screen(float width)
    {
        WiiRenderMode::ms_Proj.m_virtualWidth = width;
        WiiRenderMode::ms_Info.efbHeight = 512;
    }
    static uint32_t Drawn() { return host_gx::GetStats().primitives; }
    static const CriMovieControl& Control() { return *CriMovieControl::s_pInstance; }

    // The movie `name` plays from: `frames` pictures at 15 a second, each a
    // shade brighter, and a second of a tone under them.
    void WriteMovie(const char* name, const std::vector<uint8_t>& file)
    {
        const std::filesystem::path path = std::filesystem::path(m_console.Path()) / "Resource/Movie" /
                                           (std::string(name) + "_Wii_16_9_30.usm");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        DVDInit();
        g_vornLoader.Init();
    }
    static std::vector<uint8_t> Movie(uint32_t width, uint32_t height, int frames)
    {
        MovieFormat format;
        format.width = width;
        format.height = height;
        format.fpsNumerator = kFramesPerSecond;
        format.channels = 1;
        std::vector<std::vector<uint8_t>> pictures;
        for (int i = 0; i < frames; ++i)
            pictures.push_back(FlatPicture(width, height, static_cast<uint8_t>(16 * i), 80, 80));
        std::vector<int16_t> sound(format.rate);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = static_cast<int16_t>(i % 64 < 32 ? 6000 : -6000);
        return ::WriteMovie(format, pictures, sound);
    }

    // The frames shown over `retraces` video frames, one update a frame:
    // {retrace, frame id} for each new one.
    static std::vector<std::pair<int, int32_t>> Watch(int retraces)
    {
        std::vector<std::pair<int, int32_t>> shown;
        int32_t last = Control().GetFrameInfo().frame_id;
        for (int retrace = 0; retrace < retraces; ++retrace) {
            BKTMoviePlayer::Update();
            const int32_t id = Control().GetFrameInfo().frame_id;
            if (id >= 0 && id != last)
                shown.emplace_back(retrace, id);
            last = id;
            VIWaitForRetrace();
        }
        return shown;
    }

    TestConsole m_console;
    KoPlatformWii m_platform;
    GXRenderModeObj m_savedInfo{};
    float m_savedWidth = 0.0f;
};

TEST_F(MoviePlayerTest, NothingPlaysBeforeInitialiseAndNothingIsDrawnBeforeTheFirstFrame)
{
    WriteMovie("intro", Movie(640, 360, 3));
    EXPECT_FALSE(BKTMoviePlayer::PlayMovie("intro", false));
    EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());

    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
    EXPECT_TRUE(BKTMoviePlayer::IsMovieRunning());
    EXPECT_FALSE(BKTMoviePlayer::IsReadyToRender());
    const uint32_t before = Drawn();
    BKTMoviePlayer::Render(true);
    EXPECT_EQ(Drawn(), before);

    BKTMoviePlayer::Update(); // on the virtual clock the file is read and the first frame is due at once
    EXPECT_TRUE(BKTMoviePlayer::IsReadyToRender());
    EXPECT_TRUE(BKTMoviePlayer::IsMovieFullscreen()) << "640 wide";
    BKTMoviePlayer::Render(true);
    EXPECT_EQ(Drawn(), before + 1);

    BKTMoviePlayer::StopMovie();
    EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());
}

// Anamorphic frames widen by 4/3 and keep their shape within the screen.
TEST_F(MoviePlayerTest, FramesAreFittedToTheScreen)
{
    WriteMovie("intro", Movie(640, 360, 2));
    const struct {
        float projectionWidth;
        int32_t x, y, width, height;
    } cases[] = {
        {640.0f, 0, 105, 640, 270}, // 853 wide, narrowed to the screen
        {854.0f, 0, 60, 853, 360},
    };
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    for (const auto& c : cases) {
        Screen(c.projectionWidth);
        ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
        BKTMoviePlayer::Update();
        EXPECT_EQ(Control().GetPolyOffsetX(), c.x) << c.projectionWidth;
        EXPECT_EQ(Control().GetPolyOffsetY(), c.y) << c.projectionWidth;
        EXPECT_EQ(Control().GetPolyWidth(), c.width) << c.projectionWidth;
        EXPECT_EQ(Control().GetPolyHeight(), c.height) << c.projectionWidth;
    }
}

// A frame larger than the frame buffers is never decoded: the movie stops,
// said once on standard error however often it is asked for.
TEST_F(MoviePlayerTest, AMovieLargerThanTheFrameBuffersIsStoppedAndSaid)
{
    WriteMovie("big", Movie(720, 576, 1));
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    testing::internal::CaptureStderr();
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(BKTMoviePlayer::PlayMovie("big", false));
        BKTMoviePlayer::Update();
        EXPECT_EQ(Control().GetFrameInfo().frame_id, -1);
        EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kart: Resource/Movie/big_Wii_16_9_30.usm: its pictures of 720 x 576 are larger than the 640 x 480 "
              "shown\n");
}

// With a UI callback registered only the UI scene draws the movie, into the
// rectangle of the play request.
TEST_F(MoviePlayerTest, ARegisteredUiCallbackTakesOverTheDrawing)
{
    WriteMovie("menu", Movie(320, 224, 2));
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    BKTMoviePlayer::Set2DRenderCallback(Hash("menu_movie"));
    CVornToolCallbackClass* callback = g_scene_manager.m_callbackTree.Find(Hash("menu_movie"));
    ASSERT_NE(callback, nullptr);
    ASSERT_TRUE(BKTMoviePlayer::PlayMovieAt("menu", true, -1.0f, -1.0f, 0.0f, 0.0f));
    BKTMoviePlayer::Update();
    const uint32_t before = Drawn();
    BKTMoviePlayer::Render(true);
    EXPECT_EQ(Drawn(), before);
    callback->RenderObject(0, nullptr, CVornToolCallbackClass::PosData{});
    EXPECT_EQ(Drawn(), before + 1);
    g_scene_manager.m_callbackTree.Remove(callback);
}

// Each frame in turn at its time on the sound's clock (fifteen a second at
// sixty video frames: four frames apart), then the end; the same on every
// run of the virtual clock. Looped, it goes on past its last frame; stopped,
// it ends at once.
TEST_F(MoviePlayerTest, PlaysEachFrameOnTimeToTheEndAlikeOnEveryRunLoopsAndStops)
{
    WriteMovie("intro", Movie(64, 48, kFramesPerSecond));
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    std::vector<std::pair<int, int32_t>> runs[2];
    for (auto& shown : runs) {
        ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
        shown = Watch(90);
        EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning()) << "a second and a half later";
    }
    EXPECT_EQ(runs[0], runs[1]);
    const auto& shown = runs[0];
    ASSERT_EQ(shown.size(), static_cast<size_t>(kFramesPerSecond));
    for (size_t k = 0; k < shown.size(); ++k) {
        EXPECT_EQ(shown[k].second, static_cast<int32_t>(k));
        // The sound's clock starts once its ring is full (1440 samples, 45
        // ms): after that each frame comes four video frames after the last.
        if (k > 1) {
            EXPECT_NEAR(shown[k].first - shown[k - 1].first, 4, 1) << k;
        }
    }
    EXPECT_NEAR(shown.back().first - shown[1].first, 4 * (kFramesPerSecond - 2), 2);

    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", true));
    const auto looped = Watch(120);
    EXPECT_TRUE(BKTMoviePlayer::IsMovieRunning());
    ASSERT_GT(looped.size(), static_cast<size_t>(kFramesPerSecond + 5));
    for (size_t k = 0; k < looped.size(); ++k)
        EXPECT_EQ(looped[k].second, static_cast<int32_t>(k)) << "numbered on through the loop";
    BKTMoviePlayer::StopMovie();
    EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());
}

// The sound output is the player's master clock: a pause holds the
// pictures until it ends.
TEST_F(MoviePlayerTest, APauseHoldsThePictures)
{
    WriteMovie("intro", Movie(64, 48, kFramesPerSecond));
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
    const auto before = Watch(20);
    ASSERT_FALSE(before.empty());
    BKTMoviePlayer::PauseMovie();
    EXPECT_TRUE(BKTMoviePlayer::IsMoviePaused());
    EXPECT_TRUE(Watch(30).empty()) << "no new frame while paused";
    BKTMoviePlayer::UnpauseMovie();
    const auto after = Watch(20);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().second, before.back().second + 1);
}

// A movie the disc does not have, one that is not a movie and one cut
// short are each said once on standard error ("kart: <file>: <reason>"),
// however often they are asked for, and end: the front end goes on.
TEST_F(MoviePlayerTest, AMissingDamagedOrTruncatedMovieIsSaidOnceAndEnds)
{
    const std::vector<uint8_t> good = Movie(64, 48, kFramesPerSecond);
    WriteMovie("damaged", std::vector<uint8_t>(2000, 'x'));
    WriteMovie("truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3));
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"absent", "kart: Resource/Movie/absent_Wii_16_9_30.usm: not on the disc, or the disc cannot open it\n"},
        {"damaged", "kart: Resource/Movie/damaged_Wii_16_9_30.usm: not a movie: it does not begin with an Ogg page\n"},
        {"truncated", "kart: Resource/Movie/truncated_Wii_16_9_30.usm: cut short: it ends before its streams do\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        for (int time = 0; time < 2; ++time) {
            ASSERT_TRUE(BKTMoviePlayer::PlayMovie(c.name, false));
            Watch(60);
            EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

// The file's frame rate follows the display's.
TEST_F(MoviePlayerTest, TheMovieFileFollowsTheDisplayRate)
{
    const uint32_t saved = DisplayMode;
    char path[64];
    DisplayMode = kDisplayMode50Hz;
    ASSERT_TRUE(BKTMoviePlayer::MoviePath("intro", path, sizeof path));
    EXPECT_STREQ(path, "Resource/Movie/intro_Wii_16_9_25.usm");
    DisplayMode = kDisplayMode60Hz;
    ASSERT_TRUE(BKTMoviePlayer::MoviePath("intro", path, sizeof path));
    EXPECT_STREQ(path, "Resource/Movie/intro_Wii_16_9_30.usm");
    char small[20];
    EXPECT_FALSE(BKTMoviePlayer::MoviePath("intro", small, sizeof small)) << "too long for the room";
    DisplayMode = saved;
}

// The system timer counts the time played: a pause holds it, a resume goes
// on from there.
TEST(CriSmpMvSystemTimer, PauseHoldsTheTimeAndResumeGoesOnFromIt)
{
    TestConsole console;
    CriSmpMvSystemTimer timer;
    auto time = [&timer] {
        uint64_t count = 0;
        uint64_t unit = 0;
        timer.GetTime(count, unit);
        EXPECT_EQ(unit, 1000000u);
        return count;
    };
    timer.Start();
    for (int field = 0; field < 6; ++field)
        VIWaitForRetrace();
    const uint64_t played = time();
    EXPECT_NEAR(static_cast<double>(played), 100000.0, 1000.0) << "six fields at 60 Hz";
    timer.Pause(true);
    for (int field = 0; field < 6; ++field)
        VIWaitForRetrace();
    EXPECT_EQ(time(), played);
    timer.Pause(false);
    for (int field = 0; field < 6; ++field)
        VIWaitForRetrace();
    EXPECT_NEAR(static_cast<double>(time()), 2.0 * static_cast<double>(played), 1000.0);
}

// The movie's reader: a name the loader does not know fails at once; a read
// near the end returns the rest and one at the end nothing; an unknown seek
// origin leaves the position.
TEST(CriSmpMvFileReaderWii, OpensReadsToTheEndAndKeepsItsPositionOnABadSeek)
{
    TestDisc disc;
    disc.Write("Resource/Movie/m.usm", std::string(100, 'v'));
    disc.Mount();
    g_vornLoader.Init();
    alignas(64) static uint8_t memory[64 * 1024];
    CriHeap heap = criHeap_Create(memory, sizeof memory);
    ASSERT_NE(heap, nullptr);
    CriSmpMvFileReaderWii* reader = CriSmpMvFileReaderWii::Create(heap);
    ASSERT_NE(reader, nullptr);
    using Reader = CriSmpMvFileReaderWii;
    // The request's status once the reader's thread has answered it.
    auto settle = [reader](Reader::AsyncStatus (Reader::*status)() const) {
        for (int i = 0; i < 2000 && ((reader->*status)() == Reader::ASYNC_STATUS_BUSY ||
                                     (reader->*status)() == Reader::ASYNC_STATUS_STOP);
             ++i)
            OSSleepTicks(OSMillisecondsToTicks(1));
        return (reader->*status)();
    };

    reader->Open("Resource/Movie/none.usm");
    EXPECT_EQ(reader->GetOpenStatus(), Reader::ASYNC_STATUS_ERROR) << "at once";

    reader->Open("Resource/Movie/m.usm");
    ASSERT_EQ(settle(&Reader::GetOpenStatus), Reader::ASYNC_STATUS_COMPLETE);
    EXPECT_EQ(reader->GetFileSize(), 100);
    EXPECT_EQ(reader->Seek(90, Reader::kSeekSet), 90);
    EXPECT_EQ(reader->Seek(5, 7), 90) << "unknown origin";
    uint8_t buffer[64] = {};
    for (const int64_t expected : {10, 0}) {
        reader->Read(buffer, sizeof buffer);
        ASSERT_EQ(settle(&Reader::GetReadStatus), Reader::ASYNC_STATUS_COMPLETE);
        EXPECT_EQ(reader->GetReadSize(), expected);
    }
    EXPECT_EQ(buffer[9], 'v');
    EXPECT_EQ(buffer[10], 0);
    reader->Close();
    EXPECT_EQ(settle(&Reader::GetCloseStatus), Reader::ASYNC_STATUS_COMPLETE);
    reader->Destroy();
    criHeap_Destroy(heap);
}

} // namespace
