/*
 * Drives the global hardware camera and checks what reaches the graphics chip, as recorded in
 * host_gx state: matrix slots, projection, viewport, scissor, fog and draws. A culling case sets
 * projection, view and then world matrix, derives clip planes from them and tests spheres or
 * boxes. Those planes lie in object space, so the last world matrix decides where they are.
 * Locking the view freezes the culling frustum while the live camera moves on. The camera is
 * shared by all cases, and the fixture resets the fog values and debug switches around them.
 */
#include "engine/camera/KoHWCamera.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "RenderStateFixture.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoIntersection.h"

namespace {

// A 90 degree view makes the half width at a given depth equal to that depth, since tan 45 = 1. A
// point at x = -20, z = -20 thus lies on the left plane.
constexpr float kHalfPi = 1.5707963f;

KoMatrix44 Perspective(float nearZ, float farZ)
{
    KoMatrix44 m;
    m.SetPerspective(kHalfPi, 1.0f, nearZ, farZ);
    return m;
}

KoMatrix44 Translation(float x, float y, float z)
{
    KoMatrix44 m;
    m.SetToTranslation(KoVector3(x, y, z));
    return m;
}

// A turn about y (exact, not from the lookup tables) then a move.
KoMatrix44 RigidTransform(float angle, float x, float y, float z)
{
    // Vectors are rows here, so the move sits in the fourth row and a product reads left to right:
    // world * view applies world first.
    const float c = std::cos(angle), s = std::sin(angle);
    return KoMatrix44(KoVector4(c, 0.0f, -s, 0.0f), KoVector4(0.0f, 1.0f, 0.0f, 0.0f), KoVector4(s, 0.0f, c, 0.0f),
                      KoVector4(x, y, z, 1.0f));
}

// Element (row, column) of the chip's form of an engine matrix.
float Hardware(const KoMatrix44& m, int row, int column)
{
    // The chip multiplies column vectors, so its form is the transpose: chip column 3 is the
    // engine's fourth row. For a move of (1, 2, 3), element (0, 3) is 1.
    const KoVector4 rows[4] = {m.GetRowX(), m.GetRowY(), m.GetRowZ(), m.GetRowW()};
    const KoVector4& r = rows[column];
    const float values[4] = {r.x, r.y, r.z, r.w};
    return values[row];
}

// Signed distance, positive inside, provided the plane has a unit normal pointing inwards. A far
// plane of (0, 0, 1, 100) gives 50 at z = -50 and 0 at z = -100.
float Distance(const KoVector4& plane, float x, float y, float z)
{
    return plane.x * x + plane.y * y + plane.z * z + plane.w;
}

class HWCameraTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        KoGlobalRenderState::ms_fFogStartDistance = 750.0f;
        KoGlobalRenderState::ms_fFogEndDistance = 1500.0f;
        KoGlobalRenderState::ms_fFogEndDensity = 0.0f;
        KoGlobalRenderState::ms_fFogRed = KoGlobalRenderState::ms_fFogGreen = KoGlobalRenderState::ms_fFogBlue = 0.5f;
    }
    void TearDown() override
    {
        KoHWCameraWii::ms_bLockViewEnabled = false;
        KoHWCameraWii::ms_bRenderViewVolumeEnabled = false;
        g_bKillAllFog = false;
    }

    // A camera at the origin looking down -z, seeing from 1 to 100.
    static void LookDownMinusZ(float farZ = 100.0f)
    {
        // The world matrix goes last, because the model-view is formed with the view already held
        // when it arrives.
        g_hwCamera.SetProjectionMatrix(Perspective(1.0f, farZ), false);
        g_hwCamera.SetViewMatrix(KoMatrix44Constants::IDENTITY());
        g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    }

    static KoClipPlanes Planes()
    {
        KoClipPlanes planes;
        // No camera is passed in: the planes come from the matrices last given to g_hwCamera, so
        // those must be set first.
        KoIntersection::UpdateClipPlanes(planes);
        return planes;
    }
};

