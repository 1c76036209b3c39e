#include "devtools/viewers/CarViewerState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "camera/KoCameraManager.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/body/SurfaceType.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/effects/EnvMap.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "platform/DebugChannels.h"
#include "platform/host/HostStop.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/BaseSetup.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "vehicle/Vehicle.h"

CarViewerState* CarViewerState::s_pInstance = nullptr;

namespace {

constexpr const char* kEnvironmentFile = "Resource/Tracks/ViewerEnvironment.zif";
constexpr uint32_t kAnimateForever = 0x7FFFFFFF;
constexpr uint32_t kGrey = Hash("GREY");
constexpr uint32_t kVehicleLights = Hash("VehicleLights");

// The reaction preview's cycle; the first seven are the reaction data's.
constexpr uint32_t kReactionCycle[] = {
    0xA7A4B00F, 0x7CAD4E8C, 0x1B13CF01, 0x46770A3A, 0x9DB1D546, 0x68BD232B, 0x7E91A0E2,
    Hash("NodeTauntSelectFwd"), Hash("NodeTauntSelectBack"), Hash("NodeTauntSelectRight"), Hash("NodeTauntSelectLeft"),
};

// The first word found in an item's name names the gadget: "Super Dash"
// before "Dash", and the mine is the mortar's gadget.
struct ItemGadget {
    const char* word;
    uint32_t gadget;
};
constexpr ItemGadget kItemGadgets[] = {
    {"Revenge", 0xB678E022}, {"Bullit", 0x84418B5F}, {"Homing", 0x7711877D}, {"Super Dash", 0xBA8E1DCA},
    {"Dash", 0x53EB2F26},    {"Mortar", 0x805C3C3B}, {"Mine", 0x805C3C3B},   {"Rainbow", 0x84917C21},
};

// Racers whose driver has a second skin, viewed as one more model.
constexpr uint32_t kTwoSkinRacers[] = {Hash("KivoCar"), Hash("Vesper")};

bool HasSecondSkin(const Racer& racer)
{
    const RacerSetup* setup = racer.GetRacerSetup();
    if (setup == nullptr)
        return false;
    const uint32_t name = Hash(setup->m_sName);
    return name == kTwoSkinRacers[0] || name == kTwoSkinRacers[1];
}

RacerRenderComponent* RenderOf(Racer* racer) { return racer != nullptr ? racer->m_pRenderComponent : nullptr; }

// A show animation on every model of the racer; "none" ends show mode.
void ShowRacerAnimation(Racer& racer, uint32_t animation, uint32_t loops)
{
    if (RacerRenderComponent* render = racer.m_pRenderComponent; render != nullptr) {
        if (animation == CarViewerState::kNone)
            render->ResetAnimations();
        else
            render->ShowAnimation(animation, loops);
    }
}

// The model the viewer places the world by: the special-move vehicle while
// the racer drives it.
BKTDynamicObject* ViewedVehicleModel(const Racer& racer)
{
    const RacerRenderComponent* render = racer.m_pRenderComponent;
    if (render == nullptr)
        return nullptr;
    const RacerSetup* setup = racer.GetRacerSetup();
    if (racer.IsUsingRevengeVehicle() && setup != nullptr)
        return render->FindObject(RacerRenderComponent::kRevengeModel,
                                  static_cast<uint32_t>(setup->m_RevengeParams.iRevengeVehicleModel));
    return render->GetVehicleModel();
}

template <typename Visit>
void ForEachInstance(BKTObjectFactory* factory, Visit visit)
{
    if (factory == nullptr)
        return;
    for (BKTDynamicObject* object = factory->m_pObjectList; object != nullptr; object = object->m_pNext)
        for (KoRenderInstance* instance = object->m_pInstance; instance != nullptr; instance = instance->m_pNext)
            visit(*instance);
    for (KoRenderInstance* instance = factory->m_pStaticInstanceList; instance != nullptr; instance = instance->m_pNext)
        visit(*instance);
}

template <typename Visit>
void ForEachObject(BKTObjectFactory* factory, Visit visit)
{
    if (factory != nullptr)
        for (BKTDynamicObject* object = factory->m_pObjectList; object != nullptr; object = object->m_pNext)
            visit(*object);
}

// Every instance of the factory placed once by `placement`.
void PlaceInstances(BKTObjectFactory* factory, KoMatrix44& placement)
{
    ForEachInstance(factory, [&placement](KoRenderInstance& instance) {
        instance.m_pWorldTransform = &placement;
        instance.m_bOverrideMatrix = 0;
        instance.UpdateWorldTransforms();
        instance.m_bOverrideMatrix = 0;
        instance.m_pWorldTransform = nullptr;
    });
}

BKTObjectFactory* FactoryFor(const ForestHeader* forest)
{
    auto* factory = new BKTObjectFactory;
    factory->AutoCreateObjects(forest->m_pForest.get(), false, nullptr, 0);
    return factory;
}

// The newest forest of the name, which is the environment file's: a track
// loaded before it may have a forest of the same name.
const ForestHeader* FindLoadedForest(uint32_t nameHash)
{
    const ForestHeader* newest = nullptr;
    for (const ForestHeader* forest = g_forestManager.FindForest(nameHash, nullptr); forest != nullptr;
         forest = g_forestManager.FindForest(nameHash, forest))
        newest = forest;
    return newest != nullptr && newest->m_pForest.get() != nullptr ? newest : nullptr;
}

// Runs the resource manager until its queue is empty, or the host stops.
void LoadQueued()
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    while (resources != nullptr && resources->GetQueueLength() != 0 && !host_stop::Requested())
        resources->Update();
}

