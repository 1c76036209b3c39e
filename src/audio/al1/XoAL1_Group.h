#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_PlaybackItem.h"

enum XoAL1_GroupType : uint8_t {
    XoAL1_GroupType_None = 0,
    XoAL1_GroupType_Output = 1,
    XoAL1_GroupType_Master = 2,
    XoAL1_GroupType_Sub = 3,
};

// A mix group: its level is its own plus a duck level that moves in steps
// (one per update) and a fade level that moves over time. Groups chain
// through their parents; playback items add up the chain.
class XoAL1_Group : public XoAL1_PlaybackItem {
public:
    // Called once when a fade reaches its target.
    using FadeCallback = void (*)(void* context, uint32_t groupHash);

    XoAL1_Group(uint32_t hash, XoAL1_AudioManager* manager, XoAL1_GroupType type);

    // Stops duck and fade without callbacks and forgets the chain links.
    virtual void Reset();

    uint32_t Update(uint32_t elapsedMs) override;
    // Duck, base, fade and own levels, held at 10000.
    uint16_t GetVolume() const override;

    // Moves the duck level to `target` over `steps` updates (at once for 0).
    void SetDuckVolume(uint16_t target, uint16_t steps);
    void ResetDucking();
    // Fades from `start` (10001: from where the fade level is) to `target`
    // over `timeMs`; the callback runs once when it arrives, or at once when
    // there is no way to go.
    uint32_t SetFadeDown(uint32_t timeMs, FadeCallback callback, void* context, uint16_t target, uint16_t start);
    uint32_t SetFadeUp(uint32_t timeMs, FadeCallback callback, void* context, uint16_t target, uint16_t start);
    // Ends a fade at once at `level`, without its callback: for an owner
    // that goes before its fade ends.
    void StopFade(uint16_t level);

    // 1 (nothing changes) when `parent` is this group or lies below it.
    uint32_t SetParentGroup(XoAL1_Group* parent);
    XoAL1_Group* GetParentGroup() const { return m_ParentGroup; }
    // The chain's links into `heap` go with the rest.
    void ForgetHeap(const XoAL0_Heap& heap) override;
    XoAL1_Group* GetChildGroup() const { return m_ChildGroup; }
    XoAL1_GroupType GetGroupType() const { return m_GroupType; }
    uint16_t GetDuckVolume() const { return m_DuckVolume; }
    int32_t GetFadeVolume() const { return m_FadeVolume; } // 16.16
    bool IsFading() const { return m_FadeDelta != 0; }

    uint32_t Start() override { return 0; }
    uint32_t Stop() override { return 0; }
    uint32_t Pause() override { return 0; }
    uint32_t Resume() override { return 0; }
    XoAL1_PlaybackItem* Duplicate(uint16_t /*instanceCount*/) override { return nullptr; }
    uint32_t InstanceChildren() override { return 1; }

private:
    uint32_t SetFade(uint32_t timeMs, FadeCallback callback, void* context, uint16_t target, uint16_t start);

    XoAL1_Group* m_ParentGroup = nullptr;
    XoAL1_Group* m_ChildGroup = nullptr;
    XoAL1_GroupType m_GroupType = XoAL1_GroupType_None;
    uint16_t m_DuckVolume = 0;
    uint16_t m_DuckTarget = 0;
    int16_t m_DuckIncrement = 0;
    int32_t m_FadeVolume = 0; // levels in 16.16 fixed point
    int32_t m_FadeTarget = 0;
    int32_t m_FadeDelta = 0;  // per millisecond
    FadeCallback m_FadeCallback = nullptr;
    void* m_FadeCallbackContext = nullptr;
};
