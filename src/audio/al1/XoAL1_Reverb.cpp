/*
 * Loads reverb presets from XML into a fixed array, finds them by hashed name, and steps each
 * unit's dry and wet levels toward their targets. While parsing, m_PresetCount is the index of the
 * preset being filled: opening an element clears that slot, attributes write into it, and closing
 * the element commits it. SetDefault then picks the preset that GetProperty reads. The level
 * arrays belong to a derived class, which must set the pointers and the unit count together.
 */
#include "audio/al1/XoAL1_Reverb.h"

#include <cstring>

#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al0/XoAL0_Refusal.h"

namespace {

constexpr int32_t kDebugColumn = 5;

} // namespace

uint32_t XoAL1_Reverb::Load(const char* path)
{
    XoAL0_File2 file;
    int32_t length = 0;
    // The tests run in order, so the length is asked only of an open file; IsOpen then tells the
    // two refusals apart.
    if (file.Open(path, 0, 0, false) != 0 || file.GetLength(length) != 0 || length <= 0) {
        XoOutput("Failed to open file %s\n", path);
        SayStartupSoundRefused(path, file.IsOpen() ? "empty" : "not on the disc");
        return 1;
    }
    const uint32_t alignment = XoAL0_File2::GetReadBufferByteAlignment(false);
    // Rounds up to whole blocks and always past the data: with an alignment of 32, 63 bytes take
    // 64, but 64 bytes take 96.
    const uint32_t size = alignment * ((static_cast<uint32_t>(length) + alignment) / alignment);
    auto* buffer = static_cast<char*>(XoAllocateTemporaryMemory(size, 4));
    if (buffer == nullptr) {
        XoOutput("Failed to allocated memory for temporary file buffer for %s\n", path);
        return 1;
    }
    uint32_t read = 0;
    const uint32_t failed = file.Read_Data(buffer, static_cast<uint32_t>(length), read, false);
    // Closed before the result is looked at, so both outcomes leave the file closed.
    file.Close();
    if (failed != 0) {
        XoDeallocateTemporaryMemory(buffer);
        XoOutput("Failed to read data from file %s\n", path);
        SayStartupSoundRefused(path, "could not be read");
        return 1;
    }
    // The parser calls the three handlers below. The preset count is not reset, so a second load
    // adds to the presets already held.
    const uint32_t result = ParseData(buffer, read);
    if (result != 0)
        SayStartupSoundRefused(path, "does not parse: no XML declaration, or an encoding of none");
    else if (StoppedEarly())
        SayStartupSoundStoppedEarly(path, StoppedAtLine());
    // Nothing points into the buffer by now: the handlers keep only hashes and floats.
    XoDeallocateTemporaryMemory(buffer);
    return result;
}

uint32_t XoAL1_Reverb::OnElementOpen(const char* name)
{
    // The slot may hold leftovers of a preset that was never closed, and stale properties would
    // then join the new one.
    if (std::strcmp(name, "preset") == 0 && m_PresetCount < kMaxPresets)
        m_Presets[m_PresetCount] = Preset{};
    return 0;
}

uint32_t XoAL1_Reverb::OnAttributeValue(const char* value)
{
    if (m_PresetCount >= kMaxPresets)
        return 0;
    Preset& preset = m_Presets[m_PresetCount];
    // Also keeps the reference below inside the array. With 24 properties stored, further ones are
    // dropped.
    if (preset.propertyCount >= kMaxProperties)
        return 0;
    // Name and value go into the same slot, in either order, because the slot moves on only when
    // the property closes.
    PropertyValue& property = preset.properties[preset.propertyCount];
    if (CheckElementAttrib("preset", "name"))
        preset.defaultHash = XoAL0_Hash_String(value);
    else if (CheckElementAttrib("property", "name"))
        property.propertyHash = XoAL0_Hash_String(value);
    else if (CheckElementAttrib("property", "value"))
        property.value = static_cast<float>(Xo_atof(value));
    return 0;
}

uint32_t XoAL1_Reverb::OnElementClose(const char* /*name*/)
{
    if (m_PresetCount >= kMaxPresets)
        return 0;
    if (CheckElement("property")) {
        if (m_Presets[m_PresetCount].propertyCount < kMaxProperties)
            ++m_Presets[m_PresetCount].propertyCount;
    } else if (CheckElement("preset")) {
        // Only now can SetDefault find the preset; one cut off before its closing tag stays
        // invisible.
        ++m_PresetCount;
    }
    return 0;
}

