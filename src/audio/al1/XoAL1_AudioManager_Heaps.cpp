// The audio manager's staged heaps. The global heaps take the memory the
// facade hands over and hold what lives for the whole run; locking them
// hands their free space to the game heaps, which hold a level's data and
// can be split into sub heaps. Clearing a game or sub heap destroys the
// items that live in it.
#include <cstdio>
#include <initializer_list>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al0/XoAL0_Wait.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/al1/XoAL1_PlaybackItem.h"
#include "audio/al1/XoAL1_Streamer.h"

namespace {

// Moves the manager's memory through its stages: InitHeap makes the global pair current,
// LockGlobalHeap passes on to the game pair, and SplitGameHeap carves that into sub heaps. Heaps
// go in pairs, with the data heap serving pool A and the SRAM heap pool B, and both halves are
// locked, switched and cleared together. The stage and the lock flags decide which calls are
// accepted; a refused call returns 1. Both clearing methods go through RemoveHeapItems before they
// give up the memory, because destructors still have to run on objects inside it.
constexpr const char* kDataGlobalHeap = "DataGlobalHeap";
constexpr const char* kDataGameHeap = XoAL1_AudioManager::kDataGameHeapName;
constexpr const char* kSRAMGlobalHeap = "SRAMGlobalHeap";
constexpr const char* kSRAMGameHeap = "SRAMGameHeap__";
constexpr const char* kDataSubHeap = "DataSubHeap_";
constexpr const char* kSRAMSubHeap = "SRAMSubHeap_";

// Streamers get this long to stop before the game heap is cleared under them.
constexpr uint32_t kStreamerWaitMs = 20;
// 200 waits of 20 ms give streamers about four seconds before they are stopped by force.
constexpr uint32_t kStreamerWaits = 200;

constexpr uint32_t kDataAlignment = 4;
// Bank memory is allocated on 32 bytes as well, so a bank can start right at the beginning of an
// SRAM sub heap without padding.
constexpr uint32_t kSRAMAlignment = 32;

// The heap gets a name but no memory; SplitGameHeap supplies that later. The index becomes two hex
// digits, so data sub heap 10 is "DataSubHeap_0a". DestroyHeaps deletes the result.
XoAL0_Heap* NewSubHeap(const char* prefix, uint32_t index)
{
    char name[XoAL0_Heap::kNameLength];
    std::snprintf(name, sizeof(name), "%s%02x", prefix, index);
    return new XoAL0_Heap(name);
}

// The largest share of `heap`'s free space, after the padding to
// `alignment`, that `count` blocks on `alignment` can each take.
uint32_t Share(const XoAL0_Heap* heap, uint32_t count, uint32_t alignment)
{
    const auto next = reinterpret_cast<uintptr_t>(heap->GetNextAddress());
    const uintptr_t end = reinterpret_cast<uintptr_t>(heap->GetBaseAddress()) + heap->GetTotalSize();
    // Rounds up to the first aligned address. With alignment 32, next 1010, end 2000 and count 3,
    // start is 1024 and the 976 bytes left give 325 each, cut to 320.
    const uintptr_t start = (next + alignment - 1) / alignment * alignment;
    // Padding can push start past the end, and the unsigned subtraction below would then wrap to a
    // huge size.
    if (heap->GetBaseAddress() == nullptr || start >= end)
        return 0;
    // Rounding the share down to the alignment lets each block end where the next may begin, so no
    // padding is lost between them. The count must not be zero; SplitGameHeap refuses that before
    // calling.
    return static_cast<uint32_t>((end - start) / count) / alignment * alignment;
}

} // namespace

