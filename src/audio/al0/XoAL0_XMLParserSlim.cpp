/*
 * Walks an XML text in memory and reports what it meets to handler methods, without building a
 * tree. ParseData checks the declaration, clears the state of the last parse and runs
 * ParseElements, which looks for an element's closing tag first and then calls itself on the text
 * between. Names, values and closings go out through Report in document order, while the element
 * stack lets a handler ask where it is with the Check methods. The buffer must stay in place
 * during the parse, as positions point into it.
 */
#include "audio/al0/XoAL0_XMLParserSlim.h"

#include <cstring>

#include "resources/WiiBackgroundRender.h"

namespace {

// Handler calls between two background frames of a long parse.
constexpr int32_t kHandlerCallsPerFrame = 1000;
// Shared by every parser and carried from one parse to the next, so many short parses also add up
// to a frame.
int32_t s_handlerCountdown = kHandlerCallsPerFrame;

constexpr char kDeclaration[] = "<?xml";
constexpr char kDeclarationEnd[] = "?>";
constexpr char kCommentStart[] = "<!--";
constexpr const char* kEncodingNames[XoXMLSlimEncoding_MAX] = {"none", "utf-8"};

// A name ends at the first character outside this set, such as '-', ':' or '.', so element and
// attribute names must keep to it.
bool IsNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Searches [from, end) only.
const char* Find(const char* from, const char* end, char c)
{
    return from < end ? static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from))) : nullptr;
}

const char* Find(const char* from, const char* end, const char* text)
{
    const size_t length = std::strlen(text);
    for (const char* p = Find(from, end, text[0]); p != nullptr; p = Find(p + 1, end, text[0]))
        if (static_cast<size_t>(end - p) >= length && std::memcmp(p, text, length) == 0)
            return p;
    return nullptr;
}

bool StartsWith(const char* from, const char* end, const char* text)
{
    const size_t length = std::strlen(text);
    return static_cast<size_t>(end - from) >= length && std::memcmp(from, text, length) == 0;
}

const char* SkipName(const char* from, const char* end)
{
    while (from < end && IsNameChar(*from))
        ++from;
    return from;
}

const char* SkipSpace(const char* from, const char* end)
{
    while (from < end && IsSpace(*from))
        ++from;
    return from;
}

// "</" name ">" in [from, end).
const char* FindClosingTag(const char* from, const char* end, const char* name, size_t length)
{
    for (const char* p = Find(from, end, "</"); p != nullptr; p = Find(p + 1, end, "</")) {
        const char* nameStart = p + 2;
        // The strict > leaves room for the '>' read after the name. That character must follow at
        // once, so "</ab>" does not close "a".
        if (static_cast<size_t>(end - nameStart) > length && std::memcmp(nameStart, name, length) == 0 &&
            nameStart[length] == '>')
            return p;
    }
    return nullptr;
}

// The declaration's encoding, compared over the value's length as the
// design does (so "no" counts as "none"); a missing or other one is UTF-8.
XoXMLSlimEncoding ReadEncoding(const char* declaration, const char* end)
{
    const char* attribute = Find(declaration, end, "encoding");
    if (attribute == nullptr)
        return XoXMLSlimEncoding_utf8;
    const char* open = attribute;
    while (open < end && *open != '"' && *open != '\'')
        ++open;
    const char* close = open < end ? Find(open + 1, end, *open) : nullptr;
    if (close == nullptr)
        return XoXMLSlimEncoding_utf8;
    const size_t length = static_cast<size_t>(close - open - 1);
    for (uint32_t i = 0; i < XoXMLSlimEncoding_MAX; ++i)
        if (length <= std::strlen(kEncodingNames[i]) && std::memcmp(open + 1, kEncodingNames[i], length) == 0)
            return static_cast<XoXMLSlimEncoding>(i);
    return XoXMLSlimEncoding_utf8;
}

} // namespace

XoAL0_XMLParserSlim::XoAL0_XMLParserSlim()
{
    m_strBuffer[0] = '\0';
    m_LastAttributeName[0] = '\0';
    m_Abandoned = false;
    m_StoppedEarly = false;
    m_StoppedAtLine = 0;
    m_pDocument = nullptr;
    ResetStack();
}

void XoAL0_XMLParserSlim::ResetStack()
{
    m_DepthLevel = 0;
    m_ElementStackSize = 0;
    for (uint32_t i = 0; i < kStackEntries; ++i) {
        m_ElementStackName[i][0] = '\0';
        m_ElementDepth[i] = -1;
    }
}

