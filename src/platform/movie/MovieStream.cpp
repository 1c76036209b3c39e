/*
 * Turns the bytes of an Ogg file, fed in pieces of any size, into Theora pictures in a frame pool
 * and Vorbis sound in a sample queue. Decode drives it all: TakePage cuts pages from m_sync, Route
 * hands them to their tracks, ReadHeaders and StartData ready the decoders, and NextFrame and
 * NextSound then decode packet by packet. Streams that follow one another in the file share one
 * timeline, on which m_streamStart is where the current one begins. A failure lasts until Reset,
 * and the first reason given is the one kept.
 */
#include "platform/movie/MovieStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMaxFps = 120;
// Capping the denominator keeps the frame rate test in 32 bits: 120 x 1000000 is 120000000.
constexpr uint32_t kMaxFpsDenominator = 1000000;
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 48000;
// Theora and Vorbis streams each open with three header packets.
constexpr int kHeaderPackets = 3;
// A stream's pages wait while the other stream's are looked for; a file
// whose pictures and sound lie further apart than this is refused rather
// than held in memory.
constexpr long kMaxWaitingBytes = 8 << 20;

bool IsTheoraHeader(const ogg_packet& packet)
{
    // The length is tested first, so a short packet is not read past its end. 0x80 marks the first
    // of Theora's three headers; the other two have other type bytes.
    return packet.bytes >= 7 && packet.packet[0] == 0x80 && std::memcmp(packet.packet + 1, "theora", 6) == 0;
}

// The picture `bytes` decode to on a decoder of their own (a key frame needs
// no other), its planes' rows one after another; false when Theora refuses
// them.
bool DecodeAlone(const th_info& info, const th_setup_info* setup, const ogg_packet& packet,
                 const std::vector<unsigned char>& bytes, std::vector<unsigned char>* picture)
{
    th_dec_ctx* decoder = th_decode_alloc(&info, setup);
    if (decoder == nullptr)
        return false;
    ogg_packet copy = packet;
    copy.packet = const_cast<unsigned char*>(bytes.data());
    copy.bytes = static_cast<long>(bytes.size());
    th_ycbcr_buffer image;
    const bool decoded = th_decode_packetin(decoder, &copy, nullptr) == 0 && th_decode_ycbcr_out(decoder, image) == 0;
    picture->clear();
    // Rows are copied without the padding between them, so comparing two results compares picture
    // bytes alone. When decoding failed, `image` is not read and the result stays empty.
    for (int p = 0; decoded && p < 3; ++p)
        for (int y = 0; y < image[p].height; ++y)
            picture->insert(picture->end(), image[p].data + y * image[p].stride,
                            image[p].data + y * image[p].stride + image[p].width);
    th_decode_free(decoder);
    return decoded;
}

// Whether a stream's first picture is coded at the frame size its headers
// state. Coded for another size it decodes without a complaint into
// garbage, so the decoder's reading tells: at the stated size it reads the
// packet to its end and no further. Bytes after the end must change nothing
// (a larger stated size reads on into them), and the last quarter changed two
// ways must change the picture (a smaller one never reaches it).
bool CodedAtTheStatedSize(const th_info& info, const th_setup_info* setup, const ogg_packet& packet)
{
    std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
    std::vector<unsigned char> stated;
    std::vector<unsigned char> other;
    // A packet under 8 bytes or one that is not a key frame cannot be judged here, as a key frame
    // alone decodes without earlier pictures.
    if (bytes.size() < 8 || th_packet_iskeyframe(const_cast<ogg_packet*>(&packet)) != 1 ||
        !DecodeAlone(info, setup, packet, bytes, &stated))
        return true; // nothing to compare with: the decoding's own checks decide
    bytes.insert(bytes.end(), 64, 0xA5);
    if (!DecodeAlone(info, setup, packet, bytes, &other) || other != stated)
        return false;
    bytes.resize(static_cast<size_t>(packet.bytes));
    // Of 1000 bytes, the last 250 (750 to 999) are overwritten.
    const size_t lastQuarter = bytes.size() - bytes.size() / 4;
    // Two fills are needed because one may match what is there already: a tail of zeros filled
    // with 0x00 gives the same picture though the decoder did read it. A refusal by Theora also
    // counts as a change.
    for (const unsigned char fill : {0x00, 0xFF}) {
        std::fill(bytes.begin() + static_cast<long>(lastQuarter), bytes.end(), fill);
        if (!DecodeAlone(info, setup, packet, bytes, &other) || other != stated)
            return true;
    }
    return false;
}

} // namespace

