#include "resources/loading/WiiDisc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestDisc.h"
#include "platform/vi/VI.h"
#include "resources/WiiBackgroundRender.h"

namespace {

class WiiDiscTest : public ::testing::Test {
protected:
    WiiDiscTest()
    {
        m_disc.Write("data.bin", std::string(100, 'd'));
        m_disc.Mount();
    }

    // Makes the drive report `state` until `retraces` retraces have passed.
    void InjectProblem(int32_t state, uint32_t retraces) { m_problem.emplace(state, retraces); }
    uint32_t Retraces() const { return m_problem->Retraces(); }

    TestDisc m_disc;
    std::optional<DriveProblemScript> m_problem;
};

TEST_F(WiiDiscTest, OpeningWhatIsNotOnTheDiscFailsAtOnce)
{
    DVDFileInfo file;
    const uint32_t before = host_vi::GetRetraceCount();
    EXPECT_FALSE(DoDVDOpen("missing.bin", &file));
    EXPECT_FALSE(DoDVDOpen("../data.bin", &file));
    EXPECT_FALSE(DoDVDFastOpen(-1, &file));
    EXPECT_EQ(host_vi::GetRetraceCount(), before);
    ASSERT_TRUE(DoDVDOpen("DATA.BIN", &file));
    EXPECT_EQ(file.length, 100u);
    EXPECT_TRUE(DoDVDClose(&file));
}

TEST_F(WiiDiscTest, ReadsRetryThroughEveryDriveProblem)
{
    for (int32_t state : {kDVDStateNoDisc, kDVDStateWrongDisc, kDVDStateRetry, kDVDStateFatal}) {
        DVDFileInfo file;
        ASSERT_TRUE(DoDVDOpen("data.bin", &file));
        alignas(32) char buffer[128] = {};
        InjectProblem(state, 6);
        EXPECT_EQ(DoDVDRead(&file, buffer, 128, 0), 128) << state;
        EXPECT_GE(Retraces(), 6u) << state;
        EXPECT_EQ(std::string(buffer, 100), std::string(100, 'd'));
        EXPECT_FALSE(DoDVDReadOutstanding());
        DoDVDClose(&file);
    }
}

TEST_F(WiiDiscTest, OpenWaitsForTheDriveToRecover)
{
    InjectProblem(kDVDStateNoDisc, 3);
    DVDFileInfo file;
    ASSERT_TRUE(DoDVDOpen("data.bin", &file));
    DoDVDClose(&file);
}

TEST_F(WiiDiscTest, AReadThatEndsWithoutDataReturnsInsteadOfWaiting)
{
    DVDFileInfo file;
    ASSERT_TRUE(DoDVDOpen("data.bin", &file));
    alignas(32) char buffer[32];
    // Past the file's last unit: the disc transfers nothing.
    EXPECT_LE(DoDVDRead(&file, buffer, 32, 4096), 0);
    EXPECT_FALSE(DoDVDReadOutstanding());
    DoDVDClose(&file);
    // A closed file cannot be read at all.
    EXPECT_LE(DoDVDRead(&file, buffer, 32, 0), 0);
}

TEST_F(WiiDiscTest, OnlyOneWrapperReadMayBeOutstanding)
{
    DVDFileInfo file;
    ASSERT_TRUE(DoDVDOpen("data.bin", &file));
    alignas(32) char first[32];
    alignas(32) char second[32];
    ASSERT_EQ(DoDVDReadAsync(&file, first, 32, 0, nullptr), 1);
    EXPECT_TRUE(DoDVDReadOutstanding());
    EXPECT_EQ(DoDVDReadAsync(&file, second, 32, 0, nullptr), 0);
    EXPECT_EQ(DoDVDRead(&file, second, 32, 0), kDVDResultFatal);
    VIWaitForRetrace();
    EXPECT_FALSE(DoDVDReadOutstanding());
    EXPECT_EQ(DoDVDRead(&file, second, 32, 32), 32);
    DoDVDClose(&file);
}

TEST_F(WiiDiscTest, TheDiscCheckSpendsAFrameOnlyOnAProblem)
{
    uint32_t before = host_vi::GetRetraceCount();
    WiiDiskAndErrorCheck();
    EXPECT_EQ(host_vi::GetRetraceCount(), before);
    host_dvd::SetDriveStatus(kDVDStateWrongDisc);
    WiiDiskAndErrorCheck();
    EXPECT_EQ(host_vi::GetRetraceCount(), before + 1);
}

// What the wrappers did around a drive problem, in order: background frames
// ("frame"), raised errors ("raise <status>") and blocking-loop entries
// ("loop"). A background frame waits a retrace, as a drawn one does.
class DiscErrorOrder {
public:
    DiscErrorOrder()
    {
        s_events.clear();
        SetDiscWrapperHooks({nullptr, nullptr, [](int32_t status) { s_events += "raise " + std::to_string(status) + ";"; },
                             [] {
                                 s_events += "loop;";
                                 VIWaitForRetrace();
                             },
                             nullptr});
        SetBackgroundRenderHooks({[] {
                                      s_events += "frame;";
                                      VIWaitForRetrace();
                                  },
                                  nullptr});
        WiiBackgroundRenderOp(0);
    }
    ~DiscErrorOrder()
    {
        WiiBackgroundRenderOp(3);
        SetBackgroundRenderHooks({});
        SetDiscWrapperHooks({});
    }
    DiscErrorOrder(const DiscErrorOrder&) = delete;
    DiscErrorOrder& operator=(const DiscErrorOrder&) = delete;

    static inline std::string s_events;
};

// The drive problem is raised with the state that was just read, before
// any frame passes: a disc put back during a background frame must not
// bring the error screen back once more with a state read before it.
TEST_F(WiiDiscTest, ADriveProblemIsRaisedOnlyWhileItLasts)
{
    struct Case {
        const char* what;
        uint32_t clearAfter; // retraces
        bool read;           // a retried read, else the plain check
        const char* events;
    };
    const Case cases[] = {
        {"check", 1, false, "raise 4;loop;"},
        {"read, back during the background frame", 1, true, "frame;loop;"},
        {"read, out for one more frame", 3, true, "frame;raise 4;loop;frame;loop;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DVDFileInfo file;
        ASSERT_TRUE(DoDVDOpen("data.bin", &file));
        DiscErrorOrder order;
        InjectProblem(kDVDStateNoDisc, c.clearAfter);
        if (c.read) {
            alignas(32) char buffer[128] = {};
            EXPECT_EQ(DoDVDRead(&file, buffer, 128, 0), 128);
        } else {
            WiiDiskAndErrorCheck();
        }
        EXPECT_EQ(DiscErrorOrder::s_events, c.events);
        DoDVDClose(&file);
        m_problem.reset();
    }
}

} // namespace
