/*
 * Drives the flag mission from the messages the mission has collected for the current logic step.
 * FlagGet makes a racer the mission's focus racer, which is what marks the carrier, hides the flag
 * and lights one random base. FlagDrop ends the carrying and, after a knock, throws the flag up
 * where the racer stands; a delivery calls FlagRespawn straight after it. While there is no focus
 * racer, FlagMove looks after the loose flag. Two countdowns separate these steps, one shielding a
 * new carrier from bumps and one keeping a dropped flag from being taken at once.
 */
#include "progress/missions/chase/CTFPlugin.h"

#include <algorithm>
#include <cmath>

#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

// Turned into a velocity by dividing by the step time: with steps of 1/60 second, 0.4 per step is
// 24 units per second.
float g_fMaxFlagSpeed = 0.4f;

namespace {

constexpr uint32_t kCTFBaseTrees[CTFPlugin::kNumBases] = {0xB762C087, 0x93A73440, 0x71D6AA21, 0xD2C2849A};
constexpr uint32_t kCTFBaseGroups[CTFPlugin::kNumBases] = {0x16B88611, 0x92E5755C, 0x556E5FD6, 0x24334400};
constexpr uint32_t kCTFFlagGroup = 0x7C980417;
constexpr uint32_t kCTFShot = 0x84418B5F;
constexpr uint32_t kCTFMine = 0x805C3C3B;
constexpr uint32_t kCTFCarriedFlag = 0x94749A0F;
constexpr uint32_t kCTFIconTree = 0xA2C0E3CC;
constexpr uint32_t kCTFOwnerId = 31;
// A loose flag below this height has fallen out of the level, and FlagMove brings it back at a
// spawn place.
constexpr float kCTFFallOutLevel = -1000.0f;
// A bump must exceed this value, so one of exactly 1.0 leaves the flag with its carrier.
constexpr float kCTFBumpThreshold = 1.0f;
constexpr uint32_t kCTFHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xB321E2A6, 0xC0B70A52};
constexpr uint32_t kCTFMapElement = 0xFCCA6558;
constexpr uint32_t kCTFHeadTexture = Hash("Map_head_Mipo.tga");

void CTFActivate(Item& item, bool noRespawn = true)
{
    item.ChangeUpdateState(Item::kState_Activated, noRespawn, false, true);
}
void CTFDeactivate(Item& item) { item.ChangeUpdateState(Item::kState_Deactivated, true, false, true); }
void CTFShowGroup(uint32_t group, bool show)
{
    ItemManager::ActivateAllItemsInLocatorGroup(group, show, false, true, true);
}

// Takes the sound as a pointer to a Mission getter, so the check for a running mission sits here
// and callers need none.
void CTFSound(XoAL2_Noise* (Mission::*noise)())
{
    if (Mission* mission = Mission::Get())
        MissionKind::StartSound((mission->*noise)());
}

// What a racer holds while not carrying the flag. FlagGet gives the carrier mines instead, so each
// way of losing the flag in FlagGet and FlagDrop comes back through here.
void CTFGiveShots(Racer& racer)
{
    RacerGadgets::AddGadgetsInfinite(racer, kCTFShot, Mission::ms_fInfiniteRefireRate);
}

// One bad component zeroes the whole vector. Both callers divide by the step time: with a step of
// 0 the factor is infinite, and 0 times infinity makes x and z NaN, which would then spread into
// the flag's position.
KoVector3 CTFFinite(const KoVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : KoVector3(0.0f, 0.0f, 0.0f);
}

// Three times the logic rate, so a rate of 60 gives 180.
uint32_t CTFInstructionTime() { return 3 * GameTime::ms_uiLogicRate; }

} // namespace

CTFPlugin::CTFPlugin()
{
    std::copy(std::begin(kCTFBaseTrees), std::end(kCTFBaseTrees), m_nBaseTreeHashes);
    std::copy(std::begin(kCTFBaseGroups), std::end(kCTFBaseGroups), m_nBaseGroupHashes);
    // The spawn places are items 0 to 4 of this single group, so the other entries of the array
    // stay zero.
    m_nFlagPosGroupHashes[0] = kCTFFlagGroup;
}

