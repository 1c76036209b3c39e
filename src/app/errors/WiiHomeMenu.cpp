#include "app/errors/WiiHomeMenu.h"

#include <cstdio>

#include "app/KoPlatform.h"
#include "app/display/WiiDisplay.h"
#include "app/display/WiiGamma.h"
#include "app/WiiStartUp.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiReset.h"
#include "app/input/ControllerWii.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "platform/MTX.h"
#include "platform/host/SC.h"
#include "resources/loading/VornLoader.h"

WiiHomeInfo s_HomeInfo{};
float s_HBMFrameDelta = 1.0f;
float s_ftIconTimer = 0.0f;
float s_ftIconFade = 0.0f;
uint32_t s_uOldTicker = 0;
bool g_fHBMLoaded = false;
bool g_fLoadedHBMIcon = false;

namespace {

constexpr const char* kHomeButtonDir = "/Resource/System/HomeButton2";
constexpr uint32_t kWorkMemSize = 0x80000;
constexpr int kWorkMemRequest = 0x80040;  // room to align the work memory up to 64
constexpr int kSoundBufRequest = 0x18740; // likewise the sound buffer
constexpr uint32_t kSoundBufSize = 0x18700;
// The menu's layout is drawn for 16:9 at 832 x 608.
constexpr float kWideAdjustX = 1.3684211f;
constexpr uint8_t kOffPasses = 3;

// Classic-controller pointer speed per frame, straight and diagonal.
constexpr float kClassicPointerStep = 0.03515625f;
constexpr float kClassicPointerDiagonal = 0.0248590f;

// The icon: a 56 x 56 quad, placed from the top-left of the 2-D screen.
constexpr float kIconSize = 56.0f;

// Probe statuses for which a remote's processed sample is current.
bool SampleIsCurrent(int32_t status)
{
    return status == 0 || status == -2 || status == -3 || status == -4 || status == -7;
}

// The layout archive for each console language; Chinese has two.
constexpr const char* kLayouts[10] = {
    "/homeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc", "/homeBtn_FRA.arc", "/homeBtn_SPA.arc",
    "/homeBtn_ITA.arc", "/homeBtn_NED.arc", "/homeBtn_CHN.arc", "/homeBtn_CHN.arc", "/homeBtn_KOR.arc",
};

int32_t MenuRegion()
{
    const uint8_t language = SCGetLanguage();
    return language < 10 ? language : 0;
}

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

void* AlignUp64(void* p)
{
    return p == nullptr ? nullptr : reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
}

// A whole system file in high MEM2, 64-aligned, its room rounded up to 32
// bytes, with a 0 byte after its data: the menu reads its texts up to it,
// never past the file. Null when it is not on the disc or cannot be read.
uint8_t* LoadSystemFile(const char* name, uint32_t* size)
{
    char path[128];
    std::snprintf(path, sizeof path, "%s%s", kHomeButtonDir, name);
    const int32_t fileSize = g_vornLoader.GetFileSize(path);
    if (fileSize <= 0) {
        DebugTTYPrint(tty::kSystem, "System files: %s is not on the disc\n", path);
        return nullptr;
    }
    const uint32_t room = (static_cast<uint32_t>(fileSize) + 1u + 31u) & ~31u;
    auto* buffer = static_cast<uint8_t*>(mem::Mem2MemAlignHigh(64, room));
    if (buffer == nullptr || !g_vornLoader.LoadFileNow(path, buffer, room)) {
        DebugTTYPrint(tty::kSystem, "System files: %s could not be read\n", path);
        mem::Mem2Free(buffer);
        return nullptr;
    }
    buffer[fileSize] = 0;
    if (size != nullptr)
        *size = static_cast<uint32_t>(fileSize);
    return buffer;
}

void FreeHomeFiles()
{
    HBMDataInfo& info = s_HomeInfo.m_hbmInfo;
    for (void* file : {info.layoutBuf, info.spkSeBuf, info.msgBuf, info.configBuf,
                       static_cast<void*>(s_HomeInfo.m_sound_data), static_cast<void*>(s_HomeInfo.m_IconTpl)})
        mem::Mem2Free(file);
    info.layoutBuf = info.spkSeBuf = info.msgBuf = info.configBuf = nullptr;
    info.configBufSize = 0;
    s_HomeInfo.m_sound_data = nullptr;
    s_HomeInfo.m_IconTpl = nullptr;
    g_fHBMLoaded = false;
    g_fLoadedHBMIcon = false;
}

void LoadIcon()
{
    uint32_t size = 0;
    uint8_t* file = LoadSystemFile("/homeBtnIcon.tpl", &size);
    if (file == nullptr)
        return;
    auto* palette = reinterpret_cast<TPLPalette*>(file);
    const char* reason = nullptr;
    if (!TPLBind(palette, size, &reason)) {
        DebugTTYPrint(tty::kSystem, "System files: %s/homeBtnIcon.tpl refused: %s\n", kHomeButtonDir, reason);
        mem::Mem2Free(file);
        return;
    }
    s_HomeInfo.m_IconTpl = palette;
    g_fLoadedHBMIcon = true;
}

// The menu may not open: a reset or lock, errors shown over the running game
// online, or a save-data operation that the error screen's blocking loop is
// not already covering.
// An invitation waits to be taken and no online match would freeze under
// the menu: the console's own screen asked about it over the game, which
// this host stands in for with the HOME menu.
bool InvitationToTake()
{
    const NetEvents* events = g_NetManager.GetEvents();
    const NetMatch* match = g_NetManager.GetMatch();
    return events != nullptr && events->IsResetEvent() && !events->IsResetEventAccepted() &&
           (match == nullptr || !match->IsInitialised());
}

bool HomeForbidden()
{
    // Signed in, the game runs on under its error screens and the menu may
    // not freeze it, but for an invitation to take.
    if (g_fResetPending || g_yResetLock != 0 ||
        (WiiErrorScreen::ms_ePreferredErrorMode == eErrorDispMode_Network && !InvitationToTake()))
        return true;
    const bool errorLoop = (WiiBlockingLoopHandler::ms_yActive & (1u << WiiBlockingLoopHandler::eContext_ErrorScreen)) != 0;
    return g_yInhibitHBMDueToMemcardOp != 0 && !errorLoop;
}

// The menu's files, read at the first press that may open it. Not while an
// error is on screen: the drive may be what it is about, and a read would
// wait on it.
bool MenuFilesReady()
{
    if (g_fHBMLoaded)
        return true;
    return WiiErrorScreen::ms_pCurrentVisibleError == nullptr && Wii_LoadHomeMenuFiles();
}

bool TakeHomePress()
{
    bool pressed = false;
    for (WiiContInfo& c : WiimoteHW) {
        pressed = pressed || (c.homeButtonTriggered && c.cstate >= eConnected);
        c.homeButtonTriggered = false;
    }
    return pressed;
}

void AdvanceIcon()
{
    const uint32_t ticker = g_uVSyncTicker;
    const bool first = s_uOldTicker == 0;
    const uint32_t ticks = ticker - s_uOldTicker;
    s_uOldTicker = ticker;
    if (s_ftIconTimer <= 0.0f && s_ftIconFade <= 0.0f)
        return;
    // The retrace count already holds both fields of a 30 Hz frame.
    const float dt = first ? 0.0f : static_cast<float>(ticks) * g_ftFramePeriod;
    if (s_ftIconTimer > 0.0f) {
        if (s_ftIconFade < 1.0f) {
            s_ftIconFade += 4.0f * dt;
            if (s_ftIconFade > 1.0f)
                s_ftIconFade = 1.0f;
        } else {
            s_ftIconTimer -= dt;
        }
    } else {
        s_ftIconFade -= 4.0f * dt;
        if (s_ftIconFade < 0.0f)
            s_ftIconFade = 0.0f;
    }
}

// The classic controller moves the pointer: a stick (the right one unless it
// is centred), then the d-pad.
void MoveClassicPointer(const WiiContInfo& c, HBMController& con)
{
    const WPADStatusEx& report = c.history[c.lastValidRead];
    const int16_t* stick = report.classicStickR[0] != 0 || report.classicStickR[1] != 0 ? report.classicStickR
                                                                                       : report.classicStickL;
    const float scale = kClassicPointerStep / static_cast<float>(kWPADClassicStickFullScale);
    con.pos.x = Clamp1(con.pos.x + static_cast<float>(stick[0]) * scale);
    con.pos.y = Clamp1(con.pos.y - static_cast<float>(stick[1]) * scale);

    const uint16_t b = report.classicButton;
    const int dx = ((b & kWPADClassicRight) != 0) - ((b & kWPADClassicLeft) != 0);
    const int dy = ((b & kWPADClassicDown) != 0) - ((b & kWPADClassicUp) != 0);
    const float step = dx != 0 && dy != 0 ? kClassicPointerDiagonal : kClassicPointerStep;
    con.pos.x = Clamp1(con.pos.x + static_cast<float>(dx) * step);
    con.pos.y = Clamp1(con.pos.y + static_cast<float>(dy) * step);
}

void FillControllerData()
{
    for (int32_t chan = 0; chan < kWiiRemoteChannels; ++chan) {
        const WiiContInfo& c = WiimoteHW[chan];
        HBMController& con = s_HomeInfo.m_conData.wiiCon[chan];
        const bool current = SampleIsCurrent(c.status);
        con.kpad = current ? &c.Kpads[0] : nullptr;
        const bool settled = WiiChannelSettled(c) && c.cstate >= eConnected;
        const uint32_t type = settled ? c.type : kWPADDevRemote;
        con.use_devtype = type == kWPADDevNunchuk ? 1 : (type == kWPADDevClassic ? 2 : 0);
        if (!current)
            continue;
        if (con.use_devtype == 2)
            MoveClassicPointer(c, con);
        if (c.Kpads[0].dpd_valid_fg > 0) {
            con.pos.x = c.Kpads[0].pos.x;
            con.pos.y = c.Kpads[0].pos.y;
        }
    }
}

void OpenIfAllowed()
{
    // The error on screen may refuse the menu outright (the fatal drive error).
    if (WiiScreenErrors* shown = WiiErrorScreen::ms_pCurrentVisibleError; shown != nullptr && !shown->allowHome())
        return;
    if (s_ftIconTimer > 0.0f || s_ftIconFade > 0.0f)
        return; // the icon is already saying so
    if (HomeForbidden() || !MenuFilesReady()) {
        DebugTTYPrint(tty::kSystem, "HOME menu: not available\n");
        if (g_fLoadedHBMIcon)
            s_ftIconTimer = 1.0f;
        return;
    }
    for (HBMController& con : s_HomeInfo.m_conData.wiiCon) {
        con.pos.x = con.pos.y = 0.0f;
        con.use_devtype = 0;
    }
    s_HomeInfo.doneDiscCheck = false;
    s_HomeInfo.state = WiiHomeInfo::S_OFF_TO_ON;
    EnableKpadReading(true);
    WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_HomeMenu, true);
}

