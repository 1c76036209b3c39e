#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "GLTestSupport.h"
#include "KartOutput.h"
#include "TestPaths.h"
#include "foundation/VornHash.h"
#include "items/gadgets/GadgetKinds.h"
#include "WavFile.h"
#include "WavMeasure.h"

namespace {

// The README's main job with `extra` options (and another mode when
// given), run as a program on the internal storage `nand`: its output,
// standard error included.
std::string RunRaceOn(const std::filesystem::path& nand, const std::string& extra, const std::string& mode = "race",
                      int frames = 6000, int seed = 1)
{
    const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                nand.string() + " --frames " + std::to_string(frames) + " -mode " + mode +
                                " -seed " + std::to_string(seed) + " -tty system -tty game -tty script " + extra +
                                " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
}

// The same on a fresh internal storage.
std::string RunRace(const std::string& extra, const std::string& mode = "race", int frames = 6000, int seed = 1)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    return RunRaceOn(work / "nand", extra, mode, frames, seed);
}

// The hash of a name as the audio library prints it.
std::string HashText(const char* name)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", Hash(name));
    return text;
}

// Eight computer racers race three laps of the harbour headless, from the
// front end's scripts to the retry menu, and the race is left: a lap line
// for each lap of each racer, then every place once, and the same race
// again from the same seed on the storage the first run saved to (whose
// front end reaches the race in fewer steps); another seed's race plays a
// special move to its end.
TEST(KartRace, TheMainJobRacesEightComputerRacersThreeLapsAndPrintsTheResults)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string output = RunRaceOn(work / "nand", "-autotest 1");

    // The race flow on the game channel, in order, then the closing line.
    size_t at = Find(output, "New state = <STATE_Racing>");
    at = Find(output, "New state = <STATE_Race_Results>", at);
    at = Find(output, "New state = <STATE_Podium>", at);
    at = Find(output, "New state = <STATE_RetryExit>", at);
    at = Find(output, "race: done", at);
    Find(output, "Stopped: ", at);

    // Three laps each, counted in order, every one later than the last.
    const std::regex lapLine("race: lap ([0-9])/3 racer ([0-9]) (blaze|marla) ([0-9]{2}):([0-9]{2})\\.([0-9]{2})");
    std::map<int, int> lapsOf;
    std::map<int, int> lastTime;
    for (const std::string& line : Lines(output, std::regex("race: lap .*"))) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, lapLine)) << line;
        const int racer = std::stoi(m[2]);
        const int time = std::stoi(m[4]) * 6000 + std::stoi(m[5]) * 100 + std::stoi(m[6]);
        EXPECT_EQ(std::stoi(m[1]), ++lapsOf[racer]) << line;
        EXPECT_GT(time, lastTime[racer]) << line;
        lastTime[racer] = time;
    }
    ASSERT_EQ(lapsOf.size(), 8u);
    for (const auto& [racer, laps] : lapsOf)
        EXPECT_EQ(laps, 3) << "racer " << racer;

    // Places 1 to 8, each racer once, in the order of their race times,
    // each time the racer's last lap's.
    const std::regex resultLine("race: result ([0-9]) racer ([0-9]) (blaze|marla) ai ([0-9:.]+)");
    const std::vector<std::string> results = Lines(output, std::regex("race: result .*"));
    ASSERT_EQ(results.size(), 8u) << output;
    std::map<int, bool> placed;
    std::string previous;
    for (size_t place = 0; place < results.size(); ++place) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(results[place], m, resultLine)) << results[place];
        EXPECT_EQ(std::stoul(m[1]), place + 1);
        EXPECT_FALSE(placed[std::stoi(m[2])]) << results[place];
        placed[std::stoi(m[2])] = true;
        EXPECT_GE(m[4].str(), previous) << results[place];
        previous = m[4];
        EXPECT_NE(output.find("race: lap 3/3 racer " + m[2].str() + " " + m[3].str() + " " + m[4].str()),
                  std::string::npos)
            << results[place];
    }

    // The item manager's counts each time the leader completes a lap: the
    // harbour's eight item boxes, the box its sled carries, the two flag
    // wavers at the line and the three props by the road placed from the
    // start; by the last lap the racers have been given gadgets, used them
    // and hit one another.
    const std::regex itemsLine(
        "Items: lap ([0-9]): ([0-9]+) placed, [0-9]+ touched, ([0-9]+) awarded, ([0-9]+) fired, ([0-9]+) hits");
    const std::vector<std::string> items = Lines(output, std::regex("Items: .*"));
    ASSERT_EQ(items.size(), 3u) << output;
    for (size_t lap = 0; lap < items.size(); ++lap) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(items[lap], m, itemsLine)) << items[lap];
        EXPECT_EQ(std::stoul(m[1]), lap + 1) << items[lap];
        EXPECT_EQ(std::stoul(m[2]), 14u) << items[lap];
        if (lap + 1 == items.size()) {
            EXPECT_GT(std::stoul(m[3]), 0u) << items[lap];
            EXPECT_GT(std::stoul(m[4]), 0u) << items[lap];
            EXPECT_GT(std::stoul(m[5]), 0u) << items[lap];
        }
    }

    // Every lap the person's racer (racer 0) completes finds its lap record:
    // the HUD gives it the lap number when it starts its second lap and
    // "final lap" when it starts its last, each once; the computer racers
    // have no view and get neither.
    const std::string lapNumber = "hud: instruction " + std::to_string(Hash("LAP_NUMBER")) + " racer ";
    const std::string finalLap = "hud: instruction " + std::to_string(Hash("FINAL_LAP")) + " racer ";
    const size_t second = Find(output, lapNumber + "0\n", Find(output, "race: lap 1/3 racer 0 "));
    const size_t last = Find(output, finalLap + "0\n", Find(output, "race: lap 2/3 racer 0 "));
    EXPECT_LT(second, output.find("race: lap 2/3 racer 0 "));
    EXPECT_LT(last, output.find("race: lap 3/3 racer 0 "));
    EXPECT_EQ(Lines(output, std::regex(lapNumber + ".*")).size(), 1u);
    EXPECT_EQ(Lines(output, std::regex(finalLap + ".*")).size(), 1u);

    // A racer at the back draws the special move and fires it: its move
    // plays and ends within the race. Whether a race has one is the luck of
    // the game's draws: seed 1's has none, seed 2's does.
    const std::string drawn = RunRace("-autotest 1", "race", 6000, 2);
    std::smatch played;
    ASSERT_TRUE(std::regex_search(drawn, played, std::regex("Special move: racer ([0-7]): Playing")));
    const size_t playedAt = static_cast<size_t>(played.position(0));
    const size_t idleAt = Find(drawn, "Special move: racer " + played[1].str() + ": Idle", playedAt);
    EXPECT_LT(idleAt, drawn.find("New state = <STATE_Race_Results>")) << "the move ends before the results";

    const std::regex raceLine("race: .*");
    EXPECT_EQ(Lines(RunRaceOn(work / "nand", "-autotest 1"), raceLine), Lines(output, raceLine))
        << "the same seed, the same race";
}

