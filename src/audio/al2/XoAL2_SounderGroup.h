#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al2/XoAL2_Noise.h"

// The rule that picks which members play.
enum XoAL2_SounderGroup_PerfType : int32_t {
    XoAL2_SounderGroup_PerfType_XFade = 0,    // cross-fade by a parameter
    XoAL2_SounderGroup_PerfType_Random = 1,   // one at random
    XoAL2_SounderGroup_PerfType_Sequence = 2, // the next one each start
    XoAL2_SounderGroup_PerfType_Delay = 3,    // each after its delay
    XoAL2_SounderGroup_PerfType_Chain = 4,    // one after another
    XoAL2_SounderGroup_PerfType_Index = 5,    // the one a parameter names
};

enum XoAL2_SounderGroup_PerfInfo_Random_Type : int32_t {
    XoAL2_SounderGroup_PerfInfo_Random_Type_PureRandom = 0,
    XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle = 1,
};

enum XoAL2_SounderGroup_PerfInfo_IndexType : int32_t {
    XoAL2_SounderGroup_PerfInfo_IndexType_Index = 0,
    XoAL2_SounderGroup_PerfInfo_IndexType_Percent = 1,
};

struct XoAL2_SounderGroup_PerfInfo_XFade {
    float m_MinValue;
    float m_MaxValue;
    uint32_t m_ParamIndex; // the parameter slot that drives the fade
};

struct XoAL2_SounderGroup_PerfInfo_Random {
    XoAL2_SounderGroup_PerfInfo_Random_Type m_Type;
    int32_t m_LastSelectedIndex;
    bool m_NoRepeat;
    uint8_t m_MasterProbability; // percent of starts that play at all
};

struct XoAL2_SounderGroup_PerfInfo_Sequence {
    uint32_t m_NextItemIndex;
    bool m_ResetIndexOnStop;
    bool m_bMultiplay; // earlier members keep playing
};

struct XoAL2_SounderGroup_PerfInfo_Delay {
    uint32_t m_MasterDelay; // ms since the start
    bool m_Started;
};

struct XoAL2_SounderGroup_PerfInfo_Chain {
    XoAL2_Noise* m_PlayingItem;
    uint32_t m_NextItemIndex;
};

struct XoAL2_SounderGroup_PerfInfo_Index {
    XoAL2_SounderGroup_PerfInfo_IndexType m_IndexType;
    uint32_t m_ParamIndex;
};

// The group's selection state; the member named by its kind is the live one.
union XoAL2_SounderGroup_PerfInfo_Union {
    XoAL2_SounderGroup_PerfInfo_XFade xfade;
    XoAL2_SounderGroup_PerfInfo_Random random;
    XoAL2_SounderGroup_PerfInfo_Sequence sequence;
    XoAL2_SounderGroup_PerfInfo_Delay delay;
    XoAL2_SounderGroup_PerfInfo_Chain chain;
    XoAL2_SounderGroup_PerfInfo_Index index;
};

// A member's envelope over the fade parameter: levels 0 .. 1 at four
// ascending parameter values.
struct XoAL2_SoundGroup_NoisePerfInfo_XFade {
    float m_Position[4];
    float m_Attenuation[4];
    float m_BasePitchValue; // the parameter value of the member's own pitch
    bool m_UsePitch;
};

struct XoAL2_SoundGroup_NoisePerfInfo_Random {
    uint32_t m_Weight; // kept; the draws weigh every member alike
    bool m_Played;
};

struct XoAL2_SoundGroup_NoisePerfInfo_Delay {
    uint32_t m_DelayValue; // ms after the group's start
    bool m_Played;
};

// A member's own selection data; chain, index and sequence members have none.
union XoAL2_SounderGroup_NoisePerfInfo_Union {
    XoAL2_SoundGroup_NoisePerfInfo_XFade xfade;
    XoAL2_SoundGroup_NoisePerfInfo_Random random;
    XoAL2_SoundGroup_NoisePerfInfo_Delay delay;
};

