/*
 * Lets scripts drive and query the application object, the platform, the resource manager's
 * language and the debug-display flags. A native reads its arguments from Args, forwards to the
 * object or static concerned, and leaves its answer, if it has one, in args->result. The two load
 * natives also use the script VM, asking to be run again until their load reports that it is done.
 * Nothing is stored here: the state belongs to the objects and statics being called, and the table
 * at the end is what gets installed.
 */
#include "app/natives/VMApplicationPlatform.h"

#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "devtools/windows/DebugWindows.h"
#include "resources/loading/ResourceManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/race/VMRaceManager.h"

namespace VM {

namespace {

// The application object must exist before a native that goes through here runs, because the
// pointer is dereferenced without a test. The same holds for Platform below.
KoApplication& App() { return *KoApplication::GetApplication(); }
KoPlatform& Platform() { return *KoPlatform::GetPlatform(); }

// Any non-zero first argument means on, so 1, 2 and -1 all enable and only 0 disables.
bool On(const Args* args) { return Arg<int32_t>(args, 0) != 0; }

// Enabling also allows; disabling also disallows.
void Application_SetEnableSoftReset(ScriptVM*, Args* args) { App().SetSoftResetEnabled(On(args)); }
void Application_GetEnableSoftReset(ScriptVM*, Args* args) { args->result = App().IsSoftResetEnabled() ? 1 : 0; }
void Application_SetAllowSoftReset(ScriptVM*, Args* args) { App().SetSoftResetAllowed(On(args)); }
void Application_GetAllowSoftReset(ScriptVM*, Args* args) { args->result = App().IsSoftResetAllowed() ? 1 : 0; }
void Application_GetSoftResetReason(ScriptVM*, Args* args) { args->result = App().GetSoftResetReason(); }
void Application_ClearSoftResetRequest(ScriptVM*, Args*) { App().ClearSoftResetRequest(); }
void Application_RequestSoftReset(ScriptVM*, Args* args) { App().RequestSoftReset(Arg<uint32_t>(args, 0), 0); }
// Also counts the request's delay down.
void Application_IsSoftResetPending(ScriptVM*, Args* args) { args->result = App().IsSoftResetPending() ? 1 : 0; }
void Application_IsSoftResetInProgress(ScriptVM*, Args* args) { args->result = App().IsSoftResetInProgress() ? 1 : 0; }
void Application_IsSoftResetRequested(ScriptVM*, Args* args) { args->result = App().IsSoftResetRequested() ? 1 : 0; }
void Platform_IsWidescreen(ScriptVM*, Args* args) { args->result = Platform().IsWideScreen() ? 1 : 0; }
void Platform_GetRegion(ScriptVM*, Args* args) { args->result = Platform().GetRegion(); }
void Platform_GetLanguage(ScriptVM*, Args* args) { args->result = Platform().GetLanguage(); }
// Reads a global flag, so unlike its neighbours it does not need the application object. It
// reports the flag and changes nothing.
void Application_ShowWatermark(ScriptVM*, Args* args) { args->result = g_bShowWatermark ? 1 : 0; }

void Application_IsLastUpdateBeforeRender(ScriptVM*, Args* args)
{
    args->result = App().IsLastUpdateBeforeRender() ? 1 : 0;
}

// Latent: one start-up load state per call, holding the script until the
// load is complete.
void Application_StartupLoad(ScriptVM* vm, Args*)
{
    if (!App().StartupLoad())
        CallAgainNextTick(vm);
}

void Application_StartupFinish(ScriptVM*, Args*) { App().StartupFinish(); }
// This and the game mode below are static calls, so neither goes through App().
void Application_SetFrontendRenderMode(ScriptVM*, Args*) { KoApplication::SetFrontendRenderMode(); }
void Application_SetGameRenderMode(ScriptVM*, Args*) { KoApplication::SetGameRenderMode(); }

void Application_StartupInitAudioLoad(ScriptVM* vm, Args*)
{
    // Polled like the start-up load: while the call returns false the script is held and this
    // native runs again on the next tick. The finishing step is a separate native and is not
    // triggered from here.
    if (!App().StartupInitAudioLoad())
        CallAgainNextTick(vm);
}

void Application_StartupInitAudioFinish(ScriptVM*, Args*) { App().StartupInitAudioFinish(); }

void ResourceManager_SetLanguage(ScriptVM*, Args*)
{
    // The script passes nothing: region and language are both read from the platform at the moment
    // of the call, so a later change there needs another call to take effect.
    ResourceManager::s_pResourceManager->SetLanguage(Platform().GetRegion(), Platform().GetLanguage());
}

// Switching debug text and rendering back on leaves the frame rate off.
void GameSettings_DisableDebugTextAndRendering(ScriptVM*, Args*)
{
    KoApplication::s_bShowDebugPrims = KoApplication::s_bShowDebugText = KoApplication::s_bShowFps = false;
}

void GameSettings_EnableDebugTextAndRendering(ScriptVM*, Args*)
{
    KoApplication::s_bShowDebugPrims = KoApplication::s_bShowDebugText = true;
    KoApplication::s_bShowFps = false;
}

// The flag is also what RM_SetupForGameRenderer passes on, so it has to be set before that native
// runs to affect the race layout.
void GameSettings_DisableDebugFunctionality(ScriptVM*, Args*) { KoApplication::s_bAllowDebugFunctionality = false; }
void GameSettings_EnableDebugFunctionality(ScriptVM*, Args*) { KoApplication::s_bAllowDebugFunctionality = true; }

// The race's renderer; with debug functionality the camera manager's views
// decide the layout.
void RM_SetupForGameRenderer(ScriptVM*, Args*) { SetupRaceRenderer(KoApplication::s_bAllowDebugFunctionality); }

// Pairs the name with the function that serves it. A native added above is not installed until it
// has a row here, and the order of the rows need not follow the order of the definitions.
constexpr NativeBinding kApplicationPlatformNatives[] = {
    {"Application_SetEnableSoftReset", Application_SetEnableSoftReset},
    {"Application_GetEnableSoftReset", Application_GetEnableSoftReset},
    {"Application_SetAllowSoftReset", Application_SetAllowSoftReset},
    {"Application_GetAllowSoftReset", Application_GetAllowSoftReset},
    {"Application_GetSoftResetReason", Application_GetSoftResetReason},
    {"Application_ClearSoftResetRequest", Application_ClearSoftResetRequest},
    {"Application_RequestSoftReset", Application_RequestSoftReset},
    {"Application_IsSoftResetPending", Application_IsSoftResetPending},
    {"Application_IsSoftResetInProgress", Application_IsSoftResetInProgress},
    {"Application_IsSoftResetRequested", Application_IsSoftResetRequested},
    {"Application_StartupLoad", Application_StartupLoad},
    {"Application_StartupFinish", Application_StartupFinish},
    {"Application_SetFrontendRenderMode", Application_SetFrontendRenderMode},
    {"Application_SetGameRenderMode", Application_SetGameRenderMode},
    {"Platform_IsWidescreen", Platform_IsWidescreen},
    {"Platform_GetRegion", Platform_GetRegion},
    {"Platform_GetLanguage", Platform_GetLanguage},
    {"Application_StartupInitAudioLoad", Application_StartupInitAudioLoad},
    {"Application_StartupInitAudioFinish", Application_StartupInitAudioFinish},
    {"Application_ShowWatermark", Application_ShowWatermark},
    {"Application_IsLastUpdateBeforeRender", Application_IsLastUpdateBeforeRender},
    {"ResourceManager_SetLanguage", ResourceManager_SetLanguage},
    {"GameSettings_DisableDebugTextAndRendering", GameSettings_DisableDebugTextAndRendering},
    {"GameSettings_EnableDebugTextAndRendering", GameSettings_EnableDebugTextAndRendering},
    {"GameSettings_DisableDebugFunctionality", GameSettings_DisableDebugFunctionality},
    {"GameSettings_EnableDebugFunctionality", GameSettings_EnableDebugFunctionality},
    {"RM_SetupForGameRenderer", RM_SetupForGameRenderer},
};

} // namespace

} // namespace VM

// The table has internal linkage inside VM, so this global function is how code elsewhere gets it
// installed.
void InstallApplicationPlatformNatives() { InstallNativeFunctions(VM::kApplicationPlatformNatives); }
