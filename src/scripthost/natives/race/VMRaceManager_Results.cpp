// The RaceManager natives that read the race for its screens (the player
// information of the HUD, the results records) and the one that leaves a
// race, with the time formatters they share.
#include "scripthost/natives/race/VMRaceManager.h"

#include <algorithm>
#include <utility>

#include "audio/interface/XoAudioInterface.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/VexaMilesTracker.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/race/RaceTimeSplit.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace VM {

namespace {

// Elements 0 to 17 of the record. ResultsRecord and RM_GetIngameTextureInfoForRacerId share this
// size and the element numbers below, so a change to the layout has to be made in both.
constexpr uint32_t kResultsRecordSize = 18;
// Two digits of minutes, two of seconds and three of milliseconds; LapTimeToArray writes them in
// that order without separators.
constexpr uint32_t kLapDigits = 7;
constexpr uint32_t kVideoCaptureLaps = 3;
constexpr uint32_t kVideoCaptureLap = 2;
constexpr float kKilometresPerMile = 1.60934f;
constexpr uint32_t kControllers = 4;
constexpr uint32_t kFadeOutGroups = 0x4;
constexpr uint32_t kFadeOutDelaySteps = 1;
constexpr uint32_t kMilesElements = 12;
// Must match the number of entries in the elements list of RM_GetVexaMiles, whose order is the
// element order scripts see.
constexpr uint32_t kTimeTrialElements = 7;
// The lap times fill elements 1 to 3 of the time trial sheet, ahead of the best laps at 4 and 5
// and the record flag at 6, so a larger count would overwrite those.
constexpr uint32_t kTimeTrialLaps = 3;
// The players a multiplayer league ranks: one per controller.
constexpr uint32_t kMaxLeaguePlayers = kControllers;

// The last digit of running times, shared by every array that shows one.
uint32_t s_digitCounter = 0;

// Writes the last `width` decimal digits of `value`. A split time's fields
// always fit theirs (under 60, 60 and 1000), so this reads as "%02u" and
// "%03u" would, without a format parse on each of the many records a race's
// screens ask for.
char* PutDigits(char* out, uint32_t value, uint32_t width)
{
    // Fills from the right, taking the lowest digit first: 75 with width 3 writes '5', '7', then
    // '0', giving "075". Digits beyond the width are dropped, so 1234 would come out as "234".
    for (uint32_t i = width; i-- > 0; value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    // Returning the position after the digits lets calls be chained, each one continuing where the
    // last stopped. No terminator is written.
    return out + width;
}

// "MM'SS'mmm".
VrnScriptVM::VMValue Text(const SplitTime& t)
{
    // Exactly 2 + 1 + 2 + 1 + 3 characters, with no room for a terminator; the string is therefore
    // created below from an explicit length instead of being scanned for its end.
    char text[9];
    char* end = PutDigits(text, t.minutes, 2);
    *end++ = '\'';
    end = PutDigits(end, t.seconds, 2);
    *end++ = '\'';
    end = PutDigits(end, t.milliseconds, 3);
    VrnScriptVM::VMValue value;
    value = VrnScriptVM::CreateRefString(text, static_cast<uint32_t>(end - text));
    return value;
}

// For race clocks counted in frames. Lap times use another unit and go through SplitLapTime
// instead, so the two formatters can't be swapped.
VrnScriptVM::VMValue TimeToString(uint32_t frames) { return Text(SplitRaceTime(frames)); }

VrnScriptVM::VMValue LapTimeToString(uint32_t time)
{
    // Only the "no time" marker shows as dashes. A time of 0 is not caught here and is split and
    // printed like any other.
    if (time == kNoRaceTime) {
        VrnScriptVM::VMValue value;
        value = VrnScriptVM::CreateRefString("--'--'---");
        return value;
    }
    return Text(SplitLapTime(time));
}

// Gives the digits one by one as character codes, so a time of 01'23'456 becomes 48, 49, 50, 51,
// 52, 53, 54. With jitter the call also advances the shared digit counter, so asking twice for the
// same time can give different last digits.
VrnScriptVM::VMValue LapTimeToArray(uint32_t time, bool jitter)
{
    SplitTime t = SplitLapTime(time);
    // A running time's last digit comes from the counter, which stands
    // still while the game is paused.
    if (jitter && time != 0 && !t.hourOrMore) {
        // Drops the real last digit and puts the counter in its place: 456 with the counter at 3
        // becomes 453. The counter stays within 0 to 9, so the field never grows past three
        // digits.
        t.milliseconds = t.milliseconds / 10 * 10 + s_digitCounter;
        // Steps of 3 modulo 10 pass through all ten digits before repeating (0, 3, 6, 9, 2, 5, 8,
        // 1, 4, 7), which looks livelier than counting up by one.
        if (!GameTime::IsPaused())
            s_digitCounter = (s_digitCounter + 3) % 10;
    }
    char digits[kLapDigits];
    PutDigits(PutDigits(PutDigits(digits, t.minutes, 2), t.seconds, 2), t.milliseconds, 3);
    VrnScriptVM::VMValue array;
    // One element more than there are digits; the loop below fills the first seven and leaves the
    // last as created. If the array can't be made, the caller gets the value without digits.
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, kLapDigits + 1))
        return array;
    for (uint32_t i = 0; i < kLapDigits; ++i)
        SetElement(array, i, static_cast<int>(digits[i]));
    return array;
}

