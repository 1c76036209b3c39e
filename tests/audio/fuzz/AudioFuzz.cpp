// Feeds arbitrary bytes to the readers of the audio library's outside data.
// The first byte picks the reader; the rest is the input, in a game-heap
// buffer of exactly its size, so a read past it shows:
//   0 the slim XML parser (audio descriptions and reverb presets),
//   1 a sample bank: two bytes of offset, then the bank; the sample the
//     offset names is parsed and played through a channel for 30 ms,
//   2 a WAV file for the sample encoder,
//   3 a level-1 audio description and 4 an event description, each read
//     into a live manager with small heaps, whose objects are then started,
//     run for a few frames, stopped and destroyed,
//   5 a sound recipe, rendered when it is short,
//   6 a stream file, played through the streamer of a fresh console manager
//     (looping when its length is odd) until it stops or for 150 frames,
//   7 reverb presets ("reverb_wii.cfg"): a reverb starts with them and sends
//     an impulse through each unit,
//   8 a speech script, its first line spoken when it is short; the same
//     bytes read as a bank index, and as a description whose "@" values
//     that index resolves.
// Readers 6 and 7 find their input on a disc in a temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../TempDirectory.h"
#include "AudioFileHooks.h"
#include "DSPEncoder.h"
#include "Speech.h"
#include "SpeechBank.h"
#include "Synth.h"
#include "WavFile.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_XMLParserSlim.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "audio/al1/XoAL1_LoaderSlim.h"
#include "audio/al1/XoAL1_Reverb_Wii.h"
#include "audio/al1/XoAL1_Streamer_Wii.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_LoaderSlim.h"
#include "audio/al2/XoAL2_Spot.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint8_t kReaders = 9;

// Asks the questions the description readers ask at every report, and
// checks the stack answers stay consistent.
class Walker : public XoAL0_XMLParserSlim {
public:
    uint32_t OnElementOpen(const char* name) override
    {
        if (!CheckElement(name) && std::strlen(name) <= kStackNameLength)
            __builtin_trap();
        return Visit();
    }
    uint32_t OnElementClose(const char* name) override
    {
        if (name != nullptr || GetStackElementName(0) == nullptr)
            __builtin_trap();
        return Visit();
    }
    uint32_t OnAttributeName(const char* name) override
    {
        XoAL0_XMLParserSlim::OnAttributeName(name);
        return Visit();
    }
    uint32_t OnAttributeValue(const char* value) override
    {
        CheckElementAttrib(value, "name");
        return Visit();
    }

private:
    uint32_t Visit()
    {
        uint32_t depth = 0;
        while (GetStackElementName(-static_cast<int32_t>(depth)) != nullptr)
            ++depth;
        if (depth > kStackEntries || GetStackElementName(1) != nullptr)
            __builtin_trap();
        return 0;
    }
};

// One console manager with heaps and a channel for each sample input. The
// library has one heap manager for the process, so no manager outlives its
// input: one left alive would lend its heaps to the description readers'
// manager, whose destruction then frees those blocks to the main heap.
struct Player {
    Player()
    {
        g_activeTTYOutputTypes = 0;
        host_clock::SetMode(host_clock::Mode::Virtual);
        const XoAL1_AudioManager_Init capacities = {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1};
        manager.Init(&capacities);
        manager.InitHeap(data, sizeof(data), sram, sizeof(sram), 0);
        manager.AddChannel(&channel);
    }
    uint8_t data[4096];
    uint8_t sram[4096];
    XoAL1_AudioManager_Wii manager{"fuzz"};
    XoAL1_Channel_Wii channel{"channel", &manager};
};

void PlayBankSample(uint8_t* bytes, uint32_t size)
{
    if (size < 2)
        return;
    const auto player = std::make_unique<Player>();
    char name[8];
    std::snprintf(name, sizeof(name), "%u", static_cast<unsigned>(bytes[0] << 8 | bytes[1]));
    XoAL1_AudioBank bank = {nullptr, size - 2, bytes + 2};
    player->manager.AddAudioBank(&bank);
    XoAL1_ChannelData sample("sample");
    sample.m_SourceFileName = name;
    sample.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_DSP;
    sample.m_SourceLoc = XoAL1_ChannelDataSourceLoc_Bank;
    bool done = true;
    XoAL1_Channel_Wii& channel = player->channel;
    if (player->manager.ParseFileFormat(&sample, nullptr, false, done) == 0 && channel.Allocate() == 0) {
        channel.SetLoop((bytes[1] & 1) != 0);
        channel.SetFrequencyOffset(static_cast<float>(bytes[0] % 5));
        if (channel.Assign(&sample, XoAL1_ChannelType_2D) == 0 && channel.Start() == 0) {
            host_clock::Advance(OSMillisecondsToTicks(30));
            host_alarm::FireDue(OSGetTime());
            player->manager.Update(30);
        }
        channel.Stop();
        channel.Release();
        channel.Deallocate();
    }
    player->manager.RemoveAudioBank(&bank);
}

