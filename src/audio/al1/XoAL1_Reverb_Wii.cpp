/*
 * Runs two AX reverb effects, one on each of the aux buses A and B, with the same parameters.
 * InitReverb builds these from defaults overlaid with the "default" preset of the configuration
 * file, then starts the effects and hooks them to the buses. Update moves the levels in the base
 * class and sends the wet ones to the buses as return volumes. Order matters throughout: an effect
 * must be set up before its bus can call it, and unhooked before it is shut down.
 */
#include "audio/al1/XoAL1_Reverb_Wii.h"

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "platform/audio/AX.h"

namespace {

// Just under the largest float, so in effect no upper limit.
constexpr float kUnbounded = 3.4e38f;

// The float parameters a preset may set: their defaults and ranges.
struct FloatParameter {
    const char* name;
    float AXFX_REVERBHI_EXP_DPL2::*field;
    float defaultValue;
    float low;
    float high;
};
// Both SetDefaults and ApplyPreset loop over this table, so a new row is enough to give a
// parameter its default, preset name and range.
constexpr FloatParameter kFloatParameters[] = {
    {"pre_delay_time_max", &AXFX_REVERBHI_EXP_DPL2::preDelayTimeMax, 0.05f, 0.0f, kUnbounded},
    {"pre_delay_time", &AXFX_REVERBHI_EXP_DPL2::preDelayTime, 0.03f, 0.0f, kUnbounded},
    {"fused_time", &AXFX_REVERBHI_EXP_DPL2::fusedTime, 1.5f, 0.0f, kUnbounded},
    {"coloration", &AXFX_REVERBHI_EXP_DPL2::coloration, 0.5f, 0.0f, 1.0f},
    {"damping", &AXFX_REVERBHI_EXP_DPL2::damping, 0.5f, 0.0f, 1.0f},
    {"cross_talk", &AXFX_REVERBHI_EXP_DPL2::crosstalk, 0.1f, 0.0f, 1.0f},
    {"early_gain", &AXFX_REVERBHI_EXP_DPL2::earlyGain, 0.0f, 0.0f, 1.0f},
    {"fused_gain", &AXFX_REVERBHI_EXP_DPL2::fusedGain, 0.5f, 0.0f, 1.0f},
    {"out_gain", &AXFX_REVERBHI_EXP_DPL2::outGain, 1.0f, 0.0f, 1.0f},
    {"send_gain", &AXFX_REVERBHI_EXP_DPL2::sendGain, 0.0f, 0.0f, 1.0f},
};
constexpr uint32_t kDefaultEarlyMode = 5;
constexpr uint32_t kMaxFusedMode = 5;

// Held to low .. high; a value that is not a number takes `low`.
float Clamp(float value, float low, float high) { return value >= low ? (value <= high ? value : high) : low; }

// The effect's memory lives with the audio data; before the audio heaps
// exist it comes from the main heap, which takes it back.
void* AllocateEffectMemory(uint32_t size) { return XoAL0_Allocate(size, 1, XoAllocationPool_A, 4); }
// Must stay the counterpart of the allocator above, since the effect library is given the two as a
// pair.
void ReleaseEffectMemory(void* block) { XoAL0_Release(block); }

} // namespace

XoAL1_Reverb_Wii::XoAL1_Reverb_Wii()
{
    // The base class works only through these pointers; the arrays are members here, so they live
    // as long as the object and need no release.
    m_pMasterVolumesWet = m_MasterVolumesArrayWet;
    m_pMasterVolumesDry = m_MasterVolumesArrayDry;
    m_pTargetMasterVolumesWet = m_TargetMasterVolumesArrayWet;
    m_pTargetMasterVolumesDry = m_TargetMasterVolumesArrayDry;
    m_ReverbUnitQty = kUnits;
}

XoAL1_Reverb_Wii::~XoAL1_Reverb_Wii()
{
    // The buses would otherwise call into this object after it is gone.
    AXRegisterAuxACallback(nullptr, nullptr);
    AXRegisterAuxBCallback(nullptr, nullptr);
    for (AXFX_REVERBHI_EXP_DPL2& unit : m_ReverbParameters)
        AXFXReverbHiExpShutdownDpl2(&unit);
}

