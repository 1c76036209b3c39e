#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_StaticList.h"
#include "audio/al0/XoVector3.h"
#include "audio/al1/XoAL1_ChannelGroup.h"
#include "audio/al1/XoAL1_Item.h"

class XoAL0_Heap;
class XoAL1_Channel;
class XoAL1_ChannelData;
class XoAL1_Group;
class XoAL1_MixPreset;
class XoAL1_PlaybackItem;
class XoAL1_Reverb;
class XoAL1_Streamer;

// The platform's switches; the console has none.
class XoAL1_SystemFlags : public XoAL0_Object {
public:
    virtual ~XoAL1_SystemFlags() = default;
    virtual void Reset() {}
};

// A loaded audio bank: one block of sample memory that bank-resident channel
// data point into.
struct XoAL1_AudioBank {
    char* m_SourceFileName;
    uint32_t m_Size; // bytes
    uint8_t* m_DataBuffer;
};

struct XoAL1_GroupDuckInfo {
    uint32_t m_hashGroup;
    uint16_t m_volume;
};

// The registries' capacities.
struct XoAL1_AudioManager_Init {
    uint16_t m_MaxUpdateItems;
    uint16_t m_MaxAudioBanks;
    uint16_t m_MaxChannelDataItems;
    uint16_t m_MaxChannels;
    uint16_t m_MaxStreamers;
    uint16_t m_MaxSubGroups;
    uint16_t m_MaxMasterGroups;
    uint16_t m_MaxInstances;
    uint16_t m_MaxChannelGroups;
    uint16_t m_MaxSoundInfos;
    uint16_t m_MaxMixPresets;
};

enum XoAL1_AudioManager_HeapStage : int32_t {
    XoAL1_AudioManager_HeapStage_Uninitilised = 0,
    XoAL1_AudioManager_HeapStage_GlobalHeapActive = 1,
    XoAL1_AudioManager_HeapStage_GameHeapActive = 2,
};

enum XoAL1_AudioManager_AudioBankLoadState : int32_t {
    XoAL1_AudioManager_AudioBankLoadState_Opening = 0,
    XoAL1_AudioManager_AudioBankLoadState_Loading = 1,
    XoAL1_AudioManager_AudioBankLoadState_Finished = 2,
};

// The centre of the library's layer 1: fixed-capacity registries of what can
// sound or shape sound, updated once a frame; channels handed out by
// priority; the 3D listener; the staged audio heaps (global, then game, then
// sub heaps, in both pools); audio banks loaded from disc. Game thread only.
//
// Each registry's walk is bracketed by its critical section; on this
// platform the sections are empty hooks.
class XoAL1_AudioManager : public XoAL1_Item {
public:
    using StolenCallback = XoAL1_ChannelGroup::StolenCallback;
    // Told, before the objects living in a data heap are removed and the
    // heap is cleared, so that the layers above let go of theirs.
    using HeapItemsRemovedHook = void (*)(const XoAL0_Heap& dataHeap);

    enum CriticalSection : int32_t {
        CS_AddAudioBank,
        CS_ChannelList,
        CS_ChannelGroupList,
        CS_SubGroupList,
        CS_MasterGroupList,
        CS_UpdateItemsList,
        CS_ChannelDataItemsList,
        CS_StreamerList,
        CS_SoundInfoList,
        CS_MixPresetList,
        CS_Count,
    };
    static constexpr int32_t kDelayedFreeStreamers = 16;
    static constexpr const char* kDataGameHeapName = "DataGameHeap__";

    explicit XoAL1_AudioManager(const char* name);
    // Forgets the registries and the heaps it made; the registered items
    // are not destroyed, the reverb is.
    ~XoAL1_AudioManager() override;

