/*
 * Points at the key-frame entries of one linked chunk in place, finds them by hash and checks that
 * an entry's keys lie inside that chunk's payload.
 */
#include "ui/scenes/KeyFrameManager.h"

#include "ui/scenes/SortedHashSearch.h"

KeyFrameManager::~KeyFrameManager()
{
    m_noKeyframes = 0;
    m_pKeyframeBuffer = nullptr;
}

void KeyFrameManager::RegisterKeyFrameLibrary(Viff::KeyFrame::Header* header, uint32_t size)
{
    m_noKeyframes = static_cast<int32_t>(header->count.Get());
    m_pKeyframeBuffer = reinterpret_cast<CKeyFrameEntry*>(header + 1);
    m_pPayload = reinterpret_cast<const char*>(header);
    m_uPayloadSize = size;
}

// Only the chunk indexed now is forgotten: a second chunk that replaced the
// first stays when the first unlinks.
void KeyFrameManager::UnregisterKeyFrameLibrary(Viff::KeyFrame::Header* header)
{
    if (reinterpret_cast<const char*>(header) != m_pPayload)
        return;
    m_noKeyframes = 0;
    m_pKeyframeBuffer = nullptr;
    m_pPayload = nullptr;
    m_uPayloadSize = 0;
}

CKeyFrameEntry* KeyFrameManager::GetKeyFrameEntry(uint32_t hash) const
{
    // A count above 0x7FFFFFFF became negative in the cast at registration, so nothing is found
    // then.
    if (m_noKeyframes <= 0)
        return nullptr;
    return FindSortedByHash(m_pKeyframeBuffer, static_cast<uint32_t>(m_noKeyframes), hash);
}

bool KeyFrameManager::KeysFit(const CKeyFrameEntry* entry, uint32_t keySize) const
{
    const char* keys = entry->keyframe_data.get();
    const char* end = m_pPayload + m_uPayloadSize;
    // The product is taken in 64 bits: 65536 frames of 65536 bytes would wrap to 0 in 32 bits and
    // pass.
    return keys >= m_pPayload && keys <= end && uint64_t{entry->Frames()} * keySize <= static_cast<uint64_t>(end - keys);
}
