/*
 * Keeps named points attached to a moving object. The setters only store the new pose and raise a
 * flag; Update does the work, so until it runs GetNewPosition still returns the earlier positions.
 */
#include "audio/al0/XoAL0_3DLocalTransforms.h"

uint32_t XoAL0_3DLocalTransforms::Update(uint32_t /*elapsedMs*/)
{
    if (!m_PositionChanged)
        return 0;
    // The operand order matters: the default top (0,1,0) and front (0,0,1) give right (1,0,0),
    // while swapping them would mirror the points.
    const XoVector3 right = Cross(m_TopOrientation, m_FrontOrientation);
    for (sPosition* p = m_Positions.GetFirst(); p != nullptr; p = m_Positions.GetNext())
        p->curPos = XoLocalToWorld(m_Position, right, m_TopOrientation, m_FrontOrientation, p->offset);
    m_PositionChanged = false;
    return 0;
}

uint32_t XoAL0_3DLocalTransforms::SetPosition(const XoVector3& position, const XoVector3& velocity)
{
    m_Position = position;
    m_Velocity = velocity;
    m_PositionChanged = true;
    return 0;
}

uint32_t XoAL0_3DLocalTransforms::SetOrientation(const XoVector3& top, const XoVector3& front)
{
    m_TopOrientation = top;
    m_FrontOrientation = front;
    m_PositionChanged = true;
    return 0;
}

bool XoAL0_3DLocalTransforms::AddPosition(uint32_t nameHash, const XoVector3& offset)
{
    sPosition* entry = XoAL0_NewArray<sPosition>(1, XoAllocationPool_A, 4);
    if (entry == nullptr)
        return false;
    entry->name = nameHash;
    entry->offset = offset;
    if (m_Positions.Add(entry))
        return true;
    // The list did not take the entry, so it is released here.
    XoAL0_Release(entry);
    return false;
}

const XoVector3* XoAL0_3DLocalTransforms::GetNewPosition(uint32_t nameHash)
{
    // The first match wins. The pointer returned leads into the entry itself, so later updates
    // change what it reads.
    for (sPosition* p = m_Positions.GetFirst(); p != nullptr; p = m_Positions.GetNext())
        if (p->name == nameHash)
            return &p->curPos;
    return nullptr;
}
