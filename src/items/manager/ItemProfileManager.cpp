/*
 * Turns the columns of a workbook into a linked list of heap-allocated profiles and answers
 * look-ups by walking it. Init goes through the sheets in the order of their names, fills one
 * profile per usable column and pushes it on the front, so the list runs from the last column read
 * to the first. The look-ups return pointers into that list, which are good until Shutdown frees
 * it. Where several profiles match, the list order and the sheet decide between them.
 */
#include "items/manager/ItemProfileManager.h"

#include <cstring>
#include <iterator>

#include "audio/al0/XoAL0_Hash.h"
#include "foundation/VornHash.h"
#include "resources/formats/ExcelData.h"

// Head of the list, which owns the profiles; null before Init and after Shutdown.
ItemProfile* ItemProfileManager::ms_pItemProfiles = nullptr;
// Kept outside Init's loops because it has to hold across sheets, not just within one.
bool ItemProfileManager::ms_bAddedEmptyProfile = false;

const char* const ItemProfileManager::kSheetNames[kNumSheets] = {
    "common",          "mission",           "pemberly_easy",   "pemberly_medium",   "pemberly_hard",
    "dicegarden_easy", "dicegarden_medium", "dicegarden_hard", "ironspire_easy",    "ironspire_medium",
    "ironspire_hard",  "gravemoor_easy",    "gravemoor_medium", "gravemoor_hard",   "grvm_arena",
    "sprayline_easy",  "sprayline_medium",  "sprayline_hard",  "cumbio_easy",       "cumbio_medium",
    "cumbio_hard",     "dunecove_arena",    "dunecove_easy",   "dunecove_medium",   "dunecove_hard",
    "obt_easy",        "obt_medium",        "obt_hard",        "orbitop_arena",
};