// Light group `group` current for the scope; the previous one afterwards.
class CurrentLightGroup {
public:
    explicit CurrentLightGroup(KoLightGroup* group) : m_previous(KoLightManager::GetCurrentLightGroup())
    {
        KoLightManager::SetCurrentLightGroup(group);
    }
    ~CurrentLightGroup() { KoLightManager::SetCurrentLightGroup(m_previous); }
    CurrentLightGroup(const CurrentLightGroup&) = delete;
    CurrentLightGroup& operator=(const CurrentLightGroup&) = delete;

private:
    KoLightGroup* m_previous;
};

bool ViewerRayForItems(const KoVector3& start, const KoVector3& dir, float length, EmCollisionRayCastResult* result)
{
    return CarViewerState::DoRayCheck(start, dir, KoFloatInVec(length), result);
}

bool ViewerRayForWheels(const KoVector3& top, const KoVector3& direction, const KoFloatInVec& length, KoVector3* point,
                        KoVector3* normal, uint32_t* surfaceType)
{
    EmCollisionRayCastResult result;
    if (!CarViewerState::DoRayCheck(top, direction, length, &result))
        return false;
    *point = result.m_vContactPoint;
    *normal = result.m_vContactNormal;
    // The wheels feel the surface the road shows.
    const CarViewerState* viewer = CarViewerState::s_pInstance;
    *surfaceType = viewer != nullptr ? viewer->m_uSurfaceTypeIndex : CarViewerState::kNone;
    return true;
}

} // namespace

bool CarViewerState::CarViewerPrimCollector::AcceptPrimitive(KoRenderPrimitive* const primitive,
                                                             const KoMatrix44* const)
{
    const KoRenderMaterial* material = primitive != nullptr ? primitive->GetMaterial() : nullptr;
    const char* name = material != nullptr ? material->m_pName.get() : nullptr;
    if (name != nullptr && std::strncmp(name, m_viewer.m_sHighlightMaterial, sizeof m_viewer.m_sHighlightMaterial) != 0)
        return true;
    return m_viewer.m_uHighlightCount != 0;
}

CarViewerState::CarViewerState(VrnScriptVMDebugTransport* transport)
    : m_uShowingReactionsTypeHash(kReactionCycle[0]), m_pTransport(transport),
      m_link(m_pTransport, tty::kCarViewer)
{
    s_pInstance = this;
    SetCarViewerLink(this);
}

CarViewerState::~CarViewerState()
{
    OnExit();
    if (s_pInstance == this) {
        s_pInstance = nullptr;
        SetCarViewerLink(nullptr);
    }
    delete m_pTransport;
}

void CarViewerState::OnEnter()
{
    m_pPrimCollector = new CarViewerPrimCollector(*this);
    KoGlobalRenderState::ms_bShaderCacheFileWriteEnabled = false;
    m_flags.m_uOrthogonalView = 0;
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr)
        resources->LoadResource(kEnvironmentFile, Res_ViffFile, false, false);
    m_eMode = kLoading;
    m_bHUDHidden = true;
    m_flags.m_uViewModels = 0;
    m_iShowAnimation = -1;
    if (RaceManager* race = RaceManager::s_pInstance; race != nullptr)
        race->SetCarViewerActive(true);
    if (Racer* racer = RaceManager::GetLocalRacer(0); racer != nullptr)
        racer->m_uCheats |= Racer::kCheat_InfiniteBoost;
    m_bShowDebugData = RaceManager::g_bShowDebugData;
    RaceManager::g_bShowDebugData = false;
    if (m_uSurfaceType == kNone && g_numSurfaceTypes != 0) {
        m_uSurfaceTypeIndex = 0;
        m_uSurfaceType = g_surfaceTypes[0].mNameHash;
    }
    if (m_pPreviewForest == nullptr)
        m_pPreviewForest = new PreviewForest;
    m_bLinkStarted = m_link.Start();
    // The post effects need a definition to use without a track.
    FogController::AddDefinition("Default", 0.0f, FogParameters{});
    ExposureController::AddDefinition("Default", 0.0f, ExposureParameters{});
    BloomController::AddDefinition("Default", 0.0f, BloomParameters{});
    Vehicle::ms_pCarViewerRayTest = ViewerRayForWheels;
    Item::ms_pfnCarViewerRayCheck = ViewerRayForItems;
}

