/*
 * Steps the audio command queue by hand and checks what comes out: step results, callback reports,
 * printed lines, heap locks and held critical sections. The fixture gives a fake manager two heaps
 * and points file loads at a disc built by the test. A load goes in as two commands, the load
 * itself and a wait, and the wait's steps take it through parsing and reading samples. Files must
 * be written and mounted before the load that names them.
 */
#include "audio/al2/XoAL2_AsyncManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../resources/TestDisc.h"
#include "../al1/AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al2/XoAL2_Sounder.h"
#include "platform/vi/VI.h"

namespace {

// A manager whose critical sections count how deep they are held, and whose
// sample data "loads" over as many polls as the test says.
class LoadingManager : public TestManager {
public:
    // Handles are given out from 1 upward in order of creation, so index 0 of `held` stays unused.
    // Held turns an enum value into a handle by adding one, which is right as long as the manager
    // creates its sections in enum order.
    uint32_t InternalCreateCriticalSection(uint32_t /*name*/, uint32_t& handle) override
    {
        handle = ++m_sections;
        return 0;
    }
    uint32_t InternalWaitEnterCriticalSection(uint32_t handle) override
    {
        ++held[handle];
        return 0;
    }
    uint32_t InternalLeaveCriticalSection(uint32_t handle) override
    {
        --held[handle];
        return 0;
    }
    // `done` works both ways. True on entry means a new sample begins, and the poll count is set
    // again from loadPolls; false means the last one is still being read. With loadPolls at 2, the
    // first two calls clear `done` and the third sets it, so a sample takes three calls. With 0 it
    // finishes on its first call.
    uint32_t ParseFileFormat(XoAL1_ChannelData* data, uint8_t* /*buffer*/, bool /*async*/, bool& done) override
    {
        if (done)
            m_pollsLeft = loadPolls;
        if (m_pollsLeft > 0) {
            --m_pollsLeft;
            done = false;
            return 0;
        }
        done = true;
        // A failed read leaves `done` true: the caller learns both that the sample is over and
        // that it went wrong.
        if (data->GetHash() == failing)
            return 1;
        loaded.push_back(data->GetHash());
        return 0;
    }
    int Held(CriticalSection section) const { return held[section + 1]; }

    int held[CS_Count + 1] = {};
    int loadPolls = 0;
    uint32_t failing = 0; // the sample whose read fails
    std::vector<uint32_t> loaded;

private:
    uint32_t m_sections = 0;
    int m_pollsLeft = 0;
};

// What one callback delivered, with the fixture's `tag` at the moment it ran, so a test can tell
// in which step a command was reported.
struct Report {
    XoAL0_Error result;
    int tag;
};

class XoAL2_AsyncManagerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kHeap = 64 * 1024;

    XoAL2_AsyncManagerTest()
        : m_data(static_cast<uint8_t*>(mem::memalign(64, kHeap))),
          m_sram(static_cast<uint8_t*>(mem::memalign(64, kHeap)))
    {
        const XoAL1_AudioManager_Init capacities = {16, 4, 8, 8, 2, 8, 8, 8, 4, 4, 4};
        m_manager.Init(&capacities);
        m_manager.InitHeap(m_data, kHeap, m_sram, kHeap, 0);
        m_async.SetAudioManager(&m_manager);
        XoAL0_File2::SetFileRoot("Audio/");
    }
    // The file root and the heap manager are set through static calls and would outlast the
    // fixture, so both are put back for the next test. The heap manager is reset before the memory
    // under its heaps is freed.
    ~XoAL2_AsyncManagerTest() override
    {
        XoAL0_File2::SetFileRoot("");
        XoAL0_HeapManager::Init(0);
        mem::free(m_data);
        mem::free(m_sram);
    }

