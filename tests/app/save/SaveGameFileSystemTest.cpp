#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../resources/TestDisc.h"
#include "SaveFileBuilder.h"
#include "SaveFileCheck.h"
#include "SaveImageBuilder.h"
#include "TestPaths.h"
#include "TestStorage.h"
#include "app/errors/WiiReset.h"
#include "app/save/SaveBanner.h"
#include "app/save/SaveFileHeader.h"
#include "app/save/SaveGameFileSystem.h"
#include "foundation/VornHash.h"
#include "progress/MissionPyramid.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "resources/formats/ExcelData.h"

namespace {

using Common = SaveGameFileSystemCommon;
using Fault = SaveFileBuilder::Fault;
using Bytes = std::vector<uint8_t>;

Bytes ImageOf(const SaveData& data)
{
    Bytes image(kSaveImageSize);
    WriteSaveImage(data, image.data());
    return image;
}

// A stored save whose first profile is "STORED".
Bytes StoredImage()
{
    SaveImageBuilder builder;
    builder.DefaultOptions().Text(SaveImageBuilder::ProfileAt(0), "STORED");
    return builder.Image();
}

Bytes Banner()
{
    const uint8_t* banner = FillSaveBannerComments();
    return Bytes(banner, banner + g_dwSaveDataBannerSize);
}

// The save system on a fresh storage, its image allocated and built from
// live save data whose first profile is "LIVE".
class SaveSystemTest : public ::testing::Test {
protected:
    SaveSystemTest()
    {
        m_live->m_Licence[0].SetLicenceName("LIVE");
        Restart();
    }
    // A save cut off mid-write leaves the console's power lock held; the
    // tests after this one start without it.
    ~SaveSystemTest() override { Wii_SetPowerLock(ePowerLock_SaveGame, false); }

    // A new save system, as after the program starts again.
    void Restart()
    {
        m_system = std::make_unique<SaveGameFileSystem>(kSaveImageSize);
        m_system->AllocateSaveData(0, kSaveFileGranularity);
        m_system->m_pSaveData->pSourceData = m_live.get();
    }

    // One frame: an update, then the storage's poll.
    void Frame()
    {
        m_system->Update();
        TestStorage::Poll();
    }

    // Starts `command` and runs frames until the system reports idle or an
    // error; the states it went through, the first included.
    std::vector<int32_t> Run(uint32_t command)
    {
        m_system->SetCmd(command);
        std::vector<int32_t> states{m_system->m_iSaveState};
        for (int i = 0; i < 500 && m_system->m_uSystemStatus == Common::kStatusBusy; ++i) {
            Frame();
            if (m_system->m_iSaveState != states.back())
                states.push_back(m_system->m_iSaveState);
        }
        return states;
    }

    // Builds the image from the live data; the number of updates it took.
    int Rebuild()
    {
        m_system->RestoreProfile();
        int updates = 0;
        while (m_system->m_bRestoreProfile && updates < 100) {
            m_system->Update();
            ++updates;
        }
        return updates;
    }

    Bytes ImageData() const
    {
        const SaveDataStruct& image = *m_system->m_pSaveData;
        return Bytes(image.pData, image.pData + image.data_size);
    }

    void StoreGoodSave() const
    {
        m_storage.Write("savedata.bin", SaveFileBuilder::Build(StoredImage()));
        m_storage.Write("banner.bin", Banner());
    }

