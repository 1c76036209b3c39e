// The visibility data without a forest: the chunk's check, the run lists,
// the volume searches and the camera cache.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "LookCamera.h"
#include "TrackVisibility.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "track/vis/VisData.h"
#include "track/vis/VisDataLoader.h"
#include "track/vis/VisManager.h"

namespace {

// A level cube of half-size `half` at `centre`.
VisBox Cube(Vec3 centre, float half = 1.0f)
{
    VisBox box;
    box.centre = centre;
    box.extents[0] = box.extents[1] = box.extents[2] = half;
    return box;
}

// A chunk of one static tree, the given camera and item volumes and empty
// lists, linked into the manager from game memory, and unlinked with it.
class LinkedVisData {
public:
    explicit LinkedVisData(const std::vector<uint8_t>& chunk) : m_size(static_cast<uint32_t>(chunk.size()))
    {
        m_data = static_cast<char*>(mem::memalign(32, m_size));
        std::memcpy(m_data, chunk.data(), m_size);
        m_loader.Link(m_data, m_size, nullptr, 0);
    }
    ~LinkedVisData()
    {
        m_loader.Unlink(m_data, m_size);
        mem::free(m_data);
    }
    LinkedVisData(const LinkedVisData&) = delete;
    LinkedVisData& operator=(const LinkedVisData&) = delete;

    bool Linked() const { return g_VisManager.GetData() == reinterpret_cast<const VisData_t*>(m_data); }
    const char* Bytes() const { return m_data; }

private:
    VisDataLoader m_loader;
    char* m_data;
    uint32_t m_size;
};

VisibilityModel Model(std::vector<VisBox> cameras, std::vector<VisBox> items)
{
    VisibilityModel m;
    m.staticTrees = 1;
    m.treeHashes = {0x1234};
    m.cameraVolumes = std::move(cameras);
    m.itemVolumes = std::move(items);
    m.blocks.resize(m.cameraVolumes.size() + 1);
    return m;
}

class VisDataTest : public ::testing::Test {
protected:
    VisDataTest() : m_tty(g_activeTTYOutputTypes) { g_activeTTYOutputTypes = 0; }
    ~VisDataTest() override
    {
        g_activeTTYOutputTypes = m_tty;
        VisManager::dbgLockPVSVolume = false;
        VisManager::dbgDebugVolumeIndex = 0;
    }
    uint32_t m_tty;
};

std::vector<uint16_t> Runs(std::initializer_list<uint16_t> values)
{
    return values;
}

bool Visible(uint32_t index, const std::vector<uint16_t>& runs)
{
    std::vector<uint8_t> be;
    for (const uint16_t v : runs) {
        be.push_back(static_cast<uint8_t>(v >> 8));
        be.push_back(static_cast<uint8_t>(v));
    }
    return VisManager::IsVisible(index, reinterpret_cast<const BEU16*>(be.data()));
}

TEST(VisRunsTest, AnIndexIsVisibleInAVisibleRunOrPastTheLast)
{
    const std::vector<uint16_t> hiddenThenShown = Runs({3, 2, 0xFFFF});
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(Visible(i, hiddenThenShown)) << i;
    for (uint32_t i : {3u, 4u, 5u, 100u})
        EXPECT_TRUE(Visible(i, hiddenThenShown)) << i;
    EXPECT_TRUE(Visible(0, Runs({0xFFFF})));
    EXPECT_TRUE(Visible(70000, Runs({0xFFFF})));
    // Empty runs move nothing; a second pair counts on from the first.
    const std::vector<uint16_t> pairs = Runs({0, 0, 1, 1, 2, 0, 0xFFFF});
    const bool expected[] = {false, true, false, false, true};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Visible(i, pairs), expected[i]) << i;
}

