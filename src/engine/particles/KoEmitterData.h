#pragma once

#include <cstdint>

#include "engine/forest/KoImageTypes.h"
#include "foundation/maths/KoMathsImage.h"
#include "platform/ArenaPtr.h"

struct KoCurve;
struct KoParticle;
struct KoRenderMaterial;
struct KoRenderTexture;
class KoRenderInstance;

// A force field of an emitter (32 bytes).
struct KoField {
    enum Type : uint32_t { kUniform = 1, kDrag = 3, kRadial = 5 };
    static constexpr float kMinAttenuation = 1.19209e-07f;

    uint32_t m_uBranchIndex; // centre of a radial field
    uint32_t m_type;
    float m_magnitude;
    float m_attenuation;
    KoVector4Image m_direction;

    // Load step: a radial field's attenuation is kept away from zero.
    void Load();
    // Uniform fields accelerate along m_direction, drag slows, radial fields
    // push from the branch's world position (a negative magnitude pulls);
    // other types do nothing. Velocities only.
    void Apply(KoParticle* particles, unsigned int count, float dt, const KoRenderInstance* instance) const;
};
static_assert(sizeof(KoField) == 32);

// A ramp: the shift, then a table indexed by Age >> shift (Age 0-32767):
// RGBA8 colours or floats.
struct KoRamp {
    uint32_t m_Shift;

    // Load step: shifts above 16 carry 16 too many.
    void Load();
    // The shift after the load step.
    static uint32_t LoadedShift(uint32_t storedShift) { return storedShift > 16 ? storedShift - 16 : storedShift; }
    // Entries of the table: one per value of Age >> shift (shift below 32).
    static uint32_t Entries(uint32_t shift) { return (32767u >> shift) + 1; }
    // The table, directly after the shift in the image.
    const uint32_t* Table() const
    {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(this) + sizeof(KoRamp));
    }

    // Colour and size over life for the live particles of a run. Sizes follow
    // a width or height ramp (the other from the constant), times the birth
    // scale unless sizes are fixed (no random scale, scale factor 1); the
    // colour's alpha takes the particle's alpha factor unless the emitter's
    // is exactly 1.
    static void ApplyRamps(KoParticle* particles, unsigned int count, const KoRamp* colour, const KoRamp* width,
                           const KoRamp* height, float constantWidth, float constantHeight, float randomScale,
                           float scale, float alpha);
};
static_assert(sizeof(KoRamp) == 4);

// An authored particle emitter (240 bytes in the data image).
struct KoEmitterData {
    uint32_t m_uBranchIndex;
    int32_t m_type; // 0 directional, 1 omni, 3 curve, 4 volume
    float m_speedMin, m_speedMax;
    float m_lifeMin, m_lifeMax;
    int32_t m_maxCount;
    float m_spread;
    KoVector4Image m_direction;
    float m_randomDirection;
    float m_directionalSpeed;
    uint32_t m_faceVelocity;
    float m_inheritFactor;
    float m_conserveFactor;
    float m_convertorFactor;
    uint32_t m_reserved0;
    uint32_t m_reserved1;
    int32_t m_iParticleBranch; // -1: the identity frame
    float m_curviness;
    uint32_t m_useFog;
    uint32_t m_refraction;
    int32_t m_volumeShape;
    float m_volumeSweep;
    float m_awayFromCenter;
    float m_alongAxis;
    float m_aroundAxis;
    float m_awayFromAxis;
    float m_tangentSpeed;
    float m_normalSpeed;
    float m_rotation;
    float m_rotateSpeed;
    uint32_t m_colour;       // RGBA8, red in the top byte
    uint32_t m_randomColour; // 0 none, 1-5 a random colour list
    float m_width;
    float m_height;
    float m_randomScale;
    float m_scrollSpeedU;
    float m_scrollSpeedV;
    int32_t m_layer;
    uint32_t m_ePlaneMode; // 0 none, 1 kill, 2 reflect
    float m_fPlaneConst;
    KoVector4Image m_vPlaneNormal;
    uint32_t m_flags; // 1 refraction pass, 2 even birth times, 4 local space
    int32_t m_numFields;
    ArenaPtr<KoField> m_pFields;
    ArenaPtr<KoRamp> m_pColourRamp;
    ArenaPtr<KoRamp> m_pWidthRamp;
    ArenaPtr<KoRamp> m_pHeightRamp;
    ArenaPtr<KoCurve> m_pCurve;
    ArenaPtr<KoRenderMaterial> m_pMaterial; // none: never drawn
    ArenaPtr<KoRenderTexture> m_pTexture;
    KoAnimatedFloatData<2> m_animatedData; // the emission rate
    uint32_t m_padding;

    // Random colour lists 1-5 (ARGB8; list 0 is empty).
    static constexpr uint32_t kRandomColourLists = 5;
    static const uint32_t ms_randomColours[kRandomColourLists + 1][7];
    static const uint32_t ms_randomColourListSize[kRandomColourLists + 1];
};
static_assert(sizeof(KoEmitterData) == 240);
