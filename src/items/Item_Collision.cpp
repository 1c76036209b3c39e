// How an item meets other bodies: its script's say in each contact, the
// reactions it took this step, what it homes on and how the target changes
// of network-safe homing weapons are applied, and its transform handed to
// its render model.
#include "collision/world/EmCollisionObject.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "objects/BKTDynamicObject.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/RaceSwitches.h"

namespace {

// The physics type bits the set-up keeps for the engine's own use.
constexpr uint32_t kPhysTypeMask = 0x9FFFFFFF;
constexpr uint32_t kMoveHomingRacer = 0x1CC87CAA; // "ItemMove_HomingRacer"
// Seconds a homing weapon that lost its target waits before asking again.
constexpr float kRetargetDelay = 0.5f;
// The owner field of an item no racer owns.
constexpr uint16_t kOwnedByNoRacer = 31;

// Clears bits 29 and 30, so a type of 0x60000004 is reported as 0x00000004. The script arguments
// and the reaction flags both take types from here and so see the same bits.
uint32_t ReportedPhysType(const EmCollisionObject* object) { return object->GetPhysObjectType() & kPhysTypeMask; }

uint32_t CollObjectSetupHash(const EmCollisionObject* object)
{
    return object->m_pSetupObj != nullptr ? object->m_pSetupObj->m_uNameHash : 0;
}

// The type tag is tested before the downcast, which is valid only for a body that really is a
// racer. A null body or one of another kind gives null, so a failed lookup can be passed straight
// in.
Racer* RacerOfBody(CollidableBody* body)
{
    return body != nullptr && body->m_eCollidableBodyType == kTypeRacer
               ? static_cast<Racer*>(static_cast<RacerBody*>(body))
               : nullptr;
}

Item* ItemOfBody(CollidableBody* body)
{
    return body != nullptr && body->m_eCollidableBodyType == kTypeItem ? static_cast<Item*>(body) : nullptr;
}

bool OnlineRace() { return RaceHandler::GetGameType() == Item::kGameType_NetworkRace; }

} // namespace

// Asks the item's script about a contact and returns its integer answer. The result is 0 when the
// item has no set-up, the set-up has no behaviour script, the argument array cannot be made or the
// script answers with something other than an integer.
uint32_t Item::CollisionDetected(EmCollisionObject* self, EmCollisionObject* other, const KoVector3&,
                                 const KoVector3&, EmCollisionResult&)
{
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr || setup->m_bNoBehaviourScript)
        return 0;
    if (const Racer* racer = RacerOfBody(other->m_pBody)) {
        // The flag is true when a launched item touches a racer other than its launch racer. With
        // m_pLaunchItem set and no launch racer, it is true for whichever racer is touched.
        const bool launched = m_pLaunchRacer != nullptr || m_pLaunchItem != nullptr;
        ItemManager::CountRacerTouch(launched && m_pLaunchRacer != racer);
    }
    // The script takes its arguments by position: this item, the other body, the other object's
    // type, this item's set-up hash, the other's set-up hash. A change of order or count has to be
    // matched in the scripts.
    VrnScriptVM::VMValue args;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args, 5))
        return 0;
    const VrnScriptVarType body = VM::gCollidableBodyPointerType.type;
    VrnScriptVMArrayTypeHandler::Set(args, 0, PointerValue(static_cast<CollidableBody*>(this), body));
    VrnScriptVMArrayTypeHandler::Set(args, 1, PointerValue(other->m_pBody, body));
    const uint32_t words[3] = {ReportedPhysType(other), CollObjectSetupHash(self), CollObjectSetupHash(other)};
    for (uint32_t i = 0; i < 3; ++i) {
        VrnScriptVM::VMValue word;
        word = static_cast<unsigned int>(words[i]);
        VrnScriptVMArrayTypeHandler::Set(args, 2 + i, word);
    }
    const VrnScriptVM::VMValue answer = CallStandardScriptFunction(kHandleCollision, args);
    return answer.m_type == SCVT_INT || answer.m_type == SCVT_UINT ? answer.m_data.valu : 0;
}

void Item::CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject* other, bool, const KoVector3&,
                                      const KoVector3&, EmCollisionResult&)
{
    // ORed in so that several contacts add up: types 0x4 and 0x10 leave 0x14.
    m_uCollisionReactionsThisFrameFlag |= ReportedPhysType(other);
}

bool Item::HomesOnline() const
{
    const ItemSetup* setup = GetItemSetup();
    return setup != nullptr && setup->m_uMovementTypeHash == kMoveHomingRacer && OnlineRace();
}

