// The interpreter: frames (laid out in VrnScriptVM_Frame.h), calls, returns,
// yields, the general step and the entry points.
//
// Two loops run the same instructions. Step executes one instruction on the
// general paths (operators through their routine tables, collections through
// their handlers); a VM with an instruction hook runs on it alone. The fast
// loop (VrnScriptVM_FastLoop.cpp) keeps the stack pointers and the program
// counter in locals, dispatches through a table of labels where the compiler
// has them, and handles the common cases of the frequent instructions itself;
// anything else, and every case that would grow the stack or report, it hands
// to Step from the instruction's start, so each instruction has one general
// definition.
#include <bit>
#include <cstddef>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapTypeHandler.h"
#include "script/VrnScriptVMText.h"
#include "script/VrnScriptVM_Frame.h"
#include "script/VrnScriptVM_Operators.h"
#include "script/VrnScriptVM_TypeHandler.h"
#include "script/debug/VrnScriptVMDebugManager.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;
using script_frame::CodeStart;
using script_frame::kFrameWordType;

namespace {

// The value a run ended by BC_END gives: a zero of the wanted type.
void ZeroOf(VMValue& result, VrnScriptVarType wanted)
{
    switch (wanted) {
    case SCVT_FLOAT: result = 0.0f; break;
    case SCVT_UINT: result = 0u; break;
    // Both string types give an empty counted string. Wanted types without a case of their own,
    // int among them, fall to the default and give INT 0.
    case SCVT_STRING:
    case SCVT_CONSTSTRING: result = NewScriptString("", 0); break;
    default: result = 0; break;
    }
}

} // namespace

// Inline: every entry from the host pushes three to five of them, and the
// push's own copy is kept out of line in this file.
[[gnu::always_inline]] inline bool VrnScriptVM::PushFrameWord(int32_t v)
{
    // Frame words go on the same stack as script values and differ from an int only by their type
    // byte, which FrameWord tests before it trusts a slot. With a stack size of 64, an m_sp of 62
    // still stores directly and leaves slot 63 free; an m_sp of 63 goes to GrowAndPush.
    VMStackElement e;
    e.vali = v;
    if (m_sp + 1 >= m_stackSize) // one slot always stays free above the top
        return GrowAndPush(e, kFrameWordType);
    m_pStack[m_sp] = e;
    m_pTypeStack[m_sp] = static_cast<uint8_t>(kFrameWordType);
    ++m_sp;
    return true;
}

// Reads a frame word only from a slot that lies on the stack and carries the frame word type. In
// any other case it gives false and leaves *v alone, so callers can walk a frame without trusting
// its numbers.
bool VrnScriptVM::FrameWord(int slot, int32_t* v) const
{
    if (slot < 0 || slot >= m_sp || m_pTypeStack[slot] != kFrameWordType)
        return false;
    *v = m_pStack[slot].vali;
    return true;
}

bool VrnScriptVM::PushCopy(int slot)
{
    // A frame word reads as the integer it holds, never as a frame word.
    if (m_pTypeStack[slot] == kFrameWordType)
        return PushInt(m_pStack[slot].vali);
    // PushAdopted takes over a reference instead of counting one, so the copy's own reference is
    // taken here first. The slot keeps the one it had.
    HandleIncRef(m_pStack[slot], GetStackType(slot));
    return PushAdopted(m_pStack[slot], GetStackType(slot));
}

// Ends the run for good: the 0 it returns, together with YT_STOP, makes TickScript answer null
// from then on. m_stackFailed is cleared because the failure has now been reported; left set, it
// would fault the next entry too. Neither the stack nor m_fp is unwound here.
int VrnScriptVM::Fault(VMValue& result, const char* reason)
{
    RuntimeError("script stopped: %s\n", reason);
    m_yielded = YT_STOP;
    m_stackFailed = false;
    result = null;
    return 0;
}

// Converts the top of the stack in place through the cast operators. An empty stack, a type that
// already fits, or a wanted type of SCVT_UNKNOWN and above leaves everything as it is; the two
// types without a cast report and leave the value unconverted.
void VrnScriptVM::ConvertTop(VrnScriptVarType wanted)
{
    if (m_sp == 0)
        return;
    const VrnScriptVarType type = GetStackType(m_sp - 1);
    if (wanted >= SCVT_UNKNOWN || type == wanted)
        return;
    if (wanted == SCVT_FUNCPTR) {
        RuntimeError("Cannot convert to function pointer from %s\n", GetTypeName(type));
        return;
    }
    if (wanted == SCVT_NULL) {
        RuntimeError("Cannot convert to complex type from %s\n", GetTypeName(type));
        return;
    }
    // Indexed by the wanted type's enum value, so the entries have to follow the order of that
    // enum. The types rejected above never reach their entries.
    static constexpr VrnScriptMathOperatorID kCasts[] = {OPID_CT_F, OPID_CT_F, OPID_CT_I, OPID_CT_UI,
                                                         OPID_CT_S, OPID_CT_S, OPID_CT_S};
    EvaluateOperator(kCasts[wanted]);
}

