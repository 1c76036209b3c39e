/*
 * Prints the memory managers' heaps, and the allocations summed by annotation, as pages of debug
 * text and moves through them with the pad. InteractiveHeapDebug holds its caller in a loop: each
 * pass prints the page picked by s_currentHeap, reads the pad, carries out the returned request
 * and lets one frame run. On a heap page the manager's walk drives a fresh PrintHeap, whose count
 * of class lines then sizes the fast scroll step. The annotation list has to be gathered before
 * the loop and freed after it, as both kinds of page consult it.
 */
#include "devtools/windows/InteractiveHeapDebug.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "devtools/debugmenu/DebugMenuColours.h"
#include "devtools/DevToolsAppHooks.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/debug/HeapAnnotations.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "platform/host/HostStop.h"

using debug_menu_colours::Pack;
using debug_menu_colours::Unpack;

namespace {

constexpr uint32_t kCyan = Pack(0, 255, 255, 255);
constexpr uint32_t kYellow = Pack(255, 255, 0, 255);
constexpr uint32_t kLightRed = Pack(255, 64, 64, 255);
constexpr uint32_t kGreen = Pack(0, 255, 0, 255);
constexpr uint32_t kWhite = Pack(255, 255, 255, 255);
constexpr uint32_t kDarkGreen = Pack(0, 127, 0, 255);
constexpr uint32_t kLargeAllocation = 0x100000;
constexpr float kHeightScale = 2.0f;
// 59 / 2.0 is 29.5, cut to 29. Rows 0 and 1 hold the headings, so rows 2 to 28 leave 27 lines for
// a walk.
constexpr int32_t kScreenRows = static_cast<int32_t>(59 / kHeightScale);
constexpr int32_t kAnnotationRows = 25;
constexpr int32_t kMaxHeaps = 16;

enum class Request { None, Save, Exit };

// The browser's place, kept between visits.
int32_t s_currentHeap = 0; // -1: the annotation page
// A slot is the heap's index modulo kMaxHeaps, which keeps a large index inside the array; heaps 0
// and 16 would share one place.
int32_t s_firstRecord[kMaxHeaps] = {};
int32_t s_firstAnnotation = 0;
int32_t s_repeatDelay = 0;
bool s_expand = false;

int32_t HeapCount() { return static_cast<int32_t>(DebugableMemManagerBase::GetManagerCount()); }

bool Held(DevToolsInput input) { return DevToolsHeld(input); }
bool Pressed(DevToolsInput input) { return DevToolsPressedOnce(input); }

// Moves `value` up or down by `step` on a press, and again each time the
// held key's delay runs out; true when it moved.
bool MoveWithRepeat(int32_t& value, int32_t step, bool fast)
{
    const bool upPressed = Pressed(DevToolsInput::PadUp);
    const bool downPressed = Pressed(DevToolsInput::PadDown);
    if (upPressed || downPressed) {
        value += upPressed ? -step : step;
        // Counted in calls, so in passes of the loop: a plain press repeats on the tenth held call
        // and then on every second one, while the fast step waits 30 and then 15.
        s_repeatDelay = fast ? 30 : 10;
        return true;
    }
    const bool up = Held(DevToolsInput::PadUp);
    if (!up && !Held(DevToolsInput::PadDown))
        return false;
    // A held key that is still counting down returns true as well, though nothing moved, so
    // CheckController looks at no other button while up or down is held.
    if (--s_repeatDelay > 0)
        return true;
    value += up ? -step : step;
    s_repeatDelay = fast ? 15 : 2;
    return true;
}

// The heap page's pad: the first row of the table that matches acts.
Request CheckController(int32_t blockRows)
{
    const bool fast = Held(DevToolsInput::ButtonRight);
    // A fast step is about the rows left after the class lines: with 4 of those, 29 - (4 + 3) - 1
    // moves 21 records. This is why the pad is read after the walk, which counts them.
    const int32_t step = fast ? kScreenRows - (blockRows + 3) - 1 : 1;
    int32_t& first = s_firstRecord[s_currentHeap % kMaxHeaps];
    if (MoveWithRepeat(first, step, fast)) {
        if (first < 0)
            first = 0;
    } else if (Pressed(DevToolsInput::PadLeft)) {
        // The pages form a ring, with the annotation page between the last heap and the first when
        // it has records. With three heaps, right goes 0, 1, 2, -1, 0, and left runs the other
        // way.
        if (s_currentHeap > 0)
            --s_currentHeap;
        else
            s_currentHeap = g_AnnotatedAllocationStatsListSize != 0 ? -1 : HeapCount() - 1;
    } else if (Pressed(DevToolsInput::PadRight)) {
        if (s_currentHeap + 1 < HeapCount())
            ++s_currentHeap;
        else
            s_currentHeap = g_AnnotatedAllocationStatsListSize != 0 ? -1 : 0;
    } else if (Pressed(DevToolsInput::ButtonCancel)) {
        return Request::Exit;
    } else if (Pressed(DevToolsInput::ButtonStart)) {
        return Request::Save;
    } else if (Pressed(DevToolsInput::ButtonBottom)) {
        s_expand = !s_expand;
    }
    return Request::None;
}

// The annotation page's pad: a movement, and one of the other rows.
Request CheckAnnotatedController()
{
    const bool fast = Held(DevToolsInput::ButtonRight);
    const int32_t size = static_cast<int32_t>(g_AnnotatedAllocationStatsListSize);
    if (MoveWithRepeat(s_firstAnnotation, fast ? kAnnotationRows : 1, fast)) {
        // The upper limit comes first so that a short list ends at 0: 10 records give 10 - 25 =
        // -15, which the second test lifts to 0. With 60 records the last start is 35.
        if (s_firstAnnotation > size - kAnnotationRows)
            s_firstAnnotation = size - kAnnotationRows;
        if (s_firstAnnotation < 0)
            s_firstAnnotation = 0;
    }
    if (Pressed(DevToolsInput::PadRight))
        s_currentHeap = 0;
    else if (Pressed(DevToolsInput::PadLeft))
        s_currentHeap = HeapCount() - 1;
    else if (Pressed(DevToolsInput::ButtonCancel))
        return Request::Exit;
    else if (Pressed(DevToolsInput::ButtonStart))
        return Request::Save;
    return Request::None;
}

Request ShowHeapPage()
{
    DebugableMemManagerBase* manager = DebugableMemManagerBase::GetManager(static_cast<uint32_t>(s_currentHeap));
    HeapStats stats;
    manager->GetStats(&stats);
    KoDebugPrint(0, 0, Unpack(kCyan), "%s.%s - F: %s A: %s", manager->GetHeapName(), manager->GetManagerName(),
                 FormatWithCommas(stats.m_totalFree), FormatWithCommas(stats.m_totalUsed));
    KoDebugPrint(5, 1, Unpack(kCyan), "blocks - F: %d  U: %d  A: %d", static_cast<int>(stats.m_freeBlocks),
                 static_cast<int>(stats.m_usedBlocks), static_cast<int>(stats.m_allocBlocks));
    PrintHeap print;
    print.allocatedColour = kYellow;
    print.allocatedLargeColour = kLightRed;
    print.freeColour = kGreen;
    print.selectionColour = kWhite;
    print.m_iFirstDrawTag = s_firstRecord[s_currentHeap % kMaxHeaps];
    print.m_bExpand = s_expand;
    manager->WalkHeap(print);
    return CheckController(print.m_iFirstRow);
}

Request ShowAnnotationPage()
{
    const int32_t size = static_cast<int32_t>(g_AnnotatedAllocationStatsListSize);
    KoDebugPrint(0, 0, Unpack(kGreen), "Annotated Heap Allocations [%d records]", static_cast<int>(size));
    int32_t first = s_firstAnnotation;
    // The place outlives the list, which is gathered anew on each visit and may have become
    // shorter, so the start is limited again here, on a copy.
    if (first + kAnnotationRows > size)
        first = size - kAnnotationRows;
    if (first < 0)
        first = 0;
    int32_t position = 0;
    int32_t row = 2;
    for (const AnnotatedAllocationStats* entry = g_pAnnotatedAllocationStatsList;
         entry != nullptr && row < 2 + kAnnotationRows; entry = entry->pNext, ++position) {
        if (position < first)
            continue;
        KoDebugPrint(0, row++, Unpack(kDarkGreen), "[%5d] A: %7d N: %5d : %s", static_cast<int>(position + 1),
                     static_cast<int>(entry->TotalAlloocated), static_cast<int>(entry->numAllocations),
                     entry->pAnnotateString);
    }
    return CheckAnnotatedController();
}

void SaveAnnotations()
{
    // An earlier file is replaced, and if the file can't be opened the save is dropped without a
    // message. The whole list is written, whatever part the page shows.
    std::FILE* file = std::fopen("annotated.txt", "wb");
    if (file == nullptr)
        return;
    int position = 0;
    for (const AnnotatedAllocationStats* entry = g_pAnnotatedAllocationStatsList; entry != nullptr;
         entry = entry->pNext)
        std::fprintf(file, "[%5d] A: %7d N: %5d : %s\n", position++, static_cast<int>(entry->TotalAlloocated),
                     static_cast<int>(entry->numAllocations), entry->pAnnotateString);
    std::fclose(file);
}

} // namespace

