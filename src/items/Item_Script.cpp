// The item's script vocabulary: scripts ask an item questions (GetInfo)
// and make it act (PerformAction) by a 32-bit hash compiled into them, so
// the values never change. Each table is kept in hash order, each hash
// once, and found through a hashed index; a hash it does not hold answers
// integer 0. Word 0 of the arguments is the item, word 1 the hash, the
// function's own arguments follow. An argument past the count reads its
// default, and one of the wrong type reads as its default or as no body:
// nothing is taken for what it is not.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/world/EmCollisionObject.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/HashRowIndex.h"
#include "foundation/maths/KoMatrix44.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfile.h"
#include "objects/BKTDynamicObject.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

using Args = VrnScriptVM_IndexFunctionArgs;
using Value = VrnScriptVM::VMValue;

constexpr uint32_t kNoneHash = 0xD3F77803;           // "None"
constexpr uint32_t kNoIdSetup = 0xE8C0A2EA;          // launched items of this set-up keep their own number
constexpr float kUnboundedRange = 3.4e37f;
constexpr float kSamePlaceSq = 1e-7f;

// --- arguments -------------------------------------------------------------------------

bool IsWord(VrnScriptVarType type) { return type == SCVT_INT || type == SCVT_UINT || type == SCVT_FUNCPTR; }

uint32_t Word(const Args* a, int i, uint32_t fallback = 0)
{
    return VM::HasArg(a, i) && IsWord(VM::ArgType(a, i)) ? a->pArgValues[i].valu : fallback;
}

bool Flag(const Args* a, int i) { return Word(a, i) != 0; }

float Real(const Args* a, int i, float fallback = 0.0f)
{
    if (!VM::HasArg(a, i))
        return fallback;
    switch (VM::ArgType(a, i)) {
    case SCVT_FLOAT:
        return a->pArgValues[i].valf;
    case SCVT_INT:
        return static_cast<float>(a->pArgValues[i].vali);
    case SCVT_UINT:
        return static_cast<float>(a->pArgValues[i].valu);
    default:
        return fallback;
    }
}

// The body a body, racer or item handle names; null for null, a missing
// argument or a handle of any other type.
CollidableBody* BodyArg(const Args* a, int i)
{
    if (!VM::HasArg(a, i))
        return nullptr;
    void* object =
        VM::ArgObject(a, i, {&VM::gCollidableBodyPointerType, &VM::gRacerPointerType, &VM::gItemPointerType});
    if (object == nullptr)
        return nullptr;
    const VrnScriptVarType type = VM::ArgType(a, i);
    if (type == VM::gRacerPointerType.type)
        return static_cast<Racer*>(object);
    if (type == VM::gItemPointerType.type)
        return static_cast<Item*>(object);
    return static_cast<CollidableBody*>(object);
}

Racer* RacerArg(const Args* a, int i)
{
    CollidableBody* body = BodyArg(a, i);
    return body != nullptr && body->m_eCollidableBodyType == kTypeRacer
               ? static_cast<Racer*>(static_cast<RacerBody*>(body))
               : nullptr;
}

Item* ItemArg(const Args* a, int i)
{
    CollidableBody* body = BodyArg(a, i);
    return body != nullptr && body->m_eCollidableBodyType == kTypeItem ? static_cast<Item*>(body) : nullptr;
}

// --- results -----------------------------------------------------------------------------

Value Int(int32_t i)
{
    Value v;
    v = i;
    return v;
}
Value Bool(bool b) { return Int(b ? 1 : 0); }
Value Uint(uint32_t u)
{
    Value v;
    v = static_cast<unsigned int>(u);
    return v;
}
Value Float(float f)
{
    Value v;
    v = f;
    return v;
}
Value Ref(CollidableBody* body)
{
    return body != nullptr ? ScriptObject::PointerValue(body, VM::gCollidableBodyPointerType.type) : Value();
}

// --- shared steps --------------------------------------------------------------------------

CollidableBody* BodyOfLauncher(const Item& item) { return item.m_pLaunchRacer; }

bool ProfileFlag(const Item& item, bool ItemProfile::*flag)
{
    return item.m_pItemProfile != nullptr && item.m_pItemProfile->*flag;
}

float TargetDistanceSq(const Item& item)
{
    if (item.m_pTargetRacer == nullptr)
        return -1.0f;
    const KoVector3 d = item.m_pTargetRacer->m_vPosition - item.m_vPosition;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The racer nearest the item along the track within `range`, which comes
// back as its distance; null when none is, or when the item has no place
// on the track: a racing-line tracker gives it one, else its nearest
// waypoint (found once and kept). `notOwn` leaves out the item's launch
// racer.
Racer* NearestRacerAlongTrack(Item& item, bool notOwn, float& range)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return nullptr;
    float trackDist = 0.0f;
    const Viff::NavData::NavRacingLine* line = nullptr;
    if (item.m_pNavTracker != nullptr) {
        trackDist = item.m_pNavTracker->GetTrackDist();
        line = item.m_pNavTracker->GetBestValidRacingLine();
    } else {
        const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
        if (item.m_pNearestWaypoint == nullptr && nav != nullptr)
            item.m_pNearestWaypoint = nav->FindClosestWaypoint(item.m_vPosition);
        if (item.m_pNearestWaypoint == nullptr)
            return nullptr;
        trackDist = item.m_pNearestWaypoint->m_fTrackDist;
    }
    return race->GetNearestRacerTrackDist(trackDist, line, notOwn ? item.m_pLaunchRacer : nullptr, 0, range, notOwn,
                                          notOwn ? &item : nullptr, false, nullptr, nullptr);
}