    static void Record(XoAL0_Error result, void* context)
    {
        auto* self = static_cast<XoAL2_AsyncManagerTest*>(context);
        self->reports.push_back({result, self->tag});
    }
    // Runs the queue a frame at a time until it is empty; each step's result.
    std::vector<uint32_t> Run(int frames = 100)
    {
        std::vector<uint32_t> results;
        // The frame limit keeps a load that gets stuck from hanging the test. Run may therefore
        // return with commands still queued, so callers check IsEmpty or the reports afterwards.
        for (int frame = 0; frame < frames && !m_async.IsEmpty(); ++frame) {
            results.push_back(m_async.Update());
            VIWaitForRetrace();
        }
        return results;
    }
    void WriteDescription(const char* name, const std::string& body)
    {
        m_disc.Write(std::string("Audio/") + name, "<?xml version=\"1.0\"?><xo_level1>" + body + "</xo_level1>");
        m_disc.Mount();
    }
    static bool CurrentHeapLocked() { return XoAL0_HeapManager::GetPoolAHeap()->IsLocked(); }
    int HeldChannelData() const { return m_manager.Held(XoAL1_AudioManager::CS_ChannelDataItemsList); }

    TestDisc m_disc;
    AudioTestHooks m_hooks;
    uint8_t* m_data;
    uint8_t* m_sram;
    LoadingManager m_manager;
    XoAL2_AsyncManager m_async;
    std::vector<Report> reports;
    int tag = 0;
};

TEST_F(XoAL2_AsyncManagerTest, TheRingHolds63CommandsAndRunsThemInOrder)
{
    EXPECT_EQ(m_async.Update(), 0u) << "empty";
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(i % 2 == 0 ? m_async.LockCurrentHeap(Record, this) : m_async.UnlockCurrentHeap(Record, this), 0u)
            << i;
    EXPECT_EQ(m_async.LockCurrentHeap(Record, this), 1u) << "the 64th";
    EXPECT_EQ(m_async.GetQueuedCount(), 63u);
    // The loop counts in the member `tag`, which Record copies, so a command reported in the wrong
    // step would show a wrong number below.
    for (tag = 0; tag < 63; ++tag)
        EXPECT_EQ(m_async.Update(), 0u) << "lock and unlock take turns";
    EXPECT_TRUE(m_async.IsEmpty());
    ASSERT_EQ(reports.size(), 63u);
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(reports[static_cast<size_t>(i)].tag, i);
    // 63 is odd: command 62, the last, is a lock, so the heap ends up locked.
    EXPECT_TRUE(CurrentHeapLocked());
    // The ring wraps.
    EXPECT_EQ(m_async.LockGlobalHeap(nullptr, nullptr), 0u);
    EXPECT_EQ(m_async.Update(), 0u);
    EXPECT_TRUE(m_async.IsEmpty());
}

TEST_F(XoAL2_AsyncManagerTest, ALoadIsQueuedWithItsWaitOrNotAtAll)
{
    // 62 commands leave one place free, while a load needs two. The Update further down takes the
    // count to 61, and the load then brings it to 63.
    for (int i = 0; i < 62; ++i)
        m_async.LockCurrentHeap(nullptr, nullptr);
    EXPECT_EQ(m_async.LoadAudioXML("a.xml", nullptr, nullptr), 1u);
    EXPECT_EQ(m_async.GetQueuedCount(), 62u) << "not the load without its wait";
    m_async.Update();
    EXPECT_EQ(m_async.LoadAudioXML("a.xml", nullptr, nullptr), 0u);
    EXPECT_EQ(m_async.GetQueuedCount(), 63u);

    // The first queue is full by now and would refuse any name, so the length limit is tested on
    // an empty one: 63 characters pass, 64 do not.
    XoAL2_AsyncManager fresh;
    const std::string longest(63, 'n');
    EXPECT_EQ(fresh.LoadAudioXML((longest + "x").c_str(), nullptr, nullptr), 1u) << "refused, not cut";
    EXPECT_EQ(fresh.LoadAudioXML(longest.c_str(), nullptr, nullptr), 0u);
}

