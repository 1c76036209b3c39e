// tests/online/fuzz/MakeStatusSeeds FOLDER: the friend-status fuzzer's
// starting corpus, written by the roster's own record and body writers: one
// record for each message a friend sends, and records of a friend hosting a
// friend server with its match options as game data.
#include <cstdio>
#include <string>

#include "FriendStatusFuzz.h"
#include "online/match/NetMatchFound.h"
#include "online/wfc/WfcFriend.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    uint8_t body[kWfcMsgDataLen] = {};
    bool ok = true;
    uint8_t gameData[kWfcGameDataLen] = {};
    const auto write = [&](const char* name, uint8_t id, uint32_t length, uint64_t unique,
                           const uint8_t* hosting = nullptr) {
        const std::string seed = friend_status_fuzz::MakeSeed(
            3, DWC_STATUS_MATCH_SC_SV, id, body, static_cast<uint8_t>(length), unique, kWfcToEveryFriend, hosting);
        FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
        ok = file && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size() && ok;
        ok = file && std::fclose(file) == 0 && ok;
    };
    write("game", WFC_MSG_GAME, wfcGmsWrite({kWfcGameMsgInvite, 0, 0, 0}, body), 1);
    write("login", WFC_MSG_LOGIN, wfcMslWrite({"Alice", 0x0123456789, 12}, body), 2);
    write("report", WFC_MSG_REPORT, wfcMslWrite({"Bob", 0x0987654321, 40}, body), 3);
    write("status", WFC_MSG_STACHANGE, wfcMssWrite({"Carol", 7}, body), 4);
    write("deleted", WFC_WFCMSG_FRIENDDELETED, wfcFriendDeletedWrite({0x0123456789, 0x0987654321}, body), 5);
    NetMatchOptions options;
    options.SetLaps(5);
    options.SetStage(12);
    options.SetLobbyName(u"Friday night");
    NetWriteOptionsGameData(options, gameData);
    write("hosting", WFC_MSG_STACHANGE, wfcMssWrite({"Dave", 3}, body), 6, gameData);
    write("hosting_invite", WFC_MSG_GAME, wfcGmsWrite({kWfcGameMsgInvite, 0, 0, 0}, body), 7, gameData);
    return ok ? 0 : 1;
}
