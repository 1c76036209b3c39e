#pragma once

#include <cstdint>

#include "collision/narrowphase/EmCollisionRay.h"
#include "foundation/maths/KoVector4.h"
#include "resources/setup/RacerPresentationParams.h"
#include "vehicle/services/VehicleMarkServices.h"

class RacerSetup;
struct KoRenderTexture;

// The soft contact shadow of one vehicle: a textured quad under each wheel
// and one under the body, laid on the ground under the wheels and fading
// out as a wheel rises. The vehicle feeds it each frame and asks it to draw;
// it draws immediate primitives of its own, outside the render lists.
class OcclusionShadow final : public VehicleOcclusionShadow {
public:
    static constexpr uint32_t kBodyQuad = kMaxNumWheels;
    // How high a wheel may rise before its shadow has gone.
    static constexpr float kFadeHeight = 0.75f;

    // Reads the shadow's look and its two materials from the racer's
    // set-up; a missing forest or material leaves that part undrawn.
    OcclusionShadow(const RacerSetup& setup, uint32_t numWheels);
    ~OcclusionShadow() override;
    OcclusionShadow(const OcclusionShadow&) = delete;
    OcclusionShadow& operator=(const OcclusionShadow&) = delete;

    // Makes the vehicles' shadows of this kind.
    static void InstallCreator();
    // Draws every shadow's wheel quads in debug colours, unblended.
    static void TestOcclusionShadow(uint32_t on) { ms_bTestOcclusionShadow = on != 0; }

    void UpdateBodyPosition(const KoVector3& position, const KoVector3& side, const KoVector3& up,
                            bool onGround) override;
    void UpdateWheelPosition(VehicleWheel_t wheel, const KoVector3& position, const KoVector3& side,
                             const KoFloatInVec& sink, bool onGround) override;
    void UpdateWheelGroundPosition(VehicleWheel_t wheel, const KoVector3* point, const KoVector3* normal) override;
    // Opacities, colours and the five quads; the fraction is not used.
    void PrepareForRendering(const KoFloatInVec& t) override;
    void Render() override;
    uint32_t GetNumWheels() const override { return m_uNumWheels; }

    const RacerSetup& m_setup;
    KoVector4 m_vBodyScale{0.0f};  // (half width, 1, half length, half length)
    KoVector4 m_vWheelScale{0.0f}; // (width, 1, radius, radius) of the first wheel, for every wheel
    KoVector3 m_vVerts[kMaxNumWheels + 1][4] = {}; // wheels by VehicleWheel_t, then the body
    KoRenderTexture* m_pTextureBody = nullptr;
    KoRenderTexture* m_pTextureWheel = nullptr;
    uint32_t m_uNumWheels;
    uint32_t m_uWheelRGB[kMaxNumWheels] = {}; // 0xAARRGGBB
    uint32_t m_uBodyRGB[kMaxNumWheels] = {};  // per body corner, from its wheel
    uint32_t m_uWheelOpacity[kMaxNumWheels] = {};
    uint32_t m_uBodyOpacity[kMaxNumWheels] = {};
    OcclusionShadow_t m_eType;
    OcclusionWheelPos_t m_eWheelPos;
    KoVector3 m_vGroundPosition[kMaxNumWheels] = {};
    KoVector3 m_vGroundNormal[kMaxNumWheels] = {};
    float m_fWheelSink[kMaxNumWheels] = {};
    bool m_bWheelOnGround[kMaxNumWheels] = {};
    KoVector3 m_vWheelPosition[kMaxNumWheels] = {};
    KoVector3 m_vWheelSideways[kMaxNumWheels] = {};
    KoVector3 m_vBodyPosition{0.0f, 0.0f, 0.0f};
    KoVector3 m_vBodySideways{1.0f, 0.0f, 0.0f};
    KoVector3 m_vBodyUp{0.0f, 1.0f, 0.0f};
    // Kept in the broad phase with quick tests allowed for the shadow's life.
    EmCollisionRay m_ray;

    static bool ms_bTestOcclusionShadow;

private:
    // The height of wheel `i`'s bottom over the ground under it, moving
    // `ground` and `normal` onto what an airborne wheel finds below; false
    // when nothing is found.
    bool FindGround(uint32_t i, KoVector3& ground, KoVector3& normal, float& height, uint32_t& tag) const;
};