// Starts the wait for a change-target event when an online homing weapon's ignored contact was
// with its own target. Leaving early while already waiting keeps the offset of the first such
// contact; the two change-target handlers below end the wait.
void Item::CollisionIgnored(CollidableBody* body)
{
    if (body == nullptr || !HomesOnline() || Get(kHomingWaitForCollision))
        return;
    const CollidableBody* target = nullptr;
    if (m_pTargetRacer != nullptr && body == static_cast<CollidableBody*>(m_pTargetRacer))
        target = body;
    else if (m_pTargetedItem != nullptr && body == m_pTargetedItem)
        target = body;
    if (target == nullptr)
        return;
    Set(kHomingWaitForCollision, true);
    // Runs from the item to the target: an item at (8, 0, 5) and a target at (10, 0, 5) give (2,
    // 0, 0).
    m_waitCollisionPosOffset = target->m_vPosition - m_vPosition;
}

// Has to run while m_pTargetRacer still holds the old target, because the mark is found through
// that pointer. The item's own target pointers are left as they are.
void Item::ClearRacerMarks()
{
    if (m_pTargetRacer != nullptr && m_pTargetRacer->m_pTargetedByItem == this)
        m_pTargetRacer->m_pTargetedByItem = nullptr;
    // Only this item's own mark: another item's lock on the racing-line
    // racer is not ours to remove.
    if (m_pTargetForRacingLine != nullptr && m_pTargetForRacingLine->m_pTargetedByItem == this)
        m_pTargetForRacingLine->m_pTargetedByItem = nullptr;
}

// With stealth the item homes on the racer but leaves it unmarked. A racer already marked by
// another item keeps that mark, so several items can home on one racer while a single one holds
// the mark.
void Item::SetTargetRacer(Racer* target, bool stealth)
{
    ClearRacerMarks();
    m_pTargetRacer = target;
    if (!stealth && target != nullptr && target->m_pTargetedByItem == nullptr)
        RacerGadgets::SetTargetedByItem(*target, this);
}

// Applies a target change sent by event. The id kNone drops the target, an id that finds no racer
// leaves the old target in place, and a racer's id replaces it. The wait for an answer ends in all
// three cases.
void Item::OnReceiveChangeTargetRacerEvent(const CollidableUniqueID& id)
{
    const bool wasWaiting = Get(kHomingWaitForCollision);
    Set(kHomingWaitForCollision, false);
    if (id.collidableUID == CollidableUniqueID::kNone) {
        // The pause applies when the item was waiting and was told it has no target, so wasWaiting
        // must be read before the flag is cleared.
        if (OnlineRace() && wasWaiting)
            m_fNewTargetDelay = kRetargetDelay;
        ClearRacerMarks();
        m_pTargetRacer = nullptr;
        return;
    }
    const RaceManager* race = RaceManager::s_pInstance;
    Racer* racer = race != nullptr ? RacerOfBody(race->FindCollidableBodyFromUniqueID(id)) : nullptr;
    if (racer == nullptr)
        return;
    ClearRacerMarks();
    m_pTargetRacer = racer;
    if (racer->m_pTargetedByItem == nullptr)
        RacerGadgets::SetTargetedByItem(*racer, this);
}

// The item counterpart of the racer handler, with the mark kept on the targeted item. Here kNone
// does not return early: item stays null and the code at the end releases the old target. An id
// that finds no item returns before that and keeps the old target.
void Item::OnReceiveChangeTargetItemEvent(const CollidableUniqueID& id)
{
    const bool wasWaiting = Get(kHomingWaitForCollision);
    Set(kHomingWaitForCollision, false);
    Item* item = nullptr;
    if (id.collidableUID != CollidableUniqueID::kNone) {
        const RaceManager* race = RaceManager::s_pInstance;
        item = race != nullptr ? ItemOfBody(race->FindCollidableBodyFromUniqueID(id)) : nullptr;
        if (item == nullptr)
            return;
    } else if (OnlineRace() && wasWaiting) {
        m_fNewTargetDelay = kRetargetDelay;
    }
    // Released before m_pTargetedItem is overwritten, since the old target is reached through it.
    // If the new target is the same item, the mark is simply taken again below.
    if (m_pTargetedItem != nullptr && m_pTargetedItem->m_pTargetedByItem == this)
        m_pTargetedItem->m_pTargetedByItem = nullptr;
    m_pTargetedItem = item;
    if (item != nullptr && item->m_pTargetedByItem == nullptr)
        item->m_pTargetedByItem = this;
}

