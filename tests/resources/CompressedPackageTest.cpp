/*
 * Builds compressed packages and checks how they inflate, fail and are found by id. A package
 * holds up to six files and opens with a 72-byte table: per file three big-endian words, the
 * stream's offset, the real size and the compressed size. Update is called until the package is
 * ready or failed, and Link then marks a ready package as linked but not a failed one. The last
 * test goes through the ResourceManager, which does these steps itself and registers the package.
 */
#include "resources/formats/VornToolCompressedPackage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "CompressedWriters.h"
#include "TestDisc.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/RegionLanguageIds.h"
#include "resources/loading/ResourceManager.h"

namespace {

using Package = VornToolCompressedPackage;
using Files = std::array<std::vector<uint8_t>, 6>;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + i / 13);
    return v;
}

// Bytes that deflate cannot shrink, so the stream is about as long.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed;
    for (uint8_t& b : v) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period, which deflate could use.
        b = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

// Reads the third word of the file's 12-byte table entry, for example at byte 68 for file 5.
uint32_t StreamSize(const std::vector<uint8_t>& package, uint32_t file) { return LoadBE32(package.data() + file * 12 + 8); }

// Updates until ready or failed; returns the number of updates.
int Inflate(Package& package, int limit = 1000)
{
    int updates = 0;
    // The limit stops a package that never finishes; the caller's checks then fail instead of the
    // test hanging.
    while (!package.IsReady() && !package.IsFailed() && updates < limit) {
        package.Update();
        ++updates;
    }
    return updates;
}

TEST(CompressedPackageTest, AbsentFilesCostOneUpdateAndStayNull)
{
    Files files;
    files[Package::File_Dat] = Pattern(300, 1);
    files[Package::File_Rel] = Pattern(40, 2);
    files[Package::File_GPU] = Pattern(5000, 3);
    const std::vector<uint8_t> stz = WriteCompressedPackage(files);
    Package package(stz.data(), static_cast<uint32_t>(stz.size()), 7, false);
    // Six files, six updates: the three present ones are short enough for one update each, and an
    // absent one costs one too.
    EXPECT_EQ(Inflate(package), 6);
    ASSERT_TRUE(package.IsReady());
    for (uint32_t f = 0; f < 3; ++f) {
        ASSERT_EQ(package.GetFileSize(static_cast<Package::eFile>(f)), files[f].size()) << f;
        EXPECT_EQ(std::memcmp(package.GetFile(static_cast<Package::eFile>(f)), files[f].data(), files[f].size()), 0);
    }
    for (uint32_t f = 3; f < 6; ++f) {
        EXPECT_EQ(package.GetFile(static_cast<Package::eFile>(f)), nullptr);
        EXPECT_EQ(package.GetFileSize(static_cast<Package::eFile>(f)), 0u);
    }
    package.Link();
    EXPECT_TRUE(package.IsLinked());
}

TEST(CompressedPackageTest, LongStreamsInflateOneSliceOfInputPerUpdate)
{
    Files files;
    files[Package::File_Dat] = Noise(0x14000, 1);
    files[Package::File_Language_GPU] = Noise(0x11000, 2);
    const std::vector<uint8_t> stz = WriteCompressedPackage(files);
    const uint32_t dat = StreamSize(stz, Package::File_Dat);
    const uint32_t gpu = StreamSize(stz, Package::File_Language_GPU);
    ASSERT_GT(dat, 0x10000u);
    ASSERT_GT(gpu, 0x10000u);
    // Rounds up, since a partly filled last slice costs an update too: one byte over a full slice
    // makes two.
    auto slices = [](uint32_t bytes) { return static_cast<int>((bytes + Package::kSliceBytes - 1) / Package::kSliceBytes); };

    Package package(stz.data(), static_cast<uint32_t>(stz.size()), 7, true);
    for (int i = 0; i < slices(dat) - 1; ++i)
        package.Update();
    EXPECT_EQ(package.GetFileSize(Package::File_Rel), 0u); // still on the first file
    // The sum also shows that a file starts with a slice of its own: what the first file's last
    // slice leaves unused is not spent on the next.
    EXPECT_EQ(Inflate(package), 1 + 4 + slices(gpu)) << "the last slice, four absent files, the graphics file";
    ASSERT_TRUE(package.IsReady());
    EXPECT_EQ(std::memcmp(package.GetFile(Package::File_Dat), files[0].data(), files[0].size()), 0);
    EXPECT_EQ(std::memcmp(package.GetFile(Package::File_Language_GPU), files[5].data(), files[5].size()), 0);
}