    TestDisc m_disc;
    TestStorage m_storage;
    std::unique_ptr<SaveData> m_live = std::make_unique<SaveData>();
    std::unique_ptr<SaveGameFileSystem> m_system;
};

// A save with no files creates the save file and the banner and writes
// the image built from the live data, in slices of 128 KiB; the next load
// goes on to check the banner, and only that one.
TEST_F(SaveSystemTest, ASaveCreatesBothFilesAndTheNextLoadChecksTheBannerOnce)
{
    EXPECT_EQ(Rebuild(), 32); // the header, then ten slices each of copy, data sum and header sum, the end
    const Bytes expected = SaveFileBuilder::Build(ImageOf(*m_live));
    const SaveDataStruct& image = *m_system->m_pSaveData;
    ASSERT_EQ(image.file_size, SaveFileBuilder::kFileSize);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.pSaveData));

    EXPECT_EQ(Run(MC_CMD_SAVE_FILE), (std::vector<int32_t>{Common::SS_OPEN_DEVICE, Common::SS_SAVE, Common::SS_IDLE}));
    EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusIdle);
    EXPECT_EQ(m_storage.Read("savedata.bin"), expected);
    const Bytes banner = m_storage.Read("banner.bin");
    ASSERT_EQ(banner.size(), 33952u);
    EXPECT_EQ(banner, Banner());
    EXPECT_EQ(std::string(banner.begin(), banner.begin() + 4), "WIBN");
    EXPECT_EQ(std::string(banner.begin() + 32, banner.begin() + 42), std::string("\0K\0a\0r\0t\0\0", 10));

    std::memset(image.pSaveData, 0, image.file_size);
    EXPECT_EQ(Run(MC_CMD_LOAD_FILE),
              (std::vector<int32_t>{Common::SS_OPEN_DEVICE, Common::SS_LOAD, Common::SS_VERIFY, Common::SS_IDLE}));
    EXPECT_EQ(ImageData(), ImageOf(*m_live));
    EXPECT_EQ(m_system->VerifySaveFile(image.file_size), ERROR_OK);
    EXPECT_EQ(Run(MC_CMD_LOAD_FILE), (std::vector<int32_t>{Common::SS_OPEN_DEVICE, Common::SS_LOAD, Common::SS_IDLE}));
}

// A load that fails leaves both files byte for byte and the live data as
// they were; when the image was read, it is built again from the live data
// so that nothing of the refused file stays in it.
TEST_F(SaveSystemTest, ALoadThatFailsLeavesTheFilesAndTheLiveData)
{
    struct Case {
        const char* name;
        bool files;
        Fault fault;
        uint32_t error;
        bool rebuilt; // the file was read: refused after the open
    };
    const Case cases[] = {
        {"no files", false, Fault::None, ERROR_STORAGE, false},
        {"one byte longer", true, Fault::LongByOne, ERROR_CORRUPT, false},
        {"one byte short", true, Fault::ShortByOne, ERROR_CORRUPT, false},
        {"version 18", true, Fault::Version18, ERROR_CORRUPT, true},
        {"version 20, a newer game's", true, Fault::Version20, ERROR_HEADER_VERSION, true},
        {"a changed data word", true, Fault::ChangedWord, ERROR_CORRUPT, true},
    };
    const Bytes live = ImageOf(*m_live);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_storage.PathOf("savedata.bin"));
        std::filesystem::remove(m_storage.PathOf("banner.bin"));
        const Bytes file = SaveFileBuilder::Build(StoredImage(), c.fault);
        if (c.files) {
            m_storage.Write("savedata.bin", file);
            m_storage.Write("banner.bin", Banner());
        }
        std::memset(m_system->m_pSaveData->pSaveData, 0, m_system->m_pSaveData->file_size);

        const std::vector<int32_t> states = Run(MC_CMD_LOAD_FILE);
        EXPECT_EQ(states.back(), Common::SS_ERROR);
        EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusError);
        EXPECT_EQ(m_system->m_uLastError, c.error);
        // A storage that holds no save (a first start) is told apart from
        // one that failed.
        EXPECT_EQ(m_system->FailedForAMissingFile(), !c.files);
        EXPECT_EQ(std::count(states.begin(), states.end(), Common::SS_LOAD), c.rebuilt ? 1 : 0);
        EXPECT_EQ(m_storage.Exists("savedata.bin"), c.files);
        if (c.files) {
            EXPECT_EQ(m_storage.Read("savedata.bin"), file);
            EXPECT_EQ(m_storage.Read("banner.bin"), Banner());
        }
        EXPECT_EQ(ImageOf(*m_live), live);
        EXPECT_EQ(ImageData() == live, c.rebuilt);
    }
    // The changed word passes the header's checks: it is the sliced sum of
    // the data that finds it.
    const Bytes changed = SaveFileBuilder::Build(StoredImage(), Fault::ChangedWord);
    EXPECT_EQ(VerifySaveHeader(changed.data(), SaveFileBuilder::kFileSize, kSaveImageSize, SaveFileBuilder::kFileSize),
              ERROR_OK);
}

