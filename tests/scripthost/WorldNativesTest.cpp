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
#include "collision/body/CollidableBody.h"
#include "collision/CollisionGameServices.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "objects/AnimMixerBase.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "scripthost/natives/race/VMDynamicObject.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/RaceSwitches.h"

namespace world_natives {
namespace {

using VMValue = VrnScriptVM::VMValue;
using FE = KoFEScriptManager;

// Test scripts start with this loop: it parks the script at its first wait, so the script keeps
// running and the functions defined after the loop can be called from the host.
const char* const kIdle = "while (true) { wait -1; }\n";

// A script handle of the handler's type to an object in the game's heap.
VMValue HandleTo(const void* object, const VrnScriptVM_TypeHandler& handler)
{
    // The object is not checked against the handler's type. Tests rely on this to wrap one address
    // under several kinds, such as a forest as a circuit, and to make a typed handle that holds a
    // null pointer.
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(object);
    VMValue handle;
    handle.Adopt(payload, handler.type);
    return handle;
}

VMValue Call(const char* function, const std::vector<VMValue>& arguments = {})
{
    // Calls go to the script named "t", so a test must load and start a script of that name first.
    // CallIn does the same for a script of another name.
    return FE::CallScriptFunction(Hash("t"), Hash(function), ArrayOf(arguments));
}

VMValue U(uint32_t v)
{
    // The cast picks the exact unsigned type to assign, since uint32_t is a different type on some
    // platforms. Hashes, indexes and counts are passed to the script functions this way.
    VMValue value;
    value = static_cast<unsigned int>(v);
    return value;
}

// Counts the door events the race is asked to send.
struct DoorRecorder : CollisionGameServices {
    bool SendDoorEvent(bool open, uint16_t) override
    {
        // Both branches name an int member, so the conditional yields the member itself and the
        // increment changes the chosen counter.
        ++(open ? opened : closed);
        return true;
    }
    int opened = 0;
    int closed = 0;
};

// Kept at namespace scope so that the lambda given to SetDoorEventNetworkClientQuery can read it
// without a capture and sees each later change.
bool g_client = false;

class WorldNativesTest : public FrontEndTest {
protected:
    ~WorldNativesTest() override
    {
        // Both hooks are global and would outlast the test. A DoorRecorder is a local of the test
        // body and is already gone here, so a pointer left set would dangle into the next test.
        // The destructor also runs when an ASSERT ends the test early.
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
    // The switch is global, so it goes back to false as soon as the event exists; the rest of the
    // test works with that event while the switch is off.
    RaceSwitches::g_bTrackEvents_Available = false;
    Load({{"t", std::string(kIdle) +
                    "function Info(b) { return CollidableBody_GetInfo(b, #\"Anything\"); }\n"
                    "function Act(b) { return CollidableBody_PerformAction(b, #\"Anything\"); }\n"
                    "function Switch(b, on) { return CollidableBody_SetCallUpdateLogicScriptFunction(b, on); }\n"
}});
    Start("t");
    const VMValue plain = HandleTo(body.get(), VM::gCollidableBodyPointerType);
    // A live object of a known kind that is no body. Null results through this handle therefore
    // come from its kind and not from a missing object.
    const VMValue event = HandleTo(circuit->GetTrackEvent(0), VM::gTrackEventPointerType);
    TTYCapture tty(tty::kScript);

    const VMValue info = Call("Info", {plain});
    EXPECT_EQ(info.m_type, SCVT_INT);
    EXPECT_EQ(info.get<int>(), 0);
    EXPECT_EQ(Call("Info", {event}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Info", {VMValue()}).m_type, SCVT_NULL);
    // Without a body the two natives differ: GetInfo leaves the result null, while PerformAction
    // still answers an unsigned 0. Checking the type before the value tells the two apart.
    const VMValue acted = Call("Act", {event});
    EXPECT_EQ(acted.m_type, SCVT_UINT);
    EXPECT_EQ(acted.get<unsigned int>(), 0u);

    // Bodies call their update logic from the start. The compiler refuses a
    // third argument; a hand-made call has one.
    ASSERT_TRUE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction));
    // Type tags and payloads travel in two parallel arrays, so entry i of one must describe entry
    // i of the other. The second argument is 0, which would clear the flag if the native accepted
    // the call; the flag staying set is what shows the refusal.
    uint8_t types[3] = {static_cast<uint8_t>(VM::gCollidableBodyPointerType.type), SCVT_INT, SCVT_INT};
    VrnScriptVM::VMStackElement values[3];
    values[0].SetPointer(body.get());
    values[1].vali = 0;
    values[2].vali = 0;
    VrnScriptVM_IndexFunctionArgs three{};
    three.pArgTypes = types;
    three.pArgValues = values;
    three.noArgs = 3;
    // The table is indexed directly, which goes round the compiler's argument count check. Entry 2
    // must remain the update-logic switch, or this call would exercise another native and prove
    // nothing.
    g_native_function_table_CollidableBody[2](nullptr, &three);
    EXPECT_EQ(three.result.m_type, SCVT_INT);
    EXPECT_TRUE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction)) << "three arguments change nothing";
    EXPECT_EQ(Call("Switch", {plain, Int(0)}).get<int>(), 0);
    EXPECT_FALSE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction));
    // The circuit has the same flag and the call asks for 0, so a flag that is still set shows
    // that the handle's kind was refused.
    Call("Switch", {HandleTo(circuit.get(), VM::gCircuitPointerType), Int(0)});
    EXPECT_TRUE(circuit->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction)) << "plain body handles only";
    Call("Switch", {plain, Int(1)});
    EXPECT_TRUE(body->GetFlag(CollidableBody::kCallUpdateLogicScriptFunction));
    EXPECT_NE(tty.Take().find("TrackEventPointer"), std::string::npos) << "the wrong handle is reported";
    circuit->ClearTrackEvents();
}

