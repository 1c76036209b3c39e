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
//   vrnrun --debug PORT FrontEndScripts.sbn menu
// listens on 127.0.0.1:PORT (0: a port the host chooses, printed) for a
// remote debugger such as vrndbg, waits up to ten seconds for its start-up,
// then runs the script under it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <chrono>
#include <thread>

#include "foundation/VornHash.h"
#include "platform/dvd/DVD.h"
#include "platform/so/SO.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"
#include "scripthost/VMDebugPrint.h"
#include "scripthost/VMDirectory.h"
#include "scripthost/frontend/VMFrontend.h"
#include "scripthost/VMGameTime.h"
#include "scripthost/VMRandom.h"
#include "scripthost/VMSettings.h"
#include "scripthost/setup/VMSetupManager.h"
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

// The remote debugger of --debug: the socket library, the transport on
// loopback and the manager, for the run's length.
class Debugger {
public:
    explicit Debugger(uint16_t port) : m_transport(port, SO_INADDR_LOOPBACK), m_manager(&m_transport, 16 * 1024) {}
    ~Debugger()
    {
        m_transport.Stop();
        SOCleanup();
        SOFinish();
    }

    static bool StartLibrary()
    {
        static const SOLibraryConfig config{[](uint32_t, int32_t size) { return std::malloc(static_cast<size_t>(size)); },
                                            [](uint32_t, void* block, int32_t) { std::free(block); }};
        return SOInit(&config) == 0 && SOStartup() == 0;
    }

    // Listens, then waits (bounded) for a debugger to connect and finish its
    // start-up; the run goes on without one when none comes.
    bool Start()
    {
        if (!m_manager.StartTransport())
            return false;
        m_manager.Update();
        return m_transport.GetState() == VrnScriptVMDebugTransportSockets::S_LISTEN;
    }
    void WaitForDebugger()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_manager.IsDebuggerReady() && std::chrono::steady_clock::now() < deadline) {
            m_manager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!m_manager.IsDebuggerReady())
            std::fprintf(stderr, "vrnrun: no debugger came; the script runs without one\n");
    }
    VrnScriptVMDebugManager* Manager() { return &m_manager; }

private:
    VrnScriptVMDebugTransportSockets m_transport;
    VrnScriptVMDebugManager m_manager;
};

int Run(const VrnScriptPackageScript& script, Debugger* debugger)
{
    StandardOutputVM vm;
    VrnScriptVM_DebuggingArgs args;
    if (debugger != nullptr) {
        const VrnScriptPackageHeader* package = script.pPackageHeader.get();
        args.pDebugManager = debugger->Manager();
        args.pVMDebuggerName = "vrnrun";
        args.pScriptName = script.pName.get();
        args.pPackageName = package->pPackageName.get();
        args.pPackageKey = package->key;
    }
    if (!vm.RegisterScript(script.pScript.get(), debugger != nullptr ? &args : nullptr)) {
        std::fprintf(stderr, "vrnrun: the script cannot be run\n");
        return 1;
    }
    if (debugger != nullptr)
        debugger->WaitForDebugger();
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
    long debugPort = -1;
    while (argc >= 3 && (std::strcmp(argv[1], "--disc") == 0 || std::strcmp(argv[1], "--debug") == 0)) {
        if (std::strcmp(argv[1], "--disc") == 0)
            disc = argv[2];
        else
            debugPort = std::strtol(argv[2], nullptr, 10);
        argv += 2;
        argc -= 2;
    }
    if ((argc != 2 && argc != 3) || debugPort > 65535 || debugPort < -1) {
        std::fprintf(stderr, "usage: vrnrun [--disc DIR] [--debug PORT] PACKAGE.sbn [SCRIPT]\n");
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
    std::unique_ptr<Debugger> debugger;
    if (debugPort >= 0) {
        if (!Debugger::StartLibrary()) {
            std::fprintf(stderr, "vrnrun: --debug: the socket library did not start\n");
            return 1;
        }
        debugger = std::make_unique<Debugger>(static_cast<uint16_t>(debugPort));
        if (!debugger->Start()) {
            std::fprintf(stderr, "vrnrun: --debug: cannot listen on port %ld\n", debugPort);
            return 1;
        }
    }
    const int status = Run(*script, debugger.get());
    scripts.UnregisterScriptFile(package.get());
    return status;
}
