/*
 * Encodes WAV files to DSP-ADPCM or stream files, and plays such files through the game's audio
 * manager into an output file. The encoder reads, converts and writes without a manager. The two
 * players first check the input's size, then open the output, build a Session and step it until
 * enough of the mix is out. A Session sets global hooks and its destructor clears them, so only
 * one may live at a time. The entry points return 0 on success and 1 after a line on stderr.
 */
#include "AudioTool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <stdlib.h>

#include "AudioFileHooks.h"
#include "DSPEncoder.h"
#include "StreamEncoder.h"
#include "WavFile.h"
#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "audio/al1/XoAL1_Streamer_Wii.h"
#include "platform/audio/AI.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

// 4 MiB, used for the manager's data heap and as the base size of the sample memory.
constexpr uint32_t kHeapBytes = 4u << 20;

// The whole of `path`, or false after a line that says why it cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kartaudio: %s cannot be read: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Stream buffer iterators take the bytes raw, without skipping white space. An empty file
    // still counts as read; LongEnough turns it away.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// False after a line when `image` of `path` is shorter than `needed`.
bool LongEnough(const std::string& path, const std::vector<uint8_t>& image, size_t needed, const char* what)
{
    if (image.size() >= needed)
        return true;
    std::fprintf(stderr, "kartaudio: %s is %zu bytes, shorter than %s (%zu)\n", path.c_str(), image.size(), what,
                 needed);
    return false;
}

// The game's audio manager on the virtual clock with `channels` channels,
// one streamer and `sramBytes` of sample memory.
class Session {
public:
    Session(uint16_t channels, size_t sramBytes) : m_data(kHeapBytes), m_sram(sramBytes)
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        XoSetGameHooks({nullptr, nullptr, nullptr, nullptr, TranslateAudioFileToItself, nullptr, nullptr, nullptr});
        XoAL0_File2::SetFileRoot("");
        // Only the fourth entry varies: it must match the number of channels added below.
        const XoAL1_AudioManager_Init capacities = {4, 1, 1, channels, 1, 1, 1, 1, 1, 1, 1};
        m_manager.Init(&capacities);
        // Game memory, as the facade hands the manager (the program's heap lives in the arena).
        m_manager.InitHeap(m_data.data(), kHeapBytes, m_sram.data(), static_cast<uint32_t>(sramBytes), 0);
        for (uint16_t i = 0; i < channels; ++i) {
            char name[16];
            // The longest possible name, channel65535, takes 13 bytes with its terminator.
            std::snprintf(name, sizeof(name), "channel%u", unsigned{i});
            // The manager gets plain pointers; the Session keeps ownership of the channels and the
            // streamer.
            m_channels.push_back(std::make_unique<XoAL1_Channel_Wii>(name, &m_manager));
            m_manager.AddChannel(m_channels.back().get());
        }
        m_streamer = std::make_unique<XoAL1_Streamer_Wii>("streamer0", &m_manager);
        m_manager.AddStreamer(m_streamer.get());
    }
    ~Session()
    {
        // A destructor's body runs before the members go, so the output and the hooks are let go
        // while the manager still exists.
        host_ai::SetOutputFile(nullptr);
        XoSetGameHooks({});
    }
    // The manager has been handed pointers to this object's channels and buffers, which a copy
    // would share.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    XoAL1_AudioManager_Wii& Manager() { return m_manager; }

    // Runs the frames until `seconds` of the mix are out, calling `each`
    // after every update.
    template <typename Each>
    void Run(double seconds, Each each)
    {
        m_manager.Update(0);
        // The length is counted in output frames, not in updates or by the end of the sound. The
        // fraction of a frame is dropped, and 0 seconds leaves only the update above.
        const auto wanted = static_cast<uint64_t>(seconds * AX_SAMPLE_RATE);
        while (host_ai::FramesOutput() < wanted) {
            VIWaitForRetrace();
            m_manager.Update(16);
            each();
        }
    }

private:

    // The buffers are declared before the manager so that they outlive it: members are destroyed
    // in reverse order, first the streamer and channels, then the manager, then its memory.
    std::vector<uint8_t> m_data;
    std::vector<uint8_t> m_sram;
    XoAL1_AudioManager_Wii m_manager{"kartaudio"};
    std::vector<std::unique_ptr<XoAL1_Channel_Wii>> m_channels;
    std::unique_ptr<XoAL1_Streamer_Wii> m_streamer;
};

