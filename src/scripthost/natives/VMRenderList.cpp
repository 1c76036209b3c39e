// The SceneManager natives that draw a UI render list into a texture:
// adding and removing lists, render targets a script makes and deletes,
// drawing a list into one, and pointing a forest's textures at one.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoCallBacks.h"
#include "foundation/DebugTTY.h"
#include "platform/gx/GX.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/ScriptVM.h"
#include "scripthost/natives/VMSceneManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"

namespace VM {

namespace {

// The targets scripts made: each belongs to the script that made it until
// it deletes it, and goes when that script ends.
struct ScriptRenderTarget {
    std::unique_ptr<KoRenderTarget> target;
    const ScriptVM* owner;
};

std::vector<ScriptRenderTarget>& ScriptRenderTargets()
{
    static auto* targets = new std::vector<ScriptRenderTarget>;
    return *targets;
}

void DestroyScriptRenderTarget(KoRenderTarget* target)
{
    if (KoRenderTarget::ms_pCurrentRenderTarget == target)
        KoGlobalRenderState::SetRenderTarget(nullptr);
    target->DestroyTextureResource();
}

void RenderTargetsScriptEnded(ScriptVM* vm)
{
    std::erase_if(ScriptRenderTargets(), [vm](ScriptRenderTarget& made) {
        if (made.owner != vm)
            return false;
        DestroyScriptRenderTarget(made.target.get());
        return true;
    });
}

// A target a script made and has not deleted; null for anything else.
KoRenderTarget* ArgTarget(const Args* args, int i)
{
    const void* address = ArgOpaque(args, i);
    auto made = std::find_if(ScriptRenderTargets().begin(), ScriptRenderTargets().end(),
                             [address](const ScriptRenderTarget& m) { return m.target.get() == address; });
    return address != nullptr && made != ScriptRenderTargets().end() ? made->target.get() : nullptr;
}

void RenderList_AddRenderList(ScriptVM*, Args* args)
{
    g_scene_manager.AddRenderList(Arg<uint32_t>(args, 0), Arg<float>(args, 1), Arg<float>(args, 2), true);
}

void RenderList_RemoveRenderList(ScriptVM*, Args* args) { g_scene_manager.RemoveRenderList(Arg<uint32_t>(args, 0)); }

// A target becomes a texture: the chip's textures are 1 to 1024 texels on
// a side (a target wider or taller than the frame buffer is drawn in
// fragments). Any other size makes no target (a null result).
constexpr uint32_t kMaxTargetSide = 1024;

void RenderList_CreateRenderTarget(ScriptVM* vm, Args* args)
{
    const uint32_t width = Arg<uint32_t>(args, 0);
    const uint32_t height = Arg<uint32_t>(args, 1);
    if (width == 0 || height == 0 || width > kMaxTargetSide || height > kMaxTargetSide) {
        DebugTTYPrint(tty::kScript, "RenderList_CreateRenderTarget: %u x %u refused: 1 x 1 to %u x %u\n", width,
                      height, kMaxTargetSide, kMaxTargetSide);
        return;
    }
    auto target = std::make_unique<KoRenderTarget>(0u, 0u, width, height);
    if (args->noArgs > 2)
        target->SetNeedsAlpha(Arg<int32_t>(args, 2) != 0);
    target->m_ClearTargetZ = false;
    target->m_TargetClearZ = 0;
    target->m_ClearOnCopy = true;
    target->CreateTextureResource();
    SetResultOpaque(args, target.get());
    ScriptRenderTargets().push_back({std::move(target), vm});
}

void RenderList_DeleteRenderTarget(ScriptVM*, Args* args)
{
    KoRenderTarget* target = ArgTarget(args, 0);
    if (target == nullptr)
        return;
    DestroyScriptRenderTarget(target);
    std::erase_if(ScriptRenderTargets(), [target](const ScriptRenderTarget& m) { return m.target.get() == target; });
}

// The list's back queue, then its front queue.
void RenderBothQueues(uint32_t list)
{
    ViffRenderer::BeginFrame(list, true);
    g_scene_manager.RenderList(list, false, true);
    ViffRenderer::EndFrame();
    ViffRenderer::BeginFrame(list, false);
    g_scene_manager.RenderList(list, true, false);
    ViffRenderer::EndFrame();
}

// Each fragment of the target twice: the colours, then the alpha added
// under what the colours left uncovered.
void RenderList_Render(ScriptVM*, Args* args)
{
    KoRenderTarget* target = ArgTarget(args, 0);
    if (target == nullptr)
        return;
    const uint32_t list = Arg<uint32_t>(args, 1);
    target->SetFragment(0);
    KoGlobalRenderState::SetRenderTarget(target);
    for (int fragment = 0; fragment < target->m_wNumFragments; ++fragment) {
        target->SetFragment(fragment);
        GXSetColorUpdate(GX_TRUE);
        GXSetAlphaUpdate(GX_FALSE);
        RenderBothQueues(list);
        GXSetColorUpdate(GX_FALSE);
        GXSetAlphaUpdate(GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_ONE, GX_LO_CLEAR);
        RVL_gDisableBlendChanges = true;
        RenderBothQueues(list);
        GXSetColorUpdate(GX_TRUE);
        GXSetAlphaUpdate(GX_TRUE);
        RVL_gDisableBlendChanges = false;
        DispEnvSetPixelBlendMode(0);
    }
    KoGlobalRenderState::SetRenderTarget(nullptr);
}

// Textures that name the target by hash take its image, with clamped
// addressing.
class FixupRenderTargetsCallBack : public ITextureCallBack {
public:
    FixupRenderTargetsCallBack(KoRenderTarget& target, uint32_t hash) : m_target(target), m_hash(hash) {}
    bool Apply(KoRenderTexture* texture) override
    {
        if (texture->m_uRenderTargetHash != m_hash)
            return true;
        const KoRenderTextureResource* previous = texture->m_pTextureResource.get();
        if (previous != nullptr && previous->m_texinfo.pHWAlphaTexture.get() != nullptr)
            texture->m_flags |= kOrigTexHadAlphaTex;
        texture->m_flags &= ~kAddressModes;
        texture->m_pTextureResource = m_target.GetTextureResource();
        return true;
    }

private:
    static constexpr uint32_t kAddressModes = 0xF0000000u; // U and V, two bits each
    static constexpr uint32_t kOrigTexHadAlphaTex = 1u << 16;
    KoRenderTarget& m_target;
    uint32_t m_hash;
};

// A primitive whose material samples the target rebuilds its recorded
// material list.
class FixupPrimsCallBackForMilestone : public IPrimitiveCallBack {
public:
    explicit FixupPrimsCallBackForMilestone(const KoRenderTextureResource* resource) : m_resource(resource) {}
    bool Apply(KoRenderPrimitive* primitive) override
    {
        const KoRenderMaterial* material = primitive->GetMaterial();
        if (primitive->m_pMaterialDList.get() == nullptr || material == nullptr)
            return true;
        for (uint32_t i = 0; i < material->GetNumTextures(); ++i) {
            const KoRenderTexture* texture = material->GetTexture(static_cast<int>(i));
            if (texture != nullptr && texture->m_pTextureResource.get() == m_resource) {
                primitive->Cleanup();
                break;
            }
        }
        return true;
    }

private:
    const KoRenderTextureResource* m_resource;
};

void RenderList_FixupRenderTargets(ScriptVM*, Args* args)
{
    const auto* forest = ArgHandle<KoRenderForest>(args, 0, gKoRenderForestPointerType);
    KoRenderTarget* target = ArgTarget(args, 1);
    if (forest == nullptr || target == nullptr)
        return;
    FixupRenderTargetsCallBack textures(*target, Arg<uint32_t>(args, 2));
    forest->ForAllTextures(textures);
    FixupPrimsCallBackForMilestone primitives(target->GetTextureResource());
    forest->ForAllPrimitives(primitives);
}

constexpr NativeBinding kRenderListNatives[] = {
    {"RenderList_AddRenderList", RenderList_AddRenderList},
    {"RenderList_RemoveRenderList", RenderList_RemoveRenderList},
    {"RenderList_CreateRenderTarget", RenderList_CreateRenderTarget},
    {"RenderList_DeleteRenderTarget", RenderList_DeleteRenderTarget},
    {"RenderList_Render", RenderList_Render},
    {"RenderList_FixupRenderTargets", RenderList_FixupRenderTargets},
};

} // namespace

} // namespace VM

void InstallRenderListNatives()
{
    InstallNativeFunctions(VM::kRenderListNatives);
    ScriptVM::SetEndHook(VM::RenderTargetsScriptEnded);
}
