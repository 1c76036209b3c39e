/*
 * Gives camera tests a known starting state and the helpers they share. The managers keep their
 * state in statics that survive from one test to the next, so the fixture clears them both before
 * and after each test and puts back the debug output mask it found. CountingCamera records the
 * calls it gets, and SameMatrix compares results exactly.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "camera/BKTCameraManager.h"
#include "camera/CameraGameServices.h"
#include "camera/cameras/FlybyCamera.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "camera/cameras/TrackCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXRenderMode.h"
#include "script/VrnScriptVM.h"

// Every element of the two matrices alike, bit for bit.
inline bool SameMatrix(const KoMatrix44& a, const KoMatrix44& b)
{
    // The rows are compared through pointers, element by element and without a tolerance, so two
    // results match only when they come out equal, not merely close.
    const KoVector4* ra[] = {&a.m_vRowX, &a.m_vRowY, &a.m_vRowZ, &a.m_vTran};
    const KoVector4* rb[] = {&b.m_vRowX, &b.m_vRowY, &b.m_vRowZ, &b.m_vTran};
    for (int i = 0; i < 4; ++i)
        if (ra[i]->x != rb[i]->x || ra[i]->y != rb[i]->y || ra[i]->z != rb[i]->z || ra[i]->w != rb[i]->w)
            return false;
    return true;
}

// A camera that counts its steps and cleanings, with the type and instance
// name a test gives it.
class CountingCamera : public KoCamera {
public:
    explicit CountingCamera(uint32_t type = Hash("CountingCamera"), uint32_t name = 0) : KoCamera(type), m_name(name)
    {
    }
    // Taken out of the manager before the object goes, so that a camera on a test's stack leaves
    // no dangling pointer in the repository.
    ~CountingCamera() override { KoCameraManager::Remove(this); }

    void Reset() override {}
    uint32_t GetInstanceName() const override { return m_name; }
    const char* GetBrachName() override { return branch; }
    void Update(unsigned int view) override
    {
        ++updates;
        lastView = view;
    }
    void Clean() override { ++cleans; }

    // Not owned: a test points it at text that must outlive the camera's use. It is null until
    // then.
    const char* branch = nullptr;
    int updates = 0;
    int cleans = 0;
    unsigned int lastView = 0;

private:
    uint32_t m_name;
};

// Both managers as the program starts: no views, no cameras registered, the
// free camera off and its inputs cleared, a 4:3 display of 640 x 480 on a
// chip just set up, no game services; the debug channels quiet.
class CameraManagerTest : public ::testing::Test {
protected:
    // The mask is saved in the initialiser, before the body silences the channels; the destructor
    // restores it.
    CameraManagerTest() : m_savedTTY(g_activeTTYOutputTypes)
    {
        g_activeTTYOutputTypes = 0;
        GXInit(m_fifo, sizeof m_fifo);
        // A copy of the library's mode with its size changed, so the shared constant stays as it
        // is. 640 over 480 gives the 4:3 shape.
        GXRenderModeObj mode = GXNtsc480IntDf;
        mode.fbWidth = 640;
        mode.efbHeight = 480;
        WiiRenderMode::SetWiiRenderMode(mode);
        SetCameraHooks({}); // a race's camera manager may have left its own
        Clear();
    }
    ~CameraManagerTest() override
    {
        Clear();
        g_activeTTYOutputTypes = m_savedTTY;
        SetCameraHooks({});
        CameraGameServices::Set(nullptr);
        // The script variable and the pointer to it go together, so the next test neither finds
        // the old global nor reads through a stale pointer.
        if (KoGlobalRenderState::ms_pIsWidescreen != nullptr)
            VrnScriptVM::RemoveGlobalVariable(Hash("IsWidescreen"));
        KoGlobalRenderState::ms_pIsWidescreen = nullptr;
    }

    // Empties the views first, then the repository, then the race cameras' own state. It also runs
    // before a test has made any race cameras, hence the null checks on them.
    static void Clear()
    {
        for (uint32_t v = 0; v < KoCameraManager::kMaxViews; ++v) {
            KoCameraManager::ms_Cameras[v] = nullptr;
            KoCameraManager::ms_Viewports[v] = nullptr;
        }
        KoCameraManager::ms_uNumViews = 0;
        KoCameraManager::ms_CurrentView = 0;
        KoCameraManager::ms_pCameraOverride = nullptr;
        KoCameraManager::ms_bFreeCamActive = false;
        KoCameraManager::m_pSavedCamera = nullptr;
        KoCameraManager::ms_bForceAspectRatio = false;
        // Ends because Remove takes the first camera out of the repository, so GetFirst gives
        // another each time until none is left.
        while (KoCamera* camera = KoCameraManager::ms_CameraRepository.GetFirst())
            KoCameraManager::Remove(camera);
        for (uint32_t v = 0; v < BKTCameraManager::kMaxViews; ++v) {
            // The manager's cameras outlive a test: they forget its racers.
            if (RacerCamera* chase = BKTCameraManager::ms_pRacerCameras[v]; chase != nullptr) {
                chase->SetTarget(nullptr);
                chase->m_uLookDirection = RacerCamera::kLookForward;
                chase->m_currentCameraSet = 0;
            }
            if (RacerViewerCamera* viewer = BKTCameraManager::ms_pViewerCameras[v]; viewer != nullptr)
                viewer->SetTarget(nullptr);
            for (TrackCamera* track : {BKTCameraManager::ms_pTrackCameras[v], BKTCameraManager::ms_pResultsTrackCamera[v]})
                if (track != nullptr)
                    track->SetTarget(nullptr);
            BKTCameraManager::ms_pRacers[v] = nullptr;
            BKTCameraManager::ms_pInitialRacer[v] = nullptr;
            BKTCameraManager::ms_uRacerSelectedCameraId[v] = BKTCameraManager::kTrackCamera;
        }
        // Lets go of the shots, which belong to a forest that may be unlinked.
        if (BKTCameraManager::ms_pFlybyCamera != nullptr)
            BKTCameraManager::ms_pFlybyCamera->Cleanup();
        BKTCameraManager::ms_uNumPlayers = 0;
        BKTCameraManager::ms_uiDPadLockFlags = 0;
        // Starts at 1, unlike the counters and flags around it.
        BKTCameraManager::mCameraSpeedToggle = 1;
        g_FreeCam.Reset();
    }

    static void SetWidescreen(bool on) { KoGlobalRenderState::SetWidescreen(on); }

private:
    uint32_t m_savedTTY;
    // The graphics library needs a 32-byte aligned buffer for its command queue. It is a member so
    // that it lasts as long as the test that draws through it.
    alignas(32) uint8_t m_fifo[64 * 1024];
};
