// The collision objects of a body: building them from set-up records,
// keeping them in place, and addressing one by its name.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/formats/DataRegistries.h"

namespace {

// In a set-up record, shape type 5 asks for the shapes of the render model
// (built elsewhere): it shares its value with the group type.
constexpr eEmCollShapeType eNO_TYPE = eGROUP_TYPE;
// m_uPhysObjectType: a piece of the track, which is made even without
// shapes.
constexpr uint32_t kTrackPiece = 0x1;
// Room for a mesh name and its ".CollisionData", with the terminator.
constexpr size_t kMeshNameBuffer = 128;
constexpr const char kMeshSuffix[] = ".CollisionData";

bool IsTrackPiece(const EmCollisionObjSetup& os)
{
    return (os.m_uPhysObjectType & kTrackPiece) != 0;
}

// The registered collision mesh of that name (lower-cased in the record),
// or null.
EmCollShape* MakeMesh(char* name)
{
    if (name == nullptr)
        return nullptr;
    // The name is rewritten in place, so a later build from the same record finds it already in
    // lower case. The cast to unsigned char matters because tolower is undefined for negative char
    // values.
    for (char* c = name; *c != '\0'; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    const size_t length = std::strlen(name);
    // sizeof counts the suffix's terminator, 15 bytes in all, so a name of up to 113 characters
    // fits: 113 + 15 = 128. One more and the copies below would run past the buffer.
    if (length + sizeof(kMeshSuffix) > kMeshNameBuffer) {
        DebugTTYPrint(tty::kGame, "Collision mesh name \"%s\" is too long: no mesh shape\n", name);
        return nullptr;
    }
    char full[kMeshNameBuffer];
    std::memcpy(full, name, length);
    std::memcpy(full + length, kMeshSuffix, sizeof(kMeshSuffix));
    CollisionHeader* data = g_collisionDataManager.Find(full);
    // An unregistered mesh gives null, just like a missing or overlong name, and the caller leaves
    // that shape out.
    return data != nullptr ? new EmCollShapeMesh(data) : nullptr;
}

// Makes a new shape from one record, reading the extents by type: a sphere takes its radius from
// x, a cylinder uses x and y, a box the whole vector. Null means there is nothing to add, either
// for a type not listed here or for a mesh that could not be made.
EmCollShape* MakeShape(EmCollisionShapeSetup& s)
{
    switch (s.m_eShapeType) {
    case eSPHERE_TYPE:
        return new EmCollShapeSphere(s.m_vExtents.x);
    case eBOX_TYPE:
        return new EmCollShapeBox(s.m_vExtents);
    case eCYLINDER_TYPE:
        return new EmCollShapeCylinder(s.m_vExtents.x, s.m_vExtents.y);
    case eMESH_TYPE:
        return MakeMesh(s.m_szMeshName);
    default:
        return nullptr;
    }
}

// 1 / d per axis; a zero (or non-finite) moment gives no turning about that
// axis instead of an infinite inverse.
KoMatrix33 InverseDiagonal(const KoVector3& d, uint32_t setupName)
{
    float inverse[3];
    const float moments[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        inverse[i] = 1.0f / moments[i];
        // Testing the quotient rather than the moment catches zero, NaN and moments so small that
        // the division overflows. Moments of (4, 0, 2) give (0.25, 0, 0.5).
        if (!std::isfinite(inverse[i])) {
            DebugTTYPrint(tty::kGame,
                          "Body with set-up 0x%08X has a zero moment of inertia: it does not turn about axis %d\n",
                          setupName, i);
            inverse[i] = 0.0f;
        }
    }
    return KoMatrix33(KoVector3(inverse[0], 0, 0), KoVector3(0, inverse[1], 0), KoVector3(0, 0, inverse[2]));
}

} // namespace

// Walks the set-up records and makes at most one collision object for each: a lone shape is used
// directly, several go into a group. The object then passes to FinaliseEmCollisionObjectSetup,
// which places it and links it to the body. List order follows record order, and the first object
// made also decides the body's inertia.
void CollidableBody::SetupEmCollisionObjects(CollidableBodySetup* setup)
{
    if (setup == nullptr || setup->m_uEmCollisionObjSetupNum == 0)
        return;
    for (EmCollisionObjSetup* os = setup->GetNextEmCollisionObjSetup(nullptr); os != nullptr;
         os = setup->GetNextEmCollisionObjSetup(os)) {
        const uint32_t n = os->m_uEmCollisionShapeSetupNum;
        if (n == 0 && !IsTrackPiece(*os))
            continue;
        const bool grouped = n > 1;
        const EmCollisionShapeSetup* first = os->GetNextEmCollisionShapeSetup(nullptr);
        // The first shape record speaks for the whole object: if it asks for the render model's
        // shapes, the later ones are not looked at. A track piece goes on regardless.
        if ((first == nullptr || first->m_eShapeType == eNO_TYPE) && !IsTrackPiece(*os))
            continue;
        auto* o = new EmCollisionObject(os);
        // The group is sized by the record's count, but shapes that cannot be made are skipped
        // below, so it may end up with fewer entries.
        EmCollShapeGroup* group = grouped ? new EmCollShapeGroup(static_cast<int32_t>(n)) : nullptr;
        EmCollShape* single = nullptr;
        KoMatrix44 local = KoMatrix44Constants::g_IDENTITY;
        for (EmCollisionShapeSetup* s = os->GetNextEmCollisionShapeSetup(nullptr); s != nullptr;
             s = os->GetNextEmCollisionShapeSetup(s)) {
            EmCollShape* shape = MakeShape(*s);
            if (shape == nullptr)
                continue;
            KoMatrix44 offset;
            offset.SetToTranslation(s->m_vOffset);
            // A group keeps an offset per entry, so the object's own transform stays identity. A
            // lone shape has no entry to hold its offset, so the object's local transform carries
            // it.
            if (grouped) {
                group->AddShape(offset, shape);
                local = KoMatrix44Constants::g_IDENTITY;
            } else {
                single = shape;
                local = offset;
            }
        }
        if (IsTrackPiece(*os))
            local = KoMatrix44Constants::g_IDENTITY;
        // The shape may be null here, for a track piece without shapes or a lone shape that could
        // not be made. Code that reads an object's shape has to allow for that.
        o->SetShape(grouped ? group : single);
        // An object attached to a branch keeps unit scale; the set-up's scale factor applies to
        // the others.
        const KoFloatInVec scale = os->m_uAttachedTo_BranchNameHash != 0 ? KoFloatInVec(1.0f) : setup->m_fScaleFactor;
        FinaliseEmCollisionObjectSetup(o, local, setup->m_fMass, scale);
    }
}

// Completes a new object and adds it to the body. The order counts: the local transform feeds both
// the centre of mass and the world transform, the world transform is set before the collision
// world gets the object, and the object count is tested before it is raised.
void CollidableBody::FinaliseEmCollisionObjectSetup(EmCollisionObject* o, const KoMatrix44& local,
                                                    const KoFloatInVec& mass, const KoFloatInVec& scale)
{
    o->m_debugColor = EmCollisionObject::kDefaultDebugColour;
    o->SetDebugRender(true);
    // The old state has to be compared before it is overwritten, since the deactivation time
    // restarts only on a real change of state.
    if (o->GetActiveState() != EmCollisionObject::kDefaultActiveState)
        o->m_fDeactivationTime = 0.0f;
    o->SetActiveState(EmCollisionObject::kDefaultActiveState);
    o->m_pWorld = g_pCollisionWorld;
    o->m_pBody = this;

    KoMatrix44 scaling;
    scaling.SetToScale(KoVector3(scale.v, scale.v, scale.v));
    o->m_mLocalTransform.SetMul(local, scaling);

    KoVector3 centre;
    EmCollShape* shape = o->GetEffectiveShape();
    // The centre is given in the body's space but stored in the shape's. The inverse undoes the
    // local transform that GetWorldCentreOfMass applies again later, so the point ends up where
    // the body asked for it. A shape with its own overridden centre keeps it.
    if (ShouldMoveCOM(&centre) && shape != nullptr && !shape->IsCOMOverridden())
        shape->m_vLocalCOM = centre.MatrixMultiply(o->m_mLocalTransform.GetInverse());

    o->SetWorldTransform(GetEmCollisionObjectWorldTransform(*o), true);
    if (g_pCollisionWorld != nullptr)
        g_pCollisionWorld->Add(o);

    // The first object alone sets the body's inertia, using the full mass; later ones leave it as
    // it is. GetWorldCentreOfMass relies on the same first object.
    if (m_uEmCollisionObjectNum == 0) {
        if (shape != nullptr) {
            KoVector3 moments;
            shape->GetLocalInertia(mass.v, moments);
            const uint32_t name = m_pSetupObject != nullptr ? m_pSetupObject->m_uUniqueObjectNameHash : 0;
            m_mBodyInvInertia = InverseDiagonal(moments, name);
        } else {
            m_mBodyInvInertia = KoMatrix33Constants::g_IDENTITY;
        }
        UpdateInertiaMatrix();
    }
    m_EmCollisionObjectList.AddTail(o);
    ++m_uEmCollisionObjectNum;
}

// Re-places the objects without a physics step. Like the step itself, this uses up a pending
// transform override, because GetEmCollisionObjectWorldTransform clears the flag when it reads it.
void CollidableBody::UpdateAllEmCollisionObjectWorldTransform()
{
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o))
        o->SetWorldTransform(GetEmCollisionObjectWorldTransform(*o), true);
}

