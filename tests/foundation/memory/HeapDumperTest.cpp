#include "foundation/memory/HeapDumper.h"

#include <gtest/gtest.h>

#include <cstdio>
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