// A walk gives each block class's line just before that class's records, so
// class lines and record lines share one run of rows, each line its own.
bool PrintHeap::BlockCallback(MemoryBlockWalkData& data)
{
    const int32_t row = m_iRow++ + 2;
    if (row >= kScreenRows)
        return false;
    KoDebugPrint(0, row, Unpack(kDarkGreen), "blockSize %d numBlocks %d freeBlocks %d",
                 static_cast<int>(data.m_blockSize), static_cast<int>(data.m_noBlocks),
                 static_cast<int>(data.m_freeBlocks));
    ++m_iFirstRow;
    return true;
}

bool PrintHeap::Callback(MemoryTagWalkData& data)
{
    // Counted before any return, so that the number is the record's place in the walk and can be
    // compared with m_iFirstDrawTag.
    const int32_t index = m_iCurrentCount++;
    // With record 30 selected, records 0 to 19 are passed over without using a row and 20 is the
    // first one printed. With a selection up to 10 nothing is skipped.
    if (index < m_iFirstDrawTag - 10)
        return true;
    const int32_t row = m_iRow++ + 2;
    if (row >= kScreenRows)
        return false;
    const bool selected = index == m_iFirstDrawTag;
    // The order of the tests matters: selection hides the other states, and a free record keeps
    // freeColour whatever its size, so allocatedLargeColour is left for allocated ones from
    // 0x100000 up.
    const uint32_t colour = selected              ? selectionColour
                            : !data.m_bAllocated  ? freeColour
                            : data.m_size >= kLargeAllocation ? allocatedLargeColour
                                                              : allocatedColour;
    KoDebugPrint(0, row, Unpack(colour), "%s", data.m_pDescription != nullptr ? data.m_pDescription : "");
    if (!selected || !m_bExpand)
        return true;
    // The stack ends at its first null or at its maximum size, which is tested before the element
    // is read. Its lines use the same row counter as the records and so push the later ones down.
    for (uint32_t i = 0; i < data.m_callstackMaxSize && data.m_pCallstack[i] != nullptr; ++i) {
        const int32_t stackRow = m_iRow++ + 2;
        if (stackRow >= kScreenRows)
            break;
        KoDebugPrint(0, stackRow, Unpack(selectionColour), "0x%08" PRIxPTR,
                     reinterpret_cast<uintptr_t>(data.m_pCallstack[i]));
    }
    return true;
}

