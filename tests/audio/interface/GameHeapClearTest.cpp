#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FacadeFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/XoAL2_Spot.h"

namespace {

uint32_t H(const std::string& name) { return XoAL0_Hash_String(name.c_str()); }

// What a car brings for one race: a mix group under the global master, a
// channel group, a bank holding its horn, an engine sample of its own that
// loops through the channel group, a spot, an engine configuration and a mix
// preset. Every name starts with the car's.
std::string CarDescription(const std::string& car, uint32_t bankSize)
{
    return R"(<?xml version="1.0"?>
<xo_audioscene><xo_level1>
  <sub_group name=")" + car + R"(_GROUP" parentmg="#8BB87623"/>
  <channel_group name=")" + car + R"(_CHANNELS" channels="2"/>
  <bank_data location=")" + car + R"(.bnk" size=")" + std::to_string(bankSize) + R"("/>
  <channel_data name=")" + car + R"(_horn" type="bank" fileformat="dsp" location="0"/>
  <channel_data name=")" + car + R"(_engine" type="file" fileformat="dsp" location=")" + car + R"(_engine.dsp"/>
  <mix_preset><id name=")" + car + R"(_MIX"/><mix name=")" + car + R"(_GROUP" value="600"/></mix_preset>
</xo_level1><xo_level2>
  <sounder><id name=")" + car + R"(_ENGINE"/><source_data name=")" + car + R"(_engine"/><type value="2D"/>
    <loop value="1"/><group name=")" + car + R"(_GROUP"/><channel_group name=")" + car + R"(_CHANNELS" priority="5"/>
  </sounder>
  <sounder><id name=")" + car + R"(_HORN"/><source_data name=")" + car + R"(_horn"/><type value="2D"/>
    <group name=")" + car + R"(_GROUP"/></sounder>
  <spot><id name=")" + car + R"(_SPOT"/><event name=")" + car + R"(_ENGINE"/><position x="1" y="0" z="2"/></spot>
  <enginesim name=")" + car + R"(_EN_SIM"><rpm min="1000" max="8000"/>
    <gear min="0" max="1" offset="0" slope="1"/></enginesim>
</xo_level2></xo_audioscene>
)";
}

// Forty sounders of the global sample: they take the cleared memory again.
std::string FortySounders()
{
    std::string text = "<?xml version=\"1.0\"?>\n<xo_level2>\n";
    for (int i = 0; i < 40; ++i)
        text += "<sounder><id name=\"FILL_" + std::to_string(i) +
                "\"/><source_data name=\"beep\"/><type value=\"2D\"/></sounder>\n";
    return text + "</xo_level2>\n";
}

std::vector<int16_t> Tone(size_t count, double step, double amplitude)
{
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(amplitude * std::sin(step * static_cast<double>(i)));
    return pcm;
}

// Races over the facade, as the game runs them: the global descriptions
// once, then for each race a car's description into the game heap, its
// sounds playing through the mixer, and the game heap cleared at the end.
class GameHeapClearTest : public FacadeFixture {
protected:
    GameHeapClearTest()
    {
        m_updateItems = 96;
        for (const char* car : {"RED", "BLUE"}) {
            const std::vector<uint8_t> horn = EncodeDSPADPCM(Tone(8000, 0.2, 6000.0), 32000, false);
            m_disc.Write(std::string("Audio/") + car + ".bnk", std::string(horn.begin(), horn.end()));
            const std::vector<uint8_t> engine = EncodeDSPADPCM(Tone(4000, 0.05, 5000.0), 32000, true);
            m_disc.Write(std::string("Audio/") + car + "_engine.dsp", std::string(engine.begin(), engine.end()));
            m_disc.Write(std::string("Audio/") + car + ".xml",
                         CarDescription(car, static_cast<uint32_t>(horn.size())));
        }
        m_disc.Write("Audio/fill.xml", FortySounders());
        m_disc.Mount();
    }

    static XoAL1_AudioManager& Manager() { return *XoAudioInterface::m_AudioManager; }
    static const XoAL0_Heap& GameHeap()
    {
        return *XoAL0_HeapManager::GetHeap(H(XoAL1_AudioManager::kDataGameHeapName));
    }
    std::string Lists()
    {
        m_hooks.Take();
        Manager().DumpLists();
        return m_hooks.Take();
    }
    // Counted by taking them all, then given back.
    static int FreeChannels()
    {
        std::vector<XoAL1_Channel*> taken;
        XoAL1_Channel* channel = nullptr;
        while (Manager().AllocateChannel(channel, nullptr, nullptr, 0, -1) == 0)
            taken.push_back(channel);
        for (XoAL1_Channel* each : taken)
            Manager().ReleaseChannel(each, 0);
        return static_cast<int>(taken.size());
    }
    static void WaitForQueue()
    {
        for (int frame = 0; frame < 50 && !XoAudioInterface::IsAsyncFinished(); ++frame)
            Frames(1);
        ASSERT_TRUE(XoAudioInterface::IsAsyncFinished());
    }