// Locator numbers past this name no arch (the mission knows how many it has).
constexpr uint32_t kMaxPuzzleArch = 0xFFFF;

// What a puzzle arch is worth: the value the race's puzzle offers at the
// arch its locator numbers (1 up); that number itself where none is offered.
int32_t PuzzleArchValue(const Item& item)
{
    const uint32_t number = item.m_pLogicLocator != nullptr ? item.m_pLogicLocator->m_uSubDataHash : 0;
    int value = 0;
    if (number >= 1 && number <= kMaxPuzzleArch &&
        RaceHandler::GetRaceMission().GetPuzzleArchValue(static_cast<int>(number) - 1, value))
        return value;
    return static_cast<int32_t>(number);
}

// Health is kept only where missions and the viewer use it.
bool HealthGameType()
{
    const uint32_t type = RaceHandler::GetGameType();
    return type == kGameType_Mission || type == Item::kGameType_Viewer;
}

// The transform of the item model's branch; null without a model or branch.
const KoMatrix44* ModelBranch(const Item& item, uint32_t branch)
{
    return item.m_pDynObjectModel != nullptr ? CollidableBody::GetBranchTransformMatrix(item.m_pDynObjectModel, branch)
                                             : nullptr;
}

// The model branch's transform, else the item's own.
const KoMatrix44& LaunchMatrix(Item& item, uint32_t branch)
{
    const KoMatrix44* m = ModelBranch(item, branch);
    return m != nullptr ? *m : item.GetWorldTransform();
}

// An animation from the script: a2 animation, a3 speed, a4 blend, a5 loops
// (unless `loops` fixes them), a6 start frame. A sequenced item starts
// where its sequence slot has got to.
int32_t PlayAnimation(Item& item, const Args* a, const uint32_t* loops)
{
    if (item.m_pDynObjectModel == nullptr)
        return 0;
    const float start = item.m_fSequenceFrameErrorTime != 0.0f ? 60.0f * item.m_fSequenceFrameErrorTime : Real(a, 6);
    return item.m_pDynObjectModel->PlayAnimation(Word(a, 2), Real(a, 3, 1.0f), Real(a, 4),
                                                 loops != nullptr ? *loops : Word(a, 5), start)
               ? 1
               : 0;
}

void MakeStatic(Item& item)
{
    item.SetFlag(CollidableBody::kAtRest, true);
    item.SetFlag(CollidableBody::kIsStatic, true);
    item.SetFlag(CollidableBody::kAutoMove, false);
    item.SetFlag(CollidableBody::kBackupAutoMove, false);
    ItemManager::SwitchItemToStatic(&item);
}

void MakeDynamic(Item& item)
{
    item.SetFlag(CollidableBody::kAtRest, false);
    item.SetFlag(CollidableBody::kForceToRest, false);
    item.SetFlag(CollidableBody::kIsStatic, false);
    ItemManager::SwitchItemToDynamic(&item);
}

// --- GetInfo ---------------------------------------------------------------------------------

struct InfoRow {
    uint32_t hash;
    Value (*answer)(Item& item, const Args* a);
};

