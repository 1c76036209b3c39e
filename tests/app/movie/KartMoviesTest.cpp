#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../../platform/TempDir.h"
#include "../SampleDiscApplication.h"
#include "GLTestSupport.h"
#include "RunKart.h"
#include "TestPaths.h"
#include "app/movie/BKTMoviePlayer.h"
#include "framework/Settings.h"
#include "platform/controllers/InputScript.h"

// The disc's movies as a person sees them: the intro as the game starts,
// the title's background, and when the intro is left out.

namespace {

// Pictures are compared a quarter of their size each way (the average of
// each 4 x 4 block): a hundred frames stay within the game's heaps, which
// this program allocates from.
constexpr uint32_t kShrink = 4;

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

Picture Read(const std::filesystem::path& path)
{
    std::vector<uint8_t> rgb;
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_TRUE(gl_test::ReadPng(path.string(), rgb, width, height)) << path;
    Picture p{width / kShrink, height / kShrink, {}};
    p.rgb.resize(size_t{p.width} * p.height * 3);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < kShrink; ++dy)
                    for (uint32_t dx = 0; dx < kShrink; ++dx)
                        sum += rgb[((size_t{y} * kShrink + dy) * width + x * kShrink + dx) * 3 + c];
                p.rgb[(size_t{y} * p.width + x) * 3 + c] = static_cast<uint8_t>(sum / (kShrink * kShrink));
            }
    return p;
}

std::filesystem::path FramePath(const std::filesystem::path& folder, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    return folder / name;
}

// The mean difference of the two pictures' channels over the screen's rows
// `top` to `bottom`, past its left and right edges.
double Difference(const Picture& a, const Picture& b, uint32_t top, uint32_t bottom)
{
    if (a.width != b.width || a.height != b.height)
        return std::numeric_limits<double>::max();
    uint64_t sum = 0;
    uint64_t count = 0;
    for (uint32_t y = top / kShrink; y < bottom / kShrink; ++y)
        for (uint32_t x = 32 / kShrink; x + 32 / kShrink < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t{y} * a.width + x) * 3 + c;
                sum += static_cast<uint64_t>(std::abs(int{a.rgb[i]} - int{b.rgb[i]}));
                ++count;
            }
    return static_cast<double>(sum) / static_cast<double>(count);
}

// The frames a movie was made from, as the build kept them.
std::vector<Picture> MadeFrom(const char* movie, int first, int last, int every)
{
    const std::filesystem::path folder = std::filesystem::path(KART_MOVIE_WORK) / movie / "frames";
    std::vector<Picture> frames;
    for (int frame = first; frame <= last; frame += every)
        frames.push_back(Read(FramePath(folder, frame)));
    return frames;
}

// The closest of `frames` to `shown` over the rows given: its index and
// the difference.
std::pair<int, double> Closest(const Picture& shown, const std::vector<Picture>& frames, uint32_t top, uint32_t bottom)
{
    std::pair<int, double> best{-1, std::numeric_limits<double>::max()};
    for (size_t i = 0; i < frames.size(); ++i)
        if (const double d = Difference(shown, frames[i], top, bottom); d < best.second)
            best = {static_cast<int>(i), d};
    return best;
}

// As the game starts, the intro shows the frames it was made from, in
// their order, within the codec's loss (on a 16:9 screen, which it fills);
// then the title shows its background movie between its bands, over the
// whole 16:9 screen (not clipped to the middle, where the title's own
// scene stands).
TEST(KartMovies, TheIntroShowsTheFramesItWasMadeFromThenTheTitleItsBackground)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const RunResult run = RunKart("--disc " + std::string(KART_SAMPLE_DISC) + " --nand " + (work / "nand") +
                                  " --frames 433 --aspect 16:9 --video gl --frame-out " + (work / "frames") +
                                  ":24:24 -tty script");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(FramePath(work / "frames", 0))) << "--frame-out writes from its FIRST on";
    // content/Movie/intro.movie and background.movie.
    const std::vector<Picture> intro = MadeFrom("intro", 560, 796, 4);
    const std::vector<Picture> background = MadeFrom("background", 1002, 1236, 6);

    std::vector<int> order;
    for (int frame = 24; frame <= 216; frame += 24) {
        SCOPED_TRACE(frame);
        const auto [index, difference] = Closest(Read(FramePath(work / "frames", frame)), intro, 16, 440);
        EXPECT_LT(difference, 6.0) << "closest to the intro's frame " << index;
        if (!order.empty()) {
            EXPECT_GT(index, order.back());
        }
        order.push_back(index);
    }
    EXPECT_LE(order.front(), 6);
    EXPECT_GE(order.back(), 45) << "the intro played to near its end";

    ASSERT_NE(run.output.find("menu: title\n"), std::string::npos) << run.output;
    const Picture title = Read(FramePath(work / "frames", 432));
    const auto [index, difference] = Closest(title, background, 100, 330);
    EXPECT_LT(difference, 5.0) << "the background's frame " << index << ", four times the movie's pixels, across "
                                  "the whole screen";
}

// The share of the pixels in rows `top` to `bottom` and columns `left` to
// `right` of two pictures of one size where a channel differs by more
// than 32.
double Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t width, uint32_t left,
               uint32_t top, uint32_t right, uint32_t bottom)
{
    uint64_t changed = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t{y} * width + x) * 3 + c;
                differs = differs || std::abs(int{a[i]} - int{b[i]}) > 32;
            }
            changed += differs ? 1 : 0;
        }
    return static_cast<double>(changed) / (static_cast<double>(right - left) * (bottom - top));
}