// The announcer's lines the speech cue started, in order (by the hash of
// each line's name).
std::vector<std::string> AnnouncerLines(const std::string& output)
{
    return Lines(output, std::regex("Announcer: line 0x[0-9A-F]{8}"));
}

// The amplitude of the mix's left channel at `hertz` over one second from
// `from` seconds in.
double ToneLevel(const WavData& mix, double from, double hertz)
{
    const size_t first = static_cast<size_t>(from * mix.sampleRate);
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < mix.sampleRate; ++i) {
        const double x = mix.samples[(first + i) * mix.channels];
        const double phase = 2.0 * std::numbers::pi * hertz * static_cast<double>(i) / mix.sampleRate;
        re += x * std::cos(phase);
        im += x * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / mix.sampleRate;
}

// The mix a run wrote: at most `share` of its samples at full scale.
void ExpectHeadroom(const std::string& wav, double share)
{
    WavData mix;
    std::string error;
    ASSERT_TRUE(ReadWav(wav, &mix, &error)) << error;
    const WavLoudness loudness = MeasureLoudness(mix);
    EXPECT_GT(loudness.seconds, 30.0);
    EXPECT_GT(loudness.peak, 3000) << "the race is heard";
    EXPECT_LE(loudness.Share(), share) << DescribeLoudness(wav, loudness);
}

// Each sample racer's set-up asks for its animation sound list, which loads
// from the disc's audio folder; the drivers' boost and landing clips then
// fire their sounds through the application's audio hooks during the race,
// the drivers shout as they fire, and on the podium the winner cheers and
// the other two groan. The announcer names the leader and the podium, and
// eight karts, the music, the ambience and the voices sum with a sample in
// ten thousand at most at full scale.
TEST(KartRace, TheRacersSoundListsLoadAndTheirClipsAndDriversSound)
{
    TempDir work;
    const std::string wav = work / "race.wav";
    const std::string output = RunRace("-autotest 1 -tty audio --audio-out " + wav);
    ExpectHeadroom(wav, 0.0001);
    const std::vector<std::string> announced = AnnouncerLines(output);
    ASSERT_FALSE(announced.empty()) << output;
    EXPECT_EQ(announced.front(), "Announcer: line " + HashText("com_lead_blaze")) << "the leader, 7 s in";
    EXPECT_NE(std::find(announced.begin(), announced.end(), "Announcer: line " + HashText("com_result1_marla")),
              announced.end())
        << "the winner";
    EXPECT_NE(output.find("Voice: line " + HashText("qx_marla_rce_won")), std::string::npos);
    EXPECT_EQ(output.find("animation sound list"), std::string::npos) << "no list fails to load";
    const std::vector<std::string> fired = Lines(output, std::regex("TriggerAnimSound Hash: 0x[0-9A-F]{8} 3D:1 .*"));
    EXPECT_GT(fired.size(), 8u) << "more than one each";
    EXPECT_NE(output.find("Triggering VO eNOISE_CHARVO_ATTACK"), std::string::npos);
    const size_t podium = Find(output, "New state = <STATE_Podium>");
    const std::string after = output.substr(podium);
    EXPECT_NE(after.find("Triggering VO eNOISE_CHARVO_RCE_WON"), std::string::npos);
    EXPECT_NE(after.find("Triggering VO eNOISE_CHARVO_RCE_LST"), std::string::npos);
    Find(output, "race: done");
}

// Each race of a run sounds its racers' clips and names its winner: the
// cup's second race, after the first race's end has cleared the audio game
// heap (and the announcer's lines about its racers with it), fires them and
// calls the winner as the first does. How many clips beyond each racer's
// first a race fires is the luck of its bumps: both races from seed 1 fire
// more.
TEST(KartRace, EveryRaceOfACupSoundsItsRacersClips)
{
    const std::string output = RunRace("-autotest 1 -tty audio -track HarbourCup", "race", 12000);
    EXPECT_EQ(output.find("animation sound list"), std::string::npos) << "no list fails to load";
    const size_t second = Find(output, "cup: race 2 ");
    const size_t complete = Find(output, "cup: HarbourCup complete", second);
    const std::regex fired("TriggerAnimSound Hash: 0x[0-9A-F]{8} 3D:1 .*");
    const std::string races[] = {output.substr(0, second), output.substr(second, complete - second)};
    for (const std::string& race : races) {
        ASSERT_NE(race.find("New state = <STATE_Racing>"), std::string::npos);
        EXPECT_GT(Lines(race, fired).size(), 8u) << "more than one each";
        std::smatch winner;
        ASSERT_TRUE(std::regex_search(race, winner, std::regex("race: result 1 racer [0-7] ([a-z]+) ")));
        const std::vector<std::string> announced = AnnouncerLines(race);
        const std::string won = "com_result1_" + winner[1].str();
        EXPECT_NE(std::find(announced.begin(), announced.end(), "Announcer: line " + HashText(won.c_str())),
                  announced.end())
            << won;
    }
}

// The share of a picture's pixels that are lit, and how many colours it
// holds.
struct PictureStats {
    double lit = 0.0;
    size_t colours = 0;
};

PictureStats Stats(const std::vector<uint8_t>& rgb)
{
    size_t lit = 0;
    std::set<uint32_t> colours;
    for (size_t p = 0; p + 2 < rgb.size(); p += 3) {
        lit += rgb[p] + rgb[p + 1] + rgb[p + 2] > 30 ? 1 : 0;
        colours.insert(uint32_t{rgb[p]} << 16 | uint32_t{rgb[p + 1]} << 8 | rgb[p + 2]);
    }
    return {static_cast<double>(lit) / static_cast<double>(rgb.size() / 3), colours.size()};
}

