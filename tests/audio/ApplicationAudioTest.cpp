#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/ResourceManager_Audio.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al2/XoAL2_Noise.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "game/TestRaceState.h"
#include "interface/FacadeFixture.h"
#include "platform/audio/AI.h"
#include "platform/vi/VI.h"
#include "racer/anim/AAE_Loader.h"
#include "resources/loading/ResourceManager.h"

namespace {

// A car's test event is a sound; the others are events the library lists
// (below). The description a reduced car loads when its test finds nothing.
const char* const kKnownEvents = R"(<?xml version="1.0"?>
<xo_level2><sounder><id name="KART_EN_ON_REV1"/><source_data name="beep"/></sounder></xo_level2>
)";
const char* const kReducedBuggy = R"(<?xml version="1.0"?>
<xo_level2><sounder><id name="BUGGY_RED_EN_MAX"/><source_data name="beep"/></sounder></xo_level2>
)";

XoAL2_Noise* Noise(const char* name) { return XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(name)); }

// The application's audio over the facade's small scene: the resource
// manager with the audio routines, and a race the test describes.
class ApplicationAudioTest : public FacadeFixture {
protected:
    ApplicationAudioTest()
    {
        m_disc.Write("Audio/known.xml", kKnownEvents);
        m_disc.Write("Audio/cars/buggy_RED.xml", kReducedBuggy);
        m_disc.Mount();
        ResourceManager::Create();
        RegisterAudioResourceRoutines(true);
        SetAudioGameState(&m_race);
        m_race.levelMusic = nullptr;
    }
    ~ApplicationAudioTest() override
    {
        GameTime::ms_bPausedGame = GameTime::ms_bPausedUpdate = GameTime::ms_bSystemPause = false;
        KoApplication::UpdateMuting();
        SetAudioGameState(nullptr);
        RegisterAudioResourceRoutines(false);
        ResourceManager::Destroy();
        g_GameSettings.Set(Hash("audio.forcereduce"), 0u);
    }
    void StartAndLoad()
    {
        ASSERT_EQ(Start(8, 1), 0u);
        Load();
        ASSERT_EQ(XoAudioInterface::LoadAudioXML("known.xml", 1, nullptr, nullptr), 0u);
        // The list holds records whose first word is the event.
        static uint32_t known[] = {XoAL0_Hash_String("HARBOUR_AMB"), XoAL0_Hash_String("SG__POS")};
        for (uint32_t& event : known)
            XoAudioInterface::m_AudioManager->GetInstanceList().add_bottom(&event);
    }
    static ResourceManager& Manager() { return *ResourceManager::s_pResourceManager; }
    static const ResourceManager::ResDataBase* Record(const char* name)
    {
        return Manager().FindRecord(Hash(name), 0);
    }
    // Resource updates until the queue is empty, each frame a facade update.
    static void LoadAll()
    {
        for (int frame = 0; frame < 100 && Manager().GetQueueLength() > 0; ++frame) {
            Manager().Update();
            XoAudioInterface::Update(16);
        }
        ASSERT_EQ(Manager().GetQueueLength(), 0u);
    }

    TestRaceState m_race;
};

// A request whose test event the library knows loads nothing and ends at
// once; one it does not know loads the description, and the record keeps no
// data either way. The track's test event is upper-cased like the others
// ("Harbour" finds "HARBOUR_AMB"), a voice set without "_VO" tests with an
// empty prefix.
TEST_F(ApplicationAudioTest, RequestsSkipWhatTheLibraryKnowsAndLoadTheRest)
{
    StartAndLoad();
    struct Case {
        void (ResourceManager::*request)(const char*, bool, bool);
        const char* name;
        bool loadsAFile;
    };
    const Case cases[] = {
        {&ResourceManager::LoadAudioCarResource, "kart", false},
        {&ResourceManager::LoadAudioTrackResource, "Harbour", false},
        {&ResourceManager::LoadAudioCarVOResource, "marla", false},
        {&ResourceManager::LoadAudioCarVOResource, "marla_VO", true},
        {&ResourceManager::LoadAudioCarCommonResource, "common", true},
        {&ResourceManager::LoadAudioAdditionalResource, "extra", true},
    };
    for (const Case& c : cases) {
        (Manager().*c.request)(c.name, false, false);
        Manager().Update();
        const ResourceManager::ResDataBase* record = Record(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->m_eLoadState, c.loadsAFile ? ResourceManager::LoadState_Loading
                                                     : ResourceManager::LoadState_Loaded)
            << c.name;
        LoadAll();
        // A missing description is the audio library's affair.
        EXPECT_EQ(record->m_eLoadState, ResourceManager::LoadState_Loaded) << c.name;
        EXPECT_EQ(record->m_resource.p_binary, nullptr);
        EXPECT_EQ(record->m_iSize, 0u);
    }
}

