/*
 * Keeps samples in a fixed ring, each linked to the one stored before it, and classifies a shake
 * by the spread between the lowest and highest value on each axis. Add moves the head that
 * GetMotionCurrentStuntType walks back from.
 */
#include "control/StuntHistory.h"

#include <algorithm>
#include <cmath>

void StuntHistory::Add(float x, float y, float z)
{
    Data& entry = m_DataPool[m_uNextToTake];
    // Once the pool has wrapped the chain loops back on itself, but a walk
    // never goes further than the window, well inside the pool.
    entry.pPrev = pHead;
    entry.x = x;
    entry.y = y;
    entry.z = z;
    pHead = &entry;
    m_uNextToTake = (m_uNextToTake + 1) % kPoolSize;
}

StuntHistory::EStuntType StuntHistory::GetMotionCurrentStuntType() const
{
    // The bounds start inverted, so with no samples the three ranges are equal and negative and no
    // test passes.
    float minX = 20.0f, minY = 20.0f, minZ = 20.0f;
    float maxX = -20.0f, maxY = -20.0f, maxZ = -20.0f;
    int taken = 0;
    for (const Data* d = pHead; d != nullptr && taken < kWindow; d = d->pPrev, ++taken) {
        minX = std::min(minX, d->x);
        maxX = std::max(maxX, d->x);
        minY = std::min(minY, d->y);
        maxY = std::max(maxY, d->y);
        minZ = std::min(minZ, d->z);
        maxZ = std::max(maxZ, d->z);
    }
    const float rx = maxX - minX, ry = maxY - minY, rz = maxZ - minZ;
    // The lead must exceed 40% of the largest range: 10 against 5 passes, 10 against 7 does not.
    if (rz > ry && rz > rx && rz > 5.0f && rz - std::max(rx, ry) > 0.4f * rz)
        return kSTUNT_1;
    if (ry > rz && ry > rx && ry > 5.0f && ry - std::max(rx, rz) > 0.4f * ry)
        return kSTUNT_2;
    if (rx > ry && rz > ry && rx > 2.8f && std::fabs(rx - rz) < 2.5f && ry < 0.4f * rx)
        return kSTUNT_3;
    return kSTUNT_NONE;
}
