// The sample disc's own audio: its descriptions and recipes, made into a
// disc here as the build does, loaded through the command ring by the
// console manager, and played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../AudioTestHooks.h"
#include "SampleDiscAudio.h"
#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/al1/XoAL1_Streamer_Wii.h"
#include "audio/al2/XoAL2_AsyncManager.h"
#include "audio/al2/XoAL2_AudioGroup.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_SoundInfo.h"
#include "audio/al2/XoAL2_Spot.h"
#include "audio/al2/XoAL2_Sounder.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "audio/game/CM_CommentTable.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/vi/VI.h"
#include "resources/loading/StartupFiles.h"

namespace {

class SampleDiscAudioTest : public ::testing::Test {
protected:
    // The game's own sample memory (the drivers' voices take more than a
    // megabyte of it) and the game's list capacities.
    static constexpr uint32_t kHeap = 4 * 1024 * 1024;
    static constexpr uint32_t kGameDataHeap = 0x120000;
    static constexpr int kChannels = 8;

    SampleDiscAudioTest()
        : m_data(static_cast<uint8_t*>(mem::memalign(64, kHeap))),
          m_sram(static_cast<uint8_t*>(mem::memalign(64, kHeap)))
    {
        const XoAL1_AudioManager_Init capacities = {2200, 32, 4500, kChannels, 2, 56, 8, 512, 12, 4000, 8};
        m_manager.Init(&capacities);
        m_hooks.Take(); // the reverb looked for its presets before the disc holds anything
        m_manager.InitHeap(m_data, kHeap, m_sram, kHeap, 0);
        m_manager.SetListener({}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        for (int i = 0; i < kChannels; ++i) {
            m_channels.push_back(std::make_unique<XoAL1_Channel_Wii>(("channel" + std::to_string(i)).c_str(),
                                                                     &m_manager));
            m_manager.AddChannel(m_channels.back().get());
        }
        m_manager.AddStreamer(&m_streamer);
        m_manager.Update(0);
        m_async.SetAudioManager(&m_manager);
        XoAL0_File2::SetFileRoot("Resource/Audio/");
        Xo_srand(1);
    }
    ~SampleDiscAudioTest() override
    {
        m_engines.Clear(); // its nodes lie in the heap that goes below
        XoAL0_File2::SetFileRoot("");
        XoAL0_HeapManager::Init(0);
        mem::free(m_data);
        mem::free(m_sram);
    }

    // The whole content, made once for the suite (speaking the lines takes
    // a while).
    static const SampleDiscFiles& Content()
    {
        static const SampleDiscFiles files = MakeSampleDiscAudio();
        return files;
    }
    void WriteContent()
    {
        WriteSampleDiscAudio(m_disc, Content());
        m_disc.Mount();
    }
    // Loads the descriptions in turn, as the start-up does; what the library
    // said meanwhile.
    std::string Load(std::initializer_list<const char*> files)
    {
        for (const char* file : files)
            EXPECT_EQ(m_async.LoadAudioXML(file, nullptr, nullptr), 0u) << file;
        for (int frame = 0; frame < 400 && !m_async.IsEmpty(); ++frame)
            Frames(1);
        EXPECT_TRUE(m_async.IsEmpty());
        return m_hooks.Take();
    }
    // The sounder's sample is loaded, and starting it takes a channel that
    // plays.
    void ExpectPlays(const char* event)
    {
        XoAL2_Sounder* sounder = Item<XoAL2_Sounder>(event, Hash_XoAL2_Sounder);
        ASSERT_NE(sounder, nullptr) << event;
        ASSERT_NE(sounder->GetDataPointer(), nullptr) << event;
        EXPECT_TRUE(sounder->GetDataPointer()->IsDataValid()) << event;
        EXPECT_EQ(sounder->Start(), 0u) << event;
        Frames(2);
        EXPECT_TRUE(sounder->IsPlaying()) << event;
        bool started = false;
        for (const auto& channel : m_channels)
            started = started || channel->GetStatus() == XoAL1_ChannelStatus_Started;
        EXPECT_TRUE(started) << event;
        sounder->Stop();
        Frames(2);
    }
    // Frames of the facade: a queue step, then the manager's update.
    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame) {
            const uint32_t result = m_async.Update();
            EXPECT_EQ(result, 0u) << "frame " << frame;
            m_manager.Update(16);
            VIWaitForRetrace();
        }
    }
    template <typename T>
    T* Item(const char* name, uint32_t type)
    {
        XoAL1_PlaybackItem* item = m_manager.GetUpdateItem(XoAL0_Hash_String(name));
        return item != nullptr && item->GetItemTypeHash() == type ? static_cast<T*>(item) : nullptr;
    }

