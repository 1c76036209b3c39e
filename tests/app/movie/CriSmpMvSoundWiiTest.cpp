/*
 * Runs CriSmpMvSoundWii from its creation to the mixer's output. Each test makes a sound, gives it
 * an output and mostly a Source; after Start, audio frames pull samples through Give into the
 * voices' rings, the mixer plays the voices, and Capture gathers the result in s_output. Some
 * tests call ExecuteAudioFrame themselves for exact steps, while another lets mixer frames wake
 * the sound thread and so has to poll. The fixture calls Initialize before Create, and undoes
 * everything in reverse.
 */
#include "app/movie/CriSmpMvSoundWii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "platform/audio/AI.h"
#include "platform/audio/AX.h"
#include "platform/host/SC.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSThread.h"

namespace {

// One mixer frame lasts 3 ms, which is 96 samples at 32000 Hz, so a ring of 1440 samples holds 15
// frames.
constexpr OSTime kFrame = OSMicrosecondsToTicks(3000);

std::vector<int16_t> s_output;
// A frame is a left and a right sample side by side, hence twice `frames` values.
void Capture(const int16_t* samples, uint32_t frames) { s_output.insert(s_output.end(), samples, samples + 2 * frames); }

// A movie's sound: 1000 on its first channel, -1000 on the others, at most
// `limit` samples a call.
struct Source {
    // The default is far above a ring's 1440 samples, so requests are met in full unless a test
    // lowers it.
    uint32_t limit = 100000;
    int calls = 0;
};
// Fills one separate buffer per channel and returns the samples written to each, which may be
// fewer than asked for.
uint32_t Give(void* object, uint32_t channels, int16_t* const* buffers, uint32_t samples)
{
    auto* source = static_cast<Source*>(object);
    ++source->calls;
    const uint32_t n = samples < source->limit ? samples : source->limit;
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < n; ++i)
            buffers[c][i] = static_cast<int16_t>(c == 0 ? 1000 : -1000);
    return n;
}

// The sound system over the mixer on the virtual clock, with a kit heap in
// game memory (the voices read only there).
class MovieSoundTest : public ::testing::Test {
protected:
    MovieSoundTest() : m_memory(256 * 1024)
    {
        // The virtual clock is set before the mixer starts and before m_start is read, so that
        // both use the time that Frame counts from.
        host_clock::SetMode(host_clock::Mode::Virtual);
        s_output.clear();
        host_ai::SetObserver(Capture);
        AXInit();
        m_start = OSGetTime();
        m_heap = criHeap_Create(m_memory.data(), static_cast<uint32_t>(m_memory.size()));
        EXPECT_TRUE(CriSmpMvSoundWii::Initialize());
    }
    ~MovieSoundTest() override
    {
        // The sounds go first, as they were created from the heap destroyed below and need the
        // system that Finalize closes. Afterwards the settings, observer and mixer are put back
        // for the next test.
        for (CriSmpMvSoundWii* sound : m_sounds)
            sound->Destroy();
        CriSmpMvSoundWii::Finalize();
        criHeap_Destroy(m_heap);
        host_sc::Set(host_sc::kDefaults);
        host_ai::SetObserver(nullptr);
        AXInit();
    }

    // Makes a sound without voices, which come with CreateOutput, and lists it so that the
    // destructor destroys it.
    CriSmpMvSoundWii* Make()
    {
        CriSmpMvSoundWii* sound = CriSmpMvSoundWii::Create(m_heap);
        EXPECT_NE(sound, nullptr);
        m_sounds.push_back(sound);
        return sound;
    }

    // Reads the state under the mixer's lock, as the mixer and the sound thread work on voices
    // too. The channel must have a voice: GetVoice gives null without an output or after a drop.
    static uint16_t State(const CriSmpMvSoundWii* sound, uint32_t channel)
    {
        host_ax::MixerLock lock;
        return sound->GetVoice(channel)->pb.state;
    }

    // Mixes frame `n` from the start; the mixer wakes the sound thread.
    void Frame(int n) { host_alarm::FireDue(m_start + n * kFrame); }

    std::vector<uint8_t> m_memory; // global new is the game's
    CriHeap m_heap = nullptr;
    std::vector<CriSmpMvSoundWii*> m_sounds;
    OSTime m_start = 0;
};