constexpr InfoRow kInfo[] = {
    {0x0A6322B5, [](Item& i, const Args*) { return Uint(i.m_collidableUniqueID.collidableUID); }},
    {0x178A6E16, [](Item& i, const Args*) { return Bool(i.Get(Item::kLaunchedBackwards)); }},
    {0x1CC7C78C,
     [](Item& i, const Args*) { return Uint(i.m_pLogicLocator != nullptr ? i.m_pLogicLocator->m_uSubDataHash : kNoneHash); }},
    {0x1E7ED1C0, [](Item& i, const Args*) { return Bool(!i.Get(Item::kLaunchedBackwards)); }},
    {0x2FF8DD43, [](Item& i, const Args*) { return Ref(i.m_pLaunchItem); }},
    {0x3B7DAFC1,
     [](Item& i, const Args*) { return Bool(i.GetItemSetup() != nullptr && i.GetItemSetup()->m_bWeaponKilledByCollision); }},
    {0x436E65FB,
     [](Item& i, const Args* a) {
         float range = kUnboundedRange;
         return Float(NearestRacerAlongTrack(i, Flag(a, 2), range) != nullptr ? range : -1.0f);
     }},
    {0x45B32469, [](Item& i, const Args*) { return Float(i.m_fSequenceFrameErrorTime); }},
    {0x46E9B6D1, [](Item& i, const Args*) { return Uint(i.GetSetupObjNameHash()); }},
    {0x4779742E, [](Item& i, const Args*) { return Uint(i.m_uUniqueID); }},
    {0x4CFCFF0D, [](Item& i, const Args*) { return Bool(ProfileFlag(i, &ItemProfile::m_bDestroysShields)); }},
    {0x50074D4E, [](Item& i, const Args*) { return Bool(i.IsParentLocatorAnimating()); }},
    {0x5828BFD0,
     [](Item& i, const Args*) {
         const float d = TargetDistanceSq(i);
         return Float(d < 0.0f ? d : std::sqrt(d));
     }},
    {0x713CA35D,
     [](Item& i, const Args* a) {
         const CollidableBody* body = BodyArg(a, 2);
         return Bool(body != nullptr && (body == BodyOfLauncher(i) || body == i.m_pLaunchItem));
     }},
    {0x7EDB72A1, [](Item& i, const Args*) { return Ref(BodyOfLauncher(i)); }},
    {0x89EA9371, [](Item& i, const Args*) { return Int(PuzzleArchValue(i)); }},
    {0x8BBB8DDF,
     [](Item& i, const Args* a) {
         const KoAnimation* anim =
             i.m_pDynObjectModel != nullptr ? i.m_pDynObjectModel->GetAnimByHash(Word(a, 2)) : nullptr;
         return Int(anim != nullptr ? anim->GetNumFrames() : 0);
     }},
    {0x975058ED, [](Item& i, const Args*) { return Bool(i.m_pDynObjectModel != nullptr && i.m_pDynObjectModel->IsAnimating()); }},
    {0x99AA86B5, [](Item& i, const Args*) { return Bool(i.GetFlag(CollidableBody::kUsesHealth)); }},
    {0xA074539B, [](Item& i, const Args*) { return Bool(ProfileFlag(i, &ItemProfile::m_bDestroysWeapons)); }},
    {0xA0F8085D,
     [](Item& i, const Args* a) { return Bool(i.GetEmCollisionActiveFlagPerRacer(Word(a, 2), Word(a, 3))); }},
    {0xA36270A8,
     [](Item& i, const Args* a) {
         float range = Real(a, 2);
         return Ref(NearestRacerAlongTrack(i, Flag(a, 3), range));
     }},
    {0xA41CF9C8, [](Item&, const Args*) { return Int(1); }},
    {0xA9AB6C62,
     [](Item& i, const Args*) { return Float(i.GetItemSetup() != nullptr ? i.GetItemSetup()->m_fMass.v : 0.0f); }},
    {0xA9F41EFF, [](Item& i, const Args* a) { return Bool(i.FindEmCollisionObjectByNameHash(Word(a, 2)) != nullptr); }},
    {0xAA89B0AD,
     [](Item& i, const Args*) {
         const bool animating = i.m_pDynObjectModel != nullptr && i.m_pDynObjectModel->IsAnimating();
         return Float(animating ? i.m_pDynObjectModel->GetAnimFrame() : 0.0f);
     }},
    {0xABF6036F,
     [](Item& i, const Args* a) {
         return Bool(i.m_pDynObjectModel != nullptr && i.m_pDynObjectModel->GetAnimByHash(Word(a, 2)) != nullptr);
     }},
    {0xB3249E63, [](Item& i, const Args*) { return Uint(i.m_uHealth); }},
    {0xB6203824, [](Item& i, const Args*) { return Uint(i.m_uMaxHealth); }},
    {0xB8EDAFDE, [](Item& i, const Args*) { return Uint(i.m_uModelTreeNameHash); }},
    // The item itself: a body reference always names a body.
    {0xC16787E8, [](Item& i, const Args*) { return Ref(&i); }},
    {0xCBE0464D, [](Item& i, const Args*) { return Bool(ProfileFlag(i, &ItemProfile::m_bTakesDamageFromShields)); }},
    {0xDFCF2D96, [](Item& i, const Args*) { return Float(TargetDistanceSq(i)); }},
    {0xE45F7D4F, [](Item& i, const Args*) { return Ref(i.m_pTargetRacer); }},
    {0xEB9A87DD, [](Item& i, const Args*) { return Bool(ProfileFlag(i, &ItemProfile::m_bTakesDamageFromWeapons)); }},
};

// --- PerformAction -----------------------------------------------------------------------------

struct ActionRow {
    uint32_t hash;
    int32_t (*act)(Item& item, const Args* a);
};

constexpr uint32_t kEndlessLoops = 0x7FFFFFFF;
constexpr uint32_t kNoLoops = 0;

template <CollidableBody::Flag F>
int32_t SetBodyFlag(Item& i, const Args* a)
{
    i.SetFlag(F, Flag(a, 2));
    return 1;
}

template <Item::FlagA F>
int32_t SetItemFlag(Item& i, const Args* a)
{
    i.Set(F, Flag(a, 2));
    return 1;
}

int32_t Nothing(Item&, const Args*) { return 1; }

int32_t ActivateItem(Item& i, const Args*)
{
    i.ChangeUpdateState(Item::kState_Activated, false, false, true);
    return 1;
}

// Health is the called-on body's, kept only in missions and the viewer.
template <void (*Change)(Item&, const Args*)>
int32_t HealthAction(Item& i, const Args* a)
{
    if (HealthGameType())
        Change(i, a);
    return 1;
}