    TestDisc m_disc;
    AudioTestHooks m_hooks;
    uint8_t* m_data;
    uint8_t* m_sram;
    XoAL1_AudioManager_Wii m_manager{"XoAudioManager Wii"};
    std::vector<std::unique_ptr<XoAL1_Channel_Wii>> m_channels;
    XoAL1_Streamer_Wii m_streamer{"streamer0", &m_manager};
    XoAL2_AsyncManager m_async;
    ConfigManager m_engines;
};

TEST_F(SampleDiscAudioTest, TheStartUpFilesLoadAndTheInterfaceSoundsPlay)
{
    WriteContent();
    m_async.GetLoadManager().SetEngineSimConfig(&m_engines);
    for (const char* file :
         {"global/global.xml", "music/music.xml", "sfx/hud.xml", "cars/common.xml", "global\\mixpresets.xml"})
        ASSERT_EQ(m_async.LoadAudioXML(file, nullptr, nullptr), 0u) << file;
    for (int frame = 0; frame < 200 && !m_async.IsEmpty(); ++frame)
        Frames(1);
    ASSERT_TRUE(m_async.IsEmpty());
    const std::string said = m_hooks.Take();
    EXPECT_EQ(said.find("Failed"), std::string::npos) << said;

    // The mix: the game's two music groups under the options' music group,
    // the effects under the options' effects group, and the drivers' voices
    // and the announcer, each under the master, under the output.
    XoAL1_Group* music = m_manager.GetGroup(0x8BB87623u);
    XoAL1_Group* level = m_manager.GetGroup(0x40CE3F41u);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetParentGroup(), music);
    EXPECT_EQ(music->GetParentGroup(), m_manager.GetGroup(0x6A6A861Cu));
    EXPECT_EQ(m_manager.GetGroup(XoAL0_Hash_String("SFX"))->GetParentGroup(), m_manager.GetGroup(0x4AFBBB6Eu));
    XoAL1_Group* master = m_manager.GetGroup(XoAL0_Hash_String("MASTER"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetParentGroup(), m_manager.GetGroup(XoAL0_Hash_String("OUTPUT")));
    for (const uint32_t options : {0x6A6A861Cu, 0x4AFBBB6Eu, 0x0DCB6852u, 0xA2E41095u}) {
        ASSERT_NE(m_manager.GetGroup(options), nullptr) << std::hex << options;
        EXPECT_EQ(m_manager.GetGroup(options)->GetParentGroup(), master) << std::hex << options;
    }

    // The samples are in sample memory; the stream is only marked.
    for (const char* name : {"hud_beep", "hud_select", "hud_back", "hud_tick"}) {
        const XoAL1_ChannelData* data = m_manager.GetChannelDataItem(XoAL0_Hash_String(name));
        ASSERT_NE(data, nullptr) << name;
        EXPECT_TRUE(data->m_Loaded) << name;
        EXPECT_TRUE(data->IsDataValid()) << name;
    }
    XoAL2_Sounder* track = Item<XoAL2_Sounder>("MUSIC_VEXA", Hash_XoAL2_Sounder);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetDataPointer(), nullptr);
    EXPECT_TRUE(track->GetDataPointer()->m_Streaming);
    EXPECT_TRUE(track->GetLoop());
    EXPECT_EQ(track->GetGroup(), level);

    ASSERT_NE(Item<XoAL2_Sounder>("#40B84B69", Hash_XoAL2_Sounder), nullptr);

    // The karts' engine: its simulator configuration and its layers.
    const XoAL2_EngineSim::Config* engine = m_engines.Find(XoAL0_Hash_String("KART_EN_SIM"));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->gearCount, 4);
    EXPECT_EQ(engine->rpmMax, 9000.0f);
    for (const char* layer : {"KART_ENG_STRT", "KART_EN_MIN", "KART_EN_MAX"}) {
        const XoAL2_Sounder* sounder = Item<XoAL2_Sounder>(layer, Hash_XoAL2_Sounder);
        ASSERT_NE(sounder, nullptr) << layer;
        ASSERT_NE(sounder->GetDataPointer(), nullptr) << layer;
        EXPECT_TRUE(sounder->GetDataPointer()->IsDataValid()) << layer;
    }
    // The drivers' clip sounds their animation sound lists fire, one-shot.
    for (const char* clip : {"blaze_rev", "blaze_thump", "marla_rev", "marla_thump"}) {
        const XoAL2_Sounder* sounder = Item<XoAL2_Sounder>(clip, Hash_XoAL2_Sounder);
        ASSERT_NE(sounder, nullptr) << clip;
        ASSERT_NE(sounder->GetDataPointer(), nullptr) << clip;
        EXPECT_TRUE(sounder->GetDataPointer()->IsDataValid()) << clip;
        EXPECT_FALSE(sounder->GetLoop()) << clip;
    }
    const auto* lines = XoAL2_SoundInfo::FromItem(m_manager.GetSoundInfo(XoAL0_Hash_String("HUD_LINES")));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetItemTypeHash(), Hash_XoAL2_SoundInfoGroup);

    // The front end's mix, the race's (the music under the engines), and
    // those of the intros, missions, split screen and the results.
    XoAL1_MixPreset* front = m_manager.GetMixPreset(0x033D0E80u);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->GetMixCount(), 3);
    EXPECT_EQ(front->GetMixVolume(XoAL0_Hash_String("HUD")), 200);
    XoAL1_MixPreset* race = m_manager.GetMixPreset(0xCD49337Du);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->GetMixVolume(0x8BB87623u), 800);
    for (const uint32_t preset : {0x598E9EE2u, 0x67800C4Du, 0xF53785E6u, 0x7D79CACEu})
        EXPECT_NE(m_manager.GetMixPreset(preset), nullptr) << std::hex << preset;

    // A click: the group picks a member, which plays its sample on one of
    // the interface's four channels to its end.
    XoAL2_SounderGroup* clicks = Item<XoAL2_SounderGroup>("HUD_CLICKS", Hash_XoAL2_SounderGroup);
    ASSERT_NE(clicks, nullptr);
    ASSERT_EQ(clicks->GetNoiseCount(), 3);
    ASSERT_EQ(clicks->Start(), 0u);
    EXPECT_TRUE(clicks->IsPlaying());
    Frames(1);
    EXPECT_TRUE(clicks->IsPlaying());
    Frames(20);
    EXPECT_FALSE(clicks->IsPlaying()) << "the longest click lasts 180 ms";
    for (const auto& channel : m_channels)
        EXPECT_NE(channel->GetStatus(), XoAL1_ChannelStatus_Started);

    // The music streams from the disc and goes on looping.
    ASSERT_EQ(track->Start(), 0u);
    EXPECT_EQ(track->GetStreamer(), &m_streamer);
    Frames(300);
    EXPECT_TRUE(track->IsPlaying()) << "five seconds in, past its four-second loop";
    EXPECT_EQ(m_streamer.GetStatus(), XoAL1_StreamerStatus_Started);
    EXPECT_EQ(track->Stop(), 0u);
}