void CarViewerState::OnExit()
{
    if (m_eMode == kInit)
        return; // never entered, or already left
    m_link.Stop();
    m_bLinkStarted = false;
    ViewerFrameFlush();
    Vehicle::ms_pCarViewerRayTest = nullptr;
    Item::ms_pfnCarViewerRayCheck = nullptr;
    KoGlobalRenderState::ms_bShaderCacheFileWriteEnabled = true;
    if (RaceManager* race = RaceManager::s_pInstance; race != nullptr)
        race->SetCarViewerActive(false);
    if (Racer* racer = RaceManager::GetLocalRacer(0); racer != nullptr)
        racer->m_uCheats &= ~Racer::kCheat_InfiniteBoost;
    delete m_pSkydome;
    m_pSkydome = nullptr;
    for (BKTObjectFactory*& tile : m_pEnvironment) {
        delete tile;
        tile = nullptr;
    }
    while (m_pVehicleLightInstances != nullptr) {
        KoRenderInstance* next = m_pVehicleLightInstances->m_pNext;
        delete m_pVehicleLightInstances;
        m_pVehicleLightInstances = next;
    }
    ReleasePreviewForest();
    delete m_pPreviewForest;
    m_pPreviewForest = nullptr;
    if (ResourceManager* resources = ResourceManager::s_pResourceManager; resources != nullptr)
        resources->UnloadResource(kEnvironmentFile);
    RaceManager::g_bShowDebugData = m_bShowDebugData;
    RaceManager::g_bHideRacerModels = false;
    BKTCameraManager::ResetRacerZeroCamera();
    if (KoGlobalRenderState::ms_pCurrentPrimCollector == m_pPrimCollector)
        KoGlobalRenderState::ms_pCurrentPrimCollector = m_pPrimCollector->m_pNext;
    delete m_pPrimCollector;
    m_pPrimCollector = nullptr;
    m_eMode = kInit;
}

void CarViewerState::UpdateLogic()
{
    switch (m_eMode) {
    case kInit: break;
    case kLoading:
        if (ResourceManager* resources = ResourceManager::s_pResourceManager;
            resources == nullptr || resources->GetQueueLength() == 0)
            LoadEnvironment();
        break;
    case kViewer: UpdateViewer(); break;
    }
}

void CarViewerState::LoadEnvironment()
{
    if (const ForestHeader* sky = FindLoadedForest(Hash("skydome.Forest")); sky != nullptr)
        m_pSkydome = FactoryFor(sky);
    if (const ForestHeader* road = FindLoadedForest(Hash("track.Forest")); road != nullptr) {
        // Each tile lights itself in its own group.
        for (uint32_t tile = 0; tile < kNumRoadTiles; ++tile) {
            uint32_t group = KoLightManager::kDefaultGroup;
            if (tile != 0) {
                char name[16];
                std::snprintf(name, sizeof name, "bin %u", tile);
                group = Hash(name);
                if (KoLightManager::GetLightGroup(group) == nullptr)
                    KoLightManager::AddLightGroup(group);
            }
            KoLightManager::SetCurrentLightGroup(group);
            m_pEnvironment[tile] = FactoryFor(road);
        }
        KoLightManager::SetCurrentLightGroup(KoLightManager::kDefaultGroup);
    }
    if (const ForestHeader* lights = FindLoadedForest(Hash("vehiclelights.Forest")); lights != nullptr) {
        CurrentLightGroup scope(KoLightManager::AddLightGroup(kVehicleLights));
        m_pVehicleLightInstances = lights->m_pForest->CreateAutoInstances(true);
    }
    m_eMode = kViewer;
}

