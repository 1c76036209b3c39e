// Feeds friend status texts to the roster's status callback, as the
// online-service library hands them over: Base64 decoding, the record and its
// checksum, the message bodies and the friend records they update, and the
// match options a hosting friend's game data carries, as the match search
// reads them. The names the roster then lists, and the lobby names the
// search lists, must stay terminated within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FriendStatusFuzz.h"
#include "foundation/DebugTTY.h"
#include "online/match/NetMatchSearch.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcFriend.h"
#include "platform/BigEndianBytes.h"

namespace {

uint8_t g_block[kWfcSavSize];

// The layer started once, with a profile whose 30 slots are mutual friends.
void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    wfcInit();
    wfcSetOnlineSaveDataLoc(g_block);
    DWCFriendData* list = usrGetDwcFriendList();
    for (int32_t slot = 0; slot < kWfcFriends; ++slot) {
        // A confirmed, mutual friend (the library's layout).
        std::memset(list[slot].bytes, 0, sizeof list[slot].bytes);
        list[slot].bytes[0] = 2;
        list[slot].bytes[1] = 1;
        host_bytes::Store32(list[slot].bytes + 8, static_cast<uint32_t>(1000 + slot));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size < friend_status_fuzz::kHeaderBytes || size > 4096)
        return 0;
    StartOnce();
    const int slot = data[0] % (kWfcFriends + 2) - 1; // -1 and 30 too
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    wfcFriendStatusCb(slot, data[1], text.c_str(), nullptr);

    int32_t sender = 0, kind = 0, a = 0, b = 0, c = 0;
    while (wfcFriendRecvMessage(&sender, &kind, &a, &b, &c))
        if (sender < 0 || sender >= kWfcFriends)
            std::abort();
    wfcFriendFlushMessages();
    wfcFriendConstructList();
    for (int32_t i = 0; i < wfcFriendGetCount(); ++i)
        if (strnlen(wfcFriendGetEntry(i)->Name, kWfcNameChars) >= kWfcNameChars)
            std::abort();

    static NetMatchSearch search;
    search.Search(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    search.Update();
    for (uint32_t i = 0; i < search.GetFoundNum(); ++i) {
        const NetMatchFound& found = *search.GetMatchFound(i);
        if (found.id < 0 || found.id >= kWfcFriends ||
            strnlen(found.options.GetLobbyName(), NetMatchOptions::kNameChars) >= NetMatchOptions::kNameChars)
            std::abort();
    }
    return 0;
}
