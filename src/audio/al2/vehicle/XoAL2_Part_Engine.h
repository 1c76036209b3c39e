#pragma once

#include <cstdint>

#include "audio/al2/vehicle/XoAL2_Part_Base.h"

// The engine block: every noise follows the lerped rpm (its own envelopes
// read parameter 0), and the on- and off-throttle layers cross-fade with the
// lerped throttle.
class XoAL2_Part_Engine : public XoAL2_Part_Base {
public:
    explicit XoAL2_Part_Engine(const char* name) : XoAL2_Part_Base(name) {}
    ~XoAL2_Part_Engine() override = default;

    using XoAL2_Part_Base::Update;
    uint32_t Reset_Hard() override;
    uint32_t Reset_Soft() override; // forgets the layers
    uint32_t Destroy() override { return 0; }
    uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                    const XoVector3& front) override;

    uint32_t m_EngStartHash = 0; // the starter
    uint32_t m_EngMaxHash = 0;   // on-throttle layer
    uint32_t m_EngMinHash = 0;   // off-throttle layer
};