void Close()
{
    if (!s_HomeInfo.doneDiscCheck && !g_fResetPending)
        WiiBlockingLoopHandler::BeginDiscCheck();
    HBMDelete();
    HBMDeleteSound();
    ResetPointersAfterHome();
    ControllerWii::ms_fNoDisconnect = false;
    s_HomeInfo.m_hbmInfo.frameDelta = s_HBMFrameDelta;
    s_HomeInfo.state = WiiHomeInfo::S_ON_TO_OFF;
    s_HomeInfo.offCounter = kOffPasses;
    WiiSetGammaHome(false);
}

// A leaving button: at once, or once the lock that holds it goes.
void Leave(eUserResetRequest request, WiiHandOver handOver)
{
    g_fResetPending = true;
    if (Wii_GetPowerLock())
        g_eUserRequestedReset = request;
    else
        WiiShutDownAndHandOver(handOver);
}

void RunOpenMenu()
{
    FillControllerData();
    HBMUpdateSound();
    if (HBMCalc(&s_HomeInfo.m_conData) < 0)
        return;
    switch (HBMGetSelectBtnNum()) {
    case HBM_SELECT_GAME:
        // The invitation taken: the application leaves for the title and
        // the menus join its race.
        if (NetEvents* events = g_NetManager.GetEvents()) {
            events->AcceptResetEvent();
            DebugTTYPrint(tty::kSystem, "HOME menu: the invitation taken\n");
        }
        break;
    case HBM_SELECT_BTN1:
        Leave(eUserReset_ReturnToMenu, WiiHandOver::ReturnToMenu);
        break;
    case HBM_SELECT_BTN2:
        Leave(eUserReset_Restart, WiiHandOver::Restart);
        break;
    default:
        break;
    }
    Close();
}