// Leaves the entry frame at m_fp (with any script frames above it unwound):
// restores the suspended script it recorded and removes the frame. False
// when the frame is damaged.
bool VrnScriptVM::EndEntryFrame(bool restoreSuspended)
{
    // A frame starts at its count n, followed by n arguments, a position and a link. In a script
    // frame the position is the return offset and the link the caller's m_fp. In an entry frame
    // the position is 0 and the link is the yield state from before the entry.
    int32_t n = 0;
    int32_t position = 0;
    int32_t link = 0;
    for (;;) {
        if (!FrameWord(m_fp, &n) || n < 0 || !FrameWord(m_fp + n + 1, &position) || !FrameWord(m_fp + n + 2, &link))
            return false;
        if (position == 0)
            break;
        // A caller's frame lies below the one it called. Insisting on that makes m_fp fall with
        // each round, so the loop ends even on damaged links.
        if (link < 0 || link >= m_fp)
            return false;
        ReleaseTopSlots(m_sp - m_fp); // a script frame, with its result slot
        m_fp = static_cast<uint16_t>(link);
    }
    // From here the link is a yield state and no longer a frame pointer, hence the different
    // range.
    if (link < 0 || link > static_cast<int32_t>(YT_RUNNING))
        return false;
    const uint16_t frame = m_fp;
    // EnterFrame pushes the offset and frame pointer only if the VM was not finished at the time,
    // so for YT_FINISHED those two slots do not belong to the frame and must not be read.
    if (link != YT_FINISHED && restoreSuspended) {
        int32_t offset = 0;
        int32_t fp = 0;
        if (!FrameWord(frame + n + 3, &offset) || !FrameWord(frame + n + 4, &fp) || fp < 0 || fp >= frame)
            return false;
        m_script.m_pCurrentPtr = CodeStart(m_pScript) + offset;
        m_fp = static_cast<uint16_t>(fp);
    }
    // The state from before the entry comes back: a script that had yielded when the host called
    // one of its functions is again yielded and can be ticked on.
    m_yielded = static_cast<YieldType>(link);
    // Counted from the saved `frame`, since m_fp may already point at the suspended script's
    // frame.
    ReleaseTopSlots(m_sp - frame);
    return true;
}

// Walks from the container through all keys but the last, then stores under the last one. With
// m_sp 10 and two keys, K1 is in slot 9, K2 in slot 8 and the value in slot 7: the loop reads
// container[K1], and the store sets K2 in that element. If a look-up fails or a level is no
// collection, nothing is stored.
void VrnScriptVM::IndexedStore(VMValue* container, int keys)
{
    // Stack: value, then `keys` keys with K1 on top.
    const int base = m_sp - keys - 1;
    // Gives a counted copy of a slot. Adopt borrows the slot's reference without counting it, and
    // Forget hands it back, so that v's destructor does not release what the stack still owns.
    auto slotValue = [this](int slot) {
        VMValue v;
        v.Adopt(m_pStack[slot], GetStackType(slot));
        VMValue copy(v);
        v.Forget();
        return copy;
    };
    VMValue current = *container;
    bool ok = keys >= 1;
    for (int j = 1; ok && j < keys; ++j) {
        const VrnScriptVM_TypeHandler* h = GetTypeHandler(current.m_type);
        VMValue element;
        ok = h != nullptr && h->GetCollectionElement(current.m_data, slotValue(m_sp - j), &element);
        current = element;
    }
    if (ok) {
        if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(current.m_type))
            h->SetCollectionElement(current.m_data, slotValue(m_sp - keys), slotValue(base));
    }
    // Keys and value leave the stack whether or not the store took place, so the instruction's
    // effect on the stack depth is the same in both cases.
    ReleaseTopSlots(keys + 1);
}

// Calls a native function with its arguments left in place on the stack. It returns -1 when the
// script goes on, or 0 when the function asked to be repeated or stopped the script. `start` is
// the instruction's first byte, kept so that a repeat can run it again.
int VrnScriptVM::NativeCall(VMValue& result, VrnScriptVarType wanted, const uint8_t* start, bool debug)
{
    const uint8_t* operands = start + 1;
    const int n = operands[0];
    VrnScriptVM_IndexFunctionArgs args;
    args.index = LoadBE16(operands + 1);
    if (debug) {
        m_DbgLineNo = static_cast<int16_t>(LoadBE16(operands + 5));
        const int16_t file = static_cast<int16_t>(LoadBE16(operands + 3));
        if (file != -1) {
            const auto* image = reinterpret_cast<const uint8_t*>(m_pScript);
            m_pDbgFilename = reinterpret_cast<const char*>(
                image + reinterpret_cast<const uint32_t*>(image + m_pScript->filenameListOffset)[file]);
        }
    }
    // YT_FUNCTION here means that this same instruction ended the last tick by asking to be
    // repeated. The arguments then still lie on the stack, with their first slot's number on top
    // of them.
    args.firstTime = m_yielded != YT_FUNCTION;
    int first = m_sp - n;
    if (!args.firstTime)
        first = Pop<int>(); // where the arguments of the repeated call start
    // On a repeat `first` comes from the stack, so it is checked against n. With three arguments
    // in slots 20 to 22, the stopped call pushed 20; popping it leaves m_sp at 23, and 23 - 20
    // gives the 3 expected.
    if (first < 0 || first > m_sp || m_sp - first != n)
        return Fault(result, "native call without its arguments");
    // Set before the call, because the handler reports through m_yielded: if it still reads
    // YT_RUNNING afterwards, the call is complete.
    m_yielded = YT_RUNNING;
    args.pArgTypes = m_pTypeStack + first;
    args.pArgValues = m_pStack + first;
    args.noArgs = n;
    IndexFunctionHandler(&args);
    if (m_yielded == YT_FUNCTION || m_yielded == YT_STOP)
        return NativeCallStopped(result, wanted, args.result, first, start);
    // Counted from `first` and not taken as n, so that anything left above the arguments goes with
    // them.
    ReleaseTopSlots(m_sp - first);
    PushAdopted(args.result.m_data, args.result.m_type); // the result's reference moves onto the stack
    // Without this the destructor of args would release the reference that the stack now holds.
    args.result.Forget();
    return -1; // go on
}