MovieStream::MovieStream()
{
    ogg_sync_init(&m_sync);
    th_info_init(&m_theoraInfo);
    th_comment_init(&m_theoraComment);
    vorbis_info_init(&m_vorbisInfo);
    vorbis_comment_init(&m_vorbisComment);
}

MovieStream::~MovieStream()
{
    // ClearStream leaves the info and comment structs initialised anew, so they are cleared once
    // more below.
    ClearStream();
    th_info_clear(&m_theoraInfo);
    th_comment_clear(&m_theoraComment);
    vorbis_comment_clear(&m_vorbisComment);
    vorbis_info_clear(&m_vorbisInfo);
    ogg_sync_clear(&m_sync);
}

// Frees what belongs to one stream of the file and leaves it ready for the next one's headers.
// m_sync, m_info, the timeline and the silence owed are kept, because StartNextStream calls this
// in the middle of a file; Reset clears those itself.
void MovieStream::ClearStream()
{
    if (m_decoder != nullptr)
        th_decode_free(m_decoder);
    m_decoder = nullptr;
    if (m_setup != nullptr)
        th_setup_free(m_setup);
    m_setup = nullptr;
    th_info_clear(&m_theoraInfo);
    th_info_init(&m_theoraInfo);
    th_comment_clear(&m_theoraComment);
    th_comment_init(&m_theoraComment);
    // The block and synthesis state go before m_vorbisInfo, which the synthesis state points to.
    // m_synthesis tells whether they were ever initialised.
    if (m_synthesis) {
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        m_synthesis = false;
    }
    vorbis_comment_clear(&m_vorbisComment);
    vorbis_info_clear(&m_vorbisInfo);
    vorbis_info_init(&m_vorbisInfo);
    vorbis_comment_init(&m_vorbisComment);
    for (Track* track : {&m_video, &m_audio}) {
        if (track->open)
            ogg_stream_clear(&track->stream);
        *track = Track{};
    }
    m_dataPageSeen = false;
}

void MovieStream::Reset()
{
    ClearStream();
    ogg_sync_reset(&m_sync);
    m_phase = Phase::kHeaders;
    m_endOfData = false;
    m_hasInfo = false;
    m_info = Info{};
    m_error = "";
    m_streamStart = 0;
    m_streamFrames = 0;
    m_streamSamples = 0;
    m_silenceOwed = 0;
    m_framesDecoded = 0;
    m_pageHeld = false;
}

bool MovieStream::Feed(const uint8_t* data, uint32_t size)
{
    if (size == 0)
        return true;
    // libogg lends room for `size` bytes at the end of its buffer, and they count only once
    // ogg_sync_wrote is told of them. The bytes are copied, so the caller may reuse `data` on
    // return.
    char* buffer = ogg_sync_buffer(&m_sync, static_cast<long>(size));
    if (buffer == nullptr) {
        Fail("no memory to read it into");
        return false;
    }
    std::memcpy(buffer, data, size);
    ogg_sync_wrote(&m_sync, static_cast<long>(size));
    return true;
}

// Decodes nothing: it only changes how Decode reads a lack of bytes, from kNeedData to the end of
// the movie or to a file cut short.
void MovieStream::EndOfData() { m_endOfData = true; }

// Bytes fed that no page has been cut from yet. A held page was copied out, so it is not among
// them.
uint32_t MovieStream::Pending() const { return static_cast<uint32_t>(m_sync.fill - m_sync.returned); }

// Only the first reason is kept, since later ones would follow from it. Returning kError lets
// Decode fail and return in one statement.
MovieStream::Step MovieStream::Fail(const char* reason)
{
    if (m_phase != Phase::kFailed) {
        m_error = reason;
        m_phase = Phase::kFailed;
    }
    return Step::kError;
}

MovieStream::Track* MovieStream::TrackOf(int serial)
{
    for (Track* track : {&m_video, &m_audio})
        if (track->open && track->serial == serial)
            return track;
    return nullptr;
}