void CarViewerState::UpdateViewer()
{
    m_bJustReceivedItem = false;
    Racer* racer = RaceManager::GetLocalRacer(0);
    if (racer != nullptr) {
        if (m_flags.m_uViewModels != 0) {
            // The model viewed holds still.
            racer->SetPosition(KoVector3(0.0f, 0.25f, 0.0f));
            racer->m_qRotation = KoQuaternionConstants::g_IDENTITY;
            racer->m_bWorldTransformDirty = true;
            racer->m_fSpeed = KoFloatInVec(0.0f);
            racer->m_fSpeedMPH = KoFloatInVec(0.0f);
        }
        m_fOldEnvironmentDist = m_fEnvironmentDist;
        if (!GameTime::ms_bPausedUpdate && !GameTime::ms_bSystemPause)
            m_fEnvironmentDist += racer->m_fSpeed;
        if (m_pPreviewForest != nullptr && m_pPreviewForest->pFactory != nullptr) {
            m_pPreviewForest->pFactory->UpdateDynamicPosition(racer->m_vPosition, racer->m_qRotation);
            m_pPreviewForest->pFactory->Update();
        }
    }
    const bool preview = m_pPreviewForest != nullptr && m_pPreviewForest->pForest != nullptr;
    RaceManager::g_bHideRacerModels = (preview && !m_flags.m_bPreviewAttached) || m_flags.m_bRacerHidden;
    if (m_flags.m_bSynchronisingAnimation && preview)
        SynchroniseAnimations(RenderOf(racer));
    if (racer != nullptr) {
        if (m_flags.m_uViewModels != 0)
            StepViewModels(*racer);
        if (m_flags.m_bShowingReactions)
            StepReactions(*racer);
    }
    TryReceiveNetData();
}

void CarViewerState::SynchroniseAnimations(RacerRenderComponent* render)
{
    // The preview plays its clips once; when all have finished and the
    // racer's show animation restarts, so do they.
    bool allFinished = true;
    ForEachObject(m_pPreviewForest->pFactory, [&allFinished](BKTDynamicObject& object) {
        object.SetAnimLoopCount(0);
        allFinished = allFinished && !object.IsAnimating();
    });
    if (render != nullptr && (render->m_uFlags & RacerRenderComponent::kShowMode) != 0 &&
        render->SynchroniseShowAnimations(allFinished))
        ForEachObject(m_pPreviewForest->pFactory, [](BKTDynamicObject& object) { object.RestartAnims(); });
}

void CarViewerState::StepViewModels(Racer& racer)
{
    const RacerRenderComponent* render = racer.m_pRenderComponent;
    if (render == nullptr)
        return;
    if (DevToolsPressedOnce(DevToolsInput::PadRight)) {
        const uint32_t count = render->m_uNumViewableModels + (HasSecondSkin(racer) ? 1 : 0);
        const uint32_t next = m_flags.m_uViewModels + 1;
        SetViewModels(next > count ? 1 : next);
    }
    if (DevToolsPressedOnce(DevToolsInput::PadLeft))
        SetViewModels(m_flags.m_uViewModels > 1 ? m_flags.m_uViewModels - 1 : render->m_uNumViewableModels);
}

void CarViewerState::StepReactions(Racer& racer)
{
    static uint32_t uDelay = 0;
    if (m_flags.m_bShowingAnimations)
        ApprovalViewerShowAnimations(0);
    const bool right = DevToolsPressedOnce(DevToolsInput::PadRight);
    if (right || DevToolsPressedOnce(DevToolsInput::PadLeft)) {
        ShowRacerAnimation(racer, kNone, kAnimateForever);
        m_uShowingReactionsTypeHash = StepReaction(m_uShowingReactionsTypeHash, right);
    }
    racer.m_fAccelerator = KoFloatInVec(1.0f);
    RacerRenderComponent* render = racer.m_pRenderComponent;
    if (render == nullptr || (render->m_uFlags & RacerRenderComponent::kReactionPlaying) != 0)
        return;
    // While no reaction plays, one is asked for every 17 ticks.
    if (uDelay == 0) {
        render->PlayReaction(m_uShowingReactionsTypeHash);
        uDelay = 16;
    } else {
        --uDelay;
    }
}

uint32_t CarViewerState::StepReaction(uint32_t reaction, bool forward)
{
    constexpr uint32_t count = std::size(kReactionCycle);
    for (uint32_t i = 0; i < count; ++i)
        if (kReactionCycle[i] == reaction)
            return kReactionCycle[forward ? (i + 1) % count : (i + count - 1) % count];
    return reaction;
}

uint32_t CarViewerState::GadgetForItem(const char* item)
{
    for (const ItemGadget& entry : kItemGadgets)
        if (std::strstr(item, entry.word) != nullptr)
            return entry.gadget;
    return 0;
}

