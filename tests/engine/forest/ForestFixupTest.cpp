/*
 * Loads well-formed forests and checks what the fix-up makes of them: offsets turned into
 * pointers, numbers into host order, hardware texture objects built and run-time fields cleared.
 * The tests load a built image and then go through the engine's own lookups and visitor walks, so
 * a wrong pointer shows up as a wrong name, value or address. Shared records are compared by
 * pointer, since two users of one record must reach the same copy. Further tests cover an empty
 * forest, a second fix-up of the same memory and stale values in the file.
 */
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "ForestFixtures.h"
#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoCurve.h"
#include "engine/forest/KoBlindData.h"
#include "engine/light/KoLightData.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/material/KoRenderVertexStream.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"

namespace {

// Does no range check, so i must be below m_uNumTrees. The tests ask for trees 0 to 2 of the rich
// forest, which has three.
KoRenderTree* TreeAt(const KoRenderForest* f, uint32_t i) { return f->m_ppTrees.get()[i]; }

// Reaches the first primitive of the kart's body. The cast is unchecked and holds because branch 1
// of that tree is a mesh branch; a change to the fixture's branch order would break it.
KoRenderPrimitive* SkinnedPrimitive(const KoRenderForest* f)
{
    const auto* body = static_cast<const KoMeshBranch*>(TreeAt(f, 0)->GetBranch(1));
    return body->m_pMesh->GetPrimitive(0);
}

// Covers lookups by hash and by index. Misses matter as much as hits here, since the functions
// report them in different ways: null for records and names, 0xFFFFFFFF for branch indices and
// animation hashes, -1 for float properties.
TEST(ForestFixup, LooksUpTreesGroupsBranchesPropertiesAndAnimations)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    const KoRenderForest* f = loaded.forest;
    ASSERT_NE(f, nullptr);
    // Stops the test before tree 2 is read below, which would be out of bounds in a shorter list.
    ASSERT_EQ(f->m_uNumTrees, 3u);

    // Two trees share a root name: the first in list order wins. A tree
    // without branches answers to hash 0.
    EXPECT_EQ(f->GetTree(Hash("kart")), TreeAt(f, 0));
    // The hash 0 is an ordinary key: it finds the third tree here, while the empty forest further
    // down returns null for it.
    EXPECT_EQ(f->GetTree(0), TreeAt(f, 2));
    EXPECT_EQ(f->GetTree(Hash("wheel")), nullptr);
    ASSERT_NE(f->GetGroup(Hash("all")), nullptr);
    EXPECT_EQ(f->GetGroup(Hash("all"))->m_pTreeHashes.get()[1], Hash("kart"));
    EXPECT_EQ(f->GetGroupByIndex(0), f->GetGroup(Hash("all")));
    // There is one group, so index 1 is the first past the end and gives null, not whatever
    // follows the array.
    EXPECT_EQ(f->GetGroupByIndex(1), nullptr);

    const KoRenderTree* kart = TreeAt(f, 0);
    EXPECT_EQ(kart->GetBranchIndex(Hash("wheel")), 3u);
    // The miss value is far outside the tree's five branches, so a caller must compare against it
    // before using the result as an index.
    EXPECT_EQ(kart->GetBranchIndex(Hash("nothing")), 0xFFFFFFFFu);
    EXPECT_STREQ(kart->GetBranch(4)->m_pName.get(), "tail");
    EXPECT_EQ(kart->GetBranch(0)->m_uSibling, kNoBranch);
    EXPECT_EQ(kart->GetBranch(1)->m_uSibling, 2);
    EXPECT_EQ(kart->GetFloatPropertyIndex(Hash("speed")), 1);
    EXPECT_EQ(kart->GetFloatPropertyIndex(Hash("size")), -1);
    EXPECT_EQ(kart->m_pDefaultAnimFloats.get()[2], 0.25f);
    EXPECT_EQ(kart->m_pRotations.get()[1].w, 1.0f);
    // Eleven is the size of the buffer that holds an instance's blended vertices.
    EXPECT_EQ(kart->m_pPlatformInstanceDataInfo->m_blendShapeBufferSize, 11u);
    EXPECT_EQ(kart->m_pMatrixWeights.get()[2].m_BranchIndexes[1], 1);
    EXPECT_EQ(kart->m_pWeightInversMatrices.get()[1].m_vTran.w, 1.0f);

