#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/ConsoleArithmetic.h"
#include "ui/scenes/CKeyFrameEntry.h"
#include "ui/objects/CObjectEntry.h"

// The base of the kinds whose key frames carry more than the plain values
// (corner colours, particle settings): their sets hold `Key` records, so key
// look-ups step over those and evaluation fills the kind's extra state too.
template <typename Key>
class CKeyedObject : public CObjectEntry {
public:
    using CObjectEntry::CObjectEntry;

    bool PlayAnimByHash(uint32_t KeyHashStart, uint32_t KeyHashLoopStart, uint32_t KeyHashLoopEnd,
                        PLAYBACKTYPE pbtype, int NumLoops, bool AffectChildren) override
    {
        return PlayBetweenKeys(ByHash(KeyHashStart), ByHash(KeyHashLoopStart), ByHash(KeyHashLoopEnd), pbtype, NumLoops,
                               AffectChildren);
    }

    // Animates from the key the object rests on to `keyHash`; an object
    // between keys fails as for a missing target.
    bool MoveToKeyFrame(uint32_t keyHash, PLAYBACKTYPE PlayBackType) override
    {
        const Key* target = ByHash(keyHash);
        const Key* current = ByFrame(FloatToU32(m_uiCurrentKeyFrame));
        if (target == nullptr || current == nullptr) {
            ResetObject(true);
            return false;
        }
        const auto from = static_cast<float>(current->frame_number);
        PlayAnim(from, from, static_cast<float>(target->frame_number), PlayBackType, 1, true);
        return true;
    }

    bool GetKeyframeDataAtKeyframe(Viff::KeyFrame::KeyFrameData& Dest, uint32_t keyHash) override
    {
        const Key* key = ByHash(keyHash);
        if (key == nullptr)
            return false;
        Key scratch{};
        m_pKeyFrameEntry->GetKeyFrameFromIndex(Dest, scratch, static_cast<float>(key->frame_number),
                                               m_KeyFrameState.AnimTimer.AnimType, m_uOverride);
        m_bIsOn = m_KeyFrameState.KeyframeData.is_on;
        return true;
    }

    void GetKeyframeProperties() override
    {
        if (m_pKeyFrameEntry == nullptr || m_pKeyFrameEntry->Frames() == 0)
            return;
        m_pKeyFrameEntry->GetKeyFrameFromIndex(m_KeyFrameState.KeyframeData, KeyState(), m_uiCurrentKeyFrame,
                                               m_KeyFrameState.AnimTimer.AnimType, m_uOverride);
        m_bIsOn = m_KeyFrameState.KeyframeData.is_on;
        UpdateRenderProperties();
    }

protected:
    // The kind's evaluated extra state.
    virtual Key& KeyState() = 0;

private:
    const Key* ByHash(uint32_t hash) const
    {
        if (m_pKeyFrameEntry == nullptr)
            return nullptr;
        if constexpr (std::is_same_v<Key, Viff::KeyFrame::GouraudKeyFrameData>)
            return m_pKeyFrameEntry->GetGouraudKeyFrameDataByHash(hash);
        else
            return m_pKeyFrameEntry->GetParticleKeyFrameDataByHash(hash);
    }
    const Key* ByFrame(uint32_t frame) const
    {
        if (m_pKeyFrameEntry == nullptr)
            return nullptr;
        if constexpr (std::is_same_v<Key, Viff::KeyFrame::GouraudKeyFrameData>)
            return m_pKeyFrameEntry->GetGouraudKeyFrameDataByFrame(frame);
        else
            return m_pKeyFrameEntry->GetParticleKeyFrameDataByFrame(frame);
    }
};
