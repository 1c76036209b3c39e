// Feeds arbitrary bytes to the movie player kit's stream, in pieces whose
// size the first byte picks, taking the frames and the sound out as the
// player does: whatever it decodes keeps to its picture size and the
// frames' times never go back; a refusal names its reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DebugChannels.h"
#include "platform/movie/MovieStream.h"
#include "platform/movie/MovieTiles.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint32_t kSoundRoom = 2048;

// A trap ends the process at once, so the fuzzer records the input as a crash, and unlike assert
// it does not depend on NDEBUG.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size < 1 || size > kMaxInput)
        return 0;
    // Sizes run from 1 byte for a first byte of 0, through 961 for 15, to 16321 for 255, so
    // headers and payloads get split at many places.
    const size_t piece = size_t{data[0]} * 64 + 1;
    ++data;
    --size;
    MovieStream stream;
    MovieFramePool frames;
    MoviePcmQueue sound;
    std::vector<uint8_t> frameMemory;
    std::vector<int16_t> soundMemory;
    std::vector<uint8_t> tiles;
    std::vector<int16_t> out[MoviePcmQueue::kMaxChannels];
    size_t fed = 0;
    // Below 0, so a first frame at time 0 passes the order check.
    int64_t lastTime = -1;
    // Bounds the work for one input, since a turn feeds at most one piece and some feed nothing.
    for (int turn = 0; turn < 200000; ++turn) {
        const MovieStream::Step step = stream.Decode(frames, &sound);
        if (step == MovieStream::Step::kError) {
            Check(stream.Error()[0] != '\0');
            break;
        }
        if (step == MovieStream::Step::kEnd)
            break;
        // The picture size is known only after some decoding, so the first calls run with no pool
        // attached. Once it is known the memory is sized, and Decode is asked again. Attaching
        // happens once, so the vectors are not resized while the pool and queue point into them.
        if (stream.HasInfo() && !frames.IsAttached()) {
            const MovieStream::Info& info = stream.GetInfo();
            Check(info.picture.width >= 4 && info.picture.width <= MovieStream::kMaxWidth &&
                  info.picture.width % 4 == 0 && info.picture.height % 4 == 0 &&
                  info.picture.height <= MovieStream::kMaxHeight && info.channels <= MovieStream::kMaxChannels);
            frameMemory.resize(MovieFramePool::BytesFor(info.picture, 2));
            frames.Attach(frameMemory.data(), info.picture, 2);
            if (info.channels != 0) {
                // BytesFor counts bytes and the vector holds 16-bit samples, hence the half.
                soundMemory.resize(MoviePcmQueue::BytesFor(info.channels, kSoundRoom) / 2);
                sound.Attach(soundMemory.data(), info.channels, kSoundRoom);
            }
            continue;
        }
        if (step == MovieStream::Step::kNeedData) {
            if (fed == size) {
                stream.EndOfData();
            } else {
                const size_t n = std::min(piece, size - fed);
                if (!stream.Feed(data + fed, static_cast<uint32_t>(n)))
                    break;
                fed += n;
            }
            continue;
        }
        // Emptying the pool gives the next Decode both frames to fill again. Equal times are
        // allowed; a step back is not.
        while (!frames.IsEmpty()) {
            const MovieFramePool::Layout& layout = frames.GetLayout();
            Check(frames.Front().time >= lastTime);
            lastTime = frames.Front().time;
            tiles.resize(size_t{layout.width} * layout.height * 4);
            WriteMovieTiles(frames.Front(), layout, tiles.data());
            frames.Pop();
        }
        // A movie without sound leaves the queue unattached. Reading kSoundRoom samples, the room
        // the queue was given, makes space for more.
        if (sound.IsAttached()) {
            int16_t* buffers[MoviePcmQueue::kMaxChannels] = {};
            for (uint32_t c = 0; c < sound.Channels(); ++c) {
                out[c].resize(kSoundRoom);
                buffers[c] = out[c].data();
            }
            sound.Read(buffers, kSoundRoom);
        }
    }
    return 0;
}
