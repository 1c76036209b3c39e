#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "vehicle/VehicleTypes.h"

class RacerSetup;
struct KoRenderMaterial;

// The vehicle's blob shadow, drawn by the cameras and world effects above
// it: the body and wheels say where they are, the ground points where the
// wheels touch.
class VehicleOcclusionShadow {
public:
    virtual ~VehicleOcclusionShadow() = default;
    virtual void UpdateBodyPosition(const KoVector3& position, const KoVector3& side, const KoVector3& up,
                                    bool onGround) = 0;
    virtual void UpdateWheelPosition(VehicleWheel_t wheel, const KoVector3& position, const KoVector3& side,
                                     const KoFloatInVec& sink, bool onGround) = 0;
    virtual void UpdateWheelGroundPosition(VehicleWheel_t wheel, const KoVector3* point, const KoVector3* normal) = 0;
    virtual void PrepareForRendering(const KoFloatInVec& t) = 0;
    virtual void Render() = 0;
    virtual uint32_t GetNumWheels() const = 0;
};

// One tyre-mark strip behind a wheel.
class VehicleSkidMark {
public:
    virtual ~VehicleSkidMark() = default;
    // `shortMarks`: the strip keeps half as many points.
    virtual void Initialize(bool shortMarks) = 0;
    // Signed width (negative on the left wheels) and sideways offset.
    virtual void SetShape(float width, float tangentOffset) = 0;
    // Ends the current strip.
    virtual void Update() = 0;
    // Adds one point.
    virtual void Update(const KoVector3& point, const KoVector3& normal, float alpha, float widthScale,
                        KoRenderMaterial* material, bool reversing, uint32_t colour) = 0;
    // Forgets every point.
    virtual void Clear() = 0;
    virtual void Render() = 0;
};

// The cameras layer sets these at start-up; unset, a vehicle has no shadow
// and lays no marks. The vehicle owns what they make.
struct VehicleMarkServices {
    // The shadow reads its look and materials from the racer's set-up.
    using ShadowCreator = VehicleOcclusionShadow* (*)(const RacerSetup& setup, uint32_t numWheels);
    using SkidMarkCreator = VehicleSkidMark* (*)();
    static inline ShadowCreator ms_pCreateShadow = nullptr;
    static inline SkidMarkCreator ms_pCreateSkidMark = nullptr;
    // The application says whether its developer functions are allowed,
    // which keeps split-screen marks short; unset, they are not.
    using DebugFunctionality = bool (*)();
    static inline DebugFunctionality ms_pAllowDebugFunctionality = nullptr;
};
