/*
 * Brings the console up in a table of named steps, then serves the game's frame, scene, clock,
 * screen and language calls by passing them to the display, input, UI and network modules. Later
 * steps rely on earlier ones: the console step settles the widescreen flag that the widescreen and
 * UI list steps read. Begin3DScene renders avatar textures and shadow maps, End3DScene switches
 * fog off, and the 2D pair opens and closes the UI drawing with debug output over it. The
 * destructor releases the network manager first and detaches the input host last.
 */
#include "app/KoPlatformWii.h"

#include "app/RunReport.h"
#include "app/display/WiiDisplay.h"
#include "app/display/WiiGamma.h"
#include "app/WiiStartUp.h"
#include "app/avatars/Miis.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/errors/WiiReset.h"
#include "app/input/VrnInputManagerWii.h"
#include "app/input/WiiInputHost.h"
#include "devtools/widgets/KoGui.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/effects/EnvMap.h"
#include "engine/effects/KoDynamicEnvMapWii.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/effects/RenderWiiCharacterShadowMaps.h"
#include "engine/light/KoLightManager.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/particles/KoRenderEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "engine/state/WiiPerfMarkers.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "framework/Settings.h"
#include "online/NetManager.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GX.h"
#include "platform/host/HostStop.h"
#include "platform/host/SC.h"
#include "platform/os/OSClock.h"
#include "race/manager/RaceManager.h"
#include "resources/loading/VornLoader.h"
#include "track/circuit/Circuit.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"
#include "ui/system/VornToolSystem.h"

namespace {

constexpr uint32_t kGraphicsFifoSize = 0xC0000;
constexpr int kTempAllocMem1Size = 0x13FFC0;
constexpr int kTempAllocMem2Size = 0x23FFC0;

// The frame the game draws: the embedded frame buffer less its 32 lines of
// overscan.
int32_t ScreenHeight() { return WiiRenderMode::ms_Info.efbHeight - 32; }

// What the controller back end asks of the console layer: the error
// screens take its controller errors, the avatars its remotes' avatars.
class PlatformInputHost final : public WiiInputHost {
public:
    // The reset state is read from the globals on each call, so the input code sees a change at
    // once.
    uint8_t GetPowerLock() override { return g_yResetLock; }
    bool IsResetPending() override { return g_fResetPending; }
    void AddError(uint32_t error, int32_t controller) override
    {
        // The cast checks nothing: the number passed in must already be a ScreenErrorType value.
        WiiErrorScreen::AddError(static_cast<WiiScreenErrors::ScreenErrorType>(error), controller);
    }
    void LoadControllerMiis(int32_t channel) override { Miis::LoadControllerMiis(channel); }
    int32_t GetScreenWidth() override { return WiiRenderMode::ms_Info.fbWidth; }
    int32_t GetScreenHeight() override { return ScreenHeight(); }
};

// Static, so it outlives the input manager, which is made and deleted by the platform object.
PlatformInputHost s_inputHost;

// The vehicles' light group, which lights the racers' shadow maps.
constexpr uint32_t kVehicleLightGroup = 0x4F786326u;

// The racers' shadow maps of this frame, against the race's collision mesh,
// lit by the vehicles' light group when there is one.
void RenderShadowMaps()
{
    RenderWiiCharacterShadowMaps* shadows = RenderWiiCharacterShadowMaps::GetInstance();
    const RaceManager* race = RaceManager::s_pInstance;
    // Nothing is drawn while the circuit is hidden, or before the shadow maps have been
    // initialised.
    if (RaceManager::g_bHideCircuit || shadows == nullptr)
        return;
    // Read before the switch, so that whatever is drawn afterwards gets its own lighting back.
    // Without a vehicles' group the current group is neither changed nor restored.
    KoLightGroup* previous = KoLightManager::GetCurrentLightGroup();
    KoLightGroup* vehicles = KoLightManager::GetLightGroup(kVehicleLightGroup);
    if (vehicles != nullptr)
        KoLightManager::SetCurrentLightGroup(vehicles);
    // Outside a race, or before its circuit exists, the maps are rendered with a null collision
    // mesh.
    shadows->RenderMaps(race != nullptr && race->GetCircuit() != nullptr ? race->GetCircuit()->GetCollisionMesh()
                                                                         : nullptr);
    if (vehicles != nullptr)
        KoLightManager::SetCurrentLightGroup(previous);
}

} // namespace