uint32_t XoAL0_XMLParserSlim::OnAttributeName(const char* name)
{
    // m_strBuffer is reused for the value that follows, so the name needs a copy of its own for
    // CheckAttrib.
    std::strncpy(m_LastAttributeName, name, kTextLength - 1);
    m_LastAttributeName[kTextLength - 1] = '\0';
    return 0;
}

// Returns 1, before any handler has run, when the text does not start with the declaration, the
// declaration has no end or its encoding is "none". 0 means that the parse was run, not that it
// reached the end: an early stop shows in m_StoppedEarly and m_StoppedAtLine.
uint32_t XoAL0_XMLParserSlim::ParseData(const char* buffer, uint32_t length)
{
    const char* end = buffer + length;
    if (!StartsWith(buffer, end, kDeclaration))
        return 1;
    const char* declarationEnd = Find(buffer, end, kDeclarationEnd);
    if (declarationEnd == nullptr || ReadEncoding(buffer, declarationEnd) == XoXMLSlimEncoding_NONE)
        return 1;
    ResetStack();
    m_Abandoned = false;
    m_StoppedEarly = false;
    m_StoppedAtLine = 0;
    m_pDocument = buffer;
    const char* position = declarationEnd + 2;
    for (;;) {
        position = SkipSpace(position, end);
        if (position >= end)
            break;
        position = ParseElements(position, end, 0);
        if (position == nullptr || m_Abandoned)
            break;
    }
    return 0;
}

// One level of content: the elements in [position, end), each with what it
// holds. Returns where parsing goes on, or null when it cannot.
const char* XoAL0_XMLParserSlim::ParseElements(const char* position, const char* end, uint32_t nesting)
{
    while (position < end && !m_Abandoned) {
        const char* open = Find(position, end, '<');
        if (open == nullptr)
            return nullptr; // only text is left
        const char* tagEnd = Find(open + 1, end, '>');
        if (tagEnd == nullptr) {
            StopAt(open);
            return nullptr;
        }
        if (StartsWith(open, end, kCommentStart)) {
            position = tagEnd + 1;
            continue;
        }

        const char* name = open + 1;
        const auto nameLength = static_cast<uint32_t>(SkipName(name, tagEnd) - name);
        // A name of kTextLength or more is left out of both the depth and the stack; with the
        // stack full, the depth still counts the element. Either way it goes unreported,
        // attributes included, but the elements inside it are still parsed.
        const bool counted = nameLength < kTextLength;
        const bool pushed = counted && m_ElementStackSize < kStackEntries;
        if (counted)
            ++m_DepthLevel;
        if (pushed) {
            Push(name, nameLength);
            Report(&XoAL0_XMLParserSlim::OnElementOpen, name, nameLength);
            ParseAttributes(name + nameLength, tagEnd);
        }

        const char* next = tagEnd + 1;
        if (tagEnd[-1] != '/') {
            const char* closing = FindClosingTag(tagEnd + 1, end, name, nameLength);
            // Each level of nesting is one recursive call, so this limit bounds the call stack.
            // m_Abandoned then ends the loops of the levels above as well.
            if (closing != nullptr && nesting + 1 >= kMaxNesting)
                m_Abandoned = true;
            if (closing == nullptr || m_Abandoned) {
                // Never closed: the element is dropped from the stack unreported.
                Leave(pushed, counted);
                StopAt(open);
                return nullptr;
            }
            // The result can be ignored: the content ends at `closing` whatever was found in it,
            // and unless m_Abandoned is set, parsing goes on behind that tag, even after an
            // unclosed element inside.
            ParseElements(tagEnd + 1, closing, nesting + 1);
            // Past "</", the name and '>': for "item" that is 2 + 4 + 1 = 7 characters.
            next = closing + 2 + nameLength + 1;
        }
        // Reported before Leave, so the handler still finds the element on top of the stack.
        if (pushed)
            Report(&XoAL0_XMLParserSlim::OnElementClose, nullptr, 0);
        Leave(pushed, counted);
        position = next;
    }
    return position;
}

