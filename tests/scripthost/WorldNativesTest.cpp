// The world natives as scripts call them: bodies by handle, the circuit's
// model forest, and the trees and groups of a loaded forest.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../collision/FakeBody.h"
#include "../framework/TTYCapture.h"
#include "ForestFixtures.h"
#include "FrontEndTest.h"
#include "ModelImage.h"
#include "collision/CollidableBody.h"
#include "collision/CollisionGameServices.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/tree/KoRenderInstance.h"
#include "resources/ForestManager.h"
#include "resources/GameChunkHandlers.h"
#include "resources/KViffLoader.h"
#include "scripthost/VMCollidableBody.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/Circuit.h"
#include "track/RaceSwitches.h"

namespace world_natives {
namespace {

using VMValue = VrnScriptVM::VMValue;
using FE = KoFEScriptManager;

const char* const kIdle = "while (true) { wait -1; }\n";

// A script handle of the handler's type to an object in the game's heap.
VMValue HandleTo(const void* object, const VrnScriptVM_TypeHandler& handler)
{
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(object);
    VMValue handle;
    handle.Adopt(payload, handler.type);
    return handle;
}

VMValue Call(const char* function, const std::vector<VMValue>& arguments = {})
{
    return FE::CallScriptFunction(Hash("t"), Hash(function), ArrayOf(arguments));
}

// Counts the door events the race is asked to send.
struct DoorRecorder : CollisionGameServices {
    bool SendDoorEvent(bool open, uint16_t) override
    {
        ++(open ? opened : closed);
        return true;
    }
    int opened = 0;
    int closed = 0;
};

bool g_client = false;

class WorldNativesTest : public FrontEndTest {
protected:
    ~WorldNativesTest() override
    {
        CollisionGameServices::Set(nullptr);
        SetDoorEventNetworkClientQuery(nullptr);
    }
};

// A plain body answers its queries with int 0; a handle that wraps no body
// leaves the result null; the update-logic switch takes exactly a body and
// the switch.
TEST_F(WorldNativesTest, BodiesAnswerByHandleKind)
{
    auto body = std::make_unique<FakeBody>(); // in the game's heap, as handles need
    auto circuit = std::make_unique<Circuit>();
    RaceSwitches::g_bTrackEvents_Available = true;
    circuit->AddTrackEvents(1);
    RaceSwitches::g_bTrackEvents_Available = false;
    Load({{"t", std::string(kIdle) +
                    "function Info(b) { return CollidableBody_GetInfo(b, #\"Anything\"); }\n"
                    "function Act(b) { return CollidableBody_PerformAction(b, #\"Anything\"); }\n"
                    "function Switch(b, on) { return CollidableBody_SetCallUpdateLogicScriptFunction(b, on); }\n"
}});
    Start("t");
    const VMValue plain = HandleTo(body.get(), VM::gCollidableBodyPointerType);
    const VMValue event = HandleTo(circuit->GetTrackEvent(0), VM::gTrackEventPointerType);
    TTYCapture tty(tty::kScript);

    const VMValue info = Call("Info", {plain});
    EXPECT_EQ(info.m_type, SCVT_INT);
    EXPECT_EQ(info.get<int>(), 0);
    EXPECT_EQ(Call("Info", {event}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Info", {VMValue()}).m_type, SCVT_NULL);
    const VMValue acted = Call("Act", {event});
    EXPECT_EQ(acted.m_type, SCVT_UINT);
    EXPECT_EQ(acted.get<unsigned int>(), 0u);

    // Bodies call their update logic from the start. The compiler refuses a
    // third argument; a hand-made call has one.
    ASSERT_TRUE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction));
    uint8_t types[3] = {static_cast<uint8_t>(VM::gCollidableBodyPointerType.type), SCVT_INT, SCVT_INT};
    VrnScriptVM::VMStackElement values[3];
    values[0].SetPointer(body.get());
    values[1].vali = 0;
    values[2].vali = 0;
    VrnScriptVM_IndexFunctionArgs three{};
    three.pArgTypes = types;
    three.pArgValues = values;
    three.noArgs = 3;
    g_native_function_table_CollidableBody[2](nullptr, &three);
    EXPECT_EQ(three.result.m_type, SCVT_INT);
    EXPECT_TRUE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction)) << "three arguments change nothing";
    EXPECT_EQ(Call("Switch", {plain, Int(0)}).get<int>(), 0);
    EXPECT_FALSE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction));
    Call("Switch", {HandleTo(circuit.get(), VM::gCircuitPointerType), Int(0)});
    EXPECT_TRUE(circuit->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction)) << "plain body handles only";
    Call("Switch", {plain, Int(1)});
    EXPECT_TRUE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction));
    EXPECT_NE(tty.Take().find("TrackEventPointer"), std::string::npos) << "the wrong handle is reported";
    circuit->ClearTrackEvents();
}