void Render4DynamicEnvMaps()
{
    KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_FOR_ENVIRONMENT_MAP;
    RenderSet4OpaqueBlending();
    EnvMap::RenderGeometry();
    // Goes back to NONE, not to the mode found on entry, so a caller that was in another special
    // mode must set it again.
    KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_NONE;
}

KoPlatformWii::KoPlatformWii()
{
    // The particles all emitters share.
    constexpr int kParticleRecords = 3000;
    // The steps are lambdas without captures, since only those convert to a plain function
    // pointer; the platform therefore comes in as a parameter. The base constructor has already
    // run, so KoPlatform::GetPlatform() works in every step, but its input manager is null until
    // the input manager step.
    struct Step {
        const char* name;
        void (*run)(KoPlatformWii& platform);
    };
    // The order is part of the contract: a step may use only what the steps above it have set up.
    // Move an entry only after checking what its calls read.
    static constexpr Step kBringUp[] = {
        {"trigonometric tables", [](KoPlatformWii&) { InitWiiTrigLookups(); }},
        {"clear colour", [](KoPlatformWii&) { BackgroundColour = GXColor{0, 0, 0, 0}; }},
        {"console", [](KoPlatformWii& p) { p.m_bIsWideScreen = WiiStartUp(); }},
        {"video", [](KoPlatformWii&) { WiiVideoStartUp(kGraphicsFifoSize); }},
        {"reset and power buttons", [](KoPlatformWii&) { WiiSetResetsAllowed(); }},
        {"display",
         [](KoPlatformWii&) {
             DispInitialiseDisplay(640, 480 - WiiVerticalOverScan, kTempAllocMem1Size, kTempAllocMem2Size);
             WiiInstallDisplayHooks();
         }},
        {"file loader", [](KoPlatformWii&) { g_vornLoader.Init(); }},
        {"post effects",
         [](KoPlatformWii&) {
             // The 32 here repeats the one in ScreenHeight(); change both together, or the post
             // effects and the reported screen height will differ.
             const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
             KoPostEffectsWii::Initialise(mode.fbWidth, mode.efbHeight - 32u);
         }},
        {"shadow maps", [](KoPlatformWii&) { RenderWiiCharacterShadowMaps::Initialise(GX_TF_I4, 256, 256, true); }},
        {"environment map",
         [](KoPlatformWii&) {
             // Scoped, so the annotation covers both the allocation and Init and ends with the
             // step. The destructor deletes the map.
             MemoryLibDebug::ScopedAnnotation annotation("KoPlatformWii::KoPlatformWii");
             g_pDynamicEnvMap = new KoDynamicEnvMapWii();
             g_pDynamicEnvMap->Init(GX_TF_RGB565, 128, false, GX_TF_RGB565, 64, false);
             g_pDynamicEnvMap->m_pRenderEnvironmentCallbackFunc = Render4DynamicEnvMaps;
         }},
        {"global render state", [](KoPlatformWii&) { KoGlobalRenderState::Initialise(); }},
        {"UI library", [](KoPlatformWii&) { VornTool::Initialise(); }},
        {"particle drawing", [](KoPlatformWii&) { KoRenderEmitterInstance::Initialise(); }},
        {"debug text", [](KoPlatformWii&) { KoDebugPrint::Initialise(); }},
        {"debug primitives", [](KoPlatformWii&) { Debug_InitDebugPrims(false); }},
        {"input manager",
         [](KoPlatformWii& p) {
             MemoryLibDebug::PushDebugAnnotation("KoPlatformWii::KoPlatformWii");
             // The host goes in before the manager is made and comes out after it is deleted, so
             // the manager has one for its whole life.
             SetWiiInputHost(&s_inputHost);
             const int32_t autoTimeoutSeconds = g_GameSettings.Get(Hash("cmdline_autotimeout")).get<int>();
             // The pointer is stored before Initialise runs, so code called from there can already
             // reach the manager through the platform.
             p.m_pInputManager = new VrnInputManagerWii(autoTimeoutSeconds);
             p.m_pInputManager->Initialise();
             MemoryLibDebug::PopDebugAnnotation();
         }},
        {"widescreen",
         [](KoPlatformWii& p) {
             g_vornToolSystem.m_bIsWidescreen = p.m_bIsWideScreen;
             KoGlobalRenderState::SetWidescreen(p.m_bIsWideScreen);
         }},
        {"UI render list",
         [](KoPlatformWii& p) {
             // The default list the scenes are fitted to and drawn over the game.
             VrnToolRenderList& list = g_scene_manager.m_RenderList;
             // A virtual call during construction resolves to this class's version, so an override
             // in a derived class would not be used here.
             const auto height = static_cast<float>(p.GetScreenHeight());
             list.m_fWindowWidth = static_cast<float>(p.GetScreenWidth());
             list.m_fWindowHeight = height;
             // On a 4:3 screen the virtual width follows from the height: 448 lines give about
             // 597.3 units. A widescreen picture takes its width from the projection settings
             // instead.
             list.m_fVirtualWidth = p.m_bIsWideScreen ? WiiRenderMode::ms_Proj.m_virtualWidth : 4.0f * height / 3.0f;
             list.m_fVirtualHeight = height;
             list.m_fVOverscan = 0.0f;
         }},
        {"UI library", [](KoPlatformWii&) { VornTool::Initialise(); }},
        {"HOME menu", [](KoPlatformWii&) { Wii_InitForHomeScreen(); }},
        {"particle ring", [](KoPlatformWii&) { KoEmitterInstance::Init(kParticleRecords); }},
        {"network manager",
         [](KoPlatformWii&) {
             g_NetManager.Init();
             g_NetManager.CreateMatchSearch();
         }},
    };
    for (const Step& step : kBringUp) {
        // Printed before the step runs, so if start-up hangs, the last name on the channel is the
        // step that did not finish.
        DebugTTYPrint(tty::kSystem, "Platform start-up: %s\n", step.name);
        step.run(*this);
    }
}

