/*
 * Drives the XML parser through a subclass that turns its callbacks into a list of text lines,
 * then compares that list with the expected one. The parser hands over names and values as it
 * meets them and keeps a stack of open elements, which the callbacks can query. Tests cover the
 * order of reports, the declaration a document must begin with, the limits on depth and length,
 * and documents cut off at any byte. ParseData returning 0 does not mean the whole text was read;
 * StoppedEarly tells that.
 */
#include "audio/al0/XoAL0_XMLParserSlim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes each report as a line: "open a", "attr x (in b, a)", "value 1", "close b".
class Recorder : public XoAL0_XMLParserSlim {
public:
    uint32_t OnElementOpen(const char* name) override
    {
        log.push_back(std::string("open ") + name);
        return 0;
    }
    uint32_t OnElementClose(const char* name) override
    {
        // The parser passes null on close, so the element's name has to come from the stack, where
        // it must still be the innermost entry during this call.
        EXPECT_EQ(name, nullptr);
        const char* innermost = GetStackElementName(0);
        log.push_back(std::string("close ") + (innermost != nullptr ? innermost : "?"));
        return 0;
    }
    uint32_t OnAttributeName(const char* name) override
    {
        // The base class handles the name before anything is logged, so its state is up to date
        // when the value report asks CheckElementAttrib.
        XoAL0_XMLParserSlim::OnAttributeName(name);
        std::string where;
        // Index 0 is the innermost element and -1 its parent, so the loop counts down until it
        // gets null past the outermost one.
        for (int32_t i = 0; GetStackElementName(i) != nullptr; --i)
            where += (i == 0 ? "" : ", ") + std::string(GetStackElementName(i));
        log.push_back(std::string("attr ") + name + " (in " + where + ")");
        return 0;
    }
    uint32_t OnAttributeValue(const char* value) override
    {
        // The mark shows that CheckElementAttrib matches both the element and the attribute: x in
        // b gets it, y in b does not.
        log.push_back(std::string("value ") + value + (CheckElementAttrib("b", "x") ? " [b.x]" : ""));
        return 0;
    }

    // Parses a copy of exactly the text's bytes, so the sanitizers see any read past them.
    uint32_t Parse(const std::string& text)
    {
        std::vector<char> exact(text.begin(), text.end());
        return ParseData(exact.data(), static_cast<uint32_t>(exact.size()));
    }

    // Nothing clears this between parses, so a test that compares it needs a fresh Recorder.
    std::vector<std::string> log;
};

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

using Log = std::vector<std::string>;

TEST(XoAL0_XMLParserSlim, ReportsElementsAndAttributesInDocumentOrder)
{
    struct Case {
        const char* body;
        Log expected;
    };
    // A self-closed element reports the same open and close as a pair of tags. Text and comments
    // give no report, even a comment with a tag inside, and several top-level elements are
    // accepted.
    const Case cases[] = {
        {"<a><b x=\"1\"/></a>",
         {"open a", "open b", "attr x (in b, a)", "value 1 [b.x]", "close b", "close a"}},
        {"<a>\n  <!-- a <comment> -->\n  <b x='2' y = \"3\"></b>\n</a>",
         {"open a", "open b", "attr x (in b, a)", "value 2 [b.x]", "attr y (in b, a)", "value 3", "close b",
          "close a"}},
        {"<a>some text<c/>more text</a><d/>", {"open a", "open c", "close c", "close a", "open d", "close d"}},
        {"  \r\n\t", {}},
    };
    for (const Case& c : cases) {
        Recorder parser;
        EXPECT_EQ(parser.Parse(kDeclaration + c.body), 0u) << c.body;
        EXPECT_EQ(parser.log, c.expected) << c.body;
        EXPECT_EQ(parser.GetStackElementName(0), nullptr) << "everything closed";
    }
}