// Doors open and close from the host or a machine outside a networked race;
// a network client leaves them to the host, and a handle that wraps no body
// sends nothing.
TEST_F(WorldNativesTest, DoorEventsAreSentUnlessThisMachineIsANetworkClient)
{
    DoorRecorder race;
    CollisionGameServices::Set(&race);
    auto body = std::make_unique<FakeBody>();
    auto other = std::make_unique<FakeBody>();
    Load({{"t", std::string(kIdle) + "function Open(b) { CollidableBody_SendOpenDoorEvent(b); }\n"
                                     "function Close(b) { CollidableBody_SendCloseDoorEvent(b); }\n"}});
    Start("t");
    TTYCapture tty(tty::kScript);
    Call("Open", {HandleTo(body.get(), VM::gCollidableBodyPointerType)});
    Call("Close", {HandleTo(body.get(), VM::gCollidableBodyPointerType)});
    Call("Open", {Int(7)});
    Call("Open", {VMValue()});
    EXPECT_EQ(race.opened, 1);
    EXPECT_EQ(race.closed, 1);

    SetDoorEventNetworkClientQuery([] { return g_client; });
    g_client = true;
    Call("Open", {HandleTo(other.get(), VM::gCollidableBodyPointerType)});
    EXPECT_EQ(race.opened, 1) << "a client sends no door event";
    g_client = false;
    Call("Open", {HandleTo(other.get(), VM::gCollidableBodyPointerType)});
    EXPECT_EQ(race.opened, 2) << "the host does";
}

