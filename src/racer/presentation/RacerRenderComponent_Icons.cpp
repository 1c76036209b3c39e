// The racer's over-head icons: made once from the icon table, shown one (and
// a second) at a time, placed above the racer each logic step, and faded
// with the camera's distance when drawn.
#include <cmath>

#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "objects/BKTRenderCommandManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"

namespace {

constexpr uint32_t kIconForestHash = Hash("allgadgets.Forest");
constexpr uint32_t kIconLightGroupHash = 0x4F786326; // "VehicleLights"
constexpr uint32_t kIconStartClip = 0xB363364E;      // "Start": played as an icon appears
constexpr uint32_t kIconIdleClip = 0xF7050A5B;       // "Auto": looped while it stays
constexpr uint32_t kIconLoopForever = 0x7FFFFFFF;
constexpr float kOverHeadIconDefaultScale = 2.0f;
// Compared with a squared length, so it stands for an axis about 0.0003 long.
constexpr float kIconUpAxisEpsilon = 1e-7f;

using IconRow = RacerRenderComponent::OverheadIconSetup;
using IconEntry = RacerRenderComponent::OverHeadIconEntry;

void PlayIconClip(BKTDynamicObject* icon, uint32_t clip, uint32_t loops)
{
    icon->PlayAnimation(clip, 1.0f, 0.0f, loops, 0.0f);
}

// Takes null, so callers can pass a slot's pointer without first asking whether the slot holds an
// icon.
bool IconEnabled(const BKTDynamicObject* icon)
{
    return icon != nullptr && (icon->m_uFlags & BKTDynamicObject::kEnabled) != 0;
}

} // namespace

// The gadgets and afflictions of the sample items, then one special-move
// icon per sample racer. The afflictions the racer suffers itself are also
// shown in its own view.
const IconRow RacerRenderComponent::s_aOverheadIconSetupArray[] = {
    {Hash("Gadget_Bullit_Single"), kNoIcon, Hash("icon_bullit"), 0},
    {Hash("Gadget_Bullit_3_Shot"), kNoIcon, Hash("icon_bullit_3"), 0},
    {Hash("Gadget_Mine_Single"), kNoIcon, Hash("icon_mine"), 0},
    {Hash("Gadget_Mine_3_Shot"), kNoIcon, Hash("icon_mine_3"), 0},
    {Hash("Gadget_Rocket_Single"), kNoIcon, Hash("icon_rocket"), 0},
    {Hash("Gadget_Rocket_3_Shot"), kNoIcon, Hash("icon_rocket_3"), 0},
    {Hash("Gadget_Rainbow_Single"), kNoIcon, Hash("icon_rainbow"), 0},
    {Hash("Gadget_Dash_Single"), kNoIcon, Hash("icon_dash"), 0},
    {Hash("Gadget_Dash_3_Shot"), kNoIcon, Hash("icon_dash_3"), 0},
    {Hash("Gadget_Dash_Super"), kNoIcon, Hash("icon_dash_super"), 0},
    {Hash("Gadget_Super_Horn_Single"), kNoIcon, Hash("icon_horn"), 0},
    {Hash("Gadget_Shield"), kNoIcon, Hash("icon_shield"), 0},
    {kRandomiserIcon, kNoIcon, Hash("icon_randomiser"), 0},
    {kScreenFlipIcon, kNoIcon, Hash("icon_screen_flip"), IconEntry::kOwnView},
    {kTornadoIcon, kNoIcon, Hash("icon_tornado"), IconEntry::kOwnView},
    {kRainbowIcon, kNoIcon, Hash("icon_rainbowed"), 0},
    {kItemSealIcon, kNoIcon, Hash("icon_item_seal"), 0},
    {kSprayIcon, kNoIcon, Hash("icon_spray"), IconEntry::kOwnView},
    {kDanceIcon, kNoIcon, Hash("icon_dance"), IconEntry::kOwnView},
    {kRevengeIcon, Hash("blaze"), Hash("icon_revenge_blaze"), 0},
    {kRevengeIcon, Hash("marla"), Hash("icon_revenge_marla"), 0},
    {kNoIcon, kNoIcon, kNoIcon, 0},
};