TEST(XoAL0_XMLParserSlim, OnlyADocumentThatBeginsWithItsDeclarationIsRead)
{
    struct Case {
        std::string text;
        uint32_t result;
    };
    // The value 'no' is refused because comparing just its two characters matches the start of
    // "none".
    const Case cases[] = {
        {"\xEF\xBB\xBF" + kDeclaration + "<a/>", 1},           // byte-order mark
        {" " + kDeclaration + "<a/>", 1},                      // whitespace first
        {"<?xml version=\"1.0\" <a/>", 1},                     // no "?>"
        {"<?xml encoding=\"none\"?><a/>", 1},                  // the refused encoding
        {"<?xml encoding='no'?><a/>", 1},                      // compared over the value's length
        {"<?xml encoding=\"NONE\"?><a/>", 0},                  // capitals match neither name
        {"<?xml encoding=\"latin-1\"?><a/>", 0},               // others count as UTF-8
        {"<?xml?><a/>", 0},
        {"<?xm", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        Recorder parser;
        EXPECT_EQ(parser.Parse(c.text), c.result) << c.text;
        // A refused document must report nothing at all; the accepted ones all hold <a/>, so their
        // logs cannot be empty.
        EXPECT_EQ(parser.log.empty(), c.result == 1) << c.text;
    }
}

TEST(XoAL0_XMLParserSlim, TheStackHoldsTwelveOpenElementsAndOnlyThoseAreReported)
{
    // Fourteen levels are two more than the stack holds. e12 and e13 go unreported with their
    // attributes, yet they still have to be counted, or their closing tags would close e11 and e10
    // too soon.
    std::string body;
    for (int i = 0; i < 14; ++i)
        body += "<e" + std::to_string(i) + " n=\"" + std::to_string(i) + "\">";
    for (int i = 13; i >= 0; --i)
        body += "</e" + std::to_string(i) + ">";
    // An element after the deep part shows that the nesting count came back to zero.
    body += "<after/>";

    Recorder parser;
    EXPECT_EQ(parser.Parse(kDeclaration + body), 0u);
    Log expected;
    for (int i = 0; i < 12; ++i) {
        expected.push_back("open e" + std::to_string(i));
        std::string where;
        for (int j = i; j >= 0; --j)
            where += (j == i ? "" : ", ") + std::string("e") + std::to_string(j);
        expected.push_back("attr n (in " + where + ")");
        expected.push_back("value " + std::to_string(i));
    }
    for (int i = 11; i >= 0; --i)
        expected.push_back("close e" + std::to_string(i));
    expected.push_back("open after");
    expected.push_back("close after");
    EXPECT_EQ(parser.log, expected);
}

// A name too long to report takes its value with it; reported alone, the
// value would belong to the attribute before (here renaming b to "B").
TEST(XoAL0_XMLParserSlim, LongNamesAndValuesAreNotReported)
{
    // 128 characters is one too many: the same text cut to 127 by substr(1) is still reported,
    // both as a name and as a value.
    const std::string longName(128, 'n');
    const std::string longValue(128, 'v');
    Recorder parser;
    // The element with the long name is left out, but its child b is still reported. An overlong
    // value drops just itself, so "attr k" stands without a value.
    EXPECT_EQ(parser.Parse(kDeclaration + "<a " + longName + "=\"1\" k=\"" + longValue + "\" ok=\"" +
                           longValue.substr(1) + "\"><" + longName + "><b/></" + longName + "><b x=\"A\" " +
                           longName + "=\"B\" " + longName.substr(1) + "=\"C\"/></a>"),
              0u);
    EXPECT_EQ(parser.log, (Log{"open a", "attr k (in a)", "attr ok (in a)", "value " + longValue.substr(1), "open b",
                               "close b", "open b", "attr x (in b, a)", "value A [b.x]",
                               "attr " + longName.substr(1) + " (in b, a)", "value C", "close b", "close a"}));
}

TEST(XoAL0_XMLParserSlim, CutDocumentsStopQuietlyWithinTheirBytes)
{
    const std::string document = kDeclaration + "<a x=\"1\"><b y='2'/><!-- c --><c>text</c></a><d/>";
    Recorder whole;
    whole.Parse(document);
    EXPECT_FALSE(whole.StoppedEarly());
    // Cut inside a or d, the parse stops early and says so; cut between
    // them it reads a whole document.
    const size_t aEnd = document.find("<d/>");
    // The loop cuts at each byte from the end of the declaration on. The first cut leaves an empty
    // body, which counts as a whole document.
    for (size_t cut = kDeclaration.size(); cut < document.size(); ++cut) {
        Recorder parser;
        EXPECT_EQ(parser.Parse(document.substr(0, cut)), 0u) << cut;
        EXPECT_EQ(parser.StoppedEarly(), cut != kDeclaration.size() && cut != aEnd) << cut;
        // A cut document may report less but never something different, so its log must be a
        // prefix of the full one. The size check comes first to keep the indexing below in range.
        ASSERT_LE(parser.log.size(), whole.log.size()) << cut;
        for (size_t i = 0; i < parser.log.size(); ++i)
            ASSERT_EQ(parser.log[i], whole.log[i]) << cut;
    }
    EXPECT_EQ(whole.StoppedAtLine(), 0u);
    // The stop names the line of the element left open (or of the tag
    // without its ">").
    Recorder lines;
    lines.Parse(kDeclaration + "<a/>\n<!-- c -->\n<b>\n  <c/>\n");
    EXPECT_TRUE(lines.StoppedEarly());
    EXPECT_EQ(lines.StoppedAtLine(), 4u);
    // The same parser is used again, so this also shows that line counting starts over with each
    // parse.
    lines.Parse(kDeclaration + "<a>\n</a>\n<b\n");
    EXPECT_EQ(lines.StoppedAtLine(), 4u);
}

TEST(XoAL0_XMLParserSlim, DeepNestingStopsTheParseAndClosesWhatWasOpened)
{
    // Fourteen levels are merely unreported, but a hundred pass a second bound that ends the
    // parse. The twelve reported elements still get their closes, so a listener sees balanced
    // calls, and <after/> is never reached.
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "<e" + std::to_string(i) + ">";
    for (int i = 99; i >= 0; --i)
        body += "</e" + std::to_string(i) + ">";
    body += "<after/>";
    Recorder parser;
    EXPECT_EQ(parser.Parse(kDeclaration + body), 0u);
    Log expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back("open e" + std::to_string(i));
    for (int i = 11; i >= 0; --i)
        expected.push_back("close e" + std::to_string(i));
    EXPECT_EQ(parser.log, expected) << "nothing after the bound is read";
}

} // namespace