void LoseHealth(Item& i, const Args*)
{
    if (i.GetFlag(CollidableBody::kUsesHealth) && i.m_uHealth > 0)
        i.SetHealth(i.m_uHealth - 1);
}
void SetHealthTo(Item& i, const Args* a) { i.SetHealth(Word(a, 2)); }
void SetUsesHealthTo(Item& i, const Args* a) { i.SetUsesHealth(Flag(a, 2)); }
// Back to the locator's full health.
void RefillHealth(Item& i, const Args*)
{
    if (i.GetFlag(CollidableBody::kUsesHealth) && i.m_pLogicLocator != nullptr) {
        i.m_uMaxHealth = i.m_pLogicLocator->m_uHealth;
        i.SetHealth(i.m_uMaxHealth);
    }
}

// A body argument as the missions read their messages' data: a racer or an
// item as itself, any other body as a body.
void* MissionDatum(const Args* a, int i)
{
    if (Racer* racer = RacerArg(a, i))
        return racer;
    if (Item* item = ItemArg(a, i))
        return item;
    return BodyArg(a, i);
}

void PostMissionMessage(uint32_t type, void* first, void* second, float value)
{
    MissionMessage message{type, first, second, value};
    RaceHandler::GetRaceMission().bPostMissionMsg(&message);
}

// A hit that counts in the missions that score hits: a2 the score, a3 the
// script's score type, a4 what was hit.
int32_t PostHitToMission(Item& i, const Args* a)
{
    const uint32_t type = Word(a, 3);
    if (type == kScoreType_RevengeControl || type == kScoreType_HitItems || type == kScoreType_BossBattle)
        PostMissionMessage(HitUniversal, &i, MissionDatum(a, 4), Real(a, 2));
    return 1;
}

// Any mission message from this item: a2 the value, a3 the message type, a4
// the other party (a gate's racer, a goal's ball).
int32_t PostToMission(Item& i, const Args* a)
{
    PostMissionMessage(Word(a, 3), &i, MissionDatum(a, 4), Real(a, 2));
    return 1;
}

// The gate-run message a trigger posts, chosen by its locator's sub-data;
// 0 and values past the table post nothing.
constexpr uint32_t kNoGateMessage = 0xFFFFFFFFu;
constexpr uint32_t kGateMessages[] = {
    kNoGateMessage,                 // 0
    DriveRedGatesEnd,               // 1
    DriveGreenGatesBegin,           // 2
    DriveGreenGatesEnd,             // 3
    DriveBlueGatesBegin,            // 4
    DriveBlueGatesEnd,              // 5
    OrderedGatesBegin,              // 6
    OrderedGatesEnd,                // 7
    ArenaOrderedGates,              // 8
    NormalScoringGates,             // 9
    DriveRedGatesBegin,             // 10
    PlayerOnlyMissionOver,          // 11
    DriveRandomColouredGatesBegin,  // 12
    DriveYellowGatesBegin,          // 13
    DriveYellowGatesEnd,            // 14
};

// a2 the racer that drove through; an ordered run's start also names itself.
int32_t PostGateMessage(Item& i, const Args* a)
{
    if (i.m_pLogicLocator == nullptr || i.m_pLogicLocator->m_uSubDataHash >= std::size(kGateMessages))
        return 1;
    const uint32_t type = kGateMessages[i.m_pLogicLocator->m_uSubDataHash];
    if (type != kNoGateMessage)
        PostMissionMessage(type, MissionDatum(a, 2), type == OrderedGatesBegin ? &i : nullptr, 0.0f);
    return 1;
}

// Pushes this item away from an explosion item: a2 the explosion, a3 its
// radius, a4 its force.
int32_t ExplosionPush(Item& i, const Args* a)
{
    const Item* explosion = ItemArg(a, 2);
    if (explosion == nullptr)
        return 1;
    const KoVector3 d = i.m_vPosition - explosion->m_vPosition;
    const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (distSq <= kSamePlaceSq)
        return 1;
    const float dist = std::sqrt(distSq);
    const float radius = Real(a, 3);
    const float fallOff = radius > 0.0f ? std::max(0.0f, 1.0f - dist / radius) : 0.0f;
    const ItemSetup* setup = i.GetItemSetup();
    const float mass = setup != nullptr ? setup->m_fMass.v : 0.0f;
    float change = fallOff * Real(a, 4) / mass * GameTime::ms_fLogicTime.v;
    // A massless set-up would give an infinite push: none instead.
    if (!std::isfinite(change))
        change = 0.0f;
    i.m_vLinearVelocity += d * (change / dist);
    MessageManager::Send(MSG_HIT_SUCCESS, i.m_pLaunchRacer, explosion->m_pLaunchRacer, 0, 1);
    return 1;
}

// Pulls this item towards a twister item (a2).
int32_t TwisterPull(Item& i, const Args* a)
{
    Item* twister = ItemArg(a, 2);
    if (twister == nullptr)
        return 1;
    const KoVector3 d = twister->m_vPosition - i.m_vPosition;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat <= 0.0f)
        return 1;
    twister->m_vScaledLinearVelocity = twister->m_vLinearVelocity * GameTime::ms_fLogicTime.v;
    const KoVector3 impulse =
        KoVector3(d.x / flat, 0.25f, d.z / flat) * 5.0f + twister->m_vScaledLinearVelocity;
    i.ApplyBodyWorldImpulse(impulse, KoVector3(2.5f, 2.5f, 2.5f), 0);
    return 1;
}

