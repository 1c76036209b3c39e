/*
 * Runs a ScriptObject through spawning, calling, ticking and killing scripts on its two machines.
 * The fixture compiles three small scripts, packs them, registers them with a KoScriptManager and
 * installs that manager as the static one ScriptObject finds scripts in. Each script gives its
 * functions return values of their own, so a result shows which machine answered, and the tick
 * globals show which bodies ran. The object must be gone before the manager is uninstalled.
 */
#include "framework/ScriptObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "VrnScriptPackageWriter.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

using VMValue = VrnScriptVM::VMValue;
using SO = ScriptObject;

// Two behaviour scripts that both define "UpdateLogic", and a third. Each
// body counts its ticks in a global the test reads.
constexpr const char* kWalker = R"(
global ticksA;
function UpdateLogic(obj) { return 1; }
function HandleCollision(obj) { return 10; }
function Echo(obj) { return obj; }
function Sum(a, b) { return a + b; }
ticksA = 0;
while (true) { ticksA = ticksA + 1; yield; }
)";
// Has no HandleCollision and no Sum, so calls to those must still reach Walker when both run.
// Where both define a function the results differ: UpdateLogic gives 1 in Walker and 2 here.
constexpr const char* kDriver = R"(
global ticksB;
function UpdateLogic(obj) { return 2; }
function Echo(obj) { return 20; }
ticksB = 0;
while (true) { ticksB = ticksB + 1; yield; }
)";
// The only script with ChangeState, so that function's slot stays empty until this one gets a
// machine.
constexpr const char* kThird = R"(
function UpdateLogic(obj) { return 3; }
function ChangeState(obj) { return 3; }
yield;
)";

// Compiles each source to assembly text, assembles that to an image and stores the image under its
// plain name; ".vsc" is added only for the compiler. A failure is reported with the tool's own
// message and does not stop the loop.
std::vector<uint8_t> Package(const std::vector<std::pair<std::string, std::string>>& sources)
{
    VrnScriptPackageWriter writer;
    writer.packageName = "Behaviours";
    for (const auto& [name, source] : sources) {
        const VrnScriptCompilation compiled = VrnScriptCompile(source, name + ".vsc");
        EXPECT_TRUE(compiled.ok) << compiled.error;
        const VrnScriptAssembly assembled = VrnScriptAssemble(compiled.assembly);
        EXPECT_TRUE(assembled.ok) << assembled.error;
        writer.scripts.push_back({name, assembled.image});
    }
    return writer.Write();
}

// Checks the type tag before reading, so the null value of a call that reached no function shows
// as a type mismatch and not just as a wrong number.
int Int(const VMValue& v)
{
    EXPECT_EQ(v.m_type, SCVT_INT);
    return v.get<int>();
}

// A script object in game memory, with the three scripts registered.
class ScriptObjectTest : public ::testing::Test {
protected:
    ScriptObjectTest()
    {
        // The result is the number of scripts registered, one for each pair given to Package.
        EXPECT_EQ(m_scripts.RegisterScriptFile(m_package.data(), static_cast<uint32_t>(m_package.size()), "objects.sbn"), 3);
        SO::SetScriptManager(&m_scripts);
    }
    ~ScriptObjectTest() override
    {
        // Members are destroyed only after this body, so without the reset the object would be
        // torn down with no manager installed.
        m_object.reset();
        SO::SetScriptManager(nullptr);
    }

    // The lookup is static and names no machine: globals are shared by name, which is why each
    // counting script has a counter of its own.
    static int Global(const char* name)
    {
        VMValue v;
        EXPECT_TRUE(VrnScriptVM::GetGlobalVariable(Hash(name), &v)) << name;
        return v.get<int>();
    }
    // A machine's GetScript returns this same pointer, so comparing the two tells which script it
    // runs. The name must be registered, since the lookup result is dereferenced.
    VrnScriptVM_ScriptBinaryHeader* Image(const char* name) { return m_scripts.GetScript(Hash(name))->pScript.get(); }
    ScriptVM* VM(int machine) { return &m_object->m_ScriptMachines[machine].m_ScriptVM; }

    // Declared before the manager, so the bytes are ready when the constructor registers them and
    // are released after the manager is destroyed.
    std::vector<uint8_t> m_package = Package({{"Walker", kWalker}, {"Driver", kDriver}, {"Third", kThird}});
    KoScriptManager m_scripts;
    std::unique_ptr<SO> m_object = std::make_unique<SO>();
};

