/*
 * Keeps, for each racer slot, the list of HUD elements a plugin wants, and starts them on demand.
 * RequestAllHudElements runs the virtual RequestHUD for every active racer, whose overrides can
 * add to the lists; SetupHud later starts one slot's list in the order it was asked for. Nothing
 * here empties a list or looks for duplicates, so an element asked for twice is started twice.
 */
#include "progress/missions/MissionPlugin.h"

#include "progress/missions/MissionHud.h"
#include "race/manager/RaceManager.h"

namespace {

// The elements every mission HUD shows.
constexpr uint32_t kCommonHud[] = {0x00B8DC5Cu, 0x0421D308u, 0x378360DEu, 0x63C3B7CFu};

} // namespace

void MissionPlugin::RequestHudElement(uint32_t hash, uint32_t racer, bool startEnabled)
{
    if (racer >= kNumRacers || m_uNumHudElements[racer] >= kMaxHudElements)
        return;
    m_sHudElements[racer][m_uNumHudElements[racer]++] = {hash, startEnabled};
}

void MissionPlugin::RequestCommonHud(int racer)
{
    for (uint32_t hash : kCommonHud)
        RequestHudElement(hash, static_cast<uint32_t>(racer), true);
}

void MissionPlugin::RequestAllHudElements()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const uint32_t racers = race != nullptr ? race->GetNumActiveRacers() : 0;
    for (uint32_t i = 0; i < racers; ++i)
        RequestHUD(static_cast<int>(i));
}

void MissionPlugin::SetupHud(int racer)
{
    // A negative racer becomes a huge slot number, for which GetNumHudElements answers 0, so
    // nothing is started.
    const uint32_t slot = static_cast<uint32_t>(racer);
    for (uint32_t i = 0; i < GetNumHudElements(slot); ++i)
        StartHudElement(m_sHudElements[slot][i].hash_hud_object, slot, m_sHudElements[slot][i].start_enabled);
}

bool MissionPlugin::IsHudElementRequired(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_uNumHudElements[0]; ++i)
        if (m_sHudElements[0][i].hash_hud_object == hash)
            return true;
    return false;
}