// A handle outlives its object: once the body or item is destroyed, or the
// circuit has cleared its events, the natives reach nothing through it.
TEST_F(WorldNativesTest, HandlesOfGoneObjectsReachNothing)
{
    auto circuit = std::make_unique<Circuit>();
    RaceSwitches::g_bTrackEvents_Available = true;
    Load({{"t", std::string(kIdle) +
                    "function Info(b) { return CollidableBody_GetInfo(b, #\"Anything\"); }\n"
                    "function Act(b) { return CollidableBody_PerformAction(b, #\"Anything\"); }\n"
                    "function Event(c, i) { return Circuit_GetTrackEvent(c, i); }\n"
                    "function Mark(e) { TrackEvent_SetAttribute(e, #\"Event_Data_Number\", 9); }\n"}});
    Start("t");
    // The same sort of body is wrapped first as a body and then as an item, and both kinds must
    // lead to it. The element type is spelled out so that the handlers need not share one class.
    for (const VrnScriptVM_TypeHandler* kind :
         std::initializer_list<const VrnScriptVM_TypeHandler*>{&VM::gCollidableBodyPointerType, &VM::gItemPointerType}) {
        auto body = std::make_unique<FakeBody>();
        const VMValue handle = HandleTo(body.get(), *kind);
        EXPECT_EQ(Call("Info", {handle}).m_type, SCVT_INT) << kind->GetTypeName();
        // Only the object goes; the handle still holds the old address. The native has to find out
        // for itself that nothing lives there before it reads anything.
        body.reset();
        EXPECT_EQ(Call("Info", {handle}).m_type, SCVT_NULL) << kind->GetTypeName();
        const VMValue acted = Call("Act", {handle});
        EXPECT_EQ(acted.m_type, SCVT_UINT);
        EXPECT_EQ(acted.get<unsigned int>(), 0u) << kind->GetTypeName();
    }

    // The circuit lives through the whole test, so this handle stays good and any null from Event
    // is down to the index. With one event, index 0 is valid and index 1, equal to the count, is
    // not.
    const VMValue circuitHandle = HandleTo(circuit.get(), VM::gCircuitPointerType);
    circuit->AddTrackEvents(1);
    const VMValue event = Call("Event", {circuitHandle, U(0)});
    ASSERT_EQ(event.m_type, VM::gTrackEventPointerType.type);
    EXPECT_EQ(Call("Event", {circuitHandle, U(1)}).m_type, SCVT_NULL) << "the index at the count";
    // The write of 9 proves that the handle reaches the event while it exists, which gives the
    // later call with the same handle its meaning.
    Call("Mark", {event});
    EXPECT_EQ(circuit->GetTrackEvent(0)->m_iData_Number, 9);
    circuit->ClearTrackEvents();
    Call("Mark", {event}); // its memory is freed: touching it would be a fault
    // The count is now 0, so even index 0 is past the end, although the circuit handle itself is
    // still valid.
    EXPECT_EQ(Call("Event", {circuitHandle, U(0)}).m_type, SCVT_NULL);
    RaceSwitches::g_bTrackEvents_Available = false;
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
    // A number and a null both reach the native as arguments without a body. The totals below stay
    // at one open and one close, from the two calls above.
    Call("Open", {Int(7)});
    Call("Open", {VMValue()});
    EXPECT_EQ(race.opened, 1);
    EXPECT_EQ(race.closed, 1);

    // The query is asked anew for each event: changing g_client below turns sending off and on
    // again without registering the lambda a second time.
    SetDoorEventNetworkClientQuery([] { return g_client; });
    g_client = true;
    // This body has sent nothing so far, so the unchanged count cannot be put down to an earlier
    // event of its own.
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
    // This handle has the body type but a null address, unlike a plain null value. It must still
    // compare equal to null, which the last row of the table checks.
    const VMValue none = HandleTo(nullptr, VM::gCollidableBodyPointerType);
    // The expected numbers follow the array that Compare returns: a == b, a != b, a == null, null
    // != a. For the null handle against a real one that gives 0, 1, 1, 0.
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
    // The handler is called directly to see its own answer: it returns false because it does not
    // decide a comparison with a number, yet the result is still set to int 0.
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
    // A parent is an index into the same branch list, so "post" and "bar" both hang from entry 0,
    // the root. The tree has three branches, with indexes 0 to 2.
    gate.branches = {{.name = "gate"}, {.name = "post", .parent = 0}, {.name = "bar", .parent = 0}};
    model::Tree lamp;
    lamp.branches = {{.name = "lamp"}};
    forest.trees = {gate, lamp};
    // The group lists "lamp" before "gate", the reverse of the tree list, so a test can tell
    // stored order from tree order. No tree is called "crate", yet its hash must be listed too.
    // The empty group separates an empty array from the null of an unknown group.
    forest.groups = {{"props", {"lamp", "gate", "crate"}}, {"empty", {}}};
    return forest;
}