void CarViewerState::TryReceiveNetData()
{
    PreviewFile file{};
    if (m_pPreviewForest == nullptr || !m_link.TryReceiveNetData(&file))
        return;
    ReleasePreviewForest();
    PreviewForest& preview = *m_pPreviewForest;
    preview.pCpuData = file.cpuData;
    preview.pGpuData = file.gpuData;
    preview.pForest = KoRenderForest::CreateFromFileInMemory(file.cpuData, file.cpuData,
                                                             static_cast<uint32_t>(file.cpuSize), file.gpuData,
                                                             static_cast<uint32_t>(file.gpuSize));
    if (preview.pForest == nullptr) {
        // A malformed file: its buffers go, and the racer stays in view.
        DebugTTYPrint(tty::kCarViewer, "    not a forest, bye.\n");
        preview.Release();
        return;
    }
    EnvMap::ReplaceTextures(preview.pForest);
    KoLightManager::SetCurrentLightGroup(KoLightManager::kDefaultGroup);
    preview.pFactory = new BKTObjectFactory;
    preview.pFactory->AutoCreateObjects(preview.pForest, false, nullptr, 0);
    constexpr uint32_t autoClip = Hash("Auto");
    ForEachObject(preview.pFactory, [](BKTDynamicObject& object) {
        if (object.AnimExists(autoClip))
            object.PlayAnimation(autoClip, 1.0f, 0.0f, kAnimateForever, 0.0f);
    });
    RaceManager::g_bHideRacerModels = true;
}

void CarViewerState::ReleasePreviewForest()
{
    if (m_pPreviewForest != nullptr)
        m_pPreviewForest->Release();
}

KoMatrix44 CarViewerState::RoadTileMatrix(const KoMatrix44& rotation, const KoVector3& vehicle, float distance,
                                          uint32_t tile)
{
    const KoVector3 across = rotation.m_vRowX.AsKoVector3();
    const KoVector3 ahead = rotation.m_vRowZ.AsKoVector3();
    const KoVector3 base = KoVector3(vehicle.x, 0.0f, vehicle.z) - ahead * distance;
    const float along = -kRoadTileLength + kRoadTileLength * static_cast<float>(tile);
    KoMatrix44 placement = rotation;
    placement.SetTranslation(base + ahead * along + across * kRoadSideOffset);
    return placement;
}

void CarViewerState::ShowRoadSurface(KoRenderInstance& instance) const
{
    const bool grey = m_flags.m_bShowGreyRoad;
    const uint32_t shown = grey ? kGrey
                           : m_uSurfaceTypeIndex < kMaxSurfaceTypes ? g_surfaceTypes[m_uSurfaceTypeIndex].mViewerSurfaceHash
                                                                    : kNone;
    const auto set = [&instance](uint32_t branch, KoRenderInstance::VisibilityOverideTypes visibility) {
        if (const unsigned int index = instance.GetBranchIndex(branch); index != 0xFFFFFFFFu)
            instance.SetBranchVisibilityRecursive(static_cast<int>(index), visibility);
    };
    set(shown, KoRenderInstance::VOT_ALWAYS_ON);
    for (uint32_t s = 0; s < g_numSurfaceTypes && s < kMaxSurfaceTypes; ++s)
        if (g_surfaceTypes[s].bDrivable && g_surfaceTypes[s].mViewerSurfaceHash != shown)
            set(g_surfaceTypes[s].mViewerSurfaceHash, KoRenderInstance::VOT_ALWAYS_OFF);
    if (!grey)
        set(kGrey, KoRenderInstance::VOT_ALWAYS_OFF);
}

void CarViewerState::PrepareForRendering(const KoFloatInVec& fraction)
{
    Racer* racer = RaceManager::GetLocalRacer(0);
    const BKTDynamicObject* vehicleModel = racer != nullptr && racer->m_pVehicle != nullptr ? ViewedVehicleModel(*racer)
                                                                                            : nullptr;
    const KoMatrix44* vehicle = vehicleModel != nullptr ? vehicleModel->GetWorldTransform() : nullptr;
    if (m_eMode == kViewer && m_pSkydome != nullptr) {
        m_pSkydome->PrepareForRendering(fraction);
        if (vehicle != nullptr) {
            const KoVector3 heading = vehicle->m_vRowZ.AsKoVector3();
            const KoVector3 position = vehicle->m_vTran.AsKoVector3();
            KoMatrix44 rotation;
            rotation.SetToRotation(KoVector3(0.0f, 1.0f, 0.0f), std::atan2(heading.x, heading.z));
            m_mSkyDomeMatrix = rotation;
            m_mSkyDomeMatrix.SetTranslation(position);
            PlaceInstances(m_pSkydome, m_mSkyDomeMatrix);
            const float old = m_fOldEnvironmentDist.v;
            const float distance = std::fmod(old + (m_fEnvironmentDist.v - old) * fraction.v, kRoadTileLength);
            for (uint32_t tile = 0; tile < kNumRoadTiles; ++tile) {
                KoMatrix44 placement = RoadTileMatrix(rotation, position, distance, tile);
                PlaceInstances(m_pEnvironment[tile], placement);
                ForEachInstance(m_pEnvironment[tile], [this](KoRenderInstance& instance) { ShowRoadSurface(instance); });
            }
            if (m_pPreviewForest != nullptr && m_pPreviewForest->pFactory != nullptr) {
                m_pPreviewForest->pFactory->PrepareForRendering(fraction);
                KoMatrix44 placement = rotation;
                placement.SetTranslation(position);
                PlaceInstances(m_pPreviewForest->pFactory, placement);
            }
        }
    }
    m_uHighlightCount ^= 1u;
}