TEST(CompressedPackageTest, BadPackagesFailWithoutWritingPastTheirFiles)
{
    Files files;
    files[Package::File_Dat] = Pattern(3000, 1);
    files[Package::File_GPU] = Pattern(70000, 2);
    const std::vector<uint8_t> valid = WriteCompressedPackage(files);
    // Changes one table word in a copy: bytes 0, 4 and 8 are the first file's offset, real size
    // and compressed size, and the third file's words begin at 24.
    auto with = [&valid](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = valid;
        StoreBE32(bytes.data() + at, value);
        return bytes;
    };
    const uint32_t datStream = LoadBE32(valid.data());
    const uint32_t gpuStream = LoadBE32(valid.data() + 24);
    std::vector<uint8_t> corrupt = valid;
    // The changes start at byte 10, behind the two-byte zlib header, so the stream opens well and
    // fails later.
    for (uint32_t i = 10; i < 30; ++i)
        corrupt[datStream + i] ^= 0x5A;
    // Several values miss by one: 71 of the 72 table bytes, 2999 and 3001 for a file of 3000,
    // 70001 for one of 70000. The offset 0xFFFFFF00 is so high that adding a size of 256 or more
    // wraps 32 bits to a small number, which a check of the sum alone would let through.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"shorter than its header", std::vector<uint8_t>(valid.begin(), valid.begin() + 71)},
        {"stream past the package", with(8, static_cast<uint32_t>(valid.size()))},
        {"offset past the package", with(0, 0xFFFFFF00u)},
        {"data larger than its real size", with(4, 2999)},
        {"graphics larger than its real size", with(24 + 4, 1000)},
        {"data shorter than its real size", with(4, 3001)},
        {"graphics shorter than its real size", with(24 + 4, 70001)},
        {"stream longer than its compressed size", with(8, LoadBE32(valid.data() + 8) - 1)},
        {"corrupt stream", corrupt},
        {"trailing bytes in the stream", [&] {
             // The larger compressed size reaches four bytes past the old end, which the next line
             // adds. The stream then lies inside the package but is longer than its zlib data.
             auto b = with(24 + 8, static_cast<uint32_t>(valid.size()) - gpuStream + 4);
             b.insert(b.end(), {1, 2, 3, 4});
             return b;
         }()},
        {"not zlib", [&] {
             auto b = valid;
             // 0xFF is no valid start, as the low four bits of the first zlib byte must name
             // method 8.
             std::fill(b.begin() + gpuStream, b.begin() + gpuStream + 8, 0xFF);
             return b;
         }()},
    };
    for (const auto& [name, bytes] : cases) {
        Package package(bytes.data(), static_cast<uint32_t>(bytes.size()), 1, false);
        Inflate(package);
        EXPECT_TRUE(package.IsFailed()) << name;
        EXPECT_FALSE(package.IsReady()) << name;
        package.Link();
        EXPECT_FALSE(package.IsLinked()) << name;
    }
}

TEST(CompressedPackageTest, PackagesAreFoundByIdInRegistrationOrder)
{
    const std::vector<uint8_t> stz = WriteCompressedPackage(Files{});
    Package a(stz.data(), static_cast<uint32_t>(stz.size()), 5, false);
    Package b(stz.data(), static_cast<uint32_t>(stz.size()), 5, false);
    Package c(stz.data(), static_cast<uint32_t>(stz.size()), 6, false);
    EXPECT_EQ(Package::GetPackage(5), nullptr);
    Package::RegisterPackage(&a);
    Package::RegisterPackage(&b);
    Package::RegisterPackage(&c);
    EXPECT_EQ(Package::GetPackage(5), &a);
    EXPECT_EQ(Package::GetPackage(6), &c);
    EXPECT_EQ(Package::GetPackage(4), nullptr);
    Package::RemovePackage(&a);
    EXPECT_EQ(Package::GetPackage(5), &b);
    Package::RemovePackage(&c);
    EXPECT_EQ(Package::GetPackage(6), nullptr);
    // The registry holds pointers to these locals, so the last one is removed too before they go
    // out of scope.
    Package::RemovePackage(&b);
    EXPECT_EQ(Package::GetPackage(5), nullptr);
}

class PackageResourceTest : public ::testing::Test {
protected:
    PackageResourceTest() { ResourceManager::Create(); }
    ~PackageResourceTest() override { ResourceManager::Destroy(); }
    ResourceManager& rm() { return *ResourceManager::s_pResourceManager; }

    TestDisc m_disc;
};

TEST_F(PackageResourceTest, TheManagerLoadsTheLanguagePackageAndDropsItOnUnload)
{
    Files files;
    files[Package::File_Dat] = Noise(0x12000, 3);
    files[Package::File_Language_Rel] = Pattern(64, 4);
    m_disc.Write("UI/Pause_EN.stz", WriteCompressedPackage(files));
    std::vector<uint8_t> bad = WriteCompressedPackage(files);
    bad[bad.size() - 5] ^= 0xFF;
    m_disc.Write("UI/Broken_EN.stz", bad);
    m_disc.Mount();
    // Region and language pick the _EN.stz files. Requests and records use the name without that
    // ending, while a package's id is the hash of the full file name.
    rm().SetLanguage(REGION_NORTH_AMERICA, LANGUAGE_ENGLISH);

    rm().LoadCompressedVornToolResource("UI/Pause");
    rm().LoadCompressedVornToolResource("UI/Broken");
    rm().LoadCompressedVornToolResource("UI/Missing");
    // Just the last request is waited for, and the checks below need the two before it to be
    // finished by then.
    rm().WaitLoad("UI/Missing");
    const auto* pause = rm().FindRecord(Hash("UI/Pause"), 0);
    EXPECT_EQ(pause->m_eLoadState, ResourceManager::LoadState_Loaded);
    EXPECT_EQ(pause->m_resource.p_binary, nullptr); // the package holds the data
    Package* package = Package::GetPackage(Hash("UI/Pause_EN.stz"));
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(package->IsLinked());
    EXPECT_EQ(std::memcmp(package->GetFile(Package::File_Language_Rel), files[4].data(), 64), 0);
    EXPECT_EQ(rm().FindRecord(Hash("UI/Broken"), 0)->m_eLoadState, ResourceManager::LoadState_LoadFailed);
    // A package that failed to inflate must not stay in the registry, where a lookup would find
    // it.
    EXPECT_EQ(Package::GetPackage(Hash("UI/Broken_EN.stz")), nullptr);
    EXPECT_EQ(rm().FindRecord(Hash("UI/Missing"), 0)->m_eLoadState, ResourceManager::LoadState_LoadFailed);

    rm().UnloadResource("UI/Pause");
    EXPECT_EQ(Package::GetPackage(Hash("UI/Pause_EN.stz")), nullptr);
}

} // namespace