// With "audio.forcereduce" a car without "_RED" tests the reduced engine,
// takes the reduced name and loads that description.
TEST_F(ApplicationAudioTest, AForcedReductionRenamesTheCarAndLoadsTheReducedSet)
{
    StartAndLoad();
    g_GameSettings.Set(Hash("audio.forcereduce"), 1u);
    Manager().LoadAudioCarResource("buggy");
    LoadAll();
    const ResourceManager::ResDataBase* record = Record("buggy");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_eLoadState, ResourceManager::LoadState_Loaded);
    EXPECT_STREQ(record->m_pFileName, "buggy_RED");
    EXPECT_NE(Noise("BUGGY_RED_EN_MAX"), nullptr);
}

// A caller blocking on an audio record pumps the library itself.
TEST_F(ApplicationAudioTest, ABlockingWaitPumpsTheAudioLibrary)
{
    StartAndLoad();
    Manager().LoadAudioCarResource("buggy_RED");
    EXPECT_EQ(Manager().GetResource("buggy_RED", 0), nullptr) << "the sounds live in the library";
    EXPECT_EQ(Record("buggy_RED")->m_eLoadState, ResourceManager::LoadState_Loaded);
    EXPECT_NE(Noise("BUGGY_RED_EN_MAX"), nullptr);
}

// Refusals fail the record: a file the library will not queue (here it has
// not started) and a name too long for its buffer.
TEST_F(ApplicationAudioTest, RefusedQueuesAndOverlongNamesFail)
{
    Manager().LoadAudioTrackResource("Harbour");
    Manager().LoadAudioCarVOResource("marla_VO");
    Manager().LoadAudioAdditionalResource("extra");
    const std::string longName(250, 'n');
    Manager().LoadAudioCarCommonResource(longName.c_str());
    LoadAll();
    for (const char* name : {"Harbour", "marla_VO", "extra", longName.c_str()})
        EXPECT_EQ(Record(name)->m_eLoadState, ResourceManager::LoadState_LoadFailed) << name;
}

