// tests/online/fuzz/MakeMatchSeeds FOLDER: the match fuzzer's starting
// corpus, written by the peer records themselves: join flags, players, peer
// state and avatar data, pings, pongs, keep-alives, quits and kicks, the
// join messages, the host's peer-list and match-state streams, migration
// and character messages on their reliable channels, for a hosting console
// and for a joining one in each of its states.
#include <cstdio>
#include <string>
#include <vector>

#include "NetMatchDatagrams.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/transport/NetReliableOutManager.h"
#include "online/transport/NetSequencePacket.h"
#include "online/match/NetMatch.h"

namespace {

// One console's record as its owner would describe it.
struct SeedPeer {
    NetMatch match; // owns the record; never entered
    // Declared after match because members are initialised in declaration order: AddPeer needs a
    // match that already exists, and the record lives as long as it does.
    NetMatchPeer& peer = *match.AddPeer();

    // Fills the record through the peer's own readers, so the Write calls in main have real
    // content to encode.
    SeedPeer(uint32_t players)
    {
        NetSizedOutPacket<1> flags;
        // The player count goes in the low bits beside 0x10: one player gives 0x11, two give 0x12.
        // A count of 16 or more would run into that bit.
        flags.Write(0x10 | players, 8);
        // The size is given in bits here, 8 for the single byte written above.
        NetInPacket in(flags.GetData(), 8, false);
        // The flags are read before the names because they hold the player count, and the names
        // packet carries none of its own.
        peer.ReadJoinFlags(in);
        // Each player takes 21 + 1 + 8 = 30 bytes, so 128 bytes hold at most four.
        NetSizedOutPacket<128> names;
        for (uint32_t p = 0; p < players; ++p) {
            const std::string name = "Racer" + std::to_string(p);
            // Zeroed first because string::copy adds no terminator: "Racer0" fills six bytes and
            // leaves fifteen zeros.
            uint8_t field[21] = {};
            name.copy(reinterpret_cast<char*>(field), sizeof field);
            names.WriteBytes(field, sizeof field);
            names.Write(10 + p, 8);
            names.Write64(0x1000 + p);
        }
        NetInPacket namesIn(names.GetData(), names.GetBitSize(), false);
        peer.ReadPlayers(namesIn);
        peer.SetStatus(PEER_LOBBY);
        peer.SetLobbyReady(true);
    }
};

// Packs the parts in list order. Payloads are passed by address because packets of different sizes
// share one base type, and copying them as that base would slice them; they must stay alive during
// the call.
std::vector<uint8_t> Datagram(std::initializer_list<std::pair<uint8_t, const NetOutPacket*>> parts)
{
    NetOutCoalescePacket datagram;
    for (const auto& [type, payload] : parts)
        datagram.AddPacket(type, *payload);
    // Two pointers in braces select the vector's range constructor, since a pointer cannot become
    // a uint8_t element. The bytes are copied out before the local packet goes away.
    return {datagram.GetData(), datagram.GetData() + datagram.GetByteSize()};
}

// The sub-packets a reliable channel sends for one message: header, data.
struct SeedReliable {
    std::vector<std::pair<uint8_t, NetSizedOutPacket<128>>> parts;

    // Runs a message through a real reliable sender whose output goes to Collect. The manager is
    // local, so whatever is to be collected must arrive before the constructor returns.
    SeedReliable(uint8_t channel, const NetOutPacket& message)
    {
        NetReliableOutManager out;
        out.Init(this, Collect, 70, NetPacket::RELIABLE_HEADER);
        out.SendPacket(message, channel, nullptr, nullptr);
        out.SendPackets();
    }
    // Static so that it can serve as a plain callback; self is the SeedReliable given to Init.
    static void Collect(uint8_t type, const NetOutPacket& packet, void* self)
    {
        // An own copy, because parts is still read after the manager is gone.
        NetSizedOutPacket<128> copy;
        copy.Write(packet);
        static_cast<SeedReliable*>(self)->parts.emplace_back(type, copy);
    }
    std::vector<uint8_t> Datagram() const
    {
        NetOutCoalescePacket datagram;
        for (const auto& [type, payload] : parts)
            datagram.AddPacket(type, payload);
        return {datagram.GetData(), datagram.GetData() + datagram.GetByteSize()};
    }
};

} // namespace

