#include <cstring>

#include "app/KoApplication.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/AudioGameState.h"
#include "audio/game/AudioScriptInterface.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoAudioInterfaceWii.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCamera.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "resources/loading/ResourceManager.h"

namespace {

// The level music, whose duck the frame releases.
constexpr uint32_t kLevelMusicGroup = 0x40CE3F41u;
constexpr uint16_t kDuckReleaseSteps = 20;
// Unmuting fades this group up from silence; the game pause plays its sound.
constexpr uint32_t kUnmuteFadeGroup = 0x8BB87623u;
constexpr uint32_t kUnmuteFadeMs = 100;
constexpr uint16_t kUnmuteFadeStart = 1200;
constexpr uint32_t kPauseSoundEvent = 0x1A1FC0A5u;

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

void SetMusicDuckTimer(uint32_t milliseconds) { KoApplication::GetApplication()->m_tMusicDuckTimer = milliseconds; }

// What sound runs: all of it, all but the level music and the ambience (a
// tutorial's pause), or nothing.
enum Muting : int { kMutingNone = 0, kMutingAllButLevel = 1, kMutingAll = 2 };
int s_muting = kMutingNone;

int MutingTarget()
{
    if (!GameTime::IsPaused())
        return kMutingNone;
    if (GameTime::ms_bSystemPause)
        return kMutingAll;
    return GetAudioGameState().IsMissionRuleInstalled(AudioGameState::kScoreTypeTutorial) ? kMutingAllButLevel
                                                                                           : kMutingAll;
}

XoVector3 ToXo(const KoVector3& v) { return {v.GetXAsFloat(), v.GetYAsFloat(), v.GetZAsFloat()}; }

// The listener stands at view 0's camera, still, its top and front the
// view's up and backward axes negated; a view without rotation gives the
// default axes.
void PlaceListener()
{
    KoCamera* camera = KoCameraManager::ms_uNumViews > 0 ? KoCameraManager::GetCurrentCamera(0) : nullptr;
    if (camera == nullptr)
        return;
    camera->BringUpToDate();
    const KoMatrix44& view = camera->m_ViewMat;
    XoVector3 top = {-view.GetRowX().y, -view.GetRowY().y, -view.GetRowZ().y};
    XoVector3 front = {-view.GetRowX().z, -view.GetRowY().z, -view.GetRowZ().z};
    const XoVector3 zero = {0.0f, 0.0f, 0.0f};
    if (top == zero && front == zero) {
        top = {0.0f, 1.0f, 0.0f};
        front = {1.0f, 0.0f, 0.0f};
    }
    XoAudioInterface::SetListener(ToXo(camera->m_Position), zero, top, front);
}

} // namespace

void KoApplication::StartAudio()
{
    // A second start (Run after Initialise) begins afresh.
    StopAudio();
    XoAL1_AudioManager_Init capacities = {2200, 32, 4500, 80, 5, 56, 8, 512, 12, 4000, 8};
    XoAudioInterfaceInit init = {&capacities, 0x120000, nullptr, 0x400000, nullptr, 0, "Resource/Audio/"};
    if (XoAudioInterfaceWii::Init(init) != 0)
        DebugTTYPrint(tty::kAudio, "Application start-up: the audio library did not start\n");
    // "-audio 0" turns the sound off: the library runs as ever (what loads
    // and plays, and when, stays the same) but the master level is silent.
    const uint32_t audioOption = Hash("cmdline_audio");
    if (XoAudioInterface::m_AudioManager != nullptr && g_GameSettings.Exists(audioOption) &&
        g_GameSettings.Get(audioOption).m_data.valu == 0)
        XoAudioInterface::m_AudioManager->SetMasterMute(true);
    AudioScriptInterface::SetDuckTimerHook(SetMusicDuckTimer);
}

// The game keeps its audio to the end; a program that makes another
// application starts afresh.
void KoApplication::StopAudio()
{
    AudioScriptInterface::SetDuckTimerHook(nullptr);
    XoAudioInterface::Shutdown();
    s_muting = kMutingNone;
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

void KoApplication::StartupInitAudioFinish()
{
    if (XoAL2_Noise* music = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String("MUSIC_VEXA")); music != nullptr)
        music->Start();
}

void KoApplication::UpdateAudio()
{
    PlaceListener();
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
    // Shown every frame from the first failure on.
    constexpr KoDebugPrintColour kRed = {255, 0, 0, 255};
    if (s_bAudioIsOOM_DATA)
        KoDebugPrint(5, 5, kRed, "Audio Data is Out Of Memory");
    if (s_bAudioIsOOM_SRAM)
        KoDebugPrint(5, 5, kRed, "Audio SRAM is Out Of Memory");
    UpdateMuting();
}

void KoApplication::UpdateMuting()
{
    const int target = MutingTarget();
    if (target == s_muting)
        return;
    if (target == kMutingNone) {
        // The fade's start level reaches the voices before they resume, or
        // they would play a frame at the level they paused at.
        if (XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(kUnmuteFadeGroup); group != nullptr)
            group->SetFadeUp(kUnmuteFadeMs, nullptr, nullptr, 0, kUnmuteFadeStart);
        XoAudioInterface::ApplyGroupVolumes();
        XoAudioInterface::ResumeAll();
        XoAudioInterface::SetSpeechState(XoAudioInterface_Command_UnPause, false);
        s_muting = kMutingNone;
        return;
    }
    if (s_muting == kMutingNone) {
        XoAudioInterface::SetSpeechState(XoAudioInterface_Command_Pause, false);
        XoAudioInterface::PauseAll();
        if (GameTime::ms_bPausedGame)
            if (XoAL2_Noise* pause = XoAudioInterface::GetNoiseFromEventID(kPauseSoundEvent); pause != nullptr)
                pause->Start();
        s_muting = kMutingAll;
    }
    if (target == s_muting)
        return;
    // Between the two pauses only the level's own sound changes.
    s_muting = target;
    const AudioGameState& race = GetAudioGameState();
    for (XoAL2_Noise* level : {race.GetLevelMusic(), race.GetActiveAmbience()}) {
        if (level == nullptr)
            continue;
        if (target == kMutingAllButLevel)
            level->Resume();
        else
            level->Pause();
    }
}

void TriggerAnimSound(uint32_t eventHash, bool is3D, bool distance2D, bool loop, const KoVector3& position,
                      const KoVector3& velocity)
{
    if (GameTime::IsPaused())
        return;
    XoOutput("TriggerAnimSound Hash: 0x%08X 3D:%i 2DDist:%i Loop:%i\n", eventHash, is3D ? 1 : 0, distance2D ? 1 : 0,
             loop ? 1 : 0);
    XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(eventHash);
    if (noise == nullptr)
        return;
    // Split screen has no one listener to place the sound for.
    if (GetAudioGameState().GetNumViews() == 1) {
        noise->SetType(XoAL1_ChannelType_3D);
        noise->SetPosition(ToXo(position), ToXo(velocity));
    } else {
        noise->SetType(XoAL1_ChannelType_2D);
    }
    noise->Start();
}

void UpdateAnimAudioPositions(uint32_t eventHash, const KoVector3& position, const KoVector3& velocity)
{
    XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(eventHash);
    if (noise != nullptr && noise->IsPlaying() && GetAudioGameState().GetNumViews() == 1)
        noise->SetPosition(ToXo(position), ToXo(velocity));
}
