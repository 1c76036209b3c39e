#include "online/match/NetNationality.h"

namespace Net {
namespace {

constexpr const char* kNames[] = {
#define NET_NATIONALITY_NAME(name) #name,
    NET_NATIONALITIES(NET_NATIONALITY_NAME)
#undef NET_NATIONALITY_NAME
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == NATIONALITY_MAX);

// The last code with a name of its own: the two after it show the flag.
constexpr uint32_t kLastNamed = 110;

} // namespace

const char* GetNationalityName(uint32_t nationality)
{
    if (nationality > kLastNamed || nationality == NATIONALITY_EMPTY1 || nationality == NATIONALITY_EMPTY2)
        return "FLAG";
    return kNames[nationality];
}

} // namespace Net