// Ends the tick after a native call that wants repeating or has stopped the script. For a repeat
// the arguments stay, their first slot is pushed for NativeCall to pop, and the program counter
// goes back to the call.
int VrnScriptVM::NativeCallStopped(VMValue& result, VrnScriptVarType wanted, const VMValue& value, int first,
                                   const uint8_t* start)
{
    if (m_yielded == YT_FUNCTION) {
        PushUInt(static_cast<uint32_t>(first));
        m_script.m_pCurrentPtr = start; // the same call again next tick
    }
    if (wanted >= SCVT_UNKNOWN || value.m_type == wanted) {
        result = value;
    } else {
        // The conversion borrows the top of the stack and takes its value off again, so the slot
        // number pushed above is back on top for the next tick.
        Push(value);
        ConvertTop(wanted);
        result = Pop<VMValue>();
    }
    return 0;
}

// Executes the instruction at the program counter: -1 to go on, else the
// loop's result.
int VrnScriptVM::Step(VMValue& result, VrnScriptVarType wanted)
{
    const uint8_t* const code = CodeStart(m_pScript);
    const uint8_t* const codeEnd = code + m_pScript->scriptBinSize;
    const auto* image = reinterpret_cast<const uint8_t*>(m_pScript);
    // A reference to the stored program counter, not a copy: each operand read moves it at once,
    // and EndEntryFrame or a nested run can change it under this function.
    const uint8_t*& pc = m_script.m_pCurrentPtr;
    auto u8 = [&pc] { return *pc++; };
    auto s16 = [&pc] { const auto v = static_cast<int16_t>(LoadBE16(pc)); pc += 2; return v; };
    auto u16 = [&pc] { const auto v = LoadBE16(pc); pc += 2; return v; };
    auto u32 = [&pc] { const auto v = LoadBE32(pc); pc += 4; return v; };
    auto text = [&pc] { const char* t = reinterpret_cast<const char*>(pc); pc += std::strlen(t) + 1; return t; };
    // The file index comes before the line number in the byte code. An index of -1 keeps the file
    // name that was set last and updates the line alone.
    auto location = [&] {
        const int16_t file = s16();
        m_DbgLineNo = s16();
        if (file != -1)
            m_pDbgFilename = reinterpret_cast<const char*>(
                image + reinterpret_cast<const uint32_t*>(image + m_pScript->filenameListOffset)[file]);
    };
    // Pushes the text's address without copying or counting it, so the value relies on the
    // script's bytes staying where they are. pushText makes a counted string instead.
    auto pushConst = [this](const void* p) {
        VMStackElement e;
        e.SetPointer(p);
        PushAdopted(e, SCVT_CONSTSTRING);
    };
    auto pushText = [this](const char* t) {
        const VMValue s = NewScriptString(t, static_cast<uint32_t>(std::strlen(t)));
        Push(s);
    };
    // Local n is slot m_sp - n; script variable s is slot s.
    auto localSlot = [this](int n) { return n >= 1 && n <= m_sp ? m_sp - n : -1; };
    // Script variables lie below stackResetOffset, where EnterScript has filled the slots with
    // nulls. Any other number gives -1, which the load and store helpers turn into an error
    // report.
    auto scriptVariable = [this](int s) {
        return s >= 0 && s < m_sp && s < m_pScript->stackResetOffset && m_pTypeStack[s] != kFrameWordType ? s : -1;
    };
    // Moves the top value into a slot (never a frame word), releasing what
    // was there.
    auto store = [this](int slot) {
        // The value to be stored is itself in slot m_sp - 1, so the target must lie below it. The
        // -1 of a failed slot look-up ends up here too.
        if (slot < 0 || slot >= m_sp - 1 || m_pTypeStack[slot] == kFrameWordType) {
            RuntimeError("store outside the script's variables ignored\n");
            ReleaseTopSlots(1);
            return;
        }
        // The value moves with its reference, so no count changes for it; only the old content is
        // released. Callers work out a local's slot before this: with m_sp 12, operand 3 means
        // slot 9, the value in slot 11 being counted as local 1.
        --m_sp;
        HandleDecRef(m_pStack[slot], GetStackType(slot));
        m_pStack[slot] = m_pStack[m_sp];
        m_pTypeStack[slot] = m_pTypeStack[m_sp];
    };
    auto pushSlot = [this](int slot) {
        if (slot < 0) {
            RuntimeError("read outside the stack gives null\n");
            PushNull();
        } else {
            PushCopy(slot);
        }
    };
    // Reads the count at m_fp and gives 0 if it is no frame word or names more arguments than the
    // stack holds, so that parameter reads stay inside the stack.
    auto argumentCount = [this] {
        int32_t n = 0;
        return FrameWord(m_fp, &n) && n >= 0 && n < m_sp - m_fp ? n : 0;
    };
    // Parameter 0 is the argument count and the arguments start at 1. A number out of range gives
    // INT 0, unlike BC_GETARG, which counts from 0 and gives null.
    auto pushParam = [&](int n) {
        const int32_t argc = argumentCount();
        if (n == 0)
            PushInt(argc);
        else if (n < 0 || n > argc)
            PushInt(0);
        else
            PushCopy(m_fp + n);
    };
    auto pushData = [&](uint32_t i) {
        // The load proved every index in range; debug builds check it again.
        KART_DEBUG_ASSERT(i < *reinterpret_cast<const uint32_t*>(image + m_pScript->globalDataOffset));
        // The table starts with its 32-bit count, so the entries begin four bytes in. The entry is
        // adopted uncounted, Push takes the stack's reference, and Forget keeps v from releasing
        // one it never took.
        const auto* values = reinterpret_cast<const VrnScriptDataValue*>(image + m_pScript->globalDataOffset + 4);
        VMValue v;
        v.Adopt(VMStackElement(), static_cast<VrnScriptVarType>(values[i].type));
        v.m_data.valu = values[i].payload;
        Push(v); // constants are uncounted; native data values get their reference
        v.Forget();
    };
    auto release = [this](int n) {
        if (n > m_sp)
            RuntimeError("pop below the bottom of the stack\n");
        ReleaseTopSlots(n);
    };
    // Builds a script frame around arguments that are already pushed. With m_sp 10 and n 2, the
    // result slot is 7 and the arguments are in 8 and 9; the return offset goes to 10 and the
    // caller's m_fp to 11, and m_fp becomes 12 - 3 - 2 = 7. A negative target leaves the program
    // counter to the caller.
    auto call = [&](int n, int32_t target) {
        // Taken after all operands have been read, so it is the offset of the next instruction. It
        // cannot be 0, which leaves position 0 free to mark an entry frame.
        const int32_t back = static_cast<int32_t>(pc - code);
        if (m_sp < n + 1) {
            RuntimeError("script call without its result slot and arguments\n");
            return false;
        }
        PushFrameWord(back);
        PushFrameWord(m_fp);
        if (m_stackFailed)
            return false; // without its frame words there is no frame to build
        m_fp = static_cast<uint16_t>(m_sp - 3 - n);
        // The result slot becomes the frame's count word, so the value the caller left in it is
        // released first.
        HandleDecRef(m_pStack[m_fp], GetStackType(m_fp));
        m_pStack[m_fp].vali = n;
        m_pTypeStack[m_fp] = kFrameWordType;
        if (target >= 0)
            pc = code + target;
        return true;
    };

    // A push that could not grow the stack is caught here at the start of the next instruction,
    // which is why most cases below push without checking.
    if (m_stackFailed)
        return Fault(result, "the stack cannot grow");
    // Jumps and calls set the program counter without testing their target. This check before each
    // fetch is what catches one outside the byte code.
    if (pc < code || pc >= codeEnd)
        return Fault(result, "ran off the end of the byte code");
    if (m_pInstructionHook != nullptr) {
        m_pInstructionHook(this, *pc);
        if (m_bAbortRequested) {
            // Cleared so that the request ends this run alone and not the next one as well.
            m_bAbortRequested = false;
            return Fault(result, "stopped by its host");
        }
    }
    // Kept for native calls, whose operands are read from here and which return to this byte when
    // they are to be repeated.
    const uint8_t* const start = pc;
    const uint8_t op = u8();
    switch (op) {
    case BC_END: {
        ZeroOf(result, wanted);
        if (!EndEntryFrame(true))
            return Fault(result, "frame damaged");
        return 1;
    }
    case BC_PUSH_INT: PushInt(static_cast<int32_t>(u32())); break;
    case BC_PUSH_UINT: PushUInt(u32()); break;
    case BC_PUSH_FLOAT: PushFloat(std::bit_cast<float>(u32())); break;
    case BC_PUSH_STRING: pushConst(text()); break;
    // Relative offsets, here and in the jumps, count from the end of the operand. A BC_GOTO at
    // offset 100 has its operand at 101 and 102, so a distance of -10 leads to 103 - 10 = 93.
    case BC_PUSH_STRING_AT: { const int16_t d = s16(); pushConst(pc + d); break; }
    case BC_PUSH_LOCAL: pushSlot(localSlot(static_cast<int32_t>(u32()))); break;
    case BC_PUSH_LOCAL_CO: pushSlot(localSlot(u8())); break;
    case BC_PUSH_LOCAL_SO: pushSlot(localSlot(s16())); break;
    case BC_PUSH_DATAVAL: pushData(u16()); break;
    case BC_PUSH_DATAVAL_CO: pushData(u8()); break;
    case BC_PUSH_PARAM: pushParam(static_cast<int32_t>(u32())); break;
    case BC_PUSH_PARAM_CO: pushParam(u8()); break;
    case BC_PUSH_PARAM_SO: pushParam(s16()); break;
    case BC_DO_MATH_OP: EvaluateOperator(static_cast<VrnScriptMathOperatorID>(u8())); break;
    case BC_SET_LOCAL: store(localSlot(static_cast<int32_t>(u32()))); break;
    case BC_SET_LOCAL_CO: store(localSlot(u8())); break;
    case BC_SET_LOCAL_SO: store(localSlot(s16())); break;
    case BC_CALL_FUNCTION:
    case BC_UNUSED_1:
    case BC_CALL_OBJECT_FUNCTION: break;
    case BC_CALL_INDEX_FUNCTION:
    case BC_CALL_INDEX_FUNCTION_DBG: {
        // Moved past the instruction before the call: if the native function enters the script
        // again, EnterFrame records this position as the place to resume. The lengths are the
        // opcode, the count and a two-byte index, plus two bytes each for file and line in the
        // debug form.
        pc = start + (op == BC_CALL_INDEX_FUNCTION ? 4 : 8);
        const int done = NativeCall(result, wanted, start, op == BC_CALL_INDEX_FUNCTION_DBG);
        if (done >= 0)
            return done;
        break;
    }
    // The distance is read first, so that it is consumed whether or not the jump is taken.
    case BC_GOTO_IF_TRUE: { const int16_t d = s16(); if (PopTruth()) pc += d; break; }
    case BC_GOTO_IF_FALSE: { const int16_t d = s16(); if (!PopTruth()) pc += d; break; }
    case BC_GOTO: { const int16_t d = s16(); pc += d; break; }
    case BC_PRINT: release(u8()); break;
    case BC_RESERVE_LOCAL: PushInt(0); break;
    case BC_POP_ONE: release(1); break;
    // The operand is one less than the number of values, so a byte covers 1 to 256.
    case BC_POP_N: release(u8() + 1); break;
    case BC_CALL_SCRIPT_FUNCTION:
    case BC_CALL_SCRIPT_FUNCTION_DBG: {
        const int n = u8();
        const int32_t d = static_cast<int32_t>(u32());
        if (op == BC_CALL_SCRIPT_FUNCTION_DBG)
            location();
        // The distance counts from the end of the whole instruction, so the location must have
        // been read by now. A plain call at offset 200 takes six bytes: with a distance of -150
        // its target is 206 - 150 = 56. The debug form is four bytes longer.
        if (!call(n, static_cast<int32_t>(pc - code) + d))
            return Fault(result, m_stackFailed ? "the stack cannot grow" : "bad script call");
        break;
    }
    case BC_RETURN_SCRIPT_FUNCTION:
    case BC_RETURN_SCRIPT_FUNCTION_DBG: {
        int32_t n = 0;
        int32_t position = 0;
        int32_t link = 0;
        // The last bound asks for a value above the frame words: the link is at m_fp + n + 2, so a
        // return value needs m_sp to be at least m_fp + n + 4.
        if (!FrameWord(m_fp, &n) || n < 0 || !FrameWord(m_fp + n + 1, &position) ||
            !FrameWord(m_fp + n + 2, &link) || m_sp < m_fp + n + 4)
            return Fault(result, "return through a damaged frame");
        if (position != 0) {
            if (link < 0 || link >= m_fp)
                return Fault(result, "return through a damaged frame");
            // The value is taken off with its own reference before the frame and its locals are
            // released. The push then lands in the slot the count word occupied, which is the
            // result slot the caller reserved.
            const VMValue value = Pop<VMValue>();
            ReleaseTopSlots(m_sp - m_fp);
            Push(value);
            m_fp = static_cast<uint16_t>(link);
            pc = code + position;
            break;
        }
        // Position 0: the function was entered by the host, so the value leaves the VM. It is
        // converted while still on the stack, and only then is the entry frame removed.
        ConvertTop(wanted);
        result = Pop<VMValue>();
        if (!EndEntryFrame(true))
            return Fault(result, "frame damaged");
        return 1;
    }
    case BC_CALL_RUNTIME_FUNCTION:
    case BC_CALL_RUNTIME_FUNCTION_DBG: {
        const int n = u8();
        pc += op == BC_CALL_RUNTIME_FUNCTION ? 4 : 8; // the hash, and the location it skips
        // No function is called: the arguments are dropped and INT 0 takes the place of a result,
        // so the stack has the depth the following code expects.
        release(n);
        PushInt(0);
        break;
    }
    case BC_YIELD:
    case BC_YIELD_DBG:
        if (op == BC_YIELD_DBG)
            location();
        // The frame and its locals stay, and the program counter is already past the yield, so
        // TickScript resumes with the next instruction. The value goes out as it is, without
        // conversion to the wanted type.
        result = Pop<VMValue>();
        m_yielded = YT_YIELD;
        return 0;
    case BC_GETARG: {
        const int i = Pop<int>();
        const int argc = argumentCount();
        if (i < 0 || i >= argc)
            PushNull();
        else
            PushCopy(m_fp + 1 + i);
        break;
    }
    case BC_GETSIZE: {
        const VMValue v = Pop<VMValue>();
        // A value whose type has no handler counts as a single element.
        int size = 1;
        if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(v.m_type))
            h->GetCollectionSize(v.m_data, &size);
        PushInt(size);
        break;
    }
    case BC_GETTYPE: {
        const VMValue v = Pop<VMValue>();
        // Scripts see one string type, whether the text is constant or counted.
        PushInt(static_cast<int>(v.m_type == SCVT_CONSTSTRING ? SCVT_STRING : v.m_type));
        break;
    }
    case BC_PUSH_NEW_OBJECT: {
        const uint8_t type = u8();
        VrnScriptVM_IndexFunctionArgs args;
        args.index = u8();
        const uint32_t n = u32();
        if (n > m_sp)
            return Fault(result, "object created from missing arguments");
        const int first = m_sp - static_cast<int>(n);
        args.pArgTypes = m_pTypeStack + first;
        args.pArgValues = m_pStack + first;
        args.noArgs = static_cast<int32_t>(n);
        if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(type))
            h->CreateObject(&args);
        // The arguments may go only now, since CreateObject read them straight from the stack
        // through args.
        ReleaseTopSlots(static_cast<int>(n));
        Push(args.result);
        break;
    }
    case BC_INDEX_COMPLEX: {
        if (m_sp < 2) {
            release(2);
            PushNull();
            break;
        }
        const VrnScriptVM_TypeHandler* h = GetTypeHandler(GetStackType(m_sp - 2));
        if (h == nullptr) {
            ReleaseTopSlots(1); // the container stays as the result
            break;
        }
        // The key lies above the container. Both are held in values of their own until the element
        // has been pushed, so the container lives at least that long.
        const VMValue key = Pop<VMValue>();
        const VMValue container = Pop<VMValue>();
        VMValue element;
        h->GetCollectionElement(container.m_data, key, &element);
        Push(element);
        break;
    }
    case BC_SET_LOCAL_INDEXED:
    case BC_SET_GLOBAL_INDEXED:
    case BC_SET_REALGLOBAL_INDEXED: {
        const int keys = u8();
        // Holds its own reference to the collection while IndexedStore works on it. If the operand
        // names no usable slot it stays a default value, and the keys and the stored value are
        // still dropped.
        VMValue container;
        if (op == BC_SET_REALGLOBAL_INDEXED) {
            container = *FindOrCreateGlobalVariable(u32());
        } else {
            const int16_t n = s16();
            // The value and the keys are still on the stack here, so a local's number counts them
            // too: with m_sp 10, one key and one value, number 5 is slot 5 and numbers 1 and 2 are
            // the key and the value.
            const int slot = op == BC_SET_LOCAL_INDEXED ? localSlot(n) : scriptVariable(n);
            if (slot >= 0 && m_pTypeStack[slot] != kFrameWordType) {
                HandleIncRef(m_pStack[slot], GetStackType(slot));
                container.Adopt(m_pStack[slot], GetStackType(slot));
            }
        }
        if (keys + 1 > m_sp) {
            release(keys + 1);
            break;
        }
        IndexedStore(&container, keys);
        break;
    }
    case BC_DBG_MARK: DebugPrintf("debug\n"); break;
    case BC_DBG_LINE: DebugPrintf("line %d\n", static_cast<int32_t>(u32())); break;
    case BC_SET_GLOBAL: store(scriptVariable(s16())); break;
    case BC_PUSH_GLOBAL: pushSlot(scriptVariable(s16())); break;
    case BC_PUSH_GLOBAL_CO: pushSlot(scriptVariable(u8())); break;
    case BC_REMOVEELEMENT: {
        const VMValue key = Pop<VMValue>();
        const VMValue container = Pop<VMValue>();
        if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(container.m_type))
            h->RemoveCollectionElement(container.m_data, key);
        break;
    }
    case BC_CREATE_STRING: pushText(text()); break;
    case BC_CREATE_STRING_AT: { const int16_t d = s16(); pushText(reinterpret_cast<const char*>(pc + d)); break; }
    case BC_SET_REALGLOBAL: {
        VMValue* global = FindOrCreateGlobalVariable(u32());
        *global = Pop<VMValue>();
        break;
    }
    case BC_PUSH_REALGLOBAL: Push(*FindOrCreateGlobalVariable(u32())); break;
    case BC_PUSH_NULL: PushNull(); break;
    case BC_PUSH_INT_C: PushInt(static_cast<int8_t>(u8())); break;
    case BC_PUSH_INT_S: PushInt(s16()); break;
    case BC_PUSH_INT_UC: PushInt(u8()); break;
    case BC_PUSH_INT_US: PushInt(u16()); break;
    case BC_PUSH_UINT_C: PushUInt(u8()); break;
    case BC_PUSH_UINT_S: PushUInt(u16()); break;
    case BC_GETKEYS: {
        const VMValue v = Pop<VMValue>();
        VMValue keys;
        if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(v.m_type))
            h->GetCollectionKeys(v.m_data, keys);
        Push(keys);
        break;
    }
    case BC_CALL_FUNCTION_PTR:
    case BC_CALL_FUNCTION_PTR_DBG: {
        const int n = u8();
        if (op == BC_CALL_FUNCTION_PTR_DBG)
            location();
        if (m_sp < n + 2)
            return Fault(result, "call through a function value without its operands");
        // Saved before call() replaces m_fp, for the case that the value names no function and the
        // frame is undone.
        const uint16_t callerFp = m_fp;
        if (!call(n, -1))
            return Fault(result, "the stack cannot grow");
        // The function value lies directly below the result slot. It is not part of the frame, so
        // it stays under the result both after a return and after a failed look-up.
        const int fn = m_fp - 1;
        const VrnScriptVarType type = GetStackType(fn);
        int32_t offset = -1;
        // Numbers and function pointers are used directly as the look-up key; a string is first
        // hashed as the function's name.
        if (type == SCVT_INT || type == SCVT_UINT || type == SCVT_FUNCPTR) {
            offset = GetFunctionOffset(m_pStack[fn].valu);
        } else if (IsStringType(type)) {
            const char* name = m_pStack[fn].vals.get();
            offset = GetFunctionOffset(Hash(name));
        }
        if (offset >= 0) {
            pc = code + offset;
            break;
        }
        // No such function: unwind the new frame; the result is INT 0.
        RuntimeError("call through a function value that names no function\n");
        const int frame = m_fp;
        // Everything above the count word goes, including the arguments. The count word itself
        // becomes the INT 0 result, in the slot where a return would have put one.
        ReleaseTopSlots(m_sp - frame - 1);
        m_pStack[frame].vali = 0;
        m_pTypeStack[frame] = SCVT_INT;
        m_fp = callerFp;
        break;
    }
    case BC_PUSH_FUNCPTR: {
        VMStackElement e;
        e.valu = u32();
        PushAdopted(e, SCVT_FUNCPTR);
        break;
    }
    default:
        // Operators also have one-byte opcodes of their own, numbered on from BC_OPID_START;
        // BC_DO_MATH_OP carries the operator's number as an operand instead.
        if (op >= BC_OPID_START && op <= BC_OPID_LOG_OR)
            EvaluateOperator(static_cast<VrnScriptMathOperatorID>(op - BC_OPID_START));
        break; // bytes that are no opcode are stepped over
    }
    return -1;
}

