/*
 * Checks that script packages are registered whole or not at all, and that their scripts can be
 * found by name hash until the package is unregistered. The tests build package bytes in memory,
 * spoil them where needed, register them, and then compare the returned count, the lookups, the
 * script log and the bytes themselves. A registered record points back into the caller's buffer,
 * so the buffers are declared before the manager and outlive it. The last test takes a package
 * from disc through the resource manager into a running machine, where unregistering has to come
 * before unloading.
 */
#include "scripthost/core/KoScriptManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CraftedScriptImages.h"
#include "ScriptHostTest.h"
#include "TTYCapture.h"
#include "TestDisc.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "platform/os/HostArena.h"
#include "resources/loading/ResourceManager.h"
#include "script/VrnScriptBinaryHeader.h"
#include "scripthost/core/KoScriptMachine.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

const char* const kEnds = "    END\n";
// The tests write no file of this name. It is passed along with each registration, and the refusal
// messages quote it.
const char* const kFile = "Scripts/Test.sbn";

uint32_t Size(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint32_t>(bytes.size());
}

// A missing script gives "(none)" instead of a null dereference, so a failed lookup shows up as an
// ordinary string mismatch.
const char* NameOf(const VrnScriptPackageScript* s)
{
    return s != nullptr ? s->pName.get() : "(none)";
}

TEST(KoScriptManagerTest, TheFirstPackageToRegisterANameKeepsIt)
{
    std::vector<uint8_t> first = PackageOf("first", {{"intro", kEnds}, {"shared", kEnds}});
    std::vector<uint8_t> second = PackageOf("second", {{"shared", kEnds}, {"outro", kEnds}});
    KoScriptManager manager;
    EXPECT_EQ(manager.RegisterScriptFile(first.data(), Size(first), kFile), 2);
    // The return value counts the records in the package, not the names that are new to the
    // manager. Both calls answer 2, yet the manager holds 3 scripts, because "shared" is counted
    // once.
    EXPECT_EQ(manager.RegisterScriptFile(second.data(), Size(second), kFile), 2);
    EXPECT_EQ(manager.GetScriptCount(), 3);

    VrnScriptPackageScript* shared = manager.GetScript(Hash("shared"));
    ASSERT_NE(shared, nullptr);
    // The header pointer is the start of the caller's buffer, which shows both which package owns
    // the name and that the package is used in place, not copied.
    EXPECT_EQ(shared->pPackageHeader.get(), static_cast<void*>(first.data()));
    EXPECT_STREQ(NameOf(manager.GetScript(Hash("outro"))), "outro");
    EXPECT_STREQ(shared->pPackageHeader->pPackageName.get(), "first");
    // The second package's own "shared" is prepared all the same.
    auto* secondRecords = reinterpret_cast<VrnScriptPackageHeader*>(second.data())->pScripts.get();
    {
        ScriptVM vm;
        EXPECT_TRUE(vm.RegisterScript(secondRecords[0].pScript.get()));
    }

    // Removing the later package may take away "outro" only. Its own "shared" never entered the
    // lookup, so the record of the first package has to survive: 3 scripts become 2.
    manager.UnregisterScriptFile(second.data());
    EXPECT_EQ(manager.GetScriptCount(), 2);
    EXPECT_EQ(manager.GetScript(Hash("shared")), shared);
    EXPECT_EQ(manager.GetScript(Hash("outro")), nullptr);
    manager.UnregisterScriptFile(first.data());
    EXPECT_EQ(manager.GetScriptCount(), 0);
    EXPECT_EQ(manager.GetScript(Hash("intro")), nullptr);
    EXPECT_EQ(manager.GetScript(Hash("shared")), nullptr);
}

TEST(KoScriptManagerTest, ManyScriptsStayFindableAsPackagesComeAndGo)
{
    // Enough records for rotations at every depth; unregistering the middle
    // package takes nodes out of the inside of the tree.
    std::vector<std::vector<uint8_t>> packages;
    for (int p = 0; p < 3; ++p) {
        std::vector<std::pair<std::string, std::string>> scripts;
        // Package p holds the names from p * 20 to p * 20 + 19, so the middle one covers script20
        // to script39. Those are the names expected to be gone in the final loop.
        for (int s = 0; s < 20; ++s)
            scripts.push_back({"script" + std::to_string(p * 20 + s), kEnds});
        packages.push_back(PackageOf("many", scripts));
    }
    KoScriptManager manager;
    for (auto& p : packages)
        EXPECT_EQ(manager.RegisterScriptFile(p.data(), Size(p), kFile), 20);
    manager.UnregisterScriptFile(packages[1].data());
    EXPECT_EQ(manager.GetScriptCount(), 40);
    for (int i = 0; i < 60; ++i) {
        const std::string name = "script" + std::to_string(i);
        const bool kept = i < 20 || i >= 40;
        // The name is hashed again for each lookup, and the missing names are checked as well as
        // the present ones, so a node left behind fails here just as a lost one does.
        EXPECT_EQ(manager.GetScript(Hash(name.c_str())) != nullptr, kept) << name;
    }
}

