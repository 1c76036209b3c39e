#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../scripthost/FrontEndTest.h"
#include "SaveFileBuilder.h"
#include "SaveSystemReset.h"
#include "TestStorage.h"
#include "app/errors/WiiReset.h"
#include "app/save/SaveBanner.h"
#include "app/save/SaveFileHeader.h"
#include "app/save/SaveGameFileSystem.h"
#include "app/save/VMMemCard.h"
#include "foundation/ByteOrder.h"
#include "framework/Settings.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "platform/dwc/DWC.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "scripthost/core/ScriptVM.h"
#include "TestPaths.h"

namespace {

std::string HashText(const char* name) { return std::to_string(Hash(name)); }

std::string SampleScript(const char* folder, const char* name)
{
    std::ifstream file(std::string(KART_CONTENT_DIR) + "/Scripts/" + folder + "/" + name + ".vsc");
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The save scripts' natives on a fresh storage and a fresh save system.
class MemCardNativesTest : public FrontEndTest {
protected:
    MemCardNativesTest()
    {
        InstallMemCardNatives();
        ResetSaveSystem();
        g_fAutoLoadFlag = true;
    }
    ~MemCardNativesTest() override { ResetSaveSystem(); }

    // Frames of loads, script ticks and storage polls until `script` has ended.
    static void RunUntilFinished(const char* script)
    {
        for (int i = 0; i < 2000 && Running(script); ++i) {
            ResourceManager::s_pResourceManager->Update();
            Update();
            TestStorage::Poll();
        }
        EXPECT_FALSE(Running(script));
    }

    TestStorage m_storage;
};

// "driver" starts the auto-load, whose natives step the save system while
// "mc_autoload" runs the commands; natives 12 and 13 wait and answer the
// hash of "SUCCESS" or the failure's code, native 33 answers "WAIT" while
// a command runs.
TEST_F(MemCardNativesTest, CommandsAnswerSuccessTheirCodeOrWait)
{
    Load({{"driver", "KoMemcard_StartAutoLoad();\nDebugPrint_Print(\"driver done\\n\");"},
          {"mc_autoload", R"(
Memcard_AllocateSaveFile();
Memcard_SetCmd(#"MC_CMD_LOAD_FILE");
var first = Memcard_GetStatus();
var waited = Memcard_Wait();
var checked = Memcard_RunCmd(0x5e216227u);
var created = Memcard_RunCmd(#"MC_CMD_CREATE_FILE");
var loaded = Memcard_RunCmd(#"MC_CMD_LOAD_FILE");
DebugPrint_Print("%s %s %s %s %s %s\n", string(first), string(waited), string(checked), string(created),
                 string(loaded), string(Memcard_GetStatus()));
)"}});
    TTYCapture tty(tty::kScript);
    Start("driver");
    RunUntilFinished("driver");
    const std::string success = HashText("SUCCESS");
    EXPECT_EQ(tty.Take(), "Memcard op: no save yet, and room for one (f03c5c6c)\nMemcard op ok\nMemcard op ok\n" + HashText("WAIT") + " " +
                              std::to_string(ERROR_STORAGE) + " " + std::to_string(ERROR_NO_SAVE_FILES) + " " +
                              success + " " + success + " " + success + "\ndriver done\n");
    EXPECT_EQ(m_storage.Read("savedata.bin").size(), SaveFileBuilder::kFileSize);
}

// The copy from the game builds the save buffer a step per call, never more
// than 256 KiB a call: the first call, the header, five copy slices (four of
// 262,144 bytes, one of 136,504), five each of the two sums, then the end,
// which alone does not wait. The result is a header the load accepts.
TEST_F(MemCardNativesTest, TheCopyFromTheGameBuildsTheBufferInSlices)
{
    g_SaveData.m_Licence[0].SetLicenceName("COPIED");
    SaveDataStruct& image = *g_KoMemCard.m_pSaveData;
    image.pSourceData = &g_SaveData;
    g_KoMemCard.AllocateSaveData(0, kSaveFileGranularity);

    ScriptVM vm;
    VrnScriptVM_IndexFunctionArgs args;
    int calls = 0;
    do {
        vm.m_yielded = VrnScriptVM::YT_FINISHED;
        g_native_function_table_MemoryCards[24](&vm, &args);
        args.firstTime = false;
        ++calls;
    } while (vm.m_yielded == VrnScriptVM::YT_FUNCTION && calls < 100);
    EXPECT_EQ(calls, 18);
    EXPECT_EQ(args.result.m_type, SCVT_INT);

    EXPECT_EQ(LoadBE32(image.pHeader + kSaveHeaderVersion), 19u);
    EXPECT_EQ(LoadBE32(image.pHeader + kSaveHeaderDataSize), kSaveImageSize);
    EXPECT_EQ(g_KoMemCard.VerifySaveFile(image.file_size), ERROR_OK);
    std::vector<uint8_t> expected(kSaveImageSize);
    WriteSaveImage(g_SaveData, expected.data());
    EXPECT_EQ(std::vector<uint8_t>(image.pData, image.pData + kSaveImageSize), expected);
    EXPECT_EQ(LoadBE32(image.pHeader + kSaveHeaderDataChecksum), AddSaveWords(0, expected.data(), kSaveImageSize));
}

// The auto-load check answers 1 until a script clears it, and the clearing
// call still answers 1.
TEST_F(MemCardNativesTest, TheAutoLoadCheckAnswersOnceItIsCleared)
{
    Load({{"check", "DebugPrint_Print(\"%s %s %s %s %s\\n\", string(Memcard_CheckAutoLoadNeeded(0)), "
                    "string(Memcard_CheckAutoLoadNeeded(0)), string(Memcard_CheckAutoLoadNeeded(1)), "
                    "string(Memcard_CheckAutoLoadNeeded(0)), string(Memcard_CheckAutoLoadNeeded(1)));"}});
    TTYCapture tty(tty::kScript);
    Start("check");
    EXPECT_EQ(tty.Take(), "1 1 1 0 0\n");
}

// With autosaving off the auto-save native returns at once and starts
// nothing; the save system starts "mc_autosave" unforced only when the
// scripts asked for a save, and once.
TEST_F(MemCardNativesTest, AutoSavesStartOnlyWhenAllowedAndAskedFor)
{
    Load({{"driver", "Memcard_DisableAutosave();\nKoMemcard_StartAutoSave();\n"
                     "DebugPrint_Print(\"returned, busy %s\\n\", string(KoMemcard_IsBusy()));"},
          {"mc_autosave", "DebugPrint_Print(\"autosave\\n\");\nyield;"}});
    {
        TTYCapture tty(tty::kScript);
        Start("driver");
        EXPECT_EQ(tty.Take(), "returned, busy 0\n");
    }
    EXPECT_FALSE(Running("driver"));

    TTYCapture tty(tty::kScript);
    EXPECT_FALSE(g_KoMemCard.StartAutoSave(&g_SaveData, kSaveImageSize, false));
    g_KoMemCard.m_bSaveRequested = true;
    EXPECT_TRUE(g_KoMemCard.StartAutoSave(&g_SaveData, kSaveImageSize, false));
    EXPECT_EQ(tty.Take(), "autosave\n");
    EXPECT_TRUE(g_KoMemCard.IsBusy());
    EXPECT_FALSE(g_KoMemCard.m_bSaveRequested);
    EXPECT_FALSE(g_KoMemCard.StartAutoSave(&g_SaveData, kSaveImageSize, false));
}

// The save scripts' package is named by the address the resource manager
// gave for it; any other address is refused, and only the first call acts.
// Starting the save system and starting a copy for a save both mark the
// current profile's online user data as saved, as the save will hold it.
TEST_F(MemCardNativesTest, ASaveMarksTheProfilesOnlineDataSaved)
{
    wfcInit();
    static uint8_t block[kWfcSavSize];
    wfcSetOnlineSaveDataLoc(block);
    DWCUserData* userData = usrGetDwcUserdata();
    ASSERT_NE(userData, nullptr);
    ScriptVM vm;
    for (const int native : {0, 24}) {
        DWC_CreateUserData(userData, 1); // new, so not yet saved
        ASSERT_TRUE(DWC_CheckDirtyFlag(userData));
        VrnScriptVM_IndexFunctionArgs args;
        g_native_function_table_MemoryCards[native](&vm, &args);
        EXPECT_FALSE(DWC_CheckDirtyFlag(userData)) << native;
    }
    wfcSetOnlineSaveDataLoc(nullptr);
    wfcExit();
}

TEST_F(MemCardNativesTest, InitialiseActsOnceAndOnlyOnALoadedScriptPackage)
{
    m_disc.Write("Other.bin", std::string(64, 'x'));
    Load({{"driver", R"(
ResourceManager_LoadBinaryResource("Other.bin", 1);
KoMemcard_Initialise(ResourceManager_GetResource("Other.bin"));
KoMemcard_Initialise(ResourceManager_GetResource("Scripts/Test.sbn"));
)"}});
    TTYCapture tty(tty::kSystem);
    Start("driver");
    RunUntilFinished("driver");
    EXPECT_EQ(tty.Take(), "SaveGame: KoMemcardScripts: no loaded script package\n");
}

bool Has(const std::string& output, const char* line) { return output.find(line) != std::string::npos; }

// The sample disc's front end and save scripts on the test disc, with
// "saver", which saves as the memory-card script does when asked. The run
// is automatic: the save's message box is not shown, its words go to the
// script channel and its first way on is taken.
class SampleSaveScriptsTest : public MemCardNativesTest {
protected:
    SampleSaveScriptsTest()
    {
        Sources frontEnd;
        for (const char* name : {"bkt_wriststrap", "frontend", "echo"})
            frontEnd.push_back({name, SampleScript("FrontEndScripts", name)});
        frontEnd.push_back({"saver", "KoMemcard_StartAutoSave();"});
        WritePackage("FrontEndScripts.sbn", frontEnd);
        Sources save;
        for (const char* name : {"mc_autoload", "mc_autosave", "mc_message"})
            save.push_back({name, SampleScript("KoMemcardScripts", name)});
        WritePackage("KoMemcardScripts.sbn", save);
        m_disc.Mount();
        g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
    }
    ~SampleSaveScriptsTest() override
    {
        g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
        host_nand::CutPowerAfter(host_nand::kPowerStaysOn);
        host_nand::SetQuota(host_nand::kNoQuota);
        host_nand::SetWriteFault(nullptr);
    }

    // One start of the game's front end, as after the program starts; what
    // the scripts printed.
    static std::string StartGame()
    {
        KoFEScriptManager::Shutdown();
        ResourceManager::Destroy();
        ResourceManager::Create();
        ResetSaveSystem();
        g_fAutoLoadFlag = true;
        KoFEScriptManager::Init();
        KoFEScriptManager::LoadScriptFile("Scripts/FrontEndScripts.sbn", true);
        TTYCapture tty(tty::kScript);
        Start("frontend");
        RunUntilFinished("frontend");
        return tty.Take();
    }
    // The console starts again on the storage as it stands, then the game.
    static std::string Restart()
    {
        EXPECT_EQ(NANDInit(), kNANDResultOk);
        return StartGame();
    }
    void EmptyStorage() const
    {
        std::filesystem::remove(m_storage.PathOf("savedata.bin"));
        std::filesystem::remove(m_storage.PathOf("banner.bin"));
    }
    // An automatic save of the game's data now; what the scripts printed.
    static std::string Save()
    {
        TTYCapture tty(tty::kScript);
        Start("saver");
        RunUntilFinished("saver");
        return tty.Take();
    }
};

// The sample disc's front end loads the save scripts and runs the
// auto-load: on an empty storage it creates the save from the game's data;
// next time the save reaches the game; a truncated save is reported, left
// byte for byte, the game keeps its data and autosaving goes off; so is a
// save of a newer version of the game, said as such.
TEST_F(SampleSaveScriptsTest, TheSampleAutoLoadCreatesLoadsAndLeavesABadSaveAlone)
{
    auto startGame = [] { return StartGame(); };
    auto has = Has;

    g_SaveData.m_Licence[0].SetLicenceName("FIRST");
    std::string output = startGame();
    EXPECT_TRUE(has(output, "mc_autoload: created\n")) << output;
    // The first start is no failure.
    EXPECT_FALSE(has(output, "error")) << output;
    EXPECT_FALSE(has(output, "kart: ")) << output;
    EXPECT_EQ(m_storage.Read("savedata.bin").size(), 1185792u);
    EXPECT_EQ(m_storage.Read("banner.bin").size(), 33952u);

    g_SaveData.m_Licence[0].SetLicenceName("CHANGED");
    output = startGame();
    EXPECT_TRUE(has(output, "mc_autoload: loaded\n")) << output;
    EXPECT_STREQ(g_SaveData.m_Licence[0].GetLicenceName(), "FIRST");

    // A field the load has to put right is named, with what it became.
    std::vector<uint8_t> file = m_storage.Read("savedata.bin");
    file[SaveFileBuilder::kHeaderSize + 1185072 + 3] = 9; // the current profile, stored big-endian
    SaveFileBuilder::FixSums(file);
    m_storage.Write("savedata.bin", file);
    output = startGame();
    EXPECT_TRUE(has(output, "save repaired: m_uCurrentLicence at byte 1185072: 9 is outside 0 to 3, read as 0\n"))
        << output;
    EXPECT_TRUE(has(output, "mc_autoload: loaded\n")) << output;

    std::filesystem::resize_file(m_storage.PathOf("savedata.bin"), 1000000);
    const std::vector<uint8_t> truncated = m_storage.Read("savedata.bin");
    g_SaveData.m_Licence[0].SetLicenceName("KEPT");
    output = startGame();
    EXPECT_TRUE(has(output, "Memcard op error: a save file is damaged: its size or a checksum is wrong (8cfd7167)\n"))
        << output;
    EXPECT_TRUE(has(output, "kart: save: not loaded: a save file is damaged: its size or a checksum is wrong\n")) << output;
    EXPECT_TRUE(has(output, "mc_message: Save not loaded: The save could not be loaded: the save is damaged (its size "
                            "or a checksum is wrong). It is kept as it is unless you start a new save, which "
                            "replaces it.\nmc_message: Go on without saving\n"))
        << output;
    EXPECT_TRUE(has(output, "mc_autoload: corrupt save: not loaded, autosave off, the file is kept\n")) << output;
    EXPECT_EQ(m_storage.Read("savedata.bin"), truncated);
    EXPECT_STREQ(g_SaveData.m_Licence[0].GetLicenceName(), "KEPT");
    EXPECT_FALSE(g_KoMemCard.m_bAutosaveEnabled);

    const std::vector<uint8_t> newer = SaveFileBuilder::Build(std::vector<uint8_t>(), SaveFileBuilder::Fault::Version20);
    m_storage.Write("savedata.bin", newer);
    output = startGame();
    EXPECT_TRUE(has(output, "Memcard op error: the save was made by a newer version of the game (a3a93174)\n")) << output;
    EXPECT_TRUE(has(output, "mc_autoload: a newer version's save: not loaded, autosave off, the file is kept\n"))
        << output;
    EXPECT_EQ(m_storage.Read("savedata.bin"), newer);
    EXPECT_FALSE(g_KoMemCard.m_bAutosaveEnabled);
}

// A full storage is said as full: at the first start no save can be made,
// and the game goes on without saving; in play the progress is not saved,
// the stored save stays as it was, and the game saves again next time.
TEST_F(SampleSaveScriptsTest, AFullStorageIsSaidAsFullAndAFailedSaveSaysTheProgressWasNotSaved)
{
    host_nand::SetQuota({10, 100});
    std::string output = StartGame();
    EXPECT_TRUE(Has(output, "kart: save: not enough free space on the storage\n")) << output;
    EXPECT_TRUE(Has(output, "mc_message: Storage full: There is no room for the save: the console's storage is full. "
                            "Free some room in the console's data management to save. The game goes on without "
                            "saving.\n"))
        << output;
    EXPECT_FALSE(m_storage.Exists("savedata.bin"));
    EXPECT_FALSE(g_KoMemCard.m_bAutosaveEnabled);

    host_nand::SetQuota(host_nand::kNoQuota);
    ASSERT_TRUE(Has(StartGame(), "mc_autoload: created\n"));
    const std::vector<uint8_t> stored = m_storage.Read("savedata.bin");
    g_SaveData.m_Licence[0].SetLicenceName("LATER");
    for (const auto& [quota, line, why] :
         {std::tuple{host_nand::Quota{10, 100}, "kart: save: not saved: not enough free space on the storage\n",
                     "the console's storage is full."},
          std::tuple{host_nand::Quota{1000, 1}, "kart: save: not saved: not enough free files on the storage\n",
                     "the console's storage is full: it holds as many files as it can."}}) {
        std::filesystem::remove(m_storage.PathOf("banner.bin")); // the save makes it again: one file more
        host_nand::SetQuota(quota);
        output = Save();
        EXPECT_TRUE(Has(output, "mc_autosave: not saved\n")) << output;
        EXPECT_TRUE(Has(output, line)) << output;
        const std::string box = std::string("mc_message: Storage full: Your progress was not saved: ") + why +
                                " The game goes on and saves again after your next race.\nmc_message: OK\n";
        EXPECT_TRUE(Has(output, box.c_str())) << output;
        EXPECT_EQ(m_storage.Read("savedata.bin"), stored);
        EXPECT_TRUE(g_KoMemCard.m_bAutosaveEnabled);
    }
    host_nand::SetQuota(host_nand::kNoQuota);
    EXPECT_TRUE(Has(Save(), "mc_autosave: saved\n"));
}

// The host's disk with no room (full, or the user's quota spent) is said as
// a full storage too, not as a storage that failed: at the first start the
// box says there is no room and the game goes on without saving; a later
// save says the progress was not saved for want of room, keeps the stored
// save whole, and the game saves again once there is room.
TEST_F(SampleSaveScriptsTest, AHostWithNoRoomIsAFullStorageAtTheFirstAndALaterSave)
{
    static int s_error = 0;
    host_nand::SetWriteFault([] { return s_error; });
    for (const int error : {ENOSPC, EDQUOT}) {
        SCOPED_TRACE(error);
        EmptyStorage();
        s_error = error;
        // The check before it finds room: the save is not made.
        std::string output = StartGame();
        EXPECT_TRUE(Has(output, "kart: save: not made: not enough free space on the storage\n")) << output;
        EXPECT_TRUE(Has(output, "mc_message: Storage full: There is no room for the save: the console's storage is "
                                "full. Free some room in the console's data management to save. The game goes on "
                                "without saving.\n"))
            << output;
        EXPECT_FALSE(g_KoMemCard.m_bAutosaveEnabled);

        s_error = 0;
        ASSERT_TRUE(Has(StartGame(), "mc_autoload: created\n"));
        const std::vector<uint8_t> stored = m_storage.Read("savedata.bin");
        g_SaveData.m_Licence[0].SetLicenceName("LATER");
        s_error = error;
        output = Save();
        EXPECT_TRUE(Has(output, "mc_autosave: not saved\n")) << output;
        EXPECT_TRUE(Has(output, "kart: save: not saved: not enough free space on the storage\n")) << output;
        EXPECT_TRUE(Has(output, "mc_message: Storage full: Your progress was not saved: the console's storage is full. "
                                "The game goes on and saves again after your next race.\nmc_message: OK\n"))
            << output;
        EXPECT_EQ(m_storage.Read("savedata.bin"), stored);
        EXPECT_TRUE(g_KoMemCard.m_bAutosaveEnabled);
        s_error = 0;
        EXPECT_TRUE(Has(Save(), "mc_autosave: saved\n"));
    }
    host_nand::SetWriteFault(nullptr);
}

// The storage as a power cut left it: every next start loads a whole save,
// the one stored before the cut or the new one (or, when the first save
// was cut before its save file was whole, makes it), and goes on saving.
class PowerCutTest : public SampleSaveScriptsTest {
protected:
    // What the next start finds; `names` are the profile names a whole save
    // may hold ("" for none stored yet: it is created).
    void ExpectAWholeSaveAndSavingAfter(uint32_t cut, std::initializer_list<const char*> names)
    {
        SCOPED_TRACE("power cut after " + std::to_string(cut) + " changes");
        host_nand::CutPowerAfter(host_nand::kPowerStaysOn);
        g_SaveData.m_Licence[0].SetLicenceName("LIVE");
        std::string output = Restart();
        bool whole = false;
        for (const char* name : names) {
            if (*name == '\0')
                whole = whole || Has(output, "mc_autoload: created\n");
            else
                whole = whole || (Has(output, "mc_autoload: loaded\n") &&
                                  std::string(g_SaveData.m_Licence[0].GetLicenceName()) == name);
        }
        EXPECT_TRUE(whole) << output << "profile 0: " << g_SaveData.m_Licence[0].GetLicenceName();
        EXPECT_FALSE(Has(output, "not loaded")) << output;
        EXPECT_TRUE(g_KoMemCard.m_bAutosaveEnabled);
        EXPECT_EQ(m_storage.Read("banner.bin"), std::vector<uint8_t>(FillSaveBannerComments(),
                                                                     FillSaveBannerComments() + g_dwSaveDataBannerSize));

        g_SaveData.m_Licence[0].SetLicenceName("AFTER");
        EXPECT_TRUE(Has(Save(), "mc_autosave: saved\n"));
        g_SaveData.m_Licence[0].SetLicenceName("LIVE");
        EXPECT_TRUE(Has(Restart(), "mc_autoload: loaded\n"));
        EXPECT_STREQ(g_SaveData.m_Licence[0].GetLicenceName(), "AFTER");
    }
};

// Cut at each change of the first save, made by the auto-load on an empty
// storage: the save file, then the banner, then the save written again.
TEST_F(PowerCutTest, AtEveryMomentOfTheFirstSave)
{
    host_nand::CutPowerAfter(host_nand::kPowerStaysOn);
    g_SaveData.m_Licence[0].SetLicenceName("FIRST");
    ASSERT_TRUE(Has(StartGame(), "mc_autoload: created\n"));
    const uint32_t changes = host_nand::ChangesMade();
    ASSERT_GT(changes, 6u);
    for (uint32_t cut = 0; cut < changes; ++cut) {
        EmptyStorage();
        g_SaveData.m_Licence[0].SetLicenceName("FIRST");
        host_nand::CutPowerAfter(cut);
        StartGame();
        ExpectAWholeSaveAndSavingAfter(cut, {"", "FIRST"});
    }
}

// Cut at each change of a later save over a whole one.
TEST_F(PowerCutTest, AtEveryMomentOfALaterSave)
{
    g_SaveData.m_Licence[0].SetLicenceName("OLD");
    ASSERT_TRUE(Has(StartGame(), "mc_autoload: created\n"));
    const std::vector<uint8_t> old = m_storage.Read("savedata.bin");
    g_SaveData.m_Licence[0].SetLicenceName("NEW");
    host_nand::CutPowerAfter(host_nand::kPowerStaysOn);
    ASSERT_TRUE(Has(Save(), "mc_autosave: saved\n"));
    const uint32_t changes = host_nand::ChangesMade();
    ASSERT_GT(changes, 2u);
    for (uint32_t cut = 0; cut < changes; ++cut) {
        m_storage.Write("savedata.bin", old);
        ASSERT_TRUE(Has(StartGame(), "mc_autoload: loaded\n"));
        g_SaveData.m_Licence[0].SetLicenceName("NEW");
        host_nand::CutPowerAfter(cut);
        Save();
        ExpectAWholeSaveAndSavingAfter(cut, {"OLD", "NEW"});
    }
}

// The console controls: the power lock and the HOME inhibit take one bit
// each (any other number is refused with a line), and the reset request
// keeps its script waiting while the first request stands.
TEST_F(MemCardNativesTest, TheConsoleControlsSetTheirBitsAndTheResetRequestWaits)
{
    WiiResetsShutdown();
    Load({{"locks", R"(
Memcard_PowerControl(2, 1);
Memcard_InhibitHBM(7, 1);
Memcard_PowerControl(0, 1);
DebugPrint_Print("locked\n");
yield;
Memcard_PowerControl(2, 0);
Memcard_InhibitHBM(7, 0);
Memcard_PowerControl(8, 1);
Memcard_InhibitHBM(-1, 1);
DebugPrint_Print("unlocked\n");
)"},
          {"leave", "Memcard_SystemMenu(2);\nDebugPrint_Print(\"left\\n\");"},
          {"again", "Memcard_SystemMenu(3);"},
          {"nothing", "Memcard_SystemMenu(9);"}});
    {
        TTYCapture tty(tty::kScript | tty::kSystem);
        Start("locks");
        EXPECT_EQ(g_yResetLock, 0x05);
        EXPECT_EQ(g_yInhibitHBMDueToMemcardOp, 0x80);
        Update();
        EXPECT_EQ(g_yResetLock, 0x01);
        EXPECT_EQ(g_yInhibitHBMDueToMemcardOp, 0);
        EXPECT_EQ(tty.Take(), "locked\nSaveGame: Memcard_PowerControl: no bit 8\n"
                              "SaveGame: Memcard_InhibitHBM: no bit -1\nunlocked\n");
    }
    TTYCapture tty(tty::kScript | tty::kSystem);
    Start("nothing");
    EXPECT_FALSE(g_fResetPending);
    Start("leave");
    Start("again");
    Update(5);
    EXPECT_TRUE(g_fResetPending);
    EXPECT_EQ(g_eUserRequestedReset, eUserReset_ReturnToDataManager);
    EXPECT_TRUE(Running("leave"));
    EXPECT_TRUE(Running("again"));
    EXPECT_EQ(tty.Take(), "SaveGame: Memcard_SystemMenu: 9 is no reset request\n");
    WiiResetsShutdown();
}

} // namespace