// An animation sound list loads into its reader, which the record keeps
// (its size the file's): one record per model, each list with its own
// events, extras dropped. A list that is not there, does not parse, stops
// early or asks for more than a file may hold fails the record and keeps
// nothing.
TEST_F(ApplicationAudioTest, AnimationSoundListsLoadIntoTheirReader)
{
    const std::string racer = R"(<?xml version="1.0"?>
<xo_AnimData><AnimData numentries="2">
<AnimAudioEntryList name="kart" modelname="blaze_kart" positionname="engine" numentries="2">
<AnimAudioEntry flag="1" animname="drive" hashname="REV" frame="10"/>
<AnimAudioEntry flag="4" animname="idle" hashname="HUM" frame="0.5"/>
<AnimAudioEntry flag="1" animname="drive" hashname="DROPPED" frame="3"/>
</AnimAudioEntryList>
<AnimAudioEntryList modelname="blaze_driver">
<AnimAudioEntry flag="2" animname="land" hashname="THUMP" frame="4"/>
</AnimAudioEntryList>
<AnimAudioEntryList modelname="third"></AnimAudioEntryList>
</AnimData></xo_AnimData>
)";
    m_disc.Write("Audio/AAELists/blaze.axml", racer);
    m_disc.Write("Audio/AAELists/broken.axml", "<xo_AnimData></xo_AnimData>\n");
    m_disc.Write("Audio/AAELists/cut.axml", racer.substr(0, racer.size() / 2));
    // Bounded per file: records, events over all its lists, and bytes.
    const std::string head = "<?xml version=\"1.0\"?>\n<xo_AnimData><AnimData numentries=\"";
    m_disc.Write("Audio/AAELists/records.axml",
                 head + std::to_string(AAE_Loader::kMaxListsPerFile + 1) + "\"></AnimData></xo_AnimData>\n");
    std::string events = head + "9\">";
    for (int i = 0; i < 9; ++i)
        events += "<AnimAudioEntryList modelname=\"m\" numentries=\"1000\"></AnimAudioEntryList>";
    m_disc.Write("Audio/AAELists/events.axml", events + "</AnimData></xo_AnimData>\n");
    m_disc.Write("Audio/AAELists/large.axml",
                 racer + std::string(AAE_Loader::kMaxFileBytes + 1 - racer.size(), ' '));
    m_disc.Mount(); // again, with the lists
    StartAndLoad();
    for (const char* name : {"blaze.axml", "broken.axml", "cut.axml", "missing.axml", "records.axml", "events.axml",
                             "large.axml"})
        Manager().LoadAudioAnimationResource(name);
    LoadAll();

    const ResourceManager::ResDataBase* blaze = Record("blaze.axml");
    ASSERT_EQ(blaze->m_eLoadState, ResourceManager::LoadState_Loaded);
    EXPECT_EQ(blaze->m_iSize, racer.size());
    auto* loader = static_cast<AAE_Loader*>(blaze->m_resource.p_binary);
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(loader->GetAnimAudioDataList(), nullptr);
    const XoAL0_StaticList<AnimAudioData>& list = loader->GetAnimAudioDataList()->m_AnimAudioDataArray;
    ASSERT_EQ(list.GetNumItems(), 2); // the third list has no slot
    const AnimAudioData& kart = *list.get(0);
    EXPECT_EQ(kart.m_iObjectHash, Hash("blaze_kart"));
    EXPECT_EQ(kart.m_iPositionHash, Hash("engine"));
    ASSERT_EQ(kart.m_NumAnimEntries, 2u);
    EXPECT_EQ(kart.m_AnimAudioEntryData[0].hash, Hash("REV"));
    EXPECT_EQ(kart.m_AnimAudioEntryData[0].animHash, Hash("drive"));
    EXPECT_EQ(kart.m_AnimAudioEntryData[0].flags, 1u);
    EXPECT_EQ(kart.m_AnimAudioEntryData[0].frameIndex, 10.0f);
    EXPECT_EQ(kart.m_AnimAudioEntryData[1].flags, uint32_t{AnimAudioEntry::kFlagLooping});
    EXPECT_EQ(kart.m_AnimAudioEntryData[1].frameIndex, 0.5f);
    // Without "numentries" of its own a list stores no events.
    EXPECT_EQ(list.get(1)->m_iObjectHash, Hash("blaze_driver"));
    EXPECT_EQ(list.get(1)->m_NumAnimEntries, 0u);
    EXPECT_EQ(list.get(1)->m_AnimAudioEntryData, nullptr);

    for (const char* name : {"broken.axml", "cut.axml", "missing.axml", "records.axml", "events.axml", "large.axml"}) {
        EXPECT_EQ(Record(name)->m_eLoadState, ResourceManager::LoadState_LoadFailed) << name;
        EXPECT_EQ(Record(name)->m_resource.p_binary, nullptr) << name;
        EXPECT_EQ(Record(name)->m_iSize, 0u) << name;
    }
}

