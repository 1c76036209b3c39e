#include <gtest/gtest.h>

#include <string>

#include "../../framework/TTYCapture.h"
#include "../../resources/TestDisc.h"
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

// A movie of the size the test gives, with a new frame every update once
// started: what the host's player, which decodes nothing, cannot give.
class FakeMovie : public CriMvPlayerBackend {
public:
    uint32_t width = 640;
    uint32_t height = 360;
    std::string path;
    int32_t status = MVEASY_STATUS_STOP;
    int32_t frames = 0;
    CriHeap heap = nullptr;
    CriMvSoundInterface* sound = nullptr;

    void Attach(CriHeap kitHeap, CriMvFileReaderInterface*, CriMvSystemTimerInterface*,
                CriMvSoundInterface* output) override
    {
        heap = kitHeap;
        sound = output;
    }

    void Start(const char* file, bool) override
    {
        path = file;
        status = 3; // playing
    }
    void Stop() override { status = MVEASY_STATUS_STOP; }
    int32_t GetStatus() const override { return status; }
    bool IsNextFrameOnTime() override { return status == 3; }
    bool GetMovieInfo(CriMvMovieInfo& info) override
    {
        info.width = width;
        info.height = height;
        return true;
    }
    bool GetFrame(uint8_t* buffer, uint32_t pitch, uint32_t size, CriMvFrameInfo& info) override
    {
        if (size < pitch * height)
            return false;
        buffer[0] = static_cast<uint8_t>(frames);
        info.frame_id = frames++;
        info.width = width;
        info.height = height;
        return true;
    }
};

// The player over the fake movie, on a started console.
class MoviePlayerTest : public ::testing::Test {
protected:
    MoviePlayerTest()
    {
        CriMvSetPlayerBackend(&m_movie);
        m_savedInfo = WiiRenderMode::ms_Info;
        m_savedWidth = WiiRenderMode::ms_Proj.m_virtualWidth;
    }
    ~MoviePlayerTest() override
    {
        BKTMoviePlayer::Shutdown();
        CriMvSetPlayerBackend(nullptr);
        WiiRenderMode::ms_Info = m_savedInfo;
        WiiRenderMode::ms_Proj.m_virtualWidth = m_savedWidth;
    }
    // A screen of the projection width and 480 lines below the 32 kept.
    static void Screen(float width)
    {
        WiiRenderMode::ms_Proj.m_virtualWidth = width;
        WiiRenderMode::ms_Info.efbHeight = 512;
    }
    static uint32_t Drawn() { return host_gx::GetStats().primitives; }

    TestConsole m_console;
    KoPlatformWii m_platform;
    FakeMovie m_movie;
    GXRenderModeObj m_savedInfo{};
    float m_savedWidth = 0.0f;
};

TEST_F(MoviePlayerTest, NothingPlaysBeforeInitialiseAndNothingIsDrawnBeforeTheFirstFrame)
{
    EXPECT_FALSE(BKTMoviePlayer::PlayMovie("intro", false));
    EXPECT_EQ(m_movie.path, "");

    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
    EXPECT_TRUE(BKTMoviePlayer::IsMovieRunning());
    EXPECT_FALSE(BKTMoviePlayer::IsReadyToRender());
    const uint32_t before = Drawn();
    BKTMoviePlayer::Render(true);
    EXPECT_EQ(Drawn(), before);

    BKTMoviePlayer::Update();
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
        const CriMovieControl& control = *CriMovieControl::s_pInstance;
        EXPECT_EQ(control.GetPolyOffsetX(), c.x) << c.projectionWidth;
        EXPECT_EQ(control.GetPolyOffsetY(), c.y) << c.projectionWidth;
        EXPECT_EQ(control.GetPolyWidth(), c.width) << c.projectionWidth;
        EXPECT_EQ(control.GetPolyHeight(), c.height) << c.projectionWidth;
    }
}

// A frame larger than the frame buffers is never decoded: the movie stops.
TEST_F(MoviePlayerTest, AMovieLargerThanTheFrameBuffersIsStopped)
{
    m_movie.width = 720;
    m_movie.height = 576;
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("big", false));
    TTYCapture tty(tty::kSystem);
    BKTMoviePlayer::Update();
    EXPECT_EQ(tty.Take(), "Movie: a frame of 720 x 576 is larger than 640 x 480; stopped\n");
    EXPECT_EQ(m_movie.frames, 0);
    EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());
}

// With a UI callback registered only the UI scene draws the movie, into the
// rectangle of the play request.
TEST_F(MoviePlayerTest, ARegisteredUiCallbackTakesOverTheDrawing)
{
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

uint32_t Silence(void*, uint32_t channels, int16_t* const* buffers, uint32_t samples)
{
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < samples; ++i)
            buffers[c][i] = 0;
    return samples;
}

// The player is handed the sound output, its master clock: pausing the
// movie holds the sound's voices, and resuming lets them go.
TEST_F(MoviePlayerTest, APauseHoldsTheMoviesSound)
{
    AXInit();
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    ASSERT_NE(m_movie.sound, nullptr);
    auto* sound = static_cast<CriSmpMvSoundWii*>(m_movie.sound);
    ASSERT_TRUE(sound->CreateOutput(m_movie.heap, 1, 32000));
    sound->SetCallbackGetSint16PcmData(Silence, nullptr);
    sound->Start();
    sound->ExecuteAudioFrame();
    auto state = [sound] {
        host_ax::MixerLock lock;
        return sound->GetVoice(0)->pb.state;
    };
    ASSERT_EQ(state(), AX_PB_STATE_RUN);
    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
    BKTMoviePlayer::PauseMovie();
    EXPECT_TRUE(BKTMoviePlayer::IsMoviePaused());
    EXPECT_EQ(state(), AX_PB_STATE_STOP);
    BKTMoviePlayer::UnpauseMovie();
    EXPECT_EQ(state(), AX_PB_STATE_RUN);
}

// The file's frame rate follows the display's; the host's player reports
// that it plays nothing, and the movie is over at once.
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

    CriMvSetPlayerBackend(nullptr);
    ASSERT_TRUE(BKTMoviePlayer::Initialise());
    TTYCapture tty(tty::kWii);
    ASSERT_TRUE(BKTMoviePlayer::PlayMovie("intro", false));
    EXPECT_EQ(tty.Take(), std::string("Movie: ") + path + " not played\n");
    EXPECT_FALSE(BKTMoviePlayer::IsMovieRunning());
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
