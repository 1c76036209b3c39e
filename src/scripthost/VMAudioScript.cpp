#include "scripthost/VMAudioScript.h"

#include <cstdint>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/game/AudioScriptInterface.h"
#include "audio/interface/XoAudioInterface.h"
#include "progress/achievements/AchievementManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace VM {

namespace {

// Ticks the speech wait polls before it gives up; shared by every script,
// so a wait not started afresh goes on from the last count.
constexpr uint32_t kSpeechWaitTicks = 180;
uint32_t g_AudioStreamWaitCounter = 0;

uint32_t EventArg(const Args* args) { return XoAL0_Hash_String(Arg<const char*>(args, 0)); }

// Event, (unused), flag: at most three arguments, the event at least.
template <auto Start>
void StartEvent(ScriptVM*, Args* args)
{
    if (args->noArgs >= 1 && args->noArgs <= 3)
        Start(EventArg(args), 0, OptionalArg<int32_t>(args, 2, 0) != 0);
}

// Event, (unused), flag, body: the body must be a collidable body's handle,
// so no other value is ever taken for one.
template <auto Start>
void StartAtBody(ScriptVM*, Args* args)
{
    if (args->noArgs < 1 || args->noArgs > 4)
        return;
    CollidableBody* body = HasArg(args, 3) ? ArgHandle<CollidableBody>(args, 3, gCollidableBodyPointerType) : nullptr;
    Start(EventArg(args), OptionalArg<int32_t>(args, 2, 0) != 0, body);
}

// Exactly one argument: an event's name.
template <auto Apply>
void OnEvent(ScriptVM*, Args* args)
{
    if (args->noArgs == 1)
        Apply(EventArg(args));
}

// Exactly one argument: a number taken as it is.
template <auto Apply>
void OnNumber(ScriptVM*, Args* args)
{
    if (args->noArgs == 1)
        Apply(Arg<uint32_t>(args, 0));
}

template <auto Apply>
void NoArguments(ScriptVM*, Args*)
{
    Apply();
}

void AudioScript_StartTest(ScriptVM*, Args* args) { XoAudioInterface::StartTest(OptionalArg<int32_t>(args, 0, 0)); }

void AudioScript_StartWaitForSpeechToFinish(ScriptVM*, Args*) { g_AudioStreamWaitCounter = 0; }

// Waits while speech plays, one tick at a time, giving up once the count
// has passed its limit.
void AudioScript_WaitForSpeechToFinish(ScriptVM* vm, Args*)
{
    if (AudioScriptInterface::HasAllSpeechFinished()) {
        ++g_AudioStreamWaitCounter;
        return;
    }
    if (g_AudioStreamWaitCounter > kSpeechWaitTicks) {
        XoOutput("Speech wait timed out > %i frames\n", static_cast<int>(kSpeechWaitTicks));
        return;
    }
    XoOutput("Speech Is Still Playing - Yield - Frame %i\n", static_cast<int>(g_AudioStreamWaitCounter));
    ++g_AudioStreamWaitCounter;
    CallAgainNextTick(vm);
}

// The level's music, then the music achievement learns which was chosen.
void SelectMusic(uint32_t musicId)
{
    AudioScriptInterface::SelectLevelMusic(musicId);
    g_achievementManager.AchievementNotification(eMusicTrackSelected,
                                                 reinterpret_cast<void*>(static_cast<uintptr_t>(musicId)), nullptr,
                                                 nullptr);
}

using ASI = AudioScriptInterface;

constexpr NativeBinding kAudioScriptNatives[] = {
    {"AudioScript_Start", StartEvent<ASI::Start>},
    {"AudioScript_StartMusic", StartEvent<ASI::StartMusic>},
    {"AudioScript_StartSpeech", OnNumber<ASI::StartSpeech>},
    {"AudioScript_DuckMusic", OnEvent<ASI::DuckMusic>},
    {"AudioScript_StartObjCollision", StartAtBody<ASI::StartObjCollision>},
    {"AudioScript_StartObjectSfx", StartAtBody<ASI::StartObjectSfx>},
    {"AudioScript_Stop", OnEvent<ASI::Stop>},
    {"AudioScript_StopMusic", OnEvent<ASI::StopMusic>},
    {"AudioScript_AddMusicCue", OnEvent<ASI::AddMusicCue>},
    {"AudioScript_ClearMusicCue", NoArguments<ASI::ClearMusicCue>},
    {"AudioScript_ClearGameHeap", NoArguments<ASI::ClearGameHeap>},
    {"AudioScript_SelectMusic", OnNumber<SelectMusic>},
    {"AudioScript_StartTest", AudioScript_StartTest},
    {"AudioScript_FadeOutAudio", OnNumber<ASI::FadeOut>},
    {"AudioScript_ResetAudioForFrontend", NoArguments<ASI::ResetAudioForFrontend>},
    {"AudioScript_StartWaitForSpeechToFinish", AudioScript_StartWaitForSpeechToFinish},
    {"AudioScript_WaitForSpeechToFinish", AudioScript_WaitForSpeechToFinish},
};

} // namespace

} // namespace VM

void InstallAudioScriptNatives() { InstallNativeFunctions(VM::kAudioScriptNatives); }
