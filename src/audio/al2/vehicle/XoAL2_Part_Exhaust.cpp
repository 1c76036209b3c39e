/*
 * Cross-fades the exhaust layers and adds randomly triggered pops while the throttle is low. Each
 * update may draw a new cluster, then sets the layers, then lets a pending cluster fire or count
 * down its delay. The previous update's throttle, the cluster flag and the pop delay carry over
 * between updates.
 */
#include "audio/al2/vehicle/XoAL2_Part_Exhaust.h"

#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/al2/XoAL2_Noise.h"
#include "platform/ConsoleArithmetic.h"

uint32_t XoAL2_Part_Exhaust::Reset_Hard()
{
    XoAL2_Part_Base::Reset_Hard();
    Reset_Soft();
    // The hashes are cleared here, and Init calls this, so the owner has to set them after Init.
    m_ExMaxHash = 0;
    m_ExMinHash = 0;
    m_ExBlatsHash = 0;
    m_PlayBlatCluster = false;
    m_LastFrameThrottle = 0.0f;
    return 0;
}

uint32_t XoAL2_Part_Exhaust::Reset_Soft()
{
    m_BlatDelay = 0.0f;
    m_BlatClusterDelay = 0.0f;
    m_BlatNumber = 0;
    m_RangeLow = 10;
    m_RangeMed = 20;
    m_RangeHigh = 30;
    return 0;
}

uint32_t XoAL2_Part_Exhaust::Init(float throttleThreshold, float maxRpm, float minRpm, float blatDelayMin,
                                  float blatDelayMax)
{
    Reset_Hard();
    m_ThrottleThreshhold_Blats = throttleThreshold;
    m_MaxRpm = maxRpm;
    m_MinRpm = minRpm;
    m_BlatDelayMin = FloatToU32(blatDelayMin);
    m_BlatDelayMax = FloatToU32(blatDelayMax);
    return 0;
}

uint32_t XoAL2_Part_Exhaust::Start()
{
    for (XoAL2_Noise* noise : m_NoiseEntries)
        if (noise->GetHash() != m_ExBlatsHash)
            noise->Start();
    return MarkStarted();
}

// The bands are fractions of the maximum rpm alone. With a maximum of 8000, 3000 gives m_RangeLow,
// 5000 m_RangeMed and 7000 m_RangeHigh; 2000 and below, or above 8000, gives 0.
uint32_t XoAL2_Part_Exhaust::PopChance(float rpm) const
{
    if (rpm > 0.25f * m_MaxRpm && rpm <= 0.5f * m_MaxRpm)
        return m_RangeLow;
    if (rpm > 0.5f * m_MaxRpm && rpm <= 0.8f * m_MaxRpm)
        return m_RangeMed;
    if (rpm > 0.8f * m_MaxRpm && rpm <= m_MaxRpm)
        return m_RangeHigh;
    return 0;
}

void XoAL2_Part_Exhaust::DrawCluster(float rpm, float throttle)
{
    const float range = m_MaxRpm - m_MinRpm;
    // These limits are measured from the minimum rpm, unlike those in PopChance: a range of 1000
    // to 9000 puts low at 3000 and high at 5800.
    const float low = m_MinRpm + 0.25f * range;
    const float high = m_MinRpm + 0.6f * range;
    if (m_PlayBlatCluster || throttle >= m_ThrottleThreshhold_Blats || rpm <= low)
        return;
    // The moment the throttle lifts at high rpm draws nothing.
    if (m_LastFrameThrottle > m_ThrottleThreshhold_Blats && rpm > high)
        return;
    // A chance of 30 in 1200 is 2.5 % per update, so the rate of pops depends on the update rate.
    // The unsigned cast keeps the remainder from being negative.
    if (static_cast<uint32_t>(Xo_rand()) % kPopDraw < PopChance(rpm)) {
        m_PlayBlatCluster = true;
        m_BlatNumber = 1;
    }
}

void XoAL2_Part_Exhaust::UpdatePops(XoAL2_Noise& noise, uint32_t elapsedMs, float rpm)
{
    // A cluster ends on the update after its last pop. The delay set by that pop remains and
    // counts down only while a cluster is pending, so the next one waits it out first.
    if (m_BlatNumber == 0) {
        m_PlayBlatCluster = false;
    } else if (m_BlatDelay <= 0.0f) {
        // At half the maximum rpm the attenuation is 1200, or 12 dB; at the maximum it is 0.
        noise.SetVolume(ToLevel(2400.0f * (1.0f - rpm / m_MaxRpm))); // louder toward the top
        noise.Start();
        m_BlatDelay = kPopSpacingMs;
        --m_BlatNumber;
    } else {
        m_BlatDelay -= static_cast<float>(elapsedMs);
    }
}

uint32_t XoAL2_Part_Exhaust::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                    const XoVector3& top, const XoVector3& front)
{
    if (!RunBaseUpdate(elapsedMs, position, velocity, top, front))
        return 0;
    const float rpm = Param(XoAL2_MechanicsParam_Rpm);
    const float throttle = Param(XoAL2_MechanicsParam_Throttle);
    if (throttle < 0.0f || throttle > 1.0f)
        XoOutput("-XoAudio: ERROR: Throttle has gone out of bounds!\n");
    DrawCluster(rpm, throttle);
    // This must follow DrawCluster, which compares the current throttle with the previous update's
    // to detect the lift.
    m_LastFrameThrottle = throttle;
    DriveLayers(rpm, throttle, m_ExMaxHash, m_ExMinHash);
    if (!m_PlayBlatCluster)
        return 0;
    for (XoAL2_Noise* noise : m_NoiseEntries)
        if (noise->GetHash() == m_ExBlatsHash)
            UpdatePops(*noise, elapsedMs, rpm);
    return 0;
}