uint32_t XoAL1_Reverb::SetDefault(uint32_t hash)
{
    // The first of two equal names wins. When none matches, the current preset stays as it was.
    for (uint32_t i = 0; i < m_PresetCount; ++i) {
        if (m_Presets[i].defaultHash == hash) {
            m_CurrentPreset = &m_Presets[i];
            return 0;
        }
    }
    return 1;
}

uint32_t XoAL1_Reverb::GetProperty(uint32_t hash, float& value) const
{
    // On failure the output is left untouched, so callers must test the result before using it.
    if (m_CurrentPreset == nullptr)
        return 1;
    for (uint32_t i = 0; i < m_CurrentPreset->propertyCount; ++i) {
        if (m_CurrentPreset->properties[i].propertyHash == hash) {
            value = m_CurrentPreset->properties[i].value;
            return 0;
        }
    }
    return 1;
}

void XoAL1_Reverb::SetTargetMasterVolume(uint32_t unit, bool wet, float volume)
{
    // The unit count is 0 until a derived class supplies the arrays, which also keeps the null
    // pointers from being used.
    if (unit < m_ReverbUnitQty)
        (wet ? m_pTargetMasterVolumesWet : m_pTargetMasterVolumesDry)[unit] = Xo_clamp(volume, 0.0f, 1.0f);
    m_VolumesChanged = true;
}

void XoAL1_Reverb::Mute()
{
    // A repeated call must not raise the flag again, or it would buy the levels another step.
    if (m_Muted)
        return;
    m_Muted = m_VolumesChanged = true;
    if (m_DebuggingActive)
        XoOutput("*************** Muted Reverb ***************\n");
}

void XoAL1_Reverb::UnMute()
{
    if (!m_Muted)
        return;
    // The wet level was forced to 0 while muted and its target kept, so it climbs again from 0.
    m_Muted = false;
    m_VolumesChanged = true;
    if (m_DebuggingActive)
        XoOutput("*************** Un-Muted Reverb ***************\n");
}

uint32_t XoAL1_Reverb::Update(uint32_t /*elapsedMs*/)
{
    if (!m_DebuggingActive)
        return 0;
    XoOutputXY(kDebugColumn, 5, "-- XoAudio: Reverb Values --\n");
    for (uint32_t unit = 0; unit < m_ReverbUnitQty; ++unit)
        XoOutputXY(kDebugColumn, static_cast<int32_t>(7 + unit),
                   "Unit: %d - DRY:: Targ(%.2f) Val(%.2f), WET:: Targ(%.2f) Val(%.2f)\n", static_cast<int32_t>(unit),
                   static_cast<double>(m_pTargetMasterVolumesDry[unit]), static_cast<double>(m_pMasterVolumesDry[unit]),
                   static_cast<double>(m_pTargetMasterVolumesWet[unit]), static_cast<double>(m_pMasterVolumesWet[unit]));
    XoOutputXY(kDebugColumn, 4, m_Muted ? "Reverb Muted" : "Reverb Un-Muted");
    return 0;
}

void XoAL1_Reverb::UpdateVolumes(uint32_t elapsedMs)
{
    const auto ms = static_cast<float>(elapsedMs);
    for (uint32_t unit = 0; unit < m_ReverbUnitQty; ++unit) {
        float& dry = m_pMasterVolumesDry[unit];
        float& wet = m_pMasterVolumesWet[unit];
        const float dryTarget = m_pTargetMasterVolumesDry[unit];
        const float wetTarget = m_pTargetMasterVolumesWet[unit];
        const bool leaving = dryTarget < dry || wetTarget < wet;
        // A share of the remaining distance: at 0.0006 and 16 ms it is 0.0096, taking a level from
        // 1 to 0.9904 on its way to 0. At 2000 ms it is 1.2, which would land on -0.2 without the
        // limit below.
        const float ratio = (leaving ? m_LerpRatioLeave : m_LerpRatioEnter) * ms;
        // A long step must not pass a target: on the way down a level that
        // ends below its target is raised to it, on the way up one that
        // ends above is lowered.
        const auto step = [leaving, ratio](float& value, float target) {
            value += ratio * (target - value);
            if (leaving ? value < target : value > target)
                value = target;
        };
        step(dry, dryTarget);
        step(wet, wetTarget);
        // Applied after the step so that it has the last word; the dry level moves on as usual.
        if (m_Muted)
            wet = 0.0f;
    }
    m_VolumesChanged = false;
}
