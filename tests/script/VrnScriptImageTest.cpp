/*
 * Checks how a script image is accepted before a VM may run it. Text is assembled into a
 * big-endian byte image, Relocate checks that and turns it into the form the VMs read, and
 * RegisterScript then attaches it to a VM. Images broken one field at a time, or crafted to carry
 * one fault, must be refused with their bytes unchanged. Constants nested to the depth limit, or
 * sharing one block, must still load, and a debug build must notice a data index that goes bad
 * after the load.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CraftedScriptImages.h"
#include "ScriptTestVM.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptImageWriter.h"
#include "foundation/Assert.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "platform/os/HostArena.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptImageCheck.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

std::vector<uint8_t> Assemble(const std::string& text)
{
    const VrnScriptAssembly a = VrnScriptAssemble(text);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // After a failure the caller still gets the image and goes on with it.
    EXPECT_TRUE(a.ok) << a.error;
    return a.image;
}

// The damage table below depends on this exact code. The instructions of main start at bytes 0, 3,
// 6, 9 and 11 and helper starts at 12, so an edit here moves the operands which that table
// overwrites.
const char* const kSample = R"(
.unchecked ; helper calls into the middle of main
.stack 8
.vars 1
.global shared_score
.global own_flag
.file "sample.vsc"
.data title string "Kart"
.data colours array [string "red", int 2, array [float 0.5]]
.data lookup map { string "b": int 2, string "a": int 1, string "c": int 3 }
.function main
    PUSH_DATAVAL title
    PUSH_STRING_AT "tail"
    GOTO_IF_TRUE skip
    PUSH_INT_C 1
skip:
    END
.function helper
    CALL_SCRIPT_FUNCTION_DBG 0 skip 0:4
    RETURN_SCRIPT_FUNCTION
)";

TEST(ScriptImage, AWrittenImageRelocatesRegistersAndFindsItsFunctions)
{
    ScriptImage image(Assemble(kSample));
    ASSERT_TRUE(image.Relocate());
    VrnScriptVM_ScriptBinaryHeader* h = image.Header();
    EXPECT_EQ(h->stackGranularity, 8);

    // A second relocation changes nothing.
    const std::vector<uint8_t> once = image.Bytes();
    ASSERT_TRUE(image.Relocate());
    EXPECT_EQ(image.Bytes(), once);

    // Strings of the image are constant: never counted, never freed.
    const auto* values = reinterpret_cast<const VrnScriptDataValue*>(
        reinterpret_cast<const uint8_t*>(h) + h->globalDataOffset + 4);
    EXPECT_EQ(values[0].type, SCVT_CONSTSTRING);
    EXPECT_STREQ(static_cast<const char*>(FromArenaAddress(values[0].payload)), "Kart");

    TestVM a;
    TestVM b;
    EXPECT_EQ(a.DebugGetProgramCounter(), -1);
    ASSERT_TRUE(a.RegisterScript(h));
    ASSERT_TRUE(b.RegisterScript(h));
    EXPECT_EQ(h->refCount, 2u);
    EXPECT_EQ(a.DebugGetProgramCounter(), 0);
    const int32_t main = a.GetFunctionOffset("main");
    EXPECT_EQ(main, 0);
    EXPECT_EQ(a.GetFunctionOffset(Hash("helper")), a.GetFunctionOffset("helper"));
    EXPECT_GT(a.GetFunctionOffset("helper"), 0);
    EXPECT_EQ(a.GetFunctionOffset("absent"), -1);

    // A global that both VMs hold survives one of them letting go.
    VMValue* score = VrnScriptVM::CreateGlobalVariable(Hash("shared_score"));
    *score = 42;
    VrnScriptVM::RemoveGlobalVariable(Hash("shared_score")); // the native reference only
    a.UnregisterScript();
    VMValue read;
    ASSERT_TRUE(VrnScriptVM::GetGlobalVariable("shared_score", &read));
    EXPECT_EQ(read.m_data.vali, 42);
    b.UnregisterScript();
    EXPECT_FALSE(VrnScriptVM::GetGlobalVariable("shared_score", &read));
    EXPECT_FALSE(VrnScriptVM::GetGlobalVariable("own_flag", &read));
    EXPECT_EQ(h->refCount, 0u);
    EXPECT_EQ(b.GetFunctionOffset("main"), -1);
}

TEST(ScriptImage, AnUnrelocatedImageIsNotRegistered)
{
    ScriptImage image(Assemble(kSample));
    TestVM vm;
    EXPECT_FALSE(vm.RegisterScript(image.Header()));
    EXPECT_EQ(vm.GetScript(), nullptr);
}

// A damage to a valid image, and the part of the refusal it must cause.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Offsets are bytes from the start of the image and values are big-endian, the order before
// relocation, so these two helpers suit an image that is not yet relocated.
uint32_t Field(const std::vector<uint8_t>& b, uint32_t at) { return LoadBE32(&b[at]); }
void SetField(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { StoreBE32(&b[at], v); }

TEST(ScriptImage, DamagedImagesAreRefusedAndLeftAlone)
{
    const std::vector<uint8_t> good = Assemble(kSample);
    // Byte offsets of the three blocks that the damages reach into. A function entry is a name
    // hash and a code offset of 4 bytes each, after a 4-byte count. A data value is a 4-byte
    // payload and a 4-byte type, also after a count, and an array's or map's payload is relative
    // to its own position.
    const uint32_t code = Field(good, 12);
    const uint32_t functions = Field(good, 20);
    const uint32_t data = Field(good, 24);
    const Damage damages[] = {
        {"truncated header", [](auto& b) { b.resize(79); }},
        {"last file name cut short", [](auto& b) { b.resize(Field(b, Field(b, 44)) + 10); }},
        {"code past the end", [](auto& b) { SetField(b, 16, static_cast<uint32_t>(b.size())); }},
        {"code over the header", [](auto& b) { SetField(b, 12, 40); }},
        {"no stack growth", [](auto& b) { SetField(b, 32, 0); }},
        {"relocation mark", [](auto& b) { SetField(b, 56, 7); }},
        {"relocation mark of 1 in host order", [](auto& b) { SetField(b, 56, 0x01000000); }},
        {"function table offset", [](auto& b) { SetField(b, 20, 0x7FFFFFF0); }},
        {"function count", [functions](auto& b) { SetField(b, functions, 0x20000000); }},
        {"function outside code", [functions](auto& b) { SetField(b, functions + 8, 0x10000); }},
        {"function inside an instruction", [functions](auto& b) { SetField(b, functions + 8, 1); }},
        {"functions unsorted", [functions](auto& b) {
             // Swapping the two name hashes, but not the code offsets, leaves both entries well
             // formed, so just their order is wrong.
             const uint32_t first = Field(b, functions + 4);
             SetField(b, functions + 4, Field(b, functions + 12));
             SetField(b, functions + 12, first);
         }},
        {"data count", [data](auto& b) { SetField(b, data, 0x7FFFFFFF); }},
        {"data string outside", [data](auto& b) { SetField(b, data + 4, 0x40000000); }},
        {"data string unflagged", [data](auto& b) { SetField(b, data + 8, SCVT_STRING); }},
        {"data type unknown", [data](auto& b) { SetField(b, data + 8, 12); }},
        {"data type word", [data](auto& b) { SetField(b, data + 8, 0x105); }},
        {"array outside", [data](auto& b) { SetField(b, data + 12, 0xFFFF0000); }},
        {"array not read-only", [data](auto& b) { StoreBE16(&b[data + 12 + Field(b, data + 12) + 12], 1); }},
        {"array count", [data](auto& b) { SetField(b, data + 12 + Field(b, data + 12), 0x10000000); }},
        {"map count", [data](auto& b) { SetField(b, data + 20 + Field(b, data + 20), 0x10000000); }},
        {"data index", [code](auto& b) { StoreBE16(&b[code + 1], 3); }},
        {"jump outside code", [code](auto& b) { StoreBE16(&b[code + 7], 0x7000); }},
        {"jump into an instruction", [code](auto& b) { StoreBE16(&b[code + 7], 1); }},
        {"operator id", [code](auto& b) {
             // Three bytes replace the three of PUSH_STRING_AT, so the instructions after it keep
             // their starts and the operator id is the one fault.
             b[code + 3] = BC_DO_MATH_OP;
             b[code + 4] = OPID_NUM_OPERATORS;
             b[code + 5] = BC_PUSH_NULL;
         }},
        {"string offset", [code](auto& b) { StoreBE16(&b[code + 4], 0x7FFF); }},
        {"file index", [](auto& b) {
             // helper starts 12 bytes into the code, and the file index of its call lies 6 bytes
             // further on. The sample names one file, so 1 is the first index out of range.
             const uint32_t helper = Field(b, 12) + 12;
             StoreBE16(&b[helper + 6], 1);
         }},
    };
    for (const Damage& d : damages) {
        ScriptImage image(good);
        d.apply(image.Bytes());
        // Copied after the damage, so the comparison shows that a refused image was not partly
        // converted.
        const std::vector<uint8_t> before = image.Bytes();
        EXPECT_FALSE(image.Relocate()) << d.what;
        EXPECT_EQ(image.Bytes(), before) << d.what;
    }
}

TEST(ScriptImage, CraftedImagesAreRefusedForTheirFaultAndLeftAlone)
{
    const std::vector<uint8_t> base = CraftedBaseImage();
    ScriptImage sound(base);
    // The base has to load, or the refusals below would say nothing about the crafted faults.
    ASSERT_TRUE(sound.Relocate());
    for (const CraftedImage& c : CraftedImages()) {
        SCOPED_TRACE(c.what);
        ScriptImage image(base);
        ImageView view{image.Bytes().data(), ToArenaAddress(image.Bytes().data())};
        c.craft(view);
        const std::vector<uint8_t> before = image.Bytes();
        char reason[128] = {};
        EXPECT_FALSE(VrnScriptVM::CheckScript(image.Header(), image.Size(), reason, sizeof(reason)));
        // A matching reason shows that the intended check refused the image, and not another one
        // that the edit happened to upset.
        EXPECT_NE(std::strstr(reason, c.reason), nullptr) << reason;
        EXPECT_FALSE(image.Relocate());
        TestVM vm;
        EXPECT_FALSE(vm.RegisterScript(image.Header()));
        EXPECT_EQ(image.Bytes(), before);
    }
}

// An image whose one constant is `depth` arrays, one inside the other,
// around the integer 7. Written directly: the assembler refuses deeper
// nesting than the loader takes.
std::vector<uint8_t> NestedArrays(int depth)
{
    VrnScriptData value{VrnScriptData::kInt, 7, {}, {}};
    // Each pass makes the value so far the one element of a new array: depth 2 gives [[7]], depth
    // 0 the bare 7.
    for (int i = 0; i < depth; ++i)
        value = VrnScriptData{VrnScriptData::kArray, 0, {}, {value}};
    VrnScriptImageWriter writer;
    writer.code = {BC_END};
    writer.data = {value};
    return writer.Write();
}

TEST(ScriptImage, ConstantsNestedToTheLimitOrSharedStillLoad)
{
    constexpr int kDeepest = VrnScriptImageCheck::kMaxDepth;
    ScriptImage deepest(NestedArrays(kDeepest));
    ASSERT_TRUE(deepest.Relocate());
    const VrnScriptVM_ScriptBinaryHeader* h = deepest.Header();
    const auto* value = reinterpret_cast<const VMValue*>(reinterpret_cast<const uint8_t*>(h) + h->globalDataOffset + 4);
    // Steps into the one element of each array, so after kDeepest steps value points at the 7.
    // These are ASSERTs because a wrong type or size would make the next step follow a bad
    // pointer.
    for (int level = 0; level < kDeepest; ++level) {
        ASSERT_EQ(value->m_type, SCVT_SARRAY) << level;
        const auto* a = static_cast<const VrnScriptVMArrayData*>(value->m_data.GetPointer());
        ASSERT_EQ(a->size, 1);
        value = a->pData.get();
    }
    EXPECT_EQ(value->m_type, SCVT_INT);
    EXPECT_EQ(value->m_data.vali, 7);

    ScriptImage deeper(NestedArrays(kDeepest + 1));
    EXPECT_FALSE(deeper.Relocate());

    // Two constants naming one array: the block is fixed up once.
    ScriptImage shared(CraftedBaseImage());
    ImageView view{shared.Bytes().data(), 0};
    // The second constant now names the first one's array. Converting that block twice would swap
    // its size back: on a little-endian host the 2 would read as 33554432.
    view.PointValue(kSecond, view.Block(kFirst));
    ASSERT_TRUE(shared.Relocate());
    const auto* values = reinterpret_cast<const VrnScriptDataValue*>(shared.Bytes().data() + shared.Header()->globalDataOffset + 4);
    EXPECT_EQ(values[kFirst].payload, values[kSecond].payload);
    const auto* first = static_cast<const VrnScriptVMArrayData*>(FromArenaAddress(values[kFirst].payload));
    ASSERT_EQ(first->size, 2);
    EXPECT_EQ(first->pData.get()[0].m_data.vali, 1);
    EXPECT_STREQ(static_cast<const char*>(first->pData.get()[1].m_data.GetPointer()), "red");
}

TEST(ScriptImage, DebugBuildsCheckDataIndicesAgainWhenTheyAreRead)
{
#ifdef NDEBUG
    GTEST_SKIP() << "release builds trust the load";
#else
    ScriptImage image(Assemble(R"(
.data one int 1
.data two int 2
.function main
    PUSH_DATAVAL two
    END
)"));
    ASSERT_TRUE(image.Relocate());
    // Damage after the load: the table now claims one value.
    *reinterpret_cast<int32_t*>(image.Bytes().data() + image.Header()->globalDataOffset) = 1;
    TestVM vm;
    ASSERT_TRUE(vm.RegisterScript(image.Header()));
    // Static because a lambda without captures cannot reach an ordinary local. It is cleared
    // separately below, since a static keeps its value when the test is repeated in one process.
    static bool asserted;
    asserted = false;
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { asserted = true; });
    VMValue result;
    vm.RunScript(result, SCVT_INT);
    SetAssertHandler(previous);
    EXPECT_TRUE(asserted);
#endif
}

} // namespace
