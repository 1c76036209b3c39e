// A loaded profile's mission records put back in the pyramid's order.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "foundation/VornHash.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"

namespace {

// The mission a record's hash names: its pyramid name, or the hash.
std::string MissionNamed(uint32_t hash)
{
    if (hash == 0)
        return "no mission";
    for (uint32_t i = 0; i < MissionPyramid::GetNumBlocks(); ++i)
        if (Hash(MissionPyramid::GetMissionName(i)) == hash)
            return MissionPyramid::GetMissionName(i);
    char text[48];
    std::snprintf(text, sizeof text, "0x%08x, none of the disc's missions", hash);
    return text;
}

} // namespace

void Licence::MatchMissionRecordsToPyramid(const char* name, std::vector<std::string>& lines)
{
    if (MissionPyramid::GetNumBlocks() == 0)
        return;
    MissionData (&records)[LicenceStruct::kMissions] = m_LicenceData.m_MissionData;
    MissionData stored[LicenceStruct::kMissions];
    std::copy(std::begin(records), std::end(records), stored);
    // A record serves one place: a second record of a mission is dropped.
    bool used[LicenceStruct::kMissions] = {};
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i) {
        const MissionData fresh = NewMissionRecord(i);
        const uint32_t hash = fresh.hMissionNameHash;
        if (stored[i].hMissionNameHash == hash && !used[i]) {
            used[i] = true;
            continue;
        }
        uint32_t from = LicenceStruct::kMissions;
        for (uint32_t j = 0; hash != 0 && j < LicenceStruct::kMissions && from == LicenceStruct::kMissions; ++j)
            if (!used[j] && stored[j].hMissionNameHash == hash)
                from = j;
        // A record of no mission past the pyramid is left as it is.
        if (hash == 0 && stored[i].hMissionNameHash == 0)
            continue;
        std::string change;
        if (hash == 0) {
            records[i] = fresh;
            change = "past the disc's missions: cleared";
        } else if (from != LicenceStruct::kMissions) {
            used[from] = true;
            records[i] = stored[from];
            change = "the record of " + MissionNamed(hash) + " moved here from " + std::to_string(from);
        } else {
            records[i] = fresh;
            change = "a new record of " + MissionNamed(hash);
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s.m_MissionData[%u].hMissionNameHash: held %s; %s", name, i,
                      MissionNamed(stored[i].hMissionNameHash).c_str(), change.c_str());
        lines.emplace_back(line);
    }
    // A mission the disc opens from the start is open, whatever a save made
    // before the disc opened it holds.
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i) {
        MissionData& record = records[i];
        if (record.hMissionNameHash == 0 || record.bGetIsUnlocked() || !NewMissionRecord(i).bGetIsUnlocked())
            continue;
        record.UnlockRule(true, true);
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s.m_MissionData[%u].uUnlockFlags: %s was locked, which the disc opens from the start; "
                      "unlocked",
                      name, i, MissionNamed(record.hMissionNameHash).c_str());
        lines.emplace_back(line);
    }
}
