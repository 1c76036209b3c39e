#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al1/XoAL1_PlaybackItem.h"

class XoAL2_Component_Base;
class XoAL2_Noise;

enum ePartPlayState : int32_t {
    ePartPlayState_Stopped = 0,
    ePartPlayState_Started = 1,
    ePartPlayState_Paused = 2,
};

// One part of a component (engine, exhaust, gearbox ...): a list of noises
// that it drives from the component's shared parameters. It is made on the
// facade's audio manager and known by the hash of its name. Levels are
// attenuations in hundredths of a decibel (0 full).
class XoAL2_Part_Base : public XoAL1_PlaybackItem {
public:
    // The loudest attenuation of the throttle cross-fade's layers.
    static constexpr float kXFadeFloor = 4800.0f;

    explicit XoAL2_Part_Base(const char* name);
    ~XoAL2_Part_Base() override = default;

    // Parts run in their component's update, with its place and motion.
    uint32_t Update(uint32_t /*elapsedMs*/) override { return 0; }
    uint32_t SetVolume(uint16_t level) override;
    // Kept for noises whose channel type changes; 0.
    uint32_t SetPan(float pan) override;
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    XoAL1_PlaybackItem* Duplicate(uint16_t /*instanceCount*/) override { return nullptr; }
    uint32_t InstanceChildren() override { return 0; }

    virtual uint32_t Reset_Hard();
    virtual uint32_t Reset_Soft() { return 0; }
    virtual uint32_t Init();
    virtual uint32_t Destroy() { return 0; }
    // The base step of every part: nothing while disabled; noises whose
    // channel type differs from the part's take it (a playing one restarts);
    // 3D and distance noises move to `position`.
    virtual uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                            const XoVector3& top, const XoVector3& front);

    // Appends the sounder or sounder group of that event (or of an instance
    // of it); 1 when there is none.
    uint32_t AddNoiseByHash(uint32_t eventHash);
    // Appends a sound the caller found; 1 for null or without room.
    uint32_t AddNoise(XoAL2_Noise* noise);
    // Mutes or unmutes every noise; a disabled part skips its updates.
    uint32_t Disable(bool disable);

    // Equal-power cross-fade over a throttle x (0 .. 1): the off-throttle
    // layer's level in `initial`, the on-throttle layer's in `next`, each at
    // most kXFadeFloor.
    static void XFadePeakVolumeStabaliser(float x, float& initial, float& next);

    bool m_Disabled = false;
    bool m_PartStarted = false;
    bool m_PartMuted = false;
    float m_PartPan = 0.0f;
    ePartPlayState m_PartPlayState = ePartPlayState_Stopped;
    XoAL2_Component_Base* m_Parent = nullptr; // set by the component's AddPart
    XoAL1_ChannelType m_ChannelType = XoAL1_ChannelType_3D;
    XoAL0_SimpleList<XoAL2_Noise> m_NoiseEntries;

protected:
    // A level as the noises take it: truncated toward zero and held to
    // 0 .. 65535 (NaN gives full level).
    static uint16_t ToLevel(float level);
    // The base update; true when the part's own step is to run: it is
    // enabled and belongs to a component, whose parameters it reads.
    bool RunBaseUpdate(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                       const XoVector3& top, const XoVector3& front);
    // The parent's parameters (only while RunBaseUpdate said so).
    float Param(uint32_t index) const;
    void SetParam(uint32_t index, float value);
    // Started with no noise touched.
    uint32_t MarkStarted();
    // The rpm to every noise's envelopes (parameter 0), and the cross-fade
    // of `throttle` to the on- and off-throttle layers named by their hashes.
    void DriveLayers(float rpm, float throttle, uint32_t onHash, uint32_t offHash);
    // The same operation on every noise, in order.
    template <typename Operation>
    void ForEachNoise(Operation operation)
    {
        for (XoAL2_Noise* noise : m_NoiseEntries)
            operation(*noise);
    }
};
