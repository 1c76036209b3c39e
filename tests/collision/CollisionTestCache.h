/*
 * Readies the shape cache for each collision test, counts the slots taken from it, and offers a
 * translation matrix and a vector comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include "collision/narrowphase/EmCollisionCache.h"

// Shapes take their box slots from the program's cache, made as start-up
// makes it.
class CollisionTest : public ::testing::Test {
protected:
    // Done in the constructor rather than SetUp, since a derived fixture may hold shapes as
    // members and those are built right after this.
    CollisionTest()
    {
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
    }

    static EmCollisionCache& Cache() { return *EmCollisionCache::ms_pInstance; }
    static uint32_t SlotsInUse() { return Cache().GetNumSlots() - Cache().GetNumFree(); }
};

inline KoMatrix44 Translation(float x, float y, float z)
{
    KoMatrix44 m;
    m.SetToTranslation(KoVector3(x, y, z));
    return m;
}

#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tolerance) \
    do {                                                \
        const KoVector3 value_ = (actual);              \
        EXPECT_NEAR(value_.x, (ex), (tolerance));       \
        EXPECT_NEAR(value_.y, (ey), (tolerance));       \
        EXPECT_NEAR(value_.z, (ez), (tolerance));       \
    } while (0)
