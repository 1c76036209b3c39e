// The Leaderboards natives: the ranking boards read page by page, the
// player's score uploaded, a racer's race records and recording, and
// whether the online layer has fresh ranking tables. Everything goes to the
// one leaderboards object, which lives for the whole run.

#include "online/boards/BKTBoards.h"
#include "online/natives/VMBoards.h"
#include "online/natives/VMNetworkGroup.h"
#include "online/wfc/Rnk.h"
#include "platform/BigEndianBytes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/natives/race/VMRaceManager.h"

namespace VM::network {

namespace {

// The busy answers of the progress calls: reading and ranking uploads
// report 1, clip transfers and score uploads 2.
constexpr int32_t kBusyUpdate = 1;
constexpr int32_t kBusyTransfer = 2;

// May be null. Most natives then leave args->result as it was; the two that report the ghost
// clip's existence and size answer 0.
BKTBoards* Boards() { return BKTBoards::s_pInstance; }

void Boards_Init(ScriptVM*, Args*)
{
    if (BKTBoards* boards = Boards())
        boards->Init();
}

void Boards_Release(ScriptVM*, Args*)
{
    if (BKTBoards* boards = Boards())
        boards->Release();
}

// A board query of argument 0.
template <int32_t (BKTBoards::*query)(int32_t) const>
void BoardQuery(ScriptVM*, Args* args)
{
    if (const BKTBoards* boards = Boards())
        args->result = static_cast<int>((boards->*query)(Arg<int32_t>(args, 0)));
}

// Separate from BoardQuery because paging changes the boards object: the template parameter here
// is a non-const member function.
template <int32_t (BKTBoards::*page)(int32_t)>
void BoardPage(ScriptVM*, Args* args)
{
    if (BKTBoards* boards = Boards())
        args->result = static_cast<int>((boards->*page)(Arg<int32_t>(args, 0)));
}

void Boards_Read(ScriptVM*, Args* args)
{
    if (BKTBoards* boards = Boards())
        args->result = static_cast<int>(boards->Read(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), Arg<int32_t>(args, 2)));
}

// Latent while it reports busy, unless argument 3 asks not to wait.
void Boards_Update(ScriptVM* vm, Args* args)
{
    BKTBoards* boards = Boards();
    if (boards == nullptr)
        return;
    const int32_t result = boards->Update(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), Arg<int32_t>(args, 2));
    args->result = static_cast<int>(result);
    // A missing argument 3 counts as 1, so waiting is the default. With 0 the script receives the
    // busy value 1 at once and has to call again itself.
    if (result == kBusyUpdate && OptionalArg<int32_t>(args, 3, 1) != 0)
        CallAgainNextTick(vm);
}

// Rank, name, score, clip, nationality, character into the script's array.
void Boards_GetInfo(ScriptVM*, Args* args)
{
    BKTBoards* boards = Boards();
    // The array type is checked before the entry is fetched. The answer goes into the caller's
    // array at indices 0 to 5, and args->result is not set.
    if (boards == nullptr || ArgType(args, 2) != SCVT_SARRAY)
        return;
    const BKTBoards::tBoardInfo& info = boards->GetInfo(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1));
    const VrnScriptVM::VMValue array = ArgValue(args, 2);
    SetElement(array, 0, static_cast<int>(info.rank));
    // An entry may have no name; the script then gets an empty string instead of a null.
    SetElement(array, 1, VrnScriptVM::CreateRefString(info.pName != nullptr ? info.pName : ""));
    SetElement(array, 2, static_cast<int>(info.score));
    SetElement(array, 3, static_cast<int>(info.game_clip));
    SetElement(array, 4, static_cast<int>(info.nationality));
    SetElement(array, 5, static_cast<uint32_t>(info.character));
}

void Boards_GetNumBoards(ScriptVM*, Args* args)
{
    // Any nonzero argument is reduced to 1, so GetNumBoards receives only 0 or 1.
    args->result = static_cast<int>(BKTBoardsBase::GetNumBoards(Arg<int32_t>(args, 0) != 0 ? 1 : 0));
}

