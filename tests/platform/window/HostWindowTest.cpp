#include "platform/window/HostWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/KartProgram.h"
#include "platform/controllers/WPAD.h"
#include "platform/gl/HostVideo.h"
#include "platform/gx/GXRenderMode.h"
#include "platform/host/SC.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIXfb.h"
#include "../TempDir.h"
#include "TestPaths.h"

// These run on a display (the build runs them under a virtual X server).
namespace {

uint32_t PixelAt(SDL_Surface* surface, int32_t x, int32_t y)
{
    uint32_t pixel = 0;
    SDL_LockSurface(surface);
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    std::memcpy(&pixel, row + static_cast<size_t>(x) * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    SDL_UnlockSurface(surface);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1); // no sound card is needed
        host_clock::SetMode(host_clock::Mode::Virtual);
        host_os::Reset();
        VIInit();
        WPADInit();
        char error[256] = "";
        ASSERT_TRUE(host_window::Start({800, 480, false}, error, sizeof error)) << error;
        m_window = host_window::NativeWindow();
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        host_window::Stop();
        host_os::Reset();
        host_sc::Set(host_sc::kDefaults);
    }

    static void Key(SDL_Scancode key, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = key;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    static WPADStatusEx Remote(int32_t chan)
    {
        uint32_t type = 0;
        WPADProbe(chan, &type);
        WPADSetDataFormat(chan, type == kWPADDevClassic ? kWPADFormatClassic : kWPADFormatNunchuk);
        WPADStatusEx status{};
        WPADRead(chan, &status);
        return status;
    }

    SDL_Window* m_window = nullptr;
};

TEST_F(HostWindowTest, TheShownFrameFillsTheWindowWithTheTelevisionsShape)
{
    // A 640 x 480 frame, its left half red and its right half blue.
    VIConfigure(&GXNtsc480IntDf);
    std::vector<uint32_t> line(640);
    for (uint32_t x = 0; x < 640; ++x)
        line[x] = x < 320 ? 0xFF0000FFu : 0x0000FFFFu;
    std::vector<uint8_t> xfb(640 * 480 * host_vi::kXfbPixelBytes);
    for (uint32_t y = 0; y < 480; ++y)
        host_vi::XfbEncodeLine(line.data(), 640, xfb.data() + y * 640 * host_vi::kXfbPixelBytes);
    VISetNextFrameBuffer(xfb.data());
    VISetBlack(false);
    VIFlush();
    VIWaitForRetrace();
    ASSERT_TRUE(host_window::WaitShown());

    // 4:3 in 800 x 480: a 640-wide picture between bars of 80.
    SDL_Surface* shown = SDL_GetWindowSurface(m_window);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->w, 800);
    auto isRed = [](uint32_t rgb) { return (rgb >> 16) > 200 && (rgb & 0xFFFF) < 0x4040; };
    auto isBlue = [](uint32_t rgb) { return (rgb & 0xFF) > 200 && (rgb >> 8) < 0x4040; };
    EXPECT_EQ(PixelAt(shown, 40, 240), 0u);
    EXPECT_TRUE(isRed(PixelAt(shown, 90, 240))) << std::hex << PixelAt(shown, 90, 240);
    EXPECT_TRUE(isRed(PixelAt(shown, 395, 10)));
    EXPECT_TRUE(isBlue(PixelAt(shown, 405, 470))) << std::hex << PixelAt(shown, 405, 470);
    EXPECT_EQ(PixelAt(shown, 760, 240), 0u);

    // 16:9: the whole window is taken but for a bar of 15 above and below.
    host_sc::Settings wide = host_sc::kDefaults;
    wide.aspectRatio = kSCAspect16x9;
    host_sc::Set(wide);
    VIWaitForRetrace();
    ASSERT_TRUE(host_window::WaitShown());
    shown = SDL_GetWindowSurface(m_window);
    EXPECT_TRUE(isRed(PixelAt(shown, 5, 240)));
    EXPECT_EQ(PixelAt(shown, 5, 5), 0u);
    EXPECT_TRUE(isBlue(PixelAt(shown, 795, 460)));

