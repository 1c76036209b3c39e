/*
 * Lets scripts drive and query the tournament state kept by TournamentHandler. A native reads its
 * inputs from the call's Args record, passes them to a static handler function and, where it
 * answers, puts the value in args->result. The completed and unlocked cup queries share the
 * handler's finishing record, so what they report lasts only until that record is reset. Two track
 * list natives build their arrays through one helper but with different headers. The table at the
 * end ties script names to these functions, and InstallTournamentNatives registers it.
 */
#include "scripthost/natives/race/VMTournamentHandler.h"

#include <cstring>

#include "foundation/VornHash.h"
#include "progress/Licence.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

// The row gives the tournament first and the cup second; the handler takes
// them the other way round.
void TournamentHandler_StartTournament(ScriptVM*, Args* args)
{
    // Both arguments are read as the same type, so the compiler would not object if their order
    // were changed here.
    TournamentHandler::StartTournament(Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 0));
}

void SM_TournamentHandler_GetTournamentMission(ScriptVM*, Args* args)
{
    args->result = TournamentHandler::GetCurrentMissionToLoad();
}

void SM_TournamentHandler_GetIsTournamentinProgress(ScriptVM*, Args* args)
{
    args->result = TournamentHandler::bTournamentInProgress() ? 1 : 0;
}

void SM_TournamentHandler_GetNumTournamentCompetitors(ScriptVM*, Args* args)
{
    // The cast makes the script value a signed int, whatever integer type the handler counts in.
    args->result = static_cast<int>(TournamentHandler::iGetNumHumanCompetitors());
}

void SM_TournamentHandler_DoesTournamentNeedToLoadAStage(ScriptVM*, Args* args)
{
    args->result = TournamentHandler::bTournamentNeedsToLoadNewStage() ? 1 : 0;
}

void SM_TournamentHandler_GetHumanTournamentCompetitors(ScriptVM*, Args* args)
{
    // Argument 0 is cut to eight bits before the handler sees it, so 256 arrives as 0 and 257 as
    // 1.
    args->result =
        static_cast<int>(TournamentHandler::hGetHumanCompetitor(static_cast<uint8_t>(Arg<uint32_t>(args, 0))));
}

void SM_TournamentHandler_EndTournament(ScriptVM*, Args*) { TournamentHandler::EndTournament(); }

// A cup's display name as a new string; "" for a cup that has none.
VrnScriptVM::VMValue CupDisplayName(const TournamentData& tournament)
{
    VrnScriptVM::VMValue name;
    name = VrnScriptVM::CreateRefString(tournament.m_szDisplayName != nullptr ? tournament.m_szDisplayName : "");
    return name;
}

// Unchanged when no cup has been completed: scripts ask only after one.
void SM_TournamentHandler_GetCompletedTournamentName(ScriptVM*, Args* args)
{
    if (const TournamentData* cup = TournamentHandler::lpGetFinishingData()->lpTournamentCompleted)
        args->result = CupDisplayName(*cup);
}

void SM_TournamentHandler_bGetDidWeUnlockedTournament(ScriptVM*, Args* args)
{
    // This tests the same pointer that the unlocked name native reads, so an answer of 1 means
    // that native has a name to give.
    args->result = TournamentHandler::lpGetFinishingData()->lpTournamentUnlocked != nullptr ? 1 : 0;
}

// With no unlocked cup the result is left as it was on entry, so scripts should first ask whether
// a cup was unlocked.
void SM_TournamentHandler_GetUnlockedTournamentName(ScriptVM*, Args* args)
{
    if (const TournamentData* cup = TournamentHandler::lpGetFinishingData()->lpTournamentUnlocked)
        args->result = CupDisplayName(*cup);
}

void SM_TournamentHandler_CleanTournamentFinsingData(ScriptVM*, Args*)
{
    *TournamentHandler::lpGetFinishingData() = TounamentFinishingData{};
}

// A cup the list does not hold counts as unlocked.
void SM_TournamentHandler_IsTournamentUnlocked(ScriptVM*, Args* args)
{
    *TournamentHandler::lpGetFinishingData() = TounamentFinishingData{};
    const TournamentData* cup = TournamentHandler::lpGetTournament(Arg<uint32_t>(args, 0));
    // The difficulty indexes the cup's unlock flags directly, so it has to lie within that array.
    const int32_t difficulty = Licence::GetTournamentDifficultyFromHash();
    // The null test must come first: it stops the lookup of the flag when there is no cup to read
    // it from.
    args->result = cup == nullptr || cup->m_bUnlocked[difficulty] ? 1 : 0;
}

