/*
 * Turns the sheets of the AI profile table into singly linked lists, one per kind of profile, and
 * searches them by name hash or position. Init empties the lists, then LoadSheet allocates a
 * profile for each usable column, links it and hands it to that sheet's reader. Most readers copy
 * plain values; those for game styles and levels also turn names in cells into pointers to
 * profiles loaded earlier. The lists own their profiles, so a pointer taken from them is dead once
 * Clear or another Init has run.
 */
#include "control/ai/AIProfileManager.h"

#include <cstdio>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/DebugChannels.h"
#include "resources/formats/ExcelData.h"

// List heads, null while a list is empty. Clear and Init replace them but leave the speed scaler
// below as it is.
AIProfile_Behaviour* AIProfileManager::ms_pBehaviors = nullptr;
AIProfile_General* AIProfileManager::ms_pGeneral = nullptr;
AIProfile_Aggression* AIProfileManager::ms_pAggression = nullptr;
AIProfile_Handling* AIProfileManager::ms_pHandling = nullptr;
AIProfile_Performance* AIProfileManager::ms_pPerformance = nullptr;
AIProfile_GameStyle* AIProfileManager::ms_pGameStyles = nullptr;
AIProfile_Levels* AIProfileManager::ms_pLevels = nullptr;
float AIProfileManager::ms_fGlobalTargetSpeedScaler = 1.0f;

