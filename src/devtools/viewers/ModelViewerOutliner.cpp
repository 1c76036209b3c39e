// The model viewer's outliner: a tree page of every preview entry down to
// branches, meshes, primitives, lights and collision shapes, with each
// model's animations and float overrides; rebuilding it recounts the
// statistics the viewer prints. And the text dump of the focused model.
#include "devtools/viewers/ModelViewerOutliner.h"

#include <cstdio>

#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "devtools/viewers/ModelViewerPreviews.h"
#include "devtools/viewers/ModelViewerState.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightData.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"

namespace ModelViewer {

namespace {

// Builds the menu tree whose lines hold raw pointers: arguments for their callbacks and, for
// branches, meshes, primitives and collision shapes, the object's address as user data, which the
// drawing code reads as the selection. RepopulateOutliner discards the old menu, zeroes the totals
// in spVD and adds a line per preview and instance. Branches, overrides and animations are filled
// in later, when the select function of their summary line runs. Because lines point into
// instances, trees and world matrices, the menu must be rebuilt when previews go away. The dump
// functions walk the same trees but print to standard output and need no menu.
constexpr uint32_t kAlphaPrimitive = 0x200000;
constexpr uint32_t kLineWhite = 0xFFFFFFFFu;
constexpr uint32_t kLinePink = 0xFF8080FFu;
constexpr uint32_t kLineRed = 0xFF0000FFu;

// Alpha primitives are counted in both totals, so mAlphaQty is a part of mQty: 9 primitives of
// which 2 have the flag give 9 and 2.
class PrimCounter final : public IPrimitiveCallBack {
public:
    bool Apply(KoRenderPrimitive* primitive) override
    {
        ++mQty;
        if ((primitive->m_uPrimFlags & kAlphaPrimitive) != 0)
            ++mAlphaQty;
        return true;
    }
    uint32_t mQty = 0;
    uint32_t mAlphaQty = 0;
};

class MeshCounter final : public IMeshCallBack {
public:
    // The incremented count is nonzero short of a 32-bit wrap, so this answers true and the visit
    // goes on.
    bool Apply(KoRenderMesh*) override { return ++mQty != 0; }
    uint32_t mQty = 0;
};

class TextureCounter final : public ITextureCallBack {
public:
    bool Apply(KoRenderTexture*) override { return ++mQty != 0; }
    uint32_t mQty = 0;
};

// A line's text cut to the buffer it was laid out for.
template <size_t N>
const char* CutText(char (&buffer)[N], const char* text)
{
    // Writes at most N - 1 characters and the terminator, and turns null into an empty text. The
    // result is the caller's buffer, so it lasts no longer than that buffer.
    std::snprintf(buffer, N, "%s", text != nullptr ? text : "");
    return buffer;
}

// Null when the primitive, its material or the material's name is missing; both the outliner and
// the dump leave such primitives out.
const char* MaterialName(const KoRenderPrimitive* primitive)
{
    const KoRenderMaterial* material = primitive != nullptr ? primitive->GetMaterial() : nullptr;
    return material != nullptr ? material->m_pName.get() : nullptr;
}

// Adds a primitive line for every named primitive it visits.
class OutlinerPrimRecursion final : public IPrimitiveCallBack {
public:
    OutlinerPrimRecursion(KoDebugTreeItem* menu, KoMatrix44* meshToWorld) : m_pMenu(menu), m_pMeshToWorldMat(meshToWorld)
    {
    }
    bool Apply(KoRenderPrimitive* primitive) override
    {
        const char* name = MaterialName(primitive);
        if (name == nullptr)
            return true;
        char text[512];
        // The line keeps the primitive and a pointer to the branch's world matrix for FocusPrim,
        // not a copy of the matrix, so it reads the placement of the moment and is valid only
        // while the instance lives.
        auto* line = new KoDebugFuncTreeItem(CutText(text, name), FocusPrim, primitive, m_pMeshToWorldMat);
        // Pink marks alpha primitives, red the others.
        line->m_overrideColour = (primitive->m_uPrimFlags & kAlphaPrimitive) != 0 ? kLinePink : kLineRed;
        // This address is what the drawing code compares with each primitive to find the selected
        // one.
        line->m_userData = reinterpret_cast<uintptr_t>(primitive);
        m_pMenu->AddChild(line);
        return true;
    }
    KoDebugTreeItem* m_pMenu;
    KoMatrix44* m_pMeshToWorldMat;
};

const char* LightText(const KoLightData& light)
{
    switch (light.m_type) {
    case SLT_Unknown: return "<Light: Unknown>";
    case SLT_Point: return "<Light: Point>";
    case SLT_Spot: return "<Light: Spot>";
    // Shadow lights are told apart for the directional type alone.
    case SLT_Directional: return light.m_uIsShadowLight != 0 ? "<Shadow Light: Directional>" : "<Light: Directional>";
    case SLT_Ambient: return "<Light: Ambient>";
    case SLT_3DSMaxPoint: return "<Light: Radius Point>";
    default: return "<LIGHT: ERROR>";
    }
}

// Gives angle brackets for the menu and square ones for the text dump; a type outside 1 to 3 gets
// the error text.
const char* CollisionText(uint32_t type, bool dump)
{
    switch (type) {
    case 1: return dump ? "[COLLISION SPHERE]" : "<collision sphere>";
    case 2: return dump ? "[COLLISION BOX]" : "<collision box>";
    case 3: return dump ? "[COLLISION MESH]" : "<collision mesh>";
    default: return dump ? "[COLLISION ERROR !!!]" : "<COLLISION ERROR>";
    }
}

// A null userData makes a line that selects no object when the drawing code asks for the
// selection.
KoDebugTreeItem* AddLine(KoDebugTreeItem* parent, const char* text, uint32_t colour, const void* userData)
{
    auto* line = new KoDebugTreeItem(text, colour);
    line->m_userData = reinterpret_cast<uintptr_t>(userData);
    parent->AddChild(line);
    return line;
}

// Adds the mesh's line with its primitives as children. world must point into the instance's
// matrix array, since the primitive lines keep it.
void AddMeshLine(KoDebugTreeItem* branchLine, const char* heading, KoRenderMesh* mesh, KoMatrix44* world)
{
    char text[512];
    const char* name = mesh->m_pName.get();
    std::snprintf(text, sizeof text, "%s%s", heading, name != nullptr ? name : "");
    KoDebugTreeItem* meshLine = AddLine(branchLine, text, kLineWhite, mesh);
    OutlinerPrimRecursion prims(meshLine, world);
    mesh->ForAllPrimitives(prims);
}

void OverrideLineText(char (&text)[128], uint32_t hash, float value)
{
    // Eight hex digits of the stream's hash and two decimals: hash 0x1A2B with 1.05 reads
    // "0x00001a2b : 1.05".
    std::snprintf(text, sizeof text, "0x%08x : %4.2f", hash, static_cast<double>(value));
}

// The values an override line keeps: its index and its float.
struct OverrideLine {
    // The index is stored in the pointer-sized third parameter as a plain number; it must not be
    // followed as a pointer.
    static uintptr_t Index(const KoDebugFuncTreeItem& line) { return reinterpret_cast<uintptr_t>(line.m_pParam3); }
};

void DumpPrimitives(const KoRenderMesh& mesh, unsigned long indent)
{
    for (uint32_t p = 0; p < mesh.m_uNumPrimitives; ++p) {
        const char* name = MaterialName(mesh.GetPrimitive(p));
        // The empty string padded to the given width makes the indent. The 6 puts primitives 3
        // columns right of their mesh, which the caller prints at indent + 3.
        if (name != nullptr)
            std::printf("%*s%s %s\n", static_cast<int>(indent + 6), "", "[PRIM]", name);
    }
}

} // namespace

// Loops over siblings and recurses into children, so the call depth follows the tree's depth.
// Starting at kNoBranch or out of range adds nothing, which is what ends the recursion at leaves.
// The prefix goes before the name of each branch in this sibling chain.
void OutlineBranchRecursion(KoDebugTreeItem* parent, KoRenderInstance* instance, uint16_t first, const char* prefix)
{
    const KoRenderTree& tree = *instance->m_pTree;
    for (uint32_t index = first; index != kNoBranch && index < tree.m_uNumBranches;
         index = tree.GetBranch(index)->m_uSibling) {
        KoBranch* branch = tree.GetBranch(index);
        char text[128];
        std::snprintf(text, sizeof text, "%s%s", prefix, branch->m_pName.get() != nullptr ? branch->m_pName.get() : "");
        KoDebugTreeItem* line = AddLine(parent, text, 0, branch);
        // Lights and collision shapes refer to their branch by index, so the tree's full lists are
        // searched for every branch.
        for (uint32_t l = 0; l < tree.m_uNumLights; ++l)
            if (const KoLightData* light = tree.m_ppLights.get()[l].get(); light != nullptr && light->m_uBranchIndex == index)
                AddLine(line, LightText(*light), 0, nullptr);
        // The address inside the instance's array is passed down, not the matrix, because the
        // primitive lines hold on to it.
        KoMatrix44* world = &instance->m_pWorldMatrices[index];
        if (branch->IsLod()) {
            const auto* lod = static_cast<const KoLodBranch*>(branch);
            // Lists all levels, not just the current one. Level 0 with a mesh gives a "<LOD 0 -
            // Mesh>" line, then its child branches with "<LOD 0>" before their names.
            for (uint32_t level = 0; level < lod->m_uNumThresholds; ++level) {
                const KoLodThreshold& threshold = lod->m_pThresholds.get()[level];
                char heading[32];
                if (KoRenderMesh* mesh = threshold.m_pMesh.get(); mesh != nullptr) {
                    std::snprintf(heading, sizeof heading, "<LOD %u - Mesh>", level);
                    AddMeshLine(line, heading, mesh, world);
                }
                std::snprintf(heading, sizeof heading, "<LOD %u>", level);
                OutlineBranchRecursion(line, instance, threshold.m_uChildBranch, heading);
            }
        } else if (branch->IsMesh()) {
            if (KoRenderMesh* mesh = static_cast<const KoMeshBranch*>(branch)->m_pMesh.get(); mesh != nullptr)
                AddMeshLine(line, "<Mesh>", mesh, world);
        }
        // Counts down from the last shape: with 3 shapes c takes 2, 1, 0. The test comes before
        // the decrement, so a count of 0 skips the body.
        for (uint32_t c = tree.m_uNumCollisionMeshes; c-- > 0;)
            if (const KoCollisionMesh* shape = tree.m_ppCollisionMeshes.get()[c].get();
                shape != nullptr && shape->m_uBranchIndex == index)
                AddLine(line, CollisionText(shape->m_uType, false), 0, shape);
        OutlineBranchRecursion(line, instance, branch->m_uChild, "");
    }
}

void Outliner_FillBranches(void* instance, void* line)
{
    auto* self = static_cast<KoDebugFuncTreeItem*>(line);
    // Cleared so that selecting the line again does not add the same children twice; the two other
    // fill functions do likewise.
    self->m_pSelectFunc = nullptr;
    OutlineBranchRecursion(self, static_cast<KoRenderInstance*>(instance), 0, "");
}

void Outliner_FillOverrides(void* instance, void* line)
{
    auto* self = static_cast<KoDebugFuncTreeItem*>(line);
    self->m_pSelectFunc = nullptr;
    auto* inst = static_cast<KoRenderInstance*>(instance);
    const KoRenderTree& tree = *inst->m_pTree;
    for (uint32_t i = 0; i < tree.m_uNoSreamOverideIndexes; ++i) {
        // Filling the list also sets every override of the instance to 1, so that the model agrees
        // with the values the new lines show and step from.
        inst->SetFloatVal(i, 1.0f);
        char text[128];
        OverrideLineText(text, tree.m_pStreamOverideIndexes.get()[i].hash, 1.0f);
        auto* child = new KoDebugFuncTreeItem(text, OveridableCallback, nullptr, inst);
        // OveridableCallback needs the line itself as its first argument, and its address exists
        // only after construction, so the parameter is set here.
        child->m_pParam1 = child;
        child->m_pParam3 = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
        child->m_fValue = 1.0f;
        self->AddChild(child);
    }
}

// The select function has two arguments, the tree and the line, so the dynamic object travels in
// the line's third parameter. It is null for a static instance.
void Outliner_FillAnimations(void* tree, void* line)
{
    auto* self = static_cast<KoDebugFuncTreeItem*>(line);
    self->m_pSelectFunc = nullptr;
    const auto* t = static_cast<const KoRenderTree*>(tree);
    for (uint32_t i = 0; i < t->m_uNumAnimations; ++i) {
        const char* name = t->GetAnimNameByIndex(i);
        // The animation's hash is passed as a number inside the pointer argument.
        self->AddChild(new KoDebugFuncTreeItem(name != nullptr ? name : "", PlayAnim_DynamicObject, self->m_pParam3,
                                               reinterpret_cast<void*>(static_cast<uintptr_t>(t->GetAnimHashName(i)))));
    }
}

void OveridableCallback(void* line, void* instance)
{
    auto* self = static_cast<KoDebugFuncTreeItem*>(line);
    auto* inst = static_cast<KoRenderInstance*>(instance);
    float value = self->m_fValue + 0.05f;
    if (value > 2.0f)
        value = 0.0f;
    // The same index addresses the instance's float value and the tree's hash, so both must follow
    // the order used when the lines were filled.
    const auto index = static_cast<uint32_t>(OverrideLine::Index(*self));
    inst->SetFloatVal(index, value);
    char text[128];
    OverrideLineText(text, inst->m_pTree->m_pStreamOverideIndexes.get()[index].hash, value);
    self->SetText(text);
    // The line holds the current value for the next step; it is not read back from the instance.
    self->m_fValue = value;
}

// Adds an instance's line with its summaries and adds its numbers to the totals. object is the
// owner, or null for a static instance.
void Outliner_PopulateInstance(KoDebugTreeItem* parent, KoRenderInstance* instance, BKTDynamicObject* object)
{
    if (instance == nullptr || instance->m_pTree == nullptr)
        return;
    SViewerData& vd = *spVD;
    const KoRenderTree& tree = *instance->m_pTree;
    char text[256];
    auto* line = new KoDebugFuncTreeItem(CutText(text, tree.GetBranch(0)->m_pName.get()), FocusInstance, instance, nullptr);
    parent->AddChild(line);
    PrimCounter prims;
    MeshCounter meshes;
    TextureCounter textures;
    tree.ForAllPrimitives(prims);
    tree.ForAllMeshes(meshes);
    tree.ForAllTextures(textures);
    // Totals count instances, not distinct trees: two instances of one tree with 10 branches add 2
    // to treeQty and 20 to branchQty.
    ++vd.treeQty;
    vd.branchQty += tree.m_uNumBranches;
    vd.primQty += prims.mQty;
    vd.alphaPrimQty += prims.mAlphaQty;
    vd.meshQty += meshes.mQty;
    vd.textureQty += textures.mQty;

    int at = std::snprintf(text, sizeof text, "<branches:%u", tree.m_uNumBranches);
    // snprintf returns the length the full text would have had, so at can pass the end of the
    // buffer; the test then drops further parts instead of writing outside. Arguments that a
    // format does not use are ignored.
    const auto append = [&text, &at](const char* format, uint32_t a, uint32_t b) {
        if (at >= 0 && static_cast<size_t>(at) < sizeof text)
            at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), format, a, b);
    };
    // Parts with a zero count are left out, giving for instance "<branches:12 meshes:4
    // prims:9(2)>", where the 2 are alpha primitives.
    if (meshes.mQty != 0)
        append(" meshes:%u", meshes.mQty, 0);
    if (prims.mQty != 0)
        append(" prims:%u(%u)", prims.mQty, prims.mAlphaQty);
    if (tree.m_uNumLights != 0)
        append(" lights:%u", tree.m_uNumLights, 0);
    if (tree.m_uNumEmitters != 0)
        append(" emitters:%u", tree.m_uNumEmitters, 0);
    append(">", 0, 0);
    auto* summary = new KoDebugFuncTreeItem(text, Outliner_FillBranches, instance, nullptr);
    // Makes the line its own second argument, so that the fill function knows where to add
    // children.
    summary->m_pParam2 = summary;
    line->AddChild(summary);
    if (tree.m_uNoSreamOverideIndexes != 0) {
        std::snprintf(text, sizeof text, "<overrides - %u>", tree.m_uNoSreamOverideIndexes);
        auto* overrides = new KoDebugFuncTreeItem(text, Outliner_FillOverrides, instance, nullptr);
        overrides->m_pParam2 = overrides;
        line->AddChild(overrides);
    }
    if (tree.m_uNumAnimations != 0) {
        std::snprintf(text, sizeof text, "<animations - %u>", tree.m_uNumAnimations);
        auto* animations = new KoDebugFuncTreeItem(text, Outliner_FillAnimations, const_cast<KoRenderTree*>(&tree), nullptr);
        animations->m_pParam2 = animations;
        // Read back in Outliner_FillAnimations and passed on to PlayAnim_DynamicObject.
        animations->m_pParam3 = object;
        line->AddChild(animations);
    }
}