void CTFPlugin::InitState()
{
    eType = eCTF_Plugin;
    m_fFlagCarryingScore = 1.0f;
    ResetState();
    if (RaceManager* race = RaceManager::s_pInstance)
        race->AddMissionOverHeadIcon(Hash("item.Forest"), kCTFIconTree, 1.0f, 0.0f);
}

void CTFPlugin::ResetState()
{
    m_TagLockoutTimer = 0.0f;
    m_DropLockoutTimer = 0.0f;
    m_uCurrentActiveBase = 0;
    // Everything goes off first; the code below then registers the groups it needs and switches on
    // just the flag.
    ItemManager::SetActivationAll(false, true, true);
    for (uint32_t i = 0; i < kNumBases; ++i) {
        ItemManager::AddAllLocatorItems(m_nBaseGroupHashes[i], false);
        // A group without items leaves a null base, which is why later uses of m_pTheBases test
        // the pointer.
        m_pTheBases[i] = ItemManager::GetItemsFromLocatorGroupByIndex(m_nBaseGroupHashes[i], 0);
        if (m_pTheBases[i] != nullptr)
            CTFDeactivate(*m_pTheBases[i]);
        CTFShowGroup(m_nBaseGroupHashes[i], false);
    }
    // FlagRespawn draws an index below this count, so it relies on the items found filling the
    // indices from 0 without gaps.
    m_iAltMipoPositionsFound = 0;
    ItemManager::AddAllLocatorItems(kCTFFlagGroup, false);
    for (uint32_t k = 0; k < kNumFlagPositions; ++k) {
        m_FlagSpawnPos[k] = KoVector3(0.0f, 0.0f, 0.0f);
        Item* spawn = ItemManager::GetItemsFromLocatorGroupByIndex(kCTFFlagGroup, k);
        if (spawn == nullptr)
            continue;
        // Remembered because the item itself is moved about once it has been dropped; PlaceFlag
        // puts it back here.
        m_FlagSpawnPos[k] = spawn->m_vPosition;
        CTFDeactivate(*spawn);
        spawn->m_bIgnoreLogicLocatorPosAndRot = true;
        ++m_iAltMipoPositionsFound;
    }
    // The mission opens with the flag at place 0; the random choice starts with the first respawn.
    m_pTheFlag = ItemManager::GetItemsFromLocatorGroupByIndex(kCTFFlagGroup, 0);
    if (m_pTheFlag != nullptr) {
        m_pTheFlag->SetCollidableUniqueID(static_cast<uint16_t>(m_pTheFlag->m_uUniqueID & 0xFFFF), kCTFOwnerId);
        m_pTheFlag->SetPosition(m_FlagSpawnPos[0]);
        CTFActivate(*m_pTheFlag);
    }
    // Comes after the switch-off at the top, which would otherwise reach the boxes as well.
    MissionKind::PlaceGadgetBoxes();
    RacerCamera::ms_bUsePredictiveTilt = false;
    // -1 stands for no carrier; other values are racer IDs.
    m_racerWithObject = -1;
}

void CTFPlugin::OnStartHud()
{
    // Once for each racer, as the mission starts the HUD: each arms its own.
    if (Racer* racer = MissionKind::HudStartRacer()) {
        CTFGiveShots(*racer);
        racer->m_bOnGadgetPickupNewOverridesOld = true;
    }
    PointArrows(m_pTheFlag, Hash("Mipo.tga"));
}

void CTFPlugin::SetupHudControllerObjects(int racer)
{
    SetupArrows(racer);
    PointArrows(m_pTheFlag, Hash("Map_head_Mipo.tga"));
}

void CTFPlugin::RequestHUD(int racer)
{
    RequestHudElements(racer, kCTFHudElements);
    if (g_scene_manager.IsSceneCreated(Hash("MAP")))
        RequestHudElement(kCTFMapElement, static_cast<uint32_t>(racer), true);
}

// Entry [v][v] is the arrow that view v has for itself. The target may be null, as it is after
// FlagRespawn finds no spawn place.
void CTFPlugin::PointArrows(CollidableBody* target, uint32_t texture)
{
    for (uint32_t v = 0; v < m_uNumViews && v < kMaxViews; ++v) {
        g_scene_manager.SetNewTexture(m_hudArrows[v][v].m_arrowObjectHash, texture, Hash("HUD"));
        m_hudArrows[v][v].m_pCollidableBody = target;
    }
}

