// The circuit's objects: the render forest and its light instances, the
// collision mesh split into pieces for the broad phase, the logic data and
// the navigation.
#include <cstdio>

#include "collision/shapes/BktCollShapeMeshNode.h"
#include "collision/world/EmCollisionObject.h"
#include "engine/light/KoLightManager.h"
#include "engine/forest/KoForestFixup.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/os/HostArena.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/TrackData.h"
#include "track/nav/NavData.h"
#include "track/nav/NavigationDataManager.h"
#include "track/vis/SHSampleManager.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"
#include "track/triggers/TriggerManager.h"
#include "track/vis/VisManager.h"

using Viff::NavData::Navigation;

namespace {

constexpr char kDashes[] = "--------------------------------------------------------------------------------";
constexpr uint32_t kSkidMarkLightsForest = 0x4bf81a2a;

// A message between two lines of dashes on the game channel.
void PrintFramed(const char* message)
{
    // The message must end in its own newline, since the closing dashes follow it directly in the
    // format.
    DebugTTYPrint(tty::kGame, "\n%s\n\n%s%s\n", kDashes, message, kDashes);
}

} // namespace

// The buffer is both the text and the flag: an empty string is what GetSetupFault reports as null.
// The checks run from the track set-up to its files to the data found in them, and the first fault
// ends the search.
void Circuit::FindSetupFault()
{
    m_szSetupFault[0] = '\0';
    const TrackSetup* setup = GetTrackSetup();
    const char* fault = setup == nullptr ? "it has no track" : nullptr;
    // The file check writes its clause straight into the member buffer. When it reports a fault,
    // `fault` stays null, so the copy below is skipped and that clause stands.
    if (fault == nullptr && !setup->FindDataFileFault(m_szSetupFault, sizeof m_szSetupFault))
        fault = FindTrackDataFault(setup->m_sTrackName);
    if (fault != nullptr)
        std::snprintf(m_szSetupFault, sizeof m_szSetupFault, "%s", fault);
}

// Each stage needs what the earlier ones found, so an early return leaves the later ones out.
// Without a forest nothing is made; with a collision mesh of another layout there are instances,
// but no logic data, navigation or collision. With no collision mesh at all, logic data and
// navigation are still bound and only the collision objects are left out.
void Circuit::CreateObjects()
{
    MemoryLibDebug::ScopedAnnotation annotation("Circuit::CreateObjects()");
    Cleanup(true);
    const TrackSetup* setup = GetTrackSetup();
    const char* trackName = setup != nullptr ? setup->m_sTrackName : "";

    const ForestHeader* forest =
        FindTrackData("Forest", trackName, [](const char* name) { return g_forestManager.FindForest(name, 0u); });
    if (forest == nullptr)
        return;
    m_uForestHash = forest->m_iName;
    // This comes before the track's instances because it adds the "VehicleLights" group, which
    // CreateTrackInstances looks up.
    CreateLightInstances(Hash("vehiclelights.Forest"), "VehicleLights", m_pVehicleLightInstances);
    CreateTrackInstances(forest->m_pForest.get());
    CreateLightInstances(kSkidMarkLightsForest, "skidmarklights", m_pSkidMarkLightInstances);

    m_pCollisionData = FindTrackData("CollisionData", trackName,
                                     [](const char* name) { return g_collisionDataManager.Find(name); });
    if (m_pCollisionData != nullptr && m_pCollisionData->m_collisionVersion != kCollisionVersion) {
        DebugTTYPrint(tty::kGame, "Incorrect collision data version - you probably need new data\n");
        // Dropping the pointer keeps later code from reading a mesh whose layout it does not know.
        m_pCollisionData = nullptr;
        return;
    }

    const Viff::LogicData::LogicHeader* logic =
        FindTrackData("LogicData", trackName, [](const char* name) { return g_LogicDataManager.Find(name); });
    TrackItemServices::Get().SetLogicDataPtr(logic);
    if (TriggerManager* triggers = TrackGameServices::Get().GetTriggerManager())
        triggers->SetupLogicTriggers(logic);

    FindNavigation();
    TrackGameServices::Get().ClearRacingPacks();

    if (m_pCollisionData == nullptr) {
        PrintFramed("ERROR: Collision not data found!!!\n");
        return;
    }
    // CreateCollisionObjects takes the body's object at index 0 as its prototype, so the body must
    // already have one.
    if (m_uEmCollisionObjectNum != 0)
        CreateCollisionObjects();
}