// Body handles compare by identity, and against null by their address;
// comparing one with a number is left to the script's own rules.
TEST_F(WorldNativesTest, BodyHandlesCompareByIdentity)
{
    auto body = std::make_unique<FakeBody>();
    auto other = std::make_unique<FakeBody>();
    Load({{"t", std::string(kIdle) + "function Compare(a, b) { return [a == b, a != b, a == null, null != a]; }\n"}});
    Start("t");
    const VMValue one = HandleTo(body.get(), VM::gCollidableBodyPointerType);
    const VMValue none = HandleTo(nullptr, VM::gCollidableBodyPointerType);
    const struct {
        VMValue a, b;
        int expected[4];
    } cases[] = {
        {one, HandleTo(body.get(), VM::gCollidableBodyPointerType), {1, 0, 0, 1}},
        {one, HandleTo(other.get(), VM::gCollidableBodyPointerType), {0, 1, 0, 1}},
        {none, one, {0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        const VMValue results = Call("Compare", {c.a, c.b});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(results, i)->get<int>(), c.expected[i]) << &c - cases << " " << i;
    }
    VMValue result;
    EXPECT_FALSE(VM::gCollidableBodyPointerType.DoMathsBinOpLHS(nullptr, OPID_EQ, one, Int(5), &result));
    EXPECT_EQ(result.m_type, SCVT_INT);
    EXPECT_EQ(result.get<int>(), 0);
}

// A forest of two trees and a group, loaded as the model files are.
model::Forest PropForest()
{
    model::Forest forest;
    model::Tree gate;
    gate.branches = {{.name = "gate"}, {.name = "post", .parent = 0}, {.name = "bar", .parent = 0}};
    model::Tree lamp;
    lamp.branches = {{.name = "lamp"}};
    forest.trees = {gate, lamp};
    forest.groups = {{"props", {"lamp", "gate", "crate"}}, {"empty", {}}};
    return forest;
}

class ForestNativesTest : public WorldNativesTest {
protected:
    void SetUp() override
    {
        RegisterGameChunkHandlers(m_loader);
        SetForestHooks(KoForestHooks());
        const model::ModelFile model = model::BuildModelFile({{"props_forest", PropForest()}});
        m_model = std::make_unique<ImageBuffer>(model.vif);
        m_graphics = std::make_unique<ImageBuffer>(model.vig);
        ASSERT_TRUE(m_loader.LinkFile(ModelHandle(), "props.vif"));
        Load({{"t", std::string(kIdle) + kForestScript}});
        Start("t");
    }
    void TearDown() override
    {
        if (m_model != nullptr)
            m_loader.UnlinkFile(ModelHandle());
        SetForestHooks({});
        KoRenderInstance::ms_bAddLights = true;
    }
    KViffFileHandle ModelHandle() const
    {
        return {reinterpret_cast<ChunkHeader*>(m_model->Data()), static_cast<int32_t>(m_model->Size()),
                m_graphics->Data(), m_graphics->Size()};
    }
    static KoRenderForest* Forest() { return g_forestManager.FindForest("props_forest", 0u)->m_pForest.get(); }

    static constexpr const char* kForestScript =
        "function ForestOf(c) { return Circuit_GetModelForestPtr(c); }\n"
        "function Groups(f, g) { return KoRenderForest_GetGroupsHashArray(f, g); }\n"
        "function Tree(f, h) { return KoRenderForest_GetKoRenderTreeFromHash(f, h); }\n"
        "function Name(t) { return KoRenderTree_GetName(t); }\n"
        "function Count(t) { return KoRenderTree_GetNumBranches(t); }\n"
        "function Branch(t, i) { return KoRenderTree_GetBranchNameByIndex(t, i); }\n"
        "function Lights(on) { KoRenderForest_SetAddLightsOnCreation(on); }\n";

    KViffLoader m_loader;
    std::unique_ptr<ImageBuffer> m_model, m_graphics;
};

VMValue U(uint32_t v)
{
    VMValue value;
    value = static_cast<unsigned int>(v);
    return value;
}

// The circuit finds its model forest by name; a tree found by its root's
// hash gives that name back, and its branches by index up to the count.
TEST_F(ForestNativesTest, TheCircuitsForestLeadsToItsTreesAndBranches)
{
    auto circuit = std::make_unique<Circuit>();
    circuit->m_uForestHash = Hash("props_forest");
    const VMValue forest = Call("ForestOf", {HandleTo(circuit.get(), VM::gCircuitPointerType)});
    ASSERT_EQ(forest.m_type, VM::gKoRenderForestPointerType.type);
    EXPECT_EQ(FromArenaAddress(forest.m_data.valu), Forest());
    circuit->m_uForestHash = Hash("no_forest");
    EXPECT_EQ(Call("ForestOf", {HandleTo(circuit.get(), VM::gCircuitPointerType)}).m_type, SCVT_NULL);

    const VMValue gate = Call("Tree", {forest, U(Hash("gate"))});
    ASSERT_EQ(gate.m_type, VM::gKoRenderTreePointerType.type);
    EXPECT_EQ(std::string(Call("Name", {gate}).AsString()), "gate");
    EXPECT_EQ(Call("Count", {gate}).get<unsigned int>(), 3u);
    EXPECT_EQ(std::string(Call("Branch", {gate, U(0)}).AsString()), "gate");
    EXPECT_EQ(std::string(Call("Branch", {gate, U(2)}).AsString()), "bar");
    EXPECT_EQ(Call("Branch", {gate, U(3)}).m_type, SCVT_NULL);
    EXPECT_EQ(std::string(Call("Name", {Call("Tree", {forest, U(Hash("lamp"))})}).AsString()), "lamp");
    EXPECT_EQ(Call("Tree", {forest, U(Hash("post"))}).m_type, SCVT_NULL) << "trees are known by their root";
    EXPECT_EQ(Call("Tree", {VMValue(), U(Hash("gate"))}).m_type, SCVT_NULL);
}

// A group's tree hashes in their stored order; an unknown group, or a
// handle of another kind, gives null; an empty group an empty array.
TEST_F(ForestNativesTest, AGroupListsItsTreeHashesInOrder)
{
    const VMValue forest = HandleTo(Forest(), VM::gKoRenderForestPointerType);
    const VMValue props = Call("Groups", {forest, U(Hash("props"))});
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(props), 3);
    const char* const names[] = {"lamp", "gate", "crate"};
    for (int i = 0; i < 3; ++i) {
        const VMValue* hash = VrnScriptVMArrayTypeHandler::Get(props, i);
        EXPECT_EQ(hash->m_type, SCVT_UINT);
        EXPECT_EQ(hash->get<unsigned int>(), Hash(names[i])) << i;
    }
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::GetSize(Call("Groups", {forest, U(Hash("empty"))})), 0);
    EXPECT_EQ(Call("Groups", {forest, U(Hash("nothing"))}).m_type, SCVT_NULL);
    TTYCapture tty(tty::kScript);
    EXPECT_EQ(Call("Groups", {HandleTo(Forest(), VM::gCircuitPointerType), U(Hash("props"))}).m_type, SCVT_NULL);
}

// A tree native given another kind of handle reads nothing: the count is
// still an unsigned 0, the name null.
TEST_F(ForestNativesTest, TreeNativesRefuseOtherHandles)
{
    auto body = std::make_unique<FakeBody>();
    const VMValue item = HandleTo(body.get(), VM::gItemPointerType);
    TTYCapture tty(tty::kScript);
    const VMValue count = Call("Count", {item});
    EXPECT_EQ(count.m_type, SCVT_UINT);
    EXPECT_EQ(count.get<unsigned int>(), 0u);
    EXPECT_EQ(Call("Name", {item}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Branch", {item, U(0)}).m_type, SCVT_NULL);
}

// Instances made after the switch follow it.
TEST_F(ForestNativesTest, LightsOnCreationFollowTheSwitch)
{
    for (const int on : {0, 1, 5}) {
        Call("Lights", {Int(on)});
        EXPECT_EQ(KoRenderInstance::ms_bAddLights, on != 0) << on;
    }
}

} // namespace
} // namespace world_natives
