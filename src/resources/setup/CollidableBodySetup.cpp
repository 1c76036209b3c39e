/*
 * Holds the physics description of a body as a tree: a body owns a list of collision objects, and
 * a collision object owns a list of shapes. The Add methods append a node and raise the count, the
 * GetNext methods walk a list, and SetAttribute fills a node from script arguments picked out by
 * name hash. Deleting a body or running its Initialise frees the whole tree, so pointers handed
 * out by the Add methods end there.
 */
#include "resources/setup/CollidableBodySetup.h"

#include <cstring>
#include <new>

#include "foundation/VornHash.h"

namespace {

// Null starts the walk, and null also comes back after the last element, so a caller has to stop
// at null or it begins again.
template <typename T, VornListHook<T> T::*Hook>
T* NextOf(const VornList<T, Hook>& list, const T* element)
{
    return element == nullptr ? list.GetFirst() : list.GetNext(element);
}

} // namespace

EmCollisionShapeSetup::~EmCollisionShapeSetup() { delete[] m_szMeshName; }

void EmCollisionShapeSetup::SetAttribute(uint32_t index, const setup_args::Args* args)
{
    using namespace setup_args;
    switch (Word(args, index)) {
    case Hash("Offset"):
        m_vOffset = KoVector3(Float(args, index + 1), Float(args, index + 2), Float(args, index + 3));
        break;
    case Hash("Extents"):
        m_vExtents = KoVector3(Float(args, index + 1), Float(args, index + 2), Float(args, index + 3));
        break;
    case Hash("MeshName"):
        if (const char* name = Text(args, index + 1)) {
            delete[] m_szMeshName;
            const size_t length = std::strlen(name);
            m_szMeshName = new char[length + 1];
            std::memcpy(m_szMeshName, name, length + 1);
        }
        break;
    default:
        break;
    }
}

EmCollisionObjSetup::~EmCollisionObjSetup()
{
    while (EmCollisionShapeSetup* shape = m_EmCollisionShapeSetupList.GetFirst()) {
        m_EmCollisionShapeSetupList.Remove(shape);
        delete shape;
    }
}

EmCollisionShapeSetup* EmCollisionObjSetup::AddEmCollisionShapeSetup(eEmCollShapeType type)
{
    auto* shape = new (std::nothrow) EmCollisionShapeSetup(type);
    if (shape != nullptr) {
        m_EmCollisionShapeSetupList.AddTail(shape);
        ++m_uEmCollisionShapeSetupNum;
    }
    return shape;
}

EmCollisionShapeSetup* EmCollisionObjSetup::GetNextEmCollisionShapeSetup(const EmCollisionShapeSetup* shape) const
{
    return NextOf(m_EmCollisionShapeSetupList, shape);
}

void EmCollisionObjSetup::SetAttribute(uint32_t index, const setup_args::Args* args)
{
    using namespace setup_args;
    auto value = [args, index] { return Word(args, index + 1); }; // read only where an integer is meant
    switch (Word(args, index)) {
    case Hash("PhysObjectType"):
        // This replaces the whole word, the drivable bit included. "Drivable" 1 followed by a type
        // of 2 leaves 2, while the other order leaves 0x20000002.
        m_uPhysObjectType = value();
        break;
    case Hash("Drivable"):
        // A later 0 clears the flag but leaves the type bit as it was.
        if (value() != 0)
            m_uPhysObjectType |= kPhysObjectType_Drivable;
        m_bIsDrivable = value() != 0;
        break;
    case Hash("PhysCollideTypesFlag"):
        m_uPhysCollideTypesFlag = value();
        break;
    case Hash("PhysResponseTypesFlag"):
        m_uPhysResponseTypesFlag = value();
        break;
    case Hash("AttachedTo_TreeNameHash"):
        m_uAttachedTo_TreeNameHash = value();
        break;
    case Hash("AttachedTo_BranchNameHash"):
        m_uAttachedTo_BranchNameHash = value();
        break;
    default:
        break;
    }
}

CollidableBodySetup::CollidableBodySetup(uint32_t nameHash)
{
    // BaseSetup has already set 0x01, so the flag becomes 0x03 here; a plain assignment would make
    // IsA deny the base class.
    m_uClassNameFlag |= kClass_CollidableBodySetup;
    m_uUniqueObjectNameHash = nameHash;
    // A constructor runs its own level's version in any case, and the class name spells that out.
    // The call is needed: m_uPhysBehaveType, for one, has no initial value in the class.
    CollidableBodySetup::Initialise();
}

CollidableBodySetup::~CollidableBodySetup() { FreeCollisionObjects(); }

void CollidableBodySetup::FreeCollisionObjects()
{
    while (EmCollisionObjSetup* object = m_EmCollisionObjSetupList.GetFirst()) {
        m_EmCollisionObjSetupList.Remove(object);
        delete object;
    }
    m_uEmCollisionObjSetupNum = 0;
}

void CollidableBodySetup::Initialise()
{
    // Freeing comes first so that a second run on a filled body starts from an empty list and a
    // count of 0; on a new body there is nothing to free.
    FreeCollisionObjects();
    m_fScaleFactor = 1.0f;
    m_uPhysBehaveType = 0;
    m_fMass = 1000.0f;
    m_fDynamicFriction = 0.5f;
    m_fStaticFriction = 0.5f;
    m_fRestitution = 0.25f;
}

EmCollisionObjSetup* CollidableBodySetup::AddEmCollisionObjSetup(uint32_t nameHash)
{
    auto* object = new (std::nothrow) EmCollisionObjSetup(nameHash);
    if (object != nullptr) {
        m_EmCollisionObjSetupList.AddTail(object);
        ++m_uEmCollisionObjSetupNum;
    }
    return object;
}

EmCollisionObjSetup* CollidableBodySetup::GetNextEmCollisionObjSetup(const EmCollisionObjSetup* object) const
{
    return NextOf(m_EmCollisionObjSetupList, object);
}
