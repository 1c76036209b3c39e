/*
 * Takes the track through its life: Setup builds the collision objects, checkpoints, racing lines,
 * script and audio; UpdateLogicAlways steps them; PrepareForRendering and Render draw the visible
 * instances; Cleanup takes it all down. Setup and Cleanup each have a shorter restart form, which
 * keeps the built objects and renews only the script, presets, gravity and events. Collisions are
 * passed on to the track's script, whose answer goes back to the collision code.
 */
#include "track/circuit/Circuit.h"

#include "collision/world/EmCollisionObject.h"
#include "collision/body/SurfaceType.h"
#include "engine/effects/EnvMap.h"
#include "engine/light/KoLightManager.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "framework/GameTime.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerManager.h"
#include "track/vis/VisManager.h"

using Viff::NavData::Navigation;

namespace {

// The physical-type bits a collision report leaves out.
constexpr uint32_t kReportedTypeMask = ~(0x40000000u | 0x20000000u);

void DestroyInstances(KoRenderInstance*& first)
{
    // The link is read before the node is deleted. The head is taken by reference and ends up
    // null, so a second call does nothing.
    while (first != nullptr) {
        KoRenderInstance* next = first->m_pNext;
        delete first;
        first = next;
    }
}

VrnScriptVM::VMValue UnsignedValue(uint32_t u)
{
    VrnScriptVM::VMValue value;
    value = static_cast<unsigned int>(u);
    return value;
}

// Empties each post-effect controller's preset table.
template <typename Parameters>
void Empty(PostEffectDefinitionList<Parameters> list)
{
    // The list is passed by value, but the count is reached through its pointer, so the
    // controller's own table is emptied.
    if (list.IsPresent())
        *list.m_pNumDefinitions = 0;
}

} // namespace

// When false, both PrepareForRendering and Render return at once, while the logic goes on.
bool Circuit::m_bRenderGeometry = true;
bool Circuit::ms_bIsArena = false;
bool Circuit::m_bRenderReflection = false;
bool Circuit::m_bRenderShadowGeometry = false;

Circuit::Circuit() : CollidableBody(kTypeCircuit) {}

// Cleanup releases the audio too, so ReleaseAudio has to tolerate a second call. After an earlier
// full Cleanup the setup pointer is null and no script is called.
Circuit::~Circuit()
{
    ReleaseAudio();
    Cleanup(false);
}

// Only stores the setup, which must be in place before Setup runs. A full Cleanup forgets it, so
// it has to be given again before the next Setup.
void Circuit::Configure(TrackSetup* setup)
{
    m_pSetupObject = setup;
}

const TrackSetup* Circuit::GetTrackSetup() const
{
    return static_cast<const TrackSetup*>(m_pSetupObject);
}

const EmCollShapeMesh::MeshHeader* Circuit::GetCollisionMesh() const
{
    // The prototype holds the mesh shape the collision objects were cut from.
    const auto* mesh = m_pPrototype != nullptr ? static_cast<const EmCollShapeMesh*>(m_pPrototype->GetEffectiveShape())
                                               : nullptr;
    return mesh != nullptr ? mesh->GetMeshHeader() : nullptr;
}

// With `restart`, the collision objects, checkpoints, racing lines and audio are kept from the
// first run, matching what Cleanup(true) leaves standing.
void Circuit::Setup(bool restart)
{
    MemoryLibDebug::ScopedAnnotation annotation("Circuit::Setup");
    auto* setup = static_cast<TrackSetup*>(m_pSetupObject);
    if (!restart) {
        FindSetupFault();
        STP_ClearUsedSurfaceTypes();
        SetupCollidableBody(setup, true);
        CreateObjects();
        CreateCheckpoints(setup != nullptr ? setup->m_uNumCheckpoints : 0);
        if (m_pNavigation != nullptr && setup != nullptr)
            m_pNavigation->LoadRacingLines(*setup);
        SetFlag(kIsStatic, true);
        SetIsActive(true);
        SetFlag(kVisible, true);
        SetFlag(kAtRest, true);
    }
    TrackGameServices& services = TrackGameServices::Get();
    // Emptied before the script starts, so presets from the last run are gone by the time
    // SetupTrack and SetupPostProcessPresets run.
    Empty(services.GetBloomDefinitions());
    Empty(services.GetFogDefinitions());
    Empty(services.GetExposureDefinitions());
    // A hash of 0 means the track has no script; Cleanup makes the same test.
    if (setup != nullptr && setup->m_uBehaviourScriptNameHash != 0) {
        SpawnScript(setup->m_uBehaviourScriptNameHash, true);
        CallScriptFunction(Hash("SetupTrack"), this, VM::gCircuitPointerType.type);
    }
    if (!restart)
        FixupAudio_Circuit();
    SetupPostProcessPresets();
    SetupGravity();
    SetupTrackEventSchedule();
}

