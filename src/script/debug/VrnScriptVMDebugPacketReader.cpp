/*
 * Decodes integers, raw bytes and strings from a received body, moving one cursor, m_idx, through
 * a buffer it does not own. A read that succeeds leaves the cursor just past what it took, so
 * reads must follow the order in which the sender wrote. The signed and the copying reads rest on
 * the unsigned and in-place ones.
 */
#include "script/debug/VrnScriptVMDebugPacketReader.h"

#include <cstring>

#include "script/debug/VrnScriptVMDebugProtocol.h"

bool VrnScriptVMDebugPacketReader::Read32(uint32_t* out)
{
    if (Remaining() < 4)
        return false;
    VrnScriptVMDebugMakeHostByteOrder32(out, m_data + m_idx);
    m_idx += 4;
    return true;
}

bool VrnScriptVMDebugPacketReader::Read32(int32_t* out)
{
    uint32_t v = 0;
    if (!Read32(&v))
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool VrnScriptVMDebugPacketReader::Read64(uint64_t* out)
{
    if (Remaining() < 8)
        return false;
    VrnScriptVMDebugMakeHostByteOrder64(out, m_data + m_idx);
    m_idx += 8;
    return true;
}

bool VrnScriptVMDebugPacketReader::ReadBytes(void* out, int32_t size)
{
    // A negative size would pass the second test and turn huge in the cast to size_t.
    if (size < 0 || Remaining() < size)
        return false;
    if (size == 0)
        return true; // an empty body may have no data at all
    std::memcpy(out, m_data + m_idx, static_cast<size_t>(size));
    m_idx += size;
    return true;
}

bool VrnScriptVMDebugPacketReader::ReadStringInPlace(const char** out)
{
    if (Remaining() <= 0)
        return false; // nothing left, perhaps not even a body to search
    const void* nul = std::memchr(m_data + m_idx, 0, static_cast<size_t>(Remaining()));
    if (nul == nullptr)
        return false;
    *out = reinterpret_cast<const char*>(m_data + m_idx);
    // With "ab" at index 4 the NUL is at 6, so the cursor moves to 7.
    m_idx = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - m_data) + 1;
    return true;
}

bool VrnScriptVMDebugPacketReader::ReadString(char* buffer, int32_t bufferSize)
{
    const char* text = nullptr;
    if (bufferSize <= 0 || !ReadStringInPlace(&text))
        return false;
    // strncpy adds no NUL when the text is too long. With bufferSize 4, "hello" becomes "hel", yet
    // the cursor has passed the whole string, so the next read stays in step.
    std::strncpy(buffer, text, static_cast<size_t>(bufferSize - 1));
    buffer[bufferSize - 1] = '\0';
    return true;
}