void ResetInteractiveHeapDebugPlace()
{
    s_currentHeap = 0;
    std::fill(std::begin(s_firstRecord), std::end(s_firstRecord), 0);
    s_firstAnnotation = 0;
    s_repeatDelay = 0;
    s_expand = false;
}

void InteractiveHeapDebug(HeapViewInterface& view)
{
    if (HeapCount() == 0)
        return;
    KoDebugPrint::SetWidthScale(1.0f);
    // kScreenRows is worked out for this height scale. Both scales go back to 1 on the way out,
    // for the debug text printed afterwards.
    KoDebugPrint::SetHeightScale(kHeightScale);
    for (int32_t i = 0; i < HeapCount(); ++i)
        DebugableMemManagerBase::GetManager(static_cast<uint32_t>(i))->FullSanityCheck();
    GatherAllHeapAnnotations();
    // The stop request ends the browser too: no one may be at the pad.
    for (Request request = Request::None; request != Request::Exit && !host_stop::Requested();) {
        // A place kept from an earlier visit can lie past the heaps there are now. The annotation
        // page's -1 passes this test, being below the count.
        if (s_currentHeap >= HeapCount())
            s_currentHeap = 0;
        const bool heapPage = s_currentHeap >= 0;
        request = heapPage ? ShowHeapPage() : ShowAnnotationPage();
        if (request == Request::Save) {
            // The page just printed gets its frame first, then the message gets one of its own, so
            // that it is on screen before the writing holds up the loop.
            view.OneFrame();
            KoDebugPrint(10, 10, "Saving...\n");
            view.OneFrame();
            if (heapPage) {
                g_interactiveHeapDumper.SaveNewDump();
                g_interactiveHeapDumper.SaveNewBinaryDump();
            } else
                SaveAnnotations();
        }
        view.OneFrame();
    }
    FreeHeapAnnotations();
    KoDebugPrint::SetWidthScale(1.0f);
    KoDebugPrint::SetHeightScale(1.0f);
}