struct XoAL2_SounderGroup_NoiseEntry {
    XoAL2_SounderGroup_NoisePerfInfo_Union noisePerfInfo;
    XoAL2_Noise* noise;
};

// A playable event made of other playable events (sounders or groups) and a
// rule that picks which of them play and when. Members are shared, not
// owned: the group never destroys them.
class XoAL2_SounderGroup : public XoAL2_Noise {
public:
    // AddNoise positions besides an index to insert after.
    static constexpr uint32_t kAddAtFront = 0xFFFFFFFFu;
    static constexpr uint32_t kAddAtBack = 0x7FFFFFFFu;

    XoAL2_SounderGroup(const char* name, XoAL1_AudioManager* manager);
    XoAL2_SounderGroup(uint32_t hash, XoAL1_AudioManager* manager);
    ~XoAL2_SounderGroup() override;

    // 1 while started or paused; a new kind starts from its defaults.
    uint32_t SetPlaybackType(XoAL2_SounderGroup_PerfType type);
    XoAL2_SounderGroup_PerfType GetPlaybackType() const { return m_PerfType; }
    // Inserts `noise` at `position` (front, back, or after that index) with
    // the selection data of the group's kind, giving it the group's channel
    // type. 1 for null, a position beyond the list, no memory, or a member
    // that is (or holds) this group.
    uint32_t AddNoise(XoAL2_Noise* noise, uint32_t position);
    XoAL2_SounderGroup_PerfInfo_Union& GetPerfInfo() { return m_PerfInfo; }
    XoAL2_SounderGroup_NoisePerfInfo_Union* GetNoisePerfInfo(const XoAL2_Noise* noise);
    // The selection data of the list's last member; null when empty.
    XoAL2_SounderGroup_NoisePerfInfo_Union* GetLastNoisePerfInfo();
    int32_t GetNoiseCount() const { return m_NoiseEntries.GetSize(); }
    XoAL2_Noise* GetNoise(uint32_t index) const;

    uint32_t Update(uint32_t elapsedMs) override;
    // 1 for an empty group (it still counts as started); the kinds that
    // start one chosen member return its result.
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    uint32_t Trigger() override;
    bool IsPlaying() const override;
    bool IsStreamPreBuffered() const override;
    // Moves below 0.5 (summed over the axes) are dropped.
    uint32_t SetPosition(const XoVector3& position, const XoVector3& velocity) override;
    uint32_t SetPan(float pan) override;
    uint32_t SetMinMaxDistance(float minimum, float maximum) override; // stops at a member's error
    void DopplerEnable(bool enable) override;
    // A copy with a new instance of every member; null when the name exists
    // or a member cannot be instanced.
    XoAL1_PlaybackItem* Duplicate(uint16_t index) override;
    // An instance of every member; 0 at the first that cannot be had.
    uint32_t InstanceChildren() override;

    // Levels and pitches of the members from the fade parameter; `restart`
    // stops every member first.
    uint32_t ProcessXFade(bool restart);

private:
    using Entry = XoAL2_SounderGroup_NoiseEntry;

    // The group's placement, level, mix group, remote and pre-buffering
    // handed to a member about to start.
    void Prepare(XoAL2_Noise& member);
    uint32_t PrepareAndStart(XoAL2_Noise& member);
    void StopAllMembers();
    bool Holds(const XoAL2_Noise* noise) const;
    uint32_t StartRandom();
    uint32_t StartIndex();
    void UpdateDelay(uint32_t elapsedMs);
    void UpdateChain();
    // Starts the chain's next member; false when none is left.
    bool AdvanceChain();

    XoAL0_SimpleList<Entry> m_NoiseEntries;
    XoAL2_SounderGroup_PerfInfo_Union m_PerfInfo;
    XoAL2_SounderGroup_PerfType m_PerfType = XoAL2_SounderGroup_PerfType_Sequence;
};
