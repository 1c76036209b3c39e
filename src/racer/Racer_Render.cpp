// The racer's models and its share of the race's render passes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/debug/KoDebugPrims.h"
#include "engine/effects/EnvMap.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTRenderCommandManager.h"
#include "platform/gx/GX.h"
#include "racer/presentation/Character.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/circuit/RaceSwitches.h"
#include "track/vis/SHSampleManager.h"
#include "vehicle/Vehicle.h"

// Both are static, so a level set from the viewer applies to every racer.
bool Racer::m_bUseLODFromViewer = false;
uint32_t Racer::m_uLODLevel = 1;

namespace {

// Traffic is lit by this group directly; other racers copy its lights into a group of their own.
constexpr uint32_t kVehicleLightsHash = 0x4F786326; // "VehicleLights"
constexpr uint32_t kCameraTreeHash = Hash("Camera");
// Also serves as the mark for "no forest" and "no light group" further down.
constexpr uint32_t kNoneTree = 0x987B66C0;           // "none"
constexpr uint32_t kMixerAnimator = AnimMixerBase::kTypeHash;

// Passes null through, so a failed forest lookup can be tested on the forest alone.
const KoRenderForest* ForestOf(const ForestHeader* header)
{
    return header != nullptr ? header->m_pForest.get() : nullptr;
}

// A model of the forest's tree made the way every racer model is: the
// environment map's textures, no instance lights, the racers' mixer, a
// slot per branch for procedural matrices, and (unless it plays its own
// clips) mirroring the racer's graph.
BKTDynamicObject* CreateRacerModel(const KoRenderForest* forest, uint32_t treeHash, const char* name,
                                   bool mirrorsGraph = true)
{
    if (forest == nullptr)
        return nullptr;
    // The cast is needed because ReplaceTextures changes the forest it is given.
    KoRenderForest* textures = const_cast<KoRenderForest*>(forest);
    EnvMap::ReplaceTextures(textures);
    // A global switch read by other instances too, so it must be back to true before any return.
    KoRenderInstance::ms_bAddLights = false;
    BKTDynamicObject* model = BKTDynamicObject::CreateObject(forest, treeHash, name);
    KoRenderInstance::ms_bAddLights = true;
    EnvMap::ReplaceTextures(textures);
    // Tested after the switch and the textures have been dealt with; an earlier return would leave
    // lights off for later models.
    if (model == nullptr)
        return nullptr;
    model->SetAnimator(kMixerAnimator);
    model->CreateProceduralMatrices();
    if (mirrorsGraph)
        model->m_uFlags |= RacerRenderComponent::kModelMirrorsController;
    // Prepared once at the full factor here, before the regular prepare commands reach the model.
    model->PrepareForRendering(KoFloatInVec(1.0f), 0);
    return model;
}

// Below this speed the characters whose lower levels of detail lack parts
// keep every level, so the missing parts do not show while they stand.
constexpr float kAllLodsBelowMph = 10.0f;
// Compared by KeepsAllLods with the hash of the set-up's name.
constexpr uint32_t kAllLodsCharacters[] = {Hash("Grumbolo"), Hash("Vesper"), Hash("Tomlin"), Hash("Wingpod")};

// Debug statistics rows are this many pixels high.
constexpr uint32_t kDebugRowHeight = 13;

// The command manager calls plain functions with two untyped pointers, so these wrappers cast the
// object back and forward the call.
void CalculateSHSampleCommand(void* object, void*) { static_cast<Racer*>(object)->CalculateSHSample(); }

void SetLightGroupCommand(void* group, void*)
{
    // A lookup that found no group arrives here as null and leaves the current group in force.
    if (group != nullptr)
        KoLightManager::SetCurrentLightGroup(static_cast<KoLightGroup*>(group));
}

void StartSHLightingCommand(void* object, void*)
{
    Racer* racer = static_cast<Racer*>(object);
    // The racer's sample is shared by address, not copied, so the racer must stay alive until the
    // matching stop command has run.
    KoLightManager::ms_pPCRT_SHSample = &racer->m_SHSample;
    KoLightManager::ms_fPCRT_ParticleBrightness = racer->m_fParticleBrightness;
    KoLightManager::ms_bPCRT_SH_Enabled = true;
}

void StopSHLightingCommand(void*, void*)
{
    // The sample pointer stays set; the flag is what switches the lighting off. The brightness
    // returns to neutral for whatever is drawn next.
    KoLightManager::ms_bPCRT_SH_Enabled = false;
    KoLightManager::ms_fPCRT_ParticleBrightness = 1.0f;
}

// The level itself travels as the command's object.
void SetLODLevelCommand(void* level, void*) { KoLodBranch::s_uMinLod = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(level)); }
// The switch is global, so the reset command has to follow in the same queue or later objects
// would inherit it.
void ReturnOnlyExistingLodsCommand(void*, void*) { KoLodBranch::ms_bReturnOnlyExistingLODS = true; }
void ResetReturnOnlyExistingLodsCommand(void*, void*) { KoLodBranch::ms_bReturnOnlyExistingLODS = false; }