// The commentary: every comment the race asks for (the table's, fixed and
// each driver's own) is a line of a bank of the announcer's, through the
// announcer's group: the fixed ones of the bank the start-up loads, each
// driver's own of the driver's bank, which a race loads with the driver
// into its level's sound memory and which goes with it; and each driver's
// seven cues are lines of a voice of their own, through the voices' group.
TEST_F(SampleDiscAudioTest, EveryCommentHasALineAndEachDriverAVoiceOfTheirOwn)
{
    WriteContent();
    const std::string said = Load({"global/global.xml", "cars/common.xml", "com/com_eng.xml"});
    EXPECT_EQ(said.find("refused"), std::string::npos) << said;
    EXPECT_EQ(said.find("Failed"), std::string::npos) << said;
    const auto expectLine = [&](uint32_t comment) {
        XoAL2_SoundInfo* line = XoAL2_SoundInfo::FromItem(m_manager.GetSoundInfo(comment));
        ASSERT_NE(line, nullptr) << std::hex << comment;
        EXPECT_EQ(line->GetGroupHash(), 0xA2E41095u) << std::hex << comment;
        const XoAL1_ChannelData* data = m_manager.GetChannelDataItem(line->GetDataHash(0));
        ASSERT_NE(data, nullptr) << std::hex << comment;
        EXPECT_TRUE(data->IsDataValid()) << std::hex << comment;
        EXPECT_EQ(data->m_SourceLoc, XoAL1_ChannelDataSourceLoc_Bank) << std::hex << comment;
    };
    // Each driver's own comments, by the comment's name: the kind's prefix
    // and the driver's voice name.
    std::map<uint32_t, std::string> own;
    for (const char* voice : CM_DriverVoices) {
        for (const char* kind : {"LEAD_", "GAIN_", "LOST_", "TRAIL_", "HIT_", "WNGWY_", "ALERT_", "VALT_", "VALTU_",
                                 "VALTM_", "ATTACK_", "ATTFAIL_", "RESULT1_", "RESULT2_", "RESULT3_", "RESULT4_",
                                 "FINFAIL_"})
            own[XoAL0_Hash_String((kind + std::string(voice)).c_str())] = voice;
    }
    size_t comments = 0;
    size_t owned = 0;
    for (const CM_CommentInfo* info = CM_CommentTable; info->m_Hash != kCM_CommentTableEnd; ++info, ++comments) {
        if (own.count(info->m_Hash) != 0) {
            ++owned;
            EXPECT_EQ(m_manager.GetSoundInfo(info->m_Hash), nullptr) << "not loaded for good: " << std::hex
                                                                      << info->m_Hash;
        } else {
            expectLine(info->m_Hash);
        }
    }
    EXPECT_EQ(owned, own.size()) << "every driver has a comment of every kind";
    EXPECT_EQ(comments, 26 + CM_DriverVoices.size() * 17);

    // A race's drivers: each one's bank loads into the level's memory, and
    // goes when the level clears it.
    ASSERT_EQ(m_manager.LockGlobalHeap(), 0u);
    for (const char* voice : CM_DriverVoices) {
        std::string file = std::string("chvo/") + voice + "_VO.xml";
        const std::string loaded = Load({file.c_str()});
        EXPECT_EQ(loaded.find("Failed"), std::string::npos) << loaded;
        for (const auto& [comment, driver] : own) {
            if (driver == voice)
                expectLine(comment);
        }
        ASSERT_EQ(m_manager.ClearGameHeap(), 0u);
        for (const auto& [comment, driver] : own) {
            if (driver == voice) {
                EXPECT_EQ(m_manager.GetSoundInfo(comment), nullptr) << voice;
            }
        }
    }

    // Every racer on the disc speaks.
    const char* const drivers[] = {"BLAZE",     "MARLA",  "SABLE",   "DROVIK",  "GRUMBOLO",  "PETALYN", "JANKEN",
                                   "LOOTZO",    "GALE",   "SPRAYLINE", "FLUX",  "RIDGECLAW", "SQUEAK",  "PEMBE",
                                   "PEAK",      "CUMBIO", "ORBITOP", "ARENAFIST", "MORBEL",  "WINGPOD", "RUSHCAB",
                                   "LIFTBIKE",  "FORKLIFT", "PLUNKO", "GIZMAR",  "CROWD",     "AVATAR"};
    std::set<const XoAL1_ChannelData*> voices;
    for (const char* driver : drivers) {
        for (const char* cue : {"POS", "NEG", "RCE_WON", "RCE_LST", "ATTACK", "VALTOR", "INTRO"}) {
            const std::string event = std::string("QX_") + driver + "_" + cue;
            const XoAL2_Sounder* sounder = Item<XoAL2_Sounder>(event.c_str(), Hash_XoAL2_Sounder);
            ASSERT_NE(sounder, nullptr) << event;
            ASSERT_NE(sounder->GetDataPointer(), nullptr) << event;
            EXPECT_TRUE(sounder->GetDataPointer()->IsDataValid()) << event;
            EXPECT_EQ(sounder->GetGroup(), m_manager.GetGroup(0x0DCB6852u)) << event;
            voices.insert(sounder->GetDataPointer());
        }
    }
    EXPECT_EQ(voices.size(), std::size(drivers) * 7) << "a sample of its own for every cue of every voice";
}