// Which volume a search from 0 over five volumes finds when the point lies
// in several: the order is 0, 4, 1, 3, 2.
TEST_F(VisDataTest, TheSearchGoesOutwardFromItsStartEachVolumeOnce)
{
    struct Case {
        std::vector<int> holding; // the volumes round the point
        int32_t found;
    };
    const Case cases[] = {{{0, 1, 2, 3, 4}, 0}, {{1, 4}, 4}, {{1, 2, 3}, 1}, {{2, 3}, 3}, {{2}, 2}, {{}, -1}};
    for (const Case& c : cases) {
        std::vector<VisBox> items(5, Cube({100, 0, 0}));
        for (const int v : c.holding)
            items[static_cast<size_t>(v)] = Cube({0, 0, 0});
        LinkedVisData data(WriteVisibilityChunk(Model({}, items)));
        ASSERT_TRUE(data.Linked());
        EXPECT_EQ(g_VisManager.FindItemVolume(KoVector3(0.0f, 0.0f, 0.0f), 0), c.found) << c.holding.size();
        // A start out of range is taken modulo the count: 7 starts at 2,
        // then tries 1 before 3, 0 and 4.
        if (c.holding == std::vector<int>{1, 4}) {
            EXPECT_EQ(g_VisManager.FindItemVolume(KoVector3(0.0f, 0.0f, 0.0f), 7), 1);
        }
    }
}

TEST_F(VisDataTest, APointOnAFaceIsInsideAndTurnedBoxesTestTheirOwnAxes)
{
    VisBox turned = Cube({10, 0, 0}, 2.0f);
    const float h = std::sqrt(0.5f);
    turned.axes[0] = {h, 0, h};
    turned.axes[2] = {-h, 0, h};
    LinkedVisData data(WriteVisibilityChunk(Model({}, {Cube({0, 0, 0}), turned})));
    const struct {
        KoVector3 point;
        int32_t found;
    } cases[] = {
        {KoVector3(1.0f, 0.0f, 0.0f), 0},    {KoVector3(-1.0f, 1.0f, -1.0f), 0}, {KoVector3(1.0001f, 0.0f, 0.0f), -1},
        {KoVector3(12.7f, 0.0f, 0.0f), 1}, // along its diagonal, past a level cube's face
        {KoVector3(12.9f, 0.0f, 0.0f), -1},  {KoVector3(10.0f, 2.0f, 0.0f), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_VisManager.FindItemVolume(c.point, 0), c.found) << c.point.x << " " << c.point.y;
}

TEST_F(VisDataTest, OneOrTwoVolumesAroundNothingGiveNoneAndTheNearestCentreWins)
{
    for (size_t count : {1u, 2u}) {
        std::vector<VisBox> items = {Cube({10, 0, 0}), Cube({-10, 0, 0})};
        items.resize(count);
        LinkedVisData data(WriteVisibilityChunk(Model({}, items)));
        for (int32_t start : {0, 1, -1})
            EXPECT_EQ(g_VisManager.FindItemVolume(KoVector3(0.0f, 0.0f, 0.0f), start), -1) << count;
        EXPECT_EQ(g_VisManager.FindNearestItemVolume(KoVector3(-3.0f, 0.0f, 0.0f)), count == 2 ? 1 : 0);
        // A tie keeps the earlier volume.
        EXPECT_EQ(g_VisManager.FindNearestItemVolume(KoVector3(0.0f, 5.0f, 0.0f)), 0);
    }
    LinkedVisData none(WriteVisibilityChunk(Model({}, {})));
    EXPECT_EQ(g_VisManager.FindItemVolume(KoVector3(0.0f, 0.0f, 0.0f), 0), -1);
    EXPECT_EQ(g_VisManager.FindNearestItemVolume(KoVector3(0.0f, 0.0f, 0.0f)), 0);
}

TEST_F(VisDataTest, NoTreesMeansNoDataAndEveryQueryMisses)
{
    LinkedVisData data(WriteVisibilityChunk(VisibilityModel{}));
    EXPECT_EQ(g_VisManager.GetData(), nullptr);
    LookCamera camera;
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), -1);
    EXPECT_EQ(g_VisManager.FindItemVolume(KoVector3(0.0f, 0.0f, 0.0f), 0), -1);
    EXPECT_EQ(g_VisManager.FindNearestItemVolume(KoVector3(0.0f, 0.0f, 0.0f)), -1);
    EXPECT_EQ(g_VisManager.GetItemVolumeRuns(-1), nullptr);
}