void CarViewerState::RenderEnvironmentNow() const
{
    if (m_pSkydome != nullptr)
        m_pSkydome->Render();
    for (BKTObjectFactory* tile : m_pEnvironment)
        if (tile != nullptr)
            tile->Render();
}

void CarViewerState::RenderEnvironment()
{
    if (s_pInstance != nullptr)
        s_pInstance->RenderEnvironmentNow();
}

void CarViewerState::Render()
{
    if (m_eMode != kViewer)
        return;
    if (!m_flags.m_bEnvironmentHidden && m_flags.m_uOrthogonalView == 0)
        RenderEnvironmentNow();
    if (m_pPreviewForest != nullptr && m_pPreviewForest->pFactory != nullptr) {
        KoLightGroup* lights = KoLightManager::GetLightGroup(kVehicleLights);
        CurrentLightGroup scope(lights != nullptr ? lights : KoLightManager::GetCurrentLightGroup());
        m_pPreviewForest->pFactory->Render();
    }
    if (const SurfaceType* surface = m_uSurfaceType != kNone ? LookupSurface(m_uSurfaceType) : nullptr;
        surface != nullptr) {
        char name[sizeof surface->mName + 1] = {};
        std::memcpy(name, surface->mName, sizeof surface->mName);
        KoDebugPrint(12, 0, "%s", name);
    }
    const auto low = [this] { return static_cast<uint8_t>(m_nameColours()); };
    const uint8_t green = low();
    const uint8_t red = low();
    const uint8_t blue = low();
    KoDebugPrint(40, 0, KoDebugPrintColour{red, green, blue, 255}, "Viewer Name: %s", m_link.TargetName());
}

void CarViewerState::StartPrimCollector()
{
    if (m_pPrimCollector == nullptr || KoGlobalRenderState::ms_pCurrentPrimCollector == m_pPrimCollector)
        return;
    m_pPrimCollector->m_pNext = KoGlobalRenderState::ms_pCurrentPrimCollector;
    KoGlobalRenderState::ms_pCurrentPrimCollector = m_pPrimCollector;
}

bool CarViewerState::DoRayCheck(const KoVector3& origin, const KoVector3& direction, const KoFloatInVec& length,
                                EmCollisionRayCastResult* result)
{
    if (direction.y >= 0.0f || origin.y <= 0.0f)
        return false;
    const float across = direction.x * direction.x + direction.z * direction.z;
    const float h = across > KoFloatInVecConstants::g_EPSILON.v ? std::sqrt(across) : 0.0f;
    const float t = origin.y * KoSinLookup(std::atan2(origin.y, h));
    result->m_fIntersectDistance = KoFloatInVec(t);
    if (t > length.v)
        return false;
    result->m_vContactPoint = origin + direction * t;
    result->m_vContactNormal = KoVector3(0.0f, 1.0f, 0.0f);
    result->m_pObject = nullptr;
    result->m_pTriangle = nullptr;
    return true;
}

void CarViewerState::SelectViewerCamera()
{
    BKTCameraManager::ResetRacerZeroCamera();
    BKTCameraManager::CycleRacerZeroCamera(nullptr);
}

void CarViewerState::SetSurfaceType(uint32_t surfaceNameHash)
{
    m_uSurfaceType = kNone;
    m_uSurfaceTypeIndex = kNone;
    for (uint32_t s = 0; s < g_numSurfaceTypes && s < kMaxSurfaceTypes; ++s)
        if (g_surfaceTypes[s].mNameHash == surfaceNameHash) {
            m_uSurfaceType = surfaceNameHash;
            m_uSurfaceTypeIndex = s;
            return;
        }
}

void CarViewerState::ShowAnimation(uint32_t animation)
{
    Racer* racer = RaceManager::GetLocalRacer(0);
    if (racer == nullptr)
        return;
    ShowRacerAnimation(*racer, animation, kAnimateForever);
    const RaceManager* race = RaceManager::s_pInstance;
    if (animation == kNone || (race != nullptr && race->IsApprovalViewerActive())) {
        BKTCameraManager::SetRacerZeroCamera();
        return;
    }
    if (!m_flags.m_bAnimatingCamera)
        return;
    const RacerSetup* setup = racer->GetRacerSetup();
    char camera[64];
    std::snprintf(camera, sizeof camera, "%s_Camera_%u", setup != nullptr ? setup->m_sName : "",
                  racer->m_uRacerID);
    KoCameraManager::SetCameraByHash(Hash(camera), 0, 0);
    if (!racer->SetupCamera(animation))
        BKTCameraManager::SetRacerZeroCamera();
}