TEST_F(XoAL2_AsyncManagerTest, AHeapCommandIsReportedOnceAndCarriesItsHeaps)
{
    XoAL2_AsyncManager_Command command{};
    // No game heap has been set up, so the step fails. The command still leaves the queue, and the
    // callback hears of the error once.
    command.command = XoAL2_AsyncManager_CC_LockGameHeap;
    command.callback = Record;
    command.context = this;
    ASSERT_EQ(m_async.Enqueue(command), 0u);
    EXPECT_EQ(m_async.Update(), 1u) << "no game heap yet";
    EXPECT_TRUE(m_async.IsEmpty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, XoAL0_Error_AnError);

    // The items living in two given heaps go.
    auto* sounder = new (1, XoAllocationPool_A, alignof(XoAL2_Sounder)) XoAL2_Sounder("doomed", &m_manager);
    ASSERT_NE(sounder, nullptr);
    m_manager.AddUpdateItem(sounder);
    command.command = XoAL2_AsyncManager_CC_RemoveHeapItems;
    command.parameters.heaps = {XoAL0_HeapManager::GetPoolAHeap(), XoAL0_HeapManager::GetPoolBHeap()};
    ASSERT_EQ(m_async.Enqueue(command), 0u);
    EXPECT_EQ(m_async.Update(), 0u);
    EXPECT_EQ(m_manager.GetUpdateItem(XoAL0_Hash_String("doomed")), nullptr);
    command.command = XoAL2_AsyncManager_CC_FlushCommands;
    EXPECT_EQ(m_async.Enqueue(command), 1u) << "not a command";
}

