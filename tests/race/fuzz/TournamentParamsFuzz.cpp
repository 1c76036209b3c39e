// Feeds arbitrary parameter texts to a cup's definition, as the scripts
// and the cup sheet set them, then asks it every question the game set-ups
// ask, and checks that its lists stay consistent.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TournamentParamRecords.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"

namespace {

// A call's arguments: a placeholder, the key, then a text or a number, and
// an optional index.
struct FuzzCall {
    uint8_t types[4] = {SCVT_NULL, SCVT_UINT, SCVT_NULL, SCVT_NULL};
    VrnScriptVM::VMStackElement values[4];
    VrnScriptVM_IndexFunctionArgs args;

    FuzzCall(uint32_t key, int count)
    {
        values[1].valu = key;
        args.pArgTypes = types;
        args.pArgValues = values;
        args.noArgs = count;
    }
};

void CheckNames(char** names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (names[i] == nullptr || names[i][0] == '\0' || std::strchr(names[i], ' ') != nullptr)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 8192)
        return 0;
    TournamentHandler::DestroyTournaments();
    TournamentData& cup = *TournamentHandler::CreateTournament(Hash("fuzz_cup"));
    size_t at = 0;
    while (at < size) {
        const uint32_t key = Hash(kTournamentFuzzKeys[data[at++] % kTournamentFuzzKeyCount]);
        const size_t end = std::find(data + at, data + size, uint8_t{0}) - data;
        // The text lives in the game heap, where script text does.
        char* text = new char[end - at + 1];
        std::memcpy(text, data + at, end - at);
        text[end - at] = '\0';
        FuzzCall set(key, 3);
        set.types[2] = SCVT_CONSTSTRING;
        set.values[2].SetPointer(text);
        cup.SetParam(1, &set.args);
        // The same record as a number.
        FuzzCall number(key, 3);
        number.types[2] = SCVT_UINT;
        number.values[2].valu = static_cast<uint32_t>(end - at);
        cup.SetParam(1, &number.args);
        delete[] text;
        at = end + 1;
    }
    CheckNames(cup.m_pMissionNameArray, cup.m_uMissionNameArrayCount);
    CheckNames(cup.m_pOverrideTracks, cup.m_uOverrideTrackCount);
    TournamentHandler::StartTournament(1, Hash("fuzz_cup"));
    for (const char* name : kTournamentFuzzKeys)
        for (int index = -1; index <= 9; ++index) {
            FuzzCall ask(Hash(name), index < 0 ? 2 : 3);
            ask.types[2] = SCVT_INT;
            ask.values[2].vali = index;
            bool overridden = false;
            const VrnScriptVM::VMValue answer = cup.GetOverrideParam(&ask.args, overridden);
            if (answer.m_type == SCVT_STRING && answer.AsString() == nullptr)
                std::abort();
        }
    for (int i = -1; i <= 9; ++i)
        TournamentHandler::GetSpecialExtraTournamentRacer(i);
    TournamentHandler::GetCurrentMissionToLoad();
    TournamentHandler::EndTournament();
    return 0;
}