// A racer's list is loaded while the game heap is current, and its record
// stays loaded from race to race while each race's end clears that heap:
// the list outlives the clear, whatever the next race makes in the heap,
// and the unload gives it back.
TEST_F(ApplicationAudioTest, AnAnimationSoundListOutlivesTheGameHeapsClear)
{
    m_disc.Write("Audio/AAELists/blaze.axml", R"(<?xml version="1.0"?>
<xo_AnimData><AnimData numentries="1">
<AnimAudioEntryList modelname="blaze_driver" positionname="head" numentries="1">
<AnimAudioEntry flag="1" animname="boost" hashname="blaze_rev" frame="5"/>
</AnimAudioEntryList></AnimData></xo_AnimData>
)");
    m_disc.Mount();
    StartAndLoad();
    const auto drain = [] {
        for (int step = 0; step < 100 && !XoAudioInterface::IsAsyncFinished(); ++step)
            XoAudioInterface::Update(20);
        ASSERT_TRUE(XoAudioInterface::IsAsyncFinished());
    };
    ASSERT_EQ(XoAudioInterface::LockGlobalHeap(), 0u);
    drain();
    ASSERT_EQ(XoAudioInterface::m_AudioManager->GetHeapStage(), XoAL1_AudioManager_HeapStage_GameHeapActive);
    Manager().LoadAudioAnimationResource("blaze.axml");
    LoadAll();
    ASSERT_EQ(Record("blaze.axml")->m_eLoadState, ResourceManager::LoadState_Loaded);

    ASSERT_EQ(XoAudioInterface::ClearGameHeap(), 0u);
    drain();
    // The next race takes the whole game heap and writes over it.
    XoAL0_Heap* game = XoAL0_HeapManager::GetPoolAHeap();
    ASSERT_NE(game, nullptr);
    const uint32_t free = game->GetFreeSize();
    XoAL0_HeapManager::UnlockCurrentHeaps();
    void* next = XoAL0_Allocate(free, 1, XoAllocationPool_A, 4);
    XoAL0_HeapManager::LockCurrentHeaps();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(game->Contains(next));
    std::memset(next, 0xAB, free);

    // Its racers find the same list.
    Manager().LoadAudioAnimationResource("blaze.axml");
    AnimAudioDataList* list = AnimAudioDataList::OfResource("blaze.axml");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_AnimAudioDataArray.GetNumItems(), 1);
    const AnimAudioData& driver = *list->m_AnimAudioDataArray.get(0);
    EXPECT_EQ(driver.m_iObjectHash, Hash("blaze_driver"));
    EXPECT_EQ(driver.m_iPositionHash, Hash("head"));
    ASSERT_EQ(driver.m_NumAnimEntries, 1u);
    EXPECT_EQ(driver.m_AnimAudioEntryData[0].hash, Hash("blaze_rev"));
    EXPECT_EQ(driver.m_AnimAudioEntryData[0].animHash, Hash("boost"));
    EXPECT_EQ(driver.m_AnimAudioEntryData[0].frameIndex, 5.0f);

    // Two requests, two releases: the second unloads the list.
    Manager().UnloadResource("blaze.axml");
    EXPECT_NE(Record("blaze.axml"), nullptr);
    Manager().UnloadResource("blaze.axml");
    EXPECT_EQ(Record("blaze.axml"), nullptr);
}

// While the blocking loop holds the game the remotes' speakers are off; they
// come back on as it lets the game go.
TEST_F(ApplicationAudioTest, TheFrozenGameSilencesTheRemoteSpeakers)
{
    KoPlatformWii platform;
    StartAndLoad();
    auto* manager = static_cast<XoAL1_AudioManager_Wii*>(XoAudioInterface::m_AudioManager);
    manager->EnableWiiMoteSpeakers(true);
    // A speaker switched off is off, or on its way there.
    auto off = [] {
        const WMSI_STATUS status = XoAL1_AudioManager_Wii::GetSpeaker(0).m_status;
        return status == WMSI_STATUS_OFF || status == WMSI_STATUS_OFF_REQ;
    };
    ASSERT_FALSE(off());
    static bool s_offWhileFrozen = false;
    static bool (*s_off)() = +off;
    SetBlockingLoopHooks({nullptr,
                          [] {
                              s_offWhileFrozen = s_off();
                              WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_HomeMenu, false);
                          },
                          nullptr});
    WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_HomeMenu, true);
    WiiBlockingLoopHandler::Run();
    SetBlockingLoopHooks({});
    EXPECT_TRUE(s_offWhileFrozen);
    EXPECT_FALSE(off());
    EXPECT_FALSE(GameTime::ms_bSystemPause);
}

