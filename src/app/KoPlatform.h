#pragma once

#include <cstdint>

#include "resources/RegionLanguageIds.h"

class VrnInputManager;

// The one place through which the game asks the machine for time, screen
// size, frame and scene brackets, brightness, region and language. Exactly
// one exists, made by main before the application.
class KoPlatform {
public:
    KoPlatform();
    virtual ~KoPlatform();

    // Measures the time since the last call (0 on the first); false would
    // make the application skip the rest of the frame.
    virtual bool Update();
    virtual bool NetworkUpdate();
    virtual bool Finished();
    virtual uint32_t GetTimeNow() = 0; // milliseconds, wrapping at 2^32
    virtual void* GetHandle() = 0;
    virtual void* GetDevice() = 0;
    virtual int GetScreenWidth() = 0;
    virtual int GetScreenHeight() = 0;
    virtual int GetScreenDepth() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void Begin3DScene() = 0;
    virtual void End3DScene() = 0;
    virtual void Begin2DScene() = 0;
    virtual void End2DScene() = 0;
    virtual void Flip() = 0;
    virtual void SetBrightness(float brightness) = 0; // 0.5 is neutral
    virtual uint32_t GetRegion() = 0;
    virtual uint32_t GetLanguage() = 0;
    virtual int GetCountryCode(int* out, int size) = 0;
    virtual int GetUserName(char* out, int size, int user) = 0;
    virtual bool GetDLCFileExists(char* name);
    virtual void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;

    static KoPlatform* GetPlatform() { return ms_pPlatform; }
    // The platform's input manager, or null before the platform is made.
    static VrnInputManager* GetPlatformInputManager()
    {
        return ms_pPlatform != nullptr ? ms_pPlatform->m_pInputManager : nullptr;
    }

    // Milliseconds between the last two Update calls.
    uint32_t GetTimeDiff() const { return m_timeDiff; }
    bool IsWideScreen() const { return m_bIsWideScreen; }
    // Made and owned by the console platform; the application reads input
    // through it once per logic step and once per frame.
    VrnInputManager* GetInputManager() const { return m_pInputManager; }

    KoPlatform(const KoPlatform&) = delete;
    KoPlatform& operator=(const KoPlatform&) = delete;

protected:
    bool m_bFinished = false;
    uint32_t m_timeDiff = 0;
    uint32_t m_lastTime = 0; // 0: no Update yet
    bool m_bIsWideScreen = true;
    VrnInputManager* m_pInputManager = nullptr;

private:
    static KoPlatform* ms_pPlatform;
};