// The sample memory the start-up leaves the levels holds a race of eight
// different drivers, those whose banks are the largest, with the harbour's
// sounds: every line loads, and the data stays within the game's data heap.
TEST_F(SampleDiscAudioTest, TheLargestEightDriversBanksFitTheLevelsSoundMemory)
{
    WriteContent();
    // The sample memory the game's five streamers take at start-up.
    for (int streamer = 0; streamer < 5; ++streamer)
        ASSERT_NE(XoAL0_Allocate(XoAL1_Streamer_Wii::kStreamAllocBufferSize, 1, XoAllocationPool_B, 32), nullptr);
    std::string said = Load({"global/global.xml", "music/music.xml", "sfx/collision.xml", "sfx/hud.xml",
                             "sfx/weapons.xml", "cars/common.xml", "com/com_eng.xml", "global\\mixpresets.xml"});
    EXPECT_EQ(said.find("Failed"), std::string::npos) << said;
    const uint32_t globalData = kHeap - XoAL0_HeapManager::GetPoolAHeap()->GetFreeSize();
    ASSERT_EQ(m_manager.LockGlobalHeap(), 0u);

    std::vector<std::pair<size_t, std::string>> banks; // size, driver
    for (const auto& [where, bytes] : Content()) {
        const std::string folder = "Resource/Audio/chvo/";
        if (where.starts_with(folder) && where.ends_with("_vo.bnk"))
            banks.emplace_back(bytes.size(), where.substr(folder.size(), where.size() - folder.size() - 7));
    }
    ASSERT_EQ(banks.size(), CM_DriverVoices.size());
    std::sort(banks.rbegin(), banks.rend());
    said = Load({"tracks/harbour.xml"});
    for (size_t i = 0; i < 8; ++i) {
        const std::string file = "chvo/" + banks[i].second + "_VO.xml";
        said += Load({file.c_str()});
    }
    EXPECT_EQ(said.find("Failed"), std::string::npos) << said;
    for (size_t i = 0; i < 8; ++i) {
        for (const char* line : {"com_lead_", "com_result1_", "com_finfail_"}) {
            const XoAL1_ChannelData* data = m_manager.GetChannelDataItem(XoAL0_Hash_String((line + banks[i].second).c_str()));
            ASSERT_NE(data, nullptr) << line << banks[i].second;
            EXPECT_TRUE(data->IsDataValid()) << line << banks[i].second;
        }
    }
    const XoAL0_Heap* data = XoAL0_HeapManager::GetPoolAHeap();
    EXPECT_LE(globalData + data->GetTotalSize() - data->GetFreeSize(), kGameDataHeap);
}