// A picture read from a run's frames, with its pixel lookup.
struct Picture {
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

// The run's frame `png`; false when it cannot be read.
bool ReadFrame(const std::filesystem::path& png, Picture* picture)
{
    return gl_test::ReadPng(png, picture->rgb, picture->width, picture->height) &&
           size_t{picture->width} * picture->height * 3 == picture->rgb.size() && picture->width >= 640 &&
           picture->height >= 448;
}

// Painted kart pixels in the box: far more red than blue or the other way
// round, which the grey road, the grass and the sky are not.
uint32_t PaintedPixels(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    uint32_t painted = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            painted += std::abs(int{p.at(x, y)[0]} - int{p.at(x, y)[2]}) > 60 ? 1 : 0;
    return painted;
}

// Blue sky across the middle of the picture's top eighth: most of a band
// there (a snowflake may cover a pixel) far bluer than red.
bool BlueSkyAbove(const Picture& p)
{
    uint32_t blue = 0, all = 0;
    for (uint32_t y = p.height / 8; y < p.height / 8 + 4; ++y)
        for (uint32_t x = p.width / 4; x < p.width * 3 / 4; ++x, ++all)
            blue += p.at(x, y)[2] > p.at(x, y)[0] + 40 ? 1 : 0;
    return blue * 5 > all * 4;
}

// The share of the picture's lower half, below the horizon of a level
// camera, left at the clear colour (black): where nothing was drawn.
double ClearBelowHorizon(const Picture& p)
{
    size_t clear = 0;
    for (uint32_t y = p.height / 2; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            clear += p.at(x, y)[0] == 0 && p.at(x, y)[1] == 0 && p.at(x, y)[2] == 0 ? 1 : 0;
    return static_cast<double>(clear) / (static_cast<double>(p.width) * (p.height - p.height / 2));
}

// The harbour's sea in the box: deep blue, far bluer than red.
uint32_t SeaPixels(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    uint32_t sea = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            sea += p.at(x, y)[2] > p.at(x, y)[0] + 60 && p.at(x, y)[2] < 160 ? 1 : 0;
    return sea;
}

// The flag by the harbour master's office, high on the right as racer 0
// comes along the north quay: the harbour's blue, or the chequered flag's
// black, in the box beside the HUD's weapon box.
struct FlagSeen {
    uint32_t blue = 0, black = 0;
};

FlagSeen OfficeFlag(const Picture& p)
{
    FlagSeen seen;
    for (uint32_t y = 80; y < 160; ++y)
        for (uint32_t x = 400; x < 640; ++x) {
            const int r = p.at(x, y)[0], g = p.at(x, y)[1], b = p.at(x, y)[2];
            seen.blue += r < 70 && g < 110 && b > 140 && b < 200 ? 1 : 0;
            seen.black += r < 45 && g < 45 && b < 50 ? 1 : 0;
        }
    return seen;
}

// Which pixels of the box pass `ink`: the HUD text drawn there.
template <typename Ink>
std::vector<bool> TextMask(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Ink ink)
{
    std::vector<bool> mask;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            mask.push_back(ink(p.at(x, y)[0], p.at(x, y)[1], p.at(x, y)[2]));
    return mask;
}

size_t Count(const std::vector<bool>& mask) { return static_cast<size_t>(std::count(mask.begin(), mask.end(), true)); }

size_t Differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// The main job's race as a person sees it, shortened to two laps (the
// podium comes 1,200 drawn frames sooner than after three), taken by the
// game itself (--frame-out): in the first lap the harbour through racer 0's
// chase camera, the fog, bloom and exposure its waypoints blend, the falling
// snow, the post effect and the HUD; on the podium the first three karts
// before the podium's trackside camera, the HUD gone. Both pictures are
// mostly lit and hold sky, road and karts (their paint, orange or blue,
// tinting the reflected surroundings), and match golden pictures checked by
// eye (KART_UPDATE_GOLDENS=1 rewrites them). Below the horizon the race, the
// view after the finish and the podium show the harbour's ground and sea:
// less than 1 % of that half is the clear colour. The harbour's script
// flies its flag by the office as racer 0 passes it in the first lap, and
// the chequered flag in its place as it passes on the last.
TEST(KartRace, TheRaceAndThePodiumAreSeenThroughTheirCameras)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                (work / "nand") + " --frames 3700 --video gl --frame-out " + (work / "frames") +
                                ":100 -mode race -num_laps 2 -autotest 1 -seed 1 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* picture : {"race", "podium"}) {
        SCOPED_TRACE(picture);
        const bool race = std::string(picture) == "race";
        Picture p;
        ASSERT_TRUE(ReadFrame(work / (race ? "frames/frame_001200.png" : "frames/frame_003700.png"), &p));
        const PictureStats stats = Stats(p.rgb);
        EXPECT_GT(stats.lit, 0.9) << "most of the picture is lit";
        EXPECT_GT(stats.colours, 30u);
        EXPECT_TRUE(BlueSkyAbove(p));
        EXPECT_GT(PaintedPixels(p, p.width / 4, p.height / 2, p.width * 3 / 4, p.height * 4 / 5), 500u)
            << "karts on the road";
        gl_test::ExpectMatchesGolden(p.rgb, p.width, p.height,
                                     std::string(KART_SOURCE_DIR) + "/tests/app/goldens/" + picture + ".png", 12,
                                     p.width * p.height / 100);
    }

    for (const int frame : {1200, 3500, 3700}) {
        Picture p;
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", frame);
        ASSERT_TRUE(ReadFrame(work / name, &p)) << frame;
        EXPECT_LT(ClearBelowHorizon(p), 0.01) << frame;
    }

    Picture firstPass, lastPass;
    ASSERT_TRUE(ReadFrame(work / "frames/frame_001600.png", &firstPass));
    ASSERT_TRUE(ReadFrame(work / "frames/frame_002700.png", &lastPass));
    const FlagSeen harbours = OfficeFlag(firstPass), chequered = OfficeFlag(lastPass);
    EXPECT_GT(harbours.blue, 60u);
    EXPECT_LT(harbours.black, 10u);
    // The lamp's glow beside the flag lightens some of its black squares.
    EXPECT_GT(chequered.black, 40u);
    EXPECT_LT(chequered.blue, 10u);