// Pushes this item and body a2 apart, along the ground.
int32_t PushApart(Item& i, const Args* a)
{
    CollidableBody* other = BodyArg(a, 2);
    if (other == nullptr)
        return 1;
    const KoVector3 d = other->m_vPosition - i.m_vPosition;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len <= 0.0f)
        return 1;
    const KoVector4& up = i.GetWorldTransform().GetRowY();
    const KoVector3 v((d.x / len) * (1.0f - up.x), (d.y / len) * (1.0f - up.y), (d.z / len) * (1.0f - up.z));
    i.ApplyBodyWorldImpulse(v * -5.0f, KoVector3(0.0f, 1.0f, 0.0f), 0);
    other->ApplyBodyWorldImpulse(v * 5.0f, KoVector3(0.0f, 1.0f, 0.0f), 0);
    return 1;
}

// Launches a new item of set-up a3 from branch a4 of this item's model,
// a2 the launcher (null: the launch racer), a5 the speed; with a6 set it is
// put on the ground.
int32_t LaunchItem(Item& i, const Args* a)
{
    CollidableBody* launcher = BodyArg(a, 2);
    if (launcher == nullptr)
        launcher = i.m_pLaunchRacer;
    const uint32_t setup = Word(a, 3);
    const uint32_t branch = a->noArgs >= 5 ? Word(a, 4) : 0;
    const float speed = a->noArgs >= 6 ? Real(a, 5) : 0.0f;
    Item* launched = ItemManager::LaunchNewDynamicItem(setup, &LaunchMatrix(i, branch), launcher, speed);
    if (launched == nullptr)
        return 0;
    if (setup != kNoIdSetup)
        launched->SetCollidableUniqueID(
            static_cast<uint16_t>(ItemManager::GetItemCountWhenIncreasedBy(i.m_collidableUniqueID.GetCollidableIdx(), 1)),
            i.m_collidableUniqueID.GetRacerOwner());
    return 1;
}

// a2 ammunition, a3 branch, a4 target racer (-1: none), a5 speed, a6 the
// owning racer, which must be driven here.
int32_t LaunchWeaponAtBranch(Item& i, const Args* a)
{
    Racer* owner = a->noArgs >= 7 ? RacerArg(a, 6) : nullptr;
    if (owner != nullptr && !owner->IsLocalControl())
        return 0;
    const uint32_t branch = a->noArgs >= 4 ? Word(a, 3) : 0;
    const uint32_t target = a->noArgs >= 5 ? Word(a, 4) : 0xFFFFFFFFu;
    const float speed = a->noArgs >= 6 ? Real(a, 5) : 0.0f;
    return i.LaunchNewWeaponAtBranch(Word(a, 2), branch, owner, target, speed, false) != nullptr ? 1 : 0;
}

// Draws the three axes of the model's branch a2 from its origin.
int32_t DrawBranchAxes(Item& i, const Args* a)
{
    static constexpr uint32_t kAxisColours[3] = {0xFF00FFFF, 0xFFFF0000, 0xFF00FF00};
    const KoMatrix44* m = ModelBranch(i, Word(a, 2));
    if (m == nullptr)
        return 1;
    const KoVector3 origin = m->GetRowW().AsKoVector3();
    const KoVector3 axes[3] = {m->GetRowX().AsKoVector3(), m->GetRowY().AsKoVector3(), m->GetRowZ().AsKoVector3()};
    for (int axis = 0; axis < 3; ++axis)
        Debug_DrawLine3D(origin, origin + axes[axis], kAxisColours[axis], kAxisColours[axis]);
    return 1;
}

// Moves the item to its model's branch a2, the model with it.
int32_t MoveToModelBranch(Item& i, const Args* a)
{
    if (i.m_pDynObjectModel != nullptr && i.MoveToBranchTransform(i.m_pDynObjectModel, Word(a, 2)))
        i.m_pDynObjectModel->UpdatePosition(i.m_vPosition, i.m_qRotation, true);
    return 1;
}

// Collision object a3 takes the transform of the model's branch a2.
int32_t CollisionToModelBranch(Item& i, const Args* a)
{
    if (const KoMatrix44* m = ModelBranch(i, Word(a, 2))) {
        i.OverrideCollisionTransform(*m, Word(a, 3));
        i.SetFlag(CollidableBody::kWasRepositionedThisFrame, true);
    }
    return 1;
}