namespace {

// Problems with the table are reported where the other tuning tables'
// problems are.
constexpr uint32_t kChannel = tty::kSystem;

// Declared without a body, so a field type with no specialisation fails to link instead of being
// read wrongly.
template <class T>
T ReadCell(const Column& column, const char* row);
template <>
float ReadCell<float>(const Column& column, const char* row)
{
    return column.GetFloat(row, 0.0f);
}
template <>
int32_t ReadCell<int32_t>(const Column& column, const char* row)
{
    return column.GetInt(row, 0);
}
template <>
bool ReadCell<bool>(const Column& column, const char* row)
{
    return column.GetInt(row, 0) != 0;
}

// One name gives both the member and the row key: X(float, f, Side) reads row "Side" into
// p.m_fSide. Functions that use it must therefore call their parameters `p` and `column`.
#define KART_AI_READ_FIELD(type, prefix, name) p.m_##prefix##name = ReadCell<type>(column, #name);

// The row key `format` filled with `n`.
struct RowKey {
    // snprintf cuts the key to the buffer and always ends it. A temporary RowKey lives until the
    // end of the full expression, so its text may be passed straight into a call but not kept.
    RowKey(const char* format, int n) { std::snprintf(text, sizeof text, format, n); }
    char text[48];
};

void ReadBehaviour(AIProfile_Behaviour& p, const Column& column)
{
    KART_AI_BEHAVIOUR_FIELDS(KART_AI_READ_FIELD)
    for (int k = 0; k < AIProfile_Behaviour::kTargetOffsetLevels; ++k) {
        p.m_afTargetOffsetGood[k] = column.GetFloat(RowKey("TargetOffsetGood%d", k).text, 0.0f);
        p.m_afTargetOffsetBad[k] = column.GetFloat(RowKey("TargetOffsetBad%d", k).text, 0.0f);
    }
    KART_AI_BEHAVIOUR_ELIM_FIELDS(KART_AI_READ_FIELD)
}

void ReadGeneral(AIProfile_General& p, const Column& column) { KART_AI_GENERAL_FIELDS(KART_AI_READ_FIELD) }

void ReadAggression(AIProfile_Aggression& p, const Column& column) { KART_AI_AGGRESSION_FIELDS(KART_AI_READ_FIELD) }

void ReadHandling(AIProfile_Handling& p, const Column& column)
{
    KART_AI_HANDLING_FIELDS(KART_AI_READ_FIELD)
    p.m_fDriftSteeringScaleFactor = column.GetFloat("DriftSteeringScaleFacter", 0.0f);
    KART_AI_HANDLING_DRIFT_FIELDS(KART_AI_READ_FIELD)
}

void ReadPerformance(AIProfile_Performance& p, const Column& column) { KART_AI_PERFORMANCE_FIELDS(KART_AI_READ_FIELD) }

#undef KART_AI_READ_FIELD

// The profile of `head`'s kind named by the text in row `row`; null when the
// row is missing or no profile has that name.
template <class T>
T* Reference(T* head, const Column& column, const char* row)
{
    // The search covers only what `head` holds at this moment, so the list referred to must be
    // loaded before the sheet that refers to it. The result is borrowed from that list, not owned.
    return AIProfileManager::Find(head, Hash(column.GetString(row, "")));
}

void ReadGameStyle(AIProfile_GameStyle& p, const Column& column)
{
    using M = AIProfileManager;
    p.m_pPerformance = Reference(M::ms_pPerformance, column, "PerformanceMonitor");
    // Row keys count from 1 and the arrays from 0, so "BehaviourPos1" fills element 0 and
    // "BehaviourPos8" element 7.
    for (int n = 1; n <= AIProfile_GameStyle::kPositions; ++n) {
        const int k = n - 1;
        p.m_aBehaviour[k] = Reference(M::ms_pBehaviors, column, RowKey("BehaviourPos%d", n).text);
        p.m_aAggression[k] = Reference(M::ms_pAggression, column, RowKey("AggressionPos%d", n).text);
        p.m_aRivalBehaviour[k] = Reference(M::ms_pBehaviors, column, RowKey("RivalBehaviourPos%d", n).text);
        p.m_aRivalAggression[k] = Reference(M::ms_pAggression, column, RowKey("RivalAggressionPos%d", n).text);
        p.m_aGPLeadersBehaviour[k] = Reference(M::ms_pBehaviors, column, RowKey("GPBehaviourPos%d", n).text);
        p.m_aGPLeadersAggression[k] = Reference(M::ms_pAggression, column, RowKey("GPAggressionPos%d", n).text);
    }
    p.m_fPhotoFinishChance = column.GetFloat("PhotoFinishChance", 0.0f);
    p.m_fPhotoFinishRaceDist = column.GetFloat("PhotoFinishRaceDist", 0.0f);
    p.m_fPhotoFinishRaceRange = column.GetFloat("PhotoFinishRaceRange", 0.0f);
    p.m_pPhotoFinishBehaviour = Reference(M::ms_pBehaviors, column, "PhotoFinishBehaviour");
    p.m_pPhotoFinishAggression = Reference(M::ms_pAggression, column, "PhotoFinishAggression");
}

void ReadLevels(AIProfile_Levels& p, const Column& column)
{
    // Needs the game styles already loaded, which is why this sheet is read last.
    p.m_pGameStyle = Reference(AIProfileManager::ms_pGameStyles, column, "GameStyle");
    p.m_bUseGravitySettings = column.GetInt("UseGravitySettings", 0) != 0;
    p.m_fGravityNormalScale = column.GetFloat("GravityNormalScale", 0.0f);
    p.m_fGravityDoubleScale = column.GetFloat("GravityDoubleScale", 0.0f);
    p.m_fDezoZerTimeMin = column.GetFloat("DezoZerTimeMin", 0.0f);
    p.m_fDezoZerTimeMax = column.GetFloat("DezoZerTimeMax", 0.0f);
    p.m_fNoSteeringTimeMin = column.GetFloat("NoSteeringTimeMin", 0.0f);
    p.m_fNoSteeringTimeMax = column.GetFloat("NoSteeringTimeMax", 0.0f);
}

// The column's name, cut to what the record holds.
void CopyName(AIProfile_Base& p, const Column& column)
{
    // Leaves one byte for the terminator: of a 40-character name, 31 characters are kept.
    constexpr size_t kMax = AIProfile_Base::kNameLength - 1;
    // The length is bounded by the array, so a column name that fills it without a terminator is
    // not read past its end. The precisions in the message below keep to the same bound.
    const size_t length = strnlen(column.name, sizeof column.name);
    if (length > kMax)
        DebugTTYPrint(kChannel, "AIProfileManager: profile name \"%.*s\" is longer than %u characters; kept as \"%.*s\"\n",
                      static_cast<int>(length), column.name, static_cast<unsigned>(kMax), static_cast<int>(kMax),
                      column.name);
    const size_t kept = length < kMax ? length : kMax;
    std::memcpy(p.m_szName, column.name, kept);
    p.m_szName[kept] = '\0';
}

// One profile of kind T per named column of sheet `name`, each put at the
// head of `head`'s list. False when the table has no such sheet.
template <class T>
bool LoadSheet(const ExcelData& table, const char* name, T*& head, void (*read)(T&, const Column&))
{
    const Worksheet* sheet = table.GetWorksheet(name);
    if (sheet == nullptr) {
        DebugTTYPrint(kChannel, "AIProfileManager: the AI profile table has no sheet \"%s\"; it and the sheets after it are not loaded\n",
                      name);
        return false;
    }
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        const Column* column = sheet->Columns()[i];
        // A zero hash marks a column without a name, which no lookup could ask for.
        if (column == nullptr || column->hash_name == 0)
            continue;
        T* profile = new T;
        // The hash comes from the column and not from the stored name, so cutting a long name does
        // not affect lookups.
        profile->m_uiNameHash = column->hash_name;
        // Putting each profile at the head reverses the sheet: columns A, B, C become the list C,
        // B, A. When two columns share a hash, a search from the head therefore finds the later
        // one.
        profile->m_pNext = head;
        head = profile;
        CopyName(*profile, *column);
        read(*profile, *column);
    }
    return true;
}

