// tests/server/kartd/fuzz/MakeSeeds FOLDER requests|replies: the codec
// fuzzers' starting corpus, one file per sample message as the codec writes
// it, and one file holding them all in a row (a stream).
#include <cstdio>
#include <string>
#include <vector>

#include "KartdSamples.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return file != nullptr && std::fclose(file) == 0 && ok;
}

template <class Message, class Encode>
bool WriteSeeds(const std::string& folder, const std::vector<Message>& messages, Encode encode)
{
    bool ok = true;
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < messages.size(); ++i) {
        std::vector<uint8_t> frame(kartd::kMaxFrameBytes);
        frame.resize(encode(messages[i], frame.data(), frame.size()));
        ok = !frame.empty() && WriteFile(folder + "/message" + std::to_string(i), frame) && ok;
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return WriteFile(folder + "/stream", stream) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string kind = argv[2];
    if (kind == "requests")
        return WriteSeeds(argv[1], SampleRequests(), kartd::EncodeRequest) ? 0 : 1;
    if (kind == "replies")
        return WriteSeeds(argv[1], SampleReplies(), kartd::EncodeReply) ? 0 : 1;
    return 2;
}