void Circuit::Cleanup(bool bRestart)
{
    const auto* setup = static_cast<const BaseSetup*>(m_pSetupObject);
    if (setup != nullptr && setup->m_uBehaviourScriptNameHash != 0) {
        // CleanupTrack runs first, while the script and everything it may refer to still exist;
        // only then is the script killed.
        CallScriptFunction(Hash("CleanupTrack"), this, VM::gCircuitPointerType.type);
        KillScript(setup->m_uBehaviourScriptNameHash);
    }
    ClearTrackEvents();
    if (bRestart)
        return;
    ReleaseAudio();
    SetIsActive(false);
    SetFlag(kVisible, false);
    CleanUpCollidableBody(false);
    m_pPrototype = nullptr;
    m_pCollisionData = nullptr;
    g_VisManager.DestroyInstances();
    DestroyInstances(m_pVehicleLightInstances);
    DestroyInstances(m_pSkidMarkLightInstances);
    // The default group is made current before the two groups are removed, so the current group is
    // never one that has gone.
    KoLightManager::SetCurrentLightGroup(KoLightManager::kDefaultGroup);
    KoLightManager::RemoveLightGroup(Hash("VehicleLights"));
    KoLightManager::RemoveLightGroup(Hash("skidmarklights"));
    EnvMap::DestroyGeometry();
    m_pSetupObject = nullptr;
    ClearAllScripts();
    // Both the member and the global pointer are cleared, so nothing reaches the old track's
    // navigation through either.
    m_pNavigation = nullptr;
    Navigation::SetNavigation(nullptr);
    if (TriggerManager* triggers = TrackGameServices::Get().GetTriggerManager())
        triggers->RemoveAllTriggers();
}

void Circuit::UpdateLogicAlways()
{
    StartLogic();
    UpdateScriptVM();
    Navigation::Update();
    // At half speed the instances are stepped only on even logic frames; everything else here
    // still runs on each one.
    if (!GetFlag(kHalfSpeed) || (GameTime::GetLogicFrameCount() & 1u) == 0)
        g_VisManager.UpdateInstances();
    UpdateAudio();
    UpdateTrackEvents();
    EndLogic();
}

void Circuit::PrepareForRendering(const KoFloatInVec& interpolation)
{
    if (!m_bRenderGeometry)
        return;
    float t = interpolation.GetAsFloat();
    float frameTime = GameTime::ms_fActualLastFrameTime;
    // A body stepped every other logic step spreads its motion over two.
    if (GetFlag(kHalfSpeed)) {
        // An interpolation of 0.4 becomes 0.2 on an odd frame count and 0.7 on an even one, so two
        // successive steps together sweep once from 0 to 1 without a jump.
        t *= 0.5f;
        frameTime *= 0.5f;
        if ((GameTime::GetLogicFrameCount() & 1u) == 0)
            t += 0.5f;
    }
    g_VisManager.PrepareForRendering(KoFloatInVec(t), frameTime);
}

void Circuit::Render()
{
    if (!m_bRenderGeometry)
        return;
    g_VisManager.RenderInstances();
    g_VisManager.RenderSkydome();
}

// Answers only the unique object name, giving 0 without a setup; other requests, and calls without
// the argument, go to the base class.
VrnScriptVM::VMValue Circuit::GetInfo(VrnScriptVM_IndexFunctionArgs* args)
{
    if (args == nullptr || !VM::HasArg(args, 1) || VM::Arg<uint32_t>(args, 1) != kInfoUniqueObjectName)
        return CollidableBody::GetInfo(args);
    const auto* setup = static_cast<const BaseSetup*>(m_pSetupObject);
    return UnsignedValue(setup != nullptr ? setup->m_uUniqueObjectNameHash : 0);
}

// Gives the script five values: this body, the other body, the other's type bits, and the setup
// names of both, with 0 where a setup is missing. The script's result is returned. If the array
// cannot be made, the script is not called and the result is 0.
uint32_t Circuit::CollisionDetected(EmCollisionObject* self, EmCollisionObject* other, const KoVector3&,
                                    const KoVector3&, EmCollisionResult&)
{
    VrnScriptVM::VMValue args;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args, 5))
        return 0;
    const VrnScriptVarType body = VM::gCollidableBodyPointerType.type;
    // Cast to the base class first, so that the stored address agrees with the type it is tagged
    // with.
    VrnScriptVMArrayTypeHandler::Set(args, 0, PointerValue(static_cast<CollidableBody*>(this), body));
    VrnScriptVMArrayTypeHandler::Set(args, 1, PointerValue(other->m_pBody, body));
    VrnScriptVMArrayTypeHandler::Set(args, 2, UnsignedValue(other->GetPhysObjectType() & kReportedTypeMask));
    VrnScriptVMArrayTypeHandler::Set(args, 3, UnsignedValue(self->m_pSetupObj != nullptr ? self->m_pSetupObj->m_uNameHash : 0));
    VrnScriptVMArrayTypeHandler::Set(args, 4, UnsignedValue(other->m_pSetupObj != nullptr ? other->m_pSetupObj->m_uNameHash : 0));
    return CallStandardScriptFunction(kHandleCollision, args).get<unsigned int>();
}

void Circuit::CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject* other, bool, const KoVector3&,
                                         const KoVector3&, EmCollisionResult&)
{
    // Bits are added, not assigned, so several contacts add up to one set of types.
    m_uCollisionReactionsThisFrameFlag |= other->GetPhysObjectType() & kReportedTypeMask;
}
