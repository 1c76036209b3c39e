#pragma once

#include <cstdint>

class BKTDynamicObject;

// How the car viewer's natives reach the viewer, which lives with the
// developer tools above the script host: the tools set the viewer state
// while it exists, and the application the query of the debug menu. Until
// the state is set the viewer is not running, and every native gives its
// neutral result.

// The viewer's settings that the menu writes and reads directly.
struct CarViewerFlags {
    bool m_bMenuActive = false;
    bool m_bPreviewAttached = false;
    bool m_bRacerHidden = false;
    bool m_bOcclusionShadowShowing = false;
    bool m_bTestingLookAt = false;
    bool m_bShowGreyRoad = false;
    bool m_bShowingReactions = false;
    bool m_bEnvironmentHidden = false;
    bool m_bSynchronisingAnimation = false;
    bool m_bAnimatingCamera = false;
    bool m_bShowingAnimations = false;
    uint32_t m_uViewModels = 0; // 0 drive normally, 1 and up the model viewed
    uint32_t m_uOrthogonalView = 0;
    uint32_t m_uBlendShape = 0;
};

// The viewer's operations the menu asks for.
class CarViewerLink {
public:
    virtual ~CarViewerLink() = default;

    virtual CarViewerFlags& Flags() = 0;
    virtual void SetSurfaceType(uint32_t surfaceNameHash) = 0;
    virtual void ShowAnimation(uint32_t animation) = 0;
    virtual void ShowPreviewAnimation(uint32_t animation) = 0;
    virtual void SetHUDHidden(bool hidden) = 0;
    virtual void SetAnimatingCamera(bool animating) = 0;
    virtual void ShowGhost(uint32_t ghost) = 0;
    virtual void ReloadFX() = 0;
    virtual bool IsReloading(const char* path) const = 0;
    virtual void ShowPiP(uint32_t pip) = 0;
    virtual void SetUseRevengeVehicle(bool use) = 0;
    virtual void SetViewModels(uint32_t model) = 0;
    virtual void ReceiveItem(const char* item) = 0;
    virtual void ApprovalViewerShowAnimations(uint32_t command) = 0;
    // Text that stays while the viewer runs; null for none.
    virtual const char* GetShowingReactionName() const = 0;
    virtual const char* ApprovalViewerGetShowingAnimationName() const = 0;
    // The preview object; null for none.
    virtual BKTDynamicObject* GetPreviewDynamicInstance() const = 0;
};

// Null while no viewer exists.
void SetCarViewerLink(CarViewerLink* link);
CarViewerLink* GetCarViewerLink();

// Whether the debug menu or the debug interface is up.
void SetDebugMenuActiveQuery(bool (*query)());