// Uses no fixture, because the fixture's constructor would already have called Initialize.
TEST(CriSmpMvSoundWii, CreateBeforeInitializeIsRefused)
{
    TTYCapture tty(tty::kWii);
    EXPECT_EQ(CriSmpMvSoundWii::Create(nullptr), nullptr);
    EXPECT_EQ(tty.Take(), "Error: CriSmpMvSoundWii: Create function was called before Initialize().\n");
}

// A mono movie plays centred; two channels play left and right unless the
// console's sound mode is mono.
TEST_F(MovieSoundTest, ChannelsArePannedByTheirCountAndTheSoundMode)
{
    const struct {
        uint32_t channels;
        SCSoundMode mode;
        bool centred;
    } cases[] = {{1, kSCSoundStereo, true}, {2, kSCSoundStereo, false}, {2, kSCSoundSurround, false},
                 {2, kSCSoundMono, true}};
    for (const auto& c : cases) {
        host_sc::Settings settings = host_sc::kDefaults;
        settings.soundMode = c.mode;
        // The mode has to be set before CreateOutput, as the mix is checked straight after it,
        // with no Start or frame between.
        host_sc::Set(settings);
        CriSmpMvSoundWii* sound = Make();
        ASSERT_TRUE(sound->CreateOutput(m_heap, c.channels, 32000));
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            const AXPBMIX& mix = sound->GetVoice(ch)->pb.mix;
            if (c.centred) {
                EXPECT_EQ(mix.vL, mix.vR) << c.channels << " channels, mode " << c.mode;
                EXPECT_GT(mix.vL, 0);
            } else {
                EXPECT_EQ(ch == 0 ? mix.vR : mix.vL, 0) << "channel " << ch << ", mode " << c.mode;
                EXPECT_EQ(ch == 0 ? mix.vL : mix.vR, 0x8000) << "channel " << ch << ", mode " << c.mode;
            }
            EXPECT_EQ(mix.vAuxAL, 0) << "no reverb send";
        }
        // Gives the handle back. The four cases would otherwise hold all four handles, and the
        // refusals below could then come from that instead of the channel count.
        sound->DestroyOutput();
    }
    CriSmpMvSoundWii* sound = Make();
    EXPECT_FALSE(sound->CreateOutput(m_heap, 0, 32000));
    EXPECT_FALSE(sound->CreateOutput(m_heap, CriSmpMvSoundWii::kMaxChannels + 1, 32000));
    EXPECT_EQ(sound->GetVoice(0), nullptr);
}

// Nothing sounds until a whole ring (1440 samples) is queued.
TEST_F(MovieSoundTest, TheVoicesWaitForAFullRing)
{
    CriSmpMvSoundWii* sound = Make();
    ASSERT_TRUE(sound->CreateOutput(m_heap, 2, 32000));
    Source source;
    // At 500 a call the ring takes three calls to fill: the third adds only the 440 samples that
    // still fit.
    source.limit = 500;
    sound->SetCallbackGetSint16PcmData(Give, &source);
    sound->Start();
    for (const uint16_t expected : {AX_PB_STATE_STOP, AX_PB_STATE_STOP, AX_PB_STATE_RUN}) {
        sound->ExecuteAudioFrame(); // 500, 1000, then 1440 queued
        EXPECT_EQ(State(sound, 0), expected);
        EXPECT_EQ(State(sound, 1), expected);
    }
    const int calls = source.calls;
    sound->ExecuteAudioFrame();
    EXPECT_EQ(source.calls, calls) << "a full ring asks for nothing, whatever the positions";
    // Starts at 1 so that the expected 0 must have been written by GetTime.
    uint64_t count = 1;
    uint64_t unit = 0;
    sound->GetTime(count, unit);
    EXPECT_EQ(count, 0u) << "nothing played yet";
    // The unit is the sample rate, so a count of 32000 would mean one second.
    EXPECT_EQ(unit, 32000u);
}