// Works on m_uCurrentActiveBase, so it has to run before a new base is drawn; afterwards the old
// one would stay lit. Calling it with no base lit just hides base 0 or the last one again.
void CTFPlugin::HideLiveBase()
{
    CTFShowGroup(m_nBaseGroupHashes[m_uCurrentActiveBase], false);
    if (Item* base = m_pTheBases[m_uCurrentActiveBase])
        CTFDeactivate(*base);
}

void CTFPlugin::UpdateState()
{
    const float step = GameTime::GetBaseLogicTime().v;
    if (m_DropLockoutTimer > 0.0f) {
        m_DropLockoutTimer -= step;
        // Entered just while the timer is positive, so the launch racer set by FlagDrop is cleared
        // once, in the step where the countdown runs out.
        if (m_DropLockoutTimer <= 0.0f && m_pTheFlag != nullptr)
            m_pTheFlag->SetLaunchRacer(nullptr);
    }
    if (m_TagLockoutTimer > 0.0f)
        m_TagLockoutTimer -= step;
    Mission* mission = Mission::Get();
    for (uint32_t m = 0; mission != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // Read again for each message because an earlier one may have changed the carrier. If two
        // bumps arrive in one step, the first drop clears the focus racer and the second no longer
        // matches.
        Racer* carrier = mission->lpGetFocusRacer();
        const bool fromCarrier = carrier != nullptr && message.lpdataA == carrier;
        switch (message.eMessageType) {
        case RacerToRacerCollision:
            // The lockout started by FlagGet covers bumps alone; a weapon hit below knocks the
            // flag loose even right after a grab.
            if (m_TagLockoutTimer <= 0.0f && message.fdata > kCTFBumpThreshold && fromCarrier) {
                m_bFlagWasDropped = true;
                FlagDrop(*carrier, true);
                CTFSound(&Mission::GetNoise_FlagStolen);
            }
            break;
        case CollectUniversal:
            // Other items send this message too, so the setup hash picks out the flag.
            if (MissionKind::ItemSetupHash(static_cast<const Item*>(message.lpdataB)) == kFlagSetup) {
                if (Racer* racer = Mission::AsRacer(message.lpdataA)) {
                    FlagGet(*racer);
                    // FlagGet turns the racer down while the drop lockout runs, so the capture
                    // sound waits for proof that this racer became the carrier.
                    if (mission->lpGetFocusRacer() == racer)
                        CTFSound(&Mission::GetNoise_FlagCaptured);
                }
            }
            break;
        case RacerToWeaponCollision:
            if (fromCarrier) {
                m_bFlagWasDropped = true;
                FlagDrop(*carrier, true);
                CTFSound(&Mission::GetNoise_FlagStolen);
            }
            break;
        case FlagReturnedToBase:
            m_bFlagWasDropped = false;
            if (fromCarrier) {
                RequestMissionInstruction(100, Hash("FLAG_CAPTURE"), CTFInstructionTime(), carrier->m_uRacerID, true);
                // The bonus comes on top of what was earned so far: 120 points become 620.
                if (MissionRule* rule = MissionKind::RuleOfType(*mission, kScoreType_CaptureTheFlag))
                    rule->SetScore(carrier, rule->fGetScore(carrier) + kDeliveryPoints);
                // Passing false skips the throw and the drop lockout, since FlagRespawn puts the
                // flag at a spawn place right away.
                FlagDrop(*carrier, false);
                FlagRespawn();
                CTFSound(&Mission::GetNoise_FlagDelivered);
                CTFSound(&Mission::GetNoise_FlagRespawned);
            }
            break;
        case RespotOutOfLevel:
            if (fromCarrier)
                FlagRespawn();
            break;
        default: break;
        }
    }
    // Comes after the messages, so a flag knocked loose in this step is already moved and
    // speed-limited in it.
    if (mission != nullptr && mission->lpGetFocusRacer() == nullptr)
        FlagMove();
}