int main(int argc, char** argv)
{
    // A missing folder argument gives exit code 2, a failed write 1.
    if (argc < 2)
        return 2;
    SeedPeer one(1), two(2);

    // empty is never written to: it stands in wherever a message is sent without a payload, such
    // as KEEP_ALIVE or QUIT.
    NetSizedOutPacket<16> joinFlags, ping, pong, kick, empty;
    two.peer.WriteJoinFlags(joinFlags);
    ping.Write(1, 8);
    pong.Write(1, 8);
    kick.Write(1, 3);
    NetSizedOutPacket<128> players;
    two.peer.WritePlayers(players);
    // A state stream is built as Start, content, End; the type given here is separate from the
    // STATE_DATA slot chosen when the datagram is put together.
    NetSizedOutSequencePacket<256> state(NetSequencePacket::MATCH_STATE_PEER);
    state.Start();
    two.peer.WriteState(state);
    state.End();
    NetSizedOutSequencePacket<256> playerStream(NetSequencePacket::MATCH_STATE_PEER);
    playerStream.Start();
    // This stream states its player count before the records, unlike the join message's players,
    // whose count travels in the join flags.
    playerStream.Write(one.peer.GetNumPlayers(), 8);
    one.peer.WritePlayers(playerStream);
    playerStream.End();
    NetSizedOutSequencePacket<256> avatar(NetSequencePacket::MATCH_STATE_PEER);
    avatar.Start();
    avatar.Write(1, 8);
    // Bytes 0 to 75 follow the leading 1, making 77 bytes of content, well within the 256.
    for (uint32_t i = 0; i < 76; ++i)
        avatar.Write(i, 8);
    avatar.End();

    // The join: the host's answer, an introduction, a request, its streams.
    NetSizedOutPacket<256> hostData, newPeer, peerRequest;
    // 8 and 4 are the ids the fuzzer gives a joining console and its host, so this answer fits the
    // match it is fed to.
    NetId(8).Write(hostData);
    hostData.Write(0, 8);
    NetId(4).Write(hostData);
    two.peer.WriteJoinFlags(hostData);
    two.peer.WritePlayers(hostData);
    // 20 is none of the ids the fuzzer sets itself, so it introduces a newcomer, while the request
    // below names 16, which the fuzzer has already placed in the table.
    NetId(20).Write(newPeer);
    newPeer.Write(3, 8);
    one.peer.WriteJoinFlags(newPeer);
    one.peer.WritePlayers(newPeer);
    NetId(16).Write(peerRequest);
    NetSizedOutSequencePacket<256> peerList(NetSequencePacket::MATCH_STATE_PEER_LIST);
    peerList.Start();
    // Highest id first, the order the fuzzer's table check demands of the peers.
    for (uint16_t id : {20, 16, 12, 8, 4})
        NetId(id).Write(peerList);
    peerList.End();
    NetSizedOutSequencePacket<256> matchState(NetSequencePacket::MATCH_STATE_MATCH);
    matchState.Start();
    matchState.Write(1, 8);
    matchState.Write(0, 8);
    NetMatchOptions options;
    options.SetTotalUsers(8);
    options.write(matchState);
    NetMatchSetup setup;
    NetCharacter character;
    character.SetPlayerHash(0x1234);
    setup.SetHumanPlayer(0, NetId(8), character);
    setup.SetComPlayer(1, character);
    setup.write(matchState);
    matchState.End();
    // Migration and characters on their reliable channels.
    NetSizedOutPacket<8> reason, request, verdict;
    reason.Write(7, 32);
    // Written before SetAvailable, so only verdict below is sure to carry the availability set
    // there; the order of these three lines keeps the two payloads apart.
    character.Write(request);
    character.SetAvailable(true);
    character.Write(verdict);

    // The fuzzer takes one datagram per network frame in this order, so the quits and kicks stand
    // last, behind the messages of a peer still taking part.
    const std::vector<std::vector<uint8_t>> datagrams = {
        Datagram({{NetPacket::JOIN_HOST_DATA, &hostData}, {NetPacket::NEW_PEER, &newPeer},
                  {NetPacket::PEER_REQUEST, &peerRequest}}),
        Datagram({{NetPacket::STATE_DATA_0 + 0, &peerList}, {NetPacket::STATE_DATA_0 + 1, &matchState}}),
        Datagram({{NetPacket::CLIENT_READY_TO_MIGRATE, &empty}}),
        SeedReliable(2, reason).Datagram(),
        SeedReliable(3, reason).Datagram(),
        SeedReliable(6, empty).Datagram(),
        SeedReliable(8, request).Datagram(),
        SeedReliable(9, verdict).Datagram(),
        Datagram({{NetPacket::JOIN_REQUEST, &joinFlags}, {NetPacket::JOIN_CLIENT_DATA, &players}}),
        Datagram({{NetPacket::PING, &ping}, {NetPacket::PONG, &pong}, {NetPacket::KEEP_ALIVE, &empty}}),
        Datagram({{NetPacket::STATE_DATA_0 + 2, &state}, {NetPacket::STATE_DATA_0 + 3, &playerStream},
                  {NetPacket::STATE_DATA_0 + 5, &avatar}}),
        Datagram({{NetPacket::QUIT, &empty}}),
        Datagram({{NetPacket::KICK_ME, &empty}}),
        Datagram({{NetPacket::KICK_YOU, &kick}}),
    };
    bool ok = true;
    // Bit 0 means joining and the next two bits are the own status: 5 is binary 101, a joining
    // console with status 2, the lobby. A host ignores the status, so 0 is enough for it.
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{5}, uint8_t{7}}) {
        std::vector<uint8_t> input{mode};
        // Each node sends the whole list before the next one starts: 4 nodes times 14 datagrams
        // make 56 per file. The fuzzer skips inputs above 64 KB, which limits how far the list can
        // grow.
        for (uint8_t node = 0; node < net_match_fuzz::kNodes; ++node)
            for (const std::vector<uint8_t>& datagram : datagrams)
                net_match_fuzz::AppendDatagram(input, node, datagram.data(), static_cast<uint32_t>(datagram.size()));
        const std::string path = std::string(argv[1]) + "/mode" + std::to_string(mode);
        FILE* file = std::fopen(path.c_str(), "wb");
        // ok stands last so that an earlier failure does not skip this write; the null test stands
        // first to guard fwrite.
        ok = file != nullptr && std::fwrite(input.data(), 1, input.size(), file) == input.size() && ok;
        // Closing is checked too, since buffered bytes may fail to reach the disk only then.
        ok = file != nullptr && std::fclose(file) == 0 && ok;
    }
    return ok ? 0 : 1;
}