// The member pointer chooses which text to read, which lets ResultsRecord loop over several
// fields. It accepts only fields declared with kFileLength characters.
const char* SetupText(const RacerSetup* setup, const char (RacerSetup::*field)[RacerSetup::kFileLength])
{
    return setup != nullptr ? static_cast<const char*>(setup->*field) : "";
}

// True as soon as one of the four rules is installed. ResultsRecord uses this to decide whether a
// racer's points come from the mission score or from the finishing place.
bool ScoresByMission()
{
    const RaceMission& mission = RaceHandler::GetRaceMission();
    for (uint32_t rule : {kScoreType_Grab, kScoreType_CaptureTheFlag, kScoreType_KingOfTheHill, kScoreType_BattleArena})
        if (mission.bIsRuleInstalled(rule))
            return true;
    return false;
}

// The record the results screens show of racer `id`, with `move` as its
// move value.
VrnScriptVM::VMValue ResultsRecord(const Racer& racer, uint32_t id, int32_t move)
{
    // A missing set-up or racer info doesn't stop the record: the affected elements fall back to 0
    // or an empty text, so scripts can read the same element numbers either way.
    VrnScriptVM::VMValue record;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&record, kResultsRecordSize))
        return record;
    const RacerSetup* setup = racer.GetRacerSetup();
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    const uint32_t display = racer.m_PlayerIDForDisplay;
    int32_t multiplayerScore = 0;
    // The setting is indexed by display id, not by racer id, and only ids 0 to 3 have a score.
    // Everyone else, and any race without the setting, keeps 0.
    if (display < 4 && g_GameSettings.Exists(Hash("multiplayer_scores")))
        multiplayerScore = g_GameSettings.GetArrayElement(Hash("multiplayer_scores"), static_cast<int32_t>(display)).get<int32_t>();
    const uint32_t missionScore = info != nullptr ? FloatToU32(info->m_fMissionScore) : 0u;

    SetElement(record, 0, static_cast<unsigned int>(info != nullptr ? info->m_uCurrentPosition : 0));
    VrnScriptVM::VMValue name;
    name = VrnScriptVM::CreateRefString(setup != nullptr ? static_cast<const char*>(setup->m_sDisplayName) : "");
    VrnScriptVMArrayTypeHandler::Set(record, 1, name);
    uint32_t index = 2;
    // The order of this list fixes elements 2 to 5: results portrait, large portrait, texture
    // file, texture object. RM_GetIngameTextureInfoForRacerId writes the same four in the same
    // places.
    for (auto field : {&RacerSetup::m_sResultsPortrait, &RacerSetup::m_sLargeResultsPortrait,
                       &RacerSetup::m_sIngameTextureFile, &RacerSetup::m_sIngameTextureObject}) {
        VrnScriptVM::VMValue text;
        text = VrnScriptVM::CreateRefString(SetupText(setup, field));
        VrnScriptVMArrayTypeHandler::Set(record, index++, text);
    }
    // Two different numbers: element 6 is the racer's index in the race, element 7 the display id
    // that multiplayer scores are kept under.
    SetElement(record, 6, static_cast<int>(id));
    SetElement(record, 7, static_cast<int>(display));
    VrnScriptVMArrayTypeHandler::Set(record, 8, LapTimeToString(info != nullptr ? info->m_uTotalTimeForCompletedLaps : 0));
    VrnScriptVMArrayTypeHandler::Set(record, 9, LapTimeToString(info != nullptr ? info->m_uBestLap : 0));
    // Tells scripts whether element 9 holds a real lap, since a best lap of 0 stands for none and
    // would otherwise print as a time.
    SetElement(record, 10, info != nullptr && info->m_uBestLap != 0 ? 1 : 0);
    // Turns the rank round so that a better one gives a higher number: rank 1 becomes 5 and rank 5
    // becomes 1. This relies on ranks not exceeding 6; without racer info the element is 0.
    SetElement(record, 11, static_cast<unsigned int>(info != nullptr ? 6 - info->m_uMissionRank : 0));
    SetElement(record, 12, static_cast<unsigned int>(missionScore));
    SetElement(record, 13, static_cast<unsigned int>(setup != nullptr ? setup->m_uUniqueObjectNameHash : 0));
    SetElement(record, 14, static_cast<int>(multiplayerScore));
    SetElement(record, 15, static_cast<int>(move));
    // Without racer info the points are 0. In the missions ScoresByMission recognises they repeat
    // element 12; in other races they are the points for the finishing position.
    const uint32_t points = info == nullptr ? 0u : ScoresByMission() ? missionScore : RaceHandler::GetFinalPositionPoints(id);
    SetElement(record, 16, static_cast<unsigned int>(points));
    SetElement(record, 17, static_cast<int>(RaceHandler::GetReasonForFinishing(id)));
    return record;
}