void EncodeWav(const uint8_t* bytes, uint32_t size)
{
    WavData wav;
    std::string error;
    if (ParseWav(bytes, size, &wav, &error) && wav.samples.size() <= 4096)
        DecodeDSPADPCM(EncodeDSPADPCM(MonoSamples(wav), wav.sampleRate, wav.channels == 2));
}

// The level-1 reader alone, built as the event reader is.
struct Level1Reader : XoAL1_LoaderSlim {
    Level1Reader(XoAL1_AudioManager* manager, XoAL2_SpotManager* /*spots*/, ConfigManager* /*engines*/)
        : XoAL1_LoaderSlim(manager)
    {
    }
};

// A manager without a platform listener.
class DescriptionManager : public XoAL1_AudioManager {
public:
    DescriptionManager() : XoAL1_AudioManager("fuzz") {}
    uint32_t UpdatePlatformListener() override { return 0; }
};

// Reads a description into a fresh manager whose heaps are small enough to
// run out, then plays with what it made.
template <typename Reader>
void ReadDescription(const char* bytes, uint32_t size)
{
    // Game memory, as the heaps' reports give arena addresses.
    constexpr uint32_t kDataSize = 24 * 1024;
    constexpr uint32_t kSRAMSize = 1024;
    static uint8_t* data = static_cast<uint8_t*>(mem::memalign(32, kDataSize));
    static uint8_t* sram = static_cast<uint8_t*>(mem::memalign(32, kSRAMSize));
    // As in the game, the manager starts before any audio heap exists (not
    // with the heaps another reader left current).
    XoAL0_HeapManager::Init(0);
    DescriptionManager manager;
    const XoAL1_AudioManager_Init capacities = {24, 2, 8, 4, 1, 4, 4, 4, 2, 4, 2};
    manager.Init(&capacities);
    manager.InitHeap(data, kDataSize, sram, kSRAMSize, 0);
    XoAL1_Channel channels[2] = {{"channel0", &manager}, {"channel1", &manager}};
    for (XoAL1_Channel& channel : channels)
        manager.AddChannel(&channel);
    XoAL2_SpotManager spots(&manager, 2);
    ConfigManager engines;
    {
        Reader reader(&manager, &spots, &engines);
        reader.ParseData(bytes, size);
    }
    spots.StartAll();
    spots.StopAll();
    // A configuration read without a name, or under the seeds' name, drives
    // a simulator.
    for (uint32_t hash : {0u, XoAL0_Hash_String("KART_EN_SIM")}) {
        XoAL2_EngineSim sim(engines.Find(hash));
        for (int frame = 0; frame < 4; ++frame)
            sim.update(100, 2.0f, 1.0f, 0.0f);
    }
    // Instancing copies what was read (twice: the first makes the original
    // its own root); the copies join the list.
    uint32_t hashes[24];
    int32_t count = 0;
    for (; count < 24 && manager.GetUpdateItemAt(count) != nullptr; ++count)
        hashes[count] = manager.GetUpdateItemAt(count)->GetHash();
    for (int32_t i = 0; i < count; ++i) {
        manager.InstanceEvent(hashes[i]);
        manager.InstanceEvent(hashes[i]);
    }
    for (int32_t i = 0; XoAL1_PlaybackItem* item = manager.GetUpdateItemAt(i); ++i)
        item->Start();
    for (int frame = 0; frame < 4; ++frame)
        manager.Update(100);
    manager.StopAllItems();
    manager.RemoveHeapItems(XoAL0_HeapManager::GetPoolAHeap(), XoAL0_HeapManager::GetPoolBHeap());
}

void RenderRecipe(const char* bytes, uint32_t size)
{
    SynthRecipe recipe;
    std::string error;
    if (ParseRecipe(std::string(bytes, size), &recipe, &error) && recipe.seconds * recipe.rate <= 4096)
        Synthesize(recipe);
}

void ReadSpeech(const char* bytes, uint32_t size)
{
    const std::string text(bytes, size);
    SpeechScript script;
    std::string error;
    std::vector<int16_t> pcm;
    if (ParseSpeechScript(text, &script, &error) && script.lines[0].text.size() <= 24)
        SpeakLine(script, script.lines[0].name, &pcm);
    std::map<std::string, uint32_t> values;
    std::string resolved;
    ReadBankIndex(text, &values, &error);
    ResolveDescription(text, values, &resolved, &error);
}

// A disc in a temporary folder, and hooks that find audio files on it and
// lend temporary memory.
class Disc {
public:
    Disc()
    {
        m_root = kart_test::MakeTempDirectory("kart-audio-fuzz");
        std::ofstream(m_root / "disc.id") << "FUZZ00\n";
        host_dvd::SetRoot(m_root.c_str());
        XoSetGameHooks({nullptr, nullptr, Temporary, Release, TranslateAudioFileToItself, nullptr, nullptr, nullptr});
    }
    // Puts `bytes` on the disc as `name`.
    void Write(const char* name, const char* bytes, uint32_t size) const
    {
        std::ofstream(m_root / name, std::ios::binary).write(bytes, size);
        DVDInit();
    }

private:
    static void* Temporary(uint32_t size, uint32_t alignment) { return mem::memalign(alignment, size); }
    static void Release(void* block) { mem::free(block); }

