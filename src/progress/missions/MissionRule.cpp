/*
 * Sets up a mission's scoring rule, keeps its scores and reads its parameters. Scores sit in
 * fScore by racer id and are reached through the mission's current racer, a bare index or a racer;
 * the three setters differ in whether they clamp the score and sound the ticker. Blind data is
 * fetched from the current game set-up at each call and split at spaces.
 * MissionRule_SetupRuleRanks loads the grade thresholds, and setting a score by racer uses the
 * last of them as its floor, so the thresholds belong in place before such scoring starts.
 */
#include "progress/missions/MissionRule.h"

#include <cmath>
#include <cstring>

#include "audio/al2/XoAL2_Noise.h"
#include "foundation/VornHash.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionSheet.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// The grade rows of a rank sheet, AAA first.
constexpr const char* kRankRows[] = {"WII_AAA", "WII_AA", "WII_A", "WII_B", "WII_C", "WII_D", "WII_E"};

// The blind data's text; null when it is not text.
const char* BlindText(const VMValue& value)
{
    if (value.m_type != SCVT_STRING && value.m_type != SCVT_CONSTSTRING)
        return nullptr;
    return static_cast<const char*>(value.m_data.GetPointer());
}

VMValue BlindData(uint32_t key)
{
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    if (game == nullptr) {
        VMValue zero;
        zero = 0;
        return zero;
    }
    return game->GetParam(key);
}

// The copy comes from new[], so whoever frees it must use delete[]. The extra byte carries the
// terminator along.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

void MissionRule::Build(ScoreType_t type, MissionRuleFunction startup, MissionRuleFunction runtime, float, bool dormant,
                        RuleCatagory category)
{
    eScoreType = type;
    pPredicateRule = startup;
    pRuntimeRule = runtime;
    bDormant = dormant;
    eCatagory = category;
    // The description pointer is overwritten, not freed, so a text the rule still owns has to be
    // released before building it again.
    pResetRule = nullptr;
    szRuleDescription = nullptr;
}

// Leaves bDormant alone, unlike the other form; the thresholds, scores and blind data hash also
// stay as they were.
void MissionRule::Build(const MissionRule& source)
{
    eScoreType = source.eScoreType;
    pPredicateRule = source.pPredicateRule;
    pRuntimeRule = source.pRuntimeRule;
    eCatagory = source.eCatagory;
    pResetRule = nullptr;
    szRuleDescription = nullptr;
}

void MissionRule::PlayScoreTicker(float before, float after)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr || std::fabs(before - after) <= 1.0f)
        return;
    // A ticker that is still sounding is left to play on, so a run of quick gains does not restart
    // it each time.
    XoAL2_Noise* ticker = mission->GetNoise(MissionNoise::ScoreTicker);
    if (ticker != nullptr && ticker->GetStatus() != XoAL2_Noise_Status_Started)
        ticker->Start();
}

float MissionRule::fGetScore() const
{
    const Mission* mission = Mission::Get();
    return mission != nullptr ? fGetScore(static_cast<uint8_t>(mission->iMissionRacerID)) : 0.0f;
}

void MissionRule::SetScore(float score)
{
    const Mission* mission = Mission::Get();
    // Without a mission the index becomes 8, which the range check below turns away.
    const uint32_t index = mission != nullptr ? mission->iMissionRacerID : kNumRacers;
    if (index >= kNumRacers)
        return;
    const float before = fScore[index];
    fScore[index] = score;
    PlayScoreTicker(before, score);
}

float MissionRule::fGetScore(uint8_t index) const { return index < kNumRacers ? fScore[index] : 0.0f; }

void MissionRule::SetScore(uint8_t index, float score)
{
    if (index < kNumRacers)
        fScore[index] = score;
}

float MissionRule::fGetScore(const Racer* racer) const
{
    return racer != nullptr ? fGetScore(static_cast<uint8_t>(racer->m_uRacerID)) : 0.0f;
}