// The racer's race distance over the whole race, 0 to 1.
float RaceProgress(const RacerInfo& info)
{
    // Uses the manager without a null check, as does BestLap. Both rely on RM_GetPlayerInfo having
    // returned already when there is no manager.
    const Circuit* circuit = RaceManager::s_pInstance->GetCircuit();
    const Viff::NavData::Navigation* nav = circuit != nullptr ? circuit->GetNavigation() : nullptr;
    if (nav == nullptr)
        return 0.0f;
    // With 3 laps of a 2000 unit track the length is 6000, so a racer at distance 4500 is at 0.75.
    const float length = static_cast<float>(RaceHandler::GetNumLaps()) * nav->m_fTotalTrackDist;
    // The test avoids a division by zero when the race has no laps or the track no length. The
    // clamp below then keeps distances before the start or past the finish within 0 to 1.
    const float progress = length > 0.0f ? info.GetCurrentTrackDistance() / length : 0.0f;
    return progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

// The better of the racer's best lap and the profile's record on this track.
uint32_t BestLap(const RacerInfo& info)
{
    const Circuit* circuit = RaceManager::s_pInstance->GetCircuit();
    const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    // Without a track set-up the lookup is made with hash 0.
    const uint32_t saved = RaceProgressServices::Get().GetBestLapTime(track != nullptr ? track->m_uUniqueObjectNameHash : 0);
    const uint32_t own = info.m_uBestLap;
    // A best lap of 0 means none was driven, so it must not count as the faster one. With 62
    // driven and 60 saved the saved time is returned; with 0 driven and 60 saved, 60 again.
    if (own != 0 && own < saved)
        return own;
    // Reached when the racer's lap is missing or no faster. A saved value of 0 or kNoRaceTime is
    // no record, so the racer's own time is returned, which may itself be 0.
    if (saved != 0 && saved != kNoRaceTime)
        return saved;
    return own;
}

// Argument 0 is the racer's index and argument 1 selects the value. The result's type depends on
// the kind: whole number, float, text or array. A kind not listed in the switch leaves the result
// untouched.
void RM_GetPlayerInfo(ScriptVM*, Args* args)
{
    RaceManager* manager = RaceManager::s_pInstance;
    if (manager == nullptr || manager->GetNumActiveRacers() == 0)
        return;
    const uint32_t id = Arg<uint32_t>(args, 0);
    const uint32_t kind = Arg<uint32_t>(args, 1);
    // Set before the racer is looked up, so the count is answered even for an index without a
    // racer or info. When both exist, case 1 replaces it with the race handler's own number.
    if (kind == 1)
        args->result = static_cast<unsigned int>(manager->GetNumActiveRacers());
    const Racer* racer = manager->GetRacer(id);
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    if (racer == nullptr || info == nullptr)
        return;
    // In video capture mode the lap counter is frozen: kind 0 gives 3 laps and kind 3 gives lap 2,
    // whatever the race is doing.
    const bool capture = manager->IsVideoCaptureMode();
    switch (kind) {
    case 0:
        args->result = static_cast<int>(capture ? kVideoCaptureLaps : RaceHandler::GetNumLaps());
        break;
    case 1:
        args->result = static_cast<int>(RaceHandler::GetNumRacers());
        break;
    case 2:
        // The current lap's time with its true last digit; kind 23 is the one that lets the digit
        // run.
        args->result = LapTimeToArray(info->GetLapTime(info->m_uCurrentLap), false);
        break;
    case 3:
        if (capture)
            args->result = static_cast<int>(kVideoCaptureLap);
        else
            args->result = static_cast<unsigned int>(info->GetCurrentLap_ForDisplay());
        break;
    case 4:
        args->result = static_cast<unsigned int>(info->m_uCurrentPosition);
        break;
    case 5:
    case 24:
        args->result = LapTimeToArray(BestLap(*info), false);
        break;
    case 6:
        args->result = static_cast<unsigned int>(racer->m_uCreditCount);
        break;
    case 7:
        args->result = TimeToString(RaceHandler::GetRaceTime());
        break;
    case 8:
        // Converted before the fraction is cut off, so 100 mph gives 160, not 161.
        args->result = static_cast<int>(racer->m_fSpeedMPH.v * kKilometresPerMile);
        break;
    case 9:
        args->result = static_cast<int>(racer->m_fSpeedMPH.v);
        break;
    case 11:
        args->result = racer->IsRevengeAvailableToTrigger() ? 1 : 0;
        break;
    case 12: {
        const eRevengeMode_t mode = racer->GetRevengeMode();
        // The cutscene before and the ending after count as active too, not just the playing
        // phase.
        args->result = mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding ? 1 : 0;
        break;
    }
    case 13:
        args->result = RaceProgress(*info);
        break;
    case 16:
        // Racers still in the contest: 8 active with 3 eliminated gives 5.
        args->result = static_cast<unsigned int>(manager->GetNumActiveRacers() - RaceHandler::GetNumEliminated());
        break;
    case 17:
        args->result = info->m_fMissionScore;
        break;
    case 19:
        args->result = static_cast<int>(RaceHandler::GetRaceMission().eGetCurrentRank(id & 0xFF));
        break;
    case 20:
        args->result = TimeToString(RaceHandler::GetRaceTimeRemaining());
        break;
    case 21:
    case 26: {
        // The best lap of the ghost the player races against.
        const Racer* target = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetTargetGhostRacer() : nullptr;
        const GhostData* ghost = target != nullptr ? target->GetGhostData() : nullptr;
        // Without a ghost the time is 0, so the script still receives an array of digits and not
        // an unset result.
        args->result = LapTimeToArray(ghost != nullptr ? ghost->GetBestLapTime() : 0, false);
        break;
    }
    case 23: {
        // A time trial shows the current lap alone, other games the whole race so far: with 120 in
        // completed laps and 5 in this one, the clock reads 5 or 125. This is the only kind that
        // asks for jitter, so each request moves the shared digit on.
        const uint32_t lap = info->GetLapTime(info->m_uCurrentLap);
        const bool timeTrial = RaceHandler::GetGameType() == kGameType_TimeTrial;
        args->result = LapTimeToArray(timeTrial ? lap : info->m_uTotalTimeForCompletedLaps + lap, true);
        break;
    }
    case 28: {
        VrnScriptVM::VMValue position;
        if (VrnScriptVMArrayTypeHandler::CreateArray(&position, 3)) {
            SetElement(position, 0, racer->m_vPosition.x);
            SetElement(position, 1, racer->m_vPosition.y);
            SetElement(position, 2, racer->m_vPosition.z);
            args->result = position;
        }
        break;
    }
    default:
        break;
    }
}

void RM_GetRaceResultsForFinisher(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    const uint32_t place = Arg<uint32_t>(args, 0);
    if (manager == nullptr || place >= manager->GetNumActiveRacers())
        return;
    const uint32_t id = RaceHandler::GetFinisherId(place);
    // The finisher's id is checked against the racer count as well as the place, because it comes
    // from the race handler and is used as an index here. Out of range, the result stays unset.
    const Racer* racer = id < manager->GetNumActiveRacers() ? manager->GetRacer(id) : nullptr;
    if (racer != nullptr)
        args->result = ResultsRecord(*racer, id, 0);
}

void RM_GetRaceResultsForRacerId(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    const uint32_t id = Arg<uint32_t>(args, 0);
    const Racer* racer = manager != nullptr && id < manager->GetNumActiveRacers() ? manager->GetRacer(id) : nullptr;
    if (racer != nullptr)
        args->result = ResultsRecord(*racer, id, 0);
}

// The cup leaderboard's slot at a place, with the way it moved at the last
// race.
void RM_GetTournamentLeague(ScriptVM*, Args* args)
{
    // The place is narrowed to a byte before the lookup, so only its low 8 bits count.
    const LeaderBoardSlot* slot = TournamentHandler::lpGetLeadboardEntry(static_cast<uint8_t>(Arg<uint32_t>(args, 0)));
    // The only caller that passes a real move value, which lands in element 15; the other records
    // carry 0 there. A slot without a racer gives no result.
    if (slot != nullptr && slot->lpRacer != nullptr)
        args->result = ResultsRecord(*slot->lpRacer, slot->lpRacer->m_uRacerID, slot->iMoveDirection);
}

// The breakdown of the last race's miles; element 1 stays unset.
void RM_GetVexaMiles(ScriptVM*, Args* args)
{
    const VexaMilesTracker* tracker = VexaMilesTracker::s_pInstance;
    VrnScriptVM::VMValue miles;
    if (tracker == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&miles, kMilesElements))
        return;
    const VexaMilesStruct m = tracker->GetMiles();
    // Each value's position is its element number. The 0 in second place only keeps the later ones
    // aligned and is skipped by the loop below.
    const uint32_t elements[kMilesElements] = {m.m_uDistanceTraveled, 0, m.m_uPosition_bonus, m.m_uGrand_prix_bonus,
                                               m.m_uGhost_bonus, m.m_uStar_points, m.m_uStar_mission_bonus,
                                               m.m_uDifficultyBonus, m.m_uPersonalBest_bonus, m.m_uRaceTotalMiles,
                                               m.m_uCurrentTotalMiles, m.m_uNewTotalMiles};
    for (uint32_t i = 0; i < kMilesElements; ++i)
        if (i != 1)
            SetElement(miles, i, static_cast<unsigned int>(elements[i]));
    args->result = miles;
}

