/*
 * Writes the registered managers' statistics and walk records to a numbered XML or binary file,
 * and runs the response to exhausted memory. Each dump opens its file, writes a heap's header
 * fields, then passes a record writer to WalkHeap; header and records go through the same data
 * writer, which keeps them in order. The markers, held in a global ring, follow the heaps.
 * InteractiveHeapDump makes one XML dump, prints a summary by annotation and calls the stop hook.
 */
#include "foundation/memory/debug/HeapDumper.h"

#include <cinttypes>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/debug/HeapAnnotations.h"

// With constinit the object is initialized at compile time, so it is usable even if memory runs
// out while other globals are being constructed.
constinit HeapDumper g_interactiveHeapDumper{"interactive", 0};

// The buffer belongs to the class, not to a writer, so only one FileDataWriter at a time may hold
// unflushed text; otherwise the output of two streams would mix.
char FileDataWriter::sm_buf[4096];
size_t FileDataWriter::sm_bufUsed = 0;

FileDataWriter::FileDataWriter(std::FILE* fp) : m_fp(fp) {}

void FileDataWriter::Append(const char* text, size_t length)
{
    if (m_fp == nullptr || text == nullptr)
        return;
    // Flushing first keeps the output in order. With 4000 bytes held, a text of 95 is still
    // buffered, while one of 96 reaches 4096 and empties the buffer before it is copied.
    if (sm_bufUsed + length >= sizeof sm_buf)
        Flush();
    // A text as large as the buffer can never fit. It has always passed the flush above, so
    // writing it directly cannot overtake earlier text.
    if (length >= sizeof sm_buf) {
        std::fwrite(text, 1, length, m_fp);
        return;
    }
    std::memcpy(sm_buf + sm_bufUsed, text, length);
    sm_bufUsed += length;
}

void FileDataWriter::WriteStr(const char* text)
{
    if (text != nullptr)
        Append(text, std::strlen(text));
}

void FileDataWriter::Write32(uint32_t value)
{
    char text[16];
    // A 32-bit value has at most 10 decimal digits, so snprintf never truncates here and its
    // result is the exact length to append.
    Append(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%u", value)));
}

// Host pointers are wider than 32 bits: written whole, in the same decimal form.
void FileDataWriter::WritePtr(const void* p)
{
    char text[24];
    Append(text,
           static_cast<size_t>(std::snprintf(text, sizeof text, "%" PRIuPTR, reinterpret_cast<uintptr_t>(p))));
}

// Must run before the stream is closed: the destructor does not flush, and text left behind would
// stay in the shared buffer. Without a stream the held bytes are dropped.
void FileDataWriter::Flush()
{
    if (m_fp != nullptr && sm_bufUsed != 0)
        std::fwrite(sm_buf, 1, sm_bufUsed, m_fp);
    sm_bufUsed = 0;
}

// A missing text is written empty: its terminator keeps the records after it
// where a reader looks for them.
void StdioDataWriter::WriteStr(const char* text)
{
    if (m_fp == nullptr)
        return;
    const char* written = text != nullptr ? text : "";
    std::fwrite(written, 1, std::strlen(written) + 1, m_fp);
}

void StdioDataWriter::Write32(uint32_t value)
{
    if (m_fp == nullptr)
        return;
    // Shifting out the bytes fixes their order whatever the host's own: 258 is written as 2, 1, 0,
    // 0.
    for (int byte = 0; byte < 4; ++byte)
        std::fputc(static_cast<int>(value >> (8 * byte) & 0xFF), m_fp);
}

void StdioDataWriter::WritePtr(const void* p)
{
    if (m_fp == nullptr)
        return;
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    for (int byte = 0; byte < 8; ++byte)
        std::fputc(static_cast<int>(value >> (8 * byte) & 0xFF), m_fp);
}

namespace {

// Names and annotations come from resource names and the like: markup
// characters are written as entities, and control characters, which XML does
// not allow at all, as '?'.
void WriteText(FileDataWriter& writer, const char* text)
{
    if (text == nullptr)
        return;
    // Plain characters gather here so that the writer gets runs rather than single characters. The
    // last place is kept for the terminator, hence the flush at 255.
    char run[256];
    size_t length = 0;
    auto flush = [&] {
        run[length] = '\0';
        writer.WriteStr(run);
        length = 0;
    };
    for (const char* c = text; *c != '\0'; ++c) {
        const char* entity = nullptr;
        switch (*c) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: break;
        }
        if (entity != nullptr) {
            // The run so far must go out before the entity, or the characters would change places:
            // a<b is written as a, then &lt;, then b.
            flush();
            writer.WriteStr(entity);
            continue;
        }
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; the unsigned value keeps UTF-8 text intact.
        const auto byte = static_cast<unsigned char>(*c);
        run[length++] = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' ? '?' : *c;
        if (length == sizeof run - 1)
            flush();
    }
    flush();
}

} // namespace

