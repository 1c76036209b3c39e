// kartnav -d checks a track file with the game's own loader and navigation
// handler: it passes a file exactly when the game registers its blob.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompressedWriters.h"
#include "GameLinkedFile.h"
#include "NavigationCheck.h"
#include "SampleContent.h"
#include "TrackFile.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "track/nav/NavigationDataManager.h"

namespace {

// Each case is judged twice, against the table's verdict and against the game's own link of the
// same bytes, so a wrong table entry cannot hide a disagreement between the two.
TEST(NavigationCheck, TheCheckRefusesWhatTheGameRefuses)
{
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = 0;
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(BuildTrackFile(ReadContent("tracks/harbour/harbour.track"), &good, &error)) << error;
    // The blob's payload: blocks alternate, a chunk and its relocations.
    uint32_t blob = 0;
    // The flag starts at 1 and flips at each block, so a relocation block whose first word happens
    // to match the tag is not taken for a chunk. The size at offset 4 must count the header too,
    // since it alone carries the walk to the next block.
    for (uint32_t at = 0, chunk = 1; at + sizeof(ChunkHeader) <= good.size() && blob == 0; chunk ^= 1) {
        if (chunk != 0 && LoadBE32(good.data() + at) == ChunkId("TRAK"))
            blob = at + sizeof(ChunkHeader);
        at += LoadBE32(good.data() + at + 4);
    }
    // A zero here would put the count pokes below into the file's first bytes, not into the blob.
    ASSERT_NE(blob, 0u);
    // Copies the good file every time, so a case differs from it in one big-endian word.
    auto poked = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> file = good;
        StoreBE32(file.data() + at, value);
        return file;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool taken;
    };
    const Case cases[] = {
        {"as built", good, true},
        {"zipped", WriteZippedFile(good), true},
        {"more triangles than the blob holds", poked(blob + 0x14, 0x7FFFFFFF), false},
        {"more waypoints than the blob holds", poked(blob + 0x18, 0x00FFFFFF), false},
        {"a chunk past the file's end", poked(4, 0x10000000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        const bool taken = CheckNavigationFile(c.file, &reason);
        EXPECT_EQ(taken, c.taken) << reason;
        EXPECT_EQ(taken, GameLinks<NavigationDataLoader>(c.file, ChunkId("TRAK"), [] {
                      return g_navigationDataManager.Find("track.NavData") != nullptr;
                  }));
        // The reason must be empty for a file that is taken and filled in for one that is refused.
        EXPECT_EQ(reason.empty(), c.taken);
    }
    g_activeTTYOutputTypes = savedTTY;
}

} // namespace
