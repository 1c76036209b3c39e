#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Object.h"

// Every object of the audio library: known by the hash of its name and by
// the hash of its class name (XoItemTypes.h). Names are not kept.
class XoAL1_Item : public XoAL0_Object {
public:
    explicit XoAL1_Item(const char* name);
    explicit XoAL1_Item(uint32_t hash);
    virtual ~XoAL1_Item() { m_HashValue = 0; }
    XoAL1_Item(const XoAL1_Item&) = delete;
    XoAL1_Item& operator=(const XoAL1_Item&) = delete;

    virtual uint32_t Update(uint32_t elapsedMs) = 0;
    // A new 8-byte record (pool A): the name hash, then the type hash, each
    // big-endian. 1 (null, length 0) without memory.
    virtual uint32_t Write(uint8_t*& buffer, uint32_t& length);
    // Writes the item's line at text position (x, y); returns the lines used.
    virtual int32_t DrawDebug(int32_t x, int32_t y);
    virtual void SetHash(uint32_t hash) { m_HashValue = hash; }
    // With `hashIt`, the hash of `name` (0 for null) becomes the item's.
    virtual uint32_t SetName(const char* name, bool hashIt);

    uint32_t GetHash() const { return m_HashValue; }
    uint32_t GetItemTypeHash() const { return m_ItemTypeHash; }
    const char* GetName() const { return ""; }

protected:
    uint32_t m_HashValue = 0;
    uint32_t m_ItemTypeHash;
};
