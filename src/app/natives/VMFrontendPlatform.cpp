/*
 * Thin script natives that forward to the cursor handler, the platform object and the movie
 * player. Arguments are read by position from Args, and answers go into its result, with yes-or-no
 * answers given as 1 or 0. The movie natives that play or stop can ask to be called again on the
 * next tick, so their bodies have to tolerate being executed repeatedly for one script call. The
 * table at the end pairs the functions with their script names, and the install function registers
 * that table.
 */
#include "app/natives/VMFrontendPlatform.h"

#include "app/KoPlatform.h"
#include "app/WiiStartUp.h"
#include "app/input/VTCursorHandler.h"
#include "app/input/WiiGamePadStatus.h"
#include "app/input/WiiPadAssignment.h"
#include "app/movie/BKTMoviePlayer.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

constexpr uint32_t kLastRemote = 4;

// The remote's pointer after reading its newest status; a remote number
// above 4 leaves the result null.
template <int32_t WiiGamePadStatus::*axis>
void GetCursor(ScriptVM*, Args* args)
{
    const uint32_t remote = Arg<uint32_t>(args, 0);
    // The number is read as unsigned, so this one comparison rejects both ends: a script's -1
    // arrives as 4294967295 and is above 4. The return comes before any status is built.
    if (remote > kLastRemote)
        return;
    // The status is a local built afresh on each call, so nothing carries over; a script that asks
    // for X and then Y causes two separate updates. Set and Update must both come before the axis
    // is read.
    WiiGamePadStatus status;
    status.Set(static_cast<int32_t>(remote));
    status.Update();
    args->result = status.*axis;
}

void SetWiimotePointersOn(ScriptVM*, Args* args)
{
    GameSetWiimotePointersOn(Arg<int32_t>(args, 0) != 0);
    args->result = 0;
}

void ShowMasterCursor(ScriptVM*, Args*) { VTCursorHandler::ShowMasterCursor(); }
void HideMasterCursor(ScriptVM*, Args*) { VTCursorHandler::HideMasterCursor(); }
void BindVTObjectToMaster(ScriptVM*, Args* args) { VTCursorHandler::BindVTObjectToMaster(Arg<uint32_t>(args, 0)); }
void ShowPlayerCursor(ScriptVM*, Args* args) { VTCursorHandler::ShowPlayerCursor(Arg<int32_t>(args, 0)); }
void HidePlayerCursor(ScriptVM*, Args* args) { VTCursorHandler::HidePlayerCursor(Arg<int32_t>(args, 0)); }

void BindVTObjectToPlayer(ScriptVM*, Args* args)
{
    // The script passes the object first and the player second, the reverse of the handler's
    // order: script arguments (7, 2) bind object 7 to player 2.
    VTCursorHandler::BindVTObjectToPlayer(Arg<int32_t>(args, 1), Arg<uint32_t>(args, 0));
}

void EnableSTCursorSupport(ScriptVM*, Args*) { VTCursorHandler::Enable(); }
void DisableSTCursorSupport(ScriptVM*, Args*) { VTCursorHandler::Disable(); }
void IsSTCursorSupportEnabled(ScriptVM*, Args* args) { args->result = VTCursorHandler::IsEnabled() ? 1 : 0; }

void HideAllPlayerCursors(ScriptVM*, Args*)
{
    // Walks players 0 to kPlayers - 1; the master cursor has its own call and is not touched here.
    for (int32_t player = 0; player < VTCursorHandler::kPlayers; ++player)
        VTCursorHandler::HidePlayerCursor(player);
}

void IsWideScreen(ScriptVM*, Args* args) { args->result = KoPlatform::GetPlatform()->IsWideScreen() ? 1 : 0; }
void IsPalWii(ScriptVM*, Args* args) { args->result = WiiIsPal() ? 1 : 0; }

void GetScreenWidth(ScriptVM*, Args* args)
{
    args->result = static_cast<uint32_t>(KoPlatform::GetPlatform()->GetScreenWidth());
}

void GetScreenHeight(ScriptVM*, Args* args)
{
    args->result = static_cast<uint32_t>(KoPlatform::GetPlatform()->GetScreenHeight());
}

void MoviePlayer_Create(ScriptVM*, Args*) { BKTMoviePlayer::Initialise(); }
void MoviePlayer_Destroy(ScriptVM*, Args*) { BKTMoviePlayer::Shutdown(); }