namespace {

// A keyword row: the value's name hash picks the entry; an unknown keyword
// changes nothing.
struct Keyword {
    const char* name;
    uint32_t value;
};

constexpr Keyword kTypes[] = {
    {"ignore", NAVOBJ_IGNORE},
    {"destructable_light", NAVOBJ_DESTRUCTABLE_LIGHT},
    {"pickup", NAVOBJ_PICKUP},
    {"zipper", NAVOBJ_ZIPPER},
    {"vehicle_traffic", NAVOBJ_VEHICLE_TRAFFIC},
    {"vehicle_racer", NAVOBJ_VEHICLE_RACER},
    {"weapon", NAVOBJ_WEAPON},
    {"destructable_medium", NAVOBJ_DESTRUCTABLE_MEDIUM},
    {"destructable_heavy", NAVOBJ_DESTRUCTABLE_HEAVY},
    {"solid_object", NAVOBJ_SOLID_OBJECT},
};
constexpr Keyword kThreats[] = {
    {"negative", NAVOBJ_THREAT_NEGATIVE}, {"neutral", NAVOBJ_THREAT_NEUTRAL}, {"positive", NAVOBJ_THREAT_POSITIVE}};
constexpr Keyword kPriorities[] = {
    {"low", NAVOBJ_PRIORITY_LOW}, {"medium", NAVOBJ_PRIORITY_MEDIUM}, {"high", NAVOBJ_PRIORITY_HIGH}};
constexpr Keyword kProjections[] = {{"none", NAVOBJ_PROJECTION_NONE},
                                    {"linear", NAVOBJ_PROJECTION_LINEAR},
                                    {"racing_line", NAVOBJ_PROJECTION_RACING_LINE},
                                    {"animation", NAVOBJ_PROJECTION_ANIMATION}};

// Compares hashes instead of text, and the first row that matches wins. `value` is written on a
// match alone, so the caller's starting value serves as the default.
bool LookUp(const Keyword* keywords, size_t count, const char* text, uint32_t* value)
{
    const uint32_t hash = Hash(text);
    for (size_t i = 0; i < count; ++i)
        if (Hash(keywords[i].name) == hash) {
            *value = keywords[i].value;
            return true;
        }
    return false;
}

// Copies at most size - 1 characters and always ends the copy.
template <size_t N>
void CopyName(char (&to)[N], const char* from)
{
    // strncpy leaves the copy open when the source has N - 1 characters or more, hence the
    // explicit end. A 20-character name going into the 16-byte audio field keeps its first 15.
    std::strncpy(to, from, N - 1);
    to[N - 1] = '\0';
}

void ReadRows(const Column& column, ItemProfile& profile)
{
    NavObjectInfo& info = profile.m_NavObjectInfo;
    profile.m_bHasNavTracker = column.GetInt("HasNavTracker", 0) != 0;
    profile.m_uiNavTrackerCollisionObjectName = Hash(column.GetString("NavTrackerCollisionObjectName", ""));
    // Starts from the type the profile already has, so an empty or unknown keyword keeps that
    // type.
    uint32_t type = info.m_eType;
    if (LookUp(kTypes, std::size(kTypes), column.GetString("NavObjectType", ""), &type))
        info.m_eType = static_cast<eNavObjectType>(type);
    info.m_fRadius = column.GetFloat("NavObjectRadius", 0.0f);
    info.m_fIgnoreBehindDist = column.GetFloat("NavObjectIgnoreRangeMin", 0.0f);
    info.m_fIgnoreAheadDist = column.GetFloat("NavObjectIgnoreRangeMax", 0.0f);
    info.m_fSearchBias = column.GetFloat("NavObjectSearchBias", 0.0f);
    // Cleared first because the three rows below are merged in with OR.
    info.m_uiFlags = 0;
    const struct {
        const char* row;
        const Keyword* keywords;
        size_t count;
    } kFlagRows[] = {{"NavObjectThreat", kThreats, std::size(kThreats)},
                     {"NavObjectPriority", kPriorities, std::size(kPriorities)},
                     {"NavObjectProjection", kProjections, std::size(kProjections)}};
    // Each row adds the bits of one keyword: "positive", "high" and "linear" give the OR of those
    // three constants. A row with an unknown keyword adds nothing and does not disturb the others.
    for (const auto& row : kFlagRows) {
        uint32_t bits = 0;
        if (LookUp(row.keywords, row.count, column.GetString(row.row, ""), &bits))
            info.m_uiFlags |= bits;
    }
    info.m_bUseItemPosition = column.GetInt("NavObjectUseItemPosition", 0) != 0;
    info.m_fActiveRange = column.GetFloat("NavObjectActiveRange", 0.0f);
    info.m_fIgnoreChance = column.GetFloat("NavObjectIgnoreChance", 0.0f);
    CopyName(profile.m_AudioItemName, column.GetString("AudioItemName", ""));
    // Hashed from the stored copy, so the hash fits the name even after it has been cut. This is
    // the audio library's hash, not the Hash used for model and sheet names.
    profile.m_AudioItemNameHash = XoAL0_Hash_String(profile.m_AudioItemName);
    profile.m_AudioPoolQty = static_cast<uint32_t>(column.GetInt("AudioPoolQty", 0));
    // The struct starts this and the next three flags as true, but they are overwritten here with
    // 0 as the fallback passed in, so the struct's defaults do not outlast the reading.
    profile.m_bDestroysWeapons = column.GetUint("DestroysWeapons", 0) != 0;
    profile.m_bTakesDamageFromWeapons = column.GetUint("TakesDamageFromWeapons", 0) != 0;
    profile.m_bDestroysShields = column.GetUint("DestroysShields", 0) != 0;
    profile.m_bTakesDamageFromShields = column.GetUint("TakesDamageFromShields", 0) != 0;
    profile.m_bTargetedByRockets = column.GetUint("TargetedByRockets", 0) != 0;
}

} // namespace

