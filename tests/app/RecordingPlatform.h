#pragma once

#include <string>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "app/avatars/Miis.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/input/VrnInputManager.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/gx/GXRenderMode.h"

// An input manager that records the application's per-step and per-frame
// calls into the platform's record.
class RecordingInputManager : public VrnInputManager {
public:
    explicit RecordingInputManager(std::vector<std::string>& calls) : VrnInputManager(0), m_calls(calls) {}

    void Update(uint32_t step, uint32_t frame) override
    {
        m_calls.push_back("Input.Update(" + std::to_string(step) + "," + std::to_string(frame) + ")");
    }
    void PerFrameUpdate() override { m_calls.push_back("Input.PerFrameUpdate"); }

private:
    std::vector<std::string>& m_calls;
};

// A platform that records, in order, every call the application makes on it
// and on its input manager, with a millisecond clock the test moves by hand. Logic steps show up as
// their NetworkUpdate call, tagged with whether the application called it
// the last step before rendering. Its television mode is the console's
// 640 x 480 one, which the views' viewports are measured on.
class RecordingPlatform : public KoPlatform {
public:
    RecordingPlatform()
    {
        m_pInputManager = new RecordingInputManager(calls);
        WiiRenderMode::SetWiiRenderMode(GXNtsc480IntDf);
    }
    // Takes down what the application's start-up brought up on it, as the
    // console's platform does, so the next test starts without it.
    ~RecordingPlatform() override
    {
        WiiErrorScreen::Shutdown();
        Miis::Shutdown();
        delete m_pInputManager;
    }

    std::vector<std::string> calls;
    uint32_t now = 1000; // milliseconds
    bool updateResult = true;
    int finishAfterUpdates = -1; // Finished() turns true after this many Updates

    void Advance(uint32_t ms) { now += ms; }
    void Clear() { calls.clear(); }

    bool Update() override
    {
        calls.push_back("Update");
        KoPlatform::Update();
        if (finishAfterUpdates > 0 && --finishAfterUpdates == 0)
            m_bFinished = true;
        return updateResult;
    }
    bool NetworkUpdate() override
    {
        const KoApplication* app = KoApplication::GetApplication();
        calls.push_back(app != nullptr && app->IsLastUpdateBeforeRender() ? "Step(last)" : "Step");
        return true;
    }
    uint32_t GetTimeNow() override { return now; }
    void* GetHandle() override { return nullptr; }
    void* GetDevice() override { return nullptr; }
    int GetScreenWidth() override { return 640; }
    int GetScreenHeight() override { return 448; }
    int GetScreenDepth() override { return 0; }
    void BeginFrame() override { calls.push_back("BeginFrame"); }
    void EndFrame() override { calls.push_back("EndFrame"); }
    void Begin3DScene() override { calls.push_back("Begin3DScene"); }
    void End3DScene() override { calls.push_back("End3DScene"); }
    void Begin2DScene() override { calls.push_back("Begin2DScene"); }
    void End2DScene() override { calls.push_back("End2DScene"); }
    void Flip() override { calls.push_back("Flip"); }
    void SetBrightness(float) override {}
    uint32_t GetRegion() override { return 0; }
    uint32_t GetLanguage() override { return 0; }
    int GetCountryCode(int* out, int) override { return *out = 0; }
    int GetUserName(char*, int, int) override { return 0; }
    void SetViewport(uint32_t, uint32_t, uint32_t, uint32_t) override {}
};