void RepopulateOutliner()
{
    SViewerData& vd = *spVD;
    // Read before the delete, so that the new menu is shown or hidden as the old one was.
    const bool visible = vd.pOutliner != nullptr && vd.pOutliner->IsVisible();
    const bool still = MenuInt(vd.pAnimate) == 0;
    delete vd.pOutliner;
    // Outliner_PopulateInstance only adds to these, so without the reset every rebuild would count
    // the previews again.
    vd.primQty = vd.alphaPrimQty = vd.meshQty = vd.textureQty = vd.treeQty = vd.branchQty = 0;
    vd.pOutliner = new KoDebugMenu("Objects", visible);
    // With no preview array the loop does not run, leaving an empty menu and zero totals.
    for (int32_t i = 0; vd.pPreviewForests != nullptr && i < vd.maxPreviewForests; ++i) {
        MayaPreviewForest& entry = vd.pPreviewForests[i];
        if (entry.IsFree())
            continue;
        char text[256];
        std::snprintf(text, sizeof text, "%s - <trees:%u>", entry.pName,
                      entry.pForest != nullptr ? entry.pForest->m_uNumTrees : 0u);
        auto* forest = new KoDebugFuncTreeItem(text, FocusForest, ForestAction, entry.pForest, nullptr);
        vd.pOutliner->Add(forest);
        for (BKTDynamicObject* object = entry.ObjectFactory.m_pObjectList; object != nullptr; object = object->m_pNext) {
            // The object goes along so that its animation lines know what to play on; the static
            // instances below pass null.
            Outliner_PopulateInstance(forest, object->m_pInstance, object);
            // While Animate is off, a rebuild also stops the objects' animations.
            if (still)
                object->CeaseAllAnimations();
        }
        for (KoRenderInstance* instance = entry.ObjectFactory.m_pStaticInstanceList; instance != nullptr;
             instance = instance->m_pNext)
            Outliner_PopulateInstance(forest, instance, nullptr);
    }
}

