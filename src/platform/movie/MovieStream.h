#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cstdint>

#include "platform/movie/MovieFramePool.h"
#include "platform/movie/MoviePcmQueue.h"

// The movie player kit's file format: an Ogg stream of Theora pictures and,
// optionally, Vorbis sound, decoded through libtheora, libvorbis and libogg.
// The file is fed in pieces as it is read; decoding fills a frame pool and a
// sound queue as far as they have room. A file that is several such streams
// one after another (a loop fed again from its start) plays them in turn,
// each beginning where the longer of the last one's pictures and sound ended
// (the sound padded with silence up to there); every stream must have the
// first one's picture size and sound format.
//
// What it refuses, with a reason (Error), is anything it cannot play in full:
// bytes that are not Ogg pages, a page missing from a stream, headers it does
// not know, pictures larger than kMaxWidth x kMaxHeight or not in 4 x 4
// tiles, a frame rate outside 1 to 120 a second, sound of more than six
// channels or outside 8 to 48 kHz, packets the codecs refuse, a sample that
// is not a finite number, and a file that ends before its streams do. Memory
// is bounded by the file's pages: the codecs' own and one held page.
//
// Not locked: the player guards it.
class MovieStream {
public:
    static constexpr uint32_t kMaxWidth = 1024;
    static constexpr uint32_t kMaxHeight = 1024;
    static constexpr uint32_t kMaxChannels = MoviePcmQueue::kMaxChannels;
    static constexpr int64_t kMicroseconds = 1000000; // the times' unit, a second

    enum class Step {
        kIdle,     // nothing more until the pool or the queue has room, or they are attached
        kNeedData, // a stream wanted needs more of the file
        kEnd,      // all of it decoded
        kError,
    };

    struct Info {
        MovieFramePool::Layout picture;
        uint32_t fpsNumerator = 0; // frames a second, as a fraction
        uint32_t fpsDenominator = 1;
        uint32_t channels = 0; // 0: no sound
        uint32_t rate = 0;     // samples a second
    };

    MovieStream();
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // Back to the start of a new file.
    void Reset();
    // The file's next bytes; false (an error) when there is no memory for them.
    bool Feed(const uint8_t* data, uint32_t size);
    // The file has no more bytes.
    void EndOfData();
    // Bytes fed that no page has taken yet.
    uint32_t Pending() const;

    // Decodes into the pool and the queue (null when the movie has no sound)
    // until one of the steps' conditions holds.
    Step Decode(MovieFramePool& frames, MoviePcmQueue* sound);

    // The first stream's headers have been read.
    bool HasInfo() const { return m_hasInfo; }
    const Info& GetInfo() const { return m_info; }
    // Why it stopped with kError.
    const char* Error() const { return m_error; }
    // Where what was decoded so far ends, in microseconds: the later of the
    // last picture's end and the sound's.
    int64_t EndTime() const;
    uint32_t FramesDecoded() const { return m_framesDecoded; }
    // The current stream's sound has been decoded whole (or there is none).
    bool IsSoundDone() const { return m_info.channels == 0 || m_audio.done || m_phase == Phase::kEnded; }

private:
    struct Track {
        ogg_stream_state stream;
        bool open = false;
        int serial = 0;
        int headers = 0;
        bool done = false; // no packet will come in this stream
    };
    enum class Phase { kHeaders, kData, kEnded, kFailed };
    enum class Got { kSome, kNone, kFailed };

    Step Fail(const char* reason);
    void ClearStream();
    // One page of the file into its track; kNone when the file has no whole
    // page yet.
    Got TakePage();
    Got Route(ogg_page& page);
    Got ReadHeaders();
    Got StartData(MovieFramePool::Layout* layout);
    // The track's next packet; kNone without one, the track then done when
    // it will give no more (its last page came, or the next stream began).
    Got TakePacket(Track& track, ogg_packet* packet, const char* missing);
    Got NextFrame(MovieFramePool& frames);
    Got NextSound(MoviePcmQueue& sound);
    // The stream that follows in the file begins: the last one ends here.
    void StartNextStream();
    int64_t FrameTime(uint32_t index) const;
    int64_t SoundEnd() const;
    Track* TrackOf(int serial);

    Phase m_phase = Phase::kHeaders;
    ogg_sync_state m_sync;
    bool m_endOfData = false;
    bool m_dataPageSeen = false; // every stream's first page has come

    Track m_video;
    th_info m_theoraInfo;
    th_comment m_theoraComment;
    th_setup_info* m_setup = nullptr;
    th_dec_ctx* m_decoder = nullptr;

    Track m_audio;
    vorbis_info m_vorbisInfo;
    vorbis_comment m_vorbisComment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    bool m_synthesis = false;

    bool m_hasInfo = false;
    Info m_info;
    const char* m_error = "";

    // Where the current stream began, and what it has given.
    int64_t m_streamStart = 0;
    uint32_t m_streamFrames = 0;
    uint64_t m_streamSamples = 0;
    uint64_t m_silenceOwed = 0;
    uint32_t m_framesDecoded = 0;

    // The first page of the stream that follows, held until this one's
    // packets are decoded (the sync's own copy moves as the file is fed).
    static constexpr uint32_t kMaxPage = 27 + 255 + 255 * 255;
    bool m_pageHeld = false;
    uint32_t m_heldHeader = 0;
    uint32_t m_heldBody = 0;
    uint8_t m_heldPage[kMaxPage];
};
