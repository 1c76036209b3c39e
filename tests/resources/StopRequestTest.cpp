#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TestDisc.h"
#include "foundation/VornHash.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/VornLoader.h"
#include "resources/loading/WiiDisc.h"

namespace {

alignas(32) uint8_t s_buffer[64];

// Each wait, started on a drive that reports a fatal error: true when it
// gave up as a stopping program needs.
struct Wait {
    const char* name;
    bool (*run)();
};

const Wait kWaits[] = {
    {"a wrapper read",
     [] {
         DVDFileInfo file;
         if (!DoDVDOpen("data.bin", &file))
             return false;
         host_dvd::SetDriveStatus(kDVDStateFatal);
         return DoDVDRead(&file, s_buffer, 32, 0) == kDVDResultFatal;
     }},
    {"the file loader",
     [] {
         host_dvd::SetDriveStatus(kDVDStateFatal);
         VornLoader loader;
         loader.Init();
         return !loader.LoadFileNow("data.bin", s_buffer, sizeof s_buffer) && loader.GetQueueLength() == 0;
     }},
    {"a resource",
     [] {
         ResourceManager::Create();
         ResourceManager* rm = ResourceManager::s_pResourceManager;
         rm->LoadBinaryResource("data.bin");
         rm->LoadBinaryResource("other.bin");
         host_dvd::SetDriveStatus(kDVDStateFatal);
         const bool gaveUp = rm->GetResource("data.bin", 0) == nullptr && rm->GetQueueLength() == 0 &&
                             rm->FindRecord(Hash("other.bin"), 0)->m_eLoadState == ResourceManager::LoadState_LoadFailed;
         ResourceManager::Destroy();
         return gaveUp;
     }},
};

// A fatal drive error lasts for ever, so each wait must end on the stop
// request instead (here the frame limit, reached after a few frames of the
// error). Each runs in a child process that an alarm ends should it hang.
TEST(StopRequestDeathTest, EndsEveryWaitThatADriveErrorHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Wait& wait : kWaits) {
        EXPECT_EXIT(
            {
                alarm(20);
                TestDisc disc;
                disc.Write("data.bin", std::string(40, 'd'));
                disc.Write("other.bin", std::string(40, 'o'));
                disc.Mount();
                host_stop::SetFrameLimit(host_vi::GetRetraceCount() + 10);
                const bool gaveUp = wait.run();
                std::exit(gaveUp && host_stop::Requested() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << wait.name;
    }
}

} // namespace