void XoAL0_XMLParserSlim::ParseAttributes(const char* position, const char* tagEnd)
{
    for (;;) {
        const char* equals = Find(position, tagEnd, '=');
        if (equals == nullptr)
            return;
        const char* name = SkipSpace(position, tagEnd);
        const char* nameEnd = SkipName(name, tagEnd);
        const char* quote = SkipSpace(equals + 1, tagEnd);
        if (quote >= tagEnd || (*quote != '"' && *quote != '\''))
            return;
        const char* closeQuote = Find(quote + 1, tagEnd, *quote);
        if (closeQuote == nullptr)
            return;
        // Going on behind the closing quote lets a value contain '=': in a="x=1" b="2" the next
        // search finds the '=' after b.
        position = closeQuote + 1;
        // A name too long to report takes its value with it: reported
        // alone, the value would go to the attribute before.
        const auto nameLength = static_cast<uint32_t>(nameEnd - name);
        if (nameLength >= kTextLength)
            continue;
        Report(&XoAL0_XMLParserSlim::OnAttributeName, name, nameLength);
        Report(&XoAL0_XMLParserSlim::OnAttributeValue, quote + 1, static_cast<uint32_t>(closeQuote - quote - 1));
    }
}

// The first stop is the one to name: the elements around it stop in turn.
void XoAL0_XMLParserSlim::StopAt(const char* tag)
{
    if (m_StoppedEarly)
        return;
    m_StoppedEarly = true;
    m_StoppedAtLine = 1;
    for (const char* c = m_pDocument; c < tag; ++c)
        m_StoppedAtLine += *c == '\n' ? 1 : 0;
}

void XoAL0_XMLParserSlim::Push(const char* name, uint32_t length)
{
    const uint32_t kept = length < kStackNameLength ? length : kStackNameLength;
    std::memcpy(m_ElementStackName[m_ElementStackSize], name, kept);
    m_ElementStackName[m_ElementStackSize][kept] = '\0';
    m_ElementDepth[m_ElementStackSize] = static_cast<int32_t>(m_DepthLevel);
    ++m_ElementStackSize;
}

// Undoes what ParseElements did on entry. Both flags must be the ones computed there, or the stack
// and the depth drift apart for the rest of the parse.
void XoAL0_XMLParserSlim::Leave(bool pushed, bool counted)
{
    if (pushed) {
        --m_ElementStackSize;
        m_ElementStackName[m_ElementStackSize][0] = '\0';
        m_ElementDepth[m_ElementStackSize] = -1;
    }
    if (counted)
        --m_DepthLevel;
}

void XoAL0_XMLParserSlim::RestartFramePacing() { s_handlerCountdown = kHandlerCallsPerFrame; }

void XoAL0_XMLParserSlim::Report(uint32_t (XoAL0_XMLParserSlim::*handler)(const char*), const char* text,
                                 uint32_t length)
{
    if (text != nullptr && length >= kTextLength)
        return;
    // Long parses keep the screen serviced.
    if (--s_handlerCountdown < 0) {
        // From a full count, 1000 calls bring it to 0 and the next one takes it below, so the
        // frame runs on call 1001.
        s_handlerCountdown = kHandlerCallsPerFrame;
        WiiBackgroundRenderOp(4);
    }
    if (text == nullptr) {
        (this->*handler)(nullptr);
        return;
    }
    // The handler's text lives here only until the next report, so whatever is to last must be
    // copied.
    std::memcpy(m_strBuffer, text, length);
    m_strBuffer[length] = '\0';
    (this->*handler)(m_strBuffer);
}

const char* XoAL0_XMLParserSlim::GetStackElementName(int32_t index) const
{
    // Index 0 is the innermost element and -1 the one around it: with three on the stack, -2 gives
    // entry 0. The signed 64-bit sum turns an empty stack into -1, where unsigned arithmetic would
    // wrap to a huge entry.
    const int64_t entry = int64_t{m_ElementStackSize} - 1 + index;
    if (index > 0 || entry < 0)
        return nullptr;
    return m_ElementStackName[entry];
}

bool XoAL0_XMLParserSlim::CheckElement(const char* element) const
{
    const char* innermost = GetStackElementName(0);
    return innermost != nullptr && std::strcmp(innermost, element) == 0;
}

// The name stays set until another attribute is reported, even past the end of its element, so the
// answer fits the current place only while a value is being handled.
bool XoAL0_XMLParserSlim::CheckAttrib(const char* attribute) const
{
    return std::strcmp(m_LastAttributeName, attribute) == 0;
}

bool XoAL0_XMLParserSlim::CheckElementAttrib(const char* element, const char* attribute) const
{
    return CheckElement(element) && CheckAttrib(attribute);
}
