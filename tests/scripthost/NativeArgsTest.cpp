/*
 * Checks how natives read the arguments a script passes and how they hand results back. The Call
 * helper lays out type tags and 32-bit values as a script would, and the VM::Arg family reads them
 * by tag: a matching kind gives the value, a number of the other kind is converted and reported,
 * and other mismatches give a neutral value and a message. Later tests cover handle results,
 * reference counts, the numbering of the handle types and the operators on them. Call stores bare
 * bits and takes no references, so strings and objects have to outlive it.
 */
#include "scripthost/core/NativeArgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TTYCapture.h"
#include "platform/os/HostArena.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/ScriptVM.h"

namespace {

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;

// The argument record of a call to Settings 3 (index 0x1B03), built from
// values as a script would pass them.
class Call {
public:
    Call& Add(VrnScriptVarType type, uint32_t bits)
    {
        VMStackElement e;
        e.valu = bits;
        m_values.push_back(e);
        m_types.push_back(static_cast<uint8_t>(type));
        return *this;
    }
    // Null arguments are written 0u, not 0: a plain 0 converts equally well to a pointer and to
    // uint32_t, which would make the call ambiguous between the two overloads.
    Call& Add(VrnScriptVarType type, const void* object)
    {
        return Add(type, ToArenaAddress(object));
    }
    Call& Float(float f)
    {
        // The bits are copied, not converted, because an argument slot holds the raw word: 2.75f
        // is passed as 0x40300000.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return Add(SCVT_FLOAT, bits);
    }
    // The record points into the two vectors, so it has to be fetched again after another Add,
    // which may move their storage. It is a member, too, and lives no longer than the Call.
    VrnScriptVM_IndexFunctionArgs* Args()
    {
        // The high byte selects the group and the low byte the native within it: 0x1B is Settings
        // and 03 its native 3, which is how the diagnostics name this call.
        m_args.index = 0x1B03;
        m_args.pArgTypes = m_types.data();
        m_args.pArgValues = m_values.data();
        m_args.noArgs = static_cast<int32_t>(m_values.size());
        return &m_args;
    }

private:
    std::vector<VMStackElement> m_values;
    std::vector<uint8_t> m_types;
    VrnScriptVM_IndexFunctionArgs m_args;
};

TEST(NativeArgsTest, NumbersAndTextReadByTheirTypeTags)
{
    // This value owns the string's reference. The Call is given only the address, so releasing the
    // value earlier would leave argument 5 pointing at freed text.
    VMValue text;
    text = VrnScriptVM::CreateRefString("ready");
    Call call;
    call.Add(SCVT_INT, static_cast<uint32_t>(-7))
        .Float(2.75f)
        .Add(SCVT_UINT, 0xFFFFFFFFu)
        .Add(SCVT_FUNCPTR, 0x1234u)
        .Add(SCVT_NULL, 0u)
        .Add(SCVT_STRING, text.m_data.valu);
    const auto* args = call.Args();
    TTYCapture tty(tty::kScript);
    EXPECT_EQ(VM::Arg<int32_t>(args, 0), -7);
    EXPECT_EQ(VM::Arg<float>(args, 1), 2.75f);
    EXPECT_EQ(VM::Arg<uint32_t>(args, 2), 0xFFFFFFFFu);
    EXPECT_EQ(VM::Arg<uint32_t>(args, 3), 0x1234u); // a function value is its name hash
    EXPECT_EQ(VM::Arg<int32_t>(args, 4), 0);
    EXPECT_EQ(VM::Arg<const char*>(args, 4), nullptr);
    EXPECT_STREQ(VM::Arg<const char*>(args, 5), "ready");
    // Six arguments were passed, so place 6 is the first one absent and the default is used
    // without a message. Place 0 is present, so its own -7 wins over the default.
    EXPECT_EQ(VM::OptionalArg<int32_t>(args, 6, 99), 99);
    EXPECT_EQ(VM::OptionalArg<int32_t>(args, 0, 99), -7);
    EXPECT_EQ(tty.Take(), ""); // all of these are proper reads

    // An int read as a float, or a float as an int, converts by value
    // (never the float's bits) and is reported: the script meant the other.
    TTYCapture converted(tty::kScript);
    EXPECT_EQ(VM::Arg<float>(args, 0), -7.0f);
    // Conversion by value drops the fraction and gives 2. Reading the bits of 2.75f as an integer
    // would give 1076887552 instead.
    EXPECT_EQ(VM::Arg<int32_t>(args, 1), 2);
    const std::string log = converted.Take();
    EXPECT_NE(log.find("argument 0 is int, float expected, converted"), std::string::npos) << log;
    EXPECT_NE(log.find("argument 1 is float, int expected, converted"), std::string::npos) << log;
}

// Reads of a kind that needs no conversion are made inline: for every tag,
// and for places outside the call, they give what the general read gives,
// value and diagnostics alike.
TEST(NativeArgsTest, InlineReadsGiveWhatTheGeneralReadGives)
{
    VMValue text;
    text = VrnScriptVM::CreateRefString("7");
    const auto object = std::make_unique<int>(0);
    Call call;
    call.Add(SCVT_INT, static_cast<uint32_t>(-3))
        .Add(SCVT_UINT, 0x80000001u)
        .Add(SCVT_FUNCPTR, 0xFEDCBA98u)
        .Float(-1.5f)
        .Add(SCVT_NULL, 0u)
        .Add(SCVT_STRING, text.m_data.valu)
        .Add(SCVT_CONSTSTRING, text.m_data.valu)
        .Add(VM::gRacerPointerType.type, object.get());
    const auto* args = call.Args();
    // Runs the inline reader and the general one on the same argument and requires equal results
    // and equal log text. For const char* the results are compared as pointers, so both must
    // return the same address, not merely equal text.
    auto same = [args](auto read, auto general, int i) {
        auto logged = [args, i](auto reader, std::string* said) {
            // Each reader gets a capture of its own, so the messages of one cannot be counted for
            // the other.
            TTYCapture log(tty::kScript);
            const auto value = reader(args, i);
            *said = log.Take();
            return value;
        };
        std::string inlineSaid;
        std::string generalSaid;
        EXPECT_EQ(logged(read, &inlineSaid), logged(general, &generalSaid)) << i;
        EXPECT_EQ(inlineSaid, generalSaid) << i;
    };
    // Eight arguments are passed, so the loop covers places 0 to 7 and one place outside on either
    // side, -1 and 8.
    for (int i = -1; i <= args->noArgs; ++i) {
        same(VM::Arg<int32_t>, VM::ConvertedArg<int32_t>, i);
        same(VM::Arg<uint32_t>, VM::ConvertedArg<uint32_t>, i);
        same(VM::Arg<float>, VM::ConvertedArg<float>, i);
        same(VM::Arg<const char*>, VM::ConvertedArg<const char*>, i);
    }
    // The loop proves only that the two readers agree, so these lines fix the values themselves.
    // Between int and uint the bits are kept: 0x80000001 reads as -2147483647, and -3 reads as
    // 4294967293.
    EXPECT_EQ(VM::Arg<int32_t>(args, 1), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(VM::Arg<int32_t>(args, 2), static_cast<int32_t>(0xFEDCBA98u));
    EXPECT_EQ(VM::Arg<uint32_t>(args, 0), static_cast<uint32_t>(-3));
}

TEST(NativeArgsTest, AWrongTagOrAMissingArgumentGivesTheNeutralResultAndADiagnostic)
{
    // The text spells a number on purpose: an int read of it must still give 0, not 12.
    VMValue text;
    text = VrnScriptVM::CreateRefString("12");
    const auto object = std::make_unique<int>(0); // objects live in the arena
    Call call;
    call.Add(SCVT_STRING, text.m_data.valu).Add(SCVT_INT, 5u).Add(VM::gRacerPointerType.type, object.get()).Float(1.0f);
    const auto* args = call.Args();
    struct Case {
        const char* what;
        bool neutral;
        const char* message;
    };
    // The capture has to exist before the table, because the reads under test run while the table
    // is being initialised. The loop afterwards only inspects their results and the collected log.
    TTYCapture tty(tty::kScript);
    const Case cases[] = {
        {"text as int", VM::Arg<int32_t>(args, 0) == 0, "native Settings 3: argument 0 is string, int expected"},
        {"int as text", VM::Arg<const char*>(args, 1) == nullptr, "argument 1 is int, string expected"},
        {"handle as float", VM::Arg<float>(args, 2) == 0.0f, "argument 2 is RacerPointer, float expected"},
        {"float as text", VM::Arg<const char*>(args, 3) == nullptr, "argument 3 is float, string expected"},
        {"past the count", VM::Arg<uint32_t>(args, 4) == 0, "argument 4 is missing, uint expected"},
    };
    const std::string log = tty.Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.neutral);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

TEST(NativeArgsTest, HandlesGiveTheirObjectOnlyForTheirOwnTypes)
{
    const auto circuit = std::make_unique<int>(0);
    const auto racer = std::make_unique<int>(0);
    Call call;
    call.Add(VM::gCircuitPointerType.type, circuit.get())
        .Add(VM::gRacerPointerType.type, racer.get())
        .Add(SCVT_INT, ToArenaAddress(circuit.get())) // an int that happens to hold an address
        .Add(VM::gCircuitPointerType.type, 0u)
        .Add(SCVT_NULL, 0u)
        .Add(VM::gCircuitPointerType.type, host_arena::GetLayout().size);
    // Places 0 and 1 hold proper handles and place 2 an int with a valid address. Place 3 is a
    // circuit handle without an object, place 4 a plain null, and place 5 a circuit handle whose
    // address equals the size of the arena.
    const auto* args = call.Args();
    TTYCapture tty(tty::kScript);
    EXPECT_EQ(VM::ArgHandle<int>(args, 0, VM::gCircuitPointerType), circuit.get());
    // With a list of accepted types, a match with one of them is enough; the racer passes although
    // the circuit type is named first.
    EXPECT_EQ(VM::ArgObject(args, 1, {&VM::gCircuitPointerType, &VM::gRacerPointerType}), racer.get());
    EXPECT_EQ(tty.Take(), "");

    TTYCapture refused(tty::kScript);
    EXPECT_EQ(VM::ArgObject(args, 1, VM::gCircuitPointerType), nullptr);
    // The address here is that of a real circuit object, but the tag decides: an int is refused
    // whatever it holds.
    EXPECT_EQ(VM::ArgObject(args, 2, VM::gCircuitPointerType), nullptr);
    EXPECT_EQ(VM::ArgObject(args, 3, VM::gCircuitPointerType), nullptr);
    EXPECT_EQ(VM::ArgObject(args, 4, VM::gCircuitPointerType), nullptr);
    EXPECT_EQ(VM::ArgObject(args, 5, VM::gCircuitPointerType), nullptr);
    EXPECT_EQ(VM::ArgObject(args, 6, VM::gCircuitPointerType), nullptr);
    const std::string log = refused.Take();
    EXPECT_NE(log.find("argument 1 is RacerPointer, CircuitPointer expected"), std::string::npos) << log;
    EXPECT_NE(log.find("argument 2 is int, CircuitPointer expected"), std::string::npos) << log;
    EXPECT_NE(log.find("argument 5 is a handle that holds no address"), std::string::npos) << log;
    EXPECT_NE(log.find("argument 6 is missing"), std::string::npos) << log;
    // Six reads return null, but only places 1, 2, 5 and 6 are reported. The empty handle and the
    // plain null at 3 and 4 count as valid ways to pass nothing.
    EXPECT_EQ(CountOf(log, "native Settings 3"), 4); // null handles are no error
}

TEST(NativeArgsTest, AHandleResultCarriesTheAddressAndTheHandlerType)
{
    const auto racer = std::make_unique<int>(0);
    VrnScriptVM_IndexFunctionArgs args;
    VM::SetResultHandle(&args, racer.get(), VM::gRacerPointerType);
    EXPECT_EQ(args.result.m_type, VM::gRacerPointerType.type);
    EXPECT_EQ(args.result.m_data.valu, ToArenaAddress(racer.get()));
    // A null object turns the result into a plain null, not a racer handle with address 0. It also
    // replaces the handle set before in the same record.
    VM::SetResultHandle(&args, nullptr, VM::gRacerPointerType);
    EXPECT_EQ(args.result.m_type, SCVT_NULL);
}

TEST(NativeArgsTest, AnyValueIsPassedOnWithItsOwnReference)
{
    VMValue text;
    text = VrnScriptVM::CreateRefString("kept");
    // Read before the Call is built. The exact +1 below therefore also shows that building the
    // argument record takes no reference of its own.
    const uint16_t before = VrnScriptVM::VMRefString::FromText(text.m_data.vals.get())->m_refCount;
    Call call;
    call.Add(SCVT_STRING, text.m_data.valu);
    {
        // The inner scope ends the life of the copy, so the count can be seen to return to its
        // earlier value.
        const VMValue copy = VM::ArgValue(call.Args(), 0);
        EXPECT_EQ(copy.m_type, SCVT_STRING);
        EXPECT_EQ(VrnScriptVM::VMRefString::FromText(text.m_data.vals.get())->m_refCount, before + 1);
    }
    EXPECT_EQ(VrnScriptVM::VMRefString::FromText(text.m_data.vals.get())->m_refCount, before);
    EXPECT_EQ(VM::ArgValue(call.Args(), 1).m_type, SCVT_NULL);
}

TEST(ScriptHandleTypesTest, HandleTypesHoldTheirFixedNumbers)
{
// Expanded for each entry of the handle type list. The fixed number must be the handler's own
// type, must lead back to that same handler object in the lookup, and its type name must match the
// listed one.
#define CHECK_HANDLE_TYPE(number, name, global, base)                  \
    EXPECT_EQ(static_cast<int>(VM::global.type), number) << #name;     \
    EXPECT_EQ(VrnScriptVM::GetTypeHandler(number), &VM::global) << #name; \
    EXPECT_STREQ(VM::global.GetTypeName(), #name);
    VM_SCRIPT_HANDLE_TYPES(CHECK_HANDLE_TYPE)
#undef CHECK_HANDLE_TYPE
    EXPECT_EQ(VrnScriptVM::GetNumTypeHandlers(), 34);
}

TEST(ScriptHandleTypesTest, CollidableBodiesCompareByIdentityAndWithNullOnly)
{
    const auto a = std::make_unique<int>(0);
    const auto b = std::make_unique<int>(0);
    // An operand is a type tag and raw bits, so the table can describe a null handle, a live
    // handle, a plain null and an int in the same form.
    struct Operand {
        VrnScriptVarType type;
        uint32_t bits;
    };
    const VrnScriptVarType body = VM::gCollidableBodyPointerType.type;
    const VrnScriptVarType circuit = VM::gCircuitPointerType.type;
    const Operand nullBody{body, 0};
    const Operand bodyA{body, ToArenaAddress(a.get())};
    const Operand bodyB{body, ToArenaAddress(b.get())};
    const Operand null{SCVT_NULL, 0};
    const Operand five{SCVT_INT, 5};
    struct Case {
        Operand lhs;
        VrnScriptMathOperatorID op;
        Operand rhs;
        VrnScriptVarType type; // of the result: SCVT_NULL when no handler produced one
        int value;
    };
    // Equality with a plain null works from either side. A body against an int, or an ordering
    // such as less-than between two bodies, gives no result: the value is null and a message is
    // logged.
    const Case cases[] = {
        {nullBody, OPID_EQ, null, SCVT_INT, 1},
        {bodyA, OPID_EQ, null, SCVT_INT, 0},
        {bodyA, OPID_NEQ, null, SCVT_INT, 1},
        {bodyA, OPID_EQ, bodyA, SCVT_INT, 1},
        {bodyA, OPID_EQ, bodyB, SCVT_INT, 0},
        {bodyA, OPID_NEQ, bodyB, SCVT_INT, 1},
        {null, OPID_EQ, nullBody, SCVT_INT, 1},
        {null, OPID_NEQ, bodyA, SCVT_INT, 1},
        {bodyA, OPID_EQ, five, SCVT_NULL, 0},
        {five, OPID_NEQ, bodyA, SCVT_NULL, 0},
        {bodyA, OPID_LT, bodyB, SCVT_NULL, 0},
        // Other handle types keep the base rule: unequal to any other type.
        {Operand{circuit, 0}, OPID_EQ, null, SCVT_INT, 0},
    };
    ScriptVM vm;
    TTYCapture tty(tty::kScript);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lhs.type << " " << c.op << " " << c.rhs.type);
        VMStackElement l;
        l.valu = c.lhs.bits;
        VMStackElement r;
        r.valu = c.rhs.bits;
        // The left operand goes on the stack first and the right one on top of it. Swapping the
        // pushes would swap the sides that the table describes.
        vm.PushAdopted(l, c.lhs.type);
        vm.PushAdopted(r, c.rhs.type);
        vm.EvaluateOperator(c.op);
        // Popping the result also clears the stack for the next case, since one VM serves the
        // whole table.
        const VMValue result = vm.PopVMValue();
        EXPECT_EQ(result.m_type, c.type);
        // A null result carries no number, so the value column is compared only where an int is
        // expected.
        if (c.type == SCVT_INT) {
            EXPECT_EQ(result.m_data.vali, c.value);
        }
    }
    EXPECT_EQ(CountOf(tty.Take(), "cannot evaluate"), 3); // the three the handle leaves alone
}

} // namespace
