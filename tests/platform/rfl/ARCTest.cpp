/*
 * Builds small archives with WriteArc and checks that members are found by exact name and that
 * damaged files are refused. An archive is used where it lies: ARCInitHandle checks the buffer,
 * ARCOpen finds a member, and the start address points into the same buffer, which must therefore
 * outlive the handle. The damage cases each change one copy of a good archive and expect a reason,
 * an untouched buffer and a handle that opens nothing.
 */
#include "platform/rfl/ARC.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ArcWriter.h"
#include "platform/BigEndianBytes.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Two members; the second's data closes the file without padding after it
// (40 bytes, then 24 of padding), so damage can run names into the end.
std::vector<uint8_t> SampleArchive()
{
    return WriteArc({{"dir/first", Bytes("first member's data")}, {"second", std::vector<uint8_t>(40, 'x')}});
}

uint32_t DataOffset(const std::vector<uint8_t>& file, uint32_t member)
{
    // A member's entry holds the name's offset at 0, the data's offset at 4 and the length at 8,
    // as big-endian words.
    return host_bytes::Load32(file.data() + ArcMemberOffset(member) + 4);
}

TEST(ARC, MembersAreFoundByTheirWholeNameInPlace)
{
    const std::vector<uint8_t> file = SampleArchive();
    ARCHandle handle;
    ASSERT_TRUE(ARCInitHandle(file.data(), static_cast<uint32_t>(file.size()), &handle));

    ARCFileInfo info;
    ASSERT_TRUE(ARCOpen(&handle, "dir/first", &info));
    EXPECT_EQ(ARCGetStartAddrInMem(&info), file.data() + DataOffset(file, 0));
    EXPECT_EQ(std::string(static_cast<const char*>(ARCGetStartAddrInMem(&info)), ARCGetLength(&info)),
              "first member's data");
    EXPECT_EQ(DataOffset(file, 0) % kARCDataAlignment, 0u);
    EXPECT_TRUE(ARCClose(&info));
    // The first close ended the use of this info, so a second is refused.
    EXPECT_FALSE(ARCClose(&info));

    ASSERT_TRUE(ARCOpen(&handle, "second", &info));
    EXPECT_EQ(ARCGetLength(&info), 40u);
    // Each is a near miss: the last part of a path, a prefix, a trailing slash, another case, and
    // nothing. A failed open must also clear info, which still describes "second" from the call
    // above.
    for (const char* name : {"first", "dir/firs", "dir/first/", "Second", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ARCOpen(&handle, name, &info));
        EXPECT_EQ(ARCGetStartAddrInMem(&info), nullptr);
        EXPECT_EQ(ARCGetLength(&info), 0u);
    }

    const std::vector<uint8_t> empty = WriteArc({});
    ASSERT_TRUE(ARCInitHandle(empty.data(), static_cast<uint32_t>(empty.size()), &handle));
    EXPECT_FALSE(ARCOpen(&handle, "second", &info));
}

TEST(ARC, DamagedArchivesAreRefusedUnread)
{
    const std::vector<uint8_t> good = SampleArchive();
    const uint32_t second = DataOffset(good, 1);
    // Makes a damage function that overwrites one big-endian word and leaves the size alone.
    const auto set = [](uint32_t at, uint32_t value) {
        return [=](std::vector<uint8_t>& f, uint32_t&) { host_bytes::Store32(f.data() + at, value); };
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, uint32_t&)> damage;
    };
    // Offsets near the top of the 32-bit range catch sums that wrap: 0xFFFFFFE0 plus the second
    // member's 40 bytes comes to 8, which would look inside the file. For the empty name, the
    // names start after two entries and "dir/first" has 9 characters, so +9 is its zero byte. The
    // last case asks for 65 bytes where 40 + 24 = 64 remain.
    const Case cases[] = {
        {"shorter than the header", [](std::vector<uint8_t>&, uint32_t& size) { size = kARCHeaderBytes - 1; }},
        {"wrong magic", set(0, 0x4B415244)},
        {"too many members", set(4, kARCMaxMembers + 1)},
        {"table past the end", set(4, kARCMaxMembers)},
        {"table misaligned", set(8, kArcMemberTable + 2)},
        {"table outside", set(8, 0xFFFFFFF4)},
        {"name outside", set(ArcMemberOffset(0), 0xFFFFFFF0)},
        {"name empty", set(ArcMemberOffset(0), ArcMemberOffset(2) + 9)}, // the first name's zero byte
        {"name longer than 255", [=](std::vector<uint8_t>& f, uint32_t&) {
             f.assign(f.begin(), f.begin() + second);
             f.insert(f.end(), 300, 'n');
             host_bytes::Store32(f.data() + ArcMemberOffset(1), second);
             host_bytes::Store32(f.data() + ArcMemberOffset(1) + 8, 300);
         }},
        {"name running to the end", [=](std::vector<uint8_t>& f, uint32_t& size) {
             // Only the size shrinks, cutting off the padding, so no zero byte is left between the
             // name's start and the end.
             size = second + 40; // the second member's data, unterminated, ends the file
             host_bytes::Store32(f.data() + ArcMemberOffset(0), second);
         }},
        {"data misaligned", set(ArcMemberOffset(0) + 4, DataOffset(good, 0) + 4)},
        {"data outside", set(ArcMemberOffset(1) + 4, 0xFFFFFFE0)},
        {"data past the end", set(ArcMemberOffset(1) + 8, 41 + 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        uint32_t size = static_cast<uint32_t>(file.size());
        c.damage(file, size);
        // Copied after the damage, so the comparison below shows that the check itself wrote
        // nothing.
        const std::vector<uint8_t> before = file;
        ARCHandle handle;
        const char* reason = nullptr;
        EXPECT_FALSE(ARCInitHandle(file.data(), size, &handle, &reason));
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(file, before);
        ARCFileInfo info;
        EXPECT_FALSE(ARCOpen(&handle, "second", &info));
    }
}

} // namespace