bool HeapDumpXMLWriter::BlockCallback(MemoryBlockWalkData& data)
{
    m_fdw.WriteStr("<smallBlockInfos type=\"HeapViewer.SmallBlockInfo\">\n");
    m_fdw.WriteStr("<SmallBlockInfo>\n<size>");
    m_fdw.Write32(data.m_blockSize);
    m_fdw.WriteStr("</size>\n<totalBlocks>");
    m_fdw.Write32(data.m_noBlocks);
    m_fdw.WriteStr("</totalBlocks>\n<freeBlocks>");
    m_fdw.Write32(data.m_freeBlocks);
    m_fdw.WriteStr("</freeBlocks>\n</SmallBlockInfo>\n</smallBlockInfos>\n");
    return true;
}

bool HeapDumpXMLWriter::Callback(MemoryTagWalkData& data)
{
    // Allocations and free spaces share address, size and time, but differ in their element names,
    // so the closing tags below must follow the same branch.
    if (data.m_bAllocated) {
        m_fdw.WriteStr("<allocations type=\"HeapViewer.Allocation\">\n<Allocation>\n<address>");
    } else {
        m_fdw.WriteStr("<allocations type=\"HeapViewer.Space\">\n<Space>\n<address>");
    }
    m_fdw.WritePtr(data.m_pMem);
    m_fdw.WriteStr("</address>\n<size>");
    m_fdw.Write32(data.m_size);
    m_fdw.WriteStr("</size>\n<time>");
    m_fdw.Write32(data.m_allocTime);
    m_fdw.WriteStr("</time>\n");
    if (!data.m_bAllocated) {
        m_fdw.WriteStr("</Space>\n</allocations>\n");
        return true;
    }
    m_fdw.WriteStr("<callStack>\n");
    // The call stack ends at its first null or at m_callstackMaxSize. The bound is tested first,
    // so that no entry past the array is read.
    for (uint32_t i = 0; i < data.m_callstackMaxSize && data.m_pCallstack[i] != nullptr; ++i) {
        m_fdw.WriteStr("<unsignedInt>");
        m_fdw.WritePtr(data.m_pCallstack[i]);
        m_fdw.WriteStr("</unsignedInt>\n");
    }
    m_fdw.WriteStr("</callStack>\n<annotated>");
    WriteText(m_fdw, data.m_pAnnotation);
    m_fdw.WriteStr("</annotated></Allocation>\n</allocations>\n");
    return true;
}

bool HeapDumpBinaryWriter::BlockCallback(MemoryBlockWalkData& data)
{
    m_dw.Write32(kBlockClass);
    m_dw.Write32(data.m_blockSize);
    m_dw.Write32(data.m_noBlocks);
    m_dw.Write32(data.m_freeBlocks);
    return true;
}