    // The HUD tells racer 0 where it stands: "LAP 1/2" and "1ST" at 1200,
    // "LAP 2/2" and "6TH" at 2400. The lap is pale on its plate top left
    // (snow behind the plate stays darker), the place gold on the right
    // (the yellow crane behind it redder).
    Picture first, second;
    ASSERT_TRUE(ReadFrame(work / "frames/frame_001200.png", &first));
    ASSERT_TRUE(ReadFrame(work / "frames/frame_002400.png", &second));
    const auto pale = [](int r, int, int b) { return r > 145 && r < 200 && b > 170; };
    const auto gold = [](int r, int g, int b) { return r > 150 && b < 100 && r - g < 25; };
    const std::vector<bool> lap[] = {TextMask(first, 60, 12, 182, 46, pale), TextMask(second, 60, 12, 182, 46, pale)};
    const std::vector<bool> place[] = {TextMask(first, 540, 95, 625, 140, gold),
                                       TextMask(second, 540, 95, 625, 140, gold)};
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(Count(lap[i]), 150u) << "a lap text in frame " << i;
        EXPECT_GT(Count(place[i]), 150u) << "a place text in frame " << i;
    }
    EXPECT_GT(Differing(lap[0], lap[1]), 30u) << "the lap number changed";
    EXPECT_GT(Differing(place[0], place[1]), 100u) << "the place changed";
}

// A person's race seen where the harbour's ground once ended: the track
// intro's fly-by over the water, waiting for its press, and racer 0 steered
// hard left off the road onto the verge against the wall, looking out to
// sea. Each shows the sea below the horizon, and less than 1 % of the lower
// half is the clear colour.
TEST(KartRace, TheTrackIntroAndAKartOffTheRoadSeeTheSeaToTheHorizon)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    {
        std::ofstream input(work / "offroad.input");
        input << "0 remote0 alone acc=0,0,1\n"
                 "760 remote0 alone acc=0,0,1 buttons=A\n764 remote0 alone acc=0,0,1\n"
                 "820 remote0 alone acc=0,0,1 buttons=A,2\n824 remote0 alone acc=0,0,1\n"
                 "880 remote0 alone acc=0,0,1 buttons=A,2\n884 remote0 alone acc=0,0,1\n"
                 "940 remote0 alone acc=0,0,1 buttons=2\n1050 remote0 alone acc=0,0.7,0.7 buttons=2\n";
    }
    const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                (work / "nand") + " --frames 1250 --video gl --frame-out " + (work / "frames") +
                                ":250 -mode race -car blaze -num_laps 1 --input " + (work / "offroad.input") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const int frame : {750, 1250}) {
        SCOPED_TRACE(frame);
        Picture p;
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", frame);
        ASSERT_TRUE(ReadFrame(work / name, &p));
        EXPECT_LT(ClearBelowHorizon(p), 0.01);
        EXPECT_GT(SeaPixels(p, 0, p.height / 3, p.width, p.height), p.width * p.height / 20) << "the sea";
        EXPECT_TRUE(BlueSkyAbove(p));
    }
}

// The README's split screen as its two people see it: each view films its
// own racer (Blaze orange above, Marla blue below) in their paint, and the
// picture matches a golden picture checked by eye.
TEST(KartRace, SplitScreenKartsKeepTheirPaint)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    {
        std::ofstream input(work / "two.input");
        input << "0 remote0 alone acc=0,0,1\n0 remote1 alone acc=0,0,1\n";
    }
    const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                (work / "nand") + " --frames 1206 --video gl --frame-out " + (work / "frames") +
                                ":1206 -mode split_screen -num_laps 1 --input " + (work / "two.input") +
                                " -autotest 1 -seed 1 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Picture p;
    ASSERT_TRUE(ReadFrame(work / "frames/frame_001206.png", &p));
    EXPECT_GT(Stats(p.rgb).lit, 0.9);
    for (const uint32_t top : {0u, p.height / 2}) {
        SCOPED_TRACE(top);
        EXPECT_GT(PaintedPixels(p, p.width / 4, top + p.height / 5, p.width * 3 / 4, top + p.height / 2), 500u)
            << "painted karts in the view, not black ones";
    }
    gl_test::ExpectMatchesGolden(p.rgb, p.width, p.height,
                                 std::string(KART_SOURCE_DIR) + "/tests/app/goldens/split_screen.png", 12,
                                 p.width * p.height / 100);
}

// The share of the box's pixels that are black: nothing lit there.
double BlackShare(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    uint32_t black = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            black += std::max({p.at(x, y)[0], p.at(x, y)[1], p.at(x, y)[2]}) < 16 ? 1 : 0;
    return static_cast<double>(black) / ((x1 - x0) * (y1 - y0));
}

