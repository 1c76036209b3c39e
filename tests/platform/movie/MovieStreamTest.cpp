#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MovieWriter.h"
#include "platform/movie/MovieStream.h"
#include "platform/movie/MovieTiles.h"

namespace {

using Step = MovieStream::Step;

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kColours[] = {{220, 40, 40}, {40, 200, 60}, {30, 60, 220}, {240, 240, 240}, {16, 16, 16}, {200, 180, 30}};
constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 16;
constexpr uint32_t kRate = 32000;
constexpr uint32_t kSoundSamples = 12800; // 0.4 s, as long as the six pictures at 15 a second

// Six pictures of the colours above, and stereo sound: the left channel a
// steady positive level, the right a negative one.
std::vector<uint8_t> SmallMovie(uint32_t width = kWidth, uint32_t height = kHeight, uint32_t fps = 15,
                                uint32_t samples = kSoundSamples)
{
    MovieFormat format;
    format.width = width;
    format.height = height;
    format.fpsNumerator = fps;
    format.channels = 2;
    format.rate = kRate;
    std::vector<std::vector<uint8_t>> frames;
    for (const Colour& c : kColours)
        frames.push_back(FlatPicture(width, height, c.r, c.g, c.b));
    std::vector<int16_t> sound;
    for (uint32_t i = 0; i < samples; ++i) {
        sound.push_back(8000);
        sound.push_back(-8000);
    }
    return WriteMovie(format, frames, sound);
}

struct Decoded {
    Step last = Step::kIdle;
    std::string error;
    std::vector<int32_t> indexes;
    std::vector<int64_t> times;
    std::vector<Colour> colours; // the middle pixel's
    uint64_t samples = 0;
    int64_t left = 0; // the sums of each channel's samples
    int64_t right = 0;
    int64_t endTime = 0;
};

// Decodes `file` fed `piece` bytes at a time (`passes` times over: a loop),
// taking the frames and the sound out as a player would.
Decoded Decode(const std::vector<uint8_t>& file, size_t piece, int passes = 1)
{
    MovieStream stream;
    MovieFramePool frames;
    MoviePcmQueue sound;
    std::vector<uint8_t> frameMemory;
    std::vector<int16_t> soundMemory;
    std::vector<uint8_t> tiles;
    Decoded out;
    size_t fed = 0;
    int pass = 0;
    for (int turn = 0; turn < 100000; ++turn) {
        const Step step = stream.Decode(frames, &sound);
        out.last = step;
        if (stream.HasInfo() && !frames.IsAttached()) {
            const MovieStream::Info& info = stream.GetInfo();
            frameMemory.resize(MovieFramePool::BytesFor(info.picture, 2));
            frames.Attach(frameMemory.data(), info.picture, 2);
            if (info.channels != 0) {
                soundMemory.resize(MoviePcmQueue::BytesFor(info.channels, 4096) / 2);
                sound.Attach(soundMemory.data(), info.channels, 4096);
            }
            continue;
        }
        if (step == Step::kNeedData) {
            if (fed == file.size() && pass + 1 < passes) {
                fed = 0;
                ++pass;
            }
            if (fed == file.size()) {
                stream.EndOfData();
            } else {
                const size_t n = std::min(piece, file.size() - fed);
                EXPECT_TRUE(stream.Feed(file.data() + fed, static_cast<uint32_t>(n)));
                fed += n;
            }
            continue;
        }
        while (!frames.IsEmpty()) {
            const MovieFramePool::Frame& frame = frames.Front();
            const MovieFramePool::Layout& layout = frames.GetLayout();
            tiles.assign(size_t{layout.width} * layout.height * 4, 0);
            WriteMovieTiles(frame, layout, tiles.data());
            // The texel at (width / 2, height / 2) in the 4 x 4 tiles.
            const uint32_t x = layout.width / 2;
            const uint32_t y = layout.height / 2;
            const uint8_t* tile = tiles.data() + ((y / 4) * (layout.width / 4) + x / 4) * 64;
            const uint32_t i = (y % 4) * 4 + x % 4;
            out.colours.push_back({tile[2 * i + 1], tile[32 + 2 * i], tile[32 + 2 * i + 1]});
            out.indexes.push_back(frame.index);
            out.times.push_back(frame.time);
            frames.Pop();
        }
        if (sound.IsAttached()) {
            std::vector<int16_t> left(4096), right(4096);
            int16_t* channels[2] = {left.data(), right.data()};
            const uint32_t n = sound.Read(channels, 4096);
            for (uint32_t s = 0; s < n; ++s) {
                out.left += left[s];
                out.right += right[s];
            }
            out.samples += n;
        }
        if (step == Step::kEnd || step == Step::kError)
            break;
    }
    out.error = stream.Error();
    out.endTime = stream.EndTime();
    return out;
}

// Each picture in order, at its time and colour (within the codec's loss),
// the sound's two channels whole, and the end: alike however the file
// arrives.
TEST(MovieStream, DecodesThePicturesInOrderAndTheSoundToTheEndHoweverTheFileArrives)
{
    const std::vector<uint8_t> file = SmallMovie();
    ASSERT_FALSE(file.empty());
    for (const size_t piece : {file.size(), size_t{1000}, size_t{7}}) {
        SCOPED_TRACE(piece);
        const Decoded d = Decode(file, piece);
        ASSERT_EQ(d.last, Step::kEnd) << d.error;
        ASSERT_EQ(d.indexes.size(), std::size(kColours));
        for (size_t i = 0; i < d.indexes.size(); ++i) {
            EXPECT_EQ(d.indexes[i], static_cast<int32_t>(i));
            EXPECT_EQ(d.times[i], static_cast<int64_t>(i) * 1000000 / 15);
            EXPECT_NEAR(d.colours[i].r, kColours[i].r, 12) << i;
            EXPECT_NEAR(d.colours[i].g, kColours[i].g, 12) << i;
            EXPECT_NEAR(d.colours[i].b, kColours[i].b, 12) << i;
        }
        // Vorbis gives whole blocks: at most one more than was written.
        EXPECT_GE(d.samples, kSoundSamples);
        EXPECT_LE(d.samples, kSoundSamples + 2048);
        EXPECT_NEAR(static_cast<double>(d.left) / kSoundSamples, 8000.0, 800.0);
        EXPECT_NEAR(static_cast<double>(d.right) / kSoundSamples, -8000.0, 800.0);
        EXPECT_EQ(d.endTime, static_cast<int64_t>(d.samples * 1000000 / kRate));
    }
}

// The file fed again (a loop) plays again after the first pass's end: its
// pictures numbered on, timed from where the longer of the pictures and the
// sound ended (here the pictures, 0.4 s against 0.3), the sound padded with
// silence up to there.
TEST(MovieStream, AFileFedAgainPlaysOnFromTheEndOfTheFirstPass)
{
    const std::vector<uint8_t> file = SmallMovie(kWidth, kHeight, 15, 9600);
    const Decoded once = Decode(file, file.size());
    ASSERT_EQ(once.samples, 9600u);
    ASSERT_EQ(once.endTime, 400000);
    const Decoded twice = Decode(file, 1000, 2);
    ASSERT_EQ(twice.last, Step::kEnd) << twice.error;
    const size_t n = std::size(kColours);
    ASSERT_EQ(twice.indexes.size(), 2 * n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(twice.indexes[n + i], static_cast<int32_t>(n + i));
        EXPECT_EQ(twice.times[n + i], 400000 + static_cast<int64_t>(i) * 1000000 / 15);
        EXPECT_NEAR(twice.colours[n + i].r, kColours[i].r, 12) << i;
    }
    EXPECT_EQ(twice.samples, 2 * 9600u + 3200u) << "a tenth of a second of silence between the passes";
    EXPECT_EQ(twice.endTime, 800000);
    EXPECT_NEAR(static_cast<double>(twice.left) / (2 * 9600), 8000.0, 800.0);
}

// What cannot be played whole is refused with its reason, whatever was
// decoded before it.
TEST(MovieStream, RefusesWhatItCannotPlayWhole)
{
    const std::vector<uint8_t> file = SmallMovie();
    std::vector<uint8_t> flipped = file;
    flipped[flipped.size() / 2] ^= 0x40;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "cut short: it ends before its pictures begin"},
        {"not Ogg", std::vector<uint8_t>(300, 'x'), "not a movie: it does not begin with an Ogg page"},
        {"cut in its headers", std::vector<uint8_t>(file.begin(), file.begin() + 60), "cut short"},
        {"cut in half", std::vector<uint8_t>(file.begin(), file.begin() + file.size() / 2), "cut short"},
        {"its last byte missing", std::vector<uint8_t>(file.begin(), file.end() - 1), "cut short"},
        {"a byte changed", flipped, "damaged"},
        {"pictures too large", SmallMovie(1040, 16), "larger than this player plays"},
        {"too many frames a second", SmallMovie(kWidth, kHeight, 200), "frame rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(c.bytes, 4096);
        EXPECT_EQ(d.last, Step::kError);
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << d.error;
    }
}

} // namespace