// Puts an item of the spawned set-up in play where this item stands, still,
// launched by this item's racer, its first collision shape a small ball.
int32_t SpawnAtItem(Item& i, const Args*)
{
    constexpr uint32_t kSpawnedSetup = 0x47F38655;
    constexpr float kSpawnedRadius = 0.5f;
    Item* spawned = ItemManager::GetNextInactiveItemOfSetupType(kSpawnedSetup, nullptr);
    if (spawned == nullptr)
        return 1;
    spawned->SetPosition(i.m_vPosition);
    spawned->ChangeUpdateState(Item::kState_Activated, false, false, true);
    spawned->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    spawned->m_fSpeed = KoFloatInVec(0.0f);
    spawned->SetLaunchRacer(i.m_pLaunchRacer);
    // Only a round shape has a radius to set.
    const EmCollisionObject* first = spawned->m_EmCollisionObjectList.GetFirst();
    EmCollShape* shape = first != nullptr ? first->m_pShape : nullptr;
    if (shape != nullptr && shape->GetType() == eSPHERE_TYPE)
        static_cast<EmCollShapeSphere*>(shape)->m_fRadius = kSpawnedRadius;
    else if (shape != nullptr && shape->GetType() == eCYLINDER_TYPE)
        static_cast<EmCollShapeCylinder*>(shape)->m_fRadius = kSpawnedRadius;
    return 1;
}

// Rides on the launch racer's model a2 ("Vehicle", "Driver", "Passenger")
// at branch a3, a4 the passenger; 0 when it cannot.
int32_t AttachToLaunchRacer(Item& i, const Args* a)
{
    const uint32_t passenger = a->noArgs == 5 ? Word(a, 4) : 0;
    return i.AttachToLaunchRacer(Word(a, 2), Word(a, 3), passenger) ? 1 : 0;
}

// This item was hit by item a2: the achievements and the saved progress
// hear of it.
int32_t ReportHitByItem(Item& i, const Args* a)
{
    Item* by = ItemArg(a, 2);
    if (by != nullptr && Item::ms_pItemHitHook != nullptr)
        Item::ms_pItemHitHook(i, *by);
    return 1;
}

