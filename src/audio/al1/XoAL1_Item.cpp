/*
 * Gives audio objects their identity, a name hash and a type hash, and writes that pair out as a
 * record or a debug line.
 */
#include "audio/al1/XoAL1_Item.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "foundation/ByteOrder.h"

// The type hash set here is the base one; derived constructors overwrite it in their bodies.
XoAL1_Item::XoAL1_Item(const char* name) : m_ItemTypeHash(Hash_XoAL1_Item) { SetName(name, true); }

XoAL1_Item::XoAL1_Item(uint32_t hash) : m_HashValue(hash), m_ItemTypeHash(Hash_XoAL1_Item) {}

uint32_t XoAL1_Item::SetName(const char* name, bool hashIt)
{
    // Without `hashIt` the call changes nothing, as the name itself is not stored.
    if (hashIt)
        m_HashValue = name != nullptr ? XoAL0_Hash_String(name) : 0;
    return 0;
}

uint32_t XoAL1_Item::Write(uint8_t*& buffer, uint32_t& length)
{
    buffer = XoAL0_NewArray<uint8_t>(8, XoAllocationPool_A, 4);
    if (buffer == nullptr) {
        length = 0;
        return 1;
    }
    StoreBE32(buffer, m_HashValue);
    StoreBE32(buffer + 4, m_ItemTypeHash);
    length = 8;
    return 0;
}

int32_t XoAL1_Item::DrawDebug(int32_t x, int32_t y)
{
    XoOutputXY(x, y, "Name: %s (0x%08X)  Type:0x%08X", GetName(), m_HashValue, m_ItemTypeHash);
    return 1;
}