// Accepted only while no heaps exist; a second call returns 1 until DestroyHeaps has run. The
// global heaps are built over the two buffers passed in, while the game heaps start with a name
// alone and get their space from LockGlobalHeap.
uint32_t XoAL1_AudioManager::InitHeap(uint8_t* dataBuffer, uint32_t dataSize, uint8_t* sramBuffer, uint32_t sramSize,
                                      uint8_t numSubHeaps)
{
    if (m_DataGlobalHeap != nullptr || m_HeapStage != XoAL1_AudioManager_HeapStage_Uninitilised)
        return 1;
    m_DataGlobalHeap = new XoAL0_Heap(dataBuffer, dataSize, kDataGlobalHeap);
    m_SRAMGlobalHeap = new XoAL0_Heap(sramBuffer, sramSize, kSRAMGlobalHeap);
    m_DataGameHeap = new XoAL0_Heap(kDataGameHeap);
    m_SRAMGameHeap = new XoAL0_Heap(kSRAMGameHeap);
    m_NumSubHeaps = numSubHeaps;
    m_DataSubHeapList = XoAL0_NewArray<XoAL0_Heap*>(numSubHeaps, XoAllocationPool_A, 4);
    m_SRAMSubHeapList = XoAL0_NewArray<XoAL0_Heap*>(numSubHeaps, XoAllocationPool_A, 4);
    // The heap manager needs room for four fixed heaps and two per sub heap index: with 4 sub
    // heaps that is 12. On failure everything built so far is torn down, so InitHeap can be tried
    // again.
    if (m_DataSubHeapList == nullptr || m_SRAMSubHeapList == nullptr ||
        XoAL0_HeapManager::Init(2u * numSubHeaps + 4) != 0) {
        DestroyHeaps();
        return 1;
    }
    for (XoAL0_Heap* heap : {m_DataGlobalHeap, m_SRAMGlobalHeap, m_DataGameHeap, m_SRAMGameHeap})
        XoAL0_HeapManager::AddHeap(heap);
    for (uint32_t i = 0; i < numSubHeaps; ++i) {
        m_DataSubHeapList[i] = NewSubHeap(kDataSubHeap, i);
        m_SRAMSubHeapList[i] = NewSubHeap(kSRAMSubHeap, i);
        XoAL0_HeapManager::AddHeap(m_DataSubHeapList[i]);
        XoAL0_HeapManager::AddHeap(m_SRAMSubHeapList[i]);
    }
    // The pools are switched only after every heap is registered, and the stage moves last, once
    // the whole setup has succeeded.
    XoAL0_HeapManager::SetPoolAHeap(m_DataGlobalHeap);
    XoAL0_HeapManager::SetPoolBHeap(m_SRAMGlobalHeap);
    XoAL0_HeapManager::SetActive(true);
    m_HeapStage = XoAL1_AudioManager_HeapStage_GlobalHeapActive;
    return 0;
}

// Also serves as the cleanup for an InitHeap that failed halfway, hence the null tests on the two
// arrays. With no data global heap there is nothing to do, so a repeated call is harmless.
void XoAL1_AudioManager::DestroyHeaps()
{
    if (m_DataGlobalHeap == nullptr)
        return;
    // Forget them everywhere before they go.
    XoAL0_HeapManager::Init(0);
    // The heaps are deleted through the arrays, so this must come before the arrays themselves are
    // released.
    for (uint32_t i = 0; i < m_NumSubHeaps; ++i) {
        if (m_DataSubHeapList != nullptr)
            delete m_DataSubHeapList[i];
        if (m_SRAMSubHeapList != nullptr)
            delete m_SRAMSubHeapList[i];
    }
    XoAL0_Release(m_DataSubHeapList);
    XoAL0_Release(m_SRAMSubHeapList);
    for (XoAL0_Heap* heap : {m_DataGlobalHeap, m_SRAMGlobalHeap, m_DataGameHeap, m_SRAMGameHeap})
        delete heap;
    m_DataSubHeapList = m_SRAMSubHeapList = nullptr;
    // Null pointers together with the reset stage are what InitHeap tests for, so the manager can
    // be set up afresh afterwards.
    m_DataGlobalHeap = m_SRAMGlobalHeap = m_DataGameHeap = m_SRAMGameHeap = nullptr;
    m_NumSubHeaps = 0;
    m_HeapStage = XoAL1_AudioManager_HeapStage_Uninitilised;
}

