#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al1/XoAL1_Item.h"
#include "audio/al1/XoAL1_Mix.h"

class XoAL1_AudioManager;

// A named set of group levels applied in one call (a quieter music group
// during speech, say). The scene reader builds them; the manager keeps them.
class XoAL1_MixPreset : public XoAL1_Item {
public:
    XoAL1_MixPreset(uint32_t hash, XoAL1_AudioManager* manager);

    uint32_t Update(uint32_t /*elapsedMs*/) override { return 0; }

    // Destroys every mix and empties the list.
    virtual void CleanUp();
    // false when no list node can be had.
    virtual bool AddMix(XoAL1_Mix* mix);
    virtual XoAL1_Mix* GetMix(int32_t index) const;
    virtual XoAL1_Mix* GetMix(uint32_t groupHash) const;
    // The mix's level; silence (10000) when there is no such mix.
    virtual uint16_t GetMixVolume(int32_t index) const;
    virtual uint16_t GetMixVolume(uint32_t groupHash) const;
    // Sets each named mix group's level at once (groups that do not exist
    // are skipped) and becomes the manager's current preset; nothing
    // without a manager or mixes.
    virtual void ApplyMix();
    // Each mix takes the fade and level of the other's mix at its position.
    virtual XoAL1_MixPreset& operator=(const XoAL1_MixPreset& other);

    int32_t GetMixCount() const { return m_Mixes.GetSize(); }

private:
    mutable XoAL0_SimpleList<XoAL1_Mix> m_Mixes; // a walk moves the list's cursor
    XoAL1_AudioManager* m_pAudioManager;
};
