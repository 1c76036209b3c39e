// The start-up load: the bulk of the start-up data, read while the game
// already draws frames. The front-end scripts advance it one state per call;
// every state either starts a load, or waits for one and then starts the
// next, so the console stays serviced while the loads run.
#include "app/CommandLineCheck.h"
#include "app/KoApplication.h"
#include "app/display/WiiDisplay.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "collision/body/SurfaceTypesParser.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/RunFailure.h"
#include "platform/host/HostStop.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/frontend/KoFEScriptManager.h"

int g_iInitialLoadState = 0;

namespace {

constexpr int kStateComplete = 8;
constexpr const char* kMemcardScripts = "Scripts/KoMemcardScripts.sbn";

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

// The start-up descriptions are in: the front end's sound set-up.
void SetUpFrontEndAudio()
{
    for (const uint32_t event : kUnplacedEvents)
        if (XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(event); noise != nullptr)
            noise->SetType(XoAL1_ChannelType_2D);
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr)
        return;
    if (XoAL1_MixPreset* preset = manager->GetMixPreset(kStartupMixPreset); preset != nullptr)
        preset->ApplyMix();
    for (const uint32_t group : kQuietGroups)
        if (XoAL1_Group* quiet = manager->GetGroup(group); quiet != nullptr)
            quiet->SetVolume(kQuietLevel);
    for (int round = 0; round < kInstanceRounds; ++round)
        for (const uint32_t event : kInstancedEvents)
            XoAudioInterface::InstanceEvent(event);
}

// Each line the speech cue starts, on the audio channel: the announcer's
// (through its group) and the drivers', by the hash of the line's sample
// name.
void SaySpeechStarted(void* /*context*/)
{
    const XoAL2_AudioCue* speech = XoAudioInterface::m_SpeechCue;
    const XoAL2_Noise* line = speech != nullptr ? speech->GetCurrentNoise() : nullptr;
    if (line == nullptr || line->GetDataPointer() == nullptr)
        return;
    const bool announcer = line->GetGroup() != nullptr && line->GetGroup()->GetHash() == kSpeechGroupHash;
    DebugTTYPrint(tty::kAudio, "%s: line 0x%08X\n", announcer ? "Announcer" : "Voice",
                  line->GetDataPointer()->GetHash());
}

// The commentary, over the locked global heap, and the speech cue it talks
// through.
void StartCommentary()
{
    CreateComments();
    XoAudioInterface::LockGlobalHeap();
    if (XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager; manager != nullptr)
        manager->DumpLists();
    XoAL0_HeapManager::OutputReportAllHeaps();
    XoAudioInterface::SetCommentManState(XoAudioInterface_Command_Start, false);
    if (XoAL2_AudioCue* speech = XoAudioInterface::m_SpeechCue; speech != nullptr) {
        speech->SetGroupHash(kSpeechGroupHash);
        speech->SetPauseAmount(kSpeechPauseMs);
        speech->SetDuckParameters(kSpeechDuckGroup, kSpeechDuckLevel, kSpeechDuckSteps);
        speech->SetCallback(SaySpeechStarted);
    }
}

void UnlockCurrentHeap() { XoAudioInterface::UnlockCurrentHeap(); }

// A wait can meet the stop (a disc that never comes back): what it waited
// for was cancelled, not finished.
bool StopMetInWait() { return host_stop::Requested(); }

// States 5 to 7: each waits for the audio queue to drain, then does its work.
constexpr void (*kAfterAudioQueue[])() = {SetUpFrontEndAudio, UnlockCurrentHeap, StartCommentary};

// The save scripts' package has finished, loaded or not. One that failed is
// named: the save scripts will be missing.
void ReportMemcardScripts()
{
    const ResourceManager::ResDataBase* record =
        ResourceManager::s_pResourceManager->FindRecord(Hash(kMemcardScripts), 0);
    if (record == nullptr || record->m_eLoadState != ResourceManager::LoadState_Loaded)
        DebugTTYPrint(tty::kSystem, "Start-up load: \"%s\" did not load\n", kMemcardScripts);
}

} // namespace

bool KoApplication::StartupLoad()
{
    // A stop cancels the loads in flight: they are neither waited for nor
    // reported as failed.
    if (host_stop::Requested())
        return false;
    const int state = g_iInitialLoadState;
    bool done = true;
    switch (state) {
    case 0:
        StartLoadSurfaceDefinitions();
        break;
    case 1:
        done = WaitLoadSurfaceDefinitions() && !StopMetInWait();
        if (done)
            ParseSurfaceDefintions();
        break;
    case 2:
        SetupManager::StartupLoad();
        break;
    case 3:
        done = SetupManager::WaitStartupLoad() && !StopMetInWait();
        if (done)
            KoFEScriptManager::LoadScriptFile(kMemcardScripts, false);
        break;
    case 4:
        done = KoFEScriptManager::IsLoaded(kMemcardScripts) && !StopMetInWait();
        if (done) {
            ReportMemcardScripts();
            InitAudio_Load();
        }
        break;
    case 5:
    case 6:
    case 7:
        done = XoAudioInterface::IsAsyncFinished() && !StopMetInWait();
        if (done)
            kAfterAudioQueue[state - 5]();
        break;
    case kStateComplete:
        DispSetClearColour(0);
        DebugTTYPrint(tty::kSystem, "Start-up load: complete\n");
        return true;
    default:
        return false;
    }
    if (done) {
        DebugTTYPrint(tty::kSystem, "Start-up load: state %d\n", state);
        g_iInitialLoadState = state + 1;
    }
    return false;
}

// A table or the set-up script that cannot be used stops here, the file
// already named: no setup is registered from a partial set, and no race can
// start. Then the game options are checked against what was registered.
void KoApplication::StartupFinish()
{
    if (!SetupManager::InitParams1() || !SetupManager::InitParams2()) {
        DebugTTYPrint(tty::kSystem, "Start-up load: the setup load stopped; no setups registered\n");
        // A file that failed was said with its reason: one line is enough.
        if (!RequiredStartupFileFailed())
            RefuseRun(kFailedLoadStatus, "the start-up load failed: no set-ups, no race");
        DropCommandLineMode();
    } else if (IsCommandLineToCheck() && !CheckCommandLineSettings()) {
        DropCommandLineMode();
    }
    // The tuning tables are fixed up by now: the racer cameras read theirs.
    BKTCameraManager::SetupExcelData();
}

// The audio data is loaded by the start-up load's states.
bool KoApplication::StartupInitAudioLoad() { return true; }
