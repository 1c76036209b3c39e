#pragma once

#include <cstdint>

#include "audio/al0/XoVector3.h"
#include "audio/al1/XoAL1_Item.h"

class XoAL0_Heap;
class XoAL1_AudioManager;
class XoAL1_ChannelData;
class XoAL1_Group;

enum XoAL1_ChannelType : int8_t {
    XoAL1_ChannelType_2D = 0,
    XoAL1_ChannelType_3D = 1,
    XoAL1_ChannelType_2DDistance = 2,
    XoAL1_ChannelType_Direct = 3,
};

// Levels are attenuations in hundredths of a decibel: 0 full level, 10000
// silence. They add up along a mix-group chain and are held at 10000.
inline constexpr uint16_t kXoSilentLevel = 10000;
// As a fade's start level: from where the level is.
inline constexpr uint16_t kXoKeepLevel = 10001;

// The part of a playback item's state that Copy snapshots.
struct LocalData_PlayBackItem {
    XoVector3 m_Position;
    // The count of group changes the item's group sum last saw (0: none
    // yet); it lies in the room before the pointers.
    uint32_t m_GroupChangesSeen = 0;
    XoAL1_Group* m_Group = nullptr;
    uint32_t m_ChannelGroupHash = 0;
    int32_t m_Priority = -1; // -1: any free channel
    XoAL1_ChannelData* m_Data = nullptr;
    XoAL1_ChannelType m_Type = XoAL1_ChannelType_3D;
    float m_FrequencyOffset = 1.0f;
    float m_BaseFrequencyOffset = 1.0f;
    float m_DopplerOffset = 1.0f;
    XoVector3 m_Velocity;
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 100.0f;
    float m_Pan = 0.0f; // -1 left .. +1 right
    uint16_t m_Volume = 0;
    uint16_t m_BaseVolume = 0;
    bool m_Mute = false;
    float m_LastDistanceSqrd = 0.0f;
    float m_CurrentDistanceSqrd = 0.0f;
    class XoAL1_PlaybackItem* m_ParentPlaybackItem = nullptr;
};

// Something audible: level, pitch, position, pan, mute, distances, Doppler,
// the mix group it goes through, and change flags that tell the platform
// what to recompute.
class XoAL1_PlaybackItem : public XoAL1_Item {
public:
    XoAL1_PlaybackItem(const char* name, XoAL1_AudioManager* manager);
    XoAL1_PlaybackItem(uint32_t hash, XoAL1_AudioManager* manager);

    uint32_t Write(uint8_t*& buffer, uint32_t& length) override;
    int32_t DrawDebug(int32_t x, int32_t y) override;

    virtual uint32_t SetVolume(uint16_t level);
    // A factor below 0 is refused with 1.
    virtual uint32_t SetFrequencyOffset(float factor);
    // Components within 0.0001 of 0 become 0.
    virtual uint32_t SetPosition(const XoVector3& position, const XoVector3& velocity);
    virtual uint32_t SetPan(float pan);
    virtual uint32_t SetMute(bool mute);
    virtual uint32_t SetMinMaxDistance(float minimum, float maximum);
    virtual uint16_t GetVolume() const { return m_LocalData_PlaybackItem.m_Volume; }
    virtual void DopplerEnable(bool enable) { m_DopplerEnable = enable; }
    virtual uint32_t Start() = 0;
    virtual uint32_t Stop() = 0;
    virtual uint32_t Pause() = 0;
    virtual uint32_t Resume() = 0;
    // A copy made by instancing, or null.
    virtual XoAL1_PlaybackItem* Duplicate(uint16_t instanceCount) = 0;
    virtual uint32_t InstanceChildren() = 0;
    // Whether a paused stream only waits with its buffers filled (resuming
    // everything leaves it waiting).
    virtual bool IsStreamPreBuffered() const { return false; }
    virtual uint32_t SetPlatformVolume() { return 0; }
    virtual uint32_t SetPlatformFrequencyOffset() { return 0; }
    virtual uint32_t SetPlatformPosition() { return 0; }
    virtual uint32_t SetPlatformPan() { return 0; }
    virtual uint32_t SetPlatformVolumePanPosition() { return 0; }
    virtual uint32_t CB_ChannelStopped(class XoAL1_Channel* /*channel*/) { return 0; }
    // The playable event this item is, or null: the registries hold playback
    // items, and the game has no run-time types to ask with.
    virtual class XoAL2_Noise* AsNoise() { return nullptr; }

    uint32_t SetBaseVolume(uint16_t level);
    uint32_t SetBaseFrequencyOffset(float factor);
    uint32_t SetGroup(XoAL1_Group* group); // null is stored and gives 1
    void SetChannelGroupHash(uint32_t hash) { m_LocalData_PlaybackItem.m_ChannelGroupHash = hash; }
    void SetPriority(int32_t priority) { m_LocalData_PlaybackItem.m_Priority = priority; }
    // The item itself is refused (1) and clears the parent.
    uint32_t SetParentPlaybackItem(XoAL1_PlaybackItem* parent);
    uint32_t SetDataPointer(XoAL1_ChannelData* data); // null gives 1
    void SetType(XoAL1_ChannelType type);
    void SetListenerPositionChangeFlag() { m_PositionVelocityChange = true; }
    uint32_t Copy(LocalData_PlayBackItem& record) const;
    // Drops the links (group, data, parent) to objects that live in `heap`,
    // which is about to be cleared.
    virtual void ForgetHeap(const XoAL0_Heap& heap);