// Best and total time, character, 0, the recording (a copy of its bytes,
// sized) and its size.
void Boards_GetRaceRecords(ScriptVM*, Args* args)
{
    BKTBoards* boards = Boards();
    VrnScriptVM::VMValue records;
    if (boards == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&records, 6))
        return;
    const BKTBoards::tRaceRecords& race = boards->GetRaceRecords(Arg<uint32_t>(args, 0));
    SetElement(records, 0, race.best_time);
    SetElement(records, 1, race.total_time);
    SetElement(records, 2, static_cast<int>(race.race_character));
    SetElement(records, 3, 0);
    // Size and bytes are chosen by the same null test, so elements 4 and 5 agree: without a
    // recording they are an empty string and 0.
    const uint32_t size = race.game_clip != nullptr ? race.game_clip_size : 0;
    const char* clip = race.game_clip != nullptr ? reinterpret_cast<const char*>(race.game_clip) : "";
    // The size is passed explicitly because a recording is binary and can hold zero bytes, where a
    // text length would stop short.
    SetElement(records, 4, VrnScriptVM::CreateRefString(clip, size));
    SetElement(records, 5, size);
    args->result = records;
}

// Latent transfers: the first call starts the operation and always waits a
// tick; later calls ask its progress and wait while it is busy.
template <typename Start, typename Progress>
void Transfer(ScriptVM* vm, Args* args, Start start, Progress progress)
{
    // The start's result lasts only until the next tick, when the progress result replaces it. For
    // example, a start returning 2, then progress 2, then progress 0 takes three calls and leaves
    // the script with 0. Both callables run inside this call, so callers can capture their locals
    // by reference.
    if (args->firstTime) {
        args->result = static_cast<int>(start());
        CallAgainNextTick(vm);
        return;
    }
    const int32_t result = progress();
    args->result = static_cast<int>(result);
    if (result == kBusyTransfer)
        CallAgainNextTick(vm);
}

// Board, table, and from the array: the character (element 2) and the
// score (element 3).
void Boards_UploadScore(ScriptVM* vm, Args* args)
{
    BKTBoards* boards = Boards();
    int32_t entry[4] = {};
    // The array is read on the first call only, since just the start step uses the entry; on later
    // calls it stays zero. If the array is unsuitable, the native returns without asking for
    // another tick, so no upload begins.
    if (boards == nullptr || (args->firstTime && !ArrayArg(args, 2, entry, 4)))
        return;
    Transfer(
        vm, args,
        [&] {
            return boards->UploadScore(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), entry[3],
                                       static_cast<uint32_t>(entry[2]));
        },
        [&] { return boards->UploadScoreUpdate(); });
}

// Uploads the clip held in the boards' own buffer. Its address and size are fetched when the
// transfer starts, not on the progress calls.
void Boards_WriteGameClip(ScriptVM* vm, Args* args)
{
    BKTBoards* boards = Boards();
    if (boards == nullptr)
        return;
    Transfer(
        vm, args,
        [&] {
            return boards->WriteGameClip(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), boards->GetGameClipPtr(),
                                         static_cast<uint32_t>(boards->GetGameClipSize()));
        },
        [&] { return boards->WriteGameClipUpdate(); });
}

void Boards_ReadGameClip(ScriptVM* vm, Args* args)
{
    BKTBoards* boards = Boards();
    if (boards == nullptr)
        return;
    // Read on every call, not just the first, because the progress query needs the same type and
    // board as the start.
    const int32_t type = Arg<int32_t>(args, 0), board = Arg<int32_t>(args, 1);
    Transfer(
        vm, args, [&] { return boards->ReadGameClip(type, board); },
        [&] { return boards->ReadGameClipUpdate(type, board); });
}

// Bound under two script names, the start and the update of the rankings check, so both run this
// same call.
void Boards_StartRankingsCheck(ScriptVM*, Args* args)
{
    if (BKTBoards* boards = Boards())
        boards->StartRankingsCheck(Arg<int32_t>(args, 0) != 0);
}

// Has no separate start: the same method is called each tick until it stops returning 1. Busy is
// kBusyUpdate here, unlike the score upload through Transfer, so a result of 2 ends the wait.
void Boards_UploadScoreRankings(ScriptVM* vm, Args* args)
{
    BKTBoards* boards = Boards();
    if (boards == nullptr)
        return;
    const int32_t result = boards->UploadScoreRankings();
    args->result = static_cast<int>(result);
    if (result == kBusyUpdate)
        CallAgainNextTick(vm);
}

// Existence is judged by the size alone: an allocated but empty buffer counts as no clip.
void Boards_GetGhostGameClipExists(ScriptVM*, Args* args)
{
    const BKTBoards* boards = Boards();
    args->result = boards != nullptr && boards->GetGameClipSize() > 0 ? 1 : 0;
}

