/*
 * Routes the circuit's questions to one replaceable object: Get hands out the installed services
 * or, with none installed, a static base-class instance, so callers need no null test on the
 * services themselves. The virtual methods are the base answers, which an implementation overrides
 * one by one. They keep no state, and where they return false or null they leave their reference
 * parameters unwritten.
 */
#include "track/circuit/TrackGameServices.h"

namespace {

TrackGameServices g_trackDefaults;
TrackGameServices* g_pTrackServices = nullptr;

} // namespace

TrackGameServices& TrackGameServices::Get()
{
    return g_pTrackServices != nullptr ? *g_pTrackServices : g_trackDefaults;
}

// Keeps only the pointer, so the object must outlive its installation; set null or another object
// before destroying it. References taken from Get earlier still name the previous object.
void TrackGameServices::Set(TrackGameServices* services)
{
    g_pTrackServices = services;
}

bool TrackGameServices::IsInstalled()
{
    return g_pTrackServices != nullptr;
}

TriggerManager* TrackGameServices::GetTriggerManager()
{
    return nullptr;
}

Circuit* TrackGameServices::GetCircuit() const
{
    return nullptr;
}

bool TrackGameServices::GetRacerLapState(uint32_t, RacerLapState&) const
{
    return false;
}

bool TrackGameServices::IsMissionRuleInstalled(uint32_t) const
{
    return false;
}

bool TrackGameServices::GetFinisher(uint32_t, uint32_t&, bool&) const
{
    return false;
}

VrnScriptVM::VMValue TrackGameServices::GetRacerScriptValue(uint32_t) const
{
    return {};
}

PostEffectDefinitionList<BloomParameters> TrackGameServices::GetBloomDefinitions()
{
    return {};
}

PostEffectDefinitionList<FogParameters> TrackGameServices::GetFogDefinitions()
{
    return {};
}

PostEffectDefinitionList<ExposureParameters> TrackGameServices::GetExposureDefinitions()
{
    return {};
}

// Both scales stay as passed in, so a caller reads them only on true or fills in its own values
// first.
bool TrackGameServices::GetLevelGravity(uint32_t, float&, float&) const
{
    return false;
}

void TrackGameServices::ClearRacingPacks() {}

bool TrackGameServices::GetFirstLocalRacerPosition(KoVector3&) const
{
    return false;
}

const NavRacingLineTracker* TrackGameServices::GetFirstHumanRacerTracker(float&) const
{
    return nullptr;
}

bool TrackGameServices::GetRacerControl(uint32_t, MessageReceiver*&, NavRacingLineTracker*&) const
{
    return false;
}

void TrackGameServices::StopLevelMusic() {}

void TrackGameServices::StopCrowdNoise() {}

uint32_t TrackGameServices::GetGameType() const
{
    return 0;
}

// False says no camera has that name; the base AddTrackCamera stores nothing, so asking again
// after adding one still gives false.
bool TrackGameServices::SetTrackCameraEdit(uint32_t, const TrackCameraEdit&)
{
    return false;
}

void TrackGameServices::AddTrackCamera(const char*, const TrackCameraEdit&) {}

bool TrackGameServices::IsRacing() const
{
    return false;
}

uint32_t TrackGameServices::GetNumFinishers() const
{
    return 0;
}

uint32_t TrackGameServices::GetNumActiveRacers() const
{
    return 0;
}

uint32_t TrackGameServices::GetNumLocalPlayers() const
{
    return 0;
}

bool TrackGameServices::GetFirstLocalRacer(uint32_t&) const
{
    return false;
}

uint32_t TrackGameServices::GetRacerCurrentLap(uint32_t) const
{
    return 0;
}

uint32_t TrackGameServices::GetRacerTrackEventFlag(uint32_t) const
{
    return 0;
}

// Drops the bits, so the base GetRacerTrackEventFlag still gives 0 afterwards.
void TrackGameServices::SetRacerTrackEventFlag(uint32_t, uint32_t) {}

void TrackGameServices::ClearRacerPickupsCollected(uint32_t) {}

void TrackGameServices::SetRaceCameraRoll(uint32_t, float, float) {}
