// The console's half of NetLocals for a build without the online service.
#include <cstring>

#include "online/NetLocals.h"
#include "progress/SaveData.h"

namespace {

NetLocals::Platform s_offline;
NetLocals::Platform* s_pPlatform = nullptr;

} // namespace

NetLocals::Platform& NetLocals::GetPlatform() { return s_pPlatform != nullptr ? *s_pPlatform : s_offline; }

void NetLocals::SetPlatform(Platform* platform) { s_pPlatform = platform; }

// The current licence's holder, with no online id of their own.
bool NetLocals::Platform::SetupLocal(uint8_t padIndex, Local& local)
{
    local = Local{};
    local.uPadIndex = padIndex;
    const Licence& licence = g_SaveData.GetCurrentLicence();
    const char* name = licence.GetLicenceName();
    std::memcpy(local.name, name, strnlen(name, kNameChars - 1));
    local.uNationality = static_cast<uint8_t>(licence.GetLicenceNationality());
    return true;
}
