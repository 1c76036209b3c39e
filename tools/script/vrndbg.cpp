// A command-line debugger for scripts run with a remote debugger attached
// (vrnrun --debug PORT, kart --script-debug PORT):
//   vrndbg [--timeout S] --port N PACKAGE [SCRIPT]
// connects to 127.0.0.1:N (retrying until the time-out), then reads commands
// from standard input, one a line:
//   break F        a breakpoint at function F (a name or a code offset),
//                  sent with the start-up
//   run            ends the start-up: the script runs
// and once the script has stopped:
//   step, next, finish   one instruction, stepping into or over calls, or up
//                        to the caller
//   continue       runs on
//   locals         the stopped frame's slots, from its frame pointer up
//   print GLOBAL   a VM-wide global variable
//   quit
// It prints "stopped: REASON at OFFSET" at each stop and "finished" when the
// script's VM goes, and exits 0 then (or on quit), 1 when the link breaks or
// the target goes silent for the time-out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VrnScriptDebugClient.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"
#include "script/debug/VrnScriptVMDebugProtocol.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

using Clock = std::chrono::steady_clock;

// The script's code as the package holds it, for breakpoints and step ranges.
struct ScriptCode {
    // Points into the loaded package and owns nothing, so the package buffer must outlive this
    // struct.
    const uint8_t* code = nullptr;
    int32_t size = 0;
    std::vector<std::pair<uint32_t, int32_t>> functions; // name hash, code offset
};

// The header's offsets count from the header's own address. The function table is a count followed
// by pairs of words, so function 1 has its hash in table[3] and its code offset in table[4].
ScriptCode CodeOf(const VrnScriptVM_ScriptBinaryHeader* image)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(image);
    ScriptCode c;
    c.code = bytes + image->scriptBinOffset;
    c.size = image->scriptBinSize;
    const auto* table = reinterpret_cast<const uint32_t*>(bytes + image->functionDataOffset);
    for (uint32_t i = 0; i < table[0]; ++i)
        c.functions.emplace_back(table[1 + 2 * i], static_cast<int32_t>(table[2 + 2 * i]));
    return c;
}

// Bytes of the instruction at `pc` (1 for a byte that is no opcode).
int32_t InstructionSize(const ScriptCode& c, int32_t pc)
{
    // A position outside the code also counts as one byte, so a step range built from it is never
    // empty.
    if (pc < 0 || pc >= c.size)
        return 1;
    const VrnScriptCommand* command = VrnScriptDisassemble::Find(c.code[pc]);
    if (command == nullptr)
        return 1;
    int32_t at = pc + 1;
    // The operand list ends at its first zero entry.
    for (uint32_t operand : command->operands) {
        if (operand == 0)
            break;
        const uint32_t size = script_operand::Size(operand);
        if (size == 0) { // inline text and its NUL
            // Bounded by the code size, in case the text has no NUL before the end. Three
            // characters take four bytes.
            while (at < c.size && c.code[at] != 0)
                ++at;
            ++at;
        } else {
            at += static_cast<int32_t>(size);
        }
    }
    // The opcode byte is included: one operand of four bytes makes five.
    return at - pc;
}