TEST_F(ScriptObjectTest, ALaterScriptTakesOnlyTheStandardFunctionsItDefines)
{
    m_object->SpawnScript(Hash("Walker"), true);
    m_object->SpawnScript(Hash("Driver"), true);
    // Driver, spawned second, takes over the UpdateLogic slot; it lacks HandleCollision, so that
    // slot stays with machine 0.
    EXPECT_EQ(m_object->m_pStandardScriptFunctionVM[SO::kUpdateLogic], VM(1));
    EXPECT_EQ(m_object->m_pStandardScriptFunctionVM[SO::kHandleCollision], VM(0));
    const VMValue none;
    EXPECT_EQ(Int(m_object->CallStandardScriptFunction(SO::kUpdateLogic, none)), 2);
    EXPECT_EQ(Int(m_object->CallStandardScriptFunction(SO::kHandleCollision, none)), 10);
    // Neither running script defines a function from kChangeState onwards. An empty slot has a
    // null machine and offset -1, and calling it gives a null value.
    for (int f = SO::kChangeState; f < SO::kNumStandardScriptFunctions; ++f) {
        SCOPED_TRACE(SO::s_sStandardScriptFunctionNames[f]);
        EXPECT_EQ(m_object->m_pStandardScriptFunctionVM[f], nullptr);
        EXPECT_EQ(m_object->m_iStandardScriptFunctionOffset[f], -1);
        EXPECT_EQ(m_object->CallStandardScriptFunction(static_cast<SO::StandardScriptFunction_t>(f), none).m_type,
                  SCVT_NULL);
    }

    // A third script finds no free machine: nothing changes.
    const int32_t updateOffset = m_object->m_iStandardScriptFunctionOffset[SO::kUpdateLogic];
    m_object->SpawnScript(Hash("Third"), true);
    EXPECT_EQ(VM(0)->GetScript(), Image("Walker"));
    EXPECT_EQ(VM(1)->GetScript(), Image("Driver"));
    // Third defines both UpdateLogic and ChangeState, so a spawn that filled slots before finding
    // a free machine would change this offset or the slot checked next.
    EXPECT_EQ(m_object->m_iStandardScriptFunctionOffset[SO::kUpdateLogic], updateOffset);
    EXPECT_EQ(m_object->m_pStandardScriptFunctionVM[SO::kChangeState], nullptr);
    EXPECT_EQ(Int(m_object->CallStandardScriptFunction(SO::kUpdateLogic, none)), 2);
}

TEST_F(ScriptObjectTest, CallsByNameReachTheLastMachineThatHasTheFunction)
{
    m_object->SpawnScript(Hash("Walker"), true);
    m_object->SpawnScript(Hash("Driver"), true);
    VMValue args;
    ASSERT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&args, 2));
    VMValue a, b;
    a = 5;
    b = 6;
    // The elements become the parameters in order: a = 5 and b = 6, so Sum returns 11.
    VrnScriptVMArrayTypeHandler::Set(args, 0, a);
    VrnScriptVMArrayTypeHandler::Set(args, 1, b);
    EXPECT_EQ(Int(m_object->CallScriptFunction(Hash("Sum"), args)), 11) << "only machine 0 has it";
    EXPECT_EQ(Int(m_object->CallScriptFunction(Hash("UpdateLogic"), args)), 2) << "machine 1 wins";
    // A name that no machine has must not resume a script body either, so the tick count is
    // compared across the failed call.
    const int ticks = Global("ticksA");
    EXPECT_EQ(m_object->CallScriptFunction(Hash("Missing"), args).m_type, SCVT_NULL);
    EXPECT_EQ(Global("ticksA"), ticks);
}

TEST_F(ScriptObjectTest, ANativeArgumentIsTheObjectItselfWhenNull)
{
    m_object->SpawnScript(Hash("Walker"), true);
    const auto type = VM::gCollidableBodyPointerType.type;
    // With a null pointer the object passes its own address under the given type, and Echo hands
    // that back for inspection.
    const VMValue self = m_object->CallScriptFunction(Hash("Echo"), nullptr, type);
    EXPECT_EQ(self.m_type, type);
    EXPECT_EQ(self.m_data.GetPointer(), m_object.get());

    // Only the address matters: the scripts return the argument or ignore it, so an int can stand
    // for a game object.
    const auto other = std::make_unique<int>(7);
    const VMValue given = m_object->CallStandardScriptFunction(SO::kHandleCollision, other.get(), type);
    EXPECT_EQ(Int(given), 10);
    const VMValue echoed = m_object->CallScriptFunction(Hash("Echo"), other.get(), VM::gRacerPointerType.type);
    EXPECT_EQ(echoed.m_type, VM::gRacerPointerType.type);
    EXPECT_EQ(echoed.m_data.GetPointer(), other.get());
}

