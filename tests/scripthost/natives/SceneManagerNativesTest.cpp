// The SceneManager natives as the front-end scripts call them: a screen's
// package loaded from the disc by its language's name and inflated, its
// scenes made and killed, objects tinted, moved and animated, names fixed
// up for the font, render lists drawn into textures and the lighting
// presets read from the tuning table.
#include <gtest/gtest.h>

#include <string>

#include "CsvTable.h"
#include "../FrontEndTest.h"
#include "../NativeCall.h"
#include "DrawnScope.h"
#include "UiSource.h"
#include "UiTestSet.h"
#include "CompressedWriters.h"
#include "camera/BKTCameraPostProcessController.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoHWRenderState.h"
#include "platform/gx/GXState.h"
#include "platform/os/HostArena.h"
#include "foundation/ByteOrder.h"
#include "resources/RegionLanguageIds.h"
#include "resources/loading/StartupFiles.h"
#include "resources/setup/SetupManager.h"
#include "resources/formats/VornToolCompressedPackage.h"
#include "resources/formats/VornToolSetHooks.h"
#include "scripthost/core/ScriptVM.h"
#include "scripthost/natives/LightingPresets.h"
#include "scripthost/natives/VMSceneManager.h"
#include "ui/objects/CObjectEntry.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"
#include "ui/viff/ViffResourceHooks.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// A menu screen: a box that slides between two keys and a name in the
// sample font (ASCII and a fallback glyph).
const char* const kMenu = R"(
font menu_font sheet menu_sheet
texture box rgba8 8 8 fill 255 255 255 255
keyset slide size 0.2 0.1
key IN frame 0 pos 0.1 0.1
key OUT frame 20 pos 0.5 0.1
object BOX TXTR keys slide texture box
object NAME TEXT keys slide font menu_font string name
string name "Bob"
scene MENU objects BOX NAME
)";

NativeCall Scene(const char* name)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(name);
    EXPECT_TRUE(row != nullptr && row->group == 2) << name;
    return NativeCall(g_native_function_table_SceneManager[row->position]);
}

std::string Shown(const VMValue& value) { return value.m_type == SCVT_NULL ? "null" : value.AsString(); }

CObjectEntry& Object(const char* name)
{
    CObjectEntry* object = g_scene_manager.GetObject(Hash(name));
    EXPECT_NE(object, nullptr) << name;
    return *object;
}

class SceneManagerNativesTest : public FrontEndTest {
protected:
    SceneManagerNativesTest() { InstallSceneManagerNatives(); }
    ~SceneManagerNativesTest() override { g_scene_manager.KillScene(Hash("MENU")); }
};

