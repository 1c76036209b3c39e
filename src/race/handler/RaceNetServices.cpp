/*
 * Get chooses between an unowned pointer and a static default, so an installed object must outlive
 * its installation.
 */
#include "race/handler/RaceNetServices.h"

namespace {

RaceNetServices g_netDefaults;
RaceNetServices* g_pNetServices = nullptr;

} // namespace

RaceNetServices& RaceNetServices::Get() { return g_pNetServices != nullptr ? *g_pNetServices : g_netDefaults; }

void RaceNetServices::Set(RaceNetServices* services) { g_pNetServices = services; }