MovieStream::Got MovieStream::TakePage()
{
    // While the next stream's first page is held, the pages behind it belong to that stream and
    // must stay in m_sync until StartNextStream has made its tracks.
    if (m_pageHeld)
        return Got::kNone;
    ogg_page page;
    const int taken = ogg_sync_pageout(&m_sync, &page);
    if (taken == 0)
        return Got::kNone;
    // libogg reports a negative result when it had to skip bytes to find a page. Once a Theora
    // stream is known the file counts as a damaged movie, before that as no movie at all.
    if (taken < 0) {
        Fail(m_hasInfo || m_video.open ? "damaged: bytes between its pages are not Ogg pages"
                                       : "not a movie: it does not begin with an Ogg page");
        return Got::kFailed;
    }
    return Route(page);
}

MovieStream::Got MovieStream::Route(ogg_page& page)
{
    const int serial = ogg_page_serialno(&page);
    // Ogg puts the first pages of all streams that run side by side before any of their data. A
    // beginning page after data therefore opens the next stream in the file.
    if (ogg_page_bos(&page) != 0 && (m_phase != Phase::kHeaders || m_dataPageSeen)) {
        // The next stream of the file: it waits for this one to be decoded.
        m_heldHeader = static_cast<uint32_t>(page.header_len);
        m_heldBody = static_cast<uint32_t>(page.body_len);
        // The page points into m_sync's buffer, which later feeding can move or overwrite, so it
        // is copied, header and body end to end.
        std::memcpy(m_heldPage, page.header, m_heldHeader);
        std::memcpy(m_heldPage + m_heldHeader, page.body, m_heldBody);
        m_pageHeld = true;
        return Got::kSome;
    }
    if (ogg_page_bos(&page) != 0) {
        if (TrackOf(serial) != nullptr) {
            Fail("damaged: a stream begins twice");
            return Got::kFailed;
        }
        ogg_stream_state stream;
        ogg_stream_init(&stream, serial);
        ogg_packet packet;
        Track* track = nullptr;
        // The packet is only peeked at, so it stays in the stream and ReadHeaders takes it as the
        // first of the three headers. A second Theora or Vorbis stream finds its track open
        // already and is passed over.
        if (ogg_stream_pagein(&stream, &page) == 0 && ogg_stream_packetpeek(&stream, &packet) == 1) {
            if (!m_video.open && IsTheoraHeader(packet))
                track = &m_video;
            else if (!m_audio.open && vorbis_synthesis_idheader(&packet) != 0)
                track = &m_audio;
        }
        if (track == nullptr) {
            ogg_stream_clear(&stream); // a stream of another kind: not played
            return Got::kSome;
        }
        // The struct is copied and the track now owns its buffers, so the local one must not be
        // cleared here. ClearStream does that.
        track->stream = stream;
        track->open = true;
        track->serial = serial;
        return Got::kSome;
    }
    // Set before the track is looked up, so a data page of a stream that is not played also ends
    // the run of beginning pages.
    m_dataPageSeen = true;
    Track* track = TrackOf(serial);
    if (track == nullptr)
        return Got::kSome;
    if (ogg_stream_pagein(&track->stream, &page) != 0) {
        Fail("damaged: a page does not fit its stream");
        return Got::kFailed;
    }
    if (track->stream.body_fill > kMaxWaitingBytes) {
        Fail("damaged: its pictures and sound lie too far apart in the file");
        return Got::kFailed;
    }
    return Got::kSome;
}

// Gives kSome once each open track has its three headers and a data page was seen. Until that page
// a sound stream may still begin, so complete picture headers alone are not enough. On kNone it
// can be called again after more bytes, as the tracks keep their header counts.
MovieStream::Got MovieStream::ReadHeaders()
{
    for (;;) {
        ogg_packet packet;
        while (m_video.open && m_video.headers < kHeaderPackets) {
            const int out = ogg_stream_packetout(&m_video.stream, &packet);
            if (out == 0)
                break;
            // Theora returns 0 for a packet of picture data, which is too early here, so 0 is
            // refused along with the errors.
            if (out < 0 || th_decode_headerin(&m_theoraInfo, &m_theoraComment, &m_setup, &packet) <= 0) {
                Fail("damaged: its picture headers are not Theora's");
                return Got::kFailed;
            }
            ++m_video.headers;
        }
        while (m_audio.open && m_audio.headers < kHeaderPackets) {
            const int out = ogg_stream_packetout(&m_audio.stream, &packet);
            if (out == 0)
                break;
            if (out < 0 || vorbis_synthesis_headerin(&m_vorbisInfo, &m_vorbisComment, &packet) != 0) {
                Fail("damaged: its sound headers are not Vorbis's");
                return Got::kFailed;
            }
            ++m_audio.headers;
        }
        if (m_dataPageSeen && !m_video.open) {
            Fail("not a movie: it holds no Theora pictures");
            return Got::kFailed;
        }
        if (m_dataPageSeen && m_video.headers == kHeaderPackets &&
            (!m_audio.open || m_audio.headers == kHeaderPackets))
            return Got::kSome;
        // TakePage gives kNone as long as a page is held, so without this test Decode would ask
        // for more bytes for ever.
        if (m_pageHeld) {
            Fail("damaged: a stream ends before its headers do");
            return Got::kFailed;
        }
        const Got page = TakePage();
        if (page != Got::kSome)
            return page;
    }
}

