/*
 * Builds an item from its set-up, resets its running state, takes it apart, and keeps its links to
 * racers, other items and the racing line consistent. SetupItem finds the profile first, because
 * the homing list, the sounds and the tracker depend on it, and spawns the script before asking it
 * anything. Cleanup either stops the item for a restart, keeping the objects it owns, or frees
 * them for good. Targeting links run both ways, so Untarget and ForgetBackReferences also clear
 * the far end where it still points here.
 */
#include "items/Item.h"

#include <cstdio>

#include "foundation/DebugTTY.h"
#include "engine/animation/KoAnimation.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "items/AnimAudioData_Item.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfileManager.h"
#include "objects/BKTDynamicObject.h"
#include "platform/DebugChannels.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerNetServices.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "resources/setup/SetupManager.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

// Count of the items alive and the bytes they take; the constructor and destructor keep both in
// step. The bytes are sizeof(Item) each, without the model, tracker or sound data an item
// allocates.
uint32_t gItemInstances = 0;
uint32_t gItemMemory = 0;

namespace {

const KoVector3 kWorldUp(0.0f, 1.0f, 0.0f);

// How an item's racing-line tracker searches: the height of the sectors it
// looks in (metres), the most segments a search visits, and how many
// sectors back it starts.
constexpr float kTrackerSearchRange = 40.0f;
constexpr int32_t kTrackerSearchLimit = 16;
constexpr int32_t kTrackerSectorLookBack = -8;

bool IsLocal(const Racer& racer) { return RacerNetServices::Get().IsLocalControl(racer.m_uRacerID); }

// The game set-up the race was chosen with; null when none is registered.
const GameSetup* CurrentGameSetup()
{
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    if (!g_GameSettings.Exists(key))
        return nullptr;
    return SetupManager::FindGameSetup(g_GameSettings.Get(key).get<uint32_t>());
}

} // namespace

// The full reinitialisation reads the launch racer and target pointers before it clears them, so
// they must already be null or valid when the constructor body starts.
Item::Item()
    : CollidableBody(kTypeItem),
      m_fTargetTimeout(10.0f),
      m_vGroundContactNormal(kWorldUp),
      m_uFlagsA(kForcePrepareForRenderThisFrame | kRespawnSynced),
      m_uFlagsB(kMainLaunchWeapon)
{
    ReInitialiseBody();
    ReInitialiseItem(true);
    m_itemRay.m_uPairTypesMask = kTravelRayMask | kDownRayMask;
    m_randNetEvents.SetSeed(0);
    ++gItemInstances;
    gItemMemory += sizeof(Item);
}

Item::~Item()
{
    Cleanup(false);
    --gItemInstances;
    gItemMemory -= sizeof(Item);
}

// Null both when there is no set-up object and when it is of another class, so callers must test
// the result.
const ItemSetup* Item::GetItemSetup() const
{
    return m_pSetupObject != nullptr && m_pSetupObject->IsA(kClass_ItemSetup) ? static_cast<ItemSetup*>(m_pSetupObject)
                                                                               : nullptr;
}

uint32_t Item::GetSetupObjNameHash() const
{
    return m_pSetupObject != nullptr ? m_pSetupObject->m_uUniqueObjectNameHash : 0;
}

// The item ends inactive even when the set-up is missing, in which case SetupItem only prints a
// message and returns.
void Item::Setup(bool)
{
    ItemSetup* setup = SetupManager::SafelyCastToItemSetup(m_pSetupObject);
    SetupCollidableBody(setup, true);
    SetupItem(setup);
    SetIsActive(false);
}

