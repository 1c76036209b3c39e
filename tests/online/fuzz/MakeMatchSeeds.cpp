// tests/online/fuzz/MakeMatchSeeds FOLDER: the match fuzzer's starting
// corpus, written by the peer records themselves: join flags, players, peer
// state and avatar data, pings, pongs, keep-alives, quits and kicks, for a
// hosting console and for a joining one in each of its states.
#include <cstdio>
#include <string>
#include <vector>

#include "NetMatchDatagrams.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetCoalescePacket.h"
#include "online/NetSequencePacket.h"
#include "online/match/NetMatch.h"

namespace {

// One console's record as its owner would describe it.
struct SeedPeer {
    NetMatch match; // owns the record; never entered
    NetMatchPeer& peer = *match.AddPeer();

    SeedPeer(uint32_t players)
    {
        NetSizedOutPacket<1> flags;
        flags.Write(0x10 | players, 8);
        NetInPacket in(flags.GetData(), 8, false);
        peer.ReadJoinFlags(in);
        NetSizedOutPacket<128> names;
        for (uint32_t p = 0; p < players; ++p) {
            const std::string name = "Racer" + std::to_string(p);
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

std::vector<uint8_t> Datagram(std::initializer_list<std::pair<uint8_t, const NetOutPacket*>> parts)
{
    NetOutCoalescePacket datagram;
    for (const auto& [type, payload] : parts)
        datagram.AddPacket(type, *payload);
    return {datagram.GetData(), datagram.GetData() + datagram.GetByteSize()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    SeedPeer one(1), two(2);

    NetSizedOutPacket<16> joinFlags, ping, pong, kick, empty;
    two.peer.WriteJoinFlags(joinFlags);
    ping.Write(1, 8);
    pong.Write(1, 8);
    kick.Write(1, 3);
    NetSizedOutPacket<128> players;
    two.peer.WritePlayers(players);
    NetSizedOutSequencePacket<256> state(NetSequencePacket::MATCH_STATE_PEER);
    state.Start();
    two.peer.WriteState(state);
    state.End();
    NetSizedOutSequencePacket<256> playerStream(NetSequencePacket::MATCH_STATE_PEER);
    playerStream.Start();
    playerStream.Write(one.peer.GetNumPlayers(), 8);
    one.peer.WritePlayers(playerStream);
    playerStream.End();
    NetSizedOutSequencePacket<256> avatar(NetSequencePacket::MATCH_STATE_PEER);
    avatar.Start();
    avatar.Write(1, 8);
    for (uint32_t i = 0; i < 76; ++i)
        avatar.Write(i, 8);
    avatar.End();

    const std::vector<std::vector<uint8_t>> datagrams = {
        Datagram({{NetPacket::JOIN_REQUEST, &joinFlags}, {NetPacket::JOIN_CLIENT_DATA, &players}}),
        Datagram({{NetPacket::PING, &ping}, {NetPacket::PONG, &pong}, {NetPacket::KEEP_ALIVE, &empty}}),
        Datagram({{NetPacket::STATE_DATA_0 + 2, &state}, {NetPacket::STATE_DATA_0 + 3, &playerStream},
                  {NetPacket::STATE_DATA_0 + 5, &avatar}}),
        Datagram({{NetPacket::QUIT, &empty}}),
        Datagram({{NetPacket::KICK_ME, &empty}}),
        Datagram({{NetPacket::KICK_YOU, &kick}}),
    };
    bool ok = true;
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{5}, uint8_t{7}}) {
        std::vector<uint8_t> input{mode};
        for (uint8_t node = 0; node < net_match_fuzz::kNodes; ++node)
            for (const std::vector<uint8_t>& datagram : datagrams)
                net_match_fuzz::AppendDatagram(input, node, datagram.data(), static_cast<uint32_t>(datagram.size()));
        const std::string path = std::string(argv[1]) + "/mode" + std::to_string(mode);
        FILE* file = std::fopen(path.c_str(), "wb");
        ok = file != nullptr && std::fwrite(input.data(), 1, input.size(), file) == input.size() && ok;
        ok = file != nullptr && std::fclose(file) == 0 && ok;
    }
    return ok ? 0 : 1;
}