// The racer's health display, drawn with it: prepared at the factor its
// models are prepared at.
void PrepareHealthSystemCommand(void* health, void* factor)
{
    RacerProgressServices::Get().PrepareHealthSystem(*static_cast<HealthSystem*>(health),
                                                     *static_cast<const KoFloatInVec*>(factor));
}
void RenderHealthSystemCommand(void* health, void*)
{
    RacerProgressServices::Get().RenderHealthSystem(*static_cast<HealthSystem*>(health));
}

// Packs the level into the pointer's value: level 2 becomes address 2 and SetLODLevelCommand reads
// 2 back. It must not be dereferenced.
void* LodObject(uint32_t level) { return reinterpret_cast<void*>(static_cast<uintptr_t>(level)); }

} // namespace

// Builds the racer's models from its set-up: camera, vehicle, driver, passengers and special move,
// in that order. Light groups are made current before the models that belong to them, and the
// group found on entry is put back at the end. Without a set-up or a vehicle forest the racer
// keeps an empty render component.
void Racer::AutoCreateVehicleDynamicObject(BKTObjectFactory* factory)
{
    // Lets the method be called again for a racer that already has models.
    delete m_pRenderComponent;
    m_pRenderComponent = new RacerRenderComponent(this, factory);
    RacerSetup* setup = GetRacerSetup();
    if (setup == nullptr) {
        DebugTTYPrint(tty::kGame, "Racer %u: no set-up, no models\n", m_uRacerID);
        return;
    }
    char base[64];
    std::snprintf(base, sizeof base, "%s_Racer", setup->m_sName);

    // Racers of one vehicle each draw their own copy of its forest: the
    // copy is picked by how many racers before this one share it.
    const uint32_t vehicleForestHash = setup->m_aRacerModelParams[0].m_uiForestHash;
    // Only racers that already have a render component are counted. Three racers on one kart,
    // built in turn, therefore get copies 0, 1 and 2.
    uint32_t occurrence = 0;
    RacerRaceServices& race = RacerRaceServices::Get();
    for (uint32_t i = 0; i < 8; ++i) {
        const Racer* other = race.GetRacer(i);
        if (other != nullptr && other != this && other->m_pVehicle != nullptr && other->m_pRenderComponent != nullptr &&
            other->GetRacerSetup() != nullptr &&
            other->GetRacerSetup()->m_aRacerModelParams[0].m_uiForestHash == vehicleForestHash)
            ++occurrence;
    }
    const KoRenderForest* vehicleForest = ForestOf(g_forestManager.FindForest(vehicleForestHash, occurrence));
    if (vehicleForest == nullptr && occurrence != 0) {
        // Fewer copies loaded than racers drive the kart: the racer's
        // instances are its own, so it draws from the first copy.
        DebugTTYPrint(tty::kGame, "%s: no copy %u of its kart's models, sharing the first\n", setup->m_sName,
                      occurrence);
        vehicleForest = ForestOf(g_forestManager.FindForest(vehicleForestHash, 0u));
    }
    if (vehicleForest == nullptr) {
        DebugTTYPrint(tty::kGame, "%s: no vehicle forest, no models\n", setup->m_sName);
        return;
    }

    char cameraName[64];
    std::snprintf(cameraName, sizeof cameraName, "%s_Camera_%u", setup->m_sName, m_uRacerID);
    // The old camera is deleted once the new one exists, so a failed creation leaves the old one
    // in place.
    if (BKTDynamicObject* camera = BKTDynamicObject::CreateObject(vehicleForest, kCameraTreeHash, cameraName);
        camera != nullptr) {
        delete m_pCamera;
        m_pCamera = camera;
        camera->SetAnimator(kMixerAnimator);
        camera->m_vOffset = setup->m_aRacerModelParams[0].m_vModelOffset;
        // Off until a clip animates it (or the car viewer plays one on it).
        camera->Disable();
    }

    // Each racer lights its models through its own group, named from its
    // id so that the name is the same from run to run.
    KoLightGroup* previousGroup = KoLightManager::GetCurrentLightGroup();
    // Traffic does not get a group per racer; it shares one and is tinted by colour gain instead.
    if (!m_bIsTraffic) {
        char groupName[32];
        std::snprintf(groupName, sizeof groupName, "%u_VehicleLights", m_uRacerID);
        m_uDefaultLightGroupNameHash = Hash(groupName);
        KoLightGroup* group = KoLightManager::GetLightGroup(m_uDefaultLightGroupNameHash);
        // An existing group is used again as it is. Copying the shared lights into it a second
        // time would be wasted, so that happens only for a new group.
        if (group == nullptr) {
            group = KoLightManager::AddLightGroup(m_uDefaultLightGroupNameHash);
            KoLightGroup* shared = KoLightManager::GetLightGroup(kVehicleLightsHash);
            if (group != nullptr && shared != nullptr)
                group->AddLightsFromGroup(shared);
        }
        if (group != nullptr)
            KoLightManager::SetCurrentLightGroup(group);
    } else {
        m_uDefaultLightGroupNameHash = kVehicleLightsHash;
        KoLightManager::SetCurrentLightGroup(kVehicleLightsHash);
        // Switched on for the vehicle model alone and cleared right after it is created, so that
        // driver and passengers are made without it. CalculateSHSample later writes the gain.
        KoRenderPrimitive::ms_bInstancedColorGain = true;
    }

    const uint32_t vehicleTree = setup->m_aRacerModelParams[0].m_uiTreeHash;
    BKTDynamicObject* vehicle = CreateRacerModel(vehicleForest, vehicleTree, base);
    KoRenderPrimitive::ms_bInstancedColorGain = false;
    if (vehicle != nullptr)
        m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kVehicleModel, vehicle);

    const uint32_t driverForestHash = setup->m_aRacerModelParams[1].m_uiForestHash;
    // A driver hash of zero means the driver lives in the vehicle's forest; a forest that cannot
    // be found falls back to the same place.
    const KoRenderForest* driverForest =
        driverForestHash != 0 ? ForestOf(g_forestManager.FindForest(driverForestHash, 0u)) : vehicleForest;
    if (driverForest == nullptr)
        driverForest = vehicleForest;
    const uint32_t driverTree = setup->m_aRacerModelParams[1].m_uiTreeHash;
    if (driverTree != 0 && m_pDriver != nullptr) {
        // Slot 0 belongs to the driver and is set before the model is created; the special move's
        // models use the slots from 1 on.
        MaybeSetMiiSettings(0, driverTree);
        if (BKTDynamicObject* driver = CreateRacerModel(driverForest, driverTree, base); driver != nullptr) {
            m_pDriver->SetupToUseDynamicObject(driver, setup);
            m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kDriverModel, driver);
        }
    } else if (vehicle != nullptr) {
        // No driver: the kart itself plays the racer's animation sounds.
        Character::LinkSoundList(vehicle, setup, vehicleTree);
    }

    // Passengers and special-move models come from their own forest, or
    // the driver's.
    const auto forestOf = [&](uint32_t forestHash) {
        // The none hash skips the lookup. An unsuccessful lookup ends at the driver's forest as
        // well, which by now is the vehicle's if the driver had none.
        const KoRenderForest* own =
            forestHash != kNoneTree ? ForestOf(g_forestManager.FindForest(forestHash, 0u)) : nullptr;
        return own != nullptr ? own : driverForest;
    };
    for (uint32_t i = 0; i < kNumPassengers; ++i) {
        // Entry 0 is the vehicle and entry 1 the driver, so passenger 1 reads entry 3.
        const RacerModelParams& params = setup->m_aRacerModelParams[2 + i];
        if (params.m_uiTreeHash == kNoneTree || params.m_uiTreeHash == 0)
            continue;
        BKTDynamicObject* passenger = CreateRacerModel(forestOf(params.m_uiForestHash), params.m_uiTreeHash, base);
        if (passenger == nullptr)
            continue;
        // A model without a matching passenger character is still added to the render component
        // and drawn.
        if (m_apPassenger[i] != nullptr)
            m_apPassenger[i]->SetupToUseDynamicObject(passenger, setup);
        m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kPassengerModel, passenger);
    }

    // The special move's models, lit by a group of their own for the move
    // that asks for one, and switched off until the move shows them.
    if (m_uRevengeLightGroupNameHash != kNoneTree)
        KoLightManager::RemoveLightGroup(m_uRevengeLightGroupNameHash);
    m_uRevengeLightGroupNameHash = kNoneTree;
    KoLightGroup* vehicleGroup = KoLightManager::GetCurrentLightGroup();
    const RevengeParams& revenge = setup->m_RevengeParams;
    if (revenge.eType == kRevenge_SuperKivo) {
        char groupName[32];
        std::snprintf(groupName, sizeof groupName, "%u_RevengeLights", m_uRacerID);
        if (KoLightGroup* group = KoLightManager::AddLightGroup(Hash(groupName)); group != nullptr) {
            m_uRevengeLightGroupNameHash = Hash(groupName);
            // Current from here on, so the special move's models are created under this group. It
            // starts without the lights of the vehicle group.
            KoLightManager::SetCurrentLightGroup(group);
        }
    }
    for (uint32_t i = 0; i < kNumRevengeModels; ++i) {
        if (revenge.auRevengeModelTree[i] == kNoneTree)
            continue;
        MaybeSetMiiSettings(static_cast<int>(i) + 1, revenge.auRevengeModelTree[i]);
        // The last argument decides whether the model mirrors the racer's graph or plays clips of
        // its own.
        if (BKTDynamicObject* model = CreateRacerModel(forestOf(revenge.auRevengeModelForest[i]),
                                                       revenge.auRevengeModelTree[i], base,
                                                       revenge.abRevengeModelStateControlled[i]))
            m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kRevengeModel, model);
    }
    m_pRenderComponent->DisableObject(RacerRenderComponent::kRevengeModel, RacerRenderComponent::kAllModels);

    KoLightManager::SetCurrentLightGroup(vehicleGroup);
    // Puts back the group found on entry, so objects created afterwards do not end up in this
    // racer's lighting.
    KoLightManager::SetCurrentLightGroup(previousGroup);
    m_pRenderComponent->ResetAnimations();
    m_pRenderComponent->ResetDynamicObjectAnimationControls();
}