void Item::SetupItem(const ItemSetup* setup)
{
    if (setup == nullptr) {
        DebugTTYPrint(tty::kGame, "Trying to set up a BKTDynamicObject from a Item with no setup data. FAILED\n");
        return;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "Item_DynObj_%u", m_uUniqueID);
    // An override replaces the model forest and the tree name together. The tree name must be
    // settled before SetupItemProfile, which looks the profile up by it.
    const KoRenderForest* forest = m_pModelForestOverride != nullptr ? m_pModelForestOverride : setup->m_pModelForest;
    m_uModelTreeNameHash = m_pModelForestOverride != nullptr ? m_uModelTreeNameOverride : setup->m_uModelTreeNameHash;

    SetupItemProfile();
    if (m_pItemProfile != nullptr && m_pItemProfile->m_bTargetedByRockets)
        ItemManager::AddItemToHomingTargetItemList(this);

    const AnimAudioData* animSounds = m_pItemProfile != nullptr ? m_pItemProfile->m_pAnimAudioData : nullptr;
    // The null tests here and on the model and tracker below let Setup run again after a Cleanup
    // for restart, which keeps these objects; without them the old ones would leak.
    if (animSounds != nullptr && m_pAnimAudioDataItem == nullptr)
        m_pAnimAudioDataItem = new AnimAudioData_Item(*animSounds, this);
    if (m_pDynObjectModel == nullptr && forest != nullptr)
        m_pDynObjectModel = BKTDynamicObject::CreateObject(forest, m_uModelTreeNameHash, name);
    if (m_pDynObjectModel != nullptr) {
        m_pDynObjectModel->SetAnimator(Hash(setup->m_bUseAnimMixer ? "AnimMixer" : "KoInstanceAnimator"));
        m_pDynObjectModel->Disable();
        SetupAllNoTypeCollisionObjects(m_pDynObjectModel);
        FixupBranchCollisionAttachments(m_pDynObjectModel);
        if (animSounds != nullptr && m_pDynObjectModel->GetAnimator() != nullptr)
            m_pDynObjectModel->GetAnimator()->LinkToAudioAnimData(m_pAnimAudioDataItem, animSounds->m_iPositionHash);
    }
    const bool parentSetsSequence = SetupParentLocator();

    if (m_pItemProfile != nullptr && m_pItemProfile->m_bHasNavTracker && m_pNavTracker == nullptr) {
        m_pNavTracker = new NavRacingLineTracker;
        m_pNavTracker->m_fSectorYRange = kTrackerSearchRange;
        m_pNavTracker->m_iSearchLimit = kTrackerSearchLimit;
        m_pNavTracker->m_iSectorLookBack = kTrackerSectorLookBack;
        m_pNavTracker->m_pItem = this;
        m_pNavTracker->m_NavObjectInfo = m_pItemProfile->m_NavObjectInfo;
        const uint32_t attach = m_pItemProfile->m_uiNavTrackerCollisionObjectName;
        // This points at the collision object's own matrix, so the tracker follows that object as
        // it moves, and the pointer is good only as long as the object is. With no name, or no
        // object found, it is left as it was.
        if (EmCollisionObject* o = attach != 0 ? FindEmCollisionObjectByNameHash(attach) : nullptr)
            m_pNavTrackerAttachMatrix = &o->m_mWorldTransform;
    }

    if (!setup->m_bNoBehaviourScript && setup->m_uBehaviourScriptNameHash != 0) {
        SpawnScript(setup->m_uBehaviourScriptNameHash, true);
        CallStandard(kInitialise, nullptr);
    }

    // Else the spawn sequence steps by the length of the item's main
    // animation.
    if (!parentSetsSequence && m_pDynObjectModel != nullptr) {
        VrnScriptVM::VMValue state;
        state = static_cast<unsigned int>(kState_Main);
        const VrnScriptVM::VMValue anim = CallStandard(kGetItemState_AnimNameHash, &state);
        if (anim.m_type != SCVT_NULL)
            if (const KoAnimation* animation = m_pDynObjectModel->GetAnimByHash(anim.m_data.valu)) {
                // Clips run at 60 frames a second, so a 90-frame animation gives a step of 1.5
                // seconds.
                const float step = static_cast<float>(animation->GetNumFrames()) / 60.0f;
                m_fSequenceFrameSpacingTimeSingle = step;
                m_fSequenceFrameSpacingTimeActual = step;
            }
    }
    if (setup->m_uUniqueObjectNameHash == Hash("Gadgets"))
        Set(kHasSequenceData, true);

    if (const GameSetup* game = CurrentGameSetup()) {
        Set(kNeverRespawn, !game->m_bAllowRespawn);
        if (m_pLogicLocator != nullptr) {
            const uint32_t flags = m_pLogicLocator->m_uFlags;
            // Health needs both the locator's flag and a game set-up that applies it; if either
            // says no, the maximum is 0.
            const bool health = (flags & kLocator_UsesHealth) != 0 && game->m_bDoesHealthApply;
            SetUsesHealth(health);
            m_uMaxHealth = health ? m_pLogicLocator->m_uHealth : 0;
            SetHealth(m_uMaxHealth);
        }
    }
    if (m_pLogicLocator != nullptr) {
        const uint32_t flags = m_pLogicLocator->m_uFlags;
        if ((flags & kLocator_Sequenced) != 0) {
            // The multipliers work on the single step found above, so this must come after the
            // parent locator and animation have set it. With a step of 1.5 s, an inter-spawn
            // multiplier of 2 gives 3 s between spawns and a start multiplier of 0.5 gives a start
            // time of 0.75 s.
            const float step = m_fSequenceFrameSpacingTimeSingle;
            m_fSequenceFrameSpacingTimeActual = step * m_pLogicLocator->m_fSequenceInterSpawnMultiplier;
            m_fSequenceStartFrameTime = step * m_pLogicLocator->m_fSequenceStartFrameMultiplier;
            m_fSequenceFrameErrorTime = 0.0f;
            Set(kHasSequenceData, true);
        }
        // The locator can only forbid respawning; without its flag, the choice made from the game
        // set-up stands.
        if ((flags & kLocator_NeverRespawn) != 0)
            Set(kNeverRespawn, true);
    }
    SetupWeaponTrail(*setup);
    Set(kIsDeterministic, false);
}

