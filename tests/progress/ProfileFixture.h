#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProgressTables.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "resources/setup/SetupManager.h"

// A shop, drivers, tracks, grand prix and missions in the shapes the
// profile reads (one column per record), and a profile built from them.
// ann, bob: regular drivers (cat is sold on another console only, dan not
// at all); rex: a bonus driver. oval: a regular track (hill is not sold);
// pit: an arena. cup_b, cup_c: the grand prix (cup_c open). m1 (open), m2:
// the missions; Spare is not a mission.
namespace profile_tables {

inline const char* const kShop = R"(
name,          ann:hash, bob:hash, cat:hash, rex:hash, oval:hash, tune1:hash, tune2:hash, pic:hash, film:hash
ItemType,      Driver,   Driver,   Driver,   Driver,   Track,     Music,      Music,      Image,    Movie
UnlockID,      ann,      bob,      cat,      rex,      oval,      tune1,      tune2,      pic,      film
Unlocked:int,  1,        0,        1,        0,        1,         1,          0,          0,        1
Platform,      All,      Wii,      PS3,      All,      All,       All,        All,        All,      All
)";
inline const char* const kRacers = R"(
name,             Rex:string, Ann:string, Bob:string, Cat:string, Dan:string
HashName,         rex,        ann,        bob,        cat,        dan
Unlocked:int,     0,          1,          0,          1,          1
BonusDriver:int,  1,          0,          0,          0,          0
)";
inline const char* const kEasy = R"(
name,          oval:string, hill:string
Name,          oval,        hill
Unlocked:int,  1,           1
)";
inline const char* const kArenas = R"(
name,          pit:string
Name,          pit
Unlocked:int,  0
)";
inline const char* const kGrandPrix = R"(
name,                A:string, B:string, C:string
Name,                cup_a,    cup_b,    cup_c
UserSelectable:int,  0,        1,        1
bUnlocked:int,       1,        0,        1
)";
inline const char* const kMissions = R"(
name,               M1:string, Spare:string, M2:string
IsRealMission:int,  1,         0,            1
MissionName,        "One",     "Spare",      "Two"
MissionHash,        m1,        spare,        m2
Unlocked:int,       1,         1,            0
)";

using Sheets = std::vector<std::pair<std::string, std::string>>;

} // namespace profile_tables

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest()
    {
        Licence::ResetSharedCounts();
        MissionPyramid::Setup(SetupManager::GetMissionParams());
        m_licence->InitialiseLicence();
    }
    ~ProfileTest() override
    {
        ExcelData none;
        MissionPyramid::Setup(none);
        Licence::ResetSharedCounts();
    }

    LicenceStruct& Data() { return m_licence->m_LicenceData; }

    std::optional<TestTable> m_shop{std::in_place, SetupManager::GetShoppingList(),
                                    profile_tables::Sheets{{"Sheet1", profile_tables::kShop}}};
    std::optional<TestTable> m_racers{std::in_place, SetupManager::GetRacerParams(),
                                      profile_tables::Sheets{{"Settings", profile_tables::kRacers}}};
    TestTable m_tracks{SetupManager::GetTrackParams(),
                       {{"Easy", profile_tables::kEasy}, {"Arenas", profile_tables::kArenas}}};
    TestTable m_missions{SetupManager::GetMissionParams(),
                         {{"TournamentParams", profile_tables::kGrandPrix}, {"MissionParams", profile_tables::kMissions}}};
    std::unique_ptr<Licence> m_licence = std::make_unique<Licence>();
};
