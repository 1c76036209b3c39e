#pragma once

#include <cstdint>

#include "audio/al2/vehicle/XoAL2_Part_Base.h"

enum XoRPMState : int32_t {
    XoRPMState_Static = 0,
    XoRPMState_Rising = 1,
    XoRPMState_Falling = 2,
    XoRPMState_Max = 3,
};

// The turbo: a spool that chases the engine rpm, heard through one noise
// whose level and pitch follow it, and dump valves that blow off when the
// rpm turns from rising to falling (small, medium or large by how far the
// spool had climbed) or at an upshift under throttle.
class XoAL2_Part_Turbo : public XoAL2_Part_Base {
public:
    explicit XoAL2_Part_Turbo(const char* name) : XoAL2_Part_Base(name) {}
    ~XoAL2_Part_Turbo() override = default;

    using XoAL2_Part_Base::Init;
    using XoAL2_Part_Base::Update;
    uint32_t Reset_Hard() override;
    uint32_t Reset_Soft() override;
    uint32_t Destroy() override { return 0; }
    uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                    const XoVector3& front) override;
    // Only the spool's noise; the valves sound at dumps.
    uint32_t Start() override;
    // The spool's rpm range splits into thirds, which choose the valve.
    uint32_t Init(float turboLerpRatio, float throttleDumpThreshold, uint32_t maxRpm, uint32_t minRpm,
                  int32_t maxVolume, int32_t minVolume, float maxPitch, float minPitch);
    // Where the spool restarts after a dump or a downshift: two thirds of the
    // range below the minimum, held at 0.
    float RestartRPM() const;

    uint32_t m_DumpValveBoundry1 = 0;
    uint32_t m_DumpValveBoundry2 = 0;
    float m_ThrottleDumpThreshhold = 0.0f;
    float m_TurboLerpRatio = 0.0f;
    uint32_t m_MaxRPM = 0;
    uint32_t m_MinRPM = 0;
    int32_t m_MaxVolume = 0;
    int32_t m_MinVolume = 0;
    float m_MaxPitch = 1.0f;
    float m_MinPitch = 1.0f;
    float m_TurboLerpedRPM = 0.0f;
    float m_CurrentGear = 0.0f;
    float m_LastEngineRPM = 0.0f;
    float m_LastThrottle = 0.0f;
    XoRPMState m_RPMState = XoRPMState_Static;
    uint32_t m_TurboHash = 0;
    bool m_PermitDump = false; // a dump is due this update
    // The owner's noises.
    XoAL2_Noise* m_DumpValveSmall = nullptr;
    XoAL2_Noise* m_DumpValveMedium = nullptr;
    XoAL2_Noise* m_DumpValveLarge = nullptr;
    XoAL2_Noise* m_GRDumpValves = nullptr; // at gear changes

private:
    uint32_t Division() const;
    void Dump(bool gearDump);
};