// The frame's audio: a duck of 3500 ms with 20-ms frames is lifted by the
// 175th update; once the library has run out of memory every frame says so
// on screen.
TEST_F(ApplicationAudioTest, TheMusicDuckIsLiftedOnThe175thUpdateAndOutOfMemoryIsShown)
{
    KoPlatformWii platform;
    KoApplication app(platform);
    ASSERT_EQ(Start(8, 1), 0u);
    GameTime::ms_fActualLastFrameTime = 0.02f;
    app.m_tMusicDuckTimer = 3500;
    for (int update = 1; update < 175; ++update)
        app.UpdateAudio();
    EXPECT_EQ(app.m_tMusicDuckTimer, 20u);
    app.UpdateAudio();
    EXPECT_EQ(app.m_tMusicDuckTimer, 0u);

    KoDebugPrint::Clear();
    KoApplication::s_bAudioIsOOM_DATA = KoApplication::s_bAudioIsOOM_SRAM = false;
    Xo_HeapIsOutOfMemory(nullptr, false);
    for (int frame = 0; frame < 2; ++frame) {
        app.UpdateAudio();
        ASSERT_GT(KoDebugPrint::ms_BufferEnd, 0u);
        const auto* line = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer);
        EXPECT_STREQ(line->Text(), "Audio SRAM is Out Of Memory");
        EXPECT_EQ(line->fg.r, 255);
        EXPECT_EQ(line->fg.g, 0);
        KoDebugPrint::Clear();
    }
    KoApplication::s_bAudioIsOOM_SRAM = false;
}

// Pausing outside a tutorial pauses every sound; a tutorial's pause keeps the
// level music, until a system pause stops it too; clearing that with the
// game still paused brings the music back, unpausing brings back the rest.
TEST_F(ApplicationAudioTest, ATutorialPauseKeepsTheLevelMusicUntilASystemPause)
{
    StartAndLoad();
    XoAL2_Noise* music = Noise("HUM");
    XoAL2_Noise* effect = Noise("COL_GEN_M");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effect, nullptr);
    music->Start();
    effect->Start();
    m_race.levelMusic = music;
    auto status = [&] { return std::to_string(music->GetStatus()) + std::to_string(effect->GetStatus()); };

    // Each row: the tutorial rule, the game and system pauses, then the
    // status of the music and of the effect (1 started, 2 paused).
    const struct {
        bool tutorial, game, system;
        const char* status;
    } steps[] = {
        {false, true, false, "22"}, // outside a tutorial all sound pauses
        {false, false, false, "11"},
        {true, true, false, "12"}, // the tutorial keeps its music
        {true, true, true, "22"},
        {true, true, false, "12"},
        {true, false, false, "11"},
    };
    for (const auto& step : steps) {
        m_race.rules.assign(step.tutorial ? 1 : 0, AudioGameState::kScoreTypeTutorial);
        GameTime::ms_bPausedGame = step.game;
        GameTime::ms_bSystemPause = step.system;
        KoApplication::UpdateMuting();
        EXPECT_EQ(status(), step.status) << step.tutorial << step.game << step.system;
    }
}

// "-audio 0" turns the sound off: the library starts as ever, so what loads
// and plays stays the same, but every level is silent; "-audio 1" is heard.
TEST_F(ApplicationAudioTest, AudioOffStartsTheLibraryWithASilentMix)
{
    for (const uint32_t option : {0u, 1u}) {
        g_GameSettings.Set(Hash("cmdline_audio"), option);
        KoApplication::StartAudio();
        ASSERT_NE(XoAudioInterface::m_AudioManager, nullptr) << option;
        EXPECT_EQ(XoAudioInterface::m_AudioManager->GetMasterVolume(), option == 0 ? 10000 : 0) << option;
        KoApplication::StopAudio();
    }
}

