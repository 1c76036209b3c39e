/*
 * Builds a mix under its group's hash and copies settings member by member, as XoAL1_Item deletes
 * its assignment.
 */
#include "audio/al1/XoAL1_Mix.h"

#include "audio/XoItemTypes.h"

XoAL1_Mix::XoAL1_Mix(uint32_t groupHash) : XoAL1_Item(groupHash) { m_ItemTypeHash = Hash_XoAL1_Mix; }

XoAL1_Mix& XoAL1_Mix::operator=(const XoAL1_Mix& other)
{
    m_tFade = other.m_tFade;
    m_nVolume = other.m_nVolume;
    return *this;
}
