#pragma once

#include <cstdint>

#include "platform/movie/CriMovie.h"

class CriSmpMvDecodingThread;
class CriSmpMvFileReaderWii;
class CriSmpMvSoundWii;
class CriSmpMvSystemTimer;

// Owns the movie kit's heap, player and platform objects; decodes one frame
// per rendered frame into one of two 640 x 480 frame buffers and draws the
// newest, fitted to the screen or into a rectangle. Main thread only.
class CriMovieControl {
public:
    static constexpr int32_t kMaxWidth = 640;
    static constexpr int32_t kMaxHeight = 480;
    static constexpr uint32_t kHeapSize = 0x500000;

    static CriMovieControl* s_pInstance;

    void Initialise();
    void Terminate();
    // The two frame buffers, 32-bit pixels, at most 640 x 480.
    void CreateTextures(int32_t width, int32_t height);
    void DestroyTextures();

    void StartMovie(const char* path, bool loop);
    void StopMovie();
    // Once per rendered frame: the next frame when it is due, and its fit.
    void DecodeNextFrame();
    // The newest frame fitted to the screen; nothing before the first frame.
    void DrawFrame();
    // The newest frame into the screen rectangle (pixels) of the UI pass.
    void DrawAt(float x0, float y0, float x1, float y1);

    bool IsStopped() const;
    bool IsPlaying() const;
    bool ReadyToRender() const { return IsPlaying() && m_iLastBuffer >= 0; }
    bool IsFullscreen() const { return m_frameinfo.frame_id != -1 && m_frameinfo.width >= kMaxWidth; }
    void PauseMovie();
    void UnPauseMovie();

    // The newest frame decoded (frame_id -1 before the first).
    const CriMvFrameInfo& GetFrameInfo() const { return m_frameinfo; }
    int32_t GetPolyOffsetX() const { return m_iPolyOffsetX; }
    int32_t GetPolyOffsetY() const { return m_iPolyOffsetY; }
    int32_t GetPolyWidth() const { return m_iPolyWidth; }
    int32_t GetPolyHeight() const { return m_iPolyHeight; }

private:
    // Texture, channel and stage for one textured quad of the newest frame.
    void SetDrawState();
    void Quad(float x0, float y0, float x1, float y1);

    uint8_t* m_pHeapBuffer = nullptr;
    CriHeap m_heap = nullptr;
    CriSmpMvFileReaderWii* m_pReader = nullptr;
    CriSmpMvSystemTimer* m_pTimer = nullptr;
    CriSmpMvSoundWii* m_pSound = nullptr;
    CriMvEasyPlayer* m_pMvEasy = nullptr;
    bool m_bGotMovieInfo = false;
    int32_t m_iMovieWidth = kMaxWidth;
    int32_t m_iMovieHeight = kMaxHeight;
    int32_t m_iPolyOffsetX = 0;
    int32_t m_iPolyOffsetY = 0;
    int32_t m_iPolyWidth = 0;
    int32_t m_iPolyHeight = 0;
    int32_t m_iCurrentBuffer = 0;
    int32_t m_iLastBuffer = -1;
    CriMvFrameInfo m_frameinfo;
    uint8_t* m_pFrameBuffers[2] = {nullptr, nullptr};
    bool m_bFrameBufferCleared[2] = {false, false};
    CriSmpMvDecodingThread* m_decthread = nullptr;
    char m_szPath[128] = {}; // the movie playing, for what is said of it
};

extern CriMovieControl g_criMovieControl;
