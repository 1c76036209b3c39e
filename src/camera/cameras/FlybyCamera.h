#pragma once

#include <cstdint>

#include "engine/camera/KoCamera.h"

class BKTDynamicObject;
class KoCameraInstance;
namespace Viff::NavData {
struct NavRacingLine;
}
struct KoRenderForest;
struct KoTreeGroup;

// The camera of the track intro and of the screens behind the results. With
// a tree group of authored shots in "cameras.Forest" it plays them one after
// another, each once from its first frame: shots numbered 1, 2 and 3 first,
// the others in an order drawn at Setup, then round again. Without shots it
// flies a lap of the first racing line in 20 seconds. Every change of shot
// is announced to the front end ("INTRO_CAMERA_SWITCHED" to "hud").
class FlybyCamera : public KoCamera {
public:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr uint32_t kUnshuffled = 3; // shots that keep their place
    static constexpr float kLapSeconds = 20.0f;

    FlybyCamera();
    ~FlybyCamera() override;

    // Builds the shot list from group `groupName` of "cameras.Forest"; the
    // forest hash is not used. No forest: nothing changes. No group, or a
    // group without cameras: track flight.
    void Setup(unsigned long forestHash, const char* groupName);
    // Starts over: true with the first shot in view 0, false with the
    // track flight in view 0.
    bool Activate();
    // One logic step while active; false on the step the shot changed.
    bool TickLogic();
    // Destroys the shots; inactive.
    void Cleanup();

    void Reset() override;
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int view) override;
    // Put into a view: the developer window lets go of its shots.
    void Clean() override;
    void PrepareForRendering(const KoFloatInVec& fraction) override;

    // Puts the shot of `slot` on screen from its first frame.
    void ShowShot(uint32_t slot);
    // The name of the branch the shot of `slot` (which holds one) follows.
    const char* ShotName(uint32_t slot) const;

    KoVector3 m_vOldPosition;
    KoVector3 m_vOldTarget;
    KoVector3 m_vTrailingTarget;
    KoVector3 m_vTrailingPosition;
    float m_NavSegmentIdx = 0.0f; // whole part the segment, fraction the way through
    float m_NavSegmentIncrement = 0.0f; // segments per logic step
    const Viff::NavData::NavRacingLine* m_pNavRacingLine = nullptr;
    uint32_t m_uNumCameraSwitches = 0;
    uint32_t* m_CameraOrder = nullptr; // per position the slot, kNoSlot for an empty one
    uint32_t m_nCurrentCameraIdx = 0;
    uint32_t m_nCurrentCamera = kNoSlot;
    uint32_t m_nTracksideCameras = 0; // 0: track flight
    BKTDynamicObject** m_pTracksideObjects = nullptr;
    KoCameraInstance** m_pTracksideCameras = nullptr;
    bool m_bActive = false;
    bool m_bUseInterpolation = false;
    KoVector3 m_vInterpolatedPosition;

    // The developer window's camera and its lock on a picked shot.
    static FlybyCamera* spFlybeCameraMangager;
    static bool sbLockCamera;

private:
    void BuildShots(const KoRenderForest& forest, const KoTreeGroup& group);
    void Shuffle();
    // The first position whose slot holds a shot (0 when none).
    void SelectFirstShot();
    // The next position holding a shot, cyclically; stays when none other.
    void AdvanceShot();
    bool TickShot();
    void AnnounceShotChange();
    void UpdateFlight();
    // The developer window's buttons for this camera's shots.
    void RegisterWithDebugMenu();
};

// The developer window's side of the fly-by camera. The developer tools set
// the hooks at start-up; without them there is no window.
struct FlybyCameraDebugHooks {
    // The window exists.
    bool (*windowExists)() = nullptr;
    // Removes the buttons with `id`.
    void (*removeButtons)(uint32_t id) = nullptr;
    // Adds a button with `id` whose press calls SelectCamera with `slot` as
    // its first argument; column 0 left, 1 right.
    void (*addButton)(uint32_t id, const char* label, uintptr_t slot, uint32_t column) = nullptr;
};

class FlybyCameraDebugMenu {
public:
    static constexpr uint32_t kButtonId = 0x8514;
    using Hooks = FlybyCameraDebugHooks;
    static void SetHooks(const Hooks& hooks) { ms_Hooks = hooks; }
    static const Hooks& GetHooks() { return ms_Hooks; }
    static bool WindowExists() { return ms_Hooks.windowExists != nullptr && ms_Hooks.windowExists(); }

    // A button press: `slot` the shot's slot as a pointer-sized integer
    // (kNoSlot for "Return Control"); the widget is not used.
    static void SelectCamera(void* slot, void* widget);

private:
    static inline Hooks ms_Hooks{};
};
