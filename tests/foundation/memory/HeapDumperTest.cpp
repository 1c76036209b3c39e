/*
 * Checks the heap dump writers by producing real output and reading it back. One record goes
 * through the XML writer into a temporary file to test how text is escaped. Whole dumps are
 * written as files in the working directory, read into memory and removed. The binary dump is
 * parsed field by field and its record counts are compared with those of an XML dump taken just
 * before it. The marker table is shared by the process and not cleared here, so the marker test
 * relies on its first marker landing in slot 0.
 */
#include "foundation/memory/debug/HeapDumper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the XML writer makes of one record, as text.
std::string Written(MemoryTagWalkData record)
{
    std::FILE* file = std::tmpfile();
    FileDataWriter writer(file);
    writer.Flush();
    HeapDumpXMLWriter xml(writer);
    EXPECT_TRUE(xml.Callback(record));
    // Data still held by the writer must reach the file before its position is taken as the length
    // of the text.
    writer.Flush();
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    // Besides going back to the start, this is the positioning step C requires between writing and
    // reading the same stream.
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

TEST(HeapDumper, AnnotationsAreWrittenAsXmlText)
{
    // The address 0x1234 is expected as the decimal number 4660 in the output.
    void* stack[2] = {reinterpret_cast<void*>(uintptr_t{0x1234}), nullptr};
    MemoryTagWalkData record;
    record.m_size = 64;
    record.m_bAllocated = true;
    record.m_callstackMaxSize = 2;
    record.m_pCallstack = stack;
    // Markup characters and quotes become entities, the control character 7 becomes a question
    // mark and the tab stays. An empty annotation still gets its pair of tags.
    const std::pair<const char*, const char*> cases[] = {
        {"tracks/<a&b>.bin", "tracks/&lt;a&amp;b&gt;.bin"},
        {"say \"it's\"", "say &quot;it&apos;s&quot;"},
        {"bell\x07tab\t", "bell?tab\t"},
        {"", ""},
    };
    for (const auto& [annotation, expected] : cases) {
        SCOPED_TRACE(annotation);
        record.m_pAnnotation = annotation;
        const std::string text = Written(record);
        // Both tags are part of the search, so nothing extra may stand around the text.
        EXPECT_NE(text.find("<annotated>" + std::string(expected) + "</annotated>"), std::string::npos) << text;
        EXPECT_NE(text.find("<unsignedInt>4660</unsignedInt>"), std::string::npos) << text;
    }
}

} // namespace

namespace {

// A file that cannot be opened gives an empty string, which is how the marker test notices a dump
// that was not written. The character is held in an int so that a byte of 255 is not mistaken for
// the end.
std::string ReadWhole(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

TEST(HeapDumper, TheSixtyFifthMarkerTakesSlotZeroAndDumpsListTheLatestSixtyFour)
{
    char label[80];
    // Markers 0 to 63 fill the 64 slots and marker 64 replaces marker 0. The one buffer is
    // overwritten each time, so the table has to copy the text.
    for (int i = 0; i < 65; ++i) {
        std::snprintf(label, sizeof label, "marker %d", i);
        AddHeapDumpMarker(label);
    }
    EXPECT_STREQ(sHeapDumpMarkers[0].label, "marker 64") << "copied, not kept as the caller's text";
    // Slot 1 still holds marker 1. Marker 64 came 63 markers later, and each is expected to move
    // the time on by one.
    EXPECT_EQ(sHeapDumpMarkers[1].time + 63, sHeapDumpMarkers[0].time);
    // This goes to slot 1 and replaces marker 1, so marker 2 is the oldest one left for the order
    // check below.
    AddHeapDumpMarker(std::string(100, 'x').c_str());
    EXPECT_EQ(std::strlen(sHeapDumpMarkers[1].label), sizeof sHeapDumpMarkers[1].label - 1) << "cut to fit";

    HeapDumper dumper{"markers-test", 0};
    dumper.SaveNewDump();
    dumper.SaveNewDump();
    const std::string first = ReadWhole("markers-test.0.heap.xml");
    EXPECT_NE(ReadWhole("markers-test.1.heap.xml"), "") << "dumps numbered 0 and 1";
    std::remove("markers-test.0.heap.xml");
    std::remove("markers-test.1.heap.xml");
    const size_t markers = first.find("<markers>\n<Marker>\n<time>");
    ASSERT_NE(markers, std::string::npos) << first;
    EXPECT_GT(markers, first.find("</heaps>")) << "after the heaps";
    EXPECT_NE(first.find("<label>marker 64</label>"), std::string::npos);
    // Marker 64 is newer than marker 2 but sits in slot 0, so it must be listed first.
    EXPECT_LT(first.find("<label>marker 64</label>"), first.find("<label>marker 2</label>")) << "slot order";
    size_t count = 0;
    for (size_t at = first.find("<Marker>"); at != std::string::npos; at = first.find("<Marker>", at + 1))
        ++count;
    EXPECT_EQ(count, 64u);
}

} // namespace

namespace {

// Reads a binary dump back as its layout says.
class BinaryDumpReader {
public:
    explicit BinaryDumpReader(std::string bytes) : m_bytes(std::move(bytes)) {}

