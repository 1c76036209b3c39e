#include "script/VrnScriptImageCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool VrnScriptImageCheck::Text(const uint8_t* p)
{
    if (!Contains(p, 1))
        return false;
    const auto at = static_cast<uint32_t>(p - image);
    const void* nul = std::memchr(p, 0, size - at);
    if (nul == nullptr)
        return false;
    // Constants often name one text: claim it once.
    if (m_textSeen.empty())
        m_textSeen.resize(size);
    if (!m_textSeen[at]) {
        m_textSeen[at] = true;
        Read(p, static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p) + 1, "a text");
    }
    return true;
}

void VrnScriptImageCheck::Claim(const uint8_t* p, uint32_t bytes, const char* what, bool written)
{
    if (bytes == 0)
        return;
    const auto start = static_cast<uint32_t>(p - image);
    m_spans.push_back({start, start + bytes, what, written});
}

void VrnScriptImageCheck::Written(const uint8_t* p, uint32_t bytes, const char* what)
{
    Claim(p, bytes, what, true);
}

void VrnScriptImageCheck::Read(const uint8_t* p, uint32_t bytes, const char* what)
{
    Claim(p, bytes, what, false);
}

bool VrnScriptImageCheck::ClaimCollection(const uint8_t* block, const uint8_t* elements, uint32_t elementBytes,
                                          uint32_t type)
{
    if (m_blockType.empty())
        m_blockType.resize(size / 4 + 1, 0);
    uint8_t& claimed = m_blockType[static_cast<uint32_t>(block - image) / 4];
    if (claimed != 0)
        return claimed == type || Fail("constant collection read as two types");
    claimed = static_cast<uint8_t>(type);
    Written(block, 16, "a constant collection");
    Written(elements, elementBytes, "constant collection elements");
    return true;
}

bool VrnScriptImageCheck::SpansApart()
{
    std::sort(m_spans.begin(), m_spans.end(), [](const Span& a, const Span& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.end != b.end ? a.end < b.end : std::strcmp(a.what, b.what) < 0;
    });
    // Sweeping by start, a span overlaps an earlier one exactly when it starts
    // before that one's end: track the furthest end of any span and of the
    // written ones.
    const Span* furthest = nullptr;
    const Span* furthestWritten = nullptr;
    for (const Span& s : m_spans) {
        if (s.end > size || s.end < s.start)
            return Fail("a part of the image runs past its end");
        const Span* other = nullptr;
        if (furthestWritten != nullptr && s.start < furthestWritten->end)
            other = furthestWritten;
        else if (s.written && furthest != nullptr && s.start < furthest->end)
            other = furthest;
        if (other != nullptr) {
            std::snprintf(m_overlap, sizeof(m_overlap), "%s and %s overlap", other->what, s.what);
            return Fail(m_overlap);
        }
        if (furthest == nullptr || s.end > furthest->end)
            furthest = &s;
        if (s.written && (furthestWritten == nullptr || s.end > furthestWritten->end))
            furthestWritten = &s;
    }
    return true;
}
