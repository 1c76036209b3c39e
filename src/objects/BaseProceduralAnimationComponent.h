#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

class BKTDynamicObject;

// A piece of racer code that moves branches of a dynamic object itself
// (wheels, suspension, a turning head). Its owner attaches it to the object
// and owns it; the object calls it while preparing.
class BaseProceduralAnimationComponent {
public:
    virtual ~BaseProceduralAnimationComponent() = default;
    virtual void Setup(BKTDynamicObject* object, void* setupData) = 0;
    virtual void Reset() = 0;
    virtual void Update() = 0;
    // Sets the object's procedural matrices for this frame (`fraction` of the
    // way from the previous logic step to the latest).
    virtual void PrepareForRendering(const KoFloatInVec& fraction) = 0;
    virtual uint32_t GetType() const = 0;
};
