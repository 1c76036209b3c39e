#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../resources/TestDisc.h"
#include "../AudioTestHooks.h"
#include "DSPEncoder.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoAudioInterfaceWii.h"

// A small scene: the master music group and the level music under it, a
// short sample and a long looping one, their sounders, a sound info.
inline const char* const kFacadeScene = R"(<?xml version="1.0"?>
<xo_audioscene><xo_level1>
  <output_group name="OUTPUT"/>
  <master_group name="#8BB87623" parentog="OUTPUT"/>
  <sub_group name="LEVEL" parentmg="#8BB87623"/>
  <channel_data name="beep" type="file" fileformat="dsp" location="beep.dsp"/>
  <channel_data name="hum" type="file" fileformat="dsp" location="hum.dsp"/>
</xo_level1></xo_audioscene>
)";

inline const char* const kFacadeEvents = R"(<?xml version="1.0"?>
<xo_level2>
  <sounder><id name="BEEP"/><source_data name="beep"/><type value="2D"/></sounder>
  <sounder><id name="HUM"/><source_data name="hum"/><type value="2D"/><loop value="1"/></sounder>
  <sounder><id name="COL_GEN_M"/><source_data name="beep"/><type value="3D"/></sounder>
  <soundinfo><id name="INFO"/><source_data name="beep"/></soundinfo>
</xo_level2>
)";

// The small scene's descriptions and samples under "Audio/" on the disc.
inline void WriteFacadeScene(const TestDisc& disc)
{
    disc.Write("Audio/scene.xml", kFacadeScene);
    disc.Write("Audio/events.xml", kFacadeEvents);
    disc.Write("Audio/beep.dsp", EncodeDSPADPCM(std::vector<int16_t>(3000, 1000), 32000, false));
    disc.Write("Audio/hum.dsp", EncodeDSPADPCM(std::vector<int16_t>(32000, 800), 32000, true));
}

// The facade over a disc that holds the small scene, started as the console
// layer starts it; given back after each test.
class FacadeFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kHeap = 256 * 1024;

    FacadeFixture()
    {
        WriteFacadeScene(m_disc);
        m_disc.Mount();
    }
    ~FacadeFixture() override { XoAudioInterface::Shutdown(); }

    uint32_t Start(uint16_t channels, uint16_t streamers, bool ownHeaps = true)
    {
        m_capacities = {m_updateItems, 2, 16, channels, streamers, 8, 8, 16, 2, m_soundInfos, 2};
        XoAudioInterfaceInit init = {&m_capacities, kHeap,  ownHeaps ? m_data : nullptr,
                                     kHeap,         ownHeaps ? m_sram : nullptr, 0, "Audio/"};
        return XoAudioInterfaceWii::Init(init);
    }
    // Loads both descriptions and waits for them.
    void Load()
    {
        ASSERT_EQ(XoAudioInterface::LoadAudioXML("scene.xml", 0, nullptr, nullptr), 0u);
        ASSERT_EQ(XoAudioInterface::LoadAudioXML("events.xml", 1, nullptr, nullptr), 0u);
        ASSERT_TRUE(XoAudioInterface::IsAsyncFinished());
    }
    // Frames of the game: a retrace, then the facade's update.
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            VIWaitForRetrace();
            XoAudioInterface::Update(16);
        }
    }

    TestDisc m_disc;
    AudioTestHooks m_hooks;
    XoAL1_AudioManager_Init m_capacities{};
    uint16_t m_updateItems = 64;
    uint16_t m_soundInfos = 8;
    alignas(64) uint8_t m_data[kHeap];
    alignas(64) uint8_t m_sram[kHeap];
};