    // A blanked screen shows black.
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
    ASSERT_TRUE(host_window::WaitShown());
    EXPECT_EQ(PixelAt(SDL_GetWindowSurface(m_window), 400, 240), 0u);
}

// The game hands frames over faster than a slow display server takes them:
// whichever the window's thread skips, it ends on the newest.
TEST_F(HostWindowTest, TheWindowCatchesUpWithTheNewestFrame)
{
    VIConfigure(&GXNtsc480IntDf);
    const uint32_t colours[] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t colour : colours) {
        const std::vector<uint32_t> line(640, colour);
        std::vector<uint8_t>& xfb = frames.emplace_back(640 * 480 * host_vi::kXfbPixelBytes);
        for (uint32_t y = 0; y < 480; ++y)
            host_vi::XfbEncodeLine(line.data(), 640, xfb.data() + y * 640 * host_vi::kXfbPixelBytes);
    }
    VISetBlack(false);
    for (int round = 0; round < 25; ++round) {
        for (std::vector<uint8_t>& xfb : frames) {
            VISetNextFrameBuffer(xfb.data());
            VIFlush();
            VIWaitForRetrace();
        }
    }
    ASSERT_TRUE(host_window::WaitShown());
    const uint32_t shown = PixelAt(SDL_GetWindowSurface(m_window), 400, 240);
    EXPECT_GT(shown >> 16, 0xF0u) << std::hex << shown;
    EXPECT_GT((shown >> 8) & 0xFF, 0xF0u) << std::hex << shown;
    EXPECT_GT(shown & 0xFF, 0xF0u) << std::hex << shown;
}

// What the virtual pad was last told to rumble (low frequency motor).
int s_rumble = -1;

TEST_F(HostWindowTest, KeysAndPadsPlayTheRemotesAsTheKeyMapSays)
{
    Key(SDL_SCANCODE_X, true);
    Key(SDL_SCANCODE_LEFT, true);
    VIWaitForRetrace();
    WPADStatusEx status = Remote(0);
    EXPECT_EQ(status.err, kWPADOk);
    EXPECT_EQ(status.dev, kWPADDevNunchuk);
    EXPECT_EQ(status.button, kWPADButtonA);
    EXPECT_EQ(status.nunchukStick[0], -kWPADNunchukStickFullScale);
    Key(SDL_SCANCODE_X, false);
    VIWaitForRetrace();
    status = Remote(0);
    EXPECT_EQ(status.button, 0);
    EXPECT_EQ(status.nunchukStick[0], -kWPADNunchukStickFullScale);

    // A pad plugged in plays remote 1 with the classic controller until it is pulled out.
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "test pad";
    pad.Rumble = [](void*, Uint16 low, Uint16) { return (s_rumble = low), 0; };
    const int device = SDL_JoystickAttachVirtualEx(&pad);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    VIWaitForRetrace();
    VIWaitForRetrace();
    status = Remote(1);
    EXPECT_EQ(status.err, kWPADOk);
    EXPECT_EQ(status.dev, kWPADDevClassic);
    EXPECT_EQ(status.classicButton, kWPADClassicA);
    EXPECT_EQ(status.classicStickL[0], kWPADClassicStickFullScale);

    // A tap of start between two frames is one press of +.
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.which = SDL_JoystickInstanceID(joystick);
        event.cbutton.button = SDL_CONTROLLER_BUTTON_START;
        event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    VIWaitForRetrace();
    EXPECT_EQ(Remote(1).classicButton, kWPADClassicA | kWPADClassicPlus);
    VIWaitForRetrace();
    EXPECT_EQ(Remote(1).classicButton, kWPADClassicA);

    // The remote's motor rumbles the pad until it stops.
    WPADControlMotor(1, kWPADMotorRumble);
    VIWaitForRetrace();
    EXPECT_GT(s_rumble, 0);
    WPADControlMotor(1, kWPADMotorStop);
    VIWaitForRetrace();
    EXPECT_EQ(s_rumble, 0);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    VIWaitForRetrace();
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(1, &type), kWPADNoController);
    EXPECT_EQ(Remote(0).err, kWPADOk); // the keyboard plays on
    // The window outlives the test: the games run in it later start with
    // no key held.
    Key(SDL_SCANCODE_LEFT, false);
    VIWaitForRetrace();
}