// The synchronous check of both files: 1 when both have their sizes, else
// the reason in the error state. Without a save file a banner changes
// nothing: there is no save yet.
TEST_F(SaveSystemTest, CheckingForTheSaveFiles)
{
    struct Case {
        const char* name;
        bool save, saveWrongSize, banner, bannerWrongSize;
        host_nand::Quota quota;
        uint32_t error; // ERROR_OK: the answer is 1
    };
    const host_nand::Quota tiny{10, 100};
    const host_nand::Quota oneFile{1000, 1};
    const Case cases[] = {
        {"neither file, room for both", false, false, false, false, host_nand::kNoQuota, ERROR_NO_SAVE_FILES},
        {"neither file, too few blocks", false, false, false, false, tiny, ERROR_NOT_ENOUGH_SPACE},
        {"neither file, too few files", false, false, false, false, oneFile, ERROR_NOT_ENOUGH_INODES},
        {"both", true, false, true, false, host_nand::kNoQuota, ERROR_OK},
        {"no banner", true, false, false, false, host_nand::kNoQuota, ERROR_BANNER},
        {"a save of the wrong size", true, true, true, false, host_nand::kNoQuota, ERROR_CORRUPT},
        {"only the banner", false, false, true, false, host_nand::kNoQuota, ERROR_NO_SAVE_FILES},
        {"only a banner of the wrong size", false, false, true, true, host_nand::kNoQuota, ERROR_NO_SAVE_FILES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_storage.PathOf("savedata.bin"));
        std::filesystem::remove(m_storage.PathOf("banner.bin"));
        if (c.save)
            m_storage.Write("savedata.bin", SaveFileBuilder::Build(StoredImage(), c.saveWrongSize ? Fault::LongByOne : Fault::None));
        if (c.banner)
            m_storage.Write("banner.bin", c.bannerWrongSize ? Bytes(100) : Banner());
        host_nand::SetQuota(c.quota);
        m_system->ChangeState(Common::SS_IDLE);
        EXPECT_EQ(m_system->Command_CheckSaveFileExists(), c.error == ERROR_OK ? 1u : 0u);
        if (c.error == ERROR_OK) {
            EXPECT_EQ(m_system->m_iSaveState, Common::SS_IDLE);
        } else {
            EXPECT_EQ(m_system->m_iSaveState, Common::SS_ERROR);
            EXPECT_EQ(m_system->m_uLastError, c.error);
        }
        host_nand::SetQuota(host_nand::kNoQuota);
    }
    // Both files take 73 + 3 storage blocks: 10 units of 8.
    EXPECT_EQ(m_system->m_nSaveSizeToReport, 10);
}

// A banner with another title fails the banner check after a good load; a
// repair rewrites the banner alone, and the next load passes its check.
TEST_F(SaveSystemTest, ABannerThatIsNotTheGamesFailsItsCheckAndARepairRewritesOnlyIt)
{
    StoreGoodSave();
    Bytes banner = Banner();
    banner[39] = 'k'; // "Kark"
    m_storage.Write("banner.bin", banner);
    const Bytes save = m_storage.Read("savedata.bin");

    EXPECT_EQ(Run(MC_CMD_LOAD_FILE), (std::vector<int32_t>{Common::SS_OPEN_DEVICE, Common::SS_LOAD, Common::SS_VERIFY,
                                                           Common::SS_ERROR}));
    EXPECT_EQ(m_system->m_uLastError, ERROR_BANNER);
    EXPECT_EQ(ImageData(), ImageOf(*m_live)); // the loaded image is not kept

    EXPECT_EQ(Run(MC_CMD_REPAIR_FILE), (std::vector<int32_t>{Common::SS_REPAIR, Common::SS_IDLE}));
    EXPECT_EQ(m_storage.Read("banner.bin"), Banner());
    EXPECT_EQ(m_storage.Read("savedata.bin"), save);

    EXPECT_EQ(Run(MC_CMD_LOAD_FILE),
              (std::vector<int32_t>{Common::SS_OPEN_DEVICE, Common::SS_LOAD, Common::SS_VERIFY, Common::SS_IDLE}));
    EXPECT_EQ(ImageData(), StoredImage());
}