// Each corruption of a good chunk is refused: the manager keeps no data
// and the chunk is left as it was.
TEST_F(VisDataTest, ACorruptChunkIsRefusedUnchanged)
{
    VisibilityModel model = Model({Cube({0, 0, 0})}, {Cube({0, 0, 0})});
    model.blocks[1].items = {false};
    const std::vector<uint8_t> good = WriteVisibilityChunk(model);
    ASSERT_EQ(CheckVisData(reinterpret_cast<const char*>(good.data()), static_cast<uint32_t>(good.size())), nullptr);
    const uint32_t table = LoadBE32(good.data() + 0x10);
    const uint32_t itemRuns = LoadBE32(good.data() + table + 16 + 12);
    struct Corruption {
        const char* what;
        uint32_t at;
        uint32_t word; // stored big-endian at `at`
        size_t size;   // the chunk cut to this many bytes; 0 keeps it whole
    };
    const Corruption corruptions[] = {
        {"short header", 0, 1, 0x20},
        {"S past T", 0x00, 2, 0},
        {"tree hashes outside", 0x14, 0xFFFFFFF0, 0},
        {"tree hashes in the header", 0x14, 0x10, 0},
        {"camera volumes past the end", 0x18, 1000, 0},
        {"item volumes misaligned", 0x24, LoadBE32(good.data() + 0x24) + 2, 0},
        {"a volume not finite", LoadBE32(good.data() + 0x1C) + 0x30, 0x7FC00000, 0},
        {"a zero axis", LoadBE32(good.data() + 0x1C), 0, 0},
        {"an axis twice unit length", LoadBE32(good.data() + 0x1C) + 0x10 + 4, std::bit_cast<uint32_t>(2.0f), 0},
        {"an axis leaning on another", LoadBE32(good.data() + 0x24) + 4, std::bit_cast<uint32_t>(0.5f), 0},
        {"a negative extent", LoadBE32(good.data() + 0x1C) + 0x40, std::bit_cast<uint32_t>(-1.0f), 0},
        {"an item volume of no room", LoadBE32(good.data() + 0x24) + 0x48, 0, 0},
        {"list table outside", 0x10, static_cast<uint32_t>(good.size()) - 8, 0},
        {"a list outside", table, static_cast<uint32_t>(good.size()) + 2, 0},
        {"a list misaligned", table + 4, LoadBE32(good.data() + table + 4) + 1, 0},
        {"runs without their end", itemRuns + 2, 0x00010002, 0}, // the chunk's last list
        {"runs cut short", 0, 1, itemRuns + 2},
    };
    for (const Corruption& c : corruptions) {
        std::vector<uint8_t> bad = good;
        if (c.size != 0)
            bad.resize(c.size);
        else
            StoreBE32(bad.data() + c.at, c.word);
        EXPECT_NE(CheckVisData(reinterpret_cast<const char*>(bad.data()), static_cast<uint32_t>(bad.size())), nullptr)
            << c.what;
        LinkedVisData data(bad);
        EXPECT_EQ(g_VisManager.GetData(), nullptr) << c.what;
        EXPECT_EQ(std::memcmp(data.Bytes(), bad.data(), bad.size()), 0) << c.what;
    }
}

// Each volume reaches into the track's extent: one away from it is never
// entered.
TEST_F(VisDataTest, VolumesAwayFromTheTrackAreFound)
{
    const std::vector<uint8_t> chunk = WriteVisibilityChunk(Model({Cube({0, 0, 0}), Cube({50, 0, 0})}, {Cube({50, 0, 0})}));
    const char* data = reinterpret_cast<const char*>(chunk.data());
    EXPECT_EQ(FindVisVolumeAway(data, KoVector3(-60, -5, -60), KoVector3(60, 5, 60)), nullptr);
    // Touching counts: the first cube's face at x = 1.
    EXPECT_EQ(FindVisVolumeAway(data, KoVector3(1, -5, -60), KoVector3(60, 5, 60)), nullptr);
    EXPECT_STREQ(FindVisVolumeAway(data, KoVector3(2, -5, -60), KoVector3(60, 5, 60)),
                 "a camera volume lies away from the track");
    EXPECT_STREQ(FindVisVolumeAway(data, KoVector3(-60, -5, -60), KoVector3(40, 5, 60)),
                 "a camera volume lies away from the track");
    EXPECT_STREQ(FindVisVolumeAway(data, KoVector3(-60, -5, -60), KoVector3(60, 5, 60 - 200)),
                 "a camera volume lies away from the track");
    const std::vector<uint8_t> items = WriteVisibilityChunk(Model({Cube({0, 0, 0})}, {Cube({0, 30, 0})}));
    EXPECT_STREQ(FindVisVolumeAway(reinterpret_cast<const char*>(items.data()), KoVector3(-60, -5, -60),
                                   KoVector3(60, 5, 60)),
                 "an item volume lies away from the track");
}