// One sound damaged (a sample at 3 Hz; a description naming a sample, a
// sounder or an event that is not there) is said in one line on standard
// error and costs only itself: the files after it load whole, and the
// engines, the drivers' voices, the crowd and the harbour's ambience play.
struct DamagedSound {
    const char* file;    // of the sample disc's audio
    const char* find;    // in a description, replaced by `replace`; null: the sample's rate becomes 3 Hz
    const char* replace;
    const char* line;    // on standard error
    const char* lost;    // the sample refused, or the sounder left without one; null: none
};

class DamagedSoundTest : public SampleDiscAudioTest, public ::testing::WithParamInterface<DamagedSound> {};

TEST_P(DamagedSoundTest, IsSaidAloneAndTheRestPlays)
{
    const DamagedSound& c = GetParam();
    SampleDiscFiles files = Content();
    bool damaged = false;
    for (auto& [where, bytes] : files) {
        if (where != c.file)
            continue;
        if (c.find == nullptr) {
            DSPADPCMHeader header = DSPLoadHeader(bytes.data());
            header.sample_rate = 3;
            DSPStoreHeader(header, bytes.data());
        } else {
            std::string text(bytes.begin(), bytes.end());
            const size_t at = text.find(c.find);
            ASSERT_NE(at, std::string::npos) << c.find;
            text.replace(at, std::strlen(c.find), c.replace);
            bytes.assign(text.begin(), text.end());
        }
        damaged = true;
    }
    ASSERT_TRUE(damaged) << c.file;
    WriteSampleDiscAudio(m_disc, files);
    m_disc.Mount();
    m_async.GetLoadManager().SetEngineSimConfig(&m_engines);
    XoAL2_SpotManager spots(&m_manager, 8); // the harbour's spots, as the game keeps them
    m_async.GetLoadManager().SetSpotManager(&spots);
    ResetStartupFileFailures();
    ::testing::internal::CaptureStderr();
    const std::string said =
        Load({"global/global.xml", "music/music.xml", "sfx/collision.xml", "sfx/hud.xml", "sfx/weapons.xml",
              "sfx/audience.xml", "cars/common.xml", "com/com_eng.xml", "global\\mixpresets.xml",
              "tracks/harbour.xml"});
    const std::string lines = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, c.line) << said;
    if (c.find == nullptr) {
        EXPECT_FALSE(m_manager.GetChannelDataItem(XoAL0_Hash_String(c.lost))->IsDataValid());
    } else if (c.lost != nullptr) {
        const XoAL2_Sounder* sounder = Item<XoAL2_Sounder>(c.lost, Hash_XoAL2_Sounder);
        ASSERT_NE(sounder, nullptr) << c.lost;
        EXPECT_EQ(sounder->GetDataPointer(), nullptr) << c.lost;
    }
    for (const char* event : {"KART_EN_MIN", "KART_EN_MAX", "KART_EX_MIN", "QX_BLAZE_POS", "QX_MARLA_ATTACK",
                              "HARBOUR_AMB", "HARBOUR_AMB1", "ITEM_ROCKET_MISS", "CROWD_ROAR"})
        ExpectPlays(event);
    m_async.GetLoadManager().SetSpotManager(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    SampleDiscAudio, DamagedSoundTest,
    ::testing::Values(
        DamagedSound{"Resource/Audio/sfx/item_hit.dsp", nullptr, nullptr,
                     "kart: Resource/Audio/sfx/item_hit.dsp: refused: its sample rate is outside 8000 to 96000 Hz\n",
                     "item_hit"},
        DamagedSound{"Resource/Audio/sfx/weapons.xml", "<source_data name=\"item_hit\"/>",
                     "<source_data name=\"item_hix\"/>",
                     "kart: Resource/Audio/sfx/weapons.xml: names the sample \"item_hix\", which is not there: the "
                     "sounder that plays it is silent\n",
                     "ITEM_ROCKET_HIT"},
        DamagedSound{"Resource/Audio/sfx/audience.xml", "<sounder name=\"CROWD_CLAP1\">",
                     "<sounder name=\"CROWD_CLAPX\">",
                     "kart: Resource/Audio/sfx/audience.xml: names the sounder \"CROWD_CLAPX\", which is not there: "
                     "its group plays without it\n",
                     nullptr},
        DamagedSound{"Resource/Audio/tracks/harbour.xml", "<event name=\"HARBOUR_BOAT\"/>",
                     "<event name=\"HARBOUR_BOAX\"/>",
                     "kart: Resource/Audio/tracks/harbour.xml: names the event \"HARBOUR_BOAX\", which is not "
                     "there: the spot that plays it is silent\n",
                     nullptr}));