// A save beside a banner of the wrong size (or none, as after a power cut
// between the two files) makes the banner again and leaves the save file
// to the save's own write; the next load passes the banner's check.
TEST_F(SaveSystemTest, ASaveMakesAMissingOrDamagedBannerAgain)
{
    for (const Bytes& banner : {Bytes(), Bytes(5000, 7)}) {
        SCOPED_TRACE(banner.size());
        Restart();
        m_storage.Write("savedata.bin", SaveFileBuilder::Build(StoredImage()));
        std::filesystem::remove(m_storage.PathOf("banner.bin"));
        if (!banner.empty())
            m_storage.Write("banner.bin", banner);
        Rebuild();
        EXPECT_EQ(Run(MC_CMD_SAVE_FILE).back(), Common::SS_IDLE);
        EXPECT_EQ(m_storage.Read("banner.bin"), Banner());
        EXPECT_EQ(m_storage.Read("savedata.bin"), SaveFileBuilder::Build(ImageOf(*m_live)));
        EXPECT_EQ(Run(MC_CMD_LOAD_FILE),
                  (std::vector<int32_t>{Common::SS_OPEN_DEVICE, Common::SS_LOAD, Common::SS_VERIFY, Common::SS_IDLE}));
    }
}

// The program stops after the new save was written but before the file was
// closed: the next start finds the old save whole and loads it.
TEST_F(SaveSystemTest, ASaveStoppedBeforeItsCloseLeavesTheOldSaveForTheNextStart)
{
    StoreGoodSave();
    const Bytes old = m_storage.Read("savedata.bin");
    Rebuild();
    m_system->SetCmd(MC_CMD_SAVE_FILE);
    for (int i = 0; i < 10 && m_system->m_iSaveState != Common::SS_SAVE; ++i)
        Frame();
    ASSERT_EQ(m_system->m_iSaveState, Common::SS_SAVE);
    m_system->Update(); // queues the open
    TestStorage::Poll(); // opened; the write queued
    TestStorage::Poll(); // written; the close queued
    EXPECT_TRUE(m_storage.Exists("savedata.bin#new"));
    EXPECT_EQ(m_storage.Read("savedata.bin"), old);

    ASSERT_EQ(NANDInit(), kNANDResultOk); // the next start
    Restart();
    EXPECT_FALSE(m_storage.Exists("savedata.bin#new"));
    EXPECT_EQ(Run(MC_CMD_LOAD_FILE).back(), Common::SS_IDLE);
    EXPECT_EQ(ImageData(), StoredImage());
    EXPECT_EQ(m_storage.Read("savedata.bin"), old);
}

// When a save's open cannot create a missing file, it deletes what it
// created itself, and never a save that was there before.
TEST_F(SaveSystemTest, AFailedCreationDeletesOnlyWhatTheOpenCreated)
{
    Rebuild();
    const Bytes stored = SaveFileBuilder::Build(StoredImage());
    m_storage.Write("savedata.bin", stored);
    host_nand::SetQuota({1000, 1}); // no room for the banner as a second file
    EXPECT_EQ(Run(MC_CMD_SAVE_FILE).back(), Common::SS_ERROR);
    EXPECT_EQ(m_system->m_uLastError, ERROR_NOT_ENOUGH_INODES) << "said as the full storage it is";
    EXPECT_EQ(m_storage.Read("savedata.bin"), stored);
    EXPECT_FALSE(m_storage.Exists("banner.bin"));

    std::filesystem::remove(m_storage.PathOf("savedata.bin"));
    EXPECT_EQ(Run(MC_CMD_SAVE_FILE).back(), Common::SS_ERROR); // the save file is created, the banner is not
    EXPECT_FALSE(m_storage.Exists("savedata.bin"));
    EXPECT_FALSE(m_storage.Exists("banner.bin"));
}