TEST_F(VisDataTest, ACameraSearchStartsFromItsLastVolume)
{
    // Volumes 0 and 2 overlap round x = 5.
    LinkedVisData data(WriteVisibilityChunk(
        Model({Cube({0, 0, 0}, 6.0f), Cube({100, 0, 0}), Cube({10, 0, 0}, 6.0f)}, {})));
    LookCamera camera;
    camera.Look(KoVector3(5.0f, 0.0f, 0.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), 0);
    camera.Look(KoVector3(15.0f, 0.0f, 0.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), 2);
    camera.Look(KoVector3(5.0f, 0.0f, 0.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), 2);
    // A miss keeps the last volume as the next start.
    camera.Look(KoVector3(50.0f, 0.0f, 0.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), -1);
    camera.Look(KoVector3(5.0f, 0.0f, 0.0f), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), 2);
    EXPECT_EQ(g_VisManager.FindCameraVolume(nullptr), -1);
    // A locked result stands wherever the camera goes.
    VisManager::dbgLockPVSVolume = true;
    VisManager::dbgDebugVolumeIndex = 1;
    EXPECT_EQ(g_VisManager.FindCameraVolume(&camera), 1);
}

// Eight cameras claim the eight own entries, a ninth shares the last; an
// entry not asked for over ten frames is dropped and the rest close up.
TEST_F(VisDataTest, TheCameraCacheClaimsSharesAndDecays)
{
    LinkedVisData data(WriteVisibilityChunk(Model({Cube({0, 0, 0})}, {})));
    LookCamera cameras[10];
    for (LookCamera& c : cameras)
        EXPECT_EQ(g_VisManager.FindCameraVolume(&c), 0);
    for (uint32_t e = 0; e < VisManager::kSharedCacheEntry; ++e)
        EXPECT_EQ(g_VisManager.GetCameraCache(e).m_pCamera, &cameras[e]) << e;
    EXPECT_EQ(g_VisManager.GetCameraCache(VisManager::kSharedCacheEntry).m_pCamera, nullptr);

    // Cameras 3 and 5 keep asking; the others fall silent.
    for (int frame = 1; frame <= 10; ++frame) {
        g_VisManager.PrepareForRendering(KoFloatInVec(0.0f), 0.0f);
        if (frame < 10) {
            EXPECT_NE(g_VisManager.GetCameraCache(7).m_pCamera, nullptr) << frame;
        }
        g_VisManager.FindCameraVolume(&cameras[3]);
        g_VisManager.FindCameraVolume(&cameras[5]);
    }
    EXPECT_EQ(g_VisManager.GetCameraCache(0).m_pCamera, &cameras[3]);
    EXPECT_EQ(g_VisManager.GetCameraCache(1).m_pCamera, &cameras[5]);
    for (uint32_t e = 2; e < VisManager::kSharedCacheEntry; ++e)
        EXPECT_EQ(g_VisManager.GetCameraCache(e).m_pCamera, nullptr) << e;
    EXPECT_EQ(g_VisManager.GetCameraCache(VisManager::kSharedCacheEntry).m_decay, VisManager::kCacheDecayFrames);
    // A freed entry is claimed again.
    EXPECT_EQ(g_VisManager.FindCameraVolume(&cameras[9]), 0);
    EXPECT_EQ(g_VisManager.GetCameraCache(2).m_pCamera, &cameras[9]);
}

} // namespace