// True for a ghost car with no recording, or with one that is not playing. The prepare, render and
// shadow methods skip such a racer.
bool Racer::IsGhostWaiting() const
{
    return m_bIsGhostCar && (m_pGhostData == nullptr || !RacerRaceServices::Get().IsGhostPlaying(*m_pGhostData));
}

BKTDynamicObject* Racer::GetVehicleModel()
{
    return m_pRenderComponent != nullptr ? m_pRenderComponent->GetVehicleModel() : nullptr;
}

bool Racer::IsSuspensionAvailableForModels() const
{
    // With no render component there is nothing to object, so the answer is yes.
    return m_pRenderComponent == nullptr || m_pRenderComponent->IsSuspensionAvailableForModels();
}

bool Racer::IsFlashGhosted() const
{
    // Both flags are needed: a racer that flashes without the ghost effect is drawn normally.
    return m_bRacerCollisionsFlash_Ghosted && m_bRacerCollisionsFlash_UseGhostEffect;
}

// Estimates the light at the racer's place from nearby samples, then turns it into a grey gain for
// the models that do not use the sample itself. It runs as the first prepare command, ahead of the
// one that switches the sample lighting on.
void Racer::CalculateSHSample()
{
    if (!GXDrawsRead())
        return; // the sample only lights what is drawn
    // Ghostly racers get a cleared sample, and their gain is left as it was.
    if (m_bPoltergeist || IsFlashGhosted()) {
        m_SHSample.Clear();
        return;
    }
    // Each step may come up empty. In that case the estimate is not made and the sample keeps its
    // previous contents.
    if (m_pControl != nullptr)
        if (const NavRacingLineLocation* at = m_pControl->m_RacingLineTracker.GetBestValidLocation())
            if (const Viff::NavData::NavWaypoint* waypoint = at->GetWaypoint())
                SHSampleManager::sm_pInstance->CreateEstimateFromNearbySamples(waypoint, m_vPosition, m_SHSample,
                                                                               &m_fParticleBrightness);
    RacerRenderComponent* render = m_pRenderComponent;
    const bool icons = render != nullptr && (render->GetOverHeadIcon(false) != nullptr ||
                                             render->GetOverHeadIcon(true) != nullptr);
    // An ordinary racer with neither icon nor health display has no use for the gain.
    if (!m_bIsTraffic && !icons && m_pHealthSystem == nullptr)
        return;
    // Models lit without the sample (traffic, icons) take its brightness
    // as a grey gain.
    const auto dc = [&](int channel) { return std::clamp(m_SHSample.m_fCoeffs[channel][0], 0.0f, 1.0f); };
    // The usual luma weights, which add up to 1, then doubled: channels of 0.25 each give 0.5 and
    // a byte of 127, and channels of 0.5 already reach 255.
    float grey = 2.0f * std::clamp(0.299f * dc(0) + 0.587f * dc(1) + 0.114f * dc(2), 0.0f, 1.0f);
    using State = KoGlobalRenderState;
    if (State::ms_bPostEffectMultiplayerHackEnabled)
        grey = grey * State::ms_fViewportContrastMultiplier + State::ms_fViewportBrightnessBias;
    // Clamped again, since the doubling and the contrast step can leave the range and the cast to
    // a byte needs a value that fits.
    const uint8_t v = static_cast<uint8_t>(std::clamp(grey, 0.0f, 1.0f) * 255.0f);
    const GXColor gain = {v, v, v, 255};
    if (render == nullptr)
        return;
    // Either icon, or the vehicle itself, may be absent, hence the null test for each entry.
    for (BKTDynamicObject* model :
         {render->GetVehicleModel(), render->GetOverHeadIcon(false), render->GetOverHeadIcon(true)})
        if (model != nullptr && model->m_pInstance != nullptr)
            model->m_pInstance->m_platformInstanceData.m_InstanceColorGain = gain;
    if (m_pHealthSystem != nullptr)
        RacerProgressServices::Get().SetHealthSystemColourGain(*m_pHealthSystem, gain);
}