// A command sent while another's storage command is under way waits for
// that command to complete before it starts its own: the save still writes
// whole, then the repair rewrites the banner.
TEST_F(SaveSystemTest, ACommandThatCutsAnotherShortWaitsForItsStorageCommand)
{
    StoreGoodSave();
    Rebuild();
    m_system->SetCmd(MC_CMD_SAVE_FILE);
    for (int i = 0; i < 10 && m_system->m_iSaveState != Common::SS_SAVE; ++i)
        Frame();
    m_system->Update(); // the write's open is queued
    EXPECT_EQ(Run(MC_CMD_REPAIR_FILE).back(), Common::SS_IDLE);
    EXPECT_EQ(m_storage.Read("savedata.bin"), SaveFileBuilder::Build(ImageOf(*m_live)));
    EXPECT_EQ(m_storage.Read("banner.bin"), Banner());
}

// The state machine's answers to commands: an unknown hash only reports
// busy; an error holds until the next command; without a device the
// profile commands fail with their codes; a format opens the device and
// then waits in state 10.
TEST_F(SaveSystemTest, CommandsErrorsAndTheStatesTheyLeave)
{
    m_system->SetCmd(0x12345678u);
    EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusBusy);
    EXPECT_EQ(m_system->m_iSaveState, Common::SS_IDLE);
    Frame();
    EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusIdle);

    EXPECT_EQ(Run(MC_CMD_LOAD_FILE).back(), Common::SS_ERROR);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(m_system->m_iSaveState, Common::SS_ERROR);
    EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusError);
    m_system->SetCmd(0x12345678u); // the scripts have seen the error
    Frame();
    EXPECT_EQ(m_system->m_iSaveState, Common::SS_IDLE);
    EXPECT_EQ(m_system->m_uLastError, ERROR_STORAGE);

    struct Case {
        uint32_t command;
        uint32_t error;
    };
    m_system->m_bSaveDeviceSelected = false;
    for (const Case& c : {Case{MC_CMD_LOAD_FILE, ERROR_NO_DEVICE_LOAD}, Case{MC_CMD_SAVE_FILE, ERROR_NO_DEVICE},
                          Case{MC_CMD_CREATE_FILE, ERROR_NO_DEVICE}, Case{MC_CMD_DELETE_FILE, ERROR_NO_DEVICE},
                          Case{MC_CMD_REPAIR_FILE, ERROR_NO_DEVICE}, Case{MC_CMD_DROP_DEVICE, ERROR_DEVICE_DROPPED}}) {
        m_system->SetCmd(c.command);
        EXPECT_EQ(m_system->m_iSaveState, Common::SS_ERROR) << std::hex << c.command;
        EXPECT_EQ(m_system->m_uLastError, c.error) << std::hex << c.command;
    }
    m_system->m_bSaveDeviceSelected = true;

    StoreGoodSave();
    EXPECT_EQ(Run(MC_CMD_FORMAT_CARD).back(), Common::SS_FORMAT);
    Frame();
    EXPECT_EQ(m_system->m_iSaveState, Common::SS_FORMAT);
    EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusBusy);
}