// A linear search in which the first match wins, so later objects sharing a name cannot be reached
// through the by-name methods below. Objects without a set-up record never match.
EmCollisionObject* CollidableBody::FindEmCollisionObjectByNameHash(uint32_t nameHash) const
{
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o))
        if (o->m_pSetupObj != nullptr && o->m_pSetupObj->m_uNameHash == nameHash)
            return o;
    return nullptr;
}

// The override serves for one placement: the next world transform computed for the object uses m
// in place of the body's or branch's transform, then drops it. To hold an object there, call this
// again before each update. An unknown name does nothing.
void CollidableBody::OverrideCollisionTransform(const KoMatrix44& m, uint32_t nameHash)
{
    if (EmCollisionObject* o = FindEmCollisionObjectByNameHash(nameHash)) {
        o->m_mCollisionWorldTransformOverride = m;
        o->m_bOverrideCollisionWorldTransform = true;
    }
}

void CollidableBody::SetEmCollisionObjectActiveFlag(uint32_t nameHash, bool active)
{
    if (EmCollisionObject* o = FindEmCollisionObjectByNameHash(nameHash))
        o->m_bIsActive = active;
}

void CollidableBody::SetEmCollisionActiveFlagPerRacer(uint32_t nameHash, uint32_t racer, bool active)
{
    if (EmCollisionObject* o = FindEmCollisionObjectByNameHash(nameHash))
        o->SetIsActivePerRacer(active, racer);
}