TEST_F(XoAL2_AsyncManagerTest, ALoadReadsParsesAndLoadsItsSamplesHoldingTheListMeanwhile)
{
    WriteDescription("hud.xml", "<channel_data name=\"one\"/><channel_data name=\"two\"/>");
    m_manager.loadPolls = 2;
    ASSERT_EQ(m_async.LoadAudioXML("hud.xml", Record, this), 0u);
    m_hooks.Take();
    EXPECT_EQ(m_async.Update(), 0u);
    EXPECT_EQ(m_hooks.Take(), "XoA: Loading hud.xml\n");
    EXPECT_FALSE(CurrentHeapLocked()) << "open for what the file makes";
    bool heldAcrossFrames = false;
    for (int frame = 0; frame < 20 && !m_async.IsEmpty(); ++frame) {
        EXPECT_EQ(m_async.Update(), 0u);
        // The count is read after Update has returned, so a 1 here means the section stays held
        // between steps and not just inside one.
        heldAcrossFrames = heldAcrossFrames || HeldChannelData() == 1;
        VIWaitForRetrace();
    }
    EXPECT_TRUE(m_async.IsEmpty());
    EXPECT_TRUE(heldAcrossFrames);
    EXPECT_EQ(HeldChannelData(), 0);
    EXPECT_EQ(m_manager.loaded, (std::vector<uint32_t>{XoAL0_Hash_String("one"), XoAL0_Hash_String("two")}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, XoAL0_Error_NoError);
    EXPECT_TRUE(CurrentHeapLocked());
    EXPECT_EQ(m_hooks.temporaryBlocks, 0);
    EXPECT_NE(m_hooks.Take().find("XoA: Audio Manager: Post XML Load - Update Size:0\n"), std::string::npos);

    // A second load finds them loaded.
    m_manager.GetChannelDataItem(XoAL0_Hash_String("one"))->m_Loaded = true;
    WriteDescription("more.xml", "<channel_data name=\"three\"/>");
    m_async.LoadAudioXML("more.xml", nullptr, nullptr);
    Run();
    // Two from the first load plus "three": a sample read again would make it more.
    EXPECT_EQ(m_manager.loaded.size(), 3u);
}

// A sample whose read fails costs only its own sound: the fix-up goes on
// to the samples after it, and the load ends well.
TEST_F(XoAL2_AsyncManagerTest, ASampleThatFailsWhileReadingIsSkippedAndTheRestLoad)
{
    WriteDescription("cars.xml", "<channel_data name=\"one\"/><channel_data name=\"bad\"/>"
                                 "<channel_data name=\"three\"/>");
    m_manager.loadPolls = 2;
    m_manager.failing = XoAL0_Hash_String("bad");
    ASSERT_EQ(m_async.LoadAudioXML("cars.xml", Record, this), 0u);
    const std::vector<uint32_t> results = Run();
    EXPECT_TRUE(m_async.IsEmpty());
    EXPECT_EQ(std::count(results.begin(), results.end(), 0u), static_cast<long>(results.size()));
    EXPECT_EQ(m_manager.loaded, (std::vector<uint32_t>{XoAL0_Hash_String("one"), XoAL0_Hash_String("three")}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, XoAL0_Error_NoError);
    EXPECT_TRUE(m_manager.GetChannelDataItem(XoAL0_Hash_String("bad"))->m_Loaded) << "not tried again";
    EXPECT_EQ(HeldChannelData(), 0);
    EXPECT_TRUE(CurrentHeapLocked());
}

TEST_F(XoAL2_AsyncManagerTest, FailedLoadsEndWithTheHeapLockedAgain)
{
    m_disc.Write("Audio/empty.xml", std::string());
    m_disc.Write("Audio/bad.xml", std::string("<xo_level1/>"));
    m_disc.Mount();
    // A load can fail in two places. A file that is empty or does not parse passes the load step
    // and fails in the wait; a missing file fails the load step, and its wait then ends with 0.
    const struct {
        const char* file;
        std::vector<uint32_t> results; // of the load step, then the wait's steps
        const char* said;
    } cases[] = {
        {"empty.xml", {0, 1}, "XoA: Loading empty.xml\n"},
        {"bad.xml", {0, 0, 1},
         "XoA: Loading bad.xml\nXoA: bad.xml does not parse: no XML declaration, or an encoding of none\n"},
        {"missing.xml", {1, 0}, "VTAudio - Failed to load missing.xml\n"},
    };
    for (const auto& c : cases) {
        reports.clear();
        m_hooks.Take();
        ASSERT_EQ(m_async.LoadAudioXML(c.file, Record, this), 0u);
        EXPECT_EQ(Run(), c.results) << c.file;
        EXPECT_EQ(m_hooks.Take(), c.said) << c.file;
        ASSERT_EQ(reports.size(), 1u) << "reported once, when the wait goes";
        // The report carries the wait's last result, not the load step's. For "missing.xml" the
        // steps give 1 then 0, so the callback gets 0 although the file was not found.
        EXPECT_EQ(reports[0].result, c.results.back()) << c.file;
        EXPECT_TRUE(CurrentHeapLocked()) << c.file;
        EXPECT_EQ(m_hooks.temporaryBlocks, 0) << c.file;
    }
}

// A description cut short keeps what came before the cut, and one line of
// the audio output names it.
TEST_F(XoAL2_AsyncManagerTest, ADescriptionThatStopsEarlyIsNamed)
{
    // The first root element is closed and the second is not. "kept" becomes a channel data item,
    // while "lost", inside the unclosed element, does not.
    m_disc.Write("Audio/cut.xml", std::string("<?xml version=\"1.0\"?><xo_level1><channel_data name=\"kept\"/>"
                                              "</xo_level1><xo_level1><channel_data name=\"lost\"/>"));
    m_disc.Mount();
    m_hooks.Take();
    ASSERT_EQ(m_async.LoadAudioXML("cut.xml", Record, this), 0u);
    Run();
    const std::string said = m_hooks.Take();
    const std::string line = "XoA: cut.xml stops early at line 1 (an unclosed tag or element, or nesting too deep): "
                             "the rest is not read\n";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "once";
    EXPECT_NE(m_manager.GetChannelDataItem(XoAL0_Hash_String("kept")), nullptr);
    EXPECT_EQ(m_manager.GetChannelDataItem(XoAL0_Hash_String("lost")), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(CurrentHeapLocked());
}

TEST_F(XoAL2_AsyncManagerTest, ALoadDuringALoadIsRefused)
{
    WriteDescription("a.xml", "");
    XoAL2_LoadManager& loads = m_async.GetLoadManager();
    ASSERT_EQ(loads.Load("a.xml", true), 0u);
    EXPECT_EQ(loads.Load("a.xml", true), 1u);
    EXPECT_EQ(loads.GetState(), XoAL2_LoadManager_State_OpeningXML);
    while (!loads.IsFinished())
        loads.Update();
}

TEST_F(XoAL2_AsyncManagerTest, AnAbortDuringTheFixUpLetsTheListGoAndEndsTheWait)
{
    WriteDescription("slow.xml", "<channel_data name=\"slow\"/>");
    // 100 polls keep the one sample reading far longer than the 20 frames allowed below, so the
    // load is still in the fix-up when the abort comes.
    m_manager.loadPolls = 100;
    m_async.LoadAudioXML("slow.xml", Record, this);
    XoAL2_LoadManager& loads = m_async.GetLoadManager();
    for (int frame = 0; frame < 20 && loads.GetState() != XoAL2_LoadManager_State_ChannelDataFixupLoad; ++frame) {
        m_async.Update();
        VIWaitForRetrace();
    }
    ASSERT_EQ(loads.GetState(), XoAL2_LoadManager_State_ChannelDataFixupLoad);
    EXPECT_EQ(HeldChannelData(), 1);
    m_manager.SetAsyncAbort(true);
    m_hooks.Take();
    // One step is enough: it leaves the critical section, locks the heap, empties the queue and
    // sends the report.
    EXPECT_EQ(m_async.Update(), 0u);
    EXPECT_EQ(m_hooks.Take(), "XoA: XoAL2_LoadManager::Update() - Aborting\n"
                              "XoA: XoAL2_LoadManager::Update() - Leaving CS\n");
    EXPECT_EQ(HeldChannelData(), 0);
    EXPECT_TRUE(CurrentHeapLocked());
    EXPECT_TRUE(m_async.IsEmpty());
    ASSERT_EQ(reports.size(), 1u);
    // An abort is reported as no error, so a callback can't tell it from a load that ran to its
    // end.
    EXPECT_EQ(reports[0].result, XoAL0_Error_NoError);
    m_manager.SetAsyncAbort(false);
}

TEST_F(XoAL2_AsyncManagerTest, AFailedBankTakesItsWaitingSamplesWithIt)
{
    // "done" is not in the bank, yet it goes too, because it was still waiting to be loaded when
    // the bank failed.
    WriteDescription("bank.xml", "<channel_data name=\"done\"/>"
                                 "<bank_data location=\"missing.bnk\" size=\"64\"/>"
                                 "<channel_data name=\"inbank\" type=\"bank\" fileformat=\"dsp\" location=\"0\"/>");
    ASSERT_EQ(m_async.LoadAudioXML("bank.xml", Record, this), 0u);
    // Every sample not loaded yet goes, whichever file named it.
    const std::vector<uint32_t> results = Run();
    EXPECT_NE(std::find(results.begin(), results.end(), 1u), results.end()) << "the bank's failure is reported";
    EXPECT_EQ(m_manager.GetChannelDataItem(XoAL0_Hash_String("inbank")), nullptr);
    EXPECT_EQ(m_manager.GetChannelDataItem(XoAL0_Hash_String("done")), nullptr);
    EXPECT_EQ(m_manager.GetAudioBankAt(0), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, XoAL0_Error_NoError) << "the load itself ends well";
    // loadPolls is 0, so a single call to ParseFileFormat would have recorded a sample. The empty
    // list shows that the bank failed before any sample was read.
    EXPECT_TRUE(m_manager.loaded.empty());
}

} // namespace