void Racer::PostPrepareForRendering(const KoFloatInVec& factor)
{
    // Preparation serves all views at once, so being visible in any one of them is enough.
    if (m_visibleThisFrame == 0 && !m_bForcePassVisibilityTest)
        return;
    // Each racer's statistics rows follow the previous racer's.
    if (m_uRacerID == 0)
        m_uDebugStatsPos = 1;
    else if (m_uDebugNumStats != 0)
        m_uDebugStatsPos += m_uDebugNumStats + 1;
    // Cleared after the position has used the previous count, and before this racer's own rows are
    // counted.
    m_uDebugNumStats = 0;
    if (m_pVehicle != nullptr)
        m_pVehicle->PostPrepareForRendering(m_uRacerID, factor);
    if (m_uAttachedItemTypeFlags != 0)
        RacerItemServices::Get().PrepareAttachedItemsForRendering(*this, factor);
    // Three rows from row 5 give a backing rectangle at y = 65 that is 39 pixels high.
    if (m_uDebugNumStats != 0)
        Debug_DrawRect2D(0.0f, static_cast<float>(kDebugRowHeight * m_uDebugStatsPos), 1280.0f,
                         static_cast<float>(kDebugRowHeight * m_uDebugNumStats), 0x40000000);
}

void Racer::RenderTrackMarks()
{
    if (m_pVehicle != nullptr)
        m_pVehicle->RenderTrackMarks();
}