void XoAL1_Reverb_Wii::SetDefaults(AXFX_REVERBHI_EXP_DPL2& unit) const
{
    unit.earlyMode = kDefaultEarlyMode;
    unit.fusedMode = 0;
    for (const FloatParameter& parameter : kFloatParameters)
        unit.*parameter.field = parameter.defaultValue;
    unit.busIn = unit.busOut = nullptr;
}

// Expects SetDefaults to have run: a float parameter the preset does not name keeps the value it
// has.
void XoAL1_Reverb_Wii::ApplyPreset(AXFX_REVERBHI_EXP_DPL2& unit) const
{
    float value = 0.0f;
    // Every loaded early mode lands on the effect's mode 0.
    unit.earlyMode = 0;
    if (GetProperty(XoAL0_Hash_String("early_mode"), value) == 0) {
        const float mode = 7.0f * (Clamp(value, 0.0f, 7.0f) - 5.0f) / 35.0f;
        // A setting of 7 gives 0.4, cut to 0. A setting of 2 gives -0.6, and converting a negative
        // float to unsigned is undefined, hence the test.
        unit.earlyMode = mode > 0.0f ? static_cast<uint32_t>(mode) : 0;
    }
    unit.fusedMode = 0;
    // Limited first, then cut to a whole number: 9 becomes 5 and 2.7 becomes 2.
    if (GetProperty(XoAL0_Hash_String("fused_mode"), value) == 0)
        unit.fusedMode = static_cast<uint32_t>(Clamp(value, 0.0f, static_cast<float>(kMaxFusedMode)));
    for (const FloatParameter& parameter : kFloatParameters)
        if (GetProperty(XoAL0_Hash_String(parameter.name), value) == 0)
            unit.*parameter.field = Clamp(value, parameter.low, parameter.high);
}

uint32_t XoAL1_Reverb_Wii::InitReverb()
{
    // Comes before the parameters are rewritten, because the structures also hold the running
    // effect's own state.
    for (AXFX_REVERBHI_EXP_DPL2& unit : m_ReverbParameters)
        AXFXReverbHiExpShutdownDpl2(&unit);
    AXFX_REVERBHI_EXP_DPL2& first = m_ReverbParameters[0];
    SetDefaults(first);
    // A missing file or preset is no failure: the defaults stand and the reverb still starts.
    if (Load("reverb_wii.cfg") == 0 && SetDefault(XoAL0_Hash_String("default")) == 0)
        ApplyPreset(first);
    // Copied before either effect is started; afterwards the copy would share the first one's
    // working memory.
    m_ReverbParameters[1] = first;
    // Starting an effect allocates through these hooks, so they must be in place first.
    AXFXSetHooks(AllocateEffectMemory, ReleaseEffectMemory);
    for (AXFX_REVERBHI_EXP_DPL2& unit : m_ReverbParameters)
        AXFXReverbHiExpInitDpl2(&unit);
    AXRegisterAuxACallback(AXFXReverbHiExpCallbackDpl2, &m_ReverbParameters[0]);
    AXRegisterAuxBCallback(AXFXReverbHiExpCallbackDpl2, &m_ReverbParameters[1]);
    return 0;
}

uint32_t XoAL1_Reverb_Wii::Update(uint32_t elapsedMs)
{
    XoAL1_Reverb::Update(elapsedMs);
    // The flag starts raised, so the first update sends the volumes even if no target was set.
    if (!m_VolumesChanged)
        return 0;
    UpdateVolumes(elapsedMs);
    const auto level = [this](uint32_t unit) {
        // Maps 1.0 to 32767 and the limit of 2.0 to 65535, the most 16 bits can hold.
        return static_cast<uint16_t>(Clamp(m_pMasterVolumesWet[unit], 0.0f, 2.0f) * 32767.5f);
    };
    AXSetAuxAReturnVolume(level(0));
    AXSetAuxBReturnVolume(level(1));
    return 0;
}
