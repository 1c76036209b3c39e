#include <cstdio>
#include <cstring>

#include "resources/loading/ResourceManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackGameServices.h"

namespace Viff::NavData {

// The text resource is released whether or not it loaded, so a missing file
// leaves no failed record behind to answer the next request.
void Navigation::LoadRacingLines(const TrackSetup& setup)
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    if (resources == nullptr)
        return;
    char path[32 + TrackSetup::kNameSize];
    std::snprintf(path, sizeof path, "resource/ai/AI_%s.txt", setup.m_sTrackName);
    resources->LoadTextResource(path);
    resources->WaitLoad(path);
    if (const auto* text = static_cast<const char*>(resources->GetResource(path, 0)))
        ApplyTargetSpeeds(text, std::strlen(text), path);
    resources->UnloadResource(path);
}

void Navigation::LoadRacingLines()
{
    const Circuit* circuit = TrackGameServices::Get().GetCircuit();
    if (const TrackSetup* setup = circuit != nullptr ? circuit->GetTrackSetup() : nullptr)
        LoadRacingLines(*setup);
}

} // namespace Viff::NavData