// The tree is looked up before anything is created, so a missing one leaves the map, the count and
// the factory untouched. True means a model was made and handed to the factory, even when the key
// was already taken; the count therefore follows models made, not entries in the map.
bool RacerRenderComponent::MakeOverHeadIcon(uint32_t forestHash, uint32_t treeHash, const char* name, float scale,
                                            uint32_t key, uint32_t flags)
{
    KoRenderTree* tree = nullptr;
    if (g_forestManager.FindForestAndTree(forestHash, treeHash, &tree) == nullptr || tree == nullptr)
        return false;
    BKTDynamicObject* icon = BKTDynamicObject::CreateObject(tree, name);
    if (icon == nullptr)
        return false;
    icon->m_vScaling = KoVector3(scale, scale, scale);
    icon->SetAnimator(KoInstanceAnimator::kTypeHash);
    auto* entry = new IconEntry{key, flags, icon, {}};
    if (!m_overHeadIcons.Insert(entry))
        delete entry; // the key's first icon stands; the model stays the factory's
    ++m_uNumOverHeadIcons;
    m_pFactory->AddDynamicObject(icon);
    return true;
}

void RacerRenderComponent::SetupOverHeadIcons()
{
    // The current light group and the instanced colour gain are global and are set only while the
    // icons' models are created. The group found here is put back at the end; when the vehicle
    // group doesn't exist, the current one simply stays in force.
    KoLightGroup* previous = KoLightManager::GetCurrentLightGroup();
    if (KoLightGroup* vehicleLights = KoLightManager::GetLightGroup(kIconLightGroupHash))
        KoLightManager::SetCurrentLightGroup(vehicleLights);
    KoRenderPrimitive::ms_bInstancedColorGain = true;
    m_uNumOverHeadIcons = 0;
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    // Without a set-up the character becomes the "None" hash, which no special-move row carries,
    // so the racer gets the common icons only.
    const uint32_t character = setup != nullptr ? Hash(setup->m_sName) : kNoIcon;
    for (const IconRow* row = s_aOverheadIconSetupArray; row->m_uGadgetHash != kNoIcon; ++row) {
        // Of the special-move group only the racer's own character's row.
        while (row->m_uGadgetHash == kRevengeIcon && row->m_uCharacterHash != character)
            ++row;
        // The skip above can run onto the end row, which the for condition has not tested yet. For
        // "blaze", its own row is made, the next step lands on the "marla" row, and the skip moves
        // on to the end row; without this break an icon would be made from that row and the walk
        // would go on past the table.
        if (row->m_uGadgetHash == kNoIcon)
            break;
        // The result is not needed: a row whose tree is missing has no entry, and showing its hash
        // later just empties the slot.
        MakeOverHeadIcon(kIconForestHash, row->m_uTreeHash, "Racer Over Head Icon", kOverHeadIconDefaultScale,
                         row->m_uGadgetHash, row->m_uFlags);
    }
    KoRenderPrimitive::ms_bInstancedColorGain = false;
    KoLightManager::SetCurrentLightGroup(previous);
}

void RacerRenderComponent::AddMissionOverHeadIcon(uint32_t forestHash, uint32_t treeHash, float scale, float)
{
    // The key is the same for every call, so once a mission icon has been entered, a later call
    // doesn't replace it.
    MakeOverHeadIcon(forestHash, treeHash, "Mission Over Head Icon", scale, kMissionIcon, IconEntry::kOwnView);
}

void RacerRenderComponent::ShowOverHeadIcon(uint32_t hash, bool second)
{
    // The flash is reset before the test for an unchanged hash, and for either slot, so even a
    // repeated call ends it. A caller that wants flashing has to switch it on after this call.
    m_bFlashOverHeadIconOn = false;
    m_bFlashOverHeadIconShow = true;
    m_fFlashOverHeadIconCount = 0.0f;
    uint32_t& shown = second ? m_uSecondOverHeadIconHash : m_uOverHeadIconHash;
    // Asking again for the shown icon must not restart its start clip. A hash of 0 on an empty
    // slot counts as no change too, so the slot keeps kNoIcon.
    if (hash == shown || (shown == kNoIcon && hash == 0))
        return;
    BKTDynamicObject*& icon = second ? m_pSecondOverHeadIcon : m_pOverHeadIcon;
    const IconEntry* entry = hash != kNoIcon && hash != 0 ? m_overHeadIcons.Find(hash) : nullptr;
    // The requested hash is stored even when no icon exists for it, so the slot can report a hash
    // while its model pointer is null.
    shown = hash;
    if (entry == nullptr) {
        icon = nullptr;
        return;
    }
    icon = entry->m_pDynamicObject;
    icon->m_vScaling = KoVector3(kOverHeadIconDefaultScale, kOverHeadIconDefaultScale, kOverHeadIconDefaultScale);
    // The start clip isn't looped; once it has ended, the logic step finds the icon idle and
    // starts the looping clip.
    PlayIconClip(icon, kIconStartClip, 0);
    (second ? m_uSecondOverHeadIconFlags : m_uOverHeadIconFlags) = entry->m_uFlags;
}