TEST_F(HostWindowTest, ClosingTheWindowPressesPower)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
    VIWaitForRetrace();
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
}

// The game in a window, closed after a second: it shows what gl drew and
// ends as a switched-off console does.
TEST(HostWindowRun, ClosingTheGamesWindowEndsTheRunWithExitZero)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static uint32_t s_litPixels = 0;
    host_vi::SetRetraceObserver([](uint32_t count) {
        SDL_Window* window = host_window::NativeWindow();
        if (window == nullptr || count != 60)
            return;
        host_window::WaitShown();
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        for (int32_t y = 0; y < shown->h; y += 2)
            for (int32_t x = 0; x < shown->w; x += 2)
                s_litPixels += PixelAt(shown, x, y) != 0 ? 1 : 0;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    std::vector<std::string> arguments = {"kart", "--disc", KART_SAMPLE_DISC, "--window", "--clock", "virtual",
                                          "--frames", "600"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = RunKartProgram(static_cast<int>(arguments.size()), argv.data(),
                                      {host_video::StartGl, host_video::Stop, host_window::Start, host_window::Stop});
    host_vi::SetRetraceObserver(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_LT(host_vi::GetRetraceCount(), 600u);
    EXPECT_GT(s_litPixels, 0u); // the frame rate the running game draws in its corner
    host_os::Reset();
}

// Keys tapped in the game's window, each pressed and released between two
// frames: Enter passes the title, three taps of Down move three rows, Enter
// opens the fourth (Missions); H opens the HOME menu, Down, Down, Up and
// Down leave its cursor on reset and Enter starts the game again, in the
// same window; closing the window then switches off.
TEST(HostWindowRun, KeysTappedWithinAFrameDriveTheMenusAndTheHomeMenusResetInTheSameWindow)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    struct Tap {
        uint32_t frame;
        SDL_Scancode key;
    };
    // Timed for a fresh storage: the title takes its press from frame 406.
    static constexpr Tap kTaps[] = {
        {406, SDL_SCANCODE_RETURN}, {446, SDL_SCANCODE_DOWN}, {456, SDL_SCANCODE_DOWN},
        {466, SDL_SCANCODE_DOWN},   {486, SDL_SCANCODE_RETURN}, {526, SDL_SCANCODE_H},
        {586, SDL_SCANCODE_DOWN},   {596, SDL_SCANCODE_DOWN}, {606, SDL_SCANCODE_UP},
        {616, SDL_SCANCODE_DOWN},   {626, SDL_SCANCODE_RETURN},
    };
    // What the window shows once the game has started again.
    static uint32_t s_litAfterRestart = 0;
    s_litAfterRestart = 0;
    host_vi::SetRetraceObserver([](uint32_t count) {
        if (count == 721 && host_window::WaitShown()) {
            SDL_Surface* shown = SDL_GetWindowSurface(host_window::NativeWindow());
            for (int32_t y = 0; y < shown->h; y += 2)
                for (int32_t x = 0; x < shown->w; x += 2)
                    s_litAfterRestart += PixelAt(shown, x, y) != 0 ? 1 : 0;
        }
        if (count == 726) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        for (const Tap& tap : kTaps) {
            if (tap.frame != count)
                continue;
            for (const bool down : {true, false}) {
                SDL_Event event{};
                event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.keysym.scancode = tap.key;
                event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                SDL_PushEvent(&event);
            }
        }
    });
    const std::string nand = work / "nand";
    std::vector<std::string> arguments = {"kart",    "--disc",  KART_SAMPLE_DISC, "--nand", nand,   "--window",
                                          "--clock", "virtual", "--frames",       "900",    "-tty", "script",
                                          "-tty",    "system"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = RunKartProgram(static_cast<int>(arguments.size()), argv.data(),
                                      {host_video::StartGl, host_video::Stop, host_window::Start, host_window::Stop});
    const std::string output = ::testing::internal::GetCapturedStderr();
    host_vi::SetRetraceObserver(nullptr);
    EXPECT_EQ(status, 0) << output;
    size_t at = 0;
    for (const char* line : {"menu: title\n", "menu: screen main (7 rows)\n", "menu: main: Missions\n",
                             "menu: screen mission (", "Blocking loop: game frozen\n", "Console: restart\n",
                             "Console: started again in the same process", "Platform start-up: console\n",
                             "Console: power off\n"}) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in:\n" << output;
        at = found;
    }
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_LT(host_vi::GetRetraceCount(), 900u);
    EXPECT_GT(s_litAfterRestart, 0u);
    host_os::Reset();
}

// Menu values step once per press: on the options, Left held over four
// frames (three logic steps) takes the laps from 3 to 2 once; Right held
// half a second steps them at once and again after the menus' repeat pause
// (16 steps), then every 4: 2 to 5.
TEST(HostWindowRun, AMenuValueStepsOncePerPressAndRepeatsAfterAPauseWhenHeld)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    struct Key {
        uint32_t frame;
        SDL_Scancode key;
        bool down;
    };
    // Timed for a fresh storage: the title takes its press from frame 406;
    // Enter chooses Single race, the Harbour and Blaze, Up goes to Laps.
    static constexpr Key kKeys[] = {
        {406, SDL_SCANCODE_RETURN, true}, {407, SDL_SCANCODE_RETURN, false}, {446, SDL_SCANCODE_RETURN, true},
        {447, SDL_SCANCODE_RETURN, false}, {486, SDL_SCANCODE_RETURN, true}, {487, SDL_SCANCODE_RETURN, false},
        {526, SDL_SCANCODE_RETURN, true}, {527, SDL_SCANCODE_RETURN, false}, {566, SDL_SCANCODE_UP, true},
        {567, SDL_SCANCODE_UP, false},    {586, SDL_SCANCODE_UP, true},      {587, SDL_SCANCODE_UP, false},
        {606, SDL_SCANCODE_UP, true},     {607, SDL_SCANCODE_UP, false},     {626, SDL_SCANCODE_LEFT, true},
        {630, SDL_SCANCODE_LEFT, false},  {660, SDL_SCANCODE_RIGHT, true},   {690, SDL_SCANCODE_RIGHT, false},
    };
    host_vi::SetRetraceObserver([](uint32_t count) {
        if (count == 720) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        for (const Key& key : kKeys) {
            if (key.frame != count)
                continue;
            SDL_Event event{};
            event.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = key.key;
            event.key.state = key.down ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&event);
        }
    });
    const std::string nand = work / "nand";
    std::vector<std::string> arguments = {"kart",    "--disc",  KART_SAMPLE_DISC, "--nand", nand,   "--window",
                                          "--clock", "virtual", "--frames",       "900",    "-tty", "script"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = RunKartProgram(static_cast<int>(arguments.size()), argv.data(),
                                      {host_video::StartGl, host_video::Stop, host_window::Start, host_window::Stop});
    const std::string output = ::testing::internal::GetCapturedStderr();
    host_vi::SetRetraceObserver(nullptr);
    EXPECT_EQ(status, 0) << output;
    std::string laps;
    for (size_t at = output.find("menu: options: laps "); at != std::string::npos;
         at = output.find("menu: options: laps ", at + 1))
        laps += output.substr(at + 20, output.find('\n', at) - at - 20) + " ";
    EXPECT_EQ(laps, "2 3 4 5 ") << output;
    host_os::Reset();
}

TEST(HostWindowStart, WithoutADisplayTheWindowIsRefusedWithTheReason)
{
    const std::string display = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    char error[256] = "";
    EXPECT_FALSE(host_window::Start({}, error, sizeof error));
    EXPECT_FALSE(host_window::Running());
    EXPECT_NE(std::string(error).find("no display to open a window on"), std::string::npos) << error;
    setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
