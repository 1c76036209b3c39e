/*
 * Links each generator into a list from its constructor until its destructor, so that Find can
 * recognize a live one by comparing addresses, without reading through the pointer it is given.
 */
#include "scripthost/frontend/ScriptStringGen.h"

#include <algorithm>
#include <cstring>

ScriptStringGen* ScriptStringGen::s_pFirstLive = nullptr;

ScriptStringGen::ScriptStringGen(int32_t size)
    : CSizedStringGen(std::clamp(size, int32_t{1}, static_cast<int32_t>(kMaxString))), m_pNextLive(s_pFirstLive)
{
    s_pFirstLive = this;
}

ScriptStringGen::~ScriptStringGen()
{
    for (ScriptStringGen** link = &s_pFirstLive; *link != nullptr; link = &(*link)->m_pNextLive) {
        if (*link == this) {
            *link = m_pNextLive;
            break;
        }
    }
}

void ScriptStringGen::Clear()
{
    m_length = 0;
    m_String[0] = '\0';
}

void ScriptStringGen::Assign(const char* text)
{
    Clear();
    Append(text, std::strlen(text));
}

void ScriptStringGen::Append(const char* text, size_t length)
{
    // One byte is kept for the terminator: with maxSize 8 and 5 characters held, at most 2 more
    // are copied.
    length = std::min(length, static_cast<size_t>(maxSize) - 1 - m_length);
    std::memcpy(m_String + m_length, text, length);
    m_length += length;
    m_String[m_length] = '\0';
}

ScriptStringGen* ScriptStringGen::Find(const void* address)
{
    for (ScriptStringGen* g = s_pFirstLive; g != nullptr; g = g->m_pNextLive)
        if (g == address)
            return g;
    return nullptr;
}

void ScriptStringGen::DestroyAll()
{
    // The destructor unlinks the head, which moves the loop on to the next generator.
    while (s_pFirstLive != nullptr)
        delete s_pFirstLive;
}