// Every racer lights its models through its own light group, and racers of
// one driver share the driver's primitives: each driver is drawn with its
// own racer's lighting maps, not with those of the racer that made the
// driver's first model (which in the intros is not drawn, its maps left
// black). The racers' intro circles racer 0 in frame 600 of seed 3's race,
// and in frame 560 of seed 5's split screen each view shows its own racer:
// the drivers' head and body above the karts are lit, hardly a pixel black.
TEST(KartRace, TheDriversAreLitInTheIntros)
{
    struct Box {
        uint32_t x0, y0, x1, y1;
    };
    struct Case {
        const char* options;
        int frame;
        std::vector<Box> drivers;
    };
    const Case cases[] = {{"-mode race -seed 3", 600, {{200, 110, 340, 195}}},
                          {"-mode split_screen -num_laps 1 -seed 5", 560, {{250, 60, 330, 110}, {310, 265, 380, 320}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TempDir work;
        std::filesystem::create_directory(work / "nand");
        {
            std::ofstream input(work / "two.input");
            input << "0 remote0 alone acc=0,0,1\n0 remote1 alone acc=0,0,1\n";
        }
        const std::string frame = std::to_string(c.frame);
        const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                    (work / "nand") + " --frames " + frame + " --video gl --frame-out " +
                                    (work / "frames") + ":" + frame + ":" + frame + " --input " +
                                    (work / "two.input") + " -autotest 1 " + c.options + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Picture p;
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", c.frame);
        ASSERT_TRUE(ReadFrame(work / name, &p));
        for (const Box& b : c.drivers)
            EXPECT_LT(BlackShare(p, b.x0, b.y0, b.x1, b.y1), 0.05) << "a black driver at " << b.x0 << ", " << b.y0;
    }
}

// Wingpod's weapon select as the README's special-move command plays it:
// the frame just after its cut-scene, filmed through the kart's own
// animated camera, is seen through the chase camera, handed back and
// behind the kart again, over the road: lit, sky above, karts below, as the
// golden picture checked by eye.
TEST(KartRace, TheWeaponSelectsCutSceneIsFilmedFromAboveTheRoad)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                (work / "nand") + " --frames 2016 --video gl --frame-out " + (work / "frames") +
                                ":2016 -mode race -autotest 1 -seed 1 -car wingpod --input " + KART_CONTENT_DIR +
                                "/input/specialmove.input 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Picture p;
    ASSERT_TRUE(ReadFrame(work / "frames/frame_002016.png", &p));
    EXPECT_GT(Stats(p.rgb).lit, 0.9) << "not the black under the road";
    EXPECT_TRUE(BlueSkyAbove(p));
    EXPECT_GT(PaintedPixels(p, p.width / 4, p.height / 3, p.width * 3 / 4, p.height * 2 / 3), 500u) << "karts";
    gl_test::ExpectMatchesGolden(p.rgb, p.width, p.height,
                                 std::string(KART_SOURCE_DIR) + "/tests/app/goldens/weapon_select.png", 12,
                                 p.width * p.height / 100);
}

// The weapon select's cut-scene films Wingpod through its kart's animated
// camera, and then hands the view back to the chase camera, which starts
// again behind the kart (40 m on from where it was left): in every frame
// the camera stands in one of the harbour's camera volumes, so the
// out-of-volume warning never shows (the graphics channel would say where
// a camera left them).
TEST(KartRace, TheWeaponSelectsCameraStaysInTheHarboursCameraVolumes)
{
    const std::string output = RunRace("-autotest 1 -car wingpod --input " + std::string(KART_CONTENT_DIR) +
                                           "/input/specialmove.input -tty graphics",
                                       "race", 2100);
    EXPECT_NE(output.find("Special move: racer 0: Cutscene"), std::string::npos) << output;
    EXPECT_NE(output.find("Special move: racer 0: Playing"), std::string::npos) << output;
    EXPECT_EQ(output.find("camera outside every camera volume"), std::string::npos) << output;
}

// Each special-move kind has a racer on the disc: picked with -car and
// given its move from the debug menu in the middle of the race, it plays
// the move from Prepare through Playing back to Idle, the computer driving
// it (and pressing its move's button) as the README's command does. A move
// that `hits` strikes another racer on the way ("racer N hit by racer 0");
// the ray-gun dance sets the racers ahead of it dancing. The avatar rails
// strike nobody. The moves that reach no racer from where seed 5's race
// leaves racer 0 play the race (seed) in which they do.
// The blimp's hits show its bombs thrown, fallen to the road and run into.
TEST(KartRace, EverySpecialMoveKindPlaysForItsRacer)
{
    enum Effect { kNone, kHits, kDance };
    struct Move {
        const char* racer;
        Effect effect;
        int seed = 5;
    };
    const Move moves[] = {{"blaze", kHits, 2},      {"drovik", kHits, 4},     {"grumbolo", kHits, 3},
                          {"petalyn", kHits, 2},    {"janken", kHits, 2},     {"lootzo", kHits},
                          {"gale", kHits},          {"sprayline", kHits},     {"flux", kHits, 3},
                          {"ridgeclaw", kHits, 4},  {"squeak", kHits},        {"pembe", kHits, 1},
                          {"peak", kDance},         {"cumbio", kHits},        {"orbitop", kHits, 11},
                          {"arenafist", kHits},     {"morbel", kHits, 4},     {"wingpod", kHits, 8},
                          {"rushcab", kHits},       {"liftbike", kHits, 1},   {"forklift", kHits},
                          {"plunko", kHits, 1},     {"gizmar", kHits},        {"crowd", kHits},
                          {"marla", kNone}};
    const std::string input = std::string(KART_CONTENT_DIR) + "/input/specialmove.input";
    const std::regex hit("Special move: racer [1-7] hit by racer 0\n");
    const std::regex dance("Special move: racer [1-7] dances for racer 0\n");
    for (const Move& move : moves) {
        SCOPED_TRACE(move.racer);
        // The menu gives the move 25 s in; none lasts longer than 12 s.
        const std::string output =
            RunRace(std::string("-autotest 1 -car ") + move.racer + " --input " + input, "race", 2700, move.seed);
        const size_t prepare = Find(output, "Special move: racer 0: Prepare\n");
        const size_t playing = Find(output, "Special move: racer 0: Playing\n", prepare);
        Find(output, "Special move: racer 0: Idle\n", playing);
        if (move.effect == kHits) {
            EXPECT_TRUE(std::regex_search(output.substr(playing), hit)) << output.substr(playing);
        } else if (move.effect == kDance) {
            // The racers ahead are set dancing as the move starts playing.
            EXPECT_TRUE(std::regex_search(output.substr(prepare), dance)) << output.substr(prepare);
        }
        if (HasFailure())
            break;
    }
}

// The item boxes of one long race of eight computer racers (seed 7, 12
// laps) give every gadget kind a box can give: all but the randomiser
// itself, the detonator (which comes with the manual rocket) and the flag
// carrier's. The computer racers draw from their sheet by place: the
// leader never draws a three-shot weapon, a dash beyond the single one, the
// item seal or the special move, and only the first three places draw the
// ticking bomb.
TEST(KartRace, EveryGadgetKindComesFromABoxInOneRace)
{
    constexpr int kSeed = 7;
    constexpr int kLaps = 12;
    const std::string output =
        RunRace("-autotest 1 -num_laps " + std::to_string(kLaps), "race", 3000 + 1500 * kLaps, kSeed);
    Find(output, "race: lap " + std::to_string(kLaps) + "/" + std::to_string(kLaps) + " ");
    const std::regex drew("Gadgets: racer [0-7] in place ([1-8]) drew (.*)");
    std::map<std::string, std::set<int>> places;
    for (const std::string& line : Lines(output, drew)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, drew));
        places[m[2]].insert(std::stoi(m[1]));
    }
    std::string seen;
    for (const auto& [kind, at] : places) {
        seen += kind + " at";
        for (int place : at)
            seen += " " + std::to_string(place);
        seen += "\n";
    }
    EXPECT_EQ(places.count("nothing"), 0u) << seen;
    for (const Gadget::Kind& kind : Gadget::kKinds) {
        const bool boxGives = kind.hash != Gadget::kRandomiser && kind.hash != Gadget::kRocketDetonator &&
                              kind.hash != Gadget::kFlagCarrier;
        EXPECT_EQ(places.count(kind.name), boxGives ? 1u : 0u) << kind.name << "\n" << seen;
    }
    for (const char* strong : {"Gadget_Rocket_3_Shot", "Gadget_Mortar_3_Shot", "Gadget_Dash_3_Shot", "Gadget_Dash_Super",
                               "Gadget_Item_Seal", "Gadget_Revenge"})
        EXPECT_EQ(places[strong].count(1), 0u) << strong << "\n" << seen;
    for (int place : places["Gadget_Ticking_Bomb"])
        EXPECT_LE(place, 3) << seen;
}