// Links a model file built in memory and starts script "t" before each test. Script "u" holds the
// same functions but is only loaded, for tests that need a script they can end while "t" goes on
// calling. The linked file points into the fixture's buffers, so these must stay until it is
// unlinked.
class ForestNativesTest : public WorldNativesTest {
protected:
    void SetUp() override
    {
        // The chunk handlers have to be registered before LinkFile, since the loader passes the
        // file's chunks to them.
        RegisterGameChunkHandlers(m_loader);
        SetForestHooks(KoForestHooks());
        const model::ModelFile model = model::BuildModelFile({{"props_forest", PropForest()}});
        // The built model is a local of SetUp, while the linked file is needed until TearDown;
        // these two members keep its bytes for that time.
        m_model = std::make_unique<GameBuffer>(model.vif);
        m_graphics = std::make_unique<GameBuffer>(model.vig);
        ASSERT_TRUE(m_loader.LinkFile(ModelHandle(), "props.vif"));
        Load({{"t", std::string(kIdle) + kForestScript + kDynObjScript},
              {"u", std::string(kIdle) + kForestScript + kDynObjScript}});
        Start("t");
    }
    void TearDown() override
    {
        FE::Shutdown(); // the objects its scripts made go before their forest
        // A null m_model means that the test has already unlinked the file itself, so it must not
        // be unlinked twice.
        if (m_model != nullptr)
            m_loader.UnlinkFile(ModelHandle());
        SetForestHooks({});
        // The switch is static, so a test that left it off would change the instances made in
        // later tests.
        KoRenderInstance::ms_bAddLights = true;
    }
    KViffFileHandle ModelHandle() const
    {
        // The handle is put together from the buffers on each call, so linking and unlinking name
        // the same memory. m_model and m_graphics must both be set.
        return {reinterpret_cast<ChunkHeader*>(m_model->Data()), static_cast<int32_t>(m_model->Size()),
                m_graphics->Data(), m_graphics->Size()};
    }
    // The lookup result is used without a null check, so this may be called only while the model
    // file is linked. The forest stays owned by its manager entry.
    static KoRenderForest* Forest() { return g_forestManager.FindForest("props_forest", 0u)->m_pForest.get(); }