    // One race of `car`: loaded, heard, then the game heap cleared.
    void Race(const std::string& car)
    {
        ASSERT_EQ(XoAudioInterface::LoadAudioXML((car + ".xml").c_str(), 1, nullptr, nullptr), 0u);
        XoAL2_Noise* engine = XoAudioInterface::GetNoiseFromEventID(H(car + "_ENGINE"));
        XoAL2_Noise* horn = XoAudioInterface::GetNoiseFromEventID(H(car + "_HORN"));
        ASSERT_NE(engine, nullptr) << car;
        ASSERT_NE(horn, nullptr) << car;
        ASSERT_NE(XoAudioInterface::m_EngineSimConfig->Find(H(car + "_EN_SIM")), nullptr);
        ASSERT_EQ(XoAudioInterface::m_SpotManager->GetNumSpots(), 1);
        XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(H(car + "_GROUP"));
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(GameHeap().Contains(group)) << "the car's group lives in the game heap";
        ASSERT_NE(Manager().GetMixPreset(H(car + "_MIX")), nullptr);

        XoAudioInterface::m_SpotManager->FixUpSpots();
        XoAudioInterface::m_SpotManager->StartAll();
        EXPECT_EQ(engine->Start(), 0u);
        Manager().GetMixPreset(H(car + "_MIX"))->ApplyMix();
        EXPECT_EQ(XoAudioInterface::AddMusicCue(horn), 0u);
        XoAudioInterface::SetMusicState(XoAudioInterface_Command_Start, false);
        Frames(5);
        EXPECT_TRUE(engine->IsPlaying());
        EXPECT_TRUE(horn->IsPlaying()) << "the cue started the bank's horn";

        ASSERT_EQ(XoAudioInterface::ClearGameHeap(), 0u);
        WaitForQueue();

        // Nothing of the car is left anywhere.
        EXPECT_EQ(Lists(), m_globalLists) << car;
        EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(H(car + "_GROUP")), nullptr);
        EXPECT_EQ(XoAudioInterface::m_EngineSimConfig->Find(H(car + "_EN_SIM")), nullptr);
        EXPECT_EQ(XoAudioInterface::m_SpotManager->GetNumSpots(), 0);
        EXPECT_EQ(XoAudioInterface::m_MusicCue->GetNumItems(), 0);
        EXPECT_EQ(XoAudioInterface::m_MusicCue->GetCurrentNoise(), nullptr);
        EXPECT_EQ(Manager().GetLoadingAudioBank(), nullptr);
        EXPECT_EQ(Manager().GetCurrentMixPreset(), nullptr);
        const XoAL1_Group* master = Manager().GetGroup(0x8BB87623u);
        ASSERT_NE(master, nullptr);
        EXPECT_FALSE(GameHeap().Contains(master->GetChildGroup()));
        EXPECT_EQ(FreeChannels(), kChannels) << "the channel group's channels came back";
        Frames(5);
    }

    static constexpr int kChannels = 8;
    std::string m_globalLists;
};

TEST_F(GameHeapClearTest, TheSecondRaceFindsNothingOfTheFirst)
{
    ASSERT_EQ(Start(kChannels, 1), 0u);
    Load();
    ASSERT_EQ(XoAudioInterface::LockGlobalHeap(), 0u);
    WaitForQueue();
    m_globalLists = Lists();

    Race("RED");
    // The memory the first car had is taken by others; the second car's
    // bank sample loads against its own bank.
    ASSERT_EQ(XoAudioInterface::LoadAudioXML("fill.xml", 1, nullptr, nullptr), 0u);
    ASSERT_NE(XoAudioInterface::GetNoiseFromEventID(H("FILL_39")), nullptr);
    EXPECT_EQ(XoAudioInterface::GetMixGroupFromEventID(H("RED_GROUP")), nullptr);
    Race("BLUE");
    EXPECT_EQ(XoAudioInterface::GetNoiseFromEventID(H("FILL_0")), nullptr) << "cleared with the second car";
}

} // namespace