// Works once per InitHeap, since success moves the stage on and no method here moves it back short
// of DestroyHeaps.
uint32_t XoAL1_AudioManager::LockGlobalHeap()
{
    XoOutput("XoA:\nXoA: XoAL1_AudioManager::LockGlobalHeap();\nXoA:\n");
    if (m_DataGlobalHeap == nullptr || m_HeapStage != XoAL1_AudioManager_HeapStage_GlobalHeapActive)
        return 1;
    m_DataGlobalHeap->Lock();
    m_DataGlobalHeap->TransferToHeap(m_DataGameHeap);
    m_SRAMGlobalHeap->Lock();
    m_SRAMGlobalHeap->TransferToHeap(m_SRAMGameHeap);
    // From here on, requests to pools A and B are served by the game heaps. The stage set below is
    // what LockGameHeap, UnlockGameHeap and ClearGameHeap require.
    XoAL0_HeapManager::SetPoolAHeap(m_DataGameHeap);
    XoAL0_HeapManager::SetPoolBHeap(m_SRAMGameHeap);
    m_HeapStage = XoAL1_AudioManager_HeapStage_GameHeapActive;
    return 0;
}

uint32_t XoAL1_AudioManager::LockGameHeap()
{
    XoOutput("XoA: XoAL1_AudioManager::LockGameHeap();\n");
    // The data heap's lock stands for the pair: the SRAM heap's own lock is not tested. Locking an
    // already locked game heap returns 1 rather than counting locks.
    if (m_HeapStage != XoAL1_AudioManager_HeapStage_GameHeapActive || m_DataGlobalHeap == nullptr ||
        !m_DataGlobalHeap->IsLocked() || m_DataGameHeap == nullptr || m_DataGameHeap->IsLocked())
        return 1;
    m_DataGameHeap->Lock();
    m_SRAMGameHeap->Lock();
    return 0;
}

uint32_t XoAL1_AudioManager::UnlockGameHeap()
{
    XoOutput("XoA: XoAL1_AudioManager::UnlockGameHeap();\n");
    // The mirror of LockGameHeap: it needs the data game heap to be locked, so an unmatched unlock
    // returns 1.
    if (m_HeapStage != XoAL1_AudioManager_HeapStage_GameHeapActive || m_DataGlobalHeap == nullptr ||
        m_DataGameHeap == nullptr || !m_DataGameHeap->IsLocked())
        return 1;
    m_DataGameHeap->Unlock();
    m_SRAMGameHeap->Unlock();
    return 0;
}

// Leaves the choice of heaps to the heap manager and tests no stage, unlike the game heap calls
// above.
uint32_t XoAL1_AudioManager::LockCurrentHeap() { return XoAL0_HeapManager::LockCurrentHeaps(); }

uint32_t XoAL1_AudioManager::UnlockCurrentHeap() { return XoAL0_HeapManager::UnlockCurrentHeaps(); }

// Leaves the game heaps empty but locked, and the sub heaps without memory. UnlockGameHeap has to
// follow before SplitGameHeap will accept them again.
uint32_t XoAL1_AudioManager::ClearGameHeap()
{
    XoOutput("XoA:\nXoA: XoAL1_AudioManager::ClearGameHeap()\nXoA:\n");
    for (uint32_t waits = 0; !AreAllStreamersFree(); ++waits) {
        if (waits == kStreamerWaits) {
            XoOutput("Aborted wait for streamers to be stopped - forced stop\n");
            StopAllItems();
            break;
        }
        // Update runs on every pass, with the same time step as the wait, so that stopping
        // streamers can make progress while this loop holds up the caller.
        Update(kStreamerWaitMs);
        XoAL0_Wait(kStreamerWaitMs);
    }
    if (m_HeapStage != XoAL1_AudioManager_HeapStage_GameHeapActive || m_DataGameHeap == nullptr ||
        m_SRAMGameHeap == nullptr)
        return 1;
    // Sub heaps go first because their blocks were carved out of the game heap. Items must be
    // removed while a sub heap still knows its range, since RemoveHeapItems picks them by address;
    // only then is the range set to nothing.
    for (uint32_t i = 0; i < m_NumSubHeaps; ++i) {
        XoAL0_Heap* data = m_DataSubHeapList[i];
        XoAL0_Heap* sram = m_SRAMSubHeapList[i];
        RemoveHeapItems(data, sram);
        for (XoAL0_Heap* heap : {data, sram}) {
            heap->Unlock();
            heap->SetHeapPtr(nullptr, 0);
            heap->Lock();
        }
    }
    m_DataGameHeap->Unlock();
    m_SRAMGameHeap->Unlock();
    // Takes out what was allocated directly in the game heap, while its memory is still intact,
    // before both halves are cleared by name hash.
    RemoveHeapItems(m_DataGameHeap, m_SRAMGameHeap);
    XoAL0_HeapManager::ClearHeap(m_DataGameHeap->GetNameHash());
    XoAL0_HeapManager::ClearHeap(m_SRAMGameHeap->GetNameHash());
    m_DataGameHeap->Lock();
    m_SRAMGameHeap->Lock();
    return 0;
}