    EXPECT_STREQ(kart->GetAnimNameByHash(Hash("spin")), "spin");
    ASSERT_NE(kart->GetAnimByIndex(0), nullptr);
    // Lookup by index and by hash must end at the same clip, not at two equal ones.
    EXPECT_EQ(kart->GetAnimByIndex(0), kart->GetAnimByHash(Hash("spin")));
    EXPECT_EQ(kart->GetAnimByIndex(0)->GetNumFrames(), 30);
    EXPECT_EQ(kart->GetAnimByHash(Hash("walk")), nullptr);
    EXPECT_EQ(kart->GetAnimByIndex(1), nullptr);
    EXPECT_EQ(kart->GetAnimNameByIndex(1), nullptr);
    EXPECT_EQ(kart->GetAnimHashName(0), Hash("spin"));
    // A hash has no null, so an index past the end gives all ones, unlike the two pointer lookups
    // above.
    EXPECT_EQ(kart->GetAnimHashName(1), 0xFFFFFFFFu);
}

// Finds payloads by name hash and by type, then reads the tables inside them. The payloads stay
// where they were in the image, so a lookup returns a pointer into it and the caller casts to the
// type that the tag promises.
TEST(ForestFixup, BlindDataAndNameValueTablesAreFoundInPlace)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    ASSERT_NE(loaded.forest, nullptr);
    // The largest hash is found: comparisons are unsigned.
    const uint8_t* forestData = loaded.forest->m_pBlindData->GetDataByName(0xFFFFFFFF);
    ASSERT_NE(forestData, nullptr);
    EXPECT_EQ(forestData[0], 9);
    // An absent hash gives null even though a larger one exists, so the search must test for
    // equality once it has found its place. Read as signed, 0xFFFFFFFF would be -1 and sort below
    // 0x7FFFFFFF instead of above it.
    EXPECT_EQ(loaded.forest->m_pBlindData->GetDataByName(0x7FFFFFFF), nullptr);

    const KoBlindData* body = TreeAt(loaded.forest, 0)->GetBranch(1)->m_pBlindData;
    ASSERT_NE(body, nullptr);
    // The tail stores no blind data. Its zero offset must stay null and not become a pointer to
    // the start of the image.
    EXPECT_EQ(TreeAt(loaded.forest, 0)->GetBranch(4)->m_pBlindData.get(), nullptr);
    // The lookup returns plain bytes. The type constant is what makes the cast to float pairs
    // valid; the integer table below is found by its name instead.
    const auto* floats = reinterpret_cast<const KoNameFloatPairs*>(body->GetDataByType(kBlindTypeNameFloatPairs));
    ASSERT_NE(floats, nullptr);
    float value = -1.0f;
    EXPECT_TRUE(floats->GetValue(Hash("ParticleSpeed"), value));
    EXPECT_EQ(value, 2.5f);
    EXPECT_FALSE(floats->GetValue(Hash("EmitterRate"), value));
    EXPECT_EQ(value, 2.5f); // a miss leaves the caller's value
    const auto* ints = reinterpret_cast<const KoNameUint32Pairs*>(body->GetDataByName(Hash("flags")));
    uint32_t flag = 0;
    ASSERT_NE(ints, nullptr);
    EXPECT_TRUE(ints->GetValue(Hash("FX_SYNC_AUTO_ANIM"), flag));
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(body->GetDataByType(0x99999999), nullptr);
    EXPECT_NE(TreeAt(loaded.forest, 0)->m_pBlindData->GetDataByType(kBlindTypeMaximalCollisionBox), nullptr);
}

