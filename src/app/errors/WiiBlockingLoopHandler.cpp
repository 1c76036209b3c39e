/*
 * Holds the main thread in a frame loop of its own for as long as any bit of ms_yActive is set.
 * RunIfNeeded refreshes the error screen's bit and enters Run, which freezes the game in
 * StartSteps, repeats Pass and undoes the freeze in EndSteps. The disc check is a small state
 * machine stepped once at the end of each pass; it owns a bit too, so the loop outlives the error
 * until the check is over. ms_fStarted tells that the game is frozen, ms_fRunning that Run is on
 * the stack.
 */
#include "app/errors/WiiBlockingLoopHandler.h"

#include "app/KoPlatform.h"
#include "app/display/WiiDisplay.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/errors/WiiReset.h"
#include "app/input/VrnInputManager.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "app/save/SaveGameFileSystem.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/interface/XoAudioInterface.h"
#include "engine/effects/KoWiiEFBPreserver.h"
#include "engine/state/KoHWRenderState.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "online/wfc/Wfc.h"
#include "platform/host/HostStop.h"
#include "progress/SaveData.h"
#include "ui/scenes/SceneManager.h"

uint8_t WiiBlockingLoopHandler::ms_yActive = 0;
bool WiiBlockingLoopHandler::ms_fStarted = false;
bool WiiBlockingLoopHandler::ms_fRunning = false;
uint8_t WiiBlockingLoopHandler::ms_yDiscCheckState = 0;

bool g_fCheckDiscComplete = false;
int32_t g_nCheckFileID = -1;
DVDFileInfo g_checkFile{};
// Disc reads need a buffer aligned to 32 bytes and a length that is a multiple of 32, so this is
// the smallest read there is.
alignas(32) uint8_t g_checkBuffer[32];