// An unknown name reads as inactive.
bool CollidableBody::GetEmCollisionActiveFlagPerRacer(uint32_t nameHash, uint32_t racer) const
{
    const EmCollisionObject* o = FindEmCollisionObjectByNameHash(nameHash);
    return o != nullptr && o->GetIsActivePerRacer(racer);
}

void CollidableBody::SetEmCollisionObject_CollisionResponseProxy(uint32_t nameHash, CollidableBody* body)
{
    if (EmCollisionObject* o = FindEmCollisionObjectByNameHash(nameHash))
        o->m_pBodyProxy = body;
}

bool CollidableBody::ResetNetFrameCollidingPairs(uint32_t nameHash)
{
    EmCollisionObject* o = FindEmCollisionObjectByNameHash(nameHash);
    if (g_pCollisionWorld == nullptr || o == nullptr)
        return false;
    g_pCollisionWorld->RemoveNetFrameCollidingPairsWith(o);
    return true;
}

// The position in list order, which is the order of set-up, or -1 for an object that is not in
// this body's list. GetCollisionObjectFromIndex is the reverse.
int32_t CollidableBody::GetCollisionObjectIndex(const EmCollisionObject* o) const
{
    int32_t index = 0;
    for (const EmCollisionObject* it = m_EmCollisionObjectList.GetFirst(); it != nullptr;
         it = m_EmCollisionObjectList.GetNext(it), ++index)
        if (it == o)
            return index;
    return -1;
}

