// The collision-setup and item-setup natives of the SetupManager group.
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/setup/VMSetupManager.h"

namespace VM {

namespace {

// Each item native below goes through this cast and tests the result for null, so a call without a
// usable item setup returns having written nothing.
ItemSetup* ArgItemSetup(const Args* args) { return SetupManager::SafelyCastToItemSetup(ArgSetup(args)); }

// The item setters write one field from argument 1: a flag (non-zero is
// true), a float, or a name hash.
void SetItemFlag(const Args* args, bool ItemSetup::*field)
{
    // The argument is read as a whole word and compared with zero, so 2 is stored as true just as
    // 1 is.
    if (ItemSetup* item = ArgItemSetup(args))
        item->*field = Arg<uint32_t>(args, 1) != 0;
}

void SetItemFloat(const Args* args, float ItemSetup::*field)
{
    if (ItemSetup* item = ArgItemSetup(args))
        item->*field = Arg<float>(args, 1);
}

void SetItemHash(const Args* args, uint32_t ItemSetup::*field)
{
    if (ItemSetup* item = ArgItemSetup(args))
        item->*field = Arg<uint32_t>(args, 1);
}

// A float or a time given as a float, with the flag that says it is set
// (so that zero seconds still counts).
void SetItemTime(const Args* args, float ItemSetup::*time, bool ItemSetup::*has)
{
    // Value and flag are written under one null test, so the flag is not raised without a time
    // stored beside it. Nothing here lowers the flag again: giving a new time replaces the value
    // and leaves the flag true.
    if (ItemSetup* item = ArgItemSetup(args)) {
        item->*time = Arg<float>(args, 1);
        item->*has = true;
    }
}

} // namespace

void SM_CollidableBodySetup_SetAttribute(ScriptVM*, Args* args)
{
    CollidableBodySetup* body = SetupManager::SafelyCastToCollidableBodySetup(ArgSetup(args));
    if (body == nullptr)
        return;
    // Argument 1 is the attribute's name hash and argument 2 its value, whose type depends on the
    // case: PhysBehaveType is read as a word, the others as floats. The labels need Hash at
    // compile time, and two names with the same hash would be refused as duplicate cases. An
    // unknown hash changes nothing.
    switch (Arg<uint32_t>(args, 1)) {
    case Hash("Mass"): body->m_fMass = Arg<float>(args, 2); break;
    case Hash("ScaleFactor"): body->m_fScaleFactor = Arg<float>(args, 2); break;
    case Hash("PhysBehaveType"): body->m_uPhysBehaveType = Arg<uint32_t>(args, 2); break;
    case Hash("DynamicFriction"): body->m_fDynamicFriction = Arg<float>(args, 2); break;
    case Hash("StaticFriction"): body->m_fStaticFriction = Arg<float>(args, 2); break;
    case Hash("Restitution"): body->m_fRestitution = Arg<float>(args, 2); break;
    default: break;
    }
}

void SM_CollidableBodySetup_AddCollObject(ScriptVM*, Args* args)
{
    CollidableBodySetup* body = SetupManager::SafelyCastToCollidableBodySetup(ArgSetup(args));
    // The result is set on both paths, so a script without a valid body gets a handle made from
    // null, not whatever the result held before.
    EmCollisionObjSetup* object = body != nullptr ? body->AddEmCollisionObjSetup(Arg<uint32_t>(args, 1)) : nullptr;
    SetResultHandle(args, object, gEmCollisionObjSetupPointerType);
}

void SM_EmCollisionObjSetup_AddShape(ScriptVM*, Args* args)
{
    auto* object = ArgHandle<EmCollisionObjSetup>(args, 0, gEmCollisionObjSetupPointerType);
    const uint32_t type = Arg<uint32_t>(args, 1);
    EmCollisionShapeSetup* shape = nullptr;
    // The range test has to come before the cast to the enum. Because the type is unsigned, one
    // comparison covers both ends: -1 read as a word is 4294967295 and fails it. A rejected type
    // leaves the shape null, and that null becomes the result.
    if (object != nullptr && type < eNUM_TYPES)
        shape = object->AddEmCollisionShapeSetup(static_cast<eEmCollShapeType>(type));
    SetResultHandle(args, shape, gEmCollisionShapeSetupPointerType);
}

void SM_EmCollisionObjSetup_SetAttribute(ScriptVM*, Args* args)
{
    if (auto* object = ArgHandle<EmCollisionObjSetup>(args, 0, gEmCollisionObjSetupPointerType))
        object->SetAttribute(1, args); // the attribute's name hash is argument 1
}

void SM_EmCollisionShapeSetup_SetAttribute(ScriptVM*, Args* args)
{
    // As with the collision object, the whole argument list is passed on, and the 1 tells the
    // setup where its attribute starts, after the handle in argument 0.
    if (auto* shape = ArgHandle<EmCollisionShapeSetup>(args, 0, gEmCollisionShapeSetupPointerType))
        shape->SetAttribute(1, args);
}

// The member pointer ties each native to a helper of the field's type: passing a float field to
// SetItemHash or SetItemFlag does not compile.
void SM_ItemSetup_SetModelForestNameHash(ScriptVM*, Args* a) { SetItemHash(a, &ItemSetup::m_uModelForestNameHash); }
void SM_ItemSetup_SetModelTreeNameHash(ScriptVM*, Args* a) { SetItemHash(a, &ItemSetup::m_uModelTreeNameHash); }
void SM_ItemSetup_SetUseAnimMixer(ScriptVM*, Args* a) { SetItemFlag(a, &ItemSetup::m_bUseAnimMixer); }
void SM_ItemSetup_SetUseLocatorPosition(ScriptVM*, Args* a) { SetItemFlag(a, &ItemSetup::m_bUseLocatorPos); }
void SM_ItemSetup_SetMovementTypeHash(ScriptVM*, Args* a) { SetItemHash(a, &ItemSetup::m_uMovementTypeHash); }
void SM_ItemSetup_SetFollowGround(ScriptVM*, Args* a) { SetItemFlag(a, &ItemSetup::m_bFollowGround); }
void SM_ItemSetup_SetFollowGroundOffset(ScriptVM*, Args* a) { SetItemFloat(a, &ItemSetup::m_fFollowGroundOffset); }
void SM_ItemSetup_SetAllowFallUnderGravity(ScriptVM*, Args* a)
{
    SetItemFlag(a, &ItemSetup::m_bAllowFallUnderGravity);
}
void SM_ItemSetup_SetRespawnTime(ScriptVM*, Args* a)
{
    SetItemTime(a, &ItemSetup::m_fRespawnTime, &ItemSetup::m_bHasRespawnTime);
}
void SM_ItemSetup_SetLifespanTime(ScriptVM*, Args* a)
{
    SetItemTime(a, &ItemSetup::m_fLifespanTime, &ItemSetup::m_bHasLifespanTime);
}
void SM_ItemSetup_SetUpdateNearestWaypoint(ScriptVM*, Args* a)
{
    SetItemFlag(a, &ItemSetup::m_bUpdateNearestWaypoint);
}
void SM_ItemSetup_SetNoBehaviourScript(ScriptVM*, Args* a)
{
    // Argument 1 is not read here, unlike in the flag setters: the call itself is the switch, and
    // passing 0 still sets the field to true.
    if (ItemSetup* item = ArgItemSetup(a))
        item->m_bNoBehaviourScript = true;
}
void SM_ItemSetup_SetWeaponKilledByCollision(ScriptVM*, Args* a)
{
    SetItemFlag(a, &ItemSetup::m_bWeaponKilledByCollision);
}
void SM_ItemSetup_SetAllowDynamicPoolAutoDeletion(ScriptVM*, Args* a)
{
    SetItemFlag(a, &ItemSetup::m_bAllowDynamicPoolAutoDeletion);
}
void SM_ItemSetup_SetAcceleration(ScriptVM*, Args* a) { SetItemFloat(a, &ItemSetup::m_fAcceleration); }
void SM_ItemSetup_SetMaxSpeedKPH(ScriptVM*, Args* a) { SetItemFloat(a, &ItemSetup::m_fMaxSpeedKPH); }
void SM_ItemSetup_SetHasItemCamera(ScriptVM*, Args* a) { SetItemFlag(a, &ItemSetup::m_bHasItemCamera); }
void SM_ItemSetup_SetAllowRebound(ScriptVM*, Args* a) { SetItemFlag(a, &ItemSetup::m_bAllowRebound); }

} // namespace VM
