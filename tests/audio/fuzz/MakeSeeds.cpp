// Writes the audio readers' starting corpus, each file prefixed with its
// reader's byte: XML documents in the shapes the audio descriptions take, a
// bank holding an encoded sample, WAV files, the sample disc's own
// descriptions (for both description readers), sound recipes and speech
// scripts, stream files and reverb presets.
//   audio_fuzz_seeds DIR
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DSPEncoder.h"
#include "StreamEncoder.h"
#include "WavFile.h"
#include "TestPaths.h"

namespace {

// Writes the reader byte and then the text by its size, so zero bytes inside it survive. A file
// that cannot be opened leaves the stream failed and the writes without effect, so the one test at
// the end reports that too.
bool Save(const std::string& path, uint8_t reader, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

bool Save(const std::string& path, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    return Save(path, reader, std::string(bytes.begin(), bytes.end()));
}

// These must match the cases of the switch in LLVMFuzzerTestOneInput, which takes the byte modulo
// 9; 0 falls to its default case, the XML walker.
constexpr uint8_t kXML = 0;
constexpr uint8_t kBank = 1;
constexpr uint8_t kWav = 2;
constexpr uint8_t kLevel1 = 3;
constexpr uint8_t kLevel2 = 4;
constexpr uint8_t kRecipe = 5;
constexpr uint8_t kStream = 6;
constexpr uint8_t kReverb = 7;
constexpr uint8_t kSpeech = 8;

// The first document has another preset before the default one; the second lacks the outer element
// and gives pre_delay_time_max as 1e30 where the first has 0.1.
const char* const kReverbPresets[] = {
    ("<?xml version=\"1.0\"?>\n<presets>\n"
     "<preset name=\"small\"><property name=\"fused_time\" value=\"0.4\"/></preset>\n"
     "<preset name=\"default\"><property name=\"early_mode\" value=\"5\"/>"
     "<property name=\"fused_mode\" value=\"3\"/><property name=\"pre_delay_time_max\" value=\"0.1\"/>"
     "<property name=\"pre_delay_time\" value=\"0.04\"/><property name=\"fused_time\" value=\"2.0\"/>"
     "<property name=\"coloration\" value=\"0.6\"/><property name=\"damping\" value=\"0.4\"/>"
     "<property name=\"cross_talk\" value=\"0.2\"/><property name=\"early_gain\" value=\"0.3\"/>"
     "<property name=\"fused_gain\" value=\"0.6\"/><property name=\"out_gain\" value=\"0.9\"/>"
     "<property name=\"send_gain\" value=\"0\"/></preset>\n</presets>\n"),
    "<?xml?><preset name=\"default\"><property name=\"pre_delay_time_max\" value=\"1e30\"/></preset>",
};

// Every description, recipe and speech script of the sample disc's audio.
bool SaveContent(const std::string& dir)
{
    namespace fs = std::filesystem;
    // Counts every directory entry, also folders and files of other kinds, so names stay unique
    // but may skip numbers. The order of the walk is unspecified, so a file's number can differ
    // between machines.
    int index = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(KART_CONTENT_DIR) / "Audio")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string name = dir + "/content" + std::to_string(index++);
        const std::string extension = entry.path().extension().string();
        // An XML file becomes two seeds, such as content3a with byte 3 and content3b with byte 4,
        // so that both description readers get it.
        if (extension == ".xml" &&
            (!Save(name + "a", kLevel1, text.str()) || !Save(name + "b", kLevel2, text.str())))
            return false;
        if (extension == ".recipe" && !Save(name, kRecipe, text.str()))
            return false;
        if (extension == ".lines" && !Save(name, kSpeech, text.str()))
            return false;
    }
    return true;
}

// The last document nests fourteen elements, a to n, to load the parser's element stack, which
// Walker inspects at each report.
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

// Returns 2 for wrong usage, 1 at the first seed that cannot be saved and 0 otherwise. DIR must
// exist already, since opening a file does not create its folder.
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
    if (!SaveContent(dir))
        return 1;

    WavData wav;
    wav.sampleRate = 32000;
    wav.channels = 1;
    for (int i = 0; i < 300; ++i)
        wav.samples.push_back(static_cast<int16_t>(9000.0 * std::sin(i * 0.2)));
    // A bank with the sample at offset 64: two bytes of offset, padding, the sample.
    std::vector<uint8_t> bank = {0, 64};
    // The player takes the two offset bytes off before it looks into the bank, so index 66 here is
    // bank offset 64. The offset is stored high byte first: 0 * 256 + 64.
    bank.resize(2 + 64, 0);
    const std::vector<uint8_t> sample = EncodeDSPADPCM(wav.samples, wav.sampleRate, false);
    bank.insert(bank.end(), sample.begin(), sample.end());
    const std::vector<uint8_t> looped = EncodeDSPADPCM(wav.samples, wav.sampleRate, true);
    // The looping sample at offset 1 (an odd offset also asks the player to loop).
    std::vector<uint8_t> loopBank = {0, 1, 0};
    loopBank.insert(loopBank.end(), looped.begin(), looped.end());
    if (!Save(dir + "/bank0", kBank, bank) || !Save(dir + "/bank1", kBank, loopBank) ||
        !Save(dir + "/wav0", kWav, WriteWavImage(wav)))
        return 1;
    // The samples stay as they are and only the channel count changes. EncodeWav asks for a
    // looping encode when it sees two channels, so wav1 covers that path.
    wav.channels = 2;
    if (!Save(dir + "/wav1", kWav, WriteWavImage(wav)))
        return 1;

    // Streams: a short mono one (odd length: it loops), and three blocks of stereo.
    std::vector<uint8_t> mono = EncodeStream({wav.samples}, 32000, true);
    // PlayStream sees the size without the reader byte, so it is this vector's own length that
    // must be odd.
    if (mono.size() % 2 == 0)
        mono.push_back(0);
    // 2 * 57344 + 100 is 114788 samples a channel: two full blocks and 100 samples in a third.
    std::vector<int16_t> tone(2 * 57344 + 100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(6000.0 * std::sin(static_cast<double>(i) * 0.03));
    if (!Save(dir + "/stream0", kStream, mono) ||
        !Save(dir + "/stream1", kStream, EncodeStream({tone, tone}, 32000, false)))
        return 1;
    index = 0;
    for (const char* presets : kReverbPresets)
        if (!Save(dir + "/reverb" + std::to_string(index++), kReverb, presets))
            return 1;
    return 0;
}