// Work memory for the menu from this frame's temporary buffer; false when
// the buffer cannot give it.
bool TakeWorkMemory()
{
    const uint32_t session = KoTempAllocGetSession();
    if (session == s_HomeInfo.m_uTempAllocSession)
        return true;
    void* mem = AlignUp64(KoTempAllocMem2(kWorkMemRequest, true));
    void* sound = mem != nullptr ? AlignUp64(KoTempAllocMem2(kSoundBufRequest, true)) : nullptr;
    if (sound == nullptr)
        return false;
    s_HomeInfo.m_uTempAllocSession = session;
    s_HomeInfo.m_hbmInfo.mem = mem;
    s_HomeInfo.m_sound_buf = static_cast<uint8_t*>(sound);
    return true;
}

void Open()
{
    g_bForce30 = false;
    if (!WiiBlockingLoopHandler::ms_fStarted)
        return;
    if (!TakeWorkMemory()) {
        // Without its memory the menu cannot run: the press comes to nothing.
        DebugTTYPrint(tty::kSystem, "HOME menu: no work memory\n");
        s_HomeInfo.state = WiiHomeInfo::S_OFF;
        EnableKpadReading(false);
        WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_HomeMenu, false);
        return;
    }
    ForcePointersOnForHome();
    ControllerWii::ms_fNoDisconnect = true;
    const KoPlatform* platform = KoPlatform::GetPlatform();
    const bool wide = platform != nullptr && platform->IsWideScreen();
    s_HomeInfo.m_hbmInfo.adjust.x = wide ? kWideAdjustX : 1.0f;
    s_HomeInfo.m_hbmInfo.adjust.y = 1.0f;
    s_HBMFrameDelta = s_HomeInfo.m_hbmInfo.frameDelta = g_ftFrameScale;
    // An invitation waiting can be taken from here, as the console's own
    // screen would have offered it.
    host_hbm::SetGameChoice(InvitationToTake() ? "invite" : nullptr);
    HBMCreate(&s_HomeInfo.m_hbmInfo);
    HBMInit();
    HBMSetAdjustFlag(1);
    HBMCreateSound(s_HomeInfo.m_sound_data, s_HomeInfo.m_sound_buf, kSoundBufSize);
    s_HomeInfo.state = WiiHomeInfo::S_ON;
    WiiSetGammaHome(true);
}