void CTFPlugin::FlagGet(Racer& racer)
{
    Mission* mission = Mission::Get();
    // Returning before anything is changed leaves the flag lying where it is, to be taken once the
    // lockout ends.
    if (m_DropLockoutTimer > 0.0f || mission == nullptr)
        return;
    HideLiveBase();
    // The low two bits give 0 to 3, one per base; the same base may come up twice running.
    m_uCurrentActiveBase = static_cast<uint8_t>(RandGame.getRandMT_uint32_t() & 3);
    CTFShowGroup(m_nBaseGroupHashes[m_uCurrentActiveBase], true);
    if (Item* base = m_pTheBases[m_uCurrentActiveBase])
        base->ChangeUpdateState(Item::kState_Activated, false, false, true);
    // Must happen before the focus racer is overwritten: a flag taken with no drop in between
    // would otherwise leave the former carrier without shots.
    if (Racer* previous = mission->lpGetFocusRacer())
        CTFGiveShots(*previous);
    mission->lpFocusRacer = &racer;
    RacerGadgets::AddGadgetsInfinite(racer, kCTFMine, Mission::ms_fInfiniteRefireRate);
    m_TagLockoutTimer = kTagLockout;
    RequestMissionInstruction(100, Hash("FLAG_GET"), CTFInstructionTime(), racer.m_uRacerID, true);
    if (m_pTheFlag != nullptr)
        CTFDeactivate(*m_pTheFlag);
    m_bFlagWasDropped = false;
    RacerGadgets::OverrideHudGadgetSetup(kCTFCarriedFlag, {kCTFCarriedFlag, 0, Hash("Item_mipo.tga")});
    MissionKind::ShowOverHeadIcon(racer, kCTFCarriedFlag);
    racer.AddGadgets(kCTFCarriedFlag, 0, 0.25f, true);
    m_racerWithObject = static_cast<int>(racer.m_uRacerID);
    for (uint32_t v = 0; v < m_uNumViews && v < kMaxViews; ++v) {
        HudArrow& arrow = m_hudArrows[v][v];
        // Compares view number with racer ID. If racer 1 takes the flag with two views, view 1
        // gets the crown and points at the live base, while view 0 gets the flag's head and points
        // at racer 1.
        const bool carrierView = static_cast<int>(v) == m_racerWithObject;
        g_scene_manager.SetNewTexture(arrow.m_arrowObjectHash, carrierView ? Hash("Crown.tga") : kCTFHeadTexture,
                                      Hash("HUD"));
        CollidableBody* base = m_pTheBases[m_uCurrentActiveBase];
        arrow.m_pCollidableBody = carrierView ? base : &racer;
    }
}

// Shared end of carrying for knocks and deliveries: base hidden, focus racer cleared, shots handed
// back. The throw itself depends on `knockedLoose`.
void CTFPlugin::FlagDrop(Racer& racer, bool knockedLoose)
{
    MissionKind::ShowOverHeadIcon(racer, 0);
    HideLiveBase();
    if (Mission* mission = Mission::Get())
        mission->lpFocusRacer = nullptr;
    CTFGiveShots(racer);
    if (knockedLoose && m_pTheFlag != nullptr) {
        Item& flag = *m_pTheFlag;
        RequestMissionInstruction(100, Hash("FLAG_DROPPED"), CTFInstructionTime(), racer.m_uRacerID, true);
        flag.SetLaunchRacer(&racer);
        flag.m_qRotation = racer.m_qRotation;
        flag.m_bWorldTransformDirty = true;
        // Starts 2 units above the racer, clear of the spot where the racer stands.
        flag.SetPosition(racer.m_vPosition + KoVector3(0.0f, 2.0f, 0.0f));
        CTFActivate(flag);
        // Straight up at the speed limit: 0.4 divided by a step of 1/60 second is 24 units per
        // second, so the first step covers the full 0.4.
        flag.m_vLinearVelocity =
            CTFFinite(KoVector3(0.0f, g_fMaxFlagSpeed, 0.0f) * KoFloatInVec(1.0f / GameTime::ms_fLogicTime.v));
        flag.m_vGroundContactNormal = KoVector3(0.0f, 1.0f, 0.0f);
        // A flag waiting at its spawn place is static, and FlagMove leaves static flags alone, so
        // it must become dynamic to fly and fall. One that is dynamic already skips this.
        if (flag.GetFlag(CollidableBody::kIsStatic)) {
            flag.SetFlag(CollidableBody::kForceToRest, false);
            flag.SetFlag(CollidableBody::kAtRest, false);
            flag.m_fAtRestTime = KoFloatInVec(0.0f);
            flag.SetFlag(CollidableBody::kIsStatic, false);
            flag.SetFlag(CollidableBody::kAutoMove, true);
            flag.SetFlag(CollidableBody::kBackupAutoMove, true);
            ItemManager::SwitchItemToDynamic(&flag);
        }
        m_DropLockoutTimer = kDropLockout;
    }
    m_racerWithObject = -1;
    PointArrows(m_pTheFlag, kCTFHeadTexture);
}

