#pragma once

#include <cstdint>

#include "audio/al2/vehicle/XoAL2_Part_Base.h"

// The exhaust: on- and off-throttle layers like the engine's, and backfire
// pops when the throttle is off above a quarter of the rpm range, more
// likely the higher the rpm.
class XoAL2_Part_Exhaust : public XoAL2_Part_Base {
public:
    static constexpr uint32_t kPopDraw = 1200;   // chances are out of this many
    static constexpr float kPopSpacingMs = 100.0f; // before the next pop may sound

    explicit XoAL2_Part_Exhaust(const char* name) : XoAL2_Part_Base(name) {}
    ~XoAL2_Part_Exhaust() override = default;

    using XoAL2_Part_Base::Init;
    using XoAL2_Part_Base::Update;
    uint32_t Reset_Hard() override;
    uint32_t Reset_Soft() override;
    uint32_t Destroy() override { return 0; }
    uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                    const XoVector3& front) override;
    // Every noise but the pops, which the update fires.
    uint32_t Start() override;
    // Pops may come below `throttleThreshold`; the delays (ms) are the owner's.
    uint32_t Init(float throttleThreshold, float maxRpm, float minRpm, float blatDelayMin, float blatDelayMax);

    uint32_t m_ExhStartHash = 0;
    uint32_t m_ExMaxHash = 0;   // on-throttle layer
    uint32_t m_ExMinHash = 0;   // off-throttle layer
    uint32_t m_ExBlatsHash = 0; // the pop
    float m_LastFrameThrottle = 0.0f;
    bool m_PlayBlatCluster = false;
    uint32_t m_BlatNumber = 0;  // pops left in the cluster
    float m_BlatDelay = 0.0f;   // ms until the next pop
    float m_BlatClusterDelay = 0.0f;
    uint32_t m_BlatDelayMin = 0;
    uint32_t m_BlatDelayMax = 0;
    float m_ThrottleThreshhold_Blats = 0.0f;
    float m_MaxRpm = 0.0f;
    float m_MinRpm = 0.0f;
    // Chances per kPopDraw of a cluster starting in one update, above a
    // quarter, a half and eight tenths of the maximum rpm.
    uint8_t m_RangeLow = 10;
    uint8_t m_RangeMed = 20;
    uint8_t m_RangeHigh = 30;

private:
    uint32_t PopChance(float rpm) const;
    void DrawCluster(float rpm, float throttle);
    void UpdatePops(XoAL2_Noise& noise, uint32_t elapsedMs, float rpm);
};