void Item::SetupItemProfile()
{
    const RaceManager* race = RaceManager::s_pInstance;
    // The sheet is the track name's hash, or 0 when there is no race, no circuit or an empty name.
    const uint32_t sheet = race != nullptr && race->GetCircuit() != nullptr && race->GetTrackName()[0] != '\0'
                               ? Hash(race->GetTrackName())
                               : 0;
    // The search goes from the model tree's name to the set-up object's name and last to the
    // "Empty" profile. The flag below is set before the fallbacks, so it records only a match by
    // tree name. The profile can still be null after all three, which is why SetupItem tests it.
    m_pItemProfile = ItemProfileManager::FindProfile(m_uModelTreeNameHash, sheet);
    Set(kItemProfileFromTreeNameHash, m_pItemProfile != nullptr);
    if (m_pItemProfile == nullptr)
        m_pItemProfile = ItemProfileManager::FindProfile(GetSetupObjNameHash(), sheet);
    if (m_pItemProfile == nullptr)
        m_pItemProfile = ItemProfileManager::FindProfile("Empty", 0);
    if (m_pItemProfile == nullptr) {
        const char* const kStars = "***************************************************\n";
        DebugTTYPrint(tty::kGame, "%s%s**** EMPTY COLUMN MISSING FROM ITEMPROFILE.XLS ****\n%s%s", kStars, kStars,
                      kStars, kStars);
    }
}

