/*
 * Keeps a pool of ready-made effects for each world effect type and plays them on request. Init
 * sizes the pools from two spreadsheets and the racers in the race, then creates the effects up
 * front. SpawnEffect takes a type's entries in turn and links the started one into a single
 * running list, which Update, PrepareForRendering and Render walk. Update is also where finished
 * entries leave that list. Cleanup empties the list, frees the pools and resets the counts, so
 * Init can run again.
 */
#include "camera/effects/WorldEffectManager.h"

#include "camera/effects/BKTEffect.h"
#include "camera/effects/WorldEffectParamData.h"
#include "collision/body/SurfaceType.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// The types by the hash of their sheet names, in type order; type 0's name
// is known only by its hash.
constexpr uint32_t kWorldEffectTypeNames[WorldEffectManager::kNumTypes] = {
    0x2045E41Eu,
    Hash("WorldEffect_SuperKivoCollision"),
    Hash("WorldEffect_GrumboFrogLanding"),
    Hash("WorldEffect_SnowCollision"),
    Hash("WorldEffect_WoodCollision"),
    Hash("WorldEffect_WaterCollision"),
    Hash("WorldEffect_Wood_Red_Collision"),
    Hash("WorldEffect_Sparks_Collision"),
    Hash("WorldEffect_Green_Stone_Collision"),
    Hash("WorldEffect_Grey_Stone_Collision"),
    Hash("WorldEffect_Orange_Stone_Collision"),
    Hash("WorldEffect_Lava_Rock_Collision"),
    Hash("WorldEffect_MissionPos"),
};

} // namespace

// The entry owns its effect, so deleting a pool array frees its effects as well.
WorldEffect::~WorldEffect() { delete m_pEffect; }

// The result indexes the setup, pool and next-entry arrays alike. An unknown name gives kNumTypes,
// which callers must check before indexing.
uint32_t WorldEffectManager::TypeFromName(uint32_t nameHash)
{
    for (uint32_t type = 0; type < kNumTypes; ++type)
        if (kWorldEffectTypeNames[type] == nameHash)
            return type;
    return kNumTypes;
}

WorldEffectManager& WorldEffectManager::Instance()
{
    static WorldEffectManager s_instance;
    return s_instance;
}

void WorldEffectManager::LoadDataFromSpreadSheet()
{
    const ExcelData& params = SetupManager::GetEffectsParams();
    const Worksheet* effects = params.GetWorksheet("WorldEffects");
    const Worksheet* counts = params.GetWorksheet("RacerWorldEffects");
    // With either sheet absent the counts stay at zero and Init builds no pools.
    if (effects == nullptr || counts == nullptr)
        return;
    RacerRaceServices& race = RacerRaceServices::Get();
    for (uint32_t c = 0; c < effects->num_columns; ++c) {
        // The two sheets are matched by column position, not by name; an effect column with no
        // counterpart gets no instances.
        if (c >= counts->num_columns)
            continue;
        const Column* column = effects->Columns()[c].get();
        const Column* countColumn = counts->Columns()[c].get();
        const char* name = column->GetString("Name", "");
        const uint32_t type = TypeFromName(Hash(name));
        if (type == kNumTypes)
            return; // an unknown name ends the sheet
        WorldEffectTypeSetup& setup = m_effectSetup[type];
        setup.m_efffectSetup.m_uEffectType = 0;
        setup.m_efffectSetup.m_uEffectForestHash = Hash(column->GetString("EffectForest", ""));
        setup.m_efffectSetup.m_uEffectGroupHash = Hash(column->GetString("EffectGroup", ""));
        setup.m_efffectSetup.m_uParentBranchHash = 0;
        setup.m_efffectSetup.SetDebugName(name);
        // Skipping here adds nothing to the instance count, so an effect whose surface is not in
        // use costs no pool.
        if (column->GetInt("CheckSurfaceIsUsed", 0) != 0 && !STP_GetWorldFXUsed(setup.m_efffectSetup.m_uEffectGroupHash))
            continue;
        // "Common" counts once per racer, then each racer's own count.
        const auto add = [&setup](uint32_t count) {
            // Counts add up until they reach kMaxPoolSize. With "Common" at 2 and two racers whose
            // own counts are 1 and 3, the pool gets 2 + 1 + 2 + 3 = 8 entries.
            setup.m_uMaxInstances = setup.m_uMaxInstances + count < kMaxPoolSize ? setup.m_uMaxInstances + count
                                                                                  : kMaxPoolSize;
        };
        for (uint32_t r = 0; r < race.GetNumActiveRacers(); ++r) {
            const Racer* racer = race.GetRacer(r);
            const RacerSetup* racerSetup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
            // A racer without a setup adds nothing, not even the common count.
            if (racerSetup == nullptr)
                continue;
            add(countColumn->GetUint("Common", 0));
            add(countColumn->GetUint(racerSetup->m_sName, 0));
        }
    }
}

// The active racers must be in place before this runs, since their number and setups decide the
// pool sizes.
void WorldEffectManager::Init()
{
    // A race set up again without its clean-up would add its counts to the
    // old pools' and lose them.
    if (m_bInitialised)
        Cleanup();
    LoadDataFromSpreadSheet();
    for (uint32_t type = 0; type < kNumTypes; ++type) {
        const uint32_t size = m_effectSetup[type].m_uMaxInstances;
        if (size == 0)
            continue;
        m_pEffectBuffer[type] = new WorldEffect[size];
        m_iNextEffect[type] = 0;
        for (uint32_t i = 0; i < size; ++i) {
            auto* effect = new BKTEffect;
            // One failed creation drops the whole pool of that type, while the other types carry
            // on. The failed effect is not in the pool yet, so it is deleted separately;
            // DestroyPool frees those made before it.
            if (!effect->Create(nullptr, &m_effectSetup[type].m_efffectSetup, false)) {
                delete effect;
                DestroyPool(type);
                break;
            }
            effect->Enable();
            m_pEffectBuffer[type][i].m_pEffect = effect;
        }
    }
    m_bInitialised = true;
}

