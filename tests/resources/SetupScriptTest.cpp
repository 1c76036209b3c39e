#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../framework/TTYCapture.h"
#include "ExcelTableWriter.h"
#include "SetupTestArgs.h"
#include "SetupTestTables.h"
#include "TestDisc.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptPackageWriter.h"
#include "foundation/VornHash.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/ScriptVM.h"
#include "scripthost/setup/VMSetupManager.h"

namespace {

using SM = SetupManager;

std::string Uint(const char* name) { return std::to_string(Hash(name)); }

// A native call of the SetupManager group in assembly.
std::string CallSetup(int args, int position) { return "    CALL_INDEX_FUNCTION " + std::to_string(args) + " " + std::to_string(18 * 256 + position) + "\n"; }

std::vector<uint8_t> Assembled(const std::string& text)
{
    const VrnScriptAssembly a = VrnScriptAssemble(text);
    EXPECT_TRUE(a.ok) << a.error;
    return a.image;
}

// Registers a game, a track and an item setup and fills them: the body
// with a collision object and a shape, resources and requests from arrays.
std::string RegisterScript()
{
    return ".data resources array [array [string \"viff\", string \"Items/rocket.vif\", int 0, int 1, int 1], "
           "array [string \"viff\"], array [string \"viff\", string \"../outside.vif\"]]\n"
           ".data requests array [array [uint " + Uint("rocket") + ", uint " + Uint("ItemSetup") + ", uint 0], "
           "array [uint 1, uint 2, uint 3, uint 4], array [uint " + Uint("bay") + ", uint " + Uint("Boat") + ", uint 0]]\n"
           "    END\n"
           ".function Register\n"
           "    RESERVE_LOCAL\n"
           "    PUSH_STRING \"rocket\"\n" + CallSetup(1, 0) +
           "    SET_LOCAL_CO 2\n"
           "    PUSH_LOCAL_CO 1\n"
           "    PUSH_FUNCPTR Mass\n"
           "    PUSH_FLOAT 250.0\n" + CallSetup(3, 28) +
           "    POP_ONE\n"
           "    PUSH_LOCAL_CO 1\n"
           "    PUSH_FLOAT 0.0\n" + CallSetup(2, 42) +
           "    POP_ONE\n"
           "    PUSH_LOCAL_CO 1\n"
           "    PUSH_DATAVAL resources\n" + CallSetup(2, 26) +
           "    POP_ONE\n"
           "    PUSH_LOCAL_CO 1\n"
           "    PUSH_FUNCPTR hull\n" + CallSetup(2, 29) +   // collision object
           "    PUSH_LOCAL_CO 1\n"
           "    PUSH_FUNCPTR Drivable\n"
           "    PUSH_INT_C 1\n" + CallSetup(3, 31) +
           "    POP_ONE\n"
           "    PUSH_INT_C 0\n" + CallSetup(2, 30) +        // a box shape of it
           "    PUSH_LOCAL_CO 1\n"
           "    PUSH_FUNCPTR Extents\n"
           "    PUSH_FLOAT 1.0\n"
           "    PUSH_FLOAT 2.0\n"
           "    PUSH_FLOAT 3.0\n" + CallSetup(5, 32) +
           "    POP_N 2\n"
           "    PUSH_STRING \"bay\"\n" + CallSetup(1, 2) +
           "    POP_ONE\n"
           "    PUSH_STRING \"cup\"\n"
           "    PUSH_STRING \"second name\"\n" + CallSetup(2, 3) +
           "    PUSH_DATAVAL requests\n" + CallSetup(2, 27) +
           "    POP_ONE\n"
           "    PUSH_STRING \"a\"\n"
           "    PUSH_STRING \"b\"\n"
           "    PUSH_STRING \"c\"\n" + CallSetup(3, 1) + // a racer with three arguments: nothing registered
           "    POP_N 2\n"
           "    PUSH_NULL\n"
           "    RETURN_SCRIPT_FUNCTION\n";
}

class SetupScriptTest : public ::testing::Test {
protected:
    SetupScriptTest()
    {
        InstallSetupManagerNatives();
        ResourceManager::Create();
    }
    ~SetupScriptTest() override
    {
        SM::Destroy();
        ResourceManager::Destroy();
    }