// Soft reset is allowed exactly while idle or in error, and only once the
// first start-up is over; a switched-off system reports an error and runs
// no state.
TEST_F(SaveSystemTest, SoftResetIsAllowedWhileIdleOrInErrorAfterTheFirstStartUp)
{
    StoreGoodSave();
    m_system->m_bAllowSoftReset = false;
    Frame();
    EXPECT_FALSE(m_system->m_bAllowSoftReset); // the first start-up is under way
    m_system->m_bFirstStartup = false;
    Frame();
    EXPECT_TRUE(m_system->m_bAllowSoftReset);
    m_system->SetCmd(MC_CMD_LOAD_FILE);
    Frame();
    EXPECT_FALSE(m_system->m_bAllowSoftReset);
    m_system->m_bSaveGameSystemActive = false;
    Frame();
    EXPECT_EQ(m_system->m_uSystemStatus, Common::kStatusError);
    EXPECT_EQ(m_system->m_iSaveState, Common::SS_OPEN_DEVICE);
    EXPECT_FALSE(m_system->m_bAllowSoftReset); // unchanged while switched off
    m_system->m_bSaveGameSystemActive = true;
    EXPECT_EQ(Run(MC_CMD_DROP_DEVICE).back(), Common::SS_ERROR);
    Frame();
    EXPECT_TRUE(m_system->m_bAllowSoftReset);
}

// The storage states hold power-lock bit 0 from their first update, the
// banner check keeps it, and idle or the error state gives it back, also
// while the error waits for the scripts.
TEST_F(SaveSystemTest, TheStorageHoldsThePowerLockUntilIdleOrError)
{
    g_yResetLock = 0;
    Wii_SetPowerLock(ePowerLock_ErrorScreen, true); // another holder's bit stays
    struct Case {
        uint32_t command;
        bool storeSave;
        int32_t last;
    };
    for (const Case& c : {Case{MC_CMD_SAVE_FILE, false, Common::SS_IDLE}, Case{MC_CMD_LOAD_FILE, true, Common::SS_IDLE},
                          Case{MC_CMD_DELETE_FILE, true, Common::SS_IDLE}, Case{MC_CMD_REPAIR_FILE, true, Common::SS_IDLE},
                          Case{MC_CMD_LOAD_FILE, false, Common::SS_ERROR}}) {
        if (c.storeSave)
            StoreGoodSave();
        else
            std::filesystem::remove(m_storage.PathOf("savedata.bin"));
        m_system->SetCmd(c.command);
        EXPECT_FALSE(Wii_GetPowerLock(ePowerLock_SaveGame)) << std::hex << c.command;
        int busyFrames = 0;
        for (; busyFrames < 500 && m_system->m_uSystemStatus == Common::kStatusBusy; ++busyFrames) {
            Frame();
            if (m_system->m_uSystemStatus == Common::kStatusBusy) {
                EXPECT_TRUE(Wii_GetPowerLock(ePowerLock_SaveGame))
                    << std::hex << c.command << " state " << m_system->m_iSaveState;
            }
        }
        EXPECT_GT(busyFrames, 1) << std::hex << c.command;
        EXPECT_EQ(m_system->m_iSaveState, c.last) << std::hex << c.command;
        if (m_system->m_iSaveState == Common::SS_ERROR) {
            EXPECT_TRUE(m_system->m_bHandleError);
            Frame(); // the error holds for the scripts, unlocked
            EXPECT_EQ(m_system->m_iSaveState, Common::SS_ERROR);
        }
        EXPECT_FALSE(Wii_GetPowerLock(ePowerLock_SaveGame)) << std::hex << c.command;
        EXPECT_TRUE(Wii_GetPowerLock(ePowerLock_ErrorScreen));
    }
    g_yResetLock = 0;
}

// kartsave check lists every field the game's reader normalises on the way
// in, by name and stored byte, and none of a clean file.
// The checksums' sum of big-endian words, against one word at a time, over
// lengths that end inside a word and runs long enough to fill its lanes.
TEST(SaveChecksumTest, WholeBigEndianWordsAreAdded)
{
    Bytes bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + i / 251);
    const auto oneByOne = [&](uint32_t sum, uint32_t n) {
        for (uint32_t i = 0; i + 4 <= n; i += 4)
            sum += uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 | uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
        return sum;
    };
    for (uint32_t n : {0u, 3u, 4u, 7u, 8u, 12u, 2047u, 2048u, 2052u, 4100u, 5000u})
        EXPECT_EQ(AddSaveWords(17, bytes.data(), n), oneByOne(17, n)) << n;
    // Bytes of 0xFF fill every place's sum: n words of 0xFFFFFFFF add -n.
    const Bytes full(4 * 1000, 0xFF);
    EXPECT_EQ(AddSaveWords(0, full.data(), 4 * 1000), 0u - 1000u);
}