template <class T>
void FreeList(T*& head)
{
    while (head != nullptr) {
        // The link is read before its owner is deleted. AIProfile_Base has no virtual destructor,
        // so each profile must be deleted as its real type T, and a list must never mix kinds.
        T* next = static_cast<T*>(head->m_pNext);
        delete head;
        head = next;
    }
}

// A default a controller starts with; without it the controller takes the
// first profile of the kind.
void ReportMissing(AIProfile_Base* head, const char* kind, const char* name)
{
    // Only reports; nothing is added to the list. An empty list is reported too, for instance when
    // its sheet was never reached.
    if (AIProfileManager::FindByHash(head, Hash(name)) == nullptr)
        DebugTTYPrint(kChannel, "AIProfileManager: no %s profile \"%s\"; controllers take the first %s profile instead\n",
                      kind, name, kind);
}

} // namespace

bool AIProfileManager::Init(const ExcelData& table)
{
    // Makes a repeated call start from empty lists instead of adding to the old ones.
    Clear();
    // Later sheets name profiles of the earlier ones, so the order matters.
    const bool complete =
        LoadSheet(table, "Behaviours", ms_pBehaviors, ReadBehaviour) &&
        LoadSheet(table, "General", ms_pGeneral, ReadGeneral) &&
        LoadSheet(table, "Aggression", ms_pAggression, ReadAggression) &&
        LoadSheet(table, "Handling", ms_pHandling, ReadHandling) &&
        LoadSheet(table, "Performance", ms_pPerformance, ReadPerformance) &&
        LoadSheet(table, "GameStyle", ms_pGameStyles, ReadGameStyle) &&
        LoadSheet(table, "Levels", ms_pLevels, ReadLevels);
    // These checks run even after an incomplete load, and their outcome does not change the
    // result.
    ReportMissing(ms_pBehaviors, "behaviour", "DezoZer");
    ReportMissing(ms_pGeneral, "general", "General");
    ReportMissing(ms_pAggression, "aggression", "Normal");
    ReportMissing(ms_pHandling, "handling", "KivoCar");
    return complete;
}

void AIProfileManager::Clear()
{
    // Runs against the load order, so levels and game styles go before the profiles they point to.
    FreeList(ms_pLevels);
    FreeList(ms_pGameStyles);
    FreeList(ms_pPerformance);
    FreeList(ms_pHandling);
    FreeList(ms_pAggression);
    FreeList(ms_pGeneral);
    FreeList(ms_pBehaviors);
}

uint32_t AIProfileManager::Count(const AIProfile_Base* profile)
{
    uint32_t n = 0;
    for (; profile != nullptr; profile = profile->m_pNext)
        ++n;
    return n;
}

AIProfile_Base* AIProfileManager::FindByIndex(AIProfile_Base* profile, uint32_t n)
{
    // Stops at the end of the list however large `n` is. In a list C, B, A, 1 from the head gives
    // B and 3 gives null.
    for (; profile != nullptr && n > 0; --n)
        profile = profile->m_pNext;
    return profile;
}

AIProfile_Base* AIProfileManager::FindByHash(AIProfile_Base* profile, uint32_t hash)
{
    // Compares hashes only, never the name text, and the first match wins.
    for (; profile != nullptr; profile = profile->m_pNext)
        if (profile->m_uiNameHash == hash)
            return profile;
    return nullptr;
}
