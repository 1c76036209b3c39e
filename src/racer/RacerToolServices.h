#pragma once

#include <cstdint>

#include "racer/RacerServiceSlot.h"

// What a racer asks of the developer tools above it: the debug menu and the
// car viewer. The tools install one implementation at start-up; until then,
// and for every question an implementation does not override, the answers
// here stand: no menu shown, no viewer.
class RacerToolServices : public RacerServiceSlot<RacerToolServices> {
public:
    virtual ~RacerToolServices() = default;

    virtual bool IsDebugMenuShown() const { return false; }
    virtual void ShowDebugMenu(bool) {}
    // The approval viewer plays the shown racer's animations.
    virtual void ApprovalViewerShowAnimations(int32_t) {}
};