    // 10000 when muted; else group, base and own levels, held at 10000.
    uint16_t GetCumulativeVolume() const;
    // Group pitch x Doppler (scaled by the Doppler factor, held within
    // 0.75 .. 1.25) x own and base pitch.
    float GetCumulativeFrequencyScale() const;
    // Sums the group chain's levels and pitch with the master's, and hands
    // what changed to the platform. The chain is walked again only after
    // something it reads has changed.
    void UpdateGroupVolumes();
    // Anything a group chain's sum reads changed: a group's levels, pitch,
    // mute or link, an item's group, the master's level or pitch.
    static void NoteGroupChange() { ++s_groupChanges; }
    void InitDoppler();
    void Doppler();

    const XoVector3& GetPosition() const { return m_LocalData_PlaybackItem.m_Position; }
    const XoVector3& GetVelocity() const { return m_LocalData_PlaybackItem.m_Velocity; }
    XoAL1_Group* GetGroup() const { return m_LocalData_PlaybackItem.m_Group; }
    uint32_t GetChannelGroupHash() const { return m_LocalData_PlaybackItem.m_ChannelGroupHash; }
    int32_t GetPriority() const { return m_LocalData_PlaybackItem.m_Priority; }
    XoAL1_ChannelData* GetDataPointer() const { return m_LocalData_PlaybackItem.m_Data; }
    XoAL1_ChannelType GetType() const { return m_LocalData_PlaybackItem.m_Type; }
    float GetPan() const { return m_LocalData_PlaybackItem.m_Pan; }
    bool GetMute() const { return m_LocalData_PlaybackItem.m_Mute; }
    float GetMinDistance() const { return m_LocalData_PlaybackItem.m_MinDistance; }
    float GetMaxDistance() const { return m_LocalData_PlaybackItem.m_MaxDistance; }
    float GetFrequencyOffset() const { return m_LocalData_PlaybackItem.m_FrequencyOffset; }
    uint16_t GetBaseVolume() const { return m_LocalData_PlaybackItem.m_BaseVolume; }
    float GetDopplerOffset() const { return m_LocalData_PlaybackItem.m_DopplerOffset; }
    uint16_t GetGroupVolume() const { return m_GroupVolume; }
    float GetGroupFreqOffset() const { return m_GroupFreqOffset; }
    XoAL1_PlaybackItem* GetParentPlaybackItem() const { return m_LocalData_PlaybackItem.m_ParentPlaybackItem; }
    XoAL1_PlaybackItem* GetInstancingParent() const { return m_InstancingParent; }
    void SetInstancingParent(XoAL1_PlaybackItem* parent) { m_InstancingParent = parent; }
    uint16_t AddInstance() { return ++m_instanceCount; }
    // The item's update would do nothing until its state changes: the
    // manager's frame passes it by. Only the item itself sets it.
    bool IsUpdateDormant() const { return m_UpdateDormant; }
    // Counts dormant items woken and changes to a manager's list of update
    // items: while it stands still, the items awake are among those a walk
    // last found awake, in their places.
    static uint32_t UpdateWakes() { return s_updateWakes; }
    static void NoteUpdateListChange() { ++s_updateWakes; }
    XoAL1_AudioManager* GetAudioManager() const { return m_AudioManager; }

protected:
    // A group's change reaches every item below it.
    void NoteIfGroup() const;
    // The update has work again (a channel or stream taken, location control on).
    void WakeForUpdates()
    {
        if (m_UpdateDormant) {
            m_UpdateDormant = false;
            ++s_updateWakes;
        }
    }

    LocalData_PlayBackItem m_LocalData_PlaybackItem;
    float m_GroupFreqOffset = 1.0f;
    uint16_t m_GroupVolume = 0;
    bool m_VolumeChange = false;
    bool m_FrequencyOffsetChange = false;
    bool m_PositionVelocityChange = false;
    bool m_PanChange = false;
    bool m_DopplerEnable = false;
    // Set by an update that found nothing to do; every change that gives
    // the update work again clears it before the next frame.
    bool m_UpdateDormant = false;
    uint16_t m_instanceCount = 0;
    XoAL1_PlaybackItem* m_InstancingParent = nullptr;
    XoAL1_AudioManager* m_AudioManager;

    static inline uint32_t s_groupChanges = 1;
    static inline uint32_t s_updateWakes = 0;
};

// a + b held at silence instead of wrapping 16 bits.
inline uint16_t XoAddLevels(uint32_t a, uint32_t b)
{
    const uint32_t sum = a + b;
    return static_cast<uint16_t>(sum < kXoSilentLevel ? sum : kXoSilentLevel);
}