TEST_F(HWCameraTest, WorldMatrixLoadsModelViewAndSpecularRotation)
{
    const KoMatrix44 view = RigidTransform(0.3f, 0.0f, -2.0f, -10.0f);
    const KoMatrix44 world = RigidTransform(-1.1f, 1.0f, 2.0f, 3.0f);
    g_hwCamera.SetViewMatrix(view);
    g_hwCamera.SetWorldMatrix(world);

    const KoMatrix44 modelView = world * view;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // GX_PNMTX0 takes the view alone and GX_PNMTX1 the model-view, so geometry already in
            // world space can be drawn through the first slot.
            EXPECT_NEAR(MatrixRow(GX_PNMTX0, r)[c], Hardware(view, r, c), 1e-5f) << r << c;
            EXPECT_NEAR(MatrixRow(GX_PNMTX1, r)[c], Hardware(modelView, r, c), 1e-5f) << r << c;
            // A rigid model-view turns normals by its own rotation.
            const float rotation = c < 3 ? Hardware(modelView, r, c) : 0.0f;
            // Normals need the inverse transpose, which for a rotation is the rotation itself. The
            // move must not touch a direction, so column 3 is zero.
            EXPECT_NEAR(MatrixRow(GX_TEXMTX9, r)[c], rotation, 1e-5f) << r << c;
        }
    }
    EXPECT_EQ(Chip().currentPosMatrix, GX_PNMTX0);
    EXPECT_TRUE(g_hwCamera.m_bMSWDirty);
}

// The model-view and its inverse are kept from one world matrix to the next
// when neither it nor the view changed: whatever came before, a world matrix
// must load exactly what it loads after a different one.
TEST_F(HWCameraTest, ARepeatedWorldMatrixLoadsWhatAFreshOneLoads)
{
    const KoMatrix44 view = RigidTransform(0.3f, 0.0f, -2.0f, -10.0f);
    const KoMatrix44 otherView = RigidTransform(-0.7f, 4.0f, 1.0f, -6.0f);
    const KoMatrix44 world = RigidTransform(-1.1f, 1.0f, 2.0f, 3.0f);
    const KoMatrix44 otherWorld = RigidTransform(0.9f, -3.0f, 0.5f, 7.0f);
    // What a world matrix leaves behind, kept as raw bits: float equality would take 0 and -0 for
    // the same and would not match a NaN with itself.
    struct Loaded {
        std::vector<uint32_t> slots;
        std::vector<uint8_t> inverse, screen;
    };
    const auto loaded = [] {
        Loaded l;
        for (const uint32_t slot : {uint32_t{GX_PNMTX1}, uint32_t{GX_TEXMTX9}})
            for (int word = 0; word < 12; ++word)
                l.slots.push_back(std::bit_cast<uint32_t>(Chip().matrices[slot * 4 + word]));
        const auto* inverse = reinterpret_cast<const uint8_t*>(g_hwCamera.m_HWWorldMatInv);
        l.inverse.assign(inverse, inverse + sizeof g_hwCamera.m_HWWorldMatInv);
        const auto* screen = reinterpret_cast<const uint8_t*>(g_hwCamera.GetHWMatScreenWorld());
        l.screen.assign(screen, screen + sizeof(Mtx44));
        return l;
    };
    // `world` under `v` after a different world matrix: nothing held is used.
    const auto fresh = [&](const KoMatrix44& v) {
        g_hwCamera.SetViewMatrix(v);
        // The different matrix in between makes sure that world is not the one already held, so
        // its results are computed anew.
        g_hwCamera.SetWorldMatrix(otherWorld);
        g_hwCamera.SetWorldMatrix(world);
        return loaded();
    };
    g_hwCamera.SetProjectionMatrix(Perspective(1.0f, 100.0f), false);
    const Loaded underView = fresh(view);
    const Loaded underOtherView = fresh(otherView);
    // Were both views to load the same numbers, a result wrongly kept across a view change would
    // go unnoticed below.
    ASSERT_NE(underView.slots, underOtherView.slots);

    const struct {
        const char* what;
        std::vector<const KoMatrix44*> before; // world matrices set first, under `view`
        const KoMatrix44* laterView;           // set between them and `world`, if any
        const Loaded& expected;
    } cases[] = {
        {"the same matrix twice", {&world}, nullptr, underView},
        {"back after another", {&world, &otherWorld}, nullptr, underView},
        {"the same matrix under a new view", {&world}, &otherView, underOtherView},
        {"the same matrix under the same view set again", {&world}, &view, underView},
    };
    for (const auto& c : cases) {
        g_hwCamera.SetViewMatrix(view);
        for (const KoMatrix44* m : c.before)
            g_hwCamera.SetWorldMatrix(*m);
        // The third case turns on this step: the world matrix repeats but the view has moved, so
        // comparing the world matrix alone would leave a stale model-view loaded.
        if (c.laterView != nullptr)
            g_hwCamera.SetViewMatrix(*c.laterView);
        g_hwCamera.SetWorldMatrix(world);
        const Loaded now = loaded();
        EXPECT_EQ(now.slots, c.expected.slots) << c.what;
        EXPECT_EQ(now.inverse, c.expected.inverse) << c.what;
        EXPECT_EQ(now.screen, c.expected.screen) << c.what;
    }
}

