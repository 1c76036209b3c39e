/*
 * Boots the application on a small disc written by the test, then judges the order of the start-up
 * steps by where their messages fall in the captured log.
 */
#include <gtest/gtest.h>

#include <string>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/body/SurfaceType.h"
#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"

namespace {

// Start-up makes the collision cache after the message bus, and the
// start-up load reads the surface types before the setup objects, which may
// name them.
TEST(ApplicationStartUp, MakesTheCollisionCacheAndReadsTheSurfacesBeforeTheSetups)
{
    // The surface table is global, so it is emptied here and again at the end; entries left by
    // another test would upset the count of two below.
    ResetSurfaceTypes();
    TestDisc disc;
    disc.Write("Resource/surfacetypes.def", std::string("road { }\ngrass { g_grip 0.5 }\n"));
    disc.Mount();
    {
        KoPlatformWii platform;
        KoApplication app(platform);
        TTYCapture capture(tty::kSystem | tty::kGame);
        app.Initialise();
        // The load is polled, with an update between calls; the cap turns a load that never
        // finishes into a failed check instead of a hang.
        for (int call = 0; call < 100 && !app.StartupLoad(); ++call)
            app.Update();
        const std::string log = capture.Take();

        const size_t bus = log.find("Application start-up: message bus\n");
        const size_t cache = log.find("Application start-up: collision cache\n");
        const size_t parsing = log.find("Parsing surface definitions\n");
        const size_t setups = log.find("Start-up load: state 2\n");
        // Only the last message needs this check: npos is the largest size_t, so any earlier
        // message that is missing fails its own "less than" below, whereas a missing last one
        // would pass.
        ASSERT_NE(setups, std::string::npos) << log;
        EXPECT_LT(bus, cache);
        EXPECT_LT(cache, parsing);
        EXPECT_LT(parsing, setups);
        EXPECT_EQ(log.find("Parse failed"), std::string::npos) << log;

        ASSERT_NE(EmCollisionCache::ms_pInstance, nullptr);
        EXPECT_GE(EmCollisionCache::ms_pInstance->GetCapacity(), EmCollisionCache::kPreallocatedSlots);
        EXPECT_EQ(g_numSurfaceTypes, 2u);
        ASSERT_NE(LookupSurface(Hash("grass")), nullptr);
        EXPECT_EQ(LookupSurface(Hash("grass"))->fGrip, 0.5f);
        EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash("Resource/surfacetypes.def"), 0), nullptr);
        ResourceManager::Destroy();
    }
    ResetSurfaceTypes();
}

} // namespace