TEST(SaveFileCheckTest, ListsEachFieldTheReaderNormalises)
{
    std::string clean;
    EXPECT_TRUE(CheckSaveFile(SaveFileBuilder::Build(StoredImage()), clean)) << clean;
    EXPECT_EQ(clean.find("normalised"), std::string::npos) << clean;

    using Options = SaveImageBuilder::Options;
    constexpr uint32_t kSecondOptions = SaveImageBuilder::kOptionsAt + SaveImageBuilder::kOptionsSize;
    SaveImageBuilder builder;
    builder.DefaultOptions()
        .Text(SaveImageBuilder::ProfileAt(0), "STORED")
        .U32(kSecondOptions + Options::kMusicVolume, 200)
        .U8(kSecondOptions + Options::kCatchUp, 7)
        .U32(SaveImageBuilder::kCurrentProfileAt, 9)
        .Text(SaveImageBuilder::ProfileAt(2), std::string(20, 'N'));
    std::string report;
    EXPECT_TRUE(CheckSaveFile(SaveFileBuilder::Build(builder.Image()), report)) << report;
    for (const std::string& line : std::vector<std::string>{
             "normalised: m_OptionsData[1].m_AudioData.m_iMusicVolume at byte " + std::to_string(kSecondOptions + Options::kMusicVolume) +
              ": 200 is outside 0 to 100, read as 90\n",
          "normalised: m_OptionsData[1].m_RuleData.m_bCatchUpEnabled at byte " + std::to_string(kSecondOptions + Options::kCatchUp) +
              ": a bool stored as neither 0 nor 1, read as 1\n",
          std::string("normalised: m_uCurrentLicence at byte 1185072: 9 is outside 0 to 3, read as 0\n"),
          "normalised: m_Licence[2].m_LicenceName at byte " + std::to_string(SaveImageBuilder::ProfileAt(2)) +
              ": a text without its end, cut at its last byte\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << " in:\n" << report;
}

// With the disc's missions known, each record is named as the disc names
// its mission and its best score shown whole, as the game shows scores.
TEST(SaveFileCheckTest, NamesTheMissionsFromTheDiscAndShowsWholeScores)
{
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/Resource/MissionParams.dat", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ExcelData missions;
    missions.m_pBuffer = reinterpret_cast<char*>(bytes.data());
    missions.m_uBufferSize = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(missions.FixupData());
    SaveImageBuilder builder;
    const uint32_t sprint = SaveImageBuilder::ProfileAt(0) + SaveImageBuilder::Profile::kMissions + 16;
    builder.DefaultOptions().U32(sprint, Hash("mission_harbour_sprint")).U8(sprint + 4, 4).F32(sprint + 8, 338.75f);
    builder.U8(sprint + 12, MissionData::kUnlocked);
    const Bytes file = SaveFileBuilder::Build(builder.Image());

    std::string byHash;
    EXPECT_TRUE(CheckSaveFile(file, byHash)) << byHash;
    char line[64];
    std::snprintf(line, sizeof line, "  mission 0x%08x: rank C score 338 unlocked\n", Hash("mission_harbour_sprint"));
    EXPECT_NE(byHash.find(line), std::string::npos) << byHash;

    MissionPyramid::Setup(missions);
    std::string named;
    EXPECT_TRUE(CheckSaveFile(file, named)) << named;
    ExcelData none;
    MissionPyramid::Setup(none);
    EXPECT_NE(named.find("  mission \"Harbour Sprint\" (mission_harbour_sprint): rank C score 338 unlocked\n"),
              std::string::npos)
        << named;
    EXPECT_NE(named.find("normalised: m_Licence[0].m_MissionData[0].hMissionNameHash: held no mission; a new record "
                         "of mission_first_steps\n"),
              std::string::npos)
        << named;
}

} // namespace