    // Makes the registries that do not exist yet (a capacity of 0 or no
    // memory leaves one that holds nothing), then the sections, the system
    // flags and Reset. `init` may be null. 0.
    virtual uint32_t Init(const XoAL1_AudioManager_Init* init);
    // The global heaps over the two blocks, the game and sub heaps without
    // memory yet; pools A and B on the global heaps. 1 when done before.
    virtual uint32_t InitHeap(uint8_t* dataBuffer, uint32_t dataSize, uint8_t* sramBuffer, uint32_t sramSize,
                              uint8_t numSubHeaps);
    virtual void Reset();
    virtual void DumpLists();
    virtual void ShowDebug() {}
    virtual uint32_t LockGlobalHeap();
    virtual uint32_t LockGameHeap();
    virtual uint32_t UnlockGameHeap();
    virtual uint32_t LockCurrentHeap();
    virtual uint32_t UnlockCurrentHeap();
    virtual uint32_t ClearGameHeap();
    // Removes from every registry what lives in `dataHeap` (destroying the
    // playable objects, channel data, sound infos, mix presets and channel
    // groups), stops sounds that stay but play data that goes, and has what
    // stays forget it; the hook runs first. 1 when either heap is null.
    virtual uint32_t RemoveHeapItems(XoAL0_Heap* dataHeap, XoAL0_Heap* sramHeap);
    void SetHeapItemsRemovedHook(HeapItemsRemovedHook hook) { m_HeapItemsRemovedHook = hook; }
    virtual uint32_t SplitGameHeap(uint8_t count);
    virtual uint32_t ActivateSubHeap(uint8_t index);
    virtual uint32_t ClearSubHeap(uint8_t index);
    virtual uint32_t UnlockSubHeap(uint8_t index);
    virtual uint32_t LockSubHeap(uint8_t index);
    virtual const float* GetViewMatrix() const { return nullptr; }
    virtual uint32_t UpdatePlatformListener() = 0;
    virtual uint32_t CreateSystemFlags() { return 0; }
    virtual uint32_t LoadChannelData(XoAL1_ChannelData* data, bool async, bool& done);
    virtual uint32_t ParseFileFormat(XoAL1_ChannelData* /*data*/, uint8_t* /*buffer*/, bool /*async*/,
                                     bool& /*done*/)
    {
        return 1;
    }
    virtual uint32_t InternalCreateCriticalSection(uint32_t /*nameHash*/, uint32_t& /*handle*/) { return 0; }
    virtual uint32_t InternalWaitEnterCriticalSection(uint32_t /*handle*/) { return 0; }
    virtual uint32_t InternalLeaveCriticalSection(uint32_t /*handle*/) { return 0; }
    virtual uint32_t InternalReleaseCriticalSection(uint32_t /*handle*/) { return 0; }
    virtual uint32_t CreateCriticalSections();
    virtual uint32_t WaitEnterCriticalSection(int32_t index);
    virtual uint32_t LeaveCriticalSection(int32_t index);
    virtual uint32_t ReleaseCriticalSections();
    virtual void GetListener(XoVector3& position, XoVector3& velocity, XoVector3& top, XoVector3& front) const;
    // The 4x4 row-major world-to-listener matrix of a listener (translation
    // in the last row, whose last element is left as it is).
    virtual void CalculateViewTransform(float* matrix, const XoVector3& position, const XoVector3& velocity,
                                        const XoVector3& top, const XoVector3& front) const;
    // Where `position` lies for the listener of `matrix`: leftRight and
    // frontRear in -1 .. 1 (both 0 straight above or below), the distance,
    // and the angle in degrees clockwise from ahead. 0.
    virtual uint32_t CalculateLRFRAndDistance(const float* matrix, const XoVector3& position, float& leftRight,
                                              float& frontRear, float& distance, float& angle) const;
    // The platform's own listener; 1 here.
    virtual uint32_t CalculateLRFRAndDistance(const XoVector3& /*position*/, float& /*leftRight*/,
                                              float& /*frontRear*/, float& /*distance*/, float& /*unused*/)
    {
        return 1;
    }

    // The frame: delayed streamer frees, the listener, groups, channels,
    // streamers, the update items that are not dormant, then the reverb.
    uint32_t Update(uint32_t elapsedMs) override;