TEST(KoScriptManagerTest, EmptyAndNullPackagesRegisterNothing)
{
    std::vector<uint8_t> empty = PackageOf("empty", {});
    KoScriptManager manager;
    EXPECT_EQ(manager.RegisterScriptFile(empty.data(), Size(empty), kFile), 0);
    // The size of 100 is larger than a package header, so a check of the size alone would let this
    // null pointer through.
    EXPECT_EQ(manager.RegisterScriptFile(nullptr, 100, kFile), 0);
    manager.UnregisterScriptFile(nullptr);
    EXPECT_EQ(manager.GetScriptCount(), 0);
}

// Stored field offsets of a one-script package: header, one record, names.
constexpr uint32_t kRecordSize = 40;

// Stores a reference the way a package does: big-endian and relative to the position of the field
// itself. For example, field 68 aimed at target 40 stores 40 - 68 = -28, which is 0xFFFFFFE4.
void PutOffset(std::vector<uint8_t>& p, uint32_t field, int32_t target)
{
    StoreBE32(&p[field], static_cast<uint32_t>(target - static_cast<int32_t>(field)));
}

TEST(KoScriptManagerTest, MalformedPackagesAreRefusedUntouched)
{
    using Corrupt = std::function<void(std::vector<uint8_t>&, uint32_t& size)>;
    struct Case {
        const char* what;
        Corrupt corrupt;
    };
    // The cases work on a package with one script, whose single record starts at byte 40, right
    // after the header. The header keeps the records' offset at 8, their count at 12 and the
    // package name at 32. Within the record the name is at 20, the link back to the header at 24
    // and the image at 28, so the image field is byte 68 of the package.
    const Case cases[] = {
        {"shorter than a header", [](auto&, uint32_t& size) { size = 39; }},
        {"negative count", [](auto& p, uint32_t&) { StoreBE32(&p[12], 0xFFFFFFFFu); }},
        {"one record too many", [](auto& p, uint32_t&) { StoreBE32(&p[12], 2); }},
        {"records past the end", [](auto& p, uint32_t& size) { PutOffset(p, 8, static_cast<int32_t>(size)); StoreBE32(&p[12], 1); }},
        {"records inside the header", [](auto& p, uint32_t&) { PutOffset(p, 8, 8); }},
        {"record of another package", [](auto& p, uint32_t&) { PutOffset(p, kRecordSize + 24, 4); }},
        {"image before the records end", [](auto& p, uint32_t&) { PutOffset(p, kRecordSize + 28, kRecordSize); }},
        {"image past the end", [](auto& p, uint32_t& size) { PutOffset(p, kRecordSize + 28, static_cast<int32_t>(size) - 76); }},
        {"image marked relocated", [](auto& p, uint32_t&) {
             // Reverses PutOffset: the position of the field plus the value stored in it gives the
             // image's position from the start of the package.
             const int32_t image = kRecordSize + 28 + static_cast<int32_t>(LoadBE32(&p[kRecordSize + 28]));
             StoreBE32(&p[image + offsetof(VrnScriptVM_ScriptBinaryHeader, relocated)], 1);
         }},
        {"name inside the records", [](auto& p, uint32_t&) { PutOffset(p, kRecordSize + 20, kRecordSize + 16); }},
        {"name inside the image", [](auto& p, uint32_t&) {
             PutOffset(p, kRecordSize + 20, kRecordSize + 28 + static_cast<int32_t>(LoadBE32(&p[kRecordSize + 28])));
         }},
        {"package name without its end", [](auto& p, uint32_t&) {
             const int32_t image = kRecordSize + 28 + static_cast<int32_t>(LoadBE32(&p[kRecordSize + 28]));
             // The name now starts on the last byte before the image, and that byte is made
             // non-zero. No terminator is left between the start of the name and the image.
             PutOffset(p, 32, image - 1);
             p[image - 1] = 'x';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> package = PackageOf("bad", {{"main", kEnds}});
        uint32_t size = Size(package);
        // The size goes in by reference because one case shortens the size that is passed on,
        // while others use it to aim an offset at or near the end.
        c.corrupt(package, size);
        // Copied after the corruption, so the comparison below asks whether the refused
        // registration itself wrote to the package.
        const std::vector<uint8_t> before = package;
        KoScriptManager manager;
        TTYCapture tty(tty::kScript);
        EXPECT_EQ(manager.RegisterScriptFile(package.data(), size, kFile), 0);
        EXPECT_NE(tty.Take().find("script package Scripts/Test.sbn refused: "), std::string::npos);
        EXPECT_EQ(package, before);
        EXPECT_EQ(manager.GetScript(Hash("main")), nullptr);
        EXPECT_EQ(manager.GetScriptCount(), 0);
    }
}

TEST(KoScriptManagerTest, APackageIsFixedUpOnce)
{
    std::vector<uint8_t> package = PackageOf("once", {{"main", kEnds}});
    KoScriptManager first;
    ASSERT_EQ(first.RegisterScriptFile(package.data(), Size(package), kFile), 1);
    // Taken after the first registration, so the comparison below concerns only what the second
    // manager does to a package that is already in use.
    const std::vector<uint8_t> registered = package;
    KoScriptManager second;
    TTYCapture tty(tty::kScript);
    EXPECT_EQ(second.RegisterScriptFile(package.data(), Size(package), kFile), 0);
    EXPECT_NE(tty.Take().find("registered already"), std::string::npos);
    EXPECT_EQ(package, registered);
    EXPECT_EQ(second.GetScript(Hash("main")), nullptr);
    // The refusal must not disturb the manager that registered the package first; its script can
    // still be found.
    EXPECT_NE(first.GetScript(Hash("main")), nullptr);
}

TEST(KoScriptManagerTest, APackageHoldingACraftedImageIsRefusedWholeAndUntouched)
{
    for (const CraftedImage& c : CraftedImages()) {
        SCOPED_TRACE(c.what);
        VrnScriptPackageWriter writer;
        writer.packageName = "crafted";
        // The good script comes first, so a manager that added scripts while still checking the
        // package would leave "sound" behind when it reached the bad one.
        writer.scripts = {{"sound", Assembled(kEnds)}, {"crafted", CraftedBaseImage()}};
        std::vector<uint8_t> package = writer.Write();
        // The image field of the second record: past the 40-byte header and one whole record, then
        // 28 bytes in. The stored value is relative to that field, hence the addition on the next
        // line.
        const uint32_t field = kRecordSize + sizeof(VrnScriptPackageScript) + 28;
        const uint32_t image = field + LoadBE32(&package[field]);
        ImageView view{&package[image], ToArenaAddress(&package[image])};
        // The image is spoiled where it lies inside the finished package, so the package around it
        // stays well formed and the image alone is to blame.
        c.craft(view);
        const std::vector<uint8_t> before = package;
        KoScriptManager manager;
        TTYCapture tty(tty::kScript);
        EXPECT_EQ(manager.RegisterScriptFile(package.data(), Size(package), kFile), 0);
        const std::string line = tty.Take();
        // A forged mark is the package's to refuse; every other fault its image's.
        const bool forgedMark = line.find("compiled script carries a relocation mark") != std::string::npos;
        const char* const prefix = forgedMark ? "script package Scripts/Test.sbn refused: compiled script"
                                              : "script package Scripts/Test.sbn refused: script crafted: ";
        EXPECT_NE(line.find(prefix), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(package, before);
        EXPECT_EQ(manager.GetScript(Hash("sound")), nullptr);
        EXPECT_EQ(manager.GetScriptCount(), 0);
    }
}

// The whole path: a package assembled from text, loaded from the disc by the
// resource manager, registered, run in a machine, calling a native.
int32_t g_received = 0;

void Receive(ScriptVM*, VrnScriptVM_IndexFunctionArgs* args)
{
    g_received = VM::Arg<int32_t>(args, 0);
    args->result = 1;
}

TEST(KoScriptManagerTest, APackageLoadedByTheResourceManagerRunsInAMachine)
{
    TestDisc disc;
    // The script hands 1234 to native 0x1600 as its one argument and then yields, which splits the
    // run in two: the call happens in the first step and the end is reached in the second.
    disc.Write("Scripts/Menus.sbn", PackageOf("Menus", {{"menu", R"(
    PUSH_INT 1234
    CALL_INDEX_FUNCTION 1 0x1600
    YIELD
    END
)"}}));
    disc.Mount();
    ResourceManager::Create();
    ResourceManager& rm = *ResourceManager::s_pResourceManager;
    rm.LoadScriptResource("Scripts/Menus.sbn");
    void* data = rm.GetResource("Scripts/Menus.sbn", 0);
    const ResourceManager::ResDataBase* record = rm.FindRecord(Hash("Scripts/Menus.sbn"), 0);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(record, nullptr);

    KoScriptManager manager;
    ASSERT_EQ(manager.RegisterScriptFile(data, record->m_iSize, kFile), 1);
    // The slot has to be filled before the machine starts, since the script calls the native
    // during Init.
    NativeSlot slot(0x1600, Receive);
    g_received = 0;
    {
        KoScriptMachine machine;
        machine.SetScript(manager.GetScript(Hash("menu")), true);
        // False means the script has not finished: it stopped at YIELD, after the native had
        // received its number. The Update that follows resumes it, reaches END and answers true.
        EXPECT_FALSE(machine.Init(&machine));
        EXPECT_EQ(g_received, 1234);
        EXPECT_TRUE(machine.Update(&machine));
        machine.Clear(&machine);
    }
    // The machine is already gone and the manager lets go of the package before the resource is
    // unloaded, because the registered records lie in the loaded data.
    manager.UnregisterScriptFile(data);
    EXPECT_EQ(manager.GetScriptCount(), 0);
    rm.UnloadResource("Scripts/Menus.sbn");
    ResourceManager::Destroy();
}

} // namespace