// Each execution asks for the movie again; the script waits while it is
// ready to draw.
void PlayAndWait(ScriptVM* vm, Args* args, bool started)
{
    args->result = 0;
    // The play request was made while the caller evaluated its arguments, so readiness is asked
    // after it. If the request returned false the script goes on at once, and the result is 0
    // either way, so a script cannot tell the two apart by it.
    if (started && BKTMoviePlayer::IsReadyToRender())
        CallAgainNextTick(vm);
}

void MoviePlayer_Play(ScriptVM* vm, Args* args)
{
    PlayAndWait(vm, args, BKTMoviePlayer::PlayMovie(Arg<const char*>(args, 0), Arg<int32_t>(args, 1) != 0));
}

void MoviePlayer_PlayAt(ScriptVM* vm, Args* args)
{
    PlayAndWait(vm, args,
                BKTMoviePlayer::PlayMovieAt(Arg<const char*>(args, 0), Arg<int32_t>(args, 1) != 0, Arg<float>(args, 2),
                                            Arg<float>(args, 3), Arg<float>(args, 4), Arg<float>(args, 5)));
}

// A running movie is stopped and the script waits a tick for it to end.
void MoviePlayer_Stop(ScriptVM* vm, Args* args)
{
    args->result = 0;
    if (BKTMoviePlayer::IsMovieRunning()) {
        // The next execution tests again: a movie still running is stopped once more and costs
        // another tick, and the script goes on when none runs. With no movie at the first call
        // there is no wait.
        BKTMoviePlayer::StopMovie();
        CallAgainNextTick(vm);
    }
}

void MoviePlayer_IsReadyToRender(ScriptVM*, Args* args) { args->result = BKTMoviePlayer::IsReadyToRender() ? 1 : 0; }
// This is the plain inverse of IsMovieRunning, so 1 means that no movie is running now, not that
// one played to its end.
void MoviePlayer_IsFinished(ScriptVM*, Args* args) { args->result = BKTMoviePlayer::IsMovieRunning() ? 0 : 1; }
void MoviePlayer_Set2DRenderCallback(ScriptVM*, Args* args)
{
    BKTMoviePlayer::Set2DRenderCallback(Arg<uint32_t>(args, 0));
}

// The strings are the names the natives are registered under, so changing one changes what scripts
// must call. Both cursor rows use the same template with a different member.
constexpr NativeBinding kFrontendPlatformNatives[] = {
    {"GetCursorX", GetCursor<&WiiGamePadStatus::m_x>},
    {"GetCursorY", GetCursor<&WiiGamePadStatus::m_y>},
    {"SetWiimotePointersOn", SetWiimotePointersOn},
    {"ShowMasterCursor", ShowMasterCursor},
    {"HideMasterCursor", HideMasterCursor},
    {"BindVTObjectToMaster", BindVTObjectToMaster},
    {"ShowPlayerCursor", ShowPlayerCursor},
    {"HidePlayerCursor", HidePlayerCursor},
    {"BindVTObjectToPlayer", BindVTObjectToPlayer},
    {"EnableSTCursorSupport", EnableSTCursorSupport},
    {"DisableSTCursorSupport", DisableSTCursorSupport},
    {"IsSTCursorSupportEnabled", IsSTCursorSupportEnabled},
    {"HideAllPlayerCursors", HideAllPlayerCursors},
    {"IsWideScreen", IsWideScreen},
    {"IsPalWii", IsPalWii},
    {"GetScreenWidth", GetScreenWidth},
    {"GetScreenHeight", GetScreenHeight},
    {"MoviePlayer_Create", MoviePlayer_Create},
    {"MoviePlayer_Destroy", MoviePlayer_Destroy},
    {"MoviePlayer_Play", MoviePlayer_Play},
    {"MoviePlayer_PlayAt", MoviePlayer_PlayAt},
    {"MoviePlayer_Stop", MoviePlayer_Stop},
    {"MoviePlayer_IsReadyToRender", MoviePlayer_IsReadyToRender},
    {"MoviePlayer_IsFinished", MoviePlayer_IsFinished},
    {"MoviePlayer_Set2DRenderCallback", MoviePlayer_Set2DRenderCallback},
};

} // namespace

} // namespace VM

void InstallFrontendPlatformNatives() { InstallNativeFunctions(VM::kFrontendPlatformNatives); }