    void WriteTables(const char* leaveOut = nullptr)
    {
        for (const char* file : kSetupTableFiles)
            if (leaveOut == nullptr || std::string(file) != leaveOut)
                m_disc.Write(std::string("Resource/") + file + ".dat", TableNamingItsFile(file));
    }
    // `cutShort` bytes are left off the end of the file.
    void WritePackage(const std::vector<std::pair<std::string, std::string>>& scripts, size_t cutShort = 0)
    {
        VrnScriptPackageWriter writer;
        writer.packageName = "SetupObjects";
        for (const auto& [name, text] : scripts)
            writer.scripts.push_back({name, Assembled(text)});
        std::vector<uint8_t> bytes = writer.Write();
        bytes.resize(bytes.size() - cutShort);
        m_disc.Write("Scripts/SetupObjects.sbn", bytes);
    }
    bool LoadAndRun()
    {
        m_disc.Mount();
        return RunSetupStartupLoad();
    }

    TestDisc m_disc;
};

TEST_F(SetupScriptTest, TheSetUpScriptRegistersAndFillsSetups)
{
    m_disc.WriteOutside("outside.vif", "not on the disc");
    WriteTables();
    WritePackage({{"setups", RegisterScript()},
                  {"nothing", "    END\n"},
                  {"waits", "    PUSH_INT_C 1\n    YIELD\n    END\n.function Register\n    PUSH_STRING \"late\"\n" +
                                CallSetup(1, 0) + "    RETURN_SCRIPT_FUNCTION\n"}});
    TTYCapture tty(tty::kGame | tty::kScript);
    ASSERT_TRUE(LoadAndRun());
    const std::string text = tty.Take();
    EXPECT_EQ(CountOf(text, "Error: Setup Script has not finished"), 1);

    ItemSetup* rocket = SM::FindItemSetup(Hash("rocket"));
    ASSERT_NE(rocket, nullptr);
    EXPECT_NE(SM::FindItemSetup(Hash("late")), nullptr); // Register ran after the body yielded
    EXPECT_EQ(SM::FindRacerSetup(Hash("a")), nullptr);
    EXPECT_EQ(rocket->m_fMass.GetAsFloat(), 250.0f);
    EXPECT_TRUE(rocket->m_bHasRespawnTime);
    const EmCollisionObjSetup* hull = rocket->GetNextEmCollisionObjSetup(nullptr);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->m_uNameHash, Hash("hull"));
    EXPECT_TRUE(hull->m_bIsDrivable);
    const EmCollisionShapeSetup* box = hull->GetNextEmCollisionShapeSetup(nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_eShapeType, eBOX_TYPE);
    EXPECT_EQ(box->m_vExtents.z, 3.0f);

    // Two resource records: the element with a type alone is skipped.
    const ResourceLoadInfo* record = rocket->m_ResourceLoadInfoList.GetFirst();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->m_szFilename, "Items/rocket.vif");
    EXPECT_TRUE(record->m_bLoadHigh);
    EXPECT_TRUE(record->m_bLoadDuplicate);
    EXPECT_STREQ(rocket->m_ResourceLoadInfoList.GetNext(record)->m_szFilename, "../outside.vif");
    EXPECT_EQ(rocket->m_ResourceLoadInfoList.GetCount(), 2u);

    // Two requests: the four-entry element is skipped, an unknown kind is 0.
    GameSetup* cup = SM::FindGameSetup(Hash("cup"));
    ASSERT_NE(cup, nullptr);
    const SetupLoadRequestInfo* request = cup->m_SetupLoadRequestInfoList.GetFirst();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->m_uClassTypeFlag, kClass_ItemSetup);
    EXPECT_EQ(cup->m_SetupLoadRequestInfoList.GetNext(request)->m_uClassTypeFlag, 0u);
    EXPECT_EQ(cup->m_SetupLoadRequestInfoList.GetCount(), 2u);
    EXPECT_NE(SM::FindTrackSetup(Hash("bay")), nullptr);

    // The package is gone; the kept tables are readable, the profile tables empty.
    EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash(SM::szFileName), 0), nullptr);
    EXPECT_STREQ(SM::GetMiscParams().GetWorksheet("Sheet")->GetColumnByName("Column")->GetString("Name", ""),
                 "MiscParams");
    EXPECT_EQ(SM::GetItemProfilesParams().GetNumWorksheets(), 0u);
    EXPECT_EQ(SM::GetItemProfilesParams().m_pBuffer, nullptr);

    // The game setup pulls the item in; its path outside the disc reads nothing.
    SM::RequestGameSetupLoad(Hash("cup"));
    EXPECT_EQ(rocket->m_eSetupLoadFlag, kSetupLoad_Requested);
    SM::TriggerLoadResources();
    for (int i = 0; i < 100 && !SM::UpdateLoadResources(); ++i)
        ResourceManager::s_pResourceManager->Update();
    const auto* outside = ResourceManager::s_pResourceManager->FindRecord(Hash("../outside.vif"), 0);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->m_resource.p_binary, nullptr);

    // Shutdown empties the tables before their buffers go.
    SM::Destroy();
    EXPECT_EQ(SM::GetMiscParams().m_pBuffer, nullptr);
    EXPECT_EQ(SM::FindItemSetup(Hash("rocket")), nullptr);
}

