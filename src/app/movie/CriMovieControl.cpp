#include "app/movie/CriMovieControl.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/errors/WiiErrorScreen.h"
#include "app/movie/CriSmpMvDecodingThread.h"
#include "app/movie/CriSmpMvFileReaderWii.h"
#include "app/movie/CriSmpMvSoundWii.h"
#include "app/movie/CriSmpMvSystemTimer.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/MTX.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

CriMovieControl g_criMovieControl;
CriMovieControl* CriMovieControl::s_pInstance = &g_criMovieControl;

namespace {

constexpr uint32_t kFrameBytes = CriMovieControl::kMaxWidth * CriMovieControl::kMaxHeight * 4;

// The kit's errors ("<file>: <reason>"): each said once on standard error
// while the player lives, however often the front end asks for that movie
// again, and a drive problem behind them shown. The front end goes on
// without the movie.
uint32_t s_said[16]; // the name hashes of the messages said
uint32_t s_saidCount = 0;

void ErrorFunc(const char* errid, uint32_t p1, uint32_t p2, uint32_t*)
{
    const char* message = criErr_ConvertIdToMessage(errid, p1, p2);
    const uint32_t hash = Hash(message);
    bool said = false;
    for (uint32_t i = 0; i < s_saidCount; ++i)
        said = said || s_said[i] == hash;
    if (!said) {
        std::fprintf(stderr, "kart: %s\n", message);
        if (s_saidCount < sizeof s_said / sizeof s_said[0])
            s_said[s_saidCount++] = hash;
    }
    DebugTTYPrint(tty::kSystem, "Movie: %s\n", message);
    WiiErrorScreen::CheckDiskAndError();
}

// The decoding thread's work: on until the player has ended.
int32_t Decode(CriMvEasyPlayer* player)
{
    player->ExecuteDecode();
    const int32_t status = player->GetStatus();
    return status == MVEASY_STATUS_STOP || status == MVEASY_STATUS_PLAYEND || status == MVEASY_STATUS_ERROR ? 0 : 1;
}

// The screen the fitted frame is drawn on: the 2-D projection's width and
// the frame-buffer height less the 32 lines the display leaves.
int32_t ScreenWidth() { return static_cast<int32_t>(WiiRenderMode::ms_Proj.m_virtualWidth); }
int32_t ScreenHeight() { return static_cast<int32_t>(WiiRenderMode::ms_Info.efbHeight) - 32; }

} // namespace

void CriMovieControl::Initialise()
{
    MemoryLibDebug::PushDebugAnnotation("CriMovieControl::Initialise");
    s_saidCount = 0;
    criErr_SetCallback(ErrorFunc);
    // Not cleared: every object made on the kit's heap sets up its own
    // memory, and the sound rings are filled before their voices play.
    m_pHeapBuffer = static_cast<uint8_t*>(mem::memalign(64, kHeapSize));
    if (m_pHeapBuffer != nullptr) {
        criHeap_Initialize();
        m_heap = criHeap_Create(m_pHeapBuffer, kHeapSize);
    }
    CriSmpMvSoundWii::Initialize();
    CriMv::Initialize();
    m_frameinfo = {};
    m_pReader = CriSmpMvFileReaderWii::Create(m_heap);
    if (void* memory = criHeap_AllocFix(m_heap, sizeof(CriSmpMvSystemTimer), "CriSmpMvSystemTimer", 8))
        m_pTimer = new (memory) CriSmpMvSystemTimer();
    m_pSound = CriSmpMvSoundWii::Create(m_heap);
    m_pMvEasy = CriMvEasyPlayer::Create(m_heap, m_pReader, m_pTimer, m_pSound, nullptr);
    if (m_pMvEasy != nullptr) {
        m_pMvEasy->SetNumberOfFramePools(2);
        m_pMvEasy->SetMasterTimer(2);
    }
    m_decthread = CriSmpMvDecodingThread::Create(m_heap);
    m_bGotMovieInfo = false;
    MemoryLibDebug::PopDebugAnnotation();
}

