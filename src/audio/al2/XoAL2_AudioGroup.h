#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al1/XoAL1_PlaybackItem.h"

class XoAL2_Noise;

// Several sounds fixed to one moving object: named positions, each an
// offset in the object's frame (x right, y up, z forward) with the noises
// that sound there. The owner moves, turns and sets the level and pitch of
// the whole; the next update hands them to every noise.
class XoAL2_AudioGroup : public XoAL1_PlaybackItem {
public:
    struct sPosition : XoAL0_Object {
        uint32_t name = 0;
        XoVector3 offset;
        XoAL0_SimpleList<XoAL2_Noise> noises;
    };

    XoAL2_AudioGroup(const char* name, XoAL1_AudioManager* manager);
    XoAL2_AudioGroup(uint32_t hash, XoAL1_AudioManager* manager);
    ~XoAL2_AudioGroup() override;

    // Names may repeat; look-ups find the first. Nothing is added without memory.
    void AddPosition(uint32_t name, const XoVector3& offset);
    // 1 when no position has that name. The new offset shows after the
    // next move or turn of the group.
    uint32_t SetPosition(uint32_t name, const XoVector3& offset);
    // 1 when no position has that name.
    uint32_t AddNoise(XoAL2_Noise* noise, uint32_t name);
    uint32_t SetPosition(const XoVector3& position, const XoVector3& velocity) override;
    // `top` is the object's up axis, `front` its forward axis.
    virtual uint32_t SetOrientation(const XoVector3& top, const XoVector3& front);
    uint32_t SetVolume(uint16_t level) override;
    uint32_t SetFrequencyOffset(float factor) override;
    uint32_t SetPan(float /*pan*/) override { return 0; }

    // Places every noise and gives it the level and pitch, for what changed.
    uint32_t Update(uint32_t elapsedMs) override;
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    XoAL1_PlaybackItem* Duplicate(uint16_t /*index*/) override { return nullptr; }
    uint32_t InstanceChildren() override { return 1; }

private:
    sPosition* Find(uint32_t name) const;
    // The same operation on every noise, in order.
    template <typename Operation>
    void ForEachNoise(Operation operation);

    XoAL0_SimpleList<sPosition> m_Positions;
    bool m_PositionChanged = true;
    XoVector3 m_Position;
    XoVector3 m_Velocity;
    XoVector3 m_TopOrientation{0.0f, 1.0f, 0.0f};
    XoVector3 m_FrontOrientation{0.0f, 0.0f, 1.0f};
    bool m_VolumeChanged = true;
    uint16_t m_Volume = 0;
    bool m_FrequencyChanged = true;
    float m_FrequencyOffset = 1.0f;
};