// The cup's track count, then `header` more values, then each track's name
// hash.
VrnScriptVM::VMValue CupTrackList(const TournamentData& cup, std::initializer_list<int> header)
{
    // If the array cannot be created, this default value goes back to the caller, which still
    // stores it as the result.
    VrnScriptVM::VMValue list;
    const uint32_t tracks = static_cast<uint32_t>(cup.m_uOverrideTrackCount);
    // Index of the first track hash. With three header values and 4 tracks it is 4, the array
    // holds 8 elements and the hashes fill 4 to 7; with no header it is 1 and they fill 1 to 4.
    const uint32_t first = 1 + static_cast<uint32_t>(header.size());
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&list, static_cast<int>(first + tracks)))
        return list;
    SetElement(list, 0, static_cast<int>(tracks));
    uint32_t i = 1;
    for (int value : header)
        SetElement(list, i++, value);
    for (uint32_t t = 0; t < tracks; ++t) {
        // The count above must match the entries in this array, and each entry must be a real
        // string because strlen reads it.
        const char* name = cup.m_pOverrideTracks[t];
        // The hash covers the characters without the terminating zero and starts from
        // kVornHashInitial; a hash to compare it with must be made the same way.
        SetElement(list, first + t,
                   static_cast<unsigned int>(vornhash(reinterpret_cast<const unsigned char*>(name),
                                                      static_cast<unsigned>(std::strlen(name)), kVornHashInitial)));
    }
    return list;
}

// Element 1 is the round, 2 the cup number, 3 the mission GP flag, and the track hashes start at
// 4. Without a current cup the result is untouched.
void SM_TournamentHandler_GetTrackList(ScriptVM*, Args* args)
{
    if (const TournamentData* cup = TournamentHandler::lpGetCurrentTournament())
        args->result = CupTrackList(*cup, {TournamentHandler::iGetCurrentRoundNumber(),
                                        static_cast<int>(TournamentHandler::GetCupNumber()),
                                        TournamentHandler::IsMissionGP() ? 1 : 0});
}

// No header values here, so the hashes start at element 1; script code written for the current
// cup's list cannot use the same offsets. An unknown cup leaves the result untouched.
void SM_TournamentHandler_GetTrackListFromTournamentHash(ScriptVM*, Args* args)
{
    if (const TournamentData* cup = TournamentHandler::lpGetTournament(Arg<uint32_t>(args, 0)))
        args->result = CupTrackList(*cup, {});
}

// The strings are the names scripts call, so their odd spellings have to stay in step with the
// scripts.
constexpr NativeBinding kTournamentNatives[] = {
    {"TournamentHandler_StartTournament", TournamentHandler_StartTournament},
    {"SM_TournamentHandler_GetTournamentMission", SM_TournamentHandler_GetTournamentMission},
    {"SM_TournamentHandler_GetIsTournamentinProgress", SM_TournamentHandler_GetIsTournamentinProgress},
    {"SM_TournamentHandler_GetNumTournamentCompetitors", SM_TournamentHandler_GetNumTournamentCompetitors},
    {"SM_TournamentHandler_DoesTournamentNeedToLoadAStage", SM_TournamentHandler_DoesTournamentNeedToLoadAStage},
    {"SM_TournamentHandler_GetHumanTournamentCompetitors", SM_TournamentHandler_GetHumanTournamentCompetitors},
    {"SM_TournamentHandler_EndTournament", SM_TournamentHandler_EndTournament},
    {"SM_TournamentHandler_GetCompletedTournamentName", SM_TournamentHandler_GetCompletedTournamentName},
    {"SM_TournamentHandler_bGetDidWeUnlockedTournament", SM_TournamentHandler_bGetDidWeUnlockedTournament},
    {"SM_TournamentHandler_GetUnlockedTournamentName", SM_TournamentHandler_GetUnlockedTournamentName},
    {"SM_TournamentHandler_CleanTournamentFinsingData", SM_TournamentHandler_CleanTournamentFinsingData},
    {"SM_TournamentHandler_IsTournamentUnlocked", SM_TournamentHandler_IsTournamentUnlocked},
    {"SM_TournamentHandler_GetTrackList", SM_TournamentHandler_GetTrackList},
    {"SM_TournamentHandler_GetTrackListFromTournamentHash", SM_TournamentHandler_GetTrackListFromTournamentHash},
};

} // namespace

} // namespace VM

void InstallTournamentNatives() { InstallNativeFunctions(VM::kTournamentNatives); }