// The shared argument list holds one reference to a counted argument until
// the next call's argument takes its place.
TEST_F(ScriptObjectTest, ANativeArgumentOfACountedTypeHoldsOneReference)
{
    m_object->SpawnScript(Hash("Walker"), true);
    VMValue array;
    ASSERT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&array, 2));
    // Reads the counter straight from the array data, so that looking at it adds no reference of
    // its own.
    auto count = [&array] { return static_cast<const VrnScriptVMArrayData*>(array.m_data.GetPointer())->refCount; };
    {
        const VMValue echoed = m_object->CallScriptFunction(Hash("Echo"), array.m_data.GetPointer(), SCVT_SARRAY);
        EXPECT_EQ(echoed.m_type, SCVT_SARRAY);
        EXPECT_EQ(count(), 3); // ours, the echo's and the list's
    }
    // The echoed value died with the block, taking the count from 3 to 2. This call's argument
    // replaces the array in the shared list, which leaves only the test's own reference.
    m_object->CallScriptFunction(Hash("Echo"), nullptr, VM::gCollidableBodyPointerType.type);
    EXPECT_EQ(count(), 1);
}

TEST_F(ScriptObjectTest, OnlyAutoTickedMachinesRunWithTheObjectsUpdate)
{
    // The second argument chooses whether UpdateScriptVM ticks the machine. Spawning runs the body
    // either way, so both counters start at 1.
    m_object->SpawnScript(Hash("Walker"), false);
    m_object->SpawnScript(Hash("Driver"), true);
    EXPECT_EQ(Global("ticksA"), 1) << "each body ran to its first yield";
    EXPECT_EQ(Global("ticksB"), 1);
    for (int i = 0; i < 3; ++i)
        m_object->UpdateScriptVM();
    EXPECT_EQ(Global("ticksA"), 1);
    // One tick from the spawn and three from the updates.
    EXPECT_EQ(Global("ticksB"), 4);
    EXPECT_EQ(Int(m_object->CallStandardScriptFunction(SO::kHandleCollision, VMValue())), 10)
        << "a machine that is not ticked still answers";
}

TEST_F(ScriptObjectTest, StoppingAScriptForgetsItsStandardFunctions)
{
    m_object->SpawnScript(Hash("Walker"), true);
    m_object->SpawnScript(Hash("Driver"), true);
    // Neither a registered script that is not running nor an unregistered hash may disturb the
    // machines in use.
    m_object->KillScript(Hash("Third")); // runs nowhere
    m_object->KillScript(Hash("Unknown"));
    EXPECT_EQ(VM(1)->GetScript(), Image("Driver"));

    m_object->KillScript(Hash("Driver"));
    EXPECT_EQ(VM(1)->GetScript(), nullptr);
    // The slot is emptied, not handed back to Walker, although Walker defines UpdateLogic too.
    // Only the search by name still finds that one, hence the 1 below.
    EXPECT_EQ(m_object->CallStandardScriptFunction(SO::kUpdateLogic, VMValue()).m_type, SCVT_NULL);
    EXPECT_EQ(m_object->m_iStandardScriptFunctionOffset[SO::kUpdateLogic], -1);
    EXPECT_EQ(Int(m_object->CallStandardScriptFunction(SO::kHandleCollision, VMValue())), 10);
    EXPECT_EQ(Int(m_object->CallScriptFunction(Hash("UpdateLogic"), VMValue())), 1) << "found by name in machine 0";

    // The freed machine takes the next script.
    m_object->SpawnScript(Hash("Third"), true);
    EXPECT_EQ(VM(1)->GetScript(), Image("Third"));
    // Spawning into the freed machine fills the slots as usual, so ChangeState answers for the
    // first time.
    EXPECT_EQ(Int(m_object->CallStandardScriptFunction(SO::kChangeState, VMValue())), 3);

    m_object->ClearAllScripts();
    EXPECT_EQ(VM(0)->GetScript(), nullptr);
    EXPECT_EQ(VM(1)->GetScript(), nullptr);
    for (int f = 0; f < SO::kNumStandardScriptFunctions; ++f)
        EXPECT_EQ(m_object->m_pStandardScriptFunctionVM[f], nullptr) << SO::s_sStandardScriptFunctionNames[f];
    EXPECT_EQ(m_object->CallScriptFunction(Hash("UpdateLogic"), VMValue()).m_type, SCVT_NULL);
}

TEST_F(ScriptObjectTest, WithoutARegistryEveryScriptIsUnknown)
{
    SO::SetScriptManager(nullptr);
    m_object->SpawnScript(Hash("Walker"), true);
    EXPECT_EQ(VM(0)->GetScript(), nullptr);
    // With nothing spawned, the form that takes a native pointer also ends in a null value.
    EXPECT_EQ(m_object->CallStandardScriptFunction(SO::kUpdateLogic, nullptr, SCVT_INT).m_type, SCVT_NULL);
}

} // namespace
