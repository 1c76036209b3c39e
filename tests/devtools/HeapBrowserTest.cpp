// The heap browser on a fake heap, driven by a scripted pad through the
// frames it pumps.
#include "devtools/windows/InteractiveHeapDebug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "devtools/DevToolsAppHooks.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/debug/HeapAnnotations.h"
#include "foundation/memory/debug/HeapDumper.h"

namespace {

// A heap of five records: three allocations (one of 2 MiB), two of them
// annotated alike, and two free spaces.
class FakeHeap : public DebugableMemManagerBase {
public:
    FakeHeap() : DebugableMemManagerBase("FakeHeap", "FakeManager") { AddManager(this); }

    void GetStats(HeapStats* stats) override
    {
        *stats = {};
        stats->m_totalUsed = 1234567;
        stats->m_totalFree = 999;
        stats->m_allocBlocks = 3;
        stats->m_freeBlocks = 2;
    }
    bool WalkHeap(HeapWalkBase& walker) override
    {
        struct Record {
            const char* description;
            const char* annotation;
            uint32_t size;
            bool allocated;
        };
        const Record records[] = {{"alloc A", "browser-test textures", 100, true},
                                  {"free 1", "", 50, false},
                                  {"alloc B", "browser-test textures", 200, true},
                                  {"alloc C", "browser-test level", 2u << 20, true},
                                  {"free 2", "", 10, false}};
        for (const Record& r : records) {
            MemoryTagWalkData data;
            data.m_pDescription = r.description;
            data.m_pAnnotation = r.annotation;
            data.m_size = r.size;
            data.m_bAllocated = r.allocated;
            if (!walker.Callback(data))
                return false;
        }
        return true;
    }
    bool FullSanityCheck() override { return true; }
};

FakeHeap g_fakeHeap;

struct BrowserLine {
    std::string text;
    KoDebugPrintColour colour;
};

// Each frame the browser pumps: what it printed is kept, and the pad takes
// the next scripted state (what is held; the first frame of each also
// presses it).
class ScriptedView : public HeapViewInterface {
public:
    std::vector<std::set<DevToolsInput>> script;
    std::vector<std::vector<BrowserLine>> frames;

    void OneFrame() override
    {
        std::vector<BrowserLine> lines;
        for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
            const auto* record = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
            lines.push_back({record->Text(), record->fg});
            at += KoDebugPrint::RecordStride(static_cast<uint32_t>(record->strLen));
        }
        frames.push_back(lines);
        KoDebugPrint::Clear();
        const size_t next = frames.size();
        s_held = next < script.size() ? script[next] : std::set<DevToolsInput>{DevToolsInput::ButtonCancel};
        s_pressed = next < script.size() && script[next] != script[next - 1] ? s_held : std::set<DevToolsInput>{};
        if (next >= script.size())
            s_pressed = s_held;
    }

    static inline std::set<DevToolsInput> s_held;
    static inline std::set<DevToolsInput> s_pressed;
};

const BrowserLine* FindBrowserLine(const std::vector<BrowserLine>& lines, const std::string& text)
{
    for (const BrowserLine& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}

class HeapBrowserTest : public ::testing::Test {
protected:
    HeapBrowserTest()
    {
        DevToolsAppHooks hooks;
        hooks.held = [](DevToolsInput input) { return ScriptedView::s_held.count(input) != 0; };
        hooks.pressedOnce = [](DevToolsInput input) { return ScriptedView::s_pressed.count(input) != 0; };
        SetDevToolsAppHooks(hooks);
        ScriptedView::s_held.clear();
        ScriptedView::s_pressed.clear();
        ResetInteractiveHeapDebugPlace();
        KoDebugPrint::Clear();
    }
    ~HeapBrowserTest() override
    {
        SetDevToolsAppHooks({});
        ScriptedView::s_held.clear();
        ScriptedView::s_pressed.clear();
        ResetInteractiveHeapDebugPlace();
        KoDebugPrint::Clear();
    }
};

TEST(HeapBrowserFormatTest, NumbersGetACommaEveryThreeDigits)
{
    EXPECT_STREQ(FormatWithCommas(1234567), "1,234,567");
    EXPECT_STREQ(FormatWithCommas(999), "999");
    EXPECT_STREQ(FormatWithCommas(1000), "1,000");
    EXPECT_STREQ(FormatWithCommas(0), "0");
    const char* a = FormatWithCommas(1);
    const char* b = FormatWithCommas(22);
    const char* c = FormatWithCommas(333);
    const char* d = FormatWithCommas(4444);
    EXPECT_EQ(std::string(a) + " " + b + " " + c + " " + d, "1 22 333 4,444") << "four at once";
}

// A walk interleaves each block class's line with that class's records:
// every line, of either kind, gets a row of its own below the headings.
TEST_F(HeapBrowserTest, BlockClassAndRecordLinesNeverShareARow)
{
    PrintHeap print;
    for (uint32_t size : {16u, 32u, 64u}) {
        MemoryBlockWalkData block;
        block.m_blockSize = size;
        ASSERT_TRUE(print.BlockCallback(block));
        for (int i = 0; i < 3; ++i) {
            MemoryTagWalkData record;
            record.m_pDescription = "record";
            ASSERT_TRUE(print.Callback(record));
        }
    }
    EXPECT_EQ(print.m_iFirstRow, 3);
    std::set<float> rows;
    uint32_t lines = 0;
    for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd; ++lines) {
        const auto* record = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
        rows.insert(record->y);
        at += KoDebugPrint::RecordStride(static_cast<uint32_t>(record->strLen));
    }
    EXPECT_EQ(lines, 12u);
    EXPECT_EQ(rows.size(), lines) << "two lines drawn over each other";
}