TEST_F(SetupScriptTest, AMissingTableStopsStartUpNamingTheFile)
{
    WriteTables("Shopping");
    WritePackage({{"nothing", "    END\n"}});
    TTYCapture tty(tty::kSystem);
    EXPECT_FALSE(LoadAndRun());
    EXPECT_NE(tty.Take().find("\"Resource\\Shopping.dat\" is missing"), std::string::npos);
}

// A package cut slightly short: its last script fails its check, so the
// package is refused whole, none of its scripts runs, and the message names
// the file and the script.
TEST_F(SetupScriptTest, ADamagedPackageRegistersNothingAndNamesWhatFailed)
{
    WriteTables();
    auto item = [](const char* name) {
        return std::string("    END\n.function Register\n    PUSH_STRING \"") + name + "\"\n" + CallSetup(1, 0) +
               "    RETURN_SCRIPT_FUNCTION\n";
    };
    // The end of the last script's image is missing; the package's table
    // and the image's header are whole.
    WritePackage({{"first", item("rocket")}, {"second", item("mine")}, {"third", item("shield")}}, 24);

    TTYCapture tty(tty::kSystem | tty::kScript);
    EXPECT_FALSE(LoadAndRun());
    const std::string text = tty.Take();
    EXPECT_NE(text.find("script package Scripts/SetupObjects.sbn refused: script third: "), std::string::npos)
        << text;
    for (const char* name : {"rocket", "mine", "shield"})
        EXPECT_EQ(SM::FindItemSetup(Hash(name)), nullptr) << name;
    EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash(SM::szFileName), 0), nullptr);
}

// The debug reload reads the table from the disc again, and releases it
// whether or not it could be read.
TEST_F(SetupScriptTest, ItemProfilesReloadFromTheDisc)
{
    WriteTables();
    WritePackage({{"nothing", "    END\n"}});
    ASSERT_TRUE(LoadAndRun());
    const char* const file = "Resource\\ItemProfiles.dat";
    const auto held = [file] { return ResourceManager::s_pResourceManager->FindRecord(Hash(file), 0) != nullptr; };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes; // empty: the file is gone
        bool loads;
        const char* message;
    } cases[] = {
        {"good", TableNamingItsFile("ItemProfiles"), true, nullptr},
        {"malformed", {1, 2, 3, 4, 5, 6, 7, 8}, false, "\"Resource\\ItemProfiles.dat\" is malformed"},
        {"missing", {}, false, "\"Resource\\ItemProfiles.dat\" is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes.empty())
            std::filesystem::remove(m_disc.Path() + "/Resource/ItemProfiles.dat");
        else
            m_disc.Write("Resource/ItemProfiles.dat", c.bytes);
        m_disc.Mount();
        TTYCapture tty(tty::kSystem);
        EXPECT_EQ(SM::ReloadItemProfilesParams(), c.loads);
        const std::string text = tty.Take();
        if (c.message != nullptr)
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
        EXPECT_FALSE(held());
        EXPECT_EQ(SM::GetItemProfilesParams().m_pBuffer, nullptr);
    }
}

// The start-up hooks read their tables once fixed up, the AI profile table
// before it is released; afterwards only the kept table is still there.
TEST_F(SetupScriptTest, StartupHooksReadTheirTablesBeforeTheyAreReleased)
{
    WriteTables();
    WritePackage({{"nothing", "    END\n"}});
    static std::vector<std::string> s_seen;
    s_seen.clear();
    // The file the table names, and whether the resource manager still
    // holds the AI profile file.
    const auto kRead = [](ExcelData& table) {
        const Worksheet* sheet = table.GetWorksheet("Sheet");
        const Column* column = sheet != nullptr ? sheet->GetColumnByName("Column") : nullptr;
        const bool held = ResourceManager::s_pResourceManager->FindRecord(Hash("Resource\\AIProfiles.dat"), 0) != nullptr;
        s_seen.push_back(std::string(column != nullptr ? column->GetString("Name", "?") : "?") +
                         (held ? " (AI table held)" : ""));
    };
    SM::StartupHooks hooks;
    hooks.missionParamsLoaded = kRead;
    hooks.aiProfilesLoaded = kRead;
    hooks.itemProfilesLoaded = kRead;
    SM::SetStartupHooks(hooks);
    const bool loaded = LoadAndRun();
    SM::SetStartupHooks({});
    ASSERT_TRUE(loaded);
    // The fix-up order: the profile tables before the mission table.
    EXPECT_EQ(s_seen, (std::vector<std::string>{"AIProfiles (AI table held)", "ItemProfiles", "MissionParams"}));
    EXPECT_EQ(SM::GetAIProfilesParams().m_pBuffer, nullptr);
    EXPECT_NE(SM::GetMissionParams().m_pBuffer, nullptr);
}

