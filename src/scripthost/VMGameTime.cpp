/*
 * Reads and sets the game clock's static counters and pause flags for scripts. The natives go
 * straight to GameTime, apart from the last, which reads the platform clock and so does not depend
 * on the frame count.
 */
#include "scripthost/VMGameTime.h"

#include "framework/GameTime.h"
#include "platform/os/OSClock.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

void GameTime_FrameCount(ScriptVM*, Args* args) { args->result = GameTime::ms_uiFrameCount; }
void GameTime_FrameTime(ScriptVM*, Args* args) { args->result = GameTime::ms_fLastFrameTime; }

void GameTime_ElapsedTime(ScriptVM*, Args* args)
{
    // Multiplies rather than accumulates, so a change of ms_fFrameTime rescales the whole elapsed
    // time: 300 frames at 0.02 give 6.
    args->result = static_cast<float>(GameTime::ms_uiFrameCount) * GameTime::ms_fFrameTime;
}

// A system pause counts as a paused update.
void GetPausedUpdate(ScriptVM*, Args* args) { args->result = GameTime::IsUpdatePaused() ? 1u : 0u; }
void GetPausedGame(ScriptVM*, Args* args) { args->result = GameTime::ms_bPausedGame ? 1u : 0u; }
// Sets only the update's own flag; GetPausedUpdate can still answer 1 afterwards while a system
// pause lasts.
void SetPausedUpdate(ScriptVM*, Args* args) { GameTime::ms_bPausedUpdate = Arg<int32_t>(args, 0) != 0; }
void SetGamePauseEnabled(ScriptVM*, Args* args) { GameTime::ms_bGamePauseEnabled = Arg<int32_t>(args, 0) != 0; }
void GetGamePauseEnabled(ScriptVM*, Args* args) { args->result = GameTime::ms_bGamePauseEnabled ? 1 : 0; }
void GameTime_GetBaseLogicRate(ScriptVM*, Args* args) { args->result = GameTime::ms_uiLogicRate; }

void GetTimeInMilliseconds(ScriptVM*, Args* args)
{
    // Keeps the low 32 bits, so the value wraps about every 49.7 days; use differences between
    // readings.
    args->result = static_cast<uint32_t>(OSTicksToMilliseconds(OSGetTime()));
}

constexpr NativeBinding kGameTimeNatives[] = {
    {"GameTime_FrameCount", GameTime_FrameCount},
    {"GameTime_FrameTime", GameTime_FrameTime},
    {"GameTime_ElapsedTime", GameTime_ElapsedTime},
    {"GetPausedUpdate", GetPausedUpdate},
    {"GetPausedGame", GetPausedGame},
    {"SetPausedUpdate", SetPausedUpdate},
    {"SetGamePauseEnabled", SetGamePauseEnabled},
    {"GetGamePauseEnabled", GetGamePauseEnabled},
    {"GameTime_GetBaseLogicRate", GameTime_GetBaseLogicRate},
    {"GetTimeInMilliseconds", GetTimeInMilliseconds},
};

} // namespace

} // namespace VM

void InstallGameTimeNatives() { InstallNativeFunctions(VM::kGameTimeNatives); }
