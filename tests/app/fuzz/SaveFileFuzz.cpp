// Feeds save files to the save system's load, on a storage in a temporary
// directory. An input is a flags byte and patches (3-byte big-endian offset,
// 1-byte length, the bytes) laid over a good save file: flag bit 0 makes
// both checksums agree again after the patches, bit 1 drops the last byte,
// bit 2 adds one. The load must end idle or in its error state, never write
// the file, accept only a file whose header and sums hold, and a file it
// accepts must pass the save data's reader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../TempDirectory.h"
#include "SaveFileBuilder.h"
#include "SaveImageBuilder.h"
#include "app/save/SaveBanner.h"
#include "app/save/SaveFileHeader.h"
#include "app/save/SaveGameFileSystem.h"
#include "foundation/DebugTTY.h"
#include "platform/host/HostPoll.h"
#include "platform/nand/NAND.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string s_home;
SaveData s_live;
SaveData s_loaded;

uint32_t Word(const std::vector<uint8_t>& file, uint32_t at) { return SaveFileBuilder::ReadU32(file, at); }

void WriteFile(const std::string& name, const uint8_t* bytes, size_t size)
{
    std::ofstream(s_home + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes),
                                                                static_cast<std::streamsize>(size));
}

// In one read: a byte at a time through a stream iterator, whose every
// comparison reports coverage, took most of each run.
std::vector<uint8_t> ReadFile(const std::string& name)
{
    std::ifstream in(s_home + "/" + name, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    const std::string root = kart_test::MakeTempDirectory("kart-save-fuzz");
    Check(host_nand::SetRoot(root.c_str()) && NANDInit() == kNANDResultOk);
    char home[kNANDMaxPath];
    NANDGetHomeDir(home);
    s_home = root + home;
    WriteFile("banner.bin", FillSaveBannerComments(), g_dwSaveDataBannerSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    constexpr uint32_t kFile = SaveFileBuilder::kFileSize;
    constexpr uint32_t kDataEnd = SaveFileBuilder::kHeaderSize + SaveFileBuilder::kDataSize;
    static const std::vector<uint8_t> base =
        SaveFileBuilder::Build(SaveImageBuilder().DefaultOptions().Text(SaveImageBuilder::ProfileAt(0), "FUZZ").Image());
    std::vector<uint8_t> file = base;
    for (size_t at = 1; at + 4 <= size;) {
        const uint32_t offset = (uint32_t{data[at]} << 16 | uint32_t{data[at + 1]} << 8 | data[at + 2]) % kFile;
        const size_t length = data[at + 3];
        at += 4;
        for (size_t i = 0; i < length && at < size && offset + i < kFile; ++i, ++at)
            file[offset + i] = data[at];
    }
    if ((data[0] & 1u) != 0)
        SaveFileBuilder::FixSums(file);
    if ((data[0] & 2u) != 0)
        file.pop_back();
    if ((data[0] & 4u) != 0)
        file.push_back(data[0]);
    WriteFile("savedata.bin", file.data(), file.size());

    auto system = std::make_unique<SaveGameFileSystem>(kSaveImageSize);
    system->AllocateSaveData(0, kSaveFileGranularity);
    system->m_pSaveData->pSourceData = &s_live;
    system->SetCmd(MC_CMD_LOAD_FILE);
    for (int i = 0; i < 200 && system->m_uSystemStatus == SaveGameFileSystemCommon::kStatusBusy; ++i) {
        system->Update();
        host_poll::RunAll();
    }
    const int32_t state = system->m_iSaveState;
    Check(state == SaveGameFileSystemCommon::SS_IDLE || state == SaveGameFileSystemCommon::SS_ERROR);
    Check(ReadFile("savedata.bin") == file);
    const bool sound = file.size() == kFile && Word(file, 4) == SaveFileBuilder::kVersion &&
                       Word(file, 12) == SaveFileBuilder::kDataSize && Word(file, 0) == SaveFileBuilder::Sum(file, 4, kDataEnd) &&
                       Word(file, 8) == SaveFileBuilder::Sum(file, SaveFileBuilder::kHeaderSize, kDataEnd);
    Check((state == SaveGameFileSystemCommon::SS_IDLE) == sound);
    if (sound) {
        Check(ReadSaveImage(system->m_pSaveData->pData, kSaveImageSize, s_loaded));
    } else {
        // A save file of its size that a newer version wrote is said as such.
        const bool newer = file.size() == kFile && Word(file, 4) > SaveFileBuilder::kVersion;
        Check(system->m_uLastError == (newer ? ERROR_HEADER_VERSION : ERROR_CORRUPT));
    }
    return 0;
}
