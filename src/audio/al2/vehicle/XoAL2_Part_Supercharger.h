#pragma once

#include <cstdint>

#include "audio/al2/vehicle/XoAL2_Part_Base.h"

// The supercharger's whine follows road speed, not rpm: silent and low at
// rest, rising to full level and normal pitch as the vehicle speeds up.
class XoAL2_Part_Supercharger : public XoAL2_Part_Base {
public:
    explicit XoAL2_Part_Supercharger(const char* name) : XoAL2_Part_Base(name) {}
    ~XoAL2_Part_Supercharger() override = default;

    using XoAL2_Part_Base::Init;
    using XoAL2_Part_Base::Update;
    uint32_t Reset_Hard() override;
    uint32_t Reset_Soft() override;
    uint32_t Destroy() override { return 0; }
    uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                    const XoVector3& front) override;
    // `volume` is the whine's base level; a higher `intensity` reaches full
    // whine at a lower speed.
    uint32_t Init(float volume, float intensity);

    float m_Volume = 0.0f;
    float m_Intensity = 0.0f;
    uint32_t m_SuperchargerHash = 0;
};
