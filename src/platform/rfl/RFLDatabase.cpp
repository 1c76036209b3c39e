/*
 * Resolves a source and an index to one avatar's details. FindAvatar picks between the constant
 * default table, the official slots and a caller's middle database. The first two give pointers
 * into static storage, whose contents it copies out, while middle entries are decoded from their
 * stored bytes. SetOfficialAvatar and ClearOfficialAvatars change the official slots, which last
 * for the whole process.
 */
#include "platform/rfl/RFLDatabase.h"

#include <optional>

namespace {

// The built-in default avatars: our own, not any console's.
constexpr RFLAdditionalInfo kDefaultAvatars[RFL_DEFAULT_CHAR_MAX] = {
    {u"Ada", u"Kart", {{0xC0, 0x00, 0x4B, 0x41, 0x00, 0x00, 0x00, 0x01}}, 1, 3, 14, 0, 0, 64, 64},
    {u"Bram", u"Kart", {{0xC0, 0x00, 0x4B, 0x41, 0x00, 0x00, 0x00, 0x02}}, 0, 7, 2, 5, 0, 90, 40},
    {u"Cleo", u"Kart", {{0xC0, 0x00, 0x4B, 0x41, 0x00, 0x00, 0x00, 0x03}}, 1, 11, 23, 7, 0, 40, 70},
    {u"Dov", u"Kart", {{0xC0, 0x00, 0x4B, 0x41, 0x00, 0x00, 0x00, 0x04}}, 0, 1, 9, 3, 0, 70, 90},
    {u"Esme", u"Kart", {{0xC0, 0x00, 0x4B, 0x41, 0x00, 0x00, 0x00, 0x05}}, 1, 5, 30, 8, 0, 55, 30},
    {u"Finn", u"Kart", {{0xC0, 0x00, 0x4B, 0x41, 0x00, 0x00, 0x00, 0x06}}, 0, 9, 17, 1, 0, 100, 60},
};

// A slot without a value means no avatar there. Setting one slot leaves the others alone, so the
// filled indices may have gaps.
std::optional<RFLAdditionalInfo> s_official[RFL_OFFICIAL_MAX];

} // namespace

namespace host_rfl {

const RFLAdditionalInfo* DefaultAvatar(uint16_t index)
{
    return index < RFL_DEFAULT_CHAR_MAX ? &kDefaultAvatars[index] : nullptr;
}

// The pointer leads into the slot itself, so it must not be kept across a change to that slot.
const RFLAdditionalInfo* OfficialAvatar(uint16_t index)
{
    return index < RFL_OFFICIAL_MAX && s_official[index].has_value() ? &*s_official[index] : nullptr;
}

void SetOfficialAvatar(uint16_t index, const RFLAdditionalInfo* info)
{
    if (index >= RFL_OFFICIAL_MAX)
        return;
    if (info != nullptr)
        s_official[index] = *info;
    else
        s_official[index].reset();
}

void ClearOfficialAvatars()
{
    for (std::optional<RFLAdditionalInfo>& avatar : s_official)
        avatar.reset();
}

bool FindAvatar(RFLDataSource source, const RFLMiddleDB* db, uint16_t index, RFLAdditionalInfo* info)
{
    // This comes first, so even the built-in avatars are not found before set-up.
    if (!Ready())
        return false;
    const RFLAdditionalInfo* found = nullptr;
    switch (source) {
    case RFLDataSource_Official:
        found = OfficialAvatar(index);
        break;
    case RFLDataSource_Default:
        found = DefaultAvatar(index);
        break;
    case RFLDataSource_Middle:
        // Entries were checked when they were stored.
        return index < RFLGetMiddleDBStoredSize(db) && DecodeStoreData(db->entries[index], info);
    default: // remotes hold no avatars here
        break;
    }
    if (found == nullptr)
        return false;
    *info = *found;
    return true;
}

} // namespace host_rfl