constexpr ActionRow kActions[] = {
    {0x06412783, SetItemFlag<Item::kForceItemToTurnOnTheSpot>},
    {0x0C50271F, SpawnAtItem},
    {0x0F9DB0F8,
     [](Item& i, const Args* a) {
         i.SetEmCollisionObject_CollisionResponseProxy(Word(a, 2), nullptr);
         return 1;
     }},
    {0x0FC0B75D, [](Item& i, const Args*) { return i.ForceToGround(false, false, false, false) ? 1 : 0; }},
    {0x12E219E9,
     [](Item& i, const Args* a) {
         i.m_fSequenceStartFrameTime = i.m_fSequenceFrameSpacingTimeSingle * Real(a, 2);
         i.m_fSequenceFrameSpacingTimeActual = i.m_fSequenceFrameSpacingTimeSingle * Real(a, 3);
         i.m_fSequenceFrameErrorTime = 0.0f;
         i.Set(Item::kHasSequenceData, true);
         return 1;
     }},
    {0x142D5B8A, [](Item& i, const Args* a) { return PlayAnimation(i, a, nullptr); }},
    {0x15115F9E,
     [](Item& i, const Args*) {
         i.SetFlag(CollidableBody::kAutoMove, i.GetFlag(CollidableBody::kBackupAutoMove));
         return 1;
     }},
    {0x15320F49,
     [](Item& i, const Args* a) {
         i.UpdateMovement(Word(a, 2));
         return 1;
     }},
    {0x1789BE69, SetBodyFlag<CollidableBody::kIsStaticCollider>},
    {0x19257AB3, PostHitToMission},
    {0x1CCD0D7C, [](Item& i, const Args* a) { return i.ResetNetFrameCollidingPairs(Word(a, 2)) ? 1 : 0; }},
    {0x207A91F4,
     [](Item& i, const Args*) {
         i.LeaveParentLocator();
         return 1;
     }},
    {0x22C6C51B, HealthAction<LoseHealth>},
    {0x24701D0B,
     [](Item& i, const Args*) {
         i.DetachFromRacer(false);
         return 1;
     }},
    {0x2775F6D5, [](Item& i, const Args* a) { return PlayAnimation(i, a, &kNoLoops); }},
    {0x2B380883,
     [](Item& i, const Args*) {
         i.SetHasActiveCollisions(false);
         return 1;
     }},
    {0x2ECDC9E6, Nothing},
    {0x3162F561, PostToMission},
    {0x3351E3C1,
     [](Item& i, const Args* a) {
         i.m_fMoveDistanceMultiplier = Real(a, 2);
         return 1;
     }},
    {0x3957EA73, SetBodyFlag<CollidableBody::kAutoMove>},
    {0x3A64D4EA,
     [](Item& i, const Args* a) {
         i.Set(Item::kAttachedItemRotateYInLogic, true);
         i.m_fAttachedItemRotateY_PerFrame = KoFloatInVec(Real(a, 2) * (3.14159265f / 180.0f));
         i.m_fAttachedItemRotateY_Total = KoFloatInVec(0.0f);
         return 1;
     }},
    {0x3AA44D43,
     [](Item& i, const Args* a) {
         i.m_fTurnAnimAngleOfTurn = Real(a, 2) * (3.14159265f / 180.0f);
         return 1;
     }},
    {0x3C7FAEA9, ExplosionPush},
    {0x3E0DA009, DrawBranchAxes},
    {0x3EF3EE67, SetBodyFlag<CollidableBody::kVisible>},
    {0x48E9190F, SetItemFlag<Item::kForceToGroundNoDirectionRay>},
    {0x49F8DD50, SetItemFlag<Item::kUseExtraLongGroundCheckRay>},
    {0x4B7EA46A,
     [](Item& i, const Args*) {
         i.PickNewLauncherTarget(true, false);
         i.m_qRotation = Item::LevelledRotation(i.m_vTargetPos - i.m_vPosition, i.m_vGroundContactNormal);
         i.m_bWorldTransformDirty = true;
         i.PickNewLauncherTarget(false, false);
         return 1;
     }},
    {0x4F10A115, MoveToModelBranch},
    {0x4FBC5E03,
     [](Item& i, const Args*) {
         i.SetLaunchRacer(nullptr);
         return 1;
     }},
    {0x5070A4EC, [](Item& i, const Args* a) { return PlayAnimation(i, a, &kEndlessLoops); }},
    {0x52EA1EB3,
     [](Item& i, const Args*) {
         if (!i.GetFlag(CollidableBody::kIsStatic))
             MakeStatic(i);
         return 1;
     }},
    {0x535727AE, PushApart},
    {0x5CE47A1A, HealthAction<SetHealthTo>},
    {0x60286073,
     [](Item& i, const Args* a) {
         i.m_fLifeSpanRemaining = Real(a, 2);
         i.Set(Item::kForceLifeSpanCount, true);
         return 1;
     }},
    {0x6169499B,
     [](Item& i, const Args* a) {
         i.m_iForceToGroundDelayStart = static_cast<int32_t>(Word(a, 2));
         return 1;
     }},
    {0x66882871,
     [](Item& i, const Args* a) {
         i.SetEmCollisionObject_CollisionResponseProxy(Word(a, 2), BodyArg(a, 3));
         return 1;
     }},
    {0x66D6DECC, HealthAction<SetUsesHealthTo>},
    {0x6B5A1536, SetItemFlag<Item::kIsInvincible>},
    {0x6BFCBDCE, HealthAction<RefillHealth>},
    {0x6E96349A,
     [](Item& i, const Args* a) {
         i.m_fExpireAnimTimeLength = Real(a, 2) / 60.0f;
         return 1;
     }},
    {0x76726FD3,
     [](Item& i, const Args*) {
         i.m_fSpeed = KoFloatInVec(0.0f);
         return 1;
     }},
    {0x7A641398,
     [](Item& i, const Args*) {
         i.SetHasActiveCollisions(true);
         return 1;
     }},
    {0x8202760B, SetBodyFlag<CollidableBody::kIsCollisionAnimated>},
    {0x88ACAB63,
     [](Item& i, const Args* a) {
         i.m_iForceToGroundDelayWait = static_cast<int32_t>(Word(a, 2));
         return 1;
     }},
    {0x8B7FC927, SetItemFlag<Item::kIsAIObstacle>},
    {0x8E519B93,
     [](Item& i, const Args*) {
         i.Set(Item::kLifeSpanCountActive, true);
         return 1;
     }},
    {0x9096CD44, LaunchWeaponAtBranch},
    {0x90D5F240,
     [](Item& i, const Args*) {
         i.Set(Item::kLifeSpanCountActive, false);
         return 1;
     }},
    {0x91C39161,
     [](Item& i, const Args* a) {
         i.PickNewWanderTarget(true);
         if (Flag(a, 2)) {
             i.SetPosition(i.m_vTargetPos);
             i.PickNewWanderTarget(false);
         }
         return 1;
     }},
    {0x929CCE1C, AttachToLaunchRacer},
    {0x93152E8D, Nothing},
    {0x93F36754, [](Item& i, const Args*) { return i.StickToTrack() ? 1 : 0; }},
    {0x98332140,
     [](Item& i, const Args*) {
         if (i.m_pDynObjectModel != nullptr)
             i.m_pDynObjectModel->SetTrailsActive(false, 0.2f);
         return 1;
     }},
    {0x9EDA0CC7,
     [](Item& i, const Args* a) {
         const bool isStatic = i.GetFlag(CollidableBody::kIsStatic);
         if (!Flag(a, 2) && !isStatic) {
             MakeStatic(i);
             i.SetFlag(CollidableBody::kWasRepositionedThisFrame, true);
             i.CollisionTransformUpdate(false);
             i.UpdateAllEmCollisionObjectWorldTransform();
             i.UpdateInertiaMatrix();
         } else if (Flag(a, 2) && isStatic) {
             i.SetFlag(CollidableBody::kAutoMove, true);
             i.SetFlag(CollidableBody::kBackupAutoMove, true);
             MakeDynamic(i);
         }
         return 1;
     }},
    {0xA1935039,
     [](Item& i, const Args* a) {
         if (i.m_pDynObjectModel != nullptr)
             i.m_pDynObjectModel->SetBranchVisibility(
                 Word(a, 2), Word(a, 3) == 1 ? KoRenderInstance::VOT_ALWAYS_ON : KoRenderInstance::VOT_ALWAYS_OFF, false);
         return 1;
     }},
    {0xA1C56991,
     [](Item& i, const Args* a) {
         i.SetEmCollisionObjectActiveFlag(Word(a, 2), Flag(a, 3));
         return 1;
     }},
    {0xA23E226B,
     [](Item&, const Args*) {
         Flagwaver::StartFinishLineWaverFlight();
         return 1;
     }},
    {0xA599C8FE, LaunchItem},
    {0xA6C1EFB1,
     [](Item& i, const Args* a) {
         i.SetTargetRacer(RacerArg(a, 2), false);
         return 1;
     }},
    {0xA735D8C9,
     [](Item& i, const Args*) {
         i.Set(Item::kAttachedItemRotateYInLogic, false);
         i.m_fAttachedItemRotateY_PerFrame = KoFloatInVec(0.0f);
         i.m_fAttachedItemRotateY_Total = KoFloatInVec(0.0f);
         return 1;
     }},
    {0xAC8D8C68,
     [](Item& i, const Args* a) {
         i.m_fMovementSpeed = Real(a, 2);
         return 1;
     }},
    {0xB8512A5F,
     [](Item& i, const Args* a) {
         i.m_fTurnAnimLengthSecs = Real(a, 2);
         return 1;
     }},
    {0xBA47B946, ActivateItem},
    {0xC05B4175,
     [](Item& i, const Args* a) {
         if (i.m_pDynObjectModel != nullptr)
             i.m_pDynObjectModel->SetBranchVisibility(
                 Word(a, 2), Word(a, 3) == 1 ? KoRenderInstance::VOT_ALWAYS_ON : KoRenderInstance::VOT_ALWAYS_OFF, true);
         return 1;
     }},
    {0xC16EA59D, Nothing},
    {0xC6FE99AD,
     [](Item& i, const Args* a) {
         i.SetTargetRacer(RacerArg(a, 2), true);
         return 1;
     }},
    {0xD2EDA8EE,
     [](Item& i, const Args*) {
         i.AllowToMove();
         return 1;
     }},
    {0xD722DAED, TwisterPull},
    {0xD7D7B9AF,
     [](Item& i, const Args*) {
         i.Deactivate(false);
         return 1;
     }},
    {0xDAC5F363, ReportHitByItem},
    {0xDB200340, PostGateMessage},
    {0xDBD7BB28,
     [](Item& i, const Args*) {
         i.ForceToRest();
         return 1;
     }},
    {0xDD5DE3DF, SetItemFlag<Item::kUpdateNavTrackerPosition>},
    {0xEC58873B,
     [](Item& i, const Args* a) {
         i.m_uFlagsB = (i.m_uFlagsB & ~Item::kEnemyMovementTypeMask) | ((Word(a, 2) & 7u) << 25);
         return 1;
     }},
    {0xEF74AC30,
     [](Item& i, const Args* a) {
         if (i.m_pLogicLocator != nullptr)
             ItemManager::TriggerItemByHash(i.m_pLogicLocator->m_uLocatorNameHash, Word(a, 2));
         return 1;
     }},
    {0xF10F2B76,
     [](Item& i, const Args* a) {
         i.SetEmCollisionActiveFlagPerRacer(Word(a, 2), Word(a, 3), Flag(a, 4));
         return 1;
     }},
    {0xF1D6C548, CollisionToModelBranch},
    {0xF390413A,
     [](Item& i, const Args*) {
         if (i.GetFlag(CollidableBody::kIsStatic))
             MakeDynamic(i);
         return 1;
     }},
    {0xF5CFDD03,
     [](Item& i, const Args* a) {
         i.ChangeUpdateState(Word(a, 2), false, false, true);
         return 1;
     }},
};

