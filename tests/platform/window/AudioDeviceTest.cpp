#include "platform/window/AudioDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/audio/AI.h"
#include "platform/window/SdlLibrary.h"

namespace {

using host_window::AudioDevice;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

AudioDevice* s_device = nullptr;

// SDL's disk driver plays into a file at the device's pace: what it wrote is
// what a sound card would have played.
TEST(AudioDevice, TheDevicePlaysTheSamplesTheMixFileGets)
{
    TempDir tmp;
    const std::string played = tmp / "played.raw";
    const std::string wav = tmp / "mix.wav";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    char error[256] = "";
    ASSERT_TRUE(host_window::LoadSdl(error, sizeof error)) << error;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    AudioDevice device;
    ASSERT_TRUE(device.Open(error, sizeof error)) << error;
    s_device = &device;
    host_ai::SetLiveOutput([](const int16_t* samples, uint32_t frames) { s_device->Queue(samples, frames); });
    ASSERT_TRUE(host_ai::SetOutputFile(wav.c_str()));

    // A tenth of a second of a ramp, in the mixer's 96-frame blocks, never zero.
    constexpr uint32_t kBlocks = 34;
    for (uint32_t block = 0; block < kBlocks; ++block) {
        int16_t samples[96 * 2];
        for (uint32_t i = 0; i < 96; ++i) {
            samples[2 * i] = static_cast<int16_t>(1 + block * 96 + i);
            samples[2 * i + 1] = static_cast<int16_t>(-samples[2 * i]);
        }
        host_ai::Output(samples, 96);
    }
    for (int waits = 0; waits < 500 && device.Ring().Fill() > 0; ++waits) {
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    EXPECT_EQ(device.Ring().Fill(), 0u);
    device.Close();
    host_ai::SetLiveOutput(nullptr);
    host_ai::SetOutputFile(nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    // The device plays silence until the mix arrives, then the mix as the
    // file has it, then silence again, which the ring counts.
    const std::string mix = ReadFile(wav).substr(44);
    ASSERT_EQ(mix.size(), kBlocks * 96 * 4);
    std::string sound = ReadFile(played);
    const size_t start = sound.find_first_not_of('\0');
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(start % 4, 0u);
    EXPECT_EQ(sound.substr(start, mix.size()), mix);
    const std::string after = sound.substr(start + mix.size());
    EXPECT_EQ(after.find_first_not_of('\0'), std::string::npos);
    const host_window::AudioRing::Counts counts = device.Ring().GetCounts();
    EXPECT_EQ(after.size(), counts.silent * 4);
    EXPECT_EQ(counts.underruns, 1u);
    EXPECT_EQ(counts.dropped, 0u);
}

} // namespace
