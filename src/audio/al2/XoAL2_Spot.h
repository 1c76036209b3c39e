#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_StaticList.h"
#include "audio/al0/XoVector3.h"
#include "audio/al1/XoAL1_Item.h"
#include "audio/al1/XoAL1_PlaybackItem.h"

class XoAL0_Heap;
class XoAL1_AudioManager;
class XoAL2_Noise;

// A sound fixed at a place on the track: an event, a position, distances, a
// level and a pitch. Its own instance of the event switches itself on and
// off by the listener's distance.
class XoAL2_Spot : public XoAL1_Item {
public:
    explicit XoAL2_Spot(const char* name);

    uint32_t Update(uint32_t elapsedMs) override;
    virtual uint32_t GetGroupHash() const { return m_nGroupHash; }
    using XoAL1_Item::SetName;
    virtual uint32_t SetName(const char* name) { return XoAL1_Item::SetName(name, true); }

    // Gives the spot its own instance of its event (a sounder or sounder
    // group) with the spot's settings and Doppler; 1 when there is none.
    uint32_t InstanceNoise(XoAL1_AudioManager* manager);
    // 1 without a noise; 0 when it already plays; otherwise its settings go
    // to the noise, which starts under location control (when culled by
    // distance).
    uint32_t Start();
    uint32_t Stop(); // 1 without a noise
    bool IsPlaying() const;

    void SetPosition(const XoVector3& position) { m_Position = position; }
    void SetMinMaxDistance(float minimum, float maximum)
    {
        m_MinDistance = minimum;
        m_MaxDistance = maximum;
    }
    void SetVolume(uint16_t level) { m_Volume = level; }
    void SetFrequencyOffset(float factor) { m_FrequencyOffset = factor; }
    void SetType(XoAL1_ChannelType type) { m_Type = type; }
    void SetGroupHash(uint32_t hash) { m_nGroupHash = hash; }
    void SetEventHash(uint32_t hash) { m_nEventHash = hash; }

    XoAL2_Noise* GetNoise() const { return m_Noise; }
    void ForgetNoise() { m_Noise = nullptr; }
    const XoVector3& GetPosition() const { return m_Position; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    uint16_t GetVolume() const { return m_Volume; }
    float GetFrequencyOffset() const { return m_FrequencyOffset; }
    XoAL1_ChannelType GetType() const { return m_Type; }
    uint32_t GetEventHash() const { return m_nEventHash; }

private:
    // The spot's settings on its noise.
    void Apply();

    XoAL2_Noise* m_Noise = nullptr;
    XoVector3 m_Position;
    float m_MinDistance = 100.0f;
    float m_MaxDistance = 250.0f;
    uint16_t m_Volume = 0;
    float m_FrequencyOffset = 1.0f;
    XoAL1_ChannelType m_Type = XoAL1_ChannelType_3D;
    uint32_t m_nGroupHash = 0;          // kept for the caller
    uint32_t m_nEventHash = 0xFFFFFFFFu; // none
    bool m_DistanceCull = true;
};

// The spots of one track.
class XoAL2_SpotManager : public XoAL0_Object {
public:
    XoAL2_SpotManager(XoAL1_AudioManager* manager, uint32_t capacity);

    // 1 for null, or when the list is full: the spot is then destroyed
    // (its memory stays with the audio heap).
    uint32_t AddSpot(XoAL2_Spot* spot);
    // Gives every spot its own instance of its event.
    void FixUpSpots();
    // Starts every spot that has a noise and does not play.
    void StartAll();
    void StopAll();
    // Forgets every spot; they are neither stopped nor destroyed.
    void Cleanup();
    // Forgets the spots living in `heap` (about to be cleared) and, in those
    // that stay, their instances that live there.
    void ForgetHeap(const XoAL0_Heap& heap);
    // Draws each spot when asked to.
    uint32_t Update(uint32_t elapsedMs);

    void SetDebugDraw(bool draw) { m_DebugDraw = draw; }
    int32_t GetNumSpots() const { return m_SpotList.GetNumItems(); }
    XoAL2_Spot* GetSpot(int32_t index) const { return m_SpotList.get(index); }
    // The spot named by `nameHash`, or null.
    XoAL2_Spot* FindSpot(uint32_t nameHash) const;

private:
    bool m_DebugDraw = false;
    XoAL0_StaticList<XoAL2_Spot> m_SpotList;
    XoAL1_AudioManager* m_AudioManager;
};