TEST_F(SetupScriptTest, AMissingPackageStopsStartUp)
{
    WriteTables();
    TTYCapture tty(tty::kSystem);
    EXPECT_FALSE(LoadAndRun());
    EXPECT_NE(tty.Take().find("\"Scripts/SetupObjects.sbn\" is missing"), std::string::npos);
}

// The natives called directly, as the VM calls them.
class SetupNativeTest : public ::testing::Test {
protected:
    SetupNativeTest() { InstallSetupManagerNatives(); }
    ~SetupNativeTest() override { SM::Destroy(); }

    static void CallSetup(int position, VrnScriptVM_IndexFunctionArgs* args, ScriptVM* vm = nullptr)
    {
        args->index = 18 * 256 + position;
        ScriptVM local;
        g_native_function_table_SetupManager[position](vm != nullptr ? vm : &local, args);
    }
    static SetupTestArgs& Handle(SetupTestArgs& args, const void* object, const VrnScriptVM_TypeHandler& type)
    {
        return args.Typed(ToArenaAddress(object), type.type);
    }
};

// Every row of the group has its native once the group is installed, except
// the package registration that waits for the front-end script manager.
TEST_F(SetupNativeTest, EveryRowOfTheGroupHasItsNative)
{
    for (uint32_t position = 0; position < g_num_native_functions_SetupManager; ++position) {
        const NativeFunctionRow* row = FindNativeFunctionRow(18 * 256 + position);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(g_native_function_table_SetupManager[position], nullptr) << row->name;
    }
}

// A call by a row's name, through the VM's dispatch, reaches the native of
// that name: one native of each family that installs into the group.
TEST_F(SetupNativeTest, ANativesNameReachesThatNative)
{
    auto call = [](const char* name, SetupTestArgs& args) {
        const NativeFunctionRow* row = FindNativeFunctionRow(name);
        ASSERT_NE(row, nullptr) << name;
        args.Get()->index = static_cast<int32_t>(NativeIndexOf(*row));
        ScriptVM vm;
        vm.IndexFunctionHandler(args.Get());
    };
    SetupTestArgs registration;
    registration.Text("rocket");
    call("SM_RegisterItemSetup", registration);
    ItemSetup* item = SM::FindItemSetup(Hash("rocket"));
    ASSERT_NE(item, nullptr);

    SetupTestArgs lifespan;
    Handle(lifespan, item, VM::gBaseSetupPointerType).Float(6.0f);
    call("SM_ItemSetup_SetLifespanTime", lifespan);
    EXPECT_EQ(item->m_fLifespanTime, 6.0f);

    RacerSetup* racer = SM::RegisterRacerSetup("zed", nullptr);
    SetupTestArgs name;
    Handle(name, racer, VM::gBaseSetupPointerType).Text("Zed");
    call("SM_RacerSetup_SetName", name);
    EXPECT_STREQ(racer->m_sName, "Zed");

    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    SetupTestArgs height;
    Handle(height, track, VM::gBaseSetupPointerType).Uint(Hash("FlagWaverFlyingHeight")).Float(2.5f);
    call("SM_TrackSetup_SetParam", height);
    EXPECT_EQ(track->m_fFlagWaverFlyingHeight.GetAsFloat(), 2.5f);

    GameSetup* game = SM::RegisterGameSetup("race", nullptr);
    SetupTestArgs laps;
    Handle(laps, game, VM::gBaseSetupPointerType).Uint(Hash("LapLimit")).Int(3);
    call("SM_GameSetup_SetParam", laps);
    EXPECT_EQ(game->m_uLapLimitCount, 3u);
}