// Owns the socket and the reader that cuts the incoming bytes into packets. Connect has to succeed
// before Send or Receive is used, and the destructor closes the socket.
class Link {
public:
    ~Link()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    bool Connect(uint16_t port, Clock::time_point deadline)
    {
        // Retrying lets the debugger be started before its target. A deadline that has already
        // passed means no attempt at all.
        while (Clock::now() < deadline) {
            // Each attempt gets a fresh socket, because the state of one whose connect failed is
            // not specified.
            m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                return true;
            close(m_fd);
            // Keeps the destructor from closing the same descriptor again.
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool Send(const DebugClientPacket& packet)
    {
        const std::vector<uint8_t> bytes = FrameDebugPacket(packet);
        size_t sent = 0;
        while (sent < bytes.size()) {
            // The system may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // closed connection into an error return instead of a signal that would end the
            // process.
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // The next message, waiting at most `timeout`; false on a broken link,
    // a malformed message or silence.
    bool Receive(DebugTargetMessage* message, std::chrono::seconds timeout)
    {
        // Fixed once for the whole message, so a target that sends it in small pieces does not
        // gain time.
        const Clock::time_point deadline = Clock::now() + timeout;
        DebugClientPacket packet;
        // One read can bring several packets or part of one. Packets already held by the reader
        // are handed out first, and the socket is waited on only when none is complete.
        while (!m_stream.Next(&packet)) {
            if (m_stream.Broken())
                return Fail("the target's stream is out of step");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return Fail("the target went silent");
            pollfd fd{m_fd, POLLIN, 0};
            // A time-out or an interrupted wait goes back to the loop head, where the deadline
            // decides.
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            uint8_t buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means the other side closed the connection.
            if (n <= 0)
                return Fail("the link broke");
            m_stream.Feed(buffer, static_cast<size_t>(n));
        }
        std::string error;
        if (!ReadDebugTargetMessage(packet, message, &error))
            return Fail(error.c_str());
        return true;
    }

private:
    // The result is false in every case, so that Receive can report and return in one statement.
    static bool Fail(const char* why)
    {
        std::fprintf(stderr, "vrndbg: %s\n", why);
        return false;
    }

    int m_fd = -1;
    DebugStreamReader m_stream;
};

// What Debug and WaitForStop share. The VM id is filled in during the start-up, and the stop state
// only has meaning once WaitForStop has returned Stopped.
struct Session {
    Link link;
    ScriptCode code;
    std::string scriptName;
    uint64_t vmid = 0;
    bool haveVm = false;
    DebugVMState stop;
    // The limit for a single message, not for the session: whatever arrives starts the wait anew.
    // A script that runs on without sending anything for this long therefore ends the session.
    std::chrono::seconds timeout{10};
    uint64_t nextRequest = 1;
};

// Handles what arrives until our VM stops (true) or goes (exit 0); other
// messages are shown or skipped.
enum class Event { Stopped, Finished, Broken };

Event WaitForStop(Session& s)
{
    for (;;) {
        DebugTargetMessage m;
        if (!s.link.Receive(&m, s.timeout))
            return Event::Broken;
        if (m.ident == "print") {
            // Script output is shown whichever VM it comes from, while stops and endings count
            // only for the chosen one.
            std::printf("print: %s", m.text.c_str());
        } else if (m.ident == "vmstop" && m.vmid == s.vmid) {
            s.stop = m.state;
            // The reason comes from the target, so it is checked against the table before use as
            // an index.
            const char* reason = m.state.reason < std::size(kStopReasonNames) ? kStopReasonNames[m.state.reason] : "?";
            std::printf("stopped: %s at %u\n", reason, m.state.pc);
            // Output to a pipe is held back in a buffer, so a program driving the debugger would
            // not see the stop without this.
            std::fflush(stdout);
            return Event::Stopped;
        } else if (m.ident == "delvm" && m.vmid == s.vmid) {
            std::printf("finished\n");
            std::fflush(stdout);
            return Event::Finished;
        }
    }
}

// Tries the argument as a number first, then as a name. Base 0 accepts hexadecimal, so "0x10"
// means offset 16.
bool ResolveFunction(const ScriptCode& code, const std::string& what, int32_t* offset)
{
    char* end = nullptr;
    const long number = std::strtol(what.c_str(), &end, 0);
    // The whole word must be a number: "12abc" goes on to the name lookup.
    if (!what.empty() && *end == '\0') {
        *offset = static_cast<int32_t>(number);
        // A number outside the code is refused here and not tried as a name.
        return number >= 0 && number < code.size;
    }
    // The table holds only hashes, so the name is hashed the same way to be compared.
    const uint32_t hash = Hash(what.c_str());
    for (const auto& [h, o] : code.functions) {
        if (h == hash) {
            *offset = o;
            return true;
        }
    }
    return false;
}

// Carries the session through its start-up, the gathering of breakpoints and the commands at each
// stop. The result is the exit status of the program.
int Debug(Session& s)
{
    // The start-up burst: hello, a newvm per VM, perhaps a vmstop, initdone.
    for (;;) {
        DebugTargetMessage m;
        if (!s.link.Receive(&m, s.timeout))
            return 1;
        // The first VM that matches is kept, and later ones running the same script are ignored.
        if (m.ident == "newvm" && !s.haveVm && (s.scriptName.empty() || m.scriptName == s.scriptName)) {
            s.vmid = m.vmid;
            s.haveVm = true;
        }
        if (m.ident == "initdone")
            break;
    }
    if (!s.haveVm) {
        std::fprintf(stderr, "vrndbg: the target runs no such script\n");
        return 1;
    }
    // Collected here and sent together when "run" is given.
    std::vector<int32_t> breakpoints;
    bool running = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, argument;
        words >> command >> argument;
        if (command.empty())
            continue;
        // Tested ahead of the running state, so it works both before and after "run".
        if (command == "quit")
            return 0;
        if (!running) {
            if (command == "break") {
                int32_t offset = 0;
                if (!ResolveFunction(s.code, argument, &offset)) {
                    std::fprintf(stderr, "vrndbg: no function %s\n", argument.c_str());
                    continue;
                }
                breakpoints.push_back(offset);
            } else if (command == "run") {
                // Breakpoints go out before "initdone", since that message ends the start-up and
                // lets the script run.
                if (!s.link.Send(DebugBreakpoints(s.vmid, breakpoints)) || !s.link.Send({"initdone", 0, {}}))
                    return 1;
                running = true;
                // Blocks until the script stops, so no further command is read while it runs.
                const Event e = WaitForStop(s);
                if (e != Event::Stopped)
                    return e == Event::Finished ? 0 : 1;
            } else {
                std::fprintf(stderr, "vrndbg: %s before run\n", command.c_str());
            }
            continue;
        }
        DebugClientPacket packet;
        // Taken from the latest stop, which WaitForStop has replaced each time the script ran.
        const int32_t pc = static_cast<int32_t>(s.stop.pc);
        if (command == "step" || command == "next") {
            // The range covers just the current instruction: five bytes at offset 20 give 20 to
            // 25.
            packet = DebugRunCommand(command == "step" ? "stepin" : "stepover", pc, pc + InstructionSize(s.code, pc));
        } else if (command == "finish") {
            // The range is the script's whole code.
            packet = DebugRunCommand("stepout", 0, s.code.size);
        } else if (command == "continue") {
            packet = DebugRunCommand("run", 0, 0);
        } else if (command == "locals") {
            // Read from the state that came with the stop, without asking the target. Slots are
            // numbered from the frame pointer, and a frame pointer at the stack's end prints
            // nothing.
            for (size_t slot = s.stop.fp; slot < s.stop.stack.size(); ++slot)
                std::printf("local %zu = %s\n", slot - s.stop.fp, FormatDebugValue(s.stop.stack[slot]).c_str());
            std::fflush(stdout);
            continue;
        } else if (command == "print") {
            // A new number for each request, by which the reply is recognised.
            const uint64_t request = s.nextRequest++;
            if (!s.link.Send(DebugEvalGlobal(request, s.vmid, argument, 1)))
                return 1;
            for (;;) {
                DebugTargetMessage m;
                if (!s.link.Receive(&m, s.timeout))
                    return 1;
                // Messages that do not answer this request are passed over. An error reply also
                // ends the wait, with its text printed in place of a value.
                if (m.requestId != request || (m.ident != "value" && m.ident != "error"))
                    continue;
                if (m.ident == "value")
                    std::printf("%s = %s\n", argument.c_str(), FormatDebugValue(m.value).c_str());
                else
                    std::printf("%s: %s\n", argument.c_str(), m.text.c_str());
                std::fflush(stdout);
                break;
            }
            continue;
        } else {
            std::fprintf(stderr, "vrndbg: unknown command %s\n", command.c_str());
            continue;
        }
        // Only the commands that resume the script get here, so each packet sent is followed by
        // one wait for the next stop.
        if (!s.link.Send(packet))
            return 1;
        const Event e = WaitForStop(s);
        if (e != Event::Stopped)
            return e == Event::Finished ? 0 : 1;
    }
    // The end of the input counts as "quit".
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Session session;
    long port = -1;
    int i = 1;
    // Options come in pairs of name and value, and the bound ensures that the value exists. A
    // time-out that is not a positive number becomes 10 seconds.
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "--timeout") == 0)
            session.timeout = std::chrono::seconds(std::atol(argv[i + 1]) > 0 ? std::atol(argv[i + 1]) : 10);
        else if (std::strcmp(argv[i], "--port") == 0)
            port = std::atol(argv[i + 1]);
        else
            break;
    }
    // Text that is no number reads as 0, so it is refused along with a missing port.
    if (port <= 0 || port > 65535 || (argc - i != 1 && argc - i != 2)) {
        std::fprintf(stderr, "usage: vrndbg [--timeout S] --port N PACKAGE [SCRIPT]\n");
        return 2;
    }
    const char* path = argv[i];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Allocated as words so that the package's 32-bit fields are aligned. The extra word takes the
    // remainder: 10 bytes need 10 / 4 + 1 = 3 words.
    std::unique_ptr<uint32_t[]> package(new uint32_t[bytes.size() / 4 + 1]);
    std::memcpy(package.get(), bytes.data(), bytes.size());
    KoScriptManager scripts;
    // Registration comes before the header is used, so a file it refuses is not read as a package.
    if (scripts.RegisterScriptFile(package.get(), static_cast<uint32_t>(bytes.size()), path) == 0) {
        std::fprintf(stderr, "%s: not a script package\n", path);
        return 1;
    }
    const auto* header = reinterpret_cast<const VrnScriptPackageHeader*>(package.get());
    // A given name is looked up by its hash. Without one the first record is used, and a package
    // with no scripts gives null.
    const VrnScriptPackageScript* script = argc - i == 2         ? scripts.GetScript(Hash(argv[i + 1]))
                                           : header->numScripts > 0 ? scripts.GetScript(header->pScripts.get()[0].hash)
                                                                    : nullptr;
    if (script == nullptr) {
        std::fprintf(stderr, "%s: no script %s\n", path, argc - i == 2 ? argv[i + 1] : "");
        return 1;
    }
    // The session keeps pointers into the buffer, which therefore must stay in place until Debug
    // returns.
    session.code = CodeOf(script->pScript.get());
    session.scriptName = script->pName.get();
    // Remains 1 when no connection is made.
    int status = 1;
    if (session.link.Connect(static_cast<uint16_t>(port), Clock::now() + session.timeout))
        status = Debug(session);
    else
        std::fprintf(stderr, "vrndbg: nothing listens on port %ld\n", port);
    // Done while the buffer still exists, since the package was registered by its address.
    scripts.UnregisterScriptFile(package.get());
    return status;
}
