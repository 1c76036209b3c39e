/*
 * Encodes RGB frames with Theora and 16-bit samples with Vorbis, and joins both into one Ogg file
 * in memory. Begin sets up the encoders and stores their header pages; AddFrame and AddSound feed
 * them, and the pages that come out wait in one list per stream, each with its end time. Finish
 * ends both streams and merges the lists by time, so pictures and sound need not be added in step.
 * Begin must succeed before the other member calls, and again after Finish, which drops the
 * encoders.
 */
#include "MovieWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace {

// Fixed stream numbers: the same movie gives the same bytes.
constexpr int kPictureSerial = 0x4B415254;
constexpr int kSoundSerial = 0x4B415255;

struct Page {
    double time; // seconds: where the page's last packet ends
    std::vector<uint8_t> bytes;
};

// Copies the page's bytes, because an ogg_page only points into buffers of its stream, which later
// libogg calls reuse.
void Append(std::vector<Page>& pages, const ogg_page& page, double time)
{
    Page p{time, {}};
    p.bytes.insert(p.bytes.end(), page.header, page.header + page.header_len);
    p.bytes.insert(p.bytes.end(), page.body, page.body + page.body_len);
    pages.push_back(std::move(p));
}

// Integer arithmetic in 256ths, with 128 added to round. White gives (220 * 255 + 128) >> 8 = 219,
// plus 16 is 235; black gives 16.
int Luma(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
// The three weights add up to 0, so any grey gives 128. Pure blue gives 112 + 128 = 240; yellow
// gives -28432 >> 8 = -112, so 16, which needs the shift to round downwards.
int ChromaBlue(int r, int g, int b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
int ChromaRed(int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

} // namespace

// Holds the codecs' state and the pages made so far. A non-null theora and a set sound also tell
// the destructor which half was initialised and has to be cleared.
struct MovieWriter::Encoders {
    MovieFormat format;
    th_enc_ctx* theora = nullptr;
    ogg_stream_state pictures{};
    // The data pointers in image point into these vectors, so they must keep their size once Begin
    // has filled them.
    std::vector<uint8_t> planes[3];
    th_ycbcr_buffer image{};
    // True while planes holds a converted picture that the encoder has not been given yet.
    bool framePending = false;
    double pictureTime = 0.0;

    bool sound = false;
    vorbis_info vorbisInfo{};
    vorbis_comment vorbisComment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state sounds{};
    double soundTime = 0.0;
    ogg_int64_t soundPageStart = 0; // the granule the current page began at

    std::vector<Page> headerPages; // the streams' first pages, then their other headers
    std::vector<Page> laterHeaders;
    std::vector<Page> picturePages;
    std::vector<Page> soundPages;

    ~Encoders()
    {
        if (theora != nullptr) {
            th_encode_free(theora);
            ogg_stream_clear(&pictures);
        }
        if (sound) {
            // The block and the analysis state refer to vorbisInfo, so it is cleared after them.
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&vorbisComment);
            vorbis_info_clear(&vorbisInfo);
            ogg_stream_clear(&sounds);
        }
    }

    // Moves finished pages from the Ogg stream to picturePages. Without flush only pages libogg
    // considers full come out; with it, whatever is left does too.
    void PicturePages(bool flush)
    {
        ogg_page page;
        while (flush ? ogg_stream_flush(&pictures, &page) != 0 : ogg_stream_pageout(&pictures, &page) != 0) {
            const ogg_int64_t granule = ogg_page_granulepos(&page);
            // A granule of -1 means that no packet ends on this page. It then keeps the time of
            // the page before, so the list stays in order.
            if (granule >= 0)
                pictureTime = th_granule_time(theora, granule);
            Append(picturePages, page, pictureTime);
        }
    }

    // The same for the sound, with Vorbis turning the granule, a count of samples, into seconds.
    void SoundPages(bool flush)
    {
        ogg_page page;
        while (flush ? ogg_stream_flush(&sounds, &page) != 0 : ogg_stream_pageout(&sounds, &page) != 0) {
            const ogg_int64_t granule = ogg_page_granulepos(&page);
            if (granule >= 0)
                soundTime = vorbis_granule_time(&dsp, granule);
            Append(soundPages, page, soundTime);
        }
    }

    // Encodes the picture in planes and passes its packets on. With `last`, the final packet
    // carries the end-of-stream mark, so no picture may follow.
    void SubmitFrame(bool last)
    {
        th_encode_ycbcr_in(theora, image);
        ogg_packet packet;
        while (th_encode_packetout(theora, last ? 1 : 0, &packet) > 0) {
            ogg_stream_packetin(&pictures, &packet);
            PicturePages(false);
        }
    }

    // Takes each block the analysis has ready through encoding and bitrate management to packets.
    // Samples too few for a block stay in dsp until more arrive or the end is signalled.
    void DrainSound()
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&sounds, &packet);
                // A page a tenth of a second at most: the sound stays close
                // to its pictures in the file, and its first page is not
                // its last (a decoder would take the end short then).
                const bool tenth = packet.granulepos >= soundPageStart + format.rate / 10;
                // At 32000 samples a second the step is 3200: a packet ending at 3300 forces its
                // page out, and the next step counts from 3300.
                if (tenth)
                    soundPageStart = packet.granulepos;
                SoundPages(tenth);
            }
        }
    }
};

MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

// Works on a local Encoders and hands it to m_encoders only at the end, so a refused format leaves
// the writer as it was and the destructor frees what had been set up.
bool MovieWriter::Begin(const MovieFormat& format, std::string* error)
{
    auto e = std::make_unique<Encoders>();
    e->format = format;
    if (format.width == 0 || format.height == 0 || format.width % 4 != 0 || format.height % 4 != 0) {
        *error = "the picture's width and height must be multiples of 4";
        return false;
    }
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 blocks, so the frame is rounded up while the picture size stays
    // exact: a width of 100 gives (100 + 15) & ~15 = 112.
    info.frame_width = (format.width + 15) & ~15u;
    info.frame_height = (format.height + 15) & ~15u;
    info.pic_width = format.width;
    info.pic_height = format.height;
    info.fps_numerator = format.fpsNumerator;
    info.fps_denominator = format.fpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = format.quality;
    e->theora = th_encode_alloc(&info);
    th_info_clear(&info);
    if (e->theora == nullptr) {
        *error = "Theora refuses the picture size, frame rate or quality";
        return false;
    }
    // The fastest of the encoder's speed levels: the disc's movies are made
    // at every build.
    int speed = 0;
    if (th_encode_ctl(e->theora, TH_ENCCTL_GET_SPLEVEL_MAX, &speed, sizeof speed) == 0)
        th_encode_ctl(e->theora, TH_ENCCTL_SET_SPLEVEL, &speed, sizeof speed);
    ogg_stream_init(&e->pictures, kPictureSerial);
    const uint32_t chromaWidth = ((format.width + 15) & ~15u) / 2;
    const uint32_t chromaHeight = ((format.height + 15) & ~15u) / 2;
    for (int p = 0; p < 3; ++p) {
        const uint32_t w = p == 0 ? (format.width + 15) & ~15u : chromaWidth;
        const uint32_t h = p == 0 ? (format.height + 15) & ~15u : chromaHeight;
        // Black in studio range. AddFrame writes only the picture's own area, so the padding up to
        // the rounded size keeps these values.
        e->planes[p].assign(size_t{w} * h, p == 0 ? 16 : 128);
        e->image[p] = {static_cast<int>(w), static_cast<int>(h), static_cast<int>(w), e->planes[p].data()};
    }

    if (format.channels != 0) {
        vorbis_info_init(&e->vorbisInfo);
        if (format.channels > 6 ||
            vorbis_encode_init_vbr(&e->vorbisInfo, static_cast<long>(format.channels), static_cast<long>(format.rate),
                                   format.soundQuality) != 0) {
            // Cleared here because sound is still false and the destructor will skip the Vorbis
            // state.
            vorbis_info_clear(&e->vorbisInfo);
            *error = "Vorbis refuses the sound's channels, rate or quality";
            return false;
        }
        vorbis_comment_init(&e->vorbisComment);
        vorbis_analysis_init(&e->dsp, &e->vorbisInfo);
        vorbis_block_init(&e->dsp, &e->block);
        ogg_stream_init(&e->sounds, kSoundSerial);
        // Set only once all the Vorbis and Ogg sound state exists, since the destructor clears all
        // of it on this flag.
        e->sound = true;
    }

    // Each stream's first header alone on its first page; those pages lead
    // the file, the other headers follow them.
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    // The call yields one header packet at a time and 0 when there are no more; all must be taken
    // before the first picture is encoded.
    for (bool first = true; th_encode_flushheader(e->theora, &comment, &packet) > 0; first = false) {
        ogg_stream_packetin(&e->pictures, &packet);
        if (first && ogg_stream_flush(&e->pictures, &page) != 0)
            Append(e->headerPages, page, 0.0);
    }
    th_comment_clear(&comment);
    if (e->sound) {
        ogg_packet id, notes, setup;
        vorbis_analysis_headerout(&e->dsp, &e->vorbisComment, &id, &notes, &setup);
        ogg_stream_packetin(&e->sounds, &id);
        if (ogg_stream_flush(&e->sounds, &page) != 0)
            Append(e->headerPages, page, 0.0);
        ogg_stream_packetin(&e->sounds, &notes);
        ogg_stream_packetin(&e->sounds, &setup);
    }
    // Flushing ends the header pages here, so the first picture or sound packet starts on a page
    // of its own.
    while (ogg_stream_flush(&e->pictures, &page) != 0)
        Append(e->laterHeaders, page, 0.0);
    while (e->sound && ogg_stream_flush(&e->sounds, &page) != 0)
        Append(e->laterHeaders, page, 0.0);
    m_encoders = std::move(e);
    return true;
}

