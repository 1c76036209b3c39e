// Feeds arbitrary datagrams from the other consoles into a hosting or a
// joining match, one network frame each, with the service's connection
// scripted and what the match sends dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../match/FakePresenceService.h"
#include "NetMatchDatagrams.h"
#include "foundation/DebugTTY.h"
#include "online/match/NetMatch.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"

namespace {

// Ids of the other consoles' peers at nodes 1 and 2, and of a joining
// console's host.
constexpr uint16_t kFuzzIds[] = {16, 12};
constexpr uint16_t kFuzzHostId = 4;
constexpr uint16_t kFuzzMyId = 8;

void Drain(pktHnd& ring)
{
    uint8_t buffer[kPktLen];
    uint8_t aid = 0;
    while (pktRead(&aid, buffer, sizeof buffer, &ring) > 0) {
    }
}

// The table sorted, bounded, and holding this console's own peer and its
// host; the join's lists and the setup within their bounds.
void CheckTable(const NetMatch& match)
{
    if (match.GetNumPeers() > NetMatch::kMaxPeers || match.GetNumUnknownPeers() > NetMatch::kMaxPeers ||
        match.GetNumCheckPeers() > NetMatch::kMaxPeers ||
        match.GetRoster().GetPendingHumanNum() > NetMatchRosterGenerator::kMaxPending)
        std::abort();
    for (uint32_t i = 1; i < match.GetNumPeers(); ++i)
        if (static_cast<uint16_t>(match.GetPeer(i - 1)->GetId()) < static_cast<uint16_t>(match.GetPeer(i)->GetId()))
            std::abort();
    if (match.IsRunning() && (match.GetMyPeer() == nullptr || match.GetHostPeer() == nullptr))
        std::abort();
    bool mine = match.GetMyPeer() == nullptr;
    for (uint32_t i = 0; i < match.GetNumPeers(); ++i)
        mine = mine || match.GetPeer(i) == match.GetMyPeer();
    if (!mine)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size < 1 || size > 64 * 1024)
        return 0;
    static const bool s_started = [] {
        wfcInit(); // the rings; nobody signs in, so the worker leaves them alone
        return true;
    }();
    (void)s_started;

    FakePresenceService service;
    const bool joins = (data[0] & net_match_fuzz::kJoins) != 0;
    service.node = joins ? 1 : 0;
    NetLocals locals;
    locals.Add(0);
    NetMatch match;
    NetMatchOptions options;
    options.SetTotalUsers(8);
    options.SetTotalPlayers(8);
    if (joins)
        match.Join(0, options, locals, nullptr, 0);
    else
        match.Host(options, locals, nullptr, 0);
    match.Update();
    if (match.GetMyPeer() == nullptr || (joins && match.GetHostPeer() == nullptr))
        std::abort();
    for (uint32_t i = 0; i < 2; ++i) {
        NetMatchPeer* peer = match.AddPeer();
        NetAddr addr;
        addr.SetAid(static_cast<uint8_t>(i + 1));
        peer->SetAddr(addr);
        peer->SetId(NetId(kFuzzIds[i]));
        peer->SetStatus(PEER_LOBBY);
    }
    if (joins) {
        static constexpr NetMatchPeerState kOwn[] = {PEER_UNKNOWN, PEER_JOINING, PEER_LOBBY, PEER_IN_ROUND};
        match.GetHostPeer()->SetId(NetId(kFuzzHostId));
        match.GetHostPeer()->SetStatus(PEER_LOBBY);
        match.GetMyPeer()->SetId(NetId(kFuzzMyId));
        match.GetMyPeer()->SetStatus(kOwn[(data[0] >> net_match_fuzz::kStatusShift) & 3]);
    }
    match.SortPeerList();

    for (size_t at = 1; at + 3 <= size;) {
        const uint8_t node = static_cast<uint8_t>(data[at] % net_match_fuzz::kNodes);
        const size_t length = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        const size_t bytes = length < size - at ? length : size - at;
        if (bytes > 0)
            pktWrite(data + at, static_cast<int32_t>(bytes), node, &wfcContext->Buffers->RecvPacketsNet);
        at += bytes;
        match.Update();
        Drain(wfcContext->Buffers->SendPacketsNet);
        CheckTable(match);
    }
    match.Reset(true);
    Drain(wfcContext->Buffers->SendPacketsNet);
    Drain(wfcContext->Buffers->RecvPacketsNet); // what a failed match did not read
    return 0;
}