// Membership is judged by an object's address in the data heap alone; the SRAM heap is only tested
// for null. The order matters: sounds stop first, then objects are removed, and last the survivors
// drop their references.
uint32_t XoAL1_AudioManager::RemoveHeapItems(XoAL0_Heap* dataHeap, XoAL0_Heap* sramHeap)
{
    if (dataHeap == nullptr || sramHeap == nullptr)
        return 1;
    const XoAL0_Heap& heap = *dataHeap;
    const auto inside = [&heap](const void* item) { return heap.Contains(item); };
    // Two ways out of a list: keep takes off the entry and leaves the object untouched, its memory
    // going with the heap, while destroy runs the destructor first. Banks, instances and groups
    // take the first way.
    const auto keep = [](const void*) {};
    const auto destroy = [](const XoAL1_Item* item) { delete item; };
    // The layers above let go first, while what they hold still works.
    if (m_HeapItemsRemovedHook != nullptr)
        m_HeapItemsRemovedHook(heap);
    {
        Section section(*this, CS_UpdateItemsList);
        // A sound that stays but plays data that goes stops now: its voice
        // must not read the cleared sample memory.
        for (int32_t i = 0; i < m_UpdateItems.GetNumItems(); ++i) {
            XoAL1_PlaybackItem* item = m_UpdateItems.get(i);
            if (!inside(item) && inside(item->GetDataPointer()))
                item->Stop();
        }
        // Playback items are destroyed before the channel data, since an item may point to data in
        // the same heap.
        m_UpdateItems.remove_if(inside, destroy);
        XoAL1_PlaybackItem::NoteUpdateListChange();
        m_ChannelDataItems.remove_if(inside, destroy);
        m_AudioBanks.remove_if(inside, keep);
        m_InstanceList.remove_if(inside, keep);
        if (inside(m_pLoadingAudioBank))
            m_pLoadingAudioBank = nullptr;
    }
    {
        Section section(*this, CS_SoundInfoList);
        m_SoundInfos.remove_if(inside, destroy);
    }
    {
        Section section(*this, CS_MixPresetList);
        // Cleared before the presets are deleted, so the current preset never points to a
        // destroyed one.
        if (inside(m_pCurrentMixPreset))
            m_pCurrentMixPreset = nullptr;
        m_MixPresets.remove_if(inside, [](XoAL1_MixPreset* preset) {
            preset->CleanUp();
            delete preset;
        });
    }
    {
        Section section(*this, CS_MasterGroupList);
        m_MasterGroups.remove_if(inside, keep);
    }
    {
        Section section(*this, CS_SubGroupList);
        m_SubGroups.remove_if(inside, keep);
    }
    {
        // Their slots' channels go back to the manager with them.
        Section section(*this, CS_ChannelGroupList);
        m_ChannelGroups.remove_if(inside, destroy);
    }
    // What stays forgets what goes.
    const auto forget = [&heap](auto& list) {
        for (int32_t i = 0; i < list.GetNumItems(); ++i)
            list.get(i)->ForgetHeap(heap);
    };
    // Channels and streamers have no removal pass above, so this is where they are told about the
    // heap.
    forget(m_MasterGroups);
    forget(m_SubGroups);
    forget(m_UpdateItems);
    forget(m_Channels);
    forget(m_Streamers);
    return 0;
}