// Chooses the loop once per run. An instruction hook or a debugger has to see each instruction, so
// with either of them the fast loop is not used.
int VrnScriptVM::Interpret(VMValue& result, VrnScriptVarType wanted)
{
    if (m_pInstructionHook == nullptr && !m_bDebugged)
        return RunFast(result, wanted);
    if (m_bDebugged)
        return InterpretDebugged(result, wanted);
    for (;;) {
        const int done = Step(result, wanted);
        if (done >= 0)
            return done;
    }
}

// The general path with the debug handler asked before each instruction. A
// stop returns 0 with the VM still running, so the entry point's debug loop
// waits and then continues from the same instruction.
VrnScriptVMDebugHandler* VrnScriptVM::DebugHandler() const
{
    return m_bDebugged ? VrnScriptVMDebugHandler::Of(this) : nullptr;
}

int VrnScriptVM::InterpretDebugged(VMValue& result, VrnScriptVarType wanted)
{
    for (;;) {
        // Looked up anew for each instruction, because the instruction before may have led to the
        // script being unregistered from the debugger. The run then goes on without it.
        VrnScriptVMDebugHandler* handler = DebugHandler();
        if (handler == nullptr)
            return Interpret(result, wanted);
        if (handler->CheckBeforeInstruction(DebugGetProgramCounter(), m_fp)) {
            result = null;
            return 0;
        }
        const int done = Step(result, wanted);
        // A native call that asks to be repeated gives the debugger control
        // first when it is stepping in.
        if (done == 0 && m_yielded == YT_FUNCTION && DebugHandler() != nullptr &&
            DebugHandler()->runType == RM_STEP_IN)
            DebugHandler()->Stop(SR_STEPPED, nullptr);
        if (done >= 0)
            return done;
    }
}

