#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al1/XoAL1_Item.h"

// A name standing for a piece of channel data (or another sound info):
// asked for a name, it answers with the data's name hash. Plays nothing.
class XoAL2_SoundInfo : public XoAL1_Item {
public:
    explicit XoAL2_SoundInfo(const char* name);
    explicit XoAL2_SoundInfo(uint32_t hash);

    uint32_t Update(uint32_t /*elapsedMs*/) override { return 0; }
    virtual void SetDataHash(uint32_t hash) { m_nDataHash = hash; }
    // The data's name hash, 0 when unset; a plain info ignores the selector.
    virtual uint32_t GetDataHash(int32_t /*selector*/) { return m_nDataHash; }
    virtual void SetGroupHash(uint32_t hash) { m_nGroupHash = hash; }
    virtual uint32_t GetGroupHash() const { return m_nGroupHash; }

    // The sound info behind a registered item, or null for another kind.
    static XoAL2_SoundInfo* FromItem(XoAL1_Item* item);

protected:
    uint32_t m_nDataHash = 0;
    uint32_t m_nGroupHash = 0; // a mix group's; kept for the caller
};

struct XoAL2_SoundInfoEntry {
    uint32_t m_nHash;
    bool m_blFlag; // played in the current shuffle pass
    uint8_t m_nData8;
};

enum XoAL2_SoundInfoGroup_PerfInfo : int32_t {
    XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index = 0,
    XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent = 1,
    XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle = 2,
    XoAL2_SoundInfoGroup_PerfInfo_RandomType_Pure = 3,
};

// Several data hashes, one chosen per ask: by index, by percentage of the
// list, or drawn at random (a shuffle plays each once per pass).
class XoAL2_SoundInfoGroup : public XoAL2_SoundInfo {
public:
    explicit XoAL2_SoundInfoGroup(const char* name);
    explicit XoAL2_SoundInfoGroup(uint32_t hash);
    ~XoAL2_SoundInfoGroup() override;

    // Appends an entry; nothing is added without memory.
    void SetDataHash(uint32_t hash) override;
    // By the kind: the index, the percentage (0 .. 100) or nothing (the
    // draws). 0 for an empty group, an index outside it or an unknown kind.
    uint32_t GetDataHash(int32_t selector) override;
    virtual XoAL0_SimpleList<XoAL2_SoundInfoEntry>* GetSoundInfoList() { return &m_SoundInfos; }

    // `flag` 1 on a shuffle: no entry repeats before every one has played.
    void SetPerfType(int32_t type, int32_t flag);
    int32_t GetPerfType() const { return m_nPerfType; }
    int32_t GetPerfFlag() const { return m_nPerfFlag; }

private:
    uint32_t Shuffle();

    XoAL0_SimpleList<XoAL2_SoundInfoEntry> m_SoundInfos;
    XoAL2_SoundInfoGroup_PerfInfo m_nPerfType = XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle;
    int32_t m_nPerfFlag = 1;
};