template <typename Row, size_t N>
constexpr bool SortedByHash(const Row (&rows)[N])
{
    for (size_t k = 1; k < N; ++k)
        if (rows[k - 1].hash >= rows[k].hash)
            return false;
    return true;
}
static_assert(SortedByHash(kInfo), "the info table holds each hash once, in order");
static_assert(SortedByHash(kActions), "the action table holds each hash once, in order");

constexpr HashRowIndex<InfoRow, std::size(kInfo), 7> kInfoIndex(kInfo);
constexpr HashRowIndex<ActionRow, std::size(kActions), 8> kActionIndex(kActions);

} // namespace

VrnScriptVM::VMValue Item::GetInfo(VrnScriptVM_IndexFunctionArgs* args)
{
    if (args == nullptr)
        return Int(0);
    const InfoRow* row = kInfoIndex.Find(Word(args, 1));
    return row != nullptr ? row->answer(*this, args) : Int(0);
}

int32_t Item::PerformAction(VrnScriptVM_IndexFunctionArgs* args)
{
    if (args == nullptr)
        return 0;
    const uint32_t hash = Word(args, 1);
    if (IsAudioAction(hash)) {
        PerformAudioAction(hash, false);
        return 1;
    }
    if (const ActionRow* row = kActionIndex.Find(hash))
        return row->act(*this, args);
    return ms_pModelActionHook != nullptr ? static_cast<int32_t>(ms_pModelActionHook(hash, this)) : 0;
}
