#pragma once

#include <cstdint>
#include <random>

#include "devtools/viewers/IStateObject.h"
#include "devtools/viewers/PreviewLink.h"
#include "engine/tree/KoPrimCollector.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "scripthost/natives/CarViewerLink.h"

class BKTObjectFactory;
class KoRenderInstance;
class Racer;
class RacerRenderComponent;
struct EmCollisionRayCastResult;

// The car viewer: one racer (the local racer of view 0) on an endless road
// of nine tiles under a sky dome, all from "Resource/Tracks/ViewerEnvironment.zif".
// The road shows the chosen surface; the scripts drive the rest (view
// models, show animations, reactions, gadgets, ghosts, effects reload, a
// blinking material) through the car-viewer natives, and the model tool on
// the developer's PC may send a preview forest over the link. One viewer at
// a time, reachable as s_pInstance.
class CarViewerState final : public IStateObject, public CarViewerLink {
public:
    enum mode_t : uint32_t { kInit = 0, kLoading = 1, kViewer = 2 };

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kNumRoadTiles = 9;
    static constexpr float kRoadTileLength = 40.0f;
    static constexpr float kRoadSideOffset = 3.5f;

    // Draws a primitive of the highlighted material only every other frame.
    class CarViewerPrimCollector final : public IPrimCollector {
    public:
        explicit CarViewerPrimCollector(const CarViewerState& viewer) : IPrimCollector(0), m_viewer(viewer) {}
        bool AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world) override;
        bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return true; }
        bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return false; }

    private:
        const CarViewerState& m_viewer;
    };

    // Over the --preview-link transport unless given one; owns it.
    explicit CarViewerState(VrnScriptVMDebugTransport* transport = NewPreviewTransport());
    ~CarViewerState() override;
    CarViewerState(const CarViewerState&) = delete;
    CarViewerState& operator=(const CarViewerState&) = delete;

    void OnEnter() override;
    int OnUpdate() override { return 0; } // the application calls UpdateLogic
    void OnRender() override {}
    void OnRenderShadows() override {}
    void OnExit() override;

    // Called by the application while the race manager's viewer flag is set.
    void UpdateLogic();
    void PrepareForRendering(const KoFloatInVec& fraction);
    void Render();
    void StartPrimCollector();
    // The environment map's geometry: sky dome and road of the viewer.
    static void RenderEnvironment();
    // The viewer's ground, the plane y = 0, for wheel and item rays.
    static bool DoRayCheck(const KoVector3& origin, const KoVector3& direction, const KoFloatInVec& length,
                           EmCollisionRayCastResult* result);
    static void SelectViewerCamera();

    // The script operations.
    CarViewerFlags& Flags() override { return m_flags; }
    void SetSurfaceType(uint32_t surfaceNameHash) override;
    void ShowAnimation(uint32_t animation) override;
    void ShowPreviewAnimation(uint32_t animation) override;
    void SetHUDHidden(bool hidden) override;
    void SetAnimatingCamera(bool animating) override;
    void ShowGhost(uint32_t setupHash) override;
    void ReloadFX() override;
    bool IsReloading(const char* path) const override;
    void ShowPiP(uint32_t pip) override { m_uPipEmotion = pip; }
    void SetUseRevengeVehicle(bool use) override;
    void SetViewModels(uint32_t model) override;
    void ReceiveItem(const char* item) override;
    void ApprovalViewerShowAnimations(uint32_t command) override;
    const char* GetShowingReactionName() const override;
    const char* ApprovalViewerGetShowingAnimationName() const override;
    BKTDynamicObject* GetPreviewDynamicInstance() const override;

    // The reaction after (or before) `reaction` in the preview's cycle; a
    // reaction outside the cycle stays.
    static uint32_t StepReaction(uint32_t reaction, bool forward);
    // The gadget an item name gives, or 0 for none.
    static uint32_t GadgetForItem(const char* item);
    // Road tile `tile`'s placement: turned by `rotation`, beside the vehicle
    // at `vehicle`, scrolled back by `distance` (repeating every tile).
    static KoMatrix44 RoadTileMatrix(const KoMatrix44& rotation, const KoVector3& vehicle, float distance,
                                     uint32_t tile);

    static CarViewerState* s_pInstance;

    mode_t m_eMode = kInit;
    uint32_t m_uSurfaceType = kNone;
    uint32_t m_uSurfaceTypeIndex = kNone;
    uint32_t m_uShowingReactionsTypeHash;
    bool m_bShowDebugData = false;
    bool m_bHUDHidden = true;
    bool m_bReloadingFX = false;
    bool m_bJustReceivedItem = false;
    CarViewerFlags m_flags; // the settings the scripts write directly
    KoMatrix44 m_mSkyDomeMatrix = KoMatrix44Constants::g_IDENTITY;
    KoFloatInVec m_fEnvironmentDist{0.0f};
    KoFloatInVec m_fOldEnvironmentDist{0.0f};
    BKTObjectFactory* m_pSkydome = nullptr;
    BKTObjectFactory* m_pEnvironment[kNumRoadTiles] = {};
    KoRenderInstance* m_pVehicleLightInstances = nullptr;
    PreviewForest* m_pPreviewForest = nullptr;
    CarViewerPrimCollector* m_pPrimCollector = nullptr;
    char m_sHighlightMaterial[256] = "";
    uint32_t m_uHighlightCount = 0;
    uint32_t m_uPipEmotion = kNone;
    int32_t m_iShowAnimation = -1;

private:
    void LoadEnvironment();
    void UpdateViewer();
    void SynchroniseAnimations(RacerRenderComponent* render);
    void StepViewModels(Racer& racer);
    void StepReactions(Racer& racer);
    void TryReceiveNetData();
    void ReleasePreviewForest();
    void ShowCurrentApprovalAnimation();
    void ShowRoadSurface(KoRenderInstance& instance) const;
    void RenderEnvironmentNow() const;

    VrnScriptVMDebugTransport* m_pTransport; // null without --preview-link
    PreviewLink m_link;
    bool m_bLinkStarted = false;
    std::minstd_rand m_nameColours; // the target name's flicker, apart from the game's draws
};
