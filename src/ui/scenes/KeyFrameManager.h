#pragma once

#include <cstdint>

#include "ui/scenes/CKeyFrameEntry.h"

// The key-frame sets of one file set: one linked "KFRM" chunk at a time (a
// second chunk linked into the same set replaces the first).
class KeyFrameManager {
public:
    KeyFrameManager() = default;
    ~KeyFrameManager();
    KeyFrameManager(const KeyFrameManager&) = delete;
    KeyFrameManager& operator=(const KeyFrameManager&) = delete;

    // `size` is the payload's, so that larger keys can be checked later.
    void RegisterKeyFrameLibrary(Viff::KeyFrame::Header* header, uint32_t size);
    void UnregisterKeyFrameLibrary(Viff::KeyFrame::Header* header);

    // Binary search by set hash; null for an unknown set.
    CKeyFrameEntry* GetKeyFrameEntry(uint32_t hash) const;

    // True when `entry` (of this manager) holds Frames() keys of `keySize`
    // bytes inside its chunk.
    bool KeysFit(const CKeyFrameEntry* entry, uint32_t keySize) const;

    int32_t m_noKeyframes = 0;
    CKeyFrameEntry* m_pKeyframeBuffer = nullptr;

private:
    const char* m_pPayload = nullptr;
    uint32_t m_uPayloadSize = 0;
};
