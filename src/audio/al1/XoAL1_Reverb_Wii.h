#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_Reverb.h"
#include "platform/audio/AXFX.h"

// The console's reverb: two effect units on the mixer's auxiliary buses
// (unit 0 on bus A, which the 3D channels feed, unit 1 on bus B), set from
// the "default" preset of "reverb_wii.cfg"; each unit's wet level is its
// bus's return level.
class XoAL1_Reverb_Wii : public XoAL1_Reverb {
public:
    static constexpr uint32_t kUnits = 2;

    XoAL1_Reverb_Wii();
    // Takes the units off the buses and shuts them down.
    ~XoAL1_Reverb_Wii() override;

    // The default parameters, those of the "default" preset when the file
    // has one, into both units, which then start on the buses. 0.
    uint32_t InitReverb() override;
    // When a level target or muting changed: one step of the levels, and
    // the wet levels become the buses' return levels.
    uint32_t Update(uint32_t elapsedMs) override;

    const AXFX_REVERBHI_EXP_DPL2& GetParameters(uint32_t unit) const { return m_ReverbParameters[unit]; }

private:
    void SetDefaults(AXFX_REVERBHI_EXP_DPL2& unit) const;
    void ApplyPreset(AXFX_REVERBHI_EXP_DPL2& unit) const;

    AXFX_REVERBHI_EXP_DPL2 m_ReverbParameters[kUnits] = {};
    float m_MasterVolumesArrayWet[kUnits] = {};
    float m_MasterVolumesArrayDry[kUnits] = {};
    float m_TargetMasterVolumesArrayWet[kUnits] = {};
    float m_TargetMasterVolumesArrayDry[kUnits] = {};
};