// Runs an entry under the debugger, waiting whenever it is stopped. `enter` builds the frame and
// is called at most once; after a stop Interpret continues in that frame, where a second `enter`
// would push another.
template <typename Enter>
int VrnScriptVM::RunDebugged(VMValue& result, VrnScriptVarType wanted, Enter enter)
{
    bool entered = false;
    for (;;) {
        VrnScriptVMDebugHandler* handler = DebugHandler();
        if (handler == nullptr)
            return entered ? Interpret(result, wanted) : enter();
        handler->m_debugManager->RunDebugMainLoopUntilNotStopped(handler);
        if (DebugHandler() != handler)
            continue; // the hooks unregistered the script while it waited
        const int done = entered ? Interpret(result, wanted) : enter();
        entered = true;
        if (done == 1)
            return 1;
        // A 0 with the VM still running is a debugger stop and no yield, so the loop waits and
        // continues instead of returning to the host.
        if (done == 0 && m_yielded == YT_RUNNING)
            continue;
        if (DebugHandler() != nullptr)
            DebugHandler()->OnYield();
        return done;
    }
}

// Completes an entry frame whose count and arguments start at `frame`, then runs it. With two
// arguments at frame 20, position 0 goes to slot 23 and the old yield state to 24; if the VM was
// not finished, the suspended offset goes to 25 and its m_fp to 26. EndEntryFrame reads them back
// in this layout.
int VrnScriptVM::EnterFrame(VMValue& result, VrnScriptVarType wanted, int32_t offset, uint16_t frame)
{
    // The caller has pushed the argument count and the arguments.
    const int32_t pc = static_cast<int32_t>(m_script.m_pCurrentPtr - CodeStart(m_pScript));
    const YieldType yielded = m_yielded;
    const int32_t callerFp = m_fp;
    const int words = yielded != YT_FINISHED ? 4 : 2;
    // The same bound as in PushFrameWord, for all words together: one slot stays free above the
    // last. With a size of 64 and four words, an m_sp of 59 takes this way and 60 the slower one.
    if (m_sp + words < m_stackSize) {
        // All of them at once, through locals: a store through the type
        // stack's bytes would make every member be read again.
        VMStackElement* const stack = m_pStack + m_sp;
        uint8_t* const types = m_pTypeStack + m_sp;
        m_sp = static_cast<uint16_t>(m_sp + words);
        stack[0].vali = 0;
        stack[1].vali = static_cast<int32_t>(yielded);
        types[0] = static_cast<uint8_t>(kFrameWordType);
        types[1] = static_cast<uint8_t>(kFrameWordType);
        if (words == 4) {
            stack[2].vali = pc;
            stack[3].vali = callerFp;
            types[2] = static_cast<uint8_t>(kFrameWordType);
            types[3] = static_cast<uint8_t>(kFrameWordType);
        }
    } else {
        PushFrameWord(0);
        PushFrameWord(m_yielded);
        if (m_yielded != YT_FINISHED) {
            PushFrameWord(pc);
            PushFrameWord(m_fp);
        }
    }
    // Also catches failed pushes from the callers, which leave their argument pushes unchecked.
    // All slots from `frame` up are released before the fault is reported.
    if (m_stackFailed) {
        ReleaseTopSlots(m_sp - frame);
        return Fault(result, "the stack cannot grow");
    }
    // The state and m_fp change only now that their old values are stored in the frame. A negative
    // offset keeps the program counter, which is how EnterScript starts from the current position.
    m_yielded = YT_RUNNING;
    m_fp = frame;
    if (offset >= 0)
        m_script.m_pCurrentPtr = CodeStart(m_pScript) + offset;
    return Interpret(result, wanted);
}

