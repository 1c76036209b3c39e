/*
 * Passes the circuit's item requests to the installed services, or to a static base-class object
 * while none is installed, so Get's result can be called without a test. The base methods make and
 * keep no items: commands do nothing, and queries give null, zero or false. Callers must therefore
 * take a null item or a zero pick as a normal result.
 */
#include "track/circuit/TrackItemServices.h"

namespace {

TrackItemServices g_itemDefaults;
TrackItemServices* g_pItemServices = nullptr;

} // namespace

TrackItemServices& TrackItemServices::Get()
{
    return g_pItemServices != nullptr ? *g_pItemServices : g_itemDefaults;
}

// Frees nothing on replacement; the installed object must stay alive until another pointer, or
// null, is set.
void TrackItemServices::Set(TrackItemServices* services)
{
    g_pItemServices = services;
}

bool TrackItemServices::IsInstalled()
{
    return g_pItemServices != nullptr;
}

void TrackItemServices::SetLogicDataPtr(const Viff::LogicData::LogicHeader*) {}

void TrackItemServices::SetDataFromEditFile(bool, const Viff::LogicData::Locator*, uint32_t) {}

void TrackItemServices::CreateItemLists(uint32_t) {}

void TrackItemServices::DestroyItemLists() {}

void TrackItemServices::ActivateItemByHash(uint32_t, bool) {}

void TrackItemServices::ActivateAllItemsInLocatorGroup(uint32_t, bool) {}

void TrackItemServices::TriggerItemByHash(uint32_t, uint32_t) {}

void TrackItemServices::TriggerAllItemsInLocatorGroup(uint32_t, uint32_t) {}

void TrackItemServices::SetStaticItemsOfSetupToState(uint32_t, uint32_t, bool, bool) {}

void TrackItemServices::CallScriptFunctionOnAllItemsOfSetupType(uint32_t, const char*, const VrnScriptVM::VMValue&) {}

void TrackItemServices::CallItemScriptFunction(Item*, const char*, const VrnScriptVM::VMValue&) {}

Item* TrackItemServices::PickRandomStaticItemOfSetup(uint32_t)
{
    return nullptr;
}

uint32_t TrackItemServices::PickRandomGadgetGroup()
{
    return 0;
}

uint32_t TrackItemServices::PickRandomGadgetFromGroup(uint32_t)
{
    return 0;
}

// Null means no item was made, so there is nothing to hand to RemoveItem later.
Item* TrackItemServices::InstanceLocatorAsItem(const Viff::LogicData::Locator&)
{
    return nullptr;
}

void TrackItemServices::RemoveItem(Item*) {}

void TrackItemServices::ChangeItemState(Item*, uint32_t) {}

void TrackItemServices::SetItemScale(Item*, const KoVector3&) {}

void TrackItemServices::SetItemGroundContactNormal(Item*, const KoVector3&) {}

void TrackItemServices::SetItemFiredBackDownTrack(Item*, bool) {}

float TrackItemServices::GetItemFollowGroundOffset(const Item*) const
{
    return 0.0f;
}

// Stores nothing: after setting 2.0 here, the base GetItemFollowGroundOffset still returns 0.
void TrackItemServices::SetItemFollowGroundOffset(Item*, float) {}

bool TrackItemServices::GetItemWorldTransform(Item*, KoMatrix44&) const
{
    return false;
}

void TrackItemServices::SetItemMotion(Item*, const KoVector3&, float, float) {}

// kph is left unwritten, so it has meaning only when the result is true.
bool TrackItemServices::GetItemSetupMaxSpeedKPH(const Item*, float&) const
{
    return false;
}

KoMatrix44* TrackItemServices::GetItemBranchMatrix(Item*, uint32_t)
{
    return nullptr;
}