TEST_F(HWCameraTest, ResetHwCamerasReloadsTheThreeSlots)
{
    g_hwCamera.SetViewMatrix(RigidTransform(0.3f, 0.0f, -2.0f, -10.0f));
    g_hwCamera.SetWorldMatrix(RigidTransform(-1.1f, 1.0f, 2.0f, 3.0f));
    const host_gx::State loaded = Chip();
    const uint32_t kSlots[] = {GX_PNMTX0, GX_PNMTX1, GX_TEXMTX9};
    // These loads bypass the camera, whose own matrices still describe the old state; the reset
    // must send those again.
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX0);
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX1);
    GXLoadTexMtxImm(g_MTXIdentity, GX_TEXMTX9, GX_MTX3x4);

    g_hwCamera.ResetHwCameras();
    for (const uint32_t slot : kSlots)
        for (int word = 0; word < 12; ++word)
            EXPECT_EQ(Chip().matrices[slot * 4 + word], loaded.matrices[slot * 4 + word]) << slot;
}

TEST_F(HWCameraTest, ProjectionsLeaveThePixelProjectionToBeSentAgain)
{
    // The display code remembers which projection it sent last. When the camera sends its own,
    // that memory has to become unknown, or the next request for the pixel projection could be
    // taken as already met.
    DispSetDirectProjection();
    g_hwCamera.SetProjectionMatrix(Perspective(1.0f, 100.0f), false);
    EXPECT_EQ(Chip().projection[0], static_cast<float>(GX_PERSPECTIVE));
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_UNKNOWN);

    DispSetDirectProjection();
    g_hwCamera.SetProjectionOrthoMatrix(KoMatrix44Constants::IDENTITY());
    EXPECT_EQ(Chip().projection[0], static_cast<float>(GX_ORTHOGRAPHIC));
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_UNKNOWN);
}