void CarViewerState::ShowPreviewAnimation(uint32_t animation)
{
    if (m_pPreviewForest == nullptr)
        return;
    ForEachObject(m_pPreviewForest->pFactory, [animation](BKTDynamicObject& object) {
        object.PlayAnimation(animation, 1.0f, 0.0f, kAnimateForever, 0.0f);
    });
}

void CarViewerState::SetHUDHidden(bool hidden)
{
    m_bHUDHidden = hidden;
    KoFEScriptManager::AddMessage(Hash("RaceManager"), Hash("hud"), hidden ? Hash("HUD_HIDE") : Hash("HUD_SHOW"),
                                  VrnScriptVM::VMValue(), 0);
}

void CarViewerState::SetAnimatingCamera(bool animating)
{
    if (!animating && m_flags.m_bAnimatingCamera)
        BKTCameraManager::SetRacerZeroCamera();
    m_flags.m_bAnimatingCamera = animating;
}

void CarViewerState::ShowGhost(uint32_t setupHash)
{
    RaceManager* race = RaceManager::s_pInstance;
    if (setupHash == 0x0FFFFFFF || race == nullptr)
        return;
    Racer* ghost = race->AddRacer(setupHash, "STATE_Control_StartingGridHuman", 0);
    if (ghost == nullptr)
        return;
    if (BaseSetup* setup = ghost->m_pSetupObject; setup != nullptr)
        setup->StartLoadResources();
    LoadQueued();
    ghost->m_uRacerID = 1;
    ghost->SetStartingPos(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY);
    ghost->Setup(false);
    ghost->SetFlag(CollidableBody::kGhosted, true);
}

void CarViewerState::ReloadFX()
{
    Racer* racer = RaceManager::GetLocalRacer(0);
    if (racer == nullptr)
        return;
    ViewerFrameFlush();
    m_bReloadingFX = true;
    racer->CleanupEffects();
    if (BaseSetup* setup = racer->m_pSetupObject; setup != nullptr) {
        setup->UnloadResources();
        setup->StartLoadResources();
    }
    LoadQueued();
    racer->CreateEffects();
    m_bReloadingFX = false;
}

bool CarViewerState::IsReloading(const char* path) const
{
    return !m_bReloadingFX || std::strstr(path, "\\FX\\") != nullptr || std::strstr(path, "/FX/") != nullptr;
}

void CarViewerState::SetUseRevengeVehicle(bool use)
{
    Racer* racer = RaceManager::GetLocalRacer(0);
    if (racer == nullptr)
        return;
    racer->SetUseRevengeVehicle(use);
    RacerRenderComponent* render = racer->m_pRenderComponent;
    if (render == nullptr)
        return;
    constexpr uint32_t all = RacerRenderComponent::kAllModels;
    if (use) {
        render->DisableObject(RacerRenderComponent::kVehicleModel, 0);
        render->EnableObject(RacerRenderComponent::kRevengeModel, all);
    } else {
        render->EnableObject(RacerRenderComponent::kVehicleModel, 0);
        render->DisableObject(RacerRenderComponent::kRevengeModel, all);
    }
}

void CarViewerState::SetViewModels(uint32_t model)
{
    m_flags.m_uViewModels = model;
    Racer* racer = RaceManager::GetLocalRacer(0);
    RacerRenderComponent* render = RenderOf(racer);
    if (render == nullptr)
        return;
    if (model == 0) {
        m_flags.m_uOrthogonalView = 0;
        render->ResetDynamicObjectAnimationControls();
        return;
    }
    ApprovalViewerShowAnimations(0);
    using R = RacerRenderComponent;
    constexpr uint32_t all = R::kAllModels;
    for (R::Render_t kind : {R::kVehicleModel, R::kDriverModel, R::kPassengerModel, R::kRevengeModel})
        render->DisableObject(kind, all);
    // Counted through the models that exist; the one reached is shown alone.
    uint32_t n = model;
    const uint32_t shape = m_flags.m_uBlendShape;
    const auto candidate = [render, &n, shape](R::Render_t kind, uint32_t index) -> BKTDynamicObject* {
        BKTDynamicObject* object = render->FindObject(kind, index);
        if (object == nullptr || --n != 0)
            return nullptr;
        render->SetupForCarViewer(kind, index, shape);
        return object;
    };
    if (candidate(R::kVehicleModel, 0) != nullptr)
        return;
    if (BKTDynamicObject* driver = candidate(R::kDriverModel, 0); driver != nullptr) {
        driver->SetBranchVisibility(Hash("Skin1"), KoRenderInstance::VOT_AUTO, true);
        driver->SetBranchVisibility(Hash("Skin2"), KoRenderInstance::VOT_ALWAYS_OFF, true);
        return;
    }
    if (HasSecondSkin(*racer))
        if (BKTDynamicObject* driver = candidate(R::kDriverModel, 0); driver != nullptr) {
            driver->SetBranchVisibility(Hash("Skin1"), KoRenderInstance::VOT_ALWAYS_OFF, true);
            driver->SetBranchVisibility(Hash("Skin2"), KoRenderInstance::VOT_AUTO, true);
            return;
        }
    for (uint32_t passenger = 0; passenger < 3; ++passenger)
        if (candidate(R::kPassengerModel, passenger) != nullptr)
            return;
    if (n > 0)
        render->SetupForCarViewer(R::kRevengeModel, n - 1, shape);
}