void RM_GetLicenceImageHashForMiles(ScriptVM*, Args* args)
{
    const VexaMilesTracker* tracker = VexaMilesTracker::s_pInstance;
    // Unlike most natives here, this one sets a result even without a tracker: hash 0.
    args->result = tracker != nullptr ? tracker->GetLicenceImageHashForMiles(Arg<uint32_t>(args, 0)) : 0u;
}

// The time trial's sheet: the player's (racer 0's) lap times and best lap,
// the target ghost's best lap, and whether the player beat the profile's
// record on this track. Element 0 stays unset; a missing ghost times 0.
void RM_GetTimeTrialResults(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    VrnScriptVM::VMValue results;
    if (manager == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&results, kTimeTrialElements))
        return;
    const Racer* player = manager->GetRacer(0);
    // The player's own ghost data holds the laps just driven, while the target racer's holds the
    // ghost to beat. Either may be missing on its own.
    const GhostData* recorder = player != nullptr ? player->GetGhostData() : nullptr;
    const Racer* target = manager->GetTargetGhostRacer();
    const GhostData* ghost = target != nullptr ? target->GetGhostData() : nullptr;
    for (uint32_t lap = 0; lap < kTimeTrialLaps; ++lap)
        VrnScriptVMArrayTypeHandler::Set(results, static_cast<int>(lap + 1),
                                         LapTimeToString(recorder != nullptr ? recorder->GetCurrentLapTime(lap) : 0));
    const uint32_t best = recorder != nullptr ? recorder->GetBestLapTime() : 0;
    VrnScriptVMArrayTypeHandler::Set(results, 4, LapTimeToString(best));
    VrnScriptVMArrayTypeHandler::Set(results, 5, LapTimeToString(ghost != nullptr ? ghost->GetBestLapTime() : 0));
    // The comparison is strict, so equalling the saved record gives 0.
    SetElement(results, 6, RaceProgressServices::Get().GetBestLapTime(GhostData::CircuitHash()) > best ? 1 : 0);
    args->result = results;
}