KoPlatformWii::~KoPlatformWii()
{
    // The base destructor runs after this body, so KoPlatform::GetPlatform() still returns this
    // object throughout the shutdown below.
    g_NetManager.Release();
    WiiBlockingLoopHandler::Shutdown();
    WiiErrorScreen::Shutdown();
    WiiResetsShutdown();
    Miis::Shutdown();
    delete g_pDynamicEnvMap;
    // The global outlives this object, so it is cleared rather than left pointing at freed memory.
    g_pDynamicEnvMap = nullptr;
    delete m_pInputManager;
    SetWiiInputHost(nullptr);
}

bool KoPlatformWii::Update()
{
    // Once set, the flag is not cleared here. The rest of the update still runs and returns true,
    // so the current frame is completed and the stop shows only through Finished().
    if (host_stop::Requested())
        m_bFinished = true;
    run_report::SampleMemory();
    Miis::UpdateAsync();
    Wii_ProcessHomeScreen();
    return KoPlatform::Update();
}

bool KoPlatformWii::NetworkUpdate()
{
    g_NetManager.Update();
    return true;
}

uint32_t KoPlatformWii::GetTimeNow()
{
    // The time base ticks at a quarter of the bus clock, so the divisor is ticks per millisecond:
    // a 243 MHz bus gives 60,750. The division is done on the wide tick count and only then cut to
    // 32 bits, so the result wraps after about 49.7 days, which KoPlatform::Update allows for.
    return static_cast<uint32_t>(OSGetTime() / (OS_BUS_CLOCK / 4 / 1000));
}