// The movies show the race without its HUD and the developer overlays: the
// intro's last frame, as the build kept it for the movie, and the same
// frame of the race it shows, run as a race with the HUD and the overlays,
// are the one picture but for those: along the top (the lap plate and the
// frame rate) they differ, across the road and karts on the right they do
// not.
TEST(KartMovies, TheMoviesShowTheRaceWithoutItsOverlays)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const RunResult run = RunKart("--disc " + std::string(KART_SAMPLE_DISC) + " --nand " + (work / "nand") +
                                  " --frames 796 --aspect 16:9 --video gl --frame-out " + (work / "frames") +
                                  ":796:796 --input " + KART_CONTENT_DIR + "/Movie/intro.input" +
                                  " -mode race -car blaze -seed 1");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<uint8_t> movie, race;
    uint32_t width = 0, height = 0, raceWidth = 0, raceHeight = 0;
    ASSERT_TRUE(gl_test::ReadPng(FramePath(std::filesystem::path(KART_MOVIE_WORK) / "intro" / "frames", 796).string(),
                                 movie, width, height));
    ASSERT_TRUE(gl_test::ReadPng(FramePath(work / "frames", 796).string(), race, raceWidth, raceHeight));
    ASSERT_EQ(width, raceWidth);
    ASSERT_EQ(height, raceHeight);
    ASSERT_GE(height, 400u);
    EXPECT_GT(Changed(movie, race, width, 0, 0, width, 48), 0.05) << "the race's lap plate and frame rate";
    EXPECT_LT(Changed(movie, race, width, width * 5 / 8, 150, width - 8, 380), 0.01) << "the same race";
    EXPECT_LT(Changed(movie, race, width, 0, 0, width, height), 0.15);
}

double Brightness(const Picture& p)
{
    uint64_t sum = 0;
    for (const uint8_t v : p.rgb)
        sum += v;
    return static_cast<double>(sum) / static_cast<double>(p.rgb.size());
}

// The disc taken out while the title's background plays: the disc-error
// screen shows over the frozen, darkened title, the movie held; once the
// disc is back, the movie goes on.
TEST(KartMovies, ADiscErrorShowsItsScreenOverTheHeldMovie)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string input = work / "eject.input";
    std::FILE* file = std::fopen(input.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0 remote0 nunchuk\n410 drive nodisc\n500 drive ready\n", file);
    std::fclose(file);
    const RunResult run = RunKart("--disc " + std::string(KART_SAMPLE_DISC) + " --nand " + (work / "nand") +
                                  " --frames 601 --input " + input + " --video gl --frame-out " + (work / "frames") +
                                  ":40:400 -tty script");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("menu: title\n"), std::string::npos) << run.output;
    Picture at[5];
    for (int i = 0; i < 5; ++i)
        at[i] = Read(FramePath(work / "frames", 400 + 40 * (i < 3 ? i : i + 1)));
    EXPECT_LT(Brightness(at[1]), Brightness(at[0]) * 0.7) << "the error screen darkens the title";
    EXPECT_EQ(Difference(at[1], at[2], 0, 448), 0.0) << "the game and its movie held under it";
    EXPECT_GT(Brightness(at[3]), Brightness(at[0]) * 0.9) << "the title back";
    EXPECT_GT(Difference(at[3], at[4], 100, 330), 0.2) << "its movie going on (held, nothing changed)";
}

// An automatic run and a run whose controllers an input script plays go on
// without the intro (the main job's and the input scripts' timing stay as
// they were); a person's run plays it.
TEST(KartMovies, AutomaticAndScriptedRunsLeaveTheIntroOut)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string base = "--disc " + std::string(KART_SAMPLE_DISC) + " --nand " + (work / "nand") +
                             " --frames 60 -tty wii";
    const std::string input = (work / "idle.input");
    std::FILE* file = std::fopen(input.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0 remote0 alone\n", file);
    std::fclose(file);
    const struct {
        const char* how;
        std::string options;
        bool intro;
    } runs[] = {
        {"a person's", "", true},
        {"automatic", " -mode race -autotest 1", false},
        {"scripted", " --input " + input, false},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.how);
        const RunResult run = RunKart(base + r.options);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Movie: Resource/Movie/intro_Wii_16_9_30.usm\n") != std::string::npos, r.intro)
            << run.output;
    }
}

// A press on a controller stops the intro at once; it would play on for
// four seconds (240 frames).
TEST(KartMovies, APressCutsTheIntroShort)
{
    // A person's run, whatever a test before left in the settings.
    const uint32_t automatic = g_GameSettings.Get(Hash("cmdline_autotest")).m_data.valu;
    const uint32_t scripted = g_GameSettings.Get(Hash("host_input_script")).m_data.valu;
    g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
    g_GameSettings.Set(Hash("host_input_script"), 0u);
    InputScript script;
    InputScriptError error{};
    const std::string text = "0 remote0 nunchuk\n60 remote0 nunchuk buttons=A\n64 remote0 nunchuk\n";
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);
    {
        SampleDiscApplication game;
        ASSERT_TRUE(game.started);
        uint32_t ended = 0;
        bool played = false;
        while (host_vi::GetRetraceCount() < 100) {
            game.Frame();
            played = played || BKTMoviePlayer::IsMovieRunning();
            if (ended == 0 && played && !BKTMoviePlayer::IsMovieRunning())
                ended = host_vi::GetRetraceCount();
        }
        EXPECT_TRUE(played);
        EXPECT_GE(ended, 60u);
        EXPECT_LE(ended, 66u);
    }
    host_input::SetScript(nullptr);
    g_GameSettings.Set(Hash("host_input_script"), scripted);
    g_GameSettings.Set(Hash("cmdline_autotest"), automatic);
}

} // namespace
