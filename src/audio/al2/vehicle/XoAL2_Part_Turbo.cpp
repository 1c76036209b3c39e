/*
 * Keeps a spool speed that chases the engine rpm and turns it into the level and pitch of the
 * noises matching m_TurboHash. Each update compares rpm, throttle and gear with the values kept
 * from the last one, moves the spool, lets a dump start a valve and pull the spool down, and only
 * then sets the sound. Init clears the hash and the valve pointers, so they have to be assigned
 * after it.
 */
#include "audio/al2/vehicle/XoAL2_Part_Turbo.h"

#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/al2/XoAL2_Noise.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// A gear-change dump lets the spool keep this share of its climb.
constexpr float kTurboMultOnGearChange = 0.85f;
// Above this throttle a falling rpm after a climb dumps.
constexpr float kDumpThrottle = 0.1f;

} // namespace

uint32_t XoAL2_Part_Turbo::Reset_Hard()
{
    XoAL2_Part_Base::Reset_Hard();
    Reset_Soft();
    m_DumpValveSmall = m_DumpValveMedium = m_DumpValveLarge = m_GRDumpValves = nullptr;
    return 0;
}

uint32_t XoAL2_Part_Turbo::Reset_Soft()
{
    m_TurboHash = 0;
    return 0;
}

// A third of the rpm range, in unsigned arithmetic: m_MaxRPM must not be below m_MinRPM, or the
// difference wraps.
uint32_t XoAL2_Part_Turbo::Division() const { return DivU32(m_MaxRPM - m_MinRPM, 3); }

uint32_t XoAL2_Part_Turbo::Init(float turboLerpRatio, float throttleDumpThreshold, uint32_t maxRpm, uint32_t minRpm,
                                int32_t maxVolume, int32_t minVolume, float maxPitch, float minPitch)
{
    Reset_Hard();
    m_TurboLerpRatio = turboLerpRatio;
    m_ThrottleDumpThreshhold = throttleDumpThreshold;
    m_MaxRPM = maxRpm;
    m_MinRPM = minRpm;
    m_MaxVolume = maxVolume;
    m_MinVolume = minVolume;
    m_MaxPitch = maxPitch;
    m_MinPitch = minPitch;
    // Starting at the minimum keeps the first update from comparing with values of an earlier run.
    m_TurboLerpedRPM = m_LastEngineRPM = static_cast<float>(minRpm);
    m_LastThrottle = 0.0f;
    m_RPMState = XoRPMState_Static;
    m_PermitDump = true;
    // With a range of 1000 to 7000 a third is 2000, so the boundaries are 3000 and 5000.
    m_DumpValveBoundry1 = minRpm + Division();
    m_DumpValveBoundry2 = minRpm + 2 * Division();
    return 0;
}

float XoAL2_Part_Turbo::RestartRPM() const
{
    // Signed: a minimum below two thirds of the range would wrap to the top.
    const int64_t restart = static_cast<int64_t>(m_MinRPM) - 2 * static_cast<int64_t>(Division());
    return restart > 0 ? static_cast<float>(restart) : 0.0f;
}

uint32_t XoAL2_Part_Turbo::Start()
{
    for (XoAL2_Noise* noise : m_NoiseEntries)
        if (noise->GetHash() == m_TurboHash)
            noise->Start();
    return MarkStarted();
}