// A float setter given an integer, or an integer read given a float, keeps
// what the payload's bits give and says so on the script channel.
TEST_F(SetupNativeTest, AFloatGivenAsAnIntegerOrTheReverseIsReported)
{
    TTYCapture tty(tty::kScript);
    ItemSetup* item = SM::RegisterItemSetup("rocket", nullptr);
    EmCollisionObjSetup* object = item->AddEmCollisionObjSetup(Hash("body"));
    EmCollisionShapeSetup* shape = object->AddEmCollisionShapeSetup(eSPHERE_TYPE);

    SetupTestArgs extents;
    Handle(extents, shape, VM::gEmCollisionShapeSetupPointerType).Uint(Hash("Extents")).Int(1).Float(2.0f).Float(3.0f);
    CallSetup(32, extents.Get());
    EXPECT_EQ(std::bit_cast<uint32_t>(shape->m_vExtents.x), 1u); // the int's bits
    EXPECT_EQ(shape->m_vExtents.y, 2.0f);

    SetupTestArgs type;
    Handle(type, object, VM::gEmCollisionObjSetupPointerType).Uint(Hash("PhysObjectType")).Float(2.0f);
    CallSetup(31, type.Get());
    EXPECT_EQ(object->m_uPhysObjectType, 0x40000000u); // the float's bits

    SetupTestArgs lifespan;
    Handle(lifespan, item, VM::gBaseSetupPointerType).Int(6);
    CallSetup(43, lifespan.Get());
    EXPECT_EQ(item->m_fLifespanTime, 6.0f); // this setter converts, as it always did
    const std::string log = tty.Take();
    for (const char* report : {"SM_EmCollisionShapeSetup_SetAttribute: argument 2 is an integer, read as a float",
                               "SM_EmCollisionObjSetup_SetAttribute: argument 2 is a float, read as an integer",
                               "native SetupManager 43: argument 1 is int, float expected, converted"})
        EXPECT_EQ(CountOf(log, report), 1) << report << "\n" << log;
}

TEST_F(SetupNativeTest, HandlesAndKindsAreChecked)
{
    TTYCapture tty(tty::kScript);
    ItemSetup* item = SM::RegisterItemSetup("rocket", nullptr);
    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    item->m_uExtraInfoFlag = 0x40;

    SetupTestArgs flag;
    Handle(flag, item, VM::gBaseSetupPointerType).Uint(0x40);
    CallSetup(24, flag.Get());
    EXPECT_EQ(flag.Get()->result.m_data.vali, 1);
    SetupTestArgs wrongType;
    Handle(wrongType, item, VM::gItemPointerType).Uint(0x40);
    CallSetup(24, wrongType.Get());
    EXPECT_EQ(wrongType.Get()->result.m_type, SCVT_INT);
    EXPECT_EQ(wrongType.Get()->result.m_data.vali, 0);

    SetupTestArgs tree;
    Handle(tree, track, VM::gBaseSetupPointerType).Uint(7);
    CallSetup(35, tree.Get()); // an item setter on a track: nothing
    SetupTestArgs notShape;
    Handle(notShape, item->AddEmCollisionObjSetup(1), VM::gEmCollisionObjSetupPointerType).Uint(Hash("MeshName")).Text("m");
    CallSetup(33, notShape.Get()); // a shape native given an object handle: nothing
    EXPECT_EQ(item->m_uModelTreeNameHash, 0u);

    SetupTestArgs unknown;
    unknown.Uint(Hash("nobody"));
    CallSetup(6, unknown.Get());
    EXPECT_EQ(unknown.Get()->result.m_type, SCVT_NULL);
    SetupTestArgs known;
    known.Uint(Hash("bay"));
    CallSetup(6, known.Get());
    EXPECT_EQ(known.Get()->result.m_type, VM::gBaseSetupPointerType.type);
    EXPECT_EQ(known.Get()->result.m_data.GetPointer(), static_cast<BaseSetup*>(track));

    SetupTestArgs badShape;
    Handle(badShape, item->GetNextEmCollisionObjSetup(nullptr), VM::gEmCollisionObjSetupPointerType).Uint(eNUM_TYPES);
    CallSetup(30, badShape.Get());
    EXPECT_EQ(badShape.Get()->result.m_type, SCVT_NULL);
}

TEST_F(SetupNativeTest, LoadingSetupResourcesYieldsUntilThePhasesHaveRun)
{
    ScriptVM vm;
    int yields = 0;
    for (bool first = true;; first = false) {
        SetupTestArgs none;
        none.Get()->firstTime = first;
        vm.m_yielded = VrnScriptVM::YT_RUNNING;
        CallSetup(16, none.Get(), &vm);
        if (vm.m_yielded != VrnScriptVM::YT_FUNCTION)
            break;
        ++yields;
        SM::UpdateLoadResources();
        ASSERT_LT(yields, 20);
    }
    EXPECT_EQ(yields, 8); // one per phase; the first call always yields
    EXPECT_TRUE(SM::IsResourceLoadingFinished());
}

} // namespace