// An achievement is said once when it is won, though a ticking one is
// awarded again on every step it stays complete (seed 2's special move
// holds one complete for most of the race).
TEST(KartRace, EachAchievementWonIsSaidOnce)
{
    const std::string input = std::string(KART_CONTENT_DIR) + "/input/specialmove.input";
    int said = 0;
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const std::string output =
            RunRace("-autotest 1 -car blaze --input " + input, "race", 2700, seed);
        std::vector<std::string> lines = Lines(output, std::regex("Achievement awarded: [0-9]+"));
        said += static_cast<int>(lines.size());
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << output;
    }
    EXPECT_GT(said, 0);
}

// The race script dresses racer 0 in the current profile's avatar, a fresh
// storage's being the first default avatar: the avatar racer's driver has
// its head made from it, and a driver with a head of its own has none.
TEST(KartRace, TheAvatarRacersDriverHasTheProfilesAvatarHeadMade)
{
    const std::string made = "MiiModelInfo::RequestCreate 0 \n";
    EXPECT_NE(RunRace("-autotest 1 -car avatar", "race", 600).find(made), std::string::npos);
    EXPECT_EQ(RunRace("-autotest 1 -car marla", "race", 600).find(made), std::string::npos);
}

// A person switches the race's track events on from the debug menu before
// the race is set up: the harbour's race places the showtime's four gadget
// pick-ups, bonus row of four and two targets besides its eight item boxes,
// the sled's box, two flag wavers and three props.
TEST(KartRace, TheDebugMenuSwitchesTheTrackEventsOnForTheRace)
{
    const std::string input = std::string(KART_CONTENT_DIR) + "/input/trackevents.input";
    const std::string output = RunRace("-autotest 1 --input " + input, "race", 4000);
    Find(output, "Show debug menu = 0\n");
    Find(output, "Items: lap 1: 24 placed, ");
}

// With the track events switched on, a time trial's shows are the ones the
// harbour's script makes for a racer alone, not the table's: the trial's
// racer starts the camera-roll show at the gate on lap 3 (its lap 2 begins
// before the schedule's 20 s have passed) and ends it at the head of the
// north quay.
TEST(KartRace, ATimeTrialsTrackEventsAreTheHarbourScriptsOwn)
{
    const std::string input = std::string(KART_CONTENT_DIR) + "/input/trackevents.input";
    const std::string output = RunRace("-car marla -autotest 1 --input " + input, "time_trial", 4200);
    const size_t started = Find(output, "Showtime: camera-roll show started by racer 0\n");
    Find(output, "Showtime: camera-roll show ended by racer 0\n", started);
    for (const char* table : {"gadget-forcing", "pickup-removing", "item-pickup", "item-activate", "item-trigger"})
        EXPECT_EQ(output.find(std::string("Showtime: ") + table), std::string::npos) << table;
}

// The harbour's track intro plays its four scenic shots; the harbour at
// dusk, whose cameras have none, flies along the racing line instead.
TEST(KartRace, TheHarbourAtDusksIntroFliesAlongTheRacingLine)
{
    Find(RunRace("-autotest 1", "race", 700), "Fly-by: 4 shots of g_ScenicCam\n");
    const std::string dusk = RunRace("-autotest 1 -track harbour_dusk", "race", 700);
    Find(dusk, "Fly-by: no shots of g_ScenicCam: flying along the racing line\n");
    EXPECT_EQ(dusk.find("Fly-by: 4 shots"), std::string::npos) << dusk;
}

// A person on remote 0 drives racer 0 one lap through the input script and
// is placed among the computer racers. Every sound the start-up, the race
// and the karts ask for is on the disc; the race starts the harbour's spots
// and the crane's sounds,
// the stands' crowd greets the start, reacts to the passes it sees and to
// the end, and the person's lap cross-fades the ambience into the zone
// under the harbour master's office.
TEST(KartRace, APersonDrivesRacerZeroThroughTheInputScript)
{
    TempDir work;
    const std::string wav = work / "race.wav";
    const std::string output = RunRace("-car blaze -num_laps 1 -tty audio --audio-out " + wav + " --input " +
                                       std::string(KART_CONTENT_DIR) + "/input/race.input");
    ExpectHeadroom(wav, 0.0001);
    EXPECT_EQ(output.find("Failed to load"), std::string::npos) << output;
    EXPECT_EQ(output.find("Could not be loaded"), std::string::npos) << output;
    const size_t racing = Find(output, "New state = <STATE_Racing>");
    for (const char* spot : {"HARBOUR_STANDS", "HARBOUR_SPOT_QUAY", "HARBOUR_SPOT_BOAT"})
        EXPECT_LT(Find(output, "XoA: Spot " + HashText(spot) + " started\n"), racing) << spot;
    EXPECT_LT(Find(output, "XoA: Audio group " + HashText("HARBOUR_CRANE") + " started\n"), racing);
    const size_t start = Find(output, "Crowd: AUD_START\n");
    EXPECT_TRUE(std::regex_search(output.substr(start), std::regex("Crowd: AUD_(OOH|YEAH)\n"))) << "a pass by the stands";
    Find(output, "Crowd: AUD_END\n", start);
    Find(output, "Ambience: zone 0 to zone 1\n", racing);
    // The announcer speaks in every lap the person drives.
    const size_t lap = Find(output, "race: lap 1/1 racer 0 blaze ");
    EXPECT_FALSE(AnnouncerLines(output.substr(Find(output, "New state = <STATE_Racing>"), lap)).empty()) << output;
    const std::vector<std::string> results = Lines(output, std::regex("race: result .*"));
    ASSERT_EQ(results.size(), 8u) << output;
    int humans = 0;
    for (const std::string& line : results) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("race: result [1-8] racer ([0-7]) [a-z]+ (human|ai) [0-9:.]+")))
            << line;
        EXPECT_EQ(m[2] == "human", m[1] == "0") << line;
        humans += m[2] == "human" ? 1 : 0;
    }
    EXPECT_EQ(humans, 1);
    EXPECT_NE(output.find("race: lap 1/1 racer 0 blaze "), std::string::npos) << output;
    Find(output, "menu: title", Find(output, "race: done"));

    // Back in the menus the menus' own music plays (its C and G), not the
    // level's (its A), to the end of the run.
    WavData mix;
    std::string error;
    ASSERT_TRUE(ReadWav(wav, &mix, &error)) << error;
    const double last = static_cast<double>(mix.samples.size() / mix.channels) / mix.sampleRate - 1.0;
    EXPECT_GT(ToneLevel(mix, last, 261.63), 1000.0);
    EXPECT_GT(ToneLevel(mix, last, 392.0), 500.0);
    EXPECT_LT(ToneLevel(mix, last, 220.0), 100.0);
}

