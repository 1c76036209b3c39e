/*
 * Copies the first non-null text with its terminator; even an empty text blocks later ones.
 */
#include "resources/KoWriteOnceString.h"

#include <cstring>

void KoWriteOnceString::Set(const char* text)
{
    if (m_pString != nullptr || text == nullptr)
        return;
    const size_t length = std::strlen(text);
    m_pString = new char[length + 1];
    std::memcpy(m_pString, text, length + 1);
}
