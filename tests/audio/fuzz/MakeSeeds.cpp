// Writes the audio readers' starting corpus, each file prefixed with its
// reader's byte: XML documents in the shapes the audio descriptions take.
//   audio_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool Save(const std::string& path, uint8_t reader, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

constexpr uint8_t kXML = 0;

const char* const kDocuments[] = {
    ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
     "<xo_level1>\n"
     "  <!-- mix groups -->\n"
     "  <group name=\"Music\" volume=\"0\">\n"
     "    <group name='MusicSub' volume='300'/>\n"
     "  </group>\n"
     "  <bank name=\"sfx\" file=\"Audio/sfx.bnk\" size=\"4096\"/>\n"
     "</xo_level1>\n"),
    ("<?xml version=\"1.0\"?><xo_level2><event name=\"#40CE3F41\"><sound file=\"a.dsp\" pitch=\"1.0\">"
     "text</sound></event></xo_level2>"),
    "<?xml encoding=\"none\"?><a/>",
    "<?xml?><a><b><c><d><e><f><g><h><i><j><k><l><m><n/></m></l></k></j></i></h></g></f></e></d></c></b></a>",
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: audio_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    int index = 0;
    for (const char* document : kDocuments)
        if (!Save(dir + "/xml" + std::to_string(index++), kXML, document))
            return 1;
    return 0;
}