// The output stays set until ~Session clears it.
bool OpenOutput(const std::string& out)
{
    if (host_ai::SetOutputFile(out.c_str()))
        return true;
    std::fprintf(stderr, "kartaudio: %s cannot be written\n", out.c_str());
    return false;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a text of 2 characters and an end of 4 the unsigned
    // subtraction would wrap, and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

int EncodeWavFile(const std::string& in, const std::string& out, bool loop)
{
    WavData wav;
    std::string error;
    if (!ReadWav(in, &wav, &error)) {
        std::fprintf(stderr, "kartaudio: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> image;
    // The ending, matched by case, picks the format: a stream keeps its channels apart, anything
    // else is encoded as one mono channel.
    if (EndsWith(out, ".was")) {
        std::vector<std::vector<int16_t>> channels(wav.channels);
        // Interleaved samples are dealt out in turn: in stereo, sample 3 goes to channel 3 % 2 =
        // 1.
        for (size_t i = 0; i < wav.samples.size(); ++i)
            channels[i % wav.channels].push_back(wav.samples[i]);
        image = EncodeStream(channels, wav.sampleRate, loop);
    } else {
        image = EncodeDSPADPCM(MonoSamples(wav), wav.sampleRate, loop);
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!file) {
        std::fprintf(stderr, "kartaudio: %s cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}

int PlayDSPFile(const std::string& in, const std::string& out, double seconds, bool loop)
{
    std::vector<uint8_t> image;
    // The extra byte asks for some data after the header; the second test runs only once the file
    // has been read.
    if (!ReadFile(in, &image) || !LongEnough(in, image, kDSPHeaderSize + 1, "a DSP-ADPCM header and its data"))
        return 1;
    // Checked before OpenOutput, so an input that cannot be played leaves the output alone.
    if (const char* problem = XoAL1_AudioManager_Wii::SampleHeaderProblem(DSPLoadHeader(image.data()), image.size())) {
        std::fprintf(stderr, "kartaudio: %s is not DSP-ADPCM data a voice can play: %s\n", in.c_str(), problem);
        return 1;
    }
    if (!OpenOutput(out))
        return 1;
    // The file's size is added to the sample memory, so that a sample larger than 4 MiB has room
    // too.
    Session session(1, kHeapBytes + image.size());
    XoAL1_AudioManager_Wii& manager = session.Manager();
    XoAL1_ChannelData sample(in.c_str());
    // Filled by hand instead of by a loader: the buffer holds the whole file, header included, and
    // the data is marked ready only after buffer, size and rate are set. The allocation has to
    // follow the Session, which sets up the heap.
    sample.m_DataBuffer = static_cast<uint8_t*>(XoAL0_Allocate(static_cast<uint32_t>(image.size()), 1, XoAllocationPool_B, 32));
    std::memcpy(sample.m_DataBuffer, image.data(), image.size());
    sample.m_DataSize = static_cast<uint32_t>(image.size());
    sample.m_BaseFrequency = static_cast<float>(DSPLoadHeader(image.data()).sample_rate);
    sample.m_DataLocation = kXoDataLocationReady;

    XoAL1_Channel* allocated = nullptr;
    // The chain stops at the first failure, so allocated is not used unless a channel was given
    // out, and the loop setting is in place before the start.
    if (manager.AllocateChannel(allocated, nullptr, nullptr, 0, -1) != 0 || allocated->SetLoop(loop) != 0 ||
        allocated->Assign(&sample, XoAL1_ChannelType_2D) != 0 || allocated->Start() != 0) {
        std::fprintf(stderr, "kartaudio: %s cannot be played\n", in.c_str());
        return 1;
    }
    session.Run(seconds, [] {});
    return 0;
}

int PlayStreamFile(const std::string& in, const std::string& out, double seconds, bool loop)
{
    std::vector<uint8_t> image;
    if (!ReadFile(in, &image) ||
        !LongEnough(in, image, kStreamHeaderBytes + kDSPHeaderSize, "a stream header and its first channel's"))
        return 1;
    // A disc of its own, holding the stream.
    char pattern[] = "/tmp/kartaudio-XXXXXX";
    // mkdtemp replaces the X's in place, which is why pattern is a writable array; afterwards it
    // holds the folder's name.
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "kartaudio: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path disc = pattern;
    // Both files are temporaries, closed at the end of their statements and so written out before
    // SetRoot looks at the folder.
    std::ofstream(disc / "disc.id") << "KART01\n";
    std::ofstream(disc / "stream.was", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Failures from here on fall through to the removal of the folder instead of returning, and
    // only a stream that started sets 0.
    int status = 1;
    if (host_dvd::SetRoot(disc.c_str()) != host_dvd::RootStatus::Ok) {
        std::fprintf(stderr, "kartaudio: the stream's disc cannot be made\n");
    } else if (OpenOutput(out)) {
        DVDInit();
        // Lives in this inner scope, so the manager and streamer are gone before the folder is
        // removed.
        Session session(2, kHeapBytes);
        XoAL1_AudioManager_Wii& manager = session.Manager();
        char name[] = "stream.wav";
        XoAL1_ChannelData data("stream");
        data.m_SourceFileName = name;
        data.m_Streaming = true;
        data.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_WAV;
        data.m_SourceLoc = XoAL1_ChannelDataSourceLoc_File;
        bool done = true;
        XoAL1_Streamer* streamer = nullptr;
        // The file can ask for a loop by itself: the flag is read from the first channel's header,
        // right behind the stream header, which LongEnough has shown to be there.
        const bool loops = loop || DSPLoadHeader(image.data() + kStreamHeaderBytes).loop_flag == 1;
        if (manager.ParseFileFormat(&data, nullptr, false, done) != 0 || manager.AllocateStreamer(streamer) != 0 ||
            streamer->Assign(&data, XoAL1_ChannelType_2D) != 0) {
            std::fprintf(stderr, "kartaudio: %s cannot be played\n", in.c_str());
        } else {
            streamer->SetLoop(loops);
            streamer->Start();
            bool started = false;
            session.Run(seconds, [&started, streamer] {
                // Latched, because a short stream may have started and ended again before Run
                // returns.
                started = started || streamer->GetStatus() == XoAL1_StreamerStatus_Started;
            });
            if (started)
                status = 0;
            else
                std::fprintf(stderr, "kartaudio: %s cannot be played\n", in.c_str());
        }
    }
    // With an error code remove_all does not throw on a file system error, and a folder left
    // behind does not change the result.
    std::error_code ignored;
    std::filesystem::remove_all(disc, ignored);
    return status;
}