std::vector<int16_t> s_left;
void CaptureLeft(const int16_t* samples, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
        s_left.push_back(samples[2 * i]);
}

// Unpausing fades the game's sound up from -12 dB over 100 ms: from the first
// sample the voices play again, none is louder than the fade's curve allows
// (the level music's constant sample shows the gain), and the curve ends at
// full level.
TEST_F(ApplicationAudioTest, UnpausingNeverPlaysAboveTheFadeUpCurve)
{
    m_disc.Write("Audio/faded.xml", R"(<?xml version="1.0"?>
<xo_level2><sounder><id name="FADED"/><source_data name="hum"/><type value="2D"/><loop value="1"/>
<group name="#8BB87623"/></sounder></xo_level2>
)");
    m_disc.Mount();
    KoPlatformWii platform;
    KoApplication app(platform);
    StartAndLoad();
    ASSERT_EQ(XoAudioInterface::LoadAudioXML("faded.xml", 1, nullptr, nullptr), 0u);
    XoAL2_Noise* music = Noise("FADED");
    ASSERT_NE(music, nullptr);
    GameTime::ms_fActualLastFrameTime = 1.0f / 60.0f;
    const auto frames = [&app](int count) {
        for (int i = 0; i < count; ++i) {
            VIWaitForRetrace();
            app.UpdateAudio();
        }
    };
    s_left.clear();
    host_ai::SetObserver(CaptureLeft);
    ASSERT_EQ(music->Start(), 0u);
    frames(10);
    ASSERT_FALSE(s_left.empty());
    const double full = std::abs(s_left.back());
    ASSERT_GT(full, 400.0) << "the hum is heard";

    GameTime::ms_bPausedGame = true;
    frames(5);
    s_left.clear();
    GameTime::ms_bPausedGame = false;
    frames(12);
    host_ai::SetObserver(nullptr);
    ASSERT_GT(s_left.size(), 32000u * 150 / 1000) << "150 ms heard after the unpause";
    for (size_t n = 0; n < s_left.size(); ++n) {
        const double ms = static_cast<double>(n) * 1000.0 / kAISampleRate;
        const double level = std::fmax(0.0, 1200.0 - 12.0 * ms); // hundredths of a decibel
        const double allowed = full * std::pow(10.0, -level / 2000.0) * 1.01 + 2.0;
        ASSERT_LE(std::abs(s_left[n]), allowed) << "sample " << n << " (" << ms << " ms after the unpause)";
    }
    EXPECT_NEAR(std::abs(s_left.back()), full, full * 0.01) << "the fade ends at full level";
    EXPECT_LT(std::abs(s_left.front()), full * 0.3) << "it starts from -12 dB";
}

// Animation sounds: placed in one view, unplaced in split screen, and not
// started at all while the game is paused.
TEST_F(ApplicationAudioTest, AnimationSoundsArePlacedOnlyWithOneView)
{
    StartAndLoad();
    XoAL2_Noise* noise = Noise("COL_GEN_M");
    const uint32_t event = XoAL0_Hash_String("COL_GEN_M");
    GameTime::ms_bPausedGame = true;
    TriggerAnimSound(event, true, false, false, KoVector3(1.0f, 2.0f, 3.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(noise->GetStatus(), XoAL2_Noise_Status_Stopped);
    GameTime::ms_bPausedGame = false;
    KoApplication::UpdateMuting();

    m_race.views = 2;
    TriggerAnimSound(event, true, false, false, KoVector3(1.0f, 2.0f, 3.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(noise->GetStatus(), XoAL2_Noise_Status_Started);
    EXPECT_EQ(noise->GetType(), XoAL1_ChannelType_2D);

    noise->Stop();
    m_race.views = 1;
    TriggerAnimSound(event, false, false, false, KoVector3(1.0f, 2.0f, 3.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(noise->GetType(), XoAL1_ChannelType_3D);
    EXPECT_EQ(noise->GetStatus(), XoAL2_Noise_Status_Started);
}

} // namespace