void RacerRenderComponent::UpdateOverHeadIcons()
{
    // The main slot governs both: while it is empty or disabled, the second icon is neither placed
    // nor animated and the flash timer stands still.
    if (!IconEnabled(m_pOverHeadIcon))
        return;
    Racer& racer = *m_pRacer;
    KoVector3 point = racer.m_vPosition; // kept when the racer has no gadget attachment
    const float height = racer.CalculateGadgetAttachmentPoint(false, point);
    KoVector3 up = racer.GetWorldTransform().GetRowY().AsKoVector3();
    // An axis of almost no length can't be normalised; it is used as it is, which leaves the icon
    // practically at the attachment point.
    if (up.GetLengthSquared().v > kIconUpAxisEpsilon)
        up.Normalise();
    // With the point at (10, 0, 5), an up axis of (0, 2, 0) normalised to (0, 1, 0) and a height
    // of 3, the icon goes to (10, 3, 5).
    const KoVector3 position = point + up * KoFloatInVec(height);
    const KoQuaternion& rotation = racer.GetRotationForModels();
    const auto place = [&](BKTDynamicObject* icon) {
        icon->UpdatePosition(position, rotation, false);
        // Checked before the update, so an icon whose clip has ended already takes its pose from
        // the idle clip in this step.
        if (!icon->IsAnimating())
            PlayIconClip(icon, kIconIdleClip, kIconLoopForever);
        icon->UpdateAnimation();
    };
    place(m_pOverHeadIcon);
    if (m_bFlashOverHeadIconOn) {
        m_fFlashOverHeadIconCount -= GameTime::ms_fLastFrameTime;
        // The count starts at 0, so the first flashing step hides the icon at once and sets four
        // frame times; at a steady frame rate each half then lasts about four steps.
        if (m_fFlashOverHeadIconCount <= 0.0f) {
            m_fFlashOverHeadIconCount = 4.0f * GameTime::ms_fLastFrameTime;
            m_bFlashOverHeadIconShow = !m_bFlashOverHeadIconShow;
        }
    }
    if (IconEnabled(m_pSecondOverHeadIcon))
        place(m_pSecondOverHeadIcon);
}

void RacerRenderComponent::QueueIconDraws(BKTRenderCommandManager* manager, int32_t view, float alpha, bool ghost)
{
    const Racer& racer = *m_pRacer;
    // A ghost car's icons are left out of the translucent pass. An empty main slot also keeps the
    // second icon from being drawn.
    if ((ghost && racer.m_bIsGhostCar) || !IconEnabled(m_pOverHeadIcon))
        return;
    const bool sealed = (racer.m_uStatusEffectFlag & (1u << Racer::kStatusItemSeal)) != 0;
    // A racer put out of action shows no gadget, unless its slot is sealed.
    if ((racer.m_uDisabledFlags & 0x3) != 0 && !sealed)
        return;
    if (m_uOverHeadIconHash == kRandomiserIcon)
        return;
    // Only the main icon's flags are asked, and they decide for the second icon as well.
    if (RacerRaceServices::Get().GetViewNumber(racer) == view && (m_uOverHeadIconFlags & IconEntry::kOwnView) == 0)
        return;

    KoCamera* camera = AppFunctions::GetCurrentCamera();
    camera->BringUpToDate();
    const KoVector3 toCamera = camera->m_Position - racer.m_vPosition;
    const float d = std::sqrt(toCamera.GetLengthSquared().v);
    float fade = 0.0f;
    // Between the two distances the opacity falls in a straight line: at 320 it is (384 - 320) /
    // 128 = 0.5, and a caller's alpha of 0.8 makes that 0.4.
    if (d < kMinAlphaDistance)
        fade = 1.0f;
    else if (d < kMaxAlphaDistance)
        fade = (kMaxAlphaDistance - d) / (kMaxAlphaDistance - kMinAlphaDistance);
    m_fOverHeadIconAlpha = fade * alpha;
    if (m_fOverHeadIconAlpha <= 0.0f)
        return;
    // The translucent command receives the address of the opacity, which is why the value is held
    // in a member and not in a local that ends with this call.
    const auto draw = [&](BKTDynamicObject* icon) {
        if (m_fOverHeadIconAlpha >= 1.0f)
            manager->AddCommand(BKTRenderCommandManager::kRender, &BKTDynamicObject::RenderCommand, icon, nullptr);
        else
            manager->AddCommand(BKTRenderCommandManager::kRender, &BKTDynamicObject::RenderGhostCommand, icon,
                                &m_fOverHeadIconAlpha);
    };
    // The flash hides the main icon only; the second is drawn in both halves.
    if (m_bFlashOverHeadIconShow)
        draw(m_pOverHeadIcon);
    if (IconEnabled(m_pSecondOverHeadIcon))
        draw(m_pSecondOverHeadIcon);
}
