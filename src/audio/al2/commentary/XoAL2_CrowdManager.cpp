#include "audio/al2/commentary/XoAL2_CrowdManager.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "audio/interface/XoAudioInterface.h"

const std::array<uint32_t, XoAL2_CrowdManager::kGroupCount> XoAL2_CrowdManager::s_groupNames = {
    XoAL0_Hash_String("AUD_START"), XoAL0_Hash_String("AUD_END"),  XoAL0_Hash_String("AUD_OOH"),
    XoAL0_Hash_String("AUD_AHH"),   XoAL0_Hash_String("AUD_BOO"),  XoAL0_Hash_String("AUD_YEAH"),
    XoAL0_Hash_String("AUD_CHEER"), XoAL0_Hash_String("AUD_LOOP"),
};

XoAL2_CrowdManager::XoAL2_CrowdManager() : m_cue("CrowdCue", XoAudioInterface::m_AudioManager, 8)
{
    m_groups = XoAL0_NewArray<XoAL2_SounderGroup*>(kGroupCount, XoAllocationPool_A, 4);
    if (m_groups == nullptr) {
        XoOutput("XoA: *** Error - Out of data memory");
    } else {
        m_groupCount = kGroupCount;
        for (int32_t i = 0; i < kGroupCount; ++i) {
            XoAL2_Noise* noise =
                XoAudioInterface::GetNoiseFromEventID(XoAudioInterface::InstanceEvent(s_groupNames[i]));
            m_groups[i] = noise != nullptr && noise->GetItemTypeHash() == Hash_XoAL2_SounderGroup
                              ? static_cast<XoAL2_SounderGroup*>(noise)
                              : nullptr;
        }
    }
    m_cue.Start();
}

XoAL2_CrowdManager::~XoAL2_CrowdManager() { m_cue.ClearList(true); }