MovieStream::Got MovieStream::StartData(MovieFramePool::Layout* layout)
{
    const th_info& t = m_theoraInfo;
    // The tests run in order and the first that matches gives the reason. The picture's size is
    // bounded before its offset is added, and the denominator before it is multiplied. A rate of
    // 30000/1001 passes: 30000 is at least 1001 and at most 120 x 1001 = 120120.
    const char* refused = nullptr;
    if (t.pic_width == 0 || t.pic_height == 0 || t.pic_width > kMaxWidth || t.pic_height > kMaxHeight ||
        t.frame_width > 2 * kMaxWidth || t.frame_height > 2 * kMaxHeight)
        refused = "its pictures are larger than this player plays (1024 x 1024)";
    else if (t.pic_width % 4 != 0 || t.pic_height % 4 != 0)
        refused = "its pictures are not whole 4 x 4 tiles";
    else if (t.pic_x + t.pic_width > t.frame_width || t.pic_y + t.pic_height > t.frame_height)
        refused = "damaged: its picture lies outside its frame";
    else if (t.fps_denominator == 0 || t.fps_denominator > kMaxFpsDenominator || t.fps_numerator < t.fps_denominator ||
             t.fps_numerator > kMaxFps * t.fps_denominator)
        refused = "its frame rate is outside 1 to 120 a second";
    else if (t.pixel_fmt != TH_PF_420 && t.pixel_fmt != TH_PF_422 && t.pixel_fmt != TH_PF_444)
        refused = "damaged: its pictures' colour layout is unknown";
    else if (m_audio.open && (m_vorbisInfo.channels < 1 || m_vorbisInfo.channels > static_cast<int>(kMaxChannels)))
        refused = "its sound has more than six channels";
    else if (m_audio.open && (m_vorbisInfo.rate < kMinRate || m_vorbisInfo.rate > kMaxRate))
        refused = "its sound's rate is outside 8 to 48 kHz";
    if (refused != nullptr) {
        Fail(refused);
        return Got::kFailed;
    }
    Info info;
    info.picture.width = t.pic_width;
    info.picture.height = t.pic_height;
    // 4:4:4 halves nothing, 4:2:2 halves x alone and 4:2:0 both: a 640 x 360 picture in 4:2:0 has
    // chroma planes of 320 x 180.
    info.picture.chromaShiftX = t.pixel_fmt == TH_PF_444 ? 0 : 1;
    info.picture.chromaShiftY = t.pixel_fmt == TH_PF_420 ? 1 : 0;
    info.fpsNumerator = t.fps_numerator;
    info.fpsDenominator = t.fps_denominator;
    info.channels = m_audio.open ? static_cast<uint32_t>(m_vorbisInfo.channels) : 0;
    info.rate = m_audio.open ? static_cast<uint32_t>(m_vorbisInfo.rate) : 0;
    // The first stream sets the format and later ones must match it, because they decode into the
    // same pool and queue. Layout is four 32-bit numbers without padding, so its bytes can be
    // compared.
    if (!m_hasInfo) {
        m_info = info;
        m_hasInfo = true;
    } else if (std::memcmp(&info.picture, &m_info.picture, sizeof info.picture) != 0 ||
               info.fpsNumerator != m_info.fpsNumerator || info.fpsDenominator != m_info.fpsDenominator ||
               info.channels != m_info.channels || info.rate != m_info.rate) {
        Fail("its streams differ in picture size, frame rate or sound");
        return Got::kFailed;
    }
    *layout = info.picture;
    // The set-up stays until the stream's first picture is checked with it.
    m_decoder = th_decode_alloc(&m_theoraInfo, m_setup);
    if (m_decoder == nullptr) {
        Fail("damaged: its picture headers are not Theora's");
        return Got::kFailed;
    }
    if (m_audio.open) {
        if (vorbis_synthesis_init(&m_dsp, &m_vorbisInfo) != 0) {
            Fail("damaged: its sound headers are not Vorbis's");
            return Got::kFailed;
        }
        vorbis_block_init(&m_dsp, &m_block);
        // Set only after both calls above, so ClearStream never clears a block that was not
        // initialised.
        m_synthesis = true;
    }
    m_phase = Phase::kData;
    return Got::kSome;
}

