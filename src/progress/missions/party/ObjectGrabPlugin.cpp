/*
 * Runs the gem grab by reading the mission's messages in UpdateState and keeping, for each of
 * eight gems, the racer that holds it. A collected gem gets an owner and adds one to that racer's
 * health, so health follows the gems held. A weapon hit sends the racer's gems through
 * DropAllFluxGems, which throws them out in a ring as moving bodies with a limited life. When that
 * life expires the gem is activated again without the throw's hold on its position. After the
 * messages, GrabLimitMotion keeps the moving gems slow and upright.
 */
#include "progress/missions/party/ObjectGrabPlugin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

// Compared with speed times the logic step, so it limits the distance moved in a step and not the
// speed itself.
float g_fMaxFluxGemSpeed = 1.0f;

namespace {

constexpr uint32_t kGrabGemGroup = Hash("MISSION1_GRABItemPos");
constexpr uint32_t kGrabGems[ObjectGrabPlugin::kNumGems] = {0x382D0BCA, 0x0BA2AF7A, 0xDF961C7F, 0xDDB0BC49,
                                                            0x183056F9, 0x6A72C929, 0x49FBB609, 0x7EDF0E30};
constexpr uint32_t kGrabShot = 0x84418B5F;
constexpr float kGrabShotReuse = 0.5f;
constexpr uint32_t kGrabOutOfPlayState = 0x24298D60;
constexpr float kGrabFallOutLevel = -1000.0f;
constexpr float kGrabDropDistance = 5.0f;
constexpr float kGrabThrownLife = 25.0f;
constexpr uint32_t kGrabHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xB321E2A6, 0xC0B70A52};
constexpr uint32_t kGrabMapElement = 0xFCCA6558;

// Shared by the reset and by the return of an expired gem, so both put a gem into play in the same
// way.
void GrabActivate(Item& gem)
{
    gem.ChangeUpdateState(Item::kState_Activated, true, false, true);
    gem.StickToTrack();
}

bool GrabFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Called at the HUD start and again after each weapon hit, so a racer that was hit is armed anew.
void GrabGiveShots(Racer& racer)
{
    RacerGadgets::AddGadgetsInfinite(racer, kGrabShot, kGrabShotReuse);
    racer.m_bOnGadgetPickupNewOverridesOld = true;
}

// Keeps a thrown gem in play and slow: out of play below the map, else
// upright on the ground and no faster than the limit.
void GrabLimitMotion(Item& gem)
{
    // Gems that were never thrown may still be static; they have no motion to limit.
    if (gem.GetFlag(CollidableBody::kIsStatic))
        return;
    if (gem.m_vPosition.y < kGrabFallOutLevel) {
        gem.ChangeUpdateState(kGrabOutOfPlayState, false, false, true);
        return;
    }
    // Cleared so that spin from a collision does not work against the upright turn that follows.
    gem.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    gem.RotateToGroundNormal(true);
    const float step = GameTime::ms_fLogicTime.v;
    const KoVector3& v = gem.m_vLinearVelocity;
    // A NaN speed would fail the comparison below and slip past the limit, so the gem is stopped
    // instead.
    if (!GrabFinite(v)) {
        gem.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    // With a limit of 1 and a step of 1/60, a speed of 120 would move the gem 2; it is scaled by
    // 1/2 to 60, which moves it exactly 1. The direction is kept.
    const float moved = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * step;
    if (moved > g_fMaxFluxGemSpeed)
        gem.m_vLinearVelocity = v * KoFloatInVec(g_fMaxFluxGemSpeed / moved);
}

} // namespace

bool ObjectGrabPlugin::IsFluxGem(uint32_t setupHash)
{
    for (uint32_t gem : kGrabGems)
        if (gem == setupHash)
            return true;
    return false;
}

void ObjectGrabPlugin::InitState()
{
    eType = eObjectGrab_Plugin;
    ResetState();
}

void ObjectGrabPlugin::ResetState()
{
    m_TagLockoutTimer = 0.0f;
    // Switching everything off comes first; done later, it would undo the activation of the gems
    // below.
    ItemManager::SetActivationAll(false, true, true);
    ItemManager::AddAllLocatorItems(kGrabGemGroup, true);
    for (uint32_t i = 0; i < kNumGems; ++i) {
        // A locator index without an item leaves null here, which is why the later loops test each
        // gem.
        m_FluxGems[i] = ItemManager::GetItemsFromLocatorGroupByIndex(kGrabGemGroup, i);
        if (m_FluxGems[i] != nullptr)
            GrabActivate(*m_FluxGems[i]);
    }
    MissionKind::PlaceGadgetBoxes();
    RacerCamera::ms_bUsePredictiveTilt = false;
}

// Once for each racer, as the mission starts the HUD: each arms its own.
void ObjectGrabPlugin::OnStartHud()
{
    if (Racer* racer = MissionKind::HudStartRacer())
        GrabGiveShots(*racer);
}

