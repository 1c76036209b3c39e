/*
 * Runs small assembled scripts under a debug manager whose debugger is played by the test through
 * a MemoryTransport. The fixture relocates the script image, starts the transport and registers a
 * VM, then empties the sent list so that tests see only their own traffic. A test queues packets,
 * pumps the manager, and checks the breakpoint marks or the packets sent back. While a script is
 * stopped, CallFunction does not return but keeps pumping the transport, so the onUpdate callback
 * that resumes it has to be installed before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MemoryTransport.h"
#include "ScriptTestVM.h"
#include "VrnScriptAssembler.h"
#include "foundation/VornHash.h"
#include "platform/os/OSReset.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugPacketReader.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

// main's code, offsets from its start:
//   +0 RESERVE_LOCAL  +1 PUSH_INT_C 5  +3 SET_LOCAL_CO 2  +5 PUSH_NULL
//   +6 CALL_SCRIPT_FUNCTION 0 helper  +12 POP_ONE  +13 PUSH_LOCAL_CO 1
//   +15 RETURN_SCRIPT_FUNCTION
const char* const kScript = R"(
.hash 0x1234
.function main
    RESERVE_LOCAL
    PUSH_INT_C 5
    SET_LOCAL_CO 2
    PUSH_NULL
    CALL_SCRIPT_FUNCTION 0 helper
    POP_ONE
    PUSH_LOCAL_CO 1
    RETURN_SCRIPT_FUNCTION
.function helper
    PUSH_INT_C 7
    RETURN_SCRIPT_FUNCTION
.function waits
    CALL_INDEX_FUNCTION 0 300
    RETURN_SCRIPT_FUNCTION
)";

// Register gives this key to the VM and GBrks writes it into the table; the two must agree for a
// global breakpoint to reach the script.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The 24 bytes that open both a vmstop and a newvm body: a 64-bit VMID and four 32-bit fields.
struct StopState {
    uint64_t vmid = 0;
    uint32_t stopped = 0, reason = 0, pc = 0, fp = 0;
};

StopState StateOf(const MemoryTransport::Packet& p)
{
    StopState s;
    VrnScriptVMDebugPacketReader r(p.body.data(), static_cast<int32_t>(p.body.size()));
    // The && chain ends at the first read that fails, so a short body fails the test and leaves
    // the remaining fields zero. Bytes after fp are not looked at.
    EXPECT_TRUE(r.Read64(&s.vmid) && r.Read32(&s.stopped) && r.Read32(&s.reason) && r.Read32(&s.pc) &&
                r.Read32(&s.fp));
    return s;
}

std::string ErrorText(const MemoryTransport::Packet& p)
{
    // Drops the last byte of the body, the terminating NUL. An empty body gives an empty string,
    // as 0 - 1 would wrap to a huge length.
    return std::string(reinterpret_cast<const char*>(p.body.data()), p.body.empty() ? 0 : p.body.size() - 1);
}

// The transport is declared before the manager that points to it, and the VM last, so destruction
// runs the other way: VM, image, manager, transport.
class DebugManagerTest : public testing::Test {
protected:
    DebugManagerTest() : m_image(Assembled(kScript))
    {
        EXPECT_TRUE(m_image.Relocate());
        manager.StartTransport();
        // A fatal assertion inside Register leaves Register alone; the constructor would still go
        // on to the lines below.
        Register(vm);
        main = vm.GetFunctionOffset("main");
        transport.sent.clear(); // the announcement of the VM
    }

    // Static because the constructor calls it while initializing m_image, before the VM exists. A
    // value is returned, so the check is EXPECT: gtest's ASSERT needs a void function.
    static std::vector<uint8_t> Assembled(const char* text)
    {
        const VrnScriptAssembly a = VrnScriptAssemble(text);
        EXPECT_TRUE(a.ok) << a.error;
        return a.image;
    }

    // Tests call this for further VMs too. They share one image, and with it the script hash and
    // package key, which is how one global table can apply to all of them.
    void Register(TestVM& target)
    {
        VrnScriptVM_DebuggingArgs args;
        args.pDebugManager = &manager;
        args.pVMDebuggerName = "test";
        args.pScriptName = "script";
        args.pPackageName = "package";
        args.pPackageKey = kKey;
        ASSERT_TRUE(target.RegisterScript(m_image.Header(), &args));
        ASSERT_NE(target.DebugHandler(), nullptr);
    }

    // Answers each stop with the next command, as a debugger would.
    void ScriptCommands(std::vector<MemoryTransport::Packet> commands)
    {
        // At most one command goes out per stop. The first vmstop makes stops 1 against issued 0,
        // so commands[0] is queued; later pumps at that stop find 1 against 1 and add nothing,
        // until a second vmstop releases commands[1]. Stops left in sent from an earlier run count
        // as well, so clear sent before the next run.
        transport.onUpdate = [commands, issued = size_t(0)](MemoryTransport& t) mutable {
            size_t stops = 0;
            for (const auto& p : t.sent)
                stops += p.ident == "vmstop";
            if (stops > issued && issued < commands.size())
                t.incoming.push_back(commands[issued++]);
        };
    }

    // begin and end bound the code range for a step, as offsets into the whole script's code and
    // not into a function. A plain "run" leaves them 0.
    static MemoryTransport::Packet Run(const char* ident, int32_t begin = 0, int32_t end = 0)
    {
        return {ident, 0, BodyBuilder().U32(static_cast<uint32_t>(begin)).U32(static_cast<uint32_t>(end)).U32(0).bytes};
    }

    // Addresses the fixture's own vm and carries its whole list: offsets from an earlier brks that
    // are not repeated lose their mark, and an empty list clears them all.
    MemoryTransport::Packet Brks(std::vector<int32_t> offsets) const
    {
        BodyBuilder b;
        b.U64(vm.DebugHandler()->m_uid).U32(static_cast<uint32_t>(offsets.size()));
        for (int32_t o : offsets)
            b.U32(static_cast<uint32_t>(o)).U32(1);
        return {"brks", 0, b.bytes};
    }

    // The hash must equal the .hash line of kScript. An offset of -1 closes the list.
    MemoryTransport::Packet GBrks(std::vector<int32_t> offsets) const
    {
        BodyBuilder b;
        b.U32(1).Raw(std::vector<uint8_t>(kKey, kKey + 16)).U32(1).U32(0x1234);
        for (int32_t o : offsets)
            b.U32(static_cast<uint32_t>(o));
        b.U32(static_cast<uint32_t>(-1));
        return {"gbrks", 0, b.bytes};
    }

    // Feeds packets through one pump of the manager.
    void Deliver(std::vector<MemoryTransport::Packet> packets)
    {
        for (auto& p : packets)
            transport.incoming.push_back(p);
        manager.Update();
        // A single Update has to drain the queue, however many packets were put in.
        EXPECT_TRUE(transport.incoming.empty());
    }

    std::vector<StopState> Stops() const
    {
        std::vector<StopState> stops;
        for (const auto& p : transport.sent)
            if (p.ident == "vmstop")
                stops.push_back(StateOf(p));
        return stops;
    }

    MemoryTransport transport;
    VrnScriptVMDebugManager manager{&transport, 4096};
    ScriptImage m_image;
    TestVM vm;
    int32_t main = -1;
};

} // namespace

TEST_F(DebugManagerTest, BreakpointMarksTwoBitsPerCodeByte)
{
    Deliver({Brks({5})});
    // Offset 5 owns bits 10 and 11 of the table, which are bits 2 and 3 of byte 1; both set give
    // 0x0C. Its neighbours 4 and 6 share that byte, so they are checked for spill.
    EXPECT_EQ(vm.DebugHandler()->breakpointFlags[1], 0x0C);
    EXPECT_EQ(vm.DebugHandler()->Mark(5), VrnScriptVMDebugHandler::kMarkOwn);
    EXPECT_EQ(vm.DebugHandler()->Mark(4), 0);
    EXPECT_EQ(vm.DebugHandler()->Mark(6), 0);

    // Short bodies and unknown VMIDs fail; offsets outside the code are skipped.
    testing::internal::CaptureStderr();
    // Three bytes cannot hold the 64-bit VMID, and no VM here has the VMID 999.
    Deliver({{"brks", 0, {1, 2, 3}}, {"brks", 0, BodyBuilder().U64(999).U32(0).bytes}});
    Deliver({Brks({-4, 1 << 20})});
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("error processing packet: ident=\"brks\"") != std::string::npos,
              true);
    // The last list had no usable offset but still replaced the one before, so the mark at 5 is
    // gone.
    EXPECT_EQ(vm.DebugHandler()->Mark(5), 0);
}

TEST_F(DebugManagerTest, BreakpointStopsResumeDoesNotRestopAndStepOverSkipsTheCall)
{
    // main + 5 is the PUSH_NULL just before the call. The step range runs from there up to main +
    // 12, the POP_ONE after the call, and so covers both instructions.
    Deliver({Brks({main + 5})});
    // At the breakpoint step over the call; then run to the end.
    ScriptCommands({Run("stepover", main + 5, main + 12), Run("run")});
    VMValue result;
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, main), 1);
    // The 5 comes from main's local; the 7 that helper returns was popped.
    EXPECT_EQ(result.m_data.vali, 5);

    const std::vector<StopState> stops = Stops();
    // Exactly two stops also show that resuming at main + 5 did not hit the same breakpoint again.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].reason, SR_BRK);
    EXPECT_EQ(stops[0].pc, uint32_t(main + 5));
    // Not inside helper (a deeper frame), but at the first instruction back
    // in main's frame outside the range.
    EXPECT_EQ(stops[1].reason, SR_STEPPED);
    EXPECT_EQ(stops[1].pc, uint32_t(main + 12));
    EXPECT_EQ(stops[1].fp, stops[0].fp);

    // The breakpoint stops the next run again.
    ScriptCommands({Run("run")});
    // Removes the two stops of the first run, which would otherwise be counted with the new one.
    transport.sent.clear();
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, main), 1);
    ASSERT_EQ(Stops().size(), 1u);
    EXPECT_EQ(Stops()[0].pc, uint32_t(main + 5));
    EXPECT_TRUE(transport.announcedMatched);
}

TEST_F(DebugManagerTest, StepInOntoAWaitingNativeStopsBeforeItIsRepeated)
{
    const int32_t waits = vm.GetFunctionOffset("waits");
    // The native yields on its first call and finishes on the repeat, where firstTime is false,
    // with 3 as its result.
    vm.m_onNative = [](TestVM* v, VrnScriptVM_IndexFunctionArgs* args) {
        if (args->firstTime)
            v->m_yielded = VrnScriptVM::YT_FUNCTION;
        args->result = 3;
    };
    Deliver({Brks({waits})});
    ScriptCommands({Run("stepin", waits, waits + 4), Run("run")});
    VMValue result;
    // 0 means the script has not finished: the native yielded. The step is already recorded as a
    // stop, and the script stays stopped until TickScript handles the "run", repeats the native
    // and returns 1.
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, waits), 0);
    EXPECT_TRUE(vm.DebugHandler()->m_stopped);
    EXPECT_EQ(vm.DebugHandler()->m_stopReason, SR_STEPPED);
    EXPECT_EQ(vm.TickScript(result, SCVT_INT), 1);
    EXPECT_EQ(result.m_data.vali, 3);
    EXPECT_EQ(Stops().size(), 2u);
}

TEST_F(DebugManagerTest, GlobalBreakpointsReachLaterVMsAndSurviveOwnLists)
{
    Deliver({GBrks({main + 3})});
    EXPECT_EQ(vm.DebugHandler()->Mark(main + 3), VrnScriptVMDebugHandler::kMarkGlobal);
    TestVM later;
    Register(later);
    // The table was delivered before this VM existed, so the manager must have kept it and applied
    // it on registration.
    EXPECT_EQ(later.DebugHandler()->Mark(main + 3), VrnScriptVMDebugHandler::kMarkGlobal);

    // An offset holds one mark, and the VM's own hides the global one at main + 3. Emptying the
    // own list brings the global mark back there, while main + 5 has none to fall back on.
    Deliver({Brks({main + 3, main + 5})});
    EXPECT_EQ(vm.DebugHandler()->Mark(main + 3), VrnScriptVMDebugHandler::kMarkOwn);
    EXPECT_EQ(vm.DebugHandler()->Mark(main + 5), VrnScriptVMDebugHandler::kMarkOwn);
    Deliver({Brks({})});
    EXPECT_EQ(vm.DebugHandler()->Mark(main + 3), VrnScriptVMDebugHandler::kMarkGlobal);
    EXPECT_EQ(vm.DebugHandler()->Mark(main + 5), 0);

    // A table that does not fit, or is cut short, is refused and empties the
    // table, leaving the marks as they were.
    testing::internal::CaptureStderr();
    // 2000 offsets make a body of 4 + 16 + 4 + 4 + 8000 + 4 = 8032 bytes, against the 4096 passed
    // to the manager.
    MemoryTransport::Packet huge = GBrks(std::vector<int32_t>(2000, main));
    MemoryTransport::Packet cut = GBrks({main});
    // Takes away half of the closing -1, so the list has no complete end.
    cut.body.resize(cut.body.size() - 2);
    Deliver({huge, cut});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.m_pbpDataSize, 0);
    EXPECT_EQ(vm.DebugHandler()->Mark(main + 3), VrnScriptVMDebugHandler::kMarkGlobal);
    TestVM afterRefusal;
    Register(afterRefusal);
    // With the table emptied there is nothing to apply to a newly registered VM, although the
    // older one keeps its mark.
    EXPECT_EQ(afterRefusal.DebugHandler()->Mark(main + 3), 0);
}

TEST_F(DebugManagerTest, ANewDebuggerIsGreetedAndItsStopRequestStopsTheNextRun)
{
    // A debugger connects: hello, one newvm per VM (newest first), initdone;
    // the game waits for its initdone.
    transport.connected = false;
    // This pump lets the manager see the link down, so that the connection made below counts as a
    // new one.
    manager.Update();
    TestVM second;
    Register(second);
    transport.sent.clear();
    // Both steps happen within the single manager.Update below: its first pump brings up the link,
    // and a later one, while it waits, delivers the debugger's initdone.
    transport.onUpdate = [step = 0](MemoryTransport& t) mutable {
        if (step == 0)
            t.connected = true;
        else if (step == 1)
            t.incoming.push_back({"initdone", 0, {}});
        ++step;
    };
    manager.Update();
    EXPECT_EQ(transport.SentIdents(), (std::vector<std::string>{"hello", "newvm", "newvm", "initdone"}));
    // A newvm body starts with the same fields as a vmstop, so StateOf can read the VMID. Index 0
    // is the hello.
    EXPECT_EQ(StateOf(transport.sent[1]).vmid, second.DebugHandler()->m_uid);
    EXPECT_EQ(StateOf(transport.sent[2]).vmid, vm.DebugHandler()->m_uid);

    // It asks for a stop: the next run to start stops, and goes on at "run".
    transport.onUpdate = nullptr;
    transport.sent.clear();
    // No script is running yet, so the request has to stay pending until CallFunction starts one.
    Deliver({{"stop", 0, {}}});
    ScriptCommands({Run("run")});
    VMValue result;
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, main), 1);
    ASSERT_EQ(Stops().size(), 1u);
    EXPECT_EQ(Stops()[0].vmid, vm.DebugHandler()->m_uid);
    EXPECT_EQ(Stops()[0].reason, uint32_t(SR_STOP));
    EXPECT_EQ(transport.SentIdents().back(), "vmresume");
}

TEST_F(DebugManagerTest, EvalAnswersValuesAndErrors)
{
    VMValue* score = VrnScriptVM::CreateGlobalVariable(Hash("score"));
    *score = 12;
    // The code part is an image less its first byte; execution starts one
    // byte into its code.
    auto evalImage = [](const char* text) {
        // Because of that skipped byte, each text below opens with an END that is not executed.
        std::vector<uint8_t> image = Assembled(text);
        return std::vector<uint8_t>(image.begin() + 1, image.end());
    };
    const std::vector<uint8_t> readsImport = evalImage(".vars 1\nEND\nPUSH_GLOBAL_CO 0\nRETURN_SCRIPT_FUNCTION\n");
    const std::vector<uint8_t> yields = evalImage("END\nPUSH_INT_C 1\nYIELD\n");
    const std::vector<uint8_t> spins = evalImage("END\nspin:\nGOTO spin\n");
    const uint64_t uid = vm.DebugHandler()->m_uid;
    testing::internal::CaptureStderr();
    // All six are answered in one pump and in order, and the request ids tell the answers apart.
    // In the bodies, the second number after the VMID counts the imports listed before the code.
    Deliver({
        {"eval", 7, BodyBuilder().U64(uid).U32(0).U32(1).U32(EIK_GLOBAL).Str("score").Raw(readsImport).bytes},
        {"eval", 8, BodyBuilder().U64(999).U32(0).U32(0).bytes},
        {"eval", 9, BodyBuilder().U64(uid).U32(0).U32(0).Raw(yields).bytes},
        {"eval", 10, BodyBuilder().U64(uid).U32(0).U32(1).U32(EIK_GLOBAL).Str("nothing").Raw(readsImport).bytes},
        {"eval", 11, BodyBuilder().U64(uid).U32(0).U32(0).Raw({1, 2, 3}).bytes},
        {"eval", 12, BodyBuilder().U64(uid).U32(0).U32(0).Raw(spins).bytes},
    });
    testing::internal::GetCapturedStderr();
    // The global was created through a static function and does not belong to the fixture's VM, so
    // the test removes it itself.
    VrnScriptVM::RemoveGlobalVariable(Hash("score"));
    ASSERT_EQ(transport.sent.size(), 6u);
    EXPECT_EQ(transport.sent[0].ident, "value");
    EXPECT_EQ(transport.sent[0].requestId, 7u);
    // The answer is the type followed by the value, each in 32 bits.
    EXPECT_EQ(transport.sent[0].body, BodyBuilder().U32(SCVT_INT).U32(12).bytes);
    const std::pair<uint64_t, const char*> errors[] = {
        {8, "vm not found"}, {9, "script didn't finish"}, {10, "global variable not found"}, {11, "bad code"},
        {12, "script didn't finish"}}; // an endless loop is cut off
    // Answer 0 is the value, so errors[i] belongs to sent[i + 1].
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(transport.sent[i + 1].ident, "error");
        EXPECT_EQ(transport.sent[i + 1].requestId, errors[i].first);
        EXPECT_EQ(ErrorText(transport.sent[i + 1]), errors[i].second);
    }
    // Neither the yielding script nor the endless one may stay loaded in the VM used for
    // evaluation.
    EXPECT_EQ(manager.m_debugVm.GetScript(), nullptr);
}

TEST_F(DebugManagerTest, PrintsGoToTheDebuggerAndUnregisteringSaysGoodbye)
{
    vm.DebugPrintf("hello %d\n", 3);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].ident, "print");
    EXPECT_TRUE(vm.Printed("hello 3"));
    // Read beforehand, since the handler is gone once the script is unregistered.
    const uint64_t uid = vm.DebugHandler()->m_uid;
    vm.UnregisterScript();
    EXPECT_EQ(vm.DebugHandler(), nullptr);
    EXPECT_EQ(manager.FindHandler(uid), nullptr);
    EXPECT_EQ(transport.SentIdents(), (std::vector<std::string>{"print", "sleepvm", "delvm"}));
    EXPECT_EQ(transport.sent[2].body, BodyBuilder().U64(uid).bytes);
}

// Whatever a debugger leaves behind when it goes, the game goes on without it.
TEST_F(DebugManagerTest, ADebuggerThatLeavesTakesItsStopsWithIt)
{
    Deliver({Brks({main + 5}), GBrks({main + 13})});
    // Stopped at the breakpoint, the debugger asks for a stop, then leaves.
    transport.onUpdate = [step = 0](MemoryTransport& t) mutable {
        // The first pump at the breakpoint queues the stop request, the next one cuts the link. No
        // "run" is ever sent, so losing the link is what has to release the script.
        if (step == 0)
            t.incoming.push_back({"stop", 0, {}});
        else
            t.connected = false;
        ++step;
    };
    VMValue result;
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, main), 1);
    EXPECT_EQ(result.m_data.vali, 5);
    // The global breakpoint at main + 13 still lay ahead in this run, and the stop request was
    // pending, yet neither caused a second stop.
    ASSERT_EQ(Stops().size(), 1u);

    // Nobody is connected: no breakpoint, global breakpoint or stop request
    // is left to hold the next run.
    transport.onUpdate = nullptr;
    transport.sent.clear();
    const int updatesBefore = transport.updates;
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, main), 1);
    EXPECT_TRUE(Stops().empty());
    // An unchanged count shows that the run did not enter the loop that pumps the transport while
    // stopped.
    EXPECT_EQ(transport.updates, updatesBefore);
}

TEST_F(DebugManagerTest, ASilentDebuggerHoldsTheGameOnlyForItsStartUpWait)
{
    // Bounds the wait for the debugger's initdone, so the Update below comes back after about 20
    // ms with a warning.
    manager.m_initDoneWait = std::chrono::milliseconds(20);
    transport.connected = false;
    manager.Update();
    transport.onUpdate = [](MemoryTransport& t) { t.connected = true; };
    testing::internal::CaptureStderr();
    manager.Update(); // connects, sends its burst, and waits for an answer that never comes
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("no initdone"), std::string::npos) << warning;
    // This is the initdone that the target itself sends to end its greeting, not the debugger's
    // missing answer.
    EXPECT_EQ(transport.SentIdents().back(), "initdone");
}

TEST_F(DebugManagerTest, AStopSignalEndsTheDebugLoop)
{
    Deliver({Brks({main + 5})});
    // The debugger stays but never resumes; the user presses ^C.
    transport.onUpdate = [](MemoryTransport& t) {
        // Waits until vmstop is the last packet sent, so the press arrives while the script is
        // held. With no command queued, nothing else would end the loop.
        if (!t.sent.empty() && t.sent.back().ident == "vmstop")
            host_os::PressPowerFromSignal();
    };
    VMValue result;
    EXPECT_EQ(vm.CallFunction(result, SCVT_INT, main), 1);
    EXPECT_TRUE(host_os::IsPowerPressSignalled()); // still waiting for the game's next retrace
    EXPECT_EQ(transport.SentIdents().back(), "vmresume");
    // The press is still signalled and lives outside the fixture, so it has to be cleared before
    // other tests run.
    host_os::Reset();
}

// A debugger that floods the game with packets it cannot use gets a line
// for each of the first ten of a second, and one for the rest, counted.
TEST_F(DebugManagerTest, AFloodOfPacketsItCannotUseIsSaidOnceASecond)
{
    // Each delivery holds 5001 packets, so two make 10,002. Ten get their own line, which leaves
    // the 9992 expected below.
    std::vector<MemoryTransport::Packet> flood(5000, MemoryTransport::Packet{"junk", 7, {}});
    // Comes after 5000 others, when the ten lines are used up, so it adds to the count without a
    // line of its own.
    flood.push_back({"brks", 8, {1, 2}}); // too short to process
    testing::internal::CaptureStderr();
    Deliver(flood);
    Deliver(flood);
    const std::string during = testing::internal::GetCapturedStderr();
    // Exactly ten lines also means that the summary has not been printed yet. Both deliveries must
    // fall within the same second for this to hold.
    EXPECT_EQ(std::count(during.begin(), during.end(), '\n'), 10) << during;
    EXPECT_NE(during.find("ignoring unknown packet: ident=\"junk\", requestId=7"), std::string::npos) << during;

    // Lets the second run out, so that the summary is due and a new allowance of ten lines begins.
    // The junk packet with id 9 is therefore named in full again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    testing::internal::CaptureStderr();
    manager.Update();
    Deliver({{"junk", 9, {}}});
    const std::string after = testing::internal::GetCapturedStderr();
    EXPECT_NE(after.find("9992 more packets ignored or not processed in the last second"), std::string::npos)
        << after;
    EXPECT_NE(after.find("ignoring unknown packet: ident=\"junk\", requestId=9"), std::string::npos) << after;
}