    static constexpr const char* kForestScript =
        "function ForestOf(c) { return Circuit_GetModelForestPtr(c); }\n"
        "function Groups(f, g) { return KoRenderForest_GetGroupsHashArray(f, g); }\n"
        "function Tree(f, h) { return KoRenderForest_GetKoRenderTreeFromHash(f, h); }\n"
        "function Name(t) { return KoRenderTree_GetName(t); }\n"
        "function Count(t) { return KoRenderTree_GetNumBranches(t); }\n"
        "function Branch(t, i) { return KoRenderTree_GetBranchNameByIndex(t, i); }\n"
        "function Lights(on) { KoRenderForest_SetAddLightsOnCreation(on); }\n";
    // The counter "looped" belongs to each script separately, so the loops counted in "u" do not
    // show in "t". LoopingN passes speed 2.0 and blend 0.5 ahead of the play count, while Anim and
    // Looping leave these out to get the defaults.
    static constexpr const char* kDynObjScript =
        "var looped = 0;\n"
        "function Looped() { looped = looped + 1; }\n"
        "function LoopCount() { return looped; }\n"
        "function Make(tree) { return DynObj_CreateObject(\"prop\", #\"props_forest\", tree); }\n"
        "function MakeIn(forest, tree) { return DynObj_CreateObject(\"prop\", forest, tree); }\n"
        "function Enable(o) { return DynObj_Enable(o); }\n"
        "function Disable(o) { return DynObj_Disable(o); }\n"
        "function Show(o) { return DynObj_ShowObject(o); }\n"
        "function HideBranch(o, b) { return DynObj_HideBranch(o, b); }\n"
        "function ShowBranch(o, b) { return DynObj_ShowBranch(o, b); }\n"
        "function Exists(o, a) { return DynObj_AnimExists(o, a); }\n"
        "function Anim(o, a) { return DynObj_SetAnim(o, a); }\n"
        "function Looping(o, a) { return DynObj_SetAnimLooped(o, a); }\n"
        "function LoopingN(o, a, n) { return DynObj_SetAnimLooped(o, a, 2.0, 0.5, n); }\n"
        "function OnLoop(o) { return DynObj_SetLoopCallback(o, #\"Looped\", 7u); }\n"
        "function Speed(o) { return DynObj_SetAnimSpeed(o, 2.0); }\n";

    KViffLoader m_loader;
    std::unique_ptr<GameBuffer> m_model, m_graphics;
};

