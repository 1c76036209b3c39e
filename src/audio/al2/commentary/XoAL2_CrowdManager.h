#pragma once

#include <array>
#include <cstdint>

#include "audio/al0/XoVector3.h"
#include "audio/al2/XoAL2_AudioCue.h"

class XoAL2_SounderGroup;

// The spectators of one track: a cue for their reactions and an instance of
// each of the eight crowd groups, found by their fixed event names.
class XoAL2_CrowdManager {
public:
    static constexpr int32_t kGroupCount = 8;

    // Instances the crowd events on the facade's audio manager (a missing
    // event, or one that is not a sounder group, leaves its entry null)
    // and starts the cue, so that what is queued on it plays at once.
    XoAL2_CrowdManager();
    // Every queued sound stops.
    ~XoAL2_CrowdManager();
    XoAL2_CrowdManager(const XoAL2_CrowdManager&) = delete;
    XoAL2_CrowdManager& operator=(const XoAL2_CrowdManager&) = delete;

    uint32_t Update(uint32_t elapsedMs) { return m_cue.Update(elapsedMs); }

    XoAL2_AudioCue& GetCue() { return m_cue; }
    // Null outside the groups held (none when memory ran out).
    XoAL2_SounderGroup* GetGroup(int32_t index) const
    {
        return index >= 0 && index < m_groupCount ? m_groups[index] : nullptr;
    }
    int32_t GetGroupCount() const { return m_groupCount; }

    // Queues group `index`'s reaction on the cue, placed at `where` when given
    // (the group keeps its own place otherwise). It plays once what is
    // before it has played, unless it waits longer than `relevanceMs`.
    // False without the group, or when the cue is full.
    bool React(int32_t index, const XoVector3* where, uint32_t relevanceMs);

    // "AUD_START", "AUD_END", "AUD_OOH", "AUD_AHH", "AUD_BOO", "AUD_YEAH",
    // "AUD_CHEER", "AUD_LOOP", and their hashes, hashed once.
    static const std::array<const char*, kGroupCount> s_groupTexts;
    static const std::array<uint32_t, kGroupCount> s_groupNames;

private:
    XoAL2_AudioCue m_cue;
    XoAL2_SounderGroup** m_groups = nullptr;
    int32_t m_groupCount = 0;
};
