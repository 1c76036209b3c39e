/*
 * Runs a chain of checks over a save file and turns the outcome into report lines. Each check
 * relies on the one before it: the file size makes the header and data reads stay in range, the
 * header check comes before the data sum, and only data that sums correctly goes to the save
 * data's reader. The first failure adds its line and ends the check. The decoded data lands in one
 * static SaveData, from which the profile listings are then written, so two checks must not run at
 * the same time.
 */
#include "SaveFileCheck.h"

#include <cstdio>

#include "app/save/SaveFileHeader.h"
#include "app/save/SaveResults.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/LicenceStruct.h"
#include "progress/MissionPyramid.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"

namespace {

void Line(std::string& report, const char* format, auto... values)
{
    // A formatted line is cut at 255 characters. Text that may grow longer, such as the list of
    // achievements, is therefore appended to the report directly.
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    report += line;
    report += '\n';
}

SaveData s_data; // large: kept out of the stack

// A profile's totals and the achievements it holds.
void ReportProgress(std::string& report, const LicenceStruct& licence, const GameProgressDataStuct& progress)
{
    Line(report, "  miles %u (%u to spend), time played %u steps, games %u, races %u, missions %u", licence.m_iVexaMiles,
         licence.m_iVexaMilesCash, licence.m_iTimePlayed, licence.m_iGamesPlayed, licence.m_iRacesPlayed,
         licence.m_iMissionsPlayed);
    std::string held;
    for (uint32_t i = 0; i < GameProgressDataStuct::kAchievements; ++i)
        if (progress.bAchievementComplete[i] != 0)
            held += " " + std::to_string(i);
    report += "  achievements:" + (held.empty() ? std::string(" none") : held) + "\n";
}

// How a record names its mission: by the pyramid's names when the disc's
// pyramid is known, else by its hash.
std::string MissionNamed(uint32_t hash)
{
    // Searches by hashing each block's name, since a record keeps only the hash. With no blocks
    // the loop does not run and the hash itself is printed, as 0x and eight digits.
    for (uint32_t i = 0; i < MissionPyramid::GetNumBlocks(); ++i) {
        const PyramidBlock& block = *MissionPyramid::GetMission(i);
        if (Hash(block.szMissionName) == hash)
            return std::string("\"") + block.szDisplayName + "\" (" + block.szMissionName + ")";
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", hash);
    return text;
}

// A profile's mission records that hold a mission and have been played or
// may be: its mission, best grade and score (a whole number, as the game
// shows it), and whether it may be played; then how many more are locked
// and not played.
void ReportMissions(std::string& report, const LicenceStruct& licence)
{
    static constexpr const char* kGrades[] = {"AAA", "AA", "A", "B", "C", "D", "E", "none"};
    uint32_t untouched = 0;
    for (const MissionData& mission : licence.m_MissionData) {
        if (mission.hMissionNameHash == 0)
            continue;
        // A locked record without a rank is only counted, so a fresh profile gives one summary
        // line instead of a line per mission. A locked record that has a rank is still listed.
        if (!mission.bGetIsUnlocked() && mission.eBestRank == MissionData::kNoRank) {
            ++untouched;
            continue;
        }
        // The rank comes from the file, so it is compared with kNoRank before it is used as an
        // index. kGrades needs an entry for every rank up to and including kNoRank.
        const char* grade = mission.eBestRank <= MissionData::kNoRank ? kGrades[mission.eBestRank] : "?";
        Line(report, "  mission %s: rank %s score %u %s%s", MissionNamed(mission.hMissionNameHash).c_str(), grade,
             FloatToU32(mission.fBestScore), mission.bGetIsUnlocked() ? "unlocked" : "locked",
             mission.bGetIsJustUnlocked() ? ", just unlocked" : "");
    }
    if (untouched != 0)
        Line(report, "  %u more missions locked and not played", untouched);
}

} // namespace

bool CheckSaveFile(const std::vector<uint8_t>& file, std::string& report)
{
    const uint32_t fileSize = SaveFileSize(kSaveImageSize);
    if (file.size() != fileSize) {
        Line(report, "size: %zu bytes, a save file has %u", file.size(), fileSize);
        return false;
    }
    const uint8_t* header = file.data();
    switch (VerifySaveHeader(header, fileSize, kSaveImageSize, fileSize)) {
    case ERROR_HEADER_SIZE:
        Line(report, "header: %u bytes of data, a save has %u", LoadBE32(header + kSaveHeaderDataSize), kSaveImageSize);
        return false;
    case ERROR_HEADER_VERSION:
        Line(report, "header: version %u, the game reads %u", LoadBE32(header + kSaveHeaderVersion), kSaveFileVersion);
        return false;
    case ERROR_HEADER_CHECKSUM:
        Line(report, "header: checksum 0x%08x does not match the file", LoadBE32(header + kSaveHeaderChecksum));
        return false;
    default:
        break;
    }
    const uint8_t* data = header + kSaveHeaderSize;
    const uint32_t stored = LoadBE32(header + kSaveHeaderDataChecksum);
    // Summed apart from the header's checksum: a file whose header checksum was made again after a
    // data word changed gets this far and fails here.
    const uint32_t summed = AddSaveWords(0, data, kSaveImageSize);
    if (summed != stored) {
        Line(report, "data: checksum 0x%08x, the data sums to 0x%08x", stored, summed);
        return false;
    }
    Line(report, "header: version %u, %u bytes of data, both checksums match", kSaveFileVersion, kSaveImageSize);
    std::vector<std::string> normalised;
    if (!ReadSaveImage(data, kSaveImageSize, s_data, &normalised)) {
        report += "data: refused by the save data's reader\n";
        return false;
    }
    // Must come before the loop below, because it is handed the same list and what it notes there
    // is to be printed too.
    s_data.MatchMissionRecordsToPyramid(normalised);
    // What the game's reader had to change on the way in.
    for (const std::string& field : normalised)
        report += "normalised: " + field + "\n";
    Line(report, "current profile: %u", s_data.m_uCurrentLicence);
    for (uint32_t i = 0; i < SaveData::kLicences; ++i) {
        Line(report, "profile %u: \"%s\"", i, s_data.m_Licence[i].GetLicenceName());
        ReportProgress(report, s_data.m_Licence[i].m_LicenceData, s_data.m_GameProgressSaveData[i].m_GameProgressSaveData);
        ReportMissions(report, s_data.m_Licence[i].m_LicenceData);
    }
    return true;
}
