#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Object.h"
#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al0/XoVector3.h"

// Named sound points on one moving object: each has an offset in the
// object's frame (x right, y up, z forward); an update after the object moved
// or turned places them in the world.
class XoAL0_3DLocalTransforms : public XoAL0_Object {
public:
    struct sPosition {
        uint32_t name;
        XoVector3 offset;
        XoVector3 curPos;
    };

    XoAL0_3DLocalTransforms() = default;
    virtual ~XoAL0_3DLocalTransforms() = default;

    // Recomputes the world positions when the object moved or turned. 0.
    virtual uint32_t Update(uint32_t elapsedMs);
    // Both store and mark the points for the next update. 0.
    virtual uint32_t SetPosition(const XoVector3& position, const XoVector3& velocity);
    virtual uint32_t SetOrientation(const XoVector3& top, const XoVector3& front);
    virtual XoAL0_3DLocalTransforms* Duplicate(uint32_t /*instanceCount*/) { return nullptr; }
    virtual uint32_t InstanceChildren() { return 1; }

    // A new point (pool A) at a zero world position; false without memory.
    bool AddPosition(uint32_t nameHash, const XoVector3& offset);
    // The point's world position; null for an unknown name.
    const XoVector3* GetNewPosition(uint32_t nameHash);

protected:
    XoAL0_SimpleList<sPosition> m_Positions;
    bool m_PositionChanged = true;
    XoVector3 m_Position;
    XoVector3 m_Velocity; // kept for the derived components; the points do not move with it
    XoVector3 m_TopOrientation{0.0f, 1.0f, 0.0f};
    XoVector3 m_FrontOrientation{0.0f, 0.0f, 1.0f};
};
