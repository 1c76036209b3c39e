/*
 * Checks how a native index in a script finds its function, and what happens when there is none.
 * Each case assembles a tiny script that calls one index without arguments and returns the
 * native's result, then runs it in a fresh VM. The recording native notes its index in a global
 * list, which has to be cleared before each run.
 */
#include "scripthost/core/ScriptVM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptHostTest.h"
#include "TTYCapture.h"
#include "foundation/DebugTTY.h"
#include "script/VrnScriptBinaryHeader.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

std::vector<int32_t> g_indices;

void Recorder(ScriptVM*, VrnScriptVM_IndexFunctionArgs* args)
{
    g_indices.push_back(args->index);
    args->result = 1;
}

// A VM running a script that calls native `index` and returns its value.
class Dispatch {
public:
    // The assembled image is relocated in place before it is registered. It is declared ahead of
    // the VM, so it is destroyed after it and the VM does not outlive the script it holds.
    explicit Dispatch(uint32_t index)
        : m_image(Assembled("    CALL_INDEX_FUNCTION 0 " + std::to_string(index) + "\n    RETURN_SCRIPT_FUNCTION\n"))
    {
        auto* header = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(m_image.data());
        EXPECT_TRUE(VrnScriptVM::RelocateScript(header, static_cast<uint32_t>(m_image.size())));
        EXPECT_TRUE(m_vm.RegisterScript(header));
    }
    VMValue Run()
    {
        VMValue result;
        EXPECT_TRUE(m_vm.RunScript(result, SCVT_UNKNOWN, nullptr));
        return result;
    }

private:
    std::vector<uint8_t> m_image;
    ScriptVM m_vm;
};

TEST(NativeDispatchTest, AnIndexCallsThePositionOfItsGroup)
{
    // SceneManager 3, the last of SetupManager, Circuit's TrackEvent_SetAttribute
    // place, the very first and the very last native.
    for (uint32_t index : {0x0203u, 0x1281u, 0x0C06u, 0x0000u, 0x2319u}) {
        SCOPED_TRACE(index);
        g_indices.clear();
        NativeSlot slot(index, Recorder);
        // The high byte is the group and the low byte the position: 0x1281 is group 18, native
        // 129, and 0x2319 is group 35, native 25.
        const VMValue result = Dispatch(index).Run();
        EXPECT_EQ(g_indices, std::vector<int32_t>{static_cast<int32_t>(index)});
        EXPECT_EQ(result.m_type, SCVT_INT);
        EXPECT_EQ(result.m_data.vali, 1);
    }
}

TEST(NativeDispatchTest, IndicesOutsideTheTableOrNotBuiltGiveNullAndSaySo)
{
    struct Case {
        uint32_t index;
        const char* message;
    };
    // The first two name groups beyond the last one, the next two a position just past the end of
    // a group, and the last a position that exists but has no function.
    const Case cases[] = {
        {0x2400, "native index 0x2400 refused: there is no group 36"},
        {0xFF00, "native index 0xff00 refused: there is no group 255"},
        {0x0304, "native index 0x0304 refused: group DebugPrint has no native 4"},
        {0x1282, "native index 0x1282 refused: group SetupManager has no native 130"},
        {0x1700, "native StateObjects 0 (index 0x1700) not available"},
    };
    // Natives beside the refused positions must not be reached either.
    NativeSlot below(0x0303, Recorder);
    NativeSlot last(0x1281, Recorder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        g_indices.clear();
        TTYCapture tty(tty::kScript);
        // Run still expects the script to succeed: a refused call yields null and the script
        // carries on to its return.
        const VMValue result = Dispatch(c.index).Run();
        EXPECT_NE(tty.Take().find(c.message), std::string::npos);
        EXPECT_EQ(result.m_type, SCVT_NULL);
        EXPECT_TRUE(g_indices.empty());
    }
}

} // namespace