TEST_F(HeapBrowserTest, TheFakeHeapsPageTheSummaryPageAndTheirSaves)
{
    using I = DevToolsInput;
    // Heaps made later (the script heap on its first use) follow the fake
    // one, which registered before main.
    const uint32_t heaps = DebugableMemManagerBase::GetManagerCount();
    uint32_t fake = 0;
    while (fake < heaps && DebugableMemManagerBase::GetManager(fake) != &g_fakeHeap)
        ++fake;
    ASSERT_LT(fake, heaps);
    const DebugableMemManagerBase& last = *DebugableMemManagerBase::GetManager(heaps - 1);
    ScriptedView view;
    // From the first heap, left wraps to the summary page when it has
    // entries (these heaps' annotations give it some), left again to the
    // last heap, right wraps back to the summary and right again to the
    // first heap. Right steps on to the fake heap; down twice selects
    // "alloc B"; start saves. A page shows in the frame after its input.
    view.script = {{}, {I::PadLeft}, {}, {I::PadLeft}, {}, {I::PadRight}, {}, {I::PadRight}, {}};
    for (uint32_t i = 0; i < fake; ++i)
        view.script.insert(view.script.end(), {{I::PadRight}, {}});
    view.script.insert(view.script.end(), {{I::PadDown}, {}, {I::PadDown}});
    const size_t fakePage = view.script.size();
    view.script.insert(view.script.end(), {{}, {I::ButtonStart}, {}});
    const uint32_t dump = g_interactiveHeapDumper.m_count;
    InteractiveHeapDebug(view);
    const std::string dumpName = "interactive." + std::to_string(dump) + ".heap.xml";
    std::FILE* saved = std::fopen(dumpName.c_str(), "rb");
    EXPECT_NE(saved, nullptr) << "start saved the dump";
    if (saved != nullptr)
        std::fclose(saved);
    std::remove(dumpName.c_str());

    ASSERT_GE(view.frames.size(), fakePage + 2);
    const auto startsWith = [](const std::vector<BrowserLine>& page, const std::string& start) {
        for (const BrowserLine& line : page)
            if (line.text.starts_with(start))
                return true;
        return false;
    };
    // The summary page: the fake heap's two annotations, newest first.
    EXPECT_TRUE(startsWith(view.frames[2], "Annotated Heap Allocations ["));
    EXPECT_TRUE(startsWith(view.frames[4], std::string(last.GetHeapName()) + "." + last.GetManagerName() + " - F: "))
        << "left from the summary: the last heap";
    EXPECT_TRUE(startsWith(view.frames[6], "Annotated Heap Allocations [")) << "right from the last heap";
    bool textures = false;
    for (const BrowserLine& line : view.frames[2])
        textures = textures || line.text.find("A:     300 N:     2 : browser-test textures") != std::string::npos;
    EXPECT_TRUE(textures) << "two allocations summed under one annotation";

    const std::vector<BrowserLine>& page = view.frames[fakePage];
    EXPECT_NE(FindBrowserLine(page, "FakeHeap.FakeManager - F: 999 A: 1,234,567"), nullptr) << heaps << " heaps";
    const BrowserLine* selected = FindBrowserLine(page, "alloc B");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->colour.r, 255);
    EXPECT_EQ(selected->colour.b, 255) << "the selection in white";
    const BrowserLine* large = FindBrowserLine(page, "alloc C");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->colour.g, 64) << "2 MiB in light red";
    const BrowserLine* free = FindBrowserLine(page, "free 1");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->colour.r, 0) << "free space in green";
    EXPECT_EQ(g_AnnotatedAllocationStatsListSize, 0u) << "the summary is given back on leaving";
}

} // namespace