// 2-D drawing: a position and a colour per vertex, and with `textured` a
// texture coordinate; one stage passing the vertex colour or modulating
// texture 0 by it; the identity position matrix.
void Set2DVertexState(bool textured)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    if (textured) {
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    }
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(textured ? 1 : 0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                  GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, textured ? GX_MODULATE : GX_PASSCLR);
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Flat 2-D drawing in vertex colours, as the menu expects to find the chip.
void SetMenuDrawState()
{
    Set2DVertexState(false);
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    RVL_ReleaseAlphaTest();
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);

    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    const float top = 228.0f * mode.viHeight / 456.0f / WiiRenderMode::ms_Proj.m_viScaleH;
    const KoPlatform* platform = KoPlatform::GetPlatform();
    const float right = platform != nullptr && platform->IsWideScreen() ? 416.0f * mode.viWidth / 686.0f
                                                                        : 304.0f * mode.viWidth / 670.0f;
    Mtx44 projection;
    C_MTXOrtho(projection, top, -top, -right, right, 0.0f, 500.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    Wii_ResetViewportAndScissorToEFB();
}

void DrawMenu()
{
    SetMenuDrawState();
    HBMDraw();
    DispInitRVLHardwareState();
    Wii_SetupDefaultVertexFormats();
}

void FinishClosing()
{
    if (--s_HomeInfo.offCounter > 0)
        return;
    s_HomeInfo.state = WiiHomeInfo::S_OFF;
    EnableKpadReading(false);
    s_HomeInfo.doneDiscCheck = false;
    WiiBlockingLoopHandler::SetState(WiiBlockingLoopHandler::eContext_HomeMenu, false);
}

} // namespace

