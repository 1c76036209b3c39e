// tests/online/fuzz/MakeGameLogicSeeds FOLDER: the game-logic fuzzer's
// starting corpus: a ping, a ping answer, the host's count and a play check
// as a peer sends them, and a racer's record from the record writer.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetGameLogic.h"
#include "online/racer/NetRacerRecord.h"
#include "racer/Racer.h"

namespace {

void Append(std::vector<uint8_t>& seed, uint8_t pick, const NetOutPacket& packet)
{
    seed.push_back(pick);
    seed.push_back(static_cast<uint8_t>(packet.GetByteSize()));
    seed.insert(seed.end(), packet.GetData(), packet.GetData() + packet.GetByteSize());
}

NetSizedOutPacket<16> LogicMessage(uint32_t kind, uint32_t field, uint32_t bits, bool sequenced)
{
    NetSizedOutPacket<16> message;
    if (sequenced)
        message.Write(1, 10); // the sequence number
    const uint8_t header[2] = {static_cast<uint8_t>(kind << 4), 0};
    message.WriteBytes(header, 2);
    if (bits != 0)
        message.Write(field, bits);
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<uint8_t> seed;
    Append(seed, 0, LogicMessage(NetGameLogic::kGameLogicMsg_Ping, 3, 8, true));
    Append(seed, 1, LogicMessage(NetGameLogic::kGameLogicMsg_PingAck, 3, 8, false));
    Append(seed, 5, LogicMessage(NetGameLogic::kGameLogicMsg_NetworkTime, 120, 32, true));
    Append(seed, 1, LogicMessage(NetGameLogic::kGameLogicMsg_PlayCheck, 0, 0, false));
    auto racer = std::make_unique<Racer>();
    racer->m_vPosition = KoVector3(10.0f, 2.0f, -300.0f);
    NetSizedOutPacket<32> record;
    NetRacerRecord::CompressPacket(*racer, 36, record);
    Append(seed, 4, record);
    FILE* file = std::fopen((std::string(argv[1]) + "/messages").c_str(), "wb");
    bool ok = file && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
    ok = file && std::fclose(file) == 0 && ok;
    return ok ? 0 : 1;
}