// Prints in the outliner's order, without lights, and ends on the same index tests. With a root at
// column 0, its mesh and child branches stand at 3 and the mesh's primitives at 6.
void TTYDumpBranch(const KoRenderTree* tree, uint16_t first, unsigned long indent, const char* prefix)
{
    const auto print = [](unsigned long at, const char* label, const char* name) {
        std::printf("%*s%s %s\n", static_cast<int>(at), "", label, name != nullptr ? name : "");
    };
    for (uint32_t index = first; index != kNoBranch && index < tree->m_uNumBranches;
         index = tree->GetBranch(index)->m_uSibling) {
        const KoBranch* branch = tree->GetBranch(index);
        print(indent, prefix, branch->m_pName.get());
        if (branch->IsLod()) {
            const auto* lod = static_cast<const KoLodBranch*>(branch);
            for (uint32_t level = 0; level < lod->m_uNumThresholds; ++level) {
                const KoLodThreshold& threshold = lod->m_pThresholds.get()[level];
                char label[32];
                if (const KoRenderMesh* mesh = threshold.m_pMesh.get(); mesh != nullptr) {
                    std::snprintf(label, sizeof label, "[LOD %u - MESH]", level);
                    print(indent + 3, label, mesh->m_pName.get());
                    // Takes the branch's indent, not the mesh's, since DumpPrimitives adds the
                    // full 6 itself.
                    DumpPrimitives(*mesh, indent);
                }
                std::snprintf(label, sizeof label, "[LOD %u]", level);
                // The level's branches are indented like the mesh, and the label takes the place
                // of the prefix before each name in that chain.
                TTYDumpBranch(tree, threshold.m_uChildBranch, indent + 3, label);
            }
        } else if (branch->IsMesh()) {
            if (const KoRenderMesh* mesh = static_cast<const KoMeshBranch*>(branch)->m_pMesh.get(); mesh != nullptr) {
                print(indent + 3, "[MESH]", mesh->m_pName.get());
                DumpPrimitives(*mesh, indent);
            }
        }
        for (uint32_t c = tree->m_uNumCollisionMeshes; c-- > 0;)
            if (const KoCollisionMesh* shape = tree->m_ppCollisionMeshes.get()[c].get();
                shape != nullptr && shape->m_uBranchIndex == index)
                std::printf(" %*s%s\n", static_cast<int>(indent + 3), prefix, CollisionText(shape->m_uType, true));
        TTYDumpBranch(tree, branch->m_uChild, indent + 3, "");
    }
}

void TTYDumpSelected(const char*)
{
    const SViewerData& vd = *spVD;
    // A focused instance takes precedence over the focused forest and is dumped alone.
    if (vd.pFocusInstance != nullptr) {
        TTYDumpBranch(vd.pFocusInstance->m_pTree, 0, 0, "");
        return;
    }
    // Rejects an index outside the preview array, negative values included, before it is used;
    // nothing is printed then.
    if (vd.iFocusForest < 0 || vd.iFocusForest >= vd.maxPreviewForests)
        return;
    const BKTObjectFactory& factory = vd.pPreviewForests[vd.iFocusForest].ObjectFactory;
    for (const KoRenderInstance* instance = factory.m_pStaticInstanceList; instance != nullptr; instance = instance->m_pNext)
        TTYDumpBranch(instance->m_pTree, 0, 0, "");
    // Dumps a tree per instance, so a tree shared by several instances is printed once for each.
    for (const BKTDynamicObject* object = factory.m_pObjectList; object != nullptr; object = object->m_pNext)
        for (const KoRenderInstance* instance = object->m_pInstance; instance != nullptr; instance = instance->m_pNext)
            TTYDumpBranch(instance->m_pTree, 0, 0, "");
}

} // namespace ModelViewer