EmCollisionObject* CollidableBody::GetCollisionObjectFromIndex(int32_t index) const
{
    // The sign is tested first, as the cast would turn a negative index into a huge unsigned one.
    if (index < 0 || static_cast<uint32_t>(index) >= m_uEmCollisionObjectNum)
        return nullptr;
    EmCollisionObject* o = m_EmCollisionObjectList.GetFirst();
    while (index-- > 0 && o != nullptr)
        o = m_EmCollisionObjectList.GetNext(o);
    return o;
}

namespace {

// The set-up name of the objects that stand for the whole body.
constexpr uint32_t kMainObjectName = 0x556F6D98; // Hash("MAIN")

// Grows the sphere (centre, radius) by one part: the first part with a size
// sets it (a sphere's radius, a box's half diagonal), later boxes widen it
// corner by corner, other later shapes are ignored.
void GrowSphere(const EmCollShape& shape, const KoMatrix44& m, KoVector3& centre, float& radius)
{
    const eEmCollShapeType type = shape.GetType();
    // A zero radius means that no part has given a size yet. A part that is neither sphere nor box
    // moves the centre but leaves the radius at zero, so the next part starts afresh.
    if (radius == 0.0f) {
        centre = m.GetRowW().AsKoVector3();
        if (type == eSPHERE_TYPE)
            radius = static_cast<const EmCollShapeSphere&>(shape).m_fRadius;
        else if (type == eBOX_TYPE)
            radius = std::sqrt(static_cast<const EmCollShapeBox&>(shape).m_vHalfExtents.GetLengthSquared().v);
        return;
    }
    if (type != eBOX_TYPE)
        return;
    const auto& box = static_cast<const EmCollShapeBox&>(shape);
    for (uint32_t i = 0; i < 8; ++i) {
        KoVector3 corner;
        box.GetLocalVertex(i, corner);
        corner = corner.MatrixMultiply(m);
        const KoVector3 out = corner - centre;
        const float squared = out.GetLengthSquared().v;
        const float d = std::sqrt(squared);
        // Written as a negation so that a NaN distance is skipped too.
        if (!(d > radius))
            continue;
        // The new sphere spans from the corner to the far side of the old one. With radius 5 and a
        // corner 7 away, the radius becomes 6 and the centre moves 1 towards the corner, so both
        // ends still touch.
        const float grown = (radius + d) * 0.5f;
        // Guards the division when the corner all but coincides with the centre.
        const KoVector3 direction = squared > FLT_EPSILON ? out * (1.0f / d) : KoVector3(0.0f, 0.0f, 0.0f);
        centre = corner - direction * grown;
        radius = grown;
    }
}

} // namespace

// Estimates a world-space sphere around the objects named MAIN. If none of them gives a size the
// result is 0, and the centre stays as the caller passed it if none has a shape. Parts are taken
// in list order and the first is treated differently, so the order affects the result.
KoFloatInVec CollidableBody::EstimateCollisionSphere(KoVector3& centre) const
{
    float radius = 0.0f;
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o)) {
        const EmCollShape* shape = o->GetEffectiveShape();
        if (o->m_pSetupObj == nullptr || o->m_pSetupObj->m_uNameHash != kMainObjectName || shape == nullptr)
            continue;
        if (shape->GetType() != eGROUP_TYPE) {
            GrowSphere(*shape, o->m_mWorldTransform, centre, radius);
            continue;
        }
        const auto& group = static_cast<const EmCollShapeGroup&>(*shape);
        for (uint32_t i = 0; i < group.GetNumShapes(); ++i) {
            const EmCollShapeGroupEntry& entry = group.GetEntry(i);
            // An entry's transform is relative to its object, so it is applied first and the
            // object's world transform after it.
            GrowSphere(*entry.m_pShape, entry.m_mLocalTransform * o->m_mWorldTransform, centre, radius);
        }
    }
    return radius;
}
