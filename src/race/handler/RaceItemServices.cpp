/*
 * Resolves the item services afresh on each Get, so a reference kept across Set still names the
 * earlier object.
 */
#include "race/handler/RaceItemServices.h"

namespace {

RaceItemServices g_itemDefaults;
RaceItemServices* g_pItemServices = nullptr;

} // namespace

RaceItemServices& RaceItemServices::Get() { return g_pItemServices != nullptr ? *g_pItemServices : g_itemDefaults; }

void RaceItemServices::Set(RaceItemServices* services) { g_pItemServices = services; }