int VrnScriptVM::RunScript(VMValue& result, VrnScriptVarType wanted)
{
    if (m_bDebugged)
        return RunDebugged(result, wanted, [&] { return EnterScript(result, wanted); });
    return EnterScript(result, wanted);
}

int VrnScriptVM::EnterScript(VMValue& result, VrnScriptVarType wanted)
{
    if (m_pScript == nullptr) {
        DebugPrintf("no script registered to run\n");
        result = null;
        return 1;
    }
    // Makes the slots of the script variables, which must exist below the first frame. Where the
    // stack is already that high, nothing is added and the variables keep their values.
    while (m_sp < m_pScript->stackResetOffset && !m_stackFailed)
        PushNull();
    const uint16_t frame = m_sp;
    PushFrameWord(0);
    return EnterFrame(result, wanted, -1, frame);
}

// Resumes a suspended script from the stored program counter and m_fp, without a new frame. A
// finished or stopped VM gives null and 0.
int VrnScriptVM::TickScript(VMValue& result, VrnScriptVarType wanted)
{
    if (m_pScript == nullptr || m_yielded == YT_FINISHED || m_yielded == YT_STOP) {
        result = null;
        return 0;
    }
    if (m_bDebugged)
        return RunDebugged(result, wanted, [&] { return Interpret(result, wanted); });
    return Interpret(result, wanted);
}

