#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Object.h"

enum XoXMLSlimEncoding : uint32_t {
    XoXMLSlimEncoding_NONE = 0,
    XoXMLSlimEncoding_utf8 = 1,
    XoXMLSlimEncoding_MAX = 2,
};

// Reads a whole XML document held in memory and reports what it finds
// through virtual handlers, without building a tree. It understands a small
// part of XML: the declaration, comments, elements with quoted attributes
// and nesting; text between elements is skipped. A stack of the open
// elements (the innermost twelve) lets handlers ask where they are.
//
// Order of the reports for <a><b x="1"/></a>: open a, open b, attribute name
// x, attribute value 1, close (null), close (null). A close handler reads the
// element from the stack, which still holds it.
//
// The document is read in place, never past the length given, and nothing is
// allocated. Names and values of 128 characters or more are not reported (an
// attribute whose name is that long is skipped with its value);
// elements opened beyond the stack's twelve entries, and their attributes,
// are not reported either; past 64 nested elements the parse stops quietly.
class XoAL0_XMLParserSlim : public XoAL0_Object {
public:
    static constexpr uint32_t kTextLength = 128;     // scratch texts, with the terminator
    static constexpr uint32_t kStackEntries = 12;
    static constexpr uint32_t kStackNameLength = 32; // characters kept of a name on the stack
    static constexpr uint32_t kMaxNesting = 64;

    XoAL0_XMLParserSlim();
    virtual ~XoAL0_XMLParserSlim() = default;

    // Long parses draw a background frame every so many reports, counted on
    // from one document to the next; the count starts again here.
    static void RestartFramePacing();

    // Handlers; their results are not used.
    virtual uint32_t OnElementOpen(const char* /*name*/) { return 0; }
    virtual uint32_t OnElementClose(const char* /*name*/) { return 0; }
    // Keeps the name for CheckAttrib; overrides call it first.
    virtual uint32_t OnAttributeName(const char* name);
    virtual uint32_t OnAttributeValue(const char* /*value*/) { return 0; }

    // Parses one document: 0 when read to its end or given up part-way at a
    // missing ">" or closing tag (what was reported stays reported); 1 when
    // it does not begin with the declaration "<?xml ... ?>" or names the
    // encoding "none".
    uint32_t ParseData(const char* buffer, uint32_t length);
    // The last ParseData gave up before the document's end (a missing ">"
    // or closing tag, or nesting too deep): what follows was not read.
    bool StoppedEarly() const { return m_StoppedEarly; }
    // The line (from 1) of the tag it gave up at; 0 when it did not.
    uint32_t StoppedAtLine() const { return m_StoppedAtLine; }

    // 0 the innermost open element, -1 its parent ...; null for a positive
    // index or beyond the bottom of the stack.
    const char* GetStackElementName(int32_t index) const;
    bool CheckElementAttrib(const char* element, const char* attribute) const;
    bool CheckElement(const char* element) const;
    bool CheckAttrib(const char* attribute) const;

private:
    const char* ParseElements(const char* position, const char* end, uint32_t nesting);
    void ParseAttributes(const char* position, const char* tagEnd);
    void Push(const char* name, uint32_t length);
    // Undoes what opening an element did: its stack entry and its depth.
    void Leave(bool pushed, bool counted);
    // Copies [text, text + length) into the scratch buffer and runs one
    // handler on it, unless it is too long.
    void Report(uint32_t (XoAL0_XMLParserSlim::*handler)(const char*), const char* text, uint32_t length);
    void ResetStack();
    void StopAt(const char* tag);

    char m_strBuffer[kTextLength];
    uint32_t m_DepthLevel;
    uint32_t m_ElementStackSize;
    char m_ElementStackName[kStackEntries][kStackNameLength + 1];
    int32_t m_ElementDepth[kStackEntries];
    char m_LastAttributeName[kTextLength];
    bool m_Abandoned; // nested past kMaxNesting: the rest is not read
    bool m_StoppedEarly;
    uint32_t m_StoppedAtLine;
    const char* m_pDocument; // the document being parsed, for the line of a stop
};
