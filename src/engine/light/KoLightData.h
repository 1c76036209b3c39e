#pragma once

#include <cstdint>

#include "engine/forest/KoImageTypes.h"
#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"
#include "platform/ArenaPtr.h"

struct KoRenderTexture;
class KoRenderInstance;

enum eSharedLightType : uint32_t {
    SLT_Unknown = 0,
    SLT_Point = 1,
    SLT_Spot = 2,
    SLT_Directional = 3,
    SLT_Ambient = 4,
    SLT_3DSMaxPoint = 5,
    eLightTypeCount = 6,
};

enum eFallOffType : uint32_t {
    FT_NONE = 0,
    FT_LINEAR = 1,
    FT_QUADRATIC = 2,
    FT_CUBIC = 3,
};

// A light authored in a model (64 bytes in the data image). Animated data:
// word 0 the mask (bit 0 intensity, bits 1-3 red, green, blue), then
// intensity, red, green, blue.
struct KoLightData {
    enum FloatId : uint32_t { kIntensity = 0, kRed = 1, kGreen = 2, kBlue = 3 };

    // (red, green, blue, 0), animated from `instance` (may be null); white
    // (1, 1, 1, 1) for a textured light. Intensity is not applied.
    KoVector4 GetColour(const KoRenderInstance* instance) const;
    float GetIntensity(const KoRenderInstance* instance) const;
    void SetShadowColour(const KoVector3& colour);

    eSharedLightType m_type;
    float m_innerConeAngle;
    float m_outerConeAngle;
    eFallOffType m_falloff;
    KoVector4Image m_ShadowColour;
    uint32_t m_uIsShadowLight;
    uint32_t m_uBranchIndex; // the branch whose world matrix places the light
    ArenaPtr<KoRenderTexture> m_pTexture;
    KoAnimatedFloatData<5> m_animatedData;
};
static_assert(sizeof(KoLightData) == 64);
