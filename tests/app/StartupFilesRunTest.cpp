// Every start-up file missing or damaged, one at a time, on one copy of the
// sample disc: a required one stops an automatic run at once with status 1
// and one line naming the file and why; an optional one is said in the same
// form and the race runs on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "RunKart.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Damage done to one file of the disc copy; the file's bytes come back after
// the case.
enum class Damage {
    Remove,
    CutInHalf,
    ChangeFourBytes,
    NaNCell,
    BadCurrentAddress,
    UnpackedRelocation, // a UI package's relocation list, inside its inflated data
    HugeUnpackedSize,   // a UI package's first file states 2 GiB
    ClipFloats,         // a prop clip's animated-float count
};

// A UI package's six files, inflated (empty: absent); the package again,
// from them.
std::vector<std::string> Unpack(const std::string& package)
{
    std::vector<std::string> files(6);
    for (uint32_t f = 0; f < 6; ++f) {
        const char* record = package.data() + 12 * f;
        uLongf size = LoadBE32(record + 4);
        if (size == 0)
            continue;
        files[f].resize(size);
        uncompress(reinterpret_cast<Bytef*>(files[f].data()), &size,
                   reinterpret_cast<const Bytef*>(package.data() + LoadBE32(record)), LoadBE32(record + 8));
    }
    return files;
}

std::string Pack(const std::vector<std::string>& files)
{
    std::string header(72, '\0');
    std::string streams;
    for (uint32_t f = 0; f < 6; ++f) {
        if (files[f].empty())
            continue;
        uLongf size = compressBound(files[f].size());
        std::string stream(size, '\0');
        compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(files[f].data()),
                 files[f].size());
        stream.resize(size);
        StoreBE32(header.data() + 12 * f, static_cast<uint32_t>(72 + streams.size()));
        StoreBE32(header.data() + 12 * f + 4, static_cast<uint32_t>(files[f].size()));
        StoreBE32(header.data() + 12 * f + 8, static_cast<uint32_t>(size));
        streams += stream;
    }
    return header + streams;
}

// The animated-float count of the first clip of the last forest that has
// clips, in a models file (one FORE chunk: the forests' records, each
// forest's trees and each tree's clips, every offset from its forest).
size_t ClipFloatCountAt(const std::string& bytes)
{
    const char* p = bytes.data();
    const size_t payload = 16;
    size_t found = 0;
    for (uint32_t f = 0; f < LoadBE32(p + payload); ++f) {
        const size_t forest = payload + LoadBE32(p + payload + 4 + 16 * f + 8);
        for (uint32_t t = 0; t < LoadBE32(p + forest); ++t) {
            const size_t tree = forest + LoadBE32(p + forest + LoadBE32(p + forest + 4) + 4 * t);
            if (LoadBE32(p + tree + 76) == 0 || found > forest)
                continue;
            const size_t entries = forest + LoadBE32(p + tree + 80);
            found = forest + LoadBE32(p + entries) + 16; // header: code, frames, bones, UV bones, floats
        }
    }
    return found;
}

void Apply(const fs::path& file, Damage damage)
{
    std::string bytes = ReadBytes(file);
    switch (damage) {
    case Damage::Remove:
        fs::remove(file);
        return;
    case Damage::CutInHalf:
        bytes.resize(bytes.size() / 2);
        break;
    case Damage::ChangeFourBytes:
        for (size_t i = 0; i < 4; ++i)
            bytes[bytes.size() / 3 + i] = static_cast<char>(bytes[bytes.size() / 3 + i] ^ 0x5A);
        break;
    case Damage::NaNCell: {
        // The first column's first float cell (workbook, worksheet and column
        // records as the table format lays them out) becomes a quiet NaN.
        const char* p = bytes.data();
        const uint32_t sheet = LoadBE32(p + 8);
        const uint32_t column = LoadBE32(p + sheet + 72);
        const uint32_t cells = LoadBE32(p + column);
        for (uint32_t c = 0; c < cells; ++c) {
            const uint32_t cell = column + 72 + c * 12;
            if (LoadBE32(p + cell + 4) == Hash("float")) {
                StoreBE32(bytes.data() + cell + 8, 0x7FC00000u);
                break;
            }
        }
        break;
    }
    case Damage::BadCurrentAddress:
        // The sample's current address (the header's word at 24) far past
        // its data.
        StoreBE32(bytes.data() + 24, 0x00FFFFF0u);
        break;
    case Damage::UnpackedRelocation: {
        // The first relocation names a word far past its chunk's payload
        // (its block: a 16-byte header, the chunk's id, then the entries'
        // kind and offset).
        std::vector<std::string> files = Unpack(bytes);
        StoreBE32(files[1].data() + 24, 0x00FFFFF0u);
        bytes = Pack(files);
        break;
    }
    case Damage::HugeUnpackedSize:
        StoreBE32(bytes.data() + 4, 0x7FFF0000u);
        break;
    case Damage::ClipFloats:
        StoreBE32(bytes.data() + ClipFloatCountAt(bytes), 0x7166217Fu);
        break;
    }
    WriteBytes(file, bytes);
}