// Base names stay inside the disc's tree; the language's code ends them.
TEST_F(SceneManagerNativesTest, ScreenFilesAreTheLanguagesAndStayOnTheDisc)
{
    struct Case {
        const char* base;
        const char* path; // null: refused
    };
    const Case cases[] = {
        {"Resource/VornToolResources/HUD", "Resource/VornToolResources/HUD_EN.stz"},
        {"menu..v2", "menu..v2_EN.stz"},
        {"../HUD", nullptr},
        {"UI/../../HUD", nullptr},
        {"UI\\..", nullptr},
        {"/HUD", nullptr},
        {"\\HUD", nullptr},
        {"C:HUD", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char path[VM::kSceneFileNameSize];
        SCOPED_TRACE(c.base != nullptr ? c.base : "(null)");
        ASSERT_EQ(VM::SceneFileName(c.base, path), c.path != nullptr);
        if (c.path != nullptr) {
            EXPECT_STREQ(path, c.path);
        }
    }
    ResourceManager::s_pResourceManager->SetLanguage(0, LANGUAGE_FRENCH);
    char path[VM::kSceneFileNameSize];
    ASSERT_TRUE(VM::SceneFileName("HUD", path));
    EXPECT_STREQ(path, "HUD_FR.stz");
    // A name too long for the buffer is refused rather than cut.
    EXPECT_FALSE(VM::SceneFileName(std::string(VM::kSceneFileNameSize, 'a').c_str(), path));
}

// The script loads the package, waits while it inflates a slice a tick,
// makes the scene, and later takes it all down again; a base name that
// climbs out of the disc loads nothing.
TEST_F(SceneManagerNativesTest, AScreenPackageIsLoadedInflatedAndReleasedByScript)
{
    UiSetSource source;
    std::string error;
    ASSERT_TRUE(ParseUiSource(kMenu, &source, &error)) << error;
    const std::vector<uint8_t> package = WriteCompressedPackage(MakeUiSetFiles(source.common, source.language));
    m_disc.Write("UI/Menu_EN.stz", package);
    const VornToolSetHooks hooks = ViffResourceHooks();
    SetVornToolSetHooks(hooks);
    static const bool registered = (hooks.registerHandlers(), hooks.registerTextureHandler(), true);
    (void)registered;
    Load({{"menu", R"(
global ready;
global outside;
ready = -1;
SceneManager_LoadResource("UI/Menu", 1);
SceneManager_CreateVornToolResourceInMemory("UI/Menu");
SceneManager_CreateScene(#"MENU");
ready = SceneManager_IsSceneCreated(#"MENU");
SceneManager_LoadResource("../UI/Menu", 1);
outside = SceneManager_GetResource("../UI/Menu");
while (true) { wait -1; }
)"},
          {"close", R"(
SceneManager_KillScene(#"MENU");
SceneManager_RemoveVornToolResource("UI/Menu");
SceneManager_UnloadResource("UI/Menu");
)"}});
    Start("menu");
    for (int i = 0; i < 50 && Global("ready") == "-1"; ++i) {
        Update();
        ResourceManager::s_pResourceManager->Update();
    }
    EXPECT_EQ(Global("ready"), "1");
    EXPECT_EQ(Global("outside"), "0");
    EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash("../UI/Menu_EN.stz"), 0), nullptr);
    ASSERT_NE(VornToolCompressedPackage::GetPackage(Hash("UI/Menu_EN.stz")), nullptr);
    EXPECT_NE(g_scene_manager.GetObject(Hash("NAME")), nullptr);

    Start("close");
    Update(2);
    EXPECT_FALSE(g_scene_manager.IsSceneCreated(Hash("MENU")));
    EXPECT_EQ(VornToolCompressedPackage::GetPackage(Hash("UI/Menu_EN.stz")), nullptr);
    EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash("UI/Menu_EN.stz"), 0), nullptr);
    SetVornToolSetHooks({});
}

// A package that inflates whole but holds files the UI runtime refuses is
// said once on standard error, however often the script asks; no scene of
// it is made, and the script goes on without it.
TEST_F(SceneManagerNativesTest, AScriptsPackageTheRuntimeRefusesIsSaidOnceAndMakesNoScene)
{
    UiSetSource source;
    std::string error;
    ASSERT_TRUE(ParseUiSource(kMenu, &source, &error)) << error;
    UiSetFiles files = MakeUiSetFiles(source.common, source.language);
    StoreBE32(files[1].data() + 24, 0x00FFFFF0u); // the first relocation, far past its chunk
    m_disc.Write("UI/Menu_EN.stz", WriteCompressedPackage(files));
    const VornToolSetHooks hooks = ViffResourceHooks();
    SetVornToolSetHooks(hooks);
    static const bool registered = (hooks.registerHandlers(), hooks.registerTextureHandler(), true);
    (void)registered;
    ResetStartupFileFailures();
    Load({{"menu", R"(
global done;
done = 0;
SceneManager_LoadResource("UI/Menu", 1);
SceneManager_CreateVornToolResourceInMemory("UI/Menu");
SceneManager_CreateVornToolResourceInMemory("UI/Menu");
SceneManager_CreateScene(#"MENU");
done = 1 + SceneManager_IsSceneCreated(#"MENU");
while (true) { wait -1; }
)"}});
    testing::internal::CaptureStderr();
    Start("menu");
    for (int i = 0; i < 50 && Global("done") == "0"; ++i) {
        Update();
        ResourceManager::s_pResourceManager->Update();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kart: UI/Menu_EN.stz: corrupt package: its common data is refused: relocated word outside the payload "
              "(offset 20)\n");
    EXPECT_EQ(Global("done"), "1");
    EXPECT_EQ(g_scene_manager.GetScene(Hash("MENU")), nullptr);
    if (VornToolCompressedPackage* package = VornToolCompressedPackage::GetPackage(Hash("UI/Menu_EN.stz"))) {
        VornToolCompressedPackage::RemovePackage(package);
        delete package;
    }
    ResourceManager::s_pResourceManager->UnloadResource("UI/Menu_EN.stz");
    SetVornToolSetHooks({});
}

class SceneObjectNativesTest : public SceneManagerNativesTest {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    UiTestSet m_set{kMenu};
};

// A render list is taken only as the one optional argument.
TEST_F(SceneObjectNativesTest, ASceneTakesItsRenderListOnlyAsItsSecondArgument)
{
    g_scene_manager.AddRenderList(Hash("TV"), 640.0f, 480.0f, true);
    Scene("SceneManager_CreateScene").Uint(Hash("MENU")).Uint(Hash("TV")).Uint(1).Run();
    EXPECT_EQ(Object("BOX").m_uRenderListHash, 0u);
    Scene("SceneManager_KillScene").Uint(Hash("MENU")).Run();
    EXPECT_EQ(Scene("SceneManager_IsSceneCreated").Uint(Hash("MENU")).Run().m_data.vali, 0);
    Scene("SceneManager_CreateScene").Uint(Hash("MENU")).Uint(Hash("TV")).Run();
    EXPECT_EQ(Object("BOX").m_uRenderListHash, Hash("TV"));
    Scene("SceneManager_KillScene").Uint(Hash("MENU")).Run();
    g_scene_manager.RemoveRenderList(Hash("TV"));
}

// Each setter overrides its fields against the animation by its own bits;
// the rotation takes none. Channels are cut toward zero.
TEST_F(SceneObjectNativesTest, SettersStoreTheirFieldsAndKeepThemFromTheAnimation)
{
    Scene("SceneManager_CreateScene").Uint(Hash("MENU")).Run();
    CObjectEntry& box = Object("BOX");
    const auto& key = box.m_KeyFrameState.KeyframeData;
    Scene("SceneManager_SetRotation").Uint(Hash("BOX")).Float(1.5f).Run();
    EXPECT_EQ(float{key.rotation}, 1.5f);
    EXPECT_EQ(box.m_uOverride, 0);
    Scene("SceneManager_SetAlpha").Uint(Hash("BOX")).Float(0.5f).Run();
    EXPECT_EQ(uint8_t{key.a}, 127);
    EXPECT_EQ(box.m_uOverride, 0xF0);
    Scene("SceneManager_SetColour").Uint(Hash("BOX")).Float(0.5f).Float(0.25f).Float(0.999f).Float(0.0f).Run();
    EXPECT_EQ(uint32_t{key.a} << 24 | uint32_t{key.r} << 16 | uint32_t{key.g} << 8 | key.b, 0x7F3FFE00u);
    Scene("SceneManager_SetPosition").Uint(Hash("BOX")).Float(0.25f).Float(0.75f).Run();
    EXPECT_EQ(float{key.x}, 0.25f);
    EXPECT_EQ(float{key.y}, 0.75f);
    EXPECT_EQ(box.m_uOverride, 0xF2);
    Scene("SceneManager_SetScale").Uint(Hash("BOX")).Float(2.0f).Float(3.0f).Run();
    EXPECT_EQ(float{key.scale_x}, 2.0f);
    EXPECT_EQ(float{key.scale_y}, 3.0f);
    EXPECT_EQ(box.m_uOverride, 0xFA);
    // The animation moves nothing it was told to keep.
    Scene("SceneManager_PlayAnim").Uint(Hash("BOX")).Uint(Hash("IN")).Uint(Hash("OUT")).Int(0).Run();
    for (int i = 0; i < 5; ++i)
        g_scene_manager.UpdateScenes();
    EXPECT_EQ(float{key.x}, 0.25f);
    EXPECT_EQ(uint8_t{key.a}, 127);
    // An object no scene holds is passed on and ignored.
    Scene("SceneManager_SetAlpha").Uint(Hash("NOBODY")).Float(0.5f).Run();
}

// The first call starts the animation and waits; a later call ends the wait
// once the object is no longer playing. Nothing to play ends it at once.
TEST_F(SceneObjectNativesTest, PlayingAndWaitingEndsWhenTheObjectStops)
{
    Scene("SceneManager_CreateScene").Uint(Hash("MENU")).Run();
    ScriptVM vm;
    auto wait = [&vm](uint32_t object, bool first) {
        vm.m_yielded = VrnScriptVM::YT_FINISHED;
        NativeCall call = Scene("SceneManager_PlayAnimAndWaitUntilFinished");
        call.Uint(object).Uint(Hash("IN")).Uint(Hash("OUT")).Int(0);
        if (!first)
            call.Again();
        const VMValue result = call.Run(&vm);
        return std::to_string(result.m_data.vali) + (vm.m_yielded == VrnScriptVM::YT_FUNCTION ? " waits" : " done");
    };
    EXPECT_EQ(wait(Hash("BOX"), true), "0 waits");
    g_scene_manager.UpdateScenes();
    EXPECT_EQ(wait(Hash("BOX"), false), "0 waits");
    Scene("SceneManager_StopAnim").Uint(Hash("BOX")).Run();
    EXPECT_EQ(wait(Hash("BOX"), false), "1 done");
    EXPECT_EQ(wait(Hash("NOBODY"), true), "1 done");
}

// Characters the font has a glyph for stay; the rest become "?". Without
// the text object the name comes back as it is; a longer name than the
// buffer's 255 characters is cut.
TEST_F(SceneObjectNativesTest, NamesKeepOnlyWhatTheFontCanDraw)
{
    Scene("SceneManager_CreateScene").Uint(Hash("MENU")).Run();
    auto fix = [](const char* object, const std::string& name) {
        return Shown(Scene("SceneManager_WiiFudgeFixupNoneLegalNames").Uint(Hash(object)).Text(name.c_str()).Run());
    };
    EXPECT_EQ(fix("NAME", "Bob 42!"), "Bob 42!");
    EXPECT_EQ(fix("NAME", "Zo\xC3\xAB \xE2\x82\xAC"), "Zo? ?");
    EXPECT_EQ(fix("NOBODY", "Zo\xC3\xAB"), "Zo\xC3\xAB");
    EXPECT_EQ(fix("NAME", std::string(300, 'x')), std::string(255, 'x'));
    EXPECT_EQ(Shown(Scene("SceneManager_GetStringFromProject").Uint(Hash("MENU")).Uint(Hash("name")).Run()), "Bob");
    EXPECT_EQ(Shown(Scene("SceneManager_GetStringCopy").Uint(Hash("MENU")).Uint(Hash("nothing")).Run()), "null");
}

// Each fragment of a target draws the list four times: both queues for the
// colours, both again for the alpha. A target wider than the frame buffer
// has two fragments.
TEST_F(SceneObjectNativesTest, ARenderTargetDrawsItsListFourTimesAFragment)
{
    Scene("RenderList_AddRenderList").Uint(Hash("TV")).Float(640.0f).Float(480.0f).Run();
    Scene("SceneManager_CreateScene").Uint(Hash("MENU")).Uint(Hash("TV")).Run();
    g_scene_manager.UpdateScenes();
    const uint32_t before = host_gx::GetStats().primitives;
    ViffRenderer::BeginFrame(Hash("TV"), true);
    g_scene_manager.RenderList(Hash("TV"), false, true);
    ViffRenderer::EndFrame();
    ViffRenderer::BeginFrame(Hash("TV"), false);
    g_scene_manager.RenderList(Hash("TV"), true, false);
    ViffRenderer::EndFrame();
    const uint32_t once = host_gx::GetStats().primitives - before;
    ASSERT_GT(once, 0u);

    // What a target draws of a list: each fragment clears first.
    Scene("RenderList_AddRenderList").Uint(Hash("EMPTY")).Float(640.0f).Float(480.0f).Run();
    auto drawn = [](uint32_t width, uint16_t fragments, const char* list) {
        const VMValue target = Scene("RenderList_CreateRenderTarget").Int(static_cast<int>(width)).Int(64).Run();
        EXPECT_EQ(target.m_type, SCVT_UNKNOWN);
        const auto* made = static_cast<const KoRenderTarget*>(ScriptArenaPointer(target.m_data.valu));
        EXPECT_EQ(made->m_wNumFragments, fragments);
        EXPECT_TRUE(made->m_ClearOnCopy);
        const uint32_t start = host_gx::GetStats().primitives;
        Scene("RenderList_Render").Value(target).Uint(Hash(list)).Run();
        const uint32_t count = host_gx::GetStats().primitives - start;
        Scene("RenderList_DeleteRenderTarget").Value(target).Run();
        // A deleted target draws nothing.
        const uint32_t after = host_gx::GetStats().primitives;
        Scene("RenderList_Render").Value(target).Uint(Hash(list)).Run();
        EXPECT_EQ(host_gx::GetStats().primitives, after);
        return count;
    };
    EXPECT_EQ(drawn(256, 1, "TV") - drawn(256, 1, "EMPTY"), 2 * once);
    EXPECT_EQ(drawn(1024, 2, "TV") - drawn(1024, 2, "EMPTY"), 4 * once);
    // Sizes no texture can have make no target.
    for (const auto& [width, height] : {std::pair{0, 0}, {0, 64}, {64, 0}, {4096, 16}, {16, 1025}, {-1, 64}}) {
        const VMValue refused = Scene("RenderList_CreateRenderTarget").Int(width).Int(height).Run();
        EXPECT_EQ(refused.m_type, SCVT_NULL) << width << " x " << height;
    }
    EXPECT_FALSE(RVL_gDisableBlendChanges);
    Scene("SceneManager_KillScene").Uint(Hash("MENU")).Run();
    Scene("RenderList_RemoveRenderList").Uint(Hash("TV")).Run();
    Scene("RenderList_RemoveRenderList").Uint(Hash("EMPTY")).Run();
}

// Presets are columns of "LightingSetup": each controller ends with the one
// definition "Default"; rows a column lacks keep the defaults, and the two
// persistence triples fill the dim and then the bright vector.
TEST(LightingPresetsTest, AColumnReplacesEachControllersDefinitions)
{
    using Sheets = std::vector<std::pair<std::string, std::string>>;
    CsvTable table(Sheets{{"LightingSetup", "name, Podium:float, Empty:float\n"
                                      "Fog_StartDistance, 40,\n"
                                      "Fog_Red, 0.5,\n"
                                      "Exposure_DoToneMapping:int, 1,\n"
                                      "Exposure_LuminanceFifoLength:float, 8.7,\n"
                                      "dim_1, 0.1,\n"
                                      "dim_2, 0.2,\n"
                                      "dim_3, 0.3,\n"
                                      "bright_1, 0.4,\n"
                                      "bright_2, 0.5,\n"
                                      "bright_3, 0.6,\n"}});
    // The persistence rows are known by their hashes alone.
    const uint32_t hashes[] = {0xE7E7542Du, 0x9869DD06u, 0x0E617077u, 0xAC4EF61Du, 0x5E3C8F27u, 0x6614501Bu};
    Column* podium = table.Data().GetWorksheet("LightingSetup")->GetColumnByName("Podium");
    auto* cells = const_cast<ExcelCellData*>(podium->Cells());
    for (uint32_t i = 0; i < 6; ++i)
        cells[podium->num_values - 6 + i].name = hashes[i];
    SetupManager::GetMiscParams() = table.Data();

    SetupExposureFogBloomFromMiscSpreadsheetColumn(Hash("Podium"));
    ASSERT_EQ(FogController::m_numAttributeDefinitions, 1u);
    ASSERT_EQ(BloomController::m_numAttributeDefinitions, 1u);
    ASSERT_EQ(ExposureController::m_numAttributeDefinitions, 1u);
    const auto& fog = FogController::m_attributeDefinitions[0];
    EXPECT_STREQ(fog.m_name, "Default");
    EXPECT_EQ(fog.m_nameHash, Hash("Default"));
    EXPECT_EQ(fog.m_data.m_startDistance, 40.0f);
    EXPECT_EQ(fog.m_data.r, 0.5f);
    EXPECT_EQ(fog.m_data.m_endDistance, 1.0e14f);
    EXPECT_EQ(fog.m_data.m_farClipPlane, 10000.0f);
    const ExposureParameters& exposure = ExposureController::m_attributeDefinitions[0].m_data;
    EXPECT_TRUE(exposure.m_bDoToneMapping);
    EXPECT_EQ(exposure.m_iLuminanceFifoLength, 8);
    const BloomParameters& bloom = BloomController::m_attributeDefinitions[0].m_data;
    EXPECT_EQ(bloom.m_vDimBloomPersistence.y, 0.2f);
    EXPECT_EQ(bloom.m_vDimBloomPersistence.w, 0.125f);
    EXPECT_EQ(bloom.m_vBrightBloomPersistence.x, 0.4f);
    EXPECT_EQ(bloom.m_vBrightBloomPersistence.z, 0.6f);

    // A column without rows, and a missing one, give the defaults.
    const LightingPreset defaults = DefaultLightingPreset();
    for (const char* column : {"Empty", "Frontend"}) {
        SetupExposureFogBloomFromMiscSpreadsheetColumn(Hash(column));
        EXPECT_EQ(FogController::m_numAttributeDefinitions, 1u);
        EXPECT_EQ(FogController::m_attributeDefinitions[0].m_data.m_endDensity, defaults.fog.m_endDensity);
        EXPECT_EQ(ExposureController::m_attributeDefinitions[0].m_data.m_iLuminanceFifoLength, 16);
        EXPECT_EQ(BloomController::m_attributeDefinitions[0].m_data.m_vBrightBloomPersistence.x, 0.125f);
    }
    SetupManager::GetMiscParams() = ExcelData{};
    BKTCameraPostProcessController::DisableEffects();
}

} // namespace