// The clip buffer and the two words of its header the scripts show; only
// a clip long enough to hold them is read.
void Boards_GetGhostGameClipData(ScriptVM*, Args* args)
{
    const BKTBoards* boards = Boards();
    const uint8_t* clip = boards != nullptr ? boards->GetGameClipPtr() : nullptr;
    VrnScriptVM::VMValue data;
    if (clip == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&data, 3))
        return;
    // Passes the buffer's address without a length; the size query set in InstallBoardsNatives
    // recognises that address and supplies the length.
    SetElement(data, 0, reinterpret_cast<const char*>(clip));
    // The later word occupies bytes 12 to 15, hence the minimum of 16. Element 1 comes from offset
    // 12 and element 2 from offset 8, the reverse of their order in the clip. For a shorter clip
    // both elements stay as CreateArray left them.
    if (boards->GetGameClipSize() >= 16) {
        SetElement(data, 1, host_bytes::Load32(clip + 12));
        SetElement(data, 2, host_bytes::Load32(clip + 8));
    }
    args->result = data;
}

void Boards_GetGhostGameClipSize(ScriptVM*, Args* args)
{
    const BKTBoards* boards = Boards();
    args->result = static_cast<uint32_t>(boards != nullptr ? boards->GetGameClipSize() : 0);
}

// Does not call rnkClearUpdated itself; scripts do that through the next native with the same kind
// of argument pair.
void Boards_Wii_TablesUpdated(ScriptVM*, Args* args)
{
    args->result = rnkHasUpdated(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1)) ? 1 : 0;
}

void Boards_Wii_ClearTablesUpdated(ScriptVM*, Args* args) { rnkClearUpdated(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1)); }

// Scripts find the natives by these strings, so a name has to stay as it is even when the function
// behind it changes. The last two entries reach no boards object: one does nothing and the other
// gives a fixed 1.
constexpr NativeBinding kBoardsNatives[] = {
    {"Boards_Init", Boards_Init},
    {"Boards_Release", Boards_Release},
    {"Boards_Read", Boards_Read},
    {"Boards_ReadNext", BoardPage<&BKTBoards::ReadNext>},
    {"Boards_ReadPrevious", BoardPage<&BKTBoards::ReadPrevious>},
    {"Boards_Update", Boards_Update},
    {"Boards_GetInfo", Boards_GetInfo},
    {"Boards_GetStartIndex", BoardQuery<&BKTBoards::GetStartIndex>},
    {"Boards_GetNumRecords", BoardQuery<&BKTBoards::GetNumRecords>},
    {"Boards_GetNumBoards", Boards_GetNumBoards},
    {"Boards_GetMyRecordNumber", BoardQuery<&BKTBoards::GetMyRecordNumber>},
    {"Boards_GetRaceRecords", Boards_GetRaceRecords},
    {"Boards_GetTableSize", BoardQuery<&BKTBoards::GetTableSize>},
    {"Boards_UploadScore", Boards_UploadScore},
    {"Boards_WriteGameClip", Boards_WriteGameClip},
    {"Boards_ReadGameClip", Boards_ReadGameClip},
    {"Boards_StartRankingsCheck", Boards_StartRankingsCheck},
    {"Boards_UpdateRankingsCheck", Boards_StartRankingsCheck},
    {"Boards_UploadScoreRankings", Boards_UploadScoreRankings},
    {"Boards_GetGhostGameClipExists", Boards_GetGhostGameClipExists},
    {"Boards_GetGhostGameClipData", Boards_GetGhostGameClipData},
    {"Boards_GetGhostGameClipSize", Boards_GetGhostGameClipSize},
    {"Boards_Wii_TablesUpdated", Boards_Wii_TablesUpdated},
    {"Boards_Wii_ClearTablesUpdated", Boards_Wii_ClearTablesUpdated},
    {"Boards_ShowProfile", DoesNothing},
    {"Boards_Other_NetProfile_GetHasViewProfileFriendsOnlyPrivilege", IntResult<1>},
};

} // namespace

} // namespace VM::network

void InstallBoardsNatives()
{
    InstallNativeFunctions(VM::network::kBoardsNatives);
    // The instance is looked up on each query, so the boards object need not exist yet at
    // installation. A pointer other than the current clip buffer, or an empty clip, gives 0.
    SetLeaderboardClipSizeQuery([](const void* clip) {
        const BKTBoards* boards = BKTBoards::s_pInstance;
        const bool ours = boards != nullptr && clip == boards->GetGameClipPtr() && boards->GetGameClipSize() > 0;
        return ours ? static_cast<uint32_t>(boards->GetGameClipSize()) : 0u;
    });
}