// Materials, textures and resources: the hardware objects are made, texels
// and arrays point into the graphics image, shared records are fixed once.
TEST(ForestFixup, DrawingRecordsPointWhereTheyShould)
{
    // The texture checks compare with loaded.Graphics(), the base that texel and vertex offsets
    // are relative to, whereas the records themselves live in the data image.
    LoadedForest loaded(model::BuildForest(RichForest()));
    const KoRenderForest* f = loaded.forest;
    ASSERT_NE(f, nullptr);
    const KoRenderPrimitive* p = SkinnedPrimitive(f);
    const KoRenderMaterial* m = p->m_pMaterial;
    EXPECT_STREQ(m->m_pName.get(), "paint_mat");
    EXPECT_EQ(m->GetNumTextures(), 2u);
    // The index is signed, so both ends are tested: -1 and 2 are the nearest misses for a material
    // with two textures.
    EXPECT_EQ(m->GetTexture(-1), nullptr);
    EXPECT_EQ(m->GetTexture(2), nullptr);
    // The forest's own texture list holds the same records.
    EXPECT_EQ(m->GetTexture(0), f->m_ppTextures.get()[0].get());

    const KoRenderTextureResource* paint = m->GetTexture(0)->m_pTextureResource;
    ASSERT_NE(paint, nullptr);
    EXPECT_STREQ(paint->m_pName.get(), "paint");
    EXPECT_EQ(paint->GetWidth(), 8);
    EXPECT_EQ(paint->GetFormat(), GX_TF_RGBA8);
    // The first texture's texels start the graphics image, so offset 0 is valid here and must
    // become the base address, not null.
    EXPECT_EQ(paint->m_pImageData.get(), loaded.Graphics());
    EXPECT_EQ(paint->m_pAllocatedImageData.get(), nullptr);
    ASSERT_NE(paint->m_texinfo.pHWTexture.get(), nullptr);
    // The hardware object stores an arena address, not a host pointer, so the expected side is
    // converted first.
    EXPECT_EQ(paint->m_texinfo.pHWTexture->image, ToArenaAddress(loaded.Graphics()));
    EXPECT_EQ(paint->m_texinfo.pHWTexture->maxLod, 2.0f);
    ASSERT_NE(paint->m_texinfo.pHWAlphaTexture.get(), nullptr);
    EXPECT_EQ(paint->m_texinfo.pHWAlphaTexture->format, GX_TF_CMPR);
    // The alpha map is located from the texture's own texels, not from the start of the graphics
    // image.
    EXPECT_EQ(paint->m_texinfo.pAlphaData.get(), paint->m_pImageData.get() + paint->m_texinfo.alpha_map_offset);
    const KoRenderTextureResource* dots = m->GetTexture(1)->m_pTextureResource;
    // A texture without an alpha map gets no second hardware object, and null is how a user can
    // tell.
    EXPECT_EQ(dots->m_texinfo.pHWAlphaTexture.get(), nullptr);
    EXPECT_EQ(dots->m_texinfo.wrap_s, GX_CLAMP);
    EXPECT_TRUE(m->GetTexture(0)->OrigTexHadAlphaTex());
    EXPECT_EQ(m->GetTexture(1)->AddressModeU(), GX_MIRROR);
    // Animated floats read the instance's floats; unanimated ones are values.
    const float instance[3] = {0.75f, 0.5f, 0.0f};
    // Float 16 is animated, so its stored word is an index and picks instance[0], which is 0.75.
    // Float 17 is not, so its stored 1.0 comes back and the instance's floats are ignored.
    EXPECT_EQ(m->m_animData.GetValue(16, instance, 3), 0.75f);
    EXPECT_EQ(m->m_animData.GetValue(17, instance, 3), 1.0f);

    const VtxAttributeInfo* attributes = p->m_pVertexStream->m_pAttributeStreamsInfo;
    EXPECT_EQ(attributes[0].m_Usage, VtxAttributeInfo::kMatrixIndex);
    EXPECT_EQ(attributes[1].m_GXIndexSize, GX_INDEX16);
    EXPECT_GE(attributes[1].m_pAttributeStream.get(), loaded.Graphics());
    // The list has no count: it ends at an entry with this usage, here after four attributes.
    EXPECT_EQ(attributes[4].m_Usage, VtxAttributeInfo::kUsageEnd);
    EXPECT_EQ(LoadBEFloat(attributes[1].m_pAttributeStream.get() + 12), 1.0f); // arrays stay big-endian
    // Display lists are commands for the graphics chip and stay as bytes. The list opens with
    // 0x20, the indexed matrix load.
    EXPECT_EQ(p->m_pStrippedIndexedDisplayList.get()[0], 0x20);
    EXPECT_EQ(p->m_uNumPasses, 1u);
    EXPECT_EQ(p->m_pHWMaterialPasses->_reg_CC[1], GX_CC_TEXC);
    EXPECT_EQ(p->m_GainIDMap[0], 16);
    EXPECT_NE(p->m_pShadowStrippedIndexedDisplayList.get(), nullptr);
    // The file gives this primitive no bloom list, so the field stays null while the shadow list
    // is relocated.
    EXPECT_EQ(p->m_pBloomStrippedIndexedDisplayList.get(), nullptr);
    EXPECT_EQ(p->m_pVertexBlendData.get()[26], 0.5f);
    EXPECT_EQ(p->m_blendShapeWeights.get()[0], 2u);

    // One attribute and the end entry: one stream pointer is fixed up.
    const auto* lod = static_cast<const KoLodBranch*>(TreeAt(f, 0)->GetBranch(2));
    const VtxAttributeInfo* wheel =
        lod->m_pThresholds->m_pMesh->GetPrimitive(0)->m_pVertexStream->m_pAttributeStreamsInfo;
    EXPECT_GE(wheel[0].m_pAttributeStream.get(), loaded.Graphics());
    EXPECT_EQ(wheel[1].m_Usage, VtxAttributeInfo::kUsageEnd);
    // The end entry's stream is 0 in the file. A loop that ran one entry too far would add the
    // base and leave an address here.
    EXPECT_EQ(wheel[1].m_pAttributeStream.Address(), 0u);

    struct RefuseSecond : ITextureCallBack {
        int calls = 0;
        // Counts before it compares: the first call gives 1 < 2 and goes on, the second gives 2 <
        // 2 and refuses. The walk must pass that refusal up as false and make no third call.
        bool Apply(KoRenderTexture*) override { return ++calls < 2; }
    } refuse;
    EXPECT_FALSE(m->ForAllTextures(refuse));
    EXPECT_EQ(refuse.calls, 2);
}

