// Writes what a debugger sends, with vrndbg's writer, for the target fuzz
// target's starting corpus: debug_target_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "VrnScriptDebugClient.h"

namespace {

// Frames the packets back to back with nothing between them, so one file is one continuous stream.
void Write(const std::string& path, const std::vector<DebugClientPacket>& packets)
{
    std::vector<uint8_t> bytes;
    for (const DebugClientPacket& p : packets) {
        const std::vector<uint8_t> framed = FrameDebugPacket(p);
        bytes.insert(bytes.end(), framed.begin(), framed.end());
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: debug_target_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const uint64_t vm = 1; // the first VM a manager announces
    const DebugClientPacket initdone{"initdone", 0, {}};
    DebugBodyWriter gbrks;
    // The 16 raw bytes and 0x1234 equal the key and the .hash that the target harness registers
    // its script with, so these breakpoints can match it.
    gbrks.U32(1).Raw(std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).U32(1).U32(0x1234);
    gbrks.U32(5).U32(12).U32(static_cast<uint32_t>(-1));
    DebugBodyWriter imports;
    imports.U64(vm).U32(1).U32(3).U32(0).U32(0).U32(1).U32(0).U32(2).Str("lap_count");
    // The code of an eval request: its body past the header and the import.
    const std::vector<uint8_t> evalBody = DebugEvalGlobal(1, vm, "lap_count", 1).body;
    // Skips 30 bytes: the 8-byte VM id, three 4-byte fields and "lap_count" with its NUL, 10
    // bytes. Another global name would change the 10.
    const std::vector<uint8_t> evalCode(evalBody.begin() + 8 + 4 + 4 + 4 + 10, evalBody.end());
    Write(dir + "/breakpoint_steps", {initdone, DebugBreakpoints(vm, {0, 5, 6}), DebugRunCommand("stepover", 5, 6),
                                      DebugRunCommand("stepin", 6, 12), DebugRunCommand("stepout", 0, 64),
                                      DebugRunCommand("run", 0, 0)});
    Write(dir + "/global_breakpoints", {initdone, {"gbrks", 0, gbrks.bytes}, DebugRunCommand("run", 0, 0)});
    // The second request reuses that code behind a hand-made import list, and the third names VM
    // 99, not the one announced first.
    Write(dir + "/eval", {initdone, DebugEvalGlobal(7, vm, "lap_count", 2),
                          {"eval", 8, imports.Raw(evalCode).bytes}, DebugEvalGlobal(9, 99, "x", 0)});
    // The two chunks add up to 40 + 56 = 96 bytes, the size the target harness asks for in its
    // ReceiveBigData call.
    Write(dir + "/stop_and_bigdata", {initdone, {"stop", 0, {}}, {"bigdata", 0, std::vector<uint8_t>(40, 7)},
                                      {"bigdata", 0, std::vector<uint8_t>(56, 9)}, DebugRunCommand("run", 0, 0)});
    return 0;
}
