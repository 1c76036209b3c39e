/*
 * Holds one global pointer to the installed services, with a built-in default object behind it, so
 * callers of Get need no null test.
 */
#include "track/TrackItemServices.h"

namespace {

TrackItemServices g_itemDefaults;
TrackItemServices* g_pItemServices = nullptr;

} // namespace

TrackItemServices& TrackItemServices::Get()
{
    return g_pItemServices != nullptr ? *g_pItemServices : g_itemDefaults;
}

void TrackItemServices::Set(TrackItemServices* services)
{
    g_pItemServices = services;
}

bool TrackItemServices::IsInstalled()
{
    return g_pItemServices != nullptr;
}

void TrackItemServices::SetLogicDataPtr(const Viff::LogicData::LogicHeader*) {}
