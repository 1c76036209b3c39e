// The sample disc's harbour props, built from the track's description as the
// disc builder builds them and driven by the engine: a lamp's glow turns to
// face each camera that looks at it, and the spray off the east breakwater
// is thrown up from the breakwater's curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HarbourSceneTest.h"
#include "engine/animation/KoCurve.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/particles/KoParticle.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderTree.h"
#include "resources/formats/ForestManager.h"

namespace {

class HarbourPropsTest : public HarbourSceneTest {
protected:
    Instance Make(const char* tree) const
    {
        KoRenderTree* found = nullptr;
        EXPECT_NE(g_forestManager.FindForestAndTree(Hash("track.Forest"), Hash(tree), &found), nullptr) << tree;
        return Instance(found != nullptr ? found->CreateInstance(0, false) : nullptr);
    }

    // The free camera `distance` metres from `target`, looking along
    // `yaw` (radians about y; 0 looks down -z), level.
    void LookAt(const KoVector3& target, float yaw, float distance)
    {
        KoFreeCam& camera = m_scene->Camera();
        camera.m_Rotation = KoVector3(0.0f, yaw, 0.0f);
        camera.m_Position = KoVector3(0.0f);
        camera.Update(0);
        const KoVector3 forward = camera.m_Target - camera.m_Position;
        camera.m_Position = target - forward * distance;
        camera.Update(0);
        camera.SetHardwareCamera();
    }
};

// Looked at from the south and from the east, a quarter turn apart, the
// glow at the top of the office's first lamp faces each camera: its axes
// are the camera's, and it covers as much of each picture (a glow that did
// not turn would be seen edge on from one of them).
TEST_F(HarbourPropsTest, ALampsGlowTurnsTowardEachCameraThatLooksAtIt)
{
    Instance lamp = Make("lamp_office_1");
    ASSERT_NE(lamp, nullptr);
    const uint32_t glow = lamp->m_pTree->GetBranchIndex(Hash("glow"));
    ASSERT_NE(glow, 0xFFFFFFFFu);
    lamp->UpdateWorldTransforms();
    const KoVector3 top = lamp->m_pWorldMatrices[glow].m_vTran.AsKoVector3();
    EXPECT_NEAR(top.y, 6.5f, 1e-4f) << "7.5 m over its foot a metre under the quay";

    uint32_t covered[2] = {};
    const float yaws[2] = {0.0f, 1.5707964f};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        LookAt(top, yaws[i], 8.0f);
        gl_test::ClearFrame(GXColor{0, 0, 0, 255}, 640, 448);
        lamp->Render();
        const KoMatrix44& turned = lamp->m_pWorldMatrices[glow];
        const KoMatrix44& view = m_scene->Camera().m_ViewMat;
        const KoVector3 back(view.m_vRowX.z, view.m_vRowY.z, view.m_vRowZ.z);
        const KoVector3 up(view.m_vRowX.y, view.m_vRowY.y, view.m_vRowZ.y);
        const KoVector3 facing = turned.m_vRowZ.AsKoVector3();
        const KoVector3 upright = turned.m_vRowY.AsKoVector3();
        EXPECT_GT(facing.DotProduct(back).v / facing.GetLength().v, 0.999f) << "its face toward the camera";
        EXPECT_GT(upright.DotProduct(up).v / upright.GetLength().v, 0.999f) << "its up the camera's up";
        for (uint16_t y = 0; y < 448; y += 2)
            for (uint16_t x = 0; x < 640; x += 2) {
                const gl_test::Rgba p = gl_test::Pixel(x, y);
                covered[i] += p.r > 200 && p.g > 150 && p.b > 80 ? 1 : 0; // the warm glow
            }
    }
    EXPECT_GT(covered[0], 500u);
    EXPECT_GT(covered[1], 500u);
    EXPECT_LT(std::abs(static_cast<int>(covered[0]) - static_cast<int>(covered[1])),
              static_cast<int>(covered[0]) / 10);
}

// Every drop of the spray lies over the breakwater's curve, whatever its
// age: each is thrown straight up from a point of the curve and falls back
// under gravity, so seen from above it stays on the curve, and the drops
// spread along the whole arc round the outside of the east turn.
TEST_F(HarbourPropsTest, TheSprayIsThrownUpAlongTheBreakwatersCurve)
{
    ASSERT_TRUE(KoEmitterInstance::Init(3000));
    KoGlobalRenderState::ms_iParticleUpdateFrame = 0;
    Instance spray = Make("spray_east");
    ASSERT_NE(spray, nullptr);
    ASSERT_EQ(spray->m_pTree->m_uNumEmitters, 1u);
    KoEmitterInstance& emitter = *spray->m_ppEmitterInstances[0];
    ASSERT_EQ(spray->m_pTree->m_uNumCurves, 1u);
    const KoCurve& curve = *spray->m_pTree->m_ppCurves.get()[0];
    spray->UpdateWorldTransforms();
    for (int frame = 0; frame < 90; ++frame) {
        spray->StaticUpdate(1.0f / 60.0f);
        ++KoGlobalRenderState::ms_iParticleUpdateFrame;
    }

    // The curve from above, finely sampled.
    std::vector<KoVector4> along;
    for (int i = 0; i < 2000; ++i)
        along.push_back(curve.GetPointOnCurve(static_cast<float>(i) / 2000.0f, spray.get()));
    ASSERT_GT(emitter.m_uNumParticles, 20u);
    float lowest = 1e9f, highest = -1e9f, first = 1e9f, last = -1e9f;
    for (uint32_t i = 0; i < emitter.m_uNumParticles; ++i) {
        const KoParticle& p = KoEmitterInstance::Slot(
            (static_cast<uint32_t>(emitter.m_myBufferOffset) + i) % static_cast<uint32_t>(KoEmitterInstance::ms_ringBufferSize));
        const KoVector4 at = p.Position;
        float nearest = 1e9f;
        for (const KoVector4& c : along)
            nearest = std::min(nearest, std::hypot(at.x - c.x, at.z - c.z));
        EXPECT_LT(nearest, 0.06f) << "drop " << i << " at " << at.x << ", " << at.z;
        lowest = std::min(lowest, at.y);
        highest = std::max(highest, at.y);
        // Round the turn's centre, from the south quay to the north.
        const float angle = std::atan2(at.z, at.x - 100.0f);
        first = std::min(first, angle);
        last = std::max(last, angle);
    }
    EXPECT_GT(highest, 1.5f) << "thrown up over the wall";
    EXPECT_GT(lowest, -3.0f);
    EXPECT_LT(first, -0.7f);
    EXPECT_GT(last, 0.7f);
}

} // namespace