bool WorldEffectManager::IsLinked(WorldEffect* entry) const
{
    // The first entry in the list has no previous link, just like an unlinked one, so it is
    // recognised by comparing it with the list's head.
    return entry->m_VornListHook_WorldEffectListHook.m_pPrev != nullptr || m_UpdatePtrs.GetFirst() == entry;
}

void WorldEffectManager::DestroyPool(uint32_t type)
{
    WorldEffect* pool = m_pEffectBuffer[type];
    if (pool == nullptr)
        return;
    // Running entries must leave the list before their memory goes, or the next walk would follow
    // freed pointers. The loop needs the count the pool was allocated with, so the setup may be
    // reset only afterwards.
    for (uint32_t i = 0; i < m_effectSetup[type].m_uMaxInstances; ++i)
        if (IsLinked(&pool[i]))
            m_UpdatePtrs.Remove(&pool[i]);
    delete[] pool;
    m_pEffectBuffer[type] = nullptr;
}

void WorldEffectManager::SpawnEffect(uint32_t type, const IWorldEffectParamData* params)
{
    if (!m_bInitialised || type >= kNumTypes)
        return;
    // Wraps round the pool: with 3 entries the slots go 0, 1, 2, 0. When all are busy, the next
    // spawn takes over the one handed out longest ago.
    if (static_cast<uint32_t>(m_iNextEffect[type]) >= m_effectSetup[type].m_uMaxInstances)
        m_iNextEffect[type] = 0;
    if (WorldEffect* pool = m_pEffectBuffer[type]; pool != nullptr) {
        WorldEffect& entry = pool[m_iNextEffect[type]];
        BKTEffect* effect = entry.m_pEffect;
        if (effect != nullptr && params != nullptr && params->ApplyParams(effect)) {
            bool looping = false;
            // A positive time makes the effect loop until Update has counted the timer down.
            if (params->m_fTime > 0.0f) {
                entry.m_fTimer = params->m_fTime;
                looping = true;
            }
            if (effect->IsRunning())
                effect->Deactivate(true);
            if (effect->Activate(false, looping)) {
                // A reused entry may still be linked from its last run, and linking it twice would
                // corrupt the list.
                if (IsLinked(&entry))
                    m_UpdatePtrs.Remove(&entry);
                if (WorldEffect* first = m_UpdatePtrs.GetFirst(); first != nullptr)
                    m_UpdatePtrs.InsertBefore(&entry, first);
                else
                    m_UpdatePtrs.AddTail(&entry);
            }
        }
    }
    // The slot advances even when the parameters were refused or the effect did not start.
    ++m_iNextEffect[type];
}

void WorldEffectManager::Update()
{
    if (!m_bInitialised)
        return;
    const float step = GameTime::ms_fLogicTime.GetAsFloat();
    for (WorldEffect* entry = m_UpdatePtrs.GetFirst(); entry != nullptr;) {
        // Fetched first, because Remove may unlink the current entry.
        WorldEffect* next = RunningList::GetNext(entry);
        BKTEffect* effect = entry->m_pEffect;
        if (effect == nullptr || !effect->IsRunning()) {
            m_UpdatePtrs.Remove(entry);
        } else if (entry->m_fTimer > 0.0f) {
            // A timer of 0.05 with steps of 0.02 runs out on the third update. Later updates then
            // take the last branch until the effect has stopped by itself, and the one after that
            // unlinks it.
            entry->m_fTimer -= step;
            if (entry->m_fTimer <= 0.0f)
                effect->Deactivate(false);
            if (effect->IsRunning())
                effect->Update();
        } else {
            effect->Update();
        }
        entry = next;
    }
}

void WorldEffectManager::PrepareForRendering(const KoFloatInVec& t)
{
    if (!m_bInitialised)
        return;
    // An effect that stops during Update stays linked until the next Update, so this walk and
    // Render's can still meet it.
    for (WorldEffect* entry = m_UpdatePtrs.GetFirst(); entry != nullptr; entry = RunningList::GetNext(entry))
        if (entry->m_pEffect != nullptr)
            entry->m_pEffect->PrepareForRendering(t);
}

void WorldEffectManager::Render()
{
    if (!m_bInitialised)
        return;
    // New spawns go to the front of the list, so the latest one is drawn first.
    for (WorldEffect* entry = m_UpdatePtrs.GetFirst(); entry != nullptr; entry = RunningList::GetNext(entry))
        if (entry->m_pEffect != nullptr)
            entry->m_pEffect->Render();
}

void WorldEffectManager::Cleanup()
{
    while (WorldEffect* entry = m_UpdatePtrs.GetFirst())
        m_UpdatePtrs.Remove(entry);
    for (uint32_t type = 0; type < kNumTypes; ++type) {
        DestroyPool(type);
        m_iNextEffect[type] = 0;
        // Loading adds to the counts, so they must return to their defaults before the next Init.
        m_effectSetup[type] = WorldEffectTypeSetup();
    }
    m_bInitialised = false;
}
