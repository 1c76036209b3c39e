#include "foundation/memory/debug/HeapDumper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What the XML writer makes of one record, as text.
std::string Written(MemoryTagWalkData record)
{
    std::FILE* file = std::tmpfile();
    FileDataWriter writer(file);
    writer.Flush();
    HeapDumpXMLWriter xml(writer);
    EXPECT_TRUE(xml.Callback(record));
    writer.Flush();
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

TEST(HeapDumper, AnnotationsAreWrittenAsXmlText)
{
    void* stack[2] = {reinterpret_cast<void*>(uintptr_t{0x1234}), nullptr};
    MemoryTagWalkData record;
    record.m_size = 64;
    record.m_bAllocated = true;
    record.m_callstackMaxSize = 2;
    record.m_pCallstack = stack;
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
        EXPECT_NE(text.find("<annotated>" + std::string(expected) + "</annotated>"), std::string::npos) << text;
        EXPECT_NE(text.find("<unsignedInt>4660</unsignedInt>"), std::string::npos) << text;
    }
}

} // namespace

namespace {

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
    for (int i = 0; i < 65; ++i) {
        std::snprintf(label, sizeof label, "marker %d", i);
        AddHeapDumpMarker(label);
    }
    EXPECT_STREQ(sHeapDumpMarkers[0].label, "marker 64") << "copied, not kept as the caller's text";
    EXPECT_EQ(sHeapDumpMarkers[1].time + 63, sHeapDumpMarkers[0].time);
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
    EXPECT_LT(first.find("<label>marker 64</label>"), first.find("<label>marker 2</label>")) << "slot order";
    size_t count = 0;
    for (size_t at = first.find("<Marker>"); at != std::string::npos; at = first.find("<Marker>", at + 1))
        ++count;
    EXPECT_EQ(count, 64u);
}

} // namespace