// Converts the picture into planes and leaves it pending, so `rgb` is not needed after the call.
// The pending picture before it has to be encoded first, as both use the same planes.
void MovieWriter::AddFrame(const uint8_t* rgb)
{
    Encoders& e = *m_encoders;
    // The frame before goes in first: the last one is marked as the end.
    if (e.framePending)
        e.SubmitFrame(false);
    const uint32_t width = e.format.width;
    const uint32_t height = e.format.height;
    uint8_t* luma = e.planes[0].data();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = rgb + (size_t{y} * width + x) * 3;
            // The plane's rows are as long as the padded frame: for a width of 100, row 1 starts
            // at 112 here but at pixel 100 in `rgb`.
            luma[size_t{y} * static_cast<uint32_t>(e.image[0].stride) + x] = static_cast<uint8_t>(Luma(p[0], p[1], p[2]));
        }
    // The chroma of each 2 x 2 block of pixels, averaged.
    for (uint32_t y = 0; y < height / 2; ++y)
        for (uint32_t x = 0; x < width / 2; ++x) {
            int blue = 0;
            int red = 0;
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = rgb + (size_t{2 * y + dy} * width + 2 * x + dx) * 3;
                    blue += ChromaBlue(p[0], p[1], p[2]);
                    red += ChromaRed(p[0], p[1], p[2]);
                }
            const size_t at = size_t{y} * static_cast<uint32_t>(e.image[1].stride) + x;
            // Adding 2 rounds the mean: 128, 128, 129 and 129 add up to 514, and 516 / 4 = 129.
            e.planes[1][at] = static_cast<uint8_t>((blue + 2) / 4);
            e.planes[2][at] = static_cast<uint8_t>((red + 2) / 4);
        }
    e.framePending = true;
}

void MovieWriter::AddSound(const int16_t* samples, uint32_t count)
{
    Encoders& e = *m_encoders;
    // An empty call must stop here: telling Vorbis that 0 samples were written means the end of
    // the sound.
    if (!e.sound || count == 0)
        return;
    float** buffers = vorbis_analysis_buffer(&e.dsp, static_cast<int>(count));
    // Splits the interleaved samples into one buffer per channel and scales them to -1 up to just
    // below 1.
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t c = 0; c < e.format.channels; ++c)
            buffers[c][i] = static_cast<float>(samples[size_t{i} * e.format.channels + c]) / 32768.0f;
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(count));
    e.DrainSound();
}

std::vector<uint8_t> MovieWriter::Finish()
{
    Encoders& e = *m_encoders;
    if (e.framePending)
        e.SubmitFrame(true);
    e.PicturePages(true);
    if (e.sound) {
        // Zero samples mark the end, so that the drain below also gets the remaining blocks and
        // the last packet is marked as the end.
        vorbis_analysis_wrote(&e.dsp, 0);
        e.DrainSound();
        e.SoundPages(true);
    }
    std::vector<uint8_t> file;
    for (const std::vector<Page>* pages : {&e.headerPages, &e.laterHeaders})
        for (const Page& page : *pages)
            file.insert(file.end(), page.bytes.begin(), page.bytes.end());
    // The pictures' and the sound's pages merged by time, pictures first
    // where they end together.
    size_t p = 0;
    size_t s = 0;
    while (p < e.picturePages.size() || s < e.soundPages.size()) {
        // With both at 0.2 seconds the picture goes first; once one list is used up, the rest
        // comes from the other.
        const bool picture =
            s == e.soundPages.size() || (p < e.picturePages.size() && e.picturePages[p].time <= e.soundPages[s].time);
        const Page& page = picture ? e.picturePages[p++] : e.soundPages[s++];
        file.insert(file.end(), page.bytes.begin(), page.bytes.end());
    }
    m_encoders.reset();
    return file;
}

// Returns an empty vector when the format is refused, and the reason is dropped. All sound may
// follow all frames because Finish sorts by page time. Samples that do not fill a last sample
// frame are left out by the division.
std::vector<uint8_t> WriteMovie(const MovieFormat& format, const std::vector<std::vector<uint8_t>>& frames,
                                const std::vector<int16_t>& sound)
{
    MovieWriter writer;
    std::string error;
    if (!writer.Begin(format, &error))
        return {};
    for (const std::vector<uint8_t>& frame : frames)
        writer.AddFrame(frame.data());
    if (format.channels != 0)
        writer.AddSound(sound.data(), static_cast<uint32_t>(sound.size() / format.channels));
    return writer.Finish();
}

std::vector<uint8_t> FlatPicture(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = red;
        rgb[i + 1] = green;
        rgb[i + 2] = blue;
    }
    return rgb;
}
