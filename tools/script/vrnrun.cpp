// Runs a script of a script package on the script VM, with the natives that
// need no running game: debug print, version, game time, settings, random
// numbers, the text helpers, the setup manager's, and (with --disc) the
// directory listing over a disc folder. The debug-print natives print to
// standard output, run-time errors to standard error with the source line
// of the last call or wait run. For authors and for tests:
//   vrnrun FrontEndScripts.sbn            (the package's first script)
//   vrnrun [--disc DIR] FrontEndScripts.sbn menu
// The script's body runs as a script machine runs it: a yield of N waits N
// updates (no time passes here), -1 for ever, which ends the run. Then its
// "Exit" function runs, if it has one. Exit status 0 when the script ended
// without a run-time error, 1 when it could not be loaded, the VM stopped it,
// or it met a run-time error (an unavailable native among them).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/VornHash.h"
#include "platform/dvd/DVD.h"
#include "scripthost/VMDebugPrint.h"
#include "scripthost/VMDirectory.h"
#include "scripthost/VMFrontend.h"
#include "scripthost/VMGameTime.h"
#include "scripthost/VMRandom.h"
#include "scripthost/VMSettings.h"
#include "scripthost/VMSetupManager.h"
#include "scripthost/VMVersion.h"
#include "scripthost/core/KoScriptMachine.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

class StandardOutputVM : public ScriptVM {
public:
    void DebugPrint(const char* text) override { std::fputs(text, stdout); }
    // Diagnostics after what the script printed so far.
    void DebugPrintHandler(const char* text) override
    {
        std::fflush(stdout);
        std::fputs(text, stderr);
    }
};

void InstallNatives(bool disc)
{
    InstallDebugPrintNatives();
    InstallSetupManagerNatives();
    InstallVersionNatives();
    InstallGameTimeNatives();
    InstallSettingsNatives();
    InstallRandomNatives();
    InstallNativeFunctions(VM::FrontendTextNatives());
    if (disc)
        InstallDirectoryNatives();
}

bool Stopped(const ScriptVM& vm)
{
    return vm.m_yielded == VrnScriptVM::YT_STOP;
}

int Run(const VrnScriptPackageScript& script)
{
    StandardOutputVM vm;
    if (!vm.RegisterScript(script.pScript.get())) {
        std::fprintf(stderr, "vrnrun: the script cannot be run\n");
        return 1;
    }
    ScriptMachineContext context{nullptr, nullptr};
    VrnScriptVM::VMValue value;
    bool ended = vm.RunScript(value, SCVT_UNKNOWN, &context);
    int32_t wait = 0; // the first yield's value is not a wait, as in a machine
    while (!ended && !Stopped(vm)) {
        if (wait == -1) {
            std::fprintf(stderr, "vrnrun: the script waits for ever\n");
            break;
        }
        if (wait > 0) {
            --wait;
            continue;
        }
        ended = vm.TickScript(value, SCVT_INT, &context);
        wait = vm.m_yielded == VrnScriptVM::YT_FUNCTION ? 0 : value.get<int>();
    }
    const bool stopped = Stopped(vm);
    if (const int32_t exit = vm.GetFunctionOffset(Hash("Exit")); exit >= 0 && !stopped)
        vm.CallFunction(value, SCVT_UNKNOWN, exit, &context);
    std::fflush(stdout);
    if (stopped)
        std::fprintf(stderr, "vrnrun: the script stopped on an error\n");
    else if (vm.m_uRuntimeErrors > 0)
        std::fprintf(stderr, "vrnrun: %u run-time errors\n", vm.m_uRuntimeErrors);
    return stopped || vm.m_uRuntimeErrors > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* disc = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--disc") == 0) {
        disc = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vrnrun [--disc DIR] PACKAGE.sbn [SCRIPT]\n");
        return 2;
    }
    if (disc != nullptr) {
        if (const host_dvd::RootStatus root = host_dvd::SetRoot(disc); root != host_dvd::RootStatus::Ok) {
            std::fprintf(stderr, "%s: %s\n", disc, host_dvd::DescribeRootStatus(root));
            return 1;
        }
        DVDInit();
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Packages are fixed up in place, in the game's memory.
    std::unique_ptr<uint32_t[]> package(new uint32_t[bytes.size() / 4 + 1]);
    std::memcpy(package.get(), bytes.data(), bytes.size());
    KoScriptManager scripts;
    if (scripts.RegisterScriptFile(package.get(), static_cast<uint32_t>(bytes.size()), argv[1]) == 0) {
        std::fprintf(stderr, "%s: not a script package\n", argv[1]);
        return 1;
    }
    const auto* header = reinterpret_cast<const VrnScriptPackageHeader*>(package.get());
    const VrnScriptPackageScript* script = argc == 3               ? scripts.GetScript(Hash(argv[2]))
                                           : header->numScripts > 0 ? scripts.GetScript(header->pScripts.get()[0].hash)
                                                                    : nullptr;
    if (script == nullptr) {
        std::fprintf(stderr, "%s: no script %s\n", argv[1], argc == 3 ? argv[2] : "");
        scripts.UnregisterScriptFile(package.get());
        return 1;
    }
    InstallNatives(disc != nullptr);
    const int status = Run(*script);
    scripts.UnregisterScriptFile(package.get());
    return status;
}