    // Registries (XoAL0_Error results).
    uint32_t AddChannel(XoAL1_Channel* channel); // 1 for a hash already listed
    uint32_t AddChannelGroup(XoAL1_ChannelGroup* group); // 1 when the list is full
    uint32_t AddMasterGroup(XoAL1_Group* group);
    uint32_t AddSubGroup(XoAL1_Group* group);
    uint32_t AddChannelDataItem(XoAL1_ChannelData* data);
    uint32_t AddSoundInfo(XoAL1_Item* info);
    uint32_t AddMixPreset(XoAL1_MixPreset* preset);
    uint32_t AddAudioBank(XoAL1_AudioBank* bank); // also the bank that loads next
    uint32_t RemoveAudioBank(XoAL1_AudioBank* bank);
    uint32_t RemoveChannelDataItem(XoAL1_ChannelData* data);
    uint32_t AddStreamer(XoAL1_Streamer* streamer); // 1 for null or a hash already listed
    // Kept in ascending order of hash; an equal hash is not added twice.
    uint32_t AddUpdateItem(XoAL1_PlaybackItem* item);
    XoAL1_PlaybackItem* GetUpdateItem(uint32_t hash);
    XoAL1_ChannelData* GetChannelDataItem(uint32_t hash);
    XoAL1_Item* GetSoundInfo(uint32_t hash);
    XoAL1_MixPreset* GetMixPreset(uint32_t hash);
    XoAL1_Group* GetGroup(uint32_t hash); // master groups first
    uint32_t StopAllItems();
    uint32_t AllocateStreamer(XoAL1_Streamer*& out); // 16 when none is free
    uint32_t ReleaseStreamer(XoAL1_Streamer* streamer);
    bool AreAllStreamersFree();
    // Deallocated by a later update, once it can be released.
    uint32_t AddDelayedFreeStreamer(XoAL1_Streamer* streamer);
    uint32_t ConnectSubToMaster(uint32_t subHash, uint32_t masterHash);
    uint32_t ConnectMasterToMaster(uint32_t childHash, uint32_t parentHash);
    uint32_t ConnectSubToSub(uint32_t childHash, uint32_t parentHash);
    // Ducks each group named (or restores it to 0) over `steps` updates; 2
    // when a name is missing, the others still duck.
    uint32_t DuckGroups(const XoAL1_GroupDuckInfo* infos, uint32_t count, uint16_t steps, bool restore);
    uint32_t ResetAllDucking();
    uint32_t DoesEventExist(uint32_t eventId);
    uint16_t GetMasterVolume() const; // silent while muted
    void SetMasterMute(bool mute);
    // The reverb's level target of `unit` (dry or wet), when there is a reverb.
    void SetMasterReverbVolume(uint32_t unit, bool wet, float volume);
    XoAL1_Reverb* GetReverb() const { return m_Reverb; }
    // The mix preset applied last (null until one is, or after it is destroyed).
    XoAL1_MixPreset* GetCurrentMixPreset() const { return m_pCurrentMixPreset; }
    void SetCurrentMixPreset(XoAL1_MixPreset* preset) { m_pCurrentMixPreset = preset; }
    float GetMasterFrequencyOffset() const { return m_MasterFreqOffset; }

    // A channel for a playback item: from its channel group by priority
    // (stealing a lower one) when the priority is 0 or more and the group
    // has slots, else the next free one round-robin. 15 (null) when none.
    uint32_t AllocateChannel(XoAL1_Channel*& out, StolenCallback callback, void* context, uint32_t groupHash,
                             int32_t priority);
    uint32_t ReleaseChannel(XoAL1_Channel* channel, uint32_t groupHash);

    // The name hash of a new instance of the update item `hash` (the item
    // itself the first time), or 0.
    uint32_t InstanceEvent(uint32_t hash);
    uint32_t PauseAll();
    uint32_t ResumeAll();
    // Hands the mix groups' levels to every channel and streamer now, not at
    // the next update: a paused voice then resumes at its group's new level.
    void ApplyGroupVolumes();

    uint32_t SetListener(const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                         const XoVector3& front);
    const XoVector3& GetListenerPosition() const { return m_ListenerPosition; }

    // Reads `bank->m_Size` bytes of `fileName` into new sample memory. A
    // synchronous load ends here (1 on a failed or short read, 32 without
    // memory); an asynchronous one takes its steps in the polls below.
    uint32_t LoadAudioBankFromSource(XoAL1_AudioBank* bank, const char* fileName, bool async);
    uint32_t IsAsyncLoadAudioBankFromSourceComplete(XoAL1_AudioBank* bank, bool& done, bool async);
    uint32_t LoadChannelDataFromSource(XoAL1_ChannelData* data, const char* fileName, bool async, bool& done);

    // Channel and streamer states as one letter each, at text rows 0 and 1.
    void OutputChannelStreamerStats();

    uint32_t GetUpdateTimeDelta() const { return m_UpdateTimeDelta; }
    float GetInverseTimeDelta() const { return m_InverseTimeDelta; }
    void SetAsyncAbort(bool abort) { m_blAsyncAbort = abort; }
    bool IsAsyncAbort() const { return m_blAsyncAbort; }
    bool IsDopplerReset() const { return m_bResetDoppler; }
    void SetResetDoppler() { m_bResetDoppler = true; }
    XoAL1_AudioBank* GetLoadingAudioBank() const { return m_pLoadingAudioBank; }
    // The registries by position (null past the end), for walks that span
    // frames and so keep their own place.
    int32_t GetNumUpdateItems() const { return m_UpdateItems.GetNumItems(); }
    XoAL1_PlaybackItem* GetUpdateItemAt(int32_t index) const { return m_UpdateItems.get(index); }
    XoAL1_ChannelData* GetChannelDataItemAt(int32_t index) const { return m_ChannelDataItems.get(index); }
    XoAL1_AudioBank* GetAudioBankAt(int32_t index) const { return m_AudioBanks.get(index); }
    XoAL1_AudioManager_HeapStage GetHeapStage() const { return m_HeapStage; }
    XoAL0_StaticList<uint32_t>& GetInstanceList() { return m_InstanceList; }
    void SetDebugDisplays(bool fullScreen, bool groups, bool streamerStats);
    bool IsDebugStreamerStats() const { return m_bDebugStreamerStats; }

