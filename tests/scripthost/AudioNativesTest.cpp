// The audio natives over the audio library, started on the test disc.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../audio/AudioTestHooks.h"
#include "../audio/game/TestRaceState.h"
#include "../audio/interface/FacadeFixture.h"
#include "../collision/FakeBody.h"
#include "../framework/TTYCapture.h"
#include "FrontEndTest.h"
#include "SetupTestArgs.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Streamer.h"
#include "audio/al2/commentary/XoAL2_Comment.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "audio/game/TempAudio.h"
#include "progress/achievements/Achievement.h"
#include "progress/achievements/AchievementManager.h"
#include "resources/formats/ExcelData.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/ScriptVM.h"

namespace {

enum AudioNative { kStart = 0, kStartSpeech = 2, kStartObjectSfx = 5, kStop = 6 };

// The audio facade over the small scene of the audio tests, beside the
// script manager; race commentary is on, and the scene's sound info is
// also a comment that is said whenever it is asked for.
class AudioNativesTest : public FrontEndTest {
protected:
    static constexpr uint32_t kHeap = 256 * 1024;

    AudioNativesTest()
    {
        WriteFacadeScene(m_disc);
        m_disc.Mount();
        m_capacities = {64, 2, 16, 4, 1, 8, 8, 16, 2, 8, 2};
        XoAudioInterfaceInit init = {&m_capacities, kHeap, m_data, kHeap, m_sram, 0, "Audio/"};
        EXPECT_EQ(XoAudioInterfaceWii::Init(init), 0u);
        EXPECT_EQ(XoAudioInterface::LoadAudioXML("scene.xml", 0, nullptr, nullptr), 0u);
        EXPECT_EQ(XoAudioInterface::LoadAudioXML("events.xml", 1, nullptr, nullptr), 0u);
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
        CreateComments();
        auto* comment = new (1, XoAllocationPool_A, alignof(XoAL2_Comment)) XoAL2_Comment(kInfo, 1);
        auto* entry = XoAL0_NewArray<XoAL2_Comment_Entry>(1, XoAllocationPool_A, 4);
        *entry = {kInfo, 0.0f};
        comment->AddEntry(entry);
        comment->SetProbability(255);
        XoAudioInterface::AddComment(comment);
        XoAudioInterface::SetCommentManState(XoAudioInterface_Command_Start, false);
        SetAudioGameState(&m_race);
    }
    ~AudioNativesTest() override
    {
        SetAudioGameState(nullptr);
        XoAudioInterface::Shutdown();
    }

    // Calls the native at `position` of the group directly, as a compiled
    // script with that many arguments would.
    void Call(AudioNative position, SetupTestArgs& args)
    {
        g_native_function_table_AudioScript[position](&m_vm, args.Get());
    }
    // Whether the event plays after a few frames; it is stopped afterwards.
    static bool Plays(const char* event)
    {
        Frames(3);
        XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(XoAL0_Hash_String(event));
        const bool playing = noise->IsPlaying();
        noise->Stop();
        Frames(3);
        return playing;
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            VIWaitForRetrace();
            XoAudioInterface::Update(16);
        }
    }

    const uint32_t kInfo = XoAL0_Hash_String("INFO");
    AudioTestHooks m_hooks;
    TestRaceState m_race; // a race with one view, commentary on
    ScriptVM m_vm;
    XoAL1_AudioManager_Init m_capacities{};
    alignas(64) uint8_t m_data[kHeap];
    alignas(64) uint8_t m_sram[kHeap];
};