void Wii_InitForHomeScreen()
{
    FreeHomeFiles();
    s_HomeInfo.state = WiiHomeInfo::S_OFF;
    s_HomeInfo.doneDiscCheck = false;
    s_HomeInfo.offCounter = 0;
    s_HomeInfo.m_uTempAllocSession = 0;
    s_HomeInfo.m_sound_buf = nullptr;
    s_HomeInfo.m_conData = HBMControllerData{};
    s_HBMFrameDelta = 1.0f;
    s_ftIconTimer = s_ftIconFade = 0.0f;
    s_uOldTicker = 0;
    MemoryLibDebug::PushDebugAnnotation("HBM");
    HBMDataInfo& info = s_HomeInfo.m_hbmInfo;
    info = HBMDataInfo{};
    info.sound_callback = SoundCallback;
    info.backFlag = 0;
    info.region = MenuRegion();
    info.cursor = 0;
    info.messageFlag = -1;
    info.memSize = kWorkMemSize;
    info.frameDelta = 1.0f;
    info.adjust.x = kWideAdjustX;
    info.adjust.y = 1.0f;
    info.pAllocator = nullptr;
    MemoryLibDebug::PopDebugAnnotation();
}

void InitHomeButtonInfo2(HBMDataInfo* info)
{
    MemoryLibDebug::PushDebugAnnotation("HBM");
    if (info->region < 0 || info->region > 9)
        info->region = 0;
    info->layoutBuf = LoadSystemFile(kLayouts[info->region], nullptr);
    info->spkSeBuf = LoadSystemFile("/SpeakerSe.arc", nullptr);
    info->msgBuf = LoadSystemFile("/home_nosave.csv", nullptr);
    info->configBuf = LoadSystemFile("/config.txt", &info->configBufSize);
    MemoryLibDebug::PopDebugAnnotation();
}

void Wii_LoadHomeButtonFiles()
{
    FreeHomeFiles();
    LoadIcon();
}

bool Wii_LoadHomeMenuFiles()
{
    if (g_fHBMLoaded || !host_hbm::Available())
        return g_fHBMLoaded;
    HBMDataInfo& info = s_HomeInfo.m_hbmInfo;
    for (void* file : {info.layoutBuf, info.spkSeBuf, info.msgBuf, info.configBuf,
                       static_cast<void*>(s_HomeInfo.m_sound_data)})
        mem::Mem2Free(file); // what an earlier, partial load left
    InitHomeButtonInfo2(&info);
    MemoryLibDebug::PushDebugAnnotation("HBM Sound");
    s_HomeInfo.m_sound_data = LoadSystemFile("/HomeButtonSe.arc", nullptr);
    MemoryLibDebug::PopDebugAnnotation();
    g_fHBMLoaded = info.layoutBuf != nullptr && info.spkSeBuf != nullptr && info.msgBuf != nullptr &&
                   info.configBuf != nullptr && s_HomeInfo.m_sound_data != nullptr;
    return g_fHBMLoaded;
}

