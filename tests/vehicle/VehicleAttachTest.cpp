#include <gtest/gtest.h>

#include <cmath>

#include "VehicleFixture.h"

namespace {

using VehicleAttachTest = VehicleFixture;

// Items leave from the attach points: the drifting kart's front, centre and
// rear swing by half its drift angle, the user points stay fixed, and a
// backward shot faces against the kart.
TEST_F(VehicleAttachTest, AttachPointsSwingWithTheDriftAndFaceTheShot)
{
    setup->m_VehicleParams.avAttachPoints[kAmmoAttachRear] = KoVector3(0.0f, 0.5f, -1.0f);
    setup->m_VehicleParams.avAttachPoints[kAmmoAttachUser1] = KoVector3(0.0f, 0.5f, -1.0f);
    Vehicle& v = Make();
    v.m_mBaseTransform = KoMatrix44Constants::g_IDENTITY;
    v.m_mBaseTransform.GetRowW() = KoVector4(10.0f, 0.0f, 5.0f, 1.0f);
    v.m_fDriftAngle = 0.6f;
    v.m_vGroundNormal = KoVector3(0.0f, 2.0f, 0.0f);

    KoVector3 position, up, forward;
    KoQuaternion rotation;
    v.CalcAmmoAttachPoint(kAmmoAttachRear, kAmmoFireBackwardRacer, position, up, forward, rotation);
    EXPECT_NEAR(position.x, 10.0f - std::sin(0.3f), 2e-3f);
    EXPECT_NEAR(position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(position.z, 5.0f - std::cos(0.3f), 2e-3f);
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);

    v.CalcAmmoAttachPoint(kAmmoAttachUser1, kAmmoFireForwardGround, position, up, forward, rotation);
    EXPECT_NEAR(position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(position.z, 4.0f, 1e-5f);
    // Along the ground: the normal made unit, forward across the side axis.
    EXPECT_NEAR(up.y, 1.0f, 1e-3f);
    EXPECT_NEAR(forward.z, 1.0f, 1e-3f);
}

} // namespace