// Covers the kart's lights, camera, collision mesh and emitter. Several fields refer to records
// that other lists hold too, which must be fixed up once and then shared.
TEST(ForestFixup, EffectRecordsAreLoaded)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    ASSERT_NE(loaded.forest, nullptr);
    const KoRenderTree* kart = TreeAt(loaded.forest, 0);

    const KoLightData* sun = kart->m_ppLights.get()[0];
    EXPECT_EQ(sun->m_type, SLT_Directional);
    EXPECT_EQ(sun->m_uBranchIndex, 1u);
    ASSERT_NE(sun->m_pTexture.get(), nullptr);
    // A light's texture may lack a resource, and the null has to survive loading.
    EXPECT_EQ(sun->m_pTexture->m_pTextureResource.get(), nullptr);
    EXPECT_EQ(kart->m_ppLights.get()[1]->m_type, SLT_Ambient);
    EXPECT_EQ(kart->m_ppCameras.get()[0]->m_Branch, 4);
    // Null instance floats are fine here because the camera's float 0 is not animated, so its
    // value is read from the record.
    EXPECT_EQ(kart->m_ppCameras.get()[0]->m_animatedData.GetValue(0, nullptr, 0), 45.0f);

    // Collision triangles and their offset stay as stored.
    const KoCollisionMesh* hull = kart->m_ppCollisionMeshes.get()[0];
    EXPECT_EQ(hull->m_uHash, Hash("hull"));
    EXPECT_EQ(hull->m_uBranchIndex, 1);
    // The triangles' field is still an offset from the start of the image after loading, so it is
    // added to the data's base by hand. The values are big-endian too and need Get() to read them.
    const auto* triangle = reinterpret_cast<const KoCollisionTriangle*>(loaded.Data() + hull->m_pTriangles.Get());
    EXPECT_EQ(triangle->m_B[0].Get(), 1.0f);

    const KoEmitterData* sparks = kart->m_ppEmitters.get()[0];
    EXPECT_EQ(sparks->m_type, 3);
    // The emitter's curve and the tree's first curve are one record. Equal pointers show that the
    // second route to it did not relocate it again.
    EXPECT_EQ(sparks->m_pCurve.get(), kart->m_ppCurves.get()[0].get());
    EXPECT_EQ(sparks->m_pCurve->Knots()[3], 1.0f);
    EXPECT_EQ(sparks->m_pCurve->ControlPoints()[2].x, 2.0f);
    // Load steps: a shift past 16 loses 16; a radial field's attenuation
    // leaves zero.
    EXPECT_EQ(sparks->m_pColourRamp->m_Shift, 4u);
    EXPECT_EQ(sparks->m_pWidthRamp->m_Shift, 15u);
    EXPECT_EQ(sparks->m_pFields.get()[0].m_attenuation, KoField::kMinAttenuation);
    EXPECT_EQ(sparks->m_pFields.get()[1].m_direction.y, -1.0f);
    EXPECT_EQ(sparks->m_pMaterial.get(), SkinnedPrimitive(loaded.forest)->m_pMaterial.get());
    // Its texture is in no material: the emitter fixed it up.
    ASSERT_NE(sparks->m_pTexture.get(), nullptr);
    // The emitter's texture is a record of its own but shares its resource with the material's
    // second texture, so the resource was reached twice and still fixed once.
    EXPECT_EQ(sparks->m_pTexture->m_pTextureResource.get(),
              SkinnedPrimitive(loaded.forest)->m_pMaterial->GetTexture(1)->m_pTextureResource.get());
}

