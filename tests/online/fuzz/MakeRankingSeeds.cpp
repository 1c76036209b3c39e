// tests/online/fuzz/MakeRankingSeeds FOLDER: the rankings fuzzer's starting
// corpus, written by the record and stream writers: a top list and a view
// around the player as a download gives them, and a peer's stream of two
// players' records.
#include <cstdio>
#include <cstring>
#include <string>

#include "RankingsFuzz.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "foundation/VornHash.h"
#include "online/boards/NetBoardsRankings.h"

namespace {

rnkEnt Entry(const char* name, int32_t score, uint64_t code)
{
    // Zeroed so that the name stays terminated: strncpy copies at most kRnkNameChars - 1
    // characters and leaves the last byte alone.
    rnkEnt entry{};
    entry.Score = score;
    std::strncpy(entry.Name, name, kRnkNameChars - 1);
    comPackFriendCode(entry.FriendCodePacked, code);
    entry.Nationality = 3;
    entry.Character = rnkCharacterCode(Hash("pobo"));
    return entry;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    bool ok = true;
    // Clears the shared ok on failure and never sets it again, so one bad file decides the exit
    // code while the others are still attempted.
    const auto write = [&](const char* name, const std::string& seed) {
        FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
        ok = file && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size() && ok;
        ok = file && std::fclose(file) == 0 && ok;
    };
    // Braces make a string of two bytes, the reader choice and the order, not a repeated
    // character.
    std::string top{static_cast<char>(rankings_fuzz::kRows), 0};
    // The fuzzer compares scores as unsigned, larger first: -60000 becomes 4294907296 and -61000
    // becomes 4294906296, so Alice ranks above Bob.
    top += rankings_fuzz::Row(1, Entry("Alice", -60000, 0x0123456789));
    top += rankings_fuzz::Row(2, Entry("Bob", -61000, 0x0987654321));
    write("top", top);
    std::string near{static_cast<char>(rankings_fuzz::kRows), 1};
    // Eight rows whose scores fall from -50041 to -50048 as the rank grows.
    for (uint16_t rank = 41; rank <= 48; ++rank)
        near += rankings_fuzz::Row(rank, Entry("Near", -50000 - rank, 1000 + rank));
    write("near", near);

    NetSizedOutPacket<256> stream;
    NetBoardRecord record;
    record.uRank = 7;
    record.iScore = 123456;
    record.userFields.uWins = 3;
    record.uDateTime = 99;
    NetBoardsRankings::WriteRecord(stream, 0, record);
    NetBoardsRankings::WriteRecord(stream, 1, record);
    // The second byte is the sender's player count. It must cover both records written above, for
    // players 0 and 1.
    std::string peer{static_cast<char>(rankings_fuzz::kStream), 2};
    // Appended with an explicit length because the stream may contain zero bytes.
    peer.append(reinterpret_cast<const char*>(stream.GetData()), stream.GetByteSize());
    write("stream", peer);
    return ok ? 0 : 1;
}