// The harbour's crane: its audio group holds the motor at the cab and the
// hook's rattle 17 m along the jib. Its owner's level and pitch reach both
// sounds' channels (the mixer's voices) at the group's next update, not
// before, and a change of level moves the voices' gains by just that step;
// the group's turn carries the hook round the cab.
TEST_F(SampleDiscAudioTest, TheCranesGroupPlaysItsSoundsAtTheLevelItsOwnerSets)
{
    WriteContent();
    const std::string said = Load({"global/global.xml", "cars/common.xml", "tracks/harbour.xml"});
    EXPECT_EQ(said.find("Failed"), std::string::npos) << said;
    auto* group = Item<XoAL2_AudioGroup>("HARBOUR_CRANE", Hash_XoAL2_AudioGroup);
    ASSERT_NE(group, nullptr);
    XoAL2_Sounder* motor = Item<XoAL2_Sounder>("HARBOUR_CRANE_MOTOR", Hash_XoAL2_Sounder);
    XoAL2_Sounder* hook = Item<XoAL2_Sounder>("HARBOUR_CRANE_HOOK", Hash_XoAL2_Sounder);
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(hook, nullptr);

    // The cab 8.5 m to the listener's left, the jib pointing across it: both
    // within their nearer distance, so their level is the group's alone.
    group->SetPosition({-8.5f, 0.0f, 0.0f}, {});
    group->SetVolume(2400);
    group->SetFrequencyOffset(0.8f);
    ASSERT_EQ(group->Start(), 0u);
    Frames(2);
    ASSERT_TRUE(motor->IsPlaying());
    ASSERT_TRUE(hook->IsPlaying());
    EXPECT_EQ(motor->GetVolume(), 2400);
    EXPECT_EQ(hook->GetVolume(), 2400);
    EXPECT_EQ(hook->GetPosition().x, 8.5f);
    EXPECT_EQ(hook->GetPosition().y, -1.0f);
    auto* motorVoice = static_cast<XoAL1_Channel_Wii*>(motor->GetChannel());
    auto* hookVoice = static_cast<XoAL1_Channel_Wii*>(hook->GetChannel());
    ASSERT_NE(motorVoice, nullptr);
    ASSERT_NE(hookVoice, nullptr);
    const uint16_t motorLevel = motorVoice->GetCumulativeVolume();
    const uint16_t hookLevel = hookVoice->GetCumulativeVolume();
    const float motorGain = motorVoice->GetVolumeMix().vL + motorVoice->GetVolumeMix().vR;
    ASSERT_GT(motorGain, 0.0f);

    group->SetVolume(3000); // 6 dB down
    EXPECT_EQ(motor->GetVolume(), 2400) << "nothing reaches the sounds before the group's update";
    Frames(1);
    EXPECT_EQ(motor->GetVolume(), 3000);
    EXPECT_EQ(motorVoice->GetCumulativeVolume(), motorLevel + 600);
    EXPECT_EQ(hookVoice->GetCumulativeVolume(), hookLevel + 600);
    Frames(1); // the voices take their new gains at the manager's next update
    const float ratio = (motorVoice->GetVolumeMix().vL + motorVoice->GetVolumeMix().vR) / motorGain;
    EXPECT_NEAR(ratio, 0.5f, 0.02f) << "six decibels";

    // A quarter turn to the left (front along -x): the jib, the group's
    // right, now points away from the listener.
    group->SetOrientation({0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(hook->GetPosition().x, -8.5f, 1e-4f);
    EXPECT_NEAR(hook->GetPosition().z, 17.0f, 1e-4f);
    EXPECT_EQ(group->Stop(), 0u);
    Frames(2);
    EXPECT_FALSE(motor->IsPlaying());
    EXPECT_FALSE(hook->IsPlaying());
}

// The items' sounds: every kind the item profiles name has its events,
// the MOVE one looping and the others playing once.
TEST_F(SampleDiscAudioTest, TheItemSoundsLoadForEveryKind)
{
    WriteContent();
    for (const char* file : {"global/global.xml", "sfx/weapons.xml"})
        ASSERT_EQ(m_async.LoadAudioXML(file, nullptr, nullptr), 0u) << file;
    for (int frame = 0; frame < 200 && !m_async.IsEmpty(); ++frame)
        Frames(1);
    ASSERT_TRUE(m_async.IsEmpty());
    const std::string said = m_hooks.Take();
    EXPECT_EQ(said.find("Failed"), std::string::npos) << said;
    EXPECT_EQ(said.find("stops early"), std::string::npos) << said;
    for (const std::string kind : {"ROCKET", "MINE", "ITEMBOX"}) {
        for (const std::string slot : {"MOVE", "APPEAR", "HIT", "MISS", "DISAPPEAR"}) {
            const std::string name = "ITEM_" + kind + "_" + slot;
            const XoAL2_Sounder* sounder = Item<XoAL2_Sounder>(name.c_str(), Hash_XoAL2_Sounder);
            ASSERT_NE(sounder, nullptr) << name;
            EXPECT_EQ(sounder->GetLoop(), slot == "MOVE") << name;
        }
    }
}

} // namespace
