/*
 * Estimates the light at a point by averaging the samples stored around a navigation waypoint.
 * Link must come first, then Init, which ties the sample sets to the waypoints and loads the light
 * settings; a new Link clears the initialised flag, so Init has to run again. Estimates share one
 * scratch list in the single instance, so two must not run at the same time.
 */
#include "track/vis/SHSampleManager.h"

#include <cstring>

#include "engine/state/KoGlobalRenderState.h"
#include "engine/light/KoSHSample.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/nav/NavData.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavWaypoint;
using Viff::NavData::NavWaypointSHSample;
using Viff::NavData::NavWaypointSHSampleSet;
using Viff::NavData::SHSamplerData;

namespace {

SHSampleManager g_shSampleManager;

// The track-parameter rows of the light settings, in the order read.
struct SettingRow {
    const char* row;
    float* value;
};
const SettingRow kSettingRows[] = {
    {"PCRT_SH_SpecularScale", &KoGlobalRenderState::ms_fSHSpecularScale},
    {"PCRT_SH_BrightnessMul", &KoGlobalRenderState::ms_fSHBrightnessMul},
    {"PCRT_SH_BrightnessMin", &KoGlobalRenderState::ms_fSHBrightnessMin},
    {"PCRT_SH_BrightnessMax", &KoGlobalRenderState::ms_fSHBrightnessMax},
    {"PCRT_SH_LightMin", &KoGlobalRenderState::ms_fSHLightMin},
    {"PCRT_SH_LightMax", &KoGlobalRenderState::ms_fSHLightMax},
    {"PCRT_SH_LightContribMul", &KoGlobalRenderState::ms_fSHLightContribMul},
    {"PCRT_SH_MinItemBrightness", &KoGlobalRenderState::ms_fSHMinItemBrightness},
};

// The column of `sheet` whose "Name" cell is `name`, or null.
const Column* FindTrackColumn(const Worksheet& sheet, const char* name)
{
    for (uint32_t i = 0; i < sheet.num_columns; ++i) {
        const Column* column = sheet.Columns()[i];
        const char* cell = column != nullptr ? column->GetString("Name", nullptr) : nullptr;
        if (cell != nullptr && std::strcmp(cell, name) == 0)
            return column;
    }
    return nullptr;
}

const NavWaypointSHSampleSet* SetOf(const NavWaypoint* waypoint)
{
    return waypoint != nullptr ? waypoint->m_pSHSampleSet.get() : nullptr;
}

} // namespace

// The address of a static object is a constant, so this pointer is set before any dynamic
// initialiser runs.
SHSampleManager* const SHSampleManager::sm_pInstance = &g_shSampleManager;

void SHSampleManager::Link(SHSamplerData* data)
{
    m_pData = data;
    m_bInitialised = false;
}

void SHSampleManager::Unlink(const SHSamplerData* data)
{
    // A chunk other than the current one is ignored, so unlinking an old chunk after its successor
    // was linked leaves the successor in place.
    if (data != m_pData)
        return;
    m_bInitialised = false;
    m_pData = nullptr;
    m_SampleList.m_uNextIndex = 0;
}

void SHSampleManager::Init(Navigation* nav, const TrackSetup* setup)
{
    m_bInitialised = false;
    // Sets and waypoints are paired by index alone, so the counts must match: with 200 sets and
    // 201 waypoints the last one would read past the set table.
    if (nav == nullptr || m_pData == nullptr || m_pData->m_uNumSamplesSets != nav->m_uiWaypoints)
        return;
    for (uint32_t i = 0; i < nav->m_uiWaypoints; ++i)
        nav->m_aWaypoints.get()[i].m_pSHSampleSet = &m_pData->m_aSHSampleSets.get()[i];
    if (setup == nullptr)
        return;
    const char* sheetName = setup->GetTrackDifficultyName();
    const Worksheet* sheet = sheetName != nullptr ? SetupManager::GetTrackParams().GetWorksheet(sheetName) : nullptr;
    const Column* column = sheet != nullptr ? FindTrackColumn(*sheet, setup->m_sTrackName) : nullptr;
    if (column == nullptr)
        return;
    for (const SettingRow& r : kSettingRows)
        *r.value = column->GetNumber(r.row, 0.0f);
    // Set only after the settings are read. On the earlier returns the waypoints may already hold
    // their sets, but estimates stay off.
    m_bInitialised = true;
}

// The result of Apply is not looked at, so a callback cannot stop the walk early.
void SHSampleManager::ForEachSample(const NavWaypointSHSampleSet* set, ISHSampleCallback& callback)
{
    if (set == nullptr || !set->m_aSHSamples)
        return;
    for (uint32_t i = 0; i < set->m_uNumSamples; ++i)
        callback.Apply(set->m_aSHSamples.get()[i]);
}

bool SHSampleManager::SHAddToListCallback::Apply(const NavWaypointSHSample& sample)
{
    // Samples beyond the limit are dropped, which favours the sets visited first. If the
    // waypoint's own set has 40 samples and the first neighbour 30, 24 of those are taken and
    // later neighbours add nothing.
    if (m_list.m_uNextIndex < kMaxSamples)
        m_list.m_List[m_list.m_uNextIndex++] = &sample;
    return true;
}

void SHSampleManager::CreateEstimateFromNearbySamples(const NavWaypoint* waypoint, const KoVector3& position,
                                                      KoSHSample& sample, float* particleBrightness)
{
    if (m_pData == nullptr || !m_bInitialised || waypoint == nullptr)
        return;
    // Gathering appends at m_uNextIndex, so it relies on the previous estimate having left the
    // list empty.
    SHAddToListCallback gather(m_SampleList);
    ForEachSample(SetOf(waypoint), gather);
    for (uint32_t i = 0; i < waypoint->m_uiToLinks; ++i)
        ForEachSample(SetOf(waypoint->m_ppToLinks.get()[i]->m_pFrom), gather);
    for (uint32_t i = 0; i < waypoint->m_uiFromLinks; ++i)
        ForEachSample(SetOf(waypoint->m_pFromLinks.get()[i].m_pTo), gather);
    // The averaging call fills both brightnesses, but only the particle one is passed on.
    float particle = 0.0f, plant = 0.0f;
    NavWaypointSHSample::CreateByWightedAverage(m_SampleList.m_List, m_SampleList.m_uNextIndex, position, sample,
                                                particle, plant);
    if (particleBrightness != nullptr)
        *particleBrightness = particle;
    m_SampleList.m_uNextIndex = 0;
}

float SHSampleManager::ParticleBrightnessAt(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position)
{
    KoSHSample sample{};
    // The estimate returns without writing when it cannot run, so this -1 survives to tell the
    // caller there is no value.
    float brightness = -1.0f;
    sm_pInstance->CreateEstimateFromNearbySamples(waypoint, position, sample, &brightness);
    return brightness;
}