TEST_F(HWCameraTest, ClipPlanesHaveUnitNormalsPointingIntoTheFrustum)
{
    LookDownMinusZ();
    const KoClipPlanes planes = Planes();
    const KoVector4* all[] = {&planes.m_Left,   &planes.m_Right, &planes.m_Top,
                              &planes.m_Bottom, &planes.m_Near,  &planes.m_Far};
    for (const KoVector4* p : all) {
        EXPECT_NEAR(std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z), 1.0f, 1e-3f);
        EXPECT_GT(Distance(*p, 0.0f, 0.0f, -50.0f), 0.0f);
    }
    for (const KoVector4* p : {&planes.m_Left, &planes.m_Right, &planes.m_Top, &planes.m_Bottom})
        EXPECT_GE(Distance(*p, 0.0f, 0.0f, 0.0f), -1e-5f);
    EXPECT_NEAR(Distance(planes.m_Near, 0.0f, 0.0f, -1.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(Distance(planes.m_Far, 0.0f, 0.0f, -100.0f), 0.0f, 1e-3f);
    // Ninety degrees across: the side planes lean at 45 degrees.
    EXPECT_NEAR(Distance(planes.m_Left, -10.0f, 0.0f, -10.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(Distance(planes.m_Top, 0.0f, 10.0f, -10.0f), 0.0f, 1e-4f);
}

// The planes are in the object space of the last world matrix.
TEST_F(HWCameraTest, ClipPlanesFollowTheWorldMatrix)
{
    LookDownMinusZ();
    g_hwCamera.SetWorldMatrix(Translation(0.0f, 0.0f, -50.0f));
    const KoClipPlanes planes = Planes();
    // Object z = -50 is moved to -100, the far plane, and z = 49 to -1, the near plane.
    EXPECT_NEAR(Distance(planes.m_Far, 0.0f, 0.0f, -50.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(Distance(planes.m_Near, 0.0f, 0.0f, 49.0f), 0.0f, 1e-3f);
}

TEST_F(HWCameraTest, SpheresAreInsidePartlyInsideOrOutside)
{
    LookDownMinusZ();
    const KoClipPlanes planes = Planes();
    struct Case {
        const char* name;
        KoVector4 sphere;
        KoIntersectionResult result;
    };
    // With radius 1 a sphere is outside once its centre is more than 1 behind a plane. At z = -102
    // it is 2 behind the far plane; at x = -40, z = -20 it is 20 / sqrt(2), about 14.1, behind the
    // left one. A centre lying on a plane gives Partial.
    const Case cases[] = {
        {"inside", KoVector4(0.0f, 0.0f, -50.0f, 1.0f), Inside},
        {"on the far plane", KoVector4(0.0f, 0.0f, -100.0f, 1.0f), Partial},
        {"beyond the far plane", KoVector4(0.0f, 0.0f, -102.0f, 1.0f), Outside},
        {"behind the eye", KoVector4(0.0f, 0.0f, 5.0f, 1.0f), Outside},
        {"across the left side", KoVector4(-20.0f, 0.0f, -20.0f, 1.0f), Partial},
        {"left of the view", KoVector4(-40.0f, 0.0f, -20.0f, 1.0f), Outside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KoIntersection::IntersectSphereFrustumComplete(planes, c.sphere), c.result) << c.name;
        EXPECT_EQ(KoIntersection::IntersectSphereFrustum(planes, c.sphere), c.result != Outside) << c.name;
    }
    // A distance that is not a number rejects nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a check for a distance below minus the radius does not
    // fire and the sphere is kept.
    EXPECT_TRUE(KoIntersection::IntersectSphereFrustum(planes, KoVector4(nan, 0.0f, 0.0f, 1.0f)));
}

TEST_F(HWCameraTest, BoxesAreTestedOnlyWhenTheirSphereIsPartlyInside)
{
    LookDownMinusZ();
    const KoClipPlanes planes = Planes();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KoVector4 nans(nan);
    const KoMatrix44 unreadable{nans, nans, nans, nans};
    // The sphere settles both calls, wholly inside at -50 and wholly outside at -200, so the
    // unusable box must have no say.
    EXPECT_TRUE(KoIntersection::IntersectOBBFrustum(unreadable, nans, planes, KoVector4(0.0f, 0.0f, -50.0f, 1.0f)));
    EXPECT_FALSE(KoIntersection::IntersectOBBFrustum(unreadable, nans, planes, KoVector4(0.0f, 0.0f, -200.0f, 1.0f)));

    // A flat box just beyond the far plane: its sphere reaches in, it does not.
    const KoMatrix44 box = Translation(0.0f, 0.0f, -101.5f);
    // The centre is 1.5 past the far plane and the radius 10.1, so the sphere is Partial and the
    // box decides. A depth of 0.1 leaves the box beyond -100, while 5 brings its front across.
    const KoVector4 sphere(0.0f, 0.0f, -101.5f, 10.1f);
    EXPECT_FALSE(KoIntersection::IntersectOBBFrustum(box, KoVector4(10.0f, 10.0f, 0.1f, 0.0f), planes, sphere));
    EXPECT_TRUE(KoIntersection::IntersectOBBFrustum(box, KoVector4(10.0f, 10.0f, 5.0f, 0.0f), planes, sphere));
}

TEST_F(HWCameraTest, ViewportCoversTheDrawableFramePlusTheOffsets)
{
    g_hwCamera.m_fViewportXOffset = 0.5f;
    g_hwCamera.m_fViewportYOffset = 0.25f;
    g_hwCamera.SetViewport(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Chip().viewport, (host_gx::Viewport{0.5f, 0.25f, 640.0f, 448.0f, 0.0f, 1.0f, 0}));
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{0, 0, 640, 448}));

    // The fractions scale a frame of 640 by 448, giving 320 and 224, and the offsets are added in
    // pixels. Only the viewport takes them; the scissor stays at whole pixels.
    g_hwCamera.SetViewport(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(Chip().viewport, (host_gx::Viewport{320.5f, 224.25f, 320.0f, 224.0f, 0.0f, 1.0f, 0}));
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{320, 224, 320, 224}));
}

TEST_F(HWCameraTest, FogRunsFromTheStartToTheDensityScaledEnd)
{
    LookDownMinusZ(10000.0f);
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    const host_gx::Fog& fog = Chip().fog;
    EXPECT_EQ(fog.type, GX_FOG_PERSP_LIN);
    EXPECT_FLOAT_EQ(fog.startZ, 750.0f);
    // Density 0 pushes the end out to 10500, past the far plane at 10000, while density 1 further
    // down pulls it in to the configured 1500.
    EXPECT_FLOAT_EQ(fog.endZ, 10500.0f);
    EXPECT_NEAR(fog.nearZ, 1.0f, 1e-3f);
    EXPECT_NEAR(fog.farZ, 10000.0f, 1.0f);
    EXPECT_EQ(fog.colour.r, 127);
    EXPECT_EQ(fog.colour.b, 127);
    EXPECT_TRUE(g_hwCamera.m_bFogEnabled);
    EXPECT_EQ(g_hwCamera.m_FogType, GX_FOG_PERSP_LIN);

    // Thick fog ends at its distance.
    KoGlobalRenderState::ms_fFogEndDensity = 1.0f;
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_EXP);
    EXPECT_FLOAT_EQ(Chip().fog.endZ, 1500.0f);
}

TEST_F(HWCameraTest, FogIsSwitchedOffWhenKilledOrUnusable)
{
    LookDownMinusZ(10000.0f);
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    g_bKillAllFog = true;
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    EXPECT_EQ(Chip().fog.type, GX_FOG_NONE);
    EXPECT_FALSE(g_hwCamera.m_bFogEnabled);

    // Off already: nothing is sent.
    GXSetFog(GX_FOG_PERSP_EXP, 1.0f, 2.0f, 1.0f, 2.0f, GXColor{}); // behind the camera
    // The type planted directly on the chip survives, which shows that no second switch-off was
    // sent.
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    EXPECT_EQ(Chip().fog.type, GX_FOG_PERSP_EXP);

    // Fog has to be on again first, since a camera with fog already off sends nothing. The start
    // of 20000 then lies past the end of 10500, which leaves no usable range.
    g_bKillAllFog = false;
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    KoGlobalRenderState::ms_fFogStartDistance = 20000.0f; // beyond the end
    g_hwCamera.DoFogEnable(true, GX_FOG_PERSP_LIN);
    EXPECT_EQ(Chip().fog.type, GX_FOG_NONE);
    EXPECT_FALSE(g_hwCamera.m_bFogEnabled);
}

TEST_F(HWCameraTest, LockViewNeedsItsSwitch)
{
    LookDownMinusZ();
    EXPECT_FALSE(g_hwCamera.SetLockView());
    EXPECT_FALSE(g_hwCamera.m_bLockView);
}

// Culling keeps the frozen frustum while drawing follows the live camera.
TEST_F(HWCameraTest, ALockedViewCullsWithTheFrozenFrustum)
{
    LookDownMinusZ(100.0f);
    KoHWCameraWii::ms_bLockViewEnabled = true;
    // The lock is taken with the far plane at 100, and only then does the live camera drop to 50.
    // The sphere at z = -80 tells the two apart: inside the frozen frustum, outside the live one.
    ASSERT_TRUE(g_hwCamera.SetLockView());
    EXPECT_NEAR(KoHWCameraWii::ms_fBackupNearDist, 1.0f, 1e-4f);
    EXPECT_NEAR(KoHWCameraWii::ms_fBackupFarDist, 100.0f, 1e-2f);

    LookDownMinusZ(50.0f);
    const KoVector4 sphere(0.0f, 0.0f, -80.0f, 1.0f);
    EXPECT_EQ(KoIntersection::IntersectSphereFrustumComplete(Planes(), sphere), Inside);

    g_hwCamera.ResetLockView();
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
    EXPECT_EQ(KoIntersection::IntersectSphereFrustumComplete(Planes(), sphere), Outside);
}

TEST_F(HWCameraTest, ViewVolumeDrawsSixFacesAndRestoresTheCaches)
{
    LookDownMinusZ();
    KoHWCameraWii::ms_bLockViewEnabled = true;
    KoHWCameraWii::ms_bRenderViewVolumeEnabled = true;
    ASSERT_TRUE(g_hwCamera.SetLockView());
    // Taking the lock writes these backups, so known values go in only after it. Near 1 and far
    // 100 stay as the lock stored them.
    KoHWCameraWii::ms_fBackupFovY = kHalfPi;
    KoHWCameraWii::ms_fBackupAspectRatio = 1.0f;
    KoHWCameraWii::ms_BackupCameraPos = KoVector4(0.0f, 0.0f, 0.0f, 1.0f);
    KoHWCameraWii::ms_BackupCamUp = KoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    KoHWCameraWii::ms_BackupCamForwards = KoVector4(0.0f, 0.0f, -1.0f, 0.0f);
    KoHWCameraWii::ms_BackupCamRight = KoVector4(1.0f, 0.0f, 0.0f, 0.0f);
    RVL_SetPunchThroughAlphaTest();

    std::vector<host_gx::DrawRecord> drawn;
    // The sink points at a local vector, so it is detached before that goes out of scope.
    host_gx::SetDrawSink(&drawn);
    g_hwCamera.RenderViewVolume();
    host_gx::SetDrawSink(nullptr);

    ASSERT_EQ(drawn.size(), 6u);
    for (const host_gx::DrawRecord& face : drawn) {
        EXPECT_EQ(face.primitive, GX_TRIANGLESTRIP);
        EXPECT_EQ(face.count, 4);
    }
    // The far face's corners, at 45 degrees from the axis, in world space.
    const host_gx::DrawnVertex& topLeft = drawn[1].vertices[0];
    const host_gx::DrawnVertex& bottomRight = drawn[1].vertices[3];
    EXPECT_NEAR(topLeft.x, -100.0f, 0.1f);
    EXPECT_NEAR(topLeft.y, 100.0f, 0.1f);
    EXPECT_NEAR(bottomRight.x, 100.0f, 0.1f);
    EXPECT_NEAR(bottomRight.z, -100.0f, 0.1f);
    EXPECT_EQ(topLeft.matrix, GX_PNMTX0);
    EXPECT_EQ(RVL_gAlphaCompareMode, 1);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    EXPECT_EQ(RVL_ZMode, 0x33);
    // Cache and chip have to agree: if the cache said opaque while the chip still blended, a later
    // request for opaque could be skipped as redundant.
    EXPECT_EQ(Chip().blend.mode, GX_BM_NONE);
}

} // namespace