void CarViewerState::ReceiveItem(const char* item)
{
    Racer* racer = RaceManager::GetLocalRacer(0);
    const uint32_t gadget = GadgetForItem(item);
    if (racer == nullptr || gadget == 0)
        return;
    racer->AddGadgets(gadget, 0, 0.25f, true);
    m_bJustReceivedItem = true;
}

namespace {

// The tree's animations in name order (a stable order for equal names).
std::vector<uint32_t> SortedAnimations(const KoRenderTree& tree)
{
    std::vector<uint32_t> order(tree.m_uNumAnimations);
    std::iota(order.begin(), order.end(), 0u);
    const auto name = [&tree](uint32_t i) {
        const char* text = tree.GetAnimNameByIndex(i);
        return text != nullptr ? text : "";
    };
    std::stable_sort(order.begin(), order.end(),
                     [&name](uint32_t a, uint32_t b) { return std::strcmp(name(a), name(b)) < 0; });
    return order;
}

const KoRenderTree* VehicleTree()
{
    const Racer* racer = RaceManager::GetLocalRacer(0);
    const BKTDynamicObject* model = racer != nullptr ? ViewedVehicleModel(*racer) : nullptr;
    return model != nullptr && model->m_pInstance != nullptr ? model->m_pInstance->m_pTree : nullptr;
}

} // namespace

void CarViewerState::ApprovalViewerShowAnimations(uint32_t command)
{
    const KoRenderTree* tree = VehicleTree();
    const int32_t count = tree != nullptr ? static_cast<int32_t>(tree->m_uNumAnimations) : 0;
    switch (command) {
    case 0:
        m_flags.m_bShowingAnimations = false;
        if (Racer* racer = RaceManager::GetLocalRacer(0); racer != nullptr)
            ShowRacerAnimation(*racer, kNone, kAnimateForever);
        BKTCameraManager::SetRacerZeroCamera();
        m_iShowAnimation = -1;
        return;
    case 1:
        m_flags.m_bShowingAnimations = true;
        if (m_iShowAnimation < 0 && count > 0)
            m_iShowAnimation = 0;
        break;
    case 2:
    case 3:
        if (m_iShowAnimation < 0)
            return;
        if (count > 0)
            m_iShowAnimation = command == 2 ? (m_iShowAnimation + count - 1) % count : (m_iShowAnimation + 1) % count;
        break;
    default: return;
    }
    ShowCurrentApprovalAnimation();
}

void CarViewerState::ShowCurrentApprovalAnimation()
{
    const KoRenderTree* tree = VehicleTree();
    if (m_iShowAnimation < 0 || tree == nullptr || static_cast<uint32_t>(m_iShowAnimation) >= tree->m_uNumAnimations)
        return;
    ShowAnimation(tree->GetAnimHashName(SortedAnimations(*tree)[static_cast<uint32_t>(m_iShowAnimation)]));
}

const char* CarViewerState::ApprovalViewerGetShowingAnimationName() const
{
    const KoRenderTree* tree = VehicleTree();
    if (m_iShowAnimation < 0 || tree == nullptr || static_cast<uint32_t>(m_iShowAnimation) >= tree->m_uNumAnimations)
        return nullptr;
    return tree->GetAnimNameByIndex(SortedAnimations(*tree)[static_cast<uint32_t>(m_iShowAnimation)]);
}

const char* CarViewerState::GetShowingReactionName() const
{
    const RacerRenderComponent* render = RenderOf(RaceManager::GetLocalRacer(0));
    return render != nullptr ? render->GetReactionName() : "None";
}

BKTDynamicObject* CarViewerState::GetPreviewDynamicInstance() const
{
    return m_pPreviewForest != nullptr && m_pPreviewForest->pFactory != nullptr ? m_pPreviewForest->pFactory->m_pObjectList
                                                                               : nullptr;
}