// The light group reaches the instancing through the light manager's current group, not as an
// argument, so the group is switched for the call and put back after it. When the forest is
// absent, `instances` is left as it was and no group is added.
void Circuit::CreateLightInstances(uint32_t forestHash, const char* lightGroup, KoRenderInstance*& instances)
{
    const ForestHeader* forest = g_forestManager.FindForest(forestHash, 0u);
    if (forest == nullptr || !forest->m_pForest)
        return;
    KoLightGroup* previous = KoLightManager::GetCurrentLightGroup();
    KoLightManager::SetCurrentLightGroup(KoLightManager::AddLightGroup(Hash(lightGroup)));
    instances = forest->m_pForest->CreateAutoInstances(false);
    KoLightManager::SetCurrentLightGroup(previous);
}

// The track's instances, their lights kept out of the light groups. Only a
// forest the engine built can be instanced.
void Circuit::CreateTrackInstances(const KoRenderForest* forest)
{
    if (forest == nullptr || !KoForestFixup::IsFixedUp(forest))
        return;
    KoLightGroup* previous = KoLightManager::GetCurrentLightGroup();
    // Without the vehicle light group, the instances are made under whichever group was current.
    if (KoLightGroup* vehicleLights = KoLightManager::GetLightGroup(Hash("VehicleLights")))
        KoLightManager::SetCurrentLightGroup(vehicleLights);
    KoRenderInstance::ms_bAddLights = false;
    g_VisManager.CreateInstances(*forest);
    // The flag is static and so shared by all instances: it has to be on again before others are
    // made. It is set to true outright, not put back to an earlier value as the light group is.
    KoRenderInstance::ms_bAddLights = true;
    KoLightManager::SetCurrentLightGroup(previous);
}

// The fall-out level comes from the navigation the set-up makes current;
// without one it is -999. A blob that another set-up of the same load fixed
// up already is made current again here, since the fix-up runs once per
// load; a blob of another version is no navigation.
void Circuit::FindNavigation()
{
    const TrackSetup* setup = GetTrackSetup();
    Navigation* nav = FindTrackData("NavData", setup != nullptr ? setup->m_sTrackName : "",
                                    [](const char* name) { return g_navigationDataManager.Find(name); });
    if (nav != nullptr) {
        nav->FixupPointers();
        if (nav->m_uiVersion != Navigation::kVersion)
            nav = nullptr;
    }
    // Stored before the null test, so a track without usable navigation clears the member;
    // CreateCheckpoints then finds no start line and leaves the count at 0.
    m_pNavigation = nav;
    if (nav == nullptr) {
        Navigation::ms_fFallOutMapLevel = -999.0f;
        PrintFramed("ERROR: Navigation data not found!!!\n");
        return;
    }
    Navigation::SetNavigation(nav);
    // For example, a lowest point of -20 puts the fall-out level at -1020.
    Navigation::ms_fFallOutMapLevel = nav->m_fLowestPoint - 1000.0f;
    SHSampleManager::sm_pInstance->Init(nav, setup);
    // The longest text is 63 characters, with eight hex digits and an eleven-character number, so
    // it fits with its terminator.
    char message[96];
    std::snprintf(message, sizeof message, "Navigation data loaded - 0x%8.8x - %d racing lines\n",
                  ToArenaAddress(nav), static_cast<int>(nav->m_uiRacingLines));
    PrintFramed(message);
}

uint32_t Circuit::CountTriangles(const EmCollShapeMesh::MeshHeader& mesh, const EmCollShapeMesh::OctreeNode& node)
{
    if (node.m_numTriangles != 0)
        return node.m_numTriangles;
    uint32_t total = 0;
    // Index 0 marks an empty slot: node 0 is the root, which is no node's child. Children holding
    // 1500 and 2600 triangles give 4100, just over the limit for one object.
    for (const uint16_t child : node.m_childIndices)
        if (child != 0)
            total += CountTriangles(mesh, mesh.m_pOctreeNodes.get()[child]);
    return total;
}

