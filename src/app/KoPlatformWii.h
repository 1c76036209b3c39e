#pragma once

#include "app/KoPlatform.h"

// The dynamic environment map's geometry callback: the environment forest
// drawn opaque in the environment-map render mode.
void Render4DynamicEnvMaps();

// The console's platform object. Its constructor is the hardware bring-up of
// the whole program, in a fixed order; each step is reported on the system
// channel as it runs.
class KoPlatformWii : public KoPlatform {
public:
    KoPlatformWii();
    ~KoPlatformWii() override;

    // Also ends the run once the host asks for a stop (signal or frame limit).
    bool Update() override;
    // One network frame per logic step.
    bool NetworkUpdate() override;
    uint32_t GetTimeNow() override;
    void* GetHandle() override { return nullptr; }
    void* GetDevice() override { return nullptr; }
    int GetScreenWidth() override;
    int GetScreenHeight() override; // drawable: embedded height less 32
    int GetScreenDepth() override;  // the mode's anti-aliasing byte
    void BeginFrame() override;
    void EndFrame() override;
    void Begin3DScene() override;
    void End3DScene() override;
    void Begin2DScene() override;
    void End2DScene() override;
    void Flip() override {} // presentation happens when the next frame begins
    void SetBrightness(float brightness) override;
    uint32_t GetRegion() override;
    uint32_t GetLanguage() override;
    int GetCountryCode(int* out, int size) override;
    int GetUserName(char* out, int size, int user) override;
    void SetViewport(uint32_t, uint32_t, uint32_t, uint32_t) override {}
};
