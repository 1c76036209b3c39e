#pragma once

#include <cstdint>

#include "racer/services/RacerServiceSlot.h"

// What a racer asks of the developer tools above it: the debug menu and the
// car viewer. The tools install one implementation at start-up; until then,
// and for every question an implementation does not override, the answers
// here stand: no menu shown, no viewer.
class RacerToolServices : public RacerServiceSlot<RacerToolServices> {
public:
    virtual ~RacerToolServices() = default;

    virtual bool IsDebugMenuShown() const { return false; }
    // The application allows developer functions (debug menu input, the
    // cameras' racer jumps).
    virtual bool IsDebugFunctionalityAllowed() const { return false; }
    virtual void ShowDebugMenu(bool) {}
    // The approval viewer plays the shown racer's animations.
    virtual void ApprovalViewerShowAnimations(int32_t) {}

    // The car viewer's switches, as the racers, items, cameras and race
    // read them; all off without a viewer. First its look-at test, in which
    // the drivers' heads follow a circling target.
    virtual bool IsCarViewerTestingLookAt() const { return false; }
    // The model shown on its own (0: the whole racer).
    virtual uint32_t GetCarViewerViewModels() const { return 0; }
    // The viewer has just given the racer a gadget this tick.
    virtual bool HasCarViewerJustReceivedItem() const { return false; }
    // The viewer camera's fixed view: 0 the free orbit, 1 to 6 a fixed angle.
    virtual uint32_t GetCarViewerOrthogonalView() const { return 0; }
    // The race enables its cameras while the viewer is active.
    virtual void SelectViewerCamera() {}
};