int VrnScriptVM::CallFunction(VMValue& result, VrnScriptVarType wanted, int32_t offset)
{
    if (m_bDebugged)
        return RunDebugged(result, wanted, [&] { return EnterFunction(result, wanted, offset); });
    return EnterFunction(result, wanted, offset);
}

int VrnScriptVM::EnterFunction(VMValue& result, VrnScriptVarType wanted, int32_t offset)
{
    // Nothing to call: this returns 1 without setting `result`, so the caller's value stays as it
    // was.
    if (offset < 0 || m_pScript == nullptr)
        return 1;
    // Unlike a negative offset, one past the end of the byte code is a fault and puts the VM into
    // YT_STOP.
    if (offset >= m_pScript->scriptBinSize)
        return Fault(result, "call of a function outside the byte code");
    const uint16_t frame = m_sp;
    PushFrameWord(0);
    return EnterFrame(result, wanted, offset, frame);
}

int VrnScriptVM::CallFunctionWithArgs(VMValue& result, VrnScriptVarType wanted, int32_t offset, const VMValue& args)
{
    if (m_bDebugged)
        return RunDebugged(result, wanted, [&] { return EnterFunctionWithArgs(result, wanted, offset, args); });
    return EnterFunctionWithArgs(result, wanted, offset, args);
}