int64_t MovieStream::FrameTime(uint32_t index) const
{
    // index x denominator stays below 2^51, its remainder x 10^6 below 2^47.
    const uint64_t ticks = uint64_t{index} * m_info.fpsDenominator;
    // Whole seconds are split off so that the product with a million fits 64 bits. At 30000/1001,
    // frame 100 has 100100 ticks: 3 whole and 10100 left, giving 3000000 + 336666 microseconds.
    // Each time comes from the index, so rounding does not add up from frame to frame.
    const uint64_t whole = ticks / m_info.fpsNumerator;
    const uint64_t part = ticks % m_info.fpsNumerator;
    return m_streamStart + static_cast<int64_t>(whole * kMicroseconds + part * kMicroseconds / m_info.fpsNumerator);
}

int64_t MovieStream::SoundEnd() const
{
    // Without sound the rate is 0 and must not be divided by. The stream's start is then never
    // later than its pictures' end.
    if (m_info.channels == 0)
        return m_streamStart;
    return m_streamStart + static_cast<int64_t>(m_streamSamples * kMicroseconds / m_info.rate);
}

// The end of what is decoded so far, by the later of pictures and sound. It grows as Decode works.
int64_t MovieStream::EndTime() const
{
    if (!m_hasInfo)
        return 0;
    const int64_t pictures = FrameTime(m_streamFrames);
    const int64_t sound = SoundEnd();
    return pictures > sound ? pictures : sound;
}

// Takes a track's next whole packet. A negative result from libogg is a gap in the pages, reported
// as `missing`. With no packet left the track is done if its last page has come or if the next
// stream's page is held, since no more of its own pages can follow; the caller tells that kNone
// from a plain wait by track.done.
MovieStream::Got MovieStream::TakePacket(Track& track, ogg_packet* packet, const char* missing)
{
    const int out = ogg_stream_packetout(&track.stream, packet);
    if (out < 0) {
        Fail(missing);
        return Got::kFailed;
    }
    if (out > 0)
        return Got::kSome;
    if (ogg_stream_eos(&track.stream) != 0 || m_pageHeld)
        track.done = true;
    return Got::kNone;
}

