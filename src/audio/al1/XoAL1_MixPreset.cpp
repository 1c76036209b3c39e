/*
 * Keeps a list of group levels and sets them on the manager's groups in one go. Lookups walk the
 * list from its start, by position or by group hash. The list holds the position of the walk
 * itself, so a lookup on the same preset inside such a loop would disturb it.
 */
#include "audio/al1/XoAL1_MixPreset.h"

#include "audio/XoItemTypes.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_PlaybackItem.h"

XoAL1_MixPreset::XoAL1_MixPreset(uint32_t hash, XoAL1_AudioManager* manager)
    : XoAL1_Item(hash), m_pAudioManager(manager)
{
    m_ItemTypeHash = Hash_XoAL1_MixPreset;
}

// Deletes the mixes too, so a mix must be in one preset only, and once.
void XoAL1_MixPreset::CleanUp()
{
    for (XoAL1_Mix* mix = m_Mixes.GetFirst(); mix != nullptr; mix = m_Mixes.GetNext())
        delete mix;
    m_Mixes.Clear();
}

bool XoAL1_MixPreset::AddMix(XoAL1_Mix* mix) { return m_Mixes.Add(mix); }

XoAL1_Mix* XoAL1_MixPreset::GetMix(int32_t index) const
{
    int32_t at = 0;
    for (XoAL1_Mix* mix = m_Mixes.GetFirst(); mix != nullptr; mix = m_Mixes.GetNext(), ++at)
        if (at == index)
            return mix;
    return nullptr;
}

XoAL1_Mix* XoAL1_MixPreset::GetMix(uint32_t groupHash) const
{
    for (XoAL1_Mix* mix = m_Mixes.GetFirst(); mix != nullptr; mix = m_Mixes.GetNext())
        if (mix->GetHash() == groupHash)
            return mix;
    return nullptr;
}

uint16_t XoAL1_MixPreset::GetMixVolume(int32_t index) const
{
    const XoAL1_Mix* mix = GetMix(index);
    // A group without a mix reads as silent.
    return mix != nullptr ? mix->m_nVolume : kXoSilentLevel;
}

uint16_t XoAL1_MixPreset::GetMixVolume(uint32_t groupHash) const
{
    const XoAL1_Mix* mix = GetMix(groupHash);
    return mix != nullptr ? mix->m_nVolume : kXoSilentLevel;
}

void XoAL1_MixPreset::ApplyMix()
{
    // An empty preset does not become the current one.
    if (m_pAudioManager == nullptr || m_Mixes.GetSize() == 0)
        return;
    for (XoAL1_Mix* mix = m_Mixes.GetFirst(); mix != nullptr; mix = m_Mixes.GetNext()) {
        XoAL1_Group* group = m_pAudioManager->GetGroup(mix->GetHash());
        // Hashes that find no group, or an item of another type, are passed over; the preset still
        // becomes current.
        if (group != nullptr && group->GetItemTypeHash() == Hash_XoAL1_Group)
            group->SetVolume(mix->m_nVolume);
    }
    m_pAudioManager->SetCurrentMixPreset(this);
}

XoAL1_MixPreset& XoAL1_MixPreset::operator=(const XoAL1_MixPreset& other)
{
    const int32_t count = m_Mixes.GetSize();
    // Pairs mixes by position, not by group: with three here and two in the other, the third stays
    // as it is.
    for (int32_t i = 0; i < count; ++i) {
        XoAL1_Mix* mine = GetMix(i);
        const XoAL1_Mix* theirs = other.GetMix(i);
        if (mine != nullptr && theirs != nullptr)
            *mine = *theirs;
    }
    return *this;
}
