/*
 * Tags items from both constructors with the channel data type hash and turns the sample buffer's
 * pointer into an arena address, 0 without a buffer.
 */
#include "audio/al1/XoAL1_ChannelData.h"

#include "audio/XoItemTypes.h"
#include "platform/os/HostArena.h"

XoAL1_ChannelData::XoAL1_ChannelData(const char* name) : XoAL1_Item(name) { m_ItemTypeHash = Hash_XoAL1_ChannelData; }

XoAL1_ChannelData::XoAL1_ChannelData(uint32_t hash) : XoAL1_Item(hash) { m_ItemTypeHash = Hash_XoAL1_ChannelData; }

uint32_t XoAL1_ChannelData::GetBufferArenaAddress() const
{
    return m_DataBuffer != nullptr ? ToArenaAddress(m_DataBuffer) : 0;
}