MovieStream::Got MovieStream::NextFrame(MovieFramePool& frames)
{
    ogg_packet packet;
    // The end of the track is returned as kSome though no picture is added, so that Decode goes
    // round again and sees m_video.done.
    if (const Got got = TakePacket(m_video, &packet, "damaged: a page of its pictures is missing"); got != Got::kSome)
        return got == Got::kNone && m_video.done ? Got::kSome : got;
    // m_setup is there only until the stream's first packet, so this costly check runs once a
    // stream.
    if (m_setup != nullptr) {
        const bool stated = CodedAtTheStatedSize(m_theoraInfo, m_setup, packet);
        th_setup_free(m_setup);
        m_setup = nullptr;
        if (!stated) {
            Fail("damaged: its pictures are not coded at the frame size its headers state");
            return Got::kFailed;
        }
    }
    // A packet with no data repeats the last picture (TH_DUPFRAME).
    const int decoded = th_decode_packetin(m_decoder, &packet, nullptr);
    th_ycbcr_buffer image;
    if ((decoded != 0 && decoded != TH_DUPFRAME) || th_decode_ycbcr_out(m_decoder, image) != 0) {
        Fail("damaged: a picture Theora refuses");
        return Got::kFailed;
    }
    const MovieFramePool::Layout& layout = frames.GetLayout();
    // Decode calls only when the pool is not full, as Back demands. The slot counts only from Push
    // on, so a failure below adds no half-filled picture.
    MovieFramePool::Frame& frame = frames.Back();
    for (int p = 0; p < 3; ++p) {
        const uint32_t shiftX = p == 0 ? 0 : layout.chromaShiftX;
        const uint32_t shiftY = p == 0 ? 0 : layout.chromaShiftY;
        const uint32_t width = p == 0 ? layout.width : layout.ChromaWidth();
        const uint32_t height = p == 0 ? layout.height : layout.ChromaHeight();
        // Theora's frame can be larger than the picture shown, which starts at pic_x, pic_y. The
        // chroma planes start at the shifted offset: with 4:2:0, a pic_y of 8 is chroma row 4.
        const uint32_t x0 = m_theoraInfo.pic_x >> shiftX;
        const uint32_t y0 = m_theoraInfo.pic_y >> shiftY;
        const th_img_plane& plane = image[p];
        // The copy below trusts these bounds, and its unsigned offsets need a stride that is not
        // negative.
        if (plane.data == nullptr || plane.stride < 0 || static_cast<uint32_t>(plane.width) < x0 + width ||
            static_cast<uint32_t>(plane.height) < y0 + height) {
            Fail("damaged: a picture Theora refuses");
            return Got::kFailed;
        }
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(frame.plane[p] + y * width, plane.data + (y0 + y) * static_cast<uint32_t>(plane.stride) + x0,
                        width);
    }
    // The time counts frames within this stream and the index counts them over the whole movie. If
    // the first stream had 300 frames, the second one's first has index 300 and the time
    // m_streamStart.
    frame.time = FrameTime(m_streamFrames);
    frame.index = static_cast<int32_t>(m_framesDecoded);
    frames.Push();
    ++m_streamFrames;
    ++m_framesDecoded;
    return Got::kSome;
}