bool HeapDumpBinaryWriter::Callback(MemoryTagWalkData& data)
{
    // The kind goes first because it tells a reader which fields follow; a space ends after its
    // time, with no call stack or annotation.
    m_dw.Write32(data.m_bAllocated ? kAllocation : kSpace);
    m_dw.WritePtr(data.m_pMem);
    m_dw.Write32(data.m_size);
    m_dw.Write32(data.m_allocTime);
    if (!data.m_bAllocated)
        return true;
    uint32_t entries = 0;
    // Entries are counted in a pass of their own, since the count precedes them in the record and
    // the output is never rewound.
    while (entries < data.m_callstackMaxSize && data.m_pCallstack[entries] != nullptr)
        ++entries;
    m_dw.Write32(entries);
    for (uint32_t i = 0; i < entries; ++i)
        m_dw.WritePtr(data.m_pCallstack[i]);
    m_dw.WriteStr(data.m_pAnnotation);
    return true;
}

HeapDumpMarker sHeapDumpMarkers[kHeapDumpMarkerSlots] = {};
uint32_t sHeapDumpMarkerQty = 0;

void AddHeapDumpMarker(const char* label)
{
    // The total picks the slot, so the 65th marker, added when the quantity is 64, replaces the
    // first in slot 0.
    HeapDumpMarker& marker = sHeapDumpMarkers[sHeapDumpMarkerQty % kHeapDumpMarkerSlots];
    marker.time = DebugableMemManagerBase::NextAllocTime();
    // snprintf cuts the label to 63 characters and terminates it; a null label becomes an empty
    // one.
    std::snprintf(marker.label, sizeof marker.label, "%s", label != nullptr ? label : "");
    ++sHeapDumpMarkerQty;
}

void HeapDumper::SaveNewDump()
{
    char name[256];
    std::snprintf(name, sizeof name, "%s%s.%u.heap.xml", "", m_pPrefix, m_count);
    // The number is used up even when the file cannot be opened, so a later dump moves on to a new
    // name.
    ++m_count;
    std::FILE* fp = std::fopen(name, "wb");
    if (fp == nullptr)
        return;
    FileDataWriter writer(fp);
    writer.Flush();
    writer.WriteStr("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MemoryDump>\n");
    writer.WriteStr("<application>BKT</application>\n<platform>wii</platform>\n");
    writer.WriteStr("<buildConfig>release</buildConfig>\n<heaps>\n");
    // The record writer shares this writer and its buffer, so records land between the heap's
    // opening and closing tags.
    HeapDumpXMLWriter xml(writer);
    for (uint32_t i = 0; i < DebugableMemManagerBase::GetManagerCount(); ++i) {
        DebugableMemManagerBase* manager = DebugableMemManagerBase::GetManager(i);
        manager->FullSanityCheck();
        HeapStats stats;
        manager->GetStats(&stats);
        writer.WriteStr("<Heap>\n<heapName>");
        WriteText(writer, manager->GetHeapName());
        writer.WriteStr("</heapName>\n<managerName>");
        WriteText(writer, manager->GetManagerName());
        writer.WriteStr("</managerName>\n<used>");
        writer.Write32(stats.m_totalUsed);
        writer.WriteStr("</used>\n<free>");
        writer.Write32(stats.m_totalFree);
        writer.WriteStr("</free>\n");
        manager->WalkHeap(xml);
        writer.WriteStr("</Heap>\n");
    }
    writer.WriteStr("</heaps>\n");
    if (sHeapDumpMarkerQty != 0) {
        // In slot order: past 64 markers the ring holds the latest, oldest
        // not first.
        writer.WriteStr("<markers>\n");
        // With 3 markers this writes slots 0 to 2. With 70 it writes all 64, where slots 0 to 5
        // hold markers 65 to 70 and the rest hold 7 to 64.
        for (uint32_t i = 0; i < sHeapDumpMarkerQty && i < kHeapDumpMarkerSlots; ++i) {
            writer.WriteStr("<Marker>\n<time>");
            writer.Write32(sHeapDumpMarkers[i].time);
            writer.WriteStr("</time>\n<label>");
            WriteText(writer, sHeapDumpMarkers[i].label);
            writer.WriteStr("</label>\n</Marker>\n");
        }
        writer.WriteStr("</markers>\n");
    }
    writer.WriteStr("</MemoryDump>\n");
    // The tail of the dump is still in the shared buffer and must reach the file before fclose.
    writer.Flush();
    std::fclose(fp);
}

