#include <gtest/gtest.h>

#include <cmath>

#include "foundation/maths/KoMatrix44.h"
#include "racer/presentation/LookAtSolver.h"

namespace {

// A neck at (1, 2, 3) in a frame turned a quarter about Y (its +Z looks
// along world +X), with a rest rotation of its own.
struct LookAtNeck {
    LookAtNeck()
    {
        bone.SetToYRotation(1.5707964f);
        bone.SetRowW(KoVector4(1.0f, 2.0f, 3.0f, 1.0f));
        base = KoMatrix44Constants::g_IDENTITY;
        inverse = base;
    }
    // Yaw and pitch after `frames` solves toward `target` (none: null).
    LookAtSolver::LookAtDescriptor Solve(const KoVector3* target, int frames = 1)
    {
        LookAtSolver::LookAtDescriptor d{bone, KoVector3(0.0f, 0.0f, 1.0f), KoFloatInVec(1.0f), target, {}, &base,
                                         &inverse};
        for (int i = 0; i < frames; ++i)
            EXPECT_TRUE(LookAtSolver::SolveBoneOrientationForGoal(d, yaw, pitch));
        return d;
    }
    KoMatrix44 bone, base, inverse;
    KoFloatInVec yaw{0.0f}, pitch{0.0f};
};

TEST(LookAtSolver, GoalsAreClampedAndChasedByAnEighth)
{
    struct Case {
        const char* what;
        KoVector3 target;
        float yaw, pitch; // the goals
    };
    const Case cases[] = {
        {"ahead", KoVector3(11.0f, 2.0f, 3.0f), 0.0f, 0.0f},
        {"above", KoVector3(1.0f, 12.0f, 3.0f), 0.0f, 0.75f},
        // The bone's +X is world -Z.
        {"towards the bone's +X", KoVector3(11.0f, 2.0f, 3.0f - 5.0f), std::atan2(5.0f, 10.0f), 0.0f},
        {"behind, towards +X", KoVector3(-9.0f, 2.0f, 2.0f), 1.2f, 0.0f},
        {"behind, towards -X", KoVector3(-9.0f, 2.0f, 4.0f), -1.2f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookAtNeck neck;
        neck.Solve(&c.target);
        EXPECT_NEAR(neck.yaw.v, c.yaw / 8.0f, 1e-4f);
        EXPECT_NEAR(neck.pitch.v, c.pitch / 8.0f, 1e-4f);
        neck.Solve(&c.target, 200);
        EXPECT_NEAR(neck.yaw.v, c.yaw, 1e-3f);
        EXPECT_NEAR(neck.pitch.v, c.pitch, 1e-3f);
    }
}

TEST(LookAtSolver, TheTurnedBoneKeepsItsPlaceAndFacesTheTarget)
{
    LookAtNeck neck;
    const KoVector3 target(11.0f, 2.0f, -7.0f); // 45 degrees towards the bone's +X
    const LookAtSolver::LookAtDescriptor d = neck.Solve(&target, 400);
    EXPECT_EQ(d.ResultBoneWS.GetRowW().x, 1.0f);
    EXPECT_EQ(d.ResultBoneWS.GetRowW().z, 3.0f);
    // The turned +Z row points at the target.
    const KoVector4& forward = d.ResultBoneWS.GetRowZ();
    const float inv = 1.0f / std::sqrt(200.0f);
    EXPECT_NEAR(forward.x, 10.0f * inv, 2e-3f);
    EXPECT_NEAR(forward.z, -10.0f * inv, 2e-3f);

    // Without a target the head comes back by an eighth a frame.
    const float before = neck.yaw.v;
    neck.Solve(nullptr);
    EXPECT_NEAR(neck.yaw.v, before * 7.0f / 8.0f, 1e-5f);
}

TEST(LookAtSolver, ASingularBoneFrameIsLeftAlone)
{
    LookAtNeck neck;
    neck.bone.SetRowY(KoVector4(0.0f, 0.0f, 0.0f, 0.0f));
    neck.yaw = 0.5f;
    const KoVector3 target(0.0f, 0.0f, 10.0f);
    const LookAtSolver::LookAtDescriptor d = neck.Solve(&target);
    EXPECT_EQ(neck.yaw.v, 0.5f);
    EXPECT_EQ(d.ResultBoneWS.GetRowY().y, 0.0f);
}

} // namespace