void Racer::RenderOcclusionShadow()
{
    const int32_t view = RacerRaceServices::Get().GetCurrentView();
    // One bit per view: a mask of 5 means views 0 and 2. The range test comes before the shift
    // because shifting by a negative view number is undefined.
    const bool visible =
        m_bForcePassVisibilityTest || (view >= 0 && view < 4 && ((m_visibleThisFrame >> view) & 1u) != 0);
    // The approval viewer showing one model on its own shows no shadow.
    const bool viewingModel =
        RacerRaceServices::Get().IsApprovalViewerActive() && RacerToolServices::Get().GetCarViewerViewModels() != 0;
    // A racer drawn as a ghost, or not drawn at all, must not leave a shadow on the track. Of the
    // shadow flags just the lowest bit counts here.
    if (!visible || viewingModel || !GetFlag(kVisible) || IsFlashGhosted() || m_bPoltergeist ||
        m_eState < kRacer_Active || IsGhostWaiting() || m_pVehicle == nullptr || (m_uiShadowDisabledFlags & 1u) != 0)
        return;
    m_pVehicle->RenderOcclusionShadow();
}

// Queues the work that places the racer's models for this frame. The checks match those of
// drawing, except that one visible view suffices, because the result is shared by the views.
void Racer::AddPrepareForRenderingCommands(BKTRenderCommandManager* manager, const KoFloatInVec& factor)
{
    if (m_pRenderComponent == nullptr || IsGhostWaiting() || m_eState < kRacer_Active || !GetFlag(kVisible) ||
        (m_visibleThisFrame == 0 && !m_bForcePassVisibilityTest))
        return;
    m_pRenderComponent->UpdateActiveAnimations();
    float t = factor.GetAsFloat();
    if (m_bIsGhostCar) {
        // A ghost stands where its recording put it this step.
        t = 1.0f;
    } else if (GetFlag(kHalfSpeed)) {
        // A body stepped every other logic step spreads its motion over two.
        t *= 0.5f;
        if ((GameTime::GetLogicFrameCount() & 1u) == 0)
            t += 0.5f;
    }
    // The order in the queue matters: the sample is calculated, then made current, then the models
    // are prepared under it, and the last command switches it off again.
    manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering, &CalculateSHSampleCommand, this, nullptr);
    manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering, &StartSHLightingCommand, this, nullptr);
    m_pRenderComponent->AddPrepareForRenderingCommands(manager, KoFloatInVec(t));
    // A camera object a clip animates moves with the racer's models.
    if (m_pCamera != nullptr && (m_pCamera->m_uFlags & BKTDynamicObject::kEnabled) != 0)
        manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering, &BKTDynamicObject::PrepareForRenderingCommand,
                            m_pCamera, &m_pRenderComponent->m_fInterpolation);
    if (m_pHealthSystem != nullptr)
        manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering, &PrepareHealthSystemCommand,
                            m_pHealthSystem, &m_pRenderComponent->m_fInterpolation);
    // Queued last so the next object's preparation does not pick up this racer's sample.
    manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering, &StopSHLightingCommand, this, nullptr);
}

