#pragma once

#include "foundation/maths/KoFloatInVec.h"

// Game code that poses branches of a dynamic object itself each drawn
// frame (a head turning to look), switched on and off by its users.
class AnimationController {
public:
    virtual ~AnimationController() = default;
    virtual void PrepareForRendering(const KoFloatInVec& t) = 0;

    bool m_bEnabled = true;
};