void HeapDumper::SaveNewBinaryDump()
{
    char name[256];
    std::snprintf(name, sizeof name, "%s%s.%u.heap.bin", "", m_pPrefix, m_binaryCount);
    ++m_binaryCount;
    std::FILE* fp = std::fopen(name, "wb");
    if (fp == nullptr)
        return;
    StdioDataWriter writer(fp);
    // Each text carries its terminating 0, so this signature takes 9 bytes. Changing the order or
    // width of any field below changes the format for its readers.
    writer.WriteStr("HEAPDUMP");
    writer.Write32(1);
    for (const char* text : {"BKT", "wii", "release"})
        writer.WriteStr(text);
    // Read once, so that the number written and the heaps that follow agree.
    const uint32_t heaps = DebugableMemManagerBase::GetManagerCount();
    writer.Write32(heaps);
    HeapDumpBinaryWriter records(writer);
    for (uint32_t i = 0; i < heaps; ++i) {
        DebugableMemManagerBase* manager = DebugableMemManagerBase::GetManager(i);
        manager->FullSanityCheck();
        HeapStats stats;
        manager->GetStats(&stats);
        writer.WriteStr(manager->GetHeapName());
        writer.WriteStr(manager->GetManagerName());
        writer.Write32(stats.m_totalUsed);
        writer.Write32(stats.m_totalFree);
        manager->WalkHeap(records);
        // The number of records is not written ahead, so this tag ends the list; it is 0, which no
        // record kind uses.
        writer.Write32(HeapDumpBinaryWriter::kEndOfHeap);
    }
    // The quantity counts every marker added, but the ring keeps at most 64, so the smaller number
    // is both written and looped over.
    const uint32_t markers = sHeapDumpMarkerQty < kHeapDumpMarkerSlots ? sHeapDumpMarkerQty : kHeapDumpMarkerSlots;
    writer.Write32(markers);
    for (uint32_t i = 0; i < markers; ++i) {
        writer.Write32(sHeapDumpMarkers[i].time);
        writer.WriteStr(sHeapDumpMarkers[i].label);
    }
    std::fclose(fp);
}

void (*g_pfnOutOfMemoryStop)() = nullptr;

namespace {
// Set by the first out-of-memory dump and cleared only by ResetOutOfMemoryDump.
bool s_outOfMemoryDumped = false;
}

void ResetOutOfMemoryDump() { s_outOfMemoryDumped = false; }

void InteractiveHeapDump()
{
    if (s_outOfMemoryDumped)
        return;
    // Set before any work, so that an allocation failing during the dump or the summary returns at
    // once instead of starting another dump.
    s_outOfMemoryDumped = true;
    // Taken before SaveNewDump raises the count, so that the message names this dump's file.
    const uint32_t number = g_interactiveHeapDumper.m_count;
    g_interactiveHeapDumper.SaveNewDump();
    DebugTTYPrint(tty::kSystem, "out of memory: heap dump %s.%u.heap.xml written\n", g_interactiveHeapDumper.m_pPrefix,
                  number);
    // Where the memory went, by annotation, as the browser's summary page
    // would show it.
    GatherAllHeapAnnotations();
    // Numbers the printed lines from 1 in list order, which is newest annotation first and not
    // sorted by size.
    uint32_t position = 0;
    for (const AnnotatedAllocationStats* entry = g_pAnnotatedAllocationStatsList; entry != nullptr;
         entry = entry->pNext)
        DebugTTYPrint(tty::kSystem, "[%5u] A: %7u N: %5u : %s\n", ++position, entry->TotalAlloocated,
                      entry->numAllocations, entry->pAnnotateString);
    // The entries go back to the debug heap before the stop hook runs, as the hook may not return.
    FreeHeapAnnotations();
    if (g_pfnOutOfMemoryStop != nullptr)
        g_pfnOutOfMemoryStop();
}