// Does one step a call: writes owed silence, or moves samples that are ready, or decodes one
// packet. Decode calls it only with room in the queue, so each write moves at least one sample and
// its loop cannot spin.
MovieStream::Got MovieStream::NextSound(MoviePcmQueue& sound)
{
    // Silence owed fills the gap before this stream's start, so it goes ahead of the stream's own
    // samples. It is not counted in m_streamSamples.
    if (m_silenceOwed > 0) {
        const uint32_t n = m_silenceOwed < sound.Room() ? static_cast<uint32_t>(m_silenceOwed) : sound.Room();
        sound.Write(nullptr, 0, n);
        m_silenceOwed -= n;
        return Got::kSome;
    }
    if (!m_audio.open || m_audio.done)
        return Got::kNone;
    float** pcm = nullptr;
    const int ready = vorbis_synthesis_pcmout(&m_dsp, &pcm);
    if (ready > 0) {
        const uint32_t n = static_cast<uint32_t>(ready) < sound.Room() ? static_cast<uint32_t>(ready) : sound.Room();
        // The clipping in MoviePcmQueue does not catch a NaN, whose comparisons are all false. All
        // samples of the batch are checked before one is written.
        for (uint32_t c = 0; c < m_info.channels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                if (!std::isfinite(pcm[c][i])) {
                    Fail("damaged: a sound sample is not a number");
                    return Got::kFailed;
                }
        sound.Write(pcm, 0, n);
        // Tells Vorbis how many samples were used; those the queue had no room for are offered
        // again at the next call.
        vorbis_synthesis_read(&m_dsp, static_cast<int>(n));
        m_streamSamples += n;
        return Got::kSome;
    }
    ogg_packet packet;
    if (const Got got = TakePacket(m_audio, &packet, "damaged: a page of its sound is missing"); got != Got::kSome)
        return got == Got::kNone && m_audio.done ? Got::kSome : got;
    // A packet can give no samples, as a stream's first one does, because Vorbis overlaps
    // neighbouring blocks. Decode just calls again.
    if (vorbis_synthesis(&m_block, &packet) != 0 || vorbis_synthesis_blockin(&m_dsp, &m_block) != 0) {
        Fail("damaged: a sound packet Vorbis refuses");
        return Got::kFailed;
    }
    return Got::kSome;
}

// Called when both tracks are done and a page is held. The end times are worked out first, since
// they need the counts and the start that are overwritten below.
void MovieStream::StartNextStream()
{
    const int64_t pictures = FrameTime(m_streamFrames);
    const int64_t sound = SoundEnd();
    const int64_t next = pictures > sound ? pictures : sound;
    // Sound that ends before the pictures is padded up to the new start, rounded up to a whole
    // sample: 1000 microseconds at 44100 Hz are 44.1 samples, so 45. Sound that ends last gives 0.
    if (m_info.channels != 0)
        m_silenceOwed += static_cast<uint64_t>(((next - sound) * m_info.rate + kMicroseconds - 1) / kMicroseconds);
    m_streamStart = next;
    m_streamFrames = 0;
    m_streamSamples = 0;
    ClearStream();
    m_phase = Phase::kHeaders;
    // The held page begins it, as the first page of a file does.
    m_pageHeld = false;
    ogg_page page{m_heldPage, static_cast<long>(m_heldHeader), m_heldPage + m_heldHeader, static_cast<long>(m_heldBody)};
    // ClearStream and the phase set above make Route take this as an opening page; otherwise it
    // would hold it again. A failure here shows in m_phase, which Decode reads on its next pass.
    Route(page);
}

// Each pass does one piece of work and looks at the state anew, until the outputs are full or not
// attached (kIdle), more bytes are needed, the movie ends or it fails.
MovieStream::Step MovieStream::Decode(MovieFramePool& frames, MoviePcmQueue* sound)
{
    for (;;) {
        switch (m_phase) {
        case Phase::kFailed:
            return Step::kError;
        case Phase::kEnded:
            return Step::kEnd;
        case Phase::kHeaders: {
            const Got headers = ReadHeaders();
            if (headers == Got::kFailed)
                return Step::kError;
            if (headers == Got::kNone)
                return m_endOfData ? Fail("cut short: it ends before its pictures begin") : Step::kNeedData;
            MovieFramePool::Layout layout;
            if (StartData(&layout) == Got::kFailed)
                return Step::kError;
            continue;
        }
        case Phase::kData:
            break;
        }
        // The sizes to attach are known only after StartData, so kIdle comes back until the pool
        // and, for a movie with sound, a queue with the same number of channels are there.
        const bool soundAttached = sound != nullptr && sound->IsAttached() && sound->Channels() == m_info.channels;
        if (!frames.IsAttached() || (m_info.channels != 0 && !soundAttached))
            return Step::kIdle;
        const bool wantFrame = !m_video.done && !frames.IsFull();
        // Owed silence is wanted even when this stream has no sound packets left.
        const bool wantSound =
            m_info.channels != 0 && sound->Room() > 0 && (m_silenceOwed > 0 || (m_audio.open && !m_audio.done));
        if (wantFrame) {
            const Got got = NextFrame(frames);
            if (got == Got::kFailed)
                return Step::kError;
            if (got == Got::kSome)
                continue;
        }
        if (wantSound) {
            const Got got = NextSound(*sound);
            if (got == Got::kFailed)
                return Step::kError;
            if (got == Got::kSome)
                continue;
        }
        // A track without a last page is not done, so the next stream cannot start early. Silence
        // still owed holds it back too, until the queue has taken it.
        if (m_video.done && (!m_audio.open || m_audio.done) && m_silenceOwed == 0) {
            if (m_pageHeld) {
                StartNextStream();
                continue;
            }
            // Another stream may follow, or pages of streams not played.
            const Got page = TakePage();
            if (page == Got::kFailed)
                return Step::kError;
            if (page == Got::kSome)
                continue;
            if (!m_endOfData)
                return Step::kNeedData;
            // What is left over after the last whole page is the start of one that never got its
            // end.
            if (Pending() != 0)
                return Fail("damaged: it ends in part of a page");
            m_phase = Phase::kEnded;
            return Step::kEnd;
        }
        // Nothing has room, so no page is taken: the rest of the file waits in m_sync, not in the
        // tracks.
        if (!wantFrame && !wantSound)
            return Step::kIdle;
        // Here a wanted track has no whole packet. The page taken may belong to the other track,
        // whose packets then wait in its stream. If the bytes have ended, a track never got its
        // last page, so the file is cut short.
        const Got page = TakePage();
        if (page == Got::kFailed)
            return Step::kError;
        if (page == Got::kNone)
            return m_endOfData ? Fail("cut short: it ends before its streams do") : Step::kNeedData;
    }
}