struct Case {
    const char* file; // on the disc
    Damage damage;
    int status;
    const char* line;  // the start of the one "kart:" line
    const char* options = "-mode race -autotest 1";
    bool soundPlays = false; // the rest of the race's sound plays: its mix is loud
};

// The front end's files are read only when the menus run.
constexpr const char* kMenus = "-autotest 1";

const Case kCases[] = {
    // Required.
    {"Scripts/FrontEndScripts.sbn", Damage::Remove, 1, "kart: Scripts/FrontEndScripts.sbn: not on the disc\n"},
    {"Scripts/FrontEndScripts.sbn", Damage::CutInHalf, 1,
     "kart: Scripts/FrontEndScripts.sbn: the script package is refused: "},
    {"Scripts/KoMemcardScripts.sbn", Damage::Remove, 1, "kart: Scripts/KoMemcardScripts.sbn: not on the disc\n"},
    {"Scripts/KoMemcardScripts.sbn", Damage::CutInHalf, 1,
     "kart: Scripts/KoMemcardScripts.sbn: the script package is refused: "},
    {"Scripts/SetupObjects.sbn", Damage::CutInHalf, 1, "kart: Scripts/SetupObjects.sbn: the script package is refused: "},
    {"Scripts/ItemScripts.sbn", Damage::CutInHalf, 1, "kart: Scripts/ItemScripts.sbn: the script package is refused: "},
    {"Resource/surfacetypes.def", Damage::Remove, 1, "kart: Resource/surfacetypes.def: not on the disc\n"},
    {"Resource/surfacetypes.def", Damage::CutInHalf, 1, "kart: Resource/surfacetypes.def: line "},
    {"Resource/RacerParams.dat", Damage::Remove, 1, "kart: Resource/RacerParams.dat: not on the disc\n"},
    {"Resource/RacerParams.dat", Damage::NaNCell, 1, "kart: Resource/RacerParams.dat: worksheet \""},
    {"Resource/MiscParams.dat", Damage::CutInHalf, 1, "kart: Resource/MiscParams.dat: "},
    {"Resource/VornToolResources/HUD_EN.stz", Damage::Remove, 1,
     "kart: Resource/VornToolResources/HUD_EN.stz: not on the disc\n"},
    {"Resource/VornToolResources/HUD_EN.stz", Damage::CutInHalf, 1,
     "kart: Resource/VornToolResources/HUD_EN.stz: corrupt package: "},
    {"Resource/VornToolResources/FrontEnd_EN.stz", Damage::Remove, 1,
     "kart: Resource/VornToolResources/FrontEnd_EN.stz: not on the disc\n", kMenus},
    {"Resource/VornToolResources/FrontEnd_EN.stz", Damage::ChangeFourBytes, 1,
     "kart: Resource/VornToolResources/FrontEnd_EN.stz: corrupt package: ", kMenus},
    // Packages that inflate whole: what the UI runtime refuses inside, and
    // a stated size no stream or heap holds (never the heaps run dry).
    {"Resource/VornToolResources/FrontEnd_EN.stz", Damage::UnpackedRelocation, 1,
     "kart: Resource/VornToolResources/FrontEnd_EN.stz: corrupt package: its common data is refused: relocated word "
     "outside the payload",
     kMenus},
    {"Resource/VornToolResources/HUD_EN.stz", Damage::UnpackedRelocation, 1,
     "kart: Resource/VornToolResources/HUD_EN.stz: corrupt package: its common data is refused: relocated word "
     "outside the payload"},
    {"Resource/VornToolResources/HUD_EN.stz", Damage::HugeUnpackedSize, 1,
     "kart: Resource/VornToolResources/HUD_EN.stz: corrupt package: file 0 states 2147418112 bytes, more than its "
     "stream of "},
    // The race's files: a prop clip that would have the blends make room
    // for 1.9 billion floats.
    {"Tracks/harbour_cameras.vif", Damage::ClipFloats, 1,
     "kart: the race on \"harbour_easy\" cannot start: its data file Tracks/harbour_cameras.vif has a FORE chunk the "
     "game refuses: render forest 2 of 3: animation floats past the tree's floats"},
    // Optional.
    {"Resource/VornToolResources/Wii_error_popup_EN.stz", Damage::CutInHalf, 0,
     "kart: Resource/VornToolResources/Wii_error_popup_EN.stz: corrupt package: "},
    {"Resource/FrontEnd/showcase.vif", Damage::Remove, 0, "kart: Resource/FrontEnd/showcase.vif: not on the disc\n",
     kMenus},
    {"Resource/FrontEnd/showcase.vif", Damage::CutInHalf, 0, "kart: Resource/FrontEnd/showcase.vif: ", kMenus},
    {"Resource/Audio/reverb_wii.cfg", Damage::Remove, 0, "kart: Resource/Audio/reverb_wii.cfg: not on the disc\n"},
    {"Resource/Audio/reverb_wii.cfg", Damage::CutInHalf, 0,
     "kart: Resource/Audio/reverb_wii.cfg: stops early at line 3 "},
    {"Resource/Audio/global/global.xml", Damage::CutInHalf, 0, "kart: Resource/Audio/global/global.xml: stops early"},
    {"Resource/Audio/com/com_eng.xml", Damage::Remove, 0, "kart: Resource/Audio/com/com_eng.xml: not on the disc\n"},
    {"Resource/Audio/sfx/audience.xml", Damage::Remove, 0,
     "kart: Resource/Audio/sfx/audience.xml: not on the disc\n"},
    {"Resource/Audio/com/com_eng.bnk", Damage::CutInHalf, 0,
     "kart: Resource/Audio/com/com_eng.bnk: refused: cut short: ", "-mode race -autotest 1", true},
    {"Resource/Audio/sfx/hud_tick.dsp", Damage::BadCurrentAddress, 0,
     "kart: Resource/Audio/sfx/hud_tick.dsp: refused: its current address lies outside its data\n",
     "-mode race -autotest 1", true},
};

