/*
 * Builds two full-picture effects for four views from the columns of the "ScreenEffects" sheet,
 * then keeps, switches and draws them. Init comes first: it fills the shared setups and creates an
 * effect for every pairing of effect and view, switched off until ActivateEffect. In a frame,
 * Update advances the running effects, PrepareForRendering writes the cameras' places into
 * m_viewFrames, which the render instances point at, and Render draws the entries of one view.
 * Cleanup frees the effects; both Init and the destructor call it.
 */
#include "camera/effects/ScreenSpaceEffectsManager.h"

#include "camera/KoCameraManager.h"
#include "camera/effects/BKTEffect.h"
#include "engine/camera/KoCamera.h"
#include "engine/tree/KoRenderInstance.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"

namespace {

// The place in this table is the effect's index, so the second name belongs to kMangaLines.
constexpr uint32_t kScreenEffectNames[ScreenSpaceEffectsManager::kNumEffects] = {0x4AAA6F9Eu, 0x746207F7u};
// The place in this table is the value stored in m_uEffectType.
constexpr uint32_t kScreenEffectTypes[] = {0xBAD2E33Du, 0xDAF36329u};

// Index of `hash` in `table`, or `count` when absent.
uint32_t ScreenEffectIndexOf(const uint32_t* table, uint32_t count, uint32_t hash)
{
    uint32_t i = 0;
    while (i < count && table[i] != hash)
        ++i;
    return i;
}

// The hash of a text cell, or the value of a number cell: the sheet may
// give a name known only by its hash as that hash.
uint32_t ScreenEffectNameHash(const Column& column, const char* row)
{
    const char* text = column.GetString(row, nullptr);
    return text != nullptr ? Hash(text) : column.GetUint(row, Hash(""));
}

} // namespace

ScreenSpaceEffectsManager& ScreenSpaceEffectsManager::Instance()
{
    static ScreenSpaceEffectsManager s_instance;
    return s_instance;
}

void ScreenSpaceEffectsManager::LoadSpreadSheetData()
{
    const Worksheet* sheet = SetupManager::GetEffectsParams().GetWorksheet("ScreenEffects");
    if (sheet == nullptr)
        return;
    for (uint32_t c = 0; c < sheet->num_columns; ++c) {
        const Column* column = sheet->Columns()[c].get();
        const uint32_t index = ScreenEffectIndexOf(kScreenEffectNames, kNumEffects, ScreenEffectNameHash(*column, "Name"));
        const uint32_t type = ScreenEffectIndexOf(kScreenEffectTypes, 2, ScreenEffectNameHash(*column, "EffectType"));
        if (index == kNumEffects || type == 2)
            return; // a column of neither effect ends the sheet
        // The name picks the slot, so columns may stand in any order; a repeated name overwrites
        // the earlier column's setup.
        BKTEffectSetup& setup = m_effectSetups[index];
        setup.m_uEffectType = type;
        setup.m_uEffectForestHash = Hash(column->GetString("EffectForest", ""));
        setup.m_uEffectGroupHash = Hash(column->GetString("EffectGroup", ""));
        setup.m_uParentBranchHash = 0;
        setup.SetDebugName("No Name");
    }
}

void ScreenSpaceEffectsManager::Init()
{
    Cleanup(); // the effects of a race set up without its clean-up
    LoadSpreadSheetData();
    for (uint32_t e = 0; e < kNumEffects; ++e) {
        for (uint32_t v = 0; v < kNumViews; ++v) {
            ScreenSpaceEffect& entry = Entry(e, v);
            entry.m_pSetup = &m_effectSetups[e];
            auto* effect = new BKTEffect;
            // A failed creation leaves the entry's effect null, which later calls take as nothing
            // to do.
            if (!effect->Create(nullptr, entry.m_pSetup, false)) {
                delete effect;
                continue;
            }
            effect->Enable();
            effect->Deactivate(true);
            effect->SetAlwaysVisible(true);
            for (int i = 0; i < effect->m_iNumInstances; ++i)
                for (KoRenderInstance* instance = effect->m_pInstances[i]->m_pInstance; instance != nullptr;
                     instance = instance->m_pNext) {
                    // The instance reads its world matrix through this pointer, so one write to
                    // m_viewFrames[v] moves all of the view's effects. The frames must therefore
                    // outlive the effects.
                    instance->m_pWorldTransform = &m_viewFrames[v];
                    instance->m_bOverrideMatrix = 0;
                }
            entry.m_pEffect = effect;
        }
    }
}

BKTEffect* ScreenSpaceEffectsManager::EffectAt(uint32_t effect, uint32_t view) const
{
    // Entries lie effect by effect: effect 1 in view 2 is entry 1 * 4 + 2 = 6. Both indices are
    // checked, as view 4 of effect 0 would otherwise reach effect 1's first entry.
    return effect < kNumEffects && view < kNumViews ? m_effects[effect * kNumViews + view].m_pEffect : nullptr;
}

void ScreenSpaceEffectsManager::ActivateEffect(uint32_t effect, uint32_t view)
{
    if (BKTEffect* e = EffectAt(effect, view))
        e->Activate(false, true);
}

void ScreenSpaceEffectsManager::DeactivateEffect(uint32_t effect, uint32_t view)
{
    if (BKTEffect* e = EffectAt(effect, view))
        e->Deactivate(false);
}

void ScreenSpaceEffectsManager::Update()
{
    for (ScreenSpaceEffect& entry : m_effects)
        if (entry.m_pEffect != nullptr && entry.m_pEffect->IsRunning())
            entry.m_pEffect->Update();
}

void ScreenSpaceEffectsManager::PrepareForRendering(const KoFloatInVec& t)
{
    for (uint32_t v = 0; v < kNumViews && v < KoCameraManager::ms_uNumViews; ++v) {
        KoCamera* camera = KoCameraManager::ms_Cameras[v];
        if (camera == nullptr)
            continue;
        // The view matrix must be current before it is inverted, or the effects would trail behind
        // the camera.
        camera->BringUpToDate();
        m_viewFrames[v] = camera->m_ViewMat.GetInverse();
        for (uint32_t e = 0; e < kNumEffects; ++e)
            if (BKTEffect* effect = EffectAt(e, v); effect != nullptr && effect->IsRunning())
                effect->PrepareForRendering(t);
    }
}

void ScreenSpaceEffectsManager::Render(uint32_t view)
{
    for (uint32_t e = 0; e < kNumEffects; ++e)
        if (BKTEffect* effect = EffectAt(e, view); effect != nullptr && effect->IsRunning())
            effect->Render();
}

void ScreenSpaceEffectsManager::Cleanup()
{
    for (ScreenSpaceEffect& entry : m_effects) {
        // Entries without an effect hold null, which delete accepts; clearing the pointer lets a
        // second call find nothing to free.
        delete entry.m_pEffect;
        entry.m_pEffect = nullptr;
    }
}