// The players' league of a multiplayer mission: player ids sorted by their
// "multiplayer_scores", highest first, equal scores in id order; the record
// of the racer whose display id holds place argument 0.
void RM_GetMissionLeague(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    const uint32_t place = Arg<uint32_t>(args, 0);
    if (manager == nullptr || !g_GameSettings.Exists(Hash("multiplayer_scores")))
        return;
    // The cap keeps the two arrays below within their four entries. The place is then checked
    // against the capped number, which also ends the call when there are no human racers.
    const uint32_t players = std::min<uint32_t>(manager->GetNumHumanRacers(), kMaxLeaguePlayers);
    if (place >= players)
        return;
    uint32_t ids[kMaxLeaguePlayers];
    int32_t scores[kMaxLeaguePlayers];
    for (uint32_t id = 0; id < players; ++id) {
        ids[id] = id;
        scores[id] = g_GameSettings.GetArrayElement(Hash("multiplayer_scores"), static_cast<int32_t>(id)).get<int32_t>();
    }
    // A bubble sort that moves ids along with their scores. Scores 10, 30, 30 for players 0, 1, 2
    // end as 30, 30, 10 with ids 1, 2, 0. Swapping only on strictly smaller keeps ties in id
    // order; each pass settles the lowest remaining score at the end, so the inner loop shrinks.
    for (uint32_t pass = 0; pass + 1 < players; ++pass)
        for (uint32_t i = 0; i + 1 < players - pass; ++i)
            if (scores[i] < scores[i + 1]) {
                std::swap(scores[i], scores[i + 1]);
                std::swap(ids[i], ids[i + 1]);
            }
    // The sorted ids are display ids, so the racer has to be searched for and can't be fetched by
    // index. The search runs through all active racers; a later match would replace an earlier
    // one.
    for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id)
        if (const Racer* racer = manager->GetRacer(id); racer != nullptr && racer->m_PlayerIDForDisplay == ids[place])
            args->result = ResultsRecord(*racer, racer->m_uRacerID, 0);
}

