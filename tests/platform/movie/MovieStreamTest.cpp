#include <gtest/gtest.h>

#include <algorithm>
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

// A movie of `width` x `height` pictures of noise (every block coded), no
// sound.
std::vector<uint8_t> NoisyMovie(uint32_t width, uint32_t height)
{
    MovieFormat format;
    format.width = width;
    format.height = height;
    std::vector<std::vector<uint8_t>> frames;
    uint32_t seed = 7;
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> picture(size_t{width} * height * 3);
        for (uint8_t& c : picture) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<uint8_t>(seed >> 24);
        }
        frames.push_back(picture);
    }
    return WriteMovie(format, frames, {});
}

// The file with its picture header stating a frame `blocksWide` macroblocks
// (of 16 pixels) wide, the picture as wide, and its page's checksum made
// again: a header a tool wrote wrong, not bytes damaged on the way.
std::vector<uint8_t> StatingWidth(std::vector<uint8_t> file, uint16_t blocksWide)
{
    const uint8_t tag[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    const auto header = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag)) - file.begin();
    const uint32_t pixels = blocksWide * 16u;
    file[header + 10] = static_cast<uint8_t>(blocksWide >> 8);
    file[header + 11] = static_cast<uint8_t>(blocksWide);
    file[header + 14] = static_cast<uint8_t>(pixels >> 16);
    file[header + 15] = static_cast<uint8_t>(pixels >> 8);
    file[header + 16] = static_cast<uint8_t>(pixels);
    for (size_t at = 0; at < file.size();) {
        const size_t segments = file[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += file[at + 27 + i];
        ogg_page page{file.data() + at, static_cast<long>(27 + segments), file.data() + at + 27 + segments,
                      static_cast<long>(body)};
        if (static_cast<size_t>(header) >= at && static_cast<size_t>(header) < at + 27 + segments + body)
            ogg_page_checksum_set(&page);
        at += 27 + segments + body;
    }
    return file;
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
    // The noise, stated as coded, plays whole.
    const Decoded noise = Decode(StatingWidth(NoisyMovie(64, 48), 4), 4096);
    EXPECT_EQ(noise.last, Step::kEnd) << noise.error;
    EXPECT_EQ(noise.indexes.size(), 3u);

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
        // Pictures coded at 64 x 48 decode without a complaint into garbage
        // at another stated size.
        {"a stated frame narrower than its pictures", StatingWidth(NoisyMovie(64, 48), 2),
         "damaged: its pictures are not coded at the frame size its headers state"},
        {"a stated frame wider than its pictures", StatingWidth(NoisyMovie(64, 48), 8),
         "damaged: its pictures are not coded at the frame size its headers state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(c.bytes, 4096);
        EXPECT_EQ(d.last, Step::kError);
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << d.error;
    }
}

} // namespace