void Wii_ProcessHomeScreen()
{
    AdvanceIcon();
    const bool pressed = TakeHomePress();
    switch (s_HomeInfo.state) {
    case WiiHomeInfo::S_OFF_TO_ON:
    case WiiHomeInfo::S_ON_TO_OFF:
        FillControllerData();
        break;
    case WiiHomeInfo::S_ON:
        RunOpenMenu();
        break;
    case WiiHomeInfo::S_OFF:
        if (pressed)
            OpenIfAllowed();
        break;
    }
}

void Wii_RenderHomeMenu()
{
    switch (s_HomeInfo.state) {
    case WiiHomeInfo::S_OFF_TO_ON:
        Open();
        break;
    case WiiHomeInfo::S_ON:
        DrawMenu();
        break;
    case WiiHomeInfo::S_ON_TO_OFF:
        FinishClosing();
        break;
    case WiiHomeInfo::S_OFF:
        break;
    }
}

void Wii_DrawHomeScreen() { WiiErrorScreen::Render(); }

void Wii_DrawHomeIcon()
{
    WiiErrorScreen::Update();
    GXTexObj texture;
    if (s_ftIconFade <= 0.0f || !g_fLoadedHBMIcon || !TPLGetGXTexObjFromPalette(s_HomeInfo.m_IconTpl, &texture, 0))
        return;
    GXLoadTexObj(&texture, GX_TEXMAP0);
    Set2DVertexState(true);
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    RVL_ReleaseAlphaTest();
    RVL_SetZModeCached(false, GX_ALWAYS, false);

    const WiiProjectionInfo& proj = WiiRenderMode::ms_Proj;
    Mtx44 projection;
    C_MTXOrtho(projection, proj.m_square[1], -proj.m_square[1], -proj.m_square[0], proj.m_square[0], 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    s_CurrentProjection = PROJTYPE_UNKNOWN;

    const KoPlatform* platform = KoPlatform::GetPlatform();
    const bool wide = platform != nullptr && platform->IsWideScreen();
    const float left = -proj.m_square[0] + (wide ? 64.0f : 40.0f);
    const float top = proj.m_square[1] - (wide ? 40.0f : 76.0f);
    const auto alpha = static_cast<uint8_t>(255.0f * s_ftIconFade);
    const float corners[4][4] = {
        {left, top, 0.0f, 0.0f},
        {left + kIconSize, top, 1.0f, 0.0f},
        {left + kIconSize, top - kIconSize, 1.0f, 1.0f},
        {left, top - kIconSize, 0.0f, 1.0f},
    };
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const float* v : corners) {
        GXPosition2f32(v[0], v[1]);
        GXColor4u8(255, 255, 255, alpha);
        GXTexCoord2f32(v[2], v[3]);
    }
    GXEnd();
}

void Wii_ResetViewportAndScissorToEFB()
{
    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    const uint32_t height = mode.efbHeight - 32u;
    GXSetViewport(0.0f, 0.0f, mode.fbWidth, static_cast<float>(height), 0.0f, 1.0f);
    GXSetScissor(0, 0, mode.fbWidth, height);
}

bool WiiIsInHomeMenu()
{
    return s_HomeInfo.state == WiiHomeInfo::S_OFF_TO_ON || s_HomeInfo.state == WiiHomeInfo::S_ON;
}

bool WiiHomeScreenIsActivated() { return WiiIsInHomeMenu(); }

bool WiiIsInHomeMenuFully() { return s_HomeInfo.state == WiiHomeInfo::S_ON; }

void Wii_SetHomeMenuOff() { s_HomeInfo.state = WiiHomeInfo::S_OFF; }

int SoundCallback(int event, int /*num*/)
{
    if (event == kHBMSoundEventFadeOut) {
        s_HomeInfo.doneDiscCheck = true;
        if (!g_fResetPending)
            WiiBlockingLoopHandler::BeginDiscCheck();
        WiiSetGammaHome(false);
    }
    return 0;
}