    std::filesystem::path m_root;
};

const Disc& TheDisc()
{
    static const Disc* disc = new Disc;
    return *disc;
}

// A console manager with two channels and a streamer; its heaps in game
// memory.
struct StreamPlayer {
    static constexpr uint32_t kDataSize = 64u << 10;
    static constexpr uint32_t kSRAMSize = 256u << 10;

    StreamPlayer()
        : data(static_cast<uint8_t*>(mem::memalign(32, kDataSize))),
          sram(static_cast<uint8_t*>(mem::memalign(32, kSRAMSize)))
    {
        g_activeTTYOutputTypes = 0;
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        const XoAL1_AudioManager_Init capacities = {2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1};
        manager.Init(&capacities);
        manager.InitHeap(data, kDataSize, sram, kSRAMSize, 0);
        manager.AddChannel(&channel0);
        manager.AddChannel(&channel1);
        manager.AddStreamer(&streamer);
    }
    ~StreamPlayer()
    {
        mem::free(data);
        mem::free(sram);
    }
    uint8_t* data;
    uint8_t* sram;
    XoAL1_AudioManager_Wii manager{"fuzz"};
    XoAL1_Channel_Wii channel0{"channel0", &manager};
    XoAL1_Channel_Wii channel1{"channel1", &manager};
    XoAL1_Streamer_Wii streamer{"streamer", &manager};
};

void PlayStream(const char* bytes, uint32_t size)
{
    TheDisc().Write("S.WAS", bytes, size);
    // As in the game, the manager (and its reverb) starts before any audio heap exists.
    XoAL0_HeapManager::Init(0);
    StreamPlayer player;
    char name[] = "S.WAS";
    XoAL1_ChannelData data("stream");
    data.m_SourceFileName = name;
    data.m_Streaming = true;
    data.m_SourceFileFormat = XoAL1_ChannelSourceFileFormat_WAS;
    data.m_SourceLoc = XoAL1_ChannelDataSourceLoc_File;
    bool done = true;
    XoAL1_Streamer* streamer = nullptr;
    if (player.manager.ParseFileFormat(&data, nullptr, false, done) != 0 ||
        player.manager.AllocateStreamer(streamer) != 0)
        return;
    if (streamer->Assign(&data, XoAL1_ChannelType_2D) == 0) {
        streamer->SetLoop(size % 2 == 1);
        streamer->Start();
        for (int frame = 0; frame < 150 && streamer->GetStatus() != XoAL1_StreamerStatus_Stopped; ++frame) {
            VIWaitForRetrace();
            player.manager.Update(16);
        }
    }
    streamer->Stop();
    streamer->Release();
}

void StartReverb(const char* bytes, uint32_t size)
{
    TheDisc().Write("reverb_wii.cfg", bytes, size);
    // As in the game, the reverb starts before any audio heap exists.
    XoAL0_HeapManager::Init(0);
    XoAL1_Reverb_Wii reverb;
    reverb.InitReverb();
    for (uint32_t unit = 0; unit < XoAL1_Reverb_Wii::kUnits; ++unit) {
        for (int frame = 0; frame < 3; ++frame) {
            int32_t channels[4][AX_SAMPLES_PER_FRAME] = {};
            channels[unit][0] = 30000;
            AXAuxBuffers bus = {channels[0], channels[1], channels[2], channels[3]};
            // The bus callback's context is the unit, as the mixer passes it.
            AXFXReverbHiExpCallbackDpl2(&bus, const_cast<AXFX_REVERBHI_EXP_DPL2*>(&reverb.GetParameters(unit)));
        }
    }
    reverb.Update(16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t reader = data[0] % kReaders;
    const auto bytes = static_cast<uint32_t>(size - 1);
    // Exactly the input's size, so that a read past it meets the heap's
    // poisoned block tail.
    auto* buffer = static_cast<char*>(mem::malloc(bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    switch (reader) {
    case 1:
        PlayBankSample(reinterpret_cast<uint8_t*>(buffer), bytes);
        break;
    case 2:
        EncodeWav(reinterpret_cast<uint8_t*>(buffer), bytes);
        break;
    case 3:
        ReadDescription<Level1Reader>(buffer, bytes);
        break;
    case 4:
        ReadDescription<XoAL2_LoaderSlim>(buffer, bytes);
        break;
    case 5:
        RenderRecipe(buffer, bytes);
        break;
    case 6:
        PlayStream(buffer, bytes);
        break;
    case 7:
        StartReverb(buffer, bytes);
        break;
    case 8:
        ReadSpeech(buffer, bytes);
        break;
    default: {
        Walker parser;
        parser.ParseData(buffer, bytes);
        break;
    }
    }
    mem::free(buffer);
    return 0;
}