// The share of the mix's 16-bit samples louder than 1/128 of full scale
// (the whole disc's race: over 80%).
double LoudShare(const fs::path& wav)
{
    const std::string bytes = ReadBytes(wav);
    const size_t data = bytes.find("data");
    if (data == std::string::npos || data + 8 > bytes.size())
        return 0.0;
    const size_t count = (bytes.size() - data - 8) / 2;
    size_t loud = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto low = static_cast<uint8_t>(bytes[data + 8 + 2 * i]);
        const auto high = static_cast<uint8_t>(bytes[data + 9 + 2 * i]);
        const auto sample = static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
        loud += sample > 256 || sample < -256 ? 1 : 0;
    }
    return count == 0 ? 0.0 : static_cast<double>(loud) / static_cast<double>(count);
}

size_t CountLines(const std::string& output, const std::string& start)
{
    size_t count = 0;
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1))
        count += at == 0 || output[at - 1] == '\n' ? 1 : 0;
    return count;
}

RunResult RunOn(const fs::path& disc, const TempDir& work, const std::string& options, int frames = 6000)
{
    const fs::path nand = fs::path(work.Path()) / "nand";
    fs::remove_all(nand);
    fs::create_directory(nand);
    return RunKart("--disc " + disc.string() + " --nand " + nand.string() + " --frames " + std::to_string(frames) +
                   " -seed 1 -tty game " + options);
}

} // namespace

TEST(StartupFiles, EachMissingOrDamagedFileIsSaidOnceAndARequiredOneStopsTheRun)
{
    TempDir work;
    const fs::path disc = fs::path(work.Path()) / "disc";
    fs::copy(KART_SAMPLE_DISC, disc, fs::copy_options::recursive);

    // The whole disc says nothing.
    for (const char* options : {"-mode race -autotest 1", kMenus}) {
        const RunResult whole = RunOn(disc, work, options);
        EXPECT_EQ(whole.status, 0) << options << "\n" << whole.output;
        EXPECT_EQ(CountLines(whole.output, "kart: "), 0u) << options << "\n" << whole.output;
    }

    for (const Case& c : kCases) {
        const fs::path file = disc / c.file;
        const std::string original = ReadBytes(file);
        Apply(file, c.damage);
        const fs::path mix = fs::path(work.Path()) / "mix.wav";
        const RunResult run = RunOn(disc, work, c.options + (c.soundPlays ? " --audio-out " + mix.string() : ""));
        WriteBytes(file, original);

        SCOPED_TRACE(std::string(c.file) + " damage " + std::to_string(static_cast<int>(c.damage)));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(CountLines(run.output, c.line), 1u) << run.output;
        EXPECT_EQ(CountLines(run.output, "kart: "), 1u) << run.output;
        // A required file stops the run before the race is run; without an
        // optional one the race is run to its results all the same.
        if (c.options != kMenus) {
            EXPECT_EQ(run.output.find("New state = <STATE_Race_Results>") != std::string::npos, c.status == 0) << run.output;
        }
        if (c.soundPlays) {
            EXPECT_GT(LoudShare(mix), 0.5);
        }
    }

    // The console started again in the same process (RESET) reads the file
    // again, and says it again.
    const fs::path reverb = disc / "Resource/Audio/reverb_wii.cfg";
    const std::string original = ReadBytes(reverb);
    fs::remove(reverb);
    const fs::path reset = fs::path(work.Path()) / "reset.input";
    WriteBytes(reset, "0 remote0 nunchuk\n300 console reset\n");
    const RunResult again = RunOn(disc, work, "--input " + reset.string() + " -tty system", 700);
    WriteBytes(reverb, original);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(CountLines(again.output, "kart: Resource/Audio/reverb_wii.cfg: not on the disc\n"), 2u) << again.output;
    EXPECT_NE(again.output.find("Console: started again in the same process"), std::string::npos) << again.output;
}