void Circuit::CreateCollisionObjects()
{
    // The prototype has to be set before the split, because every piece copies its set-up object
    // and local transform from it.
    m_pPrototype = GetCollisionObjectFromIndex(0);
    auto* mesh = new EmCollShapeMesh(m_pCollisionData);
    m_pPrototype->SetShape(mesh);
    m_pPrototype->SetDebugRender(true);
    m_pPrototype->m_pBody = this;
    const uint32_t before = m_uEmCollisionObjectNum;
    const EmCollShapeMesh::MeshHeader* header = mesh->GetMeshHeader();
    if (header != nullptr && header->m_numOctreeNodes != 0) {
        EmCollShapeMesh::OctreeNode* root = header->m_pOctreeNodes.get();
        DebugTTYPrint(tty::kGame, "Circuit: %u collision triangles.\n", CountTriangles(*header, *root));
        CreateIndependentCollisionNodes(mesh, root, mesh->m_meshBounds, kMaxTrianglesPerObject);
    }
    // The pieces do the colliding. With the whole mesh left on as well, a triangle could be hit
    // once through its piece and again through the prototype.
    mesh->m_bDisableMeshCollisions = true;
    DebugTTYPrint(tty::kGame, "Circuit: added %u collision objects.\n", m_uEmCollisionObjectNum - before);
}

// A subtree small enough becomes one object; a larger one is split at its
// box's centre, each child taking its octant (bit 0 of the slot: the upper
// half in x, bit 1 in y, bit 2 in z).
void Circuit::CreateIndependentCollisionNodes(EmCollShapeMesh* mesh, EmCollShapeMesh::OctreeNode* node,
                                              const Aabb& box, uint32_t maxTriangles)
{
    const EmCollShapeMesh::MeshHeader& header = *mesh->GetMeshHeader();
    // A leaf cannot be split, so it becomes one object even above the limit: a leaf of 5000 stays
    // whole. An inner node of 9000 with children of 3500 and 5500 makes an object of the first and
    // goes on splitting the second if that is an inner node.
    if (node->m_numTriangles != 0 || CountTriangles(header, *node) <= maxTriangles) {
        CreateIndependentCollisionNode(mesh, node, box);
        return;
    }
    const KoVector3 centre((box.m_vMins.x + box.m_vMaxs.x) * 0.5f, (box.m_vMins.y + box.m_vMaxs.y) * 0.5f,
                           (box.m_vMins.z + box.m_vMaxs.z) * 0.5f);
    for (uint32_t slot = 0; slot < 8; ++slot) {
        const uint16_t child = node->m_childIndices[slot];
        if (child == 0)
            continue;
        // With a box from 0 to 100 on each axis, slot 5 (bits 0 and 2) gets x 50 to 100, y 0 to 50
        // and z 50 to 100.
        Aabb octant = box;
        (slot & 1 ? octant.m_vMins.x : octant.m_vMaxs.x) = centre.x;
        (slot & 2 ? octant.m_vMins.y : octant.m_vMaxs.y) = centre.y;
        (slot & 4 ? octant.m_vMins.z : octant.m_vMaxs.z) = centre.z;
        CreateIndependentCollisionNodes(mesh, &header.m_pOctreeNodes.get()[child], octant, maxTriangles);
    }
}

void Circuit::CreateIndependentCollisionNode(EmCollShapeMesh* mesh, EmCollShapeMesh::OctreeNode* node,
                                             const Aabb& box)
{
    auto* object = new EmCollisionObject(m_pPrototype->m_pSetupObj);
    // The shape goes in before the object is finalised. It covers only this node's subtree and
    // `box`, but is built on the shared mesh, and the prototype's transform keeps it in line with
    // the whole track.
    object->SetShape(new BktCollShapeMeshNode(mesh, node, box));
    FinaliseEmCollisionObjectSetup(object, m_pPrototype->m_mLocalTransform, KoFloatInVec(0.0f), KoFloatInVec(1.0f));
}