// The circuit finds its model forest by name; a tree found by its root's
// hash gives that name back, and its branches by index up to the count.
TEST_F(ForestNativesTest, TheCircuitsForestLeadsToItsTreesAndBranches)
{
    auto circuit = std::make_unique<Circuit>();
    // The circuit holds only the hash, and the forest is looked up on each call. Changing the hash
    // below is enough to turn the answer into null.
    circuit->m_uForestHash = Hash("props_forest");
    const VMValue forest = Call("ForestOf", {HandleTo(circuit.get(), VM::gCircuitPointerType)});
    ASSERT_EQ(forest.m_type, VM::gKoRenderForestPointerType.type);
    // The handle's payload is an arena address and not a host pointer, so it has to be converted
    // before the two can be compared.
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
    // This must be an ASSERT, because the loop below dereferences the three elements without
    // checking them.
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
    // The address is that of the real forest and only the type is wrong, so the null shows that
    // the kind is checked before the pointer is used.
    EXPECT_EQ(Call("Groups", {HandleTo(Forest(), VM::gCircuitPointerType), U(Hash("props"))}).m_type, SCVT_NULL);
}

// A tree native given another kind of handle reads nothing: the count is
// still an unsigned 0, the name null.
TEST_F(ForestNativesTest, TreeNativesRefuseOtherHandles)
{
    // The body stays alive throughout, so the refusals below come from the handle's kind and not
    // from a destroyed object.
    auto body = std::make_unique<FakeBody>();
    const VMValue item = HandleTo(body.get(), VM::gItemPointerType);
    TTYCapture tty(tty::kScript);
    const VMValue count = Call("Count", {item});
    EXPECT_EQ(count.m_type, SCVT_UINT);
    EXPECT_EQ(count.get<unsigned int>(), 0u);
    EXPECT_EQ(Call("Name", {item}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Branch", {item, U(0)}).m_type, SCVT_NULL);
}

// Forests and trees are read only while their model file is loaded.
TEST_F(ForestNativesTest, HandlesOfUnloadedForestsReachNothing)
{
    const VMValue forest = HandleTo(Forest(), VM::gKoRenderForestPointerType);
    const VMValue gate = Call("Tree", {forest, U(Hash("gate"))});
    ASSERT_EQ(gate.m_type, VM::gKoRenderTreePointerType.type);
    // Unlinking comes first because ModelHandle reads m_model. The reset then frees the memory
    // that the two handles still point into, and tells TearDown that nothing is left to unlink.
    m_loader.UnlinkFile(ModelHandle());
    m_model.reset();
    EXPECT_EQ(Call("Tree", {forest, U(Hash("gate"))}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Groups", {forest, U(Hash("props"))}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Name", {gate}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Count", {gate}).get<unsigned int>(), 0u);
    EXPECT_EQ(Call("Branch", {gate, U(0)}).m_type, SCVT_NULL);
}

// Instances made after the switch follow it.
TEST_F(ForestNativesTest, LightsOnCreationFollowTheSwitch)
{
    // The value 5 shows that any number other than 0 turns the lights on, not just 1.
    for (const int on : {0, 1, 5}) {
        Call("Lights", {Int(on)});
        EXPECT_EQ(KoRenderInstance::ms_bAddLights, on != 0) << on;
    }
}

// Records the plays the natives ask for and keeps the loop callback.
class RecordingMixer final : public AnimMixerBase {
public:
    struct Play {
        uint32_t animation;
        float speed, blend;
        uint32_t loops;
    };
    void Update() override {}
    void PrepareForRendering(const KoFloatInVec&) override {}
    bool PlayAnimation(uint32_t animation, float speed, float blend, uint32_t loops, float) override
    {
        // The fifth argument is not recorded. Returning true tells the caller that the play was
        // accepted.
        plays.push_back({animation, speed, blend, loops});
        return true;
    }
    // The remaining overrides, apart from SetAnimationCallback, do nothing or give fixed answers;
    // the tests look only at the recorded plays and the callback.
    void CeaseAllAnimations() override {}
    bool OverlayAnimationFrame(uint32_t, float) override { return false; }
    bool LinkToAudioAnimData(AnimAudioData*, uint32_t) override { return false; }
    AnimAudioData* GetAudioAnimData() override { return nullptr; }
    void UpdateAudioMatrices() override {}
    void CalcLogicBonesLocalTransforms(uint32_t, const uint32_t*) override {}
    bool IsAnimating() const override { return true; }
    bool HasJustLooped() const override { return false; }
    bool WillLoopNext() const override { return false; }
    KoAnimation* GetCurrentAnimation() const override { return nullptr; }
    float GetCurrentFrame() const override { return 0.0f; }
    float GetNumFrames() const override { return 0.0f; }
    float GetRealSpeed() const override { return 1.0f; }
    bool IsAnimOutOfFrameBounds() const override { return false; }
    float SetCurrFrame(float frame) override { return frame; }
    void SetAnimSpeed(float) override {}
    void SetLoopCount(uint32_t) override {}
    void RestartAnims() override {}
    float GetCurrAnimLastFrame() override { return 0.0f; }
    float GetAnimSpeed() override { return 1.0f; }
    void SetAnimationCallback(AnimationCallback c, void* u, uint32_t a, uint32_t b) override
    {
        // Only the latest registration is kept. A call with a null callback overwrites the record
        // as well, which is how a test sees that the callback was taken away.
        callback = c;
        user = u;
        values = {a, b};
    }
    void UpdateActiveAnimations(AnimStatesController*, AnimatedObjectParams*) override {}
    uint32_t RenderAnimList(int, int) override { return 0; }
    void SetupBoneMaskBasePose(uint32_t, const uint16_t*, KoAnimation*) override {}

    std::vector<Play> plays;
    AnimationCallback callback = nullptr;
    void* user = nullptr;
    std::vector<uint32_t> values;
};

VMValue CallIn(const char* script, const char* function, const std::vector<VMValue>& arguments = {})
{
    return FE::CallScriptFunction(Hash(script), Hash(function), ArrayOf(arguments));
}

// Objects are made from a loaded forest's trees by name; an unknown forest
// or tree makes none. The objects a script made go when it
// ends, and their handles then reach nothing, as do those of any object
// destroyed.
TEST_F(ForestNativesTest, DynamicObjectsLiveWhileTheirScriptRuns)
{
    EXPECT_EQ(Call("MakeIn", {U(Hash("no_forest")), U(Hash("gate"))}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Make", {U(Hash("post"))}).m_type, SCVT_NULL) << "trees are known by their root";

    // "u" makes the object and "t" uses it: a handle works in any script, but the object's life is
    // tied to its maker.
    Start("u");
    const VMValue gate = CallIn("u", "Make", {U(Hash("gate"))});
    ASSERT_EQ(gate.m_type, VM::gDynamicObjectPointerType.type);
    EXPECT_TRUE(LiveObjects<BKTDynamicObject>::Contains(static_cast<BKTDynamicObject*>(FromArenaAddress(gate.m_data.valu))));
    EXPECT_EQ(Call("Enable", {gate}).get<int>(), 1);
    // Ending "u" destroys the object while the host still holds its handle. "t" keeps running, so
    // the next call tests the stale handle and not a missing script.
    FE::KillScript(Hash("u"));
    const VMValue stale = Call("Enable", {gate});
    EXPECT_EQ(stale.m_type, SCVT_INT);
    EXPECT_EQ(stale.get<int>(), 0) << "the maker's script ended";

    // No script made this object, so its end comes from the plain delete below. The handle must
    // notice that just as it does when a script ends.
    auto* gone = new BKTDynamicObject("gone");
    const VMValue handle = HandleTo(gone, VM::gDynamicObjectPointerType);
    EXPECT_EQ(Call("Enable", {handle}).get<int>(), 1);
    delete gone;
    EXPECT_EQ(Call("Enable", {handle}).get<int>(), 0);
    EXPECT_EQ(Call("Disable", {handle}).get<int>(), 0);
}

// The objects scripts make stand in the factory the application updates
// and draws with the scene, until the forest they were made from goes
// (another's going leaves them): then their handles reach nothing.
TEST_F(ForestNativesTest, MadeObjectsStayWithTheSceneUntilTheirForestGoes)
{
    const VMValue gate = Call("Make", {U(Hash("gate"))});
    auto* object = static_cast<BKTDynamicObject*>(FromArenaAddress(gate.m_data.valu));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(DynObj_ScriptObjects().m_pObjectList, object);

    // Built from the same description, so its names match those of the linked forest. The object
    // surviving this release shows that forests are matched by identity and not by name.
    const LoadedForest other(model::BuildForest(PropForest()));
    ASSERT_NE(other.forest, nullptr);
    DynObj_ForestReleased(other.forest);
    DynObj_ForestReleased(nullptr);
    EXPECT_EQ(DynObj_ScriptObjects().m_pObjectList, object);

    // The release is announced directly while the file stays linked and "t" still runs, so only
    // this call can have removed the object. TearDown can still unlink the file as usual.
    DynObj_ForestReleased(Forest());
    EXPECT_FALSE(LiveObjects<BKTDynamicObject>::Contains(object));
    EXPECT_EQ(DynObj_ScriptObjects().m_pObjectList, nullptr);
    EXPECT_EQ(Call("Enable", {gate}).get<int>(), 0);
}

// Most natives take plain objects only; the branch natives and Disable
// take procedural ones too; other handles do nothing.
TEST_F(ForestNativesTest, ProceduralObjectsTakeOnlyTheBranchNatives)
{
    const VMValue made = Call("Make", {U(Hash("gate"))});
    auto* object = static_cast<BKTDynamicObject*>(FromArenaAddress(made.m_data.valu));
    ASSERT_NE(object, nullptr);
    // Both handles name the same object, so any difference in the results below comes from the
    // handle's kind alone.
    const VMValue procedural = HandleTo(object, VM::gProceduralDynamicObjectPointerType);
    // There is one flag byte for each branch in tree order: "gate" is 0, "post" is 1 and "bar" is
    // 2.
    const uint8_t* post = &object->m_pInstance->m_pVisibilityFlags[1];

    EXPECT_EQ(Call("Enable", {procedural}).get<int>(), 0);
    EXPECT_EQ(Call("Disable", {procedural}).get<int>(), 1);
    EXPECT_EQ(object->m_uFlags & BKTDynamicObject::kEnabled, 0u);
    Call("Show", {procedural});
    EXPECT_EQ(object->m_uFlags & BKTDynamicObject::kEnabled, 0u) << "showing takes a plain object";

    Call("HideBranch", {procedural, U(Hash("post"))});
    // Hiding sets the override bit and leaves the "on" bit clear, so masking with both must give
    // kVisOverride alone. ShowBranch then drops the override instead of forcing the branch on.
    EXPECT_EQ(*post & (KoRenderInstance::kVisOverride | KoRenderInstance::kVisOverrideOn),
              KoRenderInstance::kVisOverride);
    Call("ShowBranch", {procedural, U(Hash("post"))});
    EXPECT_EQ(*post & KoRenderInstance::kVisOverride, 0);
    // The branch is hidden again so that its override is set when Show runs; otherwise the last
    // check would pass whatever Show did.
    Call("HideBranch", {made, U(Hash("post"))});
    Call("Show", {made});
    EXPECT_NE(object->m_uFlags & BKTDynamicObject::kEnabled, 0u);
    EXPECT_EQ(*post & KoRenderInstance::kVisOverride, 0) << "showing the object hands every branch back";

    auto body = std::make_unique<FakeBody>();
    TTYCapture tty(tty::kScript);
    EXPECT_EQ(Call("Disable", {HandleTo(body.get(), VM::gItemPointerType)}).get<int>(), 0);
    EXPECT_EQ(Call("Speed", {HandleTo(body.get(), VM::gItemPointerType)}).get<int>(), 0);
}

// Plays take their defaults when the script leaves them out; a looped play
// counts the plays, the animator the repeats after the first.
TEST_F(ForestNativesTest, AnimationsPlayWithTheirDefaults)
{
    auto object = std::make_unique<BKTDynamicObject>("walker");
    auto* mixer = new RecordingMixer;
    // The test does not delete the mixer, and reads it only while the object that holds it is
    // alive.
    object->m_pAnimator = mixer;
    const VMValue handle = HandleTo(object.get(), VM::gDynamicObjectPointerType);
    const uint32_t wave = Hash("Wave");

    // The object reports that it has no such animation, yet the three plays below still reach the
    // animator: the natives do not check for it first.
    EXPECT_EQ(Call("Exists", {handle, U(wave)}).get<int>(), 0);
    Call("Anim", {handle, U(wave)});
    Call("Looping", {handle, U(wave)});
    Call("LoopingN", {handle, U(wave), U(3)});
    EXPECT_EQ(Call("Speed", {handle}).get<int>(), 1);
    ASSERT_EQ(mixer->plays.size(), 3u);
    // One row for each play: a single play has 0 repeats, a looped play without a count has
    // 0xFFFFFFFF, and a looped play with a count of 3 passes on 3 - 1 = 2 repeats.
    const struct {
        float speed, blend;
        uint32_t loops;
    } expected[] = {{1.0f, 0.0f, 0u}, {1.0f, 0.0f, 0xFFFFFFFFu}, {2.0f, 0.5f, 2u}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mixer->plays[i].animation, wave) << i;
        EXPECT_EQ(mixer->plays[i].speed, expected[i].speed) << i;
        EXPECT_EQ(mixer->plays[i].blend, expected[i].blend) << i;
        EXPECT_EQ(mixer->plays[i].loops, expected[i].loops) << i;
    }
}

// A loop calls the named function in the script that asked; once that
// script ends the object no longer calls into it.
TEST_F(ForestNativesTest, LoopCallbacksEndWithTheirScript)
{
    // The host makes this object, so it outlives script "u" and its mixer can still be read after
    // the script is killed.
    auto object = std::make_unique<BKTDynamicObject>("walker");
    auto* mixer = new RecordingMixer;
    object->m_pAnimator = mixer;
    Start("u");
    CallIn("u", "OnLoop", {HandleTo(object.get(), VM::gDynamicObjectPointerType)});
    ASSERT_NE(mixer->callback, nullptr);
    EXPECT_EQ(mixer->values, (std::vector<uint32_t>{Hash("Looped"), 7u}));
    // Calls the callback as an animator would, with the stored user pointer and both values. Each
    // call runs Looped in "u" once.
    mixer->callback(mixer->user, mixer->values[0], mixer->values[1]);
    mixer->callback(mixer->user, mixer->values[0], mixer->values[1]);
    // This direct call also counts, which makes the total 2 + 1 = 3. The result is null because
    // Looped returns nothing.
    EXPECT_EQ(CallIn("u", "Looped").m_type, SCVT_NULL);
    EXPECT_EQ(CallIn("u", "LoopCount").get<int>(), 3);

    // Ending the script has to clear the callback and its user pointer on an object that lives on,
    // or the next loop would call into a script that has gone.
    FE::KillScript(Hash("u"));
    EXPECT_EQ(mixer->callback, nullptr);
    EXPECT_EQ(mixer->user, nullptr);
}

} // namespace
} // namespace world_natives
