// Feeds arbitrary save images to the save-image reader. The first byte picks
// the form: odd bytes read the rest as an image of its own size, which must
// be refused and change nothing; even bytes read the rest as patches
// (3-byte big-endian offset, 1-byte length, the bytes) laid over a valid
// image with default options. A read image must hold only checked values,
// and writing it and reading it again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SaveImageBuilder.h"
#include "foundation/DebugTTY.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

SaveData s_read;
SaveData s_again;

void CheckValues(const SaveData& data)
{
    Check(data.m_uCurrentLicence < SaveData::kLicences);
    for (const Licence& licence : data.m_Licence) {
        const LicenceStruct& d = licence.m_LicenceData;
        Check(std::memchr(d.m_LicenceName, 0, sizeof d.m_LicenceName) != nullptr);
        for (const MissionData& mission : d.m_MissionData)
            Check(mission.eBestRank <= MissionData::kNoRank);
    }
    for (const SaveOptionsData& options : data.m_OptionsData) {
        Check(SaveRuleData::kRacers.Holds(options.m_RuleData.m_iNumRacers));
        Check(SaveRuleData::kLaps.Holds(options.m_RuleData.m_iNumLaps));
        Check(options.m_RuleData.m_eDifficulty >= eDL_Easy && options.m_RuleData.m_eDifficulty <= eDL_Hard);
        Check(options.m_RuleData.m_eItemTypes >= eIT_Off && options.m_RuleData.m_eItemTypes <= eIT_ALL);
        for (const int32_t volume : {options.m_AudioData.m_iMusicVolume, options.m_AudioData.m_iEffectsVolume,
                                     options.m_AudioData.m_iSpeechVolume, options.m_DisplayData.m_iBrightness})
            Check(volume >= 0 && volume <= 100);
    }
    for (const GameProgressSaveData& progress : data.m_GameProgressSaveData)
        for (const int8_t awarded : progress.m_GameProgressSaveData.bAchievementComplete)
            Check(awarded == 0 || awarded == 1);
    for (const GhostSaveDataStruct& ghost : data.m_GhostSaveData.m_GhostSaveData)
        Check(ghost.m_uiCompressedSize <= GhostSaveDataStruct::kClipBytes);
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    if ((data[0] & 1u) != 0) {
        std::vector<uint8_t> image(data + 1, data + size);
        s_read.m_uCurrentLicence = 2;
        Check(!ReadSaveImage(image.data(), static_cast<uint32_t>(image.size()), s_read) ||
              image.size() == kSaveImageSize);
        Check(image.size() == kSaveImageSize || s_read.m_uCurrentLicence == 2);
        return 0;
    }
    static const std::vector<uint8_t> base = SaveImageBuilder().DefaultOptions().Image();
    static std::vector<uint8_t> image;
    image = base;
    for (size_t at = 1; at + 4 <= size;) {
        const uint32_t offset = (uint32_t{data[at]} << 16 | uint32_t{data[at + 1]} << 8 | data[at + 2]) % kSaveImageSize;
        const size_t length = data[at + 3];
        at += 4;
        for (size_t i = 0; i < length && at < size && offset + i < kSaveImageSize; ++i, ++at)
            image[offset + i] = data[at];
    }
    Check(ReadSaveImage(image.data(), kSaveImageSize, s_read));
    CheckValues(s_read);
    static std::vector<uint8_t> once(kSaveImageSize), twice(kSaveImageSize);
    WriteSaveImage(s_read, once.data());
    Check(ReadSaveImage(once.data(), kSaveImageSize, s_again));
    WriteSaveImage(s_again, twice.data());
    Check(once == twice);
    return 0;
}