void MissionRule::SetScore(const Racer* racer, float score)
{
    if (racer == nullptr || racer->m_uRacerID >= kNumRacers)
        return;
    float& entry = fScore[racer->m_uRacerID];
    const float before = entry;
    // With an E threshold of 100, a score of 40 is stored as 100.
    const float floor = static_cast<float>(m_pRankScoreArray[RANK_E]);
    entry = score <= floor ? floor : score;
    PlayScoreTicker(before, score);
}

uint32_t MissionRule::GetBlindDataCount() const
{
    const VMValue value = BlindData(iBlindDataHash);
    const char* text = BlindText(value);
    // Only the count knows "NONE": GetBlindDataValue(0) would still hand out that word, so ask for
    // the count first.
    if (text == nullptr || Hash(text) == Hash("NONE"))
        return 0;
    uint32_t words = 1;
    // One word more than there are spaces: "hit 50 shield" has two spaces and counts 3. A doubled
    // space therefore counts an empty word.
    for (const char* c = text; *c != '\0'; ++c)
        words += *c == ' ' ? 1 : 0;
    return words;
}

// The result points into the rule's one buffer and lasts until the next call, so a caller that
// needs two words at once must copy the first.
char* MissionRule::GetBlindDataValue(uint32_t n)
{
    const VMValue value = BlindData(iBlindDataHash);
    const char* text = BlindText(value);
    if (text == nullptr)
        return nullptr;
    // Find word n, then copy up to the next space, cut to fit the buffer.
    const char* word = text;
    // For word 1 of "hit 50 shield" the search stops at the first space and steps past it to "50";
    // the next space then gives a length of 2.
    for (uint32_t i = 0; i < n; ++i) {
        word = std::strchr(word, ' ');
        if (word == nullptr)
            return nullptr;
        ++word;
    }
    const char* end = std::strchr(word, ' ');
    size_t length = end != nullptr ? static_cast<size_t>(end - word) : std::strlen(word);
    if (length > kBlindDataSize - 1)
        length = kBlindDataSize - 1;
    std::memcpy(BlindDataBuff, word, length);
    BlindDataBuff[length] = '\0';
    return BlindDataBuff;
}

void MissionRule::MissionRule_SetupRuleRanks(const char* kindName)
{
    if (Mission::Get() == nullptr || kindName == nullptr)
        return;
    // The track's own rank sheet first, then the general ones.
    const Worksheet* sheet = nullptr;
    const RaceManager* race = RaceManager::s_pInstance;
    const TrackSetup* track =
        race != nullptr && race->GetCircuit() != nullptr ? race->GetCircuit()->GetTrackSetup() : nullptr;
    if (track != nullptr && track->m_sTrackName[0] != '\0')
        sheet = MissionSheet::FindWorksheet(track->m_sTrackName);
    // The first sheet found is the only one used: when the track has its own sheet but that sheet
    // lacks this mission's column, the general ones are not asked and the thresholds stay
    // unchanged.
    for (const char* name : {"RuleRanks", "MissionParams"})
        if (sheet == nullptr)
            sheet = MissionSheet::FindWorksheet(name);
    const Column* column = sheet != nullptr ? sheet->GetColumnByName(MissionSheet::SetupHash()) : nullptr;
    // Each grade row the column has sets its threshold; the others keep theirs.
    for (uint32_t cell = 0; column != nullptr && cell < column->num_values; ++cell)
        for (uint32_t rank = 0; rank < 7; ++rank)
            if (column->Cells()[cell].name == Hash(kRankRows[rank]))
                m_pRankScoreArray[rank] = static_cast<int32_t>(column->Cells()[cell].value);
    const Worksheet* descriptions = MissionSheet::FindWorksheet("RuleDescriptions");
    const Column* kind = descriptions != nullptr ? descriptions->GetColumnByName(kindName) : nullptr;
    const char* text = kind != nullptr ? kind->GetString("Description", nullptr) : nullptr;
    // A description already held is kept, so a second call neither replaces nor leaks it.
    if (text != nullptr && szRuleDescription == nullptr)
        szRuleDescription = CopyText(text);
}
