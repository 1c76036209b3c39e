#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "track/vis/VisData.h"

class KoCamera;
class KoInstanceAnimator;
class KoRenderInstance;
struct KoRenderForest;
struct KoRenderTree;

// The track's render instances and what the visibility data lets each view
// see of them. The space the cameras occupy is covered by camera volumes;
// per volume the data list the static and sky-dome instances with the
// primitives to draw, the animated trees and the item volumes seen from
// it. The manager finds each view's camera volume (starting from the one
// found last), prepares only the animated instances some view sees, draws
// the current view's lists and answers which item volume holds a point.
// Without data it draws and prepares everything and its searches give -1.
// One global instance, g_VisManager; the circuit creates its instances.
class VisManager {
public:
    struct CameraCache_t {
        KoCamera* m_pCamera = nullptr; // null: a free entry
        uint32_t m_value = 0;          // the camera volume found last
        uint32_t m_decay = 0;          // frames left before the entry goes
    };
    // Entries 0 to 7 belong to one camera each; every other camera shares
    // the last.
    static constexpr uint32_t kCameraCacheSize = 9;
    static constexpr uint32_t kSharedCacheEntry = 8;
    static constexpr uint32_t kCacheDecayFrames = 10;

    VisManager() = default;
    ~VisManager();
    VisManager(const VisManager&) = delete;
    VisManager& operator=(const VisManager&) = delete;

    // A checked chunk (VisDataLoader) becomes the manager's data; one with
    // no trees is forgotten at once. The item manager gets one list per
    // item volume.
    void Link(const VisData_t* data, uint32_t size);
    // Forgets `data` if it is the manager's and drops the item lists.
    void Unlink(const VisData_t* data);
    const VisData_t* GetData() const { return m_pData; }
    uint32_t GetDataSize() const { return m_dataSize; }

    // Instances of the forest's trees (those the data name, in their order,
    // or every tree of every group without data) and animators playing
    // "Auto" on the animated and always-drawn ones. Data whose primitive
    // lists do not fit the trees are dropped here, with a message.
    void CreateInstances(const KoRenderForest& forest);
    void DestroyInstances();
    // Per logic step: every animator's step.
    void UpdateInstances();
    // Per frame: ages the camera cache and prepares the animators that some
    // view can see (every one without data).
    void PrepareForRendering(const KoFloatInVec& interpolation, float frameTime);
    // Draws the current view's visible instances.
    void RenderInstances();
    // Draws the listed instances and primitives of camera volume `volume`
    // (-1: block 0), then every always-drawn instance.
    void RenderVisibleInstances(int32_t volume);
    void RenderSkydome();

    // The camera's volume, or -1; the developer overrides apply.
    int32_t FindCameraVolume(KoCamera* camera);
    // The item volume holding `position`, searched outward from `start`;
    // -1 without one or without data.
    int32_t FindItemVolume(const KoVector3& position, int32_t start) const;
    // The item volume whose centre is nearest; -1 without data, 0 with no
    // volumes.
    int32_t FindNearestItemVolume(const KoVector3& position) const;
    // Whether `index` lies in a visible run of `runs`; past the last run
    // everything is visible.
    static bool IsVisible(uint32_t index, const BEU16* runs);
    // The item-volume runs seen from camera volume `volume` (-1: from
    // outside every volume); null without data.
    const BEU16* GetItemVolumeRuns(int32_t volume) const;
    // The sphere (centre, radius) round item volume `volume`'s box; a zero
    // sphere without data or past the volumes.
    KoVector4 GetItemVolumeSphere(int32_t volume) const;

    // Draws the current instance's listed primitives from `list` (its
    // record after the instance delta) and returns where the next record
    // starts.
    const BEU16* RenderPVSInstance(const BEU16* list, uint32_t instance);

    // Developer views: the current camera's visible instances with the
    // camera volumes, the current one and the item volumes outlined.
    void DebugRender();
    static void RenderOBB(const Volume_t& volume, uint32_t colour);

    uint32_t GetInstanceQty() const { return m_instanceQty; }
    KoRenderInstance* GetInstance(uint32_t index) const { return m_pInstances[index]; }
    uint32_t GetAnimatorQty() const { return m_animatorQty; }
    KoInstanceAnimator& GetAnimator(uint32_t index) const;
    const CameraCache_t& GetCameraCache(uint32_t entry) const { return m_cameraCache[entry]; }

    // Developer switches.
    static bool dbgShowOutOfVolumeWarning;
    static bool dbgLockPVSVolume;
    static bool dbgRenderVisVolumes;
    static bool dbgRenderVisRenderCubes;
    static bool dbgRenderItemVolumes;
    static bool dbgHideStaticGeometry;
    static bool dbgHideSkydomeGeometry;
    static bool dbgHideAnimatedGeometry;
    static bool dbgHideNonCulledGeometry;
    static bool dbgPrepareAllAnimators;
    static bool dbgDrawAffectingLights;
    static int32_t dbgDebugVolumeIndex; // the last camera volume, or the locked one
    static uint32_t dbgAnimatorsUpdated;
    static uint32_t dbgLogItemsPrepared;
    static uint32_t dbgLogItemsRendered;
    static int32_t dbgDistanceItemsVolume;
    static float dbgItemsVolumeDistance;

private:
    uint32_t Static() const { return m_pData->m_staticTreeQty; }
    uint32_t Skydome() const { return m_pData->m_skydomeTreeQty; }
    uint32_t Animated() const { return m_pData->m_animatedTreeQty; }
    uint32_t Total() const { return m_pData->m_totalTreeQty; }
    const uint8_t* Base() const { return reinterpret_cast<const uint8_t*>(m_pData); }
    const Volume_t* Volumes(const VisVolumes_t& volumes) const;
    // List `entry` of camera volume `volume`'s block.
    const BEU16* List(int32_t volume, VisList::Entry entry) const;
    // The volume holding `position`: start, start - 1, start + 1, ... each
    // once (indices modulo the count); -1 without one.
    static int32_t Search(const Volume_t* volumes, uint32_t count, const KoVector3& position, int32_t start);
    static int32_t ApplyDebugOverrides(int32_t volume);
    // Whether the data and instances can be drawn from the lists.
    bool DrawsFromLists() const { return m_pData != nullptr && m_bListsFitTrees; }
    // The static and sky-dome lists walked against the instances' trees.
    bool ListsFitTrees() const;
    void AgeCameraCache();
    void PrepareAnimator(uint32_t index, const KoFloatInVec& interpolation, float frameTime, bool paused);
    void RenderInstanceRange(uint32_t from, uint32_t to);
    // Says on the graphics channel where a camera has left every camera
    // volume, once until it stands in one again.
    void NoteCameraOutside(const KoCamera* camera, bool outside);
    void RenderList(const BEU16* list, uint32_t firstInstance);
    void ForgetData();

    const VisData_t* m_pData = nullptr;
    uint32_t m_instanceQty = 0;
    KoRenderInstance** m_pInstances = nullptr; // owned; null entries: a tree the forest lacks
    uint32_t m_animatorQty = 0;
    KoInstanceAnimator* m_pAnimators = nullptr; // owned
    CameraCache_t m_cameraCache[kCameraCacheSize];
    const KoCamera* m_apReportedOutside[kCameraCacheSize] = {}; // cameras said to be outside every volume
    const VisData_t* m_pLinked = nullptr; // the chunk that made the item lists
    uint32_t m_dataSize = 0;
    bool m_bListsFitTrees = false;
};

extern VisManager g_VisManager;
