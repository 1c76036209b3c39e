/*
 * Calls the script natives that make and drive state objects, the way a script would, and checks
 * the VM values they return. A native is found by its name in the native function table, then run
 * through NativeCall. The fixture installs the natives before each test and destroys the state
 * objects after it, so a test does not delete what StateObject_Create gave it.
 */
#include "devtools/viewers/VMStateObjects.h"

#include <gtest/gtest.h>

#include "../scripthost/NativeCall.h"
#include "devtools/viewers/CarViewerState.h"
#include "devtools/viewers/IStateObject.h"
#include "foundation/VornHash.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// The name must be in the table, because the row found for it is used at once to pick the group
// and the position within it.
VM::NativeFunction Native(const char* name)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(name);
    return g_native_function_groups[row->group].p_functions[row->position];
}

// Wraps an address as SCVT_UNKNOWN, the type StateObject_Create returns, so a native receives it
// just as it would a real mode.
VMValue Opaque(const void* object)
{
    VrnScriptVM::VMStackElement data;
    data.SetPointer(object);
    VMValue value;
    value.Adopt(data, SCVT_UNKNOWN);
    return value;
}

class VMStateObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { InstallStateObjectNatives(); }
    void TearDown() override { DestroyStateObjects(); }
};

// Known names make a mode, others a null address; phases reach only modes
// these natives made.
TEST_F(VMStateObjectsTest, ModesAreMadeByNameAndCheckedWhenUsed)
{
    const VMValue avatar = NativeCall(Native("StateObject_Create")).Uint(Hash("AvatarTest")).Run();
    ASSERT_EQ(avatar.m_type, SCVT_UNKNOWN);
    EXPECT_NE(avatar.m_data.GetPointer(), nullptr);
    const VMValue update = NativeCall(Native("StateObject_OnUpdate")).Value(avatar).Run();
    EXPECT_EQ(update.m_type, SCVT_INT);
    EXPECT_EQ(update.m_data.vali, 0);

    const VMValue unknown = NativeCall(Native("StateObject_Create")).Uint(Hash("NoSuchTool")).Run();
    EXPECT_EQ(unknown.m_data.GetPointer(), nullptr);

    // An object of another kind is not called through.
    struct Stranger : IStateObject {
        int OnUpdate() override { return 7; }
    };
    auto* stranger = new Stranger;
    const VMValue strange = NativeCall(Native("StateObject_OnUpdate")).Value(Opaque(stranger)).Run();
    // An int result here would mean that the stranger's OnUpdate had run and its 7 had come back.
    EXPECT_NE(strange.m_type, SCVT_INT);
    delete stranger;
}

// The car viewer made by name is the one its natives reach.
TEST_F(VMStateObjectsTest, TheCarViewerMadeByNameIsTheViewerInstance)
{
    const VMValue viewer = NativeCall(Native("StateObject_Create")).Uint(Hash("CarViewer")).Run();
    ASSERT_NE(viewer.m_data.GetPointer(), nullptr);
    EXPECT_EQ(static_cast<const IStateObject*>(viewer.m_data.GetPointer()),
              static_cast<const IStateObject*>(CarViewerState::s_pInstance));
    EXPECT_EQ(GetCarViewerLink(), CarViewerState::s_pInstance);
}

} // namespace