// Returns the running state to its defaults. Only a full reset also drops the launcher, the
// launching item and the targeting links; otherwise these survive.
void Item::ReInitialiseItem(bool full)
{
    Set(kTriggered, false);
    Set(kForcePrepareForRenderThisFrame, true);
    m_fSpeed = KoFloatInVec(0.0f);
    m_fMaxSpeed = KoFloatInVec(1.0f);
    if (full) {
        SetLaunchRacer(nullptr);
        m_pLaunchItem = nullptr;
        m_pTargetForRacingLine = nullptr;
        Untarget();
        m_pTargetedByItem = nullptr;
        Set(kFiredBackDownTrack, false);
        Set(kLaunchedBackwards, false);
        Set(kMainLaunchWeapon, true);
    }
    Set(kAttachedItemRotateYInLogic, false);
    Set(kFollowingValidParentLocatorInstance, false);
    m_fHomingDistanceToCheck = 20.0f;
    m_fAttachedItemRotateY_PerFrame = KoFloatInVec(0.0f);
    m_fAttachedItemRotateY_Total = KoFloatInVec(0.0f);
    m_vTargetPos = KoVector3(0.0f, 0.0f, 0.0f);
    m_qRotationToTargetStart = KoQuaternionConstants::IDENTITY();
    m_qRotationToTargetEnd = KoQuaternionConstants::IDENTITY();
    m_fTurnTimer = KoFloatInVec(2.0f);
    m_fTurnStartTimer = KoFloatInVec(2.0f);
    m_fTurnAngleTotal = 0.0f;
    // The old placement starts equal to the current one, so a difference taken between them is
    // zero at first.
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
    m_fTimeScale = 0.0f;
    m_fOffsetRadius = 0.0f;
    m_uTriggerFlags = 0;
    SetReverseGravityDirection(kWorldUp, true);
    Set(kRespawnSynced, true);
    Set(kLifeSpanCountActive, true);
    for (const FlagA flag : {kNoRespawnUntilActivate, kInRespawnCountdown, kForceLifeSpanCount,
                             kUseExtraLongGroundCheckRay, kPutOnGroundThisFrame, kAllowResetRotVelThisFrame,
                             kTrackWidthReturnToCentre})
        Set(flag, false);
    Set(kHomingWaitForCollision, false);
    m_fCurrentSpawnTime = 0.0f;
    m_fDeactivationTime = KoFloatInVec(0.0f);
    m_fLifeSpanRemaining = 0.0f;
    m_fExpireAnimTimeLength = 0.0f;
    m_fTimeOffTrack = 0.0f;
    const ItemSetup* setup = GetItemSetup();
    m_fFollowGroundOffset = KoFloatInVec(setup != nullptr ? setup->m_fFollowGroundOffset : 0.0f);
    // The test avoids a remainder by zero. The start is brought below the wait, so a start of 6
    // with a wait of 4 becomes 2.
    if (m_iForceToGroundDelayWait > 0)
        m_iForceToGroundDelayStart %= m_iForceToGroundDelayWait;
    m_vGroundContactNormal = kWorldUp;
    m_iCurrentTargetPoint = 0;
    m_fTrackWidth = 0.5f;
    m_pCurrentJumpMarker = nullptr;
    m_uHealth = 0;
    m_fTargetTimeout = KoFloatInVec(10.0f);
    m_uChangeTargetCount = 0;
    m_bfActiveNoiseArray = 0;
    m_bfActiveNoisePlayed = 0;
}

// With `restart` the item lets go of its racer, target, sounds and body state but keeps its model,
// tracker and sound data for the next Setup. Without it, everything the item owns is freed and
// other objects' pointers to it are cleared.
void Item::Cleanup(bool restart)
{
    // The circuit's showtime pick-up gets its own gadgets back while its
    // script still runs, and the circuit never keeps a pointer to it (not
    // even with the track events since switched off).
    Circuit* circuit = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetCircuit() : nullptr;
    if (circuit != nullptr && circuit->m_pShowtimeGadgetPickup == this) {
        circuit->ResetShowtimeGadgetPickup();
        circuit->m_pShowtimeGadgetPickup = nullptr;
    }
    const ItemSetup* setup = GetItemSetup();
    if (setup != nullptr && setup->m_uBehaviourScriptNameHash != 0) {
        // The script must get its clean-up call before it is killed, since it cannot answer
        // afterwards.
        CallStandard(kCleanup, nullptr);
        KillScript(setup->m_uBehaviourScriptNameHash);
    }
    // An item that goes for good only leaves its racer (ForgetBackReferences):
    // the manager's lists must not take it back.
    if (restart)
        DetachFromRacer(false);
    Untarget();
    // The container is forgotten only when the manager reports it released.
    if (ItemManager::ReleaseAudioResource(m_pAIC, this))
        m_pAIC = nullptr;
    CleanUpCollidableBody(restart);
    // The ray joins the race's world again at its next cast.
    m_itemRay.RemoveFromSweepAndPrune();
    if (restart)
        return;
    // Links go first, while the item is still whole, so that no racer, item or manager list
    // reached here keeps a pointer to it.
    ForgetBackReferences();
    ClearAllScripts();
    DestroyParentLocator();
    // The model's animator was linked to m_pAnimAudioDataItem in SetupItem, so the model is
    // deleted before that data.
    delete m_pDynObjectModel;
    m_pDynObjectModel = nullptr;
    delete m_pNavTracker;
    m_pNavTracker = nullptr;
    delete m_pAnimAudioDataItem;
    m_pAnimAudioDataItem = nullptr;
    // With this null, GetPosFromNavTrackerMatrix falls back on the item's own position.
    m_pNavTrackerAttachMatrix = nullptr;
    m_pLogicLocator = nullptr;
}

