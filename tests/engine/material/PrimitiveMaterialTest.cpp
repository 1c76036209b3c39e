/*
 * Checks the chip state that a primitive's material set-up leaves behind, whether the commands
 * come from a recorded display list or are sent directly. Making an instance records the lists,
 * which the primitives own and instances share by a use count. The tests then replay a list or
 * call a set-up method, and read the simulated chip: texture maps, coordinate generators, stages,
 * colour registers, blending and culling. Values that belong to one instance, such as its gains,
 * are sent apart from the shared set-up. Most of this state is global, so a test resets the chip
 * or the blend cache where leftovers could hide a missing command.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LightGroupsScope.h"
#include "PrimitiveFixture.h"
#include "TTYCapture.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoPlatformInstanceData.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

using Setup = void (KoRenderPrimitive::*)(bool);

// Pointers to members, so that one check serves the main, bloom and shadow lists: the list, its
// size in bytes, and the direct set-up that must have the same effect.
struct ListCase {
    ArenaPtr<uint8_t> KoRenderPrimitive::*list;
    uint32_t KoRenderPrimitive::*size;
    Setup setup;
    const char* name;
};

class PrimitiveMaterialTest : public PrimitiveTest {
protected:
    // The chip plays lists only for a reader of what is drawn.
    void SetUp() override
    {
        PrimitiveTest::SetUp();
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        // The sink points at a member of this fixture, so it is detached while the vector still
        // exists and before the base class takes its own state down.
        host_gx::SetDrawSink(nullptr);
        PrimitiveTest::TearDown();
    }

    // The chip after the recorded list, and after the set-up sent directly,
    // each from a reset chip with the instance's texture matrices bound.
    void ExpectListMatchesSetUp(KoRenderInstance& instance, KoRenderPrimitive& p, const ListCase& c)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p.*c.list) << "nothing recorded";
        // Both runs start from this same state, so a difference afterwards can come only from the
        // commands. The array has to be bound again after the reset, because a list holds indices
        // into it and not the matrices themselves. The stride of 48 is one 3x4 matrix of floats.
        const auto prepare = [&] {
            ResetChip();
            GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, instance.m_pTextureMatrices, 48);
            KoRenderInstance::ms_pCurrentInstance = &instance;
        };
        prepare();
        GXCallDisplayList((p.*c.list).get(), p.*c.size);
        // Taken by value: the second prepare resets the live state, and a reference would compare
        // the chip with itself.
        const host_gx::State replayed = host_gx::GetState();
        EXPECT_EQ(host_gx::GetStats().displayListErrors, 0u);
        prepare();
        (p.*c.setup)(true);
        ExpectSameChip(replayed, host_gx::GetState());
    }

    std::vector<host_gx::DrawRecord> m_drawn;
};

TEST_F(PrimitiveMaterialTest, RecordedListsLeaveTheChipAsTheDirectSetUp)
{
    InstancePtr instance = Make();
    ASSERT_NE(instance, nullptr);
    for (uint32_t k = 0; k < kPrimitiveKinds; ++k) {
        SCOPED_TRACE(k);
        KoRenderPrimitive& p = *Kind(static_cast<PrimitiveKind>(k));
        // Either flag means the list was recorded from the static set-up, so the direct run has to
        // use that one too.
        const bool isStatic = (p.m_uPrimFlags & (0x400000 | 0x800000)) != 0;
        ExpectListMatchesSetUp(*instance, p,
                               {&KoRenderPrimitive::m_pMaterialDList, &KoRenderPrimitive::m_MaterialDListSize,
                                isStatic ? &KoRenderPrimitive::InitStaticHWMaterial : &KoRenderPrimitive::InitHWMaterial,
                                "main"});
        // A bloom or shadow list is expected exactly where the primitive has geometry for that
        // pass; elsewhere the pointer must stay null.
        if (p.m_pBloomStrippedIndexedDisplayList)
            ExpectListMatchesSetUp(*instance, p,
                                   {&KoRenderPrimitive::m_pBloomMaterialDList,
                                    &KoRenderPrimitive::m_BloomMaterialDListSize,
                                    &KoRenderPrimitive::InitBloomHWMaterial, "bloom"});
        else
            EXPECT_FALSE(p.m_pBloomMaterialDList);
        if (p.m_pShadowStrippedIndexedDisplayList)
            ExpectListMatchesSetUp(*instance, p,
                                   {&KoRenderPrimitive::m_pShadowMaterialDList,
                                    &KoRenderPrimitive::m_ShadowMaterialDListSize,
                                    &KoRenderPrimitive::InitShadowHWMaterial, "shadow"});
        else
            EXPECT_FALSE(p.m_pShadowMaterialDList);
    }
}

TEST_F(PrimitiveMaterialTest, InstancesShareOneRecordingFreedWithTheLast)
{
    KoRenderPrimitive& p = *Kind(kRigid);
    InstancePtr first = Make();
    // A copy of the pointer, kept to show that the second instance neither records again nor moves
    // the list, and that it survives the first instance's end.
    const ArenaPtr<uint8_t> list = p.m_pMaterialDList;
    ASSERT_TRUE(list);
    // GX takes display lists in blocks of 32 bytes, so the recorded size has to be a multiple of
    // that.
    EXPECT_EQ(p.m_MaterialDListSize % 32, 0u);
    InstancePtr second = Make();
    EXPECT_EQ(p.m_pMaterialDList, list);
    EXPECT_EQ(p.m_nInstanceUseCount, 2u);
    first.reset();
    EXPECT_EQ(p.m_pMaterialDList, list);
    second.reset();
    EXPECT_FALSE(p.m_pMaterialDList);
    EXPECT_FALSE(Kind(kSolidShadow)->m_pShadowMaterialDList);
    EXPECT_FALSE(Kind(kBloom)->m_pBloomMaterialDList);
    EXPECT_EQ(p.m_nInstanceUseCount, 0u);
    // The count is already zero here; neither a null nor a non-null argument may make the unsigned
    // value wrap round.
    p.InstanceDying(nullptr);
    p.InstanceDying(reinterpret_cast<KoRenderInstance*>(&p)); // never below zero
    EXPECT_EQ(p.m_nInstanceUseCount, 0u);

    InstancePtr third = Make();
    EXPECT_TRUE(p.m_pMaterialDList);
    // Cleanup drops the list but leaves the count alone: the third instance is still alive and
    // will take its own one off when it dies.
    p.Cleanup(); // whatever the count
    EXPECT_FALSE(p.m_pMaterialDList);
    EXPECT_EQ(p.m_nInstanceUseCount, 1u);
}

TEST_F(PrimitiveMaterialTest, TexturesTakeMapsAndGeneratorsInOrder)
{
    InstancePtr instance = Make();
    KoRenderInstance::ms_pCurrentInstance = instance.get();
    // A reference to the live state, so the expectations below see each new set-up without
    // fetching it again.
    const host_gx::State& chip = host_gx::GetState();

    // paint (with its alpha map) in maps 0 and 1, dots in map 2; paint's
    // coordinates through the instance's texture matrix 0.
    ResetChip();
    GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, instance->m_pTextureMatrices, 48);
    Kind(kRigid)->InitStaticHWMaterial(true);
    const KoRenderMaterial& two = *Kind(kRigid)->GetMaterial();
    const KoRenderTextureResource& paint = *two.GetTexture(0)->m_pTextureResource;
    const KoRenderTextureResource& dots = *two.GetTexture(1)->m_pTextureResource;
    EXPECT_EQ(chip.texMaps[0].object, *paint.m_texinfo.pHWTexture);
    EXPECT_EQ(chip.texMaps[1].object, *paint.m_texinfo.pHWAlphaTexture);
    EXPECT_EQ(chip.texMaps[2].object, *dots.m_texinfo.pHWTexture);
    // Three maps but two generators: the alpha map takes a map number and no generator of its own.
    // From there on the numbers differ, and dots has map 2 with generator 1.
    EXPECT_EQ(chip.numTexGens, 2);
    EXPECT_EQ(chip.texGens[0].postMatrix, GX_PTTEXMTX0);
    EXPECT_EQ(chip.texGens[1].postMatrix, GX_PTIDENTITY);
    EXPECT_EQ(chip.tevStages[1].map, 2u);
    // The alpha-map pass reads green as alpha.
    EXPECT_EQ(chip.tevStages[0].texSwap, GX_TEV_SWAP1);
    EXPECT_EQ(chip.tevStages[1].texSwap, GX_TEV_SWAP0);

    // A replacement without its original's alpha map: map 1 reads map 0.
    ResetChip();
    Kind(kReplaced)->InitStaticHWMaterial(true);
    EXPECT_EQ(chip.tevStages[0].map, 0u);

    // A sphere map from the normal; a normal map's binormal and tangent
    // after the textures' generators.
    ResetChip();
    // The four generators are the sphere map, the second texture's coordinates, then the binormal
    // and the tangent.
    Kind(kEnvironment)->InitHWMaterial(true);
    EXPECT_EQ(chip.numTexGens, 4);
    const host_gx::TexGen sphere{GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX9, true, GX_PTTEXMTX19};
    EXPECT_EQ(chip.texGens[0], sphere);
    EXPECT_EQ(chip.texGens[1].source, GX_TG_TEX0 + 1);
    EXPECT_EQ(chip.texGens[2].source, GX_TG_BINRM);
    EXPECT_EQ(chip.texGens[3].source, GX_TG_TANGENT);
    EXPECT_EQ(chip.tevStages[0].texSwap, GX_TEV_SWAP0);
}

TEST_F(PrimitiveMaterialTest, PostTransformMatricesAdvanceByThree)
{
    InstancePtr instance = Make();
    KoRenderInstance::ms_pCurrentInstance = instance.get();
    GXSetArrayHostOrder(GX_TEX_MTX_ARRAY, instance->m_pTextureMatrices, 48);
    // One entry per texture: the first three all name the instance's matrix 0, and 0xFF means no
    // matrix.
    const unsigned char indices[8] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned int counter = 0;
    for (unsigned int i = 0; i < 3; ++i)
        KoRenderMaterial::SetTexturePTMatrix(i, counter, indices);
    EXPECT_EQ(counter, 3u);
    // The counter counts matrices while the chip numbers rows, three to a 3x4 matrix. Starting
    // from 64, textures 0, 1 and 2 get 64, 67 and 70, each its own slot even though they load the
    // same source matrix.
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(host_gx::GetState().texGens[i].postMatrix, 64u + 3 * i);
    KoRenderMaterial::SetTexturePTMatrix(3, counter, indices); // no matrix for texture 3
    EXPECT_EQ(counter, 3u);
    EXPECT_EQ(host_gx::GetState().texGens[3].postMatrix, GX_PTIDENTITY);
}

TEST_F(PrimitiveMaterialTest, FillTypesGiveBlendModes)
{
    struct Case {
        uint32_t fill;
        bool transparent;
        int mode;
    };
    // The transparent flag matters for fill type 4, which gives mode 1 without it and 2 with it,
    // but not for type 3, which gives 10 either way.
    constexpr Case kCases[] = {{3, false, 10}, {3, true, 10}, {4, false, 1}, {4, true, 2}, {0, false, 7}, {9, true, 0}};
    KoRenderPrimitive& p = *Kind(kBlended);
    KoRenderMaterial& m = *p.GetMaterial();
    for (const Case& c : kCases) {
        m.m_uFillType = c.fill;
        p.m_uPrimFlags = c.transparent ? p.m_uPrimFlags | 0x200000 : p.m_uPrimFlags & ~0x200000u;
        // Forgets the previous case's mode. The first two cases both expect 10, so without this
        // the second would pass even if the set-up chose nothing.
        RVL_PixelBlendMode = kBlendUnknown;
        p.InitHWMaterial(false);
        EXPECT_EQ(RVL_PixelBlendMode, c.mode) << c.fill << " " << c.transparent;
    }
}

TEST_F(PrimitiveMaterialTest, CullingFollowsTheMaterialAndTheWinding)
{
    const host_gx::State& chip = host_gx::GetState();
    Kind(kTwoSided)->InitHWMaterial(false);
    EXPECT_EQ(chip.cullMode, GX_CULL_NONE);
    Kind(kBlended)->InitHWMaterial(false);
    EXPECT_EQ(chip.cullMode, GX_CULL_BACK);
    // The reversed winding swaps back and front culling; a two-sided material has nothing to swap
    // and stays at none.
    RVL_gReverseCullMode = 1;
    Kind(kBlended)->InitHWMaterial(false);
    EXPECT_EQ(chip.cullMode, GX_CULL_FRONT);
    Kind(kTwoSided)->InitHWMaterial(true);
    EXPECT_EQ(chip.cullMode, GX_CULL_NONE);
}

TEST_F(PrimitiveMaterialTest, TheInstanceGainTakesTheNextFreeRegister)
{
    // Set before Make, because the register choice is read from the primitive as soon as the
    // instance exists.
    KoRenderPrimitive::ms_bInstancedColorGain = true;
    InstancePtr instance = Make();
    const host_gx::State& chip = host_gx::GetState();

    // Without material gains: register 0, after the passes.
    KoRenderPrimitive& plain = *Kind(kReplaced);
    // The low three bits hold the register number plus one: 1 is register 0, 3 is register 2, and
    // 0 means no gain stage.
    EXPECT_EQ(plain.m_RunTimePrimFlags & 7, 1u);
    EXPECT_NE(plain.m_uPrimFlags & KoRenderPrimitive::kFlagInstanceGain, 0u);
    ResetChip();
    plain.InitStaticHWMaterial(true);
    EXPECT_EQ(chip.numTevStages, 2);
    EXPECT_EQ(chip.tevStages[1].kColorSel, GX_TEV_KCSEL_K0);
    // A stage computes d + (1 - c) * a + c * b. With a and d zero, b the previous colour and c the
    // constant, this multiplies the result so far by the gain.
    EXPECT_EQ(chip.tevStages[1].colourIn, (host_gx::TevInputs{GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO}));
    // The gain differs between instances that share one list, so it is loaded by this separate
    // call and not by the set-up above.
    instance->m_platformInstanceData.m_InstanceColorGain = {10, 20, 30, 40};
    plain.InitHWMaterial4DList(instance.get());
    EXPECT_EQ(chip.tevKColors[0], (GXColor{10, 20, 30, 40}));

    // The gains use registers 0 and 1: the gain goes to register 2.
    EXPECT_EQ(Kind(kDynamic)->m_RunTimePrimFlags & 7, 3u);

    // All four in use: reported, no stage.
    KoRenderPrimitive& full = *Kind(kDynamic);
    // Changes the first pass so that, with the registers the gains already use, none is left.
    const_cast<HWMaterialPass*>(full.Passes())[0]._passflags |= 4u << 20;
    // Clears the choice made by Make, so that the zero checked at the end is this set-up's own
    // answer.
    full.m_RunTimePrimFlags = 0;
    TTYCapture capture(tty::kGraphics);
    ResetChip();
    full.InitHWMaterial(true);
    EXPECT_EQ(CountOf(capture.Take(), "Cannot Set SH on item for material gains\n"), 1);
    EXPECT_EQ(chip.numTevStages, full.m_uNumPasses);
    EXPECT_EQ(full.m_RunTimePrimFlags & 7, 0u);
}

TEST_F(PrimitiveMaterialTest, GainsComeFromMaterialFloats)
{
    InstancePtr instance = Make();
    KoRenderPrimitive& p = *Kind(kDynamic);
    // Register 0: red from float 5, green from float 6 (instance float 0);
    // register 1: alpha from float 6.
    EXPECT_EQ(p.m_GainIDMap[0], 5);
    // Four entries for each register, in the order red, green, blue, alpha: entry 1 is register
    // 0's green and entry 7 (1 * 4 + 3) is register 1's alpha. 0xFF marks a component that no
    // float drives.
    EXPECT_EQ(p.m_GainIDMap[1], 6);
    EXPECT_EQ(p.m_GainIDMap[2], 0xFF);
    EXPECT_EQ(p.m_GainIDMap[7], 6);
    EXPECT_EQ(p.m_usedColorConsts, 2u);
    EXPECT_EQ(p.m_usedAlphaConsts, 2u);
    p.InitHWMaterial4DList(instance.get());
    const host_gx::State& chip = host_gx::GetState();
    // Floats are scaled by 255 and cut off: 0.5 gives 127.5 and so 127, 0.75 gives 191.25 and so
    // 191. Components without a float are zero.
    EXPECT_EQ(chip.tevKColors[0], (GXColor{127, 191, 0, 0}));
    EXPECT_EQ(chip.tevKColors[1], (GXColor{0, 0, 0, 191}));
    // The light channel: ambient plus emissive, lit from the registers.
    EXPECT_TRUE(chip.channels[0].enable);
    EXPECT_EQ(chip.ambient[0].a, 255);
}

// Racers that share a model share its primitives and their recorded lists,
// each racer lit by its own light group: a lit primitive (the primitive
// forest's rigid one with the material "lit": paint and its alpha map in
// maps 0 and 1, dots in map 2, then the lighting maps) recorded under one
// group samples, drawn under another, the other's diffuse and specular maps.
TEST_F(PrimitiveMaterialTest, ASharedPrimitiveSamplesTheMapsOfTheGroupItIsDrawnUnder)
{
    model::Forest images = PrimitiveForest();
    model::Material lit = images.materials[0];
    lit.name = "lit";
    lit.pixelFlags = KoRenderMaterial::kSpecularEnvMap;
    images.materials.push_back(lit);
    model::Primitive primitive = images.trees[0].meshes[0].primitives[kRigid];
    primitive.material = static_cast<int>(images.materials.size() - 1);
    primitive.flags = KoRenderPrimitive::kFlagStaticRigid | KoRenderPrimitive::kFlagDiffuseMap |
                      KoRenderPrimitive::kFlagSpecularMaps;
    // Leaves the mesh with this one primitive, which is why it is fetched below as primitive 0.
    images.trees[0].meshes[0].primitives = {primitive};
    const LoadedForest forest(model::BuildForest(images));
    ASSERT_NE(forest.forest, nullptr);
    KoRenderTree* tree = forest.forest->GetTree(Hash("kinds"));
    KoRenderPrimitive& p = *static_cast<const KoMeshBranch*>(tree->GetBranch(0))->m_pMesh->GetPrimitive(0);

    const LightGroupsScope groups;
    KoLightGroup* recorder = KoLightManager::AddLightGroup(Hash("recorder"));
    KoLightGroup* drawer = KoLightManager::AddLightGroup(Hash("drawer"));
    ASSERT_TRUE(recorder != nullptr && drawer != nullptr);
    // The group that is current while the instance is made is the one the list is recorded under.
    KoLightManager::SetCurrentLightGroup(recorder);
    const InstancePtr instance(tree->CreateInstance(0, false));
    ASSERT_TRUE(p.m_pMaterialDList);

    const KoPlatformRenderState& platform = KoGlobalRenderState::ms_PlatformStates;
    const host_gx::State& chip = host_gx::GetState();
    // The other group goes first, straight after the recording; going back to the recorder then
    // shows that the draw before it left nothing behind in the shared list.
    for (KoLightGroup* group : {drawer, recorder}) {
        SCOPED_TRACE(group == drawer ? "drawer" : "recorder");
        KoLightManager::SetCurrentLightGroup(group);
        // Unbinds what the previous group's draw bound, so the maps checked below come from this
        // draw.
        ResetChip();
        KoRenderInstance::ms_pCurrentInstance = instance.get();
        g_hwCamera.SetWorldMatrix(instance->m_pWorldMatrices[0]);
        p.Render();
        KoRenderInstance::ms_pCurrentInstance = nullptr;
        // The expected textures are looked up while the group is still current, so they are that
        // group's own. Maps 0 to 2 belong to the material, which puts the diffuse map in 3 and the
        // specular one in 4.
        EXPECT_EQ(chip.texMaps[3].object, *platform.GetDiffuseEnvMapTexture()->m_texinfo.pHWTexture);
        EXPECT_EQ(chip.texMaps[4].object,
                  *platform.GetSpecEnvMapTexture(p.GetMaterial()->m_Power)->m_texinfo.pHWTexture);
    }
}

// A recording that finds no memory keeps no list; the primitive draws
// through the direct set-up, to the same chip.
TEST_F(PrimitiveMaterialTest, WithoutListsTheDirectPathDrawsTheSame)
{
    InstancePtr listed = Make();
    // Returns a copy of the chip state, so the first result outlives the second draw.
    const auto drawn = [&](KoRenderInstance* instance) {
        ResetChip();
        DispEnvSetPixelBlendMode(kBlendOpaque); // the factors as well as the mode as the cache says
        Draw(instance, kDynamic, &KoRenderPrimitive::Render);
        return host_gx::GetState();
    };
    const host_gx::State withList = drawn(listed.get());
    // The last user has to go first: while the recorded list lived, the next instance would share
    // it and never try to allocate.
    listed.reset();

    std::vector<void*> taken;
    // Large blocks use up most of the memory quickly and the smaller ones fill the gaps. Once even
    // 32 bytes cannot be had, no list can fit, as list sizes are multiples of 32.
    for (uint32_t size : {1u << 20, 64u * 1024, 4096u, 256u, 32u})
        while (void* block = mem::Mem2MemAlign(32, size))
            taken.push_back(block);
    TTYCapture capture(tty::kGraphics);
    InstancePtr unlisted = Make();
    // Given back before anything is drawn, so the shortage affects the recording alone.
    for (void* block : taken)
        mem::Mem2Free(block);
    EXPECT_GE(CountOf(capture.Take(), "drawn without them"), 1);
    EXPECT_FALSE(Kind(kDynamic)->m_pMaterialDList);
    // The instance is counted even though no list was kept, so its end still balances the count.
    EXPECT_EQ(Kind(kDynamic)->m_nInstanceUseCount, 1u);
    ExpectSameChip(withList, drawn(unlisted.get()));
}

} // namespace