void ObjectGrabPlugin::UpdateState()
{
    if (m_TagLockoutTimer > 0.0f)
        m_TagLockoutTimer -= GameTime::ms_fLogicTime.v;
    Mission* mission = Mission::Get();
    for (uint32_t m = 0; mission != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType == CollectUniversal) {
            Racer* racer = Mission::AsRacer(message.lpdataA);
            const auto* item = static_cast<const Item*>(message.lpdataB);
            const uint32_t setup = MissionKind::ItemSetupHash(item);
            if (racer == nullptr || !IsFluxGem(setup))
                continue;
            // The set-up hash alone is not enough: the item must be one of the eight held here, as
            // its index in m_FluxGems is also its index in m_pFluxGemOwners.
            Item* const* found = std::find(std::begin(m_FluxGems), std::end(m_FluxGems), item);
            if (found == std::end(m_FluxGems))
                continue;
            // Overwrites an earlier owner, so a gem has one holder at most.
            m_pFluxGemOwners[found - std::begin(m_FluxGems)] = racer;
            racer->SetHealth(racer->m_uHealth + 1);
            if (racer->m_pHealthSystem != nullptr)
                racer->m_pHealthSystem->RespawnHealthByTreeName(setup);
            // Clears the diagonal alone, the arrow in each view that has the view's own index.
            for (uint32_t v = 0; v < kMaxViews; ++v)
                m_hudArrows[v][v].m_pCollidableBody = nullptr;
            MissionKind::StartSound(mission->GetNoise_FluxGemCaptured());
        } else if (message.eMessageType == RacerToWeaponCollision) {
            Racer* racer = Mission::AsRacer(message.lpdataA);
            if (racer == nullptr)
                continue;
            // The gems are thrown while the owner table still names this racer. A hit on a racer
            // without gems throws nothing, but still arms it again and sets its health to 0.
            DropAllFluxGems(*racer);
            MissionKind::ShowOverHeadIcon(*racer, 0);
            GrabGiveShots(*racer);
            if (racer->m_pHealthSystem != nullptr)
                racer->m_pHealthSystem->ZeroGrabFluxGems();
            racer->SetHealth(0);
            MissionKind::StartSound(mission->GetNoise_FlagStolen());
        } else if (message.eMessageType == MissionFluxGemExpired && message.lpdataA != nullptr) {
            auto* gem = static_cast<Item*>(message.lpdataA);
            // The throw set this flag to keep the gem where it was placed; it has to be cleared
            // before the gem is activated again.
            gem->m_bIgnoreLogicLocatorPosAndRot = false;
            GrabActivate(*gem);
        }
    }
    // Runs after the messages, so gems thrown in this step are already limited in it.
    for (Item* gem : m_FluxGems)
        if (gem != nullptr)
            GrabLimitMotion(*gem);
}

// Works in two passes because the angle between gems depends on how many there are: the first
// gives up ownership and counts, the second places and launches.
void ObjectGrabPlugin::DropAllFluxGems(Racer& racer)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < kNumGems; ++i) {
        if (m_pFluxGemOwners[i] != &racer)
            continue;
        m_pFluxGemOwners[i] = nullptr;
        // The first n entries belong to this drop; those after them may be left from an earlier
        // one.
        m_pItemsToDrop[n++] = m_FluxGems[i];
    }
    if (n == 0)
        return;
    KoMatrix44 frame;
    frame.SetToRotation(racer.m_qRotation);
    const KoVector3 heading = frame.GetRowZ().AsKoVector3();
    const KoVector3 up = frame.GetRowY().AsKoVector3();
    const float step = GameTime::ms_fLogicTime.v;
    for (uint32_t i = 0; i < n; ++i) {
        Item* gem = m_pItemsToDrop[i];
        if (gem == nullptr)
            continue;
        KoMatrix44 turn;
        // Spreads the gems evenly about the racer's up axis from its heading: four gems leave at
        // 0, 90, 180 and 270 degrees.
        turn.SetToRotation(up, 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n));
        const KoVector3 d = heading.MatrixMultiply33(turn);
        gem->SetPosition(racer.m_vPosition + d * KoFloatInVec(kGrabDropDistance));
        gem->m_qRotation = racer.m_qRotation;
        gem->SetLaunchRacer(&racer);
        // Set before the activation, so that the locator does not take back the position and
        // rotation just given.
        gem->m_bIgnoreLogicLocatorPosAndRot = true;
        gem->ChangeUpdateState(Item::kState_Activated, true, false, true);
        // The limit is a distance for one step, so dividing by the step turns it into a speed.
        // With a limit of 1 and a step of 1/60 this is 48 outwards and 12 up, about 0.82 in a step
        // and so under the limit.
        const KoVector3 velocity =
            (d * KoFloatInVec(0.8f * g_fMaxFluxGemSpeed) + up * KoFloatInVec(0.2f * g_fMaxFluxGemSpeed)) *
            KoFloatInVec(1.0f / step);
        // A step of 0 makes the division infinite; the gem then starts at rest.
        gem->m_vLinearVelocity = GrabFinite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
        // A gem from its locator can be static and would ignore the velocity. Once switched it
        // also comes under GrabLimitMotion, which passes over static bodies.
        if (gem->GetFlag(CollidableBody::kIsStatic)) {
            gem->SetFlag(CollidableBody::kIsStatic, false);
            gem->SetFlag(CollidableBody::kAutoMove, true);
            gem->SetFlag(CollidableBody::kBackupAutoMove, true);
            ItemManager::SwitchItemToDynamic(gem);
        }
        // Starts the count that ends in the MissionFluxGemExpired branch of UpdateState.
        gem->Set(Item::kForceLifeSpanCount, true);
        gem->m_fLifeSpanRemaining = kGrabThrownLife;
    }
}

void ObjectGrabPlugin::RequestHUD(int racer)
{
    RequestHudElements(racer, kGrabHudElements);
    // The map element is requested only while the map scene exists.
    if (g_scene_manager.IsSceneCreated(Hash("MAP")))
        RequestHudElement(kGrabMapElement, static_cast<uint32_t>(racer), true);
}