// A gear dump keeps most of the spool's climb, while any other dump throws it back to RestartRPM.
// Without a gear valve a gear dump leaves the spool alone; the other kind drops the spool even
// when its valve is null.
void XoAL2_Part_Turbo::Dump(bool gearDump)
{
    if (gearDump) {
        if (m_GRDumpValves != nullptr) {
            m_GRDumpValves->Start();
            const float minimum = static_cast<float>(m_MinRPM);
            // Only the part above the minimum shrinks: a spool at 5000 over a minimum of 1000
            // falls to 4400.
            m_TurboLerpedRPM = minimum + kTurboMultOnGearChange * (m_TurboLerpedRPM - minimum);
        }
        return;
    }
    // The levels are attenuations, so the large valve at 0 is the loudest and the small one at
    // 1200 the quietest.
    XoAL2_Noise* valve = m_DumpValveLarge;
    uint16_t level = 0;
    if (m_TurboLerpedRPM <= static_cast<float>(m_DumpValveBoundry1)) {
        valve = m_DumpValveSmall;
        level = 1200;
    } else if (m_TurboLerpedRPM <= static_cast<float>(m_DumpValveBoundry2)) {
        valve = m_DumpValveMedium;
        level = 600;
    }
    if (valve != nullptr) {
        valve->SetVolume(level);
        valve->Start();
    }
    m_TurboLerpedRPM = RestartRPM();
}

uint32_t XoAL2_Part_Turbo::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                  const XoVector3& top, const XoVector3& front)
{
    // Leaving here keeps the stored rpm, throttle and gear, so the next update that runs compares
    // with the last one that did.
    if (!RunBaseUpdate(elapsedMs, position, velocity, top, front))
        return 0;
    const float rpm = Param(XoAL2_MechanicsParam_Rpm);
    const float throttle = Param(XoAL2_MechanicsParam_TargetThrottle);
    const float lastGear = m_CurrentGear;
    m_CurrentGear = Param(XoAL2_MechanicsParam_Gear);
    const float lastRPM = m_LastEngineRPM;
    const bool throttleFalling = throttle < m_LastThrottle;
    m_LastEngineRPM = rpm;
    m_LastThrottle = throttle;
    m_PermitDump = false;
    bool gearDump = false;

    if (rpm > lastRPM) {
        m_RPMState = XoRPMState_Rising;
    } else if (rpm == lastRPM) {
        m_RPMState = XoRPMState_Static;
    } else {
        // Only a fall straight after a rise can dump. One update of equal rpm in between sets the
        // state to static, and the fall that follows stays silent.
        if (m_RPMState == XoRPMState_Rising) {
            if (throttle > kDumpThrottle) {
                m_PermitDump = true;
                // Rpm falling while the throttle is held or rising is taken as a gear change; with
                // the throttle falling it is an ordinary dump.
                gearDump = !throttleFalling;
            } else {
                m_PermitDump = throttleFalling;
            }
        }
        m_RPMState = XoRPMState_Falling;
    }

    // This comes before the chase, so the step below already starts from the restart value.
    if (m_CurrentGear < lastGear)
        m_TurboLerpedRPM = RestartRPM();
    const float maximum = static_cast<float>(m_MaxRPM);
    // The ratio is a share of the gap per update, whatever elapsedMs is: from 2000 towards 6000 at
    // 0.1 the spool moves to 2400. It is capped at the maximum but may lie below the minimum.
    m_TurboLerpedRPM = Xo_min(m_TurboLerpedRPM + m_TurboLerpRatio * (rpm - m_TurboLerpedRPM), maximum);
    if (m_PermitDump)
        Dump(gearDump);

    const float minimum = static_cast<float>(m_MinRPM);
    float level = static_cast<float>(m_MinVolume);
    float pitch = m_MinPitch;
    if (m_TurboLerpedRPM <= minimum) {
        // the minimum's level and pitch
    } else if (m_TurboLerpedRPM >= maximum) {
        level = static_cast<float>(m_MaxVolume);
        pitch = m_MaxPitch;
    } else {
        // Both neighbouring branches must stay ahead of this division: with equal limits one of
        // them is taken, so the divisor is never 0 here.
        const float percentage = (m_TurboLerpedRPM - minimum) / (maximum - minimum);
        level += percentage * (static_cast<float>(m_MaxVolume) - static_cast<float>(m_MinVolume));
        pitch += percentage * (m_MaxPitch - m_MinPitch);
    }
    for (XoAL2_Noise* noise : m_NoiseEntries) {
        if (noise->GetHash() == m_TurboHash) {
            noise->SetVolume(ToLevel(level));
            noise->SetFrequencyOffset(pitch);
        }
    }
    return 0;
}
