/*
 * Passes the current profile's online block, name and nationality to the functions in one static
 * hook table, each tested for null before its call. A profile change sends the block first, then
 * goes through the same two functions that serve single changes, which drop a licence that is not
 * the current one.
 */
#include "progress/ProgressOnlineHooks.h"

#include "progress/SaveData.h"

namespace {

ProgressOnlineHooks s_onlineHooks;

// Compared by address, so a copy of the current licence does not count.
bool IsCurrent(const void* licence) { return licence == &g_SaveData.GetCurrentLicence(); }

} // namespace

void SetProgressOnlineHooks(const ProgressOnlineHooks& hooks) { s_onlineHooks = hooks; }

void ProgressOnlineCurrentProfileChanged()
{
    Licence& licence = g_SaveData.GetCurrentLicence();
    if (s_onlineHooks.setOnlineSaveDataLoc)
        s_onlineHooks.setOnlineSaveDataLoc(licence.GetLicenceData()->m_OnlineId);
    ProgressOnlineNameChanged(&licence, licence.GetLicenceName());
    ProgressOnlineNationalityChanged(&licence, licence.GetLicenceNationality());
}

void ProgressOnlineNameChanged(const void* licence, const char* name)
{
    if (s_onlineHooks.setLocalPlayerName && IsCurrent(licence))
        s_onlineHooks.setLocalPlayerName(name);
}

void ProgressOnlineNationalityChanged(const void* licence, uint32_t nationality)
{
    if (s_onlineHooks.setLocalNationality && IsCurrent(licence))
        s_onlineHooks.setLocalNationality(static_cast<int32_t>(nationality));
}

bool ProgressOnlineIsMatchInitialised()
{
    return s_onlineHooks.isMatchInitialised != nullptr && s_onlineHooks.isMatchInitialised();
}