    bool Ok() const { return m_ok; }
    // The bytes 01 02 00 00 give 1 + 2 * 256 = 513, whatever the byte order of the machine.
    uint32_t U32()
    {
        uint32_t value = 0;
        for (int byte = 0; byte < 4; ++byte)
            value |= static_cast<uint32_t>(Byte()) << (8 * byte);
        return value;
    }
    // Addresses take eight bytes in the dump, independent of the pointer size here.
    uint64_t Ptr()
    {
        uint64_t value = 0;
        for (int byte = 0; byte < 8; ++byte)
            value |= static_cast<uint64_t>(Byte()) << (8 * byte);
        return value;
    }
    std::string Str()
    {
        std::string text;
        for (uint8_t c = Byte(); c != 0 && m_ok; c = Byte())
            text += static_cast<char>(c);
        return text;
    }
    // Tells whether bytes are left over, which Ok alone would not show.
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    // Reading past the end gives 0 and clears m_ok for good. The callers can therefore read on
    // without checks of their own, and the loops end on Ok.
    uint8_t Byte()
    {
        if (m_at >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_bytes[m_at++]);
    }

    std::string m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// The binary dump holds what the XML dump does: every heap with its
// allocations and free spaces, and the markers, byte for byte as its layout
// says; numbers least significant byte first.
TEST(HeapDumper, TheBinaryDumpReadsBackRecordForRecord)
{
    // Five blocks of 64 to 320 bytes stay allocated through both dumps, so at least five
    // allocations must be found.
    std::vector<char*> blocks;
    for (int i = 1; i <= 5; ++i)
        blocks.push_back(new char[64 * i]);
    AddHeapDumpMarker("binary dump");
    HeapDumper dumper{"binary-test", 0};
    dumper.SaveNewDump();
    // Follows the XML dump directly, because the two are compared count for count and the heaps
    // must not change in between. Reading the files allocates, so it comes later.
    dumper.SaveNewBinaryDump();
    for (char* block : blocks)
        delete[] block;
    const std::string xml = ReadWhole("binary-test.0.heap.xml");
    BinaryDumpReader dump(ReadWhole("binary-test.0.heap.bin"));
    std::remove("binary-test.0.heap.xml");
    std::remove("binary-test.0.heap.bin");

    EXPECT_EQ(dump.Str(), "HEAPDUMP");
    EXPECT_EQ(dump.U32(), 1u);
    EXPECT_EQ(dump.Str(), "BKT");
    EXPECT_EQ(dump.Str(), "wii");
    EXPECT_EQ(dump.Str(), "release");
    const uint32_t heaps = dump.U32();
    EXPECT_GT(heaps, 0u);
    size_t allocations = 0, spaces = 0, blockClasses = 0;
    // A damaged count could be huge; checking Ok ends the loop once the data has run out.
    for (uint32_t heap = 0; heap < heaps && dump.Ok(); ++heap) {
        const std::string name = dump.Str();
        EXPECT_NE(xml.find("<heapName>" + name + "</heapName>"), std::string::npos) << name;
        dump.Str(); // the manager
        dump.U32();
        dump.U32();
        // The records of a heap carry no count. Each starts with its kind, and an end mark closes
        // the list.
        for (uint32_t kind = dump.U32(); kind != HeapDumpBinaryWriter::kEndOfHeap && dump.Ok(); kind = dump.U32()) {
            if (kind == HeapDumpBinaryWriter::kBlockClass) {
                ++blockClasses;
                dump.U32(), dump.U32(), dump.U32();
                continue;
            }
            ASSERT_TRUE(kind == HeapDumpBinaryWriter::kAllocation || kind == HeapDumpBinaryWriter::kSpace) << kind;
            // Allocations and free spaces begin alike, with an address and two numbers. A space
            // ends there, while an allocation goes on with its call stack and annotation.
            dump.Ptr();
            dump.U32(), dump.U32();
            if (kind == HeapDumpBinaryWriter::kSpace) {
                ++spaces;
                continue;
            }
            ++allocations;
            const uint32_t entries = dump.U32();
            // The limit also keeps a misread count from driving the loop below.
            ASSERT_LE(entries, 16u);
            for (uint32_t i = 0; i < entries; ++i)
                dump.Ptr();
            dump.Str();
        }
    }
    // Counts the opening tags in the XML text, one for each record of that kind.
    const auto count = [&xml](const char* tag) {
        size_t n = 0;
        for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(allocations, count("<Allocation>"));
    EXPECT_EQ(spaces, count("<Space>"));
    EXPECT_EQ(blockClasses, count("<SmallBlockInfo>"));
    EXPECT_GE(allocations, 5u);
    const uint32_t markers = dump.U32();
    EXPECT_EQ(markers, std::min<uint32_t>(sHeapDumpMarkerQty, kHeapDumpMarkerSlots));
    std::string lastLabel;
    for (uint32_t i = 0; i < markers; ++i) {
        dump.U32();
        const std::string label = dump.Str();
        // Markers come in slot order, so the one added above need not be the last; any position
        // will do.
        if (label == "binary dump")
            lastLabel = label;
    }
    EXPECT_EQ(lastLabel, "binary dump");
    EXPECT_TRUE(dump.Ok());
    // Together with the check before it, this proves the layout was followed exactly: nothing read
    // beyond the end and nothing left over.
    EXPECT_TRUE(dump.AtEnd());
}

} // namespace