// Through the sound thread and the mixer: each channel on its side; a pause
// holds the voices and the clock, a resume lets them go.
TEST_F(MovieSoundTest, TheThreadFeedsTheMixerAndAPauseHoldsIt)
{
    CriSmpMvSoundWii* sound = Make();
    ASSERT_TRUE(sound->CreateOutput(m_heap, 2, 32000));
    Source source;
    sound->SetCallbackGetSint16PcmData(Give, &source);
    sound->Start();
    int frame = 0;
    for (int tries = 0; tries < 5000 && State(sound, 0) != AX_PB_STATE_RUN; ++tries) {
        Frame(++frame);
        // The sleep gives the sound thread time to act on the frame just mixed; the number of
        // tries is bounded so that a voice that never starts fails the test instead of hanging it.
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    ASSERT_EQ(State(sound, 0), AX_PB_STATE_RUN);
    // Drops the silence mixed before the voices ran, so the checks below see sound from the first
    // sample.
    s_output.clear();
    for (int i = 0; i < 5; ++i)
        Frame(++frame);
    // Five frames of 96 samples for two sides make 960 values, the left ones at even indices.
    ASSERT_EQ(s_output.size(), 2 * 5 * AX_SAMPLES_PER_FRAME);
    for (size_t i = 0; i < s_output.size(); i += 2) {
        ASSERT_EQ(s_output[i], 1000) << i;
        ASSERT_EQ(s_output[i + 1], -1000) << i;
    }
    // The clock moves once the thread has seen the voices play.
    auto played = [sound] {
        uint64_t count = 0;
        uint64_t unit = 0;
        sound->GetTime(count, unit);
        return count;
    };
    for (int tries = 0; tries < 5000 && played() == 0; ++tries) {
        Frame(++frame);
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    EXPECT_GT(played(), 0u);

    sound->Pause(true);
    // The voices stop within the Pause call itself, before another frame is mixed.
    EXPECT_EQ(State(sound, 0), AX_PB_STATE_STOP);
    EXPECT_EQ(State(sound, 1), AX_PB_STATE_STOP);
    s_output.clear();
    const uint64_t held = played();
    for (int i = 0; i < 5; ++i)
        Frame(++frame);
    // The mixer keeps delivering frames during the pause, so the output is silence and not an
    // empty vector.
    EXPECT_EQ(s_output, std::vector<int16_t>(2 * 5 * AX_SAMPLES_PER_FRAME, 0));
    EXPECT_EQ(played(), held);
    sound->Pause(false);
    EXPECT_EQ(State(sound, 0), AX_PB_STATE_RUN);
    EXPECT_EQ(sound->GetStatus(), CriMvSoundInterface::STATUS_BUSY);
}

// Four outputs at most; a voice the mixer takes away frees its output's
// handle and voices at once, and its owner sees an error.
TEST_F(MovieSoundTest, AFifthOutputIsRefusedAndADroppedVoiceFreesItsOutput)
{
    for (uint32_t i = 0; i < CriSmpMvSoundWii::kMaxOutputs; ++i)
        ASSERT_TRUE(Make()->CreateOutput(m_heap, 2, 32000));
    // Creating a fifth sound works, since the limit is on outputs: a handle is taken in
    // CreateOutput.
    CriSmpMvSoundWii* fifth = Make();
    {
        TTYCapture tty(tty::kWii);
        EXPECT_FALSE(fifth->CreateOutput(m_heap, 1, 32000));
        EXPECT_EQ(tty.Take(), "Error: No available CriSmpMvSound handle.\n");
    }
    EXPECT_EQ(fifth->GetVoice(0), nullptr);

    CriSmpMvSoundWii* dropped = m_sounds[0];
    Source source;
    dropped->SetCallbackGetSint16PcmData(Give, &source);
    dropped->Start();
    // Calls the drop callback by hand for the second voice; the first must go with it, as both
    // belong to one output.
    CriSmpMvSoundWii::VoiceDropCallback(const_cast<AXVPB*>(dropped->GetVoice(1)));
    EXPECT_EQ(dropped->GetStatus(), CriMvSoundInterface::STATUS_ERROR);
    EXPECT_EQ(dropped->GetVoice(0), nullptr);
    EXPECT_EQ(dropped->GetVoice(1), nullptr);
    // The source is set and Start was called, so zero calls to Give can be put down to the lost
    // voices.
    dropped->ExecuteAudioFrame();
    dropped->Pause(true);
    EXPECT_EQ(source.calls, 0) << "an output without voices asks for nothing";
    EXPECT_TRUE(fifth->CreateOutput(m_heap, 1, 32000)) << "the handle is free again";
    // By now the fifth sound holds the freed handle, so this late DestroyOutput must not release
    // voices that have a new owner.
    dropped->DestroyOutput();
    EXPECT_NE(fifth->GetVoice(0)->index, kAXNoVoice) << "a voice record it no longer holds is left alone";
}

} // namespace