    static float m_DopplerFactor;

protected:
    // Brackets one registry's walk with its section.
    class Section {
    public:
        Section(XoAL1_AudioManager& manager, CriticalSection index) : m_Manager(manager), m_Index(index)
        {
            m_Manager.WaitEnterCriticalSection(m_Index);
        }
        ~Section() { m_Manager.LeaveCriticalSection(m_Index); }
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        XoAL1_AudioManager& m_Manager;
        CriticalSection m_Index;
    };

    uint32_t StepAudioBankLoad(XoAL1_AudioBank* bank, bool async);
    // Updates every update item that is not dormant, in the list's order.
    void UpdateItems(uint32_t elapsedMs);
    void DrawFullScreenDebug();
    void DrawGroupDebug();
    void DestroyHeaps();

    XoAL0_StaticList<XoAL1_Channel> m_Channels;
    XoAL0_StaticList<XoAL1_Group> m_SubGroups;
    XoAL0_StaticList<XoAL1_Group> m_MasterGroups;
    XoAL0_StaticList<XoAL1_PlaybackItem> m_UpdateItems;
    XoAL0_StaticList<XoAL1_ChannelData> m_ChannelDataItems;
    XoAL0_StaticList<XoAL1_AudioBank> m_AudioBanks;
    XoAL0_StaticList<XoAL1_Streamer> m_Streamers;
    XoAL0_StaticList<XoAL1_Streamer> m_DelayedFreeStreamers;
    XoAL0_StaticList<XoAL1_ChannelGroup> m_ChannelGroups;
    XoAL0_StaticList<XoAL1_Item> m_SoundInfos;
    XoAL0_StaticList<XoAL1_MixPreset> m_MixPresets;
    XoAL0_Heap** m_DataSubHeapList = nullptr;
    XoAL0_Heap** m_SRAMSubHeapList = nullptr;
    uint16_t m_NextChannelIndex = 0;
    float m_MasterFreqOffset = 1.0f;
    uint16_t m_MasterVolume = 0;
    bool m_MasterMute = false;
    XoAL1_SystemFlags* m_SystemFlags = nullptr;
    XoAL1_Reverb* m_Reverb = nullptr; // the platform's, made by its Init
    XoAL1_MixPreset* m_pCurrentMixPreset = nullptr;
    XoVector3 m_ListenerPosition;
    XoVector3 m_ListenerVelocity;
    XoVector3 m_ListenerTopOrientation;
    XoVector3 m_ListenerFrontOrientation;
    bool m_ListenerChanged = false;
    XoAL0_Heap* m_SRAMGlobalHeap = nullptr;
    XoAL0_Heap* m_SRAMGameHeap = nullptr;
    XoAL0_Heap* m_DataGlobalHeap = nullptr;
    XoAL0_Heap* m_DataGameHeap = nullptr;
    uint8_t m_NumSubHeaps = 0;
    XoAL1_AudioManager_HeapStage m_HeapStage = XoAL1_AudioManager_HeapStage_Uninitilised;
    XoAL1_AudioManager_AudioBankLoadState m_AudioBankLoadState = XoAL1_AudioManager_AudioBankLoadState_Finished;
    XoAL0_File2 m_AudioBankFile;
    int32_t m_AudioBankReadLength = 0;
    XoAL1_AudioBank* m_pLoadingAudioBank = nullptr;
    uint32_t m_UpdateTimeDelta = 0;
    float m_InverseTimeDelta = 0.0f;
    uint32_t m_CriticalSectionNameList[CS_Count] = {};
    uint32_t m_CriticalSectionHandleList[CS_Count] = {};
    int32_t m_NumCriticalSections = 0;
    XoAL0_StaticList<uint32_t> m_InstanceList;
    HeapItemsRemovedHook m_HeapItemsRemovedHook = nullptr;
    bool m_blAsyncAbort = false; // a running description load is to give up
    bool m_bResetDoppler = false;
    bool m_bDebugAudioFullScreen = false;
    bool m_bDebugGroups = false;
    bool m_bDebugStreamerStats = false;
};
