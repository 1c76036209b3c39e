#include "AudioTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "DSPEncoder.h"
#include "WavFile.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "platform/AI.h"
#include "platform/DSPADPCM.h"
#include "platform/OSClock.h"
#include "platform/VI.h"

namespace {

constexpr uint32_t kHeapBytes = 4u << 20;

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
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
    const std::vector<uint8_t> image = EncodeDSPADPCM(MonoSamples(wav), wav.sampleRate, loop);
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
    if (!ReadFile(in, &image) || image.size() <= kDSPHeaderSize) {
        std::fprintf(stderr, "kartaudio: %s is not DSP-ADPCM data\n", in.c_str());
        return 1;
    }
    if (!host_ai::SetOutputFile(out.c_str())) {
        std::fprintf(stderr, "kartaudio: %s cannot be written\n", out.c_str());
        return 1;
    }
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();

    XoAL1_AudioManager_Wii manager("kartaudio");
    const XoAL1_AudioManager_Init capacities = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    manager.Init(&capacities);
    // Game memory, as the facade hands the manager (the program's heap lives in the arena).
    std::vector<uint8_t> data(kHeapBytes);
    std::vector<uint8_t> sram(kHeapBytes + image.size());
    manager.InitHeap(data.data(), kHeapBytes, sram.data(), static_cast<uint32_t>(sram.size()), 0);

    XoAL1_Channel_Wii channel("channel0", &manager);
    manager.AddChannel(&channel);
    XoAL1_ChannelData sample(in.c_str());
    sample.m_DataBuffer = static_cast<uint8_t*>(XoAL0_Allocate(static_cast<uint32_t>(image.size()), 1, XoAllocationPool_B, 32));
    std::memcpy(sample.m_DataBuffer, image.data(), image.size());
    sample.m_DataSize = static_cast<uint32_t>(image.size());
    sample.m_BaseFrequency = static_cast<float>(DSPLoadHeader(image.data()).sample_rate);
    sample.m_DataLocation = kXoDataLocationReady;

    XoAL1_Channel* allocated = nullptr;
    if (manager.AllocateChannel(allocated, nullptr, nullptr, 0, -1) != 0 || allocated->SetLoop(loop) != 0 ||
        allocated->Assign(&sample, XoAL1_ChannelType_2D) != 0 || allocated->Start() != 0) {
        std::fprintf(stderr, "kartaudio: %s cannot be played\n", in.c_str());
        return 1;
    }
    manager.Update(0);
    const auto wanted = static_cast<uint64_t>(seconds * AX_SAMPLE_RATE);
    while (host_ai::FramesOutput() < wanted) {
        VIWaitForRetrace();
        manager.Update(16);
    }
    host_ai::SetOutputFile(nullptr);
    return 0;
}