void CriMovieControl::Terminate()
{
    // The decoding thread runs until the player ends: a movie still playing
    // is stopped first, or the join would wait for ever.
    if (m_pMvEasy != nullptr)
        m_pMvEasy->Stop();
    if (m_decthread != nullptr) {
        m_decthread->Stop();
        m_decthread->Destroy();
        m_decthread = nullptr;
    }
    if (m_pMvEasy != nullptr) {
        m_pMvEasy->Destroy();
        m_pMvEasy = nullptr;
    }
    CriMv::Finalize();
    CriSmpMvSoundWii::Finalize();
    if (m_pSound != nullptr) {
        m_pSound->Destroy();
        m_pSound = nullptr;
    }
    if (m_pReader != nullptr) {
        m_pReader->Destroy();
        m_pReader = nullptr;
    }
    if (m_pTimer != nullptr) {
        m_pTimer->~CriSmpMvSystemTimer();
        criHeap_Free(m_heap, m_pTimer);
        m_pTimer = nullptr;
    }
    criHeap_Destroy(m_heap);
    criHeap_Finalize();
    m_heap = nullptr;
    mem::free(m_pHeapBuffer);
    m_pHeapBuffer = nullptr;
    m_bGotMovieInfo = false;
}

void CriMovieControl::CreateTextures(int32_t width, int32_t height)
{
    m_iMovieWidth = width;
    m_iMovieHeight = height;
    // Cleared before the first frame is decoded into them (most runs play
    // no movie at all).
    for (uint32_t i = 0; i < 2; ++i) {
        m_pFrameBuffers[i] = static_cast<uint8_t*>(mem::memalign(32, kFrameBytes));
        m_bFrameBufferCleared[i] = false;
    }
}

void CriMovieControl::DestroyTextures()
{
    for (uint8_t*& buffer : m_pFrameBuffers) {
        mem::free(buffer);
        buffer = nullptr;
    }
}

void CriMovieControl::StartMovie(const char* path, bool loop)
{
    if (m_pMvEasy == nullptr)
        return;
    // The decoding thread of a movie still playing runs until the player
    // ends: stop it first, or starting the thread again would wait for ever.
    if (!IsStopped())
        m_pMvEasy->Stop();
    if (m_decthread != nullptr)
        m_decthread->Start(Decode, m_pMvEasy);
    std::snprintf(m_szPath, sizeof m_szPath, "%s", path != nullptr ? path : "");
    m_pMvEasy->SetFile(path);
    m_pMvEasy->SetLoopFlag(loop);
    m_pMvEasy->Start();
    m_iCurrentBuffer = 0;
    m_iLastBuffer = -1;
    m_frameinfo.frame_id = -1;
    m_bGotMovieInfo = false;
}

void CriMovieControl::StopMovie()
{
    if (m_pMvEasy != nullptr)
        m_pMvEasy->Stop();
    if (m_decthread != nullptr)
        m_decthread->Stop();
    m_bGotMovieInfo = false;
}

// A movie that ended with an error is over too: counted as playing, the
// scripts waiting for it would wait for ever.
bool CriMovieControl::IsStopped() const
{
    if (m_pMvEasy == nullptr)
        return true;
    const int32_t status = m_pMvEasy->GetStatus();
    return status == MVEASY_STATUS_PLAYEND || status == MVEASY_STATUS_STOP || status == MVEASY_STATUS_ERROR;
}

bool CriMovieControl::IsPlaying() const { return !IsStopped(); }

// The sound output is the player's master clock: holding it holds the
// picture too.
void CriMovieControl::PauseMovie()
{
    if (m_pMvEasy != nullptr && m_pSound != nullptr)
        m_pSound->Pause(true);
}

void CriMovieControl::UnPauseMovie()
{
    if (m_pMvEasy != nullptr && m_pSound != nullptr)
        m_pSound->Pause(false);
}

