#include "ui/scenes/CStringGenerator.h"

#include <cstring>

CSizedStringGen::CSizedStringGen(int32_t size)
    : maxSize(size > 0 ? size : 1), m_String(new unsigned char[static_cast<uint32_t>(maxSize)]())
{
}

CSizedStringGen::~CSizedStringGen() { delete[] m_String; }

void CSizedStringGen::GenerateString(unsigned char* buffer, uint32_t size)
{
    if (size == 0)
        return;
    // The owner may have written up to the end of m_String: stop there.
    const auto room = static_cast<uint32_t>(maxSize);
    uint32_t length = 0;
    while (length < room && length + 1 < size && m_String[length] != 0)
        ++length;
    std::memcpy(buffer, m_String, length);
    buffer[length] = 0;
}