// A native given more arguments than it takes does nothing; fewer are
// never read past. The body of an object sound must be a body's handle.
TEST_F(AudioNativesTest, ArgumentCountsAndTheBodyHandle)
{
    SetupTestArgs four;
    four.Text("HUM").Int(0).Int(0).Int(0);
    Call(kStart, four);
    EXPECT_FALSE(Plays("HUM")) << "four arguments";
    SetupTestArgs one;
    one.Text("HUM");
    Call(kStart, one);
    EXPECT_TRUE(Plays("HUM")) << "the event alone";

    XoAL2_Comment* comment = XoAudioInterface::m_CommentManager->GetComment(kInfo);
    SetupTestArgs twoSpeech;
    twoSpeech.Uint(kInfo).Int(0);
    Call(kStartSpeech, twoSpeech);
    EXPECT_FALSE(comment->IsTriggered()) << "two arguments";
    SetupTestArgs speech;
    speech.Uint(kInfo);
    Call(kStartSpeech, speech);
    EXPECT_TRUE(comment->IsTriggered());

    std::unique_ptr<FakeBody> body(new FakeBody);
    const uint32_t address = ToArenaAddress(body.get());
    SetupTestArgs bare;
    bare.Text("HUM").Int(0).Int(0).Typed(address, SCVT_UINT);
    Call(kStartObjectSfx, bare);
    EXPECT_FALSE(Plays("HUM")) << "a bare address is no body";
    SetupTestArgs wrongKind;
    wrongKind.Text("HUM").Int(0).Int(0).Typed(address, VM::gRacerPointerType.type);
    Call(kStartObjectSfx, wrongKind);
    EXPECT_FALSE(Plays("HUM")) << "a handle of another kind";
    SetupTestArgs handle;
    handle.Text("HUM").Int(0).Int(0).Typed(address, VM::gCollidableBodyPointerType.type);
    Call(kStartObjectSfx, handle);
    EXPECT_TRUE(Plays("HUM"));
}

// A script's start reaches the library; its stop with a second argument
// does nothing.
TEST_F(AudioNativesTest, AScriptStartsAndStopsAnEvent)
{
    Load({{"t", "AudioScript_Start(\"HUM\", 0, 1);\n"}});
    Start("t");
    Update(2);
    Frames(3);
    XoAL2_Noise* hum = TempAudio_GetNoiseFromEventID(XoAL0_Hash_String("HUM"));
    EXPECT_TRUE(hum->IsPlaying());
    SetupTestArgs two;
    two.Text("HUM").Int(0);
    Call(kStop, two);
    Frames(3);
    EXPECT_TRUE(hum->IsPlaying()) << "two arguments";
    SetupTestArgs one;
    one.Text("HUM");
    Call(kStop, one);
    Frames(3);
    EXPECT_FALSE(hum->IsPlaying());
}

// Choosing the level's music makes it the race's level music and tells the
// achievements which music was chosen.
struct MusicHeard : Achievement {
    bool HandleNotification(eAchievementTypes type, void* music, void*, void*) override
    {
        if (type == eMusicTrackSelected)
            s_heard = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(music));
        return false;
    }
    static inline uint32_t s_heard = 0;
};

TEST_F(AudioNativesTest, ChoosingTheMusicTellsTheAchievements)
{
    g_achievementManager.AddAchievement(new MusicHeard(), "music");
    const uint32_t hum = XoAL0_Hash_String("HUM");
    ASSERT_NE(TempAudio_GetNoiseFromEventID(hum), nullptr);
    Load({{"t", "AudioScript_SelectMusic(" + std::to_string(hum) + "u);\n"}});
    Start("t");
    Update(2);
    EXPECT_EQ(MusicHeard::s_heard, hum);
    EXPECT_EQ(m_race.levelMusic, TempAudio_GetNoiseFromEventID(hum));
    g_achievementManager.Setup(ExcelData());
}

// While a streamer is busy the wait polls once a tick, saying so, and gives
// up on the 182nd tick; once speech has ended it returns at once.
TEST_F(AudioNativesTest, TheSpeechWaitGivesUpOnThe182ndTick)
{
    XoAL1_Streamer* speech = nullptr;
    ASSERT_EQ(XoAudioInterface::m_AudioManager->AllocateStreamer(speech), 0u);
    Load({{"t", "AudioScript_StartWaitForSpeechToFinish();\n"
                "AudioScript_WaitForSpeechToFinish();\n"
                "DebugPrint_Print(\"waited\\n\");\n"
                "AudioScript_WaitForSpeechToFinish();\n"
                "DebugPrint_Print(\"gave up at once\\n\");\n"}});
    m_hooks.Take();
    TTYCapture tty(tty::kScript);
    Start("t"); // the first tick
    int ticks = 1;
    for (; Running("t") && ticks < 300; ++ticks)
        Update();
    EXPECT_EQ(ticks, 182);
    std::string expected;
    for (int frame = 0; frame <= 180; ++frame)
        expected += "Speech Is Still Playing - Yield - Frame " + std::to_string(frame) + "\n";
    expected += "Speech wait timed out > 180 frames\n";
    expected += "Speech wait timed out > 180 frames\n";
    EXPECT_EQ(m_hooks.Take(), expected) << "the second wait, not started afresh, gives up at once";
    EXPECT_EQ(tty.Take(), "waited\ngave up at once\n");
}

} // namespace
