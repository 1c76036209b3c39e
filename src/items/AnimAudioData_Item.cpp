/*
 * Turns the entries an animation step has passed into sound actions on the parent item, giving the
 * item the place before each action. The entry table is shared with the source, so it must outlive
 * this object.
 */
#include "items/AnimAudioData_Item.h"

#include "items/Item.h"

AnimAudioData_Item::AnimAudioData_Item(const AnimAudioData& source, Item* item) : m_ParentItem(item)
{
    m_AnimAudioEntryData = source.m_NumAnimEntries != 0 ? source.m_AnimAudioEntryData : nullptr;
    m_NumAnimEntries = source.m_NumAnimEntries;
    m_iObjectHash = source.m_iObjectHash;
    m_iPositionHash = source.m_iPositionHash;
}

void AnimAudioData_Item::Process(uint32_t animHash, float start, float end, float length) const
{
    if (m_AnimAudioEntryData == nullptr || m_ParentItem == nullptr)
        return;
    for (uint16_t i = 0; i < m_NumAnimEntries; ++i) {
        const AnimAudioEntry& e = m_AnimAudioEntryData[i];
        if (e.animHash != animHash)
            continue;
        // The lists count 30 frames a second, the clips 60.
        const float frame = 2.0f * e.frameIndex;
        // A step from 50 to 4 in a clip of length 60 has wrapped: entry frame 28, doubled to 56,
        // passes, and so does entry frame 1, doubled to 2.
        const bool passed = start <= end ? start <= frame && frame <= end
                                         : (start <= frame && frame <= length) || (0.0f <= frame && frame <= end);
        if (!passed || (e.flags & kSkipEntryFlag) != 0 || !Item::IsAudioAction(e.hash))
            continue;
        m_ParentItem->m_SpecialPosition = m_Position;
        m_ParentItem->m_SpecialPositionSet = true;
        m_ParentItem->PerformAudioAction(e.hash, true);
    }
}