// Every test comes before the first allocation. The count may be lower than the number of sub
// heaps made by InitHeap; those beyond it are left as they are.
uint32_t XoAL1_AudioManager::SplitGameHeap(uint8_t count)
{
    if (count == 0 || count > m_NumSubHeaps || m_DataGlobalHeap == nullptr || !m_DataGlobalHeap->IsLocked() ||
        m_DataGameHeap == nullptr || m_SRAMGameHeap == nullptr || m_DataGameHeap->GetFreeSize() == 0 ||
        m_SRAMGameHeap->GetFreeSize() == 0)
        return 1;
    // Shares fit after the padding to each block's alignment, so every block
    // can be carved and a refusal leaves the game heaps as they were.
    const uint32_t dataShare = Share(m_DataGameHeap, count, kDataAlignment);
    // With 1000 aligned data bytes and a count of 3, each data block is 332 bytes and 4 stay
    // unused. A share of 0 means the space is too small for that many blocks.
    const uint32_t sramShare = Share(m_SRAMGameHeap, count, kSRAMAlignment);
    if (dataShare == 0 || sramShare == 0 || m_DataGameHeap->IsLocked() || m_SRAMGameHeap->IsLocked())
        return 1;
    for (uint32_t i = 0; i < count; ++i) {
        m_DataSubHeapList[i]->SetHeapPtr(static_cast<uint8_t*>(m_DataGameHeap->Alloc(dataShare, kDataAlignment)),
                                         dataShare);
        m_SRAMSubHeapList[i]->SetHeapPtr(static_cast<uint8_t*>(m_SRAMGameHeap->Alloc(sramShare, kSRAMAlignment)),
                                         sramShare);
        // Each sub heap starts locked, so UnlockSubHeap must be called before it is filled.
        m_DataSubHeapList[i]->Lock();
        m_SRAMSubHeapList[i]->Lock();
    }
    m_DataGameHeap->Lock();
    m_SRAMGameHeap->Lock();
    // Sub heap 0 becomes the current pair; ActivateSubHeap switches to another.
    XoAL0_HeapManager::SetPoolAHeap(m_DataSubHeapList[0]);
    XoAL0_HeapManager::SetPoolBHeap(m_SRAMSubHeapList[0]);
    return 0;
}

// Only redirects the pools; the lock state of the old and new pairs stays as it was. Once
// DestroyHeaps has set the number of sub heaps to 0, every index is refused.
uint32_t XoAL1_AudioManager::ActivateSubHeap(uint8_t index)
{
    if (index >= m_NumSubHeaps)
        return 1;
    XoAL0_HeapManager::SetPoolAHeap(m_DataSubHeapList[index]);
    XoAL0_HeapManager::SetPoolBHeap(m_SRAMSubHeapList[index]);
    return 0;
}

// Unlike ClearGameHeap, this keeps the sub heap's block, so it can be unlocked and filled again
// without a new split. It does not wait for streamers to stop.
uint32_t XoAL1_AudioManager::ClearSubHeap(uint8_t index)
{
    if (index >= m_NumSubHeaps)
        return 1;
    XoAL0_Heap* data = m_DataSubHeapList[index];
    XoAL0_Heap* sram = m_SRAMSubHeapList[index];
    data->Unlock();
    sram->Unlock();
    // Must come before the two Clear calls, as the destructors work on objects in this memory.
    RemoveHeapItems(data, sram);
    data->Clear();
    sram->Clear();
    data->Lock();
    sram->Lock();
    return 0;
}

uint32_t XoAL1_AudioManager::UnlockSubHeap(uint8_t index)
{
    if (index >= m_NumSubHeaps)
        return 1;
    m_DataSubHeapList[index]->Unlock();
    m_SRAMSubHeapList[index]->Unlock();
    return 0;
}

uint32_t XoAL1_AudioManager::LockSubHeap(uint8_t index)
{
    if (index >= m_NumSubHeaps)
        return 1;
    m_DataSubHeapList[index]->Lock();
    m_SRAMSubHeapList[index]->Lock();
    return 0;
}