int VrnScriptVM::EnterFunctionWithArgs(VMValue& result, VrnScriptVarType wanted, int32_t offset,
                                       const VMValue& args)
{
    if (offset < 0 || m_pScript == nullptr)
        return 1;
    if (offset >= m_pScript->scriptBinSize)
        return Fault(result, "call of a function outside the byte code");
    const uint16_t frame = m_sp;
    if (args.m_type == SCVT_SARRAY) {
        // The commonest argument list, read in place: the handler's look-up
        // would count every element up and down once more on its way.
        const auto* a = static_cast<const VrnScriptVMArrayData*>(args.m_data.GetPointer());
        const int n = a->size;
        const VMValue* elements = a->pData.get();
        if (m_sp + 1 + n < m_stackSize) {
            // In one step where they fit, as EnterFrame pushes its words.
            VMStackElement* const stack = m_pStack + m_sp;
            uint8_t* const types = m_pTypeStack + m_sp;
            stack[0].vali = n;
            types[0] = static_cast<uint8_t>(kFrameWordType);
            for (int i = 0; i < n; ++i) {
                // The elements are copied as raw stack entries, which counts nothing, so each gets
                // the stack's reference here. The slower branch leaves that to Push.
                HandleIncRef(elements[i].m_data, elements[i].m_type);
                stack[1 + i] = elements[i].m_data;
                types[1 + i] = static_cast<uint8_t>(elements[i].m_type);
            }
            m_sp = static_cast<uint16_t>(m_sp + 1 + n);
        } else {
            PushFrameWord(n);
            for (int i = 0; i < n; ++i)
                Push(elements[i]);
        }
        return EnterFrame(result, wanted, offset, frame);
    }
    const VrnScriptVM_TypeHandler* h = GetTypeHandler(args.m_type);
    int n = 0;
    // Without a usable collection n is 0, so the loop below does not run and a null h is not
    // followed.
    if (h == nullptr || !h->IsCollectionType() || !h->GetCollectionSize(args.m_data, &n) || n < 0) {
        RuntimeError("function arguments are not a collection: called with none\n");
        n = 0;
    }
    // The arguments are looked up under the integer keys 0 to n - 1 in turn. A key that yields
    // nothing still pushes its default element, so the frame holds as many arguments as its count
    // word says.
    PushFrameWord(n);
    for (int i = 0; i < n; ++i) {
        VMValue key;
        key = i;
        VMValue element;
        h->GetCollectionElement(args.m_data, key, &element);
        Push(element);
    }
    return EnterFrame(result, wanted, offset, frame);
}
