// tests/online/fuzz/MakeSeeds FOLDER: the link fuzzer's starting corpus,
// written by the managers themselves: the sender's datagrams of a few
// frames of reliable messages and state streams, each behind its 16-bit
// length.
#include <cstdio>
#include <string>
#include <vector>

#include "NetLinkExchange.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool ok = true;
    for (uint32_t frames : {1u, 4u, 16u}) {
        NetLinkExchange link;
        std::vector<uint8_t> seed;
        for (uint32_t frame = 0; frame < frames; ++frame)
            link.SenderFrame(frame);
        for (const NetTestPeer::Datagram& datagram : link.sender.sent) {
            seed.push_back(static_cast<uint8_t>(datagram.size() >> 8));
            seed.push_back(static_cast<uint8_t>(datagram.size()));
            seed.insert(seed.end(), datagram.begin(), datagram.end());
        }
        const std::string path = std::string(argv[1]) + "/frames" + std::to_string(frames);
        FILE* file = std::fopen(path.c_str(), "wb");
        ok = file != nullptr && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size() && ok;
        ok = file != nullptr && std::fclose(file) == 0 && ok;
    }
    return ok ? 0 : 1;
}