// The walks visit the meshes of branches and levels, siblings before the
// children pushed with them; a refusal ends a tree's walk, which returns
// true all the same.
TEST(ForestFixup, VisitorWalksVisitEveryMeshAndStopOnRefusal)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    ASSERT_NE(loaded.forest, nullptr);
    struct Meshes : IMeshCallBack {
        std::vector<std::string> names;
        size_t stopAt = 99;
        bool Apply(KoRenderMesh* mesh) override
        {
            names.push_back(mesh->m_pName.get());
            // The name is added first, so stopAt is the number of meshes seen when the walk ends:
            // with 1, the first mesh is recorded and then refuses. The default of 99 is more than
            // the kart has.
            return names.size() < stopAt;
        }
    } meshes;
    const KoRenderTree* kart = TreeAt(loaded.forest, 0);
    EXPECT_TRUE(kart->ForAllMeshes(meshes));
    EXPECT_EQ(meshes.names, (std::vector<std::string>{"body", "wheel"}));
    // The index is static and shared by all walks. A complete walk sets it back to the none value,
    // which a stopped one does not do.
    EXPECT_EQ(KoRenderTree::ms_uCurrentBranchIndex, KoRenderTree::kCurrentBranchNone);

    // Without the clear, the two old names would count towards stopAt and spoil the size check
    // below.
    meshes.names.clear();
    meshes.stopAt = 1;
    EXPECT_TRUE(kart->ForAllMeshes(meshes));
    EXPECT_EQ(meshes.names.size(), 1u);
    EXPECT_EQ(KoRenderTree::ms_uCurrentBranchIndex, 1u); // left at the branch that stopped it

    // One object serves four visitor interfaces, so the calls below cast it to the one they mean.
    // Its counters are never reset, and the expected totals hold because each kind is walked once.
    struct Counter : IPrimitiveCallBack, ITextureCallBack, IMaterialCallBack, ITreeCallBack {
        int primitives = 0, textures = 0, materials = 0, nullMaterials = 0, trees = 0;
        bool Apply(KoRenderPrimitive*) override { return ++primitives, true; }
        bool Apply(KoRenderTexture*) override { return ++textures, true; }
        bool Apply(KoRenderMaterial* m) override { return (m == nullptr ? ++nullMaterials : ++materials), true; }
        // Refuses at the second tree. Unlike the mesh walk, the walk over trees reports this as
        // false, and the third tree is not visited, so the count stays at 2.
        bool Apply(KoRenderTree*) override { return ++trees < 2; }
    } count;
    EXPECT_TRUE(loaded.forest->ForAllPrimitives(static_cast<IPrimitiveCallBack&>(count)));
    EXPECT_TRUE(loaded.forest->ForAllTextures(static_cast<ITextureCallBack&>(count)));
    EXPECT_TRUE(kart->ForAllMaterials(static_cast<IMaterialCallBack&>(count)));
    EXPECT_FALSE(loaded.forest->ForAllTrees(static_cast<ITreeCallBack&>(count)));
    EXPECT_EQ(count.primitives, 2);
    EXPECT_EQ(count.textures, 2); // the two of paint_mat; plain has none
    EXPECT_EQ(count.materials, 2);
    EXPECT_EQ(count.trees, 2);
}

