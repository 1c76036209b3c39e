// Writes inputs for the host-link fuzzer with the host program's own writer:
// the mails kartshot sends in a picture's pull (flag byte 0), and answers as
// the console frames them for the reader (flag byte 1):
//   host_link_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ScreenshotLink.h"
#include "app/screenshot/ScreenshotProtocol.h"

namespace {

using namespace screenshot_protocol;

void Put(std::vector<uint8_t>& out, uint32_t word)
{
    uint8_t bytes[4];
    screenshot_link::EncodeMail(word, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> Mails(std::initializer_list<uint32_t> mails)
{
    std::vector<uint8_t> out{0};
    for (uint32_t mail : mails)
        Put(out, mail);
    return out;
}

// An answer to `mail` carrying `length` bytes.
std::vector<uint8_t> Answer(uint32_t mail, uint32_t length)
{
    std::vector<uint8_t> out{1};
    Put(out, mail);
    Put(out, length);
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(static_cast<uint8_t>(i * 7));
    Put(out, mail);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: host_link_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = Save(dir + "/pull", Mails({Mail(kDescription, 0), Mail(kColourChunk, 0), Mail(kColourChunk, 1)}));
    ok = Save(dir + "/depth", Mails({Mail(kDepthChunk, 1), Mail(kDepthChunk, 2), Mail(kPing, 0)})) && ok;
    ok = Save(dir + "/display", Mails({Mail(kDisplayChunk, 0), Mail(kDisplayChunk, 1), Mail(6, 0)})) && ok;
    ok = Save(dir + "/answer-ping", Answer(Mail(kPing, 0), 0)) && ok;
    ok = Save(dir + "/answer-chunk", Answer(Mail(kColourChunk, 1), 64)) && ok;
    return ok ? 0 : 1;
}