void CTFPlugin::FlagMove()
{
    if (m_pTheFlag == nullptr)
        return;
    Item& flag = *m_pTheFlag;
    if (!flag.GetFlag(CollidableBody::kIsStatic)) {
        // Spin is cancelled in each step, so the ground normal alone decides how the flag tilts.
        flag.m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        flag.RotateToGroundNormal(true);
        const float dt = GameTime::ms_fLogicTime.v;
        const KoVector3 moved = flag.m_vLinearVelocity * KoFloatInVec(dt);
        flag.m_vScaledLinearVelocity = moved;
        const float squared = moved.x * moved.x + moved.y * moved.y + moved.z * moved.z;
        // Tiny moves count as zero length, which can't exceed the limit, so the division below
        // never meets a zero length.
        const float length = squared <= 1e-7f ? 0.0f : std::sqrt(squared);
        // Scales the move down to the limit and back to a velocity. At 30 units per second and
        // 1/60 second the move is 0.5; 0.5 times 0.4 / (0.5 / 60) gives 24, or 0.4 per step.
        if (length > g_fMaxFlagSpeed)
            flag.m_vLinearVelocity = CTFFinite(moved * KoFloatInVec(g_fMaxFlagSpeed / (length * dt)));
        if (flag.m_vPosition.y < kCTFFallOutLevel) {
            FlagRespawn();
            // FlagRespawn may have cleared the pointer, or set it to another item than `flag`, so
            // the code below goes through m_pTheFlag.
            if (m_pTheFlag == nullptr)
                return;
        }
        m_racerWithObject = -1;
        PointArrows(m_pTheFlag, kCTFHeadTexture);
    }
    // Catches a flag that went inactive with nobody carrying it, which would otherwise be gone for
    // good.
    if (!m_pTheFlag->GetFlag(CollidableBody::kActive) && m_racerWithObject == -1)
        FlagRespawn();
}

void CTFPlugin::FlagRespawn()
{
    HideLiveBase();
    if (m_pTheFlag != nullptr)
        CTFDeactivate(*m_pTheFlag);
    // Without a spawn place the flag stays away.
    const uint32_t places = static_cast<uint32_t>(m_iAltMipoPositionsFound) & 0xFFFF;
    if (places == 0) {
        m_pTheFlag = nullptr;
    } else {
        // The remainder keeps the index below the places found: a draw of 7 with five places gives
        // 2. The place just used may be drawn again.
        m_uRandMipoPos = (RandGame.getRandMT_uint32_t() & 0xFFFF) % places;
        PlaceFlag(m_uRandMipoPos);
    }
    m_racerWithObject = -1;
    PointArrows(m_pTheFlag, kCTFHeadTexture);
}

// Each spawn place has its own item, so moving the flag means switching m_pTheFlag to another one.
// FlagRespawn therefore deactivates the old item before it calls this.
void CTFPlugin::PlaceFlag(uint32_t index)
{
    m_pTheFlag = ItemManager::GetItemsFromLocatorGroupByIndex(kCTFFlagGroup, index);
    if (m_pTheFlag == nullptr)
        return;
    m_pTheFlag->SetCollidableUniqueID(static_cast<uint16_t>(m_pTheFlag->m_uUniqueID & 0xFFFF), kCTFOwnerId);
    m_pTheFlag->SetPosition(m_FlagSpawnPos[index < kNumFlagPositions ? index : 0]);
    CTFActivate(*m_pTheFlag);
    m_pTheFlag->StickToTrack();
}
