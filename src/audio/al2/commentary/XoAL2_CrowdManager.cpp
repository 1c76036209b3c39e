/*
 * Makes one instance of each crowd event and queues reactions from them on a single cue. The
 * constructor reads the facade's audio manager, so that must be set up first, and Update hands the
 * frame time to the cue. Each group is a single instance, so a new place also applies to its
 * reactions already queued.
 */
#include "audio/al2/commentary/XoAL2_CrowdManager.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "audio/interface/XoAudioInterface.h"

// The order fixes the index that GetGroup and React take: 4 is AUD_BOO.
const std::array<const char*, XoAL2_CrowdManager::kGroupCount> XoAL2_CrowdManager::s_groupTexts = {
    "AUD_START", "AUD_END", "AUD_OOH", "AUD_AHH", "AUD_BOO", "AUD_YEAH", "AUD_CHEER", "AUD_LOOP",
};

const std::array<uint32_t, XoAL2_CrowdManager::kGroupCount> XoAL2_CrowdManager::s_groupNames = [] {
    std::array<uint32_t, kGroupCount> names{};
    for (int32_t i = 0; i < kGroupCount; ++i)
        names[i] = XoAL0_Hash_String(s_groupTexts[i]);
    return names;
}();

XoAL2_CrowdManager::XoAL2_CrowdManager() : m_cue("CrowdCue", XoAudioInterface::m_AudioManager, 8)
{
    m_groups = XoAL0_NewArray<XoAL2_SounderGroup*>(kGroupCount, XoAllocationPool_A, 4);
    // On failure m_groupCount stays 0, so GetGroup answers null and React false.
    if (m_groups == nullptr) {
        XoOutput("XoA: *** Error - Out of data memory");
    } else {
        m_groupCount = kGroupCount;
        for (int32_t i = 0; i < kGroupCount; ++i) {
            XoAL2_Noise* noise =
                XoAudioInterface::GetNoiseFromEventID(XoAudioInterface::InstanceEvent(s_groupNames[i]));
            // The type is checked before the cast; a null entry keeps the later indices in place.
            m_groups[i] = noise != nullptr && noise->GetItemTypeHash() == Hash_XoAL2_SounderGroup
                              ? static_cast<XoAL2_SounderGroup*>(noise)
                              : nullptr;
        }
    }
    m_cue.Start();
}

XoAL2_CrowdManager::~XoAL2_CrowdManager() { m_cue.ClearList(true); }

bool XoAL2_CrowdManager::React(int32_t index, const XoVector3* where, uint32_t relevanceMs)
{
    XoAL2_SounderGroup* group = GetGroup(index);
    if (group == nullptr)
        return false;
    if (where != nullptr)
        group->SetPosition(*where, {});
    return m_cue.AddEntry(group, relevanceMs, 0, false, false, 0, 0, nullptr);
}