void CriMovieControl::DecodeNextFrame()
{
    if (m_pMvEasy == nullptr)
        return;
    // A disc error met by the movie's reads is shown from here.
    WiiErrorScreen::CheckDiskAndError();
    m_pMvEasy->SyncMasterTimer();
    m_pMvEasy->Update();
    if (m_decthread != nullptr)
        m_decthread->Wake();
    if (!m_pMvEasy->IsNextFrameOnTime())
        return;
    if (!m_bGotMovieInfo) {
        CriMvMovieInfo info;
        if (!m_pMvEasy->GetMovieInfo(info))
            return;
        // The frame buffers hold 640 x 480 at most: a larger movie is stopped
        // rather than decoded past their end, said as the player's own
        // refusals are, and the front end goes on without it.
        if (info.width == 0 || info.height == 0 || info.width > kMaxWidth || info.height > kMaxHeight) {
            char message[sizeof m_szPath + 96];
            std::snprintf(message, sizeof message, "%s: its pictures of %u x %u are larger than the %d x %d shown",
                          m_szPath, info.width, info.height, kMaxWidth, kMaxHeight);
            StopMovie();
            host_movie::ReportError(message);
            return;
        }
        m_iMovieWidth = static_cast<int32_t>(info.width);
        m_iMovieHeight = static_cast<int32_t>(info.height);
        m_bGotMovieInfo = true;
    }
    uint8_t* buffer = m_pFrameBuffers[m_iCurrentBuffer];
    if (buffer == nullptr)
        return;
    if (!m_bFrameBufferCleared[m_iCurrentBuffer]) {
        std::memset(buffer, 0, kFrameBytes);
        DCStoreRange(buffer, kFrameBytes);
        m_bFrameBufferCleared[m_iCurrentBuffer] = true;
    }
    const uint32_t size = static_cast<uint32_t>(m_iMovieWidth * m_iMovieHeight * 4);
    if (!m_pMvEasy->GetFrameOnTimeAs32bitARGB(buffer, static_cast<uint32_t>(m_iMovieWidth * 4), size, m_frameinfo))
        return;
    DCStoreRange(buffer, size);
    m_iLastBuffer = m_iCurrentBuffer;
    m_iCurrentBuffer ^= 1;

    // Anamorphic frames widen by 4/3; a frame wider than the screen keeps its
    // shape at the screen's width.
    int32_t w = static_cast<int32_t>(m_frameinfo.width) * 4 / 3;
    int32_t h = static_cast<int32_t>(m_frameinfo.height);
    const int32_t s = ScreenWidth();
    const int32_t t = ScreenHeight();
    if (w > s) {
        h = s * h / w;
        w = s;
    }
    m_iPolyOffsetX = (s - w) / 2;
    m_iPolyOffsetY = (t - h) / 2;
    m_iPolyWidth = w;
    m_iPolyHeight = h;
}

void CriMovieControl::SetDrawState()
{
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXTexObj texture;
    GXInitTexObj(&texture, m_pFrameBuffers[m_iLastBuffer], static_cast<uint16_t>(m_iMovieWidth),
                 static_cast<uint16_t>(m_iMovieHeight), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    // The movie is opaque and unshaded whatever the pass drew before it: a
    // UI scene's vertex colours and blending (its pass adds by default; its
    // callback objects set no blending of their own).
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    GXSetNumChans(1);
    for (GXChannelID channel : {GX_COLOR0, GX_ALPHA0})
        GXSetChanCtrl(channel, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void CriMovieControl::Quad(float x0, float y0, float x1, float y1)
{
    const float corners[4][4] = {
        {x0, y0, 0.0f, 0.0f}, {x1, y0, 1.0f, 0.0f}, {x1, y1, 1.0f, 1.0f}, {x0, y1, 0.0f, 1.0f}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const float* v : corners) {
        GXPosition3f32(v[0], v[1], 0.0f);
        GXTexCoord2f32(v[2], v[3]);
    }
    GXEnd();
}

void CriMovieControl::DrawFrame()
{
    if (m_iLastBuffer < 0)
        return;
    SetDrawState();
    const float s = static_cast<float>(ScreenWidth());
    const float t = static_cast<float>(ScreenHeight());
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, t, 0.0f, s, 0.0f, -1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    s_CurrentProjection = PROJTYPE_ORTHO;
    const uint16_t fbWidth = WiiRenderMode::ms_Info.fbWidth;
    GXSetViewport(0.0f, 0.0f, fbWidth, t, 0.0f, 1.0f);
    GXSetScissor(0, 0, fbWidth, static_cast<uint32_t>(ScreenHeight()));
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    const auto x0 = static_cast<float>(m_iPolyOffsetX);
    const auto y0 = static_cast<float>(m_iPolyOffsetY);
    Quad(x0, y0, x0 + static_cast<float>(m_iPolyWidth), y0 + static_cast<float>(m_iPolyHeight));
}

void CriMovieControl::DrawAt(float x0, float y0, float x1, float y1)
{
    if (m_iLastBuffer < 0)
        return;
    SetDrawState();
    // The rectangle is the screen's, not the scene's: a scene pillarboxed on
    // a 16:9 screen would clip a full-screen movie to its own middle.
    GXSetScissor(0, 0, WiiRenderMode::ms_Info.fbWidth, static_cast<uint32_t>(ScreenHeight()));
    Quad(x0, y0, x1, y1);
}
