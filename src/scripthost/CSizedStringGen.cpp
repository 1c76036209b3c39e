/*
 * Keeps each script-built text in a fixed heap buffer and links all live generators into one
 * static list. The constructor and destructor maintain that list, and Find walks it to check a
 * script's opaque value.
 */
#include "scripthost/CSizedStringGen.h"

#include <algorithm>
#include <cstring>

CSizedStringGen* CSizedStringGen::s_pFirstLive = nullptr;

CSizedStringGen::CSizedStringGen(int32_t size)
    : maxSize(std::clamp(size, int32_t{1}, kMaxSize)), m_String(new char[static_cast<size_t>(maxSize)]),
      m_pNextLive(s_pFirstLive)
{
    m_String[0] = '\0';
    s_pFirstLive = this;
}

CSizedStringGen::~CSizedStringGen()
{
    // Walks the links rather than the nodes, so removing the first generator needs no special
    // case.
    for (CSizedStringGen** link = &s_pFirstLive; *link != nullptr; link = &(*link)->m_pNextLive) {
        if (*link == this) {
            *link = m_pNextLive;
            break;
        }
    }
    delete[] m_String;
}

void CSizedStringGen::Clear()
{
    m_length = 0;
    m_String[0] = '\0';
}

void CSizedStringGen::Assign(const char* text)
{
    Clear();
    Append(text, std::strlen(text));
}

void CSizedStringGen::Append(const char* text, size_t length)
{
    // One byte is kept for the NUL: with maxSize 8 and 5 characters held, 2 more fit.
    length = std::min(length, static_cast<size_t>(maxSize) - 1 - m_length);
    std::memcpy(m_String + m_length, text, length);
    m_length += length;
    m_String[m_length] = '\0';
}

CSizedStringGen* CSizedStringGen::Find(const void* address)
{
    // Compares addresses only, so a stale value is never dereferenced.
    for (CSizedStringGen* g = s_pFirstLive; g != nullptr; g = g->m_pNextLive)
        if (g == address)
            return g;
    return nullptr;
}