void ItemProfileManager::Init(const ExcelData& workbook)
{
    for (const char* sheetName : kSheetNames) {
        const uint32_t sheetHash = Hash(sheetName);
        const Worksheet* sheet = workbook.GetWorksheet(sheetHash);
        // A workbook need not have each sheet; a missing one adds no profiles.
        if (sheet == nullptr)
            continue;
        for (uint32_t c = 0; c < sheet->num_columns; ++c) {
            const Column* column = sheet->Columns()[c].get();
            if (column == nullptr || column->num_values == 0 || column->name[0] == '\0')
                continue;
            // The first "Empty" column met gives the profile, so it carries the hash of the
            // earliest sheet in the name order that has one.
            if (std::strcmp(column->name, "Empty") == 0) {
                if (ms_bAddedEmptyProfile)
                    continue;
                ms_bAddedEmptyProfile = true;
            }
            auto* profile = new ItemProfile;
            // Pushing on the front makes later columns come first in a walk, and Find depends on
            // that order when it picks between matches.
            profile->m_pNext = ms_pItemProfiles;
            ms_pItemProfiles = profile;
            CopyName(profile->m_szModelTreeName, column->name);
            // Taken from the stored name, so both FindProfile forms work from the same, possibly
            // shortened, text.
            profile->m_uiModelTreeNameHash = Hash(profile->m_szModelTreeName);
            profile->m_uiSheet = sheetHash;
            ReadRows(*column, *profile);
        }
    }
}

void ItemProfileManager::Shutdown()
{
    while (ms_pItemProfiles != nullptr) {
        // The link is read before its node is deleted. The cast from the base type holds because
        // Init puts nothing but ItemProfile objects in the list.
        ItemProfile* next = static_cast<ItemProfile*>(ms_pItemProfiles->m_pNext);
        delete ms_pItemProfiles;
        ms_pItemProfiles = next;
    }
    // Without this, a later Init would skip "Empty" altogether.
    ms_bAddedEmptyProfile = false;
}

// One walk settles the order of preference. A match on a fitting track sheet returns at once,
// while matches on "common" and "mission" are remembered in case none turns up. With level
// "cumbio_easy" and a model on "common", "mission" and "orbitop_arena", the last is passed over
// and the "mission" profile is returned.
template <typename Matches>
ItemProfile* ItemProfileManager::Find(uint32_t uiLevelHash, Matches matches)
{
    static const uint32_t kCommon = Hash("common");
    static const uint32_t kMission = Hash("mission");
    ItemProfile* common = nullptr;
    ItemProfile* mission = nullptr;
    for (ItemProfile_Base* p = ms_pItemProfiles; p != nullptr; p = p->m_pNext) {
        auto* profile = static_cast<ItemProfile*>(p);
        if (!matches(*profile))
            continue;
        // Later matches overwrite earlier ones, so of two equal names on "common" the column read
        // first wins. On a track sheet it is the column read last.
        if (profile->m_uiSheet == kCommon)
            common = profile;
        else if (profile->m_uiSheet == kMission)
            mission = profile;
        else if (uiLevelHash == 0 || uiLevelHash == profile->m_uiSheet)
            return profile;
    }
    return mission != nullptr ? mission : common;
}

// The argument is the model tree name itself, despite what it is called, and is compared as text.
ItemProfile* ItemProfileManager::FindProfile(const char* szModelTreeNameHash, uint32_t uiLevelHash)
{
    if (szModelTreeNameHash == nullptr)
        return nullptr;
    return Find(uiLevelHash, [szModelTreeNameHash](const ItemProfile& profile) {
        return std::strcmp(profile.m_szModelTreeName, szModelTreeNameHash) == 0;
    });
}

ItemProfile* ItemProfileManager::FindProfile(uint32_t uiModelTreeNameHash, uint32_t uiLevelHash)
{
    return Find(uiLevelHash, [uiModelTreeNameHash](const ItemProfile& profile) {
        return profile.m_uiModelTreeNameHash == uiModelTreeNameHash;
    });
}

// Steps through one sheet's profiles: pass null first, then each result in turn, until null comes
// back. The sheet must match exactly, with no falling back to "mission" or "common".
ItemProfile* ItemProfileManager::GetNextProfileTrack(ItemProfile* start, uint32_t sheet)
{
    for (ItemProfile_Base* p = start != nullptr ? start->m_pNext : ms_pItemProfiles; p != nullptr; p = p->m_pNext)
        if (p->m_uiSheet == sheet)
            return static_cast<ItemProfile*>(p);
    return nullptr;
}