TEST(ForestFixup, AnEmptyForestHasItsArraysRelocatedAndFindsNothing)
{
    // Empty lists still have offsets in the file. Those are relocated like others, so a pointer to
    // an array is not null even when its count is 0.
    LoadedForest loaded(model::BuildForest({}));
    ASSERT_NE(loaded.forest, nullptr);
    EXPECT_EQ(loaded.forest->m_uNumTrees, 0u);
    EXPECT_NE(loaded.forest->m_ppTrees.get(), nullptr);
    // The texture list's stored offset is 36, so the pointer must be exactly the base plus 36.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(loaded.forest->m_ppTextures.get()), loaded.Data() + 36);
    EXPECT_EQ(loaded.forest->m_pBlindData.get(), nullptr);
    EXPECT_EQ(loaded.forest->GetTree(0), nullptr);
    EXPECT_EQ(loaded.forest->GetGroup(0), nullptr);
    EXPECT_EQ(loaded.forest->GetGroupByIndex(0), nullptr);
}

// Run twice, the fix-up would read its own arena addresses as offsets.
TEST(ForestFixup, ASecondFixUpIsRefusedAndChangesNothing)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    ASSERT_NE(loaded.forest, nullptr);
    // A copy of the bytes after the first fix-up, not a reference, since the second attempt works
    // on the same memory.
    const std::vector<uint8_t> fixed = loaded.DataImage().Bytes();
    // Passes the same buffers again. The result must be null, and the comparison that follows
    // shows that the refusal came before a single byte was written.
    EXPECT_EQ(KoRenderForest::CreateFromFileInMemory(loaded.Data(), loaded.Data(), loaded.DataImage().Size(),
                                                     loaded.Graphics(), 4096),
              nullptr);
    EXPECT_EQ(loaded.DataImage().Bytes(), fixed);
    // Null buffers of size 0 are refused with null as well.
    EXPECT_EQ(KoRenderForest::CreateFromFileInMemory(nullptr, nullptr, 0, nullptr, 0), nullptr);
}

// The fix-up clears what only the engine writes, whatever the file holds.
TEST(ForestFixup, RunTimeFieldsStartCleared)
{
    model::Images images = model::BuildForest(RichForest());
    // The edits go through to images.data and have to be made before LoadedForest is built from
    // it.
    StoredForest stored{images.data};
    const uint32_t primitive = stored.Primitive(stored.MeshOf(stored.Branch(stored.Tree(0), 1)), 0);
    // These words hold run-time state in the primitive. A leftover such as 0x12345678 would
    // otherwise survive loading as a count or flag, or be taken for a pointer.
    for (uint32_t field : {24u, 28u, 32u, 36u, 300u})
        stored.SetWord(primitive + field, 0x12345678);
    // Adds two flag bits, 25 and 27, to those already stored. After loading the flags must equal
    // 0x10000 exactly, which proves that both were cleared and that the file's own bit was kept.
    stored.SetWord(primitive + 280, stored.Word(primitive + 280) | 0x2000000 | 0x8000000);
    const uint32_t resource = stored.Resource(0);
    // This field and the next become the pointers to allocated texels and mip images. An offset of
    // 0x4000 must not be relocated, or the texture would seem to own memory that was never
    // allocated.
    stored.SetWord(resource + 76, 0x4000);
    stored.SetWord(resource + 80, 0x4000);
    LoadedForest loaded(images);
    ASSERT_NE(loaded.forest, nullptr);
    const KoRenderPrimitive* p = SkinnedPrimitive(loaded.forest);
    EXPECT_EQ(p->m_RunTimePrimFlags, 0u);
    EXPECT_EQ(p->m_nInstanceUseCount, 0u);
    EXPECT_EQ(p->m_pMaterialDList.get(), nullptr);
    EXPECT_EQ(p->m_Initialised, 0u);
    // Compares the whole word, so clearing too much fails as well as clearing too little.
    EXPECT_EQ(p->m_uPrimFlags, 0x10000u);
    const KoRenderTextureResource* r = loaded.forest->m_ppTextureResources.get()[0];
    EXPECT_EQ(r->m_pAllocatedImageData.get(), nullptr);
    EXPECT_EQ(r->m_pMipImages.get(), nullptr);
}

} // namespace
