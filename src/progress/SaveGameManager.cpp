#include "progress/SaveGameManager.h"

#include "foundation/Assert.h"
#include "progress/Licence.h"
#include "progress/SaveData.h"

SaveGameManager* SaveGameManager::s_pInstance = nullptr;

namespace {

Licence& Current() { return g_SaveData.GetCurrentLicence(); }

} // namespace

SaveGameManager::SaveGameManager()
{
    KART_ASSERT(s_pInstance == nullptr);
    s_pInstance = this;
}

SaveGameManager::~SaveGameManager() { s_pInstance = nullptr; }

uint32_t SaveGameManager::GetVexaMiles() const { return Current().GetLicenceVexaMiles(); }

void SaveGameManager::SetVexaMiles(uint32_t total) { Current().SetLicenceVexaMiles(total); }

void SaveGameManager::UpdateMilesTravelled(uint32_t distance)
{
    Licence& licence = Current();
    licence.SetLicenceDistanceTravelled(licence.GetLicenceDistanceTravelled() + distance);
}

const BestTime& SaveGameManager::GetBestLap(uint32_t track, uint32_t index) const
{
    return Current().GetBestLap(track, index);
}