// The pictures the race shows of racer argument 0, laid out as a results
// record: the set-up's four picture texts (placeholders without a set-up),
// the index and the set-up's unique name hash; the other elements 0 and the
// last unset.
void RM_GetIngameTextureInfoForRacerId(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    const uint32_t id = Arg<uint32_t>(args, 0);
    VrnScriptVM::VMValue info;
    if (manager == nullptr || id >= manager->GetNumActiveRacers() ||
        !VrnScriptVMArrayTypeHandler::CreateArray(&info, kResultsRecordSize))
        return;
    const Racer* racer = manager->GetRacer(id);
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    const char* texts[] = {"<Empty>", "Char_Cross.tga", "Race_Results_Pobo", "RACE_RESULTS_POBO"};
    if (setup != nullptr) {
        texts[0] = setup->m_sResultsPortrait;
        texts[1] = setup->m_sLargeResultsPortrait;
        texts[2] = setup->m_sIngameTextureFile;
        texts[3] = setup->m_sIngameTextureObject;
    }
    // Zeroes elements 0 to 16 first, so the texts, index and hash written afterwards are not
    // overwritten.
    for (uint32_t i = 0; i + 1 < kResultsRecordSize; ++i)
        SetElement(info, i, 0);
    for (uint32_t i = 0; i < 4; ++i) {
        VrnScriptVM::VMValue text;
        text = VrnScriptVM::CreateRefString(texts[i]);
        VrnScriptVMArrayTypeHandler::Set(info, static_cast<int>(i + 2), text);
    }
    // Same places as in ResultsRecord: the index at 6, the name hash at 13.
    SetElement(info, 6, static_cast<unsigned int>(id));
    SetElement(info, 13, static_cast<unsigned int>(setup != nullptr ? setup->m_uUniqueObjectNameHash : 0));
    args->result = info;
}