namespace {

enum DiscCheckState : uint8_t {
    kDiscCheckIdle = 0,
    kDiscCheckReading = 2,
    kDiscCheckRead = 3,
    kDiscCheckLastFrame = 4,
};

constexpr int32_t kRumbleBlockFrozen = 2;
// The controllers' pad modes while frozen and in play.
constexpr int kPadModeFrozen = 3;
constexpr int kPadModePlay = 2;
constexpr int32_t kDiscCheckPriority = 2;

WiiBlockingLoopHooks s_blockingLoopHooks{};

// The result is ignored, so a read that fails ends the check as well. The file is closed later by
// AdvanceDiscCheck, outside the callback.
void CheckDiscCallback(int32_t /*result*/, DVDFileInfo* /*fileInfo*/) { g_fCheckDiscComplete = true; }

constexpr uint32_t kAudioStepMs = 16;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

void PresentFrame()
{
    WiiDoneRender();
    ++FrameCounter;
}

// The game's last picture, kept when the game froze, as the background.
void DrawFrozenPicture()
{
    DispEnvSetAlphaTest(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    DispEnvSetPixelBlendMode(kBlendOpaque);
    KoWiiEFBPreserver::ms_Instance.BlitSavedImage(kOpaqueWhite);
}

// The remotes' speakers fall silent while the game is frozen; one audio
// step carries the change out at once.
void SetRemoteSpeakers(bool on)
{
    // The console's audio manager is the only one the audio start makes.
    auto* manager = static_cast<XoAL1_AudioManager_Wii*>(XoAudioInterface::m_AudioManager);
    if (manager == nullptr)
        return;
    manager->EnableWiiMoteSpeakers(on);
    manager->Update(kAudioStepMs);
}

} // namespace

void SetBlockingLoopHooks(const WiiBlockingLoopHooks& hooks) { s_blockingLoopHooks = hooks; }

bool WiiBlockingLoopHandler::SetState(EContext context, bool on)
{
    // With the error screen (bit 1) set the mask is 2; adding the disc check (bit 2) gives 6.
    // Clearing the error then leaves 4, which still keeps the loop going.
    const uint8_t bit = static_cast<uint8_t>(1u << context);
    ms_yActive = static_cast<uint8_t>(on ? ms_yActive | bit : ms_yActive & ~bit);
    return ms_yActive != 0;
}

void WiiBlockingLoopHandler::BeginDiscCheck()
{
    // A second check begun during the first would reopen g_checkFile while its read is still under
    // way.
    if (!ms_fStarted || ms_yDiscCheckState != kDiscCheckIdle)
        return;
    SetState(eContext_DiscCheck, true);
    ms_yDiscCheckState = kDiscCheckReading;
    if (g_nCheckFileID < 0)
        g_nCheckFileID = DVDConvertPathToEntrynum("opening.bnr");
    if (g_nCheckFileID < 0 || !DVDFastOpen(g_nCheckFileID, &g_checkFile)) {
        // With no file to read the state skips ahead to "read", so the next passes still clear the
        // context; left at "reading" it would hold the loop for good.
        ms_yDiscCheckState = kDiscCheckRead;
        return;
    }
    // Cleared before the read is queued: the callback may come before the call returns, and
    // clearing afterwards would lose it.
    g_fCheckDiscComplete = false;
    if (!DVDReadAsyncPrio(&g_checkFile, g_checkBuffer, sizeof g_checkBuffer, 0, CheckDiscCallback,
                          kDiscCheckPriority)) {
        // Never queued: nothing would ever complete it.
        DVDClose(&g_checkFile);
        ms_yDiscCheckState = kDiscCheckRead;
    }
}

void WiiBlockingLoopHandler::AdvanceDiscCheck()
{
    // One step a pass: the first pass after the callback closes the file, the second moves to the
    // last frame and the third clears the context.
    switch (ms_yDiscCheckState) {
    case kDiscCheckReading:
        if (g_fCheckDiscComplete) {
            DVDClose(&g_checkFile);
            ms_yDiscCheckState = kDiscCheckRead;
        }
        break;
    case kDiscCheckRead:
        ms_yDiscCheckState = kDiscCheckLastFrame;
        break;
    case kDiscCheckLastFrame:
        ms_yDiscCheckState = kDiscCheckIdle;
        SetState(eContext_DiscCheck, false);
        break;
    default:
        break;
    }
}

void WiiBlockingLoopHandler::UpdateErrorContext()
{
    SetState(eContext_ErrorScreen, WiiErrorScreen::NeedsBlockingLoop());
}

bool WiiBlockingLoopHandler::RunIfNeeded()
{
    UpdateErrorContext();
    // Once the program stops nothing is left to freeze the game for.
    if (ms_yActive == 0 || ms_fRunning || host_stop::Requested())
        return false;
    Run();
    return true;
}

void WiiBlockingLoopHandler::Run()
{
    ms_fRunning = true;
    if (!ms_fStarted)
        StartSteps();
    while (ms_yActive != 0 && !host_stop::Requested())
        Pass();
    if (ms_fStarted)
        EndSteps();
    ms_fRunning = false;
}

void WiiBlockingLoopHandler::StartSteps()
{
    ms_fStarted = true;
    DebugTTYPrint(tty::kSystem, "Blocking loop: game frozen\n");
    wfcGameDiskRemoved();
    // Must come before the first pass, which draws over the frame and uses this copy as its
    // background.
    KoWiiEFBPreserver::ms_Instance.Preserve();
    g_SaveData.ReprogramControllers(kPadModeFrozen);
    GameStopAllWiimoteRumbling();
    WiiSetRumbleBlocker(kRumbleBlockFrozen, true);
    GameTime::ms_bSystemPause = true;
    if (s_blockingLoopHooks.freeze != nullptr)
        s_blockingLoopHooks.freeze();
    SetRemoteSpeakers(false);
}

void WiiBlockingLoopHandler::Pass()
{
    DrawFrozenPicture();
    if (s_blockingLoopHooks.pass != nullptr)
        s_blockingLoopHooks.pass();
    VrnInputManager* input = KoPlatform::GetPlatformInputManager();
    if (input != nullptr)
        input->PerFrameUpdate();
    // The pop-up scene is stepped by the loop itself, and stands still while the HOME menu is up.
    if (!WiiIsInHomeMenu() && WiiErrorScreen::ms_VornToolScene != 0)
        g_scene_manager.UpdateScene_v2(WiiErrorScreen::ms_VornToolScene);
    UpdateErrorContext();

    Wii_ResetViewportAndScissorToEFB();
    // Drawn in layers: the current error, the HOME menu over it, then the fatal drive error on
    // top.
    WiiErrorScreen::Draw(false);
    Wii_RenderHomeMenu();
    WiiErrorScreen::Draw(true);
    PresentFrame();

    if (input != nullptr)
        input->Update(0, 0);
    if (KoPlatform* platform = KoPlatform::GetPlatform(); platform != nullptr)
        platform->Update();
    g_KoMemCard.Update();
    WiiCheckResets(true);

    DispResetCopyClear();
    WiiBeforeRender();
    // Last in the pass, so a context cleared here is seen by Run's loop test straight away.
    AdvanceDiscCheck();
}

void WiiBlockingLoopHandler::EndSteps()
{
    // Shows the frozen picture once more with no error or menu over it, while the saved copy has
    // not yet been given back by Restore.
    DrawFrozenPicture();
    PresentFrame();
    DispResetCopyClear();
    WiiBeforeRender();
    KoWiiEFBPreserver::ms_Instance.Restore();
    g_SaveData.ReprogramControllers(kPadModePlay);
    WiiSetRumbleBlocker(kRumbleBlockFrozen, false);
    GameTime::ms_bSystemPause = false;
    SetRemoteSpeakers(true);
    if (s_blockingLoopHooks.release != nullptr)
        s_blockingLoopHooks.release();
    ms_yDiscCheckState = kDiscCheckIdle;
    ms_fStarted = false;
    DebugTTYPrint(tty::kSystem, "Blocking loop: released\n");
}

void WiiBlockingLoopHandler::Shutdown()
{
    ms_yActive = 0;
    ms_fStarted = ms_fRunning = false;
    ms_yDiscCheckState = kDiscCheckIdle;
    g_fCheckDiscComplete = false;
    g_nCheckFileID = -1;
}