// Clears both ends of the link. The target's back pointer is cleared only if it still names this
// item, because another item may have taken the target since.
void Item::Untarget()
{
    if (m_pTargetRacer != nullptr && m_pTargetRacer->m_pTargetedByItem == this)
        m_pTargetRacer->m_pTargetedByItem = nullptr;
    m_pTargetRacer = nullptr;
    if (m_pTargetedItem != nullptr && m_pTargetedItem->m_pTargetedByItem == this)
        m_pTargetedItem->m_pTargetedByItem = nullptr;
    m_pTargetedItem = nullptr;
}

// Clears the pointers that the targeting item and the launch racer hold to this item, each only if
// it still points here, then takes the item off the manager's lists. It must run while
// m_pLaunchRacer is still set, as the manual rocket is found through it.
void Item::ForgetBackReferences()
{
    Untarget();
    if (m_pTargetedByItem != nullptr && m_pTargetedByItem->m_pTargetedItem == this)
        m_pTargetedByItem->m_pTargetedItem = nullptr;
    m_pTargetedByItem = nullptr;
    if (m_pLaunchRacer != nullptr && m_pLaunchRacer->m_pManualRocketItem == this)
        m_pLaunchRacer->m_pManualRocketItem = nullptr;
    SetLaunchRacer(nullptr);
    m_pLaunchItem = nullptr;
    if (LeaveRacer(false))
        ItemManager::RemoveFromList(this, GetFlag(kIsStatic));
    ItemManager::ForgetItem(this);
}

// Keeps the manager's per-racer arrays in step: an item is listed under its launcher only when
// that racer is not locally controlled. The old entry goes before the pointer is overwritten, so
// setting the same remote racer again does not list the item twice.
void Item::SetLaunchRacer(Racer* racer)
{
    if (m_pLaunchRacer != nullptr && !IsLocal(*m_pLaunchRacer))
        ItemManager::RemoveItemFromNetRacerArray(this, m_pLaunchRacer);
    m_pLaunchRacer = racer;
    // With no launcher the two net control flags below keep their values.
    if (racer == nullptr)
        return;
    if (!IsLocal(*racer))
        ItemManager::AddItemToNetRacerArray(this, racer);
    SetFlag(kLogicUnderNetControl, false);
    SetFlag(kCollisionUnderNetControl, false);
}

void Item::SetPosition(const KoVector3& position)
{
    m_vPosition = position;
    m_bWorldTransformDirty = true;
    if (GetFlag(kIsStatic))
        SetFlag(kWasRepositionedThisFrame, true);
    RefreshNearestWaypoint(false);
    // Requests one tracker update from the attach matrix even when the item does not normally
    // follow it; UpdateTracker clears the request.
    Set(kUpdateNavTrackerPosThisFrame, true);
}

// The attach matrix is used only when the tracker and matrix both exist and either the lasting
// flag or the one-frame flag asks for it; otherwise the item's own position serves.
KoVector3 Item::GetPosFromNavTrackerMatrix() const
{
    if (m_pNavTracker != nullptr && m_pNavTrackerAttachMatrix != nullptr &&
        (Get(kUpdateNavTrackerPosition) || Get(kUpdateNavTrackerPosThisFrame)))
        return m_pNavTrackerAttachMatrix->GetRowW().AsKoVector3();
    return m_vPosition;
}

// `always` overrides the set-up's choice but not the need for navigation data; without that data
// the last waypoint stays.
void Item::RefreshNearestWaypoint(bool always)
{
    const ItemSetup* setup = GetItemSetup();
    const Viff::NavData::Navigation* navigation = Viff::NavData::Navigation::s_pNavigation;
    if (navigation != nullptr && (always || (setup != nullptr && setup->m_bUpdateNearestWaypoint)))
        m_pNearestWaypoint = navigation->FindClosestWaypoint(m_vPosition);
}

void Item::UpdateTracker()
{
    if (m_pNavTracker != nullptr)
        m_pNavTracker->UpdatePosition(GetPosFromNavTrackerMatrix());
    // Cleared only after the update, because GetPosFromNavTrackerMatrix reads this flag to choose
    // its source. It is cleared without a tracker too, so no stale request is left.
    Set(kUpdateNavTrackerPosThisFrame, false);
}
