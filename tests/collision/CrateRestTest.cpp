// A crate dropped on a flat mesh, level, tilted and on an edge: it comes to
// rest, falls asleep lying on the plane and stays there, the same on every
// run.
#include <gtest/gtest.h>

#include <vector>

#include "../framework/GameTimeScope.h"
#include "CollisionMeshFixture.h"
#include "CrateDrop.h"

namespace {

class CrateRest : public CollisionMeshTest {
protected:
    CrateRest() : m_file({Payload(Grid("plane.CollisionData", 20))}) {}

    GameTimeScope m_time;
    LinkedMeshFile m_file;
};

TEST_F(CrateRest, ACrateDroppedOnAPlaneComesToRestOnIt)
{
    ASSERT_NE(LinkedMeshFile::Find("plane.CollisionData"), nullptr);
    const struct {
        const char* how;
        KoQuaternion rotation;
        float height; // of its centre above the plane, released
    } drops[] = {
        {"level", KoQuaternionConstants::g_IDENTITY, 0.5f},
        {"level, just above", KoQuaternionConstants::g_IDENTITY, 0.508f},
        {"tilted", Turn(KoVector3(0.8f, 0.0f, -0.6f), 0.35f), 2.5f},
        {"on an edge", Turn(KoVector3(1.0f, 0.0f, 0.0f), 0.785398f), 2.5f},
        {"on a corner", Turn(KoVector3(0.57735f, 0.0f, 0.816497f), 0.955317f), 2.5f},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.how);
        const std::vector<CrateState> run = DropCrate("Plane", KoVector3(10, drop.height, 10), drop.rotation, 1500);
        ExpectComesToRest(run);
        EXPECT_TRUE(DropCrate("Plane", KoVector3(10, drop.height, 10), drop.rotation, 1500) == run);
    }
}

} // namespace