// Racer 0's lap time on the controller `device` of an input script
// ("remote0 nunchuk", "pad0 on", ...): it rests as `idle` says, `accept`
// passes the intros, `drive` is held from the countdown on, and `turn` in
// its place for 1.2 s in the first straight. 0 when racer 0 does not
// finish within 6,000 frames (a kart that falls in the water until it goes
// back to its grid slot drives the whole lap again, or is given its time
// once the wait for it is over; the menus after it are not run). The
// race is seed 3's: in some races the others' gadgets and bumps cost the
// straight lap as much as a turn costs the turned one.
int LapWithTurn(const std::string& device, const std::string& idle, const std::string& accept,
                const std::string& drive, const std::string& turn)
{
    TempDir work;
    const std::string input = work / "turn.input";
    {
        std::ofstream out(input);
        out << "0 " << device << " " << idle << "\n";
        for (int frame : {200, 400, 600})
            out << frame << " " << device << " " << accept << "\n" << frame + 4 << " " << device << " " << idle << "\n";
        out << "800 " << device << " " << drive << "\n1400 " << device << " " << turn << "\n1460 " << device << " "
            << drive << "\n";
    }
    const std::string output = RunRace("-car blaze -num_laps 1 --input " + input, "race", 6000, 3);
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("race: lap 1/1 racer 0 blaze ([0-9]{2}):([0-9]{2})\\.([0-9]{2})")))
        return 0;
    return std::stoi(m[1]) * 6000 + std::stoi(m[2]) * 100 + std::stoi(m[3]);
}

// Each controller racer 0 can be driven with steers with its own input: the
// remote alone by tilting it, a nunchuk by its stick (which the window's
// arrow keys push to full deflection), a classic controller by its left
// stick, a GameCube pad by its main stick. A turn either way takes the kart
// off its straight course: the lap differs clearly from the lap driven
// straight, and from the lap turned the other way.
TEST(KartRace, EachControllerSteersRacerZeroWithItsOwnStickOrTilt)
{
    struct Row {
        const char* device;
        const char* idle;   // at rest
        const char* accept; // passes an intro
        const char* drive;  // accelerates
        const char* left;   // accelerates turning left
        const char* right;
    };
    // The remote alone lies level at rest and, held sideways once its racer
    // is made, accepts with 2.
    const Row rows[] = {
        {"remote0 alone", "acc=0,0,1", "acc=0,0,1 buttons=2", "acc=0,0,1 buttons=2", "acc=0,-0.7,0.7 buttons=2",
         "acc=0,0.7,0.7 buttons=2"},
        {"remote0 nunchuk", "", "buttons=A", "buttons=A", "buttons=A stick=-1,0", "buttons=A stick=1,0"},
        {"remote0 classic", "", "buttons=A", "buttons=A", "buttons=A stick=-1,0", "buttons=A stick=1,0"},
        {"pad0 on", "", "buttons=A", "triggers=0,1", "triggers=0,1 stick=-1,0", "triggers=0,1 stick=1,0"},
    };
    constexpr int kClearly = 100; // hundredths of a second
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device);
        const int straight = LapWithTurn(row.device, row.idle, row.accept, row.drive, row.drive);
        const int left = LapWithTurn(row.device, row.idle, row.accept, row.drive, row.left);
        const int right = LapWithTurn(row.device, row.idle, row.accept, row.drive, row.right);
        if (straight == 0 || left == 0 || right == 0) {
            ADD_FAILURE() << "racer 0 does not finish: " << straight << " " << left << " " << right;
            continue;
        }
        EXPECT_GT(std::abs(left - straight), kClearly) << left << " against " << straight;
        EXPECT_GT(std::abs(right - straight), kClearly) << right << " against " << straight;
        EXPECT_GT(std::abs(left - right), kClearly) << left << " against " << right;
    }
}

// The person's race is saved after the results, and the next run on the
// same storage loads it: the profile holds the miles the first race paid.
TEST(KartRace, TheRaceIsSavedAndTheNextRunStartsWithItsMiles)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string race = "-car blaze -num_laps 1 --input " + std::string(KART_CONTENT_DIR) + "/input/race.input";
    const std::string first = RunRaceOn(work / "nand", race);
    size_t at = Find(first, "mc_autoload: created");
    at = Find(first, "frontend: profile 0 miles 0\n", at);
    at = Find(first, "race: result 1 ", at);
    Find(first, "mc_autosave: saved", at);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, std::regex("Miles: racer 0 .* = ([0-9]+)\n"))) << first;
    ASSERT_NE(m[1], "0");

    const std::string second = RunRaceOn(work / "nand", race);
    at = Find(second, "mc_autoload: loaded");
    Find(second, "frontend: profile 0 miles " + m[1].str() + "\n", at);
}