void Item::CollisionTransformUpdate(bool)
{
    // Comes before the model test, so an attached item takes its pose even when it has no model.
    if (m_pAttachedToWorldMatrix != nullptr)
        TakeAttachedPose();
    if (m_pDynObjectModel == nullptr)
        return;
    const ItemSetup* setup = GetItemSetup();
    m_pDynObjectModel->m_vScaling = m_vScale * (setup != nullptr ? setup->m_fScaleFactor : KoFloatInVec(1.0f));
    const bool repositioned = GetFlag(kWasRepositionedThisFrame);
    // With logic bones the model gets its position in each call, and the shortcut below for static
    // and resting items does not apply.
    if (RaceSwitches::g_bUseLogicBones) {
        m_pDynObjectModel->UpdatePosition(m_vPosition, m_qRotation, repositioned);
        m_pDynObjectModel->CalcLogicBonesWorldTransforms();
        return;
    }
    // A static or resting item's model already stands in the right place, so it is skipped unless
    // the item was repositioned this frame.
    if (!(GetFlag(kIsStatic) || GetFlag(kAtRest)) || repositioned)
        m_pDynObjectModel->UpdatePosition(m_vPosition, m_qRotation, repositioned);
    if (GetFlag(kIsCollisionAnimated) || repositioned)
        m_pDynObjectModel->ApplyTransforms(KoFloatInVec(1.0f));
}

// Launches a weapon from one of the model's branches, or from the item's own transform when there
// is no model or branch matrix. With sendEvent the launch is only requested and the result is null
// even on success; otherwise the new item, or null, is returned.
Item* Item::LaunchNewWeaponAtBranch(uint32_t ammo, uint32_t branch, Racer* owner, uint32_t target, float speed,
                                    bool sendEvent)
{
    const KoMatrix44* branchMatrix =
        m_pDynObjectModel != nullptr ? GetBranchTransformMatrix(m_pDynObjectModel, branch) : nullptr;
    const KoMatrix44& m = branchMatrix != nullptr ? *branchMatrix : GetWorldTransform();
    // The matrix's axes at unit length; one that degenerates is the world's.
    const auto axis = [](const KoVector3& row, const KoVector3& fallback) {
        // The limit is on the squared length, so an axis shorter than about 0.0003 is replaced.
        // Dividing by such a length would give a useless direction.
        return row.GetLengthSquared().v > 1e-7f ? row.GetNormalised() : fallback;
    };
    const KoVector3 side = axis(m.GetRowX().AsKoVector3(), KoVector3(1.0f, 0.0f, 0.0f));
    const KoVector3 up = axis(m.GetRowY().AsKoVector3(), KoVector3(0.0f, 1.0f, 0.0f));
    const KoVector3 forward = axis(m.GetRowZ().AsKoVector3(), KoVector3(0.0f, 0.0f, 1.0f));
    KoQuaternion rotation;
    rotation.SetTo(KoMatrix33(side, up, forward));
    AmmoLaunchData data;
    RacerGadgets::GetAmmoLaunchDataGeneric(ammo, target, m.GetRowW().AsKoVector3(), forward, up, rotation, speed,
                                           m_pNavTracker, false, data);
    const uint16_t ownerId = owner != nullptr ? static_cast<uint16_t>(owner->m_uRacerID) : kOwnedByNoRacer;
    if (sendEvent) {
        const Determinism::EventType type =
            owner != nullptr ? Determinism::EVENT_RACEROWNEDITEM_ACTIVATE_ITEM : Determinism::EVENT_ITEM_ACTIVATE_ITEM;
        const RaceManager* race = RaceManager::s_pInstance;
        auto* event = static_cast<NetworkItemActivateEvent*>(DeterministicEventFactory().Create(type));
        if (event == nullptr)
            return nullptr;
        event->m_uRacerID = static_cast<uint8_t>(ownerId);
        // Names the launching item by its unique id, because a pointer would mean nothing on
        // another machine.
        event->m_launchItemID = m_collidableUniqueID.collidableUID;
        event->SetLaunchData(data);
        // An event that cannot be sent goes back to the factory here, as nothing else holds it.
        if (race != nullptr && race->GetEventManager() != nullptr)
            race->GetEventManager()->SendEvent(event);
        else
            DeterministicEventFactory().Destroy(event);
        return nullptr;
    }
    Item* launched = RacerGadgets::LaunchWeaponGeneric(
        data, owner != nullptr ? static_cast<CollidableBody*>(owner) : this, 0.0f, true);
    // The id pairs the launch data's counter with the owner's number, 31 when no racer owns the
    // item.
    if (launched != nullptr)
        launched->SetCollidableUniqueID(data.uItemCounter, ownerId);
    return launched;
}