int KoPlatformWii::GetScreenWidth() { return WiiRenderMode::ms_Info.fbWidth; }

int KoPlatformWii::GetScreenHeight() { return ScreenHeight(); }

int KoPlatformWii::GetScreenDepth() { return WiiRenderMode::ms_Info.aa; }

void KoPlatformWii::BeginFrame()
{
    DispBeginFrame();
    DispResetFullScreenViewport();
    AddCPUPerfMarker("Frame Tick Update End", GXColor{255, 255, 255, 200});
}

void KoPlatformWii::EndFrame() { DispEndFrame(); }

void KoPlatformWii::Begin3DScene()
{
    AddCPUGPUPerfMarker("Render Begin 3d Start", GXColor{63, 127, 255, 200});
    // Avatar textures and shadow maps are made here, ahead of the scene's own drawing; the two
    // markers show their cost on the CPU and GPU.
    Miis::RenderTextures();
    RenderShadowMaps();
    AddCPUGPUPerfMarker("Render Begin 3d End", GXColor{0, 0, 255, 200});
}

void KoPlatformWii::End3DScene()
{
    // Fog left on would tint the 2D drawing that follows. The current type is passed back, so only
    // the switch changes.
    if (g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(false, g_hwCamera.m_FogType);
}

void KoPlatformWii::Begin2DScene()
{
    // With culling off, 2D shapes show whichever way their corners wind, so mirrored ones are not
    // lost.
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    DispResetFullScreenViewport();
    ViffRenderer::BeginFrame(0, false);
}

void KoPlatformWii::End2DScene()
{
    ViffRenderer::EndFrame();
    // Depth testing and depth writing go off after the UI is finished, so the debug text and
    // windows cover by drawing order alone: g_pSimpleUI lands over g_pUI.
    RVL_SetZModeCached(false, GX_ALWAYS, false);
    KoDebugPrint::Render();
    // The developer windows over everything; each draws only while shown.
    for (KoGui* gui : {g_pUI, g_pSimpleUI}) {
        if (gui != nullptr)
            gui->Render();
    }
    Begin2DHook();
}

void KoPlatformWii::SetBrightness(float brightness)
{
    // Tenths of brightness become gamma steps counted from VI_GM_0_5: 0.5 gives index 5, the
    // neutral setting. The clamp keeps the index from 0 to 10, so 1.4 gives 14 and then 10, and a
    // negative brightness gives 0.
    int32_t index = FloatToS32(10.0f * brightness);
    index = index < 0 ? 0 : (index > 10 ? 10 : index);
    WiiSetGammaSafely(static_cast<VIGamma>(VI_GM_0_5 + index));
}

uint32_t KoPlatformWii::GetRegion() { return Wii_GetRegionCode(); }

uint32_t KoPlatformWii::GetLanguage()
{
    switch (SCGetLanguage()) {
    case kSCLanguageGerman:
        return LANGUAGE_GERMAN;
    case kSCLanguageFrench:
        return LANGUAGE_FRENCH;
    case kSCLanguageSpanish:
        return LANGUAGE_SPANISH;
    case kSCLanguageItalian:
        return LANGUAGE_ITALIAN;
    // Any other console language, Japanese for one, falls back to English.
    default:
        return LANGUAGE_ENGLISH;
    }
}

// Writes one zero and ignores the size, so out must point to at least one int.
int KoPlatformWii::GetCountryCode(int* out, int)
{
    *out = 0;
    return 0;
}

// Leaves the buffer untouched: a caller must go by the returned 0 and not read a name from it.
int KoPlatformWii::GetUserName(char*, int, int) { return 0; }