// The tutorial mission played on one storage, first by a person, then by
// the computer racers alone. The person's grade and score go into the
// mission's record of the saved profile, unlocked and no longer just
// unlocked, with the awards of that first session; the second run loads the
// profile and saves it again with that record (its own grade is no
// person's); each run counts one game and one mission, and the time played
// grows by the racing of each run: up to the person's finish, which ends
// the mission, and then up to the last computer racer's.
TEST(KartRace, AMissionsGradeAwardsAndTimePlayedAreSavedForTheNextRun)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string person = "-car blaze --input " + std::string(KART_CONTENT_DIR) + "/input/race.input ";
    const std::regex graded("mission: mission_first_steps rank ([A-E]+) score ([0-9]+)\n");
    const std::regex result("race: result [1-8] racer [0-7] [a-z]+ (human|ai) ([0-9]{2}):([0-9]{2})\\.([0-9]{2})");
    const std::regex totals(", time played ([0-9]+) steps, games ([0-9]+), races 0, missions ([0-9]+)\n");
    std::string record;
    uint32_t raced = 0; // hundredths of a second
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const std::string output = RunRaceOn(
            work / "nand", (run == 1 ? person : std::string()) + "-track mission_first_steps -autotest 1", "mission_mode");
        Find(output, run == 1 ? "mc_autoload: created" : "mc_autoload: loaded");
        uint32_t racing = 0;
        for (const std::string& line : Lines(output, std::regex("race: result .*"))) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, result)) << line;
            const auto time = static_cast<uint32_t>(std::stoi(m[2]) * 6000 + std::stoi(m[3]) * 100 + std::stoi(m[4]));
            racing = run == 1 ? (m[1] == "human" ? time : racing) : std::max(racing, time);
        }
        ASSERT_NE(racing, 0u) << output;
        raced += racing;
        Find(output, "mc_autosave: saved", Find(output, "Miles: racer 0"));
        EXPECT_LT(output.find("mc_autosave: saved"), Find(output, "race: done")) << "saved before the run ends";

        const std::string report = SaveReport(work / "nand");
        if (run == 1) {
            std::smatch grade;
            ASSERT_TRUE(std::regex_search(output, grade, graded)) << output;
            char line[96];
            std::snprintf(line, sizeof line, "  mission 0x%08x: rank %s score %s unlocked\n", Hash("mission_first_steps"),
                          grade[1].str().c_str(), grade[2].str().c_str());
            record = line;
        }
        Find(report, record);
        std::smatch counts;
        ASSERT_TRUE(std::regex_search(report, counts, totals)) << report;
        EXPECT_EQ(counts[2], std::to_string(run));
        EXPECT_EQ(counts[3], std::to_string(run));
        // 50 steps a second: a step is two hundredths.
        EXPECT_NEAR(std::stoi(counts[1]) * 2.0, raced, 2.0 * run) << report;
        // Every award of the run is in the profile's saved record.
        std::smatch held;
        ASSERT_TRUE(std::regex_search(report, held, std::regex("  achievements:([ 0-9]+)\n"))) << report;
        const std::string heldList = held[1].str() + " ";
        int awards = 0;
        for (const std::string& line : Lines(output, std::regex("Achievement awarded: [0-9]+"))) {
            EXPECT_NE(heldList.find(" " + line.substr(line.rfind(' ') + 1) + " "), std::string::npos) << line;
            ++awards;
        }
        if (run == 1) {
            EXPECT_GT(awards, 0) << output;
        }
    }
}

// The tutorial mission played from the command line: the missions are
// registered, the HUD script shows racer 0's eight requested elements (the
// four every mission shows, then the tutorial's), every HUD native is
// there, and racer 0's grade is printed, the same again from the same seed.
TEST(KartRace, TheTutorialMissionShowsItsHudAndGradesRacerZero)
{
    const std::string output = RunRace("-track mission_first_steps -autotest 1", "mission_mode");
    Find(output, "frontend: 49 missions");
    EXPECT_EQ(output.find("not available"), std::string::npos) << output;

    std::vector<std::string> elements;
    for (const std::string& line : Lines(output, std::regex("hud: element .*"))) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("hud: element ([0-9]+) racer 0"))) << line;
        elements.push_back(m[1]);
    }
    std::vector<std::string> expected;
    for (uint32_t hash : {0x00B8DC5Cu, 0x0421D308u, 0x378360DEu, 0x63C3B7CFu, // every mission's
                          0x63C3B7CFu, 0x45A5B947u, 0xD476FF25u, 0x933756A7u}) // the tutorial's
        expected.push_back(std::to_string(hash));
    EXPECT_EQ(elements, expected);

    const std::regex missionLine("mission: mission_first_steps rank (AAA|AA|A|B|C|D|E) score [0-9]+");
    const std::vector<std::string> graded = Lines(output, missionLine);
    ASSERT_EQ(graded.size(), 1u) << output;
    EXPECT_EQ(Lines(RunRace("-track mission_first_steps -autotest 1", "mission_mode"), missionLine), graded);
}

// The zone missions hear the racers on their pads: in king of the hill a
// racer parked alone captures the zone; in musical parking all but one
// racer park when the music stops, and the one left is knocked out. The
// sample races racer 0 against the one computer racer its set-up names;
// which of them finds the open pad first is the luck of the draws: in the
// run from seed 2 the computer racer does, and racer 0 is out.
TEST(KartRace, TheSampleZoneMissionsHearTheRacersOnTheirPads)
{
    const std::string hill = RunRace("-track Mission_KingOfTheHill -autotest 1", "mission_mode");
    Find(hill, "hud: instruction " + std::to_string(Hash("ZONE_CAPTURED")) + " racer 100\n");
    const std::string parking = RunRace("-track mission_musical_parking -autotest 1 -seed 2", "mission_mode");
    Find(parking, "SENDING MSG_RACE_ELIMINATED");
    Find(parking, "mission: mission_musical_parking rank E score 0\n");
    const std::vector<std::string> results = Lines(parking, std::regex("race: result [0-9]+ racer .*"));
    ASSERT_EQ(results.size(), 2u) << parking;
    EXPECT_NE(results[0].find("racer 1 marla ai"), std::string::npos) << results[0];
}

// The harbour sprint with a person's racer (handed to the computer on the
// grid): the racers finish at its end flag, each listed with the race time
// of its arrival, not of its start-line crossing, so in arrival order; the
// person's grade is its place (the leader of eight scores 7).
TEST(KartRace, TheSprintListsItsFinishersByTheirArrivalTimes)
{
    const std::string output = RunRace("-track mission_harbour_sprint -autotest 1 -car blaze --input " +
                                           std::string(KART_CONTENT_DIR) + "/input/race.input",
                                       "mission_mode");
    const std::regex result("race: result ([1-8]) racer [0-7] [a-z]+ (human|ai) ([0-9]{2}):([0-9]{2})\\.([0-9]{2})");
    std::vector<int> times; // hundredths of a second, by place
    int personPlace = 0;
    for (const std::string& line : Lines(output, std::regex("race: result .*"))) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, result)) << line;
        times.push_back(std::stoi(m[3]) * 6000 + std::stoi(m[4]) * 100 + std::stoi(m[5]));
        if (m[2] == "human")
            personPlace = std::stoi(m[1]);
    }
    ASSERT_EQ(times.size(), 8u) << output;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << output;
    EXPECT_GT(times.front(), 500) << "the first arrives well after the start:\n" << output;
    ASSERT_NE(personPlace, 0) << output;
    Find(output, "mission: mission_harbour_sprint rank ");
    std::smatch graded;
    ASSERT_TRUE(std::regex_search(output, graded, std::regex("mission: mission_harbour_sprint rank [A-E]+ score ([0-9]+)")));
    EXPECT_EQ(std::stoi(graded[1]), 8 - personPlace) << output;
}

} // namespace
