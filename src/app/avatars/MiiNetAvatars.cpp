/*
 * Serves the online match through five callbacks handed over as one set: two move avatars as store
 * data, out of the front end's choice and into a network database, and three look up, make and
 * read icons. The callbacks keep no state of their own; the order table and databases they work on
 * belong to Miis.
 */
#include "app/avatars/MiiNetAvatars.h"

#include <cstring>

#include "app/avatars/MiiIconInfo.h"
#include "app/avatars/MiiManager.h"
#include "app/avatars/Miis.h"
#include "online/NetAvatarHooks.h"

namespace {

// A player's choice of avatar as its record keeps it: database 5 is the
// defaults, anything else the console's avatars in front-end order.
constexpr uint8_t kMiiNetDefaultsDB = 5;

NetAvatarHooks::Store MiiNetGetStoreData(uint8_t selectedDBIndex, uint8_t selectedMiiIndex, uint8_t* data)
{
    RFLDataSource source = RFLDataSource_Default;
    int32_t index = 0;
    // Both kinds of choice arrive as front-end positions and become library indices here: with 12
    // console avatars, position 14 is default 2.
    if (selectedDBIndex == kMiiNetDefaultsDB) {
        index = Miis::GetDefaultDBIndex(selectedMiiIndex);
    } else {
        source = RFLDataSource_Official;
        index = selectedMiiIndex < Miis::kFrontEndPositions ? Miis::ms_FEDatabaseIndex[selectedMiiIndex] : -1;
    }
    // An unused position, or one past the table, is reported apart from a failed library read.
    if (index < 0)
        return NetAvatarHooks::Store::None;
    RFLStoreData store{};
    if (RFLGetStoreData(&store, source, static_cast<uint16_t>(index)) != RFLErrcode_Success)
        return NetAvatarHooks::Store::Failed;
    std::memcpy(data, store.bytes, sizeof store.bytes);
    return NetAvatarHooks::Store::Read;
}

void MiiNetStoreData(uint32_t slot, const uint8_t* data)
{
    if (slot >= static_cast<uint32_t>(Miis::kNetworkDatabases))
        return;
    RFLStoreData store;
    std::memcpy(store.bytes, data, sizeof store.bytes);
    // Rebuilding empties the one-entry database, so the new avatar takes the earlier one's place.
    // If the library refuses the data, the slot stays empty.
    Miis::RecreateNetworkDatabase(static_cast<int32_t>(slot));
    RFLAddMiddleDBStoreData(&Miis::ms_NetworkDB[slot], &store); // refuses data that does not check out
}

int8_t MiiFrontEndDatabaseIndex(uint32_t position)
{
    return position < static_cast<uint32_t>(Miis::kFrontEndPositions) ? Miis::ms_FEDatabaseIndex[position] : -1;
}

const void* MiiCreateIcon(RFLDataSource source, uint16_t index, uint16_t width, uint16_t height,
                          RFLExpression expression, RFLIconBGType background, GXColor colour)
{
    return MiiManager::CreateIcon(source, nullptr, index, width, height, expression, background, colour, false);
}

void MiiIconTexture(const void* icon, uint16_t* width, uint16_t* height, void** texels)
{
    // The icon must not be null. The texels stay the icon's own memory.
    const MiiIconInfo& info = *static_cast<const MiiIconInfo*>(icon);
    *width = info.m_uWidth;
    *height = info.m_uHeight;
    *texels = info.m_pTextureBuffer;
}

} // namespace

void InstallMiiNetAvatars()
{
    SetNetAvatarHooks({MiiNetGetStoreData, MiiNetStoreData, MiiFrontEndDatabaseIndex, MiiCreateIcon, MiiIconTexture});
}
