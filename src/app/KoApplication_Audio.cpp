#include <cstring>
#include <initializer_list>

#include "app/KoApplication.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Wait.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/AudioScriptInterface.h"
#include "audio/game/CommentaryManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoAudioInterfaceWii.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "platform/HostStop.h"
#include "resources/ResourceManager.h"

namespace {

// Noise events heard unplaced, the front end's mix preset, the groups set to
// the volume floor's tenth, and the events instanced for the interface.
constexpr uint32_t kUnplacedEvents[] = {0xE4EBF3A7u, 0x2723A3B7u, 0x9BB57895u, 0xD99071D6u};
constexpr uint32_t kStartupMixPreset = 0x033D0E80u;
constexpr uint32_t kQuietGroups[] = {0x6A6A861Cu, 0x4AFBBB6Eu, 0x0DCB6852u};
constexpr uint16_t kQuietLevel = static_cast<uint16_t>(0.1 * 3600.0);
constexpr uint32_t kInstancedEvents[] = {0x40B84B69u, 0x67EFEB6Au};
constexpr int kInstanceRounds = 4;
// The speech cue's group of lines, its pause between them and the mix group
// it ducks while it speaks.
constexpr uint32_t kSpeechGroupHash = 0xA2E41095u;
constexpr uint32_t kSpeechPauseMs = 250;
constexpr uint32_t kSpeechDuckGroup = 0x4AFBBB6Eu;
constexpr uint16_t kSpeechDuckLevel = 450;
constexpr uint8_t kSpeechDuckSteps = 5;
// The level music, whose duck the frame releases.
constexpr uint32_t kLevelMusicGroup = 0x40CE3F41u;
constexpr uint16_t kDuckReleaseSteps = 20;

// The descriptions the game loads at start-up, in order; the commentary's
// file takes the language's three letters after "com/com_".
constexpr const char* kStartupFiles[] = {
    "global/global.xml", "music/music.xml",   "sfx/collision.xml", "sfx/hud.xml",
    "sfx/mission.xml",   "sfx/weapons.xml",   "sfx/audience.xml",  "cars/common.xml",
};

const char* CommentaryLanguage(eLanguage language)
{
    switch (language) {
    case French:
        return "fre";
    case German:
        return "ger";
    case Italian:
        return "ita";
    case Japanese:
        return "jap";
    case Spanish:
        return "spa";
    default:
        return "eng";
    }
}

// Runs the audio queue dry, a frame of audio at a time.
void WaitForAudioQueue()
{
    while (!XoAudioInterface::IsAsyncFinished() && !host_stop::Requested()) {
        XoAudioInterface::Update(XoAudioInterface::kWaitStepMs);
        XoAL0_Wait(XoAudioInterface::kWaitStepMs);
    }
}

void SetMusicDuckTimer(uint32_t milliseconds) { KoApplication::GetApplication()->m_tMusicDuckTimer = milliseconds; }

} // namespace

void KoApplication::StartAudio()
{
    // A second start (Run after Initialise) begins afresh.
    StopAudio();
    XoAL1_AudioManager_Init capacities = {2200, 32, 4500, 80, 5, 56, 8, 512, 12, 4000, 8};
    XoAudioInterfaceInit init = {&capacities, 0x120000, nullptr, 0x400000, nullptr, 0, "Resource/Audio/"};
    if (XoAudioInterfaceWii::Init(init) != 0)
        DebugTTYPrint(tty::kAudio, "Application start-up: the audio library did not start\n");
    AudioScriptInterface::SetDuckTimerHook(SetMusicDuckTimer);
}

// The game keeps its audio to the end; a program that makes another
// application starts afresh.
void KoApplication::StopAudio()
{
    AudioScriptInterface::SetDuckTimerHook(nullptr);
    XoAudioInterface::Shutdown();
}

void KoApplication::InitAudio_Load()
{
    for (const char* file : kStartupFiles)
        XoAudioInterface::LoadAudioXML(file, 0, nullptr, nullptr);
    char commentary[] = "com/com_eng.xml";
    std::memcpy(commentary + 8, CommentaryLanguage(ResourceManager::s_pResourceManager->GetLanguage()), 3);
    XoAudioInterface::LoadAudioXML(commentary, 0, nullptr, nullptr);
    XoAudioInterface::LoadAudioXML("global\\mixpresets.xml", 0, nullptr, nullptr);
}

// The start-up load's audio states, run to the end here until the
// front-end scripts drive the start-up load over frames.
void KoApplication::LoadStartupAudio()
{
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr)
        return;
    InitAudio_Load();
    WaitForAudioQueue();

    for (const uint32_t event : kUnplacedEvents)
        if (XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(event); noise != nullptr)
            noise->SetType(XoAL1_ChannelType_2D);
    if (XoAL1_MixPreset* preset = manager->GetMixPreset(kStartupMixPreset); preset != nullptr)
        preset->ApplyMix();
    for (const uint32_t group : kQuietGroups)
        if (XoAL1_Group* quiet = manager->GetGroup(group); quiet != nullptr)
            quiet->SetVolume(kQuietLevel);
    for (int round = 0; round < kInstanceRounds; ++round)
        for (const uint32_t event : kInstancedEvents)
            XoAudioInterface::InstanceEvent(event);

    XoAudioInterface::UnlockCurrentHeap();
    WaitForAudioQueue();

    CreateComments();
    XoAudioInterface::LockGlobalHeap();
    manager->DumpLists();
    XoAL0_HeapManager::OutputReportAllHeaps();
    XoAudioInterface::SetCommentManState(XoAudioInterface_Command_Start, false);
    if (XoAL2_AudioCue* speech = XoAudioInterface::m_SpeechCue; speech != nullptr) {
        speech->SetGroupHash(kSpeechGroupHash);
        speech->SetPauseAmount(kSpeechPauseMs);
        speech->SetDuckParameters(kSpeechDuckGroup, kSpeechDuckLevel, kSpeechDuckSteps);
    }
    WaitForAudioQueue();
    StartupInitAudioFinish();
}

void KoApplication::StartupInitAudioFinish()
{
    if (XoAL2_Noise* music = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("MUSIC_VEXA")); music != nullptr)
        music->Start();
}

void KoApplication::UpdateAudio()
{
    const auto ms = static_cast<uint32_t>(GameTime::ms_fActualLastFrameTime * 1000.0f);
    XoAudioInterface::Update(ms);
    AudioScriptInterface::Update(ms);
    if (m_tMusicDuckTimer != 0) {
        if (m_tMusicDuckTimer <= ms) {
            if (XoAL1_Group* music = XoAudioInterface::GetMixGroupFromEventID(kLevelMusicGroup); music != nullptr)
                music->SetDuckVolume(0, kDuckReleaseSteps);
            m_tMusicDuckTimer = 0;
        } else {
            m_tMusicDuckTimer -= ms;
        }
    }
}
