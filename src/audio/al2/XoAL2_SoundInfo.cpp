/*
 * Resolves a sound name to the hash of the data to play. A plain info answers with one stored
 * hash, while a group keeps a list of entries and picks one per call by index, by percentage or at
 * random. The shuffle keeps its state in the entries' played flags, so each ask changes what later
 * asks can return.
 */
#include "audio/al2/XoAL2_SoundInfo.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// Draws a shuffle may spend looking for an entry not played in this pass.
constexpr int32_t kShuffleTries = 10;

} // namespace

XoAL2_SoundInfo::XoAL2_SoundInfo(const char* name) : XoAL1_Item(name) { m_ItemTypeHash = Hash_XoAL2_SoundInfo; }

XoAL2_SoundInfo::XoAL2_SoundInfo(uint32_t hash) : XoAL1_Item(hash) { m_ItemTypeHash = Hash_XoAL2_SoundInfo; }

XoAL2_SoundInfo* XoAL2_SoundInfo::FromItem(XoAL1_Item* item)
{
    if (item == nullptr)
        return nullptr;
    const uint32_t type = item->GetItemTypeHash();
    // The cast rests on the type hash alone, so a further subclass that sets its own hash gets
    // null here until it is added to the test.
    return type == Hash_XoAL2_SoundInfo || type == Hash_XoAL2_SoundInfoGroup ? static_cast<XoAL2_SoundInfo*>(item)
                                                                             : nullptr;
}

XoAL2_SoundInfoGroup::XoAL2_SoundInfoGroup(const char* name) : XoAL2_SoundInfo(name)
{
    m_ItemTypeHash = Hash_XoAL2_SoundInfoGroup;
}

XoAL2_SoundInfoGroup::XoAL2_SoundInfoGroup(uint32_t hash) : XoAL2_SoundInfo(hash)
{
    m_ItemTypeHash = Hash_XoAL2_SoundInfoGroup;
}

XoAL2_SoundInfoGroup::~XoAL2_SoundInfoGroup()
{
    for (XoAL2_SoundInfoEntry* entry : m_SoundInfos)
        XoAL0_Release(entry);
}

void XoAL2_SoundInfoGroup::SetDataHash(uint32_t hash)
{
    // The list holds pointers only; the group owns the entries and frees them in its destructor,
    // or at once when the list refuses one.
    auto* entry = XoAL0_NewArray<XoAL2_SoundInfoEntry>(1, XoAllocationPool_A, 4);
    if (entry == nullptr)
        return;
    *entry = {hash, false, 0};
    if (!m_SoundInfos.Add(entry))
        XoAL0_Release(entry);
}

void XoAL2_SoundInfoGroup::SetPerfType(int32_t type, int32_t flag)
{
    m_nPerfType = static_cast<XoAL2_SoundInfoGroup_PerfInfo>(type);
    m_nPerfFlag = flag;
}

uint32_t XoAL2_SoundInfoGroup::GetDataHash(int32_t selector)
{
    const int32_t count = m_SoundInfos.GetSize();
    // Leaving here on an empty list also keeps the random kinds from taking a remainder by zero.
    if (count == 0)
        return 0;
    switch (m_nPerfType) {
    case XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index:
        return selector >= 0 && selector < count ? m_SoundInfos.Get(selector)->m_nHash : 0;
    case XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent: {
        const int32_t percent = selector < 0 ? 0 : (selector > 100 ? 100 : selector);
        // Entry k - 1 covers the k-th slice of 0 .. 100; below the first
        // slice the first entry answers.
        const int32_t k = FloatToS32(static_cast<float>(percent) / 100.0f * static_cast<float>(count));
        // With four entries, 50 gives k = 2 and entry 1, 100 gives k = 4 and entry 3, and 0 gives
        // k = 0 and entry 0.
        return m_SoundInfos.Get(k >= 1 ? k - 1 : 0)->m_nHash;
    }
    case XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle:
        return Shuffle();
    case XoAL2_SoundInfoGroup_PerfInfo_RandomType_Pure:
        return m_SoundInfos.Get(static_cast<int32_t>(static_cast<uint32_t>(Xo_rand()) % static_cast<uint32_t>(count)))
            ->m_nHash;
    }
    return 0;
}

uint32_t XoAL2_SoundInfoGroup::Shuffle()
{
    int32_t tries = 1;
    if (m_nPerfFlag == 1) {
        bool unplayedLeft = false;
        for (const XoAL2_SoundInfoEntry* entry : m_SoundInfos)
            unplayedLeft = unplayedLeft || !entry->m_blFlag;
        // A new pass begins only when no unplayed entry is left; the flags are cleared before the
        // draw, so the first draw of the pass is accepted.
        if (!unplayedLeft)
            for (XoAL2_SoundInfoEntry* entry : m_SoundInfos)
                entry->m_blFlag = false;
        tries = kShuffleTries;
    }
    const auto count = static_cast<uint32_t>(m_SoundInfos.GetSize());
    while (tries-- > 0) {
        // The loop has already lowered tries, so it is 0 during the last draw, which is taken even
        // if its entry has played. This bounds the search.
        XoAL2_SoundInfoEntry* entry = m_SoundInfos.Get(static_cast<int32_t>(static_cast<uint32_t>(Xo_rand()) % count));
        if (entry->m_blFlag && tries > 0)
            continue;
        if (entry->m_blFlag)
            XoOutput("XoA: XoAL2_SoundInfoGroup::GetDataHash() - Ran out of tries for random sounder\n");
        entry->m_blFlag = true;
        return entry->m_nHash;
    }
    return 0;
}