// Leaves the race: silence, no pause, no rumble, the race flow at rest,
// and the humans' racers fading out as computer racers a step later.
void RM_PrepareForQuit(ScriptVM*, Args*)
{
    XoAudioInterface::StopAllEvents();
    // Only the unpausing needs a manager; the remaining steps run without one.
    if (RaceManager* manager = RaceManager::s_pInstance)
        manager->UnpauseGame();
    VehicleInputHooks& input = VehicleInputHooks::Get();
    for (uint32_t pad = 0; pad < kControllers; ++pad)
        input.StopVibration(static_cast<int32_t>(pad), VehicleInputHooks::kAllRumbleSlots, false);
    RaceHandler::SetTo(STATE_Idle);
    // The message is sent with a delay of one step, after the race flow has been set to idle
    // above.
    MessageManager::Send(MSG_HUMAN_TO_FADEOUT_AI, nullptr, nullptr, kFadeOutGroups, kFadeOutDelaySteps);
}

// The quoted names are the ones scripts call, so renaming one breaks the scripts that use it,
// while the C++ functions can be renamed freely.
constexpr NativeBinding kRaceResultsNatives[] = {
    {"RM_GetPlayerInfo", RM_GetPlayerInfo},
    {"RM_GetRaceResultsForFinisher", RM_GetRaceResultsForFinisher},
    {"RM_GetRaceResultsForRacerId", RM_GetRaceResultsForRacerId},
    {"RM_GetTournamentLeague", RM_GetTournamentLeague},
    {"RM_PrepareForQuit", RM_PrepareForQuit},
    {"RM_GetVexaMiles", RM_GetVexaMiles},
    {"RM_GetLicenceImageHashForMiles", RM_GetLicenceImageHashForMiles},
    {"RM_GetTimeTrialResults", RM_GetTimeTrialResults},
    {"RM_GetMissionLeague", RM_GetMissionLeague},
    {"RM_GetIngameTextureInfoForRacerId", RM_GetIngameTextureInfoForRacerId},
};

} // namespace

} // namespace VM

// The one way into this table from outside, since the natives and the table are local to this
// source; until it is called none of them are installed.
void InstallRaceResultsNatives() { InstallNativeFunctions(VM::kRaceResultsNatives); }