// Queues the drawing of one racer for the current view. Global render state (light group, sample
// lighting, level of detail) is set by commands before the models and put back by commands after
// them.
void Racer::AddRenderCommands(BKTRenderCommandManager* manager, bool existingLodsOnly)
{
    // The heads are marked again by this frame's commands, and their bones
    // found again (the models may have changed).
    for (int slot = 0; slot < kNumMiiSlots; ++slot) {
        if (m_pMiiModel[slot] != nullptr)
            m_MiiNeedsRender[slot] = false;
        // Cleared even for racers that return below, so no pointer into an old model survives.
        m_pAttachMiiMatrix[slot] = nullptr;
    }
    if (m_pRenderComponent == nullptr || IsGhostWaiting() || RaceSwitches::g_bHideRacerModels)
        return;
    RacerRaceServices& race = RacerRaceServices::Get();
    const int32_t view = race.GetCurrentView();
    // Drawing is done per view, so here the bit of the current view is tested, not the whole mask.
    const bool visible =
        m_bForcePassVisibilityTest || (view >= 0 && view < 4 && ((m_visibleThisFrame >> view) & 1u) != 0);
    if (visible && m_eState >= kRacer_Active && GetFlag(kVisible)) {
        // Called directly, not queued, so it runs ahead of the commands added below.
        RacerItemServices::Get().RenderAttachedItems(*this);
        constexpr auto kRender = BKTRenderCommandManager::kRender;
        manager->AddCommand(kRender, &SetLightGroupCommand, KoLightManager::GetLightGroup(m_uDefaultLightGroupNameHash),
                            nullptr);
        manager->AddCommand(kRender, &StartSHLightingCommand, this, nullptr);
        // The lower levels are meant for several views, the fast modes or a level chosen in the
        // viewer. Otherwise the minimum is 0, which holds nothing back.
        const bool lod = race.GetNumViews() > 1 || RaceSwitches::g_bFastRendering ||
                         RaceSwitches::g_bSplitScreenRendering || m_bUseLODFromViewer;
        manager->AddCommand(kRender, &SetLODLevelCommand, LodObject(lod ? m_uLODLevel : 0), nullptr);
        if (m_pMiiModel[0] != nullptr)
            manager->AddCommand(kRender, &SetMiiNeedsRender, this, nullptr);
        const bool plainMove = m_pRevengeManager->m_eRevengeMode == kRevengeOff ||
                               m_pRevengeManager->m_eRevengeMode == kRevengeIdle;
        // Restricting the racer to existing levels is reserved for plain driving. A special move,
        // a large collision, a playing reaction, a ghost or a slow character from the list keeps
        // the full choice.
        if (existingLodsOnly && plainMove && !m_bIsGhostCar && !m_bLargeCollision &&
            (m_pRenderComponent->m_uFlags & RacerRenderComponent::kReactionPlaying) == 0 && !KeepsAllLods())
            manager->AddCommand(kRender, &ReturnOnlyExistingLodsCommand, this, nullptr);
        // Any of the three ghostly states sends the models through the ghost commands, at full
        // strength.
        if (m_bIsGhostCar || m_bPoltergeist || IsFlashGhosted())
            m_pRenderComponent->AddRenderGhostCommands(manager, 1.0f);
        else
            m_pRenderComponent->AddRenderCommands(manager);
        if (m_pHealthSystem != nullptr)
            manager->AddCommand(kRender, &RenderHealthSystemCommand, m_pHealthSystem, nullptr);
        // From here the global state is put back. Without these commands the next object would be
        // drawn with this racer's lights and level of detail.
        manager->AddCommand(kRender, &SetLightGroupCommand, KoLightManager::GetLightGroup(KoLightManager::kDefaultGroup),
                            nullptr);
        manager->AddCommand(kRender, &StopSHLightingCommand, this, nullptr);
        manager->AddCommand(kRender, &SetLODLevelCommand, LodObject(0), nullptr);
        // Queued whether or not the restriction was set, as setting false twice changes nothing.
        manager->AddCommand(kRender, &ResetReturnOnlyExistingLodsCommand, this, nullptr);
    }
    // Outside the visibility test, so it is queued for an unseen racer too, but not after the
    // early return above.
    manager->AddCommand(BKTRenderCommandManager::kRender, &UpdateTargetManCommand, this, nullptr);
}

// True for a listed character that is nearly standing still. AddRenderCommands then does not
// restrict it to existing levels.
bool Racer::KeepsAllLods() const
{
    // The absolute value covers reversing: -12 mph counts as moving, -4 does not.
    if (std::fabs(m_fSpeedMPH.GetAsFloat()) >= kAllLodsBelowMph)
        return false;
    const RacerSetup* setup = GetRacerSetup();
    // A racer without a set-up is looked up as 0, not as the hash of some name.
    const uint32_t name = setup != nullptr ? Hash(setup->m_sName) : 0;
    return std::find(std::begin(kAllLodsCharacters), std::end(kAllLodsCharacters), name) !=
           std::end(kAllLodsCharacters);
}

// Once called, the level applies in a single full view as well, since the flag is one of the
// conditions in AddRenderCommands.
void Racer::SetLODLevelFromViewer(uint32_t level)
{
    m_bUseLODFromViewer = true;
    m_uLODLevel = level;
}
